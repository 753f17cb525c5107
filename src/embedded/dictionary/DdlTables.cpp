// Tables and their constraints: types, CREATE TABLE, ALTER TABLE, and the SQLite
// table rebuilt from the catalog when a change needs it.

#include "embedded/dictionary/DdlSupport.h"
#include "embedded/dictionary/Partitions.h"

namespace zelvar::embedded::ddl {

// Turns CREATE TABLE and ALTER TABLE statements into rows of the SYS catalog tables and into a
// SQLite table that agrees with them. The parsing functions move the command's token position
// forward and fill plain descriptions of types, columns and constraints; the storing functions
// check those and write them to the catalog; physicalTableSql then writes the SQLite DDL. CREATE
// TABLE passes its columns and constraints on in memory, while ALTER TABLE mostly changes catalog
// rows first and lets rebuildTable copy the data into a table made from them. Catalog rows
// therefore have to be complete before the SQLite table is made. Lookups kept in the session spare
// repeated catalog queries and must be told of each object, constraint and index added here.
std::vector<Row> objectRows(SessionCore& s, const std::string& owner, const std::string& name)
{
    // One owner and name can match several rows, for instance a table and an index of the same
    // name, so a caller goes through the rows and decides by TYPE.
    return queryRows(s, "SELECT TYPE, \"OBJ#\" FROM \"SYS.OBJ$\" WHERE OWNER=?1 AND NAME=?2",
                     {Value::text(owner), Value::text(name)});
}

// Tells whether a type competes for its name with tables, views and the like. A body carries the
// name of its package or type, and an index or trigger may be called the same as a table, so a
// table EMP can be created beside an index EMP but not beside a view EMP.
bool sharesNamespace(const std::string& type)
{
    return type != "INDEX" && type != "PACKAGE BODY" && type != "TYPE BODY" && type != "TRIGGER" &&
           type != "LOB";
}

// Adds the catalog row that makes an object known by name. Creation and last DDL time come from a
// single reading of the clock, so a new object shows the same value for both.
void addObject(SessionCore& s, const std::string& owner, const std::string& name, const std::string& type,
               const std::string& status, const std::string& temporary)
{
    // The catalog inserts of CREATE TABLE give every column in order, without a column list or
    // numbered parameters: SQLite prepares each again after every change of the schema, and
    // both cost it a list to grow and names to look up each time.
    std::string now = nowText();
    // The values are positional, for the table's columns as well as for the parameters: a column
    // added to or moved within SYS.OBJ$ needs the same change here, or the values land in the
    // wrong columns.
    execArgs(s, "INSERT INTO \"SYS.OBJ$\" VALUES(NULL,?,?,?,?,?,?,'N',?)",
             {Value::text(owner), Value::text(name), Value::text(type), Value::text(status), Value::text(now),
              Value::text(now), Value::text(temporary)});
    // The row id has to be read right after the insert, as the next insert on this connection
    // replaces it. It keeps the remembered end of the table current, from which generatedName
    // takes its start.
    s.tableLookups.addedObject(sqlite3_last_insert_rowid(s.db), owner, name);
}

// Sets the time of the last DDL by owner and name alone, so an object of another type with the
// same name is stamped too.
void touchObject(SessionCore& s, const std::string& owner, const std::string& name)
{
    execArgs(s, "UPDATE \"SYS.OBJ$\" SET LAST_DDL=?3 WHERE OWNER=?1 AND NAME=?2",
             {Value::text(owner), Value::text(name), Value::text(nowText())});
}

// Fails with ORA-00955 when the name is taken in the shared namespace.
void checkFree(Cmd& c, const std::string& owner, const std::string& name, size_t at,
               const std::string& replaceType)
{
    // in a CREATE TABLE: the first of the owner's object names at or after this one tells
    // whether the name is in use and that those before it are not, which the session's next
    // CREATE TABLE may find enough
    if (auto* known = c.s.tableLookups.objectNames()) {
        // A name inside a gap found by an earlier lookup needs no query at all.
        if (known->free(owner, name)) return;
        // With the names EMP and ORDERS in use, asking for ITEMS returns ORDERS. That one row
        // shows that ITEMS is free and also each name from ITEMS up to ORDERS, which is the gap
        // remembered below.
        auto next =
            queryRows(c.s, "SELECT NAME FROM \"SYS.OBJ$\" WHERE OWNER=?1 AND NAME>=?2 ORDER BY NAME LIMIT 1",
                      {Value::text(owner), Value::text(name)});
        // An empty string stands for no name at or after the one asked for, so the gap is open to
        // the end of the owner's names.
        const std::string used = next.empty() ? std::string() : next[0].str(0);
        known->found(owner, name, used);
        // When the name itself is in use, the type still has to decide: an index or trigger of
        // that name does not block the new object. The loop below settles it.
        if (used != name) return;
    }
    for (const Row& r : objectRows(c.s, owner, name)) {
        std::string type = r.str(0);
        if (!sharesNamespace(type)) continue;
        // With CREATE OR REPLACE an object of the same type is the one to be replaced and is no
        // conflict. One of a different type in the shared namespace still is.
        if (!replaceType.empty() && type == replaceType) continue;
        c.error(955, "ORA-00955: name is already used by an existing object", at);
    }
}

// Makes a constraint name the owner does not use yet: SYS_C and a number of at least seven digits.
// With a highest OBJ# of 120 and a highest constraint row id of 45 the first try is 165, so
// SYS_C0000165. Storing that constraint raises the sum, so the next name starts further on.
std::string generatedName(SessionCore& s, const std::string& owner)
{
    // a start past every name made so far, read from the ends of the two tables (counting the
    // constraints would read the whole table for every new one), or known when this session's
    // last CREATE TABLE read them and nothing else changed the file since; a name is then
    // taken when the owner has a constraint or an index of that name (names are the owner's own)
    int64_t objects = 0, constraints = 0;
    if (!s.tableLookups.ends(&objects, &constraints)) {
        // COALESCE turns the NULL that MAX gives for an empty table into 0, so the sum is a number
        // in a fresh catalog as well.
        auto rows = queryRows(s, "SELECT COALESCE(MAX(\"OBJ#\"), 0), (SELECT COALESCE(MAX(rowid), 0) FROM "
                                 "\"SYS.CON$\") FROM \"SYS.OBJ$\"");
        if (!rows.empty()) {
            objects = rows[0].num(0);
            constraints = rows[0].num(1);
        }
        s.tableLookups.setEnds(objects, constraints);
    }
    int64_t n = objects + constraints;
    auto* known = s.tableLookups.constraintNames();
    for (;;) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "SYS_C%07lld", static_cast<long long>(n));
        // From 10000000 on the names have eight digits and text order no longer follows the
        // numbers: SYS_C10000000 sorts before SYS_C9999999. Gaps between names mean nothing there,
        // so the other branch looks for the exact name.
        if (known && n < 10000000) {
            // Names of seven digits compare as their numbers do: the first constraint or index
            // name at or after this one (up to the last such name) says whether it is taken, and
            // that the names before it are free for this and the session's next CREATE TABLE.
            if (known->free(owner, buf)) return buf;
            // A SELECT of two scalar subqueries gives exactly one row even when both find nothing,
            // which is why the first row is read below without a check. The upper bound keeps out
            // later names that are not of this form, such as SYS_D1.
            auto next = queryRows(
                s,
                "SELECT (SELECT CONSTRAINT_NAME FROM \"SYS.CON$\" WHERE OWNER=?2 AND CONSTRAINT_NAME>=?1 AND "
                "CONSTRAINT_NAME<='SYS_C9999999' ORDER BY CONSTRAINT_NAME LIMIT 1), (SELECT INDEX_NAME FROM "
                "\"SYS.IND$\" WHERE OWNER=?2 AND INDEX_NAME>=?1 AND INDEX_NAME<='SYS_C9999999' ORDER BY "
                "INDEX_NAME LIMIT 1)",
                {Value::text(buf), Value::text(owner)});
            // Takes the smaller of the two names, as the gap ends at whichever comes first. A
            // subquery without a match gives NULL and is passed over by the test for text; if both
            // do, the string stays empty and the rest of the range is free.
            std::string used;
            for (const Value& v : next[0].v)
                if (v.kind == Value::Text && (used.empty() || v.s < used)) used = v.s;
            known->found(owner, buf, used);
            // If the next used name is SYS_C0000170, then SYS_C0000165 is free and is returned. If
            // it is SYS_C0000165 itself, the number goes up by one and the loop asks again.
            if (used != buf) return buf;
        } else {
            auto used =
                queryRows(s,
                          "SELECT 1 FROM \"SYS.CON$\" WHERE OWNER=?2 AND CONSTRAINT_NAME=?1 UNION ALL "
                          "SELECT 1 FROM \"SYS.IND$\" WHERE OWNER=?2 AND INDEX_NAME=?1",
                          {Value::text(buf), Value::text(owner)});
            if (used.empty()) return buf;
        }
        ++n;
    }
}

