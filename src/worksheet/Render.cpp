#include "worksheet/Render.h"

#include "docfile/DocumentFile.h"
#include "docfile/RtfAdapter.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QPdfWriter>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

namespace worksheet {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("Worksheet", text);
}

// Document positions count a paragraph break as one character, the text's
// CR LF as two: the position of text index i is i minus the CR LF pairs
// that end before it.
class PositionMap {
public:
    explicit PositionMap(const QString &text)
    {
        for (qsizetype i = text.indexOf(u"\r\n"); i >= 0; i = text.indexOf(u"\r\n", i + 2))
            m_breaks.append(i);
    }
    int operator()(qsizetype index) const
    {
        const auto before = std::lower_bound(m_breaks.begin(), m_breaks.end(), index) - m_breaks.begin();
        return int(index - before);
    }

private:
    QList<qsizetype> m_breaks;
};

} // namespace

Sheet plainSheet(const QString &text)
{
    return {text, {}, -1};
}

Sheet withAnswerKey(const QString &exercise, const AnswerKey &key)
{
    Sheet sheet;
    sheet.text = exercise;
    sheet.text += u"\r\n\r\n";
    sheet.keyHeading = sheet.text.size();
    sheet.text += tr("Soluzioni");
    sheet.text += u"\r\n";
    const qsizetype offset = sheet.text.size();
    sheet.text += key.text;
    for (const Span &span : key.bold)
        sheet.bold.append({span.start + offset, span.length});
    return sheet;
}

QByteArray toPlainTextFile(const Sheet &sheet)
{
    if (sheet.bold.isEmpty())
        return sheet.text.toUtf8();
    QString out;
    out.reserve(sheet.text.size() + 2 * sheet.bold.size());
    qsizetype at = 0;
    for (const Span &span : sheet.bold) {
        out += QStringView(sheet.text).sliced(at, span.start - at);
        out += u'*';
        out += QStringView(sheet.text).sliced(span.start, span.length);
        out += u'*';
        at = span.start + span.length;
    }
    out += QStringView(sheet.text).sliced(at);
    return out.toUtf8();
}

Renderer::Renderer() : m_doc(std::make_unique<QTextDocument>())
{
    m_doc->setDefaultFont(docfile::InitialFont());
    // One document for the whole run, each sheet replacing the last.
    m_doc->setUndoRedoEnabled(false);
}

Renderer::~Renderer() = default;

void Renderer::load(const Sheet &sheet)
{
    docfile::SetText(*m_doc, sheet.text);
    if (sheet.furniture)
        SetFurniture(*m_doc, *sheet.furniture);
    if (sheet.bold.isEmpty())
        return;
    // As the user would: select each span and switch bold on.
    const PositionMap position(sheet.text);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    for (const Span &span : sheet.bold) {
        QTextCursor c(m_doc.get());
        c.setPosition(position(span.start));
        c.setPosition(position(span.start + span.length), QTextCursor::KeepAnchor);
        c.mergeCharFormat(bold);
    }
}

QByteArray Renderer::toRtf(const Sheet &sheet)
{
    load(sheet);
    return docfile::ToRtf(*m_doc);
}

QByteArray Renderer::toPdf(const Sheet &sheet, const QString &title)
{
    load(sheet);
    if (sheet.keyHeading >= 0) {
        // The key starts on a page of its own, so the sheets can be handed
        // out without it.
        QTextCursor c(m_doc.get());
        c.setPosition(PositionMap(sheet.text)(sheet.keyHeading));
        QTextBlockFormat f;
        f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        c.mergeBlockFormat(f);
    }
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    {
        // A4 at 1200 dots per inch, the page and resolution of the editor's
        // printer when it prints to a PDF file.
        QPdfWriter writer(&out);
        writer.setTitle(title);
        docfile::Print(*m_doc, &writer);
    }
    return out.data();
}

QByteArray Renderer::render(const Sheet &sheet, Format format, const QString &title)
{
    switch (format) {
    case Format::Rtf: return toRtf(sheet);
    case Format::Txt: return toPlainTextFile(sheet);
    case Format::Pdf: return toPdf(sheet, title);
    }
    return {};
}

} // namespace worksheet
