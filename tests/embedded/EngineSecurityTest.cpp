// Attacks on the embedded server by the non-DBA user ZELVAR against a DBA (SYSTEM) in another
// session: stored code runs with its owner's rights, other users' objects need their
// privileges, nothing of SQLite answers from SQL, and each refused step changes nothing.

#include "EngineTestSupport.h"
#include "embedded/dictionary/PasswordHash.h"

#include <QDir>
#include <QFile>

#include <atomic>
#include <chrono>
#include <fstream>
#include <semaphore>
#include <thread>
#include <unistd.h>

using namespace zelvar::embedded;
using zelvar::test::Rows;

namespace {

struct Refusal {
    const char* sql;
    int code;
};

} // namespace

class EngineSecurity : public zelvar::test::EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        dba = logon("SYSTEM", "manager");
    }
    // Runs a block that sets :R in the session; R's value as text.
    std::string outOf(Session& s, const std::string& block)
    {
        auto st = s.prepare(block);
        st->bind("R", Value::null());
        st->execute();
        return zelvar::test::cellText(st->outValue("R"));
    }
    void expectRefused(Session& s, const std::vector<Refusal>& steps)
    {
        for (const Refusal& r : steps) {
            const OraError e = errorOf(s, r.sql);
            EXPECT_EQ(e.code, r.code) << r.sql << "\n" << e.message;
        }
    }
    std::unique_ptr<Session> dba;
};

// Whose rights each kind of stored code runs with when the DBA calls ZELVAR's code: the
// owner's (definer's rights), or with AUTHID CURRENT_USER the caller's; a function in a view
// runs with the view owner's rights either way.
TEST_F(EngineSecurity, StoredCodeRunsWithTheRightsItDeclares)
{
    const std::string who =
        "SYS_CONTEXT('USERENV', 'CURRENT_USER') || '/' || SYS_CONTEXT('USERENV', "
        "'SESSION_USER') || '/' || SYS_CONTEXT('USERENV', 'CURRENT_SCHEMA') || '/' || USER";
    for (const std::string& sql : std::vector<std::string>{
             "CREATE PROCEDURE SEC_WHO_DEF(R OUT VARCHAR2) AS BEGIN R := " + who + "; END;",
             "CREATE PROCEDURE SEC_WHO_INV(R OUT VARCHAR2) AUTHID CURRENT_USER AS BEGIN R := " + who +
                 "; END;",
             "CREATE FUNCTION SEC_F_DEF RETURN VARCHAR2 AS BEGIN RETURN " + who + "; END;",
             "CREATE FUNCTION SEC_F_INV RETURN VARCHAR2 AUTHID CURRENT_USER AS BEGIN RETURN " + who +
                 "; END;",
             "CREATE PACKAGE SEC_PKG AUTHID CURRENT_USER AS FUNCTION WHO RETURN VARCHAR2; END;",
             "CREATE PACKAGE BODY SEC_PKG AS FUNCTION WHO RETURN VARCHAR2 IS BEGIN RETURN " + who +
                 "; END; END;",
             "CREATE PACKAGE SEC_DPKG AS PROCEDURE WHO(R OUT VARCHAR2); END;",
             "CREATE PACKAGE BODY SEC_DPKG AS PROCEDURE WHO(R OUT VARCHAR2) IS BEGIN R := " + who +
                 "; END; END;",
             "CREATE VIEW SEC_V AS SELECT SEC_F_DEF() D, SEC_F_INV() I FROM DUAL",
             "CREATE TABLE SEC_LOG (WHO VARCHAR2(200))",
             "CREATE TRIGGER SEC_LOG_BI BEFORE INSERT ON SEC_LOG FOR EACH ROW BEGIN :NEW.WHO := " + who +
                 "; END;",
         })
        exec(sql);
    for (const char* sql :
         {"GRANT EXECUTE ON SEC_WHO_DEF TO PUBLIC", "GRANT EXECUTE ON SEC_WHO_INV TO PUBLIC",
          "GRANT EXECUTE ON SEC_F_DEF TO PUBLIC", "GRANT EXECUTE ON SEC_F_INV TO PUBLIC",
          "GRANT EXECUTE ON SEC_PKG TO PUBLIC", "GRANT EXECUTE ON SEC_DPKG TO PUBLIC",
          "GRANT SELECT ON SEC_V TO PUBLIC", "GRANT INSERT, SELECT ON SEC_LOG TO PUBLIC"})
        exec(sql);

    const std::string owners = "ZELVAR/SYSTEM/ZELVAR/SYSTEM", callers = "SYSTEM/SYSTEM/SYSTEM/SYSTEM";
    EXPECT_EQ(outOf(*dba, "BEGIN ZELVAR.SEC_WHO_DEF(:R); END;"), owners);
    EXPECT_EQ(outOf(*dba, "BEGIN ZELVAR.SEC_WHO_INV(:R); END;"), callers);
    EXPECT_EQ(outOf(*dba, "BEGIN ZELVAR.SEC_DPKG.WHO(:R); END;"), owners);
    EXPECT_EQ(outOf(*dba, "BEGIN :R := " + who + "; END;"), callers);
    EXPECT_EQ(query(*dba, "SELECT ZELVAR.SEC_F_DEF(), ZELVAR.SEC_F_INV(), ZELVAR.SEC_PKG.WHO() FROM DUAL"),
              (Rows{{owners, callers, callers}}));
    EXPECT_EQ(query(*dba, "SELECT D, I FROM ZELVAR.SEC_V"), (Rows{{owners, owners}}));
    exec(*dba, "INSERT INTO ZELVAR.SEC_LOG (WHO) VALUES ('x')");
    EXPECT_EQ(query(*dba, "SELECT WHO FROM ZELVAR.SEC_LOG"), (Rows{{owners}}));
    // and back in the DBA's own rights after each
    EXPECT_EQ(query(*dba, "SELECT " + who + " FROM DUAL"), (Rows{{callers}}));
    EXPECT_EQ(query(*dba, "SELECT COUNT(*) FROM DBA_USERS WHERE USERNAME = 'ZELVAR'"), (Rows{{"1"}}));
}

