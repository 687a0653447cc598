#pragma once
// Read access to the machine registry, as three calls shaped like the
// system's own: open a key, query one value into a caller's buffer, close the
// key. Status codes are the system's: 0 for success, anything else a failure.
// Names and text data travel in the system's 8-bit code page.
//
// On Windows the real registry answers (WindowsRegistry). Elsewhere a
// machine-wide configuration file stands in for it (ConfigFileRegistry).
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <map>
#include <memory>

namespace reg {
// Root key handles, as 32-bit values.
constexpr quint32 HKeyLocalMachine = 0x80000002u;

// Status codes.
constexpr qint32 ErrorSuccess = 0;
constexpr qint32 ErrorFileNotFound = 2;
constexpr qint32 ErrorInvalidHandle = 6;
constexpr qint32 ErrorMoreData = 234;

// Access rights.
constexpr quint32 KeyQueryValue = 0x0001;
constexpr quint32 KeySetValue = 0x0002;
constexpr quint32 KeyCreateSubKey = 0x0004;
constexpr quint32 KeyEnumerateSubKeys = 0x0008;
constexpr quint32 KeyNotify = 0x0010;
constexpr quint32 KeyCreateLink = 0x0020;
constexpr quint32 ReadControl = 0x00020000;
constexpr quint32 KeyRead = ReadControl | KeyQueryValue | KeyEnumerateSubKeys | KeyNotify; // 0x20019

// Value types.
constexpr quint32 RegSz = 1;
constexpr quint32 RegDword = 4;
}

class Registry {
public:
    using KeyHandle = quintptr;

    virtual ~Registry() = default;

    // Opens the key keyName below the root key; on success key holds the
    // open handle.
    virtual qint32 OpenKey(quint32 root, const QString &keyName, quint32 options, quint32 access,
                           KeyHandle &key) = 0;
    // Reads the value valueName of an open key. dataSize gives the room in
    // data on entry and the size of the value's data on return; a value that
    // does not fit fails with ErrorMoreData.
    virtual qint32 QueryValue(KeyHandle key, const QString &valueName, quint32 &type, char *data,
                              quint32 &dataSize) = 0;
    virtual qint32 CloseKey(KeyHandle key) = 0;
};

// The registry of this system: the real one on Windows, the configuration
// file with the detected system-information program elsewhere.
std::unique_ptr<Registry> SystemRegistry();

#ifdef Q_OS_WIN
class WindowsRegistry : public Registry {
public:
    qint32 OpenKey(quint32 root, const QString &keyName, quint32 options, quint32 access,
                   KeyHandle &key) override;
    qint32 QueryValue(KeyHandle key, const QString &valueName, quint32 &type, char *data,
                      quint32 &dataSize) override;
    qint32 CloseKey(KeyHandle key) override;
};
#endif

// The stand-in for systems without a registry. It holds only the local
// machine's root and answers from a plain text file such as
//
//     [SOFTWARE\Microsoft\Shared Tools\MSINFO]
//     PATH=/usr/bin/kinfocenter
//
//     [SOFTWARE\Microsoft\Shared Tools Location]
//     MSINFO=/opt/tools
//
// Key paths go between brackets as the registry writes them; each line below
// is "name=value", the value taken as it stands up to the end of the line
// (no quoting, no escapes; spaces around it are dropped). Lines starting with
// ";" or "#" are comments. Key and value names compare without regard to
// letter case, as in the registry. Every value is text (RegSz).
//
// When a system-information program was found (FindSystemInfoTool), its path
// is offered as the value "PATH" of "SOFTWARE\Microsoft\Shared Tools\MSINFO",
// unless the file gives that value itself.
class ConfigFileRegistry : public Registry {
public:
    explicit ConfigFileRegistry(QString filePath, QString toolPath = QString());

    qint32 OpenKey(quint32 root, const QString &keyName, quint32 options, quint32 access,
                   KeyHandle &key) override;
    qint32 QueryValue(KeyHandle key, const QString &valueName, quint32 &type, char *data,
                      quint32 &dataSize) override;
    qint32 CloseKey(KeyHandle key) override;

    QString filePath() const { return m_filePath; }
    QString toolPath() const { return m_toolPath; }

private:
    // Value names (lower case) to values, of one key.
    using Values = std::map<QString, QString>;

    QString m_filePath;
    QString m_toolPath;
    std::map<KeyHandle, Values> m_open;
    KeyHandle m_nextHandle = 1;
};

// The stand-in's file: "Mirvo/registry.conf" in the first of the system's
// machine-wide configuration folders that holds one (on Linux $XDG_CONFIG_DIRS,
// by default /etc/xdg), else that name in the first such folder. Empty when
// the system has no machine-wide configuration folder.
QString DefaultRegistryFile();

// The system-information programs the stand-in knows, in order of preference.
QStringList KnownSystemInfoTools();

// The full path of the first known system-information program found on the
// given search paths (empty: the PATH of the environment), or an empty string.
QString FindSystemInfoTool(const QStringList &searchPaths = {});
