// The sessions of two processes on one database: each sees the other's sessions with their
// state, transaction, locks and statement; a kill from one process ends a session of the
// other at once; the sessions of a process that is gone vanish.

#include "EngineTestSupport.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>

#include <QFile>
#include <QProcess>
#include <QThread>

#include <chrono>
#include <functional>
#include <thread>

using namespace zelvar::embedded;
using zelvar::test::cellText;
using zelvar::test::Rows;

namespace {

// The probe program serving statements from another process, one line each way.
class Probe {
public:
    explicit Probe(const QStringList& logon = {})
    {
        p_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p_.start(ZELVAR_EMBEDDED_PROBE, QStringList{"serve"} + logon);
        EXPECT_TRUE(p_.waitForStarted());
        const QString ready = line();
        EXPECT_TRUE(ready.startsWith("ready ")) << ready.toStdString();
        sid = ready.mid(6).toInt();
    }
    ~Probe() { quit(); }
    // Runs a statement in the other process and returns its answer.
    QString ask(const QString& sql)
    {
        send(sql);
        return line();
    }
    // Starts a statement whose answer is read later.
    void send(const QString& sql)
    {
        p_.write((sql + "\n").toUtf8());
        EXPECT_TRUE(p_.waitForBytesWritten(60000));
    }
    QString line()
    {
        while (!p_.canReadLine())
            if (!p_.waitForReadyRead(60000)) return "<no answer>";
        return QString::fromUtf8(p_.readLine()).trimmed();
    }
    void quit()
    {
        if (p_.state() == QProcess::NotRunning) return;
        p_.closeWriteChannel();
        EXPECT_TRUE(p_.waitForFinished(60000));
    }
    // Ends the process at once, as a crash would.
    void crash()
    {
        p_.kill();
        EXPECT_TRUE(p_.waitForFinished(60000));
    }
    int sid = 0;

private:
    QProcess p_;
};

// A statement run in a thread of its own, for a session that waits for a lock.
struct Waiter {
    Waiter(Session& s, const std::string& sql)
        : thread([this, &s, sql] {
              try {
                  s.prepare(sql)->execute();
              } catch (const OraError& e) {
                  error = e.message;
              }
          })
    {
    }
    ~Waiter()
    {
        if (thread.joinable()) thread.join();
    }
    std::string error;
    std::thread thread;
};

} // namespace

class EngineSessions : public zelvar::test::EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        dba = logon("SYSTEM", "manager");
    }
    std::string value(const std::string& sql)
    {
        Rows rows = query(*dba, sql);
        return rows.empty() || rows[0].empty() ? std::string("<none>") : rows[0][0];
    }
    std::string value(const std::string& sql, int sid)
    {
        Rows rows = query(*dba, sql, {Value::integer(sid)});
        return rows.empty() || rows[0].empty() ? std::string("<none>") : rows[0][0];
    }
    int sidOf(Session& s)
    {
        return std::stoi(query(s, "SELECT SYS_CONTEXT('USERENV', 'SID') FROM DUAL")[0][0]);
    }
    std::string serialOf(int sid) { return value("SELECT SERIAL# FROM V$SESSION WHERE SID = :1", sid); }
    // Waits until the query's count is not 0 (the state comes from another thread or process).
    void waitUntil(const std::string& sql, int sid)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (value(sql, sid) == "0") {
            ASSERT_LT(std::chrono::steady_clock::now(), until) << sql;
            QThread::msleep(5);
        }
    }
    std::unique_ptr<Session> dba;
};

