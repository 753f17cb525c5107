/*
 * Checks how the program's settings are read from and written to TELO.CFG, how a logon text is
 * split up, and which logon is chosen at startup. The settings are globals, so a typical test
 * writes a file, calls a loader, compares the globals, then saves and compares the bytes on disk.
 * The fixture calls initStartupPaths first, because BaseFolder and ConfigFileName follow from the
 * program path given there. The globals outlive a test, so tests overwrite them before loading or
 * put them back at the end.
 */
#include "core/Settings.h"
#include "core/EventLog.h"
#include "core/ShellHooks.h"
#include "platform/DataProtection.h"
#include "platform/MessageBox.h"
#include "platform/TextCodec.h"

#include "MessageRecorder.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace zelvar::platform;
using zelvar::test::MessageRecorder;
using zelvar::test::readFile;
using zelvar::test::writeFile;

namespace {

// A program folder in a temporary folder, with its own key file for protected values.
class SettingsTest : public ::testing::Test {
protected:
    // The list passed to initStartupPaths stands for the command line with the program name first.
    // One element therefore means no logon text was given; tests that need one call
    // initStartupPaths again with a second element.
    void SetUp() override
    {
        zelvar::core::initStartupPaths(tmp.file("Telo32"), {tmp.file("Telo32")});
        DataProtection::setKeyFilePath(tmp.file("key/telo.key"));
        // The log is a global list. Emptying it lets a test take EventLogLines[0] as the first
        // line it caused itself.
        EventLogLines.clear();
    }
    // The key path is global while the folder belongs to this object, so the path is emptied
    // before tmp is destroyed. A later test would otherwise start with a key path inside this
    // test's folder.
    void TearDown() override { DataProtection::setKeyFilePath(QString()); }
    zelvar::test::TempFolder tmp;
};

// Keeps the status texts in the order they arrive. It is registered by plain pointer and lives on
// the test's stack, so setMainForm(nullptr) has to follow before the test returns.
struct Recorder : zelvar::core::MainFormHooks {
    void ShowStartupStatus(const QString& text) override { statuses << text; }
    QStringList statuses;
};

} // namespace

// Each row runs through five parsers that work on the whole text independently. The user stands
// before "/", the server after "@", and the password between them. "tiger@orcl" has no "/", so the
// user is empty and "tiger" is the password; "scott" has neither sign and is all server. In
// "a@b/c" the signs come in the wrong order: user and server still take their sides, "a@b" and
// "b/c", and the password is empty. No "[" gives the mode Normal, but an unclosed "[" gives an
// empty mode.
TEST(StartupLogon, ParsesTheLogonText)
{
    struct Case {
        const char* text;
        const char* user;
        const char* password;
        const char* server;
        const char* mode;
        // Read-only is the fallback: a missing flag, an empty one after the comma and 1 all give
        // true. The rows that expect false are those ending in the flag 0, with or without blanks
        // around it.
        bool readOnly;
    } cases[] = {
        {"", "", "", "", "Normal", true},
        {"scott/tiger@orcl", "scott", "tiger", "orcl", "Normal", true},
        {"scott/tiger@orcl[SYSDBA],0", "scott", "tiger", "orcl", "SYSDBA", false},
        {"scott/tiger@orcl[SYSDBA],1", "scott", "tiger", "orcl", "SYSDBA", true},
        {"scott/tiger@orcl[SYSDBA],", "scott", "tiger", "orcl", "SYSDBA", true},
        // Without the mode part the flag stays part of the server text.
        {"scott/tiger@orcl,0", "scott", "tiger", "orcl,0", "Normal", false},
        {" scott / tiger @ orcl [ sysoper ] , 0 ", "scott", "tiger", "orcl", "sysoper", false},
        {"\u3000scott\u3000/tiger@orcl", "scott", "tiger", "orcl", "Normal", true},
        {"scott", "", "", "scott", "Normal", true},
        {"tiger@orcl", "", "tiger", "orcl", "Normal", true},
        {"a@b/c", "a@b", "", "b/c", "Normal", true},
        {"u/p@s[SYSDBA", "u", "p", "s", "", true},
        {"u/p@s]x[", "u", "p", "s]x", "", true},
    };
    for (const Case& c : cases) {
        // Decoding as UTF-8 matters for the row with U+3000 around the user name: the ideographic
        // space has to be trimmed like an ordinary blank.
        const QString t = QString::fromUtf8(c.text);
        EXPECT_EQ(ParseLogonUser(t), QString::fromUtf8(c.user)) << c.text;
        EXPECT_EQ(ParseLogonPassword(t), QString::fromUtf8(c.password)) << c.text;
        EXPECT_EQ(ParseLogonServer(t), QString::fromUtf8(c.server)) << c.text;
        EXPECT_EQ(ParseLogonMode(t), QString::fromUtf8(c.mode)) << c.text;
        EXPECT_EQ(ParseLogonReadOnly(t), c.readOnly) << c.text;
    }
    // "<local>" stands for an empty server name. It is matched without regard to case but against
    // the whole text, so one more character makes it an ordinary name.
    EXPECT_EQ(ServerNameOf("<local>"), "");
    EXPECT_EQ(ServerNameOf("<LOCAL>"), "");
    EXPECT_EQ(ServerNameOf("<LOCAL>x"), "<LOCAL>x");
    EXPECT_EQ(ServerNameOf("orcl"), "orcl");
}

