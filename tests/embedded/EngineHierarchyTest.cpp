// Hierarchical queries (START WITH / CONNECT BY) on the demo data and on small trees.

#include "EngineTestSupport.h"

using namespace zelvar::embedded;
using zelvar::test::Rows;

class EngineHierarchy : public zelvar::test::EngineFixture {};

TEST_F(EngineHierarchy, TreesComeDepthFirstWithTheirPseudoColumns)
{
    struct Case {
        const char* sql;
        Rows rows;
    };
    const Case cases[] = {
        // the demo's managers: depth first, siblings by name, with the path and the root
        {"SELECT LEVEL, ENAME, SYS_CONNECT_BY_PATH(ENAME, '/') P, CONNECT_BY_ROOT ENAME R, CONNECT_BY_ISLEAF "
         "L "
         "FROM EMP START WITH MGR IS NULL CONNECT BY PRIOR EMPNO = MGR ORDER SIBLINGS BY ENAME",
         {{"1", "KING", "/KING", "KING", "0"},
          {"2", "BLAKE", "/KING/BLAKE", "KING", "0"},
          {"3", "ALLEN", "/KING/BLAKE/ALLEN", "KING", "1"},
          {"3", "JAMES", "/KING/BLAKE/JAMES", "KING", "1"},
          {"3", "MARTIN", "/KING/BLAKE/MARTIN", "KING", "1"},
          {"3", "TURNER", "/KING/BLAKE/TURNER", "KING", "1"},
          {"3", "WARD", "/KING/BLAKE/WARD", "KING", "1"},
          {"2", "CLARK", "/KING/CLARK", "KING", "0"},
          {"3", "MILLER", "/KING/CLARK/MILLER", "KING", "1"},
          {"2", "JONES", "/KING/JONES", "KING", "0"},
          {"3", "FORD", "/KING/JONES/FORD", "KING", "0"},
          {"4", "SMITH", "/KING/JONES/FORD/SMITH", "KING", "1"},
          {"3", "SCOTT", "/KING/JONES/SCOTT", "KING", "0"},
          {"4", "ADAMS", "/KING/JONES/SCOTT/ADAMS", "KING", "1"}}},
        // PRIOR on the right, siblings in descending order, a root chosen by a bind-free condition
        {"SELECT ENAME FROM EMP START WITH ENAME = 'JONES' CONNECT BY MGR = PRIOR EMPNO "
         "ORDER SIBLINGS BY ENAME DESC",
         {{"JONES"}, {"SCOTT"}, {"ADAMS"}, {"FORD"}, {"SMITH"}}},
        // upwards: the chain of managers above SMITH (an analytic count keeps the rows and their order)
        {"SELECT ENAME, COUNT(*) OVER () FROM EMP START WITH ENAME = 'SMITH' CONNECT BY PRIOR MGR = EMPNO",
         {{"SMITH", "4"}, {"FORD", "4"}, {"JONES", "4"}, {"KING", "4"}}},
        {"SELECT ENAME, LEVEL FROM EMP START WITH ENAME = 'SMITH' CONNECT BY PRIOR MGR = EMPNO",
         {{"SMITH", "1"}, {"FORD", "2"}, {"JONES", "3"}, {"KING", "4"}}},
        // WHERE chooses among the hierarchy's rows after it is built: SMITH keeps its level
        {"SELECT ENAME, LEVEL FROM EMP WHERE JOB = 'CLERK' START WITH MGR IS NULL "
         "CONNECT BY PRIOR EMPNO = MGR ORDER SIBLINGS BY ENAME",
         {{"JAMES", "3"}, {"MILLER", "3"}, {"SMITH", "4"}, {"ADAMS", "4"}}},
        // LEVEL in the CONNECT BY condition stops the descent; ORDER BY overrides the tree's order
        {"SELECT ENAME FROM EMP START WITH MGR IS NULL CONNECT BY PRIOR EMPNO = MGR AND LEVEL <= 2 "
         "ORDER BY ENAME",
         {{"BLAKE"}, {"CLARK"}, {"JONES"}, {"KING"}}},
        // CONNECT BY before START WITH; counting and grouping over the levels
        {"SELECT LEVEL, COUNT(*) FROM EMP CONNECT BY PRIOR EMPNO = MGR START WITH MGR IS NULL GROUP BY LEVEL "
         "ORDER BY LEVEL",
         {{"1", "1"}, {"2", "3"}, {"3", "8"}, {"4", "2"}}},
        // a join condition of WHERE joins before the hierarchy; the department's name on each row
        {"SELECT E.ENAME, D.DNAME, LEVEL FROM EMP E, DEPT D WHERE E.DEPTNO = D.DEPTNO AND D.DEPTNO = 20 "
         "START WITH E.MGR IS NULL CONNECT BY PRIOR E.EMPNO = E.MGR ORDER SIBLINGS BY E.ENAME",
         {{"JONES", "RESEARCH", "2"},
          {"FORD", "RESEARCH", "3"},
          {"SMITH", "RESEARCH", "4"},
          {"SCOTT", "RESEARCH", "3"},
          {"ADAMS", "RESEARCH", "4"}}},
        // without START WITH every row is a root; PRIOR in the select list is the parent's value
        {"SELECT ENAME, PRIOR ENAME FROM EMP WHERE DEPTNO = 10 CONNECT BY PRIOR EMPNO = MGR "
         "ORDER BY ENAME, 2 NULLS FIRST",
         {{"CLARK", "<null>"},
          {"CLARK", "KING"},
          {"KING", "<null>"},
          {"MILLER", "<null>"},
          {"MILLER", "CLARK"},
          {"MILLER", "CLARK"}}},
        // ROWNUM numbers the rows in the tree's order; the generator on DUAL still counts
        {"SELECT ROWNUM, ENAME FROM EMP WHERE ROWNUM <= 3 START WITH MGR IS NULL CONNECT BY PRIOR EMPNO = "
         "MGR "
         "ORDER SIBLINGS BY ENAME",
         {{"1", "KING"}, {"2", "BLAKE"}, {"3", "ALLEN"}}},
        // ROWNUM takes the first rows of the tree before ORDER BY sorts them
        {"SELECT ENAME FROM EMP WHERE ROWNUM <= 3 START WITH ENAME = 'SMITH' CONNECT BY PRIOR MGR = EMPNO "
         "ORDER BY ENAME",
         {{"FORD"}, {"JONES"}, {"SMITH"}}},
        {"SELECT SUM(LEVEL) FROM DUAL CONNECT BY LEVEL <= 4", {{"10"}}},
        {"SELECT MAX(LEVEL), COUNT(*) FROM DUAL CONNECT BY ROWNUM <= 5", {{"5", "5"}}},
        {"SELECT COUNT(*) FROM (SELECT * FROM EMP START WITH EMPNO = 7566 CONNECT BY PRIOR EMPNO = MGR)",
         {{"5"}}},
        // an inline view and a WITH query as the rows of the tree
        {"WITH T AS (SELECT EMPNO ID, MGR PID, ENAME N FROM EMP) SELECT LPAD(' ', 2 * LEVEL - 2) || N FROM T "
         "START WITH ID = 7698 CONNECT BY PRIOR ID = PID ORDER SIBLINGS BY N",
         {{"BLAKE"}, {"  ALLEN"}, {"  JAMES"}, {"  MARTIN"}, {"  TURNER"}, {"  WARD"}}},
        {"SELECT * FROM (SELECT EMPNO, MGR FROM EMP WHERE DEPTNO = 10) V START WITH MGR IS NULL "
         "CONNECT BY PRIOR EMPNO = MGR",
         {{"7839", "<null>"}, {"7782", "7839"}, {"7934", "7782"}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(query(c.sql), c.rows) << c.sql;
    // an ANSI join, a bind in START WITH and in CONNECT BY, and the tree as a subquery's rows
    EXPECT_EQ(query("SELECT E.ENAME, D.LOC FROM EMP E JOIN DEPT D ON D.DEPTNO = E.DEPTNO "
                    "START WITH E.EMPNO = :ROOT CONNECT BY PRIOR E.EMPNO = E.MGR AND LEVEL <= :DEPTH "
                    "ORDER SIBLINGS BY E.ENAME",
                    {Value::integer(7566), Value::integer(2)}),
              (Rows{{"JONES", "DALLAS"}, {"FORD", "DALLAS"}, {"SCOTT", "DALLAS"}}));
    EXPECT_EQ(query("SELECT ENAME FROM EMP WHERE EMPNO IN (SELECT EMPNO FROM EMP WHERE LEVEL = 3 "
                    "START WITH MGR IS NULL CONNECT BY PRIOR EMPNO = MGR) AND DEPTNO = 20 ORDER BY ENAME"),
              (Rows{{"FORD"}, {"SCOTT"}}));
}

TEST_F(EngineHierarchy, ColumnsDescribeAsTheirTablesHaveThem)
{
    auto st = app->prepare("SELECT ENAME, SAL, HIREDATE, LEVEL FROM EMP START WITH MGR IS NULL "
                           "CONNECT BY PRIOR EMPNO = MGR");
    st->execute();
    const auto& c = st->columns();
    ASSERT_EQ(c.size(), 4u);
    EXPECT_EQ(c[0].dataType, dtVarchar2);
    EXPECT_EQ(c[0].dataSize, 10u);
    EXPECT_EQ(c[1].dataType, dtNumber);
    EXPECT_EQ(c[1].precision, 7);
    EXPECT_EQ(c[1].scale, 2);
    EXPECT_EQ(c[2].dataType, dtDate);
    EXPECT_EQ(c[3].dataType, dtNumber);
}

TEST_F(EngineHierarchy, AViewKeepsItsHierarchy)
{
    exec("CREATE VIEW EMP_TREE AS SELECT EMPNO, ENAME, LEVEL LVL, SYS_CONNECT_BY_PATH(ENAME, '/') PATH FROM "
         "EMP "
         "START WITH MGR IS NULL CONNECT BY PRIOR EMPNO = MGR");
    EXPECT_EQ(query("SELECT LVL, PATH FROM EMP_TREE WHERE ENAME IN ('KING', 'ADAMS') ORDER BY LVL"),
              (Rows{{"1", "/KING"}, {"4", "/KING/JONES/SCOTT/ADAMS"}}));
    EXPECT_EQ(
        query("SELECT COLUMN_NAME FROM USER_TAB_COLUMNS WHERE TABLE_NAME = 'EMP_TREE' ORDER BY COLUMN_ID"),
        (Rows{{"EMPNO"}, {"ENAME"}, {"LVL"}, {"PATH"}}));
    exec("DELETE FROM EMP WHERE EMPNO = 7876");
    EXPECT_EQ(query("SELECT COUNT(*) FROM EMP_TREE"), (Rows{{"13"}}));
}

TEST_F(EngineHierarchy, LoopsFailOrAreMarkedWithNocycle)
{
    exec("CREATE TABLE NODES (ID NUMBER PRIMARY KEY, PARENT NUMBER, NAME VARCHAR2(10))");
    exec("INSERT INTO NODES VALUES (1, 3, 'A')");
    exec("INSERT INTO NODES VALUES (2, 1, 'B')");
    exec("INSERT INTO NODES VALUES (3, 2, 'C')");
    exec("INSERT INTO NODES VALUES (4, 2, 'D')");
    exec("INSERT INTO NODES VALUES (5, 5, 'E')");
    const OraError loop = errorOf("SELECT NAME FROM NODES START WITH ID = 1 CONNECT BY PRIOR ID = PARENT");
    EXPECT_EQ(loop.message, "ORA-01436: CONNECT BY loop in user data");
    EXPECT_EQ(errorOf("SELECT NAME FROM NODES START WITH ID = 5 CONNECT BY PRIOR ID = PARENT").code, 1436);
    EXPECT_EQ(
        query("SELECT NAME, LEVEL, CONNECT_BY_ISCYCLE, CONNECT_BY_ISLEAF, SYS_CONNECT_BY_PATH(NAME, '>') "
              "FROM NODES START WITH ID = 1 CONNECT BY NOCYCLE PRIOR ID = PARENT ORDER SIBLINGS BY NAME"),
        (Rows{{"A", "1", "0", "0", ">A"},
              {"B", "2", "0", "0", ">A>B"},
              {"C", "3", "1", "1", ">A>B>C"},
              {"D", "3", "0", "1", ">A>B>D"}}));
    EXPECT_EQ(query("SELECT NAME, CONNECT_BY_ISCYCLE FROM NODES START WITH ID = 5 "
                    "CONNECT BY NOCYCLE PRIOR ID = PARENT"),
              (Rows{{"E", "1"}}));
    EXPECT_EQ(
        errorOf("SELECT CONNECT_BY_ISCYCLE FROM NODES START WITH ID = 1 CONNECT BY PRIOR ID = PARENT").code,
        30930);
    // without PRIOR nothing is a loop: every row is each row's child down to the level asked (WHERE
    // then keeps those of the 5 + 25 + 125 rows it takes)
    EXPECT_EQ(query("SELECT COUNT(*) FROM (SELECT * FROM NODES WHERE ID <= 2) CONNECT BY LEVEL <= 3"),
              (Rows{{"14"}}));
    EXPECT_EQ(query("SELECT COUNT(*) FROM NODES WHERE ID <= 2 CONNECT BY LEVEL <= 3"), (Rows{{"62"}}));
}

TEST_F(EngineHierarchy, MisplacedHierarchyWordsAreRefused)
{
    struct Case {
        const char* sql;
        int code;
    };
    const Case cases[] = {
        {"SELECT CONNECT_BY_ISLEAF FROM EMP", 1788},
        {"SELECT LEVEL FROM EMP", 1788},
        {"SELECT ENAME FROM EMP WHERE EMPNO IN (SELECT LEVEL FROM DUAL) CONNECT BY PRIOR EMPNO = MGR", 1788},
        {"SELECT SYS_CONNECT_BY_PATH(ENAME, '/') FROM EMP", 1788},
        {"SELECT ENAME FROM EMP START WITH PRIOR EMPNO = 1 CONNECT BY PRIOR EMPNO = MGR", 976},
        {"SELECT ENAME FROM EMP START WITH MGR IS NULL CONNECT BY CONNECT_BY_ROOT EMPNO = MGR", 30007},
        {"SELECT ENAME FROM EMP START WITH MGR IS NULL CONNECT BY", 936},
        {"SELECT ENAME FROM EMP START WITH MGR IS NULL CONNECT PRIOR EMPNO = MGR", 924},
        {"SELECT SYS_CONNECT_BY_PATH(ENAME) FROM EMP CONNECT BY PRIOR EMPNO = MGR", 909},
    };
    for (const Case& c : cases)
        EXPECT_EQ(errorOf(c.sql).code, c.code) << c.sql;
}
