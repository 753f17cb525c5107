// Logon, plain statements, statement types and transactions of the engine.

#include "EngineTestSupport.h"

#include <thread>

using namespace zelvar::embedded;
using zelvar::test::Rows;

// Checks the engine from the outside, by running SQL and comparing what comes back. Statements go
// through the fixture's exec (rows changed), query (rows as text, "<null>" for a null) and errorOf
// (the error raised); they use the session app unless another session is passed first. State
// builds up inside a test: tables, open transactions and session settings made by one statement
// decide what the later ones see, so the order of statements matters. Tests that need a second
// session log on again and let the two commit beside each other.
class EngineBasics : public zelvar::test::EngineFixture {};

TEST_F(EngineBasics, LogonChecksPasswordAndMode)
{
    EXPECT_EQ(app->userName(), "ZELVAR");
    // FAIL() ends the test if the logon gets through. The try block is there because EXPECT_THROW
    // alone would not let the code and the message be compared.
    try {
        logon("zelvar", "wrong");
        FAIL();
    } catch (const OraError& e) {
        EXPECT_EQ(e.code, 1017);
        EXPECT_EQ(e.message, "ORA-01017: invalid username/password; logon denied");
    }
    EXPECT_THROW(logon("nobody", "x"), OraError);
    try {
        // The password is right here, so 1031 shows that the mode is checked apart from the
        // credentials, which fail with 1017.
        logon("zelvar", "zelvar", 2);
        FAIL();
    } catch (const OraError& e) {
        EXPECT_EQ(e.code, 1031);
    }
    // The session's user name need not be the name given at logon: SYSTEM in mode 2 becomes SYS.
    auto sys = logon("system", "manager", 2);
    EXPECT_EQ(sys->userName(), "SYS");
}

TEST_F(EngineBasics, SelectFromDemoTables)
{
    EXPECT_EQ(query("SELECT DUMMY FROM DUAL"), (Rows{{"X"}}));
    // Lower-case names reach the same table, and ename as second sort key keeps the order fixed if
    // two salaries are equal.
    EXPECT_EQ(
        query("select ename, sal from emp where deptno = :d order by sal desc, ename", {Value::integer(10)}),
        (Rows{{"KING", "5000"}, {"CLARK", "2450"}, {"MILLER", "1300"}}));
    EXPECT_EQ(query("SELECT COUNT(*) FROM EMP"), (Rows{{"14"}}));
}

