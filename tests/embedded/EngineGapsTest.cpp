// Dictionary views of materialized views, ROWNUM in DML, empty LOB binds, break
// recovery, describe types of expressions, compile errors of stored programs,
// CHAR padding and ROWID texts.

#include "EngineTestSupport.h"
#include "embedded/EngineInternal.h"

#include <set>

using namespace zelvar::embedded;
using zelvar::test::Rows;

// Adds nothing to the fixture. It only gives these tests their own suite name, while app, db,
// folder and the helpers query, exec, logon and errorOf come from EngineFixture.
class EngineGaps : public zelvar::test::EngineFixture {};

TEST_F(EngineGaps, MaterializedViewDictionaryViewsAnswerEmpty)
{
    auto dba = logon("system", "manager");
    for (const char* sql : {
             "SELECT MVIEW_NAME, OWNER, UPDATABLE, REFRESH_MODE, REFRESH_METHOD, LAST_REFRESH_DATE FROM "
             "ALL_MVIEWS WHERE OWNER LIKE :1",
             "SELECT MASTER, LOG_OWNER, LOG_TABLE FROM SYS.DBA_MVIEW_LOGS WHERE LOG_OWNER LIKE :1",
             "SELECT NAME, OWNER, LAST_REFRESH FROM ALL_SNAPSHOTS WHERE OWNER LIKE :1",
             "SELECT MASTER, LOG_OWNER, CURRENT_SNAPSHOTS FROM USER_SNAPSHOT_LOGS WHERE LOG_OWNER LIKE :1",
             "SELECT RNAME, ROWNER, NEXT_DATE, INTERVAL FROM ALL_REFRESH WHERE ROWNER LIKE :1",
             "SELECT COUNT(*) FROM USER_MVIEWS WHERE OWNER LIKE :1",
         }) {
        // The plain queries must give no row at all, but COUNT(*) always gives one, holding "0".
        // Testing empty() first keeps rows[0][0] from being read when there is no row.
        Rows rows = query(*dba, sql, {Value::text("%")});
        EXPECT_TRUE(rows.empty() || rows[0][0] == "0") << sql;
    }
    // the views are in the dictionary, with their columns
    EXPECT_EQ(query(*dba, "SELECT COUNT(*) FROM DICTIONARY WHERE TABLE_NAME = 'ALL_MVIEWS'")[0][0], "1");
    // The check is on the number of rows, so it proves that the column is listed once and leaves
    // its data type open.
    EXPECT_EQ(query(*dba, "SELECT DATA_TYPE FROM ALL_TAB_COLUMNS WHERE OWNER = 'SYS' AND TABLE_NAME = "
                          "'ALL_REFRESH' AND COLUMN_NAME = 'RNAME'")
                  .size(),
              1u);
    // DBA_ views stay closed to a logon without DBA rights
    EXPECT_EQ(errorOf("SELECT * FROM SYS.DBA_MVIEW_LOGS").code, 1031);
}

TEST_F(EngineGaps, RownumLimitsTheRowsOfUpdateAndDelete)
{
    // The statements below share this table and build on each other: IDs 1 to 5 start as 'a', then
    // 1 and 2 become 'b', and 3 and 4 become 'c'. Changing one step shifts the rows expected by
    // the later ones.
    exec("CREATE TABLE GAP_R (ID NUMBER, V VARCHAR2(10))");
    for (int k = 1; k <= 5; ++k)
        exec("INSERT INTO GAP_R VALUES (:1, 'a')", {Value::integer(k)});
    EXPECT_EQ(exec("UPDATE GAP_R SET V = 'b' WHERE ROWNUM < 3"), 2u);
    EXPECT_EQ(query("SELECT ID FROM GAP_R WHERE V = 'b' ORDER BY ID"), (Rows{{"1"}, {"2"}}));
    // with other conditions: the first rows that meet them
    EXPECT_EQ(exec("UPDATE GAP_R R SET V = 'c' WHERE R.V = 'a' AND ROWNUM <= 2"), 2u);
    EXPECT_EQ(query("SELECT ID FROM GAP_R WHERE V = 'c' ORDER BY ID"), (Rows{{"3"}, {"4"}}));
    // IDs 1 and 2 are 'b' by now, so the first row that meets V <> 'b' is ID 3, and 1, 2, 4 and 5
    // remain.
    EXPECT_EQ(exec("DELETE FROM GAP_R WHERE ROWNUM = 1 AND V <> 'b'"), 1u);
    EXPECT_EQ(query("SELECT ID FROM GAP_R ORDER BY ID"), (Rows{{"1"}, {"2"}, {"4"}, {"5"}}));
    // The first candidate would be number 1, fails the condition and so never uses that number up.
    // The next candidate is number 1 again, and no row ever qualifies.
    EXPECT_EQ(exec("DELETE GAP_R WHERE ROWNUM > 1"), 0u);
    EXPECT_EQ(exec("DELETE FROM GAP_R WHERE ROWNUM < 10"), 4u);
}

