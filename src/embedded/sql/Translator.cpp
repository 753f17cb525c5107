#include "embedded/sql/Translator.h"

#include "embedded/sql/Decimal.h"
#include "embedded/dictionary/Partitions.h"
#include "embedded/sql/StatementShapes.h"
#include "embedded/plsql/Triggers.h"

#include <algorithm>
#include <set>

namespace zelvar::embedded {

namespace {

const std::set<std::string>& keywords()
{
    static const std::set<std::string> k = {
        "SELECT",  "FROM",     "WHERE",  "AND",     "OR",      "NOT",       "IS",    "NULL",      "LIKE",
        "ESCAPE",  "IN",       "EXISTS", "BETWEEN", "CASE",    "WHEN",      "THEN",  "ELSE",      "END",
        "AS",      "DISTINCT", "ALL",    "ANY",     "SOME",    "ON",        "JOIN",  "LEFT",      "RIGHT",
        "FULL",    "OUTER",    "INNER",  "CROSS",   "NATURAL", "USING",     "UNION", "INTERSECT", "MINUS",
        "BY",      "ASC",      "DESC",   "NULLS",   "OVER",    "PARTITION", "ORDER", "GROUP",     "HAVING",
        "CONNECT", "START",    "PRIOR",  "FOR",     "UNIQUE",  "WITH",      "INTO",  "VALUES",    "SET"};
    return k;
}

const std::set<std::string>& windowWords()
{
    static const std::set<std::string> k = {"ROWS",      "RANGE",   "UNBOUNDED", "PRECEDING",
                                            "FOLLOWING", "CURRENT", "ROW"};
    return k;
}

// Whether tokens [b, e) use what only a hierarchical query gives (PRIOR, CONNECT_BY_ROOT, ...).
bool usesHierarchy(const std::vector<Token>& t, size_t b, size_t e)
{
    for (size_t k = b; k < e; ++k)
        if (t[k].kind == Token::Ident &&
            (t[k].text == "PRIOR" || t[k].text == "NOCYCLE" || t[k].text == "SIBLINGS" ||
             t[k].text == "CONNECT_BY_ROOT" || t[k].text == "CONNECT_BY_ISLEAF" ||
             t[k].text == "CONNECT_BY_ISCYCLE" || t[k].text == "SYS_CONNECT_BY_PATH"))
            return true;
    return false;
}

bool isArithOp(const Token& tk)
{
    return tk.kind == Token::Op &&
           (tk.text == "+" || tk.text == "-" || tk.text == "*" || tk.text == "/" || tk.text == "||");
}

} // namespace

std::string quoteIdent(const std::string& name)
{
    std::string out = "\"";
    for (char c : name) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

std::string quoteLiteral(const std::string& text)
{
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') out += '\'';
        out += c;
    }
    return out + "'";
}

Translator::Translator(SessionCore& session, const std::string& text, const std::vector<Token>& tokens,
                       const std::vector<std::string>& names, bool strictParentheses)
    : t(tokens), sql(text), s(session), bindNames(names)
{
    match_.assign(t.size(), 0);
    std::vector<size_t> stack;
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i].kind != Token::Op) continue;
        if (t[i].text == "(")
            stack.push_back(i);
        else if (t[i].text == ")") {
            if (stack.empty()) {
                if (strictParentheses) error(907, "ORA-00907: missing right parenthesis", i);
                match_[i] = i;
                continue;
            }
            match_[stack.back()] = i;
            match_[i] = stack.back();
            stack.pop_back();
        }
    }
    if (!stack.empty() && strictParentheses) error(907, "ORA-00907: missing right parenthesis", endIndex(t));
    // leniently read: an open parenthesis closes at the end of the text
    for (size_t open : stack)
        match_[open] = endIndex(t);
}

std::string balancedJoin(std::vector<std::string> terms, const char* op);

OraError nestingTooDeep(int offset)
{
    return OraError(935,
                    "ORA-00935: statement nested too deeply: more than " + std::to_string(maxSqlNesting) +
                        " levels of parentheses, subqueries or expressions",
                    offset);
}

Translator::Nest::Nest(const Translator& tr, int& d, size_t at) : depth(d)
{
    if (depth >= maxSqlNesting) {
        size_t pos = at < tr.t.size() ? tr.t[at].pos : tr.sql.size();
        throw nestingTooDeep(charOffset(tr.sql, pos));
    }
    ++depth;
}

void Translator::error(int code, const std::string& text, size_t i) const
{
    size_t pos = i < t.size() ? t[i].pos : sql.size();
    throw OraError(code, text, charOffset(sql, pos));
}

std::string Translator::nameOf(size_t i) const
{
    return t[i].text;
}

size_t Translator::findTop(size_t b, size_t e, const char* word) const
{
    for (size_t i = b; i < e; ++i) {
        if (t[i].kind == Token::Op && t[i].text == "(") {
            i = match_[i];
            continue;
        }
        if (t[i].is(word)) return i;
    }
    return e;
}

std::vector<std::pair<size_t, size_t>> Translator::splitTop(size_t b, size_t e, const char* sep) const
{
    std::vector<std::pair<size_t, size_t>> out;
    size_t start = b;
    for (size_t i = b; i < e; ++i) {
        if (t[i].kind == Token::Op && t[i].text == "(") {
            i = match_[i];
            continue;
        }
        if (t[i].is(sep)) {
            out.emplace_back(start, i);
            start = i + 1;
        }
    }
    out.emplace_back(start, e);
    return out;
}

// Top-level terms of [b, e) split at `word` (AND or OR). A word inside parentheses or
// CASE ... END stays in its term, and so does the AND of BETWEEN x AND y.
std::vector<std::pair<size_t, size_t>> Translator::splitTopLevel(size_t b, size_t e, const char* word) const
{
    std::vector<std::pair<size_t, size_t>> out;
    size_t start = b;
    int between = 0;
    int caseDepth = 0;
    for (size_t i = b; i < e; ++i) {
        if (t[i].kind == Token::Op && t[i].text == "(") {
            i = match_[i];
            continue;
        }
        if (t[i].is("CASE"))
            ++caseDepth;
        else if (t[i].is("END") && caseDepth > 0)
            --caseDepth;
        else if (t[i].is("BETWEEN"))
            ++between;
        else if (t[i].is(word) && caseDepth == 0) {
            if (between > 0 && t[i].is("AND")) {
                --between;
                continue;
            }
            out.emplace_back(start, i);
            start = i + 1;
        }
    }
    out.emplace_back(start, e);
    return out;
}

std::vector<std::pair<size_t, size_t>> Translator::splitConjuncts(size_t b, size_t e) const
{
    return splitTopLevel(b, e, "AND");
}

bool Translator::isKeyword(size_t i) const
{
    const Token& tk = t[i];
    if (tk.kind != Token::Ident) return false;
    if (keywords().count(tk.text)) return true;
    if (inWindow_ && windowWords().count(tk.text)) return true;
    if ((tk.text == "FIRST" || tk.text == "LAST") && i > 0 && t[i - 1].is("NULLS")) return true;
    return false;
}

// ---------------------------------------------------------------- names

// The dictionary as the server's version has it: the recycle bin views came with version 10,
// V$OBJECT_USAGE and V$DB_CACHE_ADVICE with 9, and the SQL_ID columns of the SQL area views
// with 10 (older versions read views without them).
ObjectRef Translator::versionedObject(ObjectRef r) const
{
    const int major = s.database->major;
    if (major >= 10 || r.owner != "SYS") return r;
    if (r.name == "DBA_RECYCLEBIN" || r.name == "USER_RECYCLEBIN" ||
        (major < 9 && (r.name == "V_$OBJECT_USAGE" || r.name == "V_$DB_CACHE_ADVICE")))
        return {};
    for (const char* view : {"V_$SQLAREA", "V_$SQLTEXT", "V_$SQLTEXT_WITH_NEWLINES", "V_$OPEN_CURSOR"})
        if (r.name == view) r.phys = physName("SYS", r.name + "$9");
    return r;
}

ObjectRef Translator::lookup(const std::string* owner, const std::string& nameIn)
{
    std::string o = owner ? *owner : s.schema;
    std::string name = nameIn;
    bool allowPublic = !owner || *owner == "SYS";
    // Oracle's OBJ$ and USER$ are read through views with their columns (SessionViews.cpp)
    if (owner && *owner == "SYS" && (name == "OBJ$" || name == "USER$")) {
        // the users' table is the dictionary's own: only SELECT ANY DICTIONARY reads it
        if (name == "USER$" && !hasSystemPrivilege(s, "SELECT ANY DICTIONARY")) return {};
        name = "ZV_" + name;
    }
    // The kinds left out are compared one by one: a list of constants (IN) would make SQLite
    // build a temporary b-tree for every lookup, whose page buffers come from the page cache's
    // process-wide allocator lock that all sessions share.
    const char* typeSql = "SELECT TYPE FROM \"SYS.OBJ$\" WHERE OWNER=?1 AND NAME=?2 AND TYPE<>'INDEX' AND "
                          "TYPE<>'PACKAGE BODY' AND TYPE<>'TYPE BODY' AND TYPE<>'TRIGGER' AND TYPE<>'LOB' "
                          "ORDER BY TYPE";
    for (int depth = 0; depth < 10; ++depth) {
        auto rows = dictionaryRows(s, typeSql, {Value::text(o), Value::text(name)});
        if (rows.empty() && allowPublic) {
            rows = dictionaryRows(
                s, "SELECT 'SYNONYM' FROM \"SYS.SYN$\" WHERE OWNER='PUBLIC' AND SYNONYM_NAME=?1",
                {Value::text(name)});
            if (!rows.empty()) o = "PUBLIC";
        }
        allowPublic = false;
        if (rows.empty()) return {};
        std::string type = rows[0].str(0);
        if (type != "SYNONYM") return versionedObject({o, name, type, physName(o, name)});
        auto syn =
            dictionaryRows(s,
                           "SELECT TABLE_OWNER, TABLE_NAME, DB_LINK FROM \"SYS.SYN$\" WHERE OWNER=?1 AND "
                           "SYNONYM_NAME=?2",
                           {Value::text(o), Value::text(name)});
        if (syn.empty()) return {};
        if (!syn[0].str(2).empty()) return {o, name, "DBLINK", ""};
        o = syn[0].str(0);
        name = syn[0].str(1);
    }
    throw OraError(1775, "ORA-01775: looping chain of synonyms");
}

ObjectRef Translator::resolveName(const std::string* owner, const std::string& name, size_t ti,
                                  const char* privilege)
{
    ObjectRef r = lookup(owner, name);
    if (r.type.empty()) error(942, "ORA-00942: table or view does not exist", ti);
    checkMutatingTable(r);
    if (r.type == "DBLINK")
        error(2019, "ORA-02019: connection description for remote database not found", ti);
    // V$OBJECT_USAGE shows the user's own indexes: everyone may read it
    if (r.owner == "SYS" && !s.isDba && r.name != "V_$OBJECT_USAGE" &&
        (r.name.rfind("DBA_", 0) == 0 || r.name.rfind("V_$", 0) == 0 || r.name.rfind("GV_$", 0) == 0 ||
         r.name.rfind("V$", 0) == 0) &&
        !canReadCatalog(s))
        error(1031, "ORA-01031: insufficient privileges", ti);
    if (privilege && r.owner != s.user && r.owner != "SYS" && r.owner != "PUBLIC" && !s.isDba) {
        // a grant to the user, PUBLIC or one of the user's roles (while roles are active)
        auto rows = dictionaryRows(s, objectGrantSql,
                                   {Value::text(s.user), Value::text(privilege),
                                    Value::integer(s.rolesActive ? 1 : 0), Value::text(r.owner),
                                    Value::text(r.name)});
        // SELECT, INSERT, UPDATE and DELETE ANY TABLE give the privilege on every table and view
        const std::string kind = privilege;
        if (rows.empty() && (kind == "REFERENCES" || !hasSystemPrivilege(s, kind + " ANY TABLE"))) {
            if (kind == "SELECT") error(942, "ORA-00942: table or view does not exist", ti);
            error(1031, "ORA-01031: insufficient privileges", ti);
        }
    }
    // a view reads with its owner's rights: one whose owner may not read what it reads has errors
    if (r.type == "VIEW" && r.owner != "SYS") {
        if (!viewOwnerMayRead(s, r.owner, r.name, {}))
            error(4063, "ORA-04063: view \"" + r.owner + "." + r.name + "\" has errors", ti);
    }
    return r;
}

ObjectRef Translator::resolveAt(size_t& i, const char* privilege)
{
    if (!t[i].isName()) error(903, "ORA-00903: invalid table name", i);
    size_t first = i;
    std::string a = nameOf(i++);
    if (t[i].is(".") && t[i + 1].isName()) {
        std::string b = nameOf(i + 1);
        i += 2;
        if (t[i].is("@")) error(2019, "ORA-02019: connection description for remote database not found", i);
        return resolveName(&a, b, first, privilege);
    }
    if (t[i].is("@")) error(2019, "ORA-02019: connection description for remote database not found", i);
    return resolveName(nullptr, a, first, privilege);
}

// ---------------------------------------------------------------- queries

