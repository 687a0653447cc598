#include "docfile/RtfAdapter.h"

#include "docfile/HiddenText.h"
#include "docfile/LongParagraphs.h"
#include "docfile/Notes.h"
#include "docfile/Pictures.h"
#include "docfile/Tables.h"
#include "rtf/RtfTables.h"

#include <QColor>
#include <QTextList>
#include <QSet>
#include <array>
#include <atomic>
#include <functional>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextTable>
#include <algorithm>
#include <limits>
#include <vector>

rtf::Alignment ModelAlignment(Qt::Alignment a)
{
    const Qt::Alignment h = a & Qt::AlignHorizontal_Mask & ~Qt::AlignAbsolute;
    if (h & Qt::AlignJustify)
        return rtf::Alignment::Justify;
    if (h & Qt::AlignHCenter)
        return rtf::Alignment::Center;
    if (h & Qt::AlignRight)
        return rtf::Alignment::Right;
    return rtf::Alignment::Left;
}

Qt::Alignment QtAlignment(rtf::Alignment a)
{
    switch (a) {
    case rtf::Alignment::Right: return Qt::AlignRight;
    case rtf::Alignment::Center: return Qt::AlignHCenter;
    case rtf::Alignment::Justify: return Qt::AlignJustify;
    case rtf::Alignment::Left: break;
    }
    return Qt::AlignLeft;
}

bool IsBold(const QTextCharFormat &f)
{
    return f.fontWeight() > QFont::Medium;
}

namespace {

QString familyOf(const QTextCharFormat &f)
{
    const QStringList families = f.fontFamilies().toStringList();
    return families.isEmpty() ? QString() : families.first();
}

// Underlines that Qt draws as a single line (double, thick, words only) keep
// their kind in a property of their own.
constexpr int kUnderlineKind = QTextFormat::UserProperty + 1;
// A picture, a note's reference or a lone note mark in hidden text, which
// the editor shows (the hidden text's own objects use + 2).
constexpr int kHiddenPicture = QTextFormat::UserProperty + 3;
// The result of a page-number field in the text (model::Field).
constexpr int kPageField = QTextFormat::UserProperty + 4;

model::Underline toModelUnderline(const QTextCharFormat &f)
{
    using model::Underline;
    if (!f.hasProperty(QTextFormat::TextUnderlineStyle))
        return f.boolProperty(QTextFormat::FontUnderline) ? Underline::Single : Underline::None;
    switch (f.underlineStyle()) {
    case QTextCharFormat::NoUnderline: return Underline::None;
    case QTextCharFormat::DashUnderline: return Underline::Dash;
    case QTextCharFormat::DotLine: return Underline::Dotted;
    case QTextCharFormat::DashDotLine: return Underline::DashDot;
    case QTextCharFormat::DashDotDotLine: return Underline::DashDotDot;
    case QTextCharFormat::WaveUnderline:
    case QTextCharFormat::SpellCheckUnderline: return Underline::Wave;
    case QTextCharFormat::SingleUnderline: break;
    }
    const int kind = f.intProperty(kUnderlineKind);
    if (kind == int(Underline::Double) || kind == int(Underline::Thick) || kind == int(Underline::Words))
        return Underline(kind);
    return Underline::Single;
}

void setQtUnderline(QTextCharFormat &f, model::Underline u)
{
    using model::Underline;
    QTextCharFormat::UnderlineStyle style = QTextCharFormat::SingleUnderline;
    switch (u) {
    case Underline::None: style = QTextCharFormat::NoUnderline; break;
    case Underline::Dash: style = QTextCharFormat::DashUnderline; break;
    case Underline::Dotted: style = QTextCharFormat::DotLine; break;
    case Underline::DashDot: style = QTextCharFormat::DashDotLine; break;
    case Underline::DashDotDot: style = QTextCharFormat::DashDotDotLine; break;
    case Underline::Wave: style = QTextCharFormat::WaveUnderline; break;
    case Underline::Double:
    case Underline::Thick:
    case Underline::Words: f.setProperty(kUnderlineKind, int(u)); break;
    case Underline::Single: break;
    }
    f.setUnderlineStyle(style);
}

rtf::CharFormat toModelFormat(const QTextCharFormat &f, const QFont *def)
{
    rtf::CharFormat m;
    m.bold = IsBold(f);
    m.italic = f.fontItalic();
    m.underline = toModelUnderline(f);
    m.strike = f.fontStrikeOut();
    switch (f.verticalAlignment()) {
    case QTextCharFormat::AlignSuperScript: m.vertical = model::VerticalAlign::Super; break;
    case QTextCharFormat::AlignSubScript: m.vertical = model::VerticalAlign::Sub; break;
    default: break;
    }
    switch (f.fontCapitalization()) {
    case QFont::SmallCaps: m.caps = model::Caps::Small; break;
    case QFont::AllUppercase: m.caps = model::Caps::All; break;
    default: break;
    }
    if (f.background().style() != Qt::NoBrush)
        m.background = f.background().color().rgb() & 0xFFFFFFu;
    if (f.isAnchor())
        m.link = f.anchorHref().left(model::kMaxLinkLength);
    m.font = familyOf(f);
    if (m.font.isEmpty() && def)
        m.font = def->family();
    if (f.hasProperty(QTextFormat::FontPointSize) && f.fontPointSize() > 0)
        m.sizePt = f.fontPointSize();
    else if (def && def->pointSizeF() > 0)
        m.sizePt = def->pointSizeF();
    if (f.foreground().style() != Qt::NoBrush)
        m.color = f.foreground().color().rgb() & 0xFFFFFFu;
    if (const int field = f.intProperty(kPageField); field > 0 && field <= 0xFF && model::isPageField(model::Field(field)))
        m.field = model::Field(field);
    return m;
}

// A family or size equal to the document's default font is left to it:
// runs without their own font lay out faster.
QTextCharFormat toQtFormat(const rtf::CharFormat &m, const QFont &def)
{
    QTextCharFormat f;
    f.setFontWeight(m.bold ? QFont::Bold : QFont::Normal);
    f.setFontItalic(m.italic);
    setQtUnderline(f, m.underline);
    f.setFontStrikeOut(m.strike);
    if (m.vertical == model::VerticalAlign::Super)
        f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    else if (m.vertical == model::VerticalAlign::Sub)
        f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    if (m.caps == model::Caps::Small)
        f.setFontCapitalization(QFont::SmallCaps);
    else if (m.caps == model::Caps::All)
        f.setFontCapitalization(QFont::AllUppercase);
    if (m.background)
        f.setBackground(QColor::fromRgb(*m.background));
    if (!m.font.isEmpty() && m.font != def.family())
        f.setFontFamilies({m.font});
    if (m.sizePt > 0 && m.sizePt != def.pointSizeF())
        f.setFontPointSize(m.sizePt);
    if (m.color)
        f.setForeground(QColor::fromRgb(*m.color));
    if (!m.link.isEmpty()) {
        f.setAnchor(true);
        f.setAnchorHref(m.link);
        f.setToolTip(m.link);
    }
    if (m.hidden)
        f.setObjectType(kHiddenTextObject);
    if (model::isPageField(m.field))
        f.setProperty(kPageField, int(m.field));
    return f;
}

// Lengths: the model's twips are the document's pixels at 96 to the inch,
// the resolution that QTextDocument lays out and prints its point sizes at.
constexpr double kTwipsPerPixel = 15.0;

qreal toPixels(int twips)
{
    return twips / kTwipsPerPixel;
}

int toTwips(qreal pixels)
{
    return qRound(pixels * kTwipsPerPixel);
}

// What the editor cannot show of a paragraph it keeps in properties of its
// own: keep with next, keep together, the tab leaders.
constexpr int kKeepWithNext = QTextFormat::UserProperty + 10;
constexpr int kKeepTogether = QTextFormat::UserProperty + 11;
constexpr int kTabLeaders = QTextFormat::UserProperty + 12; // QList<int>, one a tab stop
// An empty paragraph before a table that begins the document, or after one
// that ends it, that the model holds: QTextDocument keeps an empty block
// there anyway, which is no paragraph of the model.
constexpr int kModelParagraph = QTextFormat::UserProperty + 13;

} // namespace

