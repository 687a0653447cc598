// List labels in the editor: labels with the numbers of the levels above
// ("1.2.", "(1.1.a)") and nested levels that start again under each item
// of a shallower level, as the model numbers them, on a real QTextEdit;
// kept right through edits and Undo, and given back as the model's
// template through SelRTF and SaveFile.
#include "document/RichTextBox.h"
#include "docfile/RtfAdapter.h"
#include "rtf/Rtf.h"
#include "TestFiles.h"

#include <QApplication>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

namespace {

// Three levels as LibreOffice writes an outline: "1.", "1.1.", "(1.1.a)";
// a second list with a Roman first level under legal numbering at the
// third ("I.", "I.1.", "1.1.1"); a third without numbers above, whose
// second level starts again under each item ("1.", "a."); a fourth whose
// second level numbers on (\\levelnorestart).
const QByteArray kLists =
    "{\\*\\listtable"
    "{\\list{\\listlevel\\levelnfc0{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}}"
    "{\\listlevel\\levelnfc0{\\leveltext\\'04\\'00.\\'01.;}{\\levelnumbers\\'01\\'03;}}"
    "{\\listlevel\\levelnfc4{\\leveltext\\'07(\\'00.\\'01.\\'02);}{\\levelnumbers\\'02\\'04\\'06;}}\\listid1}"
    "{\\list{\\listlevel\\levelnfc1{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}}"
    "{\\listlevel\\levelnfc0{\\leveltext\\'04\\'00.\\'01.;}{\\levelnumbers\\'01\\'03;}}"
    "{\\listlevel\\levelnfc0\\levellegal1{\\leveltext\\'05\\'00.\\'01.\\'02;}{\\levelnumbers\\'01\\'03\\'05;}}\\listid2}"
    "{\\list{\\listlevel\\levelnfc0{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}}"
    "{\\listlevel\\levelnfc4{\\leveltext\\'02\\'01.;}{\\levelnumbers\\'01;}}\\listid3}"
    "{\\list{\\listlevel\\levelnfc0{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}}"
    "{\\listlevel\\levelnfc4\\levelnorestart1{\\leveltext\\'02\\'01.;}{\\levelnumbers\\'01;}}\\listid4}}"
    "{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}"
    "{\\listoverride\\listid2\\listoverridecount0\\ls2}{\\listoverride\\listid3\\listoverridecount0\\ls3}"
    "{\\listoverride\\listid4\\listoverridecount0\\ls4}}";

// Paragraphs as "lsN.level text", one a line.
QByteArray rtfOf(const QStringList &items)
{
    QByteArray body;
    for (const QString &item : items) {
        const QStringList parts = item.split(u' ');
        const QStringList list = parts.at(0).split(u'.');
        body += list.at(0) == u"-" ? QByteArray("\\pard ")
                                   : "\\pard\\ls" + list.at(0).toLatin1() + "\\ilvl" + list.at(1).toLatin1() + ' ';
        body += parts.mid(1).join(u' ').toLatin1() + "\\par\n";
    }
    return "{\\rtf1\\ansi" + kLists + '\n' + body + '}';
}

// Each block's label as the editor draws it; empty for a block in no list.
QStringList shownLabels(const QTextDocument &doc)
{
    QStringList out;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        out << (b.textList() ? b.textList()->itemText(b) : QString());
    return out;
}

QStringList modelLabels(const rtf::Document &model)
{
    return model.listLabels();
}

const QStringList kOutline{"1.0 Capitolo",  "1.1 Sezione",      "1.2 Punto",         "1.2 Altro punto", "1.1 Seconda sezione",
                           "1.2 Sotto punto", "1.0 Secondo capitolo", "1.1 Altra sezione", "1.2 Ultimo punto"};
const QStringList kOutlineLabels{"1.", "1.1.", "(1.1.a)", "(1.1.b)", "1.2.", "(1.2.a)", "2.", "2.1.", "(2.1.a)"};

} // namespace

