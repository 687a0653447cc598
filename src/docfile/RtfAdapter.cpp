#include "docfile/RtfAdapter.h"

#include <QColor>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <algorithm>
#include <vector>

namespace {

rtf::Alignment toModelAlignment(Qt::Alignment a)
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

Qt::Alignment toQtAlignment(rtf::Alignment a)
{
    switch (a) {
    case rtf::Alignment::Right: return Qt::AlignRight;
    case rtf::Alignment::Center: return Qt::AlignHCenter;
    case rtf::Alignment::Justify: return Qt::AlignJustify;
    case rtf::Alignment::Left: break;
    }
    return Qt::AlignLeft;
}

QString familyOf(const QTextCharFormat &f)
{
    const QStringList families = f.fontFamilies().toStringList();
    return families.isEmpty() ? QString() : families.first();
}

rtf::CharFormat toModelFormat(const QTextCharFormat &f, const QFont *def)
{
    rtf::CharFormat m;
    m.bold = f.fontWeight() > QFont::Medium;
    m.italic = f.fontItalic();
    m.underline = f.fontUnderline();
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
    f.setFontUnderline(m.underline);
    if (!m.font.isEmpty())
        f.setFontFamilies({m.font});
    if (m.sizePt > 0)
        f.setFontPointSize(m.sizePt);
    if (m.color)
        f.setForeground(QColor::fromRgb(*m.color));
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
        model.addParagraph(toModelAlignment(b.blockFormat().alignment()));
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
            const QString text = withoutObjects(frag.text().mid(s - fs, e - s));
            if (!text.isEmpty())
                model.addText(text, toModelFormat(frag.charFormat(), def));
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
    const qsizetype n = model.paragraphs.size();
    for (qsizetype i = 0; i < n; ++i) {
        const rtf::Paragraph &p = model.paragraphs.at(i);
        const bool isLast = i == n - 1;
        const bool emptyTarget = cursor.block().length() == 1;
        for (const rtf::Run &run : model.runsOf(p)) {
            if (run.length > 0)
                cursor.insertText(model.textOf(run).toString(), formatOf(run.format));
        }
        if (!isLast || emptyTarget) {
            QTextBlockFormat bf;
            bf.setAlignment(toQtAlignment(p.alignment));
            cursor.mergeBlockFormat(bf);
        }
        if (!isLast)
            cursor.insertBlock(tailFormat, p.runCount == 0 ? QTextCharFormat()
                                                           : formatOf(model.runsOf(p).back().format));
    }
    cursor.endEditBlock();
}
