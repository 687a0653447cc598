// The model brought to what the RTF reader would make of it.
#include "rtf/Rtf.h"
#include "rtf/RtfReader.h"
#include "rtf/RtfTables.h"

#include <algorithm>
#include <cmath>

namespace rtf {

namespace {

// Appends text without control characters (tab kept, unless in a font name),
// lone surrogates as U+FFFD.
void appendClean(QString &out, QStringView text, bool fontName)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.unicode() < 0x20 && (fontName || c != QLatin1Char('\t')))
            continue;
        if (fontName && c.unicode() == 0x2028)
            continue;
        if (c.isHighSurrogate() && !fontName && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out += c;
            out += text.at(++i);
            continue;
        }
        out += c.isSurrogate() ? QChar(0xFFFD) : c;
    }
}

CharFormat cleanFormat(CharFormat f)
{
    QString font;
    appendClean(font, f.font, true);
    f.font = font.trimmed();
    // The writer's default font and RTF's default size, as the reader names them.
    if (f.font.isEmpty())
        f.font = QLatin1String(kDefaultFont);
    f.sizePt = f.sizePt > 0 ? qBound(1.0, std::round(f.sizePt * 2), 3276.0) / 2 : 12;
    if (f.color)
        f.color = *f.color & 0xFFFFFF;
    if (f.background)
        f.background = *f.background & 0xFFFFFF;
    // As the field's instruction gives it back.
    f.link.removeIf([](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x2028; });
    model::replaceLoneSurrogates(f.link);
    f.link.replace(u'"', QLatin1String("%22"));
    if (f.link.size() > model::kMaxLinkLength)
        f.link.clear();
    return f;
}

model::ParagraphFormat cleanParagraphFormat(model::ParagraphFormat f)
{
    using model::kMaxTwips;
    using model::LineRule;
    f.leftIndent = qBound(-kMaxTwips, f.leftIndent, kMaxTwips);
    f.rightIndent = qBound(-kMaxTwips, f.rightIndent, kMaxTwips);
    f.firstLineIndent = qBound(-kMaxTwips, f.firstLineIndent, kMaxTwips);
    f.spaceBefore = qBound(0, f.spaceBefore, kMaxTwips);
    f.spaceAfter = qBound(0, f.spaceAfter, kMaxTwips);
    // As \sl reads: a negative number is exact spacing, 0 or one line single.
    if (f.lineRule != LineRule::Auto) {
        if (f.lineSpacing < 0 && f.lineRule != LineRule::Exactly)
            f.lineRule = LineRule::Exactly;
        else if (f.lineSpacing < 0)
            f.lineRule = LineRule::AtLeast;
        f.lineSpacing = int(qMin<qint64>(qAbs(qint64(f.lineSpacing)), kMaxTwips));
        if (f.lineSpacing == 0 || (f.lineRule == LineRule::Multiple && f.lineSpacing == 240))
            f.lineRule = LineRule::Auto;
    }
    if (f.lineRule == LineRule::Auto)
        f.lineSpacing = 0;
    QList<model::TabStop> tabs;
    for (model::TabStop t : std::as_const(f.tabs)) {
        t.position = qBound(0, t.position, kMaxTwips);
        const auto at = std::lower_bound(tabs.begin(), tabs.end(), t.position,
                                         [](const model::TabStop &s, int position) { return s.position < position; });
        if (at != tabs.end() && at->position == t.position)
            *at = t;
        else if (tabs.size() < model::kMaxTabStops)
            tabs.insert(at, t);
    }
    f.tabs = tabs;
    return f;
}

// A picture's run: each of its units the picture once, a run of its own,
// as the writer writes it and the reader reads it back.
void addPictures(Document &out, FormatTable &table, const Document &doc, const Run &r)
{
    const CharFormat &f = doc.formats.at(r.format);
    if (f.picture >= doc.pictures.size())
        return;
    model::Picture pic = doc.pictures.at(f.picture);
    const auto bound = [](int v, int low, int high) { return qBound(low, v, high); };
    const bool numbered = pic.kind == model::PictureKind::Wmf || pic.kind == model::PictureKind::Dib
        || pic.kind == model::PictureKind::Bitmap;
    pic.kindParam = numbered ? bound(pic.kindParam, 0, 1 << 16) : 0;
    pic.width = bound(pic.width, 0, 1 << 20);
    pic.height = bound(pic.height, 0, 1 << 20);
    pic.goalWidth = bound(pic.goalWidth, 0, model::kMaxPictureGoal);
    pic.goalHeight = bound(pic.goalHeight, 0, model::kMaxPictureGoal);
    pic.scaleX = pic.scaleX == 0 ? 100 : bound(pic.scaleX, 1, model::kMaxPictureScale);
    pic.scaleY = pic.scaleY == 0 ? 100 : bound(pic.scaleY, 1, model::kMaxPictureScale);
    model::boundScales(pic);
    for (qsizetype k = 0; k < r.length; ++k) {
        CharFormat nf = cleanFormat(f);
        nf.picture = out.pictures.size();
        if (nf.field == model::Field::NoteNumber)
            nf.field = model::Field::None; // the picture is written, not the number
        out.pictures.append(pic);
        const qsizetype index = table.indexOf(std::move(nf));
        Paragraph &np = out.paragraphs.last();
        out.runs.append(Run{out.text.size(), 1, index});
        ++np.runCount;
        out.text += u'\uFFFC';
    }
}

