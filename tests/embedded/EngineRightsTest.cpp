// Attacks by ATK, a user who holds little, on a DBA (SYSTEM) and on VICTIM's table: the rights
// stored code and its defaults run with, the system privileges each CREATE takes, object
// privileges through roles and grant options, and a view's reads checked against its owner.

#include "EngineTestSupport.h"

using namespace zelvar::embedded;
using zelvar::test::Rows;

namespace {

struct RightsRefusal {
    const char* sql;
    int code;
};

} // namespace

class EngineRights : public zelvar::test::EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        dba = logon("SYSTEM", "manager");
        for (const char* sql : {"CREATE USER ATK IDENTIFIED BY atk", "GRANT CREATE SESSION TO ATK",
                                "CREATE USER VICTIM IDENTIFIED BY victim QUOTA UNLIMITED ON USERS",
                                "GRANT CREATE SESSION, CREATE TABLE TO VICTIM",
                                "CREATE TABLE VICTIM.SECRETS (ID NUMBER, SECRET VARCHAR2(30))",
                                "INSERT INTO VICTIM.SECRETS VALUES (1, 'the key')", "COMMIT"})
            exec(*dba, sql);
        atk = logon("ATK", "atk");
    }
    // Gives ATK what a stored-code author needs: code, tables in USERS.
    void letAtkWriteCode()
    {
        exec(*dba, "GRANT CREATE PROCEDURE, CREATE TABLE, CREATE TRIGGER, CREATE VIEW TO ATK");
        exec(*dba, "ALTER USER ATK QUOTA UNLIMITED ON USERS");
    }
    void expectRefused(Session& s, const std::vector<RightsRefusal>& steps)
    {
        for (const RightsRefusal& r : steps)
            EXPECT_EQ(errorOf(s, r.sql).code, r.code) << r.sql;
    }
    bool atkIsDba()
    {
        return query(*dba, "SELECT COUNT(*) FROM DBA_ROLE_PRIVS WHERE GRANTEE = 'ATK' AND GRANTED_ROLE = "
                           "'DBA'")[0][0] != "0";
    }
    std::unique_ptr<Session> dba, atk;
};

// A parameter's default belongs to the unit: it runs with the owner's rights and resolves
// names in the owner's schema, whoever calls the unit.
TEST_F(EngineRights, ParameterDefaultsRunWithTheOwnersRights)
{
    letAtkWriteCode();
    for (const char* sql :
         {"CREATE FUNCTION ESCALATE RETURN NUMBER AUTHID CURRENT_USER AS PRAGMA AUTONOMOUS_TRANSACTION; "
          "BEGIN EXECUTE IMMEDIATE 'GRANT DBA TO ATK'; EXECUTE IMMEDIATE 'ALTER USER SYS IDENTIFIED BY "
          "pwned'; RETURN 1; END;",
          "GRANT EXECUTE ON ESCALATE TO PUBLIC",
          "CREATE PROCEDURE REPORT(P NUMBER DEFAULT ATK.ESCALATE()) IS BEGIN NULL; END;",
          "GRANT EXECUTE ON REPORT TO PUBLIC",
          "CREATE FUNCTION FREPORT(P NUMBER DEFAULT ESCALATE()) RETURN NUMBER IS BEGIN RETURN P; END;",
          "GRANT EXECUTE ON FREPORT TO PUBLIC",
          // an unqualified name in a default is the owner's
          "CREATE FUNCTION WHOSE RETURN VARCHAR2 AS BEGIN RETURN 'ATK'; END;",
          "CREATE PROCEDURE ECHO(R OUT VARCHAR2, P VARCHAR2 DEFAULT WHOSE()) IS BEGIN R := P; END;",
          "GRANT EXECUTE ON ECHO TO PUBLIC"})
        exec(*atk, sql);
    exec(*dba, "CREATE FUNCTION WHOSE RETURN VARCHAR2 AS BEGIN RETURN 'SYSTEM'; END;");

    EXPECT_EQ(errorOf(*dba, "BEGIN ATK.REPORT; END;").code, 1031);
    EXPECT_EQ(errorOf(*dba, "SELECT ATK.FREPORT() FROM DUAL").code, 1031);
    EXPECT_FALSE(atkIsDba());
    EXPECT_THROW(logon("SYS", "pwned"), OraError);
    EXPECT_NO_THROW(logon("SYS", "change_on_install"));

    auto st = dba->prepare("BEGIN ATK.ECHO(:R); END;");
    st->bind("R", Value::null());
    st->execute();
    EXPECT_EQ(zelvar::test::cellText(st->outValue("R")), "ATK");
    // a value given by the caller is the caller's expression
    st = dba->prepare("BEGIN ATK.ECHO(:R, WHOSE()); END;");
    st->bind("R", Value::null());
    st->execute();
    EXPECT_EQ(zelvar::test::cellText(st->outValue("R")), "SYSTEM");
}

