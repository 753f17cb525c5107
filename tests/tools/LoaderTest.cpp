/*
 * Checks the bulk loader at two levels. The ControlFile tests call the control file parser and the
 * record splitters directly, without a server. The LoaderTool tests write control and data files
 * into a temporary directory, run sqlldr on them as a separate program, and judge the run by its
 * exit status, its log, its bad file and the rows that sqlplus then reads back. Each LoaderTool
 * test drops and recreates a table of its own before loading, because tables outlive a test while
 * its files do not. The expected statuses are 0 for a complete load, 2 when records were rejected
 * or discarded, and 1 or 3 when the run could not load.
 */
#include "tools/ControlFile.h"

#include "ClientToolRun.h"
#include "oci/PackFixture.h"
#include "platform/TextCodec.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using zelvar::test::readTextFile;
using zelvar::test::runClientTool;
using zelvar::test::writeFileOrFail;

namespace {

// A statement run through the SQL tool; its output.
QString sql(const QString& statements)
{
    // The added EXIT ends the tool after the last statement. Only the output is returned and the
    // exit status is dropped, so the DROP TABLE that opens many tests may fail on a table that
    // does not exist yet.
    return runClientTool(QStringLiteral("sqlplus"), {QStringLiteral("-S"), QStringLiteral("zelvar/zelvar")},
                         (statements + QStringLiteral("\nEXIT\n")).toUtf8())
        .output;
}

} // namespace

// One control text carries many clauses together, so the test also shows that they do not disturb
// each other; a second text with a misspelt keyword checks the error message.
TEST(ControlFile, ReadsTheCommonForms)
{
    zelvar::tools::ControlFile c;
    QString error;
    // The raw string needs its CTL delimiter because the text itself contains a parenthesis
    // followed by a quote, after ROUND(:PRICE, 1), which would end a plain raw string.
    ASSERT_TRUE(zelvar::tools::parseControlFile(QStringLiteral(R"CTL(OPTIONS (SKIP=1, ERRORS=5)
LOAD DATA
CHARACTERSET JA16SJIS
INFILE 'in.csv' BADFILE 'in.bad' DISCARDFILE 'in.dsc'
TRUNCATE
INTO TABLE app."Items"
WHEN (KIND) = 'A'
FIELDS TERMINATED BY X'09' OPTIONALLY ENCLOSED BY '"'
TRAILING NULLCOLS
( ID INTEGER EXTERNAL,
  NAME CHAR(30) NULLIF NAME = BLANKS,
  KIND FILLER,
  PRICE DECIMAL EXTERNAL(10) "ROUND(:PRICE, 1)",  -- a comment
  MADE DATE "YYYY-MM-DD"
))CTL"),
                                                &c, &error))
        << error.toStdString();
    EXPECT_EQ(c.options.value(QStringLiteral("SKIP")), QStringLiteral("1"));
    EXPECT_EQ(c.characterSet, QStringLiteral("JA16SJIS"));
    EXPECT_EQ(c.infile, QStringLiteral("in.csv"));
    EXPECT_EQ(c.badFile, QStringLiteral("in.bad"));
    EXPECT_EQ(c.method, zelvar::tools::LoadMethod::Truncate);
    // An unquoted name is folded to upper case, app to APP, while the quoted "Items" keeps its
    // case.
    EXPECT_EQ(c.owner, QStringLiteral("APP"));
    EXPECT_EQ(c.tableName, QStringLiteral("Items"));
    // ASSERT and not EXPECT, because the next line indexes the vector; the same holds for the
    // field count below.
    ASSERT_EQ(c.when.size(), 1u);
    EXPECT_EQ(c.when[0].field, QStringLiteral("KIND"));
    // X'09' is a hexadecimal literal and has to arrive as the tab character itself.
    EXPECT_EQ(c.terminator, QStringLiteral("\t"));
    ASSERT_EQ(c.fields.size(), 5u);
    EXPECT_EQ(c.fields[0].type, QStringLiteral("INTEGER EXTERNAL"));
    EXPECT_EQ(c.fields[1].maxLength, 30);
    EXPECT_TRUE(c.fields[1].nullIfBlanks);
    // A FILLER field is not loaded but keeps its place in the list, so the columns after it still
    // line up with the record's fields.
    EXPECT_TRUE(c.fields[2].filler);
    // The comma inside the quoted expression does not end the field, and the comment after it is
    // dropped.
    EXPECT_EQ(c.fields[3].expression, QStringLiteral("ROUND(:PRICE, 1)"));
    EXPECT_EQ(c.fields[4].dateMask, QStringLiteral("YYYY-MM-DD"));

    // INTA stands on the third line of this text, and the message has to give that line and the
    // keyword expected there.
    EXPECT_FALSE(zelvar::tools::parseControlFile(QStringLiteral("LOAD DATA\nINFILE *\nINTA TABLE T\n(A)"), &c,
                                                 &error));
    EXPECT_TRUE(
        error.startsWith(QStringLiteral("SQL*Loader-350: Syntax error at line 3.\nExpecting keyword INTO")))
        << error.toStdString();
}

