// LoadFile, SaveFile and SelPrint on real files in a temporary folder and a
// real PDF read back with pdftotext.
#include "document/RichTextBox.h"
#include "docfile/DocumentFile.h"
#include "docfile/RtfAdapter.h"
#include "TestFiles.h"
#include "exercise/Engine.h"
#include "DocumentTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageSize>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <memory>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using exercise::ControlError;

namespace {

void writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(data), data.size());
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// A control holding "vecchio testo" with "vecchio" bold and centred.
void fillOld(RichTextBox &box)
{
    box.setText("vecchio testo");
    select(box, 0, 7);
    box.setSelBold(true);
    box.setSelAlignment(2);
}

void verifyOld(RichTextBox &box)
{
    QCOMPARE(box.Text(), QString("vecchio testo"));
    select(box, 0, 7);
    QCOMPARE(box.SelBold(), std::optional<bool>(true));
    QCOMPARE(box.SelAlignment(), std::optional<int>(2));
}

QString utf16(const char16_t *s) { return QString::fromUtf16(s); }

// The PDF's text as pdftotext -layout places it; empty when it cannot run.
QString pdfLayoutText(const QString &pdf)
{
    QProcess p;
    p.start(QStandardPaths::findExecutable("pdftotext"), {"-layout", pdf, "-"});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

void printToFile(RichTextBox &box, const QString &pdf, QPageSize::PageSizeId paper)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setPageSize(QPageSize(paper));
    box.SelPrint(&printer);
}

} // namespace

class tst_DocumentFiles : public QObject {
    Q_OBJECT
private slots:
    void saveAndLoadRtf();
    void openedFileGivesTheDefaultFont();
    void saveReplacesLongerFile();
    void pageKeptThroughOpenAndSave();
    void loadPlainText_data();
    void loadPlainText();
    void loadSharedSample();
    void decodingFixtures_data();
    void decodingFixtures();
    void refusedFiles_data();
    void refusedFiles();
    void readRefusals_data();
    void readRefusals();
    void readStopsAtLimit();
    void readNotesLostText_data();
    void readNotesLostText();
    void saveIntoReadOnlyFolder();
    void failedWriteKeepsOldFile_data();
    void failedWriteKeepsOldFile();
    void saveIntoMissingFolder();
    void printToPdf_data();
    void printToPdf();
    void printWithoutPrinter();
    void writingLinesPrintWhole_data();
    void writingLinesPrintWhole();
    void pieceWiderThanThePagePrintsSmaller();
    void textWithoutWidePiecesPrintsAsQtPrints_data();
    void textWithoutWidePiecesPrintsAsQtPrints();
};

void tst_DocumentFiles::saveAndLoadRtf()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("lezione.mrv");
    RichTextBox box;
    box.setText(QString::fromUtf16(u"Il gatto \u00e8 nero\r\nseconda riga\tcon tab"));
    select(box, 9, 15);            // "è nero"
    box.setSelBold(true);
    select(box, 20, 20);
    box.setSelAlignment(1);
    box.SaveFile(path);
    const QByteArray data = readFile(path);
    QVERIFY2(data.startsWith("{\\rtf"), data.constData());

    RichTextBox other;
    other.setText("da sostituire");
    other.LoadFile(path);
    QCOMPARE(other.Text(), box.Text());
    select(other, 9, 15);
    QCOMPARE(other.SelBold(), std::optional<bool>(true));
    select(other, 0, 8);
    QCOMPARE(other.SelBold(), std::optional<bool>(false));
    select(other, 20, 20);
    QCOMPARE(other.SelAlignment(), std::optional<int>(1));
    select(other, 2, 2);
    QCOMPARE(other.SelAlignment(), std::optional<int>(0));
    // Loading is one step of the undo history, after the text assigned
    // before it: Undo goes back to that text, Redo to the file's content.
    const QString loaded = other.Text();
    other.document()->undo();
    QCOMPARE(other.Text(), QString("da sostituire"));
    other.document()->undo();
    QCOMPARE(other.Text(), QString());
    QVERIFY(!other.document()->isUndoAvailable());
    other.document()->redo();
    other.document()->redo();
    QCOMPARE(other.Text(), loaded);
}

