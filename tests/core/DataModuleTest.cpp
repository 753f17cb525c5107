// The data module against the embedded server: connect names, version flags, DBA
// tests, notifications, failed and trial connects, tnsnames aliases, environment.
#include "MessageRecorder.h"
#include "TestSupport.h"
#include "oci/PackFixture.h"

#include "core/DataModule.h"
#include "core/Settings.h"
#include "core/SettingsDesktop.h"
#include "core/ShellHooks.h"

#include <QFile>

using namespace zelvar::test;

namespace {

// Takes the main form's place and writes every hook call into one list, so a test can compare the
// order across different hooks as well as the calls themselves. A bool is written as 1 or 0,
// giving "menus:1" for a DBA.
class RecordingShell : public zelvar::core::MainFormHooks {
public:
    QStringList calls;
    void ShowDbaMenus(bool show) override { calls << QStringLiteral("menus:%1").arg(show); }
    void LoadBookmarks() override { calls << QStringLiteral("load-bookmarks"); }
    void SaveBookmarks() override { calls << QStringLiteral("save-bookmarks"); }
    void NotifyActionsConnectionChange() override { calls << QStringLiteral("actions"); }
    void NotifyPlugInsConnectionChange() override { calls << QStringLiteral("plugins"); }
};

// ConnectDatabase and TestConnection take no arguments: they read the logon from the Current...
// globals and work on the module made here. SetUp therefore gives these globals known values
// before each test, and a test changes only what it is about.
class DataModuleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        preparePackEnvironment();
        // The named test only parses texts and needs no connection, so it runs even without the
        // server library. It is matched by its name, so renaming the test means changing this
        // string as well.
        if (!serverAvailable() &&
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) !=
                "VersionTextsGiveTheFlags")
            GTEST_SKIP() << "the embedded server library is not built";
        savedBase_ = BaseFolder;
        savedConfig_ = ConfigFileName;
        // File names are appended by plain concatenation, as on the next line, so the folder must
        // end in a slash. Both paths lead into the temporary folder, which keeps the tests away
        // from a real configuration.
        BaseFolder = folder.path() + QStringLiteral("/");
        ConfigFileName = BaseFolder + QStringLiteral("TELO.CFG");
        CurrentUser = dbaLogon().user;
        CurrentPassword = dbaLogon().password;
        CurrentServer = QStringLiteral("<LOCAL>");
        CurrentConnectMode = QStringLiteral("Normal");
        OptOracleHome.clear();
        OptInstantClient = false;
        OptShowBookmark = true;
        // Any value but 0 would do here: a successful connect must set it back to 0, and the
        // notification test checks that.
        StartupLogonSource = 2;
        TnsNamesPath.clear();
        zelvar::core::setMainForm(&shell);
        dm = std::make_unique<TdmMain>();
    }
    void TearDown() override
    {
        // The module goes first, while the recorder is still registered, so a hook called during
        // its destruction reaches a live object. Only then is the pointer cleared.
        dm.reset();
        zelvar::core::setMainForm(nullptr);
        BaseFolder = savedBase_;
        ConfigFileName = savedConfig_;
    }
    TempFolder folder;
    RecordingShell shell;
    MessageRecorder messages;
    std::unique_ptr<TdmMain> dm;

private:
    QString savedBase_, savedConfig_;
};

} // namespace

