// Our readers against what LibreOffice reads from the same files: documents
// written by LibreOffice and by pandoc from sources exercising every
// feature, read by us and by LibreOffice. The text, list labels included, is
// identical to LibreOffice's plain-text export, paragraph by paragraph;
// formatting is compared with LibreOffice's own RTF of the file as our RTF
// reader reads it.
#include "formats/Formats.h"
#include "Packages.h"
#include "rtf/Rtf.h"
#include "TestFiles.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

namespace {

QString findProgram(const QString &name)
{
    return QStandardPaths::findExecutable(name);
}

bool run(const QString &program, const QStringList &args, const QString &workDir = {})
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    if (!workDir.isEmpty())
        p.setWorkingDirectory(workDir);
    p.start(program, args);
    if (!p.waitForFinished(300000)) {
        p.kill();
        p.waitForFinished();
        qWarning("time-out");
        return false;
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning().noquote() << p.readAll();
        return false;
    }
    return true;
}

// One LibreOffice run over several files, with a profile of its own.
bool office(QTemporaryDir &dir, const QStringList &args)
{
    const QString profile = QUrl::fromLocalFile(dir.filePath(QStringLiteral("profile"))).toString();
    return run(findProgram(QStringLiteral("soffice")),
               QStringList{QStringLiteral("-env:UserInstallation=") + profile, QStringLiteral("--headless"), QStringLiteral("--norestore")} + args);
}

// Our paragraphs as lines, each list item's label before its text:
// line breaks inside a paragraph make lines, as in LibreOffice's text export.
// A note's reference as LibreOffice's text export shows it: its mark in
// the document's numbering (by default a footnote's number, an endnote's in
// small Roman numerals).
QString noteMark(const model::Document &d, qsizetype note)
{
    return d.noteMarks().at(note);
}

QStringList linesOf(const model::Document &d)
{
    QStringList out;
    const QStringList labels = d.listLabels();
    for (qsizetype i = 0; i < d.paragraphs.size(); ++i) {
        QString text = labels.at(i).isEmpty() ? QString() : labels.at(i) + u' ';
        for (const model::Run &r : d.runsOf(d.paragraphs.at(i)))
            if (d.formatOf(r).note >= 0)
                text += noteMark(d, d.formatOf(r).note);
            else if (d.formatOf(r).picture < 0)
                text += d.textOf(r);
        for (const QString &line : text.split(QChar(0x2028)))
            out << line.simplified();
    }
    return out;
}

// The lines of LibreOffice's text export, white space simplified.
QStringList textLines(const QString &txt)
{
    QString text = QString::fromUtf8(testfiles::readBytes(txt));
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    if (text.endsWith(u'\n'))
        text.chop(1);
    QStringList lines;
    for (const QString &line : text.split(u'\n'))
        lines << line.simplified();
    return lines;
}

struct Char {
    QChar c;
    bool bold, italic, underline, strike;
    model::VerticalAlign vertical;
    std::optional<quint32> color;
    bool operator==(const Char &) const = default;
};

struct Para {
    model::Alignment alignment;
    QList<Char> chars;
};

// Each paragraph's visible characters with their formatting.
QList<Para> formattingOf(const model::Document &d)
{
    QList<Para> out;
    for (const model::Paragraph &p : d.paragraphs) {
        Para para{p.alignment, {}};
        QString text;
        QList<model::CharFormat> formats;
        for (const model::Run &r : d.runsOf(p)) {
            text += d.textOf(r);
            for (qsizetype k = 0; k < r.length; ++k)
                formats << d.formatOf(r);
        }
        for (qsizetype k = 0; k < text.size(); ++k) {
            const model::CharFormat &f = formats[k];
            // A note's reference, a character of its own in our RTF reading, is no text.
            if (!text[k].isSpace() && !f.hidden && f.picture < 0 && f.note < 0)
                para.chars.append({text[k], f.bold, f.italic, f.underline != model::Underline::None, f.strike, f.vertical,
                                   f.color.value_or(0) == 0 ? std::nullopt : f.color});
        }
        if (!para.chars.isEmpty())
            out.append(para);
    }
    return out;
}

// The picture files of the page of pictures, in its order, and their types.
QList<std::pair<QString, QByteArray>> pictureFiles()
{
    return {{QStringLiteral("colori.gif"), "image/gif"}, {QStringLiteral("animata.gif"), "image/gif"},
            {QStringLiteral("colori.bmp"), "image/bmp"}, {QStringLiteral("colori.tif"), "image/tiff"},
            {QStringLiteral("disegno.svg"), "image/svg+xml"}};
}

QImage decoded(const QByteArray &data)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    return QImageReader(&buffer).read().convertToFormat(QImage::Format_ARGB32);
}

