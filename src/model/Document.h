#pragma once
// The document model, owned by no file format: file readers build it, their
// writers write it. Paragraphs with an alignment, each a sequence of runs of
// uniformly formatted text. The text of the whole document is one string; a run is a
// span of it with an index into a table of formats, so that a long document
// costs a few large blocks of memory instead of a string per run.
#include "model/Picture.h"
#include "model/Table.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <QString>
#include <initializer_list>
#include <optional>
#include <span>
#include <vector>

namespace model {

enum class Alignment { Left, Right, Center, Justify };

// Defaults, the same for every reader and writer so that a model round-trips:
// - font is empty when the run uses the document's default font; any other
//   font gives its family name, even one equal to the default font's name.
// - sizePt is 0 for the document's default size; otherwise points.
// - color is empty for the default (automatic) colour.
enum class Underline : quint8 { None, Single, Double, Thick, Dotted, Dash, DashDot, DashDotDot, Wave, Words };
enum class VerticalAlign : quint8 { Normal, Super, Sub };
enum class Caps : quint8 { None, Small, All };
// Fields whose result the layout fills in when printing: the page's number
// (PAGE), the count of pages (NUMPAGES), a note's own number where its text
// repeats its mark (RTF's \chftn inside the note; the run's text is one U+FFFC),
// the count of the section's pages (SECTIONPAGES: a document prints as one
// section, so the count of pages, kept as the file's field).
enum class Field : quint8 { None, Page, NumPages, NoteNumber, SectionPages };
// The fields that printing fills in with a page's number or count.
constexpr bool isPageField(Field f) { return f == Field::Page || f == Field::NumPages || f == Field::SectionPages; }

// - background is the highlight or shading behind the text; none: none.
// - hidden text is kept but not shown, and is no part of plainText().
struct CharFormat {
    bool bold = false;
    bool italic = false;
    Underline underline = Underline::None;
    bool strike = false;
    VerticalAlign vertical = VerticalAlign::Normal;
    Caps caps = Caps::None;
    bool hidden = false;
    QString font;                      // family name; empty: the document default
    double sizePt = 0;                 // points; 0: the document default
    std::optional<quint32> color;      // 0xRRGGBB; none: the default (automatic) colour
    std::optional<quint32> background; // 0xRRGGBB; none: no highlight
    QString link;                      // a hyperlink's target; empty: none
    qsizetype picture = -1;            // into Document::pictures: the run is that picture
    qsizetype note = -1;               // into Document::notes: the run is that note's reference
    Field field = Field::None;         // the run is a field's result (its text as last shown)
    friend bool operator==(const CharFormat &, const CharFormat &) = default;
};

size_t qHash(const CharFormat &f, size_t seed = 0) noexcept;

// Text: Document::text from start, length units. Tabs stay '\t'; a line
// break inside a paragraph (\line) is U+2028, and so is a U+2029 of the
// source, which an editor would take for a paragraph's end (inParagraph).
// Other control characters (below U+0020) are not document text: the reader
// drops them and the writer leaves them out. Text is valid UTF-16.
// Format: an index into Document::formats.
struct Run {
    qsizetype start = 0;
    qsizetype length = 0;
    qsizetype format = 0;
};

// Lengths in twips (1/1440 inch), as word processors keep them.
enum class TabKind : quint8 { Left, Center, Right, Decimal };
enum class TabLeader : quint8 { None, Dots, Hyphens, Underline, Thick, Equals, MiddleDots };
struct TabStop {
    int position = 0; // from the left edge of the text area
    TabKind kind = TabKind::Left;
    TabLeader leader = TabLeader::None;
    friend bool operator==(const TabStop &, const TabStop &) = default;
};

// Auto: single; AtLeast and Exactly: lineSpacing twips; Multiple:
// lineSpacing 240ths of a single line (360 is one and a half).
enum class LineRule : quint8 { Auto, AtLeast, Exactly, Multiple };

// The largest length a page can hold (22 inches): readers bound every
// length by it.
constexpr int kMaxTwips = 31680;
constexpr int kMaxLinkLength = 2048; // units of a hyperlink's target
constexpr int kMaxTabStops = 64; // a paragraph's

// A numbered or bulleted list: up to kListLevels levels, each with its
// label. A numbered level's label is prefix, the number, suffix.
enum class ListStyle : quint8 { Bullet, Decimal, LowerLetter, UpperLetter, LowerRoman, UpperRoman };
constexpr int kListLevels = 9;
constexpr int kMaxListStart = 32767;
constexpr int kMaxLabelText = 16; // units of a bullet, prefix or suffix

// A higher level's number that a label shows before its own level's
// (Word's "%1.%2.", ODF's display-levels): the level, 0 to kListLevels - 1,
// and the text after its number.
struct LevelNumber {
    int level = 0;
    QString after;
    friend bool operator==(const LevelNumber &, const LevelNumber &) = default;
};

// A numbered level's label: prefix, the numbers of the levels above that it
// shows (each in its own level's style, or in decimal when legal), its own
// number, suffix. "(1.1.a)" at the third level is prefix "(", above
// {0, "."} and {1, "."}, suffix ")".
struct ListLevel {
    ListStyle style = ListStyle::Bullet;
    int start = 1;                   // the first item's number
    QString bullet = QStringLiteral("\u2022"); // a bullet level's label
    QString prefix; // a numbered level's, around the numbers
    QString suffix;
    QList<LevelNumber> above; // in order, each of a level above this one
    bool legal = false;       // the numbers above in decimal (Word's isLgl, RTF's \levellegal)
    // Numbers on after an item of a shallower level instead of starting
    // again (RTF's \levelnorestart, Word's lvlRestart 0).
    bool continues = false;
    friend bool operator==(const ListLevel &, const ListLevel &) = default;
};

// A number in a level's style ("iv", "c"); empty for a bullet level.
QString numberText(int n, ListStyle style);
// A level's number as a deeper item's label shows it, after count items of
// the level since a shallower one (none yet: its first number).
QString levelNumber(const ListLevel &level, int count, bool legal);

// Sets a numbered level's label from a label template: text, then numbers
// of levels each followed by text. The last number of the level itself is
// its own; the numbers before it of levels above are shown. False when the
// template shows what the model cannot (another level's number after the
// level's own, or a deeper level's), which is then left out.
bool setLabelTemplate(ListLevel &level, int own, const QString &before, const QList<LevelNumber> &numbers);

struct List {
    QList<ListLevel> levels; // kListLevels of them
    friend bool operator==(const List &, const List &) = default;
};

struct ParagraphFormat {
    int leftIndent = 0;
    int rightIndent = 0;
    int firstLineIndent = 0; // from the left indent; negative: hanging
    int spaceBefore = 0;
    int spaceAfter = 0;
    LineRule lineRule = LineRule::Auto;
    int lineSpacing = 0;
    QList<TabStop> tabs; // by position, one a position
    bool pageBreakBefore = false;
    bool keepWithNext = false;
    bool keepTogether = false;
    int list = -1;     // into Document::lists; -1: no list item
    int listLevel = 0; // 0 to kListLevels - 1
    friend bool operator==(const ParagraphFormat &, const ParagraphFormat &) = default;
};

size_t qHash(const ParagraphFormat &f, size_t seed = 0) noexcept;

// A paragraph's runs are Document::runs from firstRun, runCount of them. Runs are
// never empty and adjacent runs never share a format.
struct Paragraph {
    Alignment alignment = Alignment::Left;
    qsizetype firstRun = 0;
    qsizetype runCount = 0;
    qsizetype format = -1; // into Document::paragraphFormats; -1: the default
};

} // namespace model

