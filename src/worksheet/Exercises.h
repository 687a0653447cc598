#pragma once
// The three commands of the worksheet program on one document text: the
// engine's own routines, run on an in-memory control, plus the answer keys.
#include "exercise/Engine.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace worksheet {

// A text the command refuses, with the reason as the user reads it.
struct Refusal {
    QString message;
};

// Characters [start, start + length) of a text.
struct Span {
    qsizetype start = 0;
    qsizetype length = 0;
};

// An answer key: text with CR LF between paragraphs, and the spans to show in bold.
struct AnswerKey {
    QString text;
    QList<Span> bold;
};

// The toolbar's gap-fill on the text. Throws Refusal for a 27th marked word.
QString makeGapFill(const QString &text, exercise::EngineTables &tables, exercise::RandomSource &rnd);
// The text with every gap word put back, in bold. tables: as a gap-fill run
// on the same text left them.
AnswerKey gapFillKey(const QString &text, const exercise::EngineTables &tables);

// The toolbar's sentence shredder on the text (it reseeds rnd first).
// Throws Refusal for a sentence of more than 26 word items, naming it.
QString makeShred(const QString &text, exercise::EngineTables &tables, exercise::RandomSource &rnd);
// The sentences as the shredder cuts them, in their order, one a paragraph.
// Throws Refusal like makeShred.
AnswerKey shredKey(const QString &text);

// True for a character that belongs to a word: a letter, a digit (any
// number) or a combining mark.
bool isWordCharacter(char32_t c);

struct MarkResult {
    QString text;
    int marked = 0;
    QStringList notFound; // words of the list that were not marked anywhere
};

// Marks every whole-word occurrence of each word, in the order of the list,
// as the gap marker does when that occurrence alone is selected. A whole-word
// occurrence has no word character right before or after it; case counts.
// Occurrences inside an item that is already marked are left alone unless
// again is set.
MarkResult markWords(const QString &text, const QStringList &words, bool again);

} // namespace worksheet
