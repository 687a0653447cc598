#pragma once
// The per-user settings store, addressed by application, section and key.
// Values are text. Virtual so that a caller can be given another store.
// Only regular files are read or written: where a FIFO, a device or a folder
// stands in the place of the store's file, reads give the defaults and
// writes do nothing.
#include <QString>

class SettingsStore {
public:
    virtual ~SettingsStore() = default;

    // The stored text, or defaultValue when the key is missing.
    virtual QString GetSetting(const QString &appName, const QString &section, const QString &key,
                               const QString &defaultValue) const;
    // Writes the value at once.
    virtual void SaveSetting(const QString &appName, const QString &section, const QString &key,
                             const QString &value);
};
