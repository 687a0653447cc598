#pragma once
// Runs the real mirvo-worksheet program and collects what it did.
#include "TestFiles.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

struct WorksheetRun {
    int exitCode = -1;
    QByteArray out;
    QString err;
    bool finished = false;
};

inline WorksheetRun runWorksheet(const QStringList &arguments, const QString &workingDir = {},
                                 int timeoutMs = 120000)
{
    QProcess p;
    if (!workingDir.isEmpty())
        p.setWorkingDirectory(workingDir);
    p.start(QStringLiteral(MIRVO_WORKSHEET_EXE), arguments);
    WorksheetRun r;
    r.finished = p.waitForFinished(timeoutMs) && p.exitStatus() == QProcess::NormalExit;
    r.exitCode = p.exitCode();
    r.out = p.readAllStandardOutput();
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

using testfiles::readBytes;
using testfiles::writeBytes;

inline QString fixture(const char *name)
{
    return QStringLiteral(MIRVO_TEST_DATA "/") + QString::fromUtf8(name);
}
