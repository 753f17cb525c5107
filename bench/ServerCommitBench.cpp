// Commit rate of the embedded server across processes: transfers (the next value of a
// sequence, two UPDATEs of an account table, an INSERT into a transfer table, COMMIT)
// sent through the OCI functions by 1, 2 and 4 processes at once, each process with a
// session of its own on the same database, against the SQLite library doing the same
// UPDATEs, INSERT and COMMIT (the transfer's number taken from the process's own count in
// place of the sequence) on one file with the server's settings (WAL journal,
// synchronous=NORMAL, a busy wait of 10 s) from as many processes.
//
// The NEXTVAL query's row is fetched by its execute and its cursor left open, as clients do
// (see ServerTransfer).
// Every process logs on (opens the file) and prepares its statements before the clock
// starts; the timed part runs from the start signal to the last process's last COMMIT,
// each process doing the same number of transfers (at least a second of work for one
// process of the server). The sides and the process counts take turns round by round,
// one untimed round first, the best of three counted rounds of each counts.
// Targets: the server's time per transfer at most 1.5x SQLite's at each process count;
// the server's transfer rate with 4 processes at least its rate with 1.
//
//   bench_server_commit [transfers per process]
//
// ZELVAR_BENCH_SIDE=server|sqlite runs that side alone (for a profiler attached to the
// processes), its rounds printed as they come; ZELVAR_BENCH_PROCESSES=n runs only the timed
// parts of n processes, printed so.
#include "BenchOci.h"

#include "BenchTiming.h"

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

using zelvar::bench::check;
using zelvar::bench::die;
using zelvar::bench::err;
using zelvar::bench::svc;

constexpr int kAccounts = 1000;
int kTransfers = 6000; // per process and timed part

// The accounts of transfer i of process p: a fixed pseudo-random walk, the same on both sides.
struct Pick {
    int from, to, amount;
};
Pick pick(int process, int i)
{
    const unsigned x = unsigned(process) * 2654435761u + unsigned(i) * 40503u;
    const int from = int(x % kAccounts) + 1;
    const int to = int((x / kAccounts + 1 + unsigned(from)) % kAccounts) + 1;
    return {from, to == from ? (to % kAccounts) + 1 : to, int(x % 97) + 1};
}

// --- the server through OCI ---

void runSql(const std::string& sql)
{
    OCIStmt* st = zelvar::bench::prepare(sql);
    check(OCIStmtExecute(svc, st, err, 1, 0, nullptr, nullptr, 0), sql);
    OCIStmtRelease(st, err, nullptr, 0, 0);
}

void serverSetUp()
{
    zelvar::bench::logon();
    runSql("CREATE TABLE BENCH_ACCOUNTS (ID NUMBER(10) PRIMARY KEY, BALANCE NUMBER(14,2))");
    runSql("CREATE TABLE BENCH_TRANSFERS (ID NUMBER(12), FROM_ID NUMBER(10), TO_ID NUMBER(10), AMOUNT "
           "NUMBER(14,2))");
    runSql("CREATE SEQUENCE BENCH_TRANSFER_SEQ");
    std::vector<int> ids(kAccounts);
    for (int i = 0; i < kAccounts; ++i)
        ids[size_t(i)] = i + 1;
    OCIStmt* st = zelvar::bench::prepare("INSERT INTO BENCH_ACCOUNTS (ID, BALANCE) VALUES (:1, 100000)");
    OCIBind* b = nullptr;
    check(OCIBindByPos(st, &b, err, 1, ids.data(), sizeof(int), SQLT_INT, nullptr, nullptr, nullptr, 0, nullptr,
                       OCI_DEFAULT),
          "bind");
    check(OCIStmtExecute(svc, st, err, ub4(kAccounts), 0, nullptr, nullptr, OCI_DEFAULT), "accounts");
    OCIStmtRelease(st, err, nullptr, 0, 0);
    check(OCITransCommit(svc, err, 0), "commit");
    check(OCILogoff(svc, err), "logoff");
}

struct ServerTransfer {
    OCIStmt *next = nullptr, *debit = nullptr, *credit = nullptr, *insert = nullptr;
    long long id = 0;
    int from = 0, to = 0, amount = 0;

