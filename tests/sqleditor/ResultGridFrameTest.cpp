// The result grid frame against the embedded server: lazy filling, record commands,
// edits kept as cached changes until commit or rollback, and the events they log.
#include "core/SessionFixture.h"

#include "components/DBSearch.h"
#include "components/DBVGrid.h"
#include "core/SettingsOutput.h"
#include "oci/OCIErrors.h"
#include "shell/CommonFrameDBGrid.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <thread>

using namespace zelvar::test;

namespace {

// Runs the result grid frame on a real table of 250 rows and checks the widgets, the event log and
// what the server holds. SetUp() rebuilds and commits the table before it creates the frame, so a
// test starts from known names. Tests then open a query, act through buttons or frame methods, and
// compare. Edits stay in the test's own session until a commit, so serverNames() reads through a
// second session, where uncommitted work still shows the old names.
class ResultGridFrameTest : public SessionFixture {
protected:
    void SetUp() override
    {
        SessionFixture::SetUp();
        // A failed or skipped base set-up does not stop this method by itself. Leaving here keeps
        // it off a session that may not exist; frame then stays null, and reset() in TearDown()
        // has nothing to delete.
        if (HasFatalFailure() || IsSkipped()) return;
        try {
            // TearDown() does not drop the table, so one may be left from an earlier test. If
            // there is none, the drop fails and the error is swallowed; a table that could not be
            // dropped makes the CREATE below fail instead.
            sql(QStringLiteral("DROP TABLE RG_T"));
        } catch (const EDatabaseError&) {
        }
        sql(QStringLiteral("CREATE TABLE RG_T (ID NUMBER(5) PRIMARY KEY, NAME VARCHAR2(20) NOT NULL)"));
        // One arg() call replaces both %1 markers: i = 7 gives VALUES (7, 'n7').
        for (int i = 1; i <= rows; ++i)
            sql(QStringLiteral("INSERT INTO RG_T VALUES (%1, 'n%1')").arg(i));
        // Without this commit the second session would see no rows, and a rollback in a test would
        // take the test data with it.
        dm->DB->Commit();
        OptAutoCommit = false;
        frame = std::make_unique<TDBGridFrame>();
        frame->resize(600, 400);
        frame->show();
    }
    void TearDown() override
    {
        // The frame and its query must go before the base fixture is torn down. Left to the
        // member's destructor, they would outlive TearDown().
        frame.reset();
        SessionFixture::TearDown();
    }
    // Sorting by ID makes record number, ID and name agree: record 120 is ID 120 with name n120.
    // Tests that pass another query keep the same order.
    void open(const QString& text = QStringLiteral("SELECT * FROM RG_T ORDER BY ID"))
    {
        frame->qyTableView->SQL.SetText(text);
        frame->qyTableView->Open();
    }
    // The names as another session sees them.
    QStringList serverNames()
    {
        // A fresh session on each call sees committed rows only. The list is in ID order, so while
        // no row is missing ID n stands at index n - 1.
        auto other = openSession(QStringLiteral("RG_VIEW"), appLogon());
        auto q = queryOn(other.get(), QStringLiteral("SELECT NAME FROM RG_T ORDER BY ID"));
        QStringList out;
        for (q->Open(); !q->Eof(); q->Next())
            out << q->Fields(0)->AsString();
        return out;
    }
    QStringList expectedNames(int count) const
    {
        QStringList out;
        for (int i = 1; i <= count; ++i)
            out << QStringLiteral("n%1").arg(i);
        return out;
    }
    TField* name() const { return frame->qyTableView->FieldByName(QStringLiteral("NAME")); }

    // More than two rowsets of 100, so opening the query cannot fetch everything: the rows come as
    // 100, 100 and 50.
    static constexpr int rows = 250;
    std::unique_ptr<TDBGridFrame> frame;
};

} // namespace

TEST_F(ResultGridFrameTest, SelectFillsTheGridOneRowsetAtATime)
{
    open();
    TOCIQuery* q = frame->qyTableView;
    EXPECT_EQ(q->FetchParams.RowsetSize, 100);
    EXPECT_LE(q->RowsFetched(), 100);
    EXPECT_FALSE(q->AllFetched());
    EXPECT_EQ(frame->InpRecNo->value(), 1);
    EXPECT_GT(frame->DBGrid->RowCount(), 1);

    // Going to the last record forces the remaining rowsets in, so only now is RecordCount()
    // compared with the full 250.
    frame->btnLast->click();
    EXPECT_TRUE(q->AllFetched());
    EXPECT_EQ(q->RecordCount(), rows);
    EXPECT_EQ(frame->InpRecNo->value(), rows);
    frame->btnPrior->click();
    EXPECT_EQ(frame->InpRecNo->value(), rows - 1);
    frame->btnFirst->click();
    frame->btnNext->click();
    EXPECT_EQ(q->RecNo(), 2);

    // A record number of 0 goes to the first record; Enter moves to the number typed.
    frame->InpRecNo->setValue(0);
    frame->InpRecNoKeyPress();
    EXPECT_EQ(q->RecNo(), 1);
    // Record 120 lies beyond the first rowset, but the jump to the last record has already fetched
    // it.
    frame->InpRecNo->setValue(120);
    frame->InpRecNoKeyPress();
    EXPECT_EQ(name()->AsString(), QStringLiteral("n120"));
}

