#include "model/Document.h"

#include <QHash>
#include <cmath>

namespace model {

size_t qHash(const CharFormat &f, size_t seed) noexcept
{
    const uint flags = uint(f.bold) | uint(f.italic) << 1 | uint(f.underline) << 2 | uint(bool(f.color)) << 6
        | uint(bool(f.background)) << 7 | uint(f.strike) << 8 | uint(f.vertical) << 9 | uint(f.caps) << 11
        | uint(f.hidden) << 13;
    return qHashMulti(seed, flags, f.font, f.sizePt, f.color.value_or(0), f.background.value_or(0), f.picture);
}

size_t qHash(const ParagraphFormat &f, size_t seed) noexcept
{
    size_t h = qHashMulti(seed, f.leftIndent, f.rightIndent, f.firstLineIndent, f.spaceBefore, f.spaceAfter,
                          int(f.lineRule), f.lineSpacing, f.pageBreakBefore, f.keepWithNext, f.keepTogether);
    for (const TabStop &t : f.tabs)
        h = qHashMulti(h, t.position, int(t.kind), int(t.leader));
    return h;
}

const ParagraphFormat &Document::formatOf(const Paragraph &p) const
{
    static const ParagraphFormat none;
    return p.format >= 0 ? paragraphFormats.at(p.format) : none;
}

void Document::addParagraph(Alignment alignment)
{
    paragraphs.append(Paragraph{alignment, runs.size(), 0, -1});
}

void Document::addParagraph(Alignment alignment, const ParagraphFormat &format)
{
    paragraphs.append(Paragraph{alignment, runs.size(), 0, formatIndex(format)});
}

qsizetype Document::formatIndex(const ParagraphFormat &format)
{
    if (format == ParagraphFormat())
        return -1;
    const qsizetype i = paragraphFormats.indexOf(format);
    if (i >= 0)
        return i;
    paragraphFormats.append(format);
    return paragraphFormats.size() - 1;
}

void Document::addParagraph(Alignment alignment, std::initializer_list<Piece> pieces)
{
    addParagraph(alignment);
    for (const Piece &p : pieces)
        addText(p.text, p.format);
}

qsizetype Document::formatIndex(const CharFormat &format)
{
    const qsizetype i = formats.indexOf(format);
    if (i >= 0)
        return i;
    formats.append(format);
    return formats.size() - 1;
}

qsizetype FormatTable::indexOf(CharFormat format)
{
    const auto it = m_index.constFind(format);
    if (it != m_index.constEnd())
        return *it;
    const qsizetype index = m_formats.size();
    m_index.insert(format, index);
    m_formats.append(std::move(format));
    return index;
}

void Document::addText(QStringView t, const CharFormat &format)
{
    if (t.isEmpty())
        return;
    if (paragraphs.isEmpty())
        addParagraph();
    Paragraph &p = paragraphs.last();
    if (p.runCount > 0) {
        Run &last = runs.last();
        if (formats.at(last.format) == format && last.start + last.length == text.size()) {
            text += t;
            last.length += t.size();
            return;
        }
    }
    const qsizetype f = formatIndex(format);
    runs.append(Run{text.size(), t.size(), f});
    ++p.runCount;
    text += t;
}

void Document::addPicture(Picture picture, CharFormat format)
{
    format.picture = pictures.size();
    pictures.append(std::move(picture));
    addText(u"\uFFFC", format);
}

QString Document::plainText() const
{
    // Sized first: each line break takes two units.
    qsizetype total = paragraphs.isEmpty() ? 0 : 2 * (paragraphs.size() - 1);
    for (const Paragraph &p : paragraphs)
        for (const Run &r : runsOf(p))
            if (!formatOf(r).hidden && formatOf(r).picture < 0)
                total += r.length + textOf(r).count(QChar(0x2028));
    QString out(total, Qt::Uninitialized);
    char16_t *w = reinterpret_cast<char16_t *>(out.data());
    for (qsizetype i = 0; i < paragraphs.size(); ++i) {
        if (i > 0) {
            *w++ = u'\r';
            *w++ = u'\n';
        }
        for (const Run &r : runsOf(paragraphs.at(i))) {
            if (formatOf(r).hidden || formatOf(r).picture >= 0)
                continue;
            for (QChar c : textOf(r)) {
                if (c.unicode() == 0x2028) {
                    *w++ = u'\r';
                    *w++ = u'\n';
                } else {
                    *w++ = c.unicode();
                }
            }
        }
    }
    return out;
}

bool operator==(const Document &a, const Document &b)
{
    if (a.paragraphs.size() != b.paragraphs.size())
        return false;
    for (qsizetype i = 0; i < a.paragraphs.size(); ++i) {
        const Paragraph &pa = a.paragraphs.at(i);
        const Paragraph &pb = b.paragraphs.at(i);
        if (pa.alignment != pb.alignment || pa.runCount != pb.runCount || !(a.formatOf(pa) == b.formatOf(pb)))
            return false;
        const std::span<const Run> ra = a.runsOf(pa), rb = b.runsOf(pb);
        for (size_t k = 0; k < ra.size(); ++k) {
            if (a.textOf(ra[k]) != b.textOf(rb[k]))
                return false;
            if (&a == &b && ra[k].format == rb[k].format)
                continue;
            // A picture is told by its content, not by its place in the list.
            CharFormat fa = a.formatOf(ra[k]), fb = b.formatOf(rb[k]);
            if ((fa.picture >= 0) != (fb.picture >= 0))
                return false;
            if (fa.picture >= 0 && !(a.pictures.at(fa.picture) == b.pictures.at(fb.picture)))
                return false;
            fa.picture = fb.picture = -1;
            if (!(fa == fb))
                return false;
        }
    }
    return true;
}

} // namespace model
