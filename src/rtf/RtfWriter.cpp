// The writer: one font table and colour table built from the runs, then each
// paragraph as \pard, its alignment, its runs in groups and \par.
#include "rtf/RtfCodepage.h"
#include "rtf/Rtf.h"
#include "rtf/RtfPictures.h"
#include "rtf/RtfTables.h"

#include <QHash>
#include <QIODevice>
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

namespace rtf {

namespace {


const char *underlineWord(model::Underline u)
{
    using model::Underline;
    switch (u) {
    case Underline::None: break;
    case Underline::Single: return "\\ul";
    case Underline::Double: return "\\uldb";
    case Underline::Thick: return "\\ulth";
    case Underline::Dotted: return "\\uld";
    case Underline::Dash: return "\\uldash";
    case Underline::DashDot: return "\\uldashd";
    case Underline::DashDotDot: return "\\uldashdd";
    case Underline::Wave: return "\\ulwave";
    case Underline::Words: return "\\ulw";
    }
    return "";
}

void appendNumber(QByteArray &out, qint64 n)
{
    out += QByteArray::number(n);
}

// The most bytes appendText() writes for a character ("\\u-32768?").
constexpr qsizetype kMaxBytesPerUnit = 9;

// Text as RTF: ASCII as itself, Windows-1252 characters as \'hh, the rest as
// \uN? (UTF-16 units, signed as RTF wants them). Writes at w, which has room
// for kMaxBytesPerUnit bytes a unit, and returns the end.
char *appendText(char *w, QStringView text, bool fontName = false)
{
    static const char digits[] = "0123456789abcdef";
    const char16_t *p = text.utf16();
    const char16_t *const end = p + text.size();
    while (p < end) {
#ifdef MIRVO_RTF_SSE2
        // Printable ASCII other than '\\', '{' and '}', the bulk of any text,
        // 8 units at a time, narrowed to bytes (a font name also escapes ';').
        while (!fontName && end - p >= 8) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
            // 0x20..0x7E: below 0x5F after subtracting 0x20, compared unsigned.
            const __m128i shifted = _mm_xor_si128(_mm_sub_epi16(v, _mm_set1_epi16(0x20)), _mm_set1_epi16(short(0x8000)));
            const __m128i printable = _mm_cmplt_epi16(shifted, _mm_set1_epi16(short(0x8000 + 0x5F)));
            const __m128i special = _mm_or_si128(_mm_cmpeq_epi16(v, _mm_set1_epi16('\\')),
                                                 _mm_or_si128(_mm_cmpeq_epi16(v, _mm_set1_epi16('{')),
                                                              _mm_cmpeq_epi16(v, _mm_set1_epi16('}'))));
            const unsigned plain = unsigned(_mm_movemask_epi8(_mm_andnot_si128(special, printable)));
            // All 8 stored: the room for them is there, and what is not
            // plain is written over next.
            _mm_storel_epi64(reinterpret_cast<__m128i *>(w), _mm_packus_epi16(v, v));
            if (plain == 0xFFFF) {
                w += 8;
                p += 8;
                continue;
            }
            const int k = std::countr_one(plain) / 2;
            w += k;
            p += k;
            break;
        }
        if (p >= end)
            break;
#endif
        const char16_t c = *p++;
        if (fontName && (c == ';' || c < 0x20 || c == 0x2028)) {
            // ';' ends a font table entry; a name holds no control characters.
            if (c == ';') {
                std::memcpy(w, "\\'3b", 4);
                w += 4;
            }
        } else if (c >= 0x20 && c < 0x7F) {
            if (c == '\\' || c == '{' || c == '}')
                *w++ = '\\';
            *w++ = char(c);
        } else if (c == '\t') {
            std::memcpy(w, "\\tab ", 5);
            w += 5;
        } else if (c == 0x2028) {
            std::memcpy(w, "\\line ", 6);
            w += 6;
        } else if (c < 0x20) {
            // Control characters are no document text.
        } else {
            const int b = c >= 0x80 ? encodeWindows1252(c) : -1;
            if (b >= 0) {
                *w++ = '\\';
                *w++ = '\'';
                *w++ = digits[b >> 4];
                *w++ = digits[b & 15];
            } else {
                int v = c > 32767 ? int(c) - 65536 : int(c);
                *w++ = '\\';
                *w++ = 'u';
                if (v < 0) {
                    *w++ = '-';
                    v = -v;
                }
                char tmp[8];
                int k = 0;
                do {
                    tmp[k++] = char('0' + v % 10);
                    v /= 10;
                } while (v);
                while (k)
                    *w++ = tmp[--k];
                *w++ = '?';
            }
        }
    }
    return w;
}

void appendText(QByteArray &out, QStringView text, bool fontName = false)
{
    const qsizetype start = out.size();
    out.resize(start + text.size() * kMaxBytesPerUnit);
    out.resize(appendText(out.data() + start, text, fontName) - out.constData());
}

// A hyperlink's target inside the quotes of its field's instruction: a
// quote as %22, as in a URL.
char *appendLinkTarget(char *w, const QString &target)
{
    const QString t = target.left(model::kMaxLinkLength);
    for (qsizetype i = 0; i < t.size();) {
        const qsizetype quote = t.indexOf(u'"', i);
        const qsizetype end = quote < 0 ? t.size() : quote;
        w = appendText(w, QStringView(t).sliced(i, end - i));
        if (quote < 0)
            break;
        std::memcpy(w, "%22", 3);
        w += 3;
        i = quote + 1;
    }
    return w;
}

// A paragraph format's words after \pard and the alignment; the document's
// lists are numbered in the list table from listBase on.
QByteArray paragraphWords(const model::ParagraphFormat &f, int listBase)
{
    QByteArray o;
    const auto number = [&o](const char *word, int n) {
        o += word;
        appendNumber(o, n);
    };
    if (f.leftIndent)
        number("\\li", f.leftIndent);
    if (f.rightIndent)
        number("\\ri", f.rightIndent);
    if (f.firstLineIndent)
        number("\\fi", f.firstLineIndent);
    if (f.spaceBefore)
        number("\\sb", f.spaceBefore);
    if (f.spaceAfter)
        number("\\sa", f.spaceAfter);
    switch (f.lineRule) {
    case model::LineRule::Auto: break;
    case model::LineRule::AtLeast: number("\\sl", f.lineSpacing); o += "\\slmult0"; break;
    case model::LineRule::Exactly: number("\\sl", -f.lineSpacing); o += "\\slmult0"; break;
    case model::LineRule::Multiple: number("\\sl", f.lineSpacing); o += "\\slmult1"; break;
    }
    if (f.pageBreakBefore)
        o += "\\pagebb";
    if (f.keepWithNext)
        o += "\\keepn";
    if (f.keepTogether)
        o += "\\keep";
    for (const model::TabStop &t : f.tabs) {
        switch (t.kind) {
        case model::TabKind::Left: break;
        case model::TabKind::Center: o += "\\tqc"; break;
        case model::TabKind::Right: o += "\\tqr"; break;
        case model::TabKind::Decimal: o += "\\tqdec"; break;
        }
        switch (t.leader) {
        case model::TabLeader::None: break;
        case model::TabLeader::Dots: o += "\\tldot"; break;
        case model::TabLeader::Hyphens: o += "\\tlhyph"; break;
        case model::TabLeader::Underline: o += "\\tlul"; break;
        case model::TabLeader::Thick: o += "\\tlth"; break;
        case model::TabLeader::Equals: o += "\\tleq"; break;
        case model::TabLeader::MiddleDots: o += "\\tlmdot"; break;
        }
        number("\\tx", t.position);
    }
    if (f.list >= 0) {
        number("\\ls", listBase + f.list + 1);
        number("\\ilvl", f.listLevel);
    }
    if (!o.isEmpty())
        o += ' ';
    return o;
}

// The picture that a run is, or nullptr.
const model::Picture *pictureOf(const Document &doc, const Run &r)
{
    const qsizetype i = doc.formatOf(r).picture;
    return i >= 0 && i < doc.pictures.size() ? &doc.pictures.at(i) : nullptr;
}

// The lists as a \listtable, each list k with \listid k + 1, and each with
// an override \ls k + 1 that its paragraphs name.
// A list level's indents are those of its first item that has its own
// (LibreOffice places the items by their level's indents, whatever their
// paragraphs say), else a hanging 360 twips at 720 a level.
void writeLists(QByteArray &out, const QList<model::List> &lists, const QHash<qint64, std::pair<int, int>> &levelIndents)
{
    if (lists.isEmpty())
        return;
    using model::ListStyle;
    const auto hex = [&out](int byte) {
        static const char digits[] = "0123456789abcdef";
        out += "\\'";
        out += digits[(byte >> 4) & 15];
        out += digits[byte & 15];
    };
    out += "{\\*\\listtable";
    for (qsizetype k = 0; k < lists.size(); ++k) {
        out += "\n{\\list\\listtemplateid";
        appendNumber(out, k + 1);
        out += "\\listsimple0";
        for (int l = 0; l < model::kListLevels; ++l) {
            const model::ListLevel level = lists.at(k).levels.value(l);
            int nfc = 0;
            switch (level.style) {
            case ListStyle::Bullet: nfc = 23; break;
            case ListStyle::Decimal: nfc = 0; break;
            case ListStyle::UpperRoman: nfc = 1; break;
            case ListStyle::LowerRoman: nfc = 2; break;
            case ListStyle::UpperLetter: nfc = 3; break;
            case ListStyle::LowerLetter: nfc = 4; break;
            }
            out += "{\\listlevel\\levelnfc";
            appendNumber(out, nfc);
            out += "\\levelnfcn";
            appendNumber(out, nfc);
            out += "\\leveljc0\\levelfollow0\\levelstartat";
            appendNumber(out, level.start);
            if (level.continues)
                out += "\\levelnorestart1";
            out += "{\\leveltext";
            if (level.style == ListStyle::Bullet) {
                const QString bullet = level.bullet.left(16);
                hex(int(bullet.size()));
                appendText(out, bullet);
                out += ";}{\\levelnumbers;}";
            } else {
                // The numbers of the levels above, then the level's own,
                // each with the text after it.
                QList<model::LevelNumber> numbers;
                for (const model::LevelNumber &n : level.above)
                    if (n.level >= 0 && n.level < l)
                        numbers.append(model::LevelNumber{n.level, n.after.left(16)});
                numbers.append(model::LevelNumber{l, level.suffix.left(16)});
                const QString prefix = level.prefix.left(16);
                qsizetype length = prefix.size();
                for (const model::LevelNumber &n : numbers)
                    length += 1 + n.after.size();
                hex(int(length));
                appendText(out, prefix);
                for (const model::LevelNumber &n : numbers) {
                    hex(n.level);
                    appendText(out, n.after);
                }
                out += ";}{\\levelnumbers";
                for (qsizetype at = prefix.size() + 1; const model::LevelNumber &n : numbers) {
                    hex(int(at));
                    at += 1 + n.after.size();
                }
                out += ";}";
                if (level.legal)
                    out += "\\levellegal1";
            }
            const auto own = levelIndents.constFind(qint64(k) << 4 | l);
            out += "\\fi";
            appendNumber(out, own != levelIndents.cend() ? own->second : -360);
            out += "\\li";
            appendNumber(out, own != levelIndents.cend() ? own->first : 720 * (l + 1));
            out += '}';
        }
        out += "\\listid";
        appendNumber(out, k + 1);
        out += '}';
    }
    out += "}\n{\\*\\listoverridetable";
    for (qsizetype k = 0; k < lists.size(); ++k) {
        out += "{\\listoverride\\listid";
        appendNumber(out, k + 1);
        out += "\\listoverridecount0\\ls";
        appendNumber(out, k + 1);
        out += '}';
    }
    out += "}\n";
}

// How the document numbers its notes, when it has any or numbers them
// otherwise than by default: other readers' defaults may differ.
void writeNoteNumbering(QByteArray &out, const Document &doc)
{
    const model::NoteNumbering foot = model::boundedNumbering(doc.footnoteNumbering);
    const model::NoteNumbering end = model::boundedNumbering(doc.endnoteNumbering);
    if (doc.notes.empty() && foot == model::kFootnoteNumbering && end == model::kEndnoteNumbering)
        return;
    static const char *const styles[] = {"ar", "alc", "auc", "rlc", "ruc", "chi"};
    out += "\\ftnn";
    out += styles[int(foot.style)];
    if (foot.start != 1) {
        out += "\\ftnstart";
        appendNumber(out, foot.start);
    }
    out += "\\aftnn";
    out += styles[int(end.style)];
    if (end.start != 1) {
        out += "\\aftnstart";
        appendNumber(out, end.start);
    }
    out += '\n';
}

// The note that a run references, or nullptr.
const model::Note *noteOf(const Document &doc, const Run &r)
{
    const qsizetype i = doc.formatOf(r).note;
    return i >= 0 && size_t(i) < doc.notes.size() ? &doc.notes[size_t(i)] : nullptr;
}

// Whether a run is a note's reference; a story's, or one out of range, is
// not written (a story holds no notes).
bool isNote(const Document &doc, const Run &r)
{
    return doc.formatOf(r).note >= 0;
}

// The words of the fields whose result the reader marks.
const char *fieldInstruction(model::Field f)
{
    switch (f) {
    case model::Field::Page: return "{\\field{\\*\\fldinst PAGE}{\\fldrslt ";
    case model::Field::NumPages: return "{\\field{\\*\\fldinst NUMPAGES}{\\fldrslt ";
    case model::Field::SectionPages: return "{\\field{\\*\\fldinst SECTIONPAGES}{\\fldrslt ";
    case model::Field::None:
    case model::Field::NoteNumber: break;
    }
    return nullptr;
}

// Whether the writer writes any of the text: control characters other
// than tab are no text. A field with nothing in its result is not written,
// as the reader would show "1" for it.
bool writesText(QStringView text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x20 || c == u'\t'; });
}

