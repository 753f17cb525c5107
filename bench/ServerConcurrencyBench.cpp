// Sessions of the embedded server on several threads: 1, 2, 4 and 8 threads, each with a
// session of its own, on a light, a mixed and a CPU-heavy query. Every query is prepared,
// bound, executed and fetched to its end each time, as a client sends it. Each thread
// runs the same number of queries on a core of its own (thread t on core t); sessions are
// logged on and warm before.
//
// The judged figure is the wall-clock ratio of one run: n threads doing n times the work
// of one thread, against that one thread alone (n x its time / their time; n when the
// sessions do not hold each other up). One thread's time is taken alone on each of the n
// cores the threads run on, in turn, and the n times added up: the cores of a virtual
// machine are not equally fast, and a lone thread on one fast core would make the same
// work on the others look like the sessions holding each other up. One whole run measures
// one thread on each core and then each thread count in turn, so the one-thread and the
// n-thread runs alternate; each thread runs as many queries as make one thread alone last
// at least a second, and the median ratio of five whole runs counts. Target: 4 threads
// >= 3x one thread on every workload. A thread count needs as many cores.
#include "embedded/Engine.h"

#include "BenchTiming.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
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
    zelvar::bench::initSmoke(argc, argv);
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
        setup
            ->prepare(zelvar::bench::smoke
                          ? "INSERT INTO BENCH_NUMBERS SELECT LEVEL FROM DUAL CONNECT BY LEVEL <= 2000"
                          : "INSERT INTO BENCH_NUMBERS SELECT LEVEL FROM DUAL CONNECT BY LEVEL <= 20000")
            ->execute();
        setup->commit();
        std::vector<std::unique_ptr<Session>> sessions;
        for (int t = 0; t < 8; ++t)
            sessions.push_back(db->logon("ZELVAR", "zelvar", 0));
        const std::vector<int> cpus = allowedCpus();
        const int cores = int(cpus.size());
        std::printf("cores: %d\n", cores);
        const int runs = zelvar::bench::scaled(5, 1);
        for (Workload w : workloads) {
            if (!only.empty() && only != w.name) continue;
            if (zelvar::bench::smoke) w.queries = std::max(1, w.queries / 20);
            // warm: every session has run the query
            for (auto& s : sessions)
                runQuery(*s, w, 0);
            // As many queries a thread as make one thread alone last at least a second.
            if (!zelvar::bench::smoke) {
                const double once = timeRun(sessions, {cpus[0]}, 1, w).wall;
                w.queries = std::max(w.queries, int(std::ceil(w.queries * 1.2 / std::max(once, 1e-3))));
            }
            std::printf("%s: %d queries a thread\n", w.name, w.queries);
            std::vector<int> counts;
            for (int n : {2, 4, 8})
                if (n <= cores) counts.push_back(n);
            std::vector<std::vector<double>> ratios(counts.size());
            for (int run = 0; run < runs; ++run) {
                // One thread alone on each core the threads run on, in turn: the cores of a
                // virtual machine are not equally fast, so n threads are held against the
                // work one thread does on the same n cores.
                const int most = counts.empty() ? 1 : counts.back();
                std::vector<double> one(size_t(most), 0);
                for (int c = 0; c < most; ++c)
                    one[size_t(c)] = timeRun(sessions, {cpus[size_t(c)]}, 1, w).wall;
                std::printf("%s run %d: 1 thread %.3f s (core %d", w.name, run + 1, one[0], cpus[0]);
                for (int c = 1; c < most; ++c)
                    std::printf(", %.3f s core %d", one[size_t(c)], cpus[size_t(c)]);
                std::printf(")");
                for (size_t i = 0; i < counts.size(); ++i) {
                    const int n = counts[i];
                    const double together = timeRun(sessions, cpus, n, w).wall;
                    double alone = 0;
                    for (int c = 0; c < n; ++c)
                        alone += one[size_t(c)];
                    const double ratio = alone / together;
                    ratios[i].push_back(ratio);
                    std::printf(", %d threads %.3f s (%.2fx)", n, together, ratio);
                }
                std::printf("\n");
            }
            for (size_t i = 0; i < counts.size(); ++i) {
                const int n = counts[i];
                std::vector<double>& r = ratios[i];
                std::sort(r.begin(), r.end());
                const double median =
                    r.size() % 2 ? r[r.size() / 2] : (r[r.size() / 2 - 1] + r[r.size() / 2]) / 2;
                std::printf("%-6s %d threads doing %d x the work of one: %.2fx (median of %d runs)%s\n",
                            w.name, n, n, median, runs,
                            n == 4 ? (median >= 3.0 ? "  (target >= 3x: met)" : "  (target >= 3x: MISSED)")
                                   : "  (not judged)");
                if (n == 4 && median < 3.0) rc = 2;
            }
            if (cores < 4) std::printf("%s: fewer than 4 cores, the target is not judged\n", w.name);
        }
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return zelvar::bench::smoke ? 0 : rc;
}
