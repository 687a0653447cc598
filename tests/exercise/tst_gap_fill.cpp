#include "exercise/Engine.h"
#include "MemoryControl.h"

#include <QtTest>

using exercise::BuildGapFill;
using exercise::ControlError;
using exercise::EngineTables;
using exercise::ExerciseError;
using exercise::SplitMixRandom;

using Draws = QList<int>;
Q_DECLARE_METATYPE(Draws)

namespace {

const QString G = QStringLiteral("\u00A7");

QString marked(const QString &word)
{
    return G + word + G;
}

QString dots(int n)
{
    return QString(n, u'.');
}

} // namespace

class tst_gap_fill : public QObject {
    Q_OBJECT

private slots:
    void workedExample();
    void buildsExercise_data();
    void buildsExercise();
    void fullTableIsCutAndListed();
    void twentySeventhMarkLeavesTextUnchanged();
    void noDocumentEndsRunWithEmptyTable();
    void assignsOncePerWordPlusTwo();
    void rerunOnResultAppendsOneMoreLineBreak();
    void documentGoneMidRunKeepsWhatWasAssigned();
};

void tst_gap_fill::workedExample()
{
    MemoryControl control("Il gatto " + marked("dorme") + " sul " + marked("divano") + " .");
    EngineTables tables;
    auto rnd = ScriptedRandom::picking({{1, 0}});
    BuildGapFill(activeOf(&control), tables, rnd);
    QCOMPARE(control.content(),
             "Il gatto " + dots(15) + " sul " + dots(18) + " .\r\ndivano - dorme");
    QCOMPARE(tables.GapCount, 2);
    QCOMPARE(tables.GapWords[0], QStringLiteral("dorme"));
    QCOMPARE(tables.GapWords[1], QStringLiteral("divano"));
    QCOMPARE(rnd.taken(), 2);
}

void tst_gap_fill::buildsExercise_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Draws>("draws");
    QTest::addColumn<QString>("expected");

    QTest::newRow("no marked items keeps the text and adds CR LF")
        << "Il gatto dorme." << Draws{} << "Il gatto dorme.\r\n";
    QTest::newRow("empty document becomes CR LF") << "" << Draws{} << "\r\n";
    QTest::newRow("full stop after the marker unmarks the item")
        << "sul " + marked("divano") + "." << Draws{} << "sul " + marked("divano") + ".\r\n";
    QTest::newRow("bracket before the marker unmarks the item")
        << "(" + marked("a") + " " + marked("b") << Draws{0}
        << "(" + marked("a") + " ...\r\nb";
    QTest::newRow("line break after the marker unmarks the item")
        << marked("uno") + "\r\nx" << Draws{} << marked("uno") + "\r\nx\r\n";
    QTest::newRow("doubled spaces survive")
        << "a  " + marked("b") + "  c" << Draws{0} << "a  ...  c\r\nb";
    QTest::newRow("leading and trailing spaces survive")
        << " " + marked("ab") + " " << Draws{0} << " ...... \r\nab";
    QTest::newRow("perché gives 18 dots")
        << marked("perché") << Draws{0} << dots(18) + "\r\nperché";
    QTest::newRow("two markers give an empty word drawn first as nothing")
        << "a " + G + G + " b" << Draws{0} << "a  b\r\n";
    QTest::newRow("empty word drawn last ends the list with a dash")
        << marked("x") + " " + G + G << Draws{0, 1} << "... \r\nx - ";
    QTest::newRow("empty word drawn first starts the list with a dash")
        << marked("x") + " " + G + G << Draws{1, 0} << "... \r\n - x";
    QTest::newRow("lone marker is not marked") << "a " + G + " b" << Draws{} << "a " + G + " b\r\n";
    QTest::newRow("three markers cut one marker")
        << G + G + G << Draws{0} << "...\r\n" + G;
    QTest::newRow("two marked words across a line break form one item")
        << marked("uno") + "\r\n" + marked("due") << Draws{0}
        << dots(30) + "\r\nuno" + G + "\r\n" + G + "due";
    QTest::newRow("words listed in drawn order")
        << marked("a") + " " + marked("b") + " " + marked("c") << Draws{2, 0, 1}
        << "... ... ...\r\nc - a - b";
}

