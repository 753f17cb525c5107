// The task bar of the main window: one flat tab per open MDI child, in creation
// order, in the status bar or in a panel of its own at the top or the bottom. The
// entries (TaskBarList) live on while the tabs are hidden.
#include "Main.h"
#include "MainHooks.h"

#include "core/ProgramLists.h"
#include "core/SettingsDesktop.h"

#include <QActionGroup>
#include <QEvent>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QStatusBar>

#include "shell/StatusPanel.h"
#include <QTabBar>
#include <QToolBar>

namespace zelvar::shell {
namespace {

// Passes the tab strip's mouse events to the main window's handlers. The strip goes
// with the window's base, after the window's own destructor, and gets events while it
// goes: the filter knows its strip itself and reads the window only for a mouse event.
class TaskBarMouse : public QObject {
public:
    // The window is the parent, and that is how ReleaseTaskBarMouse finds the filter among the
    // window's children.
    TaskBarMouse(TfrmMain* form, QTabBar* bar) : QObject(form), form_(form), bar_(bar) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The QPointer turns null once the strip is destroyed, so a late event falls through here
        // before form_ is touched.
        if (!bar_ || watched != bar_) return false;
        if (event->type() == QEvent::MouseButtonPress) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // The press is swallowed, so QTabBar does not select the tab by itself:
            // TaskBarMouseDown decides alone what a click does. The position is in the strip's own
            // coordinates, as tabAt expects.
            form_->TaskBarMouseDown(mouse->button(), mouse->position().toPoint());
            return true;
        }
        if (event->type() == QEvent::MouseMove) {
            // Unlike a press, a move is also passed on to the strip.
            form_->TaskBarMouseMove(static_cast<QMouseEvent*>(event)->position().toPoint());
        }
        return false;
    }

private:
    TfrmMain* form_;
    QPointer<QObject> bar_; // kept as the object it watches
};

} // namespace
} // namespace zelvar::shell

// --- Entries ------------------------------------------------------------------------

void TfrmMain::ReleaseTaskBarMouse()
{
    const QObjectList list = children(); // a copy: deleting a child changes the list
    for (QObject* child : list)
        if (auto* filter = dynamic_cast<zelvar::shell::TaskBarMouse*>(child)) delete filter;
}

// Tab i and entry i stand for the same window: both are appended here and removed at one index
// later. With the bar hidden just the entry is kept, and RebuildTaskBarTabs can make the tab from
// it afterwards.
void TfrmMain::RegisterTaskBarItem(QWidget* form, const QString& caption)
{
    if (OptShowTaskBar) AddTaskBarTab(form, caption);
    AddTaskBarEntry(form, caption);
}

void TfrmMain::AddTaskBarEntry(QWidget* form, const QString& caption)
{
    TaskBarList.append(TTaskBar{form, caption});
}

void TfrmMain::AddTaskBarTab(QWidget* form, const QString& caption)
{
    if (!TaskBar) return;
    // The first tab of an empty strip becomes current and would emit currentChanged. TaskBarChange
    // would then look for an entry that RegisterTaskBarItem has not appended yet.
    const QSignalBlocker block(TaskBar);
    const int index = TaskBar->addTab(form ? form->windowIcon() : QIcon(), caption);
    TaskBar->setCurrentIndex(index);
}

// Moves the highlight only: the change signal is held back, so the window itself is not activated.
// A form without an entry is ignored.
void TfrmMain::ActivateTaskBarItem(QWidget* form)
{
    if (!OptShowTaskBar || !TaskBar) return;
    const int index = IndexOfTaskBarForm(form);
    if (index >= 0) selectTaskBarTab(index);
}

void TfrmMain::UnregisterTaskBarItem(QWidget* form)
{
    const int index = IndexOfTaskBarForm(form);
    if (index < 0) return;
    if (OptShowTaskBar && TaskBar && index < TaskBar->count()) {
        // When the current tab goes, QTabBar picks a neighbour and signals it. Blocked, closing
        // one window does not activate another through TaskBarChange.
        const QSignalBlocker block(TaskBar);
        TaskBar->removeTab(index);
    }
    // The entry goes even when there was no tab to remove, so a hidden bar does not bring a closed
    // window back later.
    TaskBarList.removeAt(index);
}

