// The runner's SQL: statements and expressions handed to the SQL engine, EXECUTE IMMEDIATE,
// cursors (explicit, implicit and REF CURSORs) and their attributes.

#include "embedded/plsql/PlsqlRunner.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <mutex>
#include <set>
#include <thread>
#include <unordered_map>

namespace zelvar::embedded {

// Turns the source between tokens b and e into SQL text. Spaces and unrecognised names are copied
// as they stand, while anything the block itself knows becomes a named bind whose value is added
// to args. With x holding 5, the source "x + 1" becomes ":ZVV_X + 1" with ZVV_X = 5. The branch
// order matters: attributes, collections and local functions are tested before plain names, and
// package variables and record fields before package calls. Collection indexes, local functions
// and package functions are evaluated here, before the engine sees the statement.
std::string Block::sqlText(size_t b, size_t e, std::vector<std::pair<std::string, Value>>& args)
{
    std::string out;
    // Source offset up to which the text has been dealt with. A branch that replaces tokens copies
    // the gap from here to its token, then moves this past the last token it used; forgetting
    // either step would lose or repeat source text.
    size_t last = t_[b].pos;
    for (size_t k = b; k < e; ++k) {
        const Token& tk = t_[k];
        std::string rep;
        bool replace = false;
        if (tk.kind == Token::Bind) {
            rep = ":ZVB_" + tk.text;
            args.emplace_back("ZVB_" + tk.text, valueOf(k, tk));
            replace = true;
        } else if (tk.is("SQL") && t_[k + 1].is("%") && k + 2 < e) {
            // implicit cursor attributes of the last SQL statement
            const std::string& attr = t_[k + 2].text;
            // Comes from the row count the last statement left behind, so after an UPDATE of 3
            // rows ROWCOUNT is 3, FOUND is 1 and NOTFOUND is 0. Another attribute, such as ISOPEN,
            // gives 0.
            Value v = attr == "ROWCOUNT"   ? Value::integer(int64_t(rowCount_))
                      : attr == "FOUND"    ? Value::integer(rowCount_ > 0)
                      : attr == "NOTFOUND" ? Value::integer(rowCount_ == 0)
                                           : Value::integer(0);
            // The number is the current size of args, which grows with each bind, so two computed
            // values cannot get the same name, even when a caller passes the same args to two
            // calls.
            std::string name = "ZVF_" + std::to_string(args.size());
            out += sql_.substr(last, tk.pos - last) + ":" + name;
            args.emplace_back(name, v);
            // Steps over the percent sign and the attribute; the loop's own increment then moves
            // to the token after them.
            k += 2;
            last = t_[k].pos + t_[k].raw.size();
            continue;
        } else if (tk.kind == Token::Ident && t_[k + 1].is("%") && k + 2 < e &&
                   (cursorDefs_.count(tk.text) ||
                    (cursorVariable(tk.text) && isCursorAttribute(t_[k + 2])))) {
            // attributes of explicit cursors and cursor variables
            Value v = cursorAttribute(k, tk.text, t_[k + 2].text);
            std::string name = "ZVF_" + std::to_string(args.size());
            out += sql_.substr(last, tk.pos - last) + ":" + name;
            args.emplace_back(name, v);
            k += 2;
            last = t_[k].pos + t_[k].raw.size();
            continue;
        } else if (tk.kind == Token::Ident && !(k > b && t_[k - 1].is(".")) &&
                   (t_[k + 1].is("(") || (t_[k + 1].is(".") && k + 2 < e)) && find(tk.text) &&
                   find(tk.text)->collection) {
            // a collection's element (and its field), or COUNT, FIRST, LAST, EXISTS(n)
            Var& coll = *find(tk.text);
            // lastTok follows the last token that belongs to the reference. It starts at the name
            // after the dot and moves to a closing parenthesis or to a field name when the
            // reference is longer.
            Value v;
            size_t lastTok = k + 2;
            if (t_[k + 1].is("(")) {
                const size_t close = tr_.matching(k + 1);
                // The index goes through eval, so it may be an expression of its own, including
                // one that names another collection.
                const Var& item = collectionItem(coll, eval(k + 2, close));
                lastTok = close;
                v = item.v;
                if (t_[close + 1].is(".") && close + 2 < e && item.record) {
                    auto f = item.fields.find(t_[close + 2].text);
                    if (f == item.fields.end())
                        throw OraError(6550,
                                       "ORA-06550: line " + std::to_string(lineOf(close + 2)) +
                                           ", column " + std::to_string(columnOf(close + 2)) +
                                           ":\nPLS-00302: component '" + t_[close + 2].text +
                                           "' must be declared",
                                       charOffset(sql_, t_[close + 2].pos));
                    v = f->second;
                    lastTok = close + 2;
                }
            } else {
                const std::string& method = t_[k + 2].text;
                // Elements are numbered from 1 to count without gaps. With three items FIRST is 1,
                // LAST is 3 and EXISTS(4) is 0; with no items FIRST and LAST are NULL while COUNT
                // is 0.
                const int64_t count = int64_t(coll.items.size());
                if (method == "COUNT")
                    v = Value::integer(count);
                else if (method == "FIRST")
                    v = count ? Value::integer(1) : Value();
                else if (method == "LAST")
                    v = count ? Value::integer(count) : Value();
                else if (method == "EXISTS" && t_[k + 3].is("(")) {
                    lastTok = tr_.matching(k + 3);
                    const Value n = eval(k + 4, lastTok);
                    // A NULL index answers 0 instead of failing, and the null test must come first
                    // so that toInt is not reached with it.
                    v = Value::integer(!n.isNull() && toInt(n) >= 1 && toInt(n) <= count);
                } else
                    throw OraError(6550,
                                   "ORA-06550: line " + std::to_string(lineOf(k + 2)) + ", column " +
                                       std::to_string(columnOf(k + 2)) + ":\nPLS-00302: component '" +
                                       method + "' must be declared",
                                   charOffset(sql_, t_[k + 2].pos));
            }
            std::string name = "ZVF_" + std::to_string(args.size());
            // The space after the bind keeps its name apart from a word that follows the closing
            // parenthesis directly, as in "c(1)FROM".
            out += sql_.substr(last, tk.pos - last) + ":" + name + " ";
            args.emplace_back(name, v);
            k = lastTok;
            last = t_[k].pos + t_[k].raw.size();
            continue;
        } else if (tk.kind == Token::Ident && !(k > b && t_[k - 1].is(".")) && !t_[k + 1].is(".") &&
                   localFunction(tk.text)) {
            // a local function, with or without arguments
            auto callArgs = arguments(k + 1);
            Value v;
            // The function runs once, while the text is being built, and its result is bound as a
            // constant. Inside a WHERE clause it is therefore not called again for each row.
            runLocal(*localFor(tk.text, callArgs, true), callArgs, k, tk.text, v);
            std::string name = "ZVF_" + std::to_string(args.size());
            out += sql_.substr(last, tk.pos - last) + ":" + name + " ";
            args.emplace_back(name, v);
            if (t_[k + 1].is("(")) k = tr_.matching(k + 1);
            last = t_[k].pos + t_[k].raw.size();
            continue;
        } else if (tk.kind == Token::Ident && !(k > b && t_[k - 1].is(".")) && !t_[k + 1].is(".") &&
                   !t_[k + 1].is("(")) {
            // Tested before the variable lookup, so these two names give the block's current error
            // state even where a variable has the same name.
            if (tk.text == "SQLCODE" || tk.text == "SQLERRM") {
                rep = ":ZVV_" + tk.text;
                args.emplace_back("ZVV_" + tk.text,
                                  tk.text == "SQLCODE" ? Value::integer(sqlCode_) : sqlErrmValue(sqlErrm_));
                replace = true;
            } else if (Var* v = find(tk.text)) {
                rep = ":ZVV_" + tk.text;
                args.emplace_back("ZVV_" + tk.text, v->v);
                replace = true;
            }
        } else if (tk.kind == Token::Ident && t_[k + 1].is(".") && k + 2 < e && t_[k + 2].isName() &&
                   !(k > b && t_[k - 1].is(".")) && !t_[k + 3].is(".") && !t_[k + 3].is("(") &&
                   !find(tk.text) && packageVariable(tk.text + "." + t_[k + 2].text, true)) {
            // a package's variable
            const Var* v = packageVariable(tk.text + "." + t_[k + 2].text, true);
            std::string name = "ZVF_" + std::to_string(args.size());
            out += sql_.substr(last, tk.pos - last) + ":" + name;
            args.emplace_back(name, v->v);
            k += 2;
            last = t_[k].pos + t_[k].raw.size();
            continue;
        } else if (tk.kind == Token::Ident && t_[k + 1].is(".") && k + 2 < e &&
                   !(k > b && t_[k - 1].is(".")) && find(tk.text) && find(tk.text)->record) {
            // a record's field
            const Var* rec = find(tk.text);
            auto f = rec->fields.find(t_[k + 2].text);
            // A missing field is an error only when the record already has fields. A record that
            // has none yet, such as one not filled so far, reads as NULL.
            if (f == rec->fields.end() && !rec->fields.empty())
                throw OraError(6550,
                               "ORA-06550: line " + std::to_string(lineOf(k + 2)) + ", column " +
                                   std::to_string(columnOf(k + 2)) + ":\nPLS-00302: component '" +
                                   t_[k + 2].text + "' must be declared",
                               charOffset(sql_, t_[k + 2].pos));
            std::string name = "ZVF_" + std::to_string(args.size());
            out += sql_.substr(last, tk.pos - last) + ":" + name;
            args.emplace_back(name, f == rec->fields.end() ? Value() : f->second);
            k += 2;
            last = t_[k].pos + t_[k].raw.size();
            continue;
        } else if (tk.kind == Token::Ident && t_[k + 1].is(".") && k + 2 < e) {
            // package functions inside expressions
            std::string pkg = tk.text, fn = t_[k + 2].text;
            // Remembers the first token, because a SYS prefix shifts k by two. It marks where the
            // replaced text begins, and k goes back to it when packageFunction does not take the
            // call.
            size_t start = k;
            if ((pkg == "SYS") && t_[k + 3].is(".")) {
                pkg = t_[k + 2].text;
                fn = t_[k + 4].text;
                k += 2;
            }
            // Index of the token after the function's name. For SYS.P.F(1) starting at token 0, k
            // becomes 2 and this is 5, the opening parenthesis. On success packageFunction leaves
            // it just past the call, hence the after - 1 below.
            size_t after = k + 3;
            Value v;
            if (packageFunction(pkg, fn, after, e, v)) {
                std::string name = "ZVF_" + std::to_string(args.size());
                out += sql_.substr(last, t_[start].pos - last) + ":" + name + " ";
                args.emplace_back(name, v);
                k = after - 1;
                last = t_[after - 1].pos + t_[after - 1].raw.size();
                continue;
            }
            k = start;
        }
        if (replace) {
            out += sql_.substr(last, tk.pos - last) + rep;
            last = tk.pos + tk.raw.size();
        }
    }
    size_t endPos = e < t_.size() ? t_[e].pos : sql_.size();
    // The text ends with the last token, not where token e begins, so spaces and comments between
    // the two are left out. When the last token was replaced, last already equals this and nothing
    // is added.
    if (e > b) endPos = t_[e - 1].pos + t_[e - 1].raw.size();
    out += sql_.substr(last, endPos > last ? endPos - last : 0);
    return out;
}

// Prepares a new statement that the caller owns, for cursor queries and for the transaction
// statements that must not be kept. The other statements go through keptStatement.
std::unique_ptr<Statement> Block::prepared(const std::string& text,
                                           const std::vector<std::pair<std::string, Value>>& args)
{
    auto st = prepareOn(s_, text);
    for (auto& [name, v] : args)
        st->bind(name, v);
    return st;
}

// Keeps one prepared statement per place in the source, so a loop binds new values instead of
// preparing again. The result belongs to keptStatements_; callers must not delete it, and a later
// call for the same place binds over its values.
Statement& Block::keptStatement(size_t b, size_t e, char use, const std::string& text,
                                const std::vector<std::pair<std::string, Value>>& args)
{
    // The key packs the use into the low two bits, e above them and b from bit 33 up: b = 3, e = 7
    // and use 'C' give (3 << 33) | 29. The use is part of the key because eval and condition wrap
    // the same range in different SELECTs.
    KeptStatement& k = keptStatements_[(uint64_t(b) << 33) | (uint64_t(e) << 2) | (use == 'E' ? 0 : use == 'C' ? 1 : 2)];
    // The text can differ for the same tokens, as it depends on which names the block resolved
    // this time. The user, schema and role state are compared too, so that a statement prepared
    // under one identity is not run under another.
    if (!k.st || k.text != text || k.user != s_.user || k.schema != s_.schema ||
        k.sessionUser != s_.sessionUser || k.isDba != s_.isDba || k.rolesActive != s_.rolesActive) {
        // Dropped before preparing: if prepareOn throws, the entry holds no statement and the next
        // call prepares again instead of using a stale one.
        k.st.reset();
        k.st = prepareOn(s_, text);
        k.text = text;
        k.user = s_.user;
        k.schema = s_.schema;
        k.sessionUser = s_.sessionUser;
        k.isDba = s_.isDba;
        k.rolesActive = s_.rolesActive;
    }
    for (auto& [name, v] : args)
        k.st->bind(name, v);
    return *k.st;
}

// Gives the native tree of an expression, or null when there is none. With a kept slot the tree is
// asked for once; the separate read flag means that a null answer is remembered as well.
const PlsqlExpr* Block::treeOf(size_t b, size_t e, KeptTree* kept)
{
    if (!kept) return nativeExpression(b, e);
    if (!kept->read) {
        kept->node = nativeExpression(b, e);
        kept->read = true;
    }
    return kept->node;
}

// Evaluates an expression by the cheapest route that can do it: a single token directly, then the
// native tree, then a lone package function, and last a SELECT from DUAL. Each route that cannot
// answer falls through to the next, so a new shortcut must give the same result as the SQL it
// replaces.
Value Block::eval(size_t b, size_t e, KeptTree* kept)
{
    if (b >= e) syntax(b);
    if (e - b == 1) {
        const Token& tk = t_[b];
        if (tk.kind == Token::Number) {
            // as the SQL engine reads the literal: a long one keeps all its digits
            if (const PlsqlExpr* n = nativeExpression(b, e)) return n->value;
            // Up to 17 digits fit into 64 bits, so 42 becomes an integer here. A longer literal,
            // or one with a point or exponent such as 1e3, becomes a floating-point value.
            if (tk.text.find_first_of(".eE") == std::string::npos && tk.text.size() < 18)
                return Value::integer(std::atoll(tk.text.c_str()));
            return Value::real(std::strtod(tk.text.c_str(), nullptr));
        }
        if (tk.kind == Token::String) return tk.text.empty() ? Value() : Value::text(tk.text);
        if (tk.kind == Token::Bind) return valueOf(b, tk);
        if (tk.is("NULL")) return {};
        if (tk.is("TRUE")) return Value::integer(1);
        if (tk.is("FALSE")) return Value::integer(0);
        if (tk.is("SQLCODE")) return Value::integer(sqlCode_);
        if (tk.is("SQLERRM"))
            return sqlErrmValue(sqlErrm_);
        if (tk.isName()) {
            if (Var* v = find(tk.text)) return v->v;
        }
    }
    if (const PlsqlExpr* n = treeOf(b, e, kept); n && !n->toSql) {
        try {
            Value v = evaluatePlsql(*n, *this);
            // as a value read back from SQL: an empty text is NULL
            if (v.kind == Value::Text && v.s.empty() && !v.lob) return {};
            return v;
        } catch (const PlsqlNotNative&) {
            // The mark stays on the node, so later passes that get the same tree go straight to
            // SQL instead of failing natively each time.
            n->toSql = true;
        }
    }
    // a package function alone
    if (t_[b].kind == Token::Ident && t_[b + 1].is(".")) {
        size_t k = b;
        std::string pkg = t_[k].text, fn = t_[k + 2].text;
        if (pkg == "SYS" && t_[k + 3].is(".")) {
            pkg = t_[k + 2].text;
            fn = t_[k + 4].text;
            k += 2;
        }
        size_t after = k + 3;
        Value v;
        // The value counts only when the call is the whole expression. For P.F(1) + 2, after stops
        // at the plus sign and the SQL route below computes the sum.
        if (packageFunction(pkg, fn, after, e, v) && after == e) return v;
    }
    std::vector<std::pair<std::string, Value>> args;
    std::string text = "SELECT " + sqlText(b, e, args) + " FROM DUAL";
    PlsqlEvaluation plsqlLimits;
    auto c = keptStatement(b, e, 'E', text, args).execute();
    std::vector<Value> row;
    if (!c || !c->next(row) || row.empty()) return {};
    return row[0];
}

// Decides IF-like conditions. It tries the native tree before SQL, as eval does, but ends in a
// bool rather than a Value.
bool Block::condition(size_t b, size_t e, KeptTree* kept)
{
    std::vector<std::pair<std::string, Value>> args;
    // boolean variables hold 1/0
    if (e - b == 1 && t_[b].isName()) {
        Value v = eval(b, e);
        // A NULL variable counts as not true, so the branch it guards is skipped.
        return !v.isNull() && toInt(v) != 0;
    }
    if (e - b == 2 && t_[b].is("NOT") && t_[b + 1].isName() && find(t_[b + 1].text)) {
        Value v = eval(b + 1, e);
        return v.isNull() || toInt(v) == 0;
    }
    if (const PlsqlExpr* n = treeOf(b, e, kept); n && !n->toSql) {
        try {
            return plsqlTrue(evaluatePlsql(*n, *this));
        } catch (const PlsqlNotNative&) {
            n->toSql = true;
        }
    }
    // CASE takes its THEN branch only for a true condition, which folds unknown into 0. With x
    // NULL, "x > 3" yields 0 and so false.
    std::string text = "SELECT CASE WHEN " + sqlText(b, e, args) + " THEN 1 ELSE 0 END FROM DUAL";
    PlsqlEvaluation plsqlLimits;
    auto c = keptStatement(b, e, 'C', text, args).execute();
    std::vector<Value> row;
    return c && c->next(row) && !row.empty() && row[0].kind == Value::Integer && row[0].i == 1;
}

// Runs one SQL statement starting at token i and leaves i after its semicolon. A SELECT has its
// INTO part cut out before it goes to the engine: "SELECT a INTO x FROM t" is sent as "SELECT a
// FROM t", and the row is then stored in x.
void Block::sqlStatement(size_t& i)
{
    size_t e = semicolon(i);
    std::vector<Token> targets;
    // Zero stands for a statement without INTO. A SELECT cannot produce it, since its INTO comes
    // after token i.
    size_t intoAt = 0, fromAt = 0;
    if (t_[i].is("SELECT") || t_[i].is("WITH")) {
        intoAt = tr_.findTop(i, e, "INTO");
        if (intoAt == e)
            throw OraError(6550,
                           "ORA-06550: line " + std::to_string(lineOf(i)) + ", column " +
                               std::to_string(columnOf(i)) +
                               ":\nPLS-00428: an INTO clause is expected in this SELECT statement",
                           charOffset(sql_, t_[i].pos));
        fromAt = tr_.findTop(intoAt, e, "FROM");
        for (size_t k = intoAt + 1; k < fromAt; ++k)
            if (t_[k].isName() || t_[k].kind == Token::Bind) targets.push_back(t_[k]);
    }
    const bool bulk = intoAt > i + 2 && t_[intoAt - 1].is("COLLECT") && t_[intoAt - 2].is("BULK");
    std::vector<std::pair<std::string, Value>> args;
    std::string text;
    // Both halves add to the same args, so their computed binds keep distinct names. For a bulk
    // SELECT the first half also stops before BULK COLLECT.
    if (intoAt)
        text = sqlText(i, bulk ? intoAt - 2 : intoAt, args) + " " + sqlText(fromAt, e, args);
    else
        text = sqlText(i, e, args);
    // the transaction statements as they come; the others kept for the next pass
    const bool keep = !(t_[i].is("COMMIT") || t_[i].is("ROLLBACK") || t_[i].is("SAVEPOINT") || t_[i].is("LOCK"));
    // once owns a statement that is used a single time, while st merely points at it or at the
    // kept one. It must stay alive as long as the cursor c is read.
    std::unique_ptr<Statement> once = keep ? nullptr : prepared(text, args);
    Statement* st = keep ? &keptStatement(i, e, 'S', text, args) : once.get();
    auto c = st->execute();
    if (bulk) {
        // every row into the collections; none is no error
        std::vector<std::vector<Value>> rows;
        std::vector<Value> row;
        while (c && c->next(row))
            rows.push_back(row);
        fillCollections(intoAt + 1, targets, columnNames(*st), rows);
        rowCount_ = rows.size();
        i = e + 1;
        return;
    }
    if (intoAt) {
        std::vector<Value> row, extra;
        if (!c || !c->next(row)) throw OraError(1403, "ORA-01403: no data found");
        // A second row is asked for before anything is stored, so when too many rows come the
        // targets keep their old values.
        if (c->next(extra))
            throw OraError(1422, "ORA-01422: exact fetch returns more than requested number of rows");
        // A single target that is a record takes the whole row by column name; otherwise the
        // values go to the targets in order.
        Var* rec =
            targets.size() == 1 && targets[0].kind != Token::Bind ? find(targets[0].text) : nullptr;
        if (rec && rec->record)
            *rec = rowRecord(columnNames(*st), row);
        else
            for (size_t k = 0; k < targets.size() && k < row.size(); ++k)
                assign(i, targets[k], row[k]);
        rowCount_ = 1;
    } else {
        rowCount_ = st->rowCount();
    }
    i = e + 1;
}

// Runs SQL whose text is computed at run time. The text expression begins after the two keywords
// and ends at INTO or USING, whichever comes first; a clause that is absent is reported as e,
// which makes the minimum work.
void Block::executeImmediate(size_t& i)
{
    size_t e = semicolon(i);
    size_t intoAt = tr_.findTop(i + 2, e, "INTO"), usingAt = tr_.findTop(i + 2, e, "USING");
    size_t exprEnd = std::min(intoAt, usingAt);
    Value text = eval(i + 2, exprEnd);
    std::string sql = valueText(text);
    // The engine gets one bare statement, so "DELETE FROM t;" followed by a newline is sent as
    // "DELETE FROM t".
    while (!sql.empty() && (sql.back() == ';' || sql.back() == ' ' || sql.back() == '\n'))
        sql.pop_back();
    auto st = prepareOn(s_, sql);
    if (usingAt < e) {
        int pos = 1;
        size_t start = usingAt + 1;
        // k runs up to and including e, because the last argument is ended by the semicolon and
        // not by a comma. Values are bound by position from 1, so in "USING a, IN b" a is 1 and b
        // is 2.
        for (size_t k = start; k <= e; ++k) {
            if (k == e || t_[k].is(",")) {
                size_t b = start;
                if (t_[b].is("IN")) ++b;
                st->bind(pos++, eval(b, k));
                start = k + 1;
            }
        }
    }
    auto c = st->execute();
    if (intoAt < e) {
        std::vector<Value> row;
        if (!c || !c->next(row)) throw OraError(1403, "ORA-01403: no data found");
        size_t n = 0;
        for (size_t k = intoAt + 1; k < std::min(usingAt, e); ++k)
            if (t_[k].isName() || t_[k].kind == Token::Bind) {
                if (n < row.size()) assign(k, t_[k], row[n]);
                ++n;
            }
    }
    i = e + 1;
}

// Rows of the open cursor variables, by handle. The map belongs to the thread and not to a block,
// so a handle held in a variable still works when another block on the same thread looks it up.
std::map<int64_t, Block::CursorRows>& Block::refCursors()
{
    static thread_local std::map<int64_t, CursorRows> open;
    return open;
}

// Counter for the current thread, handed out by reference so that callers can change it. It starts
// at 0 on each thread.
int& Block::blocksRunning()
{
    static thread_local int n = 0;
    return n;
}

// Finds a variable that might hold a cursor handle; a declared cursor of the same name comes first
// and gives null. The variable's type is not looked at, so sqlText also tests the attribute's name
// and openFor tests the type.
Var* Block::cursorVariable(const std::string& name)
{
    if (cursorDefs_.count(name)) return nullptr;
    Var* v = find(name);
    if (!v || v->record) return nullptr;
    return v;
}

// Finds the rows behind a cursor name, null meaning declared but not open. Declared cursors are
// looked up by name, variables through the handle they hold, so two variables with the same handle
// share rows and position.
Block::CursorRows* Block::openRows(size_t at, const std::string& name)
{
    if (cursorDefs_.count(name)) {
        auto o = openCursors_.find(name);
        return o == openCursors_.end() ? nullptr : &o->second;
    }
    Var* v = cursorVariable(name);
    if (!v) undeclared(at, name);
    if (v->v.kind != Value::Integer) return nullptr;
    auto o = refCursors().find(v->v.i);
    return o == refCursors().end() ? nullptr : &o->second;
}

std::vector<std::string> Block::columnNames(Statement& st)
{
    std::vector<std::string> out;
    for (const ColumnInfo& c : st.columns())
        out.push_back(c.name);
    return out;
}

// Builds a record from a row, with the column names as field names. When two columns have the same
// name the later value replaces the earlier one, so such queries need aliases.
Var Block::rowRecord(const std::vector<std::string>& columns, const std::vector<Value>& row)
{
    Var r;
    r.type = "ANY";
    r.record = true;
    for (size_t c = 0; c < columns.size() && c < row.size(); ++c)
        r.fields[columns[c]] = row[c];
    return r;
}

// Stores the parameters and the token range of the query, not its text. The query is turned into
// SQL at each OPEN and so sees the variables' values of that moment.
void Block::cursorDeclaration(const plsql::Declaration& d)
{
    // a cursor declared without its query (in a package's declarations) cannot be opened here
    if (d.query.b == d.query.e) syntax(d.at);
    CursorDef def;
    size_t k = d.at + 2;
    def.params = parameterList(t_, tr_, k);
    def.queryB = d.query.b;
    def.queryE = d.query.e;
    cursorDefs_[d.name] = def;
}

// Reads the whole result at once. Later fetches just move an index through these rows, so changes
// made to the tables after the OPEN do not show, and a large result is held in memory.
Block::CursorRows Block::runQuery(size_t b, size_t e)
{
    std::vector<std::pair<std::string, Value>> args;
    std::string text = sqlText(b, e, args);
    auto st = prepared(text, args);
    auto c = st->execute();
    CursorRows out;
    out.columns = columnNames(*st);
    std::vector<Value> row;
    while (c && c->next(row))
        out.rows.push_back(row);
    return out;
}

bool Block::isCursorAttribute(const Token& tk)
{
    return tk.is("FOUND") || tk.is("NOTFOUND") || tk.is("ROWCOUNT") || tk.is("ISOPEN");
}

// Runs a declared cursor's query with its parameters. For a parameter p with default 10, "OPEN c"
// uses 10 and "OPEN c(3)" uses 3; a parameter with neither argument nor default is an error.
Block::CursorRows Block::openCursor(size_t at, const std::string& name, size_t argsOpen)
{
    auto d = cursorDefs_.find(name);
    if (d == cursorDefs_.end()) undeclared(at, name);
    // A copy, so the definition stays valid whatever the evaluation of arguments and the query
    // does to cursorDefs_.
    const CursorDef def = d->second;
    auto args = arguments(argsOpen);
    if (args.size() > def.params.size()) wrongArguments(at, name);
    std::map<std::string, Var> values;
    for (size_t p = 0; p < def.params.size(); ++p) {
        Var v;
        v.type = def.params[p].type;
        if (p < args.size())
            v.v = coerce(eval(args[p].first, args[p].second), v.type);
        else if (def.params[p].defaultB)
            v.v = eval(def.params[p].defaultB, def.params[p].defaultE);
        else
            wrongArguments(at, name);
        values[def.params[p].name] = v;
    }
    // Pushed only after the arguments and defaults are evaluated, so those see the caller's
    // variables and not the parameters. From here sqlText finds the parameters as ordinary
    // variables and binds them.
    scopes_.push_back(std::move(values));
    scopesChanged();
    ScopeExit pop{scopes_, scopeStamp_};
    return runQuery(def.queryB, def.queryE);
}

Value Block::cursorAttribute(size_t at, const std::string& cursor, const std::string& attr)
{
    const CursorRows* o = openRows(at, cursor);
    // Answered before the open check, since asking a closed cursor for ISOPEN must give 0 and not
    // ORA-01001.
    if (attr == "ISOPEN") return Value::integer(o != nullptr);
    if (!o) throw OraError(1001, "ORA-01001: invalid cursor");
    // The read position is also the number of rows handed out: with two rows, a third fetch leaves
    // ROWCOUNT at 2 and FOUND at 0.
    if (attr == "ROWCOUNT") return Value::integer(int64_t(o->next));
    // Before the first fetch neither FOUND nor NOTFOUND is known, so the answer is NULL.
    if (!o->fetched) return Value();
    if (attr == "FOUND") return Value::integer(o->found);
    if (attr == "NOTFOUND") return Value::integer(!o->found);
    throw OraError(6550, "ORA-06550: PLS-00302: component '" + attr + "' must be declared");
}

void Block::openStatement(size_t& i)
{
    const size_t e = semicolon(i);
    const std::string name = t_[i + 1].text;
    if (t_[i + 2].is("FOR")) return openFor(i, e);
    if (openCursors_.count(name)) throw OraError(6511, "ORA-06511: PL/SQL: cursor already open");
    // The right side of an assignment runs first, so when openCursor throws no entry is made and
    // the cursor does not look open.
    openCursors_[name] = openCursor(i + 1, name, i + 2);
    i = e + 1;
}

// Opens a cursor variable, either on a query written in place or on SQL text held in an
// expression. Unlike a declared cursor, it may be opened again without a CLOSE.
void Block::openFor(size_t& i, size_t e)
{
    Var* var = cursorVariable(t_[i + 1].text);
    if (!var) undeclared(i + 1, t_[i + 1].text);
    if (kindOfType(var->type) != '?')
        throw OraError(6550,
                       "ORA-06550: line " + std::to_string(lineOf(i + 1)) + ", column " +
                           std::to_string(columnOf(i + 1)) + ":\nPLS-00382: expression is of wrong type",
                       charOffset(sql_, t_[i + 1].pos));
    const size_t usingAt = tr_.findTop(i + 3, e, "USING");
    CursorRows rows;
    // A query written in place takes the block's variables through sqlText. Otherwise the tokens
    // are evaluated to a text, whose placeholders are filled from USING.
    if ((t_[i + 3].is("SELECT") || t_[i + 3].is("WITH")) && usingAt == e) {
        rows = runQuery(i + 3, e);
    } else {
        std::string text = valueText(eval(i + 3, usingAt));
        while (!text.empty() && (text.back() == ';' || text.back() == ' ' || text.back() == '\n'))
            text.pop_back();
        auto st = prepareOn(s_, text);
        size_t bound = 0;
        if (usingAt < e) {
            for (auto [b, x] : tr_.splitTop(usingAt + 1, e, ",")) {
                if (t_[b].is("IN")) ++b;
                // Checked before binding, so with two placeholders a third USING value raises
                // ORA-01006. Too few values are noticed after the loop.
                if (bound >= st->bindNames().size())
                    throw OraError(1006, "ORA-01006: bind variable does not exist");
                st->bind(int(++bound), eval(b, x));
            }
        }
        if (bound < st->bindNames().size()) throw OraError(1008, "ORA-01008: not all variables bound");
        auto c = st->execute();
        rows.columns = columnNames(*st);
        std::vector<Value> row;
        while (c && c->next(row))
            rows.rows.push_back(row);
    }
    static thread_local int64_t handles = 0;
    // A handle that is still open is used again, so other variables holding it see the new rows
    // too; otherwise the thread's counter gives a fresh one, starting at 1. The new rows have been
    // read in full by now, so a failing query leaves the old result in place.
    int64_t id = var->v.kind == Value::Integer && refCursors().count(var->v.i) ? var->v.i : ++handles;
    refCursors()[id] = std::move(rows);
    var->v = Value::integer(id);
    i = e + 1;
}

// Hands out rows that were read at OPEN, one at a time or in bulk, and updates the state that
// cursorAttribute reports.
void Block::fetchStatement(size_t& i)
{
    const size_t e = semicolon(i);
    const std::string name = t_[i + 1].text;
    const bool bulk = t_[i + 2].is("BULK");
    if (bulk && !(t_[i + 3].is("COLLECT") && t_[i + 4].is("INTO"))) syntax(i + 3);
    if (!bulk && !t_[i + 2].is("INTO")) syntax(i + 2);
    CursorRows* o = openRows(i + 1, name);
    if (!o) throw OraError(1001, "ORA-01001: invalid cursor");
    CursorRows& cur = *o;
    if (bulk) {
        // FETCH cursor BULK COLLECT INTO collection, ... [LIMIT n]: %NOTFOUND once fewer rows
        // than asked for came
        const size_t limitAt = tr_.findTop(i + 5, e, "LIMIT");
        // Without LIMIT the fetch takes all the rows that remain.
        size_t wanted = cur.rows.size() - cur.next;
        if (limitAt < e) {
            const Value limit = eval(limitAt + 1, e);
            if (limit.isNull() || toInt(limit) < 1)
                throw OraError(6502, "ORA-06502: PL/SQL: numeric or value error");
            wanted = size_t(toInt(limit));
        }
        std::vector<Token> targets;
        for (auto [b, x] : tr_.splitTop(i + 5, limitAt, ",")) {
            if (x != b + 1) syntax(b);
            targets.push_back(t_[b]);
        }
        const size_t n = std::min(wanted, cur.rows.size() - cur.next);
        std::vector<std::vector<Value>> rows(cur.rows.begin() + long(cur.next),
                                             cur.rows.begin() + long(cur.next + n));
        // Comes before the position moves, so if filling the collections throws, the same rows are
        // still there to fetch.
        fillCollections(i + 5, targets, cur.columns, rows);
        cur.next += n;
        cur.fetched = true;
        // With five rows and LIMIT 2 the fetches bring 2, 2 and 1 rows, and the third already sets
        // NOTFOUND although it brought a row. Without LIMIT one row is enough for FOUND.
        cur.found = limitAt < e ? n == wanted : n > 0;
        i = e + 1;
        return;
    }
    cur.fetched = true;
    // Running past the last row is no error: found turns false and the targets keep their values.
    cur.found = cur.next < cur.rows.size();
    if (cur.found) {
        const std::vector<Value> row = cur.rows[cur.next++];
        auto targets = tr_.splitTop(i + 3, e, ",");
        Var* rec = targets.size() == 1 && targets[0].second == targets[0].first + 1 &&
                           t_[targets[0].first].kind != Token::Bind
                       ? find(t_[targets[0].first].text)
                       : nullptr;
        if (rec && rec->record)
            *rec = rowRecord(cur.columns, row);
        else {
            // Separate targets must match the columns in number. Each is either a plain name or
            // bind, or a record's field written as three tokens, as in "r.a".
            if (targets.size() != row.size())
                throw OraError(6504,
                               "ORA-06504: PL/SQL: Return types of Result Set variables or query do "
                               "not match");
            for (size_t k = 0; k < targets.size(); ++k) {
                auto [b, x] = targets[k];
                if (x == b + 3 && t_[b + 1].is(".")) {
                    Var* r = find(t_[b].text);
                    if (!r || !r->record) undeclared(b, t_[b].text);
                    r->fields[t_[b + 2].text] = row[k];
                } else if (x == b + 1)
                    assign(b, t_[b], row[k]);
                else
                    syntax(b);
            }
        }
    }
    i = e + 1;
}

// Closes a cursor by dropping its rows. A variable keeps its old handle number, but that no longer
// leads anywhere, so a second CLOSE raises ORA-01001, as does one through another variable with
// the same handle.
void Block::closeStatement(size_t& i)
{
    const size_t e = semicolon(i);
    const std::string& name = t_[i + 1].text;
    Var* var = cursorVariable(name);
    if (!var && !cursorDefs_.count(name)) undeclared(i + 1, name);
    const bool closed = var ? var->v.kind == Value::Integer && refCursors().erase(var->v.i)
                            : openCursors_.erase(name) > 0;
    if (!closed) throw OraError(1001, "ORA-01001: invalid cursor");
    i = e + 1;
}

} // namespace zelvar::embedded
