#pragma once
// The command line of mirvo-worksheet.
#include <QString>
#include <QStringList>
#include <optional>

namespace worksheet {

enum class Command { GapFill, Shred, Mark };
enum class Format { Rtf, Txt, Pdf, Html, Moodle };

inline constexpr int MaxVersions = 26;

struct Options {
    Command command = Command::GapFill;
    Format format = Format::Rtf;
    std::optional<quint64> seed;
    int versions = 1;
    bool answers = false;
    bool force = false;
    bool again = false;        // mark: also inside items already marked
    bool choices = false;      // gapfill --format moodle: each gap a drop-down of the word list
    bool strict = false;       // gapfill: a text without marked words is refused
    QString outputDir;         // empty: beside each input
    bool toStdout = false;     // -o -
    QStringList words;         // mark
    QStringList files;
};

struct ParsedArguments {
    std::optional<Options> options; // set when the line is valid
    bool help = false;              // --help: print the help and stop
    QString error;                  // what is wrong with the line
};

// args: the arguments after the program name.
ParsedArguments parseArguments(const QStringList &args);
QString helpText();

// The command as the user types it and as output names carry it.
QString commandName(Command command);
// ".mrv" for RTF, ".txt", ".pdf", ".html", ".xml" (Moodle).
QString formatExtension(Format format);

} // namespace worksheet
