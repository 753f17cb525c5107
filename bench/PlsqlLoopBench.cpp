// PL/SQL loops of the embedded server against CPython running the same loops, and a loop of
// one INSERT per iteration against the same INSERTs in the sqlite3 shell.
//
// Server side: the anonymous block is executed through the OCI functions in this process;
// only OCIStmtExecute of the block (and, for the INSERTs, the commit) is timed, not the
// logon. Python side: /usr/bin/python3 in a process of its own, which runs its loop once
// untimed and then times one run with time.perf_counter() and prints it, so that neither
// its start nor its compile is counted. Shell side: /usr/bin/sqlite3 reading a script of
// BEGIN, the INSERTs and COMMIT on a file in WAL mode with synchronous=NORMAL (the server's
// settings), timed from its start to its exit (a few milliseconds of start against seconds).
// The sides take turns, the first round warms and is not counted, the best of five counts.
//
// A timed part of a loop runs it as many times as make a second of the faster side (the same
// count on both sides; figures per run).
//
// Loops (1,000,000 iterations; the INSERT loop 400,000 rows, more than a second of the shell's):
//   integer: IF MOD(i,2)=0 THEN n := n + 1; END IF; n := n + i;
//   number:  the same with fractions (n := n + 0.5; n := n + i * 0.25) — Python uses floats,
//            which hold these sums exactly
//   string:  IF MOD(i,25)=0 THEN s := 'x'; END IF; s := s || 'ab'; (at most 49 characters)
// Targets: each loop at most 3x CPython; the INSERT loop at most 1.5x the shell.
//
//   bench_plsql_loops [iterations [insert rows]]
//
// ZELVAR_BENCH_PLSQL_LOOP=integer|number|string|insert runs that loop alone (to profile one).

#include "BenchOci.h"

#include "BenchTiming.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using zelvar::bench::die;
using zelvar::bench::err;
using zelvar::bench::svc;

void run(const std::string& sql)
{
    OCIStmt* st = zelvar::bench::prepare(sql);
    if (OCIStmtExecute(svc, st, err, 1, 0, nullptr, nullptr, 0) != OCI_SUCCESS) die(sql);
    OCIStmtRelease(st, err, nullptr, 0, 0);
}

// Output of a shell command; empty on failure.
std::string capture(const std::string& command)
{
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buf[256];
    while (size_t n = fread(buf, 1, sizeof buf, p))
        out.append(buf, n);
    if (pclose(p) != 0) return {};
    return out;
}

struct Loop {
    const char* name;
    const char* plsql;  // the loop's statements, with i the index and n, s the variables
    const char* python; // the same, indented for the body of `for i in range(1, N + 1):`
    const char* result; // the variable whose value both sides print
};

const Loop loops[] = {
    {"integer arithmetic with IF", "IF MOD(i, 2) = 0 THEN n := n + 1; END IF; n := n + i;",
     "        if i % 2 == 0:\n            n = n + 1\n        n = n + i\n", "n"},
    {"NUMBER fractions with IF", "IF MOD(i, 2) = 0 THEN n := n + 0.5; END IF; n := n + i * 0.25;",
     "        if i % 2 == 0:\n            n = n + 0.5\n        n = n + i * 0.25\n", "n"},
    {"string concatenation", "IF MOD(i, 25) = 0 THEN s := 'x'; END IF; s := s || 'ab';",
     "        if i % 25 == 0:\n            s = 'x'\n        s = s + 'ab'\n", "s"},
};

} // namespace

