// The table view window on the embedded server: opened through the main window's opener,
// filtered, sorted, row-limited, edited with commit, rollback and the close question,
// with its side files, on a read-only logon and for a LOB table.
#include "MessageRecorder.h"
#include "shell/MainFormFixture.h"

#include "browser/FetchDialog.h"
#include "browser/ObjectList.h"
#include "browser/TableView.h"
#include "components/DBVGrid.h"
#include "components/NumberEdit.h"
#include "core/DataModule.h"
#include "core/Settings.h"
#include "core/SettingsOutput.h"
#include "grid/Wextable.h"
#include "oci/OCIDataSet.h"
#include "oci/OCIDatabase.h"
#include "platform/IniFile.h"
#include "shell/CommonFrameDBGrid.h"
#include "shell/MainConnection.h"
#include "shell/WindowOpeners.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

using namespace zelvar::test;

namespace {

class TableViewTest : public MainFormFixture {
protected:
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

    TfrmTableView* open(const QString& name, bool fetchAll = true,
                        const QString& owner = QStringLiteral("ZELVAR"))
    {
        auto* view = zelvar::shell::windowAs<TfrmTableView>(form().OpenTableView(owner, name, fetchAll));
        // The showing runs queued after the opener.
        QApplication::processEvents();
        QApplication::processEvents();
        return view;
    }
    static int rowCount(TfrmTableView* view)
    {
        TOCIQuery* q = view->FGridFrame->qyTableView;
        if (!q->Active()) return -1;
        q->FetchAll();
        return q->RecordCount();
    }
    static int gridRow(TfrmTableView* view, const QString& column)
    {
        for (int r = 1; r < view->FilterGrid->RowCount(); ++r)
            if (view->FilterGrid->Cells(1, r) == column) return r;
        return -1;
    }
    // The value read afresh on the session, and whether a transaction is open there.
    QString committed(const QString& sql)
    {
        EXPECT_FALSE(dmMain->DB->InTransaction()) << "nothing left uncommitted";
        auto q = queryOn(dmMain->DB, sql);
        q->Open();
        return q->Eof() ? QString() : q->Fields(0)->AsString();
    }
    // Changes ENAME of employee 7369 in the window's data.
    static void editSmith(TfrmTableView* view, const QString& value)
    {
        TOCIQuery* q = view->FGridFrame->qyTableView;
        q->First();
        while (!q->Eof() && q->FieldByName(QStringLiteral("EMPNO"))->AsInteger() != 7369)
            q->Next();
        ASSERT_FALSE(q->Eof());
        q->Edit();
        q->FieldByName(QStringLiteral("ENAME"))->SetAsString(value);
        q->Post();
    }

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
    EXPECT_EQ(view->FilterGrid->RowCount(), 9);
    EXPECT_EQ(view->FilterGrid->Cells(2, gridRow(view, "EMPNO")), "社員番号");
    EXPECT_EQ(view->FilterGrid->Cells(3, gridRow(view, "EMPNO")), "×");

    view->FilterGrid->SetCells(8, gridRow(view, "DEPTNO"), "10");
    view->btnFilterExec->click();
    EXPECT_EQ(view->cmbFilter->currentText(), "DEPTNO = 10");
    EXPECT_EQ(view->FSqlText.toStdString(),
              "/* Zelvar */ SELECT EMP.* FROM ZELVAR.\"EMP\" WHERE DEPTNO = 10");
    EXPECT_EQ(rowCount(view), 3);
    EXPECT_TRUE(view->btnFilterExec->isChecked());
    EXPECT_EQ(view->FFilterHistory.value(0), "DEPTNO = 10");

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
    view->FilterGridClick(10, gridRow(view, "DEPTNO"));
    view->FilterGridClick(10, gridRow(view, "SAL"));
    view->FilterGrid->SetCells(11, gridRow(view, "SAL"), "DESC");
    view->btnRefresh->click();
    EXPECT_EQ(view->FSqlText.toStdString(),
              "/* Zelvar */ SELECT EMP.* FROM ZELVAR.\"EMP\"  ORDER BY DEPTNO ASC, SAL DESC");
    TOCIQuery* q = view->FGridFrame->qyTableView;
    q->First();
    EXPECT_EQ(q->FieldByName("ENAME")->AsString(), "KING");

