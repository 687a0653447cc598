#pragma once
// The builder: owns the group states and the output. The reader tells it
// what the tokens mean (a group opens, text in the current state, a
// paragraph ends); it keeps the stack of group states, the font and colour
// tables, and fills the document model: text through a pointer into room
// made beforehand, runs and formats, paragraphs, problems.
#include "rtf/Rtf.h"
#include "rtf/RtfCodepage.h"

#include <QHash>
#include <array>
#include <climits>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace rtf {

constexpr int kMaxDepth = 1000;      // deeper groups share the deepest state
constexpr int kMaxProblems = 200;    // the list stays small on junk input
constexpr int kMaxHalfPoints = 3276; // \fs beyond this is not a real size
constexpr int kDefaultHalfPoints = 24; // text without \fs is 12 pt

// Story: a header's, footer's or note's group, read already by a reader of its own.
// StyleSheet: the \stylesheet, whose entries are read as formats, not text.
enum class Dest : quint8 { Body, FontTable, ColorTable, Skip, Story, StyleSheet, ListTable, ListOverrideTable, LevelText, Pn, PnText, FieldInstruction };

// What decides a run's format, as read: numbers into the tables, cheap to
// copy and compare. Turned into a model format when text in it is first
// read, so that later font or colour tables do not change text already read.
struct CharState {
    bool bold = false;
    bool italic = false;
    bool strike = false;
    bool smallCaps = false;
    bool allCaps = false;
    bool hidden = false;
    model::Underline underline = model::Underline::None;
    model::VerticalAlign vertical = model::VerticalAlign::Normal;
    int font = -1;      // -1: the document default font
    int halfPoints = 0; // 0: the default size, 12 pt
    int color = -1;     // colour table entries; -1: none
    int highlight = -1;
    int shading = -1;
    int link = -1; // a hyperlink: into the builder's targets
    model::Field field = model::Field::None; // a field's result (PAGE, NUMPAGES)
    friend bool operator==(const CharState &, const CharState &) = default;
};

// What decides a paragraph's format, as read; tabs is an index into the
// builder's tab lists (-1: none). Bounded when read.
struct ParaState {
    Alignment align = Alignment::Left;
    bool lineMultiple = false;
    bool pageBreakBefore = false;
    bool keepWithNext = false;
    bool keepTogether = false;
    int leftIndent = 0;
    int rightIndent = 0;
    int firstLineIndent = 0;
    int spaceBefore = 0;
    int spaceAfter = 0;
    int lineSpacing = 0;
    int tabs = -1;
    int ls = -1;       // \ls: a list override's number; -1: none
    int listLevel = 0; // \ilvl
    int pn = -1;       // an older list's paragraph: into the builder's \pn definitions
    friend bool operator==(const ParaState &, const ParaState &) = default;
};

// A list of the \listtable; none marks the levels that have no label.
struct ListDef {
    QList<model::ListLevel> levels;
    quint16 none = 0;
};

// A \pn paragraph's numbering: its level and how it is labelled.
struct PnDef {
    model::ListLevel level;
    int depth = 0;     // the list level: \pnlvlN less one
    bool none = false; // \pnlvlcont: part of an item, no label
    friend bool operator==(const PnDef &, const PnDef &) = default;
};

constexpr int kMaxTabs = model::kMaxTabStops;

struct State {
    Dest dest = Dest::Body;
    bool inUpr = false; // inside \upr: its \ud part is read
    Dest uprDest = Dest::Body;
    int uc = 1;
    bool label = false; // in a \listtext or \pntext
    CharState chr;
    ParaState para;
    // The index in the document's formats of this state's run format; -1
    // until text needs it, and again after a word that changes it.
    qsizetype format = -1;
};

struct FontInfo {
    QString name;
    int codepage = 0; // 0: the document's code page
};

class Builder {
public:
    explicit Builder(qsizetype inputSize);
    ReadResult finish();

    void problem(qint64 pos, const QString &msg, bool textLost = false);
    // Content met that the document does not keep.
    DroppedCounts &dropped() { return m_result.dropped; }

