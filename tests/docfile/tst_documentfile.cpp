// The file layer on a bare QTextDocument, in a process without a GUI
// application: reading and writing need none.
#include "docfile/DocumentFile.h"
#include "docfile/DocumentText.h"
#include "docfile/RtfAdapter.h"
#include "TestFiles.h"

#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

using testfiles::readBytes;
using testfiles::writeBytes;

namespace {

// The bold runs of the document, in order.
QStringList boldRuns(const QTextDocument &doc)
{
    QStringList bold;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (IsBold(it.fragment().charFormat()))
                bold << it.fragment().text();
    return bold;
}

} // namespace

class tst_DocumentFile : public QObject {
    Q_OBJECT
private slots:
    void load_data();
    void load();
    void unreadableFiles_data();
    void unreadableFiles();
    void saveWritesWhatLoads();
    void failedSaveKeepsTheOldFile();
};

void tst_DocumentFile::load_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("bold");
    QTest::newRow("RTF with a bold word")
        << QByteArray("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}Il {\\b gatto}\\par dorme.\\par}")
        << "Il gatto\r\ndorme." << QStringList{"gatto"};
    QTest::newRow("white space before the RTF header")
        << QByteArray(" \r\n\t{\\rtf1\\ansi uno\\par due}") << "uno\r\ndue" << QStringList{};
    QTest::newRow("UTF-8 text, lone LF and CR") << QByteArray("uno\ndue\rtre") << "uno\r\ndue\r\ntre" << QStringList{};
    QTest::newRow("Windows-1252 text") << QByteArray("perch\xE9 s\xEC") << QString::fromUtf8("perché sì")
                                       << QStringList{};
    QTest::newRow("RTF-like text that is not RTF") << QByteArray("x{\\rtf1 no}") << "x{\\rtf1 no}" << QStringList{};
}

void tst_DocumentFile::load()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, text);
    QFETCH(QStringList, bold);
    QTemporaryDir dir;
    const QString path = dir.filePath("lezione.mrv");
    QVERIFY(writeBytes(path, data));
    QTextDocument doc;
    doc.setPlainText(QStringLiteral("vecchio testo"));
    docfile::LoadFile(doc, path);
    QCOMPARE(docfile::DocumentText(doc), text);
    QCOMPARE(boldRuns(doc), bold);
}

void tst_DocumentFile::unreadableFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("data");
    QTest::newRow("missing file") << "manca.mrv" << QByteArray();
    QTest::newRow("folder") << "" << QByteArray();
    QTest::newRow("binary data") << "immagine.mrv" << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
}

void tst_DocumentFile::unreadableFiles()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, data);
    QTemporaryDir dir;
    const QString path = name.isEmpty() ? dir.path() : dir.filePath(name);
    if (!data.isEmpty())
        QVERIFY(writeBytes(path, data));
    QTextDocument doc;
    doc.setPlainText(QStringLiteral("resta"));
    QVERIFY_THROWS_EXCEPTION(docfile::FileError, docfile::LoadFile(doc, path));
    QCOMPARE(doc.toPlainText(), QStringLiteral("resta"));
}

void tst_DocumentFile::saveWritesWhatLoads()
{
    QTemporaryDir dir;
    const QString source = dir.filePath("fonte.rtf");
    QVERIFY(writeBytes(source, "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\qc Il {\\b gatto}\\par\\ql dorme.\\par}"));
    QTextDocument doc;
    docfile::LoadFile(doc, source);
    const QString saved = dir.filePath("copia.mrv");
    docfile::SaveFile(doc, saved);
    QCOMPARE(readBytes(saved), docfile::ToRtf(doc));

    QTextDocument again;
    docfile::LoadFile(again, saved);
    QCOMPARE(docfile::DocumentText(again), docfile::DocumentText(doc));
    QCOMPARE(boldRuns(again), QStringList{"gatto"});
    QCOMPARE(again.firstBlock().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    QCOMPARE(docfile::ToRtf(again), docfile::ToRtf(doc));
}

void tst_DocumentFile::failedSaveKeepsTheOldFile()
{
    QTemporaryDir dir;
    QTextDocument doc;
    doc.setPlainText(QStringLiteral("nuovo"));
    QVERIFY_THROWS_EXCEPTION(docfile::FileError, docfile::SaveFile(doc, dir.filePath("manca/lezione.mrv")));
    QVERIFY_THROWS_EXCEPTION(docfile::FileError, docfile::SaveFile(doc, dir.path()));
    QVERIFY(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

QTEST_GUILESS_MAIN(tst_DocumentFile)
#include "tst_documentfile.moc"
