#include "docfile/RtfAdapter.h"

#include "docfile/HiddenText.h"

#include <QColor>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <algorithm>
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
    m.font = familyOf(f);
    if (m.font.isEmpty() && def)
        m.font = def->family();
    if (f.hasProperty(QTextFormat::FontPointSize) && f.fontPointSize() > 0)
        m.sizePt = f.fontPointSize();
    else if (def && def->pointSizeF() > 0)
        m.sizePt = def->pointSizeF();
    if (f.foreground().style() != Qt::NoBrush)
        m.color = f.foreground().color().rgb() & 0xFFFFFFu;
    return m;
}

QTextCharFormat toQtFormat(const rtf::CharFormat &m)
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
    if (!m.font.isEmpty())
        f.setFontFamilies({m.font});
    if (m.sizePt > 0)
        f.setFontPointSize(m.sizePt);
    if (m.color)
        f.setForeground(QColor::fromRgb(*m.color));
    if (m.hidden)
        f.setObjectType(kHiddenTextObject);
    return f;
}

// Characters of the document that are no text of their own: embedded
// objects and frame boundaries.
QString withoutObjects(QString text)
{
    text.removeIf([](QChar c) {
        return c == QChar::ObjectReplacementCharacter || c.unicode() == 0xFDD0 || c.unicode() == 0xFDD1;
    });
    return text;
}

rtf::Document toModel(const QTextDocument &doc, int start, int end, const QFont *def)
{
    rtf::Document model;
    const int last = doc.characterCount() - 1;
    start = std::clamp(start, 0, last);
    end = std::clamp(end, start, last);
    const QTextBlock endBlock = doc.findBlock(end);
    for (QTextBlock b = doc.findBlock(start); b.isValid(); b = b.next()) {
        model.addParagraph(ModelAlignment(b.blockFormat().alignment()));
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
            if (f.objectType() == kHiddenTextObject) {
                rtf::CharFormat m = toModelFormat(f, def);
                m.hidden = true;
                // Equal objects side by side make one fragment.
                const QString hidden = f.stringProperty(kHiddenText);
                for (int k = s; k < e; ++k)
                    model.addText(hidden, m);
                continue;
            }
            const QString text = withoutObjects(frag.text().mid(s - fs, e - s));
            if (!text.isEmpty())
                model.addText(text, toModelFormat(f, def));
        }
        if (b == endBlock)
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

rtf::Document ToModel(const QTextDocument &doc)
{
    return ToModel(doc, 0, doc.characterCount() - 1);
}

rtf::Document ToModel(const QTextDocumentFragment &fragment, const std::optional<QFont> &defaultFont)
{
    QTextDocument tmp;
    if (defaultFont)
        tmp.setDefaultFont(*defaultFont);
    QTextCursor(&tmp).insertFragment(fragment);
    return toModel(tmp, 0, tmp.characterCount() - 1, defaultFont ? &*defaultFont : nullptr);
}

void InsertModel(QTextCursor &cursor, const rtf::Document &model)
{
    // Each of the model's formats becomes a QTextCharFormat once, when first used.
    std::vector<std::optional<QTextCharFormat>> qtFormats(model.formats.size());
    const auto formatOf = [&](qsizetype i) -> const QTextCharFormat & {
        std::optional<QTextCharFormat> &f = qtFormats[size_t(i)];
        if (!f)
            f = toQtFormat(model.formats.at(i));
        return *f;
    };
    cursor.beginEditBlock();
    if (cursor.hasSelection())
        cursor.removeSelectedText();
    // The text after the insertion point stays in a paragraph of its own kind.
    const QTextBlockFormat tailFormat = cursor.blockFormat();
    bool registered = false;
    const qsizetype n = model.paragraphs.size();
    for (qsizetype i = 0; i < n; ++i) {
        const rtf::Paragraph &p = model.paragraphs.at(i);
        const bool isLast = i == n - 1;
        const bool emptyTarget = cursor.block().length() == 1;
        for (const rtf::Run &run : model.runsOf(p)) {
            if (run.length == 0)
                continue;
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
            QTextBlockFormat bf;
            bf.setAlignment(QtAlignment(p.alignment));
            cursor.mergeBlockFormat(bf);
        }
        if (!isLast)
            cursor.insertBlock(tailFormat, p.runCount == 0 ? QTextCharFormat()
                                                           : formatOf(model.runsOf(p).back().format));
    }
    cursor.endEditBlock();
}
