// The recycle-bin window on the embedded server, logged on as a DBA whose own bin holds
// the dropped tables: restore, purge of single entries, emptying, the read-only logon.
#include "MessageRecorder.h"
#include "TestSupport.h"
#include "oci/PackFixture.h"

#include "browser/Recyclebin.h"
#include "components/ListViewEx.h"
#include "core/DataModule.h"
#include "core/EventLog.h"
#include "core/Settings.h"
#include "core/SettingsOutput.h"

#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace zelvar;

namespace {

// Gives each test a newly created DBA user, WSR_DBA, and stays logged on as that user, so dropped
// tables land in the user's own bin. Tests prepare tables with sql(), call open() to list the bin,
// act through select() and the window's methods, then compare entries(), the recorded messages and
// the server's own views.
class WatchSecRecyclebinTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_SERVER();
        // Stored before anything is changed, because TearDown() puts it back.
        savedBase_ = BaseFolder;
        // The closing slash is needed: file names are appended to BaseFolder directly, as in the
        // next line.
        BaseFolder = folder.path() + QStringLiteral("/");
        ConfigFileName = BaseFolder + QStringLiteral("TELO.CFG");
        test::createDatabaseOnFirstUse(QStringLiteral("WSRBIN"));
        CurrentServer = QStringLiteral("WSRBIN");
        CurrentConnectMode = QStringLiteral("Normal");
        ReadOnlyLogon = false;
        OptSaveWinInfo = false;
        logOn(test::dbaLogon().user, test::dbaLogon().password);
        // Removes the user an earlier test left behind. On a new database there is no such user
        // and the statement fails, so it goes through this helper and the outcome is not looked
        // at.
        test::serverRefuses(dm->DB, QStringLiteral("DROP USER WSR_DBA CASCADE"));
        sql(QStringLiteral("CREATE USER WSR_DBA IDENTIFIED BY pw"));
        sql(QStringLiteral("GRANT DBA, CREATE SESSION TO WSR_DBA"));
        sql(QStringLiteral("ALTER USER WSR_DBA QUOTA UNLIMITED ON USERS"));
        // The second logon has to follow the grants, since it needs CREATE SESSION and the tests
        // need the DBA role.
        logOn(QStringLiteral("WSR_DBA"), QStringLiteral("pw"));
        // Drops lines logged during preparation, so that a later search finds only what the test
        // itself caused.
        EventLogLines.clear();
    }
    void TearDown() override
    {
        // The window goes before the data module whose connection it works on. The QPointer is
        // null if no window was opened or it is already gone, and deleting null does nothing.
        delete window.data();
        dm.reset();
        ReadOnlyLogon = false;
        EventLogLines.clear();
        // Still null when SetUp() ended before storing the folder; BaseFolder was not changed then
        // and must not be overwritten.
        if (!savedBase_.isNull()) BaseFolder = savedBase_;
    }
    void logOn(const QString& user, const QString& password)
    {
        // The old data module is released before a new one is made. ConnectDatabase() takes no
        // arguments, so user and password have to be in the globals before the call.
        dm.reset();
        CurrentUser = user;
        CurrentPassword = password;
        dm = std::make_unique<TdmMain>();
        ASSERT_TRUE(ConnectDatabase());
    }
    void sql(const QString& text) { dm->DB->ExecSQL(text); }
    // Returns the first column of the first row as text, or an empty string when there is no row.
    // Counts are therefore compared with "0" and "1".
    QString scalar(const QString& text)
    {
        auto q = test::queryOn(dm->DB, text);
        q->Open();
        return q->Eof() ? QString() : q->Fields(0)->AsString();
    }
    void open()
    {
        window = new TfrmRecyclebin();
        // Cleared after construction, so shown.first() is the first message of the tested action.
        messages.shown.clear();
    }
    // Selects the entries of these original names (and, when given, this type).
    void select(const QStringList& names, const QString& type = QString())
    {
        TListViewEx* list = window->lvRecyclebin;
        // Starts from no selection, so calls do not add up. A name that is not listed selects
        // nothing and raises no failure here.
        list->clearSelection();
        for (int k = 0; k < list->topLevelItemCount(); ++k) {
            QTreeWidgetItem* item = list->topLevelItem(k);
            if (names.contains(item->text(0)) && (type.isEmpty() || item->text(4) == type))
                item->setSelected(true);
        }
    }
    // Gives name and type of each entry, sorted so that the listing order does not matter.
    // Duplicates stay. By character code "WSR_DEMO/TABLE" comes before "WSR_DEMO_IX/INDEX", as the
    // slash sorts before the underscore, and "wsr mixed/TABLE" follows the capitals.
    QStringList entries()
    {
        QStringList out;
        for (int k = 0; k < window->lvRecyclebin->topLevelItemCount(); ++k)
            out << window->lvRecyclebin->topLevelItem(k)->text(0) + QLatin1Char('/') +
                       window->lvRecyclebin->topLevelItem(k)->text(4);
        out.sort();
        return out;
    }

    test::TempFolder folder;
    // Questions are answered with Yes unless a test sets another answer.
    test::MessageRecorder messages{platform::IDYES};
    std::unique_ptr<TdmMain> dm;
    QPointer<TfrmRecyclebin> window;

