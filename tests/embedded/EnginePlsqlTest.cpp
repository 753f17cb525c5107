// Anonymous blocks with the package calls the program makes, LOB pieces and stored source.

#include "EngineTestSupport.h"

using namespace zelvar::embedded;
using zelvar::test::Rows;

class EnginePlsql : public zelvar::test::EngineFixture {
protected:
    // Runs a block with binds by name; returns the statement for its out values.
    std::unique_ptr<Statement> block(const std::string& sql,
                                     const std::vector<std::pair<std::string, Value>>& binds = {})
    {
        auto st = app->prepare(sql);
        for (auto& [n, v] : binds)
            st->bind(n, v);
        st->execute();
        return st;
    }
};

TEST_F(EnginePlsql, DbmsOutputLines)
{
    block("begin\r\nSYS.DBMS_OUTPUT.ENABLE(:BUFFER_SIZE);\r\nend;", {{"BUFFER_SIZE", Value::real(20000)}});
    block("DECLARE\n  n NUMBER := 2;\nBEGIN\n  FOR i IN 1..n LOOP\n    DBMS_OUTPUT.PUT_LINE('行' || i);\n  "
          "END LOOP;\n"
          "  IF n > 1 THEN DBMS_OUTPUT.PUT('a'); DBMS_OUTPUT.PUT_LINE('b'); ELSE NULL; END IF;\nEND;");
    std::vector<std::string> lines;
    for (;;) {
        auto st = block("begin\r\nSYS.DBMS_OUTPUT.GET_LINE(:LINE, :STATUS);\r\nend;",
                        {{"LINE", Value::null()}, {"STATUS", Value::null()}});
        Value status = st->outValue("STATUS");
        ASSERT_EQ(status.kind, Value::Integer);
        if (status.i != 0) {
            EXPECT_TRUE(st->outValue("LINE").isNull());
            break;
        }
        lines.push_back(st->outValue("LINE").s);
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"行1", "行2", "ab"}));
    block("begin\r\nSYS.DBMS_OUTPUT.DISABLE;\r\nend;");
    block("BEGIN DBMS_OUTPUT.PUT_LINE('lost'); END;");
    auto st = block("begin SYS.DBMS_OUTPUT.GET_LINE(:LINE, :STATUS); end;",
                    {{"LINE", Value::null()}, {"STATUS", Value::null()}});
    EXPECT_EQ(st->outValue("STATUS").i, 1);
}

TEST_F(EnginePlsql, ParseErrorPosition)
{
    const std::string sql =
        "declare\r\n  l_theCursor integer default dbms_sql.open_cursor;\r\n  l_status    integer "
        "default -1 ;\r\nbegin\r\n  dbms_sql.parse(l_theCursor, :1 , :2);\r\nexception\r\n  when "
        "others then\r\n    l_status := dbms_sql.last_error_position;\r\n  dbms_sql.close_cursor( "
        "l_theCursor );\r\n  :3 := l_status;\r\nend;";
    auto pos = [&](const std::string& text) {
        auto st = app->prepare(sql);
        EXPECT_EQ(st->bindNames(), (std::vector<std::string>{"1", "2", "3"}));
        st->bind(1, Value::text(text));
        st->bind(2, Value::real(2));
        st->bind(3, Value::null());
        st->execute();
        return st->outValue("3");
    };
    EXPECT_EQ(pos("SELECT * FORM EMP").i, 9);
    EXPECT_EQ(pos("SELECT ENAME, NOCOL FROM EMP").i, 14);
    EXPECT_EQ(pos("SELECT * FROM NOPE").i, 14);
    EXPECT_TRUE(pos("SELECT * FROM EMP").isNull());
}

TEST_F(EnginePlsql, SelectIntoExceptionsAndBinds)
{
    auto st = block("DECLARE\n  v VARCHAR2(20);\nBEGIN\n  SELECT ENAME INTO v FROM EMP WHERE EMPNO = :NO;\n"
                    "  :NAME := v || '!';\nEND;",
                    {{"NO", Value::integer(7839)}, {"NAME", Value::null()}});
    EXPECT_EQ(st->outValue("NAME").s, "KING!");
    st = block("DECLARE v NUMBER; BEGIN SELECT SAL INTO v FROM EMP WHERE EMPNO = -1; "
               "EXCEPTION WHEN NO_DATA_FOUND THEN :R := 'none'; WHEN OTHERS THEN :R := 'other'; END;",
               {{"R", Value::null()}});
    EXPECT_EQ(st->outValue("R").s, "none");
    st = block("BEGIN UPDATE EMP SET SAL = SAL + 1 WHERE DEPTNO = 10; :C := SQL%ROWCOUNT; EXCEPTION WHEN "
               "OTHERS THEN "
               ":C := SQLCODE; END;",
               {{"C", Value::null()}});
    EXPECT_FALSE(st->outValue("C").isNull());
    try {
        block("BEGIN\n  RAISE_APPLICATION_ERROR(-20001, 'bad');\nEND;");
        FAIL();
    } catch (const OraError& e) {
        EXPECT_EQ(e.code, 20001);
        EXPECT_EQ(e.message, "ORA-20001: bad\nORA-06512: at line 2");
    }
    try {
        block("BEGIN\n  x := 1;\nEND;");
        FAIL();
    } catch (const OraError& e) {
        EXPECT_EQ(e.code, 6550);
    }
}

