#pragma once
// The exercise engine, in namespace exercise: the shuffled draw, the gap
// marker, the gap-fill generator, the sentence shredder and the text
// snapshot. It works on the control interface and on tables that the main
// window owns.
#include "exercise/Control.h"
#include "exercise/WordItems.h"

#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <stdexcept>

namespace exercise {

// Thrown when a run cannot go on: a 27th marked word, a sentence of more than
// 26 word items (a draw over the table size).
class ExerciseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr int TableSize = 26;

// The engine's working tables, one set for all documents.
struct EngineTables {
    qint32 GapCount = 0;
    std::array<qint16, TableSize> DrawFlags{};
    std::array<QString, TableSize> GapWords;
    std::optional<WordItems> SnapshotWords; // absent until the first snapshot
};

// The pseudo-random generator: values in [0, 1), reseed from the clock.
class RandomSource {
public:
    virtual ~RandomSource() = default;
    virtual double Next() = 0;
    virtual void Randomize() = 0;
};

// Our generator: splitmix64, a 64-bit state advanced by a fixed odd constant
// and mixed on output. Next() takes the top 53 bits of each output, so every
// value is a multiple of 2^-53 below 1.0 and 1.0 itself never comes out.
class SplitMixRandom : public RandomSource {
public:
    static constexpr quint64 StartState = 0x4D6972766F203130ULL;
    explicit SplitMixRandom(quint64 state = StartState) : m_state(state) {}
    double Next() override;
    void Randomize() override;
    quint64 NextBits();
    quint64 state() const { return m_state; }

private:
    quint64 m_state;
};

// The process-wide generator; the same fixed start state in every run (it is
// never seeded at start-up).
RandomSource &Rnd();

// Hands out GapCount indices in random order; calls use(index, drawNumber)
// for each, drawNumber counted from 1. Throws ExerciseError for more than 26.
template <class Use>
void ShuffledDraw(EngineTables &tables, RandomSource &rnd, Use &&use);

enum class MarkGapResult { Marked, Refused };

// Wraps the selected word in gap markers. Refused: the selection has a space
// before its last character (the caller shows the message); nothing changes.
// Throws ControlError when there is no active document.
MarkGapResult MarkGap(const ActiveControl &active);

// Replaces every marked word by dots and appends the shuffled word list.
// Throws ControlError without an active document, ExerciseError at a 27th
// marked word; in both cases before the text is assigned.
void BuildGapFill(const ActiveControl &active, EngineTables &tables, RandomSource &rnd);
// Reseeds rnd, then writes every sentence's word items shuffled on a line,
// followed by writing lines; one assignment at the end. Throws ControlError
// without an active document, ExerciseError for a sentence of more than 26
// word items, leaving the text unchanged.
void ShredSentences(const ActiveControl &active, EngineTables &tables, RandomSource &rnd);
// Replaces SnapshotWords with the word items of the document's text.
void TakeSnapshot(ExerciseControl &document, EngineTables &tables);
// Writes the joined snapshot into the active document; does nothing when no
// snapshot has been taken or no document is active.
void RestoreText(const ActiveControl &active, const EngineTables &tables);

// The word items of a text as a list: split on the single space, empty
// items kept, but an empty text gives an empty list.
QStringList SplitWordItems(const QString &text);

} // namespace exercise

#include "exercise/ShuffledDraw.inl"
