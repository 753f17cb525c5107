// Hierarchical queries: START WITH / CONNECT BY [NOCYCLE] with PRIOR, LEVEL, CONNECT_BY_ROOT,
// SYS_CONNECT_BY_PATH, CONNECT_BY_ISLEAF, CONNECT_BY_ISCYCLE and ORDER SIBLINGS BY, as a
// recursive common table expression.
//
// The rows of the FROM clause, joined by its join conditions, are numbered once ("ZV$J": each
// item's columns renamed, numbered in the order of ORDER SIBLINGS BY). The hierarchy ("ZV$H")
// holds for each of its rows the number of its joined row, its LEVEL, a path of the numbers from
// its root (fixed-width, so that the path orders the rows depth first with siblings in their
// order), the values of the PRIOR expressions for its children to compare with, the keys of its
// ancestors (to find a loop) and the values CONNECT_BY_ROOT and SYS_CONNECT_BY_PATH carry down.
// Each part of the query reads a row under the query's own aliases through subqueries of
// "ZV$J" that give each FROM item's columns back their names, so that the query's expressions
// translate as they do anywhere else; only the hierarchy's own words are hooked.

#include "embedded/sql/Translator.h"

#include <sqlite3.h>

#include <algorithm>
#include <set>

namespace zelvar::embedded {

struct Translator::Hierarchy {
    enum class Mode { Start, Connect, Row, Final };
    Mode mode = Mode::Final;
    std::string level; // LEVEL where the current part is translated
    bool nocycle = false;
    bool usesLeaf = false, usesCycle = false;
    std::vector<std::string> aliases;              // per FROM item
    std::vector<std::vector<std::string>> columns; // per FROM item
    std::vector<std::string> prior;                // PRIOR operands of the CONNECT BY condition
    std::vector<std::pair<size_t, size_t>> roots;  // CONNECT_BY_ROOT operands (tokens)
    struct Path {
        size_t xb, xe, sb, se; // the value's and the separator's tokens
    };
    std::vector<Path> paths;
    std::vector<std::string> priorSelect; // PRIOR operands of the other parts (final mode)

    // The FROM items of a row of "ZV$J" under the query's aliases, and the condition that keeps
    // them on one row (on the row numbered `key` when given).
    std::string rows() const
    {
        std::string out;
        for (size_t k = 0; k < aliases.size(); ++k) {
            if (k) out += ", ";
            out += "(SELECT \"ZV$N\"";
            for (size_t c = 0; c < columns[k].size(); ++c)
                out += ", " + column(k, c) + " AS " + quoteIdent(columns[k][c]);
            out += " FROM \"ZV$J\") AS " + quoteIdent(aliases[k]);
        }
        return out;
    }
    std::string sameRow(const std::string& key) const
    {
        std::string out;
        for (size_t k = 0; k < aliases.size(); ++k) {
            std::string left = quoteIdent(aliases[k]) + ".\"ZV$N\"";
            if (!key.empty())
                out += (out.empty() ? "" : " AND ") + left + " = " + key;
            else if (k > 0)
                out += (out.empty() ? "" : " AND ") + left + " = " + quoteIdent(aliases[0]) + ".\"ZV$N\"";
        }
        return out;
    }
    static std::string column(size_t item, size_t c)
    {
        return "\"ZV$" + std::to_string(item) + "$" + std::to_string(c) + "\"";
    }
    std::string number() const { return quoteIdent(aliases[0]) + ".\"ZV$N\""; }
    // The key of the current row that a loop repeats: the values of the PRIOR expressions.
    std::string key() const
    {
        std::string out;
        for (const std::string& p : prior)
            out += (out.empty() ? "" : " || ',' || ") + std::string("quote(") + p + ")";
        return "hex(" + out + ")";
    }
};

std::vector<std::string> Translator::itemColumns(const FromItem& item, size_t at)
{
    std::string sql;
    for (const std::string& cte : cteTexts_)
        sql += (sql.empty() ? "WITH RECURSIVE " : ", ") + cte;
    sql += (sql.empty() ? "" : " ") + std::string("SELECT * FROM ") + item.text;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(s.db, sql.c_str(), int(sql.size()), &st, nullptr) != SQLITE_OK || !st) {
        sqlite3_finalize(st);
        error(3001, "ORA-03001: unimplemented feature: this FROM item in a hierarchical query", at);
    }
    std::vector<std::string> out;
    for (int c = 0; c < sqlite3_column_count(st); ++c)
        out.emplace_back(sqlite3_column_name(st, c) ? sqlite3_column_name(st, c) : "");
    sqlite3_finalize(st);
    return out;
}

