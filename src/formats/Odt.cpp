// OpenDocument text: styles.xml (common styles, defaults, page layouts) and
// content.xml (automatic styles, the body) of a package, or both in one flat
// XML file.
#include "formats/Formats.h"
#include "formats/Props.h"
#include "formats/Readers.h"
#include "formats/Xml.h"
#include "formats/Zip.h"

#include <QHash>
#include <QSet>
#include <array>
#include <functional>

namespace formats {

namespace {

constexpr QStringView Office = u"urn:oasis:names:tc:opendocument:xmlns:office:1.0";
constexpr QStringView Style = u"urn:oasis:names:tc:opendocument:xmlns:style:1.0";
constexpr QStringView Text = u"urn:oasis:names:tc:opendocument:xmlns:text:1.0";
constexpr QStringView Table = u"urn:oasis:names:tc:opendocument:xmlns:table:1.0";
constexpr QStringView Draw = u"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0";
constexpr QStringView Fo = u"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0";
constexpr QStringView Svg = u"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0";
constexpr QStringView XLink = u"http://www.w3.org/1999/xlink";

bool isTextMimeType(QStringView type)
{
    type = type.trimmed();
    return type == u"application/vnd.oasis.opendocument.text" || type == u"application/vnd.oasis.opendocument.text-template";
}

struct OdfStyle {
    QString parent;
    CharProps text;
    std::optional<double> sizePercent; // a font size relative to the parent's
    ParaProps para;
    // Of table, column and cell styles.
    std::optional<int> columnWidth;
    std::optional<quint32> shading;
    std::array<int, 4> borders{}; // by model::Side
    model::CellAlign cellAlign = model::CellAlign::Top;
    int tableAlign = 0, tableLeft = 0;
    QString masterPage; // of a paragraph or table style: the page style that its block starts
};

// A page style: its page layout, the page style of the pages after its
// first (when it is for one page only) and its headers and footers.
struct MasterPage {
    QString layout, next;
    std::vector<model::Furniture> furniture;
    const model::Furniture *find(model::FurnitureKind kind, model::FurniturePages pages) const
    {
        for (const model::Furniture &f : furniture)
            if (f.kind == kind && f.pages == pages)
                return &f;
        return nullptr;
    }
};

struct ListLevel {
    NumberFormat format = NumberFormat::None;
    QString prefix, suffix, bullet;
    int start = 1;
    int displayLevels = 1;
    std::optional<int> leftIndent, firstLineIndent; // for items whose paragraphs state none
};

using ListStyle = std::array<ListLevel, 10>;

// An open text:list: its style, and the list it numbers with: shared by the
// lists nested in it and those that continue it.
struct OpenList {
    QString style;
    int counters = 0;
};

// A length in twips, bounded by a page; nullopt when absent or no length.
std::optional<int> twips(QStringView v)
{
    const std::optional<double> pt = lengthPt(v);
    return pt ? std::optional<int>(twipsFromPt(*pt)) : std::nullopt;
}

NumberFormat odfNumberFormat(QStringView v)
{
    if (v == u"1")
        return NumberFormat::Decimal;
    if (v == u"a")
        return NumberFormat::LowerLetter;
    if (v == u"A")
        return NumberFormat::UpperLetter;
    if (v == u"i")
        return NumberFormat::LowerRoman;
    if (v == u"I")
        return NumberFormat::UpperRoman;
    return NumberFormat::None;
}

class OdtReader {
public:
    static constexpr int MaxSpaces = 10000;

    // zip: the package, for pictures; none for a flat file.
    OdtReader(ReadResult &result, ZipArchive *zip) : m_result(result), m_body(result.document), m_zip(zip) {}
    // Reads one XML part: a package's styles.xml or content.xml, or a flat file.
    void readPart(const QByteArray &data, const QString &name);
    void finish();

private:
    void readFontFaces(XmlReader &x);
    void readStyles(XmlReader &x, bool automatic);
    void readStyle(XmlReader &x, bool automatic, bool isDefault);
    void readListStyle(XmlReader &x, bool automatic, bool outline = false);
    void readTextProperties(XmlReader &x, OdfStyle &s);
    void readParagraphProperties(XmlReader &x, OdfStyle &s);
    void readMasterStyles(XmlReader &x);
    void pageStyleMet(const QString &family, const QString &styleName);
    void useFirstPageStyle();
    void readBlocks(XmlReader &x);
    void readParagraph(XmlReader &x);
    void readInline(XmlReader &x);
    void readInlineContent(XmlReader &x);
    void readList(XmlReader &x);
    void readTable(XmlReader &x);
    void readFrame(XmlReader &x);
    void addText(QStringView t, bool collapse);
    std::optional<QByteArray> imageData(XmlReader &x, QString &name);

    const OdfStyle *findStyle(const QString &family, const QString &name) const;
    const OdfStyle &resolved(QStringView family, QStringView name);
    const OdfStyle &resolve(const QString &family, const QString &name);
    void markListItem();
    void markHeading(int outlineLevel);
    model::Document readStory(XmlReader &x, bool note);
    void readNote(XmlReader &x);
    void problem(const QString &message) { m_problems.add(message); }
    void count(const QString &what) { m_problems.count(what); }

    ReadResult &m_result;
    Builder m_body;
    Builder *m_out = &m_body; // the body's, or that of the story being read
    ZipArchive *m_zip;
    QHash<QString, QString> m_fontFaces;
    // family + '\n' + name -> style; automatic ones are the current part's.
    QHash<QString, OdfStyle> m_common, m_automatic;
    QHash<QString, OdfStyle> m_defaults; // per family
    QHash<QString, OdfStyle> m_resolved;
    // The styles last asked for: a document's paragraphs and spans use a few
    // over and over. Into m_resolved, so cleared whenever it changes.
    struct ResolvedHit {
        QString family, name;
        const OdfStyle *style;
    };
    QList<ResolvedHit> m_resolvedHits;
    QHash<QString, ListStyle> m_listStyles, m_autoListStyles;
    ListStyle m_outlineStyle; // the headings' numbering (text:outline-style)
    QHash<const model::Document *, int> m_outlineLists; // per story: its list of numbered headings 
    QHash<QString, PageProps> m_pageLayouts;
    QHash<QString, MasterPage> m_masterPages;
    QString m_firstMasterPage;        // the first in the file
    std::optional<QString> m_bodyPageStyle; // the one the body's first block names (empty: none), once met
    QSet<QString> m_laterPageStyles;  // those later blocks start

    QList<OpenList> m_lists;
    QList<int> m_modelLists; // per list numbered together: its Document::lists, -1 before its first item
    QHash<QString, int> m_countersByStyle; // the last list of a style, for continue-numbering
    QHash<QString, int> m_countersById;    // lists by xml:id, for continue-list
    bool m_itemLabelPending = false;      // the list item's first paragraph takes its label
    std::optional<int> m_itemStart;

