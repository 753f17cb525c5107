// The DML statements of the translator: INSERT, UPDATE and DELETE, with the checks a
// value passes on its way into a column.

#include "embedded/sql/Translator.h"

#include <algorithm>

namespace zelvar::embedded {

// ---------------------------------------------------------------- DML

std::map<std::string, Translator::StoredType> Translator::columnTypes(const ObjectRef& table)
{
    std::map<std::string, StoredType> out;
    // A view gives an empty map, so its values pass on their way in without a type check, and
    // insert() takes the rows of a query as they come.
    if (table.type != "TABLE") return out;
    for (const Row& r : dictionaryRows(s,
                                  "SELECT COLUMN_NAME, DATA_TYPE, DATA_LENGTH, DATA_PRECISION, DATA_SCALE, "
                                  "CHAR_LENGTH, CHAR_USED FROM \"SYS.COL$\" WHERE OWNER=?1 AND TABLE_NAME=?2",
                                  {Value::text(table.owner), Value::text(table.name)})) {
        StoredType st;
        st.dataType = r.str(1);
        st.length = r.num(2);
        st.precision = r.v[3];
        st.scale = r.v[4];
        st.charLength = r.num(5);
        // National types count their length in characters whatever CHAR_USED says; stored() then
        // checks against charLength instead of length.
        st.inChars = r.str(6) == "C" || st.dataType == "NVARCHAR2" || st.dataType == "NCHAR";
        st.column = "\"" + table.owner + "\".\"" + table.name + "\".\"" + r.str(0) + "\"";
        // The key is the bare column name as the dictionary spells it. Callers look it up with
        // nameOf(), so both spellings must agree exactly or the value goes in unchecked.
        out[r.str(0)] = st;
    }
    return out;
}

// The value a column keeps of an expression: dates for DATE columns, numbers rounded to
// the scale for NUMBER, texts checked against the length of VARCHAR2/CHAR (CHAR padded).
std::string Translator::stored(const StoredType* type, const std::string& value, bool isNullLiteral)
{
    // A column without a type entry and a literal NULL need no check, so the expression is
    // returned unwrapped.
    if (!type || isNullLiteral) return value;
    const std::string& dt = type->dataType;
    // A null precision or scale becomes the SQL word NULL in the call. A NUMBER column with
    // precision 10 and scale 2 gives zv_store_number(x, 10, 2); one with neither gives
    // zv_store_number(x, NULL, NULL).
    auto sqlValue = [](const Value& v) { return v.isNull() ? std::string("NULL") : std::to_string(v.i); };
    if (dt == "NUMBER" || dt == "FLOAT")
        return "zv_store_number(" + value + ", " + (dt == "FLOAT" ? "NULL" : sqlValue(type->precision)) +
               ", " + (dt == "FLOAT" ? "NULL" : sqlValue(type->scale)) + ")";
    if (dt == "VARCHAR2" || dt == "NVARCHAR2" || dt == "CHAR" || dt == "NCHAR") {
        // The limit and its unit travel together. A VARCHAR2 column of length 20 not counted in
        // characters gives zv_store_text(x, 20, 0, 0, column), where the first 0 says the limit is
        // not in characters and the second that the value is not padded.
        int64_t max = type->inChars ? type->charLength : type->length;
        bool padded = dt == "CHAR" || dt == "NCHAR";
        return "zv_store_text(" + value + ", " + std::to_string(max) + ", " + (type->inChars ? "1" : "0") +
               ", " + (padded ? "1" : "0") + ", " + quoteLiteral(type->column) + ")";
    }
    if (dt == "DATE") return "zv_store_date(" + value + ")";
    // The type is matched by its beginning because more text can follow it. A null precision is
    // passed on as NULL, but a null scale as 0.
    if (dt.rfind("INTERVAL", 0) == 0)
        return "zv_store_interval(" + value + ", " + (dt.rfind("INTERVAL DAY", 0) == 0 ? "1" : "0") + ", " +
               sqlValue(type->precision) + ", " + (type->scale.isNull() ? "0" : sqlValue(type->scale)) + ")";
    // Other types get no wrapper here. TIMESTAMP columns are among them: their conversion is the
    // zv_to_date that callers add after asking isDateType().
    return value;
}

// True for types whose incoming values go through zv_to_date. The prefix test also accepts a
// TIMESTAMP with a precision or time zone after it; a missing type counts as no date.
bool Translator::isDateType(const StoredType* type)
{
    return type && (type->dataType == "DATE" || type->dataType.rfind("TIMESTAMP", 0) == 0);
}

// A value stored into a DATE column: a text is read the way the session reads dates.
std::string Translator::asDate(size_t b, size_t e)
{
    // A lone NULL or SYSDATE has no text to read by the session's date format, so it skips the
    // conversion. An expression that merely contains one of them is still wrapped.
    if (e - b == 1 && (t[b].is("NULL") || t[b].is("SYSDATE"))) return expr(b, e);
    return "zv_to_date(" + expr(b, e) + ")";
}

// DML that must maintain an index marked UNUSABLE (ALTER INDEX ... UNUSABLE, ALTER TABLE ... MOVE)
// is refused until ALTER INDEX ... REBUILD. From version 10 on SKIP_UNUSABLE_INDEXES is TRUE, so
// only a unique index, which enforces a key, stops it. An UPDATE maintains only the indexes of the
// columns it sets (updated); INSERT and DELETE (updated null) maintain them all.
void Translator::refuseUnusableIndexes(const ObjectRef& table, const std::set<std::string>* updated,
                                       size_t at)
{
    auto unusable =
        dictionaryRows(s,
                  "SELECT OWNER, INDEX_NAME, UNIQUENESS FROM \"SYS.IND$\" WHERE TABLE_OWNER=?1 AND "
                  "TABLE_NAME=?2 AND STATUS='UNUSABLE'",
                  {Value::text(table.owner), Value::text(table.name)});
    for (const Row& ix : unusable) {
        if (s.database->major >= 10 && ix.str(2) != "UNIQUE") continue;
        // An index counts as touched when at least one of its columns is in the SET list. With an
        // unusable index on (A, B), an UPDATE setting just C goes on, while one setting B and C
        // fails.
        if (updated) {
            bool touched = false;
            for (const Row& c : dictionaryRows(s,
                                          "SELECT COLUMN_NAME FROM \"SYS.ICOL$\" WHERE INDEX_OWNER=?1 AND "
                                          "INDEX_NAME=?2",
                                          {Value::text(ix.str(0)), Value::text(ix.str(1))}))
                touched = touched || updated->count(c.str(0)) > 0;
            if (!touched) continue;
        }
        error(1502,
              "ORA-01502: index '" + ix.str(0) + "." + ix.str(1) +
                  "' or partition of such index is in unusable state",
              at);
    }
}

// Reads the table name and optional alias at i, leaves i after them and records the table in
// scope. The returned reference points into scope.items, so scope must outlive it and get no
// further item while it is in use.
const Translator::FromItem& Translator::dmlTarget(size_t& i, const char* privilege,
                                                  std::initializer_list<const char*> notAlias, Scope& scope)
{
    // resolveAt() moves i past the name, so its start is kept for the error position.
    size_t at = i;
    FromItem item;
    item.ref = resolveAt(i, privilege);
    if (item.ref.type != "TABLE" && item.ref.type != "VIEW")
        error(942, "ORA-00942: table or view does not exist", at);
    item.alias = item.ref.name;
    // A word after the table name is its alias unless the statement continues with it: in INSERT
    // INTO T VALUES (1), VALUES must not become the alias of T.
    bool alias = t[i].isName();
    for (const char* w : notAlias)
        if (t[i].is(w)) alias = false;
    if (alias) item.alias = nameOf(i++);
    scope.items.push_back(item);
    return scope.items.back();
}

// RETURNING|RETURN expr, ... INTO :a, ... at the end of a DML statement: cuts it off [b, e)
// (e moves to its start) and gives its token range.
std::pair<size_t, size_t> Translator::cutReturning(size_t b, size_t& e) const
{
    // The search skips parentheses, so a RETURNING inside a subquery is not taken for the
    // statement's own.
    size_t at = findTop(b, e, "RETURNING");
    if (at == e) at = findTop(b, e, "RETURN");
    // An empty range stands for no clause, and returning() turns it into an empty string. Callers
    // cut before they parse anything else, because the rest of the statement is then bounded by
    // the shortened e.
    std::pair<size_t, size_t> range{e, e};
    if (at < e) {
        range = {at, e};
        e = at;
    }
    return range;
}

// The RETURNING clause of SQLite for tokens [b, e) of "RETURNING ... INTO :a, ...", in the
// scope of the statement's table; the INTO placeholders go to returningInto.
std::string Translator::returning(std::pair<size_t, size_t> range)
{
    auto [b, e] = range;
    if (b >= e) return {};
    // The range starts at the word RETURNING itself, so the expressions begin at b + 1.
    size_t into = findTop(b + 1, e, "INTO");
    if (into == e) error(925, "ORA-00925: missing INTO keyword", e);
    if (into == b + 1) error(936, "ORA-00936: missing expression", into);
    auto exprs = splitTop(b + 1, into, ",");
    auto targets = splitTop(into + 1, e, ",");
    returningInto.clear();
    for (auto [tb, te] : targets) {
        // A target must be exactly one placeholder token; an empty item or a longer expression is
        // refused.
        if (te != tb + 1 || t[tb].kind != Token::Bind) error(1744, "ORA-01744: inappropriate INTO", tb);
        returningInto.push_back(t[tb].text);
    }
    // Expressions and placeholders pair up by position, so their counts must match: RETURNING A, B
    // INTO :x has two against one and gives ORA-00947.
    if (targets.size() < exprs.size()) error(947, "ORA-00947: not enough values", e);
    if (targets.size() > exprs.size()) error(913, "ORA-00913: too many values", e);
    std::string out;
    for (auto [xb, xe] : exprs) {
        if (xb >= xe) error(936, "ORA-00936: missing expression", xb);
        out += (out.empty() ? " RETURNING " : ", ") + expr(xb, xe);
    }
    return out;
}

// Builds the statement from left to right: target table, column names, then either a VALUES list
// or a query. The names are collected even when the statement lists none, because they tell which
// column type checks which value.
std::string Translator::insert(size_t b, size_t e)
{
    auto ret = cutReturning(b, e);
    size_t i = b + 1;
    if (!t[i].is("INTO")) error(925, "ORA-00925: missing INTO keyword", i);
    ++i;
    Scope scope;
    const size_t tableAt = i;
    const FromItem& item = dmlTarget(i, "INSERT", {"VALUES", "SELECT", "WITH"}, scope);
    if (item.ref.type == "TABLE") refuseUnusableIndexes(item.ref, nullptr, tableAt);
    // The table becomes visible to the expressions translated from here on, RETURNING included,
    // and is removed again when the method ends, also by an exception.
    ScopePush push(scopes_, &scope);
    std::string out = "INSERT INTO " + quoteIdent(item.ref.phys) + " AS " + quoteIdent(item.alias);
    std::vector<std::string> columns;
    // A parenthesis directly followed by SELECT opens the query that supplies the rows, not a
    // column list.
    bool listed = t[i].is("(") && !t[i + 1].is("SELECT");
    if (listed) {
        size_t m = match_[i];
        std::string cols;
        for (auto [cb, ce] : splitTop(i + 1, m, ",")) {
            if (ce - cb < 1) error(917, "ORA-00917: missing comma", cb);
            if (!cols.empty()) cols += ", ";
            // The last token of an item is the column, so a qualified T.A gives A.
            cols += quoteIdent(nameOf(ce - 1));
            columns.push_back(nameOf(ce - 1));
        }
        out += " (" + cols + ")";
        i = m + 1;
    } else {
        // Without a list the values belong to the table's columns in COLUMN_ID order; another
        // order would check them against the wrong types.
        for (const Row& r :
             dictionaryRows(s,
                       "SELECT COLUMN_NAME FROM \"SYS.COL$\" WHERE OWNER=?1 AND TABLE_NAME=?2 ORDER BY "
                       "COLUMN_ID",
                       {Value::text(item.ref.owner), Value::text(item.ref.name)}))
            columns.push_back(r.str(0));
    }
    if (t[i].is("VALUES")) {
        if (!t[i + 1].is("(")) error(906, "ORA-00906: missing left parenthesis", i + 1);
        size_t m = match_[i + 1];
        auto types = columnTypes(item.ref);
        std::string values;
        size_t n = 0;
        for (auto [vb, ve] : splitTop(i + 2, m, ",")) {
            if (!values.empty()) values += ", ";
            const StoredType* type = nullptr;
            // A value beyond the known columns is translated without a type.
            if (n < columns.size()) {
                auto it = types.find(columns[n]);
                if (it != types.end()) type = &it->second;
            }
            // The conversion runs inside the check: a value for a DATE column becomes
            // zv_store_date(zv_to_date(x)). A lone NULL is passed on bare.
            values += stored(type, isDateType(type) ? asDate(vb, ve) : expr(vb, ve),
                             ve - vb == 1 && t[vb].is("NULL"));
            ++n;
        }
        out += " VALUES (" + values + ")";
        i = m + 1;
        if (i < e) error(933, "ORA-00933: SQL command not properly ended", i);
        out += returning(ret);
    } else if (t[i].is("SELECT") || t[i].is("WITH") || t[i].is("(")) {
        // RETURNING is accepted with VALUES but not with a query, and the error points at the
        // clause.
        if (ret.first < ret.second) error(933, "ORA-00933: SQL command not properly ended", ret.first);
        std::string q = query(i, e, false);
        auto types = columnTypes(item.ref);
        if (types.empty() || columns.empty()) {
            out += " " + q;
        } else {
            // the rows pass through the checks of their columns
            std::string names, values;
            // The query's columns are renamed c1, c2, ... so that the checks can name them
            // whatever the query calls them. For A NUMBER and B DATE this gives SELECT
            // zv_store_number(c1, ...), zv_store_date(zv_to_date(c2)) FROM zv_src.
            for (size_t k = 0; k < columns.size(); ++k) {
                std::string c = "c" + std::to_string(k + 1);
                names += (k ? ", " : "") + c;
                auto it = types.find(columns[k]);
                const StoredType* type = it == types.end() ? nullptr : &it->second;
                values +=
                    (k ? ", " : "") + stored(type, isDateType(type) ? "zv_to_date(" + c + ")" : c, false);
            }
            // The names are written out so that values reach their columns by name, not by the
            // column order of the SQLite table.
            if (!listed) {
                std::string cols;
                for (size_t k = 0; k < columns.size(); ++k)
                    cols += (k ? ", " : "") + quoteIdent(columns[k]);
                out += " (" + cols + ")";
            }
            out += " WITH zv_src(" + names + ") AS (" + q + ") SELECT " + values + " FROM zv_src";
        }
    } else
        error(926, "ORA-00926: missing VALUES keyword", i);
    return out;
}

// Goes through the SET list twice: first to collect the names of the columns set, which the index
// check needs, then to translate the assignments.
std::string Translator::update(size_t b, size_t e)
{
    auto ret = cutReturning(b, e);
    size_t i = b + 1;
    Scope scope;
    const size_t tableAt = i;
    const FromItem& item = dmlTarget(i, "UPDATE", {"SET"}, scope);
    const ObjectRef& ref = item.ref;
    ScopePush push(scopes_, &scope);
    if (!t[i].is("SET")) error(971, "ORA-00971: missing SET keyword", i);
    ++i;
    // A WHERE inside a subquery of the SET list is in parentheses and is skipped. Without a WHERE
    // this is e, and the list runs to the end.
    size_t whereAt = findTop(i, e, "WHERE");
    std::string out = "UPDATE " + quoteIdent(ref.phys) + " AS " + quoteIdent(item.alias) + " SET ";
    std::string sets;
    auto types = columnTypes(ref);
    std::set<std::string> setColumns;
    for (auto [sb, se] : splitTop(i, whereAt, ",")) {
        if (sb < se && t[sb].is("("))
            for (auto [cb, ce] : splitTop(sb + 1, match_[sb], ","))
                setColumns.insert(nameOf(ce - 1));
        else if (sb < se)
            for (size_t eq = sb; eq < se; ++eq)
                if (t[eq].is("=")) {
                    if (eq > sb) setColumns.insert(nameOf(eq - 1));
                    break;
                }
    }
    if (ref.type == "TABLE") refuseUnusableIndexes(ref, &setColumns, tableAt);
    for (auto [sb, se] : splitTop(i, whereAt, ",")) {
        size_t eq = sb;
        // Parentheses are jumped over, so for (A, B) = ... the sign found is the one after the
        // column list.
        while (eq < se && !t[eq].is("=")) {
            if (t[eq].is("(")) eq = match_[eq];
            ++eq;
        }
        if (eq >= se) error(927, "ORA-00927: missing equal sign", sb);
        if (!sets.empty()) sets += ", ";
        if (t[sb].is("(")) {
            std::string cols;
            std::vector<std::string> names;
            for (auto [cb, ce] : splitTop(sb + 1, match_[sb], ",")) {
                names.push_back(nameOf(ce - 1));
                cols += (cols.empty() ? "" : ", ") + quoteIdent(names.back());
            }
            // The subquery must fill the whole right side: its closing parenthesis has to be the
            // last token of the assignment.
            const bool subquery =
                eq + 2 < se && t[eq + 1].is("(") && match_[eq + 1] == se - 1 &&
                (t[eq + 2].is("SELECT") || t[eq + 2].is("WITH"));
            if (!subquery) {
                sets += "(" + cols + ") = " + expr(eq + 1, se);
                continue;
            }
            // (A, B) = (SELECT x, y ...): one row at most (ORA-01427), none sets every column
            // to NULL; each value is stored as its column's type asks
            std::string vars, picks;
            // For two columns this builds WITH zv_sq(v1, v2) AS (...) and selects zv_single(v1)
            // and zv_single(v2) from it, each inside the check of its column.
            for (size_t k = 0; k < names.size(); ++k) {
                const std::string v = "v" + std::to_string(k + 1);
                auto it = types.find(names[k]);
                vars += (k ? ", " : "") + v;
                picks += (k ? ", " : "") + stored(it == types.end() ? nullptr : &it->second,
                                                  "zv_single(" + v + ")", false);
            }
            sets += "(" + cols + ") = (WITH zv_sq(" + vars + ") AS (" + query(eq + 2, se - 1, false) +
                    ") SELECT " + picks + " FROM zv_sq)";
        } else {
            auto it = types.find(nameOf(eq - 1));
            const StoredType* type = it == types.end() ? nullptr : &it->second;
            // The column is the token just before the equal sign, so T.A = 1 sets A. se - eq == 2
            // means that a single token follows the sign, which is how a literal NULL is
            // recognized.
            sets += quoteIdent(nameOf(eq - 1)) + " = " +
                    stored(type, isDateType(type) ? asDate(eq + 1, se) : expr(eq + 1, se),
                           se - eq == 2 && t[eq + 1].is("NULL"));
        }
    }
    out += sets;
    if (whereAt < e) out += dmlWhere(item, whereAt + 1, e);
    return out + returning(ret);
}

std::string Translator::dmlWhere(const FromItem& target, size_t b, size_t e)
{
    // ROWNUM conditions of UPDATE/DELETE limit the rows changed: the first rows (in stored
    // order) that meet the other conditions
    std::string where, limit;
    for (auto c : splitConjuncts(b, e)) {
        if (c.first >= c.second) error(936, "ORA-00936: missing expression", c.first);
        // ROWNUM may stand on either side, as in ROWNUM <= 5 or 5 >= ROWNUM. The rewrite below
        // selects by ROWID and is kept to tables; for a view the condition is translated like the
        // others.
        if (target.ref.type == "TABLE" && c.second - c.first >= 3 &&
            (t[c.first].is("ROWNUM") || t[c.second - 1].is("ROWNUM"))) {
            std::string l = rownumLimit(c.first, c.second);
            // With several ROWNUM conditions the smallest limit wins: limits of 5 and 3 give
            // MIN(5, 3).
            limit = limit.empty() ? l : "MIN(" + limit + ", " + l + ")";
            continue;
        }
        if (!where.empty()) where += " AND ";
        where += "(" + expr(c.first, c.second) + ")";
    }
    // Without a limit, where cannot be empty here: there is at least one condition, and an empty
    // one has already raised ORA-00936.
    if (limit.empty()) return " WHERE " + where;
    std::string alias = quoteIdent(target.alias);
    // The inner query uses the same alias as the statement, so the conditions already translated
    // with it apply to the rows being counted. Sorting by ROWID before LIMIT fixes which rows are
    // taken.
    return " WHERE " + alias + ".ROWID IN (SELECT " + alias + ".ROWID FROM " + quoteIdent(target.ref.phys) +
           " AS " + alias + (where.empty() ? "" : " WHERE " + where) + " ORDER BY " + alias +
           ".ROWID LIMIT " + limit + ")";
}

std::string Translator::remove(size_t b, size_t e)
{
    auto ret = cutReturning(b, e);
    size_t i = b + 1;
    // FROM is optional: DELETE T and DELETE FROM T read the same.
    if (t[i].is("FROM")) ++i;
    Scope scope;
    const size_t tableAt = i;
    const FromItem& item = dmlTarget(i, "DELETE", {"WHERE"}, scope);
    if (item.ref.type == "TABLE") refuseUnusableIndexes(item.ref, nullptr, tableAt);
    const ObjectRef& ref = item.ref;
    ScopePush push(scopes_, &scope);
    std::string out = "DELETE FROM " + quoteIdent(ref.phys) + " AS " + quoteIdent(item.alias);
    // After the table and its alias only WHERE may follow, as RETURNING has been cut off; other
    // leftover tokens are an error.
    if (t[i].is("WHERE"))
        out += dmlWhere(item, i + 1, e);
    else if (i < e)
        error(933, "ORA-00933: SQL command not properly ended", i);
    return out + returning(ret);
}

} // namespace zelvar::embedded
