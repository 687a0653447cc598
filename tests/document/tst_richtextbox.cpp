// The rich-text control's contract on a real QTextEdit: text with CR LF,
// tri-state attributes, alignment, SelRTF between two controls, SelChange,
// geometry in twips, the initial font, and the editor keeping away from the
// clipboard.
#include "document/RichTextBox.h"
#include "DocumentTestSupport.h"
#include "platform/Twips.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMainWindow>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextLayout>

using exercise::ControlError;

namespace {

void format(RichTextBox &box, int start, int end, bool bold, bool italic, bool underline)
{
    QTextCursor c(box.document());
    c.setPosition(start);
    c.setPosition(end, QTextCursor::KeepAnchor);
    QTextCharFormat f;
    f.setFontWeight(bold ? QFont::Bold : QFont::Normal);
    f.setFontItalic(italic);
    f.setFontUnderline(underline);
    c.mergeCharFormat(f);
}

void align(RichTextBox &box, int block, Qt::Alignment a)
{
    QTextCursor c(box.document()->findBlockByNumber(block));
    QTextBlockFormat bf;
    bf.setAlignment(a);
    c.mergeBlockFormat(bf);
}

QTextCharFormat formatAt(RichTextBox &box, int position)
{
    QTextCursor c(box.document());
    c.setPosition(position + 1);
    return c.charFormat();
}

// "1" true, "0" false, "-" null, for bold, italic, underline in turn.
QString tristate(const RichTextBox &box)
{
    QString s;
    for (const std::optional<bool> v : {box.SelBold(), box.SelItalic(), box.SelUnderline()})
        s += !v ? u'-' : (*v ? u'1' : u'0');
    return s;
}

} // namespace

class tst_RichTextBox : public QObject {
    Q_OBJECT
private slots:
    void text_data();
    void text();
    void accessorsSeeAssignedText_data();
    void accessorsSeeAssignedText();
    void textAssignmentDropsFormatting();
    void textWritesStayCheapUntilNeeded();
    void selText();
    void attributes_data();
    void attributes();
    void attributesOverParagraphs_data();
    void attributesOverParagraphs();
    void formatForNextTypedText();
    void nullWriteLeavesFormatting();
    void alignment_data();
    void alignment();
    void setAlignmentTouchesSelectedParagraphs();
    void setAlignmentRefusesUnknownValue();
    void selRtfKeepsBold();
    void selRtfFromOtherPrograms_data();
    void selRtfFromOtherPrograms();
    void selRtfPlainStrings_data();
    void selRtfPlainStrings();
    void selChangeOncePerMove_data();
    void selChangeOncePerMove();
    void geometryInTwips();
    void negativeGeometryRefused();
    void rightMarginWrapsAndAligns();
    void initialFont();
    void clipboardKeysYieldToProgram_data();
    void clipboardKeysYieldToProgram();
    void builtInPasteAndDropRefused();
    void contextMenu();
    void undoOfTyping();
};

void tst_RichTextBox::text_data()
{
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("read");
    QTest::addColumn<int>("paragraphs");
    QTest::newRow("one line") << "abc" << "abc" << 1;
    QTest::newRow("CR LF between paragraphs") << "uno\r\ndue\r\ntre" << "uno\r\ndue\r\ntre" << 3;
    QTest::newRow("lone LF ends a paragraph") << "a\nb" << "a\r\nb" << 2;
    QTest::newRow("lone CR ends a paragraph") << "a\rb" << "a\r\nb" << 2;
    QTest::newRow("CR CR LF is two breaks") << "a\r\r\nb" << "a\r\n\r\nb" << 3;
    QTest::newRow("mixed breaks") << "a\rb\nc\r\nd" << "a\r\nb\r\nc\r\nd" << 4;
    QTest::newRow("empty") << "" << "" << 1;
    QTest::newRow("trailing break") << "fine\r\n" << "fine\r\n" << 2;
    QTest::newRow("only breaks") << "\r\n\r\n" << "\r\n\r\n" << 3;
    QTest::newRow("line separator reads as CR LF") << QString::fromUtf16(u"a\u2028b") << "a\r\nb" << 1;
    QTest::newRow("tab, no-break space and accents kept")
        << QString::fromUtf16(u"perch\u00e9\tcitt\u00e0\u00a0s\u00ec") << QString::fromUtf16(u"perch\u00e9\tcitt\u00e0\u00a0s\u00ec") << 1;
}

