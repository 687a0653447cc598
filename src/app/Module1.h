#pragma once
// The start-up module: the program's entry Main and the few names that the
// windows of the shell share.
#include <QString>
#include <QStringList>

// The application title: the name in the settings store, on the splash
// screen and in every message box.
inline QString AppTitle() { return QStringLiteral("Mirvo"); }

// "Version 1.0.7", from the project's version numbers.
QString VersionText();

// Loads Qt's own translations (its file, print and message dialogs) for the
// system's language, once; without a catalogue for it they stay English.
// The program's own texts are written in Italian and are not translated.
void InstallQtTranslations();

// Shows the splash screen and paints it, creates the main window and stores
// it in MainWindow, loads it (placement, first document), closes the splash
// and shows the main window maximised; then opens the given files, each in
// a document window of its own, as File > Apri... does. Returns at once;
// the event loop runs the rest.
void Main(const QStringList &files = {});