std::string Translator::query(size_t b, size_t e, bool top)
{
    Nest nest(*this, depth_, b);
    std::string out;
    ctes_.emplace_back();
    const size_t ctesBefore = cteTexts_.size();
    if (t[b].is("WITH")) {
        out += "WITH ";
        size_t i = b + 1;
        for (;;) {
            if (!t[i].isName()) error(928, "ORA-00928: missing SELECT keyword", i);
            std::string name = nameOf(i);
            ctes_.back().insert(name);
            const size_t cteAt = out.size();
            out += quoteIdent(name);
            ++i;
            if (t[i].is("(")) { // column list
                out += "(";
                size_t m = match_[i];
                for (size_t k = i + 1; k < m; ++k)
                    out += t[k].isName() ? quoteIdent(nameOf(k)) : t[k].text;
                out += ")";
                i = m + 1;
            }
            if (!t[i].is("AS")) error(905, "ORA-00905: missing keyword", i);
            ++i;
            if (!t[i].is("(")) error(906, "ORA-00906: missing left parenthesis", i);
            size_t m = match_[i];
            out += " AS (" + query(i + 1, m, false) + ")";
            cteTexts_.push_back(out.substr(cteAt));
            i = m + 1;
            if (t[i].is(",")) {
                out += ", ";
                ++i;
                continue;
            }
            break;
        }
        out += " ";
        b = i;
    }
    // FOR UPDATE at the end
    if (top) {
        size_t f = findTop(b, e, "FOR");
        if (f < e && t[f + 1].is("UPDATE")) {
            forUpdate = true;
            for (size_t k = f + 2; k < e; ++k)
                if (t[k].is("NOWAIT")) nowait = true;
            e = f;
        }
    }
    // set operators split the query into branches; ORDER BY after the last one orders them all
    std::vector<std::pair<size_t, size_t>> branches;
    std::vector<std::string> ops;
    size_t start = b;
    for (size_t i = b; i < e; ++i) {
        if (t[i].is("(")) {
            i = match_[i];
            continue;
        }
        if (t[i].is("UNION") || t[i].is("INTERSECT") || t[i].is("MINUS")) {
            branches.emplace_back(start, i);
            std::string op = t[i].text == "MINUS" ? "EXCEPT" : t[i].text;
            if (t[i + 1].is("ALL")) {
                op += " ALL";
                ++i;
            }
            ops.push_back(op);
            start = i + 1;
        }
    }
    branches.emplace_back(start, e);
    size_t orderAt = findTop(branches.back().first, branches.back().second, "ORDER");
    size_t lastEnd = branches.back().second;
    bool compound = branches.size() > 1;
    // the ORDER BY of a compound query orders the whole; a single SELECT keeps its own
    if (compound && orderAt < lastEnd && t[orderAt + 1].is("BY"))
        branches.back().second = orderAt;
    else
        orderAt = lastEnd;

    // SQLite takes at most 500 branches in one compound query: a longer run of one operator
    // other than MINUS (which does not regroup) goes into subqueries of 400 branches each
    constexpr size_t branchGroup = 400;
    bool grouped = branches.size() > branchGroup;
    if (grouped) {
        for (const auto& op : ops)
            if (op != ops[0] || op.rfind("EXCEPT", 0) == 0)
                error(3001,
                      "ORA-03001: unimplemented feature: more than " + std::to_string(branchGroup) +
                          " branches of a query joined by different set operators or MINUS",
                      b);
        if (branches.size() > branchGroup * branchGroup)
            error(3001,
                  "ORA-03001: unimplemented feature: more than " + std::to_string(branchGroup * branchGroup) +
                      " branches of a compound query",
                  b);
    }
    for (size_t k = 0; k < branches.size(); ++k) {
        auto [bb, be] = branches[k];
        if (grouped && k > 0 && k % branchGroup == 0) {
            if (k > branchGroup) out += ")";
            out += " " + ops[k - 1] + " SELECT * FROM (";
        } else if (k > 0)
            out += " " + ops[k - 1] + " ";
        std::string limit;
        bool paren = t[bb].is("(") && match_[bb] == be - 1;
        std::string core;
        if (paren)
            core = query(bb + 1, be - 1, false);
        else {
            if (!t[bb].is("SELECT")) error(928, "ORA-00928: missing SELECT keyword", bb);
            hiddenRowidAllowed_ = top && !compound;
            core = selectCore(bb, be, top && k == 0, &limit);
            hiddenRowidAllowed_ = false;
        }
        if (!limit.empty()) {
            if (compound)
                core = "SELECT * FROM (" + core + " LIMIT " + limit + ")";
            else
                core += " LIMIT " + limit;
        } else if (paren && compound)
            core = "SELECT * FROM (" + core + ")";
        out += core;
    }
    if (grouped && branches.size() > branchGroup) out += ")";
    // the types come from the first branch: a literal's CHAR(n) there may be shorter than the
    // values of the others
    if (top && compound)
        for (auto& [name, exact] : exactTypes)
            if (exact.rfind("CHAR(", 0) == 0) exact.clear();
    if (orderAt < lastEnd) {
        if (compound) {
            out = "SELECT * FROM (" + out + ")";
        }
        out += " ORDER BY " + orderBy(orderAt + 2, lastEnd);
    }
    ctes_.pop_back();
    cteTexts_.resize(ctesBefore);
    return out;
}

std::string Translator::orderBy(size_t b, size_t e)
{
    std::string out;
    for (auto [ib, ie] : splitTop(b, e, ",")) {
        if (!out.empty()) out += ", ";
        size_t x = ie;
        bool desc = false, hasNulls = false;
        // trailing ASC/DESC/NULLS FIRST|LAST
        for (size_t k = ib; k < ie; ++k) {
            if (t[k].is("(")) {
                k = match_[k];
                continue;
            }
            if (t[k].is("ASC") || t[k].is("DESC") || t[k].is("NULLS")) {
                x = std::min(x, k);
                if (t[k].is("DESC")) desc = true;
                if (t[k].is("NULLS")) hasNulls = true;
            }
        }
        // numbers sort by their exact values (a long one may be kept as its digits); a position
        // or an alias of the select list stays as it is
        bool position = x - ib == 1 && t[ib].kind == Token::Number;
        const TypeHint h = position || x <= ib ? TypeHint::Unknown : hintOf(ib, x);
        if (h == TypeHint::Number)
            out += "zv_nkey(" + expr(ib, x) + ")";
        else if (h == TypeHint::Date || h == TypeHint::Timestamp || h == TypeHint::Interval)
            out += "(" + expr(ib, x) + ") COLLATE ZV_DT"; // DATE and TIMESTAMP values by their instants
        else
            out += expr(ib, x);
        for (size_t k = x; k < ie; ++k)
            out += " " + t[k].text;
        if (!hasNulls) out += desc ? " NULLS FIRST" : " NULLS LAST";
    }
    return out;
}

std::string Translator::rownumLimit(size_t b, size_t e)
{
    // ROWNUM BETWEEN low AND high: rows low..high, and none unless low is at most 1
    if (t[b].is("ROWNUM") && t[b + 1].is("BETWEEN")) {
        size_t andAt = b + 2;
        while (andAt < e && !t[andAt].is("AND"))
            ++andAt;
        if (andAt >= e) error(905, "ORA-00905: missing keyword", e);
        std::string low = expr(b + 2, andAt), high = expr(andAt + 1, e);
        return "(CASE WHEN (" + low + ") <= 1 THEN (" + high + ") ELSE 0 END)";
    }
    // ROWNUM <op> X or X <op> ROWNUM
    size_t opAt = b + 1;
    bool rownumLeft = t[b].is("ROWNUM");
    std::string op = t[opAt].text;
    size_t xb = rownumLeft ? b + 2 : b, xe = rownumLeft ? e : e - 2;
    if (!rownumLeft) {
        opAt = e - 2;
        op = t[opAt].text;
        if (op == "<")
            op = ">";
        else if (op == ">")
            op = "<";
        else if (op == "<=")
            op = ">=";
        else if (op == ">=")
            op = "<=";
    }
    std::string x = expr(xb, xe);
    if (op == "<=") return "(" + x + ")";
    if (op == "<") return "((" + x + ") - 1)";
    if (op == "=") return "(CASE WHEN (" + x + ") = 1 THEN 1 ELSE 0 END)";
    if (op == ">") return "(CASE WHEN (" + x + ") < 1 THEN -1 ELSE 0 END)";
    if (op == ">=") return "(CASE WHEN (" + x + ") <= 1 THEN -1 ELSE 0 END)";
    error(3001, "ORA-03001: unimplemented feature: this use of ROWNUM", b);
}

