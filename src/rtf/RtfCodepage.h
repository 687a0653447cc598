#pragma once
// Code pages of RTF (\ansicpg, \fcharset, \cpg) mapped onto Qt's converters.
#include "rtf/RtfScan.h"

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
    // For single-byte pages: decode() into dst (room for bytes.size() + 16
    // units), without the control characters (below U+0020, tab kept),
    // which are no document text. Returns the units written. Bytes after
    // the view, up to readEnd, may be read (and are not decoded).
    Q_ALWAYS_INLINE qsizetype decodeText(QByteArrayView bytes, const char *readEnd, char16_t *dst) const
    {
        char16_t *const start = dst;
        const char16_t *single = m_table->single.data();
        const uchar *p = reinterpret_cast<const uchar *>(bytes.data());
        const uchar *const end = p + bytes.size();
        if (m_table->asciiAsItself) {
            // Stretches of printable ASCII widened as they are, the bytes
            // between them through the table.
            while (p < end) {
                const qsizetype n = widenPrintableAscii(p, end, reinterpret_cast<const uchar *>(readEnd), dst);
                p += n;
                dst += n;
                while (p < end && (*p < 0x20 || *p >= 0x7F)) {
                    const char16_t u = single[*p++];
                    *dst = u;
                    dst += (u >= 0x20 || u == u'\t');
                }
            }
            return dst - start;
        }
        for (; p < end; ++p) {
            const char16_t u = single[*p];
            *dst = u;
            dst += (u >= 0x20 || u == u'\t');
        }
        return dst - start;
    }

    // For single-byte pages: decodes text as decodeText() does, from p up to
    // the first '\\', '{' or '}' or end, into dst, which has room for
    // end - p + 16 units and is left after the last unit. Returns where the
    // text stops.
    Q_ALWAYS_INLINE const char *decodeTextUntilSpecial(const char *p, const char *end, char16_t *&dst) const
    {
        const char16_t *single = m_table->single.data();
#ifdef MIRVO_RTF_SSE2
        if (m_table->asciiAsItself) {
            const __m128i backslash = _mm_set1_epi8('\\');
            const __m128i open = _mm_set1_epi8('{');
            const __m128i close = _mm_set1_epi8('}');
            const __m128i one = _mm_set1_epi8(1);
            const __m128i bound = _mm_set1_epi8(0x21);
            const __m128i zero = _mm_setzero_si128();
            while (end - p >= 16) {
                // Printable ASCII is stored as it is, 16 bytes at a time; the
                // block stops at a special byte or at one for the table.
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
                const __m128i special = _mm_or_si128(_mm_cmpeq_epi8(v, backslash),
                                                     _mm_or_si128(_mm_cmpeq_epi8(v, open), _mm_cmpeq_epi8(v, close)));
                const __m128i other = _mm_cmplt_epi8(_mm_add_epi8(v, one), bound);
                _mm_storeu_si128(reinterpret_cast<__m128i *>(dst), _mm_unpacklo_epi8(v, zero));
                _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + 8), _mm_unpackhi_epi8(v, zero));
                const unsigned stop = unsigned(_mm_movemask_epi8(_mm_or_si128(special, other)));
                if (!stop) {
                    p += 16;
                    dst += 16;
                    continue;
                }
                const int k = std::countr_zero(stop);
                p += k;
                dst += k;
                // Told from the mask, not from the byte: which of the three
                // it is would be a branch hard to predict.
                if (unsigned(_mm_movemask_epi8(special)) >> k & 1)
                    return p;
                const char16_t u = single[uchar(*p++)];
                *dst = u;
                dst += (u >= 0x20 || u == u'\t');
            }
        }
#endif
        while (p < end && *p != '\\' && *p != '{' && *p != '}') {
            const char16_t u = single[uchar(*p++)];
            *dst = u;
            dst += (u >= 0x20 || u == u'\t');
        }
        return p;
    }

    // For single-byte pages: the character of one byte.
    char16_t decodeByte(uchar b) const { return m_table->single[b]; }

    // What the converter says about each byte, worked out once per process.
    struct Table {
        bool valid = false;
        bool doubleByte = false;
        std::array<char16_t, 256> single{};
        std::array<bool, 256> lead{};
        bool asciiAsItself = false; // 0x20..0x7E decode to themselves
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
