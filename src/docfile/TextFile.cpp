#include "docfile/TextFile.h"

#include <QStringDecoder>
#include <algorithm>

namespace {

bool isC1(char16_t u) { return u >= 0x80 && u < 0xA0; }

// Text files hold printable characters, tabs, line and page breaks; other
// C0 control characters and DEL mean binary data.
bool looksLikeText(QStringView s)
{
    for (QChar c : s) {
        const char16_t u = c.unicode();
        if (u < 0x20 && u != '\t' && u != '\n' && u != '\r' && u != '\f' && u != 0x1A)
            return false;
        if (u == 0x7F)
            return false;
    }
    return true;
}

// The decoded text of a Unicode file, or nullopt when it is no text; C1
// controls are left out.
std::optional<QString> finished(QString s)
{
    // The UTF-16 decoder takes lone surrogates as they come.
    if (!QStringView(s).isValidUtf16() || !looksLikeText(s))
        return std::nullopt;
    s.removeIf([](QChar c) { return isC1(c.unicode()); });
    return s;
}

std::optional<QString> decodeUnicode(QStringDecoder::Encoding encoding, QByteArrayView bytes)
{
    // A lone trailing byte of UTF-16 would be dropped or padded silently.
    if (encoding != QStringDecoder::Utf8 && bytes.size() % 2)
        return std::nullopt;
    // ConvertInitialBom: a U+FEFF after the byte-order mark is text, not
    // another mark.
    QStringDecoder decoder(encoding, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString s = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return finished(std::move(s));
}

} // namespace

std::optional<QString> DecodeTextFile(const QByteArray &data)
{
    const QByteArrayView v(data);
    if (v.startsWith("\xEF\xBB\xBF"))
        return decodeUnicode(QStringDecoder::Utf8, v.sliced(3));
    if (v.startsWith("\xFF\xFE"))
        return decodeUnicode(QStringDecoder::Utf16LE, v.sliced(2));
    if (v.startsWith("\xFE\xFF"))
        return decodeUnicode(QStringDecoder::Utf16BE, v.sliced(2));
    if (v.contains('\0'))
        return std::nullopt;
    // Valid UTF-8 is UTF-8: nothing in it is guessed to be Windows-1252.
    {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString s = utf8(v);
        if (!utf8.hasError())
            return finished(std::move(s));
    }
    QStringDecoder cp1252("windows-1252", QStringDecoder::Flag::Stateless);
    if (!cp1252.isValid())
        return std::nullopt;
    QString s = cp1252(v);
    // Bytes that Windows-1252 leaves undefined come out as C1 controls.
    if (cp1252.hasError() || !looksLikeText(s)
        || std::any_of(s.cbegin(), s.cend(), [](QChar c) { return isC1(c.unicode()); }))
        return std::nullopt;
    return s;
}
