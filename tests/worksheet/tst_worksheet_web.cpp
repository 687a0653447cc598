// The interactive page and the Moodle quiz of mirvo-worksheet: the parts
// taken from the engine's exercise, the answers as the page compares them,
// the escaping of hostile text, and the files the real program writes.
#include "worksheet/Exercises.h"
#include "worksheet/HtmlOutput.h"
#include "worksheet/Interactive.h"
#include "worksheet/MoodleOutput.h"
#include "worksheet/Random.h"
#include "WorksheetRun.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

using exercise::EngineTables;
using exercise::SplitWordItems;

using namespace worksheet;

namespace {

const QString Hostile = QStringLiteral(
    "Il §gatto§ dorme </script><script>alert(1)</script> <img src=x onerror=alert(2)> ]]> "
    "{1:SHORTANSWER:=x} [[1]] ~ = # { } \\ & \"q\" 'a' §fine§.");

// The JSON that the page's script reads.
QJsonObject pageData(const QByteArray &page)
{
    const QByteArray open = "<script type=\"application/json\" id=\"mirvo-dati\">";
    const qsizetype start = page.indexOf(open) + open.size();
    const qsizetype end = page.indexOf("</script>", start);
    return QJsonDocument::fromJson(page.mid(start, end - start)).object();
}

// A Moodle question as read back from the XML.
struct Question {
    QString type;
    QString name;
    QString text;
    QString generalFeedback;
    QStringList dragboxes;
    QList<bool> infinite;
};

QList<Question> readQuiz(const QByteArray &xml, QString *error)
{
    QList<Question> questions;
    QXmlStreamReader r(xml);
    if (!r.readNextStartElement() || r.name() != u"quiz") {
        *error = QStringLiteral("no quiz element");
        return {};
    }
    while (r.readNextStartElement()) {
        if (r.name() != u"question") {
            *error = QStringLiteral("unexpected ") + r.name().toString();
            return {};
        }
        Question q;
        q.type = r.attributes().value(QStringLiteral("type")).toString();
        while (r.readNextStartElement()) {
            const QString element = r.name().toString();
            if (element == u"name" || element == u"questiontext" || element == u"generalfeedback"
                || element == u"dragbox") {
                QString text;
                bool infinite = false;
                while (r.readNextStartElement()) {
                    if (r.name() == u"text")
                        text = r.readElementText();
                    else if (r.name() == u"infinite") {
                        infinite = true;
                        r.skipCurrentElement();
                    } else
                        r.skipCurrentElement();
                }
                if (element == u"name")
                    q.name = text;
                else if (element == u"questiontext")
                    q.text = text;
                else if (element == u"generalfeedback")
                    q.generalFeedback = text;
                else {
                    q.dragboxes.append(text);
                    q.infinite.append(infinite);
                }
            } else {
                r.skipCurrentElement();
            }
        }
        questions.append(q);
    }
    if (r.hasError())
        *error = r.errorString();
    return questions;
}

// A Cloze sub-question read as Moodle reads it: type, then answers split at
// every ~ not escaped, each with its mark (= or none), its text up to a #
// not escaped, and the backslash escapes removed.
struct SubQuestion {
    QString type;
    QStringList right;
    QStringList wrong;
};

QList<SubQuestion> subQuestions(const QString &html, QString *outside)
{
    QList<SubQuestion> found;
    static const QRegularExpression start(QStringLiteral("\\{(\\d*):([A-Z_]+):"));
    qsizetype at = 0;
    for (auto m = start.match(html); m.hasMatch(); m = start.match(html, at)) {
        *outside += html.mid(at, m.capturedStart() - at);
        SubQuestion sq{m.captured(2), {}, {}};
        qsizetype i = m.capturedEnd();
        QString answer;
        bool inFeedback = false, correct = false;
        auto finish = [&] {
            // Moodle decodes character references in answers.
            answer.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
            answer.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
            answer.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
            (correct ? sq.right : sq.wrong).append(answer);
            answer.clear();
            inFeedback = correct = false;
        };
        bool first = true;
        for (; i < html.size() && html[i] != u'}'; ++i) {
            const QChar c = html[i];
            if (c == u'\\' && i + 1 < html.size()) {
                if (!inFeedback)
                    answer += html[i + 1];
                ++i;
            } else if (c == u'~') {
                finish();
                first = true;
                continue;
            } else if (c == u'#') {
                inFeedback = true;
            } else if (first && c == u'=') {
                correct = true;
            } else if (!inFeedback) {
                answer += c;
            }
            first = false;
        }
        finish();
        found.append(sq);
        at = i + 1;
    }
    *outside += html.mid(at);
    return found;
}

QString gapFillOf(const QString &text, quint64 seed)
{
    EngineTables tables;
    SeededRandom rnd(seed, 0);
    return makeGapFill(text, tables, rnd);
}

QString shredOf(const QString &text, quint64 seed)
{
    EngineTables tables;
    SeededRandom rnd(seed, 0);
    return makeShred(text, tables, rnd);
}

} // namespace