TEST_F(DataModuleTest, ConnectsNameSessionsWithTheConnectCount)
{
    ASSERT_TRUE(ConnectDatabase()) << (messages.shown.isEmpty() ? ""
                                                                : messages.shown.first().text.toStdString());
    EXPECT_EQ(dm->DB->DatabaseName(), QStringLiteral("DB1"));
    // A query finds its session by name, so each of the module's own queries must take the new
    // name whenever the session is renamed.
    EXPECT_EQ(dm->ObjQuery->DatabaseName(), QStringLiteral("DB1"));
    EXPECT_EQ(dm->DicQuery->DatabaseName(), QStringLiteral("DB1"));
    EXPECT_EQ(dm->PlugInQuery->DatabaseName(), QStringLiteral("DB1"));
    auto sub = dm->CreateSubDatabase();
    EXPECT_EQ(sub->DatabaseName(), QStringLiteral("SDB1"));
    sub.reset();
    auto q = dm->CreateQuery();
    EXPECT_EQ(q->DatabaseName(), QStringLiteral("DB1"));
    // Queries from CreateQuery arrive set up for reading, with 1000 rows a fetch and no editing. A
    // caller that needs something else must change it.
    EXPECT_EQ(q->FetchParams.RowsetSize, 1000);
    EXPECT_TRUE(q->ReadOnly);
    q.reset();
    ASSERT_TRUE(ConnectDatabase());
    // The second connect adds its count to the end of the old name, so DB1 becomes DB12. Sub
    // sessions carry the count alone, hence SDB1 and then SDB2.
    EXPECT_EQ(dm->DB->DatabaseName(), QStringLiteral("DB12"));
    EXPECT_EQ(dm->CreateSubDatabase()->DatabaseName(), QStringLiteral("SDB2"));
    EXPECT_EQ(dm->ObjQuery->DatabaseName(), QStringLiteral("DB12"));
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_F(DataModuleTest, AfterConnectSetsVersionFlagsAndNotifiesInOrder)
{
    {
        // The role query is first tried alone on a session that ends with this block. A server
        // that cannot run it is then reported with its own error text, not as a puzzling IsDbaUser
        // value below.
        auto probe = openSession(QStringLiteral("ROLE_PROBE"));
        const QString why =
            serverRefuses(probe.get(), QStringLiteral("SELECT COUNT(*) FROM SYS.DBA_ROLES R, "
                                                      "SYS.DBA_ROLE_PRIVS P WHERE P.GRANTEE = 'X' "
                                                      "AND R.ROLE = P.GRANTED_ROLE(+)"));
        ASSERT_TRUE(why.isEmpty()) << "the server refuses the role query: " << why.toStdString();
    }
    ASSERT_TRUE(ConnectDatabase());
    EXPECT_FALSE(ServerVersion.isEmpty());
    // The embedded server's version is not fixed here, so the flag is compared with what the
    // parser makes of the reported text.
    EXPECT_EQ(Server9OrLater, IsVersion9OrLater(ServerVersion));
    EXPECT_TRUE(IsDbaUser);
    EXPECT_EQ(StartupLogonSource, 0);
    // The menus come first and the bookmarks last, and the latter appear only because SetUp turned
    // OptShowBookmark on. Closing repeats the same order with the menus hidden and the bookmarks
    // saved.
    EXPECT_EQ(shell.calls, (QStringList{"menus:1", "actions", "plugins", "load-bookmarks"}));
    shell.calls.clear();
    const QString version = ServerVersion;
    dm->DB->Close();
    EXPECT_EQ(shell.calls, (QStringList{"menus:0", "actions", "plugins", "save-bookmarks"}));
    EXPECT_EQ(ServerVersion, version); // kept until the next connect
    // Neither global is reset on disconnect, so they cannot be used to tell whether a session is
    // open.
    EXPECT_TRUE(IsDbaUser);
}

TEST_F(DataModuleTest, VersionFlagsFollowTheServersVersion)
{
    // Each version has a database of its own, and the flags add up: 9 sets only the first, 11 sets
    // all three.
    struct Case {
        const char* version;
        const char* server;
        bool v9, v10, v11;
    } cases[] = {{"9", "V9DB", true, false, false}, {"11", "V11DB", true, true, true}};
    for (const Case& c : cases) {
        // The variable must be set before the database is made and the session opened, because the
        // version reported after the connect is checked against it.
        qputenv("ZELVAR_SERVER_VERSION", c.version);
        CurrentServer = QString::fromLatin1(c.server);
        createDatabaseOnFirstUse(CurrentServer);
        ASSERT_TRUE(ConnectDatabase());
        // The dot closes the major number, so a version that merely begins with the same digits
        // does not match.
        EXPECT_TRUE(ServerVersion.startsWith(QString::fromLatin1(c.version) + QLatin1Char('.')))
            << ServerVersion.toStdString();
        EXPECT_EQ(Server9OrLater, c.v9) << c.version;
        EXPECT_EQ(Server10OrLater, c.v10) << c.version;
        EXPECT_EQ(Server11OrLater, c.v11) << c.version;
        dm->DB->Close();
    }
    // The variable belongs to the whole process and would otherwise decide the version for the
    // tests that follow.
    qunsetenv("ZELVAR_SERVER_VERSION");
}

TEST_F(DataModuleTest, AUserWithoutTheDbaRoleIsNoDba)
{
    CurrentUser = appLogon().user;
    CurrentPassword = appLogon().password;
    OptShowBookmark = false;
    ASSERT_TRUE(ConnectDatabase());
    EXPECT_FALSE(IsDbaUser);
    // With OptShowBookmark off the bookmark call is missing, while the menu call still comes, now
    // with 0.
    EXPECT_EQ(shell.calls, (QStringList{"menus:0", "actions", "plugins"}));
    EXPECT_FALSE(dm->UserHasRole(CurrentUser, QStringLiteral("DBA")));
    CurrentUser = dbaLogon().user.toLower(); // compared as entered
    EXPECT_FALSE(dm->UserHasRole(CurrentUser, QStringLiteral("DBA")));
}

TEST_F(DataModuleTest, AFailedLogonShowsTheServersText)
{
    CurrentPassword = QStringLiteral("wrong");
    EXPECT_FALSE(ConnectDatabase());
    ASSERT_EQ(messages.shown.size(), 1);
    const QString text = messages.shown.first().text;
    // The box shows a heading, a blank line and then the server's own message. FLastErrorText,
    // checked below, keeps that message without the heading.
    EXPECT_TRUE(text.startsWith(QStringLiteral("データベースの接続に失敗しました。\r\n\r\nORA-01017")))
        << text.toStdString();
    EXPECT_EQ(messages.shown.first().caption, QStringLiteral("エラー"));
    EXPECT_FALSE(dm->DB->Connected());
    EXPECT_TRUE(dm->FLastErrorText.startsWith(QStringLiteral("ORA-01017")));
    CurrentPassword = dbaLogon().password;
    ASSERT_TRUE(ConnectDatabase());
    // The refused logon has used up count 1, so the first successful connect is already number 2
    // and gives the same DB12 as two good connects.
    EXPECT_EQ(dm->DB->DatabaseName(), QStringLiteral("DB12"));
}

TEST_F(DataModuleTest, TestConnectionLeavesNothingConnected)
{
    EXPECT_TRUE(TestConnection());
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown.first().text, QStringLiteral("接続に成功しました！"));
    EXPECT_FALSE(dm->DB->Connected());
    EXPECT_TRUE(shell.calls.isEmpty()); // no connect notifications
    // A trial connect does not count, so the next real one is still number 1.
    EXPECT_EQ(dm->FConnectCount, 0);
    CurrentPassword = QStringLiteral("wrong");
    EXPECT_FALSE(TestConnection());
    EXPECT_FALSE(dm->DB->Connected());
    CurrentPassword = dbaLogon().password;
    // The trial connects above raised no notifications. Once the events are hooked here, the next
    // connect reaches the shell again.
    dm->HookConnectEvents();
    ASSERT_TRUE(ConnectDatabase());
    EXPECT_FALSE(shell.calls.isEmpty());
}

