// The cost of DDL as the schema grows: 20,000 CREATE TABLE statements through a
// session of the embedded server, one after the other (each committed, as DDL is).
// Both sides are the same statement shape (two columns, a primary key) on a schema of
// different size: the time of the first 1,000 against that of the last 1,000. The
// target is the last 1,000 within 1.5x of the first 1,000. One series per run (the
// schema only grows); the series is run 3 times on fresh databases and the best ratio
// counts. Arguments: [runs [tables]].

#include "embedded/Engine.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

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
        double first = 0, last = 0;
        {
            auto db = openDatabase("");
            auto s = db->logon("ZELVAR", "zelvar", 0);
            for (int b = 0; b < tables; b += block) {
                const double t = createBlock(*s, b);
                if (b == 0) first = t;
                if (b + block == tables) last = t;
            }
        }
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
        const double ratio = last / first;
        std::printf(
            "run %d: first 1,000 %.3f s (%.2f ms each), last 1,000 %.3f s (%.2f ms each), ratio %.2fx\n",
            run + 1, first, first, last, last, ratio);
        bestRatio = std::min(bestRatio, ratio);
    }
    std::printf("last/first ratio (best of %d): %.2fx (target <= 1.5x: %s)\n", runs, bestRatio,
                bestRatio <= 1.5 ? "met" : "MISSED");
    return bestRatio <= 1.5 ? 0 : 2;
}
