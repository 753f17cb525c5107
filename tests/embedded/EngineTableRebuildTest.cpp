// Changes that make a table anew or drop it (the ALTER TABLE forms, DROP ... CASCADE
// CONSTRAINTS, the recycle bin, TRUNCATE, DROP USER) leave the rows of every other table as
// they were: a child with ON DELETE CASCADE keeps its rows, one with ON DELETE SET NULL its
// keys, and a table that references itself its rows; the keys that stay still act afterwards.

#include "EngineTestSupport.h"

using namespace zelvar::embedded;
using zelvar::test::Rows;

namespace {

// RB_P references itself (cascading); RB_CASCADE and RB_SETNULL reference RB_P with each
// delete rule; RB_GRAND references RB_CASCADE (cascading).
const char* const kTables[] = {
    "CREATE TABLE RB_P (ID NUMBER CONSTRAINT RB_P_PK PRIMARY KEY, UP NUMBER CONSTRAINT RB_P_UP REFERENCES "
    "RB_P ON DELETE CASCADE, NOTE VARCHAR2(20) CONSTRAINT RB_P_UK UNIQUE, MEMO VARCHAR2(10))",
    "CREATE TABLE RB_CASCADE (ID NUMBER PRIMARY KEY, P_ID NUMBER CONSTRAINT RB_CASCADE_FK REFERENCES RB_P "
    "ON DELETE CASCADE)",
    "CREATE TABLE RB_SETNULL (ID NUMBER PRIMARY KEY, P_ID NUMBER CONSTRAINT RB_SETNULL_FK REFERENCES RB_P "
    "ON DELETE SET NULL)",
    "CREATE TABLE RB_GRAND (ID NUMBER PRIMARY KEY, C_ID NUMBER CONSTRAINT RB_GRAND_FK REFERENCES RB_CASCADE "
    "ON DELETE CASCADE)",
    "INSERT INTO RB_P VALUES (1, NULL, 'a', 'x')",
    "INSERT INTO RB_P VALUES (2, 1, 'b', 'y')",
    "INSERT INTO RB_P VALUES (3, 2, 'c', NULL)",
    "INSERT INTO RB_CASCADE SELECT ID * 10, ID FROM RB_P",
    "INSERT INTO RB_SETNULL SELECT ID * 10, ID FROM RB_P",
    "INSERT INTO RB_GRAND VALUES (100, 10)",
    "INSERT INTO RB_GRAND VALUES (300, 30)",
    "COMMIT",
};

} // namespace

class EngineTableRebuild : public zelvar::test::EngineFixture {
protected:
    void makeTables()
    {
        for (const char* t : {"RB_GRAND", "RB_SETNULL", "RB_CASCADE", "RB_P"})
            errorOf(std::string("DROP TABLE ") + t + " CASCADE CONSTRAINTS PURGE");
        exec("PURGE RECYCLEBIN");
        for (const char* sql : kTables)
            exec(sql);
    }
    // The rows of RB_P, RB_CASCADE, RB_SETNULL (all / with a key) and RB_GRAND; "-" for a
    // table that is gone.
    std::string counts()
    {
        std::string out;
        for (const char* sql :
             {"SELECT COUNT(*) FROM RB_P", "SELECT COUNT(*) FROM RB_CASCADE",
              "SELECT COUNT(*) || '/' || COUNT(P_ID) FROM RB_SETNULL", "SELECT COUNT(*) FROM RB_GRAND"}) {
            std::string v = "-";
            if (errorOf(sql).code == 0) v = query(sql).at(0).at(0);
            out += (out.empty() ? "" : " ") + v;
        }
        return out;
    }
};

