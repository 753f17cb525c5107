// Regular expressions in SQL: REGEXP_LIKE, REGEXP_INSTR, REGEXP_SUBSTR, REGEXP_REPLACE and
// REGEXP_COUNT. Patterns are matched on characters (UTF-8), with the POSIX classes, equivalence
// and collation elements of one character, and Perl's shorthand classes Oracle accepts; the
// match parameter takes i, c, n, m and x. RE2 matches them: an automaton whose time grows with
// the text's length times the pattern's and whose memory is bounded, so that no pattern and
// text make a match recurse or backtrack without end. Back references inside a pattern, which
// no such automaton can match, are refused (ORA-12727); in a replacement they stand as usual.

#include "EngineInternal.h"

#include <re2/re2.h>

#include <list>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>

namespace zelvar::embedded {

namespace {

#define FN(name) void name(sqlite3_context* ctx, int argc, sqlite3_value** argv)

bool nullArg(sqlite3_value* v)
{
    return sqlite3_value_type(v) == SQLITE_NULL;
}

std::string regexFunctionsTextArg(sqlite3_value* v)
{
    const unsigned char* p = sqlite3_value_text(v);
    return p ? std::string(reinterpret_cast<const char*>(p), size_t(sqlite3_value_bytes(v))) : std::string();
}

// The byte length of the UTF-8 character that begins with c (1 for a stray byte).
size_t characterBytes(unsigned char c)
{
    return c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
}

// The byte offset of the 1-based character position (the text's size when past its end;
// npos when more than one past it).
size_t byteOffset(const std::string& text, int64_t position)
{
    size_t at = 0;
    for (int64_t n = 1; n < position; ++n) {
        if (at >= text.size()) return std::string::npos;
        at = std::min(text.size(), at + characterBytes(static_cast<unsigned char>(text[at])));
    }
    return at;
}

// The number of characters in the first bytes of the text.
int64_t charactersIn(const std::string& text, size_t bytes)
{
    int64_t n = 0;
    for (size_t at = 0; at < bytes; at += characterBytes(static_cast<unsigned char>(text[at])))
        ++n;
    return n;
}

OraError patternError(int code, const char* what)
{
    return OraError(code, "ORA-" + std::to_string(code) + ": " + what + " in regular expression");
}

// Oracle's error for a pattern RE2 refuses.
OraError patternError(RE2::ErrorCode code)
{
    switch (code) {
    case RE2::ErrorMissingParen:
    case RE2::ErrorUnexpectedParen:
        return patternError(12725, "unmatched parentheses");
    case RE2::ErrorMissingBracket:
        return patternError(12726, "unmatched bracket");
    case RE2::ErrorBadCharRange:
        return patternError(12728, "invalid range");
    case RE2::ErrorBadCharClass:
        return patternError(12729, "invalid character class");
    case RE2::ErrorRepeatSize:
        return patternError(12732, "invalid interval value");
    case RE2::ErrorPatternTooLarge:
        return OraError(12733, "ORA-12733: regular expression too long");
    default:
        return OraError(12722, "ORA-12722: regular expression internal error");
    }
}

// One character of a bracket expression as RE2 reads it there.
std::string bracketCharacter(const std::string& c)
{
    if (c.size() == 1 && (c[0] == ']' || c[0] == '[' || c[0] == '\\' || c[0] == '^' || c[0] == '-'))
        return "\\" + c;
    return c;
}

// The pattern as RE2 reads it: x drops the blanks outside brackets; an equivalence class
// [=c=] or collation element [.c.] of one character is that character; a back reference is
// refused.
std::string rewritePattern(const std::string& p, bool extended)
{
    std::string out;
    bool inBracket = false;
    for (size_t i = 0; i < p.size(); ++i) {
        const char c = p[i];
        if (c == '\\' && i + 1 < p.size()) {
            if (!inBracket && p[i + 1] >= '1' && p[i + 1] <= '9')
                throw patternError(12727, "invalid back reference");
            out += c;
            out += p[++i];
            continue;
        }
        if (inBracket) {
            if (c == '[' && i + 1 < p.size() && (p[i + 1] == ':' || p[i + 1] == '=' || p[i + 1] == '.')) {
                const char kind = p[i + 1];
                const size_t end = p.find(std::string{kind, ']'}, i + 2);
                if (end == std::string::npos) throw patternError(12726, "unmatched bracket");
                if (kind == ':') {
                    static const std::set<std::string> classes = {"alnum", "alpha", "blank", "cntrl",
                                                                  "digit", "graph", "lower", "print",
                                                                  "punct", "space", "upper", "xdigit"};
                    if (!classes.count(p.substr(i + 2, end - i - 2)))
                        throw patternError(12729, "invalid character class");
                    out += p.substr(i, end + 2 - i);
                } else {
                    const std::string element = p.substr(i + 2, end - i - 2);
                    if (element.empty() ||
                        characterBytes(static_cast<unsigned char>(element[0])) != element.size())
                        throw kind == '=' ? patternError(12730, "invalid equivalence class")
                                          : patternError(12731, "invalid collation class");
                    out += bracketCharacter(element);
                }
                i = end + 1;
                continue;
            }
            if (c == ']' &&
                !(out.size() >= 1 && (out.back() == '[' ||
                                      (out.size() >= 2 && out.back() == '^' && out[out.size() - 2] == '['))))
                inBracket = false;
            out += c;
            continue;
        }
        if (c == '[') {
            inBracket = true;
            out += c;
            continue;
        }
        if (extended && (c == ' ' || c == '\t' || c == '\n' || c == '\r')) continue;
        out += c;
    }
    return out;
}

// A compiled pattern, kept for the next rows (the last 64 patterns of the thread).
const RE2& compiled(const std::string& pattern, const std::string& match)
{
    using Entry = std::pair<std::string, std::unique_ptr<RE2>>;
    thread_local std::unordered_map<std::string, std::list<Entry>::iterator> index;
    thread_local std::list<Entry> recent;
    const std::string key = match + '\x01' + pattern;
    if (auto it = index.find(key); it != index.end()) {
        recent.splice(recent.begin(), recent, it->second);
        return *it->second->second;
    }
    bool icase = false, dotAll = false, multiline = false, extended = false;
    for (char m : match) {
        switch (m) {
        case 'i':
            icase = true;
            break;
        case 'c':
            icase = false;
            break;
        case 'n':
            dotAll = true;
            break;
        case 'm':
            multiline = true;
            break;
        case 'x':
            extended = true;
            break;
        default:
            throw OraError(1760, "ORA-01760: illegal argument for function");
        }
    }
    RE2::Options options;
    options.set_log_errors(false);
    options.set_case_sensitive(!icase);
    options.set_dot_nl(dotAll);
    // the automaton's memory: a pattern that needs more is refused, a text never makes it grow
    // past this (the matcher falls back to a slower, still linear, search)
    options.set_max_mem(8 << 20);
    std::string rewritten = rewritePattern(pattern, extended);
    if (multiline) rewritten = "(?m)" + rewritten;
    auto re = std::make_unique<RE2>(rewritten, options);
    if (!re->ok()) throw patternError(re->error_code());
    recent.emplace_front(key, std::move(re));
    index[key] = recent.begin();
    if (recent.size() > 64) {
        index.erase(recent.back().first);
        recent.pop_back();
    }
    return *recent.front().second;
}

int64_t intArg(sqlite3_value* v, int64_t fallback)
{
    if (nullArg(v)) return fallback;
    if (sqlite3_value_type(v) == SQLITE_INTEGER) return sqlite3_value_int64(v);
    return int64_t(sqlite3_value_double(v));
}

void regexFunctionsFail(sqlite3_context* ctx, const OraError& e)
{
    sqlite3_result_error(ctx, e.message.c_str(), -1);
}

void regexFunctionsResultString(sqlite3_context* ctx, const std::string& s)
{
    // an empty text is NULL, as Oracle keeps it
    if (s.empty()) return sqlite3_result_null(ctx);
    sqlite3_result_text(ctx, s.c_str(), int(s.size()), SQLITE_TRANSIENT);
}

// A break (or a kill) of the session stops a function that goes from match to match.
void checkBreak(sqlite3_context* ctx)
{
    const auto* core = static_cast<const SessionCore*>(sqlite3_user_data(ctx));
    if (core && (core->interrupted.load() || core->killed.load()))
        throw OraError(1013, "ORA-01013: user requested cancel of current operation");
}

// Finds matches one after another from a byte offset, as Oracle counts them: after an empty
// match the search goes on one character further.
class Matches {
public:
    Matches(sqlite3_context* ctx, const std::string& text, const RE2& re, size_t from)
        : ctx_(ctx), text_(text), re_(re), from_(from), groups_(size_t(re.NumberOfCapturingGroups()) + 1)
    {
    }
    // The next match into groups(); false when there is none.
    bool next()
    {
        if (from_ > text_.size()) return false;
        checkBreak(ctx_);
        if (!re_.Match(text_, from_, text_.size(), RE2::UNANCHORED, groups_.data(), int(groups_.size())))
            return false;
        const size_t begin = size_t(groups_[0].data() - text_.data()), end = begin + groups_[0].size();
        from_ = end > begin
                    ? end
                    : end + (end < text_.size() ? characterBytes(static_cast<unsigned char>(text_[end])) : 1);
        return true;
    }
    const std::vector<re2::StringPiece>& groups() const { return groups_; }
    // The byte offset of a group that matched (npos for one that did not).
    size_t offset(size_t group) const
    {
        return groups_[group].data() ? size_t(groups_[group].data() - text_.data()) : std::string::npos;
    }

private:
    sqlite3_context* ctx_;
    const std::string& text_;
    const RE2& re_;
    size_t from_;
    std::vector<re2::StringPiece> groups_;
};

// The start offset of the 1-based character position; ORA-01428 for a position or occurrence
// below 1. npos when the position lies past the text's end.
size_t startOf(const std::string& text, int64_t position, int64_t occurrence)
{
    if (position < 1 || occurrence < 1) throw OraError(1428, "ORA-01428: argument is out of range");
    return byteOffset(text, position);
}

FN(fnRegexpLike)
{
    if (nullArg(argv[0]) || nullArg(argv[1])) return sqlite3_result_null(ctx);
    try {
        const std::string text = regexFunctionsTextArg(argv[0]);
        const RE2& re =
            compiled(regexFunctionsTextArg(argv[1]), argc > 2 ? regexFunctionsTextArg(argv[2]) : "");
        checkBreak(ctx);
        sqlite3_result_int(ctx, RE2::PartialMatch(text, re) ? 1 : 0);
    } catch (const OraError& e) {
        regexFunctionsFail(ctx, e);
    }
}

// REGEXP_INSTR(text, pattern [, position [, occurrence [, return_option [, match [, subexpression]]]]])
FN(fnRegexpInstr)
{
    if (nullArg(argv[0]) || nullArg(argv[1])) return sqlite3_result_null(ctx);
    try {
        const std::string text = regexFunctionsTextArg(argv[0]);
        const RE2& re =
            compiled(regexFunctionsTextArg(argv[1]), argc > 5 ? regexFunctionsTextArg(argv[5]) : "");
        const int64_t position = argc > 2 ? intArg(argv[2], 1) : 1,
                      occurrence = argc > 3 ? intArg(argv[3], 1) : 1;
        const int64_t after = argc > 4 ? intArg(argv[4], 0) : 0, group = argc > 6 ? intArg(argv[6], 0) : 0;
        const size_t from = startOf(text, position, occurrence);
        if (from == std::string::npos || group < 0 || group > re.NumberOfCapturingGroups())
            return sqlite3_result_int(ctx, 0);
        Matches m(ctx, text, re, from);
        for (int64_t n = 0; n < occurrence; ++n)
            if (!m.next()) return sqlite3_result_int(ctx, 0);
        const size_t at = m.offset(size_t(group));
        if (at == std::string::npos) return sqlite3_result_int(ctx, 0);
        sqlite3_result_int64(ctx,
                             1 + charactersIn(text, at + (after ? m.groups()[size_t(group)].size() : 0)));
    } catch (const OraError& e) {
        regexFunctionsFail(ctx, e);
    }
}

// REGEXP_SUBSTR(text, pattern [, position [, occurrence [, match [, subexpression]]]])
FN(fnRegexpSubstr)
{
    if (nullArg(argv[0]) || nullArg(argv[1])) return sqlite3_result_null(ctx);
    try {
        const std::string text = regexFunctionsTextArg(argv[0]);
        const RE2& re =
            compiled(regexFunctionsTextArg(argv[1]), argc > 4 ? regexFunctionsTextArg(argv[4]) : "");
        const int64_t position = argc > 2 ? intArg(argv[2], 1) : 1,
                      occurrence = argc > 3 ? intArg(argv[3], 1) : 1;
        const int64_t group = argc > 5 ? intArg(argv[5], 0) : 0;
        const size_t from = startOf(text, position, occurrence);
        if (from == std::string::npos || group < 0 || group > re.NumberOfCapturingGroups())
            return sqlite3_result_null(ctx);
        Matches m(ctx, text, re, from);
        for (int64_t n = 0; n < occurrence; ++n)
            if (!m.next()) return sqlite3_result_null(ctx);
        const re2::StringPiece part = m.groups()[size_t(group)];
        regexFunctionsResultString(ctx, std::string(part.data() ? part.data() : "", part.size()));
    } catch (const OraError& e) {
        regexFunctionsFail(ctx, e);
    }
}

// The replacement text of one match: \1 .. \9 name the subexpressions.
void appendReplacement(std::string& out, const std::string& replacement,
                       const std::vector<re2::StringPiece>& m)
{
    for (size_t i = 0; i < replacement.size(); ++i) {
        const char c = replacement[i];
        if (c == '\\' && i + 1 < replacement.size()) {
            const char d = replacement[i + 1];
            if (d >= '1' && d <= '9') {
                const size_t g = size_t(d - '0');
                if (g < m.size() && m[g].data()) out.append(m[g].data(), m[g].size());
                ++i;
                continue;
            }
            if (d == '\\') {
                out += d;
                ++i;
                continue;
            }
        }
        out += c;
    }
}

// REGEXP_REPLACE(text, pattern [, replacement [, position [, occurrence [, match]]]]): occurrence 0
// replaces every match. The result is bounded as a concatenation's: past what a VARCHAR2 holds
// when text and replacement are VARCHAR2 values (ORA-01489), past SQLite's longest value else.
FN(fnRegexpReplace)
{
    if (nullArg(argv[0])) return sqlite3_result_null(ctx);
    if (nullArg(argv[1])) return sqlite3_result_value(ctx, argv[0]);
    try {
        const std::string text = regexFunctionsTextArg(argv[0]);
        const RE2& re =
            compiled(regexFunctionsTextArg(argv[1]), argc > 5 ? regexFunctionsTextArg(argv[5]) : "");
        const std::string replacement =
            argc > 2 && !nullArg(argv[2]) ? regexFunctionsTextArg(argv[2]) : std::string();
        const int64_t position = argc > 3 ? intArg(argv[3], 1) : 1,
                      occurrence = argc > 4 ? intArg(argv[4], 0) : 0;
        if (position < 1 || occurrence < 0) throw OraError(1428, "ORA-01428: argument is out of range");
        const size_t start = byteOffset(text, position);
        if (start == std::string::npos) return sqlite3_result_value(ctx, argv[0]);
        const size_t longest = std::max(text.size(), replacement.size());
        const size_t limit =
            longest > varchar2Limit()
                ? size_t(sqlite3_limit(sqlite3_context_db_handle(ctx), SQLITE_LIMIT_LENGTH, -1))
                : varchar2Limit();
        std::string out = text.substr(0, start);
        size_t copied = start;
        int64_t n = 0;
        Matches m(ctx, text, re, start);
        while (m.next()) {
            ++n;
            if (occurrence != 0 && n != occurrence) continue;
            const size_t begin = m.offset(0);
            out.append(text, copied, begin - copied);
            appendReplacement(out, replacement, m.groups());
            copied = begin + m.groups()[0].size();
            if (out.size() > limit)
                throw OraError(1489, "ORA-01489: result of string concatenation is too long");
            if (occurrence != 0) break;
        }
        out.append(text, copied, std::string::npos);
        if (out.size() > limit) throw OraError(1489, "ORA-01489: result of string concatenation is too long");
        regexFunctionsResultString(ctx, out);
    } catch (const OraError& e) {
        regexFunctionsFail(ctx, e);
    }
}

// REGEXP_COUNT(text, pattern [, position [, match]])
FN(fnRegexpCount)
{
    if (nullArg(argv[0]) || nullArg(argv[1])) return sqlite3_result_null(ctx);
    try {
        const std::string text = regexFunctionsTextArg(argv[0]);
        const RE2& re =
            compiled(regexFunctionsTextArg(argv[1]), argc > 3 ? regexFunctionsTextArg(argv[3]) : "");
        const int64_t position = argc > 2 ? intArg(argv[2], 1) : 1;
        const size_t from = startOf(text, position, 1);
        int64_t count = 0;
        if (from != std::string::npos) {
            Matches m(ctx, text, re, from);
            while (m.next())
                ++count;
        }
        sqlite3_result_int64(ctx, count);
    } catch (const OraError& e) {
        regexFunctionsFail(ctx, e);
    }
}

} // namespace

void registerRegexFunctions(sqlite3* db, SessionCore* s)
{
    struct F {
        const char* name;
        int minArgs, maxArgs;
        void (*fn)(sqlite3_context*, int, sqlite3_value**);
    };
    static const F fns[] = {{"regexp_like", 2, 3, fnRegexpLike},
                            {"regexp_instr", 2, 7, fnRegexpInstr},
                            {"regexp_substr", 2, 6, fnRegexpSubstr},
                            {"regexp_replace", 2, 6, fnRegexpReplace},
                            {"regexp_count", 2, 4, fnRegexpCount}};
    for (const F& f : fns)
        for (int n = f.minArgs; n <= f.maxArgs; ++n)
            sqlite3_create_function_v2(db, f.name, n, SQLITE_UTF8 | SQLITE_DETERMINISTIC, s, f.fn, nullptr,
                                       nullptr, nullptr);
}

} // namespace zelvar::embedded

#undef FN
