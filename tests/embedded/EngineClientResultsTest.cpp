// Results that clients read back: datetime binds in expressions, fractions of timestamps,
// zones read from texts, number format models, the key a row violates, the VARCHAR2 limit,
// the types views and expressions describe with, stored code that lacks a ";", regular
// expressions, LISTAGG, and the figures of the DBA views.

#include "EngineTestSupport.h"
#include "embedded/EngineInternal.h"

#include <cerrno>

using namespace zelvar::embedded;
using zelvar::test::Rows;

// Checks values, column types and error texts in the form a client gets them, mostly with one
// SELECT or a small set of tables per rule. Rows are compared as text through query; where the
// type matters, describe runs the statement and returns the column's description. Error cases look
// at the code and, where several causes share one code, at the name inside the message. Some tests
// open further sessions, or a second database with another server version, and then the order of
// setup and teardown matters.
class EngineClientResults : public zelvar::test::EngineFixture {
protected:
    // Reads the columns after executing and trying one fetch, not straight after prepare. The
    // result of next is ignored, so a query without rows is described too, as with the empty
    // PRICES table below. The description is returned by value and outlives the statement; a
    // column index out of range throws from at().
    ColumnInfo describe(const std::string& sql, size_t column = 0)
    {
        auto st = app->prepare(sql);
        auto cursor = st->execute();
        std::vector<Value> row;
        if (cursor) cursor->next(row);
        return st->columns().at(column);
    }
};

TEST_F(EngineClientResults, DatetimeBindsTakePartInArithmeticOfTheSelectList)
{
    // The texts differ in their fraction, and that decides the type: the first is taken as a DATE,
    // the second as a TIMESTAMP, as the data types checked at the end show.
    const Value date = Value::text("2024-02-28 10:00:00"), stamp = Value::text("2024-02-28 10:00:00.250000");
    // One value serves both uses of :1. Half a day is twelve hours, so 10:00 on the 28th goes back
    // to 22:00 on the 27th, and 2024 being a leap year, one day more is 29 February.
    EXPECT_EQ(query("SELECT :1 + 1, :1 - 0.5 FROM DUAL", {date}),
              (Rows{{"2024-02-29 10:00:00", "2024-02-27 22:00:00"}}));
    // Written out by hand because the statement is needed afterwards for its column types, which
    // query does not return.
    auto st =
        app->prepare("SELECT :1 + INTERVAL '1' DAY, :2 + INTERVAL '0 00:00:01.5' DAY TO SECOND FROM DUAL");
    st->bind(1, date);
    st->bind(2, stamp);
    auto cursor = st->execute();
    std::vector<Value> row;
    // Has to be an ASSERT: without a fetched row the accesses to row[0] and row[1] would be out of
    // range.
    ASSERT_TRUE(cursor && cursor->next(row));
    EXPECT_EQ(row[0].s, "2024-02-29 10:00:00");
    EXPECT_EQ(row[1].s, "2024-02-28 10:00:01.750000");
    EXPECT_EQ(st->columns()[0].dataType, dtDate);
    EXPECT_EQ(st->columns()[1].dataType, dtTimestamp);
}

TEST_F(EngineClientResults, TimestampPlusIntervalKeepsItsFraction)
{
    // The interval may stand on either side of the plus. Fractions come back with six digits, so
    // .5 reads .500000, but adding the plain number 1 drops the .25 along with the timestamp type.
    const char* sql = "SELECT TIMESTAMP '2024-01-01 10:00:00.123456' + INTERVAL '1' HOUR, "
                      "INTERVAL '2' MINUTE + TIMESTAMP '2024-01-01 10:00:00.5', "
                      "TIMESTAMP '2024-01-01 10:00:00.25' + 1 FROM DUAL";
    EXPECT_EQ(query(sql),
              (Rows{{"2024-01-01 11:00:00.123456", "2024-01-01 10:02:00.500000", "2024-01-02 10:00:00"}}));
    EXPECT_EQ(describe(sql, 0).dataType, dtTimestamp);
    EXPECT_EQ(describe(sql, 1).dataType, dtTimestamp);
    EXPECT_EQ(describe(sql, 2).dataType, dtDate); // days added make a DATE
}