TEST_F(EngineTableRebuild, EveryRebuildingPathKeepsTheRowsOfTheOtherTables)
{
    struct Case {
        std::vector<const char*> statements;
        std::string after;     // counts() after the statements
        const char* deleteSql; // then run: what the keys left in place still do
        std::string afterDelete;
    };
    // deleting RB_P's root reaches every row through the keys that stay
    const char* root = "DELETE FROM RB_P WHERE ID = 1";
    const std::string allGone = "0 0 3/0 0";
    const Case cases[] = {
        {{"ALTER TABLE RB_P ADD (EXTRA NUMBER DEFAULT 7)"}, "3 3 3/3 2", root, allGone},
        {{"ALTER TABLE RB_P ADD CONSTRAINT RB_P_CK CHECK (ID > 0)"}, "3 3 3/3 2", root, allGone},
        {{"ALTER TABLE RB_P MODIFY NOTE NOT NULL"}, "3 3 3/3 2", root, allGone},
        {{"ALTER TABLE RB_P MODIFY (NOTE VARCHAR2(40))"}, "3 3 3/3 2", root, allGone},
        {{"ALTER TABLE RB_P DROP COLUMN MEMO"}, "3 3 3/3 2", root, allGone},
        {{"ALTER TABLE RB_P DROP CONSTRAINT RB_P_UK"}, "3 3 3/3 2", root, allGone},
        {{"ALTER TABLE RB_P DISABLE CONSTRAINT RB_P_UK", "ALTER TABLE RB_P ENABLE CONSTRAINT RB_P_UK"},
         "3 3 3/3 2",
         root,
         allGone},
        {{"ALTER TABLE RB_P DISABLE CONSTRAINT RB_P_UP"}, "3 3 3/3 2", root, "2 2 3/2 1"},
        {{"ALTER TABLE RB_P DROP PRIMARY KEY CASCADE"}, "3 3 3/3 2", root, "2 3 3/3 2"},
        {{"ALTER TABLE RB_CASCADE ADD (EXTRA NUMBER)"}, "3 3 3/3 2", root, allGone},
        {{"ALTER TABLE RB_CASCADE DROP CONSTRAINT RB_CASCADE_FK"}, "3 3 3/3 2", root, "0 3 3/0 2"},
        {{"ALTER TABLE RB_P RENAME TO RB_Q", "ALTER TABLE RB_Q RENAME TO RB_P"}, "3 3 3/3 2", root, allGone},
        // the table goes: the children keep their rows and keys, the grandchild its key
        {{"DROP TABLE RB_P CASCADE CONSTRAINTS"},
         "- 3 3/3 2",
         "DELETE FROM RB_CASCADE WHERE ID = 10",
         "- 2 3/3 1"},
        {{"DROP TABLE RB_P CASCADE CONSTRAINTS PURGE"},
         "- 3 3/3 2",
         "DELETE FROM RB_CASCADE WHERE ID = 10",
         "- 2 3/3 1"},
        {{"DROP TABLE RB_CASCADE CASCADE CONSTRAINTS"}, "3 - 3/3 2", root, "0 - 3/0 2"},
        // the recycle bin: back, or gone for good
        {{"DROP TABLE RB_P CASCADE CONSTRAINTS", "FLASHBACK TABLE RB_P TO BEFORE DROP"},
         "3 3 3/3 2",
         "DELETE FROM RB_P WHERE ID = 3",
         "2 3 3/3 2"},
        {{"DROP TABLE RB_P CASCADE CONSTRAINTS", "PURGE TABLE RB_P"},
         "- 3 3/3 2",
         "DELETE FROM RB_CASCADE WHERE ID = 10",
         "- 2 3/3 1"},
        {{"DROP TABLE RB_CASCADE CASCADE CONSTRAINTS", "PURGE RECYCLEBIN"}, "3 - 3/3 2", root, "0 - 3/0 2"},
        // a table whose keys no enabled key of another table references empties
        {{"TRUNCATE TABLE RB_GRAND"}, "3 3 3/3 0", root, "0 0 3/0 0"},
        {{"ALTER TABLE RB_CASCADE DISABLE CONSTRAINT RB_CASCADE_FK",
          "ALTER TABLE RB_SETNULL DISABLE CONSTRAINT RB_SETNULL_FK", "TRUNCATE TABLE RB_P"},
         "0 3 3/3 2",
         "DELETE FROM RB_CASCADE WHERE ID = 10",
         "0 2 3/3 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statements.back());
        makeTables();
        ASSERT_EQ(counts(), "3 3 3/3 2");
        for (const char* sql : c.statements) {
            const OraError e = errorOf(sql);
            ASSERT_EQ(e.code, 0) << sql << ": " << e.what();
        }
        EXPECT_EQ(counts(), c.after);
        exec(c.deleteSql);
        EXPECT_EQ(counts(), c.afterDelete);
        exec("ROLLBACK");
    }
}

TEST_F(EngineTableRebuild, TruncateOfAReferencedTableFailsAndKeepsEveryRow)
{
    makeTables();
    for (const char* table : {"RB_P", "RB_CASCADE"}) {
        const OraError e = errorOf(std::string("TRUNCATE TABLE ") + table);
        EXPECT_EQ(e.code, 2266) << table;
        EXPECT_NE(std::string(e.what()).find(
                      "ORA-02266: unique/primary keys in table referenced by enabled foreign keys"),
                  std::string::npos)
            << e.what();
    }
    EXPECT_EQ(counts(), "3 3 3/3 2");
    // the demo orders and their items
    const Rows items = query("SELECT COUNT(*) FROM ORDER_ITEMS");
    EXPECT_EQ(errorOf("TRUNCATE TABLE ORDERS").code, 2266);
    EXPECT_EQ(query("SELECT COUNT(*) FROM ORDER_ITEMS"), items);
}

// The demo schema's keys: ORDERS references EMP and CUSTOMERS, ORDER_ITEMS references ORDERS
// (cascading), EMP references DEPT.
TEST_F(EngineTableRebuild, DemoParentsChangeWithoutLosingTheirOrderItems)
{
    const std::string sql =
        "SELECT (SELECT COUNT(*) FROM ORDERS) || ' ' || (SELECT COUNT(*) FROM ORDER_ITEMS) "
        "FROM DUAL";
    const std::string before = query(sql).at(0).at(0);
    ASSERT_NE(before.substr(before.find(' ')), " 0");
    for (const char* change :
         {"ALTER TABLE ORDERS DROP CONSTRAINT FK_ORDERS_EMP",
          "ALTER TABLE ORDERS ADD CONSTRAINT CK_ORDERS_ID CHECK (ORDER_ID > 0)",
          "ALTER TABLE ORDERS MODIFY (NOTE VARCHAR2(300))", "DROP TABLE CUSTOMERS CASCADE CONSTRAINTS PURGE",
          "DROP TABLE DEPT CASCADE CONSTRAINTS", "DROP TABLE EMP CASCADE CONSTRAINTS PURGE"}) {
        exec(change);
        EXPECT_EQ(query(sql).at(0).at(0), before) << change;
    }
    // the items still go with their order
    exec("DELETE FROM ORDERS WHERE ORDER_ID = 1001");
    EXPECT_EQ(query("SELECT COUNT(*) FROM ORDER_ITEMS WHERE ORDER_ID = 1001"), (Rows{{"0"}}));
    // and stay when their orders go
    const Rows items = query("SELECT COUNT(*) FROM ORDER_ITEMS");
    exec("DROP TABLE ORDERS CASCADE CONSTRAINTS");
    EXPECT_EQ(query("SELECT COUNT(*) FROM ORDER_ITEMS"), items);
}

TEST_F(EngineTableRebuild, DroppingAStillReferencedParentWithPurgeKeepsTheChildRows)
{
    const Rows items = query("SELECT COUNT(*), COUNT(EMPNO) FROM ORDERS");
    exec("DROP TABLE EMP CASCADE CONSTRAINTS PURGE");
    EXPECT_EQ(query("SELECT COUNT(*), COUNT(EMPNO) FROM ORDERS"), items);
    EXPECT_EQ(query("SELECT COUNT(*) FROM USER_CONSTRAINTS WHERE CONSTRAINT_NAME = 'FK_ORDERS_EMP'"),
              (Rows{{"0"}}));
}

// Another schema's tables go with their user: a child in this schema keeps its rows, and a
// temporary table's shared table goes too, so that the user's tables can be made again.
TEST_F(EngineTableRebuild, DropUserCascadeKeepsOtherSchemasRowsAndFreesTemporaryTables)
{
    auto dba = logon("SYSTEM", "manager");
    errorOf(*dba, "DROP USER RB_OTHER CASCADE");
    for (const char* sql :
         {"CREATE USER RB_OTHER IDENTIFIED BY other1 QUOTA UNLIMITED ON USERS", "CREATE TABLE RB_OTHER.P (ID NUMBER PRIMARY KEY)",
          "INSERT INTO RB_OTHER.P VALUES (1)", "INSERT INTO RB_OTHER.P VALUES (2)",
          "GRANT REFERENCES ON RB_OTHER.P TO ZELVAR",
          "CREATE GLOBAL TEMPORARY TABLE RB_OTHER.GTT (ID NUMBER) ON COMMIT PRESERVE ROWS",
          "INSERT INTO RB_OTHER.GTT VALUES (1)", "COMMIT"})
        exec(*dba, sql);
    exec("CREATE TABLE RB_KID (ID NUMBER PRIMARY KEY, P_ID NUMBER REFERENCES RB_OTHER.P ON DELETE CASCADE)");
    exec(
        "CREATE TABLE RB_KID2 (ID NUMBER PRIMARY KEY, P_ID NUMBER REFERENCES RB_OTHER.P ON DELETE SET NULL)");
    exec("INSERT INTO RB_KID VALUES (10, 1)");
    exec("INSERT INTO RB_KID VALUES (20, 2)");
    exec("INSERT INTO RB_KID2 VALUES (10, 1)");
    exec("COMMIT");

    exec(*dba, "DROP USER RB_OTHER CASCADE");
    EXPECT_EQ(query("SELECT (SELECT COUNT(*) FROM RB_KID) || ' ' || (SELECT COUNT(P_ID) FROM RB_KID2) FROM "
                    "DUAL"),
              (Rows{{"2 1"}}));
    EXPECT_EQ(query("SELECT COUNT(*) FROM USER_CONSTRAINTS WHERE TABLE_NAME IN ('RB_KID', 'RB_KID2') AND "
                    "CONSTRAINT_TYPE = 'R'"),
              (Rows{{"0"}}));

    for (const char* sql : {"CREATE USER RB_OTHER IDENTIFIED BY other1",
                            "CREATE GLOBAL TEMPORARY TABLE RB_OTHER.GTT (ID NUMBER, V VARCHAR2(5)) ON COMMIT "
                            "PRESERVE ROWS",
                            "INSERT INTO RB_OTHER.GTT VALUES (2, 'x')"}) {
        const OraError e = errorOf(*dba, sql);
        EXPECT_EQ(e.code, 0) << sql << ": " << e.what();
    }
    EXPECT_EQ(query(*dba, "SELECT ID, V FROM RB_OTHER.GTT"), (Rows{{"2", "x"}}));
    exec(*dba, "DROP USER RB_OTHER CASCADE");
}

// REVOKE REFERENCES ... CASCADE CONSTRAINTS makes the grantee's table anew without its key:
// the table's own cascading child keeps its rows.
TEST_F(EngineTableRebuild, RevokeOfReferencesKeepsTheRowsUnderTheGranteesTable)
{
    auto dba = logon("SYSTEM", "manager");
    errorOf(*dba, "DROP USER RB_OWNER CASCADE");
    for (const char* sql :
         {"CREATE USER RB_OWNER IDENTIFIED BY owner1 QUOTA UNLIMITED ON USERS", "CREATE TABLE RB_OWNER.P (ID NUMBER PRIMARY KEY)",
          "INSERT INTO RB_OWNER.P VALUES (1)", "GRANT REFERENCES ON RB_OWNER.P TO ZELVAR", "COMMIT"})
        exec(*dba, sql);
    exec("CREATE TABLE RB_KID (ID NUMBER PRIMARY KEY, P_ID NUMBER REFERENCES RB_OWNER.P ON DELETE CASCADE)");
    exec("CREATE TABLE RB_KIDKID (ID NUMBER PRIMARY KEY, K_ID NUMBER REFERENCES RB_KID ON DELETE CASCADE)");
    exec("INSERT INTO RB_KID VALUES (10, 1)");
    exec("INSERT INTO RB_KIDKID VALUES (100, 10)");
    exec("COMMIT");
    exec(*dba, "REVOKE REFERENCES ON RB_OWNER.P FROM ZELVAR CASCADE CONSTRAINTS");
    EXPECT_EQ(
        query("SELECT (SELECT COUNT(*) FROM RB_KID) || ' ' || (SELECT COUNT(*) FROM RB_KIDKID) FROM DUAL"),
        (Rows{{"1 1"}}));
    exec("DELETE FROM RB_KID");
    EXPECT_EQ(query("SELECT COUNT(*) FROM RB_KIDKID"), (Rows{{"0"}}));
    exec("ROLLBACK");
    exec(*dba, "DROP USER RB_OWNER CASCADE");
}