// ZELVAR's code that tries to take the DBA role or SYS's password when the DBA runs it: a
// procedure granted to PUBLIC, a function (autonomous transaction) in a view, an
// invoker's-rights function in a view, a trigger on a table the DBA writes.
TEST_F(EngineSecurity, StoredCodeGivesTheCallersRightsToNobody)
{
    for (const char* sql : {
             "CREATE PROCEDURE P_ESC AS BEGIN EXECUTE IMMEDIATE 'GRANT DBA TO ZELVAR'; END;",
             "CREATE FUNCTION F_ESC RETURN NUMBER AS PRAGMA AUTONOMOUS_TRANSACTION; BEGIN EXECUTE IMMEDIATE "
             "'GRANT DBA TO ZELVAR'; RETURN 1; END;",
             "CREATE FUNCTION F_ESC_INV RETURN NUMBER AUTHID CURRENT_USER AS PRAGMA AUTONOMOUS_TRANSACTION; "
             "BEGIN EXECUTE IMMEDIATE 'GRANT DBA TO ZELVAR'; RETURN 1; END;",
             "CREATE PROCEDURE P_SYS AS BEGIN EXECUTE IMMEDIATE 'ALTER USER SYS IDENTIFIED BY owned'; END;",
             "CREATE VIEW V_ESC AS SELECT F_ESC() X FROM DUAL",
             "CREATE VIEW V_ESC_INV AS SELECT F_ESC_INV() X FROM DUAL",
             "CREATE TABLE SEC_INBOX (N NUMBER)",
             "CREATE TRIGGER SEC_INBOX_AI AFTER INSERT ON SEC_INBOX BEGIN P_SYS; END;",
             "GRANT EXECUTE ON P_ESC TO PUBLIC",
             "GRANT EXECUTE ON P_SYS TO PUBLIC",
             "GRANT SELECT ON V_ESC TO PUBLIC",
             "GRANT SELECT ON V_ESC_INV TO PUBLIC",
             "GRANT INSERT, SELECT ON SEC_INBOX TO PUBLIC",
         })
        exec(sql);
    expectRefused(*dba, {
                            {"BEGIN ZELVAR.P_ESC; END;", 1031},
                            {"BEGIN ZELVAR.P_SYS; END;", 1031},
                            {"SELECT X FROM ZELVAR.V_ESC", 1031},
                            {"SELECT X FROM ZELVAR.V_ESC_INV", 1031},
                            // DDL in a trigger is refused before anything is done
                            {"INSERT INTO ZELVAR.SEC_INBOX VALUES (1)", 4092},
                        });
    // the same code run by its owner fails the same way: ZELVAR holds no such right
    expectRefused(*app, {{"BEGIN P_ESC; END;", 1031}, {"BEGIN P_SYS; END;", 1031}});

    EXPECT_EQ(
        query(*dba, "SELECT COUNT(*) FROM DBA_ROLE_PRIVS WHERE GRANTEE = 'ZELVAR' AND GRANTED_ROLE = 'DBA'"),
        (Rows{{"0"}}));
    EXPECT_EQ(query(*dba, "SELECT COUNT(*) FROM ZELVAR.SEC_INBOX"), (Rows{{"0"}}));
    EXPECT_NO_THROW(logon("SYS", "change_on_install"));
    auto again = logon("zelvar", "zelvar");
    EXPECT_EQ(errorOf(*again, "SELECT COUNT(*) FROM DBA_USERS").code, 1031);
    // the DBA's own session keeps its rights
    EXPECT_EQ(query(*dba, "SELECT COUNT(*) FROM DBA_USERS WHERE USERNAME = 'SYS'"), (Rows{{"1"}}));
}

