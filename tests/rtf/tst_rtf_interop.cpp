// Our RTF against real word processors: LibreOffice and AbiWord open what we
// write with the same text, bold, italic, underline and alignment, and what
// they write from it we read back to the same model. Every format reaches
// LibreOffice from the writer and from the editor's save, and comes back
// through both.
#include "docfile/DocumentFile.h"
#include "rtf/Rtf.h"
#include "OfficeReading.h"
#include "TestFiles.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QtTest>

using namespace rtf;

namespace {

// A document with what teachers' texts hold: accents, symbols, other
// scripts, characters RTF escapes, every alignment, mixed attributes and an
// empty paragraph.
Document sampleDocument()
{
    CharFormat b, i, u, bi, biu, sized;
    b.bold = true;
    i.italic = true;
    u.underline = model::Underline::Single;
    bi.bold = bi.italic = true;
    biu.bold = biu.italic = true;
    biu.underline = model::Underline::Single;
    sized.sizePt = 18;
    sized.color = 0xC00000;
    sized.font = QStringLiteral("Courier New");
    Document d;
    d.addParagraph(Alignment::Left,
                   {{u"Perché la città è già qui: ", {}}, {u"grassetto", b},
                    {u", ", {}}, {u"corsivo", i}, {u", ", {}},
                    {u"sottolineato", u}, {u" e ", {}},
                    {u"tutti", biu}, {u" o due", bi}});
    d.addParagraph(Alignment::Center, {{u"Centrato € £ ß ж Ω ≤ «»", sized}});
    d.addParagraph();
    d.addParagraph(Alignment::Right, {{u"A destra {graffe} e \\barra", {}}});
    d.addParagraph(Alignment::Justify,
                   {{u"Giustificato, con un testo abbastanza lungo da andare a capo più volte "
                     u"nella riga della pagina, così che la giustificazione si veda.",
                     {}}});
    return d;
}

// A document with every character and paragraph format, lists, a link and
// a landscape page.
Document featureDocument()
{
    using namespace model;
    Document d;
    List bullets{QList<ListLevel>(kListLevels)}, numbers{QList<ListLevel>(kListLevels)};
    numbers.levels[0].style = ListStyle::Decimal;
    numbers.levels[0].suffix = QStringLiteral(".");
    d.lists = {bullets, numbers};
    Page page;
    page.width = 16838; // A4 landscape
    page.height = 11906;
    page.landscape = true;
    page.marginLeft = page.marginRight = 1134;
    d.page = page;
    CharFormat plain;
    plain.font = QStringLiteral("Liberation Serif");
    plain.sizePt = 12;
    const auto with = [&](auto change) {
        CharFormat c = plain;
        change(c);
        return c;
    };
    ParagraphFormat indented;
    indented.leftIndent = 1440;
    indented.spaceBefore = 240;
    indented.lineRule = LineRule::Multiple;
    indented.lineSpacing = 360;
    indented.keepWithNext = true;
    indented.tabs = {{5040, TabKind::Right, TabLeader::Dots}};
    d.addParagraph(Alignment::Left, indented);
    d.addText(u"H", plain);
    d.addText(u"2", with([](CharFormat &c) { c.vertical = VerticalAlign::Sub; }));
    d.addText(u"O 1", plain);
    d.addText(u"st", with([](CharFormat &c) { c.vertical = VerticalAlign::Super; }));
    d.addText(u" barrato", with([](CharFormat &c) { c.strike = true; }));
    d.addText(u" evidenziato", with([](CharFormat &c) { c.background = 0xFFFF00; }));
    d.addText(u" maiuscoletto", with([](CharFormat &c) { c.caps = Caps::Small; }));
    d.addText(u" nascosto", with([](CharFormat &c) { c.hidden = true; }));
    d.addText(u"\tpagina", with([](CharFormat &c) { c.underline = Underline::Double; }));
    ParagraphFormat bullet, number, pageBreak;
    bullet.list = 0;
    number.list = 1;
    pageBreak.pageBreakBefore = true;
    d.addParagraph(Alignment::Left, bullet);
    d.addText(u"punto", plain);
    d.addParagraph(Alignment::Left, number);
    d.addText(u"primo", plain);
    d.addParagraph(Alignment::Left, number);
    d.addText(u"secondo", plain);
    d.addParagraph(Alignment::Left, pageBreak);
    d.addText(u"vedi ", plain);
    d.addText(u"il sito", with([](CharFormat &c) {
                  c.link = QStringLiteral("https://example.org/");
                  c.font = QStringLiteral("Courier New");
              }));
    return d;
}

// What LibreOffice's own reading of a file holds of those features, from
// its flat OpenDocument.
const char *const kOfficeFeatures[] = {
    "style:text-line-through-style=\"solid\"", "style:text-position=\"super", "style:text-position=\"sub",
    "fo:background-color=\"#ffff00\"", "fo:font-variant=\"small-caps\"", "text:display=\"none\"",
    "style:text-underline-type=\"double\"", "Courier New", "fo:margin-left=\"1in\"", "fo:line-height=\"150%\"",
    "style:leader-text=\".\"", "fo:break-before=\"page\"", "fo:keep-with-next=\"always\"", "<text:list ",
    "text:bullet-char", "style:num-format=\"1\"", "xlink:href=\"https://example.org/\"",
    "style:print-orientation=\"landscape\"", "fo:page-width=\"11.69", "fo:margin-left=\"0.787",
};

QStringList officeFeatures(const QByteArray &fodt)
{
    QStringList found;
    for (const char *f : kOfficeFeatures)
        if (fodt.contains(f))
            found << QString::fromLatin1(f);
    return found;
}

struct Char {
    QChar c;
    bool bold, italic, underline;
    bool operator==(const Char &) const = default;
};

// One paragraph as comparable data: white space collapsed, attributes per
// visible character.
struct Para {
    Alignment align;
    QString text;
    QList<Char> chars;
};

QList<Para> flatten(const Document &d)
{
    QList<Para> out;
    for (const Paragraph &p : d.paragraphs) {
        Para para{p.alignment, {}, {}};
        for (const Run &r : d.runsOf(p)) {
            const QStringView text = d.textOf(r);
            const CharFormat &f = d.formatOf(r);
            para.text += text;
            for (QChar c : text)
                if (!c.isSpace())
                    para.chars.append({c, f.bold, f.italic, f.underline != model::Underline::None});
        }
        para.text = para.text.simplified();
        out.append(para);
    }
    return out;
}

using office::findProgram;

// RTF opened in the editor and saved from it, as a teacher's open and save.
QByteArray savedByEditor(const QByteArray &rtf)
{
    QTextDocument doc;
    docfile::SetModel(doc, docfile::ReadRtf(rtf).document);
    return docfile::ToRtf(doc);
}

// Converts in to format (an extension, or a LibreOffice filter name)
// with the program named by who; returns the output file's bytes.
QByteArray convert(const QString &who, const QString &in, const QString &format, const QString &ext, QTemporaryDir &dir)
{
    const QString outDir = dir.filePath(who + '-' + ext);
    QDir().mkpath(outDir);
    const QString out = office::outputFor(in, outDir, ext);
    const bool ok = who == QLatin1String("soffice") ? office::convertWithOffice(dir.path(), {in}, format, outDir)
                                                    : office::convertWithAbiWord(in, out);
    return ok ? testfiles::readBytes(out) : QByteArray();
}

// LibreOffice's HTML: paragraphs with align, and b, i, u elements.
QList<Para> paragraphsOfHtml(const QString &html)
{
    QList<Para> out;
    const qsizetype body = html.indexOf(QLatin1String("<body"));
    static const QRegularExpression token(QStringLiteral("<(/?)([a-zA-Z0-9]+)([^>]*)>|([^<]+)"));
    int bold = 0, italic = 0, underline = 0;
    bool inPara = false;
    for (auto it = token.globalMatch(html, qMax<qsizetype>(0, body)); it.hasNext();) {
        const auto m = it.next();
        if (m.hasCaptured(4)) {
            if (!inPara)
                continue;
            QString text = m.captured(4);
            text.replace(QLatin1String("&lt;"), QLatin1String("<")).replace(QLatin1String("&gt;"), QLatin1String(">"));
            text.replace(QLatin1String("&quot;"), QLatin1String("\"")).replace(QLatin1String("&nbsp;"), QString(QChar(0xA0)));
            text.replace(QLatin1String("&amp;"), QLatin1String("&"));
            out.last().text += text;
            for (QChar c : text)
                if (!c.isSpace())
                    out.last().chars.append({c, bold > 0, italic > 0, underline > 0});
            continue;
        }
        const bool close = !m.captured(1).isEmpty();
        const QString tag = m.captured(2).toLower();
        const int step = close ? -1 : 1;
        if (tag == QLatin1String("p")) {
            inPara = !close;
            if (!close) {
                const QString attrs = m.captured(3);
                Alignment a = Alignment::Left;
                if (attrs.contains(QLatin1String("align=\"center\"")))
                    a = Alignment::Center;
                else if (attrs.contains(QLatin1String("align=\"right\"")))
                    a = Alignment::Right;
                else if (attrs.contains(QLatin1String("align=\"justify\"")))
                    a = Alignment::Justify;
                out.append(Para{a, {}, {}});
            } else {
                out.last().text = out.last().text.simplified();
            }
        } else if (tag == QLatin1String("b") || tag == QLatin1String("strong")) {
            bold += step;
        } else if (tag == QLatin1String("i") || tag == QLatin1String("em")) {
            italic += step;
        } else if (tag == QLatin1String("u")) {
            underline += step;
        }
    }
    return out;
}

void comparePara(const QList<Para> &theirs, const QList<Para> &ours)
{
    QCOMPARE(theirs.size(), ours.size());
    for (qsizetype k = 0; k < ours.size(); ++k) {
        QCOMPARE(theirs[k].text, ours[k].text);
        QCOMPARE(int(theirs[k].align), int(ours[k].align));
        QCOMPARE(theirs[k].chars.size(), ours[k].chars.size());
        for (qsizetype j = 0; j < ours[k].chars.size(); ++j) {
            const Char &t = theirs[k].chars[j], &o = ours[k].chars[j];
            QVERIFY2(t == o, qPrintable(QStringLiteral("paragraph %1, character '%2': bold %3/%4 italic %5/%6 underline %7/%8")
                                            .arg(k).arg(o.c).arg(t.bold).arg(o.bold).arg(t.italic).arg(o.italic)
                                            .arg(t.underline).arg(o.underline)));
        }
    }
}

} // namespace

