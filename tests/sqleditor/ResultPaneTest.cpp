// The SQL editor's result pane on the embedded server: commit and rollback from the
// data-sheet toolbar with AutoCommit off, the transaction button, the button states,
// vertical mode, the toolbar toggles written to [Button], the pane toggle, the grid
// pop-up, printing of an empty result and the export tag of a query.
#include "SQLEditorFixture.h"

#include "components/DBVGrid.h"
#include "core/SettingsEditor.h"
#include "oci/OCIDataSet.h"
#include "platform/IniFile.h"
#include "shell/CommonFrameDBGrid.h"

#include <QFile>
#include <QMenu>

using namespace zelvar::test;

namespace {

// Checks the result pane through the editor's toolbar: which buttons a query enables, what they do
// to cached edits and the transaction, and which settings they store. A test runs a statement
// through the editor and then works on the pane's query, reached by query(). SetUp() turns
// AutoCommit off and commits three rows, 1 to 3, so edits wait in the cache for the commit or
// rollback button. Tool tips are compared as well, since they name what the next click will do and
// change with the state.
class ResultPaneTest : public SQLEditorFixture {
protected:
    void SetUp() override
    {
        // Saved and switched off ahead of the base set-up and the early return, so that TearDown()
        // has a true value to restore even when the test is skipped.
        savedAutoCommit_ = OptAutoCommit;
        OptAutoCommit = false;
        SQLEditorFixture::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        for (int i = 1; i <= 3; ++i)
            sql(QStringLiteral("INSERT INTO ED_T VALUES (%1)").arg(i));
        // Ends the transaction the inserts began; tests that check InTransaction() rely on
        // starting without one.
        dm->DB->Commit();
    }
    void TearDown() override
    {
        // The option is put back only after the base fixture is torn down, so it does not change
        // while the editor still exists.
        SQLEditorFixture::TearDown();
        OptAutoCommit = savedAutoCommit_;
    }
    TOCIQuery* query() const { return editor->ResultFrame->qyTableView; }
    // Posts a new value into the first record's first field. With AutoCommit off the value stays
    // in the cache, and the caller decides its fate with the commit or rollback button.
    void editFirst(int value)
    {
        query()->First();
        query()->Edit();
        query()->Fields(0)->SetAsInteger(value);
        query()->Post();
    }

private:
    bool savedAutoCommit_ = false;
};

} // namespace

TEST_F(ResultPaneTest, CommitWritesTheCachedEditAndRollbackThrowsItAway)
{
    run(QStringLiteral("SELECT N FROM ED_T ORDER BY N"));
    ASSERT_TRUE(query()->Active());
    EXPECT_TRUE(editor->btnCommit->isEnabled());
    editFirst(10);
    // The post has not written to the table yet, so no row holds 10.
    EXPECT_EQ(count(QStringLiteral("WHERE N = 10")), 0);
    editor->btnCommit->click();
    EXPECT_EQ(count(QStringLiteral("WHERE N = 10")), 1);
    EXPECT_EQ(newestEvent().value(2), QStringLiteral("COMMIT"));
    EXPECT_EQ(newestEvent().value(4), QStringLiteral("データベースのトランザクションを COMMIT しました。"));
    EXPECT_FALSE(dm->DB->InTransaction());

    // Emptied so that the newest event checked below cannot be the one from the commit.
    EventLogLines.clear();
    editFirst(20);
    editor->btnRollback->click();
    EXPECT_EQ(count(QStringLiteral("WHERE N = 20")), 0);
    EXPECT_FALSE(query()->UpdatesPending());
    EXPECT_EQ(newestEvent().value(2), QStringLiteral("ROLLBACK"));
}

TEST_F(ResultPaneTest, TheTransactionButtonCommitsAnOpenTransactionAndStartsNone)
{
    run(QStringLiteral("SELECT N FROM ED_T ORDER BY N"));
    // Puts the button up whatever its state was. setChecked() emits no clicked() signal, so the
    // click below is the first real press and takes the button down.
    editor->btnTransaction->setChecked(false);
    // Sent on the session directly and not through the editor, so a transaction is open that the
    // button did not start.
    sql(QStringLiteral("INSERT INTO ED_T VALUES (7)"));
    ASSERT_TRUE(dm->DB->InTransaction());
    editor->btnTransaction->click(); // goes down
    EXPECT_TRUE(editor->btnTransaction->isChecked());
    // Going down with a transaction open commits it and leaves none. A new one is started only
    // when none was open, as the last press in this test shows.
    EXPECT_FALSE(dm->DB->InTransaction());
    EXPECT_EQ(count(QStringLiteral("WHERE N = 7")), 1);
    EXPECT_TRUE(query()->CachedUpdates());
    EXPECT_EQ(editor->btnTransaction->toolTip(), QStringLiteral("トランザクションの終了"));
    // Without a transaction the button starts one.
    editor->btnTransaction->click(); // up
    // Cached updates follow the button: on while it is down, off once it is up.
    EXPECT_FALSE(query()->CachedUpdates());
    editor->btnTransaction->click(); // down again
    EXPECT_TRUE(dm->DB->InTransaction());
}

