// Cursor variables in PL/SQL: SYS_REFCURSOR and REF CURSOR types of a block or a package,
// opened for a query or a text with binds, fetched with their attributes, closed, and handed
// out of a stored procedure through an OUT parameter; the errors as the server gives them.

#include "EngineTestSupport.h"

using namespace zelvar::embedded;
using zelvar::test::Rows;

class EnginePlsqlCursorVariables : public zelvar::test::EngineFixture {
protected:
    std::string status(const std::string& name, const std::string& type)
    {
        const Rows r = query("SELECT STATUS FROM USER_OBJECTS WHERE OBJECT_NAME = :1 AND OBJECT_TYPE = :2",
                             {Value::text(name), Value::text(type)});
        return r.empty() ? "" : r[0][0];
    }
};

TEST_F(EnginePlsqlCursorVariables, OpenFetchAttributesAndClose)
{
    const struct {
        const char* block;
        const char* result;
    } programs[] = {
        // SYS_REFCURSOR on a static query: the loop, %ROWCOUNT, %ISOPEN before and after CLOSE
        {"DECLARE\n  C SYS_REFCURSOR;\n  V NUMBER;\n  S NUMBER := 0;\n  O VARCHAR2(10);\nBEGIN\n"
         "  IF NOT C%ISOPEN THEN O := 'shut,'; END IF;\n"
         "  OPEN C FOR SELECT SAL FROM EMP WHERE DEPTNO = 10 ORDER BY EMPNO;\n"
         "  LOOP\n    FETCH C INTO V;\n    EXIT WHEN C%NOTFOUND;\n    S := S + V;\n  END LOOP;\n"
         "  IF C%ISOPEN THEN O := O || 'open'; END IF;\n"
         "  :R := S || '/' || C%ROWCOUNT || '/' || O;\n  CLOSE C;\n"
         "  IF NOT C%ISOPEN THEN :R := :R || ',shut'; END IF;\nEND;",
         "8750/3/shut,open,shut"},
        // a REF CURSOR type of the block, opened for a text with binds
        {"DECLARE\n  TYPE EMP_CUR IS REF CURSOR;\n  C EMP_CUR;\n  N VARCHAR2(20);\n  T VARCHAR2(200);\nBEGIN\n"
         "  OPEN C FOR 'SELECT ENAME FROM EMP WHERE DEPTNO = :D AND SAL > :S ORDER BY ENAME' USING 20, 2000;\n"
         "  LOOP\n    FETCH C INTO N;\n    EXIT WHEN C%NOTFOUND;\n    T := T || N || ',';\n  END LOOP;\n"
         "  CLOSE C;\n  :R := T;\nEND;",
         "FORD,JONES,SCOTT,"},
        // a typed REF CURSOR into a record; the text in a variable; %FOUND before any fetch is NULL
        {"DECLARE\n  TYPE EMP_CUR IS REF CURSOR RETURN EMP%ROWTYPE;\n  C EMP_CUR;\n  R EMP%ROWTYPE;\n"
         "  Q VARCHAR2(100) := 'SELECT * FROM EMP WHERE EMPNO = :E';\nBEGIN\n"
         "  OPEN C FOR Q USING IN 7839;\n"
         "  :R := NVL(TO_CHAR(CASE WHEN C%FOUND THEN 1 END), 'null') || ',';\n"
         "  FETCH C INTO R;\n  :R := :R || R.ENAME || ',' || R.JOB;\n  CLOSE C;\nEND;",
         "null,KING,PRESIDENT"},
        // opening an open cursor variable reopens it; another variable given it shares it
        {"DECLARE\n  C SYS_REFCURSOR;\n  D SYS_REFCURSOR;\n  A NUMBER;\n  B NUMBER;\nBEGIN\n"
         "  OPEN C FOR SELECT 1 FROM DUAL UNION ALL SELECT 2 FROM DUAL;\n  FETCH C INTO A;\n"
         "  OPEN C FOR SELECT 5 FROM DUAL UNION ALL SELECT 6 FROM DUAL;\n  D := C;\n"
         "  FETCH D INTO A;\n  FETCH C INTO B;\n  CLOSE D;\n"
         "  :R := A || B || CASE WHEN C%ISOPEN THEN 'open' ELSE 'shut' END;\nEND;",
         "56shut"},
        // the exhausted cursor leaves the INTO variables as they were
        {"DECLARE\n  C SYS_REFCURSOR;\n  V NUMBER := 7;\nBEGIN\n"
         "  OPEN C FOR SELECT 1 FROM DUAL WHERE 1 = 0;\n  FETCH C INTO V;\n"
         "  :R := V || CASE WHEN C%NOTFOUND THEN ' none' END || ' ' || C%ROWCOUNT;\n  CLOSE C;\nEND;",
         "7 none 0"},
        // INVALID_CURSOR catches the fetch from a closed cursor variable
        {"DECLARE\n  C SYS_REFCURSOR;\n  V NUMBER;\nBEGIN\n  OPEN C FOR SELECT 1 FROM DUAL;\n  CLOSE C;\n"
         "  FETCH C INTO V;\nEXCEPTION WHEN INVALID_CURSOR THEN :R := SQLCODE;\nEND;",
         "-1001"},
    };
    for (const auto& p : programs)
        EXPECT_EQ(blockResult(p.block), p.result) << p.block;
}

