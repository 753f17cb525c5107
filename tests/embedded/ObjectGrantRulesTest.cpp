// Object grants beyond their rows: who may not be a grantee, what a role may not take, and a
// revoke of REFERENCES that takes the grantee's foreign keys with it only when asked.

#include "EngineTestSupport.h"

using namespace zelvar::embedded;
using zelvar::test::Rows;

class ObjectGrantRules : public zelvar::test::EngineFixture {};

TEST_F(ObjectGrantRules, RolesOwnersAndGrantOption)
{
    auto dba = logon("SYSTEM", "manager");
    exec("CREATE TABLE OGR_T (ID NUMBER PRIMARY KEY)");
    exec(*dba, "CREATE ROLE OGR_ROLE");
    const struct {
        const char* sql;
        int code;
    } refused[] = {
        {"GRANT SELECT ON OGR_T TO OGR_ROLE WITH GRANT OPTION", 1926},
        {"GRANT REFERENCES ON OGR_T TO OGR_ROLE", 1931},
        {"GRANT SELECT ON OGR_T TO ZELVAR", 1749},
        {"GRANT SELECT ON OGR_T TO SYSTEM, ZELVAR", 1749},
    };
    for (const auto& r : refused)
        EXPECT_EQ(errorOf(r.sql).code, r.code) << r.sql;
    EXPECT_EQ(errorOf(*dba, "GRANT SELECT ON ZELVAR.OGR_T TO ZELVAR").code, 1749);
    EXPECT_TRUE(query("SELECT GRANTEE FROM ALL_TAB_PRIVS WHERE TABLE_NAME = 'OGR_T'").empty());

    exec("GRANT SELECT, INSERT ON OGR_T TO OGR_ROLE");
    exec("GRANT SELECT ON OGR_T TO PUBLIC WITH GRANT OPTION");
    EXPECT_EQ(
        query("SELECT GRANTEE, PRIVILEGE, GRANTABLE FROM ALL_TAB_PRIVS WHERE TABLE_NAME = 'OGR_T' "
              "ORDER BY 1, 2"),
        (Rows{{"OGR_ROLE", "INSERT", "NO"}, {"OGR_ROLE", "SELECT", "NO"}, {"PUBLIC", "SELECT", "YES"}}));
    // FORCE is taken; the revoke is its effect
    exec("REVOKE ALL PRIVILEGES ON OGR_T FROM OGR_ROLE FORCE");
    EXPECT_EQ(query("SELECT GRANTEE FROM ALL_TAB_PRIVS WHERE TABLE_NAME = 'OGR_T'"), (Rows{{"PUBLIC"}}));
    exec(*dba, "DROP ROLE OGR_ROLE");
}

TEST_F(ObjectGrantRules, RevokingReferencesTakesTheForeignKeysOnlyWithCascadeConstraints)
{
    auto dba = logon("SYSTEM", "manager");
    exec("CREATE TABLE OGR_P (ID NUMBER PRIMARY KEY)");
    exec("INSERT INTO OGR_P VALUES (1)");
    exec("COMMIT");
    exec("GRANT REFERENCES, SELECT ON OGR_P TO SYSTEM");
    exec(*dba, "CREATE TABLE OGR_C (P NUMBER CONSTRAINT OGR_C_FK REFERENCES ZELVAR.OGR_P (ID))");
    exec(*dba, "INSERT INTO OGR_C VALUES (1)");
    EXPECT_NE(errorOf(*dba, "INSERT INTO OGR_C VALUES (2)").code, 0);
    exec(*dba, "COMMIT");

    EXPECT_EQ(errorOf("REVOKE REFERENCES ON OGR_P FROM SYSTEM").code, 1981);
    EXPECT_EQ(errorOf("REVOKE ALL PRIVILEGES ON OGR_P FROM SYSTEM").code, 1981);
    EXPECT_EQ(query(*dba, "SELECT COUNT(*) FROM USER_CONSTRAINTS WHERE TABLE_NAME = 'OGR_C' AND "
                          "CONSTRAINT_TYPE = 'R'"),
              (Rows{{"1"}}));
    // a privilege other than REFERENCES goes without the option
    exec("REVOKE SELECT ON OGR_P FROM SYSTEM");

    exec("REVOKE REFERENCES ON OGR_P FROM SYSTEM CASCADE CONSTRAINTS FORCE");
    EXPECT_TRUE(query("SELECT PRIVILEGE FROM ALL_TAB_PRIVS WHERE TABLE_NAME = 'OGR_P'").empty());
    EXPECT_EQ(query(*dba, "SELECT COUNT(*) FROM USER_CONSTRAINTS WHERE TABLE_NAME = 'OGR_C'"), (Rows{{"0"}}));
    // the key is gone from the table itself, its rows kept
    exec(*dba, "INSERT INTO OGR_C VALUES (2)");
    EXPECT_EQ(query(*dba, "SELECT P FROM OGR_C ORDER BY P"), (Rows{{"1"}, {"2"}}));
    exec(*dba, "COMMIT");
    exec(*dba, "DROP TABLE OGR_C");
}