// A table style as Word's built-in ones are made: lines, a dark header
// row with bold white text, a total row in italics under a double line,
// bold first and underlined last column, shaded row and column bands, a
// red corner.
QByteArray tableStyles()
{
    return "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/><w:pPr><w:spacing w:after=\"160\"/>"
           "</w:pPr></w:style><w:style w:type=\"table\" w:styleId=\"Intestata\"><w:name w:val=\"Intestata\"/><w:tblPr><w:tblStyleRowBandSize w:val=\"1\"/><w:tblStyleColBandSize w:val=\"1\"/>"
           "<w:tblBorders><w:top w:val=\"single\" w:sz=\"4\"/><w:left w:val=\"single\" w:sz=\"4\"/><w:bottom w:val=\"single\" w:sz=\"4\"/>"
           "<w:right w:val=\"single\" w:sz=\"4\"/><w:insideH w:val=\"single\" w:sz=\"4\"/><w:insideV w:val=\"single\" w:sz=\"4\"/></w:tblBorders>"
           "</w:tblPr>"
           "<w:tblStylePr w:type=\"firstRow\"><w:rPr><w:b/><w:color w:val=\"FFFFFF\"/></w:rPr><w:tcPr><w:shd w:val=\"clear\" w:fill=\"1F3864\"/>"
           "</w:tcPr></w:tblStylePr>"
           "<w:tblStylePr w:type=\"lastRow\"><w:rPr><w:i/></w:rPr><w:tcPr><w:tcBorders><w:top w:val=\"double\" w:sz=\"12\"/></w:tcBorders>"
           "</w:tcPr></w:tblStylePr>"
           "<w:tblStylePr w:type=\"firstCol\"><w:rPr><w:b/></w:rPr></w:tblStylePr>"
           "<w:tblStylePr w:type=\"lastCol\"><w:rPr><w:u w:val=\"single\"/></w:rPr></w:tblStylePr>"
           "<w:tblStylePr w:type=\"band1Horz\"><w:tcPr><w:shd w:val=\"clear\" w:fill=\"D9E2F3\"/></w:tcPr></w:tblStylePr>"
           "<w:tblStylePr w:type=\"band1Vert\"><w:tcPr><w:shd w:val=\"clear\" w:fill=\"EEEEEE\"/></w:tcPr></w:tblStylePr>"
           "<w:tblStylePr w:type=\"seCell\"><w:rPr><w:color w:val=\"FF0000\"/></w:rPr></w:tblStylePr></w:style>";
}

// A table in that style, four rows of four cells, showing its first row,
// first column and row bands by the older bit mask (Word's own choice for
// a new table); a cell's own shading and a run's own not-bold win.
QByteArray styledTables()
{
    auto cell = [](const QByteArray &text, const QByteArray &tcPr = {}, const QByteArray &rPr = {}) {
        return "<w:tc><w:tcPr><w:tcW w:w=\"1500\" w:type=\"dxa\"/>" + tcPr + "</w:tcPr><w:p><w:r>"
            + (rPr.isEmpty() ? QByteArray() : "<w:rPr>" + rPr + "</w:rPr>") + "<w:t>" + text + "</w:t></w:r></w:p></w:tc>";
    };
    auto grid = [](int columns) {
        QByteArray g = "<w:tblGrid>";
        for (int k = 0; k < columns; ++k)
            g += "<w:gridCol w:w=\"1500\"/>";
        return g + "</w:tblGrid>";
    };
    QByteArray out = "<w:p><w:r><w:t>Prima</w:t></w:r></w:p><w:tbl><w:tblPr><w:tblStyle w:val=\"Intestata\"/><w:tblW w:w=\"0\" w:type=\"auto\"/>"
                     "<w:tblLook w:val=\"04A0\"/></w:tblPr>"
        + grid(4);
    const char *const names[4][4] = {{"Nome", "Voto", "Assenze", "Note"}, {"Anna", "8", "2", "brava"}, {"Bruno", "7", "0", "attento"},
                                     {"Totale", "15", "2", "fine"}};
    for (int r = 0; r < 4; ++r) {
        out += "<w:tr>";
        for (int k = 0; k < 4; ++k)
            out += r == 0 && k == 2 ? cell(names[r][k], {}, "<w:b w:val=\"0\"/>")
                : r == 2 && k == 1  ? cell(names[r][k], "<w:shd w:val=\"clear\" w:fill=\"FFC000\"/>")
                                    : cell(names[r][k]);
        out += "</w:tr>";
    }
    out += "</w:tbl><w:p><w:r><w:t>Dopo</w:t></w:r></w:p>";
    return out;
}

} // namespace

class tst_formats_interop : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void sameTextAsLibreOffice_data();
    void sameTextAsLibreOffice();
    void sameFormattingAsLibreOffice_data();
    void sameFormattingAsLibreOffice();
    void sameNotesAsLibreOffice_data();
    void sameNotesAsLibreOffice();
    void headersAndFooters_data();
    void headersAndFooters();
    void sameTablesAsLibreOffice_data();
    void sameTablesAsLibreOffice();
    void multiLevelLabels_data();
    void multiLevelLabels();
    void deletedParagraphMark_data();
    void deletedParagraphMark();
    void commentsNamedNotRead_data();
    void commentsNamedNotRead();
    void picturesOfOtherKinds_data();
    void picturesOfOtherKinds();
    void linkedPicturesNeverFetched_data();
    void linkedPicturesNeverFetched();
    void firstPageStyle_data();
    void firstPageStyle();
    void tableStylesAsLibreOffice();

private:
    QTemporaryDir m_dir;
    QStringList m_files;
};

