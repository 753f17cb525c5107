// The compile check of stored units (errors with line and position in ALL_ERRORS, the
// unit's status) and the parts of PL/SQL that stored code commonly holds.

#include "EngineTestSupport.h"

using namespace zelvar::embedded;
using zelvar::test::Rows;

class EnginePlsqlCompile : public zelvar::test::EngineFixture {
protected:
    // Creates the unit; returns its status and its errors as "line/position text".
    std::pair<std::string, std::vector<std::string>> compile(const std::string& source, const std::string& name,
                                                             const std::string& type)
    {
        bool info = false;
        OraError err(0, "");
        app->prepare("CREATE OR REPLACE " + source)->execute(&info, &err);
        const Rows status = query("SELECT STATUS FROM USER_OBJECTS WHERE OBJECT_NAME = :1 AND OBJECT_TYPE = :2",
                                  {Value::text(name), Value::text(type)});
        std::vector<std::string> errors;
        for (const auto& r : query("SELECT LINE, POSITION, TEXT FROM USER_ERRORS WHERE NAME = :1 AND TYPE = :2 "
                                   "ORDER BY SEQUENCE",
                                   {Value::text(name), Value::text(type)}))
            errors.push_back(r[0] + "/" + r[1] + " " + r[2]);
        // the success with information goes with the errors
        EXPECT_EQ(info, !errors.empty()) << source;
        if (info) EXPECT_EQ(err.code, 24344);
        return {status.empty() ? "" : status[0][0], errors};
    }
    // Runs a block binding :R; returns R's value as text.
    std::string result(const std::string& block)
    {
        auto st = app->prepare(block);
        st->bind("R", Value::null());
        st->execute();
        return zelvar::test::cellText(st->outValue("R"));
    }
};

