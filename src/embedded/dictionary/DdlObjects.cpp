// Views, indexes, sequences, synonyms, stored program source, comments, statistics,
// TRUNCATE and RENAME.

#include "embedded/dictionary/DdlSupport.h"

#include "embedded/sql/Arguments.h"
#include "embedded/dictionary/PasswordHash.h"
#include "embedded/plsql/PlsqlCheck.h"
#include "embedded/plsql/Triggers.h"

#include <cctype>
#include <set>

namespace zelvar::embedded::ddl {

// Returns the index where the query part of a view's text stops: the WITH of a top-level WITH READ
// ... or WITH CHECK ..., or e when there is none. For SELECT A FROM T WITH READ ONLY it returns
// the index of WITH. Both createView and upgradeViewCallRights use it, because the trailing clause
// is kept in the stored text but must not reach the translator.
size_t viewQueryEnd(const Translator& tr, const Toks& t, size_t b, size_t e)
{
    for (size_t k = b; k < e; ++k) {
        // Jumps to the matching parenthesis, so a WITH inside a subquery cannot end the view's
        // query. A WITH that opens named queries is passed over too, since a query name follows it
        // and not READ or CHECK.
        if (t[k].is("(")) {
            k = tr.matching(k);
            continue;
        }
        if (t[k].is("WITH") && (t[k + 1].is("READ") || t[k + 1].is("CHECK"))) return k;
    }
    return e;
}

// Creates or replaces a view in two places: a real SQLite view under the physical name, and
// dictionary rows holding the Oracle text and one typed column each. Privileges, name and query
// are all checked before the old view is dropped, so a statement refused by those checks leaves
// the old one as it was.
void createView(Cmd& c, bool replace)
{
    size_t at = c.i;
    auto [owner, name] = c.qualified();
    c.checkOwner(owner, at);
    if (!mayCreate(c.s, owner, "VIEW")) c.error(1031, "ORA-01031: insufficient privileges", at);
    // With OR REPLACE the type VIEW is passed as the one an existing object may have; without it
    // the empty string allows no existing type.
    checkFree(c, owner, name, at, replace ? "VIEW" : "");
    std::vector<std::string> aliases;
    if (c.is("(")) aliases = nameList(c);
    c.expect("AS");
    const size_t qb = c.i, qe = viewQueryEnd(c.tr, c.t, qb, c.end);
    Translator qt(c.s, c.sql, c.t, {});
    qt.collectHints = true;
    qt.viewOwner = owner;
    // Translating comes before any drop, so a query that fails to translate throws while the
    // previous view still exists. Setting viewOwner beforehand ties the translation to the view's
    // owner and not to the user running the statement.
    std::string q = qt.query(qb, qe, false);
    // what the view reads, its owner must be allowed to read himself
    if (!viewOwnerMayRead(c.s, owner, {}, c.textBetween(qb, c.end)))
        c.error(1031, "ORA-01031: insufficient privileges", qb);
    std::string phys = physName(owner, name);
    bool existed = !queryRows(c.s, "SELECT 1 FROM \"SYS.OBJ$\" WHERE OWNER=?1 AND NAME=?2 AND TYPE='VIEW'",
                              {Value::text(owner), Value::text(name)})
                        .empty();
    // Replacing keeps the object's OBJ$ row and only touches it. The COL$ and VIEW$ rows are
    // deleted because they are inserted afresh below, and a new query may have fewer columns than
    // the old one.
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
    // Preparing a select on the new view makes SQLite resolve it, so a view that cannot be read
    // fails here and not at first use. It also yields the final column names, with any aliases
    // applied.
    auto st = c.s.prepareRaw("SELECT * FROM " + quoteIdent(phys));
    auto query = c.s.prepareRaw(q); // its column names find the expressions' types
    int n = sqlite3_column_count(st->stmt);
    for (int k = 0; k < n; ++k) {
        ColDef col;
        col.name = sqlite3_column_name(st->stmt, k);
        const char* decl = sqlite3_column_decltype(st->stmt, k);
        std::string d = decl && *decl ? decl : "";
        // SQLite reports a declared type only for a plain column, so an expression such as A+1 has
        // none. Its type is then looked up under the name it has in the query itself, because an
        // alias list gives the view's columns other names; the two are matched by position k.
        if (d.empty() && k < sqlite3_column_count(query->stmt)) {
            const char* qn = sqlite3_column_name(query->stmt, k);
            d = expressionType(qt, qn ? qn : "");
        }
        // Each column needs some type in COL$, so one whose type cannot be found becomes
        // VARCHAR2(4000). The catch below falls back to the same type when the text found does not
        // parse.
        if (d.empty()) d = "VARCHAR2(4000)";
        if (d == "LONGTEXT") d = "LONG";
        Toks tt = tokenize(d);
        Cmd tc(c.s, d, tt, nullptr, nullptr);
        try {
            col.type = parseType(tc);
        } catch (const OraError&) {
            col.type = {"VARCHAR2", "VARCHAR2(4000)", Value::integer(4000), {}, {}, 4000};
        }
        insertColumn(c.s, owner, name, k + 1, col);
    }
    // The text kept runs to the end of the statement, including a WITH READ ONLY clause that the
    // SQLite view does not have. Anyone translating it again has to cut it with viewQueryEnd
    // first.
    execArgs(c.s, "INSERT INTO \"SYS.VIEW$\" VALUES(?1,?2,?3)",
             {Value::text(owner), Value::text(name), Value::text(c.textBetween(qb, c.end))});
    if (!existed) addObject(c.s, owner, name, "VIEW");
}

// Records an index in IND$ and ICOL$ and then builds it. Parsing goes in statement order: index
// name, ON, table with an optional alias, column list, then storage attributes. The kind is the
// word before INDEX; BITMAP and UNIQUE are told apart here and anything else gives a NORMAL,
// NONUNIQUE index.
void createIndex(Cmd& c, const std::string& kind)
{
    size_t at = c.i;
    auto [owner, name] = c.qualified();
    c.checkOwner(owner, at);
    // The name is tested against other indexes alone and not through checkFree, so an index may
    // have the same name as a table of its owner.
    auto used = queryRows(c.s, "SELECT 1 FROM \"SYS.IND$\" WHERE OWNER=?1 AND INDEX_NAME=?2",
                          {Value::text(owner), Value::text(name)});
    if (!used.empty()) c.error(955, "ORA-00955: name is already used by an existing object", at);
    c.expect("ON");
    if (c.accept("CLUSTER")) return createClusterIndex(c, owner, name);
    size_t tat = c.i;
    auto [towner, tname] = c.qualified();
    // The name is resolved first, and the resolved owner and name in r are what the checks and
    // dictionary rows use from here on. The type has to be TABLE, so an index on a view is refused
    // with ORA-00942.
    ObjectRef r = c.tr.resolveName(&towner, tname, tat, nullptr);
    if (r.type != "TABLE") c.error(942, "ORA-00942: table or view does not exist", tat);
    // another user's table takes the INDEX privilege on it (or CREATE ANY INDEX)
    if (!hasObjectPrivilege(c.s, r.owner, r.name, "INDEX", "CREATE ANY INDEX"))
        c.error(1031, "ORA-01031: insufficient privileges", tat);
    if (c.i < c.end && c.t[c.i].isName() && !c.is("(")) ++c.i; // table alias
    if (!c.is("(")) c.error(906, "ORA-00906: missing left parenthesis", c.i);
    size_t m = c.tr.matching(c.i);
    struct IC {
        std::string column, expression;
        bool desc = false;
    };
    std::vector<IC> ics;
    // Splits the list at its top-level commas and yields token ranges with the end excluded. In
    // (A, NVL(B, 0) DESC) the comma inside NVL is jumped over with its parentheses, which leaves
    // two parts: A and NVL(B, 0) DESC.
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
        // The direction word is cut off before the part is classified. Otherwise A DESC would have
        // two tokens and be taken for an expression.
        if (e > b && (c.t[e - 1].is("DESC") || c.t[e - 1].is("ASC"))) {
            ic.desc = c.t[e - 1].is("DESC");
            --e;
        }
        // A single name token must be a real column of the table. Anything longer is kept as
        // source text and makes the index function-based.
        if (e - b == 1 && c.t[b].isName()) {
            ic.column = c.t[b].text;
            auto col = queryRows(
                c.s, "SELECT 1 FROM \"SYS.COL$\" WHERE OWNER=?1 AND TABLE_NAME=?2 AND COLUMN_NAME=?3",
                {Value::text(r.owner), Value::text(r.name), Value::text(ic.column)});
            if (col.empty()) c.error(904, "ORA-00904: \"" + ic.column + "\": invalid identifier", b);
        } else {
            ic.expression = c.textBetween(b, e);
            // An expression gets a made-up column name from its position in the list, counted over
            // all parts: in (A, UPPER(B)) the second part is named SYS_NC2$.
            ic.column = "SYS_NC" + std::to_string(ics.size() + 1) + "$";
        }
        ics.push_back(ic);
    }
    c.i = m + 1;
    SegmentAttrs attrs;
    // Attributes not recognised by readSegmentAttr are skipped one token at a time, parenthesised
    // groups as a whole, so they are accepted without effect. The forms that would change what the
    // index is are refused before that skipping.
    while (c.i < c.end) {
        if (readSegmentAttr(c, attrs)) continue;
        // partitioned indexes are not kept: refused rather than made a plain index
        if (c.is("LOCAL") || (c.is("GLOBAL") && c.t[c.i + 1].is("PARTITION")))
            c.unimplemented("partitioned index", c.i);
        // a domain index (Oracle Text and the like) needs its indextype's own engine
        if (c.is("INDEXTYPE")) c.unimplemented("domain index (INDEXTYPE IS ...)", c.i);
        if (c.is("(")) c.i = c.tr.matching(c.i);
        ++c.i;
    }
    bool functionBased = false;
    for (auto& ic : ics)
        if (!ic.expression.empty()) functionBased = true;
    // The two type words combine: a bitmap index with an expression is stored as FUNCTION-BASED
    // BITMAP, and a plain one with an expression as FUNCTION-BASED NORMAL.
    std::string type = kind == "BITMAP" ? "BITMAP" : "NORMAL";
    if (functionBased) type = "FUNCTION-BASED " + type;
    execArgs(c.s,
             "INSERT INTO \"SYS.IND$\"(OWNER, INDEX_NAME, INDEX_TYPE, TABLE_OWNER, TABLE_NAME, UNIQUENESS, "
             "TABLESPACE_NAME) VALUES(?1,?2,?3,?4,?5,?6,'USERS')",
             {Value::text(owner), Value::text(name), Value::text(type), Value::text(r.owner),
              Value::text(r.name), Value::text(kind == "UNIQUE" ? "UNIQUE" : "NONUNIQUE")});
    // Positions are stored from 1, in the order of the list. The expression column stays null for
    // a plain column, and that tells the two sorts of part apart in ICOL$.
    for (size_t k = 0; k < ics.size(); ++k)
        execArgs(c.s, "INSERT INTO \"SYS.ICOL$\" VALUES(?1,?2,?3,?4,?5,?6,?7,?8)",
                 {Value::text(owner), Value::text(name), Value::text(r.owner), Value::text(r.name),
                  Value::text(ics[k].column), Value::integer(int64_t(k + 1)),
                  Value::text(ics[k].desc ? "DESC" : "ASC"),
                  ics[k].expression.empty() ? Value() : Value::text(ics[k].expression)});
    addObject(c.s, owner, name, "INDEX");
    storeSegmentAttrs(c, owner, name, "INDEX", attrs);
    // This comes last because it is given only the owner and name of the index; the rows
    // describing its table, columns and directions are all written by then.
    createIndexPhysical(c.s, owner, name);
}

