// Fetch speed of the embedded server: a table of N rows x 8 columns (1,000,000 by
// default) read through the OCI functions with array fetch (1000 rows a call), with
// three kinds of defines: native (integers and floats for the numbers), every column as
// text, and the NUMBER columns as 22-byte Oracle numbers. Two baselines read the same
// SQLite table: a loop over the SQLite library in this process converting every column
// to text, and the sqlite3 command-line tool printing it to /dev/null (started without
// a shell). The five take turns round by round; the first round warms and is not
// counted, then the best of five of each counts.
// Judged: every column as text against the in-process loop (both convert every value to
// text in this process). The other ratios are printed for reference: the native and
// Oracle-number defines convert nothing to text, and the tool also prints its text.
//
//   bench_server_fetch [rows]
// The demo application logon is used; ZELVAR_BENCH_USER / ZELVAR_BENCH_PASSWORD
// override it. The data lives in a fresh temporary folder.

#include "BenchOci.h"

#include "BenchSqlite.h"
#include "BenchTiming.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using zelvar::bench::check;
using zelvar::bench::die;
using zelvar::bench::env;
using zelvar::bench::err;
using zelvar::bench::logon;
using zelvar::bench::prepare;
using zelvar::bench::svc;

void fill(int rows)
{
    OCIStmt* drop = prepare("DROP TABLE BENCH_FETCH");
    OCIStmtExecute(svc, drop, err, 1, 0, nullptr, nullptr, 0);
    OCIStmtRelease(drop, err, nullptr, 0, 0);
    OCIStmt* create = prepare("CREATE TABLE BENCH_FETCH (ID NUMBER(10) PRIMARY KEY, QTY NUMBER(10), "
                              "PRICE NUMBER(12,2), CODE VARCHAR2(20), NAME VARCHAR2(40), "
                              "CREATED DATE, RATIO NUMBER, NOTE VARCHAR2(40))");
    check(OCIStmtExecute(svc, create, err, 1, 0, nullptr, nullptr, 0), "create table");
    OCIStmt* ins = prepare("INSERT INTO BENCH_FETCH VALUES (:1, :2, :3, :4, :5, "
                           "TO_DATE(:6, 'YYYY-MM-DD HH24:MI:SS'), :7, :8)");
    constexpr int kBatch = 5000;
    std::vector<int> id(kBatch), qty(kBatch);
    std::vector<double> price(kBatch), ratio(kBatch);
    std::vector<char> code(kBatch * 20), name(kBatch * 40), created(kBatch * 20), note(kBatch * 40);
    std::vector<ub2> codeLen(kBatch), nameLen(kBatch), createdLen(kBatch), noteLen(kBatch);
    OCIBind* b[8] = {};
    OCIBindByPos(ins, &b[0], err, 1, id.data(), sizeof(int), SQLT_INT, nullptr, nullptr, nullptr, 0, nullptr,
                 0);
    OCIBindByPos(ins, &b[1], err, 2, qty.data(), sizeof(int), SQLT_INT, nullptr, nullptr, nullptr, 0, nullptr,
                 0);
    OCIBindByPos(ins, &b[2], err, 3, price.data(), sizeof(double), SQLT_FLT, nullptr, nullptr, nullptr, 0,
                 nullptr, 0);
    OCIBindByPos(ins, &b[3], err, 4, code.data(), 20, SQLT_CHR, nullptr, codeLen.data(), nullptr, 0, nullptr,
                 0);
    OCIBindByPos(ins, &b[4], err, 5, name.data(), 40, SQLT_CHR, nullptr, nameLen.data(), nullptr, 0, nullptr,
                 0);
    OCIBindByPos(ins, &b[5], err, 6, created.data(), 20, SQLT_CHR, nullptr, createdLen.data(), nullptr, 0,
                 nullptr, 0);
    OCIBindByPos(ins, &b[6], err, 7, ratio.data(), sizeof(double), SQLT_FLT, nullptr, nullptr, nullptr, 0,
                 nullptr, 0);
    OCIBindByPos(ins, &b[7], err, 8, note.data(), 40, SQLT_CHR, nullptr, noteLen.data(), nullptr, 0, nullptr,
                 0);
    for (int done = 0; done < rows;) {
        const int n = std::min(kBatch, rows - done);
        for (int i = 0; i < n; ++i) {
            const int r = done + i + 1;
            id[i] = r;
            qty[i] = r % 1000;
            price[i] = (r % 100000) / 100.0;
            ratio[i] = r / 7.0;
            codeLen[i] = static_cast<ub2>(std::snprintf(&code[i * 20], 20, "C%08d", r));
            nameLen[i] = static_cast<ub2>(std::snprintf(&name[i * 40], 40, "商品 %d", r));
            createdLen[i] = static_cast<ub2>(
                std::snprintf(&created[i * 20], 20, "2024-%02d-%02d 12:00:00", r % 12 + 1, r % 28 + 1));
            noteLen[i] = static_cast<ub2>(std::snprintf(&note[i * 40], 40, "note for row %d", r));
        }
        check(OCIStmtExecute(svc, ins, err, n, 0, nullptr, nullptr, 0), "insert");
        done += n;
    }
    check(OCITransCommit(svc, err, 0), "commit");
}

// How the fetch defines its columns.
enum class Defines {
    Native, // ID, QTY as SQLT_INT, PRICE, RATIO as SQLT_FLT, the rest as text
    Text,   // every column as text (SQLT_STR)
    Vnu,    // the NUMBER columns as 22-byte Oracle numbers (SQLT_VNU), the rest as text
};

