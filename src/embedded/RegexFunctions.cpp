// Regular expressions in SQL: REGEXP_LIKE, REGEXP_INSTR, REGEXP_SUBSTR, REGEXP_REPLACE and
// REGEXP_COUNT. Patterns are matched on characters (the UTF-8 text read as code points), with
// the POSIX classes, back references and Perl's shorthand classes Oracle accepts; the match
// parameter takes i, c, n, m and x.

#include "EngineInternal.h"

#include <list>
#include <regex>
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

std::wstring widen(const std::string& s)
{
    std::wstring out;
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        if (i + size_t(n) > s.size()) n = 1;
        char32_t cp = n == 1 ? c : n == 2 ? c & 0x1F : n == 3 ? c & 0x0F : c & 0x07;
        for (int k = 1; k < n; ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + size_t(k)]) & 0x3F);
        out += static_cast<wchar_t>(cp);
        i += size_t(n);
    }
    return out;
}

std::string narrow(const std::wstring& w)
{
    std::string out;
    for (wchar_t wc : w)
        appendUtf8(out, static_cast<uint32_t>(wc));
    return out;
}

// Oracle's error for a pattern std::regex refuses.
std::string patternError(const std::regex_error& e)
{
    switch (e.code()) {
    case std::regex_constants::error_paren:
        return "ORA-12725: unmatched parentheses in regular expression";
    case std::regex_constants::error_backref:
        return "ORA-12727: invalid back reference in regular expression";
    case std::regex_constants::error_range:
        return "ORA-12728: invalid range in regular expression";
    default:
        return "ORA-12726: unmatched bracket in regular expression";
    }
}

// The pattern as ECMAScript reads it under the match parameter: n lets '.' match a newline,
// x drops the pattern's blanks (outside brackets).
std::wstring rewritePattern(const std::wstring& p, bool dotAll, bool extended)
{
    std::wstring out;
    bool inBracket = false;
    for (size_t i = 0; i < p.size(); ++i) {
        const wchar_t c = p[i];
        if (c == L'\\' && i + 1 < p.size()) {
            out += c;
            out += p[++i];
            continue;
        }
        if (inBracket) {
            if (c == L'[' && i + 1 < p.size() && (p[i + 1] == L':' || p[i + 1] == L'=' || p[i + 1] == L'.')) {
                const size_t end = p.find(std::wstring{p[i + 1], L']'}, i + 2);
                if (end != std::wstring::npos) {
                    out += p.substr(i, end + 2 - i);
                    i = end + 1;
                    continue;
                }
            }
            if (c == L']' && !(out.size() >= 1 &&
                               (out.back() == L'[' ||
                                (out.size() >= 2 && out.back() == L'^' && out[out.size() - 2] == L'['))))
                inBracket = false;
            out += c;
            continue;
        }
        if (c == L'[') {
            inBracket = true;
            out += c;
            continue;
        }
        if (extended && (c == L' ' || c == L'\t' || c == L'\n' || c == L'\r')) continue;
        if (dotAll && c == L'.') {
            out += L"[\\s\\S]";
            continue;
        }
        out += c;
    }
    return out;
}

