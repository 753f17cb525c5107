/*
 * Checks posted and sent messages against a receiver that records them. Posted ones wait for the
 * event loop, while sent ones return the receiver's result, also across threads.
 */
#include "platform/Messages.h"

#include <QCoreApplication>
#include <QThread>
#include <gtest/gtest.h>
#include <vector>

using namespace zelvar::platform;

namespace {

struct Receiver : QObject {
    std::vector<std::pair<unsigned, LPARAM>> seen;
    bool event(QEvent* e) override
    {
        if (auto* m = MessageEvent::from(e)) {
            seen.emplace_back(m->msg, m->lParam);
            // Doubling wParam gives each send a result that can be told apart: 21 gives 42, 50
            // gives 100.
            m->result = static_cast<LRESULT>(m->wParam) * 2;
            return true;
        }
        return QObject::event(e);
    }
};

} // namespace

TEST(Messages, PostedMessagesArriveOnceAndInOrder)
{
    Receiver r;
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(PostMessage(&r, WM_USER + 1 + i, 0, i * 10));
    EXPECT_TRUE(r.seen.empty()) << "posting must not deliver before the event loop runs";
    QCoreApplication::processEvents();
    // A second pass would show a message delivered twice.
    QCoreApplication::processEvents();
    ASSERT_EQ(r.seen.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(r.seen[i].first, WM_USER + 1 + unsigned(i));
        EXPECT_EQ(r.seen[i].second, i * 10);
    }
    EXPECT_FALSE(PostMessage(nullptr, WM_USER));
}

TEST(Messages, SendReturnsTheResultFromThisAndAnotherThread)
{
    Receiver r;
    EXPECT_EQ(SendMessage(&r, WM_USER, 21, 7), 42);
    ASSERT_EQ(r.seen.size(), 1u);
    EXPECT_EQ(SendMessage(nullptr, WM_USER, 1), 0);

    LRESULT fromThread = -1;
    std::unique_ptr<QThread> t(QThread::create([&] { fromThread = SendMessage(&r, 0x701, 50); }));
    t->start();
    // The receiver lives in this thread, so events must be processed here while the other thread
    // waits for its result; a bare wait() could block both.
    while (!t->isFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    t->wait();
    EXPECT_EQ(fromThread, 100);
    EXPECT_EQ(r.seen.back().first, 0x701u);
}
