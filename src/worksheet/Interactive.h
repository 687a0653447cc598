#pragma once
// The exercises of a worksheet in parts, for the outputs that are not a page
// of text (the interactive web page, the learning-platform quiz): the text
// around each gap, the gaps' words, the word list and the shuffled sentences,
// all in the order that the printed sheet shows them.
#include <QList>
#include <QString>
#include <QStringList>

namespace worksheet {

// A gap-fill: text pieces and gaps in reading order.
struct GapFillParts {
    struct Piece {
        QString text;  // text before the gap (CR LF between paragraphs)
        int gap = -1;  // index into gaps, -1 for the text after the last gap
    };
    struct Gap {
        QString word;
        int dots = 0;               // the row of dots on paper: three per character
        bool sentenceStart = false; // first word of a sentence
    };
    QList<Piece> pieces;
    QList<Gap> gaps;  // words that are not empty, in text order
    QStringList bank; // the listed words in the sheet's order, empty ones left out
};

// A shredding: the sentences that the sheet shuffles.
struct ShredParts {
    struct Sentence {
        QStringList tiles;    // the word items in the sheet's order
        QList<int> solution;  // indices into tiles, in the sentence's order
    };
    QList<Sentence> sentences;
};

// text: the document text; exercise: what the gap-fill made of it. A word
// that an empty marked item gave (§§) has no gap and is not listed.
GapFillParts gapFillParts(const QString &text, const QString &exercise);
// text: the document text; exercise: what the shredder made of it. Empty word
// items are left out, since they carry no word to put in its place.
ShredParts shredParts(const QString &text, const QString &exercise);

// An answer as the page compares it: Unicode NFC, every run of white space
// one space, none at either end; at the start of a sentence the first letter
// in lower case, so that capitalisation there does not count.
QString normalizedAnswer(const QString &answer, bool sentenceStart);

} // namespace worksheet

#include "worksheet/Options.h"

#include <QByteArray>

namespace worksheet {

inline bool isInteractive(Format format)
{
    return format == Format::Html || format == Format::Moodle;
}

// The html or moodle output of one worksheet. title: the page's title or
// the question's name; version: 0 for A, which with --seed makes the page's
// salt, so that the same command writes the same bytes. Throws Refusal for
// a quiz that Moodle would not import (no gap, no sentence).
QByteArray interactiveOutput(const Options &o, const QString &text, const QString &exercise,
                             const QString &title, int version);

} // namespace worksheet
