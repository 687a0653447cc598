#pragma once
// The start-up module: the program's entry Main and the few names that the
// windows of the shell share.
#include <QString>

// The application title: the name in the settings store, on the splash
// screen and in every message box.
inline QString AppTitle() { return QStringLiteral("Mirvo"); }

// "Version 1.0.7", from the project's version numbers.
QString VersionText();

// Shows the splash screen and paints it, creates the main window and stores
// it in MainWindow, loads it (placement, first document), closes the splash
// and shows the main window maximised. Returns at once; the event loop runs
// the rest.
void Main();
