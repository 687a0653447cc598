// Office Open XML text documents: the package's content types name the main
// part, its relationships the styles, numbering, theme, pictures and links.
#include "formats/Formats.h"
#include "formats/Props.h"
#include "formats/Readers.h"
#include "formats/Xml.h"
#include "formats/Zip.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>
#include <array>
#include <functional>

namespace formats {

namespace {

constexpr QStringView W = u"http://schemas.openxmlformats.org/wordprocessingml/2006/main";
constexpr QStringView WStrict = u"http://purl.oclc.org/ooxml/wordprocessingml/main";
constexpr QStringView R = u"http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr QStringView RStrict = u"http://purl.oclc.org/ooxml/officeDocument/relationships";
constexpr QStringView MC = u"http://schemas.openxmlformats.org/markup-compatibility/2006";
constexpr QStringView A = u"http://schemas.openxmlformats.org/drawingml/2006/main";
constexpr QStringView AStrict = u"http://purl.oclc.org/ooxml/drawingml/main";
constexpr QStringView V = u"urn:schemas-microsoft-com:vml";
constexpr QStringView WP = u"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing";
constexpr QStringView ContentTypes = u"http://schemas.openxmlformats.org/package/2006/content-types";
constexpr QStringView PackageRels = u"http://schemas.openxmlformats.org/package/2006/relationships";

// The content types of a WordprocessingML main part: document, template,
// and both with macros.
// A VML shape's size from its style ("width:120pt;height:60pt").
std::pair<int, int> vmlSize(QStringView style)
{
    std::pair<int, int> size;
    for (QStringView item : style.split(u';')) {
        const qsizetype colon = item.indexOf(u':');
        if (colon < 0)
            continue;
        const QStringView key = item.left(colon).trimmed();
        const std::optional<double> pt = lengthPt(item.mid(colon + 1));
        if (!pt)
            continue;
        if (key == u"width")
            size.first = qBound(0, twipsFromPt(*pt), model::kMaxPictureTwips);
        else if (key == u"height")
            size.second = qBound(0, twipsFromPt(*pt), model::kMaxPictureTwips);
    }
    return size;
}

bool isMainContentType(QStringView type)
{
    return type == u"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"
        || type == u"application/vnd.openxmlformats-officedocument.wordprocessingml.template.main+xml"
        || type == u"application/vnd.ms-word.document.macroEnabled.main+xml"
        || type == u"application/vnd.ms-word.template.macroEnabledTemplate.main+xml";
}

bool isW(const XmlReader &x, QStringView name)
{
    return x.name() == name && (x.ns() == W || x.ns() == WStrict);
}

// An attribute by its local name, whatever its namespace: WordprocessingML
// qualifies its attributes with w:, and no element here has two of a name.
QStringView attr(const XmlReader &x, QStringView name)
{
    for (const QXmlStreamAttribute &a : x.attributes())
        if (a.name() == name)
            return a.value();
    return {};
}

QStringView relId(const XmlReader &x, QStringView name)
{
    const QStringView v = x.attribute(R, name);
    return v.isEmpty() ? x.attribute(RStrict, name) : v;
}

// A toggle: present without w:val means on.
bool onOff(const XmlReader &x)
{
    const QStringView v = attr(x, u"val");
    return !(v == u"0" || v == u"false" || v == u"off" || v == u"none");
}

// A length as WordprocessingML states it, bounded by a page; nullopt when absent.
std::optional<int> twips(QStringView v)
{
    bool ok = false;
    const double t = v.toDouble(&ok);
    if (!ok || !std::isfinite(t))
        return std::nullopt;
    return int(qBound<double>(-model::kMaxTwips, t, model::kMaxTwips));
}

std::optional<double> twipsPt(QStringView v)
{
    const std::optional<int> t = twips(v);
    return t ? std::optional<double>(*t / 20.0) : std::nullopt;
}

std::optional<quint32> highlightColour(QStringView name)
{
    static const QHash<QString, quint32> colours = {
        {"yellow", 0xFFFF00}, {"green", 0x00FF00}, {"cyan", 0x00FFFF}, {"magenta", 0xFF00FF},
        {"blue", 0x0000FF}, {"red", 0xFF0000}, {"darkBlue", 0x000080}, {"darkCyan", 0x008080},
        {"darkGreen", 0x008000}, {"darkMagenta", 0x800080}, {"darkRed", 0x800000}, {"darkYellow", 0x808000},
        {"darkGray", 0x808080}, {"lightGray", 0xC0C0C0}, {"black", 0x000000}, {"white", 0xFFFFFF}};
    const auto it = colours.constFind(name.toString());
    return it == colours.constEnd() ? std::nullopt : std::optional<quint32>(*it);
}

// A table's or a cell's borders, twips (0: none), by model::Side, then the
// lines between rows and between columns.
constexpr int InsideH = 4, InsideV = 5;
using Borders = std::array<std::optional<int>, 6>;

void overlayBorders(Borders &into, const Borders &from)
{
    for (size_t k = 0; k < into.size(); ++k)
        overlay(into[k], from[k]);
}

// A border's width: w:sz is eighths of a point; a line without one is thin.
int wordBorderTwips(const XmlReader &x)
{
    const QStringView v = attr(x, u"val");
    if (v.isEmpty() || v == u"nil" || v == u"none")
        return 0;
    bool ok = false;
    const int eighths = attr(x, u"sz").toInt(&ok);
    return ok && eighths > 0 ? qBound(1, (eighths * 5 + 1) / 2, 255) : 15;
}

// w:tblBorders or w:tcBorders.
Borders readBorders(XmlReader &x)
{
    Borders b;
    while (x.nextChild()) {
        const QStringView n = x.name();
        const int side = n == u"top" ? model::Top
            : (n == u"left" || n == u"start") ? model::Left
            : n == u"bottom" ? model::Bottom
            : (n == u"right" || n == u"end") ? model::Right
            : n == u"insideH" ? InsideH
            : n == u"insideV" ? InsideV : -1;
        if (side >= 0 && isW(x, n))
            b[size_t(side)] = wordBorderTwips(x);
        x.skip();
    }
    return b;
}

// The fields whose result printing fills in, by their instruction.
model::Field fieldKind(QStringView instruction)
{
    const QStringView name = instruction.trimmed().split(u' ').constFirst();
    if (name.compare(u"PAGE", Qt::CaseInsensitive) == 0)
        return model::Field::Page;
    if (name.compare(u"NUMPAGES", Qt::CaseInsensitive) == 0)
        return model::Field::NumPages;
    if (name.compare(u"SECTIONPAGES", Qt::CaseInsensitive) == 0)
        return model::Field::SectionPages;
    return model::Field::None;
}

UnderlineStyle underlineStyle(QStringView v)
{
    if (v.isEmpty() || v == u"single")
        return UnderlineStyle::Single;
    if (v == u"none")
        return UnderlineStyle::None;
    if (v == u"double")
        return UnderlineStyle::Double;
    if (v == u"thick")
        return UnderlineStyle::Thick;
    if (v == u"words")
        return UnderlineStyle::Words;
    if (v.startsWith(u"dotDotDash") || v == u"dashDotDotHeavy")
        return UnderlineStyle::DashDotDot;
    if (v.startsWith(u"dotDash") || v == u"dashDotHeavy")
        return UnderlineStyle::DashDot;
    if (v.startsWith(u"dotted"))
        return UnderlineStyle::Dotted;
    if (v.startsWith(u"dash"))
        return UnderlineStyle::Dash;
    if (v.startsWith(u"wav"))
        return UnderlineStyle::Wave;
    return UnderlineStyle::Single;
}

NumberFormat numberFormat(QStringView v)
{
    if (v == u"decimalZero")
        return NumberFormat::DecimalZero;
    if (v == u"lowerLetter")
        return NumberFormat::LowerLetter;
    if (v == u"upperLetter")
        return NumberFormat::UpperLetter;
    if (v == u"lowerRoman")
        return NumberFormat::LowerRoman;
    if (v == u"upperRoman")
        return NumberFormat::UpperRoman;
    if (v == u"bullet")
        return NumberFormat::Bullet;
    if (v == u"none")
        return NumberFormat::None;
    return NumberFormat::Decimal;
}

// At a w:footnotePr or w:endnotePr: reads it to its end, its numbering laid
// over the document's, and returns true.
bool readNotePr(XmlReader &x, model::Document &d)
{
    if (!isW(x, u"footnotePr") && !isW(x, u"endnotePr"))
        return false;
    model::NoteNumbering &numbering = isW(x, u"endnotePr") ? d.endnoteNumbering : d.footnoteNumbering;
    while (x.nextChild()) {
        if (isW(x, u"numFmt")) {
            const QStringView v = attr(x, u"val");
            numbering.style = v == u"lowerLetter" ? model::NoteStyle::LowerLetter
                : v == u"upperLetter"             ? model::NoteStyle::UpperLetter
                : v == u"lowerRoman"              ? model::NoteStyle::LowerRoman
                : v == u"upperRoman"              ? model::NoteStyle::UpperRoman
                : v == u"chicago"                 ? model::NoteStyle::Chicago
                                                  : model::NoteStyle::Decimal;
        } else if (isW(x, u"numStart")) {
            bool ok = false;
            const int start = attr(x, u"val").toInt(&ok);
            if (ok)
                numbering.start = qBound(1, start, model::kMaxNoteStart);
        }
        x.skip();
    }
    return true;
}

struct NumRef {
    QString numId;
    int level = 0;
};

// A table style's conditional formats, in the order Word lays them over
// one another: the whole table, column and row bands, first and last
// column, first and last row, the corners.
enum Part { WholeTable, Band1Vert, Band2Vert, Band1Horz, Band2Horz, FirstCol, LastCol, FirstRow, LastRow,
            NwCell, NeCell, SwCell, SeCell, PartCount };

Part partOf(QStringView type)
{
    static const QStringView names[] = {u"wholeTable", u"band1Vert", u"band2Vert", u"band1Horz", u"band2Horz", u"firstCol",
                                        u"lastCol", u"firstRow", u"lastRow", u"nwCell", u"neCell", u"swCell", u"seCell"};
    for (int k = 0; k < PartCount; ++k)
        if (type == names[k])
            return Part(k);
    return PartCount;
}

// What a table style gives the cells of one of its parts.
struct CellLook {
    CharProps rpr;
    ParaProps ppr;
    Borders borders;
    std::optional<std::optional<quint32>> shading;
    void overlay(const CellLook &o)
    {
        rpr.overlay(o.rpr);
        ppr.overlay(o.ppr);
        overlayBorders(borders, o.borders);
        formats::overlay(shading, o.shading);
    }
    bool hasText() const { return !(rpr == CharProps{}) || !(ppr == ParaProps{}); }
};

// Which parts of its style a table shows (w:tblLook).
struct TableLook {
    bool firstRow = true, lastRow = false, firstCol = true, lastCol = false, rowBands = true, colBands = false;
};

struct Style {
    QString basedOn;
    bool character = false;
    bool table = false;
    CharProps rpr;
    ParaProps ppr;
    std::optional<QString> numId;
    std::optional<int> level;
    // A table style's borders and its cells' shading, its parts and the
    // rows and columns of a band (none: no bands).
    Borders borders;
    std::optional<std::optional<quint32>> shading;
    std::array<CellLook, PartCount> parts;
    std::optional<int> rowBand, colBand;
};

struct Level {
    int start = 1;
    NumberFormat format = NumberFormat::Decimal;
    QString text;
    bool legal = false; // w:isLgl: the numbers in decimal
    bool continues = false; // w:lvlRestart 0: no new start after a shallower item
    std::optional<int> leftIndent, firstLineIndent; // the level's w:ind, for items that state none
};

struct Num {
    QString abstractId;
    QHash<int, int> startOverride;
};

// Tables' rows and cells, each the count of its row's cells; by part and
// place of the table in it.
using TableShapes = QHash<QString, QList<int>>;

class DocxReader {
public:
    DocxReader(ZipArchive &zip, QString mainPart, TableShapes shapes = {})
        : m_zip(zip), m_main(std::move(mainPart)), m_body(m_result.document), m_tableShapes(std::move(shapes)) {}
    ReadResult run();
    // A table's text takes formatting from its last row or column, which
    // were not known when it was read: the shapes found make it right.
    bool readAgain() const { return m_readAgain; }
    const TableShapes &tableShapes() const { return m_tableShapes; }

private:
    std::optional<QByteArray> part(const QString &name, bool required);
    QHash<QString, std::pair<QString, QString>> readRels(const QString &partName); // id -> (type, target)
    QString relTarget(const QString &type) const;
    void readTheme(const QByteArray &data);
    void readSettings(const QByteArray &data);
    void readStyles(const QByteArray &data);
    void readNumbering(const QByteArray &data);
    void readDocument(const QByteArray &data);

