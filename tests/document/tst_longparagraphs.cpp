// A paragraph too long to be shown in one block of the editor, on a shown
// control: keys and pastes next to the display breaks act on the text as in
// one paragraph, Undo and Redo bring each state back whole, and formatting a
// part of the paragraph formats all of it.
#include "document/RichTextBox.h"
#include "DocumentTestSupport.h"
#include "docfile/LongParagraphs.h"

#include <QInputMethodEvent>
#include <QPoint>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>

namespace {

QString longLine()
{
    QString line;
    for (int i = 0; line.size() < 2 * docfile::LongestParagraph + 500; ++i)
        line += QStringLiteral("parola%1 ").arg(i);
    return line;
}

// The index in Text() of a position: a real break is two characters of
// the text, a display break none.
int textIndex(QTextDocument *doc, int position)
{
    int index = position;
    for (QTextBlock b = doc->begin().next(); b.isValid() && b.position() <= position; b = b.next())
        index += docfile::ContinuesParagraph(b) ? -1 : 1;
    return index;
}

} // namespace

class tst_LongParagraphs : public QObject {
    Q_OBJECT
private slots:
    void editsNextToDisplayBreaks_data();
    void editsNextToDisplayBreaks();
    void alignmentFormatsTheWholeParagraph();
    void deletionsKeepBlocksShort();
};

void tst_LongParagraphs::editsNextToDisplayBreaks_data()
{
    QTest::addColumn<QString>("action");
    // Anchor and caret, each as a block (0 "prima", 1 the long paragraph's
    // first block, 2 its second) and an offset from its start; a negative
    // offset counts back from the block's start.
    QTest::addColumn<QPoint>("anchor");
    QTest::addColumn<QPoint>("caret");
    // Characters removed before (negative: after) the caret's text index,
    // or the selection; then the text inserted there.
    QTest::addColumn<int>("removed");
    QTest::addColumn<QString>("inserted");
    QTest::newRow("Backspace at a later block's start") << "Backspace" << QPoint(2, 0) << QPoint(2, 0) << 1 << "";
    QTest::newRow("Delete at the end of the block before") << "Delete" << QPoint(2, -1) << QPoint(2, -1) << -1 << "";
    QTest::newRow("Ctrl+Backspace at a later block's start") << "Ctrl+Backspace" << QPoint(2, 0) << QPoint(2, 0) << 0 << "";
    QTest::newRow("Enter inside a later block") << "Enter" << QPoint(2, 5) << QPoint(2, 5) << 0 << "\r\n";
    QTest::newRow("Enter at a later block's start") << "Enter" << QPoint(2, 0) << QPoint(2, 0) << 0 << "\r\n";
    QTest::newRow("Enter at the end of the block before") << "Enter" << QPoint(2, -1) << QPoint(2, -1) << 0 << "\r\n";
    QTest::newRow("Enter over a selection across the break") << "Enter" << QPoint(2, -3) << QPoint(2, 3) << 0 << "\r\n";
    QTest::newRow("a letter at a later block's start") << "z" << QPoint(2, 0) << QPoint(2, 0) << 0 << "z";
    QTest::newRow("Delete of a selection across the break") << "Delete" << QPoint(2, -20) << QPoint(2, 20) << 0 << "";
    QTest::newRow("a letter over a paragraph's first block and more") << "z" << QPoint(1, 0) << QPoint(2, 10) << 0 << "z";
    QTest::newRow("Backspace over the break and the paragraph's start") << "Backspace" << QPoint(1, 0) << QPoint(2, 10) << 0 << "";
    QTest::newRow("a letter over a real break and a whole block") << "z" << QPoint(1, -2) << QPoint(2, 0) << 0 << "z";
    QTest::newRow("an input method's text over a paragraph's first block and more")
        << "input method" << QPoint(1, 0) << QPoint(2, 10) << 0 << "\u00e8";
    QTest::newRow("a paste with breaks in a later block") << "paste" << QPoint(2, 5) << QPoint(2, 5) << 0 << "uno\r\ndue\r\n";
    QTest::newRow("a paste over a paragraph's first block") << "paste" << QPoint(1, 0) << QPoint(2, 0) << 0 << "uno\r\ndue";
}

