// mirvo-worksheet through the real program: each command, reproducible
// orders, versions, answer keys, the output formats, refusals and usage errors.
#include "exercise/Engine.h"
#include "document/RichTextBox.h"
#include "worksheet/TextControl.h"
#include "WorksheetRun.h"
#include "formats/Packages.h"

#include <QBuffer>
#include <QImage>
#include <QPrinter>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTextBlock>
#include <QTextDocument>
#include <QTemporaryDir>
#include <QtTest>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using exercise::BuildGapFill;
using exercise::EngineTables;
using exercise::SplitMixRandom;
using exercise::Rnd;
#endif

namespace {

const QString CrLf = QStringLiteral("\r\n");
const QString Line68(68, u'_');

QString utf8(const QByteArray &b)
{
    return QString::fromUtf8(b);
}

// The word list of a gap-fill: the text after its last CR LF.
QStringList listedWords(const QString &exercise)
{
    return exercise.mid(exercise.lastIndexOf(CrLf) + 2).split(QStringLiteral(" - "));
}

QStringList sorted(QStringList l)
{
    l.sort();
    return l;
}

// A text of one sentence with n word items.
QString sentenceOf(int n, const QString &first = QStringLiteral("Questa"))
{
    QStringList words{first};
    for (int i = 1; i < n; ++i)
        words << QStringLiteral("parola%1").arg(i);
    return words.join(u' ') + u'.';
}

QString markedWords(int n)
{
    QStringList items;
    for (int i = 0; i < n; ++i)
        items << QStringLiteral("testo §w%1§").arg(i);
    return items.join(u' ');
}

} // namespace

class tst_worksheet : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void gapFillMakesTheExercise();
    void gapFillWithoutSeedDrawsAsTheEditorAfterStartUp();
    void shredMakesTheExercise();
    void shredWithoutSeedFollowsTheClock();

    void seedRepeatsTheWorksheet_data();
    void seedRepeatsTheWorksheet();
    void versionsDiffer_data();
    void versionsDiffer();
    void versionsOfATextWithFewOrders();
    void everyVersionCarriesTheKey();
    void edgeTexts_data();
    void edgeTexts();

    void gapFillWithoutMarkedWords_data();
    void gapFillWithoutMarkedWords();
    void summaryLine_data();
    void summaryLine();

    void gapFillAnswerKey();
    void shredAnswerKey();

    void readsAsTheEditorOpens_data();
    void readsAsTheEditorOpens();

    void htmlReadWithoutTags_data();
    void htmlReadWithoutTags();

    void markWords_data();
    void markWords();
    void markedTextMakesAGapFill();

    void rtfIsWhatTheEditorSaves();
    void standardOutputHoldsTheFile();
    void pdfReadsBack();
    void headersStayOnTheSheet();
    void pdfIsWhatTheEditorPrints_data();
    void pdfIsWhatTheEditorPrints();
    void rtfAndTextStartNoPlatform();
    void linksNoWidgetLibrary();
    void pdfAnswerKeyOnItsOwnPage();
    void pdfWritingLinesWhole_data();
    void pdfWritingLinesWhole();

    void refusals_data();
    void refusals();
    void specialFilesRefusedUnread_data();
    void specialFilesRefusedUnread();
    void tooLargeFileRefused();
    void lostTextIsAWarning();
    void outOfMemoryIsARefusal();
    void refusedFilesDoNotStopTheBatch();
    void existingOutputKeptWithoutForce();
    void forceReplacesAtomically();
    void failedWriteKeepsTheOldFile();
    void fullDiskKeepsTheOldFile_data();
    void fullDiskKeepsTheOldFile();
    void outputDirectory();

    void usageErrors_data();
    void usageErrors();
    void helpDocumentsEveryOption();

    void sampleTexts();
    void gapFillFromHtml();
    void readmeExample();

private:
    // Runs on one text written into a fresh folder; returns the txt output.
    QString txtOf(const QString &text, const QStringList &args, WorksheetRun *run = nullptr);

    QTemporaryDir m_dir;
    int m_serial = 0;
};

void tst_worksheet::initTestCase()
{
    QVERIFY(QFile::exists(QStringLiteral(MIRVO_WORKSHEET_EXE)));
    QVERIFY(m_dir.isValid());
}

QString tst_worksheet::txtOf(const QString &text, const QStringList &args, WorksheetRun *run)
{
    const QString folder = m_dir.filePath(QStringLiteral("t%1").arg(++m_serial));
    QDir().mkpath(folder);
    const QString input = folder + QStringLiteral("/testo.txt");
    writeBytes(input, text.toUtf8());
    const WorksheetRun r = runWorksheet(args + QStringList{QStringLiteral("--format"), QStringLiteral("txt"),
                                                           QStringLiteral("-o"), QStringLiteral("-"), input});
    if (run)
        *run = r;
    return r.exitCode == 0 ? utf8(r.out) : QStringLiteral("<exit %1: %2>").arg(r.exitCode).arg(r.err);
}

void tst_worksheet::gapFillMakesTheExercise()
{
    WorksheetRun r;
    const QString out = txtOf(utf8(readBytes(fixture("gatto.txt"))), {QStringLiteral("gapfill")}, &r);
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.err, QString());
    const QStringList lines = out.split(CrLf);
    QCOMPARE(lines.size(), 2);
    // Three dots per character, accented letters counting one.
    QCOMPARE(lines[0], QStringLiteral("Il gatto %1 sul %2 perché è %3 .")
                           .arg(QString(15, u'.'), QString(18, u'.'), QString(18, u'.')));
    QCOMPARE(sorted(listedWords(out)), sorted({"dorme", "divano", "stanco"}));
}

void tst_worksheet::gapFillWithoutSeedDrawsAsTheEditorAfterStartUp()
{
    // The editor's generator starts from the same state in every run; its
    // first gap-fill on this text gives this order.
    const QString text = markedWords(12);
    worksheet::TextControl control(text);
    EngineTables tables;
    SplitMixRandom fresh(SplitMixRandom::StartState);
    BuildGapFill(control.active(), tables, fresh);

    QCOMPARE(txtOf(text, {QStringLiteral("gapfill")}), control.content());
    QCOMPARE(txtOf(text, {QStringLiteral("gapfill")}), control.content());
}

void tst_worksheet::shredMakesTheExercise()
{
    WorksheetRun r;
    const QString out = txtOf(utf8(readBytes(fixture("frasi.txt"))), {QStringLiteral("shred")}, &r);
    QCOMPARE(r.exitCode, 0);
    const QStringList lines = out.split(CrLf);
    QCOMPARE(lines.size(), 9);
    QCOMPARE(lines[0], QString());
    QCOMPARE(sorted(lines[1].split(QStringLiteral(" - "))), sorted({"Il", "sole", "splende."}));
    // The space after the first full stop gives an empty item.
    QCOMPARE(sorted(lines[2].split(QStringLiteral(" - "))), sorted({"", "Gli", "uccelli", "cantano."}));
    for (int i : {3, 5, 7})
        QCOMPARE(lines[i], QString());
    for (int i : {4, 6, 8})
        QCOMPARE(lines[i], Line68);
}

void tst_worksheet::shredWithoutSeedFollowsTheClock()
{
    // 20 word items: two runs agree by chance once in 20!.
    const QString text = sentenceOf(20);
    const QString first = txtOf(text, {QStringLiteral("shred")});
    const QString second = txtOf(text, {QStringLiteral("shred")});
    QCOMPARE(first.split(CrLf).value(1).split(QStringLiteral(" - ")).size(), 20);
    QVERIFY(first != second);
}

void tst_worksheet::seedRepeatsTheWorksheet_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("format");
    QTest::newRow("gap-fill, 12 gaps, txt") << "gapfill" << markedWords(12) << "txt";
    QTest::newRow("gap-fill, 12 gaps, rtf") << "gapfill" << markedWords(12) << "rtf";
    QTest::newRow("shred, 20 items, txt") << "shred" << sentenceOf(20) + u' ' + sentenceOf(15) << "txt";
    QTest::newRow("shred, 20 items, rtf") << "shred" << sentenceOf(20) << "rtf";
}