class tst_worksheet_web : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void gapFillParts_data();
    void gapFillParts();
    void bankFollowsTheSheet();
    void shredParts_data();
    void shredParts();
    void normalizedAnswer_data();
    void normalizedAnswer();
    void answerHashIsSha256();

    void pageKeepsHostileTextAsText_data();
    void pageKeepsHostileTextAsText();
    void pageHidesTheAnswers();
    void pageWithAnswers();
    void seedRepeatsThePage();
    void pageIsSelfContained();

    void clozeAnswer_data();
    void clozeAnswer();
    void clozeQuestion();
    void clozeWithChoices();
    void clozeKeepsHostileTextAsText();
    void ddwtosPerSentence();
    void ddwtosKeepsHostileTextAsText();

    void quizNeedsSomethingToAsk_data();
    void quizNeedsSomethingToAsk();
    void outputsLikeTheOtherFormats_data();
    void outputsLikeTheOtherFormats();
    void usageErrors_data();
    void usageErrors();

private:
    QTemporaryDir m_dir;
    QString write(const QString &name, const QString &text);
    QByteArray make(const QStringList &args, const QString &input);
};

void tst_worksheet_web::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

QString tst_worksheet_web::write(const QString &name, const QString &text)
{
    const QString path = m_dir.filePath(name);
    writeBytes(path, text.toUtf8());
    return path;
}

QByteArray tst_worksheet_web::make(const QStringList &args, const QString &input)
{
    const WorksheetRun r = runWorksheet(args + QStringList{QStringLiteral("-o"), QStringLiteral("-"), input});
    if (r.exitCode != 0)
        qWarning().noquote() << r.err;
    return r.exitCode == 0 ? r.out : QByteArray();
}

void tst_worksheet_web::gapFillParts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("before"); // text before each gap, then after the last
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<QList<int>>("dots");
    QTest::addColumn<QList<bool>>("starts");

    QTest::newRow("the worked example")
        << "Il gatto §dorme§ sul §divano§ ." << QStringList{"Il gatto ", " sul ", " ."}
        << QStringList{"dorme", "divano"} << QList<int>{15, 18} << QList<bool>{false, false};
    QTest::newRow("a sentence's first word, after quotes and a paragraph")
        << "§Il§ gatto. « §Poi§ dorme!\r\n §E§ ora: §basta§ »" << QStringList{"", " gatto. « ", " dorme!\r\n ", " ora: ", " »"}
        << QStringList{"Il", "Poi", "E", "basta"} << QList<int>{6, 9, 3, 15} << QList<bool>{true, true, true, false};
    QTest::newRow("a paragraph's first word, after a title")
        << "Titolo\r\n §Il§ gatto: §Poi§" << QStringList{"Titolo\r\n ", " gatto: ", ""} << QStringList{"Il", "Poi"}
        << QList<int>{6, 9} << QList<bool>{true, false};
    QTest::newRow("an empty marked item has no gap, doubled spaces stay")
        << "a  §§ b §x§" << QStringList{"a   b ", ""} << QStringList{"x"} << QList<int>{3} << QList<bool>{false};
    QTest::newRow("a marked word with a full stop attached stays in the text")
        << "Il §gatto§ §dorme§." << QStringList{"Il ", " §dorme§."} << QStringList{"gatto"} << QList<int>{15}
        << QList<bool>{false};
    QTest::newRow("two marked words across a line break make one gap")
        << "§uno§\r\n§due§ tre" << QStringList{"", " tre"} << QStringList{"uno§\r\n§due"} << QList<int>{30}
        << QList<bool>{true};
    QTest::newRow("no marked word") << "Niente da fare." << QStringList{"Niente da fare."} << QStringList{}
                                    << QList<int>{} << QList<bool>{};
}

