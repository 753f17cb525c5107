// The table view window on the embedded server: opened through the main window's opener,
// filtered, sorted, row-limited, edited with commit, rollback and the close question,
// with its side files, on a read-only logon and for a LOB table.
#include "MessageRecorder.h"
#include "shell/HelpRecorder.h"
#include "shell/MainFormFixture.h"

#include "browser/FetchDialog.h"
#include "browser/ObjectList.h"
#include "browser/TableView.h"
#include "components/DBVGrid.h"
#include "components/DBVGridInput.h"
#include "components/NumberEdit.h"
#include "core/DataModule.h"
#include "core/ObjectTypes.h"
#include "core/Settings.h"
#include "core/SettingsOutput.h"
#include "grid/Wextable.h"
#include "grid/WextableEdit.h"
#include "core/SettingsOutput.h"
#include "core/SettingsValues.h"
#include "browser/TableViewSql.h"
#include "platform/Help.h"
#include "shell/MainServices.h"
#include "oci/OCIDataSet.h"
#include "oci/OCIDatabase.h"
#include "platform/IniFile.h"
#include "shell/CommonFrameDBGrid.h"
#include "shell/MainConnection.h"
#include "shell/WindowOpeners.h"

#include <QApplication>
#include <QClipboard>
#include <QSpinBox>
#include <QImage>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

using namespace zelvar::test;

namespace {

// Each test drives a real table view window inside the main window. SetUp registers the window
// class, logs on and puts the global options into a known state; open() then goes through the main
// window's opener and lets the queued work run. From there a test clicks buttons or calls the
// window's handlers, and checks the statement text, the window's query and the filter grid.
// Message boxes are answered by the recorder, so nothing waits for a user. TearDown removes the
// windows that are left before the class registration and the main window go away.
class TableViewTest : public MainFormFixture {
protected:
    // The options are globals that tests change freely, so every one a test depends on is set here
    // again. With these values a window opens editable, collects its edits until commit, and has
    // no row limit from the settings.
    void SetUp() override
    {
        MainFormFixture::SetUp();
        REQUIRE_SERVER();
        zelvar::browser::registerTableViewWindow();
        ASSERT_TRUE(logon(appLogon(), QStringLiteral("<LOCAL>")));
        form().show();
        OptAutoCommit = false;
        OptAllowEdit = true;
        OptIntFetch = false;
        OptSaveWinInfo = true;
        OptShowFilter = true;
        ReadOnlyLogon = false;
    }
    void TearDown() override
    {
        // A window with pending changes asks before it closes. The answer must be No by now, since
        // a Cancel left over from the test would keep the window open.
        messages.setAnswer(zelvar::platform::IDNO);
        for (QMdiSubWindow* w : zelvar::shell::mdiChildren())
            if (zelvar::shell::windowAs<TfrmTableView>(w)) {
                w->close();
                delete w;
            }
        zelvar::shell::unregisterWindowClass(QStringLiteral("TfrmTableView"));
        ReadOnlyLogon = false;
        MainFormFixture::TearDown();
    }

    // With fetchAll the window reads the whole table at once. Without it the row limit comes from
    // the settings, or from the fetch dialog, which then has to be answered by the test. The
    // result is null when the opener gives no table view.
    TfrmTableView* open(const QString& name, bool fetchAll = true,
                        const QString& owner = QStringLiteral("ZELVAR"))
    {
        auto* view = zelvar::shell::windowAs<TfrmTableView>(form().OpenTableView(owner, name, fetchAll));
        // The showing runs queued after the opener.
        QApplication::processEvents();
        // A second round gives work that was queued during the first one its turn.
        QApplication::processEvents();
        return view;
    }
    // Returns -1 for a query that is not open, so a failed statement cannot be mistaken for an
    // empty result. All rows are fetched before counting, so that the count covers the whole
    // result.
    static int rowCount(TfrmTableView* view)
    {
        TOCIQuery* q = view->FGridFrame->qyTableView;
        if (!q->Active()) return -1;
        q->FetchAll();
        return q->RecordCount();
    }
    // Row 0 of the filter grid holds the headings and column 1 the column names, so the search
    // starts at row 1. It returns -1 when the name is not there.
    static int gridRow(TfrmTableView* view, const QString& column)
    {
        for (int r = 1; r < view->FilterGrid->RowCount(); ++r)
            if (view->FilterGrid->Cells(1, r) == column) return r;
        return -1;
    }
    // The value read afresh on the session, and whether a transaction is open there.
    QString committed(const QString& sql)
    {
        // An open transaction on this session would see its own changes, and the value read below
        // would then prove nothing about what was committed.
        EXPECT_FALSE(dmMain->DB->InTransaction()) << "nothing left uncommitted";
        auto q = queryOn(dmMain->DB, sql);
        q->Open();
        return q->Eof() ? QString() : q->Fields(0)->AsString();
    }
    // Changes ENAME of employee 7369 in the window's data.
    static void editSmith(TfrmTableView* view, const QString& value)
    {
        // Post only stores the change in the window's query. With AutoCommit off it stays pending
        // there until the commit button or the close question writes it.
        TOCIQuery* q = view->FGridFrame->qyTableView;
        q->First();
        while (!q->Eof() && q->FieldByName(QStringLiteral("EMPNO"))->AsInteger() != 7369)
            q->Next();
        // A failed ASSERT returns from this helper only; the calling test goes on.
        ASSERT_FALSE(q->Eof());
        q->Edit();
        q->FieldByName(QStringLiteral("ENAME"))->SetAsString(value);
        q->Post();
    }

    // Answers OK until a test sets something else, and keeps the text and caption of each message
    // in shown.
    MessageRecorder messages{zelvar::platform::IDOK};
};

} // namespace