class tst_rtf_interop : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void theyReadOurText_data();
    void theyReadOurText();
    void theyRewriteOurFile_data();
    void theyRewriteOurFile();
    void libreOfficeSeesOurFormatting();
    void libreOfficeKeepsCharactersBeyondTheBasicPlane();
    void libreOfficeReadsOurFeatures_data();
    void libreOfficeReadsOurFeatures();
    void abiWordReadsOurFeatures();
    void libreOfficeShowsOurLevelLabels_data();
    void libreOfficeShowsOurLevelLabels();
    void theirFeaturesComeBack_data();
    void theirFeaturesComeBack();
    void libreOfficeFloatingPictures();

private:
    QTemporaryDir m_dir;
    QString m_input;
};

void tst_rtf_interop::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_input = m_dir.filePath(QStringLiteral("ours.rtf"));
    QFile f(m_input);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(write(sampleDocument()));
}

void tst_rtf_interop::theyReadOurText_data()
{
    QTest::addColumn<QString>("who");
    QTest::addColumn<QString>("format");
    QTest::newRow("LibreOffice") << "soffice" << "txt:Text (encoded):UTF8";
    QTest::newRow("AbiWord") << "abiword" << "txt";
}

void tst_rtf_interop::theyReadOurText()
{
    QFETCH(QString, who);
    QFETCH(QString, format);
    if (findProgram(who).isEmpty())
        QSKIP("the program is not installed (scripts/setup.sh test installs it)");
    QString text = QString::fromUtf8(convert(who, m_input, format, QStringLiteral("txt"), m_dir));
    QVERIFY2(!text.isEmpty(), "no output");
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    while (text.endsWith('\n'))
        text.chop(1);
    QString ours = sampleDocument().plainText();
    ours.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QCOMPARE(text, ours);
}