void tst_worksheet_web::gapFillParts()
{
    QFETCH(QString, text);
    QFETCH(QStringList, before);
    QFETCH(QStringList, words);
    QFETCH(QList<int>, dots);
    QFETCH(QList<bool>, starts);

    const GapFillParts parts = worksheet::gapFillParts(text, gapFillOf(text, 5));
    QStringList gotBefore, gotWords;
    QList<int> gotDots;
    QList<bool> gotStarts;
    for (const auto &piece : parts.pieces)
        gotBefore.append(piece.text);
    for (const auto &gap : parts.gaps) {
        gotWords.append(gap.word);
        gotDots.append(gap.dots);
        gotStarts.append(gap.sentenceStart);
    }
    QCOMPARE(gotBefore, before);
    QCOMPARE(gotWords, words);
    QCOMPARE(gotDots, dots);
    QCOMPARE(gotStarts, starts);
    for (qsizetype i = 0; i + 1 < parts.pieces.size(); ++i)
        QCOMPARE(parts.pieces[i].gap, int(i));
    QCOMPARE(parts.pieces.last().gap, -1);
}

void tst_worksheet_web::bankFollowsTheSheet()
{
    // The list is the sheet's, word for word, for many draws; words that
    // are hyphens themselves do not confuse it, the empty word of §§ is left out.
    const QString text = QStringLiteral("§a§ §-§ §b-c§ §d§ §-§ §e§ §f§ §g§");
    for (quint64 seed = 0; seed < 50; ++seed) {
        const QString exercise = gapFillOf(text, seed);
        QCOMPARE(worksheet::gapFillParts(text, exercise).bank.join(QStringLiteral(" - ")),
                 exercise.mid(exercise.lastIndexOf(u"\r\n") + 2));
    }
    const QString withEmpty = QStringLiteral("§a§ §§ §b§");
    QStringList bank = worksheet::gapFillParts(withEmpty, gapFillOf(withEmpty, 1)).bank;
    bank.sort();
    QCOMPARE(bank, (QStringList{"a", "b"}));
    // An exercise of some other text gives the words in text order.
    QCOMPARE(worksheet::gapFillParts(QStringLiteral("§x§ §y§"), QStringLiteral("?")).bank,
             (QStringList{"x", "y"}));
}

void tst_worksheet_web::shredParts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("sentences"); // in order, words joined by single spaces

    QTest::newRow("the worked example") << "Il sole splende. Gli uccelli cantano."
                                        << QStringList{"Il sole splende.", "Gli uccelli cantano."};
    QTest::newRow("paragraphs, doubled spaces, text after the last full stop")
        << "Uno  due.\r\nTre quattro. resto" << QStringList{"Uno due.", "Tre quattro."};
    QTest::newRow("the same word twice") << "la la la bella." << QStringList{"la la la bella."};
    QTest::newRow("an ellipsis") << "Ah... sì." << QStringList{"Ah.", ".", ".", "sì."};
    QTest::newRow("a line break inside a sentence")
        << "Titolo\r\nLa prima frase." << QStringList{"Titolo La prima frase."};
    QTest::newRow("no full stop") << "Niente" << QStringList{};
}

void tst_worksheet_web::shredParts()
{
    QFETCH(QString, text);
    QFETCH(QStringList, sentences);

    const QString exercise = shredOf(text, 9);
    const ShredParts parts = worksheet::shredParts(text, exercise);
    QStringList got;
    QStringList lines = exercise.split(QStringLiteral("\r\n"));
    for (const auto &sentence : parts.sentences) {
        QStringList ordered;
        for (int t : sentence.solution)
            ordered.append(sentence.tiles[t]);
        QCOMPARE(sentence.solution.size(), sentence.tiles.size());
        got.append(ordered.join(u' '));
    }
    QCOMPARE(got, sentences);
    // The tiles stand in the sheet's order, without the empty items.
    for (qsizetype s = 0; s < parts.sentences.size(); ++s) {
        QStringList shown = lines.value(s + 1).split(QStringLiteral(" - "));
        shown.removeAll(QString());
        if (!text.contains(u'\n'))
            QCOMPARE(parts.sentences[s].tiles, shown);
    }
}