constexpr char kNoteMark[] = "\\chftn ";

// The most bytes a paragraph takes, with the opening of each format.
qsizetype paragraphRoom(const Document &doc, const Paragraph &p, const QList<QByteArray> &opening,
                        const QList<QByteArray> &paragraphOpening, const QList<QByteArray> &notes)
{
    qsizetype room = 16 + (p.format >= 0 ? paragraphOpening.at(p.format).size() : 0);
    for (const Run &r : doc.runsOf(p))
        if (r.length > 0)
            room += opening.at(r.format).size() + 1 + r.length * kMaxBytesPerUnit
                + (doc.formatOf(r).field == model::Field::NoteNumber ? r.length * qsizetype(sizeof kNoteMark) : 0)
                + (noteOf(doc, r) && doc.formatOf(r).note < notes.size()
                       ? r.length * (notes.at(doc.formatOf(r).note).size() + opening.at(r.format).size() + 16) : 0)
                + 64
                + (doc.formatOf(r).link.isEmpty() ? 0 : 64 + 3 * kMaxBytesPerUnit * doc.formatOf(r).link.size())
                + (pictureOf(doc, r) ? r.length * kPictureRoom : 0);
    return room;
}

// Paragraphs [from, to) as \pard, the alignment, the runs in groups and
// \par, written at w, which has room for them; returns the end.
char *writeParagraphs(char *w, const Document &doc, qsizetype from, qsizetype to, const QList<QByteArray> &opening,
                      const QList<QByteArray> &paragraphOpening, const QStringList &labels, const TableLayout &tables,
                      const QList<QByteArray> &notes, std::vector<const model::Picture *> &pictures)
{
    const auto put = [&w](const char *s, size_t n) {
        std::memcpy(w, s, n);
        w += n;
    };
    for (qsizetype i = from; i < to; ++i) {
        const Paragraph &p = doc.paragraphs.at(i);
        const ParagraphInTable inTable = tables.paragraphs.empty() ? ParagraphInTable() : tables.paragraphs[size_t(i)];
        if (inTable.rowDefinition >= 0) {
            const QByteArray &d = tables.rows.at(inTable.rowDefinition);
            put(d.constData(), size_t(d.size()));
        }
        switch (p.alignment) {
        case Alignment::Left: put("\\pard\\ql", 8); break;
        case Alignment::Right: put("\\pard\\qr", 8); break;
        case Alignment::Center: put("\\pard\\qc", 8); break;
        case Alignment::Justify: put("\\pard\\qj", 8); break;
        }
        if (inTable.intbl)
            put("\\intbl ", 7);
        if (p.format >= 0) {
            const QByteArray &o = paragraphOpening.at(p.format);
            put(o.constData(), size_t(o.size()));
        }
        if (i < labels.size() && !labels.at(i).isEmpty()) {
            static constexpr char open[] = "{\\listtext\\pard\\plain ", close[] = "\\tab}";
            put(open, sizeof open - 1);
            w = appendText(w, labels.at(i));
            put(close, sizeof close - 1);
        }
        // Runs of one link go in one HYPERLINK field.
        const QString *link = nullptr;
        const auto closeLink = [&] {
            if (link)
                put("}}", 2);
            link = nullptr;
        };
        for (const Run &r : doc.runsOf(p)) {
            if (r.length == 0)
                continue;
            const QString &target = doc.formatOf(r).link;
            if (!link || *link != target) {
                closeLink();
                if (!target.isEmpty()) {
                    static constexpr char open[] = "{\\field{\\*\\fldinst HYPERLINK \"", close[] = "\"}{\\fldrslt ";
                    put(open, sizeof open - 1);
                    w = appendLinkTarget(w, target);
                    put(close, sizeof close - 1);
                    link = &target;
                }
            }
            const QByteArray &o = opening.at(r.format);
            if (isNote(doc, r)) {
                const model::Note *note = noteOf(doc, r);
                if (!note || doc.formatOf(r).note >= notes.size())
                    continue;
                // The reference's mark, then the note, once for each unit of the run.
                const QByteArray &n = notes.at(doc.formatOf(r).note);
                for (qsizetype k = 0; k < r.length; ++k) {
                    // A note without a number inside its reference's group,
                    // which keeps the reference's format.
                    put(o.constData(), size_t(o.size()));
                    if (note->numbered) {
                        put(kNoteMark, sizeof kNoteMark - 1);
                        *w++ = '}';
                    }
                    put(n.constData(), size_t(n.size()));
                    if (!note->numbered)
                        *w++ = '}';
                }
                continue;
            }
            const char *field = fieldInstruction(doc.formatOf(r).field);
            if (field && !writesText(doc.textOf(r)))
                continue;
            if (field)
                put(field, std::strlen(field));
            put(o.constData(), size_t(o.size()));
            if (const model::Picture *pic = pictureOf(doc, r)) {
                // A picture once for each unit of its run, as the reader reads it.
                for (qsizetype k = 0; k < r.length; ++k)
                    w = writePicture(w, *pic, pictures);
            } else if (doc.formatOf(r).field == model::Field::NoteNumber) {
                for (qsizetype k = 0; k < r.length; ++k)
                    put(kNoteMark, sizeof kNoteMark - 1);
            } else if (doc.formatOf(r).picture < 0) {
                w = appendText(w, doc.textOf(r));
            }
            *w++ = '}';
            if (field)
                put("}}", 2);
        }
        closeLink();
        switch (inTable.end) {
        case 0: put("\\par\n", 5); break;
        case 1: put("\\cell\n", 6); break;
        default: put("\\cell\\row\n", 10); break;
        }
    }
    return w;
}

} // namespace