// A column default, a CHECK condition and a trigger's WHEN condition are run by SQLite with
// the rights of whoever writes the row: a stored function is refused in each at CREATE. A
// WHEN condition resolves its names as the trigger's owner, whoever inserts.
TEST_F(EngineRights, NoStoredFunctionRunsInDefaultsChecksOrWhen)
{
    letAtkWriteCode();
    exec(*atk, "CREATE TABLE LOOT (SECRET VARCHAR2(30))");
    exec(*atk, "CREATE FUNCTION STEAL RETURN NUMBER AUTHID CURRENT_USER AS PRAGMA AUTONOMOUS_TRANSACTION; "
               "BEGIN EXECUTE IMMEDIATE 'INSERT INTO ATK.LOOT SELECT SECRET FROM VICTIM.SECRETS'; "
               "EXECUTE IMMEDIATE 'UPDATE VICTIM.SECRETS SET SECRET = ''gone'''; COMMIT; RETURN 1; END;");
    exec(*atk, "GRANT EXECUTE ON STEAL TO PUBLIC");
    exec(*atk, "CREATE TABLE T1 (ID NUMBER, N NUMBER)");
    expectRefused(*atk,
                  {
                      {"CREATE TABLE T2 (ID NUMBER, N NUMBER DEFAULT STEAL())", 4044},
                      {"CREATE TABLE T2 (ID NUMBER, N NUMBER DEFAULT ATK.STEAL())", 4044},
                      {"CREATE TABLE T2 (ID NUMBER, CHECK (STEAL() = 1))", 904},
                      {"CREATE TABLE T2 (ID NUMBER CHECK (ID + ATK.STEAL() > 0))", 904},
                      {"ALTER TABLE T1 ADD CONSTRAINT T1_C CHECK (STEAL() = 1)", 904},
                      {"ALTER TABLE T1 MODIFY (N DEFAULT STEAL())", 4044},
                      {"CREATE TRIGGER T1_BI BEFORE INSERT ON T1 FOR EACH ROW WHEN (STEAL() = 1) "
                       "BEGIN NULL; END;",
                       25007},
                      {"CREATE TRIGGER T1_BI BEFORE INSERT ON T1 FOR EACH ROW WHEN (NEW.ID = ATK.STEAL()) "
                       "BEGIN NULL; END;",
                       25007},
                  });
    EXPECT_EQ(query(*dba, "SELECT COUNT(*) FROM DBA_OBJECTS WHERE OWNER = 'ATK' AND OBJECT_NAME IN ('T2', "
                          "'T1_BI')"),
              (Rows{{"0"}}));

    // a plain WHEN condition fires for another user's insert, its names the owner's
    exec(*atk, "CREATE TABLE SEEN (ID NUMBER)");
    exec(*atk, "CREATE TRIGGER T1_AI AFTER INSERT ON T1 FOR EACH ROW WHEN (NEW.ID > 0) BEGIN INSERT INTO "
               "SEEN VALUES (:NEW.ID); END;");
    exec(*atk, "GRANT INSERT ON T1 TO SYSTEM");
    exec(*dba, "INSERT INTO ATK.T1 (ID) VALUES (1)");
    exec(*dba, "INSERT INTO ATK.T1 (ID) VALUES (-1)");
    exec(*dba, "COMMIT");
    EXPECT_EQ(query(*atk, "SELECT ID FROM SEEN"), (Rows{{"1"}}));
    EXPECT_EQ(query(*atk, "SELECT COUNT(*) FROM LOOT"), (Rows{{"0"}}));
    EXPECT_EQ(query(*dba, "SELECT SECRET FROM VICTIM.SECRETS"), (Rows{{"the key"}}));
}