// An opened file's own font and size of most of its text are the editor's
// default font, and go with the content through Undo and Redo; assigned text
// is in the initial font again.
void tst_DocumentFiles::openedFileGivesTheDefaultFont()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("scheda.rtf");
    QVERIFY(testfiles::writeBytes(path, "{\\rtf1\\ansi\\deff1{\\fonttbl{\\f0 Arial;}{\\f1 Times New Roman;}}"
                                        "il testo del file {\\f0\\fs40 grande}\\par}"));
    RichTextBox box;
    box.setText("assegnato");
    const auto font = [&box] {
        const QFont f = box.document()->defaultFont();
        return std::pair(f.family(), f.pointSizeF());
    };
    const auto initial = std::pair(QStringLiteral("Arial"), 14.25);
    const auto file = std::pair(QStringLiteral("Times New Roman"), 12.0);
    QCOMPARE(font(), initial);
    box.LoadFile(path);
    QCOMPARE(font(), file);
    const rtf::Document m = ToModel(*box.document());
    QCOMPARE(m.formats.at(m.runs.at(0).format).font, file.first);
    QCOMPARE(m.formats.at(m.runs.at(1).format).sizePt, 20.0);
    box.document()->undo();
    QCOMPARE(box.Text(), QString("assegnato"));
    QCOMPARE(font(), initial);
    box.document()->redo();
    QCOMPARE(font(), file);
    box.setText("esercizio");
    QCOMPARE(box.Text(), QString("esercizio"));
    QCOMPARE(font(), initial);
    box.document()->undo();
    QCOMPARE(box.Text(), QString("il testo del file grande"));
    QCOMPARE(font(), file);
}

// The paper and margins an opened file gives are saved again, and text
// assigned later (an exercise) drops them with the rest of the formatting.
void tst_DocumentFiles::pageKeptThroughOpenAndSave()
{
    QTemporaryDir dir;
    const QString in = dir.filePath("pagina.rtf");
    writeFile(in, "{\\rtf1\\ansi\\paperw11906\\paperh16838\\margl1134\\margr567\\margt567\\margb567 ciao\\par}");
    RichTextBox box;
    box.LoadFile(in);
    const QString saved = dir.filePath("salvato.mrv");
    box.SaveFile(saved);
    const QByteArray data = readFile(saved);
    for (const char *word : {"\\paperw11906", "\\paperh16838", "\\margl1134", "\\margr567", "\\margt567", "\\margb567"})
        QVERIFY2(data.contains(word), word);

    box.setText("esercizio");
    box.SaveFile(saved);
    QVERIFY(!readFile(saved).contains("\\paperw"));
}

void tst_DocumentFiles::saveReplacesLongerFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("testo.mrv");
    writeFile(path, QByteArray(100000, 'x'));
    RichTextBox box;
    box.setText("corto");
    box.SaveFile(path);
    const QByteArray data = readFile(path);
    QVERIFY(data.size() < 10000);
    QVERIFY(!data.contains("xxx"));
    RichTextBox back;
    back.LoadFile(path);
    QCOMPARE(back.Text(), QString("corto"));
    // No temporary file is left beside it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList({"testo.mrv"}));
}

void tst_DocumentFiles::loadPlainText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("ASCII with CR LF") << QByteArray("uno\r\ndue") << "uno\r\ndue";
    QTest::newRow("UTF-8 without BOM, LF breaks") << QByteArray("perch\xc3\xa9\ncitt\xc3\xa0\n")
                                                  << utf16(u"perch\u00e9\r\ncitt\u00e0\r\n");
    QTest::newRow("UTF-8 with BOM") << QByteArray("\xef\xbb\xbf\xc3\xa8 vero") << utf16(u"\u00e8 vero");
    QTest::newRow("UTF-16 LE with BOM") << QByteArray("\xff\xfe" "c\0i\0t\0t\0\xe0\0", 12) << utf16(u"citt\u00e0");
    QTest::newRow("UTF-16 BE with BOM") << QByteArray("\xfe\xff\0s\0\xec", 6) << utf16(u"s\u00ec");
    QTest::newRow("Windows-1252") << QByteArray("perch\xe9 \x80 5 \x93virgolette\x94\r\nfine")
                                  << utf16(u"perch\u00e9 \u20ac 5 \u201cvirgolette\u201d\r\nfine");
    QTest::newRow("empty file") << QByteArray() << "";
    QTest::newRow("looks like braces, not RTF") << QByteArray("{\\b non rtf}") << "{\\b non rtf}";
}