// Only what differs from a plain paragraph: Qt looks up the properties of
// every paragraph's format one by one at each layout pass, which a keystroke
// in a long document makes.
QTextBlockFormat QtBlockFormat(rtf::Alignment alignment, const model::ParagraphFormat &p)
{
    QTextBlockFormat f;
    if (alignment != rtf::Alignment::Left)
        f.setAlignment(QtAlignment(alignment));
    if (p.leftIndent)
        f.setLeftMargin(toPixels(p.leftIndent));
    if (p.rightIndent)
        f.setRightMargin(toPixels(p.rightIndent));
    if (p.firstLineIndent)
        f.setTextIndent(toPixels(p.firstLineIndent));
    if (p.spaceBefore)
        f.setTopMargin(toPixels(p.spaceBefore));
    if (p.spaceAfter)
        f.setBottomMargin(toPixels(p.spaceAfter));
    switch (p.lineRule) {
    case model::LineRule::Auto: break;
    case model::LineRule::AtLeast: f.setLineHeight(toPixels(p.lineSpacing), QTextBlockFormat::MinimumHeight); break;
    case model::LineRule::Exactly: f.setLineHeight(toPixels(p.lineSpacing), QTextBlockFormat::FixedHeight); break;
    case model::LineRule::Multiple: f.setLineHeight(p.lineSpacing * 100.0 / 240, QTextBlockFormat::ProportionalHeight); break;
    }
    if (!p.tabs.isEmpty()) {
        QList<QTextOption::Tab> tabs;
        QList<int> leaders;
        for (const model::TabStop &t : p.tabs) {
            QTextOption::Tab tab(toPixels(t.position), QTextOption::LeftTab);
            switch (t.kind) {
            case model::TabKind::Left: break;
            case model::TabKind::Center: tab.type = QTextOption::CenterTab; break;
            case model::TabKind::Right: tab.type = QTextOption::RightTab; break;
            case model::TabKind::Decimal:
                tab.type = QTextOption::DelimiterTab;
                tab.delimiter = QLatin1Char('.');
                break;
            }
            tabs.append(tab);
            leaders.append(int(t.leader));
        }
        f.setTabPositions(tabs);
        f.setProperty(kTabLeaders, QVariant::fromValue(leaders));
    }
    if (p.pageBreakBefore)
        f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    if (p.keepWithNext)
        f.setProperty(kKeepWithNext, true);
    if (p.keepTogether)
        f.setProperty(kKeepTogether, true);
    return f;
}

