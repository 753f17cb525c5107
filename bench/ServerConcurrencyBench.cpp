// Sessions of the embedded server on several threads: throughput of 1, 2, 4 and 8
// threads, each with a session of its own, on a light, a mixed and a CPU-heavy query.
// Every query is prepared, bound, executed and fetched to its end each time, as a
// client sends it. Each thread runs the same number of queries on a core of its own
// (thread t on core t); sessions are logged on and warm before.
//
// The cores of a virtual machine need not be equally fast (a core whose host core is
// shared with another guest can take half as long again for the same queries), so one
// thread's time on one core is no measure for the others. Each core's own time for the
// queries is measured by one thread alone on it; n threads together then count as the
// sum over their threads of (that core's time alone / the thread's time together, at
// most 1), which is n when the sessions do not hold each other up. Best of five, the lone runs and the
// thread counts taking turns. The plain wall-clock ratio (n threads' throughput over one
// thread's on core 0) is printed beside it. Target: 4 threads >= 3x one thread on every
// workload; the comparison needs 8 cores.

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

#include <pthread.h>
#include <sched.h>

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

// The CPUs this process may run on.
std::vector<int> allowedCpus()
{
    std::vector<int> cpus;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        for (int c = 0; c < CPU_SETSIZE; ++c)
            if (CPU_ISSET(c, &set)) cpus.push_back(c);
    return cpus;
}

void pinTo(int cpu)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    pthread_setaffinity_np(pthread_self(), sizeof set, &set);
}

struct RunTimes {
    double wall = 0;             // start of all threads to the end of the last
    std::vector<double> threads; // each thread's own time for its queries
};

// n threads, thread t pinned to cpus[t], run the workload's queries each.
RunTimes timeRun(std::vector<std::unique_ptr<Session>>& sessions, const std::vector<int>& cpus, int n,
                 const Workload& w)
{
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    std::atomic<uint64_t> rows{0};
    RunTimes times;
    times.threads.assign(size_t(n), 0);
    for (int t = 0; t < n; ++t)
        threads.emplace_back([&, t] {
            pinTo(cpus[size_t(t)]);
            ++ready;
            while (!go)
                std::this_thread::yield();
            const auto start = std::chrono::steady_clock::now();
            uint64_t r = 0;
            for (int k = 0; k < w.queries; ++k)
                r += runQuery(*sessions[size_t(t)], w, k + t);
            times.threads[size_t(t)] =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            rows += r;
        });
    while (ready < n)
        std::this_thread::yield();
    const auto start = std::chrono::steady_clock::now();
    go = true;
    for (auto& th : threads)
        th.join();
    times.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (rows == 0) std::fprintf(stderr, "no rows from %s\n", w.name);
    return times;
}

} // namespace

int main(int argc, char** argv)
{
    // Optional: one workload by name, for profiling it alone.
    const std::string only = argc > 1 ? argv[1] : "";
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
        const std::vector<int> cpus = allowedCpus();
        const int cores = int(cpus.size());
        std::printf("cores: %d\n", cores);
        if (cores < 8) {
            std::printf("fewer than 8 cores: the comparison needs one core per thread\n");
            return 0;
        }
        for (const Workload& w : workloads) {
            if (!only.empty() && only != w.name) continue;
            // warm: every session has run the query
            for (auto& s : sessions)
                runQuery(*s, w, 0);
            // Thread t runs on core t. One thread alone on each core gives that core's own
            // time for the queries; the thread counts and the lone runs take turns, so each
            // meets the machine and the heap in the same state; best of five each.
            const int counts[] = {1, 2, 4, 8};
            std::vector<double> alone(8, 1e9);
            std::vector<std::vector<double>> together(4);
            double wall[4] = {1e9, 1e9, 1e9, 1e9};
            for (int i = 0; i < 4; ++i)
                together[size_t(i)].assign(size_t(counts[i]), 1e9);
            for (int run = 0; run < 5; ++run) {
                for (int c = 0; c < 8; ++c) {
                    const std::vector<int> one{cpus[size_t(c)]};
                    alone[size_t(c)] = std::min(alone[size_t(c)], timeRun(sessions, one, 1, w).wall);
                }
                for (int i = 1; i < 4; ++i) {
                    const RunTimes r = timeRun(sessions, cpus, counts[i], w);
                    wall[i] = std::min(wall[i], r.wall);
                    for (int t = 0; t < counts[i]; ++t)
                        together[size_t(i)][size_t(t)] = std::min(together[size_t(i)][size_t(t)], r.threads[size_t(t)]);
                }
            }
            wall[0] = alone[0];
            std::printf("%s: one thread alone on each core, seconds for %d queries:", w.name, w.queries);
            for (double a : alone)
                std::printf(" %.3f", a);
            std::printf("\n");
            std::printf("%-6s %8s %16s %16s\n", "query", "threads", "per-core ratio", "wall ratio");
            for (int i = 0; i < 4; ++i) {
                const int n = counts[i];
                // Each thread's work done in the time its core needs alone for it: n threads
                // that do not hold each other up give n. A thread is never counted faster
                // than its core alone (the cores' speeds drift, and that drift must not add).
                double ratio = 0;
                for (int t = 0; t < n; ++t)
                    ratio += std::min(1.0, alone[size_t(t)] / together[size_t(i)][size_t(t)]);
                if (n == 1) ratio = 1;
                const double wallRatio = double(n) * wall[0] == 0 ? 0 : (double(n) / wall[i]) / (1.0 / wall[0]);
                std::printf("%-6s %8d %15.2fx %15.2fx%s\n", w.name, n, ratio, wallRatio,
                            n == 4 ? (ratio >= 3.0 ? "  (target >= 3x: met)" : "  (target >= 3x: MISSED)")
                                   : "");
                if (n == 4 && ratio < 3.0) rc = 2;
            }
        }
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return rc;
}
