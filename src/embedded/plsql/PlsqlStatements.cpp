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

void Block::statement(size_t& i)
{
    const Token& tk = t_[i];
    size_t at = i;
    if (blockNesting >= maxBlockNesting)
        throw OraError(6550,
                       "ORA-06550: line " + std::to_string(lineOf(i)) + ", column " +
                           std::to_string(columnOf(i)) +
                           ":\nPLS-00123: program too large: blocks and statements nested more than " +
                           std::to_string(maxBlockNesting) + " levels deep",
                       charOffset(sql_, tk.pos));
    ++blockNesting;
    struct Leave {
        ~Leave() { --blockNesting; }
    } leave;
    try {
        // the shapes of an assignment and an IF are read once (a loop runs them again)
        if (Shape* shape = shapeAt(i)) {
            if (shape->kind == Shape::Assign) return assignment(i, *shape);
            return cachedIf(i, *shape);
        }
        if (tk.is("BEGIN") || tk.is("DECLARE")) return block(i);
        if (tk.is("NULL") && t_[i + 1].is(";")) {
            i += 2;
            return;
        }
        if (tk.is("IF")) return ifStatement(i);
        if (tk.is("LOOP") || tk.is("WHILE") || tk.is("FOR")) return loop(i);
        if (tk.is("EXIT")) {
            size_t e = semicolon(i);
            bool leave = true;
            if (t_[i + 1].is("WHEN")) leave = condition(i + 2, e);
            i = e + 1;
            if (leave) throw ExitLoop{};
            return;
        }
        if (tk.is("RETURN")) {
            size_t e = semicolon(i);
            if (e > i + 1) returnValue_ = eval(i + 1, e);
            returned_ = true;
            if (outParameters_ && !scopes_.empty()) {
                for (auto& [name, var] : *outParameters_)
                    var = scopes_.front()[name];
                scopesChanged();
            }
            throw ReturnFromBlock{};
        }
        if (tk.is("RAISE")) {
            size_t e = semicolon(i);
            if (e == i + 1) throw current_;
            if (const Var* declared = find(t_[i + 1].text); declared && declared->type == "EXCEPTION") {
                if (declared->exceptionCode) {
                    const int c = declared->exceptionCode;
                    if (const PredefinedException* known = predefinedException(c))
                        throw OraError(c, known->message);
                    char text[32];
                    std::snprintf(text, sizeof text, "ORA-%05d: ", c);
                    throw OraError(c, text);
                }
                OraError raised(6510, "ORA-06510: PL/SQL: unhandled user-defined exception");
                raised.userException = declared->exceptionId;
                throw raised;
            }
            const PredefinedException* n = predefinedException(t_[i + 1].text);
            if (!n) throw OraError(6510, "ORA-06510: PL/SQL: unhandled user-defined exception");
            throw OraError(n->code, n->message);
        }
        if (tk.is("EXECUTE") && t_[i + 1].is("IMMEDIATE")) return executeImmediate(i);
        if (tk.is("SELECT") || tk.is("INSERT") || tk.is("UPDATE") || tk.is("DELETE") || tk.is("COMMIT") ||
            tk.is("ROLLBACK") || tk.is("SAVEPOINT") || tk.is("LOCK") || tk.is("MERGE") || tk.is("WITH"))
            return sqlStatement(i);
        if (tk.is("CASE")) return caseStatement(i);
        if (tk.is("OPEN") && t_[i + 1].isName()) return openStatement(i);
        if (tk.is("FETCH") && t_[i + 1].isName()) return fetchStatement(i);
        if (tk.is("CLOSE") && t_[i + 1].isName()) return closeStatement(i);
        // a collection's element: within its elements, or the next one of an associative array
        if (tk.isName() && t_[i + 1].is("(") && find(tk.text) && find(tk.text)->collection &&
            t_[tr_.matching(i + 1) + 1].is(":=")) {
            Var& coll = *find(tk.text);
            const size_t close = tr_.matching(i + 1), e = semicolon(i);
            const Value index = eval(i + 2, close);
            const Value v = coerce(eval(close + 2, e), coll.type);
            if (coll.indexBy && !index.isNull() && toInt(index) == int64_t(coll.items.size()) + 1) {
                Var item;
                item.type = coll.type;
                coll.items.push_back(item);
            } else if (coll.indexBy && !index.isNull() &&
                       (toInt(index) < 1 || toInt(index) > int64_t(coll.items.size())))
                throw OraError(3001, "ORA-03001: unimplemented feature: an associative array with gaps",
                               charOffset(sql_, t_[i].pos));
            collectionItem(coll, index).v = v;
            i = e + 1;
            return;
        }
        // a record's field
        if (tk.isName() && t_[i + 1].is(".") && t_[i + 2].isName() && t_[i + 3].is(":=")) {
            Var* rec = find(tk.text);
            if (rec && rec->record) {
                size_t e = semicolon(i);
                rec->fields[t_[i + 2].text] = eval(i + 4, e);
                i = e + 1;
                return;
            }
        }
        // assignment
        if ((tk.kind == Token::Bind || tk.isName()) && t_[i + 1].is(":=")) {
            size_t e = semicolon(i);
            Value v = eval(i + 2, e);
            assign(i, tk, v);
            i = e + 1;
            return;
        }
        if (tk.isName()) return call(i);
        syntax(i);
    } catch (OraError& e) {
        // an error of a statement names its line, as the server does
        if (e.code != 6550 && e.message.find("ORA-06512") == std::string::npos) {
            std::string msg = e.message + "\nORA-06512: at line " + std::to_string(lineOf(at));
            OraError wrapped(e.code, msg, e.offset);
            wrapped.userException = e.userException;
            throw wrapped;
        }
        throw;
    }
}

