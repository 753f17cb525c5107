// Sessions against the embedded server: connect, names, errors, transactions,
// break and two threads on one session.
#include "PackFixture.h"

#include <QThread>
#include <atomic>
#include <chrono>
#include <future>
#include <thread>

using namespace zelvar::test;

namespace {
int countOf(TOCIDatabase* db, const QString& sql)
{
    auto q = queryOn(db, sql);
    q->Open();
    return q->Fields(0)->AsInteger();
}
} // namespace

TEST(OCIDatabase, ConnectRunsAfterConnectInsideAndDisconnectNotifies)
{
    REQUIRE_SERVER();
    preparePackEnvironment();
    TOCIDatabase db;
    db.SetDatabaseName(QStringLiteral("EVENTS"));
    db.UserName = dbaLogon().user;
    db.Password = dbaLogon().password;
    QStringList log;
    db.AfterConnect = [&](TOCIDatabase* sender) {
        log << QStringLiteral("connect");
        EXPECT_TRUE(sender->Connected());
        log << QString::number(countOf(sender, QStringLiteral("SELECT COUNT(*) FROM DUAL")));
    };
    db.AfterDisconnect = [&](TOCIDatabase* sender) {
        EXPECT_FALSE(sender->Connected());
        log << QStringLiteral("disconnect");
    };
    db.SetConnected(true);
    EXPECT_TRUE(db.Connected());
    EXPECT_FALSE(db.ServerVersionText().isEmpty());
    db.Open(); // already open: no second event
    db.SetConnected(false);
    db.Close();
    EXPECT_EQ(log, (QStringList{"connect", "1", "disconnect"}));
    db.AfterConnect = nullptr; // detached handlers are not called
    db.Open();
    EXPECT_EQ(log.size(), 3);
}

TEST(OCIDatabase, FailedLogonRaisesTheServerErrorThroughOnError)
{
    REQUIRE_SERVER();
    preparePackEnvironment();
    TOCIDatabase db;
    db.UserName = dbaLogon().user;
    db.Password = QStringLiteral("wrong-password");
    QString seen;
    db.OnError = [&](TOCIDatabase*, const EDatabaseError& e) { seen = e.Message(); };
    try {
        db.Open();
        FAIL() << "logon with a wrong password succeeded";
    } catch (const EOCINativeError& e) {
        EXPECT_EQ(e.ErrorCode(), 1017);
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("ORA-01017"))) << e.Message().toStdString();
        EXPECT_EQ(seen, e.Message());
    }
    EXPECT_FALSE(db.Connected());
}

TEST(OCIDatabase, SessionsAreFoundByNameAndRenamedOnlyWhileClosed)
{
    REQUIRE_SERVER();
    auto db = openSession(QStringLiteral("RENAME"));
    EXPECT_EQ(TOCIDatabase::FindDatabase(QStringLiteral("rename")), db.get());
    EXPECT_THROW(db->SetDatabaseName(QStringLiteral("RENAME1")), EDatabaseError);
    TOCIDatabase other;
    EXPECT_THROW(other.SetDatabaseName(QStringLiteral("Rename")), EDatabaseError);
    auto q = queryOn(db.get(), QStringLiteral("SELECT 1 X FROM DUAL"));
    q->Open();
    db->Close();
    EXPECT_FALSE(q->Active()); // closed with its session
    db->SetDatabaseName(QStringLiteral("RENAME1"));
    EXPECT_EQ(TOCIDatabase::FindDatabase(QStringLiteral("RENAME")), nullptr);
    db->Open();
    EXPECT_THROW(q->Open(), EDatabaseError); // its session's name is gone
    q->SetDatabaseName(QStringLiteral("RENAME1"));
    q->Open();
    EXPECT_EQ(q->FieldByName(QStringLiteral("x"))->AsInteger(), 1);
}

