// INSERT ... SELECT speed of the embedded server with exact NUMBER arithmetic: 1,000,000
// rows (default) of a NUMBER table copied with arithmetic on every row into another
// NUMBER table, through the OCI functions, against the same statement run by the SQLite
// library in this process (as the sqlite3 tool runs it, without the tool's start-up in the
// timing) on a copy of the data in REAL columns. The SQLite side's file runs with the
// server's settings (WAL journal, synchronous=NORMAL). Both sides start from an empty
// target table and commit; they take turns, one untimed round first, then the best of
// three counts; only the statement and its commit are timed.
//
//   bench_server_insert_select [rows]

#include "BenchOci.h"

#include "BenchSqlite.h"
#include "BenchTiming.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using zelvar::bench::die;
using zelvar::bench::env;
using zelvar::bench::err;
using zelvar::bench::svc;

void run(const std::string& sql, ub4 iters = 1)
{
    OCIStmt* st = nullptr;
    if (OCIStmtPrepare2(svc, &st, err, reinterpret_cast<const OraText*>(sql.data()), ub4(sql.size()), nullptr,
                        0, OCI_NTV_SYNTAX, 0) != OCI_SUCCESS ||
        OCIStmtExecute(svc, st, err, iters, 0, nullptr, nullptr, 0) != OCI_SUCCESS)
        die(sql);
    OCIStmtRelease(st, err, nullptr, 0, 0);
}

void fill(int rows)
{
    run("CREATE TABLE BENCH_SRC (ID NUMBER(10), QTY NUMBER(10), PRICE NUMBER(12,2), RATIO NUMBER)");
    run("CREATE TABLE BENCH_DST (ID NUMBER(10), AMOUNT NUMBER(16,2), ADJUSTED NUMBER)");
    OCIStmt* ins = nullptr;
    const std::string sql = "INSERT INTO BENCH_SRC VALUES (:1, :2, :3, :4)";
    OCIStmtPrepare2(svc, &ins, err, reinterpret_cast<const OraText*>(sql.data()), ub4(sql.size()), nullptr, 0,
                    OCI_NTV_SYNTAX, 0);
    constexpr int kBatch = 5000;
    std::vector<int> id(kBatch), qty(kBatch);
    std::vector<double> price(kBatch), ratio(kBatch);
    OCIBind* b[4] = {};
    OCIBindByPos(ins, &b[0], err, 1, id.data(), sizeof(int), SQLT_INT, nullptr, nullptr, nullptr, 0, nullptr,
                 0);
    OCIBindByPos(ins, &b[1], err, 2, qty.data(), sizeof(int), SQLT_INT, nullptr, nullptr, nullptr, 0, nullptr,
                 0);
    OCIBindByPos(ins, &b[2], err, 3, price.data(), sizeof(double), SQLT_FLT, nullptr, nullptr, nullptr, 0,
                 nullptr, 0);
    OCIBindByPos(ins, &b[3], err, 4, ratio.data(), sizeof(double), SQLT_FLT, nullptr, nullptr, nullptr, 0,
                 nullptr, 0);
    for (int done = 0; done < rows;) {
        const int n = std::min(kBatch, rows - done);
        for (int i = 0; i < n; ++i) {
            const int r = done + i + 1;
            id[i] = r;
            qty[i] = r % 1000;
            price[i] = (r % 100000) / 100.0;
            ratio[i] = (r % 1000) / 8.0;
        }
        if (OCIStmtExecute(svc, ins, err, ub4(n), 0, nullptr, nullptr, 0) != OCI_SUCCESS) die("insert");
        done += n;
    }
    OCIStmtRelease(ins, err, nullptr, 0, 0);
    if (OCITransCommit(svc, err, 0) != OCI_SUCCESS) die("commit");
}

const char* const statement = "INSERT INTO %s SELECT ID, QTY * PRICE, PRICE * 1.1 + QTY - RATIO / 2 FROM %s";

} // namespace

int main(int argc, char** argv)
{
    zelvar::bench::initSmoke(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : zelvar::bench::scaled(1000000, 5000);
    char pattern[] = "/tmp/zelvar-bench-XXXXXX";
    const char* folder = mkdtemp(pattern);
    if (!folder) return 1;
    setenv("ZELVAR_SERVER_DATA", folder, 1);
    zelvar::bench::logon();
    std::printf("filling %d rows ...\n", rows);
    fill(rows);

    // the same values in REAL columns of a file of their own, with the server's settings
    std::string file, table;
    if (!zelvar::bench::findSqliteTable(folder, "BENCH_SRC", file, table)) {
        std::fprintf(stderr, "cannot find the SQLite table of BENCH_SRC under %s\n", folder);
        return 1;
    }
    const std::string copy = std::string(folder) + "/real.db";
    sqlite3* db = nullptr;
    sqlite3_open(copy.c_str(), &db);
    const std::string setup = "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; ATTACH '" + file +
                              "' AS srv; CREATE TABLE src (ID REAL, QTY REAL, PRICE REAL, RATIO REAL); "
                              "CREATE TABLE dst (ID REAL, AMOUNT REAL, ADJUSTED REAL); "
                              "INSERT INTO src SELECT ID, QTY, PRICE, RATIO FROM srv.\"" +
                              table + "\"; DETACH srv;";
    if (sqlite3_exec(db, setup.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "copy failed: %s\n", sqlite3_errmsg(db));
        return 1;
    }
    char serverSql[256], sqliteSql[256];
    std::snprintf(serverSql, sizeof serverSql, statement, "BENCH_DST", "BENCH_SRC");
    std::snprintf(sqliteSql, sizeof sqliteSql, statement, "dst", "src");
    const int runs = zelvar::bench::scaled(3, 1);
    double server = 1e30, cli = 1e30;
    for (int round = zelvar::bench::smoke ? 1 : 0; round <= runs; ++round) {
        run("DELETE FROM BENCH_DST");
        OCITransCommit(svc, err, 0);
        const double s = zelvar::bench::timeOnce([&] {
            run(serverSql);
            OCITransCommit(svc, err, 0);
        });
        sqlite3_exec(db, "DELETE FROM dst", nullptr, nullptr, nullptr);
        const double l = zelvar::bench::timeOnce([&] {
            // one statement outside a transaction: SQLite commits it as it ends
            if (sqlite3_exec(db, sqliteSql, nullptr, nullptr, nullptr) != SQLITE_OK)
                std::fprintf(stderr, "SQLite failed: %s\n", sqlite3_errmsg(db));
        });
        if (round == 0) continue; // warm
        server = std::min(server, s);
        cli = std::min(cli, l);
    }
    sqlite3_close(db);
    std::printf("server INSERT ... SELECT (NUMBER) : %8.3f s\n", server);
    std::printf("SQLite (REAL), WAL, NORMAL        : %8.3f s\n", cli);
    std::printf("ratio server/SQLite = %.2f (target: at most 3.00: %s)\n", server / cli,
                server / cli <= 3 ? "met" : "MISSED");
    OCILogoff(svc, err);
    OCIHandleFree(env, OCI_HTYPE_ENV);
    std::filesystem::remove_all(folder);
    return 0;
}