TEST_F(SettingsTest, PathsOfTheProgramFolder)
{
    // A folder written in lower case keeps its case: file names are case-sensitive here.
    zelvar::core::initStartupPaths(tmp.file("bin/Telo32"), {"Telo32", "u/p@s"});
    // ProgramFolder has no trailing slash and BaseFolder has one, which is why file names can be
    // appended directly to BaseFolder in the checks below.
    EXPECT_EQ(ProgramFolder, tmp.file("bin"));
    EXPECT_EQ(BaseFolder, tmp.file("bin") + "/");
    EXPECT_EQ(ConfigFileName, tmp.file("bin/TELO.CFG"));
    EXPECT_EQ(CmdLineUser, "u");
    EXPECT_EQ(CmdLineServer, "s");
    EXPECT_EQ(BookmarkFilePath("SCOTT"), BaseFolder + "BOOKMARK/SCOTT.BMK");
    EXPECT_EQ(ColumnFilePath("x"), BaseFolder + "WINDOW/x.COL");
    EXPECT_EQ(WindowFilePath("x"), BaseFolder + "WINDOW/x.WIN");
    // An empty path falls back to BaseFolder, slash included, whereas a real path gives its folder
    // without a trailing slash. Callers that append a name have to allow for both.
    EXPECT_EQ(ExtractFileDirOrBase(""), BaseFolder);
    EXPECT_EQ(ExtractFileDirOrBase("/a/b/c.sql"), "/a/b");
    EXPECT_EQ(ExtractFileNameOrEmpty("/a/b/c.sql"), "c.sql");
    EXPECT_EQ(ExtractFileNameOrEmpty(""), "");
}