void tst_rtf_interop::theyRewriteOurFile_data()
{
    theyReadOurText_data();
}

void tst_rtf_interop::theyRewriteOurFile()
{
    QFETCH(QString, who);
    if (findProgram(who).isEmpty())
        QSKIP("the program is not installed (scripts/setup.sh test installs it)");
    const QByteArray theirs = convert(who, m_input, QStringLiteral("rtf"), QStringLiteral("rtf"), m_dir);
    QVERIFY2(looksLikeRtf(theirs), "no RTF output");
    const ReadResult r = read(theirs);
    QVERIFY2(r.problems.isEmpty(), qPrintable(r.problems.value(0).message));
    const Document ours = sampleDocument();
    comparePara(flatten(r.document), flatten(ours));

    // Where we set a font, a size or a colour, they keep it.
    for (qsizetype k = 0; k < ours.paragraphs.size(); ++k) {
        const auto want = ours.runsOf(ours.paragraphs[k]);
        const auto got = r.document.runsOf(r.document.paragraphs[k]);
        for (const Run &w : want) {
            const CharFormat &wf = ours.formatOf(w);
            if (wf.font.isEmpty() && wf.sizePt == 0 && !wf.color)
                continue;
            const auto same = std::find_if(got.begin(), got.end(),
                                           [&](const Run &g) { return r.document.textOf(g).contains(ours.textOf(w)); });
            QVERIFY2(same != got.end(), qPrintable(ours.textOf(w).toString()));
            const CharFormat &sf = r.document.formatOf(*same);
            QCOMPARE(sf.font, wf.font);
            QCOMPARE(sf.sizePt, wf.sizePt);
            QCOMPARE(sf.color, wf.color);
        }
    }
}