TEST_F(EnginePlsqlCompile, ErrorsWithLineAndPosition)
{
    // each error as Oracle's compiler reports it: the first syntax error where the parser stops,
    // every unresolved name with the line that ignores its statement
    const struct {
        const char* source;
        std::vector<std::string> errors; // prefixes of "line/position text", in order
    } cases[] = {
        {"PROCEDURE CK_P IS\n  N NUMBER;\nBEGIN\n  N := 1\n  N := 2;\nEND;",
         {"5/3 PLS-00103: Encountered the symbol \"N\" when expecting one of the following: * & = - + ;"}},
        {"PROCEDURE CK_P(N NUMBER) IS\nBEGIN\n  IF N > 1\n    NULL;\n  END IF;\nEND;",
         {"4/5 PLS-00103: Encountered the symbol \"NULL\" when expecting one of the following: * & - + / at mod "
          "remainder rem then"}},
        {"PROCEDURE CK_P IS\nBEGIN\n  FOR I IN 1 .. 3 LOOP\n    NULL;\n  END LOPP;\nEND;",
         {"5/7 PLS-00103: Encountered the symbol \"LOPP\" when expecting one of the following: loop"}},
        {"PROCEDURE CK_P(N NUMBER) IS\nBEGIN\n  IF N = 1 THEN\n    NULL;\n  ELSEIF N = 2 THEN\n    NULL;\n  END "
         "IF;\nEND;",
         {"5/10 PLS-00103: Encountered the symbol \"N\" when expecting one of the following: := . ( @ % ;"}},
        {"PROCEDURE CK_P IS\nBEGN\n  NULL;\nEND;", {"3/3 PLS-00103: Encountered the symbol \"NULL\""}},
        {"PROCEDURE CK_P IS\nBEGIN\n  IF 1 = 1 THEN\n    NULL;\n  END;\nEND;",
         {"5/6 PLS-00103: Encountered the symbol \";\" when expecting one of the following: if"}},
        {"PROCEDURE CK_P IS\nBEGIN\n  NULL;\n", {"3/8 PLS-00103: Encountered the symbol \"end-of-file\""}},
        {"PROCEDURE CK_P IS\nBEGIN\nEND;", {"3/1 PLS-00103: Encountered the symbol \"END\""}},
        {"PROCEDURE CK_P IS\n  N NUMBER;\nBEGIN\n  SELECT COUNT(*) INTO N FROM CK_NONE;\nEND;",
         {"4/31 PL/SQL: ORA-00942: table or view does not exist", "4/3 PL/SQL: SQL Statement ignored"}},
        // two errors, each with its statement
        {"PROCEDURE CK_P IS\n  N NUMBER;\nBEGIN\n  V_COUNT := 1;\n  DELETE FROM CK_NONE WHERE 1 = 0;\n  N := "
         "N_MISSING + 1;\nEND;",
         {"4/3 PLS-00201: identifier 'V_COUNT' must be declared", "4/3 PL/SQL: Statement ignored",
          "5/15 PL/SQL: ORA-00942: table or view does not exist", "5/3 PL/SQL: SQL Statement ignored",
          "6/8 PLS-00201: identifier 'N_MISSING' must be declared", "6/3 PL/SQL: Statement ignored"}},
        {"PROCEDURE CK_P IS\nBEGIN\n  NO_SUCH_PROC(1);\n  CK_PKG_NONE.RUN;\nEND;",
         {"3/3 PLS-00201: identifier 'NO_SUCH_PROC' must be declared", "3/3 PL/SQL: Statement ignored",
          "4/3 PLS-00201: identifier 'CK_PKG_NONE.RUN' must be declared", "4/3 PL/SQL: Statement ignored"}},
        {"PROCEDURE CK_P IS\n  V NUMBR;\n  W EMP.NO_COL%TYPE;\nBEGIN\n  NULL;\nEND;",
         {"2/5 PLS-00201: identifier 'NUMBR' must be declared", "2/3 PL/SQL: Item ignored",
          "3/9 PLS-00302: component 'NO_COL' must be declared", "3/3 PL/SQL: Item ignored"}},
        {"PROCEDURE CK_P IS\n  N NUMBER;\nBEGIN\n  SELECT COUNT(*) INTO M FROM EMP;\n  SELECT 1 FROM DUAL;\nEND;",
         {"4/24 PLS-00201: identifier 'M' must be declared", "4/3 PL/SQL: Statement ignored",
          "5/3 PLS-00428: an INTO clause is expected in this SELECT statement"}},
        {"PROCEDURE CK_P IS\nBEGIN\n  RAISE NO_SUCH_ERROR;\nEXCEPTION\n  WHEN OTHER_ERROR THEN NULL;\nEND;",
         {"3/9 PLS-00201: identifier 'NO_SUCH_ERROR' must be declared", "3/3 PL/SQL: Statement ignored",
          "5/8 PLS-00201: identifier 'OTHER_ERROR' must be declared"}},
        // positions count characters, not bytes
        {"PROCEDURE CK_P IS\nBEGIN\n  DBMS_OUTPUT.PUT_LINE('日本語'); X := 1;\nEND;",
         {"3/32 PLS-00201: identifier 'X' must be declared", "3/32 PL/SQL: Statement ignored"}},
    };
    for (const auto& c : cases) {
        auto [status, errors] = compile(c.source, "CK_P", "PROCEDURE");
        EXPECT_EQ(status, "INVALID") << c.source;
        ASSERT_EQ(errors.size(), c.errors.size()) << c.source << "\n-> " << (errors.empty() ? "" : errors[0]);
        for (size_t k = 0; k < errors.size(); ++k)
            EXPECT_EQ(errors[k].rfind(c.errors[k], 0), 0u) << c.source << "\n-> " << errors[k];
    }
}