class tst_ListLabels : public QObject {
    Q_OBJECT
private slots:
    void shownAsTheModelNumbersThem_data();
    void shownAsTheModelNumbersThem();
    void keptRightThroughEdits_data();
    void keptRightThroughEdits();
    void undoAndRedo();
    void largePasteOverItems();
    void saveAndCopyKeepTheTemplate();
    void printed();
};

void tst_ListLabels::shownAsTheModelNumbersThem_data()
{
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QStringList>("labels");
    QTest::newRow("outline: the numbers of the levels above") << kOutline << kOutlineLabels;
    QTest::newRow("each level in its own style, legal numbering in decimal")
        << QStringList{"2.0 Parte", "2.1 Tema", "2.2 Dettaglio", "2.1 Altro tema", "2.0 Seconda parte", "2.1 Nuovo tema",
                       "2.2 Ultimo"}
        << QStringList{"I.", "I.1.", "1.1.1", "I.2.", "II.", "II.1.", "2.1.1"};
    QTest::newRow("a nested level starts again under each item above it")
        << QStringList{"3.0 uno", "3.1 a", "3.1 b", "3.0 due", "3.1 di nuovo a", "-.- fuori", "3.1 ancora", "3.0 tre"}
        << QStringList{"1.", "a.", "b.", "2.", "a.", "", "b.", "3."};
    QTest::newRow("a level that numbers on under the next item above it")
        << QStringList{"4.0 uno", "4.1 a", "4.1 b", "4.0 due", "4.1 c", "4.0 tre", "4.1 d"}
        << QStringList{"1.", "a.", "b.", "2.", "c.", "3.", "d."};
    QTest::newRow("a deeper level without an item above it in between")
        << QStringList{"1.0 Capitolo", "1.2 Punto", "1.1 Sezione", "1.2 Punto"}
        << QStringList{"1.", "(1.1.a)", "1.1.", "(1.1.a)"};
}

void tst_ListLabels::shownAsTheModelNumbersThem()
{
    QFETCH(QStringList, items);
    QFETCH(QStringList, labels);
    RichTextBox box;
    box.setSelRTF(QString::fromLatin1(rtfOf(items)));
    QCOMPARE(shownLabels(*box.document()), labels);
    // The model the editor gives back numbers them the same, as the file did.
    const rtf::Document read = rtf::read(rtfOf(items)).document;
    const rtf::Document back = ToModel(*box.document());
    QCOMPARE(modelLabels(back), modelLabels(read));
    QCOMPARE(back.lists, read.lists);
}

void tst_ListLabels::keptRightThroughEdits_data()
{
    QTest::addColumn<int>("block");   // where the caret goes: the end of this block
    // "enter", "backspace" (at the block's start), "delete" (the block with
    // the paragraph break before it); "indent" and "outdent" move the block
    // into the list of the block before it, as a program would (the editor
    // has no command for it: Tab types a tab)
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QStringList>("labels");
    QTest::newRow("an item of the first level added between an item and its items")
        << 0 << "enter" << QStringList{"1.", "2.", "2.1.", "(2.1.a)", "(2.1.b)", "2.2.", "(2.2.a)", "3.", "3.1.", "(3.1.a)"};
    QTest::newRow("an item of the second level added: the ones after it count on")
        << 1 << "enter" << QStringList{"1.", "1.1.", "1.2.", "(1.2.a)", "(1.2.b)", "1.3.", "(1.3.a)", "2.", "2.1.", "(2.1.a)"};
    QTest::newRow("a third-level item added")
        << 3 << "enter" << QStringList{"1.", "1.1.", "(1.1.a)", "(1.1.b)", "(1.1.c)", "1.2.", "(1.2.a)", "2.", "2.1.", "(2.1.a)"};
    QTest::newRow("an item of the second level taken out of the list: its items join the run before")
        << 4 << "backspace" << QStringList{"1.", "1.1.", "(1.1.a)", "(1.1.b)", "", "(1.1.c)", "2.", "2.1.", "(2.1.a)"};
    QTest::newRow("an item of the first level taken out: the items under it join the ones before")
        << 6 << "backspace" << QStringList{"1.", "1.1.", "(1.1.a)", "(1.1.b)", "1.2.", "(1.2.a)", "", "1.3.", "(1.3.a)"};
    QTest::newRow("the first item taken out: the next of its level is the first")
        << 0 << "backspace" << QStringList{"", "1.1.", "(1.1.a)", "(1.1.b)", "1.2.", "(1.2.a)", "1.", "1.1.", "(1.1.a)"};
    QTest::newRow("a second-level item indented to the third level")
        << 4 << "indent" << QStringList{"1.", "1.1.", "(1.1.a)", "(1.1.b)", "(1.1.c)", "(1.1.d)", "2.", "2.1.", "(2.1.a)"};
    QTest::newRow("a third-level item outdented to the second level: the next one starts a run under it")
        << 2 << "outdent" << QStringList{"1.", "1.1.", "1.2.", "(1.2.a)", "1.3.", "(1.3.a)", "2.", "2.1.", "(2.1.a)"};
    QTest::newRow("a second-level item deleted whole: the items under it follow the ones before")
        << 4 << "delete" << QStringList{"1.", "1.1.", "(1.1.a)", "(1.1.b)", "(1.1.c)", "2.", "2.1.", "(2.1.a)"};
}

