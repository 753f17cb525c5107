// The database information window on the embedded server as SYSTEM: the SGA figures
// against V$SGASTAT, the statistics' increments, the parameter filter and changes, the
// redo log tree, lists and commands, the log switches, and a read-only logon.
#include "DbaFixture.h"

#include "LayoutCheck.h"

#include "components/ListViewEx.h"
#include "core/SettingsHistory.h"
#include "dba/DatabaseInfo.h"
#include "dba/DatabaseInfoDialogs.h"
#include "dba/DatabaseInfoFigures.h"
#include "oci/OCIDataSet.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QtCharts/QBarSet>
#include <QtCharts/QPieSeries>
#include <QtCharts/QPieSlice>

using namespace zelvar::test;
using namespace zelvar::dba;

namespace {

// Drives a real window through its public widgets and methods and compares what they show with
// figures worked out in the test or read back from the server. Two plain tests check the figure
// and statement helpers without a server. The others follow one path: prepare globals or the
// database, open the window, show a page, act, then look rows up again by text. The base fixture
// gives each test its own database, so a log switch or a changed parameter in one test cannot
// shift the starting state of another.
class DatabaseInfo : public DbaFixture {
protected:
    // The window goes before the base class resets the data module it was opened against. A test
    // that only builds dialogs leaves the pointer null, and deleting null does nothing.
    void TearDown() override
    {
        delete form;
        DbaFixture::TearDown();
    }
    // Globals such as ReadOnlyLogon and TnsNamesPath have to be set before this call so that the
    // window is built with them. Call it once per test, since a second call would overwrite the
    // only pointer to the first window.
    void open()
    {
        form = new TfrmDatabaseInfo();
        form->resize(900, 640);
        form->show();
        QApplication::processEvents();
    }
    // The tab widget reports a change only when the index differs, so asking for the page already
    // shown triggers nothing. To read the same page again, use RefreshCurrentPage or go to another
    // page and back.
    void showPage(int page)
    {
        form->pcDatabaseInfo->setCurrentIndex(page);
        QApplication::processEvents();
    }
    // The groups of the tree: their texts and whether their image is the current one.
    QString currentGroup() const
    {
        // Stays empty when no listed group has the status CURRENT, so a comparison with a group
        // number then fails plainly.
        QString current;
        // The redo page must have been filled first, because the root item is used without a
        // check. The list must also be showing the groups, not the members of one group.
        QTreeWidgetItem* root = form->LogGroupTree->topLevelItem(0);
        for (int k = 0; k < root->childCount(); ++k)
            for (int c = 0; c < form->lvREDOLogFile->topLevelItemCount(); ++c) {
                QTreeWidgetItem* row = form->lvREDOLogFile->topLevelItem(c);
                if (row->text(0).trimmed() == root->child(k)->text(0) &&
                    row->text(1) == QLatin1String("CURRENT"))
                    current = row->text(0).trimmed();
            }
        return current;
    }
    TfrmDatabaseInfo* form = nullptr;
};

} // namespace