namespace {

// Gives the cursor's paragraph the format of QtBlockFormat: what it had of
// the properties that a model's paragraph format sets is replaced, the rest
// (its list, marks of other parts of the editor) kept.
void applyParagraphFormat(QTextCursor &cursor, const QTextBlockFormat &format)
{
    static constexpr int properties[] = {
        QTextFormat::BlockAlignment,  QTextFormat::BlockLeftMargin, QTextFormat::BlockRightMargin,
        QTextFormat::TextIndent,      QTextFormat::BlockTopMargin,  QTextFormat::BlockBottomMargin,
        QTextFormat::LineHeight,      QTextFormat::LineHeightType,  QTextFormat::TabPositions,
        kTabLeaders,                  QTextFormat::PageBreakPolicy, kKeepWithNext,
        kKeepTogether};
    QTextBlockFormat f = cursor.blockFormat();
    for (int p : properties)
        f.clearProperty(p);
    f.merge(format);
    cursor.setBlockFormat(f);
}

} // namespace

model::ParagraphFormat ModelParagraphFormat(const QTextBlockFormat &f)
{
    model::ParagraphFormat p;
    const auto bounded = [](int twips, int low) { return qBound(low, twips, model::kMaxTwips); };
    p.leftIndent = bounded(toTwips(f.leftMargin()), -model::kMaxTwips);
    p.rightIndent = bounded(toTwips(f.rightMargin()), -model::kMaxTwips);
    p.firstLineIndent = bounded(toTwips(f.textIndent()), -model::kMaxTwips);
    p.spaceBefore = bounded(toTwips(f.topMargin()), 0);
    p.spaceAfter = bounded(toTwips(f.bottomMargin()), 0);
    switch (f.lineHeightType()) {
    case QTextBlockFormat::MinimumHeight:
        p.lineRule = model::LineRule::AtLeast;
        p.lineSpacing = bounded(toTwips(f.lineHeight()), 0);
        break;
    case QTextBlockFormat::FixedHeight:
        p.lineRule = model::LineRule::Exactly;
        p.lineSpacing = bounded(toTwips(f.lineHeight()), 0);
        break;
    case QTextBlockFormat::ProportionalHeight:
        p.lineRule = model::LineRule::Multiple;
        p.lineSpacing = bounded(qRound(f.lineHeight() * 240 / 100), 0);
        break;
    default:
        break;
    }
    if (p.lineSpacing == 0 || (p.lineRule == model::LineRule::Multiple && p.lineSpacing == 240)) {
        p.lineRule = model::LineRule::Auto;
        p.lineSpacing = 0;
    }
    const QList<QTextOption::Tab> tabs = f.tabPositions();
    const QList<int> leaders = f.property(kTabLeaders).value<QList<int>>();
    for (qsizetype i = 0; i < tabs.size() && i < model::kMaxTabStops; ++i) {
        model::TabStop t;
        t.position = bounded(toTwips(tabs.at(i).position), 0);
        switch (tabs.at(i).type) {
        case QTextOption::LeftTab: break;
        case QTextOption::CenterTab: t.kind = model::TabKind::Center; break;
        case QTextOption::RightTab: t.kind = model::TabKind::Right; break;
        case QTextOption::DelimiterTab: t.kind = model::TabKind::Decimal; break;
        }
        const int leader = leaders.value(i);
        if (leader > 0 && leader <= int(model::TabLeader::MiddleDots))
            t.leader = model::TabLeader(leader);
        p.tabs.append(t);
    }
    p.pageBreakBefore = f.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore;
    p.keepWithNext = f.boolProperty(kKeepWithNext);
    p.keepTogether = f.boolProperty(kKeepTogether);
    return p;
}

