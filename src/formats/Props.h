#pragma once
// Formatting as the word-processor formats state it, before it meets the
// model: every property optional, so that a style, a paragraph and a run
// can be laid over one another (later ones win where they say something).
// Each reader resolves its style hierarchy into these; toModel says what
// the model keeps of them. Properties the model has no place for yet are
// read all the same, so that keeping them is a line in toModel.
#include "model/Document.h"
#include "model/Table.h"

#include <QList>
#include <QMap>
#include <QStringList>
#include <QString>
#include <optional>

namespace formats {

using UnderlineStyle = model::Underline;
using VerticalPosition = model::VerticalAlign;

// A colour that may be stated as the automatic one.
using Colour = std::optional<quint32>;

template <typename T>
void overlay(std::optional<T> &into, const std::optional<T> &from)
{
    if (from)
        into = from;
}

struct CharProps {
    std::optional<bool> bold, italic, strike, doubleStrike, smallCaps, allCaps, hidden;
    std::optional<UnderlineStyle> underline;
    std::optional<VerticalPosition> vertical;
    std::optional<QString> font;
    std::optional<double> sizePt;
    std::optional<Colour> color;
    std::optional<Colour> background; // highlight or shading
    QString link; // the hyperlink the text is in, never from a style; "#name": a place in the document
    model::Field field = model::Field::None; // the text is that field's result, never from a style

    void overlay(const CharProps &o);
    friend bool operator==(const CharProps &, const CharProps &) = default;
};

// Lengths in twips, as the model keeps them.
struct ParaProps {
    std::optional<model::Alignment> alignment;
    std::optional<int> leftIndent, rightIndent, firstLineIndent, spaceBefore, spaceAfter;
    std::optional<std::pair<model::LineRule, int>> lineSpacing;
    std::optional<bool> pageBreakBefore, keepWithNext, keepTogether;
    std::optional<QList<model::TabStop>> tabs;
    int list = -1; // the paragraph's own, never from a style: into Document::lists
    int listLevel = 0;

    void overlay(const ParaProps &o);
    friend bool operator==(const ParaProps &, const ParaProps &) = default;
};

// Twips from points, bounded by what a page can hold.
int twipsFromPt(double pt);

// A page as a section or page layout states it, in points.
struct PageProps {
    std::optional<double> widthPt, heightPt, marginLeftPt, marginRightPt, marginTopPt, marginBottomPt;
    bool landscape = false;
};

// The model's page, bounded; nullopt when the file states no paper size.
std::optional<model::Page> toModel(const PageProps &p);

model::CharFormat toModel(const CharProps &p);
// Lengths bounded by a page, tab stops by position, one a position.
model::ParagraphFormat toModel(const ParaProps &p);

// Number formats shared by both formats' lists.
enum class NumberFormat : quint8 { Decimal, DecimalZero, LowerLetter, UpperLetter, LowerRoman, UpperRoman, Bullet, None };
QString formatNumber(int n, NumberFormat format);
// A list level as the model keeps it: a bullet, or a number between a
// prefix and a suffix (bounded in length); a level without a number shows
// its prefix and suffix as a bullet would.
model::ListLevel listLevel(NumberFormat format, int start, const QString &prefix, const QString &suffix, const QString &bullet);

// Paragraphs met inside another one (a text box's, a note's) follow the one
// that holds them instead of splitting it: the outermost open paragraph
// goes straight into the model, those inside it are collected whole and
// added after it.
class Builder {
public:
    explicit Builder(model::Document &doc) : m_doc(doc) {}

    // Starts a paragraph; one already open becomes the outer one until this
    // one ends.
    void beginParagraph(const ParaProps &props);
    void addText(QStringView text, const CharProps &props);
    // A picture, a run of its own in the format of the text around it.
    void addPicture(model::Picture picture, const CharProps &props);
    // A note's reference, a run of its own in the format.
    void addNote(model::Note note, const CharProps &props);
    // The open paragraph is an item of the list at the level; the level's
    // indents are its own where it states none.
    void setList(int list, int level, std::optional<int> leftIndent = {}, std::optional<int> firstLineIndent = {});
    model::Document &document() { return m_doc; }
    void endParagraph();
    // True when the open paragraph holds no text yet.
    bool paragraphEmpty() const { return m_open.isEmpty() || m_open.last().empty; }
    // The open paragraph starts a page.
    void setPageBreakBefore();
    // Ends every open paragraph.
    void finish();
    bool inParagraph() const { return !m_open.isEmpty(); }

private:
    struct Piece {
        QString text;
        model::CharFormat format;
        std::optional<model::Picture> picture;
        std::optional<model::Note> note;
    };
    struct Para {
        ParaProps props;
        QList<Piece> pieces; // of a paragraph inside another
        QList<Para> after;
        bool empty = true;
    };
    // The paragraph that content goes to: the outermost one is the model's
    // last, made on its first content, as its properties may change until then.
    Para *target();
    void flush(const Para &p);