// Pool and row names are matched whatever their case: "Shared Pool" adds its 60 to the 400 of
// "shared pool", giving 460, and "FREE MEMORY" counts as free Java memory, so that pool is 8 + 2 =
// 10 with 2 free. The row named "other" and the pool "numa pool" have no area and reach only the
// total.
TEST(SgaFigures, EachPoolCountsInItsAreaAndAnyOtherOnlyInTheTotal)
{
    const struct {
        const char* pool;
        const char* name;
        double bytes;
    } rows[] = {{"", "fixed_sga", 100},
                {"", "buffer_cache", 2000},
                {"", "log_buffer", 30},
                {"", "other", 5},
                {"shared pool", "sql area", 400},
                {"Shared Pool", "free memory", 60},
                {"large pool", "free memory", 7},
                {"java pool", "joxlod", 8},
                {"java pool", "FREE MEMORY", 2},
                {"streams pool", "free memory", 9},
                {"numa pool", "free memory", 1000}};
    TSgaSizes f;
    for (const auto& r : rows)
        AddSgaRow(f, QString::fromUtf8(r.pool), QString::fromUtf8(r.name), r.bytes);
    // The sum is 3621. All amounts are small whole numbers, which a double holds exactly, so
    // comparing for equality is sound here.
    EXPECT_EQ(f.Total, 100 + 2000 + 30 + 5 + 400 + 60 + 7 + 8 + 2 + 9 + 1000);
    EXPECT_EQ(f.FixedSga, 100);
    EXPECT_EQ(f.BufferCache, 2000);
    EXPECT_EQ(f.LogBuffer, 30);
    EXPECT_EQ(f.SharedPool, 460);
    EXPECT_EQ(f.SharedPoolFree, 60);
    EXPECT_EQ(f.LargePool, 7);
    EXPECT_EQ(f.JavaPool, 10);
    EXPECT_EQ(f.JavaPoolFree, 2);
    EXPECT_EQ(f.StreamsPoolFree, 9);
    // 1536 * 1024 + 512 bytes are 1536.5 KB, which shows both the thousands separator and the
    // three fixed decimals.
    EXPECT_EQ(KiloBytesText(1536 * 1024 + 512), QStringLiteral("1,536.500 KB"));
    EXPECT_EQ(MegaBytesText(3 * 1048576.0 / 2), QStringLiteral("1.500 MB"));
    EXPECT_EQ(HitRatioText(QStringLiteral("99.5")), QStringLiteral("( 99.5 % )"));
    // An empty ratio gives a dash in place of the number; the window test below relies on this to
    // tell a ratio that was read from one that was not.
    EXPECT_EQ(HitRatioText(QString()), QStringLiteral("( - % )"));
}

// The folder and its kind of separator are kept from the existing member, while the file name is
// built anew in capitals with the group number padded to two digits: 4 gives REDO04.LOG and 10
// gives REDO10.LOG. In the statements the name stands inside an SQL literal, so the quote in
// o'k.log has to be doubled.
TEST(RedoFileNames, TheNewGroupsFileSitsBesideTheHighestGroupsMember)
{
    EXPECT_EQ(ProposedRedoFileName(4, QStringLiteral("/u01/oradata/redo03.log")),
              QStringLiteral("/u01/oradata/REDO04.LOG"));
    EXPECT_EQ(ProposedRedoFileName(10, QStringLiteral("C:\\ORACLE\\ORADATA\\REDO09.LOG")),
              QStringLiteral("C:\\ORACLE\\ORADATA\\REDO10.LOG"));
    EXPECT_EQ(AddRedoGroupStatement(QStringLiteral("4"), QStringLiteral("/u/REDO04.LOG"),
                                    QStringLiteral("1024"), false, true),
              QStringLiteral("ALTER DATABASE ADD LOGFILE GROUP 4 '/u/REDO04.LOG' SIZE 1024K REUSE"));
    // without REUSE two blanks stand between the file and TO GROUP
    EXPECT_EQ(AddRedoMemberStatement(QStringLiteral("/u/o'k.log"), false, QStringLiteral("2")),
              QStringLiteral("ALTER DATABASE ADD LOGFILE MEMBER '/u/o''k.log'  TO GROUP 2"));
}

