#include "rtf/RtfCodepage.h"

#include <QStringDecoder>
#include <QMutex>
#include <QStringEncoder>

#include <map>
#include <memory>

namespace rtf {

const char *codepageName(int cp)
{
    switch (cp) {
    case 437: return "IBM437";
    case 850: return "IBM850";
    case 852: return "IBM852";
    case 860: return "IBM860";
    case 862: return "IBM862";
    case 863: return "IBM863";
    case 865: return "IBM865";
    case 866: return "IBM866";
    case 874: return "windows-874";
    case 932: return "windows-31j";
    case 936: return "GBK";
    case 949: return "windows-949";
    case 950: return "cp950";
    case 1250: return "windows-1250";
    case 1251: return "windows-1251";
    case 1252: return "windows-1252";
    case 1253: return "windows-1253";
    case 1254: return "windows-1254";
    case 1255: return "windows-1255";
    case 1256: return "windows-1256";
    case 1257: return "windows-1257";
    case 1258: return "windows-1258";
    case 10000: return "macintosh";
    case 10001: return "windows-31j"; // Mac Japanese: Shift_JIS for text purposes
    case 10006: return "x-mac-greek";
    case 10007: return "x-mac-cyrillic";
    case 10029: return "x-mac-centraleurope";
    case 10081: return "x-mac-turkish";
    case 20127: return "US-ASCII";
    case 20866: return "KOI8-R";
    case 21866: return "KOI8-U";
    case 28591: return "ISO-8859-1";
    case 28592: return "ISO-8859-2";
    case 28593: return "ISO-8859-3";
    case 28594: return "ISO-8859-4";
    case 28595: return "ISO-8859-5";
    case 28596: return "ISO-8859-6";
    case 28597: return "ISO-8859-7";
    case 28598: return "ISO-8859-8";
    case 28599: return "ISO-8859-9";
    case 28605: return "ISO-8859-15";
    case 65001: return "UTF-8";
    default: return nullptr;
    }
}

int charsetCodepage(int charset)
{
    switch (charset) {
    case 0: return 1252; // ANSI means Western even in a document of another page
    case 77: return 10000;
    case 78: return 10001;
    case 128: return 932;
    case 129: return 949;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    case 254: return 437;
    case 255: return 850;
    default: return 0; // default, symbol and the rest: the document's page
    }
}

namespace {

CodepageDecoder::Table makeTable(int codepage, const char *name)
{
    CodepageDecoder::Table t;
    if (!QStringDecoder(name).isValid())
        return t;
    t.valid = true;
    for (int b = 0; b < 256; ++b) {
        // A fresh converter per byte: a lead byte leaves state behind.
        QStringDecoder probe(name);
        const char byte = char(b);
        const QString s = probe.decode(QByteArrayView(&byte, 1));
        if (s.isEmpty() && !probe.hasError()) {
            // The converter waits for a second byte: a lead byte.
            t.lead[b] = true;
            t.doubleByte = true;
            t.single[b] = u'\uFFFD';
        } else if (s.size() == 1 && !probe.hasError()) {
            t.single[b] = s.at(0).unicode();
        } else {
            t.single[b] = u'\uFFFD';
        }
    }
    if (codepage == 65001)
        t.doubleByte = true; // multi-byte: decoded through the converter
    t.asciiAsItself = true;
    for (int b = 0x20; b < 0x7F; ++b)
        t.asciiAsItself = t.asciiAsItself && t.single[b] == b;
    return t;
}

const CodepageDecoder::Table *tableFor(int codepage, const char *name)
{
    static QMutex mutex;
    static std::map<int, std::unique_ptr<CodepageDecoder::Table>> tables;
    QMutexLocker lock(&mutex);
    auto &slot = tables[codepage];
    if (!slot)
        slot = std::make_unique<CodepageDecoder::Table>(makeTable(codepage, name));
    return slot.get();
}

} // namespace

CodepageDecoder::CodepageDecoder(int codepage) : m_codepage(codepage)
{
    const char *name = codepageName(codepage);
    if (!name)
        return;
    m_table = tableFor(codepage, name);
    m_valid = m_table->valid;
    if (!m_valid)
        return;
    m_name = name;
    m_doubleByte = m_table->doubleByte;
    m_lead = m_table->lead.data();
    if (m_doubleByte)
        m_converter = QStringDecoder(name);
}

void CodepageDecoder::decode(QByteArrayView bytes, QString &out)
{
    if (!m_doubleByte) {
        const qsizetype base = out.size();
        out.resize(base + bytes.size());
        char16_t *dst = reinterpret_cast<char16_t *>(out.data()) + base;
        const char16_t *single = m_table->single.data();
        for (char c : bytes)
            *dst++ = single[uchar(c)];
        return;
    }
    if (m_codepage == 65001) {
        out += QString::fromUtf8(bytes);
        return;
    }
    // Find a lead byte left without its trail byte at the end.
    qsizetype i = 0;
    const qsizetype n = bytes.size();
    while (i < n)
        i += m_lead[uchar(bytes[i])] ? 2 : 1;
    const bool cutLead = i > n;
    m_converter.resetState();
    out += m_converter.decode(cutLead ? bytes.first(n - 1) : bytes);
    if (cutLead)
        out += QChar(0xFFFD);
}

int encodeWindows1252(char16_t c)
{
    struct Table {
        std::array<qint16, 65536> map;
        Table()
        {
            map.fill(-1);
            QStringDecoder dec("windows-1252");
            for (int b = 0x80; b < 256; ++b) {
                dec.resetState();
                const char byte = char(b);
                const QString s = dec.decode(QByteArrayView(&byte, 1));
                if (s.size() == 1 && !dec.hasError() && s.at(0) != QChar(0xFFFD))
                    map[s.at(0).unicode()] = qint16(b);
            }
        }
    };
    static const Table table;
    return table.map[c];
}

} // namespace rtf
