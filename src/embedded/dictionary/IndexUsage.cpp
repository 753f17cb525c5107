/*
 * Records which monitored indexes queries read through, and shows it in a view. The start and end
 * of each monitoring period are in a table, while the "used" marks are in process memory, in sets
 * kept per database file and guarded by one mutex. A mark consists of owner, index and start of
 * the period, so a restarted period begins without the marks of earlier starts. Queries add marks
 * by way of their SQLite plan, and the view asks for them through an SQL function that must be
 * registered on the connection.
 */
#include "embedded/dictionary/IndexUsage.h"

#include "embedded/EngineInternal.h"

#include <map>
#include <mutex>
#include <set>
#include <tuple>

namespace zelvar::embedded {

namespace {

// Per database file: the indexes used, with the start of the period they were used in.
using Used = std::set<std::tuple<std::string, std::string, std::string>>;
// Must be held for as long as the map from usedIndexes or a set inside it is in use, since that
// function hands out a bare reference.
std::mutex usedMutex;

std::map<std::string, Used>& usedIndexes()
{
    static std::map<std::string, Used> all;
    return all;
}

// zv_index_used(owner, index, start): 'YES' when the index was used since that start.
void indexUsed(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    // The registration passes the database as user data; its file name picks the set. An SQL NULL
    // argument is compared as an empty string.
    auto* database = static_cast<DatabaseImpl*>(sqlite3_user_data(ctx));
    auto text = [&](int k) {
        const unsigned char* t = sqlite3_value_text(argv[k]);
        return t ? std::string(reinterpret_cast<const char*>(t)) : std::string();
    };
    std::lock_guard<std::mutex> lock(usedMutex);
    const bool used = usedIndexes()[database->file].count({text(0), text(1), text(2)}) > 0;
    // SQLITE_STATIC fits here because both answers are literals that live as long as the program.
    sqlite3_result_text(ctx, used ? "YES" : "NO", -1, SQLITE_STATIC);
}

} // namespace

void createIndexUsageCatalog(SessionCore& s)
{
    if (!queryRows(s, "SELECT 1 FROM sqlite_master WHERE name='SYS.OBJUSAGE$'").empty()) return;
    s.exec("CREATE TABLE \"SYS.OBJUSAGE$\"(OWNER VARCHAR2(30), INDEX_NAME VARCHAR2(30), START_MONITORING "
           "VARCHAR2(19), END_MONITORING VARCHAR2(19), PRIMARY KEY(OWNER, INDEX_NAME))");
}

// The join leaves out periods whose index is no longer in the index table, and each user gets the
// rows of his own indexes only.
std::vector<std::pair<std::string, std::string>> indexUsageViews()
{
    return {{"V_$OBJECT_USAGE",
             "SELECT I.INDEX_NAME AS INDEX_NAME, I.TABLE_NAME AS TABLE_NAME, I.MONITORING AS MONITORING, "
             "zv_index_used(U.OWNER, U.INDEX_NAME, U.START_MONITORING) AS USED, U.START_MONITORING AS "
             "START_MONITORING, U.END_MONITORING AS END_MONITORING FROM \"SYS.OBJUSAGE$\" U JOIN "
             "\"SYS.IND$\" I ON "
             "I.OWNER = U.OWNER AND I.INDEX_NAME = U.INDEX_NAME WHERE U.OWNER = zv_user()"}};
}

// No destructor is given to SQLite, so the database object has to outlive the connection.
void registerIndexUsageFunction(sqlite3* db, DatabaseImpl* database)
{
    sqlite3_create_function_v2(db, "zv_index_used", 3, SQLITE_UTF8, database, indexUsed, nullptr, nullptr,
                               nullptr);
}

void indexMonitoringChanged(SessionCore& s, const std::string& owner, const std::string& index, bool on)
{
    // MM/DD/YYYY HH24:MI:SS, as the dictionary shows the period
    const std::string now = nowText();
    // Rearranges text that has the year at 0, the month at 5, the day at 8 and the time at 11.
    // Text shorter than 19 characters gets midnight as its time.
    const std::string stamp = now.substr(5, 2) + "/" + now.substr(8, 2) + "/" + now.substr(0, 4) + " " +
                              (now.size() >= 19 ? now.substr(11, 8) : std::string("00:00:00"));
    // Switching on replaces the row, which clears the end and sets a new start. Switching off
    // touches an open period only, so a second NOMONITORING keeps the first end.
    if (on)
        execArgs(
            s,
            "INSERT OR REPLACE INTO \"SYS.OBJUSAGE$\"(OWNER, INDEX_NAME, START_MONITORING, END_MONITORING) "
            "VALUES(?1, ?2, ?3, NULL)",
            {Value::text(owner), Value::text(index), Value::text(stamp)});
    else
        execArgs(s,
                 "UPDATE \"SYS.OBJUSAGE$\" SET END_MONITORING=?3 WHERE OWNER=?1 AND INDEX_NAME=?2 AND "
                 "END_MONITORING IS NULL",
                 {Value::text(owner), Value::text(index), Value::text(stamp)});
}

void noteIndexReads(SessionCore& s, const std::string& sqliteSql)
{
    // nothing to look at while no index is watched (a dictionary lookup: a translation's
    // read transaction answers it from the session's dictionary cache)
    const auto watched = dictionaryRows(
        s, "SELECT OWNER, INDEX_NAME, START_MONITORING FROM \"SYS.OBJUSAGE$\" WHERE END_MONITORING IS NULL", {});
    if (watched.empty()) return;
    std::vector<std::string> plan;
    sqlite3_stmt* st = nullptr;
    // EXPLAIN QUERY PLAN describes the access path without running the query. If it cannot be
    // prepared, the query simply leaves no mark.
    const std::string explain = "EXPLAIN QUERY PLAN " + sqliteSql;
    if (sqlite3_prepare_v2(s.db, explain.c_str(), int(explain.size()), &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        return;
    }
    while (sqlite3_step(st) == SQLITE_ROW)
        if (const unsigned char* detail = sqlite3_column_text(st, 3))
            plan.emplace_back(reinterpret_cast<const char*>(detail));
    sqlite3_finalize(st);
    // Taken only after the plan has been read, so other sessions do not wait for SQLite's work.
    std::lock_guard<std::mutex> lock(usedMutex);
    Used& used = usedIndexes()[s.database->file];
    for (const Row& r : watched) {
        const std::string mark = "INDEX " + physName(r.str(0), r.str(1));
        for (const std::string& step : plan) {
            const size_t at = step.find(mark);
            if (at == std::string::npos) continue;
            const size_t after = at + mark.size();
            // The name must end where the match ends. When IX1 is watched and the step names IX10,
            // the next character is '0' and the step is skipped.
            if (after < step.size() && step[after] != ' ' && step[after] != '(') continue;
            used.insert({r.str(0), r.str(1), r.str(2)});
        }
    }
}

} // namespace zelvar::embedded