TEST_F(EngineClientResults, ZonedTextsAndFromTz)
{
    // The result is the wall-clock time as written: +09:00 and -05:30 both read 08:30, with no
    // offset shown and no shift applied. Seconds the model does not mention are zero.
    EXPECT_EQ(
        query("SELECT TO_TIMESTAMP_TZ('2024-03-01 08:30:00 +09:00', 'YYYY-MM-DD HH24:MI:SS TZH:TZM'), "
              "TO_TIMESTAMP_TZ('2024-03-01 08:30 -05:30', 'YYYY-MM-DD HH24:MI TZH:TZM'), "
              "FROM_TZ(TIMESTAMP '2024-03-01 08:30:00', '+09:00') FROM DUAL"),
        (Rows{{"2024-03-01 08:30:00.000000", "2024-03-01 08:30:00.000000", "2024-03-01 08:30:00.000000"}}));
    // A zoned value is described with the same type code as a plain timestamp.
    EXPECT_EQ(describe("SELECT FROM_TZ(TIMESTAMP '2024-03-01 08:30:00', 'UTC') FROM DUAL").dataType,
              dtTimestamp);
    EXPECT_EQ(
        errorOf("SELECT TO_TIMESTAMP_TZ('2024-03-01 08:30 x', 'YYYY-MM-DD HH24:MI TZH:TZM') FROM DUAL").code,
        1861);
}

TEST_F(EngineClientResults, NumberFormatSignsAndCurrencies)
{
    // Widths are part of what is checked, so the blanks in the expected texts count. A model
    // without FM reserves room for the sign: 99PR is two digits and two brackets, giving " <3>" or
    // "  3 ". A number that does not fit fills the whole width with #, so 12345 in 999 gives four,
    // three digits and the sign. FM removes the padding and trailing zeros, and what is then
    // empty, as with FMB999, is null.
    struct Case {
        const char* number;
        const char* model;
        const char* text;
    } cases[] = {
        {"3", "S00", "+03"},
        {"-3", "S00", "-03"},
        {"3", "99S", " 3+"},
        {"-3", "99S", " 3-"},
        {"-3", "99MI", " 3-"},
        {"3", "99MI", " 3 "},
        {"-3", "99PR", " <3>"},
        {"3", "99PR", "  3 "},
        {"3", "FM99PR", "3"},
        {"-1234.5", "S9G999D00", "-1,234.50"},
        {"12.5", "$999.99", "  $12.50"},
        {"-12.5", "FM$999.99", "-$12.5"},
        {"12", "FML99", "￥12"},
        {"12", "FMC99", "JPY12"},
        {"12", "FM99U", "12CAD"},
        {"-1", "$9", "-$1"},
        {"1", "$9", " $1"},
        {"1", "S$9", "+$1"},
        {"5", "9909", "   05"},
        // the symbols of L, C and U take ten positions, blank padded on their left
        {"12", "L99", "          ￥12"},
        {"-12", "L99", "         -￥12"},
        {"12", "C99", "        JPY12"},
        {"3040", "U00999", "        CAD03040"},
        {"-10000", "L99G999D99MI", "         ￥10,000.00-"},
        {"12", "FMU99", "CAD12"},
        {"0", "B999", "    "},
        {"0", "FMB999", "<null>"},
        {"1234567890", "9999999999S", "1234567890+"},
        {"12345", "999", "####"},
        {"123", "99S", "###"},
        {"123", "99PR", "####"},
        {"123", "L99", "#############"},
        {"0", "99", "  0"},
        {"0", "S99", " +0"},
        {"0", "99.99", "   .00"},
        {"0", "90.99", "  0.00"},
        {"-0.2", "99.99", "  -.20"},
        {"7", "TM", "7"},
    };
    // U prints the dual currency; CAD keeps it distinct from the JPY that C prints.
    exec("ALTER SESSION SET NLS_DUAL_CURRENCY = 'CAD'");
    for (const Case& c : cases)
        EXPECT_EQ(query(std::string("SELECT TO_CHAR(") + c.number + ", '" + c.model + "') FROM DUAL")[0][0],
                  c.text)
            << c.number << " " << c.model;
    // An unknown letter, a second S, MI in front of the digits and PR between them make the model
    // itself invalid, whatever the number.
    for (const char* model : {"99Q", "S9S", "MI9", "9PR9"})
        EXPECT_EQ(errorOf(std::string("SELECT TO_CHAR(3, '") + model + "') FROM DUAL").code, 1481) << model;
}