TEST_F(EnginePlsqlCursorVariables, ErrorsAsTheServerGivesThem)
{
    const struct {
        const char* block;
        int code;
        const char* text;
    } cases[] = {
        {"DECLARE C SYS_REFCURSOR; V NUMBER; BEGIN OPEN C FOR SELECT 1 FROM DUAL; CLOSE C; FETCH C INTO V; END;",
         1001, "ORA-01001: invalid cursor"},
        {"DECLARE C SYS_REFCURSOR; V NUMBER; BEGIN FETCH C INTO V; END;", 1001, "ORA-01001: invalid cursor"},
        {"DECLARE C SYS_REFCURSOR; BEGIN CLOSE C; END;", 1001, "ORA-01001: invalid cursor"},
        {"DECLARE C SYS_REFCURSOR; BEGIN OPEN C FOR SELECT 1 FROM DUAL; CLOSE C; CLOSE C; END;", 1001,
         "ORA-01001: invalid cursor"},
        {"DECLARE C SYS_REFCURSOR; N NUMBER; BEGIN IF C%FOUND THEN N := 1; END IF; END;", 1001,
         "ORA-01001: invalid cursor"},
        {"DECLARE C SYS_REFCURSOR; BEGIN OPEN C FOR 'SELECT * FROM NO_SUCH_TABLE'; END;", 942, "ORA-00942"},
        {"DECLARE C SYS_REFCURSOR; BEGIN OPEN C FOR 'SELECT :A FROM DUAL'; END;", 1008, "ORA-01008"},
        {"DECLARE C SYS_REFCURSOR; BEGIN OPEN C FOR 'SELECT 1 FROM DUAL' USING 5; END;", 1006, "ORA-01006"},
        {"DECLARE N NUMBER; BEGIN OPEN N FOR SELECT 1 FROM DUAL; END;", 6550, "PLS-00382"},
        {"BEGIN OPEN NO_SUCH_CURSOR FOR SELECT 1 FROM DUAL; END;", 6550, "PLS-00201"},
        {"DECLARE C SYS_REFCURSOR; A NUMBER; B NUMBER; BEGIN OPEN C FOR SELECT 1 FROM DUAL; FETCH C INTO A, B; "
         "END;",
         6504, "ORA-06504"},
    };
    for (const auto& c : cases) {
        const OraError e = errorOf(c.block);
        EXPECT_EQ(e.code, c.code) << c.block << "\n" << e.message;
        EXPECT_NE(e.message.find(c.text), std::string::npos) << c.block << "\n" << e.message;
    }
}

TEST_F(EnginePlsqlCursorVariables, AStoredProcedureHandsItsCursorOut)
{
    exec("CREATE OR REPLACE PACKAGE CV_PKG IS\n  TYPE EMP_CUR IS REF CURSOR;\n"
         "  PROCEDURE BY_DEPT(D IN NUMBER, C OUT EMP_CUR);\nEND;");
    exec("CREATE OR REPLACE PACKAGE BODY CV_PKG IS\n  PROCEDURE BY_DEPT(D IN NUMBER, C OUT EMP_CUR) IS\n  BEGIN\n"
         "    OPEN C FOR SELECT ENAME FROM EMP WHERE DEPTNO = D ORDER BY ENAME;\n  END;\nEND;");
    exec("CREATE OR REPLACE PROCEDURE CV_OPEN(Q IN VARCHAR2, C OUT SYS_REFCURSOR) IS\nBEGIN\n"
         "  OPEN C FOR Q;\nEND;");
    EXPECT_EQ(status("CV_PKG", "PACKAGE"), "VALID");
    EXPECT_EQ(status("CV_PKG", "PACKAGE BODY"), "VALID");
    EXPECT_EQ(status("CV_OPEN", "PROCEDURE"), "VALID");
    EXPECT_EQ(blockResult("DECLARE\n  C CV_PKG.EMP_CUR;\n  N VARCHAR2(20);\n  T VARCHAR2(200);\nBEGIN\n"
                     "  CV_PKG.BY_DEPT(10, C);\n  LOOP\n    FETCH C INTO N;\n    EXIT WHEN C%NOTFOUND;\n"
                     "    T := T || N || ',';\n  END LOOP;\n  CLOSE C;\n  :R := T;\nEND;"),
              "CLARK,KING,MILLER,");
    EXPECT_EQ(blockResult("DECLARE\n  C SYS_REFCURSOR;\n  N NUMBER;\nBEGIN\n"
                     "  CV_OPEN('SELECT COUNT(*) FROM DEPT', C);\n  FETCH C INTO N;\n  :R := N || '/' || C%ROWCOUNT;\n"
                     "  CLOSE C;\nEND;"),
              "4/1");
    // a client's bind cannot take a cursor variable (no statement handle is bound)
    for (const char* call : {"BEGIN CV_OPEN('SELECT 1 FROM DUAL', :C); END;", "BEGIN CV_PKG.BY_DEPT(10, :C); END;"}) {
        auto st = app->prepare(call);
        st->bind("C", Value::null());
        try {
            st->execute();
            ADD_FAILURE() << call << " ran";
        } catch (const OraError& e) {
            EXPECT_EQ(e.code, 3115) << call << "\n" << e.message;
        }
    }
    EXPECT_NE(errorOf("DECLARE V VARCHAR2(100); BEGIN CV_OPEN('SELECT 1 FROM DUAL', V); END;").message.find(
                  "PLS-00306"),
              std::string::npos);
    // the cursor a procedure opened is gone once the run that held it ended
    const OraError e = errorOf("DECLARE C SYS_REFCURSOR; N NUMBER; BEGIN FETCH C INTO N; END;");
    EXPECT_EQ(e.code, 1001) << e.message;
}