model::List cleanList(model::List list)
{
    list.levels.resize(model::kListLevels);
    for (model::ListLevel &l : list.levels) {
        l.start = qBound(0, l.start, model::kMaxListStart);
        canonicalLevel(l);
    }
    return list;
}

// Appends units of U+FFFC in a format of their own, a run of them.
void addObjects(Document &out, qsizetype format, qsizetype n)
{
    Paragraph &np = out.paragraphs.last();
    if (np.runCount > 0 && out.runs.last().format == format) {
        out.runs.last().length += n;
    } else {
        out.runs.append(Run{out.text.size(), n, format});
        ++np.runCount;
    }
    out.text += QString(n, QChar(0xFFFC));
}

Document normalizedDocument(const Document &doc, bool story, QList<CharFormat> &formats, FormatTable &table);

// A note's reference as the reader reads it back: in its format, and an
// unnumbered one taking the place and format of a note's number just
// before it, as the reader does.
void addNotes(Document &out, QList<CharFormat> &formats, FormatTable &table, const Document &doc, const Run &r)
{
    const CharFormat &f = doc.formats.at(r.format);
    const model::Note &source = doc.notes[size_t(f.note)];
    for (qsizetype k = 0; k < r.length; ++k) {
        model::Note note;
        note.kind = source.kind;
        note.numbered = source.numbered;
        {
            QList<CharFormat> storyFormats;
            FormatTable storyTable(storyFormats);
            note.story = normalizedDocument(source.story, true, storyFormats, storyTable);
        }
        CharFormat nf = cleanFormat(f);
        if (!note.numbered) {
            Paragraph &np = out.paragraphs.last();
            if (np.runCount > 0 && formats.at(out.runs.last().format).field == model::Field::NoteNumber) {
                Run &mark = out.runs.last();
                nf = formats.at(mark.format);
                note.numbered = true;
                out.text.chop(1);
                if (--mark.length == 0) {
                    out.runs.removeLast();
                    --np.runCount;
                }
            }
        }
        nf.field = model::Field::None;
        nf.note = qsizetype(out.notes.size());
        out.notes.push_back(std::move(note));
        addObjects(out, table.indexOf(std::move(nf)), 1);
    }
}