TEST_F(ResultGridFrameTest, OpeningOnAWorkerThreadLeavesTheWidgetsToTheGuiThread)
{
    // Long calls run beside the break dialog: the record number follows once back.
    frame->qyTableView->SQL.SetText(QStringLiteral("SELECT * FROM RG_T ORDER BY ID"));
    std::thread worker([this] { frame->qyTableView->Open(); });
    // join() blocks the GUI thread without running its event loop, so the update of the record
    // number is still waiting when the worker has ended. The box shows 0 until processEvents()
    // delivers it.
    worker.join();
    EXPECT_EQ(frame->InpRecNo->value(), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(frame->InpRecNo->value(), 1);
}

TEST_F(ResultGridFrameTest, CommandsOnAClosedQueryDoNothing)
{
    // The query has never been opened here. The move, commit and rollback commands must all return
    // without recording a command or logging an event.
    frame->MoveRecord(3);
    frame->MoveRecord(5);
    frame->CommitTransaction();
    frame->RollbackTransaction();
    EXPECT_TRUE(frame->LastRecordCommand.isEmpty());
    EXPECT_TRUE(EventLogLines.isEmpty());
}

TEST_F(ResultGridFrameTest, EditIsCachedUntilCommitThenReachesTheServer)
{
    open();
    TOCIQuery* q = frame->qyTableView;
    // Moves to record 2, which is why the expected list is changed at index 1 further down.
    q->Next();
    q->Edit();
    name()->SetAsString(QStringLiteral("changed"));
    q->Post();
    EXPECT_TRUE(q->UpdatesPending());
    // Post() has only filled the cache, so the other session still reads n2 for this row.
    EXPECT_EQ(serverNames(), expectedNames(rows));

    frame->CommitTransaction();
    EXPECT_FALSE(q->UpdatesPending());
    QStringList expected = expectedNames(rows);
    expected[1] = QStringLiteral("changed");
    EXPECT_EQ(serverNames(), expected);
    // Field 1 of the event is 0 for a success and 2 in the failed commit test; field 2 names the
    // command and field 4 holds the message.
    EXPECT_EQ(newestEvent().value(1), QStringLiteral("0"));
    EXPECT_EQ(newestEvent().value(2), QStringLiteral("COMMIT"));
    EXPECT_EQ(newestEvent().value(4), QStringLiteral("データベースのトランザクションを COMMIT しました。"));
}

TEST_F(ResultGridFrameTest, RollbackThrowsTheEditsAway)
{
    open();
    TOCIQuery* q = frame->qyTableView;
    q->Edit();
    name()->SetAsString(QStringLiteral("gone"));
    q->Post();
    // The edit was on record 1 and the delete takes record 2, so the rollback has to undo both
    // kinds of cached change.
    q->Next();
    q->Delete();
    frame->RollbackTransaction();
    EXPECT_FALSE(q->UpdatesPending());
    // The test does not reopen the query: the names must be back in the frame's own query after
    // the rollback, not just on the server.
    q->First();
    EXPECT_EQ(name()->AsString(), QStringLiteral("n1"));
    q->Next();
    EXPECT_EQ(name()->AsString(), QStringLiteral("n2"));
    EXPECT_EQ(newestEvent().value(2), QStringLiteral("ROLLBACK"));
    EXPECT_EQ(newestEvent().value(4), QStringLiteral("データベースのトランザクションを ROLLBACK しました。"));
    EXPECT_EQ(serverNames(), expectedNames(rows));

    // Nothing pending: no event.
    EventLogLines.clear();
    frame->RollbackTransaction();
    EXPECT_TRUE(EventLogLines.isEmpty());
}

TEST_F(ResultGridFrameTest, AFailedCommitIsReportedAndItsChangesCancelled)
{
    open();
    TOCIQuery* q = frame->qyTableView;
    q->Append();
    q->FieldByName(QStringLiteral("ID"))->SetAsInteger(1); // primary key taken
    name()->SetAsString(QStringLiteral("dup"));
    // The duplicate key passes here because the row goes only into the cache. The server refuses
    // it when the commit sends it.
    q->Post();
    frame->CommitTransaction();
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].caption, QStringLiteral("Oracle  Error"));
    EXPECT_EQ(messages.shown[0].icon(), zelvar::platform::MB_ICONWARNING);
    EXPECT_EQ(newestEvent().value(1), QStringLiteral("2"));
    EXPECT_EQ(newestEvent().value(2), QStringLiteral("COMMIT"));
    EXPECT_TRUE(newestEvent().value(4).contains(QStringLiteral("ORA-")));
    // The refused row must leave the cache, or the next commit would send it again and fail in the
    // same way.
    EXPECT_FALSE(q->UpdatesPending());
    EXPECT_EQ(serverNames(), expectedNames(rows));
}