TEST(ControlFile, SplitsRecordsWithEnclosures)
{
    zelvar::tools::ControlFile c;
    QString error;
    // The splitter takes its terminator and enclosure from a parsed control file, so one is parsed
    // first.
    ASSERT_TRUE(zelvar::tools::parseControlFile(
        QStringLiteral(
            "LOAD DATA INFILE * INTO TABLE T FIELDS TERMINATED BY \",\" OPTIONALLY ENCLOSED BY '\"' "
            "(A, B, C)"),
        &c, &error));
    struct Case {
        const char* record;
        QStringList fields;
    };
    // The first record ends in a terminator, which yields an empty third field. A doubled quote
    // inside an enclosure stands for one quote. The record 1,2 gives two fields although the
    // control file has three columns, so the splitter does not fill up or complain. Blanks around
    // an enclosed field are dropped, while the unenclosed " 7 " keeps its own.
    const Case cases[] = {
        {"1,\"a,b\",", {"1", "a,b", ""}},
        {"1,\"say \"\"hi\"\"\",x", {"1", "say \"hi\"", "x"}},
        {"1,2", {"1", "2"}},
        {" 7 , \"q\" ,z", {" 7 ", "q", "z"}},
    };
    for (const Case& k : cases) {
        QStringList fields;
        ASSERT_TRUE(zelvar::tools::splitRecord(QString::fromUtf8(k.record), c, &fields, &error)) << k.record;
        EXPECT_EQ(fields, k.fields) << k.record;
    }
    QStringList fields;
    // An enclosure that is never closed makes the split fail; the rest of the record is not taken
    // as the field.
    EXPECT_FALSE(zelvar::tools::splitRecord(QStringLiteral("1,\"open"), c, &fields, &error));
}

// The loader splits UTF-8 records as bytes: the same fields as the split of their text, under
// every kind of terminator and enclosure.
TEST(ControlFile, SplitsRecordsAsBytesAsItSplitsTheirText)
{
    // The four cover a single character with optional quotes, white space, a two-character
    // terminator with different opening and closing marks, and a terminator that takes three bytes
    // in UTF-8, where field B replaces it with one of its own.
    const char* const controls[] = {
        "LOAD DATA INFILE * INTO TABLE T FIELDS TERMINATED BY ',' OPTIONALLY ENCLOSED BY '\"' (A, B, C)",
        "LOAD DATA INFILE * INTO TABLE T FIELDS TERMINATED BY WHITESPACE (A, B, C)",
        "LOAD DATA INFILE * INTO TABLE T FIELDS TERMINATED BY '||' ENCLOSED BY '<' AND '>' (A, B, C)",
        "LOAD DATA INFILE * INTO TABLE T FIELDS TERMINATED BY '、' (A, B TERMINATED BY '|', C)",
    };
    // Every record is split under every control text, 60 pairs in all, including combinations that
    // do not fit, such as an open quote where quotes mean nothing. No expected fields are listed:
    // the text splitter, checked in the test before this one, is the reference.
    const char* const records[] = {
        "1,\"a,b\",",
        "1,\"say \"\"hi\"\"\",x",
        "1,2",
        " 7 , \"q\" ,z",
        "1,\"open",
        "  a  b\tc  ",
        "<x||y>||<z>>>||w",
        "<x>  ||b||",
        "東京、港|区、",
        "、、",
        "",
        "a",
        "1|2、3、4、5",
        "\"\"\"\",\"",
        "<open",
    };
    for (const char* text : controls) {
        zelvar::tools::ControlFile c;
        QString error;
        ASSERT_TRUE(zelvar::tools::parseControlFile(QString::fromUtf8(text), &c, &error)) << text;
        // The delimiters depend only on the control file, so they are worked out once and serve
        // all its records.
        const auto delimiters = zelvar::tools::fieldDelimitersOf(c);
        // Shared by all the records of a control text. Only the first count entries belong to the
        // current record, so the size of the vector must not be relied on.
        std::vector<std::string> bytes;
        for (const char* record : records) {
            QStringList fields;
            const bool split = zelvar::tools::splitRecord(QString::fromUtf8(record), c, &fields, &error);
            size_t count = 0;
            // Both splitters must also agree on which records are malformed; where they refuse one
            // there are no fields to compare.
            EXPECT_EQ(zelvar::tools::splitRecordBytes(record, delimiters, &bytes, &count), split)
                << text << " | " << record;
            if (!split) continue;
            QStringList asText;
            for (size_t i = 0; i < count; ++i)
                asText << QString::fromStdString(bytes[i]);
            EXPECT_EQ(asText, fields) << text << " | " << record;
        }
    }
}

