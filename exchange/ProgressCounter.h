#pragma once

#include <functional>

// Percent of a run done, 0 ... 100.
using ProgressFn = std::function<void(int percent)>;

// Counts the steps of a run and reports the percentage whenever it changes:
// i × 100 ÷ n to the nearest whole per cent, halves to the even one.
class ProgressCounter {
public:
    ProgressCounter(long long total, ProgressFn progress);

    void advance();
    long long done() const { return m_done; }

    static int percentOf(long long i, long long n);

private:
    long long m_total;
    long long m_done = 0;
    int m_shown = -1;
    ProgressFn m_progress;
};