// Reads every row through array fetch, 1000 rows a call; returns the rows read.
long fetchAll(Defines mode)
{
    OCIStmt* st = prepare("SELECT ID, QTY, PRICE, CODE, NAME, CREATED, RATIO, NOTE FROM BENCH_FETCH");
    check(OCIStmtExecute(svc, st, err, 0, 0, nullptr, nullptr, 0), "query");
    constexpr int kRows = 1000;
    constexpr int kNumberText = 48; // room for any NUMBER as text
    const bool numberColumn[8] = {true, true, true, false, false, false, true, false};
    const int textSize[8] = {kNumberText, kNumberText, kNumberText, 21, 61, 31, kNumberText, 41};
    std::vector<std::vector<char>> buffers(8);
    std::vector<sb2> ind(kRows * 8);
    OCIDefine* d[8] = {};
    for (int c = 0; c < 8; ++c) {
        ub2 dty = SQLT_STR;
        sb4 size = textSize[c];
        if (numberColumn[c] && mode == Defines::Native) {
            const bool integer = c < 2;
            dty = integer ? SQLT_INT : SQLT_FLT;
            size = integer ? sizeof(int) : sizeof(double);
        } else if (numberColumn[c] && mode == Defines::Vnu) {
            dty = SQLT_VNU;
            size = 22;
        }
        buffers[c].resize(static_cast<size_t>(kRows) * size);
        check(OCIDefineByPos(st, &d[c], err, c + 1, buffers[c].data(), size, dty, &ind[kRows * c], nullptr,
                             nullptr, 0),
              "define");
    }
    long total = 0;
    sword rc;
    do {
        rc = OCIStmtFetch2(st, err, kRows, OCI_FETCH_NEXT, 0, 0);
        if (rc != OCI_SUCCESS && rc != OCI_NO_DATA) die("fetch");
        ub4 got = 0;
        OCIAttrGet(st, OCI_HTYPE_STMT, &got, nullptr, OCI_ATTR_ROWS_FETCHED, err);
        total += got;
    } while (rc == OCI_SUCCESS);
    OCIStmtRelease(st, err, nullptr, 0, 0);
    return total;
}

// The in-process baseline: the same SQLite table read row by row in this process,
// every column converted to text, as the text define does.
long sqliteLoop(const std::string& file, const std::string& table)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) std::exit(1);
    sqlite3_stmt* st = nullptr;
    const std::string sql = "SELECT * FROM \"" + table + "\"";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) std::exit(1);
    const int columns = sqlite3_column_count(st);
    long rows = 0, bytes = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 0; c < columns; ++c) {
            const unsigned char* text = sqlite3_column_text(st, c);
            if (text) bytes += sqlite3_column_bytes(st, c);
        }
        ++rows;
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return bytes > 0 ? rows : 0;
}

// The sqlite3 command-line tool printing the table to /dev/null, started directly
// (no shell in between).
void sqliteTool(const std::string& file, const std::string& table)
{
    const std::string sql = "SELECT * FROM \"" + table + "\"";
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        execlp("sqlite3", "sqlite3", file.c_str(), sql.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::fprintf(stderr, "sqlite3 failed\n");
}

} // namespace

int main(int argc, char** argv)
{
    zelvar::bench::initSmoke(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : zelvar::bench::scaled(1000000, 5000);
    char pattern[] = "/tmp/zelvar-bench-XXXXXX";
    const char* folder = mkdtemp(pattern);
    if (!folder) return 1;
    setenv("ZELVAR_SERVER_DATA", folder, 1);
    logon();
    std::printf("filling %d rows x 8 columns ...\n", rows);
    fill(rows);

    std::string file, table;
    if (!zelvar::bench::findSqliteTable(folder, "BENCH_FETCH", file, table)) {
        std::fprintf(stderr, "cannot find the SQLite table of BENCH_FETCH under %s\n", folder);
        return 1;
    }
    const int runs = zelvar::bench::scaled(5, 1);
    struct Side {
        const char* name;
        std::function<long()> run;
        double seconds = 1e30;
    } sides[] = {
        {"OCI, native defines", [] { return fetchAll(Defines::Native); }},
        {"OCI, all text", [] { return fetchAll(Defines::Text); }},
        {"OCI, NUMBER as SQLT_VNU", [] { return fetchAll(Defines::Vnu); }},
        {"SQLite loop, as text", [&] { return sqliteLoop(file, table); }},
        {"sqlite3 tool",
         [&]() -> long {
             sqliteTool(file, table);
             return -1;
         }},
    };
    for (int round = zelvar::bench::smoke ? 1 : 0; round <= runs; ++round)
        for (Side& side : sides) {
            long fetched = 0;
            const double t = zelvar::bench::timeOnce([&] { fetched = side.run(); });
            if (fetched >= 0 && fetched != rows) {
                std::fprintf(stderr, "%s: read %ld rows, expected %d\n", side.name, fetched, rows);
                return 1;
            }
            if (round > 0) side.seconds = std::min(side.seconds, t);
        }
    for (const Side& side : sides)
        std::printf("%-26s: %8.3f s\n", side.name, side.seconds);
    const double loop = sides[3].seconds, cli = sides[4].seconds;
    const double judged = sides[1].seconds / loop;
    std::printf("%-44s %5.2f (target <= 2.0: %s)\n", "all text / SQLite loop as text", judged,
                judged <= 2.0 ? "met" : "MISSED");
    std::printf("for reference, not judged: native / loop %.2f, SQLT_VNU / loop %.2f; against the sqlite3 "
                "tool: native %.2f, all text %.2f, SQLT_VNU %.2f\n",
                sides[0].seconds / loop, sides[2].seconds / loop, sides[0].seconds / cli,
                sides[1].seconds / cli, sides[2].seconds / cli);
    OCILogoff(svc, err);
    OCIHandleFree(env, OCI_HTYPE_ENV);
    std::filesystem::remove_all(folder);
    return 0;
}