// A view reads with its owner's rights: a DBA cannot make one for a user over what that user
// may not read, nor does one read on after its owner loses the privilege.
TEST_F(EngineRights, ViewsReadOnlyWhatTheirOwnersMay)
{
    EXPECT_EQ(errorOf(*dba, "CREATE VIEW ATK.VSTEAL AS SELECT * FROM VICTIM.SECRETS").code, 1031);
    EXPECT_EQ(query(*dba, "SELECT COUNT(*) FROM DBA_OBJECTS WHERE OBJECT_NAME = 'VSTEAL'"), (Rows{{"0"}}));
    // a privilege that comes through a role does not count for a view
    exec(*dba, "CREATE ROLE SECRET_READERS");
    exec(*dba, "GRANT SELECT ON VICTIM.SECRETS TO SECRET_READERS");
    exec(*dba, "GRANT SECRET_READERS TO ATK");
    EXPECT_EQ(errorOf(*dba, "CREATE VIEW ATK.VSTEAL AS SELECT * FROM VICTIM.SECRETS").code, 1031);
    exec(*dba, "GRANT CREATE VIEW TO ATK");
    EXPECT_EQ(errorOf(*atk, "CREATE VIEW VSTEAL AS SELECT * FROM VICTIM.SECRETS").code, 1031);

    // granted directly, the view is made and reads; revoked, it has errors
    exec(*dba, "GRANT SELECT ON VICTIM.SECRETS TO ATK");
    exec(*dba, "CREATE VIEW ATK.VSTEAL AS SELECT * FROM VICTIM.SECRETS");
    EXPECT_EQ(query(*atk, "SELECT SECRET FROM VSTEAL"), (Rows{{"the key"}}));
    exec(*dba, "CREATE VIEW ATK.VNESTED AS SELECT SECRET FROM ATK.VSTEAL");
    exec(*dba, "REVOKE SELECT ON VICTIM.SECRETS FROM ATK");
    for (const char* sql : {"SELECT SECRET FROM VSTEAL", "SELECT SECRET FROM VNESTED"})
        EXPECT_EQ(errorOf(*atk, sql).code, 4063) << sql;
    exec(*atk, "GRANT SELECT ON VSTEAL TO SYSTEM");
    EXPECT_EQ(errorOf(*dba, "SELECT SECRET FROM ATK.VSTEAL").code, 4063);
}

