// The runner's statements and control flow: assignments, IF, CASE, the loops.

#include "embedded/plsql/PlsqlRunner.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <mutex>
#include <set>
#include <thread>
#include <unordered_map>

namespace zelvar::embedded {

// Runs one statement through runStatement() and puts its line on an error. Nested statements come
// back here through statements(), so the depth check bounds the recursion of the interpreter and
// ends it with an error before the stack runs out.
void Block::statement(const plsql::Statement& st)
{
    if (blockNesting >= maxBlockNesting)
        throw OraError(6550,
                       "ORA-06550: line " + std::to_string(lineOf(st.at)) + ", column " +
                           std::to_string(columnOf(st.at)) +
                           ":\nPLS-00123: program too large: blocks and statements nested more than " +
                           std::to_string(maxBlockNesting) + " levels deep",
                       charOffset(sql_, t_[st.at].pos));
    ++blockNesting;
    // Lowers the depth on every way out, including the ExitLoop and ReturnFromBlock exceptions,
    // which are ordinary control flow here and pass the OraError handler untouched.
    struct Leave {
        ~Leave() { --blockNesting; }
    } leave;
    try {
        runStatement(st);
    } catch (OraError& e) {
        // an error of a statement names its line, as the server does
        if (e.code != 6550 && e.message.find("ORA-06512") == std::string::npos) {
            std::string msg = e.message + "\nORA-06512: at line " + std::to_string(lineOf(st.at));
            OraError wrapped(e.code, msg, e.offset);
            // The constructor takes no exception id, so it is copied here; without it a raised
            // user exception would be left with code 6510 alone, which all of them share.
            wrapped.userException = e.userException;
            throw wrapped;
        }
        throw;
    }
}

void Block::runStatement(const plsql::Statement& st)
{
    using K = plsql::StatementKind;
    size_t i = st.at;
    switch (st.kind) {
    case K::Null:
        return;
    case K::Assign:
        return assignment(st);
    case K::Call:
        return call(i);
    case K::If:
        return ifStatement(st);
    case K::Case:
        return caseStatement(st);
    case K::Loop:
    case K::While:
    case K::ForRange:
    case K::ForCursor:
    case K::ForQuery:
        return loop(st);
    case K::Exit:
        // EXIT is an exception caught by the nearest running loop(), so the blocks and scopes in
        // between unwind on the way.
        if (st.conditions.empty() || condition(st.conditions[0])) throw ExitLoop{};
        return;
    case K::Return:
        if (!st.exprs.empty()) returnValue_ = eval(st.exprs[0]);
        returned_ = true;
        // The OUT values are copied before the throw, since the unwinding removes the scopes that
        // hold them. The lookup by [] can add a missing name to the scope, hence the
        // scopesChanged() after it.
        if (outParameters_ && scopes_.size() > base_) {
            for (auto& [name, var] : *outParameters_)
                var = scopes_[base_][name];
            scopesChanged();
        }
        throw ReturnFromBlock{};
    case K::Raise: {
        // RAISE without a name throws the error being handled again. The parser lists such a RAISE
        // outside a handler among the unit's restrictions.
        if (st.name.full.empty()) throw current_;
        const std::string& full = st.name.full;
        // PKG.E gives E. The full name is used for the package's state, the last part for the
        // predefined exceptions.
        const std::string name = st.name.parts > 1 ? full.substr(full.rfind('.') + 1) : full;
        // an exception of a package is its state's
        if (const Var* declared = st.name.parts > 1 ? packageVariable(full, true) : find(name);
            declared && declared->type == "EXCEPTION") {
            // An exception tied to an error code is raised as that code, with the known message if
            // there is one; otherwise the text is only the padded code, so 54 gives "ORA-00054: ".
            if (declared->exceptionCode) {
                const int c = declared->exceptionCode;
                if (const PredefinedException* known = predefinedException(c)) throw OraError(c, known->message);
                char text[32];
                std::snprintf(text, sizeof text, "ORA-%05d: ", c);
                throw OraError(c, text);
            }
            OraError raised(6510, "ORA-06510: PL/SQL: unhandled user-defined exception");
            raised.userException = declared->exceptionId;
            throw raised;
        }
        // Reached when no declared exception has the name, so a declaration hides a predefined
        // exception of the same name.
        const PredefinedException* n = predefinedException(name);
        if (!n) throw OraError(6510, "ORA-06510: PL/SQL: unhandled user-defined exception");
        throw OraError(n->code, n->message);
    }
    case K::Block:
        return block(*st.block);
    case K::Open:
        return openStatement(i);
    case K::Fetch:
        return fetchStatement(i);
    case K::Close:
        return closeStatement(i);
    case K::ExecuteImmediate:
        return executeImmediate(i);
    case K::Sql:
        return sqlStatement(i);
    case K::Continue:
    case K::Goto:
    case K::Forall:
    case K::PipeRow:
        break; // refused before the unit runs (see the compile check)
    }
    syntax(st.at);
}

// Tries the forms of a target from the cheapest to the rarest: a bind, a plain variable, a
// collection's element, a record's field, a package's variable. What is left goes to assign() or
// call().
void Block::assignment(const plsql::Statement& st)
{
    const size_t i = st.at;
    const Token& tk = t_[i];
    auto constantTarget = [&](const std::string& name) {
        throw OraError(6550,
                       "ORA-06550: line " + std::to_string(lineOf(i)) + ", column " + std::to_string(columnOf(i)) +
                           ":\nPLS-00363: expression '" + name + "' cannot be used as an assignment target",
                       charOffset(sql_, t_[i].pos));
    };
    const plsql::Expr& value = st.exprs[0];
    if (st.name.bind && st.name.parts == 1) return assign(i, tk, eval(value));
    if (st.name.parts == 1 && !st.name.call && !st.name.attribute) {
        // a NUMBER variable given its arithmetic's number in place (no value made and moved)
        if (assignTargets_.size() > st.id) {
            AssignTarget& t = assignTargets_[st.id];
            // The kept target counts only while its stamp equals scopeStamp_; after a scope change
            // its address may be gone. If assignShortNumber() declines, the general path below
            // evaluates the value.
            if (t.numberTarget && t.stamp == scopeStamp_) {
                const PlsqlExpr* n = treeOf(value.b, value.e, kept(value));
                if (n && !n->toSql && assignShortNumber(*n, *this, t.target->v)) return;
            }
        }
        // a variable: where it is and what it takes are kept until a scope changes
        Value v = eval(value);
        // Statement ids start at 1, so 12 statements need 13 slots and slot 0 stays unused. The
        // value is evaluated before this, so a scope change it causes is seen by the stamp check.
        if (assignTargets_.size() <= st.id) assignTargets_.resize(size_t(unit_->statementCount) + 1);
        AssignTarget& t = assignTargets_[st.id];
        if (t.stamp != scopeStamp_) {
            t.target = find(tk.text);
            t.stamp = scopeStamp_;
            // A constant gets an empty type, which clears both flags and so keeps it out of the
            // in-place path above; the check below then refuses it each time.
            const std::string type = t.target && !t.target->constant ? t.target->type : std::string();
            t.numberTarget = type == "NUMBER" || type == "FLOAT";
            t.textTarget =
                type == "VARCHAR2" || type == "VARCHAR" || type == "CHAR" || type == "CLOB" || type == "LONG";
        }
        if (!t.target) undeclared(i, tk.text);
        if (t.target->constant) constantTarget(tk.text);
        if ((t.numberTarget && (v.kind == Value::Integer || v.kind == Value::Real)) ||
            (t.textTarget && v.kind == Value::Text))
            t.target->v = std::move(v); // what coerce gives it
        else
            t.target->v = coerce(v, t.target->type);
        return;
    }
    // a collection's element: within its elements, or the next one of an associative array
    if (tk.isName() && t_[i + 1].is("(") && find(tk.text) && find(tk.text)->collection &&
        t_[tr_.matching(i + 1) + 1].is(":=")) {
        Var& coll = *find(tk.text);
        const size_t close = tr_.matching(i + 1);
        const Value index = eval(i + 2, close);
        // The value is evaluated and coerced before the collection grows, so a failing value
        // leaves no empty element behind.
        const Value v = coerce(eval(value), coll.type);
        // With 3 elements, index 4 appends one, while 0 or 5 raises ORA-03001. A null index skips
        // both branches and is left to collectionItem().
        if (coll.indexBy && !index.isNull() && toInt(index) == int64_t(coll.items.size()) + 1) {
            Var item;
            item.type = coll.type;
            coll.items.push_back(item);
        } else if (coll.indexBy && !index.isNull() &&
                   (toInt(index) < 1 || toInt(index) > int64_t(coll.items.size())))
            throw OraError(3001, "ORA-03001: unimplemented feature: an associative array with gaps",
                           charOffset(sql_, t_[i].pos));
        collectionItem(coll, index).v = v;
        return;
    }
    // a record's field
    if (tk.isName() && t_[i + 1].is(".") && t_[i + 2].isName() && t_[i + 3].is(":=")) {
        Var* rec = find(tk.text);
        if (rec && rec->record) {
            // The field takes the value as evaluated, without coerce(), and is created if the
            // record has none of that name.
            rec->fields[t_[i + 2].text] = eval(value);
            return;
        }
        // a package's variable
        const std::string name = tk.text + "." + t_[i + 2].text;
        // Considered only if no variable in scope has the first part's name, so a local variable
        // hides a package of the same name.
        if (!rec && packageVariable(name, true)) {
            Value v = eval(value);
            if (Var* target = packageVariable(name, true)) { // (the value may have called the package)
                if (target->constant) constantTarget(name);
                target->v = coerce(v, target->type);
                scopesChanged();
                return;
            }
        }
    }
    if (t_[i + 1].is(":=")) return assign(i, tk, eval(value));
    size_t at = i;
    if (tk.isName()) return call(at); // which names what it cannot take
    syntax(i);
}

void Block::ifStatement(const plsql::Statement& st)
{
    // Conditions are evaluated in order and the first that holds ends the search, so later ones
    // have no side effects.
    for (size_t k = 0; k < st.conditions.size(); ++k)
        if (condition(st.conditions[k])) return statements(st.branches[k]);
    if (st.hasElse) statements(st.elseBranch);
}

// One try surrounds all the loop forms, so EXIT ends whichever is running. ReturnFromBlock and
// OraError are not caught and go on outwards.
void Block::loop(const plsql::Statement& st)
{
    using K = plsql::StatementKind;
    const plsql::Statements& body = st.branches[0];
    try {
        if (st.kind == K::While) {
            while (condition(st.conditions[0]))
                statements(body);
        } else if (st.kind == K::ForCursor || st.kind == K::ForQuery) {
            // FOR r IN cursor[(arguments)] | (query) LOOP: r holds each row
            const size_t k = st.kind == K::ForQuery ? st.sql.b : st.exprs[0].b;
            // The rows are fetched before the loop's scope is opened, so the query and the
            // cursor's arguments see the outer names and not the loop's own record.
            CursorRows rows = st.kind == K::ForQuery ? runQuery(st.sql.b, st.sql.e) : openCursor(k, t_[k].text, k + 1);
            scopes_.emplace_back();
            scopesChanged();
            // Removes the loop's scope at the normal end and when EXIT, RETURN or an error leaves
            // the body.
            ScopeExit pop{scopes_, scopeStamp_};
            for (const auto& row : rows.rows) {
                scopes_.back()[st.name.full] = rowRecord(rows.columns, row);
                scopesChanged();
                statements(body);
            }
        } else if (st.kind == K::ForRange) {
            // Both bounds are evaluated once, outside the index's scope; changing their variables
            // in the body does not change the number of passes. A null bound raises ORA-06502 in
            // toInt().
            const int64_t from = toInt(eval(st.exprs[0])), to = toInt(eval(st.exprs[1]));
            scopes_.emplace_back();
            scopesChanged();
            ScopeExit pop{scopes_, scopeStamp_};
            // the index is declared once; each pass gives it its value afresh (a scope's
            // variables stay where they are when the list of scopes grows)
            static_assert(std::is_nothrow_move_constructible_v<std::map<std::string, Var>>);
            Var& index = scopes_.back()[st.name.full];
            scopesChanged();
            const bool reverse = st.reverse;
            // The lower bound is written first even with REVERSE: 1 .. 3 runs 1, 2, 3 or reversed
            // 3, 2, 1, and 3 .. 1 runs no pass either way.
            for (int64_t n = reverse ? to : from; reverse ? n >= from : n <= to; n += reverse ? -1 : 1) {
                // The quick path needs the index exactly as the last pass left it. Otherwise it is
                // rebuilt in place, at the same address, so targets kept for this scope still
                // point to it.
                if (index.v.kind == Value::Integer && index.v.s.empty() && !index.v.lob &&
                    index.type == std::string_view("PLS_INTEGER") && !index.record && index.fields.empty() &&
                    !index.collection && index.items.empty())
                    index.v.i = n; // as it was given the pass before
                else {
                    index = Var{};
                    index.v = Value::integer(n);
                    index.type = "PLS_INTEGER";
                }
                statements(body);
            }
        } else {
            // Ends only by an exception: EXIT, RETURN or an error.
            for (;;)
                statements(body);
        }
    } catch (const ExitLoop&) {
    }
}

// A real number loses its fraction towards zero, so 2.9 gives 2 and -2.9 gives -2. Null and other
// kinds raise ORA-06502.
int64_t Block::toInt(const Value& v)
{
    if (v.kind == Value::Integer) return v.i;
    if (v.kind == Value::Real) return int64_t(v.d);
    if (v.kind == Value::Text) return std::atoll(v.s.c_str());
    throw OraError(6502, "ORA-06502: PL/SQL: numeric or value error");
}

void Block::caseStatement(const plsql::Statement& st)
{
    const bool hasSelector = !st.selector.empty();
    // The selector is evaluated once, however many WHEN values it is compared with.
    const Value selector = hasSelector ? eval(st.selector) : Value();
    for (size_t k = 0; k < st.conditions.size(); ++k) {
        bool match;
        if (hasSelector) {
            const Value v = eval(st.conditions[k]);
            // A null on either side matches nothing, so CASE with a null selector goes to ELSE
            // even past WHEN NULL. The null tests come first and spare the query in sameValue().
            match = !selector.isNull() && !v.isNull() && sameValue(selector, v);
        } else
            match = condition(st.conditions[k]);
        if (match) return statements(st.branches[k]);
    }
    // Without an ELSE, finding no match is an error, unlike an IF, which then does nothing.
    if (!st.hasElse) throw OraError(6592, "ORA-06592: CASE not found while executing CASE statement");
    statements(st.elseBranch);
}

// Lets the SQL engine compare the two values, so that a CASE selector matches by the same rules as
// = in a query. If no row comes back, the values count as different.
bool Block::sameValue(const Value& a, const Value& b)
{
    auto st =
        prepared("SELECT CASE WHEN :ZVA = :ZVB THEN 1 ELSE 0 END FROM DUAL", {{"ZVA", a}, {"ZVB", b}});
    auto c = st->execute();
    std::vector<Value> row;
    return c && c->next(row) && !row.empty() && row[0].kind == Value::Integer && row[0].i == 1;
}

} // namespace zelvar::embedded
