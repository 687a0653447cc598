#pragma once
// The small document model that the RTF reader builds and the writer writes:
// paragraphs with an alignment, each a list of runs of uniformly formatted text.
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <optional>

namespace rtf {

enum class Alignment { Left, Right, Center, Justify };

// Defaults, the same for reader and writer so that a model round-trips:
// - font is empty when the run uses the document's default font (\deff, or an
//   \f number the font table lacks); any other font gives its family name,
//   even one equal to the default font's name. The writer makes f0 "Arial".
// - sizePt is 0 when no \fs is in effect (RTF then means 12 pt); otherwise
//   \fs/2. Files carry half points, so the writer rounds to the nearest 0.5.
// - color is empty for no \cf or one naming an automatic (empty) table entry.
struct CharFormat {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    QString font;                 // family name; empty: the document default
    double sizePt = 0;            // points; 0: the document default
    std::optional<quint32> color; // 0xRRGGBB; none: the default (automatic) colour
    friend bool operator==(const CharFormat &, const CharFormat &) = default;
};

struct Run {
    // Tabs stay '\t'; a line break inside a paragraph (\line) is U+2028.
    // Other control characters (below U+0020) are not document text: the
    // reader drops them and the writer leaves them out. Text is valid UTF-16.
    QString text;
    CharFormat format;
    friend bool operator==(const Run &, const Run &) = default;
};

// A paragraph ends at \par (also \cell, and a backslash before a line end);
// text after the last one makes a final paragraph only if it is non-empty.
// Runs are never empty and adjacent runs never share a format.
struct Paragraph {
    Alignment alignment = Alignment::Left;
    QList<Run> runs;
    friend bool operator==(const Paragraph &, const Paragraph &) = default;
};

struct Document {
    QList<Paragraph> paragraphs;
    // The text the exercise commands see: paragraphs joined by CR LF, each
    // U+2028 line break also as CR LF.
    QString plainText() const;
    friend bool operator==(const Document &, const Document &) = default;
};

struct Problem {
    qint64 position; // byte offset in the input
    QString message;
};

struct ReadResult {
    Document document;
    QList<Problem> problems;
};

// True when the data begins (after optional white space) with "{\rtf".
bool looksLikeRtf(QByteArrayView data);

// Reads RTF. Never throws, never crashes: what could be read comes back with
// the problems met on the way.
ReadResult read(QByteArrayView data);

// The model brought to the rules above, as the reader would give it back:
// control characters dropped, lone surrogates as U+FFFD, sizes on half
// points, colours on 24 bits, font names trimmed and without control
// characters, empty runs dropped, adjacent runs of one format merged.
// For every model d, read(write(d)).document == normalized(d).
Document normalized(Document doc);

// Writes a Windows-style RTF document (\rtf1\ansi\ansicpg1252\deff0), with
// \par after every paragraph: read(write(d)) == d for every model that keeps
// the rules above.
QByteArray write(const Document &doc);

} // namespace rtf