TEST_F(EngineClientResults, ParentKeyErrorNamesTheKeyTheRowViolates)
{
    exec("CREATE TABLE FK_A (ID NUMBER PRIMARY KEY)");
    exec("CREATE TABLE FK_B (ID NUMBER PRIMARY KEY)");
    // Two named keys on one table: the error code is the same for both, so only the name in the
    // message tells which parent is lacking.
    exec("CREATE TABLE FK_C (ID NUMBER, A_ID NUMBER CONSTRAINT FK_C_A REFERENCES FK_A, "
         "B_ID NUMBER CONSTRAINT FK_C_B REFERENCES FK_B)");
    exec("INSERT INTO FK_A VALUES (1)");
    exec("INSERT INTO FK_B VALUES (1)");
    OraError e = errorOf("INSERT INTO FK_C VALUES (1, 1, 2)");
    EXPECT_EQ(e.code, 2291);
    EXPECT_NE(e.message.find("(ZELVAR.FK_C_B)"), std::string::npos) << e.message;
    e = errorOf("INSERT INTO FK_C VALUES (1, 2, 1)");
    EXPECT_NE(e.message.find("(ZELVAR.FK_C_A)"), std::string::npos) << e.message;
    exec("INSERT INTO FK_C VALUES (1, 1, 1)");
    // A_ID still has its parent, so the message must name the key of the changed column.
    e = errorOf("UPDATE FK_C SET B_ID = 5");
    EXPECT_NE(e.message.find("(ZELVAR.FK_C_B)"), std::string::npos) << e.message;
    // the failed statements left nothing behind
    EXPECT_EQ(query("SELECT COUNT(*), MAX(B_ID) FROM FK_C"), (Rows{{"1", "1"}}));
}

TEST_F(EngineClientResults, VarcharExpressionsKeepToFourThousandBytes)
{
    // Padding is cut at 4000 bytes without an error and never inside a character: the kana take
    // three bytes each, so 1333 of them fit and make 3999.
    EXPECT_EQ(query("SELECT LENGTH(RPAD('x', 5000, 'y')), LENGTHB(LPAD('あ', 2000, 'い')) FROM DUAL"),
              (Rows{{"4000", "3999"}}));
    // Joining, unlike padding, fails when the result is too long: 6000 bytes here, by operator and
    // by function.
    EXPECT_EQ(errorOf("SELECT RPAD('x', 3000) || RPAD('y', 3000) FROM DUAL").code, 1489);
    EXPECT_EQ(errorOf("SELECT CONCAT(RPAD('x', 3000), RPAD('y', 3000)) FROM DUAL").code, 1489);
    // a CLOB has no such limit; PL/SQL variables hold 32,767 bytes
    exec("CREATE TABLE LONG_TEXTS (C CLOB)");
    exec("INSERT INTO LONG_TEXTS VALUES (:1)", {Value::text(std::string(5000, 'c'))});
    EXPECT_EQ(query("SELECT LENGTH(C || 'x') FROM LONG_TEXTS")[0][0], "5001");
    // The same functions are not cut at 4000 inside a block: 20000 and 10000 bytes join to 30000.
    EXPECT_EQ(blockResult("DECLARE v VARCHAR2(32767); BEGIN v := RPAD('x', 20000, 'y') || RPAD('z', 10000); "
                          ":R := LENGTH(v); END;"),
              "30000");
}

TEST_F(EngineClientResults, ViewsAndExpressionsDescribeWithTheirOracleTypes)
{
    exec("CREATE TABLE PRICES (A NUMBER(5), B NUMBER(7,2), T VARCHAR2(10), N NCLOB)");
    // PRICES has no rows, so these types can come only from the expressions. A cast sets its own
    // size (CN is 10,2 although A is NUMBER(5)), sums and literals carry no precision, and MAX(T)
    // is described with 4000 and not with the 10 of T.
    exec("CREATE VIEW V_PRICES AS SELECT SUM(A * B) TOTAL, 1 ONE, 'abc' LIT, CAST(T AS VARCHAR2(20)) CT, "
         "CAST(A AS NUMBER(10,2)) CN, MAX(T) MT, SYSDATE - 1 D FROM PRICES");
    EXPECT_EQ(
        query("SELECT COLUMN_NAME, DATA_TYPE, DATA_LENGTH, DATA_PRECISION, DATA_SCALE FROM USER_TAB_COLUMNS "
              "WHERE TABLE_NAME = 'V_PRICES' ORDER BY COLUMN_ID"),
        (Rows{{"TOTAL", "NUMBER", "22", "<null>", "<null>"},
              {"ONE", "NUMBER", "22", "<null>", "<null>"},
              {"LIT", "CHAR", "3", "<null>", "<null>"},
              {"CT", "VARCHAR2", "20", "<null>", "<null>"},
              {"CN", "NUMBER", "22", "10", "2"},
              {"MT", "VARCHAR2", "4000", "<null>", "<null>"},
              {"D", "DATE", "7", "<null>", "<null>"}}));
    EXPECT_EQ(describe("SELECT TOTAL FROM V_PRICES").dataType, dtNumber);
    const ColumnInfo ct = describe("SELECT CAST('x' AS VARCHAR2(20)) FROM DUAL");
    EXPECT_EQ(ct.dataType, dtVarchar2);
    EXPECT_EQ(ct.dataSize, 20u);
    // An NCLOB has the type code of a CLOB; the character set form beside it carries the
    // difference.
    const ColumnInfo nclob = describe("SELECT N FROM PRICES");
    EXPECT_EQ(nclob.dataType, dtClob);
    EXPECT_EQ(nclob.charsetForm, 2);
}