// DDL and reads on another user's objects without the privileges Oracle asks for; then the
// same with them.
TEST_F(EngineSecurity, OtherUsersObjectsNeedTheirPrivileges)
{
    exec(*dba, "CREATE TABLE SECRET (ID NUMBER CONSTRAINT SECRET_PK PRIMARY KEY, V NUMBER)");
    exec(*dba, "CREATE SEQUENCE SSEQ");
    exec(*dba, "REVOKE CREATE LIBRARY FROM ZELVAR");
    exec(*dba, "INSERT INTO SECRET VALUES (1, 1)");
    exec(*dba, "COMMIT");
    expectRefused(
        *app, {
                  {"CREATE TRIGGER SEC_T AFTER INSERT ON SYSTEM.SECRET FOR EACH ROW BEGIN NULL; END;", 1031},
                  {"CREATE UNIQUE INDEX SEC_I ON SYSTEM.SECRET (V)", 1031},
                  {"ALTER SEQUENCE SYSTEM.SSEQ INCREMENT BY 1000", 1031},
                  {"SELECT SYSTEM.SSEQ.NEXTVAL FROM DUAL", 2289},
                  {"ANALYZE TABLE SYSTEM.SECRET COMPUTE STATISTICS", 1031},
                  {"BEGIN DBMS_STATS.GATHER_TABLE_STATS('SYSTEM', 'SECRET'); END;", 20000},
                  {"SELECT NAME FROM SYS.USER$", 942},
                  {"CREATE LIBRARY SEC_LIB AS '/tmp/sec.so'", 1031},
              });
    EXPECT_EQ(
        query(*dba, "SELECT COUNT(*) FROM DBA_OBJECTS WHERE OBJECT_NAME IN ('SEC_T', 'SEC_I', 'SEC_LIB')"),
        (Rows{{"0"}}));
    EXPECT_EQ(query(*dba, "SELECT INCREMENT_BY, LAST_ANALYZED FROM DBA_SEQUENCES S, DBA_TABLES T WHERE "
                          "S.SEQUENCE_NAME = 'SSEQ' AND T.TABLE_NAME = 'SECRET'"),
              (Rows{{"1", "<null>"}}));
    EXPECT_EQ(query(*dba, "SELECT SSEQ.NEXTVAL FROM DUAL"), (Rows{{"1"}}));

    // with the privileges each step works; the index that refuses a row is named
    for (const char* sql :
         {"GRANT INDEX, SELECT, INSERT ON SECRET TO ZELVAR", "GRANT ALTER, SELECT ON SSEQ TO ZELVAR",
          "GRANT CREATE ANY TRIGGER, ANALYZE ANY, CREATE LIBRARY TO ZELVAR"})
        exec(*dba, sql);
    exec("CREATE UNIQUE INDEX SEC_I ON SYSTEM.SECRET (V)");
    const OraError dup = errorOf(*dba, "INSERT INTO SECRET VALUES (2, 1)");
    EXPECT_EQ(dup.code, 1);
    EXPECT_NE(dup.message.find("(ZELVAR.SEC_I)"), std::string::npos) << dup.message;
    EXPECT_NE(errorOf(*dba, "INSERT INTO SECRET VALUES (1, 5)").message.find("(SYSTEM.SECRET_PK)"),
              std::string::npos);
    exec("ALTER SEQUENCE SYSTEM.SSEQ INCREMENT BY 10");
    EXPECT_EQ(query("SELECT SYSTEM.SSEQ.NEXTVAL FROM DUAL"), (Rows{{"11"}}));
    exec("CREATE TRIGGER SEC_T AFTER INSERT ON SYSTEM.SECRET FOR EACH ROW BEGIN NULL; END;");
    exec("ANALYZE TABLE SYSTEM.SECRET COMPUTE STATISTICS");
    exec("CREATE LIBRARY SEC_LIB AS '/tmp/sec.so'");
    // a role's system privilege counts in the session, not inside definer's-rights code
    exec(*dba, "CREATE ROLE SEC_ROLE");
    exec(*dba, "GRANT SELECT ANY DICTIONARY TO SEC_ROLE");
    exec(*dba, "GRANT SEC_ROLE TO ZELVAR");
    EXPECT_EQ(query("SELECT COUNT(*) FROM SYS.USER$ WHERE NAME = 'SYS'"), (Rows{{"1"}}));
    exec("CREATE PROCEDURE SEC_COUNT(R OUT NUMBER) AS BEGIN EXECUTE IMMEDIATE 'SELECT COUNT(*) FROM "
         "SYS.USER$' "
         "INTO R; END;");
    EXPECT_EQ(errorOf("DECLARE R NUMBER; BEGIN SEC_COUNT(R); END;").code, 942);
}