// Exceptions the unit declares: raised and caught by name, tied to an error number, and what an
// anonymous block's RETURN does. Each block leaves what its handler saw in :R.
TEST_F(EnginePlsql, DeclaredExceptionsAndReturn)
{
    struct Case {
        const char* block;
        const char* result;
    } cases[] = {
        {"DECLARE e EXCEPTION; BEGIN RAISE e; EXCEPTION WHEN e THEN :R := 'e ' || SQLCODE || ' ' || SQLERRM; END;",
         "e 1 User-Defined Exception"},
        // raised in an inner block and in a local procedure, caught outside
        {"DECLARE e EXCEPTION; BEGIN BEGIN RAISE e; EXCEPTION WHEN NO_DATA_FOUND THEN NULL; END; "
         "EXCEPTION WHEN e THEN :R := 'outer'; END;",
         "outer"},
        {"DECLARE e EXCEPTION; PROCEDURE p IS BEGIN RAISE e; END; BEGIN p; EXCEPTION WHEN e THEN :R := 'local'; END;",
         "local"},
        // two exceptions are told apart, and OTHERS takes one no handler names
        {"DECLARE a EXCEPTION; b EXCEPTION; BEGIN RAISE b; EXCEPTION WHEN a THEN :R := 'a'; WHEN b THEN :R := 'b'; "
         "END;",
         "b"},
        {"DECLARE a EXCEPTION; BEGIN DECLARE b EXCEPTION; BEGIN RAISE b; END; EXCEPTION WHEN a THEN :R := 'a'; "
         "WHEN OTHERS THEN :R := 'others ' || SQLCODE; END;",
         "others 1"},
        // PRAGMA EXCEPTION_INIT ties the name to an error number both ways
        {"DECLARE e EXCEPTION; PRAGMA EXCEPTION_INIT(e, -1476); n NUMBER; BEGIN n := 1 / 0; "
         "EXCEPTION WHEN e THEN :R := SQLERRM; END;",
         "ORA-01476: divisor is equal to zero"},
        {"DECLARE e EXCEPTION; PRAGMA EXCEPTION_INIT(e, -20001); BEGIN RAISE_APPLICATION_ERROR(-20001, 'custom'); "
         "EXCEPTION WHEN e THEN :R := SQLCODE || ' ' || SQLERRM; END;",
         "-20001 ORA-20001: custom"},
        {"DECLARE e EXCEPTION; PRAGMA EXCEPTION_INIT(e, -1476); BEGIN RAISE e; "
         "EXCEPTION WHEN ZERO_DIVIDE THEN :R := 'zero'; END;",
         "zero"},
        // every predefined exception can be raised by name
        {"BEGIN RAISE INVALID_NUMBER; EXCEPTION WHEN INVALID_NUMBER THEN :R := SQLERRM; END;",
         "ORA-01722: invalid number"},
        // RAISE; in a handler raises that handler's error, also after an inner handler ran
        {"DECLARE n NUMBER; BEGIN BEGIN n := 1 / 0; EXCEPTION WHEN ZERO_DIVIDE THEN BEGIN RAISE NO_DATA_FOUND; "
         "EXCEPTION WHEN OTHERS THEN NULL; END; RAISE; END; EXCEPTION WHEN OTHERS THEN :R := 'c' || SQLCODE; END;",
         "c-1476"},
        // SQLERRM outside a handler, alone or in an expression
        {"BEGIN :R := SQLERRM || '!'; END;", "ORA-0000: normal, successful completion!"},
        // NUMBER variables of more digits than a double holds are ordered as numbers
        {"DECLARE a NUMBER := 99999999999999999999; b NUMBER := 123456789012345678901; BEGIN "
         "IF a < b THEN :R := 'less'; ELSE :R := 'not less'; END IF; END;",
         "less"},
        // RETURN ends an anonymous block
        {"BEGIN :R := 'before'; RETURN; :R := 'after'; END;", "before"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.block);
        auto st = block(c.block, {{"R", Value::null()}});
        EXPECT_EQ(st->outValue("R").s, c.result);
    }
    // not caught: ORA-06510, or the number it was tied to
    try {
        block("DECLARE\n  e EXCEPTION;\nBEGIN\n  RAISE e;\nEND;");
        FAIL();
    } catch (const OraError& e) {
        EXPECT_EQ(e.code, 6510);
        EXPECT_EQ(e.message.substr(0, e.message.find('\n')), "ORA-06510: PL/SQL: unhandled user-defined exception");
    }
    try {
        block("DECLARE e EXCEPTION; PRAGMA EXCEPTION_INIT(e, -20002); BEGIN RAISE e; END;");
        FAIL();
    } catch (const OraError& e) {
        EXPECT_EQ(e.code, 20002);
    }
}

