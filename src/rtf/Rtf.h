#pragma once
// The RTF codec: reads RTF bytes into the document model and writes the
// model as RTF.
//
// How RTF maps onto the model:
// - every run names its font: the \f font's name, or the \deff font's for
//   text without \f or with an \f the font table lacks, or kDefaultFont
//   when the table lacks that one too. The writer writes a run without a
//   font in kDefaultFont, its f0.
// - sizePt is \fs/2, and 12 (RTF's default) without \fs. Files carry half
//   points, so the writer rounds to the nearest 0.5; it writes a size of 0
//   as no \fs.
// - hidden text (\v) is kept as hidden runs; background is \highlight, or
//   else \chcbpat or \cb, and is written as \highlight.
// - color is empty for no \cf or one naming an automatic (empty) table entry.
// - a paragraph ends at \par (also \cell, and a backslash before a line end);
//   text after the last one makes a final paragraph only if it is non-empty.
#include "model/Document.h"

#include <QByteArray>
#include <QByteArrayView>
#include <array>

class QIODevice;

namespace rtf {

using model::Alignment;
using model::CharFormat;
using model::Document;
using model::FormatTable;
using model::Paragraph;
using model::Piece;
using model::Run;

inline constexpr char kDefaultFont[] = "Arial";

struct Problem {
    qint64 position; // byte offset in the input
    QString message;
    // Text of the input was not read: a \bin past the end, an input that
    // ends inside open groups.
    bool textLost = false;
};

// Content of the file that the reader met and could not keep: the
// document saved again lacks it.
enum class Dropped : quint8 {
    Pictures,       // \pict, \shppict
    Tables,         // nested tables (\nestrow): their text is kept, their grid is not
    HeadersFooters, // \header..., \footer...
    Footnotes,      // \footnote
    TextBoxes,      // \shptxt
    Drawings,       // \shp without text, \do
    Objects,        // \object
    Annotations,    // \annotation
    Revisions,      // \deleted, \revised
    FormFields,     // \formfield
    FloatingPictures, // a picture shape (\shp): its picture is kept in the text, its floating position is not
    Count
};

// How many of each kind were met.
struct DroppedCounts {
    std::array<int, size_t(Dropped::Count)> counts{};
    int &operator[](Dropped d) { return counts[size_t(d)]; }
    int operator[](Dropped d) const { return counts[size_t(d)]; }
    bool any() const
    {
        for (int n : counts)
            if (n > 0)
                return true;
        return false;
    }
};

struct ReadResult {
    Document document;
    QList<Problem> problems;
    DroppedCounts dropped;
};

// The data without the white space (spaces, tabs, line ends) before its
// first other byte: white space before "{\rtf" is no text of the document.
QByteArrayView withoutLeadingWhiteSpace(QByteArrayView data);
// True when the data begins (after optional white space) with "{\rtf".
bool looksLikeRtf(QByteArrayView data);

// Reads RTF. Never throws, never crashes: what could be read comes back with
// the problems met on the way.
ReadResult read(QByteArrayView data);

// The model brought to the rules above, as the reader would give it back:
// control characters dropped, lone surrogates as U+FFFD, sizes on half
// points, colours on 24 bits, font names trimmed and without control
// characters, empty runs dropped, adjacent runs of one format merged, the
// text laid out in run order and the formats table without duplicates or
// unused entries. For every model d, read(write(d)).document == normalized(d).
Document normalized(const Document &doc);

// Writes a Windows-style RTF document (\rtf1\ansi\ansicpg1252\deff0), with
// \par after every paragraph: read(write(d)) == d for every model that keeps
// the rules above.
QByteArray write(const Document &doc);
// The same RTF written to the device in pieces, so that the pictures' hex
// is never held whole: false when a write fails (the device tells why),
// with part of the RTF written.
bool write(const Document &doc, QIODevice &device);

} // namespace rtf
