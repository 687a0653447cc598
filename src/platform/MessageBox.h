#pragma once
// The program's only kind of message box: modal, OK only, no icon, titled
// with the application title.
#include <QString>

class QWidget;

// Object name of the box while it is shown.
inline constexpr const char *MessageBoxName = "MirvoMessageBox";

void ShowMessage(QWidget *parent, const QString &text);
