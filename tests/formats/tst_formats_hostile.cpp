// Hostile packages and XML: each ends in a clear error or a reported
// problem, in bounded time and memory, and nothing is ever written.
#include "formats/Formats.h"
#include "formats/Zip.h"
#include "Packages.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

using namespace formats;

namespace {

QByteArray para(const QByteArray &text)
{
    return "<w:p><w:r><w:t>" + text + "</w:t></w:r></w:p>";
}

// A document part with its own document type declaration before the root.
QByteArray withDoctype(const QByteArray &part, const QByteArray &doctype)
{
    const qsizetype root = part.indexOf("<w:document");
    return part.left(root) + doctype + part.mid(root);
}

QByteArray billionLaughs()
{
    QByteArray dtd = "<!DOCTYPE w:document [<!ENTITY lol0 \"lol\">";
    for (int i = 1; i <= 9; ++i)
        dtd += "<!ENTITY lol" + QByteArray::number(i) + " \"" + QByteArray("&lol" + QByteArray::number(i - 1) + ";").repeated(10) + "\">";
    return dtd + "]>";
}

} // namespace

class tst_formats_hostile : public QObject {
    Q_OBJECT
private slots:
    void refused_data();
    void refused();
    void readWithProblems_data();
    void readWithProblems();
    void badEncodingLateInAPart();
    void entriesOutsideThePackageAreNeverWritten();
    void partNames_data();
    void partNames();
};

void tst_formats_hostile::refused_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("error");

    // 64 MB of zeros deflate to about 64 KB: a thousand to one.
    packages::Entries bomb = packages::docxEntries(para("x"));
    bomb.append({QStringLiteral("word/styles.xml"), QByteArray(64 << 20, ' ')});
    bomb[2].second.replace("</Relationships>", "<Relationship Id=\"s\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
                                               "Target=\"styles.xml\"/></Relationships>");
    QTest::newRow("docx: an entry inflating a thousand times") << packages::zip(bomb) << "word/styles.xml: inflates beyond 200 times its compressed size";
    packages::Entries odtBomb = packages::odtEntries("<text:p>x</text:p>");
    odtBomb[2].second.replace("<text:p>x</text:p>", "<text:p>" + QByteArray(64 << 20, 'a') + "</text:p>");
    QTest::newRow("odt: content inflating a thousand times") << packages::zip(odtBomb) << "content.xml: inflates beyond 200 times its compressed size";

    packages::Entries laughs = packages::docxEntries(para("&lol9;"));
    laughs[3].second = withDoctype(laughs[3].second, billionLaughs());
    QTest::newRow("docx: billion laughs") << packages::zip(laughs) << "document: line 1: document type declarations are not allowed";
    packages::Entries external = packages::docxEntries(para("&ext;"));
    external[3].second = withDoctype(external[3].second, "<!DOCTYPE w:document [<!ENTITY ext SYSTEM \"file:///etc/passwd\">]>");
    QTest::newRow("docx: an external entity") << packages::zip(external) << "document: line 1: document type declarations are not allowed";
    QByteArray flatLaughs = packages::fodt("<text:p>&lol9;</text:p>");
    flatLaughs.replace("<office:document ", billionLaughs().replace("w:document", "office:document") + "<office:document ");
    QTest::newRow("fodt: billion laughs") << flatLaughs << "document: line 1: document type declarations are not allowed";

    QTest::newRow("docx: a million nested elements")
        << packages::zip(packages::docxEntries(QByteArray("<w:customXml>").repeated(1000000) + para("x") + QByteArray("</w:customXml>").repeated(1000000)), 0)
        << "document: line 1: elements nested more than 256 deep";
    QTest::newRow("odt: a million nested spans")
        << packages::zip(packages::odtEntries("<text:p>" + QByteArray("<text:span>").repeated(1000000) + "x" + QByteArray("</text:span>").repeated(1000000) + "</text:p>"), 0)
        << "content.xml: line 1: elements nested more than 256 deep";

    packages::Entries noDocument = packages::docxEntries(para("x"));
    noDocument.removeAt(3);
    QTest::newRow("docx: the main part missing") << packages::zip(noDocument) << "word/document.xml: no such entry";
    packages::Entries noContent = packages::odtEntries("<text:p>x</text:p>");
    noContent.removeAt(2);
    QTest::newRow("odt: content.xml missing") << packages::zip(noContent) << "content.xml: no such entry";
    QByteArray cut = packages::docx(para("x"));
    cut.truncate(cut.size() - 30);
    QTest::newRow("docx: the archive cut short") << cut << "neither an Office Open XML nor an OpenDocument text document";
    QByteArray flipped = packages::zip(packages::docxEntries(para(QByteArray("parola ").repeated(200))), 0);
    flipped[flipped.indexOf("parola") + 3] = 'X';
    QTest::newRow("docx: a stored entry whose checksum fails") << flipped << "word/document.xml: damaged entry (error -105)";
}