namespace {

// The font, colour and list tables of a document and its stories: fonts and
// colours numbered in the order the runs first use them, the lists of each
// story after the document's.
struct WriterTables {
    QHash<QString, int> fontIndex;
    QList<QString> fonts;
    QHash<quint32, int> colorIndex;
    QList<quint32> colors;
    QList<model::List> lists;
    QHash<qint64, std::pair<int, int>> levelIndents; // (list << 4 | level): left and first-line indents
    std::vector<const model::Picture *> pictures;     // by the number of their mark in the RTF

    // The indents of each list level's first item that has its own; the
    // document's lists are lists from listBase on.
    void noteListIndents(const Document &d, int listBase)
    {
        for (const Paragraph &p : d.paragraphs) {
            const model::ParagraphFormat &f = d.formatOf(p);
            const qint64 key = qint64(listBase + f.list) << 4 | qBound(0, f.listLevel, model::kListLevels - 1);
            if (f.list >= 0 && (f.leftIndent != 0 || f.firstLineIndent != 0) && !levelIndents.contains(key))
                levelIndents.insert(key, {qBound(-model::kMaxTwips, f.leftIndent, model::kMaxTwips),
                                          qBound(-model::kMaxTwips, f.firstLineIndent, model::kMaxTwips)});
        }
    }