void tst_worksheet::seedRepeatsTheWorksheet()
{
    QFETCH(QString, command);
    QFETCH(QString, text);
    QFETCH(QString, format);
    const QString input = m_dir.filePath(QStringLiteral("seed-%1.txt").arg(++m_serial));
    QVERIFY(writeBytes(input, text.toUtf8()));
    auto make = [&](const QString &seed) {
        const WorksheetRun r = runWorksheet({command, "--seed", seed, "--format", format, "-o", "-", input});
        return r.exitCode == 0 ? r.out : QByteArray("failed: ") + r.err.toUtf8();
    };
    const QByteArray first = make("4242");
    QVERIFY(!first.startsWith("failed"));
    QCOMPARE(make("4242"), first);
    QCOMPARE(make("=4242").left(6), QByteArray("failed"));
    QVERIFY(make("4243") != first);
    QVERIFY(make("0") != first);
    // The largest seed is accepted too.
    QVERIFY(!make("18446744073709551615").startsWith("failed"));
}

void tst_worksheet::versionsDiffer_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("seed");
    QTest::newRow("gap-fill, seeded") << "gapfill" << QStringList{"--seed", "9"};
    QTest::newRow("gap-fill, editor's generator") << "gapfill" << QStringList{};
    QTest::newRow("shred, seeded") << "shred" << QStringList{"--seed", "9"};
    QTest::newRow("shred, clock") << "shred" << QStringList{};
}

void tst_worksheet::versionsDiffer()
{
    QFETCH(QString, command);
    QFETCH(QStringList, seed);
    const QString folder = m_dir.filePath(QStringLiteral("versions-%1").arg(++m_serial));
    QVERIFY(QDir().mkpath(folder));
    const QString input = folder + "/lezione.txt";
    QVERIFY(writeBytes(input, (command == "gapfill" ? markedWords(8) : sentenceOf(12)).toUtf8()));

    const WorksheetRun r = runWorksheet(QStringList{command, "--versions", "4", "--format", "txt"} + seed + QStringList{input});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.err, QString());
    QStringList made;
    for (QChar v : {u'A', u'B', u'C', u'D'}) {
        const QString out = folder + QStringLiteral("/lezione-%1-%2.txt").arg(command).arg(v);
        QVERIFY2(QFile::exists(out), qPrintable(out));
        const QString sheet = utf8(readBytes(out));
        QVERIFY2(!made.contains(sheet), "two versions are the same");
        made << sheet;
    }
    QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 5);

    if (!seed.isEmpty()) {
        // Version A is the worksheet that the seed gives without --versions.
        const WorksheetRun single = runWorksheet(QStringList{command, "--format", "txt", "-o", "-"} + seed + QStringList{input});
        QCOMPARE(utf8(single.out), made[0]);
    }
}

void tst_worksheet::versionsOfATextWithFewOrders()
{
    // Two gaps have two orders: the third version must repeat one, and says so.
    WorksheetRun r;
    const QString folder = m_dir.filePath(QStringLiteral("few-%1").arg(++m_serial));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(writeBytes(folder + "/due.txt", markedWords(2).toUtf8()));
    r = runWorksheet({"gapfill", "--seed", "1", "--versions", "3", "--format", "txt", folder + "/due.txt"});
    QCOMPARE(r.exitCode, 0);
    const QString a = utf8(readBytes(folder + "/due-gapfill-A.txt"));
    const QString b = utf8(readBytes(folder + "/due-gapfill-B.txt"));
    QVERIFY(a != b);
    QVERIFY(r.err.contains("due.txt") && r.err.contains("C"));
}

void tst_worksheet::everyVersionCarriesTheKey()
{
    const QString folder = m_dir.filePath(QStringLiteral("keys-%1").arg(++m_serial));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QFile::copy(fixture("gatto.txt"), folder + "/gatto.txt"));
    const WorksheetRun r = runWorksheet({"gapfill", "--answers", "--versions", "2", "--format", "txt", folder + "/gatto.txt"});
    QCOMPARE(r.exitCode, 0);
    const QString key = "Soluzioni" + CrLf + "Il gatto *dorme* sul *divano* perché è *stanco* .";
    const QString a = utf8(readBytes(folder + "/gatto-gapfill-A.txt"));
    const QString b = utf8(readBytes(folder + "/gatto-gapfill-B.txt"));
    QVERIFY(a.endsWith(key));
    QVERIFY(b.endsWith(key));
    QVERIFY(a != b);
}

void tst_worksheet::edgeTexts_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty text, gap-fill: one line break") << "gapfill" << "" << CrLf;
    QTest::newRow("empty text, shred: an empty worksheet is still written") << "shred" << "" << "";
    QTest::newRow("no marked word: the text and a line break") << "gapfill" << "a  b" << "a  b" + CrLf;
    QTest::newRow("no full stop: one writing line") << "shred" << "senza punto" << CrLf + CrLf + Line68;
}

void tst_worksheet::edgeTexts()
{
    QFETCH(QString, command);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    const QString folder = m_dir.filePath(QStringLiteral("edge-%1").arg(++m_serial));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(writeBytes(folder + "/t.txt", text.toUtf8()));
    const WorksheetRun r = runWorksheet({command, "--format", "txt", folder + "/t.txt"});
    QCOMPARE(r.exitCode, 0);
    const QString out = folder + "/t-" + command + ".txt";
    QVERIFY(QFile::exists(out));
    QCOMPARE(utf8(readBytes(out)), expected);
}

void tst_worksheet::gapFillWithoutMarkedWords_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("written");
    QTest::newRow("noted, written as the editor makes it") << QStringList{} << "txt" << true;
    QTest::newRow("noted once for all versions") << QStringList{"--versions", "3", "--seed", "1"} << "txt" << true;
    QTest::newRow("noted, with an answer key") << QStringList{"--answers"} << "rtf" << true;
    QTest::newRow("--strict refuses it") << QStringList{"--strict"} << "txt" << false;
    QTest::newRow("--strict refuses every version") << QStringList{"--strict", "--versions", "2"} << "rtf" << false;
}

void tst_worksheet::gapFillWithoutMarkedWords()
{
    QFETCH(QStringList, args);
    QFETCH(QString, format);
    QFETCH(bool, written);
    const QString folder = m_dir.filePath(QStringLiteral("nogaps-%1").arg(++m_serial));
    QVERIFY(QDir().mkpath(folder));
    const QString text = QStringLiteral("Il gatto dorme.\r\nNessuna parola segnata, nemmeno §questa.");
    QVERIFY(writeBytes(folder + "/senza.txt", text.toUtf8()));
    QVERIFY(QFile::copy(fixture("gatto.txt"), folder + "/gatto.txt"));
    const WorksheetRun r = runWorksheet(QStringList{"gapfill", "--format", format} + args
                                        + QStringList{folder + "/senza.txt", folder + "/gatto.txt"});
    QCOMPARE(r.exitCode, written ? 0 : 1);
    const QString message = written ? "senza.txt: nota: il testo non ha parole segnate (§parola§)"
                                    : "senza.txt: il testo non ha parole segnate (§parola§)";
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QCOMPARE(r.err.count("parole segnate"), 1);
    QVERIFY2(!r.err.contains("gatto.txt"), qPrintable(r.err));

    // The other file of the batch is made either way.
    const bool versions = args.contains("--versions");
    const QString ext = format == "txt" ? ".txt" : ".mrv";
    QVERIFY(QFile::exists(folder + "/gatto-gapfill" + (versions ? "-A" : "") + ext));
    const QString sheet = folder + "/senza-gapfill" + (versions ? "-A" : "") + ext;
    QCOMPARE(QFile::exists(sheet), written);
    if (!written) {
        QVERIFY(!QFile::exists(folder + "/senza-gapfill-B" + ext));
        return;
    }
    // What the editor's gap-fill makes of the text: the text and a line break.
    worksheet::TextControl control(text);
    EngineTables tables;
    BuildGapFill(control.active(), tables, Rnd());
    QCOMPARE(control.content(), text + CrLf);
    if (format == "txt") {
        QCOMPARE(utf8(readBytes(sheet)), control.content());
    } else {
        RichTextBox box;
        box.LoadFile(sheet);
        QVERIFY(box.Text().startsWith(control.content()));
    }
}

