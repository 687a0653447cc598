#pragma once
// The reader: the tokenizer's tokens, control words dispatched by kind to
// their handling (one file a kind), the builder filling the model. Unknown
// control words are ignored, unknown \* destinations skipped whole, and
// every oddity becomes a Problem with its byte position.
#include "rtf/RtfBuilder.h"
#include "rtf/RtfControlWords.h"
#include "rtf/RtfTables.h"
#include "rtf/RtfTokenizer.h"

namespace rtf {

// A list label's text as the reader keeps it: no control characters, at
// most kMaxLabelText units; a bullet also as the character a symbol font shows.
QString labelText(QString text);
QString bulletText(QString text);
// A bullet level's label is its bullet alone, a numbered level's its prefix
// and suffix.
void canonicalLevel(model::ListLevel &level);

class Reader {
public:
    explicit Reader(QByteArrayView data) : m_data(data), m_tok(data), m_b(data.size()) {}
    ReadResult run();

private:
    // A story's reader (RtfStories.cpp): the data up to the story's closing
    // brace, read from the story's first token at from, with the outer
    // reader's tables and group state.
    Reader(QByteArrayView data, qint64 from, const Reader &outer);
    ReadResult finishRead();
    // A Story destination: a header, footer or footnote read whole by a
    // reader of its own (stories inside stories are skipped).
    void story(char16_t which);

    // The main loop: true when the input or the document ended.
    bool loop();
    bool documentClosed(); // the rest after the document's group checked

    // Tokens.
    void word(const Token &t);
    void controlSymbol(const Token &t);
    void text(const Token &t);
    void hex(const Token &t);
    void groupOpen(qint64 pos)
    {
        m_skip = 0;
        m_star = false;
        m_b.groupOpen(pos);
    }
    bool groupClose(qint64 pos);

    // Each kind of control word (RtfFlags.cpp, RtfToggles.cpp, ...).
    void flag(const ControlWord &w, const Token &t);
    void toggle(const ControlWord &w, bool on);
    void value(Value v, const Token &t);
    void destination(Destination d);
    void symbol(const ControlWord &w, const Token &t);
    // Words in the font and colour tables.
    void fontTableValue(Value v, const Token &t);
    void colorTableValue(Value v, int param);
    void fontTableText(const char *p, qsizetype n);
    void colorTableText(const char *p, qsizetype n);
    void finishFontEntry();
    // Lists (RtfLists.cpp): the tables, the \pn paragraphs.
    void listDestination(Destination d);
    void listWord(const ControlWord &w, const Token &t);
    void listText(const char16_t *units, qsizetype n);
    void listTextBytes(const char *p, qsizetype n, bool escaped = false);
    void finishLevel();
    void finishListEntry();
    void finishOverride();
    void listGroupClosing();
    void starredDestination(const ControlWord *w);
    // Styles (RtfStyles.cpp): the stylesheet's entries read as formats, and
    // \s and \cs in the body giving a paragraph or text their style's.
    void styleSheetWord(const ControlWord &w, const Token &t);
    void finishStyleEntry();
    void resolveStyles();
    void applyStyle(int number);
    // Pictures and objects (RtfPictures.cpp): the \pict group read whole, up
    // to its closing brace, into a picture of the document.
    void picture();
    model::Picture readPicture(qint64 start, qint64 end); // a \pict group's content
    bool shapePicture(); // a picture shape's picture read, the group with it; else false, nothing read
    bool objectHasResult() const; // the \object group holds a \result
    // Tables (RtfTables.cpp).
    bool tableWordsIgnored();
    void tableFlag(TableWord w);
    void tableValue(Value v, const Token &t);
    void cellEnd(bool nested);
    void rowEnd(bool nested, qint64 pos);

    // Fast paths.
    // Nothing in a skipped group matters but its end, and the content it
    // carries, counted from the word at from.
    void skipRest(qint64 from);
    void afterWord(qint64 wordPos)
    {
        if (m_b.st().dest == Dest::Skip && !m_b.st().inUpr && !m_b.overflowing())
            skipRest(wordPos);
    }
    void skipFallback();
    bool skipIgnorableGroup(qint64 pos)
    {
        const char *d = m_data.data();
        return pos + 4 < m_data.size() && d[pos + 1] == '\\' && d[pos + 2] == '*' && skipStarGroup(pos);
    }
    bool skipStarGroup(qint64 pos);
    void readBodyText(const char *p, CodepageDecoder &dec);
    const char *plainEscape(const char *p, const char *end, char16_t *&dst, CodepageDecoder &dec);

    QByteArrayView m_data;
    Tokenizer m_tok;
    Builder m_b;
    bool m_star = false; // \* seen: the next word names an ignorable destination
    int m_skip = 0;      // fallback characters still to skip after \u
    TableState m_table;
    bool m_inStory = false; // this reader reads a story
    bool m_endnote = false; // \ftnalt met in the note being read

    // The font table entry being read.
    int m_entryFont = -1;
    int m_entryCodepage = 0;
    QByteArray m_entryBytes;
    QString m_entryName;

    // A field's instruction (fields.cpp), and at its end the hyperlink it makes.
    QString m_fieldInstruction;
    void fieldText(const char *p, qsizetype n);
    void fieldUnit(const Token &t); // a \u in the instruction
    void finishFieldInstruction();
    // The group of the last PAGE or NUMPAGES field (its depth, 0: none) and
    // the text's length at its instruction: a result left empty is filled.
    size_t m_pageFieldDepth = 0;
    qsizetype m_pageFieldText = 0;
    void finishPageField();

    // The kind and leader of the next \tx.
    model::TabKind m_tabKind = model::TabKind::Left;
    model::TabLeader m_tabLeader = model::TabLeader::None;
    // A paragraph length, bounded by what a page holds; a value beyond it is
    // clamped and reported.
    int twips(const Token &t, int low, int high);

    // The list, its level and the override being read; the \pn paragraph's.
    bool m_inList = false;
    int m_listId = 0;
    ListDef m_list;
    QString m_levelText;
    QString m_levelNumbers;         // \levelnumbers: the places of the level text's numbers
    bool m_inLevelNumbers = false;  // the LevelText destination is \levelnumbers
    bool m_inOverride = false;
    int m_overrideId = 0, m_overrideLs = -1;
    PnDef m_pn;
    bool m_pnAfter = false; // \pntxta, not \pntxtb

    // The paragraph styles: the formats each one's entry sets (a mask of
    // StyleField), then, once the stylesheet is read, with the styles it is
    // based on under them. \cs, \ds and \ts entries are not kept.
    struct StyleDef {
        ParaState para;
        quint8 set = 0;
        int basedOn = -1;
    };
    std::map<int, StyleDef> m_styles;
    const std::map<int, StyleDef> *m_styleTable = &m_styles; // a story's: the document's
    size_t m_styleSheetDepth = 0; // the \stylesheet group's depth while it is read
    int m_entryStyle = 0;        // the entry's number; -1: not a paragraph style
    quint8 m_entrySet = 0;
    int m_entryBasedOn = -1;

    // The colour table entry being read.
    int m_red = 0, m_green = 0, m_blue = 0;
    bool m_colorSet = false;
};

} // namespace rtf
