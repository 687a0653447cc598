// Whole documents between us and other word processors, judged by
// LibreOffice's own reading of each file (its flat OpenDocument):
// - LibreOffice and AbiWord open what we write with the same tables (rows,
//   columns, merged cells, column widths) and the same pictures (size and
//   pixels);
// - what LibreOffice, AbiWord and pandoc write, and the files of the shared
//   corpus, come back from our open and save with what LibreOffice finds in
//   them: text, character and paragraph formats, lists, links, tables and
//   pictures. A save goes both through the codec alone and through the
//   editor (the file opened into a QTextDocument and saved from it).
// kKnown lists where we differ on purpose or cannot keep something yet.
#include "docfile/DocumentFile.h"
#include "rtf/Rtf.h"
#include "OfficeReading.h"
#include "TestFiles.h"

#include <QBuffer>
#include <QDirIterator>
#include <QImage>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QtTest>

namespace {

QString corpusDir()
{
    return QStringLiteral(MIRVO_SHARED_DIR) + QStringLiteral("/corpus/rtf");
}

// Pictures with pixels that a wrong decoding, size or order would change.
QImage testImage(int w, int h, int seed)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb((x * 255 / w + seed * 40) % 256, (y * 255 / h) % 256, ((x ^ y) * 8 + seed * 90) % 256));
    return img;
}

QByteArray encoded(const QImage &img, const char *format)
{
    QByteArray out;
    QBuffer b(&out);
    b.open(QIODevice::WriteOnly);
    img.save(&b, format, 90);
    return out;
}

const QByteArray &pngBytes()
{
    static const QByteArray bytes = encoded(testImage(40, 30, 1), "PNG");
    return bytes;
}

const QByteArray &jpegBytes()
{
    static const QByteArray bytes = encoded(testImage(64, 48, 2), "JPEG");
    return bytes;
}

const QByteArray &cellPngBytes()
{
    static const QByteArray bytes = encoded(testImage(16, 16, 3), "PNG");
    return bytes;
}

QByteArray pict(const char *kind, const QByteArray &data, int w, int h, int goalW, int goalH)
{
    return QByteArray("{\\pict\\") + kind + "\\picw" + QByteArray::number(w) + "\\pich" + QByteArray::number(h) + "\\picwgoal"
           + QByteArray::number(goalW) + "\\pichgoal" + QByteArray::number(goalH) + ' ' + data.toHex() + '}';
}

// Our document: a header, a footer and a footnote, a grid with cells merged
// across and down and three column widths, a centred table with a picture
// in a cell, a PNG and a JPEG. Made by our reader from this RTF and written
// by our writer.
QByteArray ourSource()
{
    QByteArray r = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Serif;}}"
                   "{\\header\\pard\\qc Scuola Primaria Manzoni\\par}{\\footer\\pard Classe 3B\\par}"
                   "\\pard Orario della classe{\\super\\chftn}{\\footnote\\pard{\\super\\chftn} Dal primo ottobre.}\\par";
    const QByteArray row1 = "\\trowd\\trgaph60\\clmgf\\clbrdrt\\brdrs\\brdrw10\\cellx2000\\clmrg\\cellx5000\\cellx9000";
    r += row1 + "\\pard\\intbl Nome\\cell\\cell Classe\\cell\\row";
    r += "\\trowd\\trgaph60\\cellx2000\\cellx5000\\clvmgf\\cellx9000\\pard\\intbl a\\cell b\\cell c su due righe\\cell\\row";
    r += "\\trowd\\trgaph60\\cellx2000\\cellx5000\\clvmrg\\cellx9000\\pard\\intbl d\\cell e\\cell\\cell\\row";
    r += "\\pard Tra le tabelle\\par";
    r += "\\trowd\\trqc\\trgaph60\\cellx1500\\cellx3000\\pard\\intbl x\\cell " + pict("pngblip", cellPngBytes(), 16, 16, 480, 480)
         + "\\cell\\row";
    r += "\\pard Figure: " + pict("pngblip", pngBytes(), 40, 30, 2400, 1800) + " e "
         + pict("jpegblip", jpegBytes(), 64, 48, 3000, 2250) + "\\par}";
    return r;
}

