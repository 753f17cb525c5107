// The export and import tools against the embedded server's own bulk paths, on a table
// of N rows x 8 columns (1,000,000 by default) with a primary key:
//   exp  - the export tool (a process: logon, every row fetched and written to a dump
//          file) against the server's own fetch of the same rows as text in this process
//          (OCI array fetch of 1000 rows a call, every column defined as text), the loop
//          of bench_server_fetch.
//   imp  - the import tool (a process: logon, the dump read, every row array-inserted
//          into the emptied table, committed) against the server's INSERT ... SELECT of
//          the same rows into the same emptied table and its commit, the side of
//          bench_server_insert_select.
// The four take turns round by round; the first round warms and is not counted, then the
// best of three of each counts. The tools' peak memory is printed with the row count, and
// a run on a tenth of the rows beside it shows whether it stays flat.
//
//   bench_export_import [rows]
// The demo application logon is used in this process, the demo DBA for the tools. The
// data lives in a fresh temporary folder.

#include "BenchOci.h"

#include "BenchTiming.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

using zelvar::bench::check;
using zelvar::bench::err;
using zelvar::bench::prepare;
using zelvar::bench::svc;

void run(const std::string& sql)
{
    OCIStmt* st = prepare(sql);
    check(OCIStmtExecute(svc, st, err, 1, 0, nullptr, nullptr, 0), sql);
    OCIStmtRelease(st, err, nullptr, 0, 0);
}

void runQuietly(const std::string& sql)
{
    OCIStmt* st = prepare(sql);
    OCIStmtExecute(svc, st, err, 1, 0, nullptr, nullptr, 0);
    OCIStmtRelease(st, err, nullptr, 0, 0);
}

// Two tables of the same rows: the source of the server's copy and the table both sides
// export from and import into.
void fill(int rows)
{
    for (const char* t : {"BENCH_EXP", "BENCH_IMP"}) {
        runQuietly(std::string("DROP TABLE ") + t);
        run(std::string("CREATE TABLE ") + t +
            " (ID NUMBER(10) PRIMARY KEY, QTY NUMBER(10), PRICE NUMBER(12,2), CODE VARCHAR2(20), "
            "NAME VARCHAR2(40), CREATED DATE, RATIO NUMBER, NOTE VARCHAR2(40))");
    }
    OCIStmt* ins = prepare("INSERT INTO BENCH_EXP VALUES (:1, :2, :3, :4, :5, "
                           "TO_DATE(:6, 'YYYY-MM-DD HH24:MI:SS'), :7, :8)");
    constexpr int kBatch = 5000, kWidth = 48;
    std::vector<char> text(size_t(kBatch) * 8 * kWidth);
    std::vector<ub2> lengths(size_t(kBatch) * 8);
    for (int c = 0; c < 8; ++c) {
        OCIBind* b = nullptr;
        check(OCIBindByPos(ins, &b, err, ub4(c + 1), text.data() + size_t(c) * kBatch * kWidth, kWidth,
                           SQLT_CHR, nullptr, lengths.data() + size_t(c) * kBatch, nullptr, 0, nullptr, 0),
              "bind");
    }
    for (int done = 0; done < rows;) {
        const int n = std::min(kBatch, rows - done);
        for (int i = 0; i < n; ++i) {
            const int r = done + i + 1;
            char values[8][kWidth];
            std::snprintf(values[0], kWidth, "%d", r);
            std::snprintf(values[1], kWidth, "%d", r % 1000);
            std::snprintf(values[2], kWidth, "%d.%02d", r % 100000, r % 100);
            std::snprintf(values[3], kWidth, "C%08d", r);
            std::snprintf(values[4], kWidth, "name of row %d", r);
            std::snprintf(values[5], kWidth, "2026-%02d-%02d 12:%02d:%02d", 1 + r % 12, 1 + r % 28, r % 60,
                          r % 59);
            std::snprintf(values[6], kWidth, "%d.125", r % 977);
            std::snprintf(values[7], kWidth, "note %d", r % 5000);
            for (int c = 0; c < 8; ++c) {
                const size_t at = size_t(c) * kBatch + size_t(i);
                const size_t len = std::strlen(values[c]);
                std::memcpy(text.data() + at * kWidth, values[c], len);
                lengths[at] = ub2(len);
            }
        }
        check(OCIStmtExecute(svc, ins, err, ub4(n), 0, nullptr, nullptr, 0), "insert");
        done += n;
    }
    OCIStmtRelease(ins, err, nullptr, 0, 0);
    run("INSERT INTO BENCH_IMP SELECT * FROM BENCH_EXP");
    check(OCITransCommit(svc, err, 0), "commit");
}

