#include "Messages.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace zelvar::platform {

bool PostMessage(QObject* target, unsigned msg, WPARAM wParam, LPARAM lParam)
{
    if (!target) return false;
    QCoreApplication::postEvent(target, new MessageEvent(msg, wParam, lParam));
    return true;
}

LRESULT SendMessage(QObject* target, unsigned msg, WPARAM wParam, LPARAM lParam)
{
    if (!target) return 0;
    MessageEvent event(msg, wParam, lParam);
    if (target->thread() == QThread::currentThread()) {
        QCoreApplication::sendEvent(target, &event);
    } else {
        // The receiver runs in its own thread; wait for it like a sent window message.
        QMetaObject::invokeMethod(
            target, [target, &event] { QCoreApplication::sendEvent(target, &event); },
            Qt::BlockingQueuedConnection);
    }
    return event.result;
}

} // namespace zelvar::platform
