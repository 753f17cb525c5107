// The cost of DDL as the schema grows: 20,000 CREATE TABLE statements (two columns and a
// primary key, each committed, as DDL is) through a session of the embedded server,
// against the same series sent straight to the SQLite library (WAL, each CREATE TABLE in a
// transaction of its own, the names and the key as the server makes them). SQLite's own
// cost per CREATE TABLE grows with the schema (it walks every table and its schema table
// at every schema change), so the server is judged against it at the same table count:
// blocks of 1,000 statements, a server block and a SQLite block in turn, both schemas of
// the same size, the ratio printed per block as it goes. Each run is one series on fresh
// databases; per block the best time of each side over the runs counts. Target: the
// server at most 1.3x SQLite alone in every block. Arguments: [runs [tables]].

#include "embedded/Engine.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "BenchTiming.h"

using namespace zelvar::embedded;

namespace {

int tables = 20000;
int block = 1000;

double createBlock(Session& s, int from)
{
    const auto start = std::chrono::steady_clock::now();
    for (int k = from; k < from + block; ++k)
        s.prepare("CREATE TABLE DDL_T" + std::to_string(k) + " (ID NUMBER PRIMARY KEY, NAME VARCHAR2(30))")
            ->execute();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The same block sent to the SQLite library alone.
double sqliteBlock(sqlite3* db, int from)
{
    const auto start = std::chrono::steady_clock::now();
    for (int k = from; k < from + block; ++k) {
        const std::string n = std::to_string(k);
        const std::string sql = "BEGIN IMMEDIATE; CREATE TABLE \"ZELVAR.DDL_T" + n +
                                "\"(ID NUMBER, NAME VARCHAR2(30), CONSTRAINT \"ZELVAR.SYS_C" + n +
                                "\" PRIMARY KEY (ID)); COMMIT;";
        if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "SQLite: %s\n", sqlite3_errmsg(db));
            std::exit(1);
        }
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv)
{
    zelvar::bench::initSmoke(argc, argv);
    if (zelvar::bench::smoke) {
        block = 100;
        tables = 300;
    }
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : zelvar::bench::scaled(3, 1);
    if (argc > 2) tables = std::max(2 * block, std::atoi(argv[2]) / block * block);
    const int blocks = tables / block;
    std::vector<double> server(size_t(blocks), 1e9), alone(size_t(blocks), 1e9);
    for (int run = 0; run < runs; ++run) {
        char folder[] = "/tmp/zelvar-bench-XXXXXX";
        if (!mkdtemp(folder)) return 1;
        setenv("ZELVAR_SERVER_DATA", folder, 1);
        {
            auto db = openDatabase("");
            auto s = db->logon("ZELVAR", "zelvar", 0);
            sqlite3* raw = nullptr;
            if (sqlite3_open((std::string(folder) + "/raw.db").c_str(), &raw) != SQLITE_OK) return 1;
            sqlite3_exec(raw, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON;",
                         nullptr, nullptr, nullptr);
            for (int b = 0; b < blocks; ++b) {
                const double ts = createBlock(*s, b * block);
                const double tr = sqliteBlock(raw, b * block);
                server[size_t(b)] = std::min(server[size_t(b)], ts);
                alone[size_t(b)] = std::min(alone[size_t(b)], tr);
                std::printf(
                    "run %d, tables %5d-%5d: server %.3f ms, SQLite alone %.3f ms each, ratio %.2fx\n",
                    run + 1, b * block, (b + 1) * block, ts * 1e3 / block, tr * 1e3 / block, ts / tr);
                std::fflush(stdout);
            }
            sqlite3_close(raw);
        }
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    double worst = 0;
    int worstBlock = 0;
    for (int b = 0; b < blocks; ++b) {
        const double ratio = server[size_t(b)] / alone[size_t(b)];
        if (ratio > worst) {
            worst = ratio;
            worstBlock = b;
        }
    }
    std::printf("first block: server %.3f ms, SQLite alone %.3f ms each; last block: %.3f ms, %.3f ms each\n",
                server.front() * 1e3 / block, alone.front() * 1e3 / block, server.back() * 1e3 / block,
                alone.back() * 1e3 / block);
    std::printf("server / SQLite alone, worst block (best of %d runs per block, tables %d-%d): %.2fx "
                "(target <= 1.3x at every table count: %s)\n",
                runs, worstBlock * block, (worstBlock + 1) * block, worst, worst <= 1.3 ? "met" : "MISSED");
    return zelvar::bench::smoke || worst <= 1.3 ? 0 : 2;
}