void tst_formats_interop::initTestCase()
{
    if (findProgram(QStringLiteral("soffice")).isEmpty())
        QSKIP("LibreOffice is not installed (scripts/setup.sh test installs it)");
    QVERIFY(m_dir.isValid());
    // The sources: an HTML page for LibreOffice, Markdown for pandoc.
    const QString src = QStringLiteral(MIRVO_TEST_DATA);
    const QString out = m_dir.filePath(QStringLiteral("files"));
    QDir().mkpath(out);
    // LibreOffice: the HTML page as a Writer document, then saved in each format.
    for (const QString &format : {QStringLiteral("docx:MS Word 2007 XML"), QStringLiteral("odt"), QStringLiteral("fodt")})
        QVERIFY(office(m_dir, {QStringLiteral("--infilter=HTML (StarWriter)"), QStringLiteral("--convert-to"), format,
                               QStringLiteral("--outdir"), out, src + QStringLiteral("/lezione.html")}));
    m_files << out + QStringLiteral("/lezione.docx") << out + QStringLiteral("/lezione.odt") << out + QStringLiteral("/lezione.fodt");
    // Lists whose labels show the numbers of the levels above ("1.2."),
    // as LibreOffice writes them in each format. The document ends with a
    // plain paragraph: LibreOffice 7.4 reads the list level of an RTF
    // document's last paragraph as 0, in its own RTF too.
    const QString lists = m_dir.filePath(QStringLiteral("lists"));
    for (const QString &format : {QStringLiteral("docx:MS Word 2007 XML"), QStringLiteral("odt"), QStringLiteral("rtf"),
                                  QStringLiteral("txt:Text (encoded):UTF8")})
        QVERIFY(office(m_dir, {QStringLiteral("--convert-to"), format, QStringLiteral("--outdir"), lists, src + QStringLiteral("/livelli.fodt")}));
    // A paragraph mark deleted as a tracked change, and LibreOffice's .odt of
    // it, which holds the changes accepted.
    const QString changes = m_dir.filePath(QStringLiteral("changes"));
    QDir().mkpath(changes);
    const QByteArray del = "<w:del w:id=\"1\" w:author=\"a\" w:date=\"2024-01-01T00:00:00Z\"/>";
    QVERIFY(testfiles::writeBytes(changes + QStringLiteral("/revisioni.docx"), packages::docx(
        "<w:p><w:pPr><w:rPr>" + del + "</w:rPr></w:pPr><w:r><w:t>Primo</w:t></w:r><w:del w:id=\"2\" w:author=\"a\" "
        "w:date=\"2024-01-01T00:00:00Z\"><w:r><w:delText xml:space=\"preserve\"> tolto</w:delText></w:r></w:del></w:p>"
        "<w:p><w:pPr><w:jc w:val=\"center\"/></w:pPr><w:r><w:t xml:space=\"preserve\"> e secondo</w:t></w:r></w:p>"
        "<w:p><w:r><w:t>terzo</w:t></w:r></w:p>")));
    QVERIFY(office(m_dir, {QStringLiteral("--convert-to"), QStringLiteral("odt"), QStringLiteral("--outdir"), changes,
                           changes + QStringLiteral("/revisioni.docx")}));
    // Headers, footers and notes as LibreOffice writes them.
    const QString pages = m_dir.filePath(QStringLiteral("pages"));
    for (const QString &format : {QStringLiteral("docx:MS Word 2007 XML"), QStringLiteral("odt")})
        QVERIFY(office(m_dir, {QStringLiteral("--convert-to"), format, QStringLiteral("--outdir"), pages, src + QStringLiteral("/pagine.fodt")}));
    QVERIFY(office(m_dir, {QStringLiteral("--convert-to"), QStringLiteral("rtf"), QStringLiteral("--outdir"), pages,
                           pages + QStringLiteral("/pagine.docx"), pages + QStringLiteral("/pagine.odt")}));
    // Pictures of kinds the model has none for, in a page of their own.
    QByteArray page = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body>";
    for (const auto &[name, type] : pictureFiles())
        page += "<p>" + name.toUtf8() + " <img src=\"data:" + type + ";base64,"
            + testfiles::readBytes(src + QStringLiteral("/pictures/") + name).toBase64() + "\" width=\"40\" height=\"30\"> fine</p>";
    page += "</body></html>";
    const QString pictures = m_dir.filePath(QStringLiteral("immagini.html"));
    QVERIFY(testfiles::writeBytes(pictures, page));
    for (const QString &format : {QStringLiteral("docx:MS Word 2007 XML"), QStringLiteral("odt")})
        QVERIFY(office(m_dir, {QStringLiteral("--infilter=HTML (StarWriter)"), QStringLiteral("--convert-to"), format,
                               QStringLiteral("--outdir"), out, pictures}));
    // A picture linked to a file beside the page, which LibreOffice links
    // in each format and fetches when it opens them.
    const QString linked = m_dir.filePath(QStringLiteral("linked"));
    QDir().mkpath(linked);
    QImage red(8, 6, QImage::Format_RGB32);
    red.fill(Qt::red);
    QVERIFY(red.save(linked + QStringLiteral("/rosso.png")));
    QVERIFY(testfiles::writeBytes(linked + QStringLiteral("/collegata.html"),
                                  "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body><p>prima <img src=\"rosso.png\" "
                                  "width=\"40\" height=\"30\"> dopo</p></body></html>"));
    for (const QString &format : {QStringLiteral("docx:MS Word 2007 XML"), QStringLiteral("odt")})
        QVERIFY(office(m_dir, {QStringLiteral("--infilter=HTML (StarWriter)"), QStringLiteral("--convert-to"), format,
                               QStringLiteral("--outdir"), linked, linked + QStringLiteral("/collegata.html")}));
    // Page styles: the first page's own, then the default one, then a
    // landscape one; each format in a folder of its own with LibreOffice's
    // PDF of it (and RTF of the .docx), which show what each page holds.
    for (const QString &ext : {QStringLiteral("docx"), QStringLiteral("odt"), QStringLiteral("fodt")}) {
        const QString folder = m_dir.filePath(QStringLiteral("sections/") + ext);
        QDir().mkpath(folder);
        if (ext == u"fodt")
            QVERIFY(QFile::copy(src + QStringLiteral("/sezioni.fodt"), folder + QStringLiteral("/sezioni.fodt")));
        else
            QVERIFY(office(m_dir, {QStringLiteral("--convert-to"), ext == u"docx" ? QStringLiteral("docx:MS Word 2007 XML") : ext,
                                   QStringLiteral("--outdir"), folder, src + QStringLiteral("/sezioni.fodt")}));
        for (const QString &format : {QStringLiteral("pdf"), QStringLiteral("rtf")})
            QVERIFY(office(m_dir, {QStringLiteral("--convert-to"), format, QStringLiteral("--outdir"), folder,
                                   folder + QStringLiteral("/sezioni.") + ext}));
    }
    // A table in a style with parts for the first and last rows and columns,
    // bands and a corner, showing those that Word's tables show unless told
    // otherwise: written here, as Word writes them, since LibreOffice writes
    // no such styles; LibreOffice's RTF shows how it reads them.
    const QString styled = m_dir.filePath(QStringLiteral("styled"));
    QDir().mkpath(styled);
    QVERIFY(testfiles::writeBytes(styled + QStringLiteral("/stili.docx"), packages::docx(styledTables(), tableStyles())));
    QVERIFY(office(m_dir, {QStringLiteral("--convert-to"), QStringLiteral("rtf"), QStringLiteral("--outdir"), styled,
                           styled + QStringLiteral("/stili.docx")}));
    if (!findProgram(QStringLiteral("pandoc")).isEmpty()) {
        for (const QString &ext : {QStringLiteral("docx"), QStringLiteral("odt")}) {
            const QString file = out + QStringLiteral("/appunti-pandoc.") + ext;
            QVERIFY(run(findProgram(QStringLiteral("pandoc")), {src + QStringLiteral("/appunti.md"), QStringLiteral("-o"), file}));
            m_files << file;
        }
        // LibreOffice's own .odt of pandoc's .docx, which has a comment.
        const QString lo = m_dir.filePath(QStringLiteral("lo"));
        QVERIFY(office(m_dir, {QStringLiteral("--convert-to"), QStringLiteral("odt"), QStringLiteral("--outdir"), lo,
                               out + QStringLiteral("/appunti-pandoc.docx")}));
        QVERIFY(QFile::rename(lo + QStringLiteral("/appunti-pandoc.odt"), out + QStringLiteral("/appunti-libreoffice.odt")));
        m_files << out + QStringLiteral("/appunti-libreoffice.odt");
    }
    // Each file's name is its own whatever the extension ("lezione-odt.odt"),
    // so that LibreOffice's text and RTF of one never replace another's.
    for (QString &f : m_files) {
        const QFileInfo info(f);
        const QString unique = info.path() + u'/' + info.completeBaseName() + u'-' + info.suffix() + u'.' + info.suffix();
        QVERIFY(QFile::rename(f, unique));
        f = unique;
    }
    // What LibreOffice reads from each: its text, and its RTF.
    QVERIFY(office(m_dir, QStringList{QStringLiteral("--convert-to"), QStringLiteral("txt:Text (encoded):UTF8"), QStringLiteral("--outdir"),
                                      m_dir.filePath(QStringLiteral("txt"))} + m_files));
    QVERIFY(office(m_dir, QStringList{QStringLiteral("--convert-to"), QStringLiteral("rtf"), QStringLiteral("--outdir"),
                                      m_dir.filePath(QStringLiteral("rtf"))} + m_files));
}

