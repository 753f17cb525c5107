// Queries: SELECT with its set operators, ORDER BY and ROWNUM limits, the select list, and the
// FROM clause with its joins and table references.

#include "embedded/sql/Translator.h"

#include "embedded/dictionary/Partitions.h"

#include <algorithm>
#include <set>

namespace zelvar::embedded {

namespace {

// Whether tokens [b, e) use what only a hierarchical query gives (PRIOR, CONNECT_BY_ROOT, ...).
bool usesHierarchy(const std::vector<Token>& t, size_t b, size_t e)
{
    // Keywords count only as unquoted identifiers, so a column quoted as "PRIOR" does not match.
    // LEVEL is left out of the list on purpose of the caller's test: a query that merely selects
    // LEVEL can still take the row generator path in selectCore, whose derived table has a LEVEL
    // column.
    for (size_t k = b; k < e; ++k)
        if (t[k].kind == Token::Ident &&
            (t[k].text == "PRIOR" || t[k].text == "NOCYCLE" || t[k].text == "SIBLINGS" ||
             t[k].text == "CONNECT_BY_ROOT" || t[k].text == "CONNECT_BY_ISLEAF" ||
             t[k].text == "CONNECT_BY_ISCYCLE" || t[k].text == "SYS_CONNECT_BY_PATH"))
            return true;
    return false;
}

} // namespace

// ---------------------------------------------------------------- queries

std::string Translator::query(size_t b, size_t e, bool top)
{
    Nest nest(*this, depth_, b);
    std::string out;
    // Each query pushes its own set of WITH names and pops it before returning. tableRef searches
    // the whole stack, so a subquery also sees the names of the queries around it.
    ctes_.emplace_back();
    const size_t ctesBefore = cteTexts_.size();
    if (t[b].is("WITH")) {
        out += "WITH ";
        size_t i = b + 1;
        for (;;) {
            if (!t[i].isName()) error(928, "ORA-00928: missing SELECT keyword", i);
            std::string name = nameOf(i);
            // The name goes in before the body is translated, so a recursive definition that
            // selects from itself is found by tableRef as a WITH name and not looked up in the
            // dictionary.
            ctes_.back().insert(name);
            // Marks where this definition begins in out, so that cteTexts_ receives just the name,
            // column list and body, without WITH or the separating comma.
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
        // From here on b is the first token after the WITH list, so the scans for FOR UPDATE and
        // for set operators do not run over the definitions again.
        b = i;
    }
    // FOR UPDATE at the end
    if (top) {
        // SQLite has no FOR UPDATE, so the clause is cut off by moving e back and survives only as
        // the flags. This has to come before selectCore, which reads forUpdate when it decides
        // whether DUAL may be replaced by constants.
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
    // Parentheses are jumped over through match_, so operators inside subqueries are left to their
    // own query() call. For A UNION ALL B MINUS C this gives three branches and the operators
    // "UNION ALL" and "EXCEPT"; ops[k - 1] is the one that stands before branch k.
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
    // findTop gives its end bound when the keyword is absent. Below, orderAt equal to lastEnd
    // therefore means that there is no ORDER BY for the whole; with a single SELECT it is set so
    // too, because selectCore translates that clause itself.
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
        // Operators are compared as text, so UNION mixed with UNION ALL is refused as well. EXCEPT
        // cannot be regrouped because A EXCEPT B EXCEPT C differs from A EXCEPT (B EXCEPT C),
        // which is what a subquery would make of it.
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
        // The first 400 branches are written plainly, and each later run of 400 sits in its own
        // SELECT * FROM (...). With 900 branches, k = 400 opens a group, k = 800 closes it and
        // opens the next, and the line after the loop closes the last one.
        if (grouped && k > 0 && k % branchGroup == 0) {
            if (k > branchGroup) out += ")";
            out += " " + ops[k - 1] + " SELECT * FROM (";
        } else if (k > 0)
            out += " " + ops[k - 1] + " ";
        std::string limit;
        // True only if the opening parenthesis closes at the very end of the branch. The branch is
        // then a query of its own, with its own set operators, ORDER BY and limit.
        bool paren = t[bb].is("(") && match_[bb] == be - 1;
        std::string core;
        if (paren)
            core = query(bb + 1, be - 1, false);
        else {
            if (!t[bb].is("SELECT")) error(928, "ORA-00928: missing SELECT keyword", bb);
            // The hidden ROWID is an extra result column. In a compound query it would give one
            // branch more columns than the others, so only a lone top-level SELECT may add it.
            hiddenRowidAllowed_ = top && !compound;
            core = selectCore(bb, be, top && k == 0, &limit);
            hiddenRowidAllowed_ = false;
        }
        // SQLite accepts neither LIMIT nor parentheses around a single branch of a compound query,
        // so such a branch is wrapped as SELECT * FROM (...). A lone SELECT just gets the LIMIT
        // after its last clause.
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
    // Reached only for a compound query. SQLite demands that ORDER BY terms of a compound match
    // result columns, while orderBy may write calls and collations around them; wrapping the whole
    // in a subquery lifts that restriction. The + 2 skips ORDER and BY.
    if (orderAt < lastEnd) {
        if (compound) {
            out = "SELECT * FROM (" + out + ")";
        }
        out += " ORDER BY " + orderBy(orderAt + 2, lastEnd);
    }
    ctes_.pop_back();
    // Drops the definitions added by this query, including when it had none, so cteTexts_ is as
    // long as it was on entry.
    cteTexts_.resize(ctesBefore);
    return out;
}

// Translates a comma-separated sort list. Each item is cut at its first modifier: the tokens
// before x go through expr, possibly wrapped to sort by value, and the modifiers after x are
// copied as they are.
std::string Translator::orderBy(size_t b, size_t e)
{
    std::string out;
    for (auto [ib, ie] : splitTop(b, e, ",")) {
        if (!out.empty()) out += ", ";
        size_t x = ie;
        bool desc = false, hasNulls = false;
        // trailing ASC/DESC/NULLS FIRST|LAST
        for (size_t k = ib; k < ie; ++k) {
            // Skipping parentheses keeps a DESC or NULLS inside an argument list or an OVER (...)
            // clause from being taken for the modifier of this item.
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
        // SQLite reads a bare integer in ORDER BY as a column position. Wrapped in zv_nkey it
        // would become a constant that sorts nothing, so ORDER BY 2 gets no hint. An item with no
        // expression before its modifiers is not passed to hintOf either.
        const TypeHint h = position || x <= ib ? TypeHint::Unknown : hintOf(ib, x);
        if (h == TypeHint::Number)
            out += "zv_nkey(" + expr(ib, x) + ")";
        else if (h == TypeHint::Date || h == TypeHint::Timestamp || h == TypeHint::Interval)
            out += "(" + expr(ib, x) + ") COLLATE ZV_DT"; // DATE and TIMESTAMP values by their instants
        else
            out += expr(ib, x);
        for (size_t k = x; k < ie; ++k)
            out += " " + t[k].text;
        // Oracle ranks NULL above every value and SQLite ranks it below, so the default has to be
        // spelled out: A becomes A NULLS LAST and A DESC becomes A DESC NULLS FIRST. An explicit
        // NULLS clause has already been copied.
        if (!hasNulls) out += desc ? " NULLS FIRST" : " NULLS LAST";
    }
    return out;
}

// Turns one ROWNUM condition of WHERE into the text of a LIMIT value. Oracle numbers a row only
// once it passes the condition, so a condition that row 1 fails lets no row through; the CASE
// expressions below give 0 for that.
std::string Translator::rownumLimit(size_t b, size_t e)
{
    // ROWNUM BETWEEN low AND high: rows low..high, and none unless low is at most 1
    if (t[b].is("ROWNUM") && t[b + 1].is("BETWEEN")) {
        size_t andAt = b + 2;
        while (andAt < e && !t[andAt].is("AND"))
            ++andAt;
        if (andAt >= e) error(905, "ORA-00905: missing keyword", e);
        std::string low = expr(b + 2, andAt), high = expr(andAt + 1, e);
        // BETWEEN 1 AND 10 gives a limit of 10, and BETWEEN 2 AND 10 gives 0. The choice is made
        // when the statement runs, so the bounds may be binds or expressions.
        return "(CASE WHEN (" + low + ") <= 1 THEN (" + high + ") ELSE 0 END)";
    }
    // ROWNUM <op> X or X <op> ROWNUM
    size_t opAt = b + 1;
    bool rownumLeft = t[b].is("ROWNUM");
    std::string op = t[opAt].text;
    // With ROWNUM on the right, the last two tokens are the operator and ROWNUM, and X is what
    // precedes them. The operator is then mirrored so that the cases below can read it as ROWNUM
    // <op> X: 5 >= ROWNUM becomes <= and yields "(5)".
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
    // A negative LIMIT means no limit in SQLite. ROWNUM > 0 holds for row 1 and so for the rest,
    // giving -1; ROWNUM > 1 fails for row 1 and gives 0.
    if (op == ">") return "(CASE WHEN (" + x + ") < 1 THEN -1 ELSE 0 END)";
    if (op == ">=") return "(CASE WHEN (" + x + ") <= 1 THEN -1 ELSE 0 END)";
    error(3001, "ORA-03001: unimplemented feature: this use of ROWNUM", b);
}

// Translates one SELECT without set operators. It finds the clauses, builds FROM and fills the
// scope, sorts the WHERE terms into joins, row limits and plain conditions, and only then writes
// the select list and the remaining clauses. A row limit that is still to be applied goes back
// through limitOut for query() to append.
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
    // START opens a hierarchy clause only when WITH follows; otherwise the word is treated as an
    // ordinary name.
    if (startAt < e && !t[startAt + 1].is("WITH")) startAt = e;
    size_t orderAt = findTop(b, e, "ORDER");
    // a query level of its own: the hierarchy of an enclosing query is not this one's
    struct HierarchyReset {
        Hierarchy*& h;
        Hierarchy* kept;
        explicit HierarchyReset(Hierarchy*& x) : h(x), kept(x) { h = nullptr; }
        // Restoring in the destructor covers every return of selectCore, including the early one
        // through hierarchicalSelect.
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
        // The row count ends at the nearest clause after CONNECT BY, or at the end of the query.
        size_t ce = e;
        for (size_t x : {whereAt, groupAt, havingAt, orderAt})
            if (x > connectAt && x < ce) ce = x;
        // A further AND or OR means that the condition is more than a count, so the query is
        // handled as a real hierarchy.
        if (findTop(connectAt + 4, ce, "AND") == ce && findTop(connectAt + 4, ce, "OR") == ce) {
            std::string n = expr(connectAt + 4, ce);
            // The recursion below adds rows while LEVEL is less than this value, which makes it
            // the last level wanted: LEVEL <= 5 gives (5), and LEVEL < 5 gives (5) - 1, so levels
            // 1 to 4.
            levelLimit = t[connectAt + 3].is("<=") ? "(" + n + ")" : "(" + n + ") - 1";
        } else
            hierarchical = true;
    } else if (connectAt < e || startAt < e)
        hierarchical = true;
    // The end of a clause is the start of the nearest clause after it, whatever order they were
    // written in. Absent clauses sit at e and so do not shorten it.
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
        // A single token such as A in "SELECT A" leaves the position at stop: the keyword that cut
        // the item short, or the end of the query.
        size_t at = stop;
        if (ib < stop && t[ib].is("*"))
            at = ib + 1;
        else if (stop - ib >= 2)
            at = stop - 1;
        error(923, "ORA-00923: FROM keyword not found where expected", std::min(at, e));
    }
    Scope scope;
    // The scope is pushed while still empty and is filled by fromClause, so ON conditions are
    // translated with the tables read up to that point. It stays in place for the other clauses.
    ScopePush push(scopes_, &scope);

    // FROM first: the select list and the conditions refer to its aliases
    std::vector<std::pair<size_t, size_t>> conj;
    std::vector<std::string> dummy;
    std::string from;
    {
        size_t fe = endOf(fromAt);
        // outer-join conditions of WHERE
        std::vector<std::pair<size_t, size_t>> whereConj;
        // WHERE is split at its AND terms because each goes a different way: terms with (+) become
        // join conditions, ROWNUM terms become a limit, and the others stay in WHERE.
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
        // The text must begin with DUAL and its next quote must be the last character, so the
        // alias is the only thing that follows. A join or a second table leaves from unchanged.
        if (from.compare(0, dual.size(), dual) == 0 && from.find('"', dual.size()) == from.size() - 1 &&
            !forUpdate) {
            // DUMMY, ROWID and * need the real table or its row, and UPDATE marks a locking query,
            // so any of these tokens anywhere in the SELECT keeps the table.
            bool plain = true;
            for (size_t k = b; k < e && plain; ++k)
                plain = !t[k].is("DUMMY") && !t[k].is("ROWID") && !t[k].is("*") && !t[k].is("UPDATE");
            // Five characters before the end of the prefix is where the blank before AS stands, so
            // the alias is kept: "SYS.DUAL" AS "D" becomes (SELECT 'X' AS "DUMMY") AS "D".
            if (plain) from = "(SELECT 'X' AS \"DUMMY\")" + from.substr(dual.size() - 5);
        }
        // With LEVEL <= 3 the recursion starts at 1 and adds 2 and 3. The first row comes before
        // any test, so a count of 0 still gives one row, as in Oracle.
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
                // outerConds and outerAliases run in parallel: entry c of the second names the
                // table that condition c joins. The code below depends on their equal length and
                // order.
                outerConds.push_back(c);
                outerAliases.push_back(outerAliasOf(c.first, c.second, scope));
                continue;
            }
            // Only a comparison with ROWNUM as its first or last token becomes a limit. Terms that
            // use it in another place stay with the plain conditions.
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
            // The rebuild uses item.text, which tableRef stores without the alias, so the alias is
            // added here. Tables that no (+) condition names keep their order from the FROM
            // clause.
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
            // Each round places the outer tables whose conditions name only tables already placed.
            // For FROM A, C, B with A.X = B.X(+) and B.Y = C.Y(+), C waits in the first round, B
            // is placed, and C follows in the second, giving A, B, C.
            for (size_t round = 0; round < scope.items.size(); ++round) {
                for (size_t k = 0; k < scope.items.size(); ++k) {
                    if (!isOuter[k] || done[k]) continue;
                    bool ready = true;
                    for (size_t c = 0; c < outerConds.size(); ++c) {
                        if (outerAliases[c] != scope.items[k].alias) continue;
                        // Only names followed by a dot are examined, and only those that match an
                        // alias of this FROM clause can hold a table back. An unqualified column
                        // has no influence on the order.
                        for (size_t x = outerConds[c].first; x + 1 < outerConds[c].second; ++x)
                            if (t[x].isName() && t[x + 1].is(".") && nameOf(x) != scope.items[k].alias) {
                                bool isAlias = false;
                                for (const auto& item : scope.items)
                                    if (item.alias == nameOf(x)) isAlias = true;
                                if (isAlias && !placed.count(nameOf(x))) ready = false;
                            }
                    }
                    // The last round places whatever is left even if it is not ready, as when two
                    // outer tables wait for each other, so no table is dropped from the rebuilt
                    // FROM.
                    if (ready || round + 1 == scope.items.size()) {
                        order.push_back(k);
                        done[k] = true;
                        placed.insert(scope.items[k].alias);
                    }
                }
            }
            for (size_t k : order) {
                std::string on;
                // All conditions marked for one table go into a single ON. There is at least one,
                // since isOuter was set from outerAliases. The marker is allowed in expr only for
                // these calls.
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
    // By now the row limit is in limitOut and conj holds the plain conditions, so
    // hierarchicalSelect takes over the remaining clauses with the scope and FROM text built
    // above.
    if (hierarchical)
        return hierarchicalSelect(b, e, {fromAt, whereAt, groupAt, havingAt, orderAt, connectAt, startAt},
                                  scope, from, conj, limitOut);

    std::string out = "SELECT ";
    size_t listBegin = b + 1;
    // UNIQUE is Oracle's older word for DISTINCT, which SQLite does not know. ALL is the default
    // and is dropped.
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
        // The column is added when the table has any LOB column, whether or not the select list
        // names it. The conditions above leave only results in which each row comes from one
        // stored row; under DISTINCT the ROWID would also make equal rows differ.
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
    // Each term gets its own parentheses, so an OR inside one is not torn apart by the AND that
    // joins them.
    std::vector<std::string> whereTerms;
    for (auto c : conj)
        whereTerms.push_back("(" + expr(c.first, c.second) + ")");
    std::string where = balancedJoin(whereTerms, "AND");
    // ROWNUM counts rows before grouping and sorting: on one table, limit them first
    bool distinct = t[b + 1].is("DISTINCT") || t[b + 1].is("UNIQUE");
    // SELECT COUNT(*) FROM T WHERE ROWNUM <= 5 has to count at most five rows, whereas a LIMIT at
    // the end would act on the single row of the count. The conditions and the limit therefore
    // move into a subquery that keeps the table's alias, so references to it still resolve.
    if (limitOut && !limitOut->empty() && scope.items.size() == 1 && !scope.items[0].alias.empty() &&
        (groupAt < e || orderAt < e || distinct || hasAggregate(b + 1, fromAt))) {
        // rows in stored order, as Oracle numbers them
        std::string order = scope.items[0].ref.type == "TABLE" ? " ORDER BY ROWID" : "";
        from = "(SELECT * FROM " + from + (where.empty() ? "" : " WHERE " + where) + order + " LIMIT " +
               *limitOut + ") AS " + quoteIdent(scope.items[0].alias);
        where.clear();
        // Both are cleared because they now act inside the subquery. Left in limitOut, the limit
        // would be appended once more by query(), after the grouping or sorting.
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

// Looks at the tokens without regard to nesting, so an aggregate inside a larger expression or a
// scalar subquery counts too. A column that is merely named COUNT does not, for lack of the
// parenthesis.
bool Translator::hasAggregate(size_t b, size_t e) const
{
    static const std::set<std::string> aggregates = {"COUNT", "SUM",    "AVG",     "MIN",
                                                     "MAX",   "STDDEV", "VARIANCE"};
    for (size_t k = b; k + 1 < e; ++k)
        if (t[k].kind == Token::Ident && aggregates.count(t[k].text) && t[k + 1].is("(")) return true;
    return false;
}

// Finds the one table that the (+) markers of a condition belong to, by its alias in the FROM
// clause. A qualified column names it directly; an unqualified one is looked up in the dictionary.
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
                // Subqueries and WITH names have no dictionary entry and are passed over. Of the
                // remaining tables, the first in FROM order that has the column is taken.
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
        // A condition may carry several markers, but all must point to the same table, since the
        // condition goes into the ON of exactly one join.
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

// Writes the FROM text in source order while tableRef adds one entry per reference to scope.items.
// i is passed by reference and moves past each reference, so the loop next sees a comma or the
// words of a join.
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
                    // The condition runs to the next comma or join word. Parentheses are jumped
                    // over, so commas in function arguments and joins in subqueries do not end it.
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

// Reads one table reference with its optional alias and leaves i on the first token after it. The
// returned text includes the alias, while item.text does not, because selectCore may put the item
// into a rebuilt FROM.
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
        // Only an unqualified name can be a WITH name, and it then hides a table of the same name.
        // Its item.ref stays empty, which later keeps it out of the dictionary lookups and ROWID
        // handling in selectCore.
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
            // The table is read under its physical name, but its default alias is the Oracle name,
            // so a reference such as T.COL works without an alias in the query.
            item.text = quoteIdent(item.ref.phys);
            item.alias = item.ref.name;
        }
        if (i < e && t[i].is("SUBPARTITION") && t[i + 1].is("("))
            error(3001, "ORA-03001: unimplemented feature: subpartition-extended table name", i);
        if (i < e && t[i].is("PARTITION") && t[i + 1].is("(")) {
            // table PARTITION (name): the rows of that partition
            const size_t m = match_[i + 1];
            // m == i + 3 means exactly one token between the parentheses. A malformed list, an
            // object that is not a table and an unknown partition all end with an empty condition
            // and so with the same error.
            const std::string condition = m == i + 3 && t[i + 2].isName() && item.ref.type == "TABLE"
                                              ? partitionRows(s, item.ref.owner, item.ref.name, nameOf(i + 2))
                                              : std::string();
            if (condition.empty()) error(2149, "ORA-02149: Specified partition does not exist", i + 2);
            item.text = "(SELECT * FROM " + item.text + " WHERE " + condition + ")";
            i = m + 1;
        }
    }
    if (i < e && t[i].is("AS")) ++i;
    // A quoted name is taken as an alias whatever it says, an unquoted one only if it is no
    // keyword. Otherwise the word that opens the next clause would be swallowed as an alias.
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

// Gives the heading of a column that has no alias. A chain of names and dots yields its last part,
// so S.T.ID becomes ID; anything else is its tokens run together without blanks, so a + 1 becomes
// A+1.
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

// Translates the select list and gives each expression an explicit alias, so the result columns
// carry Oracle's names and not SQLite's own. At the top level, or while collectHints is set, it
// also records a type per column name.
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
            // hierarchyStar returns true when it has written the columns itself; only otherwise is
            // the plain star added.
            if (!hierarchyStar(nullptr, out)) out += "*";
            continue;
        }
        if (t[ie - 1].is("*") && ie - ib >= 3 && t[ie - 2].is(".")) {
            // The name right before the dot is used, so S.T.* refers to T, the alias under which
            // the table stands in FROM.
            const std::string alias = nameOf(ie - 3);
            if (!hierarchyStar(&alias, out)) out += quoteIdent(alias) + ".*";
            continue;
        }
        size_t xe = ie;
        std::string alias;
        bool endsInInterval = false; // INTERVAL '1' DAY: DAY is no alias
        for (size_t k = ib; k + 2 < ie && !endsInInterval; ++k)
            endsInInterval = t[k].is("INTERVAL") && intervalLiteralEnd(k) == ie;
        // A final name is an alias only if the token before it can end an expression: A B and F(X)
        // B have one, A + B and T.B do not.
        if (!endsInInterval && ie - ib >= 2 && t[ie - 1].isName() &&
            !(t[ie - 1].kind == Token::Ident && isKeyword(ie - 1))) {
            const Token& prev = t[ie - 2];
            if (prev.is("AS")) {
                alias = nameOf(ie - 1);
                xe = ie - 2;
            } else if (prev.isName() || prev.kind == Token::String || prev.kind == Token::Number ||
                       prev.kind == Token::Bind || prev.is(")")) {
                // A keyword before the final name normally means that the expression is still
                // going on. END and NULL are the exceptions, since both can close one, as in CASE
                // ... END X.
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
            // A name without a hint is seen for the first time. The test relies on hints being
            // filled only at the end of the loop body, after the exact type has been settled.
            if (hints.count(name) == 0)
                exactTypes[name] = exact;
            else if (known != exactTypes.end() && known->second != exact) {
                // literals of different lengths: the longest one's CHAR(n)
                const bool chars = known->second.rfind("CHAR(", 0) == 0 && exact.rfind("CHAR(", 0) == 0;
                // The digits start after the five characters of "CHAR(", and atoi stops at the
                // closing parenthesis. CHAR(2) followed by CHAR(4) leaves CHAR(4); any other
                // disagreement empties the entry, and it stays empty from then on.
                if (chars && std::atoi(exact.c_str() + 5) > std::atoi(known->second.c_str() + 5))
                    known->second = exact;
                else if (!chars)
                    known->second.clear();
            }
        }
        // At the top level a repeated name takes the hint of its last item, while with
        // collectHints alone the first one is kept.
        if (top || (collectHints && hints.count(name) == 0)) hints[name] = hintOf(ib, xe);
    }
    return out;
}

} // namespace zelvar::embedded
