// libFuzzer entry for the adapter between the RTF model and QTextDocument.
// The input is read as RTF, and also taken as the text of a document:
// - a model inserted into an empty document and taken back gives the model,
//   with every run's font and size resolved against the document's font;
// - a model inserted over a selection leaves the text around it as it was;
// - a document's text, or any range of it, comes back from ToModel and a
//   trip through the RTF writer and reader with only what the model's rules
//   drop (control characters, broken surrogates).
#include "docfile/RtfAdapter.h"
#include "rtf/Rtf.h"
#include "FuzzText.h"
#include "docfile/ModelInDocument.h"

#include <QGuiApplication>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <cstdio>
#include <cstdlib>

namespace {

const QFont &defaultFont()
{
    static const QFont font("Arial", 12);
    return font;
}

void fail(const char *what, const QString &text, const QString &got = {}, const QString &expected = {})
{
    std::fprintf(stderr, "%s\ntext: %s\n", what, qPrintable(text));
    if (!got.isNull() || !expected.isNull())
        std::fprintf(stderr, "got:      %s\nexpected: %s\n", qPrintable(got), qPrintable(expected));
    std::abort();
}

QString units(const QString &s);

// The model's paragraphs and runs, for a report.
QString describe(const rtf::Document &d)
{
    QStringList out;
    for (const rtf::Paragraph &p : d.paragraphs) {
        QStringList runs;
        for (const rtf::Run &r : d.runsOf(p)) {
            const rtf::CharFormat &f = d.formatOf(r);
            runs << QStringLiteral("[%1|%2%3%4 %5 %6]").arg(units(d.textOf(r).toString())).arg(f.bold).arg(f.italic).arg(f.hidden)
                        .arg(f.font).arg(f.sizePt);
        }
        out << runs.join(u' ');
    }
    return out.join(QStringLiteral(" / "));
}

QString units(const QString &s)
{
    QStringList out;
    for (QChar c : s)
        out << QString::number(c.unicode(), 16);
    return out.join(u' ');
}

// A document's text as the model gives it back: paragraphs (and line
// breaks) as CR LF, control characters dropped, broken surrogates U+FFFD.
QString modelText(const QString &plain)
{
    rtf::Document d;
    d.addText(QString(plain).replace(u'\n', QChar(0x2028)), rtf::CharFormat{});
    return rtf::normalized(d).plainText();
}

// Characters that the document or the model treat specially.
const char16_t Alphabet[] = {u'a', u' ', u'\t', u'\n', u'\r', u'\u2028', u'\u2029', u'\uFFFC',
                             char16_t(0xFDD0), char16_t(0xFDD1), char16_t(0xD83D), char16_t(0xDE00), u'\u00E8', char16_t(1), u'{', u'\\'};

QString rawText(const QTextDocument &doc, int start, int end)
{
    QTextCursor c(const_cast<QTextDocument *>(&doc));
    c.setPosition(start);
    c.setPosition(end, QTextCursor::KeepAnchor);
    return c.selection().toRawText().replace(QChar::ParagraphSeparator, u'\n');
}

void checkModel(const rtf::Document &model)
{
    QTextDocument doc;
    doc.setDefaultFont(defaultFont());
    QTextCursor cursor(&doc);
    InsertModel(cursor, model);
    if (cursor.position() != doc.characterCount() - 1)
        fail("the cursor is not after the inserted model", model.plainText());
    const rtf::Document back = ToModel(doc);
    if (!model.paragraphs.isEmpty() && !(back == ModelAsInserted(model, defaultFont())))
        fail("a model inserted into a document came back changed", model.plainText(), describe(back), describe(ModelAsInserted(model, defaultFont())));

    // Over a selection in the middle of other text.
    QTextDocument host;
    host.setDefaultFont(defaultFont());
    host.setPlainText(u"prima\nmezzo\ndopo"_qs);
    QTextCursor sel(&host);
    sel.setPosition(3);
    sel.setPosition(9, QTextCursor::KeepAnchor);
    InsertModel(sel, model);
    const QString expected = u"pri"_qs + doc.toPlainText() + u"zo\ndopo"_qs;
    if (host.toPlainText() != expected)
        fail("a model inserted over a selection changed the text around it", model.plainText());
}

void checkDocument(const QString &text, int a, int b)
{
    QTextDocument doc;
    doc.setDefaultFont(defaultFont());
    QTextCursor(&doc).insertText(text);
    const int last = doc.characterCount() - 1;
    const int start = std::min(a, last), end = std::clamp(b, start, last);
    const rtf::Document whole = ToModel(doc);
    const QString wholeText = rtf::normalized(whole).plainText();
    if (wholeText != modelText(rawText(doc, 0, last)))
        fail("the document's model holds another text", units(text), units(wholeText), units(modelText(rawText(doc, 0, last))));
    const rtf::Document part = ToModel(doc, start, end);
    const QString partText = rtf::normalized(part).plainText();
    if (partText != modelText(rawText(doc, start, end)))
        fail("a range's model holds another text", units(text), units(partText), units(modelText(rawText(doc, start, end))));
    const QByteArray written = rtf::write(part);
    const rtf::ReadResult again = rtf::read(written);
    if (!(again.document == rtf::normalized(part)) || !again.problems.isEmpty())
        fail("a range's model changed through the RTF writer and reader", QString::fromLatin1(written));
}

} // namespace

// Fontconfig keeps its caches until the process ends, where LeakSanitizer
// would report them after every run.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    static int argc = 1;
    static char name[] = "fuzz_rtf_adapter";
    static char *argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView input(reinterpret_cast<const char *>(data), qsizetype(size));
    checkModel(rtf::read(input).document);
    if (size >= 2)
        checkDocument(fuzzText(input.sliced(2), Alphabet), data[0], data[0] + data[1]);
    return 0;
}
