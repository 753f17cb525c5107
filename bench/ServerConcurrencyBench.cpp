// Sessions of the embedded server on several threads: throughput of 1, 2, 4 and 8
// threads, each with a session of its own, on a light, a mixed and a CPU-heavy query.
// Every query is prepared, bound, executed and fetched to its end each time, as a
// client sends it. Each thread runs the same number of queries; the time is from the
// start of all threads to the end of the last one (sessions logged on and warm
// before), best of 3 runs. The ratio printed is the throughput of n threads over that
// of one thread; the target is 4 threads >= 3x one thread on every workload, on a
// machine with at least 4 cores.

#include "embedded/Engine.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

using namespace zelvar::embedded;

namespace {

struct Workload {
    const char* name;
    const char* sql;
    int queries; // per thread and run
};

const Workload workloads[] = {
    {"light", "SELECT ENAME, SAL FROM EMP WHERE EMPNO = :1", 4000},
    {"mixed",
     "SELECT D.DNAME, COUNT(*), SUM(E.SAL), MAX(E.HIREDATE) FROM EMP E, DEPT D WHERE E.DEPTNO = D.DEPTNO AND "
     "E.SAL > :1 / 10 GROUP BY D.DNAME ORDER BY 1",
     2000},
    {"heavy", "SELECT SUM(MOD(N * 7 + :1, 13)), COUNT(DISTINCT MOD(N, 97)) FROM BENCH_NUMBERS", 40},
};

const int empnos[] = {7369, 7499, 7521, 7566, 7654, 7698, 7782, 7788, 7839, 7844, 7876, 7900, 7902, 7934};

uint64_t runQuery(Session& s, const Workload& w, int k)
{
    auto st = s.prepare(w.sql);
    st->bind(1, Value::integer(empnos[k % 14]));
    uint64_t rows = 0;
    if (auto cursor = st->execute()) {
        std::vector<Value> row;
        while (cursor->next(row))
            ++rows;
    }
    return rows;
}

// Seconds for n threads to run the workload's queries each.
double timeRun(std::vector<std::unique_ptr<Session>>& sessions, int n, const Workload& w)
{
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    std::atomic<uint64_t> rows{0};
    for (int t = 0; t < n; ++t)
        threads.emplace_back([&, t] {
            ++ready;
            while (!go)
                std::this_thread::yield();
            uint64_t r = 0;
            for (int k = 0; k < w.queries; ++k)
                r += runQuery(*sessions[size_t(t)], w, k + t);
            rows += r;
        });
    while (ready < n)
        std::this_thread::yield();
    const auto start = std::chrono::steady_clock::now();
    go = true;
    for (auto& th : threads)
        th.join();
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (rows == 0) std::fprintf(stderr, "no rows from %s\n", w.name);
    return s;
}

} // namespace

int main()
{
    char folder[] = "/tmp/zelvar-bench-XXXXXX";
    if (!mkdtemp(folder)) return 1;
    setenv("ZELVAR_SERVER_DATA", folder, 1);
    int rc = 0;
    {
        auto db = openDatabase("");
        auto setup = db->logon("ZELVAR", "zelvar", 0);
        setup->prepare("CREATE TABLE BENCH_NUMBERS (N NUMBER)")->execute();
        setup->prepare("INSERT INTO BENCH_NUMBERS SELECT LEVEL FROM DUAL CONNECT BY LEVEL <= 20000")
            ->execute();
        setup->commit();
        std::vector<std::unique_ptr<Session>> sessions;
        for (int t = 0; t < 8; ++t)
            sessions.push_back(db->logon("ZELVAR", "zelvar", 0));
        const unsigned cores = std::thread::hardware_concurrency();
        std::printf("cores: %u\n", cores);
        std::printf("%-6s %8s %12s %8s\n", "query", "threads", "queries/s", "ratio");
        for (const Workload& w : workloads) {
            // warm: every session has run the query
            for (auto& s : sessions)
                runQuery(*s, w, 0);
            double perSecond1 = 0;
            for (int n : {1, 2, 4, 8}) {
                double best = 1e9;
                for (int run = 0; run < 3; ++run)
                    best = std::min(best, timeRun(sessions, n, w));
                const double perSecond = double(n) * w.queries / best;
                if (n == 1) perSecond1 = perSecond;
                const double ratio = perSecond / perSecond1;
                std::printf("%-6s %8d %12.0f %7.2fx%s\n", w.name, n, perSecond, ratio,
                            n == 4 ? (ratio >= 3.0 ? "  (target >= 3x: met)" : "  (target >= 3x: MISSED)")
                                   : "");
                if (n == 4 && ratio < 3.0 && cores >= 4) rc = 2;
            }
        }
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return rc;
}
