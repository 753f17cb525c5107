// DDL and the other commands: CREATE/ALTER/DROP of schema objects and users,
// TRUNCATE, RENAME, COMMENT, GRANT/REVOKE, ANALYZE, ALTER SESSION. The catalog
// tables are kept in step inside the same SQLite transaction as the change itself.

#include "PasswordHash.h"
#include "Translator.h"

#include <algorithm>

namespace zelvar::embedded {

namespace {

using Toks = std::vector<Token>;

// Parse state that the command handlers share. i is the next unread token and end is one past the
// last token that may be read, so a handler works by moving i forward and calling error when the
// grammar does not fit. The session, the text and the tokens are held by reference, so all three
// must outlive the Cmd, also for the nested ones that the handlers build from other text.
struct Cmd {
    SessionCore& s;
    const std::string& sql;
    const Toks& t;
    Translator tr;
    size_t i = 0;
    // createTable and alterTable lower end for a while to the closing parenthesis of a list, so
    // that the helpers cannot run past it, and put the old value back before they read on.
    size_t end;
    // May be null, as may info. The nested Cmd objects pass null for both, so a handler has to
    // test each pointer before it writes a warning through it.
    bool* withInfo;
    OraError* info;

    Cmd(SessionCore& session, const std::string& text, const Toks& tokens, bool* wi, OraError* inf)
        : s(session), sql(text), t(tokens), tr(session, text, tokens, {}), end(endIndex(tokens)),
          withInfo(wi), info(inf)
    {
        // Trailing semicolons do not count as part of the command: "DROP TABLE T;" and "DROP TABLE
        // T;;" both end after T. A text of semicolons only gets end 0, which executeCommand
        // refuses with ORA-00900.
        while (end > 0 && t[end - 1].is(";"))
            --end;
    }

    // at is an index into the token list, not a character offset. Because this never returns,
    // callers may use the values they have just checked without an else branch.
    [[noreturn]] void error(int code, const std::string& text, size_t at) const { tr.error(code, text, at); }
    // Looks at the current token without consuming it and answers false at end. While end is
    // lowered to a closing parenthesis, a test for ")" at that place is therefore false as well,
    // and the list loops stop on the index instead.
    bool is(const char* w) const { return i < end && t[i].is(w); }
    bool accept(const char* w)
    {
        // The cursor moves only on a match, so calls can be chained with else-if or || and a
        // failed one leaves the position for the next.
        if (!is(w)) return false;
        ++i;
        return true;
    }
    void expect(const char* w, int code = 905, const char* text = "ORA-00905: missing keyword")
    {
        if (!accept(w)) error(code, text, i);
    }
    // Takes one identifier and returns its text. The caller passes the message and code that fit
    // the place, since a missing name means a different ORA error for a table, a column or a
    // datatype.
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
        // The dot is consumed only when a name follows it. HR.EMP gives {HR, EMP} and a lone EMP
        // gives {s.schema, EMP}; with a dot that has no name after it the cursor stays on the dot,
        // and the caller's next check meets it.
        if (is(".") && i + 1 < end && t[i + 1].isName()) {
            ++i;
            return {a, name(what, code)};
        }
        return {s.schema, a};
    }
    // Decides whether the session may create or drop in the schema owner. The comparison uses the
    // logged-on user and not the current schema, so after ALTER SESSION SET CURRENT_SCHEMA an
    // unqualified name can still be refused here.
    void checkOwner(const std::string& owner, size_t at)
    {
        // The privilege test runs before the lookup, so a user without DBA rights gets ORA-01031
        // for any other schema, whether or not that user exists.
        if (owner != s.user && !s.isDba) error(1031, "ORA-01031: insufficient privileges", at);
        // PUBLIC passes without a lookup in SYS.USER$, since it is an owner name for public
        // synonyms and not a user account.
        if (owner == "PUBLIC") return;
        auto rows = queryRows(s, "SELECT 1 FROM \"SYS.USER$\" WHERE USERNAME=?1", {Value::text(owner)});
        if (rows.empty()) error(1918, "ORA-01918: user '" + owner + "' does not exist", at);
    }
    // Returns the source text of the tokens b up to but not including e. It runs from the start of
    // the first token to the end of the last one's raw spelling, so the spacing in between stays
    // as written, and an empty range gives an empty string.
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

// One name can return several rows, for instance a PACKAGE with its PACKAGE BODY, or a table and
// an index called the same. Callers must go through the types and not look at the first row only.
std::vector<Row> objectRows(SessionCore& s, const std::string& owner, const std::string& name)
{
    return queryRows(s, "SELECT TYPE, \"OBJ#\" FROM \"SYS.OBJ$\" WHERE OWNER=?1 AND NAME=?2",
                     {Value::text(owner), Value::text(name)});
}

// The listed types may carry the name of another object in the same schema: an index EMP can stand
// beside a table EMP, and a package body has the name of its package. All other types compete for
// one set of names.
bool sharesNamespace(const std::string& type)
{
    return type != "INDEX" && type != "PACKAGE BODY" && type != "TYPE BODY" && type != "TRIGGER" &&
           type != "LOB";
}

// Writes only the catalog row; creating the SQLite object is up to the caller. CREATED and
// LAST_DDL are both bound to ?5, so a new object has the same time in both. OBJ# is not in the
// column list and is left to the table to fill.
void addObject(SessionCore& s, const std::string& owner, const std::string& name, const std::string& type,
               const std::string& status = "VALID", const std::string& temporary = "N")
{
    std::string now = nowText();
    execArgs(s,
             "INSERT INTO \"SYS.OBJ$\"(OWNER, NAME, TYPE, STATUS, CREATED, LAST_DDL, TEMPORARY) "
             "VALUES(?1,?2,?3,?4,?5,?5,?6)",
             {Value::text(owner), Value::text(name), Value::text(type), Value::text(status), Value::text(now),
              Value::text(temporary)});
}

// Matches on owner and name without the type, so all rows of that name get the new LAST_DDL.
void touchObject(SessionCore& s, const std::string& owner, const std::string& name)
{
    execArgs(s, "UPDATE \"SYS.OBJ$\" SET LAST_DDL=?3 WHERE OWNER=?1 AND NAME=?2",
             {Value::text(owner), Value::text(name), Value::text(nowText())});
}

// Fails with ORA-00955 when the name is taken in the shared namespace.
void checkFree(Cmd& c, const std::string& owner, const std::string& name, size_t at,
               const std::string& replaceType = {})
{
    for (const Row& r : objectRows(c.s, owner, name)) {
        std::string type = r.str(0);
        if (!sharesNamespace(type)) continue;
        // With OR REPLACE the caller names the type that may be overwritten. A view X then passes
        // over an existing view X, while a table X still raises ORA-00955.
        if (!replaceType.empty() && type == replaceType) continue;
        c.error(955, "ORA-00955: name is already used by an existing object", at);
    }
}

// Makes a system name for an unnamed constraint. The highest OBJ# plus the number of constraints
// is only a first guess; the loop counts up until the name is free. With 1200 and 34 the guess is
// 1234, so SYS_C0001234 is tried first and SYS_C0001235 next.
std::string generatedName(SessionCore& s)
{
    auto rows = queryRows(
        s, "SELECT COALESCE(MAX(\"OBJ#\"), 0) + (SELECT COUNT(*) FROM \"SYS.CON$\") FROM \"SYS.OBJ$\"");
    int64_t n = rows.empty() ? 1 : rows[0].num(0);
    for (;;) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "SYS_C%07lld", static_cast<long long>(n));
        // Indexes are searched as well as constraints, because an enabled key gives its index the
        // same name. The owner is not part of the test, so a generated name is unused in every
        // schema.
        auto used = queryRows(s,
                              "SELECT 1 FROM \"SYS.CON$\" WHERE CONSTRAINT_NAME=?1 UNION ALL SELECT 1 FROM "
                              "\"SYS.IND$\" WHERE INDEX_NAME=?1",
                              {Value::text(buf)});
        if (used.empty()) return buf;
        ++n;
    }
}

// ---------------------------------------------------------------- column types

struct ColType {
    std::string dataType; // catalog DATA_TYPE
    std::string decl;     // SQLite declared type
    // A null Value means the attribute was not given. physicalTableSql depends on this: NUMBER
    // with both precision and scale null is a plain NUMBER, while a null precision beside a scale
    // is an integer type.
    Value length, precision, scale;
    // Set for the character types only; the other types leave it at 0.
    int64_t charLength = 0;
};

// Reads a datatype at the cursor and leaves the cursor behind it. The words are first reduced to
// one type name, then the arguments in parentheses are collected, and the chain of branches fills
// in the catalog values. The order matters, since the arguments stand after the last word of the
// name.
ColType parseType(Cmd& c)
{
    ColType ct;
    size_t at = c.i;
    std::string w = c.name("ORA-00902: invalid datatype", 902);
    // Collects just the numbers and "*" between the parentheses. VARCHAR2(20 CHAR) therefore gives
    // one argument, 20, and the word CHAR has no effect. Without parentheses nothing is consumed
    // and the list stays empty.
    auto args = [&](std::vector<std::string>& out) {
        if (!c.is("(")) return;
        size_t m = c.tr.matching(c.i);
        for (size_t k = c.i + 1; k < m; ++k)
            if (c.t[k].kind == Token::Number || c.t[k].is("*")) out.push_back(c.t[k].text);
        c.i = m + 1;
    };
    std::vector<std::string> a;
    // The two-word names must be joined before the branches run. Otherwise LONG would match by
    // itself and RAW would be left over as an unexpected token.
    if (w == "LONG" && c.is("RAW")) {
        ++c.i;
        w = "LONG RAW";
    }
    // DOUBLE PRECISION has no argument of its own, so as FLOAT it gets the default precision of
    // 126 further down.
    if (w == "DOUBLE" && c.is("PRECISION")) {
        ++c.i;
        w = "FLOAT";
    }
    // CHARACTER VARYING(30) and CHAR VARYING(30) are handled as VARCHAR2(30). The length is read
    // only after this step, because it follows the second word.
    if ((w == "CHARACTER" || w == "CHAR" || w == "NATIONAL") && c.is("VARYING")) {
        ++c.i;
        w = "VARCHAR2";
    }
    args(a);
    // Argument k as a number, or the default d when it is absent or written as "*".
    auto num = [&](size_t k, int64_t d) {
        return k < a.size() && a[k] != "*" ? std::atoll(a[k].c_str()) : d;
    };
    if (w == "VARCHAR2" || w == "VARCHAR" || w == "NVARCHAR2") {
        // A variable-length character type has no default length, so VARCHAR2 without parentheses
        // is an error, whereas CHAR falls back to length 1.
        if (a.empty()) c.error(906, "ORA-00906: missing left parenthesis", c.i);
        std::string base = w == "NVARCHAR2" ? "NVARCHAR2" : "VARCHAR2";
        int64_t n = num(0, 1);
        if (n < 1 || n > 4000) c.error(910, "ORA-00910: specified length too long for its datatype", at);
        // length counts bytes and charLength characters, and a national character takes two bytes
        // here: NVARCHAR2(10) gets length 20 and charLength 10, while VARCHAR2(10) gets 10 for
        // both.
        ct = {
            base, base + "(" + std::to_string(n) + ")", Value::integer(w == "NVARCHAR2" ? n * 2 : n), {}, {},
            n};
    } else if (w == "CHAR" || w == "NCHAR" || w == "CHARACTER") {
        std::string base = w == "NCHAR" ? "NCHAR" : "CHAR";
        int64_t n = num(0, 1);
        if (n < 1 || n > 2000) c.error(910, "ORA-00910: specified length too long for its datatype", at);
        ct = {base, base + "(" + std::to_string(n) + ")", Value::integer(n), {}, {}, n};
    } else if (w == "NUMBER" || w == "NUMERIC" || w == "DECIMAL" || w == "DEC") {
        ct.dataType = "NUMBER";
        ct.length = Value::integer(22);
        if (a.empty())
            ct.decl = "NUMBER";
        else {
            int64_t p = num(0, 38), sc = num(1, 0);
            // NUMBER(10,2) stores precision 10 and scale 2, and NUMBER(10) stores scale 0. With
            // "*" the precision stays null although the scale is stored, and the range check does
            // not apply.
            if (a[0] != "*") {
                if (p < 1 || p > 38)
                    c.error(1727, "ORA-01727: numeric precision specifier is out of range (1 to 38)", at);
                ct.precision = Value::integer(p);
            }
            ct.scale = Value::integer(sc);
            ct.decl = "NUMBER(" + std::to_string(p) + "," + std::to_string(sc) + ")";
        }
    } else if (w == "INTEGER" || w == "INT" || w == "SMALLINT") {
        // INTEGER, INT and SMALLINT are stored as NUMBER with scale 0 and no precision.
        // physicalTableSql turns that pair back into NUMBER(38).
        ct = {"NUMBER", "NUMBER(38)", Value::integer(22), {}, Value::integer(0), 0};
    } else if (w == "FLOAT" || w == "REAL") {
        int64_t p = num(0, w == "REAL" ? 63 : 126);
        ct = {"FLOAT", "FLOAT(" + std::to_string(p) + ")", Value::integer(22), Value::integer(p), {}, 0};
    } else if (w == "DATE") {
        ct = {"DATE", "DATE", Value::integer(7), {}, {}, 0};
    } else if (w == "TIMESTAMP") {
        // The fractional precision goes into the type name and also into scale. TIMESTAMP(3) WITH
        // TIME ZONE keeps that whole text as its data type, with scale 3 and length 13; without a
        // zone the length is 11. A missing precision counts as 6.
        int64_t p = num(0, 6);
        std::string suffix;
        if (c.accept("WITH")) {
            bool local = c.accept("LOCAL");
            c.expect("TIME");
            c.expect("ZONE");
            suffix = local ? " WITH LOCAL TIME ZONE" : " WITH TIME ZONE";
        }
        ct = {"TIMESTAMP(" + std::to_string(p) + ")" + suffix,
              "TIMESTAMP(" + std::to_string(p) + ")",
              Value::integer(suffix.empty() ? 11 : 13),
              {},
              Value::integer(p),
              0};
    } else if (w == "CLOB" || w == "NCLOB" || w == "BLOB") {
        ct = {w, w, Value::integer(4000), {}, {}, 0};
    } else if (w == "LONG") {
        // SQLite gives a column text affinity when its declared type contains TEXT, which LONG
        // alone would not do. Code that reads declared types back has to turn LONGTEXT into LONG
        // again, since this function does not know the word.
        ct = {"LONG", "LONGTEXT", Value::integer(0), {}, {}, 0};
    } else if (w == "LONG RAW") {
        ct = {"LONG RAW", "LONG RAW", Value::integer(0), {}, {}, 0};
    } else if (w == "RAW") {
        int64_t n = num(0, 1);
        if (a.empty()) c.error(906, "ORA-00906: missing left parenthesis", c.i);
        ct = {"RAW", "RAW(" + std::to_string(n) + ")", Value::integer(n), {}, {}, 0};
    } else if (w == "ROWID" || w == "UROWID") {
        ct = {w, "ROWID", Value::integer(w == "ROWID" ? 10 : num(0, 4000)), {}, {}, 0};
    } else if (w == "BINARY_FLOAT" || w == "BINARY_DOUBLE") {
        ct = {w, w, Value::integer(w == "BINARY_FLOAT" ? 4 : 8), {}, {}, 0};
    } else if (w == "XMLTYPE") {
        ct = {"XMLTYPE", "CLOB", Value::integer(2000), {}, {}, 0};
    } else
        c.error(902, "ORA-00902: invalid datatype", at);
    return ct;
}

// ---------------------------------------------------------------- tables

struct ConsDef {
    // Empty when the statement gives no name; storeConstraint then makes one up and sets
    // generated.
    std::string name;
    bool generated = false;
    // columnConstraints also uses 'N' for NOT NULL. That value is only a marker between parser and
    // caller: it must go through notNullConstraint, which stores it as type C, and must not reach
    // storeConstraint.
    char type = 'C'; // P U R C
    std::vector<std::string> columns;
    std::string condition;      // CHECK text as written
    std::string rOwner, rTable; // R
    // Empty when REFERENCES names just the table; storeConstraint then takes the primary key of
    // that table.
    std::vector<std::string> rColumns;
    std::string deleteRule = "NO ACTION";
    bool enabled = true;
    // Token index where the constraint starts, kept so that errors found later, while storing, can
    // still point into the statement.
    size_t at = 0;
};

// Reads a parenthesised list such as (A, B) into {A, B} and moves behind the closing parenthesis.
// Tokens that are not names are passed over, so the commas are not checked, and () gives an empty
// list.
std::vector<std::string> nameList(Cmd& c)
{
    std::vector<std::string> out;
    if (!c.is("(")) c.error(906, "ORA-00906: missing left parenthesis", c.i);
    size_t m = c.tr.matching(c.i);
    for (size_t k = c.i + 1; k < m; ++k)
        if (c.t[k].isName()) out.push_back(c.t[k].text);
    c.i = m + 1;
    return out;
}

void skipClause(Cmd& c)
{
    // USING INDEX ..., ENABLE/DISABLE, VALIDATE, DEFERRABLE ...: skip up to the next comma of the level
    while (c.i < c.end && !c.is(",") && !c.is(")")) {
        if (c.is("(")) c.i = c.tr.matching(c.i);
        ++c.i;
    }
}

// Reads the state words after a constraint.
void constraintState(Cmd& c, ConsDef& d)
{
    // Accepts the state words in any order until one does not fit. Only ENABLE and DISABLE change
    // the definition, and the last of them wins; the others are consumed so that they do not end
    // up as errors in the caller. INITIALLY is taken alone, because IMMEDIATE or DEFERRED after it
    // is accepted in the next round.
    for (;;) {
        if (c.accept("ENABLE"))
            d.enabled = true;
        else if (c.accept("DISABLE"))
            d.enabled = false;
        else if (c.accept("VALIDATE") || c.accept("NOVALIDATE") || c.accept("RELY") || c.accept("NORELY") ||
                 c.accept("DEFERRABLE") || c.accept("IMMEDIATE") || c.accept("DEFERRED")) {
        } else if (c.is("NOT") && c.t[c.i + 1].is("DEFERRABLE"))
            c.i += 2;
        else if (c.is("INITIALLY"))
            ++c.i;
        else if (c.is("USING") && c.t[c.i + 1].is("INDEX")) {
            c.i += 2;
            if (c.is("(")) c.i = c.tr.matching(c.i) + 1;
            // Skips an index name and storage options up to the next comma or a word that can
            // continue the column definition. In PRIMARY KEY USING INDEX TABLESPACE X DISABLE the
            // skipping stops at DISABLE, which the outer loop then reads as the state.
            while (c.i < c.end && !c.is(",") && !c.is(")") && !c.is("ENABLE") && !c.is("DISABLE") &&
                   !c.is("CONSTRAINT") && !c.is("NOT") && !c.is("CHECK") && !c.is("UNIQUE") &&
                   !c.is("PRIMARY") && !c.is("REFERENCES")) {
                // Jumps over a nested group as a whole, so that a comma or a keyword inside
                // something like STORAGE (...) does not end the clause.
                if (c.is("(")) c.i = c.tr.matching(c.i);
                ++c.i;
            }
        } else
            break;
    }
}

