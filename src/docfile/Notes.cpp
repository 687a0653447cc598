#include "docfile/Notes.h"

#include "rtf/Rtf.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextDocument>
#include <array>

namespace {

constexpr int kNoteKind = QTextFormat::UserProperty + 30;     // model::NoteKind
constexpr int kNoteNumbered = QTextFormat::UserProperty + 31; // bool
constexpr int kNoteStory = QTextFormat::UserProperty + 32;    // the note's text as RTF
constexpr int kLoneMark = QTextFormat::UserProperty + 33;     // bool: a number without its note

// The numberings as a dynamic property: each kind's style and start, packed.
constexpr char kNumberingProperty[] = "mirvoNoteNumbering";

quint32 packed(const model::NoteNumbering &n)
{
    const model::NoteNumbering b = model::boundedNumbering(n);
    return quint32(b.style) << 16 | quint32(b.start);
}

model::NoteNumbering unpacked(quint32 v)
{
    return model::boundedNumbering({model::NoteStyle(qMin<quint32>(v >> 16, 0xFF)), int(v & 0xFFFF)});
}

QList<quint32> numberingOf(const QTextDocument &doc)
{
    const QVariantList v = doc.property(kNumberingProperty).toList();
    if (v.size() != 2)
        return {packed(model::kFootnoteNumbering), packed(model::kEndnoteNumbering)};
    return {v[0].toUInt(), v[1].toUInt()};
}

// The numbers of a document's notes by the position of their references.
QHash<int, int> countNotes(const QTextDocument &doc, QHash<int, QString> *marks = nullptr)
{
    QHash<int, int> numbers;
    const QList<quint32> numbering = numberingOf(doc);
    const model::NoteNumbering foot = unpacked(numbering[0]), end = unpacked(numbering[1]);
    int footnotes = 0, endnotes = 0;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            const QTextCharFormat cf = f.charFormat();
            if (cf.objectType() != kNoteObject || !cf.boolProperty(kNoteNumbered))
                continue;
            const bool endnote = cf.intProperty(kNoteKind) == int(model::NoteKind::Endnote);
            for (int k = 0; k < f.length(); ++k) {
                const int n = endnote ? ++endnotes : ++footnotes;
                numbers.insert(f.position() + k, n);
                if (marks)
                    marks->insert(f.position() + k, model::noteMark(endnote ? end : foot, n));
            }
        }
    }
    return numbers;
}

// The mark's font: the reference's, smaller and raised when superscript.
QFont markFont(const QTextDocument &doc, const QTextCharFormat &f, bool *raised)
{
    QFont font = f.font().resolve(doc.defaultFont());
    *raised = f.verticalAlignment() == QTextCharFormat::AlignSuperScript;
    if (*raised)
        font.setPointSizeF(font.pointSizeF() * 2 / 3);
    return font;
}

} // namespace

void SetNote(QTextCharFormat &format, const model::Note &note)
{
    format.setObjectType(kNoteObject);
    format.setProperty(kNoteKind, int(note.kind));
    format.setProperty(kNoteNumbered, note.numbered);
    format.setProperty(kNoteStory, rtf::write(note.story));
}

void SetLoneNoteMark(QTextCharFormat &format)
{
    format.setObjectType(kNoteObject);
    format.setProperty(kLoneMark, true);
}

bool IsLoneNoteMark(const QTextFormat &format)
{
    return format.objectType() == kNoteObject && format.boolProperty(kLoneMark);
}

std::optional<model::Note> NoteOf(const QTextFormat &format)
{
    if (format.objectType() != kNoteObject || format.boolProperty(kLoneMark))
        return std::nullopt;
    model::Note n;
    n.kind = format.intProperty(kNoteKind) == int(model::NoteKind::Endnote) ? model::NoteKind::Endnote
                                                                           : model::NoteKind::Footnote;
    n.numbered = format.boolProperty(kNoteNumbered);
    n.story = rtf::read(format.property(kNoteStory).toByteArray()).document;
    return n;
}