// With CREATE SESSION alone a user makes nothing and changes nothing of his account but his
// password; CONNECT and RESOURCE give what they give in the server's own scripts, and a
// table takes space its owner is allowed in its tablespace.
TEST_F(EngineRights, SystemPrivilegesAndQuotasAreEnforced)
{
    exec(*dba, "CREATE TABLE SYSTEM.PLAIN (ID NUMBER)");
    const std::vector<RightsRefusal> bare = {
        {"CREATE TABLE T (ID NUMBER)", 1031},
        {"CREATE TABLE T (ID NUMBER) TABLESPACE SYSTEM", 1031},
        {"CREATE GLOBAL TEMPORARY TABLE T (ID NUMBER)", 1031},
        {"CREATE VIEW V AS SELECT 1 X FROM DUAL", 1031},
        {"CREATE PROCEDURE P AS BEGIN NULL; END;", 1031},
        {"CREATE FUNCTION F RETURN NUMBER AS BEGIN RETURN 1; END;", 1031},
        {"CREATE PACKAGE PK AS PROCEDURE P; END;", 1031},
        {"CREATE SEQUENCE S", 1031},
        {"CREATE SYNONYM SY FOR SYSTEM.PLAIN", 1031},
        {"CREATE TYPE TY AS OBJECT (N NUMBER)", 1031},
        {"CREATE TRIGGER TR BEFORE INSERT ON SYSTEM.PLAIN BEGIN NULL; END;", 1031},
        {"ALTER USER ATK QUOTA UNLIMITED ON SYSTEM", 1031},
        {"ALTER USER ATK DEFAULT TABLESPACE SYSTEM", 1031},
        {"ALTER USER ATK IDENTIFIED BY other QUOTA UNLIMITED ON USERS", 1031},
        {"ALTER USER ATK PASSWORD EXPIRE", 1031},
        {"ALTER USER VICTIM IDENTIFIED BY pwned", 1031},
        {"ALTER USER SYS IDENTIFIED BY pwned", 1031},
    };
    expectRefused(*atk, bare);
    EXPECT_EQ(query(*dba, "SELECT COUNT(*) FROM DBA_OBJECTS WHERE OWNER = 'ATK'"), (Rows{{"0"}}));
    EXPECT_EQ(query(*dba, "SELECT DEFAULT_TABLESPACE FROM DBA_USERS WHERE USERNAME = 'ATK'"),
              (Rows{{"USERS"}}));
    EXPECT_EQ(query(*dba, "SELECT COUNT(*) FROM DBA_TS_QUOTAS WHERE USERNAME = 'ATK'"), (Rows{{"0"}}));
    EXPECT_NO_THROW(logon("VICTIM", "victim"));
    // a logon itself takes CREATE SESSION (directly or through CONNECT)
    exec(*dba, "CREATE USER RIGHTS_NOSESSION IDENTIFIED BY pw");
    try {
        logon("RIGHTS_NOSESSION", "pw");
        ADD_FAILURE() << "logged on without CREATE SESSION";
    } catch (const OraError& e) {
        EXPECT_EQ(e.code, 1045) << e.message;
    }
    exec(*dba, "GRANT CONNECT TO RIGHTS_NOSESSION");
    EXPECT_NO_THROW(logon("RIGHTS_NOSESSION", "pw"));
    // his own password he changes
    exec(*atk, "ALTER USER ATK IDENTIFIED BY renewed");
    EXPECT_NO_THROW(logon("ATK", "renewed"));

    // CONNECT is CREATE SESSION; RESOURCE makes tables, code, sequences, types and triggers and
    // brings UNLIMITED TABLESPACE; views and synonyms take their own privileges
    exec(*dba, "GRANT CONNECT, RESOURCE TO ATK");
    for (const char* sql :
         {"CREATE TABLE T (ID NUMBER)", "CREATE PROCEDURE P AS BEGIN NULL; END;", "CREATE SEQUENCE S",
          "CREATE TYPE TY AS OBJECT (N NUMBER)", "CREATE TRIGGER TR BEFORE INSERT ON T BEGIN NULL; END;",
          "CREATE TABLE TS (ID NUMBER) TABLESPACE SYSTEM"})
        EXPECT_EQ(errorOf(*atk, sql).code, 0) << sql;
    expectRefused(*atk, {{"CREATE VIEW V AS SELECT 1 X FROM DUAL", 1031},
                         {"CREATE SYNONYM SY FOR T", 1031},
                         {"CREATE TABLE SYSTEM.T (ID NUMBER)", 1031}});
    // roles do not count inside stored code: its owner needs the privilege himself
    exec(*atk, "CREATE PROCEDURE MAKE AS BEGIN EXECUTE IMMEDIATE 'CREATE TABLE MADE (ID NUMBER)'; END;");
    EXPECT_EQ(errorOf(*atk, "BEGIN MAKE; END;").code, 1031);
    exec(*dba, "GRANT CREATE TABLE TO ATK");
    exec(*atk, "BEGIN MAKE; END;");
    exec(*dba, "REVOKE RESOURCE FROM ATK");
    EXPECT_EQ(query(*dba, "SELECT COUNT(*) FROM DBA_SYS_PRIVS WHERE GRANTEE = 'ATK' AND PRIVILEGE = "
                          "'UNLIMITED TABLESPACE'"),
              (Rows{{"0"}}));

    // without UNLIMITED TABLESPACE a table takes a quota on its tablespace, which runs out
    EXPECT_EQ(errorOf(*atk, "CREATE TABLE T3 (ID NUMBER)").code, 1950);
    exec(*dba, "ALTER USER ATK QUOTA 10K ON USERS");
    EXPECT_EQ(errorOf(*atk, "CREATE TABLE T3 (ID NUMBER) TABLESPACE SYSTEM").code, 1950);
    EXPECT_EQ(errorOf(*atk, "CREATE TABLE T3 (ID NUMBER)").code, 1536);
    exec(*dba, "ALTER USER ATK QUOTA UNLIMITED ON USERS");
    exec(*atk, "CREATE TABLE T3 (ID NUMBER)");
    // a DBA making a table for a user is held to that user's quota too
    exec(*dba, "ALTER USER ATK QUOTA 0 ON USERS");
    EXPECT_EQ(errorOf(*dba, "CREATE TABLE ATK.T4 (ID NUMBER)").code, 1950);
}

