#pragma once
// Window messages between objects: a message id with two parameters, posted
// (queued, returns at once) or sent (handled before the call returns) to a
// QObject as one custom event. The event type is a fixed number, so a shared
// library that carries its own copy of this code posts events the program
// recognises.
#include <QEvent>
#include <QObject>
#include <cstdint>

namespace zelvar::platform {

using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

// Message numbers below this are the system's; programs number their own from here.
constexpr unsigned WM_USER = 0x0400;

// The one event type every message travels as (QEvent::User + 0x401).
constexpr QEvent::Type kMessageEventType = static_cast<QEvent::Type>(QEvent::User + 0x401);

class MessageEvent : public QEvent {
public:
    MessageEvent(unsigned msg, WPARAM wParam, LPARAM lParam)
        : QEvent(kMessageEventType), msg(msg), wParam(wParam), lParam(lParam)
    {
    }

    // The event as a message, or null for any other event.
    static MessageEvent* from(QEvent* e)
    {
        return e && e->type() == kMessageEventType ? static_cast<MessageEvent*>(e) : nullptr;
    }

    const unsigned msg;
    const WPARAM wParam;
    const LPARAM lParam;
    // What the receiver answers to a sent message.
    LRESULT result = 0;
};

// Queues the message for the target's thread; false for a null target.
bool PostMessage(QObject* target, unsigned msg, WPARAM wParam = 0, LPARAM lParam = 0);

// Delivers the message and returns the receiver's result. From another thread
// the caller waits until the target's thread has handled it. A null target
// returns 0.
LRESULT SendMessage(QObject* target, unsigned msg, WPARAM wParam = 0, LPARAM lParam = 0);

// A window handle passed through a C interface is the QObject itself.
inline QObject* objectFromHandle(void* handle)
{
    return static_cast<QObject*>(handle);
}
inline void* handleOf(QObject* object)
{
    return object;
}

} // namespace zelvar::platform