    CharProps m_char; // the properties of the text being read
    std::pair<int, int> m_frameSize; // twips, of the frame being read
    int m_tableDepth = 0;
    bool m_lastSpace = true;
    qsizetype m_pageFieldUnits = 0; // text read as page fields' results so far
    bool m_inStory = false;        // a header's, footer's or note's text is being read
    bool m_noteMarkPending = false; // a note's first paragraph begins with its number
    QString m_textBuffer;           // of the characters being read
    Problems m_problems;
};

void OdtReader::readPart(const QByteArray &data, const QString &name)
{
    XmlReader x(data);
    m_automatic.clear();
    m_autoListStyles.clear();
    m_resolved.clear();
    m_resolvedHits.clear();
    if (!x.nextChild() || x.ns() != Office) {
        if (!m_result.error)
            m_result.error = x.failed() ? QStringLiteral("%1: %2").arg(name, x.error()) : QStringLiteral("%1: not an OpenDocument part").arg(name);
        return;
    }
    while (x.nextChild()) {
        if (x.ns() != Office) {
            x.skip();
            continue;
        }
        const QStringView n = x.name();
        if (n == u"font-face-decls")
            readFontFaces(x);
        else if (n == u"styles")
            readStyles(x, false);
        else if (n == u"automatic-styles")
            readStyles(x, true);
        else if (n == u"master-styles")
            readMasterStyles(x);
        else if (n == u"body") {
            while (x.nextChild())
                (x.ns() == Office && x.name() == u"text") ? readBlocks(x) : x.skip();
        } else
            x.skip();
    }
    m_out->finish();
    if (x.failed()) {
        if (m_result.document.text.isEmpty())
            m_result.error = QStringLiteral("%1: %2").arg(name, x.error());
        else {
            problem(QStringLiteral("%1: %2; the rest was not read").arg(name, x.error()));
            m_result.textLost = true;
        }
    }
}

void OdtReader::finish()
{
    useFirstPageStyle();
    m_result.problems = m_problems.list();
    m_result.notKept = m_problems.notKept();
}

// The block starting with a paragraph or table of the style: the body's
// first block gives the first page's page style, later ones start others.
void OdtReader::pageStyleMet(const QString &family, const QString &styleName)
{
    if (m_inStory)
        return;
    const OdfStyle *style = findStyle(family, styleName);
    const QString master = style ? style->masterPage : QString();
    if (!m_bodyPageStyle)
        m_bodyPageStyle = master;
    else if (!master.isEmpty())
        m_laterPageStyles.insert(master);
}

// The model's page and headers and footers: those of the first page's page
// style. One for the first page only whose next style is another (as
// LibreOffice's "First Page") gives the first page's header and footer, the
// next one those of the pages after it. Other page styles' headers and
// footers that the body uses and that differ are not kept.
void OdtReader::useFirstPageStyle()
{
    QString name = m_bodyPageStyle.value_or(QString());
    if (!m_masterPages.contains(name))
        name = m_masterPages.contains(QStringLiteral("Standard")) ? QStringLiteral("Standard") : m_firstMasterPage;
    const auto first = m_masterPages.constFind(name);
    if (first == m_masterPages.constEnd())
        return;
    model::Document &doc = m_result.document;
    doc.page = toModel(m_pageLayouts.value(first->layout));
    const auto next = first->next == name ? m_masterPages.constEnd() : m_masterPages.constFind(first->next);
    auto countAs = [this](model::FurnitureKind kind) { count(kind == model::FurnitureKind::Header ? NotKept::Headers : NotKept::Footers); };
    if (next == m_masterPages.constEnd()) {
        doc.furniture = first->furniture;
    } else {
        doc.titlePage = true;
        for (const model::FurnitureKind kind : {model::FurnitureKind::Header, model::FurnitureKind::Footer}) {
            const model::Furniture *own = first->find(kind, model::FurniturePages::First);
            if (!own)
                own = first->find(kind, model::FurniturePages::All);
            if (own) {
                doc.furniture.push_back(*own);
                doc.furniture.back().pages = model::FurniturePages::First;
            }
        }
        for (const model::Furniture &f : next->furniture) {
            // The next style's own first page is the second page, which the
            // model gives no header of its own.
            if (f.pages == model::FurniturePages::First)
                countAs(f.kind);
            else
                doc.furniture.push_back(f);
        }
    }
    doc.facingPages = doc.story(model::FurnitureKind::Header, model::FurniturePages::Left)
        || doc.story(model::FurnitureKind::Footer, model::FurniturePages::Left);
    doc.titlePage = doc.titlePage || doc.story(model::FurnitureKind::Header, model::FurniturePages::First)
        || doc.story(model::FurnitureKind::Footer, model::FurniturePages::First);
    for (const QString &later : std::as_const(m_laterPageStyles)) {
        const auto it = m_masterPages.constFind(later);
        if (later == name || it == m_masterPages.constEnd() || (next != m_masterPages.constEnd() && later == first->next))
            continue;
        for (const model::Furniture &f : it->furniture) {
            const model::Document *kept = doc.story(f.kind, f.pages);
            if (!kept || !(*kept == f.story))
                countAs(f.kind);
        }
    }
}

void OdtReader::readFontFaces(XmlReader &x)
{
    while (x.nextChild()) {
        if (x.is(Style, u"font-face")) {
            QString family = x.attribute(Svg, u"font-family").toString();
            if (family.size() >= 2 && (family.startsWith(u'\'') || family.startsWith(u'"')))
                family = family.mid(1, family.size() - 2);
            m_fontFaces.insert(x.attribute(Style, u"name").toString(), family);
        }
        x.skip();
    }
}

void OdtReader::readStyles(XmlReader &x, bool automatic)
{
    while (x.nextChild()) {
        if (x.is(Style, u"style"))
            readStyle(x, automatic, false);
        else if (x.is(Style, u"default-style"))
            readStyle(x, automatic, true);
        else if (x.is(Text, u"list-style"))
            readListStyle(x, automatic);
        else if (x.is(Text, u"outline-style"))
            readListStyle(x, automatic, true);
        else if (x.is(Text, u"notes-configuration")) {
            // How notes are numbered; text:start-value counts from 0.
            model::NoteNumbering &n = x.attribute(Text, u"note-class") == u"endnote" ? m_result.document.endnoteNumbering
                                                                                    : m_result.document.footnoteNumbering;
            if (x.hasAttribute(Style, u"num-format")) {
                const QStringView f = x.attribute(Style, u"num-format");
                n.style = f == u"a" ? model::NoteStyle::LowerLetter
                    : f == u"A"     ? model::NoteStyle::UpperLetter
                    : f == u"i"     ? model::NoteStyle::LowerRoman
                    : f == u"I"     ? model::NoteStyle::UpperRoman
                    : f.startsWith(u'*') ? model::NoteStyle::Chicago // "*, dagger, ..."
                                         : model::NoteStyle::Decimal;
            }
            if (x.hasAttribute(Text, u"start-value"))
                n.start = qBound(1, x.attribute(Text, u"start-value").toInt() + 1, model::kMaxNoteStart);
            x.skip();
        } else if (x.is(Style, u"page-layout")) {
            const QString name = x.attribute(Style, u"name").toString();
            PageProps p;
            while (x.nextChild()) {
                if (x.is(Style, u"page-layout-properties")) {
                    p.widthPt = lengthPt(x.attribute(Fo, u"page-width"));
                    p.heightPt = lengthPt(x.attribute(Fo, u"page-height"));
                    p.marginLeftPt = lengthPt(x.attribute(Fo, u"margin-left"));
                    p.marginRightPt = lengthPt(x.attribute(Fo, u"margin-right"));
                    p.marginTopPt = lengthPt(x.attribute(Fo, u"margin-top"));
                    p.marginBottomPt = lengthPt(x.attribute(Fo, u"margin-bottom"));
                    p.landscape = x.attribute(Style, u"print-orientation") == u"landscape";
                }
                x.skip();
            }
            m_pageLayouts.insert(name, p);
        } else
            x.skip();
    }
}

void OdtReader::readStyle(XmlReader &x, bool automatic, bool isDefault)
{
    const QString family = x.attribute(Style, u"family").toString();
    const QString name = x.attribute(Style, u"name").toString();
    OdfStyle s;
    s.parent = x.attribute(Style, u"parent-style-name").toString();
    s.masterPage = x.attribute(Style, u"master-page-name").toString();
    while (x.nextChild()) {
        if (x.is(Style, u"text-properties")) {
            readTextProperties(x, s);
        } else if (x.is(Style, u"paragraph-properties")) {
            readParagraphProperties(x, s);
        } else if (x.is(Style, u"table-column-properties")) {
            s.columnWidth = twips(x.attribute(Style, u"column-width"));
            x.skip();
        } else if (x.is(Style, u"table-cell-properties")) {
            if (const QStringView v = x.attribute(Fo, u"background-color"); !v.isEmpty())
                s.shading = hexColour(v);
            // A double line's width is that of one of its lines, as RTF
            // states it: the first of its line widths.
            auto border = [&](QStringView side) {
                const QStringView line = x.attribute(Fo, side);
                const QString widthsName = QStringLiteral("border-line-width") + side.mid(6).toString(); // "", "-top"...
                const QStringView widths = x.attribute(Style, widthsName);
                if (line.contains(u"double") && !widths.isEmpty())
                    if (const std::optional<double> pt = lengthPt(widths.split(u' ', Qt::SkipEmptyParts).value(0)); pt && *pt > 0)
                        return qBound(1, twipsFromPt(*pt), 255);
                return borderTwips(line);
            };
            const int all = border(u"border");
            static const QStringView sides[] = {u"border-top", u"border-left", u"border-bottom", u"border-right"};
            for (int k = 0; k < 4; ++k)
                s.borders[size_t(k)] = x.hasAttribute(Fo, sides[k]) ? border(sides[k]) : all;
            const QStringView v = x.attribute(Style, u"vertical-align");
            s.cellAlign = v == u"middle" ? model::CellAlign::Center : v == u"bottom" ? model::CellAlign::Bottom : model::CellAlign::Top;
            x.skip();
        } else if (x.is(Style, u"table-properties")) {
            const QStringView v = x.attribute(Table, u"align");
            s.tableAlign = v == u"center" ? 1 : v == u"right" ? 2 : 0;
            s.tableLeft = twips(x.attribute(Fo, u"margin-left")).value_or(0);
            x.skip();
        } else {
            x.skip();
        }
    }
    if (isDefault)
        m_defaults.insert(family, s);
    else if (!name.isEmpty())
        (automatic ? m_automatic : m_common).insert(family + u'\n' + name, s);
}

void OdtReader::readTextProperties(XmlReader &x, OdfStyle &s)
{
    CharProps &p = s.text;
    if (const QStringView v = x.attribute(Fo, u"font-weight"); !v.isEmpty())
        p.bold = v == u"bold" || v.toInt() >= 600;
    if (const QStringView v = x.attribute(Fo, u"font-style"); !v.isEmpty())
        p.italic = v == u"italic" || v == u"oblique";
    if (const QStringView v = x.attribute(Style, u"text-underline-style"); !v.isEmpty()) {
        const QStringView type = x.attribute(Style, u"text-underline-type");
        const QStringView width = x.attribute(Style, u"text-underline-width");
        if (v == u"none" || type == u"none")
            p.underline = UnderlineStyle::None;
        else if (type == u"double")
            p.underline = UnderlineStyle::Double;
        else if (v == u"dotted")
            p.underline = UnderlineStyle::Dotted;
        else if (v == u"dash" || v == u"long-dash")
            p.underline = UnderlineStyle::Dash;
        else if (v == u"dot-dash")
            p.underline = UnderlineStyle::DashDot;
        else if (v == u"dot-dot-dash")
            p.underline = UnderlineStyle::DashDotDot;
        else if (v == u"wave")
            p.underline = UnderlineStyle::Wave;
        else if (width == u"bold" || width == u"thick")
            p.underline = UnderlineStyle::Thick;
        else if (x.attribute(Style, u"text-underline-mode") == u"skip-white-space")
            p.underline = UnderlineStyle::Words;
        else
            p.underline = UnderlineStyle::Single;
    }
    if (const QStringView v = x.attribute(Style, u"text-line-through-style"); !v.isEmpty()) {
        const bool on = v != u"none";
        const bool twice = x.attribute(Style, u"text-line-through-type") == u"double";
        p.strike = on && !twice;
        p.doubleStrike = on && twice;
    }
    if (const QStringView v = x.attribute(Style, u"text-position"); !v.isEmpty()) {
        const QStringView first = v.split(u' ').constFirst();
        if (first == u"super")
            p.vertical = VerticalPosition::Super;
        else if (first == u"sub")
            p.vertical = VerticalPosition::Sub;
        else {
            const double percent = first.endsWith(u'%') ? first.chopped(1).toDouble() : 0;
            p.vertical = percent > 0 ? VerticalPosition::Super : percent < 0 ? VerticalPosition::Sub : VerticalPosition::Normal;
        }
    }
    if (const QStringView v = x.attribute(Fo, u"font-variant"); !v.isEmpty())
        p.smallCaps = v == u"small-caps";
    if (const QStringView v = x.attribute(Fo, u"text-transform"); !v.isEmpty())
        p.allCaps = v == u"uppercase";
    if (const QStringView v = x.attribute(Text, u"display"); !v.isEmpty())
        p.hidden = v == u"none";
    if (const QStringView v = x.attribute(Style, u"font-name"); !v.isEmpty()) {
        const QString face = v.toString();
        p.font = m_fontFaces.value(face, face);
    } else if (const QStringView f = x.attribute(Fo, u"font-family"); !f.isEmpty()) {
        QString family = f.toString();
        if (family.size() >= 2 && (family.startsWith(u'\'') || family.startsWith(u'"')))
            family = family.mid(1, family.size() - 2);
        p.font = family;
    }
    if (const QStringView v = x.attribute(Fo, u"font-size"); !v.isEmpty()) {
        if (v.endsWith(u'%')) {
            bool ok = false;
            const double percent = v.chopped(1).toDouble(&ok);
            if (ok && percent > 0 && percent < 10000)
                s.sizePercent = percent;
        } else if (const auto pt = lengthPt(v); pt && *pt > 0 && *pt < 2000) {
            p.sizePt = *pt;
        }
    }
    if (const QStringView v = x.attribute(Fo, u"color"); !v.isEmpty())
        if (const auto c = hexColour(v))
            p.color = Colour{*c};
    if (x.attribute(Style, u"use-window-font-color") == u"true")
        p.color = Colour{};
    if (const QStringView v = x.attribute(Fo, u"background-color"); !v.isEmpty())
        p.background = v == u"transparent" ? Colour{} : Colour{hexColour(v)};
    x.skip();
}

void OdtReader::readParagraphProperties(XmlReader &x, OdfStyle &s)
{
    ParaProps &p = s.para;
    if (const QStringView v = x.attribute(Fo, u"text-align"); !v.isEmpty()) {
        if (v == u"center")
            p.alignment = model::Alignment::Center;
        else if (v == u"end" || v == u"right")
            p.alignment = model::Alignment::Right;
        else if (v == u"justify")
            p.alignment = model::Alignment::Justify;
        else
            p.alignment = model::Alignment::Left;
    }
    overlay(p.leftIndent, twips(x.attribute(Fo, u"margin-left")));
    overlay(p.rightIndent, twips(x.attribute(Fo, u"margin-right")));
    overlay(p.firstLineIndent, twips(x.attribute(Fo, u"text-indent")));
    overlay(p.spaceBefore, twips(x.attribute(Fo, u"margin-top")));
    overlay(p.spaceAfter, twips(x.attribute(Fo, u"margin-bottom")));
    if (const QStringView v = x.attribute(Fo, u"line-height"); v.endsWith(u'%')) {
        bool ok = false;
        const double percent = v.chopped(1).toDouble(&ok);
        if (ok && std::isfinite(percent))
            p.lineSpacing = {model::LineRule::Multiple, int(qBound(0.0, percent * 2.4, double(model::kMaxTwips)))};
    } else if (v == u"normal") {
        p.lineSpacing = {model::LineRule::Auto, 0};
    } else if (const auto exact = twips(v)) {
        p.lineSpacing = {model::LineRule::Exactly, *exact};
    } else if (const auto least = twips(x.attribute(Style, u"line-height-at-least"))) {
        p.lineSpacing = {model::LineRule::AtLeast, *least};
    }
    if (const QStringView v = x.attribute(Fo, u"break-before"); !v.isEmpty())
        p.pageBreakBefore = v == u"page";
    if (const QStringView v = x.attribute(Fo, u"keep-with-next"); !v.isEmpty())
        p.keepWithNext = v == u"always";
    if (const QStringView v = x.attribute(Fo, u"keep-together"); !v.isEmpty())
        p.keepTogether = v == u"always";
    while (x.nextChild()) {
        if (x.is(Style, u"tab-stops")) {
            QList<model::TabStop> tabs;
            while (x.nextChild()) {
                if (x.is(Style, u"tab-stop")) {
                    model::TabStop t;
                    t.position = twips(x.attribute(Style, u"position")).value_or(0);
                    const QStringView type = x.attribute(Style, u"type");
                    t.kind = type == u"center" ? model::TabKind::Center
                        : type == u"right" ? model::TabKind::Right
                        : type == u"char" ? model::TabKind::Decimal : model::TabKind::Left;
                    const QStringView leader = x.attribute(Style, u"leader-text");
                    const QStringView leaderStyle = x.attribute(Style, u"leader-style");
                    t.leader = leader == u"." ? model::TabLeader::Dots
                        : leader == u"-" ? model::TabLeader::Hyphens
                        : leader == u"_" ? model::TabLeader::Underline
                        : leader == u"=" ? model::TabLeader::Equals
                        : leader == u"\u00B7" ? model::TabLeader::MiddleDots
                        : leaderStyle == u"dotted" ? model::TabLeader::Dots
                        : leaderStyle == u"solid" ? model::TabLeader::Underline
                        : leaderStyle == u"dash" ? model::TabLeader::Hyphens : model::TabLeader::None;
                    tabs.append(t);
                }
                x.skip();
            }
            p.tabs = tabs;
        } else {
            x.skip();
        }
    }
}

void OdtReader::readListStyle(XmlReader &x, bool automatic, bool outline)
{
    const QString name = x.attribute(Style, u"name").toString();
    ListStyle levels;
    while (x.nextChild()) {
        const bool number = x.is(Text, outline ? u"outline-level-style" : u"list-level-style-number");
        const bool bullet = x.is(Text, u"list-level-style-bullet");
        const int level = x.attribute(Text, u"level").toInt();
        if ((number || bullet) && level >= 1 && level <= 10) {
            ListLevel &l = levels[level - 1];
            if (number) {
                l.format = odfNumberFormat(x.attribute(Style, u"num-format"));
                l.prefix = x.attribute(Style, u"num-prefix").toString();
                l.suffix = x.attribute(Style, u"num-suffix").toString();
                if (x.hasAttribute(Text, u"start-value"))
                    l.start = x.attribute(Text, u"start-value").toInt();
                if (x.hasAttribute(Text, u"display-levels"))
                    l.displayLevels = qBound(1, x.attribute(Text, u"display-levels").toInt(), level);
            } else {
                l.format = NumberFormat::Bullet;
                l.bullet = x.attribute(Text, u"bullet-char").toString();
            }
            // The items' indents: the label's place and width, or, as
            // LibreOffice writes them, the label alignment's margins.
            while (x.nextChild()) {
                if (x.is(Style, u"list-level-properties")) {
                    const std::optional<int> before = twips(x.attribute(Text, u"space-before"));
                    const std::optional<int> width = twips(x.attribute(Text, u"min-label-width"));
                    if (before || width) {
                        l.leftIndent = before.value_or(0) + width.value_or(0);
                        l.firstLineIndent = -width.value_or(0);
                    }
                    while (x.nextChild()) {
                        if (x.is(Style, u"list-level-label-alignment")) {
                            overlay(l.leftIndent, twips(x.attribute(Fo, u"margin-left")));
                            overlay(l.firstLineIndent, twips(x.attribute(Fo, u"text-indent")));
                        }
                        x.skip();
                    }
                } else {
                    x.skip();
                }
            }
            continue;
        }
        x.skip();
    }
    if (outline)
        m_outlineStyle = levels;
    else
        (automatic ? m_autoListStyles : m_listStyles).insert(name, levels);
}

void OdtReader::readMasterStyles(XmlReader &x)
{
    while (x.nextChild()) {
        if (!x.is(Style, u"master-page")) {
            x.skip();
            continue;
        }
        const QString name = x.attribute(Style, u"name").toString();
        if (m_masterPages.contains(name)) {
            x.skip();
            continue;
        }
        if (m_masterPages.isEmpty())
            m_firstMasterPage = name;
        MasterPage &m = m_masterPages[name];
        m.layout = x.attribute(Style, u"page-layout-name").toString();
        m.next = x.attribute(Style, u"next-style-name").toString();
        // Its headers and footers: for every page, left pages and the first page.
        while (x.nextChild()) {
            const QStringView n = x.name();
            const bool header = n.startsWith(u"header"), footer = n.startsWith(u"footer");
            const QStringView variant = n.mid(6);
            if (x.ns() != Style || !(header || footer) || !(variant.isEmpty() || variant == u"-left" || variant == u"-first")
                || x.attribute(Style, u"display") == u"false") {
                x.skip();
                continue;
            }
            model::Furniture f;
            f.kind = header ? model::FurnitureKind::Header : model::FurnitureKind::Footer;
            f.pages = variant == u"-left" ? model::FurniturePages::Left
                : variant == u"-first" ? model::FurniturePages::First : model::FurniturePages::All;
            f.story = readStory(x, false);
            if (!m.find(f.kind, f.pages))
                m.furniture.push_back(std::move(f));
        }
    }
}

const OdfStyle *OdtReader::findStyle(const QString &family, const QString &name) const
{
    const QString key = family + u'\n' + name;
    if (const auto it = m_automatic.constFind(key); it != m_automatic.constEnd())
        return &*it;
    if (const auto it = m_common.constFind(key); it != m_common.constEnd())
        return &*it;
    return nullptr;
}

// The style laid over its parents and the family's default style.
const OdfStyle &OdtReader::resolved(QStringView family, QStringView name)
{
    for (const ResolvedHit &h : std::as_const(m_resolvedHits))
        if (h.name == name && h.family == family)
            return *h.style;
    const qsizetype known = m_resolved.size();
    const OdfStyle &style = resolve(family.toString(), name.toString());
    if (m_resolved.size() != known || m_resolvedHits.size() >= 8)
        m_resolvedHits.clear();
    m_resolvedHits.append({family.toString(), name.toString(), &style});
    return style;
}

const OdfStyle &OdtReader::resolve(const QString &family, const QString &name)
{
    const QString key = family + u'\n' + name;
    if (const auto it = m_resolved.constFind(key); it != m_resolved.constEnd())
        return *it;
    QList<const OdfStyle *> chain;
    QSet<const OdfStyle *> seen;
    for (QString at = name; !at.isEmpty();) {
        const OdfStyle *s = findStyle(family, at);
        if (!s) {
            problem(QStringLiteral("styles: no %1 style \"%2\"").arg(family, at));
            break;
        }
        if (seen.contains(s)) {
            problem(QStringLiteral("styles: \"%1\" is its own parent").arg(at));
            break;
        }
        seen.insert(s);
        chain.append(s);
        at = s->parent;
    }
    OdfStyle r;
    if (family == u"paragraph") {
        const OdfStyle d = m_defaults.value(QStringLiteral("paragraph"));
        r.text = d.text;
        r.para = d.para;
    }
    for (qsizetype k = chain.size() - 1; k >= 0; --k) {
        r.text.overlay(chain[k]->text);
        r.para.overlay(chain[k]->para);
        if (chain[k]->sizePercent) {
            if (r.text.sizePt)
                r.text.sizePt = *r.text.sizePt * *chain[k]->sizePercent / 100;
            else
                r.sizePercent = r.sizePercent.value_or(100) * *chain[k]->sizePercent / 100;
        }
    }
    return *m_resolved.insert(key, r);
}

void OdtReader::readBlocks(XmlReader &x)
{
    while (x.nextChild()) {
        const QStringView n = x.name();
        if (x.ns() == Text) {
            if (n == u"p" || n == u"h")
                readParagraph(x);
            else if (n == u"list")
                readList(x);
            else if (n == u"section" || n == u"index-body" || n == u"index-title" || n == u"table-of-content"
                     || n == u"alphabetical-index" || n == u"illustration-index" || n == u"table-index"
                     || n == u"object-index" || n == u"user-index" || n == u"bibliography" || n == u"change-start"
                     || n == u"numbered-paragraph")
                readBlocks(x);
            else
                x.skip(); // declarations, tracked changes (their deleted text), soft page breaks
        } else if (x.ns() == Table && n == u"table") {
            readTable(x);
        } else if (x.ns() == Draw) {
            readFrame(x);
        } else {
            x.skip();
        }
    }
}

// The model's list of a list style.
model::List modelList(const ListStyle &style)
{
    model::List list;
    for (int k = 0; k < model::kListLevels; ++k) {
        const ListLevel &l = style[k];
        model::ListLevel level = listLevel(l.format, l.start, l.prefix, l.suffix, l.bullet);
        // The numbers of the levels above that the label shows, each
        // followed by a full stop, as word processors join them.
        if (level.style != model::ListStyle::Bullet)
            for (int above = k + 1 - qBound(1, l.displayLevels, k + 1); above < k; ++above)
                level.above.append(model::LevelNumber{above, QStringLiteral(".")});
        list.levels.append(level);
    }
    return list;
}

// A heading outside any list, numbered when its outline level has a number
// (text:outline-style): an item of the story's list of headings.
void OdtReader::markHeading(int outlineLevel)
{
    if (outlineLevel < 1 || outlineLevel > model::kListLevels || !m_lists.isEmpty())
        return;
    const ListLevel &l = m_outlineStyle[size_t(outlineLevel - 1)];
    if (l.format == NumberFormat::None || l.format == NumberFormat::Bullet)
        return;
    // A story read later may sit where an earlier one did: its index is
    // checked against the story's own lists.
    model::Document &doc = m_out->document();
    const model::List headings = modelList(m_outlineStyle);
    int index = m_outlineLists.value(&doc, -1);
    if (index < 0 || index >= doc.lists.size() || doc.lists.at(index) != headings) {
        doc.lists.append(headings);
        index = int(doc.lists.size() - 1);
        m_outlineLists.insert(&doc, index);
    }
    m_out->setList(index, outlineLevel - 1);
}

// The open paragraph as an item of the innermost open list, in the model's
// list made from the list style on the first item.
void OdtReader::markListItem()
{
    if (m_lists.isEmpty())
        return;
    const int level = qMin<int>(m_lists.size(), model::kListLevels) - 1;
    // The style of the outermost list that names one governs the whole list.
    QString styleName;
    for (const OpenList &l : std::as_const(m_lists))
        if (!l.style.isEmpty()) {
            styleName = l.style;
            break;
        }
    const auto autoIt = m_autoListStyles.constFind(styleName);
    const ListStyle *style = autoIt != m_autoListStyles.constEnd() ? &*autoIt : nullptr;
    if (!style)
        if (const auto it = m_listStyles.constFind(styleName); it != m_listStyles.constEnd())
            style = &*it;
    // A level that shows no label makes no list item.
    if (!style || ((*style)[level].format == NumberFormat::None && (*style)[level].prefix.isEmpty()
                   && (*style)[level].suffix.isEmpty()))
        return;
    model::Document &doc = m_out->document();
    int &index = m_modelLists[m_lists.last().counters];
    if (index < 0 || m_itemStart) {
        model::List list;
        if (index >= 0) {
            list = doc.lists.at(index);
        } else {
            list = modelList(*style);
        }
        // An item that starts again at a number starts a list of its own.
        if (m_itemStart)
            list.levels[level].start = qBound(0, *m_itemStart, model::kMaxListStart);
        doc.lists.append(list);
        index = int(doc.lists.size() - 1);
    }
    m_out->setList(index, level, (*style)[level].leftIndent, (*style)[level].firstLineIndent);
}

void OdtReader::readList(XmlReader &x)
{
    OpenList list;
    list.style = x.attribute(Text, u"style-name").toString();
    const QString id = x.attribute(u"http://www.w3.org/XML/1998/namespace", u"id").toString();
    if (!m_lists.isEmpty()) {
        list.counters = m_lists.last().counters;
    } else {
        const QString continues = x.attribute(Text, u"continue-list").toString();
        if (!continues.isEmpty() && m_countersById.contains(continues))
            list.counters = m_countersById.value(continues);
        else if (x.attribute(Text, u"continue-numbering") == u"true" && m_countersByStyle.contains(list.style))
            list.counters = m_countersByStyle.value(list.style);
        else {
            list.counters = int(m_modelLists.size());
            m_modelLists.append(-1);
        }
        m_countersByStyle.insert(list.style, list.counters);
        if (!id.isEmpty())
            m_countersById.insert(id, list.counters);
    }
    m_lists.append(list);
    while (x.nextChild()) {
        const bool header = x.is(Text, u"list-header");
        if (x.is(Text, u"list-item") || header) {
            m_itemLabelPending = !header;
            m_itemStart.reset();
            if (x.hasAttribute(Text, u"start-value"))
                m_itemStart = x.attribute(Text, u"start-value").toInt();
            readBlocks(x);
            m_itemLabelPending = false;
        } else {
            x.skip();
        }
    }
    m_lists.removeLast();
}

// A table as the model's, with its columns' widths, cells spanning columns
// and rows, shading and vertical alignment. A table inside a table's cell,
// or in a text box within a paragraph, gives its cells' paragraphs to the
// place that holds it.
void OdtReader::readTable(XmlReader &x)
{
    const bool own = m_tableDepth == 0 && !m_out->inParagraph();
    if (!own)
        count(NotKept::NestedTables);
    pageStyleMet(QStringLiteral("table"), x.attribute(Table, u"style-name").toString());
    const OdfStyle *tableStyle = findStyle(QStringLiteral("table"), x.attribute(Table, u"style-name").toString());
    const int left = tableStyle ? tableStyle->tableLeft : 0, align = tableStyle ? tableStyle->tableAlign : 0;
    ++m_tableDepth;
    TableBuilder table(*m_out);
    QList<int> edges;            // column edges from the table's left edge
    QList<int> down, downSpan;   // per column: rows still covered by a cell above, its width in columns
    auto edge = [&](int column) { return left + (column <= edges.size() ? edges.at(column - 1) : column * 1440); };
    std::function<void()> rows = [&] {
        while (x.nextChild()) {
            if (x.ns() != Table) {
                x.skip();
                continue;
            }
            const QStringView n = x.name();
            if (n == u"table-column") {
                const OdfStyle *col = findStyle(QStringLiteral("table-column"), x.attribute(Table, u"style-name").toString());
                const int width = col && col->columnWidth ? qMax(0, *col->columnWidth) : 1440;
                const int repeat = x.hasAttribute(Table, u"number-columns-repeated")
                    ? qBound(1, x.attribute(Table, u"number-columns-repeated").toInt(), model::kMaxCells) : 1;
                for (int k = 0; k < repeat && edges.size() < model::kMaxCells; ++k)
                    edges.append((edges.isEmpty() ? 0 : edges.last()) + width);
                x.skip();
            } else if (n == u"table-columns" || n == u"table-header-columns" || n == u"table-column-group" || n == u"table-rows"
                       || n == u"table-header-rows" || n == u"table-row-group") {
                rows();
            } else if (n == u"table-row") {
                if (own)
                    table.beginRow(left, align);
                int column = 0;
                int covered = 0; // covered cells that belong to the cell just made
                while (x.nextChild()) {
                    const bool isCell = x.is(Table, u"table-cell");
                    if (!isCell && !x.is(Table, u"covered-table-cell")) {
                        x.skip();
                        continue;
                    }
                    if (down.size() <= column) {
                        down.resize(column + 1);
                        downSpan.resize(column + 1);
                    }
                    if (!isCell && covered > 0) {
                        // Part of the cell to its left, which spans it.
                        --covered;
                        ++column;
                        x.skip();
                        continue;
                    }
                    int span = 1;
                    model::Merge vertical = model::Merge::None;
                    if (isCell) {
                        span = x.hasAttribute(Table, u"number-columns-spanned")
                            ? qBound(1, x.attribute(Table, u"number-columns-spanned").toInt(), model::kMaxCells) : 1;
                        const int rowsSpanned = x.hasAttribute(Table, u"number-rows-spanned")
                            ? qBound(1, x.attribute(Table, u"number-rows-spanned").toInt(), 1 << 16) : 1;
                        if (rowsSpanned > 1) {
                            vertical = model::Merge::First;
                            down[column] = rowsSpanned - 1;
                            downSpan[column] = span;
                        }
                    } else if (down[column] > 0) {
                        // Part of the cell above, which spans this row.
                        --down[column];
                        span = qMax(1, downSpan[column]);
                        vertical = model::Merge::Continue;
                    }
                    covered = span - 1;
                    // A covered cell under one merged down has the style of its own part.
                    const OdfStyle *cellStyle = findStyle(QStringLiteral("table-cell"), x.attribute(Table, u"style-name").toString());
                    if (own)
                        table.beginCell();
                    if (isCell)
                        readBlocks(x);
                    else
                        x.skip();
                    column += 1;
                    if (own)
                        table.endCell(edge(column + covered), model::Merge::None, vertical,
                                      cellStyle ? cellStyle->cellAlign : model::CellAlign::Top, cellStyle ? cellStyle->shading : std::nullopt,
                                      cellStyle ? cellStyle->borders : std::array<int, 4>{});
                }
            } else {
                x.skip();
            }
        }
    };
    rows();
    --m_tableDepth;
    if (own)
        table.finish();
}

void OdtReader::readFrame(XmlReader &x)
{
    if (x.is(Draw, u"frame"))
        m_frameSize = {twips(x.attribute(Svg, u"width")).value_or(0), twips(x.attribute(Svg, u"height")).value_or(0)};
    // A frame's images are the same picture in other formats (an SVG and a
    // PNG of it): one of them is kept.
    QList<QByteArray> images;
    QStringList names;
    int missing = 0; // images without data, one picture not kept unless another is its copy
    while (x.nextChild()) {
        if (x.is(Draw, u"text-box")) {
            const CharProps saved = m_char;
            const bool lastSpace = m_lastSpace;
            const bool pending = m_itemLabelPending;
            QList<OpenList> lists;
            lists.swap(m_lists);
            m_itemLabelPending = false;
            readBlocks(x);
            m_lists.swap(lists);
            m_itemLabelPending = pending;
            m_char = saved;
            m_lastSpace = lastSpace;
        } else if (x.is(Draw, u"image")) {
            QString name;
            if (std::optional<QByteArray> data = imageData(x, name); !data)
                ++missing;
            else if (images.size() < 8) {
                images.append(std::move(*data));
                names.append(name);
            }
        } else if (x.ns() == Draw || x.ns() == u"urn:oasis:names:tc:opendocument:xmlns:dr3d:1.0") {
            readFrame(x);
        } else {
            x.skip();
        }
    }
    if (images.isEmpty() && missing > 0)
        count(NotKept::Pictures);
    if (!images.isEmpty()) {
        const qsizetype k = bestAlternative(images);
        if (keepPicture(*m_out, m_problems, images.at(k), names.at(k), m_frameSize.first, m_frameSize.second, m_char))
            m_lastSpace = false;
    }
}

// A picture's data: an entry of the package, or base64 data (in a flat
// file, or a copy beside a link); nullopt when it has none. A picture only
// linked to a file outside the package is never fetched.
std::optional<QByteArray> OdtReader::imageData(XmlReader &x, QString &name)
{
    const QString href = x.attribute(XLink, u"href").toString();
    name = href;
    const std::optional<QString> entry = m_zip && !href.contains(u':') ? ResolvePart({}, href) : std::nullopt;
    if (entry) {
        std::optional<QByteArray> data;
        if (!m_zip->contains(*entry))
            problem(QStringLiteral("a picture's data is missing: \"%1\"").arg(href));
        else if (!(data = m_zip->read(*entry)) && !m_result.error)
            m_result.error = m_zip->error();
        x.skip();
        return data;
    }
    std::optional<QByteArray> data;
    while (x.nextChild()) {
        if (x.is(Office, u"binary-data") && !data) {
            name = QStringLiteral("binary data");
            data = QByteArray::fromBase64(x.text().toLatin1());
        } else {
            x.skip();
        }
    }
    if (data)
        return data;
    if (!href.isEmpty())
        problem(QStringLiteral("a picture linked to a file outside the document is not read: \"%1\"").arg(href));
    return std::nullopt;
}

// A footnote or endnote: its reference in the text, superscript, its body a
// story. A citation with a label of its own is that text before the
// reference, which then shows no number.
void OdtReader::readNote(XmlReader &x)
{
    const bool endnote = x.attribute(Text, u"note-class") == u"endnote";
    if (m_inStory) {
        // The model's stories hold no notes.
        count(endnote ? NotKept::Endnotes : NotKept::Footnotes);
        x.skip();
        return;
    }
    model::Note note;
    note.kind = endnote ? model::NoteKind::Endnote : model::NoteKind::Footnote;
    QString label;
    while (x.nextChild()) {
        if (x.is(Text, u"note-citation")) {
            label = x.attribute(Text, u"label").toString();
            note.numbered = label.isEmpty();
            x.skip();
        } else if (x.is(Text, u"note-body")) {
            note.story = readStory(x, note.numbered);
        } else {
            x.skip();
        }
    }
    CharProps reference = m_char;
    reference.vertical = VerticalPosition::Super;
    if (!label.isEmpty()) {
        m_out->addText(label, reference);
        m_lastSpace = false;
    }
    m_out->addNote(std::move(note), reference);
    m_lastSpace = false;
}

// The blocks of the current element as a story of their own; the body's
// reading goes on as it was. A numbered note's first paragraph begins
// with its number, as word processors show it.
model::Document OdtReader::readStory(XmlReader &x, bool note)
{
    model::Document story;
    Builder builder(story);
    Builder *const out = std::exchange(m_out, &builder);
    const QList<OpenList> lists = std::exchange(m_lists, {});
    const QList<int> modelLists = std::exchange(m_modelLists, {});
    const QHash<QString, int> byStyle = std::exchange(m_countersByStyle, {}), byId = std::exchange(m_countersById, {});
    const bool labelPending = std::exchange(m_itemLabelPending, false);
    const std::optional<int> itemStart = std::exchange(m_itemStart, std::nullopt);
    const CharProps chars = m_char;
    const bool lastSpace = m_lastSpace, inStory = std::exchange(m_inStory, true);
    const int tableDepth = std::exchange(m_tableDepth, 0);
    m_noteMarkPending = note;
    readBlocks(x);
    m_noteMarkPending = false;
    builder.finish();
    m_out = out;
    m_lists = lists;
    m_modelLists = modelLists;
    m_countersByStyle = byStyle;
    m_countersById = byId;
    m_itemLabelPending = labelPending;
    m_itemStart = itemStart;
    m_char = chars;
    m_lastSpace = lastSpace;
    m_inStory = inStory;
    m_tableDepth = tableDepth;
    return story;
}

void OdtReader::readParagraph(XmlReader &x)
{
    pageStyleMet(QStringLiteral("paragraph"), x.attribute(Text, u"style-name").toString());
    const OdfStyle &style = resolved(u"paragraph", x.attribute(Text, u"style-name"));
    ParaProps props = style.para;
    // Tab stops count from the paragraph's indent, as LibreOffice writes them.
    if (props.tabs && props.leftIndent)
        for (model::TabStop &t : *props.tabs)
            t.position += *props.leftIndent;
    const bool heading = x.name() == u"h";
    const int outlineLevel = heading && x.attribute(Text, u"is-list-header") != u"true" ? x.attribute(Text, u"outline-level").toInt() : 0;
    m_out->beginParagraph(props);
    if (m_itemLabelPending) {
        m_itemLabelPending = false;
        markListItem();
    } else if (outlineLevel > 0) {
        markHeading(outlineLevel);
    }
    const CharProps outer = m_char;
    m_char = style.text;
    m_lastSpace = true;
    if (m_noteMarkPending) {
        m_noteMarkPending = false;
        CharProps mark = m_char;
        mark.vertical = VerticalPosition::Super;
        mark.field = model::Field::NoteNumber;
        m_out->addText(u"\uFFFC", mark);
    }
    readInlineContent(x);
    m_char = outer;
    m_out->endParagraph();
}

void OdtReader::addText(QStringView t, bool collapse)
{
    if (m_char.field != model::Field::None)
        m_pageFieldUnits += t.size();
    if (!collapse) {
        m_out->addText(t, m_char);
        m_lastSpace = false;
        return;
    }
    // Runs of white space are one space, none at the paragraph's start.
    QString &out = m_textBuffer;
    out.resize(t.size());
    char16_t *const begin = reinterpret_cast<char16_t *>(out.data());
    char16_t *w = begin;
    for (const QChar c : t) {
        const char16_t u = c.unicode();
        if (u == u' ' || u == u'\t' || u == u'\n' || u == u'\r') {
            if (!m_lastSpace)
                *w++ = u' ';
            m_lastSpace = true;
        } else if (u >= 0x20) {
            *w++ = model::inParagraph(u);
            m_lastSpace = false;
        }
    }
    out.truncate(w - begin);
    m_out->addText(out, m_char);
}

void OdtReader::readInlineContent(XmlReader &x)
{
    for (;;) {
        switch (x.nextContent()) {
        case XmlReader::Content::Characters:
            addText(x.characters(), true);
            break;
        case XmlReader::Content::Element:
            readInline(x);
            break;
        case XmlReader::Content::End:
            return;
        }
    }
}

void OdtReader::readInline(XmlReader &x)
{
    const QStringView n = x.name();
    if (x.ns() == Text) {
        if (n == u"s") {
            const int count = x.hasAttribute(Text, u"c") ? x.attribute(Text, u"c").toInt() : 1;
            if (count > MaxSpaces)
                problem(QStringLiteral("content: a run of %1 spaces cut to %2").arg(count).arg(MaxSpaces));
            addText(QString(qBound(0, count, MaxSpaces), u' '), false);
            x.skip();
        } else if (n == u"tab") {
            addText(u"\t", false);
            x.skip();
        } else if (n == u"line-break") {
            addText(u"\u2028", false);
            m_lastSpace = true;
            x.skip();
        } else if (n == u"span" || n == u"a") {
            const CharProps saved = m_char;
            QStringView name = x.attribute(Text, u"style-name");
            if (n == u"a")
                m_char.link = x.attribute(XLink, u"href").toString();
            if (n == u"a" && name.isEmpty()) {
                // A link without a style of its own looks like a link: the
                // document's link style, else LibreOffice's navy underline.
                if (findStyle(QStringLiteral("text"), QStringLiteral("Internet_20_link")))
                    name = u"Internet_20_link";
                else {
                    m_char.underline = UnderlineStyle::Single;
                    m_char.color = Colour{0x000080};
                }
            }
            if (!name.isEmpty()) {
                const OdfStyle &s = resolved(u"text", name);
                const std::optional<double> size = m_char.sizePt;
                m_char.overlay(s.text);
                if (s.sizePercent && !s.text.sizePt && size)
                    m_char.sizePt = *size * *s.sizePercent / 100;
            }
            readInlineContent(x);
            m_char = saved;
        } else if (n == u"note") {
            readNote(x);
        } else if (n == u"ruby") {
            while (x.nextChild())
                x.is(Text, u"ruby-base") ? readInlineContent(x) : x.skip();
        } else if (n.startsWith(u"bookmark") || n.startsWith(u"reference-mark") || n.startsWith(u"change")
                   || n.endsWith(u"-mark") || n.endsWith(u"-mark-start") || n.endsWith(u"-mark-end")
                   || n == u"soft-page-break" || n == u"toc-mark-start" || n == u"toc-mark-end") {
            x.skip();
        } else if (n == u"page-number" || n == u"page-count") {
            // Their result is the field's, which printing fills in.
            const CharProps saved = m_char;
            m_char.field = n == u"page-number" ? model::Field::Page : model::Field::NumPages;
            const qsizetype shown = m_pageFieldUnits;
            readInlineContent(x);
            // Left empty by the file: "1" until it is printed, so that the field stays.
            if (m_pageFieldUnits == shown)
                addText(u"1", false);
            m_char = saved;
        } else {
            // Links, fields (their shown result), meta data around text.
            readInlineContent(x);
        }
    } else if (x.ns() == Office) {
        if (n == u"annotation")
            count(NotKept::Comments);
        x.skip();
    } else if (x.ns() == Draw) {
        readFrame(x);
    } else {
        x.skip();
    }
}

} // namespace

bool isOpenDocumentText(ZipArchive &zip)
{
    if (!zip.contains(QStringLiteral("mimetype")))
        return false;
    const std::optional<QByteArray> type = zip.read(QStringLiteral("mimetype"));
    return type && type->size() < 200 && isTextMimeType(QString::fromUtf8(*type));
}

bool isFlatOpenDocumentText(const QByteArray &data)
{
    // Only the root element matters here, so a document type declaration
    // before it is passed over (its entities are never used); the reader
    // refuses it with a clear error.
    QXmlStreamReader x(data);
    while (!x.atEnd()) {
        if (x.readNext() == QXmlStreamReader::StartElement)
            return x.name() == u"document" && x.namespaceUri() == Office
                && isTextMimeType(x.attributes().value(Office.toString(), QStringLiteral("mimetype")));
    }
    return false;
}

ReadResult readOpenDocumentText(const QByteArray &data)
{
    ReadResult result;
    ZipArchive zip(data);
    if (!zip.isOpen())
        return {{}, zip.error(), {}};
    if (!isOpenDocumentText(zip))
        return {{}, QStringLiteral("no OpenDocument text mimetype"), {}};
    OdtReader reader(result, &zip);
    if (zip.contains(QStringLiteral("styles.xml"))) {
        if (const auto styles = zip.read(QStringLiteral("styles.xml")))
            reader.readPart(*styles, QStringLiteral("styles.xml"));
        else
            result.error = zip.error();
    }
    if (!result.error) {
        if (const auto content = zip.read(QStringLiteral("content.xml")))
            reader.readPart(*content, QStringLiteral("content.xml"));
        else
            result.error = zip.error();
    }
    if (result.error)
        return {{}, result.error, {}};
    reader.finish();
    return result;
}

ReadResult readFlatOpenDocumentText(const QByteArray &data)
{
    ReadResult result;
    OdtReader reader(result, nullptr);
    reader.readPart(data, QStringLiteral("document"));
    if (result.error)
        return {{}, result.error, {}};
    reader.finish();
    return result;
}

} // namespace formats
