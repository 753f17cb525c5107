#pragma once
// Shared pieces of the DDL commands: the command reader and the catalog helpers of
// tables, constraints and other schema objects.

#include "embedded/storage/Storage.h"
#include "embedded/sql/Translator.h"

#include <algorithm>

namespace zelvar::embedded {
// Views made before the functions they call took the view owner's rights: each is made again
// from its Oracle text (or, where that no longer translates, its calls alone are changed).
// Returns how many were.
size_t upgradeViewCallRights(SessionCore& s);
} // namespace zelvar::embedded

namespace zelvar::embedded::ddl {

using Toks = std::vector<Token>;

// CREATE [OR REPLACE] PROCEDURE/FUNCTION/PACKAGE/TYPE/TRIGGER/LIBRARY/JAVA: the source is
// stored even when it does not compile.
inline bool createsStoredProgram(const Toks& t)
{
    size_t i = 0;
    if (!t[i].is("CREATE")) return false;
    ++i;
    if (t[i].is("OR") && t[i + 1].is("REPLACE")) i += 2;
    if (t[i].is("EDITIONABLE") || t[i].is("NONEDITIONABLE")) ++i;
    for (const char* w : {"PROCEDURE", "FUNCTION", "PACKAGE", "TYPE", "TRIGGER", "LIBRARY", "JAVA"})
        if (t[i].is(w)) return true;
    return false;
}

struct ColDef;
struct StoredConstraint;

struct Cmd {
    SessionCore& s;
    const std::string& sql;
    const Toks& t;
    Translator tr;
    size_t i = 0;
    size_t end;
    bool* withInfo;
    OraError* info;
    // CREATE TABLE is storing the constraints of its new table: the table has no rows to check
    // yet, and which columns are mandatory is worked out once, after the last constraint
    bool creatingTable = false;
    // CREATE TABLE (without AS SELECT): the new table's columns, which its constraints are
    // checked against before they go into the catalog, and the enabled constraints stored so
    // far, from which the table's mandatory columns and its SQLite table are made without
    // reading back the catalog rows just written; how many key indexes it has so far
    const std::vector<ColDef>* newColumns = nullptr;
    std::vector<StoredConstraint>* newConstraints = nullptr;
    int newKeyIndexes = 0;
    int newPrimaryKeys = 0; // enabled or not
    // the default tablespace of an owner's segments as segmentTablespace found it (the table
    // and its key indexes ask in turn, and one statement changes neither users nor tablespaces)
    std::map<std::string, std::string> defaultTablespaces;
    // CREATE TABLE is storing the segments of its new table and key indexes: one in its owner's
    // fallback tablespace without attributes of its own gets no segment row
    bool freshSegments = false;

    Cmd(SessionCore& session, const std::string& text, const Toks& tokens, bool* wi, OraError* inf)
        : s(session), sql(text), t(tokens), tr(session, text, tokens, {}, !createsStoredProgram(tokens)),
          end(endIndex(tokens)), withInfo(wi), info(inf)
    {
        while (end > 0 && t[end - 1].is(";"))
            --end;
    }

