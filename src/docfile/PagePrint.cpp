#include "docfile/PagePrint.h"

#include "docfile/DocumentFile.h"
#include "docfile/Notes.h"
#include "docfile/RtfAdapter.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QHash>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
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

// Draws the page's header or footer, if it has one, in the margin: a
// header from its bottom at edge up, a footer from its top at edge down,
// at most room high, in a column as wide as the text's. False when the
// page has none.
bool drawStory(QPainter &p, const model::Document *furniture, model::FurnitureKind kind, int page, int pages,
               QPaintDevice *device, qreal width, qreal scale, qreal left, qreal edge, qreal room,
               const QPalette &palette)
{
    const model::Document *story = furniture ? furniture->furnitureFor(kind, page) : nullptr;
    if (!story)
        return false;
    QTextDocument s;
    SetModel(s, FilledIn(*story, page, pages));
    s.documentLayout()->setPaintDevice(device);
    QTextFrameFormat frame = s.rootFrame()->frameFormat();
    frame.setMargin(0);
    s.rootFrame()->setFrameFormat(frame);
    s.setTextWidth(width);
    const qreal height = std::min(s.documentLayout()->documentSize().height() * scale, room);
    const qreal top = kind == model::FurnitureKind::Header ? edge - height : edge;
    p.save();
    p.translate(left, top);
    p.scale(scale, scale);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = palette;
    context.clip = QRectF(0, 0, width, height / scale);
    p.setClipRect(context.clip);
    s.documentLayout()->draw(&p, context);
    p.restore();
    return true;
}

} // namespace

model::Document FilledIn(const model::Document &story, int page, int pages, const QString &noteMark)
{
    model::Document out = story;
    out.text.clear();
    out.runs.clear();
    out.paragraphs.clear();
    for (const model::Paragraph &p : story.paragraphs) {
        out.paragraphs.append(model::Paragraph{p.alignment, out.runs.size(), 0, p.format});
        for (const model::Run &r : story.runsOf(p)) {
            const model::CharFormat &f = story.formatOf(r);
            QString text;
            switch (f.field) {
            case model::Field::Page: text = page > 0 ? QString::number(page) : story.textOf(r).toString(); break;
            case model::Field::NumPages:
            case model::Field::SectionPages: text = page > 0 ? QString::number(pages) : story.textOf(r).toString(); break;
            case model::Field::NoteNumber: text = noteMark.repeated(r.length); break;
            case model::Field::None: text = story.textOf(r).toString(); break;
            }
            if (text.isEmpty())
                continue;
            model::CharFormat g = f;
            g.field = model::Field::None;
            out.runs.append(model::Run{out.text.size(), text.size(), out.formatIndex(g)});
            ++out.paragraphs.last().runCount;
            out.text += text;
        }
    }
    return out;
}

void AppendNotes(QTextDocument &doc)
{
    struct Found {
        model::Note note;
        QString mark;
    };
    QList<Found> footnotes, endnotes;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (std::optional<model::Note> note = NoteOf(f.charFormat())) {
                for (int k = 0; k < f.length(); ++k) {
                    Found found{*note, NoteMarkAt(doc, f.position() + k)};
                    (note->kind == model::NoteKind::Endnote ? endnotes : footnotes).append(found);
                }
            }
        }
    }
    if (footnotes.isEmpty() && endnotes.isEmpty())
        return;
    QTextCursor c(&doc);
    c.movePosition(QTextCursor::End);
    QTextBlockFormat rule;
    rule.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth, QTextLength(QTextLength::PercentageLength, 30));
    rule.setTopMargin(12);
    c.insertBlock(rule, QTextCharFormat());
    for (const QList<Found> *notes : {&footnotes, &endnotes}) {
        for (const Found &n : *notes) {
            c.insertBlock(QTextBlockFormat(), QTextCharFormat());
            bool ownNumber = false;
            for (const model::CharFormat &f : n.note.story.formats)
                ownNumber |= f.field == model::Field::NoteNumber;
            // A note that does not repeat its mark gets its number in front.
            if (!n.mark.isEmpty() && !ownNumber) {
                QTextCharFormat mark;
                mark.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
                c.insertText(n.mark, mark);
                c.insertText(QStringLiteral(" "), QTextCharFormat());
            }
            InsertModel(c, FilledIn(n.note.story, 0, 0, n.mark));
        }
    }
}

void PrintPages(QTextDocument &doc, QPagedPaintDevice *device, const model::Document *furniture)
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
    const bool withFurniture = furniture && !furniture->furniture.empty();
    if (needed <= column && !withFurniture) {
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
    doc.documentLayout()->setPaintDevice(device);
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

        const qreal gap = fromCm(0.3, dpiY);
        drawStory(p, furniture, model::FurnitureKind::Header, page, pages, device, needed, scale, left, marginY - gap,
                  marginY - gap, context.palette);
        // The page's look is the file's: no page number of our own.
        drawStory(p, furniture, model::FurnitureKind::Footer, page, pages, device, needed, scale, left,
                  body.height() - marginY + gap, marginY - gap, context.palette);
        if (withFurniture)
            continue;
        p.setFont(doc.defaultFont());
        const QString number = QString::number(page);
        const QFontMetricsF metrics = p.fontMetrics();
        p.drawText(QPointF(qRound(body.width() - margin - metrics.horizontalAdvance(number)),
                           qRound(body.height() - marginY + metrics.ascent() + 5.0 * dpiY / 72)),
                   number);
    }
}

} // namespace docfile
