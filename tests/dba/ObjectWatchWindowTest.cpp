// The object watch window on the embedded server, logged on as a DBA that owns a small
// schema: tables never analysed and analysed empty, a table without indexes, an invalid
// view, a monitored index, a package that ran; and the commands on them.
#include "DbaFixture.h"

#include "components/ListViewEx.h"
#include "dba/ObjectWatchWindow.h"
#include "shell/WindowOpeners.h"

#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QStackedWidget>
#include <QTreeWidget>

using namespace zelvar;

namespace {

// The same name is written out in the SQL strings of SetUp and of the tests, so a change here
// alone breaks them. It is in capitals because Oracle stores an unquoted user name that way, and
// the dictionary queries compare it as text.
const QString kOwner = QStringLiteral("WSW_OWN");

// SetUp uses the base fixture's logon to create the user, then logs on again as that user and
// builds its tables, so unqualified names fall into its schema. A test opens the window, chooses a
// theme by its caption, selects rows in that page's list and calls a command. It then checks the
// recorded message, the list and the server's own dictionary.
class WatchSecObjectWatchTest : public test::DbaFixture {
protected:
    void SetUp() override
    {
        test::DbaFixture::SetUp();
        // A skip or fatal failure inside the base SetUp returns from that function alone, so it
        // has to be asked for here before dm is used.
        if (IsSkipped() || HasFatalFailure()) return;
        // The result is ignored on purpose: the drop clears what an earlier run left behind, and
        // an error for a user that does not exist must not stop the setup.
        test::serverRefuses(dm->DB, QStringLiteral("DROP USER WSW_OWN CASCADE"));
        sql(QStringLiteral("CREATE USER WSW_OWN IDENTIFIED BY pw"));
        sql(QStringLiteral("GRANT DBA, CREATE SESSION TO WSW_OWN"));
        sql(QStringLiteral("ALTER USER WSW_OWN QUOTA UNLIMITED ON USERS"));
        // The first data module goes before the logon globals change. From the new connection on,
        // sql() and scalar() work as WSW_OWN.
        dm.reset();
        CurrentUser = kOwner;
        CurrentPassword = QStringLiteral("pw");
        dm = std::make_unique<TdmMain>();
        ASSERT_TRUE(ConnectDatabase());
        // Without an ANALYZE the row count of this table stays NULL, while WSW_EMPTY below gets
        // statistics that say 0 rows. The wasted-space page has to show the two cases differently.
        sql(QStringLiteral("CREATE TABLE WSW_NEVER (N NUMBER)"));
        sql(QStringLiteral("CREATE TABLE WSW_EMPTY (N NUMBER)"));
        sql(QStringLiteral("ANALYZE TABLE WSW_EMPTY COMPUTE STATISTICS"));
        sql(QStringLiteral("CREATE TABLE WSW_FULL (N NUMBER, T VARCHAR2(40))"));
        sql(QStringLiteral(
            "INSERT INTO WSW_FULL SELECT LEVEL, 'row' || LEVEL FROM DUAL CONNECT BY LEVEL <= 50"));
        sql(QStringLiteral("CREATE INDEX WSW_FULL_IX ON WSW_FULL (N)"));
        sql(QStringLiteral("CREATE TABLE WSW_GONE (N NUMBER)"));
        sql(QStringLiteral("CREATE VIEW WSW_VIEW AS SELECT N FROM WSW_GONE"));
        // Dropping the table the view reads from makes the view invalid, and PURGE keeps the table
        // out of the recycle bin.
        sql(QStringLiteral("DROP TABLE WSW_GONE PURGE"));
        sql(QStringLiteral("CREATE OR REPLACE PACKAGE WSW_PKG AS PROCEDURE P; END;"));
        sql(QStringLiteral("CREATE OR REPLACE PACKAGE BODY WSW_PKG AS PROCEDURE P IS BEGIN NULL; END; END;"));
        // Running the procedure loads the package into the shared pool, where the page of cached
        // PL/SQL looks for it.
        sql(QStringLiteral("BEGIN WSW_PKG.P; END;"));
        dm->DB->Commit();
        // Both records start empty, so message counts and the search for ORA- lines cover the
        // test's own actions and not the setup.
        messages.shown.clear();
        EventLogLines.clear();
        shell::WindowClass analyze;
        // Stands in for the analyze dialog: it hands back analyzeChoice and returns 1 without
        // showing anything. The choice is read at the time of the call, so a test can change it
        // between two commands. The lambda holds this fixture's address, which is why TearDown
        // unregisters the class.
        analyze.showModal = [this](const shell::WindowArgs& args) {
            if (args.editedLines) *args.editedLines = analyzeChoice;
            return 1;
        };
        shell::registerWindowClass(QStringLiteral("TfrmSetAnalyze"), std::move(analyze));
    }
    void TearDown() override
    {
        // The pointer is null when the test opened no window or has already deleted it, and
        // deleting null does nothing.
        delete window.data();
        shell::unregisterWindowClass(QStringLiteral("TfrmSetAnalyze"));
        ServerVersion = savedVersion;
        test::DbaFixture::TearDown();
    }
    void open()
    {
        window = new TfrmObjectWatch();
        // Qt reports a child as visible only while its window is shown, so the isVisible() checks
        // depend on this call.
        window->show();
    }
    // A failed assertion here leaves this helper but not the calling test, which carries on with
    // the page it had.
    void choose(const char* theme) { ASSERT_TRUE(window->ChooseTheme(QString::fromUtf8(theme))); }
    // Selects each top-level row whose cell equals the text. When none matches, the selection is
    // left empty and no failure is reported, so a command that follows would act on nothing.
    static void select(QTreeWidget* list, int column, const QString& text)
    {
        list->clearSelection();
        for (int k = 0; k < list->topLevelItemCount(); ++k)
            if (list->topLevelItem(k)->text(column) == text) list->topLevelItem(k)->setSelected(true);
    }
    // First column of the first row, or a null string when there is no row. Queries on a column
    // that may be NULL wrap it in NVL with '-', so a missing row and a missing value give
    // different results.
    QString scalar(const QString& text)
    {
        auto q = test::queryOn(dm->DB, text);
        q->Open();
        return q->Eof() ? QString() : q->Fields(0)->AsString();
    }
    // Walks the whole tree, group nodes included, so the sizes compared in the tests count groups
    // as well as themes.
    QStringList themes() const
    {
        QStringList out;
        for (QTreeWidgetItemIterator it(window->HintTree); *it; ++it)
            out << (*it)->text(0);
        return out;
    }