// The runner takes a block's structure as the compile check read it: the forms below compile and
// must run so, however their words would look to a reader scanning for END, THEN or LOOP.
TEST_F(EnginePlsql, BlocksRunAsTheyCompile)
{
    struct Case {
        const char* block;
        const char* result;
    } cases[] = {
        // labels before blocks and loops, and a loop's END naming its label
        {"DECLARE n NUMBER := 0; BEGIN <<outer>> FOR i IN 1..3 LOOP <<inner>> BEGIN n := n + i; END inner; "
         "END LOOP outer; :R := TO_CHAR(n); END;",
         "6"},
        // a CASE expression in an IF's condition: its THEN and END are not the IF's
        {"DECLARE n NUMBER := 2; BEGIN IF CASE WHEN n > 1 THEN 1 ELSE 0 END = 1 THEN :R := 'big'; "
         "ELSE :R := 'small'; END IF; END;",
         "big"},
        // a CASE expression in a loop's bound and a WHILE condition
        {"DECLARE n NUMBER := 0; k NUMBER := 0; BEGIN FOR i IN 1..CASE WHEN n = 0 THEN 4 END LOOP n := n + 1; "
         "END LOOP; WHILE CASE WHEN k < 3 THEN 1 ELSE 0 END = 1 LOOP k := k + 1; END LOOP; :R := n || '/' || k; "
         "END;",
         "4/3"},
        // a CASE statement with an IF in a branch, in a loop left by EXIT WHEN
        {"DECLARE n NUMBER := 0; s VARCHAR2(20); BEGIN LOOP n := n + 1; CASE MOD(n, 2) WHEN 0 THEN "
         "IF n > 2 THEN s := s || 'E'; END IF; ELSE s := s || 'o'; END CASE; EXIT WHEN n >= 5; END LOOP; "
         ":R := s; END;",
         "ooEo"},
        // a local function declared after a nested one, both ending with their names; a handler's own block
        {"DECLARE FUNCTION twice(x NUMBER) RETURN NUMBER IS BEGIN RETURN x * 2; END twice; "
         "FUNCTION quad(x NUMBER) RETURN NUMBER IS FUNCTION inner(y NUMBER) RETURN NUMBER IS BEGIN "
         "RETURN twice(y); END inner; BEGIN RETURN twice(inner(x)); END quad; "
         "BEGIN :R := TO_CHAR(quad(3)); END;",
         "12"},
        {"BEGIN BEGIN RAISE NO_DATA_FOUND; EXCEPTION WHEN NO_DATA_FOUND THEN DECLARE m VARCHAR2(10) := 'in'; "
         "BEGIN :R := m || ' handler'; END; END; END;",
         "in handler"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.block);
        try {
            auto st = block(c.block, {{"R", Value::null()}});
            EXPECT_EQ(st->outValue("R").s, c.result);
        } catch (const OraError& e) {
            ADD_FAILURE() << e.message;
        }
    }
}

TEST_F(EnginePlsql, LobPiecesAppendedThroughBlocks)
{
    exec("CREATE TABLE DOCS (ID NUMBER PRIMARY KEY, BODY CLOB, PIC BLOB)");
    exec("INSERT INTO DOCS (ID) VALUES (1)");
    app->commit();
    std::string rowid = query("SELECT ROWID FROM DOCS WHERE ID = 1").at(0).at(0);
    exec("UPDATE ZELVAR.DOCS SET BODY = EMPTY_CLOB() WHERE ROWID='" + rowid + "'");
    exec("UPDATE ZELVAR.DOCS SET PIC = EMPTY_BLOB() WHERE ROWID='" + rowid + "'");
    const std::string clobBlock =
        "DECLARE\r\n  LEN INTEGER := :LEN;\r\n  BUFFER CLOB := :BUFFER;\r\n  CLOB_COL CLOB;\r\nBEGIN\r\n"
        "  SELECT BODY INTO CLOB_COL FROM ZELVAR.DOCS WHERE ROWID='" +
        rowid + "' FOR UPDATE NOWAIT;\r\n  DBMS_LOB.WRITEAPPEND(CLOB_COL, LEN, BUFFER);\r\nEND;";
    for (const char* piece : {"前半", "-後半"}) {
        block(clobBlock, {{"LEN", Value::integer(3)}, {"BUFFER", Value::text(piece)}});
        app->commit();
    }
    const std::string blobBlock =
        "DECLARE\r\n  LEN INTEGER := :LEN;\r\n  BUFFER BLOB := :BUFFER;\r\n  BLOB_COL BLOB;\r\nBEGIN\r\n"
        "  SELECT PIC INTO BLOB_COL FROM ZELVAR.DOCS WHERE ROWID='" +
        rowid + "' FOR UPDATE NOWAIT;\r\n  DBMS_LOB.WRITEAPPEND(BLOB_COL, LEN, BUFFER);\r\nEND;";
    block(blobBlock, {{"LEN", Value::integer(2)}, {"BUFFER", Value::bytes(std::string("\x01\x00", 2))}});
    block(blobBlock, {{"LEN", Value::integer(1)}, {"BUFFER", Value::bytes("\xff")}});
    app->commit();
    auto st = app->prepare("SELECT BODY, PIC FROM DOCS WHERE ID = 1");
    EXPECT_EQ(st->columns()[0].dataType, dtClob);
    auto c = st->execute();
    std::vector<Value> row;
    ASSERT_TRUE(c->next(row));
    EXPECT_EQ(row[0].s, "前半-後半");
    EXPECT_EQ(row[1].s, std::string("\x01\x00\xff", 3));
    ASSERT_TRUE(row[0].lob.has_value());
    EXPECT_EQ(row[0].lob->table, "DOCS");
    EXPECT_EQ(app->lobRead(*row[0].lob), "前半-後半");
    app->lobWrite(*row[0].lob, 3, "X", true);
    app->lobTrim(*row[1].lob, 1, false);
    EXPECT_EQ(query("SELECT BODY, LENGTH(PIC) FROM DOCS"), (Rows{{"前半X後半", "1"}}));
    // a row locked by another session fails at once
    auto other = logon("zelvar", "zelvar");
    auto st2 = other->prepare(clobBlock);
    st2->bind("LEN", Value::integer(1));
    st2->bind("BUFFER", Value::text("z"));
    try {
        st2->execute();
        FAIL();
    } catch (const OraError& e) {
        EXPECT_EQ(e.code, 54);
    }
}