std::string Translator::hierarchicalSelect(size_t b, size_t e, const Clauses& c, Scope& scope,
                                           const std::string& joins,
                                           const std::vector<std::pair<size_t, size_t>>& conj,
                                           std::string* limit)
{
    auto endOf = [&](size_t from) {
        size_t r = e;
        for (size_t x : {c.from, c.where, c.group, c.having, c.order, c.connect, c.start})
            if (x > from && x < r) r = x;
        return r;
    };
    if (c.connect == e) error(905, "ORA-00905: missing keyword", c.start);
    if (!t[c.connect + 1].is("BY")) error(924, "ORA-00924: missing BY keyword", c.connect + 1);
    Hierarchy h;
    size_t cb = c.connect + 2;
    if (t[cb].is("NOCYCLE")) {
        h.nocycle = true;
        ++cb;
    }
    const size_t ce = endOf(c.connect);
    if (cb >= ce) error(936, "ORA-00936: missing expression", cb);
    const size_t sb = c.start + 2, se = c.start < e ? endOf(c.start) : e;
    if (c.start < e && sb >= se) error(936, "ORA-00936: missing expression", sb);
    const bool siblings = c.order < e && t[c.order + 1].is("SIBLINGS");
    if (c.order < e && !t[c.order + (siblings ? 2 : 1)].is("BY"))
        error(924, "ORA-00924: missing BY keyword", c.order + (siblings ? 2 : 1));

    for (size_t k = 0; k < scope.items.size(); ++k) {
        const FromItem& item = scope.items[k];
        h.aliases.push_back(item.alias.empty() ? "ZV$V" + std::to_string(k) : item.alias);
        h.columns.push_back(itemColumns(item, item.b));
    }

    // Conditions of WHERE that name two FROM items join them before the hierarchy is built;
    // the others choose among its rows.
    std::vector<std::string> joinTerms;
    std::vector<std::pair<size_t, size_t>> after;
    for (auto [xb, xe] : conj) {
        std::set<size_t> items;
        for (size_t k = xb; k < xe; ++k) {
            if (t[k].is("(") && (t[k + 1].is("SELECT") || t[k + 1].is("WITH"))) {
                k = match_[k];
                continue;
            }
            if (!t[k].isName() || (k > xb && t[k - 1].is(".")) || t[k + 1].is("(")) continue;
            const std::string name = nameOf(k);
            for (size_t n = 0; n < h.aliases.size(); ++n) {
                if (t[k + 1].is(".")) {
                    if (h.aliases[n] == name) items.insert(n);
                } else if (std::find(h.columns[n].begin(), h.columns[n].end(), name) != h.columns[n].end())
                    items.insert(n);
            }
        }
        if (items.size() >= 2)
            joinTerms.push_back("(" + expr(xb, xe) + ")");
        else
            after.emplace_back(xb, xe);
    }

    // the joined rows, numbered in the siblings' order
    std::string j = "\"ZV$J\" AS MATERIALIZED (SELECT row_number() OVER (";
    if (siblings) j += "ORDER BY " + orderBy(c.order + 3, endOf(c.order));
    j += ") AS \"ZV$N\"";
    for (size_t k = 0; k < h.aliases.size(); ++k)
        for (size_t n = 0; n < h.columns[k].size(); ++n)
            j += ", " + (scope.items[k].alias.empty() ? std::string() : quoteIdent(h.aliases[k]) + ".") +
                 quoteIdent(h.columns[k][n]) + " AS " + Hierarchy::column(k, n);
    j += " FROM " + joins;
    if (!joinTerms.empty()) j += " WHERE " + balancedJoin(joinTerms, "AND");
    j += ")";

    hier_ = &h;
    // START WITH and CONNECT BY: the roots, and a parent's children
    h.mode = Hierarchy::Mode::Start;
    h.level = "1";
    const std::string start = c.start < e ? expr(sb, se) : std::string();
    h.mode = Hierarchy::Mode::Connect;
    h.level = "(\"ZV$P\".\"ZV$LVL\" + 1)";
    const std::string connect = expr(cb, ce);

    // the query's own parts read the hierarchy's rows
    h.mode = Hierarchy::Mode::Final;
    h.level = "\"ZV$H\".\"ZV$LVL\"";
    size_t listBegin = b + 1;
    std::string out = "SELECT ";
    const bool distinct = t[listBegin].is("DISTINCT") || t[listBegin].is("UNIQUE");
    if (distinct) {
        out += "DISTINCT ";
        ++listBegin;
    } else if (t[listBegin].is("ALL"))
        ++listBegin;
    const std::string list = selectList(listBegin, c.from, true);
    std::vector<std::string> whereTerms;
    for (auto [xb, xe] : after)
        whereTerms.push_back("(" + expr(xb, xe) + ")");
    std::string tail;
    if (c.group < e) {
        if (!t[c.group + 1].is("BY")) error(924, "ORA-00924: missing BY keyword", c.group + 1);
        tail += " GROUP BY " + expr(c.group + 2, endOf(c.group));
    }
    if (c.having < e) tail += " HAVING " + expr(c.having + 1, endOf(c.having));
    // (an aggregate with OVER keeps the rows)
    bool aggregates = false;
    for (size_t k = b + 1; k + 1 < c.from && !aggregates; ++k)
        aggregates = t[k + 1].is("(") && hasAggregate(k, k + 2) && !t[match_[k + 1] + 1].is("OVER");
    const bool grouped = c.group < e || distinct || aggregates;
    if (c.order < e && !siblings)
        tail +=
            " ORDER BY " + orderBy(c.order + 2, endOf(c.order)) + (grouped ? "" : ", \"ZV$H\".\"ZV$PATH\"");
    else if (!grouped)
        tail += " ORDER BY \"ZV$H\".\"ZV$PATH\"";
    if (h.usesCycle && !h.nocycle)
        error(30930, "ORA-30930: NOCYCLE keyword is required with CONNECT_BY_ISCYCLE pseudocolumn", b);

    // what each row of the hierarchy carries: the PRIOR values, the roots' values, the paths
    auto carried = [&](bool root) {
        h.mode = Hierarchy::Mode::Row;
        h.level = root ? "1" : "(\"ZV$P\".\"ZV$LVL\" + 1)";
        std::string out;
        for (const std::string& p : h.prior)
            out += ", " + p;
        for (size_t k = 0; k < h.roots.size(); ++k)
            out += ", " + (root ? expr(h.roots[k].first, h.roots[k].second)
                                : "\"ZV$P\".\"ZV$R" + std::to_string(k) + "\"");
        for (size_t k = 0; k < h.paths.size(); ++k) {
            const auto& p = h.paths[k];
            out += ", zv_concat(" + (root ? std::string() : "\"ZV$P\".\"ZV$S" + std::to_string(k) + "\", ") +
                   expr(p.sb, p.se) + ", " + expr(p.xb, p.xe) + ")";
        }
        return out;
    };
    std::string columns = "\"ZV$N\", \"ZV$LVL\", \"ZV$PATH\", \"ZV$PN\", \"ZV$ANC\", \"ZV$LOOP\", \"ZV$CYC\"";
    for (size_t k = 0; k < h.prior.size(); ++k)
        columns += ", \"ZV$P" + std::to_string(k) + "\"";
    for (size_t k = 0; k < h.roots.size(); ++k)
        columns += ", \"ZV$R" + std::to_string(k) + "\"";
    for (size_t k = 0; k < h.paths.size(); ++k)
        columns += ", \"ZV$S" + std::to_string(k) + "\"";

    // a child whose key an ancestor (or its parent) has closes a loop: ORA-01436, or with NOCYCLE
    // a row that marks its parent and goes no further
    const bool checksLoops = !h.prior.empty();
    const std::string key = checksLoops ? h.key() : std::string();
    const std::string loop =
        checksLoops ? "instr(\"ZV$P\".\"ZV$ANC\", '/' || " + key + " || '/') > 0" : std::string("0");
    const std::string rows = h.rows();
    const std::string row = h.sameRow({});
    const std::string number = h.number();
    const std::string rank = "printf('%010d', " + number + ")";
    std::string anchor = "SELECT " + number + ", 1, " + rank + ", NULL, " +
                         (checksLoops ? "'/' || " + key + " || '/'" : std::string("''")) + ", 0, NULL" +
                         carried(true) + " FROM " + rows;
    std::string anchorWhere = row;
    if (!start.empty()) anchorWhere += (anchorWhere.empty() ? "" : " AND ") + std::string("(") + start + ")";
    if (!anchorWhere.empty()) anchor += " WHERE " + anchorWhere;
    const std::string loopValue = h.nocycle ? "1" : "zv_connect_by_loop()";
    std::string step = "SELECT " + number + ", \"ZV$P\".\"ZV$LVL\" + 1, \"ZV$P\".\"ZV$PATH\" || " + rank +
                       ", \"ZV$P\".\"ZV$N\", " +
                       (checksLoops ? "\"ZV$P\".\"ZV$ANC\" || " + key + " || '/'" : std::string("''")) +
                       ", CASE WHEN " + loop + " THEN " + loopValue + " ELSE 0 END, CASE WHEN " + loop +
                       " THEN \"ZV$P\".\"ZV$PATH\" END" + carried(false) + " FROM \"ZV$H\" AS \"ZV$P\", " +
                       rows + " WHERE \"ZV$P\".\"ZV$LOOP\" = 0" + (row.empty() ? "" : " AND " + row) +
                       " AND (" + connect + ")";
    std::string tree = "\"ZV$T\" AS (SELECT *";
    if (h.usesLeaf)
        tree += ", CASE WHEN lead(\"ZV$LVL\") OVER (ORDER BY \"ZV$PATH\") > \"ZV$LVL\" THEN 0 ELSE 1 END AS "
                "\"ZV$LEAF\"";
    if (h.usesCycle)
        tree +=
            ", EXISTS (SELECT 1 FROM \"ZV$H\" AS \"ZV$M\" WHERE \"ZV$M\".\"ZV$CYC\" = \"ZV$H\".\"ZV$PATH\") "
            "AS \"ZV$ISCYCLE\"";
    tree += " FROM \"ZV$H\" WHERE \"ZV$LOOP\" = 0)";

    hier_ = nullptr;
    std::string where = h.sameRow("\"ZV$H\".\"ZV$N\"");
    if (!whereTerms.empty()) where += " AND " + balancedJoin(whereTerms, "AND");
    std::string chosen = "\"ZV$T\"";
    if (limit && !limit->empty() && (grouped || (c.order < e && !siblings))) {
        // ROWNUM counts the rows WHERE keeps in the tree's order, before they are grouped or sorted
        tree += ", \"ZV$W\" AS (SELECT \"ZV$H\".* FROM \"ZV$T\" AS \"ZV$H\", " + rows + " WHERE " + where +
                " ORDER BY \"ZV$H\".\"ZV$PATH\" LIMIT " + *limit + ")";
        chosen = "\"ZV$W\"";
        where = h.sameRow("\"ZV$H\".\"ZV$N\"");
        limit->clear();
    }
    return "SELECT * FROM (WITH RECURSIVE " + j + ", \"ZV$H\"(" + columns + ") AS (" + anchor +
           " UNION ALL " + step + "), " + tree + " " + out + list + " FROM " + chosen + " AS \"ZV$H\", " +
           rows + " WHERE " + where + tail + ")";
}