// Reads what follows the word REFERENCES: the parent table, an optional column list and an
// optional ON DELETE rule. The caller has already consumed REFERENCES itself.
void referencesClause(Cmd& c, ConsDef& d)
{
    size_t at = c.i;
    auto [o, n] = c.qualified();
    ObjectRef r = c.tr.resolveName(&o, n, at, "REFERENCES");
    if (r.type != "TABLE") c.error(942, "ORA-00942: table or view does not exist", at);
    // The owner and name come from the resolved reference and not from the words in the statement,
    // because storeConstraint looks them up directly in SYS.CON$.
    d.rOwner = r.owner;
    d.rTable = r.name;
    if (c.is("(")) d.rColumns = nameList(c);
    // Only CASCADE and SET NULL can follow ON DELETE. Without the clause the rule stays NO ACTION.
    if (c.accept("ON")) {
        c.expect("DELETE");
        if (c.accept("CASCADE"))
            d.deleteRule = "CASCADE";
        else {
            c.expect("SET");
            c.expect("NULL");
            d.deleteRule = "SET NULL";
        }
    }
}

// Parses a constraint that stands by itself in a table definition or after ALTER TABLE ADD.
// Nothing is written here; the caller passes the result to storeConstraint once the columns are in
// the catalog.
ConsDef tableConstraint(Cmd& c)
{
    ConsDef d;
    d.at = c.i;
    if (c.accept("CONSTRAINT")) d.name = c.name("ORA-02250: missing or invalid constraint name", 2250);
    if (c.accept("PRIMARY")) {
        c.expect("KEY");
        d.type = 'P';
        d.columns = nameList(c);
    } else if (c.accept("UNIQUE")) {
        d.type = 'U';
        d.columns = nameList(c);
    } else if (c.accept("FOREIGN")) {
        c.expect("KEY");
        d.type = 'R';
        d.columns = nameList(c);
        c.expect("REFERENCES");
        referencesClause(c, d);
    } else if (c.accept("CHECK")) {
        d.type = 'C';
        if (!c.is("(")) c.error(906, "ORA-00906: missing left parenthesis", c.i);
        size_t m = c.tr.matching(c.i);
        // The condition is kept in the wording of the statement, without the outer parentheses. It
        // is translated to SQLite anew each time physicalTableSql builds the table. No columns are
        // collected for a CHECK, so it gets no rows in SYS.CCOL$.
        d.condition = c.textBetween(c.i + 1, m);
        c.i = m + 1;
    } else
        c.error(2253, "ORA-02253: constraint specification not allowed here", c.i);
    constraintState(c, d);
    return d;
}

struct ColDef {
    std::string name;
    ColType type;
    // An empty string means there is no default, and insertColumn stores it as NULL.
    std::string defaultText; // as written
    bool notNull = false;
    size_t at = 0;
};

// A condition written in Oracle SQL as SQLite SQL (for CHECK and defaults).
std::string translateFragment(SessionCore& s, const std::string& text)
{
    // The fragment gets its own tokens and its own Translator, since token positions refer to the
    // text they were made from and cannot be mixed with those of the running command. Index
    // expressions go through here too.
    Toks toks = tokenize(text);
    Translator tr(s, text, toks, {});
    return tr.expr(0, endIndex(toks));
}

// The SQLite CREATE TABLE for a table from its catalog rows.
std::string physicalTableSql(SessionCore& s, const std::string& owner, const std::string& name,
                             const std::string& phys)
{
    // The definition is read from the catalog and not from the parsed command, so the callers must
    // have written all rows of the table first. phys is passed in because rebuildTable builds the
    // new table under a temporary name. COLUMN_ID decides the column order.
    auto cols =
        queryRows(s,
                  "SELECT COLUMN_NAME, DATA_TYPE, DATA_LENGTH, DATA_PRECISION, DATA_SCALE, NULLABLE, "
                  "DATA_DEFAULT FROM \"SYS.COL$\" WHERE OWNER=?1 AND TABLE_NAME=?2 ORDER BY COLUMN_ID",
                  {Value::text(owner), Value::text(name)});
    std::string out = "CREATE TABLE " + quoteIdent(phys) + "(";
    bool first = true;
    for (const Row& r : cols) {
        // Maps the catalog type to the declared type. TIMESTAMP(6) WITH TIME ZONE is cut behind
        // the parenthesis to TIMESTAMP(6), and UROWID and XMLTYPE become ROWID and CLOB.
        // createTable and createView later read these declarations back through parseType, so a
        // new spelling here must be understood there too.
        std::string dt = r.str(1), decl;
        if (dt == "VARCHAR2" || dt == "NVARCHAR2" || dt == "CHAR" || dt == "NCHAR")
            decl = dt + "(" + std::to_string(r.num(2)) + ")";
        else if (dt == "NUMBER") {
            // Both values null means plain NUMBER. A null precision with a scale, as INTEGER
            // stores it, becomes NUMBER(38), and precision 10 with scale 2 becomes NUMBER(10,2).
            if (r.v[3].isNull() && r.v[4].isNull())
                decl = "NUMBER";
            else if (r.v[3].isNull())
                decl = "NUMBER(38)";
            else
                decl = "NUMBER(" + std::to_string(r.num(3)) + "," + std::to_string(r.num(4)) + ")";
        } else if (dt == "FLOAT")
            decl = "FLOAT(" + std::to_string(r.num(3)) + ")";
        else if (dt == "RAW")
            decl = "RAW(" + std::to_string(r.num(2)) + ")";
        else if (dt == "LONG")
            decl = "LONGTEXT";
        else if (dt.rfind("TIMESTAMP", 0) == 0)
            decl = dt.substr(0, dt.find(')') + 1);
        else if (dt == "UROWID")
            decl = "ROWID";
        else if (dt == "XMLTYPE")
            decl = "CLOB";
        else
            decl = dt;
        out += (first ? "" : ", ") + quoteIdent(r.str(0)) + " " + decl;
        first = false;
        // NOT NULL follows the NULLABLE flag of the column. The matching constraint row is only
        // the catalog's view of the same fact, so both have to be changed together.
        if (r.str(5) == "N") out += " NOT NULL";
        std::string def = r.str(6);
        if (!def.empty()) {
            std::string tdef = translateFragment(s, def);
            // SQLite accepts an expression as a default only inside parentheses. A default that
            // translates to nothing or to NULL is left out, as a column without a default gives
            // NULL anyway.
            if (!tdef.empty() && tdef != "NULL") out += " DEFAULT (" + tdef + ")";
        }
    }
    // Only enabled constraints become part of the SQLite table; a disabled one exists in the
    // catalog alone, and that is why changing the status needs a rebuild. The generated "IS NOT
    // NULL" checks are filtered out because the column definition already enforces them, while one
    // with a user's name is also written as a CHECK.
    auto cons = queryRows(
        s,
        "SELECT CONSTRAINT_NAME, CONSTRAINT_TYPE, SEARCH_CONDITION, R_OWNER, R_CONSTRAINT_NAME, "
        "DELETE_RULE FROM \"SYS.CON$\" WHERE OWNER=?1 AND TABLE_NAME=?2 AND STATUS='ENABLED' AND "
        "NOT (CONSTRAINT_TYPE='C' AND GENERATED='GENERATED NAME' AND SEARCH_CONDITION LIKE '% IS NOT NULL')",
        {Value::text(owner), Value::text(name)});
    // Lists the columns of a constraint in key order. For a foreign key it is called twice, for
    // the child and the parent columns, and POSITION is what pairs them correctly.
    auto colsOf = [&](const std::string& o, const std::string& cn) {
        auto rows = queryRows(
            s,
            "SELECT COLUMN_NAME FROM \"SYS.CCOL$\" WHERE OWNER=?1 AND CONSTRAINT_NAME=?2 ORDER BY POSITION",
            {Value::text(o), Value::text(cn)});
        std::string list;
        for (const Row& r : rows)
            list += (list.empty() ? "" : ", ") + quoteIdent(r.str(0));
        return list;
    };
    for (const Row& r : cons) {
        std::string cn = r.str(0), type = r.str(1);
        // The owner goes into the physical name, so PK_EMP of HR is called HR.PK_EMP inside
        // SQLite.
        out += ", CONSTRAINT " + quoteIdent(owner + "." + cn) + " ";
        if (type == "P")
            out += "PRIMARY KEY (" + colsOf(owner, cn) + ")";
        else if (type == "U")
            out += "UNIQUE (" + colsOf(owner, cn) + ")";
        else if (type == "C")
            out += "CHECK (" + translateFragment(s, r.str(2)) + ")";
        else if (type == "R") {
            // The catalog links a foreign key to the parent's key constraint and not to the table.
            // The table name is therefore looked up through that constraint, and its columns with
            // colsOf.
            auto parent =
                queryRows(s, "SELECT TABLE_NAME FROM \"SYS.CON$\" WHERE OWNER=?1 AND CONSTRAINT_NAME=?2",
                          {Value::text(r.str(3)), Value::text(r.str(4))});
            if (parent.empty()) continue;
            out += "FOREIGN KEY (" + colsOf(owner, cn) + ") REFERENCES " +
                   quoteIdent(physName(r.str(3), parent[0].str(0))) + "(" + colsOf(r.str(3), r.str(4)) + ")";
            // NO ACTION needs no text, since it is what SQLite does without an ON DELETE clause.
            if (r.str(5) == "CASCADE")
                out += " ON DELETE CASCADE";
            else if (r.str(5) == "SET NULL")
                out += " ON DELETE SET NULL";
        }
    }
    return out + ")";
}

// Creates the SQLite index from its rows in SYS.IND$ and SYS.ICOL$, which must be there before the
// call.
void createIndexPhysical(SessionCore& s, const std::string& owner, const std::string& index)
{
    auto ind = queryRows(s,
                         "SELECT TABLE_OWNER, TABLE_NAME, UNIQUENESS, STATUS FROM \"SYS.IND$\" WHERE "
                         "OWNER=?1 AND INDEX_NAME=?2",
                         {Value::text(owner), Value::text(index)});
    // An index that is not in the catalog or is marked UNUSABLE is passed over without an error,
    // so rebuildTable may call this for each index it finds.
    if (ind.empty() || ind[0].str(3) == "UNUSABLE") return;
    auto cols = queryRows(
        s,
        "SELECT COLUMN_NAME, DESCEND, COLUMN_EXPRESSION FROM \"SYS.ICOL$\" WHERE INDEX_OWNER=?1 AND "
        "INDEX_NAME=?2 ORDER BY COLUMN_POSITION",
        {Value::text(owner), Value::text(index)});
    std::string list;
    for (const Row& r : cols) {
        // A plain column has no expression and is quoted by name. For a function-based entry the
        // stored Oracle text is translated, and the generated column name is not used.
        std::string e = r.str(2).empty() ? quoteIdent(r.str(0)) : translateFragment(s, r.str(2));
        list += (list.empty() ? "" : ", ") + e + (r.str(1) == "DESC" ? " DESC" : "");
    }
    s.exec(std::string("CREATE ") + (ind[0].str(2) == "UNIQUE" ? "UNIQUE " : "") + "INDEX " +
           quoteIdent(physName(owner, index)) + " ON " + quoteIdent(physName(ind[0].str(0), ind[0].str(1))) +
           "(" + list + ")");
}

// Recreates the SQLite table of a table from the catalog, keeping rows and rowids.
void rebuildTable(SessionCore& s, const std::string& owner, const std::string& name,
                  const std::vector<std::pair<std::string, std::string>>& columnMap = {})
{
    // SQLite cannot add or drop a constraint or change a column type in place, so the table is
    // built anew: create it from the catalog under a temporary name, copy the rows, drop the old
    // one and rename. Callers change the catalog first and call this last. Rows that break the new
    // definition make the copy fail, and the exception goes on to the caller.
    std::string phys = physName(owner, name);
    std::string tmp = phys + "$REBUILD";
    s.exec("PRAGMA foreign_keys=OFF");
    try {
        s.exec(physicalTableSql(s, owner, name, tmp));
        auto cols = queryRows(
            s, "SELECT COLUMN_NAME FROM \"SYS.COL$\" WHERE OWNER=?1 AND TABLE_NAME=?2 ORDER BY COLUMN_ID",
            {Value::text(owner), Value::text(name)});
        // only columns that exist in the old table are copied
        auto old = queryRows(s, "SELECT name FROM pragma_table_info(?1)", {Value::text(phys)});
        std::set<std::string> oldCols;
        for (const Row& r : old)
            oldCols.insert(r.str(0));
        // ROWID is copied explicitly as the first column, because otherwise SQLite would be free
        // to number the rows anew.
        std::string dst = "ROWID", src = "ROWID";
        for (const Row& r : cols) {
            std::string c = r.str(0), from = c;
            for (auto& [o, n] : columnMap)
                if (n == c) from = o;
            // A column that ALTER TABLE has just added is not in the old table. Left out of both
            // lists, it gets its default or NULL in each copied row, so a new NOT NULL column
            // without a default fails as soon as the table has rows.
            if (!oldCols.count(from)) continue;
            dst += ", " + quoteIdent(c);
            src += ", " + quoteIdent(from);
        }
        // For a table with A and B to which C is added, this reads INSERT INTO new(ROWID, "A",
        // "B") SELECT ROWID, "A", "B" FROM old.
        s.exec("INSERT INTO " + quoteIdent(tmp) + "(" + dst + ") SELECT " + src + " FROM " +
               quoteIdent(phys));
        // The old table must go before the rename, because the new one takes over its name. Its
        // SQLite indexes disappear with it, which is why they are created again below.
        s.exec("DROP TABLE " + quoteIdent(phys));
        s.exec("ALTER TABLE " + quoteIdent(tmp) + " RENAME TO " + quoteIdent(phys));
        // Indexes named like a constraint of this table are left out. The PRIMARY KEY and UNIQUE
        // clauses of the new table already bring their own index, and a second one would be
        // redundant.
        auto idx =
            queryRows(s,
                      "SELECT OWNER, INDEX_NAME FROM \"SYS.IND$\" WHERE TABLE_OWNER=?1 AND TABLE_NAME=?2 AND "
                      "INDEX_NAME NOT IN (SELECT CONSTRAINT_NAME FROM \"SYS.CON$\" WHERE OWNER=?1 AND "
                      "TABLE_NAME=?2)",
                      {Value::text(owner), Value::text(name)});
        for (const Row& r : idx)
            createIndexPhysical(s, r.str(0), r.str(1));
    } catch (...) {
        s.exec("PRAGMA foreign_keys=ON");
        throw;
    }
    s.exec("PRAGMA foreign_keys=ON");
}

// Adds one row to SYS.COL$. id is the column position counted from 1. The SQLite table is not
// touched, so a build or rebuild has to follow.
void insertColumn(SessionCore& s, const std::string& owner, const std::string& table, int id,
                  const ColDef& col)
{
    execArgs(s,
             "INSERT INTO \"SYS.COL$\"(OWNER, TABLE_NAME, COLUMN_ID, COLUMN_NAME, DATA_TYPE, DATA_LENGTH, "
             "DATA_PRECISION, DATA_SCALE, NULLABLE, DATA_DEFAULT, CHAR_LENGTH) "
             "VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11)",
             {Value::text(owner), Value::text(table), Value::integer(id), Value::text(col.name),
              Value::text(col.type.dataType), col.type.length, col.type.precision, col.type.scale,
              Value::text(col.notNull ? "N" : "Y"),
              col.defaultText.empty() ? Value() : Value::text(col.defaultText),
              Value::integer(col.type.charLength)});
}