    void bindInt(OCIStmt* st, ub4 pos, int* value)
    {
        OCIBind* b = nullptr;
        check(OCIBindByPos(st, &b, err, pos, value, sizeof(int), SQLT_INT, nullptr, nullptr, nullptr, 0, nullptr,
                           OCI_DEFAULT),
              "bind");
    }
    void prepare()
    {
        next = zelvar::bench::prepare("SELECT BENCH_TRANSFER_SEQ.NEXTVAL FROM DUAL");
        OCIDefine* d = nullptr;
        check(OCIDefineByPos(next, &d, err, 1, &id, sizeof id, SQLT_INT, nullptr, nullptr, nullptr, OCI_DEFAULT),
              "define");
        debit = zelvar::bench::prepare("UPDATE BENCH_ACCOUNTS SET BALANCE = BALANCE - :1 WHERE ID = :2");
        bindInt(debit, 1, &amount);
        bindInt(debit, 2, &from);
        credit = zelvar::bench::prepare("UPDATE BENCH_ACCOUNTS SET BALANCE = BALANCE + :1 WHERE ID = :2");
        bindInt(credit, 1, &amount);
        bindInt(credit, 2, &to);
        insert = zelvar::bench::prepare(
            "INSERT INTO BENCH_TRANSFERS (ID, FROM_ID, TO_ID, AMOUNT) VALUES (:1, :2, :3, :4)");
        OCIBind* b = nullptr;
        check(OCIBindByPos(insert, &b, err, 1, &id, sizeof id, SQLT_INT, nullptr, nullptr, nullptr, 0, nullptr,
                           OCI_DEFAULT),
              "bind");
        bindInt(insert, 2, &from);
        bindInt(insert, 3, &to);
        bindInt(insert, 4, &amount);
    }
    void run(int process, int i)
    {
        const Pick p = pick(process, i);
        from = p.from;
        to = p.to;
        amount = p.amount;
        // The execute fetches the query's one row; its cursor stays open (not fetched to its
        // end) while the UPDATEs write, as a client leaves it.
        check(OCIStmtExecute(svc, next, err, 1, 0, nullptr, nullptr, OCI_DEFAULT), "NEXTVAL");
        check(OCIStmtExecute(svc, debit, err, 1, 0, nullptr, nullptr, OCI_DEFAULT), "UPDATE");
        check(OCIStmtExecute(svc, credit, err, 1, 0, nullptr, nullptr, OCI_DEFAULT), "UPDATE");
        check(OCIStmtExecute(svc, insert, err, 1, 0, nullptr, nullptr, OCI_DEFAULT), "INSERT");
        check(OCITransCommit(svc, err, 0), "COMMIT");
    }
};

// --- SQLite ---

std::string sqliteFile;

void sqliteCheck(sqlite3* db, int rc, const char* what)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "SQLite %s failed: %s\n", what, sqlite3_errmsg(db));
        std::exit(1);
    }
}

sqlite3* sqliteOpen()
{
    sqlite3* db = nullptr;
    if (sqlite3_open(sqliteFile.c_str(), &db) != SQLITE_OK) {
        std::fprintf(stderr, "cannot open %s\n", sqliteFile.c_str());
        std::exit(1);
    }
    // The server's own lock wait and checkpoints, so that neither side is held back by SQLite's
    // defaults where the other is not: a wait in steps of 20 µs doubling to 1 ms (SQLite's own
    // sleeps 1-100 ms), and a checkpoint tried past 4,000 log pages and then after each further
    // 1,000 (SQLite's own hook tries past 1,000 pages after every commit).
    sqlite3_busy_handler(
        db,
        [](void*, int count) -> int {
            thread_local std::chrono::steady_clock::time_point since;
            const auto now = std::chrono::steady_clock::now();
            if (count == 0) since = now;
            if (now - since >= std::chrono::seconds(10)) return 0;
            std::this_thread::sleep_for(std::chrono::microseconds(count >= 6 ? 1000 : 20 << count));
            return 1;
        },
        nullptr);
    static thread_local int tried = 0;
    sqlite3_wal_hook(
        db,
        [](void*, sqlite3* db, const char* name, int pages) -> int {
            if (pages < tried) tried = 0;
            if (pages >= 4000 && (tried == 0 || pages >= tried + 1000)) {
                tried = pages;
                sqlite3_wal_checkpoint_v2(db, name, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
            }
            return SQLITE_OK;
        },
        nullptr);
    sqliteCheck(db, sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr), "settings");
    return db;
}

