// The rollback segment and directory dialogs, the tablespace move dialog, the extent
// viewer and the fragmentation and high-water mark views, on the embedded server as SYSTEM.
#include "DbaFixture.h"

#include "components/ListViewEx.h"
#include "components/NumberEdit.h"
#include "core/Lookups.h"
#include "core/ObjectTypes.h"
#include "core/RecordLists.h"
#include "core/StatementExec.h"
#include "dba/ChgTabspace.h"
#include "dba/CreateDirectory.h"
#include "dba/CreateSegment.h"
#include "dba/ExtentsView.h"
#include "dba/Fragment.h"
#include "dba/SegmentScripts.h"
#include "dba/TabSpaceInfo.h"
#include "dba/UnusedSpace.h"
#include "oci/OCIDataSet.h"
#include "shell/HelpRecorder.h"
#include "shell/Main.h"
#include "shell/MainHooks.h"
#include "shell/WindowOpeners.h"

#include <QProgressBar>
#include <functional>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

using namespace zelvar;
using namespace zelvar::dba;

namespace {

// Drives the DBA dialogs and views against the embedded server, mostly by setting their inputs and
// calling their handlers directly, and then reads the dictionary with one() to see what really
// changed. SetUp registers the window classes, so a test can also open a dialog as the application
// does. A modal dialog blocks its caller, so a test that opens one queues a timer first, and the
// timer works inside the dialog and closes it. Message boxes end up in messages.shown. The browser
// hooks and class registrations are shared between tests, so TearDown clears them. The plain TEST
// cases check the script builders without this fixture.
class SpaceViewsTest : public test::DbaFixture {
protected:
    void SetUp() override
    {
        DbaFixture::SetUp();
        // A skip in the base SetUp returns from that method alone, so without this check the
        // registration would still run for a skipped test.
        if (IsSkipped()) return;
        registerSpaceViews();
    }
    void TearDown() override
    {
        for (const char* c :
             {"TfrmCreateSegment", "TfrmCreateDirectory", "TfrmChgTabspace", "TfrmExtentsView",
              "TfrmFragment", "TfrmUnusedSpace", "TfrmGrantObject", "TfrmRevokeObject"})
            shell::unregisterWindowClass(QString::fromLatin1(c));
        // These hooks capture the fixture or a test's local variable by reference, and would
        // dangle if they were left set for the next test.
        auto& hooks = shell::mainWindowHooks();
        hooks.objectListCount = nullptr;
        hooks.objectListCurrent = nullptr;
        hooks.objectListRow = nullptr;
        hooks.selectObjectListRow = nullptr;
        hooks.refreshObjectList = nullptr;
        DbaFixture::TearDown();
    }
    // Gives the first column of the first row as text. A query without rows gives an empty string,
    // so a missing row shows up as a failed comparison.
    QString one(const QString& text)
    {
        auto q = core::newSessionQuery();
        q->SQL.SetText(text);
        q->Open();
        return q->Eof() ? QString() : q->Fields(0)->AsString();
    }
    // Looks through every message kept since the list was last cleared. Clear messages.shown
    // before an action if an older message could match too.
    bool shownText(const QString& part) const
    {
        for (const auto& m : messages.shown)
            if (m.text.contains(part)) return true;
        return false;
    }
    // Clicks the given button of the modal dialog that is about to run.
    static void clickInModal(const char* button)
    {
        QTimer::singleShot(0, [button] {
            QWidget* modal = QApplication::activeModalWidget();
            ASSERT_NE(modal, nullptr);
            if (auto* b = modal->findChild<QPushButton*>(QString::fromLatin1(button))) b->click();
        });
    }
    // A stand-in of the object browser's list: rows of name and owner.
    void fakeBrowser(const QList<QStringList>& rows, int current)
    {
        // The hooks below read these members each time they are called, so a move made by a dialog
        // can be checked afterwards in browserSelected.
        browserRows = rows;
        browserSelected = current;
        auto& hooks = shell::mainWindowHooks();
        hooks.objectListCount = [this] { return int(browserRows.size()); };
        hooks.objectListCurrent = [this] { return browserSelected; };
        // value() returns an empty list for a row outside the range, where plain indexing would
        // assert.
        hooks.objectListRow = [this](int row) { return browserRows.value(row); };
        hooks.selectObjectListRow = [this](int row) { browserSelected = row; };
    }
    QList<QStringList> browserRows;
    // -1 stands for no selected row until fakeBrowser sets one.
    int browserSelected = -1;
};

// Orders of the demo schema's shape, kept in a partition per year: the rows of 2024 in turns
// with those of 2025, so that each partition's extents interleave with the other's.
void makePartitionedOrders(const std::function<void(const QString&)>& sql)
{
    // Each upper bound is exclusive: 31 December 2024 falls in P2024 and 1 January 2025 in P2025.
    // PMAX gets no rows here, yet the extent viewer test expects it to be listed with extents of
    // its own.
    sql(QStringLiteral("CREATE TABLE ZELVAR.SV_ORDERS_PT (ORDER_ID NUMBER(8), CUSTOMER_ID NUMBER(6), ORDER_DATE "
                       "DATE NOT NULL, STATUS VARCHAR2(10), NOTE VARCHAR2(400)) PARTITION BY RANGE (ORDER_DATE) "
                       "(PARTITION P2024 VALUES LESS THAN (TO_DATE('2025-01-01', 'YYYY-MM-DD')), "
                       "PARTITION P2025 VALUES LESS THAN (TO_DATE('2026-01-01', 'YYYY-MM-DD')), "
                       "PARTITION PMAX VALUES LESS THAN (MAXVALUE))"));
    // k / 50 changes year every 50 rows: 0 to 49 go to 2024, 50 to 99 to 2025, and so on for six
    // turns. The day offset reaches 199 at most, which from 1 March ends in mid-September, so no
    // row slips into another partition. The padded note brings a turn to about 20 KB, enough to
    // make the partitions grow alternately.
    for (int k = 0; k < 300; ++k)
        sql(QStringLiteral("INSERT INTO ZELVAR.SV_ORDERS_PT VALUES (%1, 1, TO_DATE('%2-03-01', 'YYYY-MM-DD') + %3, "
                           "'NEW', RPAD('n', 390, 'n'))")
                .arg(k)
                .arg((k / 50) % 2 == 0 ? 2024 : 2025)
                .arg(k % 200));
    sql(QStringLiteral("COMMIT"));
}

} // namespace

