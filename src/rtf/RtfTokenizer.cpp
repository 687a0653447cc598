#include "RtfTokenizer.h"

#include <climits>

namespace rtf {

namespace {
inline bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool isDigit(char c) { return c >= '0' && c <= '9'; }
inline int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
} // namespace

Token Tokenizer::next()
{
    Token t;
    const qint64 n = m_data.size();
    const char *d = m_data.data();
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
        // A run of plain text; CR and LF are dropped by the caller.
        qint64 end = m_pos + 1;
        while (end < n && d[end] != '\\' && d[end] != '{' && d[end] != '}')
            ++end;
        t.type = Token::Text;
        t.name = m_data.sliced(m_pos, end - m_pos);
        m_pos = end;
        return t;
    }
    // Backslash.
    ++m_pos;
    if (m_pos >= n) {
        t.type = Token::Error;
        t.error = "backslash at the end of the input";
        return t;
    }
    const char s = d[m_pos];
    if (isLetter(s)) {
        const qint64 start = m_pos;
        while (m_pos < n && isLetter(d[m_pos]))
            ++m_pos;
        t.type = Token::Word;
        t.name = m_data.sliced(start, m_pos - start);
        if (m_pos < n && (d[m_pos] == '-' || isDigit(d[m_pos]))) {
            bool negative = false;
            qint64 p = m_pos;
            if (d[p] == '-') {
                negative = true;
                ++p;
            }
            if (p < n && isDigit(d[p])) {
                long long v = 0;
                while (p < n && isDigit(d[p])) {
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
        }
        if (m_pos < n && d[m_pos] == ' ')
            ++m_pos; // the delimiting space belongs to the control word
        return t;
    }
    if (s == '\'') {
        ++m_pos;
        const int hi = m_pos < n ? hexValue(d[m_pos]) : -1;
        const int lo = m_pos + 1 < n ? hexValue(d[m_pos + 1]) : -1;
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