// Stores a constraint (and the index of a key) in the catalog.
void storeConstraint(Cmd& c, const std::string& owner, const std::string& table, ConsDef d)
{
    // Only the catalog is changed here; the caller builds or rebuilds the table afterwards. The
    // columns must already be in SYS.COL$, so insertColumn comes first. d is taken by value
    // because a missing name is filled in.
    SessionCore& s = c.s;
    if (d.name.empty()) {
        d.name = generatedName(s);
        d.generated = true;
    } else {
        // A constraint name has to be free within its owner. Generated names skip this test, since
        // generatedName has already looked for a free one.
        auto used = queryRows(s, "SELECT 1 FROM \"SYS.CON$\" WHERE OWNER=?1 AND CONSTRAINT_NAME=?2",
                              {Value::text(owner), Value::text(d.name)});
        if (!used.empty()) c.error(2264, "ORA-02264: name already used by an existing constraint", d.at);
    }
    // the columns must exist
    for (const auto& col : d.columns) {
        auto rows =
            queryRows(s, "SELECT 1 FROM \"SYS.COL$\" WHERE OWNER=?1 AND TABLE_NAME=?2 AND COLUMN_NAME=?3",
                      {Value::text(owner), Value::text(table), Value::text(col)});
        if (rows.empty()) c.error(904, "ORA-00904: \"" + col + "\": invalid identifier", d.at);
    }
    std::string rName;
    if (d.type == 'R') {
        if (d.rColumns.empty()) {
            // REFERENCES PARENT without columns means the parent's primary key, so a unique key
            // alone is not enough.
            auto pk =
                queryRows(s,
                          "SELECT CONSTRAINT_NAME FROM \"SYS.CON$\" WHERE OWNER=?1 AND TABLE_NAME=?2 AND "
                          "CONSTRAINT_TYPE='P'",
                          {Value::text(d.rOwner), Value::text(d.rTable)});
            if (pk.empty()) c.error(2268, "ORA-02268: referenced table does not have a primary key", d.at);
            rName = pk[0].str(0);
        } else {
            // The wanted columns are joined with commas and compared with the columns of each key
            // in POSITION order. REFERENCES P (A, B) thus finds a key on A,B but not one on B,A.
            std::string want;
            for (auto& x : d.rColumns)
                want += (want.empty() ? "" : ",") + x;
            auto keys = queryRows(
                s,
                "SELECT C.CONSTRAINT_NAME FROM \"SYS.CON$\" C WHERE C.OWNER=?1 AND C.TABLE_NAME=?2 AND "
                "C.CONSTRAINT_TYPE IN ('P','U') AND (SELECT group_concat(COLUMN_NAME, ',') FROM (SELECT "
                "COLUMN_NAME FROM \"SYS.CCOL$\" K WHERE K.OWNER=C.OWNER AND "
                "K.CONSTRAINT_NAME=C.CONSTRAINT_NAME ORDER BY POSITION)) = ?3",
                {Value::text(d.rOwner), Value::text(d.rTable), Value::text(want)});
            if (keys.empty())
                c.error(2270, "ORA-02270: no matching unique or primary key for this column-list", d.at);
            rName = keys[0].str(0);
        }
    }
    std::string cond = d.condition;
    // The optional columns depend on the type: the R_ columns and DELETE_RULE are filled for
    // foreign keys only, and INDEX_NAME only for primary and unique keys, where it equals the
    // constraint name.
    execArgs(s,
             "INSERT INTO \"SYS.CON$\"(OWNER, CONSTRAINT_NAME, CONSTRAINT_TYPE, TABLE_NAME, "
             "SEARCH_CONDITION, R_OWNER, "
             "R_CONSTRAINT_NAME, DELETE_RULE, STATUS, GENERATED, INDEX_NAME, LAST_CHANGE) "
             "VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12)",
             {Value::text(owner), Value::text(d.name), Value::text(std::string(1, d.type)),
              Value::text(table), cond.empty() ? Value() : Value::text(cond),
              d.type == 'R' ? Value::text(d.rOwner) : Value(), d.type == 'R' ? Value::text(rName) : Value(),
              d.type == 'R' ? Value::text(d.deleteRule) : Value(),
              Value::text(d.enabled ? "ENABLED" : "DISABLED"),
              Value::text(d.generated ? "GENERATED NAME" : "USER NAME"),
              (d.type == 'P' || d.type == 'U') ? Value::text(d.name) : Value(), Value::text(nowText())});
    // Positions count from 1 and fix the key order that colsOf and the column-list comparisons
    // read back. A check constraint gets NULL, as its columns have no order.
    for (size_t k = 0; k < d.columns.size(); ++k)
        execArgs(s, "INSERT INTO \"SYS.CCOL$\" VALUES(?1,?2,?3,?4,?5)",
                 {Value::text(owner), Value::text(d.name), Value::text(table), Value::text(d.columns[k]),
                  d.type == 'C' ? Value() : Value::integer(int64_t(k + 1))});
    // SQLite, unlike Oracle, allows NULL in most primary key columns. Setting NULLABLE to 'N'
    // makes physicalTableSql write NOT NULL for them, so this must happen before the table is
    // built.
    if (d.type == 'P') {
        for (auto& col : d.columns)
            execArgs(
                s, "UPDATE \"SYS.COL$\" SET NULLABLE='N' WHERE OWNER=?1 AND TABLE_NAME=?2 AND COLUMN_NAME=?3",
                {Value::text(owner), Value::text(table), Value::text(col)});
    }
    // The index of an enabled key is recorded in the catalog under the constraint's name, but no
    // CREATE INDEX runs: SQLite makes the index itself from the key clause of the table. An index
    // row that already has the name is left as it is.
    if ((d.type == 'P' || d.type == 'U') && d.enabled) {
        auto taken = queryRows(s, "SELECT 1 FROM \"SYS.IND$\" WHERE OWNER=?1 AND INDEX_NAME=?2",
                               {Value::text(owner), Value::text(d.name)});
        if (taken.empty()) {
            execArgs(s,
                     "INSERT INTO \"SYS.IND$\"(OWNER, INDEX_NAME, INDEX_TYPE, TABLE_OWNER, TABLE_NAME, "
                     "UNIQUENESS, "
                     "TABLESPACE_NAME, GENERATED) VALUES(?1,?2,'NORMAL',?1,?3,'UNIQUE','USERS',?4)",
                     {Value::text(owner), Value::text(d.name), Value::text(table),
                      Value::text(d.generated ? "Y" : "N")});
            for (size_t k = 0; k < d.columns.size(); ++k)
                execArgs(s,
                         "INSERT INTO \"SYS.ICOL$\"(INDEX_OWNER, INDEX_NAME, TABLE_OWNER, TABLE_NAME, "
                         "COLUMN_NAME, "
                         "COLUMN_POSITION) VALUES(?1,?2,?1,?3,?4,?5)",
                         {Value::text(owner), Value::text(d.name), Value::text(table),
                          Value::text(d.columns[k]), Value::integer(int64_t(k + 1))});
            addObject(s, owner, d.name, "INDEX");
        }
    }
}

// Stores NOT NULL as a check constraint with the condition "COL" IS NOT NULL. An empty name leads
// to a generated one.
void notNullConstraint(Cmd& c, const std::string& owner, const std::string& table, const std::string& col,
                       const std::string& name)
{
    ConsDef d;
    d.name = name;
    d.type = 'C';
    d.columns = {col};
    // The exact wording counts. physicalTableSql recognises the generated checks by the ending IS
    // NOT NULL, and MODIFY ... NULL in alterTable deletes the row by comparing the whole string,
    // quotes included.
    d.condition = "\"" + col + "\" IS NOT NULL";
    storeConstraint(c, owner, table, d);
}

// Reads everything that may follow a column's type, in any order, until a token does not fit.
// Constraints are returned for the caller to store, while the default text and the NOT NULL flag
// go straight into col. col.name must be set before the call, since the key constraints copy it.
std::vector<ConsDef> columnConstraints(Cmd& c, ColDef& col)
{
    std::vector<ConsDef> out;
    for (;;) {
        ConsDef d;
        d.at = c.i;
        if (c.accept("CONSTRAINT")) d.name = c.name("ORA-02250: missing or invalid constraint name", 2250);
        if (c.is("NOT") && c.t[c.i + 1].is("NULL")) {
            c.i += 2;
            col.notNull = true;
            // Marked apart from a CHECK so that the caller can supply the condition through
            // notNullConstraint. The column list stays empty here.
            d.type = 'N';
            constraintState(c, d);
            out.push_back(d);
        } else if (c.accept("NULL")) {
        } else if (c.accept("PRIMARY")) {
            c.expect("KEY");
            d.type = 'P';
            d.columns = {col.name};
            constraintState(c, d);
            out.push_back(d);
        } else if (c.accept("UNIQUE")) {
            d.type = 'U';
            d.columns = {col.name};
            constraintState(c, d);
            out.push_back(d);
        } else if (c.accept("REFERENCES")) {
            d.type = 'R';
            d.columns = {col.name};
            referencesClause(c, d);
            constraintState(c, d);
            out.push_back(d);
        } else if (c.accept("CHECK")) {
            d.type = 'C';
            size_t m = c.tr.matching(c.i);
            d.condition = c.textBetween(c.i + 1, m);
            c.i = m + 1;
            constraintState(c, d);
            out.push_back(d);
        } else if (c.accept("DEFAULT")) {
            // The default ends at a comma, a closing parenthesis or a word that starts another
            // constraint; groups in parentheses are jumped over, so the comma in NVL(1,2) does no
            // harm. DEFAULT NULL stops at once on NULL and gives an empty text, and the next round
            // then consumes the NULL.
            size_t b = c.i;
            while (c.i < c.end && !c.is(",") && !c.is(")") && !c.is("NOT") && !c.is("NULL") &&
                   !c.is("CONSTRAINT") && !c.is("PRIMARY") && !c.is("UNIQUE") && !c.is("REFERENCES") &&
                   !c.is("CHECK")) {
                if (c.is("(")) c.i = c.tr.matching(c.i);
                ++c.i;
            }
            // Oracle keeps the default text as written, up to the next clause
            size_t from = c.t[b].pos;
            // The text runs up to the start of the next token, so DEFAULT 0 NOT NULL is kept as "0
            // " with its space; only line breaks are trimmed from the end.
            size_t to = c.t[c.i].pos;
            col.defaultText = c.sql.substr(from, to - from);
            while (!col.defaultText.empty() &&
                   (col.defaultText.back() == '\r' || col.defaultText.back() == '\n'))
                col.defaultText.pop_back();
        } else if (d.name.empty() && (c.is("ENABLE") || c.is("DISABLE"))) {
            ++c.i;
        } else {
            // CONSTRAINT with a name but no constraint after it is an error; without a name the
            // unknown token simply ends the column definition.
            if (!d.name.empty()) c.error(2253, "ORA-02253: constraint specification not allowed here", c.i);
            break;
        }
    }
    return out;
}

// Parses the whole statement first, then writes the catalog and creates the SQLite table last.
// There are two ways through: with AS SELECT the columns come from the prepared query and the rows
// are copied at once, otherwise they come from the column list. temporary only sets the flag in
// SYS.OBJ$.
void createTable(Cmd& c, bool temporary)
{
    size_t at = c.i;
    auto [owner, name] = c.qualified();
    c.checkOwner(owner, at);
    checkFree(c, owner, name, at);
    std::vector<ColDef> cols;
    std::vector<ConsDef> cons;
    std::vector<std::string> notNullNames;
    if (c.is("(")) {
        size_t m = c.tr.matching(c.i);
        size_t saveEnd = c.end;
        // Lowered to the closing parenthesis while the column list is read, so that the helpers
        // stop there; it is restored below before the table options are scanned.
        c.end = m;
        ++c.i;
        while (c.i < m) {
            if (c.is("CONSTRAINT") || c.is("PRIMARY") || c.is("UNIQUE") || c.is("FOREIGN") || c.is("CHECK")) {
                cons.push_back(tableConstraint(c));
            } else {
                ColDef col;
                col.at = c.i;
                col.name = c.name("ORA-00904: invalid identifier", 904);
                for (auto& x : cols)
                    if (x.name == col.name) c.error(957, "ORA-00957: duplicate column name", col.at);
                if (!c.is(",") && !c.is(")") && c.i < m)
                    col.type = parseType(c);
                else if (c.t[c.i].is(")") || c.is(","))
                    c.error(902, "ORA-00902: invalid datatype", c.i);
                for (auto& d : columnConstraints(c, col)) {
                    if (d.type == 'N') {
                        ConsDef nn = d;
                        // columnConstraints leaves the columns of a NOT NULL entry empty. They are
                        // filled here because the loop that stores the constraints reads
                        // columns[0].
                        nn.columns = {col.name};
                        cons.push_back(nn);
                    } else
                        cons.push_back(d);
                }
                cols.push_back(col);
            }
            if (c.is(","))
                ++c.i;
            else if (c.i < m)
                c.error(907, "ORA-00907: missing right parenthesis", c.i);
        }
        c.end = saveEnd;
        c.i = m + 1;
    }
    // options up to AS SELECT
    size_t asAt = c.end;
    // Looks for AS followed by a query at the outer level. Groups in parentheses are skipped, so
    // words within storage options are not taken for it, and the options themselves are ignored.
    // asAt stays equal to c.end when there is no query.
    for (size_t k = c.i; k < c.end; ++k) {
        if (c.t[k].is("(")) {
            k = c.tr.matching(k);
            continue;
        }
        if (c.t[k].is("AS") && (c.t[k + 1].is("SELECT") || c.t[k + 1].is("WITH") || c.t[k + 1].is("("))) {
            asAt = k;
            break;
        }
    }
    std::string phys = physName(owner, name);
    if (asAt < c.end) {
        // CREATE TABLE ... AS SELECT: the columns come from the query
        Translator qt(c.s, c.sql, c.t, {});
        std::string q = qt.query(asAt + 1, c.end, false);
        // The query is prepared here only to learn its columns; it is not run until the INSERT at
        // the end.
        auto st = c.s.prepareRaw(q);
        int n = sqlite3_column_count(st->stmt);
        std::vector<ColDef> fromQuery;
        for (int k = 0; k < n; ++k) {
            ColDef col;
            col.name = cols.size() > size_t(k) ? cols[size_t(k)].name : sqlite3_column_name(st->stmt, k);
            const char* decl = sqlite3_column_decltype(st->stmt, k);
            // SQLite reports a declared type only for a result column that comes straight from a
            // table column. A computed one such as A + 1 has none and becomes VARCHAR2(4000).
            std::string d = decl ? decl : "VARCHAR2(4000)";
            Toks tt = tokenize(d == "LONGTEXT" ? "LONG" : d);
            Cmd tc(c.s, d == "LONGTEXT" ? "LONG" : d, tt, nullptr, nullptr);
            col.type = parseType(tc);
            const char* tab = sqlite3_column_table_name(st->stmt, k);
            const char* orig = sqlite3_column_origin_name(st->stmt, k);
            // Table and origin are null for an expression. For a direct column the NOT NULL
            // property is taken over from the source; of the source's constraints this is the only
            // kind that is copied.
            if (tab && orig) {
                int notNull = 0, pk = 0, ai = 0;
                const char *dt, *coll;
                if (sqlite3_table_column_metadata(c.s.db, nullptr, tab, orig, &dt, &coll, &notNull, &pk,
                                                  &ai) == SQLITE_OK)
                    col.notNull = notNull;
            }
            fromQuery.push_back(col);
        }
        cols = fromQuery;
        addObject(c.s, owner, name, "TABLE", "VALID", temporary ? "Y" : "N");
        for (size_t k = 0; k < cols.size(); ++k)
            insertColumn(c.s, owner, name, int(k + 1), cols[k]);
        for (auto& col : cols)
            if (col.notNull) notNullConstraint(c, owner, name, col.name, "");
        c.s.exec(physicalTableSql(c.s, owner, name, phys));
        std::string list;
        for (auto& col : cols)
            list += (list.empty() ? "" : ", ") + quoteIdent(col.name);
        // The target columns are listed in the order of the query's result, so the two sides match
        // by position.
        c.s.exec("INSERT INTO " + quoteIdent(phys) + "(" + list + ") " + q);
        return;
    }
    if (cols.empty()) c.error(906, "ORA-00906: missing left parenthesis", c.i);
    addObject(c.s, owner, name, "TABLE", "VALID", temporary ? "Y" : "N");
    for (size_t k = 0; k < cols.size(); ++k)
        insertColumn(c.s, owner, name, int(k + 1), cols[k]);
    // The columns are stored before this loop because storeConstraint looks each one up, and the
    // table is created after it because physicalTableSql reads the finished constraint rows.
    for (auto& d : cons) {
        if (d.type == 'N') {
            notNullConstraint(c, owner, name, d.columns[0], d.name);
            continue;
        }
        storeConstraint(c, owner, name, d);
    }
    c.s.exec(physicalTableSql(c.s, owner, name, phys));
}

// ---------------------------------------------------------------- views, indexes, sequences, synonyms

void createView(Cmd& c, bool replace)
{
    // Creates the SQLite view and then asks SQLite for the resulting columns to fill SYS.COL$. A
    // replaced view goes the same way, after its old view and rows are removed.
    size_t at = c.i;
    auto [owner, name] = c.qualified();
    c.checkOwner(owner, at);
    checkFree(c, owner, name, at, replace ? "VIEW" : "");
    std::vector<std::string> aliases;
    if (c.is("(")) aliases = nameList(c);
    c.expect("AS");
    // qe marks the end of the part that is translated. A closing WITH READ ONLY or WITH CHECK
    // OPTION is cut off for SQLite, but the text stored in SYS.VIEW$ runs to c.end and so keeps
    // it.
    size_t qb = c.i, qe = c.end;
    // WITH READ ONLY / WITH CHECK OPTION at the end
    for (size_t k = qb; k < c.end; ++k) {
        if (c.t[k].is("(")) {
            k = c.tr.matching(k);
            continue;
        }
        // Only WITH directly followed by READ or CHECK counts, so a query that itself begins with
        // a WITH clause is not cut.
        if (c.t[k].is("WITH") && (c.t[k + 1].is("READ") || c.t[k + 1].is("CHECK"))) {
            qe = k;
            break;
        }
    }
    Translator qt(c.s, c.sql, c.t, {});
    std::string q = qt.query(qb, qe, false);
    std::string phys = physName(owner, name);
    bool existed = !queryRows(c.s, "SELECT 1 FROM \"SYS.OBJ$\" WHERE OWNER=?1 AND NAME=?2 AND TYPE='VIEW'",
                              {Value::text(owner), Value::text(name)})
                        .empty();
    // Reached for an existing view only with OR REPLACE, because checkFree has refused the other
    // case. The row in SYS.OBJ$ is kept and just gets a new time, so the object number and the
    // grants on the view survive.
    if (existed) {
        c.s.exec("DROP VIEW IF EXISTS " + quoteIdent(phys));
        execArgs(c.s, "DELETE FROM \"SYS.COL$\" WHERE OWNER=?1 AND TABLE_NAME=?2",
                 {Value::text(owner), Value::text(name)});
        execArgs(c.s, "DELETE FROM \"SYS.VIEW$\" WHERE OWNER=?1 AND VIEW_NAME=?2",
                 {Value::text(owner), Value::text(name)});
        touchObject(c.s, owner, name);
    }
    std::string cols;
    for (auto& a : aliases)
        cols += (cols.empty() ? "" : ", ") + quoteIdent(a);
    c.s.exec("CREATE VIEW " + quoteIdent(phys) + (cols.empty() ? "" : "(" + cols + ")") + " AS " + q);
    // SQLite does not check the tables and columns of a view when it is created. Preparing a
    // SELECT on it resolves them, so a wrong name fails here, and the statement also delivers the
    // column names and types.
    auto st = c.s.prepareRaw("SELECT * FROM " + quoteIdent(phys));
    int n = sqlite3_column_count(st->stmt);
    for (int k = 0; k < n; ++k) {
        ColDef col;
        col.name = sqlite3_column_name(st->stmt, k);
        const char* decl = sqlite3_column_decltype(st->stmt, k);
        std::string d = decl && *decl ? decl : "VARCHAR2(4000)";
        if (d == "LONGTEXT") d = "LONG";
        Toks tt = tokenize(d);
        Cmd tc(c.s, d, tt, nullptr, nullptr);
        // A declared type that parseType does not know must not make the view fail, so the column
        // is described as VARCHAR2(4000) instead.
        try {
            col.type = parseType(tc);
        } catch (const OraError&) {
            col.type = {"VARCHAR2", "VARCHAR2(4000)", Value::integer(4000), {}, {}, 4000};
        }
        insertColumn(c.s, owner, name, k + 1, col);
    }
    execArgs(c.s, "INSERT INTO \"SYS.VIEW$\" VALUES(?1,?2,?3)",
             {Value::text(owner), Value::text(name), Value::text(c.textBetween(qb, c.end))});
    if (!existed) addObject(c.s, owner, name, "VIEW");
}