    [[noreturn]] void error(int code, const std::string& text, size_t at) const { tr.error(code, text, at); }
    // What the server does not keep is refused rather than accepted without its effect.
    [[noreturn]] void unimplemented(const std::string& feature, size_t at) const
    {
        tr.error(3001, "ORA-03001: unimplemented feature: " + feature, at);
    }
    bool is(const char* w) const { return i < end && t[i].is(w); }
    bool accept(const char* w)
    {
        if (!is(w)) return false;
        ++i;
        return true;
    }
    void expect(const char* w, int code = 905, const char* text = "ORA-00905: missing keyword")
    {
        if (!accept(w)) error(code, text, i);
    }
    std::string name(const char* what = "ORA-00903: invalid table name", int code = 903)
    {
        if (i >= end || !t[i].isName()) error(code, what, i);
        return t[i++].text;
    }
    // [owner.]name; owner defaults to the current schema
    std::pair<std::string, std::string> qualified(int code = 903,
                                                  const char* what = "ORA-00903: invalid table name")
    {
        std::string a = name(what, code);
        if (is(".") && i + 1 < end && t[i + 1].isName()) {
            ++i;
            return {a, name(what, code)};
        }
        return {s.schema, a};
    }
    void checkOwner(const std::string& owner, size_t at)
    {
        if (owner != s.user && !s.isDba) error(1031, "ORA-01031: insufficient privileges", at);
        if (owner == "PUBLIC") return;
        // an owner whose default tablespace is known exists (see SessionCore::tableLookups)
        if (defaultTablespaces.count(owner)) return;
        // the text of the default tablespace's lookup, which CREATE runs next: one statement
        // to prepare again after each change of the schema
        auto rows = queryRows(s, "SELECT DEFAULT_TABLESPACE FROM \"SYS.USER$\" WHERE USERNAME=?1",
                              {Value::text(owner)});
        if (rows.empty()) error(1918, "ORA-01918: user '" + owner + "' does not exist", at);
    }
    std::string textBetween(size_t b, size_t e) const
    {
        if (b >= e) return {};
        size_t from = t[b].pos;
        size_t to = t[e - 1].pos + t[e - 1].raw.size();
        return sql.substr(from, to - from);
    }
    std::string textFrom(size_t b) const
    {
        if (b >= endIndex(t)) return {};
        std::string out = sql.substr(t[b].pos);
        while (!out.empty() &&
               (out.back() == ' ' || out.back() == '\n' || out.back() == '\r' || out.back() == '\t'))
            out.pop_back();
        return out;
    }
};

struct ColType {
    std::string dataType; // catalog DATA_TYPE
    std::string decl;     // SQLite declared type
    Value length, precision, scale;
    int64_t charLength = 0;
    bool charUsed = false; // length in characters (VARCHAR2(n CHAR))
};

struct ConsDef {
    std::string name;
    bool generated = false;
    char type = 'C'; // P U R C
    std::vector<std::string> columns;
    std::string condition;      // CHECK text as written
    std::string rOwner, rTable; // R
    size_t rAt = 0;             // where the referenced table is named
    std::vector<std::string> rColumns;
    std::string deleteRule = "NO ACTION";
    bool enabled = true;
    bool validate = true; // VALIDATE (the default when enabled) or NOVALIDATE
    bool validateGiven = false;
    size_t at = 0;
    SegmentAttrs indexAttrs; // P and U: USING INDEX ...
};

struct ColDef {
    std::string name;
    ColType type;
    std::string defaultText; // as written
    bool notNull = false;
    size_t at = 0;
};

// An enabled constraint as the catalog keeps it: its row as physicalTableSql reads it
// (CONSTRAINT_NAME, CONSTRAINT_TYPE, SEARCH_CONDITION, R_OWNER, R_CONSTRAINT_NAME, DELETE_RULE,
// VALIDATED) and its columns in their order.
struct StoredConstraint {
    Row row;
    std::vector<std::string> columns;
};

// What the SQLite table of a table is made from: its columns as physicalTableSql reads them
// (COLUMN_NAME, DATA_TYPE, DATA_LENGTH, DATA_PRECISION, DATA_SCALE, NULLABLE, DATA_DEFAULT, in
// column order) and its enabled constraints.
struct TableShape {
    std::vector<Row> columns;
    std::vector<StoredConstraint> constraints;
};

std::vector<Row> objectRows(SessionCore& s, const std::string& owner, const std::string& name);

bool sharesNamespace(const std::string& type);

void addObject(SessionCore& s, const std::string& owner, const std::string& name, const std::string& type,
               const std::string& status = "VALID", const std::string& temporary = "N");

void touchObject(SessionCore& s, const std::string& owner, const std::string& name);

void checkFree(Cmd& c, const std::string& owner, const std::string& name, size_t at,
               const std::string& replaceType = {});

std::string generatedName(SessionCore& s, const std::string& owner);

ColType parseType(Cmd& c);

std::vector<std::string> nameList(Cmd& c);

void skipClause(Cmd& c);

void constraintState(Cmd& c, ConsDef& d);

void referencesClause(Cmd& c, ConsDef& d);

ConsDef tableConstraint(Cmd& c);

// A condition or default of a table in Oracle SQL as SQLite SQL. SQLite runs it with the rights of
// whoever writes the row, so it may call no stored function: a call gives storedCallError
// (ORA-00904 in a CHECK condition, ORA-04044 in a default; 0 lets an index expression call one).
std::string translateFragment(SessionCore& s, const std::string& text, int storedCallError = 904);

std::string physicalTableSql(SessionCore& s, const std::string& owner, const std::string& name,
                             const std::string& phys, const std::string& selfPhys = {});
std::string physicalTableSql(SessionCore& s, const std::string& owner, const std::string& name,
                             const std::string& phys, const TableShape& shape,
                             const std::string& selfPhys = {});

void createIndexPhysical(SessionCore& s, const std::string& owner, const std::string& index);

void rebuildTable(SessionCore& s, const std::string& owner, const std::string& name,
                  const std::vector<std::pair<std::string, std::string>>& columnMap = {});

void insertColumn(SessionCore& s, const std::string& owner, const std::string& table, int id,
                  const ColDef& col);

void storeConstraint(Cmd& c, const std::string& owner, const std::string& table, ConsDef d);

void notNullConstraint(Cmd& c, const std::string& owner, const std::string& table, const std::string& col,
                       const std::string& name, const ConsDef* state = nullptr);

std::vector<ConsDef> columnConstraints(Cmd& c, ColDef& col);

void createTable(Cmd& c, bool temporary);

void dropTableCatalog(SessionCore& s, const std::string& owner, const std::string& name);

ObjectRef tableAt(Cmd& c);

void alterTable(Cmd& c);

void createView(Cmd& c, bool replace);
// The end of a view's query in tokens [b, e): before WITH READ ONLY / WITH CHECK OPTION.
size_t viewQueryEnd(const Translator& tr, const Toks& t, size_t b, size_t e);

void createIndex(Cmd& c, const std::string& kind);

void createSequence(Cmd& c);

void createSynonym(Cmd& c, bool isPublic, bool replace);

// The errors of a unit that is not PL/SQL (Java source, a library): only its tokens are read.
std::vector<std::tuple<int, int, std::string>> checkSource(const std::string& text);
// Line and column (both from 1, the column in characters) of a byte position in a source text.
std::pair<int, int> lineColumnAt(const std::string& text, size_t pos);

void createStored(Cmd& c, const std::string& type, bool replace);

// The tables static SQL in the source names that do not exist (ORA-00942).
std::vector<std::tuple<int, int, std::string>> staticSqlErrors(SessionCore& s, const std::string& owner,
                                                               const std::string& text);
void storeSourceErrors(SessionCore& s, const std::string& owner, const std::string& name,
                       const std::string& type, const std::vector<std::tuple<int, int, std::string>>& errors);
// ALTER ... COMPILE: checks the kept source again and keeps its errors; false when it has some.
bool recompileStored(SessionCore& s, const std::string& owner, const std::string& name,
                     const std::string& type);

void alterSequence(Cmd& c);

void comment(Cmd& c);

void analyze(Cmd& c);

void truncate(Cmd& c);

// The recycle bin (RecycleBin.cpp).
bool keepsRecycleBin(SessionCore& s, const std::string& owner);
void moveToRecycleBin(Cmd& c, const std::string& owner, const std::string& name);
void flashbackTable(Cmd& c);
void purge(Cmd& c);

void renameCmd(Cmd& c);

// Constraint states (Constraints.cpp).
bool isNotNullCondition(const std::string& condition, const std::vector<std::string>& columns);
// Checks the rows of a constraint just stored (enabled, on a table that may hold rows).
void validateNewConstraint(Cmd& c, const std::string& owner, const std::string& name, bool validate,
                           size_t at);
void refreshNullability(SessionCore& s, const std::string& owner, const std::string& table);
// An index of the table whose leading columns are exactly the key's columns (in any order):
// a key enabled on such a table uses it instead of creating its own. Empty when there is none.
std::string indexCoveringKey(SessionCore& s, const std::string& owner, const std::string& table,
                             const std::vector<std::string>& columns);
// The unique keys of several columns also refuse rows whose non-null parts repeat.
void createNullKeyIndexes(SessionCore& s, const std::string& owner, const std::string& table);
void createUniqueIndexNullKey(SessionCore& s, const std::string& owner, const std::string& index,
                              const std::string& tablePhys, const std::vector<std::string>& exprs,
                              const std::vector<std::string>& columns);
void dropIndexPhysical(SessionCore& s, const std::string& owner, const std::string& index);
void alterConstraintState(Cmd& c, const ObjectRef& r);
void modifyConstraintState(Cmd& c, const ObjectRef& r);
// A size in bytes: n, or n followed by K, M, G or T (attached to the number or as the next
// word without a blank); code and what are the error when no number stands there.
int64_t sizeWithUnit(Cmd& c, int code, const char* what);

} // namespace zelvar::embedded::ddl