TEST_F(EngineBasics, StatementTypesAreKnownAfterPrepare)
{
    // The statements are only prepared, so T need not exist and EMP keeps its rows. A leading
    // comment must not hide the SELECT behind it, and TRUNCATE yields 0 although the other DDL
    // statements here have codes of their own.
    struct Case {
        const char* sql;
        uint16_t type;
    } cases[] = {{"SELECT 1 FROM DUAL", 1},
                 {"/* Zelvar */ SELECT 1 FROM DUAL", 1},
                 {"UPDATE EMP SET SAL = 1", 2},
                 {"DELETE FROM EMP", 3},
                 {"INSERT INTO DEPT VALUES (1, 'A', 'B')", 4},
                 {"CREATE TABLE T (A NUMBER)", 5},
                 {"DROP TABLE T", 6},
                 {"ALTER TABLE T ADD (B NUMBER)", 7},
                 {"BEGIN NULL; END;", 8},
                 {"DECLARE X NUMBER; BEGIN NULL; END;", 9},
                 {"COMMIT", 21},
                 {"ROLLBACK", 17},
                 {"TRUNCATE TABLE EMP", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(app->prepare(c.sql)->statementType(), c.type) << c.sql;
}

TEST_F(EngineBasics, DmlDdlAndTransactions)
{
    // The inserts below leave D to its default. No query reads it back, because SYSDATE differs
    // from run to run.
    exec("CREATE TABLE T1 (ID NUMBER(5) PRIMARY KEY, NAME VARCHAR2(20) NOT NULL, D DATE DEFAULT SYSDATE)");
    EXPECT_EQ(exec("INSERT INTO T1 (ID, NAME) VALUES (:1, :2)", {Value::integer(1), Value::text("一")}), 1u);
    EXPECT_TRUE(app->transactionInProgress());
    app->commit();
    EXPECT_FALSE(app->transactionInProgress());
    // Row 2 lies before the savepoint and row 3 after it, so the partial rollback removes row 3
    // alone and leaves the transaction open.
    exec("INSERT INTO T1 (ID, NAME) VALUES (2, 'two')");
    exec("SAVEPOINT S1");
    exec("INSERT INTO T1 (ID, NAME) VALUES (3, 'three')");
    exec("ROLLBACK TO SAVEPOINT S1");
    EXPECT_EQ(query("SELECT ID, NAME FROM T1 ORDER BY ID"), (Rows{{"1", "一"}, {"2", "two"}}));
    // Row 2 was never committed and goes now; row 1 survives because of the commit above.
    app->rollback();
    EXPECT_EQ(query("SELECT ID FROM T1"), (Rows{{"1"}}));
    EXPECT_EQ(exec("UPDATE T1 SET NAME = 'uno' WHERE ID = 1"), 1u);
    EXPECT_EQ(exec("DELETE FROM T1"), 1u);
    EXPECT_EQ(errorOf("ROLLBACK TO SAVEPOINT NOPE").code, 1086);
}

TEST_F(EngineBasics, TextStoredInADateColumnIsReadAsADate)
{
    exec("CREATE TABLE TD (ID NUMBER, D DATE)");
    exec("INSERT INTO TD VALUES (1, '81-02-20')"); // the session's date format, RR-MM-DD
    // This bound text has a time part and does not follow the session's format, yet it is
    // accepted. The next UPDATE overwrites it, so the final query proves only that the bind went
    // in.
    exec("INSERT INTO TD (ID, D) VALUES (2, :1)", {Value::text("2024-05-01 13:14:15")});
    exec("UPDATE TD SET D = '99-12-31' WHERE ID = 2");
    // RR places the years 81 and 99 in the 1900s, and a text without a time gives midnight.
    EXPECT_EQ(query("SELECT ID, D FROM TD ORDER BY ID"),
              (Rows{{"1", "1981-02-20 00:00:00"}, {"2", "1999-12-31 00:00:00"}}));
    EXPECT_EQ(errorOf("INSERT INTO TD VALUES (3, 'tomorrow')").code, 1861);
}

TEST_F(EngineBasics, UpdateSetsSeveralColumnsFromOneSubqueryRow)
{
    // The narrow types matter: 5000 / 3 is rounded to 1666.7 by NUMBER(5,1), and 'KING' is one
    // character too long for S in the last error case.
    exec("CREATE TABLE TR (ID NUMBER, N NUMBER(5,1), D DATE, S VARCHAR2(3))");
    exec("INSERT INTO TR VALUES (1, 1, NULL, 'a')");
    exec("INSERT INTO TR VALUES (2, 2, NULL, 'b')");
    EXPECT_EQ(exec("UPDATE TR SET (N, D) = (SELECT SAL / 3, HIREDATE FROM EMP WHERE ENAME = 'KING') WHERE ID = 1"),
              1u);
    // no row sets every listed column to NULL; the other columns keep their values
    exec("UPDATE TR SET (N, S) = (SELECT SAL, ENAME FROM EMP WHERE ENAME = 'NOBODY') WHERE ID = 2");
    EXPECT_EQ(query("SELECT ID, N, D, S FROM TR ORDER BY ID"),
              (Rows{{"1", "1666.7", "1981-11-17 00:00:00", "a"}, {"2", "<null>", "<null>", "<null>"}}));
    // In order: too few values, too many values, more than one row, and a value too long for its
    // column. ROWNUM = 1 keeps the first two to one row, so the number of values is their only
    // fault.
    struct Case {
        const char* sql;
        int code;
    } cases[] = {
        {"UPDATE TR SET (N, S) = (SELECT SAL FROM EMP WHERE ROWNUM = 1)", 947},
        {"UPDATE TR SET (N) = (SELECT SAL, ENAME FROM EMP WHERE ROWNUM = 1)", 913},
        {"UPDATE TR SET (N, S) = (SELECT SAL, ENAME FROM EMP)", 1427},
        {"UPDATE TR SET (N, S) = (SELECT SAL, ENAME FROM EMP WHERE ENAME = 'KING')", 12899},
    };
    for (const Case& c : cases) EXPECT_EQ(errorOf(c.sql).code, c.code) << c.sql;
    // Row 1 still has 'a' and only row 2 is null, so the failed updates changed nothing.
    EXPECT_EQ(query("SELECT COUNT(*) FROM TR WHERE S IS NULL"), (Rows{{"1"}}));
}

// A read-only transaction sees the database as of its start while another session commits
// beside it without waiting, refuses changes, and sees the other's work once it has ended.
TEST_F(EngineBasics, ReadOnlyTransactionReadsOneSnapshotAndRefusesChanges)
{
    auto other = logon("zelvar", "zelvar");
    // This has to open the transaction. Once one is under way the same statement fails with 1453,
    // as checked twice below.
    exec("SET TRANSACTION READ ONLY");
    EXPECT_EQ(query("SELECT COUNT(*) FROM DEPT"), (Rows{{"4"}}));
    exec(*other, "INSERT INTO DEPT VALUES (50, 'RO', 'TOKYO')");
    exec(*other, "UPDATE EMP SET SAL = SAL + 1 WHERE ENAME = 'KING'");
    other->commit();
    EXPECT_EQ(query("SELECT COUNT(*) FROM DEPT"), (Rows{{"4"}}));
    // The other session has already committed 5001; the snapshot still gives the old salary.
    EXPECT_EQ(query("SELECT SAL FROM EMP WHERE ENAME = 'KING'"), (Rows{{"5000"}}));
    // The block and SELECT ... FOR UPDATE do not begin with a DML verb, but they would change or
    // lock rows and get the same 1456.
    for (const char* dml :
         {"INSERT INTO DEPT VALUES (60, 'X', 'Y')", "UPDATE DEPT SET LOC = 'Z'", "DELETE FROM DEPT",
          "BEGIN DELETE FROM DEPT; END;", "SELECT * FROM DEPT FOR UPDATE"})
        EXPECT_EQ(errorOf(dml).code, 1456) << dml;
    EXPECT_EQ(errorOf("SET TRANSACTION READ ONLY").code, 1453);
    exec("SAVEPOINT S1"); // allowed: marks no change
    EXPECT_EQ(query("SELECT COUNT(*) FROM DEPT"), (Rows{{"4"}}));
    exec("COMMIT");
    EXPECT_EQ(query("SELECT COUNT(*) FROM DEPT"), (Rows{{"5"}}));
    // the transaction is over: changes are made again, and ROLLBACK ends a read-only one too
    EXPECT_EQ(exec("DELETE FROM DEPT WHERE DEPTNO = 50"), 1u);
    // The DELETE just above has opened a transaction, so SET TRANSACTION comes too late.
    EXPECT_EQ(errorOf("SET TRANSACTION READ ONLY").code, 1453);
    app->commit();
    exec("SET TRANSACTION READ ONLY");
    app->rollback();
    // Succeeds only if the rollback ended the read-only transaction; it also puts back the salary
    // the other session raised.
    EXPECT_EQ(exec("UPDATE EMP SET SAL = 5000 WHERE ENAME = 'KING'"), 1u);
    app->commit();
    exec("SET TRANSACTION READ WRITE");
    exec("SET TRANSACTION ISOLATION LEVEL READ COMMITTED");
    EXPECT_EQ(errorOf("SET TRANSACTION ISOLATION LEVEL SERIALIZABLE").code, 3001);
}

// A script's INSERTs differ only in their literals and share one translation: every row still
// keeps exactly the value its own literals give, and a row its column refuses fails alone,
// with the message the statement as written gives.
TEST_F(EngineBasics, InsertsOfOneShapeKeepTheirOwnLiterals)
{
    // SMALL keeps one decimal and at most 99.9: 1.25 is stored as 1.3 and 0.05 as .1, while 100.5
    // is refused. NAME takes six bytes, one fewer than 'toolong'.
    exec("CREATE TABLE SHAPES (ID NUMBER, NAME VARCHAR2(6), AMOUNT NUMBER, SMALL NUMBER(3,1), D DATE)");
    // The literals are picked to go wrong if they were converted loosely: a doubled quote, numbers
    // with a bare point or leading zeros, an empty string that must become null, and
    // 1234567890123456.7, whose 17 digits exceed the 15 a double is sure to keep.
    const char* rows[] = {
        "INSERT INTO SHAPES VALUES (1, 'it''s', 2.50, 1.25, '24-01-15')",
        "INSERT INTO SHAPES VALUES (2, 'x', .5, 5., '24-02-29')",
        "INSERT INTO SHAPES VALUES (3, 'y', 007, 0.05, '99-12-31')",
        "INSERT INTO SHAPES VALUES (4, 'z', 0.1, 99.9, '00-01-01')",
        "INSERT INTO SHAPES VALUES (5, 'w', 123456789012345, 1, '24-01-15')",
        "INSERT INTO SHAPES VALUES (6, 'v', 1234567890123456.7, 2, '24-01-15')",
        "INSERT INTO SHAPES VALUES (7, '', 0.30000000000001, 3, NULL)",
    };
    for (const char* sql : rows)
        exec(sql);
    EXPECT_EQ(errorOf("INSERT INTO SHAPES VALUES (8, 'toolong', 1, 1, '24-01-15')").code, 12899);
    EXPECT_NE(errorOf("INSERT INTO SHAPES VALUES (8, 'toolong', 1, 1, '24-01-15')").message.find("\"NAME\""),
              std::string::npos);
    EXPECT_EQ(errorOf("INSERT INTO SHAPES VALUES (9, 'a', 1, 100.5, '24-01-15')").code, 1438);
    // Month 13 gives 1843, so the date literal is checked by its parts and not just by its shape.
    EXPECT_EQ(errorOf("INSERT INTO SHAPES VALUES (10, 'a', 1, 1, '24-13-15')").code, 1843);
    EXPECT_EQ(errorOf("INSERT INTO SHAPES VALUES (11, 'a', 'x1', 1, '24-01-15')").code, 1722);
    // the session's date format as it is when the row is stored
    exec("ALTER SESSION SET NLS_DATE_FORMAT = 'YYYY-MM-DD'");
    // Same shape as the rows above but a new date format: a shared translation must not hold on to
    // the format it was first used with.
    exec("INSERT INTO SHAPES VALUES (12, 'u', 1, 1, '2025-03-04')");
    // IDs 8 to 11 are missing because those rows were refused, while their neighbours stayed.
    EXPECT_EQ(query("SELECT ID, NAME, TO_CHAR(AMOUNT), TO_CHAR(SMALL), TO_CHAR(D, 'YYYY-MM-DD') FROM SHAPES "
                    "ORDER BY ID"),
              (Rows{{"1", "it's", "2.5", "1.3", "2024-01-15"},
                    {"2", "x", ".5", "5", "2024-02-29"},
                    {"3", "y", "7", ".1", "1999-12-31"},
                    {"4", "z", ".1", "99.9", "2000-01-01"},
                    {"5", "w", "123456789012345", "1", "2024-01-15"},
                    {"6", "v", "1234567890123456.7", "2", "2024-01-15"},
                    {"7", "<null>", ".30000000000001", "3", "<null>"},
                    {"12", "u", "1", "1", "2025-03-04"}}));
    // a table made again with other columns: the same text is translated for the new one
    exec("DROP TABLE SHAPES PURGE");
    exec("CREATE TABLE SHAPES (ID NUMBER, NAME NUMBER, AMOUNT NUMBER, SMALL NUMBER, D NUMBER)");
    // NAME is a NUMBER now, so 'x' fails with 1722. A translation kept from the dropped table
    // would have treated it as text.
    EXPECT_EQ(errorOf("INSERT INTO SHAPES VALUES (13, 'x', 1, 1, '24-01-15')").code, 1722);
    exec("INSERT INTO SHAPES VALUES (14, '15', 1, 1, '16')");
    EXPECT_EQ(query("SELECT ID, NAME, D FROM SHAPES"), (Rows{{"14", "15", "16"}}));
}