TEST_F(EnginePlsqlCompile, EachKindOfUnitCompiles)
{
    const struct {
        const char* source;
        const char* name;
        const char* type;
    } units[] = {
        {"PROCEDURE CK_PROC(P_DEPT IN NUMBER, P_TOTAL OUT NUMBER, P_NOTE IN OUT VARCHAR2) AUTHID DEFINER IS\n"
         "  CURSOR C_EMP(D NUMBER) IS SELECT ENAME, SAL FROM EMP WHERE DEPTNO = D;\n"
         "  R C_EMP%ROWTYPE;\n  V_SAL EMP.SAL%TYPE := 0;\n  TYPE T_LIST IS TABLE OF VARCHAR2(30) INDEX BY "
         "PLS_INTEGER;\n  E_NONE EXCEPTION;\n"
         "  FUNCTION TWICE(N NUMBER) RETURN NUMBER IS BEGIN RETURN N * 2; END TWICE;\n"
         "BEGIN\n  <<outer>>\n  OPEN C_EMP(P_DEPT);\n  LOOP\n    FETCH C_EMP INTO R;\n    EXIT WHEN "
         "C_EMP%NOTFOUND;\n"
         "    V_SAL := V_SAL + NVL(R.SAL, 0);\n  END LOOP;\n  CLOSE C_EMP;\n"
         "  FOR X IN (SELECT DNAME FROM DEPT WHERE DEPTNO = P_DEPT) LOOP P_NOTE := P_NOTE || X.DNAME; END LOOP;\n"
         "  CASE WHEN V_SAL > ALL (1, 2) THEN P_TOTAL := TWICE(V_SAL) / 2; ELSE P_TOTAL := 0; END CASE;\n"
         "  IF SQL%ROWCOUNT = 0 AND P_NOTE IS NOT NULL AND P_DEPT NOT IN (1, 2) AND P_NOTE LIKE 'A%' THEN\n"
         "    RAISE E_NONE;\n  ELSIF P_DEPT BETWEEN 1 AND 5 THEN\n    RAISE_APPLICATION_ERROR(-20001, 'x');\n"
         "  END IF;\n  UPDATE EMP SET SAL = SAL WHERE DEPTNO = P_DEPT RETURNING COUNT(*) INTO V_SAL;\n"
         "  EXECUTE IMMEDIATE 'SELECT 1 FROM DUAL' INTO V_SAL;\n"
         "EXCEPTION\n  WHEN E_NONE OR NO_DATA_FOUND THEN NULL;\n  WHEN OTHERS THEN RAISE;\nEND CK_PROC;",
         "CK_PROC", "PROCEDURE"},
        {"FUNCTION CK_FUNC(N IN NUMBER DEFAULT 1) RETURN VARCHAR2 DETERMINISTIC IS\nBEGIN\n"
         "  RETURN CASE WHEN N > 0 THEN TO_CHAR(SYSDATE, 'YYYY') ELSE USER END;\nEND;",
         "CK_FUNC", "FUNCTION"},
        {"PACKAGE CK_PKG AS\n  G_COUNT NUMBER := 0;\n  C_LIMIT CONSTANT NUMBER := 10;\n  TYPE T_REC IS RECORD (A "
         "NUMBER, B VARCHAR2(10));\n  PROCEDURE RUN(P T_REC);\n"
         "  FUNCTION NEXT_ID RETURN NUMBER;\nEND CK_PKG;",
         "CK_PKG", "PACKAGE"},
        {"PACKAGE BODY CK_PKG AS\n  PROCEDURE RUN(P T_REC) IS\n  BEGIN\n    G_COUNT := G_COUNT + P.A;\n"
         "    DBMS_OUTPUT.PUT_LINE(P.B || C_LIMIT);\n  END RUN;\n"
         "  FUNCTION NEXT_ID RETURN NUMBER IS\n    N NUMBER;\n  BEGIN\n    SELECT ORDER_SEQ.NEXTVAL INTO N FROM "
         "DUAL;\n    RETURN N + CK_FUNC;\n  END;\nBEGIN\n  G_COUNT := 0;\nEND CK_PKG;",
         "CK_PKG", "PACKAGE BODY"},
        {"TYPE CK_TYPE AS OBJECT (A NUMBER, MEMBER FUNCTION DOUBLED RETURN NUMBER);", "CK_TYPE", "TYPE"},
        {"TYPE BODY CK_TYPE AS\n  MEMBER FUNCTION DOUBLED RETURN NUMBER IS\n  BEGIN\n    RETURN A * 2;\n  "
         "END;\nEND;",
         "CK_TYPE", "TYPE BODY"},
        {"TRIGGER CK_TRG BEFORE INSERT OR UPDATE ON DEPT FOR EACH ROW\nDECLARE\n  N NUMBER;\nBEGIN\n"
         "  IF INSERTING THEN :NEW.LOC := UPPER(:NEW.LOC); END IF;\n  N := CK_PKG.G_COUNT;\nEND;",
         "CK_TRG", "TRIGGER"},
    };
    for (const auto& u : units) {
        auto [status, errors] = compile(u.source, u.name, u.type);
        EXPECT_EQ(status, "VALID") << u.source << "\n-> " << (errors.empty() ? "" : errors[0]);
    }
    // a body's member that its package does not declare, or a name neither declares
    auto [status, errors] =
        compile("PACKAGE BODY CK_PKG AS\n  PROCEDURE RUN(P T_REC) IS BEGIN G_CUONT := 1; END;\n  FUNCTION "
                "NEXT_ID RETURN NUMBER IS BEGIN RETURN 1; END;\nEND;",
                "CK_PKG", "PACKAGE BODY");
    EXPECT_EQ(status, "INVALID");
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors[0], "2/35 PLS-00201: identifier 'G_CUONT' must be declared");
}