void tst_DocumentFiles::loadPlainText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QTemporaryDir dir;
    const QString path = dir.filePath("testo.txt");
    writeFile(path, bytes);
    RichTextBox box;
    fillOld(box);
    box.LoadFile(path);
    QCOMPARE(box.Text(), text);
    // Plain text comes in with the default format.
    box.selectAll();
    QCOMPARE(box.SelBold(), std::optional<bool>(false));
}

void tst_DocumentFiles::loadSharedSample()
{
    const QString path = QStringLiteral(MIRVO_SHARED_DIR "/samples/giornata.txt");
    if (!QFile::exists(path))
        QSKIP("shared samples not present");
    RichTextBox box;
    box.LoadFile(path);
    QVERIFY(!box.Text().isEmpty());
    QVERIFY(!box.Text().contains(QChar::ReplacementCharacter));
}

void tst_DocumentFiles::decodingFixtures_data()
{
    QTest::addColumn<QString>("path");
    const QDir dir(QStringLiteral(MIRVO_TEST_DATA "/decoding"));
    const QStringList files = dir.entryList({QStringLiteral("*.bin")}, QDir::Files);
    QVERIFY(!files.isEmpty());
    for (const QString &name : files)
        QTest::newRow(qPrintable(name)) << dir.filePath(name);
}

// Each fixture opens with exactly the text beside it, or is refused.
void tst_DocumentFiles::decodingFixtures()
{
    QFETCH(QString, path);
    const QString expectedFile = path.chopped(4) + QStringLiteral(".txt");
    RichTextBox box;
    fillOld(box);
    if (!QFile::exists(expectedFile)) {
        QVERIFY_THROWS_EXCEPTION(ControlError, box.LoadFile(path));
        verifyOld(box);
        return;
    }
    box.LoadFile(path);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    QCOMPARE(box.Text(), QString(utf8(readFile(expectedFile))));
}

void tst_DocumentFiles::refusedFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("create");
    QTest::newRow("missing file") << QByteArray() << false;
    QTest::newRow("NUL bytes") << QByteArray("testo\0binario", 13) << true;
    QTest::newRow("PNG picture") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) << true;
    QTest::newRow("control characters") << QByteArray("ab\x01\x02\x03\x04") << true;
    QTest::newRow("byte Windows-1252 leaves undefined") << QByteArray("abc\x81") << true;
    QTest::newRow("UTF-8 BOM with invalid bytes") << QByteArray("\xef\xbb\xbf\xff\xfe") << true;
    QTest::newRow("UTF-16 BOM with NUL characters") << QByteArray("\xff\xfe" "a\0\0\0", 6) << true;
}

void tst_DocumentFiles::refusedFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, create);
    QTemporaryDir dir;
    const QString path = dir.filePath("dati.bin");
    if (create)
        writeFile(path, bytes);
    RichTextBox box;
    fillOld(box);
    QVERIFY_THROWS_EXCEPTION(ControlError, box.LoadFile(path));
    verifyOld(box);
    // A folder is no file either.
    QVERIFY_THROWS_EXCEPTION(ControlError, box.LoadFile(dir.path()));
    verifyOld(box);
}

// The file layer's refusals, each with the reason the teacher is told.
void tst_DocumentFiles::readRefusals_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("reason");
    QTest::newRow("missing") << "missing" << int(docfile::FileError::Failed);
    QTest::newRow("folder") << "folder" << int(docfile::FileError::NotAFile);
    QTest::newRow("FIFO") << "fifo" << int(docfile::FileError::NotAFile);
    QTest::newRow("endless device") << "/dev/zero" << int(docfile::FileError::NotAFile);
    QTest::newRow("beyond the limit by its size") << "large" << int(docfile::FileError::TooLarge);
    QTest::newRow("binary") << "binary" << int(docfile::FileError::NotText);
}