// StartupLogonSource tells where the logon came from: 1 for the command line, 2 for the stored
// options, 0 for neither. The three calls run in that order on the same globals, so each one also
// shows that the values of the call before are replaced.
TEST_F(SettingsTest, ChoosesTheStartupLogon)
{
    OptLoadDatabase = true;
    OptLoadUserName = "stored";
    OptLoadPassword = "pw";
    OptLoadServerName = "<Local>";
    OptLoadAuthentMode = "SYSDBA";
    OptLoadReadOnly = true;

    // A complete command-line logon wins although a stored one is enabled. Its own parts are used
    // throughout: "<local>" becomes an empty server, and the flag 0 turns read-only off even
    // though OptLoadReadOnly is true.
    zelvar::core::initStartupPaths(tmp.file("Telo32"), {"Telo32", "cmd/secret@<local>[SYSOPER],0"});
    ChooseStartupLogon();
    EXPECT_EQ(StartupLogonSource, 1);
    EXPECT_EQ(CurrentUser, "CMD"); // unquoted names are the server's capitals
    EXPECT_EQ(CurrentPassword, "secret");
    EXPECT_EQ(CurrentServer, "");
    EXPECT_EQ(CurrentConnectMode, "SYSOPER");
    EXPECT_FALSE(ReadOnlyLogon);

    // "cmd@orcl" has no "/", so it parses as password "cmd" without a user. That is not enough for
    // a logon, and the stored options are used instead.
    zelvar::core::initStartupPaths(tmp.file("Telo32"), {"Telo32", "cmd@orcl"});
    ChooseStartupLogon();
    EXPECT_EQ(StartupLogonSource, 2);
    EXPECT_EQ(CurrentUser, "STORED");
    EXPECT_EQ(CurrentServer, "");
    EXPECT_EQ(CurrentConnectMode, "SYSDBA");
    EXPECT_TRUE(ReadOnlyLogon);

    // With the stored password gone, neither source is complete. The Current values are then
    // emptied and read-only is switched off, rather than leaving what the second call had set.
    OptLoadPassword.clear();
    ChooseStartupLogon();
    EXPECT_EQ(StartupLogonSource, 0);
    EXPECT_EQ(CurrentUser, "");
    EXPECT_EQ(CurrentConnectMode, "");
    EXPECT_FALSE(ReadOnlyLogon);
    // These options are globals that other tests read, so they go back to their defaults.
    OptLoadDatabase = false;
    OptLoadUserName.clear();
    OptLoadServerName.clear();
    OptLoadAuthentMode = "Normal";
    OptLoadReadOnly = false;
}

// The first call starts without the data folders and reports one status text for each folder it
// makes, 11 in all. The second finds them present and still returns true, so true means the
// folders exist, not that they were created.
TEST_F(SettingsTest, CreatesTheDataFolders)
{
    Recorder hooks;
    zelvar::core::setMainForm(&hooks);
    EXPECT_TRUE(CreateDataFolders());
    // The pointer is taken back as soon as the call is done, so nothing can reach the recorder
    // after it leaves scope.
    zelvar::core::setMainForm(nullptr);
    ASSERT_EQ(hooks.statuses.size(), 11);
    // The text says that the directory was created and names it relative to BaseFolder, not by its
    // full path.
    EXPECT_EQ(hooks.statuses[0], QStringLiteral("ディレクトリ ( BOOKMARK ) を作成しました。"));
    for (const QString& name : DataFolderNames)
        EXPECT_TRUE(QFileInfo(BaseFolder + name).isDir()) << name.toStdString();
    // All present: nothing shown.
    hooks.statuses.clear();
    zelvar::core::setMainForm(&hooks);
    EXPECT_TRUE(CreateDataFolders());
    zelvar::core::setMainForm(nullptr);
    EXPECT_TRUE(hooks.statuses.isEmpty());
}

TEST_F(SettingsTest, FolderThatCannotBeCreatedGivesAMessage)
{
    // A file in the way of one folder: that one fails, the others are still made.
    ASSERT_TRUE(writeFile(BaseFolder + "DOC", "not a folder"));
    // Has to exist before the call, since the message box raised by the failure is read from its
    // list.
    MessageRecorder messages;
    // A single folder that fails makes the whole result false, yet one message is shown and it
    // names that folder.
    EXPECT_FALSE(CreateDataFolders());
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].text, QStringLiteral("ディレクトリ ( DOC ) の作成に失敗しました！"));
    EXPECT_EQ(messages.shown[0].caption, QStringLiteral("エラー"));
    EXPECT_TRUE(QFileInfo(BaseFolder + "TEMP").isDir());
}