void TfrmMain::RenameTaskBarItem(QWidget* form, const QString& caption)
{
    const int index = IndexOfTaskBarForm(form);
    if (index < 0) return;
    // The entry is renamed first and in any case, since the tabs are rebuilt from the entries.
    TaskBarList[index].Caption = caption;
    if (OptShowTaskBar && TaskBar && index < TaskBar->count()) {
        TaskBar->setTabText(index, caption);
        // The highlight stays with the active window: a window renamed behind it (a
        // compare window reloaded, an editor saved by a command) does not take it.
        const int active = ClientArea ? IndexOfTaskBarForm(ClientArea->activeSubWindow()) : -1;
        selectTaskBarTab(active >= 0 ? active : index);
    }
}

QMdiSubWindow* TfrmMain::FindChildByHandle(QWidget* form) const
{
    // A null form has to stop here: a subwindow without an inner widget would otherwise match it.
    // The form may be the subwindow itself or the widget inside it.
    if (!form) return nullptr;
    for (QMdiSubWindow* child : ClientArea->subWindowList())
        if (child == form || child->widget() == form) return child;
    return nullptr;
}

// Sets the highlight without running TaskBarChange. The strip must exist; the callers test for it.
void TfrmMain::selectTaskBarTab(int index)
{
    const QSignalBlocker block(TaskBar);
    TaskBar->setCurrentIndex(index);
}

// --- The strip ------------------------------------------------------------------------

void TfrmMain::CreateTaskBar()
{
    if (!OptShowTaskBar) return;
    TaskBar = new QTabBar;
    TaskBar->setObjectName(QStringLiteral("TaskBar"));
    TaskBar->setShape(QTabBar::RoundedNorth);
    TaskBar->setDocumentMode(true);
    TaskBar->setDrawBase(false);
    TaskBar->setExpanding(false);
    TaskBar->setUsesScrollButtons(true);
    TaskBar->setElideMode(Qt::ElideRight);
    TaskBar->setFocusPolicy(Qt::NoFocus);
    // Without tracking, Qt reports moves only while a button is held, and neither the tool tip nor
    // the change of windows on hovering would work.
    TaskBar->setMouseTracking(true);
    if (OptFixButtonWidth)
        TaskBar->setStyleSheet(QStringLiteral("QTabBar::tab { width: %1px; }").arg(OptButtonWidth));
    // The designed heights are minimums: a taller font makes taller bars.
    const int line = TaskBar->fontMetrics().height();
    if (OptSendsInStatusBar) {
        // With a text line of 15 pixels the minimums 30 and 25 hold; with one of 20 the status bar
        // gets 33 and the strip 28.
        StatusBar->setFixedHeight(std::max(30, line + 13));
        TaskBar->setFixedHeight(std::max(25, line + 8));
        // The tabs sit in status panel 2, 6 pixels in, as wide as the panel less 12.
        TaskBar->setParent(StatusPanel2);
        // A widget given to a parent that is already visible stays hidden until it is shown.
        TaskBar->show();
        PlaceStatusPanels();
    } else {
        StatusBar->setFixedHeight(std::max(25, line + 8));
        TaskPanel = new QToolBar(this);
        TaskPanel->setObjectName(QStringLiteral("TaskPanel"));
        TaskPanel->setMovable(false);
        TaskPanel->setFloatable(false);
        TaskPanel->setFixedHeight(std::max(33, line + 16));
        // The main window's built-in toolbar menu is made from these toggle actions; hiding this
        // one keeps the panel out of it.
        TaskPanel->toggleViewAction()->setVisible(false);
        TaskPanel->setContextMenuPolicy(Qt::PreventContextMenu);
        TaskBar->setFixedHeight(std::max(23, line + 6));
        TaskPanel->addWidget(TaskBar);
        // Position 0 is the top and any other value the bottom, the same reading as in
        // TaskBtnPopupPopup.
        addToolBar(OptTaskBarPos == 0 ? Qt::TopToolBarArea : Qt::BottomToolBarArea, TaskPanel);
        TaskPanel->show();
    }
    connect(TaskBar, &QTabBar::currentChanged, this, &TfrmMain::TaskBarChange);
    TaskBar->installEventFilter(new zelvar::shell::TaskBarMouse(this, TaskBar));

    // The menu is made once and outlives the strip. Its own actions rebuild the bar, so it must
    // not be deleted by FreeTaskBar while one of them is still running.
    if (!TaskBtnPopup) {
        TaskBtnPopup = new QMenu(this);
        TaskBtnPopup->setObjectName(QStringLiteral("TaskBtnPopup"));
        tbClose1 = TaskBtnPopup->addAction(QStringLiteral("閉じる(&C)"));
        tbClose1->setObjectName(QStringLiteral("tbClose1"));
        connect(tbClose1, &QAction::triggered, this, &TfrmMain::tbClose1Click);
        TaskBtnPopup->addSeparator();
        tbSendsInStatusBar1 = TaskBtnPopup->addAction(QStringLiteral("ステータスバーに格納(&I)"));
        tbSendsInStatusBar1->setObjectName(QStringLiteral("tbSendsInStatusBar1"));
        tbSendsInStatusBar1->setCheckable(true);
        connect(tbSendsInStatusBar1, &QAction::triggered, this, &TfrmMain::tbSendsInStatusBar1Click);
        tbShowPos1 = TaskBtnPopup->addMenu(QStringLiteral("表示位置"));
        tbShowPos1->setObjectName(QStringLiteral("tbShowPos1"));
        auto* group = new QActionGroup(tbShowPos1);
        tbShowTop1 = tbShowPos1->addAction(QStringLiteral("上(&T)"));
        tbShowTop1->setObjectName(QStringLiteral("tbShowTop1"));
        tbShowBottom1 = tbShowPos1->addAction(QStringLiteral("下(&B)"));
        tbShowBottom1->setObjectName(QStringLiteral("tbShowBottom1"));
        // The tag is the value of OptTaskBarPos that the action stands for: 0 for the top, 1 for
        // the bottom. The lambda copies it, so the increment afterwards does not reach the
        // connected action.
        int tag = 0;
        for (QAction* action : {tbShowTop1, tbShowBottom1}) {
            action->setCheckable(true);
            action->setData(tag);
            group->addAction(action);
            connect(action, &QAction::triggered, this, [this, tag] { tbShowTop1Click(tag); });
            ++tag;
        }
        TaskBtnPopup->addSeparator();
        tbTaskBarOff1 = TaskBtnPopup->addAction(QStringLiteral("非表示にする(&X)"));
        tbTaskBarOff1->setObjectName(QStringLiteral("tbTaskBarOff1"));
        connect(tbTaskBarOff1, &QAction::triggered, this, &TfrmMain::tbTaskBarOff1Click);
        connect(TaskBtnPopup, &QMenu::aboutToShow, this, &TfrmMain::TaskBtnPopupPopup);
    }
}

