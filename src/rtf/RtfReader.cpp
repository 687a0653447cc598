// The builder: walks the tokens with an explicit group stack and fills the
// document model. Unknown control words are ignored, unknown \* destinations
// skipped whole, and every oddity becomes a Problem with its byte position.
//
// A big input is read in pieces at once, one thread each. A piece starts at
// a '{' with a guess at the state there: the groups around it unknown in
// their character format and alignment, and otherwise plain body text. The
// guess is checked when the reading before it reaches that '{': if the
// state there fits, the piece's result is taken with the unknown formats
// filled in; if not, that piece is read again the ordinary way. The result
// is the same as reading the whole input in one go.
#include "rtf/RtfCodepage.h"
#include "rtf/RtfModel.h"
#include "rtf/RtfPieces.h"
#include "rtf/RtfTokenizer.h"

#include <QHash>
#include <QScopeGuard>
#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cstring>
#include <future>
#include <limits>
#include <map>
#include <memory>
#include <string_view>
#include <thread>
#include <vector>

namespace rtf {

namespace {

constexpr int kMaxDepth = 1000;      // deeper groups share the deepest state
constexpr int kMaxProblems = 200;    // the list stays small on junk input
constexpr int kMaxHalfPoints = 3276; // \fs beyond this is not a real size

// Reading in pieces: inputs of at least two pieces' size, up to one piece a
// thread, after a header read first.
constexpr qint64 kPieceMinimum = 128 * 1024;
constexpr qint64 kHeaderBytes = 64 * 1024;
// The groups around a piece's start, as many as a piece may close.
constexpr int kOpenGroups = 64;

// Which parts of a group's format its own words set (in a piece, the rest
// comes from the group it started in).
enum : quint8 {
    SetBold = 1, SetItalic = 2, SetUnderline = 4, SetFont = 8, SetSize = 16, SetColor = 32,
    SetChar = 63, SetAlign = 64,
};

enum class Dest : quint8 { Body, FontTable, ColorTable, Skip };

enum class Kw : quint8 {
    None,
    Skip, // a destination kept out of the body
    Bold, Italic, Underline, UnderlineNone, Hidden, Plain, Pard,
    Ql, Qr, Qc, Qj,
    Font, FontSize, Color, Charset, Cpg, Red, Green, Blue,
    Ansi, Mac, Pc, Pca, Ansicpg, Deff, Uc, U, Bin,
    Par, Sect, Page, Line, Tab, Cell, Row,
    Char, // a control word that stands for one character
    FontTbl, ColorTbl, Upr, Ud, BodyText, // listtext, pntext, fldrslt
    Nested, // \*\nesttableprops: row properties; some writers put cell text there
};

struct KwEntry {
    std::string_view name;
    Kw kw;
    char16_t ch = 0;
};

// Sorted by name, so that a word is easy to find here; looked up by hash below.
constexpr KwEntry kKeywords[] = {
    {"aftncn", Kw::Skip}, {"aftnsep", Kw::Skip}, {"aftnsepc", Kw::Skip},
    {"annotation", Kw::Skip}, {"ansi", Kw::Ansi}, {"ansicpg", Kw::Ansicpg},
    {"atnauthor", Kw::Skip}, {"atnid", Kw::Skip}, {"author", Kw::Skip},
    {"b", Kw::Bold}, {"background", Kw::Skip}, {"bin", Kw::Bin},
    {"bkmkend", Kw::Skip}, {"bkmkstart", Kw::Skip}, {"blue", Kw::Blue},
    {"bullet", Kw::Char, u'\u2022'}, {"buptim", Kw::Skip},
    {"cell", Kw::Cell}, {"cf", Kw::Color}, {"colorschememapping", Kw::Skip},
    {"colortbl", Kw::ColorTbl}, {"comment", Kw::Skip}, {"company", Kw::Skip},
    {"cpg", Kw::Cpg}, {"creatim", Kw::Skip}, {"datastore", Kw::Skip},
    {"deff", Kw::Deff}, {"do", Kw::Skip}, {"doccomm", Kw::Skip}, {"docvar", Kw::Skip},
    {"emdash", Kw::Char, u'\u2014'}, {"emspace", Kw::Char, u'\u2003'},
    {"endash", Kw::Char, u'\u2013'}, {"enspace", Kw::Char, u'\u2002'},
    {"f", Kw::Font}, {"falt", Kw::Skip}, {"fcharset", Kw::Charset},
    {"filetbl", Kw::Skip}, {"fldinst", Kw::Skip}, {"fldrslt", Kw::BodyText},
    {"fonttbl", Kw::FontTbl}, {"footer", Kw::Skip}, {"footerf", Kw::Skip},
    {"footerl", Kw::Skip}, {"footerr", Kw::Skip}, {"footnote", Kw::Skip},
    {"fs", Kw::FontSize}, {"ftncn", Kw::Skip}, {"ftnsep", Kw::Skip},
    {"ftnsepc", Kw::Skip}, {"generator", Kw::Skip}, {"green", Kw::Green},
    {"header", Kw::Skip}, {"headerf", Kw::Skip}, {"headerl", Kw::Skip},
    {"headerr", Kw::Skip}, {"hlinkbase", Kw::Skip}, {"i", Kw::Italic},
    {"info", Kw::Skip}, {"keywords", Kw::Skip}, {"latentstyles", Kw::Skip},
    {"ldblquote", Kw::Char, u'\u201C'}, {"line", Kw::Line},
    {"listoverridetable", Kw::Skip}, {"listpicture", Kw::Skip},
    {"listtable", Kw::Skip}, {"listtext", Kw::BodyText},
    {"lquote", Kw::Char, u'\u2018'}, {"ltrmark", Kw::Char, u'\u200E'},
    {"mac", Kw::Mac}, {"manager", Kw::Skip}, {"mmathPr", Kw::Skip},
    {"nestcell", Kw::Cell}, {"nestrow", Kw::Row}, {"nesttableprops", Kw::Nested}, {"nonesttables", Kw::Skip},
    {"nonshppict", Kw::Skip}, {"objdata", Kw::Skip}, {"object", Kw::Skip},
    {"operator", Kw::Skip}, {"page", Kw::Page}, {"panose", Kw::Skip},
    {"par", Kw::Par}, {"pard", Kw::Pard}, {"pc", Kw::Pc}, {"pca", Kw::Pca},
    {"pgdsctbl", Kw::Skip}, {"pict", Kw::Skip}, {"plain", Kw::Plain},
    {"pn", Kw::Skip}, {"pntext", Kw::BodyText}, {"pntxta", Kw::Skip}, {"pntxtb", Kw::Skip}, {"printim", Kw::Skip},
    {"private", Kw::Skip}, {"qc", Kw::Qc}, {"qd", Kw::Qj}, {"qj", Kw::Qj},
    {"ql", Kw::Ql}, {"qmspace", Kw::Char, u'\u2005'}, {"qr", Kw::Qr},
    {"rdblquote", Kw::Char, u'\u201D'}, {"red", Kw::Red}, {"revtbl", Kw::Skip},
    {"revtim", Kw::Skip}, {"row", Kw::Row}, {"rquote", Kw::Char, u'\u2019'},
    {"rsidtbl", Kw::Skip}, {"rtlmark", Kw::Char, u'\u200F'}, {"sect", Kw::Sect},
    {"shp", Kw::Skip}, {"shpinst", Kw::Skip}, {"shprslt", Kw::Skip},
    {"shptxt", Kw::Skip}, {"stylesheet", Kw::Skip}, {"subject", Kw::Skip},
    {"tab", Kw::Tab}, {"tc", Kw::Skip}, {"template", Kw::Skip},
    {"themedata", Kw::Skip}, {"title", Kw::Skip}, {"txe", Kw::Skip},
    {"u", Kw::U}, {"uc", Kw::Uc}, {"ud", Kw::Ud}, {"ul", Kw::Underline},
    {"uld", Kw::Underline}, {"uldash", Kw::Underline}, {"uldashd", Kw::Underline},
    {"uldashdd", Kw::Underline}, {"uldb", Kw::Underline}, {"ulhwave", Kw::Underline},
    {"ulldash", Kw::Underline}, {"ulnone", Kw::UnderlineNone}, {"ulth", Kw::Underline},
    {"ulthd", Kw::Underline}, {"ulthdash", Kw::Underline}, {"ulthdashd", Kw::Underline},
    {"ulthdashdd", Kw::Underline}, {"ulthldash", Kw::Underline},
    {"ululdbwave", Kw::Underline}, {"ulw", Kw::Underline}, {"ulwave", Kw::Underline},
    {"upr", Kw::Upr}, {"userprops", Kw::Skip}, {"v", Kw::Hidden},
    {"wgrffmtfilter", Kw::Skip}, {"xe", Kw::Skip}, {"xmlnstbl", Kw::Skip},
    {"zwj", Kw::Char, u'\u200D'}, {"zwnj", Kw::Char, u'\u200C'},
};

constexpr bool keywordsSorted()
{
    for (size_t i = 1; i < std::size(kKeywords); ++i)
        if (!(kKeywords[i - 1].name < kKeywords[i].name))
            return false;
    return true;
}
static_assert(keywordsSorted(), "keyword table must be sorted");

// Open-addressing hash of the keyword names, made at compile time: control
// words are the most frequent token, so their look-up must be cheap. A
// word is found by its packed first letters and its length; only names
// longer than 8 letters compare the rest.
constexpr int kHashBits = 10;

constexpr quint32 keySlot(quint64 key, qsizetype length)
{
    return quint32(((key ^ quint64(length)) * 0x9E3779B97F4A7C15ull) >> (64 - kHashBits));
}

struct KeywordCell {
    quint64 key = 0;
    qint16 index = -1; // into kKeywords; -1: empty
    quint8 length = 0;
};

using KeywordTable = std::array<KeywordCell, 1 << kHashBits>;

constexpr KeywordTable makeKeywordTable()
{
    KeywordTable cells{};
    for (size_t i = 0; i < std::size(kKeywords); ++i) {
        const std::string_view n = kKeywords[i].name;
        const quint64 key = packedName(n.data(), qsizetype(n.size()));
        quint32 h = keySlot(key, qsizetype(n.size()));
        while (cells[h].index >= 0)
            h = (h + 1) & ((1 << kHashBits) - 1);
        cells[h] = KeywordCell{key, qint16(i), quint8(n.size())};
    }
    return cells;
}

constexpr KeywordTable kKeywordTable = makeKeywordTable();

inline const KwEntry *lookup(const Token &t)
{
    const qsizetype length = t.name.size();
    quint32 h = keySlot(t.key, length);
    for (;;) {
        const KeywordCell &c = kKeywordTable[h];
        if (c.index < 0)
            return nullptr;
        if (c.key == t.key && c.length == length
            && (length <= 8 || std::memcmp(kKeywords[c.index].name.data() + 8, t.name.data() + 8, length - 8) == 0))
            return &kKeywords[c.index];
        h = (h + 1) & ((1 << kHashBits) - 1);
    }
}

struct State {
    Dest dest = Dest::Body;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool hidden = false;
    bool inUpr = false;    // inside \upr: its \ud part is read
    Dest uprDest = Dest::Body;
    Alignment align = Alignment::Left;
    int font = -1;         // -1: the document default font
    int halfPoints = 0;    // 0: the default size
    int color = -1;        // -1: automatic
    int uc = 1;
    // In a piece: the format fields set in it, and the outer group (one of
    // the kOpenGroups at the piece's start) whose values the others have.
    quint8 set = 0;
    quint8 base = 0;
    // The index in the document's formats of this state's run format; -1
    // until text needs it, and again after a word that changes it.
    qsizetype format = -1;
};

// What decides a run's format, cheap to compare; turned into an index into
// the document's formats when text in that format is first read, so that
// later font or colour tables do not change text already read.
struct RunKey {
    // The font (-1: the default) in the high half, the size in half points
    // (0: the default) and the bold, italic, underline bits in the low half.
    quint64 fontSizeFlags = quint64(quint32(-1)) << 32;
    qint64 color = -1; // -1: automatic
    static RunKey of(bool bold, bool italic, bool underline, int font, int halfPoints, int color)
    {
        return RunKey{quint64(quint32(font)) << 32 | quint64(quint32(halfPoints)) << 3 | quint64(bold)
                          | quint64(italic) << 1 | quint64(underline) << 2,
                      color};
    }
    bool bold() const { return fontSizeFlags & 1; }
    bool italic() const { return fontSizeFlags & 2; }
    bool underline() const { return fontSizeFlags & 4; }
    int font() const { return int(quint32(fontSizeFlags >> 32)); }
    int halfPoints() const { return int(quint32(fontSizeFlags) >> 3); }
    friend bool operator==(const RunKey &, const RunKey &) = default;
};

size_t qHash(const RunKey &k, size_t seed = 0) noexcept
{
    return qHashMulti(seed, k.fontSizeFlags, k.color);
}

struct FontInfo {
    QString name;
    int codepage = 0; // 0: the document's code page
};

struct PieceJob;

// What the pieces start from: the tables read before them.
struct PieceSetup {
    QHash<int, FontInfo> fonts;
    int deff = 0;
    int ansiCodepage = 1252;
    quint32 globals = 0;      // the reader's count of table changes then
    bool oneCodepage = false; // no font has a code page of its own
};


class Builder {
public:
    explicit Builder(QByteArrayView data) : m_data(data), m_tok(data) {}
    ReadResult run();
    // Pieces of at least pieceBytes, at most count of them, after a header
    // of about headerBytes.
    void setPieces(qint64 pieceBytes, int count, qint64 headerBytes)
    {
        m_pieceMinimum = pieceBytes;
        m_maxPieces = count;
        m_headerBytes = headerBytes;
    }

private:
    void start();
    // Reads up to m_limit (the first token at or after it is left); true
    // when the input or the document ended.
    bool loop();
    ReadResult finish();
    ReadResult runInPieces();
    // A piece, in a thread of its own: [begin, limit).
    void readPiece(qint64 begin, qint64 limit, const PieceSetup &setup);
    bool oneCodepage(int codepage);
    // The code page of a state's text.
    int codepageOf(const State &s) const;
    // Takes a piece read from the position reached, if its guess holds:
    // all but its text, which is to be copied to *textTo.
    bool adopt(Builder &piece, char16_t **textTo);
    void waitForCopies();
    void fail() // a piece met what it cannot read on a guess
    {
        m_failed = true;
        m_limit = 0;
    }
    qint64 nextOpenBrace(qint64 from) const;
    qint64 lastCloseBrace() const;

