// libFuzzer entry for the decoding of plain-text files: it must never crash,
// and a decoded text must be the file's bytes read losslessly in one of the
// encodings that the decoder knows, less the C1 controls that it drops; it
// holds valid UTF-16 and no control character other than those it keeps.
// A file that is valid UTF-8 must be read as UTF-8.
#include "docfile/TextFile.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <cstdio>
#include <cstdlib>

namespace {

void fail(const char *what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

bool isC1(char16_t u) { return u >= 0x80 && u < 0xA0; }

bool keptControl(char16_t u) { return u == '\t' || u == '\n' || u == '\r' || u == '\f' || u == 0x1A; }

// The bytes with every UTF-8 encoded C1 control (C2 80 to C2 9F) taken out.
QByteArray withoutC1Utf8(QByteArrayView bytes)
{
    QByteArray out;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (uchar(bytes[i]) == 0xC2 && i + 1 < bytes.size() && uchar(bytes[i + 1]) >= 0x80 && uchar(bytes[i + 1]) < 0xA0) {
            ++i;
            continue;
        }
        out += bytes[i];
    }
    return out;
}

QByteArray withoutC1Utf16(QByteArrayView bytes, bool littleEndian)
{
    QByteArray out;
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
        const char16_t u = littleEndian ? char16_t(uchar(bytes[i]) | uchar(bytes[i + 1]) << 8)
                                        : char16_t(uchar(bytes[i]) << 8 | uchar(bytes[i + 1]));
        if (!isC1(u))
            out += bytes.sliced(i, 2);
    }
    if (bytes.size() % 2)
        out += bytes.back();
    return out;
}

QByteArray encode(const char *name, const QString &text)
{
    QStringEncoder encoder(name);
    return encoder(text);
}

// True when text encodes back to exactly the bytes the decoder read.
bool readLosslessly(QByteArrayView bytes, const QString &text)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return text.toUtf8() == withoutC1Utf8(bytes.sliced(3));
    if (bytes.startsWith("\xFF\xFE"))
        return encode("UTF-16LE", text) == withoutC1Utf16(bytes.sliced(2), true);
    if (bytes.startsWith("\xFE\xFF"))
        return encode("UTF-16BE", text) == withoutC1Utf16(bytes.sliced(2), false);
    return text.toUtf8() == withoutC1Utf8(bytes) || encode("windows-1252", text) == bytes;
}

// The bytes after a UTF-8 byte-order mark, if there is one.
QByteArrayView utf8Body(QByteArrayView bytes)
{
    return bytes.startsWith("\xEF\xBB\xBF") ? bytes.sliced(3) : bytes;
}

// Valid UTF-8 (with or without its byte-order mark) without a control
// character that makes a file binary.
bool plainUtf8(QByteArrayView bytes)
{
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        return false;
    bytes = utf8Body(bytes);
    const QString s = QString::fromUtf8(bytes);
    if (s.toUtf8() != bytes)
        return false;
    for (QChar c : s) {
        const char16_t u = c.unicode();
        if ((u < 0x20 && !keptControl(u)) || u == 0x7F)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<QString> text = DecodeTextFile(bytes);
    if (!text) {
        if (plainUtf8(bytes))
            fail("valid UTF-8 text was refused");
        return 0;
    }
    if (!QStringView(*text).isValidUtf16())
        fail("the decoded text is no valid UTF-16");
    for (QChar c : *text) {
        const char16_t u = c.unicode();
        if ((u < 0x20 && !keptControl(u)) || u == 0x7F || isC1(u))
            fail("the decoded text holds a control character");
    }
    if (!readLosslessly(bytes, *text))
        fail("the decoded text is not the file's bytes");
    if (plainUtf8(bytes) && text->toUtf8() != withoutC1Utf8(utf8Body(bytes)))
        fail("valid UTF-8 was read in another encoding");
    return 0;
}
