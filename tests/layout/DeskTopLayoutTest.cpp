// The bookmark bar, the lock window and the clipboard history picker as a user sees
// them, and the clipboard capture of a text that another program puts there.
#include "shell/MainFormFixture.h"

#include "LayoutCheck.h"

#include "browser/ObjectList.h"
#include "components/ListViewEx.h"
#include "core/ProgramLists.h"
#include "core/SettingsDesktop.h"
#include "shell/BookmarkBar.h"
#include "shell/ClipboardHistory.h"
#include "shell/ClipboardHistoryPicker.h"
#include "shell/LockWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListView>
#include <QProcess>
#include <QStackedWidget>
#include <QThread>

using namespace zelvar::test;

namespace {

// Checks desktop windows for clipped texts and the clipboard viewer for what it captures. Windows
// are shown, given several rounds of events so that layout work posted by one round is done in the
// next, then saved and measured. The bookmark test carries its entries over a second logon, and
// the capture test has a separate process own the clipboard. The tests work on global options, the
// clipboard history and the bookmark image function, and each resets what it changed as its last
// steps.
void expectFits(QWidget* window, const QString& name)
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    const QString shot = saveScreenshot(window, name);
    const QList<ClippedText> clipped = findClippedTexts(window);
    EXPECT_TRUE(clipped.isEmpty()) << name.toStdString() << " (" << shot.toStdString() << "):\n"
                                   << describe(clipped).toStdString();
}

using DeskTopLayout = MainFormFixture;

TEST_F(DeskTopLayout, BookmarkBarKeepsTheDemoTablesOverALogonAgain)
{
    REQUIRE_SERVER();
    // The bar gets its icons through this replaceable function; it is set before the first logon
    // and emptied again at the end.
    zelvar::shell::bookmarkImages() = [](int image) { return zelvar::browser::objectIcon(image); };
    form().resize(1000, 700);
    form().show();
    ASSERT_TRUE(logon(appLogon(), QStringLiteral("<LOCAL>")));
    // The demo tables, dragged from a list named as the object browser's.
    TListViewEx source;
    source.setObjectName(QStringLiteral("lvObject"));
    source.setColumnCount(3);
    for (const char* name : {"DEPT", "EMP", "CUSTOMERS", "PRODUCTS", "ORDERS", "ORDER_ITEMS"}) {
        auto* item = new QTreeWidgetItem(&source, {QString::fromLatin1(name), "ZELVAR", "TABLE"});
        item->setData(0, zelvar::shell::ImageIndexRole, 0);
        item->setSelected(true);
    }
    frmMain->AddDroppedBookmarks(&source, QPoint(-1, -1));
    // Closing the connection and logging on once more means that the six entries counted below
    // must have outlived the first session.
    dmMain->DB->Close();
    ASSERT_TRUE(logon(appLogon(), QStringLiteral("<LOCAL>")));
    ASSERT_EQ(frmMain->BookmarkList->topLevelItemCount(), 6);
    expectFits(&form(), QStringLiteral("bookmark-bar-icons"));
    frmMain->bmList1Click(1);
    frmMain->ResetBookmarkSize();
    frmMain->DockBookmarkBar(0);
    expectFits(&form(), QStringLiteral("bookmark-bar-report"));
    frmMain->bmShowTop1Click(2);
    frmMain->bmList1Click(0);
    expectFits(&form(), QStringLiteral("bookmark-bar-left"));
    // Back to 0, so that the style and position chosen above do not carry over into later tests.
    OptBookmarkStyle = 0;
    OptBookmarkPos = 0;
    zelvar::shell::bookmarkImages() = {};
}

TEST(DeskTopWindows, LockWindowAndClipboardHistoryFit)
{
    {
        // The inner block destroys the lock window before the picker is made.
        TfrmLock lock;
        lock.show();
        lock.InpPassWord->setText(QStringLiteral("secret"));
        expectFits(&lock, QStringLiteral("lock-window"));
    }
    // Filled before the picker is constructed, with one single-line statement and one broken by
    // CRLF, so that both shapes are measured.
    ClipboardHistory = {{"2026/12/14 10:00:00", "SELECT * FROM EMP WHERE DEPTNO = 10"},
                        {"2026/12/14 10:05:12",
                         "SELECT E.ENAME, D.DNAME\r\n  FROM EMP E, DEPT D\r\n WHERE E.DEPTNO = "
                         "D.DEPTNO\r\n   AND E.SAL > ?"}};
    TfrmClipCatcher picker;
    picker.show();
    picker.lvClipCatcher->topLevelItem(1)->setSelected(true);
    expectFits(&picker, QStringLiteral("clipboard-history"));
    ClipboardHistory.clear();
}

TEST(DeskTopWindows, TextCopiedInAnotherProgramIsCaptured)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X display";
    ClipboardHistory.clear();
    OptClipboardViewer = true;
    // Called after the option is set, and again below once it is turned off, so that the hook
    // follows the option both ways.
    zelvar::shell::HookClipboardViewer();
    // The other program serves its text until this one has seen the clipboard change to it
    // (the viewer's handler, connected first, has then run).
    auto copyElsewhere = [](const QString& text) {
        bool seen = false;
        const auto watch = QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, [&] {
            // Once true it stays true, and it compares the text, so a change to some other content
            // does not end the wait.
            seen = seen || QGuiApplication::clipboard()->text() == text;
        });
        QProcess owner;
        owner.start(QStringLiteral(ZELVAR_CLIPBOARD_OWNER), {text, QStringLiteral("120000")});
        EXPECT_TRUE(owner.waitForStarted());
        QElapsedTimer timer;
        timer.start();
        // Ends on the first of three events: the text was seen, the helper process stopped, or 60
        // seconds passed. The last two leave seen false and fail the check below.
        while (!seen && owner.state() != QProcess::NotRunning && timer.elapsed() < 60000) {
            QApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(5);
        }
        EXPECT_TRUE(seen) << text.toStdString();
        // Cut before the process is killed, because the watcher refers to locals of this call and
        // the owner's end can change the clipboard again.
        QObject::disconnect(watch);
        owner.kill();
        owner.waitForFinished(5000);
        QApplication::processEvents();
    };
    copyElsewhere(QStringLiteral("select dname from dept order by 1"));
    copyElsewhere(QStringLiteral("Lunch at noon"));
    // Two texts were copied, so a size of 1 shows that the statement was kept and the plain
    // sentence was not.
    ASSERT_EQ(ClipboardHistory.size(), 1);
    EXPECT_EQ(ClipboardHistory[0].Text, QStringLiteral("select dname from dept order by 1"));
    OptClipboardViewer = false;
    zelvar::shell::HookClipboardViewer();
    ClipboardHistory.clear();
}

} // namespace