TEST_F(EnginePlsql, PackagesOfTheAdministrationTools)
{
    auto st = block(
        "begin\r\nSYS.DBMS_SPACE.UNUSED_SPACE(:SEGMENT_OWNER, :SEGMENT_NAME, :SEGMENT_TYPE, :TOTAL_BLOCKS, "
        ":TOTAL_BYTES, :UNUSED_BLOCKS, :UNUSED_BYTES, :LAST_USED_EXTENT_FILE_ID, "
        ":LAST_USED_EXTENT_BLOCK_ID, :LAST_USED_BLOCK, :PARTITION_NAME);\r\nend;",
        {{"SEGMENT_OWNER", Value::text("ZELVAR")},
         {"SEGMENT_NAME", Value::text("EMP")},
         {"SEGMENT_TYPE", Value::text("TABLE")},
         {"PARTITION_NAME", Value::null()}});
    // the figures of the segment's extents
    Rows extents =
        query("SELECT EXTENT_ID, BLOCKS FROM USER_EXTENTS WHERE SEGMENT_NAME = 'EMP' ORDER BY EXTENT_ID");
    Rows segment = query("SELECT BLOCKS, BYTES FROM USER_SEGMENTS WHERE SEGMENT_NAME = 'EMP'");
    ASSERT_FALSE(extents.empty());
    ASSERT_EQ(segment.size(), 1u);
    EXPECT_EQ(std::to_string(st->outValue("TOTAL_BLOCKS").i), segment[0][0]);
    EXPECT_EQ(std::to_string(st->outValue("TOTAL_BYTES").i), segment[0][1]);
    EXPECT_EQ(st->outValue("UNUSED_BLOCKS").i, 0);
    EXPECT_EQ(st->outValue("LAST_USED_EXTENT_FILE_ID").i, 4);
    EXPECT_EQ(std::to_string(st->outValue("LAST_USED_BLOCK").i), extents.back()[1]);
    // keeping loads the program into the library cache and marks it; a missing one is refused
    auto dba = logon("SYSTEM", "manager");
    exec(*app, "CREATE OR REPLACE PROCEDURE KEEP_ME IS BEGIN NULL; END;");
    block("begin\r\nSYS.DBMS_SHARED_POOL.KEEP(:NAME, :FLAG);\r\nend;",
          {{"NAME", Value::text("ZELVAR.KEEP_ME")}, {"FLAG", Value::text("P")}});
    EXPECT_EQ(query(*dba, "SELECT TYPE, KEPT FROM V$DB_OBJECT_CACHE WHERE OWNER = 'ZELVAR' AND NAME = 'KEEP_ME'"),
              (Rows{{"PROCEDURE", "YES"}}));
    exec(*dba, "ALTER SYSTEM FLUSH SHARED_POOL"); // a kept program stays
    block("begin\r\nSYS.DBMS_SHARED_POOL.UNKEEP(:NAME, :FLAG);\r\nend;",
          {{"NAME", Value::text("ZELVAR.KEEP_ME")}, {"FLAG", Value::text("P")}});
    EXPECT_EQ(query(*dba, "SELECT KEPT FROM V$DB_OBJECT_CACHE WHERE NAME = 'KEEP_ME'"), (Rows{{"NO"}}));
    exec(*dba, "ALTER SYSTEM FLUSH SHARED_POOL");
    EXPECT_TRUE(query(*dba, "SELECT KEPT FROM V$DB_OBJECT_CACHE WHERE NAME = 'KEEP_ME'").empty());
    try {
        block("begin\r\nSYS.DBMS_SHARED_POOL.KEEP(:NAME, :FLAG);\r\nend;",
              {{"NAME", Value::text("ZELVAR.NO_SUCH_UNIT")}, {"FLAG", Value::text("P")}});
        FAIL();
    } catch (const OraError& e) {
        EXPECT_EQ(e.code, 6564);
    }
    exec(*app, "DROP PROCEDURE KEEP_ME");
}

