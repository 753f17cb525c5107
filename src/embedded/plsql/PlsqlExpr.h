#pragma once
// PL/SQL expressions read once from their tokens into a tree and evaluated without the SQL
// engine: literals, variables, binds, record fields, SQLCODE/SQLERRM, SQL%ROWCOUNT/%FOUND/
// %NOTFOUND/%ISOPEN, collections' elements, COUNT, FIRST, LAST and EXISTS, + - * / ||, MOD, ABS, NVL,
// UPPER, LOWER, SUBSTR, INSTR, LENGTH, LPAD, RPAD, REPLACE, TRANSLATE, INITCAP,
// comparisons, IS [NOT] NULL, [NOT] BETWEEN, [NOT] IN
// lists, CASE and AND/OR/NOT with three-valued logic. Values and errors are those the SQL engine
// gives for `SELECT <expression> FROM DUAL`, from the same number code.
//
// What the tree does not cover is left to the caller's SQL path: the parser gives no tree
// for such a span (a subquery, another function, CASE, LIKE, ...), and evaluation throws
// PlsqlNotNative for values it leaves to SQL (texts in arithmetic, a number compared with a
// text, a name that is no variable). Evaluation has no side effects, so a caller may run
// the same expression through SQL after that.

#include "embedded/Engine.h"
#include "embedded/sql/Decimal.h"
#include "embedded/sql/SqlTokenizer.h"

#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace zelvar::embedded {

struct PlsqlNotNative {};
struct SessionCore;

struct PlsqlExpr {
    enum Kind : uint8_t {
        Literal,    // value
        Variable,   // name
        Bind,       // name
        Field,      // name.field (a record's field, or a collection's COUNT, FIRST, LAST)
        Item,       // name(index)[.field]: a collection's element
        Exists,     // name.EXISTS(index)
        Special,    // SQLCODE, SQLERRM (name)
        SqlCursor,  // SQL%attribute (name: ROWCOUNT, FOUND, NOTFOUND, ISOPEN)
        Negate,     // -a
        Arith,      // a op b: + - * /
        Concat,     // a || b
        Mod,        // MOD(a, b)
        Abs,        // ABS(a)
        Nvl,        // NVL(a, b)
        Upper,      // UPPER(a), LOWER(a) (op 'U', 'L')
        Case,       // op 's' CASE a WHEN b THEN c ... [ELSE d] END, 'c' CASE WHEN a THEN b ...
                    // [ELSE c] END (negated: with ELSE, the last argument)
        Compare,    // a op b: = <> < > <= >= (op: '=', '!', '<', '>', 'l' (<=), 'g' (>=))
        IsNull,     // a IS NULL (negated: IS NOT NULL)
        Between,    // a BETWEEN b AND c (negated: NOT BETWEEN)
        In,         // a IN (b, ...) (negated: NOT IN)
        And,
        Or,
        Not,
        Function // SUBSTR, INSTR, LENGTH, LPAD, RPAD, REPLACE, TRANSLATE, INITCAP (name): the SQL functions' steps
    };
    Kind kind = Literal;
    char op = 0;
    bool negated = false;
    size_t at = 0;  // token index, for errors
    int height = 1; // of the tree below and with this node
    // an operand whose tokens the SQL engine compares by number (an operator or a numeric
    // function outside parentheses, a long literal)
    bool spanNumeric = false;
    Value value;
    // a number literal's value as the number steps carry it (see ShortNumber), when it is short
    ShortNumber number;
    bool isShort = false;
    std::string name, field;
    std::vector<std::unique_ptr<PlsqlExpr>> args;
    // the evaluating side's cache of where a name resolved (see PlsqlScope::variable)
    mutable void* slot = nullptr;
    mutable uint64_t slotStamp = 0;
    // The variable found is of type NUMBER (a long one is held as the text of its digits).
    mutable bool slotNumber = false;
    // set by the evaluating side on a tree whose evaluation it left to SQL: it goes there
    // directly from then on
    mutable bool toSql = false;
};

using PlsqlExprPtr = std::unique_ptr<PlsqlExpr>;

// The tree of the expression in tokens [b, e); nullptr when the span holds anything the
// tree does not cover.
PlsqlExprPtr parsePlsqlExpression(const std::vector<Token>& tokens, size_t b, size_t e);

// What evaluation reads of the running unit.
class PlsqlScope {
public:
    virtual ~PlsqlScope() = default;
    // A variable's value; nullptr when no variable has the name. The node's slot and
    // slotStamp are the scope's to cache the resolution in.
    virtual const Value* variable(const PlsqlExpr& node) = 0;
    virtual Value bind(const PlsqlExpr& node) = 0;
    // A record's field, or a collection's COUNT, FIRST or LAST; throws PlsqlNotNative when the
    // name is neither.
    virtual Value field(const PlsqlExpr& node) = 0;
    // Whether the name is a collection; then its element at the index (and the element's field
    // when node.field is set), and whether it has one at the index.
    virtual bool collection(const PlsqlExpr& node) = 0;
    virtual Value item(const PlsqlExpr& node, const Value& index) = 0;
    virtual Value exists(const PlsqlExpr& node, const Value& index) = 0;
    virtual Value special(const PlsqlExpr& node) = 0;
    virtual Value sqlCursor(const PlsqlExpr& node) = 0;
    // Whether the unit declares a function of the name (which a call then means).
    virtual bool ownFunction(const std::string& name) = 0;
    // The session the expression runs in (its limits and its break), when there is one.
    virtual SessionCore* session() { return nullptr; }

    // The REALs evaluation gave out lately (see evaluatePlsql), each with the decimal it keeps: one
    // of them read back from a variable is known to give its double, without the division that
    // checks it (a REAL's decimal counts only while it gives the double; anyone may have changed
    // the double in place). The check is of the whole value, so the REAL may be anywhere.
    bool madeReal(const Value& v) const
    {
        // the latest first: a variable is most often read after the step that set it
        for (unsigned k = 1; k <= std::size(madeReals_); ++k) {
            const MadeReal& m = madeReals_[(madeNext_ - k) % std::size(madeReals_)];
            if (m.tag == v.i && m.d == v.d) return true;
        }
        return false;
    }
    void keepMadeReal(const Value& v)
    {
        madeReals_[madeNext_++ % std::size(madeReals_)] = {v.i, v.d};
    }

private:
    struct MadeReal {
        int64_t tag = 0; // 0: none (no REAL keeps a decimal so)
        double d = 0;
    };
    MadeReal madeReals_[4];
    unsigned madeNext_ = 0;
};

// The value of the expression; throws OraError as the SQL engine would, PlsqlNotNative for
// what it leaves to SQL.
Value evaluatePlsql(const PlsqlExpr& node, PlsqlScope& scope);
// Sets target (a NUMBER variable's value) to the value of an arithmetic node, as evaluatePlsql
// gives it, where its steps give an INTEGER or a short REAL; false, target untouched, otherwise.
bool assignShortNumber(const PlsqlExpr& node, PlsqlScope& scope, Value& target);
// A condition's outcome (NULL is not true).
bool plsqlTrue(const Value& v);

} // namespace zelvar::embedded