// The options of CREATE and ALTER SEQUENCE. A null value means the option was not written:
// createSequence fills in a default for it, while alterSequence leaves the stored setting alone.
struct SeqOptions {
    Value start, increment, minValue, maxValue, cache, cycle, order;
};

// Reads sequence options in any order up to the end of the command. When an option is repeated the
// last one wins, and an unknown word ends the statement with ORA-00933.
static SeqOptions sequenceOptions(Cmd& c)
{
    SeqOptions o;
    auto number = [&]() {
        bool neg = false;
        if (c.accept("-"))
            neg = true;
        else
            c.accept("+");
        if (c.i >= c.end || c.t[c.i].kind != Token::Number) c.error(1722, "ORA-01722: invalid number", c.i);
        std::string v = c.t[c.i++].text;
        // Eighteen digits always fit in 64 bits, the largest such value being 999999999999999999.
        // Longer numbers stay text, so no digit is lost; callers must therefore handle both an
        // integer and a text value.
        if (v.size() > 18) return Value::text((neg ? "-" : "") + v);
        return Value::integer(neg ? -std::atoll(v.c_str()) : std::atoll(v.c_str()));
    };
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
            o.maxValue = Value::text("999999999999999999999999999");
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

// Stores a new sequence after filling in defaults that depend on its direction. Rising, it runs
// from 1 up to a number of 27 nines; falling, its bounds are -999999999999999999 and -1. The cache
// size is 20 unless one is given.
void createSequence(Cmd& c)
{
    size_t at = c.i;
    auto [owner, name] = c.qualified(2277, "ORA-02277: invalid sequence name");
    c.checkOwner(owner, at);
    if (!mayCreate(c.s, owner, "SEQUENCE")) c.error(1031, "ORA-01031: insufficient privileges", at);
    checkFree(c, owner, name, at);
    SeqOptions o = sequenceOptions(c);
    int64_t inc = o.increment.isNull() ? 1 : o.increment.i;
    Value minV = o.minValue.isNull() ? Value::integer(inc > 0 ? 1 : -999999999999999999LL) : o.minValue;
    Value maxV =
        o.maxValue.isNull() ? Value::text(inc > 0 ? "999999999999999999999999999" : "-1") : o.maxValue;
    // The upper limit is kept as text whatever its size, so that small and very large limits are
    // stored the same way. alterSequence does the same when it changes MAX_VALUE.
    if (maxV.kind == Value::Integer) maxV = Value::text(std::to_string(maxV.i));
    // A rising sequence starts at its lower bound and a falling one at its upper bound. With
    // INCREMENT BY -1 and nothing else the start is -1.
    Value start = o.start.isNull() ? (inc > 0 ? minV : maxV) : o.start;
    auto digits = [](const Value& v) { return v.kind == Value::Integer ? std::to_string(v.i) : v.s; };
    // The checks use 128-bit numbers because the default maximum has 27 digits and would overflow
    // 64 bits. The bounds must differ, but the start may equal either of them.
    const __int128 lo = parseSequenceValue(digits(minV)), hi = parseSequenceValue(digits(maxV)),
                   first = parseSequenceValue(digits(start));
    if (lo >= hi) c.error(4004, "ORA-04004: MINVALUE must be less than MAXVALUE", at);
    if (first < lo) c.error(4006, "ORA-04006: START WITH cannot be less than MINVALUE", at);
    if (first > hi) c.error(4008, "ORA-04008: START WITH cannot be more than MAXVALUE", at);
    // numbers past 64 bits keep all their digits (a NUMBER column would make them doubles)
    execArgs(c.s,
             "INSERT INTO \"SYS.SEQ$\" VALUES(?1,?2,zv_store_number(?3,NULL,NULL),?4,?5,?6,?7,?8,"
             "zv_store_number(?9,NULL,NULL))",
             {Value::text(owner), Value::text(name), minV, maxV, Value::integer(inc),
              o.cycle.isNull() ? Value::text("N") : o.cycle, o.order.isNull() ? Value::text("N") : o.order,
              o.cache.isNull() ? Value::integer(20) : o.cache, start});
    addObject(c.s, owner, name, "SEQUENCE");
    // marks left by a sequence of this name that is gone do not apply to the new one (a
    // database being seeded has none)
    if (!c.s.batch) c.s.database->dropSequence(owner, name);
}

// Records a synonym for a name in SYN$. The target is stored as written and is not looked up, so a
// synonym may be created before the object it stands for.
void createSynonym(Cmd& c, bool isPublic, bool replace)
{
    size_t at = c.i;
    std::string owner, name;
    if (isPublic) {
        // A public synonym needs a DBA and is owned by PUBLIC. Its name is read as a single name,
        // without an owner in front.
        if (!c.s.isDba) c.error(1031, "ORA-01031: insufficient privileges", at);
        owner = "PUBLIC";
        name = c.name();
    } else {
        std::tie(owner, name) = c.qualified();
        c.checkOwner(owner, at);
        if (!mayCreate(c.s, owner, "SYNONYM")) c.error(1031, "ORA-01031: insufficient privileges", at);
    }
    checkFree(c, owner, name, at, replace ? "SYNONYM" : "");
    c.expect("FOR");
    auto [towner, tname] = c.qualified();
    Value link;
    // A database link after the target is optional; without one the column holds null.
    if (c.accept("@")) link = Value::text(c.name());
    // The old row, if there is one, is deleted so that OR REPLACE leaves exactly one target. The
    // OBJ$ row outlives a replacement, which is why it is added further down only when the name
    // has none.
    execArgs(c.s, "DELETE FROM \"SYS.SYN$\" WHERE OWNER=?1 AND SYNONYM_NAME=?2",
             {Value::text(owner), Value::text(name)});
    execArgs(c.s, "INSERT INTO \"SYS.SYN$\" VALUES(?1,?2,?3,?4,?5)",
             {Value::text(owner), Value::text(name), Value::text(towner), Value::text(tname), link});
    if (objectRows(c.s, owner, name).empty()) addObject(c.s, owner, name, "SYNONYM");
}

using SourceErrors = std::vector<std::tuple<int, int, std::string>>;

// Line and column (both from 1) of a position in a source text.
std::pair<int, int> lineColumnAt(const std::string& text, size_t pos)
{
    int line = 1, col = 1;
    for (size_t k = 0; k < pos && k < text.size(); ++k) {
        if (text[k] == '\n') {
            ++line;
            col = 1;
        } else if ((static_cast<unsigned char>(text[k]) & 0xC0) != 0x80)
            ++col; // positions count characters
    }
    return {line, col};
}

namespace {

// Whether a statement may begin after the token (so that a CASE there is a statement).
bool startsStatement(const Token& previous)
{
    // The >> is here because it closes a label, after which a statement may follow.
    // staticSqlErrors relies on this list both to find where a statement begins and to tell a real
    // UPDATE or DELETE from the same word used elsewhere, as in SELECT ... FOR UPDATE.
    for (const char* w : {";", "BEGIN", "THEN", "ELSE", "LOOP", "IS", "AS", ">>", "DECLARE", "EXCEPTION"})
        if (previous.is(w)) return true;
    return false;
}

} // namespace

// EXTRACT(YEAR FROM d), TRIM(LEADING 'x' FROM s): a FROM that names no table.
bool insideCall(const Toks& toks, size_t at)
{
    // Walks backwards counting closed groups, so that the first unmatched "(" is the one directly
    // around the token. In EXTRACT(YEAR FROM (SELECT D FROM T)) the second FROM sits in the inner
    // group, whose "(" follows FROM, so it still counts as naming a table. A semicolon ends the
    // search.
    int depth = 0;
    for (size_t k = at; k-- > 0;) {
        if (toks[k].is(")")) ++depth;
        if (toks[k].is("(") && depth-- == 0)
            return k > 0 && (toks[k - 1].is("EXTRACT") || toks[k - 1].is("TRIM"));
        if (toks[k].is(";")) return false;
    }
    return false;
}

// Static SQL of stored code names tables that must exist (ORA-00942), as the compiler checks
// them: the tables after FROM, INSERT INTO, UPDATE and DELETE [FROM].
std::vector<std::tuple<int, int, std::string>> staticSqlErrors(SessionCore& s, const std::string& owner,
                                                               const std::string& text)
{
    SourceErrors errors;
    Toks toks;
    // Text that cannot be tokenized gives no errors from here; checkSource is the function that
    // reports such a failure.
    try {
        toks = tokenize(text);
    } catch (const OraError&) {
        return errors;
    }
    auto lineCol = [&](size_t pos) { return lineColumnAt(text, pos); };
    const size_t n = endIndex(toks);
    Translator tr(s, text, toks, {}, false);
    // The session's schema is changed for the whole scan and set back at the end. The catch around
    // the scan swallows an OraError so that control still reaches that restoring line.
    const std::string saved = s.schema;
    s.schema = owner; // unqualified names are the owner's
    // the names of WITH queries are no tables
    std::set<std::string> queryNames;
    // Collects names in the pattern NAME AS ( after WITH or a comma, over the whole source at
    // once. check then ignores such a name wherever it appears, also in a statement outside the
    // one that defined it.
    for (size_t k = 1; k + 2 < n; ++k)
        if (toks[k].isName() && toks[k + 1].is("AS") && toks[k + 2].is("(") &&
            (toks[k - 1].is("WITH") || toks[k - 1].is(",")))
            queryNames.insert(toks[k].text);
    // Reports the name at token index at if it cannot be resolved. A name followed by "(" is a
    // call and one followed by "@" is on another database, so neither can be looked up here. Each
    // missing table yields two entries: one at the name and one at the start of its statement.
    auto check = [&](size_t at, size_t statementAt) {
        const Token& t = toks[at];
        if (!t.isName() || toks[at + 1].is("(") || toks[at + 1].is("@") || queryNames.count(t.text)) return;
        ObjectRef r;
        if (toks[at + 1].is(".") && toks[at + 2].isName()) {
            if (toks[at + 3].is("@")) return;
            r = tr.lookup(&t.text, toks[at + 2].text);
        } else
            r = tr.lookup(nullptr, t.text);
        if (!r.type.empty()) return;
        auto [l, cpos] = lineCol(t.pos);
        errors.emplace_back(l, cpos, "PL/SQL: ORA-00942: table or view does not exist");
        auto [sl, spos] = lineCol(toks[statementAt].pos);
        errors.emplace_back(sl, spos, "PL/SQL: SQL Statement ignored");
    };
    try {
        for (size_t k = 1; k < n; ++k) {
            const Token& t = toks[k];
            const Token& prev = toks[k - 1];
            // A word after a dot is part of a qualified name, such as a field called UPDATE, and
            // starts no clause. The token before is needed for this, so the loop begins at 1.
            if (t.kind != Token::Ident || prev.is(".")) continue;
            // DELETE FROM is left out because the DELETE branch below handles it; otherwise its
            // table would be reported twice.
            if (t.text == "FROM" && !prev.is("DELETE") && !insideCall(toks, k)) {
                // FROM a, b x, c JOIN d ON ... up to the end of the clause
                int depth = 0;
                for (size_t m = k + 1; m < n; ++m) {
                    const Token& u = toks[m];
                    if (u.is("(")) {
                        ++depth;
                        continue;
                    }
                    if (u.is(")")) {
                        // A closing parenthesis with none open belongs to the subquery this FROM
                        // is in, so the clause ends there.
                        if (--depth < 0) break;
                        continue;
                    }
                    // Tokens inside parentheses are passed over here. A FROM within them is met
                    // later by the outer loop and gets a scan of its own.
                    if (depth > 0) continue;
                    if (u.is(";") || u.is("WHERE") || u.is("GROUP") || u.is("ORDER") || u.is("HAVING") ||
                        u.is("CONNECT") || u.is("START") || u.is("UNION") || u.is("MINUS") ||
                        u.is("INTERSECT") || u.is("FOR") || u.is("LOOP") || u.is("INTO"))
                        break;
                    const Token& before = toks[m - 1];
                    // A table can stand in three places: right after FROM, after a comma and after
                    // JOIN. In FROM A, B X JOIN C ON ... that selects A, B and C, while the alias
                    // X and the condition are ignored.
                    if (m == k + 1 || before.is(",") || before.is("JOIN")) {
                        // "SQL Statement ignored" points at the statement's first word
                        size_t statementAt = k;
                        while (statementAt > 1 && !startsStatement(toks[statementAt - 1])) --statementAt;
                        check(m, statementAt);
                    }
                }
            } else if (t.text == "INSERT" && toks[k + 1].is("INTO") && startsStatement(prev)) {
                check(k + 2, k);
            } else if (t.text == "UPDATE" && startsStatement(prev) && !toks[k + 1].is("SET")) {
                // (a MERGE's WHEN MATCHED THEN UPDATE SET and DELETE WHERE name no table)
                check(k + 1, k);
            } else if (t.text == "DELETE" && startsStatement(prev) && !toks[k + 1].is("WHERE")) {
                // FROM is optional after DELETE, so the table name is either one or two tokens
                // further on.
                check(toks[k + 1].is("FROM") ? k + 2 : k + 1, k);
            }
        }
    } catch (const OraError&) {
    }
    s.schema = saved;
    return errors;
}

// Replaces the recorded errors of one unit. The delete runs even for an empty list, so a unit that
// now compiles loses its old errors. Entries are numbered from 1 in the order given, which keeps
// each missing-table error just ahead of its "ignored" companion.
void storeSourceErrors(SessionCore& s, const std::string& owner, const std::string& name,
                       const std::string& type, const std::vector<std::tuple<int, int, std::string>>& errors)
{
    execArgs(s, "DELETE FROM \"SYS.ERROR$\" WHERE OWNER=?1 AND NAME=?2 AND TYPE=?3",
             {Value::text(owner), Value::text(name), Value::text(type)});
    int seq = 1;
    for (auto& [l, cpos, msg] : errors)
        execArgs(s, "INSERT INTO \"SYS.ERROR$\" VALUES(?1,?2,?3,?4,?5,?6,?7,'ERROR',?8)",
                 {Value::text(owner), Value::text(name), Value::text(type), Value::integer(seq++),
                  Value::integer(l), Value::integer(cpos), Value::text(msg),
                  Value::integer(msg.find("ORA-00942") != std::string::npos ? 0 : 103)});
}

// Compiles a unit again from its stored lines and records the outcome, returning true when there
// were no errors. The status in OBJ$ is not changed here.
bool recompileStored(SessionCore& s, const std::string& owner, const std::string& name,
                     const std::string& type)
{
    std::string text;
    // The rows keep their line ends, so joining them in LINE order gives back the text and the
    // line numbers in new errors still agree with the stored source.
    for (const Row& r :
         queryRows(s, "SELECT TEXT FROM \"SYS.SOURCE$\" WHERE OWNER=?1 AND NAME=?2 AND TYPE=?3 ORDER BY LINE",
                   {Value::text(owner), Value::text(name), Value::text(type)}))
        text += r.str(0);
    // A unit without SOURCE$ rows, for example a trigger stored by createStored, has nothing to
    // compile here and returns true.
    if (text.empty()) return true;
    auto errors = compileUnit(s, owner, type, text);
    storeSourceErrors(s, owner, name, type, errors);
    return errors.empty();
}

// A light check of PL/SQL source: balanced blocks, statements ended by ";" and a closing END.
// Returns the errors as (line, position, text).
std::vector<std::tuple<int, int, std::string>> checkSource(const std::string& text)
{
    std::vector<std::tuple<int, int, std::string>> errors;
    try {
        tokenize(text);
    } catch (const OraError& e) {
        errors.emplace_back(1, 1, "PLS-00103: " + e.message);
    }
    return errors;
}

// A trigger's header takes one FOR EACH ROW, after its REFERENCING clause: a second one, or a
// REFERENCING after it, makes the header invalid.
void checkTriggerHeader(const Cmd& c, size_t from)
{
    bool row = false;
    for (size_t k = from; k < c.end; ++k) {
        // The header ends where the condition or the body begins. Stopping there keeps a FOR or
        // REFERENCING in the body from being judged as part of the header.
        if (c.t[k].is("DECLARE") || c.t[k].is("BEGIN") || c.t[k].is("CALL") || c.t[k].is("COMPOUND") ||
            c.t[k].is("WHEN"))
            return;
        if (c.t[k].is("(")) {
            k = c.tr.matching(k);
            continue;
        }
        // The length test comes before the two tokens ahead are read, so the three words must all
        // lie inside the command.
        const bool each = c.t[k].is("FOR") && k + 2 < c.end && c.t[k + 1].is("EACH") && c.t[k + 2].is("ROW");
        if ((each && row) || (row && c.t[k].is("REFERENCING")))
            c.error(4079, "ORA-04079: invalid trigger header", k);
        if (each) {
            row = true;
            k += 2;
        }
    }
}

// Stores a procedure, function, package, type, library or trigger. Compile errors do not stop it:
// the unit is stored as INVALID, its errors are recorded and the caller is told through withInfo.
// Privileges, name clashes and a trigger's header are checked before anything is written, and
// those do stop it.
void createStored(Cmd& c, const std::string& type, bool replace)
{
    size_t at = c.i;
    auto [owner, name] =
        c.qualified(4050, "ORA-04050: invalid or missing procedure, function, or package name");
    c.checkOwner(owner, at);
    // the system privilege of the kind: CREATE PROCEDURE covers functions and packages, CREATE
    // TYPE type bodies
    const std::string privilege = type == "TRIGGER"                       ? "TRIGGER"
                                  : type == "LIBRARY"                     ? "LIBRARY"
                                  : type == "TYPE" || type == "TYPE BODY" ? "TYPE"
                                                                          : "PROCEDURE";
    if (!mayCreate(c.s, owner, privilege)) c.error(1031, "ORA-01031: insufficient privileges", at);
    // The stored text starts at the type word: "PROCEDURE X ..."
    size_t typeAt = at - 1;
    while (typeAt > 0 && !(c.t[typeAt].is("PROCEDURE") || c.t[typeAt].is("FUNCTION") ||
                           c.t[typeAt].is("PACKAGE") || c.t[typeAt].is("TRIGGER") || c.t[typeAt].is("TYPE") ||
                           c.t[typeAt].is("LIBRARY") || c.t[typeAt].is("JAVA")))
        --typeAt;
    std::string text = c.sql.substr(c.t[typeAt].pos);
    // a trailing "/" line belongs to the script, not to the source
    while (!text.empty() &&
           (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '/'))
        text.pop_back();
    // An object of the same type is allowed only with OR REPLACE. One of another type clashes only
    // when both types share a namespace, so a name can carry several OBJ$ rows of different types.
    for (const Row& r : objectRows(c.s, owner, name)) {
        std::string t = r.str(0);
        if (t == type) {
            if (!replace) c.error(955, "ORA-00955: name is already used by an existing object", at);
        } else if (sharesNamespace(t) && sharesNamespace(type))
            c.error(955, "ORA-00955: name is already used by an existing object", at);
    }
    if (type == "TRIGGER") checkTriggerHeader(c, c.i);
    // Compiling comes before the old source is deleted, and an error found in the code changes
    // only the status written later.
    auto errors = compileUnit(c.s, owner, type, text);
    std::string status = errors.empty() ? "VALID" : "INVALID";
    execArgs(c.s, "DELETE FROM \"SYS.SOURCE$\" WHERE OWNER=?1 AND NAME=?2 AND TYPE=?3",
             {Value::text(owner), Value::text(name), Value::text(type)});
    execArgs(c.s, "DELETE FROM \"SYS.ERROR$\" WHERE OWNER=?1 AND NAME=?2 AND TYPE=?3",
             {Value::text(owner), Value::text(name), Value::text(type)});
    int line = 1;
    size_t p = 0;
    // Cuts the text into one row per line, each keeping its newline, with "\r\n" stored as "\n".
    // "A\r\nB" becomes "A\n" and "B". The last line has no newline and ends the loop.
    while (p <= text.size()) {
        size_t nl = text.find('\n', p);
        std::string l = text.substr(p, nl == std::string::npos ? std::string::npos : nl - p + 1);
        if (!l.empty() && l.back() == '\n' && l.size() >= 2 && l[l.size() - 2] == '\r')
            l.erase(l.size() - 2, 1);
        // Triggers get no SOURCE$ rows; their body and description go into TRIGGER$ further down.
        if (type != "TRIGGER")
            execArgs(c.s, "INSERT INTO \"SYS.SOURCE$\" VALUES(?1,?2,?3,?4,?5)",
                     {Value::text(owner), Value::text(name), Value::text(type), Value::integer(line),
                      Value::text(l)});
        ++line;
        if (nl == std::string::npos) break;
        p = nl + 1;
    }
    storeSourceErrors(c.s, owner, name, type, errors);
    storeArguments(c.s, owner, name, type, text);
    // The second query matters when the name exists with another type only, as for a package body
    // added to its package: that needs its own row and not an update of the existing one.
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
        size_t k = c.i;
        if (c.t[k].is("BEFORE") || c.t[k].is("AFTER"))
            timing = c.t[k++].text;
        else if (c.t[k].is("INSTEAD")) {
            // INSTEAD OF is two words, so the position moves on by two.
            timing = "INSTEAD OF";
            k += 2;
        }
        const size_t eventsAt = k;
        // Only the event words are collected here. INSERT OR UPDATE OF SAL ON EMP gives the events
        // INSERT OR UPDATE, while eventsText keeps OF SAL as well.
        while (k < c.end && !c.t[k].is("ON")) {
            if (c.t[k].is("INSERT") || c.t[k].is("UPDATE") || c.t[k].is("DELETE"))
                events += (events.empty() ? "" : " OR ") + c.t[k].text;
            ++k;
        }
        // the description keeps the events as written, with UPDATE OF's columns
        const std::string eventsText = c.textBetween(eventsAt, k);
        ++k;
        if (k < c.end) {
            // A dot after the first name means it was the table's owner. Without one the table is
            // taken to belong to the owner of the trigger.
            tname = c.t[k].text;
            if (c.t[k + 1].is(".")) {
                towner = tname;
                tname = c.t[k + 2].text;
                k += 2;
            }
            ++k;
        }
        // a trigger on another user's table takes CREATE ANY TRIGGER
        if (towner != c.s.user && !hasSystemPrivilege(c.s, "CREATE ANY TRIGGER"))
            c.error(1031, "ORA-01031: insufficient privileges", at);
        // Marks the REFERENCING word itself, so the text kept starts one token later. It ends at
        // FOR, WHEN, BEGIN or DECLARE, whichever comes first.
        size_t refAt = k;
        if (c.t[k].is("REFERENCING")) {
            while (k < c.end && !c.t[k].is("FOR") && !c.t[k].is("WHEN") && !c.t[k].is("BEGIN") &&
                   !c.t[k].is("DECLARE"))
                ++k;
            referencing = c.textBetween(refAt + 1, k);
        }
        if (c.t[k].is("FOR")) {
            each = " EACH ROW";
            k += 3;
        }
        if (c.t[k].is("WHEN") && c.t[k + 1].is("(")) {
            size_t m = c.tr.matching(k + 1);
            // The condition is stored without its parentheses, and checkWhenCondition is given the
            // table and the REFERENCING text, as the condition can use the names defined there.
            when = c.textBetween(k + 2, m);
            k = m + 1;
            checkWhenCondition(c.s, owner, towner, tname, referencing, when);
        }
        // Whatever follows the header is the body, taken from the original text so that its
        // spacing and comments survive. Trailing blanks and the script's "/" are cut from it as
        // they were from the whole source.
        std::string body = k < endIndex(c.t) ? c.sql.substr(c.t[k].pos) : "";
        while (!body.empty() &&
               (body.back() == '\n' || body.back() == '\r' || body.back() == ' ' || body.back() == '/'))
            body.pop_back();
        // Yields for example BEFORE EACH ROW or AFTER STATEMENT. INSTEAD OF stands alone, whether
        // or not FOR EACH ROW was written.
        std::string ttype = timing + (each.empty() ? " STATEMENT" : " EACH ROW");
        if (timing == "INSTEAD OF") ttype = timing;
        // The row is deleted and written anew, so replacing a trigger also sets it back to
        // ENABLED. In the insert below, ?11 is used out of order: it fills the sixth column with
        // VIEW for INSTEAD OF triggers and TABLE for the others.
        execArgs(c.s, "DELETE FROM \"SYS.TRIGGER$\" WHERE OWNER=?1 AND TRIGGER_NAME=?2",
                 {Value::text(owner), Value::text(name)});
        execArgs(c.s,
                 "INSERT INTO \"SYS.TRIGGER$\" "
                 "VALUES(?1,?2,?3,?4,?5,?11,?6,NULL,?7,?8,'ENABLED',?9,'PL/SQL',?10)",
                 {Value::text(owner), Value::text(name), Value::text(ttype), Value::text(events),
                  Value::text(towner), Value::text(tname),
                  Value::text(referencing.empty() ? "REFERENCING NEW AS NEW OLD AS OLD"
                                                  : "REFERENCING " + referencing),
                  when.empty() ? Value() : Value::text(when),
                  Value::text(owner + "." + name + "\n" + timing + " " + eventsText + " ON " + towner + "." +
                              tname + (each.empty() ? "" : "\nFOR EACH ROW")),
                  Value::text(body), Value::text(timing == "INSTEAD OF" ? "VIEW" : "TABLE")});
    }
    // A unit with errors counts as created, so this sets a flag and an ORA-24344 message in place
    // of throwing. Both pointers may be null, and then nothing is reported.
    if (!errors.empty() && c.withInfo) {
        *c.withInfo = true;
        if (c.info) *c.info = OraError(24344, "ORA-24344: success with compilation error");
    }
}

