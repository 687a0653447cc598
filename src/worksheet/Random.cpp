#include "worksheet/Random.h"

using exercise::SplitMixRandom;

namespace worksheet {

quint64 SeededRandom::startState(quint64 seed, int version)
{
    SplitMixRandom derive(seed);
    quint64 state = derive.NextBits();
    for (int v = 0; v < version; ++v)
        state = derive.NextBits();
    return state;
}

SeededRandom::SeededRandom(quint64 seed, int version) : m_generator(startState(seed, version)) {}

double InOrderDraw::Next()
{
    const qint32 n = m_tables.GapCount;
    if (n <= 0)
        return 0.0;
    // Index 0 is always the first one handed out, so while it is free the
    // draw has just begun.
    if (m_tables.DrawFlags[0] == -1)
        ++m_draws;
    qint32 k = 0;
    while (k < n - 1 && m_tables.DrawFlags[k] != -1)
        ++k;
    // The middle of the index's interval: floor(r * n) gives k exactly.
    return (k + 0.5) / n;
}

} // namespace worksheet
