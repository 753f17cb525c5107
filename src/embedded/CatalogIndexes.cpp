// Indexes of the catalog tables for the lookups that DDL, error texts and the dictionary make
// by table, by constraint and by index name. Without them each of these lookups reads the
// whole table, and a CREATE TABLE on a large schema pays for every table already there.

#include "EngineInternal.h"

namespace zelvar::embedded {

namespace {

const std::pair<const char*, const char*> indexes[] = {
    {"SYS.CON$_TABLE", "\"SYS.CON$\"(OWNER, TABLE_NAME)"},
    {"SYS.CON$_NAME", "\"SYS.CON$\"(CONSTRAINT_NAME)"},
    {"SYS.CON$_PARENT", "\"SYS.CON$\"(R_OWNER, R_CONSTRAINT_NAME)"},
    {"SYS.CCOL$_NAME", "\"SYS.CCOL$\"(OWNER, CONSTRAINT_NAME)"},
    {"SYS.CCOL$_TABLE", "\"SYS.CCOL$\"(OWNER, TABLE_NAME)"},
    {"SYS.IND$_TABLE", "\"SYS.IND$\"(TABLE_OWNER, TABLE_NAME)"},
    {"SYS.IND$_NAME", "\"SYS.IND$\"(INDEX_NAME)"},
    {"SYS.ICOL$_NAME", "\"SYS.ICOL$\"(INDEX_OWNER, INDEX_NAME)"},
    {"SYS.ICOL$_TABLE", "\"SYS.ICOL$\"(TABLE_OWNER, TABLE_NAME)"},
    {"SYS.TRIGGER$_TABLE", "\"SYS.TRIGGER$\"(TABLE_OWNER, TABLE_NAME)"},
    // the global temporary tables every session looks for after a change of the schema
    {"SYS.OBJ$_TEMPORARY", "\"SYS.OBJ$\"(TYPE) WHERE TEMPORARY='Y'"},
};

} // namespace

void createCatalogIndexes(SessionCore& s)
{
    for (const auto& [name, on] : indexes)
        if (queryRows(s, "SELECT 1 FROM sqlite_master WHERE type='index' AND name=?1", {Value::text(name)})
                .empty())
            s.exec(std::string("CREATE INDEX ") + quoteIdent(name) + " ON " + on);
}

} // namespace zelvar::embedded