TEST_F(SettingsTest, MissingFileGivesEveryDefault)
{
    // Wrong values are set on purpose before loading. A loader that left a variable alone when its
    // key is missing would pass with a default that happened to be there, but fails with these.
    OptSingleInstance = false;
    OptShutdownTime = 99;
    OptLoadAuthentMode = "x";
    OptHistoryMax = 1;
    OptFormatDate = "x";
    OptMacroFolder = "x";
    OptSizeUnit = 0;
    LoadStartupSettings();
    LoadDefaultSettings();
    LoadViewOptions();
    // Loading has to work without a file and must not create one.
    EXPECT_FALSE(QFile::exists(ConfigFileName));
    EXPECT_TRUE(OptSingleInstance);
    EXPECT_TRUE(OptSaveDatabaseForm);
    EXPECT_FALSE(OptShowSplashlogo);
    EXPECT_EQ(OptShutdownTime, 10);
    EXPECT_FALSE(OptLoadDatabase);
    EXPECT_EQ(OptLoadUserName, "");
    EXPECT_EQ(OptLoadPassword, "");
    EXPECT_EQ(OptLoadAuthentMode, "Normal");
    EXPECT_TRUE(OptExclusionBackground);
    EXPECT_EQ(OptOVIcon, 4);
    // This default is built from BaseFolder, so it depends on initStartupPaths having run before
    // the loader.
    EXPECT_EQ(OptMacroFolder, BaseFolder + "MACRO");
    EXPECT_EQ(OptSqlVariable, "wSQL");
    EXPECT_EQ(OptHistoryMax, 32);
    EXPECT_EQ(OptBuffSize, 20000);
    EXPECT_TRUE(OptMakeBackup);
    EXPECT_EQ(OptOracleHome, "");
    EXPECT_FALSE(OptInstantClient);
    EXPECT_EQ(OptExplainTable, "PLAN_TABLE");
    EXPECT_EQ(OptStatementId, "ZTELO");
    EXPECT_EQ(OptFormatDate, "yyyy/MM/dd");
    EXPECT_EQ(OptFormatTime, "HH:mm:ss");
    EXPECT_EQ(OptTimeStampFormat, 1);
    EXPECT_EQ(OptDBTreeWidth, 230);
    EXPECT_EQ(OptTeloWindowWidth, 320);
    EXPECT_EQ(OptColumnWidth4, 140);
    EXPECT_TRUE(OptSmallLetter);
    EXPECT_TRUE(OptDetails);
    EXPECT_EQ(OptSizeUnit, 1);
    EXPECT_EQ(OptLogSwitchDays, 4);
}

// Loading without a file first fills the globals with defaults, whatever earlier tests left in
// them; the saves then write exactly those. Three saves give two sections, because the default and
// view settings share [Default].
TEST_F(SettingsTest, DefaultsAreWrittenInTheirForms)
{
    LoadStartupSettings();
    LoadDefaultSettings();
    LoadViewOptions();
    SaveStartupSettings();
    SaveDefaultSettings();
    SaveViewOptions();
    // The comparison is byte for byte, so it fixes key order, CRLF line ends and key spelling,
    // MakeBuckup and ExplanTable included. A renamed key would leave the values already stored
    // under the old name unread. Opsnbm is "Normal" with each byte raised by one, the form used
    // for the logon fields; empty values stay empty.
    const QByteArray expected =
        "[Starting]\r\nSingleInstance=1\r\nSaveDatabaseForm=1\r\nShowSplashlogo=0\r\n"
        "ExeStartup=0\r\nClipboardViewer=0\r\nAutoLock=0\r\nShutdownTime=10\r\n"
        "LoadDatabase=0\r\nLoadUserName=\r\nLoadPassword=\r\nLoadServerName=\r\n"
        "LoadAuthentMode=Opsnbm\r\nLoadReadOnly=0\r\n"
        "[Default]\r\nExclusionBackground=1\r\nExclusionInactive=0\r\nFilterType1=1\r\n"
        "FilterType2=1\r\nOVIcon=4\r\nMacroFolder=" +
        (BaseFolder + "MACRO").toUtf8() +
        "\r\nDropError=0\r\nSQLVariable=wSQL\r\nHistoryMax=32\r\nSelSQLExecute=0\r\n"
        "BuffSize=20000\r\nLogOffType=0\r\nShowInvalid=0\r\nAlwaysNewest=1\r\n"
        "MultiSession=0\r\nMakeBuckup=1\r\nUseRecyclebin=1\r\nCheckRecyclebin=1\r\n"
        "TreeShow=1\r\nOracleHome=\r\nInstantClient=0\r\nExplanTable=PLAN_TABLE\r\n"
        "StatementId=ZTELO\r\nFormatDate=yyyy/MM/dd\r\nFormatTime=HH:mm:ss\r\n"
        "NlsDateFormat=0\r\nTimeStampFormat=1\r\nShowGridLines=0\r\nRowSel=1\r\n"
        "DBTreeWidth=230\r\nTeloWindowWidth=320\r\nColumnWidth1=140\r\nColumnWidth2=140\r\n"
        "ColumnWidth3=140\r\nColumnWidth4=140\r\nHistoryType=1\r\nTeloPage=1\r\n"
        "SmallLetter=1\r\nResultShow=1\r\nUsesNamingRule=1\r\nDetails=1\r\nSize=1\r\n"
        "LogSwitchDays=4\r\n";
    EXPECT_EQ(readFile(ConfigFileName), expected);
}

