#pragma once
// Stand-ins for what cannot run here: the Windows registry, the file system
// as seen by the About box, and the start of another program. Plus a driver
// that closes and counts the message boxes shown while it runs.
#include "platform/Launcher.h"
#include "platform/MessageBox.h"
#include "platform/Registry.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <cstring>
#include <map>
#include <set>

// A registry held in memory. Values are stored as their raw data bytes, as
// the system keeps them; names compare exactly.
class FakeRegistry : public Registry {
public:
    struct Value {
        quint32 type;
        QByteArray data;
    };
    struct Open {
        quint32 root;
        QString keyName;
        quint32 options;
        quint32 access;
    };

    // A text value as the registry stores it: 8-bit text ending in a zero.
    void setText(const QString &key, const QString &name, const QByteArray &text)
    {
        keys[key][name] = {reg::RegSz, text + '\0'};
    }
    void setValue(const QString &key, const QString &name, quint32 type, const QByteArray &data)
    {
        keys[key][name] = {type, data};
    }
    void addKey(const QString &key) { keys[key]; }

    qint32 OpenKey(quint32 root, const QString &keyName, quint32 options, quint32 access,
                   KeyHandle &key) override
    {
        opens.push_back({root, keyName, options, access});
        auto found = keys.find(keyName);
        if (root != reg::HKeyLocalMachine || found == keys.end())
            return reg::ErrorFileNotFound;
        key = nextHandle++;
        openHandles[key] = keyName;
        return reg::ErrorSuccess;
    }
    qint32 QueryValue(KeyHandle key, const QString &valueName, quint32 &type, char *data,
                      quint32 &dataSize) override
    {
        auto open = openHandles.find(key);
        if (open == openHandles.end())
            return reg::ErrorInvalidHandle;
        const auto &values = keys[open->second];
        auto value = values.find(valueName);
        if (value == values.end())
            return reg::ErrorFileNotFound;
        type = value->second.type;
        const auto needed = quint32(value->second.data.size());
        if (needed > dataSize) {
            dataSize = needed;
            return reg::ErrorMoreData;
        }
        std::memcpy(data, value->second.data.constData(), needed);
        dataSize = needed;
        return reg::ErrorSuccess;
    }
    qint32 CloseKey(KeyHandle key) override
    {
        return openHandles.erase(key) ? reg::ErrorSuccess : reg::ErrorInvalidHandle;
    }

    std::map<QString, std::map<QString, Value>> keys;
    std::vector<Open> opens;
    std::map<KeyHandle, QString> openHandles;
    KeyHandle nextHandle = 100;
};

class FakeFileTest : public FileTest {
public:
    bool FileExists(const QString &path) const override
    {
        asked.push_back(path);
        return files.count(path) > 0;
    }
    std::set<QString> files;
    mutable QStringList asked;
};

class FakeLauncher : public Launcher {
public:
    bool StartProgram(const QString &programPath) override
    {
        started << programPath;
        return succeeds;
    }
    bool succeeds = true;
    QStringList started;
};

// While it lives, closes every message box of the program as soon as it is
// the active modal window, and keeps its title and text.
class MessageCatcher {
public:
    MessageCatcher()
    {
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || box->objectName() != QLatin1String(MessageBoxName) || box->property("caught").toBool())
                return;
            box->setProperty("caught", true);
            titles << box->windowTitle();
            texts << box->text();
            QAbstractButton *ok = box->button(QMessageBox::Ok);
            okOnly << (ok && box->buttons().size() == 1);
            if (ok)
                ok->click();
            else
                box->reject();
        });
        timer.start();
    }
    QStringList titles;
    QStringList texts;
    QList<bool> okOnly;

private:
    QTimer timer;
};
