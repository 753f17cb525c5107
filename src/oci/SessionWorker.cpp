#include "oci/SessionWorker.h"

#include <QEventLoop>
#include <QMetaObject>

namespace zelvar::oci {

bool SessionWorker::Job::waitFor(std::chrono::microseconds timeout)
{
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
    }
    wake_.notify_one();
    return job;
}

void SessionWorker::run()
{
    for (;;) {
        std::shared_ptr<Job> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (queue_.empty()) return; // stopping with nothing left to run
            job = std::move(queue_.front());
            queue_.pop_front();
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
            if (job->loop_) QMetaObject::invokeMethod(job->loop_, "quit", Qt::QueuedConnection);
        }
        job->ended_.notify_all();
    }
}

} // namespace zelvar::oci