// What LibreOffice must find in our document.
QList<office::Table> ourTables()
{
    using office::Cell;
    office::Table grid;
    grid.columnWidths = {2000 / 1440.0, 3000 / 1440.0, 4000 / 1440.0};
    grid.rows = {{Cell{QStringLiteral("Nome"), 1, 2}, Cell{{}, 1, 1, true}, Cell{QStringLiteral("Classe")}},
                 {Cell{QStringLiteral("a")}, Cell{QStringLiteral("b")}, Cell{QStringLiteral("c su due righe"), 2, 1}},
                 {Cell{QStringLiteral("d")}, Cell{QStringLiteral("e")}, Cell{{}, 1, 1, true}}};
    office::Table centred;
    centred.columnWidths = {1500 / 1440.0, 1500 / 1440.0};
    centred.rows = {{Cell{QStringLiteral("x")}, Cell{}}};
    return {grid, centred};
}

struct ExpectedPicture {
    const QByteArray *data;
    double width, height; // inches
};

QList<ExpectedPicture> ourPictures()
{
    return {{&cellPngBytes(), 480 / 1440.0, 480 / 1440.0}, {&pngBytes(), 2400 / 1440.0, 1800 / 1440.0}, {&jpegBytes(), 3000 / 1440.0, 2250 / 1440.0}};
}

// The sources that pandoc and LibreOffice make their files from: a
// markdown text with what teachers' notes hold, and a page with tables
// (widths, merges), our pictures in place of @PNG@ and @JPEG@, lists and
// formats.
QByteArray interopSource(const char *name)
{
    QByteArray s = testfiles::readBytes(QStringLiteral(MIRVO_TEST_DATA "/interop/") + QLatin1String(name));
    s.replace("@PNG@", "data:image/png;base64," + pngBytes().toBase64());
    s.replace("@JPEG@", "data:image/jpeg;base64," + jpegBytes().toBase64());
    return s;
}

// Where a file's reading by LibreOffice differs after our open and save, on
// purpose or because we cannot keep it yet: the file (a name, or "*" for
// every file), the aspect ("text", "tables", "pictures" or a format as
// LibreOffice's reading names it, a prefix matching), and why.
struct Known {
    const char *file;
    const char *aspect;
    const char *why;
};

