// EXPLAIN PLAN: the plan of a query or DML statement, read from SQLite's query plan,
// written as rows of the plan table.

#include "embedded/sql/Translator.h"

namespace zelvar::embedded {

// Turns a statement into rows of a plan table. The text after FOR is translated to SQLite's SQL,
// EXPLAIN QUERY PLAN is run on the result, and the SCAN and SEARCH lines it gives become a tree of
// PlanRow kept in one vector. A child names its parent by index and is pushed after it; the cost
// pass at the end relies on that order. Last, the rows are inserted into the target table, limited
// to the columns that table has. The figures are rough estimates built from row counts.
const char* const planTableColumns =
    "(STATEMENT_ID VARCHAR2(30), PLAN_ID NUMBER, TIMESTAMP DATE, REMARKS VARCHAR2(4000), OPERATION "
    "VARCHAR2(30), "
    "OPTIONS VARCHAR2(255), OBJECT_NODE VARCHAR2(128), OBJECT_OWNER VARCHAR2(30), OBJECT_NAME VARCHAR2(30), "
    "OBJECT_ALIAS VARCHAR2(65), OBJECT_INSTANCE INTEGER, OBJECT_TYPE VARCHAR2(30), OPTIMIZER VARCHAR2(255), "
    "SEARCH_COLUMNS NUMBER, ID INTEGER, PARENT_ID INTEGER, DEPTH INTEGER, POSITION INTEGER, COST INTEGER, "
    "CARDINALITY INTEGER, BYTES INTEGER, OTHER_TAG VARCHAR2(255), PARTITION_START VARCHAR2(255), "
    "PARTITION_STOP VARCHAR2(255), PARTITION_ID INTEGER, OTHER LONG, DISTRIBUTION VARCHAR2(30), CPU_COST "
    "INTEGER, "
    "IO_COST INTEGER, TEMP_SPACE INTEGER, ACCESS_PREDICATES VARCHAR2(4000), FILTER_PREDICATES "
    "VARCHAR2(4000), "
    "PROJECTION VARCHAR2(4000), TIME INTEGER, QBLOCK_NAME VARCHAR2(30))";

namespace {

// One line of the plan. parent is an index into the rows vector, -1 for the statement row at index
// 0.
struct PlanRow {
    // Defaults for all arguments let a braced list such as {"SORT", "ORDER BY"} become a row with
    // the object fields left empty.
    PlanRow(std::string op = {}, std::string opts = {}, std::string o = {}, std::string n = {},
            std::string t = {}, std::string a = {})
        : operation(std::move(op)), options(std::move(opts)), owner(std::move(o)), name(std::move(n)),
          type(std::move(t)), alias(std::move(a))
    {
    }
    std::string operation, options, owner, name, type, alias;
    int parent = -1, depth = 0, position = 1;
    int64_t cost = 1, cardinality = 1, bytes = 0;
};

// Splits a SQLite name "OWNER.NAME" into its parts.
std::pair<std::string, std::string> splitPhys(const std::string& phys)
{
    // Splits at the first dot; a name without one comes back with an empty owner.
    size_t dot = phys.find('.');
    if (dot == std::string::npos) return {"", phys};
    return {phys.substr(0, dot), phys.substr(dot + 1)};
}

} // namespace

uint64_t explainPlan(SessionCore& s, const std::string& sql, const std::vector<Token>& t)
{
    // EXPLAIN PLAN [SET STATEMENT_ID = '..'] [INTO [owner.]table] FOR statement
    size_t i = 1;
    // The error points at the token, or at the end of the text when the index is past the last
    // token.
    auto bad = [&](size_t at) -> OraError {
        return OraError(905, "ORA-00905: missing keyword",
                        charOffset(sql, at < t.size() ? t[at].pos : sql.size()));
    };
    if (!t[i].is("PLAN")) throw bad(i);
    ++i;
    Value statementId;
    if (t[i].is("SET")) {
        if (!t[i + 1].is("STATEMENT_ID") || !t[i + 2].is("=") || t[i + 3].kind != Token::String)
            throw bad(i + 1);
        // An empty id is stored as NULL, since Oracle makes no difference between '' and NULL.
        statementId = t[i + 3].text.empty() ? Value() : Value::text(t[i + 3].text);
        i += 4;
    }
    std::string into = "PLAN_TABLE";
    if (t[i].is("INTO")) {
        // b is the first token of the name. For INTO HR.PLANS, i moves past HR, then past the dot
        // and PLANS, so the tokens b to i - 1 are the whole name; quoted parts get their quotes
        // back.
        size_t b = i + 1;
        i = b + 1;
        if (t[i].is(".")) i += 2;
        into.clear();
        for (size_t k = b; k < i; ++k)
            into += t[k].kind == Token::Quoted ? quoteIdent(t[k].text) : t[k].raw;
    }
    if (!t[i].is("FOR")) throw bad(i);
    ++i;
    // Cut from the original text, so a position in inner is the position in sql less that of the
    // first token after FOR.
    std::string inner = sql.substr(t[i].pos);
    while (!inner.empty() &&
           (inner.back() == ';' || inner.back() == ' ' || inner.back() == '\n' || inner.back() == '\r'))
        inner.pop_back();
    std::string kind = upperAscii(t[i].text);
    std::string translated;
    try {
        translated = translatedSql(s, inner);
    } catch (OraError& e) {
        // translatedSql counts its offset from the start of inner; the length of the EXPLAIN PLAN
        // prefix is added so that the error points into the user's full text.
        e.offset += charOffset(sql, t[i].pos);
        throw;
    }
    if (translated.empty()) throw OraError(905, "ORA-00905: missing keyword", charOffset(sql, t[i].pos));

    // aliases of the tables in the translated text: "OWNER.NAME" AS "ALIAS"
    std::map<std::string, std::string> aliasToPhys;
    // p stands on the quote that closes the table name. In "HR.EMP" AS "E", p is 7, the name opens
    // at 0 and the alias starts at p + 6 = 13, the separator being six characters long.
    for (size_t p = translated.find("\" AS \""); p != std::string::npos;
         p = translated.find("\" AS \"", p + 1)) {
        size_t open = translated.rfind('"', p - 1);
        size_t close = translated.find('"', p + 6);
        if (open == std::string::npos || close == std::string::npos) continue;
        std::string phys = translated.substr(open + 1, p - open - 1);
        std::string alias = translated.substr(p + 6, close - p - 6);
        // The dot tells a table from a quoted column that has an alias. If an alias occurs twice
        // in the statement, the later table replaces the earlier one.
        if (phys.find('.') != std::string::npos) aliasToPhys[alias] = phys;
    }
    // EXPLAIN QUERY PLAN gives the plan without running the statement; its column 3 is the
    // readable detail, which the code below matches by text.
    auto eqp = s.prepareRaw("EXPLAIN QUERY PLAN " + translated);
    std::vector<std::string> details;
    while (sqlite3_step(eqp->stmt) == SQLITE_ROW)
        details.push_back(reinterpret_cast<const char*>(sqlite3_column_text(eqp->stmt, 3)));

    // Counts the real rows, at the price of a query per access. A name that cannot be queried, as
    // that of a subquery may be, counts as one row and does not fail the whole EXPLAIN.
    auto countOf = [&](const std::string& phys) -> int64_t {
        try {
            return queryRows(s, "SELECT COUNT(*) FROM " + quoteIdent(phys))[0].num(0);
        } catch (const OraError&) {
            return 1;
        }
    };
    std::vector<PlanRow> rows;
    PlanRow top;
    top.operation = kind + " STATEMENT";
    rows.push_back(top);
    int parent = 0;
    // Appends r below row par, which must exist already, since depth is taken from it. position is
    // one more than the number of children par has so far. The returned index serves as parent for
    // further rows.
    auto add = [&](PlanRow r, int par) {
        r.parent = par;
        r.depth = rows[size_t(par)].depth + 1;
        int pos = 1;
        for (auto& x : rows)
            if (x.parent == par) ++pos;
        r.position = pos;
        rows.push_back(r);
        return int(rows.size() - 1);
    };
    auto has = [&](const char* what) {
        for (auto& d : details)
            if (d.find(what) != std::string::npos) return true;
        return false;
    };
    // These steps nest: each one added becomes the parent of what follows, so a sort stands above
    // the grouping and the grouping above the table accesses.
    if (kind == "SELECT" || kind == "WITH") {
        if (has("FOR ORDER BY")) parent = add({"SORT", "ORDER BY"}, parent);
        // At most one of the three is added. SQLite reports no plan line for an aggregate without
        // GROUP BY, so that case is recognised by function names in the translated text.
        if (has("FOR GROUP BY"))
            parent = add({"HASH", "GROUP BY"}, parent);
        else if (has("FOR DISTINCT"))
            parent = add({"HASH", "UNIQUE"}, parent);
        else if (translated.find("COUNT(") != std::string::npos ||
                 translated.find("zv_sum(") != std::string::npos ||
                 translated.find("MAX(") != std::string::npos ||
                 translated.find("MIN(") != std::string::npos ||
                 translated.find("zv_avg(") != std::string::npos)
            parent = add({"SORT", "AGGREGATE"}, parent);
    }
    std::vector<std::string> accesses;
    for (auto& d : details)
        if (d.rfind("SCAN ", 0) == 0 || d.rfind("SEARCH ", 0) == 0) accesses.push_back(d);
    // One join row covers any number of tables: with three accesses, all three become its direct
    // children.
    if (accesses.size() > 1) parent = add({"HASH", "JOIN"}, parent);
    for (auto& d : accesses) {
        if (d == "SCAN CONSTANT ROW") {
            add({"FAST", "DUAL"}, parent);
            continue;
        }
        bool search = d.rfind("SEARCH ", 0) == 0;
        std::string rest = d.substr(search ? 7 : 5);
        // The detail names a table by its alias, which ends at the first blank. An alias not found
        // in the map is taken as the table name itself.
        std::string alias = rest.substr(0, rest.find(' '));
        std::string phys = aliasToPhys.count(alias) ? aliasToPhys[alias] : alias;
        auto [owner, name] = splitPhys(phys);
        int64_t card = countOf(phys);
        PlanRow table{"TABLE ACCESS", "FULL", owner, name, "TABLE", alias};
        // Rough figures: 40 bytes a row, and a cost of 2 plus 1 for every full 100 rows. A table
        // of 250 rows gets cost 4 and 10000 bytes; an empty one still counts as one row.
        table.cardinality = std::max<int64_t>(1, card);
        table.bytes = table.cardinality * 40;
        table.cost = 2 + card / 100;
        if (name == "DUAL" && owner == "SYS") {
            add({"FAST", "DUAL"}, parent);
            continue;
        }
        size_t using_ = rest.find(" USING ");
        if (using_ == std::string::npos) {
            add(table, parent);
            continue;
        }
        std::string how = rest.substr(using_ + 7);
        // SQLite's integer primary key is its rowid, so this is shown as access by rowid and no
        // index row is added.
        if (how.rfind("INTEGER PRIMARY KEY", 0) == 0) {
            table.options = "BY USER ROWID";
            table.cardinality = 1;
            add(table, parent);
            continue;
        }
        bool covering = how.rfind("COVERING INDEX ", 0) == 0;
        // Searching for "INDEX " finds the name both after USING INDEX and after USING COVERING
        // INDEX.
        std::string idx = how.substr(how.find("INDEX ") + 6);
        idx = idx.substr(0, idx.find(' '));
        std::string idxOwner = owner, idxName;
        bool unique = false;
        // SQLite makes up this name for the index behind a UNIQUE or PRIMARY KEY constraint. The
        // first unique index of the table by name is shown in its place, or SQLite's name if the
        // dictionary has none.
        if (idx.rfind("sqlite_autoindex_", 0) == 0) {
            auto key =
                queryRows(s,
                          "SELECT INDEX_NAME FROM \"SYS.IND$\" WHERE TABLE_OWNER=?1 AND TABLE_NAME=?2 AND "
                          "UNIQUENESS='UNIQUE' ORDER BY INDEX_NAME",
                          {Value::text(owner), Value::text(name)});
            idxName = key.empty() ? idx : key[0].str(0);
            unique = true;
        } else {
            auto [o, n] = splitPhys(idx);
            idxOwner = o;
            idxName = n;
            auto u = queryRows(s, "SELECT UNIQUENESS FROM \"SYS.IND$\" WHERE OWNER=?1 AND INDEX_NAME=?2",
                               {Value::text(o), Value::text(n)});
            unique = !u.empty() && u[0].str(0) == "UNIQUE";
        }
        // A unique index gives UNIQUE SCAN just for equality: (ID=?) qualifies, while a < or > in
        // the detail, as in (ID>?), makes it a RANGE SCAN.
        PlanRow index{
            "INDEX",
            search ? (unique && how.find('>') == std::string::npos && how.find('<') == std::string::npos
                          ? "UNIQUE SCAN"
                          : "RANGE SCAN")
                   : (covering ? "FAST FULL SCAN" : "FULL SCAN"),
            idxOwner,
            idxName,
            unique ? "INDEX (UNIQUE)" : "INDEX",
            alias};
        index.cardinality = search ? 1 : table.cardinality;
        index.cost = 1;
        // A covering index holds all columns needed, so it stands alone. Otherwise the table row
        // is added first, because the index row needs its index as parent.
        if (covering) {
            add(index, parent);
        } else {
            table.options = "BY INDEX ROWID";
            table.cardinality = index.cardinality;
            table.bytes = table.cardinality * 40;
            int at = add(table, parent);
            add(index, at);
        }
    }
    // costs add up towards the statement
    for (size_t k = rows.size(); k-- > 1;) {
        PlanRow& r = rows[k];
        PlanRow& p = rows[size_t(r.parent)];
        if (p.operation != "TABLE ACCESS") {
            p.cost = std::max<int64_t>(p.cost, 0) + r.cost;
            p.cardinality = std::max(p.cardinality, r.cardinality);
            p.bytes = std::max(p.bytes, r.bytes);
        }
    }
    // An aggregate without grouping yields one row, whatever the tables below it hold.
    if (rows[0].operation == "SELECT STATEMENT" && rows.size() > 1 && rows[1].options == "AGGREGATE") {
        rows[0].cardinality = rows[1].cardinality = 1;
    }
    // the plan table may be of an older layout: fill the columns it has
    std::vector<Token> intoTokens = tokenize(into);
    Translator names(s, into, intoTokens, {});
    size_t at = 0;
    // Resolves the target name to owner and table, which the dictionary query below needs; with an
    // owner given, the table name is token 2.
    ObjectRef table = names.resolveName(intoTokens[1].is(".") ? &intoTokens[0].text : nullptr,
                                        intoTokens[intoTokens[1].is(".") ? 2 : 0].text, at, "INSERT");
    std::set<std::string> have;
    for (const Row& c : queryRows(s, "SELECT COLUMN_NAME FROM \"SYS.COL$\" WHERE OWNER=?1 AND TABLE_NAME=?2",
                                  {Value::text(table.owner), Value::text(table.name)}))
        have.insert(c.str(0));
    for (size_t k = 0; k < rows.size(); ++k) {
        const PlanRow& r = rows[k];
        auto text = [](const std::string& v) { return v.empty() ? Value() : Value::text(v); };
        // Row 0 differs from the rest: it has the OPTIMIZER, no PARENT_ID, and its cost in
        // POSITION.
        const std::pair<const char*, Value> values[] = {
            {"STATEMENT_ID", statementId},
            {"OPERATION", Value::text(r.operation)},
            {"OPTIONS", text(r.options)},
            {"OBJECT_OWNER", text(r.owner)},
            {"OBJECT_NAME", text(r.name)},
            {"OBJECT_ALIAS", text(r.alias.empty() ? "" : r.alias + "@SEL$1")},
            {"OBJECT_TYPE", text(r.type)},
            {"OPTIMIZER", k == 0 ? Value::text("ALL_ROWS") : Value()},
            {"ID", Value::integer(int64_t(k))},
            {"PARENT_ID", r.parent < 0 ? Value() : Value::integer(r.parent)},
            {"DEPTH", Value::integer(r.depth)},
            {"POSITION", Value::integer(k == 0 ? r.cost : r.position)},
            {"COST", Value::integer(r.cost)},
            {"CARDINALITY", Value::integer(r.cardinality)},
            {"BYTES", Value::integer(r.bytes)},
            {"CPU_COST", Value::integer(r.cost * 7000)},
            {"IO_COST", Value::integer(r.cost)},
            {"TIMESTAMP", Value::text(nowText())},
        };
        // Columns and placeholders grow together. Placeholders are numbered by the binds taken so
        // far, so a skipped column leaves no gap in :1, :2, :3.
        std::string cols, params;
        std::vector<Value> binds;
        for (auto& [name, v] : values) {
            if (!have.count(name)) continue;
            cols += (cols.empty() ? "" : ", ") + std::string(name);
            binds.push_back(v);
            params += (params.empty() ? ":" : ", :") + std::to_string(binds.size());
        }
        runOn(s, "INSERT INTO " + into + " (" + cols + ") VALUES (" + params + ")", binds);
    }
    return 0;
}

} // namespace zelvar::embedded