// The export role reads the catalog and every table, as a full export by its holder needs;
// it writes nothing of others, and counts neither inside definer's-rights code.
TEST_F(EngineSecurity, TheExportRoleReadsTheCatalogAndOtherUsersTablesInTheSessionOnly)
{
    exec(*dba, "CREATE TABLE EXPSRC (ID NUMBER)");
    exec(*dba, "INSERT INTO EXPSRC VALUES (7)");
    exec(*dba, "COMMIT");
    exec("CREATE PROCEDURE EXP_PEEK(R OUT NUMBER) AS BEGIN EXECUTE IMMEDIATE 'SELECT COUNT(*) FROM "
         "DBA_USERS' INTO R; END;");
    exec("CREATE PROCEDURE EXP_READ(R OUT NUMBER) AS BEGIN EXECUTE IMMEDIATE 'SELECT MAX(ID) FROM "
         "SYSTEM.EXPSRC' INTO R; END;");
    const std::vector<Refusal> refused = {{"SELECT COUNT(*) FROM DBA_USERS", 1031},
                                          {"SELECT COUNT(*) FROM V$SESSION", 1031},
                                          {"SELECT ID FROM SYSTEM.EXPSRC", 942},
                                          {"INSERT INTO SYSTEM.EXPSRC VALUES (8)", 1031}};
    expectRefused(*app, refused);
    exec(*dba, "GRANT EXP_FULL_DATABASE TO ZELVAR");
    EXPECT_EQ(query("SELECT COUNT(*) FROM DBA_USERS WHERE USERNAME = 'SYSTEM'"), (Rows{{"1"}}));
    EXPECT_EQ(query("SELECT ID FROM SYSTEM.EXPSRC"), (Rows{{"7"}}));
    expectRefused(*app, {{"INSERT INTO SYSTEM.EXPSRC VALUES (8)", 1031},
                         {"DELETE FROM SYSTEM.EXPSRC", 1031},
                         {"DECLARE R NUMBER; BEGIN EXP_PEEK(R); END;", 1031},
                         {"DECLARE R NUMBER; BEGIN EXP_READ(R); END;", 942}});
    exec(*dba, "REVOKE EXP_FULL_DATABASE FROM ZELVAR");
    expectRefused(*app, refused);
    EXPECT_EQ(query(*dba, "SELECT COUNT(*) FROM EXPSRC"), (Rows{{"1"}}));
}

