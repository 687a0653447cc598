#pragma once
// Drives a modal dialog from inside its own event loop: waits until a modal
// widget is up, then runs the step on it (which should accept or reject it).
#include <QApplication>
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