private:
    QString savedBase_;
};

TEST_F(WatchSecRecyclebinTest, RestoresOnlyRestorableEntriesUnderTheirNames)
{
    sql(QStringLiteral("CREATE TABLE WSR_DEMO (N NUMBER, T VARCHAR2(10))"));
    sql(QStringLiteral("INSERT INTO WSR_DEMO VALUES (1, 'one')"));
    sql(QStringLiteral("CREATE INDEX WSR_DEMO_IX ON WSR_DEMO (T)"));
    // a name that only works quoted
    sql(QStringLiteral("CREATE TABLE \"wsr mixed\" (N NUMBER)"));
    dm->DB->Commit();
    // Dropping the table takes its index along, so two drops leave three entries.
    sql(QStringLiteral("DROP TABLE WSR_DEMO"));
    sql(QStringLiteral("DROP TABLE \"wsr mixed\""));
    open();
    EXPECT_EQ(entries(), (QStringList{QStringLiteral("WSR_DEMO/TABLE"), QStringLiteral("WSR_DEMO_IX/INDEX"),
                                      QStringLiteral("wsr mixed/TABLE")}));
    QTreeWidgetItem* index =
        window->lvRecyclebin->findItems(QStringLiteral("WSR_DEMO_IX"), Qt::MatchExactly).value(0);
    // value(0) gives null when nothing was found, so this must stop the test before the item is
    // used.
    ASSERT_TRUE(index);
    EXPECT_EQ(index->text(1), QStringLiteral("WSR_DBA"));
    EXPECT_TRUE(index->text(2).startsWith(QStringLiteral("BIN$")));
    EXPECT_EQ(index->text(9), QStringLiteral("NO"));

    // an index entry alone cannot be restored
    select({QStringLiteral("WSR_DEMO_IX")});
    EXPECT_FALSE(window->btnFlashback->isEnabled());
    // Menu items are shown or hidden by this call according to the current selection, so it is
    // repeated after each change that matters.
    window->PreparePopup();
    EXPECT_FALSE(window->miFlashback->isVisible());
    EXPECT_TRUE(window->miPurge->isVisible());
    // Called directly, past the disabled button: the question comes first, then the message that
    // refuses the index, and the table stays dropped.
    window->FlashbackSelected();
    EXPECT_EQ(messages.shown.first().text, QStringLiteral("これら 1 個のオブジェクトを復元しますか？"));
    EXPECT_TRUE(messages.shown.last().text.startsWith(QStringLiteral("表に付随するインデックス")));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM USER_TABLES WHERE TABLE_NAME = 'WSR_DEMO'")), "0");

    // A mixed selection enables the button although the index in it cannot be restored by itself.
    select({QStringLiteral("WSR_DEMO"), QStringLiteral("WSR_DEMO_IX"), QStringLiteral("wsr mixed")});
    EXPECT_TRUE(window->btnFlashback->isEnabled());
    // Saves a picture of the window only when the environment variable names a folder; the checks
    // do not depend on it.
    if (const QString shots = qEnvironmentVariable("ZELVAR_SCREENSHOT_DIR"); !shots.isEmpty()) {
        window->resize(1000, 360);
        window->show();
        QApplication::processEvents();
        window->grab().save(shots + QStringLiteral("/recyclebin.png"));
    }
    // The tables come back under their original names, including the quoted one, and the inserted
    // row is still there. The index entry leaves the bin together with its table.
    window->FlashbackSelected();
    EXPECT_EQ(scalar(QStringLiteral("SELECT T FROM WSR_DEMO WHERE N = 1")), QStringLiteral("one"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM USER_TABLES WHERE TABLE_NAME = 'wsr mixed'")), "1");
    EXPECT_TRUE(std::any_of(EventLogLines.begin(), EventLogLines.end(), [](const QString& l) {
        return l.contains(QStringLiteral("WSR_DBA.WSR_DEMO を復元(フラッシュバック)しました。"));
    }));
    EXPECT_EQ(entries(), QStringList());
    window->PreparePopup();
    EXPECT_FALSE(window->miPurgeAll->isVisible()); // an empty bin
}

TEST_F(WatchSecRecyclebinTest, PurgesTheChosenEntryAndEmptiesTheBin)
{
    sql(QStringLiteral("CREATE TABLE WSR_P1 (N NUMBER)"));
    sql(QStringLiteral("CREATE INDEX WSR_P1_IX ON WSR_P1 (N)"));
    sql(QStringLiteral("CREATE TABLE WSR_P2 (N NUMBER)"));
    sql(QStringLiteral("DROP TABLE WSR_P1"));
    sql(QStringLiteral("DROP TABLE WSR_P2"));
    // a second dropped table of one name: the chosen one goes
    sql(QStringLiteral("CREATE TABLE WSR_P2 (N NUMBER, M NUMBER)"));
    sql(QStringLiteral("DROP TABLE WSR_P2"));
    open();
    // Purging the index leaves its table in the bin, so three of the four entries remain.
    select({QStringLiteral("WSR_P1_IX")}, QStringLiteral("INDEX"));
    window->PurgeSelected();
    EXPECT_EQ(messages.shown.first().text, QStringLiteral("これら 1 個のオブジェクトを削除しますか？"));
    EXPECT_EQ(entries(), (QStringList{QStringLiteral("WSR_P1/TABLE"), QStringLiteral("WSR_P2/TABLE"),
                                      QStringLiteral("WSR_P2/TABLE")}));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM DBA_RECYCLEBIN WHERE ORIGINAL_NAME = 'WSR_P1_IX'")),
              "0");
    EXPECT_TRUE(std::any_of(EventLogLines.begin(), EventLogLines.end(), [](const QString& l) {
        return l.contains(QStringLiteral("WSR_P1_IX (INDEX) をごみ箱から削除しました。"));
    }));

    // purge the first listed WSR_P2 by its bin name: the other stays
    QString kept;
    // The first WSR_P2 in the list only hands its bin name to kept; the second one is selected and
    // purged. Both share the original name, so only the bin name in column 2 can tell which of
    // them is left.
    for (int k = 0; k < window->lvRecyclebin->topLevelItemCount(); ++k) {
        QTreeWidgetItem* item = window->lvRecyclebin->topLevelItem(k);
        if (item->text(0) != QStringLiteral("WSR_P2")) continue;
        if (kept.isEmpty()) {
            kept = item->text(2);
            continue;
        }
        window->lvRecyclebin->clearSelection();
        item->setSelected(true);
        break;
    }
    window->PurgeSelected();
    EXPECT_EQ(scalar(QStringLiteral("SELECT OBJECT_NAME FROM DBA_RECYCLEBIN WHERE ORIGINAL_NAME = 'WSR_P2'")),
              kept);

    // With No nothing may go: WSR_P1 and the remaining WSR_P2 are still listed. The same call with
    // Yes then empties the bin.
    messages.setAnswer(platform::IDNO);
    window->PurgeAll();
    EXPECT_EQ(messages.shown.last().text, QStringLiteral("ごみ箱から、すべてのオブジェクトを削除しますか？"));
    EXPECT_EQ(entries().size(), 2);
    messages.setAnswer(platform::IDYES);
    window->PurgeAll();
    EXPECT_EQ(entries(), QStringList());
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM USER_RECYCLEBIN")), "0");
}

TEST_F(WatchSecRecyclebinTest, ReadOnlyLogonOnlyLists)
{
    sql(QStringLiteral("CREATE TABLE WSR_RO (N NUMBER)"));
    sql(QStringLiteral("DROP TABLE WSR_RO"));
    // Switched on after the statements that fill the bin and before the window is made, so the
    // window starts out under a read-only logon.
    ReadOnlyLogon = true;
    open();
    EXPECT_EQ(entries(), QStringList{QStringLiteral("WSR_RO/TABLE")});
    EXPECT_FALSE(window->btnFlashback->isEnabled());
    EXPECT_FALSE(window->btnPurge->isEnabled());
    // Both buttons were already disabled without a selection; selecting a table must not enable
    // restoring.
    select({QStringLiteral("WSR_RO")});
    EXPECT_FALSE(window->btnFlashback->isEnabled());
    window->PreparePopup();
    EXPECT_FALSE(window->miFlashback->isVisible());
    EXPECT_FALSE(window->miPurge->isVisible());
    EXPECT_FALSE(window->miPurgeAll->isVisible());
    EXPECT_TRUE(window->miCopyList->isVisible());
    // The three actions are called directly, past the disabled buttons and hidden menu items. Each
    // must return before asking its question, and the entry must still be in the bin.
    window->FlashbackSelected();
    window->PurgeSelected();
    window->PurgeAll();
    EXPECT_TRUE(messages.shown.isEmpty());
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM USER_RECYCLEBIN")), "1");
}

} // namespace