void tst_DocumentFiles::readRefusals()
{
    QFETCH(QString, kind);
    QFETCH(int, reason);
    QTemporaryDir dir;
    QString path = dir.filePath("file");
    if (kind == "folder") {
        path = dir.path();
    } else if (kind == "fifo") {
#ifdef Q_OS_UNIX
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
#else
        QSKIP("no FIFO here");
#endif
    } else if (kind.startsWith('/')) {
        if (!QFile::exists(kind))
            QSKIP("no such device here");
        path = kind;
    } else if (kind == "large") {
        writeFile(path, QByteArray(101, 'a'));
    } else if (kind == "binary") {
        writeFile(path, QByteArray("testo\0binario", 13));
    }
    const qint64 limit = kind == "large" ? 100 : docfile::MaxFileSize;
    try {
        docfile::ReadFile(path, nullptr, limit);
        QFAIL("read without an error");
    } catch (const docfile::FileError &e) {
        QCOMPARE(int(e.kind()), reason);
    }
    if (kind == "large")
        return;
    RichTextBox box;
    fillOld(box);
    QVERIFY_THROWS_EXCEPTION(ControlError, box.LoadFile(path));
    verifyOld(box);
}

// A file whose size says nothing (as in /proc) is read up to the limit and
// no further.
void tst_DocumentFiles::readStopsAtLimit()
{
    const QString maps = QStringLiteral("/proc/self/maps");
    if (!QFile::exists(maps) || QFileInfo(maps).size() != 0)
        QSKIP("no file of unknown size here");
    const QByteArray all = docfile::ReadBytes(maps);
    QVERIFY(all.size() > 200);
    try {
        docfile::ReadBytes(maps, 100);
        QFAIL("read beyond the limit");
    } catch (const docfile::FileError &e) {
        QCOMPARE(e.kind(), docfile::FileError::TooLarge);
    }
    // Exactly at the limit is still read.
    QTemporaryDir dir;
    writeFile(dir.filePath("giusto.txt"), QByteArray(100, 'a'));
    QCOMPARE(docfile::ReadBytes(dir.filePath("giusto.txt"), 100), QByteArray(100, 'a'));
}

void tst_DocumentFiles::readNotesLostText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("lost");
    QTest::newRow("whole file") << QByteArray("{\\rtf1\\ansi Il gatto {\\b dorme}.\\par}") << false;
    QTest::newRow("unknown words and destinations")
        << QByteArray("{\\rtf1\\ansi\\foo Il {\\*\\bar x} gatto.\\par}") << false;
    QTest::newRow("data after the end") << QByteArray("{\\rtf1\\ansi Il gatto.\\par}xyz") << false;
    QTest::newRow("\\bin past the end") << QByteArray("{\\rtf1\\ansi Il gatto \\bin50 ab} dorme.}") << true;
    QTest::newRow("\\bin past the end in a skipped group")
        << QByteArray("{\\rtf1\\ansi Il gatto {\\*\\pict\\bin900 ab} dorme.}") << true;
    QTest::newRow("cut short") << QByteArray("{\\rtf1\\ansi Il gatto {\\b dor") << true;
    QTest::newRow("skipped group never closed")
        << QByteArray("{\\rtf1\\ansi Il gatto {\\*\\nota dorme sul divano.\\par}") << true;
    QTest::newRow("plain text") << QByteArray("Il gatto {dorme") << false;
}

void tst_DocumentFiles::readNotesLostText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, lost);
    QTemporaryDir dir;
    const QString path = dir.filePath("testo.mrv");
    writeFile(path, bytes);
    docfile::ReadNotes notes;
    docfile::ReadFile(path, &notes);
    QCOMPARE(notes.textLost, lost);
}

void tst_DocumentFiles::saveIntoReadOnlyFolder()
{
#ifdef Q_OS_UNIX
    if (geteuid() == 0)
        QSKIP("folder permissions do not bind the superuser");
#endif
    QTemporaryDir dir;
    const QString folder = dir.filePath("sola-lettura");
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + "/lezione.mrv";
    writeFile(path, "contenuto precedente");
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    RichTextBox box;
    box.setText("nuovo");
    QVERIFY_THROWS_EXCEPTION(ControlError, box.SaveFile(path));
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCOMPARE(readFile(path), QByteArray("contenuto precedente"));
    QCOMPARE(box.Text(), QString("nuovo"));
}

void tst_DocumentFiles::failedWriteKeepsOldFile_data()
{
    QTest::addColumn<qint64>("pictureBytes");
    QTest::addColumn<qint64>("limit"); // bytes the file may have
    QTest::newRow("text") << qint64(0) << qint64(64 * 1024);
    // A picture's hex goes to the file in pieces of about 2 MB: the third fails.
    QTest::newRow("a photo, in the third piece of its hex") << qint64(5'000'000) << qint64(5'000'000);
}

