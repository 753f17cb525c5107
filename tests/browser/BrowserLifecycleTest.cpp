// The close rules of the object browser, the busy indicator, the recycle-bin balloon,
// the view styles and the tree pane toggle.
#include "BrowserFixture.h"
#include "components/AviAnimation.h"
#include "components/AviFixture.h"

#include "shell/WindowOpeners.h"

#include <QCursor>
#include <QFile>
#include <QListView>
#include <QStackedWidget>
#include <QToolButton>

using namespace zelvar::test;

namespace {

using BrowserLifecycle = BrowserFixture;

} // namespace

TEST_F(BrowserLifecycle, CloseIsRefusedWhileTheLoaderRunsAndSettlesTheTransaction)
{
    REQUIRE_SERVER();
    open();
    execQuietly(QStringLiteral("DROP TABLE BR_CLOSE"));
    sql(QStringLiteral("CREATE TABLE BR_CLOSE (ID NUMBER)"));
    bool running = true;
    zelvar::browser::browserHooks().dictionaryLoaderRunning = [&] { return running; };
    EXPECT_FALSE(form->close());
    EXPECT_TRUE(messages.shown.isEmpty());
    EXPECT_TRUE(dm->DB->Connected());
    running = false;

    // LogOffType 2 asks; Cancel keeps the window and the session.
    sql(QStringLiteral("INSERT INTO BR_CLOSE VALUES (1)"));
    ChangeStatementCount = 1;
    OptLogOffType = 2;
    messages.setAnswer(zelvar::platform::IDCANCEL);
    EXPECT_FALSE(form->close());
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].caption, QStringLiteral("確認"));
    EXPECT_EQ(messages.shown[0].text,
              QStringLiteral("トランザクションの実行中です！\r\nデータを保存しますか？"));
    EXPECT_TRUE(dm->DB->Connected());
    // Yes commits, then the session ends.
    messages.setAnswer(zelvar::platform::IDYES);
    EXPECT_TRUE(form->close());
    delete form.data();
    EXPECT_FALSE(dm->DB->Connected());
    EXPECT_EQ(EventLogLines.first().section('\t', 2, 2), QStringLiteral("データベース切断"));
    ASSERT_TRUE(ConnectDatabase());
    std::unique_ptr<TOCIQuery> q = dm->CreateQuery();
    q->SQL.SetText(QStringLiteral("SELECT COUNT(*) N FROM BR_CLOSE"));
    q->Open();
    EXPECT_EQ(q->FieldByName(QStringLiteral("N"))->AsInteger(), 1);
    q->Close();

    // LogOffType 1 rolls back without asking.
    openBrowser();
    sql(QStringLiteral("INSERT INTO BR_CLOSE VALUES (2)"));
    ChangeStatementCount = 1;
    OptLogOffType = 1;
    messages.shown.clear();
    EXPECT_TRUE(form->close());
    delete form.data();
    EXPECT_TRUE(messages.shown.isEmpty());
    ASSERT_TRUE(ConnectDatabase());
    q = dm->CreateQuery();
    q->SQL.SetText(QStringLiteral("SELECT COUNT(*) N FROM BR_CLOSE"));
    q->Open();
    EXPECT_EQ(q->FieldByName(QStringLiteral("N"))->AsInteger(), 1);
    q->Close();

    // A change the counter does not see is settled too, not lost with the session.
    openBrowser();
    sql(QStringLiteral("INSERT INTO BR_CLOSE VALUES (3)"));
    ChangeStatementCount = 0;
    OptLogOffType = 0;
    EXPECT_TRUE(form->close());
    delete form.data();
    ASSERT_TRUE(ConnectDatabase());
    q = dm->CreateQuery();
    q->SQL.SetText(QStringLiteral("SELECT COUNT(*) N FROM BR_CLOSE"));
    q->Open();
    EXPECT_EQ(q->FieldByName(QStringLiteral("N"))->AsInteger(), 2);
    q->Close();
    sql(QStringLiteral("DROP TABLE BR_CLOSE"));
}

TEST_F(BrowserLifecycle, BusyIndicatorNeedsTheAnimationFile)
{
    REQUIRE_SERVER();
    open();
    form->SetBusy(true);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    form->SetBusy(false);
    closeBrowser();

    ASSERT_TRUE(writeFile(BaseFolder + QStringLiteral("TELO.AVI"), "RIFF"));
    openBrowser();
    EXPECT_TRUE(form->LogoAnimate->isVisible());
    EXPECT_FALSE(form->LogoImage->isVisible());
    form->SetBusy(true);
    form->SetBusy(true); // calls do not nest
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    form->SetBusy(false);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // a file that is no clip shows the mark while busy
    EXPECT_FALSE(form->LogoAnimate->Opened());
    closeBrowser();

    // a clip plays while busy and rests on its first frame
    ASSERT_TRUE(writeFile(BaseFolder + QStringLiteral("TELO.AVI"), twoFrameClip()));
    openBrowser();
    ASSERT_TRUE(form->LogoAnimate->Opened());
    EXPECT_FALSE(form->LogoAnimate->Active());
    form->SetBusy(true);
    EXPECT_TRUE(form->LogoAnimate->Active());
    EXPECT_TRUE(form->LogoAnimate->text().isEmpty());
    form->SetBusy(false);
    EXPECT_FALSE(form->LogoAnimate->Active());
    EXPECT_EQ(form->LogoAnimate->CurrentFrame(), 0);
}