void tst_formats_interop::sameTextAsLibreOffice_data()
{
    QTest::addColumn<QString>("file");
    for (const QString &f : std::as_const(m_files))
        QTest::newRow(qPrintable(QFileInfo(f).fileName())) << f;
}

void tst_formats_interop::sameTextAsLibreOffice()
{
    QFETCH(QString, file);
    const formats::ReadResult ours = formats::read(testfiles::readBytes(file));
    QVERIFY2(!ours.error, qPrintable(ours.error.value_or(QString())));
    const QFileInfo info(file);
    QStringList theirLines = textLines(m_dir.filePath(QStringLiteral("txt/") + info.completeBaseName() + QStringLiteral(".txt")));
    // LibreOffice's text export writes an empty line after each table, which
    // is no paragraph of the document: empty lines are left out on both sides.
    QStringList ourLines = linesOf(ours.document);
    theirLines.removeAll(QString());
    ourLines.removeAll(QString());
    QCOMPARE(ourLines, theirLines);
}

void tst_formats_interop::sameFormattingAsLibreOffice_data()
{
    sameTextAsLibreOffice_data();
}

void tst_formats_interop::sameFormattingAsLibreOffice()
{
    QFETCH(QString, file);
    const formats::ReadResult ours = formats::read(testfiles::readBytes(file));
    QVERIFY(!ours.error);
    const QFileInfo info(file);
    const rtf::ReadResult theirs = rtf::read(testfiles::readBytes(m_dir.filePath(QStringLiteral("rtf/") + info.completeBaseName() + QStringLiteral(".rtf"))));
    const QList<Para> a = formattingOf(ours.document), b = formattingOf(theirs.document);
    QCOMPARE(a.size(), b.size());
    for (qsizetype k = 0; k < a.size(); ++k) {
        QCOMPARE(int(a[k].alignment), int(b[k].alignment));
        qsizetype i = 0, j = 0;
        for (; i < a[k].chars.size() && j < b[k].chars.size(); ++i, ++j) {
            Char o = a[k].chars[i];
            const Char &t = b[k].chars[j];
            // A note's mark, which our RTF reader reads as the note's reference.
            if (o.c != t.c && o.vertical == model::VerticalAlign::Super) {
                --j;
                continue;
            }
            // Colours that LibreOffice's RTF takes from its style sheet are
            // not in the runs our RTF reader sees.
            if (!t.color)
                o.color.reset();
            // LibreOffice shows a WordprocessingML link in its own link style
            // (navy, underlined) whatever the document's Hyperlink style says.
            if (t.underline && t.color == 0x000080u && !(o.underline && o.color == 0x000080u)) {
                o.underline = true;
                o.color = t.color;
            }
            QVERIFY2(o == t, qPrintable(QStringLiteral("paragraph %1, '%2'/'%15': bold %3/%4 italic %5/%6 underline %7/%8 strike %9/%10 "
                                                       "position %11/%12 colour %13/%14")
                                            .arg(k).arg(o.c).arg(o.bold).arg(t.bold).arg(o.italic).arg(t.italic).arg(o.underline)
                                            .arg(t.underline).arg(o.strike).arg(t.strike).arg(int(o.vertical)).arg(int(t.vertical))
                                            .arg(o.color.value_or(0), 0, 16).arg(t.color.value_or(0), 0, 16).arg(t.c)));
        }
        QCOMPARE(j, b[k].chars.size());
    }
}