// Gives each test a temporary directory of its own, which is removed with its files when the test
// ends, and the helpers that name files there and run the loader.
class LoaderTool : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_SERVER();
        // A fatal failure in SetUp keeps the test body from running, so no test writes into a
        // directory that was never made.
        ASSERT_TRUE(work.isValid());
    }
    QString path(const char* name) const { return work.filePath(QString::fromUtf8(name)); }
    // The parameter file of the loader wizard, and the run as the wizard starts it.
    zelvar::test::ClientToolResult load(const QString& control, const QString& data,
                                        const QString& extra = QString())
    {
        // The paths are quoted, so a temporary directory with a blank in its name still reads as
        // one value.
        QString par = QStringLiteral("USERID=zelvar/zelvar@\nCONTROL=\"%1\"\n").arg(control);
        if (!data.isEmpty()) par += QStringLiteral("DATA=\"%1\"\n").arg(data);
        // The log name is made from a copy, because replace changes its string in place. The match
        // is case sensitive: callers have to name the control file with .CTL in capitals, or LOG
        // would be the control file's own path.
        par += QStringLiteral("LOG=\"%1\"\n")
                   .arg(QString(control).replace(QStringLiteral(".CTL"), QStringLiteral(".LOG")));
        // Extra parameters are appended as they come, so the caller gives whole lines, each with
        // its line end.
        par += extra;
        writeFileOrFail(path("LOAD.PAR"), par.toUtf8());
        // The work directory is passed along because control files name their data relative to it
        // and the tests look there for bad files that no parameter names.
        return runClientTool(QStringLiteral("sqlldr"), {QStringLiteral("PARFILE=") + path("LOAD.PAR")}, {},
                             work.path());
    }
    QTemporaryDir work;
};