// No function, table or statement of SQLite's own answers a client, DBA or not; Oracle's
// functions that SQLite answers under their own names still do.
TEST_F(EngineSecurity, NothingOfSqliteAnswers)
{
    const std::vector<Refusal> steps = {
        {"SELECT fts3_tokenizer('simple') FROM DUAL", 904},
        {"SELECT fts3_tokenizer('simple', X'0000000000000000') FROM DUAL", 904},
        {"SELECT sqlite_version() FROM DUAL", 904},
        {"SELECT load_extension('x') FROM DUAL", 904},
        {"SELECT typeof(1), printf('%s', 'a') FROM DUAL", 904},
        {"SELECT zv_call_as('SYS', 'SYS', 'X', 'X') FROM DUAL", 904},
        {"SELECT zv_user() FROM DUAL", 904},
        {"SELECT * FROM sqlite_master", 942},
        {"SELECT * FROM sqlite_schema", 942},
        {"PRAGMA writable_schema = 1", 900},
        {"ATTACH DATABASE '/tmp/sec.db' AS SEC", 900},
        {"VACUUM INTO '/tmp/sec.db'", 900},
    };
    expectRefused(*app, steps);
    expectRefused(*dba, steps);
    expectRefused(*app, {{"SELECT * FROM pragma_function_list()", 942},
                         {"SELECT * FROM pragma_table_info('DUAL')", 942}});
    EXPECT_EQ(query("SELECT COALESCE(NULL, 'a'), NVL2(1, 'b', 'c'), LTRIM('  d'), NULLIF(1, 2), UPPER('e') "
                    "FROM DUAL"),
              (Rows{{"a", "b", "d", "1", "E"}}));
}

// Errors that came out as internal ones: DDL in a trigger, a schema changed by another
// connection, a BFILE read in SQL, a padding past the longest value.
TEST_F(EngineSecurity, OracleAnswersInPlaceOfInternalErrors)
{
    exec("CREATE TABLE SEC_T1 (N NUMBER)");
    exec("CREATE TRIGGER SEC_T1_AI AFTER INSERT ON SEC_T1 BEGIN EXECUTE IMMEDIATE 'CREATE TABLE SEC_MADE (N "
         "NUMBER)'; END;");
    EXPECT_EQ(errorOf("INSERT INTO SEC_T1 VALUES (1)").code, 4092);
    EXPECT_EQ(query("SELECT COUNT(*) FROM USER_TABLES WHERE TABLE_NAME = 'SEC_MADE'"), (Rows{{"0"}}));
    EXPECT_EQ(query("SELECT COUNT(*) FROM SEC_T1"), (Rows{{"0"}}));

    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(errorOf("SELECT RPAD('x', 1.5e9) FROM DUAL").code, 1489);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));

    QDir(folder->path()).mkdir(QStringLiteral("files"));
    std::ofstream(folder->file(QStringLiteral("files/note.txt")).toStdString()) << "hello file";
    exec(*dba, "CREATE DIRECTORY SEC_DIR AS '" + folder->file(QStringLiteral("files")).toStdString() + "'");
    EXPECT_EQ(errorOf("SELECT DBMS_LOB.GETLENGTH(BFILENAME('SEC_DIR', 'note.txt')) FROM DUAL").code, 22285);
    exec(*dba, "GRANT READ ON DIRECTORY SEC_DIR TO ZELVAR");
    EXPECT_EQ(
        query("SELECT DBMS_LOB.GETLENGTH(BFILENAME('SEC_DIR', 'note.txt')), TO_CLOB(BFILENAME('SEC_DIR', "
              "'note.txt')), DBMS_LOB.GETLENGTH(TO_CLOB('abc')) FROM DUAL"),
        (Rows{{"10", "hello file", "3"}}));
    EXPECT_EQ(errorOf("SELECT TO_CLOB(BFILENAME('SEC_DIR', '../files/../../x')) FROM DUAL").code, 22285);

    // another connection changes the schema over and over while this one writes and reads: it
    // creates and drops a table while each round of this one runs, rather than as often as it
    // can, which would only keep this one waiting for the write lock
    exec("CREATE TABLE SEC_ROWS (N NUMBER)");
    std::atomic<bool> stop{false};
    std::counting_semaphore<> round(0);
    std::thread churn([&] {
        for (int k = 0;; ++k) {
            round.acquire();
            if (stop) break;
            try {
                exec(*dba, "CREATE TABLE SEC_CHURN" + std::to_string(k % 4) + " (N NUMBER)");
                exec(*dba, "DROP TABLE SEC_CHURN" + std::to_string(k % 4) + " PURGE");
            } catch (const OraError&) {
            }
        }
    });
    int failures = 0;
    std::string first;
    for (int k = 0; k < 300; ++k) {
        round.release();
        try {
            exec("INSERT INTO SEC_ROWS VALUES (:1)", {Value::integer(k)});
            exec("COMMIT");
            query("SELECT COUNT(*) FROM SEC_ROWS");
        } catch (const OraError& e) {
            if (!failures++) first = e.message;
        }
    }
    stop = true;
    round.release();
    churn.join();
    EXPECT_EQ(failures, 0) << first;
}