// Changes the settings of a sequence without losing its place. New limits are tested against the
// current value as well as each other, and everything is checked before the first update.
void alterSequence(Cmd& c)
{
    size_t at = c.i;
    auto [owner, name] = c.qualified();
    if (queryRows(c.s, "SELECT 1 FROM \"SYS.SEQ$\" WHERE OWNER=?1 AND NAME=?2",
                  {Value::text(owner), Value::text(name)})
            .empty())
        c.error(2289, "ORA-02289: sequence does not exist", at);
    if (!hasObjectPrivilege(c.s, owner, name, "ALTER", "ALTER ANY SEQUENCE"))
        c.error(1031, "ORA-01031: insufficient privileges", at);
    SeqOptions o = sequenceOptions(c);
    // The option parser is shared with CREATE SEQUENCE and accepts START WITH, so it has to be
    // refused here.
    if (!o.start.isNull()) c.error(2283, "ORA-02283: cannot alter starting sequence number", at);
    auto digits = [](const Value& v) { return v.kind == Value::Integer ? std::to_string(v.i) : v.s; };
    auto old =
        queryRows(c.s,
                  "SELECT MIN_VALUE, MAX_VALUE, INCREMENT_BY, LAST_NUMBER FROM \"SYS.SEQ$\" WHERE OWNER=?1 "
                  "AND NAME=?2",
                  {Value::text(owner), Value::text(name)});
    // Kept from before the update because it is needed twice: to ask for the last value issued,
    // and as the step to the next value when no new increment is given.
    const std::string oldIncrement = digits(old[0].v[2]);
    // the current value: the last one any session was given, else the start
    const std::string issued = c.s.database->sequenceLastIssued(owner, name, oldIncrement);
    const __int128 current = parseSequenceValue(issued.empty() ? digits(old[0].v[3]) : issued);
    // A limit that was not given is taken from the stored row, so a new MINVALUE is also compared
    // with the old MAXVALUE.
    const __int128 lo = parseSequenceValue(o.minValue.isNull() ? digits(old[0].v[0]) : digits(o.minValue));
    const __int128 hi = parseSequenceValue(o.maxValue.isNull() ? digits(old[0].v[1]) : digits(o.maxValue));
    if (lo >= hi) c.error(4004, "ORA-04004: MINVALUE must be less than MAXVALUE", at);
    // Only a limit named in this statement is compared with the current value, and equality is
    // allowed. With 50 last issued, MAXVALUE 40 is refused and MAXVALUE 50 is accepted.
    if (!o.maxValue.isNull() && hi < current)
        c.error(4009, "ORA-04009: MAXVALUE cannot be made to be less than the current value", at);
    if (!o.minValue.isNull() && lo > current)
        c.error(4007, "ORA-04007: MINVALUE cannot be made to exceed the current value", at);
    // Updates one column, or nothing when the option is null. The values are stored in the same
    // form as createSequence uses: the minimum through zv_store_number, the maximum as text. The
    // column name is pasted into the SQL, so it must be one of the fixed names passed below and
    // never input.
    auto set = [&c, owner = owner, name = name](const char* col, const Value& v) {
        if (!v.isNull())
            execArgs(c.s,
                     std::string("UPDATE \"SYS.SEQ$\" SET ") + col + "=" +
                         (std::string(col) == "MIN_VALUE" ? "zv_store_number(?3,NULL,NULL)" : "?3") +
                         " WHERE OWNER=?1 AND NAME=?2",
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
    // the values cached are given up: the next one is the last given plus the increment
    if (!issued.empty())
        c.s.database->restartSequence(
            owner, name,
            sequenceValueText(current +
                              parseSequenceValue(o.increment.isNull() ? oldIncrement : digits(o.increment))));
    // By now the restart point is set from the last value and the step in force: 50 last issued
    // and INCREMENT BY 10 restart at 60. When nothing was issued yet there is no restart, and
    // LAST_NUMBER still holds the start.
    c.s.database->forgetSequence(owner, name);
    touchObject(c.s, owner, name);
}

// Sets the comment on a table, view or column. The name is collected as dotted parts and read from
// its right-hand end, since the owner in front is optional.
void comment(Cmd& c)
{
    c.expect("ON");
    bool column = c.accept("COLUMN");
    if (!column) c.expect("TABLE");
    size_t at = c.i;
    std::string a = c.name(), b, col;
    std::vector<std::string> parts = {a};
    while (c.accept("."))
        parts.push_back(c.name());
    std::string owner = c.s.schema, table;
    if (column) {
        // A column needs its table in front of it. HR.EMP.SAL splits into owner HR, table EMP and
        // column SAL; EMP.SAL leaves the owner as the session's schema.
        if (parts.size() < 2) c.error(904, "ORA-00904: invalid identifier", at);
        col = parts.back();
        table = parts[parts.size() - 2];
        if (parts.size() >= 3) owner = parts[parts.size() - 3];
    } else {
        table = parts.back();
        if (parts.size() >= 2) owner = parts[parts.size() - 2];
    }
    // The object found may differ in owner and name from what was written, so the privilege test,
    // the column test and the stored row all use r.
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
    // An empty literal is stored as a null comment; the row itself is still written.
    std::string text = c.t[c.i].text;
    // a table comment is the row with an empty column name
    execArgs(c.s, "INSERT OR REPLACE INTO \"SYS.COM$\" VALUES(?1,?2,coalesce(?3,''),?4)",
             {Value::text(r.owner), Value::text(r.name), Value::text(col),
              text.empty() ? Value() : Value::text(text)});
}

// Computes or deletes the statistics of a table. An index is first turned into its table, so
// analyzing the index refreshes the table's figures. For any other kind of object the command
// returns without doing anything.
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
        // From here on owner and name mean the table, and the privilege needed is therefore the
        // one on the table, not on the index.
        owner = ind[0].str(0);
        name = ind[0].str(1);
    } else if (kind != "TABLE")
        return;
    ObjectRef r = c.tr.lookup(&owner, name);
    if (r.type != "TABLE") c.error(942, "ORA-00942: table or view does not exist", at);
    if (r.owner != c.s.user && !hasSystemPrivilege(c.s, "ANALYZE ANY"))
        c.error(1031, "ORA-01031: insufficient privileges", at);
    bool remove = false;
    // DELETE is searched for among all remaining words; the other options of the statement are not
    // interpreted.
    for (size_t k = c.i; k < c.end; ++k)
        if (c.t[k].is("DELETE")) remove = true;
    if (remove) {
        // statistics are kept per table: an index's are not apart from its table's
        if (kind == "INDEX") return;
        execArgs(c.s, "DELETE FROM \"SYS.TABSTAT$\" WHERE OWNER=?1 AND TABLE_NAME=?2",
                 {Value::text(r.owner), Value::text(r.name)});
        return;
    }
    // The rows are counted in full and not sampled, so the cost grows with the table.
    auto cnt = queryRows(c.s, "SELECT COUNT(*) FROM " + quoteIdent(r.phys));
    int64_t rows = cnt[0].num(0);
    // the figures of the table's pages: its blocks as DBA_EXTENTS counts them (none empty
    // above the high-water mark), the stored row bytes per row and the free bytes per block
    auto blocksRow = queryRows(c.s, "SELECT COALESCE(SUM(BLOCKS), 0) FROM zv_extents WHERE NAME = ?1",
                               {Value::text(r.phys)});
    auto payloadRow = queryRows(c.s,
                                "SELECT COALESCE(SUM(payload), 0) FROM dbstat WHERE name = ?1 AND "
                                "pagetype IN ('leaf', 'overflow')",
                                {Value::text(r.phys)});
    const int64_t blocks = blocksRow[0].num(0), payload = payloadRow[0].num(0);
    // Rounded up: 1001 bytes in 10 rows give (1001 + 9) / 10 = 101. An empty table gives 0 and
    // avoids a division by zero.
    const int64_t avgRowLen = rows ? (payload + rows - 1) / rows : 0;
    // Free bytes per block of 8192: 4 blocks with 20000 bytes of data give (32768 - 20000) / 4 =
    // 3192. The result is held at 0 when the data exceeds the blocks counted, and is 0 when there
    // are no blocks.
    const int64_t avgSpace = blocks ? std::max<int64_t>(0, (blocks * 8192 - payload) / blocks) : 0;
    execArgs(c.s, "INSERT OR REPLACE INTO \"SYS.TABSTAT$\" VALUES(?1,?2,?3,?4,?5,?6,0,?7,?8)",
             {Value::text(r.owner), Value::text(r.name), Value::integer(rows), Value::integer(blocks),
              Value::integer(0), Value::integer(avgSpace), Value::integer(avgRowLen),
              Value::text(nowText())});
}

