#pragma once
// The exercise engine: the shuffled draw, the gap marker, the gap-fill
// generator, the sentence shredder and the text snapshot. It works on the
// control interface and on tables that the main window owns.
#include "Control.h"

#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <stdexcept>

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
    std::optional<QStringList> SnapshotWords; // absent until the first snapshot
};

// The pseudo-random generator: values in [0, 1), reseed from the clock.
class RandomSource {
public:
    virtual ~RandomSource() = default;
    virtual double Next() = 0;
    virtual void Randomize() = 0;
};

// The process-wide generator; the same fixed start state in every run.
RandomSource &Rnd();

// Hands out GapCount indices in random order; calls use(index, drawNumber)
// for each, drawNumber counted from 1. Throws ExerciseError for more than 26.
template <class Use>
void ShuffledDraw(EngineTables &tables, RandomSource &rnd, Use &&use);

enum class MarkGapResult { Marked, Refused };

// Wraps the selected word in gap markers. Refused: the selection holds more
// than one word (the caller shows the message). Throws ControlError when
// there is no active document.
MarkGapResult MarkGap(const ActiveControl &active);

void BuildGapFill(const ActiveControl &active, EngineTables &tables, RandomSource &rnd);
void ShredSentences(const ActiveControl &active, EngineTables &tables, RandomSource &rnd);
void TakeSnapshot(ExerciseControl &document, EngineTables &tables);
void RestoreText(const ActiveControl &active, const EngineTables &tables);

#include "ShuffledDraw.inl"