void tst_ListLabels::keptRightThroughEdits()
{
    QFETCH(int, block);
    QFETCH(QString, keys);
    QFETCH(QStringList, labels);
    RichTextBox box;
    box.setSelRTF(QString::fromLatin1(rtfOf(kOutline)));
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    const QTextBlock b = box.document()->findBlockByNumber(block);
    QTextCursor c(b);
    if (keys == u"enter") {
        c.movePosition(QTextCursor::EndOfBlock);
        box.setTextCursor(c);
        QTest::keyClick(&box, Qt::Key_Return);
        QTest::keyClicks(&box, QStringLiteral("nuovo"));
    } else if (keys == u"backspace") {
        box.setTextCursor(c);
        QTest::keyClick(&box, Qt::Key_Backspace);
    } else if (keys == u"indent" || keys == u"outdent") {
        QTextCursor edit(b);
        edit.beginEditBlock();
        b.previous().textList()->add(b);
        edit.endEditBlock();
        QTRY_COMPARE(shownLabels(*box.document()), labels);
    } else {
        c.movePosition(QTextCursor::PreviousBlock);
        c.movePosition(QTextCursor::EndOfBlock);
        c.setPosition(b.position() + b.length() - 1, QTextCursor::KeepAnchor);
        box.setTextCursor(c);
        QTest::keyClick(&box, Qt::Key_Delete);
    }
    QCOMPARE(shownLabels(*box.document()), labels);
    // The model the editor gives back numbers them as the editor shows them.
    QCOMPARE(modelLabels(ToModel(*box.document())), labels);
}

