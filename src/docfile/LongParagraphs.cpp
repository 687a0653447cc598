#include "docfile/LongParagraphs.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <vector>

namespace docfile {

namespace {

constexpr char DisplayBreaksProperty[] = "mirvoDisplayBreaks";

// How far before the longest length a space is looked for.
constexpr int SpaceSearch = 1000;

// The offsets in the text at which it is split, ascending: at most
// LongestParagraph apart, after a space where one lies in the last
// SpaceSearch characters, never inside a surrogate pair.
std::vector<int> cutsOf(const QString &text)
{
    std::vector<int> cuts;
    const int n = int(text.size());
    int from = 0;
    while (n - from > LongestParagraph) {
        int cut = from + LongestParagraph;
        for (int i = cut; i > cut - SpaceSearch; --i) {
            if (text.at(i - 1) == u' ') {
                cut = i;
                break;
            }
        }
        if (text.at(cut).isLowSurrogate() && text.at(cut - 1).isHighSurrogate())
            --cut;
        cuts.push_back(cut);
        from = cut;
    }
    return cuts;
}

void splitBlock(QTextCursor &cursor, const QTextBlock &block)
{
    const std::vector<int> cuts = cutsOf(block.text());
    if (cuts.empty())
        return;
    cursor.document()->setProperty(DisplayBreaksProperty, true);
    // The rest of the paragraph goes on without a first-line indent or a
    // space before it.
    QTextBlockFormat rest = block.blockFormat();
    rest.setProperty(kContinuesParagraph, true);
    rest.setTextIndent(0);
    rest.setTopMargin(0);
    const int start = block.position();
    // From the last cut back, so that the earlier offsets still hold.
    for (auto it = cuts.rbegin(); it != cuts.rend(); ++it) {
        cursor.setPosition(start + *it);
        cursor.insertBlock(rest, cursor.charFormat());
    }
}

} // namespace

bool ContinuesParagraph(const QTextBlock &block)
{
    return block.blockFormat().boolProperty(kContinuesParagraph);
}

bool MayHaveDisplayBreaks(const QTextDocument &doc)
{
    return doc.property(DisplayBreaksProperty).toBool();
}

QTextBlock ParagraphStart(QTextBlock block)
{
    while (block.isValid() && ContinuesParagraph(block) && block.previous().isValid())
        block = block.previous();
    return block;
}

QTextBlock ParagraphEnd(QTextBlock block)
{
    while (block.next().isValid() && ContinuesParagraph(block.next()))
        block = block.next();
    return block;
}

void SetBreakBefore(QTextDocument &doc, int position, bool displayBreak)
{
    const QTextBlock b = doc.findBlock(position);
    if (!b.isValid() || b.position() == 0 || ContinuesParagraph(b) == displayBreak)
        return;
    QTextBlockFormat f = b.blockFormat();
    if (displayBreak)
        f.setProperty(kContinuesParagraph, true);
    else
        f.clearProperty(kContinuesParagraph);
    QTextCursor(b).setBlockFormat(f);
}

void BreakLongParagraphs(QTextDocument &doc, int from, int to)
{
    // A cursor of its own: the caller's cursors are carried along by the new
    // breaks as by any insertion.
    QTextCursor edit(&doc);
    edit.beginEditBlock();
    const QTextBlock first = doc.findBlock(from);
    const QTextBlock last = doc.findBlock(to);
    if (MayHaveDisplayBreaks(doc)) {
        for (QTextBlock b = first.next(); b.isValid() && b.position() <= to; b = b.next()) {
            if (!ContinuesParagraph(b))
                continue;
            QTextBlockFormat f = b.blockFormat();
            f.clearProperty(kContinuesParagraph);
            edit.setPosition(b.position());
            edit.setBlockFormat(f);
        }
    }
    // The blocks to split, taken first: splitting adds blocks after each.
    std::vector<int> longOnes;
    for (QTextBlock b = first; b.isValid(); b = b.next()) {
        if (b.length() > LongestParagraph + 1 && !b.textList() && !QTextCursor(b).currentTable())
            longOnes.push_back(b.position());
        if (b == last)
            break;
    }
    // From the last one back, so that the earlier positions still hold.
    for (auto it = longOnes.rbegin(); it != longOnes.rend(); ++it)
        splitBlock(edit, doc.findBlock(*it));
    edit.endEditBlock();
}

} // namespace docfile
