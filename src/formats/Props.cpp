#include "formats/Props.h"

#include "formats/Formats.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <cmath>

namespace formats {

void CharProps::overlay(const CharProps &o)
{
    formats::overlay(bold, o.bold);
    formats::overlay(italic, o.italic);
    formats::overlay(strike, o.strike);
    formats::overlay(doubleStrike, o.doubleStrike);
    formats::overlay(smallCaps, o.smallCaps);
    formats::overlay(allCaps, o.allCaps);
    formats::overlay(hidden, o.hidden);
    formats::overlay(underline, o.underline);
    formats::overlay(vertical, o.vertical);
    formats::overlay(font, o.font);
    formats::overlay(sizePt, o.sizePt);
    formats::overlay(color, o.color);
    formats::overlay(background, o.background);
}

void ParaProps::overlay(const ParaProps &o)
{
    formats::overlay(alignment, o.alignment);
    formats::overlay(leftIndent, o.leftIndent);
    formats::overlay(rightIndent, o.rightIndent);
    formats::overlay(firstLineIndent, o.firstLineIndent);
    formats::overlay(spaceBefore, o.spaceBefore);
    formats::overlay(spaceAfter, o.spaceAfter);
    formats::overlay(lineSpacing, o.lineSpacing);
    formats::overlay(pageBreakBefore, o.pageBreakBefore);
    formats::overlay(keepWithNext, o.keepWithNext);
    formats::overlay(keepTogether, o.keepTogether);
    formats::overlay(tabs, o.tabs);
}

model::CharFormat toModel(const CharProps &p)
{
    model::CharFormat f;
    f.bold = p.bold.value_or(false);
    f.italic = p.italic.value_or(false);
    f.underline = p.underline.value_or(UnderlineStyle::None);
    f.strike = p.strike.value_or(false) || p.doubleStrike.value_or(false);
    f.vertical = p.vertical.value_or(VerticalPosition::Normal);
    f.caps = p.allCaps.value_or(false) ? model::Caps::All : p.smallCaps.value_or(false) ? model::Caps::Small : model::Caps::None;
    f.hidden = p.hidden.value_or(false);
    if (p.font)
        f.font = *p.font;
    if (p.sizePt && *p.sizePt > 0)
        f.sizePt = *p.sizePt;
    if (p.color)
        f.color = *p.color;
    if (p.background)
        f.background = *p.background;
    if (p.link.size() <= model::kMaxLinkLength)
        f.link = p.link;
    f.field = p.field;
    return f;
}

std::optional<model::Page> toModel(const PageProps &p)
{
    if (!p.widthPt || !p.heightPt)
        return std::nullopt;
    model::Page page;
    page.width = twipsFromPt(*p.widthPt);
    page.height = twipsFromPt(*p.heightPt);
    auto margin = [](const std::optional<double> &pt, int fallback) { return pt ? twipsFromPt(*pt) : fallback; };
    page.marginLeft = margin(p.marginLeftPt, page.marginLeft);
    page.marginRight = margin(p.marginRightPt, page.marginRight);
    page.marginTop = margin(p.marginTopPt, page.marginTop);
    page.marginBottom = margin(p.marginBottomPt, page.marginBottom);
    page.landscape = p.landscape;
    return model::boundedPage(page);
}

int twipsFromPt(double pt)
{
    if (!std::isfinite(pt))
        return 0;
    return int(qBound<double>(-model::kMaxTwips, std::round(pt * 20), model::kMaxTwips));
}

model::ParagraphFormat toModel(const ParaProps &p)
{
    using model::kMaxTwips;
    model::ParagraphFormat f;
    f.leftIndent = qBound(-kMaxTwips, p.leftIndent.value_or(0), kMaxTwips);
    f.rightIndent = qBound(-kMaxTwips, p.rightIndent.value_or(0), kMaxTwips);
    f.firstLineIndent = qBound(-kMaxTwips, p.firstLineIndent.value_or(0), kMaxTwips);
    f.spaceBefore = qBound(0, p.spaceBefore.value_or(0), kMaxTwips);
    f.spaceAfter = qBound(0, p.spaceAfter.value_or(0), kMaxTwips);
    if (p.lineSpacing) {
        const auto [rule, value] = *p.lineSpacing;
        const int bounded = qBound(0, value, kMaxTwips);
        // One line, however stated, is single spacing.
        if (rule != model::LineRule::Auto && bounded > 0 && !(rule == model::LineRule::Multiple && bounded == 240)) {
            f.lineRule = rule;
            f.lineSpacing = bounded;
        }
    }
    if (p.tabs) {
        for (model::TabStop t : *p.tabs) {
            t.position = qBound(0, t.position, kMaxTwips);
            const auto at = std::lower_bound(f.tabs.begin(), f.tabs.end(), t.position,
                                             [](const model::TabStop &s, int position) { return s.position < position; });
            if (at != f.tabs.end() && at->position == t.position)
                *at = t;
            else if (f.tabs.size() < model::kMaxTabStops)
                f.tabs.insert(at, t);
        }
    }
    if (p.list >= 0) {
        f.list = p.list;
        f.listLevel = qBound(0, p.listLevel, model::kListLevels - 1);
    }
    f.pageBreakBefore = p.pageBreakBefore.value_or(false);
    f.keepWithNext = p.keepWithNext.value_or(false);
    f.keepTogether = p.keepTogether.value_or(false);
    return f;
}

QString formatNumber(int n, NumberFormat format)
{
    switch (format) {
    case NumberFormat::Decimal:
        return QString::number(n);
    case NumberFormat::DecimalZero:
        return n < 10 && n >= 0 ? QStringLiteral("0%1").arg(n) : QString::number(n);
    case NumberFormat::LowerLetter:
    case NumberFormat::UpperLetter: {
        // a..z, then aa..zz, as word processors count.
        if (n < 1)
            return QString::number(n);
        const QChar c(char16_t((format == NumberFormat::LowerLetter ? u'a' : u'A') + (n - 1) % 26));
        return QString((n - 1) / 26 + 1, c);
    }
    case NumberFormat::LowerRoman:
    case NumberFormat::UpperRoman: {
        if (n < 1 || n > 3999)
            return QString::number(n);
        static const struct { int v; const char *s; } table[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"},
                                                              {50, "l"},    {40, "xl"},  {10, "x"},  {9, "ix"},   {5, "v"},   {4, "iv"}, {1, "i"}};
        QString out;
        for (const auto &t : table)
            for (; n >= t.v; n -= t.v)
                out += QLatin1String(t.s);
        return format == NumberFormat::UpperRoman ? out.toUpper() : out;
    }
    case NumberFormat::Bullet:
    case NumberFormat::None:
        return {};
    }
    return {};
}

model::ListLevel listLevel(NumberFormat format, int start, const QString &prefix, const QString &suffix, const QString &bullet)
{
    model::ListLevel l;
    l.start = qBound(0, start, model::kMaxListStart);
    switch (format) {
    case NumberFormat::Decimal:
    case NumberFormat::DecimalZero:
        l.style = model::ListStyle::Decimal;
        break;
    case NumberFormat::LowerLetter:
        l.style = model::ListStyle::LowerLetter;
        break;
    case NumberFormat::UpperLetter:
        l.style = model::ListStyle::UpperLetter;
        break;
    case NumberFormat::LowerRoman:
        l.style = model::ListStyle::LowerRoman;
        break;
    case NumberFormat::UpperRoman:
        l.style = model::ListStyle::UpperRoman;
        break;
    case NumberFormat::Bullet:
        l.style = model::ListStyle::Bullet;
        l.bullet = bullet.left(model::kMaxLabelText);
        return l;
    case NumberFormat::None:
        l.style = model::ListStyle::Bullet;
        l.bullet = (prefix + suffix).left(model::kMaxLabelText);
        return l;
    }
    l.prefix = prefix.left(model::kMaxLabelText);
    l.suffix = suffix.left(model::kMaxLabelText);
    return l;
}

void Builder::beginParagraph(const ParaProps &props)
{
    m_open.append(Para{props, {}, {}, true});
}

Builder::Para *Builder::target()
{
    if (m_open.isEmpty())
        beginParagraph({});
    Para &p = m_open.last();
    p.empty = false;
    if (m_open.size() > 1)
        return &p;
    if (!m_outerInModel) {
        m_doc.addParagraph(p.props.alignment.value_or(model::Alignment::Left), toModel(p.props));
        m_outerInModel = true;
    }
    return nullptr;
}

void Builder::setList(int list, int level, std::optional<int> leftIndent, std::optional<int> firstLineIndent)
{
    if (m_open.isEmpty())
        return;
    Para &p = m_open.last();
    p.props.list = list;
    p.props.listLevel = level;
    if (!p.props.leftIndent)
        p.props.leftIndent = leftIndent;
    if (!p.props.firstLineIndent)
        p.props.firstLineIndent = firstLineIndent;
    if (m_open.size() == 1 && m_outerInModel)
        m_doc.paragraphs.last().format = m_doc.formatIndex(toModel(p.props));
}

void Builder::setPageBreakBefore()
{
    if (m_open.isEmpty())
        return;
    Para &p = m_open.last();
    p.props.pageBreakBefore = true;
    if (m_open.size() == 1 && m_outerInModel)
        m_doc.paragraphs.last().format = m_doc.formatIndex(toModel(p.props));
}

void Builder::addText(QStringView text, const CharProps &props)
{
    if (text.isEmpty())
        return;
    if (!(props == m_lastProps)) {
        m_lastProps = props;
        m_lastFormat = toModel(props);
    }
    Para *p = target();
    if (!p) {
        m_doc.addText(text, m_lastFormat);
        return;
    }
    QList<Piece> &pieces = p->pieces;
    if (!pieces.isEmpty() && !pieces.last().picture && !pieces.last().note && pieces.last().format == m_lastFormat)
        pieces.last().text += text;
    else
        pieces.append(Piece{text.toString(), m_lastFormat, std::nullopt, std::nullopt});
}

void Builder::addPicture(model::Picture picture, const CharProps &props)
{
    if (Para *p = target())
        p->pieces.append(Piece{QString(), toModel(props), std::move(picture), std::nullopt});
    else
        m_doc.addPicture(std::move(picture), toModel(props));
}

void Builder::addNote(model::Note note, const CharProps &props)
{
    if (Para *p = target())
        p->pieces.append(Piece{QString(), toModel(props), std::nullopt, std::move(note)});
    else
        m_doc.addNote(std::move(note), toModel(props));
}

void Builder::endParagraph()
{
    if (m_open.isEmpty())
        return;
    if (m_open.size() > 1) {
        Para p = m_open.takeLast();
        m_open.last().after.append(std::move(p));
        return;
    }
    if (!m_outerInModel)
        target();
    m_outerInModel = false;
    const Para p = m_open.takeLast();
    for (const Para &a : p.after)
        flush(a);
}

void Builder::finish()
{
    while (!m_open.isEmpty())
        endParagraph();
}

void Builder::flush(const Para &p)
{
    m_doc.addParagraph(p.props.alignment.value_or(model::Alignment::Left), toModel(p.props));
    for (const Piece &piece : p.pieces) {
        if (piece.picture)
            m_doc.addPicture(*piece.picture, piece.format);
        else if (piece.note)
            m_doc.addNote(*piece.note, piece.format);
        else
            m_doc.addText(piece.text, piece.format);
    }
    for (const Para &a : p.after)
        flush(a);
}

PictureKind pictureKind(QByteArrayView d)
{
    using namespace Qt::StringLiterals;
    if (d.startsWith("\x89PNG\r\n\x1A\n"_ba))
        return PictureKind::Png;
    if (d.startsWith("\xFF\xD8\xFF"_ba))
        return PictureKind::Jpeg;
    // An EMF header record, and its " EMF" signature at offset 40.
    if (d.startsWith("\x01\0\0\0"_ba) && d.size() >= 44 && d.sliced(40, 4) == " EMF")
        return PictureKind::Emf;
    // A placeable WMF, or a bare one (memory or disk metafile, header size 9).
    if (d.startsWith("\xD7\xCD\xC6\x9A"_ba) || d.startsWith("\x01\0\x09\0"_ba) || d.startsWith("\x02\0\x09\0"_ba))
        return PictureKind::Wmf;
    if (d.startsWith("GIF87a"_ba) || d.startsWith("GIF89a"_ba))
        return PictureKind::Gif;
    if (d.startsWith("BM"_ba) && d.size() >= 26)
        return PictureKind::Bmp;
    if (d.startsWith("II*\0"_ba) || d.startsWith("MM\0*"_ba))
        return PictureKind::Tiff;
    if (d.trimmed().startsWith("<") && d.indexOf("<svg") >= 0)
        return PictureKind::Svg;
    return PictureKind::NotAPicture;
}

void TableBuilder::beginRow(int left, int align)
{
    m_table.rows.append(model::TableRow{qBound(-model::kMaxTwips, left, model::kMaxTwips), qBound(0, align, 2), {}});
}

void TableBuilder::beginCell()
{
    m_cellStart = m_builder.document().paragraphs.size();
}

void TableBuilder::endCell(int right, model::Merge horizontal, model::Merge vertical, model::CellAlign align,
                           std::optional<quint32> shading, const std::array<int, 4> &borders)
{
    if (m_table.rows.isEmpty())
        beginRow(0, 0);
    model::Document &doc = m_builder.document();
    if (doc.paragraphs.size() == m_cellStart) {
        m_builder.beginParagraph({});
        m_builder.endParagraph();
    }
    const qsizetype count = doc.paragraphs.size() - m_cellStart;
    QList<model::TableCell> &cells = m_table.rows.last().cells;
    if (cells.size() >= model::kMaxCells) {
        cells.last().paragraphCount += count;
        return;
    }
    const int before = cells.isEmpty() ? m_table.rows.last().left : cells.last().right;
    model::TableCell c;
    c.right = qBound(before + model::kMinCellWidth, right, qMax(before + model::kMinCellWidth, model::kMaxTwips));
    c.horizontal = horizontal;
    c.vertical = vertical;
    c.align = align;
    c.shading = shading;
    c.borders = borders;
    c.firstParagraph = m_cellStart;
    c.paragraphCount = count;
    cells.append(c);
}

void TableBuilder::finish()
{
    m_table.rows.removeIf([](const model::TableRow &r) { return r.cells.isEmpty(); });
    if (!m_table.rows.isEmpty())
        m_builder.document().tables.append(m_table);
    m_table = {};
}

void Problems::add(const QString &message)
{
    if (m_messages.size() < 50 && !m_messages.contains(message))
        m_messages.append(message);
}

QStringList Problems::list() const
{
    QStringList out = m_messages;
    for (auto it = m_dropped.constBegin(); it != m_dropped.constEnd(); ++it)
        out.append(QStringLiteral("%1 not kept: %2").arg(it.key()).arg(it.value()));
    return out;
}

namespace {

// What a decoded picture may take: a photo of 30 million pixels, no more.
constexpr int kMaxDecodedMB = 128;

// The data decoded by Qt and encoded again as PNG, losslessly: an SVG drawn
// at twice the size it is shown at.
PictureData asPng(const QByteArray &data, PictureKind kind, int widthTwips, int heightTwips)
{
    static const char *const names[] = {"png", "jpeg", "gif", "bmp", "tiff", "svg"};
    PictureData out;
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, names[int(kind)]);
    reader.setAllocationLimit(kMaxDecodedMB);
    model::Picture p;
    p.kind = model::PictureKind::Png;
    p.goalWidth = qBound(0, widthTwips, model::kMaxPictureTwips);
    p.goalHeight = qBound(0, heightTwips, model::kMaxPictureTwips);
    if (kind == PictureKind::Svg) {
        // Its own size is in pixels of 96 to the inch, 15 twips each.
        const QSize own = reader.size();
        if (!p.goalWidth || !p.goalHeight) {
            p.goalWidth = qBound(0, own.width() * 15, model::kMaxPictureTwips);
            p.goalHeight = qBound(0, own.height() * 15, model::kMaxPictureTwips);
        }
        if (p.goalWidth <= 0 || p.goalHeight <= 0) {
            out.problem = QStringLiteral("a drawing without a size");
            return out;
        }
        reader.setScaledSize(QSize(qMax(1, p.goalWidth * 2 / 15), qMax(1, p.goalHeight * 2 / 15)));
    }
    const int frames = kind == PictureKind::Svg ? 1 : reader.imageCount();
    const QImage image = reader.read();
    if (image.isNull()) {
        out.problem = QStringLiteral("a picture that does not decode (%1)").arg(reader.errorString());
        return out;
    }
    QBuffer png(&p.data);
    png.open(QIODevice::WriteOnly);
    if (!image.save(&png, "PNG")) {
        out.problem = QStringLiteral("a picture that cannot be kept as PNG");
        return out;
    }
    if (frames > 1) {
        out.whole = false;
        out.problem = QStringLiteral("an animation or a file of several pages: its first picture is kept");
    }
    out.picture = std::move(p);
    return out;
}

} // namespace