void tst_RichTextBox::text()
{
    QFETCH(QString, written);
    QFETCH(QString, read);
    QFETCH(int, paragraphs);
    RichTextBox box;
    box.setText("something before\r\nto be replaced");
    QCoreApplication::processEvents(); // the document is built
    box.setText(written);
    QCOMPARE(box.Text(), read);      // before the document is built
    QCoreApplication::processEvents();
    QCOMPARE(box.Text(), read);      // from the document itself
    QCOMPARE(box.document()->blockCount(), paragraphs);
    // Writing what was read gives the same again.
    box.setText(box.Text());
    QCoreApplication::processEvents();
    QCOMPARE(box.Text(), read);
}

// Right after an assignment, with no turn of the event loop, every accessor
// that reaches past the control's own operations sees the new text.
void tst_RichTextBox::accessorsSeeAssignedText_data()
{
    QTest::addColumn<QString>("accessor");
    QTest::newRow("document") << "document";
    QTest::newRow("toPlainText") << "toPlainText";
    QTest::newRow("toHtml") << "toHtml";
    QTest::newRow("textCursor") << "textCursor";
    QTest::newRow("selectAll") << "selectAll";
    QTest::newRow("setTextCursor") << "setTextCursor";
}

void tst_RichTextBox::accessorsSeeAssignedText()
{
    QFETCH(QString, accessor);
    RichTextBox box;
    box.setText(QStringLiteral("vecchio"));
    QCoreApplication::processEvents();
    box.setText(QStringLiteral("uno\r\ndue"));
    QString seen;
    if (accessor == "document") {
        seen = box.document()->toPlainText();
    } else if (accessor == "toPlainText") {
        seen = box.toPlainText();
    } else if (accessor == "toHtml") {
        QTextDocument html;
        html.setHtml(box.toHtml());
        seen = html.toPlainText();
    } else if (accessor == "textCursor") {
        QTextCursor c = box.textCursor();
        c.select(QTextCursor::Document);
        seen = c.selection().toPlainText();
    } else if (accessor == "selectAll") {
        box.selectAll();
        seen = box.SelText();
    } else {
        // A cursor made on the control's document before the build would
        // point into the old text.
        QTextCursor c(box.document());
        c.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        box.setTextCursor(c);
        seen = box.SelText();
    }
    seen.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QCOMPARE(seen, QStringLiteral("uno\ndue"));
}

void tst_RichTextBox::textAssignmentDropsFormatting()
{
    RichTextBox box;
    box.setText("grassetto");
    format(box, 0, 9, true, true, true);
    align(box, 0, Qt::AlignHCenter);
    select(box, 3, 3);
    box.setText("nuovo testo");
    QCOMPARE(box.Text(), QString("nuovo testo"));
    select(box, 0, 11);
    QCOMPARE(tristate(box), QString("000"));
    QCOMPARE(box.SelAlignment(), std::optional<int>(0));
    // The caret format does not survive either: typed text is plain.
    select(box, 5, 5);
    QCOMPARE(tristate(box), QString("000"));
}

void tst_RichTextBox::textWritesStayCheapUntilNeeded()
{
    // A run of writes and reads, as the gap-fill makes, ends with the last
    // text in the document and one selection change once it is built.
    RichTextBox box;
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QSignalSpy spy(&box, &RichTextBox::SelChange);
    QString t = "parola";
    for (int i = 0; i < 20; ++i) {
        box.setText(t + "\r\n" + QString::number(i));
        t = box.Text();
    }
    QTRY_COMPARE(box.document()->toPlainText(), QString(t).replace("\r\n", "\n"));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(box.Text(), t);
}