    // Group states.
    State &st() { return *m_top; }
    size_t depth() const { return m_stack.size(); }
    // The state of the group around the current one.
    State &outer() { return m_stack.size() > 1 ? m_stack[m_stack.size() - 2] : m_stack.back(); }
    // The destination of the group around the current one.
    Dest outerDest() const { return m_stack.size() > 1 ? m_stack[m_stack.size() - 2].dest : Dest::Body; }
    bool overflowing() const { return m_overflow > 0; }
    int overflowCount() const { return m_overflow; }
    void groupOpen(qint64 pos)
    {
        flush();
        if (m_overflow > 0 || int(m_stack.size()) > kMaxDepth) {
            groupOverflow(pos);
            return;
        }
        m_stack.push_back(*m_top);
        m_top = &m_stack.back();
    }
    // True when the document's group closed.
    bool groupClose(qint64 pos)
    {
        if (m_overflow == 0 && m_stack.size() > 2 && m_top->dest == Dest::Body && !m_high && m_bytes.isEmpty()) {
            // The outer state keeps its format index: the run goes on
            // unless the group changed the format.
            m_stack.pop_back();
            m_top = &m_stack.back();
            return false;
        }
        return groupCloseSlow(pos);
    }
    // A group skipped whole that the input ends in: it stays open.
    void openSkippedGroup();
    // The state's character format changed.
    void charChanged() { m_top->format = -1; }

    // Tables and code pages.
    int ansiCodepage() const { return m_ansiCodepage; }
    void setAnsiCodepage(int codepage) { m_ansiCodepage = codepage; }
    void setDefaultFont(int font);
    void addFont(int number, FontInfo info);
    void startColorTable();
    void addColor(std::optional<quint32> color);
    CodepageDecoder &decoder(int codepage, qint64 pos);
    int currentCodepage()
    {
        const int f = m_top->chr.font < 0 ? m_deff : m_top->chr.font;
        if (f != m_cpFont)
            lookUpCodepage(f);
        return m_cpValue ? m_cpValue : m_ansiCodepage;
    }