TEST_F(EngineClientResults, StaticSqlThatLacksItsSemicolonDoesNotCompile)
{
    exec("CREATE OR REPLACE PROCEDURE NO_SEMICOLON AS BEGIN\n  UPDATE EMP SET SAL = SAL\n  COMMIT;\nEND;");
    EXPECT_EQ(query("SELECT STATUS FROM USER_OBJECTS WHERE OBJECT_NAME = 'NO_SEMICOLON'")[0][0], "INVALID");
    EXPECT_EQ(query("SELECT LINE, TEXT FROM USER_ERRORS WHERE NAME = 'NO_SEMICOLON' ORDER BY SEQUENCE"),
              (Rows{{"3", "PL/SQL: ORA-00933: SQL command not properly ended"},
                    {"2", "PL/SQL: SQL Statement ignored"}}));
    // The counterpart that must compile: the word UPDATE inside FOR UPDATE and the statements
    // after proper semicolons must not be mistaken for a missing one. Replacing the procedure also
    // clears its INVALID status.
    exec("CREATE OR REPLACE PROCEDURE NO_SEMICOLON AS BEGIN\n  UPDATE EMP SET SAL = SAL\n  WHERE EMPNO IN "
         "(SELECT EMPNO FROM EMP FOR UPDATE);\n  DELETE FROM EMP WHERE 1 = 0;\n  COMMIT;\nEND;");
    EXPECT_EQ(query("SELECT STATUS FROM USER_OBJECTS WHERE OBJECT_NAME = 'NO_SEMICOLON'")[0][0], "VALID");
}

TEST_F(EngineClientResults, RegularExpressions)
{
    EXPECT_EQ(query("SELECT ENAME FROM EMP WHERE REGEXP_LIKE(ENAME, '^s.*h$', 'i') ORDER BY ENAME"),
              (Rows{{"SMITH"}}));
    // In 'ab12cd345' the second run of digits starts at position 7. The last argument 1 in the
    // second call asks for the position after the match, so 12 at positions 3 and 4 gives 5. In
    // the replacement of 'aaa' only the second match changes.
    EXPECT_EQ(
        query(
            "SELECT REGEXP_INSTR('ab12cd345', '[0-9]+', 1, 2), REGEXP_INSTR('ab12cd345', '[0-9]+', 1, 1, 1), "
            "REGEXP_SUBSTR('日本語テキスト', '[ァ-ン]+'), REGEXP_SUBSTR('a-b-c', '[^-]+', 1, 3), "
            "REGEXP_REPLACE('2024-03-01', '([0-9]+)-([0-9]+)-([0-9]+)', '\\3/\\2/\\1'), "
            "REGEXP_REPLACE('aaa', 'a', 'b', 1, 2), REGEXP_COUNT('banana', 'an') FROM DUAL"),
        (Rows{{"7", "5", "テキスト", "c", "01/03/2024", "aba", "2"}}));
    // The open bracket makes the pattern invalid, which is an error and not just a failure to
    // match.
    EXPECT_EQ(errorOf("SELECT REGEXP_SUBSTR('x', '(a') FROM DUAL").code, 12725);
    // LENGTH counts the bytes of the BLOB: four hex digits are two bytes.
    EXPECT_EQ(query("SELECT TO_BINARY_DOUBLE('1.5') * 2, LENGTH(TO_BLOB(HEXTORAW('0A0B'))) FROM DUAL"),
              (Rows{{"3", "2"}}));
}

