#pragma once
// Splits an Oracle statement into tokens, remembering where each one stands in
// the text so that errors can name the offset.

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace zelvar::embedded {

struct Token {
    enum Kind { Ident, Quoted, String, Number, Bind, Op, End } kind = End;
    std::string text; // Ident: upper case; Quoted/String: the value without quotes; Bind: name (upper case)
    std::string raw;  // the characters as written
    size_t pos = 0;   // byte offset in the statement
    bool spaceBefore = false;

    // (compared as views: the length first, so most tests end before any byte is compared)
    [[gnu::always_inline]] bool is(std::string_view word) const
    {
        return (kind == Ident || kind == Op) && text.size() == word.size() &&
               std::memcmp(text.data(), word.data(), word.size()) == 0;
    }
    bool isName() const { return kind == Ident || kind == Quoted; }
};

// Throws OraError for an unterminated literal or quoted name. The list ends with an End
// token followed by a few more, so that looking a few tokens ahead never leaves it.
std::vector<Token> tokenize(const std::string& sql);
// The same into out, whose earlier tokens are dropped and whose room is used again.
void tokenize(const std::string& sql, std::vector<Token>& out);
constexpr size_t tokenPadding = 8;
// Index of the End token.
inline size_t endIndex(const std::vector<Token>& t)
{
    return t.size() - 1 - tokenPadding;
}

// Upper-cases ASCII letters only.
std::string upperAscii(std::string s);

// Character offset (UTF-8 characters) of a byte offset.
int charOffset(const std::string& text, size_t bytePos);

} // namespace zelvar::embedded
