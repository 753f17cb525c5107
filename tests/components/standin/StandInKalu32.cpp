// A stand-in for the pop-up dialogs library in tests: it exports the calendar
// pop-up's three functions, records every call, and lets a test act as the user of
// the calendar, posting the messages in the order the real pop-up posts them.
#include "platform/Messages.h"

#include <QCoreApplication>
#include <QString>
#include <cstdint>

using zelvar::platform::MessageEvent;

namespace {

constexpr unsigned kDateDone = zelvar::platform::WM_USER + 0x412;
constexpr unsigned kDateChanged = zelvar::platform::WM_USER + 0x414;
constexpr unsigned kCancelled = zelvar::platform::WM_USER + 0x415;

QObject* owner = nullptr;
double currentDate = 0;
QByteArray calls; // "name args;" per call

void record(const QString& call)
{
    calls += call.toUtf8() + ';';
}

void post(unsigned msg)
{
    if (owner) QCoreApplication::postEvent(owner, new MessageEvent(msg, 0, 0));
}

} // namespace

extern "C" {

#ifndef STANDIN_WITHOUT_SHOW
__attribute__((visibility("default"))) void ShowCalpForm(void* ownerWnd, std::int32_t top, std::int32_t left,
                                                         double date)
{
    owner = static_cast<QObject*>(ownerWnd);
    currentDate = date;
    record(QStringLiteral("ShowCalpForm %1 %2 %3").arg(top).arg(left).arg(date));
}
#endif

__attribute__((visibility("default"))) void CloseCalpForm()
{
    record(QStringLiteral("CloseCalpForm"));
}

__attribute__((visibility("default"))) double GetRetDate()
{
    record(QStringLiteral("GetRetDate"));
    return currentDate;
}

// --- the test's side ---

// The calls so far, and forgetting them.
__attribute__((visibility("default"))) const char* StandInCalls()
{
    return calls.constData();
}
__attribute__((visibility("default"))) void StandInReset()
{
    calls.clear();
}

// A key moves the calendar to another day.
__attribute__((visibility("default"))) void StandInMoveTo(double date)
{
    currentDate = date;
    post(kDateChanged);
}

// A click on a day: done when the button goes down, the new day when it is released.
__attribute__((visibility("default"))) void StandInClickDay(double date)
{
    post(kDateDone);
    if (date != currentDate) {
        currentDate = date;
        post(kDateChanged);
    }
}

// Enter in the calendar.
__attribute__((visibility("default"))) void StandInEnter()
{
    post(kDateDone);
}

// Esc in the calendar.
__attribute__((visibility("default"))) void StandInEscape()
{
    post(kCancelled);
    post(kDateDone);
}
}