// Empties a table unless an enabled foreign key of another table refers to it. The query joins
// each foreign key to the key it names; a disabled one does not stand in the way. The check looks
// at the constraints alone, so it refuses even when the other table has no rows.
void truncate(Cmd& c)
{
    if (!c.accept("TABLE")) c.expect("CLUSTER");
    const size_t at = c.i;
    ObjectRef r = tableAt(c);
    // the rows of another table may hang on the keys of this one: an enabled foreign key of
    // another table refuses the truncate (the table's own keys on itself do not)
    if (!queryRows(c.s,
                   "SELECT 1 FROM \"SYS.CON$\" F JOIN \"SYS.CON$\" K ON K.OWNER=F.R_OWNER AND "
                   "K.CONSTRAINT_NAME=F.R_CONSTRAINT_NAME WHERE F.CONSTRAINT_TYPE='R' AND F.STATUS='ENABLED' "
                   "AND K.OWNER=?1 AND K.TABLE_NAME=?2 AND NOT (F.OWNER=?1 AND F.TABLE_NAME=?2)",
                   {Value::text(r.owner), Value::text(r.name)})
             .empty())
        c.error(2266, "ORA-02266: unique/primary keys in table referenced by enabled foreign keys", at);
    // A delete without a condition removes the rows only; the table, its indexes and its
    // dictionary entries stay.
    c.s.exec("DELETE FROM " + quoteIdent(r.phys));
}

