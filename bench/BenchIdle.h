#pragma once
// Idle and laid out, for the benchmarks of the document window.
//
// The program counts as idle and the document as laid out when both of these
// hold at once:
//   1. a pass over the event queue (QAbstractEventDispatcher::processEvents,
//      not waiting) processes nothing, posted events included;
//   2. no timer is registered on the document's layout object (Qt's text
//      layout does its lazy layout in timer-driven steps and reports size
//      changes through a timer), on the document, on the control, or on a
//      QTimer belonging to the control or its document window (the
//      control's deferred work, its layout in steps).
// While only timers are pending, it sleeps until the next event. The cursor
// blink timer of the editing widget is not ours and is not waited for.
// Nothing here asks the layout for a size or a position, since that would
// make it finish its work at once instead of at the program's own pace.
#include "document/RichTextBox.h"

#include <QAbstractEventDispatcher>
#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QTimer>
#include <vector>

inline bool ourTimersPending(RichTextBox *box)
{
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    std::vector<QObject *> watched{box, box->document(), box->document()->documentLayout()};
    for (QTimer *t : box->findChildren<QTimer *>())
        watched.push_back(t);
    if (QWidget *window = box->parentWidget())
        for (QTimer *t : window->findChildren<QTimer *>(Qt::FindDirectChildrenOnly))
            watched.push_back(t);
    for (QObject *o : watched)
        if (!dispatcher->registeredTimers(o).isEmpty())
            return true;
    return false;
}

inline void waitIdleAndLaidOut(RichTextBox *box)
{
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    for (;;) {
        bool worked = false;
        QCoreApplication::sendPostedEvents();
        while (dispatcher->processEvents(QEventLoop::AllEvents))
            worked = true;
        const bool pending = ourTimersPending(box);
        if (!worked && !pending)
            return;
        if (!worked)
            dispatcher->processEvents(QEventLoop::WaitForMoreEvents);
    }
}