TEST_F(EngineGaps, AnEmptyLobBindIsAnEmptyLobNotNull)
{
    exec("CREATE TABLE GAP_L (ID NUMBER, C CLOB, B BLOB)");
    Value clob = Value::text(""), blob = Value::bytes("");
    // The attached LobRef is the only difference from the values bound for row 2 below, so it
    // alone decides between an empty LOB and NULL.
    clob.lob = LobRef{};
    blob.lob = LobRef{};
    exec("INSERT INTO GAP_L VALUES (1, :1, :2)", {clob, blob});
    // a plain empty text stays NULL, as Oracle has it
    exec("INSERT INTO GAP_L VALUES (2, :1, :2)", {Value::text(""), Value::bytes("")});
    // LENGTH separates the two cases as well: an empty LOB has length 0, while the length of NULL
    // is NULL, which the helper shows as "<null>".
    EXPECT_EQ(query("SELECT ID, NVL2(C, 'set', 'null'), NVL2(B, 'set', 'null'), LENGTH(C), LENGTH(B) FROM "
                    "GAP_L ORDER BY ID"),
              (Rows{{"1", "set", "set", "0", "0"}, {"2", "null", "null", "<null>", "<null>"}}));
}

TEST_F(EngineGaps, ABreakCancelsOneCallOnly)
{
    // With no join condition, the 14 employees give 14 * 14 * 14 = 2744 rows, so the cursor still
    // has plenty to fetch when the break arrives.
    auto big = app->prepare("SELECT A.EMPNO FROM EMP A, EMP B, EMP C");
    auto cursor = big->execute();
    std::vector<Value> row;
    ASSERT_TRUE(cursor->next(row));
    // a break while the session waits: the open cursor's next fetch fails...
    app->interrupt();
    try {
        cursor->next(row);
        // Without this line a fetch that returned normally would leave the try block unnoticed and
        // the test would pass.
        ADD_FAILURE() << "the fetch after a break went on";
    } catch (const OraError& e) {
        EXPECT_EQ(e.code, 1013);
    }
    // ...and the calls after it run
    EXPECT_EQ(query("SELECT COUNT(*) FROM DEPT")[0][0], "4");
    // a break that cancelled nothing does not cancel the next statement, commit or rollback,
    // even while another cursor of the session is open
    auto open = app->prepare("SELECT EMPNO FROM EMP");
    // This cursor stays open through the breaks below and is fetched again at the end, which shows
    // that none of them harmed it.
    auto openCursor = open->execute();
    ASSERT_TRUE(openCursor->next(row));
    app->interrupt();
    EXPECT_EQ(query("SELECT COUNT(*) FROM DEPT")[0][0], "4");
    app->interrupt();
    EXPECT_NO_THROW(app->commit());
    app->interrupt();
    EXPECT_NO_THROW(app->rollback());
    app->interrupt();
    // A pending break would make the next fetch of an open cursor fail with 1013, as it did above.
    // Clearing it first lets the fetch go on.
    app->clearInterrupt();
    EXPECT_TRUE(openCursor->next(row));
}