TEST_F(TableViewTest, OpensFiltersAndClearsTheFilter)
{
    TfrmTableView* view = open(QStringLiteral("EMP"));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->FSqlText.toStdString(), "/* Zelvar */ SELECT EMP.* FROM ZELVAR.\"EMP\"");
    EXPECT_EQ(rowCount(view), 14);
    EXPECT_EQ(view->windowTitle(), "ZELVAR.EMP : テーブル");
    // the table's image, not the toolkit's default icon
    EXPECT_EQ(view->windowIcon().pixmap(16).toImage(),
              zelvar::browser::objectIcon(otTable).pixmap(16).toImage());
    // Eight columns of EMP and the heading row.
    EXPECT_EQ(view->FilterGrid->RowCount(), 9);
    EXPECT_EQ(view->FilterGrid->Cells(2, gridRow(view, "EMPNO")), "社員番号");
    EXPECT_EQ(view->FilterGrid->Cells(3, gridRow(view, "EMPNO")), "×");

    // Filter grid columns used by these tests: 1 name, 6 display mark ("1" or "0"), 7 operator, 8
    // lower value, 9 upper value, 10 sort position, 11 sort direction.
    view->FilterGrid->SetCells(8, gridRow(view, "DEPTNO"), "10");
    // Pressing the button builds the condition from the grid, puts it into the filter box, reads
    // the data again and adds the condition to the history.
    view->btnFilterExec->click();
    EXPECT_EQ(view->cmbFilter->currentText(), "DEPTNO = 10");
    EXPECT_EQ(view->FSqlText.toStdString(),
              "/* Zelvar */ SELECT EMP.* FROM ZELVAR.\"EMP\" WHERE DEPTNO = 10");
    EXPECT_EQ(rowCount(view), 3);
    EXPECT_TRUE(view->btnFilterExec->isChecked());
    EXPECT_EQ(view->FFilterHistory.value(0), "DEPTNO = 10");

    // The second click releases the button: the box is emptied and all rows are read again, while
    // the grid keeps its values so that the same filter can be switched on once more.
    view->btnFilterExec->click();
    EXPECT_FALSE(view->btnFilterExec->isChecked());
    EXPECT_EQ(view->cmbFilter->currentText(), "");
    EXPECT_EQ(rowCount(view), 14);
    EXPECT_EQ(view->FilterGrid->Cells(8, gridRow(view, "DEPTNO")), "10") << "the grid keeps its values";

    // The same owner and name show the same window.
    EXPECT_EQ(open(QStringLiteral("EMP")), view);
}

TEST_F(TableViewTest, SortPositionsAndSortButtons)
{
    TfrmTableView* view = open(QStringLiteral("EMP"));
    ASSERT_NE(view, nullptr);
    // A click in column 10 toggles the sort position. The order of the clicks counts, so DEPTNO
    // gets 1 and SAL gets 2.
    view->FilterGridClick(10, gridRow(view, "DEPTNO"));
    view->FilterGridClick(10, gridRow(view, "SAL"));
    view->FilterGrid->SetCells(11, gridRow(view, "SAL"), "DESC");
    // Refresh takes the changed sort cells into the statement. The two blanks before ORDER BY come
    // from the empty WHERE part.
    view->btnRefresh->click();
    EXPECT_EQ(view->FSqlText.toStdString(),
              "/* Zelvar */ SELECT EMP.* FROM ZELVAR.\"EMP\"  ORDER BY DEPTNO ASC, SAL DESC");
    TOCIQuery* q = view->FGridFrame->qyTableView;
    q->First();
    // Department 10 comes first, and within it the highest salary, which is KING's 5000.
    EXPECT_EQ(q->FieldByName("ENAME")->AsString(), "KING");

    // Both texts are kept before the sort buttons are used, because those reorder the shown data
    // without changing the statement offered for pick-up.
    const QString before = view->FSqlText;
    const QString pickup = view->SqlPickupText();
    // The sort buttons work on the grid's current column, so SAL has to be selected first. Its
    // lowest value is 800 and its highest 5000.
    view->FGridFrame->DBGrid->SetSelectedIndex(q->FieldByName("SAL")->Index());
    view->btnAscending->click();
    q->First();
    EXPECT_EQ(q->FieldByName("SAL")->AsString(), "800");
    view->btnDescending->click();
    q->First();
    EXPECT_EQ(q->FieldByName("SAL")->AsString(), "5000");
    EXPECT_EQ(view->FSqlText, before) << "the sort buttons leave the pick-up text";
    EXPECT_EQ(view->SqlPickupText(), pickup);
}

TEST_F(TableViewTest, SelectionFilterAddsTheCurrentValue)
{
    TfrmTableView* view = open(QStringLiteral("EMP"));
    ASSERT_NE(view, nullptr);
    TOCIQuery* q = view->FGridFrame->qyTableView;
    q->First();
    // Stops on the first clerk, whichever row that is, as the statement has no ORDER BY.
    while (!q->Eof() && q->FieldByName("JOB")->AsString() != "CLERK")
        q->Next();
    view->FGridFrame->DBGrid->SetSelectedIndex(q->FieldByName("JOB")->Index());
    // No part of the cell is selected in an editor, so the whole value is compared with "=".
    view->btnSelFilter->click();
    EXPECT_EQ(view->cmbFilter->currentText(), "JOB = 'CLERK'");
    EXPECT_EQ(rowCount(view), 4);
    EXPECT_TRUE(view->btnFilterExec->isChecked());
    q->First();
    view->FGridFrame->DBGrid->SetSelectedIndex(q->FieldByName("DEPTNO")->Index());
    // Read before the click, because the click reads the data again and may change the current
    // row. Which department comes first is not fixed either, so the expected text is built from
    // the value found.
    const QString dept = q->FieldByName("DEPTNO")->AsString();
    view->btnSelFilter->click();
    // A second selection filter narrows the first one: the condition already in the box stays in
    // front and the new one follows with AND.
    EXPECT_EQ(view->cmbFilter->currentText(), "JOB = 'CLERK' AND DEPTNO = " + dept);
}

