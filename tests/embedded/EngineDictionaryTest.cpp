// The dictionary statements the program sends, run unchanged against the demo data.

#include "EngineTestSupport.h"

using namespace zelvar::embedded;
using zelvar::test::Rows;

// Runs dictionary queries against the embedded engine and compares rows, column names, error codes
// and error positions with fixed expected values. Many statements keep their leading comment, CRLF
// line breaks and named binds, so parsing, binding and view lookup are exercised together. Calls
// that name no session use the fixture's own one, while tests that need other rights or a rival
// session log on a second one and pass it first. The expected values are tied to the demo schema,
// so a changed table, comment or column order shows up here. The later tests also change session
// settings, the environment or tables, and there the order of the steps is part of the check.
class EngineDictionary : public zelvar::test::EngineFixture {};

TEST_F(EngineDictionary, VersionAndRoleProbes)
{
    EXPECT_EQ(
        query("SELECT MAX(VERSION) \"Ver\"\r\nFROM PRODUCT_COMPONENT_VERSION\r\nWHERE UPPER(PRODUCT) LIKE "
              "'%ORACLE%'"),
        (Rows{{"10.2.0.1.0"}}));
    // The alias is quoted, so its mixed case has to survive into the column description; an
    // unquoted alias would be folded to VER.
    auto st = app->prepare("SELECT MAX(VERSION) \"Ver\" FROM PRODUCT_COMPONENT_VERSION");
    EXPECT_EQ(st->columns().at(0).name, "Ver");
    auto dba = logon("SYSTEM", "manager");
    // The outer join mark is on P, but the plain conditions on P.GRANTEE and P.GRANTED_ROLE drop
    // any row where P is missing, so the count is that of real grants.
    const std::string role =
        "/* Zelvar */ SELECT\r\n  COUNT(*) CNT\r\nFROM\r\n  SYS.DBA_ROLES R,\r\n  SYS.DBA_ROLE_PRIVS "
        "P\r\nWHERE\r\n  P.GRANTEE = :USERNAME AND\r\n  P.GRANTED_ROLE = :ROLE AND\r\n  R.ROLE = "
        "P.GRANTED_ROLE(+)";
    EXPECT_EQ(query(*dba, role, {Value::text("SYSTEM"), Value::text("DBA")}), (Rows{{"1"}}));
    // Bind values are compared with their case, so the lower-case grantee matches nothing. COUNT
    // still gives one row holding 0, not an empty result.
    EXPECT_EQ(query(*dba, role, {Value::text("system"), Value::text("DBA")}), (Rows{{"0"}}));
    for (const char* v : {"DBA_SYS_PRIVS", "DBA_ROLES", "DBA_ROLE_PRIVS"}) {
        std::string sql = std::string("/* Zelvar */ SELECT * FROM SYS.") + v;
        EXPECT_FALSE(query(*dba, sql).empty()) << v;
        // The same text goes to the ordinary session here, which must be refused with 1031 instead
        // of being told the view does not exist.
        auto e = errorOf(sql);
        EXPECT_EQ(e.code, 1031) << v;
        // The offset counts from zero and points at the schema name: the comment takes 0 to 11,
        // SELECT starts at 13, the star is at 20, FROM at 22 and SYS at 27.
        EXPECT_EQ(e.offset, 27) << v;
    }
}