void tst_worksheet::summaryLine_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QStringList>("inputs"); // under the test's folder
    QTest::addColumn<QString>("expected");   // %1: the test's folder
    QTest::newRow("one sheet beside its file") << QStringList{"gapfill"} << QStringList{"a/gatto.txt"}
                                               << "1 scheda scritta in %1/a";
    QTest::newRow("versions count one each") << QStringList{"shred", "--versions", "3"} << QStringList{"a/gatto.txt"}
                                             << "3 schede scritte in %1/a";
    QTest::newRow("into the output folder") << QStringList{"gapfill", "--output", "%1/schede"}
                                            << QStringList{"a/gatto.txt", "b/frasi.txt"} << "2 schede scritte in %1/schede";
    QTest::newRow("beside files in two folders") << QStringList{"shred", "--format", "txt"}
                                                 << QStringList{"a/gatto.txt", "b/frasi.txt", "b/gatto.txt"}
                                                 << "3 schede scritte in 2 cartelle, accanto ai file letti";
    QTest::newRow("refused files are not counted") << QStringList{"gapfill"} << QStringList{"a/gatto.txt", "a/manca.txt"}
                                                   << "1 scheda scritta in %1/a";
    QTest::newRow("nothing written") << QStringList{"gapfill"} << QStringList{"a/manca.txt"} << "nessuna scheda scritta";
    QTest::newRow("marked texts") << QStringList{"mark", "--words", "gatto"} << QStringList{"a/gatto.txt", "b/gatto.txt"}
                                  << "2 testi segnati scritti in 2 cartelle, accanto ai file letti";
}

void tst_worksheet::summaryLine()
{
    QFETCH(QStringList, args);
    QFETCH(QStringList, inputs);
    QFETCH(QString, expected);
    const QString folder = m_dir.filePath(QStringLiteral("summary-%1").arg(++m_serial));
    QStringList paths;
    for (const QString &input : inputs) {
        const QString path = folder + u'/' + input;
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        if (!input.endsWith("manca.txt"))
            QVERIFY(QFile::copy(fixture(qPrintable(QFileInfo(input).fileName())), path));
        paths << path;
    }
    for (QString &arg : args)
        arg.replace("%1", folder);
    const WorksheetRun r = runWorksheet(args + paths);
    QVERIFY(r.finished);
    QCOMPARE(QString::fromLocal8Bit(r.out), expected.replace("%1", QDir::toNativeSeparators(folder)) + u'\n');
}

void tst_worksheet::gapFillAnswerKey()
{
    const QString text = utf8(readBytes(fixture("gatto.txt")));
    const QString out = txtOf(text, {"gapfill", "--answers", "--seed", "3"});
    const QString plain = txtOf(text, {"gapfill", "--seed", "3"});
    // The exercise as without a key, then an empty line, the heading, the key.
    QCOMPARE(out, plain + CrLf + CrLf + "Soluzioni" + CrLf
                      + "Il gatto *dorme* sul *divano* perché è *stanco* .");

    // In RTF the gap words are bold, and nothing else is.
    const QString input = m_dir.filePath("key.txt");
    QVERIFY(writeBytes(input, text.toUtf8()));
    const WorksheetRun r = runWorksheet({"gapfill", "--answers", "-o", "-", input});
    QCOMPARE(r.exitCode, 0);
    RichTextBox box;
    const QString saved = m_dir.filePath("key.rtf");
    QVERIFY(writeBytes(saved, r.out));
    box.LoadFile(saved);
    QStringList bold;
    for (QTextBlock b = box.document()->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().fontWeight() > QFont::Medium)
                bold << it.fragment().text();
    QCOMPARE(bold, QStringList({"dorme", "divano", "stanco"}));
}

void tst_worksheet::shredAnswerKey()
{
    // The sentences as the shredder cuts them: the CR LF after a full stop at
    // a paragraph's end goes, the space after one in a paragraph stays.
    const QString text = "Il sole splende. Gli uccelli cantano.\r\nIl vento  soffia. Resto";
    const QString out = txtOf(text, {"shred", "--answers", "--seed", "5"});
    const QString plain = txtOf(text, {"shred", "--seed", "5"});
    QCOMPARE(out, plain + CrLf + CrLf + "Soluzioni" + CrLf
                      + "Il sole splende." + CrLf + " Gli uccelli cantano." + CrLf + "Il vento  soffia.");
    // A text without a full stop has no sentences: the key is empty.
    QCOMPARE(txtOf("niente punto", {"shred", "--answers"}).endsWith(Line68 + CrLf + CrLf + "Soluzioni" + CrLf), true);
}

void tst_worksheet::readsAsTheEditorOpens_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("expected");
    const QString text = QStringLiteral("Perché è così?\r\nSì.");
    QTest::newRow("UTF-8") << text.toUtf8() << text;
    QTest::newRow("UTF-8 with BOM") << QByteArray("\xEF\xBB\xBF") + text.toUtf8() << text;
    QByteArray le("\xFF\xFE"), be("\xFE\xFF");
    for (QChar c : text) {
        le.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
        be.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
    }
    QTest::newRow("UTF-16 LE with BOM") << le << text;
    QTest::newRow("UTF-16 BE with BOM") << be << text;
    QTest::newRow("Windows-1252") << QByteArray("Perch\xE9 \xE8 cos\xEC?\r\nS\xEC.") << text;
    QTest::newRow("lone LF line ends become CR LF") << QByteArray("uno\ndue\rtre") << "uno\r\ndue\r\ntre";
    QTest::newRow("RTF with formatting") << readBytes(fixture("gatto.rtf")) << QString();
    QTest::newRow(".docx") << packages::docx("<w:p><w:r><w:t>Perché è così?</w:t></w:r></w:p><w:p><w:r><w:rPr><w:b/></w:rPr><w:t>Sì.</w:t></w:r></w:p>")
                           << text;
    const QByteArray odf = "<text:p>Perché è così?</text:p><text:p>Sì.</text:p>";
    QTest::newRow(".odt") << packages::odt(odf) << text;
    QTest::newRow(".fodt") << packages::fodt(odf) << text;
    // Pictures and hidden text need no layout to be read: no GUI platform
    // is there to lay them out.
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QImage(8, 6, QImage::Format_RGB32).save(&buffer, "PNG");
    }
    QTest::newRow("RTF with a picture") << "{\\rtf1\\ansi Perch\\'e9 {\\pict\\pngblip\\picwgoal600\\pichgoal450 "
                                                  + png.toHex() + "}\\'e8 cos\\'ec?\\par S\\'ec.}"
                                        << text;
    QTest::newRow("RTF with hidden text") << QByteArray("{\\rtf1\\ansi Perch\\'e9 {\\v nascosto }\\'e8 cos\\'ec?\\par S\\'ec.}")
                                          << text;
    packages::Entries withPicture = packages::odtEntries(
        "<text:p>Perché <draw:frame svg:width=\"2cm\" svg:height=\"1.5cm\"><draw:image xlink:href=\"Pictures/1.png\"/>"
        "</draw:frame>è così?</text:p><text:p>Sì.</text:p>");
    withPicture.append({QStringLiteral("Pictures/1.png"), png});
    QTest::newRow(".odt with a picture") << packages::zip(withPicture) << text;
}

void tst_worksheet::readsAsTheEditorOpens()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, expected);
    const QString input = m_dir.filePath(QStringLiteral("read-%1.mrv").arg(++m_serial));
    QVERIFY(writeBytes(input, data));
    // mark with a word that is not there gives back the text as read.
    const WorksheetRun r = runWorksheet({"mark", "--words", "zzz", "--format", "txt", "-o", "-", input});
    QCOMPARE(r.exitCode, 0);
    QVERIFY(r.err.contains("zzz"));

    RichTextBox editor;
    editor.LoadFile(input);
    QCOMPARE(utf8(r.out), editor.Text());
    if (!expected.isEmpty())
        QCOMPARE(utf8(r.out), expected);
    else
        QVERIFY(utf8(r.out).startsWith(QStringLiteral("Il gatto §dorme§ sul divano.\r\nPerché §sogna§ ?")));
}