std::string Translator::selectCore(size_t b, size_t e, bool top, std::string* limitOut)
{
    // clause positions
    size_t fromAt = findTop(b, e, "FROM");
    size_t whereAt = findTop(b, e, "WHERE");
    size_t groupAt = findTop(b, e, "GROUP");
    while (groupAt < e && groupAt > b && t[groupAt - 1].is("WITHIN")) // LISTAGG ... WITHIN GROUP (...)
        groupAt = findTop(groupAt + 1, e, "GROUP");
    size_t havingAt = findTop(b, e, "HAVING");
    size_t connectAt = findTop(b, e, "CONNECT");
    size_t startAt = findTop(b, e, "START");
    if (startAt < e && !t[startAt + 1].is("WITH")) startAt = e;
    size_t orderAt = findTop(b, e, "ORDER");
    // a query level of its own: the hierarchy of an enclosing query is not this one's
    struct HierarchyReset {
        Hierarchy*& h;
        Hierarchy* kept;
        explicit HierarchyReset(Hierarchy*& x) : h(x), kept(x) { h = nullptr; }
        ~HierarchyReset() { h = kept; }
    } hierarchyReset(hier_);
    // the row generator "FROM DUAL CONNECT BY LEVEL <= n" (or ROWNUM <= n) is kept as a plain count of rows
    std::string levelLimit;
    bool hierarchical = false;
    if (connectAt < e && t[connectAt + 1].is("BY") &&
        (t[connectAt + 2].is("LEVEL") || t[connectAt + 2].is("ROWNUM")) &&
        (t[connectAt + 3].is("<=") || t[connectAt + 3].is("<")) && fromAt < e &&
        (t[fromAt + 1].is("DUAL") || (t[fromAt + 1].is("SYS") && t[fromAt + 3].is("DUAL"))) && startAt == e &&
        !usesHierarchy(t, b, e)) {
        size_t ce = e;
        for (size_t x : {whereAt, groupAt, havingAt, orderAt})
            if (x > connectAt && x < ce) ce = x;
        if (findTop(connectAt + 4, ce, "AND") == ce && findTop(connectAt + 4, ce, "OR") == ce) {
            std::string n = expr(connectAt + 4, ce);
            levelLimit = t[connectAt + 3].is("<=") ? "(" + n + ")" : "(" + n + ") - 1";
        } else
            hierarchical = true;
    } else if (connectAt < e || startAt < e)
        hierarchical = true;
    auto endOf = [&](size_t from) {
        size_t r = e;
        for (size_t x : {fromAt, whereAt, groupAt, havingAt, orderAt, connectAt, startAt})
            if (x > from && x < r) r = x;
        return r;
    };
    if (fromAt == e) {
        // the position is where the select list stops making sense: "SELECT * FORM T" at FORM,
        // "SELECT A FORM T" at T (FORM read as an alias)
        auto items = splitTop(b + 1, e, ",");
        auto [ib, ie] = items.back();
        size_t stop = ie;
        for (size_t k = ib; k < ie; ++k)
            if (t[k].kind == Token::Ident && isKeyword(k) && !t[k].is("CASE") && !t[k].is("NULL") &&
                !t[k].is("END") && !t[k].is("AS") && !t[k].is("DISTINCT")) {
                stop = k;
                break;
            }
        size_t at = stop;
        if (ib < stop && t[ib].is("*"))
            at = ib + 1;
        else if (stop - ib >= 2)
            at = stop - 1;
        error(923, "ORA-00923: FROM keyword not found where expected", std::min(at, e));
    }
    Scope scope;
    ScopePush push(scopes_, &scope);

    // FROM first: the select list and the conditions refer to its aliases
    std::vector<std::pair<size_t, size_t>> conj;
    std::vector<std::string> dummy;
    std::string from;
    {
        size_t fe = endOf(fromAt);
        // outer-join conditions of WHERE
        std::vector<std::pair<size_t, size_t>> whereConj;
        if (whereAt < e) whereConj = splitConjuncts(whereAt + 1, endOf(whereAt));
        // WHERE with nothing after it, or an AND without its term
        for (auto c : whereConj)
            if (c.first >= c.second) error(936, "ORA-00936: missing expression", c.first);
        std::vector<std::pair<size_t, size_t>> outerConds;
        std::vector<std::string> outerAliases;
        std::vector<std::pair<size_t, size_t>> rest;
        std::string limit;
        // gather FROM items first (without emitting joins for outer tables)
        from = fromClause(fromAt + 1, fe, scope, outerConds, outerAliases);
        // DUAL alone is a row of constants: read as one, the query touches no table of the
        // file and takes no read transaction (whose locks are system calls on the state every
        // process shares), as "SELECT seq.NEXTVAL FROM DUAL" before a write would
        static const std::string dual = "\"SYS.DUAL\" AS \"";
        if (from.compare(0, dual.size(), dual) == 0 && from.find('"', dual.size()) == from.size() - 1 &&
            !forUpdate) {
            bool plain = true;
            for (size_t k = b; k < e && plain; ++k)
                plain = !t[k].is("DUMMY") && !t[k].is("ROWID") && !t[k].is("*") && !t[k].is("UPDATE");
            if (plain) from = "(SELECT 'X' AS \"DUMMY\")" + from.substr(dual.size() - 5);
        }
        if (!levelLimit.empty()) {
            from = "(WITH RECURSIVE zv_level(\"LEVEL\") AS (SELECT 1 UNION ALL SELECT \"LEVEL\" + 1 FROM "
                   "zv_level "
                   "WHERE \"LEVEL\" < " +
                   levelLimit + ") SELECT \"LEVEL\" FROM zv_level) AS \"DUAL\"";
            levelRows_ = true;
        }
        for (auto c : whereConj) {
            bool plus = false;
            for (size_t k = c.first; k < c.second; ++k)
                if (t[k].is("(+)")) plus = true;
            if (plus) {
                outerConds.push_back(c);
                outerAliases.push_back(outerAliasOf(c.first, c.second, scope));
                continue;
            }
            if (c.second - c.first >= 3 && (t[c.first].is("ROWNUM") || t[c.second - 1].is("ROWNUM"))) {
                std::string l = rownumLimit(c.first, c.second);
                limit = limit.empty() ? l : "MIN(" + limit + ", " + l + ")";
                continue;
            }
            rest.push_back(c);
        }
        if (!outerConds.empty()) {
            // rebuild FROM: inner tables, then each outer table LEFT JOINed on its conditions
            for (const auto& item : scope.items)
                if (item.alias.empty())
                    error(25156, "ORA-25156: old style outer join (+) cannot be used with ANSI joins",
                          fromAt);
            std::vector<bool> isOuter(scope.items.size(), false);
            for (const auto& a : outerAliases)
                for (size_t k = 0; k < scope.items.size(); ++k)
                    if (scope.items[k].alias == a) isOuter[k] = true;
            std::string f;
            for (size_t k = 0; k < scope.items.size(); ++k) {
                if (isOuter[k]) continue;
                if (!f.empty()) f += ", ";
                f += scope.items[k].text + " AS " + quoteIdent(scope.items[k].alias);
            }
            if (f.empty()) error(1416, "ORA-01416: two tables cannot be outer-joined to each other", fromAt);
            // an outer table joins after the tables its conditions name
            std::set<std::string> placed;
            for (size_t k = 0; k < scope.items.size(); ++k)
                if (!isOuter[k]) placed.insert(scope.items[k].alias);
            std::vector<size_t> order;
            std::vector<bool> done(scope.items.size(), false);
            for (size_t round = 0; round < scope.items.size(); ++round) {
                for (size_t k = 0; k < scope.items.size(); ++k) {
                    if (!isOuter[k] || done[k]) continue;
                    bool ready = true;
                    for (size_t c = 0; c < outerConds.size(); ++c) {
                        if (outerAliases[c] != scope.items[k].alias) continue;
                        for (size_t x = outerConds[c].first; x + 1 < outerConds[c].second; ++x)
                            if (t[x].isName() && t[x + 1].is(".") && nameOf(x) != scope.items[k].alias) {
                                bool isAlias = false;
                                for (const auto& item : scope.items)
                                    if (item.alias == nameOf(x)) isAlias = true;
                                if (isAlias && !placed.count(nameOf(x))) ready = false;
                            }
                    }
                    if (ready || round + 1 == scope.items.size()) {
                        order.push_back(k);
                        done[k] = true;
                        placed.insert(scope.items[k].alias);
                    }
                }
            }
            for (size_t k : order) {
                std::string on;
                for (size_t c = 0; c < outerConds.size(); ++c) {
                    if (outerAliases[c] != scope.items[k].alias) continue;
                    if (!on.empty()) on += " AND ";
                    allowOuterMarker_ = true;
                    on += "(" + expr(outerConds[c].first, outerConds[c].second) + ")";
                    allowOuterMarker_ = false;
                }
                f += " LEFT JOIN " + scope.items[k].text + " AS " + quoteIdent(scope.items[k].alias) +
                     " ON " + on;
            }
            from = f;
        }
        conj = rest;
        if (limitOut) *limitOut = limit;
    }
    if (hierarchical)
        return hierarchicalSelect(b, e, {fromAt, whereAt, groupAt, havingAt, orderAt, connectAt, startAt},
                                  scope, from, conj, limitOut);

    std::string out = "SELECT ";
    size_t listBegin = b + 1;
    if (t[listBegin].is("DISTINCT") || t[listBegin].is("UNIQUE")) {
        out += "DISTINCT ";
        ++listBegin;
    } else if (t[listBegin].is("ALL"))
        ++listBegin;
    out += selectList(listBegin, fromAt, top);
    // LOB columns read from one table carry a locator: the row's ROWID rides along, hidden
    if (hiddenRowidAllowed_ && scope.items.size() == 1 && scope.items[0].ref.type == "TABLE" &&
        groupAt == e && !t[b + 1].is("DISTINCT") && !t[b + 1].is("UNIQUE") && !hasAggregate(b + 1, fromAt)) {
        const ObjectRef& r = scope.items[0].ref;
        auto lobs =
            dictionaryRows(s,
                           "SELECT 1 FROM \"SYS.COL$\" WHERE OWNER=?1 AND TABLE_NAME=?2 AND (DATA_TYPE="
                           "'CLOB' OR DATA_TYPE='BLOB' OR DATA_TYPE='NCLOB')",
                           {Value::text(r.owner), Value::text(r.name)});
        if (!lobs.empty()) {
            out += ", " + quoteIdent(scope.items[0].alias) + ".ROWID AS \"ZV$ROWID\"";
            hiddenRowid = r;
        }
    }
    std::vector<std::string> whereTerms;
    for (auto c : conj)
        whereTerms.push_back("(" + expr(c.first, c.second) + ")");
    std::string where = balancedJoin(whereTerms, "AND");
    // ROWNUM counts rows before grouping and sorting: on one table, limit them first
    bool distinct = t[b + 1].is("DISTINCT") || t[b + 1].is("UNIQUE");
    if (limitOut && !limitOut->empty() && scope.items.size() == 1 && !scope.items[0].alias.empty() &&
        (groupAt < e || orderAt < e || distinct || hasAggregate(b + 1, fromAt))) {
        // rows in stored order, as Oracle numbers them
        std::string order = scope.items[0].ref.type == "TABLE" ? " ORDER BY ROWID" : "";
        from = "(SELECT * FROM " + from + (where.empty() ? "" : " WHERE " + where) + order + " LIMIT " +
               *limitOut + ") AS " + quoteIdent(scope.items[0].alias);
        where.clear();
        limitOut->clear();
    }
    out += " FROM " + from;
    if (!where.empty()) out += " WHERE " + where;
    if (groupAt < e) {
        if (!t[groupAt + 1].is("BY")) error(924, "ORA-00924: missing BY keyword", groupAt + 1);
        out += " GROUP BY " + expr(groupAt + 2, endOf(groupAt));
    }
    if (havingAt < e) out += " HAVING " + expr(havingAt + 1, endOf(havingAt));
    if (orderAt < e) {
        if (!t[orderAt + 1].is("BY")) error(924, "ORA-00924: missing BY keyword", orderAt + 1);
        out += " ORDER BY " + orderBy(orderAt + 2, endOf(orderAt));
    }
    return out;
}

bool Translator::hasAggregate(size_t b, size_t e) const
{
    static const std::set<std::string> aggregates = {"COUNT", "SUM",    "AVG",     "MIN",
                                                     "MAX",   "STDDEV", "VARIANCE"};
    for (size_t k = b; k + 1 < e; ++k)
        if (t[k].kind == Token::Ident && aggregates.count(t[k].text) && t[k + 1].is("(")) return true;
    return false;
}

std::string Translator::outerAliasOf(size_t b, size_t e, const Scope& scope)
{
    std::string alias;
    for (size_t k = b; k < e; ++k) {
        if (!t[k].is("(+)")) continue;
        std::string a;
        if (k >= 3 && t[k - 2].is(".") && t[k - 3].isName()) {
            a = nameOf(k - 3);
            // OWNER.TABLE.COLUMN(+): the table part is the alias
        } else if (k >= 1 && t[k - 1].isName()) {
            std::string col = nameOf(k - 1);
            for (const auto& item : scope.items) {
                if (item.ref.type.empty()) continue;
                auto rows = dictionaryRows(
                    s, "SELECT 1 FROM \"SYS.COL$\" WHERE OWNER=?1 AND TABLE_NAME=?2 AND COLUMN_NAME=?3",
                    {Value::text(item.ref.owner), Value::text(item.ref.name), Value::text(col)});
                if (!rows.empty()) {
                    a = item.alias;
                    break;
                }
            }
            if (a.empty()) error(904, "ORA-00904: \"" + col + "\": invalid identifier", k - 1);
        } else
            error(936, "ORA-00936: missing expression", k);
        if (!alias.empty() && alias != a)
            error(1468, "ORA-01468: a predicate may reference only one outer-joined table", k);
        alias = a;
    }
    bool known = false;
    for (const auto& item : scope.items)
        if (item.alias == alias) known = true;
    if (!known) error(904, "ORA-00904: \"" + alias + "\": invalid identifier", b);
    return alias;
}

std::string Translator::fromClause(size_t b, size_t e, Scope& scope, std::vector<std::pair<size_t, size_t>>&,
                                   std::vector<std::string>&)
{
    std::string out;
    size_t i = b;
    bool first = true;
    while (i < e) {
        if (!first) {
            if (t[i].is(",")) {
                out += ", ";
                ++i;
            } else {
                // ANSI join
                std::string join;
                while (i < e && !t[i].is("JOIN")) {
                    if (!(t[i].is("LEFT") || t[i].is("RIGHT") || t[i].is("FULL") || t[i].is("OUTER") ||
                          t[i].is("INNER") || t[i].is("CROSS") || t[i].is("NATURAL")))
                        error(933, "ORA-00933: SQL command not properly ended", i);
                    join += t[i].text + " ";
                    ++i;
                }
                if (i >= e) error(933, "ORA-00933: SQL command not properly ended", i);
                ++i;
                out += " " + join + "JOIN ";
                size_t before = scope.items.size();
                out += tableRef(i, e, scope);
                for (size_t k = before; k < scope.items.size(); ++k)
                    scope.items[k].alias.insert(0, ""); // joined items keep their aliases
                if (i < e && t[i].is("ON")) {
                    size_t ce = i + 1;
                    while (ce < e && !t[ce].is(",") && !t[ce].is("JOIN") && !t[ce].is("LEFT") &&
                           !t[ce].is("RIGHT") && !t[ce].is("FULL") && !t[ce].is("INNER") &&
                           !t[ce].is("CROSS") && !t[ce].is("NATURAL")) {
                        if (t[ce].is("(")) ce = match_[ce];
                        ++ce;
                    }
                    out += " ON " + expr(i + 1, ce);
                    i = ce;
                } else if (i < e && t[i].is("USING")) {
                    size_t m = match_[i + 1];
                    out += " USING (" + expr(i + 2, m) + ")";
                    i = m + 1;
                }
                continue;
            }
        }
        first = false;
        out += tableRef(i, e, scope);
    }
    // items separated only by commas can be rebuilt for (+) joins
    return out;
}

std::string Translator::tableRef(size_t& i, size_t e, Scope& scope)
{
    FromItem item;
    item.b = i;
    if (t[i].is("(")) {
        size_t m = match_[i];
        if (t[i + 1].is("SELECT") || t[i + 1].is("WITH"))
            item.text = "(" + query(i + 1, m, false) + ")";
        else {
            // parenthesized join
            size_t j = i + 1;
            std::string inner = tableRef(j, m, scope);
            item.text = "(" + inner + ")";
        }
        i = m + 1;
    } else {
        size_t at = i;
        std::string name = nameOf(i);
        bool cte = false;
        if (t[i].isName() && !t[i + 1].is("."))
            for (const auto& c : ctes_)
                if (c.count(name)) cte = true;
        if (cte) {
            item.text = quoteIdent(name);
            item.alias = name;
            ++i;
        } else {
            item.ref = resolveAt(i, "SELECT");
            if (item.ref.type != "TABLE" && item.ref.type != "VIEW")
                error(942, "ORA-00942: table or view does not exist", at);
            item.text = quoteIdent(item.ref.phys);
            item.alias = item.ref.name;
        }
        if (i < e && t[i].is("SUBPARTITION") && t[i + 1].is("("))
            error(3001, "ORA-03001: unimplemented feature: subpartition-extended table name", i);
        if (i < e && t[i].is("PARTITION") && t[i + 1].is("(")) {
            // table PARTITION (name): the rows of that partition
            const size_t m = match_[i + 1];
            const std::string condition = m == i + 3 && t[i + 2].isName() && item.ref.type == "TABLE"
                                              ? partitionRows(s, item.ref.owner, item.ref.name, nameOf(i + 2))
                                              : std::string();
            if (condition.empty()) error(2149, "ORA-02149: Specified partition does not exist", i + 2);
            item.text = "(SELECT * FROM " + item.text + " WHERE " + condition + ")";
            i = m + 1;
        }
    }
    if (i < e && t[i].is("AS")) ++i;
    if (i < e && (t[i].kind == Token::Quoted || (t[i].kind == Token::Ident && !isKeyword(i)))) {
        item.alias = nameOf(i);
        ++i;
    }
    item.e = i;
    std::string out = item.text;
    if (!item.alias.empty()) out += " AS " + quoteIdent(item.alias);
    scope.items.push_back(item);
    return out;
}

std::string Translator::itemName(size_t b, size_t e) const
{
    // a plain column reference is named after the column
    if (e - b == 1 && t[b].isName()) return nameOf(b);
    bool chainOnly = true;
    for (size_t k = b; k < e; ++k) {
        bool nameTok = t[k].isName();
        bool dot = t[k].is(".");
        if ((k - b) % 2 == 0 ? !nameTok : !dot) chainOnly = false;
    }
    if (chainOnly && (e - b) % 2 == 1) return nameOf(e - 1);
    std::string out;
    for (size_t k = b; k < e; ++k) {
        if (t[k].kind == Token::Ident)
            out += t[k].text;
        else
            out += t[k].raw;
    }
    return out;
}

