/*
 * Generates reproducible Italian text, has a word processor or converter turn it into RTF close to
 * a wanted size, and keeps the result in a cache folder. ensureCorpus drives this: for a missing
 * file it learns from two small conversions how many bytes a paragraph costs, derives a paragraph
 * count, converts, corrects the count at most once and moves the RTF into the cache. convert
 * writes its input with makeFodt or makeHtml, which both take their paragraphs from makeParagraph,
 * so the writers get the same text for the same count. Calls share no state except the files on
 * disk.
 */
#include "big_documents_corpus.h"

#include "big_documents_process.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>

namespace bigdoc {

namespace {

// Bump when the generated text changes, so that old cached files are not used.
constexpr int CorpusVersion = 1;

// The bytes are read with QString::fromUtf8, so this source must stay UTF-8. Adding, removing or
// moving a word changes what the draws pick, and so the generated text.
const char *const Words[] = {
    "il", "la", "lo", "gli", "le", "un", "una", "di", "da", "in", "con", "su", "per", "tra", "e",
    "o", "ma", "però", "perché", "quando", "mentre", "sempre", "già", "più", "così", "anche",
    "poi", "qui", "là", "città", "università", "caffè", "virtù", "lunedì", "venerdì", "perciò",
    "ciò", "può", "è", "sarà", "andrà", "farà", "libertà", "verità", "età", "novità", "gatto",
    "cane", "casa", "scuola", "maestra", "bambini", "libro", "quaderno", "penna", "finestra",
    "giardino", "strada", "mare", "montagna", "fiume", "lago", "bosco", "sole", "luna", "pioggia",
    "vento", "neve", "estate", "inverno", "primavera", "autunno", "mattina", "sera", "notte",
    "giorno", "settimana", "anno", "storia", "lezione", "compito", "esercizio", "parola", "frase",
    "pagina", "capitolo", "racconto", "leggere", "scrivere", "parlare", "ascoltare", "guardare",
    "correre", "dormire", "mangiare", "giocare", "studiare", "pensare", "ricordare", "cantare",
    "aprire", "chiudere", "bello", "grande", "piccolo", "nuovo", "vecchio", "rosso", "verde",
    "azzurro", "felice", "tranquillo", "lento", "veloce", "lontano", "vicino", "insieme", "dopo",
    "prima", "ancora", "forse", "tutto", "ogni", "molto", "poco", "perfino", "dovunque"};
constexpr int WordCount = int(sizeof Words / sizeof Words[0]);

// makeFodt puts these numbers into the style names T1 to T3, so the values must match the styles
// declared in its header.
enum Style { Plain = 0, Bold = 1, Italic = 2, BoldItalic = 3 };
// The values serve twice: as the number in makeFodt's style names P0 to P3, and as the index into
// makeHtml's table of names.
enum Align { Left = 0, Center = 1, Right = 2, Justify = 3 };

struct Span {
    QString text;
    int style = Plain;
};

struct Paragraph {
    int align = Left;
    std::vector<Span> spans;
};

// The SplitMix64 generator. Its unsigned arithmetic wraps the same way everywhere, so a seed gives
// the same sequence on every machine, which the cached corpus relies on.
struct Random {
    quint64 state;
    quint64 next()
    {
        quint64 z = (state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // Gives 0 to n - 1; n must be positive. The modulo's bias is negligible for the small ranges
    // used here.
    int below(int n) { return int(next() % quint64(n)); }
};

// Paragraph i depends only on i, so that every size holds the same text as
// far as it goes. Sentences have 6 to 16 words (the shredder takes at most
// 26 word items); every paragraph ends with a full stop; single spaces only.
Paragraph makeParagraph(int index, bool marked)
{
    // Out of eight paragraphs five are left aligned, and one each is centred, right aligned and
    // justified.
    static const int alignCycle[] = {Left, Center, Left, Right, Left, Justify, Left, Left};
    Random rnd{quint64(index) * 7919u + 17u};
    Paragraph p;
    p.align = alignCycle[index % 8];

    struct Token {
        QString text;
        int style;
    };
    std::vector<Token> words;
    const int sentences = 3 + rnd.below(4);
    // Words left in the current styled run. It lives outside the sentence loop, so a run of bold
    // words can go on into the next sentence.
    int styleLeft = 0;
    int style = Plain;
    for (int s = 0; s < sentences; ++s) {
        const int n = 6 + rnd.below(11);
        for (int w = 0; w < n; ++w) {
            QString word = QString::fromUtf8(Words[rnd.below(WordCount)]);
            if (w == 0)
                word[0] = word[0].toUpper();
            if (w == n - 1)
                word += u'.';
            // A new run starts only when the last one has ended. It covers 1 to 3 words, this one
            // included.
            if (styleLeft == 0 && rnd.below(100) < 12) {
                styleLeft = 1 + rnd.below(3);
                const int r = rnd.below(20);
                // Of the 20 values, 0 to 8 give bold, 9 to 17 italic, and 18 and 19 bold italic:
                // 45, 45 and 10 percent.
                style = r < 9 ? Bold : r < 18 ? Italic : BoldItalic;
            }
            words.push_back({word, styleLeft > 0 ? style : Plain});
            if (styleLeft > 0)
                --styleLeft;
            // The marked word goes in as the third word of the first sentence. A sentence has at
            // least 6 words, so this place exists and the full stop falls on another word. It is
            // plain and uses up nothing of a styled run, even when it lands inside one.
            if (marked && s == 0 && w == 1)
                words.push_back({QStringLiteral(u"§") + QString::fromUtf8(Words[rnd.below(WordCount)])
                                     + QStringLiteral(u"§"),
                                 Plain});
        }
    }
    // A space takes the style of its neighbours when they agree, else plain.
    for (size_t i = 0; i < words.size(); ++i) {
        if (i > 0) {
            // Two bold words get a bold space and stay one span, while bold before italic gets a
            // plain space and makes three spans. Since equal styles are merged here and below,
            // neighbouring spans differ in style.
            const int spaceStyle = words[i - 1].style == words[i].style ? words[i].style : Plain;
            if (!p.spans.empty() && p.spans.back().style == spaceStyle)
                p.spans.back().text += u' ';
            else
                p.spans.push_back({QStringLiteral(" "), spaceStyle});
        }
        if (!p.spans.empty() && p.spans.back().style == words[i].style)
            p.spans.back().text += words[i].text;
        else
            p.spans.push_back({words[i].text, words[i].style});
    }
    return p;
}

// 26 marked words spread evenly over the paragraphs.
bool isMarked(int index, int paragraphs)
{
    // With 26 paragraphs or more the step is at least 1, so the 26 positions are distinct. For 260
    // paragraphs they are 5, 15, 25 and so on up to 255. A shorter text has every paragraph
    // marked.
    if (paragraphs < 26)
        return index < paragraphs;
    for (int k = 0; k < 26; ++k)
        if (index == int((k + 0.5) * paragraphs / 26))
            return true;
    return false;
}

QString escapeXml(QString s)
{
    // The ampersand goes first; otherwise the one in a fresh &lt; would be escaped again, to
    // &amp;lt;.
    s.replace(u'&', QStringLiteral("&amp;"));
    s.replace(u'<', QStringLiteral("&lt;"));
    s.replace(u'>', QStringLiteral("&gt;"));
    return s;
}

// A flat OpenDocument text for LibreOffice.
QByteArray makeFodt(int paragraphs)
{
    QString out;
    out += QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
        "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
        "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
        "office:version=\"1.2\" office:mimetype=\"application/vnd.oasis.opendocument.text\">\n"
        "<office:automatic-styles>\n"
        "<style:style style:name=\"P0\" style:family=\"paragraph\"><style:paragraph-properties fo:text-align=\"start\"/></style:style>\n"
        "<style:style style:name=\"P1\" style:family=\"paragraph\"><style:paragraph-properties fo:text-align=\"center\"/></style:style>\n"
        "<style:style style:name=\"P2\" style:family=\"paragraph\"><style:paragraph-properties fo:text-align=\"end\"/></style:style>\n"
        "<style:style style:name=\"P3\" style:family=\"paragraph\"><style:paragraph-properties fo:text-align=\"justify\"/></style:style>\n"
        "<style:style style:name=\"T1\" style:family=\"text\"><style:text-properties fo:font-weight=\"bold\"/></style:style>\n"
        "<style:style style:name=\"T2\" style:family=\"text\"><style:text-properties fo:font-style=\"italic\"/></style:style>\n"
        "<style:style style:name=\"T3\" style:family=\"text\"><style:text-properties fo:font-weight=\"bold\" fo:font-style=\"italic\"/></style:style>\n"
        "</office:automatic-styles>\n<office:body><office:text>\n");
    for (int i = 0; i < paragraphs; ++i) {
        const Paragraph p = makeParagraph(i, isMarked(i, paragraphs));
        out += QStringLiteral("<text:p text:style-name=\"P%1\">").arg(p.align);
        for (const Span &s : p.spans) {
            // Plain text goes in bare, which is why the header declares no T0 style.
            if (s.style == Plain)
                out += escapeXml(s.text);
            else
                out += QStringLiteral("<text:span text:style-name=\"T%1\">").arg(s.style) + escapeXml(s.text)
                    + QStringLiteral("</text:span>");
        }
        out += QStringLiteral("</text:p>\n");
    }
    out += QStringLiteral("</office:text></office:body></office:document>\n");
    return out.toUtf8();
}

// HTML for AbiWord and pandoc (pandoc keeps no paragraph alignment).
QByteArray makeHtml(int paragraphs)
{
    // In the order of the Align values.
    static const char *const names[] = {"left", "center", "right", "justify"};
    QString out = QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"></head><body>\n");
    for (int i = 0; i < paragraphs; ++i) {
        const Paragraph p = makeParagraph(i, isMarked(i, paragraphs));
        const QString a = QString::fromLatin1(names[p.align]);
        out += QStringLiteral("<p align=\"%1\" style=\"text-align:%1\">").arg(a);
        for (const Span &s : p.spans) {
            switch (s.style) {
            case Bold: out += QStringLiteral("<b>") + escapeXml(s.text) + QStringLiteral("</b>"); break;
            case Italic: out += QStringLiteral("<i>") + escapeXml(s.text) + QStringLiteral("</i>"); break;
            case BoldItalic:
                out += QStringLiteral("<b><i>") + escapeXml(s.text) + QStringLiteral("</i></b>");
                break;
            default: out += escapeXml(s.text); break;
            }
        }
        out += QStringLiteral("</p>\n");
    }
    out += QStringLiteral("</body></html>\n");
    return out.toUtf8();
}

bool writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    // A short write counts as failure too.
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

// Converts a generated text of that many paragraphs with the writer's
// program; returns the RTF's path inside work, or an empty string.
QString convert(const QString &writer, int paragraphs, const QString &work)
{
    const QString base = QStringLiteral("%1/text-%2").arg(work).arg(paragraphs);
    const QString rtf = base + QStringLiteral(".rtf");
    // The name depends only on the paragraph count, so a second conversion with the same count
    // meets the first one's output. Left there, it would pass the existence check below even if
    // the writer had failed.
    QFile::remove(rtf);
    ProcessResult r;
    if (writer == QLatin1String("libreoffice")) {
        const QString input = base + QStringLiteral(".fodt");
        if (!writeFile(input, makeFodt(paragraphs)))
            return {};
        // Each run gets its own profile, so that no other office process
        // (of the user, or of another run) is reused or disturbed.
        QTemporaryDir profile;
        // soffice takes only an output folder and names the file after its input: text-50.fodt
        // becomes text-50.rtf, which is the path in rtf.
        r = runProcess({QStringLiteral("soffice"), QStringLiteral("--headless"), QStringLiteral("--norestore"),
                        QStringLiteral("-env:UserInstallation=file://") + profile.path(),
                        QStringLiteral("--convert-to"), QStringLiteral("rtf"), QStringLiteral("--outdir"), work,
                        input});
    } else if (writer == QLatin1String("abiword")) {
        const QString input = base + QStringLiteral(".html");
        if (!writeFile(input, makeHtml(paragraphs)))
            return {};
        r = runProcess({QStringLiteral("abiword"), QStringLiteral("--to=rtf"), QStringLiteral("-o"), rtf, input});
    } else if (writer == QLatin1String("pandoc")) {
        const QString input = base + QStringLiteral(".html");
        if (!writeFile(input, makeHtml(paragraphs)))
            return {};
        r = runProcess({QStringLiteral("pandoc"), QStringLiteral("-f"), QStringLiteral("html"), QStringLiteral("-t"),
                        QStringLiteral("rtf"), QStringLiteral("-s"), QStringLiteral("--metadata"),
                        QStringLiteral("pagetitle=Testo"), QStringLiteral("-o"), rtf, input});
    }
    // An exit code of 0 is not enough; the output file must be there as well.
    if (!r.started || r.exitCode != 0 || !QFileInfo::exists(rtf)) {
        std::fprintf(stderr, "big documents: %s failed on %d paragraphs\n", qPrintable(writer), paragraphs);
        return {};
    }
    return rtf;
}

QString programOf(const QString &writer)
{
    return writer == QLatin1String("libreoffice") ? QStringLiteral("soffice") : writer;
}

} // namespace

QByteArray makeFodtOfText(qint64 characters)
{
    int paragraphs = 0;
    // Paragraphs are measured unmarked, because where the marks go depends on the total, which is
    // not known yet. Lengths are in UTF-16 units, and counting stops with the paragraph that
    // reaches the target. For 0 characters the document has no paragraphs.
    for (qint64 length = 0; length < characters; ++paragraphs)
        for (const Span &s : makeParagraph(paragraphs, false).spans)
            length += s.text.size();
    return makeFodt(paragraphs);
}

// An unknown name gives 0. ensureCorpus divides by the result, so the sizes passed to it must be
// among these three.
qint64 targetBytes(const QString &size)
{
    if (size == QLatin1String("100k"))
        return 100 * 1024;
    if (size == QLatin1String("1m"))
        return 1024 * 1024;
    if (size == QLatin1String("10m"))
        return 10 * 1024 * 1024;
    return 0;
}

std::vector<CorpusFile> ensureCorpus(const QString &cacheDir, const QStringList &writers, const QStringList &sizes)
{
    QDir().mkpath(cacheDir);
    std::vector<CorpusFile> files;
    for (const QString &writer : writers) {
        // Calibration is done per writer, since each has its own RTF overhead, and only once a
        // file is missing; later sizes reuse it.
        bool calibrated = false;
        double perParagraph = 0, fixed = 0;
        for (const QString &size : sizes) {
            CorpusFile f{writer, size,
                         QStringLiteral("%1/%2-%3-v%4.rtf").arg(cacheDir, writer, size).arg(CorpusVersion), 0};
            // A file with the right name is taken as it is, whatever its size.
            if (!QFileInfo::exists(f.path)) {
                if (!haveProgram(programOf(writer))) {
                    std::fprintf(stderr, "big documents: %s is not installed, its files are left out\n",
                                 qPrintable(programOf(writer)));
                    break;
                }
                // Deleted with its contents at the end of this turn of the loop, so the finished
                // RTF has to leave it before then.
                QTemporaryDir work;
                if (!calibrated) {
                    // Size grows linearly with the paragraphs: two small
                    // samples give the fixed part and the part per paragraph.
                    const QString a = convert(writer, 50, work.path());
                    const QString b = convert(writer, 250, work.path());
                    if (a.isEmpty() || b.isEmpty())
                        break;
                    const double sa = QFileInfo(a).size(), sb = QFileInfo(b).size();
                    // The samples are 200 paragraphs apart. With 60,000 and 260,000 bytes, a
                    // paragraph costs 1,000 and the fixed part is 10,000; the 100k target of
                    // 102,400 bytes then needs 92 paragraphs.
                    perParagraph = (sb - sa) / 200.0;
                    fixed = sa - 50 * perParagraph;
                    calibrated = true;
                }
                const qint64 target = targetBytes(size);
                // At least 26 paragraphs, so that all 26 marked words find a place.
                int n = std::max(26, int(std::lround((target - fixed) / perParagraph)));
                std::fprintf(stderr, "big documents: writing %s %s (%d paragraphs)...\n", qPrintable(writer),
                             qPrintable(size), n);
                QString rtf = convert(writer, n, work.path());
                if (rtf.isEmpty())
                    continue;
                const double ratio = double(QFileInfo(rtf).size()) / double(target);
                if (std::abs(ratio - 1.0) > 0.08) {
                    // More than 8 percent off, the count is scaled once: 1,000 paragraphs that
                    // came out at 1.25 times the target become 800. The second result is taken
                    // without another check.
                    n = std::max(26, int(std::lround(n / ratio)));
                    rtf = convert(writer, n, work.path());
                    if (rtf.isEmpty())
                        continue;
                }
                // QFile's rename and copy do not overwrite, so whatever has appeared at this path
                // since the check must go first.
                QFile::remove(f.path);
                // The work folder is in the system's temporary folder, which may be on another
                // file system than the cache; the copy covers a rename that fails.
                if (!QFile::rename(rtf, f.path) && !QFile::copy(rtf, f.path))
                    continue;
            }
            f.bytes = QFileInfo(f.path).size();
            files.push_back(f);
        }
    }
    return files;
}

} // namespace bigdoc