void tst_rtf_interop::libreOfficeSeesOurFormatting()
{
    // Read back through LibreOffice's own HTML, not through our reader.
    if (findProgram(QStringLiteral("soffice")).isEmpty())
        QSKIP("LibreOffice is not installed (scripts/setup.sh test installs it)");
    const QByteArray html = convert(QStringLiteral("soffice"), m_input, QStringLiteral("html"), QStringLiteral("html"), m_dir);
    QVERIFY2(!html.isEmpty(), "no output");
    comparePara(paragraphsOfHtml(QString::fromUtf8(html)), flatten(sampleDocument()));
}

void tst_rtf_interop::libreOfficeKeepsCharactersBeyondTheBasicPlane()
{
    // Emoji and the like go out as two \u units. (AbiWord reads them, but
    // when it writes RTF it moves them to the start of their paragraph, so it
    // is left out here.)
    if (findProgram(QStringLiteral("soffice")).isEmpty())
        QSKIP("LibreOffice is not installed (scripts/setup.sh test installs it)");
    Document d;
    CharFormat b;
    b.bold = true;
    d.addParagraph(Alignment::Left, {{u"Bravo \U0001F600 e ", {}}, {u"\U0001F4A9\U0001D11E!", b}});
    const QString in = m_dir.filePath(QStringLiteral("planes.rtf"));
    QFile f(in);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(write(d));
    f.close();
    QString text = QString::fromUtf8(convert(QStringLiteral("soffice"), in, QStringLiteral("txt:Text (encoded):UTF8"),
                                             QStringLiteral("txt"), m_dir));
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    QCOMPARE(text.trimmed(), d.plainText());
    const ReadResult back = read(convert(QStringLiteral("soffice"), in, QStringLiteral("rtf"), QStringLiteral("rtf"), m_dir));
    QVERIFY2(back.problems.isEmpty(), qPrintable(back.problems.value(0).message));
    comparePara(flatten(back.document), flatten(d));
}

