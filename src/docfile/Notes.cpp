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

// The numbers of a document's notes by the position of their references.
QHash<int, int> countNotes(const QTextDocument &doc)
{
    QHash<int, int> numbers;
    int footnotes = 0, endnotes = 0;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            const QTextCharFormat cf = f.charFormat();
            if (cf.objectType() != kNoteObject || !cf.boolProperty(kNoteNumbered))
                continue;
            const bool endnote = cf.intProperty(kNoteKind) == int(model::NoteKind::Endnote);
            for (int k = 0; k < f.length(); ++k)
                numbers.insert(f.position() + k, endnote ? ++endnotes : ++footnotes);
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

int NoteHandler::numberAt(const QTextDocument &doc, int position)
{
    // Counted once for each revision of the document.
    // A document without undo may keep its revision: its size tells too.
    const std::array<int, 3> version{doc.revision(), doc.characterCount(), doc.blockCount()};
    if (m_version != version) {
        m_numbers = countNotes(doc);
        m_version = version;
    }
    return m_numbers.value(position);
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
    const int number = NoteNumberAt(*doc, position);
    if (number <= 0)
        return {0, 0};
    bool raised = false;
    const QTextCharFormat f = format.toCharFormat();
    QPaintDevice *device = doc->documentLayout()->paintDevice();
    const QFontMetricsF mark(markFont(*doc, f, &raised), device);
    const QFontMetricsF text(f.font().resolve(doc->defaultFont()), device);
    return {mark.horizontalAdvance(QString::number(number)), raised ? text.ascent() : mark.ascent()};
}

void NoteHandler::drawObject(QPainter *painter, const QRectF &rect, QTextDocument *doc, int position,
                             const QTextFormat &format)
{
    const int number = NoteNumberAt(*doc, position);
    if (number <= 0)
        return;
    bool raised = false;
    const QTextCharFormat f = format.toCharFormat();
    const QFont font = markFont(*doc, f, &raised);
    painter->save();
    painter->setFont(font);
    if (f.foreground().style() != Qt::NoBrush)
        painter->setPen(f.foreground().color());
    const QFontMetricsF mark(font, painter->device());
    painter->drawText(QPointF(rect.left(), rect.top() + mark.ascent()), QString::number(number));
    painter->restore();
}
