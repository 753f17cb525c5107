// The Oracle dialect on the demo data: each statement with the rows it must give.

#include "EngineTestSupport.h"

using namespace zelvar::embedded;
using zelvar::test::Rows;

// Runs Oracle-style SQL against the demo data and compares the results with fixed expectations.
// One test walks a table of read-only queries, one inspects the column descriptions of prepared
// statements, and one creates, changes and drops objects in a long sequence. That last test must
// run in its written order, because later steps depend on the sequence values, rows, names and
// privileges left by earlier ones. It uses three sessions: the fixture's own, a SYSTEM session for
// administrative work, and one for a user it creates.
class EngineDialect : public zelvar::test::EngineFixture {};

// Null handling is where many of these cases differ from other SQL dialects. DECODE treats two
// nulls as equal, so DECODE(NULL, NULL, ...) takes its first result, while concatenation ignores a
// null and 'a' || NULL || 'b' gives ab. In the old outer join syntax the (+) marks the side that
// may be missing, so OPERATIONS, which has no employees, still appears with a count of 0.
TEST_F(EngineDialect, QueriesGiveOracleResults)
{
    struct Case {
        const char* sql;
        // Rows in the order they must arrive, with every value as text and a null written as
        // <null>. A query returning several rows therefore needs an ORDER BY or some other fixed
        // order.
        Rows rows;
    };
    // ROWNUM is given to a row as it passes the WHERE clause, before ORDER BY. With ROWNUM <= 3
    // and ORDER BY ENAME DESC, the first three rows read are SMITH, ALLEN and WARD, and only those
    // are sorted. To get the two highest salaries, the sort has to sit in an inline view with
    // ROWNUM outside it. ROWNUM BETWEEN 2 AND 5 finds nothing: the first candidate would be number
    // 1, fails the test, and the number never moves on.
    const Case cases[] = {
        // names, quoting and synonyms
        {"SELECT \"DNAME\" FROM \"ZELVAR\".\"DEPT\" WHERE DEPTNO = 10", {{"ACCOUNTING"}}},
        {"select d.dname \"Used(%)\" from zelvar.dept d where d.deptno=20", {{"RESEARCH"}}},
        {"SELECT COUNT(*) FROM SYS.DUAL", {{"1"}}},
        // functions
        {"SELECT NVL(COMM, -1), NVL2(COMM, 'y', 'n') FROM EMP WHERE EMPNO = 7369", {{"-1", "n"}}},
        {"SELECT DECODE(DEPTNO, 10, 'A', 20, 'B', 'C') FROM DEPT ORDER BY DEPTNO",
         {{"A"}, {"B"}, {"C"}, {"C"}}},
        {"SELECT DECODE(NULL, NULL, 'null matches', 'no') FROM DUAL", {{"null matches"}}},
        {"SELECT DECODE(NVL(COMM,999),999,'×','○') FROM EMP WHERE EMPNO IN (7369, 7499) ORDER BY EMPNO",
         {{"×"}, {"○"}}},
        {"SELECT TO_CHAR(HIREDATE, 'yyyy/mm/dd') FROM EMP WHERE EMPNO = 7788", {{"1987/04/19"}}},
        {"SELECT TO_CHAR(TO_DATE('2024/05/01 13:02:03', 'yyyy/MM/dd hh24:mi:ss'), 'YYYY-MM-DD HH24:MI:SS') "
         "FROM DUAL",
         {{"2024-05-01 13:02:03"}}},
        {"SELECT TRIM(TO_CHAR(5, '990')), TO_CHAR(1234.5, 'FM9,999.00'), TO_CHAR(12) FROM DUAL",
         {{"5", "1,234.50", "12"}}},
        {"SELECT TO_NUMBER('42') + 1, TO_CHAR(0.5) FROM DUAL", {{"43", ".5"}}},
        {"SELECT RPAD('AB', 5, '*'), LPAD('7', 3, '0'), RPAD('ABCDEF', 3) FROM DUAL",
         {{"AB***", "007", "ABC"}}},
        {"SELECT TRUNC(7.89), TRUNC(7.891, 2), ROUND(2.5), ROUND(-2.5), ROUND(1234.567, -2), CEIL(1.2) FROM "
         "DUAL",
         {{"7", "7.89", "3", "-3", "1200", "2"}}},
        {"SELECT GREATEST(3, 9, 4), LEAST('b', 'a'), TRANSLATE('abc', 'ab', 'xy') FROM DUAL",
         {{"9", "a", "xyc"}}},
        {"SELECT SUBSTR('ABCDEF', 2, 3), SUBSTR('ABCDEF', -2), INSTR('ABCABC', 'C', 1, 2), LENGTH('日本語') "
         "FROM DUAL",
         {{"BCD", "EF", "6", "3"}}},
        {"SELECT 'a' || NULL || 'b', 7 / 2, MOD(7, 3), UPPER('x') FROM DUAL", {{"ab", "3.5", "1", "X"}}},
        {"SELECT CASE WHEN SAL > 2900 THEN '高' ELSE '低' END SITUATION FROM EMP WHERE EMPNO IN (7369, 7839) "
         "ORDER BY 1",
         {{"低"}, {"高"}}},
        // dates
        {"SELECT TO_CHAR(TO_DATE('2024-03-01','YYYY-MM-DD') - 1, 'YYYY-MM-DD') FROM DUAL", {{"2024-02-29"}}},
        {"SELECT TO_DATE('2024-03-02','YYYY-MM-DD') - TO_DATE('2024-03-01 12:00','YYYY-MM-DD HH24:MI') FROM "
         "DUAL",
         {{"0.5"}}},
        {"SELECT COUNT(*) FROM EMP WHERE HIREDATE > SYSDATE - 30", {{"0"}}},
        {"SELECT COUNT(*) FROM DUAL WHERE SYSDATE + 1/24 > SYSDATE", {{"1"}}},
        {"SELECT TO_CHAR(ADD_MONTHS(TO_DATE('2024-01-31','YYYY-MM-DD'), 1), 'YYYY-MM-DD') FROM DUAL",
         {{"2024-02-29"}}},
        // predicates
        {"SELECT ENAME FROM EMP WHERE ENAME LIKE 'S%' ORDER BY ENAME", {{"SCOTT"}, {"SMITH"}}},
        {"SELECT COUNT(*) FROM DUAL WHERE 'A_B' LIKE 'A\\_B' ESCAPE '\\'", {{"1"}}},
        {"SELECT COUNT(*) FROM DUAL WHERE 'AXB' LIKE 'A\\_B' ESCAPE '\\'", {{"0"}}},
        {"SELECT COUNT(*) FROM EMP WHERE ENAME LIKE 's%'", {{"0"}}},
        {"SELECT COUNT(*) FROM EMP WHERE (1 = 1) AND DEPTNO IN (:A, 30) AND SAL BETWEEN 1000 AND 2000",
         {{"5"}}},
        {"SELECT ENAME FROM EMP WHERE ROWNUM <= 3 ORDER BY ENAME DESC", {{"WARD"}, {"SMITH"}, {"ALLEN"}}},
        {"SELECT COUNT(*) FROM EMP WHERE COMM IS NULL AND JOB != 'CLERK' AND JOB <> 'ANALYST'", {{"4"}}},
        // set operations, inline views, ROWNUM
        {"SELECT DEPTNO FROM DEPT UNION SELECT DEPTNO FROM EMP ORDER BY 1", {{"10"}, {"20"}, {"30"}, {"40"}}},
        {"SELECT COUNT(*) FROM (SELECT DEPTNO FROM DEPT UNION ALL SELECT DEPTNO FROM EMP)", {{"18"}}},
        {"SELECT COUNT(*) \"COUNT\" FROM (SELECT * FROM \"ZELVAR\".\"EMP\")", {{"14"}}},
        {"SELECT D.DNAME, E.CNT FROM DEPT D, (SELECT DEPTNO, COUNT(*) CNT FROM EMP GROUP BY DEPTNO) E "
         "WHERE D.DEPTNO = E.DEPTNO AND E.CNT > 4 ORDER BY D.DNAME",
         {{"RESEARCH", "5"}, {"SALES", "6"}}},
        {"SELECT ENAME FROM (SELECT ENAME FROM EMP ORDER BY SAL DESC) WHERE ROWNUM <= 2",
         {{"KING"}, {"SCOTT"}}},
        {"SELECT COUNT(*) FROM EMP WHERE ROWNUM = 0", {{"0"}}},
        {"SELECT COUNT(*) FROM EMP WHERE ROWNUM < 4", {{"3"}}},
        {"SELECT COUNT(*) FROM EMP WHERE ROWNUM BETWEEN 1 AND 5", {{"5"}}},
        {"SELECT COUNT(*) FROM EMP WHERE ROWNUM BETWEEN 2 AND 5", {{"0"}}},
        {"SELECT LEVEL, ADD_MONTHS(TO_DATE('2024-01-31','YYYY-MM-DD'), LEVEL) - 0 D FROM DUAL CONNECT BY "
         "LEVEL <= 2",
         {{"1", "2024-02-29 00:00:00"}, {"2", "2024-03-31 00:00:00"}}},
        {"SELECT COUNT(*) FROM DUAL CONNECT BY LEVEL < :A", {{"19"}}},
        {"SELECT ROWNUM, DNAME FROM DEPT WHERE DEPTNO < 30 ORDER BY DEPTNO",
         {{"1", "ACCOUNTING"}, {"2", "RESEARCH"}}},
        // outer joins
        {"SELECT D.DNAME, COUNT(E.EMPNO) FROM DEPT D, EMP E WHERE D.DEPTNO = E.DEPTNO (+) GROUP BY D.DNAME "
         "ORDER BY D.DNAME",
         {{"ACCOUNTING", "3"}, {"OPERATIONS", "0"}, {"RESEARCH", "5"}, {"SALES", "6"}}},
        {"SELECT D.DNAME FROM EMP E, DEPT D WHERE E.DEPTNO(+) = D.DEPTNO AND E.EMPNO IS NULL",
         {{"OPERATIONS"}}},
        {"SELECT D.DNAME, E.ENAME, M.ENAME FROM EMP M, EMP E, DEPT D WHERE E.MGR = M.EMPNO(+) AND D.DEPTNO = "
         "E.DEPTNO(+) AND D.DEPTNO IN (10, 40) ORDER BY 1, 2",
         {{"ACCOUNTING", "CLARK", "KING"},
          {"ACCOUNTING", "KING", "<null>"},
          {"ACCOUNTING", "MILLER", "CLARK"},
          {"OPERATIONS", "<null>", "<null>"}}},
        {"SELECT D.DNAME, E.ENAME FROM DEPT D LEFT OUTER JOIN EMP E ON D.DEPTNO = E.DEPTNO AND E.JOB = "
         "'PRESIDENT' "
         "WHERE D.DEPTNO IN (10, 20) ORDER BY 1",
         {{"ACCOUNTING", "KING"}, {"RESEARCH", "<null>"}}},
        // analytic, hints, aggregates
        {"SELECT /*+ ORDERED */ EMPNO, LAG(SAL, 1) OVER (ORDER BY EMPNO) PREV FROM EMP WHERE DEPTNO = 10 "
         "ORDER BY EMPNO",
         {{"7782", "<null>"}, {"7839", "2450"}, {"7934", "5000"}}},
        {"SELECT DEPTNO, SUM(SAL), MAX(ENAME), AVG(SAL) FROM EMP GROUP BY DEPTNO HAVING COUNT(*) > 3 ORDER "
         "BY DEPTNO DESC",
         {{"30", "9400", "WARD", "1566.666666666666666666666666666666666667"},
          {"20", "10875", "SMITH", "2175"}}},
        {"SELECT DISTINCT JOB FROM EMP WHERE DEPTNO = 10 ORDER BY JOB ASC",
         {{"CLERK"}, {"MANAGER"}, {"PRESIDENT"}}},
        {"SELECT DECODE(UNIQUENESS, 'UNIQUE',1,0)UNIQUENESS FROM ALL_INDEXES WHERE INDEX_NAME = 'PK_EMP'",
         {{"1"}}},
        {"SELECT COMM FROM EMP WHERE DEPTNO = 30 AND JOB = 'SALESMAN' ORDER BY COMM DESC",
         {{"1400"}, {"500"}, {"300"}, {"0"}}},
        {"SELECT ENAME FROM EMP WHERE SAL = (SELECT MAX(SAL) FROM EMP)", {{"KING"}}},
        {"SELECT USER FROM DUAL", {{"ZELVAR"}}},
    };
    for (const Case& c : cases) {
        // The try block sits inside the loop so that a statement raising an OraError is reported
        // with its text and the remaining cases still run.
        try {
            std::vector<Value> binds;
            // Statements containing :A get the single value 20; the others run with no binds. That
            // makes DEPTNO IN (:A, 30) cover departments 20 and 30, and CONNECT BY LEVEL < :A
            // produce levels 1 to 19. A new case with a second placeholder, or one with another
            // name, needs this line extended.
            if (std::string(c.sql).find(":A") != std::string::npos) binds.push_back(Value::integer(20));
            EXPECT_EQ(query(c.sql, binds), c.rows) << c.sql;
        } catch (const OraError& e) {
            ADD_FAILURE() << c.sql << ": " << e.message;
        }
    }
}