namespace {

// Lists: each level of a model list is a QTextList, a new one for each run
// of items under an item of a shallower level, so that the numbers start
// again there (unless the level numbers on); the QTextLists of one model
// list share a group number. What Qt cannot show (the start number, a
// bullet other than its three, the indents the file gave) is kept in
// properties. A label with the numbers of
// the levels above has them in Qt's number prefix, computed by NumberLists;
// the level's own prefix is kept beside it.
constexpr int kListGroup = QTextFormat::UserProperty + 20;
constexpr int kListLevel = QTextFormat::UserProperty + 21;
constexpr int kListStyle = QTextFormat::UserProperty + 22;
constexpr int kListStart = QTextFormat::UserProperty + 23;
constexpr int kListBullet = QTextFormat::UserProperty + 24;
constexpr int kItemLeftIndent = QTextFormat::UserProperty + 25;  // on the block, in twips
constexpr int kItemFirstIndent = QTextFormat::UserProperty + 26;
// Every level of the model's list, the ones no item uses too, so that the
// list comes back whole: a QVariantList of levelVariant()s.
constexpr int kListLevels = QTextFormat::UserProperty + 27;
constexpr int kListOwnPrefix = QTextFormat::UserProperty + 28; // a label with numbers above: the level's prefix
constexpr int kQtListIndent = 40; // QTextDocument::indentWidth(), in pixels
// Set on a document that holds numbered levels below the first, whose
// QTextLists NumberLists keeps in step with their items.
constexpr char kNumberedLevelsProperty[] = "mirvoNumberedLevels";

QVariant levelVariant(const model::ListLevel &l)
{
    QVariantList above;
    for (const model::LevelNumber &n : l.above)
        above << n.level << n.after;
    return QVariantList{int(l.style), l.start, l.bullet, l.prefix, l.suffix, above, l.legal, l.continues};
}

model::ListLevel levelOf(const QVariant &v)
{
    using model::ListStyle;
    const QVariantList f = v.toList();
    model::ListLevel l;
    if (f.size() != 8)
        return l;
    l.style = ListStyle(qBound(0, f.at(0).toInt(), int(ListStyle::UpperRoman)));
    l.start = qBound(0, f.at(1).toInt(), model::kMaxListStart);
    l.bullet = f.at(2).toString().left(model::kMaxLabelText);
    l.prefix = f.at(3).toString().left(model::kMaxLabelText);
    l.suffix = f.at(4).toString().left(model::kMaxLabelText);
    const QVariantList above = f.at(5).toList();
    for (qsizetype k = 0; k + 1 < above.size() && l.above.size() < model::kListLevels; k += 2)
        l.above.append(model::LevelNumber{qBound(0, above.at(k).toInt(), model::kListLevels - 1),
                                          above.at(k + 1).toString().left(model::kMaxLabelText)});
    l.legal = f.at(6).toBool();
    l.continues = f.at(7).toBool();
    return l;
}

// The level's definition as the list keeps it: every level's, whatever
// QTextList shows the level.
model::ListLevel storedLevel(const QTextListFormat &f, int level)
{
    return levelOf(f.property(kListLevels).toList().value(level));
}

qint64 nextListGroup()
{
    static std::atomic<qint64> next{1};
    return next++;
}

QTextListFormat toQtListFormat(const model::List &list, int level, qint64 group)
{
    const model::ListLevel l = list.levels.value(level);
    using model::ListStyle;
    QTextListFormat f;
    switch (l.style) {
    case ListStyle::Bullet:
        f.setStyle(l.bullet == u"\u25CB" || l.bullet == u"o" ? QTextListFormat::ListCircle
                   : l.bullet == u"\u25AA" || l.bullet == u"\u25A0" ? QTextListFormat::ListSquare
                                                                  : QTextListFormat::ListDisc);
        break;
    case ListStyle::Decimal: f.setStyle(QTextListFormat::ListDecimal); break;
    case ListStyle::LowerLetter: f.setStyle(QTextListFormat::ListLowerAlpha); break;
    case ListStyle::UpperLetter: f.setStyle(QTextListFormat::ListUpperAlpha); break;
    case ListStyle::LowerRoman: f.setStyle(QTextListFormat::ListLowerRoman); break;
    case ListStyle::UpperRoman: f.setStyle(QTextListFormat::ListUpperRoman); break;
    }
    f.setIndent(level + 1);
    if (l.style != ListStyle::Bullet) {
        f.setNumberPrefix(l.prefix);
        f.setNumberSuffix(l.suffix);
        if (!l.above.isEmpty())
            f.setProperty(kListOwnPrefix, l.prefix);
    }
    f.setProperty(kListGroup, group);
    f.setProperty(kListLevel, level);
    f.setProperty(kListStyle, int(l.style));
    f.setProperty(kListStart, l.start);
    f.setProperty(kListBullet, l.bullet);
    QVariantList levels;
    for (const model::ListLevel &each : list.levels)
        levels.append(levelVariant(each));
    f.setProperty(kListLevels, levels);
    return f;
}

model::ListLevel toModelListLevel(const QTextListFormat &f)
{
    using model::ListStyle;
    model::ListLevel l;
    if (f.hasProperty(kListStyle)) {
        l.style = ListStyle(qBound(0, f.intProperty(kListStyle), int(ListStyle::UpperRoman)));
        l.start = qBound(0, f.intProperty(kListStart), model::kMaxListStart);
        l.bullet = f.stringProperty(kListBullet);
    } else {
        switch (f.style()) {
        case QTextListFormat::ListCircle: l.bullet = QStringLiteral("\u25CB"); break;
        case QTextListFormat::ListSquare: l.bullet = QStringLiteral("\u25AA"); break;
        case QTextListFormat::ListDecimal: l.style = ListStyle::Decimal; break;
        case QTextListFormat::ListLowerAlpha: l.style = ListStyle::LowerLetter; break;
        case QTextListFormat::ListUpperAlpha: l.style = ListStyle::UpperLetter; break;
        case QTextListFormat::ListLowerRoman: l.style = ListStyle::LowerRoman; break;
        case QTextListFormat::ListUpperRoman: l.style = ListStyle::UpperRoman; break;
        default: break;
        }
    }
    if (l.style != ListStyle::Bullet) {
        l.prefix = f.hasProperty(kListOwnPrefix) ? f.stringProperty(kListOwnPrefix) : f.numberPrefix();
        l.suffix = f.numberSuffix();
        l.bullet = QStringLiteral("\u2022");
        if (f.hasProperty(kListOwnPrefix)) {
            const model::ListLevel stored = storedLevel(f, f.intProperty(kListLevel));
            l.above = stored.above;
            l.legal = stored.legal;
        }
    }
    if (f.hasProperty(kListLevels))
        l.continues = storedLevel(f, f.intProperty(kListLevel)).continues;
    return l;
}

// A fragment's characters as model text. A U+FFFC stands for an embedded
// object only in an object's format (an image); typed or read as text, it is
// text. Frame boundaries are no text. The model holds valid UTF-16, so a
// surrogate without its partner (a range that ends between the two) becomes
// U+FFFD.
QString modelText(const QTextFragment &frag, int from, int length)
{
    QString text = frag.text().mid(from, length);
    const bool object = frag.charFormat().objectType() != QTextFormat::NoObject;
    text.removeIf([object](QChar c) {
        return (object && c == QChar::ObjectReplacementCharacter) || c.unicode() == 0xFDD0 || c.unicode() == 0xFDD1;
    });
    if (!QStringView(text).isValidUtf16())
        model::replaceLoneSurrogates(text);
    return text;
}

rtf::Document toModel(const QTextDocument &doc, int start, int end, const QFont *def)
{
    rtf::Document model;
    const int last = doc.characterCount() - 1;
    start = std::clamp(start, 0, last);
    end = std::clamp(end, start, last);
    const QTextBlock endBlock = doc.findBlock(end);
    // Blocks of one format in the document share it in the model; the
    // QTextLists of one group are one model list.
    QHash<int, qsizetype> paragraphFormats;
    QHash<qint64, int> lists;
    const auto paragraphFormat = [&](const QTextBlock &b, const QTextBlockFormat &bf) {
        model::ParagraphFormat p = ModelParagraphFormat(bf);
        if (const QTextList *list = b.textList()) {
            const QTextListFormat lf = list->format();
            const qint64 group = lf.hasProperty(kListGroup) ? lf.property(kListGroup).toLongLong()
                                                            : -qint64(reinterpret_cast<quintptr>(list));
            auto it = lists.constFind(group);
            if (it == lists.constEnd()) {
                model::List list{QList<model::ListLevel>(model::kListLevels)};
                const QVariantList levels = lf.property(kListLevels).toList();
                for (int k = 0; k < levels.size() && k < model::kListLevels; ++k)
                    list.levels[k] = levelOf(levels.at(k));
                model.lists.append(list);
                it = lists.insert(group, int(model.lists.size() - 1));
            }
            p.list = *it;
            p.listLevel = qBound(0, lf.hasProperty(kListLevel) ? lf.intProperty(kListLevel) : lf.indent() - 1,
                                 model::kListLevels - 1);
            model.lists[p.list].levels[p.listLevel] = toModelListLevel(lf);
            if (bf.hasProperty(kItemLeftIndent)) {
                p.leftIndent = bf.intProperty(kItemLeftIndent);
                p.firstLineIndent = bf.intProperty(kItemFirstIndent);
            }
        }
        return model.formatIndex(p);
    };
    const bool displayBreaks = docfile::MayHaveDisplayBreaks(doc);
    const auto appendBlock = [&](const QTextBlock &b) {
        // A block that continues its paragraph adds to the paragraph, whose
        // format is its first block's.
        const bool continues = displayBreaks && docfile::ContinuesParagraph(b) && b.position() > start
            && !model.paragraphs.isEmpty();
        if (!continues) {
            const QTextBlock head = displayBreaks ? docfile::ParagraphStart(b) : b;
            const QTextBlockFormat bf = head.blockFormat();
            auto known = paragraphFormats.constFind(head.blockFormatIndex());
            if (known == paragraphFormats.constEnd())
                known = paragraphFormats.insert(head.blockFormatIndex(), paragraphFormat(head, bf));
            model.paragraphs.append(rtf::Paragraph{ModelAlignment(bf.alignment()), model.runs.size(), 0, *known});
        }
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            const int fs = frag.position();
            const int fe = fs + frag.length();
            if (fe <= start)
                continue;
            if (fs >= end)
                break;
            const int s = std::max(fs, start);
            const int e = std::min(fe, end);
            const QTextCharFormat f = frag.charFormat();
            if (const std::optional<model::Picture> picture = PictureOf(f)) {
                rtf::CharFormat m = toModelFormat(f, def);
                m.hidden = f.boolProperty(kHiddenPicture);
                for (int k = s; k < e; ++k)
                    model.addPicture(*picture, m);
                continue;
            }
            if (IsLoneNoteMark(f)) {
                rtf::CharFormat m = toModelFormat(f, def);
                m.field = model::Field::NoteNumber;
                m.hidden = f.boolProperty(kHiddenPicture);
                model.addText(QString(e - s, QChar::ObjectReplacementCharacter), m);
                continue;
            }
            if (std::optional<model::Note> note = NoteOf(f)) {
                rtf::CharFormat m = toModelFormat(f, def);
                m.hidden = f.boolProperty(kHiddenPicture);
                for (int k = s; k < e; ++k)
                    model.addNote(*note, m);
                continue;
            }
            if (f.objectType() == kHiddenTextObject) {
                rtf::CharFormat m = toModelFormat(f, def);
                m.hidden = true;
                // Equal objects side by side make one fragment.
                const QString hidden = f.stringProperty(kHiddenText);
                for (int k = s; k < e; ++k)
                    model.addText(hidden, m);
                continue;
            }
            const QString text = modelText(frag, s - fs, e - s);
            if (!text.isEmpty())
                model.addText(text, toModelFormat(f, def));
        }
    };
    for (QTextBlock b = doc.findBlock(start); b.isValid(); b = b.next()) {
        // A table wholly in the range is a table of the model; one cut by it, its cells' paragraphs.
        if (QTextTable *table = WholeTableAt(b, start, end)) {
            AppendTable(model, *table, appendBlock);
            b = doc.findBlock(table->lastPosition());
            // QTextDocument keeps a paragraph after a table: an empty one that ends the range is none of the model's.
            if (b.next() == endBlock && endBlock.length() == 1 && !endBlock.blockFormat().hasProperty(kModelParagraph))
                break;
        } else if (b.position() == 0 && b.length() == 1 && !b.blockFormat().hasProperty(kModelParagraph)
                   && WholeTableAt(b.next(), start, end)) {
            // ...and before a table at its start.
        } else {
            appendBlock(b);
        }
        if (b.position() >= endBlock.position())
            break;
    }
    return model;
}

} // namespace