// Reads a datatype at the current token and leaves the position behind it, so that constraints or
// a comma can follow. The result holds what the catalog keeps (type name, length in bytes,
// precision, scale, length in characters) and a declared type. createTable also uses it for the
// types of query columns, which it feeds in as text.
ColType parseType(Cmd& c)
{
    ColType ct;
    size_t at = c.i;
    std::string w = c.name("ORA-00902: invalid datatype", 902);
    // SYS.XMLTYPE: the type named with its owner
    if (w == "SYS" && c.is(".") && c.i + 1 < c.end && c.t[c.i + 1].is("XMLTYPE")) {
        c.i += 1;
        w = c.name("ORA-00902: invalid datatype", 902);
    }
    bool inChars = false;
    // Collects the numbers and stars of a parenthesised list and moves past it. Without a
    // parenthesis it reads nothing and leaves the list empty, which lets callers tell NUMBER from
    // NUMBER(10). VARCHAR2(20 CHAR) gives the list 20 and sets inChars; NUMBER(10,-3) gives 10 and
    // -3, the sign being taken from the token before the number.
    auto args = [&](std::vector<std::string>& out) {
        if (!c.is("(")) return;
        size_t m = c.tr.matching(c.i);
        for (size_t k = c.i + 1; k < m; ++k) {
            // a scale may be negative: NUMBER(10,-3) rounds to thousands
            if (c.t[k].kind == Token::Number || c.t[k].is("*"))
                out.push_back((k > c.i + 1 && c.t[k - 1].is("-") ? "-" : "") + c.t[k].text);
            if (c.t[k].is("CHAR")) inChars = true;
        }
        c.i = m + 1;
    };
    std::vector<std::string> a;
    // Types of two words are folded into one name before the arguments are read, because the
    // parenthesis stands after the second word: in CHARACTER VARYING(30) it follows VARYING.
    if (w == "LONG" && c.is("RAW")) {
        ++c.i;
        w = "LONG RAW";
    }
    // DOUBLE PRECISION becomes FLOAT and, having no argument, takes the default precision of 126
    // given to FLOAT below.
    if (w == "DOUBLE" && c.is("PRECISION")) {
        ++c.i;
        w = "FLOAT";
    }
    if ((w == "CHARACTER" || w == "CHAR" || w == "NATIONAL") && c.is("VARYING")) {
        ++c.i;
        w = "VARCHAR2";
    }
    args(a);
    // Gives argument k as a number, or the default d when it was left out or written as a star.
    // NUMBER(*,2) yields 38 for the precision and 2 for the scale.
    auto num = [&](size_t k, int64_t d) {
        return k < a.size() && a[k] != "*" ? std::atoll(a[k].c_str()) : d;
    };
    if (w == "VARCHAR2" || w == "VARCHAR" || w == "NVARCHAR2") {
        if (a.empty()) c.error(906, "ORA-00906: missing left parenthesis", c.i);
        std::string base = w == "NVARCHAR2" ? "NVARCHAR2" : "VARCHAR2";
        // The limit applies to the number as written, while the catalog length is in bytes:
        // VARCHAR2(20 CHAR) is kept as length 80 with a character length of 20. VARCHAR2(2000
        // CHAR) would need 8000 bytes and is capped at 4000. NVARCHAR2(50) counts two bytes a
        // character and gets 100.
        int64_t n = num(0, 1);
        if (n < 1 || n > 4000) c.error(910, "ORA-00910: specified length too long for its datatype", at);
        ct = {base,
              base + "(" + std::to_string(n) + ")",
              Value::integer(w == "NVARCHAR2" ? n * 2
                             : inChars        ? std::min<int64_t>(n * 4, 4000)
                                              : n),
              {},
              {},
              n,
              inChars};
    } else if (w == "CHAR" || w == "NCHAR" || w == "CHARACTER") {
        std::string base = w == "NCHAR" ? "NCHAR" : "CHAR";
        // Unlike VARCHAR2, CHAR needs no length and means one character without it. CHAR(10 CHAR)
        // has a length of 40 bytes, and the byte length is capped at 2000.
        int64_t n = num(0, 1);
        if (n < 1 || n > 2000) c.error(910, "ORA-00910: specified length too long for its datatype", at);
        ct = {base,
              base + "(" + std::to_string(n) + ")",
              Value::integer(inChars ? std::min<int64_t>(n * 4, 2000) : n),
              {},
              {},
              n,
              inChars};
    } else if (w == "NUMBER" || w == "NUMERIC" || w == "DECIMAL" || w == "DEC") {
        // Which of precision and scale stay NULL carries meaning, and physicalTableSql reads it
        // back. NUMBER leaves both NULL, NUMBER(10) has precision 10 and scale 0, and NUMBER(*,2)
        // has a scale but no precision. Filling in 38 for the star would lose that difference in
        // the catalog.
        ct.dataType = "NUMBER";
        ct.length = Value::integer(22);
        if (a.empty())
            ct.decl = "NUMBER";
        else {
            int64_t p = num(0, 38), sc = num(1, 0);
            if (a[0] != "*") {
                if (p < 1 || p > 38)
                    c.error(1727, "ORA-01727: numeric precision specifier is out of range (1 to 38)", at);
                ct.precision = Value::integer(p);
            }
            if (sc < -84 || sc > 127)
                c.error(1728, "ORA-01728: numeric scale specifier is out of range (-84 to 127)", at);
            ct.scale = Value::integer(sc);
            ct.decl = "NUMBER(" + std::to_string(p) + "," + std::to_string(sc) + ")";
        }
    } else if (w == "INTEGER" || w == "INT" || w == "SMALLINT") {
        // An integer is a NUMBER with scale 0 and no precision; physicalTableSql turns that pair
        // into NUMBER(38) again.
        ct = {"NUMBER", "NUMBER(38)", Value::integer(22), {}, Value::integer(0), 0};
    } else if (w == "FLOAT" || w == "REAL") {
        // Here the precision alone is kept, with 63 for REAL and 126 for FLOAT when none is
        // written; the scale stays NULL.
        int64_t p = num(0, w == "REAL" ? 63 : 126);
        ct = {"FLOAT", "FLOAT(" + std::to_string(p) + ")", Value::integer(22), Value::integer(p), {}, 0};
    } else if (w == "DATE") {
        ct = {"DATE", "DATE", Value::integer(7), {}, {}, 0};
    } else if (w == "TIMESTAMP") {
        // The fraction digits are already in the list, as they stand before WITH. They go into the
        // scale and also into the type name: TIMESTAMP(3) WITH TIME ZONE is kept under that full
        // name with scale 3 and length 13, and is declared as TIMESTAMP_TZ(3).
        int64_t p = num(0, 6);
        std::string suffix;
        if (c.accept("WITH")) {
            bool local = c.accept("LOCAL");
            c.expect("TIME");
            c.expect("ZONE");
            suffix = local ? " WITH LOCAL TIME ZONE" : " WITH TIME ZONE";
        }
        // the declared type tells the describe which of the three a column is
        const std::string declBase = suffix.empty()                ? "TIMESTAMP("
                                     : suffix == " WITH TIME ZONE" ? "TIMESTAMP_TZ("
                                                                   : "TIMESTAMP_LTZ(";
        ct = {"TIMESTAMP(" + std::to_string(p) + ")" + suffix,
              declBase + std::to_string(p) + ")",
              Value::integer(suffix == " WITH TIME ZONE" ? 13 : 11),
              {},
              Value::integer(p),
              0};
    } else if (w == "INTERVAL") {
        // INTERVAL YEAR [(p)] TO MONTH, INTERVAL DAY [(p)] TO SECOND [(s)]
        const bool yearMonth = c.accept("YEAR");
        if (!yearMonth) c.expect("DAY");
        // The precisions of an interval follow its unit words, so the general reading of arguments
        // above found none and they are read here, each in its own list. INTERVAL DAY(3) TO
        // SECOND(0) gives precision 3 and scale 0; left out, they are 2 and 6.
        std::vector<std::string> lead, frac;
        args(lead);
        c.expect("TO");
        c.expect(yearMonth ? "MONTH" : "SECOND");
        if (!yearMonth) args(frac);
        const int64_t lp = lead.empty() ? 2 : std::atoll(lead[0].c_str());
        const int64_t fp = frac.empty() ? 6 : std::atoll(frac[0].c_str());
        if (lp < 0 || lp > 9 || fp < 0 || fp > 9)
            c.error(30088, "ORA-30088: datetime/interval precision is out of range", at);
        // The leading precision goes into the precision and the fraction digits into the scale.
        // physicalTableSql needs both to rebuild the declared type, since it reads only the start
        // of the type name to tell the two kinds of interval apart.
        if (yearMonth)
            ct = {"INTERVAL YEAR(" + std::to_string(lp) + ") TO MONTH",
                  "YEAR_TO_MONTH(" + std::to_string(lp) + ")",
                  Value::integer(5),
                  Value::integer(lp),
                  Value::integer(0),
                  0};
        else
            ct = {"INTERVAL DAY(" + std::to_string(lp) + ") TO SECOND(" + std::to_string(fp) + ")",
                  "DAY_TO_SECOND(" + std::to_string(lp) + "," + std::to_string(fp) + ")",
                  Value::integer(11),
                  Value::integer(lp),
                  Value::integer(fp),
                  0};
    } else if (w == "CLOB" || w == "NCLOB" || w == "BLOB") {
        ct = {w, w, Value::integer(4000), {}, {}, 0};
    } else if (w == "BFILE") {
        ct = {w, w, Value::integer(530), {}, {}, 0};
    } else if (w == "LONG") {
        // The declared type differs from the catalog name here. physicalTableSql writes the same
        // LONGTEXT, and createTable turns it back into LONG when a query column declares it.
        ct = {"LONG", "LONGTEXT", Value::integer(0), {}, {}, 0};
    } else if (w == "LONG RAW") {
        ct = {"LONG RAW", "LONG RAW", Value::integer(0), {}, {}, 0};
    } else if (w == "RAW") {
        int64_t n = num(0, 1);
        if (a.empty()) c.error(906, "ORA-00906: missing left parenthesis", c.i);
        ct = {"RAW", "RAW(" + std::to_string(n) + ")", Value::integer(n), {}, {}, 0};
    } else if (w == "ROWID" || w == "UROWID") {
        // Both types are declared as ROWID in SQLite; the catalog name keeps them apart. Only
        // UROWID may carry a length, which is 4000 when not given.
        ct = {w, "ROWID", Value::integer(w == "ROWID" ? 10 : num(0, 4000)), {}, {}, 0};
    } else if (w == "BINARY_FLOAT" || w == "BINARY_DOUBLE") {
        ct = {w, w, Value::integer(w == "BINARY_FLOAT" ? 4 : 8), {}, {}, 0};
    } else if (w == "XMLTYPE") {
        // an object type: kept as a CLOB it would reach clients as a LOB locator, not as XMLTYPE
        c.unimplemented("XMLTYPE columns", at);
    } else
        c.error(902, "ORA-00902: invalid datatype", at);
    return ct;
}

// Reads a parenthesised list of names and leaves the position after the closing parenthesis. The
// names are only collected: whether they exist, or are columns at all, is for the caller to check.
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
        // A nested parenthesis is jumped as a whole, so a comma or closing parenthesis inside it
        // does not end the clause. The one that does end it is left for the caller to read.
        if (c.is("(")) c.i = c.tr.matching(c.i);
        ++c.i;
    }
}

// Reads the state words after a constraint.
void constraintState(Cmd& c, ConsDef& d)
{
    // The words may come in any order and the last one of a kind wins. The loop ends at the first
    // word it does not know and leaves it unread. NOT is taken only together with DEFERRABLE, so
    // in UNIQUE NOT NULL the NOT stays for columnConstraints to read as the next constraint.
    for (;;) {
        if (c.accept("ENABLE"))
            d.enabled = true;
        else if (c.accept("DISABLE"))
            d.enabled = false;
        else if (c.accept("VALIDATE") || c.accept("NOVALIDATE")) {
            // The word just accepted is the token before the current one. validateGiven records
            // that it was written at all: validate is true by default, so without the flag
            // storeConstraint could not tell a plain DISABLE, which it accepts, from DISABLE
            // VALIDATE, which it refuses.
            d.validate = c.t[c.i - 1].is("VALIDATE");
            d.validateGiven = true;
        } else if (c.accept("RELY") || c.accept("NORELY") || c.accept("DEFERRABLE") ||
                   c.accept("IMMEDIATE") || c.accept("DEFERRED")) {
        } else if (c.is("NOT") && c.t[c.i + 1].is("DEFERRABLE"))
            c.i += 2;
        else if (c.is("INITIALLY"))
            ++c.i;
        else if (c.is("USING") && c.t[c.i + 1].is("INDEX")) {
            c.i += 2;
            if (c.is("(")) c.i = c.tr.matching(c.i) + 1;
            // Reads the options of the key's index until a word that opens another constraint or
            // state, or until a comma or closing parenthesis of this level. Segment attributes are
            // collected for storeConstraint, which gives them to the index it makes; other words
            // are passed over with their parentheses.
            while (c.i < c.end && !c.is(",") && !c.is(")") && !c.is("ENABLE") && !c.is("DISABLE") &&
                   !c.is("CONSTRAINT") && !c.is("NOT") && !c.is("CHECK") && !c.is("UNIQUE") &&
                   !c.is("PRIMARY") && !c.is("REFERENCES")) {
                if (readSegmentAttr(c, d.indexAttrs)) continue;
                if (c.is("(")) c.i = c.tr.matching(c.i);
                ++c.i;
            }
        } else
            break;
    }
}