const Known kKnown[] = {
    // Where LibreOffice shows less of their file than we keep.
    {"abiword-verifica.rtf", "", "LibreOffice leaves out the list paragraphs of AbiWord's RTF; we keep them, with their formats"},
    {"abiword~fields.rtf", "", "LibreOffice computes date, time and reference fields anew; we keep the result the file holds"},
    {"pandoc~table_simple.rtf", "", "more cells than the row defines: LibreOffice drops the extra cells' text, we keep them as cells"},
    {"pandoc~table_nested_malformed_itap.rtf", "", "LibreOffice shows none of this file's text; we keep it"},
    {"pandoc~list_legacy.rtf", "list level", "LibreOffice does not take pandoc's \\pn lists for lists; we do"},
    {"rtfparserkit~parser~standard~data~testJapaneseUtf8Encoding.rtf", "", "LibreOffice reads the UTF-8 font's bytes in the ANSI code page"},
    {"rtfpipe~Issue46.rtf", "pictures", "a picture in a shape (\\shp) and an embedded object's: not kept yet, opening the file names them"},
    {"rtfpipe~Issue46.rtf", "", "LibreOffice shows one picture's data as text; we show the picture"},
    {"libreoffice-ours.rtf", "note: superscript", "LibreOffice writes the note inside its mark's superscript group and reads the note's text "
                                                 "superscript despite its \\plain; we read it plain"},
    {"tika~testRTFBoldPlain.rtf", "header: ", "a file with a header and no body text: LibreOffice shows the header only once a body "
                                             "paragraph is there, as our editor's save has one"},
    {"tika~testRTFHyperlinkAndStyles.rtf", "", "LibreOffice reads the byte 0x94 of a font without a charset as U+FFFD; we read the code page's character"},
    // Deliberate.
    {"abiword~hyphen.rtf", "", "optional hyphens (\\-) are dropped so that words stay whole for the exercises"},
    {"abiword~rtftest.rtf", "", "optional hyphens (\\-) are dropped so that words stay whole for the exercises"},
    {"striprtf~rtf~specialchars.rtf", "", "optional hyphens (\\-) are dropped so that words stay whole for the exercises"},
    {"rtfde~rtf_parsing~surrogate_pairs.rtf", "text", "a lone half of a surrogate pair is U+FFFD for us; LibreOffice drops it"},
    {"tika~testRTFInvalidUnicode.rtf", "text", "a lone half of a surrogate pair is U+FFFD for us; LibreOffice drops it"},
    {"rtfpipe~Test01.rtf", "", "text in a symbol font: LibreOffice moves it to the private-use code points, we keep the letters in that font"},
    {"rtfpipe~rtf2xml~ted_mixed_faces.rtf", "", "text in a symbol font: LibreOffice moves it to the private-use code points, we keep the letters in that font"},
    {"rtfpipe~rtf2xml~inline_mix.rtf", "underline ", "underline kinds Qt cannot draw (long dashes, heavy and double waves) are kept as the nearest kind it can"},
    {"pandoc-appunti.rtf", "", "paragraph words after the paragraph's text (pandoc writes \\sa and \\tx there) hold for the whole paragraph, as RTF says; LibreOffice ignores them"},
    // Not kept yet; opening such a file names what is lost.
    {"pandoc~table_nested.rtf", "tables", "a table inside a table's cell keeps its text in the outer cell, not its grid"},
    {"rtfde~rtf_parsing~control_chars.rtf", "tables", "a table inside a table's cell keeps its text in the outer cell, not its grid"},
    {"rtfpipe~nested_table_report.rtf", "tables", "a table inside a table's cell keeps its text in the outer cell, not its grid"},
    {"rtfpipe~phprtflite~nested_tables.rtf", "tables", "a table inside a table's cell keeps its text in the outer cell, not its grid"},
    {"striprtf~rtf~calcium_score.rtf", "tables", "a table inside a table's cell keeps its text in the outer cell, not its grid"},
    {"striprtf~rtf~nested_table.rtf", "tables", "a table inside a table's cell keeps its text in the outer cell, not its grid"},
    {"rtfpipe~Issue34.rtf", "", "a table inside a table's cell keeps its text in the outer cell, not its grid"},
    {"tika~testRTFVarious.rtf", "text", "a text box's text is not kept yet"},
    // Formats that only the stylesheet gives: the reader takes a paragraph
    // style's alignment, line spacing, keeps and tabs, as LibreOffice does,
    // but no character style, nor a style's indents and spaces.
    {"rtfde~rtf_parsing~surrogate_pairs.rtf", "", "formats that only the stylesheet's styles give are not read"},
    {"tika~testRTFInvalidUnicode.rtf", "", "formats that only the stylesheet's styles give are not read"},
    {"tika~testRTFVarious.rtf", "", "formats that only the stylesheet's styles give are not read"},
    {"rtfpipe~rtf2xml~char_style.rtf", "font ", "formats that only the stylesheet's styles give are not read"},
    {"rtfpipe~Issue35.rtf", "", "formats that only the stylesheet's styles give are not read"},
    {"rtfpipe~Issue23.rtf", "footer: underline", "formats that only the stylesheet's styles give are not read"},
    {"rtfpipe~rtf2xml~inline_mix.rtf", "note: ", "formats that only the stylesheet's styles give are not read"},
    {"libreoffice-verifica.rtf", "font ", "the heading's font: LibreOffice takes its style's, the reader the paragraph's \\f"},
    {"rtfde~rtf_parsing~encapsulated_example.rtf", "", "the item's \\pn is in a group that closes before its \\par, so its number stays text"},
    // East Asian text: LibreOffice keeps a Western and an Asian font on
    // the text; we keep the one font that the text is shown in.
    {"rtfpipe~RtfParserTest_7.rtf", "font ", "the font of East Asian text"},
    {"tika~testRTF-ms932.rtf", "font ", "the font of East Asian text"},
    {"rtfpipe~rtf2xml~japanese.rtf", "font ", "the font of East Asian text"},
    {"striprtf~rtf~issue_11.rtf", "font ", "the font of East Asian text"},
    {"tika~testRTFJapanese.rtf", "font ", "the font of East Asian text"},
    {"abiword~bugs~915.rtf", "footer: ", "the page number's format (\\pgnlcrm, small roman figures) is not kept: it shows in figures"},
    // List items: LibreOffice's reading gives these items their list level's
    // indent, where their paragraphs have their own; it prints them where it
    // prints theirs (seen in its PDF of each, converted alone).
    {"pandoc~list_simple.rtf", "margin-left", "list items' indents in LibreOffice's reading"},
    {"rtfpipe~rtf2xml~nested_lists_indents_word.rtf", "margin-left", "list items' indents in LibreOffice's reading"},
    {"pandoc~list_multiparagraph.rtf", "font ", "no \\deff: we take font 0, RTF's default, LibreOffice its own default font"},
    {"rtfde~rtf_parsing~theta.rtf", "font ", "LibreOffice's reading names the Cyrillic Arial (\\fcharset204) without a family"},
    {"rtfpipe~Issue50-2.rtf", "size ", "a damaged file (its \\* lack their backslash): the two readers recover differently"},
    {"striprtf~rtf~issue_55.rtf", "font ", "the font table opens with a space ({ \\fonttbl): LibreOffice does not read it"},
    {"rtf-parser-rs~file-sample_100kB.rtf", "bold", "\\ab, the bold of East Asian and right-to-left text: LibreOffice shows this Latin text bold"},
    {"striprtf~rtf~issue_63.rtf", "", "a list that the file does not define (\\ls without a \\listtable) keeps its label as text; LibreOffice drops the label"},
};

