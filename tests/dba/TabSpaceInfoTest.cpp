// The tablespace window and its dialogs on the embedded server, as SYSTEM.
#include "LayoutCheck.h"
#include "MessageRecorder.h"
#include "TestSupport.h"
#include "oci/PackFixture.h"

#include "components/ListViewEx.h"
#include "components/NumberEdit.h"
#include "core/DataModule.h"
#include "core/EventLog.h"
#include "core/RecordLists.h"
#include "core/Settings.h"
#include "core/SettingsOutput.h"
#include "core/SettingsValues.h"
#include "core/StatementExec.h"
#include "dba/CreateDataFile.h"
#include "dba/CreateTabSpace.h"
#include "dba/TabSpaceInfo.h"
#include "grid/Wextable.h"
#include "grid/WextableEdit.h"
#include "shell/WindowOpeners.h"

#include <QComboBox>
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace zelvar;

namespace {

// Shared ground for the tests below. Set-up points the global settings at a temporary folder and
// logs on; a test creates its tablespaces, opens the window or a dialog, calls its handlers
// directly, and compares what the lists show with what the dictionary says. The tablespace names
// TSW_A and TSW_B are fixed because tear-down drops exactly these two, so a test that needs
// another name must drop it itself. Message boxes are answered by the recorder, with Yes unless a
// test changes the answer.
class TabSpaceInfoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Stands before anything global is touched. Where it ends the set-up early, savedBase_ is
        // still null, and tear-down uses that to leave BaseFolder as it was.
        REQUIRE_SERVER();
        savedBase_ = BaseFolder;
        BaseFolder = folder_.path() + QStringLiteral("/");
        CurrentUser = test::dbaLogon().user;
        CurrentPassword = test::dbaLogon().password;
        CurrentServer = QStringLiteral("<LOCAL>");
        CurrentConnectMode = QStringLiteral("Normal");
        ReadOnlyLogon = false;
        OptSaveWinInfo = false;
        // Unit 0 shows sizes in megabytes with three decimals, which the expected texts such as
        // "10.000" count on.
        OptSizeUnit = 0;
        dm = std::make_unique<TdmMain>();
        // The logon globals above and the data module are in place before this call. Being an
        // ASSERT, a failed logon also keeps the test body from running.
        ASSERT_TRUE(ConnectDatabase());
        dba::registerStorageDialogs();
        EventLogLines.clear();
    }
    void TearDown() override
    {
        // The window goes before the data module and before the drops. The pointer is null when
        // the test never opened a window or the window has already deleted itself, and deleting
        // null does nothing.
        delete window.data();
        // Most tests create one of the two or neither, so a DROP may well fail. The result is
        // ignored on purpose, and the recorder is released after the loop so that it is still
        // there to answer a box raised by such a failure.
        for (const char* ts : {"TSW_A", "TSW_B"})
            ExecuteStatements(
                {QStringLiteral("DROP TABLESPACE %1 INCLUDING CONTENTS").arg(QLatin1String(ts))},
                QStringLiteral("test"), -1);
        messages.reset();
        dm.reset();
        // A test may end with the read-only flag set; it is global and would otherwise reach the
        // next test.
        ReadOnlyLogon = false;
        shell::unregisterWindowClass(QStringLiteral("TfrmCreateTabSpace"));
        shell::unregisterWindowClass(QStringLiteral("TfrmCreateDataFile"));
        if (!savedBase_.isNull()) BaseFolder = savedBase_;
    }
    // Tablespaces a test wants in the list from the start must be created before this call; later
    // ones need a refresh. The window is held by a QPointer, not owned: tear-down deletes it, or
    // it deletes itself on closing.
    void open()
    {
        window = new TfrmTabSpaceInfo();
        window->resize(1100, 600);
        window->show();
        QApplication::processEvents();
    }
    // For statements a test depends on. The ASSERT leaves run() alone, not the calling test: the
    // failure is recorded and the test goes on with its next line.
    void run(const QString& sql)
    {
        ASSERT_TRUE(ExecuteStatements({sql}, QStringLiteral("test"), -1)) << sql.toStdString();
    }
    // Finds the first top-level item whose text in the column matches exactly, or null. The tests
    // look a row up again after each command rather than keep the item, since a rebuilt list would
    // leave the old pointer dangling.
    static QTreeWidgetItem* row(QTreeWidget* list, const QString& caption, int column = 0)
    {
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->text(column) == caption) return list->topLevelItem(i);
        return nullptr;
    }
    // Asks the server directly, so that a check does not rest on what the window shows. Gives the
    // first column of the first row as text, or a null string when there is no row; a numeric
    // expectation is therefore written as a string, such as "2".
    QString one(const QString& sql)
    {
        auto q = core::newSessionQuery();
        q->SQL.SetText(sql);
        q->Open();
        return q->Eof() ? QString() : q->Fields(0)->AsString();
    }
    // Replaces the selection; an empty list of captions just clears it. Captions are looked up in
    // column 0, and one that is not found is passed over silently, so a mistyped name leaves a
    // command with nothing to work on.
    void select(QTreeWidget* list, const QStringList& captions)
    {
        list->clearSelection();
        for (const QString& c : captions)
            if (QTreeWidgetItem* r = row(list, c)) r->setSelected(true);
    }

    QTemporaryDir folder_;
    QString savedBase_;
    std::unique_ptr<TdmMain> dm;
    // Built with the fixture, before SetUp runs, so boxes raised while logging on are answered as
    // well.
    std::unique_ptr<test::MessageRecorder> messages =
        std::make_unique<test::MessageRecorder>(platform::IDYES);
    // Becomes null by itself when the window is deleted, which lets a test check that closing
    // really freed it and keeps tear-down from deleting it twice.
    QPointer<TfrmTabSpaceInfo> window;
};

} // namespace