void tst_DocumentFiles::failedWriteKeepsOldFile()
{
#ifdef Q_OS_UNIX
    QFETCH(qint64, pictureBytes);
    QFETCH(qint64, limit);
    // A file size limit makes the write fail half way, as a full disk would.
    QTemporaryDir dir;
    const QString path = dir.filePath("lezione.mrv");
    const QByteArray old = "{\\rtf1 contenuto precedente}";
    writeFile(path, old);
    RichTextBox box;
    if (pictureBytes > 0) {
        rtf::Document model;
        model.addParagraph(rtf::Alignment::Left, {{u"foto: ", {}}});
        model::Picture photo;
        photo.kind = model::PictureKind::Jpeg;
        photo.data = QByteArray(pictureBytes, '\x5a');
        model.addPicture(photo, {});
        docfile::SetModel(*box.document(), model);
    } else {
        box.setText(QString("parola ").repeated(100000));
    }
    rlimit saved{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = rlim_t(limit);
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool threw = false;
    try {
        box.SaveFile(path);
    } catch (const ControlError &) {
        threw = true;
    }
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
    QVERIFY(threw);
    QCOMPARE(readFile(path), old);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList({"lezione.mrv"}));
    // With room again, the same save writes the whole document.
    box.SaveFile(path);
    QVERIFY(readFile(path) == docfile::ToRtf(*box.document()));
#else
    QSKIP("needs a file size limit");
#endif
}

void tst_DocumentFiles::saveIntoMissingFolder()
{
    QTemporaryDir dir;
    RichTextBox box;
    box.setText("testo");
    QVERIFY_THROWS_EXCEPTION(ControlError, box.SaveFile(dir.filePath("manca/lezione.mrv")));
    QVERIFY_THROWS_EXCEPTION(ControlError, box.SaveFile(dir.path()));
    QCOMPARE(box.Text(), QString("testo"));
}

void tst_DocumentFiles::printToPdf_data()
{
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("position");
    QTest::addColumn<QStringList>("printed");
    QTest::addColumn<QStringList>("notPrinted");
    // "Primo paragrafo\r\nSecondo paragrafo\r\nTerzo"
    QTest::newRow("nothing selected prints all") << 3 << 3 << QStringList{"Primo", "Secondo", "Terzo"} << QStringList{};
    QTest::newRow("selection only") << 16 << 23 << QStringList{"Secondo"} << QStringList{"Primo", "Terzo", "paragrafo"};
    QTest::newRow("selection over paragraphs") << 6 << 23 << QStringList{"paragrafo", "Secondo"} << QStringList{"Primo", "Terzo"};
}

void tst_DocumentFiles::printToPdf()
{
    QFETCH(int, anchor);
    QFETCH(int, position);
    QFETCH(QStringList, printed);
    QFETCH(QStringList, notPrinted);
    const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
    if (pdftotext.isEmpty())
        QSKIP("pdftotext not installed");
    QTemporaryDir dir;
    const QString pdf = dir.filePath("stampa.pdf");
    RichTextBox box;
    box.setText("Primo paragrafo\r\nSecondo paragrafo\r\nTerzo");
    select(box, anchor, position);
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        box.SelPrint(&printer);
    }
    QProcess p;
    p.start(pdftotext, {pdf, "-"});
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitCode(), 0);
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    for (const QString &w : printed)
        QVERIFY2(text.contains(w), qPrintable(text));
    for (const QString &w : notPrinted)
        QVERIFY2(!text.contains(w), qPrintable(text));
    // Printing leaves the selection as it was.
    QCOMPARE(box.SelLength(), std::abs(position - anchor));
}

void tst_DocumentFiles::printWithoutPrinter()
{
    RichTextBox box;
    box.setText("testo");
    QVERIFY_THROWS_EXCEPTION(ControlError, box.SelPrint(nullptr));
}

