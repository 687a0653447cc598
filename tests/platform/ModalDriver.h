#pragma once
// Drives a modal dialog from inside its own event loop: waits until a modal
// widget is up, then runs the step on it (which should accept or reject it).
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

inline void whenModal(std::function<void(QWidget *)> step)
{
    auto *timer = new QTimer;
    timer->setInterval(10);
    auto done = std::make_shared<bool>(false);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, step, done] {
        QWidget *w = QApplication::activeModalWidget();
        if (!w || *done)
            return;
        *done = true;
        timer->stop();
        timer->deleteLater();
        step(w);
    });
    timer->start();
}

// Types a name into Qt's file dialog as a user would. The file that the
// dialog preselected in its list counts before the typed name, and Qt drops
// that selection only while the name field has the focus, which an offscreen
// window may not have yet; so the selection is cleared first.
inline bool typeFileName(QFileDialog *dialog, const QString &name)
{
    auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    auto *list = dialog->findChild<QListView *>(QStringLiteral("listView"));
    if (!edit || !list)
        return false;
    list->clearSelection();
    edit->setFocus();
    edit->setText(name);
    return true;
}
