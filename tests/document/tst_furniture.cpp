// Headers, footers and notes through the editor: opened, kept while the
// teacher types, copies, pastes and undoes, saved back and never part of
// Text.
#include "document/RichTextBox.h"
#include "docfile/DocumentFile.h"
#include "docfile/Notes.h"
#include "docfile/RtfAdapter.h"
#include "rtf/Rtf.h"

#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

namespace {

const QByteArray kSheet =
    "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1 Times New Roman;}}\\facingp\\sectd\\titlepg"
    "{\\header\\pard\\qc{\\b Scuola Media}\\par}{\\headerf\\pard{\\i Prima pagina}\\par}"
    "{\\footer\\pard\\qr Pagina {\\field{\\*\\fldinst PAGE}{\\fldrslt 1}}\\par}"
    "\\pard Il gatto{\\super\\chftn}{\\footnote\\pard{\\super\\chftn} Un {\\b felino}.} dorme"
    "{\\super\\chftn}{\\footnote\\ftnalt\\pard\\f1 Fine.}.\\par}";

void write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The model of the file at path.
rtf::Document reread(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return rtf::read(f.readAll()).document;
}

int positionOfNote(const QTextDocument &doc, int which)
{
    int seen = 0;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().objectType() == kNoteObject && seen++ == which)
                return it.fragment().position();
    return -1;
}

} // namespace

class tst_Furniture : public QObject {
    Q_OBJECT
private slots:
    void keptThroughTypingAndSave();
    void typingAfterAMarkTakesTheTextsFormat_data();
    void typingAfterAMarkTakesTheTextsFormat();
    void notesTravelThroughSelRtfAndUndo();
    void marksAreNumbered();
    void marksFollowTheDocumentsNumbering();
    void assignedTextKeepsFurniture();
    void printedOnEveryPage_data();
    void printedOnEveryPage();
};

// Open, type before, between and after the notes, save, reopen: the
// header, footer and notes are those of the file, with their formatting.
void tst_Furniture::keptThroughTypingAndSave()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sheet.rtf"));
    write(path, kSheet);
    const rtf::Document original = reread(path);
    QCOMPARE(original.furniture.size(), size_t(3));
    QCOMPARE(original.notes.size(), size_t(2));

    RichTextBox box;
    box.LoadFile(path);
    QCOMPARE(box.Text(), QStringLiteral("Il gatto dorme."));
    QTextCursor c(box.document());
    box.setTextCursor(c);
    QTest::keyClicks(&box, QStringLiteral("Oggi "));
    // Right after the first note's mark: typed text is text, not part of the mark.
    c.setPosition(positionOfNote(*box.document(), 0) + 1);
    box.setTextCursor(c);
    QTest::keyClicks(&box, QStringLiteral(" nero"));
    c.movePosition(QTextCursor::End);
    box.setTextCursor(c);
    QTest::keyClicks(&box, QStringLiteral(" Si."));
    QCOMPARE(box.Text(), QStringLiteral("Oggi Il gatto nero dorme. Si."));

    const QString saved = dir.filePath(QStringLiteral("saved.rtf"));
    box.SaveFile(saved);
    const rtf::Document back = reread(saved);
    QCOMPARE(back.plainText(), QStringLiteral("Oggi Il gatto nero dorme. Si."));
    QVERIFY(back.titlePage && back.facingPages);
    QCOMPARE(back.furniture.size(), size_t(3));
    for (const model::Furniture &f : original.furniture) {
        const rtf::Document *story = back.story(f.kind, f.pages);
        QVERIFY(story);
        QVERIFY(*story == f.story);
    }
    QVERIFY(back.story(model::FurnitureKind::Header, model::FurniturePages::All)->formats.first().bold);
    QCOMPARE(back.notes.size(), size_t(2));
    for (size_t i = 0; i < 2; ++i)
        QVERIFY(back.notes[i] == original.notes[i]);
    QCOMPARE(back.notes[1].kind, model::NoteKind::Endnote);
    // The references keep their superscript.
    for (const rtf::Paragraph &p : back.paragraphs)
        for (const rtf::Run &r : back.runsOf(p))
            if (back.formatOf(r).note >= 0)
                QCOMPARE(back.formatOf(r).vertical, model::VerticalAlign::Super);

    // Opened again, the same.
    RichTextBox again;
    again.LoadFile(saved);
    QVERIFY(ToModel(*again.document()) == back);
}

