#pragma once
// Timing helpers: a timer whose worker thread waits out the interval and hands each
// tick to the GUI thread (waiting for it), and a set of stopwatches on a monotonic
// clock.
#include <QObject>
#include <QThread>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class TThreadedTimer : public QObject {
    Q_OBJECT
public:
    explicit TThreadedTimer(QObject* owner = nullptr);
    ~TThreadedTimer() override;

    bool AllowZero() const { return allowZero_; }
    void SetAllowZero(bool v) { allowZero_ = v; }
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool v);
    unsigned Interval() const { return interval_; }
    void SetInterval(unsigned v);
    QThread::Priority ThreadPriority() const { return priority_; }
    void SetThreadPriority(QThread::Priority v) { priority_ = v; }

    std::function<void(QObject*)> OnTimer;

    // Whether the worker is counting intervals (false while paused).
    bool Running() const;

protected:
    void Tick();

private:
    void run();

    bool allowZero_ = false;
    bool enabled_ = false;
    unsigned interval_ = 1000;
    QThread::Priority priority_ = QThread::NormalPriority;
    bool destroying_ = false;

    // Shared with the worker, under the mutex.
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool event_ = false;      // the auto-reset event
    bool running_ = false;    // not paused
    bool terminated_ = false; // the worker is to end
    bool tickDone_ = true;    // the GUI thread has run the last tick
    unsigned workerInterval_ = 1000;
    std::thread worker_;
};

class TProcCounter : public QObject {
    Q_OBJECT
public:
    explicit TProcCounter(QObject* owner = nullptr);

    unsigned CounterNum() const { return unsigned(start_.size()); }
    // 0 is refused with a message; other values keep the existing stopwatches.
    void SetCounterNum(unsigned value);
    bool Available() const { return frequency_ != 0; }

    void Start(unsigned index);
    // The elapsed count of the stopwatch (0 for an index out of range).
    int64_t Stop(unsigned index);
    // The elapsed time in whole microseconds; -1 for an index out of range.
    int64_t GetMicroseconds(unsigned index) const;

private:
    static int64_t now();
    int64_t frequency_;
    std::vector<int64_t> start_, stop_, elapsed_;
};