// The expected figures come from the same AddSgaRow that the plain test above checks, so this test
// is about the window: which sum reaches which label, and in which unit.
TEST_F(DatabaseInfo, SgaFiguresAreTheSumsOfTheRows)
{
    open();
    TSgaSizes f;
    auto q = dm->CreateQuery();
    q->SQL.SetText(QStringLiteral("SELECT POOL, NAME, BYTES FROM V$SGASTAT"));
    q->Open();
    for (; !q->Eof(); q->Next())
        AddSgaRow(f, q->FieldByName(QStringLiteral("POOL"))->AsString(),
                  q->FieldByName(QStringLiteral("NAME"))->AsString(),
                  q->FieldByName(QStringLiteral("BYTES"))->AsFloat());
    EXPECT_EQ(form->lblSGA1->text(), KiloBytesText(f.Total));
    EXPECT_EQ(form->lblSGA2->text(), MegaBytesText(f.Total));
    EXPECT_EQ(form->lblVariableSize2->text(), MegaBytesText(f.SharedPool));
    EXPECT_EQ(form->lblDatabaseBuffers1->text(), KiloBytesText(f.BufferCache));
    EXPECT_EQ(form->lblSharedPoolFree1->text(), MegaBytesText(f.SharedPoolFree));
    // The slices are found by position, so the order in which the window appends them matters:
    // index 2 must be the buffer cache.
    ASSERT_EQ(form->Series1->count(), 7);
    EXPECT_EQ(form->Series1->slices().at(2)->label(), QStringLiteral("DBバッファ"));
    EXPECT_EQ(form->Series1->slices().at(2)->value(), f.BufferCache);
    EXPECT_EQ(form->lblASMM->text(), QStringLiteral("有効")); // sga_target is set
    // A ratio equal to the dash text would mean that its query gave no value, so the opening
    // bracket alone is not enough.
    for (QLabel* ratio : {form->lblLC, form->lblDC, form->lblDBC}) {
        EXPECT_TRUE(ratio->text().startsWith(QStringLiteral("( "))) << ratio->text().toStdString();
        EXPECT_NE(ratio->text(), QStringLiteral("( - % )"));
    }
    EXPECT_TRUE(form->lblSortRatio->text().endsWith(QStringLiteral(" %")));
    // SetUp clears the event lines after connecting, so a line found here was written while the
    // window was built or filled.
    EXPECT_TRUE(EventLogLines.isEmpty()) << EventLogLines.join(QLatin1Char('\n')).toStdString();
    saveScreenshot(form, QStringLiteral("DatabaseInfoMemory"));
}

TEST_F(DatabaseInfo, StatisticsShowTheIncreaseSinceTheLastRead)
{
    open();
    showPage(TfrmDatabaseInfo::StatisticsPage);
    QTreeWidgetItem* gets = findRow(form->lvStatistics, 2, QStringLiteral("consistent gets"));
    ASSERT_NE(gets, nullptr);
    EXPECT_EQ(gets->text(3), gets->text(4)); // the first read: the increment is the value
    const qlonglong before = gets->text(3).trimmed().toLongLong();
    // work in another session
    auto other = openSession(server, appLogon());
    for (int k = 0; k < 5; ++k)
        other->ExecSQL(QStringLiteral("SELECT COUNT(*) FROM EMP"));
    form->RefreshCurrentPage();
    // The row is looked up again because a refresh may replace the items, and the earlier pointer
    // must not be used after it.
    gets = findRow(form->lvStatistics, 2, QStringLiteral("consistent gets"));
    ASSERT_NE(gets, nullptr);
    const qlonglong after = gets->text(3).trimmed().toLongLong();
    EXPECT_GT(after, before);
    // The increment is measured from the previous read: a value going from 1000 to 1040 would show
    // 40.
    EXPECT_EQ(gets->text(4).trimmed().toLongLong(), after - before);
    // numeric sorting of the value column
    form->lvStatistics->ColumnClick(3);
    for (int k = 1; k < form->lvStatistics->topLevelItemCount(); ++k)
        EXPECT_LE(form->lvStatistics->topLevelItem(k - 1)->text(3).trimmed().toLongLong(),
                  form->lvStatistics->topLevelItem(k)->text(3).trimmed().toLongLong());
    // the zero filter acts at the next filling
    form->cbZeroValue->setChecked(false);
    const int shown = form->lvStatistics->topLevelItemCount();
    form->RefreshCurrentPage();
    // Equality is allowed because the test does not rely on a statistic with the value zero being
    // present.
    EXPECT_GE(form->lvStatistics->topLevelItemCount(), shown);
}

