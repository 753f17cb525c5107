// Attacks by ATK, a user who holds little, on a DBA (SYSTEM) and on VICTIM's table: the rights
// stored code and its defaults run with, the system privileges each CREATE takes, object
// privileges through roles and grant options, and a view's reads checked against its owner.

#include "EngineTestSupport.h"

using namespace zelvar::embedded;
using zelvar::test::Rows;

namespace {

struct Refusal {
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
    void expectRefused(Session& s, const std::vector<Refusal>& steps)
    {
        for (const Refusal& r : steps)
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