TEST_F(ResultPaneTest, ButtonStatesFollowTheQueryAndTheEditToggle)
{
    // No statement has run yet, so there is no result to turn or scroll.
    EXPECT_FALSE(editor->btnVertical->isEnabled());
    EXPECT_FALSE(editor->ResultFrame->pnlScrollButton->isEnabled());
    run(QStringLiteral("SELECT N FROM ED_T ORDER BY N"));
    EXPECT_TRUE(editor->btnVertical->isEnabled());
    EXPECT_TRUE(editor->btnEdit->isChecked());
    EXPECT_TRUE(editor->ResultFrame->btnInsert->isEnabled());
    EXPECT_FALSE(editor->ResultFrame->btnPrior->isEnabled()); // at the first record
    // The states must follow each move in the result, not just the opening of the query.
    query()->Next();
    EXPECT_TRUE(editor->ResultFrame->btnPrior->isEnabled());

    editor->btnEdit->click(); // records may no longer be edited
    EXPECT_FALSE(editor->btnEdit->isChecked());
    // The Tag property mirrors the button: 0 while it is up.
    EXPECT_EQ(editor->btnEdit->property("Tag").toInt(), 0);
    EXPECT_EQ(editor->btnEdit->toolTip(), QStringLiteral("レコード編集 可"));
    EXPECT_TRUE(editor->ResultGrid()->ReadOnly());
    EXPECT_FALSE(editor->btnCommit->isEnabled());
    EXPECT_FALSE(editor->ResultFrame->btnDelete->isEnabled());
    editor->btnEdit->click();
    EXPECT_FALSE(editor->ResultGrid()->ReadOnly());
    EXPECT_TRUE(editor->btnCommit->isEnabled());

    // with every post going to the server, there is nothing to commit from here
    OptAutoCommit = true;
    // Assigning the global option updates no button by itself, so the states are worked out again
    // by hand.
    editor->UpdateGridButtons();
    EXPECT_FALSE(editor->btnCommit->isEnabled());
}

TEST_F(ResultPaneTest, VerticalModeDisablesTheFitButtonsAndBackFitsToTheData)
{
    run(QStringLiteral("SELECT N FROM ED_T ORDER BY N"));
    editor->btnHeader->click();
    EXPECT_TRUE(OptSizeColToHeader);
    // The two fit buttons exclude each other and share one option: the header button sets it, the
    // data button clears it and releases the header button.
    editor->btnData->click();
    EXPECT_FALSE(OptSizeColToHeader);
    EXPECT_FALSE(editor->btnHeader->isChecked());
    editor->btnVertical->click();
    EXPECT_TRUE(editor->ResultGrid()->Vertical());
    EXPECT_FALSE(editor->btnData->isEnabled());
    EXPECT_FALSE(editor->btnHeader->isEnabled());
    editor->btnVertical->click();
    EXPECT_FALSE(editor->ResultGrid()->Vertical());
    EXPECT_TRUE(editor->btnData->isEnabled());
    EXPECT_TRUE(editor->btnHeader->isEnabled());
    // The data button was the last one pressed before vertical mode, and the trip there and back
    // must not change that choice.
    EXPECT_FALSE(OptSizeColToHeader);
}

TEST_F(ResultPaneTest, ToolbarTogglesAreWrittenAtOnce)
{
    const auto stored = [](const char* key) {
        // The file is opened anew on each call, so the check sees what was really written. A
        // missing key reads as false, so only a check for true proves a write; it comes before the
        // check for false.
        return TIniFile(ConfigFileName).ReadBool(QStringLiteral("Button"), QLatin1String(key), false);
    };
    // Taken while the second button row is hidden; showing that row must double the height.
    const int oneRow = editor->pnlButtons->height();
    editor->btnShowEditorButton->click();
    EXPECT_TRUE(stored("ShowEditorButton"));
    EXPECT_FALSE(editor->pnlEditorButton2->isHidden());
    EXPECT_EQ(editor->pnlButtons->height(), 2 * oneRow);
    EXPECT_EQ(editor->btnShowEditorButton->toolTip(), QStringLiteral("拡張ツール・バーを非表示"));
    editor->btnShowEditorButton->click();
    EXPECT_FALSE(stored("ShowEditorButton"));
    EXPECT_TRUE(editor->pnlEditorButton2->isHidden());
    EXPECT_EQ(editor->pnlButtons->height(), oneRow);

    // The starting state is read and not assumed, so the stored value and the tool tip are checked
    // against its opposite. If it was on, the click turns it off and the tip offers to enable it.
    const bool before = editor->btnDBMS_OUTPUT->isChecked();
    editor->btnDBMS_OUTPUT->click();
    EXPECT_EQ(stored("Dbms_Output"), !before);
    EXPECT_EQ(editor->btnDBMS_OUTPUT->toolTip(),
              before ? QStringLiteral("DBMS_OUTPUTを有効にする") : QStringLiteral("DBMS_OUTPUTを無効にする"));

    editor->btnDebug->click();
    EXPECT_TRUE(editor->DebugMode);
    EXPECT_EQ(editor->btnDebug->property("Tag").toInt(), 1);
    editor->btnDebug->click();
    EXPECT_FALSE(editor->DebugMode);
}