void tst_ListLabels::undoAndRedo()
{
    RichTextBox box;
    box.setSelRTF(QString::fromLatin1(rtfOf(kOutline)));
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    const QStringList before = shownLabels(*box.document());
    QTextCursor c(box.document()->findBlockByNumber(0));
    c.movePosition(QTextCursor::EndOfBlock);
    box.setTextCursor(c);
    QTest::keyClick(&box, Qt::Key_Return);
    const QStringList after{"1.", "2.", "2.1.", "(2.1.a)", "(2.1.b)", "2.2.", "(2.2.a)", "3.", "3.1.", "(3.1.a)"};
    QCOMPARE(shownLabels(*box.document()), after);
    QTest::keyClick(&box, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(shownLabels(*box.document()), before);
    QTest::keyClick(&box, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(shownLabels(*box.document()), after);
    QVERIFY(box.document()->isRedoAvailable() == false);
    QTest::keyClick(&box, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(shownLabels(*box.document()), before);
    // The numbering did not take Redo away.
    QVERIFY(box.document()->isRedoAvailable());
    // An edit made by a program, not a key, is numbered once the events ran.
    QTextCursor(box.document()->findBlockByNumber(0)).insertBlock();
    QTRY_COMPARE(shownLabels(*box.document()).mid(0, 3), QStringList({"1.", "2.", "2.1."}));
}

void tst_ListLabels::largePasteOverItems()
{
    // A paste large enough to go in steps, over the items from the end of
    // the first to the end of the fifth: its last paragraph an item of the
    // first level, the third-level item after it under that one.
    RichTextBox box;
    box.setSelRTF(QString::fromLatin1(rtfOf(kOutline)));
    box.document();
    QTextCursor c(box.document()->findBlockByNumber(0));
    c.movePosition(QTextCursor::EndOfBlock);
    const QTextBlock fifth = box.document()->findBlockByNumber(4);
    c.setPosition(fifth.position() + fifth.length() - 1, QTextCursor::KeepAnchor);
    box.setTextCursor(c);
    box.setSelRTF(QStringLiteral("{\\rtf1 ") + QString(60000, u'x') + QStringLiteral("\\par ") + QString(60000, u'y') + u'}');
    const QStringList labels = shownLabels(*box.document());
    QCOMPARE(labels, modelLabels(ToModel(*box.document())));
    QCOMPARE(labels, QStringList({"1.", "2.", "(2.1.a)", "3.", "3.1.", "(3.1.a)"}));
}

void tst_ListLabels::saveAndCopyKeepTheTemplate()
{
    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("in.rtf")), out = dir.filePath(QStringLiteral("out.rtf"));
    QVERIFY(testfiles::writeBytes(in, rtfOf(kOutline)));
    RichTextBox box;
    box.LoadFile(in);
    QTextCursor c(box.document()->findBlockByNumber(0));
    c.movePosition(QTextCursor::EndOfBlock);
    box.setTextCursor(c);
    QTest::keyClick(&box, Qt::Key_Return);
    QTest::keyClicks(&box, QStringLiteral("Nuovo"));
    box.SaveFile(out);
    const rtf::Document saved = rtf::read(testfiles::readBytes(out)).document;
    QCOMPARE(saved.lists, rtf::read(rtfOf(kOutline)).document.lists);
    QCOMPARE(saved.listLabels(), shownLabels(*box.document()));
    // Opened again, the editor shows the same labels.
    RichTextBox again;
    again.LoadFile(out);
    QCOMPARE(shownLabels(*again.document()), shownLabels(*box.document()));
    // A copied item of the third level carries its label's template.
    c = QTextCursor(box.document()->findBlockByNumber(3));
    c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    box.setTextCursor(c);
    const rtf::Document copied = rtf::read(box.SelRTF().toLatin1()).document;
    QCOMPARE(copied.listLabels(), QStringList({"(1.1.a)"}));
    QCOMPARE(copied.lists.value(0).levels, saved.lists.value(0).levels);
}

void tst_ListLabels::printed()
{
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty())
        QSKIP("pdftotext not installed");
    RichTextBox box;
    box.setSelRTF(QString::fromLatin1(rtfOf(kOutline)));
    QTextCursor c(box.document()->findBlockByNumber(0));
    c.movePosition(QTextCursor::EndOfBlock);
    box.setTextCursor(c);
    QTest::keyClick(&box, Qt::Key_Return);
    QTest::keyClicks(&box, QStringLiteral("Nuovo"));
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("stampa.pdf"));
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        box.SelPrint(&printer);
    }
    QProcess p;
    p.start(pdftotext, {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    QVERIFY(p.waitForFinished(30000));
    QStringList lines;
    for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split(u'\n'))
        if (!line.simplified().isEmpty())
            lines << line.simplified();
    QCOMPARE(lines.mid(0, 4), QStringList({"1. Capitolo", "2. Nuovo", "2.1. Sezione", "(2.1.a) Punto"}));
}

QTEST_MAIN(tst_ListLabels)
#include "tst_listlabels.moc"
