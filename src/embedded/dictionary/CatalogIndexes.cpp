// Indexes of the catalog tables for the lookups that DDL, error texts and the dictionary make
// by table, by constraint and by index name. Without them each of these lookups reads the
// whole table, and a CREATE TABLE on a large schema pays for every table already there.

#include "embedded/EngineInternal.h"

namespace zelvar::embedded {

namespace {

const std::pair<const char*, const char*> indexes[] = {
    {"SYS.CON$_TABLE", "\"SYS.CON$\"(OWNER, TABLE_NAME)"},
    // only foreign keys name a parent: the other constraints a CREATE TABLE stores stay out
    {"SYS.CON$_PARENT", "\"SYS.CON$\"(R_OWNER, R_CONSTRAINT_NAME) WHERE R_OWNER IS NOT NULL"},
    {"SYS.CCOL$_NAME", "\"SYS.CCOL$\"(OWNER, CONSTRAINT_NAME)"},
    {"SYS.CCOL$_TABLE", "\"SYS.CCOL$\"(OWNER, TABLE_NAME)"},
    {"SYS.IND$_TABLE", "\"SYS.IND$\"(TABLE_OWNER, TABLE_NAME)"},
    {"SYS.ICOL$_NAME", "\"SYS.ICOL$\"(INDEX_OWNER, INDEX_NAME)"},
    {"SYS.ICOL$_TABLE", "\"SYS.ICOL$\"(TABLE_OWNER, TABLE_NAME)"},
    {"SYS.TRIGGER$_TABLE", "\"SYS.TRIGGER$\"(TABLE_OWNER, TABLE_NAME)"},
    // the global temporary tables every session looks for after a change of the schema
    {"SYS.OBJ$_TEMPORARY", "\"SYS.OBJ$\"(TYPE) WHERE TEMPORARY='Y'"},
};

// Indexes older servers kept: constraints and indexes by name alone, for generated names that
// were unique across owners. Names are an owner's own, and the keys (owner and name) find
// them; each such index was one B-tree more for every CREATE TABLE to write.
const char* const retired[] = {"SYS.CON$_NAME", "SYS.IND$_NAME"};

} // namespace

void createCatalogIndexes(SessionCore& s)
{
    for (const char* name : retired)
        if (!queryRows(s, "SELECT 1 FROM sqlite_master WHERE type='index' AND name=?1", {Value::text(name)})
                 .empty())
            s.exec("DROP INDEX " + quoteIdent(name));
    for (const auto& [name, on] : indexes) {
        const std::string sql = std::string("CREATE INDEX ") + quoteIdent(name) + " ON " + on;
        auto stored =
            queryRows(s, "SELECT sql FROM sqlite_master WHERE type='index' AND name=?1", {Value::text(name)});
        if (!stored.empty() && stored[0].str(0) == sql) continue;
        if (!stored.empty()) s.exec("DROP INDEX " + quoteIdent(name));
        s.exec(sql);
    }
}

void rebuildCatalogTable(SessionCore& s, const std::string& name, const std::string& definition)
{
    auto stored =
        queryRows(s, "SELECT sql FROM sqlite_master WHERE type='table' AND name=?1", {Value::text(name)});
    if (stored.empty() || stored[0].str(0) == definition) return;
    const std::string head = "CREATE TABLE " + quoteIdent(name);
    if (definition.compare(0, head.size(), head) != 0)
        throw OraError(600,
                       "ORA-00600: internal error code, arguments: [catalog definition of " + name + "]");
    const std::string fresh = name + "_new";
    s.exec("DROP TABLE IF EXISTS " + quoteIdent(fresh));
    s.exec("CREATE TABLE " + quoteIdent(fresh) + definition.substr(head.size()));
    // the columns both definitions have, and the new key (whose columns may not be null)
    std::string columns, keyed;
    for (const Row& r : queryRows(s,
                                  "SELECT N.name, N.pk FROM pragma_table_info(?1) N WHERE N.name IN "
                                  "(SELECT O.name FROM pragma_table_info(?2) O) ORDER BY N.cid",
                                  {Value::text(fresh), Value::text(name)})) {
        columns += (columns.empty() ? "" : ", ") + quoteIdent(r.str(0));
        if (r.num(1) > 0)
            keyed += (keyed.empty() ? " WHERE " : " AND ") + quoteIdent(r.str(0)) + " IS NOT NULL";
    }
    // a row without its whole key was never found by a lookup and cannot be kept under the key
    s.exec("INSERT INTO " + quoteIdent(fresh) + "(" + columns + ") SELECT " + columns + " FROM " +
           quoteIdent(name) + keyed);
    s.exec("DROP TABLE " + quoteIdent(name));
    s.exec("ALTER TABLE " + quoteIdent(fresh) + " RENAME TO " + quoteIdent(name));
}

} // namespace zelvar::embedded