void referencesClause(Cmd& c, ConsDef& d)
{
    // resolved when the constraint is stored: the table may be the one being created
    d.rAt = c.i;
    // Without an owner the current schema is taken for now. storeConstraint looks the table up and
    // puts the owner and name it finds in their place.
    std::tie(d.rOwner, d.rTable) = c.qualified();
    // An empty list is not an error: it means the primary key of the referenced table, which
    // storeConstraint looks up.
    if (c.is("(")) d.rColumns = nameList(c);
    // Without this clause the rule stays NO ACTION. After ON DELETE only CASCADE or SET NULL can
    // follow; another word fails with ORA-00905.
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

// Reads one constraint written on its own in the column list or after ADD. It only parses:
// columns, referenced table and free name are checked when storeConstraint gets the result. On
// return the position is behind the state words, normally on a comma or at the end of the list.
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
        // The condition is kept in Oracle SQL exactly as written, without its outer parentheses.
        // It goes into the catalog in that form and is translated whenever the SQLite table is
        // made.
        d.condition = c.textBetween(c.i + 1, m);
        c.i = m + 1;
    } else
        c.error(2253, "ORA-02253: constraint definition not allowed here", c.i);
    constraintState(c, d);
    return d;
}

// A condition written in Oracle SQL as SQLite SQL (for CHECK and defaults).
std::string translateFragment(SessionCore& s, const std::string& text, int storedCallError)
{
    // The fragment is split into tokens of its own, because the translator works with token
    // positions in the text it is given. The error code has to be set before the expression is
    // translated, as that is when a call to a stored function is met.
    Toks toks = tokenize(text);
    Translator tr(s, text, toks, {});
    tr.storedCallError = storedCallError;
    return tr.expr(0, endIndex(toks));
}

// The SQLite CREATE TABLE for a table from its catalog rows.
std::string physicalTableSql(SessionCore& s, const std::string& owner, const std::string& name,
                             const std::string& phys, const std::string& selfPhys)
{
    TableShape shape;
    // The overload that writes the SQL reads these rows by position, so the order of the selected
    // columns here and for the constraints below is fixed. createTable builds rows of the same
    // layout in memory; a change to one means a change to both.
    shape.columns =
        queryRows(s,
                  "SELECT COLUMN_NAME, DATA_TYPE, DATA_LENGTH, DATA_PRECISION, DATA_SCALE, NULLABLE, "
                  "DATA_DEFAULT FROM \"SYS.COL$\" WHERE OWNER=?1 AND TABLE_NAME=?2 ORDER BY COLUMN_ID",
                  {Value::text(owner), Value::text(name)});
    // Disabled constraints are left out, so enabling or disabling one reaches the SQLite table
    // when it is next made from the catalog.
    for (Row& r : queryRows(
             s,
             "SELECT CONSTRAINT_NAME, CONSTRAINT_TYPE, SEARCH_CONDITION, R_OWNER, R_CONSTRAINT_NAME, "
             "DELETE_RULE, VALIDATED FROM \"SYS.CON$\" WHERE OWNER=?1 AND TABLE_NAME=?2 AND STATUS='ENABLED'",
             {Value::text(owner), Value::text(name)})) {
        StoredConstraint k;
        // The order by POSITION matters for keys of several columns, above all for foreign keys,
        // whose columns are paired with those of the parent key. Columns of a check have no
        // position, and there the order plays no part.
        for (const Row& col : queryRows(s,
                                        "SELECT COLUMN_NAME FROM \"SYS.CCOL$\" WHERE OWNER=?1 AND "
                                        "CONSTRAINT_NAME=?2 ORDER BY POSITION",
                                        {Value::text(owner), Value::text(r.str(0))}))
            k.columns.push_back(col.str(0));
        // The row is moved only now, since the query for its columns still needed the constraint
        // name from it.
        k.row = std::move(r);
        shape.constraints.push_back(std::move(k));
    }
    return physicalTableSql(s, owner, name, phys, shape, selfPhys);
}