    const QString before = view->FSqlText;
    const QString pickup = view->SqlPickupText();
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
    while (!q->Eof() && q->FieldByName("JOB")->AsString() != "CLERK")
        q->Next();
    view->FGridFrame->DBGrid->SetSelectedIndex(q->FieldByName("JOB")->Index());
    view->btnSelFilter->click();
    EXPECT_EQ(view->cmbFilter->currentText(), "JOB = 'CLERK'");
    EXPECT_EQ(rowCount(view), 4);
    EXPECT_TRUE(view->btnFilterExec->isChecked());
    q->First();
    view->FGridFrame->DBGrid->SetSelectedIndex(q->FieldByName("DEPTNO")->Index());
    const QString dept = q->FieldByName("DEPTNO")->AsString();
    view->btnSelFilter->click();
    EXPECT_EQ(view->cmbFilter->currentText(), "JOB = 'CLERK' AND DEPTNO = " + dept);
}

TEST_F(TableViewTest, RowLimitsFromTheSettingsAndTheDialog)
{
    OptIntFetch = true;
    OptIntFetchCount = 10;
    TfrmTableView* view = open(QStringLiteral("EMP"), false);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->FSqlText.toStdString(),
              "/* Zelvar */ SELECT * FROM (SELECT * FROM ZELVAR.\"EMP\" WHERE ROWNUM <= 10)");
    EXPECT_EQ(rowCount(view), 10);
    EXPECT_FALSE(view->btnEdit->isEnabled());
    EXPECT_TRUE(view->FGridFrame->DBGrid->ReadOnly()) << "a row-limited window stays read-only";
    view->close();
    delete view;

    // An empty box in the dialog: no limit, and 0 stored.
    OptIntFetch = false;
    // Answers the dialog once it is shown (each check runs from the event loop again).
    std::function<void()> answer = [&answer] {
        auto* dialog = dynamic_cast<TfrmFetch*>(QApplication::activeModalWidget());
        if (!dialog) {
            QTimer::singleShot(0, answer);
            return;
        }
        EXPECT_EQ(dialog->InpFetch->text(), "1000");
        dialog->InpFetch->clear();
        dialog->btnOK->click();
    };
    QTimer::singleShot(0, answer);
    view = open(QStringLiteral("EMP"), false);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->FSqlText.toStdString(), "/* Zelvar */ SELECT * FROM ZELVAR.\"EMP\"");
    EXPECT_EQ(rowCount(view), 14);
    EXPECT_FALSE(view->btnEdit->isEnabled());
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
    EXPECT_EQ(committed("SELECT ENAME FROM ZELVAR.EMP WHERE EMPNO = 7369").toStdString(), "SMITH");
    view->btnCommit->click();
    EXPECT_EQ(committed("SELECT ENAME FROM ZELVAR.EMP WHERE EMPNO = 7369").toStdString(), "SMYTHE");

    editSmith(view, "SMOOTH");
    view->btnRollback->click();
    EXPECT_FALSE(view->FGridFrame->qyTableView->UpdatesPending());
    EXPECT_EQ(committed("SELECT ENAME FROM ZELVAR.EMP WHERE EMPNO = 7369").toStdString(), "SMYTHE");
    TOCIQuery* q = view->FGridFrame->qyTableView;
    q->First();
    while (!q->Eof() && q->FieldByName("EMPNO")->AsInteger() != 7369)
        q->Next();
    EXPECT_EQ(q->FieldByName("ENAME")->AsString(), "SMYTHE");
}

TEST_F(TableViewTest, CloseQuestionAnswers)
{
    TfrmTableView* view = open(QStringLiteral("EMP"));
    ASSERT_NE(view, nullptr);
    const std::string before = committed("SELECT ENAME FROM ZELVAR.EMP WHERE EMPNO = 7369").toStdString();
    QPointer<TfrmTableView> guard = view;
    editSmith(view, "CANCEL");
    messages.setAnswer(zelvar::platform::IDCANCEL);
    EXPECT_FALSE(view->close());
    ASSERT_TRUE(guard);
    ASSERT_FALSE(messages.shown.isEmpty());
    EXPECT_EQ(messages.shown.last().text, "'EMP'テーブル の変更を保存しますか？");
    EXPECT_EQ(messages.shown.last().caption, "確認");

    messages.setAnswer(zelvar::platform::IDNO);
    EXPECT_TRUE(view->close());
    delete guard.data();
    EXPECT_EQ(committed("SELECT ENAME FROM ZELVAR.EMP WHERE EMPNO = 7369").toStdString(), before);

    view = open(QStringLiteral("EMP"));
    ASSERT_NE(view, nullptr);
    editSmith(view, "SAVED");
    messages.setAnswer(zelvar::platform::IDYES);
    EXPECT_TRUE(view->close());
    delete view;
    EXPECT_EQ(committed("SELECT ENAME FROM ZELVAR.EMP WHERE EMPNO = 7369").toStdString(), "SAVED");
}

