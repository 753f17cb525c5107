// Results the server must get right: negative scales, conversions and type errors of
// comparisons, temporary LOBs in PL/SQL, DDL through DBMS_SQL, directory rights, refused
// domain indexes and XMLTYPE columns, the widths expressions describe with, and the views and
// functions install scripts use.

#include "EngineTestSupport.h"
#include "embedded/EngineInternal.h"

using namespace zelvar::embedded;
using zelvar::test::Rows;

// Sends SQL and PL/SQL to an embedded engine through the fixture's helpers and compares rows as
// text, error numbers, or the column types a prepared statement describes. Tests build their own
// tables with exec and read them in later statements, so the order inside a test matters; several
// also lean on the sample EMP table and its 14 rows. Refused statements are often followed by a
// count that shows nothing was changed or left behind. The directory test adds a second session
// whose grants act on the fixture's own.
class EngineResults : public zelvar::test::EngineFixture {};

TEST_F(EngineResults, NegativeScaleRoundsToTensAndKeepsItsPrecisionLeftOfThePoint)
{
    exec("CREATE TABLE NEG_SCALE (A NUMBER(10,-3), B NUMBER(*,-2))");
    // NUMBER(*,-2) leaves the precision open, so the dictionary shows NULL for B while the scale
    // stays negative.
    EXPECT_EQ(query("SELECT COLUMN_NAME, DATA_PRECISION, DATA_SCALE FROM USER_TAB_COLUMNS WHERE TABLE_NAME = "
                    "'NEG_SCALE' ORDER BY COLUMN_NAME"),
              (Rows{{"A", "10", "-3"}, {"B", "<null>", "-2"}}));
    // rounded to thousands, whatever the form the value comes in
    exec("INSERT INTO NEG_SCALE VALUES (1234567, 1249.5)");
    exec("INSERT INTO NEG_SCALE VALUES (-999999999, NULL)");
    // A bound double and a bound text take the same rounding: 1234.5678 becomes 1000, and -1250,
    // halfway between two hundreds, goes away from zero to -1300.
    exec("INSERT INTO NEG_SCALE VALUES (:1, :2)", {Value::real(1234.5678), Value::text("-1250")});
    // 9999999999499 is 9999999999.499 thousands and rounds down to ten digits, which just fits;
    // one more would round up to 10000000000 thousands, eleven digits.
    exec("INSERT INTO NEG_SCALE VALUES (9999999999499, 0)");
    EXPECT_EQ(
        query("SELECT A, B FROM NEG_SCALE ORDER BY A"),
        (Rows{{"-1000000000", "<null>"}, {"1000", "-1300"}, {"1235000", "1200"}, {"9999999999000", "0"}}));
    // ten significant digits left of the thousands, then ORA-01438
    EXPECT_EQ(errorOf("INSERT INTO NEG_SCALE VALUES (9999999999500, 0)").code, 1438);
    // Multiplying takes 9999999999000 far past the ten digits, so the range check must run on
    // updated values as well as inserted ones.
    EXPECT_EQ(errorOf("UPDATE NEG_SCALE SET A = A * 100000").code, 1438);
    EXPECT_EQ(query("SELECT CAST(1234567 AS NUMBER(10,-3)) FROM DUAL"), (Rows{{"1235000"}}));
    // past Oracle's range of scales
    EXPECT_EQ(errorOf("CREATE TABLE NEG_BAD (A NUMBER(5,-85))").code, 1728);
}

