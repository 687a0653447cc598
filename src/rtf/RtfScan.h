#pragma once
// Byte scans that the reader runs over nearly all of its input, 16 bytes at
// a time where SSE2 is there (every x86-64), a byte at a time elsewhere.
#include <QtGlobal>

#include <bit>
#include <string_view>

#if defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64)
#define MIRVO_RTF_SSE2 1
#include <emmintrin.h>
#endif

namespace rtf {

// The first '\\', '{' or '}' in [p, end), or end.
Q_ALWAYS_INLINE const char *findSpecial(const char *p, const char *end)
{
#ifdef MIRVO_RTF_SSE2
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i open = _mm_set1_epi8('{');
    const __m128i close = _mm_set1_epi8('}');
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const __m128i hit = _mm_or_si128(_mm_cmpeq_epi8(v, backslash),
                                         _mm_or_si128(_mm_cmpeq_epi8(v, open), _mm_cmpeq_epi8(v, close)));
        const unsigned mask = unsigned(_mm_movemask_epi8(hit));
        if (mask)
            return p + std::countr_zero(mask);
        p += 16;
    }
#endif
    while (p < end && *p != '\\' && *p != '{' && *p != '}')
        ++p;
    return p;
}

// Decodes the hex digits at p into bytes at out, 16 digits (8 bytes) at a
// time, while the next 16 bytes are all hex digits; returns where it
// stopped, with out moved past what it wrote. Without SSE2 it decodes
// nothing, and the caller's own loop takes the digits.
Q_ALWAYS_INLINE const char *decodeHexBlocks(const char *p, const char *end, char *&out)
{
#ifdef MIRVO_RTF_SSE2
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        // '0'..'9', and 'a'..'f' lower-cased, moved to the bottom of the signed range.
        const __m128i digit = _mm_cmplt_epi8(_mm_add_epi8(v, _mm_set1_epi8(char(0x80 - '0'))), _mm_set1_epi8(char(-128 + 10)));
        const __m128i letter = _mm_cmplt_epi8(_mm_add_epi8(_mm_or_si128(v, _mm_set1_epi8(0x20)), _mm_set1_epi8(char(0x80 - 'a'))),
                                              _mm_set1_epi8(char(-128 + 6)));
        if (_mm_movemask_epi8(_mm_or_si128(digit, letter)) != 0xFFFF)
            break;
        // A digit's value is its low four bits, a letter's those plus 9; of
        // each pair (one 16-bit lane) the first is the high half of the byte.
        const __m128i nibbles = _mm_add_epi8(_mm_and_si128(v, _mm_set1_epi8(0x0F)), _mm_and_si128(letter, _mm_set1_epi8(9)));
        const __m128i bytes = _mm_or_si128(_mm_slli_epi16(_mm_and_si128(nibbles, _mm_set1_epi16(0x00FF)), 4),
                                           _mm_srli_epi16(nibbles, 8));
        _mm_storel_epi64(reinterpret_cast<__m128i *>(out), _mm_packus_epi16(bytes, bytes));
        out += 8;
        p += 16;
    }
#else
    Q_UNUSED(end);
    Q_UNUSED(out);
#endif
    return p;
}

// Widens the leading bytes of [p, end) that are printable ASCII (0x20 to
// 0x7E) into dst. Returns how many; the caller decodes the byte after them,
// if any, itself. Bytes up to readEnd (not before end) may be read, and dst
// must have room for end - p + 16 units: whole blocks of 16 are read and
// written, and what lies beyond end is written over later.
Q_ALWAYS_INLINE qsizetype widenPrintableAscii(const uchar *p, const uchar *end, const uchar *readEnd, char16_t *dst)
{
    const uchar *const start = p;
#ifdef MIRVO_RTF_SSE2
    const __m128i one = _mm_set1_epi8(1);
    const __m128i bound = _mm_set1_epi8(0x21);
    const __m128i zero = _mm_setzero_si128();
    while (p < end && readEnd - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        // Plus one, 0x20..0x7E become 0x21..0x7F, the only bytes that are
        // not below 0x21 when taken as signed.
        const unsigned other = unsigned(_mm_movemask_epi8(_mm_cmplt_epi8(_mm_add_epi8(v, one), bound)));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + (p - start)), _mm_unpacklo_epi8(v, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + (p - start) + 8), _mm_unpackhi_epi8(v, zero));
        if (other)
            return qMin<qsizetype>((p - start) + std::countr_zero(other), end - start);
        p += 16;
    }
    if (p >= end)
        return end - start;
#else
    Q_UNUSED(readEnd);
#endif
    while (p < end && *p >= 0x20 && *p < 0x7F) {
        dst[p - start] = *p;
        ++p;
    }
    return p - start;
}

// The braces and control words of a stretch of RTF, one at a time, for the
// quick scans of a group that look for words only: text and escaped
// characters are passed over, and so are the bytes of a \bin.
struct WordScan {
    enum Item { Open, Close, Word, End };
    const char *p;
    const char *const end;
    std::string_view word; // the last Word's name, its number and its sign
    qint64 param = 0;
    bool hasParam = false;

    Item next()
    {
        for (;;) {
            p = findSpecial(p, end);
            if (p >= end)
                return End;
            const char c = *p++;
            if (c == '{')
                return Open;
            if (c == '}')
                return Close;
            const char *name = p;
            while (p < end && uchar((*p | 0x20) - 'a') < 26)
                ++p;
            if (p == name) {
                p += p < end; // an escaped character
                continue;
            }
            word = std::string_view(name, size_t(p - name));
            const bool negative = p < end && *p == '-';
            p += negative;
            const char *digits = p;
            param = 0;
            while (p < end && *p >= '0' && *p <= '9') {
                if (param < (qint64(1) << 40))
                    param = param * 10 + (*p - '0');
                ++p;
            }
            hasParam = p > digits;
            if (negative)
                param = -param;
            if (p < end && *p == ' ')
                ++p; // the word's delimiter
            if (word == "bin" && hasParam && param >= 0) {
                p += qMin<qint64>(param, end - p); // raw bytes: nothing in them is a word
                continue;
            }
            return Word;
        }
    }
};

} // namespace rtf