const Known *knownDifference(const QString &file, const QString &aspect)
{
    for (const Known &k : kKnown)
        if ((qstrcmp(k.file, "*") == 0 || file == QLatin1String(k.file)) && aspect.startsWith(QLatin1String(k.aspect)))
            return &k;
    return nullptr;
}

// A file's name for the flat folders of the conversions: its path in the
// corpus with '/' as '~'.
QString flatName(const QString &rel)
{
    QString n = rel;
    n.replace(u'/', u'~');
    return n;
}

QString describe(const office::Table &t)
{
    QStringList rows;
    for (const auto &r : t.rows) {
        QStringList cells;
        for (const office::Cell &c : r)
            cells << (c.covered ? QStringLiteral("-") : QStringLiteral("%1[%2x%3]").arg(c.text).arg(c.rowSpan).arg(c.columnSpan));
        rows << cells.join(u',');
    }
    return rows.join(u'|');
}

QString describeWidths(const office::Table &t)
{
    QStringList w;
    for (double d : t.columnWidths)
        w << QString::number(d, 'f', 2);
    return w.join(u' ');
}

// The same pixels, each channel within tolerance.
bool samePixels(const QImage &a, const QImage &b, int tolerance, QString *why)
{
    if (a.isNull() || b.isNull()) {
        *why = QStringLiteral("a picture does not decode");
        return false;
    }
    if (a.size() != b.size()) {
        *why = QStringLiteral("size %1x%2 against %3x%4").arg(a.width()).arg(a.height()).arg(b.width()).arg(b.height());
        return false;
    }
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    for (int r = 0; r < x.height(); ++r)
        for (int c = 0; c < x.width(); ++c) {
            const QRgb p = x.pixel(c, r), q = y.pixel(c, r);
            if (qAbs(qRed(p) - qRed(q)) > tolerance || qAbs(qGreen(p) - qGreen(q)) > tolerance || qAbs(qBlue(p) - qBlue(q)) > tolerance) {
                *why = QStringLiteral("pixel %1,%2 differs").arg(c).arg(r);
                return false;
            }
        }
    return true;
}

} // namespace

