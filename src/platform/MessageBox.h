#pragma once
// The program's message boxes: modal, no icon, titled with the application
// title; OK only, or Yes and No for a question that guards a file.
#include <QString>

class QWidget;

// Object name of the box while it is shown.
inline constexpr const char *MessageBoxName = "MirvoMessageBox";

void ShowMessage(QWidget *parent, const QString &text);
// True for Yes. No is the default button, and closing the box answers No.
bool AskYesNo(QWidget *parent, const QString &text);
