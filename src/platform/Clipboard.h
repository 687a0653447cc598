#pragma once
// The system clipboard, plain-text format only.
#include <QString>
#include <optional>

// Puts the text on the clipboard as its only format (text/plain), replacing
// what was there. False when there is no clipboard or it did not take the text.
bool SetClipboardText(const QString &text);
// The clipboard's plain text; an empty text when it holds none; nullopt when
// there is no clipboard to read.
std::optional<QString> ClipboardText();