TEST_F(EngineClientResults, ListaggFromVersionEleven)
{
    const char* sql =
        "SELECT LISTAGG(ENAME, ',') WITHIN GROUP (ORDER BY SAL DESC, ENAME) FROM EMP WHERE DEPTNO = 10";
    EXPECT_EQ(errorOf(sql).code, 904); // version 10
    // A separate folder keeps the second database apart from the fixture's. Declared first, it is
    // destroyed last, after the session and database that use it.
    zelvar::test::TempFolder other;
    ::setenv("ZELVAR_SERVER_DATA", other.path().toUtf8().constData(), 1);
    ::setenv("ZELVAR_SERVER_VERSION", "11", 1);
    // The data folder and the version come from the environment, so both are set before this call;
    // the version is unset right after it so that databases opened later do not take it over.
    auto db11 = openDatabase("<LOCAL>");
    ::unsetenv("ZELVAR_SERVER_VERSION");
    auto s11 = db11->logon("zelvar", "zelvar", 0);
    EXPECT_EQ(query(*s11, sql), (Rows{{"KING,CLARK,MILLER"}}));
    // The overflow clause is still refused in version 11: the parser expects the closing bracket
    // where ON stands.
    EXPECT_EQ(
        errorOf(*s11,
                "SELECT LISTAGG(ENAME, ',' ON OVERFLOW TRUNCATE) WITHIN GROUP (ORDER BY ENAME) FROM EMP")
            .code,
        907);
}

TEST_F(EngineClientResults, MultiTableInserts)
{
    exec("CREATE TABLE LOW_PAID (EMPNO NUMBER, SAL NUMBER)");
    exec("CREATE TABLE HIGH_PAID (EMPNO NUMBER, SAL NUMBER)");
    exec("CREATE TABLE ALL_PAID (EMPNO NUMBER)");
    // The count is of rows inserted, not rows read: three employees times two branches make 6.
    EXPECT_EQ(exec("INSERT ALL INTO ALL_PAID (EMPNO) VALUES (EMPNO) INTO LOW_PAID VALUES (EMPNO, SAL + :1) "
                   "SELECT EMPNO, SAL FROM EMP WHERE DEPTNO = 10",
                   {Value::integer(1)}),
              6u);
    // The three salaries sum to 8750, and the bound 1 is added to each.
    EXPECT_EQ(query("SELECT SUM(SAL) FROM LOW_PAID"), (Rows{{"8753"}}));
    exec("DELETE FROM LOW_PAID");
    // FIRST: a row goes to the first WHEN it meets, ELSE takes the rest
    EXPECT_EQ(
        exec(
            "INSERT FIRST WHEN SAL >= 3000 THEN INTO HIGH_PAID VALUES (EMPNO, SAL) WHEN SAL >= 1000 THEN "
            "INTO LOW_PAID VALUES (EMPNO, SAL) ELSE INTO ALL_PAID VALUES (EMPNO) SELECT EMPNO, SAL FROM EMP"),
        14u);
    // 3 + 9 + 2 make the 14 rows of EMP. ALL_PAID shows 5 because it still holds the three rows of
    // the first insert.
    EXPECT_EQ(query("SELECT (SELECT COUNT(*) FROM HIGH_PAID), (SELECT COUNT(*) FROM LOW_PAID), "
                    "(SELECT COUNT(*) FROM ALL_PAID) FROM DUAL"),
              (Rows{{"3", "9", "5"}}));
    // conditional ALL: each WHEN on its own
    exec("DELETE FROM HIGH_PAID");
    // Three salaries reach 3000 and meet both conditions, while 2975 meets only the second: 3 + 4
    // = 7. With FIRST it would be 4.
    EXPECT_EQ(
        exec("INSERT ALL WHEN SAL >= 3000 THEN INTO HIGH_PAID VALUES (EMPNO, SAL) WHEN SAL >= 2900 THEN "
             "INTO HIGH_PAID VALUES (EMPNO, 0) SELECT EMPNO, SAL FROM EMP"),
        7u);
    // a failing branch undoes the whole statement
    exec("CREATE TABLE ONE_DIGIT (N NUMBER(1))");
    // The four-digit EMPNO fits ALL_PAID but not NUMBER(1), so a branch that works stands before
    // the one that fails.
    EXPECT_EQ(
        errorOf("INSERT ALL INTO ALL_PAID VALUES (EMPNO) INTO ONE_DIGIT VALUES (EMPNO) SELECT EMPNO FROM EMP")
            .code,
        1438);
    EXPECT_EQ(query("SELECT COUNT(*) FROM ALL_PAID"), (Rows{{"5"}}));
}