TEST_F(TabSpaceInfoTest, ListsATablespaceWithItsFilesSizesAndGauge)
{
    // Two files, so that the size column has something to add up: 6 MB + 4 MB must show as 10.000
    // in the tablespace's row.
    run(QStringLiteral(
        "CREATE TABLESPACE TSW_A DATAFILE '/data/tsw_a1.dbf' SIZE 6M, '/data/tsw_a2.dbf' SIZE 4M"));
    open();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("表領域管理 - SYSTEM"));
    QTreeWidgetItem* ts = row(window->lvTblSpace, QStringLiteral("TSW_A"));
    ASSERT_NE(ts, nullptr);
    EXPECT_EQ(ts->text(1), QStringLiteral("PERMANENT"));
    EXPECT_EQ(ts->text(3), QStringLiteral("10.000"));
    EXPECT_EQ(ts->text(6), QStringLiteral("ONLINE"));
    // The gauge is painted from the value under its own role, while the text sits beside it in the
    // same cell. Both must carry the same percentage or the bar would contradict the number.
    EXPECT_EQ(ts->data(5, dba::UsageGaugeDelegate::GaugeRole).toInt(), ts->text(5).toInt());
    // the other pages are read when first shown
    EXPECT_FALSE(window->FLoaded[2]);
    // Changing the page is itself what triggers the load, and the load is finished when the call
    // returns: the flag and the rows are checked with no event processing in between.
    window->pcTabSpace->setCurrentIndex(2);
    EXPECT_TRUE(window->FLoaded[2]);
    QTreeWidgetItem* f1 = row(window->lvDataFile, QStringLiteral("/data/tsw_a1.dbf"), 1);
    ASSERT_NE(f1, nullptr);
    EXPECT_EQ(f1->text(3), QStringLiteral("6.000"));
    EXPECT_EQ(f1->text(0).size(), 10); // the file ID right-aligned, so that the order is numeric
    EXPECT_NE(row(window->lvDataFile, QStringLiteral("/data/tsw_a2.dbf"), 1), nullptr);
    EXPECT_FALSE(window->lvFileIO->isHidden());
    // Compared with the server's own count, not a fixed number, because the database has files of
    // its own besides the two made here.
    EXPECT_EQ(QString::number(window->lvFileIO->topLevelItemCount()),
              one(QStringLiteral("SELECT COUNT(*) FROM V$DATAFILE")));
    window->pcTabSpace->setCurrentIndex(3);
    EXPECT_NE(row(window->lvDirectory, QStringLiteral("DATA_PUMP_DIR")), nullptr);
    EXPECT_TRUE(window->cmbSize->isHidden());

    // a file added and resized shows after a refresh
    run(QStringLiteral("ALTER TABLESPACE TSW_A ADD DATAFILE '/data/tsw_a3.dbf' SIZE 1M"));
    // The expected total counts the size after the resize, not the 1 MB the file was added with: 6
    // + 4 + 3 = 13 MB.
    run(QStringLiteral("ALTER DATABASE DATAFILE '/data/tsw_a3.dbf' RESIZE 3M"));
    window->pcTabSpace->setCurrentIndex(0);
    window->btnRefreshClick();
    EXPECT_EQ(row(window->lvTblSpace, QStringLiteral("TSW_A"))->text(3), QStringLiteral("13.000"));
}

TEST_F(TabSpaceInfoTest, SizeUnitRebuildsFromTheStoredRecords)
{
    open();
    ASSERT_FALSE(TablespaceUsageList.isEmpty());
    // a record changed in memory only: what the list shows comes from the records, not a query
    TablespaceUsageList[0].Size = 2048.0 * 1024;
    const QString name = TablespaceUsageList[0].TablespaceName;
    window->cmbSize->setCurrentIndex(1);
    // Setting the index in code does not open and close the drop-down, so the close-up handler is
    // called by hand; it takes over the unit and refills the list.
    window->cmbSizeCloseUp();
    EXPECT_EQ(OptSizeUnit, 1);
    // The record was set to 2048 * 1024 bytes, which is 2048.000 in kilobytes here and 2.000 in
    // megabytes below. A fresh query would bring back the tablespace's real size and fail both
    // checks.
    EXPECT_EQ(row(window->lvTblSpace, name)->text(3), QStringLiteral("2048.000"));
    window->cmbSize->setCurrentIndex(0);
    window->cmbSizeCloseUp();
    EXPECT_EQ(row(window->lvTblSpace, name)->text(3), QStringLiteral("2.000"));
    OptSizeUnit = 0;
}

// The commands work on the selected rows, and the list is read anew afterwards, so the selection
// is made again before each one and the state is taken from a freshly looked-up row.
TEST_F(TabSpaceInfoTest, StateCommandsOnTheSelectedTablespaces)
{
    run(QStringLiteral("CREATE TABLESPACE TSW_A DATAFILE '/data/tsw_a1.dbf' SIZE 1M"));
    run(QStringLiteral("CREATE TABLESPACE TSW_B DATAFILE '/data/tsw_b1.dbf' SIZE 1M"));
    open();
    select(window->lvTblSpace, {QStringLiteral("TSW_A")});
    window->TablespaceOffline(1);
    EXPECT_EQ(row(window->lvTblSpace, QStringLiteral("TSW_A"))->text(6), QStringLiteral("OFFLINE"));
    select(window->lvTblSpace, {QStringLiteral("TSW_A")});
    window->TablespaceOnline();
    select(window->lvTblSpace, {QStringLiteral("TSW_A")});
    window->TablespaceReadOnly();
    EXPECT_EQ(row(window->lvTblSpace, QStringLiteral("TSW_A"))->text(6), QStringLiteral("READ ONLY"));
    select(window->lvTblSpace, {QStringLiteral("TSW_A")});
    window->TablespaceWritable();
    EXPECT_EQ(row(window->lvTblSpace, QStringLiteral("TSW_A"))->text(6), QStringLiteral("ONLINE"));
    // a No answer changes nothing
    messages->setAnswer(platform::IDNO);
    select(window->lvTblSpace, {QStringLiteral("TSW_A")});
    // The answer stays No until it is set again, so it also holds for the backup commands below
    // and has to be turned back to Yes before the data file goes offline.
    window->TablespaceReadOnly();
    EXPECT_EQ(row(window->lvTblSpace, QStringLiteral("TSW_A"))->text(6), QStringLiteral("ONLINE"));

    // backup begins on three tablespaces; TEMP refuses, the others begin all the same
    select(window->lvTblSpace, {QStringLiteral("TSW_A"), QStringLiteral("TEMP"), QStringLiteral("TSW_B")});
    // Cleared so that the count after the command covers its own boxes alone. Exactly one is
    // expected: the refusal for TEMP. A confirmation question would make it two.
    messages->shown.clear();
    window->TablespaceBackup(1);
    EXPECT_EQ(messages->shown.size(), 1); // the one failure, shown by the statement runner
    // Each of the two tablespaces has a single file, so two active rows mean both began, TSW_B
    // included although it was selected together with the refused TEMP.
    EXPECT_EQ(
        one(QStringLiteral("SELECT COUNT(*) FROM V$BACKUP B, DBA_DATA_FILES D WHERE B.FILE# = D.FILE_ID "
                           "AND B.STATUS = 'ACTIVE' AND D.TABLESPACE_NAME IN ('TSW_A', 'TSW_B')")),
        QStringLiteral("2"));
    window->TablespaceBackup(2);
    // Counted over the whole database, not just the two tablespaces, so no file may be left in
    // backup mode.
    EXPECT_EQ(one(QStringLiteral("SELECT COUNT(*) FROM V$BACKUP WHERE STATUS = 'ACTIVE'")),
              QStringLiteral("0"));

    // data files offline and online from their page
    window->pcTabSpace->setCurrentIndex(2);
    // Column 0 of this list holds the file ID, so select() cannot find a file by its path. It is
    // used only to clear the selection, and the row is then looked up in column 1.
    select(window->lvDataFile, {});
    row(window->lvDataFile, QStringLiteral("/data/tsw_b1.dbf"), 1)->setSelected(true);
    messages->setAnswer(platform::IDYES);
    window->DatafileOnline(false);
    EXPECT_EQ(one(QStringLiteral("SELECT STATUS FROM V$DATAFILE WHERE NAME = '/data/tsw_b1.dbf'")),
              QStringLiteral("OFFLINE"));
}