TEST_F(TableViewTest, LobTableWithAutoCommitOffAsksAndCloses)
{
    messages.setAnswer(zelvar::platform::IDNO);
    QPointer<TfrmTableView> view = open(QStringLiteral("DOCUMENTS"));
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(messages.shown.isEmpty());
    EXPECT_TRUE(messages.shown.last().text.startsWith(
        "現在の設定では、LOB項目を含むテーブル／ビューを開くことができません！"));
    EXPECT_TRUE(!view || !view->isVisible());
    EXPECT_FALSE(OptAutoCommit);
    if (view) delete view.data();

    messages.setAnswer(zelvar::platform::IDYES);
    view = open(QStringLiteral("DOCUMENTS"));
    EXPECT_TRUE(OptAutoCommit);
    if (view) delete view.data();

    // With AutoCommit on it opens, with ROWID, and posts go straight to the database.
    view = open(QStringLiteral("DOCUMENTS"));
    ASSERT_TRUE(view);
    EXPECT_EQ(view->FSqlText.toStdString(), "/* Zelvar */ SELECT DOCUMENTS.*,ROWID FROM ZELVAR.\"DOCUMENTS\"");
    EXPECT_GT(rowCount(view), 0);
    EXPECT_FALSE(view->btnCommit->isEnabled());
}

TEST_F(TableViewTest, ReadOnlyLogonCannotEdit)
{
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
    view->FilterGrid->SetCells(6, gridRow(view, "COMM"), "0");
    view->cmbFilter->setEditText("SAL > 2000");
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(view->cmbFilter->lineEdit(), &enter);
    EXPECT_EQ(rowCount(view), 6);
    view->btnVertical->click();
    view->close();
    delete view;

    QStringList history;
    zelvar::core::withIniFile(TfrmTableView::filterFile("ZELVAR"),
                              [&](TCustomIniFile& ini) { history << ini.ReadString("EMP", "0", ""); });
    EXPECT_EQ(history, QStringList{"SAL > 2000"});

    view = open(QStringLiteral("EMP"));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->FilterGrid->Cells(6, gridRow(view, "COMM")), "0");
    EXPECT_FALSE(view->FSelectList.contains("COMM"));
    EXPECT_TRUE(view->FSelectList.contains("DEPTNO"));
    EXPECT_EQ(view->FFilterHistory, QStringList{"SAL > 2000"});
    EXPECT_EQ(view->cmbFilter->itemText(0), "SAL > 2000");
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
    view->FilterGrid->SetCells(8, gridRow(view, "DEPTNO"), "20");
    view->FilterGridClick(10, gridRow(view, "SAL"));
    view->cmbFilter->setEditText("NOSUCH = 1");
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(view->cmbFilter->lineEdit(), &enter);
    EXPECT_TRUE(view->StatusBar->currentMessage().contains("ORA-"))
        << view->StatusBar->currentMessage().toStdString();
    EXPECT_TRUE(view->StatusBar->currentMessage().startsWith("データの取得に失敗しました！"));
    EXPECT_EQ(view->cmbFilter->currentText(), "NOSUCH = 1");
    EXPECT_EQ(view->FilterGrid->Cells(8, gridRow(view, "DEPTNO")), "20");
    EXPECT_EQ(view->FilterGrid->Cells(10, gridRow(view, "SAL")), "1");
    EXPECT_TRUE(view->btnFilterExec->isChecked());
}

TEST_F(TableViewTest, OpenedFromTheObjectBrowser)
{
    zelvar::browser::installObjectBrowser();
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
    int emp = -1;
    for (int i = 0; i < browser->ItemCount(); ++i)
        if (browser->Item(i).Fields[0] == "EMP") emp = i;
    ASSERT_GE(emp, 0);
    QApplication::setActiveWindow(browser);
    browser->activateWindow();
    browser->lvReport->setFocus();
    QApplication::processEvents();
    browser->SelectItem(emp);
    browser->UpdateToolButtons();
    ASSERT_TRUE(browser->btnOpen->isEnabled());
    browser->btnOpen->click();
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
