#pragma once
// Text for the fuzz targets: mostly characters of a small alphabet that the
// code under test treats specially, so that they come up often; a byte over
// 0xF0 starts a raw UTF-16 unit made of the next two.
#include <QByteArrayView>
#include <QString>
#include <span>

inline QString fuzzText(QByteArrayView bytes, std::span<const char16_t> alphabet)
{
    QString s;
    s.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = uchar(bytes[i]);
        if (b > 0xF0 && i + 2 < bytes.size()) {
            s += QChar(char16_t(uchar(bytes[i + 1]) | uchar(bytes[i + 2]) << 8));
            i += 2;
        } else {
            s += QChar(alphabet[b % alphabet.size()]);
        }
    }
    return s;
}