TEST(OCIDatabase, NestedTransactionsUseSavepoints)
{
    REQUIRE_SERVER();
    auto db = openSession(QStringLiteral("TX"));
    execQuietly(db.get(), QStringLiteral("DROP TABLE TX_T"));
    exec(db.get(), QStringLiteral("CREATE TABLE TX_T (N NUMBER)"));
    auto& tm = db->TransactionManager();
    EXPECT_FALSE(tm.InTransaction());
    tm.StartTransaction();
    EXPECT_TRUE(tm.InTransaction());
    exec(db.get(), QStringLiteral("INSERT INTO TX_T VALUES (1)"));
    tm.StartTransaction(); // SAVEPOINT NCSYS_1
    EXPECT_EQ(tm.SavepointLevel(), 1);
    exec(db.get(), QStringLiteral("INSERT INTO TX_T VALUES (2)"));
    tm.StartTransaction(); // SAVEPOINT NCSYS_2
    exec(db.get(), QStringLiteral("INSERT INTO TX_T VALUES (3)"));
    tm.Rollback(); // to NCSYS_2
    EXPECT_EQ(countOf(db.get(), QStringLiteral("SELECT COUNT(*) FROM TX_T")), 2);
    tm.Commit(); // forgets NCSYS_1 only
    EXPECT_TRUE(tm.InTransaction());
    tm.Commit();
    EXPECT_FALSE(tm.InTransaction());
    auto other = openSession(QStringLiteral("TX_OTHER"));
    EXPECT_EQ(countOf(other.get(), QStringLiteral("SELECT COUNT(*) FROM SYSTEM.TX_T")), 2);
    other.reset();
    exec(db.get(), QStringLiteral("INSERT INTO TX_T VALUES (4)"));
    EXPECT_TRUE(tm.InTransaction()); // a changing statement opened one
    tm.Rollback();
    EXPECT_EQ(countOf(db.get(), QStringLiteral("SELECT COUNT(*) FROM TX_T")), 2);
}