// A compiled pattern, kept for the next rows (the last 64 patterns of the thread).
const std::wregex& compiled(const std::string& pattern, const std::string& match)
{
    thread_local std::unordered_map<std::string, std::list<std::pair<std::string, std::wregex>>::iterator>
        index;
    thread_local std::list<std::pair<std::string, std::wregex>> recent;
    const std::string key = match + '\x01' + pattern;
    if (auto it = index.find(key); it != index.end()) {
        recent.splice(recent.begin(), recent, it->second);
        return it->second->second;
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
    auto flags = std::regex_constants::ECMAScript;
    if (icase) flags |= std::regex_constants::icase;
    if (multiline) flags |= std::regex_constants::multiline;
    std::wregex re;
    try {
        re.assign(rewritePattern(widen(pattern), dotAll, extended), flags);
    } catch (const std::regex_error& e) {
        throw OraError(12725, patternError(e));
    }
    recent.emplace_front(key, std::move(re));
    index[key] = recent.begin();
    if (recent.size() > 64) {
        index.erase(recent.back().first);
        recent.pop_back();
    }
    return recent.front().second;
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

// The occurrence-th match (from 1) at or after the 1-based character position; false when none.
bool findMatch(const std::wstring& text, const std::wregex& re, int64_t position, int64_t occurrence,
               std::wsmatch& found)
{
    if (position < 1 || occurrence < 1) throw OraError(1428, "ORA-01428: argument is out of range");
    if (size_t(position - 1) > text.size()) return false;
    auto from = text.begin() + (position - 1);
    for (int64_t n = 0; n < occurrence; ++n) {
        if (!std::regex_search(from, text.end(), found, re,
                               from == text.begin() ? std::regex_constants::match_default
                                                    : std::regex_constants::match_prev_avail))
            return false;
        from = found[0].second;
        if (found[0].length() == 0) {
            if (from == text.end()) return n + 1 == occurrence;
            ++from;
        }
    }
    return true;
}

FN(fnRegexpLike)
{
    if (nullArg(argv[0]) || nullArg(argv[1])) return sqlite3_result_null(ctx);
    try {
        const std::wstring text = widen(regexFunctionsTextArg(argv[0]));
        const std::wregex& re =
            compiled(regexFunctionsTextArg(argv[1]), argc > 2 ? regexFunctionsTextArg(argv[2]) : "");
        sqlite3_result_int(ctx, std::regex_search(text, re) ? 1 : 0);
    } catch (const OraError& e) {
        regexFunctionsFail(ctx, e);
    }
}

// REGEXP_INSTR(text, pattern [, position [, occurrence [, return_option [, match [, subexpression]]]]])
FN(fnRegexpInstr)
{
    if (nullArg(argv[0]) || nullArg(argv[1])) return sqlite3_result_null(ctx);
    try {
        const std::wstring text = widen(regexFunctionsTextArg(argv[0]));
        const std::wregex& re =
            compiled(regexFunctionsTextArg(argv[1]), argc > 5 ? regexFunctionsTextArg(argv[5]) : "");
        const int64_t position = argc > 2 ? intArg(argv[2], 1) : 1,
                      occurrence = argc > 3 ? intArg(argv[3], 1) : 1;
        const int64_t after = argc > 4 ? intArg(argv[4], 0) : 0, group = argc > 6 ? intArg(argv[6], 0) : 0;
        std::wsmatch m;
        if (!findMatch(text, re, position, occurrence, m) || group < 0 || size_t(group) >= m.size() ||
            !m[size_t(group)].matched)
            return sqlite3_result_int(ctx, 0);
        const auto& part = m[size_t(group)];
        const int64_t start = part.first - text.begin();
        sqlite3_result_int64(ctx, 1 + start + (after ? part.length() : 0));
    } catch (const OraError& e) {
        regexFunctionsFail(ctx, e);
    }
}

// REGEXP_SUBSTR(text, pattern [, position [, occurrence [, match [, subexpression]]]])
FN(fnRegexpSubstr)
{
    if (nullArg(argv[0]) || nullArg(argv[1])) return sqlite3_result_null(ctx);
    try {
        const std::wstring text = widen(regexFunctionsTextArg(argv[0]));
        const std::wregex& re =
            compiled(regexFunctionsTextArg(argv[1]), argc > 4 ? regexFunctionsTextArg(argv[4]) : "");
        const int64_t position = argc > 2 ? intArg(argv[2], 1) : 1,
                      occurrence = argc > 3 ? intArg(argv[3], 1) : 1;
        const int64_t group = argc > 5 ? intArg(argv[5], 0) : 0;
        std::wsmatch m;
        if (!findMatch(text, re, position, occurrence, m) || group < 0 || size_t(group) >= m.size())
            return sqlite3_result_null(ctx);
        regexFunctionsResultString(ctx, narrow(m[size_t(group)].str()));
    } catch (const OraError& e) {
        regexFunctionsFail(ctx, e);
    }
}

// The replacement text of one match: \1 .. \9 name the subexpressions.
std::wstring replacementOf(const std::wstring& replacement, const std::wsmatch& m)
{
    std::wstring out;
    for (size_t i = 0; i < replacement.size(); ++i) {
        const wchar_t c = replacement[i];
        if (c == L'\\' && i + 1 < replacement.size()) {
            const wchar_t d = replacement[i + 1];
            if (d >= L'1' && d <= L'9') {
                const size_t g = size_t(d - L'0');
                if (g < m.size()) out += m[g].str();
                ++i;
                continue;
            }
            if (d == L'\\') {
                out += d;
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

// REGEXP_REPLACE(text, pattern [, replacement [, position [, occurrence [, match]]]]): occurrence 0
// replaces every match.
FN(fnRegexpReplace)
{
    if (nullArg(argv[0])) return sqlite3_result_null(ctx);
    if (nullArg(argv[1])) return sqlite3_result_value(ctx, argv[0]);
    try {
        const std::wstring text = widen(regexFunctionsTextArg(argv[0]));
        const std::wregex& re =
            compiled(regexFunctionsTextArg(argv[1]), argc > 5 ? regexFunctionsTextArg(argv[5]) : "");
        const std::wstring replacement =
            argc > 2 && !nullArg(argv[2]) ? widen(regexFunctionsTextArg(argv[2])) : std::wstring();
        const int64_t position = argc > 3 ? intArg(argv[3], 1) : 1,
                      occurrence = argc > 4 ? intArg(argv[4], 0) : 0;
        if (position < 1 || occurrence < 0) throw OraError(1428, "ORA-01428: argument is out of range");
        if (size_t(position - 1) > text.size()) return sqlite3_result_value(ctx, argv[0]);
        std::wstring out = text.substr(0, size_t(position - 1));
        auto from = text.begin() + (position - 1);
        int64_t n = 0;
        std::wsmatch m;
        while (from <= text.end() &&
               std::regex_search(from, text.end(), m, re,
                                 from == text.begin() ? std::regex_constants::match_default
                                                      : std::regex_constants::match_prev_avail)) {
            ++n;
            out.append(from, m[0].first);
            if (occurrence == 0 || n == occurrence)
                out += replacementOf(replacement, m);
            else
                out.append(m[0].first, m[0].second);
            from = m[0].second;
            if (m[0].length() == 0) {
                if (from == text.end()) break;
                out += *from++;
            }
            if (occurrence != 0 && n == occurrence) break;
        }
        out.append(from, text.end());
        regexFunctionsResultString(ctx, narrow(out));
    } catch (const OraError& e) {
        regexFunctionsFail(ctx, e);
    }
}

// REGEXP_COUNT(text, pattern [, position [, match]])
FN(fnRegexpCount)
{
    if (nullArg(argv[0]) || nullArg(argv[1])) return sqlite3_result_null(ctx);
    try {
        const std::wstring text = widen(regexFunctionsTextArg(argv[0]));
        const std::wregex& re =
            compiled(regexFunctionsTextArg(argv[1]), argc > 3 ? regexFunctionsTextArg(argv[3]) : "");
        const int64_t position = argc > 2 ? intArg(argv[2], 1) : 1;
        int64_t count = 0;
        std::wsmatch m;
        while (findMatch(text, re, position, count + 1, m))
            ++count;
        sqlite3_result_int64(ctx, count);
    } catch (const OraError& e) {
        regexFunctionsFail(ctx, e);
    }
}

} // namespace

void registerRegexFunctions(sqlite3* db)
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
            sqlite3_create_function_v2(db, f.name, n, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, f.fn,
                                       nullptr, nullptr, nullptr);
}

} // namespace zelvar::embedded

#undef FN