void tst_rtf_interop::libreOfficeReadsOurFeatures_data()
{
    QTest::addColumn<bool>("editor");
    QTest::newRow("from the writer") << false;
    QTest::newRow("from the editor") << true;
}

void tst_rtf_interop::libreOfficeReadsOurFeatures()
{
    QFETCH(bool, editor);
    if (findProgram(QStringLiteral("soffice")).isEmpty())
        QSKIP("LibreOffice is not installed (scripts/setup.sh test installs it)");
    const QString in = m_dir.filePath(editor ? QStringLiteral("features-editor.rtf") : QStringLiteral("features.rtf"));
    QVERIFY(testfiles::writeBytes(in, editor ? savedByEditor(write(featureDocument())) : write(featureDocument())));
    const QByteArray fodt = convert(QStringLiteral("soffice"), in, QStringLiteral("fodt"), QStringLiteral("fodt"), m_dir);
    QVERIFY2(!fodt.isEmpty(), "no output");
    QStringList all;
    for (const char *f : kOfficeFeatures)
        all << QString::fromLatin1(f);
    QCOMPARE(officeFeatures(fodt), all);
}

void tst_rtf_interop::libreOfficeShowsOurLevelLabels_data()
{
    libreOfficeReadsOurFeatures_data();
}

// Labels with the numbers of the levels above, through our writer or the
// editor's save, as LibreOffice's text export shows them. The document ends
// with a plain paragraph: LibreOffice 7.4 reads the list level of an RTF
// document's last paragraph as 0, in its own RTF too.
void tst_rtf_interop::libreOfficeShowsOurLevelLabels()
{
    QFETCH(bool, editor);
    if (findProgram(QStringLiteral("soffice")).isEmpty())
        QSKIP("LibreOffice is not installed (scripts/setup.sh test installs it)");
    const QByteArray source =
        "{\\rtf1\\ansi{\\*\\listtable{\\list{\\listlevel\\levelnfc1{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}}"
        "{\\listlevel\\levelnfc0{\\leveltext\\'04\\'00.\\'01.;}{\\levelnumbers\\'01\\'03;}}"
        "{\\listlevel\\levelnfc4{\\leveltext\\'07(\\'00.\\'01.\\'02);}{\\levelnumbers\\'02\\'04\\'06;}}\\listid1}}"
        "{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}}"
        "\\ls1\\ilvl0 Capitolo\\par\\ilvl1 Sezione\\par\\ilvl2 Punto\\par Altro punto\\par\\ilvl1 Seconda sezione\\par"
        "\\ilvl0 Secondo capitolo\\par\\ilvl2 Sotto\\par\\pard Fine.\\par}";
    const Document d = read(source).document;
    const QString in = m_dir.filePath(editor ? QStringLiteral("levels-editor.rtf") : QStringLiteral("levels.rtf"));
    QVERIFY(testfiles::writeBytes(in, editor ? savedByEditor(source) : write(d)));
    QString text = QString::fromUtf8(convert(QStringLiteral("soffice"), in, QStringLiteral("txt:Text (encoded):UTF8"),
                                             QStringLiteral("txt"), m_dir));
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    QStringList lines;
    for (const QString &line : text.trimmed().split(u'\n'))
        lines << line.simplified();
    QStringList ours;
    const QStringList labels = d.listLabels();
    const QStringList texts = d.plainText().split(QStringLiteral("\r\n"));
    for (qsizetype i = 0; i < texts.size(); ++i)
        ours << (labels.at(i).isEmpty() ? texts.at(i) : labels.at(i) + u' ' + texts.at(i));
    QCOMPARE(ours, QStringList({"I. Capitolo", "I.1. Sezione", "(I.1.a) Punto", "(I.1.b) Altro punto", "I.2. Seconda sezione",
                                "II. Secondo capitolo", "(II.1.a) Sotto", "Fine."}));
    QCOMPARE(lines, ours);
}