int NoteNumberAt(const QTextDocument &doc, int position)
{
    if (auto *handler = doc.findChild<NoteHandler *>(QString(), Qt::FindDirectChildrenOnly))
        return handler->numberAt(doc, position);
    return countNotes(doc).value(position);
}

QString NoteMarkAt(const QTextDocument &doc, int position)
{
    if (auto *handler = doc.findChild<NoteHandler *>(QString(), Qt::FindDirectChildrenOnly))
        return handler->markAt(doc, position);
    QHash<int, QString> marks;
    countNotes(doc, &marks);
    return marks.value(position);
}

void SetNoteNumbering(QTextDocument &doc, const model::Document &model)
{
    const QList<quint32> was = numberingOf(doc);
    const QList<quint32> now{packed(model.footnoteNumbering), packed(model.endnoteNumbering)};
    if (now == was)
        return;
    doc.setProperty(kNumberingProperty, QVariantList{now[0], now[1]});
    if (!doc.isEmpty())
        doc.markContentsDirty(0, doc.characterCount());
}

void NoteNumberingOf(const QTextDocument &doc, model::Document &model)
{
    const QList<quint32> numbering = numberingOf(doc);
    model.footnoteNumbering = unpacked(numbering[0]);
    model.endnoteNumbering = unpacked(numbering[1]);
}

void NoteHandler::count(const QTextDocument &doc)
{
    // Counted once for each revision of the document and its numbering.
    // A document without undo may keep its revision: its size tells too.
    const std::array<int, 3> version{doc.revision(), doc.characterCount(), doc.blockCount()};
    const QList<quint32> numbering = numberingOf(doc);
    const quint64 key = quint64(numbering[0]) << 32 | numbering[1];
    if (m_version != version || m_numbering != key) {
        m_marks.clear();
        m_numbers = countNotes(doc, &m_marks);
        m_version = version;
        m_numbering = key;
    }
}

int NoteHandler::numberAt(const QTextDocument &doc, int position)
{
    count(doc);
    return m_numbers.value(position);
}

QString NoteHandler::markAt(const QTextDocument &doc, int position)
{
    count(doc);
    return m_marks.value(position);
}

void RegisterNotes(QTextDocument &doc)
{
    auto *handler = doc.findChild<NoteHandler *>(QString(), Qt::FindDirectChildrenOnly);
    if (!handler)
        handler = new NoteHandler(&doc);
    doc.documentLayout()->registerHandler(kNoteObject, handler);
}

QSizeF NoteHandler::intrinsicSize(QTextDocument *doc, int position, const QTextFormat &format)
{
    const QString number = markAt(*doc, position);
    if (number.isEmpty())
        return {0, 0};
    bool raised = false;
    const QTextCharFormat f = format.toCharFormat();
    QPaintDevice *device = doc->documentLayout()->paintDevice();
    const QFontMetricsF mark(markFont(*doc, f, &raised), device);
    const QFontMetricsF text(f.font().resolve(doc->defaultFont()), device);
    return {mark.horizontalAdvance(number), raised ? text.ascent() : mark.ascent()};
}

void NoteHandler::drawObject(QPainter *painter, const QRectF &rect, QTextDocument *doc, int position,
                             const QTextFormat &format)
{
    const QString number = markAt(*doc, position);
    if (number.isEmpty())
        return;
    bool raised = false;
    const QTextCharFormat f = format.toCharFormat();
    const QFont font = markFont(*doc, f, &raised);
    painter->save();
    painter->setFont(font);
    if (f.foreground().style() != Qt::NoBrush)
        painter->setPen(f.foreground().color());
    const QFontMetricsF mark(font, painter->device());
    painter->drawText(QPointF(rect.left(), rect.top() + mark.ascent()), number);
    painter->restore();
}