Q_DECLARE_TYPEINFO(model::Run, Q_PRIMITIVE_TYPE);
Q_DECLARE_TYPEINFO(model::Paragraph, Q_PRIMITIVE_TYPE);

namespace model {

// A run's text and format, for building a document.
struct Piece {
    QStringView text;
    CharFormat format;
};

// The page the document is laid out on, in twips: paper as it lies (a
// landscape page is wider than high) and margins. Word processors' defaults.
struct Page {
    int width = 12240;
    int height = 15840;
    int marginLeft = 1800;
    int marginRight = 1800;
    int marginTop = 1440;
    int marginBottom = 1440;
    bool landscape = false;
    friend bool operator==(const Page &, const Page &) = default;
};
constexpr int kMinPaper = 720; // half an inch
// The page with its paper between kMinPaper and kMaxTwips and margins that
// leave at least kMinPaper of it on each side's axis.
Page boundedPage(Page page);

// Makes text valid UTF-16, as all of the model's text is: a lone half of a
// surrogate pair becomes U+FFFD.
void replaceLoneSurrogates(QString &text);

// A character as a run's text holds it: the paragraph separator U+2029
// becomes the line break U+2028, so that text never ends a paragraph.
constexpr char16_t inParagraph(char16_t u) { return u == 0x2029 ? char16_t(0x2028) : u; }

struct Furniture;
struct Note;

// Page furniture and notes are stories: each a Document of its own (its
// paragraphs, formats, lists, pictures, tables), which holds no furniture
// and no notes itself. None of them is part of plainText().
//
// Headers and footers: at most one story of each kind and pages. Which one
// a page prints is Document::furnitureFor().
enum class FurnitureKind : quint8 { Header, Footer };
enum class FurniturePages : quint8 {
    All,   // every page (RTF \header, \footer), unless a variant below applies
    Left,  // even pages, when facingPages (\headerl)
    Right, // odd pages, when facingPages (\headerr)
    First, // the first page, when titlePage (\headerf)
};

// Notes: a footnote or endnote is referenced from the body by a run of its
// own, one U+FFFC, whose format names it (CharFormat::note), in the
// reference's formatting (usually superscript). Document::notes are in the
// order of their references.
enum class NoteKind : quint8 { Footnote, Endnote };

// How the notes of a kind are numbered, for the whole document: the style
// of their marks (Chicago: asterisk, dagger, double dagger, section sign,
// then each doubled, tripled...) and the first number. Word and LibreOffice
// number footnotes 1, 2, 3 and endnotes i, ii, iii unless the file says
// otherwise.
enum class NoteStyle : quint8 { Decimal, LowerLetter, UpperLetter, LowerRoman, UpperRoman, Chicago };
constexpr int kMaxNoteStart = 32767;
struct NoteNumbering {
    NoteStyle style = NoteStyle::Decimal;
    int start = 1; // 1 to kMaxNoteStart
    friend bool operator==(const NoteNumbering &, const NoteNumbering &) = default;
};
constexpr NoteNumbering kFootnoteNumbering{NoteStyle::Decimal, 1};
constexpr NoteNumbering kEndnoteNumbering{NoteStyle::LowerRoman, 1};
// The mark of the count-th note (from 1) numbered so.
QString noteMark(const NoteNumbering &numbering, int count);
// The numbering with its style one of NoteStyle's and its start within bounds.
NoteNumbering boundedNumbering(NoteNumbering numbering);

struct Document {
    QString text;              // the runs' texts, one after another
    QList<CharFormat> formats; // distinct formats, in the order of first use
    QList<Run> runs;           // the paragraphs' runs, in document order
    QList<Paragraph> paragraphs;
    QList<ParagraphFormat> paragraphFormats; // distinct, none of them the default
    QList<Picture> pictures;                 // each in one run, its text one U+FFFC
    QList<List> lists;
    QList<Table> tables;                     // in document order, none inside another
    std::optional<Page> page; // none: the document gives none
    std::vector<Furniture> furniture; // headers and footers, one of each kind and pages
    bool titlePage = false;   // the first page has its own header and footer (\titlepg)
    bool facingPages = false; // left and right pages differ (\facingp)
    std::vector<Note> notes;  // in the order of their references in the text
    NoteNumbering footnoteNumbering = kFootnoteNumbering;
    NoteNumbering endnoteNumbering = kEndnoteNumbering;

