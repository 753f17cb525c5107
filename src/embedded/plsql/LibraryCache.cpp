/*
 * Keeps two in-memory stores for stored PL/SQL: load and execution counts with a kept flag,
 * separated by database file, and parsed unit trees shared by the whole process. Running a unit or
 * setting its kept flag creates entries in the first store, a flush removes those not kept, and a
 * memory table hands its rows to the view SQL built at the end. The trees are looked up by type
 * and source text, so they depend on no database or owner, and a flush leaves them alone. Each
 * store has its own mutex, and no function here holds both.
 */
#include "embedded/plsql/LibraryCache.h"

#include "embedded/EngineInternal.h"
#include "embedded/plsql/PlsqlTree.h"

#include <map>
#include <mutex>
#include <tuple>

namespace zelvar::embedded {

namespace {

// A new entry has zero loads only until its creator sets it to 1 under the same lock; later runs
// raise executions, not loads.
struct Entry {
    int64_t loads = 0;
    int64_t executions = 0;
    bool kept = false;
};

using Key = std::tuple<std::string, std::string, std::string>; // owner, name, type
using Cache = std::map<Key, Entry>;

// Guards the maps returned by caches(), which does no locking itself: hold this before calling it
// and for as long as a reference into the maps is used.
std::mutex cacheMutex;

// The library cache of each database file.
std::map<std::string, Cache>& caches()
{
    static std::map<std::string, Cache> all;
    return all;
}

std::vector<std::vector<Value>> cacheRows(const std::string& file)
{
    std::lock_guard<std::mutex> lock(cacheMutex);
    std::vector<std::vector<Value>> out;
    for (const auto& [key, e] : caches()[file])
        out.push_back({Value::text(std::get<0>(key)), Value::text(std::get<1>(key)),
                       Value::text(std::get<2>(key)), Value::integer(e.loads), Value::integer(e.executions),
                       Value::text(e.kept ? "YES" : "NO")});
    return out;
}

// An identifier part of "owner.name": as written when quoted, else in capitals.
std::string namePart(std::string part)
{
    while (!part.empty() && part.front() == ' ')
        part.erase(part.begin());
    while (!part.empty() && part.back() == ' ')
        part.pop_back();
    // The size test keeps a lone quote from counting as both ends. For example, scott becomes
    // SCOTT, while "Scott" in quotes becomes Scott.
    if (part.size() >= 2 && part.front() == '"' && part.back() == '"') return part.substr(1, part.size() - 2);
    for (char& ch : part)
        ch = char(std::toupper(static_cast<unsigned char>(ch)));
    return part;
}

// The trees of the units read, by type and text. A text changed by CREATE OR REPLACE is
// another key; the oldest are dropped when the cache is full.
constexpr size_t maxTrees = 256;
std::mutex treeMutex;
std::map<std::pair<std::string, std::string>, std::shared_ptr<const plsql::Unit>> trees;
std::vector<std::pair<std::string, std::string>> treeOrder;

} // namespace

std::shared_ptr<const plsql::Unit> unitTree(const std::string& type, const std::string& text)
{
    std::pair<std::string, std::string> key{type, text};
    {
        std::lock_guard<std::mutex> lock(treeMutex);
        auto f = trees.find(key);
        if (f != trees.end()) return f->second;
    }
    auto unit = plsql::parsePlsql(type, text); // outside the lock: a long unit takes a while
    std::lock_guard<std::mutex> lock(treeMutex);
    // Another thread may have stored the same key during the parse. Only a successful insert is
    // queued, so treeOrder holds each cached key once. The 257th key pushes out the first
    // inserted, however recently it was used; callers still holding that tree keep it alive
    // through their shared_ptr.
    if (trees.emplace(key, unit).second) {
        treeOrder.push_back(key);
        if (treeOrder.size() > maxTrees) {
            trees.erase(treeOrder.front());
            treeOrder.erase(treeOrder.begin());
        }
    }
    return unit;
}

void noteProgramLoad(SessionCore& s, const std::string& owner, const std::string& name,
                     const std::string& type)
{
    std::lock_guard<std::mutex> lock(cacheMutex);
    Cache& cache = caches()[s.database->file];
    auto note = [&](const std::string& t) {
        Entry& e = cache[{owner, name, t}];
        if (e.loads == 0) e.loads = 1;
        ++e.executions;
    };
    note(type);
    // a package body runs with its declaration part
    if (type == "PACKAGE BODY") note("PACKAGE");
}

void sharedPoolKeep(SessionCore& s, const std::string& text, bool keep)
{
    // Without a dot, the session's schema is the owner. With "My.App".pkg, the quoted dot is
    // skipped, giving owner My.App and name PKG.
    std::string owner = s.schema, name = text;
    // the dot between the parts, outside double quotes
    bool quoted = false;
    for (size_t k = 0; k < text.size(); ++k) {
        if (text[k] == '"') quoted = !quoted;
        if (text[k] == '.' && !quoted) {
            owner = namePart(text.substr(0, k));
            name = text.substr(k + 1);
            break;
        }
    }
    name = namePart(name);
    const auto types =
        queryRows(s,
                  "SELECT TYPE FROM \"SYS.OBJ$\" WHERE OWNER=?1 AND NAME=?2 AND TYPE IN ('PACKAGE','PACKAGE "
                  "BODY','PROCEDURE','FUNCTION','TRIGGER','TYPE','TYPE BODY','SEQUENCE')",
                  {Value::text(owner), Value::text(name)});
    if (types.empty()) throw OraError(6564, "ORA-06564: object " + owner + "." + name + " does not exist");
    std::lock_guard<std::mutex> lock(cacheMutex);
    Cache& cache = caches()[s.database->file];
    // A package with a body yields two rows, so both entries get the flag. Unkeeping a program not
    // yet loaded also creates its entry, with no executions.
    for (const Row& r : types) {
        Entry& e = cache[{owner, name, r.str(0)}];
        if (e.loads == 0) e.loads = 1; // keeping loads it
        e.kept = keep;
    }
}

void flushLibraryCache(SessionCore& s)
{
    std::lock_guard<std::mutex> lock(cacheMutex);
    Cache& cache = caches()[s.database->file];
    for (auto it = cache.begin(); it != cache.end();)
        it = it->second.kept ? std::next(it) : cache.erase(it);
}

void registerLibraryCacheTable(sqlite3* db, DatabaseImpl* database)
{
    // The callback holds a bare pointer, so the database object must outlive the table. The column
    // order must match the rows built by cacheRows.
    registerMemoryTable(
        db, "zv_object_cache",
        "CREATE TABLE x(OWNER TEXT, NAME TEXT, TYPE TEXT, LOADS INTEGER, EXECUTIONS INTEGER, KEPT TEXT)",
        [database] { return cacheRows(database->file); });
}

// Entries of dropped objects stay in the cache until a flush; the EXISTS test merely hides them.
std::vector<std::pair<std::string, std::string>> libraryCacheViews()
{
    // the memory a unit takes grows with its source
    const std::string cache =
        "SELECT C.OWNER AS OWNER, C.NAME AS NAME, NULL AS DB_LINK, CASE WHEN C.TYPE LIKE '% BODY' THEN "
        "'BODY' "
        "ELSE 'TABLE/PROCEDURE' END AS NAMESPACE, C.TYPE AS TYPE, 2048 + 3 * COALESCE((SELECT "
        "SUM(LENGTH(S.TEXT)) "
        "FROM \"SYS.SOURCE$\" S WHERE S.OWNER = C.OWNER AND S.NAME = C.NAME AND S.TYPE = C.TYPE), 0) AS "
        "SHARABLE_MEM, C.LOADS AS LOADS, C.EXECUTIONS AS EXECUTIONS, 0 AS LOCKS, 0 AS PINS, C.KEPT AS KEPT, "
        "1 AS CHILD_LATCH FROM zv_object_cache C WHERE EXISTS (SELECT 1 FROM \"SYS.OBJ$\" O WHERE O.OWNER = "
        "C.OWNER AND O.NAME = C.NAME AND O.TYPE = C.TYPE)";
    // twenty sizes from a tenth to twice the buffer cache of V$SGASTAT (392 MB)
    const std::string advice =
        "WITH RECURSIVE N(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM N WHERE X < 20) SELECT X AS ID, "
        "'DEFAULT' "
        "AS NAME, 8192 AS BLOCK_SIZE, 'ON' AS ADVICE_STATUS, CAST(ROUND(39.2 * X) AS INTEGER) AS "
        "SIZE_FOR_ESTIMATE, X / 10.0 AS SIZE_FACTOR, CAST(ROUND(39.2 * X) AS INTEGER) * 128 AS "
        "BUFFERS_FOR_ESTIMATE, CASE WHEN X = 10 THEN 1 WHEN X < 10 THEN ROUND(1 + (10 - X) * (10 - X) / "
        "40.0, "
        "4) ELSE ROUND(1 - (X - 10) * 0.012, 4) END AS ESTD_PHYSICAL_READ_FACTOR, CAST(ROUND(184320 * CASE "
        "WHEN "
        "X = 10 THEN 1 WHEN X < 10 THEN 1 + (10 - X) * (10 - X) / 40.0 ELSE 1 - (X - 10) * 0.012 END) AS "
        "INTEGER) AS ESTD_PHYSICAL_READS FROM N";
    // In the advice rows, X = 5 gives 196 MB, a read factor of 1 + 25 / 40 = 1.625 and 299520
    // reads; X = 20 gives 784 MB and a factor of 0.88.
    return {{"V_$DB_OBJECT_CACHE", cache}, {"V_$DB_CACHE_ADVICE", advice}};
}

} // namespace zelvar::embedded
