/*
 * Checks three groups of settings: the list of external tools, the paths of the Oracle utilities
 * and the trace folder. Each test writes or removes the settings file, calls a loader and compares
 * the globals, then saves and looks at the file again. Where a path is not stored, the loaders
 * derive one from the client home or from the connected server, and a stored value takes
 * precedence over the derived one.
 */
#include "SettingsFixture.h"

#include "core/DataModule.h"
#include "core/SettingsTools.h"
#include "oci/PackFixture.h"

#include <QFileInfo>

using namespace zelvar::test;

namespace {

// The client home is reached through a reference to shared state, and OptInstantClient is a
// global. Both are reset here so that the next test does not derive paths from this one's values.
class SettingsToolsTest : public zelvar::test::SettingsFixture {
protected:
    void TearDown() override
    {
        zelvar::core::oraUtilityClientHome().clear();
        OptInstantClient = false;
        SettingsFixture::TearDown();
    }
};

} // namespace

TEST_F(SettingsToolsTest, ToolItemsRoundTripAndShiftAtBars)
{
    // An item holds title, file, parameters, directory, edit line and show command, separated by
    // bars. Item1 is too short and its missing fields become empty or 0; the "x" in Item2 is no
    // number and also gives 0.
    writeConfig({"[ToolItems]", "Count=4", "Stale=x", "Item0=エディタ|/usr/bin/gedit|%f|/tmp|1|2",
                 "Item1=A|B", "Item2=T|a|b|c|0|x", "Item3=Ti|tle|f|p|d|1|3"});
    LoadToolItems();
    ASSERT_EQ(ToolList.size(), 4);
    EXPECT_EQ(ToolList[0]->title, QStringLiteral("エディタ"));
    EXPECT_EQ(ToolList[0]->parameters, QStringLiteral("%f"));
    EXPECT_EQ(ToolList[0]->editLine, QStringLiteral("1"));
    EXPECT_EQ(ToolList[0]->showCommand, 2);
    EXPECT_EQ(ToolList[1]->file, QStringLiteral("B"));
    EXPECT_EQ(ToolList[1]->directory, QString());
    EXPECT_EQ(ToolList[1]->showCommand, 0);
    EXPECT_EQ(ToolList[2]->showCommand, 0);
    // "Ti|tle|f|p|d|1|3" is cut at every bar, so "tle" lands in the file field and 1 in the show
    // command. The seventh part, 3, is dropped and is gone after the next save.
    EXPECT_EQ(ToolList[3]->file, QStringLiteral("tle")); // a "|" in the title shifts the fields
    EXPECT_EQ(ToolList[3]->showCommand, 1);

    // Removing an entry renumbers those behind it: the former Item2 is saved as Item1 and Count
    // drops to 3. The Stale key disappears as well.
    ToolList.removeAt(1);
    SaveToolItems(); // the section is written whole
    EXPECT_EQ(configText(),
              QStringLiteral("[ToolItems]\r\nCount=3\r\nItem0=エディタ|/usr/bin/gedit|%f|/tmp|1|2\r\n"
                             "Item1=T|a|b|c|0|0\r\nItem2=Ti|tle|f|p|d|1\r\n"));
}

TEST_F(SettingsToolsTest, UtilityPathsAreFilledFromTheClientHome)
{
    QFile::remove(ConfigFileName);
    LoadOraUtilityPaths(); // no client home: only Ping
    EXPECT_EQ(OptSqlPlusPath, QString());
    EXPECT_EQ(OptWrapPath, QString());
    EXPECT_FALSE(OptPingPath.isEmpty());

    // A full client keeps its tools in a bin folder below the home, an Instant Client directly in
    // it. The second home ends in a slash, which must not be doubled in the result.
    zelvar::core::oraUtilityClientHome() = QStringLiteral("/opt/oracle/client");
    writeConfig({"[OraUtility]", "SQLPlus=/usr/local/bin/sqlplus", "Ping=/sbin/myping"});
    LoadOraUtilityPaths();
    EXPECT_EQ(OptSqlPlusPath, QStringLiteral("/usr/local/bin/sqlplus")); // a stored path is kept
    EXPECT_EQ(OptSqlLoaderPath, QStringLiteral("/opt/oracle/client/bin/sqlldr"));
    EXPECT_EQ(OptTkProfPath, QStringLiteral("/opt/oracle/client/bin/tkprof"));
    EXPECT_EQ(OptPingPath, QStringLiteral("/sbin/myping"));

    OptInstantClient = true;
    zelvar::core::oraUtilityClientHome() = QStringLiteral("/opt/instantclient/");
    LoadOraUtilityPaths();
    EXPECT_EQ(OptSqlPlusPath, QStringLiteral("/usr/local/bin/sqlplus"));
    EXPECT_EQ(OptExpToolPath, QStringLiteral("/opt/instantclient/exp"));

    // Loading alone does not store the derived paths. Once saved they count as chosen, so the
    // later change of home to /elsewhere no longer affects them.
    SaveOraUtilityPaths(); // the filled-in values are stored from now on
    OptInstantClient = false;
    zelvar::core::oraUtilityClientHome() = QStringLiteral("/elsewhere");
    LoadOraUtilityPaths();
    EXPECT_EQ(OptExpToolPath, QStringLiteral("/opt/instantclient/exp"));
    EXPECT_TRUE(configText().startsWith(
        QStringLiteral("[OraUtility]\r\nSQLPlus=/usr/local/bin/sqlplus\r\n"
                       "Ping=/sbin/myping\r\nSQLLoader=/opt/instantclient/sqlldr\r\n")));
}

TEST_F(SettingsToolsTest, TraceFolderDefaultsToTheServersFolder)
{
    QFile::remove(ConfigFileName);
    LoadTraceFolder(); // no session: empty
    EXPECT_EQ(OptTraceFolder, QString());

    preparePackEnvironment();
    if (!serverAvailable()) GTEST_SKIP() << "the embedded server library is not built";
    // ConnectDatabase takes no arguments, so the logon is placed in the Current globals first.
    CurrentUser = dbaLogon().user;
    CurrentPassword = dbaLogon().password;
    CurrentServer.clear();
    CurrentConnectMode = QStringLiteral("Normal");
    TdmMain dm;
    ASSERT_TRUE(ConnectDatabase()) << messages.join(QLatin1Char('\n')).toStdString();
    LoadTraceFolder();
    // the server's own dump folder, beside its database file, made with the database
    EXPECT_TRUE(OptTraceFolder.endsWith(QStringLiteral("_dump/udump/"))) << OptTraceFolder.toStdString();
    EXPECT_TRUE(QFileInfo(OptTraceFolder).isDir()) << OptTraceFolder.toStdString();

    // The file was removed at the start, so its absence shows that neither loading the server's
    // folder nor saving an empty one writes anything.
    SaveTraceFolder(QString()); // an empty folder changes nothing
    EXPECT_FALSE(QFile::exists(ConfigFileName));
    SaveTraceFolder(QStringLiteral("/data/trc/"));
    LoadTraceFolder();
    EXPECT_EQ(OptTraceFolder, QStringLiteral("/data/trc/"));
}