void TfrmMain::FreeTaskBar()
{
    // Does nothing once OptShowTaskBar is off, so the bar has to be freed before that option is
    // cleared.
    if (!OptShowTaskBar || !TaskBar) return;
    {
        // Each removal can move the current tab; with the signals on, taking the strip down would
        // activate one window after another.
        const QSignalBlocker block(TaskBar);
        for (int i = TaskBar->count() - 1; i >= 0; --i)
            TaskBar->removeTab(i);
    }
    // The strip goes before the panel: addWidget made it part of the panel, which would delete it
    // too. TaskBarList is left as it is.
    delete TaskBar;
    TaskBar = nullptr;
    if (TaskPanel) {
        removeToolBar(TaskPanel);
        delete TaskPanel;
        TaskPanel = nullptr;
    }
}

void TfrmMain::RebuildTaskBarTabs()
{
    if (!TaskBar) return;
    {
        const QSignalBlocker block(TaskBar);
        // From the last to the first, so that a removal does not shift the indices still to come.
        for (int i = TaskBar->count() - 1; i >= 0; --i)
            TaskBar->removeTab(i);
    }
    for (const TTaskBar& entry : TaskBarList)
        AddTaskBarTab(entry.Form, entry.Caption);
    // Each tab added took the highlight: it goes back to the active window.
    const int active = ClientArea ? IndexOfTaskBarForm(ClientArea->activeSubWindow()) : -1;
    // If no active window has an entry, the highlight stays on the last tab added.
    if (active >= 0) selectTaskBarTab(active);
}

// --- Tab events -------------------------------------------------------------------------

void TfrmMain::showTaskBarWindow(int index)
{
    // An empty strip reports index -1.
    if (index < 0 || index >= TaskBarList.size()) return;
    QMdiSubWindow* child = FindChildByHandle(TaskBarList[index].Form);
    if (!child) return;
    child->show();
    ClientArea->setActiveSubWindow(child);
}

