// MDI children of the main window and its task bar: counting and registration,
// placements in TOOLS.WIN, the object editor captions, and the tab strip with its
// commands.
#include "shell/BaseClassMDIForm.h"
#include "shell/ChildPlacement.h"
#include "shell/Main.h"
#include "shell/MainHooks.h"
#include "shell/Splash.h"
#include "shell/Startup.h"
#include "shell/SubClassMDIForm.h"
#include "shell/WindowOpeners.h"

#include "core/ProgramLists.h"
#include "core/Settings.h"
#include "core/SettingsDesktop.h"

#include "MessageRecorder.h"
#include "TestSupport.h"

#include "shell/StatusPanel.h"
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QTabBar>
#include <QToolBar>
#include <gtest/gtest.h>
#include <random>

using namespace zelvar::test;

namespace {

// The smallest child window the main window accepts. It needs a running main window, so tests
// create it after start().
class Child : public TfrmBaseClassMDIForm {
public:
    explicit Child(const QString& caption, QWidget* body = nullptr)
    {
        // setWidget makes the body a child of this window, so the caller must not delete it.
        setWidget(body ? body : new QWidget);
        setWindowTitle(caption);
        // Comes after the title is set, because FormCreate registers the window in the task bar
        // under its caption.
        FormCreate();
    }
};

// Each test calls start() to bring up the main window, creates children, and compares three views
// of them: the MDI area, the global TaskBarList through entries(), and the visible strip through
// tabs().
class MDIChildTaskBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The hooks are global, so those set by an earlier test are cleared here.
        zelvar::shell::mainWindowHooks() = {};
        // An empty function keeps the end of the main window from quitting the test program;
        // TearDown puts the real quit back.
        zelvar::shell::applicationEnd() = [] {};
        QDir().mkpath(tmp.file("prog"));
    }
    void TearDown() override
    {
        // The main window goes first, while the temporary folder it saves its settings to still
        // exists.
        process.reset();
        zelvar::shell::closeSplash();
        // Objects handed to deleteLater are destroyed here, since no event loop runs that would do
        // it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        zelvar::shell::applicationEnd() = [] { QCoreApplication::quit(); };
    }
    void start(const QByteArray& config = {})
    {
        // Written before initializeMainUnit, so that the settings are there when the program
        // starts. Without a config no file is made and the defaults hold.
        if (!config.isEmpty()) ASSERT_TRUE(writeFile(tmp.file("prog/TELO.CFG"), config));
        zelvar::shell::initializeMainUnit(tmp.file("prog/Telo32"), {tmp.file("prog/Telo32")});
        process = std::make_unique<zelvar::shell::MainProcess>();
        form().show();
    }
    TfrmMain& form() { return process->mainForm(); }
    // Carries out the pending deleteLater calls. Tests call it after closing a child, before they
    // count what is left.
    void flush() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    QStringList tabs() const
    {
        QStringList texts;
        // TaskBar is null while the task bar is switched off; the list is then empty.
        QTabBar* bar = process->mainForm().TaskBar;
        for (int i = 0; bar && i < bar->count(); ++i)
            texts << bar->tabText(i);
        return texts;
    }
    // Reads the registered entries, which stay when the strip is hidden or rebuilt, so comparing
    // them with tabs() shows whether the two agree.
    QStringList entries() const
    {
        QStringList texts;
        for (const TTaskBar& e : TaskBarList)
            texts << e.Caption;
        return texts;
    }

    // Declared before process and so destroyed after it, which keeps the folder in place while the
    // main window shuts down.
    TempFolder tmp;
    MessageRecorder messages;
    std::unique_ptr<zelvar::shell::MainProcess> process;
};

} // namespace

