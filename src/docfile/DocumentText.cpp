#include "docfile/DocumentText.h"

#include "docfile/LongParagraphs.h"

#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextOption>
#include <algorithm>

namespace docfile {

namespace {

bool isLineBreak(char16_t u)
{
    return u == '\r' || u == '\n' || u == QChar::ParagraphSeparator || u == QChar::LineSeparator
        || u == 0xFDD0 || u == 0xFDD1;
}

// Without branches, so that a block of characters is tested in one go.
inline char16_t mayBeBreak(char16_t u)
{
    const char16_t pair = char16_t(u & 0xFFFE);
    return char16_t((u <= u'\r') | (pair == 0x2028) | (pair == 0xFDD0));
}

// True when the text holds no break other than CR LF. Blocks of characters
// are tested without branches (the compiler vectorises this), and only a
// block with a candidate is looked at closely.
bool isCanonical(const QString &in)
{
    constexpr qsizetype Block = 32;
    const char16_t *d = reinterpret_cast<const char16_t *>(in.constData());
    const qsizetype n = in.size();
    qsizetype i = 0;
    while (i < n) {
        if (i + Block <= n) {
            char16_t candidate = 0;
            for (qsizetype k = 0; k < Block; ++k)
                candidate |= mayBeBreak(d[i + k]);
            if (!candidate) {
                i += Block;
                continue;
            }
        }
        const qsizetype stop = std::min(n, i + Block);
        for (; i < stop; ++i) {
            const char16_t u = d[i];
            if (!isLineBreak(u))
                continue;
            if (u == u'\r' && i + 1 < n && d[i + 1] == u'\n') {
                ++i;
                continue;
            }
            return false;
        }
    }
    return true;
}

} // namespace

QString NormalizedText(const QString &in)
{
    if (isCanonical(in))
        return in;
    const qsizetype n = in.size();
    const QChar *d = in.constData();
    QString out;
    out.reserve(n + n / 8);
    // The text between breaks is copied in whole spans.
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = d[i].unicode();
        if (!mayBeBreak(u) || !isLineBreak(u))
            continue;
        out.append(d + start, i - start);
        if (u == '\r' && i + 1 < n && d[i + 1] == u'\n')
            ++i;
        out.append(u"\r\n");
        start = i + 1;
    }
    out.append(d + start, n - start);
    return out;
}

QString WithoutObjects(const QTextDocument &doc, int start, QString raw)
{
    const bool breaks = MayHaveDisplayBreaks(doc);
    if (!breaks && !raw.contains(QChar::ObjectReplacementCharacter))
        return raw;
    // Only a character in an object's format is an object; the fragments
    // say which. A display break is the one before a block that continues
    // its paragraph.
    const int end = start + int(raw.size());
    QString out;
    out.reserve(raw.size());
    int copied = start;
    const auto leaveOut = [&](int from, int to) {
        out += QStringView(raw).sliced(copied - start, from - copied);
        copied = to;
    };
    for (QTextBlock b = doc.findBlock(start); b.isValid() && b.position() <= end; b = b.next()) {
        if (breaks && b.position() > start && ContinuesParagraph(b))
            leaveOut(b.position() - 1, b.position());
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            const int fs = std::max(f.position(), start);
            const int fe = std::min(f.position() + f.length(), end);
            if (fe <= fs || f.charFormat().objectType() == QTextFormat::NoObject)
                continue;
            leaveOut(fs, fe);
        }
    }
    out += QStringView(raw).sliced(copied - start);
    return out;
}

QString DocumentText(const QTextDocument &doc)
{
    return NormalizedText(WithoutObjects(doc, 0, doc.toRawText()));
}

QString SelectionText(const QTextCursor &cursor)
{
    return NormalizedText(WithoutObjects(*cursor.document(), cursor.selectionStart(), cursor.selectedText()));
}

namespace {

// White space that ends a word; the no-break spaces do not.
bool endsWord(char16_t u)
{
    if (u == ' ' || u == '\t' || u == '\n' || u == '\r')
        return true;
    return u >= 0x80 && QChar::isSpace(u) && u != 0xA0 && u != 0x2007 && u != 0x202F;
}

// True when a gap between two line-break opportunities is longer than LongestWord.
bool hasLongGap(QStringView run)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Line, run.data(), run.size());
    qsizetype last = 0;
    for (qsizetype p = finder.toNextBoundary(); p >= 0; p = finder.toNextBoundary()) {
        if (p - last > LongestWord)
            return true;
        last = p;
    }
    return run.size() - last > LongestWord;
}

} // namespace

bool HasOverlongWord(QStringView text)
{
    // Only stretches without white space that are longer than the limit
    // are looked at with the line-breaking rules.
    const qsizetype n = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i <= n; ++i) {
        if (i < n && !endsWord(text[i].unicode()))
            continue;
        if (i - start > LongestWord && hasLongGap(text.sliced(start, i - start)))
            return true;
        start = i + 1;
    }
    return false;
}

bool HasRightToLeft(QStringView s)
{
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = s[i].unicode();
        if (u < 0x0590)
            continue;
        char32_t c = u;
        if (QChar::isHighSurrogate(u) && i + 1 < n && s[i + 1].isLowSurrogate())
            c = QChar::surrogateToUcs4(u, s[++i].unicode());
        const QChar::Direction d = QChar::direction(c);
        if (d == QChar::DirR || d == QChar::DirAL)
            return true;
    }
    return false;
}

void SetLeftToRight(QTextDocument &doc, bool leftToRight)
{
    QTextOption option = doc.defaultTextOption();
    const Qt::LayoutDirection direction = leftToRight ? Qt::LeftToRight : Qt::LayoutDirectionAuto;
    if (option.textDirection() == direction)
        return;
    option.setTextDirection(direction);
    doc.setDefaultTextOption(option);
}

} // namespace docfile