TypeHint Translator::columnHint(size_t b, size_t e) const
{
    // NAME or ALIAS.NAME of a table or view of the current query level
    std::string alias, column;
    if (e - b == 1 && t[b].isName())
        column = nameOf(b);
    else if (e - b == 3 && t[b].isName() && t[b + 1].is(".") && t[b + 2].isName()) {
        alias = nameOf(b);
        column = nameOf(b + 2);
    } else
        return TypeHint::Unknown;
    if (scopes_.empty()) return TypeHint::Unknown;
    for (const FromItem& item : scopes_.back()->items) {
        if (item.ref.type.empty() || (!alias.empty() && item.alias != alias)) continue;
        auto rows =
            dictionaryRows(s,
                           "SELECT DATA_TYPE FROM \"SYS.COL$\" WHERE OWNER=?1 AND TABLE_NAME=?2 AND "
                           "COLUMN_NAME=?3",
                           {Value::text(item.ref.owner), Value::text(item.ref.name), Value::text(column)});
        if (rows.empty()) continue;
        const std::string type = rows[0].str(0);
        if (type == "NUMBER" || type == "FLOAT" || type == "INTEGER" || type.rfind("BINARY_", 0) == 0)
            return TypeHint::Number;
        if (type == "DATE") return TypeHint::Date;
        if (type.rfind("TIMESTAMP", 0) == 0) return TypeHint::Timestamp;
        if (type.rfind("INTERVAL", 0) == 0) return TypeHint::Interval;
        if (type == "CLOB" || type == "NCLOB") return TypeHint::Clob;
        if (type == "BLOB") return TypeHint::Blob;
        return TypeHint::Text;
    }
    return TypeHint::Unknown;
}

TypeHint Translator::hintOf(size_t b, size_t e, int depth) const
{
    // past the nesting limit the translation fails anyway
    if (b >= e || depth > maxSqlNesting) return TypeHint::Unknown;
    if (e - b == 1) {
        const Token& tk = t[b];
        if (tk.kind == Token::String) return TypeHint::Text;
        if (tk.kind == Token::Number) return TypeHint::Number;
        if (tk.is("SYSDATE")) return TypeHint::Date;
        if (tk.is("SYSTIMESTAMP")) return TypeHint::Timestamp;
        if (tk.is("ROWNUM")) return TypeHint::Number;
        if (tk.is("ROWID")) return TypeHint::Rowid;
        if (tk.is("USER")) return TypeHint::Text;
        return columnHint(b, e);
    }
    if (e - b == 3 && t[b + 1].is(".") && t[b + 2].is("ROWID")) return TypeHint::Rowid;
    if (e - b == 2 && t[b + 1].kind == Token::String && (t[b].is("DATE") || t[b].is("TIMESTAMP")))
        return t[b].is("DATE") ? TypeHint::Date : TypeHint::Timestamp;
    if (t[b].is("INTERVAL") && intervalLiteralEnd(b) == e) return TypeHint::Interval;
    if (e - b == 3 && t[b + 1].is(".")) return columnHint(b, e);
    if (t[b].is("(") && match_[b] == e - 1) return hintOf(b + 1, e - 1, depth + 1);
    // concatenation anywhere at top level gives text; arithmetic a number, or a date for
    // a date plus or minus days
    bool arithmetic = false, minus = false;
    size_t firstOperandEnd = e;
    for (size_t k = b; k < e; ++k) {
        if (t[k].is("(")) {
            k = match_[k];
            continue;
        }
        if (t[k].is("||")) return TypeHint::Text;
        if (k > b && (t[k].is("+") || t[k].is("-") || t[k].is("*") || t[k].is("/"))) {
            if (!arithmetic) {
                firstOperandEnd = k;
                minus = t[k].is("-");
            }
            arithmetic = true;
        }
    }
    if (arithmetic) {
        TypeHint first = hintOf(b, firstOperandEnd, depth + 1);
        const bool additive = minus || t[firstOperandEnd].is("+");
        // a bind's value decides: a DATE or TIMESTAMP bind plus days or an interval is a datetime
        if (additive && first == TypeHint::Unknown && firstOperandEnd == b + 1 && t[b].kind == Token::Bind)
            return TypeHint::Unknown;
        if (first == TypeHint::Interval) {
            // an interval plus a datetime is a datetime; plus an interval, an interval
            TypeHint second = hintOf(firstOperandEnd + 1, e, depth + 1);
            if (second == TypeHint::Unknown && firstOperandEnd + 2 == e && t[e - 1].kind == Token::Bind)
                return TypeHint::Unknown;
            return second == TypeHint::Date || second == TypeHint::Timestamp ? second : TypeHint::Interval;
        }
        if (first == TypeHint::Date || first == TypeHint::Timestamp) {
            TypeHint second = hintOf(firstOperandEnd + 1, e, depth + 1);
            // a TIMESTAMP plus or minus an interval stays one (days added make a DATE)
            if (first == TypeHint::Timestamp && second == TypeHint::Interval) return TypeHint::Timestamp;
            if (!minus || (second != TypeHint::Date && second != TypeHint::Timestamp)) return TypeHint::Date;
            // DATE - DATE gives days; with a TIMESTAMP on either side, an interval
            return first == TypeHint::Timestamp || second == TypeHint::Timestamp ? TypeHint::Interval
                                                                                 : TypeHint::Number;
        }
        // a number times an interval is an interval
        if (t[firstOperandEnd].is("*") && hintOf(firstOperandEnd + 1, e, depth + 1) == TypeHint::Interval)
            return TypeHint::Interval;
        return TypeHint::Number;
    }
    if (t[b].is("CASE")) {
        // the type of the first result
        for (size_t k = b + 1; k < e; ++k) {
            if (t[k].is("(")) {
                k = match_[k];
                continue;
            }
            if (t[k].is("THEN") || t[k].is("ELSE")) {
                size_t r = k + 1;
                while (r < e && !t[r].is("WHEN") && !t[r].is("ELSE") && !t[r].is("END")) {
                    if (t[r].is("(")) r = match_[r];
                    ++r;
                }
                return hintOf(k + 1, r, depth + 1);
            }
        }
    }
    if (t[b].kind == Token::Ident && t[b + 1].is("(") && match_[b + 1] == e - 1) {
        static const std::set<std::string> text = {
            "TO_CHAR", "RPAD",          "LPAD",           "SUBSTR",  "UPPER",     "LOWER",
            "TRIM",    "LTRIM",         "RTRIM",          "REPLACE", "TRANSLATE", "INITCAP",
            "CHR",     "CONCAT",        "SYS_CONTEXT",    "USERENV", "RAWTOHEX",  "DUMP",
            "SUBSTRB", "REGEXP_SUBSTR", "REGEXP_REPLACE", "LISTAGG"};
        static const std::set<std::string> num = {"COUNT",
                                                  "SUM",
                                                  "AVG",
                                                  "LENGTH",
                                                  "LENGTHB",
                                                  "INSTR",
                                                  "MOD",
                                                  "ABS",
                                                  "CEIL",
                                                  "FLOOR",
                                                  "TO_NUMBER",
                                                  "SIGN",
                                                  "POWER",
                                                  "SQRT",
                                                  "STDDEV",
                                                  "VARIANCE",
                                                  "ROW_NUMBER",
                                                  "RANK",
                                                  "DENSE_RANK",
                                                  "MONTHS_BETWEEN",
                                                  "ASCII",
                                                  "VSIZE",
                                                  "BITAND",
                                                  "REGEXP_INSTR",
                                                  "REGEXP_COUNT",
                                                  "TO_BINARY_DOUBLE",
                                                  "TO_BINARY_FLOAT"};
        static const std::set<std::string> date = {"TO_DATE", "ADD_MONTHS", "LAST_DAY", "NEXT_DAY"};
        const std::string& f = t[b].text;
        if (text.count(f)) return TypeHint::Text;
        if (num.count(f)) return TypeHint::Number;
        if (date.count(f)) return TypeHint::Date;
        if (f == "TO_TIMESTAMP" || f == "TO_TIMESTAMP_TZ" || f == "FROM_TZ") return TypeHint::Timestamp;
        if (f == "TO_YMINTERVAL" || f == "TO_DSINTERVAL" || f == "NUMTOYMINTERVAL" || f == "NUMTODSINTERVAL")
            return TypeHint::Interval;
        if (f == "CAST") {
            const size_t as = findTop(b + 2, e - 1, "AS");
            if (as + 1 < e - 1) {
                const std::string& type = t[as + 1].text;
                if (type == "DATE") return TypeHint::Date;
                if (type == "TIMESTAMP") return TypeHint::Timestamp;
                if (type == "NUMBER" || type == "INTEGER" || type == "INT" || type == "FLOAT" ||
                    type == "DECIMAL")
                    return TypeHint::Number;
                if (type == "VARCHAR2" || type == "VARCHAR" || type == "CHAR" || type == "NVARCHAR2" ||
                    type == "NCHAR")
                    return TypeHint::Text;
            }
        }
        if (f == "EMPTY_CLOB" || f == "TO_CLOB" || f == "TO_NCLOB") return TypeHint::Clob;
        if (f == "EMPTY_BLOB" || f == "TO_BLOB") return TypeHint::Blob;
        // functions whose result has the type of an argument: the first, the second
        // (NVL2), or the first result (DECODE)
        static const std::map<std::string, size_t> follow = {
            {"MAX", 0},         {"MIN", 0},        {"NVL", 0},   {"COALESCE", 0}, {"GREATEST", 0},
            {"LEAST", 0},       {"ROUND", 0},      {"TRUNC", 0}, {"NVL2", 1},     {"DECODE", 2},
            {"FIRST_VALUE", 0}, {"LAST_VALUE", 0}, {"LAG", 0},   {"LEAD", 0}};
        auto it = follow.find(f);
        if (it != follow.end()) {
            size_t argsBegin = b + 2;
            if (t[argsBegin].is("DISTINCT") || t[argsBegin].is("ALL")) ++argsBegin;
            auto args = splitTop(argsBegin, match_[b + 1], ",");
            if (it->second < args.size())
                return hintOf(args[it->second].first, args[it->second].second, depth + 1);
        }
    }
    return TypeHint::Unknown;
}

std::string Translator::selectList(size_t b, size_t e, bool top)
{
    std::string out;
    const auto items = splitTop(b, e, ",");
    for (auto [ib, ie] : items) {
        if (ib >= ie) error(936, "ORA-00936: missing expression", ib);
        if (!out.empty()) out += ", ";
        // * and X.*; a bare * stands alone in the list (the parse ends after it)
        if (ie - ib == 1 && t[ib].is("*")) {
            if (items.size() > 1 && ib == items.front().first)
                error(923, "ORA-00923: FROM keyword not found where expected", ie);
            if (items.size() > 1) error(936, "ORA-00936: missing expression", ib);
            if (!hierarchyStar(nullptr, out)) out += "*";
            continue;
        }
        if (t[ie - 1].is("*") && ie - ib >= 3 && t[ie - 2].is(".")) {
            const std::string alias = nameOf(ie - 3);
            if (!hierarchyStar(&alias, out)) out += quoteIdent(alias) + ".*";
            continue;
        }
        size_t xe = ie;
        std::string alias;
        bool endsInInterval = false; // INTERVAL '1' DAY: DAY is no alias
        for (size_t k = ib; k + 2 < ie && !endsInInterval; ++k)
            endsInInterval = t[k].is("INTERVAL") && intervalLiteralEnd(k) == ie;
        if (!endsInInterval && ie - ib >= 2 && t[ie - 1].isName() &&
            !(t[ie - 1].kind == Token::Ident && isKeyword(ie - 1))) {
            const Token& prev = t[ie - 2];
            if (prev.is("AS")) {
                alias = nameOf(ie - 1);
                xe = ie - 2;
            } else if (prev.isName() || prev.kind == Token::String || prev.kind == Token::Number ||
                       prev.kind == Token::Bind || prev.is(")")) {
                if (!(prev.kind == Token::Ident && isKeyword(ie - 2) && !prev.is("END") &&
                      !prev.is("NULL"))) {
                    alias = nameOf(ie - 1);
                    xe = ie - 1;
                }
            }
        }
        if (xe <= ib) error(936, "ORA-00936: missing expression", ib);
        std::string name = alias.empty() ? itemName(ib, xe) : alias;
        if (xe - ib == 1 && t[ib].is("ROWID")) {
            out += "ROWID AS \"ROWID\"";
            if (top) hints["ROWID"] = TypeHint::Rowid;
            continue;
        }
        out += expr(ib, xe) + " AS " + quoteIdent(name);
        if (top || collectHints) {
            // the branches of a set operation must agree on an exact type, else there is none
            const std::string exact = exactTypeOf(ib, xe);
            auto known = exactTypes.find(name);
            if (hints.count(name) == 0)
                exactTypes[name] = exact;
            else if (known != exactTypes.end() && known->second != exact) {
                // literals of different lengths: the longest one's CHAR(n)
                const bool chars = known->second.rfind("CHAR(", 0) == 0 && exact.rfind("CHAR(", 0) == 0;
                if (chars && std::atoi(exact.c_str() + 5) > std::atoi(known->second.c_str() + 5))
                    known->second = exact;
                else if (!chars)
                    known->second.clear();
            }
        }
        if (top || (collectHints && hints.count(name) == 0)) hints[name] = hintOf(ib, xe);
    }
    return out;
}