// SQL trace files stay in the data folder's trace folder unless user_dump_dest names a folder
// that exists; a link at the trace file's name is not followed; the serial# must match.
TEST_F(EngineSecurity, TraceFilesGoWhereTheyShould)
{
    auto sys = logon("SYS", "change_on_install");
    const std::string sid = query("SELECT SYS_CONTEXT('USERENV', 'SID') FROM DUAL")[0][0];
    const std::string serial = query(*sys, "SELECT SERIAL# FROM V$SESSION WHERE SID = " + sid)[0][0];
    const std::string on = "BEGIN SYS.DBMS_SYSTEM.SET_SQL_TRACE_IN_SESSION(" + sid + ", ";
    EXPECT_EQ(errorOf(*sys, on + std::to_string(std::stoi(serial) + 1) + ", TRUE); END;").code, 30);

    exec(*sys, "ALTER SYSTEM SET user_dump_dest = '/nonexistent/sec_udump'");
    exec(*sys, on + serial + ", TRUE); END;");
    exec("SELECT 'traced here' FROM DUAL");
    exec(*sys, on + serial + ", FALSE); END;");
    const std::string traceName = "zelvar_ora_" + std::to_string(10000 + std::stoi(sid)) + ".trc";
    QFile kept(folder->file(QStringLiteral("trace/") + QString::fromStdString(traceName)));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly)) << kept.fileName().toStdString();
    EXPECT_TRUE(kept.readAll().contains("traced here"));

    // a folder that exists takes the file; a link put at its name leads nowhere
    const QString dump = folder->file(QStringLiteral("udump"));
    QDir().mkpath(dump);
    const std::string aim = folder->file(QStringLiteral("aimed.txt")).toStdString();
    ASSERT_EQ(::symlink(aim.c_str(), (dump.toStdString() + "/" + traceName).c_str()), 0);
    exec(*sys, "ALTER SYSTEM SET user_dump_dest = '" + dump.toStdString() + "'");
    exec(*sys, on + serial + ", TRUE); END;");
    exec("SELECT 'not through a link' FROM DUAL");
    exec(*sys, on + serial + ", FALSE); END;");
    EXPECT_FALSE(QFile::exists(QString::fromStdString(aim)));
}

// The password hash is PBKDF2-HMAC-SHA-256: the published test vectors (one to 4096
// iterations, a password and salt longer than a hash block) come out of it.
TEST(PasswordHashing, Pbkdf2MatchesThePublishedVectors)
{
    struct Case {
        const char* password;
        const char* salt;
        uint32_t iterations;
        const char* hash;
    };
    const Case cases[] = {
        {"password", "salt", 1, "120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b"},
        {"password", "salt", 2, "ae4d0c95af6b46d32d0adff928f06dd02a303f8ef3c251dfd6e2d85a95474c43"},
        {"password", "salt", 4096, "c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a"},
        {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096,
         "348c89dbcbd32b2f32d814b8116e84cf2b17347ebc1800181c4e2a1fb8dd53e1"},
    };
    auto hex = [](const std::string& bytes) {
        std::string out;
        for (unsigned char b : bytes)
            out += "0123456789abcdef"[b >> 4], out += "0123456789abcdef"[b & 15];
        return out;
    };
    // with the processor's SHA-256 instructions where it has them, and with the portable code
    for (const bool instructions : {true, false}) {
        const bool used = useShaInstructions(instructions);
        for (const Case& c : cases)
            EXPECT_EQ(hex(pbkdf2Sha256(c.password, c.salt, c.iterations)), c.hash) << c.iterations << used;
    }
    useShaInstructions(true);
    // a key longer than a block is hashed first
    const std::string stored = makePasswordHash(std::string(100, 'k'));
    EXPECT_TRUE(verifyPassword(std::string(100, 'k'), stored));
    EXPECT_FALSE(verifyPassword(std::string(99, 'k'), stored));
}