// kind is UNIQUE, BITMAP or empty. The index is written to the catalog first and then created from
// there. A bitmap index is only labelled as such; in SQLite it is an ordinary index.
void createIndex(Cmd& c, const std::string& kind)
{
    size_t at = c.i;
    auto [owner, name] = c.qualified();
    c.checkOwner(owner, at);
    // Index names do not compete with tables and views, so only SYS.IND$ is searched and checkFree
    // is not used.
    auto used = queryRows(c.s, "SELECT 1 FROM \"SYS.IND$\" WHERE OWNER=?1 AND INDEX_NAME=?2",
                          {Value::text(owner), Value::text(name)});
    if (!used.empty()) c.error(955, "ORA-00955: name is already used by an existing object", at);
    c.expect("ON");
    if (c.accept("CLUSTER")) c.error(3001, "ORA-03001: unimplemented feature: index on a cluster", c.i);
    size_t tat = c.i;
    auto [towner, tname] = c.qualified();
    ObjectRef r = c.tr.resolveName(&towner, tname, tat, nullptr);
    if (r.type != "TABLE") c.error(942, "ORA-00942: table or view does not exist", tat);
    if (c.i < c.end && c.t[c.i].isName() && !c.is("(")) ++c.i; // table alias
    if (!c.is("(")) c.error(906, "ORA-00906: missing left parenthesis", c.i);
    size_t m = c.tr.matching(c.i);
    struct IC {
        // Each entry has a column name. For an expression the name is generated and expression
        // holds the text; for a plain column expression stays empty.
        std::string column, expression;
        bool desc = false;
    };
    std::vector<IC> ics;
    // The lambda splits the list at its outer commas into token ranges, each without its end
    // token. (A, NVL(B,0) DESC) gives two ranges, because the group after NVL is skipped and its
    // comma is not seen.
    for (auto [b, e] : [&] {
             Translator sp(c.s, c.sql, c.t, {});
             std::vector<std::pair<size_t, size_t>> parts;
             size_t start = c.i + 1;
             for (size_t k = c.i + 1; k < m; ++k) {
                 if (c.t[k].is("(")) {
                     k = c.tr.matching(k);
                     continue;
                 }
                 if (c.t[k].is(",")) {
                     parts.emplace_back(start, k);
                     start = k + 1;
                 }
             }
             parts.emplace_back(start, m);
             return parts;
         }()) {
        IC ic;
        // The direction is taken off first. Otherwise "A DESC" would have two tokens and be
        // treated as an expression in the test that follows.
        if (e > b && (c.t[e - 1].is("DESC") || c.t[e - 1].is("ASC"))) {
            ic.desc = c.t[e - 1].is("DESC");
            --e;
        }
        if (e - b == 1 && c.t[b].isName()) {
            ic.column = c.t[b].text;
            auto col = queryRows(
                c.s, "SELECT 1 FROM \"SYS.COL$\" WHERE OWNER=?1 AND TABLE_NAME=?2 AND COLUMN_NAME=?3",
                {Value::text(r.owner), Value::text(r.name), Value::text(ic.column)});
            if (col.empty()) c.error(904, "ORA-00904: \"" + ic.column + "\": invalid identifier", b);
        } else {
            ic.expression = c.textBetween(b, e);
            // The number is the position within the index, so (A, UPPER(B)) stores the columns A
            // and SYS_NC2$.
            ic.column = "SYS_NC" + std::to_string(ics.size() + 1) + "$";
        }
        ics.push_back(ic);
    }
    c.i = m + 1;
    bool functionBased = false;
    for (auto& ic : ics)
        if (!ic.expression.empty()) functionBased = true;
    std::string type = kind == "BITMAP" ? "BITMAP" : "NORMAL";
    // One expression is enough to change the type of the whole index, which gives FUNCTION-BASED
    // NORMAL or FUNCTION-BASED BITMAP.
    if (functionBased) type = "FUNCTION-BASED " + type;
    execArgs(c.s,
             "INSERT INTO \"SYS.IND$\"(OWNER, INDEX_NAME, INDEX_TYPE, TABLE_OWNER, TABLE_NAME, UNIQUENESS, "
             "TABLESPACE_NAME) VALUES(?1,?2,?3,?4,?5,?6,'USERS')",
             {Value::text(owner), Value::text(name), Value::text(type), Value::text(r.owner),
              Value::text(r.name), Value::text(kind == "UNIQUE" ? "UNIQUE" : "NONUNIQUE")});
    for (size_t k = 0; k < ics.size(); ++k)
        execArgs(c.s, "INSERT INTO \"SYS.ICOL$\" VALUES(?1,?2,?3,?4,?5,?6,?7,?8)",
                 {Value::text(owner), Value::text(name), Value::text(r.owner), Value::text(r.name),
                  Value::text(ics[k].column), Value::integer(int64_t(k + 1)),
                  Value::text(ics[k].desc ? "DESC" : "ASC"),
                  ics[k].expression.empty() ? Value() : Value::text(ics[k].expression)});
    addObject(c.s, owner, name, "INDEX");
    // Must follow the inserts, since createIndexPhysical reads the table, the uniqueness and the
    // columns back from the catalog.
    createIndexPhysical(c.s, owner, name);
}

// The clauses of CREATE and ALTER SEQUENCE. A null Value means the clause was not written:
// createSequence then uses a default and alterSequence leaves the stored value alone.
struct SeqOptions {
    Value start, increment, minValue, maxValue, cache, cycle, order;
};

SeqOptions sequenceOptions(Cmd& c)
{
    SeqOptions o;
    // Reads a number with an optional sign.
    auto number = [&]() {
        bool neg = false;
        if (c.accept("-"))
            neg = true;
        else
            c.accept("+");
        if (c.i >= c.end || c.t[c.i].kind != Token::Number) c.error(1722, "ORA-01722: invalid number", c.i);
        std::string v = c.t[c.i++].text;
        // Up to 18 digits always fit into 64 bits, so longer numbers are kept as text to avoid an
        // overflow. Oracle's usual upper limit of 28 nines is such a case.
        if (v.size() > 18) return Value::text((neg ? "-" : "") + v);
        return Value::integer(neg ? -std::atoll(v.c_str()) : std::atoll(v.c_str()));
    };
    // The clauses may come in any order, and a repeated one overrides the earlier. An unknown word
    // ends the statement with ORA-00933.
    while (c.i < c.end) {
        if (c.accept("START")) {
            c.expect("WITH");
            o.start = number();
        } else if (c.accept("INCREMENT")) {
            c.expect("BY");
            o.increment = number();
        } else if (c.accept("MINVALUE"))
            o.minValue = number();
        else if (c.accept("MAXVALUE"))
            o.maxValue = number();
        else if (c.accept("NOMINVALUE"))
            o.minValue = Value::integer(1);
        else if (c.accept("NOMAXVALUE"))
            o.maxValue = Value::text("9999999999999999999999999999");
        else if (c.accept("CACHE"))
            o.cache = number();
        else if (c.accept("NOCACHE"))
            o.cache = Value::integer(0);
        else if (c.accept("CYCLE"))
            o.cycle = Value::text("Y");
        else if (c.accept("NOCYCLE"))
            o.cycle = Value::text("N");
        else if (c.accept("ORDER"))
            o.order = Value::text("Y");
        else if (c.accept("NOORDER"))
            o.order = Value::text("N");
        else
            c.error(933, "ORA-00933: SQL command not properly ended", c.i);
    }
    return o;
}

void createSequence(Cmd& c)
{
    size_t at = c.i;
    auto [owner, name] = c.qualified(2277, "ORA-02277: invalid sequence name");
    c.checkOwner(owner, at);
    checkFree(c, owner, name, at);
    SeqOptions o = sequenceOptions(c);
    int64_t inc = o.increment.isNull() ? 1 : o.increment.i;
    // The default limits follow the direction. An ascending sequence runs from 1 to 28 nines, a
    // descending one from -1 down to -999999999999999999. CREATE SEQUENCE S START WITH 10 thus
    // gets minimum 1, increment 1, start 10 and cache 20.
    Value minV = o.minValue.isNull() ? Value::integer(inc > 0 ? 1 : -999999999999999999LL) : o.minValue;
    Value maxV =
        o.maxValue.isNull() ? Value::text(inc > 0 ? "9999999999999999999999999999" : "-1") : o.maxValue;
    // The maximum is stored as text in all cases, since the default does not fit into an integer;
    // alterSequence follows the same rule.
    if (maxV.kind == Value::Integer) maxV = Value::text(std::to_string(maxV.i));
    Value start = o.start.isNull() ? (inc > 0 ? minV : Value::integer(-1)) : o.start;
    execArgs(c.s, "INSERT INTO \"SYS.SEQ$\" VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9)",
             {Value::text(owner), Value::text(name), minV, maxV, Value::integer(inc),
              o.cycle.isNull() ? Value::text("N") : o.cycle, o.order.isNull() ? Value::text("N") : o.order,
              o.cache.isNull() ? Value::integer(20) : o.cache, start});
    addObject(c.s, owner, name, "SEQUENCE");
}

// Records a name for another object. The target is stored as written and not looked up, so a
// synonym may be created before the object it points to. A public synonym belongs to the owner
// PUBLIC and needs DBA rights.
void createSynonym(Cmd& c, bool isPublic, bool replace)
{
    size_t at = c.i;
    std::string owner, name;
    if (isPublic) {
        if (!c.s.isDba) c.error(1031, "ORA-01031: insufficient privileges", at);
        owner = "PUBLIC";
        name = c.name();
    } else {
        std::tie(owner, name) = c.qualified();
        c.checkOwner(owner, at);
    }
    checkFree(c, owner, name, at, replace ? "SYNONYM" : "");
    c.expect("FOR");
    auto [towner, tname] = c.qualified();
    Value link;
    if (c.accept("@")) link = Value::text(c.name());
    // Deleting first makes the replacing and the new case the same: for a new synonym there is
    // nothing to delete, and without OR REPLACE checkFree has already refused an existing one.
    execArgs(c.s, "DELETE FROM \"SYS.SYN$\" WHERE OWNER=?1 AND SYNONYM_NAME=?2",
             {Value::text(owner), Value::text(name)});
    execArgs(c.s, "INSERT INTO \"SYS.SYN$\" VALUES(?1,?2,?3,?4,?5)",
             {Value::text(owner), Value::text(name), Value::text(towner), Value::text(tname), link});
    if (objectRows(c.s, owner, name).empty()) addObject(c.s, owner, name, "SYNONYM");
}

// ---------------------------------------------------------------- stored programs

// A light check of PL/SQL source: balanced blocks and a closing END. Returns the
// errors as (line, position, text).
std::vector<std::tuple<int, int, std::string>> checkSource(const std::string& type, const std::string& text)
{
    // Walks over the tokens and counts open blocks in depth and open parentheses in parens. In
    // PROCEDURE P IS BEGIN IF A THEN NULL; END IF; END; the depth goes 1 at BEGIN, 2 at IF, 1 at
    // END IF and 0 at END, which is balanced. Names, types and statements are not checked.
    std::vector<std::tuple<int, int, std::string>> errors;
    Toks toks;
    auto lineCol = [&](size_t pos) {
        int line = 1, col = 1;
        for (size_t k = 0; k < pos && k < text.size(); ++k) {
            if (text[k] == '\n') {
                ++line;
                col = 1;
            } else
                ++col;
        }
        return std::make_pair(line, col);
    };
    try {
        toks = tokenize(text);
    } catch (const OraError& e) {
        // A text that cannot be split into tokens is reported like any other compile error and not
        // thrown, so the object is still stored, with the status INVALID.
        errors.emplace_back(1, 1, "PLS-00103: " + e.message);
        return errors;
    }
    // These types are accepted once they can be tokenised, as they need not contain a BEGIN ...
    // END block and would fail the count below.
    if (type == "JAVA SOURCE" || type == "LIBRARY" || type == "TYPE") return errors;
    int depth = 0;
    int parens = 0;
    bool sawBody = false;
    // Stops one token early because the body looks at toks[k + 1].
    for (size_t k = 0; k + 1 < toks.size(); ++k) {
        const Token& t = toks[k];
        if (t.is("("))
            ++parens;
        else if (t.is(")"))
            --parens;
        // Only plain identifiers can be keywords here, so a quoted name or a string that reads
        // "END" does not change the depth.
        if (t.kind != Token::Ident) continue;
        bool endIf =
            t.text == "END" && (toks[k + 1].is("IF") || toks[k + 1].is("LOOP") || toks[k + 1].is("CASE"));
        if (t.text == "BEGIN" || (t.text == "CASE" && !(k > 0 && toks[k - 1].is("END")))) {
            ++depth;
            sawBody = true;
        } else if ((t.text == "IF" || t.text == "LOOP") && !(k > 0 && toks[k - 1].is("END")))
            ++depth;
        else if (t.text == "END") {
            --depth;
            // Skips the second word of END IF, END LOOP or END CASE, which would otherwise open a
            // new level.
            if (endIf) ++k;
        } else if (t.text == "IS" || t.text == "AS") {
            // A package or type body is opened by its IS or AS and closed by the final END. Only
            // the one at depth 0 counts: PACKAGE P IS PROCEDURE X; END; goes to 1 and back to 0,
            // and the IS of a procedure inside the body is ignored.
            if (depth == 0 && (type == "PACKAGE" || type == "PACKAGE BODY" || type == "TYPE BODY")) {
                ++depth;
                sawBody = true;
            }
        }
        // An END without an open block stops the check at that place, since the counts after it
        // would mean nothing.
        if (depth < 0) {
            auto [l, cpos] = lineCol(t.pos);
            errors.emplace_back(l, cpos, "PLS-00103: Encountered the symbol \"END\"");
            return errors;
        }
    }
    // the package/type body BEGIN ... END inside IS ... END counts one extra level
    if (parens != 0) {
        auto [l, cpos] = lineCol(text.size());
        errors.emplace_back(l, cpos,
                            "PLS-00103: Encountered the symbol \"end-of-file\" when expecting \")\"");
    } else if (depth > 0 || !sawBody) {
        auto [l, cpos] = lineCol(text.size());
        errors.emplace_back(
            l, cpos,
            "PLS-00103: Encountered the symbol \"end-of-file\" when expecting one of the following: "
            "begin end");
    }
    return errors;
}

// Stores the source of a program unit, its errors and its status. Errors found by checkSource do
// not fail the command; the object is kept as INVALID and the caller gets a warning, as Oracle
// does.
void createStored(Cmd& c, const std::string& type, bool replace)
{
    size_t at = c.i;
    auto [owner, name] =
        c.qualified(4050, "ORA-04050: invalid or missing procedure, function, or package name");
    c.checkOwner(owner, at);
    // The stored text starts at the type word: "PROCEDURE X ..."
    size_t typeAt = at - 1;
    // Walks back from the name to the word that starts the source, so that CREATE OR REPLACE is
    // not stored. For a package body this passes BODY and stops at PACKAGE.
    while (typeAt > 0 && !(c.t[typeAt].is("PROCEDURE") || c.t[typeAt].is("FUNCTION") ||
                           c.t[typeAt].is("PACKAGE") || c.t[typeAt].is("TRIGGER") || c.t[typeAt].is("TYPE") ||
                           c.t[typeAt].is("LIBRARY") || c.t[typeAt].is("JAVA")))
        --typeAt;
    // Taken to the end of the statement text and not to c.end, because the semicolon after the
    // last END belongs to the source.
    std::string text = c.sql.substr(c.t[typeAt].pos);
    // a trailing "/" line belongs to the script, not to the source
    while (!text.empty() &&
           (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '/'))
        text.pop_back();
    // The same type again needs OR REPLACE. A different type is a conflict only if both share the
    // namespace, so a package body can be created beside its package, but a procedure cannot take
    // the name of a table.
    for (const Row& r : objectRows(c.s, owner, name)) {
        std::string t = r.str(0);
        if (t == type) {
            if (!replace) c.error(955, "ORA-00955: name is already used by an existing object", at);
        } else if (sharesNamespace(t) && sharesNamespace(type))
            c.error(955, "ORA-00955: name is already used by an existing object", at);
    }
    auto errors = checkSource(type, text);
    std::string status = errors.empty() ? "VALID" : "INVALID";
    // The old lines and errors are removed first. The new source may be shorter, and lines left
    // over from the old one would otherwise stay behind it.
    execArgs(c.s, "DELETE FROM \"SYS.SOURCE$\" WHERE OWNER=?1 AND NAME=?2 AND TYPE=?3",
             {Value::text(owner), Value::text(name), Value::text(type)});
    execArgs(c.s, "DELETE FROM \"SYS.ERROR$\" WHERE OWNER=?1 AND NAME=?2 AND TYPE=?3",
             {Value::text(owner), Value::text(name), Value::text(type)});
    int line = 1;
    size_t p = 0;
    // Stores one row per line, numbered from 1, each with its line feed except the last. A
    // carriage return before the line feed is removed, so text from either kind of system is
    // stored alike.
    while (p <= text.size()) {
        size_t nl = text.find('\n', p);
        std::string l = text.substr(p, nl == std::string::npos ? std::string::npos : nl - p + 1);
        if (!l.empty() && l.back() == '\n' && l.size() >= 2 && l[l.size() - 2] == '\r')
            l.erase(l.size() - 2, 1);
        // The source of a trigger is not kept by line; its parts go into SYS.TRIGGER$ further
        // down.
        if (type != "TRIGGER")
            execArgs(c.s, "INSERT INTO \"SYS.SOURCE$\" VALUES(?1,?2,?3,?4,?5)",
                     {Value::text(owner), Value::text(name), Value::text(type), Value::integer(line),
                      Value::text(l)});
        ++line;
        if (nl == std::string::npos) break;
        p = nl + 1;
    }
    int seq = 1;
    for (auto& [l, cpos, msg] : errors)
        execArgs(c.s, "INSERT INTO \"SYS.ERROR$\" VALUES(?1,?2,?3,?4,?5,?6,?7,'ERROR',103)",
                 {Value::text(owner), Value::text(name), Value::text(type), Value::integer(seq++),
                  Value::integer(l), Value::integer(cpos), Value::text(msg)});
    // A new object, or a new type under an existing name, gets its own row. A replaced one keeps
    // its row and object number, and only the status and time change.
    if (objectRows(c.s, owner, name).empty() ||
        queryRows(c.s, "SELECT 1 FROM \"SYS.OBJ$\" WHERE OWNER=?1 AND NAME=?2 AND TYPE=?3",
                  {Value::text(owner), Value::text(name), Value::text(type)})
            .empty())
        addObject(c.s, owner, name, type, status);
    else
        execArgs(c.s, "UPDATE \"SYS.OBJ$\" SET STATUS=?4, LAST_DDL=?5 WHERE OWNER=?1 AND NAME=?2 AND TYPE=?3",
                 {Value::text(owner), Value::text(name), Value::text(type), Value::text(status),
                  Value::text(nowText())});
    if (type == "TRIGGER") {
        // TRIGGER name {BEFORE|AFTER|INSTEAD OF} events ON table [REFERENCING ...] [FOR EACH ROW] [WHEN
        // (...)] body
        std::string timing, events, towner = owner, tname, referencing, when, each;
        // From here a separate index is used and c.i is left alone. The header is read leniently:
        // a part that is missing just leaves its variable empty.
        size_t k = c.i;
        if (c.t[k].is("BEFORE") || c.t[k].is("AFTER"))
            timing = c.t[k++].text;
        else if (c.t[k].is("INSTEAD")) {
            timing = "INSTEAD OF";
            k += 2;
        }
        // Collects the events up to ON and passes over the other words. INSERT OR UPDATE OF SAL ON
        // EMP gives "INSERT OR UPDATE", without the column list.
        while (k < c.end && !c.t[k].is("ON")) {
            if (c.t[k].is("INSERT") || c.t[k].is("UPDATE") || c.t[k].is("DELETE"))
                events += (events.empty() ? "" : " OR ") + c.t[k].text;
            ++k;
        }
        ++k;
        // A table without an owner is taken to be in the schema of the trigger, as towner was set
        // to owner.
        if (k < c.end) {
            tname = c.t[k].text;
            if (c.t[k + 1].is(".")) {
                towner = tname;
                tname = c.t[k + 2].text;
                k += 2;
            }
            ++k;
        }
        size_t refAt = k;
        if (c.t[k].is("REFERENCING")) {
            while (k < c.end && !c.t[k].is("FOR") && !c.t[k].is("WHEN") && !c.t[k].is("BEGIN") &&
                   !c.t[k].is("DECLARE"))
                ++k;
            referencing = c.textBetween(refAt + 1, k);
        }
        // FOR EACH ROW takes three tokens. Afterwards each is only tested for being empty, to tell
        // a row trigger from a statement trigger.
        if (c.t[k].is("FOR")) {
            each = " EACH ROW";
            k += 3;
        }
        if (c.t[k].is("WHEN") && c.t[k + 1].is("(")) {
            size_t m = c.tr.matching(k + 1);
            // The condition is stored without its outer parentheses.
            when = c.textBetween(k + 2, m);
            k = m + 1;
        }
        // Like the source, the body is cut from the original text up to its end, so its final
        // semicolon is kept.
        std::string body = k < endIndex(c.t) ? c.sql.substr(c.t[k].pos) : "";
        while (!body.empty() &&
               (body.back() == '\n' || body.back() == '\r' || body.back() == ' ' || body.back() == '/'))
            body.pop_back();
        // Gives combined values such as "BEFORE EACH ROW" or "AFTER STATEMENT".
        std::string ttype = timing + (each.empty() ? " STATEMENT" : " EACH ROW");
        execArgs(c.s, "DELETE FROM \"SYS.TRIGGER$\" WHERE OWNER=?1 AND TRIGGER_NAME=?2",
                 {Value::text(owner), Value::text(name)});
        execArgs(c.s,
                 "INSERT INTO \"SYS.TRIGGER$\" "
                 "VALUES(?1,?2,?3,?4,?5,'TABLE',?6,NULL,?7,?8,'ENABLED',?9,'PL/SQL',?10)",
                 {Value::text(owner), Value::text(name), Value::text(ttype), Value::text(events),
                  Value::text(towner), Value::text(tname),
                  Value::text(referencing.empty() ? "REFERENCING NEW AS NEW OLD AS OLD"
                                                  : "REFERENCING " + referencing),
                  when.empty() ? Value() : Value::text(when),
                  Value::text(owner + "." + name + "\n" + timing + " " + events + " ON " + towner + "." +
                              tname + (each.empty() ? "" : "\nFOR EACH ROW")),
                  Value::text(body)});
    }
    // The warning travels beside the normal return, not as an exception, because an exception
    // would make ddl roll the stored object back.
    if (!errors.empty() && c.withInfo) {
        *c.withInfo = true;
        if (c.info) *c.info = OraError(24344, "ORA-24344: success with compilation error");
    }
}