TEST_F(EngineDictionary, ObjectReaders)
{
    // COMMENTS is the seventh selected column, hence index 6. Using at() turns a missing row or
    // column into an exception, so an empty join fails the test in a defined way.
    EXPECT_EQ(
        query(
            "/* Zelvar */ SELECT A.OBJECT_NAME,A.OWNER,A.OBJECT_TYPE,\r\nA.STATUS,A.CREATED,A.LAST_DDL_TIME,"
            "B.COMMENTS\r\nFROM SYS.ALL_OBJECTS A, SYS.ALL_TAB_COMMENTS B\r\nWHERE A.OWNER=:OWNER AND "
            "A.OBJECT_NAME=:OBJECT AND\r\n A.OWNER=B.OWNER AND A.OBJECT_NAME=B.TABLE_NAME",
            {Value::text("ZELVAR"), Value::text("EMP")})
            .at(0)
            .at(6),
        "社員");
    Rows cols =
        query("/* Zelvar */ SELECT A.COLUMN_ID,A.COLUMN_NAME,A.DATA_TYPE,A.DATA_LENGTH,\r\nA.DATA_PRECISION,"
              "A.DATA_SCALE,A.NULLABLE,A.DATA_DEFAULT,B.COMMENTS\r\nFROM SYS.ALL_TAB_COLUMNS "
              "A,SYS.ALL_COL_COMMENTS B\r\nWHERE A.OWNER=:OWNER AND A.TABLE_NAME=:OBJECT_NAME AND\r\nA.OWNER="
              "B.OWNER AND A.TABLE_NAME=B.TABLE_NAME AND A.COLUMN_NAME=B.COLUMN_NAME\r\nORDER BY A.COLUMN_ID",
              {Value::text("ZELVAR"), Value::text("EMP")});
    // This has to stop the test when it fails, because cols[0] and cols[5] below are read without
    // a bounds check.
    ASSERT_EQ(cols.size(), 8u);
    // EMPNO has precision 4 and scale 0, while its DATA_LENGTH is 22, the same as for SAL with 7
    // and 2: the length does not follow the precision. A missing default is rendered as the text
    // <null>.
    EXPECT_EQ(cols[0],
              (std::vector<std::string>{"1", "EMPNO", "NUMBER", "22", "4", "0", "N", "<null>", "社員番号"}));
    EXPECT_EQ(cols[5],
              (std::vector<std::string>{"6", "SAL", "NUMBER", "22", "7", "2", "Y", "<null>", "給与"}));
    EXPECT_EQ(
        query(
            "/* Zelvar */ SELECT TABLE_NAME,COMMENTS\r\nFROM SYS.ALL_TAB_COMMENTS\r\nWHERE OWNER=:OWNER AND "
            "TABLE_NAME=:OBJECT",
            {Value::text("ZELVAR"), Value::text("DEPT")}),
        (Rows{{"DEPT", "部署"}}));
    EXPECT_EQ(
        query(
            "/* Zelvar */ SELECT COLUMN_NAME,COMMENTS\r\nFROM SYS.ALL_COL_COMMENTS\r\nWHERE OWNER=:OWNER AND "
            "TABLE_NAME=:OBJECT AND COLUMN_NAME=:COLUMN_NAME",
            {Value::text("ZELVAR"), Value::text("DEPT"), Value::text("DNAME")}),
        (Rows{{"DNAME", "部署名"}}));
    EXPECT_EQ(query("/* Zelvar */ SELECT OWNER,OBJECT_NAME,OBJECT_TYPE\r\nFROM SYS.ALL_OBJECTS WHERE "
                    "OWNER=:OWNER AND "
                    "OBJECT_NAME=:OBJECT_NAME",
                    {Value::text("ZELVAR"), Value::text("DEPT")}),
              (Rows{{"ZELVAR", "DEPT", "TABLE"}}));
    // The primary key's name is also found as an object of type INDEX. The binds are named by
    // number here, unlike the word names used around it.
    EXPECT_EQ(
        query("/* Zelvar */ SELECT OBJECT_TYPE\r\nFROM SYS.ALL_OBJECTS\r\nWHERE OWNER=:1 AND OBJECT_NAME=:2",
              {Value::text("ZELVAR"), Value::text("PK_EMP")}),
        (Rows{{"INDEX"}}));
    EXPECT_EQ(query("/* Zelvar */ SELECT COUNT(*) EXIST\r\nFROM USER_OBJECTS WHERE OBJECT_NAME=:OBJECT",
                    {Value::text("EMP")}),
              (Rows{{"1"}}));
    EXPECT_EQ(query("/* Zelvar */ SELECT COUNT(TABLE_NAME) EXIST FROM DICTIONARY WHERE TABLE_NAME=:TABNAME",
                    {Value::text("ALL_OBJECTS")}),
              (Rows{{"1"}}));
    // The dictionary views describe themselves: ALL_OBJECTS is listed under SYS with its own
    // columns, and CREATED must stay the seventh.
    EXPECT_EQ(query("SELECT COLUMN_ID, DATA_TYPE FROM ALL_TAB_COLUMNS WHERE OWNER = 'SYS' AND TABLE_NAME = "
                    "'ALL_OBJECTS' AND COLUMN_NAME = 'CREATED'"),
              (Rows{{"7", "DATE"}}));
    // An aggregate over no matching rows gives a single row with 0, whereas the plain select from
    // ALL_ERRORS that follows gives no rows at all.
    EXPECT_EQ(query("/* Zelvar */ SELECT COUNT(*) REC\r\nFROM SYS.ALL_IND_EXPRESSIONS\r\nWHERE INDEX_OWNER = "
                    ":INDEX_OWNER\r\nAND INDEX_NAME = :INDEX_NAME",
                    {Value::text("ZELVAR"), Value::text("PK_EMP")}),
              (Rows{{"0"}}));
    EXPECT_EQ(query("/* Zelvar */ SELECT SEQUENCE, LINE, POSITION, TEXT FROM SYS.ALL_ERRORS\r\nWHERE "
                    "OWNER=:OWNER AND "
                    "NAME=:NAME AND TYPE=:TYPE",
                    {Value::text("ZELVAR"), Value::text("X"), Value::text("PROCEDURE")}),
              (Rows{}));
}