void sqliteSetUp()
{
    sqlite3* db = sqliteOpen();
    const std::string setup =
        "PRAGMA journal_mode=WAL; CREATE TABLE accounts (id INTEGER PRIMARY KEY, balance REAL); "
        "CREATE TABLE transfers (id INTEGER, from_id INTEGER, to_id INTEGER, amount REAL); "
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
        std::to_string(kAccounts) + ") INSERT INTO accounts SELECT i, 100000 FROM n;";
    sqliteCheck(db, sqlite3_exec(db, setup.c_str(), nullptr, nullptr, nullptr), "set-up");
    sqlite3_close(db);
}

struct SqliteTransfer {
    sqlite3* db = nullptr;
    sqlite3_stmt *begin = nullptr, *debit = nullptr, *credit = nullptr, *insert = nullptr, *commit = nullptr;

    sqlite3_stmt* prepare(const char* sql)
    {
        sqlite3_stmt* st = nullptr;
        sqliteCheck(db, sqlite3_prepare_v2(db, sql, -1, &st, nullptr), sql);
        return st;
    }
    void prepare()
    {
        db = sqliteOpen();
        begin = prepare("BEGIN");
        debit = prepare("UPDATE accounts SET balance = balance - ?1 WHERE id = ?2");
        credit = prepare("UPDATE accounts SET balance = balance + ?1 WHERE id = ?2");
        insert = prepare("INSERT INTO transfers (id, from_id, to_id, amount) VALUES (?1, ?2, ?3, ?4)");
        commit = prepare("COMMIT");
    }
    void step(sqlite3_stmt* st, const char* what)
    {
        sqliteCheck(db, sqlite3_step(st), what);
        sqlite3_reset(st);
    }
    void run(int process, int i)
    {
        const Pick p = pick(process, i);
        step(begin, "BEGIN");
        sqlite3_bind_int(debit, 1, p.amount);
        sqlite3_bind_int(debit, 2, p.from);
        step(debit, "UPDATE");
        sqlite3_bind_int(credit, 1, p.amount);
        sqlite3_bind_int(credit, 2, p.to);
        step(credit, "UPDATE");
        sqlite3_bind_int64(insert, 1, (long long)(process) * 100000000LL + i);
        sqlite3_bind_int(insert, 2, p.from);
        sqlite3_bind_int(insert, 3, p.to);
        sqlite3_bind_int(insert, 4, p.amount);
        step(insert, "INSERT");
        step(commit, "COMMIT");
    }
};

// --- the processes ---

enum Side { kServer, kSqlite };
const char* const sideNames[] = {"server", "SQLite"};

void writeByte(int fd)
{
    const char c = 1;
    if (::write(fd, &c, 1) != 1) std::_Exit(3);
}

// One timed part: n processes of the side, each logged on and prepared before the start
// signal, each doing kTransfers transfers after it. Seconds from the signal to the last
// process's last COMMIT.
double timedPart(Side side, int n, int round)
{
    int ready[2], go[2], done[2];
    if (pipe(ready) != 0 || pipe(go) != 0 || pipe(done) != 0) die("pipe");
    std::vector<pid_t> children;
    std::fflush(nullptr); // nothing buffered is printed again by the children
    for (int p = 0; p < n; ++p) {
        const pid_t pid = fork();
        if (pid < 0) die("fork");
        if (pid == 0) {
            ::close(ready[0]);
            ::close(go[1]);
            ::close(done[0]);
            const int process = round * 16 + p;
            ServerTransfer server;
            SqliteTransfer lite;
            if (side == kServer) {
                zelvar::bench::logon();
                server.prepare();
            } else {
                lite.prepare();
            }
            writeByte(ready[1]);
            char c;
            if (::read(go[0], &c, 1) != 1) std::_Exit(4);
            for (int i = 0; i < kTransfers; ++i) {
                if (side == kServer)
                    server.run(process, i);
                else
                    lite.run(process, i);
            }
            writeByte(done[1]);
            if (side == kServer)
                OCILogoff(svc, err);
            else
                sqlite3_close_v2(lite.db);
            std::fflush(nullptr);
            std::_Exit(0);
        }
        children.push_back(pid);
    }
    ::close(ready[1]);
    ::close(go[0]);
    ::close(done[1]);
    char c;
    for (int p = 0; p < n; ++p)
        if (::read(ready[0], &c, 1) != 1) die("a process's start");
    const auto start = std::chrono::steady_clock::now();
    for (int p = 0; p < n; ++p)
        writeByte(go[1]);
    for (int p = 0; p < n; ++p)
        if (::read(done[0], &c, 1) != 1) die("a process's transfers");
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (pid_t pid : children) {
        int status = 0;
        if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "a %s process failed\n", sideNames[side]);
            std::exit(1);
        }
    }
    ::close(ready[0]);
    ::close(go[1]);
    ::close(done[0]);
    return seconds;
}