TEST_F(TableViewTest, RowLimitsFromTheSettingsAndTheDialog)
{
    // With this option on, the limit is taken from OptIntFetchCount and no dialog appears. Of the
    // 14 rows 10 are read.
    OptIntFetch = true;
    OptIntFetchCount = 10;
    TfrmTableView* view = open(QStringLiteral("EMP"), false);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->FSqlText.toStdString(),
              "/* Zelvar */ SELECT * FROM (SELECT * FROM ZELVAR.\"EMP\" WHERE ROWNUM <= 10)");
    EXPECT_EQ(rowCount(view), 10);
    EXPECT_FALSE(view->btnEdit->isEnabled());
    EXPECT_TRUE(view->FGridFrame->DBGrid->ReadOnly()) << "a row-limited window stays read-only";
    // The opener returns an existing window for the same owner and name, so this one must be gone
    // before the next open can show the dialog.
    view->close();
    delete view;

    // An empty box in the dialog: no limit, and 0 stored.
    OptIntFetch = false;
    // Answers the dialog once it is shown (each check runs from the event loop again).
    std::function<void()> answer = [&answer] {
        // There is no active modal widget until the dialog runs its own event loop, so an early
        // call finds nothing and queues itself again. The function refers to itself by reference
        // and must outlive those timers; it does, because the opener returns only after the dialog
        // has been answered.
        auto* dialog = dynamic_cast<TfrmFetch*>(QApplication::activeModalWidget());
        if (!dialog) {
            QTimer::singleShot(0, answer);
            return;
        }
        EXPECT_EQ(dialog->InpFetch->text(), "1000");
        dialog->InpFetch->clear();
        dialog->btnOK->click();
    };
    // Queued before the window is opened: the dialog blocks the opener, and a later line would not
    // be reached until it is closed.
    QTimer::singleShot(0, answer);
    view = open(QStringLiteral("EMP"), false);
    ASSERT_NE(view, nullptr);
    // Without a limit the table is read directly, but the list stays a plain * because the window
    // was opened without fetchAll. For the same reason editing stays off below, although all 14
    // rows are there.
    EXPECT_EQ(view->FSqlText.toStdString(), "/* Zelvar */ SELECT * FROM ZELVAR.\"EMP\"");
    EXPECT_EQ(rowCount(view), 14);
    EXPECT_FALSE(view->btnEdit->isEnabled());
    // Starts at -1, which is also the default for a missing entry, so a stored 0 can be told apart
    // from nothing stored.
    int stored = -1;
    zelvar::core::withConfigIni(
        [&](TCustomIniFile& ini) { stored = ini.ReadInteger("LastTimeValue", "Fetch", -1); });
    EXPECT_EQ(stored, 0);
}

TEST_F(TableViewTest, EditCommittedIsSeenFromASecondSessionAndRollbackUndoes)
{
    TfrmTableView* view = open(QStringLiteral("EMP"));
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->btnEdit->isChecked());
    EXPECT_TRUE(view->btnCommit->isEnabled());
    editSmith(view, "SMYTHE");
    EXPECT_TRUE(view->FGridFrame->qyTableView->UpdatesPending());
    // The edit is posted in the window but not yet sent for good: other readers still get SMITH.
    EXPECT_EQ(committed("SELECT ENAME FROM ZELVAR.EMP WHERE EMPNO = 7369").toStdString(), "SMITH");
    view->btnCommit->click();
    EXPECT_EQ(committed("SELECT ENAME FROM ZELVAR.EMP WHERE EMPNO = 7369").toStdString(), "SMYTHE");

    // The second edit starts from the committed SMYTHE, so the rollback must bring back that name
    // and not the first one.
    editSmith(view, "SMOOTH");
    view->btnRollback->click();
    EXPECT_FALSE(view->FGridFrame->qyTableView->UpdatesPending());
    EXPECT_EQ(committed("SELECT ENAME FROM ZELVAR.EMP WHERE EMPNO = 7369").toStdString(), "SMYTHE");
    TOCIQuery* q = view->FGridFrame->qyTableView;
    // The row is searched again after the rollback, since the cursor need not stand on it any
    // more.
    q->First();
    while (!q->Eof() && q->FieldByName("EMPNO")->AsInteger() != 7369)
        q->Next();
    EXPECT_EQ(q->FieldByName("ENAME")->AsString(), "SMYTHE");
}

TEST_F(TableViewTest, CloseQuestionAnswers)
{
    TfrmTableView* view = open(QStringLiteral("EMP"));
    ASSERT_NE(view, nullptr);
    // The name is read and not assumed, because other tests commit changes to the same row.
    const std::string before = committed("SELECT ENAME FROM ZELVAR.EMP WHERE EMPNO = 7369").toStdString();
    // The guarded pointer turns null if the window is destroyed, which shows whether Cancel really
    // kept it.
    QPointer<TfrmTableView> guard = view;
    editSmith(view, "CANCEL");
    // Cancel refuses the close: close() returns false and the window lives on with its pending
    // edit.
    messages.setAnswer(zelvar::platform::IDCANCEL);
    EXPECT_FALSE(view->close());
    ASSERT_TRUE(guard);
    ASSERT_FALSE(messages.shown.isEmpty());
    EXPECT_EQ(messages.shown.last().text, "'EMP'テーブル の変更を保存しますか？");
    EXPECT_EQ(messages.shown.last().caption, "確認");

    // No closes the window and drops the edit, so the database still has the name read at the
    // start.
    messages.setAnswer(zelvar::platform::IDNO);
    EXPECT_TRUE(view->close());
    // If closing has already destroyed the window, the pointer is null and the delete does
    // nothing.
    delete guard.data();
    EXPECT_EQ(committed("SELECT ENAME FROM ZELVAR.EMP WHERE EMPNO = 7369").toStdString(), before);

    view = open(QStringLiteral("EMP"));
    ASSERT_NE(view, nullptr);
    editSmith(view, "SAVED");
    // Yes commits before the window goes, without any click on the commit button.
    messages.setAnswer(zelvar::platform::IDYES);
    EXPECT_TRUE(view->close());
    delete view;
    EXPECT_EQ(committed("SELECT ENAME FROM ZELVAR.EMP WHERE EMPNO = 7369").toStdString(), "SAVED");
}