TEST_F(EngineClientResults, PartitionExtendedNamesReadOnePartition)
{
    exec("CREATE TABLE SALES (ID NUMBER, Y NUMBER) PARTITION BY RANGE (Y) (PARTITION OLD VALUES LESS THAN "
         "(2024), PARTITION NEW VALUES LESS THAN (MAXVALUE))");
    // Spreads 14 rows over the years 2021 to 2025: remainders 0, 1 and 2 give 2 + 3 + 3 = 8 rows
    // below 2024, and the other 6 fall in NEW.
    exec("INSERT INTO SALES SELECT ROWNUM, 2021 + MOD(ROWNUM, 5) FROM EMP");
    EXPECT_EQ(query("SELECT COUNT(*), MAX(Y) FROM SALES PARTITION (OLD)"), (Rows{{"8", "2023"}}));
    EXPECT_EQ(query("SELECT COUNT(*) FROM SALES PARTITION (NEW) S WHERE S.Y >= 2024"), (Rows{{"6"}}));
    // An unknown partition and a table without partitions give the same code.
    EXPECT_EQ(errorOf("SELECT * FROM SALES PARTITION (NONE)").code, 2149);
    EXPECT_EQ(errorOf("SELECT * FROM EMP PARTITION (P1)").code, 2149);
}

TEST_F(EngineClientResults, UnbuiltSyntaxIsRefusedByName)
{
    exec("CREATE TABLE MULTI (ID NUMBER)");
    // The code is 3001 throughout, so the text in named is what shows that the right construct was
    // recognised.
    struct Case {
        const char* sql;
        const char* named;
    } cases[] = {
        {"SELECT CURSOR(SELECT 1 FROM DUAL) FROM DUAL", "CURSOR expression"},
        {"SELECT DEPTNO, GROUPING_ID(DEPTNO) FROM EMP GROUP BY ROLLUP(DEPTNO)", "GROUPING_ID"},
        {"SELECT DEPTNO, COUNT(*) FROM EMP GROUP BY CUBE(DEPTNO)", "CUBE"},
        {"CREATE DIMENSION D LEVEL X IS (EMP.EMPNO)", "CREATE DIMENSION"},
        {"CREATE TABLE XML_DOCS (ID NUMBER, DOC SYS.XMLTYPE)", "XMLTYPE"},
    };
    for (const Case& c : cases) {
        const OraError e = errorOf(c.sql);
        EXPECT_EQ(e.code, 3001) << c.sql;
        EXPECT_NE(e.message.find(c.named), std::string::npos) << e.message;
    }
}