// Drops are steered by the names of the checked boxes which the drop dialog hands back. The test
// registers its own dialog under that name and changes the checked boxes from round to round.
TEST_F(TabSpaceInfoTest, DropReadsTheCheckedBoxesOfTheDropDialog)
{
    run(QStringLiteral("CREATE TABLESPACE TSW_A DATAFILE '/data/tsw_a1.dbf' SIZE 1M"));
    run(QStringLiteral("CREATE TABLESPACE TSW_B DATAFILE '/data/tsw_b1.dbf' SIZE 1M"));
    run(QStringLiteral("CREATE TABLE TSW_IN_A (ID NUMBER PRIMARY KEY) TABLESPACE TSW_A"));
    // This table has no TABLESPACE clause and so lies outside TSW_A, while its foreign key points
    // into it. That makes dropping the contents alone fail, and it is also why the table has to be
    // dropped separately at the end.
    run(QStringLiteral("CREATE TABLE TSW_REF_A (ID NUMBER REFERENCES TSW_IN_A(ID))"));
    // a stand-in of the drop dialog: it hands back the names of its checked boxes
    QStringList boxes;
    QList<shell::WindowArgs> calls;
    shell::WindowClass drop;
    // Holds boxes and calls by reference: a later change to boxes reaches the next click without
    // registering again, but the class must be unregistered before these locals go out of scope.
    drop.showModal = [&](const shell::WindowArgs& a) {
        calls << a;
        *a.editedLines = boxes;
        return 1;
    };
    shell::registerWindowClass(QStringLiteral("TfrmDropObjectDlg"), drop);
    // The delete command writes the dialog's choice into this global option, so its value is kept
    // before the first click and put back at the end.
    const bool savedIgnore = OptIgnoreDropErrors;
    auto count = [&](const char* ts) {
        return one(QStringLiteral("SELECT COUNT(*) FROM DBA_TABLESPACES WHERE TABLESPACE_NAME = '%1'")
                       .arg(QLatin1String(ts)));
    };
    open();

    // without its contents TSW_A cannot go; ignoring errors the drop goes on to TSW_B
    boxes = {QStringLiteral("cbDropError")};
    select(window->lvTblSpace, {QStringLiteral("TSW_A"), QStringLiteral("TSW_B")});
    window->btnDeleteClick();
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].typeCode, 40);
    // The flag is set here, with two tablespaces selected, and clear further down with one, even
    // though the option was left switched on in between: it does not follow the option.
    EXPECT_TRUE(calls[0].flag);
    EXPECT_TRUE(OptIgnoreDropErrors);
    // TSW_A comes first and fails because it holds a table, yet TSW_B is gone: the error did not
    // stop the loop.
    EXPECT_EQ(count("TSW_A"), QStringLiteral("1"));
    EXPECT_EQ(count("TSW_B"), QStringLiteral("0"));

    // contents alone are refused (a foreign key points in); with CASCADE CONSTRAINTS it goes
    window->btnRefreshClick();
    boxes = {QStringLiteral("cbCascade1")};
    select(window->lvTblSpace, {QStringLiteral("TSW_A")});
    window->btnDeleteClick();
    EXPECT_FALSE(calls.last().flag);
    // The option follows the box both ways. With cbDropError unchecked this time, the value left
    // on by the first round is switched off again.
    EXPECT_FALSE(OptIgnoreDropErrors);
    EXPECT_EQ(count("TSW_A"), QStringLiteral("1"));
    boxes = {QStringLiteral("cbCascade1"), QStringLiteral("cbCascade2")};
    // Clicked without selecting again, so this relies on the refused drop having left TSW_A
    // selected.
    window->btnDeleteClick();
    EXPECT_EQ(count("TSW_A"), QStringLiteral("0"));

    // The option and the registered class are global and outlive this test, and the class still
    // points at its local variables.
    OptIgnoreDropErrors = savedIgnore;
    shell::unregisterWindowClass(QStringLiteral("TfrmDropObjectDlg"));
    ExecuteStatements({QStringLiteral("DROP TABLE TSW_REF_A")}, QStringLiteral("test"), -1);
}

TEST_F(TabSpaceInfoTest, PopupAndButtonsFollowSelectionAndLogon)
{
    open();
    // Gives false both for a hidden action and for a name the menu does not have, so a mistyped
    // name would pass an EXPECT_FALSE unnoticed. The names checked for absence are therefore also
    // checked as visible elsewhere where the state allows it.
    auto visible = [](QMenu* menu, const char* name) {
        for (QAction* a : menu->actions())
            if (a->objectName() == QLatin1String(name)) return a->isVisible();
        return false;
    };
    select(window->lvTblSpace, {});
    // The menu is never opened here. PreparePopup sets the visibility of its actions from the
    // list's selection and the logon, and the actions can then be read directly.
    window->PreparePopup(window->TableSpacePopup, window->lvTblSpace);
    EXPECT_TRUE(visible(window->TableSpacePopup, "mNew"));
    EXPECT_TRUE(visible(window->TableSpacePopup, "mRefresh"));
    EXPECT_FALSE(visible(window->TableSpacePopup, "mEdit"));
    EXPECT_FALSE(visible(window->TableSpacePopup, "mOnline"));
    select(window->lvTblSpace, {QStringLiteral("USERS")});
    window->UpdateCommandButtons();
    EXPECT_TRUE(window->btnEditObject->isEnabled());
    window->PreparePopup(window->TableSpacePopup, window->lvTblSpace);
    for (const char* n : {"mEdit", "mCopy", "mOnline", "mReadOnly", "mAddDatafile", "mCoalesce", "mBackup",
                          "mSelectAll", "mCopyName"})
        EXPECT_TRUE(visible(window->TableSpacePopup, n)) << n;
    // the data file page: files of a tablespace named TEMP... are not copied or edited
    window->pcTabSpace->setCurrentIndex(2);
    select(window->lvDataFile, {});
    // Column 2 is the file's tablespace; the first file belonging to SYSTEM is taken.
    row(window->lvDataFile, QStringLiteral("SYSTEM"), 2)->setSelected(true);
    window->PreparePopup(window->DataFilePopup, window->lvDataFile);
    EXPECT_TRUE(visible(window->DataFilePopup, "mEdit"));

    // a read-only logon sees no changing command
    ReadOnlyLogon = true;
    window->pcTabSpace->setCurrentIndex(0);
    // The flag does not act by itself: buttons and menus follow it when UpdateCommandButtons and
    // PreparePopup run, so both are called again. USERS is selected as before, so that the logon
    // is the one difference.
    select(window->lvTblSpace, {QStringLiteral("USERS")});
    window->UpdateCommandButtons();
    for (QToolButton* b : {window->btnNew, window->btnCopyObject, window->btnEditObject, window->btnDelete})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    window->PreparePopup(window->TableSpacePopup, window->lvTblSpace);
    for (const char* n : {"mNew", "mEdit", "mCopy", "mDelete", "mOnline", "mOffline", "mReadOnly",
                          "mWritable", "mAddDatafile", "mCoalesce", "mBackup"})
        EXPECT_FALSE(visible(window->TableSpacePopup, n)) << n;
    // Commands that merely read stay available, which shows that the menu is filtered by command
    // and not hidden as a whole.
    for (const char* n : {"mRefresh", "mSelectAll", "mCopyName", "mCopyList"})
        EXPECT_TRUE(visible(window->TableSpacePopup, n)) << n;
}

