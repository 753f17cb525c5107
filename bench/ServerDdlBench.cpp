// The cost of DDL as the schema grows: 20,000 CREATE TABLE statements through a
// session of the embedded server, one after the other (each committed, as DDL is).
// Both sides are the same statement shape (two columns, a primary key) on a schema of
// different size: the time of the first 1,000 against that of the last 1,000. The
// target is the last 1,000 within 1.5x of the first 1,000. One series per run (the
// schema only grows); the series is run 3 times on fresh databases and the best ratio
// counts. Arguments: [runs [tables]].
//
// Beside it, for reference, the same series sent straight to the SQLite library (WAL, each
// CREATE TABLE in a transaction of its own, the key named as the server names it): what
// SQLite's own schema handling costs as the schema grows, which no change of the server can
// take away.

#include "embedded/Engine.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <tuple>

#include <sqlite3.h>

using namespace zelvar::embedded;

namespace {

int tables = 20000;
constexpr int block = 1000;

double createBlock(Session& s, int from)
{
    const auto start = std::chrono::steady_clock::now();
    for (int k = from; k < from + block; ++k)
        s.prepare("CREATE TABLE DDL_T" + std::to_string(k) + " (ID NUMBER PRIMARY KEY, NAME VARCHAR2(30))")
            ->execute();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The same series on the SQLite library alone; returns {first, last} block times.
std::pair<double, double> sqliteSeries(const std::string& folder)
{
    sqlite3* db = nullptr;
    if (sqlite3_open((folder + "/raw.db").c_str(), &db) != SQLITE_OK) return {0, 0};
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON;", nullptr,
                 nullptr, nullptr);
    double first = 0, last = 0;
    for (int b = 0; b < tables; b += block) {
        const auto start = std::chrono::steady_clock::now();
        for (int k = b; k < b + block; ++k) {
            const std::string n = std::to_string(k);
            const std::string sql = "BEGIN IMMEDIATE; CREATE TABLE \"ZELVAR.DDL_T" + n +
                                    "\"(ID NUMBER, NAME VARCHAR2(30), CONSTRAINT \"ZELVAR.SYS_C" + n +
                                    "\" PRIMARY KEY (ID)); COMMIT;";
            sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
        }
        const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (b == 0) first = t;
        if (b + block == tables) last = t;
    }
    sqlite3_close(db);
    return {first, last};
}

} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    if (argc > 2) tables = std::max(2 * block, std::atoi(argv[2]) / block * block);
    double bestRatio = 1e9;
    for (int run = 0; run < runs; ++run) {
        char folder[] = "/tmp/zelvar-bench-XXXXXX";
        if (!mkdtemp(folder)) return 1;
        setenv("ZELVAR_SERVER_DATA", folder, 1);
        double first = 0, last = 0, rawFirst = 0, rawLast = 0;
        {
            auto db = openDatabase("");
            auto s = db->logon("ZELVAR", "zelvar", 0);
            for (int b = 0; b < tables; b += block) {
                const double t = createBlock(*s, b);
                if (b == 0) first = t;
                if (b + block == tables) last = t;
            }
        }
        std::tie(rawFirst, rawLast) = sqliteSeries(folder);
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
        const double ratio = last / first;
        std::printf(
            "run %d: first 1,000 %.3f s (%.2f ms each), last 1,000 %.3f s (%.2f ms each), ratio %.2fx; "
            "SQLite alone: %.2f ms -> %.2f ms each, ratio %.2fx\n",
            run + 1, first, first, last, last, ratio, rawFirst, rawLast, rawLast / rawFirst);
        bestRatio = std::min(bestRatio, ratio);
    }
    std::printf("last/first ratio (best of %d): %.2fx (target <= 1.5x: %s)\n", runs, bestRatio,
                bestRatio <= 1.5 ? "met" : "MISSED");
    return bestRatio <= 1.5 ? 0 : 2;
}