    QPointer<TfrmObjectWatch> window;
    QStringList analyzeChoice{QStringLiteral("COMPUTE")};
    // Filled when the fixture is constructed, before SetUp logs on, so TearDown puts back the
    // value from before this test.
    QString savedVersion = ServerVersion;
};

TEST_F(WatchSecObjectWatchTest, OpensOnTheThemeTreeAndLeavesOutCacheAdviceBeforeVersion9)
{
    open();
    EXPECT_FALSE(window->pcValue->isVisible());
    EXPECT_EQ(window->lblNote->text(), QStringLiteral("左側のペインからテーマを選択して下さい｡"));
    EXPECT_EQ(themes().size(), 15);
    EXPECT_TRUE(themes().contains(QStringLiteral("キャッシュ・アドバイザの表示")));
    choose("使用状況の確認");
    EXPECT_TRUE(window->pcValue->isVisible());
    EXPECT_EQ(window->ActivePage(), 6);
    EXPECT_TRUE(findRow(window->lvAnalyze[6], 0, QStringLiteral("sessions")));
    // a group node resets the view
    window->SelectNode(window->HintTree->topLevelItem(0));
    EXPECT_FALSE(window->pcValue->isVisible());
    delete window.data();

    // Only the version string changes; the server behind it is the same. The old window is deleted
    // first, so the shorter tree is checked on a newly built one: 15 nodes become 14.
    ServerVersion = QStringLiteral("8.1.7.0.0");
    open();
    EXPECT_EQ(themes().size(), 14);
    EXPECT_FALSE(themes().contains(QStringLiteral("キャッシュ・アドバイザの表示")));
}

TEST_F(WatchSecObjectWatchTest, SpaceStatisticsAndIndexPagesMarkTheFixtureTables)
{
    open();
    choose("無駄な領域を占有する表を検索");
    TListViewEx* wasteful = window->lvAnalyze[1];
    QTreeWidgetItem* never = findRow(wasteful, 0, QStringLiteral("WSW_NEVER"));
    QTreeWidgetItem* empty = findRow(wasteful, 0, QStringLiteral("WSW_EMPTY"));
    ASSERT_TRUE(never && empty);
    // Cells are trimmed before comparing, so padding does not matter. Three stars mark the table
    // without statistics, a question mark the one analysed with no rows.
    EXPECT_EQ(never->text(2).trimmed(), QStringLiteral("***"));
    EXPECT_EQ(never->text(3).trimmed(), QStringLiteral("***"));
    EXPECT_EQ(empty->text(2).trimmed(), QStringLiteral("?"));
    EXPECT_EQ(empty->text(4).trimmed(), QStringLiteral("?"));

    choose("統計情報の収集有無を検索");
    QTreeWidgetItem* full = findRow(window->lvAnalyze[2], 0, QStringLiteral("WSW_FULL"));
    ASSERT_TRUE(full);
    EXPECT_EQ(full->text(2), QStringLiteral("WSW_FULL_IX"));
    EXPECT_EQ(full->text(5), QStringLiteral("×"));

    choose("インデックスが設定されていない表を検索");
    EXPECT_TRUE(findRow(window->lvAnalyze[3], 0, QStringLiteral("WSW_NEVER")));
    EXPECT_FALSE(findRow(window->lvAnalyze[3], 0, QStringLiteral("WSW_FULL")));
    choose("インデックスを構成している列を検索");
    QTreeWidgetItem* column = findRow(window->lvAnalyze[4], 0, QStringLiteral("WSW_FULL"));
    ASSERT_TRUE(column);
    EXPECT_EQ(column->text(2), QStringLiteral("N"));
    EXPECT_EQ(column->text(5), QStringLiteral("N"));
}

TEST_F(WatchSecObjectWatchTest, StatisticsCommandsGatherAndDeleteForTableAndIndex)
{
    open();
    choose("統計情報の収集有無を検索");
    select(window->lvAnalyze[2], 0, QStringLiteral("WSW_FULL"));
    window->GatherStatisticsSelected();
    EXPECT_EQ(messages.shown.last().text, QStringLiteral("オブジェクトの統計情報を収集しました。"));
    // Only the table's row was selected, yet its index must have statistics too: the 50 inserted
    // rows give 50 in both dictionary views.
    EXPECT_EQ(scalar(QStringLiteral(
                  "SELECT NUM_ROWS FROM DBA_TABLES WHERE OWNER='WSW_OWN' AND TABLE_NAME='WSW_FULL'")),
              QStringLiteral("50"));
    EXPECT_EQ(scalar(QStringLiteral(
                  "SELECT NUM_ROWS FROM DBA_INDEXES WHERE OWNER='WSW_OWN' AND INDEX_NAME='WSW_FULL_IX'")),
              QStringLiteral("50"));
    window->RefreshPage();
    EXPECT_EQ(findRow(window->lvAnalyze[2], 0, QStringLiteral("WSW_FULL"))->text(5), QStringLiteral("○"));
    EXPECT_EQ(findRow(window->lvAnalyze[2], 0, QStringLiteral("WSW_FULL"))->text(7), QStringLiteral("○"));

    // The refresh reads the list again, so the row is looked up and selected anew before the next
    // command.
    select(window->lvAnalyze[2], 0, QStringLiteral("WSW_FULL"));
    window->DeleteStatisticsSelected();
    EXPECT_EQ(messages.shown.last().text, QStringLiteral("オブジェクトの統計情報を削除しました。"));
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT NVL(TO_CHAR(NUM_ROWS),'-') FROM DBA_TABLES WHERE OWNER='WSW_OWN' AND "
                              "TABLE_NAME='WSW_FULL'")),
        QStringLiteral("-"));

    // an estimate by percent
    analyzeChoice = {QStringLiteral("ESTIMATE"), QStringLiteral("50"), QStringLiteral("PERCENT")};
    // An estimate works from a sample, so the count need not come out as 50; the test asks only
    // that there is one again after the deletion.
    select(window->lvAnalyze[2], 0, QStringLiteral("WSW_FULL"));
    window->GatherStatisticsSelected();
    EXPECT_FALSE(scalar(QStringLiteral("SELECT NUM_ROWS FROM DBA_TABLES WHERE OWNER='WSW_OWN' AND "
                                       "TABLE_NAME='WSW_FULL'"))
                     .isEmpty());
}

