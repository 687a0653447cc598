#pragma once
// A paragraph longer than LongestParagraph is shown as several blocks of the
// QTextDocument, since Qt lays a block out in one piece, in time and memory
// that grow with its length (seconds for a paragraph of a few million
// characters, again at each keystroke in it). Each block after the first
// carries kContinuesParagraph in its format; the break before such a block
// is no text of the document: the document's text, a selection's text and
// the model never see it.
#include <QTextFormat>

class QTextBlock;
class QTextDocument;

namespace docfile {

inline constexpr int kContinuesParagraph = QTextFormat::UserProperty + 40; // bool
// The longest block a paragraph is shown in.
inline constexpr int LongestParagraph = 100000;

// True when the break before the block is only a display break.
bool ContinuesParagraph(const QTextBlock &block);
// True when the document ever held a display break (a cheap test that lets
// documents without one skip the look at each block).
bool MayHaveDisplayBreaks(const QTextDocument &doc);
// The first and the last block of the paragraph that the block belongs to.
QTextBlock ParagraphStart(QTextBlock block);
QTextBlock ParagraphEnd(QTextBlock block);

// Sets whether the break before the block holding `position` is a display
// break. A deletion that starts at a block's start leaves the block where it
// ended in that place, with its own format: a caller that deletes from
// `position` takes ContinuesParagraph of that block first and sets it
// again after. Part of the document's current edit, if any.
void SetBreakBefore(QTextDocument &doc, int position, bool displayBreak);

// After an insertion from `from` to `to`: a break inside it is a real one
// (a block begun there by the insertion carries its neighbour's format), and
// each paragraph it touches that is longer than LongestParagraph is split
// into blocks of at most that length, at a space where one is near. Lists
// and tables are left whole. Part of the document's current edit, if any;
// cursors on the document are carried along as by any insertion.
void BreakLongParagraphs(QTextDocument &doc, int from, int to);

} // namespace docfile