TEST_F(TabSpaceInfoTest, TablespaceDialogCreatesAndEdits)
{
    TfrmCreateTabSpace dialog;
    dialog.SetMode(QStringLiteral("N"));
    // The dialog is not shown in this test, so its show handler is called by hand. The mode must
    // be set first, since the handler fills the fields by it.
    dialog.FormShow();
    // the first file follows the name, in the SYSTEM file's folder
    dialog.InpTabSpaceName->setText(QStringLiteral("TSW_A"));
    dialog.InpTabSpaceNameChange();
    // Cells takes column, then row. Row 0 is the title, so the first file is in row 1; columns 1
    // to 4 are the file name, size, growth step and maximum, the last three in megabytes.
    EXPECT_EQ(dialog.DataFileGrid->Cells(1, 1), QStringLiteral("/u01/app/oracle/oradata/zelvar/TSW_A.dbf"));
    // proposed as a statement can create it: 5 MB, growing by 1 MB without limit
    EXPECT_EQ(dialog.DataFileGrid->Cells(2, 1), QStringLiteral("5"));
    EXPECT_EQ(dialog.DataFileGrid->Cells(3, 1), QStringLiteral("1"));
    EXPECT_EQ(dialog.DataFileGrid->Cells(4, 1), QStringLiteral("UNLIMITED"));
    dialog.DataFileGrid->SetCells(1, 2, QStringLiteral("/data/tsw_a2.dbf"));
    dialog.DataFileGrid->SetCells(2, 2, QStringLiteral("2"));
    dialog.DataFileGrid->SetCells(3, 2, QStringLiteral("1"));
    dialog.DataFileGrid->SetCells(4, 2, QStringLiteral("20"));
    dialog.UpdateApplyButton();
    EXPECT_TRUE(dialog.btnAPPLY->isEnabled());
    dialog.btnAPPLYClick();
    EXPECT_EQ(dialog.Mode(), QStringLiteral("E"));
    // 7340032 bytes are 7 * 1048576: the proposed 5 MB of the first file and the 2 MB of the
    // second.
    EXPECT_EQ(one(QStringLiteral("SELECT SUM(BYTES) FROM DBA_DATA_FILES WHERE TABLESPACE_NAME = 'TSW_A'")),
              QStringLiteral("7340032"));
    // mode E shows the two files, their state and the stored objects; only the online box changed
    EXPECT_EQ(dialog.DataFileGrid->Cells(1, 2), QStringLiteral("/data/tsw_a2.dbf"));
    // 20 MB is ten times the file's 2 MB and so is shown as a number; the maximum of the unlimited
    // file lies far enough above its size to be shown as the word.
    EXPECT_EQ(dialog.DataFileGrid->Cells(4, 2), QStringLiteral("20"));
    EXPECT_EQ(dialog.DataFileGrid->Cells(4, 1), QStringLiteral("UNLIMITED"));
    // After a successful apply the dialog holds what it has just loaded, so nothing differs and
    // there is nothing to apply.
    EXPECT_FALSE(dialog.btnAPPLY->isEnabled());
    EXPECT_LE(dialog.cmbType->count(), 3);
    // the storage boxes show a unit in mode E too, whatever the sizes
    for (QComboBox* unit : {dialog.cmbInitial, dialog.cmbNext, dialog.cmbMinExtlen})
        EXPECT_NE(unit->currentText(), QString()) << unit->objectName().toStdString();
    dialog.cbOnline->setChecked(false);
    QString error;
    // In mode E the script holds the differences from the loaded state, not the whole definition.
    // One unticked box gives one statement and its closing slash.
    EXPECT_EQ(dialog.BuildScript(&error), (QStringList{"ALTER TABLESPACE TSW_A OFFLINE", "/"}));
    // Ticking the box again takes the offline statement back out, leaving the resize from 2 to 3
    // MB as the one change: 3 * 1048576 = 3145728 bytes.
    dialog.cbOnline->setChecked(true);
    dialog.DataFileGrid->SetCells(2, 2, QStringLiteral("3"));
    dialog.UpdateApplyButton();
    dialog.btnAPPLYClick();
    EXPECT_EQ(one(QStringLiteral("SELECT BYTES FROM DBA_DATA_FILES WHERE FILE_NAME = '/data/tsw_a2.dbf'")),
              QStringLiteral("3145728"));
    EXPECT_GT(dialog.lvFree->topLevelItemCount(), 0);
}

// The new-tablespace road with the real boxes, as a user walks it from the window: the
// proposal emptied so that the server refuses it, the error box, the values set in the
// grid and applied, and the compile box answered while another session reads the
// dictionary and the window is asked to close under the dialog. Nothing is freed twice
// (the sanitizer build checks), the window stays while its dialog runs, and the dialog
// goes on editing what it made.
TEST_F(TabSpaceInfoTest, NewTablespaceRoadWithItsBoxesKeepsTheWindowWhileTheDialogRuns)
{
    // The boxes are real ones for this road; the recorder below still answers those of
    // the set-up and tear-down, also when the road fails half-way.
    QStringList boxes;
    // Notes each text and then shows the real box, which blocks in its own event loop until the
    // driver timer below clicks it.
    const platform::MessageHandler previous =
        platform::setMessageHandler([&](const platform::MessageRequest& r) {
            boxes << r.text;
            return platform::showQMessageBox(r);
        });
    // Runs on a failed ASSERT too. Declared after boxes, it is undone first, so the handler is
    // gone before the list it writes to.
    const auto restore = qScopeGuard([&] { platform::setMessageHandler(previous); });
    open();
    // A second session of its own, so the dictionary can be read while the window's session is
    // still in the middle of applying.
    auto reader = test::openSession(QStringLiteral("TSREAD"));
    // Where the road has got to: 0 dialog to be filled in, 1 OK clicked and the error box awaited,
    // 2 error box answered, 3 Apply clicked and the compile box awaited, 4 compile box answered, 5
    // Apply returned and the dialog is being closed.
    int step = 0;
    QStringList readNames;
    QString modeAfterApply;
    QElapsedTimer clock;
    clock.start();
    QTimer driver;
    driver.setInterval(20);
    // Fires inside the nested loops of the dialog and the boxes. The active modal widget tells
    // which of them is on top, and together with step it decides what to do; a timeout that fits
    // no step does nothing.
    QObject::connect(&driver, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (clock.elapsed() > 30000) {
            // Lost on the road: every box and dialog goes, so the test fails instead of
            // waiting for ever.
            if (auto* box = qobject_cast<QMessageBox*>(modal))
                box->buttons().first()->click();
            else if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->done(QDialog::Rejected);
            return;
        }
        if (auto* dialog = dynamic_cast<TfrmCreateTabSpace*>(modal)) {
            if (step == 0) {
                dialog->InpTabSpaceName->setText(QStringLiteral("TSW_B"));
                dialog->InpTabSpaceNameChange();
                dialog->DataFileGrid->SetCells(3, 1, QString());
                dialog->DataFileGrid->SetCells(4, 1, QString());
                // Set before the click is scheduled, so that a timeout arriving in between does
                // not fill in the dialog and click a second time.
                step = 1;
                // The clicks that run a box go through a timer of their own: this one's
                // timeouts are not delivered again while it runs.
                QTimer::singleShot(0, dialog, [dialog] { dialog->btnOK->click(); });
            } else if (step == 2) {
                // Reached when the error box has gone and the dialog is on top again: a refused OK
                // must not close it, and the name typed before is still there.
                dialog->DataFileGrid->SetCells(3, 1, QStringLiteral("1"));
                dialog->DataFileGrid->SetCells(4, 1, QStringLiteral("50"));
                dialog->UpdateApplyButton();
                step = 3;
                QTimer::singleShot(0, dialog, [&, dialog] {
                    // click() returns when the compile box has been answered, so step passes
                    // through 4 within this call. The mode is read after that and before the
                    // dialog closes.
                    dialog->btnAPPLY->click();
                    modeAfterApply = dialog->Mode();
                    step = 5;
                    dialog->btnClose->click();
                });
            }
        } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            if (step == 1) {
                step = 2;
                box->buttons().first()->click();
            } else if (step == 3) {
                auto q = test::queryOn(reader.get(),
                                       QStringLiteral("SELECT TABLESPACE_NAME FROM DBA_TABLESPACES"));
                // The compile box is still open at this point. Finding TSW_B here shows that the
                // tablespace already exists for other sessions before the user answers.
                q->Open();
                for (; !q->Eof(); q->Next())
                    readNames << q->Fields(0)->AsString();
                // Asks the window to close underneath its running dialog. The events are processed
                // at once so that a deletion set off by it would strike here, while the dialog is
                // still in use.
                window->close();
                QApplication::processEvents();
                step = 4;
                box->buttons().first()->click();
            }
        }
    });
    driver.start();
    // Does not return until the dialog has closed, so the driver has to be running before it.
    window->btnNewClick();
    driver.stop();
    // Anything but 5 means the road was cut short by the time limit or by a box that came at the
    // wrong moment; the texts collected so far are printed to show where.
    ASSERT_EQ(step, 5) << boxes.join(QLatin1Char('\n')).toStdString();
    ASSERT_GE(boxes.size(), 2);
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("ORA-02017"))) << boxes[0].toStdString();
    EXPECT_EQ(boxes.last(), QStringLiteral("コンパイルが、終了しました。"));
    EXPECT_TRUE(readNames.contains(QStringLiteral("TSW_B")));
    EXPECT_EQ(modeAfterApply, QStringLiteral("E"));
    // The 50 entered after the refusal, in bytes: 50 * 1048576 = 52428800.
    EXPECT_EQ(one(QStringLiteral("SELECT MAXBYTES FROM DBA_DATA_FILES WHERE TABLESPACE_NAME = 'TSW_B'")),
              QStringLiteral("52428800"));
    // The window stayed while its dialog ran; it closes now.
    ASSERT_FALSE(window.isNull());
    window->close();
    QApplication::processEvents();
    // Processing events does not deliver deferred deletions, so they are sent explicitly. Without
    // this line the window would still exist at the next check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
}

