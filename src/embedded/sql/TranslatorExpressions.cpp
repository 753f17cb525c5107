// Expressions: conditions, comparisons, arithmetic chains, operands and names.

#include "embedded/sql/Translator.h"

#include "embedded/sql/Decimal.h"
#include "embedded/sql/StatementShapes.h"

#include <algorithm>
#include <set>

namespace zelvar::embedded {

namespace {

bool isArithOp(const Token& tk)
{
    return tk.kind == Token::Op &&
           (tk.text == "+" || tk.text == "-" || tk.text == "*" || tk.text == "/" || tk.text == "||");
}

} // namespace

// ---------------------------------------------------------------- expressions

bool Translator::operandStarts(size_t i, size_t e) const
{
    if (i >= e) return false;
    const Token& tk = t[i];
    switch (tk.kind) {
    case Token::Quoted:
    case Token::String:
    case Token::Number:
    case Token::Bind:
        return true;
    case Token::Ident:
        if (tk.text == "CASE" || tk.text == "NULL") return true;
        if (tk.text == "PRIOR" && hier_) return true;
        return !isKeyword(i);
    case Token::Op:
        if (tk.text == "(") return true;
        if (tk.text == "-" || tk.text == "+") return operandStarts(i + 1, e);
        return false;
    default:
        return false;
    }
}

// True when the datetime operand [from, to) is the left side of a comparison, BETWEEN or IN:
// such a DATE and TIMESTAMP compare as the instants they name, not as their texts.
bool Translator::comparedAsDatetime(size_t from, size_t to, size_t e) const
{
    static const std::set<std::string> comparisons = {"=", "<>", "!=", "^=", "<", ">", "<=", ">="};
    if (to >= e) return false;
    const Token& next = t[to];
    const bool compares = (next.kind == Token::Op && comparisons.count(next.text)) || next.is("BETWEEN") ||
                          next.is("IN") ||
                          (next.is("NOT") && to + 1 < e && (t[to + 1].is("BETWEEN") || t[to + 1].is("IN")));
    if (!compares) return false;
    const TypeHint h = hintOf(from, to);
    return h == TypeHint::Date || h == TypeHint::Timestamp || h == TypeHint::Interval;
}

// The end of the INTERVAL literal at k ("INTERVAL 'text' FIELD [(p)] [TO FIELD [(p)]]"); k when
// the tokens there are not one.
size_t Translator::intervalLiteralEnd(size_t k) const
{
    static const std::set<std::string> fields = {"YEAR", "MONTH", "DAY", "HOUR", "MINUTE", "SECOND"};
    if (!t[k].is("INTERVAL") || t[k + 1].kind != Token::String || !fields.count(t[k + 2].text)) return k;
    size_t i = k + 3;
    if (t[i].is("(")) i = match_[i] + 1;
    if (t[i].is("TO") && fields.count(t[i + 1].text)) {
        i += 2;
        if (t[i].is("(")) i = match_[i] + 1;
    }
    return i;
}

bool Translator::comparedWithRowid(size_t b, size_t from, size_t to, size_t e) const
{
    static const std::set<std::string> comparisons = {"=", "<>", "!=", "^=", "<", ">", "<=", ">="};
    auto isRowid = [&](size_t first, size_t last) { // tokens [first, last)
        if (last - first == 1) return t[first].is("ROWID");
        return last - first == 3 && t[first].isName() && t[first + 1].is(".") && t[first + 2].is("ROWID");
    };
    if (isRowid(from, to)) return false;
    if (from >= b + 2 && t[from - 1].kind == Token::Op && comparisons.count(t[from - 1].text) &&
        (isRowid(from - 2, from - 1) || (from >= b + 4 && isRowid(from - 4, from - 1))))
        return true;
    return to + 1 < e && t[to].kind == Token::Op && comparisons.count(t[to].text) &&
           (isRowid(to + 1, to + 2) || (to + 4 <= e && isRowid(to + 1, to + 4)));
}

// True when the operand [b, e) computes a number (arithmetic, a numeric function, a long
// literal): such a value may be kept as the text of its digits, which SQLite would compare
// as a text.
bool Translator::computesNumber(size_t b, size_t e) const
{
    static const std::set<std::string> numeric = {"SUM", "AVG",  "POWER", "ROUND", "TRUNC",     "MOD",
                                                  "ABS", "CEIL", "FLOOR", "SIGN",  "TO_NUMBER", "SQRT"};
    TypeHint h = hintOf(b, e);
    if (h == TypeHint::Date || h == TypeHint::Timestamp || h == TypeHint::Interval || h == TypeHint::Text)
        return false;
    if (b < e && (t[b].is("-") || t[b].is("+"))) ++b; // a sign alone computes nothing
    for (size_t k = b; k < e; ++k) {
        if (t[k].is("(")) {
            if (k > b && t[k - 1].kind == Token::Ident && numeric.count(t[k - 1].text)) return true;
            k = match_[k];
            continue;
        }
        if (t[k].kind == Token::Op &&
            (t[k].text == "+" || t[k].text == "-" || t[k].text == "*" || t[k].text == "/"))
            return true;
        if (t[k].kind == Token::Number && t[k].text.size() > 15) return true;
    }
    return false;
}

// Terms joined by AND or OR. SQLite keeps such a run as a tree one level deeper per operator
// and refuses more than 1000 levels: a long run goes into groups of at most 16 terms, so
// that any number of terms stays a few levels deep.
std::string balancedJoin(std::vector<std::string> terms, const char* op)
{
    constexpr size_t group = 16;
    const std::string glue = std::string(" ") + op + " ";
    while (terms.size() > group) {
        std::vector<std::string> groups;
        for (size_t k = 0; k < terms.size(); k += group) {
            std::string g;
            for (size_t m = k; m < std::min(terms.size(), k + group); ++m)
                g += (m > k ? glue : "") + terms[m];
            groups.push_back("(" + g + ")");
        }
        terms = std::move(groups);
    }
    std::string out;
    for (size_t k = 0; k < terms.size(); ++k)
        out += (k ? glue : "") + terms[k];
    return out;
}

// Top-level OR terms of [b, e).
std::vector<std::pair<size_t, size_t>> Translator::splitDisjuncts(size_t b, size_t e) const
{
    return splitTopLevel(b, e, "OR");
}

std::string Translator::expr(size_t b, size_t e)
{
    static const std::set<std::string> comparisons = {"=", "<>", "!=", "^=", "<", ">", "<=", ">="};
    // a long run of OR or AND terms (one condition, no comma list) is joined in shallow groups
    constexpr size_t longRun = 16;
    if (e - b > 2 * longRun && findTop(b, e, ",") == e) {
        auto balanced = [&](const std::vector<std::pair<size_t, size_t>>& parts, const char* op) {
            std::vector<std::string> terms;
            for (auto [pb, pe] : parts)
                terms.push_back("(" + expr(pb, pe) + ")");
            return balancedJoin(std::move(terms), op);
        };
        auto emptyPart = [](const std::vector<std::pair<size_t, size_t>>& parts) {
            for (auto [pb, pe] : parts)
                if (pb >= pe) return true;
            return false;
        };
        auto ors = splitDisjuncts(b, e);
        if (ors.size() > longRun && !emptyPart(ors)) return balanced(ors, "OR");
        auto ands = ors.size() == 1 ? splitConjuncts(b, e) : decltype(ors){};
        if (ands.size() > longRun && !emptyPart(ands)) return balanced(ands, "AND");
    }
    std::string out;
    size_t i = b;
    size_t lastFrom = e, lastTo = e, lastAt = 0; // the operand just written: tokens and place in out
    while (i < e) {
        if (operandStarts(i, e)) {
            if (!out.empty() && out.back() != ' ' && out.back() != '(') out += ' ';
            size_t from = i;
            std::string operandText = chain(i, e);
            // a value compared with ROWID is a ROWID text: compare its row number
            if (comparedWithRowid(b, from, i, e))
                operandText = "zv_rowid_number(" + operandText + ")";
            else if (comparedAsDatetime(from, i, e))
                operandText = "(" + operandText + ") COLLATE ZV_DT";
            lastFrom = from;
            lastTo = i;
            lastAt = out.size();
            out += operandText;
            continue;
        }
        const Token& tk = t[i];
        // x op ANY|SOME|ALL (subquery or list): some or every value compared
        if (tk.kind == Token::Op && comparisons.count(tk.text) && lastTo == i && i + 2 < e &&
            (t[i + 1].is("ANY") || t[i + 1].is("SOME") || t[i + 1].is("ALL")) && t[i + 2].is("(")) {
            const std::string op = tk.text == "^=" || tk.text == "!=" ? "<>" : tk.text;
            const bool all = t[i + 1].is("ALL");
            const size_t open = i + 2, close = match_[open];
            const std::string left = out.substr(lastAt);
            out.erase(lastAt);
            if (t[open + 1].is("SELECT") || t[open + 1].is("WITH")) {
                const std::string q = query(open + 1, close, false);
                // ALL: no value for which the comparison is false or unknown
                out += all ? "NOT EXISTS (WITH zv_q(zv_v) AS (" + q + ") SELECT 1 FROM zv_q WHERE (" + left +
                                 " " + op + " zv_v) IS NOT 1)"
                           : "EXISTS (WITH zv_q(zv_v) AS (" + q + ") SELECT 1 FROM zv_q WHERE " + left + " " +
                                 op + " zv_v)";
            } else {
                std::string terms;
                for (auto [y, x] : splitTop(open + 1, close, ","))
                    terms += (terms.empty() ? ""
                              : all         ? " AND "
                                            : " OR ") +
                             left + " " + op + " (" + expr(y, x) + ")";
                out += "(" + terms + ")";
            }
            lastFrom = lastTo = e;
            i = close + 1;
            continue;
        }
        // a computed number compared with another value: compare exact values
        if (tk.kind == Token::Op && comparisons.count(tk.text) && lastTo == i && operandStarts(i + 1, e)) {
            size_t rb = i + 1, j = i + 1;
            std::string right = chain(j, e);
            bool rowid = comparedWithRowid(b, lastFrom, lastTo, e) || comparedWithRowid(b, rb, j, e);
            // an order of numbers (< > <= >=) too: a stored long number is kept as its digits
            bool range = tk.text == "<" || tk.text == ">" || tk.text == "<=" || tk.text == ">=";
            auto kind = [&](size_t fb, size_t fe) { return hintOf(fb, fe); };
            TypeHint lh = kind(lastFrom, lastTo), rh = kind(rb, j);
            // a number compared with a text literal converts the text: one that is no number
            // fails rather than matching nothing
            auto mustBeNumber = [&](size_t k) {
                if (t[k].kind == Token::String && !t[k].text.empty() && !Decimal::parse(t[k].text))
                    error(1722, "ORA-01722: invalid number", k);
            };
            if (lh == TypeHint::Number && j == rb + 1) mustBeNumber(rb);
            if (rh == TypeHint::Number && lastTo == lastFrom + 1) mustBeNumber(lastFrom);
            auto notNumber = [](TypeHint h) {
                return h == TypeHint::Date || h == TypeHint::Timestamp || h == TypeHint::Interval ||
                       h == TypeHint::Text || h == TypeHint::Rowid;
            };
            bool numericOrder = range && (lh == TypeHint::Number || rh == TypeHint::Number) &&
                                !notNumber(lh) && !notNumber(rh);
            if (!rowid && (numericOrder || computesNumber(lastFrom, lastTo) || computesNumber(rb, j))) {
                std::string left = out.substr(lastAt);
                out.erase(lastAt);
                out += "zv_cmp(" + left + ", " + right + ") " + (tk.text == "^=" ? "<>" : tk.text) + " 0";
                lastTo = e;
                i = j;
                continue;
            }
            if (rowid)
                right = "zv_rowid_number(" + right + ")";
            else if (rh == TypeHint::Date || rh == TypeHint::Timestamp || rh == TypeHint::Interval)
                right = "(" + right + ") COLLATE ZV_DT"; // a DATE equals the TIMESTAMP of its instant
            out += " " + tk.text + " ";
            lastFrom = rb;
            lastTo = j;
            lastAt = out.size();
            out += right;
            i = j;
            continue;
        }
        if (!out.empty() && out.back() != ' ' && out.back() != '(') out += ' ';
        if (tk.kind == Token::Op) {
            if (tk.text == "(+)") {
                if (!allowOuterMarker_)
                    error(1416, "ORA-01416: two tables cannot be outer-joined to each other", i);
                ++i;
                continue;
            }
            if (tk.text == ":=" || tk.text == ";" || tk.text == "@" || tk.text == "=>")
                error(933, "ORA-00933: SQL command not properly ended", i);
            if (tk.text == ")") error(933, "ORA-00933: SQL command not properly ended", i);
            out += tk.text;
        } else if (tk.kind == Token::Ident) {
            // a number IN a list of text literals: each must be a number
            if (tk.text == "IN" && i + 1 < e && t[i + 1].is("(") && !t[i + 2].is("SELECT") &&
                !t[i + 2].is("WITH")) {
                const size_t operandEnd = i > b && t[i - 1].is("NOT") ? i - 1 : i;
                if (lastTo == operandEnd && hintOf(lastFrom, lastTo) == TypeHint::Number)
                    for (auto [y, x] : splitTop(i + 2, match_[i + 1], ","))
                        if (x == y + 1 && t[y].kind == Token::String && !t[y].text.empty() &&
                            !Decimal::parse(t[y].text))
                            error(1722, "ORA-01722: invalid number", y);
            }
            // LIKE takes texts: a BLOB is none (a CLOB is)
            if (tk.text == "LIKE") {
                const size_t operandEnd = i > b && t[i - 1].is("NOT") ? i - 1 : i;
                // the pattern: a column, plain or qualified
                const size_t patternEnd = i + 3 < e && t[i + 2].is(".") ? i + 4 : std::min(i + 2, e);
                if ((lastTo == operandEnd && hintOf(lastFrom, lastTo) == TypeHint::Blob) ||
                    (patternEnd > i + 1 && hintOf(i + 1, patternEnd) == TypeHint::Blob))
                    error(932, "ORA-00932: inconsistent datatypes: expected NUMBER got BLOB", i);
            }
            if (tk.text == "MINUS")
                out += "EXCEPT";
            else if (tk.text == "PRIOR" || tk.text == "CONNECT")
                error(3001, "ORA-03001: unimplemented feature: CONNECT BY", i);
            else if (tk.text == "ANY" || tk.text == "SOME")
                error(3001, "ORA-03001: unimplemented feature: " + tk.text + " comparison", i);
            else if (tk.text == "ALL" && i > b && t[i - 1].kind == Token::Op)
                error(3001, "ORA-03001: unimplemented feature: ALL comparison", i);
            else if (tk.text == "SELECT" || tk.text == "FROM" || tk.text == "INTO")
                error(tk.text == "FROM" ? 923 : 936,
                      tk.text == "FROM" ? "ORA-00923: FROM keyword not found where expected"
                                        : "ORA-00936: missing expression",
                      i);
            else
                out += tk.text;
        } else if (tk.kind == Token::End)
            break;
        else
            out += tk.raw;
        ++i;
    }
    return out;
}

namespace {

struct ChainItem {
    char op; // 0 for the first operand, else + - | * /
    std::string text;
};

// Operands of one precedence level, left to right. Short chains nest the two-operand
// functions; long ones become a few calls of zv_arith (each taking up to 100 operands),
// so that the SQL stays shallow whatever the number of operators.
std::string chainText(const std::vector<ChainItem>& items)
{
    if (items.size() == 1) return items[0].text;
    if (items.size() <= 8) {
        std::string acc = items[0].text;
        for (size_t k = 1; k < items.size(); ++k) {
            const char* fn = "zv_concat(";
            switch (items[k].op) {
            case '+':
                fn = "zv_add(";
                break;
            case '-':
                fn = "zv_sub(";
                break;
            case '*':
                fn = "zv_mul(";
                break;
            case '/':
                fn = "zv_div(";
                break;
            default:
                break;
            }
            acc = fn + acc + ", " + items[k].text + ")";
        }
        return acc;
    }
    std::string ops;
    for (size_t k = 1; k < items.size(); ++k)
        ops += items[k].op;
    // the operands go in order into zv_pack BLOBs of at most 100 each, packs of packs when
    // there are many, so that the calls nest no deeper than a few levels for any length
    std::vector<std::string> level;
    for (const auto& it : items)
        level.push_back(it.text);
    constexpr size_t fanOut = 100; // SQLite takes up to 127 arguments
    while (level.size() > fanOut) {
        std::vector<std::string> packs;
        for (size_t k = 0; k < level.size(); k += fanOut) {
            std::string args;
            for (size_t m = k; m < std::min(level.size(), k + fanOut); ++m)
                args += (m > k ? ", " : "") + level[m];
            packs.push_back("zv_pack(" + args + ")");
        }
        level = std::move(packs);
    }
    std::string out = "zv_arith('" + ops + "'";
    for (const auto& arg : level)
        out += ", " + arg;
    return out + ")";
}

} // namespace

std::string Translator::chain(size_t& i, size_t e)
{
    std::vector<ChainItem> items;
    items.push_back({0, operand(i, e)});
    while (i < e && isArithOp(t[i]) && operandStarts(i + 1, e)) {
        char op = t[i].text == "||" ? '|' : t[i].text[0];
        ++i;
        items.push_back({op, operand(i, e)});
    }
    if (items.size() == 1) return items[0].text;
    // multiplicative first
    std::vector<ChainItem> terms;
    std::vector<ChainItem> factors;
    auto flush = [&] {
        if (factors.empty()) return;
        char op = factors[0].op;
        factors[0].op = 0;
        terms.push_back({op, chainText(factors)});
        factors.clear();
    };
    for (auto& it : items) {
        if (it.op != '*' && it.op != '/') flush();
        factors.push_back(std::move(it));
    }
    flush();
    return chainText(terms);
}

std::string Translator::operand(size_t& i, size_t e)
{
    Nest nest(*this, depth_, i);
    if (t[i].is("-")) {
        ++i;
        if (t[i].kind == Token::Number && !t[i + 1].is("(")) {
            std::string lit = operand(i, e);
            if (lit.rfind("zv_num(", 0) == 0) return "zv_neg(" + lit + ")";
            return "(- " + lit + ")";
        }
        return "zv_neg(" + operand(i, e) + ")";
    }
    if (t[i].is("+")) {
        ++i;
        return operand(i, e);
    }
    if (t[i].kind == Token::Ident && ((t[i].text == "PRIOR" && hier_) || t[i].text == "CONNECT_BY_ROOT"))
        return hierarchyOperand(i, e);
    return atom(i, e);
}

std::string Translator::atom(size_t& i, size_t e)
{
    const Token& tk = t[i];
    if (tk.is("(")) {
        size_t m = match_[i];
        std::string inner;
        if (t[i + 1].is("SELECT") || t[i + 1].is("WITH")) {
            inner = query(i + 1, m, false);
            bool scalar = i == 0 || !(t[i - 1].is("IN") || t[i - 1].is("EXISTS") || t[i - 1].is("ANY") ||
                                      t[i - 1].is("SOME") || t[i - 1].is("ALL"));
            i = m + 1;
            // a scalar subquery gives one row at most (ORA-01427)
            if (scalar) return "(WITH zv_sq(v) AS (" + inner + ") SELECT zv_single(v) FROM zv_sq)";
            return "(" + inner + ")";
        }
        inner = expr(i + 1, m);
        i = m + 1;
        return "(" + inner + ")";
    }
    switch (tk.kind) {
    case Token::String:
        ++i;
        return tk.text.empty() ? "NULL" : quoteLiteral(tk.text);
    case Token::Number: {
        ++i;
        // a literal of more digits than a double holds exactly keeps them all
        int digits = 0;
        bool lead = true;
        for (char c : tk.text) {
            if (c == 'e' || c == 'E') break;
            if (c < '0' || c > '9') continue;
            if (lead && c == '0') continue;
            lead = false;
            ++digits;
        }
        if (digits > 15) return "zv_num(" + quoteLiteral(tk.text) + ")";
        return tk.text;
    }
    case Token::Bind: {
        ++i;
        auto it = std::find(bindNames.begin(), bindNames.end(), tk.text);
        const std::string parameter = "?" + std::to_string(it - bindNames.begin() + 1);
        // a number literal with a fraction taken out of a shared text: its text read as SQLite
        // reads the literal
        return liftedRealName(tk.text) ? "CAST(" + parameter + " AS REAL)" : parameter;
    }
    default:
        break;
    }
    if (tk.is("CASE")) {
        int depth = 0;
        size_t k = i;
        for (; k < e; ++k) {
            if (t[k].is("(")) {
                k = match_[k];
                continue;
            }
            if (t[k].is("CASE"))
                ++depth;
            else if (t[k].is("END") && --depth == 0)
                break;
        }
        if (k >= e) error(905, "ORA-00905: missing keyword", i);
        // each part between WHEN, THEN and ELSE is an expression of its own
        std::string inner;
        size_t from = i + 1;
        int nested = 0;
        auto part = [&](size_t to) {
            if (to > from) inner += expr(from, to) + " ";
        };
        for (size_t m = i + 1; m < k; ++m) {
            if (t[m].is("(")) {
                m = match_[m];
                continue;
            }
            if (t[m].is("CASE"))
                ++nested;
            else if (t[m].is("END") && nested > 0)
                --nested;
            else if (nested == 0 && (t[m].is("WHEN") || t[m].is("THEN") || t[m].is("ELSE"))) {
                part(m);
                inner += t[m].text + " ";
                from = m + 1;
            }
        }
        part(k);
        i = k + 1;
        return "CASE " + inner + "END";
    }
    if (tk.kind == Token::Ident) {
        // typed literals
        if ((tk.text == "DATE" || tk.text == "TIMESTAMP") && t[i + 1].kind == Token::String) {
            std::string v = t[i + 1].text;
            i += 2;
            return std::string(tk.text == "DATE" ? "zv_date_literal(" : "zv_timestamp_literal(") +
                   quoteLiteral(v) + ")";
        }
        if (tk.text == "NULL") {
            ++i;
            return "NULL";
        }
        if (tk.text == "INTERVAL" && t[i + 1].kind == Token::String) {
            // INTERVAL 'text' FIELD [(p)] [TO FIELD [(p)]]
            const size_t end = intervalLiteralEnd(i);
            if (end == i) error(1867, "ORA-01867: the interval is invalid", i);
            std::string first = t[i + 2].text, last;
            for (size_t k = i + 3; k < end; ++k)
                if (t[k].is("TO")) last = t[k + 1].text;
            std::string out = "zv_interval_literal(" + quoteLiteral(t[i + 1].text) + ", " +
                              quoteLiteral(first) + ", " + quoteLiteral(last) + ")";
            i = end;
            return out;
        }
    }
    // name chain
    std::vector<size_t> parts;
    parts.push_back(i++);
    while (i + 1 < e + 1 && t[i].is(".") && (t[i + 1].isName() || t[i + 1].is("*"))) {
        parts.push_back(i + 1);
        i += 2;
        if (t[parts.back()].is("*")) break;
    }
    if (t[parts.back()].is("*")) {
        std::string q;
        for (size_t k = parts.size() >= 3 ? parts.size() - 2 : 0; k + 1 < parts.size(); ++k)
            q += quoteIdent(nameOf(parts[k])) + ".";
        return q + "*";
    }
    if (i < e && t[i].is("(") && t[parts.back()].kind == Token::Ident) return functionCall(parts, i, e);
    // "OWNER"."FUNCTION"(...): only a stored function is called by a quoted name
    if (i < e && t[i].is("(") && t[parts.back()].kind == Token::Quoted) {
        std::string call = functionCall(parts, i, e, true);
        if (!call.empty()) return call;
        error(904, "ORA-00904: \"" + t[parts.back()].text + "\": invalid identifier", parts.back());
    }
    return nameRef(parts);
}

std::string Translator::nameRef(const std::vector<size_t>& parts)
{
    const Token& last = t[parts.back()];
    if (last.kind == Token::Ident && (last.text == "NEXTVAL" || last.text == "CURRVAL") &&
        parts.size() >= 2) {
        ObjectRef seq;
        if (parts.size() == 3) {
            std::string o = nameOf(parts[0]);
            seq = resolveName(&o, nameOf(parts[1]), parts[0], nullptr);
        } else
            seq = resolveName(nullptr, nameOf(parts[0]), parts[0], nullptr);
        if (seq.type != "SEQUENCE") error(2289, "ORA-02289: sequence does not exist", parts[0]);
        // another user's sequence takes the SELECT privilege on it (or SELECT ANY SEQUENCE)
        if (seq.owner != "PUBLIC" &&
            !hasObjectPrivilege(s, seq.owner, seq.name, "SELECT", "SELECT ANY SEQUENCE"))
            error(2289, "ORA-02289: sequence does not exist", parts[0]);
        return std::string(last.text == "NEXTVAL" ? "zv_nextval(" : "zv_currval(") + quoteLiteral(seq.owner) +
               ", " + quoteLiteral(seq.name) + ")";
    }
    if (parts.size() == 1 && last.kind == Token::Ident) {
        const std::string& w = last.text;
        if (std::string h; hierarchyName(parts[0], h)) return h;
        if (w == "SYSDATE" || w == "CURRENT_DATE") return "zv_sysdate()";
        if (w == "SYSTIMESTAMP" || w == "CURRENT_TIMESTAMP" || w == "LOCALTIMESTAMP")
            return "zv_systimestamp()";
        if (w == "USER") return "zv_session_user()";
        if (w == "UID") return "zv_uid()";
        if (w == "ROWNUM") return "row_number() OVER ()";
        if (w == "ROWID") return "ROWID";
        if (w == "LEVEL") {
            if (!levelRows_)
                error(1788, "ORA-01788: CONNECT BY clause required in this query block", parts[0]);
            return "\"LEVEL\"";
        }
        if (w == "TRUE") return "1";
        if (w == "FALSE") return "0";
    }
    // a stored function called without parentheses: F, PACKAGE.F (a column of that name wins)
    if (last.kind == Token::Ident && parts.size() <= 2) {
        auto has = [&](const std::string& o, const std::string& n, const char* type) {
            return !dictionaryRows(s, "SELECT 1 FROM \"SYS.OBJ$\" WHERE OWNER=?1 AND NAME=?2 AND TYPE=?3",
                                   {Value::text(o), Value::text(n), Value::text(type)})
                        .empty();
        };
        std::string unit;
        bool column = false;
        if (parts.size() == 1 && has(s.schema, last.text, "FUNCTION")) {
            unit = last.text;
            for (const Scope* scope : scopes_)
                for (const FromItem& item : scope->items)
                    column =
                        column || item.ref.type.empty() ||
                        !dictionaryRows(s,
                                        "SELECT 1 FROM \"SYS.COL$\" WHERE OWNER=?1 AND TABLE_NAME=?2 AND "
                                        "COLUMN_NAME=?3",
                                        {Value::text(item.ref.owner), Value::text(item.ref.name),
                                         Value::text(last.text)})
                             .empty();
        } else if (parts.size() == 2 && has(s.schema, nameOf(parts[0]), "PACKAGE BODY")) {
            unit = nameOf(parts[0]);
            for (const Scope* scope : scopes_)
                for (const FromItem& item : scope->items)
                    column = column || item.alias == unit;
        }
        if (!unit.empty() && !column) return storedCall(s.schema, unit, last.text, {});
    }
    std::string out;
    size_t from = parts.size() >= 3 ? parts.size() - 2 : 0;
    for (size_t k = from; k < parts.size(); ++k) {
        if (!out.empty()) out += ".";
        const Token& p = t[parts[k]];
        if (k == parts.size() - 1 && p.kind == Token::Ident && p.text == "ROWID")
            out += "ROWID";
        else
            out += quoteIdent(nameOf(parts[k]));
    }
    return out;
}

} // namespace zelvar::embedded
