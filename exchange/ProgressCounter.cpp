/*
 * Counts finished steps against a total and tells each new whole per cent, halves to even, up to
 * 100.
 */
#include "exchange/ProgressCounter.h"

ProgressCounter::ProgressCounter(long long total, ProgressFn progress)
    : m_total(total), m_progress(std::move(progress))
{
}

int ProgressCounter::percentOf(long long i, long long n)
{
    // With no total there is nothing to divide by, so the per cent is 0.
    if (n <= 0)
        return 0;
    const long long scaled = i * 100;
    long long q = scaled / n;
    const long long twiceRest = (scaled % n) * 2;
    if (twiceRest > n || (twiceRest == n && (q % 2) != 0))
        ++q;
    return int(q);
}

void ProgressCounter::advance()
{
    ++m_done;
    if (!m_progress || m_total <= 0)
        return;
    const int percent = percentOf(m_done, m_total);
    if (percent != m_shown && percent <= 100) {
        m_shown = percent;
        m_progress(percent);
    }
}
