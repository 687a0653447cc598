#include "RtfModel.h"

#include <cmath>

namespace rtf {

QString Document::plainText() const
{
    QString out;
    qsizetype total = 0;
    for (const Paragraph &p : paragraphs)
        for (const Run &r : p.runs)
            total += r.text.size();
    out.reserve(total + 2 * paragraphs.size());
    for (qsizetype i = 0; i < paragraphs.size(); ++i) {
        if (i > 0)
            out += QLatin1String("\r\n");
        for (const Run &r : paragraphs.at(i).runs) {
            for (QChar c : r.text) {
                if (c.unicode() == 0x2028)
                    out += QLatin1String("\r\n");
                else
                    out += c;
            }
        }
    }
    return out;
}

namespace {

QString cleanText(const QString &text, bool fontName)
{
    QString out;
    out.reserve(text.size());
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
    return fontName ? out.trimmed() : out;
}

} // namespace

Document normalized(Document doc)
{
    for (Paragraph &p : doc.paragraphs) {
        QList<Run> runs;
        for (Run &r : p.runs) {
            r.text = cleanText(r.text, false);
            if (r.text.isEmpty())
                continue;
            CharFormat &f = r.format;
            f.font = cleanText(f.font, true);
            f.sizePt = f.sizePt > 0 ? qBound(1.0, std::round(f.sizePt * 2), 3276.0) / 2 : 0;
            if (f.color)
                f.color = *f.color & 0xFFFFFF;
            if (!runs.isEmpty() && runs.last().format == f)
                runs.last().text += r.text;
            else
                runs.append(std::move(r));
        }
        p.runs = std::move(runs);
    }
    return doc;
}

bool looksLikeRtf(QByteArrayView data)
{
    qsizetype i = 0;
    while (i < data.size() && (data[i] == ' ' || data[i] == '\t' || data[i] == '\r' || data[i] == '\n'))
        ++i;
    return data.sliced(i).startsWith("{\\rtf");
}

} // namespace rtf