TEST_F(SettingsTest, UnreadableValuesGiveTheirDefaults)
{
    // The text is turned into Shift-JIS because that is how the settings file holds Japanese
    // characters. An empty value is treated by type: for a string it is a valid value and stays
    // empty, for a number it counts as unreadable and gives the default.
    ASSERT_TRUE(writeFile(ConfigFileName, toSjis(QStringLiteral("[Starting]\r\n"
                                                                "SingleInstance=2\r\n"
                                                                "ShowSplashlogo=yes\r\n"
                                                                "ShutdownTime=１０\r\n"
                                                                "[Default]\r\n"
                                                                "FormatDate=\r\n"
                                                                "HistoryMax=\r\n"
                                                                "OVIcon=3.5\r\n"
                                                                "SQLVariable=\r\n"))));
    LoadStartupSettings();
    LoadDefaultSettings();
    EXPECT_TRUE(OptSingleInstance);  // any integer not 0
    EXPECT_FALSE(OptShowSplashlogo); // not an integer: the default
    EXPECT_EQ(OptShutdownTime, 10);  // full-width digits are not an integer
    EXPECT_EQ(OptFormatDate, "");    // present and empty
    EXPECT_EQ(OptHistoryMax, 32);
    EXPECT_EQ(OptOVIcon, 4);
    EXPECT_EQ(OptSqlVariable, "");
    // The loaded file emptied these two globals, so their defaults are put back.
    OptFormatDate = "yyyy/MM/dd";
    OptSqlVariable = "wSQL";
}

TEST_F(SettingsTest, GarbageFileLoadsDefaultsAndIsKept)
{
    // The length has to be given because the data holds zero bytes, at which a plain C string
    // would end. It adds up to 16 bytes for the first line, 15 for the second and 3 at the end, 34
    // in all. The zero bytes inside the section and key names keep them from matching, so the 7 is
    // not read.
    const QByteArray garbage("\x00\x01\xff\xfe[Default\x00]\r\nHistoryMax\x00=7\r\n\x81\x81\x81", 34);
    ASSERT_TRUE(writeFile(ConfigFileName, garbage));
    LoadDefaultSettings();
    EXPECT_EQ(OptHistoryMax, 32);
    SaveDefaultSettings();
    const QByteArray after = readFile(ConfigFileName);
    // Content that cannot be understood is kept as it is and the new section goes behind it, so
    // the 32 read next comes from the section just written.
    EXPECT_TRUE(after.startsWith(garbage));
    LoadDefaultSettings();
    EXPECT_EQ(OptHistoryMax, 32);
}

