// PL/SQL expressions parsed once into a tree and evaluated without the SQL engine; see
// PlsqlExpr.h for what the tree covers.

#include "embedded/plsql/PlsqlExpr.h"

#include "embedded/sql/Decimal.h"
#include "embedded/EngineInternal.h"
#include "embedded/sql/SqlFunctions.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <set>

namespace zelvar::embedded {

// (a named namespace: the server's units are compiled together in batches)
namespace plsql_expr {

// Recursive descent over [b, e) in Oracle's precedence: OR, AND, NOT, a comparison or
// another predicate, + - ||, * /, unary - +. Fails (Unsupported) on anything else.
class Parser {
public:
    Parser(const std::vector<Token>& t, size_t b, size_t e) : t_(t), i_(b), e_(e) {}

    struct Unsupported {};

    PlsqlExprPtr whole()
    {
        auto node = orExpr();
        if (i_ != e_) throw Unsupported{};
        return node;
    }

private:
    const Token& tok(size_t k = 0) const
    {
        static const Token end;
        return i_ + k < e_ ? t_[i_ + k] : end;
    }
    bool at(std::string_view word, size_t k = 0) const { return tok(k).is(word); }
    static PlsqlExprPtr node(PlsqlExpr::Kind kind, size_t at)
    {
        auto n = std::make_unique<PlsqlExpr>();
        n->kind = kind;
        n->at = at;
        return n;
    }
    // Evaluation recurses once per level of the tree: a deeper one (a long chain of operators
    // or deep parentheses) is left to the SQL engine, which has its own limits and errors.
    static constexpr int maxHeight = 40;
    static void grown(PlsqlExpr& n)
    {
        for (const auto& a : n.args)
            n.height = std::max(n.height, a->height + 1);
        if (n.height > maxHeight) throw Unsupported{};
    }
    struct Deeper {
        int& depth;
        explicit Deeper(int& d) : depth(d)
        {
            if (++depth > maxHeight) {
                --depth;
                throw Unsupported{};
            }
        }
        ~Deeper() { --depth; }
    };
    static PlsqlExprPtr binary(PlsqlExpr::Kind kind, size_t at, PlsqlExprPtr a, PlsqlExprPtr b, char op = 0)
    {
        auto n = node(kind, at);
        n->op = op;
        n->args.push_back(std::move(a));
        n->args.push_back(std::move(b));
        grown(*n);
        return n;
    }