TEST_F(BrowserLifecycle, RecycleBinBalloonOnlyForADbaOnTenGAndLater)
{
    REQUIRE_SERVER();
    open();
    EXPECT_FALSE(zelvar::shell::commandRule(form->btnRecyclebin));
    Server10OrLater = true;
    form->HintTimerTimer();
    EXPECT_FALSE(form->BalloonShown());
    EXPECT_FALSE(form->HintTimer->isActive());
    closeBrowser();
    dm.reset();

    // A DBA of its own: the demo DBAs' tables lie in the SYSTEM tablespace, whose dropped
    // tables skip the recycle bin.
    open(dbaLogon());
    execQuietly(QStringLiteral("DROP USER BR_DBA CASCADE"));
    sql(QStringLiteral("CREATE USER BR_DBA IDENTIFIED BY br_dba"));
    sql(QStringLiteral("GRANT DBA TO BR_DBA"));
    closeBrowser();
    dm.reset();

    open({QStringLiteral("BR_DBA"), QStringLiteral("br_dba")});
    EXPECT_TRUE(zelvar::shell::commandRule(form->btnRecyclebin)); // by its rule
    Server10OrLater = true;
    form->HintTimerTimer();
    EXPECT_FALSE(form->BalloonShown()); // the bin is empty

    sql(QStringLiteral("CREATE TABLE BR_BIN (ID NUMBER)"));
    sql(QStringLiteral("DROP TABLE BR_BIN"));
    ASSERT_TRUE(HasRecycleBinObjects(CurrentUser));
    form->HintTimerTimer();
    EXPECT_TRUE(form->BalloonShown());
}

TEST_F(BrowserLifecycle, ViewStylesAndTreeToggle)
{
    REQUIRE_SERVER();
    open();
    select(schemaRoot()->child(0)->child(0));
    const int emp = names().indexOf(QStringLiteral("EMP"));
    form->SelectItem(emp);
    form->btnIcon->click();
    EXPECT_EQ(OptOVIcon, 1);
    EXPECT_EQ(form->lvObject->currentWidget(), form->lvIcons);
    EXPECT_EQ(form->lvIcons->viewMode(), QListView::IconMode);
    EXPECT_TRUE(form->btnIcon->isChecked());
    EXPECT_FALSE(form->btnReport->isChecked());
    form->btnList->click();
    EXPECT_EQ(form->lvIcons->viewMode(), QListView::ListMode);
    EXPECT_EQ(form->SelectedItems(), QList<int>({emp}));
    form->SortByColumn(0); // only in the report style
    EXPECT_EQ(form->Item(0).Fields[0], names().first());
    EXPECT_EQ(names().indexOf(QStringLiteral("EMP")), emp);
    form->btnReport->click();
    EXPECT_EQ(OptOVIcon, 4);
    EXPECT_EQ(form->lvObject->currentWidget(), form->lvReport);

    form->btnCloseDBTree->click();
    EXPECT_FALSE(form->pnlDBTree->isVisible());
    EXPECT_EQ(form->btnShowTree->toolTip(), QStringLiteral("オブジェクト・ツリーを表示"));
    form->btnShowTree->click();
    EXPECT_TRUE(form->pnlDBTree->isVisible());
    EXPECT_EQ(form->btnShowTree->toolTip(), QStringLiteral("オブジェクト・ツリーを非表示"));
}

// Closing the browser asks the other windows first, so that an SQL editor asks about
// its pending grid edits before the session's transaction is settled; a window that
// stays open (its question cancelled) keeps the browser and the session. The windows
// close only after the transaction question: its Cancel leaves them all open.
TEST_F(BrowserLifecycle, OtherWindowsAreAskedBeforeTheTransactionIsSettled)
{
    REQUIRE_SERVER();
    open();
    execQuietly(QStringLiteral("DROP TABLE BR_ORDER"));
    sql(QStringLiteral("CREATE TABLE BR_ORDER (ID NUMBER)"));
    sql(QStringLiteral("INSERT INTO BR_ORDER VALUES (1)"));
    ChangeStatementCount = 1;
    OptLogOffType = 2;
    QStringList order;
    bool childrenClose = false;
    zelvar::browser::browserHooks().queryCloseChildWindows = [&] {
        order << QStringLiteral("asked");
        return childrenClose;
    };
    zelvar::browser::browserHooks().closeChildWindows = [&] {
        order << QStringLiteral("closed");
        return true;
    };
    messages.setAnswer(zelvar::platform::IDYES);
    EXPECT_FALSE(form->close());
    EXPECT_EQ(order, QStringList{QStringLiteral("asked")});
    EXPECT_TRUE(messages.shown.isEmpty()) << "the transaction question came before the windows";
    EXPECT_TRUE(dm->DB->Connected());
    EXPECT_TRUE(dm->DB->InTransaction());

    // Cancel on the transaction question: no window was closed.
    childrenClose = true;
    order.clear();
    messages.setAnswer(zelvar::platform::IDCANCEL);
    EXPECT_FALSE(form->close());
    EXPECT_EQ(order, QStringList{QStringLiteral("asked")});
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(dm->DB->Connected());
    EXPECT_TRUE(dm->DB->InTransaction());

    order.clear();
    messages.shown.clear();
    messages.setAnswer(zelvar::platform::IDYES);
    EXPECT_TRUE(form->close());
    EXPECT_EQ(order, QStringList({QStringLiteral("asked"), QStringLiteral("closed")}));
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].text,
              QStringLiteral("トランザクションの実行中です！\r\nデータを保存しますか？"));
    EXPECT_FALSE(dm->DB->Connected());
    // The closed browser is no longer the browser: the next connect makes a new one.
    EXPECT_EQ(frmObjectList.data(), nullptr);
    delete form.data();
    ASSERT_TRUE(ConnectDatabase());
    sql(QStringLiteral("DROP TABLE BR_ORDER")); // other tests list the BR_ tables
}