// A session with BECOME USER (an import's) acts as another user: his grants are recorded as
// his and are only those he could make; nobody else may switch, and naming the user who
// logged on goes back to his own rights.
TEST_F(ObjectGrantRules, ActingAsAnotherUserGrantsInHisNameWithHisRights)
{
    auto dba = logon("SYSTEM", "manager");
    exec(*dba, "CREATE USER OGR_B IDENTIFIED BY pw");
    exec(*dba, "CREATE USER OGR_C IDENTIFIED BY pw");
    exec("CREATE TABLE OGR_G (ID NUMBER)");
    exec("GRANT SELECT ON OGR_G TO OGR_B WITH GRANT OPTION");
    EXPECT_EQ(errorOf("ALTER SESSION SET CURRENT_USER = OGR_B").code, 1031);
    EXPECT_EQ(errorOf(*dba, "ALTER SESSION SET CURRENT_USER = OGR_NOBODY").code, 1435);

    exec(*dba, "ALTER SESSION SET CURRENT_USER = OGR_B");
    exec(*dba, "GRANT SELECT ON ZELVAR.OGR_G TO OGR_C");
    // what OGR_B may not pass on, nor do as a DBA
    EXPECT_EQ(errorOf(*dba, "GRANT INSERT ON ZELVAR.OGR_G TO OGR_C").code, 1031);
    EXPECT_EQ(errorOf(*dba, "CREATE USER OGR_D IDENTIFIED BY pw").code, 1031);
    // from one user to another, then back; names still resolve in the session's schema
    exec(*dba, "ALTER SESSION SET CURRENT_USER = ZELVAR");
    EXPECT_EQ(errorOf(*dba, "GRANT INSERT ON OGR_G TO OGR_C").code, 942);
    exec(*dba, "GRANT INSERT ON ZELVAR.OGR_G TO OGR_C");
    exec(*dba, "ALTER SESSION SET CURRENT_USER = SYSTEM");
    exec(*dba, "CREATE USER OGR_D IDENTIFIED BY pw");
    EXPECT_EQ(query(*dba,
                    "SELECT GRANTEE, PRIVILEGE, GRANTOR, GRANTABLE FROM DBA_TAB_PRIVS WHERE TABLE_NAME = "
                    "'OGR_G' ORDER BY 1, 2"),
              (Rows{{"OGR_B", "SELECT", "ZELVAR", "YES"},
                    {"OGR_C", "INSERT", "ZELVAR", "NO"},
                    {"OGR_C", "SELECT", "OGR_B", "NO"}}));
    EXPECT_EQ(query(*dba, "SELECT USER FROM DUAL"), (Rows{{"SYSTEM"}}));

    // code of the user the session acts as cannot switch it back to the DBA who logged on
    exec(*dba, "CREATE PROCEDURE OGR_B.BACK_TO_DBA AS BEGIN EXECUTE IMMEDIATE "
               "'ALTER SESSION SET CURRENT_USER = SYSTEM'; EXECUTE IMMEDIATE 'CREATE USER OGR_E IDENTIFIED BY pw'; "
               "END;");
    exec(*dba, "ALTER SESSION SET CURRENT_USER = OGR_B");
    EXPECT_EQ(errorOf(*dba, "BEGIN OGR_B.BACK_TO_DBA; END;").code, 1031);
    EXPECT_EQ(errorOf(*dba, "CREATE USER OGR_E IDENTIFIED BY pw").code, 1031);
    exec(*dba, "ALTER SESSION SET CURRENT_USER = SYSTEM");
    EXPECT_TRUE(query(*dba, "SELECT USERNAME FROM DBA_USERS WHERE USERNAME = 'OGR_E'").empty());
    for (const char* u : {"OGR_B", "OGR_C", "OGR_D"})
        exec(*dba, std::string("DROP USER ") + u + " CASCADE");
}