    PlsqlExprPtr orExpr()
    {
        Deeper deeper(depth_);
        auto left = andExpr();
        while (at("OR")) {
            size_t k = i_++;
            left = binary(PlsqlExpr::Or, k, std::move(left), andExpr());
        }
        return left;
    }
    PlsqlExprPtr andExpr()
    {
        auto left = notExpr();
        while (at("AND")) {
            size_t k = i_++;
            left = binary(PlsqlExpr::And, k, std::move(left), notExpr());
        }
        return left;
    }
    PlsqlExprPtr notExpr()
    {
        if (at("NOT")) {
            Deeper deeper(depth_);
            auto n = node(PlsqlExpr::Not, i_++);
            n->args.push_back(notExpr());
            grown(*n);
            return n;
        }
        return predicate();
    }
    static char comparison(const Token& tk)
    {
        if (tk.kind != Token::Op) return 0;
        if (tk.text == "=") return '=';
        if (tk.text == "<>" || tk.text == "!=" || tk.text == "^=") return '!';
        if (tk.text == "<") return '<';
        if (tk.text == ">") return '>';
        if (tk.text == "<=") return 'l';
        if (tk.text == ">=") return 'g';
        return 0;
    }
    PlsqlExprPtr predicate()
    {
        auto left = additive();
        if (char op = comparison(tok())) {
            size_t k = i_++;
            if (at("ANY") || at("SOME") || at("ALL")) throw Unsupported{};
            left = binary(PlsqlExpr::Compare, k, std::move(left), additive(), op);
            if (comparison(tok())) throw Unsupported{};
            return left;
        }
        if (at("IS")) {
            auto n = node(PlsqlExpr::IsNull, i_++);
            if (at("NOT")) {
                n->negated = true;
                ++i_;
            }
            if (!at("NULL")) throw Unsupported{};
            ++i_;
            n->args.push_back(std::move(left));
            grown(*n);
            return n;
        }
        bool negated = false;
        if (at("NOT") && (at("BETWEEN", 1) || at("IN", 1))) {
            negated = true;
            ++i_;
        }
        if (at("BETWEEN")) {
            auto n = node(PlsqlExpr::Between, i_++);
            n->negated = negated;
            n->args.push_back(std::move(left));
            n->args.push_back(additive());
            if (!at("AND")) throw Unsupported{};
            ++i_;
            n->args.push_back(additive());
            grown(*n);
            return n;
        }
        if (at("IN")) {
            auto n = node(PlsqlExpr::In, i_++);
            n->negated = negated;
            n->args.push_back(std::move(left));
            if (!at("(") || at("SELECT", 1) || at("WITH", 1)) throw Unsupported{};
            ++i_;
            for (;;) {
                n->args.push_back(additive());
                if (at(",")) {
                    ++i_;
                    continue;
                }
                if (!at(")")) throw Unsupported{};
                ++i_;
                break;
            }
            grown(*n);
            return n;
        }
        return left;
    }
    // Whether the SQL engine's translation compares the operand in [b, e) as a number
    // (Translator::computesNumber, less its type hints: this may say so more often).
    bool spanComputesNumber(size_t b, size_t e) const
    {
        static const std::set<std::string, std::less<>> numeric = {
            "SUM", "AVG", "POWER", "ROUND", "TRUNC", "MOD", "ABS", "CEIL", "FLOOR", "SIGN", "TO_NUMBER", "SQRT"};
        if (b < e && (t_[b].is("-") || t_[b].is("+"))) ++b;
        for (size_t k = b; k < e; ++k) {
            if (t_[k].is("(")) {
                if (k > b && t_[k - 1].kind == Token::Ident && numeric.count(t_[k - 1].text)) return true;
                int depth = 0;
                for (; k < e; ++k) {
                    if (t_[k].is("(")) ++depth;
                    if (t_[k].is(")") && --depth == 0) break;
                }
                continue;
            }
            if (t_[k].kind == Token::Op &&
                (t_[k].text == "+" || t_[k].text == "-" || t_[k].text == "*" || t_[k].text == "/"))
                return true;
            if (t_[k].kind == Token::Number && t_[k].text.size() > 15) return true;
        }
        return false;
    }