TEST_F(EngineDictionary, ObjectListsOfTheCompletionAndBrowser)
{
    Rows objects = query(
        "/* Zelvar */ SELECT OBJECT_NAME,OBJECT_TYPE\r\nFROM ALL_OBJECTS\r\nWHERE OWNER=:OWNER AND\r\n"
        "((OBJECT_TYPE='TABLE') OR\r\n (OBJECT_TYPE='VIEW')  OR\r\n (OBJECT_TYPE='SYNONYM'))\r\nORDER BY "
        "OBJECT_NAME",
        {Value::text("ZELVAR")});
    // front() on an empty result would be undefined, so the test ends here if nothing was listed.
    ASSERT_FALSE(objects.empty());
    EXPECT_EQ(objects.front(), (std::vector<std::string>{"CUSTOMERS", "TABLE"}));
    Rows others = query(
        "/* Zelvar */ SELECT OBJECT_NAME,OBJECT_TYPE\r\nFROM ALL_OBJECTS\r\nWHERE OWNER=:OWNER AND NOT "
        "((OBJECT_TYPE='TABLE') OR\r\n                            (OBJECT_TYPE='VIEW'))\r\nORDER BY OWNER, "
        "OBJECT_NAME",
        {Value::text("ZELVAR")});
    // Only TABLE and VIEW are excluded by the negated group, so synonyms, which the first list
    // includes, may appear in this one too.
    for (auto& r : others)
        EXPECT_TRUE(r[1] != "TABLE" && r[1] != "VIEW") << r[0];
    EXPECT_FALSE(query("/* Zelvar */ SELECT SYNONYM_NAME,TABLE_OWNER,TABLE_NAME\r\nFROM ALL_SYNONYMS WHERE "
                       "OWNER='PUBLIC'")
                     .empty());
    // Resolves a key constraint to the table that owns it, as is needed to follow a foreign key to
    // its parent; the type filter leaves out constraints that are not primary or unique keys.
    EXPECT_EQ(query("/* Zelvar */ SELECT TABLE_NAME FROM SYS.ALL_CONSTRAINTS\r\nWHERE "
                    "CONSTRAINT_NAME=:R_CONSTRAINT_NAME\r\n"
                    "AND OWNER=:R_OWNER AND CONSTRAINT_TYPE IN ('P', 'U')",
                    {Value::text("PK_DEPT"), Value::text("ZELVAR")}),
              (Rows{{"DEPT"}}));
    // The key has two columns, and ORDER BY POSITION is what makes their order that of the key
    // definition.
    EXPECT_EQ(query("/* Zelvar */ SELECT COLUMN_NAME FROM SYS.ALL_CONS_COLUMNS\r\nWHERE OWNER=:OWNER AND "
                    "TABLE_NAME=:TABLE_NAME AND\r\nCONSTRAINT_NAME = :CONSTRAINT_NAME ORDER BY POSITION",
                    {Value::text("ZELVAR"), Value::text("ORDER_ITEMS"), Value::text("PK_ORDER_ITEMS")}),
              (Rows{{"ORDER_ID"}, {"LINE_NO"}}));
    // ORDERS comes before ORDER_ITEMS because the names first differ after ORDER, where S (0x53)
    // sorts below the underscore (0x5F) in a binary comparison.
    EXPECT_EQ(query("/* Zelvar */ SELECT T.TABLE_NAME AS OBJECT_NAME, C.COMMENTS FROM ALL_TABLES T, "
                    "ALL_TAB_COMMENTS C "
                    "WHERE T.OWNER = :OWNER AND C.OWNER = T.OWNER AND C.TABLE_NAME = T.TABLE_NAME AND "
                    "T.TABLE_NAME LIKE "
                    ":FILTER ORDER BY T.TABLE_NAME",
                    {Value::text("ZELVAR"), Value::text("%ORDER%")}),
              (Rows{{"ORDERS", "受注"}, {"ORDER_ITEMS", "受注明細"}}));
}

