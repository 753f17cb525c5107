/*
 * Decides whether a GRANT or REVOKE on a schema object may go ahead, and drops the foreign keys
 * that a cascading revoke of REFERENCES takes with it. The checks need resolved names and a full
 * privilege list. A revoke is the one path that writes: it deletes constraint rows from the
 * catalog and then has the tables that held them rebuilt.
 */
#include "embedded/dictionary/ObjectGrants.h"

#include "embedded/dictionary/DdlSupport.h"
#include "embedded/EngineInternal.h"

#include <set>

namespace zelvar::embedded::ddl {

namespace {

bool isRole(SessionCore& s, const std::string& name)
{
    return !queryRows(s, "SELECT 1 FROM \"SYS.ROLE$\" WHERE ROLE=?1", {Value::text(name)}).empty();
}

bool contains(const std::vector<std::string>& list, const char* word)
{
    return std::find(list.begin(), list.end(), word) != list.end();
}

// Whether CASCADE CONSTRAINTS follows the grantees.
bool cascadeConstraintsGiven(const Cmd& c, size_t from)
{
    // Both words have to lie before c.end, hence k + 1, so a CASCADE that ends the command does
    // not count.
    for (size_t k = from; k + 1 < c.end; ++k)
        if (c.t[k].is("CASCADE") && c.t[k + 1].is("CONSTRAINTS")) return true;
    return false;
}

} // namespace

void objectGrantRules(Cmd& c, const ObjectRef& r, const std::vector<std::string>& grantees,
                      const std::vector<std::string>& privileges, bool grant, bool withGrant, size_t toAt)
{
    for (const std::string& g : grantees)
        if (g == r.owner || g == c.s.user)
            c.error(1749, "ORA-01749: you may not GRANT/REVOKE privileges to/from yourself", toAt + 1);
    if (grant) {
        for (const std::string& g : grantees) {
            // PUBLIC passes both role rules, even if the catalog lists a role of that name.
            if (g == "PUBLIC" || !isRole(c.s, g)) continue;
            if (withGrant) c.error(1926, "ORA-01926: cannot GRANT to a role WITH GRANT OPTION", toAt + 1);
            if (contains(privileges, "REFERENCES"))
                c.error(1931, "ORA-01931: cannot grant REFERENCES to a role", toAt + 1);
        }
        return;
    }
    if (!contains(privileges, "REFERENCES")) return;
    const bool cascade = cascadeConstraintsGiven(c, toAt + 1);
    for (const std::string& g : grantees) {
        // the grantee's foreign keys on a key of the object
        const std::vector<Row> keys = queryRows(
            c.s,
            "SELECT F.OWNER, F.CONSTRAINT_NAME, F.TABLE_NAME FROM \"SYS.CON$\" F JOIN \"SYS.CON$\" K "
            "ON K.OWNER=F.R_OWNER AND K.CONSTRAINT_NAME=F.R_CONSTRAINT_NAME WHERE F.CONSTRAINT_TYPE='R' "
            "AND F.OWNER=?1 AND K.OWNER=?2 AND K.TABLE_NAME=?3 AND F.OWNER<>K.OWNER",
            {Value::text(g), Value::text(r.owner), Value::text(r.name)});
        if (keys.empty()) continue;
        // The flag holds for all grantees, so a refusal comes at the first one with keys, before
        // any key was deleted.
        if (!cascade)
            c.error(1981, "ORA-01981: CASCADE CONSTRAINTS must be specified to perform this revoke",
                    toAt + 1);
        // Two keys on one table give one entry here, so that table is rebuilt once, after its key
        // rows are gone.
        std::set<std::pair<std::string, std::string>> tables;
        for (const Row& k : keys) {
            execArgs(c.s, "DELETE FROM \"SYS.CCOL$\" WHERE OWNER=?1 AND CONSTRAINT_NAME=?2",
                     {Value::text(k.str(0)), Value::text(k.str(1))});
            execArgs(c.s, "DELETE FROM \"SYS.CON$\" WHERE OWNER=?1 AND CONSTRAINT_NAME=?2",
                     {Value::text(k.str(0)), Value::text(k.str(1))});
            tables.insert({k.str(0), k.str(2)});
        }
        for (const auto& [owner, table] : tables)
            rebuildTable(c.s, owner, table);
    }
}

} // namespace zelvar::embedded::ddl