void tst_worksheet::htmlReadWithoutTags_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("expected");
    const QByteArray page = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Titolo</title>"
                            "<style>p { color: red }</style><script>var s = '<p>no</p>';</script></head>\n"
                            "<body><h1>Il  gatto</h1>\n<p>Il gatto &egrave; <b>§stanco§</b>,\n dorme&nbsp;sul divano.<br>"
                            "Perch\xC3\xA9?</p><!-- nota --></body></html>\n";
    // Qt keeps one space for the line feed after the last tag.
    const QString text = "Il gatto\r\nIl gatto è §stanco§, dorme sul divano.\r\nPerché? ";
    QTest::newRow(".html: paragraphs, line breaks, entities; no head, style, script or comment")
        << "pagina.html" << page << text;
    QTest::newRow(".htm") << "pagina.htm" << page << text;
    QTest::newRow("the suffix in capitals") << "PAGINA.HTML" << page << text;
    QTest::newRow("Windows-1252 bytes") << "vecchia.htm" << QByteArray("<p>Perch\xE9 cos\xEC?</p>")
                                        << QStringLiteral("Perché così?");
    QTest::newRow("a list and a table, one line each")
        << "lista.html" << QByteArray("<ul><li>uno</li><li>due</li></ul><table><tr><td>a</td><td>b</td></tr></table>")
        << "uno\r\ndue\r\na\r\nb\r\n";
    QTest::newRow("a text file keeps its tags") << "pagina.txt" << QByteArray("<p>Il <b>gatto</b></p>")
                                                << "<p>Il <b>gatto</b></p>";
    QTest::newRow("RTF named .html reads as RTF") << "finta.html" << readBytes(fixture("gatto.rtf")) << QString();
}

void tst_worksheet::htmlReadWithoutTags()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, data);
    QFETCH(QString, expected);
    const QString folder = m_dir.filePath(QStringLiteral("html-%1").arg(++m_serial));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(writeBytes(folder + u'/' + name, data));
    // mark with a word that is not there gives back the text as read.
    const WorksheetRun r = runWorksheet({"mark", "--words", "zzz", "--format", "txt", "-o", "-", folder + u'/' + name});
    QCOMPARE(r.exitCode, 0);
    if (expected.isEmpty())
        QVERIFY(utf8(r.out).startsWith(QStringLiteral("Il gatto §dorme§ sul divano.\r\nPerché §sogna§ ?")));
    else
        QCOMPARE(utf8(r.out), expected);
}

void tst_worksheet::markWords_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("expected");
    // The marker wraps the selected word as " §word§ ".
    QTest::newRow("a word between spaces") << "Il gatto dorme." << QStringList{"--words", "gatto"}
                                           << "Il  §gatto§  dorme.";
    QTest::newRow("every occurrence, punctuation outside") << "gatto, gatto." << QStringList{"--words", "gatto"}
                                                           << " §gatto§ ,  §gatto§ .";
    QTest::newRow("whole words only") << "gattone gatto agatto" << QStringList{"--words", "gatto"}
                                      << "gattone  §gatto§  agatto";
    QTest::newRow("letter case counts") << "Gatto gatto" << QStringList{"--words", "gatto"}
                                        << "Gatto  §gatto§ ";
    QTest::newRow("an accented letter is a letter") << "perché perch" << QStringList{"--words", "perch"}
                                                    << "perché  §perch§ ";
    QTest::newRow("digits belong to the word") << "3 33 a3" << QStringList{"--words", "3"} << " §3§  33 a3";
    QTest::newRow("apostrophe ends a word") << "l'acqua" << QStringList{"--words", "acqua"} << "l' §acqua§ ";
    QTest::newRow("line break ends a word") << "mare\r\nmare" << QStringList{"--words", "mare"}
                                            << " §mare§ \r\n §mare§ ";
    QTest::newRow("several words, in list order") << "il sole e il mare" << QStringList{"--words", "mare,sole"}
                                                  << "il  §sole§  e il  §mare§ ";
    QTest::newRow("--words repeated, duplicates once") << "a b" << QStringList{"--words", "a", "--words", "b,a"}
                                                       << " §a§   §b§ ";
    QTest::newRow("already marked is left alone") << "§gatto§ gatto" << QStringList{"--words", "gatto"}
                                                  << "§gatto§  §gatto§ ";
    QTest::newRow("--again marks inside markers too") << "§gatto§" << QStringList{"--words", "gatto", "--again"}
                                                      << "§ §gatto§ §";
    QTest::newRow("the marker's space stands before the next occurrence") << ";a;a" << QStringList{"--words", ";a"}
                                                                           << " §;a§  §;a§ ";
    QTest::newRow("many occurrences without a space") << "re,re,re" << QStringList{"--words", "re"}
                                                      << " §re§ , §re§ , §re§ ";
    QTest::newRow("word inside a marked item left alone") << "§dell'acqua§ acqua" << QStringList{"--words", "acqua"}
                                                          << "§dell'acqua§  §acqua§ ";
}

void tst_worksheet::markWords()
{
    QFETCH(QString, text);
    QFETCH(QStringList, args);
    QFETCH(QString, expected);
    QCOMPARE(txtOf(text, QStringList{"mark"} + args), expected);
}

void tst_worksheet::markedTextMakesAGapFill()
{
    const QString folder = m_dir.filePath("mark-then-gap");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(writeBytes(folder + "/storia.txt", QByteArray("Il gatto dorme sul divano. Il gatto sogna.")));
    WorksheetRun r = runWorksheet({"mark", "--words", "gatto,divano", folder + "/storia.txt"});
    QCOMPARE(r.exitCode, 0);
    QVERIFY(QFile::exists(folder + "/storia-mark.mrv"));
    r = runWorksheet({"gapfill", "--format", "txt", "-o", "-", folder + "/storia-mark.mrv"});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(sorted(listedWords(utf8(r.out))), sorted({"gatto", "gatto", "divano"}));
}

void tst_worksheet::rtfIsWhatTheEditorSaves()
{
    const QString input = m_dir.filePath("saved.txt");
    QVERIFY(writeBytes(input, readBytes(fixture("gatto.txt"))));
    const WorksheetRun txt = runWorksheet({"gapfill", "--seed", "11", "--format", "txt", "-o", "-", input});
    const WorksheetRun rtf = runWorksheet({"gapfill", "--seed", "11", "-o", "-", input});
    QCOMPARE(rtf.exitCode, 0);
    QVERIFY(rtf.out.startsWith("{\\rtf"));

    // The editor holding the same text writes the same bytes.
    RichTextBox editor;
    editor.setText(utf8(txt.out));
    const QString saved = m_dir.filePath("editor.mrv");
    editor.SaveFile(saved);
    QCOMPARE(rtf.out, readBytes(saved));
}

void tst_worksheet::standardOutputHoldsTheFile()
{
    const QString folder = m_dir.filePath("stdout");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QFile::copy(fixture("gatto.txt"), folder + "/gatto.txt"));
    for (const char *format : {"rtf", "txt"}) {
        const WorksheetRun piped = runWorksheet({"gapfill", "--seed", "2", "--format", format, "-o", "-", folder + "/gatto.txt"});
        const WorksheetRun file = runWorksheet({"gapfill", "--seed", "2", "--format", format, folder + "/gatto.txt"});
        QCOMPARE(piped.exitCode, 0);
        QCOMPARE(file.exitCode, 0);
        const QString written = folder + "/gatto-gapfill" + (QByteArray(format) == "rtf" ? ".mrv" : ".txt");
        QCOMPARE(piped.out, readBytes(written));
    }
    // Nothing was written beside the input for the piped runs.
    QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 3);
}

void tst_worksheet::pdfReadsBack()
{
    const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
    if (pdftotext.isEmpty())
        QSKIP("pdftotext is not installed");
    const QString folder = m_dir.filePath("pdf");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QFile::copy(fixture("gatto.txt"), folder + "/gatto.txt"));
    const WorksheetRun r = runWorksheet({"gapfill", "--format", "pdf", folder + "/gatto.txt"});
    QCOMPARE(r.exitCode, 0);
    const QString pdf = folder + "/gatto-gapfill.pdf";
    QVERIFY(readBytes(pdf).startsWith("%PDF-"));
    QProcess p;
    p.start(pdftotext, {"-layout", pdf, "-"});
    QVERIFY(p.waitForFinished(30000));
    const QString text = utf8(p.readAllStandardOutput());
    QVERIFY2(text.contains(QStringLiteral("Il gatto %1 sul").arg(QString(15, u'.'))), qPrintable(text));
    for (const char *word : {"dorme", "divano", "stanco"})
        QVERIFY2(text.contains(QString::fromUtf8(word)), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("perché")));

    // -o - gives the same document on standard output.
    const WorksheetRun piped = runWorksheet({"gapfill", "--format", "pdf", "-o", "-", folder + "/gatto.txt"});
    QCOMPARE(piped.exitCode, 0);
    QVERIFY(piped.out.startsWith("%PDF-"));
}