    CharProps readRPr(XmlReader &x, QString *charStyle);
    ParaProps readPPr(XmlReader &x, QString *paraStyle, std::optional<QString> *numId, std::optional<int> *level,
                      bool *markDeleted = nullptr);
    void readBlocks(XmlReader &x);
    void readBlock(XmlReader &x);
    void readParagraph(XmlReader &x);
    void applyParagraphProps(const QString &styleId, const ParaProps &direct, const std::optional<QString> &numId,
                             const std::optional<int> &level);
    void endJoined();
    void readInline(XmlReader &x);
    void readRun(XmlReader &x);
    void readDrawing(XmlReader &x);
    void readAlternate(XmlReader &x, const std::function<void()> &content);
    void readTable(XmlReader &x);
    void readSection(XmlReader &x);
    void readFurniture();
    void readNotes(const QByteArray &data, const QString &partName, bool endnotes);
    model::Document readStory(XmlReader &x, QHash<QString, std::pair<QString, QString>> rels);
    void text(QStringView t);
    // A page field whose result the file leaves empty: "1" until it is
    // printed, so that the field stays.
    void emptyFieldResult(model::Field kind);
    void picture(const QString &relationship);

    const Style *resolvedStyle(const QString &id);
    CharProps characterStyle(const QString &id);
    int modelList(const QString &numId);
    const Level *numberingLevel(const QString &numId, int level) const;
    void problem(const QString &message) { m_problems.add(message); }
    void count(const QString &what) { m_problems.count(what); }

    ZipArchive &m_zip;
    QString m_main;
    ReadResult m_result;
    Builder m_body;
    Builder *m_out = &m_body; // the body's, or that of the story being read
    QHash<QString, std::pair<QString, QString>> m_rels;
    QSet<QString> m_externalTargets; // of the relationships to files outside the package
    QString m_minorFont, m_majorFont;

    CharProps m_defaultRpr;
    ParaProps m_defaultPpr;
    QHash<QString, Style> m_styles;
    QHash<QString, Style> m_resolved; // each style laid over its ancestors
    QString m_defaultParaStyle;
    QString m_defaultTableStyle; // for tables that name none

    QHash<QString, QList<Level>> m_abstracts;
    QHash<QString, Num> m_nums;
    QHash<QString, int> m_modelLists; // numId -> Document::lists