void tst_worksheet_web::normalizedAnswer_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("sentenceStart");
    QTest::addColumn<QString>("expected");
    QTest::newRow("accent as a combining mark") << QString::fromUtf8("perche\xCC\x81") << false
                                                << QString::fromUtf8("perch\xC3\xA9");
    QTest::newRow("white space") << "  due\t\r\n parole\u00A0 " << false << "due parole";
    QTest::newRow("case counts inside a sentence") << "Roma" << false << "Roma";
    QTest::newRow("not at a sentence's start") << "Il" << true << "il";
    QTest::newRow("first letter after punctuation") << QString::fromUtf8("\xC2\xAB\xC3\x88 ") << true
                                                     << QString::fromUtf8("\xC2\xAB\xC3\xA8");
    QTest::newRow("only the first letter") << "ALTO" << true << "aLTO";
}

void tst_worksheet_web::normalizedAnswer()
{
    QFETCH(QString, answer);
    QFETCH(bool, sentenceStart);
    QFETCH(QString, expected);
    QCOMPARE(worksheet::normalizedAnswer(answer, sentenceStart), expected);
}

void tst_worksheet_web::answerHashIsSha256()
{
    // sha256("salt|0|dorme"), computed apart.
    QCOMPARE(answerHash("salt", 0, QStringLiteral("dorme")),
             QStringLiteral("ad1b96c86f826d921d97b65d9882bc5e9316f9a5a37da945138f6eeaf284e502"));
}

void tst_worksheet_web::pageKeepsHostileTextAsText_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("gapfill") << "gapfill";
    QTest::newRow("shred") << "shred";
}

void tst_worksheet_web::pageKeepsHostileTextAsText()
{
    QFETCH(QString, command);
    const QString input = write(QStringLiteral("ostile-%1.txt").arg(command), Hostile);
    const QByteArray page = make({command, QStringLiteral("--format"), QStringLiteral("html"), QStringLiteral("--answers")}, input);
    QVERIFY(!page.isEmpty());
    // Only the page's own two script elements and no element from the text.
    QCOMPARE(page.count("<script"), 2);
    QCOMPARE(page.count("</script>"), 2);
    QVERIFY(!page.contains("<img"));
    QVERIFY(page.contains("&lt;/script&gt;&lt;script&gt;alert(1)&lt;/script&gt;"));
    if (command == u"gapfill") {
        QVERIFY(page.contains("&lt;img src=x onerror=alert(2)&gt; ]]&gt; "));
        QVERIFY(page.contains("{1:SHORTANSWER:=x} [[1]] ~ = # { } \\ &amp; &quot;q&quot; &#39;a&#39;"));
    } else {
        // Each word a tile of its own.
        for (const char *tile : {"&lt;img", "onerror=alert(2)&gt;", "]]&gt;", "{1:SHORTANSWER:=x}", "[[1]]", "\\",
                                 "&amp;", "&quot;q&quot;", "&#39;a&#39;"})
            QVERIFY2(page.contains(QByteArray(">") + tile + "</button>"), tile);
    }
    // The data is whole JSON with the hostile answer intact.
    const QJsonObject data = pageData(page);
    QVERIFY(!data.isEmpty());
    if (command == u"gapfill") {
        QCOMPARE(data.value("answers").toArray().size(), 1);
        QCOMPARE(page.count("<input"), 1);
    } else {
        QCOMPARE(data.value("sentences").toArray().size(), 1);
        QVERIFY(page.contains("<button type=\"button\" class=\"tessera\" draggable=\"true\" data-i=\"0\">"));
    }
}

void tst_worksheet_web::pageHidesTheAnswers()
{
    const QString input = write(QStringLiteral("nascosto.txt"),
                                QStringLiteral("Il §micio§ mangia la §zuppa§ calda. Gli uccelli cantano."));
    const QByteArray gap = make({QStringLiteral("gapfill"), QStringLiteral("--format"), QStringLiteral("html")}, input);
    // Each word only once, in the word list: nothing says which gap it fills.
    QCOMPARE(gap.count("micio"), 1);
    QCOMPARE(gap.count("zuppa"), 1);
    const QJsonObject data = pageData(gap);
    QVERIFY(!data.contains("answers"));
    QCOMPARE(data.value("gaps").toArray().size(), 2);
    QVERIFY(!gap.contains("Mostra le soluzioni"));
    const QByteArray salt = data.value("salt").toString().toLatin1();
    QCOMPARE(salt.size(), 32);
    QCOMPARE(data.value("gaps").toArray().at(1).toString(), answerHash(salt, 1, QStringLiteral("zuppa")));

    const QByteArray shred = make({QStringLiteral("shred"), QStringLiteral("--format"), QStringLiteral("html")}, input);
    const QJsonObject shredData = pageData(shred);
    QVERIFY(!shredData.contains("orders"));
    QCOMPARE(shredData.value("sentences").toArray().size(), 2);
    QVERIFY(!shred.contains("Il micio mangia"));
    QVERIFY(!shred.contains("Gli uccelli cantano"));
}