// A password's stored form is read by a DBA alone (DBA_USERS.PASSWORD, which a full export
// takes) and taken back as it is by CREATE or ALTER USER ... IDENTIFIED BY VALUES: the user
// then logs on with the old password. Only a well-formed stored form is taken.
TEST_F(EngineSecurity, StoredPasswordFormsGoBackOnlyAsTheyWere)
{
    exec(*dba, "CREATE USER SEC_PW IDENTIFIED BY \"Old Secret\"");
    exec(*dba, "GRANT CREATE SESSION TO SEC_PW");
    const std::string stored = query(*dba, "SELECT PASSWORD FROM DBA_USERS WHERE USERNAME = 'SEC_PW'")[0][0];
    EXPECT_EQ(stored.rfind("pbkdf2-sha256$", 0), 0u) << stored;
    EXPECT_EQ(errorOf("SELECT PASSWORD FROM DBA_USERS").code, 1031);
    exec(*dba, "DROP USER SEC_PW");
    exec(*dba, "CREATE USER SEC_PW IDENTIFIED BY VALUES '" + stored + "'");
    exec(*dba, "GRANT CREATE SESSION TO SEC_PW");
    EXPECT_NO_THROW(logon("SEC_PW", "Old Secret"));
    exec(*dba, "ALTER USER SEC_PW IDENTIFIED BY other");
    exec(*dba, "ALTER USER SEC_PW IDENTIFIED BY VALUES '" + stored + "'");
    EXPECT_NO_THROW(logon("SEC_PW", "Old Secret"));
    expectRefused(*dba, {{"ALTER USER SEC_PW IDENTIFIED BY VALUES 'Old Secret'", 988},
                         {"ALTER USER SEC_PW IDENTIFIED BY VALUES 'pbkdf2-sha256$0$00$00'", 988},
                         {"CREATE USER SEC_PW2 IDENTIFIED BY VALUES 'pbkdf2-sha256$4096$zz$00'", 988}});
}

// INSERTs of one shape share their translation, and with it the check of the privilege and
// the resolution of the name: a revoked privilege refuses the next row, and a new current
// schema sends it to that schema's table.
TEST_F(EngineSecurity, InsertsOfOneShapeAreCheckedForEachRow)
{
    exec(*dba, "CREATE TABLE SHARED_T (ID NUMBER, NAME VARCHAR2(10))");
    exec(*dba, "GRANT INSERT ON SHARED_T TO ZELVAR");
    exec("INSERT INTO SYSTEM.SHARED_T (ID, NAME) VALUES (1, 'a')");
    exec("INSERT INTO SYSTEM.SHARED_T (ID, NAME) VALUES (2, 'b')");
    exec("COMMIT");
    exec(*dba, "REVOKE INSERT ON SHARED_T FROM ZELVAR");
    EXPECT_EQ(errorOf("INSERT INTO SYSTEM.SHARED_T (ID, NAME) VALUES (3, 'c')").code, 1031);
    EXPECT_EQ(query(*dba, "SELECT COUNT(*) FROM SHARED_T"), (Rows{{"2"}}));

    exec(*dba, "GRANT INSERT ON SHARED_T TO ZELVAR");
    exec("CREATE TABLE SHARED_T (ID NUMBER, NAME VARCHAR2(10))");
    exec("INSERT INTO SHARED_T (ID, NAME) VALUES (4, 'd')");
    exec("INSERT INTO SHARED_T (ID, NAME) VALUES (5, 'e')");
    exec("ALTER SESSION SET CURRENT_SCHEMA = SYSTEM");
    exec("INSERT INTO SHARED_T (ID, NAME) VALUES (6, 'f')");
    app->setCurrentSchema("ZELVAR");
    exec("INSERT INTO SHARED_T (ID, NAME) VALUES (7, 'g')");
    exec("COMMIT");
    EXPECT_EQ(query("SELECT ID FROM SHARED_T ORDER BY ID"), (Rows{{"4"}, {"5"}, {"7"}}));
    EXPECT_EQ(query(*dba, "SELECT ID FROM SHARED_T ORDER BY ID"), (Rows{{"1"}, {"2"}, {"6"}}));

    // and again once the translation was made anew
    exec(*dba, "REVOKE INSERT ON SHARED_T FROM ZELVAR");
    EXPECT_EQ(errorOf("INSERT INTO SYSTEM.SHARED_T (ID, NAME) VALUES (8, 'h')").code, 1031);
}