    PlsqlExprPtr additive()
    {
        const size_t start = i_;
        auto node = additiveChain();
        node->spanNumeric = spanComputesNumber(start, i_);
        return node;
    }
    PlsqlExprPtr additiveChain()
    {
        auto left = multiplicative();
        while (at("+") || at("-") || at("||")) {
            size_t k = i_++;
            const char op = t_[k].text[0];
            auto right = multiplicative();
            left = op == '|' ? binary(PlsqlExpr::Concat, k, std::move(left), std::move(right))
                             : binary(PlsqlExpr::Arith, k, std::move(left), std::move(right), op);
        }
        return left;
    }
    PlsqlExprPtr multiplicative()
    {
        auto left = unary();
        while (at("*") || at("/")) {
            size_t k = i_++;
            const char op = t_[k].text[0];
            left = binary(PlsqlExpr::Arith, k, std::move(left), unary(), op);
        }
        if (at("**")) throw Unsupported{};
        return left;
    }
    PlsqlExprPtr unary()
    {
        if (at("-")) {
            Deeper deeper(depth_);
            auto n = node(PlsqlExpr::Negate, i_++);
            n->args.push_back(unary());
            grown(*n);
            return n;
        }
        if (at("+")) {
            Deeper deeper(depth_);
            ++i_;
            return unary();
        }
        return primary();
    }
    PlsqlExprPtr primary()
    {
        const Token& tk = tok();
        const size_t k = i_;
        switch (tk.kind) {
        case Token::Number: {
            ++i_;
            return literal(tk, k);
        }
        case Token::String: {
            ++i_;
            auto n = node(PlsqlExpr::Literal, k);
            if (!tk.text.empty()) n->value = Value::text(tk.text);
            return n;
        }
        case Token::Bind: {
            ++i_;
            if (at("%") || at(".") || at("(")) throw Unsupported{};
            auto n = node(PlsqlExpr::Bind, k);
            n->name = tk.text;
            return n;
        }
        case Token::Op:
            if (tk.is("(")) {
                ++i_;
                if (at("SELECT") || at("WITH")) throw Unsupported{};
                auto inner = orExpr();
                if (!at(")")) throw Unsupported{};
                ++i_;
                return inner;
            }
            throw Unsupported{};
        case Token::Ident:
        case Token::Quoted:
            return name();
        default:
            throw Unsupported{};
        }
    }
    // CASE [operand] WHEN ... THEN ... [ELSE ...] END, from past CASE at k.
    PlsqlExprPtr caseExpression(size_t k)
    {
        Deeper deeper(depth_);
        auto n = node(PlsqlExpr::Case, k);
        n->op = at("WHEN") ? 'c' : 's';
        if (n->op == 's') n->args.push_back(additive());
        if (!at("WHEN")) throw Unsupported{};
        while (at("WHEN")) {
            ++i_;
            n->args.push_back(n->op == 's' ? additive() : orExpr());
            if (!at("THEN")) throw Unsupported{};
            ++i_;
            n->args.push_back(orExpr());
        }
        if (at("ELSE")) {
            ++i_;
            n->args.push_back(orExpr());
            n->negated = true;
        }
        if (!at("END")) throw Unsupported{};
        ++i_;
        grown(*n);
        return n;
    }

