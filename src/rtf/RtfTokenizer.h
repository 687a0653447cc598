#pragma once
// Splits RTF bytes into tokens. No allocation per token: names and text are
// views into the input.
#include <QByteArrayView>

namespace rtf {

struct Token {
    enum Type { End, GroupOpen, GroupClose, Word, Symbol, Hex, Text, Binary, Error };
    Type type = End;
    qint64 position = 0;    // byte offset of the token in the input
    QByteArrayView name;    // Word: the letters; Text/Binary: the bytes
    bool hasParam = false;  // Word: a numeric parameter followed
    int param = 0;          // Word: the parameter, clamped to int
    bool paramClamped = false;
    char symbol = 0;        // Symbol: the character after the backslash
    uchar hex = 0;          // Hex: the byte of \'hh
    const char *error = nullptr; // Error: what was wrong
};

class Tokenizer {
public:
    explicit Tokenizer(QByteArrayView data) : m_data(data) {}
    Token next();
    // After \binN: the next n bytes are raw data.
    void setBinary(qint64 n) { m_binary = n; }
    qint64 position() const { return m_pos; }

private:
    QByteArrayView m_data;
    qint64 m_pos = 0;
    qint64 m_binary = -1;
};

} // namespace rtf