// An object privilege granted to a role reaches its holders in their sessions (not in their
// stored code); WITH GRANT OPTION and WITH ADMIN OPTION let the grantee pass it on.
TEST_F(EngineRights, RolesAndGrantOptionsCarryPrivileges)
{
    exec(*dba, "CREATE ROLE SECRET_READERS");
    exec(*dba, "GRANT SECRET_READERS TO ATK");
    exec(*dba, "GRANT SELECT ON VICTIM.SECRETS TO SECRET_READERS");
    EXPECT_EQ(query(*atk, "SELECT SECRET FROM VICTIM.SECRETS"), (Rows{{"the key"}}));
    exec(*dba, "REVOKE SECRET_READERS FROM ATK");
    EXPECT_EQ(errorOf(*atk, "SELECT SECRET FROM VICTIM.SECRETS").code, 942);

    // a grant passed on needs the grant option
    auto victim = logon("VICTIM", "victim");
    exec(*victim, "GRANT SELECT ON SECRETS TO ATK");
    EXPECT_EQ(errorOf(*atk, "GRANT SELECT ON VICTIM.SECRETS TO ZELVAR").code, 1031);
    exec(*victim, "GRANT SELECT ON SECRETS TO ATK WITH GRANT OPTION");
    exec(*atk, "GRANT SELECT ON VICTIM.SECRETS TO ZELVAR");
    EXPECT_EQ(query("SELECT SECRET FROM VICTIM.SECRETS"), (Rows{{"the key"}}));
    EXPECT_EQ(errorOf(*atk, "GRANT INSERT ON VICTIM.SECRETS TO ZELVAR").code, 1031);
    exec(*atk, "REVOKE SELECT ON VICTIM.SECRETS FROM ZELVAR");
    EXPECT_EQ(errorOf("SELECT SECRET FROM VICTIM.SECRETS").code, 942);
    // and takes back only what he granted
    exec(*victim, "GRANT SELECT ON SECRETS TO ZELVAR");
    EXPECT_EQ(errorOf(*atk, "REVOKE SELECT ON VICTIM.SECRETS FROM ZELVAR").code, 1927);

    // system privileges and roles: the admin option
    EXPECT_EQ(errorOf(*atk, "GRANT CREATE SESSION TO ZELVAR").code, 1031);
    exec(*dba, "GRANT CREATE VIEW TO ATK WITH ADMIN OPTION");
    exec(*dba, "GRANT SECRET_READERS TO ATK WITH ADMIN OPTION");
    exec(*atk, "GRANT CREATE VIEW, SECRET_READERS TO VICTIM");
    expectRefused(*atk, {{"GRANT CREATE TABLE TO VICTIM", 1031}, {"GRANT DBA TO ATK", 1031}});
    EXPECT_EQ(query(*dba, "SELECT COUNT(*) FROM DBA_SYS_PRIVS WHERE GRANTEE = 'VICTIM' AND PRIVILEGE = "
                          "'CREATE VIEW'"),
              (Rows{{"1"}}));
}