void tst_formats_interop::sameNotesAsLibreOffice_data()
{
    sameTextAsLibreOffice_data();
    for (const QString &ext : {QStringLiteral("docx"), QStringLiteral("odt")})
        QTest::newRow(qPrintable(QStringLiteral("pagine.") + ext)) << m_dir.filePath(QStringLiteral("pages/pagine.") + ext);
}

// Each note's kind, whether numbered, and its text.
QStringList notesOf(const model::Document &d)
{
    QStringList out;
    for (const model::Note &n : d.notes)
        out << QStringLiteral("%1%2 %3").arg(n.kind == model::NoteKind::Endnote ? QStringLiteral("E") : QStringLiteral("F"))
                   .arg(n.numbered ? QString() : QStringLiteral("*"), n.story.plainText().simplified());
    return out;
}

void tst_formats_interop::sameNotesAsLibreOffice()
{
    QFETCH(QString, file);
    const formats::ReadResult ours = formats::read(testfiles::readBytes(file));
    QVERIFY(!ours.error);
    const QFileInfo info(file);
    const QString rtfDir = file.contains(QLatin1String("/pages/")) ? QStringLiteral("pages/") : QStringLiteral("rtf/");
    const rtf::ReadResult theirs = rtf::read(testfiles::readBytes(m_dir.filePath(rtfDir + info.completeBaseName() + QStringLiteral(".rtf"))));
    QCOMPARE(notesOf(ours.document), notesOf(theirs.document));
    QCOMPARE(ours.notKept.value(formats::NotKept::Footnotes) + ours.notKept.value(formats::NotKept::Endnotes), 0);
}

void tst_formats_interop::headersAndFooters_data()
{
    QTest::addColumn<QString>("file");
    for (const QString &ext : {QStringLiteral("docx"), QStringLiteral("odt")})
        QTest::newRow(qPrintable(ext)) << m_dir.filePath(QStringLiteral("pages/pagine.") + ext);
    QTest::newRow("fodt") << QStringLiteral(MIRVO_TEST_DATA "/pagine.fodt");
}

void tst_formats_interop::headersAndFooters()
{
    // A header for every page and one of its own for left pages, a footer
    // with the page's number and count, as LibreOffice writes them.
    QFETCH(QString, file);
    const formats::ReadResult ours = formats::read(testfiles::readBytes(file));
    QVERIFY(!ours.error);
    const model::Document &d = ours.document;
    QVERIFY(d.facingPages);
    const model::Document *header = d.story(model::FurnitureKind::Header, model::FurniturePages::All);
    const model::Document *left = d.story(model::FurnitureKind::Header, model::FurniturePages::Left);
    const model::Document *footer = d.furnitureFor(model::FurnitureKind::Footer, 1);
    QVERIFY(header && left && footer);
    QCOMPARE(header->plainText(), QStringLiteral("Scuola primaria Rodari"));
    QCOMPARE(int(header->paragraphs.first().alignment), int(model::Alignment::Center));
    QVERIFY(header->formatOf(header->runs.first()).bold);
    QCOMPARE(left->plainText(), QStringLiteral("Classe quarta"));
    // The page's number and count are fields, their text as last shown.
    QString fields;
    for (const model::Run &r : footer->runs)
        fields += footer->formatOf(r).field == model::Field::Page ? QStringLiteral("[page %1]").arg(footer->textOf(r))
            : footer->formatOf(r).field == model::Field::NumPages ? QStringLiteral("[pages]") : footer->textOf(r).toString();
    QCOMPARE(fields, QStringLiteral("Pagina [page 1] di [pages]"));
    QCOMPARE(d.furnitureFor(model::FurnitureKind::Footer, 2)->plainText(), footer->plainText());
    QVERIFY(ours.notKept.isEmpty());
}

