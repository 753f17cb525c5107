#include "embedded/sql/Translator.h"

#include "embedded/plsql/Triggers.h"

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

} // namespace zelvar::embedded