    // Body text.
    // Bytes of text in the current code page; those up to readEnd may be read ahead.
    void addBytes(const char *p, qsizetype n, const char *readEnd, qint64 pos);
    // One UTF-16 unit (from \u, a symbol): pairs of surrogates are joined,
    // lone ones replaced, control characters but tab dropped.
    void appendUnit(char16_t u, qint64 pos);
    void endParagraph();
    qsizetype paragraphCount() const { return m_result.document.paragraphs.size(); }
    QList<model::Table> &tables() { return m_result.document.tables; }
    const Document &document() const { return m_result.document; }
    std::optional<quint32> color(int index) const { return colorAt(index); }
    // A row of cells over paragraphs read: it goes on the table that ends
    // where it begins, or starts one.
    void addTableRow(model::TableRow row);
    // Removes the paragraphs [first, first + count) when none holds a run
    // and none is in a table yet (a merged cell's at the end of the
    // document): true when removed.
    bool removeEmptyParagraphs(qsizetype first, qsizetype count);
    // A picture in the current character format, a run of its own.
    void addPicture(model::Picture picture);
    // A note's number (\chftn): one U+FFFC, a run of its own.
    void addNoteMark() { addFieldRun(model::Field::NoteNumber, u'\uFFFC'); }
    // The page number \chpgn: a PAGE field's result, "1" until it is printed.
    void addPageNumber() { addFieldRun(model::Field::Page, u'1'); }
    // A PAGE or NUMPAGES field whose result the file leaves empty: "1", as
    // \chpgn, until it is printed.
    void addEmptyFieldResult(model::Field field) { addFieldRun(field, u'1'); }
    // The length of the text read so far.
    qsizetype textLength()
    {
        flush();
        return m_textLen;
    }
    // A note: its reference goes in the text, in the place and formatting of
    // a \chftn just before it (a list item's label between them aside);
    // without one, the text before is its mark.
    void addNote(model::Note note);
    // A header or footer; a second one of the same kind and pages (a later
    // section's) that differs is counted as dropped.
    void addFurniture(model::Furniture furniture);
    void setTitlePage() { m_result.document.titlePage = true; }
    // How the document numbers its footnotes or its endnotes.
    model::NoteNumbering &noteNumbering(bool endnotes)
    {
        return endnotes ? m_result.document.endnoteNumbering : m_result.document.footnoteNumbering;
    }
    void setFacingPages() { m_result.document.facingPages = true; }
    // A story's reader starts with the tables read so far and the state of
    // the group that holds the story, inside a group of the document's.
    void inherit(const Builder &outer, qint64 pos);
    // What a story's reader met goes to the document's.
    void takeProblems(const ReadResult &story);
    // At a \par: true, and the \par is taken, when the paragraph holds
    // nothing but a \page.
    bool breakParagraphEnds()
    {
        const bool only = m_breakParagraph && !paragraphHasText();
        m_breakParagraph = false;
        return only;
    }
    // \page: the next paragraph starts on a new page.
    void pageBreak()
    {
        endParagraphWithText();
        m_pageBreak = true;
        m_breakParagraph = true;
    }
    // Lists: the \listtable's, the overrides that paragraphs name, the \pn ones.
    void defineList(int id, ListDef def) { m_listDefs.insert(id, std::move(def)); }
    void defineOverride(int ls, int listId) { m_overrides.insert(ls, listId); }
    int addPn(const PnDef &def);
    // A hyperlink's target, as a number for CharState::link.
    int addLink(const QString &target);
    // The text of a list item's label, dropped when the list is understood.
    void startLabel()
    {
        flush();
        if (m_labelFrom < 0)
            m_labelFrom = m_textLen;
    }
    void endLabel()
    {
        flush();
        m_labelTo = m_textLen;
    }
    // The document's page, made on its first word, at pos. The model has
    // one page, the first section's, as the first page shows it: a later
    // section's page words change a page that is none of the document's.
    model::Page &page(qint64 pos)
    {
        if (m_pastFirstSection)
            return m_laterSectionPage;
        m_pageAt = pos;
        if (!m_result.document.page)
            m_result.document.page = model::Page();
        return *m_result.document.page;
    }
    // A section ended (\sect).
    void endSection() { m_pastFirstSection = true; }
    // The tab list of the current paragraph with one more stop.
    void addTab(model::TabStop tab, qint64 pos);
    // Ends the paragraph if it has text (\sect, \page, the end).
    void endParagraphWithText()
    {
        if (paragraphHasText())
            endParagraph();
    }
    void flush() // pending bytes into the run's text
    {
        if (!m_bytes.isEmpty())
            flushBytes();
    }

    // The single-byte decoder that body text in the current state takes in
    // one pass, straight into room(), or nullptr.
    CodepageDecoder *onePassDecoder()
    {
        if (m_top->dest != Dest::Body || !m_bytesDecoder || m_bytesDecoder->isDoubleByte()
            || currentCodepage() != m_bytesCodepage)
            return nullptr;
        dropHigh();
        return m_bytesDecoder;
    }
    // Room for n units of text and 16 more, which a decoder may write over.
    char16_t *room(qsizetype n)
    {
        if (m_textLen + n + 16 > m_textCap)
            growText(n + 16);
        return m_text + m_textLen;
    }
    // Takes the n units written into room(), in the current format: a
    // format is looked up (and so numbered) only once text has it.
    void added(qsizetype n)
    {
        if (n > 0) {
            useCurrentFormat();
            m_textLen += n;
        }
    }

private:
    // A run of its own: one character standing for a field's result.
    void addFieldRun(model::Field field, char16_t shown);
    void groupOverflow(qint64 pos);
    bool groupCloseSlow(qint64 pos);
    bool paragraphHasText();
    void flushBytes();
    void dropHigh();
    void growText(qsizetype n);
    void growRuns();
    void commitRun();
    void useCurrentFormat()
    {
        if (m_top->format != m_runFormat)
            switchFormat();
    }
    void switchFormat();
    qsizetype formatIndex(const CharState &c);
    qsizetype paragraphFormatIndex(const ParaState &p, int list, int level);
    // The model's list for a paragraph (-1: none), and whether its label is
    // understood from it.
    int listOf(const ParaState &p, int *level, bool *understood);
    void cutParagraphText(qsizetype from, qsizetype to);
    CharFormat formatOf(const CharState &c) const;
    std::optional<quint32> colorAt(int index) const
    {
        return index >= 0 && index < m_colors.size() ? m_colors.at(index) : std::nullopt;
    }
    void clearFormatCache();
    void lookUpCodepage(int font);
    void runAppend(char16_t c)
    {
        *room(1) = c;
        ++m_textLen;
    }