// A package's variables live from call to call of the session: its body's declarations and
// initialisation run at the first call, its subprograms see them, and another session has its own.
TEST_F(EnginePlsql, PackagesKeepTheirStateInTheSession)
{
    exec("CREATE OR REPLACE PACKAGE CNT_PKG IS\n  g_count NUMBER := 10;\n  e_full EXCEPTION;\n"
         "  PROCEDURE bump(n NUMBER);\n  FUNCTION total RETURN NUMBER;\nEND;");
    exec("CREATE OR REPLACE PACKAGE BODY CNT_PKG IS\n  g_calls NUMBER;\n"
         "  PROCEDURE note IS BEGIN g_calls := g_calls + 1; END;\n"
         "  PROCEDURE bump(n NUMBER) IS BEGIN note; g_count := g_count + n;\n"
         "    IF g_count > 100 THEN RAISE e_full; END IF; END;\n"
         "  FUNCTION total RETURN NUMBER IS BEGIN RETURN g_count * 1000 + g_calls; END;\n"
         "BEGIN\n  g_calls := 0;\nEND;");
    EXPECT_EQ(query("SELECT STATUS FROM USER_OBJECTS WHERE OBJECT_NAME = 'CNT_PKG' ORDER BY OBJECT_TYPE"),
              (Rows{{"VALID"}, {"VALID"}}));
    EXPECT_EQ(blockResult("BEGIN CNT_PKG.bump(5); CNT_PKG.bump(7); :R := TO_CHAR(CNT_PKG.total); END;"), "22002");
    // the next block of the session, and SQL, see the same state
    EXPECT_EQ(blockResult("BEGIN CNT_PKG.bump(1); :R := TO_CHAR(CNT_PKG.total); END;"), "23003");
    EXPECT_EQ(query("SELECT CNT_PKG.TOTAL FROM DUAL"), (Rows{{"23003"}}));
    // the package's exception, raised inside and handled by its name outside; what the call
    // changed before it stays
    EXPECT_EQ(blockResult("BEGIN CNT_PKG.bump(200); EXCEPTION WHEN CNT_PKG.e_full THEN "
                          ":R := 'full ' || CNT_PKG.total; END;"),
              "full 223004");
    // its variables read and set from outside, by a block and by a stored procedure
    EXPECT_EQ(blockResult("BEGIN CNT_PKG.g_count := CNT_PKG.g_count - 200; :R := TO_CHAR(CNT_PKG.g_count); END;"),
              "23");
    exec("CREATE OR REPLACE PROCEDURE CNT_TWICE IS BEGIN CNT_PKG.g_count := CNT_PKG.g_count * 2; END;");
    EXPECT_EQ(query("SELECT STATUS FROM USER_OBJECTS WHERE OBJECT_NAME = 'CNT_TWICE'"), (Rows{{"VALID"}}));
    EXPECT_EQ(blockResult("BEGIN CNT_TWICE; :R := TO_CHAR(CNT_PKG.total); END;"), "46004");
    exec("DROP PROCEDURE CNT_TWICE");
    // another session starts from the package's own values
    auto other = logon("ZELVAR", "zelvar");
    auto st = other->prepare("BEGIN CNT_PKG.bump(1); :R := TO_CHAR(CNT_PKG.total); END;");
    st->bind("R", Value::null());
    st->execute();
    EXPECT_EQ(st->outValue("R").s, "11001");
    // a new body starts the state afresh
    exec("CREATE OR REPLACE PACKAGE BODY CNT_PKG IS\n  g_calls NUMBER := 100;\n"
         "  PROCEDURE bump(n NUMBER) IS BEGIN g_calls := g_calls + 1; g_count := g_count + n; END;\n"
         "  FUNCTION total RETURN NUMBER IS BEGIN RETURN g_count * 1000 + g_calls; END;\nEND;");
    EXPECT_EQ(blockResult("BEGIN CNT_PKG.bump(2); :R := TO_CHAR(CNT_PKG.total); END;"), "12101");
    exec("DROP PACKAGE CNT_PKG");
}

