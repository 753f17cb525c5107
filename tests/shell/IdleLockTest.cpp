// The idle lock and its lock window: the countdown against synthetic input, the
// connection and single-window rules, and the password test of the window.
#include "MainFormFixture.h"

#include "shell/IdleLock.h"
#include "shell/LockWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

using namespace zelvar::test;
using zelvar::shell::IdleTimer;
using zelvar::shell::LockWindowOpen;
using zelvar::shell::SetAutoLock;

namespace {

// Asks the application itself for its windows, so a lock window opened by the idle timer is found
// although no test holds a pointer to it. Hidden ones are left out, so a closed window that still
// exists does not count.
QList<TfrmLock*> openLockWindows()
{
    QList<TfrmLock*> found;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* lock = qobject_cast<TfrmLock*>(w); lock && lock->isVisible()) found << lock;
    return found;
}

// Runs the event loop (waiting as an idle program does) for the time given; the
// action runs every 20 ms inside it, also inside a modal window's loop.
void runIdle(int ms, const std::function<void()>& action = {})
{
    // Quitting this loop while a modal window runs its own loop inside it takes effect only when
    // that inner loop ends. An action that unlocks the window is therefore what lets runIdle
    // return.
    QEventLoop loop;
    QTimer poll;
    if (action) QObject::connect(&poll, &QTimer::timeout, action);
    poll.start(20);
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void moveMouse(QWidget* target)
{
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), QPointF(5, 5), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    // sendEvent delivers at once, so event filters have seen the move before this returns.
    QApplication::sendEvent(target, &move);
}

// A test logs on first, arms the short countdown, then lets runIdle pass the time while its action
// either unlocks windows or only counts them in locks.
class IdleLockTest : public MainFormFixture {
protected:
    void SetUp() override
    {
        MainFormFixture::SetUp();
        savedSmallLetter = OptSmallLetter;
    }
    void TearDown() override
    {
        // The countdown is switched off before the base class destroys the main window, so it
        // cannot run out during the teardown.
        SetAutoLock(false);
        OptSmallLetter = savedSmallLetter;
        MainFormFixture::TearDown();
    }
    // Arms the lock with a countdown of the given milliseconds.
    void arm(int ms)
    {
        // The result is dropped; the call is made so that the main window is reached before the
        // lock is armed.
        form();
        SetAutoLock(true);
        // Must follow SetAutoLock, which sets the interval from OptShutdownTime in minutes and
        // would overwrite a value given earlier.
        IdleTimer()->setInterval(ms);
    }
    // Unlocks every lock window that shows, counting the windows seen at once.
    std::function<void()> unlocker()
    {
        // Captures the fixture, so the function must not outlive the test; runIdle drops its
        // connection when its local timer goes.
        return [this] {
            const auto windows = openLockWindows();
            if (windows.isEmpty()) return;
            maxAtOnce = std::max(maxAtOnce, int(windows.size()));
            // Counts openings and not polls: the window is unlocked in this same call, so the next
            // poll no longer finds it.
            ++locks;
            // A second tick of the timer while the window is open opens nothing.
            zelvar::shell::IdleTimerTimer();
            // Counted again after the forced tick, so a second window would raise maxAtOnce to 2.
            maxAtOnce = std::max(maxAtOnce, int(openLockWindows().size()));
            windows.first()->InpPassWord->setText(CurrentPassword);
            windows.first()->btnOk->click();
        };
    }
    bool savedSmallLetter = false;
    int locks = 0;
    int maxAtOnce = 0;
};

TEST_F(IdleLockTest, LocksAfterTheIdleTimeOnceWhileConnected)
{
    REQUIRE_SERVER();
    ASSERT_TRUE(logon(appLogon(), QStringLiteral("<LOCAL>")));
    arm(80);
    EXPECT_TRUE(IdleTimer()->isActive());
    runIdle(600, unlocker());
    // At least one and not exactly one, because 600 ms leave room for the 80 ms countdown to end
    // again after an unlock.
    EXPECT_GE(locks, 1);
    EXPECT_EQ(maxAtOnce, 1);
    EXPECT_FALSE(LockWindowOpen());
    EXPECT_TRUE(openLockWindows().isEmpty());
}

TEST_F(IdleLockTest, InputPostponesTheLockAndIdleResumesIt)
{
    REQUIRE_SERVER();
    ASSERT_TRUE(logon(appLogon(), QStringLiteral("<LOCAL>")));
    // The wait of 700 ms spans more than two countdowns of 250 ms, so a lock would show if the
    // moves did not restart them.
    arm(250);
    // Input every 20 ms for longer than the interval: the countdown never ends.
    runIdle(700, [this] {
        moveMouse(&form());
        if (!openLockWindows().isEmpty()) ++locks;
    });
    EXPECT_EQ(locks, 0);
    // A key press stops the countdown too, and the event still reaches its receiver.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(&form(), &key);
    EXPECT_FALSE(IdleTimer()->isActive());
    // 800 ms is over three times the interval, enough for the countdown to resume and end.
    runIdle(800, unlocker());
    EXPECT_GE(locks, 1);
}

TEST_F(IdleLockTest, NothingOpensWithoutAConnection)
{
    // No logon comes before this, so ten countdowns of 30 ms could end in the wait without a
    // connection to lock.
    arm(30);
    runIdle(300, [this] {
        if (!openLockWindows().isEmpty()) ++locks;
    });
    EXPECT_EQ(locks, 0);
    EXPECT_FALSE(LockWindowOpen());
}

