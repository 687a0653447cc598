#pragma once
// The worksheet program's run over a list of files.
#include "model/Document.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace worksheet {

enum ExitCode { AllDone = 0, SomeRefused = 1, UsageError = 2 };

// Parses the arguments (without the program name), makes every worksheet,
// reports on standard error and returns the exit code. Needs a
// QCoreApplication, and a QGuiApplication for PDF output.
int run(const QStringList &args);

// Reads a file as the editor's Open does, into the text that the exercise
// commands see. On failure returns nothing and sets why; a file read with a
// loss of text sets warning, when given. The file's headers and footers,
// no part of that text, go into furniture when given.
std::optional<QString> readDocument(const QString &path, QString *why, QString *warning = nullptr,
                                    model::Document *furniture = nullptr);

} // namespace worksheet