// The statements the dialogs build, from their values.
TEST(SpaceViewsScripts, SegmentAndDirectoryScripts)
{
    // Sizes, units and state keep their initial values here, so the first expected script also
    // fixes those defaults: zero sizes in K, and online.
    RollbackSegmentValues defaults;
    defaults.name = QStringLiteral("RB1");
    defaults.tablespace = QStringLiteral("USERS");
    RollbackSegmentValues bytes = defaults;
    // The unit B writes the plain number, 4096, while MB writes 1M. OPTIMAL is left alone and
    // still comes out as 0K.
    bytes.initialUnit = QStringLiteral("B");
    bytes.initial = 4096;
    // State 1 means offline. The expected script therefore ends after the CREATE, without the
    // ALTER ... ONLINE that the default state adds.
    bytes.state = 1;
    bytes.isPublic = true;
    // unlimited takes precedence over the number in maxExtents, which is still 0 here.
    bytes.unlimited = true;
    bytes.nextUnit = QStringLiteral("MB");
    bytes.next = 1;
    const struct {
        const char* label;
        RollbackSegmentValues values;
        QStringList script;
    } creates[] = {
        {"defaults, online",
         defaults,
         {"CREATE ROLLBACK SEGMENT RB1", "TABLESPACE USERS",
          "STORAGE(INITIAL 0K NEXT 0K OPTIMAL 0K MINEXTENTS 0 MAXEXTENTS 0)", "/",
          "ALTER ROLLBACK SEGMENT RB1 ONLINE", "/"}},
        {"bytes, public, offline, unlimited",
         bytes,
         {"CREATE PUBLIC ROLLBACK SEGMENT RB1", "TABLESPACE USERS",
          "STORAGE(INITIAL 4096 NEXT 1M OPTIMAL 0K MINEXTENTS 0 MAXEXTENTS UNLIMITED)", "/"}},
    };
    for (const auto& c : creates)
        EXPECT_EQ(BuildCreateSegmentScript(c.values), c.script) << c.label;

    // Plays the values read from the server. Each alter case starts as a copy of it, so the script
    // should hold just the fields that differ.
    RollbackSegmentValues loaded = defaults;
    loaded.maxExtents = 100;
    loaded.next = 64;
    RollbackSegmentValues offline = loaded;
    offline.state = 1;
    RollbackSegmentValues storage = loaded;
    storage.next = 128;
    storage.unlimited = true;
    // The optimal size stays 0 and its unit alone changes from K to MB. That already counts as a
    // change, hence OPTIMAL 0M in the clause.
    storage.optimalUnit = QStringLiteral("MB");
    const struct {
        const char* label;
        RollbackSegmentValues values;
        QStringList script;
    } alters[] = {
        {"nothing changed", loaded, {}},
        {"the state alone", offline, {"ALTER ROLLBACK SEGMENT RB1 OFFLINE", "/"}},
        {"storage",
         storage,
         {"ALTER ROLLBACK SEGMENT RB1", "STORAGE(NEXT 128K OPTIMAL 0M MAXEXTENTS UNLIMITED)", "/"}},
    };
    for (const auto& c : alters) {
        EXPECT_EQ(BuildAlterSegmentScript(c.values, loaded), c.script) << c.label;
        // SegmentChanged and the script builder must agree: a change is reported exactly when
        // there is a statement to run.
        EXPECT_EQ(SegmentChanged(c.values, loaded), !c.script.isEmpty()) << c.label;
    }
    // The shrink target is the optimal size with its unit, here 0 and MB.
    EXPECT_EQ(ShrinkClause(storage), QStringLiteral("SHRINK TO 0M"));

    // The quote in the path is doubled for the SQL literal. The last argument chooses between
    // CREATE and CREATE OR REPLACE.
    EXPECT_EQ(BuildDirectoryScript(QStringLiteral("DIR1"), QStringLiteral("/data/o'brien"), false),
              (QStringList{"CREATE DIRECTORY DIR1", "AS '/data/o''brien'", "/"}));
    EXPECT_EQ(BuildDirectoryScript(QStringLiteral("DIR1"), QStringLiteral("/data/new"), true),
              (QStringList{"CREATE OR REPLACE DIRECTORY DIR1", "AS '/data/new'", "/"}));
}

TEST(SpaceViewsScripts, ExtentSearchStatementAndGauge)
{
    // The SELECT part is taken from the function itself, so the cases below compare the conditions
    // without repeating the column list.
    const QString head = TfrmExtentsView::BuildSearchStatement({}, {}, {}, {}).first();
    EXPECT_EQ(TfrmExtentsView::BuildSearchStatement({}, {}, {}, QStringLiteral("0")),
              (QStringList{head, "WHERE", "  EXTENTS > 0", "ORDER BY\r\n  BYTES DESC"}));
    // The first condition stands alone and each later one starts with AND. The extents limit is
    // exclusive: 3 finds segments with four or more.
    EXPECT_EQ(
        TfrmExtentsView::BuildSearchStatement(QStringLiteral("TABLE"), QStringLiteral("O'NEIL"),
                                              QStringLiteral("USERS"), QStringLiteral("3")),
        (QStringList{head, "WHERE", "  SEGMENT_TYPE = 'TABLE'", "  AND OWNER = 'O''NEIL'",
                     "  AND TABLESPACE_NAME = 'USERS'", "  AND EXTENTS > 3", "ORDER BY\r\n  BYTES DESC"}));
    EXPECT_TRUE(head.endsWith(QStringLiteral("FROM\r\n  SYS.DBA_SEGMENTS")));

    // 8 blocks, 2 unused: 75 and the marker's tip at three quarters; no blocks: 0 at the left edge
    EXPECT_EQ(TfrmUnusedSpace::UsedPercent(8, 2), 75);
    // The label's left edge lies 7 pixels before its tip. A gauge at 10 with a width of 200 puts
    // 75 percent at 160, so the label starts at 153.
    EXPECT_EQ(TfrmUnusedSpace::MarkerLeft(10, 200, 8, 2), 10 + 150 - 7);
    EXPECT_EQ(TfrmUnusedSpace::UsedPercent(0, 0), 0);
    EXPECT_EQ(TfrmUnusedSpace::MarkerLeft(10, 200, 0, 0), 10 - 7);
    // The colour follows the status text: green for an extent that does not adjoin the one before,
    // red for one in a different data file. A contiguous extent gets an invalid colour, meaning no
    // colour of its own.
    EXPECT_EQ(TfrmFragment::RowColor(QStringLiteral("不連続のエクステント")), QColor(0, 255, 0));
    EXPECT_EQ(TfrmFragment::RowColor(QStringLiteral("データファイルが異なる")), QColor(Qt::red));
    EXPECT_FALSE(TfrmFragment::RowColor(QStringLiteral("連続するエクステント")).isValid());
}