// The SQLite CREATE TABLE for a table of the given columns and enabled constraints; a key of
// the table that references the table itself names selfPhys (phys when empty).
std::string physicalTableSql(SessionCore& s, const std::string& owner, const std::string& name,
                             const std::string& phys, const TableShape& shape, const std::string& selfPhys)
{
    const std::vector<Row>& cols = shape.columns;
    std::string out = "CREATE TABLE " + quoteIdent(phys) + "(";
    bool first = true;
    for (const Row& r : cols) {
        // The declared type is worked out again from the catalog values, not taken from the type
        // as parsed. VARCHAR2(20 CHAR) has a DATA_LENGTH of 80 and is therefore declared as
        // VARCHAR2(80).
        std::string dt = r.str(1), decl;
        if (dt == "VARCHAR2" || dt == "NVARCHAR2")
            decl = dt + "(" + std::to_string(r.num(2)) + ")";
        else if (dt == "CHAR" || dt == "NCHAR") // blank-padded: compared without the trailing blanks
            decl = dt + "(" + std::to_string(r.num(2)) + ") COLLATE RTRIM";
        else if (dt == "NUMBER") {
            // NULL for both means a plain NUMBER. A scale without a precision, as INTEGER leaves
            // it, becomes NUMBER(38). With both set, 10 and 2 give NUMBER(10,2).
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
        else if (dt.rfind("TIMESTAMP", 0) == 0) {
            // LOCAL TIME ZONE has to be tested first, because a type WITH LOCAL TIME ZONE contains
            // the words TIME ZONE too and would otherwise be taken for the other kind.
            const std::string zone = dt.find("LOCAL TIME ZONE") != std::string::npos ? "_LTZ"
                                     : dt.find("TIME ZONE") != std::string::npos     ? "_TZ"
                                                                                     : "";
            // Cuts the precision with its parentheses out of the type name. In TIMESTAMP(6) WITH
            // TIME ZONE the closing parenthesis is at position 11, so three characters from
            // position 9 are taken, which is (6), and the result is TIMESTAMP_TZ(6).
            decl = "TIMESTAMP" + zone + dt.substr(9, dt.find(')') - 8) + " COLLATE ZV_DT";
        } else if (dt.rfind("INTERVAL YEAR", 0) == 0)
            decl = "YEAR_TO_MONTH(" + std::to_string(r.num(3)) + ") COLLATE ZV_DT";
        else if (dt.rfind("INTERVAL DAY", 0) == 0)
            decl = "DAY_TO_SECOND(" + std::to_string(r.num(3)) + "," + std::to_string(r.num(4)) +
                   ") COLLATE ZV_DT";
        else if (dt == "DATE")
            decl = "DATE COLLATE ZV_DT";
        else if (dt == "UROWID")
            decl = "ROWID";
        else if (dt == "XMLTYPE")
            decl = "CLOB";
        else
            decl = dt;
        out += (first ? "" : ", ") + quoteIdent(r.str(0)) + " " + decl;
        first = false;
        if (r.str(5) == "N") out += " NOT NULL";
        std::string def = r.str(6);
        if (!def.empty()) {
            // A default may call no stored function and fails with ORA-04044 if it does. The
            // result is put in parentheses because SQLite takes an expression as a default only in
            // that form. A default of NULL is left out, as a column without a default gets NULL
            // anyway.
            std::string tdef = translateFragment(s, def, 4044);
            if (!tdef.empty() && tdef != "NULL") out += " DEFAULT (" + tdef + ")";
        }
    }
    auto list = [](const std::vector<std::string>& names) {
        std::string list;
        for (const std::string& n : names)
            list += (list.empty() ? "" : ", ") + quoteIdent(n);
        return list;
    };
    // Reads the columns of the parent key in key order, so that they line up with the child's
    // columns: the first of the one refers to the first of the other.
    auto colsOf = [&](const std::string& o, const std::string& cn) {
        auto rows = queryRows(
            s,
            "SELECT COLUMN_NAME FROM \"SYS.CCOL$\" WHERE OWNER=?1 AND CONSTRAINT_NAME=?2 ORDER BY POSITION",
            {Value::text(o), Value::text(cn)});
        std::vector<std::string> names;
        for (const Row& r : rows)
            names.push_back(r.str(0));
        return list(names);
    };
    for (const StoredConstraint& k : shape.constraints) {
        const Row& r = k.row;
        std::string cn = r.str(0), type = r.str(1);
        // a NOT NULL constraint is the column's NOT NULL (COL$.NULLABLE) once validated; until
        // then a check, which leaves the rows it has not looked at alone
        if (type == "C" && isNotNullCondition(r.str(2), k.columns) && r.str(6) != "NOT VALIDATED") continue;
        // The constraint's SQLite name begins with its owner. Constraint names are unique only
        // within an owner, so two schemas may each have a SYS_C0000165, and the prefix keeps them
        // apart.
        out += ", CONSTRAINT " + quoteIdent(owner + "." + cn) + " ";
        if (type == "P")
            out += "PRIMARY KEY (" + list(k.columns) + ")";
        else if (type == "U")
            out += "UNIQUE (" + list(k.columns) + ")";
        else if (type == "C")
            out += "CHECK (" + translateFragment(s, r.str(2)) + ")";
        else if (type == "R") {
            // The catalog records which key a foreign key refers to, not which table, so the table
            // is found through the row of that key.
            auto parent =
                queryRows(s, "SELECT TABLE_NAME FROM \"SYS.CON$\" WHERE OWNER=?1 AND CONSTRAINT_NAME=?2",
                          {Value::text(r.str(3)), Value::text(r.str(4))});
            if (parent.empty()) continue;
            // a table that references itself references the table being made, by the name
            // the caller gives (a rebuilt copy's final name or its own)
            const bool self = r.str(3) == owner && parent[0].str(0) == name;
            out += "FOREIGN KEY (" + list(k.columns) + ") REFERENCES " +
                   quoteIdent(self ? (selfPhys.empty() ? phys : selfPhys)
                                   : physName(r.str(3), parent[0].str(0))) +
                   "(" + colsOf(r.str(3), r.str(4)) + ")";
            // NO ACTION is what SQLite does without a clause, so only the two other rules are
            // written out.
            if (r.str(5) == "CASCADE")
                out += " ON DELETE CASCADE";
            else if (r.str(5) == "SET NULL")
                out += " ON DELETE SET NULL";
        }
    }
    return out + ")";
}

// Makes the SQLite index of an index from its catalog rows, which have to be complete by then. It
// is used again after each rebuild, as the indexes go away with the old copy of the table.
void createIndexPhysical(SessionCore& s, const std::string& owner, const std::string& index)
{
    auto ind = queryRows(s,
                         "SELECT TABLE_OWNER, TABLE_NAME, UNIQUENESS, STATUS FROM \"SYS.IND$\" WHERE "
                         "OWNER=?1 AND INDEX_NAME=?2",
                         {Value::text(owner), Value::text(index)});
    // An index marked UNUSABLE, as ALTER TABLE MOVE leaves it, is not made. After a rebuild such
    // an index exists in the catalog only.
    if (ind.empty() || ind[0].str(3) == "UNUSABLE") return;
    auto cols = queryRows(
        s,
        "SELECT COLUMN_NAME, DESCEND, COLUMN_EXPRESSION FROM \"SYS.ICOL$\" WHERE INDEX_OWNER=?1 AND "
        "INDEX_NAME=?2 ORDER BY COLUMN_POSITION",
        {Value::text(owner), Value::text(index)});
    std::string list;
    std::vector<std::string> exprs, names;
    for (const Row& r : cols) {
        // A column with an expression is indexed by that expression, translated with 0 as the code
        // so that stored functions may be called in it. The lists of expressions and of names run
        // in parallel: entry k of each belongs to the same index column.
        std::string e = r.str(2).empty() ? quoteIdent(r.str(0)) : translateFragment(s, r.str(2), 0);
        list += (list.empty() ? "" : ", ") + e + (r.str(1) == "DESC" ? " DESC" : "");
        exprs.push_back(e);
        names.push_back(r.str(0));
    }
    const bool unique = ind[0].str(2) == "UNIQUE";
    const std::string tablePhys = physName(ind[0].str(0), ind[0].str(1));
    try {
        s.exec(std::string("CREATE ") + (unique ? "UNIQUE " : "") + "INDEX " +
               quoteIdent(physName(owner, index)) + " ON " + quoteIdent(tablePhys) + "(" + list + ")");
        if (unique) createUniqueIndexNullKey(s, owner, index, tablePhys, exprs, names);
    } catch (const OraError& e) {
        // While an index is being made, a unique violation can only come from rows already in the
        // table, so error 1 is reported as ORA-01452. The extra index for keys with nulls is made
        // inside the same block and its duplicates are reported in the same way. Other errors pass
        // unchanged.
        if (e.code == 1) throw OraError(1452, "ORA-01452: cannot CREATE UNIQUE INDEX; duplicate keys found");
        throw;
    }
}

// Recreates the SQLite table of a table from the catalog, keeping rows and rowids.
void rebuildTable(SessionCore& s, const std::string& owner, const std::string& name,
                  const std::vector<std::pair<std::string, std::string>>& columnMap)
{
    // The steps are: make a copy under a temporary name from the catalog, move the rows, drop the
    // old table, rename the copy, then make the indexes and the other dependent objects again. The
    // catalog must already describe the table as it is to be. columnMap holds pairs of old and new
    // column name.
    std::string phys = physName(owner, name);
    std::string tmp = phys + "$REBUILD";
    // DDL runs with foreign keys off, so dropping the old copy deletes no row of a table that
    // references it, and the new copy takes over the references by name (its own included).
    // With the keys on (DDL inside a running transaction), SQLite's DROP TABLE deletes the old
    // copy's rows first and the ON DELETE actions of the referencing tables would run: such a
    // rebuild is refused. The deferral there lets the old table go while other tables (or
    // itself) reference its rows without such actions, and keeps constraints enabled without
    // validation from refusing the rows they have not looked at; switching it off again
    // forgets what it counted: the constraints were checked before.
    const bool keysOn = queryRows(s, "PRAGMA foreign_keys").at(0).num(0) != 0;
    // Looks for foreign keys of other tables that point at this one and do something on delete.
    // The comparison ignores case because SQLite treats table names that way, and the table itself
    // is left out by name.
    if (keysOn &&
        !queryRows(
             s,
             "SELECT 1 FROM main.sqlite_master M, pragma_foreign_key_list(M.name) F WHERE "
             "M.type='table' AND M.name<>?1 AND F.\"table\"=?1 COLLATE NOCASE AND F.on_delete<>'NO ACTION'",
             {Value::text(phys)})
             .empty())
        throw OraError(600, "ORA-00600: internal error code, arguments: [rebuild], [" + phys +
                                "], [referenced with delete actions while foreign keys are enforced]");
    if (keysOn) s.exec("PRAGMA defer_foreign_keys=ON");
    // Rows that break a check enabled with NOVALIDATE are allowed to stay, so copying them must
    // not run the checks.
    s.exec("PRAGMA ignore_check_constraints=ON");
    // Has to run on success and on failure alike. These settings belong to the connection, so one
    // left switched on would let later statements store rows that their checks refuse.
    auto restore = [&] {
        s.exec("PRAGMA ignore_check_constraints=OFF");
        if (keysOn) s.exec("PRAGMA defer_foreign_keys=OFF");
    };
    try {
        // With foreign keys off, a table that references itself can name its final table from the
        // start. With them on, the copy refers to itself while the rows go in and the old table is
        // dropped, and the rename then carries the reference along to the final name.
        s.exec(physicalTableSql(s, owner, name, tmp, keysOn ? tmp : phys));
        auto cols = queryRows(
            s, "SELECT COLUMN_NAME FROM \"SYS.COL$\" WHERE OWNER=?1 AND TABLE_NAME=?2 ORDER BY COLUMN_ID",
            {Value::text(owner), Value::text(name)});
        // only columns that exist in the old table are copied
        auto old = queryRows(s, "SELECT name FROM pragma_table_info(?1, 'main')", {Value::text(phys)});
        // A column just added to the catalog is not in the old table yet. It is left out of the
        // copy, so existing rows get its default, or NULL without one.
        std::set<std::string> oldCols;
        for (const Row& r : old)
            oldCols.insert(r.str(0));
        // Copying the row id explicitly keeps each row's address; SQLite would otherwise number
        // the rows anew.
        std::string dst = "ROWID", src = "ROWID";
        for (const Row& r : cols) {
            // A column keeps its name unless the map says where it came from. The pair A and B
            // copies the old column A into the new column B.
            std::string c = r.str(0), from = c;
            for (auto& [o, n] : columnMap)
                if (n == c) from = o;
            if (!oldCols.count(from)) continue;
            dst += ", " + quoteIdent(c);
            src += ", " + quoteIdent(from);
        }
        s.exec("INSERT INTO main." + quoteIdent(tmp) + "(" + dst + ") SELECT " + src + " FROM main." +
               quoteIdent(phys));
        // The drop comes after all rows are copied and before the rename, since the name has to be
        // free. SQLite removes the old table's indexes and triggers together with it.
        s.exec("DROP TABLE main." + quoteIdent(phys));
        s.exec("ALTER TABLE main." + quoteIdent(tmp) + " RENAME TO " + quoteIdent(phys));
        // From here on the objects lost with the old table are made again. This waits for the
        // rename because they are built for the table's final name.
        createNullKeyIndexes(s, owner, name);
        // Indexes named like one of the table's constraints are left out: the PRIMARY KEY and
        // UNIQUE clauses of the new table already enforce those keys. A key that uses an index of
        // another name does not hide that index, which is made again here.
        auto idx =
            queryRows(s,
                      "SELECT OWNER, INDEX_NAME FROM \"SYS.IND$\" WHERE TABLE_OWNER=?1 AND TABLE_NAME=?2 AND "
                      "INDEX_NAME NOT IN (SELECT CONSTRAINT_NAME FROM \"SYS.CON$\" WHERE OWNER=?1 AND "
                      "TABLE_NAME=?2)",
                      {Value::text(owner), Value::text(name)});
        for (const Row& r : idx)
            createIndexPhysical(s, r.str(0), r.str(1));
        guardTableWrites(s, owner, name);
        makePartitionObjects(s, owner, name);
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

// Writes one column into the catalog; the values are positional, in the column order of SYS.COL$.
// An empty default is kept as NULL. CHAR_USED is set only for types with a character length: B
// when the length was given in bytes, C when in characters, and NULL for types such as NUMBER or
// DATE.
void insertColumn(SessionCore& s, const std::string& owner, const std::string& table, int id,
                  const ColDef& col)
{
    execArgs(s, "INSERT INTO \"SYS.COL$\" VALUES(?,?,?,?,?,?,?,?,?,?,?,?)",
             {Value::text(owner), Value::text(table), Value::integer(id), Value::text(col.name),
              Value::text(col.type.dataType), col.type.length, col.type.precision, col.type.scale,
              Value::text(col.notNull ? "N" : "Y"),
              col.defaultText.empty() ? Value() : Value::text(col.defaultText),
              Value::integer(col.type.charLength),
              col.type.charLength > 0 ? Value::text(col.type.charUsed ? "C" : "B") : Value()});
}

// Stores a constraint (and the index of a key) in the catalog.
void storeConstraint(Cmd& c, const std::string& owner, const std::string& table, ConsDef d)
{
    // The description is taken by value because it is completed here: a missing name is generated,
    // and the referenced table is replaced by the one found. Checks on columns, keys and the
    // referenced table come before the constraint's row is written.
    SessionCore& s = c.s;
    if (!d.enabled && d.validateGiven && d.validate)
        c.error(3001, "ORA-03001: unimplemented feature: DISABLE VALIDATE (a table without changes)", d.at);
    const bool validated = d.enabled && d.validate;
    if (d.name.empty()) {
        // The flag matters beyond the name: the catalog records it as GENERATED NAME, and further
        // down it saves the search for an index of the same name.
        d.name = generatedName(s, owner);
        d.generated = true;
    } else {
        auto used = queryRows(s, "SELECT 1 FROM \"SYS.CON$\" WHERE OWNER=?1 AND CONSTRAINT_NAME=?2",
                              {Value::text(owner), Value::text(d.name)});
        if (!used.empty()) c.error(2264, "ORA-02264: name already used by an existing constraint", d.at);
    }
    // the columns must exist (a new table's are known before they go into the catalog)
    auto isColumn = [&](const std::string& col) {
        // While CREATE TABLE runs, the list in memory answers, as the columns have no catalog rows
        // yet. In the other cases, CREATE TABLE AS SELECT among them, the columns must have been
        // inserted before their constraints are stored.
        if (c.newColumns)
            return std::any_of(c.newColumns->begin(), c.newColumns->end(),
                               [&](const ColDef& x) { return x.name == col; });
        return !queryRows(s, "SELECT 1 FROM \"SYS.COL$\" WHERE OWNER=?1 AND TABLE_NAME=?2 AND COLUMN_NAME=?3",
                          {Value::text(owner), Value::text(table), Value::text(col)})
                    .empty();
    };
    for (const auto& col : d.columns)
        if (!isColumn(col)) c.error(904, "ORA-00904: \"" + col + "\": invalid identifier", d.at);
    // a second primary key is refused before any row is checked against it
    // (a new table's are those stored before in this statement)
    if (d.type == 'P' &&
        (c.newColumns ? c.newPrimaryKeys++ > 0
                      : !queryRows(s,
                                   "SELECT 1 FROM \"SYS.CON$\" WHERE OWNER=?1 AND TABLE_NAME=?2 AND "
                                   "CONSTRAINT_TYPE='P'",
                                   {Value::text(owner), Value::text(table)})
                             .empty()))
        c.error(2260, "ORA-02260: table can have only one primary key", d.at);
    std::string rName;
    if (d.type == 'R') {
        // For a table that references itself this lookup works because createTable adds the object
        // row before it stores any constraint. The resolved owner and name are kept, since the
        // name as written may have had no owner.
        ObjectRef r = c.tr.resolveName(&d.rOwner, d.rTable, d.rAt, "REFERENCES");
        if (r.type != "TABLE") c.error(942, "ORA-00942: table or view does not exist", d.rAt);
        d.rOwner = r.owner;
        d.rTable = r.name;
        // Without a column list the parent's primary key is meant. With one, a primary or unique
        // key on those columns has to exist. Either way the catalog gets the name of the key, from
        // which physicalTableSql finds table and columns again.
        if (d.rColumns.empty()) {
            auto pk =
                queryRows(s,
                          "SELECT CONSTRAINT_NAME FROM \"SYS.CON$\" WHERE OWNER=?1 AND TABLE_NAME=?2 AND "
                          "CONSTRAINT_TYPE='P'",
                          {Value::text(d.rOwner), Value::text(d.rTable)});
            if (pk.empty()) c.error(2268, "ORA-02268: referenced table does not have a primary key", d.at);
            rName = pk[0].str(0);
        } else {
            rName = keyConstraintOn(s, d.rOwner, d.rTable, d.rColumns, "PU");
            if (rName.empty())
                c.error(2270, "ORA-02270: no matching unique or primary key for this column-list", d.at);
        }
    }
    std::string cond = d.condition;
    // An enabled key is entered with an index of its own name. If an existing index turns out to
    // serve it, the update further down puts that name in. Disabled keys and other constraints
    // have no index name.
    execArgs(s, "INSERT INTO \"SYS.CON$\" VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?)",
             {Value::text(owner), Value::text(d.name), Value::text(std::string(1, d.type)),
              Value::text(table), cond.empty() ? Value() : Value::text(cond),
              d.type == 'R' ? Value::text(d.rOwner) : Value(), d.type == 'R' ? Value::text(rName) : Value(),
              d.type == 'R' ? Value::text(d.deleteRule) : Value(),
              Value::text(d.enabled ? "ENABLED" : "DISABLED"),
              Value::text(d.generated ? "GENERATED NAME" : "USER NAME"),
              (d.type == 'P' || d.type == 'U') && d.enabled ? Value::text(d.name) : Value(),
              Value::text(nowText()), Value::text(validated ? "VALIDATED" : "NOT VALIDATED")});
    // Has to follow the insert directly, while its row id is still the last one. The next
    // generated name then starts beyond this constraint without reading the table again.
    s.tableLookups.addedConstraint(sqlite3_last_insert_rowid(s.db), owner, d.name);
    // a check constraint lists the table's columns that its condition names, as Oracle does
    std::vector<std::string> checked;
    if (d.type == 'C' && d.columns.empty() && !cond.empty()) {
        // Names are looked up as columns because a condition holds other names too, such as
        // functions. CHECK (SAL > 0 AND SAL < 9999) lists SAL once. The list is what DROP COLUMN
        // uses to find the constraints that mention a column.
        for (const Token& t : tokenize(cond)) {
            if (!t.isName() || std::find(checked.begin(), checked.end(), t.text) != checked.end()) continue;
            if (isColumn(t.text)) checked.push_back(t.text);
        }
    }
    const std::vector<std::string>& columns = checked.empty() ? d.columns : checked;
    // Positions count from 1 and give the order of key columns, on which the pairing of foreign
    // key and parent key rests. For a check the position is NULL.
    for (size_t k = 0; k < columns.size(); ++k)
        execArgs(s, "INSERT INTO \"SYS.CCOL$\" VALUES(?,?,?,?,?)",
                 {Value::text(owner), Value::text(d.name), Value::text(table), Value::text(columns[k]),
                  d.type == 'C' ? Value() : Value::integer(int64_t(k + 1))});
    // Gives createTable the same row a query on the catalog would return, in the column order
    // physicalTableSql expects. Disabled constraints are skipped here, just as that query skips
    // them.
    if (c.newConstraints && d.enabled) {
        StoredConstraint k;
        k.row.v = {Value::text(d.name),
                   Value::text(std::string(1, d.type)),
                   cond.empty() ? Value() : Value::text(cond),
                   d.type == 'R' ? Value::text(d.rOwner) : Value(),
                   d.type == 'R' ? Value::text(rName) : Value(),
                   d.type == 'R' ? Value::text(d.deleteRule) : Value(),
                   Value::text(validated ? "VALIDATED" : "NOT VALIDATED")};
        k.columns = columns;
        c.newConstraints->push_back(std::move(k));
    }
    // A primary key or an IS NOT NULL condition can make columns mandatory, so NULLABLE is worked
    // out again from the catalog, which by now holds the constraint.
    if (!c.creatingTable && (d.type == 'P' || d.type == 'N' || isNotNullCondition(cond, columns)))
        refreshNullability(s, owner, table);
    if ((d.type == 'P' || d.type == 'U') && d.enabled) {
        // a generated name is free among the indexes too (generatedName looked), and a new
        // table has no index but the keys it made itself
        auto taken = d.generated ? std::vector<Row>()
                                 : queryRows(s, "SELECT 1 FROM \"SYS.IND$\" WHERE OWNER=?1 AND INDEX_NAME=?2",
                                             {Value::text(owner), Value::text(d.name)});
        // a key on columns an index already leads with uses that index
        const std::string existing = taken.empty() && !(c.newColumns && c.newKeyIndexes == 0)
                                         ? indexCoveringKey(s, owner, table, d.columns)
                                         : std::string();
        // The constraint row was written with its own name as the index name. As an index that
        // leads with the key's columns serves the key, the row is pointed at that one and no
        // second index is made.
        if (!existing.empty())
            execArgs(s, "UPDATE \"SYS.CON$\" SET INDEX_NAME=?3 WHERE OWNER=?1 AND CONSTRAINT_NAME=?2",
                     {Value::text(owner), Value::text(d.name), Value::text(existing)});
        else if (taken.empty()) {
            // the index row takes its tablespace at once (the checks come before it is written)
            const std::string tablespace = segmentTablespace(c, owner, d.indexAttrs);
            // The key's index takes the name of the constraint. Dropping a constraint relies on
            // that: it removes the index rows of the same name, so an index the key merely uses
            // under another name stays.
            execArgs(s, "INSERT INTO \"SYS.IND$\" VALUES(?,?,'NORMAL',?,?,'UNIQUE','VALID',?,?,'NO')",
                     {Value::text(owner), Value::text(d.name), Value::text(owner), Value::text(table),
                      Value::text(tablespace), Value::text(d.generated ? "Y" : "N")});
            s.tableLookups.addedIndex(owner, d.name);
            for (size_t k = 0; k < d.columns.size(); ++k)
                execArgs(s, "INSERT INTO \"SYS.ICOL$\" VALUES(?,?,?,?,?,?,'ASC',NULL)",
                         {Value::text(owner), Value::text(d.name), Value::text(owner), Value::text(table),
                          Value::text(d.columns[k]), Value::integer(int64_t(k + 1))});
            addObject(s, owner, d.name, "INDEX");
            storeSegmentAttrs(c, owner, d.name, "INDEX", d.indexAttrs, &tablespace);
            // Tells the next key of the same CREATE TABLE that there is now an index to look at.
            // For the first key the search for a covering index can be left out, as a new table
            // has none.
            ++c.newKeyIndexes;
        }
    }
    // Comes last, when constraint, columns and index are all in the catalog. A table being created
    // has no rows and is not checked.
    if (!c.creatingTable) validateNewConstraint(c, owner, d.name, validated, d.at);
}

// Stores NOT NULL as a check constraint on a single column. An empty name lets storeConstraint
// generate one; state, when given, brings the ENABLE or NOVALIDATE words and the position for
// errors from the parsed clause.
void notNullConstraint(Cmd& c, const std::string& owner, const std::string& table, const std::string& col,
                       const std::string& name, const ConsDef* state)
{
    ConsDef d;
    if (state) d = *state;
    d.name = name;
    d.type = 'C';
    d.columns = {col};
    // This exact spelling is relied on elsewhere: createTable compares it to find mandatory
    // columns, and MODIFY with NULL deletes the constraint by it. A change here has to be made in
    // those places as well.
    d.condition = "\"" + col + "\" IS NOT NULL";
    storeConstraint(c, owner, table, d);
}

// Reads what follows a column's type, in any order, up to the first word that fits nothing. The
// default and the NOT NULL mark go into the column; the constraints are returned for the caller to
// store, since the column may not be in the catalog yet. NOT NULL comes back as type N without
// columns, which the caller passes to notNullConstraint.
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
            size_t b = c.i;
            // A default has no closing mark, so it runs up to a comma, a closing parenthesis or a
            // word that opens another clause. Parentheses inside it are jumped: in DEFAULT NVL(A,
            // 0) the comma does not end the text.
            while (c.i < c.end && !c.is(",") && !c.is(")") && !c.is("NOT") && !c.is("NULL") &&
                   !c.is("CONSTRAINT") && !c.is("PRIMARY") && !c.is("UNIQUE") && !c.is("REFERENCES") &&
                   !c.is("CHECK")) {
                if (c.is("(")) c.i = c.tr.matching(c.i);
                ++c.i;
            }
            // Oracle keeps the default text as written, up to the next clause
            size_t from = c.t[b].pos;
            // The text reaches to the start of the next token, so blanks before that belong to it:
            // DEFAULT SYSDATE NOT NULL keeps SYSDATE with one trailing blank. Only line ends are
            // taken off.
            size_t to = c.t[c.i].pos;
            col.defaultText = c.sql.substr(from, to - from);
            while (!col.defaultText.empty() &&
                   (col.defaultText.back() == '\r' || col.defaultText.back() == '\n'))
                col.defaultText.pop_back();
        } else if (d.name.empty() && (c.is("ENABLE") || c.is("DISABLE"))) {
            ++c.i;
        } else {
            // A name after CONSTRAINT needs a constraint to follow. Without one the statement
            // fails; with no name pending, the unknown word simply ends the column's clauses.
            if (!d.name.empty()) c.error(2253, "ORA-02253: constraint definition not allowed here", c.i);
            break;
        }
    }
    return out;
}