// The input's header and footer stay on the sheet, as in the editor after
// an exercise: printed on the PDF's page with its number, written in the RTF.
void tst_worksheet::headersStayOnTheSheet()
{
    const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
    if (pdftotext.isEmpty())
        QSKIP("pdftotext is not installed");
    const QString input = m_dir.filePath(QStringLiteral("intestata-%1.rtf").arg(++m_serial));
    QVERIFY(writeBytes(input, "{\\rtf1\\ansi{\\header\\pard\\qc Scuola Media Dante\\par}"
                              "{\\footer\\pard Pagina {\\field{\\*\\fldinst PAGE}{\\fldrslt 7}}\\par}"
                              "Il gatto dorme sul \\'a7divano\\'a7.\\par}"));
    const WorksheetRun pdf = runWorksheet({"gapfill", "--format", "pdf", "-o", "-", input});
    QCOMPARE(pdf.exitCode, 0);
    const QString file = m_dir.filePath(QStringLiteral("intestata-%1.pdf").arg(m_serial));
    QVERIFY(writeBytes(file, pdf.out));
    QProcess p;
    p.start(pdftotext, {"-layout", file, "-"});
    QVERIFY(p.waitForFinished(30000));
    const QString text = utf8(p.readAllStandardOutput()).simplified();
    QVERIFY2(text.startsWith(QStringLiteral("Scuola Media Dante Il gatto dorme sul")), qPrintable(text));
    QVERIFY2(text.endsWith(QStringLiteral("Pagina 1")), qPrintable(text));

    const WorksheetRun rtf = runWorksheet({"gapfill", "--format", "rtf", "-o", "-", input});
    QCOMPARE(rtf.exitCode, 0);
    QVERIFY(rtf.out.contains("{\\header"));
    QVERIFY(rtf.out.contains("Scuola Media Dante"));
    QVERIFY(rtf.out.contains("{\\footer"));
}

void tst_worksheet::pdfIsWhatTheEditorPrints_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("gap-fill") << "gapfill";
    QTest::newRow("shred") << "shred";
}

// Every word of the program's PDF stands where the editor's Print puts it
// for the same text.
void tst_worksheet::pdfIsWhatTheEditorPrints()
{
    QFETCH(QString, command);
    const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
    if (pdftotext.isEmpty())
        QSKIP("pdftotext is not installed");
    const QString input = m_dir.filePath(QStringLiteral("printed-%1.txt").arg(++m_serial));
    QVERIFY(writeBytes(input, readBytes(fixture("frasi.txt"))));
    const WorksheetRun txt = runWorksheet({command, "--seed", "4", "--format", "txt", "-o", "-", input});
    const WorksheetRun pdf = runWorksheet({command, "--seed", "4", "--format", "pdf", "-o", "-", input});
    QCOMPARE(pdf.exitCode, 0);
    const QString toolPdf = m_dir.filePath(QStringLiteral("printed-%1-tool.pdf").arg(m_serial));
    QVERIFY(writeBytes(toolPdf, pdf.out));

    RichTextBox editor;
    editor.setText(utf8(txt.out));
    const QString editorPdf = m_dir.filePath(QStringLiteral("printed-%1-editor.pdf").arg(m_serial));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(editorPdf);
    editor.SelPrint(&printer);

    // The words with their boxes, page by page; the head (title, dates) apart.
    auto words = [&](const QString &file) {
        QProcess p;
        p.start(pdftotext, {"-bbox", file, "-"});
        p.waitForFinished(30000);
        const QString out = utf8(p.readAllStandardOutput());
        return out.mid(out.indexOf(QStringLiteral("<doc>")));
    };
    const QString printed = words(editorPdf);
    QVERIFY(printed.contains(QStringLiteral("<word")));
    QCOMPARE(words(toolPdf), printed);
}

// RTF and text need no GUI platform: they are made even where none can
// start (here a display platform without a display).
void tst_worksheet::rtfAndTextStartNoPlatform()
{
    const QString input = m_dir.filePath("noplatform.txt");
    QVERIFY(writeBytes(input, readBytes(fixture("gatto.txt"))));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    for (const char *format : {"rtf", "txt"}) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(MIRVO_WORKSHEET_EXE), {"gapfill", "--seed", "1", "--format", format, "-o", "-", input});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        const QByteArray out = p.readAllStandardOutput();
        QVERIFY2(QByteArray(format) == "txt" ? out.contains("Il gatto") : out.startsWith("{\\rtf"), format);
    }
}

void tst_worksheet::linksNoWidgetLibrary()
{
    const QString ldd = QStandardPaths::findExecutable("ldd");
    if (ldd.isEmpty())
        QSKIP("ldd is not installed");
    QProcess p;
    p.start(ldd, {QStringLiteral(MIRVO_WORKSHEET_EXE)});
    QVERIFY(p.waitForFinished(30000));
    const QByteArray libraries = p.readAllStandardOutput();
    QVERIFY2(libraries.contains("libQt6Core"), libraries.constData());
    QVERIFY2(!libraries.contains("libQt6Widgets"), libraries.constData());
    QVERIFY2(!libraries.contains("libQt6PrintSupport"), libraries.constData());
}

void tst_worksheet::pdfAnswerKeyOnItsOwnPage()
{
    const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
    if (pdftotext.isEmpty())
        QSKIP("pdftotext is not installed");
    const QString input = m_dir.filePath("pdfkey.txt");
    QVERIFY(writeBytes(input, readBytes(fixture("frasi.txt"))));
    const WorksheetRun r = runWorksheet({"shred", "--answers", "--format", "pdf", "-o", "-", input});
    QCOMPARE(r.exitCode, 0);
    const QString pdf = m_dir.filePath("pdfkey.pdf");
    QVERIFY(writeBytes(pdf, r.out));
    auto page = [&](int n) {
        QProcess p;
        p.start(pdftotext, {"-f", QString::number(n), "-l", QString::number(n), pdf, "-"});
        p.waitForFinished(30000);
        return utf8(p.readAllStandardOutput());
    };
    QVERIFY(page(1).contains("splende."));
    QVERIFY(!page(1).contains("Soluzioni"));
    QVERIFY(page(2).contains("Soluzioni"));
    QVERIFY(page(2).contains("Il sole splende."));
}

void tst_worksheet::pdfWritingLinesWhole_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("sentences");
    QTest::newRow("one page") << QStringList{} << 3;
    QTest::newRow("two pages") << QStringList{} << 24;
    QTest::newRow("with the key on a page of its own") << QStringList{"--answers"} << 24;
}

void tst_worksheet::pdfWritingLinesWhole()
{
    QFETCH(QStringList, args);
    QFETCH(int, sentences);
    const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
    if (pdftotext.isEmpty())
        QSKIP("pdftotext is not installed");
    QString text;
    for (int i = 0; i < sentences; ++i)
        text += QStringLiteral("La frase %1 parla del gatto che dorme sul divano. ").arg(i);
    const QString input = m_dir.filePath(QStringLiteral("righe-%1.txt").arg(++m_serial));
    QVERIFY(writeBytes(input, text.toUtf8()));
    const WorksheetRun r = runWorksheet(QStringList{"shred", "--format", "pdf", "-o", "-"} + args + QStringList{input});
    QCOMPARE(r.exitCode, 0);
    const QString pdf = m_dir.filePath(QStringLiteral("righe-%1.pdf").arg(m_serial));
    QVERIFY(writeBytes(pdf, r.out));
    QProcess p;
    p.start(pdftotext, {"-layout", pdf, "-"});
    QVERIFY(p.waitForFinished(30000));
    const QString printed = utf8(p.readAllStandardOutput());
    // Each writing line on one line of the page, all 68 underscores of it.
    int lines = 0;
    for (const QString &line : printed.split(u'\n')) {
        if (!line.contains(u'_'))
            continue;
        QCOMPARE(line.trimmed(), Line68);
        ++lines;
    }
    QCOMPARE(lines, sentences + 1);
    QCOMPARE(printed.count(QStringLiteral("gatto")), sentences * (args.contains("--answers") ? 2 : 1));
}