TEST_F(SpaceViewsTest, RollbackSegmentCreatedAlteredAndShrunk)
{
    sql(QStringLiteral("CREATE TABLESPACE SV_RBS DATAFILE '/data/sv_rbs.dbf' SIZE 4M"));
    TfrmCreateSegment dialog;
    dialog.SetMode(QStringLiteral("N"));
    // In mode N the name passed in is that of a tablespace, which the dialog preselects in its
    // box. The segment's own name is typed in later.
    dialog.SetSegmentName(QStringLiteral("SV_RBS"));
    dialog.FormShow();
    EXPECT_EQ(dialog.cmbTableSpace->currentText(), QStringLiteral("SV_RBS"));
    // The dialog itself is never shown, so isVisible() would be false for every child.
    // isVisibleTo() tells whether the button would appear along with the dialog.
    EXPECT_FALSE(dialog.btnShrink->isVisibleTo(&dialog));
    // an empty name is asked for
    dialog.btnAPPLYClick();
    EXPECT_TRUE(shownText(QStringLiteral("「セグメント名」")));
    dialog.InpSegmentName->setText(QStringLiteral("sv_rb1"));
    EXPECT_EQ(dialog.InpSegmentName->text(), QStringLiteral("SV_RB1"));
    dialog.InpINITIAL->SetValue(64);
    dialog.InpNEXT->SetValue(32);
    // Despite its name this field holds the OPTIMAL size, as the shrink of the undo segment
    // further down shows.
    dialog.InpPCTINCREASE->SetValue(256);
    dialog.InpMINEXTENTS->SetValue(2);
    dialog.InpMAXEXTENTS->SetValue(40);
    EXPECT_TRUE(dialog.btnAPPLY->isEnabled());
    messages.shown.clear();
    dialog.btnAPPLYClick();
    // A successful apply moves the dialog from N to E by itself. The rest of the test depends on
    // that, so it stops here otherwise.
    ASSERT_EQ(dialog.Mode(), QStringLiteral("E"));
    // The 32 typed for NEXT is in kilobytes and comes back as 32768 bytes. ONLINE shows that the
    // second statement of the script ran too.
    EXPECT_EQ(one(QStringLiteral("SELECT STATUS || ' ' || TABLESPACE_NAME || ' ' || NEXT_EXTENT || ' ' || "
                                 "MAX_EXTENTS FROM DBA_ROLLBACK_SEGS WHERE SEGMENT_NAME = 'SV_RB1'")),
              QStringLiteral("ONLINE SV_RBS 32768 40"));
    // mode E read it back: only the state changes now
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("ロールバック・セグメントの編集 - SV_RB1"));
    EXPECT_EQ(dialog.InpPCTINCREASE->Value(), 256);
    EXPECT_FALSE(dialog.btnAPPLY->isEnabled());
    EXPECT_FALSE(dialog.cmbTableSpace->isEnabled());
    // The second radio button is the offline state. The storage fields still equal what was read
    // back, so the script has no STORAGE clause.
    dialog.rgOnline1->setChecked(true);
    dialog.UpdateApplyButton();
    EXPECT_EQ(dialog.BuildScript(), (QStringList{"ALTER ROLLBACK SEGMENT SV_RB1 OFFLINE", "/"}));
    dialog.btnAPPLYClick();
    EXPECT_EQ(one(QStringLiteral("SELECT STATUS FROM DBA_ROLLBACK_SEGS WHERE SEGMENT_NAME = 'SV_RB1'")),
              QStringLiteral("OFFLINE"));

    // the undo segment shrinks to the optimal size typed in
    TfrmCreateSegment undo;
    undo.SetMode(QStringLiteral("E"));
    undo.SetSegmentName(QStringLiteral("_SYSSMU1$"));
    undo.FormShow();
    EXPECT_TRUE(undo.btnShrink->isVisibleTo(&undo));
    // 240 KB is 245760 bytes, the size V$ROLLSTAT has to report below. The dialog takes the target
    // from this field without the value being applied first.
    undo.InpPCTINCREASE->SetValue(240);
    messages.shown.clear();
    undo.btnShrinkClick();
    EXPECT_TRUE(shownText(QStringLiteral("最適サイズに縮小しました")));
    EXPECT_EQ(one(QStringLiteral("SELECT RSSIZE || '/' || SHRINKS FROM V$ROLLSTAT WHERE USN = 1")),
              QStringLiteral("245760/1"));

    // the tablespace window offers its rollback segment and directory commands now
    TfrmTabSpaceInfo window;
    window.show();
    window.pcTabSpace->setCurrentIndex(1);
    // Lets the events raised by the page change run before the buttons and the list are looked at.
    QApplication::processEvents();
    EXPECT_TRUE(window.btnNew->isEnabled());
    EXPECT_NE(findRow(window.lvSegment, 0, QStringLiteral("SV_RB1")), nullptr);
    window.pcTabSpace->setCurrentIndex(3);
    QApplication::processEvents();
    EXPECT_TRUE(window.btnNew->isEnabled());
}