// Text typed right after a note's reference, or in a paragraph begun
// there, has the format of the text before the reference: not its
// superscript and smaller size, nor the note it holds.
void tst_Furniture::typingAfterAMarkTakesTheTextsFormat_data()
{
    QTest::addColumn<int>("note");
    QTest::addColumn<bool>("newParagraph");
    QTest::addColumn<QString>("paragraph");
    QTest::addColumn<bool>("bold");
    QTest::newRow("within a paragraph") << 0 << false << QStringLiteral("Il gatto nero dorme.") << false;
    QTest::newRow("end of a paragraph, then Enter") << 1 << true << QStringLiteral(" nero") << true;
    QTest::newRow("a paragraph's first character") << 2 << false << QStringLiteral(" nero Poi.") << false;
}

void tst_Furniture::typingAfterAMarkTakesTheTextsFormat()
{
    QFETCH(int, note);
    QFETCH(bool, newParagraph);
    QFETCH(QString, paragraph);
    QFETCH(bool, bold);
    RichTextBox box;
    docfile::SetModel(*box.document(),
                      rtf::read("{\\rtf1\\ansi\\pard\\fs24 Il gatto{\\super\\fs16\\chftn}{\\footnote x} dorme.\\par"
                                "\\pard\\fs24 {\\b Fine}{\\super\\fs16\\chftn}{\\footnote\\ftnalt y}\\par"
                                "\\pard\\fs24 {\\super\\fs16\\chftn}{\\footnote z} Poi.\\par}")
                          .document);
    QTextCursor c(box.document());
    c.setPosition(positionOfNote(*box.document(), note) + 1);
    box.setTextCursor(c);
    if (newParagraph)
        QTest::keyClick(&box, Qt::Key_Return);
    QTest::keyClicks(&box, QStringLiteral(" nero"));

    const rtf::Document typed = ToModel(*box.document());
    QCOMPARE(typed.notes.size(), size_t(3));
    const auto at = typed.plainText().indexOf(QStringLiteral(" nero"));
    QVERIFY(at >= 0);
    bool found = false;
    for (const rtf::Paragraph &p : typed.paragraphs)
        for (const rtf::Run &r : typed.runsOf(p))
            if (typed.textOf(r).contains(QStringLiteral("nero"))) {
                found = true;
                const model::CharFormat &f = typed.formatOf(r);
                QCOMPARE(f.vertical, model::VerticalAlign::Normal);
                QCOMPARE(f.sizePt, 12.0);
                QCOMPARE(f.bold, bold);
                QCOMPARE(f.note, qsizetype(-1));
            }
    QVERIFY(found);
    QVERIFY(box.Text().contains(paragraph));
}

void tst_Furniture::notesTravelThroughSelRtfAndUndo()
{
    RichTextBox from, to;
    docfile::SetModel(*from.document(), rtf::read(kSheet).document);
    from.selectAll();
    const QString copied = from.SelRTF();
    to.setText(QStringLiteral("Qui: "));
    QTextCursor end = to.textCursor();
    end.movePosition(QTextCursor::End);
    to.setTextCursor(end);
    to.setSelRTF(copied);
    const rtf::Document pasted = ToModel(*to.document());
    QCOMPARE(pasted.notes.size(), size_t(2));
    QCOMPARE(pasted.notes[0].story.plainText(), QStringLiteral(" Un felino."));
    QCOMPARE(to.Text(), QStringLiteral("Qui: Il gatto dorme."));
    // The page's furniture belongs to the document, not to a copied selection.
    QVERIFY(pasted.furniture.empty());

    // Deleted with the words around it, and back with Undo.
    QTextCursor c(from.document());
    c.setPosition(positionOfNote(*from.document(), 0) - 2);
    c.setPosition(positionOfNote(*from.document(), 0) + 3, QTextCursor::KeepAnchor);
    c.removeSelectedText();
    QCOMPARE(ToModel(*from.document()).notes.size(), size_t(1));
    from.document()->undo();
    const rtf::Document undone = ToModel(*from.document());
    QCOMPARE(undone.notes.size(), size_t(2));
    QVERIFY(undone.notes[0] == rtf::read(kSheet).document.notes[0]);
}

