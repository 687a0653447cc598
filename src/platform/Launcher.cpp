#include "platform/Launcher.h"

#include <QFileInfo>
#include <QProcess>

bool ProcessLauncher::StartProgram(const QString &programPath)
{
    if (programPath.isEmpty())
        return false;
    // The program itself is executed, with an empty argument list: nothing in
    // the path is interpreted by a shell. The process is detached and its
    // identity discarded.
    return QProcess::startDetached(programPath, QStringList());
}

bool DiskFileTest::FileExists(const QString &path) const
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    return info.exists() && !info.isDir();
}
