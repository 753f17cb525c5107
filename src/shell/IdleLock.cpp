/*
 * Opens the lock window after a set time without input while the database is connected.
 * SetAutoLock arms three parts: a timer, an application-wide event filter and a link to the event
 * loop. Input stops the timer, and the loop starts it again with the full interval once it is
 * about to wait. When the timer runs out, IdleTimerTimer shows TfrmLock; lockOpen keeps a second
 * one from opening.
 */
#include "IdleLock.h"
#include "LockWindow.h"
#include "Main.h"
#include "MainHooks.h"

#include "core/DataModule.h"
#include "core/Settings.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>

namespace zelvar::shell {
namespace {

bool lockOpen = false;

// Watches every event of the application for keyboard and mouse input and stops the
// idle timer on it; the event goes on to its receiver unchanged.
class IdleInputFilter : public QObject {
public:
    using QObject::QObject;
    QPointer<QTimer> timer;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (timer && isUserInput(event->type())) timer->stop();
        return false;
    }

private:
    // Paint, timer and other internal events are left out, so background activity does not put off
    // the lock.
    static bool isUserInput(QEvent::Type type)
    {
        switch (type) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::InputMethod:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::NonClientAreaMouseMove:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::NonClientAreaMouseButtonRelease:
        case QEvent::NonClientAreaMouseButtonDblClick:
        case QEvent::TabletMove:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
            return true;
        default:
            return false;
        }
    }
};

struct ArmedState {
    QPointer<IdleInputFilter> filter;
    QMetaObject::Connection idle;
};

ArmedState& armed()
{
    static ArmedState state;
    return state;
}

// Can be called repeatedly: the QPointer turns null once the filter is deleted, which is also how
// AutoLockArmed sees the change.
void disarm()
{
    ArmedState& state = armed();
    if (state.filter) {
        qApp->removeEventFilter(state.filter);
        delete state.filter;
    }
    QObject::disconnect(state.idle);
    state.idle = {};
}

} // namespace

QTimer* IdleTimer()
{
    if (!frmMain) return nullptr;
    // Found by object name, so each main window gets one timer however often this is called.
    auto* timer = frmMain->findChild<QTimer*>(QStringLiteral("IdleTimer"), Qt::FindDirectChildrenOnly);
    if (timer) return timer;
    timer = new QTimer(frmMain);
    timer->setObjectName(QStringLiteral("IdleTimer"));
    timer->setInterval(60000);
    QObject::connect(timer, &QTimer::timeout, timer, &IdleTimerTimer);
    // The window goes: nothing armed may point at its timer any more.
    QObject::connect(timer, &QObject::destroyed, [] { disarm(); });
    return timer;
}

void SetAutoLock(bool on)
{
    QTimer* timer = IdleTimer();
    if (!timer) return;
    // The option counts minutes: 10 gives 600000 ms. Negative values are raised to 0.
    timer->setInterval(std::max(0, OptShutdownTime) * 60000);
    // Comes before arming, so that switching on twice does not leave two filters and two
    // connections.
    disarm();
    if (!on) {
        timer->stop();
        return;
    }
    timer->start();
    ArmedState& state = armed();
    state.filter = new IdleInputFilter(timer);
    state.filter->timer = timer;
    qApp->installEventFilter(state.filter);
    // Idle = the event loop is about to wait: the countdown runs again unless it
    // already does (restarting it here would never let it end).
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(qApp->thread()))
        state.idle = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, timer, [timer] {
            if (!timer->isActive()) timer->start();
        });
}

bool AutoLockArmed()
{
    return armed().filter != nullptr;
}

bool LockWindowOpen()
{
    return lockOpen;
}

void SetLockWindowOpen(bool open)
{
    lockOpen = open;
}

void IdleTimerTimer()
{
    if (!dmMain || !dmMain->DB->Connected() || lockOpen) return;
    // Set before exec(), whose nested event loop lets the repeating timer fire again.
    lockOpen = true;
    // Clears the flag on every way out. Declared before the lock window, it is destroyed after it,
    // so the flag holds until the window is gone.
    struct ClearFlag {
        ~ClearFlag() { lockOpen = false; }
    } clearFlag;
    TfrmLock lock(frmMain);
    lock.exec();
}

void installIdleLock()
{
    mainWindowHooks().setAutoLock = [](TfrmMain&, bool on) { SetAutoLock(on); };
}

} // namespace zelvar::shell