TEST_F(DatabaseInfo, KeysReachingAListWhileTheWindowIsBuiltFindNoHalfMadeMembers)
{
    // The lists watch their keys from the moment they are made; a key that reaches one
    // while the window is still being built (before the filter box exists) is handled
    // like any other.
    struct KeyOnFirstParent : QObject {
        int sent = 0;
        // Installed on the application, this filter sees an event before the object it is meant
        // for does.
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            // A widget gets ParentChange when it is put under another parent, which here happens
            // while the window's constructor is still running. The object name picks out the one
            // list, and the counter limits the test to a single key.
            if (event->type() == QEvent::ParentChange &&
                watched->objectName() == QLatin1String("lvStatistics") && sent == 0) {
                // Counted before sending, so that another ParentChange raised while the key is
                // handled cannot send a second key.
                ++sent;
                QKeyEvent key(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
                // sendEvent delivers at once instead of queueing, so the list's key handling runs
                // in the middle of construction. A posted event would arrive only after the window
                // was complete and would prove nothing.
                QCoreApplication::sendEvent(watched, &key);
            }
            // Returning false lets the event go on to its object, so construction continues
            // undisturbed.
            return false;
        }
    } sender;
    // Has to be in place before the window is made, because the moment of interest lies inside its
    // constructor.
    qApp->installEventFilter(&sender);
    open();
    qApp->removeEventFilter(&sender);
    // Without this check the test would also pass if the list were renamed or never changed its
    // parent, with no key sent at all.
    EXPECT_EQ(sender.sent, 1);
    EXPECT_NE(form->cmbFilter, nullptr);
}

TEST_F(DatabaseInfo, ParameterFilterAndItsHistory)
{
    open();
    showPage(TfrmDatabaseInfo::ParameterPage);
    // Taken before any filter text is set, as the full count that the filtered list must fall
    // below.
    const int all = form->lvParameter->topLevelItemCount();
    EXPECT_GT(all, 20);
    form->cmbFilter->setCurrentText(QStringLiteral("log"));
    form->FilterParameters();
    ASSERT_GT(form->lvParameter->topLevelItemCount(), 0);
    EXPECT_LT(form->lvParameter->topLevelItemCount(), all);
    // The filter looks for the text anywhere in the name and ignores case, so both sides are
    // compared in capitals.
    for (const QStringList& r : rows(form->lvParameter))
        EXPECT_TRUE(r[0].toUpper().contains(QStringLiteral("LOG"))) << r[0].toStdString();
    EXPECT_EQ(ParameterFilterHistory.first(), QStringLiteral("log"));
    // the same text in another case moves to the top once
    form->cmbFilter->setCurrentText(QStringLiteral("sga"));
    form->FilterParameters();
    form->cmbFilter->setCurrentText(QStringLiteral("LOG"));
    form->FilterParameters();
    // The history runs from "log" to "sga", "log" and then to "LOG", "sga": the newest entry comes
    // first, and its spelling replaces the older one instead of standing beside it.
    EXPECT_EQ(ParameterFilterHistory.mid(0, 2), (QStringList{QStringLiteral("LOG"), QStringLiteral("sga")}));
    // This count is case-sensitive, so it finds only the old spelling and not the "LOG" at the
    // top.
    EXPECT_EQ(ParameterFilterHistory.count(QStringLiteral("log")), 0);
    form->ClearFilterHistory();
    // Clearing leaves one entry, the item that offers the clearing itself, so the history is not
    // empty afterwards.
    EXPECT_EQ(ParameterFilterHistory, QStringList{zelvar::core::FilterClearItem});
    EXPECT_TRUE(form->cmbFilter->currentText().isEmpty());
}

TEST_F(DatabaseInfo, ChangeItemsFollowWhereAParameterCanBeChanged)
{
    open();
    showPage(TfrmDatabaseInfo::ParameterPage);
    // The four parameters cover each combination of the two flags: session only, system only, both
    // and neither.
    struct Case {
        const char* name;
        bool system, session;
    } cases[] = {{"nls_language", false, true},
                 {"open_cursors", true, false},
                 {"sort_area_size", true, true},
                 {"db_block_size", false, false}};
    for (const Case& c : cases) {
        QTreeWidgetItem* row = findRow(form->lvParameter, 0, QString::fromUtf8(c.name));
        ASSERT_NE(row, nullptr) << c.name;
        // Leaves exactly one row selected, so that the menu follows this case and not the rows of
        // earlier rounds.
        form->lvParameter->clearSelection();
        row->setSelected(true);
        // The menu items are brought up to date only by this call, so it has to follow every
        // change of the selection. Their state can then be read without opening the menu.
        form->PreparePopup();
        EXPECT_EQ(form->mnChangeSystem->isEnabled(), c.system) << c.name;
        EXPECT_EQ(form->mnChangeSession->isEnabled(), c.session) << c.name;
        // The parent item disappears only when neither kind of change is possible; with
        // db_block_size both flags are false and only copying remains.
        EXPECT_EQ(form->mnChangeParameter->isVisible(), c.system || c.session) << c.name;
        EXPECT_TRUE(form->mnCopyParameter->isVisible());
    }
    // a change of the system is seen after a refresh
    sql(QStringLiteral("ALTER SYSTEM SET open_cursors = 444"));
    form->RefreshCurrentPage();
    QTreeWidgetItem* row = findRow(form->lvParameter, 0, QStringLiteral("open_cursors"));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->text(1), QStringLiteral("444"));
    EXPECT_EQ(row->text(2), QStringLiteral("×"));
    // Oracle marks a parameter changed by ALTER SYSTEM as SYSTEM_MOD, so the list shows how the
    // value was changed as well as the value itself.
    EXPECT_EQ(row->text(5), QStringLiteral("SYSTEM_MOD"));
}

