#include "platform/Registry.h"

#include <QFile>
#include <QStandardPaths>
#include <QStringDecoder>

#include <cstring>

#ifdef Q_OS_WIN
#include <windows.h>
#ifdef _MSC_VER
#pragma comment(lib, "advapi32")
#endif
#endif

namespace {
const QString ToolKey = QStringLiteral("software\\microsoft\\shared tools\\msinfo");
const QString ToolValue = QStringLiteral("path");

// Key path (lower case) to its values (names in lower case).
using KeyMap = std::map<QString, std::map<QString, QString>>;

KeyMap readKeyFile(const QString &path)
{
    KeyMap keys;
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return keys;
    const QString text = QStringDecoder(QStringDecoder::Utf8)(file.readAll());
    std::map<QString, QString> *current = nullptr;
    for (QString line : text.split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            current = &keys[line.mid(1, line.size() - 2).trimmed().toLower()];
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (!current || eq <= 0)
            continue;
        (*current)[line.left(eq).trimmed().toLower()] = line.mid(eq + 1).trimmed();
    }
    return keys;
}
}

std::unique_ptr<Registry> SystemRegistry()
{
#ifdef Q_OS_WIN
    return std::make_unique<WindowsRegistry>();
#else
    return std::make_unique<ConfigFileRegistry>(DefaultRegistryFile(), FindSystemInfoTool());
#endif
}

#ifdef Q_OS_WIN
namespace {
// Root handles are 32-bit values that the system widens with their sign.
HKEY toHkey(quint32 root) { return reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<LONG>(root))); }
}

qint32 WindowsRegistry::OpenKey(quint32 root, const QString &keyName, quint32 options, quint32 access,
                                KeyHandle &key)
{
    HKEY opened = nullptr;
    const QByteArray name = keyName.toLocal8Bit();
    const LONG rc = RegOpenKeyExA(toHkey(root), name.constData(), options, access, &opened);
    key = rc == ERROR_SUCCESS ? reinterpret_cast<KeyHandle>(opened) : 0;
    return rc;
}

qint32 WindowsRegistry::QueryValue(KeyHandle key, const QString &valueName, quint32 &type, char *data,
                                   quint32 &dataSize)
{
    const QByteArray name = valueName.toLocal8Bit();
    DWORD valueType = 0;
    DWORD size = dataSize;
    const LONG rc = RegQueryValueExA(reinterpret_cast<HKEY>(key), name.constData(), nullptr, &valueType,
                                     reinterpret_cast<LPBYTE>(data), &size);
    type = valueType;
    dataSize = size;
    return rc;
}

qint32 WindowsRegistry::CloseKey(KeyHandle key)
{
    return RegCloseKey(reinterpret_cast<HKEY>(key));
}
#endif

ConfigFileRegistry::ConfigFileRegistry(QString filePath, QString toolPath)
    : m_filePath(std::move(filePath)), m_toolPath(std::move(toolPath))
{
}

qint32 ConfigFileRegistry::OpenKey(quint32 root, const QString &keyName, quint32, quint32, KeyHandle &key)
{
    key = 0;
    // The file stands for the local machine only; read rights are all it
    // grants, whatever was asked for.
    if (root != reg::HKeyLocalMachine)
        return reg::ErrorFileNotFound;
    const QString name = keyName.toLower();
    KeyMap keys = readKeyFile(m_filePath);
    auto found = keys.find(name);
    Values values;
    if (found != keys.end())
        values = found->second;
    else if (name != ToolKey || m_toolPath.isEmpty())
        return reg::ErrorFileNotFound;
    if (name == ToolKey && !m_toolPath.isEmpty() && !values.count(ToolValue))
        values[ToolValue] = m_toolPath;
    key = m_nextHandle++;
    m_open[key] = std::move(values);
    return reg::ErrorSuccess;
}

qint32 ConfigFileRegistry::QueryValue(KeyHandle key, const QString &valueName, quint32 &type, char *data,
                                      quint32 &dataSize)
{
    auto open = m_open.find(key);
    if (open == m_open.end())
        return reg::ErrorInvalidHandle;
    auto value = open->second.find(valueName.toLower());
    if (value == open->second.end())
        return reg::ErrorFileNotFound;
    // Stored as the registry stores text: 8-bit code page, ending in a zero.
    QByteArray bytes = value->second.toLocal8Bit();
    bytes.append('\0');
    const auto needed = quint32(bytes.size());
    type = reg::RegSz;
    if (needed > dataSize) {
        dataSize = needed;
        return reg::ErrorMoreData;
    }
    std::memcpy(data, bytes.constData(), needed);
    dataSize = needed;
    return reg::ErrorSuccess;
}

qint32 ConfigFileRegistry::CloseKey(KeyHandle key)
{
    return m_open.erase(key) ? reg::ErrorSuccess : reg::ErrorInvalidHandle;
}

QString DefaultRegistryFile()
{
    const QString name = QStringLiteral("Mirvo/registry.conf");
    QStringList folders = QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation);
    // The first entry is the user's own folder; the machine-wide ones follow.
    folders.removeAll(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    for (const QString &folder : folders) {
        const QString path = folder + QLatin1Char('/') + name;
        if (QFile::exists(path))
            return path;
    }
    return folders.isEmpty() ? QString() : folders.first() + QLatin1Char('/') + name;
}

QStringList KnownSystemInfoTools()
{
    // Programs that open a window on the system's hardware and software when
    // started without arguments: KDE's and Xfce's own, then hardware-
    // information tools.
    return {QStringLiteral("kinfocenter"), QStringLiteral("xfce4-about"), QStringLiteral("hardinfo2"),
            QStringLiteral("hardinfo"), QStringLiteral("cpu-x")};
}

QString FindSystemInfoTool(const QStringList &searchPaths)
{
    for (const QString &tool : KnownSystemInfoTools()) {
        const QString path = QStandardPaths::findExecutable(tool, searchPaths);
        if (!path.isEmpty())
            return path;
    }
    return QString();
}