    model::Document &m_doc;
    QList<Para> m_open;
    bool m_outerInModel = false; // the outermost open paragraph is in the model
    // The last properties met and their model format: runs in a row mostly
    // share them.
    CharProps m_lastProps;
    model::CharFormat m_lastFormat;
};

// What a picture entry holds, by its first bytes: PNG and JPEG are kept as
// they are; GIF, BMP, TIFF and SVG are kept as PNG (see toPicture);
// metafiles are kept as placeholders with their bytes; anything else is no
// picture.
enum class PictureKind { Png, Jpeg, Gif, Bmp, Tiff, Svg, Emf, Wmf, NotAPicture };
PictureKind pictureKind(QByteArrayView data);

struct PictureData {
    std::optional<model::Picture> picture; // none: nothing of it is kept
    bool whole = true;                     // false: only a part is kept
    QString problem;                       // why not, or what was left out
};
// The model's picture of the data shown at the size given (twips, 0 when
// the file gives none). Kinds the model has no place for are decoded and
// kept as PNG, which loses nothing of a GIF, BMP or TIFF of one frame; of
// an animation or a file of several pages the first is kept (whole is
// false). An SVG is drawn at twice the size it is shown at (the editor's
// pictures are drawn so, enough for print) and kept as that drawing.
PictureData toPicture(const QByteArray &data, int widthTwips, int heightTwips);

// Among the pictures of one frame, which stand for the same picture: the
// one to keep (its index), the first of those that need the least change.
qsizetype bestAlternative(const QList<QByteArray> &alternatives);

// What a reader reports: each problem once (at most 50 of them), and a
// count of each kind of content that the model does not keep yet.
class Problems {
public:
    void add(const QString &message);
    void count(const QString &what) { ++m_dropped[what]; }
    // The problems, then one line per kind of content not kept.
    QStringList list() const;
    const QMap<QString, int> &notKept() const { return m_dropped; }

private:
    QStringList m_messages;
    QMap<QString, int> m_dropped;
};

// Keeps the picture of the data at the builder's place, in the format of
// the text around it; what is not kept, or only in part, is reported (name:
// where the data is) and counted. True when something of it is kept.
bool keepPicture(Builder &builder, Problems &problems, const QByteArray &data, const QString &name, int widthTwips,
                 int heightTwips, const CharProps &props);

// A model table over the paragraphs that the builder adds meanwhile: rows
// of cells, each cell at least one paragraph. Cells past kMaxCells in a row
// join its last cell; right edges grow by at least kMinCellWidth.
class TableBuilder {
public:
    explicit TableBuilder(Builder &builder) : m_builder(builder) {}
    void beginRow(int left, int align);
    void beginCell();
    void endCell(int right, model::Merge horizontal, model::Merge vertical, model::CellAlign align,
                 std::optional<quint32> shading, const std::array<int, 4> &borders = {});
    // The rows so far, for what a reader knows only at the table's end.
    QList<model::TableRow> &rows() { return m_table.rows; }
    // Adds the table to the document, unless it has no cell.
    void finish();

private:
    Builder &m_builder;
    model::Table m_table;
    qsizetype m_cellStart = 0;
};

// A border's width in twips from a CSS-like border ("0.5pt solid #000000",
// "none"), bounded as the model keeps it (1 to 255); 0 for none.
int borderTwips(QStringView border);

// Points from a length such as "2.5cm", "12pt", "0.5in", "10mm", "1pc";
// nullopt for anything else.
std::optional<double> lengthPt(QStringView s);
// 0xRRGGBB from "RRGGBB" or "#RRGGBB".
std::optional<quint32> hexColour(QStringView s);

} // namespace formats