rtf::Document ToModel(const QTextDocument &doc, int start, int end)
{
    const QFont def = doc.defaultFont();
    return toModel(doc, start, end, &def);
}

// The page as a dynamic property: it belongs to the whole document, not to
// any of its text, and is no part of a copied selection.
constexpr char kPageProperty[] = "mirvoPage";

void SetPage(QTextDocument &doc, const std::optional<model::Page> &page)
{
    if (!page) {
        doc.setProperty(kPageProperty, QVariant());
        return;
    }
    const model::Page p = model::boundedPage(*page);
    doc.setProperty(kPageProperty, QVariantList{p.width, p.height, p.marginLeft, p.marginRight, p.marginTop,
                                                p.marginBottom, p.landscape});
}

std::optional<model::Page> PageOf(const QTextDocument &doc)
{
    const QVariantList v = doc.property(kPageProperty).toList();
    if (v.size() != 7)
        return std::nullopt;
    model::Page p;
    p.width = v[0].toInt();
    p.height = v[1].toInt();
    p.marginLeft = v[2].toInt();
    p.marginRight = v[3].toInt();
    p.marginTop = v[4].toInt();
    p.marginBottom = v[5].toInt();
    p.landscape = v[6].toBool();
    return p;
}

// Headers and footers as a dynamic property too, beside the page: the
// flags, then for each story its kind, its pages and its RTF.
constexpr char kFurnitureProperty[] = "mirvoFurniture";