    std::span<const Run> runsOf(const Paragraph &p) const { return std::span<const Run>(runs).subspan(p.firstRun, p.runCount); }
    QStringView textOf(const Run &r) const { return QStringView(text).sliced(r.start, r.length); }
    const CharFormat &formatOf(const Run &r) const { return formats.at(r.format); }
    const ParagraphFormat &formatOf(const Paragraph &p) const;

    // Starts a new, empty paragraph.
    void addParagraph(Alignment alignment = Alignment::Left);
    void addParagraph(Alignment alignment, const ParagraphFormat &format);
    // Starts a paragraph with these runs (empty ones left out).
    void addParagraph(Alignment alignment, std::initializer_list<Piece> pieces);
    // Appends text in a format to the last paragraph (one is started when
    // there is none): empty text adds nothing, text in the format of the
    // paragraph's last run extends it.
    void addText(QStringView text, const CharFormat &format);
    // The index of the format in formats, added when it is not there yet.
    qsizetype formatIndex(const CharFormat &format);
    // Appends a picture, a run of its own in the format (whose picture is set).
    void addPicture(Picture picture, CharFormat format);
    // The same in paragraphFormats; -1 for the default format.
    qsizetype formatIndex(const ParagraphFormat &format);

    // Appends a note's reference, a run of its own in the format, and the note.
    void addNote(Note note, CharFormat format);
    // The header or footer printed on a page (1 for the first), or nullptr.
    const Document *furnitureFor(FurnitureKind kind, int page) const;
    // The story of that kind and pages, or nullptr.
    const Document *story(FurnitureKind kind, FurniturePages pages) const;
    // Each note's number as its mark shows it: footnotes and endnotes are
    // counted apart, from 1; 0 for a note whose mark is the file's own text.
    QList<int> noteNumbers() const;
    // Each note's mark as its number shows it in the numbering of its kind;
    // empty for a note whose mark is the file's own text.
    QStringList noteMarks() const;
    const NoteNumbering &numberingOf(NoteKind kind) const
    {
        return kind == NoteKind::Endnote ? endnoteNumbering : footnoteNumbering;
    }