TEST_F(TableViewTest, LobTableWithAutoCommitOffAsksAndCloses)
{
    // Answering No leaves AutoCommit off, and the table is not shown.
    messages.setAnswer(zelvar::platform::IDNO);
    QPointer<TfrmTableView> view = open(QStringLiteral("DOCUMENTS"));
    QApplication::processEvents();
    // processEvents() does not carry out deleteLater() requests made at this level, so they are
    // sent explicitly. Otherwise the guarded pointer could still point to a window that is about
    // to go.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(messages.shown.isEmpty());
    EXPECT_TRUE(messages.shown.last().text.startsWith(
        "現在の設定では、LOB項目を含むテーブル／ビューを開くことができません！"));
    // Either outcome will do: the window is already destroyed, or it exists but is hidden.
    EXPECT_TRUE(!view || !view->isVisible());
    EXPECT_FALSE(OptAutoCommit);
    // Removed so that the next open builds a new window and asks again instead of finding this
    // one.
    if (view) delete view.data();

    // Yes switches AutoCommit on as a global option, and later windows use it too.
    messages.setAnswer(zelvar::platform::IDYES);
    view = open(QStringLiteral("DOCUMENTS"));
    EXPECT_TRUE(OptAutoCommit);
    if (view) delete view.data();

    // With AutoCommit on it opens, with ROWID, and posts go straight to the database.
    view = open(QStringLiteral("DOCUMENTS"));
    ASSERT_TRUE(view);
    // A table with LOB columns gets ROWID in its select list, the same long-column case that the
    // statement tests check on DOCS.
    EXPECT_EQ(view->FSqlText.toStdString(), "/* Zelvar */ SELECT DOCUMENTS.*,ROWID FROM ZELVAR.\"DOCUMENTS\"");
    EXPECT_GT(rowCount(view), 0);
    // Posts are written at once here, so there is never anything left for the commit button.
    EXPECT_FALSE(view->btnCommit->isEnabled());
}

TEST_F(TableViewTest, ReadOnlyLogonCannotEdit)
{
    // Set before the window opens. OptAllowEdit is still on from SetUp, so the checks show that
    // the read-only logon outranks it: reading works, while editing, commit and printing are off.
    ReadOnlyLogon = true;
    TfrmTableView* view = open(QStringLiteral("EMP"));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(rowCount(view), 14);
    EXPECT_FALSE(view->btnEdit->isEnabled());
    EXPECT_FALSE(view->btnCommit->isEnabled());
    EXPECT_TRUE(view->FGridFrame->DBGrid->ReadOnly());
    EXPECT_FALSE(view->btnPrint->isEnabled());
}

TEST_F(TableViewTest, SideFilesAreWrittenAndRestored)
{
    TfrmTableView* view = open(QStringLiteral("EMP"));
    ASSERT_NE(view, nullptr);
    // "0" in the display column takes COMM out of the select list.
    view->FilterGrid->SetCells(6, gridRow(view, "COMM"), "0");
    view->cmbFilter->setEditText("SAL > 2000");
    // Enter goes to the line edit inside the filter box, because that is the widget which receives
    // the typed keys.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(view->cmbFilter->lineEdit(), &enter);
    // Six employees earn more than 2000.
    EXPECT_EQ(rowCount(view), 6);
    view->btnVertical->click();
    // The window is closed and deleted before anything is checked, so what the second window shows
    // can come only from the files.
    view->close();
    delete view;

    QStringList history;
    // One file for each owner, with the table name as section and the history index as key: entry
    // "0" is the newest condition.
    zelvar::core::withIniFile(TfrmTableView::filterFile("ZELVAR"),
                              [&](TCustomIniFile& ini) { history << ini.ReadString("EMP", "0", ""); });
    EXPECT_EQ(history, QStringList{"SAL > 2000"});

    view = open(QStringLiteral("EMP"));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->FilterGrid->Cells(6, gridRow(view, "COMM")), "0");
    // The restored mark hides COMM again, so the list names the remaining columns instead of using
    // EMP.*.
    EXPECT_FALSE(view->FSelectList.contains("COMM"));
    EXPECT_TRUE(view->FSelectList.contains("DEPTNO"));
    EXPECT_EQ(view->FFilterHistory, QStringList{"SAL > 2000"});
    EXPECT_EQ(view->cmbFilter->itemText(0), "SAL > 2000");
    // The "(Clear)" entry follows the stored conditions, so with one condition its index is 1.
    EXPECT_EQ(view->cmbFilter->itemText(1), "(Clear)");
    EXPECT_TRUE(view->FGridFrame->DBGrid->Vertical());

    // "(Clear)" empties the history.
    view->cmbFilterCloseUp(1);
    EXPECT_TRUE(view->FFilterHistory.isEmpty());
}

TEST_F(TableViewTest, UnknownColumnShowsTheServerErrorAndKeepsTheFilter)
{
    TfrmTableView* view = open(QStringLiteral("EMP"));
    ASSERT_NE(view, nullptr);
    // A value and a sort position are set beforehand, so that the test can tell whether a failed
    // statement wipes the grid.
    view->FilterGrid->SetCells(8, gridRow(view, "DEPTNO"), "20");
    view->FilterGridClick(10, gridRow(view, "SAL"));
    view->cmbFilter->setEditText("NOSUCH = 1");
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(view->cmbFilter->lineEdit(), &enter);
    // The server's error ends in the status bar, after the window's own text, instead of leaving
    // the key handler as an exception.
    EXPECT_TRUE(view->StatusBar->currentMessage().contains("ORA-"))
        << view->StatusBar->currentMessage().toStdString();
    EXPECT_TRUE(view->StatusBar->currentMessage().startsWith("データの取得に失敗しました！"));
    // What was typed stays in the box, so the user can correct it instead of typing it again.
    EXPECT_EQ(view->cmbFilter->currentText(), "NOSUCH = 1");
    EXPECT_EQ(view->FilterGrid->Cells(8, gridRow(view, "DEPTNO")), "20");
    EXPECT_EQ(view->FilterGrid->Cells(10, gridRow(view, "SAL")), "1");
    // The button stays pressed even though no data came back, matching the condition that is still
    // in the box.
    EXPECT_TRUE(view->btnFilterExec->isChecked());
}

