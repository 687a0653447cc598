#pragma once
// Turning a finished worksheet into the bytes of an output file: RTF as the
// editor saves it, plain text, or a PDF printed as the editor prints.
#include "worksheet/Exercises.h"
#include "worksheet/Options.h"

#include "model/Document.h"

#include <QByteArray>
#include <QString>
#include <memory>

class QTextDocument;

namespace worksheet {

// The content of one output: document text (CR LF between paragraphs), the
// spans in bold, and where the answer key begins.
struct Sheet {
    QString text;
    QList<Span> bold;
    qsizetype keyHeading = -1; // start of the "Soluzioni" line, -1 without a key
    std::shared_ptr<const model::Document> furniture; // the input's headers and footers, if any
};

Sheet plainSheet(const QString &text);
// The exercise, an empty line, the heading "Soluzioni" and the key below it.
Sheet withAnswerKey(const QString &exercise, const AnswerKey &key);

// Plain text: UTF-8 without BOM, the text's CR LF kept; bold spans are
// written between asterisks.
QByteArray toPlainTextFile(const Sheet &sheet);

// Renders through the editor's own document files, so the RTF is what its
// Save writes and the PDF what its Print makes. RTF needs no GUI
// application; PDF needs a QGuiApplication.
class Renderer {
public:
    Renderer();
    ~Renderer();
    Renderer(const Renderer &) = delete;
    Renderer &operator=(const Renderer &) = delete;

    QByteArray toRtf(const Sheet &sheet);
    // title: the PDF's document name. Empty bytes when printing failed.
    QByteArray toPdf(const Sheet &sheet, const QString &title);
    QByteArray render(const Sheet &sheet, Format format, const QString &title);

private:
    void load(const Sheet &sheet);

    std::unique_ptr<QTextDocument> m_doc;
};

} // namespace worksheet