TEST_F(ResultPaneTest, ThePaneToggleHidesAndShowsTheResult)
{
    run(QStringLiteral("SELECT N FROM ED_T ORDER BY N"));
    EXPECT_TRUE(editor->btnResult->isChecked());
    EXPECT_EQ(editor->btnResult->toolTip(), QStringLiteral("結果ペインを非表示 (F6)"));
    editor->btnResult->click();
    // isHidden() tells whether the pane itself was hidden, whereas isVisible() would also depend
    // on its parent windows being shown.
    EXPECT_TRUE(editor->pnlGrid->isHidden());
    // With the pane gone the button must stay enabled, as the next click brings the pane back.
    EXPECT_TRUE(editor->btnResult->isEnabled());
    EXPECT_EQ(editor->btnResult->toolTip(), QStringLiteral("結果ペインを表示 (F6)"));
    editor->btnResult->click();
    EXPECT_FALSE(editor->pnlGrid->isHidden());
    // a query's result: data sheet and messages, no plan
    EXPECT_TRUE(editor->PageResult->isTabVisible(0));
    EXPECT_FALSE(editor->PageResult->isTabVisible(1));
    EXPECT_TRUE(editor->PageResult->isTabVisible(2));
}

TEST_F(ResultPaneTest, GridPopupOffersFindAndNullOnlyWithoutARange)
{
    run(QStringLiteral("SELECT N FROM ED_T ORDER BY N"));
    editor->ResultGrid()->setFocus();
    // Calls the handler that sets up the menu items directly, so the test needs no mouse click on
    // the grid.
    editor->GridPopupPopup();
    EXPECT_TRUE(editor->DoNull2->isVisible());
    EXPECT_FALSE(editor->Cut2->isVisible());
    // Find and set-to-null work on one cell, so both items must go while a range is selected.
    editor->ResultGrid()->SelectAllCells();
    editor->GridPopupPopup();
    EXPECT_FALSE(editor->DoNull2->isVisible());
    EXPECT_FALSE(editor->RecFind2->isVisible());
    // The range is dropped first, so that the null goes into the current cell.
    editor->ResultGrid()->UnselectAllCells();
    editor->DoNull2Click();
    EXPECT_TRUE(query()->Fields(0)->IsNull());
    ReadOnlyLogon = true;
    editor->GridPopupPopup();
    EXPECT_FALSE(editor->Print2->isEnabled());
}

TEST_F(ResultPaneTest, PrintingAnEmptyResultSaysThereIsNothing)
{
    // The table holds 1 to 3, so the query succeeds with no rows: a result is open but has nothing
    // to print.
    run(QStringLiteral("SELECT N FROM ED_T WHERE N < 0"));
    editor->btnPrintClick(true);
    // The whole list is compared, so a second error message would fail the test too.
    EXPECT_EQ(shown(QStringLiteral("エラー")), QStringList{QStringLiteral("印刷できるものはありません。")});
}

TEST_F(ResultPaneTest, ExportTagWritesTheSecondXmlLayout)
{
    const QString file = folder.file(QStringLiteral("OUT.XML"));
    // The export is asked for in a comment after the query: the tag on one line and the target
    // file on the next.
    run(QStringLiteral("SELECT N FROM ED_T ORDER BY N\n/*\n[ExportXML2]\n%1\n*/").arg(file));
    QFile xml(file);
    ASSERT_TRUE(xml.open(QIODevice::ReadOnly));
    const QByteArray text = xml.readAll();
    EXPECT_TRUE(text.contains("<QUERY>"));
    EXPECT_TRUE(text.contains("<REC"));
    EXPECT_TRUE(text.contains("<COLUMN"));
    // One record element for each of the three rows. Closing tags are not counted, because they
    // have a slash after the bracket.
    EXPECT_EQ(text.count("<REC"), 3);
}