TEST_F(EnginePlsqlCompile, AlterCompileChecksAgain)
{
    exec("CREATE TABLE CK_T (A NUMBER)");
    exec("CREATE OR REPLACE PROCEDURE CK_USE IS N NUMBER; BEGIN SELECT COUNT(*) INTO N FROM CK_T; END;");
    exec("CREATE OR REPLACE VIEW CK_V AS SELECT A FROM CK_T");
    auto status = [&](const char* name) {
        return query("SELECT STATUS FROM USER_OBJECTS WHERE OBJECT_NAME = :1", {Value::text(name)});
    };
    EXPECT_EQ(status("CK_USE"), (Rows{{"VALID"}}));
    exec("DROP TABLE CK_T");
    for (const char* sql : {"ALTER PROCEDURE CK_USE COMPILE", "ALTER VIEW CK_V COMPILE"}) {
        bool info = false;
        OraError err(0, "");
        app->prepare(sql)->execute(&info, &err);
        EXPECT_TRUE(info) << sql;
        EXPECT_EQ(err.code, 24344) << sql;
    }
    EXPECT_EQ(status("CK_USE"), (Rows{{"INVALID"}}));
    EXPECT_EQ(status("CK_V"), (Rows{{"INVALID"}}));
    EXPECT_EQ(query("SELECT LINE, POSITION, TEXT FROM USER_ERRORS WHERE NAME = 'CK_USE' ORDER BY SEQUENCE"),
              (Rows{{"1", "65", "PL/SQL: ORA-00942: table or view does not exist"},
                    {"1", "37", "PL/SQL: SQL Statement ignored"}}));
    exec("CREATE TABLE CK_T (A NUMBER)");
    exec("ALTER PROCEDURE CK_USE COMPILE");
    EXPECT_EQ(status("CK_USE"), (Rows{{"VALID"}}));
    EXPECT_EQ(query("SELECT COUNT(*) FROM USER_ERRORS WHERE NAME = 'CK_USE'"), (Rows{{"0"}}));
}