Block::Shape* Block::shapeAt(size_t i)
{
    if (shapeIndex_.empty()) shapeIndex_.assign(t_.size(), 0);
    uint32_t& slot = shapeIndex_[i];
    if (slot == 1) return nullptr;
    if (slot > 1) return &shapes_[slot - 2];
    slot = 1;
    const Token& tk = t_[i];
    Shape shape;
    if (tk.is("IF")) {
        shape.kind = Shape::If;
        if (!ifShape(i, shape)) return nullptr;
    } else if ((tk.kind == Token::Bind || tk.isName()) && t_[i + 1].is(":=")) {
        // the keywords statement() takes before an assignment
        static const std::set<std::string, std::less<>> keywords = {
            "BEGIN",  "DECLARE", "NULL",     "IF",     "LOOP",     "WHILE",   "FOR",   "EXIT",
            "RETURN", "RAISE",   "EXECUTE",  "SELECT", "INSERT",   "UPDATE",  "DELETE", "COMMIT",
            "ROLLBACK", "SAVEPOINT", "LOCK", "MERGE",  "WITH",     "CASE",    "OPEN",  "FETCH",
            "CLOSE"};
        if (tk.kind == Token::Ident && keywords.count(tk.text)) return nullptr;
        shape.kind = Shape::Assign;
        shape.end = semicolon(i);
    } else {
        return nullptr;
    }
    shapes_.push_back(std::move(shape));
    slot = uint32_t(shapes_.size() + 1);
    return &shapes_.back();
}

bool Block::ifShape(size_t i, Shape& shape) const
{
    try {
        const size_t endIf = closing(i);
        size_t k = i;
        while (k < endIf) {
            const Token& tk = t_[k];
            if (tk.is("IF") || tk.is("ELSIF")) {
                size_t thenAt = k + 1;
                while (!t_[thenAt].is("THEN")) {
                    if (t_[thenAt].is("(")) thenAt = tr_.matching(thenAt);
                    if (t_[thenAt].is("CASE")) thenAt = caseEnd(thenAt, endIf);
                    ++thenAt;
                    if (thenAt >= endIf) return false;
                }
                size_t body = thenAt + 1, b = body;
                while (b < endIf - 2 && !t_[b].is("ELSIF") && !t_[b].is("ELSE") &&
                       !(t_[b].is("END") && t_[b + 1].is("IF")))
                    skipStatement(b);
                shape.branches.push_back({k + 1, thenAt, body, b, {}});
                k = b;
            } else if (tk.is("ELSE")) {
                size_t e = k + 1;
                while (e < endIf - 2 && !(t_[e].is("END") && t_[e + 1].is("IF")))
                    skipStatement(e);
                shape.branches.push_back({0, 0, k + 1, e, {}});
                k = e;
            } else
                break; // END IF
        }
        shape.end = endIf;
        return true;
    } catch (const OraError&) {
        return false;
    }
}

