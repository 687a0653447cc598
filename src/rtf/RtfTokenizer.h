#pragma once
// Splits RTF bytes into tokens. No allocation per token: names and text are
// views into the input. Inline, because it runs once per token.
#include "rtf/RtfScan.h"

#include <QByteArrayView>

#include <array>
#include <bit>
#include <climits>
#include <cstring>

namespace rtf {

struct Token {
    enum Type : quint8 { End, GroupOpen, GroupClose, Word, Symbol, Hex, Text, Binary, Error };
    Type type = End;
    bool hasParam = false;     // Word: a numeric parameter followed
    bool paramClamped = false; // Word: the parameter did not fit an int
    char symbol = 0;           // Symbol: the character after the backslash
    uchar hex = 0;             // Hex: the byte of \'hh
    int param = 0;             // Word: the parameter, clamped to int
    qint64 position = 0;       // byte offset of the token in the input
    QByteArrayView name;       // Word: the letters; Text/Binary: the bytes
    quint64 key = 0;           // Word: its first 8 letters, see packedName()
    const char *error = nullptr; // Error: what was wrong
};

class Tokenizer {
public:
    explicit Tokenizer(QByteArrayView data) : m_data(data) {}
    Q_ALWAYS_INLINE Token next();
    // A control word whose first letter is at position(): its name, its
    // parameter and the delimiting space. The reader calls it directly
    // when it sees a backslash and a letter.
    Q_ALWAYS_INLINE void readWord(Token &t);
    // After \binN: the next n bytes are raw data.
    void setBinary(qint64 n) { m_binary = n; }
    qint64 position() const { return m_pos; }
    // The caller may read what follows itself when no \bin data is
    // waiting, and then moves on with moveTo().
    bool binaryPending() const { return m_binary >= 0; }
    void moveTo(const char *p) { m_pos = p - m_data.data(); }
    // Moves to the '}' that closes the current group, passing nested groups,
    // escaped braces and \bin data. False when the input ends first; a \bin
    // longer than the input sets *badBin to its position.
    bool skipGroup(qint64 *badBin);

private:
    void readParam(Token &t);
    enum : uchar { Plain = 0, Special = 1, Letter = 2, Digit = 4, Hexa = 8 };
    static const std::array<uchar, 256> &classes();
    QByteArrayView m_data;
    qint64 m_pos = 0;
    qint64 m_binary = -1;
};

inline const std::array<uchar, 256> &Tokenizer::classes()
{
    static const std::array<uchar, 256> table = [] {
        std::array<uchar, 256> t{};
        t['\\'] = t['{'] = t['}'] = Special;
        for (int c = 'a'; c <= 'z'; ++c)
            t[c] = Letter;
        for (int c = 'A'; c <= 'Z'; ++c)
            t[c] = Letter;
        for (int c = '0'; c <= '9'; ++c)
            t[c] = Digit | Hexa;
        for (int c = 'a'; c <= 'f'; ++c)
            t[c] |= Hexa;
        for (int c = 'A'; c <= 'F'; ++c)
            t[c] |= Hexa;
        return t;
    }();
    return table;
}

// Up to the first 8 bytes of a name as one number, in memory order, the
// rest zero: words are told apart with one comparison.
constexpr quint64 packedName(const char *p, qsizetype n)
{
    quint64 k = 0;
    for (qsizetype i = 0; i < n && i < 8; ++i)
        k |= quint64(uchar(p[i])) << (std::endian::native == std::endian::little ? 8 * i : 8 * (7 - i));
    return k;
}

// packedName() of the n bytes at p, when 8 bytes can be read from p.
inline quint64 packedName8(const char *p, qsizetype n)
{
    quint64 k;
    std::memcpy(&k, p, 8);
    if (n >= 8)
        return k;
    if constexpr (std::endian::native == std::endian::little)
        return k & ((quint64(1) << (8 * n)) - 1);
    else
        return n == 0 ? 0 : k & ~((quint64(1) << (8 * (8 - n))) - 1);
}

// How many of the 16 bytes at p are ASCII letters before the first other byte.
Q_ALWAYS_INLINE int countLetters16(const char *p)
{
#ifdef MIRVO_RTF_SSE2
    // Lower-cased, 'a'..'z' moved to the bottom of the signed range.
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    const __m128i shifted = _mm_add_epi8(_mm_or_si128(v, _mm_set1_epi8(0x20)), _mm_set1_epi8(char(0x80 - 'a')));
    return std::countr_one(unsigned(_mm_movemask_epi8(_mm_cmplt_epi8(shifted, _mm_set1_epi8(char(-128 + 26))))));
#else
    int k = 0;
    while (k < 16 && uchar((p[k] | 0x20) - 'a') < 26)
        ++k;
    return k;
#endif
}

// How many of the 16 bytes at p are digits before the first other byte.
Q_ALWAYS_INLINE int countDigits16(const char *p)
{
#ifdef MIRVO_RTF_SSE2
    // '0'..'9' moved to the bottom of the signed range.
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    const __m128i shifted = _mm_add_epi8(v, _mm_set1_epi8(char(0x80 - '0')));
    return std::countr_one(unsigned(_mm_movemask_epi8(_mm_cmplt_epi8(shifted, _mm_set1_epi8(char(-128 + 10))))));
#else
    int k = 0;
    while (k < 16 && p[k] >= '0' && p[k] <= '9')
        ++k;
    return k;
#endif
}

// The value of the k (0 to 8) decimal digits at p, with 8 bytes readable
// at p: all digits at once (the digits as one 64-bit number, combined in
// pairs, then fours, then eights), without a branch per digit.
Q_ALWAYS_INLINE quint32 parseDigits8(const char *p, int k)
{
    if constexpr (std::endian::native != std::endian::little) {
        quint32 v = 0;
        for (int i = 0; i < k; ++i)
            v = v * 10 + quint32(p[i] - '0');
        return v;
    } else {
        quint64 x;
        std::memcpy(&x, p, 8);
        // Borrows of the subtraction run towards the bytes after the digits only.
        x -= 0x3030303030303030ull;
        if (k < 8) // leading zeros in front; two shifts, as k may be 0
            x = ((x & ((quint64(1) << (8 * k)) - 1)) << (8 * (8 - k) - 1)) << 1;
        x = x * 10 + (x >> 8);
        x = (((x & 0x000000FF000000FFull) * (100 + (1000000ull << 32)))
             + (((x >> 16) & 0x000000FF000000FFull) * (1 + (10000ull << 32))))
            >> 32;
        return quint32(x);
    }
}

inline int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

Q_ALWAYS_INLINE void Tokenizer::readWord(Token &t)
{
    const qint64 n = m_data.size();
    const char *d = m_data.data();
    const auto &cls = classes();
    const qint64 start = m_pos;
    t.type = Token::Word;
    if (n - start >= 32) {
        // Far from the end, as nearly always: 16 bytes can be read after
        // the letters and the sign, so nothing is checked against the end.
        const int k = countLetters16(d + start);
        if (k < 16) {
            m_pos += k;
            t.name = QByteArrayView(d + start, k);
            t.key = packedName8(d + start, k);
            const bool negative = d[m_pos] == '-';
            const qint64 p = m_pos + negative;
            const int digits = countDigits16(d + p);
            if (digits > 0 && digits <= 8) {
                // No more than 8 digits always fit an int.
                const int v = int(parseDigits8(d + p, digits));
                t.hasParam = true;
                t.param = negative ? -v : v;
                m_pos = p + digits;
            } else if (digits > 8) {
                readParam(t); // may run to the end of the input
            }
            if (m_pos < n && d[m_pos] == ' ')
                ++m_pos; // the delimiting space belongs to the control word
            return;
        }
    }
    while (m_pos < n && (cls[uchar(d[m_pos])] & Letter))
        ++m_pos;
    t.name = QByteArrayView(d + start, m_pos - start);
    t.key = n - start >= 8 ? packedName8(d + start, m_pos - start) : packedName(d + start, m_pos - start);
    if (m_pos < n && (d[m_pos] == '-' || (cls[uchar(d[m_pos])] & Digit)))
        readParam(t);
    if (m_pos < n && d[m_pos] == ' ')
        ++m_pos;
}

// The parameter at position() (a '-' or a digit), if a digit follows the
// sign, clamped to int.
inline void Tokenizer::readParam(Token &t)
{
    const qint64 n = m_data.size();
    const char *d = m_data.data();
    const auto &cls = classes();
    const bool negative = d[m_pos] == '-';
    qint64 p = m_pos + (negative ? 1 : 0);
    if (p >= n || !(cls[uchar(d[p])] & Digit))
        return;
    long long v = 0;
    while (p < n && (cls[uchar(d[p])] & Digit)) {
        if (v <= INT_MAX)
            v = v * 10 + (d[p] - '0');
        ++p;
    }
    if (negative)
        v = -v;
    if (v > INT_MAX) {
        v = INT_MAX;
        t.paramClamped = true;
    } else if (v < INT_MIN) {
        v = INT_MIN;
        t.paramClamped = true;
    }
    t.hasParam = true;
    t.param = int(v);
    m_pos = p;
}

Q_ALWAYS_INLINE Token Tokenizer::next()
{
    Token t;
    const qint64 n = m_data.size();
    const char *d = m_data.data();
    const auto &cls = classes();
    t.position = m_pos;
    if (m_binary >= 0) {
        const qint64 len = qMin(m_binary, n - m_pos);
        t.type = Token::Binary;
        t.name = m_data.sliced(m_pos, len);
        m_pos += len;
        m_binary = -1;
        return t;
    }
    if (m_pos >= n) {
        t.type = Token::End;
        return t;
    }
    const char c = d[m_pos];
    if (c == '{') {
        ++m_pos;
        t.type = Token::GroupOpen;
        return t;
    }
    if (c == '}') {
        ++m_pos;
        t.type = Token::GroupClose;
        return t;
    }
    if (c != '\\') {
        // A stretch of plain text; CR and LF are dropped by the caller.
        const qint64 end = findSpecial(d + m_pos + 1, d + n) - d;
        t.type = Token::Text;
        t.name = QByteArrayView(d + m_pos, end - m_pos);
        m_pos = end;
        return t;
    }
    ++m_pos;
    if (m_pos >= n) {
        t.type = Token::Error;
        t.error = "backslash at the end of the input";
        return t;
    }
    const char s = d[m_pos];
    if (cls[uchar(s)] & Letter) {
        readWord(t);
        return t;
    }
    if (s == '\'') {
        ++m_pos;
        const int hi = m_pos < n ? hexDigit(d[m_pos]) : -1;
        const int lo = m_pos + 1 < n ? hexDigit(d[m_pos + 1]) : -1;
        if (hi < 0 || lo < 0) {
            t.type = Token::Error;
            t.error = "bad \\' escape";
            return t;
        }
        m_pos += 2;
        t.type = Token::Hex;
        t.hex = uchar(hi * 16 + lo);
        return t;
    }
    ++m_pos;
    t.type = Token::Symbol;
    t.symbol = s;
    return t;
}

} // namespace rtf