TEST_F(EngineSessions, AnotherProcessesSessionShowsWithItsTransactionLocksAndStatement)
{
    Probe other;
    ASSERT_GT(other.sid, 0);
    EXPECT_EQ(other.ask("UPDATE DEPT SET LOC = LOC WHERE DEPTNO = 10"), "done");
    const int own = sidOf(*app);

    EXPECT_EQ(query(*dba,
                    "SELECT USERNAME, SCHEMANAME, PROGRAM, STATUS, TYPE, COMMAND, NVL2(TADDR, 'tx', 'none'), "
                    "NVL2(LOCKWAIT, 'waits', 'none') FROM V$SESSION WHERE SID = :1",
                    {Value::integer(other.sid)}),
              (Rows{{"ZELVAR", "ZELVAR", "embedded_probe", "INACTIVE", "USER", "0", "tx", "none"}}));
    // each process shows its own program
    EXPECT_EQ(value("SELECT PROGRAM FROM V$SESSION WHERE SID = :1", own), program_invocation_short_name);
    // SIDs are unique across the processes
    EXPECT_EQ(value("SELECT COUNT(*) - COUNT(DISTINCT SID) FROM V$SESSION"), "0");
    // each open transaction holds its TX lock and a TM lock of mode 3 on each table it changed
    const Rows locks = {{"TM", "DEPT", "3", "0"}, {"TX", "<null>", "6", "0"}};
    const std::string lockQuery =
        "SELECT L.TYPE, O.OBJECT_NAME, L.LMODE, L.REQUEST FROM V$LOCK L LEFT JOIN DBA_OBJECTS O ON "
        "L.TYPE = 'TM' AND O.OBJECT_ID = L.ID1 WHERE L.SID = :1 ORDER BY L.TYPE";
    EXPECT_EQ(query(*dba, lockQuery, {Value::integer(other.sid)}), locks);
    EXPECT_EQ(value("SELECT COUNT(*) FROM V$SESSION S, V$TRANSACTION T WHERE S.TADDR = T.ADDR AND S.SID = :1",
                    other.sid),
              "1");
    EXPECT_EQ(value("SELECT COUNT(*) FROM V$SESSION S, V$PROCESS P WHERE S.PADDR = P.ADDR AND S.SID = :1",
                    other.sid),
              "1");
    EXPECT_EQ(value("SELECT BLOCK_CHANGES FROM V$SESS_IO WHERE SID = :1", other.sid), "1");
    // its statement: in the SQL area under the session's hash value, and open in the session
    EXPECT_EQ(value("SELECT A.SQL_TEXT FROM V$SESSION S, V$SQLAREA A WHERE S.SQL_HASH_VALUE = A.HASH_VALUE "
                    "AND S.SID = :1",
                    other.sid),
              "UPDATE DEPT SET LOC = LOC WHERE DEPTNO = 10");
    EXPECT_EQ(value("SELECT SQL_TEXT FROM V$OPEN_CURSOR WHERE SID = :1", other.sid),
              "UPDATE DEPT SET LOC = LOC WHERE DEPTNO = 10");

    // the end of its transaction shows too
    EXPECT_EQ(other.ask("ROLLBACK"), "done");
    EXPECT_EQ(value("SELECT COUNT(*) FROM V$LOCK WHERE SID = :1", other.sid), "0");
    EXPECT_EQ(value("SELECT NVL2(TADDR, 'tx', 'none') FROM V$SESSION WHERE SID = :1", other.sid), "none");
    // its next transaction shows the tables of that one alone, as far as each call of it goes
    const std::string tablesQuery =
        "SELECT O.OBJECT_NAME FROM V$LOCK L, DBA_OBJECTS O WHERE L.TYPE = 'TM' AND "
        "O.OBJECT_ID = L.ID1 AND L.SID = :1 ORDER BY 1";
    EXPECT_EQ(other.ask("UPDATE PRODUCTS SET NAME = NAME"), "done");
    EXPECT_EQ(query(*dba, tablesQuery, {Value::integer(other.sid)}), (Rows{{"PRODUCTS"}}));
    EXPECT_EQ(other.ask("UPDATE CUSTOMERS SET NAME = NAME"), "done");
    EXPECT_EQ(query(*dba, tablesQuery, {Value::integer(other.sid)}), (Rows{{"CUSTOMERS"}, {"PRODUCTS"}}));
    EXPECT_EQ(other.ask("ROLLBACK"), "done");
    EXPECT_EQ(value("SELECT COUNT(*) FROM V$LOCK WHERE SID = :1", other.sid), "0");

    // a transaction of this process, seen from here
    exec("UPDATE EMP SET SAL = SAL WHERE EMPNO = 7369");
    EXPECT_EQ(query(*dba, lockQuery, {Value::integer(own)}),
              (Rows{{"TM", "EMP", "3", "0"}, {"TX", "<null>", "6", "0"}}));

    // during a call that waits for this process's write lock: ACTIVE, its command, the lock requested
    other.send("UPDATE DEPT SET LOC = LOC WHERE DEPTNO = 20");
    waitUntil("SELECT COUNT(*) FROM V$SESSION WHERE SID = :1 AND LOCKWAIT IS NOT NULL", other.sid);
    EXPECT_EQ(query(*dba, "SELECT STATUS, COMMAND, BLOCKING_SESSION FROM V$SESSION WHERE SID = :1",
                    {Value::integer(other.sid)}),
              (Rows{{"ACTIVE", "6", std::to_string(own)}}));
    const std::string txLock =
        "SELECT BLOCK || '/' || LMODE || '/' || REQUEST FROM V$LOCK WHERE TYPE = 'TX' AND SID = :1";
    EXPECT_EQ(value(txLock, other.sid), "0/0/6");
    EXPECT_EQ(value(txLock, own), "1/6/0");
    app->rollback();
    EXPECT_EQ(other.line(), "done");
    EXPECT_EQ(other.ask("ROLLBACK"), "done");

    // the other process sees this one's sessions
    Probe admin({"SYSTEM", "manager"});
    EXPECT_EQ(admin.ask(QString("SELECT USERNAME, STATUS FROM V$SESSION WHERE SID = %1").arg(own)),
              "ZELVAR|INACTIVE");
    EXPECT_EQ(admin.ask(QString("SELECT COUNT(*) FROM V$SESSION WHERE SID IN (%1, %2, %3)")
                            .arg(own)
                            .arg(other.sid)
                            .arg(admin.sid)),
              "3");
}