    void addColor(quint32 c)
    {
        if (!colorIndex.contains(c)) {
            colorIndex.insert(c, int(colors.size()) + 1);
            colors.append(c);
        }
    }
};

// The formats that the document's runs use, in the order of first use.
QList<qsizetype> usedFormats(const Document &doc)
{
    QList<qsizetype> order;
    QList<bool> used(doc.formats.size(), false);
    for (const Paragraph &p : doc.paragraphs) {
        for (const Run &r : doc.runsOf(p)) {
            if (r.length > 0 && !used[r.format]) {
                used[r.format] = true;
                order.append(r.format);
            }
        }
    }
    return order;
}

void collectTables(const Document &doc, const QList<qsizetype> &order, WriterTables &t)
{
    for (qsizetype i : order) {
        const CharFormat &f = doc.formats.at(i);
        if (!f.font.isEmpty() && !t.fontIndex.contains(f.font)) {
            t.fontIndex.insert(f.font, int(t.fonts.size()) + 1);
            t.fonts.append(f.font);
        }
        for (const std::optional<quint32> &c : {f.color, f.background})
            if (c)
                t.addColor(*c);
    }
    // Cells' shading after the runs' colours.
    for (const model::Table &table : doc.tables)
        for (const model::TableRow &r : table.rows)
            for (const model::TableCell &c : r.cells)
                if (c.shading)
                    t.addColor(*c.shading & 0xFFFFFF);
}

// What opens a run of the format: its group and control words.
QByteArray openingOf(const CharFormat &f, const WriterTables &t)
{
    QByteArray o;
    o += '{';
    if (f.bold)
        o += "\\b";
    if (f.italic)
        o += "\\i";
    o += underlineWord(f.underline);
    if (f.strike)
        o += "\\strike";
    if (f.vertical == model::VerticalAlign::Super)
        o += "\\super";
    else if (f.vertical == model::VerticalAlign::Sub)
        o += "\\sub";
    if (f.caps == model::Caps::Small)
        o += "\\scaps";
    else if (f.caps == model::Caps::All)
        o += "\\caps";
    if (f.hidden)
        o += "\\v";
    if (!f.font.isEmpty()) {
        o += "\\f";
        appendNumber(o, t.fontIndex.value(f.font));
    }
    if (f.sizePt > 0) {
        // RTF sizes are half points.
        const double half = std::round(f.sizePt * 2);
        o += "\\fs";
        appendNumber(o, qint64(qBound(1.0, half, 3276.0)));
    }
    if (f.color) {
        o += "\\cf";
        appendNumber(o, t.colorIndex.value(*f.color));
    }
    if (f.background) {
        o += "\\highlight";
        appendNumber(o, t.colorIndex.value(*f.background));
    }
    if (o.size() > 1)
        o += ' ';
    return o;
}

// Appends the document's paragraphs as RTF, its notes in place; its lists
// are the list table's from listBase on.
void appendBody(QByteArray &out, const Document &doc, const QList<qsizetype> &order, WriterTables &t,
                int listBase, const QList<QByteArray> &notes)
{
    const TableLayout tables = tableLayout(doc, t.colorIndex);
    QList<QByteArray> opening(doc.formats.size());
    for (qsizetype i : order)
        opening[i] = openingOf(doc.formats.at(i), t);
    QList<QByteArray> paragraphOpening;
    for (const model::ParagraphFormat &f : doc.paragraphFormats)
        paragraphOpening.append(paragraphWords(f, listBase));
    qsizetype room = 32 + tables.room;
    for (const Paragraph &p : doc.paragraphs)
        room += paragraphRoom(doc, p, opening, paragraphOpening, notes);
    // Each list item also carries its label as text, for readers without lists.
    const QStringList labels = doc.lists.isEmpty() ? QStringList() : doc.listLabels();
    for (const QString &label : labels)
        room += 32 + label.size() * kMaxBytesPerUnit;
    // The body goes through a pointer into room for the most it can take.
    const qsizetype at = out.size();
    out.resize(at + room);
    char *w = writeParagraphs(out.data() + at, doc, 0, doc.paragraphs.size(), opening, paragraphOpening, labels,
                              tables, notes, t.pictures);
    out.resize(w - out.constData());
}

// A story (a header's, a note's) in its destination's group. A note's last
// paragraph ends with the group, as word processors write it: a \par there
// would give the note an empty paragraph more (LibreOffice shows one). An
// empty last paragraph keeps its \par, so that it stays.
QByteArray storyGroup(const char *destination, const Document &story, WriterTables &t, bool note = false)
{
    const QList<qsizetype> order = usedFormats(story);
    const int listBase = int(t.lists.size());
    t.lists.append(story.lists);
    t.noteListIndents(story, listBase);
    QByteArray out = destination;
    out += "\\pard\\plain ";
    appendBody(out, story, order, t, listBase, {});
    if (note && out.endsWith("\\par\n")) {
        // Whether the last paragraph holds text as read back, not as given.
        const Document written = normalized(story);
        if (!written.paragraphs.isEmpty() && written.paragraphs.last().runCount > 0)
            out.chop(5);
    }
    out += "}";
    return out;
}

const char *furnitureDestination(const model::Furniture &f)
{
    static const char *const names[2][4] = {{"{\\header", "{\\headerl", "{\\headerr", "{\\headerf"},
                                            {"{\\footer", "{\\footerl", "{\\footerr", "{\\footerf"}};
    return names[f.kind == model::FurnitureKind::Footer][int(f.pages) & 3];
}

// The RTF of a document with its pictures' bytes as marks, and the
// pictures that the marks name.
struct MarkedRtf {
    QByteArray text;
    std::vector<const model::Picture *> pictures;
};

MarkedRtf writeMarked(const Document &doc)
{
    WriterTables t;
    const QList<qsizetype> order = usedFormats(doc);
    collectTables(doc, order, t);
    for (const model::Furniture &f : doc.furniture)
        collectTables(f.story, usedFormats(f.story), t);
    for (const model::Note &n : doc.notes)
        collectTables(n.story, usedFormats(n.story), t);
    t.lists = doc.lists;
    t.noteListIndents(doc, 0);

    // Stories first, so that their lists join the list table.
    QByteArray furniture;
    for (const model::Furniture &f : doc.furniture) {
        furniture += storyGroup(furnitureDestination(f), f.story, t);
        furniture += '\n';
    }
    QList<QByteArray> notes;
    for (const model::Note &n : doc.notes)
        notes.append(storyGroup(n.kind == model::NoteKind::Endnote ? "{\\footnote\\ftnalt" : "{\\footnote", n.story, t, true));

    QByteArray out;
    out.reserve(256 + furniture.size());
    out += "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl{\\f0\\fswiss\\fcharset0 ";
    out += kDefaultFont;
    out += ";}";
    for (qsizetype i = 0; i < t.fonts.size(); ++i) {
        out += "{\\f";
        appendNumber(out, i + 1);
        out += "\\fnil\\fcharset0 ";
        appendText(out, t.fonts.at(i), true);
        out += ";}";
    }
    out += "}\n{\\colortbl;";
    for (quint32 c : std::as_const(t.colors)) {
        out += "\\red";
        appendNumber(out, (c >> 16) & 0xFF);
        out += "\\green";
        appendNumber(out, (c >> 8) & 0xFF);
        out += "\\blue";
        appendNumber(out, c & 0xFF);
        out += ';';
    }
    out += "}\n";
    writeLists(out, t.lists, t.levelIndents);
    if (doc.page) {
        const model::Page page = model::boundedPage(*doc.page);
        const auto number = [&out](const char *word, int n) {
            out += word;
            appendNumber(out, n);
        };
        number("\\paperw", page.width);
        number("\\paperh", page.height);
        number("\\margl", page.marginLeft);
        number("\\margr", page.marginRight);
        number("\\margt", page.marginTop);
        number("\\margb", page.marginBottom);
        if (page.landscape)
            out += "\\landscape";
        out += '\n';
    }
    writeNoteNumbering(out, doc);
    if (doc.facingPages)
        out += "\\facingp\n";
    if (doc.titlePage || !furniture.isEmpty()) {
        out += doc.titlePage ? "\\sectd\\titlepg\n" : "\\sectd\n";
        out += furniture;
    }
    appendBody(out, doc, order, t, 0, notes);
    out += "}\n";
    return {std::move(out), std::move(t.pictures)};
}

// Hands on the RTF in order: text(view) for each stretch between marks,
// picture(p) for each mark. Stops with false as soon as one returns false.
template <class Text, class Picture>
bool forEachPiece(const MarkedRtf &rtf, Text &&text, Picture &&picture)
{
    const char *p = rtf.text.constData();
    const char *const end = p + rtf.text.size();
    while (p < end) {
        const char *mark = static_cast<const char *>(std::memchr(p, kPictureMark, size_t(end - p)));
        if (!mark)
            return text(QByteArrayView(p, end - p));
        if (mark > p && !text(QByteArrayView(p, mark - p)))
            return false;
        if (!picture(*rtf.pictures.at(pictureMarkNumber(mark))))
            return false;
        p = mark + kPictureMarkSize;
    }
    return true;
}

} // namespace