// ---------------------------------------------------------------- users and privileges

void createUser(Cmd& c)
{
    if (!c.s.isDba) c.error(1031, "ORA-01031: insufficient privileges", 0);
    size_t at = c.i;
    std::string user = c.name("ORA-01935: missing user or role name", 1935);
    // Users and roles share one set of names, since GRANT and REVOKE accept both as the receiver
    // and could not tell them apart.
    if (!queryRows(c.s,
                   "SELECT 1 FROM \"SYS.USER$\" WHERE USERNAME=?1 UNION ALL SELECT 1 FROM \"SYS.ROLE$\" "
                   "WHERE ROLE=?1",
                   {Value::text(user)})
             .empty())
        c.error(1920, "ORA-01920: user name '" + user + "' conflicts with another user or role name", at);
    c.expect("IDENTIFIED", 1938, "ORA-01938: IDENTIFIED BY must be specified for CREATE USER");
    c.expect("BY");
    // A string literal or a quoted name gives the content without the quotes; any other token is
    // taken in the spelling of the statement, which raw preserves.
    std::string password = c.t[c.i].kind == Token::String ? c.t[c.i].text : c.t[c.i].raw;
    if (c.t[c.i].kind == Token::Quoted) password = c.t[c.i].text;
    ++c.i;
    Value ts = Value::text("USERS"), temp = Value::text("TEMP");
    std::string status = "OPEN";
    // The options may come in any order. Words that are not known here are skipped one by one, so
    // QUOTA and PROFILE clauses are accepted without effect.
    while (c.i < c.end) {
        if (c.accept("DEFAULT")) {
            c.expect("TABLESPACE");
            ts = Value::text(c.name());
        } else if (c.accept("TEMPORARY")) {
            c.expect("TABLESPACE");
            temp = Value::text(c.name());
        } else if (c.accept("ACCOUNT")) {
            if (c.accept("LOCK"))
                status = "LOCKED";
            else
                c.expect("UNLOCK");
        } else if (c.accept("PASSWORD")) {
            c.expect("EXPIRE");
            status = "EXPIRED";
        } else
            ++c.i; // QUOTA ..., PROFILE ...
    }
    // Only the result of makePasswordHash goes into the table, not the password itself.
    execArgs(c.s,
             "INSERT INTO \"SYS.USER$\"(USERNAME, PASSWORD_HASH, ACCOUNT_STATUS, DEFAULT_TABLESPACE, "
             "TEMPORARY_TABLESPACE, CREATED) VALUES(?1,?2,?3,?4,?5,?6)",
             {Value::text(user), Value::text(makePasswordHash(password)), Value::text(status), ts, temp,
              Value::text(nowText())});
}

const std::set<std::string>& objectPrivileges()
{
    static const std::set<std::string> p = {"SELECT", "INSERT",     "UPDATE",  "DELETE", "ALTER",
                                            "INDEX",  "REFERENCES", "EXECUTE", "READ",   "WRITE",
                                            "DEBUG",  "FLASHBACK",  "ON"};
    return p;
}

void grantOrRevoke(Cmd& c, bool grant)
{
    // privileges up to ON / TO / FROM
    std::vector<std::string> privs;
    std::string cur;
    // Both positions start at c.end, which means not found. The scan stops at TO or FROM, so an ON
    // is seen only when it belongs to the privilege part; its presence separates object privileges
    // from system privileges and roles.
    size_t onAt = c.end, toAt = c.end;
    for (size_t k = c.i; k < c.end; ++k) {
        if (c.t[k].is("ON") && onAt == c.end) onAt = k;
        if ((c.t[k].is("TO") && grant) || (c.t[k].is("FROM") && !grant)) {
            toAt = k;
            break;
        }
    }
    if (toAt == c.end) c.error(grant ? 905 : 905, "ORA-00905: missing keyword", c.end);
    size_t privEnd = std::min(onAt, toAt);
    // Joins the words between commas with single spaces, so CREATE SESSION, RESOURCE gives the two
    // entries "CREATE SESSION" and "RESOURCE". A column list in parentheses is skipped, and the
    // privilege is then recorded for the whole object.
    for (size_t k = c.i; k < privEnd; ++k) {
        if (c.t[k].is(",")) {
            privs.push_back(cur);
            cur.clear();
        } else if (c.t[k].is("(")) {
            k = c.tr.matching(k);
        } else
            cur += (cur.empty() ? "" : " ") + c.t[k].text;
    }
    if (!cur.empty()) privs.push_back(cur);
    if (privs.empty()) c.error(990, "ORA-00990: missing or invalid privilege", c.i);
    std::vector<std::string> grantees;
    size_t k = toAt + 1;
    bool withGrant = false;
    for (; k < c.end; ++k) {
        if (c.t[k].is(",")) continue;
        // WITH GRANT OPTION and WITH ADMIN OPTION both end the list of receivers and set the same
        // flag; the words after WITH are not examined.
        if (c.t[k].is("WITH")) {
            withGrant = true;
            break;
        }
        if (c.t[k].is("CASCADE") || c.t[k].is("FORCE")) break;
        if (c.t[k].isName()) grantees.push_back(c.t[k].text);
    }
    // All receivers are checked before the first row is written.
    for (auto& g : grantees)
        if (g != "PUBLIC" &&
            queryRows(c.s,
                      "SELECT 1 FROM \"SYS.USER$\" WHERE USERNAME=?1 UNION ALL SELECT 1 FROM "
                      "\"SYS.ROLE$\" WHERE ROLE=?1",
                      {Value::text(g)})
                .empty())
            c.error(1917, "ORA-01917: user or role '" + g + "' does not exist", toAt + 1);
    if (onAt < toAt) {
        size_t oat = onAt + 1;
        if (c.t[oat].is("DIRECTORY")) return; // directories are not kept
        c.i = oat;
        auto [o, n] = c.qualified();
        ObjectRef r = c.tr.lookup(&o, n);
        if (r.type.empty()) c.error(942, "ORA-00942: table or view does not exist", oat);
        if (r.owner != c.s.user && !c.s.isDba) c.error(1031, "ORA-01031: insufficient privileges", oat);
        std::vector<std::string> list = privs;
        // ALL stands for a list that depends on the type of the object: seven privileges for a
        // table, four for a view, two for a sequence and EXECUTE for the rest. REVOKE uses the
        // same lists, so it removes what GRANT ALL has added.
        if (list.size() == 1 && (list[0] == "ALL" || list[0] == "ALL PRIVILEGES"))
            list = r.type == "TABLE"  ? std::vector<std::string>{"ALTER",      "DELETE", "INDEX", "INSERT",
                                                                 "REFERENCES", "SELECT", "UPDATE"}
                   : r.type == "VIEW" ? std::vector<std::string>{"DELETE", "INSERT", "SELECT", "UPDATE"}
                   : r.type == "SEQUENCE" ? std::vector<std::string>{"ALTER", "SELECT"}
                                          : std::vector<std::string>{"EXECUTE"};
        for (auto& g : grantees)
            for (auto& p : list) {
                if (grant)
                    execArgs(c.s, "INSERT OR REPLACE INTO \"SYS.TABPRIV$\" VALUES(?1,?2,?3,?4,?5,?6,'NO')",
                             {Value::text(g), Value::text(r.owner), Value::text(r.name),
                              Value::text(c.s.user), Value::text(p), Value::text(withGrant ? "YES" : "NO")});
                else
                    execArgs(c.s,
                             "DELETE FROM \"SYS.TABPRIV$\" WHERE GRANTEE=?1 AND OWNER=?2 AND TABLE_NAME=?3 "
                             "AND PRIVILEGE=?4",
                             {Value::text(g), Value::text(r.owner), Value::text(r.name), Value::text(p)});
            }
        return;
    }
    // Without ON the command is about system privileges or roles, and those need DBA rights.
    if (!c.s.isDba) c.error(1031, "ORA-01031: insufficient privileges", c.i);
    for (auto& g : grantees)
        for (auto& p : privs) {
            // The name decides the table: one found in SYS.ROLE$ is handled as a role, anything
            // else as a system privilege.
            bool role =
                !queryRows(c.s, "SELECT 1 FROM \"SYS.ROLE$\" WHERE ROLE=?1", {Value::text(p)}).empty();
            if (grant) {
                if (role)
                    execArgs(c.s, "INSERT OR REPLACE INTO \"SYS.ROLEPRIV$\" VALUES(?1,?2,?3,'YES')",
                             {Value::text(g), Value::text(p), Value::text(withGrant ? "YES" : "NO")});
                else
                    execArgs(c.s, "INSERT OR REPLACE INTO \"SYS.SYSPRIV$\" VALUES(?1,?2,?3)",
                             {Value::text(g), Value::text(p), Value::text(withGrant ? "YES" : "NO")});
            } else {
                execArgs(c.s,
                         role ? "DELETE FROM \"SYS.ROLEPRIV$\" WHERE GRANTEE=?1 AND GRANTED_ROLE=?2"
                              : "DELETE FROM \"SYS.SYSPRIV$\" WHERE GRANTEE=?1 AND PRIVILEGE=?2",
                         {Value::text(g), Value::text(p)});
            }
        }
}

// ---------------------------------------------------------------- drop

void dropTableCatalog(SessionCore& s, const std::string& owner, const std::string& name)
{
    // Removes the catalog rows of a table or view; the SQLite object is dropped by the caller. The
    // order matters in two places: the index and trigger rows of SYS.OBJ$ are found through
    // SYS.IND$ and SYS.TRIGGER$, so they must be deleted before those tables are cleared.
    for (const char* sql :
         {"DELETE FROM \"SYS.COL$\" WHERE OWNER=?1 AND TABLE_NAME=?2",
          "DELETE FROM \"SYS.COM$\" WHERE OWNER=?1 AND TABLE_NAME=?2",
          "DELETE FROM \"SYS.CCOL$\" WHERE OWNER=?1 AND TABLE_NAME=?2",
          "DELETE FROM \"SYS.CON$\" WHERE OWNER=?1 AND TABLE_NAME=?2",
          "DELETE FROM \"SYS.OBJ$\" WHERE TYPE='INDEX' AND (OWNER, NAME) IN (SELECT OWNER, INDEX_NAME "
          "FROM \"SYS.IND$\" WHERE TABLE_OWNER=?1 AND TABLE_NAME=?2)",
          "DELETE FROM \"SYS.ICOL$\" WHERE TABLE_OWNER=?1 AND TABLE_NAME=?2",
          "DELETE FROM \"SYS.IND$\" WHERE TABLE_OWNER=?1 AND TABLE_NAME=?2",
          "DELETE FROM \"SYS.TABSTAT$\" WHERE OWNER=?1 AND TABLE_NAME=?2",
          "DELETE FROM \"SYS.TABPRIV$\" WHERE OWNER=?1 AND TABLE_NAME=?2",
          "DELETE FROM \"SYS.OBJ$\" WHERE TYPE='TRIGGER' AND (OWNER, NAME) IN (SELECT OWNER, "
          "TRIGGER_NAME FROM \"SYS.TRIGGER$\" WHERE TABLE_OWNER=?1 AND TABLE_NAME=?2)",
          "DELETE FROM \"SYS.TRIGGER$\" WHERE TABLE_OWNER=?1 AND TABLE_NAME=?2",
          "DELETE FROM \"SYS.VIEW$\" WHERE OWNER=?1 AND VIEW_NAME=?2",
          "DELETE FROM \"SYS.OBJ$\" WHERE OWNER=?1 AND NAME=?2 AND TYPE IN ('TABLE','VIEW')"})
        execArgs(s, sql, {Value::text(owner), Value::text(name)});
}