// The wizard's own control file (its layout, a date column with the date mask) and its
// data file layout (texts in quotes, every field followed by a comma), 100,000 rows
// with Japanese text.
TEST_F(LoaderTool, LoadsTheWizardsFilesEveryRow)
{
    sql(QStringLiteral("DROP TABLE LDW;\nCREATE TABLE LDW (ID NUMBER(8), NAME VARCHAR2(40), HIRED DATE);"));
    // The text starts with a comment line, and its line ends are turned into CRLF, so the parser
    // has to cope with both.
    writeFileOrFail(path("ZELVAR.LDW.CTL"), QByteArray(R"CTL(-- 2026/12/16 10:00:00
LOAD DATA
INFILE 'ZELVAR.LDW.DAT'
APPEND
INTO TABLE ZELVAR.LDW
FIELDS TERMINATED BY "," OPTIONALLY ENCLOSED BY '"'
TRAILING NULLCOLS
(
  "ID",
  "NAME",
  "HIRED" DATE "yyyy/mm/dd hh24:mi:ss"
)
)CTL")
                                                .replace("\n", "\r\n"));
    // The comma at the end of each record makes an empty fourth field for a table of three
    // columns, which must not count as an error. The day is i % 28 + 1, so it runs from 1 to 28
    // and is valid in any month. For row 77777 the remainder is 21, which gives the 22nd, the date
    // expected at the end.
    QByteArray data;
    for (int i = 1; i <= 100000; ++i)
        data += QStringLiteral("%1,\"東京都港区%1番地\",2026/12/%2 10:20:30,\r\n")
                    .arg(i)
                    .arg(i % 28 + 1, 2, 10, QLatin1Char('0'))
                    .toUtf8();
    writeFileOrFail(path("ZELVAR.LDW.DAT"), data);
    const auto run = load(path("ZELVAR.LDW.CTL"), path("ZELVAR.LDW.DAT"),
                          QStringLiteral("SKIP=0\nERRORS=50\nROWS=64\nBINDSIZE=0\n"));
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    const QString log = readTextFile(path("ZELVAR.LDW.LOG"));
    EXPECT_TRUE(log.contains(
        QStringLiteral("  100000 Rows successfully loaded.\n  0 Rows not loaded due to data errors.")))
        << log.toStdString();
    // No rejected record means no bad file at all, not an empty one.
    EXPECT_FALSE(QFile::exists(path("ZELVAR.LDW.bad")));
    // The count alone would not notice one row loaded twice in place of another; the distinct
    // names and the highest ID do.
    const QString check = sql(QStringLiteral(
        "SET HEADING OFF FEEDBACK OFF PAGESIZE 0\n"
        "SELECT COUNT(*), COUNT(DISTINCT NAME), MAX(ID) FROM LDW;\n"
        "SELECT NAME || ' ' || TO_CHAR(HIRED, 'YYYY-MM-DD HH24:MI:SS') FROM LDW WHERE ID = 77777;"));
    // simplified() turns line ends and runs of blanks into single blanks, so both queries compare
    // as one line.
    EXPECT_EQ(check.simplified(),
              QStringLiteral("100000 100000 100000 東京都港区77777番地 2026-12-22 10:20:30"));
}

// Records that fail go to the bad file as they were read, with their reasons in the log,
// and the run ends with status 2; ERRORS=n stops the run at the error after the n-th.
TEST_F(LoaderTool, RejectsBadRecordsAndStopsAtTheErrorLimit)
{
    // The narrow columns and the key give each bad record a different fault: x is no number,
    // toolong has seven characters for five, and the second 1 breaks the key.
    sql(QStringLiteral("DROP TABLE LDB;\nCREATE TABLE LDB (ID NUMBER(4) PRIMARY KEY, NAME VARCHAR2(5));"));
    // TRAILING NULLCOLS is left out, so the record 3, which has no second field, is an error and
    // not a row with a NULL name.
    writeFileOrFail(path("LDB.CTL"),
                    QByteArray("LOAD DATA\nAPPEND INTO TABLE LDB\nFIELDS TERMINATED BY ','\n(ID, NAME)\n"));
    writeFileOrFail(path("LDB.DAT"), QByteArray("1,a\nx,b\n2,toolong\n1,dup\n3\n4,d\n"));
    auto run = load(path("LDB.CTL"), path("LDB.DAT"));
    EXPECT_EQ(run.exitCode, 2) << run.output.toStdString();
    // The rejected records stand in the order of the data file, although a missing field and a
    // broken key are quite different kinds of failure.
    EXPECT_EQ(readTextFile(path("LDB.bad")), QStringLiteral("x,b\n2,toolong\n1,dup\n3\n"));
    const QString log = readTextFile(path("LDB.LOG"));
    // Record numbers count all the records of the data file from 1, including those that loaded.
    for (const char* reason :
         {"Record 2: Rejected - Error on table ZELVAR.LDB.\nORA-01722: invalid number\n",
          "Record 3: Rejected - Error on table ZELVAR.LDB.\nORA-12899: value too large for column",
          "Record 4: Rejected - Error on table ZELVAR.LDB.\nORA-00001: unique constraint",
          "Record 5: Rejected - Error on table ZELVAR.LDB, column NAME.\nColumn not found before end of "
          "logical "
          "record (use TRAILING NULLCOLS)\n",
          "  2 Rows successfully loaded.\n  4 Rows not loaded due to data errors.\n"})
        EXPECT_TRUE(log.contains(QString::fromUtf8(reason))) << reason << "\n" << log.toStdString();

    // Without this the record 1,a would now break the key and the counts below would shift.
    sql(QStringLiteral("TRUNCATE TABLE LDB;"));
    // With ERRORS=1 the bad record 2 is tolerated and the bad record 3 stops the run. So 1 row is
    // loaded, 2 are not, and the records from the fourth on are not reached; 4,d is missing
    // although it is good.
    run = load(path("LDB.CTL"), path("LDB.DAT"), QStringLiteral("ERRORS=1\n"));
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(readTextFile(path("LDB.LOG")).contains(QStringLiteral("MAXIMUM ERROR COUNT EXCEEDED")));
    EXPECT_TRUE(readTextFile(path("LDB.LOG"))
                    .contains(QStringLiteral("  1 Row successfully loaded.\n  2 Rows not loaded")));
    // The row loaded before the stop is kept, not rolled back.
    EXPECT_EQ(sql(QStringLiteral("SET HEADING OFF FEEDBACK OFF PAGESIZE 0\nSELECT COUNT(*) FROM LDB;"))
                  .simplified(),
              QStringLiteral("1"));
}

