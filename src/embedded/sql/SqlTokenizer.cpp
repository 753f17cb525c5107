/*
 * Splits SQL text into a flat list of tokens in one pass from left to right. Blanks and comments
 * give no token of their own and only set a flag on the token after them. Each token keeps its
 * byte offset, its value in normalized form and its exact source spelling, so later code can
 * compare one and quote the other. Malformed quoting throws OraError with a position counted in
 * characters, not bytes. A run of End tokens closes the list.
 */
#include "embedded/sql/SqlTokenizer.h"

#include "embedded/Engine.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace zelvar::embedded {

// Works on ASCII letters alone, whatever the locale, so the bytes of multi-byte UTF-8 characters
// pass unchanged and the length stays the same.
std::string upperAscii(std::string s)
{
    for (auto& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

// Counts the bytes before bytePos that are not UTF-8 continuation bytes (10xxxxxx), which is the
// number of characters. With a two-byte letter first, byte offset 2 gives 1. An offset past the
// end counts the whole text.
int charOffset(const std::string& text, size_t bytePos)
{
    int n = 0;
    for (size_t i = 0; i < bytePos && i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++n;
    return n;
}

namespace {

// Which bytes begin a name and which go on in one.
constexpr auto nameBytes = [] {
    // 3 begins a name and may go on in one, 2 (digits, $ and #) may only go on, 0 ends it. Bytes
    // from 0x80 up count as letters, so a multi-byte character is never split.
    std::array<unsigned char, 256> kinds{};
    for (int c = 0; c < 256; ++c) {
        const bool start = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80;
        kinds[size_t(c)] = start ? 3 : ((c >= '0' && c <= '9') || c == '$' || c == '#') ? 2 : 0;
    }
    return kinds;
}();
inline bool identStart(unsigned char c)
{
    return nameBytes[c] == 3;
}
inline bool identPart(unsigned char c)
{
    return nameBytes[c] != 0;
}
// The characters that begin an operator of two or three characters.
constexpr auto opStart = [] {
    // Must hold the first character of every entry in the ops list of tokenize: an operator whose
    // first character is absent here is never tried and falls apart into single characters.
    std::array<bool, 256> starts{};
    for (unsigned char c : std::string_view("(|:=<>!^~.*"))
        starts[c] = true;
    return starts;
}();
bool digit(char c)
{
    return c >= '0' && c <= '9';
}

// The value of the literal or quoted name that opens at `open` (a doubled quote stands for
// one) into value; returns the offset past its closing quote, npos when it has none.
size_t quotedEnd(const std::string& sql, size_t open, char quote, std::string& value)
{
    value.clear();
    size_t from = open + 1;
    for (;;) {
        // Copies whole runs between quotes. For 'it''s' the first round appends "it" and one quote
        // and resumes after the pair; the second appends "s" and returns the offset past the last
        // quote.
        const size_t q = sql.find(quote, from);
        if (q == std::string::npos) return q;
        value.append(sql, from, q - from);
        if (q + 1 < sql.size() && sql[q + 1] == quote) {
            value.push_back(quote);
            from = q + 2;
            continue;
        }
        return q + 1;
    }
}

} // namespace

std::vector<Token> tokenize(const std::string& sql)
{
    std::vector<Token> out;
    tokenize(sql, out);
    return out;
}

void tokenize(const std::string& sql, std::vector<Token>& out)
{
    // Clearing keeps the capacity, so a caller can reuse one vector for many statements. After a
    // throw the list ends at the bad token and has no End tokens.
    out.clear();
    size_t i = 0, n = sql.size();
    // Short statements run to a token every two or three characters ("VALUES (1,2,'a')"): room
    // for one every two spares them a second allocation and the move of every token; long
    // ones are reserved for one every four, and grow where they need more.
    out.reserve(std::min(n / 2, n / 4 + 1024) + tokenPadding + 2);
    bool space = false;
    while (i < n) {
        char c = sql[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v') {
            ++i;
            space = true;
            continue;
        }
        if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
            // Stops on the newline itself, which the next round skips as a blank.
            while (i < n && sql[i] != '\n')
                ++i;
            space = true;
            continue;
        }
        if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            size_t e = sql.find("*/", i + 2);
            // A block comment that is never closed runs to the end of the text without an error.
            i = e == std::string::npos ? n : e + 2;
            space = true;
            continue;
        }
        // made in place in the list (an error throws the whole list away)
        Token& t = out.emplace_back();
        t.pos = i;
        t.spaceBefore = space;
        space = false;
        unsigned char uc = static_cast<unsigned char>(c);
        // N'..' national literals and q'[..]' alternative quoting
        if ((c == 'N' || c == 'n') && i + 1 < n && sql[i + 1] == '\'') {
            // Only i moves past the N; t.pos stays on it, so raw still includes the prefix.
            ++i;
            c = '\'';
        } else if ((c == 'q' || c == 'Q') && i + 2 < n && sql[i + 1] == '\'') {
            char open = sql[i + 2];
            char close = open == '[' ? ']' : open == '(' ? ')' : open == '{' ? '}' : open == '<' ? '>' : open;
            size_t j = i + 3;
            // Only the closing delimiter directly followed by a quote ends the literal, so
            // q'[it's]' gives it's, and quotes inside are not doubled.
            while (j + 1 < n && !(sql[j] == close && sql[j + 1] == '\''))
                ++j;
            if (j + 1 >= n)
                throw OraError(1756, "ORA-01756: quoted string not properly terminated",
                               charOffset(sql, t.pos));
            t.kind = Token::String;
            t.text = sql.substr(i + 3, j - i - 3);
            i = j + 2;
            // The continue below skips the common assignment at the end of the loop, so raw is set
            // here.
            t.raw = sql.substr(t.pos, i - t.pos);
            continue;
        }
        if (c == '\'') {
            i = quotedEnd(sql, i, '\'', t.text);
            if (i == std::string::npos)
                throw OraError(1756, "ORA-01756: quoted string not properly terminated",
                               charOffset(sql, t.pos));
            t.kind = Token::String;
        } else if (c == '"') {
            i = quotedEnd(sql, i, '"', t.text);
            if (i == std::string::npos)
                throw OraError(1740, "ORA-01740: missing double quote in identifier", charOffset(sql, t.pos));
            if (t.text.empty())
                throw OraError(1741, "ORA-01741: illegal zero-length identifier", charOffset(sql, t.pos));
            t.kind = Token::Quoted;
        } else if (identStart(uc)) {
            size_t j = i;
            while (j < n && identPart(static_cast<unsigned char>(sql[j])))
                ++j;
            t.kind = Token::Ident;
            t.text.assign(sql, i, j - i);
            for (char& ch : t.text)
                if (ch >= 'a' && ch <= 'z') ch = char(ch - 'a' + 'A');
            i = j;
        } else if (digit(c) || (c == '.' && i + 1 < n && digit(sql[i + 1]))) {
            size_t j = i;
            while (j < n && digit(sql[j]))
                ++j;
            // A dot followed by another dot is left for the range operator: 1..10 gives 1, .. and
            // 10, while 1.5 and 1. are single numbers.
            if (j < n && sql[j] == '.' && !(j + 1 < n && sql[j + 1] == '.')) {
                ++j;
                while (j < n && digit(sql[j]))
                    ++j;
            }
            if (j < n && (sql[j] == 'e' || sql[j] == 'E')) {
                // The exponent is taken only when a digit follows it: 2e-5 is one number, but 2em
                // gives 2 and the name EM.
                size_t k = j + 1;
                if (k < n && (sql[k] == '+' || sql[k] == '-')) ++k;
                if (k < n && digit(sql[k])) {
                    j = k;
                    while (j < n && digit(sql[j]))
                        ++j;
                }
            }
            t.kind = Token::Number;
            t.text.assign(sql, i, j - i);
            i = j;
        } else if (c == ':' && i + 1 < n &&
                   (identPart(static_cast<unsigned char>(sql[i + 1])) || sql[i + 1] == '"')) {
            size_t j = i + 1;
            // A bind name may begin with a digit, as in :1. In double quotes it keeps its case,
            // otherwise it is uppercased; text leaves out the colon either way.
            t.kind = Token::Bind;
            if (sql[j] == '"') {
                size_t e = sql.find('"', j + 1);
                if (e == std::string::npos)
                    throw OraError(1740, "ORA-01740: missing double quote in identifier",
                                   charOffset(sql, t.pos));
                t.text = sql.substr(j + 1, e - j - 1);
                i = e + 1;
            } else {
                while (j < n && identPart(static_cast<unsigned char>(sql[j])))
                    ++j;
                t.text = upperAscii(sql.substr(i + 1, j - i - 1));
                i = j;
            }
        } else {
            static const char* ops[] = {
                "(+)", "||", ":=", "=>", "<>", "!=", "^=", "~=", "<=", ">=", "..", "**"};
            t.kind = Token::Op;
            bool found = false;
            // only these characters begin an operator of two or three characters
            const bool longer = i + 1 < n && opStart[uc];
            for (const char* op : ops) {
                if (!longer) break;
                if (op[0] != c) continue;
                size_t len = std::char_traits<char>::length(op);
                // compare cuts the length at the end of the text, so a truncated operator simply
                // does not match.
                if (sql.compare(i, len, op) == 0) {
                    // "~=" and "^=" are "!="
                    t.text = op[0] == '~' || op[0] == '^' ? "!=" : op;
                    i += len;
                    found = true;
                    break;
                }
            }
            if (!found) {
                // "( + )" with blanks inside is still the outer-join marker
                if (c == '(') {
                    size_t j = i + 1;
                    while (j < n && (sql[j] == ' ' || sql[j] == '\t'))
                        ++j;
                    if (j < n && sql[j] == '+') {
                        size_t k = j + 1;
                        while (k < n && (sql[k] == ' ' || sql[k] == '\t'))
                            ++k;
                        if (k < n && sql[k] == ')') {
                            t.text = "(+)";
                            i = k + 1;
                            found = true;
                        }
                    }
                }
                if (!found) {
                    t.text.push_back(c); // (a fresh token's text is empty)
                    ++i;
                }
            }
        }
        // Needs i already past the token. raw keeps what text loses: quotes, letter case, and ^=
        // where text says !=.
        t.raw.assign(sql, t.pos, i - t.pos);
    }
    // Adds tokenPadding + 1 End tokens, so code standing on the first one can look tokenPadding
    // further without a bounds check. An empty statement yields just these.
    for (size_t k = 0; k <= tokenPadding; ++k) {
        Token& end = out.emplace_back();
        end.kind = Token::End;
        end.pos = n;
    }
}

} // namespace zelvar::embedded