void tst_formats_hostile::refused()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, error);
    QElapsedTimer clock;
    clock.start();
    const ReadResult r = read(data);
    QVERIFY2(clock.elapsed() < 20000, "took too long");
    QVERIFY(r.error.has_value());
    QCOMPARE(*r.error, error);
    QVERIFY(r.document.paragraphs.isEmpty());
}

void tst_formats_hostile::readWithProblems_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("problem");

    packages::Entries notPicture = packages::docxEntries("<w:p><w:r><w:t>x</w:t><w:drawing><a:blip r:embed=\"p\"/></w:drawing></w:r></w:p>");
    notPicture[2].second.replace("</Relationships>", "<Relationship Id=\"p\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" "
                                                     "Target=\"media/image1.png\"/></Relationships>");
    notPicture.append({QStringLiteral("word/media/image1.png"), "#!/bin/sh\necho this is no picture\n"});
    QTest::newRow("docx: a picture entry that is no picture") << packages::zip(notPicture) << "x" << "word/media/image1.png: not a picture";
    packages::Entries odtNotPicture = packages::odtEntries("<text:p>x<draw:frame><draw:image xlink:href=\"Pictures/a.jpg\"/></draw:frame></text:p>");
    odtNotPicture.append({QStringLiteral("Pictures/a.jpg"), "<html>no</html>"});
    QTest::newRow("odt: a picture entry that is no picture") << packages::zip(odtNotPicture) << "x" << "Pictures/a.jpg: not a picture";
    QTest::newRow("fodt: picture data that is no picture")
        << packages::fodt("<text:p>x<draw:frame><draw:image><office:binary-data>aGVsbG8=</office:binary-data></draw:image></draw:frame></text:p>")
        << "x" << "binary data: not a picture";

    packages::Entries climbing = packages::docxEntries("<w:p><w:r><w:t>x</w:t><w:drawing><a:blip r:embed=\"p\"/></w:drawing></w:r></w:p>");
    climbing[2].second.replace("</Relationships>", "<Relationship Id=\"p\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" "
                                                   "Target=\"../../../etc/passwd\"/></Relationships>");
    QTest::newRow("docx: a relationship that climbs out of the package")
        << packages::zip(climbing) << "x" << "word/_rels/document.xml.rels: a relationship leaves the package: ../../../etc/passwd";
    QTest::newRow("odt: a picture outside the package")
        << packages::odt("<text:p>x<draw:frame><draw:image xlink:href=\"../../etc/passwd\"/></draw:frame></text:p>") << "x"
        << "a picture linked to a file outside the document is not read: \"../../etc/passwd\"";

    packages::Entries selfStyled = packages::docxEntries(para("x"));
    QTest::newRow("docx: styles based on each other in a ring")
        << packages::docx("<w:p><w:pPr><w:pStyle w:val=\"A\"/></w:pPr><w:r><w:t>x</w:t></w:r></w:p>",
                          "<w:style w:type=\"paragraph\" w:styleId=\"A\"><w:basedOn w:val=\"B\"/></w:style>"
                          "<w:style w:type=\"paragraph\" w:styleId=\"B\"><w:basedOn w:val=\"C\"/></w:style>"
                          "<w:style w:type=\"paragraph\" w:styleId=\"C\"><w:basedOn w:val=\"A\"/></w:style>")
        << "x" << "styles: \"A\" is based on itself";
    QTest::newRow("docx: a style sheet that is no XML") << packages::docx(para("x"), "<w:style <<<") << "x" << "styles: line 1: Expected '>' or '/', but got '<'.";
    QTest::newRow("odt: a billion spaces asked for")
        << packages::odt("<text:p>x<text:s text:c=\"1000000000\"/>y</text:p>") << QString("x" + QString(10000, u' ') + "y")
        << "content: a run of 1000000000 spaces cut to 10000";
    packages::Entries cutXml = packages::docxEntries(para("prima") + para("seconda"));
    cutXml[3].second.chop(25);
    QTest::newRow("docx: the document's XML breaks off") << packages::zip(cutXml) << "prima\r\nseconda"
                                                          << "document: line 1: Premature end of document.; the rest was not read";
    QTest::newRow("docx: an undeclared entity") << packages::docx(para("a") + para("b&nowhere;c")) << "a\r\nb"
                                                << "document: line 1: Entity 'nowhere' not declared.; the rest was not read";
    QTest::newRow("docx: a field that never ends")
        << packages::docx("<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>" + QByteArray("<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>").repeated(200)
                          + "<w:r><w:t>dentro</w:t></w:r></w:p>" + para("x"))
        << "\r\n" << "";
}