std::string Translator::exactTypeOf(size_t b, size_t e) const
{
    if (b >= e) return {};
    if (t[b].is("(") && match_[b] == e - 1) return exactTypeOf(b + 1, e - 1);
    if (e - b == 1 && t[b].kind == Token::String && !t[b].text.empty())
        return "CHAR(" + std::to_string(t[b].text.size()) + ")";
    if (e - b == 1 && t[b].is("USER")) return "VARCHAR2(30)";
    if (t[b].kind != Token::Ident || !t[b + 1].is("(") || match_[b + 1] != e - 1) return {};
    if (t[b].is("TO_NCLOB")) return "NCLOB";
    if (!t[b].is("CAST")) return {};
    const size_t as = findTop(b + 2, e - 1, "AS");
    if (as + 1 >= e - 1 || t[as + 1].kind != Token::Ident) return {};
    // the type as written: a name, then (precision [, scale] [BYTE|CHAR]) when given
    std::string type = t[as + 1].text;
    size_t k = as + 2;
    if (k < e - 1 && t[k].is("(")) {
        for (size_t m = match_[k]; k <= m; ++k)
            type += t[k].kind == Token::Op ? t[k].text
                                           : (t[k - 1].is("(") || t[k - 1].is(",") ? "" : " ") + t[k].text;
    }
    if (k != e - 1) return {}; // TIMESTAMP WITH TIME ZONE, INTERVAL ...: left to the hint
    static const std::set<std::string> exact = {"VARCHAR2", "VARCHAR", "NVARCHAR2", "CHAR",    "NCHAR",
                                                "NUMBER",   "RAW",     "FLOAT",     "INTEGER", "NCLOB"};
    return exact.count(t[as + 1].text) ? type : std::string();
}

// ---------------------------------------------------------------- expressions

bool Translator::operandStarts(size_t i, size_t e) const
{
    if (i >= e) return false;
    const Token& tk = t[i];
    switch (tk.kind) {
    case Token::Quoted:
    case Token::String:
    case Token::Number:
    case Token::Bind:
        return true;
    case Token::Ident:
        if (tk.text == "CASE" || tk.text == "NULL") return true;
        if (tk.text == "PRIOR" && hier_) return true;
        return !isKeyword(i);
    case Token::Op:
        if (tk.text == "(") return true;
        if (tk.text == "-" || tk.text == "+") return operandStarts(i + 1, e);
        return false;
    default:
        return false;
    }
}

// True when the datetime operand [from, to) is the left side of a comparison, BETWEEN or IN:
// such a DATE and TIMESTAMP compare as the instants they name, not as their texts.
bool Translator::comparedAsDatetime(size_t from, size_t to, size_t e) const
{
    static const std::set<std::string> comparisons = {"=", "<>", "!=", "^=", "<", ">", "<=", ">="};
    if (to >= e) return false;
    const Token& next = t[to];
    const bool compares = (next.kind == Token::Op && comparisons.count(next.text)) || next.is("BETWEEN") ||
                          next.is("IN") ||
                          (next.is("NOT") && to + 1 < e && (t[to + 1].is("BETWEEN") || t[to + 1].is("IN")));
    if (!compares) return false;
    const TypeHint h = hintOf(from, to);
    return h == TypeHint::Date || h == TypeHint::Timestamp || h == TypeHint::Interval;
}

// The end of the INTERVAL literal at k ("INTERVAL 'text' FIELD [(p)] [TO FIELD [(p)]]"); k when
// the tokens there are not one.
size_t Translator::intervalLiteralEnd(size_t k) const
{
    static const std::set<std::string> fields = {"YEAR", "MONTH", "DAY", "HOUR", "MINUTE", "SECOND"};
    if (!t[k].is("INTERVAL") || t[k + 1].kind != Token::String || !fields.count(t[k + 2].text)) return k;
    size_t i = k + 3;
    if (t[i].is("(")) i = match_[i] + 1;
    if (t[i].is("TO") && fields.count(t[i + 1].text)) {
        i += 2;
        if (t[i].is("(")) i = match_[i] + 1;
    }
    return i;
}

bool Translator::comparedWithRowid(size_t b, size_t from, size_t to, size_t e) const
{
    static const std::set<std::string> comparisons = {"=", "<>", "!=", "^=", "<", ">", "<=", ">="};
    auto isRowid = [&](size_t first, size_t last) { // tokens [first, last)
        if (last - first == 1) return t[first].is("ROWID");
        return last - first == 3 && t[first].isName() && t[first + 1].is(".") && t[first + 2].is("ROWID");
    };
    if (isRowid(from, to)) return false;
    if (from >= b + 2 && t[from - 1].kind == Token::Op && comparisons.count(t[from - 1].text) &&
        (isRowid(from - 2, from - 1) || (from >= b + 4 && isRowid(from - 4, from - 1))))
        return true;
    return to + 1 < e && t[to].kind == Token::Op && comparisons.count(t[to].text) &&
           (isRowid(to + 1, to + 2) || (to + 4 <= e && isRowid(to + 1, to + 4)));
}

// True when the operand [b, e) computes a number (arithmetic, a numeric function, a long
// literal): such a value may be kept as the text of its digits, which SQLite would compare
// as a text.
bool Translator::computesNumber(size_t b, size_t e) const
{
    static const std::set<std::string> numeric = {"SUM", "AVG",  "POWER", "ROUND", "TRUNC",     "MOD",
                                                  "ABS", "CEIL", "FLOOR", "SIGN",  "TO_NUMBER", "SQRT"};
    TypeHint h = hintOf(b, e);
    if (h == TypeHint::Date || h == TypeHint::Timestamp || h == TypeHint::Interval || h == TypeHint::Text)
        return false;
    if (b < e && (t[b].is("-") || t[b].is("+"))) ++b; // a sign alone computes nothing
    for (size_t k = b; k < e; ++k) {
        if (t[k].is("(")) {
            if (k > b && t[k - 1].kind == Token::Ident && numeric.count(t[k - 1].text)) return true;
            k = match_[k];
            continue;
        }
        if (t[k].kind == Token::Op &&
            (t[k].text == "+" || t[k].text == "-" || t[k].text == "*" || t[k].text == "/"))
            return true;
        if (t[k].kind == Token::Number && t[k].text.size() > 15) return true;
    }
    return false;
}

// Terms joined by AND or OR. SQLite keeps such a run as a tree one level deeper per operator
// and refuses more than 1000 levels: a long run goes into groups of at most 16 terms, so
// that any number of terms stays a few levels deep.
std::string balancedJoin(std::vector<std::string> terms, const char* op)
{
    constexpr size_t group = 16;
    const std::string glue = std::string(" ") + op + " ";
    while (terms.size() > group) {
        std::vector<std::string> groups;
        for (size_t k = 0; k < terms.size(); k += group) {
            std::string g;
            for (size_t m = k; m < std::min(terms.size(), k + group); ++m)
                g += (m > k ? glue : "") + terms[m];
            groups.push_back("(" + g + ")");
        }
        terms = std::move(groups);
    }
    std::string out;
    for (size_t k = 0; k < terms.size(); ++k)
        out += (k ? glue : "") + terms[k];
    return out;
}

// Top-level OR terms of [b, e).
std::vector<std::pair<size_t, size_t>> Translator::splitDisjuncts(size_t b, size_t e) const
{
    return splitTopLevel(b, e, "OR");
}

std::string Translator::expr(size_t b, size_t e)
{
    static const std::set<std::string> comparisons = {"=", "<>", "!=", "^=", "<", ">", "<=", ">="};
    // a long run of OR or AND terms (one condition, no comma list) is joined in shallow groups
    constexpr size_t longRun = 16;
    if (e - b > 2 * longRun && findTop(b, e, ",") == e) {
        auto balanced = [&](const std::vector<std::pair<size_t, size_t>>& parts, const char* op) {
            std::vector<std::string> terms;
            for (auto [pb, pe] : parts)
                terms.push_back("(" + expr(pb, pe) + ")");
            return balancedJoin(std::move(terms), op);
        };
        auto emptyPart = [](const std::vector<std::pair<size_t, size_t>>& parts) {
            for (auto [pb, pe] : parts)
                if (pb >= pe) return true;
            return false;
        };
        auto ors = splitDisjuncts(b, e);
        if (ors.size() > longRun && !emptyPart(ors)) return balanced(ors, "OR");
        auto ands = ors.size() == 1 ? splitConjuncts(b, e) : decltype(ors){};
        if (ands.size() > longRun && !emptyPart(ands)) return balanced(ands, "AND");
    }
    std::string out;
    size_t i = b;
    size_t lastFrom = e, lastTo = e, lastAt = 0; // the operand just written: tokens and place in out
    while (i < e) {
        if (operandStarts(i, e)) {
            if (!out.empty() && out.back() != ' ' && out.back() != '(') out += ' ';
            size_t from = i;
            std::string operandText = chain(i, e);
            // a value compared with ROWID is a ROWID text: compare its row number
            if (comparedWithRowid(b, from, i, e))
                operandText = "zv_rowid_number(" + operandText + ")";
            else if (comparedAsDatetime(from, i, e))
                operandText = "(" + operandText + ") COLLATE ZV_DT";
            lastFrom = from;
            lastTo = i;
            lastAt = out.size();
            out += operandText;
            continue;
        }
        const Token& tk = t[i];
        // x op ANY|SOME|ALL (subquery or list): some or every value compared
        if (tk.kind == Token::Op && comparisons.count(tk.text) && lastTo == i && i + 2 < e &&
            (t[i + 1].is("ANY") || t[i + 1].is("SOME") || t[i + 1].is("ALL")) && t[i + 2].is("(")) {
            const std::string op = tk.text == "^=" || tk.text == "!=" ? "<>" : tk.text;
            const bool all = t[i + 1].is("ALL");
            const size_t open = i + 2, close = match_[open];
            const std::string left = out.substr(lastAt);
            out.erase(lastAt);
            if (t[open + 1].is("SELECT") || t[open + 1].is("WITH")) {
                const std::string q = query(open + 1, close, false);
                // ALL: no value for which the comparison is false or unknown
                out += all ? "NOT EXISTS (WITH zv_q(zv_v) AS (" + q + ") SELECT 1 FROM zv_q WHERE (" + left +
                                 " " + op + " zv_v) IS NOT 1)"
                           : "EXISTS (WITH zv_q(zv_v) AS (" + q + ") SELECT 1 FROM zv_q WHERE " + left + " " +
                                 op + " zv_v)";
            } else {
                std::string terms;
                for (auto [y, x] : splitTop(open + 1, close, ","))
                    terms += (terms.empty() ? ""
                              : all         ? " AND "
                                            : " OR ") +
                             left + " " + op + " (" + expr(y, x) + ")";
                out += "(" + terms + ")";
            }
            lastFrom = lastTo = e;
            i = close + 1;
            continue;
        }
        // a computed number compared with another value: compare exact values
        if (tk.kind == Token::Op && comparisons.count(tk.text) && lastTo == i && operandStarts(i + 1, e)) {
            size_t rb = i + 1, j = i + 1;
            std::string right = chain(j, e);
            bool rowid = comparedWithRowid(b, lastFrom, lastTo, e) || comparedWithRowid(b, rb, j, e);
            // an order of numbers (< > <= >=) too: a stored long number is kept as its digits
            bool range = tk.text == "<" || tk.text == ">" || tk.text == "<=" || tk.text == ">=";
            auto kind = [&](size_t fb, size_t fe) { return hintOf(fb, fe); };
            TypeHint lh = kind(lastFrom, lastTo), rh = kind(rb, j);
            // a number compared with a text literal converts the text: one that is no number
            // fails rather than matching nothing
            auto mustBeNumber = [&](size_t k) {
                if (t[k].kind == Token::String && !t[k].text.empty() && !Decimal::parse(t[k].text))
                    error(1722, "ORA-01722: invalid number", k);
            };
            if (lh == TypeHint::Number && j == rb + 1) mustBeNumber(rb);
            if (rh == TypeHint::Number && lastTo == lastFrom + 1) mustBeNumber(lastFrom);
            auto notNumber = [](TypeHint h) {
                return h == TypeHint::Date || h == TypeHint::Timestamp || h == TypeHint::Interval ||
                       h == TypeHint::Text || h == TypeHint::Rowid;
            };
            bool numericOrder = range && (lh == TypeHint::Number || rh == TypeHint::Number) &&
                                !notNumber(lh) && !notNumber(rh);
            if (!rowid && (numericOrder || computesNumber(lastFrom, lastTo) || computesNumber(rb, j))) {
                std::string left = out.substr(lastAt);
                out.erase(lastAt);
                out += "zv_cmp(" + left + ", " + right + ") " + (tk.text == "^=" ? "<>" : tk.text) + " 0";
                lastTo = e;
                i = j;
                continue;
            }
            if (rowid)
                right = "zv_rowid_number(" + right + ")";
            else if (rh == TypeHint::Date || rh == TypeHint::Timestamp || rh == TypeHint::Interval)
                right = "(" + right + ") COLLATE ZV_DT"; // a DATE equals the TIMESTAMP of its instant
            out += " " + tk.text + " ";
            lastFrom = rb;
            lastTo = j;
            lastAt = out.size();
            out += right;
            i = j;
            continue;
        }
        if (!out.empty() && out.back() != ' ' && out.back() != '(') out += ' ';
        if (tk.kind == Token::Op) {
            if (tk.text == "(+)") {
                if (!allowOuterMarker_)
                    error(1416, "ORA-01416: two tables cannot be outer-joined to each other", i);
                ++i;
                continue;
            }
            if (tk.text == ":=" || tk.text == ";" || tk.text == "@" || tk.text == "=>")
                error(933, "ORA-00933: SQL command not properly ended", i);
            if (tk.text == ")") error(933, "ORA-00933: SQL command not properly ended", i);
            out += tk.text;
        } else if (tk.kind == Token::Ident) {
            // a number IN a list of text literals: each must be a number
            if (tk.text == "IN" && i + 1 < e && t[i + 1].is("(") && !t[i + 2].is("SELECT") &&
                !t[i + 2].is("WITH")) {
                const size_t operandEnd = i > b && t[i - 1].is("NOT") ? i - 1 : i;
                if (lastTo == operandEnd && hintOf(lastFrom, lastTo) == TypeHint::Number)
                    for (auto [y, x] : splitTop(i + 2, match_[i + 1], ","))
                        if (x == y + 1 && t[y].kind == Token::String && !t[y].text.empty() &&
                            !Decimal::parse(t[y].text))
                            error(1722, "ORA-01722: invalid number", y);
            }
            // LIKE takes texts: a BLOB is none (a CLOB is)
            if (tk.text == "LIKE") {
                const size_t operandEnd = i > b && t[i - 1].is("NOT") ? i - 1 : i;
                // the pattern: a column, plain or qualified
                const size_t patternEnd = i + 3 < e && t[i + 2].is(".") ? i + 4 : std::min(i + 2, e);
                if ((lastTo == operandEnd && hintOf(lastFrom, lastTo) == TypeHint::Blob) ||
                    (patternEnd > i + 1 && hintOf(i + 1, patternEnd) == TypeHint::Blob))
                    error(932, "ORA-00932: inconsistent datatypes: expected NUMBER got BLOB", i);
            }
            if (tk.text == "MINUS")
                out += "EXCEPT";
            else if (tk.text == "PRIOR" || tk.text == "CONNECT")
                error(3001, "ORA-03001: unimplemented feature: CONNECT BY", i);
            else if (tk.text == "ANY" || tk.text == "SOME")
                error(3001, "ORA-03001: unimplemented feature: " + tk.text + " comparison", i);
            else if (tk.text == "ALL" && i > b && t[i - 1].kind == Token::Op)
                error(3001, "ORA-03001: unimplemented feature: ALL comparison", i);
            else if (tk.text == "SELECT" || tk.text == "FROM" || tk.text == "INTO")
                error(tk.text == "FROM" ? 923 : 936,
                      tk.text == "FROM" ? "ORA-00923: FROM keyword not found where expected"
                                        : "ORA-00936: missing expression",
                      i);
            else
                out += tk.text;
        } else if (tk.kind == Token::End)
            break;
        else
            out += tk.raw;
        ++i;
    }
    return out;
}