void tst_RichTextBox::selText()
{
    RichTextBox box;
    box.setText("prima riga\r\nseconda riga");
    select(box, 6, 15);
    QCOMPARE(box.SelText(), QString("riga\r\nseco"));
    QCOMPARE(box.SelLength(), 9);
    box.setSelText("");
    QCOMPARE(box.Text(), QString("prima nda riga"));
    QCOMPARE(box.SelLength(), 0);
    QCOMPARE(box.SelText(), QString());
}

void tst_RichTextBox::attributes_data()
{
    // "aaa bbb ccc ddd": bbb bold and underlined, ccc italic, ddd all three.
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("expected");
    QTest::newRow("caret in plain text") << 2 << 2 << "000";
    QTest::newRow("caret inside bold underlined word") << 5 << 5 << "101";
    QTest::newRow("caret right after italic word") << 11 << 11 << "010";
    QTest::newRow("selection wholly bold") << 4 << 7 << "101";
    QTest::newRow("backward selection wholly bold") << 7 << 4 << "101";
    QTest::newRow("half bold half plain") << 0 << 7 << "-0-";
    QTest::newRow("bold and italic words") << 4 << 11 << "---";
    QTest::newRow("one plain space") << 3 << 4 << "000";
    QTest::newRow("everything") << 0 << 15 << "---";
    QTest::newRow("all three set") << 12 << 15 << "111";
    QTest::newRow("italic word alone") << 8 << 11 << "010";
}

void tst_RichTextBox::attributes()
{
    QFETCH(int, anchor);
    QFETCH(int, position);
    QFETCH(QString, expected);
    RichTextBox box;
    box.setText("aaa bbb ccc ddd");
    format(box, 4, 7, true, false, true);
    format(box, 8, 11, false, true, false);
    format(box, 12, 15, true, true, true);
    select(box, anchor, position);
    QCOMPARE(tristate(box), expected);
    // A second read of the same selection gives the same.
    QCOMPARE(tristate(box), expected);
}

void tst_RichTextBox::attributesOverParagraphs_data()
{
    // "aaa\r\nbbb\r\nccc": bbb bold; blocks at 0, 4 and 8.
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("expected");
    QTest::newRow("over all three paragraphs") << 1 << 10 << "-00";
    QTest::newRow("the bold paragraph exactly") << 4 << 7 << "100";
    QTest::newRow("bold paragraph with both breaks") << 3 << 8 << "100";
    QTest::newRow("bold paragraph into the next") << 4 << 9 << "-00";
    QTest::newRow("only a paragraph break") << 3 << 4 << "000";
}

void tst_RichTextBox::attributesOverParagraphs()
{
    QFETCH(int, anchor);
    QFETCH(int, position);
    QFETCH(QString, expected);
    RichTextBox box;
    box.setText("aaa\r\nbbb\r\nccc");
    format(box, 4, 7, true, false, false);
    select(box, anchor, position);
    QCOMPARE(tristate(box), expected);
}

void tst_RichTextBox::formatForNextTypedText()
{
    RichTextBox box;
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    box.setText("ab");
    select(box, 1, 1);
    box.setSelBold(true);
    box.setSelUnderline(true);
    QCOMPARE(tristate(box), QString("101"));
    QCOMPARE(box.Text(), QString("ab"));   // no text changed
    QTest::keyClicks(&box, "XY");
    QCOMPARE(box.Text(), QString("aXYb"));
    QVERIFY(formatAt(box, 1).fontWeight() > QFont::Medium);
    QVERIFY(formatAt(box, 2).fontUnderline());
    QCOMPARE(formatAt(box, 3).fontWeight(), int(QFont::Normal));
    // Moving the caret takes the format of the text before it again.
    select(box, 4, 4);
    QCOMPARE(tristate(box), QString("000"));
}