// Parses the whole statement first, then writes. A table made from a query takes its columns from
// the query, goes into the catalog column by column and is filled at once. A plain table stores
// its constraints first and the columns after them, because the constraints decide which columns
// are mandatory.
void createTable(Cmd& c, bool temporary)
{
    size_t at = c.i;
    auto [owner, name] = c.qualified();
    // Must come before the owner and name checks, because both consult what the session's previous
    // CREATE TABLE found. An owner whose default tablespace is already known is not looked up
    // again.
    c.defaultTablespaces = c.s.tableLookups.begin(c.s.db);
    c.checkOwner(owner, at);
    if (!mayCreate(c.s, owner, "TABLE")) c.error(1031, "ORA-01031: insufficient privileges", at);
    checkFree(c, owner, name, at);
    std::vector<ColDef> cols;
    std::vector<ConsDef> cons;
    std::vector<std::string> notNullNames;
    if (c.is("(")) {
        size_t m = c.tr.matching(c.i);
        size_t saveEnd = c.end;
        // While the list is read, the command ends at its closing parenthesis, so none of the
        // parsers it calls can run on into the table options. The old end is put back after the
        // list.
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
                        // NOT NULL comes from the parser without a column, so the column is filled
                        // in here, where its name is known. The other constraints already carry
                        // theirs.
                        ConsDef nn = d;
                        nn.columns = {col.name};
                        cons.push_back(nn);
                    } else
                        cons.push_back(d);
                }
                cols.push_back(col);
            }
            // After an element there is either a comma or the end of the list. Words left over,
            // which no clause recognised, end in ORA-00907.
            if (c.is(","))
                ++c.i;
            else if (c.i < m)
                c.error(907, "ORA-00907: missing right parenthesis", c.i);
        }
        c.end = saveEnd;
        c.i = m + 1;
    }
    // physical attributes and the other options, up to AS SELECT
    SegmentAttrs attrs;
    ClusterPlacement cluster;
    bool inCluster = false;
    PartitionLayout partitions;
    // Stays at the end of the command unless AS with a query is found, so the comparison with the
    // end later tells the two forms of the statement apart.
    size_t asAt = c.end;
    while (c.i < c.end) {
        if (readClusterClause(c, cluster)) {
            inCluster = true;
            continue;
        }
        // The word after AS is tested as well, so that only an AS that starts a query ends the
        // options.
        if (c.is("AS") && (c.t[c.i + 1].is("SELECT") || c.t[c.i + 1].is("WITH") || c.t[c.i + 1].is("("))) {
            asAt = c.i;
            break;
        }
        if (readSegmentAttr(c, attrs)) continue;
        // LOB (c, ...) STORE AS [SECUREFILE|BASICFILE] [segment] [(CHUNK ... )]: the engine keeps a
        // LOB in its row, so the storage options only have to name LOB columns of the table
        if (c.is("LOB") && c.t[c.i + 1].is("(")) {
            size_t lm = c.tr.matching(c.i + 1);
            for (size_t k = c.i + 2; k < lm; ++k) {
                if (c.t[k].is(",")) continue;
                const ColDef* col = nullptr;
                for (const auto& cd : cols)
                    if (c.t[k].isName() && cd.name == c.t[k].text) col = &cd;
                if (!col) c.error(904, "ORA-00904: \"" + c.t[k].text + "\": invalid identifier", k);
                // The storage clause changes nothing in how the column is kept, but a column of
                // another type in it is still an error.
                if (col->type.dataType != "CLOB" && col->type.dataType != "BLOB" &&
                    col->type.dataType != "NCLOB")
                    c.error(22853, "ORA-22853: invalid LOB storage option specification", k);
            }
            c.i = lm + 1;
            if (!c.is("STORE") || !c.t[c.i + 1].is("AS")) c.error(905, "ORA-00905: missing keyword", c.i);
            c.i += 2;
            // Storage kind, segment name and the parenthesised options are each optional and are
            // read past in this order.
            if (c.is("SECUREFILE") || c.is("BASICFILE")) ++c.i;
            if (c.t[c.i].isName() && !c.is("(")) ++c.i;
            if (c.is("(")) c.i = c.tr.matching(c.i) + 1;
            continue;
        }
        if (c.is("PARTITION") && c.t[c.i + 1].is("BY")) {
            if (!partitions.type.empty())
                c.error(14027, "ORA-14027: only one PARTITION clause may be specified", c.i);
            if (temporary) c.error(14451, "ORA-14451: unsupported feature with temporary table", c.i);
            readPartitionClause(c, partitions);
            continue;
        }
        if (c.is("(")) c.i = c.tr.matching(c.i);
        ++c.i;
    }
    // Only a temporary table has a duration, so one is dropped for other tables. A temporary table
    // whose options gave none keeps its rows for the transaction.
    if (!temporary)
        attrs.duration.clear();
    else if (attrs.duration.empty())
        attrs.duration = "SYS$TRANSACTION";
    std::string phys = physName(owner, name);
    if (asAt < c.end) {
        // CREATE TABLE ... AS SELECT: the columns come from the query
        Translator qt(c.s, c.sql, c.t, {});
        // Has to be set before the query is translated, as the types of expressions are noted
        // during translation. They are looked up by column name below.
        qt.collectHints = true;
        std::string q = qt.query(asAt + 1, c.end, false);
        auto st = c.s.prepareRaw(q);
        int n = sqlite3_column_count(st->stmt);
        // expression columns take the type of the expression; a text one the length of its longest value
        std::vector<std::string> exprTypes(static_cast<size_t>(n));
        std::vector<int64_t> longest(size_t(n), 1);
        std::vector<bool> allNumbers(size_t(n), true), anyValue(size_t(n), false);
        // Runs the query once just to look at its values, because SQLite gives no declared type
        // for an expression. The insert at the end runs it a second time. The longest length
        // starts at 1, so a column of nothing but NULL becomes VARCHAR2(1).
        for (int rc = sqlite3_step(st->stmt); rc == SQLITE_ROW; rc = sqlite3_step(st->stmt))
            for (int k = 0; k < n; ++k) {
                // The type is read before the byte count: asking for the bytes of a number makes
                // SQLite convert it to text, and the type is not reliable after that.
                int type = sqlite3_column_type(st->stmt, k);
                if (type == SQLITE_NULL) continue;
                anyValue[size_t(k)] = true;
                if (type != SQLITE_INTEGER && type != SQLITE_FLOAT) allNumbers[size_t(k)] = false;
                longest[size_t(k)] = std::max<int64_t>(longest[size_t(k)], sqlite3_column_bytes(st->stmt, k));
            }
        sqlite3_reset(st->stmt);
        for (int k = 0; k < n; ++k) {
            const char* name = sqlite3_column_name(st->stmt, k);
            auto h = qt.hints.find(name ? name : "");
            // Without a hint the values decide: a column with at least one value and only numbers
            // becomes NUMBER. Whatever is left is taken for text, as long as the longest value
            // seen and at most 4000.
            TypeHint hint = h == qt.hints.end() ? TypeHint::Unknown : h->second;
            if (hint == TypeHint::Unknown && anyValue[size_t(k)] && allNumbers[size_t(k)])
                hint = TypeHint::Number;
            switch (hint) {
            case TypeHint::Number:
                exprTypes[size_t(k)] = "NUMBER";
                break;
            case TypeHint::Date:
                exprTypes[size_t(k)] = "DATE";
                break;
            case TypeHint::Timestamp:
                exprTypes[size_t(k)] = "TIMESTAMP(6)";
                break;
            case TypeHint::Clob:
                exprTypes[size_t(k)] = "CLOB";
                break;
            case TypeHint::Blob:
                exprTypes[size_t(k)] = "BLOB";
                break;
            default:
                exprTypes[size_t(k)] =
                    "VARCHAR2(" + std::to_string(std::min<int64_t>(longest[size_t(k)], 4000)) + ")";
            }
        }
        std::vector<ColDef> fromQuery;
        for (int k = 0; k < n; ++k) {
            ColDef col;
            col.name = cols.size() > size_t(k) ? cols[size_t(k)].name : sqlite3_column_name(st->stmt, k);
            // SQLite gives a declared type only for a column that comes directly from a table; for
            // an expression it is null and the type worked out above is used.
            const char* decl = sqlite3_column_decltype(st->stmt, k);
            std::string d = decl ? decl : exprTypes[size_t(k)];
            Toks tt = tokenize(d == "LONGTEXT" ? "LONG" : d);
            Cmd tc(c.s, d == "LONGTEXT" ? "LONG" : d, tt, nullptr, nullptr);
            col.type = parseType(tc);
            const char* tab = sqlite3_column_table_name(st->stmt, k);
            const char* orig = sqlite3_column_origin_name(st->stmt, k);
            // A column taken directly from a table stays NOT NULL if it was so there. An
            // expression has no table of origin and remains nullable.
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
        storeSegmentAttrs(c, owner, name, "TABLE", attrs);
        if (inCluster) storeClusterTable(c, owner, name, cluster);
        for (size_t k = 0; k < cols.size(); ++k)
            insertColumn(c.s, owner, name, int(k + 1), cols[k]);
        // Only this flag is set and not the list of new columns: the columns are in the catalog
        // already, so storeConstraint finds them there. The flag keeps it from checking rows and
        // from working out NULLABLE for each constraint; that is done once afterwards.
        c.creatingTable = true;
        for (auto& col : cols)
            if (col.notNull) notNullConstraint(c, owner, name, col.name, "");
        c.creatingTable = false;
        refreshNullability(c.s, owner, name);
        c.s.exec(physicalTableSql(c.s, owner, name, phys));
        if (!partitions.type.empty()) storePartitions(c, owner, name, partitions);
        // the rows keep their values: numbers exact (as the column stores them), dates as dates
        std::string list, names, values;
        // The query is wrapped under the column names c1, c2 and so on, because its own names may
        // repeat or be expressions. A column NUMBER(10,2) in first place is inserted as
        // zv_store_number(c1, 10, 2); a missing precision or scale is passed as NULL.
        for (size_t k = 0; k < cols.size(); ++k) {
            std::string v = "c" + std::to_string(k + 1);
            list += (k ? ", " : "") + quoteIdent(cols[k].name);
            names += (k ? ", " : "") + v;
            auto sqlValue = [](const Value& x) {
                return x.isNull() ? std::string("NULL") : std::to_string(x.i);
            };
            if (cols[k].type.dataType == "NUMBER")
                v = "zv_store_number(" + v + ", " + sqlValue(cols[k].type.precision) + ", " +
                    sqlValue(cols[k].type.scale) + ")";
            values += (k ? ", " : "") + v;
        }
        c.s.exec("INSERT INTO " + quoteIdent(phys) + "(" + list + ") WITH zv_src(" + names + ") AS (" + q +
                 ") SELECT " + values + " FROM zv_src");
        return;
    }
    if (cols.empty()) c.error(906, "ORA-00906: missing left parenthesis", c.i);
    // The object row comes before the constraints so that a foreign key of the table to itself
    // finds the table when it is resolved.
    addObject(c.s, owner, name, "TABLE", "VALID", temporary ? "Y" : "N");
    // the segments of a plain table and its key indexes (a cluster's or partitioned table's keep
    // their rows)
    c.freshSegments = !inCluster && partitions.type.empty() && !temporary;
    storeSegmentAttrs(c, owner, name, "TABLE", attrs);
    if (inCluster) storeClusterTable(c, owner, name, cluster);
    // The constraints are checked against the columns as written and stored first; the columns
    // then go into the catalog as mandatory or not, and the SQLite table is made from what was
    // stored, without reading back the rows this statement wrote (every catalog statement is
    // prepared again after each change of the schema, so each one left out counts).
    TableShape shape;
    c.creatingTable = true;
    c.newColumns = &cols;
    c.newConstraints = &shape.constraints;
    c.newKeyIndexes = 0;
    for (auto& d : cons) {
        // NOT NULL clauses go through notNullConstraint, which gives them their condition. The
        // others are stored as parsed, in the order they were written.
        if (d.type == 'N') {
            notNullConstraint(c, owner, name, d.columns[0], d.name, &d);
            continue;
        }
        storeConstraint(c, owner, name, d);
    }
    c.creatingTable = false;
    c.freshSegments = false;
    // The two pointers lead to local variables of this function and are meant only for the loop
    // above. Once they are cleared, later calls with the same command go to the catalog again.
    c.newColumns = nullptr;
    c.newConstraints = nullptr;
    // a column is mandatory while an enabled primary key or a validated NOT NULL constraint
    // holds it (as refreshNullability works it out from the catalog)
    auto mandatory = [&](const std::string& col) {
        // Only enabled constraints are in the shape, so a disabled key or NOT NULL does not count.
        // NOT NULL ENABLE NOVALIDATE leaves the column nullable as well; physicalTableSql then
        // writes it as a check.
        for (const StoredConstraint& k : shape.constraints) {
            if (std::find(k.columns.begin(), k.columns.end(), col) == k.columns.end()) continue;
            const std::string type = k.row.str(1);
            if (type == "P") return true;
            if (type == "C" && k.row.str(2) == "\"" + col + "\" IS NOT NULL" && k.row.str(6) == "VALIDATED")
                return true;
        }
        return false;
    };
    bool uniqueKey = false;
    for (const StoredConstraint& k : shape.constraints)
        if (k.row.str(1) == "U") uniqueKey = true;
    for (size_t k = 0; k < cols.size(); ++k) {
        ColDef col = cols[k];
        // Replaces the mark set while parsing: a column written as NOT NULL DISABLE was marked
        // mandatory then, but goes into the catalog as nullable.
        col.notNull = mandatory(col.name);
        insertColumn(c.s, owner, name, int(k + 1), col);
        // The values stand in the order of the catalog query in physicalTableSql, which reads them
        // by position.
        shape.columns.push_back(Row{{Value::text(col.name), Value::text(col.type.dataType), col.type.length,
                                     col.type.precision, col.type.scale, Value::text(col.notNull ? "N" : "Y"),
                                     col.defaultText.empty() ? Value() : Value::text(col.defaultText)}});
    }
    c.s.exec(physicalTableSql(c.s, owner, name, phys, shape));
    // Needed for unique keys only: the columns of an enabled primary key are mandatory, so it has
    // no rows with nulls to compare.
    if (uniqueKey) createNullKeyIndexes(c.s, owner, name);
    if (!partitions.type.empty()) storePartitions(c, owner, name, partitions);
    // what the owner's lookups found holds for the session's next CREATE TABLE while nothing else
    // changes the file (a cluster's or partitioned table's other objects took no part in the ends
    // of the lists kept)
    if (auto known = c.defaultTablespaces.find(owner);
        known != c.defaultTablespaces.end() && !inCluster && partitions.type.empty())
        c.s.tableLookups.keep(owner, known->second);
}

