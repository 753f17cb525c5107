#include "components/TimerComponents.h"

#include "platform/MessageBox.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <chrono>
#include <cmath>

// --- TThreadedTimer ----------------------------------------------------------------

TThreadedTimer::TThreadedTimer(QObject* owner) : QObject(owner)
{
    worker_ = std::thread([this] { run(); });
}

TThreadedTimer::~TThreadedTimer()
{
    destroying_ = true;
    enabled_ = false;
    {
        std::lock_guard lock(mutex_);
        terminated_ = true;
        event_ = true;
        running_ = true;
    }
    wake_.notify_all();
    worker_.join();
}

bool TThreadedTimer::Running() const
{
    std::lock_guard lock(mutex_);
    return running_;
}

void TThreadedTimer::SetEnabled(bool v)
{
    if (enabled_ == v) return;
    enabled_ = v;
    std::lock_guard lock(mutex_);
    if (v) {
        if (interval_ != 0 || allowZero_) {
            // The current wait ends without a tick and a full interval starts.
            event_ = true;
            running_ = true;
        }
    } else {
        running_ = false;
    }
    wake_.notify_all();
}

void TThreadedTimer::SetInterval(unsigned v)
{
    if (interval_ == v) return;
    const bool was = enabled_;
    SetEnabled(false);
    interval_ = v;
    {
        std::lock_guard lock(mutex_);
        workerInterval_ = v;
    }
    SetEnabled(was);
}

void TThreadedTimer::Tick()
{
    if (!enabled_ || !OnTimer || destroying_) return;
    try {
        OnTimer(this);
    } catch (...) {
        // A failing handler does not stop the timer.
    }
}

void TThreadedTimer::run()
{
    std::unique_lock lock(mutex_);
    while (!terminated_) {
        if (!running_) {
            wake_.wait(lock, [this] { return running_ || terminated_; });
            continue;
        }
        const bool woken = wake_.wait_for(lock, std::chrono::milliseconds(workerInterval_),
                                          [this] { return event_ || terminated_ || !running_; });
        if (terminated_) break;
        if (woken) {
            event_ = false;
            continue;
        }
        // The tick runs on the GUI thread; the worker waits for it (or for the end).
        tickDone_ = false;
        QMetaObject::invokeMethod(
            this,
            [this] {
                Tick();
                std::lock_guard done(mutex_);
                tickDone_ = true;
                wake_.notify_all();
            },
            Qt::QueuedConnection);
        wake_.wait(lock, [this] { return tickDone_ || terminated_; });
    }
}

// --- TProcCounter ------------------------------------------------------------------

TProcCounter::TProcCounter(QObject* owner)
    : QObject(owner), frequency_(1'000'000'000), start_(1), stop_(1), elapsed_(1)
{
}

int64_t TProcCounter::now()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void TProcCounter::SetCounterNum(unsigned value)
{
    if (value == 0) {
        zelvar::platform::messageBox(QStringLiteral("0は指定できません。"),
                                     QCoreApplication::applicationName(),
                                     zelvar::platform::MB_OK | zelvar::platform::MB_ICONERROR);
        return;
    }
    start_.resize(value);
    stop_.resize(value);
    elapsed_.resize(value);
}

void TProcCounter::Start(unsigned index)
{
    if (index < CounterNum()) start_[index] = now();
}

int64_t TProcCounter::Stop(unsigned index)
{
    if (index >= CounterNum()) return 0;
    stop_[index] = now();
    elapsed_[index] = stop_[index] - start_[index];
    return elapsed_[index];
}

int64_t TProcCounter::GetMicroseconds(unsigned index) const
{
    if (index >= CounterNum()) return -1;
    return std::llround(double(elapsed_[index]) / double(frequency_) * 1'000'000.0);
}