TEST_F(TableViewTest, OpenedFromTheObjectBrowser)
{
    zelvar::browser::installObjectBrowser();
    // Tells the browser that no dictionary loader is at work. The hooks are global and are put
    // back to their defaults at the end of the test.
    zelvar::browser::browserHooks().dictionaryLoaderRunning = [] { return false; };
    zelvar::shell::objectBrowserCreator()();
    QPointer<TfrmObjectList> browser = frmObjectList.data();
    ASSERT_TRUE(browser);
    QApplication::processEvents();
    // The first type node of the schema: the tables.
    QTreeWidgetItem* tables = browser->DBTree->topLevelItem(0)->child(0)->child(0)->child(0)->child(0);
    ASSERT_NE(tables, nullptr);
    browser->DBTree->setCurrentItem(tables);
    browser->DBTreeClick();
    // Looked up by name, since the position of EMP depends on what else the schema holds.
    int emp = -1;
    for (int i = 0; i < browser->ItemCount(); ++i)
        if (browser->Item(i).Fields[0] == "EMP") emp = i;
    ASSERT_GE(emp, 0);
    // The browser must be active and its list focused before the item is selected, as a user would
    // have it when pressing Open.
    QApplication::setActiveWindow(browser);
    browser->activateWindow();
    browser->lvReport->setFocus();
    QApplication::processEvents();
    browser->SelectItem(emp);
    // Called directly to bring the button up to date with the selection. A click on a disabled
    // button does nothing, and the test would then fail later with a less clear message.
    browser->UpdateToolButtons();
    ASSERT_TRUE(browser->btnOpen->isEnabled());
    browser->btnOpen->click();
    // The showing of the new window is queued, as in open(), so the same two rounds are needed
    // here.
    QApplication::processEvents();
    QApplication::processEvents();
    QMdiSubWindow* child = zelvar::shell::findChildWindow(QStringLiteral("TfrmTableView"));
    auto* view = zelvar::shell::windowAs<TfrmTableView>(child);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->FOwnerName, "ZELVAR");
    EXPECT_EQ(view->FObjectName, "EMP");
    EXPECT_EQ(rowCount(view), 14);
    browser->close();
    delete browser.data();
    zelvar::browser::browserHooks() = {};
}

namespace {

// Sends the key press straight to the widget, wherever the focus is, and no release follows. The
// text is what a character key carries; keys such as Delete are sent without it.
void pressKey(QWidget* target, int key, const QString& text = QString())
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
}

} // namespace

TEST_F(TableViewTest, DataGridPopupItemsFollowTheEditorAndDoTheirWork)
{
    TfrmTableView* view = open(QStringLiteral("EMP"));
    ASSERT_NE(view, nullptr);
    TVDBGrid* grid = view->FGridFrame->DBGrid;
    TOCIQuery* q = view->FGridFrame->qyTableView;
    // Qt gives keyboard focus only inside the active window. Without this the in-place editor
    // could not become focused, and the clipboard items depend on that.
    QApplication::setActiveWindow(&form());
    view->activateWindow();
    q->First();
    grid->SetSelectedIndex(q->FieldByName("ENAME")->Index());
    grid->setFocus();
    QApplication::processEvents();

    // No editor: no clipboard items; searching and NULL are there.
    view->GridPopupPopup();
    EXPECT_FALSE(view->Cut1->isVisible());
    EXPECT_FALSE(view->Copy1->isVisible());
    EXPECT_FALSE(view->Paste1->isVisible());
    EXPECT_TRUE(view->RecFind1->isVisible());
    EXPECT_FALSE(view->RecFindNext1->isVisible()) << "no search made yet";
    EXPECT_TRUE(view->DoNull1->isVisible());
    EXPECT_TRUE(view->DoNull1->isEnabled());
    EXPECT_TRUE(view->Print1->isEnabled());

    // The editor with part of the name selected: cut, copy and paste act on it.
    const QString name = q->FieldByName("ENAME")->AsString();
    // The editor has to be open and focused, because the popup handler shows the clipboard items
    // only then.
    grid->SetEditorMode(true);
    QLineEdit* editor = grid->GetInplaceEditor();
    ASSERT_NE(editor, nullptr);
    editor->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(grid->IsEditorFocused());
    editor->setSelection(0, 2);
    // The clipboard gets a known text first, so a copy that did nothing would be noticed.
    QApplication::clipboard()->setText("ZZ");
    view->GridPopupPopup();
    EXPECT_TRUE(view->Cut1->isVisible());
    EXPECT_TRUE(view->Copy1->isVisible());
    EXPECT_TRUE(view->Paste1->isVisible());
    view->Copy1->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), name.left(2));
    // Selected again so that the cut does not depend on what the copy left selected.
    editor->setSelection(0, 2);
    view->Cut1->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), name.left(2));
    // Cutting removes the first two characters, so SMITH would become ITH. The change also puts
    // the query into edit state.
    EXPECT_EQ(editor->text(), name.mid(2));
    EXPECT_EQ(q->State(), dsEdit);
    QApplication::clipboard()->setText("AB");
    editor->setCursorPosition(0);
    view->Paste1->trigger();
    EXPECT_EQ(editor->text(), "AB" + name.mid(2));
    // The editor is closed and the edit cancelled, so the field is back at its old name before the
    // NULL check.
    grid->SetEditorMode(false);
    q->Cancel();

    // NULL for the current field, cancelled afterwards.
    view->DoNull1->trigger();
    EXPECT_EQ(q->State(), dsEdit);
    // The item clears the field but does not post, which is why Cancel can bring the name back.
    EXPECT_TRUE(q->FieldByName("ENAME")->IsNull());
    q->Cancel();
    EXPECT_EQ(q->FieldByName("ENAME")->AsString(), name);

    // Editing switched off: NULL stays but does nothing to the read-only grid.
    view->btnEdit->click();
    view->GridPopupPopup();
    EXPECT_FALSE(view->DoNull1->isEnabled());
    // Called directly, because triggering a disabled action does nothing. This way the handler's
    // own check for a read-only grid is tested: the query must not enter edit state.
    view->DoNull1Click();
    EXPECT_EQ(q->State(), dsBrowse);

    // Options: the data-sheet page, then the buttons follow the settings.
    QList<int> pages;
    zelvar::shell::WindowClass setup;
    // Takes the place of the settings dialog: it notes the page asked for and returns at once, so
    // no dialog opens.
    setup.showModal = [&](const zelvar::shell::WindowArgs& a) {
        pages << a.page;
        return 1;
    };
    zelvar::shell::registerWindowClass(QStringLiteral("TfrmSetup"), setup);
    view->GridPopupPopup();
    EXPECT_TRUE(view->Option1->isEnabled());
    view->Option1->trigger();
    EXPECT_EQ(pages, QList<int>{7});
    // The registered function refers to the local list of pages and must not stay registered after
    // this test ends.
    zelvar::shell::unregisterWindowClass(QStringLiteral("TfrmSetup"));

    HelpRecorder help;
    view->Help1->trigger();
    view->mnuHelp1->trigger();
    view->btnHelp->click();
    // The contexts arrive in the order of the three calls: the data grid's menu 54, the filter
    // grid's menu 50 and the window's help button 46.
    EXPECT_EQ(help.contexts, (QList<int>{54, 50, 46}));
    EXPECT_EQ(zelvar::platform::helpContextOf(view->cmbFilter), 52);
    EXPECT_EQ(zelvar::platform::helpContextOf(view->FilterGrid), 50);
    EXPECT_EQ(zelvar::platform::helpContextOf(grid), 54);
    EXPECT_EQ(zelvar::platform::helpContextOf(view->FGridFrame->InpRecNo), 54);
    pressKey(view->cmbFilter->lineEdit(), Qt::Key_F1);
    EXPECT_EQ(help.contexts.last(), 50);
}