void SetFurniture(QTextDocument &doc, const rtf::Document &model)
{
    SetNoteNumbering(doc, model);
    if (model.furniture.empty() && !model.titlePage && !model.facingPages) {
        doc.setProperty(kFurnitureProperty, QVariant());
        return;
    }
    QVariantList v{model.titlePage, model.facingPages};
    for (const model::Furniture &f : model.furniture)
        v << int(f.kind) << int(f.pages) << rtf::write(f.story);
    doc.setProperty(kFurnitureProperty, v);
}

void FurnitureOf(const QTextDocument &doc, rtf::Document &model)
{
    NoteNumberingOf(doc, model);
    const QVariantList v = doc.property(kFurnitureProperty).toList();
    model.furniture.clear();
    model.titlePage = v.value(0).toBool();
    model.facingPages = v.value(1).toBool();
    for (qsizetype i = 2; i + 2 < v.size(); i += 3) {
        model::Furniture f;
        f.kind = v[i].toInt() == int(model::FurnitureKind::Footer) ? model::FurnitureKind::Footer
                                                                   : model::FurnitureKind::Header;
        f.pages = model::FurniturePages(qBound(0, v[i + 1].toInt(), int(model::FurniturePages::First)));
        f.story = rtf::read(v[i + 2].toByteArray()).document;
        model.furniture.push_back(std::move(f));
    }
}

rtf::Document ToModel(const QTextDocument &doc)
{
    rtf::Document model = ToModel(doc, 0, doc.characterCount() - 1);
    model.page = PageOf(doc);
    FurnitureOf(doc, model);
    return model;
}

rtf::Document ToModel(const QTextDocumentFragment &fragment, const std::optional<QFont> &defaultFont)
{
    QTextDocument tmp;
    if (defaultFont)
        tmp.setDefaultFont(*defaultFont);
    QTextCursor(&tmp).insertFragment(fragment);
    return toModel(tmp, 0, tmp.characterCount() - 1, defaultFont ? &*defaultFont : nullptr);
}