void tst_formats_interop::sameTablesAsLibreOffice_data()
{
    sameTextAsLibreOffice_data();
}

// Each table's rows, each row's cells: shading, borders by side.
struct CellLook {
    std::optional<quint32> shading;
    std::array<int, 4> borders;
};
QList<QList<CellLook>> cellsOf(const model::Document &d)
{
    QList<QList<CellLook>> out;
    for (const model::Table &t : d.tables) {
        for (const model::TableRow &r : t.rows) {
            QList<CellLook> cells;
            for (const model::TableCell &c : r.cells)
                cells.append({c.shading, c.borders});
            out.append(cells);
        }
        out.append(QList<CellLook>()); // between tables
    }
    return out;
}

void tst_formats_interop::sameTablesAsLibreOffice()
{
    QFETCH(QString, file);
    const formats::ReadResult ours = formats::read(testfiles::readBytes(file));
    QVERIFY(!ours.error);
    const QFileInfo info(file);
    const rtf::ReadResult theirs = rtf::read(testfiles::readBytes(m_dir.filePath(QStringLiteral("rtf/") + info.completeBaseName() + QStringLiteral(".rtf"))));
    // Each format rounds a thin line its own way (Word's thinnest is a
    // quarter point): the same sides have lines, their widths agree to a
    // quarter point.
    const QList<QList<CellLook>> a = cellsOf(ours.document), b = cellsOf(theirs.document);
    QCOMPARE(a.size(), b.size());
    for (qsizetype r = 0; r < a.size(); ++r) {
        QCOMPARE(a.at(r).size(), b.at(r).size());
        for (qsizetype c = 0; c < a.at(r).size(); ++c) {
            const CellLook &o = a.at(r).at(c), &t = b.at(r).at(c);
            QCOMPARE(o.shading, t.shading);
            for (int s = 0; s < 4; ++s)
                QVERIFY2((o.borders[s] > 0) == (t.borders[s] > 0) && qAbs(o.borders[s] - t.borders[s]) <= 5,
                         qPrintable(QStringLiteral("row %1, cell %2, side %3: %4 / %5").arg(r).arg(c).arg(s).arg(o.borders[s]).arg(t.borders[s])));
        }
    }
}

void tst_formats_interop::multiLevelLabels_data()
{
    QTest::addColumn<QString>("file");
    for (const QString &ext : {QStringLiteral("docx"), QStringLiteral("odt")})
        QTest::newRow(qPrintable(ext)) << m_dir.filePath(QStringLiteral("lists/livelli.") + ext);
    QTest::newRow("fodt") << QStringLiteral(MIRVO_TEST_DATA "/livelli.fodt");
}

void tst_formats_interop::multiLevelLabels()
{
    // Labels with the numbers of the levels above ("1.2.", "(1.1.a)",
    // "I.1.1.") as LibreOffice shows them, from each format, and from the
    // RTF our writer makes of what we read.
    QFETCH(QString, file);
    const formats::ReadResult ours = formats::read(testfiles::readBytes(file));
    QVERIFY(!ours.error);
    QVERIFY2(ours.problems.isEmpty(), qPrintable(ours.problems.join(u'\n')));
    const QStringList shown = textLines(m_dir.filePath(QStringLiteral("lists/livelli.txt")));
    QCOMPARE(linesOf(ours.document), shown);
    const rtf::ReadResult theirs = rtf::read(testfiles::readBytes(m_dir.filePath(QStringLiteral("lists/livelli.rtf"))));
    QCOMPARE(ours.document.listLabels(), theirs.document.listLabels());
    const QString saved = m_dir.filePath(QStringLiteral("ours/") + QFileInfo(file).suffix() + QStringLiteral(".rtf"));
    QDir().mkpath(QFileInfo(saved).path());
    QVERIFY(testfiles::writeBytes(saved, rtf::write(ours.document)));
    QVERIFY(office(m_dir, {QStringLiteral("--convert-to"), QStringLiteral("txt:Text (encoded):UTF8"), QStringLiteral("--outdir"),
                           QFileInfo(saved).path(), saved}));
    QCOMPARE(textLines(QFileInfo(saved).path() + u'/' + QFileInfo(saved).completeBaseName() + QStringLiteral(".txt")), shown);
}

void tst_formats_interop::deletedParagraphMark_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("docx") << m_dir.filePath(QStringLiteral("changes/revisioni.docx"));
    QTest::newRow("odt") << m_dir.filePath(QStringLiteral("changes/revisioni.odt"));
}

void tst_formats_interop::deletedParagraphMark()
{
    // The first paragraph runs on into the second, in its own alignment,
    // as LibreOffice writes the changes accepted in its .odt.
    QFETCH(QString, file);
    const formats::ReadResult ours = formats::read(testfiles::readBytes(file));
    QVERIFY(!ours.error);
    QCOMPARE(ours.document.plainText(), QStringLiteral("Primo e secondo\r\nterzo"));
    QCOMPARE(int(ours.document.paragraphs.first().alignment), int(model::Alignment::Left));
}