namespace {

struct ChainItem {
    char op; // 0 for the first operand, else + - | * /
    std::string text;
};

// Operands of one precedence level, left to right. Short chains nest the two-operand
// functions; long ones become a few calls of zv_arith (each taking up to 100 operands),
// so that the SQL stays shallow whatever the number of operators.
std::string chainText(const std::vector<ChainItem>& items)
{
    if (items.size() == 1) return items[0].text;
    if (items.size() <= 8) {
        std::string acc = items[0].text;
        for (size_t k = 1; k < items.size(); ++k) {
            const char* fn = "zv_concat(";
            switch (items[k].op) {
            case '+':
                fn = "zv_add(";
                break;
            case '-':
                fn = "zv_sub(";
                break;
            case '*':
                fn = "zv_mul(";
                break;
            case '/':
                fn = "zv_div(";
                break;
            default:
                break;
            }
            acc = fn + acc + ", " + items[k].text + ")";
        }
        return acc;
    }
    std::string ops;
    for (size_t k = 1; k < items.size(); ++k)
        ops += items[k].op;
    // the operands go in order into zv_pack BLOBs of at most 100 each, packs of packs when
    // there are many, so that the calls nest no deeper than a few levels for any length
    std::vector<std::string> level;
    for (const auto& it : items)
        level.push_back(it.text);
    constexpr size_t fanOut = 100; // SQLite takes up to 127 arguments
    while (level.size() > fanOut) {
        std::vector<std::string> packs;
        for (size_t k = 0; k < level.size(); k += fanOut) {
            std::string args;
            for (size_t m = k; m < std::min(level.size(), k + fanOut); ++m)
                args += (m > k ? ", " : "") + level[m];
            packs.push_back("zv_pack(" + args + ")");
        }
        level = std::move(packs);
    }
    std::string out = "zv_arith('" + ops + "'";
    for (const auto& arg : level)
        out += ", " + arg;
    return out + ")";
}

} // namespace

std::string Translator::chain(size_t& i, size_t e)
{
    std::vector<ChainItem> items;
    items.push_back({0, operand(i, e)});
    while (i < e && isArithOp(t[i]) && operandStarts(i + 1, e)) {
        char op = t[i].text == "||" ? '|' : t[i].text[0];
        ++i;
        items.push_back({op, operand(i, e)});
    }
    if (items.size() == 1) return items[0].text;
    // multiplicative first
    std::vector<ChainItem> terms;
    std::vector<ChainItem> factors;
    auto flush = [&] {
        if (factors.empty()) return;
        char op = factors[0].op;
        factors[0].op = 0;
        terms.push_back({op, chainText(factors)});
        factors.clear();
    };
    for (auto& it : items) {
        if (it.op != '*' && it.op != '/') flush();
        factors.push_back(std::move(it));
    }
    flush();
    return chainText(terms);
}

std::string Translator::operand(size_t& i, size_t e)
{
    Nest nest(*this, depth_, i);
    if (t[i].is("-")) {
        ++i;
        if (t[i].kind == Token::Number && !t[i + 1].is("(")) {
            std::string lit = operand(i, e);
            if (lit.rfind("zv_num(", 0) == 0) return "zv_neg(" + lit + ")";
            return "(- " + lit + ")";
        }
        return "zv_neg(" + operand(i, e) + ")";
    }
    if (t[i].is("+")) {
        ++i;
        return operand(i, e);
    }
    if (t[i].kind == Token::Ident && ((t[i].text == "PRIOR" && hier_) || t[i].text == "CONNECT_BY_ROOT"))
        return hierarchyOperand(i, e);
    return atom(i, e);
}

std::string Translator::atom(size_t& i, size_t e)
{
    const Token& tk = t[i];
    if (tk.is("(")) {
        size_t m = match_[i];
        std::string inner;
        if (t[i + 1].is("SELECT") || t[i + 1].is("WITH")) {
            inner = query(i + 1, m, false);
            bool scalar = i == 0 || !(t[i - 1].is("IN") || t[i - 1].is("EXISTS") || t[i - 1].is("ANY") ||
                                      t[i - 1].is("SOME") || t[i - 1].is("ALL"));
            i = m + 1;
            // a scalar subquery gives one row at most (ORA-01427)
            if (scalar) return "(WITH zv_sq(v) AS (" + inner + ") SELECT zv_single(v) FROM zv_sq)";
            return "(" + inner + ")";
        }
        inner = expr(i + 1, m);
        i = m + 1;
        return "(" + inner + ")";
    }
    switch (tk.kind) {
    case Token::String:
        ++i;
        return tk.text.empty() ? "NULL" : quoteLiteral(tk.text);
    case Token::Number: {
        ++i;
        // a literal of more digits than a double holds exactly keeps them all
        int digits = 0;
        bool lead = true;
        for (char c : tk.text) {
            if (c == 'e' || c == 'E') break;
            if (c < '0' || c > '9') continue;
            if (lead && c == '0') continue;
            lead = false;
            ++digits;
        }
        if (digits > 15) return "zv_num(" + quoteLiteral(tk.text) + ")";
        return tk.text;
    }
    case Token::Bind: {
        ++i;
        auto it = std::find(bindNames.begin(), bindNames.end(), tk.text);
        const std::string parameter = "?" + std::to_string(it - bindNames.begin() + 1);
        // a number literal with a fraction taken out of a shared text: its text read as SQLite
        // reads the literal
        return liftedRealName(tk.text) ? "CAST(" + parameter + " AS REAL)" : parameter;
    }
    default:
        break;
    }
    if (tk.is("CASE")) {
        int depth = 0;
        size_t k = i;
        for (; k < e; ++k) {
            if (t[k].is("(")) {
                k = match_[k];
                continue;
            }
            if (t[k].is("CASE"))
                ++depth;
            else if (t[k].is("END") && --depth == 0)
                break;
        }
        if (k >= e) error(905, "ORA-00905: missing keyword", i);
        // each part between WHEN, THEN and ELSE is an expression of its own
        std::string inner;
        size_t from = i + 1;
        int nested = 0;
        auto part = [&](size_t to) {
            if (to > from) inner += expr(from, to) + " ";
        };
        for (size_t m = i + 1; m < k; ++m) {
            if (t[m].is("(")) {
                m = match_[m];
                continue;
            }
            if (t[m].is("CASE"))
                ++nested;
            else if (t[m].is("END") && nested > 0)
                --nested;
            else if (nested == 0 && (t[m].is("WHEN") || t[m].is("THEN") || t[m].is("ELSE"))) {
                part(m);
                inner += t[m].text + " ";
                from = m + 1;
            }
        }
        part(k);
        i = k + 1;
        return "CASE " + inner + "END";
    }
    if (tk.kind == Token::Ident) {
        // typed literals
        if ((tk.text == "DATE" || tk.text == "TIMESTAMP") && t[i + 1].kind == Token::String) {
            std::string v = t[i + 1].text;
            i += 2;
            return std::string(tk.text == "DATE" ? "zv_date_literal(" : "zv_timestamp_literal(") +
                   quoteLiteral(v) + ")";
        }
        if (tk.text == "NULL") {
            ++i;
            return "NULL";
        }
        if (tk.text == "INTERVAL" && t[i + 1].kind == Token::String) {
            // INTERVAL 'text' FIELD [(p)] [TO FIELD [(p)]]
            const size_t end = intervalLiteralEnd(i);
            if (end == i) error(1867, "ORA-01867: the interval is invalid", i);
            std::string first = t[i + 2].text, last;
            for (size_t k = i + 3; k < end; ++k)
                if (t[k].is("TO")) last = t[k + 1].text;
            std::string out = "zv_interval_literal(" + quoteLiteral(t[i + 1].text) + ", " +
                              quoteLiteral(first) + ", " + quoteLiteral(last) + ")";
            i = end;
            return out;
        }
    }
    // name chain
    std::vector<size_t> parts;
    parts.push_back(i++);
    while (i + 1 < e + 1 && t[i].is(".") && (t[i + 1].isName() || t[i + 1].is("*"))) {
        parts.push_back(i + 1);
        i += 2;
        if (t[parts.back()].is("*")) break;
    }
    if (t[parts.back()].is("*")) {
        std::string q;
        for (size_t k = parts.size() >= 3 ? parts.size() - 2 : 0; k + 1 < parts.size(); ++k)
            q += quoteIdent(nameOf(parts[k])) + ".";
        return q + "*";
    }
    if (i < e && t[i].is("(") && t[parts.back()].kind == Token::Ident) return functionCall(parts, i, e);
    // "OWNER"."FUNCTION"(...): only a stored function is called by a quoted name
    if (i < e && t[i].is("(") && t[parts.back()].kind == Token::Quoted) {
        std::string call = functionCall(parts, i, e, true);
        if (!call.empty()) return call;
        error(904, "ORA-00904: \"" + t[parts.back()].text + "\": invalid identifier", parts.back());
    }
    return nameRef(parts);
}