TEST_F(TableViewTest, DataGridPopupOnARestrictedWindow)
{
    // Two restrictions are compared. A row-limited window still shows the NULL item but disables
    // it, while on a read-only logon the item is hidden and printing and export are off as well.
    OptIntFetch = true;
    OptIntFetchCount = 5;
    TfrmTableView* limited = open(QStringLiteral("EMP"), false);
    ASSERT_NE(limited, nullptr);
    limited->GridPopupPopup();
    EXPECT_FALSE(limited->DoNull1->isEnabled()) << "a row-limited window is read-only";
    limited->close();
    delete limited;

    ReadOnlyLogon = true;
    TfrmTableView* view = open(QStringLiteral("DEPT"));
    ASSERT_NE(view, nullptr);
    view->GridPopupPopup();
    EXPECT_FALSE(view->DoNull1->isVisible());
    EXPECT_FALSE(view->Print1->isEnabled());
    EXPECT_FALSE(view->ExportData1->isEnabled());
}

TEST_F(TableViewTest, FilterGridPopupItems)
{
    TfrmTableView* view = open(QStringLiteral("EMP"));
    ASSERT_NE(view, nullptr);
    TWextable* grid = view->FilterGrid;
    const int job = gridRow(view, "JOB");
    const int sal = gridRow(view, "SAL");

    // The column name item shows after a click in the name column only.
    view->FilterGridMouseDown(1, job);
    grid->MoveCurrent(1, job);
    view->SelectItemPopupPopup();
    EXPECT_TRUE(view->mnuColumnCopy1->isVisible());
    EXPECT_FALSE(view->mnuCut1->isVisible());
    EXPECT_FALSE(view->mnuPaste1->isVisible());
    view->mnuColumnCopy1->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "JOB");
    // Only the press moves to column 4; the current cell stays in column 1. The item disappears,
    // which shows that it follows the click and not the current cell.
    view->FilterGridMouseDown(4, job);
    view->SelectItemPopupPopup();
    EXPECT_FALSE(view->mnuColumnCopy1->isVisible());

    // Clearing every value: operators back to "=", values and sort order emptied.
    grid->SetCells(7, sal, "BETWEEN");
    grid->SetCells(8, sal, "1000");
    grid->SetCells(9, sal, "2000");
    // Gives the row sort position 1, so that clearing has something to remove in the sort columns
    // too.
    view->FilterGridClick(10, sal);
    EXPECT_EQ(grid->Cells(10, sal), "1");
    view->mnuClearFilterValue1->trigger();
    for (int c = 8; c <= 11; ++c)
        EXPECT_EQ(grid->Cells(c, sal), "") << c;
    // The operator goes back to "=" and is not emptied like the other cells, as each row needs
    // one.
    EXPECT_EQ(grid->Cells(7, sal), "=");

    // Marking no column and every column for display.
    view->mnuNotSelectAll1->trigger();
    // Starts at 1, because row 0 holds the headings.
    for (int r = 1; r < grid->RowCount(); ++r)
        EXPECT_EQ(grid->Cells(6, r), "0");
    view->mnuSelectAll1->trigger();
    for (int r = 1; r < grid->RowCount(); ++r)
        EXPECT_EQ(grid->Cells(6, r), "1");

    // The value editor: cut, copy and paste act on its selection, also after the menu
    // took the focus and gave it back.
    grid->MoveCurrent(8, job);
    // This handler switches editing on or off for the cell it is asked about. Without it
    // ShowEditor() might find the grid in the state of the cell before.
    view->FilterGridSelectCell(8, job);
    grid->ShowEditor();
    ASSERT_TRUE(grid->EditorMode());
    TWextableInplaceEdit* editor = grid->InplaceEditor();
    editor->setText("CLERK");
    // Selects "CLE", the part that the copy and the cut below must take.
    editor->setSelection(0, 3);
    QApplication::clipboard()->setText("X");
    view->SelectItemPopupPopup();
    EXPECT_TRUE(view->mnuCut1->isVisible());
    EXPECT_TRUE(view->mnuCopy1->isVisible());
    EXPECT_TRUE(view->mnuPaste1->isVisible());
    // The menu takes the focus and gives it back.
    for (QEvent::Type type : {QEvent::FocusOut, QEvent::FocusIn}) {
        // These two events imitate a menu opening and closing without showing one. An editor that
        // closed or lost its selection on the first of them would leave nothing to copy.
        QFocusEvent focus(type, Qt::PopupFocusReason);
        QApplication::sendEvent(editor, &focus);
    }
    view->mnuCopy1->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "CLE");
    // The menu is prepared again as if opened a second time. The copy left the selection alone, so
    // the cut takes the same "CLE" and leaves "RK".
    view->SelectItemPopupPopup();
    view->mnuCut1->trigger();
    EXPECT_EQ(editor->text(), "RK");
    EXPECT_EQ(QApplication::clipboard()->text(), "CLE");
    QApplication::clipboard()->setText("MANAGE");
    editor->setCursorPosition(0);
    view->mnuPaste1->trigger();
    // Pasted at the start: "MANAGE" goes in front of the remaining "RK".
    EXPECT_EQ(editor->text(), "MANAGERK");
}

