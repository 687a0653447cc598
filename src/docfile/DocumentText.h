#pragma once
// The rules for a document's text that hold for every QTextDocument, with
// or without a widget: paragraph breaks as CR LF, and the text direction.
#include <QString>
#include <QStringView>

class QTextCursor;
class QTextDocument;

namespace docfile {

// The text with every paragraph or line break (CR LF, lone CR, lone LF, the
// document's own separators) as CR LF.
QString NormalizedText(const QString &text);
// The document's raw text from start to end (one character a position,
// paragraph breaks as U+2029, as QTextCursor::selectedText gives it) without
// the characters that stand for objects (pictures, hidden text): they are no
// text of their own. A U+FFFC typed or read as text is text. Display breaks
// (see LongParagraphs.h) are left out too.
QString WithoutObjects(const QTextDocument &doc, int start, QString raw);
// The whole document as plain text, paragraphs (and line breaks) as CR LF,
// without objects.
QString DocumentText(const QTextDocument &doc);
// The same for the selection of a cursor on the document.
QString SelectionText(const QTextCursor &cursor);

// True when the text holds a right-to-left letter, the only thing that makes
// a paragraph's automatic direction anything but left to right.
bool HasRightToLeft(QStringView text);
// The longest stretch of text without a line-break opportunity that a
// paragraph is wrapped at word boundaries with: a stretch this long fills
// more than a line of the widest window anyway, and Qt's layout, which for
// each line of such a stretch looks for its end again, takes time that
// grows with the square of its length (seconds at 10^5 characters).
inline constexpr qsizetype LongestWord = 1000;
// True when the text holds a stretch of more than LongestWord characters
// without a line-break opportunity (by Unicode's line-breaking rules).
bool HasOverlongWord(QStringView text);

// Lays every paragraph out left to right, or in its own automatic direction.
// Without right-to-left letters the automatic direction is left to right
// anyway; saying so spares the layout a look at each paragraph's text.
// Changing it lays the document out again.
void SetLeftToRight(QTextDocument &doc, bool leftToRight);

} // namespace docfile
