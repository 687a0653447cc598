#include "model/Document.h"

#include <QHash>
#include <cmath>

namespace model {

size_t qHash(const CharFormat &f, size_t seed) noexcept
{
    const uint flags = uint(f.bold) | uint(f.italic) << 1 | uint(f.underline) << 2 | uint(bool(f.color)) << 6
        | uint(bool(f.background)) << 7 | uint(f.strike) << 8 | uint(f.vertical) << 9 | uint(f.caps) << 11
        | uint(f.hidden) << 13 | uint(f.field) << 14;
    return qHashMulti(seed, flags, f.font, f.sizePt, f.color.value_or(0), f.background.value_or(0), f.picture, f.link,
                      f.note);
}

size_t qHash(const ParagraphFormat &f, size_t seed) noexcept
{
    size_t h = qHashMulti(seed, f.leftIndent, f.rightIndent, f.firstLineIndent, f.spaceBefore, f.spaceAfter,
                          int(f.lineRule), f.lineSpacing, f.pageBreakBefore, f.keepWithNext, f.keepTogether, f.list,
                          f.listLevel);
    for (const TabStop &t : f.tabs)
        h = qHashMulti(h, t.position, int(t.kind), int(t.leader));
    return h;
}

void replaceLoneSurrogates(QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (text.at(i).isSurrogate())
            text[i] = QChar::ReplacementCharacter;
    }
}