TEST_F(EngineResults, NumberComparedWithTextThatIsNoNumberFails)
{
    // Letters, a group separator and a trailing letter each make the text unreadable as a number.
    // The error has to come from either side of the operator, from a NOT IN list and from a
    // DELETE.
    for (const char* sql :
         {"SELECT ENAME FROM EMP WHERE EMPNO = 'abc'", "SELECT ENAME FROM EMP WHERE 'x1' < EMPNO",
          "SELECT ENAME FROM EMP E WHERE E.SAL + 1 <> '1,000'", "DELETE FROM EMP WHERE EMPNO = '7839x'",
          "SELECT ENAME FROM EMP WHERE EMPNO NOT IN (7839, 'abc')"}) {
        EXPECT_EQ(errorOf(sql).code, 1722) << sql;
    }
    EXPECT_EQ(query("SELECT COUNT(*) FROM EMP"), (Rows{{"14"}}));
    // a text that is a number compares as that number; an empty text is NULL
    EXPECT_EQ(query("SELECT ENAME FROM EMP WHERE EMPNO = ' 7839 '"), (Rows{{"KING"}}));
    // 7.92e3 is read as 7920, and one employee number lies above it.
    EXPECT_EQ(query("SELECT COUNT(*) FROM EMP WHERE EMPNO > '7.92e3'"), (Rows{{"1"}}));
    EXPECT_EQ(query("SELECT COUNT(*) FROM EMP WHERE EMPNO = ''"), (Rows{{"0"}}));
    EXPECT_EQ(query("SELECT ENAME FROM EMP WHERE EMPNO IN ('7839', 1)"), (Rows{{"KING"}}));
    // texts compared with texts stay texts
    EXPECT_EQ(query("SELECT COUNT(*) FROM EMP WHERE ENAME = 'abc'"), (Rows{{"0"}}));
}

TEST_F(EngineResults, LikeOnABlobIsATypeError)
{
    exec("CREATE TABLE LIKE_LOBS (ID NUMBER, C CLOB, B BLOB)");
    // 616263 is the hex of 'abc', so the two LOBs hold the same content and differ by type alone.
    exec("INSERT INTO LIKE_LOBS VALUES (1, 'abc', HEXTORAW('616263'))");
    for (const char* sql :
         {"SELECT ID FROM LIKE_LOBS WHERE B LIKE 'a%'", "SELECT ID FROM LIKE_LOBS L WHERE L.B NOT LIKE '%'",
          "SELECT ID FROM LIKE_LOBS WHERE 'abc' LIKE B"}) {
        const OraError e = errorOf(sql);
        EXPECT_EQ(e.code, 932) << sql;
        EXPECT_NE(e.message.find("BLOB"), std::string::npos) << e.message;
    }
    EXPECT_EQ(query("SELECT ID FROM LIKE_LOBS WHERE C LIKE 'a%'"), (Rows{{"1"}}));
}

TEST_F(EngineResults, TemporaryLobsAreMadeAndWrittenInPlsql)
{
    // a NULL locator gets its temporary LOB, which then takes writes
    EXPECT_EQ(blockResult("DECLARE L CLOB; BEGIN DBMS_LOB.CREATETEMPORARY(L, TRUE); "
                          "DBMS_LOB.WRITEAPPEND(L, 3, 'XYZ'); DBMS_LOB.WRITEAPPEND(L, 2, 'ab'); "
                          ":R := L || '/' || DBMS_LOB.GETLENGTH(L) || '/' || DBMS_LOB.GETCHUNKSIZE(L); END;"),
              "XYZab/5/8132");
    // For a BLOB the amount 2 counts bytes, and named arguments must reach the same parameters as
    // positional ones.
    EXPECT_EQ(blockResult("DECLARE B BLOB; BEGIN DBMS_LOB.CREATETEMPORARY(LOB_LOC => B, CACHE => FALSE); "
                          "DBMS_LOB.WRITEAPPEND(B, 2, HEXTORAW('0102')); "
                          ":R := RAWTOHEX(B) || '/' || DBMS_LOB.GETLENGTH(B); END;"),
              "0102/2");
    // a temporary LOB written into a table
    exec("CREATE TABLE TEMP_LOBS (ID NUMBER, C CLOB)");
    exec("DECLARE L CLOB; BEGIN DBMS_LOB.CREATETEMPORARY(L, TRUE); DBMS_LOB.WRITEAPPEND(L, 4, 'Text'); "
         "INSERT INTO TEMP_LOBS VALUES (1, L); END;");
    EXPECT_EQ(query("SELECT C FROM TEMP_LOBS"), (Rows{{"Text"}}));
    // a LOB bound IN OUT: the temporary comes in, the written value goes back out
    {
        auto st = app->prepare("BEGIN DBMS_LOB.WRITEAPPEND(:C, 3, 'XYZ'); END;");
        Value temp = Value::text("ab");
        // Giving the text value a LobRef makes it bind as a LOB holding 'ab'; the block appends to
        // it, and outValue must return the result after execute.
        temp.lob = LobRef{};
        st->bind("C", temp);
        st->execute();
        EXPECT_EQ(zelvar::test::cellText(st->outValue("C")), "abXYZ");
    }
    // a variable of another type, and a NULL locator written to without one
    EXPECT_EQ(errorOf("DECLARE N NUMBER; BEGIN DBMS_LOB.CREATETEMPORARY(N, TRUE); END;").code, 6550);
    EXPECT_EQ(errorOf("DECLARE L CLOB; BEGIN DBMS_LOB.WRITEAPPEND(L, 1, 'x'); END;").code, 22275);
    EXPECT_EQ(query("SELECT DBMS_LOB.GETCHUNKSIZE(C) FROM TEMP_LOBS"), (Rows{{"8132"}}));
}