TEST_F(WatchSecObjectWatchTest, IndexMonitoringShowsUnusedThenUsed)
{
    open();
    choose("不要なインデックスを検索");
    EXPECT_FALSE(findRow(window->lvAnalyze[11], 1, QStringLiteral("WSW_FULL_IX")));
    sql(QStringLiteral("ALTER INDEX WSW_FULL_IX MONITORING USAGE"));
    window->RefreshPage();
    QTreeWidgetItem* unused = findRow(window->lvAnalyze[11], 1, QStringLiteral("WSW_FULL_IX"));
    ASSERT_TRUE(unused);
    EXPECT_EQ(unused->text(2), QStringLiteral("○"));
    EXPECT_EQ(unused->text(3), QStringLiteral("－"));
    // The condition on the indexed column lets the server use the index, which turns its usage
    // mark on. The page's default choice then drops the row, and choice 2 of cmbUsed brings it
    // back as used.
    sql(QStringLiteral("SELECT T FROM WSW_FULL WHERE N = 7"));
    window->RefreshPage();
    EXPECT_FALSE(findRow(window->lvAnalyze[11], 1, QStringLiteral("WSW_FULL_IX")));
    window->cmbUsed->setCurrentIndex(2);
    window->RunAnalysis(11);
    QTreeWidgetItem* used = findRow(window->lvAnalyze[11], 1, QStringLiteral("WSW_FULL_IX"));
    ASSERT_TRUE(used);
    EXPECT_EQ(used->text(3), QStringLiteral("○"));

    // the commands of the page: stop monitoring, rebuild
    select(window->lvAnalyze[11], 1, QStringLiteral("WSW_FULL_IX"));
    window->MonitorSelected(false);
    EXPECT_EQ(messages.shown.last().text, QStringLiteral("インデックスの監視を終了しました。"));
    // V$OBJECT_USAGE lists only indexes of the user logged on, so this needs the connection as the
    // owner. The row remains after monitoring ends, with NO in this column.
    EXPECT_EQ(scalar(QStringLiteral("SELECT MONITORING FROM V$OBJECT_USAGE WHERE INDEX_NAME='WSW_FULL_IX'")),
              QStringLiteral("NO"));
    select(window->lvAnalyze[11], 1, QStringLiteral("WSW_FULL_IX"));
    window->RebuildSelected();
    EXPECT_EQ(messages.shown.last().text, QStringLiteral("インデックスの再構築が完了しました｡"));
    EXPECT_TRUE(newestEventHas(QStringLiteral("を再構築しました")));
}

