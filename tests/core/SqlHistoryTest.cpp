// The SQL history: numbered entry files, the index newest first, reuse of the oldest
// file when full, loading the index back, and new entries never overwriting a listed one.
#include "TestSupport.h"

#include "core/EventLog.h"
#include "core/Settings.h"
#include "core/SettingsOutput.h"
#include "core/SqlHistory.h"
#include "core/TextFiles.h"
#include "platform/TextCodec.h"

#include <gtest/gtest.h>

using namespace zelvar::test;

namespace {

// Saves statements to the SQL history in a temporary folder and checks the list in memory, the
// index file and the numbered entry files against each other. The list and the options for folder,
// extension and bound are globals, so the fixture sets them before each test and restores them
// afterwards. Each run passes through SaveSqlLog, which puts the entry at the front of
// SqlHistoryList and writes both the statement file and SQLLOG.IDX. LoadSqlLogIndex goes the other
// way and rebuilds the list that later runs continue from.
class SqlHistoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = OptSqlFolder;
        ext_ = OptSqlFileExt;
        max_ = OptHistoryMax;
        OptSqlFolder = dir.path();
        OptSqlFileExt = QStringLiteral("SQL");
        OptHistoryMax = 32;
        // The list outlives a single test, and entries left in it would shift the file numbers
        // expected here.
        ClearSqlLogList();
    }
    void TearDown() override
    {
        ClearSqlLogList();
        OptSqlFolder = folder_;
        OptSqlFileExt = ext_;
        OptHistoryMax = max_;
    }
    // Saves one entry marked with n. The minute is padded to two digits, so 5 gives 10:05:00, and
    // the statement repeats n so that a file's content tells which run wrote it.
    void run(int n)
    {
        SaveSqlLog(QStringLiteral("2024/05/01 10:%1:00").arg(n, 2, 10, QLatin1Char('0')),
                   QStringLiteral("SCOTT@ORCL"), {QStringLiteral("select %1 from dual").arg(n)});
    }
    QStringList indexLines() const { return zelvar::core::loadTextLines(dir.file("SQLLOG.IDX")); }
    // File names in list order, the newest first.
    QStringList names() const
    {
        QStringList out;
        for (const TLOGInfo& e : SqlHistoryList)
            out << e.FileName;
        return out;
    }

    TempFolder dir;

private:
    QString folder_, ext_;
    int max_ = 32;
};

} // namespace