// Handles users, roles, indexes, tables and views in branches of their own that return early. The
// remaining kinds, which exist only in the catalog, run through to the common deletion at the end.
void drop(Cmd& c)
{
    bool isPublic = c.accept("PUBLIC");
    size_t kindAt = c.i;
    std::string kind = c.name("ORA-00950: invalid DROP option", 950);
    if ((kind == "PACKAGE" || kind == "TYPE") && c.is("BODY")) {
        ++c.i;
        // The kind has to be spelled as in the TYPE column of SYS.OBJ$, because it is compared
        // with it directly.
        kind += " BODY";
    }
    if (kind == "JAVA") kind += " " + c.name();
    if (kind == "DATABASE") {
        c.expect("LINK");
        c.name();
        c.error(2024, "ORA-02024: database link not found", kindAt);
    }
    if (kind == "MATERIALIZED" || kind == "SNAPSHOT") {
        c.error(12003, "ORA-12003: materialized view does not exist", c.i);
    }
    if (kind == "USER") {
        if (!c.s.isDba) c.error(1031, "ORA-01031: insufficient privileges", kindAt);
        size_t at = c.i;
        std::string user = c.name();
        if (queryRows(c.s, "SELECT 1 FROM \"SYS.USER$\" WHERE USERNAME=?1", {Value::text(user)}).empty())
            c.error(1918, "ORA-01918: user '" + user + "' does not exist", at);
        bool cascade = c.accept("CASCADE");
        auto objs = queryRows(c.s, "SELECT NAME, TYPE FROM \"SYS.OBJ$\" WHERE OWNER=?1", {Value::text(user)});
        // Without CASCADE a user can be dropped only when the schema is empty.
        if (!objs.empty() && !cascade)
            c.error(1922, "ORA-01922: CASCADE must be specified to drop '" + user + "'", at);
        // Tables and views also exist in SQLite and are dropped one by one, each with its own
        // catalog rows. The other object types have only catalog rows, which the statements after
        // this loop remove by owner.
        for (const Row& r : objs)
            if (r.str(1) == "TABLE" || r.str(1) == "VIEW") {
                c.s.exec(std::string(r.str(1) == "TABLE" ? "DROP TABLE IF EXISTS " : "DROP VIEW IF EXISTS ") +
                         quoteIdent(physName(user, r.str(0))));
                dropTableCatalog(c.s, user, r.str(0));
            }
        for (const char* sql :
             {"DELETE FROM \"SYS.OBJ$\" WHERE OWNER=?1", "DELETE FROM \"SYS.SEQ$\" WHERE OWNER=?1",
              "DELETE FROM \"SYS.SYN$\" WHERE OWNER=?1", "DELETE FROM \"SYS.SOURCE$\" WHERE OWNER=?1",
              "DELETE FROM \"SYS.ERROR$\" WHERE OWNER=?1", "DELETE FROM \"SYS.TRIGGER$\" WHERE OWNER=?1",
              "DELETE FROM \"SYS.ROLEPRIV$\" WHERE GRANTEE=?1",
              "DELETE FROM \"SYS.SYSPRIV$\" WHERE GRANTEE=?1",
              "DELETE FROM \"SYS.TABPRIV$\" WHERE GRANTEE=?1 OR OWNER=?1",
              "DELETE FROM \"SYS.USER$\" WHERE USERNAME=?1"})
            execArgs(c.s, sql, {Value::text(user)});
        return;
    }
    if (kind == "ROLE") {
        std::string role = c.name();
        execArgs(c.s, "DELETE FROM \"SYS.ROLE$\" WHERE ROLE=?1", {Value::text(role)});
        execArgs(c.s, "DELETE FROM \"SYS.ROLEPRIV$\" WHERE GRANTED_ROLE=?1", {Value::text(role)});
        return;
    }
    size_t at = c.i;
    std::string owner, name;
    if (isPublic) {
        owner = "PUBLIC";
        name = c.name();
        if (!c.s.isDba) c.error(1031, "ORA-01031: insufficient privileges", at);
    } else {
        std::tie(owner, name) = c.qualified();
        c.checkOwner(owner, at);
    }
    if (kind == "INDEX") {
        auto ind = queryRows(
            c.s, "SELECT TABLE_OWNER, TABLE_NAME FROM \"SYS.IND$\" WHERE OWNER=?1 AND INDEX_NAME=?2",
            {Value::text(owner), Value::text(name)});
        if (ind.empty()) c.error(1418, "ORA-01418: specified index does not exist", at);
        // The index of an enabled primary or unique key has the name of the constraint and cannot
        // be dropped alone. The constraint must be dropped or disabled first.
        if (!queryRows(
                 c.s, "SELECT 1 FROM \"SYS.CON$\" WHERE OWNER=?1 AND CONSTRAINT_NAME=?2 AND STATUS='ENABLED'",
                 {Value::text(owner), Value::text(name)})
                 .empty())
            c.error(2429, "ORA-02429: cannot drop index used for enforcement of unique/primary key", at);
        // IF EXISTS is needed because an index marked UNUSABLE can be in the catalog without a
        // SQLite index behind it.
        c.s.exec("DROP INDEX IF EXISTS " + quoteIdent(physName(owner, name)));
        execArgs(c.s, "DELETE FROM \"SYS.ICOL$\" WHERE INDEX_OWNER=?1 AND INDEX_NAME=?2",
                 {Value::text(owner), Value::text(name)});
        execArgs(c.s, "DELETE FROM \"SYS.IND$\" WHERE OWNER=?1 AND INDEX_NAME=?2",
                 {Value::text(owner), Value::text(name)});
        execArgs(c.s, "DELETE FROM \"SYS.OBJ$\" WHERE OWNER=?1 AND NAME=?2 AND TYPE='INDEX'",
                 {Value::text(owner), Value::text(name)});
        return;
    }
    auto found = queryRows(c.s, "SELECT 1 FROM \"SYS.OBJ$\" WHERE OWNER=?1 AND NAME=?2 AND TYPE=?3",
                           {Value::text(owner), Value::text(name), Value::text(kind)});
    if (found.empty()) {
        // The type is known at this point only as a word from the statement, so it selects the
        // message that Oracle gives for a missing object of that kind.
        if (kind == "TABLE" || kind == "VIEW") c.error(942, "ORA-00942: table or view does not exist", at);
        if (kind == "SEQUENCE") c.error(2289, "ORA-02289: sequence does not exist", at);
        if (kind == "SYNONYM") c.error(1434, "ORA-01434: private synonym to be dropped does not exist", at);
        if (kind == "TRIGGER") c.error(4080, "ORA-04080: trigger '" + name + "' does not exist", at);
        c.error(4043, "ORA-04043: object " + name + " does not exist", at);
    }
    if (kind == "TABLE") {
        bool cascade = c.accept("CASCADE");
        // Finds foreign keys of other tables that point to a key of this one. Those of the table
        // to itself are left out, as they vanish with it and must not demand CASCADE.
        auto children =
            queryRows(c.s,
                      "SELECT C.OWNER, C.CONSTRAINT_NAME FROM \"SYS.CON$\" C WHERE C.CONSTRAINT_TYPE='R' AND "
                      "C.R_OWNER=?1 AND C.R_CONSTRAINT_NAME IN (SELECT CONSTRAINT_NAME FROM \"SYS.CON$\" "
                      "WHERE OWNER=?1 AND TABLE_NAME=?2) AND C.TABLE_NAME <> ?2",
                      {Value::text(owner), Value::text(name)});
        if (!children.empty() && !cascade)
            c.error(2449, "ORA-02449: unique/primary keys in table referenced by foreign keys", at);
        // A set, so that a child table with several foreign keys to the dropped table is rebuilt
        // once. The rebuild waits until all constraint rows are gone, because the new definition
        // is made from what is left in the catalog.
        std::set<std::pair<std::string, std::string>> rebuild;
        for (const Row& r : children) {
            // The table name must be read before the constraint row is deleted two steps below.
            auto t =
                queryRows(c.s, "SELECT TABLE_NAME FROM \"SYS.CON$\" WHERE OWNER=?1 AND CONSTRAINT_NAME=?2",
                          {Value::text(r.str(0)), Value::text(r.str(1))});
            execArgs(c.s, "DELETE FROM \"SYS.CCOL$\" WHERE OWNER=?1 AND CONSTRAINT_NAME=?2",
                     {Value::text(r.str(0)), Value::text(r.str(1))});
            execArgs(c.s, "DELETE FROM \"SYS.CON$\" WHERE OWNER=?1 AND CONSTRAINT_NAME=?2",
                     {Value::text(r.str(0)), Value::text(r.str(1))});
            if (!t.empty()) rebuild.insert({r.str(0), t[0].str(0)});
        }
        c.s.exec("PRAGMA foreign_keys=OFF");
        c.s.exec("DROP TABLE IF EXISTS " + quoteIdent(physName(owner, name)));
        c.s.exec("PRAGMA foreign_keys=ON");
        dropTableCatalog(c.s, owner, name);
        for (auto& [o, t] : rebuild)
            rebuildTable(c.s, o, t);
        return;
    }
    if (kind == "VIEW") {
        c.s.exec("DROP VIEW IF EXISTS " + quoteIdent(physName(owner, name)));
        dropTableCatalog(c.s, owner, name);
        return;
    }
    if (kind == "SEQUENCE") {
        execArgs(c.s, "DELETE FROM \"SYS.SEQ$\" WHERE OWNER=?1 AND NAME=?2",
                 {Value::text(owner), Value::text(name)});
        c.s.database->forgetSequence(owner, name);
    } else if (kind == "SYNONYM")
        execArgs(c.s, "DELETE FROM \"SYS.SYN$\" WHERE OWNER=?1 AND SYNONYM_NAME=?2",
                 {Value::text(owner), Value::text(name)});
    else if (kind == "TRIGGER")
        execArgs(c.s, "DELETE FROM \"SYS.TRIGGER$\" WHERE OWNER=?1 AND TRIGGER_NAME=?2",
                 {Value::text(owner), Value::text(name)});
    // Dropping a package or type takes its body along, while DROP PACKAGE BODY leaves the
    // specification. For kinds without source, such as a sequence, the first statement of the loop
    // finds nothing.
    std::vector<std::string> types = {kind};
    if (kind == "PACKAGE") types.push_back("PACKAGE BODY");
    if (kind == "TYPE") types.push_back("TYPE BODY");
    for (auto& t : types) {
        execArgs(c.s, "DELETE FROM \"SYS.SOURCE$\" WHERE OWNER=?1 AND NAME=?2 AND TYPE=?3",
                 {Value::text(owner), Value::text(name), Value::text(t)});
        execArgs(c.s, "DELETE FROM \"SYS.ERROR$\" WHERE OWNER=?1 AND NAME=?2 AND TYPE=?3",
                 {Value::text(owner), Value::text(name), Value::text(t)});
        execArgs(c.s, "DELETE FROM \"SYS.OBJ$\" WHERE OWNER=?1 AND NAME=?2 AND TYPE=?3",
                 {Value::text(owner), Value::text(name), Value::text(t)});
    }
}

// ---------------------------------------------------------------- alter

ObjectRef tableAt(Cmd& c)
{
    // Resolves the table for ALTER TABLE, TRUNCATE and LOCK TABLE. A missing table is reported
    // before a missing privilege. The caller goes on with the resolved owner and name, not with
    // those in the statement.
    size_t at = c.i;
    auto [o, n] = c.qualified();
    ObjectRef r = c.tr.lookup(&o, n);
    if (r.type != "TABLE") c.error(942, "ORA-00942: table or view does not exist", at);
    if (r.owner != c.s.user && !c.s.isDba) c.error(1031, "ORA-01031: insufficient privileges", at);
    return r;
}

// The clauses follow one pattern: change the catalog, then let rebuildTable bring the SQLite table
// in line with it. Only renaming is left to SQLite's own ALTER TABLE.
void alterTable(Cmd& c)
{
    ObjectRef r = tableAt(c);
    SessionCore& s = c.s;
    // One above the highest COLUMN_ID, so an added column comes last; the first column of an empty
    // list would get 1.
    auto nextId = [&]() {
        auto rows = queryRows(
            s, "SELECT COALESCE(MAX(COLUMN_ID),0)+1 FROM \"SYS.COL$\" WHERE OWNER=?1 AND TABLE_NAME=?2",
            {Value::text(r.owner), Value::text(r.name)});
        return int(rows[0].num(0));
    };
    if (c.accept("ADD")) {
        bool paren = c.accept("(");
        size_t saveEnd = c.end;
        // The parenthesis has just been accepted, so it stands at c.i - 1. Lowering end to its
        // partner keeps the helpers inside the list.
        if (paren) c.end = c.tr.matching(c.i - 1);
        // The rebuild copies the whole table, so it runs once after all additions and not after
        // each.
        bool needRebuild = false;
        while (c.i < c.end) {
            if (c.is("CONSTRAINT") || c.is("PRIMARY") || c.is("UNIQUE") || c.is("FOREIGN") || c.is("CHECK")) {
                storeConstraint(c, r.owner, r.name, tableConstraint(c));
                needRebuild = true;
            } else {
                ColDef col;
                col.at = c.i;
                col.name = c.name("ORA-00904: invalid identifier", 904);
                if (!queryRows(
                         s, "SELECT 1 FROM \"SYS.COL$\" WHERE OWNER=?1 AND TABLE_NAME=?2 AND COLUMN_NAME=?3",
                         {Value::text(r.owner), Value::text(r.name), Value::text(col.name)})
                         .empty())
                    c.error(1430, "ORA-01430: column being added already exists in table", col.at);
                col.type = parseType(c);
                auto cons = columnConstraints(c, col);
                // The column row must exist before its constraints, which storeConstraint checks
                // against SYS.COL$.
                insertColumn(s, r.owner, r.name, nextId(), col);
                for (auto& d : cons) {
                    if (d.type == 'N')
                        notNullConstraint(c, r.owner, r.name, col.name, d.name);
                    else
                        storeConstraint(c, r.owner, r.name, d);
                }
                needRebuild = true;
            }
            if (!c.accept(",")) break;
        }
        c.end = saveEnd;
        if (paren) c.accept(")");
        if (needRebuild) rebuildTable(s, r.owner, r.name);
    } else if (c.accept("MODIFY")) {
        if (c.accept("CONSTRAINT")) {
            std::string cn = c.name();
            // If DISABLE does not follow, the comma operator first demands ENABLE and then yields
            // the status text.
            std::string status = c.accept("DISABLE") ? "DISABLED" : (c.expect("ENABLE"), "ENABLED");
            execArgs(s, "UPDATE \"SYS.CON$\" SET STATUS=?3 WHERE OWNER=?1 AND CONSTRAINT_NAME=?2",
                     {Value::text(r.owner), Value::text(cn), Value::text(status)});
            rebuildTable(s, r.owner, r.name);
        } else {
            bool paren = c.accept("(");
            size_t saveEnd = c.end;
            if (paren) c.end = c.tr.matching(c.i - 1);
            while (c.i < c.end) {
                size_t at = c.i;
                std::string col = c.name("ORA-00904: invalid identifier", 904);
                auto exists = queryRows(
                    s,
                    "SELECT NULLABLE FROM \"SYS.COL$\" WHERE OWNER=?1 AND TABLE_NAME=?2 AND COLUMN_NAME=?3",
                    {Value::text(r.owner), Value::text(r.name), Value::text(col)});
                if (exists.empty()) c.error(904, "ORA-00904: \"" + col + "\": invalid identifier", at);
                ColDef def;
                def.name = col;
                // MODIFY may leave the type out, as in MODIFY A NOT NULL. The stored type is then
                // kept, and parseType must not be called on the next word.
                if (!c.is("NOT") && !c.is("NULL") && !c.is("DEFAULT") && !c.is(",") && c.i < c.end) {
                    def.type = parseType(c);
                    execArgs(s,
                             "UPDATE \"SYS.COL$\" SET DATA_TYPE=?4, DATA_LENGTH=?5, DATA_PRECISION=?6, "
                             "DATA_SCALE=?7, "
                             "CHAR_LENGTH=?8 WHERE OWNER=?1 AND TABLE_NAME=?2 AND COLUMN_NAME=?3",
                             {Value::text(r.owner), Value::text(r.name), Value::text(col),
                              Value::text(def.type.dataType), def.type.length, def.type.precision,
                              def.type.scale, Value::integer(def.type.charLength)});
                }
                auto cons = columnConstraints(c, def);
                // An empty text means no DEFAULT clause was given, so the stored default stays.
                if (!def.defaultText.empty())
                    execArgs(s,
                             "UPDATE \"SYS.COL$\" SET DATA_DEFAULT=?4 WHERE OWNER=?1 AND TABLE_NAME=?2 AND "
                             "COLUMN_NAME=?3",
                             {Value::text(r.owner), Value::text(r.name), Value::text(col),
                              Value::text(def.defaultText)});
                for (auto& d : cons) {
                    if (d.type == 'N') {
                        // Uses the NULLABLE value read before any change of this column. Without
                        // the test a second NOT NULL constraint would be stored for it.
                        if (exists[0].str(0) == "N")
                            c.error(1442, "ORA-01442: column to be modified to NOT NULL is already NOT NULL",
                                    at);
                        execArgs(s,
                                 "UPDATE \"SYS.COL$\" SET NULLABLE='N' WHERE OWNER=?1 AND TABLE_NAME=?2 AND "
                                 "COLUMN_NAME=?3",
                                 {Value::text(r.owner), Value::text(r.name), Value::text(col)});
                        notNullConstraint(c, r.owner, r.name, col, d.name);
                    } else
                        storeConstraint(c, r.owner, r.name, d);
                }
                // "MODIFY c NULL"
                if (c.t[c.i - 1].is("NULL") && !c.t[c.i - 2].is("NOT")) {
                    execArgs(s,
                             "UPDATE \"SYS.COL$\" SET NULLABLE='Y' WHERE OWNER=?1 AND TABLE_NAME=?2 AND "
                             "COLUMN_NAME=?3",
                             {Value::text(r.owner), Value::text(r.name), Value::text(col)});
                    // The constraint has no name the user may know, so it is found by its
                    // condition, which has to match the text from notNullConstraint exactly.
                    execArgs(s,
                             "DELETE FROM \"SYS.CON$\" WHERE OWNER=?1 AND TABLE_NAME=?2 AND "
                             "CONSTRAINT_TYPE='C' AND "
                             "SEARCH_CONDITION=?3",
                             {Value::text(r.owner), Value::text(r.name),
                              Value::text("\"" + col + "\" IS NOT NULL")});
                }
                if (!c.accept(",")) break;
            }
            c.end = saveEnd;
            if (paren) c.accept(")");
            rebuildTable(s, r.owner, r.name);
        }
    } else if (c.accept("DROP")) {
        if (c.accept("COLUMN") || c.is("(")) {
            std::vector<std::string> cols;
            if (c.is("("))
                cols = nameList(c);
            else
                cols.push_back(c.name("ORA-00904: invalid identifier", 904));
            for (auto& col : cols) {
                auto exists = queryRows(
                    s, "SELECT 1 FROM \"SYS.COL$\" WHERE OWNER=?1 AND TABLE_NAME=?2 AND COLUMN_NAME=?3",
                    {Value::text(r.owner), Value::text(r.name), Value::text(col)});
                if (exists.empty()) c.error(904, "ORA-00904: \"" + col + "\": invalid identifier", c.i - 1);
                execArgs(s, "DELETE FROM \"SYS.COL$\" WHERE OWNER=?1 AND TABLE_NAME=?2 AND COLUMN_NAME=?3",
                         {Value::text(r.owner), Value::text(r.name), Value::text(col)});
                execArgs(s, "DELETE FROM \"SYS.COM$\" WHERE OWNER=?1 AND TABLE_NAME=?2 AND COLUMN_NAME=?3",
                         {Value::text(r.owner), Value::text(r.name), Value::text(col)});
                // Removes each constraint that uses the column, also one over several columns. It
                // runs before the deletion from SYS.CCOL$, because the subquery finds the
                // constraints there.
                execArgs(s,
                         "DELETE FROM \"SYS.CON$\" WHERE OWNER=?1 AND CONSTRAINT_NAME IN (SELECT "
                         "CONSTRAINT_NAME FROM "
                         "\"SYS.CCOL$\" WHERE OWNER=?1 AND TABLE_NAME=?2 AND COLUMN_NAME=?3)",
                         {Value::text(r.owner), Value::text(r.name), Value::text(col)});
                execArgs(s, "DELETE FROM \"SYS.CCOL$\" WHERE OWNER=?1 AND TABLE_NAME=?2 AND COLUMN_NAME=?3",
                         {Value::text(r.owner), Value::text(r.name), Value::text(col)});
            }
            // renumber columns
            auto rest = queryRows(
                s, "SELECT COLUMN_NAME FROM \"SYS.COL$\" WHERE OWNER=?1 AND TABLE_NAME=?2 ORDER BY COLUMN_ID",
                {Value::text(r.owner), Value::text(r.name)});
            // Closes the gaps that the dropped columns leave: positions 1, 3, 4 become 1, 2, 3.
            // The rows are taken in ascending order, so a new number is never one that a later
            // column still holds.
            int id = 1;
            for (const Row& x : rest)
                execArgs(
                    s,
                    "UPDATE \"SYS.COL$\" SET COLUMN_ID=?4 WHERE OWNER=?1 AND TABLE_NAME=?2 AND "
                    "COLUMN_NAME=?3",
                    {Value::text(r.owner), Value::text(r.name), Value::text(x.str(0)), Value::integer(id++)});
            rebuildTable(s, r.owner, r.name);
            return;
        }
        // The three forms PRIMARY KEY, UNIQUE (columns) and CONSTRAINT name all lead to the
        // constraint's name in cn, and the code after them works with that alone.
        std::string cn;
        size_t at = c.i;
        if (c.accept("PRIMARY")) {
            c.expect("KEY");
            auto pk = queryRows(s,
                                "SELECT CONSTRAINT_NAME FROM \"SYS.CON$\" WHERE OWNER=?1 AND TABLE_NAME=?2 "
                                "AND CONSTRAINT_TYPE='P'",
                                {Value::text(r.owner), Value::text(r.name)});
            if (pk.empty()) c.error(2441, "ORA-02441: Cannot drop nonexistent primary key", at);
            cn = pk[0].str(0);
        } else if (c.accept("UNIQUE")) {
            auto cols = nameList(c);
            std::string want;
            // Builds the list in the same form as storeConstraint does for foreign keys, so the
            // columns have to be given in key order.
            for (auto& x : cols)
                want += (want.empty() ? "" : ",") + x;
            auto uk = queryRows(
                s,
                "SELECT C.CONSTRAINT_NAME FROM \"SYS.CON$\" C WHERE C.OWNER=?1 AND C.TABLE_NAME=?2 AND "
                "C.CONSTRAINT_TYPE='U' AND (SELECT group_concat(COLUMN_NAME, ',') FROM (SELECT COLUMN_NAME "
                "FROM \"SYS.CCOL$\" K WHERE K.OWNER=C.OWNER AND K.CONSTRAINT_NAME=C.CONSTRAINT_NAME ORDER BY "
                "POSITION)) = ?3",
                {Value::text(r.owner), Value::text(r.name), Value::text(want)});
            if (uk.empty()) c.error(2442, "ORA-02442: Cannot drop nonexistent unique key", at);
            cn = uk[0].str(0);
        } else {
            c.expect("CONSTRAINT");
            at = c.i;
            cn = c.name();
            if (queryRows(
                    s, "SELECT 1 FROM \"SYS.CON$\" WHERE OWNER=?1 AND CONSTRAINT_NAME=?2 AND TABLE_NAME=?3",
                    {Value::text(r.owner), Value::text(cn), Value::text(r.name)})
                    .empty())
                c.error(2443, "ORA-02443: Cannot drop constraint  - nonexistent constraint", at);
        }
        bool cascade = c.accept("CASCADE");
        auto children =
            queryRows(s,
                      "SELECT OWNER, CONSTRAINT_NAME, TABLE_NAME FROM \"SYS.CON$\" WHERE R_OWNER=?1 AND "
                      "R_CONSTRAINT_NAME=?2",
                      {Value::text(r.owner), Value::text(cn)});
        // A key that foreign keys depend on is dropped only with CASCADE, which removes those
        // foreign keys as well.
        if (!children.empty() && !cascade)
            c.error(2273, "ORA-02273: this unique/primary key is referenced by some foreign keys", at);
        for (const Row& ch : children) {
            execArgs(s, "DELETE FROM \"SYS.CCOL$\" WHERE OWNER=?1 AND CONSTRAINT_NAME=?2",
                     {Value::text(ch.str(0)), Value::text(ch.str(1))});
            execArgs(s, "DELETE FROM \"SYS.CON$\" WHERE OWNER=?1 AND CONSTRAINT_NAME=?2",
                     {Value::text(ch.str(0)), Value::text(ch.str(1))});
        }
        execArgs(s, "DELETE FROM \"SYS.CCOL$\" WHERE OWNER=?1 AND CONSTRAINT_NAME=?2",
                 {Value::text(r.owner), Value::text(cn)});
        execArgs(s, "DELETE FROM \"SYS.CON$\" WHERE OWNER=?1 AND CONSTRAINT_NAME=?2",
                 {Value::text(r.owner), Value::text(cn)});
        // The index of a key carries the constraint's name, so it can be deleted by cn. For a
        // check or foreign key these statements normally find nothing.
        execArgs(s, "DELETE FROM \"SYS.ICOL$\" WHERE INDEX_OWNER=?1 AND INDEX_NAME=?2",
                 {Value::text(r.owner), Value::text(cn)});
        execArgs(s, "DELETE FROM \"SYS.IND$\" WHERE OWNER=?1 AND INDEX_NAME=?2",
                 {Value::text(r.owner), Value::text(cn)});
        execArgs(s, "DELETE FROM \"SYS.OBJ$\" WHERE OWNER=?1 AND NAME=?2 AND TYPE='INDEX'",
                 {Value::text(r.owner), Value::text(cn)});
        rebuildTable(s, r.owner, r.name);
        // The tables that lost a foreign key must be built again too, or their SQLite definition
        // would still refer to the dropped key. A reference within the same table is covered by
        // the rebuild just before.
        for (const Row& ch : children)
            if (ch.str(2) != r.name) rebuildTable(s, ch.str(0), ch.str(2));
    } else if (c.accept("RENAME")) {
        if (c.accept("COLUMN")) {
            size_t at = c.i;
            std::string from = c.name();
            c.expect("TO");
            std::string to = c.name();
            if (queryRows(s, "SELECT 1 FROM \"SYS.COL$\" WHERE OWNER=?1 AND TABLE_NAME=?2 AND COLUMN_NAME=?3",
                          {Value::text(r.owner), Value::text(r.name), Value::text(from)})
                    .empty())
                c.error(904, "ORA-00904: \"" + from + "\": invalid identifier", at);
            for (
                const char* sql :
                {"UPDATE \"SYS.COL$\" SET COLUMN_NAME=?4 WHERE OWNER=?1 AND TABLE_NAME=?2 AND COLUMN_NAME=?3",
                 "UPDATE \"SYS.COM$\" SET COLUMN_NAME=?4 WHERE OWNER=?1 AND TABLE_NAME=?2 AND COLUMN_NAME=?3",
                 "UPDATE \"SYS.CCOL$\" SET COLUMN_NAME=?4 WHERE OWNER=?1 AND TABLE_NAME=?2 AND "
                 "COLUMN_NAME=?3",
                 "UPDATE \"SYS.ICOL$\" SET COLUMN_NAME=?4 WHERE TABLE_OWNER=?1 AND TABLE_NAME=?2 AND "
                 "COLUMN_NAME=?3"})
                execArgs(s, sql,
                         {Value::text(r.owner), Value::text(r.name), Value::text(from), Value::text(to)});
            // SQLite renames the column in place and keeps the rows, so no rebuild is needed once
            // the catalog rows have the new name.
            s.exec("ALTER TABLE " + quoteIdent(r.phys) + " RENAME COLUMN " + quoteIdent(from) + " TO " +
                   quoteIdent(to));
        } else {
            c.expect("TO");
            size_t at = c.i;
            std::string to = c.name();
            checkFree(c, r.owner, to, at);
            for (const char* sql :
                 {"UPDATE \"SYS.OBJ$\" SET NAME=?3 WHERE OWNER=?1 AND NAME=?2 AND TYPE='TABLE'",
                  "UPDATE \"SYS.COL$\" SET TABLE_NAME=?3 WHERE OWNER=?1 AND TABLE_NAME=?2",
                  "UPDATE \"SYS.COM$\" SET TABLE_NAME=?3 WHERE OWNER=?1 AND TABLE_NAME=?2",
                  "UPDATE \"SYS.CON$\" SET TABLE_NAME=?3 WHERE OWNER=?1 AND TABLE_NAME=?2",
                  "UPDATE \"SYS.CCOL$\" SET TABLE_NAME=?3 WHERE OWNER=?1 AND TABLE_NAME=?2",
                  "UPDATE \"SYS.IND$\" SET TABLE_NAME=?3 WHERE TABLE_OWNER=?1 AND TABLE_NAME=?2",
                  "UPDATE \"SYS.ICOL$\" SET TABLE_NAME=?3 WHERE TABLE_OWNER=?1 AND TABLE_NAME=?2",
                  "UPDATE \"SYS.TABSTAT$\" SET TABLE_NAME=?3 WHERE OWNER=?1 AND TABLE_NAME=?2",
                  "UPDATE \"SYS.TABPRIV$\" SET TABLE_NAME=?3 WHERE OWNER=?1 AND TABLE_NAME=?2",
                  "UPDATE \"SYS.TRIGGER$\" SET TABLE_NAME=?3 WHERE TABLE_OWNER=?1 AND TABLE_NAME=?2"})
                execArgs(s, sql, {Value::text(r.owner), Value::text(r.name), Value::text(to)});
            // The physical name is derived from owner and table name, so it must change together
            // with the catalog or later commands would not find the table.
            s.exec("ALTER TABLE " + quoteIdent(r.phys) + " RENAME TO " + quoteIdent(physName(r.owner, to)));
        }
    } else if (c.accept("ENABLE") || c.accept("DISABLE")) {
        // The accepted word is looked up again behind the cursor, since the condition above does
        // not tell which of the two it was.
        bool enable = c.t[c.i - 1].is("ENABLE");
        if (c.accept("ALL")) {
            c.expect("TRIGGERS");
            execArgs(
                s, "UPDATE \"SYS.TRIGGER$\" SET STATUS=?3 WHERE TABLE_OWNER=?1 AND TABLE_NAME=?2",
                {Value::text(r.owner), Value::text(r.name), Value::text(enable ? "ENABLED" : "DISABLED")});
            return;
        }
        std::string cn;
        size_t at = c.i;
        if (c.accept("CONSTRAINT")) {
            at = c.i;
            cn = c.name();
        } else if (c.accept("PRIMARY")) {
            c.expect("KEY");
            auto pk = queryRows(s,
                                "SELECT CONSTRAINT_NAME FROM \"SYS.CON$\" WHERE OWNER=?1 AND TABLE_NAME=?2 "
                                "AND CONSTRAINT_TYPE='P'",
                                {Value::text(r.owner), Value::text(r.name)});
            if (pk.empty())
                c.error(2432, "ORA-02432: cannot enable primary key - primary key not defined for table", at);
            cn = pk[0].str(0);
        } else
            c.error(905, "ORA-00905: missing keyword", c.i);
        if (queryRows(s, "SELECT 1 FROM \"SYS.CON$\" WHERE OWNER=?1 AND CONSTRAINT_NAME=?2",
                      {Value::text(r.owner), Value::text(cn)})
                .empty())
            c.error(2430, "ORA-02430: cannot enable constraint (" + cn + ") - no such constraint", at);
        // The status has to be set before the rebuild, because physicalTableSql writes only
        // enabled constraints. Disabling works the same way: the rebuilt table simply lacks the
        // constraint.
        execArgs(s, "UPDATE \"SYS.CON$\" SET STATUS=?3, LAST_CHANGE=?4 WHERE OWNER=?1 AND CONSTRAINT_NAME=?2",
                 {Value::text(r.owner), Value::text(cn), Value::text(enable ? "ENABLED" : "DISABLED"),
                  Value::text(nowText())});
        // Copying the rows into the rebuilt table is what validates them. The errors of an
        // ordinary INSERT are translated to those Oracle gives for ENABLE: 1 becomes 2437, 2290
        // becomes 2293, and 2291 or 2292 becomes 2298. The exception makes ddl undo the new status
        // when it runs its own transaction.
        try {
            rebuildTable(s, r.owner, r.name);
        } catch (const OraError& e) {
            if (e.code == 1)
                c.error(2437,
                        "ORA-02437: cannot validate (" + r.owner + "." + cn + ") - primary key violated", at);
            if (e.code == 2290)
                c.error(2293,
                        "ORA-02293: cannot validate (" + r.owner + "." + cn + ") - check constraint violated",
                        at);
            if (e.code == 2291 || e.code == 2292)
                c.error(2298,
                        "ORA-02298: cannot validate (" + r.owner + "." + cn + ") - parent keys not found",
                        at);
            throw;
        }
    }
    // other clauses (storage, logging, cache, move ...) change nothing here
    touchObject(s, r.owner, r.name);
}