void tst_RichTextBox::nullWriteLeavesFormatting()
{
    RichTextBox box;
    box.setText("aaa bbb");
    format(box, 4, 7, true, false, false);
    select(box, 0, 7);
    box.setSelBold(std::nullopt);
    box.setSelItalic(std::nullopt);
    QCOMPARE(tristate(box), QString("-00"));
    QCOMPARE(formatAt(box, 0).fontWeight(), int(QFont::Normal));
    QVERIFY(formatAt(box, 5).fontWeight() > QFont::Medium);
    box.setSelBold(true);
    QCOMPARE(tristate(box), QString("100"));
}

void tst_RichTextBox::alignment_data()
{
    // Paragraphs: "zero" left, "uno" centre, "due" right, "tre" justified.
    // Positions: zero 0-4, break 4, uno 5-8, break 8, due 9-12, break 12, tre 13-16.
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("position");
    QTest::addColumn<std::optional<int>>("expected");
    QTest::newRow("caret in left paragraph") << 2 << 2 << std::optional<int>(0);
    QTest::newRow("caret in centred paragraph") << 6 << 6 << std::optional<int>(2);
    QTest::newRow("caret in right paragraph") << 10 << 10 << std::optional<int>(1);
    QTest::newRow("inside one right paragraph") << 9 << 11 << std::optional<int>(1);
    QTest::newRow("left and centred differ") << 2 << 6 << std::optional<int>();
    QTest::newRow("whole centred paragraph with its break") << 5 << 9 << std::optional<int>(2);
    QTest::newRow("justified reads as none") << 14 << 14 << std::optional<int>();
    QTest::newRow("everything") << 0 << 16 << std::optional<int>();
}

void tst_RichTextBox::alignment()
{
    QFETCH(int, anchor);
    QFETCH(int, position);
    QFETCH(std::optional<int>, expected);
    RichTextBox box;
    box.setText("zero\r\nuno\r\ndue\r\ntre");
    align(box, 1, Qt::AlignHCenter);
    align(box, 2, Qt::AlignRight);
    align(box, 3, Qt::AlignJustify);
    select(box, anchor, position);
    QCOMPARE(box.SelAlignment(), expected);
}

