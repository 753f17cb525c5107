// Global temporary tables: the shared table stays empty and holds the definition; each
// session writes and reads a copy of its own in SQLite's temp schema, which unqualified
// names find first. The copies end with the connection (the session), and the rows of
// ON COMMIT DELETE ROWS tables go at each commit.

#include "embedded/sql/SqlTokenizer.h"
#include "embedded/storage/Storage.h"

namespace zelvar::embedded {

namespace {

// Runs SQL on the connection without throwing (a copy that cannot go now goes later).
bool tryExec(SessionCore& s, const std::string& sql)
{
    return sqlite3_exec(s.db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

// "CREATE TABLE x ..." as "CREATE TEMP TABLE x ...", "CREATE [UNIQUE] INDEX x ON ..." as
// "CREATE [UNIQUE] INDEX temp.x ON ...".
std::string tempDefinition(const std::string& sql, bool index)
{
    const std::string word = index ? "INDEX " : "TABLE ";
    const size_t at = sql.find(word);
    if (at == std::string::npos) return {};
    if (index) return sql.substr(0, at + word.size()) + "temp." + sql.substr(at + word.size());
    return sql.substr(0, at) + "TEMP " + sql.substr(at);
}

bool copyHasRows(SessionCore& s, const std::string& phys)
{
    sqlite3_stmt* st = nullptr;
    const std::string sql = "SELECT 1 FROM temp." + quoteIdent(phys) + " LIMIT 1";
    if (sqlite3_prepare_v2(s.db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) return false;
    const bool any = sqlite3_step(st) == SQLITE_ROW;
    sqlite3_finalize(st);
    return any;
}

} // namespace

void syncTemporaryTables(SessionCore& s)
{
    if (s.batch) return; // seeding: nothing is kept per session
    const uint64_t generation = s.database->ddlGeneration;
    if (s.temporarySynced == generation) return;
    s.temporarySynced = generation;
    std::map<std::string, SessionCore::TemporaryCopy> wanted;
    for (const Row& r :
         queryRows(s, "SELECT O.OWNER, O.NAME, COALESCE(G.DURATION, 'SYS$TRANSACTION') FROM "
                      "\"SYS.OBJ$\" O LEFT JOIN \"SYS.SEGATTR$\" G ON G.OWNER=O.OWNER AND "
                      "G.NAME=O.NAME AND G.KIND='TABLE' WHERE O.TYPE='TABLE' AND O.TEMPORARY='Y'")) {
        const std::string phys = physName(r.str(0), r.str(1));
        auto def = queryRows(s, "SELECT sql FROM main.sqlite_master WHERE type='table' AND name=?1",
                             {Value::text(phys)});
        if (def.empty()) continue;
        wanted[phys] = {r.str(1), def[0].str(0), r.str(2) == "SYS$TRANSACTION"};
    }
    for (auto it = s.temporaryCopies.begin(); it != s.temporaryCopies.end();) {
        auto w = wanted.find(it->first);
        const bool keep = w != wanted.end() && w->second.definition == it->second.definition;
        if (keep) {
            it->second.deleteOnCommit = w->second.deleteOnCommit;
            ++it;
        } else if (tryExec(s, "DROP TABLE IF EXISTS temp." + quoteIdent(it->first)))
            it = s.temporaryCopies.erase(it);
        else {
            s.temporarySynced = UINT64_MAX; // still in use: try again with the next statement
            ++it;
        }
    }
    for (auto& [phys, copy] : wanted) {
        if (s.temporaryCopies.count(phys)) continue;
        if (!tryExec(s, tempDefinition(copy.definition, false))) continue;
        for (const Row& ix :
             queryRows(s,
                       "SELECT sql FROM main.sqlite_master WHERE type='index' AND tbl_name=?1 AND "
                       "sql IS NOT NULL",
                       {Value::text(phys)}))
            tryExec(s, tempDefinition(ix.str(0), true));
        s.temporaryCopies[phys] = copy;
    }
}

void endTemporaryTransaction(SessionCore& s)
{
    for (auto& [phys, copy] : s.temporaryCopies)
        if (copy.deleteOnCommit) tryExec(s, "DELETE FROM temp." + quoteIdent(phys));
}

void releaseTemporaryTables(SessionCore& s, const std::vector<Token>& tokens)
{
    if (s.temporaryCopies.empty()) return;
    auto is = [&](size_t k, const char* w) { return k < tokens.size() && tokens[k].is(w); };
    const bool changesTable = ((is(0, "DROP") || is(0, "ALTER")) && is(1, "TABLE")) || is(0, "RENAME") ||
                              (is(0, "CREATE") && (is(1, "INDEX") || is(2, "INDEX")));
    if (!changesTable) return;
    for (auto it = s.temporaryCopies.begin(); it != s.temporaryCopies.end();) {
        bool named = false;
        for (const Token& t : tokens)
            if (t.isName() && t.text == it->second.name) named = true;
        if (!named) {
            ++it;
            continue;
        }
        if (copyHasRows(s, it->first))
            throw OraError(
                14452,
                "ORA-14452: attempt to create, alter or drop an index on temporary table already in use");
        tryExec(s, "DROP TABLE IF EXISTS temp." + quoteIdent(it->first));
        it = s.temporaryCopies.erase(it);
        s.temporarySynced = UINT64_MAX;
    }
}

} // namespace zelvar::embedded
