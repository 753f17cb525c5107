// Fetch speed of the embedded server: a table of N rows x 8 columns (1,000,000 by
// default) read through the OCI functions with array fetch, against the sqlite3
// command-line tool reading the same SQLite table into /dev/null. Prints both times
// and their ratio (best of three runs each).
//
//   bench_server_fetch [rows]
// The demo application logon is used; ZELVAR_BENCH_USER / ZELVAR_BENCH_PASSWORD
// override it. The data lives in a fresh temporary folder.

#include "embedded/OciHandles.h"

#include "BenchSqlite.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

OCIEnv* env = nullptr;
OCIError* err = nullptr;
OCISvcCtx* svc = nullptr;

[[noreturn]] void die(const std::string& what)
{
    sb4 code = 0;
    OraText buf[1024] = {0};
    if (err) OCIErrorGet(err, 1, nullptr, &code, buf, sizeof buf, OCI_HTYPE_ERROR);
    std::fprintf(stderr, "%s failed: %s\n", what.c_str(), reinterpret_cast<char*>(buf));
    std::exit(1);
}

void check(sword rc, const std::string& what)
{
    if (rc != OCI_SUCCESS) die(what);
}

std::string envOr(const char* name, const char* fallback)
{
    const char* v = std::getenv(name);
    return v && *v ? v : fallback;
}

void logon()
{
    check(OCIEnvNlsCreate(&env, OCI_THREADED, nullptr, nullptr, nullptr, nullptr, 0, nullptr, 873, 873),
          "env");
    OCIHandleAlloc(env, reinterpret_cast<void**>(&err), OCI_HTYPE_ERROR, 0, nullptr);
    const std::string user = envOr("ZELVAR_BENCH_USER", "ZELVAR");
    const std::string password = envOr("ZELVAR_BENCH_PASSWORD", "zelvar");
    check(OCILogon(env, err, &svc, reinterpret_cast<const OraText*>(user.data()), user.size(),
                   reinterpret_cast<const OraText*>(password.data()), password.size(), nullptr, 0),
          "logon");
}

OCIStmt* prepare(const std::string& sql)
{
    OCIStmt* st = nullptr;
    check(OCIStmtPrepare2(svc, &st, err, reinterpret_cast<const OraText*>(sql.data()), sql.size(), nullptr, 0,
                          OCI_NTV_SYNTAX, 0),
          "prepare");
    return st;
}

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

// Reads every row through array fetch; returns the rows read.
long fetchAll()
{
    OCIStmt* st = prepare("SELECT ID, QTY, PRICE, CODE, NAME, CREATED, RATIO, NOTE FROM BENCH_FETCH");
    check(OCIStmtExecute(svc, st, err, 0, 0, nullptr, nullptr, 0), "query");
    constexpr int kRows = 1000;
    std::vector<int> id(kRows), qty(kRows);
    std::vector<double> price(kRows), ratio(kRows);
    std::vector<char> code(kRows * 21), name(kRows * 61), created(kRows * 31), note(kRows * 41);
    std::vector<sb2> ind(kRows * 8);
    OCIDefine* d[8] = {};
    OCIDefineByPos(st, &d[0], err, 1, id.data(), sizeof(int), SQLT_INT, &ind[0], nullptr, nullptr, 0);
    OCIDefineByPos(st, &d[1], err, 2, qty.data(), sizeof(int), SQLT_INT, &ind[kRows], nullptr, nullptr, 0);
    OCIDefineByPos(st, &d[2], err, 3, price.data(), sizeof(double), SQLT_FLT, &ind[kRows * 2], nullptr,
                   nullptr, 0);
    OCIDefineByPos(st, &d[3], err, 4, code.data(), 21, SQLT_STR, &ind[kRows * 3], nullptr, nullptr, 0);
    OCIDefineByPos(st, &d[4], err, 5, name.data(), 61, SQLT_STR, &ind[kRows * 4], nullptr, nullptr, 0);
    OCIDefineByPos(st, &d[5], err, 6, created.data(), 31, SQLT_STR, &ind[kRows * 5], nullptr, nullptr, 0);
    OCIDefineByPos(st, &d[6], err, 7, ratio.data(), sizeof(double), SQLT_FLT, &ind[kRows * 6], nullptr,
                   nullptr, 0);
    OCIDefineByPos(st, &d[7], err, 8, note.data(), 41, SQLT_STR, &ind[kRows * 7], nullptr, nullptr, 0);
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

} // namespace

int main(int argc, char** argv)
{
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    char pattern[] = "/tmp/zelvar-bench-XXXXXX";
    const char* folder = mkdtemp(pattern);
    if (!folder) return 1;
    setenv("ZELVAR_SERVER_DATA", folder, 1);
    logon();
    std::printf("filling %d rows x 8 columns ...\n", rows);
    fill(rows);

    long fetched = 0;
    const double oci = zelvar::bench::bestOf3([&] { fetched = fetchAll(); });
    if (fetched != rows) {
        std::fprintf(stderr, "fetched %ld rows, expected %d\n", fetched, rows);
        return 1;
    }
    std::string file, table;
    if (!zelvar::bench::findSqliteTable(folder, "BENCH_FETCH", file, table)) {
        std::fprintf(stderr, "cannot find the SQLite table of BENCH_FETCH under %s\n", folder);
        return 1;
    }
    const std::string command = "sqlite3 '" + file + "' 'SELECT * FROM \"" + table + "\"' > /dev/null";
    const double cli = zelvar::bench::bestOf3([&] {
        if (std::system(command.c_str()) != 0) std::fprintf(stderr, "sqlite3 failed: %s\n", command.c_str());
    });
    std::printf("OCI array fetch : %8.3f s\n", oci);
    std::printf("sqlite3 CLI     : %8.3f s\n", cli);
    std::printf("ratio OCI/sqlite3 = %.2f (target: at most 2.00)\n", oci / cli);
    OCILogoff(svc, err);
    OCIHandleFree(env, OCI_HTYPE_ENV);
    std::filesystem::remove_all(folder);
    return 0;
}
