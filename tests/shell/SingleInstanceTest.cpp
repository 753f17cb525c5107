// The single-instance lock and the hand-over to the running copy.
#include "shell/SingleInstance.h"

#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

using zelvar::shell::SingleInstance;

namespace {

// Checks that a second holder cannot take the lock while the first has it, that it can instead
// reach the first through its listener, and that the lock goes with its holder. SetUp points
// TMPDIR at a temporary folder before any lock is taken, so the lock of a copy the user has open
// plays no part. The hand-over callback is delivered by the Qt event loop, so a test has to keep
// events moving while it waits for one.
class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        previousTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", tmp.path().toLocal8Bit());
    }
    void TearDown() override { qputenv("TMPDIR", previousTmp); }

    static bool processEventsUntil(const std::function<bool()>& done, int ms = 10000)
    {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        // Asked once more after the loop, so a condition met just as the time runs out still
        // counts.
        return done();
    }

    zelvar::test::TempFolder tmp;
    QByteArray previousTmp;
};

} // namespace

TEST_F(SingleInstanceTest, SecondCopyFindsTheLockAndHandsOver)
{
    SingleInstance first;
    ASSERT_TRUE(first.acquire());
    int handOvers = 0;
    ASSERT_TRUE(first.listen([&] { ++handOvers; }));
    EXPECT_TRUE(first.lockFilePath().startsWith(tmp.path()));

    SingleInstance second;
    EXPECT_FALSE(second.acquire());
    EXPECT_TRUE(second.handOver());
    EXPECT_TRUE(processEventsUntil([&] { return handOvers == 1; }));
}

TEST_F(SingleInstanceTest, LockIsFreeAgainWhenTheCopyEnds)
{
    {
        SingleInstance first;
        ASSERT_TRUE(first.acquire());
        ASSERT_TRUE(first.listen({}));
    }
    SingleInstance next;
    EXPECT_TRUE(next.acquire());
    // Nobody listens: the hand-over fails and the caller ends quietly.
    EXPECT_FALSE(SingleInstance().handOver(500));
}

TEST_F(SingleInstanceTest, TheProgramStartedAgainHandsOverAndEnds)
{
    const QString built = zelvar::test::binDir() + "/Telo32";
    if (!QFileInfo::exists(built)) GTEST_SKIP() << "Telo32 is not built";
    const QString program = tmp.file("prog/Telo32");
    QDir().mkpath(tmp.file("prog"));
    // The program runs from a copy in a folder of its own, where the checks at the end look for
    // its data.
    ASSERT_TRUE(QFile::copy(built, program));

    SingleInstance running;
    ASSERT_TRUE(running.acquire());
    int handOvers = 0;
    ASSERT_TRUE(running.listen([&] { ++handOvers; }));

    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("HOME", tmp.file("home"));
    env.insert("TMPDIR", tmp.path());
    p.setProcessEnvironment(env);
    p.start(program, {});
    // The listener lives in this process: a blocking wait on the child would leave the hand-over
    // unserved, while this loop serves both.
    ASSERT_TRUE(processEventsUntil([&] { return p.state() == QProcess::NotRunning; }, 30000));
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_EQ(handOvers, 1);
    // It ended before creating its window: no data folders, no settings written.
    EXPECT_FALSE(QFileInfo::exists(tmp.file("prog/TEMP")));
    EXPECT_FALSE(QFileInfo::exists(tmp.file("prog/TELO.CFG")));
}
