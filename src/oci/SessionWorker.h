#pragma once
// The one worker thread of a session: the GUI thread hands it the calls that may take
// long and waits for them, so that a call can be broken and the window stays alive
// meanwhile. The thread lives as long as the session; calls run one after another in
// the order they were handed over.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class QEventLoop;

namespace zelvar::oci {

class SessionWorker {
public:
    // One call handed to the worker.
    class Job {
    public:
        // Waits at most the given time; true when the call has ended.
        bool waitFor(std::chrono::microseconds timeout);
        // Quits the loop once the call has ended (at once when it has already ended).
        void quitWhenDone(QEventLoop* loop);
        bool done() const;
        // Raises the call's exception on the calling thread, if it failed.
        void rethrow() const;

    private:
        friend class SessionWorker;
        std::function<void()> work_;
        mutable std::mutex mutex_;
        std::condition_variable ended_;
        bool done_ = false;
        std::atomic<bool> ended_flag_{false}; // done_, readable without the mutex
        std::exception_ptr failure_;
        QEventLoop* loop_ = nullptr; // set while the caller waits in it
    };

    SessionWorker();
    ~SessionWorker();
    SessionWorker(const SessionWorker&) = delete;
    SessionWorker& operator=(const SessionWorker&) = delete;

    std::shared_ptr<Job> start(std::function<void()> work);
    std::thread::id threadId() const { return thread_.get_id(); }

private:
    void run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::shared_ptr<Job>> queue_;
    std::atomic<int> queued_{0}; // the queue's length, readable without the mutex
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace zelvar::oci