TEST_F(TableViewTest, FilterGridCellAndKeyRules)
{
    TfrmTableView* view = open(QStringLiteral("EMP"));
    ASSERT_NE(view, nullptr);
    TWextable* grid = view->FilterGrid;
    const int deptno = gridRow(view, "DEPTNO");

    // Which cells may be edited, by the row's operator and sort position.
    struct Case {
        const char* op;
        int col;
        bool sorted;
        bool editable;
    } cases[] = {{"=", 1, false, false},          {"=", 5, false, false},      {"=", 6, false, true},
                 {"=", 7, false, true},           {"=", 8, false, true},       {"=", 9, false, false},
                 {"BETWEEN", 9, false, true},     {"IS NULL", 8, false, false}, {"IS NOT NULL", 9, false, false},
                 {"NOT BETWEEN", 9, false, true}, {"=", 10, true, false},      {"=", 11, false, false},
                 {"=", 11, true, true}};
    // The rules in the table: name and column 5 are never edited, the display mark and the
    // operator are. The lower value is closed under IS NULL, and the upper one is open only for
    // the two BETWEEN operators. The sort position is changed by clicks and never typed, and the
    // direction needs a position. The operator and position cells are filled first, since the
    // handler reads them from the row.
    for (const Case& c : cases) {
        grid->SetCells(7, deptno, c.op);
        grid->SetCells(10, deptno, c.sorted ? "1" : "");
        EXPECT_EQ(view->FilterGridSelectCell(c.col, deptno), c.editable) << c.op << " col " << c.col;
        // The handler's answer and the grid's editing option must agree, because the option is
        // what lets an editor open.
        EXPECT_EQ(grid->Options().Contains(goEditing), c.editable) << c.op << " col " << c.col;
    }
    // The last case left DEPTNO with a sort position, which would otherwise stay for the steps
    // below.
    grid->SetCells(10, deptno, "");

    // Delete in the operator column puts "=" back.
    grid->SetCells(7, deptno, "LIKE");
    grid->MoveCurrent(7, deptno);
    pressKey(grid, Qt::Key_Delete);
    EXPECT_EQ(grid->Cells(7, deptno), "=");

    // Typed characters do not reach the operator, sort and direction cells, nor the value
    // under a NULL operator.
    for (int col : {7, 10, 11}) {
        grid->MoveCurrent(col, deptno);
        // Sent with its text, like a real character key, since that is what would start an editor.
        pressKey(grid, Qt::Key_A, "a");
        EXPECT_FALSE(grid->EditorMode()) << col;
        EXPECT_NE(grid->Cells(col, deptno), "a") << col;
    }
    grid->SetCells(7, deptno, "IS NULL");
    // The old value stays visible under IS NULL but is out of use, so typing 5 must neither open
    // an editor nor replace the 10.
    grid->SetCells(8, deptno, "10");
    grid->MoveCurrent(8, deptno);
    pressKey(grid, Qt::Key_5, "5");
    EXPECT_FALSE(grid->EditorMode());
    EXPECT_EQ(grid->Cells(8, deptno), "10");

    // Enter in a value cell normalises what was typed; twice gives the same text.
    grid->SetCells(7, deptno, "IN");
    grid->SetCells(8, deptno, "");
    grid->MoveCurrent(8, deptno);
    // Typing a character opens the editor. Its text is then replaced, and Enter closes it and
    // normalises the value for the row's operator: under IN "10,20" becomes "(10, 20)".
    pressKey(grid, Qt::Key_1, "1");
    ASSERT_TRUE(grid->EditorMode());
    grid->InplaceEditor()->setText("10,20");
    pressKey(grid->InplaceEditor(), Qt::Key_Return, "\r");
    EXPECT_FALSE(grid->EditorMode());
    EXPECT_EQ(grid->Cells(8, deptno), "(10, 20)");
    pressKey(grid, Qt::Key_Return, "\r");
    // Enter on the grid may open the editor again; a second Enter then closes it. On either path
    // the list must not get another pair of parentheses.
    if (grid->EditorMode()) pressKey(grid->InplaceEditor(), Qt::Key_Return, "\r");
    EXPECT_EQ(grid->Cells(8, deptno), "(10, 20)");

    // Enter in the filter columns switches an active filter off, without reading again.
    view->btnFilterExec->click();
    ASSERT_TRUE(view->btnFilterExec->isChecked());
    // Department 10 has 3 rows and department 20 has 5.
    EXPECT_EQ(rowCount(view), 8);
    grid->MoveCurrent(10, deptno);
    pressKey(grid, Qt::Key_Return, "\r");
    EXPECT_FALSE(view->btnFilterExec->isChecked());
    EXPECT_EQ(view->cmbFilter->currentText(), "");
    // Still the 8 filtered rows: the button and the box are reset, but the data stays as it was
    // until it is next read.
    EXPECT_EQ(rowCount(view), 8);

    // The value cells that do not count are painted in the disabled colour.
    grid->SetCells(7, deptno, "IS NULL");
    // Wide enough for columns 6 to 9 to lie inside the picture; the pixels read below would
    // otherwise fall outside it.
    grid->resize(1000, 300);
    const QImage image = grid->viewport()->grab().toImage();
    const QRect upper = grid->visualRect(grid->model()->index(deptno, 9));
    const QRect lower = grid->visualRect(grid->model()->index(deptno, 8));
    const QRect shown = grid->visualRect(grid->model()->index(deptno, 6));
    const QColor disabled = zelvar::core::toQColor(OptDisabledBackColor);
    // Sampled a few pixels inside the lower right corner, where the cell shows its background and
    // not its text or the grid line.
    EXPECT_EQ(image.pixelColor(upper.right() - 3, upper.bottom() - 3), disabled);
    EXPECT_EQ(image.pixelColor(lower.right() - 3, lower.bottom() - 3), disabled);
    grid->SetCells(7, deptno, "BETWEEN");
    // A new picture is needed, since the colour is chosen while painting. Under BETWEEN the upper
    // value counts and loses the disabled colour.
    const QImage between = grid->viewport()->grab().toImage();
    EXPECT_NE(between.pixelColor(upper.right() - 3, upper.bottom() - 3), disabled);
    EXPECT_NE(between.pixelColor(shown.left() + 2, shown.top() + 2), disabled);
}