void Block::assignment(size_t& i, Shape& shape)
{
    const Token& tk = t_[i];
    // a NUMBER variable given its arithmetic's number in place (no value made and moved)
    if (shape.numberTarget && shape.targetStamp == scopeStamp_ && tk.kind != Token::Bind) {
        const PlsqlExpr* n = treeOf(i + 2, shape.end, &shape.tree);
        if (n && !n->toSql && assignShortNumber(*n, *this, shape.target->v)) {
            i = shape.end + 1;
            return;
        }
    }
    Value v = eval(i + 2, shape.end, &shape.tree);
    if (tk.kind == Token::Bind) {
        assign(i, tk, v);
    } else {
        if (shape.targetStamp != scopeStamp_) {
            shape.target = find(tk.text);
            shape.targetStamp = scopeStamp_;
            const std::string type = shape.target ? shape.target->type : std::string();
            shape.numberTarget = type == "NUMBER" || type == "FLOAT";
            shape.textTarget =
                type == "VARCHAR2" || type == "VARCHAR" || type == "CHAR" || type == "CLOB" || type == "LONG";
        }
        if (!shape.target) undeclared(i, tk.text);
        if ((shape.numberTarget && (v.kind == Value::Integer || v.kind == Value::Real)) ||
            (shape.textTarget && v.kind == Value::Text))
            shape.target->v = std::move(v); // what coerce gives it
        else
            shape.target->v = coerce(v, shape.target->type);
    }
    i = shape.end + 1;
}

void Block::cachedIf(size_t& i, Shape& shape)
{
    for (Shape::Branch& br : shape.branches)
        if (!br.condE || condition(br.condB, br.condE, &br.tree)) {
            size_t x = br.bodyB;
            statements(x, br.bodyE);
            break;
        }
    i = shape.end;
    if (!t_[i].is(";")) syntax(i);
    ++i;
}

size_t Block::caseEnd(size_t k, size_t limit) const
{
    int depth = 0;
    for (; k < limit; ++k) {
        if (t_[k].is("(")) {
            k = tr_.matching(k);
            continue;
        }
        if (t_[k].is("CASE"))
            ++depth;
        else if (t_[k].is("END") && --depth == 0)
            return k;
    }
    return limit;
}

void Block::ifStatement(size_t& i)
{
    size_t endIf = closing(i);
    size_t k = i;
    bool done = false;
    while (k < endIf) {
        const Token& tk = t_[k];
        if (tk.is("IF") || tk.is("ELSIF")) {
            size_t thenAt = k + 1;
            while (!t_[thenAt].is("THEN")) {
                if (t_[thenAt].is("(")) thenAt = tr_.matching(thenAt);
                if (t_[thenAt].is("CASE")) thenAt = caseEnd(thenAt, endIf);
                ++thenAt;
                if (thenAt >= endIf) syntax(thenAt);
            }
            size_t body = thenAt + 1, b = body;
            while (b < endIf - 2 && !t_[b].is("ELSIF") && !t_[b].is("ELSE") &&
                   !(t_[b].is("END") && t_[b + 1].is("IF")))
                skipStatement(b);
            if (!done && condition(k + 1, thenAt)) {
                size_t x = body;
                statements(x, b);
                done = true;
            }
            k = b;
        } else if (tk.is("ELSE")) {
            size_t b = k + 1;
            size_t e = b;
            while (e < endIf - 2 && !(t_[e].is("END") && t_[e + 1].is("IF")))
                skipStatement(e);
            if (!done) statements(b, e);
            done = true;
            k = e;
        } else
            break; // END IF
    }
    i = endIf;
    expect(i, ";");
}

