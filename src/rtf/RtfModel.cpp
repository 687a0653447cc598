#include "RtfModel.h"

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

bool looksLikeRtf(QByteArrayView data)
{
    qsizetype i = 0;
    while (i < data.size() && (data[i] == ' ' || data[i] == '\t' || data[i] == '\r' || data[i] == '\n'))
        ++i;
    return data.sliced(i).startsWith("{\\rtf");
}

} // namespace rtf
