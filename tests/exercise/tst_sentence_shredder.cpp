#include "exercise/Engine.h"
#include "MemoryControl.h"

#include <QtTest>

using exercise::ControlError;
using exercise::EngineTables;
using exercise::ExerciseError;
using exercise::ShredSentences;
using exercise::SplitMixRandom;

using DrawList = QList<QList<int>>;
Q_DECLARE_METATYPE(DrawList)

namespace {

const QString W = QString(68, u'_');

QString writingLines(int n)
{
    QString s;
    for (int i = 0; i < n; ++i)
        s += "\r\n\r\n" + W;
    return s;
}

QString words(int n)
{
    QStringList list;
    for (int i = 0; i < n; ++i)
        list.append("p" + QString::number(i));
    return list.join(u' ');
}

} // namespace

class tst_sentence_shredder : public QObject {
    Q_OBJECT

private slots:
    void workedExample();
    void shreds_data();
    void shreds();
    void sentenceLimits_data();
    void sentenceLimits();
    void noDocumentReseedsAndThrows();
    void readsOnceAndAssignsOnce();
    void everyLineIsAPermutationOfItsSentence();
};

void tst_sentence_shredder::workedExample()
{
    MemoryControl control("Il sole splende. Gli uccelli cantano.");
    EngineTables tables;
    auto rnd = ScriptedRandom::picking({{2, 0, 1}, {3, 0, 1, 2}});
    ShredSentences(activeOf(&control), tables, rnd);
    const QStringList lines = control.content().split("\r\n");
    QCOMPARE(lines, (QStringList{"", "splende. - Il - sole", "cantano. -  - Gli - uccelli", "", W, "", W, "", W}));
    QCOMPARE(rnd.reseeds, 1);
    QCOMPARE(tables.GapCount, 4);
}

void tst_sentence_shredder::shreds_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<DrawList>("draws");
    QTest::addColumn<QString>("expected");

    QTest::newRow("text without full stop is dropped, one writing line")
        << "Senza punto" << DrawList{} << writingLines(1);
    QTest::newRow("empty document stays empty") << "" << DrawList{} << "";
    QTest::newRow("text after the last full stop is dropped but counts")
        << "Uno. due" << DrawList{{0}} << "\r\nUno." + writingLines(2);
    QTest::newRow("paragraph break after a full stop is dropped")
        << "Uno.\r\nDue." << DrawList{{0}, {0}} << "\r\nUno.\r\nDue." + writingLines(3);
    QTest::newRow("bare line feed after a full stop is dropped")
        << "Uno.\nDue." << DrawList{{0}, {0}} << "\r\nUno.\r\nDue." + writingLines(3);
    QTest::newRow("line break inside a piece loses no letters")
        << "Domanda?\r\nRisposta." << DrawList{{0}} << "\r\nDomanda?\r\nRisposta." + writingLines(2);
    QTest::newRow("title line stays inside its word item")
        << "Titolo\r\nIl sole splende." << DrawList{{2, 0, 1}}
        << "\r\nsplende. - Titolo\r\nIl - sole" + writingLines(2);
    QTest::newRow("break at start and inside: only the leading CR LF goes")
        << "Uno.\r\nTitolo:\r\nDue." << DrawList{{0}, {0}}
        << "\r\nUno.\r\nTitolo:\r\nDue." + writingLines(3);
    QTest::newRow("carriage return inside without one in front is kept")
        << "ab\rcd." << DrawList{{0}} << "\r\nab\rcd." + writingLines(2);
    QTest::newRow("ellipsis gives lone full stops")
        << "Ah... sì." << DrawList{{0}, {0}, {0}, {1, 0}}
        << "\r\nAh.\r\n.\r\n.\r\nsì. - " + writingLines(5);
    QTest::newRow("empty item after a full stop drawn first")
        << "A. b c." << DrawList{{0}, {0, 1, 2}} << "\r\nA.\r\n - b - c." + writingLines(3);
    QTest::newRow("doubled spaces give an empty item between hyphens")
        << "a  b." << DrawList{{0, 1, 2}} << "\r\na -  - b." + writingLines(2);
    QTest::newRow("decimal point ends a sentence")
        << "Costa 3.5 euro." << DrawList{{1, 0}, {0, 1}} << "\r\n3. - Costa\r\n5 - euro." + writingLines(3);
    QTest::newRow("question and exclamation marks do not end a sentence")
        << "Chi? Io! Sì." << DrawList{{2, 1, 0}} << "\r\nSì. - Io! - Chi?" + writingLines(2);
    QTest::newRow("accented letters pass through")
        << "Perché è così." << DrawList{{2, 1, 0}} << "\r\ncosì. - è - Perché" + writingLines(2);
}

