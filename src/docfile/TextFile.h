#pragma once
// Decoding of files that are not RTF, by these rules:
// - UTF-8 with a byte-order mark, UTF-16 with a byte-order mark, otherwise
//   UTF-8 when the bytes are valid UTF-8, otherwise Windows-1252.
// - Control characters C1 (U+0080 to U+009F) in UTF-8 or UTF-16 are no
//   document text: they are dropped, as the document model drops control
//   characters, and the rest of the file is read as it stands.
// - Only the byte-order mark itself is taken off: a U+FEFF after it, or
//   anywhere else, is kept as text.
// - Data that is text in none of them gives nullopt: NUL bytes, other
//   control characters than tab, line and page breaks and 0x1A, DEL,
//   invalid UTF-8, UTF-16 of odd length or with a lone surrogate, bytes
//   that Windows-1252 leaves undefined.
#include <QByteArray>
#include <QString>
#include <optional>

std::optional<QString> DecodeTextFile(const QByteArray &data);