// Footnotes and endnotes are counted apart, and the count follows the text.
void tst_Furniture::marksAreNumbered()
{
    RichTextBox box;
    docfile::SetModel(*box.document(),
                      rtf::read("{\\rtf1 a{\\super\\chftn}{\\footnote x}b{\\super\\chftn}{\\footnote\\ftnalt y}"
                                "c{\\super\\chftn}{\\footnote z}d{\\super *}{\\footnote {\\super *}w}}")
                          .document);
    const QTextDocument &doc = *box.document();
    QCOMPARE(NoteNumberAt(doc, positionOfNote(doc, 0)), 1);
    QCOMPARE(NoteNumberAt(doc, positionOfNote(doc, 1)), 1); // the first endnote
    QCOMPARE(NoteNumberAt(doc, positionOfNote(doc, 2)), 2);
    QCOMPARE(NoteNumberAt(doc, positionOfNote(doc, 3)), 0); // the file's own mark
    // The first footnote deleted: the next one becomes 1.
    QTextCursor c(box.document());
    c.setPosition(positionOfNote(doc, 0));
    c.deleteChar();
    QCOMPARE(NoteNumberAt(doc, positionOfNote(doc, 1)), 1);
    // A mark is drawn with a width, the file's own mark takes none.
    auto *handler = box.document()->findChild<NoteHandler *>();
    QVERIFY(handler);
    const auto formatAt = [&](int pos) {
        QTextCursor at(box.document());
        at.setPosition(pos + 1);
        return at.charFormat();
    };
    QVERIFY(handler->intrinsicSize(box.document(), positionOfNote(doc, 1), formatAt(positionOfNote(doc, 1))).width() > 0);
    QCOMPARE(handler->intrinsicSize(box.document(), positionOfNote(doc, 2), formatAt(positionOfNote(doc, 2))).width(), 0.0);
}

// Marks in the numbering that the file gives, kept through an exercise and
// the save.
void tst_Furniture::marksFollowTheDocumentsNumbering()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("note.rtf"));
    write(path, "{\\rtf1\\ftnnruc\\ftnstart3\\aftnnalc a{\\super\\chftn}{\\footnote x}b{\\super\\chftn}{\\footnote\\ftnalt y}"
                "c{\\super\\chftn}{\\footnote z}\\par}");
    RichTextBox box, plain;
    box.LoadFile(path);
    docfile::SetModel(*plain.document(), rtf::read("{\\rtf1 a{\\super\\chftn}{\\footnote x}\\par}").document);
    const QTextDocument &doc = *box.document();
    QCOMPARE(NoteMarkAt(doc, positionOfNote(doc, 0)), QStringLiteral("III"));
    QCOMPARE(NoteMarkAt(doc, positionOfNote(doc, 1)), QStringLiteral("a"));
    QCOMPARE(NoteMarkAt(doc, positionOfNote(doc, 2)), QStringLiteral("IV"));
    // Drawn so: wider than a "1" of the same reference.
    const auto width = [](RichTextBox &b) {
        QTextCursor at(b.document());
        at.setPosition(positionOfNote(*b.document(), 0) + 1);
        return b.document()->findChild<NoteHandler *>()->intrinsicSize(b.document(), positionOfNote(*b.document(), 0), at.charFormat()).width();
    };
    QVERIFY2(width(box) > width(plain), qPrintable(QStringLiteral("%1 %2").arg(width(box)).arg(width(plain))));

    box.setText(QStringLiteral("Un esercizio."));
    const QString saved = dir.filePath(QStringLiteral("saved.rtf"));
    box.SaveFile(saved);
    const rtf::Document back = reread(saved);
    QCOMPARE(back.footnoteNumbering, (model::NoteNumbering{model::NoteStyle::UpperRoman, 3}));
    QCOMPARE(back.endnoteNumbering, (model::NoteNumbering{model::NoteStyle::LowerLetter, 1}));
    // A text file opened into the window numbers as word processors do.
    const QString text = dir.filePath(QStringLiteral("testo.txt"));
    write(text, "testo");
    box.LoadFile(text);
    QCOMPARE(ToModel(*box.document()).footnoteNumbering, model::kFootnoteNumbering);
}

// An exercise assigns Text: the headers and footers stay, as they are no
// part of it. A text file opened into the window has none.
void tst_Furniture::assignedTextKeepsFurniture()
{
    RichTextBox box;
    docfile::SetModel(*box.document(), rtf::read(kSheet).document);
    box.setText(QStringLiteral("Il ........ dorme."));
    QCOMPARE(box.Text(), QStringLiteral("Il ........ dorme."));
    const rtf::Document kept = ToModel(*box.document());
    QCOMPARE(kept.furniture.size(), size_t(3));
    QVERIFY(kept.titlePage && kept.facingPages);
    QTemporaryDir dir;
    const QString text = dir.filePath(QStringLiteral("testo.txt"));
    write(text, "testo");
    box.LoadFile(text);
    QVERIFY(ToModel(*box.document()).furniture.empty());
}