TEST_F(EnginePlsqlCompile, WhatStoredCodeCommonlyHoldsRuns)
{
    exec("CREATE OR REPLACE PACKAGE CK_OVER IS\n  FUNCTION KIND(X NUMBER) RETURN VARCHAR2;\n  FUNCTION KIND(X "
         "VARCHAR2) RETURN VARCHAR2;\n  FUNCTION KIND(X DATE) RETURN VARCHAR2;\nEND;");
    exec("CREATE OR REPLACE PACKAGE BODY CK_OVER IS\n"
         "  FUNCTION KIND(X NUMBER) RETURN VARCHAR2 IS BEGIN RETURN 'number'; END;\n"
         "  FUNCTION KIND(X VARCHAR2) RETURN VARCHAR2 IS BEGIN RETURN 'text'; END;\n"
         "  FUNCTION KIND(X DATE) RETURN VARCHAR2 IS BEGIN RETURN 'date'; END;\nEND;");
    exec("CREATE OR REPLACE FUNCTION CK_NOW RETURN NUMBER IS BEGIN RETURN 42; END;");
    exec("CREATE OR REPLACE PROCEDURE CK_ADD(A IN NUMBER, B IN OUT NUMBER) IS BEGIN B := A + B; END;");
    const struct {
        const char* block;
        const char* result;
    } programs[] = {
        // explicit cursors and their attributes
        {"DECLARE\n  CURSOR C IS SELECT SAL FROM EMP WHERE DEPTNO = 10 ORDER BY EMPNO;\n  S NUMBER := 0; V "
         "NUMBER;\n"
         "BEGIN\n  OPEN C;\n  LOOP\n    FETCH C INTO V;\n    EXIT WHEN C%NOTFOUND;\n    S := S + V;\n  END "
         "LOOP;\n"
         "  :R := S || '/' || C%ROWCOUNT;\n  CLOSE C;\nEND;",
         "8750/3"},
        {"DECLARE\n  CURSOR C(D NUMBER, J VARCHAR2 := 'CLERK') IS SELECT ENAME FROM EMP WHERE DEPTNO = D AND JOB = "
         "J;\n"
         "  R C%ROWTYPE;\nBEGIN\n  OPEN C(20);\n  FETCH C INTO R;\n  :R := R.ENAME || CASE WHEN C%FOUND THEN "
         "'+' END;\n  CLOSE C;\nEND;",
         "SMITH+"},
        {"DECLARE\n  CURSOR C IS SELECT 1 FROM DUAL;\nBEGIN\n  OPEN C;\n  OPEN C;\nEXCEPTION WHEN "
         "CURSOR_ALREADY_OPEN THEN :R := 'open'; END;",
         "open"},
        // cursor FOR loops
        {"DECLARE\n  CURSOR C IS SELECT ENAME, SAL FROM EMP WHERE DEPTNO = 10 ORDER BY SAL DESC;\n  T "
         "VARCHAR2(100);\n"
         "BEGIN\n  FOR E IN C LOOP\n    T := T || E.ENAME || ',';\n    EXIT WHEN E.SAL < 2000;\n  END LOOP;\n"
         "  FOR D IN (SELECT DNAME FROM DEPT WHERE DEPTNO = 40) LOOP T := T || D.DNAME; END LOOP;\n  :R := T;\nEND;",
         "KING,CLARK,MILLER,OPERATIONS"},
        // local procedures and functions
        {"DECLARE\n  N NUMBER := 1;\n  FUNCTION SQ(X NUMBER) RETURN NUMBER IS BEGIN RETURN X * X; END;\n"
         "  PROCEDURE BUMP(X IN OUT NUMBER, BY_N NUMBER := 10) IS BEGIN X := X + BY_N; END BUMP;\n"
         "BEGIN\n  BUMP(N);\n  BUMP(X => N, BY_N => SQ(3));\n  :R := N || ':' || SQ(N);\nEND;",
         "20:400"},
        // the CASE statement
        {"DECLARE\n  G VARCHAR2(10);\nBEGIN\n  CASE 2\n    WHEN 1 THEN G := 'one';\n    WHEN 2 THEN G := 'two';\n"
         "  END CASE;\n  CASE WHEN G = 'one' THEN NULL; ELSE G := G || '!'; END CASE;\n  :R := G;\nEND;",
         "two!"},
        {"BEGIN\n  CASE 3 WHEN 1 THEN NULL; END CASE;\nEXCEPTION WHEN CASE_NOT_FOUND THEN :R := SQLCODE; END;",
         "-6592"},
        // overloads chosen by the argument's type, functions without parentheses
        {"BEGIN :R := CK_OVER.KIND(1) || CK_OVER.KIND('a') || CK_OVER.KIND(SYSDATE) || CK_OVER.KIND(X => 'b'); "
         "END;",
         "numbertextdatetext"},
        {"DECLARE N NUMBER; BEGIN N := CK_NOW; :R := N + CK_NOW; END;", "84"},
        // ANY / ALL
        {"BEGIN SELECT COUNT(*) INTO :R FROM EMP WHERE SAL > ALL (SELECT SAL FROM EMP WHERE DEPTNO = 30) AND "
         "DEPTNO = ANY (10, 20); END;",
         "4"},
        {"BEGIN SELECT COUNT(*) INTO :R FROM EMP E WHERE SAL < ANY (SELECT SAL FROM EMP X WHERE X.DEPTNO = "
         "E.DEPTNO) AND JOB <> ALL ('CLERK'); END;",
         "6"},
    };
    for (const auto& p : programs)
        EXPECT_EQ(result(p.block), p.result) << p.block;
    EXPECT_EQ(query("SELECT CK_NOW, CK_OVER.KIND(SYSDATE), CK_OVER.KIND(2) FROM DUAL"),
              (Rows{{"42", "date", "number"}}));
    // CALL with IN OUT binds and a function's result
    auto st = app->prepare("CALL CK_ADD(5, :B)");
    st->bind("B", Value::integer(10));
    st->execute();
    EXPECT_EQ(st->outValue("B").i, 15);
    st = app->prepare("CALL CK_OVER.KIND(:X) INTO :R");
    st->bind("X", Value::text("t"));
    st->bind("R", Value::null());
    st->execute();
    EXPECT_EQ(st->outValue("R").s, "text");
    EXPECT_EQ(errorOf("CALL CK_ADD").code, 6576);
}

