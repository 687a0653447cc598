// Replacing the whole content of a shown control (LoadFile, a Text
// assignment): the caret ends at the start with nothing selected, one
// SelChange is reported, the content and its formatting are complete, and
// the layout reaches the last paragraph once the event loop has run.
#include "document/RichTextBox.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>

class tst_ContentReplace : public QObject {
    Q_OBJECT
private slots:
    void replaceContent_data();
    void replaceContent();
    void paragraphDirection_data();
    void paragraphDirection();
};

namespace {

// Enough paragraphs that the layout works through them in several steps.
QString paragraphs(int n)
{
    QString s;
    for (int i = 0; i < n; ++i) {
        if (i)
            s += QStringLiteral("\r\n");
        s += QStringLiteral("Paragrafo %1: il gatto dorme sul divano perch\u00e9 piove.").arg(i);
    }
    return s;
}

QByteArray rtfOf(int n)
{
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 Arial;}}\\pard\\qc {\\b Titolo}\\par\\pard ";
    for (int i = 0; i < n; ++i)
        rtf += "Paragrafo " + QByteArray::number(i) + ": il gatto dorme sul divano perch\\'e9 piove.\\par ";
    rtf += "Fine.}";
    return rtf;
}

} // namespace

void tst_ContentReplace::replaceContent_data()
{
    QTest::addColumn<bool>("fromFile");
    QTest::newRow("LoadFile of RTF") << true;
    QTest::newRow("Text assignment") << false;
}

void tst_ContentReplace::replaceContent()
{
    QFETCH(bool, fromFile);
    const int n = 3000;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lungo.rtf"));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(rtfOf(n));
    }

    RichTextBox box;
    box.resize(400, 300);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    box.setText(QStringLiteral("vecchio testo\r\nda sostituire"));
    QTextCursor end(box.document());
    end.movePosition(QTextCursor::End);
    box.setTextCursor(end);

    QSignalSpy changes(&box, &RichTextBox::SelChange);
    QString expected;
    if (fromFile) {
        box.LoadFile(path);
        expected = QStringLiteral("Titolo\r\n") + paragraphs(n) + QStringLiteral("\r\nFine.");
    } else {
        expected = paragraphs(n);
        box.setText(expected);
        QCoreApplication::processEvents(); // the document is built
    }

    QCOMPARE(changes.count(), 1);
    QCOMPARE(box.textCursor().position(), 0);
    QVERIFY(!box.textCursor().hasSelection());
    QCOMPARE(box.Text(), expected);
    if (fromFile) {
        QTextCursor c(box.document());
        c.setPosition(2);
        QCOMPARE(c.charFormat().fontWeight(), int(QFont::Bold));
        QCOMPARE(c.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
        QCOMPARE(box.document()->lastBlock().text(), QStringLiteral("Fine."));
    }

    // The layout gets to the end by itself.
    QAbstractTextDocumentLayout *layout = box.document()->documentLayout();
    const QTextBlock last = box.document()->lastBlock();
    QTRY_VERIFY_WITH_TIMEOUT(last.layout()->lineCount() > 0, 20000);
    QVERIFY(layout->documentSize().height() >= layout->blockBoundingRect(last).bottom());

    // Typing goes in at the start, and is a step of its own.
    QTest::keyClick(&box, Qt::Key_X);
    QVERIFY(box.Text().startsWith(QLatin1Char('x') + expected.left(5)));
    QTest::keyClick(&box, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(box.Text(), expected);
    // The replacement is one step on top of the old text's own.
    QTest::keyClick(&box, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(box.Text(), QStringLiteral("vecchio testo\r\nda sostituire"));
    QTest::keyClick(&box, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(box.Text(), QString());
    QVERIFY(!box.document()->isUndoAvailable());
}

// Each paragraph takes its direction from its first strong letter, whether
// the right-to-left text was there from the start or came in later.
void tst_ContentReplace::paragraphDirection_data()
{
    QTest::addColumn<QString>("initial");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QList<int>>("rightToLeft"); // paragraphs expected right to left
    const QString hebrew = QString::fromUtf16(u"\u05e9\u05dc\u05d5\u05dd");
    const QString arabic = QString::fromUtf16(u"\u0645\u0631\u062d\u0628\u0627");
    QTest::newRow("Latin only") << QStringLiteral("uno\r\ndue") << QString() << QList<int>{};
    QTest::newRow("Hebrew paragraph from the start")
        << (QStringLiteral("uno\r\n") + hebrew + QStringLiteral(" due")) << QString() << QList<int>{1};
    QTest::newRow("Latin before Hebrew in one paragraph")
        << (QStringLiteral("uno ") + hebrew) << QString() << QList<int>{};
    QTest::newRow("Arabic typed into a Latin text") << QStringLiteral("\r\ndue") << arabic << QList<int>{0};
}

void tst_ContentReplace::paragraphDirection()
{
    QFETCH(QString, initial);
    QFETCH(QString, typed);
    QFETCH(QList<int>, rightToLeft);
    RichTextBox box;
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    box.setText(initial);
    if (!typed.isEmpty()) {
        box.setFocus();
        for (QChar ch : typed) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QCoreApplication::sendEvent(&box, &press);
        }
    }
    QCoreApplication::processEvents();
    int i = 0;
    for (QTextBlock b = box.document()->firstBlock(); b.isValid(); b = b.next(), ++i) {
        const Qt::LayoutDirection expected = rightToLeft.contains(i) ? Qt::RightToLeft : Qt::LeftToRight;
        QCOMPARE(b.textDirection(), expected);
        QCOMPARE(b.layout()->textOption().textDirection(), expected);
    }
}

QTEST_MAIN(tst_ContentReplace)
#include "tst_contentreplace.moc"