// What a package's state must hold to: its own name during its initialisation, its subprograms
// seeing its variables and not their callers', OUT values into its variables, SQL and exceptions
// naming it before the session has called it, a replaced or dropped package.
TEST_F(EnginePlsql, PackageStateSeenThroughItsNames)
{
    exec("CREATE OR REPLACE PACKAGE CFG IS\n  rate NUMBER := 2;\n  twice NUMBER;\n  e_dup EXCEPTION;\n"
         "  PRAGMA EXCEPTION_INIT(e_dup, -1);\n  e_own EXCEPTION;\n"
         "  PROCEDURE bump;\n  PROCEDURE run;\n  PROCEDURE give(x OUT NUMBER);\n  PROCEDURE take;\nEND;");
    exec("CREATE OR REPLACE PACKAGE BODY CFG IS\n  n NUMBER := 0;\n"
         "  PROCEDURE bump IS BEGIN n := n + 1; END;\n"
         "  PROCEDURE run IS n NUMBER := 100; BEGIN bump; rate := n + CFG.n; END;\n"
         "  PROCEDURE give(x OUT NUMBER) IS BEGIN x := 42; END;\n"
         "  PROCEDURE take IS BEGIN CFG.give(twice); END;\n"
         "BEGIN\n  twice := CFG.rate * 2;\nEND;");
    // read from outside first: the initialisation names its own package
    EXPECT_EQ(blockResult("BEGIN :R := TO_CHAR(CFG.twice); END;"), "4");
    // bump changes the package's n, not run's own n of the same name
    EXPECT_EQ(blockResult("BEGIN CFG.run; :R := TO_CHAR(CFG.rate); END;"), "101");
    // an OUT value into the package's variable, through a call of the package by its name
    EXPECT_EQ(blockResult("BEGIN CFG.take; :R := TO_CHAR(CFG.twice); END;"), "42");
    // a fresh session: the package's variable in SQL, its exceptions raised and handled by name
    auto other = logon("ZELVAR", "zelvar");
    const std::string probe =
        "DECLARE c NUMBER; BEGIN SELECT COUNT(*) INTO c FROM DUAL WHERE CFG.rate = 2; "
        "BEGIN RAISE CFG.e_own; EXCEPTION WHEN CFG.e_own THEN c := c + 10; END; "
        "BEGIN INSERT INTO DEPT (DEPTNO, DNAME) VALUES (10, 'X'); EXCEPTION WHEN CFG.e_dup THEN c := c + 100; END; "
        ":R := TO_CHAR(c); END;";
    auto st = other->prepare(probe);
    st->bind("R", Value::null());
    st->execute();
    EXPECT_EQ(st->outValue("R").s, "111");
    // a replaced declaration part starts afresh; a dropped package is gone
    exec("CREATE OR REPLACE PACKAGE CFG IS\n  rate NUMBER := 5;\nEND;");
    exec("DROP PACKAGE BODY CFG");
    EXPECT_EQ(blockResult("BEGIN :R := TO_CHAR(CFG.rate); END;"), "5");
    exec("DROP PACKAGE CFG");
    EXPECT_NE(errorOf("BEGIN :R := TO_CHAR(CFG.rate); END;").code, 0);

    // a declaration part naming itself fails as a name not there yet, without a state made again and again
    exec("CREATE OR REPLACE PACKAGE SELF_PKG IS\n  base CONSTANT NUMBER := 100;\n"
         "  lim CONSTANT NUMBER := SELF_PKG.base * 2;\nEND;");
    EXPECT_NE(errorOf("BEGIN :R := TO_CHAR(SELF_PKG.lim); END;").code, 0);
    exec("DROP PACKAGE SELF_PKG");
    // the body's own variables are not seen outside it, and a CONSTANT takes no assignment
    exec("CREATE OR REPLACE PACKAGE SEC IS\n  c_max CONSTANT NUMBER := 10;\n  PROCEDURE touch;\nEND;");
    exec("CREATE OR REPLACE PACKAGE BODY SEC IS\n  g_admin NUMBER := 0;\n"
         "  PROCEDURE touch IS BEGIN g_admin := g_admin + 1; END;\nEND;");
    EXPECT_NE(errorOf("BEGIN SEC.touch; SEC.g_admin := 1; END;").code, 0);
    EXPECT_NE(errorOf("BEGIN SEC.touch; :R := TO_CHAR(SEC.g_admin); END;").code, 0);
    const OraError constant = errorOf("BEGIN SEC.c_max := 1; END;");
    EXPECT_NE(constant.message.find("PLS-00363"), std::string::npos) << constant.message;
    EXPECT_NE(errorOf("DECLARE c CONSTANT NUMBER := 1; BEGIN c := c + 1; END;").message.find("PLS-00363"),
              std::string::npos);
    EXPECT_EQ(blockResult("BEGIN :R := TO_CHAR(SEC.c_max); END;"), "10");
    exec("DROP PACKAGE SEC");
}

// A local subprogram sees the scopes of its declaration, not its caller's, however deep the call.
TEST_F(EnginePlsql, LocalSubprogramsSeeTheirDeclarationsScopes)
{
    // declared inside a subprogram called again from a deeper place
    EXPECT_EQ(blockResult("DECLARE s VARCHAR2(20); PROCEDURE o IS v NUMBER := 5; "
                          "PROCEDURE inner_p IS BEGIN s := s || v; END; BEGIN inner_p; END; "
                          "BEGIN o; FOR i IN 1..2 LOOP o; END LOOP; :R := s; END;"),
              "555");
    // the caller's variable of the same name does not hide the declaration's
    EXPECT_EQ(blockResult("DECLARE x NUMBER := 1; PROCEDURE a IS PROCEDURE b IS BEGIN :R := TO_CHAR(x); END; "
                          "BEGIN b; END; BEGIN DECLARE x NUMBER := 2; BEGIN a; END; END;"),
              "1");
    // recursion through a subprogram declared inside the recursive one
    EXPECT_EQ(blockResult("DECLARE n NUMBER := 0; PROCEDURE walk(d NUMBER) IS "
                          "PROCEDURE step(k NUMBER) IS BEGIN n := n + k; IF k < 3 THEN walk(k + 1); END IF; END; "
                          "BEGIN step(d); END; BEGIN walk(1); :R := TO_CHAR(n); END;"),
              "6");
}

TEST_F(EnginePlsql, StoredSourceWithCompileStatus)
{
    bool info = false;
    OraError err(0, "");
    auto st = app->prepare("CREATE OR REPLACE PROCEDURE P_OK (A NUMBER) IS\nBEGIN\n  NULL;\nEND;");
    st->execute(&info, &err);
    EXPECT_FALSE(info);
    st = app->prepare("CREATE OR REPLACE PROCEDURE P_BAD IS\nBEGIN\n  IF 1 = 1 THEN NULL;\nEND;");
    st->execute(&info, &err);
    EXPECT_TRUE(info);
    EXPECT_EQ(err.code, 24344);
    EXPECT_EQ(query("SELECT OBJECT_NAME, STATUS FROM USER_OBJECTS WHERE OBJECT_NAME LIKE 'P\\_%' ESCAPE '\\' "
                    "ORDER BY 1"),
              (Rows{{"P_BAD", "INVALID"}, {"P_OK", "VALID"}}));
    EXPECT_EQ(
        query("SELECT LINE, TEXT FROM ALL_SOURCE WHERE NAME = 'P_OK' ORDER BY LINE"),
        (Rows{{"1", "PROCEDURE P_OK (A NUMBER) IS\n"}, {"2", "BEGIN\n"}, {"3", "  NULL;\n"}, {"4", "END;"}}));
    EXPECT_EQ(query("SELECT COUNT(*) FROM USER_ERRORS WHERE NAME = 'P_BAD'"), (Rows{{"1"}}));
}