TEST_F(SpaceViewsTest, DirectoryCreatedGrantedAndRevoked)
{
    sql(QStringLiteral("CREATE USER SV_READER IDENTIFIED BY x"));
    TfrmCreateDirectory dialog;
    dialog.SetMode(QStringLiteral("N"));
    dialog.SetOwner(QStringLiteral("SYS"));
    dialog.SetServerName(server);
    dialog.FormShow();
    // The second page lists grants, which cannot exist before the directory does, so it stays
    // hidden until the dialog is in mode E.
    EXPECT_FALSE(dialog.pgDirectory->isTabVisible(1));
    dialog.InpObjectName->setText(QStringLiteral("sv_dir"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("新規ディレクトリ - SV_DIR@") + server);
    dialog.btnAPPLYClick(); // no path yet
    EXPECT_TRUE(shownText(QStringLiteral("「パス名」")));
    // The quote must survive the round trip: doubled in the script, single again in the
    // dictionary.
    dialog.InpPathName->setText(QStringLiteral("/data/o'brien"));
    dialog.btnAPPLYClick();
    ASSERT_EQ(dialog.Mode(), QStringLiteral("E"));
    EXPECT_EQ(
        one(QStringLiteral("SELECT DIRECTORY_PATH FROM DBA_DIRECTORIES WHERE DIRECTORY_NAME = 'SV_DIR'")),
        QStringLiteral("/data/o'brien"));
    EXPECT_TRUE(dialog.pgDirectory->isTabVisible(1));
    // The name identifies the directory, so once it exists the path is what can still be edited.
    EXPECT_FALSE(dialog.pnlObjectName->isEnabled());
    // a new path alone replaces the directory under its name
    dialog.InpPathName->setText(QStringLiteral("/data/sv"));
    EXPECT_TRUE(dialog.btnAPPLY->isEnabled());
    EXPECT_EQ(dialog.BuildScript(),
              (QStringList{"CREATE OR REPLACE DIRECTORY SV_DIR", "AS '/data/sv'", "/"}));
    dialog.btnAPPLYClick();
    EXPECT_EQ(
        one(QStringLiteral("SELECT DIRECTORY_PATH FROM DBA_DIRECTORIES WHERE DIRECTORY_NAME = 'SV_DIR'")),
        QStringLiteral("/data/sv"));

    // the grant dialog (a stand-in here) grants READ and WRITE; the page lists them
    shell::WindowClass grant;
    QList<shell::WindowArgs> grantCalls;
    grant.showModal = [&](const shell::WindowArgs& args) {
        grantCalls << args;
        ExecuteStatements(
            {QStringLiteral("GRANT READ, WRITE ON DIRECTORY %1 TO SV_READER").arg(args.objectName)},
            QStringLiteral("test"), -1);
        return int(QDialog::Accepted);
    };
    shell::registerWindowClass(QStringLiteral("SpaceViewsGrantStandIn"), grant);
    // Takes the place of the grant dialog under the name that btnGrantClick opens.
    shell::registerWindowClass(QStringLiteral("TfrmGrantObject"), grant);
    EXPECT_TRUE(dialog.btnGrant->isEnabled());
    dialog.btnGrantClick();
    ASSERT_EQ(grantCalls.size(), 1);
    EXPECT_EQ(grantCalls[0].typeCode, 36);
    EXPECT_EQ(grantCalls[0].objectOwner, QStringLiteral("SYS"));
    EXPECT_EQ(grantCalls[0].objectName, QStringLiteral("SV_DIR"));
    // One row per privilege: READ and WRITE for the same user make two.
    ASSERT_EQ(dialog.lvGrant->topLevelItemCount(), 2);

    // two revokes run two statements, the second although the first fails
    shell::WindowClass revoke;
    revoke.showModal = [](const shell::WindowArgs&) { return int(QDialog::Accepted); };
    shell::registerWindowClass(QStringLiteral("TfrmRevokeObject"), revoke);
    // READ is taken away behind the dialog's back while its list still shows both rows. The
    // dialog's own revoke of READ must then fail.
    sql(QStringLiteral("REVOKE READ ON DIRECTORY SV_DIR FROM SV_READER"));
    dialog.lvGrant->selectAll();
    dialog.PreparePopup();
    EXPECT_TRUE(dialog.mRevoke->isEnabled());
    messages.shown.clear();
    dialog.RevokeSelected();
    EXPECT_EQ(messages.shown.size(), 1); // the first revoke's error
    // No privilege is left, so WRITE was revoked even though the statement before it failed.
    EXPECT_EQ(one(QStringLiteral("SELECT COUNT(*) FROM ALL_TAB_PRIVS WHERE TABLE_NAME = 'SV_DIR'")),
              QStringLiteral("0"));
    EXPECT_EQ(dialog.lvGrant->topLevelItemCount(), 0);
    shell::unregisterWindowClass(QStringLiteral("SpaceViewsGrantStandIn"));
}

TEST_F(SpaceViewsTest, TablesMovedUntilTheUserStops)
{
    sql(QStringLiteral("CREATE TABLESPACE SV_MOVE DATAFILE '/data/sv_move.dbf' SIZE 4M"));
    sql(QStringLiteral("CREATE TABLE ZELVAR.SV_M1 (ID NUMBER)"));
    sql(QStringLiteral("CREATE TABLE ZELVAR.SV_M2 (ID NUMBER)"));
    sql(QStringLiteral("INSERT INTO ZELVAR.SV_M1 VALUES (1)"));
    sql(QStringLiteral("INSERT INTO ZELVAR.SV_M2 VALUES (1)"));
    sql(QStringLiteral("COMMIT"));
    int refreshed = 0;
    // Counts the refreshes of the browser: the whole batch must cause a single one, not one per
    // object.
    shell::mainWindowHooks().refreshObjectList = [&] { ++refreshed; };
    // The missing table stands in the middle on purpose: one move succeeds before the error, and
    // one is left that must not run after it.
    const QStringList names{"\"ZELVAR\".\"SV_M1\"", "\"ZELVAR\".\"SV_NONE\"", "\"ZELVAR\".\"SV_M2\""};
    // Answers No when the dialog asks whether to go on after an error, which ends the batch there.
    messages.setAnswer(platform::IDNO);
    // through the registered class, as the object browser opens it
    const shell::WindowClass* cls = shell::findWindowClass(QStringLiteral("TfrmChgTabspace"));
    ASSERT_NE(cls, nullptr);
    shell::WindowArgs args;
    args.lines = names;
    args.typeCode = 0;
    // showModal() does not return until the dialog closes, so the steps are queued beforehand and
    // run in the dialog's own event loop.
    QTimer::singleShot(0, [] {
        auto* d = dynamic_cast<TfrmChgTabspace*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->lblOutputType->text(), QStringLiteral("選択されたテーブルの表領域を変更します。"));
        // Without a tablespace the click brings up a message and leaves the dialog open, so the
        // second click below can do the work.
        d->btnOKClick(); // nothing chosen yet
        d->cmbTableSpace->setCurrentIndex(d->cmbTableSpace->findText(QStringLiteral("SV_MOVE")));
        d->btnOKClick();
    });
    EXPECT_EQ(cls->showModal(args), int(QDialog::Accepted));
    // The order is fixed: the missing choice, the question after the failure, then the summary.
    ASSERT_EQ(messages.shown.size(), 3);
    EXPECT_EQ(messages.shown[0].text, QStringLiteral("表領域が選択されていません！"));
    // the question names the object and the server's error
    EXPECT_TRUE(messages.shown[1].text.contains(QStringLiteral("SV_NONE")));
    EXPECT_TRUE(messages.shown[1].text.contains(QStringLiteral("ORA-00942")));
    EXPECT_TRUE(messages.shown[1].text.endsWith(QStringLiteral("処理を続行しますか？")));
    // The summary counts what was not moved: SV_NONE, which failed, and SV_M2, which was never
    // reached, make two.
    EXPECT_TRUE(messages.shown[2].text.startsWith(
        QStringLiteral("2 個のオブジェクトの表領域を変更できませんでした")));
    // The table moved before the failure stays where it went; stopping undoes nothing.
    EXPECT_EQ(one(QStringLiteral("SELECT TABLESPACE_NAME FROM DBA_SEGMENTS WHERE SEGMENT_NAME = 'SV_M1'")),
              QStringLiteral("SV_MOVE"));
    EXPECT_EQ(one(QStringLiteral("SELECT TABLESPACE_NAME FROM DBA_SEGMENTS WHERE SEGMENT_NAME = 'SV_M2'")),
              QStringLiteral("USERS"));
    EXPECT_TRUE(newestEventHas(QStringLiteral("\"ZELVAR\".\"SV_M1\"(MOVE TABLESPACE SV_MOVE)")));
    EXPECT_EQ(refreshed, 1);

    // an index is rebuilt there; an empty list runs nothing and still closes with OK
    sql(QStringLiteral("CREATE INDEX ZELVAR.SV_M2_I ON ZELVAR.SV_M2(ID)"));
    TfrmChgTabspace indexes;
    // Type 1 is an index and 0 a table, as in the call above. The type decides which statement
    // moves the object.
    indexes.SetObjectType(1);
    indexes.SetObjectNames({"\"ZELVAR\".\"SV_M2_I\""});
    indexes.cmbTableSpace->setCurrentIndex(indexes.cmbTableSpace->findText(QStringLiteral("SV_MOVE")));
    indexes.btnOKClick();
    EXPECT_EQ(one(QStringLiteral("SELECT TABLESPACE_NAME FROM DBA_SEGMENTS WHERE SEGMENT_NAME = 'SV_M2_I'")),
              QStringLiteral("SV_MOVE"));
    TfrmChgTabspace empty;
    {
        zelvar::test::HelpRecorder help;
        empty.btnHelp->click();
        EXPECT_EQ(help.contexts, QList<int>{100});
    }
    empty.cmbTableSpace->setCurrentIndex(0);
    messages.shown.clear();
    empty.btnOKClick();
    EXPECT_EQ(empty.result(), int(QDialog::Accepted));
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].text, QStringLiteral("表領域を変更しました。"));
}