void tst_formats_interop::commentsNamedNotRead_data()
{
    QTest::addColumn<QString>("file");
    if (findProgram(QStringLiteral("pandoc")).isEmpty())
        QSKIP("pandoc is not installed (scripts/setup.sh test installs it)");
    QTest::newRow("docx") << m_dir.filePath(QStringLiteral("files/appunti-pandoc-docx.docx"));
    QTest::newRow("odt") << m_dir.filePath(QStringLiteral("files/appunti-libreoffice-odt.odt"));
}

void tst_formats_interop::commentsNamedNotRead()
{
    // A comment is counted, so that opening names it, and its text is none
    // of the document's.
    QFETCH(QString, file);
    const formats::ReadResult ours = formats::read(testfiles::readBytes(file));
    QVERIFY(!ours.error);
    QCOMPARE(ours.notKept.value(formats::NotKept::Comments), 1);
    QVERIFY(!ours.document.text.contains(QStringLiteral("maestro")));
    QVERIFY(ours.document.text.contains(QStringLiteral("il sito")));
}

void tst_formats_interop::picturesOfOtherKinds_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("docx") << m_dir.filePath(QStringLiteral("files/immagini.docx"));
    QTest::newRow("odt") << m_dir.filePath(QStringLiteral("files/immagini.odt"));
}

void tst_formats_interop::picturesOfOtherKinds()
{
    // GIF, BMP and TIFF come as PNG of the very same pixels; of an animation
    // its first picture, and the teacher is told; an SVG as the PNG that
    // LibreOffice writes beside it.
    QFETCH(QString, file);
    const formats::ReadResult ours = formats::read(testfiles::readBytes(file));
    QVERIFY2(!ours.error, qPrintable(ours.error.value_or(QString())));
    const QList<std::pair<QString, QByteArray>> files = pictureFiles();
    QCOMPARE(ours.document.pictures.size(), files.size());
    for (qsizetype k = 0; k < files.size(); ++k) {
        const model::Picture &p = ours.document.pictures.at(k);
        QCOMPARE(int(p.kind), int(model::PictureKind::Png));
        QVERIFY(p.data.startsWith("\x89PNG"));
        QCOMPARE(p.goalWidth, 600);
        const QImage image = decoded(p.data);
        QVERIFY(!image.isNull());
        if (files.at(k).second != "image/svg+xml")
            QCOMPARE(image, decoded(testfiles::readBytes(QStringLiteral(MIRVO_TEST_DATA "/pictures/") + files.at(k).first)));
    }
    QCOMPARE(ours.notKept.value(formats::NotKept::Pictures), 1);
    QCOMPARE(ours.document.plainText(), QStringLiteral("colori.gif  fine\r\nanimata.gif  fine\r\ncolori.bmp  fine\r\n"
                                                       "colori.tif  fine\r\ndisegno.svg  fine"));
}

void tst_formats_interop::linkedPicturesNeverFetched_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("docx") << m_dir.filePath(QStringLiteral("linked/collegata.docx"));
    QTest::newRow("odt") << m_dir.filePath(QStringLiteral("linked/collegata.odt"));
}

void tst_formats_interop::linkedPicturesNeverFetched()
{
    // LibreOffice shows the picture it fetches from beside the file; we
    // read only the document's own package, and name the picture as not
    // kept.
    QFETCH(QString, file);
    QVERIFY(QFile::exists(m_dir.filePath(QStringLiteral("linked/rosso.png"))));
    const formats::ReadResult ours = formats::read(testfiles::readBytes(file));
    QVERIFY2(!ours.error, qPrintable(ours.error.value_or(QString())));
    QVERIFY(ours.document.pictures.isEmpty());
    QCOMPARE(ours.document.plainText().simplified(), QStringLiteral("prima dopo"));
    QCOMPARE(ours.notKept.value(formats::NotKept::Pictures), 1);
    QVERIFY2(std::any_of(ours.problems.cbegin(), ours.problems.cend(),
                         [](const QString &p) { return p.startsWith(QLatin1String("a picture linked to a file outside the document is not read"))
                                                    && p.contains(QLatin1String("rosso.png")); }),
             qPrintable(ours.problems.join(u'\n')));
}

void tst_formats_interop::firstPageStyle_data()
{
    QTest::addColumn<QString>("file");
    for (const QString &ext : {QStringLiteral("docx"), QStringLiteral("odt"), QStringLiteral("fodt")})
        QTest::newRow(qPrintable(ext)) << m_dir.filePath(QStringLiteral("sections/%1/sezioni.%1").arg(ext));
}

// The lines of one page of a PDF as pdftotext gives them, empty ones left out.
QStringList pdfPage(const QString &pdf, int page)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"), QString::number(page), pdf, QStringLiteral("-")});
    p.waitForFinished();
    QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n');
    for (QString &l : lines)
        l = l.simplified();
    lines.removeAll(QString());
    return lines;
}

// The size of one page of a PDF in points, as pdfinfo gives it.
QSizeF pdfPageSize(const QString &pdf, int page)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"), QString::number(page), pdf});
    p.waitForFinished();
    const QRegularExpression size(QStringLiteral("Page +%1 size: +([0-9.]+) x ([0-9.]+) pts").arg(page));
    const QRegularExpressionMatch m = size.match(QString::fromUtf8(p.readAllStandardOutput()));
    return m.hasMatch() ? QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()) : QSizeF();
}