TEST_F(TabSpaceInfoTest, DataFileDialogAddsAndAlters)
{
    run(QStringLiteral("CREATE TABLESPACE TSW_B DATAFILE '/data/tsw_b1.dbf' SIZE 1M"));
    TfrmCreateDataFile dialog;
    dialog.SetMode(QStringLiteral("N"));
    // Given before the show handler runs, so that the tablespace is preselected in the box.
    dialog.SetTablespaceName(QStringLiteral("TSW_B"));
    dialog.FormShow();
    EXPECT_EQ(dialog.cmbTableSpace->currentText(), QStringLiteral("TSW_B"));
    // With no file name known yet, the proposal is the folder and the extension, leaving the name
    // between them to be typed.
    EXPECT_EQ(dialog.InpFileName->text(), QStringLiteral("/u01/app/oracle/oradata/zelvar/.dbf"));
    dialog.InpFileName->setText(QStringLiteral("/data/tsw_b2.dbf"));
    dialog.cbAutoExtend->setChecked(true);
    dialog.InpNEXT->SetValue(1);
    // Chooses a maximum with a value, so that the 50 below is used and the script ends in MAXSIZE
    // 50M.
    dialog.rbValue->setChecked(true);
    dialog.InpMAXEXTENTS->SetValue(50);
    // The size was not touched; the 5M comes from the dialog's own proposal.
    EXPECT_EQ(dialog.BuildScript(),
              (QStringList{"ALTER TABLESPACE TSW_B ADD DATAFILE '/data/tsw_b2.dbf' SIZE 5M",
                           "AUTOEXTEND ON NEXT 1M MAXSIZE 50M", "/"}));
    dialog.btnAPPLYClick();
    EXPECT_EQ(dialog.Mode(), QStringLiteral("E"));
    EXPECT_EQ(one(QStringLiteral("SELECT MAXBYTES FROM DBA_DATA_FILES WHERE FILE_NAME = '/data/tsw_b2.dbf'")),
              QStringLiteral("52428800"));
    // mode E: the loaded file; switching autoextend off alone
    EXPECT_TRUE(dialog.rgOnline->isVisibleTo(&dialog));
    EXPECT_TRUE(dialog.rbValue->isChecked());
    dialog.cbAutoExtend->setChecked(false);
    // Neither the growth step nor the maximum appears, although both were loaded and differ from
    // nothing the user entered: switching off needs just the one clause.
    EXPECT_EQ(dialog.BuildScript(),
              (QStringList{"ALTER DATABASE DATAFILE '/data/tsw_b2.dbf' AUTOEXTEND OFF", "/"}));
    dialog.btnAPPLYClick();
    EXPECT_EQ(
        one(QStringLiteral("SELECT AUTOEXTENSIBLE FROM DBA_DATA_FILES WHERE FILE_NAME = '/data/tsw_b2.dbf'")),
        QStringLiteral("NO"));

    // a tablespace that is not in the list (a temporary one) is asked for, not left out
    TfrmCreateDataFile temp;
    temp.SetMode(QStringLiteral("N"));
    temp.SetTablespaceName(QStringLiteral("TEMP"));
    temp.FormShow();
    temp.InpFileName->setText(QStringLiteral("/data/t.dbf"));
    messages->shown.clear();
    // Must stop before any statement is run, with a single box that names the tablespace field.
    EXPECT_FALSE(temp.ExecuteChanges());
    ASSERT_EQ(messages->shown.size(), 1);
    EXPECT_TRUE(messages->shown[0].text.contains(QStringLiteral("表領域")));
}

namespace {

// Sends a key press straight to the widget, without needing the focus, and returns when it has
// been handled. The text matters for typing: a character key sent without it carries no character
// to put into an editor.
void pressKey(QWidget* target, int key, const QString& text = QString())
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
}

} // namespace

// A growing file's maximum shows as a size up to 100 times the file's size, beyond that
// as UNLIMITED.
TEST_F(TabSpaceInfoTest, MaximumAbove100TimesTheSizeShowsAsUnlimited)
{
    // The two files stand on either side of the limit: with a size of 1 MB, 100 MB is exactly 100
    // times and still a number, while 101 MB is over it.
    run(QStringLiteral("CREATE TABLESPACE TSW_A DATAFILE '/data/tsw_a1.dbf' SIZE 1M AUTOEXTEND ON NEXT 1M "
                       "MAXSIZE 100M, '/data/tsw_a2.dbf' SIZE 1M AUTOEXTEND ON NEXT 1M MAXSIZE 101M"));
    TfrmCreateTabSpace dialog;
    dialog.SetMode(QStringLiteral("E"));
    dialog.SetTablespaceName(QStringLiteral("TSW_A"));
    dialog.FormShow();
    // Stops the test before rows are read that might not be file rows.
    ASSERT_EQ(dialog.LoadedFileCount(), 2);
    EXPECT_EQ(dialog.DataFileGrid->Cells(4, 1), QStringLiteral("100"));
    EXPECT_EQ(dialog.DataFileGrid->Cells(4, 2), QStringLiteral("UNLIMITED"));
}