TEST_F(SpaceViewsTest, ExtentViewerSearchesLargestFirst)
{
    sql(QStringLiteral("CREATE TABLE ZELVAR.SV_BIG (ID NUMBER, TXT VARCHAR2(400))"));
    // 400 rows of roughly 400 bytes come to about 160 KB, so that the table has the more than one
    // extent that the filter below asks for.
    for (int k = 0; k < 400; ++k)
        sql(QStringLiteral("INSERT INTO ZELVAR.SV_BIG VALUES (%1, RPAD('x', 390, 'x'))").arg(k));
    sql(QStringLiteral("COMMIT"));
    // This list fills the schema box behind an entry for all schemas. The box then has three
    // entries, and index 2 is ZELVAR.
    UserNameList = {QStringLiteral("SYSTEM"), QStringLiteral("ZELVAR")};
    auto* view = new TfrmExtentsView();
    EXPECT_EQ(view->cmbTableSpace->itemText(0), QStringLiteral("すべての表領域"));
    EXPECT_GT(view->cmbTableSpace->count(), 2);
    EXPECT_EQ(view->cmbSchema->count(), 3);
    // Searches with the boxes as they start, which finds segments of all types and schemas.
    view->btnReferenceClick();
    const QList<TExtentsInfo>& records = view->Records();
    ASSERT_GT(records.size(), 3);
    for (int k = 1; k < records.size(); ++k)
        EXPECT_GE(records[k - 1].TotalSize, records[k].TotalSize);
    for (const TExtentsInfo& r : records)
        EXPECT_GT(r.Extents, 0);
    // the demo schema's table, by type, schema and extents
    view->cmbObjectType->setCurrentIndex(1);
    view->cmbSchema->setCurrentIndex(2);
    // The limit is exclusive, so 1 asks for segments with at least two extents.
    view->InpExtents->SetValue(1);
    view->btnReferenceClick();
    bool found = false;
    for (const TExtentsInfo& r : view->Records()) {
        EXPECT_EQ(r.Owner, QStringLiteral("ZELVAR"));
        EXPECT_EQ(r.Type, QStringLiteral("TABLE"));
        EXPECT_GT(r.Extents, 1);
        found = found || r.Object == QLatin1String("SV_BIG");
    }
    EXPECT_TRUE(found);
    // the unit switch rebuilds from the records without a search
    view->cmbSize->setCurrentIndex(1);
    // The handler is called directly because no popup was opened that could close. Column 4 holds
    // the size, whose text must differ between the two units.
    view->cmbSizeCloseUp();
    const QString kb = view->lvExtentsView->topLevelItem(0)->text(4);
    view->cmbSize->setCurrentIndex(0);
    view->cmbSizeCloseUp();
    EXPECT_NE(view->lvExtentsView->topLevelItem(0)->text(4), kb);
    // an empty extents box is refused and the list stays
    view->InpExtents->clear();
    messages.shown.clear();
    view->btnReferenceClick();
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].text, QStringLiteral("エクステント数が指定されていません！"));
    // The refused search must return before it clears the list, or the earlier result would be
    // lost.
    EXPECT_GT(view->lvExtentsView->topLevelItemCount(), 0);
    delete view;

    // without a session the tablespaces cannot be read: the box stays empty, and a search
    // leaves the list as it was
    dm->DB->Close();
    auto* offline = new TfrmExtentsView();
    EXPECT_EQ(offline->cmbTableSpace->count(), 0);
    offline->btnReferenceClick();
    EXPECT_EQ(offline->lvExtentsView->topLevelItemCount(), 0);
    delete offline;
}