void Block::loop(size_t& i)
{
    size_t loopAt = i;
    while (loopAt < endIndex(t_) && !t_[loopAt].is("LOOP"))
        ++loopAt;
    if (loopAt >= endIndex(t_)) syntax(loopAt);
    size_t endLoop = closing(loopAt); // past END LOOP
    size_t bodyEnd = endLoop - 2;
    auto body = [&]() {
        size_t b = loopAt + 1;
        statements(b, bodyEnd);
    };
    try {
        if (t_[i].is("WHILE")) {
            while (condition(i + 1, loopAt))
                body();
        } else if (t_[i].is("FOR")) {
            std::string var = t_[i + 1].text;
            if (!t_[i + 2].is("IN")) syntax(i + 2);
            size_t k = i + 3;
            bool reverse = false;
            if (t_[k].is("REVERSE")) {
                reverse = true;
                ++k;
            }
            size_t dots = k;
            while (dots < loopAt && !t_[dots].is(".."))
                ++dots;
            if (dots >= loopAt) {
                // FOR r IN cursor[(arguments)] | (query) LOOP: r holds each row
                CursorRows rows =
                    t_[k].is("(") ? runQuery(k + 1, tr_.matching(k)) : openCursor(k, t_[k].text, k + 1);
                scopes_.emplace_back();
                scopesChanged();
                ScopeExit pop{scopes_, scopeStamp_};
                for (const auto& row : rows.rows) {
                    scopes_.back()[var] = rowRecord(rows.columns, row);
                    scopesChanged();
                    body();
                }
                throw ExitLoop{}; // the rows are done: leave as EXIT does
            }
            int64_t from = toInt(eval(k, dots)), to = toInt(eval(dots + 1, loopAt));
            scopes_.emplace_back();
            scopesChanged();
            ScopeExit pop{scopes_, scopeStamp_};
            // the index is declared once; each pass gives it its value afresh (a scope's
            // variables stay where they are when the list of scopes grows)
            static_assert(std::is_nothrow_move_constructible_v<std::map<std::string, Var>>);
            Var& index = scopes_.back()[var];
            scopesChanged();
            for (int64_t n = reverse ? to : from; reverse ? n >= from : n <= to; n += reverse ? -1 : 1) {
                if (index.v.kind == Value::Integer && index.v.s.empty() && !index.v.lob &&
                    index.type == std::string_view("PLS_INTEGER") && !index.record && index.fields.empty() &&
                    !index.collection && index.items.empty())
                    index.v.i = n; // as it was given the pass before
                else
                    index = Var{Value::integer(n), "PLS_INTEGER", false, {}};
                body();
            }
        } else {
            for (;;)
                body();
        }
    } catch (const ExitLoop&) {
    }
    i = endLoop;
    if (t_[i].isName()) ++i;
    expect(i, ";");
}

int64_t Block::toInt(const Value& v)
{
    if (v.kind == Value::Integer) return v.i;
    if (v.kind == Value::Real) return int64_t(v.d);
    if (v.kind == Value::Text) return std::atoll(v.s.c_str());
    throw OraError(6502, "ORA-06502: PL/SQL: numeric or value error");
}

void Block::caseStatement(size_t& i)
{
    const size_t endCase = closing(i); // past END CASE
    const size_t bodyLimit = endCase - 2;
    size_t firstWhen = i + 1;
    while (firstWhen < bodyLimit && !t_[firstWhen].is("WHEN")) {
        if (t_[firstWhen].is("(")) firstWhen = tr_.matching(firstWhen);
        ++firstWhen;
    }
    const bool hasSelector = firstWhen > i + 1;
    const Value selector = hasSelector ? eval(i + 1, firstWhen) : Value();
    size_t k = firstWhen;
    bool done = false;
    while (k < bodyLimit && !done) {
        if (t_[k].is("WHEN")) {
            size_t thenAt = k + 1;
            while (thenAt < bodyLimit && !t_[thenAt].is("THEN")) {
                if (t_[thenAt].is("(")) thenAt = tr_.matching(thenAt);
                ++thenAt;
            }
            if (thenAt >= bodyLimit) syntax(thenAt);
            size_t b = thenAt + 1;
            while (b < bodyLimit && !t_[b].is("WHEN") && !t_[b].is("ELSE"))
                skipStatement(b);
            bool match;
            if (hasSelector) {
                const Value v = eval(k + 1, thenAt);
                match = !selector.isNull() && !v.isNull() && sameValue(selector, v);
            } else
                match = condition(k + 1, thenAt);
            if (match) {
                size_t x = thenAt + 1;
                statements(x, b);
                done = true;
            }
            k = b;
        } else if (t_[k].is("ELSE")) {
            size_t b = k + 1;
            statements(b, bodyLimit);
            done = true;
        } else
            syntax(k);
    }
    if (!done) throw OraError(6592, "ORA-06592: CASE not found while executing CASE statement");
    i = endCase;
    if (t_[i].isName()) ++i;
    expect(i, ";");
}

bool Block::sameValue(const Value& a, const Value& b)
{
    auto st =
        prepared("SELECT CASE WHEN :ZVA = :ZVB THEN 1 ELSE 0 END FROM DUAL", {{"ZVA", a}, {"ZVB", b}});
    auto c = st->execute();
    std::vector<Value> row;
    return c && c->next(row) && !row.empty() && row[0].kind == Value::Integer && row[0].i == 1;
}

} // namespace zelvar::embedded