TEST_F(EngineDictionary, SessionFormatsAndVersionSetting)
{
    // The three checks that follow depend on this setting: TO_CHAR without a format, the
    // client-side toText conversion and the session parameter view must all agree on it.
    exec("ALTER SESSION SET NLS_DATE_FORMAT = 'YYYY/MM/DD HH24:MI:SS'");
    EXPECT_EQ(query("SELECT TO_CHAR(HIREDATE) FROM EMP WHERE EMPNO = 7369"), (Rows{{"1980/12/17 00:00:00"}}));
    // The value goes in with dashes and comes out with slashes, so toText reads the text as a date
    // and writes it again in the session's format.
    EXPECT_EQ(app->toText(Value::text("1980-12-17 00:00:00"), dtDate), "1980/12/17 00:00:00");
    EXPECT_EQ(query("SELECT VALUE FROM NLS_SESSION_PARAMETERS WHERE PARAMETER = 'NLS_DATE_FORMAT'"),
              (Rows{{"YYYY/MM/DD HH24:MI:SS"}}));
    // X stands for the radix character, shown as a point, and FF keeps all six digits of the
    // fraction. The input names no zone, so the +09:00 does not come from it.
    EXPECT_EQ(query("SELECT TO_CHAR(TO_TIMESTAMP('2024-05-01 10:20:30.123456', 'YYYY-MM-DD HH24:MI:SS.FF'), "
                    "'YYYY/MM/DD HH24:MI:SSXFF TZH:TZM') FROM DUAL"),
              (Rows{{"2024/05/01 10:20:30.123456 +09:00"}}));
    // another version for a fresh data folder
    zelvar::test::TempFolder other;
    ::setenv("ZELVAR_SERVER_DATA", other.path().toUtf8().constData(), 1);
    ::setenv("ZELVAR_SERVER_VERSION", "9", 1);
    // The version variable is removed straight after this call, yet the logon and the checks below
    // still answer 9.2.0.1.0: the opened database keeps the version it was opened with.
    auto db9 = openDatabase("<LOCAL>");
    ::unsetenv("ZELVAR_SERVER_VERSION");
    auto s9 = db9->logon("zelvar", "zelvar", 0);
    EXPECT_EQ(query(*s9, "SELECT MAX(VERSION) \"Ver\" FROM PRODUCT_COMPONENT_VERSION WHERE UPPER(PRODUCT) "
                         "LIKE '%ORACLE%'"),
              (Rows{{"9.2.0.1.0"}}));
    EXPECT_EQ(db9->versionText(), "Oracle9i Enterprise Edition Release 9.2.0.1.0 - Production");
    EXPECT_EQ(errorOf(*s9, "SELECT BANNER FROM V$VERSION").code, 1031); // V$ views need a DBA
}

TEST_F(EngineDictionary, AnotherSessionsChangeOfATableReachesStatementsAfterOwnCommits)
{
    // Each statement's translation reads the table from the dictionary: the session's own commits
    // of rows keep what it read, another session's change of the table does not.
    auto other = logon("ZELVAR", "zelvar");
    exec("CREATE TABLE DC_T (A NUMBER)");
    // Repeated inserts with a commit after each let the session reuse what it has read about the
    // table before the other session changes it.
    for (int i = 0; i < 3; ++i) {
        exec("INSERT INTO DC_T (A) VALUES (1)");
        app->commit();
    }
    exec(*other, "ALTER TABLE DC_T ADD (B NUMBER)");
    // Succeeds only if the new column B is seen; with the earlier table description it would be
    // rejected as an unknown identifier.
    exec("INSERT INTO DC_T (A, B) VALUES (2, 3)");
    app->commit();
    exec(*other, "ALTER TABLE DC_T DROP COLUMN B");
    // The reverse case: B was accepted a moment ago and must now give 904, so the earlier
    // translation may not be reused.
    EXPECT_EQ(errorOf("INSERT INTO DC_T (A, B) VALUES (4, 5)").code, 904);
    exec(*other, "DROP TABLE DC_T");
    // After the drop the table itself is unknown, so the error changes from 904 for a column to
    // 942 for the table.
    EXPECT_EQ(errorOf("INSERT INTO DC_T (A) VALUES (6)").code, 942);
}
