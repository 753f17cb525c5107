// BULK COLLECT in PL/SQL: SELECT ... BULK COLLECT INTO and FETCH ... BULK COLLECT INTO ...
// LIMIT n into collections (nested tables, VARRAYs, associative arrays indexed from 1) of
// values or records, read back by element, COUNT, FIRST, LAST and EXISTS; the errors as the
// server gives them.

#include "EngineTestSupport.h"

using namespace zelvar::embedded;
using zelvar::test::Rows;

using EnginePlsqlBulkCollect = zelvar::test::EngineFixture;

TEST_F(EnginePlsqlBulkCollect, IntoCollectionsOfValuesAndRecords)
{
    exec("CREATE OR REPLACE PACKAGE BK_PKG IS\n  TYPE NAMES IS TABLE OF VARCHAR2(30);\nEND;");
    const struct {
        const char* block;
        const char* result;
    } programs[] = {
        // one column into a nested table; COUNT, FIRST, LAST, an element by an expression
        {"DECLARE\n  TYPE NUMS IS TABLE OF NUMBER;\n  S NUMS;\nBEGIN\n"
         "  SELECT SAL BULK COLLECT INTO S FROM EMP WHERE DEPTNO = 10 ORDER BY SAL;\n"
         "  :R := S.COUNT || ':' || S.FIRST || ':' || S(S.LAST) || ':' || S(S.FIRST + 1) || ':' || SQL%ROWCOUNT;\n"
         "END;",
         "3:1:5000:2450:3"},
        // two columns into two collections, walked by a loop
        {"DECLARE\n  TYPE NAMES IS TABLE OF VARCHAR2(10) INDEX BY PLS_INTEGER;\n"
         "  TYPE NUMS IS VARRAY(20) OF NUMBER;\n  N NAMES;\n  S NUMS;\n  T VARCHAR2(200);\nBEGIN\n"
         "  SELECT ENAME, SAL BULK COLLECT INTO N, S FROM EMP WHERE DEPTNO = 10 ORDER BY ENAME;\n"
         "  FOR I IN 1 .. N.COUNT LOOP\n    T := T || N(I) || '=' || S(I) || ',';\n  END LOOP;\n  :R := T;\nEND;",
         "CLARK=2450,KING=5000,MILLER=1300,"},
        // whole rows into a collection of records
        {"DECLARE\n  TYPE EMPS IS TABLE OF EMP%ROWTYPE;\n  E EMPS;\nBEGIN\n"
         "  SELECT * BULK COLLECT INTO E FROM EMP WHERE DEPTNO = 10 ORDER BY EMPNO;\n"
         "  :R := E(2).ENAME || E.COUNT || CASE WHEN E.EXISTS(3) AND NOT E.EXISTS(4) THEN 'ok' END;\nEND;",
         "KING3ok"},
        // no rows: an empty collection, no NO_DATA_FOUND; former elements are gone
        {"DECLARE\n  TYPE NUMS IS TABLE OF NUMBER;\n  S NUMS := NUMS(1, 2);\nBEGIN\n"
         "  SELECT SAL BULK COLLECT INTO S FROM EMP WHERE 1 = 0;\n"
         "  :R := S.COUNT || ':' || NVL(TO_CHAR(S.FIRST), 'null');\nEND;",
         "0:null"},
        // an explicit cursor fetched in batches of two
        {"DECLARE\n  CURSOR C IS SELECT ENAME FROM EMP WHERE DEPTNO = 20 ORDER BY ENAME;\n"
         "  TYPE NAMES IS TABLE OF VARCHAR2(10);\n  N NAMES;\n  T VARCHAR2(200);\nBEGIN\n  OPEN C;\n  LOOP\n"
         "    FETCH C BULK COLLECT INTO N LIMIT 2;\n    T := T || N.COUNT || ',';\n"
         "    EXIT WHEN C%NOTFOUND;\n  END LOOP;\n  :R := T || C%ROWCOUNT || ':' || N(1);\n  CLOSE C;\nEND;",
         "2,2,1,5:SMITH"},
        // a cursor variable fetched whole, into a collection type of a package
        {"DECLARE\n  C SYS_REFCURSOR;\n  N BK_PKG.NAMES;\nBEGIN\n"
         "  OPEN C FOR SELECT DNAME FROM DEPT ORDER BY DEPTNO;\n  FETCH C BULK COLLECT INTO N;\n"
         "  :R := N(4) || N.COUNT || CASE WHEN C%FOUND THEN '+' END;\n  CLOSE C;\nEND;",
         "OPERATIONS4+"},
        // the constructor, an element set, the next element of an associative array
        {"DECLARE\n  TYPE T IS TABLE OF VARCHAR2(10);\n  V T := T('a', 'b');\n"
         "  TYPE A IS TABLE OF NUMBER INDEX BY BINARY_INTEGER;\n  X A;\nBEGIN\n"
         "  V(2) := 'c';\n  X(1) := 5;\n  X(2) := '6';\n  :R := V(1) || V(2) || V.COUNT || ':' || (X(1) + X(2));\nEND;",
         "ac2:11"},
    };
    for (const auto& p : programs)
        EXPECT_EQ(blockResult(p.block), p.result) << p.block;
    // in a stored procedure, which compiles VALID
    exec("CREATE OR REPLACE PROCEDURE BK_TOTAL(D IN NUMBER, T OUT NUMBER) IS\n  TYPE NUMS IS TABLE OF NUMBER;\n"
         "  S NUMS;\nBEGIN\n  SELECT SAL BULK COLLECT INTO S FROM EMP WHERE DEPTNO = D;\n  T := 0;\n"
         "  FOR I IN 1 .. S.COUNT LOOP\n    T := T + S(I);\n  END LOOP;\nEND;");
    EXPECT_EQ(query("SELECT STATUS FROM USER_OBJECTS WHERE OBJECT_NAME = 'BK_TOTAL'"), (Rows{{"VALID"}}));
    EXPECT_EQ(blockResult("DECLARE N NUMBER; BEGIN BK_TOTAL(10, N); :R := N; END;"), "8750");
}