TEST_F(TabSpaceInfoTest, DataFileGridRulesInTheEditedTablespace)
{
    run(QStringLiteral("CREATE TABLESPACE TSW_A DATAFILE '/data/tsw_a1.dbf' SIZE 1M AUTOEXTEND ON NEXT 1M "
                       "MAXSIZE UNLIMITED, '/data/tsw_a2.dbf' SIZE 2M"));
    // Gives the tablespace a stored object, so that the object list tested further down is not
    // empty.
    run(QStringLiteral("CREATE TABLE ZELVAR.TSW_T (ID NUMBER) TABLESPACE TSW_A"));
    TfrmCreateTabSpace dialog;
    dialog.SetMode(QStringLiteral("E"));
    dialog.SetTablespaceName(QStringLiteral("TSW_A"));
    dialog.resize(900, 560);
    dialog.show();
    QApplication::processEvents();
    TWextable* grid = dialog.DataFileGrid;
    ASSERT_EQ(dialog.LoadedFileCount(), 2);
    ASSERT_EQ(grid->RowCount(), 4); // title, two files, one empty row

    // Which cells may be edited: a loaded file's name never, a new row's name yes.
    struct Case {
        int col, row;
        bool editable;
    } cases[] = {{0, 1, false}, {1, 1, false}, {1, 2, false}, {1, 3, true}, {2, 1, true},
                 {3, 1, true},  {4, 1, true},  {5, 1, false}, {6, 1, false}};
    for (const Case& c : cases)
        EXPECT_EQ(dialog.DataFileGridSelectCell(c.col, c.row), c.editable) << c.col << "," << c.row;
    EXPECT_EQ(grid->Columns()[4]->ButtonStyle(), cbsPickList);
    EXPECT_EQ(grid->Columns()[2]->Format(), cfNumber);

    // Keys in a loaded file's name are dropped, arrows move.
    grid->MoveCurrent(1, 1);
    pressKey(grid, Qt::Key_X, QStringLiteral("x"));
    pressKey(grid, Qt::Key_Delete);
    EXPECT_FALSE(grid->EditorMode());
    EXPECT_EQ(grid->Cells(1, 1), QStringLiteral("/data/tsw_a1.dbf"));
    pressKey(grid, Qt::Key_Down);
    EXPECT_EQ(grid->Row(), 2);

    // An edited size enables Apply by itself; putting it back disables it.
    EXPECT_FALSE(dialog.btnAPPLY->isEnabled());
    // No update call follows: the grid's change alone must reach the button. Going back to "2"
    // disables it again, so the value is compared with the loaded one and an edit is not simply
    // remembered.
    grid->SetCells(2, 2, QStringLiteral("3"));
    EXPECT_TRUE(dialog.btnAPPLY->isEnabled());
    grid->SetCells(2, 2, QStringLiteral("2"));
    EXPECT_FALSE(dialog.btnAPPLY->isEnabled());

    // Typing in the last row starts a file of 5 MB there and adds an empty row below.
    grid->MoveCurrent(1, 3);
    // The key both opens the editor and marks the row as a new file, which is why the size and the
    // extra row are there before the name is complete.
    pressKey(grid, Qt::Key_Slash, QStringLiteral("/"));
    EXPECT_EQ(grid->RowCount(), 5);
    EXPECT_EQ(grid->Cells(2, 3), QStringLiteral("5"));
    ASSERT_TRUE(grid->EditorMode());
    grid->InplaceEditor()->setText(QStringLiteral("/data/tsw_a3.dbf"));
    // Closing the editor writes its text into the cell.
    grid->HideEditor();
    EXPECT_TRUE(dialog.btnAPPLY->isEnabled());
    grid->SetCells(3, 3, QStringLiteral("1"));
    grid->SetCells(4, 3, QStringLiteral("UNLIMITED"));
    QString error;
    // Only the new file appears. The two loaded rows are unchanged, and the empty row 4
    // contributes nothing.
    EXPECT_EQ(
        dialog.BuildScript(&error),
        (QStringList{"ALTER TABLESPACE TSW_A ADD DATAFILE '/data/tsw_a3.dbf' SIZE 5M AUTOEXTEND ON NEXT 1M "
                     "MAXSIZE UNLIMITED",
                     "/"}));

    // The drawing: the icon on rows with a size, the loaded names greyed, the used space as a
    // fuchsia bar over teal.
    const QImage image = grid->viewport()->grab().toImage();
    // The rectangles are relative to the viewport, as is the picture. The arguments are column
    // first, whereas the model's index takes the row first.
    auto cell = [&](int col, int row) { return grid->visualRect(grid->model()->index(row, col)); };
    const QRect used = cell(5, 1);
    // Probes the right end of the cell, where the bar of used space has not reached and the teal
    // ground must show.
    EXPECT_EQ(image.pixelColor(used.right() - 1, used.center().y()), QColor(0, 128, 128));
    const QRect name = cell(1, 1);
    // The bottom right corner is probed because the text of a short name does not come that far.
    EXPECT_EQ(image.pixelColor(name.right() - 2, name.bottom() - 2), core::toQColor(OptDisabledBackColor));
    EXPECT_NE(image.pixelColor(cell(1, 4).right() - 2, cell(1, 4).bottom() - 2),
              core::toQColor(OptDisabledBackColor));
    // True when some pixel of the cell differs from the one near its top left corner, that is,
    // when anything is drawn on the ground.
    auto drawn = [&](const QRect& r) {
        const QColor base = image.pixelColor(r.left() + 1, r.top() + 1);
        for (int x = r.left(); x <= r.right(); ++x)
            for (int y = r.top(); y <= r.bottom(); ++y)
                if (image.pixelColor(x, y) != base) return true;
        return false;
    };
    EXPECT_TRUE(drawn(cell(0, 1)));
    EXPECT_FALSE(drawn(cell(0, 4))) << "no icon on the empty row";

    // Double-clicking the background tells whether a loaded file's size changed.
    messages->shown.clear();
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
    QApplication::sendEvent(&dialog, &dbl);
    ASSERT_EQ(messages->shown.size(), 1);
    // The new file in row 3 has not been applied, yet the answer is "unchanged": a row that was
    // not loaded does not count here. Changing the size of row 1 below does.
    EXPECT_EQ(messages->shown[0].text, QStringLiteral("変更されていせん。"));
    grid->SetCells(2, 1, QStringLiteral("8"));
    QApplication::sendEvent(&dialog, &dbl);
    EXPECT_EQ(messages->shown.last().text, QStringLiteral("変更されています！"));

    // The stored objects: the list's menu and its numeric size order.
    ASSERT_GT(dialog.lvObject->topLevelItemCount(), 0);
    dialog.pgCreateTabSpace->setCurrentWidget(dialog.tabObject);
    dialog.lvObject->clearSelection();
    // Called in place of opening the menu. Select-all is offered while something is unselected and
    // copying while something is selected, so the two swap once everything is selected.
    dialog.ObjectPopupPopup();
    EXPECT_TRUE(dialog.mnuSelectAll->isVisible());
    EXPECT_FALSE(dialog.mnuCopyList->isVisible());
    dialog.mnuSelectAll->trigger();
    dialog.ObjectPopupPopup();
    EXPECT_FALSE(dialog.mnuSelectAll->isVisible());
    EXPECT_TRUE(dialog.mnuCopyList->isVisible());
    // The real objects give way to chosen sizes. Sorted as text they would come as 1024, 128, 64;
    // sorted as numbers, 64 is first and 1024 last. The items belong to the list they are created
    // in.
    dialog.lvObject->clear();
    for (const char* size : {"64", "1024", "128"})
        new QTreeWidgetItem(dialog.lvObject, QStringList{QStringLiteral("X"), QString(), QString(),
                                                         QString::fromLatin1(size)});
    dialog.lvObject->ColumnClick(3);
    EXPECT_EQ(dialog.lvObject->topLevelItem(0)->text(3), QStringLiteral("64"));
    EXPECT_EQ(dialog.lvObject->topLevelItem(2)->text(3), QStringLiteral("1024"));

    // Coalesce asks first and reports when done.
    messages->shown.clear();
    messages->setAnswer(platform::IDNO);
    dialog.btnCoalesceClick();
    // With No there is the question and nothing after it. With Yes the same click ends in a second
    // box that reports completion.
    ASSERT_EQ(messages->shown.size(), 1);
    EXPECT_EQ(messages->shown[0].text, QStringLiteral("表領域の空きエクステントを結合します｡"));
    messages->setAnswer(platform::IDYES);
    dialog.btnCoalesceClick();
    EXPECT_EQ(messages->shown.last().text, QStringLiteral("表領域の空きエクステントを結合しました｡"));
    ReadOnlyLogon = true;
    messages->shown.clear();
    dialog.btnCoalesceClick();
    // Under a read-only logon the refusal is the single box, so the question is not asked at all.
    ASSERT_EQ(messages->shown.size(), 1);
    EXPECT_TRUE(messages->shown[0].text.startsWith(QStringLiteral("読み取り専用")));
    // Put back at once, because the DROP below still has to change the database.
    ReadOnlyLogon = false;
    dialog.btnAPPLY->setEnabled(false);
    ExecuteStatements({QStringLiteral("DROP TABLE ZELVAR.TSW_T")}, QStringLiteral("test"), -1);
}