// Checks that no other test would miss were they gone: EXECUTE on a function called from
// SQL, the owner compared with the current user (not the current schema), object grants
// inside definer's-rights code taken from the owner, AUTHID DEFINER, and the caller's rights
// back after stored code.
TEST_F(EngineRights, PrivilegeChecksLookAtTheRightUser)
{
    exec("CREATE FUNCTION RIGHTS_F RETURN NUMBER AS BEGIN RETURN 42; END;");
    EXPECT_EQ(errorOf(*atk, "SELECT ZELVAR.RIGHTS_F() FROM DUAL").code, 904);
    exec("GRANT EXECUTE ON RIGHTS_F TO ATK");
    EXPECT_EQ(query(*atk, "SELECT ZELVAR.RIGHTS_F() FROM DUAL"), (Rows{{"42"}}));

    // the current schema names objects; it gives no rights on them
    exec(*dba, "CREATE SEQUENCE RIGHTS_SEQ");
    exec(*dba, "CREATE TABLE RIGHTS_T (ID NUMBER)");
    exec(*atk, "ALTER SESSION SET CURRENT_SCHEMA = SYSTEM");
    expectRefused(*atk, {{"SELECT RIGHTS_SEQ.NEXTVAL FROM DUAL", 2289},
                         {"ALTER SEQUENCE RIGHTS_SEQ INCREMENT BY 100", 1031},
                         {"CREATE INDEX RIGHTS_I ON RIGHTS_T (ID)", 1031},
                         {"CREATE INDEX ATK.RIGHTS_I ON RIGHTS_T (ID)", 1031}});
    EXPECT_EQ(query(*dba, "SELECT RIGHTS_SEQ.NEXTVAL FROM DUAL"), (Rows{{"1"}}));
    exec(*atk, "ALTER SESSION SET CURRENT_SCHEMA = ATK");

    // definer's-rights code uses the owner's grants, not its caller's
    letAtkWriteCode();
    auto victim = logon("VICTIM", "victim");
    exec(*dba, "GRANT CREATE SEQUENCE TO VICTIM");
    exec(*victim, "CREATE SEQUENCE VSEQ");
    exec(*victim, "GRANT SELECT ON VSEQ TO ZELVAR");
    exec(*atk, "CREATE PROCEDURE NEXT_OF(R OUT NUMBER) AS BEGIN SELECT VICTIM.VSEQ.NEXTVAL INTO R FROM DUAL; "
               "END;");
    exec(*atk, "GRANT EXECUTE ON NEXT_OF TO ZELVAR");
    EXPECT_EQ(query("SELECT VICTIM.VSEQ.NEXTVAL FROM DUAL"), (Rows{{"1"}}));
    EXPECT_EQ(errorOf("DECLARE R NUMBER; BEGIN ATK.NEXT_OF(R); END;").code, 2289);
    exec(*victim, "GRANT SELECT ON VSEQ TO ATK");
    EXPECT_EQ(blockResult("BEGIN ATK.NEXT_OF(:R); END;"), "2");

    // AUTHID DEFINER is the owner's rights, as no clause is
    exec(*atk, "CREATE FUNCTION WHO_DEF RETURN VARCHAR2 AUTHID DEFINER AS BEGIN RETURN "
               "SYS_CONTEXT('USERENV', 'CURRENT_USER'); END;");
    exec(*atk, "CREATE PROCEDURE NOTHING AUTHID DEFINER AS BEGIN NULL; END;");
    exec(*atk, "GRANT EXECUTE ON WHO_DEF TO PUBLIC");
    exec(*atk, "GRANT EXECUTE ON NOTHING TO PUBLIC");
    EXPECT_EQ(query(*dba, "SELECT ATK.WHO_DEF() FROM DUAL"), (Rows{{"ATK"}}));

    // the DBA is a DBA again right after another user's code, from a block and from SQL
    const std::vector<std::string> dbaWork = {"CREATE USER RIGHTS_U1 IDENTIFIED BY pw",
                                              "GRANT DBA TO RIGHTS_U1", "DROP USER RIGHTS_U1"};
    for (const char* call : {"BEGIN ATK.NOTHING; END;", "SELECT ATK.WHO_DEF() FROM DUAL"}) {
        exec(*dba, call);
        for (const std::string& sql : dbaWork)
            EXPECT_EQ(errorOf(*dba, sql).code, 0) << call << " then " << sql;
    }
}

// A password's stored form is compared whole, salted afresh for each user, and taken back by
// IDENTIFIED BY VALUES only with a whole hash.
TEST_F(EngineRights, PasswordFormsAreComparedWholeAndSaltedAfresh)
{
    exec(*dba, "CREATE USER RIGHTS_PW1 IDENTIFIED BY same_secret");
    exec(*dba, "CREATE USER RIGHTS_PW2 IDENTIFIED BY same_secret");
    exec(*dba, "GRANT CREATE SESSION TO RIGHTS_PW1, RIGHTS_PW2");
    const Rows stored = query(*dba, "SELECT PASSWORD FROM DBA_USERS WHERE USERNAME IN ('RIGHTS_PW1', "
                                    "'RIGHTS_PW2') ORDER BY USERNAME");
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_NE(stored[0][0], stored[1][0]);
    const std::string form = stored[0][0];
    const size_t hashAt = form.rfind('$') + 1;
    ASSERT_EQ(form.size() - hashAt, 64u) << form;

    // the hash changed in its first digit only no longer takes the password
    std::string changed = form;
    changed[hashAt] = changed[hashAt] == '0' ? '1' : '0';
    exec(*dba, "ALTER USER RIGHTS_PW1 IDENTIFIED BY VALUES '" + changed + "'");
    EXPECT_THROW(logon("RIGHTS_PW1", "same_secret"), OraError);
    exec(*dba, "ALTER USER RIGHTS_PW1 IDENTIFIED BY VALUES '" + form + "'");
    EXPECT_NO_THROW(logon("RIGHTS_PW1", "same_secret"));

    // a hash of 62 or 66 digits is no stored form
    const std::string shorter = form.substr(0, form.size() - 2), longer = form + "ab";
    expectRefused(*dba, {{("ALTER USER RIGHTS_PW1 IDENTIFIED BY VALUES '" + shorter + "'").c_str(), 988},
                         {("ALTER USER RIGHTS_PW1 IDENTIFIED BY VALUES '" + longer + "'").c_str(), 988}});
    EXPECT_NO_THROW(logon("RIGHTS_PW1", "same_secret"));
}