void tst_RichTextBox::setAlignmentTouchesSelectedParagraphs()
{
    RichTextBox box;
    box.setText("zero\r\nuno\r\ndue");
    select(box, 2, 6);                    // into "uno"
    box.setSelAlignment(1);
    QCOMPARE(box.SelAlignment(), std::optional<int>(1));
    const QTextDocument *doc = box.document();
    QCOMPARE(doc->findBlockByNumber(0).blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    QCOMPARE(doc->findBlockByNumber(1).blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    QCOMPARE(doc->findBlockByNumber(2).blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    // A caret: its own paragraph only.
    select(box, 10, 10);
    box.setSelAlignment(2);
    QCOMPARE(box.SelAlignment(), std::optional<int>(2));
    select(box, 0, 12);
    QCOMPARE(box.SelAlignment(), std::optional<int>());
    box.setSelAlignment(std::nullopt);
    QCOMPARE(box.SelAlignment(), std::optional<int>());
    box.setSelAlignment(0);
    QCOMPARE(box.SelAlignment(), std::optional<int>(0));
}

void tst_RichTextBox::setAlignmentRefusesUnknownValue()
{
    RichTextBox box;
    box.setText("zero\r\nuno");
    select(box, 0, 6);
    for (int bad : {-1, 3, 4}) {
        QVERIFY_THROWS_EXCEPTION(ControlError, box.setSelAlignment(bad));
        QCOMPARE(box.SelAlignment(), std::optional<int>(0));
    }
}

void tst_RichTextBox::selRtfKeepsBold()
{
    RichTextBox from;
    from.setText("uno due tre");
    format(from, 4, 7, true, false, false);
    select(from, 4, 7);
    const QString rtf = from.SelRTF();
    QVERIFY2(rtf.startsWith("{\\rtf"), qPrintable(rtf));

    RichTextBox to;
    to.setText("[]");
    select(to, 1, 1);
    to.setSelRTF(rtf);
    QCOMPARE(to.Text(), QString("[due]"));
    // The caret stands after the inserted word.
    QCOMPARE(to.textCursor().position(), 4);
    QVERIFY(!to.textCursor().hasSelection());
    select(to, 1, 4);
    QCOMPARE(to.SelBold(), std::optional<bool>(true));
    select(to, 0, 1);
    QCOMPARE(to.SelBold(), std::optional<bool>(false));
    select(to, 4, 5);
    QCOMPARE(to.SelBold(), std::optional<bool>(false));
}

void tst_RichTextBox::selRtfFromOtherPrograms_data()
{
    // RTF as another program puts it on the clipboard: characters beyond
    // ASCII may come as themselves, not as escapes.
    QTest::addColumn<QString>("rtf");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("bold");
    QTest::newRow("escaped accent, bold") << "{\\rtf1\\ansi {\\b perch\\'e9}}" << QString::fromUtf16(u"perch\u00e9") << true;
    QTest::newRow("accent as itself") << QString::fromUtf16(u"{\\rtf1\\ansi citt\u00e0}") << QString::fromUtf16(u"citt\u00e0") << false;
    QTest::newRow("euro sign as itself, bold") << QString::fromUtf16(u"{\\rtf1 {\\b 5 \u20ac}}") << QString::fromUtf16(u"5 \u20ac") << true;
    QTest::newRow("white space before the header") << "\r\n  {\\rtf1 {\\b x}}" << "x" << true;
}

void tst_RichTextBox::selRtfFromOtherPrograms()
{
    QFETCH(QString, rtf);
    QFETCH(QString, text);
    QFETCH(bool, bold);
    RichTextBox box;
    box.setText("<>");
    select(box, 1, 1);
    box.setSelRTF(rtf);
    QCOMPARE(box.Text(), "<" + text + ">");
    select(box, 1, 1 + text.size());
    QCOMPARE(box.SelBold(), std::optional<bool>(bold));
}

void tst_RichTextBox::selRtfPlainStrings_data()
{
    QTest::addColumn<QString>("inserted");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain word") << "ciao" << "<ciao>";
    QTest::newRow("braces without RTF header") << "{\\b grassetto}" << "<{\\b grassetto}>";
    QTest::newRow("header not at start") << "x{\\rtf1 y}" << "<x{\\rtf1 y}>";
    QTest::newRow("empty string deletes the selection") << "" << "<>";
    QTest::newRow("CR LF gives paragraphs") << "a\r\nb" << "<a\r\nb>";
    QTest::newRow("section signs of a gap") << QString::fromUtf16(u"\u00a7parola\u00a7") << QString::fromUtf16(u"<\u00a7parola\u00a7>");
}

void tst_RichTextBox::selRtfPlainStrings()
{
    QFETCH(QString, inserted);
    QFETCH(QString, expected);
    RichTextBox box;
    box.setText("<sel>");
    select(box, 1, 4);
    box.setSelRTF(inserted);
    QCOMPARE(box.Text(), expected);
    box.selectAll();
    QCOMPARE(box.SelBold(), std::optional<bool>(false));
}

void tst_RichTextBox::selChangeOncePerMove_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("expectedSignals");
    QTest::newRow("arrow key") << "right" << 1;
    QTest::newRow("shift arrow extends selection") << "shift-right" << 1;
    QTest::newRow("select all") << "select-all" << 1;
    QTest::newRow("collapse selection at its end") << "collapse" << 1;
    QTest::newRow("typed character") << "type" << 1;
    QTest::newRow("same cursor again") << "same" << 0;
    QTest::newRow("formatting the selection") << "bold" << 0;
    QTest::newRow("Text assigned") << "text" << 1;
}

void tst_RichTextBox::selChangeOncePerMove()
{
    QFETCH(QString, action);
    QFETCH(int, expectedSignals);
    RichTextBox box;
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    box.setText("alfa beta gamma");
    select(box, 2, 5);
    QSignalSpy spy(&box, &RichTextBox::SelChange);
    if (action == "right")
        QTest::keyClick(&box, Qt::Key_Right);
    else if (action == "shift-right")
        QTest::keyClick(&box, Qt::Key_Right, Qt::ShiftModifier);
    else if (action == "select-all")
        box.selectAll();
    else if (action == "collapse")
        select(box, 5, 5);
    else if (action == "type")
        QTest::keyClick(&box, Qt::Key_X);
    else if (action == "same")
        select(box, 2, 5);
    else if (action == "bold")
        box.setSelBold(true);
    else if (action == "text") {
        box.setText("altro");
        QCoreApplication::processEvents(); // the document is built
    }
    QCOMPARE(spy.count(), expectedSignals);
}

void tst_RichTextBox::geometryInTwips()
{
    QWidget parent;
    parent.resize(400, 300);
    RichTextBox box;
    box.setParent(&parent);
    box.Move(100, 100, 800, 600);
    QCOMPARE(box.Left(), 100.0f);
    QCOMPARE(box.Top(), 100.0f);
    QCOMPARE(box.Width(), 800.0f);
    QCOMPARE(box.Height(), 600.0f);
    QCOMPARE(box.geometry(), QRect(twips::toPixelsX(100), twips::toPixelsY(100),
                                   twips::toPixelsX(800), twips::toPixelsY(600)));
    box.setRightMargin(400);
    QCOMPARE(box.RightMargin(), 400.0f);
    // Once something else resizes it, the pixels tell.
    box.resize(120, 90);
    QCOMPARE(box.Width(), twips::fromPixelsX(120));
    QCOMPARE(box.Height(), twips::fromPixelsY(90));
}

void tst_RichTextBox::negativeGeometryRefused()
{
    QWidget parent;
    RichTextBox box;
    box.setParent(&parent);
    box.Move(100, 100, 800, 600);
    box.setRightMargin(400);
    const QRect before = box.geometry();
    QVERIFY_THROWS_EXCEPTION(ControlError, box.Move(100, 100, -1, 600));
    QVERIFY_THROWS_EXCEPTION(ControlError, box.Move(100, 100, 800, -0.5f));
    QCOMPARE(box.geometry(), before);
    QCOMPARE(box.Width(), 800.0f);
    QVERIFY_THROWS_EXCEPTION(ControlError, box.setRightMargin(-1));
    QCOMPARE(box.RightMargin(), 400.0f);
    // Negative left and top are a place, not a size: allowed.
    box.Move(-50, -50, 800, 600);
    QCOMPARE(box.Left(), -50.0f);
}

void tst_RichTextBox::rightMarginWrapsAndAligns()
{
    QWidget parent;
    parent.resize(800, 600);
    RichTextBox box;
    box.setParent(&parent);
    box.Move(0, 0, 9000, 6000);
    box.setRightMargin(3000);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    box.setText(QString("parola ").repeated(60).trimmed());
    align(box, 0, Qt::AlignRight);
    QApplication::processEvents();
    const QTextBlock block = box.document()->firstBlock();
    const QTextLayout *layout = block.layout();
    QVERIFY(layout->lineCount() > 2);
    // Right-aligned lines end at the margin, measured from the control's left
    // edge (the viewport starts after the frame).
    const int marginPx = twips::toPixelsX(3000);
    const int viewportLeft = box.viewport()->mapTo(&box, QPoint(0, 0)).x();
    const QString text = block.text();
    for (int i = 0; i < layout->lineCount(); ++i) {
        const QTextLine line = layout->lineAt(i);
        int end = line.textStart() + line.textLength();
        while (end > line.textStart() && text.at(end - 1) == u' ')
            --end;
        const qreal right = viewportLeft + layout->position().x() + line.cursorToX(end);
        QVERIFY2(right <= marginPx + 1, qPrintable(QString::number(right)));
        QVERIFY2(right >= marginPx - 2, qPrintable(QString::number(right)));
    }
}

void tst_RichTextBox::initialFont()
{
    RichTextBox box;
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    box.setFocus();
    QTest::keyClicks(&box, "ciao");
    QCOMPARE(box.Text(), QString("ciao"));
    const QFont f = formatAt(box, 2).font().resolve(box.document()->defaultFont());
    QCOMPARE(f.family(), QString("Arial"));
    QCOMPARE(f.pointSizeF(), 14.25);
    QVERIFY(!f.bold());
    QVERIFY(!f.italic());
    QVERIFY(!f.underline());
    select(box, 0, 4);
    QCOMPARE(tristate(box), QString("000"));
}

void tst_RichTextBox::clipboardKeysYieldToProgram_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Ctrl+X") << int(Qt::Key_X);
    QTest::newRow("Ctrl+C") << int(Qt::Key_C);
    QTest::newRow("Ctrl+V") << int(Qt::Key_V);
}

void tst_RichTextBox::clipboardKeysYieldToProgram()
{
    QFETCH(int, key);
    QMainWindow window;
    auto *box = new RichTextBox;
    window.setCentralWidget(box);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    box->setFocus();
    box->setText("uno due");
    select(*box, 0, 3);
    QApplication::clipboard()->setText("sentinella");

    // Without a program shortcut the editor does nothing with the keys.
    QTest::keyClick(box, Qt::Key(key), Qt::ControlModifier);
    QCOMPARE(box->Text(), QString("uno due"));
    QCOMPARE(QApplication::clipboard()->text(), QString("sentinella"));

    // With one on the window, the program's action runs, not the editor.
    auto *action = new QAction(&window);
    action->setShortcut(QKeySequence(Qt::ControlModifier | Qt::Key(key)));
    window.addAction(action);
    QSignalSpy triggered(action, &QAction::triggered);
    QTest::keyClick(box, Qt::Key(key), Qt::ControlModifier);
    QCOMPARE(triggered.count(), 1);
    QCOMPARE(box->Text(), QString("uno due"));
    QCOMPARE(QApplication::clipboard()->text(), QString("sentinella"));
}

void tst_RichTextBox::builtInPasteAndDropRefused()
{
    RichTextBox box;
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    box.setText("testo");
    select(box, 5, 5);
    auto *data = new QMimeData;
    data->setHtml("<b>HTML</b>");
    data->setText("HTML");
    QApplication::clipboard()->setMimeData(data);
    box.paste();
    QCOMPARE(box.Text(), QString("testo"));
    QVERIFY(!box.canPaste());

    QMimeData dropped;
    dropped.setText("trascinato");
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(box.viewport(), &enter);
    QVERIFY(!enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(box.viewport(), &drop);
    QCOMPARE(box.Text(), QString("testo"));
}

void tst_RichTextBox::contextMenu()
{
    RichTextBox box;
    QAction cut("Taglia"), copy("Copia"), paste("Incolla");
    box.setContextActions({&cut, &copy, &paste});
    std::unique_ptr<QMenu> menu(box.buildContextMenu());
    QStringList texts;
    for (QAction *a : menu->actions()) {
        if (!a->isSeparator())
            texts << a->text();
    }
    QCOMPARE(texts, QStringList({"&Annulla", "&Ripeti", "Taglia", "Copia", "Incolla", "Seleziona &tutto"}));
    QVERIFY(menu->actions().contains(&copy));
}

void tst_RichTextBox::undoOfTyping()
{
    RichTextBox box;
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    box.setText("base ");
    select(box, 5, 5);
    QTest::keyClicks(&box, "nuovo");
    QCOMPARE(box.Text(), QString("base nuovo"));
    QTest::keyClick(&box, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(box.Text(), QString("base "));
    QTest::keyClick(&box, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(box.Text(), QString("base nuovo"));
}

QTEST_MAIN(tst_RichTextBox)
#include "tst_richtextbox.moc"
