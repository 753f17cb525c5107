// Passwords hidden from every record of a statement's text (the SQL area and V$SQLTEXT, the
// session registry, SQL trace files and with them TKPROF's reports). The statement is read as
// tokens, so that comments, line breaks and quoting between IDENTIFIED, BY and the password
// change nothing; text literals (as EXECUTE IMMEDIATE gets a statement, also one built of
// literals joined by ||) are read the same way, down to a few levels of nesting.

#include "embedded/EngineInternal.h"
#include "embedded/sql/SqlTokenizer.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace zelvar::embedded {

namespace {

using Span = std::pair<size_t, size_t>; // [from, to) of the text

constexpr int deepestLiteral = 4; // literals inside literals read at most this deep

// Where a case-insensitive IDENTIFIED stands in the text (npos when nowhere). Asked for every
// statement run: only the places of an I (either case) are looked at.
size_t identifiedAt(const std::string& text)
{
    const char* const p = text.data();
    const size_t size = text.size();
    auto find = [&](char c, size_t from) {
        const void* hit = from < size ? std::memchr(p + from, c, size - from) : nullptr;
        return hit ? size_t(static_cast<const char*>(hit) - p) : size;
    };
    // each case's next I found a run of bytes at a time
    size_t upper = find('I', 0), lower = find('i', 0);
    for (size_t at = std::min(upper, lower); at + 10 <= size;) {
        if (strncasecmp(p + at, "IDENTIFIED", 10) == 0) return at;
        if (upper <= at) upper = find('I', at + 1);
        if (lower <= at) lower = find('i', at + 1);
        at = std::min(upper, lower);
    }
    return std::string::npos;
}

size_t endOf(const Token& t)
{
    return t.pos + t.raw.size();
}

// The password that begins at token k: that token and those written against it without a blank
// (a password the parser refuses, such as a@b, is hidden whole), up to a separator.
size_t passwordEnd(const std::vector<Token>& t, size_t k, size_t end)
{
    size_t last = k;
    while (last + 1 < end && !t[last + 1].spaceBefore && t[last + 1].kind != Token::String &&
           !t[last + 1].is(";") && !t[last + 1].is(",") && !t[last + 1].is(")") && !t[last + 1].is("||") &&
           !t[last + 1].is("("))
        ++last;
    return last;
}

void spansOf(const std::string& text, int depth, std::vector<Span>& out);

// The spans of the text hidden when it cannot be read as tokens (an unterminated literal or
// name): everything after each IDENTIFIED.
void spansWithoutTokens(const std::string& text, std::vector<Span>& out)
{
    const size_t at = identifiedAt(text);
    if (at != std::string::npos && at + 10 < text.size()) out.emplace_back(at + 10, text.size());
}

// A run of literals joined by || read as the one text they make; the parts of that text's
// passwords are hidden in each literal that holds some of them.
void spansInLiterals(const std::string& text, const std::vector<Token>& t, size_t first, size_t last,
                     int depth, std::vector<Span>& out)
{
    std::string joined;
    std::vector<Span> at; // for each byte of joined: where its characters stand in the text
    for (size_t k = first; k <= last; k += 2) {
        const Token& lit = t[k];
        size_t raw = lit.pos;
        const char lead = text[raw];
        if (lead == 'q' || lead == 'Q') {
            raw += 3; // q'[ ... ]': nothing doubled inside
            for (char c : lit.text)
                joined += c, at.emplace_back(raw, raw + 1), ++raw;
            continue;
        }
        if (lead == 'n' || lead == 'N') ++raw;
        ++raw; // the opening quote
        for (char c : lit.text) {
            const size_t width = c == '\'' ? 2 : 1; // a doubled quote stands for one
            joined += c;
            at.emplace_back(raw, raw + width);
            raw += width;
        }
    }
    if (identifiedAt(joined) == std::string::npos) return;
    std::vector<Span> inner;
    spansOf(joined, depth + 1, inner);
    for (auto [from, to] : inner) {
        // split where the span crosses from one literal into the next
        size_t begin = from;
        for (size_t i = from; i < to; ++i)
            if (i + 1 == to || at[i + 1].first != at[i].second) {
                out.emplace_back(at[begin].first, at[i].second);
                begin = i + 1;
            }
    }
}

void spansOf(const std::string& text, int depth, std::vector<Span>& out)
{
    if (depth > deepestLiteral) return spansWithoutTokens(text, out);
    std::vector<Token> t;
    try {
        tokenize(text, t);
    } catch (const OraError&) {
        return spansWithoutTokens(text, out);
    }
    const size_t end = endIndex(t);
    auto hide = [&](size_t k) {
        if (k >= end) return k;
        const size_t last = passwordEnd(t, k, end);
        out.emplace_back(t[k].pos, endOf(t[last]));
        return last + 1;
    };
    for (size_t k = 0; k < end; ++k) {
        if (t[k].is("IDENTIFIED") && t[k + 1].is("BY")) {
            size_t next = k + 2;
            if (t[next].is("VALUES") && t[next + 1].kind == Token::String)
                out.emplace_back(t[next + 1].pos, endOf(t[next + 1])), next += 2;
            else
                next = hide(next);
            // ALTER USER ... IDENTIFIED BY new REPLACE old
            if (next < end && t[next].is("REPLACE")) next = hide(next + 1);
            k = next - 1;
            continue;
        }
        if (t[k].kind == Token::String) {
            size_t last = k;
            while (last + 2 < end && t[last + 1].is("||") && t[last + 2].kind == Token::String)
                last += 2;
            spansInLiterals(text, t, k, last, depth, out);
            k = last;
        }
    }
}

} // namespace

std::optional<std::string> passwordsHidden(const std::string& sql)
{
    if (identifiedAt(sql) == std::string::npos) return std::nullopt;
    std::vector<Span> spans;
    spansOf(sql, 0, spans);
    if (spans.empty()) return std::nullopt;
    std::sort(spans.begin(), spans.end());
    std::string out;
    size_t copied = 0;
    for (auto [from, to] : spans) {
        if (to <= copied) continue;
        from = std::max(from, copied);
        out.append(sql, copied, from - copied);
        out += "********";
        copied = to;
    }
    out.append(sql, copied, std::string::npos);
    return out;
}

std::string hidePasswords(const std::string& sql)
{
    std::optional<std::string> hidden = passwordsHidden(sql);
    return hidden ? std::move(*hidden) : sql;
}

} // namespace zelvar::embedded