TEST_F(EngineGaps, DescribeOnlyTypesOfExpressionsFollowTheirArguments)
{
    auto st = app->prepare(
        "SELECT MAX(EMPNO), MIN(E.HIREDATE), NVL(SAL, 0), SAL * 2, HIREDATE + 1, SYSDATE - HIREDATE, "
        "DECODE(DEPTNO, 10, 'A', 'B'), CASE WHEN SAL > 1000 THEN SAL END, MAX(ENAME), (COMM), "
        "TRUNC(HIREDATE), ROUND(SAL / 3, 1), COUNT(*) FROM EMP E GROUP BY EMPNO, HIREDATE, SAL, DEPTNO, "
        "ENAME, COMM");
    const auto& cols = st->columns(); // before any execute
    // Types are matched to the select list by position. For example, HIREDATE + 1 is still a date
    // (fifth), but SYSDATE - HIREDATE is a number of days (sixth).
    const uint16_t want[] = {dtNumber, dtDate,     dtNumber, dtNumber, dtDate,   dtNumber, dtVarchar2,
                             dtNumber, dtVarchar2, dtNumber, dtDate,   dtNumber, dtNumber};
    // This has to stop the test on a mismatch, because the loop runs to cols.size() and would read
    // past the end of want if there were more columns.
    ASSERT_EQ(cols.size(), std::size(want));
    for (size_t k = 0; k < cols.size(); ++k)
        EXPECT_EQ(cols[k].dataType, want[k]) << cols[k].name;
    EXPECT_EQ(cols[0].name, "MAX(EMPNO)");
}

TEST_F(EngineGaps, StoredProgramsThatDoNotCompileAreStoredWithTheirErrors)
{
    // Each source breaks off differently: an IF without END IF, a parameter list that is never
    // finished, and a LOOP without END LOOP.
    struct Case {
        const char* sql;
        const char* name;
        const char* type;
    } cases[] = {
        {"CREATE OR REPLACE FUNCTION GAP_F RETURN NUMBER IS\nBEGIN\n  IF 1 = 1 THEN RETURN 1;\nEND;", "GAP_F",
         "FUNCTION"},
        {"CREATE OR REPLACE PACKAGE GAP_P IS\n  PROCEDURE X(;\nEND;", "GAP_P", "PACKAGE"},
        {"CREATE OR REPLACE PROCEDURE GAP_Q IS\nBEGIN\n  LOOP NULL;\nEND;", "GAP_Q", "PROCEDURE"},
    };
    for (const Case& c : cases) {
        bool info = false;
        OraError err(0, "");
        // Compile errors are not thrown here. The call returns, sets info and fills err with
        // 24344, and the object exists afterwards.
        app->prepare(c.sql)->execute(&info, &err);
        EXPECT_TRUE(info) << c.sql;
        EXPECT_EQ(err.code, 24344) << c.sql;
        EXPECT_EQ(query("SELECT STATUS FROM USER_OBJECTS WHERE OBJECT_NAME = :1 AND OBJECT_TYPE = :2",
                        {Value::text(c.name), Value::text(c.type)}),
                  (Rows{{"INVALID"}}));
        // Only the presence of errors is checked, not their number, so the parser may report one
        // or several for the same source.
        EXPECT_NE(query("SELECT COUNT(*) FROM ALL_ERRORS WHERE OWNER = 'ZELVAR' AND NAME = :1 AND TYPE = :2",
                        {Value::text(c.name), Value::text(c.type)})[0][0],
                  "0")
            << c.sql;
    }
}

TEST_F(EngineGaps, CharColumnsKeepTheirBlankPadding)
{
    exec("CREATE TABLE GAP_C (ID NUMBER, C CHAR(5), N NCHAR(3), V VARCHAR2(5))");
    exec("INSERT INTO GAP_C VALUES (1, 'ab', '日', 'ab')");
    exec("INSERT INTO GAP_C VALUES (2, NULL, NULL, NULL)");
    // Padding counts characters, not bytes: '日' takes several bytes in UTF-8 but is one character,
    // so NCHAR(3) adds two blanks. VARCHAR2 gets none, and NULL stays NULL.
    EXPECT_EQ(query("SELECT C, N, V FROM GAP_C ORDER BY ID"),
              (Rows{{"ab   ", "日  ", "ab"}, {"<null>", "<null>", "<null>"}}));
    // comparisons with a text are blank-padded, as Oracle compares CHAR values
    EXPECT_EQ(query("SELECT ID FROM GAP_C WHERE C = 'ab'"), (Rows{{"1"}}));
    auto st = app->prepare("SELECT C FROM GAP_C");
    EXPECT_EQ(st->columns()[0].dataType, dtChar);
    EXPECT_EQ(st->columns()[0].charSize, 5);
}