std::string Translator::nameRef(const std::vector<size_t>& parts)
{
    const Token& last = t[parts.back()];
    if (last.kind == Token::Ident && (last.text == "NEXTVAL" || last.text == "CURRVAL") &&
        parts.size() >= 2) {
        ObjectRef seq;
        if (parts.size() == 3) {
            std::string o = nameOf(parts[0]);
            seq = resolveName(&o, nameOf(parts[1]), parts[0], nullptr);
        } else
            seq = resolveName(nullptr, nameOf(parts[0]), parts[0], nullptr);
        if (seq.type != "SEQUENCE") error(2289, "ORA-02289: sequence does not exist", parts[0]);
        // another user's sequence takes the SELECT privilege on it (or SELECT ANY SEQUENCE)
        if (seq.owner != "PUBLIC" &&
            !hasObjectPrivilege(s, seq.owner, seq.name, "SELECT", "SELECT ANY SEQUENCE"))
            error(2289, "ORA-02289: sequence does not exist", parts[0]);
        return std::string(last.text == "NEXTVAL" ? "zv_nextval(" : "zv_currval(") + quoteLiteral(seq.owner) +
               ", " + quoteLiteral(seq.name) + ")";
    }
    if (parts.size() == 1 && last.kind == Token::Ident) {
        const std::string& w = last.text;
        if (std::string h; hierarchyName(parts[0], h)) return h;
        if (w == "SYSDATE" || w == "CURRENT_DATE") return "zv_sysdate()";
        if (w == "SYSTIMESTAMP" || w == "CURRENT_TIMESTAMP" || w == "LOCALTIMESTAMP")
            return "zv_systimestamp()";
        if (w == "USER") return "zv_session_user()";
        if (w == "UID") return "zv_uid()";
        if (w == "ROWNUM") return "row_number() OVER ()";
        if (w == "ROWID") return "ROWID";
        if (w == "LEVEL") {
            if (!levelRows_)
                error(1788, "ORA-01788: CONNECT BY clause required in this query block", parts[0]);
            return "\"LEVEL\"";
        }
        if (w == "TRUE") return "1";
        if (w == "FALSE") return "0";
    }
    // a stored function called without parentheses: F, PACKAGE.F (a column of that name wins)
    if (last.kind == Token::Ident && parts.size() <= 2) {
        auto has = [&](const std::string& o, const std::string& n, const char* type) {
            return !dictionaryRows(s, "SELECT 1 FROM \"SYS.OBJ$\" WHERE OWNER=?1 AND NAME=?2 AND TYPE=?3",
                                   {Value::text(o), Value::text(n), Value::text(type)})
                        .empty();
        };
        std::string unit;
        bool column = false;
        if (parts.size() == 1 && has(s.schema, last.text, "FUNCTION")) {
            unit = last.text;
            for (const Scope* scope : scopes_)
                for (const FromItem& item : scope->items)
                    column =
                        column || item.ref.type.empty() ||
                        !dictionaryRows(s,
                                        "SELECT 1 FROM \"SYS.COL$\" WHERE OWNER=?1 AND TABLE_NAME=?2 AND "
                                        "COLUMN_NAME=?3",
                                        {Value::text(item.ref.owner), Value::text(item.ref.name),
                                         Value::text(last.text)})
                             .empty();
        } else if (parts.size() == 2 && has(s.schema, nameOf(parts[0]), "PACKAGE BODY")) {
            unit = nameOf(parts[0]);
            for (const Scope* scope : scopes_)
                for (const FromItem& item : scope->items)
                    column = column || item.alias == unit;
        }
        if (!unit.empty() && !column) return storedCall(s.schema, unit, last.text, {});
    }
    std::string out;
    size_t from = parts.size() >= 3 ? parts.size() - 2 : 0;
    for (size_t k = from; k < parts.size(); ++k) {
        if (!out.empty()) out += ".";
        const Token& p = t[parts[k]];
        if (k == parts.size() - 1 && p.kind == Token::Ident && p.text == "ROWID")
            out += "ROWID";
        else
            out += quoteIdent(nameOf(parts[k]));
    }
    return out;
}

std::string Translator::storedCall(const std::string& owner, const std::string& unit, const std::string& name,
                                   const std::string& args) const
{
    if (storedCallError == 904) throw OraError(904, "ORA-00904: \"" + name + "\": invalid identifier");
    if (storedCallError == 25007)
        throw OraError(25007, "ORA-25007: functions or methods not allowed in WHEN clause");
    if (storedCallError)
        throw OraError(4044, "ORA-04044: procedure, function, package, or type is not allowed here");
    std::string call = viewOwner.empty() ? "zv_call(" : "zv_call_as(" + quoteLiteral(viewOwner) + ", ";
    return call + quoteLiteral(owner) + ", " + quoteLiteral(unit) + ", " + quoteLiteral(name) +
           (args.empty() ? "" : ", " + args) + ")";
}

// A call of a stored function (standalone or of a package), or false when the name is none.
// Kept apart from the common path, as is every special form below: the translation recurses
// once per nested call, so the frame of the common path is what the nesting limit pays for.
[[gnu::noinline]] bool Translator::storedFunctionCall(const std::vector<size_t>& parts, size_t& i,
                                                      std::string& out)
{
    const size_t open = i;
    const size_t close = match_[open];
    const std::string& fn = t[parts.back()].text;
    // a stored function, standalone or of a package
    {
        std::string owner = s.schema, unit, name;
        auto has = [&](const std::string& o, const std::string& n, const char* type) {
            return !dictionaryRows(s, "SELECT 1 FROM \"SYS.OBJ$\" WHERE OWNER=?1 AND NAME=?2 AND TYPE=?3",
                                   {Value::text(o), Value::text(n), Value::text(type)})
                        .empty();
        };
        if (parts.size() == 1 && has(s.schema, fn, "FUNCTION"))
            unit = name = fn;
        else if (parts.size() == 2 && has(nameOf(parts[0]), fn, "FUNCTION")) {
            owner = nameOf(parts[0]);
            unit = name = fn;
        } else if (parts.size() == 2 && has(s.schema, nameOf(parts[0]), "PACKAGE BODY")) {
            unit = nameOf(parts[0]);
            name = fn;
        } else if (parts.size() == 3 && has(nameOf(parts[0]), nameOf(parts[1]), "PACKAGE BODY")) {
            owner = nameOf(parts[0]);
            unit = nameOf(parts[1]);
            name = fn;
        }
        if (!unit.empty()) {
            // named arguments (name => value) go as pairs after a marker, positional ones
            // before them with an empty name
            const auto pieces =
                open + 1 < close ? splitTop(open + 1, close, ",") : std::vector<std::pair<size_t, size_t>>();
            bool named = false;
            for (auto [y, x] : pieces)
                named = named || (x > y + 1 && t[y + 1].is("=>"));
            std::string args;
            if (named) {
                args = "'" + std::string(namedCallMarker) + "'";
                for (auto [y, x] : pieces) {
                    const bool isNamed = x > y + 1 && t[y + 1].is("=>");
                    args += ", " + quoteLiteral(isNamed ? nameOf(y) : std::string()) + ", " +
                            expr(isNamed ? y + 2 : y, x);
                }
            } else
                args = expr(open + 1, close);
            i = close + 1;
            out = storedCall(owner, unit, name, args);
            return true;
        }
    }
    return false;
}

// The functions with a syntax of their own (CAST, EXTRACT, TRIM, DECODE, LISTAGG) and the
// package functions SQL may call; false for a common function.
[[gnu::noinline]] bool Translator::specialFunctionCall(const std::vector<size_t>& parts, size_t& i, size_t e,
                                                       std::string& out)
{
    const size_t open = i;
    const size_t close = match_[open];
    const std::string& fn = t[parts.back()].text;
    // DBMS_LOB.GETLENGTH in SQL: characters of a CLOB, bytes of a BLOB
    if ((parts.size() == 2 || (parts.size() == 3 && nameOf(parts[0]) == "SYS")) &&
        nameOf(parts[parts.size() - 2]) == "DBMS_LOB" && fn == "GETLENGTH") {
        std::string args = expr(open + 1, close);
        i = close + 1;
        {
            out = "zv_lob_length(" + args + ")";
            return true;
        }
    }
    // TRANSLATE(text USING CHAR_CS | NCHAR_CS): both character sets are UTF-8, so the text
    // stays as it is
    if (parts.size() == 1 && fn == "TRANSLATE") {
        const size_t using_ = findTop(open + 1, close, "USING");
        if (using_ < close) {
            if (using_ == open + 1) error(936, "ORA-00936: missing expression", using_);
            if (using_ + 2 != close || !(t[using_ + 1].is("CHAR_CS") || t[using_ + 1].is("NCHAR_CS")))
                error(905, "ORA-00905: missing keyword", using_ + 1);
            out = "(" + expr(open + 1, using_) + ")";
            i = close + 1;
            return true;
        }
    }
    // DUMP(value [, format [, start [, length]]]): the value's type code goes along, as the
    // stored value does not tell a DATE from a text
    if (parts.size() == 1 && fn == "DUMP") {
        auto args = splitTop(open + 1, close, ",");
        if (args.empty() || args[0].first >= args[0].second)
            error(938, "ORA-00938: not enough arguments for function", open);
        if (args.size() > 4) error(939, "ORA-00939: too many arguments for function", open);
        int code = 0;
        switch (hintOf(args[0].first, args[0].second)) {
        case TypeHint::Number:
            code = 2;
            break;
        case TypeHint::Date:
            code = 12;
            break;
        case TypeHint::Timestamp:
            code = 180;
            break;
        case TypeHint::Text:
            code = args[0].second == args[0].first + 1 && t[args[0].first].kind == Token::String ? 96 : 1;
            break;
        case TypeHint::Clob:
            error(932, "ORA-00932: inconsistent datatypes: expected - got CLOB", args[0].first);
        case TypeHint::Blob:
            error(932, "ORA-00932: inconsistent datatypes: expected - got BLOB", args[0].first);
        default:
            break;
        }
        std::string call = "zv_dump(" + expr(args[0].first, args[0].second) + ", " + std::to_string(code);
        for (size_t k = 1; k < 4; ++k)
            call += ", " + (k < args.size() ? expr(args[k].first, args[k].second) : std::string("NULL"));
        out = call + ")";
        i = close + 1;
        return true;
    }
    // DBMS_LOB.GETCHUNKSIZE in SQL: the data a chunk of an 8 KB block holds
    if ((parts.size() == 2 || (parts.size() == 3 && nameOf(parts[0]) == "SYS")) &&
        nameOf(parts[parts.size() - 2]) == "DBMS_LOB" && fn == "GETCHUNKSIZE") {
        auto args = splitTop(open + 1, close, ",");
        if (args.size() != 1 || args[0].first >= args[0].second)
            error(909, "ORA-00909: invalid number of arguments", open);
        out = "(CASE WHEN (" + expr(args[0].first, args[0].second) + ") IS NULL THEN NULL ELSE 8132 END)";
        i = close + 1;
        return true;
    }
    // UTL_RAW's common functions
    if ((parts.size() == 2 || (parts.size() == 3 && nameOf(parts[0]) == "SYS")) &&
        nameOf(parts[parts.size() - 2]) == "UTL_RAW" &&
        (fn == "CAST_TO_RAW" || fn == "CAST_TO_VARCHAR2" || fn == "LENGTH" || fn == "SUBSTR" ||
         fn == "CONCAT")) {
        std::string args = expr(open + 1, close);
        i = close + 1;
        std::string lower = fn;
        for (char& c : lower)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        {
            out = "zv_utl_raw_" + lower + "(" + args + ")";
            return true;
        }
    }
    if (parts.size() > 1) {
        std::string full;
        for (size_t p : parts)
            full += (full.empty() ? "" : ".") + nameOf(p);
        error(904, "ORA-00904: \"" + full + "\": invalid identifier", parts[0]);
    }
    i = close + 1;
    if (fn == "CAST") {
        size_t as = findTop(open + 1, close, "AS");
        if (as == close) error(905, "ORA-00905: missing keyword", close);
        std::string type = t[as + 1].text;
        std::string target = "TEXT";
        // NUMBER(p[,s]) / DECIMAL(p[,s]) round to the scale and refuse a value past the precision
        // (ORA-01438), INTEGER is NUMBER(38,0)
        bool decimal = type == "NUMBER" || type == "DECIMAL" || type == "NUMERIC" || type == "DEC";
        if ((decimal && t[as + 2].is("(")) || type == "INTEGER" || type == "INT" || type == "SMALLINT") {
            std::string p = "38", sc = "0";
            if (decimal) {
                size_t m = match_[as + 2];
                auto args = splitTop(as + 3, m, ",");
                auto number = [&](std::pair<size_t, size_t> a) {
                    bool minus = a.first < a.second && t[a.first].is("-");
                    size_t at = a.first + (minus ? 1 : 0);
                    if (a.second != at + 1 || t[at].kind != Token::Number ||
                        t[at].text.find_first_not_of("0123456789") != std::string::npos)
                        error(2017, "ORA-02017: integer value required", a.first);
                    return (minus ? "-" : "") + t[at].text;
                };
                if (t[as + 3].is("*")) // NUMBER(*, s)
                    p = "38";
                else
                    p = number(args[0]);
                sc = args.size() > 1 ? number(args[1]) : "0";
                int pv = std::atoi(p.c_str());
                if (pv < 1 || pv > 38)
                    error(1727, "ORA-01727: numeric precision specifier is out of range (1 to 38)", as + 3);
            }
            {
                out = "zv_store_number(zv_num(" + expr(open + 1, as) + "), " + p + ", " + sc + ")";
                return true;
            }
        }
        if (type == "NUMBER" || type == "INTEGER" || type == "INT" || type == "FLOAT" || type == "DECIMAL")
            target = "NUMERIC";
        if (type == "DATE") {
            out = "zv_cast_date(" + expr(open + 1, as) + ")";
            return true;
        }
        if (type == "TIMESTAMP") {
            out = "zv_to_timestamp(" + expr(open + 1, as) + ")";
            return true;
        }
        {
            out = "CAST(" + expr(open + 1, as) + " AS " + target + ")";
            return true;
        }
    }
    if (fn == "EXTRACT") {
        size_t from = findTop(open + 1, close, "FROM");
        if (from == close) error(905, "ORA-00905: missing keyword", close);
        {
            out = "zv_extract(" + quoteLiteral(t[open + 1].text) + ", " + expr(from + 1, close) + ")";
            return true;
        }
    }
    if (fn == "TRIM") {
        size_t from = findTop(open + 1, close, "FROM");
        if (from < close) {
            size_t k = open + 1;
            std::string mode = "BOTH";
            if (t[k].is("LEADING") || t[k].is("TRAILING") || t[k].is("BOTH")) mode = t[k++].text;
            std::string set = k < from ? expr(k, from) : "' '";
            std::string src = expr(from + 1, close);
            const char* f = mode == "LEADING" ? "ltrim(" : mode == "TRAILING" ? "rtrim(" : "trim(";
            {
                out = f + src + ", " + set + ")";
                return true;
            }
        }
    }
    if (fn == "DECODE") {
        // as CASE, so that only the chosen result is evaluated (a division by zero in a
        // result not taken raises nothing); decode() still does the NULL-matching compare
        auto args = splitTop(open + 1, close, ",");
        if (args.size() < 3) error(938, "ORA-00938: not enough arguments for function", open);
        const std::string subject = expr(args[0].first, args[0].second);
        std::string call = "(CASE";
        size_t k = 1;
        for (; k + 1 < args.size(); k += 2)
            call += " WHEN decode(" + subject + ", " + expr(args[k].first, args[k].second) +
                    ", 1) = 1 THEN " + expr(args[k + 1].first, args[k + 1].second);
        if (k < args.size()) call += " ELSE " + expr(args[k].first, args[k].second);
        {
            out = call + " END)";
            return true;
        }
    }
    if (fn == "LISTAGG") {
        // LISTAGG(value [, delimiter]) WITHIN GROUP (ORDER BY key [ASC|DESC], ...): from version 11
        if (s.database->major < 11) error(904, "ORA-00904: \"LISTAGG\": invalid identifier", parts[0]);
        if (size_t on = findTop(open + 1, close, "ON"); on < close)
            error(907, "ORA-00907: missing right parenthesis", on); // ON OVERFLOW came later
        auto args = splitTop(open + 1, close, ",");
        if (args.empty() || args.size() > 2 || args[0].first >= args[0].second)
            error(938, "ORA-00938: not enough arguments for function", open);
        std::string call = "zv_listagg(" + expr(args[0].first, args[0].second) + ", " +
                           (args.size() > 1 ? expr(args[1].first, args[1].second) : std::string("NULL"));
        if (!(i < e && t[i].is("WITHIN") && t[i + 1].is("GROUP") && t[i + 2].is("(") &&
              t[i + 3].is("ORDER") && t[i + 4].is("BY")))
            error(2000, "ORA-02000: missing WITHIN keyword", i);
        const size_t m = match_[i + 2];
        for (auto [kb, ke] : splitTop(i + 5, m, ",")) {
            bool desc = false;
            if (ke > kb + 2 && t[ke - 2].is("NULLS"))
                ke -= 2; // NULLS FIRST|LAST: Oracle's default order kept
            if (ke > kb + 1 && (t[ke - 1].is("ASC") || t[ke - 1].is("DESC"))) desc = t[--ke].is("DESC");
            call += ", " + expr(kb, ke) + (desc ? ", 1" : ", 0");
        }
        i = m + 1;
        if (i < e && t[i].is("OVER")) error(3001, "ORA-03001: unimplemented feature: LISTAGG OVER", i);
        {
            out = call + ")";
            return true;
        }
    }
    if (fn == "CURSOR" || fn == "GROUPING" || fn == "GROUPING_ID" || fn == "ROLLUP" || fn == "CUBE")
        error(3001, "ORA-03001: unimplemented feature: " + fn + (fn == "CURSOR" ? " expression" : ""),
              parts[0]);
    return false;
}

