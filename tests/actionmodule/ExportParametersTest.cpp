// The classic export's parameter files, command lines and [Export] settings.
#include "actionmodule/ExportParameters.h"
#include "ScopedEnv.h"
#include "actionmodule/CatalogueQueries.h"

#include "components/ConsoleRunner.h"
#include "platform/IniFile.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace zelvar::dumpkit;

namespace {

// Both lines belong to the dump path "/exp/FULL.DMP" that the loop below passes in for each mode,
// the log being the same path with its suffix changed. Change that path and these lines have to
// change with it.
const QStringList kHead{
    "FILE=\"/exp/FULL.DMP\"",
    "LOG=\"/exp/FULL.LOG\"",
};

} // namespace

// Whole lists are compared, so an extra, missing or moved line fails as surely as a wrong value.
TEST(ExportParameters, GoldenFilesOfEveryMode)
{
    ExportOptions defaults;
    ExportOptions direct;
    direct.direct = true;
    ExportOptions changed;
    changed.buffer = "65536";
    changed.recordLength = "8192";
    changed.grants = changed.indexes = changed.rows = changed.constraints = false;
    changed.triggers = changed.compress = changed.consistent = false;
    // Statistics is a number that becomes a word: 2 gives COMPUTE here, 0 gives NONE at the end of
    // the test, and the untouched default gives ESTIMATE.
    changed.statistics = 2;
    // Spelled out by hand instead of being built from ExportOptions, so a changed default in the
    // struct shows up as a failure.
    const QStringList defaultOptions{"BUFFER=4096",   "RECORDLENGTH=1024",   "COMPRESS=Y",
                                     "GRANTS=Y",      "INDEXES=Y",           "ROWS=Y",
                                     "CONSTRAINTS=Y", "TRIGGERS=Y",          "RECORD=Y",
                                     "CONSISTENT=Y",  "STATISTICS=ESTIMATE", "DIRECT=N"};
    struct Case {
        const char* name;
        int mode;
        ExportOptions options;
        QStringList objects;
        QStringList expected;
    };
    // Each case also fixes a rule of layout. Direct mode drops the BUFFER line but keeps
    // RECORDLENGTH. Object names are quoted one to a line between "OWNER=(" or "TABLES=(" and ")",
    // with a comma after each but the last: two users give one comma, one table gives none. Full
    // mode ends in FULL=Y and has no object list.
    const Case cases[] = {
        // A new settings file: the defaults of every option.
        {"users, two",
         ExportUsers,
         defaults,
         {"SCOTT", "ZELVAR"},
         kHead + defaultOptions + QStringList{"OWNER=(", "\"SCOTT\",", "\"ZELVAR\"", ")"}},
        {"full, direct",
         ExportFull,
         direct,
         {},
         kHead + QStringList{"RECORDLENGTH=1024", "COMPRESS=Y", "GRANTS=Y", "INDEXES=Y", "ROWS=Y",
                             "CONSTRAINTS=Y", "TRIGGERS=Y", "RECORD=Y", "CONSISTENT=Y", "STATISTICS=ESTIMATE",
                             "DIRECT=Y", "FULL=Y"}},
        {"tables, one",
         ExportTables,
         changed,
         {"SCOTT.EMP"},
         kHead + QStringList{"BUFFER=65536", "RECORDLENGTH=8192", "COMPRESS=N", "GRANTS=N", "INDEXES=N",
                             "ROWS=N", "CONSTRAINTS=N", "TRIGGERS=N", "RECORD=Y", "CONSISTENT=N",
                             "STATISTICS=COMPUTE", "DIRECT=N", "TABLES=(", "\"SCOTT.EMP\"", ")"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(exportParameterLines(c.mode, "/exp/FULL.DMP", c.options, c.objects), c.expected);
    }
    ExportOptions none;
    none.statistics = 0;
    EXPECT_TRUE(exportParameterLines(ExportFull, "/x.DMP", none, {}).contains("STATISTICS=NONE"));
}

TEST(ExportParameters, FileNamesBytesAndCommandLine)
{
    EXPECT_EQ(exportParameterFile("/exp/FULL.DMP"), "/exp/FULL.PAR");
    EXPECT_EQ(exportLogFile("/exp/FULL.DMP"), "/exp/FULL.LOG");
    // In the client character set the tools read it in, no byte-order mark: Shift-JIS
    // with CR LF, UTF-8 with LF; by default the character set of NLS_LANG, else of the locale.
    using zelvar::platform::ClientCharset;
    const QStringList par{"FILE=\"/データ/a.DMP\"", "FULL=Y"};
    // Every line gets an end, the last one too. The three katakana take two bytes each here and
    // three each in UTF-8. The slash after the last escape also ends it: a hex digit there would
    // be read as part of the escape.
    const QByteArray sjis("FILE=\"/\x83\x66\x81\x5B\x83\x5E/a.DMP\"\r\nFULL=Y\r\n");
    const QByteArray utf8("FILE=\"/\xE3\x83\x87\xE3\x83\xBC\xE3\x82\xBF/a.DMP\"\nFULL=Y\n");
    EXPECT_EQ(parameterFileBytes(par, ClientCharset::ShiftJis), sjis);
    EXPECT_EQ(parameterFileBytes(par, ClientCharset::Utf8), utf8);
    {
        zelvar::test::ScopedEnv nls("NLS_LANG", "JAPANESE_JAPAN.JA16SJISTILDE");
        // The locale asks for UTF-8, so Shift-JIS bytes can only come from NLS_LANG taking
        // precedence.
        zelvar::test::ScopedEnv locale("LC_ALL", "ja_JP.UTF-8");
        EXPECT_EQ(parameterFileBytes(par), sjis);
    }
    {
        // An empty NLS_LANG counts as not set, which lets the locale decide.
        zelvar::test::ScopedEnv nls("NLS_LANG", "");
        zelvar::test::ScopedEnv locale("LC_ALL", "ja_JP.UTF-8");
        EXPECT_EQ(parameterFileBytes(par), utf8);
    }
    // The logon string arrives with its quotes already on and goes in as the first line.
    EXPECT_EQ(toolParameterLines("'a/b@c'", {"FULL=Y"}), QStringList({"USERID='a/b@c'", "FULL=Y"}));

    // The logon is not on the command line; the program gets one argument, as the host
    // splits the same text.
    const QString line = toolCommandLine("/ora home/bin/exp", "/tmp/my dir/x.PAR");
    EXPECT_EQ(line, "\"/ora home/bin/exp\" PARFILE='/tmp/my dir/x.PAR'");
    EXPECT_EQ(zelvar::components::splitToolCommandLine(line),
              QStringList({"/ora home/bin/exp", "PARFILE=/tmp/my dir/x.PAR"}));
    // Runs of spaces make no empty arguments, quoted text joins the text touching it ("b c"d
    // becomes b cd), and a double quote inside single quotes is an ordinary character.
    EXPECT_EQ(zelvar::components::splitToolCommandLine("  a  \"b c\"d 'e \"f' "),
              QStringList({"a", "b cd", "e \"f"}));
}

TEST(ExportParameters, PrivateFileIsOwnerOnly)
{
    zelvar::test::TempFolder tmp;
    const QString path = writePrivateFile(tmp.path(), "USERID='a/b@c'\r\n");
    ASSERT_FALSE(path.isEmpty());
    // Qt reports the owner's rights and the current user's rights as separate flags, so both pairs
    // are expected. Equality also rules out any group or other bit.
    EXPECT_EQ(QFile(path).permissions(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                             QFileDevice::ReadUser | QFileDevice::WriteUser);
    EXPECT_EQ(zelvar::test::readFile(path), QByteArray("USERID='a/b@c'\r\n"));
}

TEST(ExportParameters, SettingsRoundTripInTheirOrder)
{
    zelvar::test::TempFolder tmp;
    const QString cfg = tmp.file("TELO.CFG");
    // Grants and Direct stand in the file beforehand with odd values, and the other export keys
    // are absent, so one read covers both odd values and defaults.
    ASSERT_TRUE(zelvar::test::writeFile(cfg, "[Other]\r\nA=1\r\n[Export]\r\nGrants=5\r\nDirect=x\r\n"));
    {
        TMemIniFile ini(cfg);
        const ExportOptions read = readExportOptions(ini);
        EXPECT_TRUE(read.grants); // any other integer reads as on
        // "x" is no integer, so the default, off, applies.
        EXPECT_FALSE(read.direct);
        EXPECT_EQ(read.buffer, "4096");
        EXPECT_TRUE(read.parDelete);
        EXPECT_TRUE(read.program.isEmpty());
    }
    ExportOptions o;
    o.allUser = true;
    o.buffer = "9";
    o.statistics = 2;
    o.direct = true;
    o.background = true;
    o.logDelete = false;
    o.program = "/opt/ora/bin/exp";
    {
        TMemIniFile ini(cfg);
        writeExportOptions(ini, o);
        ini.UpdateFile();
    }
    TMemIniFile ini(cfg);
    QStringList keys;
    ini.ReadSection("Export", keys);
    // Keys already in the file keep their places, so Grants and Direct come first; the others
    // follow in the order they are written.
    EXPECT_EQ(keys, QStringList({"Grants", "Direct", "AllUser", "Buffer", "RecordLength", "Indexes", "Rows",
                                 "Constraints", "Triggers", "Statistics", "Compress", "Consistent",
                                 "Background", "ParDelete", "LogDelete", "Program"}));
    const ExportOptions back = readExportOptions(ini);
    // Options that shape the parameter file are compared through the lines they produce. AllUser,
    // Background, LogDelete and Program leave no trace there, so they are checked by field.
    EXPECT_EQ(exportParameterLines(ExportTables, "/a.DMP", back, {"X.Y"}),
              exportParameterLines(ExportTables, "/a.DMP", o, {"X.Y"}));
    EXPECT_TRUE(back.allUser && back.background && !back.logDelete);
    EXPECT_EQ(back.program, o.program);
    EXPECT_EQ(ini.ReadString("Export", "Direct", ""), "1");
    // Writing the export settings must leave other sections as they were.
    EXPECT_EQ(ini.ReadString("Other", "A", ""), "1");
}

TEST(CatalogueHelpers, LogonStringAndFileNames)
{
    struct Case {
        QString user, password, server, mode, expected;
    };
    // The user sys gets AS SYSDBA even in Normal mode, while System does not. Other users get the
    // suffix from the mode, and an empty server still leaves the "@".
    const Case cases[] = {
        {"sys", "pw", "ORCL", "Normal", "'sys/pw@ORCL AS SYSDBA'"},
        {"System", "pw", "ORCL", "Normal", "'System/pw@ORCL'"},
        {"scott", "tiger", "ORCL", "SYSDBA", "'scott/tiger@ORCL AS SYSDBA'"},
        {"scott", "tiger", "ORCL", "SYSOPER", "'scott/tiger@ORCL AS SYSOPER'"},
        {"scott", "tiger", "", "", "'scott/tiger@'"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BuildLogonString(c.user, c.password, c.server, c.mode), c.expected) << c.user.toStdString();
    EXPECT_EQ(FileNameOrEmpty(""), "");
    EXPECT_EQ(FileNameOrEmpty("/exp/FULL.DMP"), "FULL.DMP");
    EXPECT_EQ(FileDirOrHostDir("/exp/sub/FULL.DMP"), "/exp/sub");
    EXPECT_EQ(quoteSqlValue("O'Brien"), "O''Brien");
}
