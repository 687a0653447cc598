#include "platform/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace {
const QString kPlain = QStringLiteral("text/plain");

QClipboard *clipboard()
{
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) ? QGuiApplication::clipboard()
                                                                          : nullptr;
}
}

bool SetClipboardText(const QString &text)
{
    QClipboard *cb = clipboard();
    if (!cb)
        return false;
    auto *data = new QMimeData;
    data->setText(text); // text/plain, and nothing else
    cb->setMimeData(data, QClipboard::Clipboard);
    // The window system may refuse the ownership; read back to tell.
    const QMimeData *now = cb->mimeData(QClipboard::Clipboard);
    return now && now->hasFormat(kPlain) && now->text() == text;
}

std::optional<QString> ClipboardText()
{
    QClipboard *cb = clipboard();
    if (!cb)
        return std::nullopt;
    const QMimeData *data = cb->mimeData(QClipboard::Clipboard);
    if (!data || !data->hasFormat(kPlain))
        return QString();
    return data->text();
}