void tst_formats_interop::firstPageStyle()
{
    // The first page has a page style of its own, whose next style is the
    // default one; a later paragraph starts a landscape page style. The
    // model's page is the first page's, its header the first page's, the
    // pages after it the default style's header and footer, as
    // LibreOffice prints them; the landscape style's header is named as
    // not kept.
    QFETCH(QString, file);
    if (findProgram(QStringLiteral("pdftotext")).isEmpty() || findProgram(QStringLiteral("pdfinfo")).isEmpty())
        QSKIP("poppler-utils is not installed (scripts/setup.sh test installs it)");
    const formats::ReadResult ours = formats::read(testfiles::readBytes(file));
    QVERIFY2(!ours.error, qPrintable(ours.error.value_or(QString())));
    const model::Document &d = ours.document;
    const QString pdf = QFileInfo(file).path() + QStringLiteral("/sezioni.pdf");
    QVERIFY(d.page);
    const QSizeF first = pdfPageSize(pdf, 1);
    QVERIFY(!first.isEmpty());
    QVERIFY2(qAbs(d.page->width / 20.0 - first.width()) < 1 && qAbs(d.page->height / 20.0 - first.height()) < 1,
             qPrintable(QStringLiteral("%1x%2 twips, %3x%4 pt").arg(d.page->width).arg(d.page->height).arg(first.width()).arg(first.height())));
    QVERIFY(!d.page->landscape);
    if (file.endsWith(QLatin1String(".docx"))) {
        // LibreOffice's RTF of it states the same first section.
        const rtf::ReadResult theirs = rtf::read(testfiles::readBytes(QFileInfo(file).path() + QStringLiteral("/sezioni.rtf")));
        QVERIFY(theirs.document.page);
        QCOMPARE(*d.page, *theirs.document.page);
    }
    QVERIFY(d.titlePage);
    for (int page = 1; page <= 2; ++page) {
        const QStringList printed = pdfPage(pdf, page);
        const model::Document *header = d.furnitureFor(model::FurnitureKind::Header, page);
        const model::Document *footer = d.furnitureFor(model::FurnitureKind::Footer, page);
        QStringList ours;
        ours << (header ? header->plainText() : QString()) << (page == 1 ? QStringLiteral("Uno") : QStringLiteral("Due"))
             << (footer ? footer->plainText() : QString());
        ours.removeAll(QString());
        QCOMPARE(ours, printed);
    }
    QCOMPARE(ours.notKept.value(formats::NotKept::Headers), 1);
}

void tst_formats_interop::tableStylesAsLibreOffice()
{
    // Each cell's shading and borders and its text's formatting as
    // LibreOffice reads them from the table style's parts.
    const QString styled = m_dir.filePath(QStringLiteral("styled"));
    const formats::ReadResult ours = formats::read(testfiles::readBytes(styled + QStringLiteral("/stili.docx")));
    QVERIFY2(!ours.error, qPrintable(ours.error.value_or(QString())));
    const rtf::ReadResult theirs = rtf::read(testfiles::readBytes(styled + QStringLiteral("/stili.rtf")));
    QCOMPARE(ours.document.plainText(), theirs.document.plainText());
    const QList<QList<CellLook>> a = cellsOf(ours.document), b = cellsOf(theirs.document);
    QCOMPARE(a.size(), b.size());
    QCOMPARE(a.at(0).at(0).shading, std::optional<quint32>(0x1F3864));
    for (qsizetype r = 0; r < a.size(); ++r) {
        QCOMPARE(a.at(r).size(), b.at(r).size());
        for (qsizetype c = 0; c < a.at(r).size(); ++c) {
            const CellLook &o = a.at(r).at(c), &t = b.at(r).at(c);
            QVERIFY2(o.shading == t.shading, qPrintable(QStringLiteral("row %1, cell %2: %3 / %4").arg(r).arg(c)
                                                            .arg(o.shading.value_or(0xFFFFFFFF), 0, 16).arg(t.shading.value_or(0xFFFFFFFF), 0, 16)));
            for (int s = 0; s < 4; ++s)
                QVERIFY2((o.borders[s] > 0) == (t.borders[s] > 0) && qAbs(o.borders[s] - t.borders[s]) <= 5,
                         qPrintable(QStringLiteral("row %1, cell %2, side %3: %4 / %5").arg(r).arg(c).arg(s).arg(o.borders[s]).arg(t.borders[s])));
        }
    }
    const QList<Para> x = formattingOf(ours.document), y = formattingOf(theirs.document);
    QCOMPARE(x.size(), y.size());
    for (qsizetype k = 0; k < x.size(); ++k) {
        QCOMPARE(x[k].chars.size(), y[k].chars.size());
        for (qsizetype i = 0; i < x[k].chars.size(); ++i) {
            const Char &o = x[k].chars[i], &t = y[k].chars[i];
            QVERIFY2(o == t, qPrintable(QStringLiteral("paragraph %1, '%2': bold %3/%4 italic %5/%6 underline %7/%8 colour %9/%10")
                                            .arg(k).arg(o.c).arg(o.bold).arg(t.bold).arg(o.italic).arg(t.italic).arg(o.underline)
                                            .arg(t.underline).arg(o.color.value_or(0), 0, 16).arg(t.color.value_or(0), 0, 16)));
        }
    }
}

QTEST_GUILESS_MAIN(tst_formats_interop)
#include "tst_formats_interop.moc"
