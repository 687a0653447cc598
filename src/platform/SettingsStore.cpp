#include "platform/SettingsStore.h"

#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QVariant>

// QSettings with organisation and application both set to the application
// name: on Linux "Mirvo" lands in $XDG_CONFIG_HOME/Mirvo/Mirvo.conf, the
// section being the group.

namespace {
// QSettings reads every file it may take a value from as soon as it is made,
// and blocks for ever opening a FIFO. Only regular files are let through:
// where anything else stands in the place of one of them, the store gives
// the defaults and writes nothing.
bool placesAreSafe(const QString &appName)
{
    const QString appFile = appName + QLatin1Char('/') + appName + QStringLiteral(".conf");
    const QString orgFile = appName + QStringLiteral(".conf");
#ifdef Q_OS_UNIX
    // The user's folder first, then the system's: the files QSettings reads.
    for (const QString &dir : QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation)) {
        for (const QString &name : {appFile, orgFile}) {
            const QFileInfo info(dir + QLatin1Char('/') + name);
            if (info.exists() && !info.isFile())
                return false;
        }
    }
#else
    Q_UNUSED(appFile);
    Q_UNUSED(orgFile);
#endif
    return true;
}
}

QString SettingsStore::GetSetting(const QString &appName, const QString &section, const QString &key,
                                  const QString &defaultValue) const
{
    if (!placesAreSafe(appName))
        return defaultValue;
    QSettings settings(appName, appName);
    settings.beginGroup(section);
    const QVariant v = settings.value(key);
    if (!v.isValid())
        return defaultValue;
    return v.toString();
}

void SettingsStore::SaveSetting(const QString &appName, const QString &section, const QString &key,
                                const QString &value)
{
    if (!placesAreSafe(appName))
        return;
    QSettings settings(appName, appName);
    settings.beginGroup(section);
    settings.setValue(key, value);
    settings.endGroup();
    settings.sync();
}
