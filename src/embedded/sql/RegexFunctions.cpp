// Regular expressions in SQL: REGEXP_LIKE, REGEXP_INSTR, REGEXP_SUBSTR, REGEXP_REPLACE and
// REGEXP_COUNT. Patterns are matched on characters (UTF-8), with the POSIX classes, equivalence
// and collation elements of one character, and Perl's shorthand classes Oracle accepts; the
// match parameter takes i, c, n, m and x. RE2 matches them: an automaton whose time grows with
// the text's length times the pattern's and whose memory is bounded, so that no pattern and
// text make a match recurse or backtrack without end. A pattern with a back reference, which no
// such automaton matches, goes to PCRE2, whose matcher keeps its backtracking on the heap (it
// never recurses per character) and stops at a limit of steps and of memory (ORA-12722 then)
// instead of backtracking without end.

#include "embedded/EngineInternal.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>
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

// The pattern as RE2 and PCRE2 read it: x drops the blanks outside brackets; an equivalence
// class [=c=] or collation element [.c.] of one character is that character. backReference
// tells whether a back reference stands in it.
std::string rewritePattern(const std::string& p, bool extended, bool& backReference)
{
    std::string out;
    bool inBracket = false;
    for (size_t i = 0; i < p.size(); ++i) {
        const char c = p[i];
        if (c == '\\' && i + 1 < p.size()) {
            if (!inBracket && p[i + 1] >= '1' && p[i + 1] <= '9') backReference = true;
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

using Span = std::pair<size_t, size_t>; // a group's byte offsets; npos where it did not match

// A compiled pattern: RE2's, or PCRE2's for one with a back reference.
class Pattern {
public:
    Pattern(const std::string& rewritten, bool icase, bool dotAll, bool multiline, bool backReference)
    {
        if (!backReference) {
            RE2::Options options;
            options.set_log_errors(false);
            options.set_case_sensitive(!icase);
            options.set_dot_nl(dotAll);
            // the automaton's memory: a pattern that needs more is refused, a text never makes it
            // grow past this (the matcher falls back to a slower, still linear, search)
            options.set_max_mem(8 << 20);
            re2_ = std::make_unique<RE2>(multiline ? "(?m)" + rewritten : rewritten, options);
            if (!re2_->ok()) throw patternError(re2_->error_code());
            groups_ = re2_->NumberOfCapturingGroups();
            return;
        }
        int code = 0;
        PCRE2_SIZE at = 0;
        const uint32_t options = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | (icase ? PCRE2_CASELESS : 0) |
                                 (dotAll ? PCRE2_DOTALL : 0) | (multiline ? PCRE2_MULTILINE : 0) |
                                 PCRE2_DOLLAR_ENDONLY;
        pcre_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(rewritten.data()), rewritten.size(), options,
                              &code, &at, nullptr);
        if (!pcre_) throw pcreError(code);
        uint32_t count = 0;
        pcre2_pattern_info(pcre_, PCRE2_INFO_CAPTURECOUNT, &count);
        groups_ = int(count);
        context_ = pcre2_match_context_create(nullptr);
        // the steps and the memory of one search: past them it fails rather than going on
        pcre2_set_match_limit(context_, 10000000);
        pcre2_set_heap_limit(context_, 64 * 1024); // KiB
    }
    ~Pattern()
    {
        pcre2_match_context_free(context_);
        pcre2_code_free(pcre_);
    }
    Pattern(const Pattern&) = delete;
    Pattern& operator=(const Pattern&) = delete;

    int groups() const { return groups_; }
    // The first match at or after the byte offset (the text before it is looked at for ^ and
    // \b); groups: the whole match and each subexpression.
    bool find(const std::string& text, size_t from, std::vector<Span>& groups) const
    {
        groups.assign(size_t(groups_) + 1, Span(std::string::npos, std::string::npos));
        if (re2_) {
            std::vector<re2::StringPiece> found(groups.size());
            if (!re2_->Match(text, from, text.size(), RE2::UNANCHORED, found.data(), int(found.size())))
                return false;
            for (size_t g = 0; g < found.size(); ++g)
                if (found[g].data()) {
                    const size_t begin = size_t(found[g].data() - text.data());
                    groups[g] = Span(begin, begin + found[g].size());
                }
            return true;
        }
        std::unique_ptr<pcre2_match_data, void (*)(pcre2_match_data*)> data(
            pcre2_match_data_create_from_pattern(pcre_, nullptr), pcre2_match_data_free);
        if (!data) throw OraError(4030, "ORA-04030: out of process memory");
        const int rc = pcre2_match(pcre_, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), from, 0,
                                   data.get(), context_);
        if (rc == PCRE2_ERROR_NOMATCH) return false;
        if (rc < 0)
            throw OraError(12722, "ORA-12722: regular expression internal error (the back references need "
                                  "more steps or memory than one search may take)");
        const PCRE2_SIZE* offsets = pcre2_get_ovector_pointer(data.get());
        for (size_t g = 0; g < groups.size() && g < size_t(rc); ++g)
            if (offsets[2 * g] != PCRE2_UNSET) groups[g] = Span(offsets[2 * g], offsets[2 * g + 1]);
        return true;
    }

private:
    // Oracle's error for a pattern PCRE2 refuses.
    static OraError pcreError(int code)
    {
        switch (code) {
        case PCRE2_ERROR_MISSING_CLOSING_PARENTHESIS:
        case PCRE2_ERROR_UNMATCHED_CLOSING_PARENTHESIS:
            return patternError(12725, "unmatched parentheses");
        case PCRE2_ERROR_MISSING_SQUARE_BRACKET:
            return patternError(12726, "unmatched bracket");
        case PCRE2_ERROR_BAD_SUBPATTERN_REFERENCE:
            return patternError(12727, "invalid back reference");
        case PCRE2_ERROR_CLASS_RANGE_ORDER:
            return patternError(12728, "invalid range");
        case PCRE2_ERROR_UNKNOWN_POSIX_CLASS:
            return patternError(12729, "invalid character class");
        case PCRE2_ERROR_QUANTIFIER_OUT_OF_ORDER:
        case PCRE2_ERROR_QUANTIFIER_TOO_BIG:
            return patternError(12732, "invalid interval value");
        default:
            return OraError(12722, "ORA-12722: regular expression internal error");
        }
    }
    std::unique_ptr<RE2> re2_;
    pcre2_code* pcre_ = nullptr;
    pcre2_match_context* context_ = nullptr;
    int groups_ = 0;
};

// A compiled pattern, kept for the next rows (the last 64 patterns of the thread).
const Pattern& compiled(const std::string& pattern, const std::string& match)
{
    using Entry = std::pair<std::string, std::unique_ptr<Pattern>>;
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
    bool backReference = false;
    const std::string rewritten = rewritePattern(pattern, extended, backReference);
    auto re = std::make_unique<Pattern>(rewritten, icase, dotAll, multiline, backReference);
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
    Matches(sqlite3_context* ctx, const std::string& text, const Pattern& re, size_t from)
        : ctx_(ctx), text_(text), re_(re), from_(from)
    {
    }
    // The next match into groups(); false when there is none.
    bool next()
    {
        if (from_ > text_.size()) return false;
        checkBreak(ctx_);
        if (!re_.find(text_, from_, groups_)) return false;
        const auto [begin, end] = groups_[0];
        from_ = end > begin
                    ? end
                    : end + (end < text_.size() ? characterBytes(static_cast<unsigned char>(text_[end])) : 1);
        return true;
    }
    const std::vector<Span>& groups() const { return groups_; }
    // The byte offset of a group that matched (npos for one that did not).
    size_t offset(size_t group) const { return groups_[group].first; }
    // The text of a group (empty for one that did not match).
    std::string text(size_t group) const
    {
        const auto [begin, end] = groups_[group];
        return begin == std::string::npos ? std::string() : text_.substr(begin, end - begin);
    }

private:
    sqlite3_context* ctx_;
    const std::string& text_;
    const Pattern& re_;
    size_t from_;
    std::vector<Span> groups_;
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
        const Pattern& re =
            compiled(regexFunctionsTextArg(argv[1]), argc > 2 ? regexFunctionsTextArg(argv[2]) : "");
        checkBreak(ctx);
        std::vector<Span> groups;
        sqlite3_result_int(ctx, re.find(text, 0, groups) ? 1 : 0);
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
        const Pattern& re =
            compiled(regexFunctionsTextArg(argv[1]), argc > 5 ? regexFunctionsTextArg(argv[5]) : "");
        const int64_t position = argc > 2 ? intArg(argv[2], 1) : 1,
                      occurrence = argc > 3 ? intArg(argv[3], 1) : 1;
        const int64_t after = argc > 4 ? intArg(argv[4], 0) : 0, group = argc > 6 ? intArg(argv[6], 0) : 0;
        const size_t from = startOf(text, position, occurrence);
        if (from == std::string::npos || group < 0 || group > re.groups()) return sqlite3_result_int(ctx, 0);
        Matches m(ctx, text, re, from);
        for (int64_t n = 0; n < occurrence; ++n)
            if (!m.next()) return sqlite3_result_int(ctx, 0);
        const size_t at = m.offset(size_t(group));
        if (at == std::string::npos) return sqlite3_result_int(ctx, 0);
        sqlite3_result_int64(ctx, 1 + charactersIn(text, after ? m.groups()[size_t(group)].second : at));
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
        const Pattern& re =
            compiled(regexFunctionsTextArg(argv[1]), argc > 4 ? regexFunctionsTextArg(argv[4]) : "");
        const int64_t position = argc > 2 ? intArg(argv[2], 1) : 1,
                      occurrence = argc > 3 ? intArg(argv[3], 1) : 1;
        const int64_t group = argc > 5 ? intArg(argv[5], 0) : 0;
        const size_t from = startOf(text, position, occurrence);
        if (from == std::string::npos || group < 0 || group > re.groups()) return sqlite3_result_null(ctx);
        Matches m(ctx, text, re, from);
        for (int64_t n = 0; n < occurrence; ++n)
            if (!m.next()) return sqlite3_result_null(ctx);
        regexFunctionsResultString(ctx, m.text(size_t(group)));
    } catch (const OraError& e) {
        regexFunctionsFail(ctx, e);
    }
}

// The replacement text of one match: \1 .. \9 name the subexpressions.
void appendReplacement(std::string& out, const std::string& text, const std::string& replacement,
                       const std::vector<Span>& m)
{
    for (size_t i = 0; i < replacement.size(); ++i) {
        const char c = replacement[i];
        if (c == '\\' && i + 1 < replacement.size()) {
            const char d = replacement[i + 1];
            if (d >= '1' && d <= '9') {
                const size_t g = size_t(d - '0');
                if (g < m.size() && m[g].first != std::string::npos)
                    out.append(text, m[g].first, m[g].second - m[g].first);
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
        const Pattern& re =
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
            appendReplacement(out, text, replacement, m.groups());
            copied = m.groups()[0].second;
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
        const Pattern& re =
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