    void problem(qint64 pos, const QString &msg);
    State &st() { return *m_top; }
    void handleWord(const Token &t);
    void handleWordOutsideBody(const Token &t, Kw kw);
    void handleSymbol(const Token &t);
    void handleText(const Token &t);
    void handleHex(const Token &t);
    // Braces come with most runs: the usual case of each is inline, the
    // rest out of line.
    void groupOpen(qint64 pos)
    {
        flush();
        m_skip = 0;
        m_star = false;
        m_maxSize = qMax(m_maxSize, m_stack.size());
        if (m_overflow > 0 || int(m_stack.size()) > kMaxDepth) {
            groupOverflow(pos);
            return;
        }
        m_stack.push_back(*m_top);
        m_top = &m_stack.back();
    }
    void groupOverflow(qint64 pos);
    bool groupClose(qint64 pos) // true when the document's group closed
    {
        if (m_overflow == 0 && m_stack.size() > 2 && m_top->dest == Dest::Body && !m_high && m_bytes.isEmpty()) {
            m_skip = 0;
            m_star = false;
            // The outer state keeps its format index: the run goes on
            // unless the group changed the format.
            m_stack.pop_back();
            m_top = &m_stack.back();
            m_minSize = qMin(m_minSize, m_stack.size());
            return false;
        }
        return groupCloseSlow(pos);
    }
    bool groupCloseSlow(qint64 pos);
    bool documentClosed();       // the rest after the document's group checked
    void afterWord()
    {
        if (m_top->dest == Dest::Skip && !m_top->inUpr && m_overflow == 0)
            skipRest();
    }
    void skipRest(); // nothing in a skipped group matters but its end
    void flush()                     // pending bytes into the run's text
    {
        if (!m_bytes.isEmpty())
            flushBytes();
    }
    void flushBytes();
    void useCurrentFormat()             // starts a new run if the format changed
    {
        if (m_top->format != m_runFormat)
            switchFormat();
    }
    // Takes the n units written after the text, in the current format: a
    // format is looked up (and so numbered) only once text has it.
    void addUnits(qsizetype n)
    {
        if (n > 0) {
            useCurrentFormat();
            m_textLen += n;
        }
    }
    void switchFormat();
    void commitRun();                // the run's text into the paragraph
    qsizetype formatIndex(const RunKey &k);
    void clearFormatCache();
    void appendUnit(char16_t u, qint64 pos);
    // Bytes of text; those up to readEnd (by default p + n) may be read ahead.
    void addBytes(const char *p, qsizetype n, const char *readEnd = nullptr);
    void endParagraph();
    bool paragraphHasText();
    void dropHigh();
    void finishFontEntry();
    RunKey currentKey() const { return m_speculative ? pieceKey(*m_top) : keyOf(*m_top); }
    RunKey keyOf(const State &s) const;
    static RunKey pieceKey(const State &s);
    // A piece's key with the outer groups' values, stack[i + offset] being
    // the piece's group i.
    RunKey resolvedKey(const RunKey &k, qsizetype offset) const;
    CharFormat formatOf(const RunKey &k) const;
    int currentCodepage()
    {
        if (m_speculative && !(m_top->set & SetFont))
            m_outerFonts |= quint64(1) << m_top->base; // decoded in a font not known here
        const int f = m_top->font < 0 ? m_deff : m_top->font;
        if (f != m_cpFont)
            lookUpCodepage(f);
        return m_cpValue ? m_cpValue : m_ansiCodepage;
    }
    void lookUpCodepage(int font);
    void skipFallback();
    // Most groups do not start with \*: told apart inline.
    bool skipIgnorableGroup(qint64 pos)
    {
        const char *d = m_data.data();
        return pos + 4 < m_data.size() && d[pos + 1] == '\\' && d[pos + 2] == '*' && skipStarGroup(pos);
    }
    bool skipStarGroup(qint64 pos);
    const char *plainEscape(const char *p, const char *end, char16_t *&dst);
    bool canReadBodyText();
    void readBodyText(const char *p);
    CodepageDecoder &decoder(int codepage);