void tst_worksheet::refusals_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("message");
    QTest::newRow("27 marked words") << "gapfill" << markedWords(27).toUtf8() << "più di 26 parole segnate";
    QTest::newRow("26 marked words are fine") << "gapfill" << markedWords(26).toUtf8() << "";
    QTest::newRow("a sentence of 27 items, named by its first words")
        << "shred" << (sentenceOf(3, "Breve") + " " + sentenceOf(26, "Lunga")).toUtf8()
        << "la frase 2 («Lunga parola1 parola2 parola3 parola4 parola5…») ha 27 parole";
    QTest::newRow("26 items are fine") << "shred" << sentenceOf(26).toUtf8() << "";
    QTest::newRow("binary data") << "gapfill" << QByteArray("PK\x03\x04\0\0\x14\0", 8) << "né RTF né testo";
    QTest::newRow("control characters") << "shred" << QByteArray("testo\x01\x02.") << "né RTF né testo";
}

void tst_worksheet::refusals()
{
    QFETCH(QString, command);
    QFETCH(QByteArray, data);
    QFETCH(QString, message);
    const QString folder = m_dir.filePath(QStringLiteral("refuse-%1").arg(++m_serial));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(writeBytes(folder + "/compito.txt", data));
    const WorksheetRun r = runWorksheet({command, folder + "/compito.txt"});
    QVERIFY(r.finished);
    if (message.isEmpty()) {
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.err, QString());
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 2);
        return;
    }
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(folder + "/compito.txt: "), qPrintable(r.err));
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{"compito.txt"});
}

// A FIFO or a device is refused at once with a clear line, never opened for
// reading: what a writer put into the FIFO is still there afterwards.
void tst_worksheet::specialFilesRefusedUnread_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("FIFO without a writer") << "fifo";
    QTest::newRow("FIFO with a writer") << "fifo with writer";
    QTest::newRow("endless device") << "/dev/zero";
    QTest::newRow("empty device") << "/dev/null";
}

void tst_worksheet::specialFilesRefusedUnread()
{
#ifndef Q_OS_UNIX
    QSKIP("FIFOs and devices of this kind are Unix ones");
#else
    QFETCH(QString, kind);
    QString input = kind;
    int fifo = -1;
    if (kind.startsWith(QLatin1String("fifo"))) {
        input = m_dir.filePath(QStringLiteral("tubo-%1.txt").arg(++m_serial));
        QCOMPARE(::mkfifo(QFile::encodeName(input).constData(), 0600), 0);
        if (kind.endsWith(QLatin1String("writer"))) {
            // Open for both ends, so that neither open waits; the data stays
            // in the pipe until someone reads it.
            fifo = ::open(QFile::encodeName(input).constData(), O_RDWR | O_NONBLOCK);
            QVERIFY(fifo >= 0);
            QCOMPARE(::write(fifo, "Il gatto dorme.", 15), ssize_t(15));
        }
    } else if (!QFile::exists(kind)) {
        QSKIP("no such device here");
    }
    const QString folder = m_dir.filePath(QStringLiteral("special-%1").arg(++m_serial));
    QVERIFY(QDir().mkpath(folder));
    const WorksheetRun r = runWorksheet({"gapfill", "--output", folder, input}, {}, 20000);
    QByteArray left(64, '\0');
    const ssize_t got = fifo >= 0 ? ::read(fifo, left.data(), left.size()) : 0;
    if (fifo >= 0)
        ::close(fifo);
    QVERIFY2(r.finished, "the program did not return");
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.err, "mirvo-worksheet: " + input + QStringLiteral(": non è un file regolare (una FIFO, un socket o un dispositivo): non lo "
                                           "leggo\n"));
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList());
    if (fifo >= 0)
        QCOMPARE(left.left(qMax<ssize_t>(got, 0)), QByteArray("Il gatto dorme."));
#endif
}

// A file beyond the limit is refused from its size, without reading it.
void tst_worksheet::tooLargeFileRefused()
{
    const QString input = m_dir.filePath(QStringLiteral("enorme-%1.txt").arg(++m_serial));
    {
        QFile f(input);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Sparse: the size is there, the disk space is not used.
        QVERIFY(f.resize(qint64(512) * 1024 * 1024 + 1));
    }
    const WorksheetRun r = runWorksheet({"gapfill", input});
    QFile::remove(input);
    QVERIFY(r.finished);
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.err, "mirvo-worksheet: " + input + QStringLiteral(": il file è troppo grande (il massimo è 512 MB)\n"));
}

// A damaged file that lost text still makes its sheet, with a warning.
void tst_worksheet::lostTextIsAWarning()
{
    const QString folder = m_dir.filePath(QStringLiteral("lost-%1").arg(++m_serial));
    QVERIFY(QDir().mkpath(folder));
    const QString input = folder + QStringLiteral("/rotto.mrv");
    QVERIFY(writeBytes(input, "{\\rtf1\\ansi Il gatto dorme {\\*\\pict\\bin900 ab} sul divano.}"));
    const WorksheetRun r = runWorksheet({"shred", "--seed", "1", input});
    QVERIFY(r.finished);
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.err, "mirvo-worksheet: " + input
                 + QStringLiteral(": attenzione: il file è danneggiato o incompleto, una parte del testo potrebbe "
                                  "mancare\n"));
    QVERIFY(QFile::exists(folder + QStringLiteral("/rotto-shred.mrv")));
}

// Memory that runs out while a file is read or its sheet made refuses that
// file with a line that says so; nothing of std::bad_alloc reaches the user.
void tst_worksheet::outOfMemoryIsARefusal()
{
#ifndef Q_OS_UNIX
    QSKIP("needs an address-space limit");
#else
    const QString folder = m_dir.filePath(QStringLiteral("memory-%1").arg(++m_serial));
    QVERIFY(QDir().mkpath(folder));
    const QString input = folder + QStringLiteral("/lungo.txt");
    {
        QByteArray line;
        for (int i = 0; i < 39; ++i)
            line += "a ";
        line += "\r\n";
        QFile f(input);
        QVERIFY(f.open(QIODevice::WriteOnly));
        for (int i = 0; i < 750000; ++i)
            QCOMPARE(f.write(line), qint64(line.size()));
    }
    QProcess p;
    // 300 MB of address space in all: the program starts in well under
    // 100 MB, and the 60 MB text alone takes 120 MB once decoded.
    p.setChildProcessModifier([] {
        rlimit limit{};
        limit.rlim_cur = limit.rlim_max = rlim_t(300) * 1024 * 1024;
        setrlimit(RLIMIT_AS, &limit);
    });
    p.start(QStringLiteral(MIRVO_WORKSHEET_EXE), {QStringLiteral("gapfill"), input});
    QVERIFY(p.waitForFinished(120000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    QFile::remove(input);
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 1);
    QVERIFY2(err.contains(input + QStringLiteral(": la memoria non basta")), qPrintable(err));
    QVERIFY2(!err.contains(QStringLiteral("bad_alloc")) && !err.contains(QStringLiteral("errore inatteso")),
             qPrintable(err));
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList());
#endif
}