TEST_F(DataModuleTest, VersionTextsGiveTheFlags)
{
    // The major number has to be compared as a number: as text, "11" would sort before "9" and
    // fail the first test. An empty or unreadable version gives false throughout and does not
    // throw.
    struct Case {
        const char* version;
        bool v9, v10, v11, v12;
    } cases[] = {
        {"9.2.0.1.0", true, false, false, false}, {"11.2.0.3.0", true, true, true, false},
        {"8.1.7", false, false, false, false},    {"12.1.0.2.0", true, true, true, true},
        {"", false, false, false, false},         {"garbage", false, false, false, false},
    };
    for (const Case& c : cases) {
        const QString v = QString::fromLatin1(c.version);
        EXPECT_EQ(IsVersion9OrLater(v), c.v9) << c.version;
        EXPECT_EQ(IsVersion10OrLater(v), c.v10) << c.version;
        EXPECT_EQ(IsVersion11OrLater(v), c.v11) << c.version;
        EXPECT_EQ(IsVersion12OrLater(v), c.v12) << c.version;
    }
    EXPECT_EQ(AuthentModeOf(QStringLiteral("SYSDBA")), amSysDba);
    EXPECT_EQ(AuthentModeOf(QStringLiteral("SYSOPER")), amSysOper);
    EXPECT_EQ(AuthentModeOf(QStringLiteral("Normal")), amDefault);
}