void alterUser(Cmd& c)
{
    size_t at = c.i;
    std::string user = c.name();
    // Users may change their own account, but locking and unlocking asks for DBA rights once more
    // below.
    if (user != c.s.user && !c.s.isDba) c.error(1031, "ORA-01031: insufficient privileges", at);
    if (queryRows(c.s, "SELECT 1 FROM \"SYS.USER$\" WHERE USERNAME=?1", {Value::text(user)}).empty())
        c.error(1918, "ORA-01918: user '" + user + "' does not exist", at);
    while (c.i < c.end) {
        if (c.accept("IDENTIFIED")) {
            c.expect("BY");
            // An unquoted password is taken in its written spelling; for a string or a quoted name
            // the text without quotes is used, as in createUser.
            std::string pw = c.t[c.i].kind == Token::Ident ? c.t[c.i].raw : c.t[c.i].text;
            ++c.i;
            // A new password ends the EXPIRED state. A locked account stays locked, as only
            // EXPIRED is turned into OPEN.
            execArgs(c.s,
                     "UPDATE \"SYS.USER$\" SET PASSWORD_HASH=?2, ACCOUNT_STATUS=CASE WHEN "
                     "ACCOUNT_STATUS='EXPIRED' "
                     "THEN 'OPEN' ELSE ACCOUNT_STATUS END WHERE USERNAME=?1",
                     {Value::text(user), Value::text(makePasswordHash(pw))});
            if (c.accept("REPLACE")) ++c.i;
        } else if (c.accept("ACCOUNT")) {
            bool lock = c.accept("LOCK");
            if (!lock) c.expect("UNLOCK");
            if (!c.s.isDba) c.error(1031, "ORA-01031: insufficient privileges", at);
            // LOCK_DATE is set when locking and cleared when unlocking, so it has a value only
            // while the lock from here holds.
            execArgs(c.s, "UPDATE \"SYS.USER$\" SET ACCOUNT_STATUS=?2, LOCK_DATE=?3 WHERE USERNAME=?1",
                     {Value::text(user), Value::text(lock ? "LOCKED" : "OPEN"),
                      lock ? Value::text(nowText()) : Value()});
        } else if (c.accept("PASSWORD")) {
            c.expect("EXPIRE");
            execArgs(c.s,
                     "UPDATE \"SYS.USER$\" SET ACCOUNT_STATUS='EXPIRED', EXPIRY_DATE=?2 WHERE USERNAME=?1",
                     {Value::text(user), Value::text(nowText())});
        } else if (c.accept("DEFAULT")) {
            if (c.accept("TABLESPACE"))
                execArgs(c.s, "UPDATE \"SYS.USER$\" SET DEFAULT_TABLESPACE=?2 WHERE USERNAME=?1",
                         {Value::text(user), Value::text(c.name())});
            else
                c.i = c.end; // DEFAULT ROLE ...
        } else if (c.accept("TEMPORARY")) {
            c.expect("TABLESPACE");
            execArgs(c.s, "UPDATE \"SYS.USER$\" SET TEMPORARY_TABLESPACE=?2 WHERE USERNAME=?1",
                     {Value::text(user), Value::text(c.name())});
        } else
            ++c.i;
    }
}

void alterSession(Cmd& c)
{
    if (c.accept("SET")) {
        // One SET can carry several assignments in a row, such as SET NLS_DATE_FORMAT = 'YYYY'
        // CURRENT_SCHEMA = HR. An assignment takes effect when it is read, so those before a
        // failing one stay in force.
        while (c.i < c.end) {
            std::string p = c.name("ORA-02248: invalid option for ALTER SESSION", 2248);
            c.expect("=", 2248, "ORA-02248: invalid option for ALTER SESSION");
            const Token& v = c.t[c.i++];
            std::string val = v.kind == Token::String || v.kind == Token::Quoted ? v.text : v.raw;
            if (p == "NLS_DATE_FORMAT")
                c.s.nlsDateFormat = val;
            else if (p == "NLS_TIMESTAMP_FORMAT")
                c.s.nlsTimestampFormat = val;
            else if (p == "CURRENT_SCHEMA") {
                // An unquoted name is taken from text, not from raw, because it is compared with
                // the user names in the catalog.
                std::string schema = v.kind == Token::Ident ? v.text : val;
                if (queryRows(c.s, "SELECT 1 FROM \"SYS.USER$\" WHERE USERNAME=?1", {Value::text(schema)})
                        .empty())
                    c.error(1435, "ORA-01435: user does not exist", c.i - 1);
                // Only the default schema for unqualified names changes. The user stays the same,
                // and with it the result of the privilege checks.
                c.s.schema = schema;
            } else
                c.s.nlsOther[p] = val;
        }
        return;
    }
    // ALTER SESSION ENABLE/DISABLE/ADVISE/CLOSE ...: accepted
    c.i = c.end;
}

void alterSequence(Cmd& c)
{
    size_t at = c.i;
    auto [owner, name] = c.qualified();
    if (queryRows(c.s, "SELECT 1 FROM \"SYS.SEQ$\" WHERE OWNER=?1 AND NAME=?2",
                  {Value::text(owner), Value::text(name)})
            .empty())
        c.error(2289, "ORA-02289: sequence does not exist", at);
    SeqOptions o = sequenceOptions(c);
    // The start value cannot be altered in Oracle either, so it is refused before anything is
    // written.
    if (!o.start.isNull()) c.error(2283, "ORA-02283: cannot alter starting sequence number", at);
    // Updates one column if its option was given. The column name is put into the SQL text because
    // a name cannot be bound as a parameter; it comes from the fixed calls below. An integer
    // maximum is turned into text, as createSequence does.
    auto set = [&](const char* col, const Value& v) {
        if (!v.isNull())
            execArgs(c.s, std::string("UPDATE \"SYS.SEQ$\" SET ") + col + "=?3 WHERE OWNER=?1 AND NAME=?2",
                     {Value::text(owner), Value::text(name),
                      v.kind == Value::Integer && std::string(col) == "MAX_VALUE"
                          ? Value::text(std::to_string(v.i))
                          : v});
    };
    set("INCREMENT_BY", o.increment);
    set("MIN_VALUE", o.minValue);
    set("MAX_VALUE", o.maxValue);
    set("CACHE_SIZE", o.cache);
    set("CYCLE_FLAG", o.cycle);
    set("ORDER_FLAG", o.order);
    c.s.database->forgetSequence(owner, name);
    touchObject(c.s, owner, name);
}