TEST_F(EngineSessions, KillingAnotherProcessesHolderFreesTheWaiterAtOnce)
{
    Probe holder;
    EXPECT_EQ(holder.ask("UPDATE DEPT SET LOC = 'HOLDER' WHERE DEPTNO = 10"), "done");
    const std::string serial = serialOf(holder.sid);
    const int waiterSid = sidOf(*app);
    {
        // without the kill, the waiter would give up after its lock wait with ORA-00054
        Waiter waiter(*app, "UPDATE DEPT SET LOC = 'WAITER' WHERE DEPTNO = 10");
        waitUntil("SELECT COUNT(*) FROM V$SESSION WHERE SID = :1 AND LOCKWAIT IS NOT NULL", waiterSid);
        EXPECT_EQ(value("SELECT BLOCK || '/' || LMODE || '/' || REQUEST FROM V$LOCK WHERE TYPE = 'TX' AND "
                        "SID = :1",
                        holder.sid),
                  "1/6/0");
        EXPECT_EQ(value("SELECT BLOCK || '/' || LMODE || '/' || REQUEST FROM V$LOCK WHERE TYPE = 'TX' AND "
                        "SID = :1",
                        waiterSid),
                  "0/0/6");
        EXPECT_EQ(value("SELECT BLOCKING_SESSION FROM V$SESSION WHERE SID = :1", waiterSid),
                  std::to_string(holder.sid));
        // a wrong serial number or SID ends nothing
        EXPECT_EQ(errorOf(*dba, "ALTER SYSTEM KILL SESSION '" + std::to_string(holder.sid) + "," +
                                    std::to_string(std::stoi(serial) + 1) + "'")
                      .code,
                  30);
        EXPECT_EQ(errorOf(*dba, "ALTER SYSTEM KILL SESSION '200,1'").code, 30);
        exec(*dba, "ALTER SYSTEM KILL SESSION '" + std::to_string(holder.sid) + "," + serial + "'");
        EXPECT_EQ(value("SELECT STATUS FROM V$SESSION WHERE SID = :1", holder.sid), "KILLED");
    }
    EXPECT_EQ(query("SELECT LOC FROM DEPT WHERE DEPTNO = 10"), (Rows{{"WAITER"}}));
    app->rollback();
    // the killed session's next call fails; it stays KILLED until it is gone
    EXPECT_TRUE(holder.ask("SELECT 1 FROM DUAL").startsWith("ORA-00028")) << "killed session answered";
    EXPECT_EQ(value("SELECT STATUS FROM V$SESSION WHERE SID = :1", holder.sid), "KILLED");
    holder.quit();
    EXPECT_EQ(value("SELECT COUNT(*) FROM V$SESSION WHERE SID = :1", holder.sid), "0");
}

TEST_F(EngineSessions, AnotherProcessKillsAHolderOfThisOneWithoutWaitingForItsLock)
{
    auto holder = logon("zelvar", "zelvar");
    exec(*holder, "UPDATE DEPT SET LOC = 'HOLDER' WHERE DEPTNO = 20");
    const int holderSid = sidOf(*holder);
    const std::string serial = serialOf(holderSid);
    const int sidOfApp = sidOf(*app);
    Probe admin({"SYSTEM", "manager"});
    {
        Waiter waiter(*app, "UPDATE DEPT SET LOC = 'WAITER' WHERE DEPTNO = 20");
        waitUntil("SELECT COUNT(*) FROM V$SESSION WHERE SID = :1 AND LOCKWAIT IS NOT NULL", sidOfApp);
        // the other process sees the pair, and its kill does not wait for the holder's lock
        EXPECT_EQ(admin.ask(QString("SELECT BLOCKING_SESSION FROM V$SESSION WHERE SID = %1").arg(sidOfApp)),
                  QString::number(holderSid));
        EXPECT_EQ(admin.ask(QString("ALTER SYSTEM KILL SESSION '%1,%2'").arg(holderSid).arg(serial.c_str())),
                  "done");
    }
    EXPECT_EQ(query("SELECT LOC FROM DEPT WHERE DEPTNO = 20"), (Rows{{"WAITER"}}));
    EXPECT_EQ(errorOf(*holder, "SELECT 1 FROM DUAL").code, 28);
    EXPECT_EQ(value("SELECT STATUS FROM V$SESSION WHERE SID = :1", holderSid), "KILLED");
}