// What is typed into the grid's open cell editor counts at once: it enables Apply, and
// Apply and OK run it without the editor being closed first.
TEST_F(TabSpaceInfoTest, TextTypedIntoTheOpenCellEditorIsApplied)
{
    run(QStringLiteral("CREATE TABLESPACE TSW_A DATAFILE '/data/tsw_a1.dbf' SIZE 1M"));
    TfrmCreateTabSpace edit;
    edit.SetMode(QStringLiteral("E"));
    edit.SetTablespaceName(QStringLiteral("TSW_A"));
    edit.show();
    QApplication::processEvents();
    edit.DataFileGrid->MoveCurrent(2, 1);
    // The key opens the editor on the size cell. The text is then set outright, so the result does
    // not depend on how the first character joined the old value.
    pressKey(edit.DataFileGrid, Qt::Key_3, QStringLiteral("3"));
    ASSERT_TRUE(edit.DataFileGrid->EditorMode());
    edit.DataFileGrid->InplaceEditor()->setText(QStringLiteral("3"));
    // The editor is still open: the button reacts to the typed text, not to its being written into
    // the cell.
    EXPECT_TRUE(edit.btnAPPLY->isEnabled());
    edit.btnAPPLY->click();
    // The 3 typed in the open editor reached the server as 3 * 1048576 bytes.
    EXPECT_EQ(one(QStringLiteral("SELECT BYTES FROM DBA_DATA_FILES WHERE FILE_NAME = '/data/tsw_a1.dbf'")),
              QStringLiteral("3145728"));
    EXPECT_EQ(edit.DataFileGrid->Cells(2, 1), QStringLiteral("3"));
    EXPECT_FALSE(edit.btnAPPLY->isEnabled());

    TfrmCreateTabSpace create;
    create.SetMode(QStringLiteral("N"));
    create.show();
    QApplication::processEvents();
    create.InpTabSpaceName->setText(QStringLiteral("TSW_B"));
    create.InpTabSpaceNameChange();
    create.DataFileGrid->MoveCurrent(4, 1);
    pressKey(create.DataFileGrid, Qt::Key_5, QStringLiteral("5"));
    ASSERT_TRUE(create.DataFileGrid->EditorMode());
    // Replaces whatever the key left in the editor, so that exactly 50 takes the place of the
    // proposed UNLIMITED.
    create.DataFileGrid->InplaceEditor()->setText(QStringLiteral("50"));
    create.btnOK->click();
    // The dialog was shown without a modal loop, so the outcome is read from result(), which OK
    // sets by accepting the dialog.
    EXPECT_EQ(create.result(), QDialog::Accepted);
    EXPECT_EQ(one(QStringLiteral("SELECT MAXBYTES FROM DBA_DATA_FILES WHERE TABLESPACE_NAME = 'TSW_B'")),
              QStringLiteral("52428800"));
}

TEST_F(TabSpaceInfoTest, DataFileGridInANewTablespace)
{
    TfrmCreateTabSpace dialog;
    dialog.SetMode(QStringLiteral("N"));
    dialog.show();
    QApplication::processEvents();
    TWextable* grid = dialog.DataFileGrid;
    EXPECT_EQ(dialog.LoadedFileCount(), 0);
    EXPECT_TRUE(dialog.DataFileGridSelectCell(1, 1)) << "a new tablespace names its first file";
    // Without a name there is nothing to create, even though the first file is already proposed.
    // The name alone enables the button.
    EXPECT_FALSE(dialog.btnAPPLY->isEnabled());
    dialog.InpTabSpaceName->setText(QStringLiteral("TSW_B"));
    dialog.InpTabSpaceNameChange();
    EXPECT_TRUE(dialog.btnAPPLY->isEnabled());
    // The maximum from its pick list, the second file typed into the empty row.
    grid->SetCells(3, 1, QStringLiteral("1"));
    grid->SetCells(4, 1, QStringLiteral("UNLIMITED"));
    grid->MoveCurrent(1, 2);
    pressKey(grid, Qt::Key_Slash, QStringLiteral("/"));
    ASSERT_TRUE(grid->EditorMode());
    grid->InplaceEditor()->setText(QStringLiteral("/data/tsw_b2.dbf"));
    grid->HideEditor();
    grid->SetCells(3, 2, QStringLiteral("1"));
    grid->SetCells(4, 2, QStringLiteral("10"));
    // The title, two files and the empty row that typing in row 2 added below.
    EXPECT_EQ(grid->RowCount(), 4);
    QString error;
    const QStringList script = dialog.BuildScript(&error);
    // Guards the two indexes below, which would be out of range in a shorter script.
    ASSERT_GE(script.size(), 3);
    EXPECT_EQ(script[1],
              QStringLiteral("DATAFILE '/u01/app/oracle/oradata/zelvar/TSW_B.dbf' SIZE 5M AUTOEXTEND "
                             "ON NEXT 1M MAXSIZE UNLIMITED,"));
    // The second file's size was never set: 5M came in when its name was typed. As the last file
    // it has no comma, while the line before it does.
    EXPECT_EQ(script[2],
              QStringLiteral("         '/data/tsw_b2.dbf' SIZE 5M AUTOEXTEND ON NEXT 1M MAXSIZE 10M"));
    dialog.btnAPPLYClick();
    EXPECT_EQ(dialog.Mode(), QStringLiteral("E"));
    EXPECT_EQ(one(QStringLiteral("SELECT COUNT(*) FROM DBA_DATA_FILES WHERE TABLESPACE_NAME = 'TSW_B'")),
              QStringLiteral("2"));
    // Now both files are the tablespace's own: their names are fixed.
    EXPECT_EQ(dialog.LoadedFileCount(), 2);
    // The same column that was open before applying is closed for the new file, and the next empty
    // row takes over as the place for a further name.
    EXPECT_FALSE(dialog.DataFileGridSelectCell(1, 2));
    EXPECT_TRUE(dialog.DataFileGridSelectCell(1, 3));
}