Page boundedPage(Page p)
{
    p.width = qBound(kMinPaper, p.width, kMaxTwips);
    p.height = qBound(kMinPaper, p.height, kMaxTwips);
    const auto fit = [](int &a, int &b, int length) {
        a = qBound(0, a, kMaxTwips);
        b = qBound(0, b, kMaxTwips);
        const int room = length - kMinPaper;
        if (a + b > room) {
            // Both made narrower in proportion.
            const qint64 sum = qint64(a) + b;
            a = int(qint64(a) * room / sum);
            b = room - a;
        }
    };
    fit(p.marginLeft, p.marginRight, p.width);
    fit(p.marginTop, p.marginBottom, p.height);
    return p;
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

void Document::addNote(Note note, CharFormat format)
{
    format.note = qsizetype(notes.size());
    format.picture = -1;
    format.field = Field::None;
    notes.push_back(std::move(note));
    addText(u"\uFFFC", format);
}

const Document *Document::story(FurnitureKind kind, FurniturePages pages) const
{
    for (const Furniture &f : furniture)
        if (f.kind == kind && f.pages == pages)
            return &f.story;
    return nullptr;
}

const Document *Document::furnitureFor(FurnitureKind kind, int page) const
{
    if (titlePage && page == 1)
        return story(kind, FurniturePages::First);
    if (facingPages) {
        if (const Document *d = story(kind, page % 2 == 0 ? FurniturePages::Left : FurniturePages::Right))
            return d;
        return story(kind, FurniturePages::All);
    }
    // Without facing pages a file may still give only one side's story.
    for (FurniturePages p : {FurniturePages::All, FurniturePages::Right, FurniturePages::Left})
        if (const Document *d = story(kind, p))
            return d;
    return nullptr;
}

QList<int> Document::noteNumbers() const
{
    QList<int> out;
    out.reserve(qsizetype(notes.size()));
    int footnotes = 0, endnotes = 0;
    for (const Note &n : notes)
        out.append(!n.numbered ? 0 : n.kind == NoteKind::Endnote ? ++endnotes : ++footnotes);
    return out;
}

namespace {

// Runs that stand for no text of their own: pictures, notes' references, a
// note's number.
bool textless(const CharFormat &f)
{
    return f.hidden || f.picture >= 0 || f.note >= 0 || f.field == Field::NoteNumber;
}

} // namespace

QString Document::plainText() const
{
    // Sized first: each line break takes two units.
    qsizetype total = paragraphs.isEmpty() ? 0 : 2 * (paragraphs.size() - 1);
    for (const Paragraph &p : paragraphs)
        for (const Run &r : runsOf(p))
            if (!textless(formatOf(r)))
                total += r.length + textOf(r).count(QChar(0x2028));
    QString out(total, Qt::Uninitialized);
    char16_t *w = reinterpret_cast<char16_t *>(out.data());
    for (qsizetype i = 0; i < paragraphs.size(); ++i) {
        if (i > 0) {
            *w++ = u'\r';
            *w++ = u'\n';
        }
        for (const Run &r : runsOf(paragraphs.at(i))) {
            if (textless(formatOf(r)))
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

namespace {

QString roman(int n, bool upper)
{
    static const struct { int value; const char *digits; } table[] = {
        {1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"},
        {50, "l"}, {40, "xl"}, {10, "x"}, {9, "ix"}, {5, "v"}, {4, "iv"}, {1, "i"}};
    QString out;
    for (const auto &t : table)
        for (; n >= t.value; n -= t.value)
            out += QLatin1String(t.digits);
    return upper ? out.toUpper() : out;
}

QString letters(int n, bool upper)
{
    // a..z, then aa, bb...: as word processors count.
    if (n < 1)
        return QString::number(n);
    const QChar c(char16_t((upper ? u'A' : u'a') + (n - 1) % 26));
    return QString((n - 1) / 26 + 1, c);
}

} // namespace

QString numberText(int n, ListStyle style)
{
    switch (style) {
    case ListStyle::Bullet: return {};
    case ListStyle::Decimal: return QString::number(n);
    case ListStyle::LowerLetter: return letters(n, false);
    case ListStyle::UpperLetter: return letters(n, true);
    case ListStyle::LowerRoman: return n > 0 && n < 4000 ? roman(n, false) : QString::number(n);
    case ListStyle::UpperRoman: return n > 0 && n < 4000 ? roman(n, true) : QString::number(n);
    }
    return {};
}

QString noteMark(const NoteNumbering &numbering, int count)
{
    const int n = qBound(1, numbering.start, kMaxNoteStart) + count - 1;
    switch (numbering.style) {
    case NoteStyle::Decimal: break;
    case NoteStyle::LowerLetter: return numberText(n, ListStyle::LowerLetter);
    case NoteStyle::UpperLetter: return numberText(n, ListStyle::UpperLetter);
    case NoteStyle::LowerRoman: return numberText(n, ListStyle::LowerRoman);
    case NoteStyle::UpperRoman: return numberText(n, ListStyle::UpperRoman);
    case NoteStyle::Chicago:
        if (n >= 1) {
            static const char16_t symbols[] = {u'*', u'\u2020', u'\u2021', u'\u00a7'};
            return QString((n - 1) / 4 + 1, QChar(symbols[(n - 1) % 4]));
        }
        break;
    }
    return QString::number(n);
}

NoteNumbering boundedNumbering(NoteNumbering numbering)
{
    if (numbering.style > NoteStyle::Chicago)
        numbering.style = NoteStyle::Decimal;
    numbering.start = qBound(1, numbering.start, kMaxNoteStart);
    return numbering;
}

QStringList Document::noteMarks() const
{
    const QList<int> numbers = noteNumbers();
    QStringList out;
    out.reserve(numbers.size());
    for (qsizetype i = 0; i < numbers.size(); ++i)
        out.append(numbers.at(i) > 0 ? noteMark(numberingOf(notes[size_t(i)].kind), numbers.at(i)) : QString());
    return out;
}

bool setLabelTemplate(ListLevel &level, int own, const QString &before, const QList<LevelNumber> &numbers)
{
    level.prefix = before.left(kMaxLabelText);
    level.above.clear();
    level.suffix.clear();
    if (numbers.isEmpty())
        return true;
    qsizetype at = numbers.size() - 1;
    while (at > 0 && numbers.at(at).level != own)
        --at;
    if (numbers.at(at).level != own)
        at = numbers.size() - 1; // no number of its own: the last one stands for it
    bool whole = at == numbers.size() - 1;
    for (qsizetype k = 0; k < at; ++k) {
        const LevelNumber &n = numbers.at(k);
        if (n.level >= 0 && n.level < own) {
            level.above.append(LevelNumber{n.level, n.after.left(kMaxLabelText)});
            continue;
        }
        // A number the label cannot show: its text goes with the one before.
        whole = false;
        QString &to = level.above.isEmpty() ? level.prefix : level.above.last().after;
        to = (to + n.after).left(kMaxLabelText);
    }
    // The texts after the level's own number, of numbers after it too.
    for (qsizetype k = at; k < numbers.size(); ++k)
        level.suffix += numbers.at(k).after;
    level.suffix.truncate(kMaxLabelText);
    return whole;
}

QStringList Document::listLabels() const
{
    QStringList out;
    out.reserve(paragraphs.size());
    // Per list, the count of items at each level since a shallower one.
    QHash<int, QList<int>> counts;
    for (const Paragraph &p : paragraphs) {
        const ParagraphFormat &f = formatOf(p);
        if (f.list < 0 || f.list >= lists.size()) {
            out.append(QString());
            continue;
        }
        const int level = qBound(0, f.listLevel, kListLevels - 1);
        QList<int> &c = counts[f.list];
        c.resize(kListLevels);
        ++c[level];
        const List &list = lists.at(f.list);
        for (int k = level + 1; k < kListLevels; ++k)
            if (!list.levels.value(k).continues)
                c[k] = 0;
        const ListLevel def = list.levels.value(level);
        if (def.style == ListStyle::Bullet) {
            out.append(def.bullet);
            continue;
        }
        QString label = def.prefix;
        for (const LevelNumber &n : def.above)
            label += levelNumber(list.levels.value(n.level), c.at(n.level), def.legal) + n.after;
        out.append(label + numberText(def.start + c[level] - 1, def.style) + def.suffix);
    }
    return out;
}

QString levelNumber(const ListLevel &level, int count, bool legal)
{
    // A level with no item yet since a shallower one shows its first number.
    const int n = level.start + qMax(count, 1) - 1;
    return level.style == ListStyle::Bullet ? QString() : numberText(n, legal ? ListStyle::Decimal : level.style);
}

bool operator==(const Document &a, const Document &b)
{
    if (a.page != b.page || a.titlePage != b.titlePage || a.facingPages != b.facingPages
        || a.footnoteNumbering != b.footnoteNumbering || a.endnoteNumbering != b.endnoteNumbering)
        return false;
    if (a.furniture.size() != b.furniture.size() || a.notes.size() != b.notes.size())
        return false;
    // Furniture in any order: one story of each kind and pages.
    for (const Furniture &f : a.furniture) {
        const Document *other = b.story(f.kind, f.pages);
        if (!other || !(*other == f.story))
            return false;
    }
    if (a.paragraphs.size() != b.paragraphs.size() || a.tables != b.tables)
        return false;
    for (qsizetype i = 0; i < a.paragraphs.size(); ++i) {
        const Paragraph &pa = a.paragraphs.at(i);
        const Paragraph &pb = b.paragraphs.at(i);
        if (pa.alignment != pb.alignment || pa.runCount != pb.runCount)
            return false;
        const ParagraphFormat &fa = a.formatOf(pa), &fb = b.formatOf(pb);
        if (!(fa == fb)) {
            // Lists are equal by what they hold, not by their numbers.
            if (fa.list < 0 || fb.list < 0)
                return false;
            ParagraphFormat ga = fa, gb = fb;
            ga.list = gb.list = 0;
            if (!(ga == gb) || !(a.lists.at(fa.list) == b.lists.at(fb.list)))
                return false;
        } else if (fa.list >= 0 && !(a.lists.at(fa.list) == b.lists.at(fb.list))) {
            return false;
        }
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
            // A note too, by its content.
            if ((fa.note >= 0) != (fb.note >= 0))
                return false;
            if (fa.note >= 0 && (size_t(fa.note) >= a.notes.size() || size_t(fb.note) >= b.notes.size()
                                 || !(a.notes[size_t(fa.note)] == b.notes[size_t(fb.note)])))
                return false;
            fa.note = fb.note = -1;
            if (!(fa == fb))
                return false;
        }
    }
    return true;
}

} // namespace model
