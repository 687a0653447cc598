#include "exercise/Engine.h"
#include "MemoryControl.h"

#include <QtTest>

using exercise::EngineTables;
using exercise::ExerciseError;
using exercise::ShuffledDraw;
using exercise::SplitMixRandom;
using exercise::TableSize;

class tst_shuffled_draw : public QObject {
    Q_OBJECT

private slots:
    void nothingDrawnForZeroItems();
    void oneItemTakesOneValue();
    void fullTableHandsOutEveryIndexOnce();
    void overTableSizeFailsBeforeAnyPick();
    void takenPicksAreDrawnAgain();
    void entriesBeyondCountKeepTheirValues();
    void valueOutsideUnitRangeIsAnError();
};

void tst_shuffled_draw::nothingDrawnForZeroItems()
{
    EngineTables tables;
    tables.GapCount = 0;
    ScriptedRandom rnd;
    int handed = 0;
    ShuffledDraw(tables, rnd, [&](qint32, qint32) { ++handed; });
    QCOMPARE(handed, 0);
    QCOMPARE(rnd.taken(), 0);
}

void tst_shuffled_draw::oneItemTakesOneValue()
{
    EngineTables tables;
    tables.GapCount = 1;
    ScriptedRandom rnd({0.999999, 0.5});
    QList<QPair<int, int>> handed;
    ShuffledDraw(tables, rnd, [&](qint32 index, qint32 draw) { handed.append({index, draw}); });
    QCOMPARE(handed, (QList<QPair<int, int>>{{0, 1}}));
    QCOMPARE(rnd.taken(), 1);
}

void tst_shuffled_draw::fullTableHandsOutEveryIndexOnce()
{
    EngineTables tables;
    tables.GapCount = 26;
    SplitMixRandom rnd;
    QList<int> indices;
    QList<int> drawNumbers;
    ShuffledDraw(tables, rnd, [&](qint32 index, qint32 draw) {
        indices.append(index);
        drawNumbers.append(draw);
    });
    QCOMPARE(indices.size(), 26);
    QList<int> sorted = indices;
    std::sort(sorted.begin(), sorted.end());
    for (int k = 0; k < 26; ++k) {
        QCOMPARE(sorted.at(k), k);
        QCOMPARE(drawNumbers.at(k), k + 1);
        QCOMPARE(tables.DrawFlags[k], qint16(0));
    }
    QVERIFY2(indices != sorted, "26 items came out in ascending order");
}

void tst_shuffled_draw::overTableSizeFailsBeforeAnyPick()
{
    EngineTables tables;
    tables.DrawFlags.fill(0);
    tables.GapCount = 27;
    ScriptedRandom rnd({0.5});
    int handed = 0;
    QVERIFY_THROWS_EXCEPTION(ExerciseError, ShuffledDraw(tables, rnd, [&](qint32, qint32) { ++handed; }));
    QCOMPARE(handed, 0);
    QCOMPARE(rnd.taken(), 0);
    for (qint16 flag : tables.DrawFlags)
        QCOMPARE(flag, qint16(-1));
}

void tst_shuffled_draw::takenPicksAreDrawnAgain()
{
    EngineTables tables;
    tables.GapCount = 3;
    // Index 2, then index 2 again and 2 once more (discarded), then 0 and 1.
    ScriptedRandom rnd({0.9, 0.7, 0.8, 0.1, 0.9, 0.5});
    QList<int> indices;
    ShuffledDraw(tables, rnd, [&](qint32 index, qint32) { indices.append(index); });
    QCOMPARE(indices, (QList<int>{2, 0, 1}));
    QCOMPARE(rnd.taken(), 6);
}

void tst_shuffled_draw::entriesBeyondCountKeepTheirValues()
{
    EngineTables tables;
    tables.DrawFlags.fill(7);
    tables.GapCount = 2;
    auto rnd = ScriptedRandom::picking({{1, 0}});
    ShuffledDraw(tables, rnd, [](qint32, qint32) {});
    QCOMPARE(tables.DrawFlags[0], qint16(0));
    QCOMPARE(tables.DrawFlags[1], qint16(0));
    for (int k = 2; k < TableSize; ++k)
        QCOMPARE(tables.DrawFlags[k], qint16(7));
}

void tst_shuffled_draw::valueOutsideUnitRangeIsAnError()
{
    EngineTables tables;
    tables.GapCount = 4;
    ScriptedRandom rnd({1.0});
    QVERIFY_THROWS_EXCEPTION(ExerciseError, ShuffledDraw(tables, rnd, [](qint32, qint32) {}));
}

QTEST_APPLESS_MAIN(tst_shuffled_draw)
#include "tst_shuffled_draw.moc"