    QByteArrayView m_data;
    Tokenizer m_tok;
    ReadResult m_result;
    std::vector<State> m_stack;
    State *m_top = nullptr;
    int m_overflow = 0;     // groups opened beyond kMaxDepth
    bool m_star = false;    // \* seen: the next word names an ignorable destination
    int m_skip = 0;         // fallback characters still to skip after \u
    char16_t m_high = 0;    // high surrogate waiting for its low half
    qint64 m_highPos = 0;

    int m_ansiCodepage = 1252;
    int m_deff = 0;
    QHash<int, FontInfo> m_fonts;
    int m_cpFont = INT_MIN; // cache of currentCodepage(): for this font...
    int m_cpValue = 1252;   // ...this code page
    std::map<int, std::unique_ptr<CodepageDecoder>> m_decoders;
    QList<int> m_badCodepages;

    // Font table entry being read.
    int m_entryFont = -1;
    int m_entryCodepage = 0;
    QByteArray m_entryBytes;
    QString m_entryName;

    // Colour table entry being read.
    int m_red = 0, m_green = 0, m_blue = 0;
    bool m_colorSet = false;
    QList<std::optional<quint32>> m_colors;

    // Body text: bytes not yet decoded, then the document's text, written
    // through a pointer into room made beforehand. The text from m_runStart
    // on is the run being built, in the format m_runFormat.
    QByteArray m_bytes;
    int m_bytesCodepage = 1252;
    CodepageDecoder *m_bytesDecoder = nullptr;
    qsizetype m_runFormat = -2; // -2: no run yet; never -1, a state's "not known"
    char16_t *m_text = nullptr;
    qsizetype m_textLen = 0;
    qsizetype m_textCap = 0;
    qsizetype m_runStart = 0;
    qsizetype m_paraFirstRun = 0; // the current paragraph's first run
    // The document's runs, written through a pointer: the list is grown a
    // quarter at a time (its capacity geometrically) and cut to m_runCount
    // at the end. Appending to the list itself cost more than all the rest
    // of a run.
    Run *m_runData = nullptr;
    qsizetype m_runCount = 0;
    void growRuns();
    void reserveRuns(qsizetype n)
    {
        QList<Run> &runs = m_result.document.runs;
        if (runs.size() < n) {
            runs.resize(n);
            m_runData = runs.data();
        }
    }
    // Room for n units and 16 more, which the decoder may write over.
    char16_t *runSpace(qsizetype n)
    {
        if (m_textLen + n + 16 > m_textCap)
            growText(n + 16);
        return m_text + m_textLen;
    }
    void growText(qsizetype n);
    void runAppend(char16_t c) { *runSpace(1) = c; ++m_textLen; }
    // Texts switch among a few formats (plain, bold, italic...): the keys
    // met are kept with their index in a small table, one place per key,
    // so that a run looks nothing up. An index of -1 marks a free place.
    static constexpr int kFormatCacheBits = 5;
    struct CachedFormat {
        RunKey key;
        qsizetype index = -1;
    };
    std::array<CachedFormat, 1 << kFormatCacheBits> m_formatCache{};
    static int cacheSlot(const RunKey &k)
    {
        return int(((k.fontSizeFlags ^ quint64(k.color) * 0x2545F4914F6CDD1Dull) * 0x9E3779B97F4A7C15ull)
                   >> (64 - kFormatCacheBits));
    }
    FormatTable m_formats{m_result.document.formats};
    bool m_capped = false;

