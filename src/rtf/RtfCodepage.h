#pragma once
// Code pages of RTF (\ansicpg, \fcharset, \cpg) mapped onto Qt's converters.
#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>
#include <array>

namespace rtf {

// Converter name for a Windows code page number, or nullptr when unknown.
const char *codepageName(int codepage);
// Windows code page for an \fcharset value; 0 means "the document's code page".
int charsetCodepage(int charset);

// Decoding of one code page: a 256-entry table for single-byte pages (filled
// from the converter), the converter itself for double-byte pages.
class CodepageDecoder {
public:
    explicit CodepageDecoder(int codepage);
    int codepage() const { return m_codepage; }
    bool isValid() const { return m_valid; }
    bool isDoubleByte() const { return m_doubleByte; }
    // True when the byte starts a two-byte character in this code page.
    bool isLeadByte(uchar b) const { return m_lead && m_lead[b]; }
    // Appends the decoding of bytes to out; a lead byte left over at the end
    // decodes to U+FFFD.
    void decode(QByteArrayView bytes, QString &out);
    // For single-byte pages: decode() into dst (room for bytes.size()
    // units), without the control characters (below U+0020, tab kept),
    // which are no document text. Returns the units written.
    qsizetype decodeText(QByteArrayView bytes, char16_t *dst) const
    {
        char16_t *const start = dst;
        const char16_t *single = m_table->single.data();
        for (char c : bytes) {
            const char16_t u = single[uchar(c)];
            *dst = u;
            dst += (u >= 0x20 || u == u'\t');
        }
        return dst - start;
    }

    // What the converter says about each byte, worked out once per process.
    struct Table {
        bool valid = false;
        bool doubleByte = false;
        std::array<char16_t, 256> single{};
        std::array<bool, 256> lead{};
    };

private:
    int m_codepage;
    bool m_valid = false;
    bool m_doubleByte = false;
    const Table *m_table = nullptr;
    const bool *m_lead = nullptr;
    QByteArray m_name;
    QStringDecoder m_converter;
};

// Single-byte Windows-1252 encoding for the writer: the byte for c, or -1 when
// the code page lacks it (and for ASCII, which the writer handles itself).
int encodeWindows1252(char16_t c);

} // namespace rtf
