#include "StatementShapes.h"

#include <cstring>

namespace zelvar::embedded {

namespace {

// A number literal of digits with at most one point and at most 15 significant digits: SQLite
// reads it as the same value as the translation writes it (longer ones keep their digits).
bool plainNumber(const std::string& text, bool& fraction)
{
    int digits = 0;
    bool lead = true;
    fraction = false;
    for (char c : text) {
        if (c == '.') {
            if (fraction) return false;
            fraction = true;
            continue;
        }
        if (c < '0' || c > '9') return false;
        if (lead && c == '0') continue;
        lead = false;
        ++digits;
    }
    return digits <= 15;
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
        if (t[k].is("("))
            ++depth;
        else if (t[k].is(")"))
            --depth;
        else if (depth == 0 && t[k].is("VALUES")) {
            values = k;
            break;
        } else if (depth == 0 && (t[k].is("SELECT") || t[k].is("WITH")))
            return false;
    }
    if (values + 1 >= end || !t[values + 1].is("(")) return false;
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
    auto item = [&](size_t b, size_t e) {
        if (e != b + 1) return;
        const Token& tk = t[b];
        bool fraction = false;
        if (tk.kind == Token::String && !tk.text.empty() && tk.raw[0] == '\'') { // not N'..' nor q'[..]'
            shape.literals.push_back(b);
            shape.values.push_back(Value::text(tk.text));
        } else if (tk.kind == Token::Number && plainNumber(tk.text, fraction)) {
            shape.literals.push_back(b);
            shape.values.push_back(fraction ? Value::text(tk.text) : Value::integer(std::stoll(tk.text)));
        }
    };
    for (size_t k = values + 2; k < end; ++k) {
        if (t[k].is("(")) {
            ++depth;
        } else if (t[k].is(")")) {
            if (depth == 0) {
                item(itemStart, k);
                close = k;
                break;
            }
            --depth;
        } else if (depth == 0 && t[k].is(",")) {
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
        shape.key.append(sql, from, tk.pos - from);
        shape.key += '\x01';
        shape.key += tk.kind == Token::String ? 'S' : shape.values[n].kind == Value::Integer ? 'I' : 'R';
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
