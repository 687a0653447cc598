#include "docfile/TextFile.h"

#include <QStringDecoder>

namespace {

// Text files hold printable characters, tabs, line and page breaks; other
// C0 and C1 control characters mean binary data (or bytes that Windows-1252
// leaves undefined).
bool looksLikeText(const QString &s)
{
    for (QChar c : s) {
        const char16_t u = c.unicode();
        if (u < 0x20 && u != '\t' && u != '\n' && u != '\r' && u != '\f' && u != 0x1A)
            return false;
        if (u == 0x7F || (u >= 0x80 && u < 0xA0))
            return false;
    }
    return true;
}

std::optional<QString> decodeStrict(QStringDecoder::Encoding encoding, QByteArrayView bytes)
{
    QStringDecoder decoder(encoding, QStringDecoder::Flag::Stateless);
    QString s = decoder(bytes);
    if (decoder.hasError() || !looksLikeText(s))
        return std::nullopt;
    return s;
}

} // namespace

std::optional<QString> DecodeTextFile(const QByteArray &data)
{
    const QByteArrayView v(data);
    if (v.startsWith("\xEF\xBB\xBF"))
        return decodeStrict(QStringDecoder::Utf8, v.sliced(3));
    if (v.startsWith("\xFF\xFE"))
        return decodeStrict(QStringDecoder::Utf16LE, v.sliced(2));
    if (v.startsWith("\xFE\xFF"))
        return decodeStrict(QStringDecoder::Utf16BE, v.sliced(2));
    if (v.contains('\0'))
        return std::nullopt;
    if (auto s = decodeStrict(QStringDecoder::Utf8, v))
        return s;
    QStringDecoder cp1252("windows-1252", QStringDecoder::Flag::Stateless);
    if (!cp1252.isValid())
        return std::nullopt;
    QString s = cp1252(v);
    if (cp1252.hasError() || !looksLikeText(s))
        return std::nullopt;
    return s;
}