TEST_F(MDIChildTaskBarTest, ChildrenAreCountedAndRegisteredUntilTheyGo)
{
    start();
    ASSERT_NE(form().TaskBar, nullptr);
    // A QPointer turns null when its window is destroyed, which lets the end of the test tell a
    // deleted window from one merely hidden.
    QList<QPointer<Child>> children;
    for (int i = 0; i < 10; ++i)
        children << new Child(QStringLiteral("窓%1").arg(i));
    EXPECT_EQ(form().ChildCount(), 10);
    EXPECT_EQ(form().ClientArea->subWindowList().size(), 10);
    EXPECT_EQ(tabs(), entries());
    EXPECT_EQ(entries().first(), QStringLiteral("窓0"));
    EXPECT_EQ(form().TaskBar->currentIndex(), 9) << "a new tab is selected";
    // Activating a child selects its tab.
    form().ClientArea->setActiveSubWindow(children[3]);
    EXPECT_EQ(form().TaskBar->currentIndex(), 3);
    // A click on a tab brings its window forward.
    const QPoint tab5 = form().TaskBar->tabRect(5).center();
    // Sent straight to the tab bar, so the point is given in its own coordinates and again as a
    // global position.
    QMouseEvent press(QEvent::MouseButtonPress, tab5, form().TaskBar->mapToGlobal(tab5), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(form().TaskBar, &press);
    EXPECT_EQ(form().ClientArea->activeSubWindow(), children[5].data());
    EXPECT_EQ(form().TaskBar->currentIndex(), 5);

    // Closed in a shuffled order: nothing is left.
    std::mt19937 random(7);
    // The fixed seed gives the same order on every run with the same library, so a failure can be
    // repeated.
    std::shuffle(children.begin(), children.end(), random);
    for (int i = 0; i < children.size(); ++i) {
        ASSERT_TRUE(children[i]->close());
        flush();
        // Ten windows less the i + 1 closed so far: 9 after the first, 0 after the last.
        EXPECT_EQ(form().ChildCount(), 9 - i);
        EXPECT_EQ(tabs(), entries());
    }
    EXPECT_TRUE(TaskBarList.isEmpty());
    EXPECT_EQ(form().TaskBar->count(), 0);
    for (const auto& c : children)
        EXPECT_TRUE(c.isNull());
}

TEST_F(MDIChildTaskBarTest, RenameAndTheCloseCommandWorkOnTheSelectedTab)
{
    start();
    auto* a = new Child("A");
    auto* b = new Child("B");
    // A window renamed behind the active one leaves the highlight on the active window.
    form().ClientArea->setActiveSubWindow(b);
    // B is active at index 1 while the text of tab 0 changes, so a rename that also selected its
    // tab would show below.
    form().RenameTaskBarItem(a, "A2");
    EXPECT_EQ(tabs(), (QStringList{"A2", "B"}));
    EXPECT_EQ(form().TaskBar->currentIndex(), 1);
    form().ClientArea->setActiveSubWindow(a);
    EXPECT_EQ(form().TaskBar->currentIndex(), 0);
    form().RenameTaskBarItem(nullptr, "X"); // no entry: ignored
    // Like the rename, removing a window that has no entry must change nothing.
    form().UnregisterTaskBarItem(nullptr);
    // The popup's handler is called directly, without opening a menu; it sets the check marks
    // tested next.
    form().TaskBtnPopupPopup();
    EXPECT_FALSE(form().tbSendsInStatusBar1->isChecked());
    EXPECT_TRUE(form().tbShowTop1->isChecked());
    // Tab 0 is selected, so the command closes the window now named A2.
    form().tbClose1->trigger();
    flush();
    EXPECT_EQ(tabs(), QStringList{"B"});
    EXPECT_EQ(form().ClientArea->subWindowList(), QList<QMdiSubWindow*>{b});
    // The tab of B has moved from index 1 to 0 and is the selected one.
    EXPECT_EQ(form().TaskBar->currentIndex(), 0);
}

TEST_F(MDIChildTaskBarTest, AWindowPlacedWhileAnotherIsMaximizedFillsTheArea)
{
    start();
    form().resize(1000, 700);
    auto* a = new Child("A");
    a->showMaximized();
    // Lets the resize and the maximizing settle before the area is measured.
    QCoreApplication::processEvents();
    const QRect area = form().ClientArea->viewport()->rect();
    ASSERT_EQ(a->geometry(), area);
    // the next window comes up maximized too; its placement arrives afterwards
    auto* b = new Child("B");
    QCoreApplication::processEvents();
    ASSERT_TRUE(b->isMaximized());
    const QString file = tmp.file("prog/B.WIN");
    ASSERT_TRUE(writeFile(file, "[B]\r\nTop=10\r\nLeft=20\r\nHeight=260\r\nWidth=485\r\n"));
    // Loading a placement must not shrink the maximized window; the placement is kept until the
    // window is restored.
    b->LoadFormPos(file, "B");
    EXPECT_TRUE(b->isMaximized());
    EXPECT_EQ(b->geometry(), area);
    // a size set by the window's own creation is fitted again when the window is shown
    b->resize(485, 260);
    // The resize above has taken the window off the full area without ending its maximized state,
    // so showing it must fit it again.
    zelvar::shell::showChildWindow(b);
    EXPECT_TRUE(b->isMaximized());
    EXPECT_EQ(b->geometry(), area);
    // a window shown by an opener is on top of the others, whichever was active
    auto* c = new Child("C");
    // A is brought forward first, so C has to rise above another active window and is not on top
    // just for being the newest.
    zelvar::shell::showChildWindow(a);
    zelvar::shell::showChildWindow(c);
    // StackingOrder lists the windows from bottom to top, so the last one is in front.
    EXPECT_EQ(form().ClientArea->subWindowList(QMdiArea::StackingOrder).last(), c);
    EXPECT_EQ(form().ClientArea->activeSubWindow(), c);
    zelvar::shell::showChildWindow(b);
    // restored, it takes its placement
    b->showNormal();
    // QRect takes x before y, so Left=20 comes first and Top=10 second.
    EXPECT_EQ(b->geometry(), QRect(20, 10, 485, 260));
}

TEST_F(MDIChildTaskBarTest, StatusBarToggleAndHidingRebuildTheTabs)
{
    start();
    for (const char* name : {"A", "B", "C"})
        new Child(name);
    ASSERT_NE(form().TaskPanel, nullptr);
    // The designed 25 and 30 pixels, or taller for a taller font.
    const int line = form().TaskBar->fontMetrics().height();
    // A line of 14 pixels gives 22 and the designed 25 holds; a line of 20 gives 28 and the bar
    // grows.
    EXPECT_EQ(form().StatusBar->height(), std::max(25, line + 8));
    form().tbSendsInStatusBar1->trigger();
    EXPECT_TRUE(OptSendsInStatusBar);
    // With the tabs in the status bar the separate panel is gone and its pointer is null, so it
    // must be fetched anew after the next toggle.
    EXPECT_EQ(form().TaskPanel, nullptr);
    EXPECT_TRUE(form().StatusBar->isAncestorOf(form().TaskBar));
    // The same line heights give 30 for 14 pixels, as 27 is too small, and 33 for 20.
    EXPECT_EQ(form().StatusBar->height(), std::max(30, line + 13));
    form().tbSendsInStatusBar1->trigger();
    EXPECT_FALSE(OptSendsInStatusBar);
    ASSERT_NE(form().TaskPanel, nullptr);
    EXPECT_EQ(form().StatusBar->height(), std::max(25, line + 8));
    EXPECT_EQ(tabs(), (QStringList{"A", "B", "C"}));
    // C was created last and is still the active window, so the rebuilt strip must select index 2.
    EXPECT_EQ(form().TaskBar->currentIndex(), 2);
    // To the bottom and back.
    form().tbShowBottom1->trigger();
    EXPECT_EQ(OptTaskBarPos, 1);
    EXPECT_EQ(form().toolBarArea(form().TaskPanel), Qt::BottomToolBarArea);
    form().tbShowTop1->trigger();
    EXPECT_EQ(form().toolBarArea(form().TaskPanel), Qt::TopToolBarArea);

    // Hidden: the entries stay and a new child is still registered.
    form().tbTaskBarOff1->trigger();
    EXPECT_FALSE(OptShowTaskBar);
    EXPECT_EQ(form().TaskBar, nullptr);
    // With no strip the new window can only be seen in entries(), as tabs() is empty.
    new Child("D");
    EXPECT_EQ(entries(), (QStringList{"A", "B", "C", "D"}));
    // Shown again, as the options dialog does it: one tab per window in creation order.
    OptShowTaskBar = true;
    form().CreateTaskBar();
    // CreateTaskBar makes the strip, and this call fills it from the registered windows, so the
    // order of the two matters.
    form().RebuildTaskBarTabs();
    EXPECT_EQ(tabs(), (QStringList{"A", "B", "C", "D"}));
    // Ending the main process writes the settings file read next. form() must not be used after
    // this; the reset in TearDown then finds nothing to do.
    process.reset();
    EXPECT_TRUE(readFile(tmp.file("prog/TELO.CFG")).contains("ShowTaskBar=1"));
}

TEST_F(MDIChildTaskBarTest, AutoTaskChangeFollowsTheMouse)
{
    start("[DeskTop]\r\nAutoTaskChange=1\r\n");
    auto* a = new Child("A");
    auto* b = new Child("B");
    // B is active at first as the newest window, so moving to tab 0 and then to tab 1 changes the
    // active window both times.
    for (auto [index, child] :
         {std::pair{0, static_cast<QMdiSubWindow*>(a)}, std::pair{1, static_cast<QMdiSubWindow*>(b)}}) {
        const QPoint at = form().TaskBar->tabRect(index).center();
        // No button is held, so the activation comes from the movement alone.
        QMouseEvent move(QEvent::MouseMove, at, form().TaskBar->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(form().TaskBar, &move);
        EXPECT_EQ(form().ClientArea->activeSubWindow(), child);
        EXPECT_EQ(form().TaskBar->toolTip(), child->windowTitle());
    }
}

TEST_F(MDIChildTaskBarTest, PlacementIsKeptInToolsWin)
{
    start();
    const QString tools = WindowFilePath("TOOLS");
    auto* c = new Child("Grep");
    c->LoadFormPos(tools, "Grep");
    // TOOLS.WIN has no such section yet, so the defaults apply: 30 for the position and 0 for the
    // size.
    EXPECT_EQ(c->FTop, 30);
    EXPECT_EQ(c->FLeft, 30);
    EXPECT_EQ(c->FWidth, 0);
    EXPECT_EQ(c->pos(), QPoint(30, 30));
    EXPECT_GT(c->width(), 0) << "raised to the smallest window";
    c->setGeometry(40, 50, 300, 200);
    // Saved while the window still exists; the file is read only after it has been closed and
    // destroyed.
    c->SaveFormPos(tools, "Grep");
    c->close();
    flush();
    const QByteArray ini = readFile(tools);
    EXPECT_TRUE(ini.contains("[Grep]\r\nTop=50\r\nLeft=40\r\nHeight=200\r\nWidth=300\r\n"))
        << ini.toStdString();
    auto* again = new Child("Grep");
    // The section was written as "Grep", so this also shows that names are matched without regard
    // to case.
    again->LoadFormPos(tools, "grep");
    EXPECT_EQ(again->geometry(), QRect(40, 50, 300, 200));
    // A size of 0 takes the object browser's.
    auto* browser = new Child("browser");
    browser->resize(420, 310);
    // The hook hands out the window just sized to 420 by 310, from which a placement without a
    // size takes its own.
    zelvar::shell::mainWindowHooks().objectBrowser = [browser] { return browser; };
    // Replaces the whole file; the section leaves out Height and Width, which then read as 0.
    ASSERT_TRUE(writeFile(tools, "[Zero]\r\nTop=1\r\nLeft=2\r\n"));
    again->LoadFormPos(tools, "Zero");
    EXPECT_EQ(again->geometry(), QRect(2, 1, 420, 310));
}

// A new child opens wholly inside the visible area: a placement saved on a larger screen
// is moved in, a bare title bar gets its designed size, and a window larger than the area
// is made to fit.
TEST_F(MDIChildTaskBarTest, NewChildrenOpenInsideTheVisibleArea)
{
    start();
    form().resize(900, 640);
    QCoreApplication::processEvents();
    const QRect area = form().ClientArea->viewport()->rect();
    // The saved window below is 400 wide and keeps its size only if the area is wider than that.
    ASSERT_GT(area.width(), 400);
    const QString tools = WindowFilePath("TOOLS");
    // Left=1455 lies beyond the main window's width of 900, so the window would open out of sight
    // if it were not moved.
    ASSERT_TRUE(writeFile(tools, "[Far]\r\nTop=500\r\nLeft=1455\r\nHeight=300\r\nWidth=400\r\n"));
    auto* far = new Child("Far");
    far->LoadFormPos(tools, "Far");
    zelvar::shell::showChildWindow(far);
    EXPECT_TRUE(area.contains(far->geometry())) << far->geometry().x() << "," << far->geometry().y();
    EXPECT_EQ(far->size(), QSize(400, 300));

    auto* body = new QWidget;
    // Gives the window a smallest size to grow to, far above the 20 pixels of height set next.
    body->setMinimumSize(320, 200);
    auto* collapsed = new Child("Collapsed", body);
    // Placed on the lower edge of the area, so growing it also forces it to move up.
    collapsed->setGeometry(10, area.height() - 20, 120, 20);
    zelvar::shell::showChildWindow(collapsed);
    EXPECT_GE(collapsed->height(), collapsed->minimumSizeHint().height());
    EXPECT_GE(collapsed->width(), collapsed->minimumSizeHint().width());
    EXPECT_TRUE(area.contains(collapsed->geometry()));

    auto* large = new Child("Large");
    large->setGeometry(0, 0, area.width() + 300, area.height() + 200);
    zelvar::shell::showChildWindow(large);
    EXPECT_TRUE(area.contains(large->geometry()));
    // The window must be made to fit by its size, not by turning it into an icon.
    EXPECT_FALSE(large->isMinimized());
}

TEST_F(MDIChildTaskBarTest, ObjectEditorCaptionsFollowTheObject)
{
    start();
    CurrentUser = "SCOTT";
    struct Case {
        const char* mode;
        const char* owner;
        const char* name;
        int type;
        QString registered, shown, shownName;
    } cases[] = {
        {"N", "SCOTT", "", 13, "新規シーケンス", "SCOTT. : シーケンス", ""},
        {"C", "SCOTT", "S1", 13, "新規シーケンス", "SCOTT.S1 : シーケンス", ""},
        {"E", "SCOTT", "P1", 6, "P1", "SCOTT.P1 : プロシージャ", "P1"},
        {"E", "HR", "V1", 15, "HR.V1", "HR.V1 : シノニム", "V1"},
    };
    for (const Case& c : cases) {
        auto* editor = new TfrmSubClassMDIForm(nullptr, c.owner, c.name, c.type, c.mode);
        // The test calls FormCreate itself, since the constructor of this class is not followed by
        // it as in Child.
        editor->FormCreate();
        // FormCreate registers the caption of the moment and then gives the window its longer
        // title, so the two texts differ.
        EXPECT_EQ(entries().last(), c.registered) << c.mode << c.name;
        EXPECT_EQ(editor->windowTitle(), c.shown) << c.mode << c.name;
        EXPECT_EQ(editor->InpOwnerName->text(), QString(c.owner));
        EXPECT_EQ(editor->InpObjectName->text(), c.shownName);
        EXPECT_EQ(tabs().last(), c.registered) << "the task bar keeps the creation caption";
        // Closed and flushed in each row, so that last() in the next row refers to its own window.
        editor->btnClose->click();
        flush();
    }
    EXPECT_TRUE(TaskBarList.isEmpty());
    EXPECT_EQ(form().ChildCount(), 0);
}

TEST_F(MDIChildTaskBarTest, StatusPanelTwoFollowsTheWidthAndTheLinkPanelFollowsIt)
{
    start();
    new Child("A");
    form().tbSendsInStatusBar1->trigger();
    ASSERT_TRUE(OptSendsInStatusBar);
    ASSERT_NE(form().StatusPanel2, nullptr);
    ASSERT_NE(form().pnlLink, nullptr);
    // Narrower and then wider than the first width, so the panel has to shrink as well as grow.
    for (int width : {1100, 900, 1300}) {
        form().resize(width, 500);
        QApplication::processEvents();
        QWidget* panel = form().StatusPanel2;
        // For a status bar 1100 wide this gives 477, and the tabs below it 465.
        EXPECT_EQ(panel->width(), form().StatusBar->width() - 623) << width;
        // The tabs sit in panel 2, as wide as it less 12.
        EXPECT_EQ(form().TaskBar->parentWidget(), panel);
        EXPECT_EQ(form().TaskBar->width(), panel->width() - 12) << width;
        // The link buttons 50 pixels right of the panels before them, all inside the bar.
        EXPECT_EQ(form().pnlLink->x(), panel->geometry().right() + 1 + 50) << width;
        EXPECT_LE(form().pnlLink->geometry().right(), form().StatusBar->width()) << width;
        for (QWidget* button : {(QWidget*)form().btnSns1, (QWidget*)form().btnSns2, (QWidget*)form().btnMail})
            EXPECT_TRUE(form().pnlLink->isAncestorOf(button));
    }
    // A narrow window leaves no room for panel 2.
    form().resize(500, 400);
    QApplication::processEvents();
    // 500 - 623 is negative, and the width must stop at 0.
    EXPECT_EQ(form().StatusPanel2->width(), 0);
}

TEST_F(MDIChildTaskBarTest, StatusPanelTwoDrawsItsTextBoldRed)
{
    start();
    form().resize(1100, 500);
    QApplication::processEvents();
    TStatusPanel* panel = form().StatusPanel2;
    // Draws the panel into an image and counts strongly red pixels; the limits leave out the pale
    // edges of smoothed letters.
    const auto redPixels = [&] {
        const QImage image = panel->grab().toImage();
        int red = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.red() > 200 && c.green() < 60 && c.blue() < 60) ++red;
            }
        return red;
    };
    // The empty panel must have no red of its own, or the count after setText would prove nothing.
    EXPECT_EQ(redPixels(), 0);
    panel->setText(QStringLiteral("テスト"));
    EXPECT_GT(redPixels(), 10);
}