TEST_F(DatabaseInfo, ALogSwitchMovesTheCurrentGroup)
{
    open();
    showPage(TfrmDatabaseInfo::RedoPage);
    QTreeWidgetItem* root = form->LogGroupTree->topLevelItem(0);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->text(0), QStringLiteral("全体"));
    // A new database has three groups with the third one current. The switch below therefore wraps
    // round to group 1.
    ASSERT_EQ(root->childCount(), 3);
    EXPECT_EQ(currentGroup(), QStringLiteral("3"));
    QTreeWidgetItem* current = findRow(form->lvREDOLogFile, 1, QStringLiteral("CURRENT"));
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->foreground(0).color(), QColor(Qt::red));
    EXPECT_EQ(findRow(form->lvREDOLogFile, 0, QStringLiteral("1"))->foreground(0).color(), QColor(Qt::black));
    saveScreenshot(form, QStringLiteral("DatabaseInfoRedoBefore"));
    form->ForceLogSwitch();
    // The question appears before the command runs. The recorder answers Yes, otherwise the switch
    // would not take place.
    ASSERT_FALSE(messages.shown.isEmpty());
    EXPECT_EQ(messages.shown.last().text,
              QStringLiteral("ログ・スイッチの強制実行をします。実行してよいですか？"));
    // No refresh is called here: ForceLogSwitch itself has to read the groups again for the list
    // to show the new state.
    EXPECT_EQ(currentGroup(), QStringLiteral("1"));
    EXPECT_EQ(findRow(form->lvREDOLogFile, 0, QStringLiteral("1"))->foreground(0).color(), QColor(Qt::red));
    EXPECT_TRUE(newestEventHas(QStringLiteral("ログ・スイッチを強制実行しました。")));
    saveScreenshot(form, QStringLiteral("DatabaseInfoRedoAfter"));
    // the log switches per day include the history
    form->pcREDOlog->setCurrentIndex(1);
    // The fixture sets the period to four days, so at least four rows are expected.
    ASSERT_GT(form->lvLogSwitch->topLevelItemCount(), 3);
    form->ForceCheckpoint();
    EXPECT_TRUE(newestEventHas(QStringLiteral("チェックポイントを強制実行しました。")));
}