TEST_F(EnginePlsqlCompile, OutputOfAStoredProgramReachesTheCaller)
{
    exec("CREATE OR REPLACE PROCEDURE CK_SAY(N NUMBER) IS\nBEGIN\n  FOR I IN 1 .. N LOOP\n"
         "    DBMS_OUTPUT.PUT_LINE('line ' || I);\n  END LOOP;\nEND;");
    exec("BEGIN DBMS_OUTPUT.ENABLE(NULL); END;");
    exec("BEGIN CK_SAY(2); END;");
    exec("CALL CK_SAY(1)");
    auto st = app->prepare("BEGIN DBMS_OUTPUT.GET_LINE(:L, :S); END;");
    std::vector<std::string> lines;
    for (;;) {
        st->bind("L", Value::null());
        st->bind("S", Value::null());
        st->execute();
        if (st->outValue("S").i != 0) break;
        lines.push_back(st->outValue("L").s);
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"line 1", "line 2", "line 1"}));
}

TEST_F(EnginePlsqlCompile, EverySyntaxErrorIsReported)
{
    // the reader goes on after each error at the next statement or declaration
    const struct {
        const char* source;
        const char* name;
        const char* type;
        std::vector<std::string> errors; // prefixes of "line/position text", in order
    } cases[] = {
        {"PROCEDURE CK_P IS\n  N NUMBER;\nBEGIN\n  N := 1\n  N := 2;\n  IF N > 1\n    NULL;\n  END IF;\n  N := 3\n"
         "END;",
         "CK_P",
         "PROCEDURE",
         {"5/3 PLS-00103: Encountered the symbol \"N\" when expecting one of the following: * & = - + ;",
          "7/5 PLS-00103: Encountered the symbol \"NULL\" when expecting one of the following: * & - + / at mod "
          "remainder rem then",
          "10/1 PLS-00103: Encountered the symbol \"END\" when expecting one of the following: * & = - + ;"}},
        // a declaration and a statement
        {"PROCEDURE CK_P IS\n  N NUMBER\n  M NUMBER;\nBEGIN\n  LOOP\n    M := M +;\n  END LOOP;\nEND;", "CK_P",
         "PROCEDURE",
         {"3/3 PLS-00103: Encountered the symbol \"M\" when expecting one of the following: * & = - + ;",
          "6/13 PLS-00103: Encountered the symbol \";\" when expecting one of the following: ( - + case"}},
        // each subprogram of a package body
        {"PACKAGE BODY CK_PKG IS\n  PROCEDURE A IS BEGIN NULL END;\n  PROCEDURE B IS BEGIN IF 1 = 1 THEN NULL; END; "
         "END;\nEND;",
         "CK_PKG",
         "PACKAGE BODY",
         {"2/29 PLS-00103: Encountered the symbol \"END\" when expecting one of the following: ;",
          "3/47 PLS-00103: Encountered the symbol \";\" when expecting one of the following: if"}},
        // a static UPDATE that runs into the call after it: its ";" is missing
        {"PROCEDURE CK_P IS\nBEGIN\n  UPDATE EMP SET SAL = SAL\n  DBMS_OUTPUT.PUT_LINE('x');\nEND;", "CK_P",
         "PROCEDURE",
         {"4/3 PLS-00103: Encountered the symbol \"DBMS_OUTPUT\" when expecting one of the following: . ( * @ %"}},
        {"PROCEDURE CK_P IS\nBEGIN\n  DELETE FROM EMP WHERE EMPNO = 1\n  CK_OTHER(1);\nEND;", "CK_P", "PROCEDURE",
         {"4/3 PLS-00103: Encountered the symbol \"CK_OTHER\""}},
    };
    exec("CREATE OR REPLACE PACKAGE CK_PKG IS PROCEDURE A; PROCEDURE B; END;");
    for (const auto& c : cases) {
        auto [status, errors] = compile(c.source, c.name, c.type);
        EXPECT_EQ(status, "INVALID") << c.source;
        ASSERT_EQ(errors.size(), c.errors.size()) << c.source << "\n-> " << (errors.empty() ? "" : errors[0]);
        for (size_t k = 0; k < errors.size(); ++k)
            EXPECT_EQ(errors[k].rfind(c.errors[k], 0), 0u) << c.source << "\n-> " << errors[k];
    }
}