// A query over the dictionary, a change and a PL/SQL loop, each running until broken,
// broken once the server shows the session running it: each ends with 1013 soon after
// the break, changes nothing, and the session goes on. While the statement runs, what
// windows read of the session (connected, transaction) comes without waiting for it.
TEST(OCIDatabase, BreakEndsQueriesChangesAndLoopsWith1013AndTheSessionGoesOn)
{
    REQUIRE_SERVER();
    auto db = openSession(QStringLiteral("BRK"));
    SessionWatch watch(db.get());
    makeNumberTable(db.get(), QStringLiteral("BRK_T"), 11);
    execQuietly(db.get(), QStringLiteral("DROP TABLE BRK_SINK"));
    exec(db.get(), QStringLiteral("CREATE TABLE BRK_SINK (N NUMBER)"));
    const struct {
        const char* what;
        const char* sql;
    } cases[] = {
        {"query", "SELECT COUNT(*) FROM ALL_OBJECTS a, ALL_OBJECTS b, ALL_OBJECTS c, ALL_OBJECTS d"},
        {"change", "INSERT INTO BRK_SINK SELECT A.N FROM BRK_T A, BRK_T B, BRK_T C"},
        {"loop", "DECLARE n NUMBER := 0; BEGIN FOR i IN 1..1000000000 LOOP n := n + 1; END LOOP; END;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto q = queryOn(db.get(), QString::fromLatin1(c.sql));
        q->Prepare();
        std::atomic<bool> running{true};
        int code = 0;
        std::chrono::steady_clock::time_point ended;
        std::thread runner([&] {
            try {
                if (q->StatementType() == 1)
                    q->Open();
                else
                    q->ExecSQL();
            } catch (const EOCINativeError& e) {
                code = e.ErrorCode();
            }
            ended = std::chrono::steady_clock::now();
            running = false;
        });
        // The server shows the session active once the statement runs in it; a break
        // from then on cancels it.
        while (running && !watch.running())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (!running) {
            runner.join();
            FAIL() << "the statement ended before the break with " << code;
        }
        auto state = std::async(std::launch::async, [&] { return db->Connected() && !db->InTransaction(); });
        EXPECT_EQ(state.wait_for(std::chrono::seconds(5)), std::future_status::ready)
            << "reading the session's state waits for the statement";
        const auto broken = std::chrono::steady_clock::now();
        db->Break();
        EXPECT_TRUE(state.get());
        runner.join();
        EXPECT_EQ(code, 1013);
        EXPECT_LT(ended - broken, std::chrono::seconds(5));
        EXPECT_EQ(countOf(db.get(), QStringLiteral("SELECT COUNT(*) FROM DUAL")), 1);
        EXPECT_EQ(countOf(db.get(), QStringLiteral("SELECT COUNT(*) FROM BRK_SINK")), 0);
    }
}

TEST(OCIDatabase, TwoThreadsReadOnOneSessionAtOnce)
{
    REQUIRE_SERVER();
    auto db = openSession(QStringLiteral("THREADS"));
    execQuietly(db.get(), QStringLiteral("DROP TABLE THR_T"));
    exec(db.get(), QStringLiteral("CREATE TABLE THR_T (N NUMBER, S VARCHAR2(20))"));
    exec(db.get(), QStringLiteral("INSERT INTO THR_T VALUES (1, 'row')"));
    for (int i = 0; i < 11; ++i)
        exec(db.get(),
             QStringLiteral("INSERT INTO THR_T SELECT N + (SELECT MAX(N) FROM THR_T), S FROM THR_T"));
    db->Commit();
    auto reader = [&](int64_t* sum, int* rows) {
        auto q = queryOn(db.get(), QStringLiteral("SELECT N, S FROM THR_T ORDER BY N"));
        q->FetchParams.RowsetSize = 7;
        q->Open();
        while (!q->Eof()) {
            *sum += q->Fields(0)->AsInteger();
            ++*rows;
            q->Next();
        }
    };
    int64_t sumA = 0, sumB = 0;
    int rowsA = 0, rowsB = 0;
    std::thread other([&] { reader(&sumA, &rowsA); });
    reader(&sumB, &rowsB);
    other.join();
    EXPECT_EQ(rowsA, 2048);
    EXPECT_EQ(rowsB, 2048);
    EXPECT_EQ(sumA, 2048LL * 2049 / 2);
    EXPECT_EQ(sumB, sumA);
}

// A query freed after its session logged off must not be reached by the session's
// next logoff or by its end (the address sanitizer build sees the freed memory).
TEST(OCIDatabase, QueriesFreedAfterALogoffAreNotReachedAgain)
{
    REQUIRE_SERVER();
    auto db = openSession(QStringLiteral("RELOG"));
    auto tables = queryOn(db.get(), QStringLiteral("SELECT TABLE_NAME FROM USER_TABLES"));
    tables->Open();
    auto count = queryOn(db.get(), QStringLiteral("SELECT COUNT(*) FROM DUAL"));
    count->Prepare();
    db->Close(); // log off with the list open
    EXPECT_FALSE(tables->Active());
    EXPECT_FALSE(count->Prepared());
    tables.reset(); // the browser closes
    db->Open();     // log on again
    count->Open();  // a query kept over the logoff runs on the new logon
    EXPECT_EQ(count->Fields(0)->AsInteger(), 1);
    db->Close();
    EXPECT_FALSE(count->Prepared());
    count.reset();
    db->Open();
    db.reset(); // exit while logged on
}

// A prepared or open query and its session may go in either order.
TEST(OCIDatabase, AQueryAndItsSessionGoInEitherOrder)
{
    REQUIRE_SERVER();
    for (const bool open : {false, true}) {
        SCOPED_TRACE(open ? "open" : "prepared");
        auto db = openSession(QStringLiteral("ORDER"));
        auto q = queryOn(db.get(), QStringLiteral("SELECT 1 X FROM DUAL"));
        open ? q->Open() : q->Prepare();
        db.reset(); // the session first
        EXPECT_FALSE(q->Active());
        EXPECT_FALSE(q->Prepared());
        EXPECT_THROW(q->Open(), EDatabaseError);
        q.reset();

        db = openSession(QStringLiteral("ORDER"));
        q = queryOn(db.get(), QStringLiteral("SELECT 1 X FROM DUAL"));
        open ? q->Open() : q->Prepare();
        q.reset(); // the query first
        db->Close();
        db->Open();
        db.reset();
    }
}