TEST_F(EngineResults, DbmsSqlParseRunsDdlAtOnce)
{
    // No DBMS_SQL.EXECUTE is called, so the INSERT that follows can succeed only if PARSE itself
    // created the table.
    exec("DECLARE C INTEGER; BEGIN C := DBMS_SQL.OPEN_CURSOR; "
         "DBMS_SQL.PARSE(C, 'CREATE TABLE DSQL_T (A NUMBER)', DBMS_SQL.NATIVE); DBMS_SQL.CLOSE_CURSOR(C); "
         "END;");
    exec("INSERT INTO DSQL_T VALUES (1)");
    EXPECT_EQ(query("SELECT COUNT(*) FROM DSQL_T"), (Rows{{"1"}}));
    exec("DECLARE C INTEGER; BEGIN C := DBMS_SQL.OPEN_CURSOR; "
         "DBMS_SQL.PARSE(C, 'DROP TABLE DSQL_T PURGE', DBMS_SQL.NATIVE); END;");
    EXPECT_EQ(errorOf("SELECT COUNT(*) FROM DSQL_T").code, 942);
    // DML is only parsed: nothing changes
    exec("DECLARE C INTEGER; BEGIN C := DBMS_SQL.OPEN_CURSOR; "
         "DBMS_SQL.PARSE(C, 'DELETE FROM EMP', DBMS_SQL.NATIVE); END;");
    EXPECT_EQ(query("SELECT COUNT(*) FROM EMP"), (Rows{{"14"}}));
    // a DDL that fails reports its error from the parse
    EXPECT_EQ(errorOf("DECLARE C INTEGER; BEGIN C := DBMS_SQL.OPEN_CURSOR; "
                      "DBMS_SQL.PARSE(C, 'CREATE TABLE EMP (A NUMBER)', DBMS_SQL.NATIVE); END;")
                  .code,
              955);
}