void tst_gap_fill::buildsExercise()
{
    QFETCH(QString, text);
    QFETCH(Draws, draws);
    QFETCH(QString, expected);

    MemoryControl control(text);
    EngineTables tables;
    tables.GapCount = 9;
    auto rnd = ScriptedRandom::picking({draws});
    BuildGapFill(activeOf(&control), tables, rnd);
    QCOMPARE(control.content(), expected);
    QCOMPARE(tables.GapCount, int(draws.size()));
    QCOMPARE(rnd.taken(), int(draws.size()));
}

void tst_gap_fill::fullTableIsCutAndListed()
{
    QStringList items;
    QStringList words;
    for (int i = 0; i < 26; ++i) {
        words.append(QString(QChar(u'a' + i)).repeated(i % 3 + 1));
        items.append(marked(words.last()));
        items.append("x");
    }
    MemoryControl control(items.join(u' '));
    EngineTables tables;
    SplitMixRandom rnd;
    BuildGapFill(activeOf(&control), tables, rnd);

    const QStringList lines = control.content().split("\r\n");
    QCOMPARE(lines.size(), 2);
    QStringList expectedText;
    for (const QString &word : words)
        expectedText << dots(3 * word.size()) << "x";
    QCOMPARE(lines.at(0), expectedText.join(u' '));
    QStringList listed = lines.at(1).split(" - ");
    QVERIFY(listed != words);
    listed.sort();
    QCOMPARE(listed, words);
    QCOMPARE(tables.GapCount, 26);
}

void tst_gap_fill::twentySeventhMarkLeavesTextUnchanged()
{
    QStringList items;
    for (int i = 0; i < 27; ++i)
        items.append(marked("w" + QString::number(i)));
    const QString text = items.join(u' ');
    MemoryControl control(text);
    EngineTables tables;
    ScriptedRandom rnd;
    QVERIFY_THROWS_EXCEPTION(ExerciseError, BuildGapFill(activeOf(&control), tables, rnd));
    QCOMPARE(control.content(), text);
    QCOMPARE(control.writes, 0);
    QCOMPARE(rnd.taken(), 0);
    QCOMPARE(tables.GapCount, 26);
    QCOMPARE(tables.GapWords[0], QStringLiteral("w0"));
    QCOMPARE(tables.GapWords[25], QStringLiteral("w25"));
}

void tst_gap_fill::noDocumentEndsRunWithEmptyTable()
{
    EngineTables tables;
    tables.GapCount = 5;
    ScriptedRandom rnd;
    QVERIFY_THROWS_EXCEPTION(ControlError, BuildGapFill(noDocument, tables, rnd));
    QCOMPARE(tables.GapCount, 0);
    QCOMPARE(rnd.taken(), 0);
}

void tst_gap_fill::assignsOncePerWordPlusTwo()
{
    MemoryControl control(marked("a") + " " + marked("b") + " c " + marked("d"));
    EngineTables tables;
    auto rnd = ScriptedRandom::picking({{0, 1, 2}});
    BuildGapFill(activeOf(&control), tables, rnd);
    QCOMPARE(control.writes, 3 + 2);
    QCOMPARE(control.reads, 1 + 1 + 3);
}

void tst_gap_fill::rerunOnResultAppendsOneMoreLineBreak()
{
    MemoryControl control("Il " + marked("gatto") + " dorme");
    EngineTables tables;
    auto rnd = ScriptedRandom::picking({{0}});
    BuildGapFill(activeOf(&control), tables, rnd);
    const QString first = control.content();
    QCOMPARE(first, "Il " + dots(15) + " dorme\r\ngatto");
    BuildGapFill(activeOf(&control), tables, rnd);
    QCOMPARE(control.content(), first + "\r\n");
    BuildGapFill(activeOf(&control), tables, rnd);
    QCOMPARE(control.content(), first + "\r\n\r\n");
}

void tst_gap_fill::documentGoneMidRunKeepsWhatWasAssigned()
{
    // Lookups: read text, assign dots, read back; then the document is gone.
    MemoryControl control("Il " + marked("gatto"));
    EngineTables tables;
    ScriptedRandom rnd;
    QVERIFY_THROWS_EXCEPTION(ControlError,
                             BuildGapFill(lookupSequence({&control, &control, &control, nullptr}), tables, rnd));
    QCOMPARE(control.content(), "Il " + dots(15));
}

QTEST_APPLESS_MAIN(tst_gap_fill)
#include "tst_gap_fill.moc"