TEST_F(SettingsTest, SavedSectionsRoundTripAndKeepUnknownKeys)
{
    // MyOwnKey is unknown to the program, and [Other] follows the section that gets saved. Both
    // have to survive a save.
    ASSERT_TRUE(writeFile(ConfigFileName, "[Default]\r\nMyOwnKey=keep me\r\n\r\n[Other]\r\nX=1\r\n"));
    LoadDefaultSettings();
    OptHistoryMax = 50;
    OptFormatDate = QStringLiteral("yyyy年MM月dd日");
    OptOracleHome = "/opt/oracle";
    SaveDefaultSettings();
    const QByteArray saved = readFile(ConfigFileName);
    EXPECT_TRUE(saved.contains("MyOwnKey=keep me\r\n"));
    EXPECT_TRUE(saved.contains(toSjis(QStringLiteral("FormatDate=yyyy年MM月dd日\r\n"))));
    // [Other] still ends the file, so the new keys were put inside [Default] and not appended at
    // the end.
    EXPECT_TRUE(saved.endsWith("\r\n[Other]\r\nX=1\r\n"));
    // Cleared so that the values checked after loading can only have come from the file.
    OptHistoryMax = 0;
    OptFormatDate.clear();
    OptOracleHome.clear();
    LoadDefaultSettings();
    EXPECT_EQ(OptHistoryMax, 50);
    EXPECT_EQ(OptFormatDate, QStringLiteral("yyyy年MM月dd日"));
    EXPECT_EQ(OptOracleHome, "/opt/oracle");
    // Saving again with the same values changes no byte.
    SaveDefaultSettings();
    EXPECT_EQ(readFile(ConfigFileName), saved);
    OptHistoryMax = 32;
    OptFormatDate = "yyyy/MM/dd";
    OptOracleHome.clear();
}

TEST_F(SettingsTest, AutoLogonValuesAreShiftedAndThePasswordProtected)
{
    // The older stored form: every byte raised by one.
    ASSERT_TRUE(writeFile(ConfigFileName,
                          "[Starting]\r\nLoadDatabase=1\r\nLoadUserName=TDPUU\r\nLoadPassword=ujhfs\r\n"
                          "LoadServerName=psdm\r\n"));
    // The stored letters are one above the real ones: TDPUU reads as SCOTT, ujhfs as tiger and
    // psdm as orcl. LoadAuthentMode is missing from this file and falls back to Normal.
    LoadStartupSettings();
    EXPECT_TRUE(OptLoadDatabase);
    EXPECT_EQ(OptLoadUserName, "SCOTT");
    EXPECT_EQ(OptLoadPassword, "tiger");
    EXPECT_EQ(OptLoadServerName, "orcl");
    EXPECT_EQ(OptLoadAuthentMode, "Normal");
    SaveStartupSettings();
    const QByteArray saved = readFile(ConfigFileName);
    // After a save the password appears neither in plain nor in shifted form, while the user name
    // keeps the shifted form.
    EXPECT_FALSE(saved.contains("tiger"));
    EXPECT_FALSE(saved.contains("ujhfs"));
    EXPECT_TRUE(saved.contains("LoadUserName=TDPUU\r\n"));
    EXPECT_TRUE(saved.contains("LoadAuthentMode=Opsnbm\r\n"));
    OptLoadPassword.clear();
    LoadStartupSettings();
    EXPECT_EQ(OptLoadPassword, "tiger");

    // Another user's key cannot open it: empty, a warning, and the stored value kept.
    DataProtection::setKeyFilePath(tmp.file("other/telo.key"));
    LoadStartupSettings();
    EXPECT_EQ(OptLoadPassword, "");
    ASSERT_FALSE(EventLogLines.isEmpty());
    // The fields of a log line are separated by tabs, and the second one holds the level, here 1
    // for the warning.
    EXPECT_EQ(EventLogLines[0].split('\t').value(1), "1");
    EXPECT_FALSE(EventLogLines[0].contains("tiger"));
    // The password in memory is empty now because it could not be opened. Saving in this state
    // must not write that empty value over the stored one; loading again with the first key shows
    // that it is still there.
    SaveStartupSettings();
    DataProtection::setKeyFilePath(tmp.file("key/telo.key"));
    LoadStartupSettings();
    EXPECT_EQ(OptLoadPassword, "tiger");
    OptLoadDatabase = false;
    OptLoadUserName.clear();
    OptLoadPassword.clear();
    OptLoadServerName.clear();
}