// Passes the command on by the word after ALTER and handles the smaller kinds itself. Kinds that
// have no counterpart here are accepted without effect, and an unknown word gives ORA-00940.
void alter(Cmd& c)
{
    size_t kindAt = c.i;
    std::string kind = c.name("ORA-00940: invalid ALTER command", 940);
    if (kind == "TABLE") return alterTable(c);
    if (kind == "USER") return alterUser(c);
    if (kind == "SESSION") return alterSession(c);
    if (kind == "SEQUENCE") return alterSequence(c);
    if (kind == "SYSTEM") {
        if (!c.s.isDba) c.error(1031, "ORA-01031: insufficient privileges", kindAt);
        if (c.accept("KILL") || c.accept("DISCONNECT")) {
            c.expect("SESSION");
            std::string spec = c.t[c.i].text;
            // The argument has the form 'sid,serial#'. atoi stops at the comma, so '12,345'
            // selects session 12 and the serial number is not compared.
            int sid = std::atoi(spec.c_str());
            // Held until the return, so the session entry cannot be changed under the mutex by
            // others while it is looked up and marked. The lock is also released when one of the
            // errors below is thrown.
            std::lock_guard<std::mutex> lock(c.s.database->sessionsMutex);
            auto it = c.s.database->sessions.find(sid);
            if (it == c.s.database->sessions.end()) c.error(30, "ORA-00030: User session ID does not exist.", c.i);
            if (sid == c.s.sid) c.error(27, "ORA-00027: cannot kill current session", c.i);
            it->second.status = "KILLED";
            // The entry can outlast its session, in which case only the status is changed. For a
            // live one the flag is set before the interrupt, so it is already there when the
            // running statement breaks off.
            if (auto victim = it->second.core.lock()) {
                victim->killed = true;
                sqlite3_interrupt(victim->db);
            }
            return;
        }
        if (c.accept("SET")) {
            std::string p = upperAscii(c.name());
            c.expect("=");
            const Token& v = c.t[c.i];
            std::string val = v.kind == Token::String ? v.text : v.raw;
            // The name is folded to lower case for the comparison. A parameter that is not in
            // SYS.PARAM$ matches no row, and the command still succeeds.
            execArgs(c.s, "UPDATE \"SYS.PARAM$\" SET VALUE=?2, ISDEFAULT='FALSE' WHERE NAME=lower(?1)",
                     {Value::text(p), Value::text(val)});
        }
        return;
    }
    if (kind == "INDEX") {
        size_t at = c.i;
        auto [owner, name] = c.qualified();
        if (queryRows(c.s, "SELECT 1 FROM \"SYS.IND$\" WHERE OWNER=?1 AND INDEX_NAME=?2",
                      {Value::text(owner), Value::text(name)})
                .empty())
            c.error(1418, "ORA-01418: specified index does not exist", at);
        if (c.accept("RENAME")) {
            c.expect("TO");
            std::string to = c.name();
            for (const char* sql :
                 {"UPDATE \"SYS.IND$\" SET INDEX_NAME=?3 WHERE OWNER=?1 AND INDEX_NAME=?2",
                  "UPDATE \"SYS.ICOL$\" SET INDEX_NAME=?3 WHERE INDEX_OWNER=?1 AND INDEX_NAME=?2",
                  "UPDATE \"SYS.OBJ$\" SET NAME=?3 WHERE OWNER=?1 AND NAME=?2 AND TYPE='INDEX'",
                  "UPDATE \"SYS.CON$\" SET INDEX_NAME=?3 WHERE OWNER=?1 AND INDEX_NAME=?2"})
                execArgs(c.s, sql, {Value::text(owner), Value::text(name), Value::text(to)});
            // SQLite cannot rename an index, so it is dropped and created again from the renamed
            // catalog rows. This must come after the updates, since createIndexPhysical looks for
            // the new name.
            c.s.exec("DROP INDEX IF EXISTS " + quoteIdent(physName(owner, name)));
            // The index of a key is not created again, because it belongs to the key clause of the
            // SQLite table. The search uses the new name, as SYS.CON$ has been updated by the
            // loop.
            if (queryRows(c.s, "SELECT 1 FROM \"SYS.CON$\" WHERE OWNER=?1 AND INDEX_NAME=?2",
                          {Value::text(owner), Value::text(to)})
                    .empty())
                createIndexPhysical(c.s, owner, to);
        } else if (c.accept("MONITORING") || c.accept("NOMONITORING")) {
            execArgs(c.s, "UPDATE \"SYS.IND$\" SET MONITORING=?3 WHERE OWNER=?1 AND INDEX_NAME=?2",
                     {Value::text(owner), Value::text(name),
                      Value::text(c.t[c.i - 1].is("MONITORING") ? "YES" : "NO")});
        } else if (c.accept("UNUSABLE")) {
            execArgs(c.s, "UPDATE \"SYS.IND$\" SET STATUS='UNUSABLE' WHERE OWNER=?1 AND INDEX_NAME=?2",
                     {Value::text(owner), Value::text(name)});
        } else if (c.accept("REBUILD")) {
            execArgs(c.s, "UPDATE \"SYS.IND$\" SET STATUS='VALID' WHERE OWNER=?1 AND INDEX_NAME=?2",
                     {Value::text(owner), Value::text(name)});
        }
        touchObject(c.s, owner, name);
        return;
    }
    if (kind == "TRIGGER") {
        size_t at = c.i;
        auto [owner, name] = c.qualified();
        if (queryRows(c.s, "SELECT 1 FROM \"SYS.TRIGGER$\" WHERE OWNER=?1 AND TRIGGER_NAME=?2",
                      {Value::text(owner), Value::text(name)})
                .empty())
            c.error(4080, "ORA-04080: trigger '" + name + "' does not exist", at);
        if (c.accept("ENABLE") || c.accept("DISABLE"))
            execArgs(c.s, "UPDATE \"SYS.TRIGGER$\" SET STATUS=?3 WHERE OWNER=?1 AND TRIGGER_NAME=?2",
                     {Value::text(owner), Value::text(name),
                      Value::text(c.t[c.i - 1].is("ENABLE") ? "ENABLED" : "DISABLED")});
        touchObject(c.s, owner, name);
        return;
    }
    if (kind == "VIEW" || kind == "PROCEDURE" || kind == "FUNCTION" || kind == "PACKAGE" || kind == "TYPE" ||
        kind == "MATERIALIZED") {
        size_t at = c.i;
        auto [owner, name] = c.qualified();
        // The pattern kind% makes ALTER PACKAGE cover the specification and the body, both here
        // and in the update of the status.
        auto rows =
            queryRows(c.s, "SELECT TYPE FROM \"SYS.OBJ$\" WHERE OWNER=?1 AND NAME=?2 AND TYPE LIKE ?3",
                      {Value::text(owner), Value::text(name), Value::text(kind + "%")});
        if (rows.empty()) c.error(4043, "ORA-04043: object " + name + " does not exist", at);
        // COMPILE: the status follows the stored errors
        auto errors = queryRows(c.s, "SELECT COUNT(*) FROM \"SYS.ERROR$\" WHERE OWNER=?1 AND NAME=?2",
                                {Value::text(owner), Value::text(name)});
        execArgs(c.s,
                 "UPDATE \"SYS.OBJ$\" SET STATUS=?3, LAST_DDL=?4 WHERE OWNER=?1 AND NAME=?2 AND TYPE LIKE ?5",
                 {Value::text(owner), Value::text(name), Value::text(errors[0].num(0) ? "INVALID" : "VALID"),
                  Value::text(nowText()), Value::text(kind + "%")});
        // Gives the same warning as createStored, so a COMPILE of an invalid object also succeeds
        // with information.
        if (errors[0].num(0) && c.withInfo) {
            *c.withInfo = true;
            if (c.info) *c.info = OraError(24344, "ORA-24344: success with compilation error");
        }
        return;
    }
    // tablespaces, database, rollback segments, profiles: accepted without effect
    if (kind == "TABLESPACE" || kind == "DATABASE" || kind == "ROLLBACK" || kind == "PROFILE" ||
        kind == "ROLE" || kind == "CLUSTER")
        return;
    c.error(940, "ORA-00940: invalid ALTER command", kindAt);
}

void comment(Cmd& c)
{
    c.expect("ON");
    bool column = c.accept("COLUMN");
    if (!column) c.expect("TABLE");
    size_t at = c.i;
    std::string a = c.name(), b, col;
    std::vector<std::string> parts = {a};
    // The parts are counted from the right. ON COLUMN HR.EMP.SAL gives column SAL, table EMP and
    // owner HR, and ON COLUMN EMP.SAL takes the owner from the current schema. For a table the
    // last part is the table itself.
    while (c.accept("."))
        parts.push_back(c.name());
    std::string owner = c.s.schema, table;
    if (column) {
        if (parts.size() < 2) c.error(904, "ORA-00904: invalid identifier", at);
        col = parts.back();
        table = parts[parts.size() - 2];
        if (parts.size() >= 3) owner = parts[parts.size() - 3];
    } else {
        table = parts.back();
        if (parts.size() >= 2) owner = parts[parts.size() - 2];
    }
    ObjectRef r = c.tr.lookup(&owner, table);
    if (r.type != "TABLE" && r.type != "VIEW") c.error(942, "ORA-00942: table or view does not exist", at);
    if (r.owner != c.s.user && !c.s.isDba) c.error(1031, "ORA-01031: insufficient privileges", at);
    if (column &&
        queryRows(c.s, "SELECT 1 FROM \"SYS.COL$\" WHERE OWNER=?1 AND TABLE_NAME=?2 AND COLUMN_NAME=?3",
                  {Value::text(r.owner), Value::text(r.name), Value::text(col)})
            .empty())
        c.error(904, "ORA-00904: \"" + col + "\": invalid identifier", at);
    c.expect("IS");
    if (c.t[c.i].kind != Token::String) c.error(1780, "ORA-01780: string literal required", c.i);
    std::string text = c.t[c.i].text;
    // a table comment is the row with an empty column name
    execArgs(c.s, "INSERT OR REPLACE INTO \"SYS.COM$\" VALUES(?1,?2,coalesce(?3,''),?4)",
             {Value::text(r.owner), Value::text(r.name), Value::text(col),
              text.empty() ? Value() : Value::text(text)});
}

void analyze(Cmd& c)
{
    std::string kind = c.name();
    size_t at = c.i;
    auto [owner, name] = c.qualified();
    if (kind == "INDEX") {
        auto ind = queryRows(
            c.s, "SELECT TABLE_OWNER, TABLE_NAME FROM \"SYS.IND$\" WHERE OWNER=?1 AND INDEX_NAME=?2",
            {Value::text(owner), Value::text(name)});
        if (ind.empty()) c.error(1418, "ORA-01418: specified index does not exist", at);
        // Analyzing an index collects the statistics of its table, so from here on owner and name
        // stand for the table.
        owner = ind[0].str(0);
        name = ind[0].str(1);
    } else if (kind != "TABLE")
        return;
    ObjectRef r = c.tr.lookup(&owner, name);
    if (r.type != "TABLE") c.error(942, "ORA-00942: table or view does not exist", at);
    bool remove = false;
    // DELETE anywhere after the name turns the command into ANALYZE ... DELETE STATISTICS; other
    // options have no influence.
    for (size_t k = c.i; k < c.end; ++k)
        if (c.t[k].is("DELETE")) remove = true;
    if (remove) {
        execArgs(c.s, "DELETE FROM \"SYS.TABSTAT$\" WHERE OWNER=?1 AND TABLE_NAME=?2",
                 {Value::text(r.owner), Value::text(r.name)});
        return;
    }
    auto cnt = queryRows(c.s, "SELECT COUNT(*) FROM " + quoteIdent(r.phys));
    int64_t rows = cnt[0].num(0);
    // An estimate of 50 rows per block with at least one block: 120 rows give 120 / 50 + 1 = 3,
    // and an empty table gives 1. The row count itself is exact, so this reads the whole table.
    int64_t blocks = rows / 50 + 1;
    execArgs(c.s, "INSERT OR REPLACE INTO \"SYS.TABSTAT$\" VALUES(?1,?2,?3,?4,?5,?6,0,?7,?8)",
             {Value::text(r.owner), Value::text(r.name), Value::integer(rows), Value::integer(blocks),
              Value::integer(3), Value::integer(1800), Value::integer(rows ? 60 : 0),
              Value::text(nowText())});
}

void truncate(Cmd& c)
{
    if (!c.accept("TABLE")) c.expect("CLUSTER");
    ObjectRef r = tableAt(c);
    // SQLite has no TRUNCATE statement; a DELETE without a condition does the work. The
    // transaction around it comes from ddl, so after success it cannot be rolled back, as in
    // Oracle.
    c.s.exec("DELETE FROM " + quoteIdent(r.phys));
}

// RENAME a TO b works in the current schema only and finds the type of the object by its name.
// Tables are passed on to alterTable; the other types change their own catalog table and then the
// common row in SYS.OBJ$.
void renameCmd(Cmd& c)
{
    size_t at = c.i;
    std::string from = c.name();
    c.expect("TO");
    size_t toAt = c.i;
    std::string to = c.name();
    auto rows = queryRows(c.s,
                          "SELECT TYPE FROM \"SYS.OBJ$\" WHERE OWNER=?1 AND NAME=?2 AND TYPE IN "
                          "('TABLE','VIEW','SEQUENCE','SYNONYM')",
                          {Value::text(c.s.schema), Value::text(from)});
    if (rows.empty()) c.error(942, "ORA-00942: table or view does not exist", at);
    checkFree(c, c.s.schema, to, toAt);
    std::string type = rows[0].str(0);
    std::string owner = c.s.schema;
    if (type == "TABLE") {
        c.i = at;
        // same as ALTER TABLE ... RENAME TO
        Toks t2 = tokenize("ALTER TABLE " + quoteIdent(owner) + "." + quoteIdent(from) + " RENAME TO " +
                           quoteIdent(to));
        std::string text =
            "ALTER TABLE " + quoteIdent(owner) + "." + quoteIdent(from) + " RENAME TO " + quoteIdent(to);
        // The nested command runs on the text and tokens built above, which live until the return,
        // as Cmd keeps references to them.
        Cmd c2(c.s, text, t2, nullptr, nullptr);
        // Skips the tokens ALTER and TABLE, since alterTable expects the cursor on the table name.
        c2.i = 2;
        alterTable(c2);
        return;
    }
    if (type == "VIEW") {
        auto text = queryRows(c.s, "SELECT sql FROM sqlite_master WHERE name=?1",
                              {Value::text(physName(owner, from))});
        c.s.exec("ALTER TABLE " + quoteIdent(physName(owner, from)) + " RENAME TO " +
                 quoteIdent(physName(owner, to)));
        for (const char* sql : {"UPDATE \"SYS.VIEW$\" SET VIEW_NAME=?3 WHERE OWNER=?1 AND VIEW_NAME=?2",
                                "UPDATE \"SYS.COL$\" SET TABLE_NAME=?3 WHERE OWNER=?1 AND TABLE_NAME=?2",
                                "UPDATE \"SYS.COM$\" SET TABLE_NAME=?3 WHERE OWNER=?1 AND TABLE_NAME=?2"})
            execArgs(c.s, sql, {Value::text(owner), Value::text(from), Value::text(to)});
    }
    if (type == "SEQUENCE") {
        execArgs(c.s, "UPDATE \"SYS.SEQ$\" SET NAME=?3 WHERE OWNER=?1 AND NAME=?2",
                 {Value::text(owner), Value::text(from), Value::text(to)});
        c.s.database->forgetSequence(owner, from);
    }
    if (type == "SYNONYM")
        execArgs(c.s, "UPDATE \"SYS.SYN$\" SET SYNONYM_NAME=?3 WHERE OWNER=?1 AND SYNONYM_NAME=?2",
                 {Value::text(owner), Value::text(from), Value::text(to)});
    // The type is part of the condition, so another object that may share the name, such as an
    // index, keeps its own.
    execArgs(
        c.s, "UPDATE \"SYS.OBJ$\" SET NAME=?3, LAST_DDL=?4 WHERE OWNER=?1 AND NAME=?2 AND TYPE=?5",
        {Value::text(owner), Value::text(from), Value::text(to), Value::text(nowText()), Value::text(type)});
}

// Consumes the optional words before the object type in the order of the grammar and passes what
// they mean to the handler. A word that has no meaning for the type, such as FORCE, is accepted
// and ignored.
void create(Cmd& c)
{
    bool replace = false;
    if (c.accept("OR")) {
        c.expect("REPLACE");
        replace = true;
    }
    c.accept("FORCE");
    c.accept("NOFORCE");
    c.accept("EDITIONABLE");
    c.accept("NONEDITIONABLE");
    bool temporary = false, isPublic = false;
    std::string indexKind;
    if (c.accept("GLOBAL")) {
        c.expect("TEMPORARY");
        temporary = true;
    }
    if (c.accept("PUBLIC")) isPublic = true;
    if (c.accept("UNIQUE"))
        indexKind = "UNIQUE";
    else if (c.accept("BITMAP"))
        indexKind = "BITMAP";
    size_t kindAt = c.i;
    std::string kind = c.name("ORA-00901: invalid CREATE command", 901);
    if (kind == "TABLE") return createTable(c, temporary);
    if (kind == "VIEW") return createView(c, replace);
    if (kind == "INDEX") return createIndex(c, indexKind);
    if (kind == "SEQUENCE") return createSequence(c);
    if (kind == "SYNONYM") return createSynonym(c, isPublic, replace);
    if (kind == "USER") return createUser(c);
    if (kind == "ROLE") {
        if (!c.s.isDba) c.error(1031, "ORA-01031: insufficient privileges", kindAt);
        std::string role = c.name();
        // The same check as in createUser, seen from the other side: a role may not take the name
        // of a user or of another role.
        if (!queryRows(c.s,
                       "SELECT 1 FROM \"SYS.ROLE$\" WHERE ROLE=?1 UNION ALL SELECT 1 FROM \"SYS.USER$\" "
                       "WHERE USERNAME=?1",
                       {Value::text(role)})
                 .empty())
            c.error(1921, "ORA-01921: role name '" + role + "' conflicts with another user or role name",
                    kindAt + 1);
        execArgs(c.s, "INSERT INTO \"SYS.ROLE$\" VALUES(?1, 'NO')", {Value::text(role)});
        return;
    }
    if (kind == "PROCEDURE" || kind == "FUNCTION" || kind == "TRIGGER" || kind == "LIBRARY")
        return createStored(c, kind, replace);
    if (kind == "PACKAGE" || kind == "TYPE") {
        if (c.accept("BODY")) kind += " BODY";
        return createStored(c, kind, replace);
    }
    if (kind == "JAVA") {
        // JAVA SOURCE NAMED x AS ...
        std::string sub = c.name();
        c.accept("NAMED");
        // JAVA SOURCE becomes the type under which the source is stored, and checkSource
        // recognises it and leaves the block check out.
        return createStored(c, "JAVA " + sub, replace);
    }
    c.error(3001, "ORA-03001: unimplemented feature: CREATE " + kind, kindAt);
}

// Runs a DDL change in its own transaction after committing the session's work.
template <class F> void ddl(SessionCore& s, F&& fn)
{
    // In a batch the transaction belongs to the code that started it. The change runs inside it
    // with no commit or rollback here, and a failure is left to that code.
    if (s.batch) {
        fn();
        ++s.database->ddlGeneration;
        return;
    }
    // Like Oracle, DDL first commits the open work of the session, so earlier changes stay even
    // when the DDL then fails.
    s.commit();
    s.beginWrite();
    try {
        fn();
        s.commit();
    } catch (...) {
        // Undoes the SQLite objects and the catalog rows together, which is what keeps the two in
        // step when a handler fails halfway. The generation counter goes up in this case too.
        s.rollback();
        ++s.database->ddlGeneration;
        throw;
    }
    ++s.database->ddlGeneration;
}

} // namespace

// Runs one command that is not a query or DML, chosen by its first word, and returns 0 since no
// rows are counted. withInfo and info receive the warning about compile errors when the caller
// supplies them.
uint64_t executeCommand(SessionCore& s, const std::string& sql, const std::vector<Token>& tokens,
                        bool* withInfo, OraError* info)
{
    Cmd c(s, sql, tokens, withInfo, info);
    if (c.end == 0) throw OraError(900, "ORA-00900: invalid SQL statement");
    // Only an unquoted identifier can be a command word; a quoted one leaves w empty and ends in
    // ORA-00900.
    std::string w = tokens[0].kind == Token::Ident ? tokens[0].text : "";
    // The handlers expect the cursor behind the command word.
    c.i = 1;
    if (w == "CREATE")
        ddl(s, [&] { create(c); });
    else if (w == "DROP")
        ddl(s, [&] { drop(c); });
    else if (w == "ALTER") {
        // ALTER SESSION changes only settings in memory, so it bypasses ddl. Going through it
        // would commit the user's open transaction.
        if (tokens[1].is("SESSION")) {
            c.i = 1;
            alter(c);
        } else
            ddl(s, [&] { alter(c); });
    } else if (w == "TRUNCATE")
        ddl(s, [&] { truncate(c); });
    else if (w == "RENAME")
        ddl(s, [&] { renameCmd(c); });
    else if (w == "COMMENT")
        ddl(s, [&] { comment(c); });
    else if (w == "GRANT")
        ddl(s, [&] { grantOrRevoke(c, true); });
    else if (w == "REVOKE")
        ddl(s, [&] { grantOrRevoke(c, false); });
    else if (w == "ANALYZE")
        ddl(s, [&] { analyze(c); });
    else if (w == "PURGE" || w == "AUDIT" || w == "NOAUDIT") {
        // recycle bin and auditing are not kept
    } else if (w == "FLASHBACK")
        c.error(38305, "ORA-38305: object not in RECYCLE BIN", 1);
    else if (w == "SET" && tokens[1].is("TRANSACTION")) {
    } else if (w == "LOCK" && tokens[1].is("TABLE")) {
        c.i = 2;
        // The result is not used further; the call is there to make sure that the table exists and
        // that the session may lock it.
        ObjectRef r = tableAt(c);
        bool nowait = false;
        for (size_t k = c.i; k < c.end; ++k)
            if (tokens[k].is("NOWAIT")) nowait = true;
        // SQLite has no lock for a single table, so the write transaction stands in for it and
        // keeps out other writers on the whole database. It is not wrapped in ddl and so stays
        // open until the session ends its transaction.
        s.beginWrite(nowait);
    } else if (w == "MERGE" || w == "CALL")
        c.error(3001, "ORA-03001: unimplemented feature: " + w, 0);
    else
        c.error(900, "ORA-00900: invalid SQL statement", 0);
    return 0;
}

} // namespace zelvar::embedded