std::string Translator::hierarchyOperand(size_t& i, size_t e)
{
    const bool prior = t[i].text == "PRIOR";
    if (!hier_) error(1788, "ORA-01788: CONNECT BY clause required in this query block", i);
    const size_t at = i++;
    if (!operandStarts(i, e)) error(936, "ORA-00936: missing expression", i);
    Hierarchy& h = *hier_;
    const size_t xb = i;
    if (!prior) {
        if (h.mode != Hierarchy::Mode::Final)
            error(30007,
                  "ORA-30007: CONNECT BY ROOT operator is not supported in the START WITH or in the "
                  "CONNECT BY condition",
                  at);
        operand(i, e); // checked here, computed where the roots are
        h.roots.emplace_back(xb, i);
        return "\"ZV$H\".\"ZV$R" + std::to_string(h.roots.size() - 1) + "\"";
    }
    const Hierarchy::Mode mode = h.mode;
    if (mode == Hierarchy::Mode::Start || mode == Hierarchy::Mode::Row)
        error(976, "ORA-00976: Specified pseudocolumn or operator not allowed here.", at);
    if (mode == Hierarchy::Mode::Connect) {
        // the parent's value, kept in its row of the hierarchy
        const std::string x = operand(i, e);
        auto it = std::find(h.prior.begin(), h.prior.end(), x);
        const size_t n = size_t(it - h.prior.begin());
        if (it == h.prior.end()) h.prior.push_back(x);
        return "\"ZV$P\".\"ZV$P" + std::to_string(n) + "\"";
    }
    // elsewhere: the value on the parent's row (NULL for a root)
    const std::string level = h.level;
    h.mode = Hierarchy::Mode::Row;
    h.level = "(" + level + " - 1)";
    const std::string x = operand(i, e);
    h.mode = mode;
    h.level = level;
    const std::string parentRow = h.sameRow("\"ZV$H\".\"ZV$PN\"");
    return "(SELECT " + x + " FROM " + h.rows() + " WHERE " + parentRow + ")";
}

