#include "docfile/PagePrint.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QHash>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <algorithm>

namespace docfile {

namespace {

// QTextDocument::print's margins on every side.
constexpr qreal PrintMarginCm = 2.0;
// The side margins of a widened column, inside the printable area.
constexpr qreal NarrowestMarginCm = 0.5;

qreal fromCm(qreal cm, int dpi)
{
    return cm / 2.54 * dpi;
}

// An upper bound for the advance of any one character of a font on the
// device, kept per font.
class CharacterWidths {
public:
    explicit CharacterWidths(QPaintDevice *device) : m_device(device) {}

    qreal widest(const QFont &font)
    {
        const QString key = font.key();
        auto it = m_widest.constFind(key);
        if (it == m_widest.cend())
            it = m_widest.insert(key, QFontMetricsF(font, m_device).maxWidth());
        return *it;
    }

private:
    QPaintDevice *m_device;
    QHash<QString, qreal> m_widest;
};

// Device pixels per unit of the document's formats (margins, indents) when
// the layout draws on the device: Qt scales them from the screen's
// resolution, so an empty document with a known margin tells.
qreal deviceUnitsPerFormatUnit(QPaintDevice *device)
{
    constexpr qreal Probe = 1000;
    QTextDocument probe;
    probe.documentLayout()->setPaintDevice(device);
    QTextFrameFormat frame = probe.rootFrame()->frameFormat();
    frame.setMargin(0);
    frame.setTopMargin(Probe);
    probe.rootFrame()->setFrameFormat(frame);
    // Without a page size the layout keeps its first guess.
    probe.setPageSize(QSizeF(100 * Probe, 100 * Probe));
    return probe.documentLayout()->blockBoundingRect(probe.begin()).top() / Probe;
}

// The page as the layout sees it: width by height device pixels, the top
// and bottom margins inside it, none at the sides.
void setPage(QTextDocument &doc, QSizeF page, qreal marginY, qreal unit)
{
    QTextFrameFormat frame = doc.rootFrame()->frameFormat();
    frame.setMargin(0);
    frame.setTopMargin(marginY / unit);
    frame.setBottomMargin(marginY / unit);
    doc.rootFrame()->setFrameFormat(frame);
    doc.setPageSize(page);
}

qsizetype longestRunWithoutSpace(const QString &text)
{
    qsizetype longest = 0;
    qsizetype run = 0;
    for (const QChar c : text) {
        run = c.isSpace() ? 0 : run + 1;
        longest = std::max(longest, run);
    }
    return longest;
}

// Whether the block may hold a piece too wide for the column: a run
// without spaces as long as the column even in the font's widest glyphs.
// The block's own margins are counted roughly; what passes is measured.
bool mayOverflow(const QTextBlock &block, const QFont &defaultFont, CharacterWidths &widths, qreal column,
                 qreal unit)
{
    const qsizetype run = longestRunWithoutSpace(block.text());
    if (run == 0)
        return false;
    qreal widest = widths.widest(defaultFont);
    for (const QTextLayout::FormatRange &range : block.textFormats())
        widest = std::max(widest, widths.widest(range.format.font().resolve(defaultFont)));
    const QTextBlockFormat f = block.blockFormat();
    const qreal margins = (f.leftMargin() + f.rightMargin() + std::max<qreal>(0, f.textIndent())) * unit;
    return run * widest > column - margins;
}

// Lays the document out on the device in a column of the given width, on
// pages of the given height with the given top and bottom margins, no word
// broken, and returns the width that its widest line needs (more than the
// column when some piece does not fit), the paragraph's margins and indent
// included. Leaves the document laid out so, except for the breaking of
// words.
qreal neededWidth(QTextDocument &doc, QPagedPaintDevice *device, qreal column, qreal pageHeight, qreal marginY,
                  qreal unit)
{
    CharacterWidths widths(device);
    QList<QTextBlock> candidates;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        if (mayOverflow(b, doc.defaultFont(), widths, column, unit))
            candidates.append(b);
    if (candidates.isEmpty())
        return column;

    doc.documentLayout()->setPaintDevice(device);
    const QTextOption breakAnywhere = doc.defaultTextOption();
    QTextOption wordsWhole = breakAnywhere;
    wordsWhole.setWrapMode(QTextOption::WordWrap);
    doc.setDefaultTextOption(wordsWhole);
    setPage(doc, QSizeF(column, pageHeight), marginY, unit);

    qreal needed = column;
    for (const QTextBlock &b : candidates) {
        // Asking for its rectangle lays the document out up to the block.
        doc.documentLayout()->blockBoundingRect(b);
        const QTextLayout *layout = b.layout();
        // A line too long for the column takes its own length, from the
        // left margin and indent on; the right margin comes after it.
        const qreal right = b.blockFormat().rightMargin() * unit;
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            // What the line may take is the column less the margins and
            // indent before and after it.
            needed = std::max(needed, layout->position().x() + line.x() + line.naturalTextWidth() + right);
        }
    }
    doc.setDefaultTextOption(breakAnywhere);
    return needed;
}

} // namespace

void PrintPages(QTextDocument &doc, QPagedPaintDevice *device)
{
    // As QTextDocument::print: a device without margins gets 2 mm.
    if (device->pageLayout().margins().isNull())
        device->setPageMargins(QMarginsF(2, 2, 2, 2), QPageLayout::Millimeter);
    const int dpiX = device->logicalDpiX();
    const int dpiY = device->logicalDpiY();
    const QSizeF body(device->width(), device->height());
    const qreal margin = fromCm(PrintMarginCm, dpiX);
    const qreal marginY = fromCm(PrintMarginCm, dpiY);
    const qreal column = body.width() - 2 * margin;
    const qreal unit = deviceUnitsPerFormatUnit(device);

    const qreal needed = neededWidth(doc, device, column, body.height(), marginY, unit);
    if (needed <= column) {
        // Qt's own print, with its margins and page numbers.
        doc.setPageSize(QSizeF());
        doc.print(device);
        return;
    }

    // The column as wide as the widest piece, centred on the page; where
    // even the narrowest margins leave too little room, the page is drawn
    // smaller. Top and bottom margins and the page numbers stay where
    // QTextDocument::print puts them.
    const qreal room = body.width() - 2 * fromCm(NarrowestMarginCm, dpiX);
    const qreal scale = std::min<qreal>(1, room / needed);
    const qreal left = (body.width() - needed * scale) / 2;
    const qreal height = body.height() / scale;
    setPage(doc, QSizeF(needed, height), marginY / scale, unit);

    QPainter p(device);
    if (!p.isActive())
        return;
    QAbstractTextDocumentLayout::PaintContext context;
    // Black text whatever the desktop's palette, as Qt prints.
    context.palette.setColor(QPalette::Text, Qt::black);
    const int pages = doc.pageCount();
    for (int page = 1; page <= pages; ++page) {
        if (page > 1 && !device->newPage())
            return;
        p.save();
        p.translate(left, 0);
        p.scale(scale, scale);
        p.translate(0, -(page - 1) * height);
        context.clip = QRectF(0, (page - 1) * height, needed, height);
        p.setClipRect(context.clip);
        doc.documentLayout()->draw(&p, context);
        p.restore();

        p.setFont(doc.defaultFont());
        const QString number = QString::number(page);
        const QFontMetricsF metrics = p.fontMetrics();
        p.drawText(QPointF(qRound(body.width() - margin - metrics.horizontalAdvance(number)),
                           qRound(body.height() - marginY + metrics.ascent() + 5.0 * dpiY / 72)),
                   number);
    }
}

} // namespace docfile