void tst_DocumentFiles::writingLinesPrintWhole_data()
{
    QTest::addColumn<QPageSize::PageSizeId>("paper");
    QTest::addColumn<bool>("selected");
    QTest::newRow("A4") << QPageSize::A4 << false;
    QTest::newRow("Letter") << QPageSize::Letter << false;
    QTest::newRow("A4, the exercise selected") << QPageSize::A4 << true;
    QTest::newRow("Letter, the exercise selected") << QPageSize::Letter << true;
}

void tst_DocumentFiles::writingLinesPrintWhole()
{
    QFETCH(QPageSize::PageSizeId, paper);
    QFETCH(bool, selected);
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        QSKIP("pdftotext not installed");
    // The shredder's exercise on 20 sentences: 21 writing lines of 68
    // underscores, each wider than the text column of a print with 2 cm
    // margins, on two pages.
    RichTextBox box;
    QString text;
    for (int i = 0; i < 20; ++i)
        text += QStringLiteral("Il gatto numero %1 dorme sul divano della nonna. ").arg(i);
    box.setText(text.trimmed());
    exercise::EngineTables tables;
    exercise::ShredSentences([&box]() -> exercise::ExerciseControl * { return &box; }, tables, exercise::Rnd());
    const QString line(68, u'_');
    QCOMPARE(box.Text().count(line), 21);
    if (selected)
        select(box, 0, int(box.Text().size()));

    QTemporaryDir dir;
    const QString pdf = dir.filePath("esercizio.pdf");
    printToFile(box, pdf, paper);
    const QString printed = pdfLayoutText(pdf);
    QVERIFY(!printed.isEmpty());
    int whole = 0;
    for (const QString &l : printed.split(u'\n')) {
        const QString trimmed = l.trimmed();
        if (trimmed.contains(u'_')) {
            QCOMPARE(trimmed, line);
            ++whole;
        }
    }
    QCOMPARE(whole, 21);
    // Every sentence still printed, and the pages numbered.
    QCOMPARE(printed.count(QStringLiteral("numero")), 20);
    QVERIFY2(printed.contains(QRegularExpression("\\s2\\s*\\f")), qPrintable(printed));
}

void tst_DocumentFiles::pieceWiderThanThePagePrintsSmaller()
{
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        QSKIP("pdftotext not installed");
    // 110 underscores are wider than an A4 sheet at this size: the page is
    // drawn smaller rather than the line broken.
    RichTextBox box;
    const QString line(110, u'_');
    box.setText("Una riga lunga:\r\n" + line + "\r\nFine.");
    QTemporaryDir dir;
    printToFile(box, dir.filePath("lunga.pdf"), QPageSize::A4);
    const QStringList printed = pdfLayoutText(dir.filePath("lunga.pdf")).split(u'\n');
    QVERIFY2(printed.contains(line), qPrintable(printed.join(u'\n')));
    QVERIFY(printed.contains("Una riga lunga:"));
}

void tst_DocumentFiles::textWithoutWidePiecesPrintsAsQtPrints_data()
{
    QTest::addColumn<QPageSize::PageSizeId>("paper");
    QTest::newRow("A4") << QPageSize::A4;
    QTest::newRow("Letter") << QPageSize::Letter;
}

void tst_DocumentFiles::textWithoutWidePiecesPrintsAsQtPrints()
{
    QFETCH(QPageSize::PageSizeId, paper);
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        QSKIP("pdftotext not installed");
    // Long paragraphs over two pages, a centred title, a long word that fits.
    RichTextBox box;
    QString text = QStringLiteral("Precipitevolissimevolmente\r\n");
    for (int i = 0; i < 40; ++i)
        text += QStringLiteral("La pioggia cade piano sulle finestre della casa mentre il gatto dorme sul divano. ");
    box.setText(text);
    select(box, 0, 5);
    box.setSelAlignment(2);
    select(box, 0, 0);

    QTemporaryDir dir;
    printToFile(box, dir.filePath("mirvo.pdf"), paper);
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath("qt.pdf"));
        printer.setPageSize(QPageSize(paper));
        std::unique_ptr<QTextDocument> copy(box.document()->clone());
        copy->print(&printer);
    }
    const QString ours = pdfLayoutText(dir.filePath("mirvo.pdf"));
    QVERIFY(ours.count(u'\f') >= 2);
    QCOMPARE(ours, pdfLayoutText(dir.filePath("qt.pdf")));
}

QTEST_MAIN(tst_DocumentFiles)
#include "tst_documentfiles.moc"
