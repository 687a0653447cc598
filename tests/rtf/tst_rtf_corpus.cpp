// The reader on files that other programs wrote: every file reads, the damaged
// ones report problems, every model survives the writer, and where the corpus
// keeps another reader's output the text matches it (characters and order;
// white space aside). A parser's event dump (.xml) holds the text of every
// destination, font names and field instructions too: there our text must be
// one stretch of it. The table kDeviations lists the files where we differ on
// purpose and why.
#include "rtf/Rtf.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <QtTest>

using namespace rtf;

namespace {

QString corpusDir()
{
    return QStringLiteral(MIRVO_SHARED_DIR) + QStringLiteral("/corpus/rtf");
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// Files that are damaged on purpose or by their writer; the reader must say so.
const QSet<QString> kDamaged = {
    "rtf-parser-rs/RTF-test.rtf",              // starts with '{' and an indented {\rtf1
    "rtf-parser-rs/file-sample_100kB.rtf",     // one '}' too many
    "rtf-to-html/input/bulletnumber-test.rtf", // stray bytes after the last '}'
    "rtf-to-html/input/hebrew-test.rtf",
    "rtf-to-html/input/russian-test.rtf",
    "rtf2xml/invalid/empty.rtf",
    "rtf2xml/invalid/no_open_bracket.rtf",
    "rtf2xml/invalid/unmatched_left.rtf",
    "rtf2xml/invalid/unmatched_right.rtf",
    "rtf2xml/invalid/wrong_start.rtf",
    "rtfde/html/multiple-encodings.rtf",       // two groups never closed
    "rtfde/rtf_parsing/surrogate_pairs.rtf",   // \uc1 with two fallback characters splits pairs
    "rtfpipe/RtfParserTest_fail_0.rtf",
    "rtfpipe/RtfParserTest_fail_1.rtf",
    "rtfpipe/RtfParserTest_fail_2.rtf",
    "rtfpipe/RtfParserTest_fail_3.rtf",
    "rtfpipe/RtfParserTest_fail_4.rtf",
    "rtfpipe/RtfParserTest_fail_5.rtf",
    "rtfpipe/RtfParserTest_fail_6.rtf",
    "striprtf/rtf/ansicpg1250.rtf",            // one '}' too many, then more data
    "striprtf/rtf/encoding.rtf",               // a second document after the first
    "striprtf/rtf/sample_3.rtf",
    "tika/testBinControlWord.rtf",             // \bin10 swallows two closing braces
    "tika/testRTFInvalidUnicode.rtf",          // lone surrogates in \u
};

enum class Fix {
    None,
    TableCells,        // the other reader joins cells with '|'; ours are paragraphs
    DropUrls,          // the other reader appends ("url") after a link's text
    Replace,           // only the replacements of arg
    // arg, with any fix: "from=>to" pairs split by '|', applied to the expected text
    ListMarkers,       // a list number we keep as text (\listtext, \pntext) where we cannot tell the list; it drops them
    FirstDocumentOnly, // the file holds two documents; we read the first
    CaseFolded,        // the other reader applies \caps to the text; we keep the letters typed
    StrayInExpected,   // the expected text holds stray characters from mis-decoded bytes
    NotComparable,     // the expected file does not describe this input
};

struct Deviation {
    const char *file;
    Fix fix;
    const char *arg;
    const char *why;
};

const Deviation kDeviations[] = {
    {"striprtf/rtf/Speiseplan_KW_32-33_Eybl.rtf", Fix::TableCells, "", "table cells joined with '|'"},
    {"striprtf/rtf/calcium_score.rtf", Fix::TableCells, "", "table cells joined with '|'"},
    {"striprtf/rtf/issue_38.rtf", Fix::TableCells, "", "table cells joined with '|'"},
    {"striprtf/rtf/nested_table.rtf", Fix::TableCells, "", "table cells joined with '|'"},
    {"striprtf/rtf/simple_table.rtf", Fix::TableCells, "", "table cells joined with '|'"},
    {"striprtf/rtf/hyperlink.rtf", Fix::DropUrls, "", "link target appended to the text"},
    {"striprtf/rtf/hyperlinks.rtf", Fix::DropUrls, "", "link targets appended to the text"},
    {"striprtf/rtf/mac_textedit_hyperlink.rtf", Fix::DropUrls, "", "link targets appended to the text"},
    {"striprtf/rtf/specialchars.rtf", Fix::Replace, "\u00AD=>",
     "\\- (optional hyphen) kept as U+00AD; we drop it so words stay whole for the exercises"},
    {"striprtf/rtf/encoding.rtf", Fix::FirstDocumentOnly, "", "text after the document's closing brace is not read"},
    {"pandoc/formatting.rtf", Fix::CaseFolded, "", "\\caps shown as capitals; the model keeps the letters"},
    {"pandoc/image.rtf", Fix::Replace, "image=>", "a picture's alt text; pictures are skipped"},
    {"rtfde/rtf_parsing/encapsulated_example.rtf", Fix::ListMarkers, "",
     "the item's \\pn is in a group that closes before its \\par, so its number stays text"},
    {"rtfde/html/multiple-encodings.rtf", Fix::NotComparable, "",
     "the expected text is the mail's own HTML; the RTF holds U+FFFD and quoted-printable remnants"},
    {"rtfjs/rtf-test-files/sample/source.rtf", Fix::Replace, "hidden=>|\u00B7=>|\u00B7=>|\u00B7=>|\u00B7=>",
     "hidden text (\\v) is not document text for us; the bullets (\\listtext) of a list we read are its labels, no text"},
    {"rtfpipe/Issue46.rtf", Fix::Replace, "☺=>",
     "a SYMBOL field with an empty result gives nothing (the other reader draws the Wingdings glyph)"},
    {"rtfpipe/phprtflite/merged_cells.rtf", Fix::NotComparable, "", "the expected HTML is that of nested_tables.rtf"},
    {"rtfpipe/phprtflite/paragraphs_fonts.rtf", Fix::Replace, "7/1/2018=>", "\\chdate has no stored text; the other reader put its test date"},
    {"rtfpipe/rtf2xml/inline_mix.rtf", Fix::Replace,
     "Nowoff1.=>Nowoff.|1Textatbottom.Secondparagraphoffourthfootnote.:italicsoff:Backon.Off.On.=>",
     "footnotes (their mark and their text) are kept out of the body"},
    {"rtfparserkit/parser/standard/data/testNegativeUnicode.rtf", Fix::Replace,
     "HYPERLINK\"http://unicode-table.com/en/#private-use-area\"=>", "a field's instruction is not text for us"},
    {"rtfpipe/rtf2xml/japanese.rtf", Fix::StrayInExpected, "", "the other reader leaves stray bytes of \\u fallbacks in its text"},
};

const Deviation *deviationFor(const QString &rel)
{
    for (const Deviation &d : kDeviations)
        if (rel == QLatin1String(d.file))
            return &d;
    return nullptr;
}

QString withoutSpace(const QString &s)
{
    QString out;
    out.reserve(s.size());
    for (QChar c : s)
        if (!c.isSpace())
            out += c;
    return out;
}

QString decodeEntities(const QString &s);

// Text of an HTML file: tags out, entities decoded.
QString htmlText(const QByteArray &html)
{
    QString s = QString::fromUtf8(html);
    s.remove(QRegularExpression(QStringLiteral("<(style|script|head)[^>]*>.*?</\\1>"),
                                QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption));
    s.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    return decodeEntities(s);
}

QString decodeEntities(const QString &s)
{
    static const QRegularExpression entity(QStringLiteral("&(#x[0-9a-fA-F]+|#[0-9]+|[a-zA-Z]+);"));
    QString out;
    qsizetype last = 0;
    for (auto it = entity.globalMatch(s); it.hasNext();) {
        const auto m = it.next();
        out += QStringView(s).sliced(last, m.capturedStart() - last);
        const QString e = m.captured(1);
        char32_t cp = 0;
        if (e.startsWith(QLatin1String("#x")))
            cp = e.mid(2).toUInt(nullptr, 16);
        else if (e.startsWith('#'))
            cp = e.mid(1).toUInt();
        else if (e == QLatin1String("nbsp"))
            cp = 0xA0;
        else if (e == QLatin1String("amp"))
            cp = '&';
        else if (e == QLatin1String("lt"))
            cp = '<';
        else if (e == QLatin1String("gt"))
            cp = '>';
        else if (e == QLatin1String("quot"))
            cp = '"';
        else if (e == QLatin1String("apos"))
            cp = '\'';
        else if (e == QLatin1String("uml"))
            cp = 0xA8;
        else if (e == QLatin1String("copy"))
            cp = 0xA9;
        else if (e == QLatin1String("shy"))
            cp = 0xAD;
        if (cp)
            out += QString::fromUcs4(&cp, 1);
        else
            out += m.captured(0);
        last = m.capturedEnd();
    }
    out += QStringView(s).sliced(last);
    return out;
}

// Text of a pandoc native dump: the Str strings, without the metadata block,
// footnotes (Note [...]) and link or image targets.
QString nativeText(const QByteArray &native)
{
    const QString s = QString::fromUtf8(native);
    const qsizetype n = s.size();
    QString out;
    auto readString = [&](qsizetype &i, QString *into) {
        ++i; // opening quote
        while (i < n && s[i] != '"') {
            if (s[i] == '\\' && i + 1 < n) {
                ++i;
                if (s[i].isDigit()) {
                    qsizetype j = i;
                    while (j < n && s[j].isDigit())
                        ++j;
                    const char32_t cp = s.mid(i, j - i).toUInt();
                    if (into)
                        *into += QString::fromUcs4(&cp, 1);
                    i = j;
                    continue;
                }
                if (s[i] != '&' && into)
                    *into += s[i] == 'n' ? QChar('\n') : s[i] == 't' ? QChar('\t') : s[i];
                ++i;
                continue;
            }
            if (into)
                *into += s[i];
            ++i;
        }
        ++i; // closing quote
    };
    auto skipBracketed = [&](qsizetype &i, QChar open, QChar close) {
        int depth = 0;
        while (i < n) {
            if (s[i] == '"') {
                readString(i, nullptr);
                continue;
            }
            if (s[i] == open)
                ++depth;
            else if (s[i] == close && --depth == 0) {
                ++i;
                return;
            }
            ++i;
        }
    };
    qsizetype i = s.indexOf(QLatin1String("Meta"));
    if (i >= 0) {
        i = s.indexOf('{', i);
        skipBracketed(i, '{', '}');
    } else {
        i = 0;
    }
    while (i < n) {
        if (s.mid(i, 4) == QLatin1String("Note") && i + 4 < n && s[i + 4].isSpace()) {
            i = s.indexOf('[', i);
            skipBracketed(i, '[', ']');
            continue;
        }
        if (s.mid(i, 5) == QLatin1String("Str \"")) {
            i += 4;
            readString(i, &out);
            continue;
        }
        if (s[i] == '"') {
            readString(i, nullptr);
            continue;
        }
        ++i;
    }
    return out;
}

// Text of a parser's event dump: its <chars> elements in order. Read with a
// pattern, not an XML reader: the dumps hold raw control bytes.
QString eventText(const QByteArray &xml)
{
    static const QRegularExpression chars(QStringLiteral("<chars>(.*?)</chars>"),
                                          QRegularExpression::DotMatchesEverythingOption);
    QString out;
    for (auto it = chars.globalMatch(QString::fromUtf8(xml)); it.hasNext();)
        out += it.next().captured(1);
    return decodeEntities(out);
}

// Our paragraphs without a leading list marker (text up to the first tab).
QString withoutListMarkers(const Document &doc)
{
    static const QRegularExpression marker(QStringLiteral("^\\s*[^\\t\\s]{1,8}\\t"));
    QStringList paras = doc.plainText().split(QStringLiteral("\r\n"));
    for (QString &p : paras)
        p.remove(marker);
    return paras.join(QStringLiteral("\r\n"));
}

bool isSubsequence(const QString &small, const QString &big)
{
    qsizetype j = 0;
    for (QChar c : small) {
        while (j < big.size() && big[j] != c)
            ++j;
        if (j == big.size())
            return false;
        ++j;
    }
    return true;
}

} // namespace

class tst_rtf_corpus : public QObject {
    Q_OBJECT
private slots:
    void everyFileReads_data();
    void everyFileReads();
    void expectedText_data();
    void expectedText();
};

void tst_rtf_corpus::everyFileReads_data()
{
    QTest::addColumn<QString>("rel");
    if (!QFileInfo::exists(corpusDir()))
        return;
    QStringList files;
    QDirIterator it(corpusDir(), {QStringLiteral("*.rtf")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(corpusDir()).relativeFilePath(it.next());
    files.sort();
    for (const QString &f : files)
        QTest::newRow(qPrintable(f)) << f;
}

void tst_rtf_corpus::everyFileReads()
{
    if (!QFileInfo::exists(corpusDir()))
        QSKIP("the shared RTF corpus is not present");
    QFETCH(QString, rel);
    const QByteArray data = readAll(corpusDir() + '/' + rel);
    const ReadResult r = read(data);

    QStringList problems;
    for (const Problem &p : r.problems) {
        QVERIFY(p.position >= 0 && p.position <= data.size());
        problems << QStringLiteral("%1: %2").arg(p.position).arg(p.message);
    }
    if (kDamaged.contains(rel))
        QVERIFY2(!r.problems.isEmpty(), "a damaged file read without a problem");
    else
        QVERIFY2(r.problems.isEmpty(), qPrintable(problems.join("; ")));

    // The model keeps its rules, and the writer gives it back unchanged.
    const Document &d = r.document;
    for (const Paragraph &p : d.paragraphs) {
        const auto runs = d.runsOf(p);
        for (size_t k = 0; k < runs.size(); ++k) {
            QVERIFY(!d.textOf(runs[k]).isEmpty());
            if (k > 0)
                QVERIFY(!(d.formatOf(runs[k]) == d.formatOf(runs[k - 1])));
            for (QChar c : d.textOf(runs[k]))
                QVERIFY(c.unicode() >= 0x20 || c == '\t');
        }
    }
    const ReadResult again = read(write(r.document));
    QVERIFY(again.problems.isEmpty());
    QVERIFY(again.document == r.document);
}

void tst_rtf_corpus::expectedText_data()
{
    QTest::addColumn<QString>("rel");
    QTest::addColumn<QString>("expectedFile");
    QTest::addColumn<QString>("kind"); // txt, html, native or xml
    const QString base = corpusDir();
    if (!QFileInfo::exists(base))
        return;
    struct Entry {
        QString rtf, expected, kind;
    };
    QList<Entry> entries;
    QDirIterator it(base, {QStringLiteral("*.txt"), QStringLiteral("*.html"), QStringLiteral("*.native"), QStringLiteral("*.xml")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString rel = QDir(base).relativeFilePath(path);
        const QFileInfo fi(path);
        QString rtf;
        if (rel.startsWith(QLatin1String("striprtf/text/")))
            rtf = QStringLiteral("striprtf/rtf/") + fi.completeBaseName() + QStringLiteral(".rtf");
        else if (fi.fileName() == QLatin1String("expected.html"))
            rtf = QFileInfo(rel).path() + QStringLiteral("/source.rtf");
        else if (rel.startsWith(QLatin1String("rtf-to-html/output/outlook/")))
            rtf = QStringLiteral("rtf-to-html/input/") + fi.completeBaseName() + QStringLiteral(".rtf");
        else
            rtf = QFileInfo(rel).path() + '/' + fi.completeBaseName() + QStringLiteral(".rtf");
        if (!QFileInfo::exists(base + '/' + rtf))
            continue; // a licence file or a report without an input
        entries.append({rtf, rel, fi.suffix()});
    }
    std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) { return a.rtf < b.rtf; });
    for (const Entry &e : entries)
        QTest::newRow(qPrintable(e.rtf)) << e.rtf << e.expected << e.kind;
}

void tst_rtf_corpus::expectedText()
{
    if (!QFileInfo::exists(corpusDir()))
        QSKIP("the shared RTF corpus is not present");
    QFETCH(QString, rel);
    QFETCH(QString, expectedFile);
    QFETCH(QString, kind);
    const QByteArray expectedData = readAll(corpusDir() + '/' + expectedFile);
    QString expected = kind == QLatin1String("html")     ? htmlText(expectedData)
                       : kind == QLatin1String("native") ? nativeText(expectedData)
                       : kind == QLatin1String("xml")    ? eventText(expectedData)
                                                         : QString::fromUtf8(expectedData);
    const Document doc = read(readAll(corpusDir() + '/' + rel)).document;
    QString ours = doc.plainText();

    const Deviation *dev = deviationFor(rel);
    const Fix fix = dev ? dev->fix : Fix::None;
    switch (fix) {
    case Fix::NotComparable:
        QSKIP(dev->why);
    case Fix::TableCells:
        expected.replace('|', ' ');
        break;
    case Fix::DropUrls:
        expected.remove(QRegularExpression(QStringLiteral("\\(\"[^\"]*\"\\)")));
        break;
    case Fix::ListMarkers:
        ours = withoutListMarkers(doc);
        break;
    case Fix::CaseFolded:
        expected = expected.toCaseFolded();
        ours = ours.toCaseFolded();
        break;
    default:
        break;
    }
    QString e = withoutSpace(expected);
    const QString o = withoutSpace(ours);
    if (dev && *dev->arg) {
        for (const QString &pair : QString::fromUtf8(dev->arg).split('|')) {
            const QStringList parts = pair.split(QStringLiteral("=>"));
            const qsizetype at = e.indexOf(parts[0]);
            QVERIFY2(at >= 0, qPrintable("the deviation no longer applies: " + parts[0]));
            e.replace(at, parts[0].size(), parts.value(1));
        }
    }
    if (kind == QLatin1String("xml")) {
        QVERIFY(!o.isEmpty());
        QVERIFY2(e.contains(o), qPrintable("our text is not one stretch of the parser's text: " + o.left(80)));
        return;
    }
    if (fix == Fix::FirstDocumentOnly) {
        QVERIFY(!o.isEmpty());
        QVERIFY2(e.startsWith(o), "our text is not the start of the expected text");
        return;
    }
    if (fix == Fix::StrayInExpected) {
        QVERIFY2(isSubsequence(o, e), "our text is not contained in the expected text");
        QVERIFY(o.size() * 100 >= e.size() * 98);
        return;
    }
    if (e != o) {
        qsizetype k = 0;
        while (k < e.size() && k < o.size() && e[k] == o[k])
            ++k;
        qWarning().noquote() << "first difference at" << k << "\n expected:" << e.mid(qMax<qsizetype>(0, k - 30), 80)
                             << "\n ours:    " << o.mid(qMax<qsizetype>(0, k - 30), 80);
    }
    QCOMPARE(o, e);
    if (kind == QLatin1String("txt") && fix == Fix::None) {
        // Plain text expectations also fix the word boundaries.
        const auto words = [](const QString &s) { return s.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts); };
        QCOMPARE(words(ours), words(expected));
    }
}

QTEST_GUILESS_MAIN(tst_rtf_corpus)
#include "tst_rtf_corpus.moc"
