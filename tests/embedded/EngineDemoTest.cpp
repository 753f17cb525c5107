// The demo database and EXPLAIN PLAN over it.

#include "EngineTestSupport.h"

using namespace zelvar::embedded;
using zelvar::test::Rows;

// Checks the contents of the demo schema through the data dictionary and a few data queries, then
// checks what EXPLAIN PLAN writes to PLAN_TABLE. Results are compared as text, row by row, so a
// change to the demo objects must be matched in the expected counts. In the first test the reads
// come before the DELETE and UPDATE, because those work on the same orders.
class EngineDemo : public zelvar::test::EngineFixture {};

TEST_F(EngineDemo, SchemaWithRelatedTablesAndCode)
{
    EXPECT_EQ(query("SELECT OBJECT_TYPE, COUNT(*) FROM USER_OBJECTS GROUP BY OBJECT_TYPE ORDER BY 1"),
              (Rows{{"INDEX", "12"},
                    {"PACKAGE", "1"},
                    {"PACKAGE BODY", "1"},
                    {"PROCEDURE", "1"},
                    {"SEQUENCE", "1"},
                    {"SYNONYM", "1"},
                    {"TABLE", "8"},
                    {"TRIGGER", "1"},
                    {"VIEW", "1"}}));
    EXPECT_EQ(query("SELECT COUNT(*) FROM CUSTOMERS WHERE NAME LIKE '佐藤%'"), (Rows{{"10"}}));
    // The count comes back as text, hence the conversion; at() throws if the result is empty.
    EXPECT_GT(std::stoi(query("SELECT COUNT(*) FROM ORDER_ITEMS").at(0).at(0)), 300);
    EXPECT_EQ(query("SELECT CUSTOMER_NAME, TOTAL FROM V_ORDER_TOTALS WHERE ORDER_ID = 1001"),
              (Rows{{"佐藤 太郎", "1600"}}));
    // The GENERATED filter leaves out constraints with system-made names. A primary key has no
    // delete rule and refers to nothing, so both columns read <null>.
    EXPECT_EQ(
        query("SELECT CONSTRAINT_NAME, CONSTRAINT_TYPE, DELETE_RULE, R_CONSTRAINT_NAME FROM USER_CONSTRAINTS "
              "WHERE TABLE_NAME = 'ORDER_ITEMS' AND GENERATED = 'USER NAME' ORDER BY 1"),
        (Rows{{"FK_ITEMS_ORDER", "R", "CASCADE", "PK_ORDERS"},
              {"FK_ITEMS_PRODUCT", "R", "NO ACTION", "PK_PRODUCTS"},
              {"PK_ORDER_ITEMS", "P", "<null>", "<null>"}}));
    EXPECT_EQ(query("SELECT TRIGGER_TYPE, TRIGGERING_EVENT, TABLE_NAME, WHEN_CLAUSE FROM USER_TRIGGERS"),
              (Rows{{"BEFORE EACH ROW", "INSERT", "ORDERS", "NEW.ORDER_ID IS NULL"}}));
    EXPECT_EQ(query("SELECT COUNT(*) FROM USER_SOURCE WHERE NAME = 'ORDER_PKG' AND TYPE = 'PACKAGE BODY'"),
              (Rows{{"14"}}));
    EXPECT_EQ(query("SELECT INDEX_TYPE FROM USER_INDEXES WHERE INDEX_NAME = 'IX_CUSTOMERS_KANA'"),
              (Rows{{"FUNCTION-BASED NORMAL"}}));
    EXPECT_EQ(query("SELECT COLUMN_EXPRESSION FROM USER_IND_EXPRESSIONS"), (Rows{{"UPPER(KANA)"}}));
    // ON DELETE CASCADE reaches the items
    exec("DELETE FROM ORDERS WHERE ORDER_ID = 1001");
    EXPECT_EQ(query("SELECT COUNT(*) FROM ORDER_ITEMS WHERE ORDER_ID = 1001"), (Rows{{"0"}}));
    // Order 1002 is used because 1001 is already deleted, and an UPDATE that matches no row would
    // never reach the check constraint behind ORA-02290.
    EXPECT_EQ(errorOf("UPDATE ORDERS SET STATUS = 'LOST' WHERE ORDER_ID = 1002").code, 2290);
}

TEST_F(EngineDemo, ExplainPlanFillsThePlanTable)
{
    // EXPLAIN PLAN adds rows without replacing old ones, so leftovers under Z1 would mix with the
    // plan read below.
    exec("DELETE FROM PLAN_TABLE WHERE STATEMENT_ID='Z1'");
    EXPECT_EQ(
        app->prepare("EXPLAIN PLAN SET STATEMENT_ID='Z1' INTO PLAN_TABLE FOR SELECT 1")->statementType(), 15);
    exec("EXPLAIN PLAN\r\nSET STATEMENT_ID='Z1'\r\nINTO PLAN_TABLE FOR\r\nSELECT E.ENAME, D.DNAME FROM EMP "
         "E, DEPT D "
         "WHERE E.DEPTNO = D.DEPTNO ORDER BY E.ENAME");
    Rows plan =
        query("SELECT ID, PARENT_ID, OPERATION, OPTIONS, OBJECT_NAME FROM PLAN_TABLE WHERE STATEMENT_ID='Z1' "
              "ORDER BY ID, PARENT_ID, POSITION");
    // An assertion that stops the test, since plan[0] and plan[1] are indexed next.
    ASSERT_GE(plan.size(), 4u);
    EXPECT_EQ(plan[0], (std::vector<std::string>{"0", "<null>", "SELECT STATEMENT", "<null>", "<null>"}));
    EXPECT_EQ(plan[1][2], "SORT");
    bool emp = false, dept = false;
    for (auto& r : plan) {
        if (r[4] == "EMP") emp = true;
        // DEPT may be reached through its table or its primary key index, so either name counts.
        if (r[4] == "DEPT" || r[4] == "PK_DEPT") dept = true;
    }
    EXPECT_TRUE(emp && dept);
    // the rows stay uncommitted
    EXPECT_TRUE(app->transactionInProgress());
    EXPECT_EQ(errorOf("EXPLAIN PLAN FOR SELECT * FROM NOPE").code, 942);
}