TEST_F(EnginePlsql, StoredProceduresRunFromBlocks)
{
    block("BEGIN RAISE_SALARY(7369, 10); END;");
    EXPECT_EQ(query("SELECT SAL FROM EMP WHERE EMPNO = 7369"), (Rows{{"880"}}));
    block("BEGIN ZELVAR.ORDER_PKG.SHIP(P_ORDER_ID => 1004); END;");
    EXPECT_EQ(query("SELECT STATUS FROM ORDERS WHERE ORDER_ID = 1004"), (Rows{{"SHIPPED"}}));
    try {
        block("BEGIN\n  RAISE_SALARY(1, 10);\nEND;");
        FAIL();
    } catch (const OraError& e) {
        EXPECT_EQ(e.code, 20001);
        EXPECT_EQ(e.message.substr(0, e.message.find('\n')), "ORA-20001: 社員がいません: 1");
    }
    exec("CREATE OR REPLACE PROCEDURE GET_NAME (P_NO IN NUMBER, P_NAME OUT VARCHAR2, P_SUFFIX IN VARCHAR2 "
         "DEFAULT '!') "
         "AS\n  V VARCHAR2(20);\nBEGIN\n  SELECT ENAME INTO V FROM EMP WHERE EMPNO = P_NO;\n  P_NAME := V || "
         "P_SUFFIX;\n"
         "  IF P_NO > 0 THEN RETURN; END IF;\n  P_NAME := 'never';\nEND;");
    auto st = block("BEGIN GET_NAME(7839, :N); END;", {{"N", Value::null()}});
    EXPECT_EQ(st->outValue("N").s, "KING!");
    EXPECT_EQ(errorOf("BEGIN NO_SUCH_PROC(1); END;").code, 6550);
}

TEST_F(EnginePlsql, StoredFunctionsInSql)
{
    EXPECT_EQ(query("SELECT ORDER_PKG.ORDER_TOTAL(1001), ZELVAR.ORDER_PKG.ORDER_TOTAL(-1) FROM DUAL"),
              (Rows{{"1600", "0"}}));
    exec("CREATE OR REPLACE FUNCTION TWICE (N IN NUMBER, M IN NUMBER DEFAULT 2) RETURN NUMBER IS\nBEGIN\n"
         "  RETURN N * M;\nEND;");
    EXPECT_EQ(query("SELECT TWICE(SAL) FROM EMP WHERE EMPNO = 7839"), (Rows{{"10000"}}));
    auto st =
        block("DECLARE v NUMBER; BEGIN v := TWICE(21, 1) + TWICE(1); :R := v; END;", {{"R", Value::null()}});
    EXPECT_EQ(st->outValue("R").i, 23);
    exec("CREATE OR REPLACE FUNCTION NO_VALUE RETURN NUMBER IS BEGIN NULL; END;");
    EXPECT_EQ(errorOf("SELECT NO_VALUE FROM DUAL").code, 6503); // called without parentheses too
    EXPECT_EQ(errorOf("SELECT NO_VALUE() FROM DUAL").code, 6503);
}

TEST_F(EnginePlsql, TextGivenToADateIsReadByTheSessionDateFormat)
{
    exec("ALTER SESSION SET NLS_DATE_FORMAT = 'YYYY/MM/DD'");
    exec("CREATE OR REPLACE FUNCTION NEXT_DAY_OF (D IN DATE) RETURN VARCHAR2 IS\nBEGIN\n"
         "  RETURN TO_CHAR(D + 1, 'YYYY-MM-DD');\nEND;");
    const struct {
        const char* block;
        const char* result;
    } cases[] = {
        // a declaration's default, an assignment, a stored function's argument from a block and from SQL
        {"DECLARE d DATE := '2024/02/28'; BEGIN :R := TO_CHAR(d + 1, 'YYYY-MM-DD'); END;", "2024-02-29"},
        {"DECLARE d DATE; BEGIN d := '2023/12/31'; :R := TO_CHAR(ADD_MONTHS(d, 2), 'YYYY-MM-DD'); END;",
         "2024-02-29"},
        {"BEGIN :R := NEXT_DAY_OF('2024/12/31'); END;", "2025-01-01"},
        {"BEGIN SELECT NEXT_DAY_OF('2024/03/31') INTO :R FROM DUAL; END;", "2024-04-01"},
        // a date stays the same date, a timestamp loses its fraction of a second
        {"DECLARE d DATE := TO_DATE('2024-05-06 07:08:09', 'YYYY-MM-DD HH24:MI:SS'); BEGIN :R := TO_CHAR(d, "
         "'YYYY-MM-DD HH24:MI:SS'); END;",
         "2024-05-06 07:08:09"},
        {"DECLARE d DATE := TO_TIMESTAMP('2024-05-06 07:08:09.5', 'YYYY-MM-DD HH24:MI:SS.FF'); BEGIN :R := "
         "TO_CHAR(CAST(d AS TIMESTAMP), 'FF3'); END;",
         "000"},
    };
    for (const auto& c : cases) {
        auto st = block(c.block, {{"R", Value::null()}});
        EXPECT_EQ(zelvar::test::cellText(st->outValue("R")), c.result) << c.block;
    }
    // a text the format does not read is refused, as an SQL conversion is
    const OraError bad = errorOf("DECLARE d DATE := '31.12.2024'; BEGIN NULL; END;");
    EXPECT_EQ(bad.code, errorOf("SELECT TO_DATE('31.12.2024') FROM DUAL").code);
    EXPECT_NE(bad.code, 0);
}