TEST_F(EngineDialect, ColumnNamesAndTypes)
{
    // The columns are read straight after prepare, with no execute in between. An expression
    // without an alias is named by its own text, as in SAL*2; e.JOB loses its qualifier; and only
    // the quoted name keeps its mixed case. The one-row inline view exists to supply that quoted
    // column.
    auto st = app->prepare(
        "SELECT MAX(EMPNO), ENAME X, e.JOB, SAL*2, HIREDATE, \"ArchIVED\", e.ROWID FROM EMP e, "
        "(SELECT 1 \"ArchIVED\" FROM DUAL) GROUP BY ENAME, JOB, SAL, HIREDATE, \"ArchIVED\", e.ROWID");
    const auto& c = st->columns();
    // Stops the test on a wrong count, because the checks below index up to c[6].
    ASSERT_EQ(c.size(), 7u);
    EXPECT_EQ(c[0].name, "MAX(EMPNO)");
    EXPECT_EQ(c[1].name, "X");
    EXPECT_EQ(c[1].dataType, dtVarchar2);
    EXPECT_EQ(c[1].dataSize, 10u);
    EXPECT_EQ(c[2].name, "JOB");
    EXPECT_EQ(c[3].name, "SAL*2");
    EXPECT_EQ(c[4].dataType, dtDate);
    EXPECT_EQ(c[5].name, "ArchIVED");
    EXPECT_EQ(c[6].name, "ROWID");
    EXPECT_EQ(c[6].dataType, dtRowid);
    // Plain table columns must carry their declared limits through to the description: SAL reports
    // seven digits with two decimals, and EMPNO reports that it cannot be null.
    auto num = app->prepare("SELECT SAL, EMPNO FROM EMP");
    EXPECT_EQ(num->columns()[0].dataType, dtNumber);
    EXPECT_EQ(num->columns()[0].precision, 7);
    EXPECT_EQ(num->columns()[0].scale, 2);
    EXPECT_FALSE(num->columns()[1].nullable);
}