TEST_F(EngineResults, CreateAnyDirectoryLetsAUserMakeDirectories)
{
    // The grants come from this second session, while the plain exec and errorOf calls run in the
    // fixture's session, which must notice each grant without logging on again.
    auto dba = logon("system", "manager");
    EXPECT_EQ(errorOf("CREATE DIRECTORY APP_DIR AS '/tmp/app'").code, 1031);
    exec(*dba, "GRANT CREATE ANY DIRECTORY TO ZELVAR");
    exec("CREATE DIRECTORY APP_DIR AS '/tmp/app'");
    exec("CREATE OR REPLACE DIRECTORY APP_DIR AS '/tmp/app2'");
    // its maker sees it and holds its rights
    EXPECT_EQ(query("SELECT DIRECTORY_PATH FROM ALL_DIRECTORIES WHERE DIRECTORY_NAME = 'APP_DIR'"),
              (Rows{{"/tmp/app2"}}));
    // No GRANT on the directory was issued, so these rows come from creating it; GRANTABLE YES
    // means its maker may pass the rights on.
    EXPECT_EQ(query("SELECT PRIVILEGE, GRANTABLE FROM USER_TAB_PRIVS WHERE TABLE_NAME = 'APP_DIR' AND "
                    "PRIVILEGE IN ('READ', 'WRITE') ORDER BY PRIVILEGE"),
              (Rows{{"READ", "YES"}, {"WRITE", "YES"}}));
    // dropping takes DROP ANY DIRECTORY
    EXPECT_EQ(errorOf("DROP DIRECTORY APP_DIR").code, 1031);
    exec(*dba, "GRANT DROP ANY DIRECTORY TO ZELVAR");
    exec("DROP DIRECTORY APP_DIR");
    EXPECT_EQ(query(*dba, "SELECT COUNT(*) FROM DBA_DIRECTORIES WHERE DIRECTORY_NAME = 'APP_DIR'"),
              (Rows{{"0"}}));
}

TEST_F(EngineResults, DomainIndexesAndXmlTypeColumnsAreRefusedAndLeaveNothing)
{
    exec("CREATE TABLE DOCS_T (ID NUMBER, BODY VARCHAR2(100))");
    const OraError index =
        errorOf("CREATE INDEX DOCS_TX ON DOCS_T (BODY) INDEXTYPE IS CTXSYS.CONTEXT PARAMETERS('nopopulate')");
    EXPECT_EQ(index.code, 3001);
    EXPECT_NE(index.message.find("INDEXTYPE"), std::string::npos) << index.message;
    EXPECT_EQ(query("SELECT COUNT(*) FROM USER_INDEXES WHERE INDEX_NAME = 'DOCS_TX'"), (Rows{{"0"}}));
    for (const char* sql :
         {"CREATE TABLE XML_T (ID NUMBER, DOC XMLTYPE)", "CREATE TABLE XML_T (ID NUMBER, DOC SYS.XMLTYPE)"}) {
        const OraError e = errorOf(sql);
        EXPECT_EQ(e.code, 3001) << sql;
        EXPECT_NE(e.message.find("XMLTYPE"), std::string::npos) << e.message;
    }
    EXPECT_EQ(errorOf("ALTER TABLE DOCS_T ADD (DOC XMLTYPE)").code, 3001);
    EXPECT_EQ(query("SELECT COUNT(*) FROM USER_TABLES WHERE TABLE_NAME = 'XML_T'"), (Rows{{"0"}}));
    // Two columns, ID and BODY, show that the refused ALTER added none.
    EXPECT_EQ(query("SELECT COUNT(*) FROM USER_TAB_COLUMNS WHERE TABLE_NAME = 'DOCS_T'"), (Rows{{"2"}}));
}

TEST_F(EngineResults, ExpressionsDescribeWithOracleWidths)
{
    // The type and size are compared with what the statement describes for its single column; the
    // size is in bytes.
    struct Case {
        const char* expression;
        uint16_t type;
        uint32_t size;
    };
    // A literal describes as CHAR of its own byte length, a concatenation as VARCHAR2 at the full
    // 4000 rather than the sum of its parts. CAST takes type and length from its target.
    const Case cases[] = {
        {"'abc'", dtChar, 3},
        {"'日本'", dtChar, 6}, // bytes
        {"USER", dtVarchar2, 30},
        {"CAST('ab' AS CHAR(5))", dtChar, 5},
        {"CAST('ab' AS VARCHAR2(7))", dtVarchar2, 7},
        {"ENAME || 'x'", dtVarchar2, 4000},
    };
    for (const Case& c : cases) {
        auto st = app->prepare(std::string("SELECT ") + c.expression + " X FROM EMP");
        ASSERT_EQ(st->columns().size(), 1u);
        EXPECT_EQ(st->columns()[0].dataType, c.type) << c.expression;
        EXPECT_EQ(st->columns()[0].dataSize, c.size) << c.expression;
    }
    // literals of a set operation may be longer in a later branch: no CHAR(n) of the first
    auto st = app->prepare("SELECT 'ab' X FROM DUAL UNION ALL SELECT 'abcd' FROM DUAL");
    // CHAR(2) taken from 'ab' would be too narrow for 'abcd', hence the widest VARCHAR2.
    EXPECT_EQ(st->columns()[0].dataType, dtVarchar2);
    EXPECT_EQ(st->columns()[0].dataSize, 4000u);
}