// A unit declared PRAGMA AUTONOMOUS_TRANSACTION works in a transaction of its own: its COMMIT
// keeps its work whatever its caller does later, it does not see the caller's uncommitted rows
// nor commit or roll them back; work it leaves open is rolled back (ORA-06519), as is its work
// when it fails; a write while its caller holds uncommitted changes waits for the caller's locks
// (ORA-00060). Procedures, functions in SQL and anonymous blocks alike.
TEST_F(EnginePlsql, AutonomousTransactionsKeepTheirOwnWork)
{
    for (const char* sql : {
             "CREATE TABLE AT_LOG (N NUMBER)",
             "CREATE PROCEDURE AT_LOG_IT(P NUMBER) AS PRAGMA AUTONOMOUS_TRANSACTION; BEGIN INSERT INTO AT_LOG "
             "VALUES (P); COMMIT; END;",
             "CREATE PROCEDURE AT_LEAVE(P NUMBER) AS PRAGMA AUTONOMOUS_TRANSACTION; BEGIN INSERT INTO AT_LOG "
             "VALUES (P); END;",
             "CREATE PROCEDURE AT_FAIL(P NUMBER) AS PRAGMA AUTONOMOUS_TRANSACTION; BEGIN INSERT INTO AT_LOG "
             "VALUES (P); RAISE ZERO_DIVIDE; END;",
             "CREATE FUNCTION AT_COUNT RETURN NUMBER AS PRAGMA AUTONOMOUS_TRANSACTION; N NUMBER; BEGIN SELECT "
             "COUNT(*) INTO N FROM AT_LOG; COMMIT; RETURN N; END;",
             "CREATE FUNCTION AT_LOGGED(P NUMBER) RETURN NUMBER AS PRAGMA AUTONOMOUS_TRANSACTION; BEGIN INSERT "
             "INTO AT_LOG VALUES (P); COMMIT; RETURN P; END;",
         })
        exec(sql);
    // committed by the unit, kept after the caller's rollback
    exec("BEGIN AT_LOG_IT(1); END;");
    EXPECT_EQ(query("SELECT AT_LOGGED(2) FROM DUAL"), (Rows{{"2"}}));
    exec("DECLARE PRAGMA AUTONOMOUS_TRANSACTION; BEGIN INSERT INTO AT_LOG VALUES (3); COMMIT; END;");
    exec("ROLLBACK");
    EXPECT_EQ(query("SELECT N FROM AT_LOG ORDER BY N"), (Rows{{"1"}, {"2"}, {"3"}}));
    // left open, or failed: rolled back
    EXPECT_EQ(errorOf("BEGIN AT_LEAVE(4); END;").code, 6519);
    EXPECT_EQ(errorOf("BEGIN AT_FAIL(5); END;").code, 1476);
    EXPECT_EQ(query("SELECT COUNT(*) FROM AT_LOG"), (Rows{{"3"}}));
    // the caller's uncommitted row: not seen, not committed by the unit's COMMIT
    exec("INSERT INTO AT_LOG VALUES (6)");
    EXPECT_EQ(query("SELECT AT_COUNT() FROM DUAL"), (Rows{{"3"}}));
    EXPECT_EQ(query("SELECT COUNT(*) FROM AT_LOG"), (Rows{{"4"}}));
    // the unit's write waits for the caller's transaction
    const OraError deadlock = errorOf("BEGIN AT_LOG_IT(7); END;");
    EXPECT_EQ(deadlock.code, 60) << deadlock.message;
    exec("ROLLBACK");
    EXPECT_EQ(query("SELECT N FROM AT_LOG ORDER BY N"), (Rows{{"1"}, {"2"}, {"3"}}));
    // another session sees what the units committed
    auto other = logon("zelvar", "zelvar");
    EXPECT_EQ(query(*other, "SELECT COUNT(*) FROM AT_LOG"), (Rows{{"3"}}));
    // a local procedure's transaction ends when it returns: the block's own insert after it is the
    // caller's again
    exec("DECLARE PROCEDURE LOG_IT IS PRAGMA AUTONOMOUS_TRANSACTION; BEGIN INSERT INTO AT_LOG VALUES (8); "
         "COMMIT; END; BEGIN LOG_IT; INSERT INTO AT_LOG VALUES (9); END;");
    exec("ROLLBACK");
    EXPECT_EQ(query(*other, "SELECT MAX(N), COUNT(*) FROM AT_LOG"), (Rows{{"8", "4"}}));
}
