#pragma once
// Generators for the worksheet program, next to the process generator Rnd().
#include "exercise/Engine.h"

namespace worksheet {

// The generator of one worksheet made with --seed N: the engine's splitmix64
// generator started from a state derived from N and the version number, so
// the same seed gives the same draws on every run and every machine.
// Randomize() keeps the stream, so the shredding stays reproducible too.
class SeededRandom : public exercise::RandomSource {
public:
    // Version v (0 for A) starts from the (v + 1)-th 64-bit output of a
    // splitmix64 generator whose state is N: the versions get unrelated
    // streams, and version A is the same with or without --versions.
    SeededRandom(quint64 seed, int version);
    double Next() override { return m_generator.Next(); }
    void Randomize() override {}
    static quint64 startState(quint64 seed, int version);

private:
    exercise::SplitMixRandom m_generator;
};

// A draw that hands out the indices in their order, 0 first: the engine's
// own shuffles then write every sentence's items as they stand in the text.
// It reads the tables the draw works on to know the item count and which
// indices are taken, and counts the draws it has served.
class InOrderDraw : public exercise::RandomSource {
public:
    explicit InOrderDraw(const exercise::EngineTables &tables) : m_tables(tables) {}
    double Next() override;
    void Randomize() override {}
    // Draws that took at least one value: one per sentence that was shuffled.
    int draws() const { return m_draws; }

private:
    const exercise::EngineTables &m_tables;
    int m_draws = 0;
};

} // namespace worksheet