TEST_F(EnginePlsqlCompile, AnonymousBlockShowsEveryErrorAndRunsNothing)
{
    exec("CREATE TABLE CK_RUN (N NUMBER)");
    const OraError e = errorOf("BEGIN\n  INSERT INTO CK_RUN VALUES (1);\n  IF 1 = 1\n    NULL;\n  END IF;\n  "
                               "INSERT INTO CK_RUN VALUES (2)\nEND;");
    EXPECT_EQ(e.code, 6550);
    EXPECT_EQ(e.message, "ORA-06550: line 4, column 5:\nPLS-00103: Encountered the symbol \"NULL\" when expecting "
                         "one of the following: * & - + / at mod remainder rem then <an exponent (**)> and or || "
                         "multiset\nORA-06550: line 7, column 1:\nPLS-00103: Encountered the symbol \"END\" when "
                         "expecting one of the following: ;");
    // the block was refused as a whole: its first statement did not run
    EXPECT_EQ(query("SELECT COUNT(*) FROM CK_RUN"), (Rows{{"0"}}));
    // a block that reads runs
    exec("BEGIN INSERT INTO CK_RUN VALUES (3); END;");
    EXPECT_EQ(query("SELECT N FROM CK_RUN"), (Rows{{"3"}}));
}

TEST_F(EnginePlsqlCompile, WhatTheRunnerCannotRunDoesNotCompile)
{
    // statement forms the compile check once took and the runner refuses (or runs otherwise):
    // each gives its error with its statement ignored, in a stored unit and in a block alike
    const std::string restriction = "PLS-00999: implementation restriction (may be temporary) ";
    const std::string outsideLoop = "PLS-00376: illegal EXIT/CONTINUE statement; it must appear inside a loop";
    const struct {
        const char* statement;
        std::string error;
        int column = 3;
    } cases[] = {
        {"GOTO L_END;", restriction + "GOTO"},
        {"FOR I IN 1 .. 2 LOOP CONTINUE WHEN I = 1; END LOOP;", restriction + "CONTINUE", 24},
        {"FOR I IN 1 .. 2 LOOP EXIT L_OUT WHEN I = 1; END LOOP;", restriction + "EXIT with a label", 24},
        {"FORALL I IN 1 .. 2 DELETE FROM EMP WHERE EMPNO = I;", restriction + "FORALL"},
        {"PIPE ROW (1);", restriction + "PIPE ROW"},
        {"SET TRANSACTION READ ONLY;", restriction + "SET TRANSACTION"},
        {"EXECUTE IMMEDIATE 'SELECT EMPNO FROM EMP' BULK COLLECT INTO L;",
         restriction + "EXECUTE IMMEDIATE with BULK COLLECT"},
        {"EXECUTE IMMEDIATE 'DELETE FROM EMP WHERE EMPNO = 0 RETURNING SAL INTO :1' RETURNING INTO N;",
         restriction + "EXECUTE IMMEDIATE with RETURNING"},
        {"EXECUTE IMMEDIATE 'BEGIN :1 := 2; END;' USING OUT N;", restriction + "EXECUTE IMMEDIATE with OUT binds"},
        // an EXIT outside a loop ended the run with an internal error
        {"EXIT;", outsideLoop},
        {"IF N = 1 THEN CONTINUE; END IF;", outsideLoop, 17},
        {"FOR I IN 1 .. 2 LOOP BEGIN EXIT WHEN I = 2; END; END LOOP;", "", 0},
        // a RAISE without a name outside a handler raised an error without a text
        {"RAISE;", "PLS-00367: a RAISE statement with no exception name must be inside an exception handler"},
        {"BEGIN NULL; EXCEPTION WHEN OTHERS THEN BEGIN RAISE; END; END;", "", 0},
    };
    const std::string declarations = "\n  N NUMBER;\n  TYPE T_LIST IS TABLE OF NUMBER;\n  L T_LIST;\n";
    for (const auto& c : cases) {
        const std::string text = std::string(c.statement);
        const std::string place = "6/" + std::to_string(c.column) + " ";
        const std::string line = "ORA-06550: line 6, column " + std::to_string(c.column) + ":\n";
        auto [status, errors] =
            compile("PROCEDURE CK_P IS" + declarations + "BEGIN\n  " + text + "\nEND;", "CK_P", "PROCEDURE");
        const OraError e = errorOf("DECLARE" + declarations + "BEGIN\n  " + text + "\nEND;");
        if (c.error.empty()) { // an EXIT inside a loop, a RAISE inside a handler stay as they were
            EXPECT_EQ(status, "VALID") << text;
            EXPECT_EQ(e.code, 0) << text << "\n" << e.message;
            continue;
        }
        EXPECT_EQ(status, "INVALID") << text;
        EXPECT_EQ(errors, (std::vector<std::string>{place + c.error, place + "PL/SQL: Statement ignored"})) << text;
        EXPECT_EQ(e.code, 6550) << text;
        EXPECT_EQ(e.message, line + c.error + "\n" + line + "PL/SQL: Statement ignored") << text;
    }
    // the collection methods it has not: the component is missing, as the runner says; those it
    // has compile
    auto [status, errors] = compile("PROCEDURE CK_P IS\n  TYPE T IS TABLE OF NUMBER;\n  V T := T(1, 2);\n  N "
                                    "NUMBER;\nBEGIN\n  V.EXTEND;\n  N := V.NEXT(1);\n  N := V.COUNT + V.LAST;\nEND;",
                                    "CK_P", "PROCEDURE");
    EXPECT_EQ(status, "INVALID");
    EXPECT_EQ(errors, (std::vector<std::string>{"6/5 PLS-00302: component 'EXTEND' must be declared",
                                                "6/3 PL/SQL: Statement ignored",
                                                "7/10 PLS-00302: component 'NEXT' must be declared",
                                                "7/3 PL/SQL: Statement ignored"}));
}