namespace {

// The QTextLists of the blocks from `from` to before `to` (an invalid block:
// the end) as the model numbers them: each run of items of a level under
// one item of a shallower level in a QTextList of its own, and the numbers
// of the levels above in the number prefix of each run's list that shows
// them; only the lists of those groups when only is given. beforeChange
// runs once before the first change; false when nothing needed one.
bool numberLists(QTextBlock from, const QTextBlock &to, const QSet<qint64> *only, const std::function<void()> &beforeChange)
{
    struct ListInfo {
        qint64 group = 0;
        int level = -1; // -1: no list of ours
    };
    struct Counting {
        std::array<int, model::kListLevels> counts{};
        std::array<QTextList *, model::kListLevels> runs{};
        std::array<bool, model::kListLevels> continues{}; // the levels that number on
        bool known = false;
    };
    QHash<QTextList *, ListInfo> infos;
    QHash<qint64, Counting> groups;
    QSet<QTextList *> used; // each the list of one run
    bool changed = false;
    const auto change = [&] {
        if (!changed && beforeChange)
            beforeChange();
        changed = true;
    };
    for (QTextBlock b = from; b.isValid() && b != to; b = b.next()) {
        QTextList *list = b.textList();
        if (!list)
            continue;
        auto info = infos.find(list);
        if (info == infos.end()) {
            const QTextListFormat f = list->format();
            ListInfo i;
            if (f.hasProperty(kListGroup) && f.hasProperty(kListLevel)) {
                i.group = f.property(kListGroup).toLongLong();
                if (!only || only->contains(i.group))
                    i.level = qBound(0, f.intProperty(kListLevel), model::kListLevels - 1);
            }
            info = infos.insert(list, i);
        }
        if (info->level < 0)
            continue;
        const int level = info->level;
        Counting &g = groups[info->group];
        if (!g.known) {
            const QVariantList levels = list->format().property(kListLevels).toList();
            for (int k = 0; k < model::kListLevels; ++k)
                g.continues[size_t(k)] = levelOf(levels.value(k)).continues;
            g.known = true;
        }
        ++g.counts[level];
        for (int k = level + 1; k < model::kListLevels; ++k) {
            if (g.continues[size_t(k)])
                continue;
            g.counts[k] = 0;
            g.runs[k] = nullptr;
        }
        QTextList *&run = g.runs[level];
        if (run) {
            if (list != run) {
                change();
                run->add(b);
            }
            continue;
        }
        // The run's first item: its list, or a new one when that list
        // already holds an earlier run.
        QTextListFormat f = list->format();
        if (f.hasProperty(kListOwnPrefix)) {
            const QVariantList levels = f.property(kListLevels).toList();
            const model::ListLevel def = levelOf(levels.value(level));
            QString prefix = f.stringProperty(kListOwnPrefix);
            for (const model::LevelNumber &n : def.above)
                prefix += model::levelNumber(levelOf(levels.value(n.level)), g.counts.at(size_t(n.level)), def.legal) + n.after;
            f.setNumberPrefix(prefix);
        }
        if (!used.contains(list)) {
            run = list;
            if (f != list->format()) {
                change();
                list->setFormat(f);
            }
        } else {
            change();
            const ListInfo same = *info;
            run = QTextCursor(b).createList(f);
            infos.insert(run, same);
        }
        used.insert(run);
    }
    return changed;
}

} // namespace