TEST_F(EngineSessions, KilledSessionLearnsOfTheKillOnceThenIsNotLoggedOn)
{
    auto victim = logon("zelvar", "zelvar");
    exec(*victim, "UPDATE DEPT SET LOC = 'GONE' WHERE DEPTNO = 10");
    const int sid = sidOf(*victim);
    exec(*dba, "ALTER SYSTEM KILL SESSION '" + std::to_string(sid) + "," + serialOf(sid) + "'");
    // its rollback is the first call after the kill, then every call finds no session
    try {
        victim->rollback();
        ADD_FAILURE() << "the killed session's rollback succeeded";
    } catch (const OraError& e) {
        EXPECT_EQ(e.code, 28) << e.message;
    }
    EXPECT_EQ(errorOf(*victim, "SELECT 1 FROM DUAL").code, 1012);
    try {
        victim->commit();
        ADD_FAILURE() << "the killed session's commit succeeded";
    } catch (const OraError& e) {
        EXPECT_EQ(e.code, 1012) << e.message;
    }
    EXPECT_EQ(query("SELECT LOC FROM DEPT WHERE DEPTNO = 10"), (Rows{{"NEW YORK"}}));
}

TEST_F(EngineSessions, DisconnectAfterTheTransactionEndsAnotherProcessesSessionAtItsCommit)
{
    Probe other;
    EXPECT_EQ(other.ask("UPDATE DEPT SET LOC = 'P' WHERE DEPTNO = 30"), "done");
    exec(*dba, "ALTER SYSTEM DISCONNECT SESSION '" + std::to_string(other.sid) + "," + serialOf(other.sid) +
                   "' POST_TRANSACTION");
    EXPECT_EQ(value("SELECT STATUS FROM V$SESSION WHERE SID = :1", other.sid), "INACTIVE");
    EXPECT_EQ(other.ask("UPDATE DEPT SET LOC = 'Q' WHERE DEPTNO = 30"), "done");
    EXPECT_EQ(other.ask("COMMIT"), "done");
    EXPECT_EQ(query("SELECT LOC FROM DEPT WHERE DEPTNO = 30"), (Rows{{"Q"}}));
    EXPECT_TRUE(other.ask("SELECT 1 FROM DUAL").startsWith("ORA-00028"));
    EXPECT_EQ(value("SELECT STATUS FROM V$SESSION WHERE SID = :1", other.sid), "KILLED");
}

TEST_F(EngineSessions, TheSessionsOfAProcessThatIsGoneVanishAndTheirSidIsTakenAgain)
{
    Probe other;
    EXPECT_EQ(other.ask("UPDATE DEPT SET LOC = LOC"), "done");
    const std::string serial = serialOf(other.sid);
    const int own = sidOf(*app);
    other.crash();
    EXPECT_EQ(value("SELECT COUNT(*) FROM V$SESSION WHERE SID = :1", other.sid), "0");
    EXPECT_EQ(value("SELECT COUNT(*) FROM V$LOCK WHERE SID = :1", other.sid), "0");
    EXPECT_EQ(
        errorOf(*dba, "ALTER SYSTEM KILL SESSION '" + std::to_string(other.sid) + "," + serial + "'").code,
        30);
    // logons take the SIDs in turn: once round, the dead session's SID is taken again, with a
    // new serial number
    std::unique_ptr<Session> next;
    int sid = 0;
    for (int n = 0; n < 300 && sid != other.sid; ++n) {
        next = logon("zelvar", "zelvar");
        sid = sidOf(*next);
        EXPECT_NE(sid, own);
    }
    EXPECT_EQ(sid, other.sid);
    EXPECT_NE(serialOf(other.sid), serial);
    // the dead transaction left nothing behind: this process writes at once
    EXPECT_EQ(errorOf("LOCK TABLE DEPT IN EXCLUSIVE MODE NOWAIT").code, 0);
}

// A session keeps what its statements' translations read of the dictionary only while the
// database file is unchanged: a table another process creates or alters afterwards is seen by
// the next statement here, though no DDL of this process ran.
TEST_F(EngineSessions, StatementsSeeTheDictionaryAnotherProcessChanged)
{
    Probe other;
    EXPECT_EQ(errorOf(*app, "SELECT * FROM SHARED_NOTES").code, 942);
    EXPECT_EQ(errorOf(*app, "SELECT * FROM SHARED_NOTES").code, 942); // asked again: still none
    EXPECT_EQ(other.ask("CREATE TABLE SHARED_NOTES (ID NUMBER, NOTE VARCHAR2(20))"), "done");
    EXPECT_EQ(other.ask("INSERT INTO SHARED_NOTES VALUES (1, 'one')"), "done");
    EXPECT_EQ(other.ask("COMMIT"), "done");
    EXPECT_EQ(query(*app, "SELECT * FROM SHARED_NOTES"), (Rows{{"1", "one"}}));
    // the name now stands for another table
    EXPECT_EQ(other.ask("DROP TABLE SHARED_NOTES PURGE"), "done");
    EXPECT_EQ(other.ask("CREATE SYNONYM SHARED_NOTES FOR DEPT"), "done");
    EXPECT_EQ(query(*app, "SELECT COUNT(*) FROM SHARED_NOTES WHERE DEPTNO = 10"), (Rows{{"1"}}));
    EXPECT_EQ(other.ask("DROP SYNONYM SHARED_NOTES"), "done");
    EXPECT_EQ(errorOf(*app, "SELECT * FROM SHARED_NOTES").code, 942);
}