    // The text the exercise commands see: paragraphs joined by CR LF, each
    // U+2028 line break also as CR LF, hidden text and pictures left out.
    QString plainText() const;
    // The label of each paragraph's list item, as a word processor numbers
    // them; empty for a paragraph that is none.
    QStringList listLabels() const;
    // Equal when the paragraphs have the same alignments, formats, lists and runs
    // (texts and formats), however the storage is laid out.
    friend bool operator==(const Document &a, const Document &b);
};

struct Furniture {
    FurnitureKind kind = FurnitureKind::Header;
    FurniturePages pages = FurniturePages::All;
    Document story;
    friend bool operator==(const Furniture &a, const Furniture &b)
    {
        return a.kind == b.kind && a.pages == b.pages && a.story == b.story;
    }
};

struct Note {
    NoteKind kind = NoteKind::Footnote;
    // The mark is the note's number (RTF \chftn); false: the file gives its
    // own mark as ordinary text just before the reference, and the
    // reference shows nothing.
    bool numbered = true;
    Document story;
    friend bool operator==(const Note &a, const Note &b)
    {
        return a.kind == b.kind && a.numbered == b.numbered && a.story == b.story;
    }
};

// A growing list of distinct formats: the index of a format, which is
// appended when the list lacks it, found by hash.
class FormatTable {
public:
    explicit FormatTable(QList<CharFormat> &formats) : m_formats(formats) {}
    qsizetype indexOf(CharFormat format);

private:
    QList<CharFormat> &m_formats;
    QHash<CharFormat, qsizetype> m_index;
};

} // namespace model