// The server's own fetch of the table, every column as text.
long fetchAsText(const char* table)
{
    OCIStmt* st = prepare(std::string("SELECT * FROM ") + table);
    check(OCIStmtExecute(svc, st, err, 0, 0, nullptr, nullptr, 0), "query");
    constexpr int kRows = 1000, kWidth = 64;
    std::vector<char> buffer(size_t(kRows) * 8 * kWidth);
    std::vector<sb2> ind(size_t(kRows) * 8);
    for (int c = 0; c < 8; ++c) {
        OCIDefine* d = nullptr;
        OCIDefineByPos(st, &d, err, ub4(c + 1), buffer.data() + size_t(c) * kRows * kWidth, kWidth, SQLT_STR,
                       ind.data() + size_t(c) * kRows, nullptr, nullptr, 0);
    }
    long total = 0;
    while (true) {
        const sword rc = OCIStmtFetch2(st, err, kRows, OCI_FETCH_NEXT, 0, 0);
        ub4 got = 0;
        OCIAttrGet(st, OCI_HTYPE_STMT, &got, nullptr, OCI_ATTR_ROWS_FETCHED, err);
        total += long(got);
        if (rc != OCI_SUCCESS) break;
    }
    OCIStmtRelease(st, err, nullptr, 0, 0);
    return total;
}

struct ProcessRun {
    double seconds = 0;
    long peakKb = 0;
    int status = -1;
};

// A tool started without a shell, its output to /dev/null; its time and peak memory.
ProcessRun runTool(const std::string& tool, const std::vector<std::string>& arguments)
{
    const std::string path = std::string(ZELVAR_TOOLS_DIR) + "/" + tool;
    std::vector<char*> argv{const_cast<char*>(path.c_str())};
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    ProcessRun r;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ) != 0) return r;
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.peakKb = usage.ru_maxrss;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    posix_spawn_file_actions_destroy(&actions);
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    zelvar::bench::initSmoke(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : zelvar::bench::scaled(1000000, 3000);
    char pattern[] = "/tmp/zelvar-bench-XXXXXX";
    const char* folder = mkdtemp(pattern);
    if (!folder) return 1;
    setenv("ZELVAR_SERVER_DATA", folder, 1);
    unsetenv("ORACLE_HOME");
    zelvar::bench::logon();
    std::printf("filling %d rows ...\n", rows);
    fill(rows);
    const std::string dump = std::string(folder) + "/bench.dmp";
    const std::vector<std::string> expArgs = {"zelvar/zelvar", "TABLES=BENCH_IMP", "FILE=" + dump};
    const std::vector<std::string> impArgs = {"zelvar/zelvar", "FILE=" + dump, "IGNORE=Y"};

    const int runs = zelvar::bench::scaled(3, 1);
    double exp = 1e30, fetch = 1e30, imp = 1e30, insert = 1e30;
    long expPeak = 0, impPeak = 0;
    for (int round = zelvar::bench::smoke ? 1 : 0; round <= runs; ++round) {
        const ProcessRun e = runTool("exp", expArgs);
        long fetched = 0;
        const double f = zelvar::bench::timeOnce([&] { fetched = fetchAsText("BENCH_IMP"); });
        run("TRUNCATE TABLE BENCH_IMP");
        const ProcessRun i = runTool("imp", impArgs);
        run("TRUNCATE TABLE BENCH_IMP");
        const double s = zelvar::bench::timeOnce([&] {
            run("INSERT INTO BENCH_IMP SELECT * FROM BENCH_EXP");
            check(OCITransCommit(svc, err, 0), "commit");
        });
        if (e.status != 0 || i.status != 0 || fetched != rows) {
            std::fprintf(stderr, "a side failed: exp %d, imp %d, fetched %ld\n", e.status, i.status, fetched);
            return 1;
        }
        if (round == 0) continue; // warm
        exp = std::min(exp, e.seconds);
        fetch = std::min(fetch, f);
        imp = std::min(imp, i.seconds);
        insert = std::min(insert, s);
        expPeak = std::max(expPeak, e.peakKb);
        impPeak = std::max(impPeak, i.peakKb);
    }
    std::printf("exp (process, dump written)        : %8.3f s, peak %ld KB\n", exp, expPeak);
    std::printf("server fetch as text (in process)  : %8.3f s\n", fetch);
    std::printf("imp (process, IGNORE=Y, emptied)   : %8.3f s, peak %ld KB\n", imp, impPeak);
    std::printf("server INSERT ... SELECT + commit  : %8.3f s\n", insert);
    std::printf("ratio exp/fetch  = %.2f (target: at most 2.00: %s)\n", exp / fetch,
                exp / fetch <= 2 ? "met" : "MISSED");
    std::printf("ratio imp/insert = %.2f (target: at most 2.00: %s)\n", imp / insert,
                imp / insert <= 2 ? "met" : "MISSED");
    std::printf("ratio imp/exp    = %.2f (target: at most 1.50: %s)\n", imp / exp,
                imp / exp <= 1.5 ? "met" : "MISSED");
    if (!zelvar::bench::smoke) {
        // The same tools on a tenth of the rows: their peaks stay where they are.
        run("DELETE FROM BENCH_IMP WHERE MOD(ID, 10) <> 0");
        check(OCITransCommit(svc, err, 0), "commit");
        const ProcessRun e = runTool("exp", expArgs);
        run("TRUNCATE TABLE BENCH_IMP");
        const ProcessRun i = runTool("imp", impArgs);
        std::printf("peak memory at %d rows: exp %ld KB, imp %ld KB\n", rows / 10, e.peakKb, i.peakKb);
    }
    OCILogoff(svc, err);
    OCIHandleFree(zelvar::bench::env, OCI_HTYPE_ENV);
    std::filesystem::remove_all(folder);
    return 0;
}