TEST_F(EngineGaps, RowidTextsHaveOraclesFormAndFindTheirRow)
{
    Rows rows = query("SELECT ROWID, E.ROWID, EMPNO FROM EMP E ORDER BY EMPNO");
    ASSERT_GE(rows.size(), 2u);
    std::set<std::string> seen;
    for (const auto& r : rows) {
        EXPECT_EQ(r[0].size(), 18u) << r[0];
        EXPECT_EQ(r[0], r[1]);
        EXPECT_EQ(r[0].find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"),
                  std::string::npos);
        seen.insert(r[0]);
    }
    // A set drops duplicates, so equal sizes mean that no two rows share a ROWID.
    EXPECT_EQ(seen.size(), rows.size());
    // Taking the second row rather than the first means a lookup that ignored the ROWID and
    // returned the lowest EMPNO would be caught.
    const std::string rid = rows[1][0], empno = rows[1][2];
    EXPECT_EQ(query("SELECT EMPNO FROM EMP WHERE ROWID = '" + rid + "'"), (Rows{{empno}}));
    EXPECT_EQ(query("SELECT EMPNO FROM EMP E WHERE :1 = E.ROWID", {Value::text(rid)}), (Rows{{empno}}));
    EXPECT_EQ(exec("UPDATE EMP SET COMM = 7 WHERE ROWID = :RID", {Value::text(rid)}), 1u);
    EXPECT_EQ(query("SELECT COMM FROM EMP WHERE EMPNO = " + empno), (Rows{{"7"}}));
    EXPECT_EQ(errorOf("SELECT 1 FROM EMP WHERE ROWID = 'not a rowid'").code, 1410);
    // the texts round-trip for any row number
    for (int64_t n : {int64_t(1), int64_t(255), int64_t(256), int64_t(1) << 40, int64_t(-1), INT64_MAX}) {
        // Zero is not among the numbers tried, so a conversion that left back untouched would fail
        // the comparison.
        int64_t back = 0;
        ASSERT_TRUE(rowidNumber(rowidText(n), back)) << n;
        EXPECT_EQ(back, n);
    }
}

TEST_F(EngineGaps, DateTextsFollowTheFormatInForceEachTime)
{
    const Value d = Value::text("2024-05-01 13:04:05");
    EXPECT_EQ(app->toText(d, dtDate), "24-05-01");
    exec("ALTER SESSION SET NLS_DATE_FORMAT = 'YYYY/MM/DD HH24:MI:SS'");
    // The value and the call are the same as before and only the session's format has changed, so
    // a format remembered from the first call would show here.
    EXPECT_EQ(app->toText(d, dtDate), "2024/05/01 13:04:05");
    // The fm prefix removes the blanks after the day and month names and the leading zero of the
    // day. A DATE literal has midnight as its time, which HH12 writes as 12 AM.
    EXPECT_EQ(query("SELECT TO_CHAR(DATE '2024-05-01', 'fmDay, Month DD \"at\" HH12 AM') FROM DUAL")[0][0],
              "Wednesday, May 1 at 12 AM");
    exec("ALTER SESSION SET NLS_DATE_FORMAT = 'DD-MON-RR'");
    EXPECT_EQ(app->toText(d, dtDate), "01-MAY-24");
}

