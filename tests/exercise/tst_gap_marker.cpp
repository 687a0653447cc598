#include "exercise/Engine.h"
#include "MemoryControl.h"

#include <QtTest>

using exercise::ActiveControl;
using exercise::ControlError;
using exercise::MarkGap;
using exercise::MarkGapResult;

class tst_gap_marker : public QObject {
    Q_OBJECT

private slots:
    void marksOrRefuses_data();
    void marksOrRefuses();
    void noDocumentThrowsAndChangesNothing();
    void documentGoneBeforeReplacementThrows();
};

void tst_gap_marker::marksOrRefuses_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("marked");
    QTest::addColumn<QString>("expected");

    const QString g = QStringLiteral("\u00A7");
    QTest::newRow("word without space is wrapped with spaces")
        << "Il gatto dorme" << 3 << 5 << true << "Il  " + g + "gatto" + g + "  dorme";
    QTest::newRow("trailing space is dropped before wrapping")
        << "Il gatto dorme" << 3 << 6 << true << "Il  " + g + "gatto" + g + " dorme";
    QTest::newRow("punctuation selected goes inside the markers")
        << "Il gatto dorme." << 9 << 6 << true << "Il gatto  " + g + "dorme." + g + " ";
    QTest::newRow("a lone space becomes two markers")
        << "a b" << 1 << 1 << true << "a " + g + g + " b";
    QTest::newRow("empty selection inserts two markers at the caret")
        << "ab" << 1 << 0 << true << "a " + g + g + " b";
    QTest::newRow("line break without space is wrapped whole")
        << "uno\r\ndue" << 1 << 6 << true << "u " + g + "no\r\ndu" + g + " e";
    QTest::newRow("marked word is wrapped again")
        << g + "gatto" + g << 0 << 7 << true << " " + g + g + "gatto" + g + g + " ";
    QTest::newRow("tab and no-break space are not spaces")
        << "a\tb\u00A0c" << 0 << 5 << true << " " + g + "a\tb\u00A0c" + g + " ";
    QTest::newRow("accented word keeps its letters")
        << "perché" << 0 << 6 << true << " " + g + "perché" + g + " ";
    QTest::newRow("leading space is refused")
        << "Il gatto" << 2 << 6 << false << "Il gatto";
    QTest::newRow("two words are refused")
        << "Il gatto dorme" << 0 << 8 << false << "Il gatto dorme";
    QTest::newRow("two trailing spaces are refused")
        << "gatto  dorme" << 0 << 7 << false << "gatto  dorme";
}

void tst_gap_marker::marksOrRefuses()
{
    QFETCH(QString, text);
    QFETCH(int, start);
    QFETCH(int, length);
    QFETCH(bool, marked);
    QFETCH(QString, expected);

    MemoryControl control(text);
    control.select(start, length);
    const MarkGapResult result = MarkGap(activeOf(&control));
    QCOMPARE(result, marked ? MarkGapResult::Marked : MarkGapResult::Refused);
    QCOMPARE(control.content(), expected);
    QCOMPARE(control.selWrites, marked ? 1 : 0);
    QCOMPARE(control.writes, 0);
}

void tst_gap_marker::noDocumentThrowsAndChangesNothing()
{
    QVERIFY_THROWS_EXCEPTION(ControlError, MarkGap(noDocument));
    QVERIFY_THROWS_EXCEPTION(ControlError, MarkGap(ActiveControl{}));
}

void tst_gap_marker::documentGoneBeforeReplacementThrows()
{
    MemoryControl control("gatto");
    control.select(0, 5);
    QVERIFY_THROWS_EXCEPTION(ControlError, MarkGap(lookupSequence({&control, nullptr})));
    QCOMPARE(control.content(), QStringLiteral("gatto"));
}

QTEST_APPLESS_MAIN(tst_gap_marker)
#include "tst_gap_marker.moc"