bool Translator::hierarchyName(size_t at, std::string& out)
{
    const std::string& w = t[at].text;
    const bool leaf = w == "CONNECT_BY_ISLEAF", cycle = w == "CONNECT_BY_ISCYCLE";
    if (!leaf && !cycle && w != "LEVEL" && w != "ROWNUM") return false;
    if (!hier_) {
        if (leaf || cycle) error(1788, "ORA-01788: CONNECT BY clause required in this query block", at);
        return false;
    }
    if (w == "LEVEL") {
        out = hier_->level;
        return true;
    }
    if (hier_->mode != Hierarchy::Mode::Final)
        error(976, "ORA-00976: Specified pseudocolumn or operator not allowed here.", at);
    if (w == "ROWNUM") // numbered as the rows come out of the hierarchy
        out = "row_number() OVER (ORDER BY \"ZV$H\".\"ZV$PATH\")";
    else if (leaf) {
        hier_->usesLeaf = true;
        out = "\"ZV$H\".\"ZV$LEAF\"";
    } else {
        hier_->usesCycle = true;
        out = "\"ZV$H\".\"ZV$ISCYCLE\"";
    }
    return true;
}

std::string Translator::hierarchyPath(size_t name, size_t& i)
{
    const size_t open = i, close = match_[open];
    if (!hier_) error(1788, "ORA-01788: CONNECT BY clause required in this query block", name);
    if (hier_->mode != Hierarchy::Mode::Final)
        error(30002, "ORA-30002: SYS_CONNECT_BY_PATH function is not allowed here", name);
    const auto args = splitTop(open + 1, close, ",");
    if (args.size() != 2 || args[0].first >= args[0].second || args[1].first >= args[1].second)
        error(909, "ORA-00909: invalid number of arguments", name);
    // checked here, computed where the paths are
    expr(args[0].first, args[0].second);
    expr(args[1].first, args[1].second);
    hier_->paths.push_back({args[0].first, args[0].second, args[1].first, args[1].second});
    i = close + 1;
    return "\"ZV$H\".\"ZV$S" + std::to_string(hier_->paths.size() - 1) + "\"";
}

bool Translator::hierarchyStar(const std::string* alias, std::string& out) const
{
    if (!hier_) return false;
    std::string list;
    for (size_t k = 0; k < hier_->aliases.size(); ++k) {
        if (alias && hier_->aliases[k] != *alias) continue;
        for (const std::string& c : hier_->columns[k])
            list += (list.empty() ? "" : ", ") + quoteIdent(hier_->aliases[k]) + "." + quoteIdent(c);
    }
    if (alias && list.empty()) error(904, "ORA-00904: \"" + *alias + "\": invalid identifier", 0);
    out += list;
    return true;
}

namespace {
void connectByLoop(sqlite3_context* ctx, int, sqlite3_value**)
{
    sqlite3_result_error(ctx, "ORA-01436: CONNECT BY loop in user data", -1);
}
} // namespace

void registerHierarchyFunctions(sqlite3* db)
{
    sqlite3_create_function_v2(db, "zv_connect_by_loop", 0, SQLITE_UTF8, nullptr, connectByLoop, nullptr,
                               nullptr, nullptr);
}

} // namespace zelvar::embedded