TEST_F(DatabaseInfo, MembersOfAGroup)
{
    // Added before the window opens, so that its first reading already finds two members in group
    // 2.
    sql(QStringLiteral(
        "ALTER DATABASE ADD LOGFILE MEMBER '/u01/app/oracle/oradata/zelvar/redo02b.log' TO GROUP 2"));
    open();
    showPage(TfrmDatabaseInfo::RedoPage);
    QTreeWidgetItem* root = form->LogGroupTree->topLevelItem(0);
    // a group of one member: its member cannot be deleted
    form->LogGroupTree->setCurrentItem(root->child(0));
    ASSERT_EQ(form->lvREDOLogFile->topLevelItemCount(), 1);
    EXPECT_EQ(form->lvREDOLogFile->headerItem()->text(3), QStringLiteral("メンバーファイル"));
    // only the member view's four columns, none left from the group view
    EXPECT_EQ(form->lvREDOLogFile->columnCount(), 4);
    form->lvREDOLogFile->topLevelItem(0)->setSelected(true);
    form->PreparePopup();
    EXPECT_TRUE(form->mnDropMember->isVisible());
    // the window has no help page: its help items are not offered as if they did something
    EXPECT_FALSE(form->mnHelp->isEnabled());
    EXPECT_FALSE(form->mnSwitchHelp->isEnabled());
    // Oracle does not allow the last member of a group to be dropped, so the item stays visible
    // but cannot be chosen.
    EXPECT_FALSE(form->mnDropMember->isEnabled());
    EXPECT_TRUE(form->mnAddMember->isVisible());
    // a group of two: the member is dropped
    form->LogGroupTree->setCurrentItem(root->child(1));
    ASSERT_EQ(form->lvREDOLogFile->topLevelItemCount(), 2);
    QTreeWidgetItem* added =
        findRow(form->lvREDOLogFile, 3, QStringLiteral("/u01/app/oracle/oradata/zelvar/redo02b.log"));
    ASSERT_NE(added, nullptr);
    added->setSelected(true);
    // Run again because both the group and the selected row have changed since the menu was last
    // prepared.
    form->PreparePopup();
    EXPECT_TRUE(form->mnDropMember->isEnabled());
    form->DropLogMember();
    EXPECT_TRUE(newestEventHas(
        QStringLiteral("REDOログ・メンバー(/u01/app/oracle/oradata/zelvar/redo02b.log)を削除しました。")));
    // The root is fetched from the tree again, because dropping a member may rebuild the tree and
    // leave the earlier pointer invalid.
    form->LogGroupTree->setCurrentItem(form->LogGroupTree->topLevelItem(0)->child(1));
    EXPECT_EQ(form->lvREDOLogFile->topLevelItemCount(), 1);
    // the root lists the groups
    form->LogGroupTree->setCurrentItem(form->LogGroupTree->topLevelItem(0));
    EXPECT_EQ(form->lvREDOLogFile->headerItem()->text(2), QStringLiteral("メンバー数"));
    EXPECT_EQ(form->lvREDOLogFile->columnCount(), 8);
    EXPECT_EQ(form->lvREDOLogFile->topLevelItemCount(), 3);
}

TEST_F(DatabaseInfo, NewGroupDialogProposesTheNextFile)
{
    {
        // With -1 the dialog makes a new group and works out number and file itself. With three
        // groups present the number is 4, and the folder is that of the existing files.
        TfrmCreateREDOLogfile dialog(-1, 0, QString());
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("新規REDOログ・グループ"));
        EXPECT_EQ(dialog.InpGroupNo->text(), QStringLiteral("4"));
        EXPECT_EQ(dialog.InpFileName->text(), QStringLiteral("/u01/app/oracle/oradata/zelvar/REDO04.LOG"));
        EXPECT_EQ(dialog.InpSize->text(), QStringLiteral("1024"));
        EXPECT_EQ(dialog.cmbBytes->currentText(), QStringLiteral("KB"));
        // the empty fields are reported in order
        dialog.InpFileName->clear();
        dialog.InpSize->clear();
        // Both fields are empty but only the file name is reported, so the check stops at the
        // first missing one.
        EXPECT_FALSE(dialog.CheckInput());
        EXPECT_EQ(messages.shown.last().text, QStringLiteral("「ファイル名」 が、設定されていません！"));
        dialog.InpFileName->setText(QStringLiteral("/u01/app/oracle/oradata/zelvar/REDO04.LOG"));
        dialog.InpSize->setText(QStringLiteral("1024"));
        // click() also emits the clicked signal, as a user's click would, which setChecked alone
        // does not.
        dialog.cbReuse->click();
        EXPECT_TRUE(dialog.btnAPPLY->isEnabled());
        dialog.ApplyClick();
        // After a successful apply the button is off again, so the same group is not added twice
        // by a second press.
        EXPECT_FALSE(dialog.btnAPPLY->isEnabled());
        // The double slash comes from the separator after the group number followed by the leading
        // slash of the path.
        EXPECT_TRUE(newestEventHas(QStringLiteral(
            "REDOログ・ファイルを追加しました。(4//u01/app/oracle/oradata/zelvar/REDO04.LOG)")));
    }
    sql(QStringLiteral("ALTER DATABASE ADD LOGFILE GROUP 9 ('/u09/redo09.log') SIZE 1M"));
    TfrmCreateREDOLogfile dialog(-1, 0, QString());
    // The proposal follows the highest group and does not fill gaps: after 9 comes 10, although 5
    // to 8 are free. The folder also changes to /u09, where the member of group 9 lies.
    EXPECT_EQ(dialog.InpFileName->text(), QStringLiteral("/u09/REDO10.LOG"));
    // a new member: the group and size are fixed
    TfrmCreateREDOLogfile member(2, 50, QStringLiteral("/u01/redo02.log"));
    EXPECT_EQ(member.windowTitle(), QStringLiteral("新規REDOログ・メンバー"));
    EXPECT_FALSE(member.InpGroupNo->isEnabled());
    EXPECT_FALSE(member.InpSize->isEnabled());
    EXPECT_EQ(member.Statement(),
              QStringLiteral("ALTER DATABASE ADD LOGFILE MEMBER '/u01/redo02.log'  TO GROUP 2"));
}

