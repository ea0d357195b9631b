#pragma once

#include <QtGlobal>
#include <random>
#include <vector>

// The one source of chance for the sample data. Bounds are derived by hand, not
// by the standard distributions, so a seed gives the same data with any
// standard library.
class SampleRandom {
public:
    explicit SampleRandom(quint64 seed) : m_engine(seed) {}

    quint64 next() { return m_engine(); }

    // 0 <= result < n; n > 0.
    quint32 below(quint32 n) { return quint32((quint64(quint32(next() >> 32)) * n) >> 32); }

    // low <= result <= high.
    int between(int low, int high) { return low + int(below(quint32(high - low + 1))); }

    // 0 <= result < 1.
    double unit() { return double(next() >> 11) * 0x1.0p-53; }

    bool chance(double probability) { return unit() < probability; }

    template <class T> const T& pick(const std::vector<T>& values)
    {
        return values[below(quint32(values.size()))];
    }

    template <class T> void shuffle(std::vector<T>& values)
    {
        for (size_t i = values.size(); i > 1; --i)
            std::swap(values[i - 1], values[below(quint32(i))]);
    }

private:
    std::mt19937_64 m_engine;
};