Document normalizedDocument(const Document &doc, bool story, QList<CharFormat> &formats, FormatTable &table)
{
    Document out;
    if (doc.page && !story)
        out.page = model::boundedPage(*doc.page);
    out.text.reserve(doc.text.size());
    out.runs.reserve(doc.runs.size());
    out.paragraphs.reserve(doc.paragraphs.size());
    // Each format cleaned once; equal ones share an index in the result.
    QList<qsizetype> cleaned(doc.formats.size(), -1);
    QList<qsizetype> listIndex(doc.lists.size(), -1);
    for (const Paragraph &p : doc.paragraphs) {
        model::ParagraphFormat f = cleanParagraphFormat(doc.formatOf(p));
        if (f.list >= doc.lists.size())
            f.list = -1;
        if (f.list >= 0) {
            f.listLevel = qBound(0, f.listLevel, model::kListLevels - 1);
            qsizetype &list = listIndex[f.list];
            if (list < 0) {
                list = out.lists.size();
                out.lists.append(cleanList(doc.lists.at(f.list)));
            }
            f.list = int(list);
        } else {
            f.listLevel = 0;
        }
        out.addParagraph(p.alignment, f);
        for (const Run &r : doc.runsOf(p)) {
            const CharFormat &rf = doc.formats.at(r.format);
            if (rf.note >= 0) {
                // A story holds no notes; a note out of range is none.
                if (!story && size_t(rf.note) < doc.notes.size())
                    addNotes(out, formats, table, doc, r);
                continue;
            }
            if (rf.picture >= 0) {
                addPictures(out, table, doc, r);
                continue;
            }
            if (rf.field == model::Field::NoteNumber) {
                if (r.length > 0)
                    addObjects(out, table.indexOf(cleanFormat(rf)), r.length);
                continue;
            }
            const qsizetype start = out.text.size();
            appendClean(out.text, doc.textOf(r), false);
            const qsizetype length = out.text.size() - start;
            if (length == 0)
                continue;
            qsizetype &f = cleaned[r.format];
            if (f < 0)
                f = table.indexOf(cleanFormat(doc.formats.at(r.format)));
            Paragraph &np = out.paragraphs.last();
            if (np.runCount > 0 && out.runs.last().format == f) {
                out.runs.last().length += length;
            } else {
                out.runs.append(Run{start, length, f});
                ++np.runCount;
            }
        }
    }
    // Tables the writer writes, bounded; one that follows another at once
    // reads back as its rows.
    QList<std::pair<qsizetype, qsizetype>> emptyMerged; // paragraphs dropped: first, count
    for (const model::Table &t : doc.tables) {
        if (!tableWellFormed(t, out.paragraphs.size(), out.tables.isEmpty() ? 0 : out.tables.last().endParagraph()))
            continue;
        model::Table clean = cleanTable(t);
        for (model::TableRow &r : clean.rows) {
            for (qsizetype k = 1; k < r.cells.size();) {
                if (r.cells[k].horizontal != model::Merge::Continue) {
                    ++k;
                    continue;
                }
                // As the reader does: its paragraphs join the first cell's
                // unless they are all empty, then they go.
                const model::TableCell &c = r.cells[k];
                bool empty = true;
                for (qsizetype i = c.firstParagraph; i < c.firstParagraph + c.paragraphCount; ++i)
                    empty = empty && out.paragraphs.at(i).runCount == 0;
                if (empty)
                    emptyMerged.append({c.firstParagraph, c.paragraphCount});
                else
                    r.cells[k - 1].paragraphCount += c.paragraphCount;
                r.cells[k - 1].right = c.right;
                r.cells.removeAt(k);
            }
            for (model::TableCell &c : r.cells)
                c.horizontal = model::Merge::None;
        }
        canonicalMerges(clean, out);
        if (!out.tables.isEmpty() && out.tables.last().endParagraph() == clean.firstParagraph())
            out.tables.last().rows.append(clean.rows);
        else
            out.tables.append(std::move(clean));
    }
    if (!emptyMerged.isEmpty()) {
        // Each table paragraph moves up by the dropped ones before it.
        QList<qsizetype> droppedBefore(out.paragraphs.size() + 1, 0);
        for (const auto &[first, count] : emptyMerged)
            for (qsizetype i = first; i < first + count; ++i)
                droppedBefore[i + 1] = 1;
        for (qsizetype i = 1; i < droppedBefore.size(); ++i)
            droppedBefore[i] += droppedBefore[i - 1];
        const auto shift = [&droppedBefore](qsizetype i) { return i - droppedBefore.at(i); };
        for (model::Table &t : out.tables)
            for (model::TableRow &r : t.rows)
                for (model::TableCell &c : r.cells)
                    c.firstParagraph = shift(c.firstParagraph);
        for (auto it = emptyMerged.crbegin(); it != emptyMerged.crend(); ++it)
            out.paragraphs.remove(it->first, it->second);
    }
    // Only the formats that runs use, in the order of first use.
    QList<qsizetype> renumber(formats.size(), -1);
    for (Run &r : out.runs) {
        qsizetype &n = renumber[r.format];
        if (n < 0) {
            n = out.formats.size();
            out.formats.append(formats.at(r.format));
        }
        r.format = n;
    }
    if (!story) {
        out.titlePage = doc.titlePage;
        out.facingPages = doc.facingPages;
        out.footnoteNumbering = model::boundedNumbering(doc.footnoteNumbering);
        out.endnoteNumbering = model::boundedNumbering(doc.endnoteNumbering);
        for (const model::Furniture &f : doc.furniture) {
            if (out.story(f.kind, f.pages))
                continue; // the reader keeps the first of each
            QList<CharFormat> storyFormats;
            FormatTable storyTable(storyFormats);
            out.furniture.push_back({f.kind, f.pages, normalizedDocument(f.story, true, storyFormats, storyTable)});
        }
    }
    return out;
}

} // namespace

Document normalized(const Document &doc)
{
    QList<CharFormat> formats;
    FormatTable table(formats);
    return normalizedDocument(doc, false, formats, table);
}

} // namespace rtf
