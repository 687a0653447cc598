#include "platform/SettingsStore.h"

#include <QSettings>
#include <QVariant>

// QSettings with organisation and application both set to the application
// name: on Linux "Mirvo" lands in $XDG_CONFIG_HOME/Mirvo/Mirvo.conf, the
// section being the group.

QString SettingsStore::GetSetting(const QString &appName, const QString &section, const QString &key,
                                  const QString &defaultValue) const
{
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
    QSettings settings(appName, appName);
    settings.beginGroup(section);
    settings.setValue(key, value);
    settings.endGroup();
    settings.sync();
}