TEST_F(DatabaseInfo, LogSwitchDetailsHaveEveryHour)
{
    open();
    showPage(TfrmDatabaseInfo::RedoPage);
    ASSERT_GT(form->lvLogSwitch->topLevelItemCount(), 0);
    // a whole day (the first of the period starts at this hour)
    QTreeWidgetItem* day = form->lvLogSwitch->topLevelItem(form->lvLogSwitch->topLevelItemCount() / 2);
    TfrmLogSwitch details(day->text(0).trimmed().toInt(), day->text(1));
    EXPECT_EQ(details.windowTitle(), QStringLiteral("ログスイッチ発生詳細 - 1# ") + day->text(1));
    // Hours without a switch get a row too, so the row index is the hour and matches the bar at
    // the same index in the chart.
    ASSERT_EQ(details.lvLogSwitch->topLevelItemCount(), 24);
    ASSERT_EQ(details.TimeSet->count(), 24);
    int switches = 0, zeroHours = 0;
    for (int h = 0; h < 24; ++h) {
        const int count = details.lvLogSwitch->topLevelItem(h)->text(3).toInt();
        EXPECT_EQ(details.TimeSet->at(h), count);
        switches += count;
        zeroHours += count == 0 ? 1 : 0;
    }
    // The 24 hourly counts must add up to the figure in the daily list, so no switch is lost or
    // counted in two hours.
    EXPECT_EQ(switches, day->text(2).toInt());
    // Shows that the chosen day really has empty hours; otherwise the check of 24 rows would say
    // nothing about them.
    EXPECT_GT(zeroHours, 0);
    details.resize(760, 600);
    details.show();
    QApplication::processEvents();
    saveScreenshot(&details, QStringLiteral("LogSwitchDetails"));
}

TEST_F(DatabaseInfo, ParameterChangeDialogRefusesAnEmptyValue)
{
    TfrmChgPara dialog(QStringLiteral("open_cursors"), QStringLiteral("300"));
    EXPECT_EQ(dialog.lblComments->text(), QStringLiteral("open_cursors の新しい値を設定してください｡"));
    // The new value starts empty, even though the present value is passed in, so there is nothing
    // to confirm yet.
    EXPECT_FALSE(dialog.btnOK->isEnabled());
    dialog.InpChenged->setText(QStringLiteral("400"));
    EXPECT_TRUE(dialog.btnOK->isEnabled());
    // The button follows each change of the text, so emptying the field again has to take it back.
    dialog.InpChenged->clear();
    EXPECT_FALSE(dialog.btnOK->isEnabled());
}

TEST_F(DatabaseInfo, SgaDetailsListTheRows)
{
    TfrmDetailsSGA dialog;
    auto q = dm->CreateQuery();
    q->SQL.SetText(QStringLiteral("SELECT COUNT(*) FROM V$SGASTAT"));
    q->Open();
    // One list row per view row, with nothing merged or left out.
    EXPECT_EQ(dialog.lvSGAStatus->topLevelItemCount(), q->Fields(0)->AsInteger());
    QTreeWidgetItem* fixed = findRow(dialog.lvSGAStatus, 1, QStringLiteral("fixed_sga"));
    ASSERT_NE(fixed, nullptr);
    EXPECT_EQ(fixed->background(0).color(), QColor(Qt::blue));
    dialog.show();
    QApplication::processEvents();
    saveScreenshot(&dialog, QStringLiteral("SgaDetails"));
}