    ReadResult m_result;
    std::vector<State> m_stack;
    State *m_top = nullptr;
    int m_overflow = 0; // groups opened beyond kMaxDepth
    bool m_capped = false;
    char16_t m_high = 0; // high surrogate waiting for its low half
    qint64 m_highPos = 0;

    int m_ansiCodepage = 1252;
    int m_deff = 0;
    QHash<int, FontInfo> m_fonts;
    bool m_pastFirstSection = false;
    model::Page m_laterSectionPage;
    int m_cpFont = INT_MIN; // cache of currentCodepage(): for this font...
    int m_cpValue = 1252;   // ...this code page
    std::map<int, std::unique_ptr<CodepageDecoder>> m_decoders;
    QList<int> m_badCodepages;
    QList<std::optional<quint32>> m_colors;

    // Body text: bytes not yet decoded (double-byte code pages), then the
    // document's text. The text from m_runStart on is the run being built,
    // in the format m_runFormat.
    QByteArray m_bytes;
    int m_bytesCodepage = 1252;
    CodepageDecoder *m_bytesDecoder = nullptr;
    qsizetype m_runFormat = -2; // -2: no run yet; never -1, a state's "not known"
    char16_t *m_text = nullptr;
    qsizetype m_textLen = 0;
    qsizetype m_textCap = 0;
    qsizetype m_runStart = 0;
    qsizetype m_paraFirstRun = 0;
    // The document's runs, written through a pointer: the list is grown a
    // quarter at a time and cut to m_runCount at the end. Appending to the
    // list itself cost more than all the rest of a run.
    Run *m_runData = nullptr;
    qsizetype m_runCount = 0;

    // Texts switch among a few formats (plain, bold, italic...): the states
    // met are kept with their index in a small table, one place per state,
    // so that a run looks nothing up. An index of -1 marks a free place.
    static constexpr int kFormatCacheBits = 5;
    struct CachedFormat {
        CharState key;
        qsizetype index = -1;
    };
    std::array<CachedFormat, 1 << kFormatCacheBits> m_formatCache{};
    FormatTable m_formats{m_result.document.formats};

    // Paragraph formats: the tab lists met, and the last state's format.
    std::vector<QList<model::TabStop>> m_tabLists;
    bool m_pageBreak = false; // a \page waits for the next paragraph
    bool m_breakParagraph = false; // the paragraph that a \page began is open
    ParaState m_lastPara;
    int m_lastParaList = -1;
    qsizetype m_lastParaFormat = -1;
    QHash<int, ListDef> m_listDefs;  // by \listid
    QHash<int, int> m_overrides;     // \ls -> \listid
    QHash<int, int> m_overrideLists; // \ls -> the model's list
    std::vector<PnDef> m_pns;
    QStringList m_links;
    qint64 m_pageAt = 0; // the last page word
    int m_pnList = -1; // the model's list of the \pn paragraphs just before
    quint32 m_pnSeen = 0; // its levels defined so far
    qsizetype m_labelFrom = -1, m_labelTo = -1;
    QHash<model::ParagraphFormat, qsizetype> m_paraFormats;
};

} // namespace rtf