TEST_F(SqlHistoryTest, KeepsThirtyTwoEntriesThenReusesTheOldestFile)
{
    run(1);
    EXPECT_EQ(indexLines(), QStringList{"SQLLOG01.SQL,2024/05/01 10:01:00,SCOTT@ORCL"});
    EXPECT_EQ(readFile(dir.file("SQLLOG01.SQL")), QByteArray("select 1 from dual\r\n"));
    for (int n = 2; n <= 32; ++n)
        run(n);
    EXPECT_EQ(SqlHistoryList.first().FileName, QStringLiteral("SQLLOG32.SQL"));
    EXPECT_TRUE(QFile::exists(dir.file("SQLLOG32.SQL")));

    // The list is full at 32, so run 33 takes over SQLLOG01 and moves it to the front. That leaves
    // SQLLOG02 as the oldest, at the end of the index.
    run(33);
    const QStringList index = indexLines();
    ASSERT_EQ(index.size(), 32);
    EXPECT_EQ(index.first(), QStringLiteral("SQLLOG01.SQL,2024/05/01 10:33:00,SCOTT@ORCL"));
    EXPECT_EQ(index.last(), QStringLiteral("SQLLOG02.SQL,2024/05/01 10:02:00,SCOTT@ORCL"));
    EXPECT_EQ(readFile(dir.file("SQLLOG01.SQL")), QByteArray("select 33 from dual\r\n"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 33); // 32 entries and the index

    // A lowered bound reuses the oldest file each time and keeps the list as it is.
    OptHistoryMax = 10;
    // SQLLOG02 is the oldest now, since run 33 has already taken SQLLOG01. The 22 entries above
    // the new bound are not trimmed.
    run(34);
    EXPECT_EQ(SqlHistoryList.size(), 32);
    EXPECT_EQ(SqlHistoryList.first().FileName, QStringLiteral("SQLLOG02.SQL"));
}

TEST_F(SqlHistoryTest, NumbersGrowPastTwoDigitsAndFollowTheExtension)
{
    // The bound must exceed the 101 runs below, or files would be reused before the numbers reach
    // three digits.
    OptHistoryMax = 120;
    for (int n = 1; n <= 100; ++n)
        run(n);
    EXPECT_EQ(SqlHistoryList.first().FileName, QStringLiteral("SQLLOG100.SQL"));
    // With 100 entries, newest first, position i holds number 100 - i, so position 90 holds
    // SQLLOG10.
    EXPECT_EQ(SqlHistoryList.at(90).FileName, QStringLiteral("SQLLOG10.SQL"));

    OptSqlFileExt = QStringLiteral("TXT");
    // The extension applies to new names only; entries already listed keep the one they were saved
    // with.
    run(101);
    EXPECT_EQ(SqlHistoryList.first().FileName, QStringLiteral("SQLLOG101.TXT"));
    EXPECT_EQ(SqlHistoryList.at(1).FileName, QStringLiteral("SQLLOG100.SQL"));
}

TEST_F(SqlHistoryTest, ANewEntryNeverTakesTheFileOfAListedEntry)
{
    for (int n = 1; n <= 3; ++n)
        run(n); // SQLLOG03, 02, 01
    // The history window removed the oldest entry; the count plus one names SQLLOG03 again.
    SqlHistoryList.removeLast();
    // Two entries are left, and 2 + 1 = 3 is still listed, so the entry goes to number 1. Its file
    // is still on disk from the first run but no longer listed, and is overwritten.
    run(4);
    EXPECT_EQ(names(), (QStringList{"SQLLOG01.SQL", "SQLLOG03.SQL", "SQLLOG02.SQL"}));
    EXPECT_EQ(readFile(dir.file("SQLLOG03.SQL")), QByteArray("select 3 from dual\r\n"));
    EXPECT_EQ(readFile(dir.file("SQLLOG01.SQL")), QByteArray("select 4 from dual\r\n"));
}

TEST_F(SqlHistoryTest, LoadsTheIndexBack)
{
    // Without an index file the load reports false instead of raising.
    EXPECT_FALSE(LoadSqlLogIndex(dir.file("SQLLOG.IDX")));
    // The lines vary in their fields: the first repeats its date in third place and is expected to
    // load without a connection, the second has a name only, and the third has a field too many,
    // which is dropped.
    ASSERT_TRUE(writeFile(dir.file("SQLLOG.IDX"), zelvar::platform::toSjis(QStringLiteral(
                                                      "SQLLOG02.SQL,2024/05/02 09:00,2024/05/02 09:00\r\n"
                                                      "SQLLOG01.SQL\r\n"
                                                      "SQLLOG03.SQL,2024/05/01,管理者@ORCL,extra\r\n"))));
    // An entry put in beforehand shows that loading replaces the list: three remain, not four.
    SqlHistoryList.append({QStringLiteral("old"), {}, {}});
    ASSERT_TRUE(LoadSqlLogIndex(dir.file("SQLLOG.IDX")));
    ASSERT_EQ(SqlHistoryList.size(), 3);
    EXPECT_EQ(SqlHistoryList[0].DateTime, QStringLiteral("2024/05/02 09:00"));
    EXPECT_EQ(SqlHistoryList[0].Connection, QString());
    EXPECT_EQ(SqlHistoryList[1].FileName, QStringLiteral("SQLLOG01.SQL"));
    EXPECT_EQ(SqlHistoryList[1].DateTime, QString());
    EXPECT_EQ(SqlHistoryList[1].Connection, QString());
    EXPECT_EQ(SqlHistoryList[2].Connection, QStringLiteral("管理者@ORCL"));

    // The next entry follows on the loaded list.
    run(9);
    // Three entries are loaded, so the next number is 4.
    EXPECT_EQ(SqlHistoryList.first().FileName, QStringLiteral("SQLLOG04.SQL"));
    EXPECT_EQ(zelvar::platform::fromSjis(readFile(dir.file("SQLLOG.IDX"))).count(QStringLiteral("\r\n")), 4);
}

TEST_F(SqlHistoryTest, TheIndexNamesOnlyHistoryFilesOfItsFolder)
{
    // Files beside and above the history folder that a hostile or damaged index names.
    const QByteArray cfg("[Default]\r\nHistoryMax=32\r\n");
    ASSERT_TRUE(writeFile(dir.file("TELO.CFG"), cfg));
    ASSERT_TRUE(writeFile(dir.file("notes.txt"), "mine"));
    // Emptied so that the single event expected below can only come from this load.
    EventLogLines.clear();
    // Only SQLLOG01.SQL and SQLLOG03 are kept. Names with a path, a name of another form and the
    // repeated one in lower case make the five refused lines; the blank line is not counted among
    // them.
    ASSERT_TRUE(writeFile(dir.file("SQLLOG.IDX"), "../TELO.CFG,2024/05/01,A@B\r\n"
                                                  "SQLLOG01.SQL,2024/05/01,A@B\r\n"
                                                  "/etc/passwd\r\n"
                                                  "notes.txt\r\n"
                                                  "SQLLOG02.SQL/../../TELO.CFG\r\n"
                                                  "sqllog01.sql\r\n" // the same file once more
                                                  "SQLLOG03\r\n"
                                                  "\r\n"));
    ASSERT_TRUE(LoadSqlLogIndex(dir.file("SQLLOG.IDX")));
    EXPECT_EQ(names(), QStringList({"SQLLOG01.SQL", "SQLLOG03"}));
    ASSERT_EQ(EventLogLines.size(), 1);
    EXPECT_EQ(EventLogLines[0].split('\t').value(1), "1");
    EXPECT_TRUE(EventLogLines[0].contains(QStringLiteral("5 行"))) << EventLogLines[0].toStdString();
    // With two entries listed and a bound of 2, both runs reuse the file of a listed entry. Had
    // TELO.CFG or notes.txt been loaded, a run could have overwritten it.
    OptHistoryMax = 2;
    run(1);
    run(2);
    EXPECT_EQ(readFile(dir.file("TELO.CFG")), cfg);
    EXPECT_EQ(readFile(dir.file("notes.txt")), "mine");

    // Random bytes load no entry at all and later saves go on as usual.
    ClearSqlLogList();
    QByteArray random(8192, '\0');
    // A fixed seed makes the byte sequence the same on every run, so a failure can be repeated.
    quint32 x = 2463534242u;
    for (char& c : random) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        c = char(x);
    }
    ASSERT_TRUE(writeFile(dir.file("SQLLOG.IDX"), random));
    // A readable file counts as loaded even when none of its lines gives an entry.
    ASSERT_TRUE(LoadSqlLogIndex(dir.file("SQLLOG.IDX")));
    EXPECT_TRUE(SqlHistoryList.isEmpty());
    OptHistoryMax = 32;
    // Numbering follows the list, not the folder: the list is empty, so the entry is number 1
    // although a file of that name exists.
    run(3);
    EXPECT_EQ(names(), QStringList({"SQLLOG01.SQL"}));
    EXPECT_EQ(readFile(dir.file("TELO.CFG")), cfg);
    EXPECT_EQ(readFile(dir.file("notes.txt")), "mine");
    EventLogLines.clear();
}

TEST_F(SqlHistoryTest, AMissingFolderRaisesAndTheListKeepsTheEntry)
{
    OptSqlFolder = dir.file("missing");
    // The entry is listed before its file is written, so it stays in the list when the write
    // raises.
    EXPECT_THROW(run(1), zelvar::core::EInOutError);
    ASSERT_EQ(SqlHistoryList.size(), 1);
    EXPECT_EQ(SqlHistoryList.first().FileName, QStringLiteral("SQLLOG01.SQL"));
}