int main(int argc, char** argv)
{
    zelvar::bench::initSmoke(argc, argv);
    const int iterations = argc > 1 ? std::atoi(argv[1]) : zelvar::bench::scaled(1000000, 2000);
    // (400,000 rows: more than a second of the shell's)
    const int insertRows = argc > 2 ? std::atoi(argv[2]) : zelvar::bench::scaled(400000, 2000);
    const int runs = 5;
    char pattern[] = "/tmp/zelvar-bench-XXXXXX";
    const char* folder = mkdtemp(pattern);
    if (!folder) return 1;
    const std::string dir = folder;
    setenv("ZELVAR_SERVER_DATA", folder, 1);
    zelvar::bench::logon();
    bool allMet = true;

    // one loop alone when asked for: the first word of its name, or "insert"
    const char* only = std::getenv("ZELVAR_BENCH_PLSQL_LOOP");
    auto wanted = [&](const std::string& name) {
        if (!only || !*only) return true;
        std::string first = name.substr(0, name.find(' '));
        for (char& c : first)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        return first == only;
    };
    for (const Loop& loop : loops) {
        if (!wanted(loop.name)) continue;
        const std::string block = "DECLARE n NUMBER := 0; s VARCHAR2(100) := 'x'; BEGIN FOR i IN 1.." +
                                  std::to_string(iterations) + " LOOP " + loop.plsql +
                                  " END LOOP; :r := " + loop.result + "; END;";
        const std::string script = dir + "/loop.py";
        {
            std::ofstream py(script);
            py << "import sys, time\n"
                  "def work():\n"
                  "    n = 0\n"
                  "    s = 'x'\n"
                  "    for i in range(1, "
               << iterations << " + 1):\n"
               << loop.python << "    return " << loop.result
               << "\n"
                  "runs = int(sys.argv[1])\n"
                  "work()\n"
                  "t0 = time.perf_counter()\n"
                  "for _ in range(runs):\n"
                  "    r = work()\n"
                  "print((time.perf_counter() - t0) / runs, r)\n";
        }
        std::string serverResult, pythonResult;
        auto server = [&] {
            OCIStmt* st = zelvar::bench::prepare(block);
            char out[200] = {0};
            OCIBind* b = nullptr;
            sb2 ind = 0;
            OCIBindByName(st, &b, err, reinterpret_cast<const OraText*>(":r"), 2, out, sizeof out, SQLT_STR,
                          &ind, nullptr, nullptr, 0, nullptr, 0);
            if (OCIStmtExecute(svc, st, err, 1, 0, nullptr, nullptr, 0) != OCI_SUCCESS) die(loop.name);
            OCIStmtRelease(st, err, nullptr, 0, 0);
            serverResult = out;
        };
        // the Python side's own timing of its loop; the process start is outside it. A timed
        // part runs the loop as many times as make a second of the faster side (counted in
        // the warm round; the same count on both sides); the figures are per run.
        double pythonSeconds = 1e30, serverSeconds = 1e30;
        const int rounds = zelvar::bench::smoke ? 1 : runs + 1;
        int repeat = 1;
        for (int round = 0; round < rounds; ++round) {
            const double s = zelvar::bench::timeRuns(repeat, server) / repeat;
            const std::string out = capture("/usr/bin/python3 " + script + " " + std::to_string(repeat));
            if (out.empty()) {
                std::fprintf(stderr, "python3 failed on %s\n", script.c_str());
                return 1;
            }
            const double p = std::atof(out.c_str());
            pythonResult = out.substr(out.find(' ') + 1);
            while (!pythonResult.empty() && pythonResult.back() == '\n')
                pythonResult.pop_back();
            if (round == 0 && !zelvar::bench::smoke) { // warm
                repeat = zelvar::bench::runsForASecond(std::min(s, p));
                continue;
            }
            serverSeconds = std::min(serverSeconds, s);
            pythonSeconds = std::min(pythonSeconds, p);
        }
        const double ratio = serverSeconds / std::max(pythonSeconds, 1e-9);
        const bool met = ratio <= 3;
        allMet = allMet && met;
        std::printf("%-28s %d iterations (%d runs a part): PL/SQL %.3f s, CPython %.3f s a run, ratio %.2f "
                    "(target <= 3: %s)\n",
                    loop.name, iterations, repeat, serverSeconds, pythonSeconds, ratio, zelvar::bench::verdict(met));
        if (loop.result[0] == 's' ? serverResult != pythonResult
                                  : std::atof(serverResult.c_str()) != std::atof(pythonResult.c_str()))
            std::printf("  results differ: PL/SQL %s, Python %s\n", serverResult.c_str(), pythonResult.c_str());
    }

    if (!wanted("insert")) {
        OCILogoff(svc, err);
        OCIHandleFree(zelvar::bench::env, OCI_HTYPE_ENV);
        std::filesystem::remove_all(folder);
        return 0;
    }
    // one INSERT per iteration in one transaction, against the shell running the same INSERTs
    run("CREATE TABLE BENCH_ROWS (ID NUMBER, NAME VARCHAR2(20))");
    const std::string shellDb = dir + "/shell.db", shellScript = dir + "/inserts.sql";
    {
        std::ofstream sql(shellScript);
        sql << "BEGIN;\n";
        for (int i = 1; i <= insertRows; ++i)
            sql << "INSERT INTO rows VALUES (" << i << ", 'row');\n";
        sql << "COMMIT;\n";
    }
    const std::string setup = "/usr/bin/sqlite3 " + shellDb +
                              " 'PRAGMA journal_mode=WAL; CREATE TABLE rows (ID NUMBER, NAME TEXT);' >/dev/null";
    if (std::system(setup.c_str()) != 0) {
        std::fprintf(stderr, "sqlite3 failed\n");
        return 1;
    }
    const std::string insertBlock = "BEGIN FOR i IN 1.." + std::to_string(insertRows) +
                                    " LOOP INSERT INTO BENCH_ROWS VALUES (i, 'row'); END LOOP; END;";
    const std::string shellCommand =
        "/usr/bin/sqlite3 -cmd 'PRAGMA synchronous=NORMAL' " + shellDb + " < " + shellScript;
    // each side starts from an empty table (emptied untimed before its turn)
    const std::string emptyShell = "/usr/bin/sqlite3 " + shellDb + " 'DELETE FROM rows;'";
    double best[2] = {1e30, 1e30};
    const int rounds = zelvar::bench::smoke ? 1 : runs + 1;
    for (int round = 0; round < rounds; ++round) {
        run("DELETE FROM BENCH_ROWS");
        if (OCITransCommit(svc, err, 0) != OCI_SUCCESS) die("commit");
        const double s = zelvar::bench::timeOnce([&] {
            run(insertBlock);
            if (OCITransCommit(svc, err, 0) != OCI_SUCCESS) die("commit");
        });
        if (std::system(emptyShell.c_str()) != 0) std::fprintf(stderr, "sqlite3 failed\n");
        const double l = zelvar::bench::timeOnce([&] {
            if (std::system(shellCommand.c_str()) != 0) std::fprintf(stderr, "sqlite3 failed\n");
        });
        if (round == 0 && !zelvar::bench::smoke) continue; // warm
        best[0] = std::min(best[0], s);
        best[1] = std::min(best[1], l);
    }
    // both sides wrote every row
    {
        OCIStmt* st = zelvar::bench::prepare("SELECT COUNT(*) FROM BENCH_ROWS");
        int count = 0;
        OCIDefine* d = nullptr;
        OCIDefineByPos(st, &d, err, 1, &count, sizeof count, SQLT_INT, nullptr, nullptr, nullptr, 0);
        if (OCIStmtExecute(svc, st, err, 1, 0, nullptr, nullptr, 0) != OCI_SUCCESS) die("count");
        OCIStmtRelease(st, err, nullptr, 0, 0);
        const std::string shellCount = capture("/usr/bin/sqlite3 " + shellDb + " 'SELECT COUNT(*) FROM rows;'");
        if (count != insertRows || std::atoi(shellCount.c_str()) != insertRows)
            std::printf("  rows differ: PL/SQL %d, shell %s\n", count, shellCount.c_str());
    }
    const double ratio = best[0] / std::max(best[1], 1e-9);
    allMet = allMet && ratio <= 1.5;
    std::printf("INSERT loop %d rows: PL/SQL %.3f s, sqlite3 shell %.3f s, ratio %.2f (target <= 1.5: %s)\n",
                insertRows, best[0], best[1], ratio, zelvar::bench::verdict(ratio <= 1.5));
    OCILogoff(svc, err);
    OCIHandleFree(zelvar::bench::env, OCI_HTYPE_ENV);
    std::filesystem::remove_all(folder);
    (void)allMet;
    return 0;
}
