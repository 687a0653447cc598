#include "worksheet/Render.h"

#include "document/RichTextBox.h"
#include "docfile/RtfAdapter.h"
#include "rtf/Rtf.h"

#include <QCoreApplication>
#include <QFile>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTextBlockFormat>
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

Renderer::Renderer() : m_box(std::make_unique<RichTextBox>()) {}

Renderer::~Renderer() = default;

void Renderer::load(const Sheet &sheet)
{
    m_box->setText(sheet.text);
    if (!sheet.bold.isEmpty()) {
        // As the user would: select each span and switch bold on.
        const PositionMap position(sheet.text);
        for (const Span &span : sheet.bold) {
            QTextCursor c(m_box->document());
            c.setPosition(position(span.start));
            c.setPosition(position(span.start + span.length), QTextCursor::KeepAnchor);
            m_box->setTextCursor(c);
            m_box->setSelBold(true);
        }
        m_box->setTextCursor(QTextCursor(m_box->document()));
    }
}

QByteArray Renderer::toRtf(const Sheet &sheet)
{
    load(sheet);
    // What SaveFile writes for this content.
    return rtf::write(ToModel(*m_box->document()));
}

QByteArray Renderer::toPdf(const Sheet &sheet, const QString &title)
{
    load(sheet);
    if (sheet.keyHeading >= 0) {
        // The key starts on a page of its own, so the sheets can be handed
        // out without it.
        QTextCursor c(m_box->document());
        c.setPosition(PositionMap(sheet.text)(sheet.keyHeading));
        QTextBlockFormat f;
        f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        c.mergeBlockFormat(f);
    }
    if (!m_printDir) {
        m_printDir = std::make_unique<QTemporaryDir>();
        // The printer that the editor's print dialog sets up, printing to a
        // file; one for the whole run, each sheet a print job of its own.
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        m_printer->setOutputFormat(QPrinter::PdfFormat);
    }
    if (!m_printDir->isValid())
        return {};
    const QString path = m_printDir->filePath(QStringLiteral("sheet.pdf"));
    m_printer->setOutputFileName(path);
    m_printer->setDocName(title);
    m_box->SelPrint(m_printer.get());
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray data = file.readAll();
    file.close();
    file.remove();
    return data;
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