TEST_F(WatchSecObjectWatchTest, InvalidObjectsRecompileWithTheContinueQuestion)
{
    open();
    choose("無効状態のオブジェクトを検索");
    QTreeWidgetItem* view = findRow(window->lvAnalyze[5], 0, QStringLiteral("WSW_VIEW"));
    ASSERT_TRUE(view);
    EXPECT_EQ(view->text(1), QStringLiteral("VIEW"));
    view->setSelected(true);
    // the view's table is gone: the compile fails, the user stops
    messages.setAnswer(platform::IDNO);
    window->CompileSelected();
    EXPECT_EQ(messages.shown.last().text, QStringLiteral("オブジェクトを再コンパイルしますか？"));
    messages.setAnswer(platform::IDYES);
    messages.shown.clear();
    sql(QStringLiteral("CREATE TABLE WSW_GONE (N NUMBER)"));
    // No row is selected again here: the selection made before the refused attempt must still
    // hold. The table now exists again, so the view compiles.
    window->CompileSelected();
    EXPECT_EQ(messages.shown.last().text, QStringLiteral("オブジェクトが再コンパイルされました。"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT STATUS FROM DBA_OBJECTS WHERE OWNER='WSW_OWN' AND "
                                    "OBJECT_NAME='WSW_VIEW'")),
              QStringLiteral("VALID"));
    window->RefreshPage();
    EXPECT_FALSE(findRow(window->lvAnalyze[5], 0, QStringLiteral("WSW_VIEW")));
}