TEST_F(SpaceViewsTest, FragmentationColoursAndWalksTheBrowser)
{
    // two tables filled in turn: their extents interleave
    sql(QStringLiteral("CREATE TABLE ZELVAR.SV_FA (ID NUMBER, TXT VARCHAR2(400))"));
    sql(QStringLiteral("CREATE TABLE ZELVAR.SV_FB (ID NUMBER, TXT VARCHAR2(400))"));
    sql(QStringLiteral("CREATE VIEW ZELVAR.SV_FV AS SELECT * FROM ZELVAR.SV_FA"));
    // turns of several blocks each: the tables' extents interleave
    for (int k = 0; k < 300; ++k)
        sql(QStringLiteral("INSERT INTO ZELVAR.%1 VALUES (%2, RPAD('a', 390, 'a'))")
                .arg((k / 50) % 2 == 0 ? QStringLiteral("SV_FA") : QStringLiteral("SV_FB"))
                .arg(k));
    sql(QStringLiteral("COMMIT"));
    fakeBrowser({{"SV_FA", "ZELVAR"}, {"SV_FB", "ZELVAR"}, {"SV_FV", "ZELVAR"}}, 0);
    TfrmFragment dialog;
    dialog.SetOwnerName(QStringLiteral("ZELVAR"));
    dialog.SetObjectName(QStringLiteral("SV_FA"));
    dialog.SetObjectType(0);
    dialog.SetShowObjectButtons(true);
    dialog.show();
    QApplication::processEvents();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("断片化状況の表示 - ZELVAR.SV_FA"));
    const auto list = rows(dialog.lvFragment);
    ASSERT_GT(list.size(), 1);
    EXPECT_EQ(list[0][5], QStringLiteral("先頭のエクステント"));
    // Counts the rows marked as not adjoining their predecessor. At least one is needed to show
    // that filling the tables in turns really split them up.
    int lime = 0;
    for (const QStringList& r : list)
        if (TfrmFragment::RowColor(r[5]) == QColor(0, 255, 0)) ++lime;
    EXPECT_GT(lime, 0);
    EXPECT_EQ(list[0][4], QStringLiteral("USERS"));
    EXPECT_TRUE(dialog.btnPropertie->isEnabled());
    // The browser stands on its first row, so there is nothing above to go to.
    EXPECT_FALSE(dialog.btnUp->isEnabled());
    EXPECT_TRUE(dialog.btnDown->isEnabled());
    // down the browser's list, which follows
    dialog.btnDown->click();
    EXPECT_EQ(browserSelected, 1);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("断片化状況の表示 - ZELVAR.SV_FB"));
    EXPECT_GT(dialog.lvFragment->topLevelItemCount(), 1);
    // a view has no extents: an empty list, no tablespace to show, the last row
    dialog.btnDown->click();
    EXPECT_EQ(browserSelected, 2);
    EXPECT_EQ(dialog.lvFragment->topLevelItemCount(), 0);
    EXPECT_FALSE(dialog.btnPropertie->isEnabled());
    EXPECT_FALSE(dialog.btnDown->isEnabled());
    EXPECT_TRUE(dialog.btnUp->isEnabled());

    // without the object buttons (from the other windows) the walk is hidden
    TfrmFragment plain;
    plain.SetOwnerName(QStringLiteral("ZELVAR"));
    plain.SetObjectName(QStringLiteral("SV_FB"));
    // The window has to be shown first: isVisible() is false for any child of a hidden window and
    // would prove nothing.
    plain.show();
    QApplication::processEvents();
    EXPECT_FALSE(plain.btnUp->isVisible());
    EXPECT_FALSE(plain.btnDown->isVisible());
}