namespace {

// The Oracle functions the server answers under a name of its own.
[[gnu::noinline]] const std::map<std::string, std::string>& renamedFunctions()
{
    static const std::map<std::string, std::string> rename = {
        {"NVL", "zv_nvl"},           {"TRUNC", "zv_trunc"},     {"ROUND", "zv_round"},
        {"SUBSTR", "zv_substr"},     {"SUBSTRB", "zv_substr"},  {"INSTR", "zv_instr"},
        {"REPLACE", "zv_replace"},   {"CEIL", "zv_ceil"},       {"FLOOR", "zv_floor"},
        {"LENGTHB", "zv_lengthb"},   {"CONCAT", "zv_concat"},   {"MOD", "zv_mod"},
        {"GREATEST", "zv_greatest"}, {"LEAST", "zv_least"},     {"CHR", "zv_chr"},
        {"ASCII", "zv_ascii"},       {"TO_CLOB", "zv_to_clob"}, {"TO_NCLOB", "zv_to_clob"},
        {"SUM", "zv_sum"},           {"AVG", "zv_avg"},         {"POWER", "zv_power"},
        {"ABS", "zv_abs"},           {"SIGN", "zv_sign"}};
    return rename;
}

// The Oracle functions SQLite answers under their own names (the server's and SQLite's
// built-in ones that Oracle has too). Any other name is no function: SQLite's own ones
// (sqlite_version, load_extension, fts3_tokenizer, ...) never see a client's call.
[[gnu::noinline]] const std::set<std::string>& oracleFunctionNames()
{
    static const std::set<std::string> oracleFunctions = {"ACOS",
                                                          "ADD_MONTHS",
                                                          "ASIN",
                                                          "ATAN",
                                                          "ATAN2",
                                                          "BFILENAME",
                                                          "BITAND",
                                                          "COALESCE",
                                                          "COS",
                                                          "COSH",
                                                          "COUNT",
                                                          "CUME_DIST",
                                                          "DENSE_RANK",
                                                          "EMPTY_BLOB",
                                                          "EMPTY_CLOB",
                                                          "EXP",
                                                          "FIRST_VALUE",
                                                          "FROM_TZ",
                                                          "HEXTORAW",
                                                          "INITCAP",
                                                          "LAG",
                                                          "LAST_DAY",
                                                          "LAST_VALUE",
                                                          "LEAD",
                                                          "LENGTH",
                                                          "LN",
                                                          "LOG",
                                                          "LOWER",
                                                          "LPAD",
                                                          "LTRIM",
                                                          "MAX",
                                                          "MIN",
                                                          "MONTHS_BETWEEN",
                                                          "NTH_VALUE",
                                                          "NTILE",
                                                          "NULLIF",
                                                          "NUMTODSINTERVAL",
                                                          "NUMTOYMINTERVAL",
                                                          "NVL2",
                                                          "PERCENT_RANK",
                                                          "RANK",
                                                          "RAWTOHEX",
                                                          "REGEXP_COUNT",
                                                          "REGEXP_INSTR",
                                                          "REGEXP_LIKE",
                                                          "REGEXP_REPLACE",
                                                          "REGEXP_SUBSTR",
                                                          "ROW_NUMBER",
                                                          "RPAD",
                                                          "RTRIM",
                                                          "SIN",
                                                          "SINH",
                                                          "SQRT",
                                                          "STDDEV",
                                                          "SYS_CONTEXT",
                                                          "TAN",
                                                          "TANH",
                                                          "TO_BINARY_DOUBLE",
                                                          "TO_BINARY_FLOAT",
                                                          "TO_BLOB",
                                                          "TO_CHAR",
                                                          "TO_DATE",
                                                          "TO_DSINTERVAL",
                                                          "TO_NUMBER",
                                                          "TO_TIMESTAMP",
                                                          "TO_TIMESTAMP_TZ",
                                                          "TO_YMINTERVAL",
                                                          "TRANSLATE",
                                                          "TRIM",
                                                          "UNISTR",
                                                          "UPPER",
                                                          "USERENV",
                                                          "VARIANCE",
                                                          "VSIZE"};
    return oracleFunctions;
}

} // namespace

std::string Translator::functionCall(const std::vector<size_t>& parts, size_t& i, size_t e, bool storedOnly)
{
    const size_t open = i;
    const size_t close = match_[open];
    const std::string& fn = t[parts.back()].text;
    if (parts.size() == 1 && t[parts[0]].kind == Token::Ident && fn == "SYS_CONNECT_BY_PATH")
        return hierarchyPath(parts[0], i);
    {
        std::string out;
        if (storedFunctionCall(parts, i, out)) return out;
    }
    if (storedOnly) return std::string();
    {
        std::string out;
        if (specialFunctionCall(parts, i, e, out)) return out;
    }
    std::string args;
    i = close + 1;
    std::string name = fn;
    const auto& rename = renamedFunctions();
    const auto& oracleFunctions = oracleFunctionNames();
    auto r = rename.find(fn);
    if (r != rename.end())
        name = r->second;
    else if (t[parts.back()].kind != Token::Ident || !oracleFunctions.count(fn))
        error(904, "ORA-00904: \"" + fn + "\": invalid identifier", parts.back());
    if (fn == "COUNT" || fn == "SUM" || fn == "AVG" || fn == "MIN" || fn == "MAX") {
        args = expr(open + 1, close);
    } else if (t[open + 1].is("SELECT")) {
        args = query(open + 1, close, false);
    } else
        args = expr(open + 1, close);
    std::string out = name + "(" + args + ")";
    if (i < e && t[i].is("OVER")) {
        if (!t[i + 1].is("(")) error(906, "ORA-00906: missing left parenthesis", i + 1);
        size_t m = match_[i + 1];
        bool saved = inWindow_;
        inWindow_ = true;
        std::string window;
        size_t ob = findTop(i + 2, m, "ORDER");
        if (ob < m)
            window = expr(i + 2, ob) + " ORDER BY " + orderBy(ob + 2, m);
        else
            window = expr(i + 2, m);
        inWindow_ = saved;
        out += " OVER (" + window + ")";
        i = m + 1;
    }
    return out;
}

// ---------------------------------------------------------------- describe

std::string expressionType(const Translator& tr, const std::string& column)
{
    if (auto exact = tr.exactTypes.find(column); exact != tr.exactTypes.end() && !exact->second.empty())
        return exact->second;
    auto hint = tr.hints.find(column);
    switch (hint == tr.hints.end() ? TypeHint::Unknown : hint->second) {
    case TypeHint::Number:
        return "NUMBER";
    case TypeHint::Date:
        return "DATE";
    case TypeHint::Timestamp:
        return "TIMESTAMP(6)";
    case TypeHint::Clob:
        return "CLOB";
    case TypeHint::Blob:
        return "BLOB";
    case TypeHint::Rowid:
        return "ROWID";
    default:
        return {};
    }
}

ColumnInfo describeDeclType(const std::string& declIn)
{
    ColumnInfo c;
    std::string decl = upperAscii(declIn);
    std::string base = decl.substr(0, decl.find('('));
    while (!base.empty() && base.back() == ' ')
        base.pop_back();
    int a = 0, b = 0;
    bool hasA = false, hasB = false;
    size_t p = decl.find('(');
    if (p != std::string::npos) {
        a = std::atoi(decl.c_str() + p + 1);
        hasA = true;
        size_t comma = decl.find(',', p);
        if (comma != std::string::npos) {
            b = std::atoi(decl.c_str() + comma + 1);
            hasB = true;
        }
    }
    if (base == "VARCHAR2" || base == "VARCHAR" || base == "NVARCHAR2") {
        c.dataType = dtVarchar2;
        c.charSize = uint16_t(hasA ? a : 4000);
        c.dataSize = c.charSize;
        if (base == "NVARCHAR2") c.charsetForm = 2;
    } else if (base == "CHAR" || base == "NCHAR") {
        c.dataType = dtChar;
        c.charSize = uint16_t(hasA ? a : 1);
        c.dataSize = c.charSize;
        if (base == "NCHAR") c.charsetForm = 2;
    } else if (base == "NUMBER" || base == "NUMERIC" || base == "DECIMAL") {
        c.dataType = dtNumber;
        c.dataSize = 22;
        c.precision = int16_t(hasA ? a : 0);
        c.scale = int8_t(hasB ? b : 0);
    } else if (base == "INTEGER" || base == "INT" || base == "SMALLINT") {
        c.dataType = dtNumber;
        c.dataSize = 22;
        c.precision = 38;
    } else if (base == "FLOAT") {
        c.dataType = dtNumber;
        c.dataSize = 22;
        c.precision = int16_t(hasA ? a : 126);
        c.scale = -127;
    } else if (base == "DATE") {
        c.dataType = dtDate;
        c.dataSize = 7;
    } else if (base.rfind("TIMESTAMP", 0) == 0) {
        c.dataType = base == "TIMESTAMP_TZ"    ? dtTimestampTz
                     : base == "TIMESTAMP_LTZ" ? dtTimestampLtz
                                               : dtTimestamp;
        c.dataSize = c.dataType == dtTimestampTz ? 13 : 11;
        c.scale = int8_t(hasA ? a : 6);
    } else if (base == "YEAR_TO_MONTH") {
        c.dataType = dtIntervalYm;
        c.dataSize = 5;
        c.precision = int16_t(hasA ? a : 2); // the leading field's digits
    } else if (base == "DAY_TO_SECOND") {
        c.dataType = dtIntervalDs;
        c.dataSize = 11;
        c.precision = int16_t(hasA ? a : 2);
        c.scale = int8_t(hasB ? b : 6); // digits of the fraction of a second
    } else if (base == "LONGTEXT" || base == "LONG") {
        c.dataType = dtLong;
        c.dataSize = 0;
    } else if (base == "LONG RAW") {
        c.dataType = dtLongRaw;
    } else if (base == "RAW") {
        c.dataType = dtRaw;
        c.dataSize = uint32_t(hasA ? a : 2000);
    } else if (base == "CLOB" || base == "NCLOB") {
        c.dataType = dtClob;
        c.dataSize = 4000;
        if (base == "NCLOB") c.charsetForm = 2;
    } else if (base == "BLOB") {
        c.dataType = dtBlob;
        c.dataSize = 4000;
    } else if (base == "BFILE") {
        c.dataType = dtBfile;
        c.dataSize = 530;
    } else if (base == "ROWID" || base == "UROWID") {
        c.dataType = dtRowid;
        c.dataSize = 18;
    } else if (base == "BINARY_FLOAT") {
        c.dataType = dtBinaryFloat;
        c.dataSize = 4;
    } else if (base == "BINARY_DOUBLE") {
        c.dataType = dtBinaryDouble;
        c.dataSize = 8;
    } else {
        c.dataType = dtVarchar2;
        c.dataSize = 4000;
        c.charSize = 4000;
    }
    return c;
}

} // namespace zelvar::embedded