TEST_F(TableViewTest, OperatorPickListKeepsOrEmptiesTheValues)
{
    TfrmTableView* view = open(QStringLiteral("EMP"));
    ASSERT_NE(view, nullptr);
    TWextable* grid = view->FilterGrid;
    const int sal = gridRow(view, "SAL");
    grid->SetCells(7, sal, "BETWEEN");
    grid->SetCells(8, sal, "1000");
    grid->SetCells(9, sal, "2000");
    // Choosing a NULL operator empties the upper value but keeps the lower one, so 1000 is still
    // there if the user changes the operator back.
    view->FilterGridPicklistCloseUp(7, sal, "IS NULL");
    EXPECT_EQ(grid->Cells(8, sal), "1000") << "kept, greyed, left out";
    EXPECT_EQ(grid->Cells(9, sal), "");
    // The kept value stays out of the condition, because the builder ignores values under IS NULL.
    EXPECT_EQ(zelvar::browser::BuildFilterCondition(view->filterRows()), "SAL IS NULL");
    grid->SetCells(7, sal, "BETWEEN");
    grid->SetCells(9, sal, "2000");
    // Going from BETWEEN to "=" empties both values.
    view->FilterGridPicklistCloseUp(7, sal, "=");
    EXPECT_EQ(grid->Cells(8, sal), "");
    EXPECT_EQ(grid->Cells(9, sal), "");
    // The direction needs a sort position.
    view->FilterGridPicklistCloseUp(11, sal, "DESC");
    EXPECT_EQ(grid->Cells(11, sal), "");
    view->FilterGridClick(10, sal);
    // The same choice that was refused above is accepted now, because the click has given SAL a
    // sort position.
    view->FilterGridPicklistCloseUp(11, sal, "DESC");
    EXPECT_EQ(grid->Cells(11, sal), "DESC");
}

TEST_F(TableViewTest, CommentAndExportCommandsOpenTheirWindows)
{
    QStringList opened;
    zelvar::shell::WindowClass comments;
    // Records what would be opened and returns no window, so the test covers only the command and
    // the names it passes.
    comments.create = [&](const zelvar::shell::WindowArgs& a) -> QWidget* {
        opened << QStringLiteral("comments ") + a.objectOwner + u'.' + a.objectName;
        return nullptr;
    };
    zelvar::shell::registerWindowClass(QStringLiteral("TfrmCommentsEditor"), comments);
    zelvar::shell::WindowClass exporter;
    // Export is run as a modal window and therefore goes through showModal, not create. It returns
    // at once, so the click does not block.
    exporter.showModal = [&](const zelvar::shell::WindowArgs& a) {
        opened << QStringLiteral("export ") + a.objectOwner + u'.' + a.objectName;
        return 1;
    };
    zelvar::shell::registerWindowClass(QStringLiteral("TfrmExportData"), exporter);
    TfrmTableView* view = open(QStringLiteral("DEPT"));
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->btnCommentsEditor->isEnabled());
    ASSERT_TRUE(view->btnExportData->isEnabled());
    view->btnCommentsEditor->click();
    view->btnExportData->click();
    view->GridPopupPopup();
    ASSERT_TRUE(view->ExportData1->isEnabled());
    view->ExportData1->trigger();
    // The export appears twice because the toolbar button and the popup item each open it, and
    // both must pass the window's owner and table name.
    EXPECT_EQ(opened, (QStringList{"comments ZELVAR.DEPT", "export ZELVAR.DEPT", "export ZELVAR.DEPT"}));
    // Both registrations refer to the local list and have to go before it does.
    zelvar::shell::unregisterWindowClass(QStringLiteral("TfrmCommentsEditor"));
    zelvar::shell::unregisterWindowClass(QStringLiteral("TfrmExportData"));
}

TEST_F(TableViewTest, PopupMenuCaptions)
{
    TfrmTableView* view = open(QStringLiteral("DEPT"));
    ASSERT_NE(view, nullptr);
    // Hidden items are listed too, so the popup handlers need not run first. Separators are
    // skipped, so a change in the grouping goes unnoticed here, while the order of the items is
    // checked.
    auto captions = [](QMenu* menu) {
        QStringList out;
        for (QAction* a : menu->actions())
            if (!a->isSeparator()) out << a->text();
        return out;
    };
    EXPECT_EQ(captions(view->GridPopup),
              (QStringList{"印刷", "印刷プレビュー", "データ出力", "切り取り(&T)", "コピー(&C)", "貼り付け(&P)",
                           "項目の値を「NULL」に設定", "検索", "次を検索", "オプション(&O)...", "ヘルプ(&H)"}));
    EXPECT_EQ(captions(view->SelectItemPopup),
              (QStringList{"切り取り(&T)", "コピー(&C)", "貼り付け(&P)", "カラム名のコピー", "値を全てクリア",
                           "すべてを選択", "選択解除", "オプション(&O)...", "ヘルプ(&H)"}));
}
