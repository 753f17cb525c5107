// The dump reader on synthetic dump files written by the test: signature, header and
// the scan's users and tables, the same whatever the block size of the reads.
#include "TestSupport.h"

#include "actionmodule/DumpInfo.h"
#include "core/FileUtils.h"
#include "platform/TextCodec.h"

#include <QBuffer>

namespace zelvar::test {
namespace {

using namespace zelvar::dumpkit;

const QByteArray kHeaderA("\x03\x03iEXPORT:V10.02.01\nDSCOTT\nRUSER\n");
// The second and third bytes carry the dump's character set: 873 (AL32UTF8) above,
// 832 (JA16SJIS) here.
const QByteArray kHeaderSjis("\x03\x03\x40"
                             "EXPORT:V10.02.01\nDSCOTT\nRUSER\n");
const QByteArray kHeaderB("\x03\x03iD\nEXPORT:V08.01.07\r\nDSYSTEM\r\nRENTIRE\r\n");

// Rows of table data: binary bytes with line feeds among them, none of the words.
QByteArray binaryRows(int count)
{
    QByteArray rows;
    quint32 seed = 12345;
    for (int i = 0; i < count; ++i) {
        for (int k = 0; k < 300; ++k) {
            seed = seed * 1103515245u + 12345u;
            rows += char((seed >> 16) & 0x7F ? (seed >> 16) & 0xFF : '\n');
        }
        rows += '\n';
    }
    return rows;
}

struct Case {
    const char* name;
    QByteArray bytes;
    bool dump;
    QString version, user, mode;
    QStringList users, tables;
};

QList<Case> cases()
{
    const QByteArray rows = binaryRows(50);
    return {
        {"signature after three bytes",
         kHeaderA + "CONNECT SCOTT\nCREATE TABLE \"EMP\" (\"EMPNO\" NUMBER)\n" + rows,
         true,
         "V10.02.01",
         "SCOTT",
         "USER",
         {"SCOTT"},
         {"SCOTT.EMP"}},
        {"signature after D and a line feed, ENTIRE shown as FULL",
         kHeaderB +
             "CREATE TABLESPACE \"USERS\" DATAFILE 'u.dbf'\nCONNECT SCOTT\nCREATE TABLE \"DEPT\" (\"N\" "
             "NUMBER)\n" +
             rows + "CONNECT HR\nCREATE TABLE \"JOBS\" (\"N\" NUMBER)\n",
         true,
         "V08.01.07",
         "SYSTEM",
         "FULL",
         {"SYSTEM", "SCOTT", "HR"},
         {"SYSTEM.USERS", "SCOTT.DEPT", "HR.JOBS"}},
        {"shorter than the signature", QByteArray("\x03\x03iEXPOR", 8), false, {}, {}, {}, {}, {}},
        {"shorter than the second signature", QByteArray("\x03\x03iD\nEXPOR", 10), false, {}, {}, {}, {}, {}},
        {"no signature", QByteArray("hello world, no dump here\nCONNECT X\n"), false, {}, {}, {}, {}, {}},
        {"database link does not switch the schema",
         kHeaderA +
             "CONNECT SCOTT\nCREATE DATABASE LINK \"L\" CONNECT TO \"BOB\" IDENTIFIED BY VALUES 'x' USING "
             "'db'\nCREATE TABLE \"BONUS\" (\"N\" NUMBER)\n",
         true,
         "V10.02.01",
         "SCOTT",
         "USER",
         {"SCOTT"},
         {"SCOTT.BONUS"}},
        {"table defined twice",
         kHeaderA + "CONNECT SCOTT\nCREATE TABLE \"EMP\" (\"N\" NUMBER)\n" + rows +
             "CREATE TABLE \"EMP\" (\"N\" NUMBER)\nCONNECT SCOTT\n",
         true,
         "V10.02.01",
         "SCOTT",
         "USER",
         {"SCOTT"},
         {"SCOTT.EMP"}},
        {"carriage return before the line feed",
         kHeaderA + "CONNECT BOB\r\nCREATE TABLE \"T1\" (\"N\" NUMBER)\r\nCREATE TABLE \"OPEN\r\n",
         true,
         "V10.02.01",
         "SCOTT",
         "USER",
         {"SCOTT", "BOB"},
         {"BOB.T1", "BOB.OPEN"}},
        {"no final line feed",
         kHeaderA + "CONNECT BOB\nCREATE TABLE \"LAST\" (\"N\" NUMBER)",
         true,
         "V10.02.01",
         "SCOTT",
         "USER",
         {"SCOTT", "BOB"},
         {}},
        {"role grant holding CONNECT",
         kHeaderA + "CONNECT SCOTT\nGRANT CONNECT TO \"BOB\"\nCREATE TABLE \"CONNECTIONS\" (\"N\" NUMBER)\n" +
             "CONNECT \nCREATE TABLE \"X\" (\"N\" NUMBER)\n",
         true,
         "V10.02.01",
         "SCOTT",
         "USER",
         {"SCOTT"},
         {"SCOTT.CONNECTIONS", "SCOTT.X"}},
        {"only the first 80 characters count",
         kHeaderA + QByteArray(70, ' ') + "CREATE TABLE \"FAR\"\n" + QByteArray(60, ' ') +
             "CREATE TABLE \"NEARBY_BUT_LONG_NAME\n",
         true,
         "V10.02.01",
         "SCOTT",
         "USER",
         {"SCOTT"},
         {"SCOTT.NEARBY"}},
        {"Shift-JIS names of a JA16SJIS dump and a trail byte that looks like C",
         kHeaderSjis + "CONNECT " + platform::toSjis(QStringLiteral("営業")) + "\nCREATE TABLE \"" +
             platform::toSjis(QStringLiteral("社員")) + "\"\n" + QByteArray("\x83") +
             "CREATE TABLE \"NOT\"\n" + platform::toSjis(QString(70, QChar(0x30A2))) +
             "CREATE TABLE \"BEYOND\"\n",
         true,
         "V10.02.01",
         "SCOTT",
         "USER",
         {"SCOTT", "営業"},
         {"営業.社員"}},
        {"UTF-8 names of an AL32UTF8 dump",
         kHeaderA + QStringLiteral("CONNECT 営業\nCREATE TABLE \"社員\"\n").toUtf8() +
             QString(70, QChar(0x30A2)).toUtf8() + "CREATE TABLE \"BEYOND\"\n",
         true,
         "V10.02.01",
         "SCOTT",
         "USER",
         {"SCOTT", "営業"},
         {"営業.社員"}},
        {"words among long lines, and pairs of letters that start no word",
         kHeaderA + QByteArray(100, 'x') + "\nCONNECT HR\n" + QByteArray(200, 'y') + "CREATE TABLE \"FAR\"\n" +
             QByteArray(90, 'C') + "\nCRCOCONNECTCREATE TABLE \"S\"\nxCONNECT BOB\n" + QByteArray(30, 'z') +
             "CREATE TABLE \"NEAR\"\n" + rows + "CREATE TABLE \"END\"\n",
         true,
         "V10.02.01",
         "SCOTT",
         "USER",
         {"SCOTT", "HR"},
         {"HR.S", "HR.NEAR", "HR.END"}},
        {"nothing after EXPORT", QByteArray("\x03\x03iEXPORT") + "\n", true, "", "", "", {}, {}},
    };
}

class DumpInfoTest : public ::testing::Test {
protected:
    TempFolder tmp;
};

TEST_F(DumpInfoTest, SyntheticDumps)
{
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        const QString path = tmp.file(QStringLiteral("case.dmp"));
        ASSERT_TRUE(writeFile(path, c.bytes));
        TDumpInfo info;
        info.FileName = path;
        ASSERT_EQ(info.GetDumpFileInfo(), c.dump);
        if (!c.dump) continue;
        EXPECT_EQ(info.Version(), c.version);
        EXPECT_EQ(info.User(), c.user);
        EXPECT_EQ(info.Mode(), c.mode);
        // The results do not depend on where the reads cut the lines.
        for (qint64 block : {qint64(1), qint64(7), qint64(257), TDumpInfo::kDefaultBlockSize}) {
            info.BlockSize = block;
            info.GetTableList(info.User());
            EXPECT_EQ(info.Users(), c.users) << block << " " << info.Users().join('|').toStdString();
            EXPECT_EQ(info.Tables(), c.tables) << block << " " << info.Tables().join('|').toStdString();
        }
    }
}

TEST_F(DumpInfoTest, HeaderValuesStayWhenALaterFileIsNoDump)
{
    TDumpInfo info;
    info.FileName = tmp.file("a.dmp");
    ASSERT_TRUE(writeFile(info.FileName, kHeaderB));
    ASSERT_TRUE(info.GetDumpFileInfo());
    info.FileName = tmp.file("b.txt");
    ASSERT_TRUE(writeFile(info.FileName, "plain text file\n"));
    EXPECT_FALSE(info.GetDumpFileInfo());
    EXPECT_EQ(info.User(), "SYSTEM");
    EXPECT_EQ(info.Mode(), "FULL");
    // A missing file is an open error, for the header and for the scan.
    info.FileName = tmp.file("missing.dmp");
    EXPECT_THROW(info.GetDumpFileInfo(), EFOpenError);
    EXPECT_THROW(info.GetTableList("X"), EFOpenError);
    // No file name: empty lists and no error.
    info.FileName.clear();
    info.GetTableList("X");
    EXPECT_TRUE(info.Users().isEmpty());
}

TEST_F(DumpInfoTest, EventsCarryProgressAndAbortKeepsWhatWasFound)
{
    QByteArray bytes = kHeaderA;
    for (int i = 0; i < 40; ++i)
        bytes += "CONNECT U" + QByteArray::number(i) + "\nCREATE TABLE \"T\"\n" + binaryRows(3);
    bytes += "CONNECT LAST\n";
    const QString path = tmp.file("events.dmp");
    ASSERT_TRUE(writeFile(path, bytes));
    TDumpInfo info;
    info.FileName = path;
    info.BlockSize = 257;
    QList<int> progress;
    int tables = 0;
    info.OnUserFound = [&](const QString&, int p, bool&) { progress << p; };
    info.OnTableFound = [&](const QString&, int p, bool& abort) {
        progress << p;
        abort = ++tables == 10;
    };
    info.GetTableList("SCOTT");
    EXPECT_EQ(info.Tables().size(), 10);
    EXPECT_EQ(info.Users().size(), 11); // SCOTT and U0 to U9
    EXPECT_EQ(info.Tables().last(), "U9.T");
    for (qsizetype i = 1; i < progress.size(); ++i)
        EXPECT_LE(progress[i - 1], progress[i]);
    EXPECT_LT(progress.last(), 100);

    // A full scan ends at 100 per cent, with the user of the last line.
    info.OnTableFound = [&](const QString&, int p, bool&) { progress << p; };
    progress.clear();
    info.GetTableList("SCOTT");
    EXPECT_EQ(info.Tables().size(), 40);
    EXPECT_EQ(progress.last(), 100);
}

TEST_F(DumpInfoTest, ALineWithoutLineFeedHoldsNoMoreThanItsFirstCharacters)
{
    DumpLineScanner scanner("SCOTT");
    const QByteArray chunk(1 << 20, 'x');
    for (int i = 0; i < 16; ++i) {
        scanner.feed(chunk.constData(), size_t(chunk.size()));
        EXPECT_LE(scanner.heldBytes(), DumpLineScanner::kKeptLineBytes);
    }
    const QByteArray rest("\nCONNECT HR\nCREATE TABLE \"J\"\n");
    scanner.feed(rest.constData(), size_t(rest.size()));
    EXPECT_EQ(scanner.users(), QStringList({"SCOTT", "HR"}));
    EXPECT_EQ(scanner.tables(), QStringList{"HR.J"});
}

} // namespace
} // namespace zelvar::test
