// Constraint states: ENABLE/DISABLE [VALIDATE|NOVALIDATE] of keys, foreign keys, checks and
// NOT NULL constraints, the check of the rows a table already holds, and the SQLite indexes
// that make a key of several columns refuse rows whose non-null parts repeat.

#include "embedded/dictionary/DdlSupport.h"
#include <map>

namespace zelvar::embedded::ddl {

namespace {

// Switches constraints on and off in the catalog and keeps the SQLite tables in line with it. The
// two ALTER TABLE entry points find the constraint, read the state words into a StateChange and
// pass it to applyState, which checks the rows first, then updates SYS.CON$, the key's index entry
// and the nullability of the columns, and rebuilds the affected tables last. Constraints newly
// added go through the same row checks by way of validateNewConstraint. This struct carries one
// constraint's catalog row with its columns between those steps. The remaining functions find an
// index that can serve a key and manage the extra SQLite index for partly null keys.
struct ConsInfo {
    std::string owner, name, type, table, condition, rOwner, rName, status, validated, generated, indexName;
    std::vector<std::string> columns;
};

// The columns come in key order, on which checkRows relies when it pairs a foreign key with its
// parent. The rowid settles equal or missing positions by the order of the rows in the table.
std::vector<std::string> constraintColumns(SessionCore& s, const std::string& owner, const std::string& name)
{
    std::vector<std::string> out;
    for (const Row& r :
         queryRows(s,
                   "SELECT COLUMN_NAME FROM \"SYS.CCOL$\" WHERE OWNER=?1 AND CONSTRAINT_NAME=?2 "
                   "ORDER BY POSITION, rowid",
                   {Value::text(owner), Value::text(name)}))
        out.push_back(r.str(0));
    return out;
}

// Returns false and leaves the result untouched when there is no such constraint. A row without a
// VALIDATED value counts as validated exactly when it is enabled.
bool readConstraint(SessionCore& s, const std::string& owner, const std::string& name, ConsInfo& out)
{
    auto rows = queryRows(s,
                          "SELECT CONSTRAINT_TYPE, TABLE_NAME, SEARCH_CONDITION, R_OWNER, R_CONSTRAINT_NAME, "
                          "STATUS, COALESCE(VALIDATED, CASE WHEN STATUS='ENABLED' THEN 'VALIDATED' ELSE 'NOT "
                          "VALIDATED' END), GENERATED, INDEX_NAME FROM \"SYS.CON$\" WHERE OWNER=?1 AND "
                          "CONSTRAINT_NAME=?2",
                          {Value::text(owner), Value::text(name)});
    if (rows.empty()) return false;
    const Row& r = rows[0];
    // Filled by position: the SELECT list above and the fields of ConsInfo must keep the same
    // order, or a value lands in the wrong field without any error from the compiler, as nearly
    // all of them are strings.
    out = {owner,    name,     r.str(0), r.str(1), r.str(2), r.str(3),
           r.str(4), r.str(5), r.str(6), r.str(7), r.str(8), constraintColumns(s, owner, name)};
    return true;
}

std::string columnList(const std::vector<std::string>& cols, const std::string& prefix = {})
{
    std::string out;
    for (const auto& c : cols)
        out += (out.empty() ? "" : ", ") + prefix + quoteIdent(c);
    return out;
}

// Adds its own LIMIT, so the query passed in must not have one or end in a semicolon. SQLite can
// stop at the first row found.
bool hasRow(SessionCore& s, const std::string& sql)
{
    return !queryRows(s, sql + " LIMIT 1").empty();
}

bool physicalColumnsExist(SessionCore& s, const std::string& phys, const std::vector<std::string>& cols)
{
    for (const auto& c : cols)
        if (queryRows(s, "SELECT 1 FROM pragma_table_info(?1) WHERE name=?2",
                      {Value::text(phys), Value::text(c)})
                .empty())
            return false;
    return true;
}

// The SQLite name of the index that makes a key of several columns compare its null parts
// as equal: it holds the rows with some but not all key columns null (the rows with none null
// are the plain unique index's, the rows with all null never conflict). A double quote never
// occurs in an Oracle name, so the name cannot meet one of the user's.
std::string nullKeyIndexName(const std::string& owner, const std::string& name)
{
    return physName(owner, name) + "\"KEY";
}

void createNullKeyIndex(SessionCore& s, const std::string& owner, const std::string& name,
                        const std::string& tablePhys, const std::vector<std::string>& exprs,
                        const std::vector<bool>& blankPadded)
{
    // With a single column a row is either not null, and so the plain index's, or wholly null, and
    // so never in conflict. No row is left for this index.
    if (exprs.size() < 2) return;
    std::string keys, anyNull, allNull;
    // SQLite treats nulls in a unique index as distinct, so each column gives two terms: whether
    // it is null, and its value with 0 in place of null. Rows (1, NULL) entered twice both give 0,
    // 1, 1, 0 and collide. The flags keep a real 0 apart from a null: (1, NULL, 0) and (1, 0,
    // NULL) would both read 1, 0, 0 without them. RTRIM makes blank-padded values equal whatever
    // their trailing blanks.
    for (size_t k = 0; k < exprs.size(); ++k) {
        const std::string& e = exprs[k];
        keys += (k ? ", " : "") + ("(" + e + ") IS NULL, IFNULL(" + e + ", 0)") +
                (blankPadded[k] ? " COLLATE RTRIM" : "");
        anyNull += (k ? " OR " : "") + ("(" + e + ") IS NULL");
        allNull += (k ? " AND " : "") + ("(" + e + ") IS NULL");
    }
    s.exec("CREATE UNIQUE INDEX " + quoteIdent(nullKeyIndexName(owner, name)) + " ON " +
           quoteIdent(tablePhys) + "(" + keys + ") WHERE (" + anyNull + ") AND NOT (" + allNull + ")");
}

// Gives one flag for each column in the order asked, false when the catalog has no such column, so
// the result can be indexed side by side with the key's expressions.
std::vector<bool> blankPaddedColumns(SessionCore& s, const std::string& owner, const std::string& table,
                                     const std::vector<std::string>& cols)
{
    std::vector<bool> out;
    for (const auto& c : cols) {
        auto rows = queryRows(
            s, "SELECT DATA_TYPE FROM \"SYS.COL$\" WHERE OWNER=?1 AND TABLE_NAME=?2 AND COLUMN_NAME=?3",
            {Value::text(owner), Value::text(table), Value::text(c)});
        out.push_back(!rows.empty() && (rows[0].str(0) == "CHAR" || rows[0].str(0) == "NCHAR"));
    }
    return out;
}

// Writes the code with five digits, so 2437 becomes ORA-02437. Only 2296, the nulls found for a
// NOT NULL constraint, is worded as cannot enable; the other codes say cannot validate.
[[noreturn]] void cannotValidate(Cmd& c, int code, const ConsInfo& k, const char* why, size_t at)
{
    char num[8];
    std::snprintf(num, sizeof num, "%05d", code);
    c.error(code,
            std::string("ORA-") + num + (code == 2296 ? ": cannot enable (" : ": cannot validate (") +
                k.owner + "." + k.name + ") - " + why,
            at);
}

// Fails when a key's rows repeat: the check every enabling of a key makes, since its unique
// index is built on the rows.
void checkKeyRows(Cmd& c, const ConsInfo& k, size_t at)
{
    SessionCore& s = c.s;
    const std::string phys = physName(k.owner, k.table);
    if (!physicalColumnsExist(s, phys, k.columns)) return;
    const std::string cols = columnList(k.columns);
    // A primary key fails in two ways, a null in any of its columns or a repeated key, and both
    // give the same error.
    if (k.type == "P") {
        std::string anyNull;
        for (const auto& col : k.columns)
            anyNull += (anyNull.empty() ? "" : " OR ") + quoteIdent(col) + " IS NULL";
        if (hasRow(s, "SELECT 1 FROM " + quoteIdent(phys) + " WHERE " + anyNull) ||
            hasRow(s, "SELECT 1 FROM " + quoteIdent(phys) + " GROUP BY " + cols + " HAVING COUNT(*) > 1"))
            cannotValidate(c, 2437, k, "primary key violated", at);
        return;
    }
    // GROUP BY puts nulls together, so (1, NULL) stored twice is a duplicate, the same rule
    // createNullKeyIndex enforces later. Rows with every key column null are left out first, since
    // any number of them may exist.
    std::string allNull;
    for (const auto& col : k.columns)
        allNull += (allNull.empty() ? "" : " AND ") + quoteIdent(col) + " IS NULL";
    if (hasRow(s, "SELECT 1 FROM " + quoteIdent(phys) + " WHERE NOT (" + allNull + ") GROUP BY " + cols +
                      " HAVING COUNT(*) > 1"))
        cannotValidate(c, 2299, k, "duplicate keys found", at);
}

// Fails when a row the table holds breaks the constraint.
void checkRows(Cmd& c, const ConsInfo& k, size_t at)
{
    SessionCore& s = c.s;
    const std::string phys = physName(k.owner, k.table);
    if (k.type == "P" || k.type == "U") return checkKeyRows(c, k, at);
    if (!physicalColumnsExist(s, phys, k.columns)) return;
    if (k.type == "R") {
        // Without the parent's catalog entry there are no columns to compare with, so the check
        // ends without a verdict. applyState has by then refused a foreign key whose parent is
        // missing or disabled.
        ConsInfo parent;
        if (!readConstraint(s, k.rOwner, k.rName, parent)) return;
        std::string allSet, match;
        // Only child rows with all key columns set need a parent: (1, NULL) passes whatever the
        // parent holds. Columns pair by position, so a key (X, Y) on a parent (A, B) is matched as
        // P.A = C.X AND P.B = C.Y. The 1=1 in the query lets each condition begin with AND.
        for (size_t n = 0; n < k.columns.size() && n < parent.columns.size(); ++n) {
            allSet += " AND C." + quoteIdent(k.columns[n]) + " IS NOT NULL";
            match +=
                (n ? " AND P." : "P.") + quoteIdent(parent.columns[n]) + " = C." + quoteIdent(k.columns[n]);
        }
        if (hasRow(s, "SELECT 1 FROM " + quoteIdent(phys) + " C WHERE 1=1" + allSet +
                          " AND NOT EXISTS (SELECT 1 FROM " +
                          quoteIdent(physName(parent.owner, parent.table)) + " P WHERE " + match + ")"))
            cannotValidate(c, 2298, k, "parent keys not found", at);
        return;
    }
    // A NOT NULL constraint is stored as a check with a fixed text, and is picked out here because
    // it reports ORA-02296 and not the ORA-02293 of other checks.
    if (isNotNullCondition(k.condition, k.columns)) {
        if (hasRow(s,
                   "SELECT 1 FROM " + quoteIdent(phys) + " WHERE " + quoteIdent(k.columns[0]) + " IS NULL"))
            cannotValidate(c, 2296, k, "null values found", at);
        return;
    }
    // A condition that comes out null does not fail: NOT of null is null, which WHERE does not
    // select. That is the rule for check constraints, where only a false condition breaks them.
    if (hasRow(s, "SELECT 1 FROM " + quoteIdent(phys) + " WHERE NOT (" + translateFragment(s, k.condition) +
                      ")"))
        cannotValidate(c, 2293, k, "check constraint violated", at);
}

// Writes only catalog rows, under the constraint's own owner and name. If an index of that name is
// already listed nothing is added, so its columns are not entered twice.
void addKeyIndexEntry(SessionCore& s, const ConsInfo& k, bool generated)
{
    if (!queryRows(s, "SELECT 1 FROM \"SYS.IND$\" WHERE OWNER=?1 AND INDEX_NAME=?2",
                   {Value::text(k.owner), Value::text(k.name)})
             .empty())
        return;
    execArgs(s,
             "INSERT INTO \"SYS.IND$\"(OWNER, INDEX_NAME, INDEX_TYPE, TABLE_OWNER, TABLE_NAME, UNIQUENESS, "
             "TABLESPACE_NAME, GENERATED) VALUES(?1,?2,'NORMAL',?1,?3,'UNIQUE','USERS',?4)",
             {Value::text(k.owner), Value::text(k.name), Value::text(k.table),
              Value::text(generated ? "Y" : "N")});
    for (size_t n = 0; n < k.columns.size(); ++n)
        execArgs(s,
                 "INSERT INTO \"SYS.ICOL$\"(INDEX_OWNER, INDEX_NAME, TABLE_OWNER, TABLE_NAME, COLUMN_NAME, "
                 "COLUMN_POSITION) VALUES(?1,?2,?1,?3,?4,?5)",
                 {Value::text(k.owner), Value::text(k.name), Value::text(k.table), Value::text(k.columns[n]),
                  Value::integer(int64_t(n + 1))});
    addObject(s, k.owner, k.name, "INDEX");
}

// Finds the index by the constraint's name, so it suits only an index that addKeyIndexEntry would
// have made. applyState checks this before calling.
void dropKeyIndexEntry(SessionCore& s, const ConsInfo& k)
{
    for (const char* sql : {"DELETE FROM \"SYS.ICOL$\" WHERE INDEX_OWNER=?1 AND INDEX_NAME=?2",
                            "DELETE FROM \"SYS.IND$\" WHERE OWNER=?1 AND INDEX_NAME=?2",
                            "DELETE FROM \"SYS.OBJ$\" WHERE OWNER=?1 AND NAME=?2 AND TYPE='INDEX'",
                            "DELETE FROM \"SYS.SEGATTR$\" WHERE OWNER=?1 AND NAME=?2 AND KIND='INDEX'"})
        execArgs(s, sql, {Value::text(k.owner), Value::text(k.name)});
}

// The two optionals tell a word that was not written from one that says no, which applyState needs
// to work out the defaults. DROP INDEX leaves keepIndex false, the same as saying nothing.
struct StateChange {
    std::optional<bool> enable;   // absent: the state stays
    std::optional<bool> validate; // absent: VALIDATE when enabling, NOVALIDATE when disabling
    bool cascade = false;
    bool keepIndex = false;
};

// Reads the words after the constraint: [ENABLE|DISABLE] [VALIDATE|NOVALIDATE] [CASCADE]
// [KEEP|DROP INDEX], also when they come before it.
void readStateWords(Cmd& c, StateChange& st)
{
    // Reads until a word it does not know and leaves the cursor on it for the caller. When words
    // contradict each other the last one wins; RELY and NORELY are accepted without effect.
    for (;;) {
        if (c.accept("ENABLE"))
            st.enable = true;
        else if (c.accept("DISABLE"))
            st.enable = false;
        else if (c.accept("VALIDATE"))
            st.validate = true;
        else if (c.accept("NOVALIDATE"))
            st.validate = false;
        else if (c.accept("CASCADE"))
            st.cascade = true;
        else if (c.accept("RELY") || c.accept("NORELY")) {
        } else if ((c.is("KEEP") || c.is("DROP")) && c.i + 1 < c.end && c.t[c.i + 1].is("INDEX")) {
            // INDEX must follow KEEP or DROP, otherwise a DROP that begins another clause would be
            // swallowed here. The word is tested before the cursor moves past both.
            st.keepIndex = c.is("KEEP");
            c.i += 2;
        } else if (c.is("USING") && c.i + 1 < c.end && c.t[c.i + 1].is("INDEX")) {
            // USING INDEX is passed over and nothing of it is kept: first a parenthesised part,
            // then everything up to the next state word. Groups are jumped whole, so a word inside
            // them does not end the clause.
            c.i += 2;
            if (c.is("(")) c.i = c.tr.matching(c.i) + 1;
            while (c.i < c.end && !c.is("ENABLE") && !c.is("DISABLE") && !c.is("VALIDATE") &&
                   !c.is("NOVALIDATE") && !c.is("CASCADE") && !c.is("KEEP") && !c.is("DROP")) {
                if (c.is("(")) c.i = c.tr.matching(c.i);
                ++c.i;
            }
        } else
            break;
    }
}

// The constraint a clause names: CONSTRAINT name, PRIMARY KEY or UNIQUE (columns).
std::string namedConstraint(Cmd& c, const ObjectRef& r, bool enable, size_t& at)
{
    // The enable argument chooses only between the two messages for a missing constraint. The
    // position handed back is that of the name after CONSTRAINT, or else of the PRIMARY or UNIQUE
    // keyword, and later errors point there.
    SessionCore& s = c.s;
    at = c.i;
    if (c.accept("CONSTRAINT")) {
        at = c.i;
        std::string cn = c.name("ORA-02250: missing or invalid constraint name", 2250);
        // The table is part of the search, so a constraint of the same owner that belongs to
        // another table counts as missing.
        if (queryRows(s, "SELECT 1 FROM \"SYS.CON$\" WHERE OWNER=?1 AND CONSTRAINT_NAME=?2 AND TABLE_NAME=?3",
                      {Value::text(r.owner), Value::text(cn), Value::text(r.name)})
                .empty()) {
            if (enable)
                c.error(2430, "ORA-02430: cannot enable constraint (" + cn + ") - no such constraint", at);
            c.error(2431, "ORA-02431: cannot disable constraint (" + cn + ") - no such constraint", at);
        }
        return cn;
    }
    if (c.accept("PRIMARY")) {
        c.expect("KEY");
        auto pk = queryRows(s,
                            "SELECT CONSTRAINT_NAME FROM \"SYS.CON$\" WHERE OWNER=?1 AND TABLE_NAME=?2 AND "
                            "CONSTRAINT_TYPE='P'",
                            {Value::text(r.owner), Value::text(r.name)});
        if (pk.empty()) {
            if (enable)
                c.error(2432, "ORA-02432: cannot enable primary key - primary key not defined for table", at);
            c.error(2433, "ORA-02433: cannot disable primary key - primary key not defined for table", at);
        }
        return pk[0].str(0);
    }
    if (c.accept("UNIQUE")) {
        std::string cn = keyConstraintOn(s, r.owner, r.name, nameList(c), "U");
        if (cn.empty()) {
            if (enable)
                c.error(2434,
                        "ORA-02434: cannot enable unique(" + r.name + ") - unique key not defined for table",
                        at);
            c.error(2435,
                    "ORA-02435: cannot disable unique(" + r.name + ") - unique key not defined for table",
                    at);
        }
        return cn;
    }
    c.error(905, "ORA-00905: missing keyword", c.i);
}

// Applies a state change to one constraint of table r.
void applyState(Cmd& c, const ObjectRef& r, const std::string& cn, StateChange st, size_t at)
{
    SessionCore& s = c.s;
    ConsInfo k;
    if (!readConstraint(s, r.owner, cn, k))
        c.error(2430, "ORA-02430: cannot enable constraint (" + cn + ") - no such constraint", at);
    const bool wasEnabled = k.status == "ENABLED";
    const bool wasValidated = k.validated == "VALIDATED";
    const bool enabled = st.enable.value_or(wasEnabled);
    // An explicit word decides. Without one, ENABLE means validated and DISABLE means not
    // validated; if neither was written the old value stays. So a plain DISABLE of a validated key
    // gives not validated, while NOVALIDATE alone on an enabled constraint leaves it enabled and
    // changes just the validation.
    const bool validated = st.validate.value_or(st.enable.has_value() ? enabled : wasValidated);
    if (!enabled && validated)
        c.error(3001, "ORA-03001: unimplemented feature: DISABLE VALIDATE (a table without changes)", at);
    // A set, so that a table with several changed constraints is rebuilt once. The rebuilds wait
    // until all catalog rows are written.
    std::set<std::pair<std::string, std::string>> rebuild;
    if (enabled) {
        // A foreign key can be switched on only while the key it refers to exists and is itself
        // enabled, so after a cascade the parent has to be enabled first.
        if (k.type == "R") {
            ConsInfo parent;
            if (!readConstraint(s, k.rOwner, k.rName, parent) || parent.status != "ENABLED")
                c.error(2270, "ORA-02270: no matching unique or primary key for this column-list", at);
        }
        // a key builds its unique index on the rows whatever the validation; the other kinds
        // look at the rows only when they are to be validated
        if ((k.type == "P" || k.type == "U") && !wasEnabled) checkKeyRows(c, k, at);
        // Rows already vouched for are not read again: the check is skipped when the constraint
        // was both enabled and validated before. Going from NOVALIDATE to VALIDATE does read them.
        if (validated && !(wasEnabled && wasValidated)) checkRows(c, k, at);
    } else if (wasEnabled && (k.type == "P" || k.type == "U")) {
        // Only enabled foreign keys hold a key in place; disabled ones neither block the change
        // nor are touched by the cascade.
        auto children =
            queryRows(s,
                      "SELECT OWNER, CONSTRAINT_NAME, TABLE_NAME FROM \"SYS.CON$\" WHERE R_OWNER=?1 "
                      "AND R_CONSTRAINT_NAME=?2 AND STATUS='ENABLED'",
                      {Value::text(k.owner), Value::text(k.name)});
        if (!children.empty() && !st.cascade)
            c.error(2297,
                    "ORA-02297: cannot disable constraint (" + k.owner + "." + k.name +
                        ") - dependencies exist",
                    at);
        for (const Row& ch : children) {
            execArgs(s,
                     "UPDATE \"SYS.CON$\" SET STATUS='DISABLED', VALIDATED='NOT VALIDATED', LAST_CHANGE=?3 "
                     "WHERE OWNER=?1 AND CONSTRAINT_NAME=?2",
                     {Value::text(ch.str(0)), Value::text(ch.str(1)), Value::text(nowText())});
            // A foreign key on the key's own table is not entered here, because that table joins
            // the set further down anyway, the key's state having changed.
            if (ch.str(0) != k.owner || ch.str(2) != k.table) rebuild.insert({ch.str(0), ch.str(2)});
        }
    }
    // A request for the state the constraint already has ends here, leaving LAST_CHANGE as it was
    // and rebuilding nothing. No child has been changed by then, since children are handled only
    // when the key goes from enabled to disabled.
    if (enabled == wasEnabled && validated == wasValidated) return;
    execArgs(s,
             "UPDATE \"SYS.CON$\" SET STATUS=?3, VALIDATED=?4, LAST_CHANGE=?5 WHERE OWNER=?1 AND "
             "CONSTRAINT_NAME=?2",
             {Value::text(k.owner), Value::text(k.name), Value::text(enabled ? "ENABLED" : "DISABLED"),
              Value::text(validated ? "VALIDATED" : "NOT VALIDATED"), Value::text(nowText())});
    if ((k.type == "P" || k.type == "U") && enabled != wasEnabled) {
        // the key's index goes with it (unless kept) and comes back with it
        if (enabled) {
            // An index already on the table that begins with the key's columns is used again, and
            // INDEX_NAME records which. Otherwise an entry is made under the key's own name. That
            // name later decides, when the key is disabled, whether the index belongs to the key
            // and goes with it.
            std::string index = indexCoveringKey(s, k.owner, k.table, k.columns);
            if (index.empty()) {
                addKeyIndexEntry(s, k, k.generated == "GENERATED NAME");
                index = k.name;
            }
            execArgs(s, "UPDATE \"SYS.CON$\" SET INDEX_NAME=?3 WHERE OWNER=?1 AND CONSTRAINT_NAME=?2",
                     {Value::text(k.owner), Value::text(k.name), Value::text(index)});
        } else if (!st.keepIndex && (k.indexName.empty() || k.indexName == k.name)) {
            // an index the key found in place (created on its own) stays
            dropKeyIndexEntry(s, k);
            execArgs(s, "UPDATE \"SYS.CON$\" SET INDEX_NAME=NULL WHERE OWNER=?1 AND CONSTRAINT_NAME=?2",
                     {Value::text(k.owner), Value::text(k.name)});
        }
    }
    // Must follow the update of SYS.CON$, since it works out the nullability from the stored
    // STATUS and VALIDATED values.
    refreshNullability(s, k.owner, k.table);
    // the SQLite table changes when what it enforces does (a NOT NULL constraint not validated
    // is enforced as a check, so that the rows it has not looked at may stay)
    if (enabled != wasEnabled || isNotNullCondition(k.condition, k.columns))
        rebuild.insert({k.owner, k.table});
    for (auto& [o, t] : rebuild)
        rebuildTable(s, o, t);
}

} // namespace

// Compares the text exactly: for column QTY only "QTY" IS NOT NULL, quotes included, will match.
// The same condition with other spacing or without quotes is an ordinary check. refreshNullability
// builds the same text in SQL, so the two must change together.
bool isNotNullCondition(const std::string& condition, const std::vector<std::string>& columns)
{
    return columns.size() == 1 && condition == "\"" + columns[0] + "\" IS NOT NULL";
}

// Does nothing for a constraint that is missing or disabled.
void validateNewConstraint(Cmd& c, const std::string& owner, const std::string& name, bool validate,
                           size_t at)
{
    ConsInfo k;
    if (!readConstraint(c.s, owner, name, k) || k.status != "ENABLED") return;
    // a table being created has no SQLite table yet, and no rows (asked of the connection's
    // schema, which finds a name by hash: the schema table has no index and would be read whole)
    const std::string phys = physName(owner, k.table);
    if (sqlite3_table_column_metadata(c.s.db, "main", phys.c_str(), nullptr, nullptr, nullptr, nullptr,
                                      nullptr, nullptr) != SQLITE_OK)
        return;
    // A key has its rows checked even under NOVALIDATE, because its unique index must be built on
    // them. The other kinds are checked only if validation was asked for.
    if (k.type == "P" || k.type == "U") checkKeyRows(c, k, at);
    if (validate) checkRows(c, k, at);
}

// Returns the first index by name whose leading columns are the key's columns in any order, or an
// empty string. For the key (A, B) an index on (B, A, C) will do, but one on (A, C, B) will not,
// since its first two are A and C. Whether the index is unique plays no part.
std::string indexCoveringKey(SessionCore& s, const std::string& owner, const std::string& table,
                             const std::vector<std::string>& columns)
{
    if (columns.empty()) return {};
    std::map<std::string, std::vector<std::string>> indexes;
    std::vector<std::string> order;
    for (const Row& r :
         queryRows(s,
                   // found by the table (by the owner alone, every index of the schema is read)
                   "SELECT INDEX_NAME, COLUMN_NAME FROM \"SYS.ICOL$\" WHERE +INDEX_OWNER=?1 AND "
                   "TABLE_OWNER=?1 AND TABLE_NAME=?2 ORDER BY INDEX_NAME, COLUMN_POSITION",
                   {Value::text(owner), Value::text(table)})) {
        // The rows arrive sorted by index and position, so each list fills up in the index's
        // column order, and the separate vector keeps the order in which the names came.
        auto [it, added] = indexes.try_emplace(r.str(0));
        if (added) order.push_back(r.str(0));
        it->second.push_back(r.str(1));
    }
    std::vector<std::string> key = columns;
    std::sort(key.begin(), key.end());
    for (const std::string& name : order) {
        const std::vector<std::string>& cols = indexes[name];
        // Besides ruling out indexes too short for the key, this keeps the copy of the leading
        // columns below within the list.
        if (cols.size() < key.size()) continue;
        std::vector<std::string> leading(cols.begin(), cols.begin() + ptrdiff_t(key.size()));
        std::sort(leading.begin(), leading.end());
        if (leading == key) return name;
    }
    return {};
}

// Sets every column of the table to Y or N afresh, so it serves for constraints switched off as
// well as on. A column held by two constraints stays mandatory when only one of them goes. A
// primary key counts even when not validated, and a missing VALIDATED value is read as validated.
void refreshNullability(SessionCore& s, const std::string& owner, const std::string& table)
{
    // a column is mandatory while an enabled primary key or a validated NOT NULL constraint holds it
    execArgs(
        s,
        "UPDATE \"SYS.COL$\" SET NULLABLE = CASE WHEN EXISTS (SELECT 1 FROM \"SYS.CON$\" C JOIN "
        "\"SYS.CCOL$\" K ON K.OWNER=C.OWNER AND K.CONSTRAINT_NAME=C.CONSTRAINT_NAME WHERE C.OWNER=?1 AND "
        "C.TABLE_NAME=?2 AND K.OWNER=?1 AND K.TABLE_NAME=?2 AND K.COLUMN_NAME=\"SYS.COL$\".COLUMN_NAME AND C.STATUS='ENABLED' AND "
        "(C.CONSTRAINT_TYPE='P' OR (C.CONSTRAINT_TYPE='C' AND C.SEARCH_CONDITION='\"' || K.COLUMN_NAME || "
        "'\" IS NOT NULL' AND COALESCE(C.VALIDATED, 'VALIDATED')='VALIDATED'))) THEN 'N' ELSE 'Y' END "
        "WHERE OWNER=?1 AND TABLE_NAME=?2",
        {Value::text(owner), Value::text(table)});
}

// Covers enabled unique constraints only; a primary key admits no nulls and needs no such index.
// The SQLite table must exist and the indexes must not, as they are created without IF NOT EXISTS.
void createNullKeyIndexes(SessionCore& s, const std::string& owner, const std::string& table)
{
    auto keys = queryRows(s,
                          "SELECT CONSTRAINT_NAME FROM \"SYS.CON$\" WHERE OWNER=?1 AND TABLE_NAME=?2 AND "
                          "CONSTRAINT_TYPE='U' AND STATUS='ENABLED'",
                          {Value::text(owner), Value::text(table)});
    for (const Row& r : keys) {
        auto cols = constraintColumns(s, owner, r.str(0));
        std::vector<std::string> exprs;
        for (const auto& col : cols)
            exprs.push_back(quoteIdent(col));
        createNullKeyIndex(s, owner, r.str(0), physName(owner, table), exprs,
                           blankPaddedColumns(s, owner, table, cols));
    }
}

// The expressions and columns run in parallel, and the column names serve only to find the
// blank-padded types. The index must already be listed in SYS.IND$, which names its table; if it
// is not, every column is compared without padding rules.
void createUniqueIndexNullKey(SessionCore& s, const std::string& owner, const std::string& index,
                              const std::string& tablePhys, const std::vector<std::string>& exprs,
                              const std::vector<std::string>& columns)
{
    std::vector<bool> padded(exprs.size(), false);
    auto ind =
        queryRows(s, "SELECT TABLE_OWNER, TABLE_NAME FROM \"SYS.IND$\" WHERE OWNER=?1 AND INDEX_NAME=?2",
                  {Value::text(owner), Value::text(index)});
    if (!ind.empty()) {
        auto p = blankPaddedColumns(s, ind[0].str(0), ind[0].str(1), columns);
        for (size_t k = 0; k < padded.size() && k < p.size(); ++k)
            padded[k] = p[k];
    }
    createNullKeyIndex(s, owner, index, tablePhys, exprs, padded);
}

// A unique index may have a second SQLite index for its partly null keys, and both must go or the
// second would go on refusing rows. IF EXISTS covers indexes that never had one, such as those on
// a single column.
void dropIndexPhysical(SessionCore& s, const std::string& owner, const std::string& index)
{
    s.exec("DROP INDEX IF EXISTS " + quoteIdent(physName(owner, index)));
    s.exec("DROP INDEX IF EXISTS " + quoteIdent(nullKeyIndexName(owner, index)));
}

void alterConstraintState(Cmd& c, const ObjectRef& r)
{
    // ENABLE|DISABLE [VALIDATE|NOVALIDATE] constraint [CASCADE] [KEEP|DROP INDEX], repeated
    while (c.is("ENABLE") || c.is("DISABLE")) {
        StateChange st;
        st.enable = c.is("ENABLE");
        ++c.i;
        // In this form the validation word stands between ENABLE or DISABLE and the constraint. If
        // it is left out the value stays unset, and applyState takes the default that goes with
        // the state.
        if (c.accept("VALIDATE"))
            st.validate = true;
        else if (c.accept("NOVALIDATE"))
            st.validate = false;
        size_t at = 0;
        std::string cn = namedConstraint(c, r, *st.enable, at);
        StateChange after;
        readStateWords(c, after);
        st.cascade = after.cascade;
        st.keepIndex = after.keepIndex;
        applyState(c, r, cn, st, at);
    }
}

void modifyConstraintState(Cmd& c, const ObjectRef& r)
{
    // MODIFY CONSTRAINT name | PRIMARY KEY | UNIQUE (columns), then the state words; whether
    // they disable decides the message of a missing constraint
    bool disabling = false;
    // The words are scanned ahead without moving the cursor, because the constraint is looked up
    // before readStateWords reaches them.
    for (size_t k = c.i; k < c.end; ++k)
        if (c.t[k].is("DISABLE")) disabling = true;
    size_t at = 0;
    std::string cn = namedConstraint(c, r, !disabling, at);
    // The state starts out empty, so MODIFY CONSTRAINT C NOVALIDATE sets only the validation, and
    // applyState takes the rest from what the catalog holds.
    StateChange st;
    readStateWords(c, st);
    applyState(c, r, cn, st, at);
}

} // namespace zelvar::embedded::ddl