TEST_F(WatchSecObjectWatchTest, KeepAndUnkeepACachedPackage)
{
    open();
    choose("キャッシュされているPL/SQLを表示");
    TListViewEx* cache = window->lvAnalyze[10];
    QTreeWidgetItem* pkg = findRow(cache, 0, QStringLiteral("WSW_PKG"));
    ASSERT_TRUE(pkg);
    EXPECT_EQ(pkg->text(1), kOwner);
    EXPECT_EQ(pkg->text(6), QStringLiteral("NO"));
    select(cache, 0, QStringLiteral("WSW_PKG"));
    window->KeepSelected(true);
    EXPECT_EQ(messages.shown.last().text, QStringLiteral("共有プールに、オブジェクトを固定しました！"));
    EXPECT_EQ(findRow(cache, 0, QStringLiteral("WSW_PKG"))->text(6), QStringLiteral("YES"));
    // keeping what is kept does nothing and says nothing
    messages.shown.clear();
    select(cache, 0, QStringLiteral("WSW_PKG"));
    window->KeepSelected(true);
    EXPECT_TRUE(messages.shown.isEmpty());
    // Works on the selection made before the silent second keep, which must leave it in place.
    window->KeepSelected(false);
    EXPECT_EQ(findRow(cache, 0, QStringLiteral("WSW_PKG"))->text(6), QStringLiteral("NO"));
}

TEST_F(WatchSecObjectWatchTest, ExtentsCacheAdviceAndIntegerSorting)
{
    open();
    choose("エクステントの監視");
    ASSERT_FALSE(window->ExtentList().isEmpty());
    QTreeWidgetItem* seg = findRow(window->lvAnalyze[8], 0, QStringLiteral("WSW_FULL"));
    ASSERT_TRUE(seg);
    EXPECT_EQ(seg->text(1), QStringLiteral("TABLE"));

    choose("キャッシュ・アドバイザの表示");
    TListViewEx* advice = window->lvAnalyze[9];
    ASSERT_GT(advice->topLevelItemCount(), 1);
    int current = 0;
    // Exactly one row may have the factor 1, and that row carries the highlight colour.
    for (int k = 0; k < advice->topLevelItemCount(); ++k)
        if (advice->topLevelItem(k)->text(2) == QStringLiteral("1")) {
            ++current;
            EXPECT_EQ(advice->topLevelItem(k)->background(0).color(), QColor(0xFF, 0xDE, 0xAD));
        }
    EXPECT_EQ(current, 1);

    // resource limits: the numbers sort as integers
    choose("使用状況の確認");
    TListViewEx* limits = window->lvAnalyze[6];
    // Sorted as text, "10" would come before "9"; comparing neighbours as numbers catches that.
    // Text that is no number converts to 0.
    limits->ColumnClick(3);
    for (int k = 1; k < limits->topLevelItemCount(); ++k)
        EXPECT_LE(limits->topLevelItem(k - 1)->text(3).toLongLong(),
                  limits->topLevelItem(k)->text(3).toLongLong());
}

