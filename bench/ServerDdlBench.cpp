// The cost of DDL as the schema grows: 20,000 CREATE TABLE statements (two columns and a
// primary key, each committed, as DDL is) through a session of the embedded server,
// against the same work done straight with the SQLite library: in a copy of the server's
// new database file, each CREATE TABLE in a transaction of its own with the same SQLite
// table and the same dictionary rows the server stores for it (the table and its key
// index as objects, the two columns, the key constraint and its column, the key index and
// its column; table and index in USERS without attributes of their own need no segment
// rows), written by statements prepared once.
// A check after every series compares those rows and the SQLite table of both sides.
// The bare CREATE TABLE in a plain SQLite file (no dictionary) is timed beside them and
// printed (not judged). Both SQLite sides run with the server's settings (WAL, synchronous=NORMAL, a
// checkpoint every 4,000 pages, foreign keys on, the page cache kept fit to the schema) each through SQLite's
// own file layer (which writes each page of a commit to the log in two system calls) and through the server's
// (which gathers a commit's log writes into one); each block is judged against the faster of the two, and the
// figures against SQLite's own layer alone are printed, not judged. SQLite's own
// cost per
// CREATE TABLE grows with the schema (it
// walks every table and its schema table at every schema change), so the sides are
// compared at the same table count: blocks of 1,000 statements, the sides taking turns
// every 100 statements, all schemas of the same size, the ratios printed per block as
// they go. Each run is one series on fresh databases; per block the best time of each
// side over the runs counts. Target: the server at most 1.3x SQLite doing the same work in
// every block; the ratio to the bare CREATE TABLE is printed beside it, not judged (its
// target of 2x in the first blocks was retired: SQLite alone writing the same dictionary
// rows is already about 2x the bare statement there). Arguments: [runs [tables]].

#include "embedded/Engine.h"
#include "embedded/EngineInternal.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "BenchTiming.h"

using namespace zelvar::embedded;

namespace {

int tables = 20000;
int block = 1000;

[[noreturn]] void fail(sqlite3* db, const char* what)
{
    std::fprintf(stderr, "SQLite (%s): %s\n", what, sqlite3_errmsg(db));
    std::exit(1);
}

void exec(sqlite3* db, const std::string& sql)
{
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) fail(db, sql.c_str());
}

// The SQLite table the server makes for "CREATE TABLE DDL_Tk (ID NUMBER PRIMARY KEY,
// NAME VARCHAR2(30))" with key constraint `key`.
std::string tableSql(int k, const std::string& key)
{
    return "CREATE TABLE \"ZELVAR.DDL_T" + std::to_string(k) +
           "\"(\"ID\" NUMBER NOT NULL, \"NAME\" VARCHAR2(30), CONSTRAINT \"ZELVAR." + key +
           "\" PRIMARY KEY (\"ID\"))";
}

std::string keyName(int k)
{
    char b[16];
    // as long as the server's generated names, in a range the new file does not use
    std::snprintf(b, sizeof b, "SYS_C%07d", 1000000 + k);
    return b;
}

