// The writer: one font table and colour table built from the runs, then each
// paragraph as \pard, its alignment, its runs in groups and \par.
#include "RtfCodepage.h"
#include "RtfModel.h"

#include <QHash>
#include <cmath>
#include <cstring>

namespace rtf {

namespace {

// The document default font: runs with an empty family use it.
constexpr char kDefaultFont[] = "Arial";

void appendNumber(QByteArray &out, qint64 n)
{
    out += QByteArray::number(n);
}

// Text as RTF: ASCII as itself, Windows-1252 characters as \'hh, the rest as
// \uN? (UTF-16 units, signed as RTF wants them). Written through a pointer
// into room made beforehand: at most 9 bytes a character ("\u-32768?").
void appendText(QByteArray &out, QStringView text, bool fontName = false)
{
    static const char digits[] = "0123456789abcdef";
    const qsizetype start = out.size();
    out.resize(start + text.size() * 9);
    char *w = out.data() + start;
    for (QChar qc : text) {
        const char16_t c = qc.unicode();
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
    out.resize(w - out.constData());
}

} // namespace

QByteArray write(const Document &doc)
{
    // Fonts and colours numbered in the order the runs first use them.
    QList<qsizetype> order;
    QList<bool> used(doc.formats.size(), false);
    qsizetype textSize = 0;
    for (const Paragraph &p : doc.paragraphs) {
        for (const Run &r : doc.runsOf(p)) {
            textSize += r.length;
            if (r.length > 0 && !used[r.format]) {
                used[r.format] = true;
                order.append(r.format);
            }
        }
    }
    QHash<QString, int> fontIndex;
    QList<QString> fonts;
    QHash<quint32, int> colorIndex;
    QList<quint32> colors;
    for (qsizetype i : std::as_const(order)) {
        const CharFormat &f = doc.formats.at(i);
        if (!f.font.isEmpty() && !fontIndex.contains(f.font)) {
            fontIndex.insert(f.font, int(fonts.size()) + 1);
            fonts.append(f.font);
        }
        if (f.color && !colorIndex.contains(*f.color)) {
            colorIndex.insert(*f.color, int(colors.size()) + 1);
            colors.append(*f.color);
        }
    }
    // What opens a run of each format: its group and control words.
    QList<QByteArray> opening(doc.formats.size());
    for (qsizetype i : std::as_const(order)) {
        const CharFormat &f = doc.formats.at(i);
        QByteArray &o = opening[i];
        o += '{';
        if (f.bold)
            o += "\\b";
        if (f.italic)
            o += "\\i";
        if (f.underline)
            o += "\\ul";
        if (!f.font.isEmpty()) {
            o += "\\f";
            appendNumber(o, fontIndex.value(f.font));
        }
        if (f.sizePt > 0) {
            // RTF sizes are half points.
            const double half = std::round(f.sizePt * 2);
            o += "\\fs";
            appendNumber(o, qint64(qBound(1.0, half, 3276.0)));
        }
        if (f.color) {
            o += "\\cf";
            appendNumber(o, colorIndex.value(*f.color));
        }
        if (o.size() > 1)
            o += ' ';
    }

    QByteArray out;
    out.reserve(textSize + 16 * doc.runs.size() + 32 * doc.paragraphs.size() + 256);
    out += "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl{\\f0\\fswiss\\fcharset0 ";
    out += kDefaultFont;
    out += ";}";
    for (qsizetype i = 0; i < fonts.size(); ++i) {
        out += "{\\f";
        appendNumber(out, i + 1);
        out += "\\fnil\\fcharset0 ";
        appendText(out, fonts.at(i), true);
        out += ";}";
    }
    out += "}\n{\\colortbl;";
    for (quint32 c : colors) {
        out += "\\red";
        appendNumber(out, (c >> 16) & 0xFF);
        out += "\\green";
        appendNumber(out, (c >> 8) & 0xFF);
        out += "\\blue";
        appendNumber(out, c & 0xFF);
        out += ';';
    }
    out += "}\n";

    for (const Paragraph &p : doc.paragraphs) {
        switch (p.alignment) {
        case Alignment::Left: out += "\\pard\\ql"; break;
        case Alignment::Right: out += "\\pard\\qr"; break;
        case Alignment::Center: out += "\\pard\\qc"; break;
        case Alignment::Justify: out += "\\pard\\qj"; break;
        }
        for (const Run &r : doc.runsOf(p)) {
            if (r.length == 0)
                continue;
            out += opening.at(r.format);
            appendText(out, doc.textOf(r));
            out += '}';
        }
        out += "\\par\n";
    }
    out += "}\n";
    return out;
}

} // namespace rtf