TEST_F(WatchSecObjectWatchTest, ReadOnlyLogonRefusesEveryChange)
{
    open();
    choose("統計情報の収集有無を検索");
    select(window->lvAnalyze[2], 0, QStringLiteral("WSW_FULL"));
    // Set after the page is filled, so the refusal is tested on the commands and not on reading
    // the list.
    ReadOnlyLogon = true;
    window->GatherStatisticsSelected();
    EXPECT_EQ(messages.shown.last().text,
              QStringLiteral("読み取り専用でログインされています！\r\nデータを変更することはできません。"));
    // The mask keeps bits 4 to 7, so flags of 0x31 would pass as well as 0x30.
    EXPECT_EQ(messages.shown.last().flags & 0xF0, 0x30u);
    window->DeleteStatisticsSelected();
    window->RebuildSelected();
    EXPECT_EQ(messages.shown.size(), 3);
    // The count is still NULL, so the refused gather did not reach the server.
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT NVL(TO_CHAR(NUM_ROWS),'-') FROM DBA_TABLES WHERE OWNER='WSW_OWN' AND "
                              "TABLE_NAME='WSW_FULL'")),
        QStringLiteral("-"));
    ReadOnlyLogon = false;
}

TEST_F(WatchSecObjectWatchTest, PopupFollowsPageAndSelection)
{
    open();
    choose("統計情報の収集有無を検索");
    // A missing item counts as not visible, so the negative checks below also pass when the popup
    // has no such entry.
    auto visible = [&](const QString& text) {
        QAction* a = window->PopupItem(text);
        return a && a->isVisible();
    };
    window->lvAnalyze[2]->clearSelection();
    window->PreparePopup();
    EXPECT_FALSE(visible(QStringLiteral("リストのコピー")));
    select(window->lvAnalyze[2], 0, QStringLiteral("WSW_FULL"));
    // Visibility is worked out at this call, so it has to follow each change of selection.
    window->PreparePopup();
    EXPECT_TRUE(visible(QStringLiteral("リストのコピー")));
    EXPECT_TRUE(visible(QStringLiteral("プロパティ(&R)")));
    EXPECT_TRUE(visible(QStringLiteral("統計情報の収集(&A)...")));
    EXPECT_TRUE(visible(QStringLiteral("インデックスの再構築(&B)")));
    EXPECT_FALSE(visible(QStringLiteral("インデックスの監視")));
    EXPECT_FALSE(visible(QStringLiteral("再コンパイル(&C)")));
    // the dialogs of other windows: their items wait for the classes
    EXPECT_TRUE(window->PopupItem(QStringLiteral("統計情報の収集(&A)..."))->isEnabled());
    // Fails only when the item is enabled although its window class is not registered; it passes
    // once that class exists.
    EXPECT_FALSE(window->PopupItem(QStringLiteral("カラム・リストの表示(&F)..."))->isEnabled() &&
                 !shell::windowClassAvailable(QStringLiteral("TfrmColumnList")));
}

} // namespace

namespace {

// A new user's walk: every theme in turn, each page photographed when a folder is given.
TEST_F(WatchSecObjectWatchTest, EveryThemeShowsItsPage)
{
    open();
    window->resize(1150, 560);
    const QString shots = qEnvironmentVariable("ZELVAR_SCREENSHOT_DIR");
    if (!shots.isEmpty()) window->grab().save(shots + QStringLiteral("/objectwatch-0.png"));
    for (const auto& theme : dba::kWatchThemes) {
        ASSERT_TRUE(window->ChooseTheme(QString::fromUtf8(theme.caption))) << theme.caption;
        EXPECT_EQ(window->ActivePage(), theme.page);
        EXPECT_EQ(window->pcValue->currentIndex(), theme.page);
        EXPECT_FALSE(window->lblTitl->text().isEmpty());
        // Lets pending layout and paint events run, so the picture shows the page just chosen.
        QApplication::processEvents();
        // Files are named by page number, so themes that share a page would write over each
        // other's picture.
        if (!shots.isEmpty())
            window->grab().save(shots + QStringLiteral("/objectwatch-%1.png").arg(theme.page));
    }
    // no page met a database error
    for (const QString& line : EventLogLines)
        EXPECT_FALSE(line.contains(QStringLiteral("ORA-"))) << line.toStdString();
}

} // namespace
