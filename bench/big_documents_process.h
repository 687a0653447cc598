#pragma once
// Starting another program and measuring it: wall time from spawn to exit,
// and the peak resident size that wait4 reports (the largest of the process
// and of the descendants it waited for).
#include <QByteArray>
#include <QStringList>

namespace bigdoc {

struct ProcessResult {
    bool started = false;
    int exitCode = -1;    // -1 when killed by a signal
    double seconds = 0;   // wall time
    long maxRssKb = 0;    // ru_maxrss
    QByteArray output;    // standard output, when captured
};

enum class Output { Capture, Discard, Inherit };

// argv[0] is looked up in PATH. Standard error goes to the terminal unless
// quiet; standard output as asked.
ProcessResult runProcess(const QStringList &argv, Output out = Output::Discard, bool quiet = true);

// True when the program is found in PATH.
bool haveProgram(const QString &name);

} // namespace bigdoc