PictureData toPicture(const QByteArray &data, int widthTwips, int heightTwips)
{
    model::Picture p;
    PictureData out;
    switch (const PictureKind kind = pictureKind(data)) {
    case PictureKind::Png:
        p.kind = model::PictureKind::Png;
        break;
    case PictureKind::Jpeg:
        p.kind = model::PictureKind::Jpeg;
        break;
    case PictureKind::Emf:
        p.kind = model::PictureKind::Emf;
        break;
    case PictureKind::Wmf:
        // RTF's metafiles are bare: without the placeable header's 22 bytes.
        p.kind = model::PictureKind::Wmf;
        p.kindParam = 8; // MM_ANISOTROPIC, as word processors write them
        break;
    case PictureKind::Gif:
    case PictureKind::Bmp:
    case PictureKind::Tiff:
    case PictureKind::Svg:
        return asPng(data, kind, widthTwips, heightTwips);
    case PictureKind::NotAPicture:
        out.problem = QStringLiteral("not a picture");
        return out;
    }
    p.data = p.kind == model::PictureKind::Wmf && data.startsWith("\xD7\xCD\xC6\x9A") ? data.mid(22) : data;
    p.goalWidth = qBound(0, widthTwips, model::kMaxPictureTwips);
    p.goalHeight = qBound(0, heightTwips, model::kMaxPictureTwips);
    out.picture = std::move(p);
    return out;
}