    static PlsqlExprPtr literal(const Token& tk, size_t k)
    {
        // as the SQL engine reads the literal: up to 15 digits an INTEGER or a REAL, longer
        // ones exact
        const std::string& s = tk.text;
        if (s.find_first_of("eEdDfF") != std::string::npos) throw Unsupported{};
        int digits = 0;
        bool lead = true;
        for (char c : s) {
            if (c < '0' || c > '9') continue;
            if (lead && c == '0') continue;
            lead = false;
            ++digits;
        }
        auto n = node(PlsqlExpr::Literal, k);
        n->op = 'n'; // a number literal
        if (digits > 15) {
            auto d = Decimal::parse(s);
            if (!d) throw Unsupported{};
            n->value = decimalValue(*d);
        } else if (s.find('.') == std::string::npos) {
            errno = 0;
            n->value = Value::integer(std::strtoll(s.c_str(), nullptr, 10));
            if (errno) throw Unsupported{};
        } else {
            n->value = Value::real(std::strtod(s.c_str(), nullptr));
            // with its decimal beside it, which the number steps then need not search for
            if (auto d = Decimal::parse(s); d && d->exp < 0 && d->exp >= -22) {
                Value known = realOfDecimal(d->coef.get_si(), -d->exp);
                if (known.d == n->value.d) n->value = std::move(known);
            }
        }
        n->isShort = shortNumberOf(n->value, true, n->number);
        return n;
    }
    PlsqlExprPtr name()
    {
        const Token& tk = tok();
        const size_t k = i_++;
        if (tk.kind == Token::Ident) {
            if (tk.text == "NULL") return node(PlsqlExpr::Literal, k);
            if (tk.text == "TRUE" || tk.text == "FALSE") {
                auto n = node(PlsqlExpr::Literal, k);
                n->value = Value::integer(tk.text == "TRUE");
                return n;
            }
            if (tk.text == "SQL" && at("%")) {
                const std::string& attr = tok(1).text;
                if (attr != "ROWCOUNT" && attr != "FOUND" && attr != "NOTFOUND" && attr != "ISOPEN")
                    throw Unsupported{};
                auto n = node(PlsqlExpr::SqlCursor, k);
                n->name = attr;
                i_ += 2;
                return n;
            }
            // the built-in functions evaluated here, and their arguments' count
            const bool mod = tk.text == "MOD", abs = tk.text == "ABS", nvl = tk.text == "NVL";
            const bool fold = tk.text == "UPPER" || tk.text == "LOWER";
            if ((mod || abs || nvl || fold) && at("(")) {
                Deeper deeper(depth_);
                auto n = node(mod   ? PlsqlExpr::Mod
                              : abs ? PlsqlExpr::Abs
                              : nvl ? PlsqlExpr::Nvl
                                    : PlsqlExpr::Upper,
                              k);
                n->name = tk.text;
                n->op = tk.text[0];
                ++i_;
                n->args.push_back(additive());
                if (mod || nvl) {
                    if (!at(",")) throw Unsupported{};
                    ++i_;
                    n->args.push_back(additive());
                }
                if (!at(")")) throw Unsupported{};
                ++i_;
                grown(*n);
                return n;
            }
            // the text functions the SQL side's own steps evaluate
            if ((tk.text == "SUBSTR" || tk.text == "INSTR" || tk.text == "LENGTH" || tk.text == "LPAD" ||
                 tk.text == "RPAD" || tk.text == "REPLACE" || tk.text == "TRANSLATE" || tk.text == "INITCAP") &&
                at("(")) {
                Deeper deeper(depth_);
                auto n = node(PlsqlExpr::Function, k);
                n->name = tk.text;
                ++i_;
                for (;;) {
                    n->args.push_back(additive());
                    if (!at(",")) break;
                    ++i_;
                }
                if (!at(")")) throw Unsupported{};
                ++i_;
                grown(*n);
                return n;
            }
            if (tk.text == "CASE") return caseExpression(k);
            // keywords that start what the tree does not cover
            static const char* const keywords[] = {"SELECT", "EXISTS", "PRIOR", "LIKE", "ESCAPE",
                                                   "DATE", "TIMESTAMP", "INTERVAL", "NEW", "CURSOR"};
            for (const char* w : keywords)
                if (tk.text == w) throw Unsupported{};
        }
        if (at("(")) {
            // a collection's element (a call of another function is left to SQL when evaluated)
            Deeper deeper(depth_);
            auto n = node(PlsqlExpr::Item, k);
            n->name = tk.text;
            ++i_;
            if (at(")")) throw Unsupported{};
            n->args.push_back(additive());
            if (!at(")")) throw Unsupported{};
            ++i_;
            if (at(".")) {
                if (!tok(1).isName() || at(".", 2) || at("(", 2) || at("%", 2) || at("@", 2)) throw Unsupported{};
                n->field = tok(1).text;
                i_ += 2;
            }
            grown(*n);
            return n;
        }
        if (at("%") || at("@")) throw Unsupported{};
        if (at(".") && tok(1).is("EXISTS") && at("(", 2)) {
            Deeper deeper(depth_);
            auto n = node(PlsqlExpr::Exists, k);
            n->name = tk.text;
            i_ += 3;
            n->args.push_back(additive());
            if (!at(")")) throw Unsupported{};
            ++i_;
            grown(*n);
            return n;
        }
        if (at(".")) {
            if (!tok(1).isName() || at(".", 2) || at("(", 2) || at("%", 2) || at("@", 2)) throw Unsupported{};
            auto n = node(PlsqlExpr::Field, k);
            n->name = tk.text;
            n->field = tok(1).text;
            i_ += 2;
            return n;
        }
        if (tk.kind == Token::Ident && (tk.text == "SQLCODE" || tk.text == "SQLERRM")) {
            auto n = node(PlsqlExpr::Special, k);
            n->name = tk.text;
            return n;
        }
        auto n = node(PlsqlExpr::Variable, k);
        n->name = tk.text;
        return n;
    }