TEST_F(EngineDialect, SequencesSynonymsAndDdl)
{
    // Starts at 5 and steps by 5, and the values are followed through the test: the first NEXTVAL
    // gives 5, the schema-qualified one gives 10, and the INSERT into T2 takes 15, which is the ID
    // later read through V2. An extra NEXTVAL in between would shift that result.
    exec("CREATE SEQUENCE SEQ1 START WITH 5 INCREMENT BY 5");
    // CURRVAL in the same row shows the value NEXTVAL has just produced, so both columns read 5.
    EXPECT_EQ(query("SELECT SEQ1.NEXTVAL, SEQ1.CURRVAL FROM DUAL"), (Rows{{"5", "5"}}));
    EXPECT_EQ(query("SELECT ZELVAR.SEQ1.NEXTVAL FROM DUAL"), (Rows{{"10"}}));
    // The name pattern keeps the demo schema's own sequence out of the result.
    EXPECT_EQ(query("SELECT SEQUENCE_NAME, INCREMENT_BY FROM USER_SEQUENCES WHERE SEQUENCE_NAME LIKE 'SEQ%'"),
              (Rows{{"SEQ1", "5"}}));
    exec("CREATE TABLE T2 (ID NUMBER, TXT VARCHAR2(30))");
    exec("INSERT INTO T2 VALUES (SEQ1.NEXTVAL, 'x')");
    exec("CREATE INDEX T2_IX ON T2 (TXT, ID DESC)");
    EXPECT_EQ(query("SELECT INDEX_NAME, UNIQUENESS FROM USER_INDEXES WHERE TABLE_NAME = 'T2'"),
              (Rows{{"T2_IX", "NONUNIQUE"}}));
    EXPECT_EQ(
        query(
            "SELECT COLUMN_NAME, COLUMN_POSITION FROM USER_IND_COLUMNS WHERE INDEX_NAME='T2_IX' ORDER BY 2"),
        (Rows{{"TXT", "1"}, {"ID", "2"}}));
    exec("CREATE VIEW V2 AS SELECT ID, TXT FROM T2 WHERE ID > 0");
    // The dictionary must return the query exactly as it was typed after AS.
    EXPECT_EQ(query("SELECT TEXT FROM USER_VIEWS WHERE VIEW_NAME = 'V2'"),
              (Rows{{"SELECT ID, TXT FROM T2 WHERE ID > 0"}}));
    EXPECT_EQ(query("SELECT * FROM V2"), (Rows{{"15", "x"}}));
    exec("CREATE SYNONYM S2 FOR T2");
    EXPECT_EQ(query("SELECT COUNT(*) FROM S2"), (Rows{{"1"}}));
    // A second session, logged on as SYSTEM, creates the public synonym here and manages the user
    // account further down.
    auto dba = logon("SYSTEM", "manager");
    exec(*dba, "CREATE PUBLIC SYNONYM PUB_T2 FOR ZELVAR.T2");
    EXPECT_EQ(query("SELECT TXT FROM PUB_T2"), (Rows{{"x"}}));
    // A public synonym belongs to PUBLIC, while TABLE_OWNER names the schema of the table it
    // points to.
    EXPECT_EQ(
        query("SELECT TABLE_OWNER, TABLE_NAME FROM ALL_SYNONYMS WHERE OWNER = 'PUBLIC' AND SYNONYM_NAME = "
              "'PUB_T2'"),
        (Rows{{"ZELVAR", "T2"}}));
    exec("ALTER TABLE T2 ADD (NOTE VARCHAR2(10) DEFAULT 'n/a')");
    // NOTE is left out of the column list so that its default is applied; naming it with a null
    // would store the null instead.
    exec("INSERT INTO T2 (ID) VALUES (1)");
    EXPECT_EQ(query("SELECT NOTE FROM T2 WHERE ID = 1"), (Rows{{"n/a"}}));
    exec("COMMENT ON COLUMN \"ZELVAR\".\"T2\".\"NOTE\" IS 'メモ'");
    EXPECT_EQ(query("SELECT COMMENTS FROM USER_COL_COMMENTS WHERE TABLE_NAME='T2' AND COLUMN_NAME='NOTE'"),
              (Rows{{"メモ"}}));
    // The rename must carry over both the data and the dictionary entries: the two inserted rows,
    // and the columns ID, TXT and the later NOTE.
    exec("RENAME T2 TO T3");
    EXPECT_EQ(query("SELECT COUNT(*) FROM T3"), (Rows{{"2"}}));
    EXPECT_EQ(query("SELECT COUNT(*) FROM USER_TAB_COLUMNS WHERE TABLE_NAME = 'T3'"), (Rows{{"3"}}));
    exec("TRUNCATE TABLE ZELVAR.T3");
    EXPECT_EQ(query("SELECT COUNT(*) FROM T3"), (Rows{{"0"}}));
    // ROWNUM = 0 is never true, so the new table takes the column definitions of EMP without any
    // rows.
    exec("CREATE TABLE T4 AS SELECT * FROM EMP WHERE ROWNUM = 0");
    EXPECT_EQ(query("SELECT COUNT(*) FROM T4"), (Rows{{"0"}}));
    EXPECT_EQ(
        query("SELECT DATA_TYPE FROM USER_TAB_COLUMNS WHERE TABLE_NAME = 'T4' AND COLUMN_NAME = 'HIREDATE'"),
        (Rows{{"DATE"}}));
    exec("DROP TABLE T4 PURGE");
    EXPECT_EQ(errorOf("SELECT * FROM T4").code, 942);
    exec(*dba, "CREATE USER U1 IDENTIFIED BY pw1");
    // Needed before the logon below, since a new user has no right to open a session.
    exec(*dba, "GRANT CONNECT TO U1");
    auto u1 = logon("u1", "pw1");
    // The two error codes differ on purpose. U1 has no privilege at all on CUSTOMERS, so the table
    // is reported as not existing (942). EMP is readable through PUBLIC, so its existence is no
    // secret and the DELETE fails for insufficient privileges (1031).
    EXPECT_EQ(errorOf(*u1, "SELECT * FROM ZELVAR.CUSTOMERS").code, 942);
    EXPECT_EQ(errorOf(*u1, "DELETE FROM ZELVAR.EMP").code, 1031);
    EXPECT_EQ(query(*u1, "SELECT COUNT(*) FROM ALL_TABLES WHERE OWNER = 'ZELVAR' AND TABLE_NAME IN ('EMP', "
                         "'CUSTOMERS')"),
              (Rows{{"1"}})); // EMP is granted to PUBLIC, CUSTOMERS not yet
    // The grant must reach the session U1 already has open, as the next query runs there without a
    // new logon.
    exec("GRANT SELECT ON CUSTOMERS TO U1");
    EXPECT_EQ(query(*u1, "SELECT COUNT(*) FROM ZELVAR.CUSTOMERS"), (Rows{{"100"}}));
    exec(*dba, "ALTER USER U1 ACCOUNT LOCK");
    // Code 0 means the statement raised no error, so a locked account can still be dropped.
    EXPECT_EQ(errorOf(*dba, "DROP USER U1").code, 0);
}