// Renames a table, view, sequence or synonym of the session's schema. The type found in OBJ$
// decides which dictionary rows have to follow the new name.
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
    // The new name is checked before anything is changed, and no type is passed as replaceable, so
    // a rename cannot take over an existing object.
    checkFree(c, c.s.schema, to, toAt);
    std::string type = rows[0].str(0);
    std::string owner = c.s.schema;
    if (type == "TABLE") {
        c.i = at;
        // same as ALTER TABLE ... RENAME TO
        Toks t2 = tokenize("ALTER TABLE " + quoteIdent(owner) + "." + quoteIdent(from) + " RENAME TO " +
                           quoteIdent(to));
        // The same statement as the one tokenized above. The two must be identical, because the
        // tokens carry positions into this text.
        std::string text =
            "ALTER TABLE " + quoteIdent(owner) + "." + quoteIdent(from) + " RENAME TO " + quoteIdent(to);
        Cmd c2(c.s, text, t2, nullptr, nullptr);
        // Skips the tokens ALTER and TABLE, as alterTable expects to begin at the table's name.
        // The return after it leaves out the OBJ$ update at the end, which serves the other three
        // types.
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
        // The database object tracks sequences by owner and name outside the SEQ$ row, so it has
        // to learn the new name as well. Otherwise the last value issued would stay under the old
        // one.
        c.s.database->renameSequence(owner, from, to);
    }
    if (type == "SYNONYM")
        execArgs(c.s, "UPDATE \"SYS.SYN$\" SET SYNONYM_NAME=?3 WHERE OWNER=?1 AND SYNONYM_NAME=?2",
                 {Value::text(owner), Value::text(from), Value::text(to)});
    // The type is part of the condition because another kind of object, such as an index, may have
    // the same name and must keep it.
    execArgs(
        c.s, "UPDATE \"SYS.OBJ$\" SET NAME=?3, LAST_DDL=?4 WHERE OWNER=?1 AND NAME=?2 AND TYPE=?5",
        {Value::text(owner), Value::text(from), Value::text(to), Value::text(nowText()), Value::text(type)});
}

} // namespace zelvar::embedded::ddl