TEST_F(EnginePlsqlCompile, SqlStatementsOverSeveralLinesCompile)
{
    // the clauses that start a line inside a statement are no statements after it
    exec("CREATE TABLE CK_M (ID NUMBER, A NUMBER, B NUMBER)");
    const char* units[] = {
        "PROCEDURE CK_P IS\nBEGIN\n  MERGE INTO CK_M T\n  USING (SELECT 1 ID FROM DUAL) S\n  ON (T.ID = S.ID)\n"
        "  WHEN MATCHED THEN\n    UPDATE SET T.A = 1\n  WHEN NOT MATCHED THEN\n    INSERT (ID, A) VALUES (S.ID, 2);\n"
        "END;",
        "PROCEDURE CK_P IS\nBEGIN\n  INSERT INTO CK_M (ID)\n  SELECT ROW_NUMBER()\n  OVER (ORDER BY EMPNO) FROM EMP WHERE 1 = 0;\n"
        "END;",
        "PROCEDURE CK_P IS\nBEGIN\n  UPDATE CK_M\n  SET (A, B) = (SELECT 1, 2 FROM DUAL)\n  WHERE ID = 1;\nEND;",
    };
    for (const char* source : units) {
        auto [status, errors] = compile(source, "CK_P", "PROCEDURE");
        EXPECT_EQ(status, "VALID") << source << "\n-> " << (errors.empty() ? "" : errors[0]);
    }
    exec("BEGIN CK_P; END;");
    EXPECT_EQ(query("SELECT COUNT(*) FROM CK_M"), (Rows{{"0"}}));
}