TEST_F(DatabaseInfo, VersionsAndTnsNames)
{
    // Points to a file in the test's temporary folder, so that saving does not touch a real
    // tnsnames.ora.
    TnsNamesPath = folder.path() + QStringLiteral("/tnsnames.ora");
    {
        QFile f(TnsNamesPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("ZELVAR =\r\n  (DESCRIPTION = (ADDRESS = (HOST = localhost)))\r\n");
    }
    open();
    showPage(TfrmDatabaseInfo::VersionPage);
    EXPECT_TRUE(form->mmVersion->toPlainText().contains(QStringLiteral("PL/SQL Release")));
    showPage(TfrmDatabaseInfo::TnsPage);
    EXPECT_TRUE(form->mmTNS->toPlainText().startsWith(QStringLiteral("ZELVAR =")));
    EXPECT_TRUE(form->mmTNS->isReadOnly());
    form->cbReadOnly->setChecked(true);
    form->mmTNS->appendPlainText(QStringLiteral("OTHER = (DESCRIPTION = ())"));
    EXPECT_TRUE(form->btnTnsSave->isEnabled());
    form->SaveTns();
    EXPECT_FALSE(form->btnTnsSave->isEnabled());
    // Saving keeps the earlier content in a numbered backup and leaves no ".new" file beside it.
    EXPECT_TRUE(QFileInfo::exists(TnsNamesPath + QStringLiteral(".~1~")));
    EXPECT_FALSE(QFileInfo::exists(TnsNamesPath + QStringLiteral(".new")));
    QFile saved(TnsNamesPath);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().contains("OTHER = (DESCRIPTION = ())"));
    // unsaved edits are discarded when the page is shown again
    form->mmTNS->appendPlainText(QStringLiteral("LOST"));
    // Leaving the page and coming back makes the tab change fire, and with it a fresh reading of
    // the file.
    showPage(TfrmDatabaseInfo::VersionPage);
    showPage(TfrmDatabaseInfo::TnsPage);
    EXPECT_FALSE(form->mmTNS->toPlainText().contains(QStringLiteral("LOST")));
    // The base fixture does not restore this global, so the test empties it itself to keep the
    // path from reaching later tests.
    TnsNamesPath.clear();
}

TEST_F(DatabaseInfo, AReadOnlyLogonShowsNoChangingCommand)
{
    // SetUp switches this off, so it is set afterwards and before the window is built; TearDown
    // switches it off again.
    ReadOnlyLogon = true;
    open();
    for (QWidget* w : std::initializer_list<QWidget*>{form->btnFlushPool, form->btnASMM, form->btnTnsSave,
                                                      form->cbReadOnly})
        EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();
    showPage(TfrmDatabaseInfo::ParameterPage);
    QTreeWidgetItem* row = findRow(form->lvParameter, 0, QStringLiteral("open_cursors"));
    ASSERT_NE(row, nullptr);
    row->setSelected(true);
    form->PreparePopup();
    EXPECT_FALSE(form->mnChangeParameter->isVisible());
    showPage(TfrmDatabaseInfo::RedoPage);
    form->LogGroupTree->setCurrentItem(form->LogGroupTree->topLevelItem(0)->child(0));
    form->lvREDOLogFile->topLevelItem(0)->setSelected(true);
    form->PreparePopup();
    EXPECT_FALSE(form->mnAddMember->isVisible());
    EXPECT_FALSE(form->mnDropMember->isVisible());
    // Takes the way of a right click without a mouse: the handler sets the items' visibility and
    // opens the menu.
    emit form->LogGroupTree->customContextMenuRequested(QPoint(1, 1));
    for (QAction* a : {form->mnAddGroup, form->mnDropGroup, form->mnCheckpoint, form->mnSwitchLog})
        EXPECT_FALSE(a->isVisible()) << a->text().toStdString();
    // The menu is still open when the signal returns, so it is closed before the window is
    // deleted.
    form->LogGroupTreePopup->close();
}