// Each session counts the executions of its statements on its own: the SQL area shows those
// of every session, on every thread and of sessions that ended, and forgets them all when the
// shared pool is flushed.
TEST_F(EngineSessions, TheSqlAreaCountsTheExecutionsOfEverySession)
{
    const std::string sql = "SELECT ENAME FROM EMP WHERE DEPTNO = 10";
    const std::string shown = "SELECT TO_CHAR(EXECUTIONS) FROM V$SQLAREA WHERE SQL_TEXT = '" + sql + "'";
    query(*app, sql);
    EXPECT_EQ(value(shown), "1");
    std::vector<std::unique_ptr<Session>> sessions;
    for (int k = 0; k < 3; ++k)
        sessions.push_back(logon("zelvar", "zelvar"));
    std::vector<std::thread> threads;
    for (auto& s : sessions)
        threads.emplace_back([&, session = s.get()] {
            for (int n = 0; n < 20; ++n)
                query(*session, sql);
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(value(shown), "61");
    query(*sessions[0], sql);
    sessions.clear(); // counted though they ended
    EXPECT_EQ(value(shown), "62");
    exec(*dba, "ALTER SYSTEM FLUSH SHARED_POOL");
    EXPECT_EQ(value(shown), "<none>");
    query(*app, sql);
    EXPECT_EQ(value(shown), "1");
}

// The server writes the log frames of a commit together: each commit is in the file when it
// returns (another process sees it at once, and it stays after that process is killed), while
// the frames of a transaction too large for the page cache, written before its commit, are
// seen by no one and go with its rollback.
TEST_F(EngineSessions, ACommitIsInTheFileWhenItReturnsAndSpilledFramesStayUnseen)
{
    Probe other;
    exec(*app, "CREATE TABLE LOG_ROWS (N NUMBER, S VARCHAR2(4000))");
    const std::string large =
        "INSERT INTO LOG_ROWS SELECT LEVEL, RPAD('x', 3000, 'x') FROM DUAL CONNECT BY LEVEL <= 5000";
    exec(*app, large);
    EXPECT_EQ(other.ask("SELECT COUNT(*) FROM LOG_ROWS"), "0");
    app->commit();
    EXPECT_EQ(other.ask("SELECT COUNT(*), SUM(LENGTH(S)) FROM LOG_ROWS"), "5000|15000000");
    exec(*app, large);
    app->rollback();
    // the other process writes the next commit where the rolled back frames were, before this
    // one touches the log again: nothing of them may land over it afterwards
    ASSERT_EQ(other.ask("UPDATE LOG_ROWS SET S = RPAD('y', 3000, 'y') WHERE N <= 100"), "done");
    ASSERT_EQ(other.ask("COMMIT"), "done");
    EXPECT_EQ(query(*app, "SELECT COUNT(*), SUM(LENGTH(S)) FROM LOG_ROWS WHERE S LIKE 'y%'"),
              (Rows{{"100", "300000"}}));
    EXPECT_EQ(query(*app, "SELECT COUNT(*) FROM LOG_ROWS"), (Rows{{"5000"}}));
    exec(*app, "UPDATE LOG_ROWS SET S = RPAD('x', 3000, 'x') WHERE N <= 100");
    app->commit();
    EXPECT_EQ(other.ask("SELECT COUNT(*) FROM LOG_ROWS WHERE S LIKE 'y%'"), "0");
    EXPECT_EQ(other.ask("SELECT COUNT(*) FROM LOG_ROWS"), "5000");
    // small commits of the other process, each seen here as soon as it returned
    for (int k = 1; k <= 20; ++k) {
        ASSERT_EQ(other.ask(QString("CREATE TABLE LOG_T%1 (ID NUMBER PRIMARY KEY)").arg(k)), "done");
        ASSERT_EQ(other.ask(QString("INSERT INTO LOG_ROWS VALUES (-%1, 'small')").arg(k)), "done");
        ASSERT_EQ(other.ask("COMMIT"), "done");
        EXPECT_EQ(query(*app, "SELECT COUNT(*) FROM USER_TABLES WHERE TABLE_NAME LIKE 'LOG_T%'"),
                  (Rows{{std::to_string(k)}}));
        EXPECT_EQ(query(*app, "SELECT COUNT(*) FROM LOG_ROWS WHERE N < 0"), (Rows{{std::to_string(k)}}));
    }
    other.crash();
    app.reset();
    db.reset();
    db = openDatabase("<LOCAL>");
    app = logon("zelvar", "zelvar");
    EXPECT_EQ(query(*app, "SELECT COUNT(*), SUM(LENGTH(S)) FROM LOG_ROWS"), (Rows{{"5020", "15000100"}}));
    EXPECT_EQ(query(*app, "SELECT COUNT(*) FROM USER_TABLES WHERE TABLE_NAME LIKE 'LOG_T%'"), (Rows{{"20"}}));
}

// A transaction larger than the page cache that changes pages again after they were spilled has
// SQLite write the headers of its frames anew at its commit: they are in the file when the commit
// returns, so that the log read afresh (the files as a crash would leave them) keeps it whole.
TEST_F(EngineSessions, ACommitThatRewritesSpilledFramesIsWholeInTheFile)
{
    exec(*app, "CREATE TABLE RESPILL (N NUMBER PRIMARY KEY, S VARCHAR2(4000))");
    app->commit();
    exec(*app, "INSERT INTO RESPILL SELECT LEVEL, RPAD('x', 2000, 'x') FROM DUAL CONNECT BY LEVEL <= 2500");
    exec(*app, "UPDATE RESPILL SET S = RPAD('y', 2000, 'y') WHERE N <= 100");
    app->commit();
    zelvar::test::TempFolder copy;
    for (const char* name : {"LOCAL.zdb", "LOCAL.zdb-wal"})
        ASSERT_TRUE(QFile::copy(folder->file(name), copy.file(name)));
    sqlite3* raw = nullptr;
    ASSERT_EQ(
        sqlite3_open_v2(copy.file("LOCAL.zdb").toUtf8().constData(), &raw, SQLITE_OPEN_READWRITE, nullptr),
        SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(raw,
                                 "SELECT COUNT(*), SUM(LENGTH(S)), SUM(S LIKE 'y%') FROM \"ZELVAR.RESPILL\"",
                                 -1, &st, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st, 0), 2500);
    EXPECT_EQ(sqlite3_column_int(st, 1), 5000000);
    EXPECT_EQ(sqlite3_column_int(st, 2), 100);
    sqlite3_finalize(st);
    sqlite3_close_v2(raw);
}

// A CREATE TABLE keeps what it looked up of its owner (default tablespace and its state) and
// where generated names go on for the session's next one only while no one else changed the
// file: what another process or another session of this one changed in between is seen.
TEST_F(EngineSessions, CreateTableSeesWhatOthersChangedSinceTheLastOne)
{
    Probe admin({"SYSTEM", "manager"});
    exec(*app, "CREATE TABLE OWNER_T1 (ID NUMBER PRIMARY KEY)");
    EXPECT_EQ(admin.ask("ALTER TABLESPACE USERS READ ONLY"), "done");
    EXPECT_EQ(errorOf(*app, "CREATE TABLE OWNER_T2 (ID NUMBER PRIMARY KEY)").code, 1647);
    EXPECT_EQ(admin.ask("ALTER TABLESPACE USERS READ WRITE"), "done");
    exec(*app, "CREATE TABLE OWNER_T2 (ID NUMBER PRIMARY KEY)");
    auto dba = logon("SYSTEM", "manager");
    exec(*dba, "CREATE TABLESPACE OWNER_TS DATAFILE '/data/owner01.dbf' SIZE 4M");
    exec(*dba, "ALTER USER ZELVAR DEFAULT TABLESPACE OWNER_TS");
    exec(*app, "CREATE TABLE OWNER_T3 (ID NUMBER PRIMARY KEY)");
    // the other process's generated names in between, and two in one statement here
    EXPECT_EQ(admin.ask("CREATE TABLE SYSTEM.OWNER_S1 (ID NUMBER PRIMARY KEY, N NUMBER NOT NULL)"), "done");
    exec(*app, "CREATE TABLE OWNER_T4 (ID NUMBER PRIMARY KEY, N NUMBER UNIQUE)");
    EXPECT_EQ(query(*app,
                    "SELECT TABLE_NAME, TABLESPACE_NAME FROM USER_TABLES WHERE TABLE_NAME LIKE 'OWNER%' "
                    "ORDER BY 1"),
              (Rows{{"OWNER_T1", "USERS"},
                    {"OWNER_T2", "USERS"},
                    {"OWNER_T3", "OWNER_TS"},
                    {"OWNER_T4", "OWNER_TS"}}));
    EXPECT_EQ(query(*dba, "SELECT COUNT(*), COUNT(DISTINCT CONSTRAINT_NAME) FROM DBA_CONSTRAINTS WHERE "
                          "TABLE_NAME LIKE 'OWNER%' AND GENERATED = 'GENERATED NAME'"),
              (Rows{{"7", "7"}}));
}

// Within a run of CREATE TABLEs a session also keeps ranges of names its owner does not use
// (to check the new table's name and generated names without a lookup each): what the run
// stores itself, names given by hand ahead of the generated ones, other DDL of the session and
// another session's objects in between all take names out of them.
TEST_F(EngineSessions, CreateTableRunsKeepNamesUnique)
{
    auto lastGenerated = [&] {
        return std::stoi(
            query("SELECT MAX(SUBSTR(CONSTRAINT_NAME, 6)) FROM USER_CONSTRAINTS WHERE GENERATED = "
                  "'GENERATED NAME'")[0][0]);
    };
    auto sysName = [](int n) {
        char b[16];
        std::snprintf(b, sizeof b, "SYS_C%07d", n);
        return std::string(b);
    };
    exec("CREATE TABLE RUN_T1 (ID NUMBER PRIMARY KEY)");
    // every other name ahead given by hand, where the run's next generated names fall
    const int last = lastGenerated();
    std::string named = "CREATE TABLE RUN_T2 (A NUMBER";
    for (int k = 1; k <= 40; ++k)
        named += ", CONSTRAINT " + sysName(last + 2 * k) + " CHECK (A > " + std::to_string(k) + ")";
    exec(named + ")");
    for (int k = 3; k <= 8; ++k)
        exec("CREATE TABLE RUN_T" + std::to_string(k) + " (ID NUMBER PRIMARY KEY, N NUMBER NOT NULL)");
    for (int k = 9; k <= 14; ++k)
        exec("CREATE TABLE RUN_T" + std::to_string(k) + " (ID NUMBER PRIMARY KEY)");
    // indexes the session names so between two runs, a block ahead that the next run's
    // names (three apart: a table, its key and its key index) cannot step over
    const int before = lastGenerated();
    std::string columns;
    for (int k = 1; k <= 12; ++k)
        columns += (k > 1 ? ", C" : "C") + std::to_string(k) + " NUMBER";
    exec("CREATE TABLE RUN_I (" + columns + ")");
    for (int k = 0; k < 12; ++k)
        exec("CREATE INDEX " + sysName(before + 12 + k) + " ON RUN_I (C" + std::to_string(k + 1) + ")");
    for (int k = 15; k <= 20; ++k)
        exec("CREATE TABLE RUN_T" + std::to_string(k) + " (ID NUMBER PRIMARY KEY)");
    EXPECT_EQ(errorOf("CREATE TABLE RUN_T20 (ID NUMBER)").code, 955);
    // another session of the owner takes the run's next name
    auto other = logon("ZELVAR", "zelvar");
    exec(*other, "CREATE SEQUENCE RUN_T21");
    EXPECT_EQ(errorOf("CREATE TABLE RUN_T21 (ID NUMBER PRIMARY KEY)").code, 955);
    exec("CREATE TABLE RUN_T22 (ID NUMBER PRIMARY KEY)");
    EXPECT_EQ(query("SELECT COUNT(*), COUNT(DISTINCT CONSTRAINT_NAME) FROM USER_CONSTRAINTS WHERE TABLE_NAME "
                    "LIKE 'RUN%'"),
              (Rows{{"66", "66"}}));
}

// A read never holds up a write: a session's query whose cursor is left open (executed, its
// row read, the cursor not fetched to its end, as clients do with one-row queries) does not
// keep the session from writing after another session or process committed, and a cursor with
// rows still to read goes on with the rows as they were when it was opened.
TEST_F(EngineSessions, AnOpenCursorDoesNotHoldUpTheSessionsNextWrite)
{
    Probe process;
    auto session = logon("zelvar", "zelvar");
    struct Case {
        const char* writer;
        std::function<void(const std::string&)> commitElsewhere;
    };
    const std::vector<Case> cases = {
        {"another process", [&](const std::string& sql) {
             EXPECT_EQ(process.ask(QString::fromStdString(sql)), "done");
             EXPECT_EQ(process.ask("COMMIT"), "done");
         }},
        {"another session", [&](const std::string& sql) {
             exec(*session, sql);
             session->commit();
         }},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.writer);
        const std::string n = std::to_string(++round);
        // a one-row query, its row read and the cursor left open
        auto one = app->prepare("SELECT LOC FROM DEPT WHERE DEPTNO = 10");
        auto oneCursor = one->execute();
        std::vector<Value> row;
        ASSERT_TRUE(oneCursor->next(row));
        // a query of several rows, one read
        auto all = app->prepare("SELECT DEPTNO, LOC FROM DEPT ORDER BY DEPTNO");
        auto allCursor = all->execute();
        ASSERT_TRUE(allCursor->next(row));
        EXPECT_EQ(cellText(row[0]), "10");
        const Rows before = query(*app, "SELECT DEPTNO, LOC FROM DEPT WHERE DEPTNO > 10 ORDER BY DEPTNO");

        c.commitElsewhere("UPDATE DEPT SET LOC = 'ELSEWHERE " + n + "' WHERE DEPTNO = 40");
        EXPECT_EQ(errorOf("UPDATE DEPT SET LOC = 'HERE " + n + "' WHERE DEPTNO = 30").code, 0);
        EXPECT_EQ(query("SELECT LOC FROM DEPT WHERE DEPTNO IN (30, 40) ORDER BY DEPTNO"),
                  (Rows{{"HERE " + n}, {"ELSEWHERE " + n}}));
        // the open cursors read on as of their opening
        EXPECT_FALSE(oneCursor->next(row));
        Rows rest;
        while (allCursor->next(row))
            rest.push_back({cellText(row[0]), cellText(row[1])});
        EXPECT_EQ(rest, before);
        app->commit();
        EXPECT_EQ(process.ask("SELECT LOC FROM DEPT WHERE DEPTNO = 30").toStdString(), "HERE " + n);
    }
}

// A write waits for another transaction's write lock until it is released; a break ends the
// wait at once with ORA-01013, and the session writes afterwards.
TEST_F(EngineSessions, ABreakEndsAWaitForTheWriteLock)
{
    auto holder = logon("zelvar", "zelvar");
    exec(*holder, "UPDATE DEPT SET LOC = 'HOLDER' WHERE DEPTNO = 10");
    const int waiterSid = sidOf(*app);
    {
        Waiter waiter(*app, "UPDATE DEPT SET LOC = 'WAITER' WHERE DEPTNO = 20");
        waitUntil("SELECT COUNT(*) FROM V$SESSION WHERE SID = :1 AND LOCKWAIT IS NOT NULL", waiterSid);
        app->interrupt();
        waiter.thread.join();
        EXPECT_EQ(waiter.error.substr(0, 9), "ORA-01013") << waiter.error;
    }
    EXPECT_FALSE(app->transactionInProgress());
    holder->commit();
    EXPECT_EQ(exec("UPDATE DEPT SET LOC = 'WAITER' WHERE DEPTNO = 20"), 1u);
    app->commit();
    EXPECT_EQ(query(*holder, "SELECT LOC FROM DEPT WHERE DEPTNO IN (10, 20) ORDER BY DEPTNO"),
              (Rows{{"HOLDER"}, {"WAITER"}}));
}

// A session killed while it waits for the write lock is told it was killed.
TEST_F(EngineSessions, AKillEndsAWaitForTheWriteLock)
{
    auto holder = logon("zelvar", "zelvar");
    auto victim = logon("zelvar", "zelvar");
    auto dba = logon("SYSTEM", "manager");
    exec(*holder, "UPDATE DEPT SET LOC = 'HOLDER' WHERE DEPTNO = 10");
    const int victimSid = sidOf(*victim);
    {
        Waiter waiter(*victim, "UPDATE DEPT SET LOC = 'WAITER' WHERE DEPTNO = 20");
        waitUntil("SELECT COUNT(*) FROM V$SESSION WHERE SID = :1 AND LOCKWAIT IS NOT NULL", victimSid);
        exec(*dba, "ALTER SYSTEM KILL SESSION '" + std::to_string(victimSid) + "," + serialOf(victimSid) + "'");
        waiter.thread.join();
        EXPECT_EQ(waiter.error.substr(0, 9), "ORA-00028") << waiter.error;
    }
    holder->rollback();
}

// A function that writes, called by a query row by row outside a transaction: the query's own
// cursor, in the middle of its step, keeps its statement while the function's write begins.
TEST_F(EngineSessions, AQueryWhoseFunctionWritesReadsOn)
{
    exec("CREATE TABLE CALL_LOG (DEPTNO NUMBER)");
    // the first write comes at a later row, once the cursor has rows read
    exec("CREATE OR REPLACE FUNCTION LOGGED (N NUMBER) RETURN NUMBER IS BEGIN IF N >= 30 THEN INSERT INTO "
         "CALL_LOG VALUES (N); END IF; RETURN N; END;");
    EXPECT_EQ(query("SELECT LOGGED(DEPTNO) FROM DEPT"), (Rows{{"10"}, {"20"}, {"30"}, {"40"}}));
    EXPECT_EQ(query("SELECT DEPTNO FROM CALL_LOG ORDER BY 1"), (Rows{{"30"}, {"40"}}));
}