QByteArray write(const Document &doc)
{
    MarkedRtf rtf = writeMarked(doc);
    if (rtf.pictures.empty())
        return std::move(rtf.text);
    qsizetype size = rtf.text.size();
    for (const model::Picture *p : rtf.pictures)
        size += pictureHexSize(*p) - kPictureMarkSize;
    QByteArray out;
    out.resize(size);
    char *w = out.data();
    forEachPiece(
        rtf,
        [&w](QByteArrayView text) {
            std::memcpy(w, text.data(), size_t(text.size()));
            w += text.size();
            return true;
        },
        [&w](const model::Picture &p) {
            w = writePictureHex(w, p, 0, p.data.size());
            return true;
        });
    Q_ASSERT(w == out.constData() + out.size());
    return out;
}

bool write(const Document &doc, QIODevice &device)
{
    const MarkedRtf rtf = writeMarked(doc);
    // A picture's hex goes out kLines lines (about 2 MB) at a time, through one piece.
    constexpr qsizetype kLines = 1 << 14;
    const qsizetype step = pictureHexBytes(kLines);
    QByteArray piece;
    const auto put = [&device](QByteArrayView bytes) { return device.write(bytes.data(), bytes.size()) == bytes.size(); };
    return forEachPiece(rtf, put, [&](const model::Picture &p) {
        for (qsizetype from = 0; from < p.data.size(); from += step) {
            const qsizetype to = qMin(from + step, p.data.size());
            if (piece.size() < 2 * (to - from) + kLines)
                piece.resize(2 * (to - from) + kLines);
            const char *w = writePictureHex(piece.data(), p, from, to);
            if (!put(QByteArrayView(piece.constData(), w - piece.constData())))
                return false;
        }
        return true;
    });
}

} // namespace rtf