// Runs f in a process of its own (the parent keeps no session, no open database file).
template <class F> void inChild(F&& f)
{
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        f();
        std::fflush(nullptr);
        std::_Exit(0);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "the set-up failed\n");
        std::exit(1);
    }
}

} // namespace

int main(int argc, char** argv)
{
    zelvar::bench::initSmoke(argc, argv);
    kTransfers = argc > 1 ? std::atoi(argv[1]) : zelvar::bench::scaled(6000, 200);
    const char* only = std::getenv("ZELVAR_BENCH_SIDE");
    const bool serverOnly = only && std::strcmp(only, "server") == 0;
    const bool sqliteOnly = only && std::strcmp(only, "sqlite") == 0;
    const int onlyCount = std::getenv("ZELVAR_BENCH_PROCESSES") ? std::atoi(std::getenv("ZELVAR_BENCH_PROCESSES")) : 0;
    if (onlyCount != 0 && onlyCount != 1 && onlyCount != 2 && onlyCount != 4) {
        std::fprintf(stderr, "ZELVAR_BENCH_PROCESSES takes 1, 2 or 4\n");
        return 2;
    }
    std::string pattern = (std::getenv("TMPDIR") && *std::getenv("TMPDIR") ? std::string(std::getenv("TMPDIR"))
                                                                           : std::string("/tmp")) +
                          "/zelvar-bench-commit-XXXXXX";
    const char* folder = mkdtemp(pattern.data());
    if (!folder) return 1;
    setenv("ZELVAR_SERVER_DATA", folder, 1);
    sqliteFile = std::string(folder) + "/plain.db";
    inChild(serverSetUp);
    inChild(sqliteSetUp);

    const int counts[] = {1, 2, 4};
    const int rounds = zelvar::bench::scaled(3, 1);
    double best[2][3];
    for (auto& side : best)
        std::fill(std::begin(side), std::end(side), 1e30);
    // Sides and process counts in turns; round 0 warms and is not counted.
    int tag = 0;
    for (int round = zelvar::bench::smoke ? 1 : 0; round <= rounds; ++round)
        for (int c = 0; c < 3; ++c)
            for (Side side : {kServer, kSqlite}) {
                if ((serverOnly && side != kServer) || (sqliteOnly && side != kSqlite)) continue;
                if (onlyCount && onlyCount != counts[c]) continue;
                const double t = timedPart(side, counts[c], ++tag);
                if (only || onlyCount)
                    std::printf("round %d, %s, %d processes: %.3f s, %.0f transfers/s\n", round, sideNames[side],
                                counts[c], t, counts[c] * kTransfers / t);
                if (round > 0) best[side][c] = std::min(best[side][c], t);
            }
    std::printf("transfers per process and timed part: %d, %d accounts, best of %d rounds\n", kTransfers,
                kAccounts, rounds);
    if (only || onlyCount) return 0;
    using zelvar::bench::verdict;
    double rate[2][3];
    for (int c = 0; c < 3; ++c) {
        for (int s = 0; s < 2; ++s)
            rate[s][c] = counts[c] * kTransfers / best[s][c];
        const double ratio = rate[kSqlite][c] / rate[kServer][c];
        std::printf("%d process%s: server %.3f s (%.0f transfers/s), SQLite %.3f s (%.0f transfers/s); "
                    "server / SQLite time per transfer %.2fx (target at most 1.5x: %s)\n",
                    counts[c], counts[c] == 1 ? "" : "es", best[kServer][c], rate[kServer][c], best[kSqlite][c],
                    rate[kSqlite][c], ratio, verdict(ratio <= 1.5));
    }
    const double scaling = rate[kServer][2] / rate[kServer][0];
    std::printf("server rate with 4 processes / with 1: %.2f (target at least 1: %s)\n", scaling,
                verdict(scaling >= 1.0));
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return 0;
}