TEST_F(EngineGaps, DroppedTablesGoToTheRecycleBin)
{
    exec("CREATE TABLE GAP_B (ID NUMBER CONSTRAINT PK_GAP_B PRIMARY KEY, V VARCHAR2(5))");
    exec("CREATE INDEX GAP_B_V ON GAP_B (V)");
    exec("INSERT INTO GAP_B VALUES (1, 'a')");
    exec("DROP TABLE GAP_B");
    EXPECT_EQ(errorOf("SELECT * FROM GAP_B").code, 942);
    // Three entries are expected: the table, the index of its primary key and GAP_B_V. Sorting
    // TYPE downwards puts TABLE before INDEX, so bin[0] is the table.
    Rows bin = query("SELECT OBJECT_NAME, ORIGINAL_NAME, TYPE, CAN_UNDROP FROM USER_RECYCLEBIN ORDER BY TYPE "
                     "DESC, ORIGINAL_NAME");
    ASSERT_EQ(bin.size(), 3u);
    EXPECT_EQ(bin[0][1], "GAP_B");
    EXPECT_EQ(bin[0][3], "YES");
    EXPECT_EQ(bin[0][0].substr(0, 4), "BIN$");
    EXPECT_EQ(bin[0][0].size(), 30u);
    EXPECT_EQ(query("SELECT COUNT(*) FROM \"" + bin[0][0] + "\""), (Rows{{"1"}}));
    // the names of the table, its constraint and its index are free again
    exec("CREATE TABLE GAP_B (ID NUMBER CONSTRAINT PK_GAP_B PRIMARY KEY)");
    exec("CREATE INDEX GAP_B_V ON GAP_B (ID)");
    // The new table holds the name, so the dropped one cannot come back under it.
    EXPECT_EQ(errorOf("FLASHBACK TABLE GAP_B TO BEFORE DROP").code, 38312);
    // PURGE keeps this second table out of the bin, so the flashback below can only find the first
    // one, with its row (1, 'a').
    exec("DROP TABLE GAP_B PURGE");
    exec("FLASHBACK TABLE GAP_B TO BEFORE DROP");
    EXPECT_EQ(query("SELECT ID, V FROM GAP_B"), (Rows{{"1", "a"}}));
    // Error 1 is the unique constraint: the restored table already holds ID 1, so its primary key
    // came back with it and is enforced.
    EXPECT_EQ(errorOf("INSERT INTO GAP_B VALUES (1, 'b')").code, 1);
    EXPECT_EQ(query("SELECT COUNT(*) FROM USER_RECYCLEBIN"), (Rows{{"0"}}));
    exec("DROP TABLE GAP_B");
    auto dba = logon("system", "manager");
    EXPECT_EQ(query(*dba,
                    "SELECT COUNT(*) FROM SYS.DBA_RECYCLEBIN WHERE OWNER = 'ZELVAR' AND ORIGINAL_NAME = "
                    "'GAP_B'"),
              (Rows{{"1"}}));
    exec("PURGE RECYCLEBIN");
    EXPECT_EQ(query("SELECT COUNT(*) FROM USER_RECYCLEBIN"), (Rows{{"0"}}));
    EXPECT_EQ(query("SELECT COUNT(*) FROM USER_OBJECTS WHERE OBJECT_NAME LIKE 'BIN$%'"), (Rows{{"0"}}));
    EXPECT_EQ(errorOf("FLASHBACK TABLE GAP_B TO BEFORE DROP").code, 38305);
}

TEST_F(EngineGaps, ADatabaseOfAnOlderServerGainsTheNewViews)
{
    // The session goes before its database, and both go before the file is opened directly through
    // SQLite below.
    app.reset();
    db.reset();
    // the dictionary as an older server left it: no materialized-view views, no bin table, no stamp
    const std::string file = folder->path().toStdString() + "/LOCAL.zdb";
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &raw), SQLITE_OK);
    for (const char* sql :
         {"DROP VIEW \"SYS.ALL_MVIEWS\"", "DROP VIEW \"SYS.DBA_RECYCLEBIN\"",
          "DROP TABLE \"SYS.RECYCLEBIN$\"",
          "CREATE VIEW \"SYS.DBA_RECYCLEBIN\" AS SELECT NULL AS OWNER WHERE 0", "PRAGMA application_id=0"})
        EXPECT_EQ(sqlite3_exec(raw, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    sqlite3_close(raw);
    // Opening the file again is what must bring the dictionary up to date. app is then assigned
    // anew because query and exec below work through it.
    db = openDatabase("<LOCAL>");
    app = logon("zelvar", "zelvar");
    EXPECT_EQ(query("SELECT COUNT(*) FROM ALL_MVIEWS"), (Rows{{"0"}}));
    exec("CREATE TABLE GAP_U (ID NUMBER)");
    exec("DROP TABLE GAP_U");
    EXPECT_EQ(query("SELECT ORIGINAL_NAME FROM USER_RECYCLEBIN"), (Rows{{"GAP_U"}}));
    auto dba = logon("system", "manager");
    // The view planted above could not return a row, so seeing ZELVAR here proves that it was
    // replaced and not merely kept because the name existed.
    EXPECT_EQ(query(*dba, "SELECT OWNER FROM SYS.DBA_RECYCLEBIN"), (Rows{{"ZELVAR"}}));
}