namespace zelvar::embedded {

namespace {

// The SQLite text with each call of a stored function in the form older servers wrote
// (zv_call: with the rights of whoever reads the view) given the view owner's rights
// (zv_call_as); the text unchanged when it holds none. Literals and quoted names are skipped.
std::string ownerRightsCalls(const std::string& sql, const std::string& owner)
{
    // The "(" is part of the search text, so zv_call_as( does not match. Applying the function to
    // its own result therefore changes nothing, and upgradeViewCallRights can use it as a test as
    // well.
    static const std::string oldCall = "zv_call(";
    std::string out;
    for (size_t i = 0; i < sql.size();) {
        const char ch = sql[i];
        if (ch == '\'' || ch == '"') {
            // Looks for the closing quote. A doubled quote is an escaped one and is stepped over
            // as a pair, so 'it''s' is copied as one literal. Without a closing quote the rest of
            // the text is copied as it is.
            size_t close = i + 1;
            while (close < sql.size() &&
                   !(sql[close] == ch && (close + 1 >= sql.size() || sql[close + 1] != ch)))
                close += sql[close] == ch ? 2 : 1;
            out.append(sql, i, close + 1 - i);
            i = close + 1;
            continue;
        }
        // A letter, digit, "_" or "$" just before means the match is the tail of a longer name, as
        // in my_zv_call(, which has to stay unchanged.
        const bool nameBefore = i > 0 && (std::isalnum(static_cast<unsigned char>(sql[i - 1])) ||
                                          sql[i - 1] == '_' || sql[i - 1] == '$');
        if (!nameBefore && sql.compare(i, oldCall.size(), oldCall) == 0) {
            // The owner goes in as a new first argument: for owner HR, zv_call('F', 1) becomes
            // zv_call_as('HR', 'F', 1).
            out += "zv_call_as(" + quoteLiteral(owner) + ", ";
            i += oldCall.size();
            continue;
        }
        out += ch;
        ++i;
    }
    return out;
}

} // namespace

// Rebuilds each view whose SQLite text still has the older call form and returns how many there
// were. It first tries a full translation from the Oracle text and, if that fails, edits the calls
// in the stored text. A second run finds nothing left to change in the views it has rebuilt.
size_t upgradeViewCallRights(SessionCore& s)
{
    size_t upgraded = 0;
    for (const Row& v : queryRows(s, "SELECT OWNER, VIEW_NAME, TEXT FROM \"SYS.VIEW$\"")) {
        const std::string owner = v.str(0), name = v.str(1), phys = physName(owner, name);
        const auto kept =
            queryRows(s, "SELECT sql FROM sqlite_master WHERE type='view' AND name=?1", {Value::text(phys)});
        // A dictionary row without a SQLite view of that name is passed over, as there is no
        // stored text to convert.
        if (kept.empty()) continue;
        const std::string stored = kept[0].str(0);
        if (ownerRightsCalls(stored, owner) == stored) continue;
        // Counted before the attempt, because both ways of rebuilding end with the view changed.
        ++upgraded;
        // translated again from its Oracle text as its owner's view, with the column names it has
        std::string columns;
        // The names are listed explicitly in COLUMN_ID order, since an alias list from the
        // original CREATE VIEW is not part of the saved query text. Without them the view's
        // columns would fall back to the query's own names.
        for (const Row& col : queryRows(
                 s,
                 "SELECT COLUMN_NAME FROM \"SYS.COL$\" WHERE OWNER=?1 AND TABLE_NAME=?2 ORDER BY COLUMN_ID",
                 {Value::text(owner), Value::text(name)}))
            columns += (columns.empty() ? "" : ", ") + quoteIdent(col.str(0));
        const std::string savedSchema = s.schema;
        // Makes the drop and create a unit per view: a failure in between brings the old view
        // back, and the views already done are not affected.
        s.exec("SAVEPOINT zv_view_upgrade");
        try {
            // Unqualified names in the text belong to the view's owner. The session's own schema
            // returns on both ways out: after the translation, and in the catch.
            s.schema = owner;
            const std::string text = v.str(2);
            const std::vector<Token> tokens = tokenize(text);
            Translator tr(s, text, tokens, {});
            tr.viewOwner = owner;
            const std::string query = tr.query(0, ddl::viewQueryEnd(tr, tokens, 0, endIndex(tokens)), false);
            s.schema = savedSchema;
            s.exec("DROP VIEW " + quoteIdent(phys));
            s.exec("CREATE VIEW " + quoteIdent(phys) + (columns.empty() ? "" : "(" + columns + ")") + " AS " +
                   query);
            // Prepared only to make SQLite resolve the new view. If it cannot be read, the error
            // leads to the catch and the rollback.
            auto check = s.prepareRaw("SELECT * FROM " + quoteIdent(phys));
            s.exec("RELEASE zv_view_upgrade");
            continue;
        } catch (const OraError&) {
            s.schema = savedSchema;
            // ROLLBACK TO undoes the work but leaves the savepoint open, so it still has to be
            // released.
            s.exec("ROLLBACK TO zv_view_upgrade");
            s.exec("RELEASE zv_view_upgrade");
        }
        // a view that no longer translates (a table it reads is gone) keeps its text with the
        // calls changed alone
        s.exec("DROP VIEW " + quoteIdent(phys));
        // The stored text is the complete CREATE VIEW statement, so running it with the calls
        // changed creates the view again under the same name and columns. The drop just before is
        // needed because the rollback restored the old one.
        s.exec(ownerRightsCalls(stored, owner));
    }
    // Moved on once for the whole run, and only if some view was changed.
    if (upgraded) ++s.database->ddlGeneration;
    return upgraded;
}

} // namespace zelvar::embedded