docfile::Steps InsertModelInSteps(QTextCursor &cursor, const rtf::Document &model, qsizetype step)
{
    // Each of the model's formats becomes a QTextCharFormat once, when first used.
    std::vector<std::optional<QTextCharFormat>> qtFormats(model.formats.size());
    const QFont defaultFont = cursor.document()->defaultFont();
    const auto formatOf = [&](qsizetype i) -> const QTextCharFormat & {
        std::optional<QTextCharFormat> &f = qtFormats[size_t(i)];
        if (!f)
            f = toQtFormat(model.formats.at(i), defaultFont);
        return *f;
    };
    cursor.beginEditBlock();
    if (cursor.hasSelection())
        cursor.removeSelectedText();
    // The text after the insertion point stays in a paragraph of its own kind.
    const QTextBlockFormat tailFormat = cursor.blockFormat();
    bool registered = false;
    bool picturesRegistered = false;
    bool notesRegistered = false;
    // One block format for each alignment and paragraph format met. A list
    // item's indents are Qt's list indent and what the file gives beyond it.
    QHash<std::pair<int, qsizetype>, QTextBlockFormat> blockFormats;
    const auto blockFormatOf = [&](const rtf::Paragraph &p) -> const QTextBlockFormat & {
        const std::pair<int, qsizetype> key(int(p.alignment), p.format);
        auto it = blockFormats.find(key);
        if (it == blockFormats.end()) {
            const model::ParagraphFormat &pf = model.formatOf(p);
            QTextBlockFormat f = QtBlockFormat(p.alignment, pf);
            if (pf.list >= 0) {
                f.setProperty(kItemLeftIndent, pf.leftIndent);
                f.setProperty(kItemFirstIndent, pf.firstLineIndent);
                const int level = qBound(0, pf.listLevel, model::kListLevels - 1);
                f.setLeftMargin(qMax(0.0, toPixels(pf.leftIndent) - (level + 1) * kQtListIndent));
                f.setTextIndent(0);
            }
            it = blockFormats.insert(key, f);
        }
        return *it;
    };
    // A paragraph's first run of shown text; none when it has no such run.
    const auto labelFormat = [&](const rtf::Paragraph &p) -> const QTextCharFormat * {
        for (const rtf::Run &run : model.runsOf(p)) {
            const rtf::CharFormat &m = model.formats.at(run.format);
            if (run.length > 0 && !m.hidden && m.picture < 0)
                return &formatOf(run.format);
        }
        return nullptr;
    };
    QHash<std::pair<int, int>, QTextList *> qtLists;
    QHash<int, qint64> listGroups;
    bool numbered = false; // numbered levels below the first
    QTextCursor first(cursor);
    first.setKeepPositionOnInsert(true);
    const qsizetype n = model.paragraphs.size();
    // The tables by their first paragraph; each is inserted whole.
    QHash<qsizetype, const model::Table *> tables;
    for (qsizetype from = 0; const model::Table &t : model.tables) {
        if (rtf::tableWellFormed(t, n, from)) {
            tables.insert(t.firstParagraph(), &t);
            from = t.endParagraph();
        }
    }
    qsizetype afterTable = -1;
    qsizetype inserted = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (const model::Table *t = tables.value(i)) {
            InsertTable(cursor, model, *t, [](QTextCursor &at, const rtf::Document &cell) { InsertModel(at, cell); });
            i = t->endParagraph() - 1;
            afterTable = t->endParagraph();
            continue;
        }
        const rtf::Paragraph &p = model.paragraphs.at(i);
        const bool isLast = i == n - 1;
        const bool emptyTarget = cursor.block().length() == 1;
        // Qt draws a list item's label in the font of the paragraph's format
        // for characters: the item's own text's, never the paragraph's before
        // it. Only the font, since a table cell keeps its own format there.
        if (emptyTarget && model.formatOf(p).list >= 0) {
            if (const QTextCharFormat *f = labelFormat(p)) {
                QTextCharFormat font;
                font.setFont(f->font().resolve(defaultFont), QTextCharFormat::FontPropertiesAll);
                cursor.mergeBlockCharFormat(font);
            }
        }
        for (const rtf::Run &run : model.runsOf(p)) {
            if (run.length == 0)
                continue;
            inserted += run.length;
            if (const qsizetype pic = model.formats.at(run.format).picture; pic >= 0) {
                if (pic >= model.pictures.size())
                    continue;
                if (!picturesRegistered) {
                    RegisterPictures(*cursor.document());
                    picturesRegistered = true;
                }
                QTextCharFormat f = formatOf(run.format);
                SetPicture(f, model.pictures.at(pic));
                // Shown, since the editor cannot hide a picture, and kept hidden.
                if (model.formats.at(run.format).hidden)
                    f.setProperty(kHiddenPicture, true);
                cursor.insertText(QString(run.length, QChar::ObjectReplacementCharacter), f);
                continue;
            }
            if (const qsizetype note = model.formats.at(run.format).note; note >= 0) {
                if (size_t(note) >= model.notes.size())
                    continue;
                if (!notesRegistered) {
                    RegisterNotes(*cursor.document());
                    notesRegistered = true;
                }
                QTextCharFormat f = formatOf(run.format);
                SetNote(f, model.notes[size_t(note)]);
                if (model.formats.at(run.format).hidden)
                    f.setProperty(kHiddenPicture, true);
                cursor.insertText(QString(run.length, QChar::ObjectReplacementCharacter), f);
                continue;
            }
            if (model.formats.at(run.format).field == model::Field::NoteNumber) {
                if (!notesRegistered) {
                    RegisterNotes(*cursor.document());
                    notesRegistered = true;
                }
                QTextCharFormat f = formatOf(run.format);
                SetLoneNoteMark(f);
                if (model.formats.at(run.format).hidden)
                    f.setProperty(kHiddenPicture, true);
                cursor.insertText(QString(run.length, QChar::ObjectReplacementCharacter), f);
                continue;
            }
            if (model.formats.at(run.format).hidden) {
                if (!registered) {
                    RegisterHiddenText(*cursor.document());
                    registered = true;
                }
                QTextCharFormat f = formatOf(run.format);
                f.setProperty(kHiddenText, model.textOf(run).toString());
                cursor.insertText(QString(QChar::ObjectReplacementCharacter), f);
                continue;
            }
            cursor.insertText(model.textOf(run).toString(), formatOf(run.format));
        }
        if (!isLast || emptyTarget) {
            applyParagraphFormat(cursor, blockFormatOf(p));
            const model::ParagraphFormat &pf = model.formatOf(p);
            if (pf.list >= 0 && pf.list < model.lists.size()) {
                const int level = qBound(0, pf.listLevel, model::kListLevels - 1);
                // An item ends the runs of the deeper levels under the one before.
                for (int k = level + 1; k < model::kListLevels; ++k)
                    if (!model.lists.at(pf.list).levels.value(k).continues)
                        qtLists.remove(std::pair(pf.list, k));
                const model::ListLevel &def = model.lists.at(pf.list).levels.value(level);
                if (level > 0 && def.style != model::ListStyle::Bullet)
                    numbered = true;
                QTextList *&list = qtLists[std::pair(pf.list, level)];
                if (list) {
                    list->add(cursor.block());
                } else {
                    qint64 &group = listGroups[pf.list];
                    if (!group)
                        group = nextListGroup();
                    list = cursor.createList(toQtListFormat(model.lists.at(pf.list), level, group));
                }
            }
            if (p.runCount == 0 && ((i == 0 && tables.contains(1)) || (isLast && i == afterTable))) {
                QTextBlockFormat own;
                own.setProperty(kModelParagraph, true);
                cursor.mergeBlockFormat(own);
            }
        }
        // A table that follows makes a paragraph of its own.
        if (!isLast && !tables.contains(i + 1))
            cursor.insertBlock(tailFormat, p.runCount == 0 ? QTextCharFormat()
                                                           : formatOf(model.runsOf(p).back().format));
        // A step ends after the paragraph in which its size is reached.
        if (inserted >= step && !isLast) {
            inserted = 0;
            cursor.endEditBlock();
            co_await std::suspend_always{};
            cursor.beginEditBlock();
        }
    }
    // The lists that went in are new ones, all between here and the cursor.
    if (numbered) {
        QTextDocument &doc = *cursor.document();
        doc.setProperty(kNumberedLevelsProperty, true);
        const QList<qint64> groups = listGroups.values();
        const QSet<qint64> ours(groups.cbegin(), groups.cend());
        numberLists(first.block(), cursor.block().next(), &ours, {});
    }
    cursor.endEditBlock();
}

void InsertModel(QTextCursor &cursor, const rtf::Document &model)
{
    docfile::Steps steps = InsertModelInSteps(cursor, model, std::numeric_limits<qsizetype>::max());
    while (steps.next()) {
    }
}

bool NumberLists(QTextDocument &doc, const std::function<void()> &beforeChange)
{
    if (!doc.property(kNumberedLevelsProperty).toBool())
        return false;
    return numberLists(doc.begin(), QTextBlock(), nullptr, beforeChange);
}
