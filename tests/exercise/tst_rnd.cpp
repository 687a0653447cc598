#include "exercise/Engine.h"

#include <QtTest>

using exercise::Rnd;
using exercise::SplitMixRandom;

namespace {

// Inverse of splitmix64's output mixing, to find the state that makes the
// generator produce a chosen 64-bit output.
quint64 inverseOdd(quint64 c)
{
    quint64 inv = c;
    for (int i = 0; i < 6; ++i)
        inv *= 2 - c * inv;
    return inv;
}

quint64 unmix(quint64 y)
{
    y ^= (y >> 31) ^ (y >> 62);
    y *= inverseOdd(0x94D049BB133111EBULL);
    y ^= (y >> 27) ^ (y >> 54);
    y *= inverseOdd(0xBF58476D1CE4E5B9ULL);
    y ^= (y >> 30) ^ (y >> 60);
    return y;
}

quint64 stateGiving(quint64 output)
{
    return unmix(output) - 0x9E3779B97F4A7C15ULL;
}

} // namespace

class tst_rnd : public QObject {
    Q_OBJECT

private slots:
    void processGeneratorStartsInFixedState();
    void extremeOutputsStayBelowOne_data();
    void extremeOutputsStayBelowOne();
    void valuesSpreadEvenly();
    void reseedLeavesTheFixedSequence();
};

void tst_rnd::processGeneratorStartsInFixedState()
{
    // Nothing else in this process has touched Rnd().
    SplitMixRandom fresh;
    for (int i = 0; i < 8; ++i)
        QCOMPARE(Rnd().Next(), fresh.Next());
}

void tst_rnd::extremeOutputsStayBelowOne_data()
{
    QTest::addColumn<quint64>("output");
    QTest::addColumn<double>("expected");
    QTest::newRow("all ones is the largest value, below 1") << ~0ULL << 1.0 - 0x1.0p-53;
    QTest::newRow("low 11 bits set still below 1") << 0xFFFFFFFFFFFFF800ULL << 1.0 - 0x1.0p-53;
    QTest::newRow("zero gives 0") << 0ULL << 0.0;
    QTest::newRow("only discarded low bits give 0") << 0x7FFULL << 0.0;
    QTest::newRow("top bit alone gives one half") << (1ULL << 63) << 0.5;
}

void tst_rnd::extremeOutputsStayBelowOne()
{
    QFETCH(quint64, output);
    QFETCH(double, expected);
    SplitMixRandom rnd(stateGiving(output));
    const double value = rnd.Next();
    QCOMPARE(value, expected);
    QVERIFY(value < 1.0);
}

void tst_rnd::valuesSpreadEvenly()
{
    // A fixed seed, so this is the same check in every run.
    SplitMixRandom rnd;
    constexpr int bins = 26;
    constexpr int perBin = 20000;
    std::array<int, bins> counts{};
    for (int i = 0; i < bins * perBin; ++i) {
        const double r = rnd.Next();
        QVERIFY(r >= 0.0 && r < 1.0);
        ++counts[int(r * bins)];
    }
    for (int count : counts)
        QVERIFY2(qAbs(count - perBin) < perBin / 20, qPrintable(QString::number(count)));
}

void tst_rnd::reseedLeavesTheFixedSequence()
{
    SplitMixRandom fixed;
    SplitMixRandom first;
    first.Randomize();
    QVERIFY(first.state() != SplitMixRandom().state());
    QVERIFY(first.Next() != fixed.Next());

    // Two reseeds at different moments give different sequences.
    QTest::qWait(2);
    SplitMixRandom second;
    second.Randomize();
    QVERIFY(second.state() != first.state());
}

QTEST_GUILESS_MAIN(tst_rnd)
#include "tst_rnd.moc"