TEST_F(ResultGridFrameTest, InsertFromTheFrameLogsWhenPosted)
{
    frame->SetTableName(QStringLiteral("RG_T"));
    frame->SetOwnerName(owner());
    open(QStringLiteral("SELECT * FROM RG_T WHERE ID < 3 ORDER BY ID"));
    frame->btnInsert->click();
    // The click only starts the insert and notes the command; the event is looked for after
    // Post().
    EXPECT_EQ(frame->LastRecordCommand, QStringLiteral("INSERT"));
    EXPECT_EQ(frame->qyTableView->State(), dsInsert);
    frame->qyTableView->FieldByName(QStringLiteral("ID"))->SetAsInteger(900);
    name()->SetAsString(QStringLiteral("new"));
    frame->qyTableView->Post();
    EXPECT_EQ(newestEvent().value(2), QStringLiteral("INSERT"));
    EXPECT_EQ(newestEvent().value(4), QStringLiteral("正常終了 (RG_T)"));
    frame->CommitTransaction();
    // ID 900 sorts after the 250 original rows, so the new name comes last.
    EXPECT_EQ(serverNames().last(), QStringLiteral("new"));
}

TEST_F(ResultGridFrameTest, DeletingBookmarkedRowsAsksOnceAndDeletesAll)
{
    frame->SetOwnerName(owner());
    open(QStringLiteral("SELECT * FROM RG_T WHERE ID <= 5 ORDER BY ID"));
    TOCIQuery* q = frame->qyTableView;
    for (int recNo : {2, 3, 5}) {
        q->SetRecNo(recNo);
        frame->DBGrid->SelectedRows()->SetCurrentRowSelected(true);
    }
    // Answering No must keep all five records and still clear the bookmarks, which is why the same
    // rows are marked again for the second attempt.
    messages.setAnswer(zelvar::platform::IDNO);
    frame->btnDelete->click();
    EXPECT_EQ(q->RecordCount(), 5);
    EXPECT_EQ(frame->DBGrid->SelectedRows()->Count(), 0);

    for (int recNo : {2, 3, 5}) {
        q->SetRecNo(recNo);
        frame->DBGrid->SelectedRows()->SetCurrentRowSelected(true);
    }
    messages.shown.clear();
    messages.setAnswer(zelvar::platform::IDYES);
    frame->btnDelete->click();
    // Three rows are marked, but a single question is expected for all of them.
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].text, QStringLiteral("レコードを削除してもよいですか？"));
    EXPECT_EQ(newestEvent().value(2), QStringLiteral("行削除(DELETE)"));
    // Only the owner was set on this frame, so the brackets hold the owner. The insert test also
    // sets a table name and gets RG_T there.
    EXPECT_EQ(newestEvent().value(4), QStringLiteral("正常終了 (%1)").arg(owner()));
    frame->CommitTransaction();
    QStringList expected = expectedNames(rows);
    // Removing from the back keeps the earlier indexes valid: 4, 2 and 1 stand for IDs 5, 3 and 2.
    expected.removeAt(4);
    expected.removeAt(2);
    expected.removeAt(1);
    EXPECT_EQ(serverNames(), expected);

    // No selection: nothing is asked.
    messages.shown.clear();
    frame->btnDelete->click();
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_F(ResultGridFrameTest, WithAutoCommitEveryPostGoesToTheDatabaseAtOnce)
{
    // The option is on only while ApplyGridSettings() reads it. The direct posting below therefore
    // comes from what the frame took over, and the global is off again for whatever follows.
    OptAutoCommit = true;
    TDBGridFrame::ApplyGridSettings(frame.get());
    OptAutoCommit = false;
    open();
    frame->qyTableView->Edit();
    name()->SetAsString(QStringLiteral("direct"));
    frame->qyTableView->Post();
    EXPECT_FALSE(frame->qyTableView->UpdatesPending());
    // The post has reached the server but is still inside this session's transaction. The commit
    // goes through the session and not the frame, and makes the row visible to serverNames().
    dm->DB->Commit();
    EXPECT_EQ(serverNames().first(), QStringLiteral("direct"));
}

