// Attacks on what the embedded server keeps and on how long it works, by a user with CREATE
// SESSION only (ATK) beside a DBA: the files it makes are its owner's alone, passwords reach no
// record of a statement's text, wrong passwords lock the account, and no regular expression,
// string function or trace setting makes the server crash, grow without bound or write
// elsewhere than it should.

#include "EngineTestSupport.h"
#include "embedded/EngineInternal.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace zelvar::embedded;
using zelvar::test::Rows;

class EngineSecrets : public zelvar::test::EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        dba = logon("SYSTEM", "manager");
        for (const char* sql : {"CREATE USER ATK IDENTIFIED BY atk", "GRANT CREATE SESSION TO ATK"})
            exec(*dba, sql);
    }
    // The error a logon fails with (0 when it succeeds).
    int logonError(const std::string& user, const std::string& password)
    {
        try {
            logon(user, password);
            return 0;
        } catch (const OraError& e) {
            return e.code;
        }
    }
    std::unique_ptr<Session> dba;
};

namespace {

// The mode bits of a file; -1 when it does not exist.
int modeOf(const QString& path)
{
    struct stat st {};
    return ::stat(path.toUtf8().constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

} // namespace

// Every file of the database is made owner-only in a folder that existed before, whatever the
// umask lets through: the file, its log and shared memory, the sequence store and its side
// files, the session registry and a trace file.
TEST_F(EngineSecrets, FilesOfTheDatabaseAreTheOwnersAlone)
{
    zelvar::test::TempFolder data;
    ::setenv("ZELVAR_SERVER_DATA", data.path().toUtf8().constData(), 1);
    const mode_t old = ::umask(022);
    auto other = openDatabase("<LOCAL>");
    ::umask(old);
    ASSERT_TRUE(other);
    auto s = other->logon("SYSTEM", "manager", 0);
    for (const char* sql : {"CREATE SEQUENCE SEC_SEQ", "ALTER SESSION SET SQL_TRACE = TRUE"})
        s->prepare(sql)->execute();
    auto next = s->prepare("SELECT SEC_SEQ.NEXTVAL FROM DUAL")->execute();
    std::vector<Value> row;
    ASSERT_TRUE(next->next(row));
    QStringList files;
    for (const QString& name : QDir(data.path()).entryList(QDir::Files))
        files << data.file(name);
    for (QDirIterator it(data.path(), {QStringLiteral("*.trc")}, QDir::Files, QDirIterator::Subdirectories);
         it.hasNext();)
        files << it.next();
    for (const char* name : {"LOCAL.zdb", "LOCAL.zdb-wal", "LOCAL.zdb-shm", "LOCAL.zseq", "LOCAL.zseq-wal",
                             "LOCAL.zseq-shm", "LOCAL.zses"})
        EXPECT_TRUE(files.contains(data.file(QLatin1String(name)))) << name;
    EXPECT_TRUE(std::any_of(files.begin(), files.end(), [](const QString& f) { return f.endsWith(".trc"); }));
    for (const QString& f : files)
        EXPECT_EQ(modeOf(f), 0600) << f.toStdString();
}

// The password (or its stored form) after IDENTIFIED BY, however it is written: across
// comments and line breaks, quoted, in a literal that EXECUTE IMMEDIATE runs (also one joined
// of several), of a user, a role or a database link, and the old one after REPLACE.
TEST(PasswordHiding, EveryWayOfWritingThePasswordIsHidden)
{
    struct Case {
        const char* sql;
        const char* shown; // nullptr: the statement as it is
    };
    const Case cases[] = {
        {"ALTER USER V IDENTIFIED BY p1", "ALTER USER V IDENTIFIED BY ********"},
        {"ALTER USER V IDENTIFIED/**/BY p2", "ALTER USER V IDENTIFIED/**/BY ********"},
        {"ALTER USER V IDENTIFIED BY/**/p3", "ALTER USER V IDENTIFIED BY/**/********"},
        {"ALTER USER V IDENTIFIED BY 'p4'", "ALTER USER V IDENTIFIED BY ********"},
        {"ALTER USER V IDENTIFIED BY \"p 5\" ACCOUNT UNLOCK",
         "ALTER USER V IDENTIFIED BY ******** ACCOUNT UNLOCK"},
        {"alter user v identified -- why\n /* c */ by\np6;",
         "alter user v identified -- why\n /* c */ by\n********;"},
        {"ALTER USER V IDENTIFIED BY p7 REPLACE old7",
         "ALTER USER V IDENTIFIED BY ******** REPLACE ********"},
        {"ALTER USER V IDENTIFIED BY p@8x", "ALTER USER V IDENTIFIED BY ********"},
        {"CREATE USER V IDENTIFIED BY VALUES 'pbkdf2-sha256$4096$00$00'",
         "CREATE USER V IDENTIFIED BY VALUES ********"},
        {"BEGIN EXECUTE IMMEDIATE 'ALTER USER V IDENTIFIED BY p9'; END;",
         "BEGIN EXECUTE IMMEDIATE 'ALTER USER V IDENTIFIED BY ********'; END;"},
        {"BEGIN EXECUTE IMMEDIATE 'ALTER USER V IDENTIFIED'||' BY p10'; END;",
         "BEGIN EXECUTE IMMEDIATE 'ALTER USER V IDENTIFIED'||' BY ********'; END;"},
        {"BEGIN EXECUTE IMMEDIATE 'ALTER USER V IDENTIFIED BY ''p11'''; END;",
         "BEGIN EXECUTE IMMEDIATE 'ALTER USER V IDENTIFIED BY ********'; END;"},
        {"BEGIN EXECUTE IMMEDIATE q'[ALTER USER V IDENTIFIED BY p12]'; END;",
         "BEGIN EXECUTE IMMEDIATE q'[ALTER USER V IDENTIFIED BY ********]'; END;"},
        {"BEGIN EXECUTE IMMEDIATE 'BEGIN EXECUTE IMMEDIATE ''ALTER USER V IDENTIFIED BY p13''; END;'; END;",
         "BEGIN EXECUTE IMMEDIATE 'BEGIN EXECUTE IMMEDIATE ''ALTER USER V IDENTIFIED BY ********''; END;'; "
         "END;"},
        {"CREATE DATABASE LINK L CONNECT TO U IDENTIFIED/**/BY p14 USING 'x'",
         "CREATE DATABASE LINK L CONNECT TO U IDENTIFIED/**/BY ******** USING 'x'"},
        {"CREATE ROLE R IDENTIFIED BY p15", "CREATE ROLE R IDENTIFIED BY ********"},
        // an unterminated literal: everything after IDENTIFIED
        {"ALTER USER V IDENTIFIED BY p16 '", "ALTER USER V IDENTIFIED********"},
        {"SELECT 'identified' FROM DUAL", nullptr},
        {"CREATE ROLE R NOT IDENTIFIED", nullptr},
    };
    for (const Case& c : cases) {
        const std::optional<std::string> hidden = passwordsHidden(c.sql);
        EXPECT_EQ(hidden.value_or("(as it is)"), c.shown ? c.shown : "(as it is)") << c.sql;
        EXPECT_EQ(hidePasswords(c.sql), c.shown ? c.shown : c.sql);
    }
}

// What the forms above leave of a password in the server's records: the SQL area and
// V$SQLTEXT, the session's trace file and the session registry (.zses) hold none.
TEST_F(EngineSecrets, PasswordsReachNoRecordOfAStatement)
{
    const std::string sid = query(*dba, "SELECT SYS_CONTEXT('USERENV', 'SID') FROM DUAL")[0][0];
    exec(*dba, "ALTER SESSION SET SQL_TRACE = TRUE");
    for (const char* sql : {
             "ALTER USER ATK IDENTIFIED/**/BY Hid1x",
             "ALTER USER ATK IDENTIFIED BY/**/Hid2x",
             "ALTER USER ATK IDENTIFIED BY \"Hid3x\"",
             "ALTER USER ATK IDENTIFIED -- c\n BY Hid4x",
             "BEGIN EXECUTE IMMEDIATE 'ALTER USER ATK IDENTIFIED'||' BY Hid5x'; END;",
             "CREATE DATABASE LINK SEC_L CONNECT TO ATK IDENTIFIED/**/BY Hid6x USING 'LOCAL'",
             "ALTER USER ATK IDENTIFIED BY Hid7x",
         })
        exec(*dba, sql);
    exec(*dba, "ALTER SESSION SET SQL_TRACE = FALSE");
    EXPECT_EQ(logonError("ATK", "Hid7x"), 0);

    std::string area;
    for (const auto& r : query(*dba, "SELECT SQL_TEXT FROM V$SQLAREA WHERE SQL_TEXT LIKE '%IDENTIFIED%'"))
        area += r[0] + "\n";
    for (const auto& r : query(*dba, "SELECT SQL_TEXT FROM V$SQLTEXT ORDER BY HASH_VALUE, PIECE"))
        area += r[0];
    QByteArray trace;
    const QString traceName = QStringLiteral("zelvar_ora_%1.trc").arg(10000 + std::stoi(sid));
    for (QDirIterator it(folder->path(), {traceName}, QDir::Files, QDirIterator::Subdirectories);
         it.hasNext();)
        trace += zelvar::test::readFile(it.next());
    const QByteArray registry = zelvar::test::readFile(folder->file(QStringLiteral("LOCAL.zses")));
    EXPECT_NE(area.find("IDENTIFIED/**/BY ********"), std::string::npos) << area;
    EXPECT_TRUE(trace.contains("IDENTIFIED'||' BY ********")) << trace.toStdString();
    EXPECT_FALSE(registry.isEmpty());
    for (const char* password : {"Hid1x", "Hid2x", "Hid3x", "Hid4x", "Hid5x", "Hid6x", "Hid7x"}) {
        EXPECT_EQ(area.find(password), std::string::npos) << password;
        EXPECT_FALSE(trace.contains(password)) << password;
        EXPECT_FALSE(registry.contains(password)) << password;
    }
}

// FAILED_LOGIN_ATTEMPTS wrong passwords in a row lock the account (ORA-28000 for the right
// one); a logon in between starts the count again; the lock ends after PASSWORD_LOCK_TIME, or
// at ALTER USER ... ACCOUNT UNLOCK when that is UNLIMITED.
TEST_F(EngineSecrets, WrongPasswordsLockTheAccount)
{
    auto status = [&] {
        return query(*dba, "SELECT ACCOUNT_STATUS FROM DBA_USERS WHERE USERNAME = 'ATK'")[0][0];
    };
    // the DEFAULT profile's 10: nine wrong, a right one, nine wrong again still let it in
    for (int round = 0; round < 2; ++round) {
        for (int k = 0; k < 9; ++k)
            ASSERT_EQ(logonError("ATK", "wrong"), 1017);
        EXPECT_EQ(logonError("ATK", "atk"), 0);
    }
    for (int k = 0; k < 10; ++k)
        ASSERT_EQ(logonError("ATK", "wrong"), 1017);
    EXPECT_EQ(logonError("ATK", "atk"), 28000);
    EXPECT_EQ(logonError("ATK", "wrong"), 1017);
    EXPECT_EQ(status(), "LOCKED(TIMED)");
    exec(*dba, "ALTER USER ATK ACCOUNT UNLOCK");
    EXPECT_EQ(logonError("ATK", "atk"), 0);
    EXPECT_EQ(status(), "OPEN");

    // a lock time of about a second
    exec(*dba, "CREATE PROFILE SEC_P LIMIT FAILED_LOGIN_ATTEMPTS 2 PASSWORD_LOCK_TIME 0.00001");
    exec(*dba, "ALTER USER ATK PROFILE SEC_P");
    for (int k = 0; k < 2; ++k)
        ASSERT_EQ(logonError("ATK", "wrong"), 1017);
    EXPECT_EQ(logonError("ATK", "atk"), 28000);
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    EXPECT_EQ(logonError("ATK", "atk"), 0);
    EXPECT_EQ(status(), "OPEN");

    // UNLIMITED: locked until unlocked; a lock the DBA set does not end with the lock time
    exec(*dba, "ALTER PROFILE SEC_P LIMIT PASSWORD_LOCK_TIME UNLIMITED");
    for (int k = 0; k < 2; ++k)
        ASSERT_EQ(logonError("ATK", "wrong"), 1017);
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    EXPECT_EQ(logonError("ATK", "atk"), 28000);
    exec(*dba, "ALTER USER ATK ACCOUNT UNLOCK");
    exec(*dba, "ALTER PROFILE SEC_P LIMIT PASSWORD_LOCK_TIME 0.00001");
    exec(*dba, "ALTER USER ATK ACCOUNT LOCK");
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    EXPECT_EQ(logonError("ATK", "atk"), 28000);
    EXPECT_EQ(status(), "LOCKED");

    // UNLIMITED attempts never lock
    exec(*dba, "ALTER USER ATK ACCOUNT UNLOCK");
    exec(*dba, "ALTER PROFILE SEC_P LIMIT FAILED_LOGIN_ATTEMPTS UNLIMITED");
    for (int k = 0; k < 12; ++k)
        ASSERT_EQ(logonError("ATK", "wrong"), 1017);
    EXPECT_EQ(logonError("ATK", "atk"), 0);
}

// A text of PL/SQL's longest size against a pattern whose group repeats (which recursed once
// per character), and a nested repetition on a text it does not match (which backtracked
// through every split of it): both are answered at once, as the session goes on.
TEST_F(EngineSecrets, RegularExpressionsNeitherRecurseNorBacktrack)
{
    auto atk = logon("ATK", "atk");
    for (const char* pattern : {"^(a|b)*$", "^(a+)+$", "(a*)*b", "^((a|aa)+)+$"}) {
        auto st = atk->prepare(std::string("DECLARE s VARCHAR2(32767) := RPAD('a', 32767, 'a'); BEGIN :R := "
                                           "CASE WHEN REGEXP_LIKE(s, '") +
                               pattern + "') THEN 'Y' ELSE 'N' END; END;");
        st->bind("R", Value::null());
        st->execute();
        EXPECT_EQ(zelvar::test::cellText(st->outValue("R")), std::string(pattern) == "(a*)*b" ? "N" : "Y")
            << pattern;
    }
    EXPECT_EQ(
        query(*atk, "SELECT COUNT(*) FROM DUAL WHERE REGEXP_LIKE(RPAD('a', 31, 'a') || '!', '^(a+)+$')"),
        (Rows{{"0"}}));
    EXPECT_EQ(query(*atk, "SELECT REGEXP_COUNT(RPAD('a', 4000, 'a'), '(a|aa)*?') FROM DUAL"),
              (Rows{{"4001"}}));
    // with a back reference: matched without recursion, a search that would backtrack without end
    // stops at its limit of steps
    auto st = atk->prepare("DECLARE s VARCHAR2(32767) := RPAD('a', 32767, 'a'); BEGIN :R := CASE WHEN "
                           "REGEXP_LIKE(s, '^(a|b)*\\1$') THEN 'Y' ELSE 'N' END; END;");
    st->bind("R", Value::null());
    st->execute();
    EXPECT_EQ(zelvar::test::cellText(st->outValue("R")), "Y");
    EXPECT_EQ(
        errorOf(*atk, "SELECT COUNT(*) FROM DUAL WHERE REGEXP_LIKE(RPAD('a', 31, 'a') || '!', '^(a+)+\\1$')")
            .code,
        12722);
}

// The syntax the functions take, as Oracle answers it: POSIX classes, equivalence and
// collation elements, Perl's classes, the match parameters, subexpressions, positions in
// characters of several bytes, empty matches; and the errors of bad patterns.
TEST_F(EngineSecrets, RegularExpressionsKeepTheirSyntax)
{
    struct Case {
        const char* expression;
        const char* value;
    };
    const Case cases[] = {
        {"REGEXP_SUBSTR('ab12 cd', '[[:digit:]]+')", "12"},
        {"REGEXP_SUBSTR('ab12 cd', '[[:alpha:]]+', 1, 2)", "cd"},
        {"REGEXP_COUNT('a b\tc', '[[:space:]]')", "2"},
        {"REGEXP_SUBSTR('xAy', '[[=a=]]', 1, 1, 'i')", "A"},
        {"REGEXP_SUBSTR('a-b', '[[.-.]]')", "-"},
        {"REGEXP_SUBSTR('a]b', '[]]')", "]"},
        {"REGEXP_SUBSTR('x 42 y', '\\d+')", "42"},
        {"REGEXP_SUBSTR('-- word_1 --', '\\w+')", "word_1"},
        {"REGEXP_INSTR('ABC', 'b')", "0"},
        {"REGEXP_INSTR('ABC', 'b', 1, 1, 0, 'i')", "2"},
        {"REGEXP_INSTR('ABC', 'b', 1, 1, 0, 'ic')", "0"},
        {"NVL(REGEXP_SUBSTR('a' || CHR(10) || 'b', 'a.b'), 'none')", "none"},
        {"LENGTH(REGEXP_SUBSTR('a' || CHR(10) || 'b', 'a.b', 1, 1, 'n'))", "3"},
        {"REGEXP_COUNT('x' || CHR(10) || 'y', '^.$')", "0"},
        {"REGEXP_COUNT('x' || CHR(10) || 'y', '^.$', 1, 'm')", "2"},
        {"REGEXP_SUBSTR('abc', 'a b c', 1, 1, 'x')", "abc"},
        {"REGEXP_REPLACE('2024-03-01', '([0-9]+)-([0-9]+)-([0-9]+)', '\\3/\\2/\\1')", "01/03/2024"},
        {"REGEXP_SUBSTR('key=value', '(\\w+)=(\\w+)', 1, 1, NULL, 2)", "value"},
        {"REGEXP_INSTR('日本語テキスト', '[ァ-ン]+')", "4"},
        {"REGEXP_INSTR('日本語テキスト', '[ァ-ン]+', 1, 1, 1)", "8"},
        {"REGEXP_SUBSTR('日本語テキスト', '.', 3)", "語"},
        {"REGEXP_REPLACE('abc', 'x*', '-')", "-a-b-c-"},
        {"REGEXP_REPLACE('aaa', 'a', 'b', 2)", "abb"},
        {"REGEXP_REPLACE('aaa', 'a', 'b', 1, 3)", "aab"},
        {"REGEXP_COUNT('banana', 'an')", "2"},
        {"REGEXP_COUNT('banana', 'a', 3)", "2"},
        {"REGEXP_SUBSTR('a-b-c', '[^-]+', 1, 3)", "c"},
        {"NVL(REGEXP_SUBSTR('abc', 'b', 9), 'none')", "none"},
        // back references
        {"REGEXP_SUBSTR('xaay', '(a)\\1')", "aa"},
        {"REGEXP_REPLACE('the the cat', '(\\w+) \\1', '\\1')", "the cat"},
        {"REGEXP_COUNT('ABab abAB', '(ab)\\1', 1, 'i')", "2"},
        {"REGEXP_INSTR('xyzxyz日日', '(日)\\1')", "7"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(query(std::string("SELECT ") + c.expression + " FROM DUAL"), (Rows{{c.value}}))
            << c.expression;
    const std::pair<const char*, int> errors[] = {
        {"REGEXP_SUBSTR('x', '(a')", 12725},      {"REGEXP_SUBSTR('x', '[a')", 12726},
        {"REGEXP_SUBSTR('x', '[z-a]')", 12728},   {"REGEXP_SUBSTR('x', '[[:nothing:]]')", 12729},
        {"REGEXP_SUBSTR('aa', '(a)\\2')", 12727}, {"REGEXP_SUBSTR('x', 'x', 1, 1, 'q')", 1760},
        {"REGEXP_SUBSTR('x', 'x', 0)", 1428},
    };
    for (auto [expression, code] : errors)
        EXPECT_EQ(errorOf(std::string("SELECT ") + expression + " FROM DUAL").code, code) << expression;
}

// Functions whose result grows with their input stop at what a VARCHAR2 holds (4,000 bytes in
// SQL, 32,767 in PL/SQL) with ORA-01489, as RPAD and || do; a CLOB's result is not so bound.
TEST_F(EngineSecrets, StringFunctionsStopAtTheLongestValue)
{
    auto atk = logon("ATK", "atk");
    const std::pair<const char*, int> cases[] = {
        {"SELECT REPLACE(RPAD('x', 4000, 'x'), 'x', RPAD('y', 4000, 'y')) FROM DUAL", 1489},
        {"SELECT LENGTH(REPLACE(REPLACE(RPAD('x', 4000, 'x'), 'x', RPAD('y', 4000, 'y')), 'y', RPAD('z', "
         "4000, 'z'))) FROM DUAL",
         1489},
        {"SELECT REPLACE(RPAD('x', 2001, 'x'), 'x', 'yy') FROM DUAL", 1489},
        {"SELECT LENGTH(REPLACE(RPAD('x', 2000, 'x'), 'x', 'yy')) FROM DUAL", 0},
        {"SELECT REGEXP_REPLACE(RPAD('x', 4000, 'x'), 'x', RPAD('y', 4000, 'y')) FROM DUAL", 1489},
        {"SELECT REGEXP_REPLACE(RPAD('x', 2001, 'x'), 'x', 'yy') FROM DUAL", 1489},
        {"SELECT TRANSLATE(RPAD('x', 1334, 'x'), 'x', '日') FROM DUAL", 1489},
        {"SELECT LENGTH(TRANSLATE(RPAD('x', 1333, 'x'), 'x', '日')) FROM DUAL", 0},
    };
    for (auto [sql, code] : cases)
        EXPECT_EQ(errorOf(*atk, sql).code, code) << sql;
    // a value longer than a VARCHAR2 is a CLOB
    EXPECT_EQ(
        query(*atk, "SELECT LENGTH(REPLACE(:1, 'x', 'yy')) FROM DUAL", {Value::text(std::string(5000, 'x'))}),
        (Rows{{"10000"}}));
    EXPECT_EQ(errorOf(*atk,
                      "DECLARE s VARCHAR2(32767) := RPAD('x', 16384, 'x'); t VARCHAR2(32767); BEGIN t := "
                      "REPLACE(s, 'x', 'yy'); END;")
                  .code,
              1489);
    EXPECT_EQ(
        blockResult("DECLARE s VARCHAR2(32767) := RPAD('x', 16000, 'x'); BEGIN :R := LENGTH(REPLACE(s, 'x', "
                    "'yy')); END;"),
        "32000");
}

// A break reaches a function that runs long on a large CLOB: TRANSLATE stops with ORA-01013
// long before it would have ended, and the session goes on.
TEST_F(EngineSecrets, ABreakStopsALongFunction)
{
    const std::string sql = "SELECT LENGTH(TRANSLATE(:1, RPAD('b', 4000, 'b'), 'c')) FROM DUAL";
    const Value clob = Value::text(std::string(256000, 'x'));
    using Clock = std::chrono::steady_clock;
    const auto began = Clock::now();
    EXPECT_EQ(query(sql, {clob}), (Rows{{"256000"}}));
    const auto whole = Clock::now() - began;

    std::atomic<bool> done{false};
    std::thread breaker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        while (!done) {
            app->interrupt();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    const auto again = Clock::now();
    int code = 0;
    try {
        query(sql, {clob});
    } catch (const OraError& e) {
        code = e.code;
    }
    const auto broken = Clock::now() - again;
    done = true;
    breaker.join();
    EXPECT_EQ(code, 1013);
    EXPECT_LT(broken, whole / 2) << std::chrono::duration<double>(whole).count();
    EXPECT_EQ(query("SELECT COUNT(*) FROM DEPT"), (Rows{{"4"}}));
}

// A relative user_dump_dest names a folder inside the data folder, never one in the working
// folder of the client whose session is traced.
TEST_F(EngineSecrets, ARelativeDumpFolderLiesInTheDataFolder)
{
    zelvar::test::TempFolder work;
    QDir().mkpath(work.file(QStringLiteral("rel_udump")));
    QDir().mkpath(folder->file(QStringLiteral("rel_udump")));
    char here[4096];
    ASSERT_TRUE(::getcwd(here, sizeof here));
    ASSERT_EQ(::chdir(work.path().toUtf8().constData()), 0);
    auto sys = logon("SYS", "change_on_install");
    exec(*sys, "ALTER SYSTEM SET user_dump_dest = 'rel_udump'");
    exec("ALTER SESSION SET SQL_TRACE = TRUE");
    exec("SELECT 'traced relative' FROM DUAL");
    exec("ALTER SESSION SET SQL_TRACE = FALSE");
    const QStringList inData = QDir(folder->file(QStringLiteral("rel_udump"))).entryList(QDir::Files);
    const QStringList inWork = QDir(work.file(QStringLiteral("rel_udump"))).entryList(QDir::Files);
    ASSERT_EQ(::chdir(here), 0);
    EXPECT_EQ(inData.size(), 1);
    EXPECT_TRUE(inWork.isEmpty()) << inWork.join(u' ').toStdString();
}