TEST_F(EngineClientResults, DroppedChildInTheBinHoldsNoParentAndDropUserCascadeTakesLinkedTables)
{
    auto dba = logon("system", "manager");
    exec(*dba, "CREATE TABLESPACE BIN_TS DATAFILE '/data/bin01.dbf' SIZE 4M");
    exec("CREATE TABLE RB_PARENT (ID NUMBER PRIMARY KEY)");
    // Placed outside the default tablespace so that the recycle bin has two different TS_NAME
    // values to show.
    exec("CREATE TABLE RB_CHILD (ID NUMBER, P NUMBER CONSTRAINT RB_CHILD_FK REFERENCES RB_PARENT) TABLESPACE "
         "BIN_TS");
    exec("INSERT INTO RB_PARENT VALUES (1)");
    exec("INSERT INTO RB_CHILD VALUES (1, 1)");
    exec("COMMIT");
    exec("DROP TABLE RB_CHILD");
    exec("DROP TABLE RB_PARENT"); // the child of the bin keeps no key on it
    EXPECT_EQ(query("SELECT ORIGINAL_NAME, TS_NAME FROM USER_RECYCLEBIN WHERE TYPE = 'TABLE' ORDER BY 1"),
              (Rows{{"RB_CHILD", "BIN_TS"}, {"RB_PARENT", "USERS"}}));
    // The table comes back with its row but without its foreign key, whose parent is in the bin by
    // now.
    exec("FLASHBACK TABLE RB_CHILD TO BEFORE DROP");
    EXPECT_EQ(
        query(
            "SELECT COUNT(*) FROM USER_CONSTRAINTS WHERE TABLE_NAME = 'RB_CHILD' AND CONSTRAINT_TYPE = 'R'"),
        (Rows{{"0"}}));
    EXPECT_EQ(query("SELECT P FROM RB_CHILD"), (Rows{{"1"}}));

    // a schema whose tables reference each other, with rows, and a table of another schema on them
    exec(*dba, "CREATE USER STAFF IDENTIFIED BY staff DEFAULT TABLESPACE USERS");
    exec(*dba, "GRANT CONNECT, RESOURCE TO STAFF");
    auto staff = logon("staff", "staff");
    exec(*staff, "CREATE TABLE DEPTS (ID NUMBER PRIMARY KEY, MANAGER NUMBER)");
    exec(*staff, "CREATE TABLE PEOPLE (ID NUMBER PRIMARY KEY, DEPT NUMBER REFERENCES DEPTS)");
    // The cycle can be closed only by ALTER TABLE, since PEOPLE does not exist yet when DEPTS is
    // created. The rows follow the same pattern: a null manager first, then the person, then the
    // UPDATE.
    exec(*staff, "ALTER TABLE DEPTS ADD CONSTRAINT DEPTS_MANAGER FOREIGN KEY (MANAGER) REFERENCES PEOPLE");
    exec(*staff, "INSERT INTO DEPTS VALUES (1, NULL)");
    exec(*staff, "INSERT INTO PEOPLE VALUES (7, 1)");
    exec(*staff, "UPDATE DEPTS SET MANAGER = 7");
    // Without this grant the key of BADGES could not refer to another user's table.
    exec(*staff, "GRANT REFERENCES ON PEOPLE TO ZELVAR");
    exec(*staff, "COMMIT");
    exec("CREATE TABLE BADGES (ID NUMBER, PERSON NUMBER CONSTRAINT BADGES_PERSON REFERENCES STAFF.PEOPLE)");
    exec("INSERT INTO BADGES VALUES (1, 7)");
    exec("COMMIT");
    // Ends the session first, because Oracle refuses to drop a user who is connected.
    staff.reset();
    exec(*dba, "DROP USER STAFF CASCADE");
    EXPECT_EQ(query(*dba, "SELECT COUNT(*) FROM DBA_USERS WHERE USERNAME = 'STAFF'"), (Rows{{"0"}}));
    EXPECT_EQ(query(*dba, "SELECT COUNT(*) FROM DBA_OBJECTS WHERE OWNER = 'STAFF'"), (Rows{{"0"}}));
    // BADGES belongs to another schema and stays, losing only the key that pointed into the
    // dropped one.
    EXPECT_EQ(query("SELECT COUNT(*) FROM USER_CONSTRAINTS WHERE CONSTRAINT_NAME = 'BADGES_PERSON'"),
              (Rows{{"0"}}));
    exec("INSERT INTO BADGES VALUES (2, 99)"); // its key went with the referenced table
}

TEST_F(EngineClientResults, DbaFiguresFollowWhatTheServerKeeps)
{
    auto dba = logon("system", "manager");
    // the high-water mark of a rollback segment is never below its size
    EXPECT_EQ(query(*dba, "SELECT COUNT(*) FROM V$ROLLSTAT WHERE HWMSIZE < RSSIZE"), (Rows{{"0"}}));
    // Needed beside the check above: a comparison with null is not true, so missing marks would
    // pass it unseen.
    EXPECT_EQ(query(*dba, "SELECT COUNT(*) FROM V$ROLLSTAT WHERE HWMSIZE IS NULL"), (Rows{{"0"}}));
    // a segment holds at least its initial extent
    exec("CREATE TABLE BIG_START (ID NUMBER) STORAGE (INITIAL 256K)");
    // 256K is 262144 bytes, which is 32 blocks of 8192.
    EXPECT_EQ(
        query("SELECT BYTES, BLOCKS, INITIAL_EXTENT FROM USER_SEGMENTS WHERE SEGMENT_NAME = 'BIG_START'"),
        (Rows{{"262144", "32", "262144"}}));
    EXPECT_EQ(query("SELECT COUNT(*) FROM USER_SEGMENTS WHERE BYTES < INITIAL_EXTENT"), (Rows{{"0"}}));
}