void tst_worksheet_web::pageWithAnswers()
{
    const QString input = write(QStringLiteral("soluzioni.txt"), QStringLiteral("Il §micio§ mangia. Poi dorme."));
    const QByteArray gap = make({QStringLiteral("gapfill"), QStringLiteral("--format"), QStringLiteral("html"),
                                 QStringLiteral("--answers")}, input);
    QVERIFY(gap.contains(">Mostra le soluzioni</button>"));
    QCOMPARE(pageData(gap).value("answers").toArray(), QJsonArray{QStringLiteral("micio")});
    const QByteArray shred = make({QStringLiteral("shred"), QStringLiteral("--format"), QStringLiteral("html"),
                                   QStringLiteral("--answers")}, input);
    QCOMPARE(pageData(shred).value("orders").toArray().size(), 2);
}

void tst_worksheet_web::seedRepeatsThePage()
{
    const QString input = write(QStringLiteral("seme.txt"), QStringLiteral("§a§ §b§ §c§ §d§ §e§. Uno due tre quattro."));
    for (const QString &command : {QStringLiteral("gapfill"), QStringLiteral("shred")}) {
        const QStringList args{command, QStringLiteral("--format"), QStringLiteral("html"), QStringLiteral("--seed"),
                               QStringLiteral("42")};
        const QByteArray first = make(args, input);
        QVERIFY(!first.isEmpty());
        QCOMPARE(make(args, input), first);
        // Without a seed each page has a salt of its own.
        const QStringList unseeded{command, QStringLiteral("--format"), QStringLiteral("html")};
        QVERIFY(pageData(make(unseeded, input)).value("salt") != pageData(make(unseeded, input)).value("salt"));
    }
    // The page's word list is the sheet's.
    const QByteArray txt = make({QStringLiteral("gapfill"), QStringLiteral("--format"), QStringLiteral("txt"),
                                 QStringLiteral("--seed"), QStringLiteral("42")}, input);
    const QByteArray html = make({QStringLiteral("gapfill"), QStringLiteral("--format"), QStringLiteral("html"),
                                  QStringLiteral("--seed"), QStringLiteral("42")}, input);
    const QString list = QString::fromUtf8(txt).section(QStringLiteral("\r\n"), -1);
    static const QRegularExpression word(QStringLiteral("class=\"parola\" draggable=\"true\">([^<]*)<"));
    QStringList bank;
    for (auto it = word.globalMatch(QString::fromUtf8(html)); it.hasNext();)
        bank.append(it.next().captured(1));
    QCOMPARE(bank.join(QStringLiteral(" - ")), list);
}

void tst_worksheet_web::pageIsSelfContained()
{
    const QString input = write(QStringLiteral("solo.txt"), QStringLiteral("Il §micio§ mangia."));
    const QByteArray page = make({QStringLiteral("gapfill"), QStringLiteral("--format"), QStringLiteral("html")}, input);
    QVERIFY(page.startsWith("<!DOCTYPE html>\n<html lang=\"it\">"));
    QVERIFY(page.contains("<meta charset=\"utf-8\">"));
    QVERIFY(page.contains("name=\"viewport\""));
    QVERIFY(page.contains("@media print"));
    QVERIFY(page.contains("default-src 'none'"));
    // Nothing that could load another file or reach the network.
    static const QRegularExpression external(QStringLiteral("(src|href)\\s*=|@import|url\\(|https?:"));
    QVERIFY2(!external.match(QString::fromUtf8(page)).hasMatch(), qPrintable(external.match(QString::fromUtf8(page)).captured()));
    // The policy's script hash is the inline script's.
    const qsizetype start = page.lastIndexOf("<script>") + 8;
    const QByteArray script = page.mid(start, page.lastIndexOf("</script>") - start);
    QVERIFY(page.contains("'sha256-" + QCryptographicHash::hash(script, QCryptographicHash::Sha256).toBase64() + "'"));
}

