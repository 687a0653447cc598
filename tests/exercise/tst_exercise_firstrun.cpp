#include "exercise/Engine.h"
#include "MemoryControl.h"

#include <QtTest>

using exercise::EngineTables;
using exercise::ShuffledDraw;
using exercise::SplitMixRandom;

class tst_exercise_firstrun : public QObject {
    Q_OBJECT

private slots:
    void firstGapFillRepeatsAcrossRuns();
    void shreddingFirstBreaksTheSameness();

private:
    QString runHelper(const QStringList &arguments);
};

QString tst_exercise_firstrun::runHelper(const QStringList &arguments)
{
    QProcess helper;
    helper.start(QCoreApplication::applicationDirPath() + "/tst_exercise_firstrun_helper", arguments);
    if (!helper.waitForFinished(30000) || helper.exitStatus() != QProcess::NormalExit || helper.exitCode() != 0)
        return QStringLiteral("helper failed: ") + helper.errorString() + QString::fromUtf8(helper.readAllStandardError());
    return QString::fromUtf8(helper.readAllStandardOutput()).trimmed();
}

void tst_exercise_firstrun::firstGapFillRepeatsAcrossRuns()
{
    const QString first = runHelper({});
    const QString second = runHelper({});
    QStringList listed = first.split(" - ");
    QCOMPARE(listed.size(), 20);
    QCOMPARE(second, first);

    // It is the order that the fixed start state gives.
    QStringList expected;
    SplitMixRandom fresh;
    EngineTables tables;
    tables.GapCount = 20;
    ShuffledDraw(tables, fresh, [&](qint32 index, qint32) { expected << "parola" + QString::number(index + 1); });
    QCOMPARE(listed, expected);
}

void tst_exercise_firstrun::shreddingFirstBreaksTheSameness()
{
    const QString plain = runHelper({});
    const QString shredded = runHelper({"--shred-first"});
    QCOMPARE(shredded.split(" - ").size(), 20);
    // 20 words: a chance match is one in 20!.
    QVERIFY(shredded != plain);
}

QTEST_GUILESS_MAIN(tst_exercise_firstrun)
#include "tst_exercise_firstrun.moc"
