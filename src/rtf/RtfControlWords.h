#pragma once
// The control words the reader knows, by the kind the RTF format gives them:
// - flags take no parameter and set something (\pard, \qc);
// - toggles switch a property on, or off with a parameter of 0 (\b, \b0);
// - values carry a number (\f2, \fs24, \cf1);
// - destinations make the group's text go somewhere else (\fonttbl, \info);
// - symbols stand for a character or a break (\tab, \emdash, \par).
// Each kind has its own table (RtfControlWords.cpp) and its handling its own
// file (RtfFlags.cpp, RtfToggles.cpp, RtfValues.cpp, RtfDestinations.cpp,
// RtfSymbols.cpp). Words in none of the tables are ignored.
#include "rtf/RtfTokenizer.h"

namespace rtf {

enum class Kind : quint8 { Flag, Toggle, Value, Destination, Symbol };

enum class Flag : quint8 {
    Pard, Plain, Ql, Qr, Qc, Qj, UnderlineNone, NoSuperSub,
    PageBreakBefore, KeepWithNext, KeepTogether,
    TabKind,   // ControlWord::arg: the model::TabKind of the next \tx
    TabLeader, // ControlWord::arg: the model::TabLeader of the next \tx
    PnStyle,   // ControlWord::arg: the model::ListStyle of a \pn
    PnBullet, PnBody, PnContinue,
    Landscape,
    TitlePage, FacingPages, // \titlepg, \facingp
    Endnote,                // \ftnalt: the note being read is an endnote
    NoteStyle,              // \ftnnar, \aftnnrlc...: ControlWord::arg is the model::NoteStyle, kEndnoteWord for endnotes
    Ansi, Mac, Pc, Pca,
    Table, // ControlWord::arg: the TableWord
};

enum class Toggle : quint8 {
    Bold, Italic,
    Underline, // ControlWord::arg: the model::Underline style
    Strike, Super, Sub, SmallCaps, AllCaps, Hidden,
};

enum class Value : quint8 {
    Font, FontSize, Color, Highlight, Shading, Up, Down,
    LeftIndent, RightIndent, FirstLineIndent, SpaceBefore, SpaceAfter, LineSpacing, LineMultiple, TabPosition,
    ListLevel, LevelStyle, LevelStart, LevelLegal, LevelNoRestart, ListId, ListOverride, PnLevel, PnStart,
    PaperWidth, PaperHeight, MarginLeft, MarginRight, MarginTop, MarginBottom,
    FootnoteStart, EndnoteStart, // \ftnstart, \aftnstart
    Charset, Cpg, Red, Green, Blue,
    Ansicpg, Deff, Uc, Unicode, Bin,
    Cellx, RowLeft, NestLevel, BorderWidth, CellShading, // tables
    Style, CharStyle, OtherStyle, BasedOn, // \s, \cs, \ds and \ts, \sbasedon
};

enum class Destination : quint8 {
    Skip,       // kept out of the document
    FontTable,
    ColorTable,
    Upr,        // \upr: its \ud part is read, the rest skipped
    Ud,
    BodyText,   // \fldrslt: read as body text, also after \*
    FieldInstruction, // \fldinst: a HYPERLINK's target is read, the rest dropped
    Nested,     // \*\nesttableprops: row properties; some writers put cell text there
    Picture,    // \pict: read whole by the picture reader (RtfPictures.cpp)
    PictureHolder, // \*\shppict: its \pict is read
    Shape,      // \shp: a picture shape's picture is read, any other shape skipped
    Object,     // \object: its \result is read; one without a result is skipped
    ListText,   // \listtext, \pntext: a list item's label, as text
    ListTable, List, ListLevel, LevelText, LevelNumbers,
    ListOverrideTable, ListOverride,
    Pn, PnTextBefore, PnTextAfter, // the older lists, one paragraph at a time
    StyleSheet, // \stylesheet: its styles' formats, applied where \s and \cs name them
    Story,      // a header, footer or footnote, read as a story of its own; ControlWord::arg: the StoryWord
};

// What a Story destination reads: a header or footer (kind * 4 + pages, as
// model::FurnitureKind and model::FurniturePages number them), or a note.
constexpr char16_t kFootnoteStory = 8;
// Flag::NoteStyle's mark of the endnotes' words.
constexpr char16_t kEndnoteWord = 0x10;

enum class Symbol : quint8 {
    Par, Sect, Page, Line, Tab, Cell, Row,
    Char, // one character, ControlWord::ch
    NoteMark, // \chftn: a note's automatic number
    PageNumber, // \chpgn: the current page's number
};

struct ControlWord {
    Kind kind = Kind::Flag;
    quint8 id = 0;     // a Flag, Toggle, Value, Destination or Symbol
    char16_t arg = 0;  // Symbol::Char: the character; for some others, what they set
    template<typename E> E as() const { return E(id); }
};

// The word of a Token::Word token, or nullptr when it is none we know.
const ControlWord *lookUp(const Token &t);

} // namespace rtf