void tst_rtf_interop::abiWordReadsOurFeatures()
{
    // AbiWord shows a list without its \listtable: the labels we also write.
    if (findProgram(QStringLiteral("abiword")).isEmpty())
        QSKIP("AbiWord is not installed (scripts/setup.sh test installs it)");
    const QString in = m_dir.filePath(QStringLiteral("features-abi.rtf"));
    QVERIFY(testfiles::writeBytes(in, write(featureDocument())));
    const QString html = QString::fromUtf8(convert(QStringLiteral("abiword"), in, QStringLiteral("html"), QStringLiteral("html"), m_dir));
    QVERIFY2(!html.isEmpty(), "no output");
    for (const char *f : {"line-through", "vertical-align:super", "vertical-align:sub", "background:#ffff00",
                          "href=\"https://example.org/\""})
        QVERIFY2(html.contains(QLatin1String(f)), f);
    QVERIFY(html.contains(QLatin1String("primo")));
}

void tst_rtf_interop::theirFeaturesComeBack_data()
{
    QTest::addColumn<QString>("who");
    QTest::addColumn<bool>("editor"); // our open and save through the editor, not the codec alone
    QTest::newRow("LibreOffice") << "soffice" << false;
    QTest::newRow("AbiWord") << "abiword" << false;
    QTest::newRow("LibreOffice, through the editor") << "soffice" << true;
    QTest::newRow("AbiWord, through the editor") << "abiword" << true;
}

// What they write from our file, opened and saved by us, holds for
// LibreOffice every feature that their own file holds.
void tst_rtf_interop::theirFeaturesComeBack()
{
    QFETCH(QString, who);
    QFETCH(bool, editor);
    if (findProgram(who).isEmpty() || findProgram(QStringLiteral("soffice")).isEmpty())
        QSKIP("the programs are not installed (scripts/setup.sh test installs them)");
    const QString in = m_dir.filePath(QStringLiteral("features-") + who + (editor ? QStringLiteral("-editor") : QString()) + QStringLiteral(".rtf"));
    QVERIFY(testfiles::writeBytes(in, write(featureDocument())));
    QTemporaryDir theirDir, ourDir;
    const QByteArray theirs = convert(who, in, QStringLiteral("rtf"), QStringLiteral("rtf"), theirDir);
    QVERIFY2(looksLikeRtf(theirs), "no RTF output");
    const QString theirFile = theirDir.filePath(QStringLiteral("theirs.rtf"));
    const QString ourFile = ourDir.filePath(QStringLiteral("theirs.rtf"));
    QVERIFY(testfiles::writeBytes(theirFile, theirs));
    const ReadResult r = read(theirs);
    QVERIFY(testfiles::writeBytes(ourFile, editor ? savedByEditor(theirs) : write(r.document)));
    const QStringList before = officeFeatures(convert(QStringLiteral("soffice"), theirFile, QStringLiteral("fodt"), QStringLiteral("fodt"), theirDir));
    const QStringList after = officeFeatures(convert(QStringLiteral("soffice"), ourFile, QStringLiteral("fodt"), QStringLiteral("fodt"), ourDir));
    QVERIFY(before.size() > 5);
    for (const QString &f : before)
        QVERIFY2(after.contains(f), qPrintable(f));
}