void tst_worksheet::refusedFilesDoNotStopTheBatch()
{
    const QString folder = m_dir.filePath("mixed");
    QVERIFY(QDir().mkpath(folder + "/sub"));
    QVERIFY(QFile::copy(fixture("gatto.txt"), folder + "/a.txt"));
    QVERIFY(writeBytes(folder + "/b.txt", markedWords(30).toUtf8()));
    QVERIFY(QFile::copy(fixture("gatto.txt"), folder + "/c.txt"));
    // Same name as a.txt: its output would land on a-gapfill.mrv again.
    QVERIFY(QFile::copy(fixture("gatto.rtf"), folder + "/a.rtf"));
    const WorksheetRun r = runWorksheet({"gapfill", folder + "/a.txt", folder + "/b.txt", folder + "/manca.txt",
                                         folder + "/sub", folder + "/c.txt", folder + "/a.rtf"});
    QCOMPARE(r.exitCode, 1);
    QVERIFY(QFile::exists(folder + "/a-gapfill.mrv"));
    QVERIFY(QFile::exists(folder + "/c-gapfill.mrv"));
    QVERIFY(!QFile::exists(folder + "/b-gapfill.mrv"));
    QVERIFY2(r.err.contains(folder + "/manca.txt: il file non esiste"), qPrintable(r.err));
    QVERIFY2(r.err.contains(folder + "/sub: è una cartella"), qPrintable(r.err));
    QVERIFY2(r.err.contains(folder + "/a.rtf: " + QDir::toNativeSeparators(folder + "/a-gapfill.mrv") + " è già stato scritto"), qPrintable(r.err));
    QVERIFY2(r.err.contains("4 file su 6 rifiutati"), qPrintable(r.err));
    // The name stays a.txt's: a.rtf did not replace its worksheet.
    QVERIFY(readBytes(folder + "/a-gapfill.mrv").contains("stanco"));
    QVERIFY(!readBytes(folder + "/a-gapfill.mrv").contains("sogna"));

    // An input of the batch is never overwritten by another's output.
    const WorksheetRun again = runWorksheet({"gapfill", "--force", folder + "/c.txt", folder + "/c-gapfill.mrv"});
    QCOMPARE(again.exitCode, 1);
    QVERIFY2(again.err.contains("è uno dei file da leggere"), qPrintable(again.err));
}

void tst_worksheet::existingOutputKeptWithoutForce()
{
    const QString folder = m_dir.filePath("exists");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QFile::copy(fixture("gatto.txt"), folder + "/gatto.txt"));
    QVERIFY(writeBytes(folder + "/gatto-gapfill.mrv", "vecchio"));
    const WorksheetRun r = runWorksheet({"gapfill", folder + "/gatto.txt"});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(QDir::toNativeSeparators(folder + "/gatto-gapfill.mrv") + " esiste già (--force"), qPrintable(r.err));
    QCOMPARE(readBytes(folder + "/gatto-gapfill.mrv"), QByteArray("vecchio"));
}

void tst_worksheet::forceReplacesAtomically()
{
#ifndef Q_OS_UNIX
    QSKIP("needs hard links");
#else
    const QString folder = m_dir.filePath("force");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QFile::copy(fixture("gatto.txt"), folder + "/gatto.txt"));
    const QString out = folder + "/gatto-gapfill.txt";
    QVERIFY(writeBytes(out, "vecchio"));
    // A second name for the old file: an in-place rewrite would change it too,
    // a new file put in place of the old one leaves it as it was.
    QCOMPARE(::link(QFile::encodeName(out).constData(), QFile::encodeName(folder + "/collegamento").constData()), 0);
    const WorksheetRun r = runWorksheet({"gapfill", "--force", "--format", "txt", folder + "/gatto.txt"});
    QCOMPARE(r.exitCode, 0);
    QVERIFY(utf8(readBytes(out)).startsWith("Il gatto ..."));
    QCOMPARE(readBytes(folder + "/collegamento"), QByteArray("vecchio"));
    // No temporary file is left behind.
    QCOMPARE(sorted(QDir(folder).entryList(QDir::Files)), sorted({"collegamento", "gatto-gapfill.txt", "gatto.txt"}));
#endif
}

void tst_worksheet::failedWriteKeepsTheOldFile()
{
    // The output's name is taken by a folder, which no file can replace.
    const QString folder = m_dir.filePath("blocked");
    QVERIFY(QDir().mkpath(folder + "/gatto-gapfill.mrv"));
    QVERIFY(writeBytes(folder + "/gatto-gapfill.mrv/dentro", "resta"));
    QVERIFY(QFile::copy(fixture("gatto.txt"), folder + "/gatto.txt"));
    const WorksheetRun r = runWorksheet({"gapfill", "--force", folder + "/gatto.txt"});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(folder + "/gatto.txt: impossibile scrivere " + QDir::toNativeSeparators(folder + "/gatto-gapfill.mrv")), qPrintable(r.err));
    QCOMPARE(readBytes(folder + "/gatto-gapfill.mrv/dentro"), QByteArray("resta"));
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{"gatto.txt"});
}

namespace {

// A small tmpfs mounted on a folder for the life of the object.
class SmallDisk {
public:
    explicit SmallDisk(const QString &folder) : m_folder(folder)
    {
        QDir().mkpath(folder);
        QProcess mount;
        mount.start(QStringLiteral("mount"), {"-t", "tmpfs", "-o", "size=64k", "tmpfs", folder});
        m_mounted = mount.waitForFinished(10000) && mount.exitStatus() == QProcess::NormalExit && mount.exitCode() == 0;
        if (!m_mounted)
            m_why = QString::fromLocal8Bit(mount.readAllStandardError()).trimmed();
    }
    ~SmallDisk()
    {
        if (m_mounted)
            QProcess::execute(QStringLiteral("umount"), {m_folder});
    }
    bool mounted() const { return m_mounted; }
    QString why() const { return m_why; }

    // Writes a file that takes every byte left.
    bool fill() const
    {
        QFile filler(m_folder + "/riempitivo");
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return false;
        const QByteArray block(512, 'x');
        while (filler.write(block) == block.size()) {
        }
        // A last few bytes, in case a block no longer fitted.
        while (filler.write("x", 1) == 1) {
        }
        return true;
    }

private:
    QString m_folder;
    bool m_mounted = false;
    QString m_why;
};

} // namespace

void tst_worksheet::fullDiskKeepsTheOldFile_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("repeat"); // copies of the text in the input
    // A small sheet stays in the write buffer until the file is closed.
    QTest::newRow("a small text sheet") << "gapfill" << "txt" << 1;
    QTest::newRow("a small RTF sheet") << "gapfill" << "rtf" << 1;
    QTest::newRow("a sheet larger than the disk") << "shred" << "txt" << 1000;
}

void tst_worksheet::fullDiskKeepsTheOldFile()
{
#ifndef Q_OS_LINUX
    QSKIP("mounts a tmpfs");
#else
    QFETCH(QString, command);
    QFETCH(QString, format);
    QFETCH(int, repeat);
    const QString input = m_dir.filePath(QStringLiteral("pieno-%1.txt").arg(++m_serial));
    QVERIFY(writeBytes(input, readBytes(fixture(command == "gapfill" ? "gatto.txt" : "frasi.txt")).repeated(repeat)));
    const SmallDisk disk(m_dir.filePath(QStringLiteral("disco-%1").arg(m_serial)));
    if (!disk.mounted())
        QSKIP(qPrintable("cannot mount a small tmpfs to fill up: " + disk.why()));
    const QString out = m_dir.filePath(QStringLiteral("disco-%1").arg(m_serial));
    const QString sheet = QFileInfo(input).completeBaseName() + u'-' + command + (format == "txt" ? ".txt" : ".mrv");
    const QByteArray earlier = "la scheda di prima\r\n";
    QVERIFY(writeBytes(out + u'/' + sheet, earlier));
    QVERIFY(disk.fill());

    const WorksheetRun r = runWorksheet({command, "--force", "--format", format, "--output", out, input});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(input + ": impossibile scrivere " + QDir::toNativeSeparators(out + u'/' + sheet) + ": "),
             qPrintable(r.err));
    QCOMPARE(readBytes(out + u'/' + sheet), earlier);
    QCOMPARE(sorted(QDir(out).entryList(QDir::Files | QDir::Hidden)), sorted({sheet, "riempitivo"}));
    QCOMPARE(utf8(r.out), "nessuna scheda scritta\n");
#endif
}

void tst_worksheet::outputDirectory()
{
    const QString folder = m_dir.filePath("outdir");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QFile::copy(fixture("frasi.txt"), folder + "/frasi.txt"));
    QVERIFY(QFile::copy(fixture("gatto.rtf"), folder + "/gatto.rtf"));
    const WorksheetRun r = runWorksheet({"shred", "--output", folder + "/schede/nuove", "--format", "pdf",
                                         folder + "/frasi.txt", folder + "/gatto.rtf"});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(sorted(QDir(folder + "/schede/nuove").entryList(QDir::Files)), sorted({"frasi-shred.pdf", "gatto-shred.pdf"}));
    QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 2);
}