void TfrmMain::RestoreActiveChild()
{
    QMdiSubWindow* active = ClientArea->activeSubWindow();
    // Only a minimized child is changed; a maximized one keeps its state.
    if (active && active->isMinimized()) active->showNormal();
}

// Reached by the strip's own currentChanged and directly from TaskBarMouseMove. Changes made
// through selectTaskBarTab do not signal, so their callers show the window themselves.
void TfrmMain::TaskBarChange()
{
    if (!TaskBar) return;
    showTaskBarWindow(TaskBar->currentIndex());
    RestoreActiveChild();
}

void TfrmMain::TaskBarMouseDown(Qt::MouseButton button, const QPoint& pos)
{
    if (!TaskBar) return;
    const int index = TaskBar->tabAt(pos);
    if (index < 0) return;
    // With OptAutoTaskChange the move over the tab has already switched windows, so a left click
    // has nothing to do.
    if (button == Qt::LeftButton && !OptAutoTaskChange) {
        selectTaskBarTab(index);
        showTaskBarWindow(index);
        RestoreActiveChild();
    } else if (button == Qt::RightButton) {
        // The right click highlights the tab without activating its window, because tbClose1Click
        // closes the window of the current tab.
        selectTaskBarTab(index);
        TaskBtnPopup->popup(TaskBar->mapToGlobal(pos));
    }
}

void TfrmMain::TaskBarMouseMove(const QPoint& pos)
{
    if (!TaskBar) return;
    const int index = TaskBar->tabAt(pos);
    if (index < 0 || index >= TaskBarList.size()) return;
    TaskBar->setToolTip(TaskBarList[index].Caption);
    // The test against the current index lets a window be activated once on entering its tab, not
    // on every move within it.
    if (OptAutoTaskChange && index != TaskBar->currentIndex()) {
        selectTaskBarTab(index);
        TaskBarChange();
    }
}

// --- Pop-up menu --------------------------------------------------------------------------

void TfrmMain::TaskBtnPopupPopup()
{
    // The check marks are read from the options at each opening. setChecked does not emit
    // triggered, so the click handlers stay quiet.
    tbSendsInStatusBar1->setChecked(OptSendsInStatusBar);
    tbShowPos1->menuAction()->setVisible(!OptSendsInStatusBar);
    tbShowTop1->setChecked(OptTaskBarPos == 0);
    tbShowBottom1->setChecked(OptTaskBarPos != 0);
}

void TfrmMain::tbClose1Click()
{
    if (!TaskBar) return;
    const int index = TaskBar->currentIndex();
    if (index < 0 || index >= TaskBarList.size()) return;
    // The tab is not touched here, so it remains if the window refuses to close.
    if (QMdiSubWindow* child = FindChildByHandle(TaskBarList[index].Form)) child->close();
}

void TfrmMain::rebuildTaskBar(bool toggleStatusBar)
{
    // The bookmark bar goes first and comes back after the task panel, so that the
    // panel stays outside it.
    FreeBookmarkBar();
    FreeTaskBar();
    // The option flips between freeing and creating, so CreateTaskBar already builds in the new
    // place. The tabs then come back from TaskBarList.
    if (toggleStatusBar) OptSendsInStatusBar = !OptSendsInStatusBar;
    CreateTaskBar();
    RebuildTaskBarTabs();
    CreateBookmarkBar();
    LoadBookmarks();
    if (OptShowLogo) PlaceLogo();
}

void TfrmMain::tbSendsInStatusBar1Click()
{
    rebuildTaskBar(true);
}

void TfrmMain::tbShowTop1Click(int tag)
{
    // Choosing the checked position again still triggers its action; nothing needs rebuilding
    // then.
    if (tag == OptTaskBarPos) return;
    OptTaskBarPos = tag;
    rebuildTaskBar(false);
}

void TfrmMain::tbTaskBarOff1Click()
{
    FreeTaskBar();
    OptShowTaskBar = false;
    if (OptShowLogo) PlaceLogo();
}

// The size of the object browser with its MDI child window around it; a browser outside any child
// gives its own size, and without a hook or a browser the result is 0 by 0.
QSize TfrmMain::GetObjectListSize() const
{
    const auto& hook = zelvar::shell::mainWindowHooks().objectBrowser;
    QWidget* browser = hook ? hook() : nullptr;
    if (!browser) return {0, 0};
    QWidget* window = FindChildByHandle(browser);
    return (window ? window : browser)->size();
}