// Pictures of the window and the dialogs for a person to look at (run under a virtual X
// display with ZELVAR_SCREENSHOT_DIR set). Each picture is checked for what it must show:
// its rows, no text cut off, and the drawn picture itself not blank.
TEST_F(TabSpaceInfoTest, Screenshots)
{
    const QString dir = qEnvironmentVariable("ZELVAR_SCREENSHOT_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "ZELVAR_SCREENSHOT_DIR not set";
    run(QStringLiteral(
        "CREATE TABLESPACE TSW_A DATAFILE '/data/tsw_a1.dbf' SIZE 6M AUTOEXTEND ON NEXT 1M MAXSIZE "
        "100M, '/data/tsw_a2.dbf' SIZE 4M"));
    run(QStringLiteral("CREATE TABLE ZELVAR.TSW_T (ID NUMBER) TABLESPACE TSW_A"));
    open();
    // Shows a widget, saves its picture and checks it. Several rounds of events are processed
    // first, because showing, laying out and painting can each post further events.
    auto grab = [&](QWidget* w, const char* name) {
        w->show();
        w->raise();
        for (int i = 0; i < 20; ++i)
            QApplication::processEvents();
        const QImage picture = w->grab().toImage();
        // Every fourth pixel in both directions is enough to count colours. An unpainted widget
        // would give one or a few, so more than 8 are asked for.
        QSet<QRgb> colours;
        for (int y = 0; y < picture.height(); y += 4)
            for (int x = 0; x < picture.width(); x += 4)
                colours.insert(picture.pixel(x, y));
        EXPECT_GT(colours.size(), 8) << name << ": a blank picture";
        EXPECT_TRUE(picture.save(dir + QLatin1Char('/') + QLatin1String(name)));
        // The dialogs show every text whole (the window's lists cut long cells, as lists do).
        if (w == window) return;
        const QList<test::ClippedText> clipped = test::findClippedTexts(w);
        EXPECT_TRUE(clipped.isEmpty()) << name << "\n" << test::describe(clipped).toStdString();
    };
    // False for a null item, so a row that was not found fails the check instead of crashing. A
    // row partly inside the viewport counts as visible.
    auto visibleRow = [](QTreeWidget* list, QTreeWidgetItem* item) {
        return item && !list->visualItemRect(item).isEmpty() &&
               list->viewport()->rect().intersects(list->visualItemRect(item));
    };
    QTreeWidgetItem* tablespace = row(window->lvTblSpace, QStringLiteral("TSW_A"));
    // Scrolled before the picture is taken, since the row may lie below the visible part of the
    // list.
    window->lvTblSpace->scrollToItem(tablespace);
    grab(window, "tabspace-tablespaces.png");
    EXPECT_TRUE(visibleRow(window->lvTblSpace, tablespace));
    window->pcTabSpace->setCurrentIndex(2);
    QTreeWidgetItem* file = row(window->lvDataFile, QStringLiteral("/data/tsw_a1.dbf"), 1);
    window->lvDataFile->scrollToItem(file);
    grab(window, "tabspace-datafiles.png");
    EXPECT_TRUE(visibleRow(window->lvDataFile, file));
    window->pcTabSpace->setCurrentIndex(1);
    grab(window, "tabspace-segments.png");
    EXPECT_EQ(QString::number(window->lvSegment->topLevelItemCount()),
              one(QStringLiteral("SELECT COUNT(*) FROM DBA_ROLLBACK_SEGS")));
    TfrmCreateTabSpace edit;
    edit.SetMode(QStringLiteral("E"));
    edit.SetTablespaceName(QStringLiteral("TSW_A"));
    edit.show();
    grab(&edit, "tabspace-dialog-edit.png");
    EXPECT_EQ(edit.windowTitle(), QStringLiteral("表領域の編集 - TSW_A"));
    EXPECT_EQ(edit.DataFileGrid->Cells(1, 1), QStringLiteral("/data/tsw_a1.dbf"));
    // 100 MB is less than 100 times the file's 6 MB, so the maximum appears as a number.
    EXPECT_EQ(edit.DataFileGrid->Cells(4, 1), QStringLiteral("100"));
    EXPECT_EQ(edit.DataFileGrid->Cells(1, 2), QStringLiteral("/data/tsw_a2.dbf"));
    edit.pgCreateTabSpace->setCurrentIndex(1);
    grab(&edit, "tabspace-dialog-objects.png");
    EXPECT_NE(row(edit.lvObject, QStringLiteral("TSW_T")), nullptr);
    TfrmCreateTabSpace create;
    create.SetMode(QStringLiteral("N"));
    create.show();
    // Typed for the picture and never applied, so there is no such tablespace to drop afterwards.
    create.InpTabSpaceName->setText(QStringLiteral("USERS2"));
    create.InpTabSpaceNameChange();
    grab(&create, "tabspace-dialog-new.png");
    EXPECT_TRUE(create.DataFileGrid->Cells(1, 1).endsWith(QStringLiteral("/USERS2.dbf")));
    // the proposal shown is one the server takes (the create test runs it)
    EXPECT_EQ((QStringList{create.DataFileGrid->Cells(2, 1), create.DataFileGrid->Cells(3, 1),
                           create.DataFileGrid->Cells(4, 1)}),
              (QStringList{"5", "1", "UNLIMITED"}));
    // A tablespace that does not exist yet has no stored objects, so their page is hidden.
    EXPECT_FALSE(create.pgCreateTabSpace->isTabVisible(1));
    TfrmCreateDataFile file1;
    file1.SetMode(QStringLiteral("E"));
    // The file name is all the dialog is given; the tablespace checked below has to be found from
    // it.
    file1.SetFileName(QStringLiteral("/data/tsw_a1.dbf"));
    file1.show();
    grab(&file1, "datafile-dialog-edit.png");
    EXPECT_EQ(file1.InpFileName->text(), QStringLiteral("/data/tsw_a1.dbf"));
    EXPECT_EQ(file1.cmbTableSpace->currentText(), QStringLiteral("TSW_A"));
    TfrmCreateDataFile added;
    added.SetMode(QStringLiteral("N"));
    added.SetTablespaceName(QStringLiteral("TSW_A"));
    added.show();
    grab(&added, "datafile-dialog-new.png");
    EXPECT_EQ(added.cmbTableSpace->currentText(), QStringLiteral("TSW_A"));
}