// Inline data, WHEN, FILLER, NULLIF, DATE masks, an SQL expression, REPLACE, a Shift-JIS
// data file named by CHARACTERSET, SKIP and LOAD.
TEST_F(LoaderTool, LoadsTheCommonControlFileForms)
{
    // Row 99 is there for REPLACE to remove; if it survived, it would appear at the end of the
    // final list.
    sql(QStringLiteral(
        "DROP TABLE LDF;\nCREATE TABLE LDF (ID NUMBER, NAME VARCHAR2(20), D DATE, NOTE VARCHAR2(10));\n"
        "INSERT INTO LDF (ID) VALUES (99);\nCOMMIT;"));
    // The data is inline, so the whole file is converted to the character set it names. SKIP=1
    // passes over the header line and LOAD=3 takes the next three records. The first loads with
    // its name in upper case and an empty note, the second has KIND N and is discarded, and the
    // third has a blank date that becomes NULL. The fourth is valid but lies beyond the limit.
    writeFileOrFail(path("LDF.CTL"), zelvar::platform::toSjis(QStringLiteral(R"CTL(OPTIONS (SKIP=1)
LOAD DATA
CHARACTERSET JA16SJIS
INFILE *
REPLACE
INTO TABLE LDF
WHEN KIND = 'Y'
FIELDS TERMINATED BY '|'
TRAILING NULLCOLS
(ID INTEGER EXTERNAL, KIND FILLER, NAME CHAR(20) "UPPER(:NAME)", D DATE "DD.MM.YYYY" NULLIF D = BLANKS, NOTE)
BEGINDATA
header line
1|Y|abc|01.02.2026|
2|N|skip me||
3|Y|漢字|  |x
4|Y|last|03.04.2025|n
)CTL")));
    // User and control file are given by position here, without keywords, and the control file by
    // a name relative to the work directory.
    auto run =
        runClientTool(QStringLiteral("sqlldr"),
                      {QStringLiteral("zelvar/zelvar"), QStringLiteral("LDF.CTL"), QStringLiteral("LOAD=3")},
                      {}, work.path());
    EXPECT_EQ(run.exitCode, 2) << run.output.toStdString(); // one record discarded by WHEN
    // No LOG parameter was given, so the log takes the control file's name with the extension log
    // in small letters.
    const QString log = readTextFile(path("LDF.log"));
    EXPECT_TRUE(
        log.contains(QStringLiteral("  2 Rows successfully loaded.\n  0 Rows not loaded due to data errors.\n"
                                    "  1 Row not loaded because all WHEN clauses were failed.")))
        << log.toStdString();
    // The two colons in a row after the second name are the NULL date, since Oracle joins a NULL
    // as empty text.
    EXPECT_EQ(
        sql(QStringLiteral("SET HEADING OFF FEEDBACK OFF PAGESIZE 0\nSELECT ID || ':' || NAME || ':' || "
                           "TO_CHAR(D, 'YYYY-MM-DD') || ':' || NOTE FROM LDF ORDER BY ID;"))
            .simplified(),
        QStringLiteral("1:ABC:2026-02-01: 3:漢字::x"));
}

// UTF-8 records with what only their decoded text shows: a length counted in characters,
// white space beyond ASCII trimmed from numbers and dates, a record of such blanks only, and
// bytes that are not UTF-8 (read as the replacement character, as the text gives them).
TEST_F(LoaderTool, ReadsUtf8RecordsCharacterByCharacter)
{
    sql(QStringLiteral("DROP TABLE LDU;\nCREATE TABLE LDU (ID NUMBER, NAME VARCHAR2(40), D DATE);"));
    // NAME is limited to 5 characters here but is wider in the table, so a rejection for length
    // can only come from the control file.
    writeFileOrFail(
        path("LDU.CTL"),
        QByteArray("LOAD DATA\nCHARACTERSET AL32UTF8\nAPPEND INTO TABLE LDU\nFIELDS TERMINATED BY ','\n"
                   "TRAILING NULLCOLS\n"
                   "(ID INTEGER EXTERNAL, NAME CHAR(5), D DATE \"YYYY-MM-DD\" NULLIF D = BLANKS)\n"));
    writeFileOrFail(path("LDU.DAT"), QStringLiteral("1,東京都港区,2026-01-02\n"
                                                    "2,東京都港区西,2026-01-02\n"
                                                    "\u30003\u3000,x,\u3000\n"
                                                    "\u3000 \u3000\n")
                                             .toUtf8() +
                                         QByteArray("4,\xff,2026-01-03\n"));
    const auto run = load(path("LDU.CTL"), path("LDU.DAT"));
    EXPECT_EQ(run.exitCode, 2) << run.output.toStdString();
    const QString log = readTextFile(path("LDU.LOG"));
    // The five records divide into 3 loaded, 1 rejected for its length and 1 that was blank
    // throughout. The blank one has a line of its own and is not counted as a data error.
    for (const char* line : {"Record 2: Rejected - Error on table ZELVAR.LDU, column NAME.\nField in data "
                             "file exceeds maximum length",
                             "  3 Rows successfully loaded.\n  1 Row not loaded due to data errors.\n",
                             "  1 Row not loaded because all fields were null."})
        EXPECT_TRUE(log.contains(QString::fromUtf8(line))) << line << "\n" << log.toStdString();
    EXPECT_EQ(
        sql(QStringLiteral("SET HEADING OFF FEEDBACK OFF PAGESIZE 0\nSELECT ID || ':' || NAME || ':' || "
                           "TO_CHAR(D, 'YYYY-MM-DD') FROM LDU ORDER BY ID;"))
            .simplified(),
        QStringLiteral("1:東京都港区:2026-01-02 3:x: 4:\uFFFD:2026-01-03"));
}

// Every run must fail with its own message and status. The table is set up once and not between
// the cases, so the single count at the end shows that none of them added or removed a row.
TEST_F(LoaderTool, BadInputGivesTheToolsMessageAndLosesNothing)
{
    sql(QStringLiteral(
        "DROP TABLE LDE;\nCREATE TABLE LDE (ID NUMBER);\nINSERT INTO LDE VALUES (1);\nCOMMIT;"));
    struct Case {
        const char* control;
        const char* message;
        int status; // a file that cannot be opened is fatal (3), the rest fail (1)
    };
    // A record that is rejected or discarded must be kept: a bad or discard file that cannot be
    // written ends the run before a row is loaded.
    const Case cases[] = {
        {"LOAD DATA INFILE 'none.dat' INTO TABLE LDE (ID)", "SQL*Loader-500: Unable to open file", 3},
        {"LOAD DATA INFILE * BADFILE 'no_dir/e.bad' INTO TABLE LDE FIELDS TERMINATED BY ',' (ID)\n"
         "BEGINDATA\n5\nx\n",
         "SQL*Loader-522: lfiopn failed for file (no_dir/e.bad)", 3},
        {"LOAD DATA INFILE * DISCARDFILE 'no_dir/e.dsc' INTO TABLE LDE WHEN ID != '6' "
         "FIELDS TERMINATED BY ',' (ID)\nBEGINDATA\n6\n",
         "SQL*Loader-522: lfiopn failed for file (no_dir/e.dsc)", 3},
        {"LOAD DATA INFILE * INTO TABLE NO_SUCH_LDE (ID)\nBEGINDATA\n1\n",
         "SQL*Loader-941: Error during describe of table ZELVAR.NO_SUCH_LDE", 1},
        {"LOAD DATA INFILE * INTO TABLE LDE (ID\nBEGINDATA\n1\n", "SQL*Loader-350: Syntax error at line 2.",
         1},
        {"LOAD DATA INFILE * INTO TABLE LDE (NOPE)\nBEGINDATA\n1\n",
         "SQL*Loader-466: Column NOPE does not exist", 1},
        {"LOAD DATA INFILE * INSERT INTO TABLE LDE (ID)\nBEGINDATA\n2\n",
         "SQL*Loader-601: For INSERT option, table must be empty.", 1},
    };
    for (const Case& c : cases) {
        writeFileOrFail(path("E.CTL"), QByteArray(c.control));
        const auto run = runClientTool(
            QStringLiteral("sqlldr"),
            {QStringLiteral("userid=zelvar/zelvar"), QStringLiteral("control=E.CTL")}, {}, work.path());
        EXPECT_EQ(run.exitCode, c.status) << c.control;
        EXPECT_TRUE(run.output.contains(QString::fromUtf8(c.message))) << c.control << "\n"
                                                                       << run.output.toStdString();
    }
    // A missing control file is as fatal as a missing data file and gives the same status 3.
    auto run = runClientTool(QStringLiteral("sqlldr"),
                             {QStringLiteral("userid=zelvar/zelvar"), QStringLiteral("control=none.ctl")}, {},
                             work.path());
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_TRUE(run.output.contains(QStringLiteral("SQL*Loader-500: Unable to open file (none.ctl)")))
        << run.output.toStdString();
    // An unknown parameter fails the run with status 1 even though no control file was named, so
    // the message is about the parameter and not the missing file.
    run = runClientTool(QStringLiteral("sqlldr"),
                        {QStringLiteral("zelvar/zelvar"), QStringLiteral("NOSUCH=1")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.output.contains(QStringLiteral("LRM-00101: unknown parameter name 'NOSUCH'")));
    EXPECT_EQ(sql(QStringLiteral("SET HEADING OFF FEEDBACK OFF PAGESIZE 0\nSELECT COUNT(*) FROM LDE;"))
                  .simplified(),
              QStringLiteral("1"));
}

// What each clause does to the rows: TRUNCATE empties the table first, NULLIF makes only the
// named value NULL, WHEN in parentheses and by position (both ends counted) keeps the records
// that match, and DISCARDMAX=n stops the load at the discard after the n-th.
TEST_F(LoaderTool, EachClauseDoesItsWorkOnTheRows)
{
    struct Case {
        const char* name;
        const char* clauses; // between INTO TABLE and FIELDS
        const char* options; // the command line's
        const char* data;
        const char* rows; // ID:CODE:AMOUNT of every row after the load
    };
    // In the first case TRUNCATE removes row 99, NA becomes NULL and the amount 0 discards record
    // 2. In the second, positions 3 to 4 are two characters of the whole record, commas included:
    // record 3 has AB there and loads its full ABC, while record 4 has "A," and is discarded. In
    // the third, the discard of record 2 is allowed and that of record 4 stops the load, so record
    // 5 is not loaded although it matches.
    const Case cases[] = {
        {"TRUNCATE, NULLIF and WHEN in parentheses", "TRUNCATE INTO TABLE LDC WHEN (AMOUNT != '0')", "",
         "1,NA,5\n2,x,0\n3,y,7\n", "1::5 3:y:7"},
        {"a WHEN by position", "APPEND INTO TABLE LDC WHEN (3:4) = 'AB'", "",
         "1,AB,1\n2,AC,2\n3,ABC,3\n4,A,4\n", "1:AB:1 3:ABC:3 99:old:1"},
        {"DISCARDMAX", "APPEND INTO TABLE LDC WHEN AMOUNT != '0'", "DISCARDMAX=1",
         "1,a,1\n2,b,0\n3,c,1\n4,d,0\n5,e,1\n", "1:a:1 3:c:1 99:old:1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The table is rebuilt for each case with row 99 in it, which tells TRUNCATE from APPEND
        // in the rows expected.
        sql(QStringLiteral(
            "DROP TABLE LDC;\nCREATE TABLE LDC (ID NUMBER, CODE VARCHAR2(10), AMOUNT VARCHAR2(10));\n"
            "INSERT INTO LDC VALUES (99, 'old', '1');\nCOMMIT;"));
        writeFileOrFail(path("C.CTL"), QByteArray("LOAD DATA\nINFILE *\n") + c.clauses +
                                           "\nFIELDS TERMINATED BY ','\nTRAILING NULLCOLS\n"
                                           "(ID, CODE NULLIF CODE = 'NA', AMOUNT)\nBEGINDATA\n" +
                                           c.data);
        QStringList arguments{QStringLiteral("userid=zelvar/zelvar"), QStringLiteral("control=C.CTL")};
        // An empty option is left out altogether, so the tool is not handed an empty argument.
        if (*c.options) arguments << QString::fromLatin1(c.options);
        const auto run = runClientTool(QStringLiteral("sqlldr"), arguments, {}, work.path());
        EXPECT_EQ(run.exitCode, 2) << run.output.toStdString(); // records discarded by WHEN
        EXPECT_EQ(sql(QStringLiteral("SET HEADING OFF FEEDBACK OFF PAGESIZE 0\n"
                                     "SELECT ID || ':' || CODE || ':' || AMOUNT FROM LDC ORDER BY ID;"))
                      .simplified(),
                  QString::fromLatin1(c.rows))
            << readTextFile(path("C.log")).toStdString();
    }
}

// A record far longer than its fields allow is refused as it is read (never held whole): the
// bad file gets it byte for byte, and the records after it load.
TEST_F(LoaderTool, AHugeRecordIsRefusedWhileItIsRead)
{
    sql(QStringLiteral("DROP TABLE LDH;\nCREATE TABLE LDH (ID NUMBER, NAME VARCHAR2(10));"));
    writeFileOrFail(path("LDH.CTL"), QByteArray("LOAD DATA\nAPPEND INTO TABLE LDH\nFIELDS TERMINATED BY ',' "
                                                "OPTIONALLY ENCLOSED BY '\"'\n(ID, NAME CHAR(10))\n"));
    // The field holds 5 × 1,048,576 characters where NAME allows 10. It is enclosed in quotes, so
    // the loader still has to find the closing quote and the line end after refusing it.
    const QByteArray huge = "1,\"" + QByteArray(5 << 20, 'x') + "\"";
    // The line ends are mixed, CRLF after the first two records and a bare LF after the last.
    writeFileOrFail(path("LDH.DAT"), "0,\"first\"\r\n" + huge + "\r\n2,\"last\"\n");
    const auto run = load(path("LDH.CTL"), path("LDH.DAT"));
    EXPECT_EQ(run.exitCode, 2) << run.output.toStdString();
    const QString log = readTextFile(path("LDH.LOG"));
    // On failure only the start of the log is printed, in case the huge record found its way into
    // it.
    EXPECT_TRUE(log.contains(QStringLiteral("Record 2: Rejected - Error on table ZELVAR.LDH, column NAME.\n"
                                            "Field in data file exceeds maximum length")))
        << log.left(2000).toStdString();
    EXPECT_TRUE(
        log.contains(QStringLiteral("  2 Rows successfully loaded.\n  1 Row not loaded due to data errors.")))
        << log.left(2000).toStdString();
    // The record itself is kept whole with its quotes, but its CRLF is written as a plain LF.
    EXPECT_EQ(zelvar::test::readFile(path("LDH.bad")), huge + "\n");
    // Both neighbours arrive without quotes or a stray carriage return, so reading resumed exactly
    // at the start of the record after the huge one.
    EXPECT_EQ(
        sql(QStringLiteral(
                "SET HEADING OFF FEEDBACK OFF PAGESIZE 0\nSELECT ID || ':' || NAME FROM LDH ORDER BY ID;"))
            .simplified(),
        QStringLiteral("0:first 2:last"));
}