TEST_F(SpaceViewsTest, PartitionRowsListedAndTheirFragmentationOpensNothing)
{
    makePartitionedOrders([this](const QString& text) { sql(text); });
    sql(QStringLiteral("CREATE TABLE ZELVAR.SV_PLAIN (ID NUMBER)"));
    UserNameList = {QStringLiteral("SYSTEM"), QStringLiteral("ZELVAR")};
    auto* view = new TfrmExtentsView();
    view->cmbObjectType->setCurrentText(QStringLiteral("TABLE PARTITION"));
    view->cmbSchema->setCurrentIndex(2);
    view->btnReferenceClick();
    QStringList objects;
    for (const TExtentsInfo& r : view->Records()) {
        EXPECT_EQ(r.Type, QStringLiteral("TABLE PARTITION"));
        EXPECT_GT(r.Extents, 0);
        objects << r.Object;
    }
    objects.sort();
    // A partition's row is named as table and partition joined by a colon. PMAX appears although
    // it holds no rows.
    EXPECT_EQ(objects, (QStringList{"SV_ORDERS_PT:P2024", "SV_ORDERS_PT:P2025", "SV_ORDERS_PT:PMAX"}));

    // the fragmentation command passes the row's object and type on: the type of a partition
    // row is none of table, index and cluster, for which alone the view opens
    auto* partitionRow = findRow(view->lvExtentsView, 0, QStringLiteral("SV_ORDERS_PT:P2024"));
    ASSERT_NE(partitionRow, nullptr);
    // The command works on the selection, so any other selected row is dropped first.
    view->lvExtentsView->clearSelection();
    partitionRow->setSelected(true);
    view->PreparePopup();
    EXPECT_TRUE(view->mFragment->isVisible());
    EXPECT_FALSE(view->mHelp->isEnabled()) << "there is no help page to open";
    EXPECT_FALSE(view->btnHelp->isEnabled());
    const int partitionType = ObjectTypeCodeOf(partitionRow->text(2));
    EXPECT_NE(partitionType, 0);
    EXPECT_NE(partitionType, 1);
    EXPECT_NE(partitionType, 14);
    // The command itself, through the main window's opener, with the fragmentation view
    // registered: nothing opens for the partition row. Each view that does open is closed
    // as soon as it runs.
    const shell::WindowClass* fragmentClass = shell::findWindowClass(QStringLiteral("TfrmFragment"));
    ASSERT_NE(fragmentClass, nullptr);
    // Keeps a copy of the real function before the name is registered again. A wrapper that looked
    // it up at call time would find and call itself.
    const auto realShow = fragmentClass->showModal;
    ASSERT_TRUE(realShow);
    QStringList opened;
    shell::WindowClass watched = *fragmentClass;
    watched.showModal = [&opened, realShow](const shell::WindowArgs& a) {
        opened << a.objectOwner + u'.' + a.objectName;
        // Queued before the real view is shown, because realShow() blocks until the view is
        // closed.
        QTimer::singleShot(0, [] {
            if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
        });
        return realShow(a);
    };
    shell::registerWindowClass(QStringLiteral("TfrmFragment"), watched);
    // The main window must exist before the command is triggered, since the command reaches the
    // view through its opener.
    TfrmMain main;
    view->mFragment->trigger();
    EXPECT_TRUE(opened.isEmpty()) << opened.join(u',').toStdString();
    view->cmbObjectType->setCurrentText(QStringLiteral("TABLE"));
    view->btnReferenceClick();
    auto* tableRow = findRow(view->lvExtentsView, 0, QStringLiteral("SV_PLAIN"));
    ASSERT_NE(tableRow, nullptr);
    EXPECT_EQ(ObjectTypeCodeOf(tableRow->text(2)), 0);
    // the same command on a table row opens the view
    view->lvExtentsView->clearSelection();
    tableRow->setSelected(true);
    view->mFragment->trigger();
    // Exactly one entry shows two things: the wrapper does record openings, and the partition row
    // before added none.
    EXPECT_EQ(opened, QStringList{QStringLiteral("ZELVAR.SV_PLAIN")});
    // the partitioned table itself has no segment
    EXPECT_EQ(findRow(view->lvExtentsView, 0, QStringLiteral("SV_ORDERS_PT")), nullptr);
    delete view;
}

TEST_F(SpaceViewsTest, HighWaterMarkShowsTheFiguresAndTheFiles)
{
    sql(QStringLiteral("CREATE TABLESPACE SV_HWM DATAFILE '/data/sv_hwm.dbf' SIZE 3M"));
    sql(QStringLiteral("CREATE TABLE ZELVAR.SV_H (ID NUMBER) TABLESPACE SV_HWM"));
    // These figures are made up and agree with each other: 8 blocks of 8192 bytes are 65536, and 2
    // unused ones are 16384.
    TUnusedSpaceInfo info;
    info.TotalBlocks = 8;
    info.TotalBytes = 65536;
    info.UnusedBlocks = 2;
    info.UnusedBytes = 16384;
    info.LastUsedExtentFileId = 6;
    info.LastUsedExtentBlockId = 1234;
    info.LastUsedBlock = 6;
    TfrmUnusedSpace dialog;
    dialog.SetOwnerName(QStringLiteral("ZELVAR"));
    dialog.SetObjectName(QStringLiteral("SV_H"));
    dialog.SetObjectType(0);
    dialog.SetUnusedSpace(info);
    dialog.show();
    QApplication::processEvents();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("ハイウォータ・マークの表示 - ZELVAR.SV_H"));
    EXPECT_EQ(dialog.HwmGauge->value(), 75);
    EXPECT_EQ(dialog.lblUsed_Blocks->text(), QStringLiteral("6"));
    // 65536 less 16384 leaves 49152 bytes, which is 48 KB.
    EXPECT_EQ(dialog.lblUsed_Bytes->text(), QStringLiteral("(48 KB)"));
    EXPECT_EQ(dialog.lblLast_Used_Extentblock_id->text(), QStringLiteral("1234"));
    // Read after the events have run, so that the gauge has its final place. The marker is checked
    // against that place and not against fixed pixels.
    const QRect gauge = dialog.HwmGauge->geometry();
    EXPECT_EQ(dialog.lblHWM->x(), gauge.left() + qRound(gauge.width() * 0.75) - 7);
    // Unlike the figures, the tablespace and its files are looked up on the server by the object's
    // name. The file's 3 is its size in megabytes.
    EXPECT_EQ(dialog.OutTblSpace->text(), QStringLiteral("SV_HWM"));
    ASSERT_EQ(dialog.lvDataFile->topLevelItemCount(), 1);
    EXPECT_EQ(dialog.lvDataFile->topLevelItem(0)->text(0), QStringLiteral("/data/sv_hwm.dbf"));
    EXPECT_EQ(dialog.lvDataFile->topLevelItem(0)->text(1), QStringLiteral("3"));
    {
        zelvar::test::HelpRecorder help;
        dialog.btnHelp->click();
        EXPECT_EQ(help.contexts, QList<int>{100});
    }

    // the registered class reads the figures first and opens nothing for other kinds
    const shell::WindowClass* cls = shell::findWindowClass(QStringLiteral("TfrmUnusedSpace"));
    ASSERT_NE(cls, nullptr);
    shell::WindowArgs args;
    args.objectOwner = QStringLiteral("ZELVAR");
    args.objectName = QStringLiteral("SV_H");
    args.text = QStringLiteral("VIEW");
    // No timer is queued for this call or the next, so both must return by themselves without
    // opening a dialog.
    EXPECT_EQ(cls->showModal(args), int(QDialog::Rejected));
    args.text = QStringLiteral("TABLE");
    args.objectName = QStringLiteral("SV_NONE");
    // The kind is accepted this time, but no figures can be read for a table that does not exist.
    EXPECT_EQ(cls->showModal(args), int(QDialog::Rejected));
    args.objectName = QStringLiteral("SV_H");
    // The expected count is read before the dialog opens and copied into the lambda, so the check
    // does not depend on a fixed segment size.
    const QString blocks = one(QStringLiteral("SELECT BLOCKS FROM DBA_SEGMENTS WHERE SEGMENT_NAME = 'SV_H'"));
    QTimer::singleShot(0, [blocks] {
        auto* d = dynamic_cast<TfrmUnusedSpace*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        // every block of the segment holds its pages: all used, the mark at the end
        EXPECT_EQ(d->lblTotal_Blocks->text(), blocks);
        EXPECT_EQ(d->lblUsed_Blocks->text(), blocks);
        EXPECT_EQ(d->HwmGauge->value(), 100);
        d->reject();
    });
    // This time Rejected comes from the reject() in the lambda, after the dialog did open.
    EXPECT_EQ(cls->showModal(args), int(QDialog::Rejected));
}