    CharProps m_paraChar;            // what the paragraph's style gives its runs
    CharProps m_runChar;             // the run being read
    QList<bool> m_fields;            // open complex fields: true once past the instruction
    QList<model::Field> m_fieldKinds; // theirs, known once past it
    QString m_instruction;           // of the innermost field, while it is read
    model::Field m_simpleField = model::Field::None; // of the w:fldSimple being read
    qsizetype m_pageFieldUnits = 0;  // text read as page fields' results so far
    qsizetype m_separatedAt = 0;     // that count at the last field's separator
    ParaProps m_paraProps;           // the open paragraph's, for a page break's new paragraph
    PageProps m_page;
    QString m_hyperlink;             // the target of the hyperlink being read
    QHash<QString, model::Document> m_footnotes, m_endnotes; // by id
    bool m_inStory = false;          // a header's, footer's or note's text is being read
    struct FurnitureRef {
        model::FurnitureKind kind;
        model::FurniturePages pages;
        QString part;
        int section;
    };
    QList<FurnitureRef> m_furnitureRefs; // of every section, in order
    int m_sections = 0;
    bool m_pageBreak = false;        // a page break waits for the text after it
    bool m_joinNext = false;         // the open paragraph's mark is deleted: the next one's text joins it
    int m_tableDepth = 0;
    QString m_part;                  // the part being read
    TableShapes m_tableShapes;
    bool m_readAgain = false;
    CharProps m_tableChar;           // what the table's style gives the cell's text being read
    ParaProps m_tablePara;
    std::pair<int, int> m_pictureSize; // twips, of the drawing being read
    QString m_textBuffer;              // of the w:t being read
    Problems m_problems;
};

std::optional<QByteArray> DocxReader::part(const QString &name, bool required)
{
    if (!required && !m_zip.contains(name))
        return std::nullopt;
    std::optional<QByteArray> data = m_zip.read(name);
    if (!data && !m_result.error)
        m_result.error = m_zip.error();
    return data;
}

QHash<QString, std::pair<QString, QString>> DocxReader::readRels(const QString &partName)
{
    QHash<QString, std::pair<QString, QString>> rels;
    const qsizetype slash = partName.lastIndexOf(u'/');
    const QString relsName = partName.left(slash + 1) + QStringLiteral("_rels/") + partName.mid(slash + 1) + QStringLiteral(".rels");
    const std::optional<QByteArray> data = part(relsName, false);
    if (!data)
        return rels;
    XmlReader x(*data);
    if (x.nextChild() && x.is(PackageRels, u"Relationships")) {
        while (x.nextChild()) {
            if (x.name() == u"Relationship" && x.attribute({}, u"TargetMode") != u"External") {
                const QString target = QUrl::fromPercentEncoding(x.attribute({}, u"Target").toUtf8());
                if (const std::optional<QString> resolved = ResolvePart(partName, target))
                    rels.insert(x.attribute({}, u"Id").toString(), {x.attribute({}, u"Type").toString(), *resolved});
                else
                    problem(QStringLiteral("%1: a relationship leaves the package: %2").arg(relsName, target));
            } else if (x.name() == u"Relationship") {
                const QString target = x.attribute({}, u"Target").toString();
                rels.insert(x.attribute({}, u"Id").toString(), {x.attribute({}, u"Type").toString(), target});
                m_externalTargets.insert(target);
            }
            x.skip();
        }
    }
    if (x.failed())
        problem(QStringLiteral("%1: %2").arg(relsName, x.error()));
    return rels;
}

QString DocxReader::relTarget(const QString &type) const
{
    for (const auto &[t, target] : m_rels)
        if (t.endsWith(u'/' + type))
            return target;
    return {};
}

ReadResult DocxReader::run()
{
    m_rels = readRels(m_main);
    if (const QString theme = relTarget(QStringLiteral("theme")); !theme.isEmpty())
        if (const auto data = part(theme, false))
            readTheme(*data);
    if (const QString styles = relTarget(QStringLiteral("styles")); !styles.isEmpty())
        if (const auto data = part(styles, false))
            readStyles(*data);
    if (const QString numbering = relTarget(QStringLiteral("numbering")); !numbering.isEmpty())
        if (const auto data = part(numbering, false))
            readNumbering(*data);
    for (const bool endnotes : {false, true})
        if (const QString notes = relTarget(endnotes ? QStringLiteral("endnotes") : QStringLiteral("footnotes")); !notes.isEmpty())
            if (const auto data = part(notes, false))
                readNotes(*data, notes, endnotes);
    if (const QString settings = relTarget(QStringLiteral("settings")); !settings.isEmpty())
        if (const auto data = part(settings, false))
            readSettings(*data);
    if (!m_result.error)
        if (const auto data = part(m_main, true))
            readDocument(*data);
    if (!m_result.error)
        readFurniture();
    if (m_result.error) {
        m_result.document = {};
        m_result.problems.clear();
        return std::move(m_result);
    }
    m_result.problems = m_problems.list();
    m_result.notKept = m_problems.notKept();
    m_result.document.page = toModel(m_page);
    return std::move(m_result);
}

void DocxReader::readSettings(const QByteArray &data)
{
    // Whether even pages have headers and footers of their own; how notes
    // are numbered, unless the first section says otherwise.
    XmlReader x(data);
    if (!x.nextChild())
        return;
    while (x.nextChild()) {
        if (readNotePr(x, m_result.document))
            continue;
        if (isW(x, u"evenAndOddHeaders"))
            m_result.document.facingPages = onOff(x);
        x.skip();
    }
}

void DocxReader::readTheme(const QByteArray &data)
{
    // The theme's major and minor Latin fonts, which rFonts may name.
    XmlReader x(data);
    QString *into = nullptr;
    std::function<void()> walk = [&] {
        while (x.nextChild()) {
            if (x.ns() == A || x.ns() == AStrict) {
                if (x.name() == u"majorFont")
                    into = &m_majorFont;
                else if (x.name() == u"minorFont")
                    into = &m_minorFont;
                else if (x.name() == u"latin" && into && into->isEmpty())
                    *into = x.attribute({}, u"typeface").toString();
            }
            walk();
        }
    };
    walk();
}

CharProps DocxReader::readRPr(XmlReader &x, QString *charStyle)
{
    CharProps p;
    while (x.nextChild()) {
        if (!(x.ns() == W || x.ns() == WStrict)) {
            x.skip();
            continue;
        }
        const QStringView n = x.name();
        if (n == u"b")
            p.bold = onOff(x);
        else if (n == u"i")
            p.italic = onOff(x);
        else if (n == u"strike")
            p.strike = onOff(x);
        else if (n == u"dstrike")
            p.doubleStrike = onOff(x);
        else if (n == u"caps")
            p.allCaps = onOff(x);
        else if (n == u"smallCaps")
            p.smallCaps = onOff(x);
        else if (n == u"vanish")
            p.hidden = onOff(x);
        else if (n == u"u")
            p.underline = underlineStyle(attr(x, u"val"));
        else if (n == u"vertAlign") {
            const QStringView v = attr(x, u"val");
            p.vertical = v == u"superscript" ? VerticalPosition::Super : v == u"subscript" ? VerticalPosition::Sub : VerticalPosition::Normal;
        } else if (n == u"position") {
            // Raised or lowered text, as some writers state super- and subscript.
            const int halfPoints = attr(x, u"val").toInt();
            if (!p.vertical || *p.vertical == VerticalPosition::Normal)
                p.vertical = halfPoints > 0 ? VerticalPosition::Super : halfPoints < 0 ? VerticalPosition::Sub : VerticalPosition::Normal;
        } else if (n == u"sz") {
            bool ok = false;
            const double half = attr(x, u"val").toDouble(&ok);
            if (ok && half > 0 && half < 4000)
                p.sizePt = half / 2;
        } else if (n == u"color") {
            const QStringView v = attr(x, u"val");
            if (v == u"auto")
                p.color = Colour{};
            else if (const auto c = hexColour(v))
                p.color = Colour{*c};
        } else if (n == u"highlight") {
            p.background = Colour{highlightColour(attr(x, u"val"))};
        } else if (n == u"shd") {
            if (!p.background || !*p.background)
                if (const auto c = hexColour(attr(x, u"fill")))
                    p.background = Colour{*c};
        } else if (n == u"rFonts") {
            QStringView f = attr(x, u"ascii");
            if (f.isEmpty())
                f = attr(x, u"hAnsi");
            if (!f.isEmpty()) {
                p.font = f.toString();
            } else {
                const QStringView theme = attr(x, u"asciiTheme").isEmpty() ? attr(x, u"hAnsiTheme") : attr(x, u"asciiTheme");
                const QString &themed = theme.startsWith(u"major") ? m_majorFont : m_minorFont;
                if (!theme.isEmpty() && !themed.isEmpty())
                    p.font = themed;
            }
        } else if (n == u"rStyle" && charStyle) {
            *charStyle = attr(x, u"val").toString();
        }
        x.skip();
    }
    return p;
}

ParaProps DocxReader::readPPr(XmlReader &x, QString *paraStyle, std::optional<QString> *numId, std::optional<int> *level,
                              bool *markDeleted)
{
    ParaProps p;
    while (x.nextChild()) {
        if (!(x.ns() == W || x.ns() == WStrict)) {
            x.skip();
            continue;
        }
        const QStringView n = x.name();
        if (n == u"pStyle" && paraStyle) {
            *paraStyle = attr(x, u"val").toString();
        } else if (n == u"jc") {
            const QStringView v = attr(x, u"val");
            if (v == u"center")
                p.alignment = model::Alignment::Center;
            else if (v == u"right" || v == u"end")
                p.alignment = model::Alignment::Right;
            else if (v == u"both" || v == u"distribute" || v.contains(u"Kashida"))
                p.alignment = model::Alignment::Justify;
            else
                p.alignment = model::Alignment::Left;
        } else if (n == u"ind") {
            const QStringView left = attr(x, u"left").isEmpty() ? attr(x, u"start") : attr(x, u"left");
            const QStringView right = attr(x, u"right").isEmpty() ? attr(x, u"end") : attr(x, u"right");
            overlay(p.leftIndent, twips(left));
            overlay(p.rightIndent, twips(right));
            if (const auto hanging = twips(attr(x, u"hanging")))
                p.firstLineIndent = -*hanging;
            else
                overlay(p.firstLineIndent, twips(attr(x, u"firstLine")));
        } else if (n == u"spacing") {
            overlay(p.spaceBefore, twips(attr(x, u"before")));
            overlay(p.spaceAfter, twips(attr(x, u"after")));
            const QStringView rule = attr(x, u"lineRule");
            if (const auto line = twips(attr(x, u"line"))) {
                // Auto: 240ths of a line; the others: twips.
                p.lineSpacing = {rule == u"exact" ? model::LineRule::Exactly
                                     : rule == u"atLeast" ? model::LineRule::AtLeast : model::LineRule::Multiple,
                                 qAbs(*line)};
            }
        } else if (n == u"pageBreakBefore") {
            p.pageBreakBefore = onOff(x);
        } else if (n == u"keepNext") {
            p.keepWithNext = onOff(x);
        } else if (n == u"keepLines") {
            p.keepTogether = onOff(x);
        } else if (n == u"tabs") {
            QList<model::TabStop> tabs;
            while (x.nextChild()) {
                const QStringView v = attr(x, u"val");
                if (isW(x, u"tab") && v != u"clear" && v != u"bar") {
                    model::TabStop t;
                    t.position = twips(attr(x, u"pos")).value_or(0);
                    t.kind = v == u"center" ? model::TabKind::Center
                        : v == u"right" || v == u"end" ? model::TabKind::Right
                        : v == u"decimal" ? model::TabKind::Decimal : model::TabKind::Left;
                    const QStringView leader = attr(x, u"leader");
                    t.leader = leader == u"dot" ? model::TabLeader::Dots
                        : leader == u"hyphen" ? model::TabLeader::Hyphens
                        : leader == u"underscore" ? model::TabLeader::Underline
                        : leader == u"heavy" ? model::TabLeader::Thick
                        : leader == u"middleDot" ? model::TabLeader::MiddleDots : model::TabLeader::None;
                    tabs.append(t);
                }
                x.skip();
            }
            p.tabs = tabs;
            continue;
        } else if (n == u"numPr" && numId && level) {
            while (x.nextChild()) {
                if (isW(x, u"numId"))
                    *numId = attr(x, u"val").toString();
                else if (isW(x, u"ilvl"))
                    *level = qBound(0, attr(x, u"val").toInt(), 8);
                x.skip();
            }
            continue;
        } else if (n == u"sectPr" && markDeleted) {
            // The end of a section other than the last.
            readSection(x);
            continue;
        } else if (n == u"rPr" && markDeleted) {
            // The paragraph mark's own properties: deleted (or moved away)
            // as a tracked change, the paragraph runs on into the next.
            while (x.nextChild()) {
                if (isW(x, u"del") || isW(x, u"moveFrom"))
                    *markDeleted = true;
                x.skip();
            }
            continue;
        }
        x.skip();
    }
    return p;
}

// The borders, shading and band sizes of a table style's w:tblPr or
// w:tcPr, over what is there.
void readTableProps(XmlReader &x, Borders &borders, std::optional<std::optional<quint32>> &shading, std::optional<int> *rowBand,
                    std::optional<int> *colBand)
{
    while (x.nextChild()) {
        if (isW(x, u"tblBorders") || isW(x, u"tcBorders")) {
            overlayBorders(borders, readBorders(x));
            continue;
        }
        if (isW(x, u"shd"))
            shading = hexColour(attr(x, u"fill"));
        else if (isW(x, u"tblStyleRowBandSize") && rowBand)
            *rowBand = qBound(0, attr(x, u"val").toInt(), 64);
        else if (isW(x, u"tblStyleColBandSize") && colBand)
            *colBand = qBound(0, attr(x, u"val").toInt(), 64);
        x.skip();
    }
}

void DocxReader::readStyles(const QByteArray &data)
{
    XmlReader x(data);
    if (!x.nextChild() || !isW(x, u"styles"))
        return problem(QStringLiteral("styles: not a style sheet"));
    while (x.nextChild()) {
        if (isW(x, u"docDefaults")) {
            while (x.nextChild()) {
                if (isW(x, u"rPrDefault") || isW(x, u"pPrDefault")) {
                    const bool run = isW(x, u"rPrDefault");
                    while (x.nextChild()) {
                        if (run && isW(x, u"rPr"))
                            m_defaultRpr = readRPr(x, nullptr);
                        else if (!run && isW(x, u"pPr"))
                            m_defaultPpr = readPPr(x, nullptr, nullptr, nullptr);
                        else
                            x.skip();
                    }
                } else {
                    x.skip();
                }
            }
        } else if (isW(x, u"style")) {
            const QStringView type = attr(x, u"type");
            const QString id = attr(x, u"styleId").toString();
            const bool isDefault = attr(x, u"default") == u"1" || attr(x, u"default") == u"true";
            Style s;
            s.character = type == u"character";
            s.table = type == u"table";
            const bool paragraph = type == u"paragraph";
            const bool usable = paragraph || s.character || s.table;
            while (x.nextChild()) {
                if (isW(x, u"basedOn")) {
                    s.basedOn = attr(x, u"val").toString();
                    x.skip();
                } else if (isW(x, u"rPr")) {
                    s.rpr = readRPr(x, nullptr);
                } else if (isW(x, u"pPr")) {
                    s.ppr = readPPr(x, nullptr, &s.numId, &s.level);
                } else if (isW(x, u"tblPr") || isW(x, u"tcPr")) {
                    readTableProps(x, s.borders, s.shading, &s.rowBand, &s.colBand);
                } else if (isW(x, u"tblStylePr")) {
                    const Part part = partOf(attr(x, u"type"));
                    CellLook look;
                    while (x.nextChild()) {
                        if (isW(x, u"rPr"))
                            look.rpr = readRPr(x, nullptr);
                        else if (isW(x, u"pPr"))
                            look.ppr = readPPr(x, nullptr, nullptr, nullptr);
                        else if (isW(x, u"tblPr") || isW(x, u"tcPr"))
                            readTableProps(x, look.borders, look.shading, nullptr, nullptr);
                        else
                            x.skip();
                    }
                    if (part < PartCount)
                        s.parts[part].overlay(look);
                } else {
                    x.skip();
                }
            }
            if (usable && !id.isEmpty()) {
                if (isDefault && paragraph)
                    m_defaultParaStyle = id;
                if (isDefault && s.table)
                    m_defaultTableStyle = id;
                m_styles.insert(id, s);
            }
        } else {
            x.skip();
        }
    }
    if (x.failed())
        problem(QStringLiteral("styles: %1").arg(x.error()));
}

const Style *DocxReader::resolvedStyle(const QString &id)
{
    if (id.isEmpty())
        return nullptr;
    if (const auto it = m_resolved.constFind(id); it != m_resolved.constEnd())
        return &*it;
    if (!m_styles.contains(id)) {
        problem(QStringLiteral("styles: no style \"%1\"").arg(id));
        return nullptr;
    }
    // The chain from the style up to its first ancestor, cut where it would
    // come back on itself.
    QList<const Style *> chain;
    QSet<QString> seen;
    for (QString at = id; !at.isEmpty();) {
        const auto it = m_styles.constFind(at);
        if (it == m_styles.constEnd()) {
            problem(QStringLiteral("styles: no style \"%1\"").arg(at));
            break;
        }
        if (seen.contains(at)) {
            problem(QStringLiteral("styles: \"%1\" is based on itself").arg(at));
            break;
        }
        seen.insert(at);
        chain.append(&*it);
        at = it->basedOn;
    }
    Style r;
    r.character = chain.first()->character;
    r.table = chain.first()->table;
    for (qsizetype k = chain.size() - 1; k >= 0; --k) {
        r.rpr.overlay(chain[k]->rpr);
        overlayBorders(r.borders, chain[k]->borders);
        overlay(r.shading, chain[k]->shading);
        r.ppr.overlay(chain[k]->ppr);
        overlay(r.numId, chain[k]->numId);
        overlay(r.level, chain[k]->level);
        for (int p = 0; p < PartCount; ++p)
            r.parts[size_t(p)].overlay(chain[k]->parts[size_t(p)]);
        overlay(r.rowBand, chain[k]->rowBand);
        overlay(r.colBand, chain[k]->colBand);
    }
    return &*m_resolved.insert(id, r);
}

CharProps DocxReader::characterStyle(const QString &id)
{
    const Style *s = resolvedStyle(id);
    return s ? s->rpr : CharProps{};
}

void DocxReader::readNumbering(const QByteArray &data)
{
    XmlReader x(data);
    if (!x.nextChild() || !isW(x, u"numbering"))
        return problem(QStringLiteral("numbering: not a numbering part"));
    while (x.nextChild()) {
        if (isW(x, u"abstractNum")) {
            const QString id = attr(x, u"abstractNumId").toString();
            QList<Level> levels(9);
            while (x.nextChild()) {
                if (isW(x, u"lvl")) {
                    const int ilvl = attr(x, u"ilvl").toInt();
                    Level l;
                    while (x.nextChild()) {
                        if (isW(x, u"start"))
                            l.start = attr(x, u"val").toInt();
                        else if (isW(x, u"numFmt"))
                            l.format = numberFormat(attr(x, u"val"));
                        else if (isW(x, u"lvlText"))
                            l.text = attr(x, u"val").toString();
                        else if (isW(x, u"isLgl"))
                            l.legal = onOff(x);
                        else if (isW(x, u"lvlRestart"))
                            l.continues = attr(x, u"val") == u"0";
                        else if (isW(x, u"pPr")) {
                            const ParaProps ppr = readPPr(x, nullptr, nullptr, nullptr);
                            l.leftIndent = ppr.leftIndent;
                            l.firstLineIndent = ppr.firstLineIndent;
                            continue;
                        }
                        x.skip();
                    }
                    if (ilvl >= 0 && ilvl < 9)
                        levels[ilvl] = l;
                } else {
                    x.skip();
                }
            }
            m_abstracts.insert(id, levels);
        } else if (isW(x, u"num")) {
            const QString id = attr(x, u"numId").toString();
            Num n;
            while (x.nextChild()) {
                if (isW(x, u"abstractNumId")) {
                    n.abstractId = attr(x, u"val").toString();
                    x.skip();
                } else if (isW(x, u"lvlOverride")) {
                    const int ilvl = attr(x, u"ilvl").toInt();
                    while (x.nextChild()) {
                        if (isW(x, u"startOverride"))
                            n.startOverride.insert(ilvl, attr(x, u"val").toInt());
                        x.skip();
                    }
                } else {
                    x.skip();
                }
            }
            m_nums.insert(id, n);
        } else {
            x.skip();
        }
    }
    if (x.failed())
        problem(QStringLiteral("numbering: %1").arg(x.error()));
}

// The model's list for a numbering instance, made on its first use from its
// abstract numbering and the instance's start overrides.
const Level *DocxReader::numberingLevel(const QString &numId, int level) const
{
    const auto num = m_nums.constFind(numId);
    if (num == m_nums.constEnd())
        return nullptr;
    const auto abstract = m_abstracts.constFind(num->abstractId);
    if (abstract == m_abstracts.constEnd() || level < 0 || level >= abstract->size())
        return nullptr;
    return &abstract->at(level);
}

int DocxReader::modelList(const QString &numId)
{
    if (const auto it = m_modelLists.constFind(numId); it != m_modelLists.constEnd())
        return *it;
    const auto num = m_nums.constFind(numId);
    if (num == m_nums.constEnd())
        return -1;
    const auto abstract = m_abstracts.constFind(num->abstractId);
    if (abstract == m_abstracts.constEnd())
        return -1;
    model::List list;
    for (int k = 0; k < model::kListLevels; ++k) {
        const Level &l = abstract->at(k);
        // The label's template: text in which %1 to %9 stand for the
        // numbers of those levels.
        QString before;
        QList<model::LevelNumber> numbers;
        for (qsizetype i = 0; i < l.text.size(); ++i) {
            const QChar c = l.text.at(i);
            if (c == u'%' && i + 1 < l.text.size() && l.text.at(i + 1) >= u'1' && l.text.at(i + 1) <= u'9') {
                numbers.append(model::LevelNumber{l.text.at(++i).unicode() - u'1', {}});
                continue;
            }
            (numbers.isEmpty() ? before : numbers.last().after) += c;
        }
        QString bullet = l.text;
        // Symbol and Wingdings bullets sit in the private use area.
        if (bullet.size() == 1 && bullet.at(0).unicode() >= 0xF000 && bullet.at(0).unicode() <= 0xF0FF)
            bullet = QStringLiteral("\u2022");
        // Legal numbering shows every number of the label in decimal.
        const NumberFormat format = numbers.isEmpty() && l.format != NumberFormat::Bullet ? NumberFormat::None
            : l.legal && l.format != NumberFormat::Bullet                                ? NumberFormat::Decimal
                                                                                         : l.format;
        // A level without numbers shows its template's text alone.
        QString plain = before;
        for (const model::LevelNumber &n : numbers)
            plain += n.after;
        model::ListLevel level = listLevel(format, num->startOverride.value(k, l.start), plain, {}, bullet);
        if (level.style != model::ListStyle::Bullet) {
            if (!model::setLabelTemplate(level, k, before, numbers))
                problem(QStringLiteral("numbering: a label shows numbers of levels it cannot keep"));
            level.legal = l.legal;
        }
        level.continues = l.continues;
        list.levels.append(level);
    }
    model::Document &doc = m_out->document();
    doc.lists.append(list);
    const int index = int(doc.lists.size() - 1);
    m_modelLists.insert(numId, index);
    return index;
}

void DocxReader::readDocument(const QByteArray &data)
{
    m_part = m_main;
    XmlReader x(data);
    if (!x.nextChild() || !isW(x, u"document")) {
        m_result.error = x.failed() ? QStringLiteral("document: %1").arg(x.error()) : QStringLiteral("document: not a WordprocessingML document");
        return;
    }
    while (x.nextChild()) {
        if (isW(x, u"body"))
            readBlocks(x);
        else
            x.skip();
    }
    endJoined();
    m_out->finish();
    if (x.failed()) {
        if (m_result.document.text.isEmpty())
            m_result.error = QStringLiteral("document: %1").arg(x.error());
        else {
            problem(QStringLiteral("document: %1; the rest was not read").arg(x.error()));
            m_result.textLost = true;
        }
    }
}

void DocxReader::readBlocks(XmlReader &x)
{
    while (x.nextChild())
        readBlock(x);
}

// One element at block level.
void DocxReader::readBlock(XmlReader &x)
{
    {
        if (x.ns() == MC && x.name() == u"AlternateContent") {
            readAlternate(x, [&] { readBlocks(x); });
            return;
        }
        if (!(x.ns() == W || x.ns() == WStrict)) {
            x.skip();
            return;
        }
        const QStringView n = x.name();
        if (n == u"p")
            readParagraph(x);
        else if (n == u"tbl") {
            endJoined();
            readTable(x);
        }
        else if (n == u"sdt") {
            while (x.nextChild())
                isW(x, u"sdtContent") ? readBlocks(x) : x.skip();
        } else if (n == u"customXml" || n == u"ins" || n == u"moveTo" || n == u"sdtContent")
            readBlocks(x);
        else if (n == u"sectPr")
            readSection(x);
        else
            x.skip();
    }
}

void DocxReader::applyParagraphProps(const QString &styleId, const ParaProps &direct, const std::optional<QString> &numId,
                                     const std::optional<int> &level)
{
    const Style *style = resolvedStyle(styleId.isEmpty() ? m_defaultParaStyle : styleId);
    if (style && (style->character || style->table))
        style = nullptr;
    ParaProps p = m_defaultPpr;
    m_paraChar = m_defaultRpr;
    std::optional<QString> num;
    std::optional<int> lvl;
    // In a table's cell its style's formatting comes after the default
    // paragraph style's, and before any other paragraph style's, as Word
    // shows it.
    const bool defaultStyle = styleId.isEmpty() || styleId == m_defaultParaStyle;
    if (!defaultStyle) {
        p.overlay(m_tablePara);
        m_paraChar.overlay(m_tableChar);
    }
    if (style) {
        p.overlay(style->ppr);
        m_paraChar.overlay(style->rpr);
        num = style->numId;
        lvl = style->level;
    }
    if (defaultStyle) {
        p.overlay(m_tablePara);
        m_paraChar.overlay(m_tableChar);
    }
    p.overlay(direct);
    overlay(num, numId);
    overlay(lvl, level);
    if (m_joinNext) {
        // The paragraph runs on in the one whose mark was deleted, which
        // keeps its own properties; its runs keep their style's.
        m_joinNext = false;
        return;
    }
    if (m_pageBreak) {
        p.pageBreakBefore = true;
        m_pageBreak = false;
    }
    const bool item = num && !num->isEmpty() && *num != u"0";
    const int itemLevel = qBound(0, lvl.value_or(0), model::kListLevels - 1);
    // A list level's indents come after the paragraph style's and before
    // the paragraph's own, as Word applies them.
    if (item)
        if (const Level *l = numberingLevel(*num, itemLevel)) {
            if (!direct.leftIndent && l->leftIndent)
                p.leftIndent = l->leftIndent;
            if (!direct.firstLineIndent && l->firstLineIndent)
                p.firstLineIndent = l->firstLineIndent;
        }
    m_paraProps = p;
    m_out->beginParagraph(p);
    if (item) {
        const int list = modelList(*num);
        // A level that shows no label at all (numFmt none, no text) makes
        // no list item, as in RTF.
        const QList<model::List> &lists = m_out->document().lists;
        const model::ListLevel def = list >= 0 && list < lists.size() ? lists.at(list).levels.value(itemLevel) : model::ListLevel();
        if (list >= 0 && !(def.style == model::ListStyle::Bullet && def.bullet.isEmpty()))
            m_out->setList(list, itemLevel);
    }
}

void DocxReader::readParagraph(XmlReader &x)
{
    bool started = false;
    bool markDeleted = false;
    while (x.nextChild()) {
        if (isW(x, u"pPr") && !started) {
            QString styleId;
            std::optional<QString> numId;
            std::optional<int> level;
            const ParaProps direct = readPPr(x, &styleId, &numId, &level, &markDeleted);
            applyParagraphProps(styleId, direct, numId, level);
            started = true;
            continue;
        }
        if (!started) {
            applyParagraphProps({}, {}, std::nullopt, std::nullopt);
            started = true;
        }
        readInline(x);
    }
    if (!started)
        applyParagraphProps({}, {}, std::nullopt, std::nullopt);
    if (markDeleted)
        m_joinNext = true;
    else
        m_out->endParagraph();
}

// Ends a paragraph whose deleted mark found no paragraph to join: the
// next block is none, or its cell or text box ends.
void DocxReader::endJoined()
{
    if (m_joinNext) {
        m_joinNext = false;
        m_out->endParagraph();
    }
}

void DocxReader::readAlternate(XmlReader &x, const std::function<void()> &content)
{
    // The first choice holds the content; the fallback repeats it for older readers.
    bool done = false;
    while (x.nextChild()) {
        if (!done && x.ns() == MC && (x.name() == u"Choice" || x.name() == u"Fallback")) {
            content();
            done = true;
        } else {
            x.skip();
        }
    }
}

// One child of a paragraph, or of something inline that holds runs.
void DocxReader::readInline(XmlReader &x)
{
    if (x.ns() == MC && x.name() == u"AlternateContent") {
        readAlternate(x, [&] { while (x.nextChild()) readInline(x); });
        return;
    }
    if (!(x.ns() == W || x.ns() == WStrict)) {
        x.skip();
        return;
    }
    const QStringView n = x.name();
    if (n == u"r") {
        readRun(x);
    } else if (n == u"hyperlink") {
        const QString id = relId(x, u"id").toString();
        const QString saved = m_hyperlink;
        const QString anchor = attr(x, u"anchor").toString();
        m_hyperlink = !id.isEmpty() ? m_rels.value(id).second : anchor.isEmpty() ? QString() : u'#' + anchor;
        while (x.nextChild())
            readInline(x);
        m_hyperlink = saved;
    } else if (n == u"fldSimple") {
        const model::Field kind = fieldKind(attr(x, u"instr"));
        const model::Field saved = std::exchange(m_simpleField, kind);
        const qsizetype shown = m_pageFieldUnits;
        while (x.nextChild())
            readInline(x);
        m_simpleField = saved;
        if (m_pageFieldUnits == shown)
            emptyFieldResult(kind);
    } else if (n == u"ins" || n == u"moveTo" || n == u"smartTag" || n == u"customXml"
               || n == u"dir" || n == u"bdo" || n == u"sdtContent") {
        while (x.nextChild())
            readInline(x);
    } else if (n == u"sdt") {
        while (x.nextChild())
            readInline(x);
    } else {
        // Deleted text, bookmarks, comment marks, properties of the above.
        x.skip();
    }
}

void DocxReader::text(QStringView t)
{
    for (bool pastInstruction : std::as_const(m_fields))
        if (!pastInstruction)
            return;
    if (m_pageBreak) {
        m_pageBreak = false;
        m_out->endParagraph();
        ParaProps next = m_paraProps;
        next.pageBreakBefore = true;
        m_out->beginParagraph(next);
    }
    // The result of a page number or count is the field's, which printing fills in.
    model::Field field = m_simpleField;
    for (model::Field f : std::as_const(m_fieldKinds))
        if (f != model::Field::None)
            field = f;
    if (field != model::Field::None)
        m_pageFieldUnits += t.size();
    if (field == m_runChar.field) {
        m_out->addText(t, m_runChar);
    } else {
        CharProps p = m_runChar;
        p.field = field;
        m_out->addText(t, p);
    }
}

void DocxReader::emptyFieldResult(model::Field kind)
{
    if (kind == model::Field::None)
        return;
    for (bool pastInstruction : std::as_const(m_fields))
        if (!pastInstruction)
            return;
    CharProps p = m_runChar;
    p.field = kind;
    m_out->addText(u"1", p);
    m_pageFieldUnits += 1;
}

void DocxReader::readRun(XmlReader &x)
{
    m_runChar = m_paraChar;
    m_runChar.link = m_hyperlink;
    while (x.nextChild()) {
        if (x.ns() == MC && x.name() == u"AlternateContent") {
            readAlternate(x, [&] { readDrawing(x); });
            continue;
        }
        if (!(x.ns() == W || x.ns() == WStrict)) {
            x.skip();
            continue;
        }
        const QStringView n = x.name();
        if (n == u"rPr") {
            QString charStyle;
            const CharProps direct = readRPr(x, &charStyle);
            m_runChar = m_paraChar;
            if (!charStyle.isEmpty())
                m_runChar.overlay(characterStyle(charStyle));
            m_runChar.overlay(direct);
            m_runChar.link = m_hyperlink;
        } else if (n == u"t") {
            QString &t = m_textBuffer;
            x.text(t);
            // Control characters are no document text; a tab stays a tab.
            for (QChar &c : t)
                if (c.unicode() < 0x20 && c != u'\t')
                    c = u' ';
                else
                    c = model::inParagraph(c.unicode());
            text(t);
        } else if (n == u"tab" || n == u"ptab") {
            text(u"\t");
            x.skip();
        } else if (n == u"br") {
            const QStringView type = attr(x, u"type");
            if (type == u"page" && m_fields.isEmpty()) {
                // The text after a page break starts a paragraph on the next
                // page; one at a paragraph's end moves the next paragraph.
                if (m_out->paragraphEmpty())
                    m_out->setPageBreakBefore();
                else
                    m_pageBreak = true;
            } else if (type != u"column" && type != u"page") {
                text(u"\u2028");
            }
            x.skip();
        } else if (n == u"cr") {
            text(u"\u2028");
            x.skip();
        } else if (n == u"noBreakHyphen") {
            text(u"\u2011");
            x.skip();
        } else if (n == u"softHyphen") {
            text(u"\u00AD");
            x.skip();
        } else if (n == u"sym") {
            bool ok = false;
            uint code = attr(x, u"char").toUInt(&ok, 16);
            // Symbol fonts' characters are often stated in the private use area.
            if (ok && code >= 0xF020 && code <= 0xF0FF)
                code -= 0xF000;
            if (ok && code >= 0x20 && code < 0xD800)
                text(QString(QChar(char16_t(code))));
            x.skip();
        } else if (n == u"fldChar") {
            const QStringView type = attr(x, u"fldCharType");
            if (type == u"begin" && m_fields.size() < 64) {
                m_fields.append(false);
                m_fieldKinds.append(model::Field::None);
                m_instruction.clear();
            } else if (type == u"separate" && !m_fields.isEmpty()) {
                m_fields.last() = true;
                m_fieldKinds.last() = fieldKind(m_instruction);
                m_instruction.clear();
                m_separatedAt = m_pageFieldUnits;
            } else if (type == u"end" && !m_fields.isEmpty()) {
                // Without a result, or with an empty one (nested fields
                // aside, which page numbers are not).
                const bool past = m_fields.takeLast();
                const model::Field kind = m_fieldKinds.takeLast();
                if (!past)
                    emptyFieldResult(fieldKind(m_instruction));
                else if (m_pageFieldUnits == m_separatedAt)
                    emptyFieldResult(kind);
            }
            x.skip();
        } else if (n == u"instrText") {
            const QString t = x.text();
            if (!m_fields.isEmpty() && !m_fields.last() && m_instruction.size() < 256)
                m_instruction += t;
        } else if (n == u"drawing" || n == u"pict" || n == u"object") {
            readDrawing(x);
        } else if (n == u"footnoteReference" || n == u"endnoteReference") {
            const bool foot = n == u"footnoteReference";
            const QString id = attr(x, u"id").toString();
            // A mark of the file's own follows as ordinary text.
            const bool numbered = attr(x, u"customMarkFollows") != u"1" && attr(x, u"customMarkFollows") != u"true";
            x.skip();
            // Each note is referenced once: taken, so that a file naming one
            // many times cannot make as many copies of it.
            QHash<QString, model::Document> &stories = foot ? m_footnotes : m_endnotes;
            const auto story = m_inStory ? stories.end() : stories.find(id);
            if (story == stories.end()) {
                // The model's stories hold no notes.
                if (!m_inStory)
                    problem(QStringLiteral("a note's text is missing: \"%1\"").arg(id));
                count(foot ? NotKept::Footnotes : NotKept::Endnotes);
            } else if (std::all_of(m_fields.cbegin(), m_fields.cend(), [](bool past) { return past; })) {
                model::Note note;
                note.kind = foot ? model::NoteKind::Footnote : model::NoteKind::Endnote;
                note.numbered = numbered;
                note.story = std::move(*story);
                stories.erase(story);
                m_out->addNote(std::move(note), m_runChar);
            } else {
                count(foot ? NotKept::Footnotes : NotKept::Endnotes); // inside a field's instruction
            }
        } else if ((n == u"footnoteRef" || n == u"endnoteRef") && m_inStory) {
            // The note's own number where its text repeats it.
            CharProps mark = m_runChar;
            mark.field = model::Field::NoteNumber;
            m_out->addText(u"\uFFFC", mark);
            x.skip();
        } else if (n == u"commentReference") {
            count(NotKept::Comments);
            x.skip();
        } else {
            // Field instructions, deleted text, rendering marks.
            x.skip();
        }
    }
}

void DocxReader::readDrawing(XmlReader &x)
{
    while (x.nextChild()) {
        if (isW(x, u"txbxContent")) {
            // A text box's text is none of a table's cell around it.
            const CharProps run = m_runChar, para = m_paraChar, tableChar = std::exchange(m_tableChar, {});
            const ParaProps paraProps = m_paraProps, tablePara = std::exchange(m_tablePara, {});
            QList<bool> fields;
            QList<model::Field> kinds;
            fields.swap(m_fields);
            kinds.swap(m_fieldKinds);
            readBlocks(x);
            endJoined();
            m_fields.swap(fields);
            m_fieldKinds.swap(kinds);
            m_runChar = run;
            m_paraChar = para;
            m_paraProps = paraProps;
            m_tableChar = tableChar;
            m_tablePara = tablePara;
        } else if (x.ns() == WP && x.name() == u"extent") {
            // EMU: 635 to a twip.
            m_pictureSize = {int(qBound<qint64>(0, attr(x, u"cx").toLongLong() / 635, qint64(model::kMaxPictureTwips))),
                             int(qBound<qint64>(0, attr(x, u"cy").toLongLong() / 635, qint64(model::kMaxPictureTwips)))};
            x.skip();
        } else if ((x.ns() == A || x.ns() == AStrict) && x.name() == u"blip") {
            // A copy in the package is kept; a picture only linked to a
            // file outside it is never fetched.
            const QString embed = relId(x, u"embed").toString();
            const QString link = relId(x, u"link").toString();
            picture(embed.isEmpty() && !link.isEmpty() ? link : embed);
            x.skip();
        } else if (x.ns() == V && x.name() == u"shape") {
            m_pictureSize = vmlSize(attr(x, u"style"));
            readDrawing(x);
        } else if (x.ns() == V && x.name() == u"imagedata") {
            picture(relId(x, u"id").toString());
            x.skip();
        } else if (x.ns() == MC && x.name() == u"AlternateContent") {
            readAlternate(x, [&] { readDrawing(x); });
        } else {
            readDrawing(x);
        }
    }
}

// A picture at the run's place, at the size of the drawing that holds it.
void DocxReader::picture(const QString &relationship)
{
    const auto rel = m_rels.constFind(relationship);
    if (rel != m_rels.constEnd() && m_externalTargets.contains(rel->second)) {
        problem(QStringLiteral("a picture linked to a file outside the document is not read: \"%1\"").arg(rel->second));
        count(NotKept::Pictures);
        return;
    }
    if (rel == m_rels.constEnd() || !m_zip.contains(rel->second)) {
        problem(QStringLiteral("a picture's data is missing: \"%1\"").arg(relationship));
        count(NotKept::Pictures);
        return;
    }
    const std::optional<QByteArray> data = part(rel->second, true);
    if (!data)
        return;
    keepPicture(*m_out, m_problems, *data, rel->second, m_pictureSize.first, m_pictureSize.second, m_runChar);
}

// Which parts of a table style a table shows: w:tblLook's attributes (any
// of them left out is on, as Word reads it) or its older bit mask; without
// a w:tblLook the first row and column and the row bands.
TableLook tableLook(const XmlReader &x)
{
    static const QStringView names[] = {u"firstRow", u"lastRow", u"firstColumn", u"lastColumn", u"noHBand", u"noVBand"};
    std::array<bool, 6> on{};
    bool stated = false;
    for (size_t k = 0; k < on.size(); ++k) {
        const QStringView v = attr(x, names[k]);
        stated = stated || !v.isEmpty();
        on[k] = !(v == u"0" || v == u"false" || v == u"off");
    }
    if (!stated) {
        bool ok = false;
        const uint mask = attr(x, u"val").toUInt(&ok, 16);
        for (size_t k = 0; k < on.size(); ++k)
            on[k] = ok && (mask & (0x20u << k));
    }
    return {on[0], on[1], on[2], on[3], !on[4], !on[5]};
}

// The parts of its style that a table's cell shows, in the order they are
// laid over one another: the cell at row r of rows, the k-th of cells
// (rows and cells 0 when not known yet).
QList<Part> partsAt(const Style &style, const TableLook &look, qsizetype r, qsizetype rows, qsizetype k, qsizetype cells)
{
    QList<Part> parts{WholeTable};
    const bool firstRow = look.firstRow && r == 0, lastRow = look.lastRow && rows > 0 && r == rows - 1;
    const bool firstCol = look.firstCol && k == 0, lastCol = look.lastCol && cells > 0 && k == cells - 1;
    const int colBand = style.colBand.value_or(0), rowBand = style.rowBand.value_or(0);
    if (look.colBands && colBand > 0 && !firstCol && !lastCol)
        parts << (((k - (look.firstCol ? 1 : 0)) / colBand) % 2 ? Band2Vert : Band1Vert);
    if (look.rowBands && rowBand > 0 && !firstRow && !lastRow)
        parts << (((r - (look.firstRow ? 1 : 0)) / rowBand) % 2 ? Band2Horz : Band1Horz);
    if (firstCol)
        parts << FirstCol;
    if (lastCol)
        parts << LastCol;
    if (firstRow)
        parts << FirstRow;
    if (lastRow)
        parts << LastRow;
    if (look.firstRow && look.firstCol && r == 0 && k == 0)
        parts << NwCell;
    if (look.firstRow && look.lastCol && r == 0 && lastCol)
        parts << NeCell;
    if (look.lastRow && look.firstCol && lastRow && k == 0)
        parts << SwCell;
    if (look.lastRow && look.lastCol && lastRow && lastCol)
        parts << SeCell;
    return parts;
}

// A table as the model's, with its grid's widths, cells spanning columns,
// cells merged down, borders, shading and vertical alignment: a cell's own
// borders and shading, else those of its style's parts that it shows, else
// the table's, else its style's. The style's parts give the cells' text its
// formatting too. A table inside a table's cell, or in a text box within a
// paragraph, gives its cells' paragraphs to the place that holds it.
void DocxReader::readTable(XmlReader &x)
{
    const bool own = m_tableDepth == 0 && !m_out->inParagraph();
    if (!own)
        count(NotKept::NestedTables);
    // The table's rows and cells, known at its end: where the first reading
    // did not know its last row or column, the file is read again knowing them.
    const QString key = QStringLiteral("%1:%2:%3").arg(m_part, QString::number(x.line()), QString::number(x.column()));
    const QList<int> shape = m_tableShapes.value(key);
    ++m_tableDepth;
    TableBuilder table(*m_out);
    QList<int> edges; // the grid's column edges, from the table's left edge
    int left = 0, align = 0;
    Borders tableBorders;
    std::optional<std::optional<quint32>> tableShading;
    QString styleId;
    TableLook look;
    Style style;
    std::optional<int> rowBand, colBand;
    bool settled = false;
    // The table's style (its document's default when it names none) once
    // its properties are read.
    auto settle = [&] {
        if (std::exchange(settled, true))
            return;
        const Style *s = resolvedStyle(styleId.isEmpty() ? m_defaultTableStyle : styleId);
        style = s && s->table ? *s : Style{};
        overlay(style.rowBand, rowBand);
        overlay(style.colBand, colBand);
        // The style's own properties are its whole table's.
        CellLook whole{style.rpr, style.ppr, style.borders, style.shading};
        whole.overlay(style.parts[WholeTable]);
        style.parts[WholeTable] = whole;
        auto text = [&](std::initializer_list<Part> parts) {
            return std::any_of(parts.begin(), parts.end(), [&](Part p) { return style.parts[p].hasText(); });
        };
        if (shape.isEmpty()
            && ((look.lastRow && text({LastRow, SwCell, SeCell, Band1Horz, Band2Horz}))
                || (look.lastCol && text({LastCol, NeCell, SeCell, Band1Vert, Band2Vert}))))
            m_readAgain = true;
    };
    struct CellOwn {
        Borders borders;
        std::optional<std::optional<quint32>> shading;
    };
    QList<QList<CellOwn>> cellsOwn; // per row with cells, per cell: its own
    const CharProps outerChar = m_tableChar;
    const ParaProps outerPara = m_tablePara;
    std::function<void()> rows = [&] {
        while (x.nextChild()) {
            if (isW(x, u"tblPr")) {
                while (x.nextChild()) {
                    if (isW(x, u"tblBorders")) {
                        tableBorders = readBorders(x);
                        continue;
                    }
                    if (isW(x, u"jc")) {
                        const QStringView v = attr(x, u"val");
                        align = v == u"center" ? 1 : (v == u"right" || v == u"end") ? 2 : 0;
                    } else if (isW(x, u"tblInd")) {
                        left = twips(attr(x, u"w")).value_or(0);
                    } else if (isW(x, u"tblStyle")) {
                        styleId = attr(x, u"val").toString();
                    } else if (isW(x, u"shd")) {
                        tableShading = hexColour(attr(x, u"fill"));
                    } else if (isW(x, u"tblLook")) {
                        look = tableLook(x);
                    } else if (isW(x, u"tblStyleRowBandSize")) {
                        rowBand = qBound(0, attr(x, u"val").toInt(), 64);
                    } else if (isW(x, u"tblStyleColBandSize")) {
                        colBand = qBound(0, attr(x, u"val").toInt(), 64);
                    }
                    x.skip();
                }
                settle();
            } else if (isW(x, u"tblGrid")) {
                int at = 0;
                while (x.nextChild()) {
                    if (isW(x, u"gridCol"))
                        edges.append(at += qMax(0, twips(attr(x, u"w")).value_or(0)));
                    x.skip();
                }
            } else if (isW(x, u"tr")) {
                settle();
                if (own)
                    table.beginRow(left, align);
                QList<CellOwn> rowOwn;
                int column = 0;
                while (x.nextChild()) {
                    if (!isW(x, u"tc")) {
                        x.skip();
                        continue;
                    }
                    int span = 1;
                    model::Merge down = model::Merge::None;
                    model::CellAlign cellAlign = model::CellAlign::Top;
                    CellOwn cell;
                    // The text's formatting from the style's parts the cell shows.
                    const qsizetype r = cellsOwn.size();
                    const QList<Part> parts = partsAt(style, look, r, shape.size(), rowOwn.size(), shape.value(r));
                    m_tableChar = {};
                    m_tablePara = {};
                    for (const Part p : parts) {
                        m_tableChar.overlay(style.parts[p].rpr);
                        m_tablePara.overlay(style.parts[p].ppr);
                    }
                    if (own)
                        table.beginCell();
                    while (x.nextChild()) {
                        if (!isW(x, u"tcPr")) {
                            readBlock(x);
                            continue;
                        }
                        while (x.nextChild()) {
                            if (isW(x, u"tcBorders")) {
                                cell.borders = readBorders(x);
                                continue;
                            }
                            if (isW(x, u"gridSpan"))
                                span = qBound(1, attr(x, u"val").toInt(), model::kMaxCells);
                            else if (isW(x, u"vMerge"))
                                down = attr(x, u"val") == u"restart" ? model::Merge::First : model::Merge::Continue;
                            else if (isW(x, u"vAlign"))
                                cellAlign = attr(x, u"val") == u"center" ? model::CellAlign::Center
                                    : attr(x, u"val") == u"bottom" ? model::CellAlign::Bottom : model::CellAlign::Top;
                            else if (isW(x, u"shd"))
                                cell.shading = hexColour(attr(x, u"fill"));
                            x.skip();
                        }
                    }
                    endJoined();
                    column += span;
                    // Without a grid, columns of an inch.
                    const int right = left + (column <= edges.size() ? edges.at(column - 1) : column * 1440);
                    if (own)
                        table.endCell(right, model::Merge::None, down, cellAlign, std::nullopt);
                    rowOwn.append(cell);
                }
                if (!rowOwn.isEmpty())
                    cellsOwn.append(rowOwn);
            } else if (isW(x, u"sdt") || isW(x, u"sdtContent") || isW(x, u"customXml")) {
                rows();
            } else {
                x.skip();
            }
        }
    };
    rows();
    settle();
    m_tableChar = outerChar;
    m_tablePara = outerPara;
    --m_tableDepth;
    QList<int> found;
    for (const QList<CellOwn> &row : std::as_const(cellsOwn))
        found.append(int(row.size()));
    m_tableShapes.insert(key, found);
    if (!own)
        return;
    // The table's lines: its outer sides at the outer cells, the inside
    // lines between the others, and so for each part of the style; known
    // once the last row is read.
    Borders lines = style.parts[WholeTable].borders;
    overlayBorders(lines, tableBorders);
    QList<model::TableRow> &modelRows = table.rows();
    modelRows.removeIf([](const model::TableRow &row) { return row.cells.isEmpty(); });
    const qsizetype rowCount = qMin(modelRows.size(), cellsOwn.size());
    for (qsizetype r = 0; r < rowCount; ++r) {
        QList<model::TableCell> &cells = modelRows[r].cells;
        const qsizetype cellCount = cellsOwn.at(r).size();
        for (qsizetype k = 0; k < cells.size() && k < cellCount; ++k) {
            const CellOwn &cell = cellsOwn.at(r).at(k);
            const QList<Part> parts = partsAt(style, look, r, rowCount, k, cellCount);
            // A part's side is one of its outer sides or one inside it: a
            // row's part spans the row, a column's the column.
            auto partSide = [&](Part p, int s) -> std::optional<int> {
                const bool rowPart = p == FirstRow || p == LastRow || p == Band1Horz || p == Band2Horz;
                const bool colPart = p == FirstCol || p == LastCol || p == Band1Vert || p == Band2Vert;
                const bool vertical = s == model::Left || s == model::Right;
                const bool first = s == model::Top ? r == 0 : s == model::Left ? k == 0 : false;
                const bool last = s == model::Bottom ? r == rowCount - 1 : s == model::Right ? k == cellCount - 1 : false;
                const bool outer = rowPart ? (!vertical || first || last) : colPart ? (vertical || first || last) : true;
                const Borders &b = style.parts[p].borders;
                return b[size_t(outer ? s : vertical ? InsideV : InsideH)];
            };
            auto side = [&](int s) {
                if (cell.borders[size_t(s)])
                    return *cell.borders[size_t(s)];
                for (qsizetype i = parts.size() - 1; i > 0; --i)
                    if (const std::optional<int> v = partSide(parts.at(i), s))
                        return *v;
                const bool outer = s == model::Top ? r == 0 : s == model::Left ? k == 0 : s == model::Bottom ? r == rowCount - 1 : k == cells.size() - 1;
                return lines[size_t(outer ? s : (s == model::Left || s == model::Right) ? InsideV : InsideH)].value_or(0);
            };
            cells[k].borders = {side(model::Top), side(model::Left), side(model::Bottom), side(model::Right)};
            std::optional<std::optional<quint32>> shading = cell.shading;
            for (qsizetype i = parts.size() - 1; i > 0 && !shading; --i)
                shading = style.parts[parts.at(i)].shading;
            if (!shading)
                shading = tableShading;
            if (!shading)
                shading = style.parts[WholeTable].shading;
            cells[k].shading = shading.value_or(std::nullopt);
        }
    }
    table.finish();
}

// A section's properties. The model has one page: the first section's,
// whose headers and footers it keeps too, as the first page shows them.
void DocxReader::readSection(XmlReader &x)
{
    if (m_inStory) {
        x.skip(); // no section ends in a header or a note
        return;
    }
    const bool first = m_sections == 0;
    while (x.nextChild()) {
        if (!first && (isW(x, u"pgSz") || isW(x, u"pgMar"))) {
            // A later section's own page is not the model's.
        } else if (isW(x, u"pgSz")) {
            m_page.widthPt = twipsPt(attr(x, u"w"));
            m_page.heightPt = twipsPt(attr(x, u"h"));
            m_page.landscape = attr(x, u"orient") == u"landscape";
        } else if (isW(x, u"pgMar")) {
            m_page.marginLeftPt = twipsPt(attr(x, u"left"));
            m_page.marginRightPt = twipsPt(attr(x, u"right"));
            m_page.marginTopPt = twipsPt(attr(x, u"top"));
            m_page.marginBottomPt = twipsPt(attr(x, u"bottom"));
        } else if (isW(x, u"headerReference") || isW(x, u"footerReference")) {
            const QStringView type = attr(x, u"type");
            m_furnitureRefs.append({isW(x, u"headerReference") ? model::FurnitureKind::Header : model::FurnitureKind::Footer,
                                    type == u"first" ? model::FurniturePages::First
                                        : type == u"even" ? model::FurniturePages::Left : model::FurniturePages::All,
                                    m_rels.value(relId(x, u"id").toString()).second, m_sections});
        } else if (isW(x, u"titlePg") && m_sections == 0) {
            m_result.document.titlePage = onOff(x);
        } else if (first && readNotePr(x, m_result.document)) {
            continue; // read to its end
        }
        x.skip();
    }
    ++m_sections;
}

// The headers and footers of the first section; a later section's that
// differ from them are not kept.
void DocxReader::readFurniture()
{
    QHash<int, QString> parts; // by kind and pages: the part read
    for (const FurnitureRef &r : std::as_const(m_furnitureRefs)) {
        const int key = int(r.kind) * 4 + int(r.pages);
        const QString &what = r.kind == model::FurnitureKind::Header ? NotKept::Headers : NotKept::Footers;
        if (r.section > 0 || parts.contains(key)) {
            if (parts.value(key) != r.part)
                count(what);
            continue;
        }
        parts.insert(key, r.part);
        if (r.part.isEmpty() || !m_zip.contains(r.part)) {
            problem(QStringLiteral("a header's or footer's part is missing: \"%1\"").arg(r.part));
            count(what);
            continue;
        }
        const std::optional<QByteArray> data = part(r.part, true);
        if (!data)
            return;
        m_part = r.part;
        XmlReader x(*data);
        if (!x.nextChild() || !(isW(x, u"hdr") || isW(x, u"ftr"))) {
            problem(QStringLiteral("%1: not a header or footer").arg(r.part));
            count(what);
            continue;
        }
        model::Furniture f;
        f.kind = r.kind;
        f.pages = r.pages;
        f.story = readStory(x, readRels(r.part));
        if (x.failed())
            problem(QStringLiteral("%1: %2").arg(r.part, x.error()));
        m_result.document.furniture.push_back(std::move(f));
    }
}

// The notes of a footnotes or endnotes part, each a story, by id; the
// separators between the text and the notes are none.
void DocxReader::readNotes(const QByteArray &data, const QString &partName, bool endnotes)
{
    m_part = partName;
    XmlReader x(data);
    if (!x.nextChild())
        return problem(QStringLiteral("%1: %2").arg(partName, x.error()));
    const QHash<QString, std::pair<QString, QString>> rels = readRels(partName);
    while (x.nextChild()) {
        if (!isW(x, endnotes ? u"endnote" : u"footnote")) {
            x.skip();
            continue;
        }
        const QString type = attr(x, u"type").toString();
        const QString id = attr(x, u"id").toString();
        if (!type.isEmpty() && type != u"normal") {
            x.skip();
            continue;
        }
        (endnotes ? m_endnotes : m_footnotes).insert(id, readStory(x, rels));
    }
    if (x.failed())
        problem(QStringLiteral("%1: %2").arg(partName, x.error()));
}

// The blocks of the current element as a story of their own, read with the
// part's relationships; the body's reading goes on as it was.
model::Document DocxReader::readStory(XmlReader &x, QHash<QString, std::pair<QString, QString>> rels)
{
    model::Document story;
    Builder builder(story);
    Builder *const out = std::exchange(m_out, &builder);
    const QHash<QString, std::pair<QString, QString>> bodyRels = std::exchange(m_rels, std::move(rels));
    const QHash<QString, int> lists = std::exchange(m_modelLists, {});
    const QList<bool> fields = std::exchange(m_fields, {});
    const QList<model::Field> fieldKinds = std::exchange(m_fieldKinds, {});
    const model::Field simpleField = std::exchange(m_simpleField, model::Field::None);
    const QString hyperlink = std::exchange(m_hyperlink, {});
    const bool pageBreak = std::exchange(m_pageBreak, false), joinNext = std::exchange(m_joinNext, false);
    const bool inStory = std::exchange(m_inStory, true);
    const int tableDepth = std::exchange(m_tableDepth, 0);
    const CharProps paraChar = m_paraChar, runChar = m_runChar, tableChar = std::exchange(m_tableChar, {});
    const ParaProps paraProps = m_paraProps, tablePara = std::exchange(m_tablePara, {});
    readBlocks(x);
    endJoined();
    builder.finish();
    m_tableChar = tableChar;
    m_tablePara = tablePara;
    m_out = out;
    m_rels = bodyRels;
    m_modelLists = lists;
    m_fields = fields;
    m_fieldKinds = fieldKinds;
    m_simpleField = simpleField;
    m_hyperlink = hyperlink;
    m_pageBreak = pageBreak;
    m_joinNext = joinNext;
    m_inStory = inStory;
    m_tableDepth = tableDepth;
    m_paraChar = paraChar;
    m_runChar = runChar;
    m_paraProps = paraProps;
    return story;
}

// The main part's name from the package's content types.
std::optional<QString> mainPart(ZipArchive &zip)
{
    const std::optional<QByteArray> types = zip.read(QStringLiteral("[Content_Types].xml"));
    if (!types)
        return std::nullopt;
    XmlReader x(*types);
    if (!x.nextChild() || !x.is(ContentTypes, u"Types"))
        return std::nullopt;
    while (x.nextChild()) {
        if (x.name() == u"Override" && isMainContentType(x.attribute({}, u"ContentType"))) {
            if (const auto name = ResolvePart({}, x.attribute({}, u"PartName").toString()))
                return name;
        }
        x.skip();
    }
    return std::nullopt;
}

} // namespace

bool isWordprocessingML(ZipArchive &zip)
{
    return mainPart(zip).has_value();
}

ReadResult readWordprocessingML(const QByteArray &data)
{
    ZipArchive zip(data);
    if (!zip.isOpen())
        return {{}, zip.error(), {}};
    const std::optional<QString> main = mainPart(zip);
    if (!main)
        return {{}, zip.error().isEmpty() ? QStringLiteral("no WordprocessingML main document") : zip.error(), {}};
    DocxReader reader(zip, *main);
    ReadResult result = reader.run();
    if (!reader.readAgain() || result.error)
        return result;
    return DocxReader(zip, *main, reader.tableShapes()).run();
}

} // namespace formats
