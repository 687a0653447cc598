#include "exercise/Engine.h"
#include "MemoryControl.h"

#include <QtTest>

using exercise::ActiveControl;
using exercise::BuildGapFill;
using exercise::EngineTables;
using exercise::RestoreText;
using exercise::ShredSentences;
using exercise::SplitMixRandom;
using exercise::SplitWordItems;
using exercise::TakeSnapshot;
using exercise::WordItems;

class tst_text_snapshot : public QObject {
    Q_OBJECT

private slots:
    void roundTripIsExact_data();
    void roundTripIsExact();
    void itemsAreTheSplitOnSpace_data();
    void itemsAreTheSplitOnSpace();
    void restoreWithoutSnapshotChangesNothing();
    void restoreWithoutDocumentDoesNothing();
    void restoreIsRepeatableAndGoesToActiveDocument();
    void laterSnapshotReplacesEarlier();
    void restoreAfterExercisesGivesOpenedText();
};

void tst_text_snapshot::roundTripIsExact_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("items");
    QTest::newRow("empty text is a present, empty snapshot") << "" << 0;
    QTest::newRow("single word") << "parola" << 1;
    QTest::newRow("lone space gives two empty items") << " " << 2;
    QTest::newRow("only spaces") << "   " << 4;
    QTest::newRow("leading space") << " a" << 2;
    QTest::newRow("trailing space") << "a " << 2;
    QTest::newRow("doubled, leading and trailing spaces")
        << "  Il  gatto   dorme " << 9;
    QTest::newRow("paragraphs keep their CR LF inside items")
        << "Uno due\r\n\r\ntre  quattro.\r\n" << 4;
    QTest::newRow("accents, markers, tabs")
        << "perché \u00A7città\u00A7\tvà" << 2;
}

void tst_text_snapshot::roundTripIsExact()
{
    QFETCH(QString, text);
    QFETCH(int, items);

    MemoryControl opened(text);
    EngineTables tables;
    TakeSnapshot(opened, tables);
    QVERIFY(tables.SnapshotWords.has_value());
    QCOMPARE(tables.SnapshotWords->size(), items);

    MemoryControl other("qualcosa di diverso");
    RestoreText(activeOf(&other), tables);
    QCOMPARE(other.content(), text);
}

void tst_text_snapshot::itemsAreTheSplitOnSpace_data()
{
    roundTripIsExact_data();
}

// The snapshot keeps one string, but hands out the same items as the list
// split on the single space, and converts to and from such a list.
void tst_text_snapshot::itemsAreTheSplitOnSpace()
{
    QFETCH(QString, text);
    QFETCH(int, items);

    MemoryControl opened(text);
    EngineTables tables;
    TakeSnapshot(opened, tables);
    const WordItems &snapshot = *tables.SnapshotWords;
    const QStringList split = SplitWordItems(text);
    QCOMPARE(split.size(), items);
    QCOMPARE(snapshot.size(), split.size());
    QCOMPARE(snapshot.isEmpty(), split.isEmpty());
    for (qsizetype i = 0; i < split.size(); ++i) {
        QCOMPARE(snapshot.at(i), split.at(i));
        QCOMPARE(snapshot[i], split.at(i));
    }
    QCOMPARE(snapshot.join(), text);
    QVERIFY(snapshot == split);
    QVERIFY(WordItems(split) == snapshot);
    QCOMPARE(WordItems(split).join(), text);
    QVERIFY(!(snapshot == QStringList{"x"} + split));
    if (!split.isEmpty()) {
        QStringList other = split;
        other.last() += u'x';
        QVERIFY(!(snapshot == other));
    }
    QVERIFY(!(snapshot == WordItems(text + u'x')));
}

void tst_text_snapshot::restoreWithoutSnapshotChangesNothing()
{
    MemoryControl control("testo");
    EngineTables tables;
    RestoreText(activeOf(&control), tables);
    QCOMPARE(control.content(), QStringLiteral("testo"));
    QCOMPARE(control.writes, 0);
}

void tst_text_snapshot::restoreWithoutDocumentDoesNothing()
{
    MemoryControl opened("testo");
    EngineTables tables;
    TakeSnapshot(opened, tables);
    RestoreText(noDocument, tables);
    RestoreText(ActiveControl{}, tables);
    QCOMPARE(tables.SnapshotWords, QStringList{"testo"});
}

void tst_text_snapshot::restoreIsRepeatableAndGoesToActiveDocument()
{
    MemoryControl opened("Il gatto");
    MemoryControl second("altro");
    EngineTables tables;
    TakeSnapshot(opened, tables);
    opened.setText("cambiato");
    RestoreText(activeOf(&second), tables);
    QCOMPARE(second.content(), QStringLiteral("Il gatto"));
    QCOMPARE(opened.content(), QStringLiteral("cambiato"));
    RestoreText(activeOf(&opened), tables);
    QCOMPARE(opened.content(), QStringLiteral("Il gatto"));
    QVERIFY(tables.SnapshotWords.has_value());
}

void tst_text_snapshot::laterSnapshotReplacesEarlier()
{
    MemoryControl first("primo testo");
    MemoryControl second("");
    MemoryControl target("x");
    EngineTables tables;
    TakeSnapshot(first, tables);
    TakeSnapshot(second, tables);
    RestoreText(activeOf(&target), tables);
    QCOMPARE(target.content(), QString());
    QCOMPARE(target.writes, 1);
}

void tst_text_snapshot::restoreAfterExercisesGivesOpenedText()
{
    const QString text = "Il  gatto \u00A7dorme\u00A7.\r\nSul divano. ";
    MemoryControl control(text);
    EngineTables tables;
    TakeSnapshot(control, tables);
    SplitMixRandom rnd;
    BuildGapFill(activeOf(&control), tables, rnd);
    ShredSentences(activeOf(&control), tables, rnd);
    QVERIFY(control.content() != text);
    RestoreText(activeOf(&control), tables);
    QCOMPARE(control.content(), text);
}

QTEST_APPLESS_MAIN(tst_text_snapshot)
#include "tst_text_snapshot.moc"
