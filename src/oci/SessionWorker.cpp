#include "oci/SessionWorker.h"

#include <QEventLoop>
#include <QMetaObject>

namespace zelvar::oci {

namespace {
// A script's statements take a fraction of a millisecond each. Both sides look for the
// other's answer for a moment before they sleep, so that a short call costs no thread
// wake-up on either side; a long call or an idle session sleeps as usual.
constexpr std::chrono::microseconds kSpin{200};

template <typename Ready> bool spinFor(Ready ready)
{
    const auto until = std::chrono::steady_clock::now() + kSpin;
    do {
        if (ready()) return true;
        std::this_thread::yield();
    } while (std::chrono::steady_clock::now() < until);
    return false;
}
} // namespace

bool SessionWorker::Job::waitFor(std::chrono::microseconds timeout)
{
    if (spinFor([this] { return ended_flag_.load(std::memory_order_acquire); })) return true;
    std::unique_lock lock(mutex_);
    return ended_.wait_for(lock, timeout, [this] { return done_; });
}

void SessionWorker::Job::quitWhenDone(QEventLoop* loop)
{
    std::lock_guard lock(mutex_);
    if (done_)
        QMetaObject::invokeMethod(loop, "quit", Qt::QueuedConnection);
    else
        loop_ = loop;
}

bool SessionWorker::Job::done() const
{
    std::lock_guard lock(mutex_);
    return done_;
}

void SessionWorker::Job::rethrow() const
{
    std::exception_ptr failure;
    {
        std::lock_guard lock(mutex_);
        failure = failure_;
    }
    if (failure) std::rethrow_exception(failure);
}

SessionWorker::SessionWorker() : thread_([this] { run(); }) {}

SessionWorker::~SessionWorker()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

std::shared_ptr<SessionWorker::Job> SessionWorker::start(std::function<void()> work)
{
    auto job = std::make_shared<Job>();
    job->work_ = std::move(work);
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(job);
        ++queued_;
    }
    wake_.notify_one();
    return job;
}

void SessionWorker::run()
{
    for (;;) {
        std::shared_ptr<Job> job;
        spinFor([this] { return queued_.load(std::memory_order_acquire) > 0; });
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (queue_.empty()) return; // stopping with nothing left to run
            job = std::move(queue_.front());
            queue_.pop_front();
            --queued_;
        }
        std::exception_ptr failure;
        try {
            job->work_();
        } catch (...) {
            failure = std::current_exception();
        }
        job->work_ = nullptr; // what the call captured goes before the waiter goes on
        {
            std::lock_guard lock(job->mutex_);
            job->failure_ = failure;
            job->done_ = true;
            job->ended_flag_.store(true, std::memory_order_release);
            if (job->loop_) QMetaObject::invokeMethod(job->loop_, "quit", Qt::QueuedConnection);
        }
        job->ended_.notify_all();
    }
}

} // namespace zelvar::oci
