#include "exercise/Engine.h"

#include <chrono>

namespace exercise {

quint64 SplitMixRandom::NextBits()
{
    quint64 z = (m_state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

double SplitMixRandom::Next()
{
    // Top 53 bits scaled by 2^-53: exact in a double, at most 1 - 2^-53.
    return static_cast<double>(NextBits() >> 11) * 0x1.0p-53;
}

void SplitMixRandom::Randomize()
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto ticks = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
    m_state = static_cast<quint64>(ticks);
    // Clock readings close together still give unrelated sequences, because
    // every output is mixed; one step here also spreads the seed's low bits.
    m_state = NextBits();
}

RandomSource &Rnd()
{
    static SplitMixRandom generator;
    return generator;
}

} // namespace exercise