TEST_F(EnginePlsqlBulkCollect, ErrorsAsTheServerGivesThem)
{
    const struct {
        const char* block;
        int code;
        const char* text;
    } cases[] = {
        {"DECLARE TYPE T IS TABLE OF NUMBER; V T := T(); N NUMBER; BEGIN N := V(1); END;", 6533,
         "ORA-06533: Subscript beyond count"},
        {"DECLARE TYPE T IS TABLE OF NUMBER; V T := T(1); BEGIN V(2) := 3; END;", 6533,
         "ORA-06533: Subscript beyond count"},
        {"DECLARE TYPE T IS TABLE OF NUMBER INDEX BY PLS_INTEGER; V T; N NUMBER; BEGIN N := V(1); END;", 1403,
         "ORA-01403: no data found"},
        {"DECLARE TYPE T IS TABLE OF NUMBER INDEX BY PLS_INTEGER; V T; BEGIN V(5) := 1; END;", 3001,
         "ORA-03001: unimplemented feature"},
        {"DECLARE R EMP%ROWTYPE; BEGIN SELECT * BULK COLLECT INTO R FROM EMP; END;", 6550, "PLS-00497"},
        {"DECLARE TYPE T IS TABLE OF NUMBER; A T; B T; C T; BEGIN SELECT EMPNO, SAL BULK COLLECT INTO A, B, C "
         "FROM EMP; END;",
         947, "ORA-00947"},
        {"DECLARE CURSOR C IS SELECT 1 FROM DUAL; TYPE T IS TABLE OF NUMBER; V T; BEGIN OPEN C; FETCH C BULK "
         "COLLECT INTO V LIMIT 0; END;",
         6502, "ORA-06502"},
        {"DECLARE C SYS_REFCURSOR; TYPE T IS TABLE OF NUMBER; V T; BEGIN FETCH C BULK COLLECT INTO V; END;", 1001,
         "ORA-01001: invalid cursor"},
        {"DECLARE TYPE T IS TABLE OF NUMBER; V T; N NUMBER; BEGIN SELECT SAL BULK COLLECT INTO V FROM EMP; "
         "N := V.NEXT(1); END;",
         6550, "PLS-00302"},
    };
    for (const auto& c : cases) {
        const OraError e = errorOf(c.block);
        EXPECT_EQ(e.code, c.code) << c.block << "\n" << e.message;
        EXPECT_NE(e.message.find(c.text), std::string::npos) << c.block << "\n" << e.message;
    }
}