TEST_F(ResultGridFrameTest, SetFieldNullClearsTheCurrentCell)
{
    open();
    // Column indexes start at 0 with ID, so 1 is NAME.
    frame->DBGrid->SetSelectedIndex(1);
    frame->SetFieldNull();
    EXPECT_EQ(frame->qyTableView->State(), dsEdit);
    EXPECT_TRUE(name()->IsNull());
    // NAME is NOT NULL in the table, so the emptied record is cancelled and not posted.
    frame->qyTableView->Cancel();
}

TEST_F(ResultGridFrameTest, MarkerTextReachesTheGrid)
{
    frame->InpMarker->setText(QStringLiteral("n1"));
    EXPECT_EQ(frame->DBGrid->MarkerText(), QStringLiteral("n1"));
    frame->btnClear->click();
    EXPECT_TRUE(frame->DBGrid->MarkerText().isEmpty());
}

TEST_F(ResultGridFrameTest, SearchOffersTheCurrentCellAndFindNextGoesOn)
{
    open();
    frame->DBGrid->SetSelectedIndex(1); // NAME, "n1"
    QString offered;
    // FindRecord() waits in the search dialog, so the timer has to be set before the call. It
    // fires in the dialog's event loop, notes the text offered, types another and presses OK.
    QTimer::singleShot(0, [&] {
        TDbsearchFrm* form = TDbsearchFrm::Instance();
        offered = form->InpLocateText->text();
        form->InpLocateText->setText(QStringLiteral("n2"));
        form->btnOk->click();
    });
    frame->FindRecord();
    EXPECT_EQ(offered, QStringLiteral("n1"));
    EXPECT_EQ(name()->AsString(), QStringLiteral("n2"));
    EXPECT_EQ(frame->InpRecNo->value(), 2);
    frame->FindNextRecord();
    // The search matches part of a name: after n2, the names n3 to n19 do not contain "n2", so the
    // next hit is n20 at record 20.
    EXPECT_EQ(name()->AsString(), QStringLiteral("n20"));
    EXPECT_EQ(frame->InpRecNo->value(), 20);
    // The scroll event is back after the search.
    frame->btnFirst->click();
    EXPECT_EQ(frame->InpRecNo->value(), 1);
}

TEST_F(ResultGridFrameTest, PointerOverTitlesAndTheIndicatorColumn)
{
    // The title's hint is this column comment, looked up for the owner and table set on the frame.
    sql(QStringLiteral("COMMENT ON COLUMN RG_T.NAME IS 'the name'"));
    frame->SetOwnerName(owner());
    frame->SetTableName(QStringLiteral("RG_T"));
    open();
    TVDBGrid* grid = frame->DBGrid;
    // The indicator column comes first and ID follows it, so NAME is one past the offset. Row 0 of
    // the grid is the title row and row 1 the first record.
    const int nameCol = grid->IndicatorOffset() + 1;
    frame->DBGridMouseMove(grid->CellRect(nameCol, 0).center());
    EXPECT_EQ(frame->GridHint(), QStringLiteral("the name"));
    frame->DBGridMouseMove(grid->CellRect(nameCol, 1).center());
    EXPECT_TRUE(frame->GridHint().isEmpty());

    frame->DBGridMouseDown(Qt::RightButton, grid->CellRect(nameCol, 1).center());
    EXPECT_FALSE(frame->IndicatorPopup->isVisible());
    frame->DBGridMouseDown(Qt::RightButton, grid->CellRect(0, 1).center());
    EXPECT_TRUE(frame->IndicatorPopup->isVisible());
    EXPECT_TRUE(frame->RecInsert1->isVisible());
    EXPECT_FALSE(frame->RecDelete1->isVisible());
    // The pop-up does not block the test and is still open here, so it is closed before the frame
    // is destroyed.
    frame->IndicatorPopup->hide();
}

TEST_F(ResultGridFrameTest, TypingOnAReadOnlyLogonWarns)
{
    ReadOnlyLogon = true;
    frame->DBGridKeyPress(QStringLiteral("a"));
    // Reset before the ASSERT, which leaves the test when it fails and would otherwise leave the
    // global flag on for later tests.
    ReadOnlyLogon = false;
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].text,
              QStringLiteral("読み取り専用でログインされています！\r\nデータを変更することはできません。"));
    // The same key on a writable logon adds no second warning, so the count stays at 1.
    frame->DBGridKeyPress(QStringLiteral("a"));
    EXPECT_EQ(messages.shown.size(), 1);
}