void tst_sentence_shredder::shreds()
{
    QFETCH(QString, text);
    QFETCH(DrawList, draws);
    QFETCH(QString, expected);

    MemoryControl control(text);
    EngineTables tables;
    auto rnd = ScriptedRandom::picking(draws);
    ShredSentences(activeOf(&control), tables, rnd);
    QCOMPARE(control.content(), expected);
    int values = 0;
    for (const auto &draw : draws)
        values += int(draw.size());
    QCOMPARE(rnd.taken(), values);
}

void tst_sentence_shredder::sentenceLimits_data()
{
    QTest::addColumn<int>("items");
    QTest::addColumn<bool>("shuffled");
    QTest::newRow("26 word items are shuffled") << 26 << true;
    QTest::newRow("27 word items leave the text unchanged") << 27 << false;
    QTest::newRow("many more word items leave the text unchanged") << 400 << false;
}

void tst_sentence_shredder::sentenceLimits()
{
    QFETCH(int, items);
    QFETCH(bool, shuffled);

    // A good sentence first: its shuffled line must not survive a failure.
    const QString text = "Primo. " + words(items - 1) + ".";
    MemoryControl control(text);
    EngineTables tables;
    SplitMixRandom rnd;
    if (shuffled) {
        ShredSentences(activeOf(&control), tables, rnd);
        const QStringList lines = control.content().split("\r\n");
        QCOMPARE(lines.at(1), QStringLiteral("Primo."));
        QCOMPARE(lines.at(2).split(" - ").size(), items);
        QCOMPARE(tables.GapCount, items);
    } else {
        QVERIFY_THROWS_EXCEPTION(ExerciseError, ShredSentences(activeOf(&control), tables, rnd));
        QCOMPARE(control.content(), text);
        QCOMPARE(control.writes, 0);
        QCOMPARE(tables.GapCount, items);
    }
}

void tst_sentence_shredder::noDocumentReseedsAndThrows()
{
    EngineTables tables;
    ScriptedRandom rnd;
    QVERIFY_THROWS_EXCEPTION(ControlError, ShredSentences(noDocument, tables, rnd));
    QCOMPARE(rnd.reseeds, 1);
    QCOMPARE(rnd.taken(), 0);
}

void tst_sentence_shredder::readsOnceAndAssignsOnce()
{
    MemoryControl control("Uno due. Tre quattro. Cinque.");
    EngineTables tables;
    SplitMixRandom rnd;
    ShredSentences(activeOf(&control), tables, rnd);
    QCOMPARE(control.reads, 1);
    QCOMPARE(control.writes, 1);
}

void tst_sentence_shredder::everyLineIsAPermutationOfItsSentence()
{
    const QStringList sentences{"Il gatto nero dorme sul divano.", "\r\nLa casa è grande e luminosa.",
                                " Oggi  piove.", "\r\nDomani, forse, ci sarà il sole pieno."};
    const QStringList expectedItems{"Il gatto nero dorme sul divano.", "La casa è grande e luminosa.",
                                    " Oggi  piove.", "Domani, forse, ci sarà il sole pieno."};
    MemoryControl control(sentences.join(QString()));
    EngineTables tables;
    SplitMixRandom rnd;
    ShredSentences(activeOf(&control), tables, rnd);
    const QStringList lines = control.content().split("\r\n");
    QCOMPARE(lines.size(), 1 + 4 + 2 * 5);
    for (int i = 0; i < expectedItems.size(); ++i) {
        QStringList drawn = lines.at(1 + i).split(" - ");
        QStringList original = expectedItems.at(i).split(u' ');
        drawn.sort();
        original.sort();
        QCOMPARE(drawn, original);
    }
}

QTEST_APPLESS_MAIN(tst_sentence_shredder)
#include "tst_sentence_shredder.moc"