void tst_formats_hostile::readWithProblems()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, text);
    QFETCH(QString, problem);
    const ReadResult r = read(data);
    QVERIFY2(!r.error, qPrintable(r.error.value_or(QString())));
    QCOMPARE(r.document.plainText(), text);
    if (!problem.isEmpty())
        QVERIFY2(r.problems.contains(problem), qPrintable(r.problems.join(u'\n')));
}

// A byte that is no UTF-8 far into the document: what came before it is
// read, the rest is reported lost, as for any other break in the XML.
void tst_formats_hostile::badEncodingLateInAPart()
{
    const ReadResult r = read(packages::docx(para("parola").repeated(2000) + para("\xFF\xFE") + para("dopo").repeated(2000)));
    QVERIFY2(!r.error, qPrintable(r.error.value_or(QString())));
    QVERIFY(r.textLost);
    QVERIFY(r.document.paragraphs.size() > 100);
    QVERIFY(r.document.plainText().startsWith(QStringLiteral("parola\r\nparola\r\n")));
    QVERIFY(!r.document.plainText().contains(QChar(0xFFFD)));
    QVERIFY(!r.document.plainText().contains(QStringLiteral("dopo")));
    // The parser's own words for it vary with where the byte falls.
    QVERIFY2(std::any_of(r.problems.cbegin(), r.problems.cend(),
                         [](const QString &p) { return p.startsWith(u"document: line 1: ") && p.endsWith(u"; the rest was not read"); }),
             qPrintable(r.problems.join(u'\n')));
}

void tst_formats_hostile::entriesOutsideThePackageAreNeverWritten()
{
    // Entries named to land outside any folder they would be unpacked into:
    // the reader reads what it needs in memory and creates no file.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir::setCurrent(dir.path()));
    packages::Entries e = packages::docxEntries(para("x"));
    e.append({QStringLiteral("../escaped.txt"), "out"});
    e.append({QStringLiteral("/tmp/absolute-entry.txt"), "out"});
    e.append({QStringLiteral("word/../../escaped2.txt"), "out"});
    const ReadResult r = read(packages::zip(e));
    QVERIFY(!r.error);
    QCOMPARE(r.document.plainText(), QStringLiteral("x"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("../escaped.txt"))));
    QVERIFY(!QFileInfo::exists(QStringLiteral("/tmp/absolute-entry.txt")));
}

void tst_formats_hostile::partNames_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("expected"); // null: refused
    QTest::newRow("beside") << "word/document.xml" << "styles.xml" << "word/styles.xml";
    QTest::newRow("below") << "word/document.xml" << "media/a.png" << "word/media/a.png";
    QTest::newRow("up one") << "word/document.xml" << "../customXml/item.xml" << "customXml/item.xml";
    QTest::newRow("absolute within the package") << "word/document.xml" << "/word/styles.xml" << "word/styles.xml";
    QTest::newRow("dots") << "word/document.xml" << "./media/./a.png" << "word/media/a.png";
    QTest::newRow("up past the root") << "word/document.xml" << "../../a.png" << QString();
    QTest::newRow("up past the root and back") << "word/document.xml" << "../../word/a.png" << QString();
    QTest::newRow("empty") << "word/document.xml" << "" << QString();
}

void tst_formats_hostile::partNames()
{
    QFETCH(QString, base);
    QFETCH(QString, target);
    QFETCH(QString, expected);
    const std::optional<QString> got = ResolvePart(base, target);
    QCOMPARE(got.has_value(), !expected.isNull());
    if (got)
        QCOMPARE(*got, expected);
}

QTEST_GUILESS_MAIN(tst_formats_hostile)
#include "tst_formats_hostile.moc"