void tst_LongParagraphs::editsNextToDisplayBreaks()
{
    QFETCH(QString, action);
    QFETCH(QPoint, anchor);
    QFETCH(QPoint, caret);
    QFETCH(int, removed);
    QFETCH(QString, inserted);
    RichTextBox box;
    box.resize(600, 400);
    box.show();
    const QString text = QStringLiteral("prima\r\n") + longLine();
    box.setText(text);
    QTextDocument *doc = box.document();
    QCOMPARE(box.Text(), text);
    QVERIFY(doc->blockCount() >= 4);
    QVERIFY(docfile::ContinuesParagraph(doc->findBlockByNumber(2)));
    const auto positionOf = [doc](QPoint p) { return doc->findBlockByNumber(p.x()).position() + p.y(); };
    const int anchorAt = positionOf(anchor);
    const int caretAt = positionOf(caret);
    select(box, anchorAt, caretAt);

    // The text expected, from the text indexes of the selection.
    const int from = textIndex(doc, std::min(anchorAt, caretAt));
    const int to = textIndex(doc, std::max(anchorAt, caretAt));
    QString expected = text;
    int at = from;
    if (from != to) {
        expected.remove(from, to - from);
    } else if (action == u"Ctrl+Backspace") {
        at = int(expected.lastIndexOf(u' ', from - 2)) + 1;
        expected.remove(at, from - at);
    } else if (removed > 0) {
        at = from - removed;
        expected.remove(at, removed);
    } else if (removed < 0) {
        expected.remove(from, -removed);
    }
    expected.insert(at, inserted);

    if (action == u"Backspace")
        QTest::keyClick(&box, Qt::Key_Backspace);
    else if (action == u"Ctrl+Backspace")
        QTest::keyClick(&box, Qt::Key_Backspace, Qt::ControlModifier);
    else if (action == u"Delete")
        QTest::keyClick(&box, Qt::Key_Delete);
    else if (action == u"Enter")
        QTest::keyClick(&box, Qt::Key_Return);
    else if (action == u"paste")
        box.setSelText(inserted);
    else if (action == u"input method") {
        QInputMethodEvent commit;
        commit.setCommitString(inserted);
        QCoreApplication::sendEvent(&box, &commit);
    }
    else
        QTest::keyClicks(&box, action);
    QCOMPARE(box.Text(), expected);
    // A deletion across a break joins the two blocks.
    const int longest = (from != to ? 2 : 1) * docfile::LongestParagraph + 1 + int(inserted.size());
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        QVERIFY(b.length() <= longest);

    QTest::keySequence(&box, QKeySequence::Undo);
    QCOMPARE(box.Text(), text);
    QTest::keySequence(&box, QKeySequence::Redo);
    QCOMPARE(box.Text(), expected);
}

void tst_LongParagraphs::alignmentFormatsTheWholeParagraph()
{
    RichTextBox box;
    box.show();
    const QString line = longLine();
    box.setText(QStringLiteral("corto\r\n") + line + QStringLiteral("\r\nfine"));
    QTextDocument *doc = box.document();
    const int blocks = doc->blockCount();
    QVERIFY(blocks >= 5);
    // A selection inside the paragraph's last block.
    const int last = doc->findBlockByNumber(blocks - 2).position();
    select(box, last + 3, last + 8);
    box.setSelAlignment(2);
    for (int i = 1; i < blocks - 1; ++i)
        QCOMPARE(doc->findBlockByNumber(i).blockFormat().alignment(), Qt::AlignHCenter);
    QCOMPARE(doc->firstBlock().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    QCOMPARE(doc->lastBlock().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    // Read from the paragraph's first block.
    select(box, 10, 10);
    QCOMPARE(box.SelAlignment(), std::optional<int>(2));
    QCOMPARE(box.Text(), QStringLiteral("corto\r\n") + line + QStringLiteral("\r\nfine"));
}

// Deletions across display breaks join blocks; one that grows past twice
// the longest length is split again, in the same step of the undo history.
void tst_LongParagraphs::deletionsKeepBlocksShort()
{
    RichTextBox box;
    box.show();
    QString line;
    for (int i = 0; line.size() < 4 * docfile::LongestParagraph + 500; ++i)
        line += QStringLiteral("parola%1 ").arg(i);
    box.setText(line);
    QTextDocument *doc = box.document();
    QVERIFY(doc->blockCount() >= 5);
    QString expected = line;
    for (int round = 0; round < 3; ++round) {
        // Across the break after the first block.
        const int end = doc->firstBlock().next().position();
        select(box, end - 3, end + 2);
        const int from = end - 3;
        expected.remove(from, 4);
        const QString before = box.Text();
        QTest::keyClick(&box, Qt::Key_Delete);
        QCOMPARE(box.Text(), expected);
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
            QVERIFY2(b.length() <= 2 * docfile::LongestParagraph + 1, qPrintable(QString::number(b.length())));
        QTest::keySequence(&box, QKeySequence::Undo);
        QCOMPARE(box.Text(), before);
        QTest::keySequence(&box, QKeySequence::Redo);
        QCOMPARE(box.Text(), expected);
    }
}

QTEST_MAIN(tst_LongParagraphs)
#include "tst_longparagraphs.moc"
