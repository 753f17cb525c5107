#include "embedded/sql/StatementShapes.h"

#include <cstring>

namespace zelvar::embedded {

namespace {

// A number literal of digits with at most one point and at most 15 significant digits: SQLite
// reads it as the same value as the translation writes it (longer ones keep their digits). The
// value of one without a point is given in integer (15 digits always fit).
bool plainNumber(const std::string& text, bool& fraction, int64_t& integer)
{
    int digits = 0;
    bool lead = true;
    fraction = false;
    integer = 0;
    for (char c : text) {
        if (c == '.') {
            if (fraction) return false;
            fraction = true;
            continue;
        }
        if (c < '0' || c > '9') return false;
        integer = integer * 10 + (c - '0');
        if (lead && c == '0') continue;
        lead = false;
        if (++digits > 15) return false;
    }
    return true;
}

// Whether the token is the one-character operator c: asked for every token of the statement.
inline bool isOp(const Token& t, char c)
{
    return t.kind == Token::Op && t.text.size() == 1 && t.text[0] == c;
}

} // namespace

bool insertShape(const std::string& sql, const std::vector<Token>& t, StatementShape& shape)
{
    shape.key.clear();
    shape.literals.clear();
    shape.values.clear();
    // the marker byte in the text itself would make two different texts one key
    if (std::memchr(sql.data(), '\x01', sql.size())) return false;
    const size_t end = endIndex(t);
    if (end < 4 || !t[0].is("INSERT") || !t[1].is("INTO")) return false;
    size_t values = end;
    int depth = 0;
    for (size_t k = 2; k < end; ++k) {
        const Token& tk = t[k];
        if (isOp(tk, '('))
            ++depth;
        else if (isOp(tk, ')'))
            --depth;
        else if (depth == 0 && tk.kind == Token::Ident) {
            if (tk.text == "VALUES") {
                values = k;
                break;
            }
            if (tk.text == "SELECT" || tk.text == "WITH") return false;
        }
    }
    if (values + 1 >= end || !isOp(t[values + 1], '(')) return false;
    size_t close = end, itemStart = values + 2;
    depth = 0;
    // room for every item of the list at once: the values are never moved as the lists grow
    size_t items = 1;
    for (size_t k = values + 2, level = 0; k < end; ++k) {
        const Token& tk = t[k];
        if (tk.kind != Token::Op || tk.text.size() != 1) continue;
        if (tk.text[0] == '(')
            ++level;
        else if (tk.text[0] == ')' && level-- == 0)
            break;
        else if (tk.text[0] == ',' && level == 0)
            ++items;
    }
    shape.literals.reserve(items);
    shape.values.reserve(items);
    // each value made in its place in the list
    auto item = [&](size_t b, size_t e) {
        if (e != b + 1) return;
        const Token& tk = t[b];
        bool fraction = false;
        int64_t integer = 0;
        if (tk.kind == Token::String && !tk.text.empty() && tk.raw[0] == '\'') { // not N'..' nor q'[..]'
            shape.literals.push_back(b);
            Value& v = shape.values.emplace_back();
            v.kind = Value::Text;
            v.s = tk.text;
        } else if (tk.kind == Token::Number && plainNumber(tk.text, fraction, integer)) {
            shape.literals.push_back(b);
            Value& v = shape.values.emplace_back();
            if (fraction) {
                v.kind = Value::Text;
                v.s = tk.text;
            } else {
                v.kind = Value::Integer;
                v.i = integer;
            }
        }
    };
    for (size_t k = values + 2; k < end; ++k) {
        const Token& tk = t[k];
        if (tk.kind != Token::Op || tk.text.size() != 1) continue;
        if (tk.text[0] == '(') {
            ++depth;
        } else if (tk.text[0] == ')') {
            if (depth == 0) {
                item(itemStart, k);
                close = k;
                break;
            }
            --depth;
        } else if (depth == 0 && tk.text[0] == ',') {
            item(itemStart, k);
            itemStart = k + 1;
        }
    }
    // nothing may follow the list but the statement's end (RETURNING keeps its own translation)
    for (size_t k = close + 1; k < end; ++k)
        if (!t[k].is(";")) return false;
    if (close >= end || shape.literals.empty()) return false;
    shape.key.reserve(sql.size());
    size_t from = 0;
    for (size_t n = 0; n < shape.literals.size(); ++n) {
        const Token& tk = t[shape.literals[n]];
        const char marker[2] = {'\x01', tk.kind == Token::String                 ? 'S'
                                        : shape.values[n].kind == Value::Integer ? 'I'
                                                                                 : 'R'};
        shape.key.append(sql, from, tk.pos - from);
        shape.key.append(marker, 2);
        from = tk.pos + tk.raw.size();
    }
    shape.key.append(sql, from, std::string::npos);
    return true;
}

void liftLiterals(const StatementShape& shape, std::vector<Token>& tokens,
                  std::vector<std::string>& bindNames)
{
    for (size_t n = 0; n < shape.literals.size(); ++n) {
        Token& tk = tokens[shape.literals[n]];
        const bool real = tk.kind == Token::Number && shape.values[n].kind == Value::Text;
        tk.kind = Token::Bind;
        tk.text = '\x01' + std::to_string(n + 1) + (real ? "R" : "");
        bindNames.push_back(tk.text);
    }
}

} // namespace zelvar::embedded