    const std::vector<Token>& t_;
    size_t i_, e_;
    int depth_ = 0;
};

// NULL as the SQL engine binds it: an empty text (not a LOB's) is NULL.
bool nullValue(const Value& v)
{
    return v.kind == Value::Null || (v.kind == Value::Text && v.s.empty() && !v.lob);
}
bool isNumber(const Value& v)
{
    return v.kind == Value::Integer || v.kind == Value::Real;
}
bool plainText(const Value& v)
{
    return v.kind == Value::Text && !v.lob;
}
// Whether a node computes a number (the SQL engine compares such values by number, and
// keeps a long one as its digits in a TEXT).
bool computesNumber(const PlsqlExpr& n)
{
    return n.kind == PlsqlExpr::Arith || n.kind == PlsqlExpr::Negate || n.kind == PlsqlExpr::Mod ||
           n.kind == PlsqlExpr::Abs ||
           (n.kind == PlsqlExpr::Literal && n.op == 'n');
}

// Whether a node's number comes straight from a literal's parse or the number steps (which
// keep a REAL's decimal beside it, or leave it unknown): not a variable's, which anything may
// have set, nor MOD's, which gives its dividend back for a zero divisor.
inline bool madeNumber(const PlsqlExpr& n)
{
    return n.kind == PlsqlExpr::Literal || n.kind == PlsqlExpr::Arith || n.kind == PlsqlExpr::Abs ||
           n.kind == PlsqlExpr::Negate;
}

// Truth of a logical operand: 1 true, 0 false, -1 NULL.
int truth(const Value& v)
{
    if (nullValue(v)) return -1;
    if (v.kind == Value::Integer) return v.i != 0;
    if (v.kind == Value::Real) return v.d != 0;
    throw PlsqlNotNative{};
}
Value ofTruth(int t)
{
    return t < 0 ? Value() : Value::integer(t);
}

// Whether order (-1, 0, 1) holds for a comparison's op.
bool orderHolds(int order, char op)
{
    switch (op) {
    case '=':
        return order == 0;
    case '!':
        return order != 0;
    case '<':
        return order < 0;
    case '>':
        return order > 0;
    case 'l':
        return order <= 0;
    default:
        return order >= 0;
    }
}

// a op b of two values: 1, 0 or -1 for NULL.
int compareValues(const PlsqlExpr& left, const Value& a, const PlsqlExpr& right, const Value& b, char op)
{
    if (nullValue(a) || nullValue(b)) return -1;
    int order = 0;
    const auto numberVariable = [](const PlsqlExpr& n) { return n.kind == PlsqlExpr::Variable && n.slotNumber; };
    if ((isNumber(a) && isNumber(b)) ||
        ((numberVariable(left) || numberVariable(right)) && (isNumber(a) || plainText(a)) &&
         (isNumber(b) || plainText(b)))) {
        // a NUMBER variable's long value is its digits: compared as a number, as is text beside it
        if (!numberOrder(a, b, order)) throw PlsqlNotNative{};
    } else if (plainText(a) && plainText(b) && !computesNumber(left) && !computesNumber(right) &&
               !left.spanNumeric && !right.spanNumeric) {
        const int c = a.s.compare(b.s);
        order = c < 0 ? -1 : c > 0 ? 1 : 0;
    } else {
        throw PlsqlNotNative{};
    }
    return orderHolds(order, op);
}

// A number operand of arithmetic: NULL, INTEGER or REAL; anything else is SQL's.
const Value& numberOperand(const Value& v)
{
    if (!nullValue(v) && !isNumber(v)) throw PlsqlNotNative{};
    return v;
}

std::string concatText(const Value& v)
{
    switch (v.kind) {
    case Value::Integer:
        return std::to_string(v.i);
    case Value::Real:
        return numberText(v.d);
    case Value::Text:
        if (v.lob) throw PlsqlNotNative{};
        return v.s;
    default:
        throw PlsqlNotNative{};
    }
}

// The value of n, without a copy for a literal or a variable (else in room).
const Value& operandOf(const PlsqlExpr& n, PlsqlScope& scope, Value& room)
{
    if (n.kind == PlsqlExpr::Literal) return n.value;
    if (n.kind == PlsqlExpr::Variable) {
        const Value* v = scope.variable(n);
        if (!v || v->lob) throw PlsqlNotNative{};
        return *v;
    }
    room = evaluatePlsql(n, scope);
    return room;
}

bool shortOfNode(const PlsqlExpr& n, PlsqlScope& scope, ShortNumber& out);

// The number of a node of arithmetic as a short number (an INTEGER, or a REAL with its decimal),
// carried so through the steps below it without a Value or a double made for each. False when
// the node is of another kind or its value is no such number (NULL, a text, a long number, a
// step that would take the long decimal or raise an error): evaluatePlsql then gives the value
// or the error by the Value steps, which give the same numbers. Throws nothing, changes nothing.
// (A literal and a variable are read in line; the steps below other nodes in shortOfNode.)
[[gnu::always_inline]] inline bool shortOf(const PlsqlExpr& n, PlsqlScope& scope, ShortNumber& out)
{
    if (n.kind == PlsqlExpr::Variable) {
        const Value* v = scope.variable(n);
        if (!v || v->lob) return false;
        if (v->kind == Value::Integer) {
            out = {v->i, 0};
            return true;
        }
        return v->kind == Value::Real && shortNumberOf(*v, scope.madeReal(*v), out);
    }
    if (n.kind == PlsqlExpr::Literal) {
        out = n.number;
        return n.isShort;
    }
    return shortOfNode(n, scope, out);
}

bool shortOfNode(const PlsqlExpr& n, PlsqlScope& scope, ShortNumber& out)
{
    if (n.kind == PlsqlExpr::Arith) {
        ShortNumber a, b;
        return shortOf(*n.args[0], scope, a) && shortOf(*n.args[1], scope, b) && shortArithmetic(n.op, a, b, out);
    }
    if (n.kind == PlsqlExpr::Negate) {
        if (!shortOf(*n.args[0], scope, out) || out.c == INT64_MIN) return false;
        out.c = -out.c;
        return true;
    }
    if (n.kind == PlsqlExpr::Mod) {
        if (scope.ownFunction(n.name)) return false;
        ShortNumber a, b;
        return shortOf(*n.args[0], scope, a) && shortOf(*n.args[1], scope, b) && shortModulo(a, b, out);
    }
    return false;
}

// The value a step's short number gives out; a REAL is remembered as made (see madeReal).
Value madeValue(ShortNumber n, PlsqlScope& scope)
{
    Value v = valueOfShort(n);
    if (v.kind == Value::Real) scope.keepMadeReal(v);
    return v;
}

// a op b of + - * / by the Value steps (what shortOf does not give).
[[gnu::noinline]] Value arithmeticValue(const PlsqlExpr& n, PlsqlScope& scope)
{
    Value ra, rb;
    const Value& a = operandOf(*n.args[0], scope, ra);
    const Value& b = operandOf(*n.args[1], scope, rb);
    if (nullValue(numberOperand(a)) || nullValue(numberOperand(b))) return {};
    return numberArithmetic(n.op, a, madeNumber(*n.args[0]), b, madeNumber(*n.args[1]));
}

} // namespace plsql_expr

PlsqlExprPtr parsePlsqlExpression(const std::vector<Token>& tokens, size_t b, size_t e)
{
    if (b >= e || e > tokens.size()) return nullptr;
    try {
        return plsql_expr::Parser(tokens, b, e).whole();
    } catch (const plsql_expr::Parser::Unsupported&) {
        return nullptr;
    }
}

bool assignShortNumber(const PlsqlExpr& n, PlsqlScope& scope, Value& target)
{
    using namespace plsql_expr;
    ShortNumber a, b, r;
    if (n.kind != PlsqlExpr::Arith || !shortOf(*n.args[0], scope, a) || !shortOf(*n.args[1], scope, b) ||
        !shortArithmetic(n.op, a, b, r))
        return false;
    if (!target.s.empty()) target.s.clear();
    target.lob.reset();
    setShortValue(target, r);
    if (target.kind == Value::Real) scope.keepMadeReal(target);
    return true;
}

bool plsqlTrue(const Value& v)
{
    return plsql_expr::truth(v) == 1;
}

Value evaluatePlsql(const PlsqlExpr& n, PlsqlScope& scope)
{
    using namespace plsql_expr;
    switch (n.kind) {
    case PlsqlExpr::Literal:
        return n.value;
    case PlsqlExpr::Variable: {
        const Value* v = scope.variable(n);
        if (!v || v->lob) throw PlsqlNotNative{};
        return *v;
    }
    case PlsqlExpr::Bind:
        return scope.bind(n);
    case PlsqlExpr::Field:
        return scope.field(n);
    case PlsqlExpr::Item:
    case PlsqlExpr::Exists: {
        if (!scope.collection(n)) throw PlsqlNotNative{};
        Value index = evaluatePlsql(*n.args[0], scope);
        if (nullValue(index)) index = Value(); // as the SQL engine gives it back
        return n.kind == PlsqlExpr::Item ? scope.item(n, index) : scope.exists(n, index);
    }
    case PlsqlExpr::Special:
        return scope.special(n);
    case PlsqlExpr::SqlCursor:
        return scope.sqlCursor(n);
    case PlsqlExpr::Negate: {
        const Value a = evaluatePlsql(*n.args[0], scope);
        if (nullValue(a)) return {};
        if (a.kind == Value::Integer && a.i != INT64_MIN) return Value::integer(-a.i);
        if (a.kind == Value::Real) return Value::real(-a.d);
        throw PlsqlNotNative{};
    }
    case PlsqlExpr::Arith: {
        // short numbers through the whole tree below, the double made once for the result
        ShortNumber a, b, r;
        if (shortOf(*n.args[0], scope, a) && shortOf(*n.args[1], scope, b) && shortArithmetic(n.op, a, b, r))
            return madeValue(r, scope);
        return arithmeticValue(n, scope);
    }
    case PlsqlExpr::Mod: {
        if (scope.ownFunction(n.name)) throw PlsqlNotNative{};
        Value ra, rb;
        const Value& a = operandOf(*n.args[0], scope, ra);
        const Value& b = operandOf(*n.args[1], scope, rb);
        if (nullValue(numberOperand(a)) || nullValue(numberOperand(b))) return {};
        return numberModulo(a, b);
    }
    case PlsqlExpr::Abs: {
        if (scope.ownFunction(n.name)) throw PlsqlNotNative{};
        Value ra;
        const Value& a = operandOf(*n.args[0], scope, ra);
        if (nullValue(numberOperand(a))) return {};
        return numberAbsolute(a);
    }
    case PlsqlExpr::Case: {
        // the first branch that holds; the others are not evaluated (as SQL's CASE)
        const bool simple = n.op == 's';
        const size_t pairsEnd = n.args.size() - (n.negated ? 1 : 0);
        size_t k = simple ? 1 : 0;
        Value x;
        if (simple) x = evaluatePlsql(*n.args[0], scope);
        for (; k + 1 < pairsEnd; k += 2) {
            Value w = evaluatePlsql(*n.args[k], scope);
            const bool hit = simple ? compareValues(*n.args[0], x, *n.args[k], w, '=') == 1 : truth(w) == 1;
            if (hit) return evaluatePlsql(*n.args[k + 1], scope);
        }
        return n.negated ? evaluatePlsql(*n.args.back(), scope) : Value();
    }
    case PlsqlExpr::Upper: {
        // texts only (a number's text is SQLite's here, not Oracle's)
        if (scope.ownFunction(n.name)) throw PlsqlNotNative{};
        Value ra;
        const Value& a = operandOf(*n.args[0], scope, ra);
        if (nullValue(a)) return {};
        if (!plainText(a)) throw PlsqlNotNative{};
        return textCase(a, n.op == 'U');
    }
    case PlsqlExpr::Function: {
        if (scope.ownFunction(n.name)) throw PlsqlNotNative{};
        std::vector<Value> args;
        args.reserve(n.args.size());
        for (const auto& a : n.args)
            args.push_back(evaluatePlsql(*a, scope));
        Value out;
        PlsqlEvaluation plsqlLimits; // a VARCHAR2 of PL/SQL's length
        if (!plsqlTextFunction(scope.session(), n.name, args, out)) throw PlsqlNotNative{};
        return out;
    }
    case PlsqlExpr::Nvl: {
        // zv_nvl: the first value unless it is NULL (both evaluated, as SQL does)
        if (scope.ownFunction(n.name)) throw PlsqlNotNative{};
        Value a = evaluatePlsql(*n.args[0], scope);
        Value b = evaluatePlsql(*n.args[1], scope);
        return nullValue(a) ? b : a;
    }
    case PlsqlExpr::Concat: {
        Value ra, rb;
        const Value& a = operandOf(*n.args[0], scope, ra);
        const Value& b = operandOf(*n.args[1], scope, rb);
        const bool aNull = nullValue(a), bNull = nullValue(b);
        if (aNull && bNull) return {};
        if (bNull) return plainText(a) ? a : Value::text(concatText(a));
        if (aNull) return plainText(b) ? b : Value::text(concatText(b));
        std::string out;
        size_t first = 0;
        if (plainText(a) && plainText(b)) {
            out.reserve(a.s.size() + b.s.size());
            out += a.s;
            first = out.size();
            out += b.s;
        } else {
            out = concatText(a);
            first = out.size();
            out += concatText(b);
        }
        PlsqlEvaluation plsqlLimits; // a VARCHAR2 of PL/SQL's length
        checkConcatenation(out.size(), std::max(first, out.size() - first));
        return Value::text(std::move(out));
    }
    case PlsqlExpr::Compare: {
        ShortNumber x, y;
        int order = 0;
        if (shortOf(*n.args[0], scope, x) && shortOf(*n.args[1], scope, y) && shortOrder(x, y, order))
            return Value::integer(orderHolds(order, n.op));
        Value ra, rb;
        const Value& a = operandOf(*n.args[0], scope, ra);
        const Value& b = operandOf(*n.args[1], scope, rb);
        return ofTruth(compareValues(*n.args[0], a, *n.args[1], b, n.op));
    }
    case PlsqlExpr::IsNull: {
        const bool null = nullValue(evaluatePlsql(*n.args[0], scope));
        return Value::integer(null != n.negated);
    }
    case PlsqlExpr::Between: {
        const Value a = evaluatePlsql(*n.args[0], scope);
        const Value low = evaluatePlsql(*n.args[1], scope);
        const Value high = evaluatePlsql(*n.args[2], scope);
        const int x = compareValues(*n.args[0], a, *n.args[1], low, 'g');
        const int y = compareValues(*n.args[0], a, *n.args[2], high, 'l');
        int t = x == 0 || y == 0 ? 0 : x < 0 || y < 0 ? -1 : 1;
        if (n.negated && t >= 0) t = 1 - t;
        return ofTruth(t);
    }
    case PlsqlExpr::In: {
        const Value a = evaluatePlsql(*n.args[0], scope);
        int t = 0;
        for (size_t k = 1; k < n.args.size() && t != 1; ++k) {
            const int c = compareValues(*n.args[0], a, *n.args[k], evaluatePlsql(*n.args[k], scope), '=');
            if (c == 1 || (c < 0 && t == 0)) t = c;
        }
        if (n.negated && t >= 0) t = 1 - t;
        return ofTruth(t);
    }
    case PlsqlExpr::And: {
        const int x = truth(evaluatePlsql(*n.args[0], scope));
        if (x == 0) return Value::integer(0);
        const int y = truth(evaluatePlsql(*n.args[1], scope));
        return ofTruth(y == 0 ? 0 : x < 0 || y < 0 ? -1 : 1);
    }
    case PlsqlExpr::Or: {
        const int x = truth(evaluatePlsql(*n.args[0], scope));
        if (x == 1) return Value::integer(1);
        const int y = truth(evaluatePlsql(*n.args[1], scope));
        return ofTruth(y == 1 ? 1 : x < 0 || y < 0 ? -1 : 0);
    }
    case PlsqlExpr::Not: {
        const int x = truth(evaluatePlsql(*n.args[0], scope));
        return ofTruth(x < 0 ? -1 : 1 - x);
    }
    }
    throw PlsqlNotNative{};
}

} // namespace zelvar::embedded