class tst_rtf_interop_documents : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void theyOpenOurDocument_data();
    void theyOpenOurDocument();
    void theirFilesComeBack_data();
    void theirFilesComeBack();

private:
    QString fodtOf(const QString &folder, const QString &name) const
    {
        return office::outputFor(name, m_dir.filePath(folder), QStringLiteral("fodt"));
    }

    QTemporaryDir m_dir;
    QString m_skip;
    // Their files by name: what LibreOffice, AbiWord and pandoc made, and
    // the corpus's, all in the folder "theirs".
    QStringList m_theirs;
};

void tst_rtf_interop_documents::initTestCase()
{
    QVERIFY(m_dir.isValid());
    if (qEnvironmentVariableIsSet("MIRVO_KEEP_TEST_FILES")) {
        m_dir.setAutoRemove(false);
        qInfo().noquote() << "files kept in" << m_dir.path();
    }
    if (office::findProgram(QStringLiteral("soffice")).isEmpty()) {
        m_skip = QStringLiteral("LibreOffice is not installed (scripts/setup.sh test installs it)");
        return;
    }
    const QString theirs = m_dir.filePath(QStringLiteral("theirs")), ours = m_dir.filePath(QStringLiteral("ours"));
    QDir().mkpath(theirs);
    QDir().mkpath(ours);

    // Our document, from the writer and from the editor.
    const rtf::ReadResult source = rtf::read(ourSource());
    QVERIFY(source.problems.isEmpty());
    QCOMPARE(source.document.tables.size(), 2);
    QCOMPARE(source.document.pictures.size(), 3);
    QCOMPARE(source.document.furniture.size(), size_t(2));
    QCOMPARE(source.document.notes.size(), size_t(1));
    QVERIFY(testfiles::writeBytes(ours + QStringLiteral("/ours.rtf"), rtf::write(source.document)));
    {
        QTextDocument doc;
        docfile::LoadFile(doc, ours + QStringLiteral("/ours.rtf"));
        QVERIFY(testfiles::writeBytes(ours + QStringLiteral("/ours-editor.rtf"), docfile::ToRtf(doc)));
    }
    QVERIFY(testfiles::writeBytes(m_dir.filePath(QStringLiteral("verifica.html")), interopSource("verifica.html")));
    QVERIFY(testfiles::writeBytes(m_dir.filePath(QStringLiteral("appunti.md")), interopSource("appunti.md")));

    // Their files made from ours and from the sources, side by side.
    QList<std::pair<QString, QStringList>> makers;
    makers.append({QStringLiteral("soffice"), office::officeArguments(m_dir.filePath(QStringLiteral("p1")), {ours + QStringLiteral("/ours.rtf")},
                                                                     QStringLiteral("rtf"), m_dir.filePath(QStringLiteral("lo")))});
    makers.append({QStringLiteral("soffice"),
                   office::officeArguments(m_dir.filePath(QStringLiteral("p2")), {m_dir.filePath(QStringLiteral("verifica.html"))}, QStringLiteral("rtf"),
                                           m_dir.filePath(QStringLiteral("lo")), {QStringLiteral("--infilter=HTML (StarWriter)")})});
    if (!office::findProgram(QStringLiteral("pandoc")).isEmpty())
        makers.append({QStringLiteral("pandoc"), {QStringLiteral("-s"), QStringLiteral("-t"), QStringLiteral("rtf"), m_dir.filePath(QStringLiteral("appunti.md")),
                                                  QStringLiteral("-o"), theirs + QStringLiteral("/pandoc-appunti.rtf")}});
    if (!office::findProgram(QStringLiteral("abiword")).isEmpty())
        makers.append({QStringLiteral("abiword"), {QStringLiteral("--to=rtf"), QStringLiteral("--to-name=") + theirs + QStringLiteral("/abiword-ours.rtf"),
                                                   ours + QStringLiteral("/ours.rtf")}});
    QVERIFY(office::runAll(makers));
    QVERIFY(QFile::copy(m_dir.filePath(QStringLiteral("lo/ours.rtf")), theirs + QStringLiteral("/libreoffice-ours.rtf")));
    QVERIFY(QFile::copy(m_dir.filePath(QStringLiteral("lo/verifica.rtf")), theirs + QStringLiteral("/libreoffice-verifica.rtf")));
    if (!office::findProgram(QStringLiteral("abiword")).isEmpty())
        QVERIFY(office::convertWithAbiWord(theirs + QStringLiteral("/libreoffice-verifica.rtf"), theirs + QStringLiteral("/abiword-verifica.rtf")));
    // The corpus's files, read in place, copied under flat names.
    if (QFileInfo::exists(corpusDir())) {
        QDirIterator it(corpusDir(), {QStringLiteral("*.rtf")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QVERIFY(QFile::copy(path, theirs + u'/' + flatName(QDir(corpusDir()).relativeFilePath(path))));
        }
    }
    for (const QFileInfo &f : QDir(theirs).entryInfoList({QStringLiteral("*.rtf")}, QDir::Files, QDir::Name))
        m_theirs << f.fileName();

    // Each of their files opened and saved by us: by the codec, and by the editor.
    const QString saved = m_dir.filePath(QStringLiteral("saved")), edited = m_dir.filePath(QStringLiteral("edited"));
    QDir().mkpath(saved);
    QDir().mkpath(edited);
    QStringList theirFiles, savedFiles, editedFiles;
    for (const QString &name : std::as_const(m_theirs)) {
        const QString path = theirs + u'/' + name;
        const QByteArray data = testfiles::readBytes(path);
        QVERIFY(testfiles::writeBytes(saved + u'/' + name, rtf::write(docfile::ReadRtf(data).document)));
        try {
            QTextDocument doc;
            docfile::LoadFile(doc, path);
            QVERIFY(testfiles::writeBytes(edited + u'/' + name, docfile::ToRtf(doc)));
        } catch (const docfile::FileError &) {
            // Not a document the editor opens (an empty file): nothing to save.
        }
        theirFiles << path;
        savedFiles << saved + u'/' + name;
        editedFiles << edited + u'/' + name;
    }
    theirFiles << ours + QStringLiteral("/ours.rtf") << ours + QStringLiteral("/ours-editor.rtf");

    // LibreOffice's reading of them all: three runs side by side.
    QVERIFY(office::runAll({{QStringLiteral("soffice"), office::officeArguments(m_dir.filePath(QStringLiteral("p1")), theirFiles, QStringLiteral("fodt"),
                                                                               m_dir.filePath(QStringLiteral("theirs-fodt")))},
                            {QStringLiteral("soffice"), office::officeArguments(m_dir.filePath(QStringLiteral("p2")), savedFiles, QStringLiteral("fodt"),
                                                                               m_dir.filePath(QStringLiteral("saved-fodt")))},
                            {QStringLiteral("soffice"), office::officeArguments(m_dir.filePath(QStringLiteral("p3")), editedFiles, QStringLiteral("fodt"),
                                                                               m_dir.filePath(QStringLiteral("edited-fodt")))}}));
}

void tst_rtf_interop_documents::theyOpenOurDocument_data()
{
    QTest::addColumn<QString>("fodt");
    QTest::newRow("LibreOffice, from our writer") << fodtOf(QStringLiteral("theirs-fodt"), QStringLiteral("ours.rtf"));
    QTest::newRow("LibreOffice, from our editor") << fodtOf(QStringLiteral("theirs-fodt"), QStringLiteral("ours-editor.rtf"));
    // AbiWord's reading of our file as it writes it again, read by LibreOffice.
    if (!office::findProgram(QStringLiteral("abiword")).isEmpty())
        QTest::newRow("AbiWord") << fodtOf(QStringLiteral("theirs-fodt"), QStringLiteral("abiword-ours.rtf"));
}

void tst_rtf_interop_documents::theyOpenOurDocument()
{
    if (!m_skip.isEmpty())
        QSKIP(qPrintable(m_skip));
    QFETCH(QString, fodt);
    const office::Reading r = office::readFodt(testfiles::readBytes(fodt));
    QVERIFY2(r.valid, qPrintable(fodt));
    const QList<office::Table> want = ourTables();
    QCOMPARE(r.tables.size(), want.size());
    for (qsizetype t = 0; t < want.size(); ++t) {
        QCOMPARE(describe(r.tables[t]), describe(want[t]));
        QCOMPARE(r.tables[t].columnWidths.size(), want[t].columnWidths.size());
        for (qsizetype c = 0; c < want[t].columnWidths.size(); ++c)
            QVERIFY2(qAbs(r.tables[t].columnWidths[c] - want[t].columnWidths[c]) < 0.03,
                     qPrintable(describeWidths(r.tables[t]) + QStringLiteral(" against ") + describeWidths(want[t])));
    }
    QCOMPARE(r.headers, QStringList{QStringLiteral("Scuola Primaria Manzoni")});
    QCOMPARE(r.footers, QStringList{QStringLiteral("Classe 3B")});
    QCOMPARE(r.notes, QStringList{QStringLiteral("Dal primo ottobre.")});
    const QList<ExpectedPicture> pictures = ourPictures();
    QCOMPARE(r.pictures.size(), pictures.size());
    for (qsizetype k = 0; k < pictures.size(); ++k) {
        const office::Picture &p = r.pictures[k];
        QVERIFY2(qAbs(p.width - pictures[k].width) < 0.02 && qAbs(p.height - pictures[k].height) < 0.02,
                 qPrintable(QStringLiteral("picture %1 shown at %2x%3 in").arg(k).arg(p.width).arg(p.height)));
        QString why;
        QVERIFY2(samePixels(QImage::fromData(p.data), QImage::fromData(*pictures[k].data), 0, &why), qPrintable(QStringLiteral("picture %1: ").arg(k) + why));
    }
}

void tst_rtf_interop_documents::theirFilesComeBack_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("via");
    for (const QString &name : std::as_const(m_theirs))
        for (const QString &via : {QStringLiteral("saved"), QStringLiteral("edited")})
            QTest::newRow(qPrintable(name + u' ' + via)) << name << via;
}

