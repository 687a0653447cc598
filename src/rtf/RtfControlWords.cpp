// The tables of control words, one a kind, and one hash of them all made at
// compile time: control words are the most frequent token, so their look-up
// must be cheap. A word is found by its packed first letters and its
// length; only names longer than 8 letters compare the rest.
#include "rtf/RtfControlWords.h"

#include "model/Document.h"
#include "rtf/RtfTables.h"

#include <array>
#include <string_view>

namespace rtf {

namespace {

template<typename E>
struct Entry {
    std::string_view name;
    E id;
    char16_t arg = 0;
};

constexpr Entry<Flag> kFlags[] = {
    {"ansi", Flag::Ansi}, {"mac", Flag::Mac}, {"pard", Flag::Pard}, {"pc", Flag::Pc}, {"pca", Flag::Pca},
    {"plain", Flag::Plain}, {"qc", Flag::Qc}, {"qd", Flag::Qj}, {"qj", Flag::Qj}, {"ql", Flag::Ql},
    {"keep", Flag::KeepTogether}, {"landscape", Flag::Landscape}, {"lndscpsxn", Flag::Landscape}, {"keepn", Flag::KeepWithNext}, {"nosupersub", Flag::NoSuperSub},
    {"titlepg", Flag::TitlePage}, {"facingp", Flag::FacingPages}, {"ftnalt", Flag::Endnote},
    {"pagebb", Flag::PageBreakBefore}, {"qr", Flag::Qr}, {"ulnone", Flag::UnderlineNone},
    {"tldot", Flag::TabLeader, char16_t(model::TabLeader::Dots)},
    {"tleq", Flag::TabLeader, char16_t(model::TabLeader::Equals)},
    {"tlhyph", Flag::TabLeader, char16_t(model::TabLeader::Hyphens)},
    {"tlmdot", Flag::TabLeader, char16_t(model::TabLeader::MiddleDots)},
    {"tlth", Flag::TabLeader, char16_t(model::TabLeader::Thick)},
    {"tlul", Flag::TabLeader, char16_t(model::TabLeader::Underline)},
    {"tqc", Flag::TabKind, char16_t(model::TabKind::Center)},
    {"tqdec", Flag::TabKind, char16_t(model::TabKind::Decimal)},
    {"tqr", Flag::TabKind, char16_t(model::TabKind::Right)},
    {"pndec", Flag::PnStyle, char16_t(model::ListStyle::Decimal)},
    {"pnlcltr", Flag::PnStyle, char16_t(model::ListStyle::LowerLetter)},
    {"pnlcrm", Flag::PnStyle, char16_t(model::ListStyle::LowerRoman)},
    {"pnlvlblt", Flag::PnBullet}, {"pnlvlbody", Flag::PnBody}, {"pnlvlcont", Flag::PnContinue},
    {"pnucltr", Flag::PnStyle, char16_t(model::ListStyle::UpperLetter)},
    {"pnucrm", Flag::PnStyle, char16_t(model::ListStyle::UpperRoman)},
};

constexpr char16_t ns(model::NoteStyle s, bool endnote = false)
{
    return char16_t(char16_t(s) | (endnote ? kEndnoteWord : 0));
}

// The document's note numbering, and a section's, which is the document's
// as a document prints as one section.
constexpr Entry<Flag> kNoteFlags[] = {
    {"ftnnar", Flag::NoteStyle, ns(model::NoteStyle::Decimal)},
    {"ftnnalc", Flag::NoteStyle, ns(model::NoteStyle::LowerLetter)},
    {"ftnnauc", Flag::NoteStyle, ns(model::NoteStyle::UpperLetter)},
    {"ftnnrlc", Flag::NoteStyle, ns(model::NoteStyle::LowerRoman)},
    {"ftnnruc", Flag::NoteStyle, ns(model::NoteStyle::UpperRoman)},
    {"ftnnchi", Flag::NoteStyle, ns(model::NoteStyle::Chicago)},
    {"aftnnar", Flag::NoteStyle, ns(model::NoteStyle::Decimal, true)},
    {"aftnnalc", Flag::NoteStyle, ns(model::NoteStyle::LowerLetter, true)},
    {"aftnnauc", Flag::NoteStyle, ns(model::NoteStyle::UpperLetter, true)},
    {"aftnnrlc", Flag::NoteStyle, ns(model::NoteStyle::LowerRoman, true)},
    {"aftnnruc", Flag::NoteStyle, ns(model::NoteStyle::UpperRoman, true)},
    {"aftnnchi", Flag::NoteStyle, ns(model::NoteStyle::Chicago, true)},
    {"sftnnar", Flag::NoteStyle, ns(model::NoteStyle::Decimal)},
    {"sftnnalc", Flag::NoteStyle, ns(model::NoteStyle::LowerLetter)},
    {"sftnnauc", Flag::NoteStyle, ns(model::NoteStyle::UpperLetter)},
    {"sftnnrlc", Flag::NoteStyle, ns(model::NoteStyle::LowerRoman)},
    {"sftnnruc", Flag::NoteStyle, ns(model::NoteStyle::UpperRoman)},
    {"sftnnchi", Flag::NoteStyle, ns(model::NoteStyle::Chicago)},
    {"saftnnar", Flag::NoteStyle, ns(model::NoteStyle::Decimal, true)},
    {"saftnnalc", Flag::NoteStyle, ns(model::NoteStyle::LowerLetter, true)},
    {"saftnnauc", Flag::NoteStyle, ns(model::NoteStyle::UpperLetter, true)},
    {"saftnnrlc", Flag::NoteStyle, ns(model::NoteStyle::LowerRoman, true)},
    {"saftnnruc", Flag::NoteStyle, ns(model::NoteStyle::UpperRoman, true)},
    {"saftnnchi", Flag::NoteStyle, ns(model::NoteStyle::Chicago, true)},
};

constexpr char16_t tw(TableWord w)
{
    return char16_t(w);
}

constexpr Entry<Flag> kTableFlags[] = {
    {"trowd", Flag::Table, tw(TableWord::Trowd)},         {"intbl", Flag::Table, tw(TableWord::Intbl)},
    {"clmgf", Flag::Table, tw(TableWord::Clmgf)},         {"clmrg", Flag::Table, tw(TableWord::Clmrg)},
    {"clvmgf", Flag::Table, tw(TableWord::Clvmgf)},       {"clvmrg", Flag::Table, tw(TableWord::Clvmrg)},
    {"clvertalt", Flag::Table, tw(TableWord::Clvertalt)}, {"clvertalc", Flag::Table, tw(TableWord::Clvertalc)},
    {"clvertalb", Flag::Table, tw(TableWord::Clvertalb)}, {"trql", Flag::Table, tw(TableWord::Trql)},
    {"trqc", Flag::Table, tw(TableWord::Trqc)},           {"trqr", Flag::Table, tw(TableWord::Trqr)},
    {"clbrdrt", Flag::Table, tw(TableWord::ClbrdrT)},     {"clbrdrl", Flag::Table, tw(TableWord::ClbrdrL)},
    {"clbrdrb", Flag::Table, tw(TableWord::ClbrdrB)},     {"clbrdrr", Flag::Table, tw(TableWord::ClbrdrR)},
    {"trbrdrt", Flag::Table, tw(TableWord::TrbrdrT)},     {"trbrdrl", Flag::Table, tw(TableWord::TrbrdrL)},
    {"trbrdrb", Flag::Table, tw(TableWord::TrbrdrB)},     {"trbrdrr", Flag::Table, tw(TableWord::TrbrdrR)},
    {"brdrs", Flag::Table, tw(TableWord::BorderOn)},      {"brdrth", Flag::Table, tw(TableWord::BorderOn)},
    {"brdrdb", Flag::Table, tw(TableWord::BorderOn)},     {"brdrsh", Flag::Table, tw(TableWord::BorderOn)},
    {"brdrdot", Flag::Table, tw(TableWord::BorderOn)},    {"brdrdash", Flag::Table, tw(TableWord::BorderOn)},
    {"brdrhair", Flag::Table, tw(TableWord::BorderOn)},   {"brdrnone", Flag::Table, tw(TableWord::BorderNone)},
    {"brdrnil", Flag::Table, tw(TableWord::BorderNone)},
};

constexpr Entry<Value> kTableValues[] = {
    {"cellx", Value::Cellx}, {"trleft", Value::RowLeft}, {"itap", Value::NestLevel},
    {"brdrw", Value::BorderWidth}, {"clcbpat", Value::CellShading},
};

constexpr char16_t ul(model::Underline u)
{
    return char16_t(u);
}

constexpr Entry<Toggle> kToggles[] = {
    {"b", Toggle::Bold}, {"caps", Toggle::AllCaps}, {"i", Toggle::Italic}, {"scaps", Toggle::SmallCaps},
    {"strike", Toggle::Strike}, {"striked", Toggle::Strike}, {"sub", Toggle::Sub}, {"super", Toggle::Super},
    {"ul", Toggle::Underline, ul(model::Underline::Single)},
    {"uld", Toggle::Underline, ul(model::Underline::Dotted)},
    {"uldash", Toggle::Underline, ul(model::Underline::Dash)},
    {"uldashd", Toggle::Underline, ul(model::Underline::DashDot)},
    {"uldashdd", Toggle::Underline, ul(model::Underline::DashDotDot)},
    {"uldb", Toggle::Underline, ul(model::Underline::Double)},
    {"ulhwave", Toggle::Underline, ul(model::Underline::Wave)},
    {"ulldash", Toggle::Underline, ul(model::Underline::Dash)},
    {"ulth", Toggle::Underline, ul(model::Underline::Thick)},
    {"ulthd", Toggle::Underline, ul(model::Underline::Dotted)},
    {"ulthdash", Toggle::Underline, ul(model::Underline::Dash)},
    {"ulthdashd", Toggle::Underline, ul(model::Underline::DashDot)},
    {"ulthdashdd", Toggle::Underline, ul(model::Underline::DashDotDot)},
    {"ulthldash", Toggle::Underline, ul(model::Underline::Dash)},
    {"ululdbwave", Toggle::Underline, ul(model::Underline::Wave)},
    {"ulw", Toggle::Underline, ul(model::Underline::Words)},
    {"ulwave", Toggle::Underline, ul(model::Underline::Wave)},
    {"v", Toggle::Hidden},
};

constexpr Entry<Value> kValues[] = {
    {"ansicpg", Value::Ansicpg}, {"bin", Value::Bin}, {"blue", Value::Blue}, {"cb", Value::Shading},
    {"cf", Value::Color}, {"chcbpat", Value::Shading}, {"cpg", Value::Cpg}, {"deff", Value::Deff},
    {"dn", Value::Down}, {"f", Value::Font}, {"fi", Value::FirstLineIndent}, {"li", Value::LeftIndent},
    {"lin", Value::LeftIndent}, {"ri", Value::RightIndent}, {"rin", Value::RightIndent}, {"sa", Value::SpaceAfter},
    {"sb", Value::SpaceBefore}, {"sl", Value::LineSpacing}, {"slmult", Value::LineMultiple},
    {"tx", Value::TabPosition}, {"margb", Value::MarginBottom}, {"margl", Value::MarginLeft},
    {"margr", Value::MarginRight}, {"margt", Value::MarginTop}, {"paperh", Value::PaperHeight},
    {"paperw", Value::PaperWidth}, {"marglsxn", Value::MarginLeft}, {"margrsxn", Value::MarginRight},
    {"margtsxn", Value::MarginTop}, {"margbsxn", Value::MarginBottom}, {"pgwsxn", Value::PaperWidth},
    {"pghsxn", Value::PaperHeight}, {"ilvl", Value::ListLevel}, {"levelnfc", Value::LevelStyle},
    {"levelnfcn", Value::LevelStyle}, {"levellegal", Value::LevelLegal}, {"levelnorestart", Value::LevelNoRestart}, {"levelstartat", Value::LevelStart}, {"listid", Value::ListId},
    {"ls", Value::ListOverride}, {"pnlvl", Value::PnLevel}, {"pnstart", Value::PnStart}, {"fcharset", Value::Charset}, {"fs", Value::FontSize},
    {"green", Value::Green}, {"highlight", Value::Highlight}, {"red", Value::Red}, {"u", Value::Unicode},
    {"uc", Value::Uc}, {"up", Value::Up},
    {"s", Value::Style}, {"cs", Value::CharStyle}, {"ds", Value::OtherStyle}, {"ts", Value::OtherStyle},
    {"sbasedon", Value::BasedOn},
    {"ftnstart", Value::FootnoteStart}, {"aftnstart", Value::EndnoteStart},
    {"sftnstart", Value::FootnoteStart}, {"saftnstart", Value::EndnoteStart},
};

constexpr Entry<Destination> kDestinations[] = {
    {"aftncn", Destination::Skip}, {"aftnsep", Destination::Skip}, {"aftnsepc", Destination::Skip},
    {"annotation", Destination::Skip}, {"atnauthor", Destination::Skip}, {"atnid", Destination::Skip},
    {"author", Destination::Skip}, {"background", Destination::Skip}, {"bkmkend", Destination::Skip},
    {"bkmkstart", Destination::Skip}, {"buptim", Destination::Skip}, {"colorschememapping", Destination::Skip},
    {"colortbl", Destination::ColorTable}, {"comment", Destination::Skip}, {"company", Destination::Skip},
    {"creatim", Destination::Skip}, {"datastore", Destination::Skip}, {"do", Destination::Skip},
    {"doccomm", Destination::Skip}, {"docvar", Destination::Skip}, {"falt", Destination::Skip},
    {"filetbl", Destination::Skip}, {"fldinst", Destination::FieldInstruction}, {"fldrslt", Destination::BodyText},
    {"fonttbl", Destination::FontTable}, {"footer", Destination::Story, 4}, {"footerf", Destination::Story, 7},
    {"footerl", Destination::Story, 5}, {"footerr", Destination::Story, 6}, {"footnote", Destination::Story, kFootnoteStory},
    {"ftncn", Destination::Skip}, {"ftnsep", Destination::Skip}, {"ftnsepc", Destination::Skip},
    {"generator", Destination::Skip}, {"header", Destination::Story, 0}, {"headerf", Destination::Story, 3},
    {"headerl", Destination::Story, 1}, {"headerr", Destination::Story, 2}, {"hlinkbase", Destination::Skip},
    {"info", Destination::Skip}, {"keywords", Destination::Skip}, {"latentstyles", Destination::Skip},
    {"levelnumbers", Destination::LevelNumbers}, {"leveltext", Destination::LevelText}, {"list", Destination::List},
    {"listlevel", Destination::ListLevel}, {"listname", Destination::Skip}, {"listoverride", Destination::ListOverride},
    {"listoverridetable", Destination::ListOverrideTable}, {"listpicture", Destination::Skip},
    {"listtable", Destination::ListTable}, {"listtext", Destination::ListText}, {"manager", Destination::Skip},
    {"mmathPr", Destination::Skip}, {"nesttableprops", Destination::Nested}, {"nonesttables", Destination::Skip},
    {"nonshppict", Destination::Skip}, {"objdata", Destination::Skip}, {"object", Destination::Object},
    {"operator", Destination::Skip}, {"panose", Destination::Skip}, {"pgdsctbl", Destination::Skip},
    {"pict", Destination::Picture}, {"pn", Destination::Pn}, {"pntext", Destination::ListText},
    {"pntxta", Destination::PnTextAfter}, {"pntxtb", Destination::PnTextBefore}, {"printim", Destination::Skip},
    {"private", Destination::Skip}, {"revtbl", Destination::Skip}, {"revtim", Destination::Skip},
    {"rsidtbl", Destination::Skip}, {"shp", Destination::Shape}, {"shpinst", Destination::Skip},
    {"shppict", Destination::PictureHolder}, {"shprslt", Destination::Skip}, {"shptxt", Destination::Skip}, {"stylesheet", Destination::StyleSheet},
    {"subject", Destination::Skip}, {"tc", Destination::Skip}, {"template", Destination::Skip},
    {"themedata", Destination::Skip}, {"title", Destination::Skip}, {"txe", Destination::Skip},
    {"ud", Destination::Ud}, {"upr", Destination::Upr}, {"userprops", Destination::Skip},
    {"wgrffmtfilter", Destination::Skip}, {"xe", Destination::Skip}, {"xmlnstbl", Destination::Skip},
};

constexpr Entry<Symbol> kSymbols[] = {
    {"bullet", Symbol::Char, u'\u2022'}, {"cell", Symbol::Cell}, {"chftn", Symbol::NoteMark}, {"chpgn", Symbol::PageNumber}, {"emdash", Symbol::Char, u'\u2014'},
    {"emspace", Symbol::Char, u'\u2003'}, {"endash", Symbol::Char, u'\u2013'},
    {"enspace", Symbol::Char, u'\u2002'}, {"ldblquote", Symbol::Char, u'\u201C'}, {"line", Symbol::Line},
    {"lquote", Symbol::Char, u'\u2018'}, {"ltrmark", Symbol::Char, u'\u200E'}, {"nestcell", Symbol::Cell, 1},
    {"nestrow", Symbol::Row, 1}, {"page", Symbol::Page}, {"par", Symbol::Par},
    {"qmspace", Symbol::Char, u'\u2005'}, {"rdblquote", Symbol::Char, u'\u201D'}, {"row", Symbol::Row},
    {"rquote", Symbol::Char, u'\u2019'}, {"rtlmark", Symbol::Char, u'\u200F'}, {"sect", Symbol::Sect},
    {"tab", Symbol::Tab}, {"zwj", Symbol::Char, u'\u200D'}, {"zwnj", Symbol::Char, u'\u200C'},
};

constexpr int kHashBits = 10;

constexpr quint32 keySlot(quint64 key, qsizetype length)
{
    return quint32(((key ^ quint64(length)) * 0x9E3779B97F4A7C15ull) >> (64 - kHashBits));
}

struct Cell {
    quint64 key = 0;
    const char *name = nullptr; // nullptr: empty
    quint8 length = 0;
    ControlWord word;
};

using Table = std::array<Cell, 1 << kHashBits>;

template<typename E, size_t N>
constexpr void add(Table &cells, const Entry<E> (&entries)[N], Kind kind)
{
    for (const Entry<E> &e : entries) {
        const quint64 key = packedName(e.name.data(), qsizetype(e.name.size()));
        quint32 h = keySlot(key, qsizetype(e.name.size()));
        while (cells[h].name) {
            if (cells[h].length == e.name.size() && std::string_view(cells[h].name, cells[h].length) == e.name)
                throw "a control word is in two tables"; // stops the compilation
            h = (h + 1) & ((1 << kHashBits) - 1);
        }
        cells[h] = Cell{key, e.name.data(), quint8(e.name.size()), ControlWord{kind, quint8(e.id), e.arg}};
    }
}

constexpr Table makeTable()
{
    Table cells{};
    add(cells, kFlags, Kind::Flag);
    add(cells, kTableFlags, Kind::Flag);
    add(cells, kNoteFlags, Kind::Flag);
    add(cells, kTableValues, Kind::Value);
    add(cells, kToggles, Kind::Toggle);
    add(cells, kValues, Kind::Value);
    add(cells, kDestinations, Kind::Destination);
    add(cells, kSymbols, Kind::Symbol);
    return cells;
}

constexpr Table kTable = makeTable();

} // namespace

const ControlWord *lookUp(const Token &t)
{
    const qsizetype length = t.name.size();
    quint32 h = keySlot(t.key, length);
    for (;;) {
        const Cell &c = kTable[h];
        if (!c.name)
            return nullptr;
        if (c.key == t.key && c.length == length
            && (length <= 8 || std::memcmp(c.name + 8, t.name.data() + 8, size_t(length - 8)) == 0))
            return &c.word;
        h = (h + 1) & ((1 << kHashBits) - 1);
    }
}

} // namespace rtf