qsizetype bestAlternative(const QList<QByteArray> &alternatives)
{
    // Kept as it is and shown, then shown once decoded, then kept unshown.
    auto rank = [](const QByteArray &d) {
        switch (pictureKind(d)) {
        case PictureKind::Png:
        case PictureKind::Jpeg: return 0;
        case PictureKind::Gif:
        case PictureKind::Bmp:
        case PictureKind::Tiff: return 1;
        case PictureKind::Svg: return 2;
        case PictureKind::Emf:
        case PictureKind::Wmf: return 3;
        case PictureKind::NotAPicture: break;
        }
        return 4;
    };
    qsizetype best = 0;
    for (qsizetype k = 1; k < alternatives.size(); ++k)
        if (rank(alternatives.at(k)) < rank(alternatives.at(best)))
            best = k;
    return best;
}

bool keepPicture(Builder &builder, Problems &problems, const QByteArray &data, const QString &name, int widthTwips,
                 int heightTwips, const CharProps &props)
{
    PictureData d = toPicture(data, widthTwips, heightTwips);
    if (!d.problem.isEmpty())
        problems.add(QStringLiteral("%1: %2").arg(name, d.problem));
    if (!d.picture || !d.whole)
        problems.count(NotKept::Pictures);
    if (!d.picture)
        return false;
    builder.addPicture(std::move(*d.picture), props);
    return true;
}