double createTables(Session& s, int from, int count)
{
    const auto start = std::chrono::steady_clock::now();
    for (int k = from; k < from + count; ++k)
        s.prepare("CREATE TABLE DDL_T" + std::to_string(k) + " (ID NUMBER PRIMARY KEY, NAME VARCHAR2(30))")
            ->execute();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The bare CREATE TABLE, sent to the SQLite library alone in a file without a dictionary
// (its page cache kept fit to the schema as the server keeps its own).
double bareTables(sqlite3* db, CacheFit& fit, int from, int count)
{
    const auto start = std::chrono::steady_clock::now();
    for (int k = from; k < from + count; ++k) {
        exec(db, "BEGIN IMMEDIATE; " + tableSql(k, keyName(k)) + "; COMMIT;");
        fitCacheToSchema(db, fit);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The server's work done by hand: the SQLite table and the dictionary rows, in one
// transaction per table, by statements prepared once (SQLite prepares them again after
// each schema change, as it does the server's).
struct SameRows {
    sqlite3* db = nullptr;
    std::vector<sqlite3_stmt*> rows;
    sqlite3_stmt *begin = nullptr, *commit = nullptr;
    CacheFit fit; // the page cache kept fit to the schema, as the server keeps its own

    explicit SameRows(sqlite3* d) : db(d)
    {
        // Every column in order, as the server writes its catalog rows: SQLite prepares them
        // again after each schema change, and a column list costs it more each time.
        static const char* const sql[] = {
            "INSERT INTO \"SYS.OBJ$\" VALUES(NULL, 'ZELVAR', ?1, 'TABLE', 'VALID', ?3, ?3, 'N', 'N')",
            "INSERT INTO \"SYS.OBJ$\" VALUES(NULL, 'ZELVAR', ?2, 'INDEX', 'VALID', ?3, ?3, 'N', 'N')",
            "INSERT INTO \"SYS.COL$\" VALUES('ZELVAR', ?1, 1, 'ID', 'NUMBER', 22, NULL, NULL, 'N', NULL, 0, NULL)",
            "INSERT INTO \"SYS.COL$\" VALUES('ZELVAR', ?1, 2, 'NAME', 'VARCHAR2', 30, NULL, NULL, 'Y', NULL, 30, "
            "'B')",
            "INSERT INTO \"SYS.CON$\" VALUES('ZELVAR', ?2, 'P', ?1, NULL, NULL, NULL, NULL, 'ENABLED', "
            "'GENERATED NAME', ?2, ?3, 'VALIDATED')",
            "INSERT INTO \"SYS.CCOL$\" VALUES('ZELVAR', ?2, ?1, 'ID', 1)",
            "INSERT INTO \"SYS.IND$\" VALUES('ZELVAR', ?2, 'NORMAL', 'ZELVAR', ?1, 'UNIQUE', 'VALID', 'USERS', 'Y', "
            "'NO')",
            "INSERT INTO \"SYS.ICOL$\" VALUES('ZELVAR', ?2, 'ZELVAR', ?1, 'ID', 1, 'ASC', NULL)",
        };
        for (const char* s : sql) {
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v3(db, s, -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK)
                fail(db, s);
            rows.push_back(st);
        }
        sqlite3_prepare_v3(db, "BEGIN IMMEDIATE", -1, SQLITE_PREPARE_PERSISTENT, &begin, nullptr);
        sqlite3_prepare_v3(db, "COMMIT", -1, SQLITE_PREPARE_PERSISTENT, &commit, nullptr);
    }
    ~SameRows()
    {
        for (sqlite3_stmt* st : rows)
            sqlite3_finalize(st);
        sqlite3_finalize(begin);
        sqlite3_finalize(commit);
    }

    void step(sqlite3_stmt* st)
    {
        if (sqlite3_step(st) != SQLITE_DONE) fail(db, sqlite3_sql(st));
        sqlite3_reset(st);
    }

    double run(int from, int count)
    {
        const auto start = std::chrono::steady_clock::now();
        for (int k = from; k < from + count; ++k) {
            const std::string table = "DDL_T" + std::to_string(k), key = keyName(k);
            // the time of the change, as the server writes it
            char now[32];
            const std::time_t t = std::time(nullptr);
            std::tm tm{};
            localtime_r(&t, &tm);
            std::strftime(now, sizeof now, "%Y-%m-%d %H:%M:%S", &tm);
            step(begin);
            exec(db, tableSql(k, key));
            for (sqlite3_stmt* st : rows) {
                sqlite3_bind_text(st, 1, table.c_str(), int(table.size()), SQLITE_TRANSIENT);
                sqlite3_bind_text(st, 2, key.c_str(), int(key.size()), SQLITE_TRANSIENT);
                sqlite3_bind_text(st, 3, now, -1, SQLITE_TRANSIENT);
                step(st);
            }
            step(commit);
            fitCacheToSchema(db, fit);
        }
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
};

// The dictionary rows and the SQLite table that stand for table k in a database, each
// row as text with the key's name as "<KEY>" and the times left out.
std::vector<std::string> rowsOf(sqlite3* db, int k)
{
    const std::string table = "DDL_T" + std::to_string(k);
    std::string key;
    {
        sqlite3_stmt* q = nullptr;
        sqlite3_prepare_v2(db,
                           "SELECT CONSTRAINT_NAME FROM \"SYS.CON$\" WHERE OWNER='ZELVAR' AND TABLE_NAME=?1 "
                           "AND CONSTRAINT_TYPE='P'",
                           -1, &q, nullptr);
        sqlite3_bind_text(q, 1, table.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(q) == SQLITE_ROW) key = reinterpret_cast<const char*>(sqlite3_column_text(q, 0));
        sqlite3_finalize(q);
    }
    std::vector<std::string> out;
    auto collect = [&](const std::string& catalog, const std::string& where) {
        std::string cols;
        sqlite3_stmt* q = nullptr;
        sqlite3_prepare_v2(db, "SELECT name FROM pragma_table_info(?1)", -1, &q, nullptr);
        sqlite3_bind_text(q, 1, catalog.c_str(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(q) == SQLITE_ROW) {
            const std::string c = reinterpret_cast<const char*>(sqlite3_column_text(q, 0));
            // times, object numbers and where SQLite put a table may differ
            if (c == "OBJ#" || c == "CREATED" || c == "LAST_DDL" || c == "LAST_CHANGE" || c == "rootpage")
                continue;
            cols += (cols.empty() ? "" : "||'|'||") + std::string("quote(\"") + c + "\")";
        }
        sqlite3_finalize(q);
        const std::string sql = "SELECT '" + catalog + ": '||replace(" + cols + ", ?2, '<KEY>') FROM \"" +
                                catalog + "\" WHERE " + where;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &q, nullptr) != SQLITE_OK) fail(db, sql.c_str());
        sqlite3_bind_text(q, 1, table.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(q, 2, key.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(q, 3, key.c_str(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(q) == SQLITE_ROW)
            out.push_back(reinterpret_cast<const char*>(sqlite3_column_text(q, 0)));
        sqlite3_finalize(q);
    };
    collect("SYS.OBJ$", "OWNER='ZELVAR' AND NAME IN (?1, ?3)");
    collect("SYS.COL$", "OWNER='ZELVAR' AND TABLE_NAME=?1");
    collect("SYS.CON$", "OWNER='ZELVAR' AND TABLE_NAME=?1");
    collect("SYS.CCOL$", "OWNER='ZELVAR' AND TABLE_NAME=?1");
    collect("SYS.IND$", "OWNER='ZELVAR' AND TABLE_NAME=?1");
    collect("SYS.ICOL$", "INDEX_OWNER='ZELVAR' AND TABLE_NAME=?1");
    collect("SYS.SEGATTR$", "OWNER='ZELVAR' AND NAME IN (?1, ?3)");
    collect("sqlite_master", "tbl_name='ZELVAR.'||?1");
    std::sort(out.begin(), out.end());
    return out;
}

// Whether the hand-made side stored what the server stored, for the first and the last table.
bool sameRows(const std::string& serverFile, sqlite3* same, int last)
{
    sqlite3* server = nullptr;
    if (sqlite3_open_v2(serverFile.c_str(), &server, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return false;
    bool ok = true;
    for (int k : {0, last}) {
        const auto a = rowsOf(server, k), b = rowsOf(same, k);
        if (a != b || a.size() < 10) {
            ok = false;
            std::fprintf(stderr, "table DDL_T%d: the two sides stored different rows\n", k);
            for (const auto& r : a)
                std::fprintf(stderr, "  server: %s\n", r.c_str());
            for (const auto& r : b)
                std::fprintf(stderr, "  SQLite: %s\n", r.c_str());
        }
    }
    sqlite3_close(server);
    return ok;
}

// A database file opened with SQLite's own file layer, or with vfs.
sqlite3* openRaw(const std::string& file, const char* vfs = nullptr)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, vfs) != SQLITE_OK)
        std::exit(1);
    exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA wal_autocheckpoint=4000; "
             "PRAGMA foreign_keys=ON;");
    return db;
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
    std::vector<double> server(size_t(blocks), 1e9), same(size_t(blocks), 1e9), bare(size_t(blocks), 1e9);
    // the two SQLite sides with the server's file layer (its log writes gathered)
    std::vector<double> sameGathered(size_t(blocks), 1e9), bareGathered(size_t(blocks), 1e9);
    const char* gathering = logWritingVfs();
    bool rowsAgree = true;
    for (int run = 0; run < runs; ++run) {
        char folder[] = "/tmp/zelvar-bench-XXXXXX";
        if (!mkdtemp(folder)) return 1;
        setenv("ZELVAR_SERVER_DATA", folder, 1);
        const std::string serverFile = std::string(folder) + "/LOCAL.zdb";
        // a new database file, closed, and a copy of it for the hand-made side
        openDatabase("")->logon("ZELVAR", "zelvar", 0);
        std::filesystem::copy_file(serverFile, std::string(folder) + "/same.db");
        std::filesystem::copy_file(serverFile, std::string(folder) + "/same-gathered.db");
        {
            auto db = openDatabase("");
            auto s = db->logon("ZELVAR", "zelvar", 0);
            sqlite3* sameDb = openRaw(std::string(folder) + "/same.db");
            sqlite3* bareDb = openRaw(std::string(folder) + "/bare.db");
            sqlite3* sameGatheredDb = openRaw(std::string(folder) + "/same-gathered.db", gathering);
            sqlite3* bareGatheredDb = openRaw(std::string(folder) + "/bare-gathered.db", gathering);
            CacheFit bareFit, bareGatheredFit;
            {
                SameRows byHand(sameDb), byHandGathered(sameGatheredDb);
                for (int b = 0; b < blocks; ++b) {
                    // the sides take turns every tenth of a block, so that a pause of the
                    // machine lasting seconds falls on all sides alike
                    double ts = 0, tm = 0, tb = 0, tmg = 0, tbg = 0;
                    const int step = block / 10;
                    for (int from = b * block; from < (b + 1) * block; from += step) {
                        ts += createTables(*s, from, step);
                        tm += byHand.run(from, step);
                        tb += bareTables(bareDb, bareFit, from, step);
                        tmg += byHandGathered.run(from, step);
                        tbg += bareTables(bareGatheredDb, bareGatheredFit, from, step);
                    }
                    server[size_t(b)] = std::min(server[size_t(b)], ts);
                    same[size_t(b)] = std::min(same[size_t(b)], tm);
                    bare[size_t(b)] = std::min(bare[size_t(b)], tb);
                    sameGathered[size_t(b)] = std::min(sameGathered[size_t(b)], tmg);
                    bareGathered[size_t(b)] = std::min(bareGathered[size_t(b)], tbg);
                    std::printf("run %d, tables %5d-%5d: server %.3f ms, SQLite same rows %.3f ms, bare "
                                "CREATE TABLE %.3f ms each; server / same rows %.2fx, server / bare %.2fx; "
                                "with the server's log writes %.3f / %.3f ms (%.2fx / %.2fx)\n",
                                run + 1, b * block, (b + 1) * block, ts * 1e3 / block, tm * 1e3 / block,
                                tb * 1e3 / block, ts / tm, ts / tb, tmg * 1e3 / block, tbg * 1e3 / block,
                                ts / tmg, ts / tbg);
                    std::fflush(stdout);
                }
            }
            rowsAgree = sameRows(serverFile, sameDb, blocks * block - 1) && rowsAgree;
            sqlite3_close(sameDb);
            sqlite3_close(bareDb);
            sqlite3_close(sameGatheredDb);
            sqlite3_close(bareGatheredDb);
        }
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    double worst = 0, worstBare = 0, worstGathered = 0, worstBareGathered = 0;
    int worstBlock = 0, worstBareBlock = 0;
    for (int b = 0; b < blocks; ++b) {
        // judged against the faster of each SQLite side's two file layers in the block
        const double ratio = server[size_t(b)] / std::min(same[size_t(b)], sameGathered[size_t(b)]);
        const double ratioBare = server[size_t(b)] / std::min(bare[size_t(b)], bareGathered[size_t(b)]);
        if (ratioBare > worstBare) {
            worstBare = ratioBare;
            worstBareBlock = b;
        }
        worstGathered = std::max(worstGathered, server[size_t(b)] / same[size_t(b)]);
        worstBareGathered = std::max(worstBareGathered, server[size_t(b)] / bare[size_t(b)]);
        if (ratio > worst) {
            worst = ratio;
            worstBlock = b;
        }
    }
    std::printf(
        "first block: server %.3f, same rows %.3f, bare %.3f ms each; last block: %.3f, %.3f, %.3f ms "
        "each\n",
        server.front() * 1e3 / block, same.front() * 1e3 / block, bare.front() * 1e3 / block,
        server.back() * 1e3 / block, same.back() * 1e3 / block, bare.back() * 1e3 / block);
    std::printf(
        "not judged: the SQLite sides with SQLite's own file layer alone, worst block: server / same rows "
        "%.2fx, server / bare %.2fx\n",
        worstGathered, worstBareGathered);
    std::printf(
        "server / bare CREATE TABLE without a dictionary, worst block (best of %d runs per block, tables "
        "%d-%d): %.2fx (printed beside the judged figure, not judged)\n",
        runs, worstBareBlock * block, (worstBareBlock + 1) * block, worstBare);
    if (!rowsAgree) {
        std::printf("the two sides stored different rows: no figure\n");
        return 1;
    }
    std::printf("server / SQLite same rows, worst block (best of %d runs per block, tables %d-%d): %.2fx "
                "(target <= 1.3x at every table count: %s)\n",
                runs, worstBlock * block, (worstBlock + 1) * block, worst, worst <= 1.3 ? "met" : "MISSED");
    return zelvar::bench::smoke || worst <= 1.3 ? 0 : 2;
}