TEST_F(EngineResults, InstallScriptViewsAndFunctions)
{
    EXPECT_EQ(query("SELECT PROPERTY_VALUE FROM DATABASE_PROPERTIES WHERE PROPERTY_NAME IN "
                    "('DEFAULT_PERMANENT_TABLESPACE', 'DEFAULT_TEMP_TABLESPACE', 'NLS_CHARACTERSET') "
                    "ORDER BY PROPERTY_NAME"),
              (Rows{{"USERS"}, {"TEMP"}, {"AL32UTF8"}}));
    // The third argument names the language JAN is read in, and .5 means half a second, so FF3
    // prints 500.
    EXPECT_EQ(query("SELECT TO_CHAR(TO_TIMESTAMP('01-JAN-2020 10:11:12.5', 'DD-MON-YYYY HH24:MI:SS.FF', "
                    "'NLS_DATE_LANGUAGE = American'), 'YYYY-MM-DD HH24:MI:SS.FF3') FROM DUAL"),
              (Rows{{"2020-01-01 10:11:12.500"}}));
    // Inside the SQL literal each doubled quote stands for one quote. The parameter is a real NLS
    // name, but this argument takes a date language, hence 12702.
    EXPECT_EQ(
        errorOf("SELECT TO_TIMESTAMP('2020', 'YYYY', 'NLS_NUMERIC_CHARACTERS = '',.''') FROM DUAL").code,
        12702);
    EXPECT_EQ(
        query("SELECT TRANSLATE('日本語' USING NCHAR_CS), TRANSLATE(ENAME USING CHAR_CS) FROM EMP WHERE "
              "EMPNO = 7839"),
        (Rows{{"日本語", "KING"}}));
    EXPECT_EQ(errorOf("SELECT TRANSLATE('a' USING OTHER_CS) FROM DUAL").code, 905);
    // DUMP: Oracle's bytes of each type
    EXPECT_EQ(query("SELECT DUMP(123), DUMP(-5), DUMP('abc'), DUMP(ENAME, 16), DUMP(HIREDATE), DUMP(NULL) "
                    "FROM EMP WHERE EMPNO = 7839"),
              (Rows{{"Typ=2 Len=3: 194,2,24", "Typ=2 Len=3: 62,96,102", "Typ=96 Len=3: 97,98,99",
                     "Typ=1 Len=4: 4b,49,4e,47", "Typ=12 Len=7: 119,181,11,17,1,1,1", "NULL"}}));
    // 1017 is 1000, which adds the character set name, plus 17, which prints bytes as characters.
    // Start 2 and length 1 pick b, while Len still reports the whole 3. Format 8 is octal: FF
    // gives 377.
    EXPECT_EQ(query("SELECT DUMP('abc', 1017, 2, 1), DUMP(HEXTORAW('0AFF'), 8) FROM DUAL"),
              (Rows{{"Typ=96 Len=3 CharacterSet=AL32UTF8: b", "Typ=23 Len=2: 12,377"}}));
    exec("CREATE TABLE DUMP_LOB (C CLOB)");
    // DUMP_LOB has no rows, so the error must come from the argument's type and not from a stored
    // value.
    EXPECT_EQ(errorOf("SELECT DUMP(C) FROM DUMP_LOB").code, 932);
}