void tst_worksheet_web::clozeAnswer_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("shortAnswer");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "gatto" << true << "gatto";
    QTest::newRow("closing brace") << "a}b" << true << "a\\}b";
    QTest::newRow("feedback mark") << "#1" << true << "\\#1";
    QTest::newRow("separator") << "~x" << true << "\\~x";
    QTest::newRow("slash") << "e/o" << true << "e\\/o";
    QTest::newRow("quote") << "\"sì\"" << true << "\\\"sì\\\"";
    QTest::newRow("backslash") << "a\\b" << true << "a\\\\b";
    QTest::newRow("wildcard in a short answer") << "a*" << true << "a\\*";
    QTest::newRow("asterisk in a choice") << "a*" << false << "a*";
    QTest::newRow("braces and markup") << "{1:x}<b>&" << true << "{1:x\\}&lt;b&gt;&amp;";
}

void tst_worksheet_web::clozeAnswer()
{
    QFETCH(QString, answer);
    QFETCH(bool, shortAnswer);
    QFETCH(QString, expected);
    QCOMPARE(worksheet::clozeAnswer(answer, shortAnswer), expected);
}

void tst_worksheet_web::clozeQuestion()
{
    const QString input = write(QStringLiteral("cloze.txt"), QStringLiteral("§Il§ gatto §dorme§ sul divano.\r\nBasta."));
    const QByteArray xml = make({QStringLiteral("gapfill"), QStringLiteral("--format"), QStringLiteral("moodle"),
                                 QStringLiteral("--answers")}, input);
    QVERIFY(xml.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    QString error;
    const QList<Question> quiz = readQuiz(xml, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(quiz.size(), 1);
    QCOMPARE(quiz[0].type, QStringLiteral("cloze"));
    QCOMPARE(quiz[0].name, QStringLiteral("cloze"));
    QString outside;
    const QList<SubQuestion> subs = subQuestions(quiz[0].text, &outside);
    QCOMPARE(subs.size(), 2);
    QCOMPARE(subs[0].type, QStringLiteral("SHORTANSWER_C"));
    // Capitals count, except at the start of a sentence.
    QCOMPARE(subs[0].right, (QStringList{"Il", "il"}));
    QCOMPARE(subs[0].wrong, QStringList{"*"});
    QCOMPARE(subs[1].right, QStringList{"dorme"});
    QVERIFY(outside.contains(QStringLiteral(" gatto ")));
    QVERIFY(outside.contains(QStringLiteral(" sul divano.<br>\nBasta.")));
    // The word list under the text, and Italian feedback.
    QVERIFY(quiz[0].text.contains(QStringLiteral("Il - dorme")) || quiz[0].text.contains(QStringLiteral("dorme - Il")));
    QVERIFY(quiz[0].text.contains(QStringLiteral("#Giusto!")));
    QVERIFY(quiz[0].text.contains(QStringLiteral("*#Sbagliato.")));
    QCOMPARE(quiz[0].generalFeedback, QStringLiteral("<p><strong>Il</strong> gatto <strong>dorme</strong> sul divano.<br>\nBasta.</p>"));
}

void tst_worksheet_web::clozeWithChoices()
{
    const QString input = write(QStringLiteral("scelte.txt"), QStringLiteral("Il §gatto§ e il §cane§ e il §gatto§ ancora."));
    const QByteArray xml = make({QStringLiteral("gapfill"), QStringLiteral("--format"), QStringLiteral("moodle"),
                                 QStringLiteral("--choices"), QStringLiteral("--seed"), QStringLiteral("3")}, input);
    QString error, outside;
    const QList<Question> quiz = readQuiz(xml, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const QList<SubQuestion> subs = subQuestions(quiz.value(0).text, &outside);
    QCOMPARE(subs.size(), 3);
    const QStringList right{"gatto", "cane", "gatto"};
    for (int i = 0; i < subs.size(); ++i) {
        QCOMPARE(subs[i].type, QStringLiteral("MULTICHOICE"));
        QCOMPARE(subs[i].right, QStringList{right[i]});
        // Each word of the list once.
        QCOMPARE(subs[i].right.size() + subs[i].wrong.size(), 2);
    }
    QVERIFY(!outside.contains(QStringLiteral(" - "))); // the drop-downs replace the list
}

void tst_worksheet_web::clozeKeepsHostileTextAsText()
{
    const QString text = Hostile + QStringLiteral(" Poi §a}b#c~d/e\"f\\g*h{i§ fine.");
    const QString input = write(QStringLiteral("ostile-cloze.txt"), text);
    const QByteArray xml = make({QStringLiteral("gapfill"), QStringLiteral("--format"), QStringLiteral("moodle")}, input);
    QString error, outside;
    const QList<Question> quiz = readQuiz(xml, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(quiz.size(), 1);
    const QList<SubQuestion> subs = subQuestions(quiz[0].text, &outside);
    // The text's own {1:SHORTANSWER:...} is no sub-question: only the two gaps are.
    QCOMPARE(subs.size(), 2);
    QCOMPARE(subs[0].right, QStringList{"gatto"});
    QCOMPARE(subs[1].right, QStringList{"a}b#c~d/e\"f\\g*h{i"});
    QVERIFY(!outside.contains(u'{'));
    QVERIFY(!outside.contains(u'}'));
    QVERIFY(outside.contains(QStringLiteral("&lt;/script&gt;&lt;script&gt;alert(1)&lt;/script&gt;")));
    QVERIFY(outside.contains(QStringLiteral("&lt;img src=x onerror=alert(2)&gt; ]]&gt; &#123;1:SHORTANSWER:=x&#125;")));
}

void tst_worksheet_web::ddwtosPerSentence()
{
    const QString input = write(QStringLiteral("frasi.txt"), QStringLiteral("Il sole splende. La  la la bella."));
    const QByteArray xml = make({QStringLiteral("shred"), QStringLiteral("--format"), QStringLiteral("moodle"),
                                 QStringLiteral("--answers")}, input);
    QString error;
    const QList<Question> quiz = readQuiz(xml, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(quiz.size(), 2);
    const QList<QStringList> sentences{{"Il", "sole", "splende."}, {"La", "la", "la", "bella."}};
    for (int s = 0; s < 2; ++s) {
        const Question &q = quiz[s];
        QCOMPARE(q.type, QStringLiteral("ddwtos"));
        QCOMPARE(q.name, QStringLiteral("frasi - frase %1").arg(s + 1));
        // Each place's box, in order, gives the sentence back.
        static const QRegularExpression place(QStringLiteral("\\[\\[(\\d+)\\]\\]"));
        QStringList words;
        for (auto it = place.globalMatch(q.text); it.hasNext();)
            words.append(q.dragboxes.value(it.next().captured(1).toInt() - 1));
        QCOMPARE(words, sentences[s]);
        QCOMPARE(q.dragboxes.size(), QSet<QString>(sentences[s].begin(), sentences[s].end()).size());
        for (int b = 0; b < q.dragboxes.size(); ++b)
            QCOMPARE(q.infinite[b], sentences[s].count(q.dragboxes[b]) > 1);
        QCOMPARE(q.generalFeedback, QStringLiteral("<p>") + sentences[s].join(u' ') + QStringLiteral("</p>"));
    }
    QVERIFY(xml.contains("<correctfeedback format=\"html\">"));
    QVERIFY(xml.contains("Frase giusta."));
}

void tst_worksheet_web::ddwtosKeepsHostileTextAsText()
{
    const QString input = write(QStringLiteral("ostile-dd.txt"), Hostile);
    const QByteArray xml = make({QStringLiteral("shred"), QStringLiteral("--format"), QStringLiteral("moodle")}, input);
    QString error;
    const QList<Question> quiz = readQuiz(xml, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(quiz.size(), 1);
    // The text's [[1]] is a box like any word, not a place: one place per word.
    QCOMPARE(quiz[0].text.count(QStringLiteral("[[")), SplitWordItems(Hostile).size());
    QVERIFY(quiz[0].dragboxes.contains(QStringLiteral("[[1]]")));
    QVERIFY(quiz[0].dragboxes.contains(QStringLiteral("&lt;/script&gt;&lt;script&gt;alert(1)&lt;/script&gt;")));
    QVERIFY(quiz[0].dragboxes.contains(QStringLiteral("]]&gt;")));
    QVERIFY(quiz[0].dragboxes.contains(QStringLiteral("{1:SHORTANSWER:=x}")));
}

void tst_worksheet_web::quizNeedsSomethingToAsk_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::newRow("gap-fill without a marked word")
        << "gapfill" << "Nessuna parola segnata." << "il testo non ha parole segnate";
    QTest::newRow("shredding without a full stop") << "shred" << "Nessun punto" << "il testo non ha frasi chiuse da un punto";
}

void tst_worksheet_web::quizNeedsSomethingToAsk()
{
    QFETCH(QString, command);
    QFETCH(QString, text);
    QFETCH(QString, message);
    const QString input = write(QStringLiteral("vuoto-%1.txt").arg(command), text);
    const QString other = write(QStringLiteral("pieno-%1.txt").arg(command), QStringLiteral("Il §gatto§ dorme."));
    const WorksheetRun r = runWorksheet({command, QStringLiteral("--format"), QStringLiteral("moodle"), QStringLiteral("--force"),
                                         input, other});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("vuoto-%1-%1.xml").arg(command))));
    // The other file of the batch is made all the same.
    QVERIFY(QFile::exists(m_dir.filePath(QStringLiteral("pieno-%1-%1.xml").arg(command))));
    // A page with nothing to fill is still a page.
    QCOMPARE(runWorksheet({command, QStringLiteral("--format"), QStringLiteral("html"), QStringLiteral("-o"), QStringLiteral("-"), input}).exitCode, 0);
}

void tst_worksheet_web::outputsLikeTheOtherFormats_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("ext");
    QTest::newRow("html") << "html" << ".html";
    QTest::newRow("moodle") << "moodle" << ".xml";
}

void tst_worksheet_web::outputsLikeTheOtherFormats()
{
    QFETCH(QString, format);
    QFETCH(QString, ext);
    const QString dir = m_dir.filePath(QStringLiteral("out-") + format);
    const QString a = write(QStringLiteral("primo.txt"), QStringLiteral("§Uno§ due §tre§ quattro §cinque§."));
    const QString b = write(QStringLiteral("secondo.txt"), QStringLiteral("Sei §sette§ otto §nove§."));
    WorksheetRun r = runWorksheet({QStringLiteral("gapfill"), QStringLiteral("--format"), format, QStringLiteral("--versions"),
                                   QStringLiteral("2"), QStringLiteral("--seed"), QStringLiteral("1"), QStringLiteral("-o"), dir, a, b});
    QCOMPARE(r.exitCode, 0);
    for (const QString &name : {QStringLiteral("primo-gapfill-A"), QStringLiteral("primo-gapfill-B"),
                                QStringLiteral("secondo-gapfill-A"), QStringLiteral("secondo-gapfill-B")})
        QVERIFY2(QFile::exists(dir + u'/' + name + ext), qPrintable(name));
    // The versions differ, and carry their letter in the title.
    const QByteArray va = readBytes(dir + QStringLiteral("/primo-gapfill-A") + ext);
    const QByteArray vb = readBytes(dir + QStringLiteral("/primo-gapfill-B") + ext);
    QVERIFY(va != vb);
    QVERIFY(va.contains("primo - A"));
    QVERIFY(vb.contains("primo - B"));
    // Written again only with --force.
    r = runWorksheet({QStringLiteral("gapfill"), QStringLiteral("--format"), format, QStringLiteral("-o"), dir, a});
    QCOMPARE(r.exitCode, 0);
    r = runWorksheet({QStringLiteral("gapfill"), QStringLiteral("--format"), format, QStringLiteral("-o"), dir, a});
    QCOMPARE(r.exitCode, 1);
    QVERIFY(r.err.contains(QStringLiteral("--force")));
    // -o - writes the same bytes as the file.
    r = runWorksheet({QStringLiteral("shred"), QStringLiteral("--format"), format, QStringLiteral("--seed"), QStringLiteral("8"),
                      QStringLiteral("-o"), dir, b});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(make({QStringLiteral("shred"), QStringLiteral("--format"), format, QStringLiteral("--seed"), QStringLiteral("8")}, b),
             readBytes(dir + QStringLiteral("/secondo-shred") + ext));
}

void tst_worksheet_web::usageErrors_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    QTest::newRow("mark has no page") << QStringList{"mark", "--words", "a", "--format", "html", "x.txt"}
                                      << "i formati html e moodle valgono solo per gapfill e shred";
    QTest::newRow("choices only for moodle") << QStringList{"gapfill", "--choices", "--format", "html", "x.txt"}
                                             << "--choices vale solo per gapfill con --format moodle";
    QTest::newRow("choices only for gapfill") << QStringList{"shred", "--choices", "--format", "moodle", "x.txt"}
                                              << "--choices vale solo per gapfill con --format moodle";
    QTest::newRow("unknown format") << QStringList{"gapfill", "--format", "docx", "x.txt"}
                                    << "formato sconosciuto: docx (rtf, txt, pdf, html o moodle)";
}

void tst_worksheet_web::usageErrors()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    const WorksheetRun r = runWorksheet(args);
    QCOMPARE(r.exitCode, 2);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
}

QTEST_MAIN(tst_worksheet_web)
#include "tst_worksheet_web.moc"