    // Reading in pieces.
    qint64 m_pieceMinimum = kPieceMinimum;
    int m_maxPieces = machineThreads();
    qint64 m_headerBytes = kHeaderBytes;
    qint64 m_limit = std::numeric_limits<qint64>::max();
    const char *m_roomEnd = nullptr; // text is made room for up to here
    quint32 m_globals = 0;  // changes of fonts, colours, default font, code page
    PieceSetup m_setup;     // the tables the pieces started from
    quint32 m_oneCodepageAt = ~0u; // m_globals when m_oneCodepage was worked out
    bool m_oneCodepage = false;
    // A piece's own: what was guessed, what it met, its formats.
    bool m_speculative = false;
    bool m_failed = false;
    size_t m_minSize = 0; // the fewest groups open, after a '}'
    size_t m_maxSize = 0; // the most, before a '{'
    // The outer groups in whose font text was decoded: as if in the default
    // font, in m_outerCodepage, since their font is not known here.
    quint64 m_outerFonts = 0;
    int m_outerCodepage = 0;
    std::vector<qint16> m_alignBase; // per paragraph: its alignment's outer group, or -1
    std::vector<RunKey> m_pieceKeys; // a piece's formats, as keys
    QHash<RunKey, qsizetype> m_pieceIndex;
    std::vector<PieceJob> *m_jobs = nullptr; // pieces whose text may be on its way
public:
    int m_taken = 0; // pieces taken
};

// A piece read in a thread, which then copies its text where it was taken,
// or into nothing, and frees what it read.
struct PieceJob {
    std::unique_ptr<Builder> builder;
    std::promise<void> read;
    std::future<void> readDone;
    std::promise<char16_t *> textTo;
    bool told = false; // textTo set
    std::thread thread;
};

void Builder::problem(qint64 pos, const QString &msg)
{
    if (m_result.problems.size() < kMaxProblems) {
        m_result.problems.append({pos, msg});
    } else if (!m_capped) {
        m_capped = true;
        m_result.problems.append({pos, QStringLiteral("further problems not listed")});
    }
}

CodepageDecoder &Builder::decoder(int codepage)
{
    auto it = m_decoders.find(codepage);
    if (it == m_decoders.end()) {
        auto dec = std::make_unique<CodepageDecoder>(codepage);
        if (!dec->isValid()) {
            if (m_speculative) {
                fail(); // the problem is told once, by the reading in order
            } else if (!m_badCodepages.contains(codepage)) {
                m_badCodepages.append(codepage);
                problem(m_tok.position(), QStringLiteral("unknown code page %1, read as 1252").arg(codepage));
            }
            dec = std::make_unique<CodepageDecoder>(1252);
        }
        it = m_decoders.emplace(codepage, std::move(dec)).first;
    }
    return *it->second;
}

void Builder::lookUpCodepage(int f)
{
    m_cpFont = f;
    const auto it = m_fonts.constFind(f);
    m_cpValue = it != m_fonts.constEnd() && it->codepage != 0 ? it->codepage : 0;
}

// Plain body text in a single-byte code page, the bulk of most files, is
// read and decoded in one pass, without a token, when nothing is pending
// that the tokenizer's way would have to see.
// The usual fallback of one character after \u in the body, a \'hh or a
// plain character, passed over at once instead of as the next token.
inline void Builder::skipFallback()
{
    const char *d = m_data.data();
    const qint64 n = m_data.size();
    const qint64 pos = m_tok.position();
    if (m_tok.binaryPending() || pos >= n)
        return;
    const char c = d[pos];
    if (c == '\\') {
        if (pos + 3 < n && d[pos + 1] == '\'' && hexDigit(d[pos + 2]) >= 0 && hexDigit(d[pos + 3]) >= 0) {
            m_tok.moveTo(d + pos + 4);
            m_skip = 0;
        }
    } else if (c != '{' && c != '}' && c != '\r' && c != '\n') {
        m_tok.moveTo(d + pos + 1);
        m_skip = 0;
    }
}

inline bool Builder::canReadBodyText()
{
    return m_skip == 0 && m_top->dest == Dest::Body && !m_top->hidden && m_bytesDecoder
        && !m_bytesDecoder->isDoubleByte() && currentCodepage() == m_bytesCodepage;
}

inline void Builder::readBodyText(const char *p)
{
    m_star = false;
    dropHigh();
    const char *end = m_data.data() + m_data.size();
    // Many writers start each stretch of text on a new line.
    while (p < end && (*p == '\n' || *p == '\r'))
        ++p;
    char16_t *dst = runSpace(qMin(end, m_roomEnd) - p);
    char16_t *const begin = dst;
    for (;;) {
        p = m_bytesDecoder->decodeTextUntilSpecial(p, end, dst);
        // Escapes that stand for one character (\'hh, \uN with its
        // fallback), the way writers put letters beyond ASCII, taken here
        // without leaving the text.
        const char *next = plainEscape(p, end, dst);
        if (!next)
            break;
        p = next;
    }
    m_tok.moveTo(p);
    addUnits(dst - begin);
}

// At p, a \'hh, or a \uN (N a character of the basic plane that is text, no
// half of a pair) followed by its fallback of one character (\'hh or a
// plain byte) while \uc is 1: writes the character and returns where the
// text goes on. A \uc1 (which some writers put before each \u) is taken
// too. Otherwise nullptr, and the tokenizer takes it.
inline const char *Builder::plainEscape(const char *p, const char *end, char16_t *&dst)
{
    if (end - p < 24 || p[0] != '\\')
        return nullptr;
    if (p[1] == '\'') {
        const int hi = hexDigit(p[2]), lo = hexDigit(p[3]);
        if (hi < 0 || lo < 0)
            return nullptr;
        const char16_t u = m_bytesDecoder->decodeByte(uchar(hi * 16 + lo));
        *dst = u;
        dst += (u >= 0x20 || u == u'\t');
        return p + 4;
    }
    if (p[1] != 'u')
        return nullptr;
    if (p[2] == 'c' && p[3] == '1' && !(p[4] >= '0' && p[4] <= '9')) {
        m_top->uc = 1;
        return p + 4 + (p[4] == ' ');
    }
    if (m_top->uc != 1)
        return nullptr;
    const char *q = p + 2;
    const bool negative = *q == '-';
    q += negative;
    // At most 5 digits; 16 bytes can be read at q.
    const int k = countDigits16(q);
    if (k == 0 || k > 5)
        return nullptr;
    int v = int(parseDigits8(q, k));
    q += k;
    if (negative)
        v = 65536 - v;
    if (v < 0x20 || v > 0xFFFF || (v >= 0xD800 && v <= 0xDFFF))
        return nullptr;
    q += *q == ' '; // the delimiting space belongs to the control word
    if (q[0] == '\\') {
        if (q[1] != '\'' || hexDigit(q[2]) < 0 || hexDigit(q[3]) < 0)
            return nullptr;
        q += 4;
    } else if (q[0] == '{' || q[0] == '}' || q[0] == '\r' || q[0] == '\n') {
        return nullptr;
    } else {
        ++q;
    }
    *dst++ = char16_t(v);
    return q;
}

// At pos, a '{' that opens a \* destination that is skipped whole: the
// group passed over at once, with the effects that opening it, reading its
// first word, skipping it and closing it would have. False, with nothing
// done, for the few that are read (or where the group would not be skipped
// at once).
bool Builder::skipStarGroup(qint64 pos)
{
    const char *d = m_data.data();
    if (d[pos + 3] != '\\')
        return false;
    m_maxSize = qMax(m_maxSize, m_stack.size());
    if (m_overflow > 0 || int(m_stack.size()) > kMaxDepth || m_stack.size() < 2 || m_top->inUpr)
        return false;
    // The destination's name, and a number after it that is surely in range.
    const qint64 n = m_data.size();
    qint64 q = pos + 4;
    if (n - q >= 16) {
        const int k = countLetters16(d + q);
        q += k;
        if (k < 16)
            goto nameDone;
    }
    while (q < n && uchar((d[q] | 0x20) - 'a') < 26)
        ++q;
nameDone:
    const QByteArrayView name(d + pos + 4, q - pos - 4);
    if (name.isEmpty() || name == "ud" || name == "nesttableprops" || name == "bin")
        return false;
    const qint64 digits = q + (q < n && d[q] == '-');
    qint64 r = digits;
    if (n - digits >= 16)
        r += qMin(countDigits16(d + digits), 10);
    else
        while (r < n && r - digits < 10 && d[r] >= '0' && d[r] <= '9')
            ++r;
    if (r - digits >= 10)
        return false;
    flush();
    m_skip = 0;
    m_star = false;
    m_tok.moveTo(d + q);
    qint64 badBin = -1;
    const bool closed = m_tok.skipGroup(&badBin);
    if (badBin >= 0)
        problem(badBin, QStringLiteral("\\bin longer than the input"));
    if (closed) {
        m_tok.moveTo(d + m_tok.position() + 1);
    } else {
        // The input ends inside the group: it counts as not closed.
        m_stack.push_back(m_stack.back());
        m_top = &m_stack.back();
        m_top->dest = Dest::Skip;
    }
    return true;
}

void Builder::skipRest()
{
    qint64 badBin = -1;
    m_tok.skipGroup(&badBin);
    if (badBin >= 0)
        problem(badBin, QStringLiteral("\\bin longer than the input"));
}

bool Builder::documentClosed()
{
    // Anything after the document's closing brace is not read.
    const QByteArrayView rest = m_data.sliced(m_tok.position());
    for (char c : rest) {
        if (c != ' ' && c != '\r' && c != '\n' && c != '\t' && c != '\0') {
            problem(m_tok.position(), QStringLiteral("data after the end of the document"));
            break;
        }
    }
    return true;
}

RunKey Builder::keyOf(const State &s) const
{
    return RunKey::of(s.bold, s.italic, s.underline, s.font == m_deff ? -1 : s.font, s.halfPoints,
                      s.color >= 0 && s.color < m_colors.size() && m_colors.at(s.color) ? s.color : -1);
}

CharFormat Builder::formatOf(const RunKey &k) const
{
    CharFormat f;
    f.bold = k.bold();
    f.italic = k.italic();
    f.underline = k.underline();
    if (k.font() >= 0) {
        const auto it = m_fonts.constFind(k.font());
        if (it != m_fonts.constEnd())
            f.font = it->name;
    }
    if (k.halfPoints() > 0)
        f.sizePt = k.halfPoints() / 2.0;
    if (k.color >= 0)
        f.color = m_colors.at(k.color);
    return f;
}

void Builder::switchFormat()
{
    State &s = *m_top;
    if (s.format < 0)
        s.format = formatIndex(currentKey());
    if (s.format != m_runFormat) {
        commitRun();
        m_runFormat = s.format;
    }
}

// In a piece: the fields the piece set, the group they belong with (when it
// did not set them all), and which fields those are, as one key. The colour
// number is in the low half of the colour, the rest above it.
RunKey Builder::pieceKey(const State &s)
{
    const quint8 set = s.set & SetChar;
    RunKey k = RunKey::of((set & SetBold) && s.bold, (set & SetItalic) && s.italic, (set & SetUnderline) && s.underline,
                          set & SetFont ? s.font : 0, set & SetSize ? s.halfPoints : 0, 0);
    k.color = qint64(quint64(quint32(set & SetColor ? s.color : 0)) | quint64(set) << 32
                     | quint64(set == SetChar ? 0 : s.base) << 40);
    return k;
}

// A piece's state with what it did not set taken from the outer group.
State withOuter(State s, const State &outer)
{
    if (!(s.set & SetBold))
        s.bold = outer.bold;
    if (!(s.set & SetItalic))
        s.italic = outer.italic;
    if (!(s.set & SetUnderline))
        s.underline = outer.underline;
    if (!(s.set & SetFont))
        s.font = outer.font;
    if (!(s.set & SetSize))
        s.halfPoints = outer.halfPoints;
    if (!(s.set & SetColor))
        s.color = outer.color;
    if (!(s.set & SetAlign))
        s.align = outer.align;
    s.set = 0;
    s.base = 0;
    s.format = -1;
    return s;
}

RunKey Builder::resolvedKey(const RunKey &k, qsizetype offset) const
{
    State s;
    s.set = quint8(quint64(k.color) >> 32) | SetAlign;
    s.bold = k.bold();
    s.italic = k.italic();
    s.underline = k.underline();
    s.font = k.font();
    s.halfPoints = k.halfPoints();
    s.color = int(quint32(quint64(k.color)));
    if (s.set != (SetChar | SetAlign))
        s = withOuter(s, m_stack[size_t(qsizetype(quint64(k.color) >> 40 & 0xFF) + offset)]);
    return keyOf(s);
}

qsizetype Builder::formatIndex(const RunKey &k)
{
    CachedFormat &cached = m_formatCache[cacheSlot(k)];
    if (cached.index >= 0 && cached.key == k)
        return cached.index;
    qsizetype index;
    if (m_speculative) {
        // A piece numbers its keys in the order met; they become formats
        // when the piece is taken.
        const auto it = m_pieceIndex.constFind(k);
        if (it != m_pieceIndex.constEnd()) {
            index = *it;
        } else {
            index = qsizetype(m_pieceKeys.size());
            m_pieceKeys.push_back(k);
            m_pieceIndex.insert(k, index);
        }
    } else {
        // Different keys can make equal formats (two font numbers of one
        // name): the formats are told apart by value.
        index = m_formats.indexOf(formatOf(k));
    }
    cached = CachedFormat{k, index};
    return index;
}

void Builder::clearFormatCache()
{
    ++m_globals;
    m_formatCache.fill(CachedFormat());
    for (State &s : m_stack)
        s.format = -1;
}

void Builder::growRuns()
{
    QList<Run> &runs = m_result.document.runs;
    runs.resize(runs.size() + qMax<qsizetype>(1024, runs.size() / 4));
    m_runData = runs.data();
}

void Builder::growText(qsizetype n)
{
    waitForCopies(); // text on its way must arrive first
    QString &text = m_result.document.text;
    text.resize(m_textLen);
    text.resize(qMax(m_textCap * 2, m_textLen + n) + 16);
    m_text = reinterpret_cast<char16_t *>(text.data());
    m_textCap = text.size();
}

Q_ALWAYS_INLINE void Builder::commitRun()
{
    const qsizetype length = m_textLen - m_runStart;
    if (length == 0)
        return;
    const qsizetype f = m_runFormat;
    if (m_runCount > m_paraFirstRun && m_runData[m_runCount - 1].format == f) {
        m_runData[m_runCount - 1].length += length;
    } else {
        if (m_runCount == m_result.document.runs.size())
            growRuns();
        m_runData[m_runCount++] = Run{m_runStart, length, f};
    }
    m_runStart = m_textLen;
}

// Decodes pending bytes into the run's text, without control characters.
void Builder::flushBytes()
{
    QString decoded;
    m_bytesDecoder->decode(m_bytes, decoded);
    m_bytes.resize(0);
    char16_t *d = runSpace(decoded.size());
    qsizetype out = 0;
    for (QChar qc : std::as_const(decoded)) {
        const char16_t c = qc.unicode();
        if (c < 0x20 && c != u'\t')
            continue;
        d[out++] = c;
    }
    addUnits(out);
}

void Builder::addBytes(const char *p, qsizetype n, const char *readEnd)
{
    if (n <= 0)
        return;
    dropHigh();
    const int cp = currentCodepage();
    if (cp != m_bytesCodepage || !m_bytesDecoder) {
        flush();
        m_bytesCodepage = cp;
        m_bytesDecoder = &decoder(cp);
    }
    if (m_bytesDecoder->isDoubleByte()) {
        // Kept until the next word: a character's two bytes may come apart.
        m_bytes.append(p, n);
        return;
    }
    addUnits(m_bytesDecoder->decodeText(QByteArrayView(p, n), readEnd ? readEnd : p + n, runSpace(n)));
}

void Builder::appendUnit(char16_t u, qint64 pos)
{
    flush();
    if (m_high) {
        if (QChar::isLowSurrogate(u)) {
            useCurrentFormat();
            runAppend(m_high);
            runAppend(u);
            m_high = 0;
            return;
        }
        dropHigh();
    }
    if (QChar::isHighSurrogate(u)) {
        m_high = u;
        m_highPos = pos;
        return;
    }
    if (QChar::isLowSurrogate(u)) {
        problem(pos, QStringLiteral("unpaired surrogate in \\u"));
        u = 0xFFFD;
    }
    if (u < 0x20 && u != u'\t')
        return;
    useCurrentFormat();
    runAppend(u);
}

// A high surrogate from \u that no low half followed.
void Builder::dropHigh()
{
    if (!m_high)
        return;
    problem(m_highPos, QStringLiteral("unpaired surrogate in \\u"));
    m_high = 0;
    flush();
    useCurrentFormat();
    runAppend(u'\uFFFD');
}

bool Builder::paragraphHasText()
{
    dropHigh();
    flush();
    commitRun();
    return m_runCount > m_paraFirstRun;
}

void Builder::endParagraph()
{
    paragraphHasText();
    Document &doc = m_result.document;
    doc.paragraphs.append(Paragraph{st().align, m_paraFirstRun, m_runCount - m_paraFirstRun});
    if (m_speculative)
        m_alignBase.push_back(st().set & SetAlign ? -1 : st().base);
    m_paraFirstRun = m_runCount;
}

void Builder::finishFontEntry()
{
    if (m_entryFont < 0)
        return;
    if (!m_entryBytes.isEmpty()) {
        decoder(m_entryCodepage ? m_entryCodepage : m_ansiCodepage).decode(m_entryBytes, m_entryName);
        m_entryBytes.clear();
    }
    // Control characters and broken surrogates are no part of a name.
    QString name;
    name.reserve(m_entryName.size());
    for (QChar c : std::as_const(m_entryName)) {
        if (c.unicode() < 0x20 || c.unicode() == 0x2028)
            continue;
        name += c.isSurrogate() ? QChar(0xFFFD) : c;
    }
    FontInfo info;
    info.name = name.trimmed();
    info.codepage = m_entryCodepage;
    if (!m_fonts.contains(m_entryFont))
        m_fonts.insert(m_entryFont, info);
    m_cpFont = INT_MIN;
    clearFormatCache();
    m_entryFont = -1;
    m_entryCodepage = 0;
    m_entryName.clear();
}

void Builder::groupOverflow(qint64 pos)
{
    if (m_speculative) {
        fail();
        return;
    }
    if (m_overflow == 0)
        problem(pos, QStringLiteral("groups nested too deeply"));
    ++m_overflow;
}

bool Builder::groupCloseSlow(qint64 pos)
{
    m_skip = 0;
    m_star = false;
    if (m_overflow > 0) {
        flush();
        --m_overflow;
        return false;
    }
    if (m_speculative && m_stack.size() <= 2) {
        fail(); // closes a group older than the piece's guess
        return false;
    }
    if (m_stack.size() <= 1) {
        problem(pos, QStringLiteral("unmatched '}'"));
        return false;
    }
    const Dest closing = st().dest;
    if (closing == Dest::Body) {
        dropHigh();
        flush();
    } else if (closing == Dest::FontTable) {
        // An entry may lack its ';' before the group ends.
        if (m_stack[m_stack.size() - 2].dest != Dest::FontTable || !m_entryName.isEmpty() || !m_entryBytes.isEmpty())
            finishFontEntry();
    }
    if (m_stack.size() == 2) {
        // The document's own group ends: the last paragraph takes its alignment.
        if (paragraphHasText())
            endParagraph();
        m_stack.pop_back();
        m_top = &m_stack.back();
        return true;
    }
    m_stack.pop_back();
    m_top = &m_stack.back();
    m_minSize = qMin(m_minSize, m_stack.size());
    return false;
}

void Builder::handleText(const Token &t)
{
    const Dest dest = st().dest;
    if (dest == Dest::Skip)
        return;
    const char *p = t.name.data();
    const qsizetype n = t.name.size();
    if (dest == Dest::FontTable) {
        for (qsizetype i = 0; i < n; ++i) {
            const char c = p[i];
            if (c == '\r' || c == '\n')
                continue;
            if (m_skip > 0) {
                --m_skip;
                continue;
            }
            if (c == ';')
                finishFontEntry();
            else if (m_entryFont >= 0)
                m_entryBytes += c;
        }
        return;
    }
    if (dest == Dest::ColorTable) {
        for (qsizetype i = 0; i < n; ++i) {
            if (p[i] == ';') {
                if (m_colorSet)
                    m_colors.append(quint32((m_red << 16) | (m_green << 8) | m_blue));
                else
                    m_colors.append(std::nullopt);
                m_red = m_green = m_blue = 0;
                m_colorSet = false;
                clearFormatCache();
            }
        }
        return;
    }
    // Body: the fallback of a \u first, then whole stretches between line ends.
    qsizetype i = 0;
    while (m_skip > 0 && i < n) {
        if (p[i] != '\r' && p[i] != '\n')
            --m_skip;
        ++i;
    }
    if (st().hidden || i >= n)
        return;
    const int cp = currentCodepage();
    if (cp == m_bytesCodepage && m_bytesDecoder && !m_bytesDecoder->isDoubleByte()) {
        // The common case in one pass: line ends go with the control characters.
        dropHigh();
        addUnits(m_bytesDecoder->decodeText(QByteArrayView(p + i, n - i), m_data.end(), runSpace(n - i)));
        return;
    }
    while (i < n) {
        qsizetype j = i;
        while (j < n && p[j] != '\r' && p[j] != '\n')
            ++j;
        addBytes(p + i, j - i, m_data.end());
        i = j + 1;
    }
}

void Builder::handleHex(const Token &t)
{
    const Dest dest = st().dest;
    if (m_skip > 0) {
        --m_skip;
        return;
    }
    if (dest == Dest::FontTable) {
        if (m_entryFont >= 0)
            m_entryBytes += char(t.hex);
        return;
    }
    if (dest != Dest::Body || st().hidden)
        return;
    const char b = char(t.hex);
    addBytes(&b, 1);
}

void Builder::handleSymbol(const Token &t)
{
    if (t.symbol == '*') {
        m_star = true;
        return;
    }
    m_star = false;
    if (m_skip > 0) {
        --m_skip;
        return;
    }
    const Dest dest = st().dest;
    switch (t.symbol) {
    case '\\':
    case '{':
    case '}':
        // Kept as bytes: in a double-byte page they can be a trail byte.
        if (dest == Dest::Body && !st().hidden)
            addBytes(&t.symbol, 1);
        else if (dest == Dest::FontTable && m_entryFont >= 0)
            m_entryBytes += t.symbol;
        return;
    case '\r':
    case '\n':
        if (dest == Dest::Body)
            endParagraph();
        return;
    default:
        break;
    }
    if (dest != Dest::Body || st().hidden)
        return;
    switch (t.symbol) {
    case '~': appendUnit(u'\u00A0', t.position); break;
    case '_': appendUnit(u'\u2011', t.position); break;
    case '\t': appendUnit(u'\t', t.position); break;
    default: break; // \- optional hyphen, \: and \| and the unknown ones
    }
}

// A known word in the font table, the colour table or a skipped
// destination (Skip, Upr, Ud and Uc are handled before).
void Builder::handleWordOutsideBody(const Token &t, Kw kw)
{
    State &s = st();
    const int param = t.param;
    switch (kw) {
    case Kw::Skip:
        flush();
        s.dest = Dest::Skip;
        return;
    case Kw::Upr:
        flush();
        s.uprDest = s.dest;
        s.inUpr = true;
        s.dest = Dest::Skip;
        return;
    default:
        break;
    }
    if (s.dest == Dest::Skip)
        return;

    if (s.dest == Dest::FontTable) {
        switch (kw) {
        case Kw::Font:
            finishFontEntry();
            m_entryFont = t.hasParam ? param : 0;
            break;
        case Kw::Charset:
            if (m_entryFont >= 0 && m_entryCodepage == 0)
                m_entryCodepage = charsetCodepage(param);
            break;
        case Kw::Cpg:
            if (m_entryFont >= 0 && codepageName(param))
                m_entryCodepage = param;
            break;
        case Kw::U:
            if (m_entryFont >= 0) {
                decoder(m_entryCodepage ? m_entryCodepage : m_ansiCodepage).decode(m_entryBytes, m_entryName);
                m_entryBytes.clear();
                const int v = param < 0 ? param + 65536 : param;
                m_entryName += (v < 0 || v > 0xFFFF) ? QChar(0xFFFD) : QChar(char16_t(v));
                m_skip = s.uc;
            }
            break;
        default:
            break;
        }
        return;
    }
    if (s.dest == Dest::ColorTable) {
        const int v = qBound(0, param, 255);
        switch (kw) {
        case Kw::Red: m_red = v; m_colorSet = true; break;
        case Kw::Green: m_green = v; m_colorSet = true; break;
        case Kw::Blue: m_blue = v; m_colorSet = true; break;
        default: break;
        }
        return;
    }
}

Q_ALWAYS_INLINE void Builder::handleWord(const Token &t)
{
    const KwEntry *e = lookup(t);
    const Kw kw = e ? e->kw : Kw::None;
    if (t.paramClamped)
        problem(t.position, QStringLiteral("number out of range"));
    if (kw == Kw::Bin) {
        if (m_speculative) {
            fail();
            return;
        }
        qint64 n = t.hasParam ? t.param : 0;
        if (n < 0) {
            problem(t.position, QStringLiteral("negative \\bin length"));
            n = 0;
        }
        const qint64 left = m_data.size() - m_tok.position();
        if (n > left) {
            problem(t.position, QStringLiteral("\\bin longer than the input"));
            n = left;
        }
        m_tok.setBinary(n);
        if (m_skip > 0)
            --m_skip;
        return;
    }
    if (m_star) {
        m_star = false;
        flush();
        if (kw == Kw::Ud && st().inUpr) {
            st().dest = st().uprDest;
            st().inUpr = false;
        } else if (kw == Kw::Nested) {
            // Read as ordinary content: known words only, and any text in it.
        } else {
            st().dest = Dest::Skip;
        }
        return;
    }
    if (m_skip > 0) {
        // A word that stands for one character can be a \u fallback; any other
        // word is content, and ends the fallback (writers put \tab right after \u).
        if (kw == Kw::Char) {
            --m_skip;
            return;
        }
        m_skip = 0;
    }
    if (kw == Kw::None)
        return;
    State &s = st();
    const int param = t.param;
    const bool on = !t.hasParam || param != 0;

    // Words that matter in every destination; they leave pending bytes
    // pending.
    if (kw == Kw::Ud) {
        if (s.inUpr) {
            s.dest = s.uprDest;
            s.inUpr = false;
        }
        return;
    }
    if (kw == Kw::Uc) {
        if (t.hasParam && param >= 0 && param <= 255)
            s.uc = param;
        else
            problem(t.position, QStringLiteral("bad \\uc value"));
        return;
    }
    if (s.dest != Dest::Body) {
        handleWordOutsideBody(t, kw);
        return;
    }

    // Body: one switch for all. Pending bytes belong to the state before this word.
    flush();
    switch (kw) {
    case Kw::Skip:
        s.dest = Dest::Skip;
        break;
    case Kw::Upr:
        s.uprDest = s.dest;
        s.inUpr = true;
        s.dest = Dest::Skip;
        break;
    case Kw::FontTbl:
    case Kw::ColorTbl:
    case Kw::Ansi:
    case Kw::Mac:
    case Kw::Pc:
    case Kw::Pca:
    case Kw::Ansicpg:
    case Kw::Deff:
        if (m_speculative) {
            fail(); // tables and code pages are read in order only
            return;
        }
        break;
    default:
        break;
    }
    switch (kw) {
    case Kw::FontTbl:
        s.dest = Dest::FontTable;
        break;
    case Kw::ColorTbl:
        s.dest = Dest::ColorTable;
        m_colors.clear();
        clearFormatCache();
        break;
    case Kw::BodyText:
    case Kw::Nested:
        break;
    case Kw::Bold: s.bold = on; s.format = -1; s.set |= SetBold; break;
    case Kw::Italic: s.italic = on; s.format = -1; s.set |= SetItalic; break;
    case Kw::Underline: s.underline = on; s.format = -1; s.set |= SetUnderline; break;
    case Kw::UnderlineNone: s.underline = false; s.format = -1; s.set |= SetUnderline; break;
    case Kw::Hidden: s.hidden = on; break;
    case Kw::Plain:
        s.bold = s.italic = s.underline = s.hidden = false;
        s.font = -1;
        s.halfPoints = 0;
        s.color = -1;
        s.format = -1;
        s.set |= SetChar;
        break;
    case Kw::Pard: s.align = Alignment::Left; s.set |= SetAlign; break;
    case Kw::Ql: s.align = Alignment::Left; s.set |= SetAlign; break;
    case Kw::Qr: s.align = Alignment::Right; s.set |= SetAlign; break;
    case Kw::Qc: s.align = Alignment::Center; s.set |= SetAlign; break;
    case Kw::Qj: s.align = Alignment::Justify; s.set |= SetAlign; break;
    case Kw::Font: s.font = t.hasParam ? qMax(param, 0) : 0; s.format = -1; s.set |= SetFont; break;
    case Kw::FontSize:
        if (!t.hasParam || param == 0) {
            s.halfPoints = 0;
        } else if (param > 0 && param <= kMaxHalfPoints) {
            s.halfPoints = param;
        } else {
            problem(t.position, QStringLiteral("font size out of range"));
            break;
        }
        s.format = -1;
        s.set |= SetSize;
        break;
    case Kw::Color: s.color = t.hasParam ? param : -1; s.format = -1; s.set |= SetColor; break;
    case Kw::Ansi: m_ansiCodepage = 1252; ++m_globals; break;
    case Kw::Mac: m_ansiCodepage = 10000; ++m_globals; break;
    case Kw::Pc: m_ansiCodepage = 437; ++m_globals; break;
    case Kw::Pca: m_ansiCodepage = 850; ++m_globals; break;
    case Kw::Ansicpg:
        if (t.hasParam && codepageName(param)) {
            m_ansiCodepage = param;
            ++m_globals;
        } else if (t.hasParam && param != 0) {
            problem(t.position, QStringLiteral("unknown code page %1").arg(param));
        }
        break;
    case Kw::Deff:
        m_deff = t.hasParam ? param : 0;
        m_cpFont = INT_MIN;
        clearFormatCache();
        break;
    case Kw::U: {
        if (!s.hidden) {
            int v = param;
            if (v < 0)
                v += 65536;
            if (!t.hasParam || v < 0 || v > 0xFFFF) {
                problem(t.position, QStringLiteral("\\u value out of range"));
                v = 0xFFFD;
            }
            appendUnit(char16_t(v), t.position);
        }
        m_skip = s.uc;
        if (m_skip == 1)
            skipFallback();
        break;
    }
    case Kw::Par: endParagraph(); break;
    case Kw::Cell: endParagraph(); break;
    case Kw::Sect:
    case Kw::Page:
        if (paragraphHasText())
            endParagraph();
        else if (m_speculative && m_result.document.paragraphs.isEmpty())
            fail(); // the paragraph began before the piece: whether it has text is not known here
        break;
    case Kw::Row: break;
    case Kw::Line:
        if (!s.hidden)
            appendUnit(u'\u2028', t.position);
        break;
    case Kw::Tab:
        if (!s.hidden)
            appendUnit(u'\t', t.position);
        break;
    case Kw::Char:
        if (!s.hidden)
            appendUnit(e->ch, t.position);
        break;
    default:
        break;
    }
}

ReadResult Builder::finish()
{
    QString &text = m_result.document.text;
    text.resize(m_textLen);
    text.squeeze();
    // Not squeezed: QList::squeeze copies the whole list.
    m_result.document.runs.resize(m_runCount);
    return std::move(m_result);
}

void Builder::start()
{
    m_stack.reserve(64);
    m_stack.push_back(State());
    m_top = &m_stack.back();
    m_bytes.reserve(4096);
    // Every character of text comes from at least one byte of RTF: room for
    // the input's size is room for all of it (the buffer still grows if it
    // must). Pages never written are never touched.
    m_result.document.text = QString(m_data.size() + 32, Qt::Uninitialized);
    m_text = reinterpret_cast<char16_t *>(m_result.document.text.data());
    m_textCap = m_result.document.text.size();
    m_roomEnd = m_data.data() + m_data.size();
    m_bytesDecoder = &decoder(m_bytesCodepage); // so that the first text is read on the fast path too
    if (!looksLikeRtf(m_data))
        problem(0, QStringLiteral("not an RTF document: no {\\rtf at the start"));
}

ReadResult Builder::run()
{
    start();
    if (m_maxPieces > 1 && m_data.size() >= 2 * m_pieceMinimum)
        return runInPieces();
    loop();
    return finish();
}

// The first '{' at or after from that is not escaped, or the input's size.
qint64 Builder::nextOpenBrace(qint64 from) const
{
    const char *d = m_data.data();
    const qint64 n = m_data.size();
    while (from < n) {
        const void *hit = std::memchr(d + from, '{', size_t(n - from));
        if (!hit)
            return n;
        const qint64 at = static_cast<const char *>(hit) - d;
        qint64 b = at;
        while (b > 0 && d[b - 1] == '\\')
            --b;
        if ((at - b) % 2 == 0)
            return at;
        from = at + 1;
    }
    return n;
}

// The last '}' that is not escaped, or -1.
qint64 Builder::lastCloseBrace() const
{
    const char *d = m_data.data();
    for (qint64 at = m_data.size() - 1; at >= 0; --at) {
        if (d[at] != '}')
            continue;
        qint64 b = at;
        while (b > 0 && d[b - 1] == '\\')
            --b;
        if ((at - b) % 2 == 0)
            return at;
    }
    return -1;
}

int Builder::codepageOf(const State &s) const
{
    const auto it = m_fonts.constFind(s.font < 0 ? m_deff : s.font);
    return it != m_fonts.constEnd() && it->codepage != 0 ? it->codepage : m_ansiCodepage;
}

// True when all text is in this code page: the document's, and no font has
// one of its own. Fonts are only ever added, so once false it stays false.
bool Builder::oneCodepage(int codepage)
{
    if (m_oneCodepageAt != m_globals) {
        m_oneCodepageAt = m_globals;
        m_oneCodepage = std::all_of(m_fonts.cbegin(), m_fonts.cend(), [this](const FontInfo &f) {
            return f.codepage == 0 || f.codepage == m_ansiCodepage;
        });
    }
    return m_oneCodepage && codepage == m_ansiCodepage;
}

ReadResult Builder::runInPieces()
{
    const qint64 size = m_data.size();
    const int count = int(qMin<qint64>(m_maxPieces, size / m_pieceMinimum));
    if (count < 2) {
        loop();
        return finish();
    }
    // The header first: the code page and the fonts decide how text is read.
    m_limit = nextOpenBrace(qMin(m_headerBytes, size / 2));
    if (loop())
        return finish();
    m_limit = std::numeric_limits<qint64>::max();
    const qint64 first = m_tok.position();
    const qint64 last = lastCloseBrace();
    if (last <= first || m_overflow > 0) {
        loop();
        return finish();
    }
    m_setup = PieceSetup{m_fonts, m_deff, m_ansiCodepage, m_globals, oneCodepage(m_ansiCodepage)};
    // Pieces between '{'s, the last one up to the last '}', which ends the
    // document: the reading in order goes on from there.
    std::vector<qint64> bounds{first};
    for (int i = 1; i < count; ++i) {
        const qint64 b = nextOpenBrace(first + (last - first) * i / count);
        if (b > bounds.back() && b < last)
            bounds.push_back(b);
    }
    bounds.push_back(last);
    const size_t pieces = bounds.size() - 1;
    std::vector<PieceJob> jobs(pieces);
    m_jobs = &jobs;
    // Every thread is told and waited for, also when reading here throws.
    const auto release = [&] {
        for (PieceJob &job : jobs) {
            if (!job.told) {
                job.textTo.set_value(nullptr);
                job.told = true;
            }
            if (job.thread.joinable())
                job.thread.join();
        }
        m_jobs = nullptr;
    };
    const auto guard = qScopeGuard(release);
    for (size_t i = 1; i < pieces; ++i) {
        PieceJob &job = jobs[i];
        job.builder = std::make_unique<Builder>(m_data);
        job.readDone = job.read.get_future();
        try {
            job.thread = std::thread([&job, textTo = job.textTo.get_future(), begin = bounds[i], limit = bounds[i + 1],
                                      this]() mutable {
                try {
                    job.builder->readPiece(begin, limit, m_setup);
                } catch (...) {
                    job.builder->fail(); // out of memory, say: read in order
                }
                job.read.set_value();
                if (char16_t *to = textTo.get())
                    std::memcpy(to, job.builder->m_text, size_t(job.builder->m_textLen) * sizeof(char16_t));
                job.builder.reset();
            });
        } catch (...) {
            job.builder->fail(); // no thread: read in order
            job.read.set_value();
        }
    }
    // The first piece here, in order, while the others are read.
    m_limit = bounds[1];
    bool done = loop();
    for (size_t i = 1; i < pieces; ++i) {
        PieceJob &job = jobs[i];
        char16_t *textTo = nullptr;
        if (!done && m_tok.position() == bounds[i]) {
            job.readDone.wait();
            // Room for the runs of this piece and as many again for each
            // piece to come, at once: growing by steps copies them each time.
            reserveRuns(m_runCount + (job.builder->m_runCount + 1) * qsizetype(pieces - i));
            if (adopt(*job.builder, &textTo))
                ++m_taken;
        }
        job.textTo.set_value(textTo);
        job.told = true;
        if (!done) {
            m_limit = bounds[i + 1];
            done = loop();
        }
    }
    if (!done) {
        m_limit = std::numeric_limits<qint64>::max();
        loop();
    }
    release();
    return finish();
}

void Builder::waitForCopies()
{
    if (!m_jobs)
        return;
    for (PieceJob &job : *m_jobs)
        if (job.told && job.thread.joinable())
            job.thread.join();
}

void Builder::readPiece(qint64 begin, qint64 limit, const PieceSetup &setup)
{
    m_speculative = true;
    m_fonts = setup.fonts;
    m_deff = setup.deff;
    m_ansiCodepage = setup.ansiCodepage;
    // The outer groups, unknown but for what body text needs; text in their
    // font is decoded as in the default font.
    m_stack.reserve(2 * kOpenGroups);
    for (int i = 0; i < kOpenGroups; ++i) {
        State s;
        s.base = quint8(i);
        m_stack.push_back(s);
    }
    m_top = &m_stack.back();
    m_minSize = m_maxSize = m_stack.size();
    m_outerCodepage = m_bytesCodepage = codepageOf(*m_top);
    m_bytesDecoder = &decoder(m_bytesCodepage);
    m_result.document.text = QString(limit - begin + 32, Qt::Uninitialized);
    m_text = reinterpret_cast<char16_t *>(m_result.document.text.data());
    m_textCap = m_result.document.text.size();
    m_roomEnd = m_data.data() + limit;
    m_tok.moveTo(m_data.data() + begin);
    if (!m_failed) {
        m_limit = limit;
        loop();
    }
    commitRun();
}

bool Builder::adopt(Builder &p, char16_t **textTo)
{
    if (p.m_failed || p.m_high || !p.m_bytes.isEmpty())
        return false;
    if (m_overflow > 0 || m_high || !m_bytes.isEmpty() || m_tok.binaryPending())
        return false;
    // The piece's group i is the group here at i + offset. The piece must
    // not have closed the document's group, nor nested beyond the limit,
    // and the groups it reached must be body text as it guessed.
    const qsizetype open = qsizetype(m_stack.size());
    const qsizetype offset = open - kOpenGroups;
    const qsizetype reached = qsizetype(p.m_minSize) - 1;
    if (reached + offset < 1 || qsizetype(p.m_maxSize) + offset > kMaxDepth)
        return false;
    for (qsizetype i = reached; i < kOpenGroups; ++i) {
        const State &s = m_stack[size_t(i + offset)];
        if (s.dest != Dest::Body || s.hidden || s.inUpr || s.uc != 1)
            return false;
    }
    // A piece has no tables and no code page words: the formats it read are
    // made with the tables in force here. Its text was decoded with the
    // tables it started from, which must decode as these do: the same
    // tables, with the outer groups' fonts in the code page it took for
    // them, or one code page for every font then and now.
    if (m_globals == m_setup.globals) {
        for (quint64 outer = p.m_outerFonts; outer; outer &= outer - 1)
            if (codepageOf(m_stack[size_t(std::countr_zero(outer) + offset)]) != p.m_outerCodepage)
                return false;
    } else if (!m_setup.oneCodepage || !oneCodepage(m_setup.ansiCodepage)) {
        return false;
    }

    // Its formats, in the order met: the document's formats get them in
    // the order reading in one go would have.
    std::vector<qsizetype> format(p.m_pieceKeys.size());
    for (size_t i = 0; i < format.size(); ++i)
        format[i] = formatIndex(resolvedKey(p.m_pieceKeys[i], offset));

    // Room for its text, then its runs and paragraphs as if read here.
    *textTo = runSpace(p.m_textLen);
    const auto addRun = [&](const Run &r) {
        const qsizetype f = format[size_t(r.format)];
        if (f != m_runFormat) {
            commitRun();
            m_runFormat = f;
        }
        m_textLen += r.length;
    };
    const QList<Paragraph> &paragraphs = p.m_result.document.paragraphs;
    qsizetype r = 0;
    for (qsizetype i = 0; i < paragraphs.size(); ++i) {
        const Paragraph &para = paragraphs.at(i);
        for (; r < para.firstRun + para.runCount; ++r)
            addRun(p.m_runData[r]);
        commitRun();
        const qint16 base = p.m_alignBase[size_t(i)];
        const Alignment align = base < 0 ? para.alignment : m_stack[size_t(base + offset)].align;
        m_result.document.paragraphs.append(Paragraph{align, m_paraFirstRun, m_runCount - m_paraFirstRun});
        m_paraFirstRun = m_runCount;
    }
    for (; r < p.m_runCount; ++r)
        addRun(p.m_runData[r]);
    if (p.m_runFormat >= 0 && format[size_t(p.m_runFormat)] != m_runFormat) {
        commitRun();
        m_runFormat = format[size_t(p.m_runFormat)];
    }
    for (const Problem &problemMet : std::as_const(p.m_result.problems))
        problem(problemMet.position, problemMet.message);

    // The groups open at its end, with the outer groups' values filled in.
    std::vector<State> groups;
    groups.reserve(p.m_stack.size() - size_t(reached));
    for (size_t i = size_t(reached); i < p.m_stack.size(); ++i)
        groups.push_back(withOuter(p.m_stack[i], m_stack[size_t(p.m_stack[i].base + offset)]));
    m_stack.resize(size_t(reached + offset));
    m_stack.insert(m_stack.end(), groups.begin(), groups.end());
    m_top = &m_stack.back();
    m_skip = p.m_skip;
    m_star = p.m_star;
    m_tok.moveTo(m_data.data() + p.m_tok.position());
    return true;
}

bool Builder::loop()
{
    const char *const data = m_data.data();
    const qint64 size = m_data.size();
    for (;;) {
        // Braces and body text, the most frequent, without a token.
        const qint64 pos = m_tok.position();
        if (pos >= m_limit)
            return false;
        if (!m_tok.binaryPending() && pos < size) {
            const char c = data[pos];
            if (c == '{') {
                if (!skipIgnorableGroup(pos)) {
                    m_tok.moveTo(data + pos + 1);
                    groupOpen(pos);
                }
                continue;
            }
            if (c == '}') {
                m_tok.moveTo(data + pos + 1);
                if (groupClose(pos) && documentClosed())
                    return true;
                // "}{" between runs is the most frequent pair of all.
                if (pos + 1 < m_limit && pos + 1 < size && data[pos + 1] == '{' && !skipIgnorableGroup(pos + 1)) {
                    m_tok.moveTo(data + pos + 2);
                    groupOpen(pos + 1);
                }
                continue;
            }
            if (c != '\\') {
                if (canReadBodyText()) {
                    readBodyText(data + pos);
                    continue;
                }
            } else if (pos + 1 < size && uchar((data[pos + 1] | 0x20) - 'a') < 26) {
                // A control word, the most frequent token, read at once.
                Token t;
                t.position = pos;
                m_tok.moveTo(data + pos + 1);
                m_tok.readWord(t);
                handleWord(t);
                afterWord();
                continue;
            }
        }
        const Token t = m_tok.next();
        switch (t.type) {
        case Token::End: {
            if (m_speculative) {
                fail(); // a piece ends before the input does
                return false;
            }
            const int open = int(m_stack.size()) - 1 + m_overflow;
            if (open > 0)
                problem(t.position, QStringLiteral("unexpected end of input: %1 groups not closed").arg(open));
            if (paragraphHasText())
                endParagraph();
            return true;
        }
        case Token::GroupOpen:
            groupOpen(t.position);
            break;
        case Token::GroupClose:
            if (groupClose(t.position) && documentClosed())
                return true;
            break;
        case Token::Word:
            handleWord(t);
            afterWord();
            break;
        case Token::Symbol:
            handleSymbol(t);
            break;
        case Token::Hex:
            handleHex(t);
            break;
        case Token::Text:
            m_star = false;
            handleText(t);
            break;
        case Token::Binary:
            break;
        case Token::Error:
            problem(t.position, QString::fromLatin1(t.error));
            break;
        }
    }
}

} // namespace

int machineThreads()
{
    static const int threads = qBound(1, int(std::thread::hardware_concurrency()), kMaxThreads);
    return threads;
}

ReadResult read(QByteArrayView data)
{
    Builder b(data);
    return b.run();
}

ReadResult readInPieces(QByteArrayView data, qint64 pieceBytes, int pieces, int *taken, qint64 headerBytes)
{
    Builder b(data);
    b.setPieces(qMax<qint64>(1, pieceBytes), qBound(1, pieces, kMaxThreads),
                headerBytes > 0 ? headerBytes : qMax<qint64>(1, pieceBytes / 4));
    ReadResult r = b.run();
    if (taken)
        *taken = b.m_taken;
    return r;
}

ReadResult readInOrder(QByteArrayView data)
{
    Builder b(data);
    b.setPieces(kPieceMinimum, 1, kHeaderBytes);
    return b.run();
}

} // namespace rtf