void tst_Furniture::printedOnEveryPage_data()
{
    QTest::addColumn<QByteArray>("words"); // the document's flags
    QTest::addColumn<QStringList>("headers"); // by page
    QTest::addColumn<QByteArray>("fields"); // the footer's number of the page and count of pages
    QTest::addColumn<QString>("mark");      // the footnote's
    const QByteArray pageOfPages = "{\\field{\\*\\fldinst PAGE}{\\fldrslt 1}} di {\\field{\\*\\fldinst NUMPAGES}{\\fldrslt 1}}";
    QTest::newRow("first page and facing pages")
        << QByteArray("\\facingp\\sectd\\titlepg") << QStringList{"Prima pagina", "Sinistra", "Destra", "Sinistra"}
        << pageOfPages << "1";
    QTest::newRow("facing pages") << QByteArray("\\facingp\\sectd")
                                  << QStringList{"Destra", "Sinistra", "Destra", "Sinistra"} << pageOfPages << "1";
    QTest::newRow("one for all") << QByteArray("\\sectd") << QStringList{"Tutte", "Tutte", "Tutte", "Tutte"} << pageOfPages
                                 << "1";
    QTest::newRow("footnotes in capital Roman numerals from 4")
        << QByteArray("\\ftnnruc\\ftnstart4\\sectd") << QStringList{"Tutte", "Tutte", "Tutte", "Tutte"} << pageOfPages << "IV";
    QTest::newRow("the section's count of pages; results left empty")
        << QByteArray("\\sectd") << QStringList{"Tutte", "Tutte", "Tutte", "Tutte"}
        << QByteArray("{\\field{\\*\\fldinst PAGE}{\\fldrslt }} di {\\field{\\*\\fldinst SECTIONPAGES}}") << "1";
}

// Printed to a real PDF: each page's header as the file says, the footer
// with the page's number and the count of pages, the notes' text at the
// end after their numbers.
void tst_Furniture::printedOnEveryPage()
{
    QFETCH(QByteArray, words);
    QFETCH(QStringList, headers);
    QFETCH(QByteArray, fields);
    QFETCH(QString, mark);
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty())
        QSKIP("pdftotext is not installed");
    QByteArray rtf = "{\\rtf1\\ansi" + words
        + "{\\header\\pard Tutte\\par}{\\headerl\\pard Sinistra\\par}{\\headerr\\pard Destra\\par}"
          "{\\headerf\\pard Prima pagina\\par}"
          "{\\footer\\pard\\qc Pagina "
        + fields + "\\par}"
          "\\pard Il gatto{\\super\\chftn}{\\footnote\\pard{\\super\\chftn} Un felino domestico.} dorme.\\par";
    for (int i = 0; i < 4; ++i)
        rtf += "\\pard\\pagebb Pagina di testo " + QByteArray::number(i + 2) + ".\\par";
    rtf += "}";
    RichTextBox box;
    docfile::SetModel(*box.document(), rtf::read(rtf).document);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("stampa.pdf"));
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        box.SelPrint(&printer);
    }
    const auto pageText = [&](int page) {
        QProcess p;
        p.start(pdftotext, {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"), QString::number(page),
                            QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput()).simplified();
    };
    // Five pages of text; the notes go on the last one.
    QVERIFY2(!pageText(5).isEmpty() && pageText(6).isEmpty(), qPrintable(pageText(6)));
    for (int page = 1; page <= 5; ++page) {
        const QString text = pageText(page);
        const QString header = headers.value(page - 1, headers.value((page - 1) % 2 + 2));
        QVERIFY2(text.startsWith(header + u' '), qPrintable(QStringLiteral("page %1: %2").arg(page).arg(text)));
        for (const QString &other : {QStringLiteral("Prima pagina"), QStringLiteral("Sinistra"), QStringLiteral("Destra"),
                                     QStringLiteral("Tutte")})
            if (other != header)
                QVERIFY2(!text.contains(other), qPrintable(text));
        // A first page of its own without its own footer has none.
        if (page == 1 && words.contains("titlepg"))
            QVERIFY2(!text.contains(QStringLiteral("Pagina 1")), qPrintable(text));
        else
            QVERIFY2(text.endsWith(QStringLiteral("Pagina %1 di 5").arg(page)), qPrintable(text));
    }
    QVERIFY2(pageText(1).contains(QStringLiteral("Il gatto%1 dorme.").arg(mark)), qPrintable(pageText(1)));
    QVERIFY2(pageText(5).contains(QStringLiteral("%1 Un felino domestico.").arg(mark)), qPrintable(pageText(5)));
}

QTEST_MAIN(tst_Furniture)
#include "tst_furniture.moc"