TEST(DataModuleClient, InstantClientSetsTheEnvironmentAndTnsNames)
{
    preparePackEnvironment();
    TempFolder home;
    QFile tns(home.file(QStringLiteral("tnsnames.ora")));
    ASSERT_TRUE(tns.open(QIODevice::WriteOnly));
    // Only names at the outermost level count as aliases. The commented ORCLX, the quoted name and
    // words inside parentheses such as HOST are left out, a comma separates two aliases of one
    // entry, and TEST-1 is found although its description starts on the next line.
    tns.write("# comment ORCLX = (x)\r\nORCL, ORCL2.WORLD = (DESCRIPTION = (ADDRESS = (HOST = h)))\r\n"
              "'QUOTED' = (x)\r\nTEST-1 =\r\n  (DESCRIPTION = (CONNECT_DATA = (SID = T)))\r\n");
    tns.close();
    const QByteArray savedPath = qgetenv("PATH");
    OptOracleHome = home.path();
    OptInstantClient = true;
    // An empty path makes the module work out the file's place from the Oracle home, as the first
    // check below shows.
    TnsNamesPath.clear();
    {
        // Constructing the module does all the work checked here, with no connect. The block ends
        // its life before the environment and the globals are put back.
        TdmMain dm;
        EXPECT_EQ(TnsNamesPath, home.file(QStringLiteral("tnsnames.ora")));
        EXPECT_EQ(qEnvironmentVariable("TNS_ADMIN"), home.path());
        EXPECT_EQ(qEnvironmentVariable("NLS_LANG"), QStringLiteral("JAPANESE_JAPAN.JA16SJIS"));
        // The client folder goes in front of the old search path, so its libraries are found
        // first.
        EXPECT_EQ(qgetenv("PATH"), home.path().toLocal8Bit() + ':' + savedPath);
        EXPECT_EQ(ServerAliasList, (QStringList{"ORCL", "ORCL2.WORLD", "TEST-1"}));
        EXPECT_EQ(dm.DB->OracleHome, home.path());
        EXPECT_EQ(dm.DB->TnsName, TnsNamesPath);
    }
    qputenv("PATH", savedPath);
    qunsetenv("TNS_ADMIN");
    qunsetenv("NLS_LANG");
    OptOracleHome.clear();
    OptInstantClient = false;
    TnsNamesPath.clear();
    ServerAliasList.clear();
}

TEST(DataModuleClient, ATnsNamesFileWithOneCloseTooManyKeepsTheAliasesBefore)
{
    TempFolder folder;
    QFile tns(folder.file(QStringLiteral("tnsnames.ora")));
    ASSERT_TRUE(tns.open(QIODevice::WriteOnly));
    // The second closing parenthesis has no partner, so reading stops there with an exception. A
    // was already in the list and stays, while B on the next line is never reached.
    tns.write("A = (x))\r\nB = (y)\r\n");
    tns.close();
    QStringList aliases;
    EXPECT_THROW(ReadTnsNames(tns.fileName(), aliases), EDatabaseError);
    EXPECT_EQ(aliases, QStringList{"A"});
    // A missing file is no error, unlike a malformed one: the list is emptied, so A from the
    // failed read is gone.
    ReadTnsNames(folder.file(QStringLiteral("missing.ora")), aliases);
    EXPECT_TRUE(aliases.isEmpty());
}

TEST(DataModuleClient, WithNoClientLibraryConnectingFailsWithAClearMessage)
{
    preparePackEnvironment();
    TempFolder empty;
    const QString savedFolder = zelvar::oci::programFolder();
    // Both places to look are made useless: the program folder is an empty directory and the
    // Oracle home below is a path that was never created.
    zelvar::oci::setProgramFolder(empty.path());
    OptOracleHome = empty.file(QStringLiteral("client"));
    OptInstantClient = false;
    TnsNamesPath.clear();
    CurrentUser = dbaLogon().user;
    CurrentPassword = dbaLogon().password;
    MessageRecorder messages;
    {
        TdmMain dm;
        // The missing library ends as a false result and one box, not as an exception that the
        // caller would have to catch.
        EXPECT_FALSE(ConnectDatabase());
        ASSERT_EQ(messages.shown.size(), 1);
        const QString text = messages.shown.first().text;
        EXPECT_TRUE(text.startsWith(QStringLiteral("データベースの接続に失敗しました。\r\n\r\n")))
            << text.toStdString();
        // The message must name the full path that was tried, so that a user can see which setting
        // is wrong.
        EXPECT_TRUE(text.contains(OptOracleHome + QStringLiteral("/lib/libclntsh.so"))) << text.toStdString();
        EXPECT_FALSE(dm.DB->Connected());
    }
    zelvar::oci::setProgramFolder(savedFolder);
    OptOracleHome.clear();
}