std::optional<double> lengthPt(QStringView s)
{
    s = s.trimmed();
    static const struct { const char *unit; double pt; } units[] = {
        {"pt", 1}, {"cm", 72 / 2.54}, {"mm", 72 / 25.4}, {"in", 72}, {"pc", 12}, {"px", 0.75}};
    for (const auto &u : units) {
        if (s.endsWith(QLatin1String(u.unit))) {
            bool ok = false;
            const double v = s.chopped(2).toDouble(&ok);
            if (ok && std::isfinite(v))
                return v * u.pt;
            return std::nullopt;
        }
    }
    return std::nullopt;
}

int borderTwips(QStringView border)
{
    int width = -1;
    bool line = false;
    for (QStringView word : border.split(u' ', Qt::SkipEmptyParts)) {
        if (word == u"none" || word == u"hidden")
            return 0;
        if (const std::optional<double> pt = lengthPt(word))
            width = twipsFromPt(*pt);
        else if (word == u"thin")
            width = 15;
        else if (word == u"medium")
            width = 45;
        else if (word == u"thick")
            width = 75;
        else if (!word.startsWith(u'#'))
            line = true; // solid, double, dotted...
    }
    if (width < 0)
        width = line ? 15 : 0;
    return width == 0 && !line ? 0 : qBound(1, width, 255);
}

std::optional<quint32> hexColour(QStringView s)
{
    if (s.startsWith(u'#'))
        s = s.sliced(1);
    if (s.size() != 6)
        return std::nullopt;
    bool ok = false;
    const uint v = s.toUInt(&ok, 16);
    return ok ? std::optional<quint32>(v) : std::nullopt;
}

} // namespace formats