// Pictures anchored to a paragraph and to a character, as LibreOffice
// writes them (picture shapes), open in the text where they are anchored,
// at their size and with the file's bytes, as one in the text does; only
// their floating place is named as not kept. LibreOffice opens what we save
// with all three.
void tst_rtf_interop::libreOfficeFloatingPictures()
{
    if (findProgram(QStringLiteral("soffice")).isEmpty())
        QSKIP("LibreOffice is not installed (scripts/setup.sh test installs it)");
    // 40 by 30 pixels.
    const QByteArray png = QByteArray::fromBase64(
        "iVBORw0KGgoAAAANSUhEUgAAACgAAAAeCAIAAADRv8uKAAAAQ0lEQVR42u3NMREAMAgAMYQhonKQUxGIQFYd/EDXv8ueiBiQqFCj"
        "MDY2Nt7HZ0CiQo2MjY2NP+I7IFGhRsbGxsbr+AEvLMa7zAJNwwAAAABJRU5ErkJggg==");
    const QByteArray frame = "<draw:frame draw:style-name=\"fr1\" text:anchor-type=\"%1\" svg:width=\"4cm\" svg:height=\"3cm\">"
                             "<draw:image><office:binary-data>" + png.toBase64() + "</office:binary-data></draw:image></draw:frame>";
    const auto frameAs = [&frame](const char *anchor) {
        QByteArray f = QByteArray(frame).replace("%1", anchor);
        return qstrcmp(anchor, "as-char") == 0 ? f.replace("draw:style-name=\"fr1\" ", "") : f;
    };
    const QByteArray fodt =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
        "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\" xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
        "office:version=\"1.2\" office:mimetype=\"application/vnd.oasis.opendocument.text\"><office:automatic-styles>"
        "<style:style style:name=\"fr1\" style:family=\"graphic\"><style:graphic-properties style:wrap=\"parallel\" "
        "style:horizontal-pos=\"left\" style:horizontal-rel=\"paragraph\" style:vertical-pos=\"top\" style:vertical-rel=\"paragraph\"/>"
        "</style:style></office:automatic-styles><office:body><office:text>"
        "<text:p>Prima " + frameAs("paragraph") + "riga.</text:p><text:p>Seconda " + frameAs("char") + " riga.</text:p>"
        "<text:p>Terza " + frameAs("as-char") + " riga.</text:p></office:text></office:body></office:document>";
    const QString in = m_dir.filePath(QStringLiteral("floating.fodt"));
    QVERIFY(testfiles::writeBytes(in, fodt));
    const QByteArray theirs = convert(QStringLiteral("soffice"), in, QStringLiteral("rtf"), QStringLiteral("rtf"), m_dir);
    QVERIFY2(looksLikeRtf(theirs), "no RTF output");
    QVERIFY(theirs.contains("\\shp")); // the anchored ones as shapes

    const ReadResult r = read(theirs);
    QVERIFY2(r.problems.isEmpty(), qPrintable(r.problems.value(0).message));
    QCOMPARE(r.dropped[Dropped::FloatingPictures], 2);
    QCOMPARE(r.dropped[Dropped::Pictures], 0);
    QCOMPARE(r.dropped[Dropped::Drawings], 0);
    QCOMPARE(r.document.pictures.size(), 3);
    // LibreOffice encodes the PNG anew: its size in pixels is the one given.
    for (const model::Picture &p : r.document.pictures) {
        QCOMPARE(p.kind, model::PictureKind::Png);
        QCOMPARE(p.data.mid(16, 8), png.mid(16, 8));
        QVERIFY2(qAbs(p.shownWidth() - 2268) <= 5 && qAbs(p.shownHeight() - 1701) <= 5,
                 qPrintable(QStringLiteral("%1 x %2").arg(p.shownWidth()).arg(p.shownHeight())));
    }
    QCOMPARE(r.document.plainText(), QStringLiteral("Prima riga.\r\nSeconda  riga.\r\nTerza  riga."));

    const QString ours = m_dir.filePath(QStringLiteral("floating-ours.rtf"));
    QVERIFY(testfiles::writeBytes(ours, write(r.document)));
    const QByteArray back = convert(QStringLiteral("soffice"), ours, QStringLiteral("fodt"), QStringLiteral("fodt"), m_dir);
    QCOMPARE(int(back.count("<draw:image")), 3);
}

QTEST_MAIN(tst_rtf_interop)
#include "tst_rtf_interop.moc"