// Removes all catalog rows of a table or view, including its indexes and triggers, even when these
// belong to another owner. The SQLite objects are not touched here.
void dropTableCatalog(SessionCore& s, const std::string& owner, const std::string& name)
{
    // The order matters. The object and segment rows of indexes are found through SYS.IND$, and
    // the object rows of triggers through SYS.TRIGGER$, so those two tables may be cleared only
    // after the deletes that look into them.
    for (const char* sql :
         {"DELETE FROM \"SYS.COL$\" WHERE OWNER=?1 AND TABLE_NAME=?2",
          "DELETE FROM \"SYS.COM$\" WHERE OWNER=?1 AND TABLE_NAME=?2",
          "DELETE FROM \"SYS.CCOL$\" WHERE OWNER=?1 AND TABLE_NAME=?2",
          "DELETE FROM \"SYS.CON$\" WHERE OWNER=?1 AND TABLE_NAME=?2",
          "DELETE FROM \"SYS.OBJ$\" WHERE TYPE='INDEX' AND (OWNER, NAME) IN (SELECT OWNER, INDEX_NAME "
          "FROM \"SYS.IND$\" WHERE TABLE_OWNER=?1 AND TABLE_NAME=?2)",
          "DELETE FROM \"SYS.SEGATTR$\" WHERE (OWNER=?1 AND NAME=?2 AND KIND='TABLE') OR (KIND='INDEX' AND "
          "(OWNER, NAME) IN (SELECT OWNER, INDEX_NAME FROM \"SYS.IND$\" WHERE TABLE_OWNER=?1 AND "
          "TABLE_NAME=?2))",
          "DELETE FROM \"SYS.CLUCOL$\" WHERE OWNER=?1 AND TABLE_NAME=?2",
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
    dropPartitionCatalog(s, owner, name);
}

// Reads the name of the table a command works on and gives back where it was found. Views and
// other objects are refused with ORA-00942. The right to change the table is judged by the owner
// found, not by the one written: it has to be the user's own or the user a DBA.
ObjectRef tableAt(Cmd& c)
{
    size_t at = c.i;
    auto [o, n] = c.qualified();
    ObjectRef r = c.tr.lookup(&o, n);
    if (r.type != "TABLE") c.error(942, "ORA-00942: table or view does not exist", at);
    if (r.owner != c.s.user && !c.s.isDba) c.error(1031, "ORA-01031: insufficient privileges", at);
    return r;
}

// Reads one clause after the table's name. Changes to columns, types and constraints go into the
// catalog and reach the SQLite table through rebuildTable. Renaming uses SQLite's own ALTER TABLE,
// while MOVE and the physical attributes change only catalog rows.
void alterTable(Cmd& c)
{
    ObjectRef r = tableAt(c);
    SessionCore& s = c.s;
    // Asked again for each column, because ADD (A NUMBER, B NUMBER) inserts one at a time: after
    // columns 1 to 3, A becomes 4 and B becomes 5.
    auto nextId = [&]() {
        auto rows = queryRows(
            s, "SELECT COALESCE(MAX(COLUMN_ID),0)+1 FROM \"SYS.COL$\" WHERE OWNER=?1 AND TABLE_NAME=?2",
            {Value::text(r.owner), Value::text(r.name)});
        return int(rows[0].num(0));
    };
    if (c.accept("ADD")) {
        bool paren = c.accept("(");
        size_t saveEnd = c.end;
        // The opening parenthesis has just been read, so its partner is looked up from the token
        // before. The command then ends there until the list is done.
        if (paren) c.end = c.tr.matching(c.i - 1);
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
                // The column has to be in the catalog before its constraints, since
                // storeConstraint looks there for the columns they name.
                insertColumn(s, r.owner, r.name, nextId(), col);
                for (auto& d : cons) {
                    if (d.type == 'N')
                        notNullConstraint(c, r.owner, r.name, col.name, d.name, &d);
                    else
                        storeConstraint(c, r.owner, r.name, d);
                }
                needRebuild = true;
            }
            if (!c.accept(",")) break;
        }
        c.end = saveEnd;
        if (paren) c.accept(")");
        // One rebuild serves all columns and constraints of the clause, after the last of them is
        // stored.
        if (needRebuild) rebuildTable(s, r.owner, r.name);
    } else if (c.accept("MODIFY")) {
        // PRIMARY and UNIQUE are taken for a constraint only together with the token that has to
        // follow them. Otherwise the clause is read as changes to columns.
        if (c.is("CONSTRAINT") || (c.is("PRIMARY") && c.t[c.i + 1].is("KEY")) ||
            (c.is("UNIQUE") && c.t[c.i + 1].is("("))) {
            modifyConstraintState(c, r);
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
                // The type is optional here. When the next word opens a clause, as in MODIFY (A
                // DEFAULT 0), the type in the catalog stays as it is.
                if (!c.is("NOT") && !c.is("NULL") && !c.is("DEFAULT") && !c.is("CONSTRAINT") && !c.is(",") &&
                    c.i < c.end) {
                    def.type = parseType(c);
                    // A partitioning column may be given its present type again, but no other. The
                    // comparison uses IS so that NULL equals NULL: a plain NUMBER has neither
                    // precision nor scale and would never match with an equals sign.
                    if (isPartitionKeyColumn(s, r.owner, r.name, col) &&
                        queryRows(
                            s,
                            "SELECT 1 FROM \"SYS.COL$\" WHERE OWNER=?1 AND TABLE_NAME=?2 AND COLUMN_NAME=?3 "
                            "AND DATA_TYPE IS ?4 AND DATA_LENGTH IS ?5 AND DATA_PRECISION IS ?6 AND "
                            "DATA_SCALE IS ?7",
                            {Value::text(r.owner), Value::text(r.name), Value::text(col),
                             Value::text(def.type.dataType), def.type.length, def.type.precision,
                             def.type.scale})
                            .empty())
                        c.error(14060,
                                "ORA-14060: data type or length of a table partitioning column may not be "
                                "changed",
                                at);
                    execArgs(
                        s,
                        "UPDATE \"SYS.COL$\" SET DATA_TYPE=?4, DATA_LENGTH=?5, DATA_PRECISION=?6, "
                        "DATA_SCALE=?7, "
                        "CHAR_LENGTH=?8, CHAR_USED=?9 WHERE OWNER=?1 AND TABLE_NAME=?2 AND COLUMN_NAME=?3",
                        {Value::text(r.owner), Value::text(r.name), Value::text(col),
                         Value::text(def.type.dataType), def.type.length, def.type.precision, def.type.scale,
                         Value::integer(def.type.charLength),
                         def.type.charLength > 0 ? Value::text(def.type.charUsed ? "C" : "B") : Value()});
                }
                auto cons = columnConstraints(c, def);
                if (!def.defaultText.empty())
                    execArgs(s,
                             "UPDATE \"SYS.COL$\" SET DATA_DEFAULT=?4 WHERE OWNER=?1 AND TABLE_NAME=?2 AND "
                             "COLUMN_NAME=?3",
                             {Value::text(r.owner), Value::text(r.name), Value::text(col),
                              Value::text(def.defaultText)});
                for (auto& d : cons) {
                    if (d.type == 'N') {
                        // Judged by the value read before this column was changed, so the error
                        // depends on the table as it was and not on this clause.
                        if (exists[0].str(0) == "N")
                            c.error(1442, "ORA-01442: column to be modified to NOT NULL is already NOT NULL",
                                    at);
                        execArgs(s,
                                 "UPDATE \"SYS.COL$\" SET NULLABLE='N' WHERE OWNER=?1 AND TABLE_NAME=?2 AND "
                                 "COLUMN_NAME=?3",
                                 {Value::text(r.owner), Value::text(r.name), Value::text(col)});
                        notNullConstraint(c, r.owner, r.name, col, d.name, &d);
                    } else
                        storeConstraint(c, r.owner, r.name, d);
                }
                // "MODIFY c NULL"
                if (c.t[c.i - 1].is("NULL") && !c.t[c.i - 2].is("NOT")) {
                    execArgs(s,
                             "UPDATE \"SYS.COL$\" SET NULLABLE='Y' WHERE OWNER=?1 AND TABLE_NAME=?2 AND "
                             "COLUMN_NAME=?3",
                             {Value::text(r.owner), Value::text(r.name), Value::text(col)});
                    // Taking back NOT NULL has to remove its constraint too, or the condition
                    // would still stand in the catalog. It is found by the exact text
                    // notNullConstraint writes, so a check the user worded differently stays.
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
            // Types, defaults and NOT NULL marks take effect in SQLite only through this copy,
            // made once after all columns of the clause.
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
                if (isPartitionKeyColumn(s, r.owner, r.name, col))
                    c.error(12984, "ORA-12984: cannot drop partitioning column", c.i - 1);
                execArgs(s, "DELETE FROM \"SYS.COL$\" WHERE OWNER=?1 AND TABLE_NAME=?2 AND COLUMN_NAME=?3",
                         {Value::text(r.owner), Value::text(r.name), Value::text(col)});
                execArgs(s, "DELETE FROM \"SYS.COM$\" WHERE OWNER=?1 AND TABLE_NAME=?2 AND COLUMN_NAME=?3",
                         {Value::text(r.owner), Value::text(r.name), Value::text(col)});
                // The constraints are found through the columns they list, so this has to run
                // before the rows of SYS.CCOL$ are deleted below. A key or check of several
                // columns goes as a whole, even if only one of them is dropped.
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
            // Keeps the column numbers without gaps and in the same order: after dropping the
            // third of four, the numbers 1, 2 and 4 become 1, 2 and 3.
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
        // The three ways to name a constraint (as the primary key, as the unique key on a list of
        // columns, or by its name) all end in its name, and the rest of the branch works with that
        // alone.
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
            cn = keyConstraintOn(s, r.owner, r.name, nameList(c), "U");
            if (cn.empty()) c.error(2442, "ORA-02442: Cannot drop nonexistent unique key", at);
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
        // The list is read before anything is deleted and is used twice: to refuse the drop
        // without CASCADE, and later to find the tables to rebuild. The foreign keys may belong to
        // other owners.
        auto children =
            queryRows(s,
                      "SELECT OWNER, CONSTRAINT_NAME, TABLE_NAME FROM \"SYS.CON$\" WHERE R_OWNER=?1 AND "
                      "R_CONSTRAINT_NAME=?2",
                      {Value::text(r.owner), Value::text(cn)});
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
        // These deletes match the constraint's own name, so they remove the index made for the
        // key. An index that already existed and only served the key has another name and stays.
        execArgs(s, "DELETE FROM \"SYS.ICOL$\" WHERE INDEX_OWNER=?1 AND INDEX_NAME=?2",
                 {Value::text(r.owner), Value::text(cn)});
        execArgs(s, "DELETE FROM \"SYS.IND$\" WHERE OWNER=?1 AND INDEX_NAME=?2",
                 {Value::text(r.owner), Value::text(cn)});
        execArgs(s, "DELETE FROM \"SYS.OBJ$\" WHERE OWNER=?1 AND NAME=?2 AND TYPE='INDEX'",
                 {Value::text(r.owner), Value::text(cn)});
        rebuildTable(s, r.owner, r.name);
        // The SQLite table of a child still carries the foreign key just deleted from the catalog.
        // Making it again without that key comes after this table's own rebuild.
        for (const Row& ch : children)
            if (ch.str(2) != r.name) rebuildTable(s, ch.str(0), ch.str(2));
    } else if (c.accept("RENAME")) {
        // renaming a column came with version 9
        if (c.is("COLUMN") && s.database->major < 9)
            c.error(14155, "ORA-14155: missing PARTITION or SUBPARTITION keyword", c.i);
        if (c.accept("COLUMN")) {
            size_t at = c.i;
            std::string from = c.name();
            c.expect("TO");
            std::string to = c.name();
            if (queryRows(s, "SELECT 1 FROM \"SYS.COL$\" WHERE OWNER=?1 AND TABLE_NAME=?2 AND COLUMN_NAME=?3",
                          {Value::text(r.owner), Value::text(r.name), Value::text(from)})
                    .empty())
                c.error(904, "ORA-00904: \"" + from + "\": invalid identifier", at);
            // Covers the catalog tables that keep the column by name. A further table doing so has
            // to be added here, or its rows would go on naming a column that is gone.
            for (
                const char* sql :
                {"UPDATE \"SYS.COL$\" SET COLUMN_NAME=?4 WHERE OWNER=?1 AND TABLE_NAME=?2 AND COLUMN_NAME=?3",
                 "UPDATE \"SYS.COM$\" SET COLUMN_NAME=?4 WHERE OWNER=?1 AND TABLE_NAME=?2 AND COLUMN_NAME=?3",
                 "UPDATE \"SYS.CCOL$\" SET COLUMN_NAME=?4 WHERE OWNER=?1 AND TABLE_NAME=?2 AND "
                 "COLUMN_NAME=?3",
                 "UPDATE \"SYS.ICOL$\" SET COLUMN_NAME=?4 WHERE TABLE_OWNER=?1 AND TABLE_NAME=?2 AND "
                 "COLUMN_NAME=?3",
                 "UPDATE \"SYS.PARTCOL$\" SET COLUMN_NAME=?4 WHERE OWNER=?1 AND TABLE_NAME=?2 AND "
                 "COLUMN_NAME=?3"})
                execArgs(s, sql,
                         {Value::text(r.owner), Value::text(r.name), Value::text(from), Value::text(to)});
            // SQLite changes the name in the table and its own indexes by itself, so the rows need
            // not be copied.
            s.exec("ALTER TABLE " + quoteIdent(r.phys) + " RENAME COLUMN " + quoteIdent(from) + " TO " +
                   quoteIdent(to));
        } else {
            c.expect("TO");
            size_t at = c.i;
            std::string to = c.name();
            checkFree(c, r.owner, to, at);
            // Moves the rows that name the table over to the new name. Its indexes, constraints
            // and triggers keep their own names; only the table they point to changes. The lookup
            // for a free name ran before this, so nothing is changed when the name is taken.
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
                  "UPDATE \"SYS.TRIGGER$\" SET TABLE_NAME=?3 WHERE TABLE_OWNER=?1 AND TABLE_NAME=?2",
                  "UPDATE \"SYS.SEGATTR$\" SET NAME=?3 WHERE OWNER=?1 AND NAME=?2 AND KIND='TABLE'",
                  "UPDATE \"SYS.PARTOBJ$\" SET TABLE_NAME=?3 WHERE OWNER=?1 AND TABLE_NAME=?2",
                  "UPDATE \"SYS.TABPART$\" SET TABLE_NAME=?3 WHERE OWNER=?1 AND TABLE_NAME=?2",
                  "UPDATE \"SYS.PARTCOL$\" SET TABLE_NAME=?3 WHERE OWNER=?1 AND TABLE_NAME=?2"})
                execArgs(s, sql, {Value::text(r.owner), Value::text(r.name), Value::text(to)});
            // The old physical name comes from the lookup at the start; the new one is built from
            // the same owner and the new name, as other code will look for it.
            s.exec("ALTER TABLE " + quoteIdent(r.phys) + " RENAME TO " + quoteIdent(physName(r.owner, to)));
        }
    } else if (c.accept("ENABLE") || c.accept("DISABLE")) {
        bool enable = c.t[c.i - 1].is("ENABLE");
        if (c.accept("ALL")) {
            c.expect("TRIGGERS");
            execArgs(
                s, "UPDATE \"SYS.TRIGGER$\" SET STATUS=?3 WHERE TABLE_OWNER=?1 AND TABLE_NAME=?2",
                {Value::text(r.owner), Value::text(r.name), Value::text(enable ? "ENABLED" : "DISABLED")});
            return;
        }
        // Steps back onto ENABLE or DISABLE, so that alterConstraintState reads the clause from
        // its first word.
        --c.i;
        alterConstraintState(c, r);
    } else if (c.accept("MOVE")) {
        // MOVE [ONLINE] [TABLESPACE ts] [attributes]: the rows stay, the segment's attributes change
        // and, as the rows get new addresses, the table's indexes become UNUSABLE
        SegmentAttrs attrs;
        c.accept("ONLINE");
        // Each word has to be a segment attribute. Anything else, and also a duration, which
        // belongs to temporary tables only, is refused by name.
        while (c.i < c.end)
            if (!readSegmentAttr(c, attrs) || !attrs.duration.empty())
                c.unimplemented("ALTER TABLE MOVE " + c.t[c.i].text, c.i);
        changeSegmentAttrs(c, r.owner, r.name, "TABLE", attrs);
        // The status takes effect at the next rebuild too: createIndexPhysical leaves out an index
        // that is UNUSABLE.
        execArgs(s,
                 "UPDATE \"SYS.IND$\" SET STATUS='UNUSABLE' WHERE TABLE_OWNER=?1 AND TABLE_NAME=?2 AND "
                 "INDEX_TYPE <> 'LOB'",
                 {Value::text(r.owner), Value::text(r.name)});
    } else {
        // the physical attributes: PCTFREE, INITRANS, STORAGE, LOGGING, CACHE ...
        alterPhysicalAttrs(c, r.owner, r.name, "TABLE");
    }
    touchObject(s, r.owner, r.name);
}

} // namespace zelvar::embedded::ddl