void tst_worksheet::usageErrors_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    const QString f = fixture("gatto.txt");
    QTest::newRow("nothing") << QStringList{} << "manca il comando";
    QTest::newRow("unknown command") << QStringList{"riempi", f} << "comando sconosciuto: riempi";
    QTest::newRow("no file") << QStringList{"gapfill", "--seed", "1"} << "nessun file";
    QTest::newRow("unknown option") << QStringList{"gapfill", "--colore", f} << "opzione sconosciuta: --colore";
    QTest::newRow("option without its value") << QStringList{"gapfill", f, "--seed"} << "--seed vuole un valore";
    QTest::newRow("unknown format") << QStringList{"gapfill", "--format", "doc", f} << "formato sconosciuto: doc";
    QTest::newRow("seed not a number") << QStringList{"gapfill", "--seed", "abc", f} << "--seed vuole un numero";
    QTest::newRow("negative seed") << QStringList{"gapfill", "--seed", "-1", f} << "--seed vuole un numero";
    QTest::newRow("seed too large") << QStringList{"gapfill", "--seed", "18446744073709551616", f} << "--seed vuole un numero";
    QTest::newRow("no versions") << QStringList{"shred", "--versions", "0", f} << "--versions vuole un numero da 1 a 26";
    QTest::newRow("27 versions") << QStringList{"shred", "--versions=27", f} << "--versions vuole un numero da 1 a 26";
    QTest::newRow("-o - with two files") << QStringList{"gapfill", "-o", "-", f, f} << "un solo foglio";
    QTest::newRow("-o - with versions") << QStringList{"gapfill", "-o-", "--versions", "2", f} << "un solo foglio";
    QTest::newRow("mark without words") << QStringList{"mark", f} << "--words";
    QTest::newRow("mark with a word of two") << QStringList{"mark", "--words", "il gatto", f} << "non è una parola sola";
    QTest::newRow("mark with an empty word") << QStringList{"mark", "--words", "a,,b", f} << "è vuota";
    QTest::newRow("mark with answers") << QStringList{"mark", "--words", "a", "--answers", f} << "--answers non vale per mark";
    QTest::newRow("words for a gap-fill") << QStringList{"gapfill", "--words", "a", f} << "--words vale solo per mark";
    QTest::newRow("a flag with a value") << QStringList{"gapfill", "--force=yes", f} << "non vuole un valore";
    QTest::newRow("--strict for a shredding") << QStringList{"shred", "--strict", f} << "--strict vale solo per gapfill";
}

void tst_worksheet::usageErrors()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    const WorksheetRun r = runWorksheet(args, m_dir.path());
    QCOMPARE(r.exitCode, 2);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QVERIFY(r.err.contains("--help"));
    QVERIFY(r.out.isEmpty());
    QVERIFY(!QFile::exists(QString(MIRVO_TEST_DATA) + "/gatto-gapfill.mrv"));
}

void tst_worksheet::helpDocumentsEveryOption()
{
    for (const char *flag : {"--help", "-h"}) {
        const WorksheetRun r = runWorksheet({"gapfill", flag});
        QCOMPARE(r.exitCode, 0);
        const QString help = utf8(r.out);
        QVERIFY(help.startsWith("Uso: mirvo-worksheet"));
        for (const char *name : {"gapfill", "shred", "mark", "--format", "--output", "-o -", "--seed", "--versions",
                                 "--answers", "--words", "--again", "--strict", "--force", "--help", "splitmix64", "*parola*",
                                 "-gapfill.mrv", "Codici di uscita", ".docx", ".odt"})
            QVERIFY2(help.contains(QString::fromUtf8(name)), name);
    }
}

void tst_worksheet::sampleTexts()
{
    const QString samples = QStringLiteral(MIRVO_SHARED_DIR "/samples");
    if (!QFile::exists(samples + "/giornata-segnata.txt") || !QFile::exists(samples + "/giornata.txt"))
        QSKIP("the shared sample texts are not here");
    const QString folder = m_dir.filePath("samples");
    QVERIFY(QDir().mkpath(folder));
    WorksheetRun r = runWorksheet({"gapfill", "--output", folder, "--format", "txt", samples + "/giornata-segnata.txt"});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(sorted(listedWords(utf8(readBytes(folder + "/giornata-segnata-gapfill.txt")))),
             sorted({"sole", "spiaggia", "felici", "panini", "mare", "pazienza", "fiumi", "nonno", "caldo"}));
    r = runWorksheet({"shred", "--answers", "--output", folder, "--format", "txt", samples + "/giornata.txt"});
    QCOMPARE(r.exitCode, 0);
    const QString key = utf8(readBytes(folder + "/giornata-shred.txt")).section("\r\nSoluzioni\r\n", 1);
    QVERIFY2(key.contains("I bambini corrono verso l'acqua e ridono felici."), qPrintable(key));
}

void tst_worksheet::gapFillFromHtml()
{
    // The marked word in bold is a gap like any other.
    const QString folder = m_dir.filePath("html-gapfill");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(writeBytes(folder + "/pagina.html", "<p>Il gatto <b>§dorme§</b> sul <i>§divano§</i> .</p>"));
    const WorksheetRun r = runWorksheet({"gapfill", "--answers", "--format", "txt", folder + "/pagina.html"});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.err, QString());
    const QString sheet = utf8(readBytes(folder + "/pagina-gapfill.txt"));
    QVERIFY2(sheet.startsWith(QStringLiteral("Il gatto %1 sul %2 .").arg(QString(15, u'.'), QString(18, u'.'))),
             qPrintable(sheet));
    QVERIFY(sheet.endsWith("Soluzioni" + CrLf + "Il gatto *dorme* sul *divano* ."));
}

void tst_worksheet::readmeExample()
{
    // The commands of the README's example, run in order in a folder with
    // two texts, as a shell would (patterns expanded when the line runs).
    const QString readme = utf8(readBytes(MIRVO_README));
    const qsizetype section = readme.indexOf("## Many worksheets at once");
    QVERIFY(section >= 0);
    const qsizetype start = readme.indexOf("```sh\n", section) + 6;
    const QString block = readme.mid(start, readme.indexOf("```", start) - start);
    QStringList commands;
    for (const QString &line : block.split(u'\n', Qt::SkipEmptyParts))
        commands << line.section(QStringLiteral("  #"), 0, 0).trimmed();
    QCOMPARE(commands.size(), 3);

    const QString folder = m_dir.filePath("readme");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(writeBytes(folder + "/storia.txt", "Il gatto dorme sul divano. Il cane guarda il gatto e il divano."));
    QVERIFY(QFile::copy(fixture("frasi.txt"), folder + "/frasi.txt"));
    for (const QString &command : commands) {
        QStringList args = command.split(u' ', Qt::SkipEmptyParts);
        QCOMPARE(args.takeFirst(), QStringLiteral("mirvo-worksheet"));
        QStringList expanded;
        for (const QString &arg : args)
            expanded += arg.contains(u'*') ? QDir(folder).entryList({arg}, QDir::Files, QDir::Name) : QStringList{arg};
        const WorksheetRun r = runWorksheet(expanded, folder);
        QVERIFY2(r.exitCode == 0, qPrintable(command + ": " + r.err));
    }
    RichTextBox marked;
    marked.LoadFile(folder + "/storia-mark.mrv");
    QVERIFY(marked.Text().contains(QStringLiteral("§gatto§")));
    QVERIFY(readBytes(folder + "/storia-mark-gapfill.pdf").startsWith("%PDF-"));
    const QStringList sheets = QDir(folder + "/schede").entryList(QDir::Files, QDir::Name);
    QCOMPARE(sheets, QStringList({"frasi-shred-A.mrv", "frasi-shred-B.mrv", "frasi-shred-C.mrv", "storia-shred-A.mrv",
                                  "storia-shred-B.mrv", "storia-shred-C.mrv"}));
    // The sentence exercises hold the words, not the gap markers.
    for (const QString &sheet : sheets) {
        RichTextBox box;
        box.LoadFile(folder + "/schede/" + sheet);
        QVERIFY2(!box.Text().contains(QStringLiteral("§")), qPrintable(sheet));
    }
}

QTEST_MAIN(tst_worksheet)
#include "tst_worksheet.moc"