// LibreOffice's reading of our save holds what its reading of their file
// holds.
void tst_rtf_interop_documents::theirFilesComeBack()
{
    if (!m_skip.isEmpty())
        QSKIP(qPrintable(m_skip));
    QFETCH(QString, name);
    QFETCH(QString, via);
    const QByteArray theirData = testfiles::readBytes(fodtOf(QStringLiteral("theirs-fodt"), name));
    if (theirData.isEmpty())
        QSKIP("LibreOffice does not open the file");
    const QByteArray source = testfiles::readBytes(m_dir.filePath(QStringLiteral("theirs/") + name));
    if (!source.startsWith("{\\rtf"))
        QSKIP("LibreOffice reads it as plain text: it does not begin with {\\rtf");
    const office::Reading theirs = office::readFodt(theirData);
    const office::Reading ours = office::readFodt(testfiles::readBytes(fodtOf(via + QStringLiteral("-fodt"), name)));
    QVERIFY(theirs.valid);
    QVERIFY2(ours.valid, "LibreOffice does not open our save");

    QStringList failures;
    // MIRVO_SHOW_KNOWN=1 shows the known differences too, as messages.
    const bool showKnown = qEnvironmentVariableIsSet("MIRVO_SHOW_KNOWN");
    const auto check = [&](const QString &aspect, const QString &theirValue, const QString &ourValue) {
        if (theirValue == ourValue)
            return;
        // A file that names no font: we show its text in the program's
        // font for new text, LibreOffice in its own default.
        const QString format = aspect.section(QStringLiteral(": "), -1); // without its story's name
        const bool known = knownDifference(name, aspect)
                           || (format.startsWith(QLatin1String("font ")) && !source.contains("\\fonttbl"));
        if (known && !showKnown)
            return;
        qsizetype at = 0;
        while (at < theirValue.size() && at < ourValue.size() && theirValue[at] == ourValue[at])
            ++at;
        const qsizetype from = qMax<qsizetype>(0, at - 40);
        const QString what = QStringLiteral("%1 (from unit %2):\n   theirs: %3\n   ours:   %4").arg(aspect).arg(from).arg(theirValue.mid(from, 160), ourValue.mid(from, 160));
        if (known)
            qInfo().noquote() << "known:" << what;
        else
            failures << what;
    };
    QStringList theirText = theirs.paragraphs, ourText = ours.paragraphs;
    theirText.removeAll(QString());
    ourText.removeAll(QString());
    check(QStringLiteral("text"), theirText.join(u'|'), ourText.join(u'|'));
    QStringList aspects = theirs.features.keys() + ours.features.keys();
    aspects.removeDuplicates();
    aspects.sort();
    for (const QString &a : std::as_const(aspects))
        check(a, theirs.features.value(a), ours.features.value(a));
    QStringList theirTables, ourTables;
    for (const office::Table &t : theirs.tables)
        theirTables << describe(t);
    for (const office::Table &t : ours.tables)
        ourTables << describe(t);
    check(QStringLiteral("tables"), theirTables.join(QStringLiteral(" ## ")), ourTables.join(QStringLiteral(" ## ")));
    // Column widths within a twentieth of an inch: cell edges are whole twips.
    for (qsizetype k = 0; k < qMin(theirs.tables.size(), ours.tables.size()); ++k) {
        const office::Table &a = theirs.tables[k], &b = ours.tables[k];
        bool near = a.columnWidths.size() == b.columnWidths.size();
        for (qsizetype c = 0; near && c < a.columnWidths.size(); ++c)
            near = qAbs(a.columnWidths[c] - b.columnWidths[c]) < 0.05;
        if (!near)
            check(QStringLiteral("tables' column widths"), describeWidths(a), describeWidths(b));
    }
    QStringList theirPictures, ourPictures;
    for (const office::Picture &p : theirs.pictures)
        theirPictures << QStringLiteral("%1 %2x%3").arg(p.mime).arg(p.width, 0, 'f', 2).arg(p.height, 0, 'f', 2);
    for (const office::Picture &p : ours.pictures)
        ourPictures << QStringLiteral("%1 %2x%3").arg(p.mime).arg(p.width, 0, 'f', 2).arg(p.height, 0, 'f', 2);
    check(QStringLiteral("pictures"), theirPictures.join(u' '), ourPictures.join(u' '));
    for (qsizetype k = 0; k < qMin(theirs.pictures.size(), ours.pictures.size()); ++k) {
        QString why;
        if (theirs.pictures[k].data != ours.pictures[k].data && !samePixels(QImage::fromData(theirs.pictures[k].data), QImage::fromData(ours.pictures[k].data), 0, &why))
            check(QStringLiteral("pictures' pixels"), QStringLiteral("picture %1").arg(k), why);
    }
    check(QStringLiteral("header: text"), theirs.headers.join(u'|'), ours.headers.join(u'|'));
    check(QStringLiteral("footer: text"), theirs.footers.join(u'|'), ours.footers.join(u'|'));
    check(QStringLiteral("note: text"), theirs.notes.join(u'|'), ours.notes.join(u'|'));
    QVERIFY2(failures.isEmpty(), qPrintable(QStringLiteral("\n") + failures.join(u'\n')));
}

QTEST_MAIN(tst_rtf_interop_documents)
#include "tst_rtf_interop_documents.moc"
