#pragma once
// Splits RTF bytes into tokens. No allocation per token: names and text are
// views into the input. Inline, because it runs once per token.
#include <QByteArrayView>

#include <array>
#include <climits>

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
    const char *error = nullptr; // Error: what was wrong
};

class Tokenizer {
public:
    explicit Tokenizer(QByteArrayView data) : m_data(data) {}
    Q_ALWAYS_INLINE Token next();
    // After \binN: the next n bytes are raw data.
    void setBinary(qint64 n) { m_binary = n; }
    qint64 position() const { return m_pos; }
    // Moves to the '}' that closes the current group, passing nested groups,
    // escaped braces and \bin data. False when the input ends first; a \bin
    // longer than the input sets *badBin to its position.
    bool skipGroup(qint64 *badBin);

private:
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
        qint64 end = m_pos + 1;
        while (end < n && cls[uchar(d[end])] != Special)
            ++end;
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
        const qint64 start = m_pos;
        while (m_pos < n && (cls[uchar(d[m_pos])] & Letter))
            ++m_pos;
        t.type = Token::Word;
        t.name = QByteArrayView(d + start, m_pos - start);
        if (m_pos < n && (d[m_pos] == '-' || (cls[uchar(d[m_pos])] & Digit))) {
            const bool negative = d[m_pos] == '-';
            qint64 p = m_pos + (negative ? 1 : 0);
            if (p < n && (cls[uchar(d[p])] & Digit)) {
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
        }
        if (m_pos < n && d[m_pos] == ' ')
            ++m_pos; // the delimiting space belongs to the control word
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
