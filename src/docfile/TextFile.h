#pragma once
// Decoding of files that are not RTF: UTF-8 with or without a byte-order
// mark, UTF-16 with a byte-order mark, otherwise Windows-1252. Data that is
// text in none of them (NUL bytes, control characters, invalid sequences)
// gives nullopt.
#include <QByteArray>
#include <QString>
#include <optional>

std::optional<QString> DecodeTextFile(const QByteArray &data);