TEST_F(IdleLockTest, SwitchingOffStopsTheCountdownForGood)
{
    REQUIRE_SERVER();
    ASSERT_TRUE(logon(appLogon(), QStringLiteral("<LOCAL>")));
    arm(50);
    SetAutoLock(true); // applying the options twice arms it once
    // Set again because the second SetAutoLock may have put the interval from the options back.
    IdleTimer()->setInterval(50);
    SetAutoLock(false);
    EXPECT_FALSE(zelvar::shell::AutoLockArmed());
    runIdle(300, [this] {
        if (!openLockWindows().isEmpty()) ++locks;
    });
    EXPECT_EQ(locks, 0);
    EXPECT_FALSE(IdleTimer()->isActive());
}

TEST_F(IdleLockTest, IntervalComesFromShutdownTime)
{
    form();
    const int saved = OptShutdownTime;
    OptShutdownTime = 3;
    SetAutoLock(true);
    // 3 minutes * 60 seconds * 1000 ms = 180000.
    EXPECT_EQ(IdleTimer()->interval(), 180000);
    OptShutdownTime = saved;
}

// --- The lock window -----------------------------------------------------------

class LockWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedSmallLetter = OptSmallLetter;
        savedPassword = CurrentPassword;
        // No idle timer opens the window in these tests, so the flag is raised by hand; the window
        // lowers it when it is unlocked.
        zelvar::shell::SetLockWindowOpen(true);
    }
    void TearDown() override
    {
        OptSmallLetter = savedSmallLetter;
        CurrentPassword = savedPassword;
        // Lowered here too, since a test may end with its window still locked.
        zelvar::shell::SetLockWindowOpen(false);
    }
    bool savedSmallLetter = false;
    QString savedPassword;
};

TEST_F(LockWindowTest, PasswordTestFollowsTheCaseRule)
{
    struct Case {
        bool caseSensitive;
        QString password;
        QString typed;
        QString boxShows;
        bool unlocks;
    };
    // With the case rule off the box shows capitals and case is ignored: "mixedCASE" appears as
    // "MIXEDCASE" and opens "MixedCase". With it on, "secret" stays as typed and does not open
    // "Secret".
    const Case cases[] = {
        {false, "zelvar", "zelvar", "ZELVAR", true},
        {false, "MixedCase", "mixedCASE", "MIXEDCASE", true},
        {false, "zelvar", "other", "OTHER", false},
        {true, "Secret", "secret", "secret", false},
        {true, "Secret", "Secret", "Secret", true},
        {true, "", "", "", true},
        {false, "", "x", "X", false},
    };
    for (const Case& c : cases) {
        OptSmallLetter = c.caseSensitive;
        CurrentPassword = c.password;
        // Raised for each row, because a row that unlocks has lowered it.
        zelvar::shell::SetLockWindowOpen(true);
        // A new window per row; one that stayed locked goes with the end of the row.
        TfrmLock lock;
        lock.open();
        lock.InpPassWord->insert(c.typed);
        EXPECT_EQ(lock.InpPassWord->text(), c.boxShows) << c.password.toStdString();
        lock.btnOk->click();
        EXPECT_EQ(!lock.isVisible(), c.unlocks) << c.password.toStdString() << " / " << c.typed.toStdString();
        EXPECT_EQ(zelvar::shell::LockWindowOpen(), !c.unlocks);
    }
}

TEST_F(LockWindowTest, EveryOtherCloseIsRefusedUntilThePasswordMatches)
{
    OptSmallLetter = true;
    CurrentPassword = QStringLiteral("pw");
    TfrmLock lock;
    EXPECT_TRUE(lock.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(lock.windowFlags() & Qt::WindowCloseButtonHint);
    lock.open();
    lock.InpPassWord->setText(QStringLiteral("wrong"));
    lock.close();
    EXPECT_TRUE(lock.isVisible());
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Escape rejects an ordinary QDialog, so this must be refused like close().
    QApplication::sendEvent(&lock, &escape);
    EXPECT_TRUE(lock.isVisible());
    lock.btnOk->click();
    EXPECT_TRUE(lock.isVisible());
    EXPECT_TRUE(zelvar::shell::LockWindowOpen());
    // The right password lets even the system's close through.
    lock.InpPassWord->setText(QStringLiteral("pw"));
    // No click on OK is needed: the close itself tests the password.
    lock.close();
    EXPECT_FALSE(lock.isVisible());
    EXPECT_FALSE(zelvar::shell::LockWindowOpen());
}

TEST_F(LockWindowTest, DoubleClickOnTheLabelTogglesTheMask)
{
    TfrmLock lock;
    EXPECT_EQ(lock.InpPassWord->echoMode(), QLineEdit::Password);
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
    QApplication::sendEvent(lock.Label3, &dbl);
    EXPECT_EQ(lock.InpPassWord->echoMode(), QLineEdit::Normal);
    // The same event sent again must bring the mask back.
    QApplication::sendEvent(lock.Label3, &dbl);
    EXPECT_EQ(lock.InpPassWord->echoMode(), QLineEdit::Password);
}

} // namespace

TEST_F(LockWindowTest, TheWindowsTexts)
{
    TfrmLock lock;
    EXPECT_EQ(lock.windowTitle(), QStringLiteral("セッションのロック"));
    const struct {
        const char* name;
        const char* text;
    } texts[] = {
        {"Label1", "このセッションはロックされています。"},
        {"Label2", "パスワードを入力するとロックを解除できます。"},
        {"Label3", "パスワード："},
    };
    for (const auto& t : texts) {
        auto* label = lock.findChild<QLabel*>(QLatin1String(t.name));
        // ASSERT and not EXPECT, because the next line dereferences the label.
        ASSERT_NE(label, nullptr) << t.name;
        EXPECT_EQ(label->text(), QString::fromUtf8(t.text)) << t.name;
    }
    EXPECT_EQ(lock.btnOk->text(), QStringLiteral("OK"));
}