// Pictures of the dialogs and views for a person to look at (run under a virtual X display
// with ZELVAR_SCREENSHOT_DIR set).
TEST_F(SpaceViewsTest, Screenshots)
{
    const QString dir = qEnvironmentVariable("ZELVAR_SCREENSHOT_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "ZELVAR_SCREENSHOT_DIR not set";
    auto grab = [&](QWidget* w, const char* name) {
        w->show();
        w->raise();
        // Several rounds are run because handling one event can post others, such as layout and
        // paint, which must be done before the picture is taken.
        for (int i = 0; i < 20; ++i)
            QApplication::processEvents();
        EXPECT_TRUE(w->grab().save(dir + QLatin1Char('/') + QLatin1String(name)));
    };
    sql(QStringLiteral("CREATE TABLE ZELVAR.SV_SA (ID NUMBER, TXT VARCHAR2(400))"));
    sql(QStringLiteral("CREATE TABLE ZELVAR.SV_SB (ID NUMBER, TXT VARCHAR2(400))"));
    // turns of several blocks each: the tables' extents interleave
    for (int k = 0; k < 300; ++k)
        sql(QStringLiteral("INSERT INTO ZELVAR.%1 VALUES (%2, RPAD('a', 390, 'a'))")
                .arg((k / 50) % 2 == 0 ? QStringLiteral("SV_SA") : QStringLiteral("SV_SB"))
                .arg(k));
    sql(QStringLiteral("COMMIT"));
    UserNameList = {QStringLiteral("SYSTEM"), QStringLiteral("ZELVAR")};

    TfrmCreateSegment segment;
    segment.SetMode(QStringLiteral("N"));
    // USERS is the tablespace to preselect; the segment gets its name from the text set after the
    // dialog is shown.
    segment.SetSegmentName(QStringLiteral("USERS"));
    segment.show();
    segment.InpSegmentName->setText(QStringLiteral("RBS_NEW"));
    segment.InpINITIAL->SetValue(64);
    segment.InpNEXT->SetValue(64);
    segment.InpPCTINCREASE->SetValue(256);
    segment.InpMINEXTENTS->SetValue(2);
    segment.InpMAXEXTENTS->SetValue(100);
    grab(&segment, "segment-dialog-new.png");
    // Creates the segment, which turns the same dialog to edit mode for the second picture.
    segment.btnAPPLYClick();
    grab(&segment, "segment-dialog-edit.png");

    TfrmCreateDirectory directory;
    directory.SetMode(QStringLiteral("N"));
    directory.SetOwner(QStringLiteral("SYS"));
    directory.SetServerName(server);
    directory.show();
    directory.InpObjectName->setText(QStringLiteral("SV_EXPORT"));
    directory.InpPathName->setText(QStringLiteral("/u01/app/oracle/export"));
    grab(&directory, "directory-dialog-new.png");
    // The directory has to exist on the server before the grant below can name it.
    directory.btnAPPLYClick();
    sql(QStringLiteral("GRANT READ, WRITE ON DIRECTORY SV_EXPORT TO ZELVAR"));
    directory.pgDirectory->setCurrentIndex(1);
    grab(&directory, "directory-dialog-grants.png");

    TfrmTabSpaceInfo window;
    window.resize(1000, 500);
    window.pcTabSpace->setCurrentIndex(1);
    grab(&window, "tabspace-segments-new.png");
    window.pcTabSpace->setCurrentIndex(3);
    grab(&window, "tabspace-directories-new.png");

    TfrmChgTabspace move;
    move.SetObjectNames({"\"ZELVAR\".\"SV_SA\""});
    move.cmbTableSpace->setCurrentIndex(0);
    grab(&move, "move-dialog.png");

    auto* view = new TfrmExtentsView();
    view->resize(1000, 500);
    view->cmbSchema->setCurrentIndex(2);
    view->btnReferenceClick();
    grab(view, "extents-view.png");
    delete view;

    // Created after the previous picture, so that the partition rows appear in the next one and
    // not in that one.
    makePartitionedOrders([this](const QString& text) { sql(text); });
    auto* partitions = new TfrmExtentsView();
    partitions->resize(1000, 500);
    partitions->cmbSchema->setCurrentIndex(2);
    partitions->btnReferenceClick();
    grab(partitions, "extents-view-partitions.png");
    delete partitions;

    TfrmFragment fragment;
    fragment.SetOwnerName(QStringLiteral("ZELVAR"));
    fragment.SetObjectName(QStringLiteral("SV_SA"));
    fragment.SetShowObjectButtons(true);
    grab(&fragment, "fragment-view.png");

    TUnusedSpaceInfo info;
    // The first picture uses the real figures of the table, so the test stops here if they cannot
    // be read.
    ASSERT_TRUE(
        GetUnusedSpace(QStringLiteral("ZELVAR"), QStringLiteral("SV_SA"), QStringLiteral("TABLE"), {}, info));
    TfrmUnusedSpace hwm;
    hwm.SetOwnerName(QStringLiteral("ZELVAR"));
    hwm.SetObjectName(QStringLiteral("SV_SA"));
    hwm.SetUnusedSpace(info);
    grab(&hwm, "hwm-view.png");
    // Overwrites the block counts alone to put the gauge at 75 percent: 8 blocks with 2 unused.
    // The other figures stay those of the table.
    info.TotalBlocks = 8;
    info.UnusedBlocks = 2;
    TfrmUnusedSpace quarter;
    quarter.SetOwnerName(QStringLiteral("ZELVAR"));
    quarter.SetObjectName(QStringLiteral("SV_SA"));
    quarter.SetUnusedSpace(info);
    grab(&quarter, "hwm-view-75.png");
}