// A picture of the status bar for a person to look at; runs only when a folder is named.
TEST_F(MDIChildTaskBarTest, StatusBarPictureWhenAsked)
{
    const QString folder = qEnvironmentVariable("ZELVAR_SCREENSHOT_DIR");
    // Skipped before start(), so an ordinary run builds no main window here.
    if (folder.isEmpty()) GTEST_SKIP() << "ZELVAR_SCREENSHOT_DIR not set";
    start();
    auto* first = new Child(QStringLiteral("ＳＱＬエディタ"));
    new Child(QStringLiteral("オブジェクト"));
    new Child(QStringLiteral("表領域管理"));
    form().resize(1100, 400);
    // The window brought forward from behind the others is the tab drawn selected, on the
    // tab strip at the top and in the status bar.
    form().ClientArea->setActiveSubWindow(first);
    QApplication::processEvents();
    EXPECT_EQ(form().TaskBar->currentIndex(), 0);
    EXPECT_TRUE(form().grab().save(folder + QStringLiteral("/main-taskbar.png")));
    form().tbSendsInStatusBar1->trigger();
    form().ShowStatusText(QStringLiteral("レディ"));
    QApplication::processEvents();
    // Moving the tabs into the status bar rebuilds them, and the active window and its selected
    // tab must survive that.
    EXPECT_EQ(form().ClientArea->activeSubWindow(), first);
    EXPECT_EQ(form().TaskBar->currentIndex(), 0);
    EXPECT_TRUE(form().grab().save(folder + QStringLiteral("/main-statusbar.png")));
}