// ResealStartupPassword replaces the password value alone, unlike SaveStartupSettings, which
// writes the whole section. The file is therefore compared byte by byte around that value.
TEST_F(SettingsTest, AnOldFormAutoLogonPasswordIsSealedAtTheNextSaveOnly)
{
    // The comment line, the foreign section and the two bytes above ASCII range or beside it in X
    // show whether the file passes through unchanged, without being rewritten or converted.
    const QByteArray old = "; mine\r\n[Starting]\r\nLoadDatabase=1\r\nLoadUserName=TDPUU\r\n"
                           "LoadPassword=ujhfs\r\nLoadServerName=psdm\r\n[Mine]\r\nX=\x87\x40\r\n";
    ASSERT_TRUE(writeFile(ConfigFileName, old));
    LoadStartupSettings();
    EXPECT_EQ(OptLoadPassword, "tiger");
    ResealStartupPassword();
    QByteArray saved = readFile(ConfigFileName);
    EXPECT_FALSE(saved.contains("ujhfs"));
    // The sealed form is recognised by its prefix *ZDP1*. The position is asserted because the
    // cuts below would be meaningless with -1.
    const qsizetype at = saved.indexOf("LoadPassword=*ZDP1*");
    ASSERT_GE(at, 0);
    // Only that value changed.
    const qsizetype end = saved.indexOf("\r\n", at);
    // Puts the old value back in place of the sealed one: the text before the key, the old line,
    // then everything from its line end on. The result has to equal the original file.
    EXPECT_EQ(saved.left(at) + "LoadPassword=ujhfs" + saved.mid(end), old);
    OptLoadPassword.clear();
    LoadStartupSettings();
    EXPECT_EQ(OptLoadPassword, "tiger");
    // Sealed already: a further save leaves the file alone.
    ResealStartupPassword();
    EXPECT_EQ(readFile(ConfigFileName), saved);
    OptLoadDatabase = false;
    OptLoadUserName.clear();
    OptLoadPassword.clear();
    OptLoadServerName.clear();
}

TEST_F(SettingsTest, NumberedItems)
{
    ASSERT_TRUE(writeFile(ConfigFileName,
                          "[TextSearch]\r\nFile0=a\r\nFile1=b\r\nFolder0=f\r\nFileX=c\r\nFile2=z\r\n"
                          "[Words]\r\nWord0=0\r\nWord1=1\r\nWord2=2\r\nWord3=3\r\nWord4=4\r\n"));
    // The two item functions take no file argument and work on the global ConfigIni, so it has to
    // be opened before them and is released at the end.
    ConfigIni = OpenConfigIni();
    QStringList keys, items;
    ConfigIni->ReadSection("TextSearch", keys);
    keys.removeAll("File2");
    // The key list supplies the count, not the names. File0, File1 and FileX begin with "File",
    // which makes three, so File0, File1 and File2 are read. File2 gives "z" although it was taken
    // out of the list, and the value of FileX is not used.
    ReadNumberedItems("TextSearch", "File", keys, items);
    EXPECT_EQ(items, QStringList({"a", "b", "z"})); // three key names begin with "File"
    // Writing two items replaces Word0 and Word1 but does not remove the higher numbers, so a
    // shorter list leaves older entries behind it.
    WriteNumberedItems("Words", "Word", {"x", "y"});
    ConfigIni->ReadSectionValues("Words", items);
    EXPECT_EQ(items, QStringList({"Word0=x", "Word1=y", "Word2=2", "Word3=3", "Word4=4"}));
    ConfigIni.reset();
}
