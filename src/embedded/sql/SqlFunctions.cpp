// The Oracle functions and operators the translated statements call, registered
// on every connection of the engine.

#include "embedded/sql/SqlFunctions.h"
#include "embedded/sql/CivilDate.h"
#include "embedded/sql/Decimal.h"
#include "embedded/dictionary/Directories.h"
#include "embedded/EngineInternal.h"
#include "embedded/dictionary/Partitions.h"
#include "embedded/sql/SqlTokenizer.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <ctime>

namespace zelvar::embedded {

// ---------------------------------------------------------------- SQL functions

SessionCore* core(sqlite3_context* ctx)
{
    // Holds only for functions registered without a tag (see registerFunctions). One with a tag
    // gets the tag's characters as its user data, and they must not be read as a SessionCore.
    return static_cast<SessionCore*>(sqlite3_user_data(ctx));
}

// NULL and a zero-length text both come out empty, so a caller that must tell them apart tests
// with sqlFunctionsIsNull first.
std::string argText(sqlite3_value* v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        return std::to_string(sqlite3_value_int64(v));
    case SQLITE_FLOAT:
        return numberText(sqlite3_value_double(v));
    case SQLITE_NULL:
        return {};
    case SQLITE_BLOB: {
        // A BLOB may be a number in its stored form. That reading is tried first, and only when it
        // fails are the bytes rendered as a raw value.
        std::string digits;
        if (storedNumberText(sqlite3_value_blob(v), sqlite3_value_bytes(v), &digits)) return digits;
        Value b = Value::bytes(
            std::string(static_cast<const char*>(sqlite3_value_blob(v)), size_t(sqlite3_value_bytes(v))));
        return valueText(b);
    }
    default:
        return std::string(reinterpret_cast<const char*>(sqlite3_value_text(v)),
                           size_t(sqlite3_value_bytes(v)));
    }
}

bool sqlFunctionsIsNull(sqlite3_value* v)
{
    return sqlite3_value_type(v) == SQLITE_NULL;
}

// Numeric value of an argument; false when the text is no number.

bool textNumber(std::string s, double& d, bool& isInt, int64_t& i);

// On success d is filled in every case, but i only when isInt comes back true. NULL and BLOB
// values give false, as does text that is not wholly a number.
bool argNumber(sqlite3_value* v, double& d, bool& isInt, int64_t& i)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        i = sqlite3_value_int64(v);
        d = double(i);
        isInt = true;
        return true;
    case SQLITE_FLOAT:
        d = sqlite3_value_double(v);
        isInt = false;
        return true;
    case SQLITE_TEXT:
        return textNumber(argText(v), d, isInt, i);
    default:
        return false;
    }
}

// Tries a whole number first and a floating one second, so that 64-bit integers keep all their
// digits. Blanks around the text are allowed: ' 42 ' gives the integer 42, '1e3' stops the first
// reading at the e and gives 1000 as a real, '12x' fails both.
bool textNumber(std::string s, double& d, bool& isInt, int64_t& i)
{
    {
        size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
        // Blanks only, or nothing at all: the substr below would get npos as its start.
        if (a == std::string::npos) return false;
        s = s.substr(a, b - a + 1);
        char* end = nullptr;
        // strtoll reports overflow through errno and does not clear it itself.
        // 99999999999999999999 sets it and so goes on to strtod instead of being clipped to the
        // largest integer.
        errno = 0;
        long long ll = std::strtoll(s.c_str(), &end, 10);
        if (end && *end == '\0' && errno == 0) {
            i = ll;
            d = double(ll);
            isInt = true;
            return true;
        }
        d = std::strtod(s.c_str(), &end);
        if (!end || *end != '\0') return false;
        isInt = false;
        return true;
    }
}

void resultNumber(sqlite3_context* ctx, double d)
{
    // Whole values go out as integers, so 3.0 becomes 3. The bound lies just under 2^63 (about
    // 9.22e18), which keeps the cast to int64_t defined.
    if (d == std::floor(d) && std::fabs(d) < 9.2e18)
        sqlite3_result_int64(ctx, int64_t(d));
    else
        sqlite3_result_double(ctx, d);
}

// An empty text becomes NULL here, as Oracle has it. Functions that must return an empty value,
// such as fnEmptyClob, set their result directly. SQLITE_TRANSIENT makes SQLite copy the bytes,
// since s may be a temporary.
void resultText(sqlite3_context* ctx, const std::string& s)
{
    if (s.empty())
        sqlite3_result_null(ctx);
    else
        sqlite3_result_text(ctx, s.data(), int(s.size()), SQLITE_TRANSIENT);
}

void sqlFunctionsInvalidNumber(sqlite3_context* ctx)
{
    sqlite3_result_error(ctx, "ORA-01722: invalid number", -1);
}

// Dates travel through the engine as text, so a number is never taken for one. False only says
// that the text does not have the engine's date form; the caller decides whether that is an error.
bool argDate(sqlite3_value* v, DateParts& p)
{
    if (sqlite3_value_type(v) != SQLITE_TEXT) return false;
    return parseDateText(argText(v), p);
}

void resultDate(sqlite3_context* ctx, const DateParts& p)
{
    resultText(ctx, dateText(p));
}

namespace {

#define FN(name) void name(sqlite3_context* ctx, int argc, sqlite3_value** argv)

// Serves zv_add and zv_sub, with the sign as its tag. The operands are tried as NULL, then as
// intervals, then as dates, and only then as plain numbers, because a date is text and no number
// can be read from it.
FN(fnArith)
{
    const char op = *static_cast<const char*>(sqlite3_user_data(ctx));
    (void)argc;
    if (sqlFunctionsIsNull(argv[0]) || sqlFunctionsIsNull(argv[1])) {
        sqlite3_result_null(ctx);
        return;
    }
    // True means that it was interval arithmetic and that the result or error is already set.
    if (intervalArithmetic(ctx, op, argv[0], argv[1])) return;
    DateParts da, db;
    bool aDate = argDate(argv[0], da), bDate = argDate(argv[1], db);
    double x = 0, y = 0;
    bool xi = false, yi = false;
    int64_t ix = 0, iy = 0;
    if (aDate || bDate) {
        if (aDate && bDate) {
            if (op != '-') {
                sqlite3_result_error(ctx, "ORA-00975: date + date not allowed", -1);
                return;
            }
            // The difference is a number of days: 06:00 less 18:00 of the day before is 0.5.
            sqlite3_result_double(ctx, toDays(da) - toDays(db));
            return;
        }
        if (!argNumber(aDate ? argv[1] : argv[0], y, yi, iy)) return sqlFunctionsInvalidNumber(ctx);
        if (bDate && op == '-') {
            sqlite3_result_error(ctx, "ORA-00932: inconsistent datatypes: expected NUMBER got DATE", -1);
            return;
        }
        DateParts base = aDate ? da : db;
        // The number may have a fraction: 0.25 added to midnight gives 06:00.
        DateParts r = fromDays(toDays(base) + (op == '+' ? y : -y));
        resultDate(ctx, r);
        return;
    }
    (void)x;
    (void)xi;
    (void)ix;
    arithNumbers(ctx, op, argv[0], argv[1]);
}

// NULL operands are skipped, so 'a' || NULL || 'b' is 'ab', and the result is NULL only when
// nothing was added. The longest operand is tracked in bytes beside the total, because
// checkConcatenation takes both.
FN(fnConcat)
{
    std::string out;
    bool any = false;
    size_t longest = 0;
    for (int k = 0; k < argc; ++k) {
        if (sqlFunctionsIsNull(argv[k])) continue;
        any = true;
        const size_t before = out.size();
        out += argText(argv[k]);
        longest = std::max(longest, out.size() - before);
    }
    // A C++ exception must not travel up through SQLite's C code, so it is turned into an SQLite
    // error here. The same holds for the other functions that catch OraError.
    try {
        checkConcatenation(out.size(), longest);
    } catch (const OraError& e) {
        return sqlite3_result_error(ctx, e.message.c_str(), -1);
    }
    if (!any || out.empty())
        sqlite3_result_null(ctx);
    else
        resultText(ctx, out);
}

FN(fnNvl)
{
    // Also registered with one argument, which is then returned as it is, even when NULL.
    sqlite3_result_value(ctx, sqlFunctionsIsNull(argv[0]) && argc > 1 ? argv[1] : argv[0]);
}
FN(fnNvl2)
{
    sqlite3_result_value(ctx, sqlFunctionsIsNull(argv[0]) ? argv[2] : argv[1]);
}

// Compares as numbers when at least one side is a number and both can be read as one, otherwise as
// text, byte by byte. So 10 is greater than '9', while '10' is less than '9'. Callers deal with
// NULL first, as argText would turn it into an empty text.
int compareValues(sqlite3_value* a, sqlite3_value* b)
{
    double x, y;
    bool xi, yi;
    int64_t ix, iy;
    bool an = sqlite3_value_type(a) == SQLITE_INTEGER || sqlite3_value_type(a) == SQLITE_FLOAT;
    bool bn = sqlite3_value_type(b) == SQLITE_INTEGER || sqlite3_value_type(b) == SQLITE_FLOAT;
    if ((an || bn) && argNumber(a, x, xi, ix) && argNumber(b, y, yi, iy)) {
        // Two integers are compared directly, since a double cannot hold every whole number above
        // 2^53. Other pairs go through Decimal, and the doubles decide only when a side does not
        // convert.
        if (xi && yi) return ix < iy ? -1 : ix > iy ? 1 : 0;
        Decimal dx, dy;
        if (argDecimal(a, dx) && argDecimal(b, dy)) return compare(dx, dy);
        return x < y ? -1 : x > y ? 1 : 0;
    }
    std::string s = argText(a), t = argText(b);
    return s.compare(t) < 0 ? -1 : s == t ? 0 : 1;
}

// After the first argument come pairs of search value and result, with an optional default at the
// end. Two NULLs match here, unlike in an SQL comparison, and a NULL does not match a value.
FN(fnDecode)
{
    int k = 1;
    for (; k + 1 < argc; k += 2) {
        bool match = sqlFunctionsIsNull(argv[0])
                         ? sqlFunctionsIsNull(argv[k])
                         : !sqlFunctionsIsNull(argv[k]) && compareValues(argv[0], argv[k]) == 0;
        if (match) return sqlite3_result_value(ctx, argv[k + 1]);
    }
    // An argument left over is the default: decode(x, 1, 'a', 'b') has argc 4, so without a match
    // the loop ends with k at 3, and argv[3] is 'b'.
    if (k < argc) return sqlite3_result_value(ctx, argv[k]);
    sqlite3_result_null(ctx);
}

// Serves zv_greatest and zv_least by its tag. One NULL makes the result NULL. The comparisons are
// strict, so of equal arguments the first is returned, with the type it came with.
FN(fnGreatest)
{
    const bool greatest = *static_cast<const char*>(sqlite3_user_data(ctx)) == 'G';
    int best = 0;
    for (int k = 0; k < argc; ++k)
        if (sqlFunctionsIsNull(argv[k])) return sqlite3_result_null(ctx);
    for (int k = 1; k < argc; ++k) {
        int c = compareValues(argv[k], argv[best]);
        if (greatest ? c > 0 : c < 0) best = k;
    }
    sqlite3_result_value(ctx, argv[best]);
}

FN(fnSysdate)
{
    std::time_t now = std::time(nullptr);
    std::tm lt{};
    localtime_r(&now, &lt);
    DateParts p;
    p.y = lt.tm_year + 1900;
    p.mo = lt.tm_mon + 1;
    p.d = lt.tm_mday;
    p.h = lt.tm_hour;
    p.mi = lt.tm_min;
    p.s = lt.tm_sec;
    resultDate(ctx, p);
}

FN(fnSystimestamp)
{
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    std::tm lt{};
    localtime_r(&ts.tv_sec, &lt);
    DateParts p;
    p.y = lt.tm_year + 1900;
    p.mo = lt.tm_mon + 1;
    p.d = lt.tm_mday;
    p.h = lt.tm_hour;
    p.mi = lt.tm_min;
    p.s = lt.tm_sec;
    p.nanos = ts.tv_nsec;
    p.timestamp = true;
    resultDate(ctx, p);
}

FN(fnUser)
{
    resultText(ctx, core(ctx)->user);
}

// USER: the user who logged on, also inside stored code that runs with its owner's rights
FN(fnSessionUser)
{
    resultText(ctx, core(ctx)->loggedOnUser());
}

FN(fnIsDba)
{
    sqlite3_result_int(ctx, core(ctx)->isDba ? 1 : 0);
}
FN(fnUid)
{
    sqlite3_result_int(ctx, core(ctx)->sid);
}
FN(fnSid)
{
    sqlite3_result_int(ctx, core(ctx)->sid);
}

// UTF-8 helpers: characters as byte ranges
std::vector<std::string> chars(const std::string& s)
{
    std::vector<std::string> out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // The lead byte tells the length: 'é' begins with 0xC3 and takes two bytes. substr stops
        // at the end of the text, so a character cut off there yields a shorter piece, and the
        // pieces joined give s back.
        size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        out.push_back(s.substr(i, n));
        i += n;
    }
    return out;
}

// The text functions below are written once for both callers: the SQL engine (its values and
// result, SqliteCall) and PL/SQL's expressions (Values, PlsqlCall), so that both give the same
// values and errors.
struct SqliteCall {
    sqlite3_context* ctx;
    int argc;
    sqlite3_value** argv;
    bool isNull(int k) const { return sqlFunctionsIsNull(argv[k]); }
    std::string text(int k) const { return argText(argv[k]); }
    bool number(int k, double& d, bool& isInt, int64_t& i) const { return argNumber(argv[k], d, isInt, i); }
    bool isBlob(int k) const { return sqlite3_value_type(argv[k]) == SQLITE_BLOB; }
    size_t bytes(int k) const { return size_t(sqlite3_value_bytes(argv[k])); }
    std::string_view view(int k) const
    {
        // The text is asked for before the byte count, so that the count is that of the UTF-8
        // form. The view points into SQLite's own buffer and must not be kept beyond the call.
        const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(argv[k]));
        return {p ? p : "", size_t(sqlite3_value_bytes(argv[k]))};
    }
    size_t lengthLimit() const
    {
        return size_t(sqlite3_limit(sqlite3_context_db_handle(ctx), SQLITE_LIMIT_LENGTH, -1));
    }
    bool breakAsked() const
    {
        // Takes the user data for the session, so a text function that asks this must be
        // registered without a tag. replaceOf and translateOf ask and have none; padOf has a tag
        // and does not ask.
        const auto* core = static_cast<const SessionCore*>(sqlite3_user_data(ctx));
        return core && (core->interrupted.load() || core->killed.load());
    }
    void null() { sqlite3_result_null(ctx); }
    void result(const std::string& v) { resultText(ctx, v); }
    void integer(int64_t v) { sqlite3_result_int64(ctx, v); }
    // Sets the error and comes back, whereas PlsqlCall throws. The shared functions therefore
    // return at once after an error, or they would go on and overwrite it.
    void error(const char* message) { sqlite3_result_error(ctx, message, -1); }
};

// The most bytes a text result built from inputs of which the longest has these bytes may hold:
// a VARCHAR2's when each is one (past it ORA-01489, as a concatenation gives), the longest
// value when a longer one (a CLOB) is among them.
template <class C>
size_t grownTextLimit(const C& c, size_t longestInput)
{
    const size_t limit = varchar2Limit();
    if (longestInput <= limit) return limit;
    return c.lengthLimit();
}

template <class C>
void tooLong(C& c)
{
    c.error("ORA-01489: result of string concatenation is too long");
}

// Looked at now and then by a function whose work grows with its input: a break (or a kill)
// of the session asks it to stop.
template <class C>
void stopped(C& c)
{
    c.error("ORA-01013: user requested cancel of current operation");
}

template <class C>
void invalidNumber(C& c)
{
    c.error("ORA-01722: invalid number");
}

// LPAD (left) and RPAD
template <class C>
void padOf(C& c, bool left)
{
    // Lengths count characters, not bytes: lpad('7', 4, 'xy') needs three more, repeats the pad as
    // xyx and gives 'xyx7'. A text longer than the length keeps its first characters in both
    // functions, so lpad('abcd', 2) is 'ab'.
    if (c.isNull(0) || c.isNull(1)) return c.null();
    double nd;
    bool ni;
    int64_t n;
    if (!c.number(1, nd, ni, n)) return invalidNumber(c);
    // Written as a negation so that not-a-number, for which the comparison is false, ends here as
    // well and does not reach the cast.
    if (!(nd > 0)) return c.null();
    // every character takes a byte at least: a length past the longest value fails at once,
    // before anything is built
    if (nd >= double(c.lengthLimit())) return tooLong(c);
    n = int64_t(nd);
    if (n <= 0) return c.null();
    auto s = chars(c.text(0));
    std::vector<std::string> p = c.argc > 2 ? chars(c.text(2)) : std::vector<std::string>{" "};
    if (c.argc > 2 && c.isNull(2)) return c.null();
    if (int64_t(s.size()) >= n) {
        s.resize(size_t(n));
        std::string out;
        for (auto& ch : s)
            out += ch;
        return c.result(out);
    }
    std::string fill;
    for (int64_t k = 0; k < n - int64_t(s.size()); ++k)
        fill += p[size_t(k) % p.size()];
    std::string body;
    for (auto& ch : s)
        body += ch;
    std::string out = left ? fill + body : body + fill;
    // the result is a VARCHAR2: cut at its limit, on a character boundary
    if (size_t cut = varchar2Limit(); out.size() > cut) {
        // out[cut] is the first byte to go. While it is a continuation byte (10xxxxxx) the cut
        // would split a character, so it moves back to that character's lead byte.
        while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80)
            --cut;
        out.resize(cut);
    }
    c.result(out);
}

FN(fnPad)
{
    SqliteCall c{ctx, argc, argv};
    padOf(c, *static_cast<const char*>(sqlite3_user_data(ctx)) == 'L');
}

template <class C>
void substrOf(C& c)
{
    // Positions count characters from 1. Position 0 is taken as 1, and a negative one counts from
    // the end: for 'hello' and -2, 5 - 2 + 1 is 4, which gives 'lo'. A start outside the text, or
    // a length below 1, gives NULL.
    if (c.isNull(0) || c.isNull(1)) return c.null();
    auto s = chars(c.text(0));
    double pd, ld = 0;
    bool b;
    int64_t i;
    if (!c.number(1, pd, b, i)) return invalidNumber(c);
    int64_t pos = int64_t(pd);
    int64_t len = int64_t(s.size());
    if (c.argc > 2) {
        if (c.isNull(2)) return c.null();
        if (!c.number(2, ld, b, i)) return invalidNumber(c);
        len = int64_t(ld);
        if (len < 1) return c.null();
    }
    int64_t n = int64_t(s.size());
    if (pos == 0) pos = 1;
    if (pos < 0) pos = n + pos + 1;
    if (pos < 1 || pos > n) return c.null();
    std::string out;
    for (int64_t k = pos - 1; k < n && k < pos - 1 + len; ++k)
        out += s[size_t(k)];
    c.result(out);
}

FN(fnSubstr)
{
    SqliteCall c{ctx, argc, argv};
    substrOf(c);
}

template <class C>
void instrOf(C& c)
{
    // Gives the character position of the wanted occurrence, counted from the front whichever way
    // the search runs, or 0 when there is none. Matches may overlap, because the search moves on
    // by one character: the second 'aa' in 'aaaa' is at 2.
    if (c.isNull(0) || c.isNull(1)) return c.null();
    auto s = chars(c.text(0));
    auto sub = chars(c.text(1));
    int64_t pos = 1, occ = 1;
    double d;
    bool b;
    int64_t i;
    if (c.argc > 2) {
        if (!c.number(2, d, b, i)) return invalidNumber(c);
        pos = int64_t(d);
    }
    if (c.argc > 3) {
        if (!c.number(3, d, b, i)) return invalidNumber(c);
        occ = int64_t(d);
        if (occ < 1) return c.error("ORA-01428: argument is out of range");
    }
    int64_t n = int64_t(s.size()), m = int64_t(sub.size());
    if (pos == 0 || m == 0) return c.integer(0);
    auto at = [&](int64_t k) {
        if (k < 0 || k + m > n) return false;
        for (int64_t x = 0; x < m; ++x)
            if (s[size_t(k + x)] != sub[size_t(x)]) return false;
        return true;
    };
    int64_t found = 0;
    if (pos > 0) {
        for (int64_t k = pos - 1; k < n; ++k)
            if (at(k) && ++found == occ) return c.integer(k + 1);
    } else {
        // A negative position counts from the end, and the search runs towards the front. For 'b'
        // in 'abcabc' from -1, k starts at 5, matches at 4, and 5 is returned.
        for (int64_t k = n + pos; k >= 0; --k)
            if (at(k) && ++found == occ) return c.integer(k + 1);
    }
    c.integer(0);
}

FN(fnInstr)
{
    SqliteCall c{ctx, argc, argv};
    instrOf(c);
}

template <class C>
void replaceOf(C& c)
{
    // A NULL search text leaves the input as it is, while a NULL or absent replacement removes the
    // matches. The search can work on bytes because in valid UTF-8 no character begins inside
    // another.
    if (c.isNull(0)) return c.null();
    std::string s = c.text(0);
    if (c.isNull(1)) return c.result(s);
    std::string from = c.text(1);
    std::string to = c.argc > 2 ? c.text(2) : "";
    if (from.empty()) return c.result(s);
    const size_t limit = grownTextLimit(c, std::max(s.size(), to.size()));
    std::string out;
    size_t copied = 0, replaced = 0;
    // The search resumes after the replaced piece of s and does not look at inserted text, so a
    // replacement that contains the search text cannot loop. replace('aaa', 'aa', 'a') replaces
    // once, keeps the last a and gives 'aa'.
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, copied)) {
        out.append(s, copied, at - copied);
        out += to;
        copied = at + from.size();
        // Checked at each replacement, so that a short text with many matches and a long
        // replacement stops soon after it passes the limit.
        if (out.size() > limit) return tooLong(c);
        if (++replaced % 4096 == 0 && c.breakAsked()) return stopped(c);
    }
    out.append(s, copied, std::string::npos);
    if (out.size() > limit) return tooLong(c);
    c.result(out);
}

FN(fnReplace)
{
    SqliteCall c{ctx, argc, argv};
    replaceOf(c);
}

template <class C>
void translateOf(C& c)
{
    // A character is looked up in the second argument, where the first hit counts, and swapped for
    // the one at the same place in the third. One without a counterpart is dropped:
    // translate('abc', 'ab', 'x') gives 'xc'.
    if (c.isNull(0) || c.isNull(1) || c.isNull(2)) return c.null();
    const std::string text = c.text(0);
    auto s = chars(text);
    auto from = chars(c.text(1));
    auto to = chars(c.text(2));
    // a character may become a longer one
    const size_t limit = grownTextLimit(c, text.size());
    std::string out;
    size_t done = 0;
    for (auto& ch : s) {
        size_t k = 0;
        for (; k < from.size(); ++k)
            if (from[k] == ch) break;
        if (k == from.size())
            out += ch;
        else if (k < to.size())
            out += to[k];
        if (++done % 4096 == 0 && c.breakAsked()) return stopped(c);
    }
    if (out.size() > limit) return tooLong(c);
    c.result(out);
}

FN(fnTranslate)
{
    SqliteCall c{ctx, argc, argv};
    translateOf(c);
}

template <class C>
void initcapOf(C& c)
{
    if (c.isNull(0)) return c.null();
    std::string s = c.text(0);
    bool start = true;
    // Digits belong to a word like letters, so 'hello wORLD-2b' becomes 'Hello World-2b': the 2
    // uses up the capital. Other ASCII characters end a word; bytes of 0x80 and above do not.
    for (auto& ch : s) {
        unsigned char u = static_cast<unsigned char>(ch);
        if (std::isalnum(u)) {
            ch = char(start ? std::toupper(u) : std::tolower(u));
            start = false;
        } else if (u < 0x80)
            start = true;
    }
    c.result(s);
}

FN(fnInitcap)
{
    SqliteCall c{ctx, argc, argv};
    initcapOf(c);
}

FN(fnRoundTrunc)
{
    // Serves zv_round and zv_trunc by its tag. A first argument that reads as a date takes a
    // format as its second; anything else is a number with a count of digits.
    const bool round = *static_cast<const char*>(sqlite3_user_data(ctx)) == 'R';
    if (sqlFunctionsIsNull(argv[0])) return sqlite3_result_null(ctx);
    DateParts p;
    if (argDate(argv[0], p)) {
        std::string fmt = argc > 1 ? upperAscii(argText(argv[1])) : "DD";
        // From noon on, rounding to the day moves to the next midnight. It has to happen before
        // the time is cleared, as it needs the hour.
        if (round && (fmt == "DD" || fmt == "DDD" || fmt == "J") && p.h >= 12)
            p = fromDays(std::floor(toDays(p)) + 1);
        p.timestamp = false;
        p.nanos = 0;
        if (fmt == "YYYY" || fmt == "YEAR" || fmt == "YY" || fmt == "Y" || fmt == "RRRR") {
            p.mo = 1;
            p.d = 1;
            p.h = p.mi = p.s = 0;
        } else if (fmt == "MM" || fmt == "MON" || fmt == "MONTH") {
            p.d = 1;
            p.h = p.mi = p.s = 0;
        } else if (fmt == "HH" || fmt == "HH24") {
            p.mi = p.s = 0;
        } else if (fmt == "MI") {
            p.s = 0;
        } else if (fmt == "Q") {
            // Integer division finds the first month of the quarter: for August, (8 - 1) / 3 * 3 +
            // 1 is 7.
            p.mo = (p.mo - 1) / 3 * 3 + 1;
            p.d = 1;
            p.h = p.mi = p.s = 0;
        } else {
            p.h = p.mi = p.s = 0;
        }
        return resultDate(ctx, p);
    }
    // An integer without a digit count is already whole and skips Decimal.
    if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER && argc == 1) return sqlite3_result_value(ctx, argv[0]);
    Decimal x, dd;
    if (!argDecimal(argv[0], x)) return sqlFunctionsInvalidNumber(ctx);
    if (argc > 1) {
        if (sqlFunctionsIsNull(argv[1])) return sqlite3_result_null(ctx);
        if (!argDecimal(argv[1], dd)) return sqlFunctionsInvalidNumber(ctx);
    }
    int64_t digits = 0;
    // The digit count loses its fraction, and one too large for 64 bits becomes 200 with its sign.
    // The clamp then keeps the cast to int in range.
    dd = truncAt(dd, 0);
    if (!dd.toInt64(digits)) digits = dd.sign() < 0 ? -200 : 200;
    digits = std::clamp<int64_t>(digits, -200, 200);
    resultDecimal(ctx, round ? roundAt(x, int(digits)) : truncAt(x, int(digits)));
}

FN(fnCeilFloor)
{
    const bool ceil = *static_cast<const char*>(sqlite3_user_data(ctx)) == 'C';
    if (sqlFunctionsIsNull(argv[0])) return sqlite3_result_null(ctx);
    if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER) return sqlite3_result_value(ctx, argv[0]);
    Decimal x;
    if (!argDecimal(argv[0], x)) return sqlFunctionsInvalidNumber(ctx);
    resultDecimal(ctx, ceil ? ceilOf(x) : floorOf(x));
}

FN(fnMod)
{
    (void)argc;
    if (sqlFunctionsIsNull(argv[0]) || sqlFunctionsIsNull(argv[1])) return sqlite3_result_null(ctx);
    moduloNumbers(ctx, argv[0], argv[1]);
}

FN(fnChr)
{
    if (sqlFunctionsIsNull(argv[0])) return sqlite3_result_null(ctx);
    int64_t c = sqlite3_value_int64(argv[0]);
    std::string out;
    if (c < 0x80)
        out += char(c);
    else if (c < 0x800) {
        // Two bytes of UTF-8: the upper bits go into the lead byte, the lower six into the next.
        // For 233, 233 >> 6 is 3 and the rest is 41, so the bytes are C3 A9.
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xE0 | ((c >> 12) & 0x0F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
    if (c == 0) return sqlite3_result_text(ctx, "\0", 1, SQLITE_TRANSIENT);
    resultText(ctx, out);
}

FN(fnAscii)
{
    if (sqlFunctionsIsNull(argv[0])) return sqlite3_result_null(ctx);
    std::string s = argText(argv[0]);
    if (s.empty()) return sqlite3_result_null(ctx);
    unsigned char c = static_cast<unsigned char>(s[0]);
    sqlite3_result_int(ctx, c);
}

FN(fnLengthb)
{
    if (sqlFunctionsIsNull(argv[0])) return sqlite3_result_null(ctx);
    sqlite3_result_int(ctx, sqlite3_value_bytes(argv[0]));
}

// SQLite's own length() stops at a NUL character; a VARCHAR2 or CLOB value may hold
// U+0000, and it counts as one character like any other.
template <class C>
void lengthOf(C& c)
{
    if (c.isNull(0)) return c.null();
    if (c.isBlob(0)) return c.integer(int64_t(c.bytes(0)));
    const std::string_view v = c.view(0);
    int64_t n = 0;
    // A byte that is not a continuation byte (10xxxxxx) begins a character, so counting those
    // gives the characters without cutting the text up: 'é' is two bytes and adds 1.
    for (char ch : v)
        if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80) ++n;
    c.integer(n);
}

FN(fnLength)
{
    SqliteCall c{ctx, argc, argv};
    lengthOf(c);
}

FN(fnAddMonths)
{
    if (sqlFunctionsIsNull(argv[0]) || sqlFunctionsIsNull(argv[1])) return sqlite3_result_null(ctx);
    DateParts p;
    if (!argDate(argv[0], p))
        return sqlite3_result_error(ctx, "ORA-00932: inconsistent datatypes: expected DATE got NUMBER", -1);
    int64_t n = sqlite3_value_int64(argv[1]);
    // Noted before year and month change, since the last day of a month maps to the last day of
    // the target month: 28 February 2023 plus one month is 31 March.
    bool lastDay = p.d == monthDays(p.y, p.mo);
    // Counts months from year 0 with January as 0, so that the division carries into the year.
    // January 2024 plus one is 24289, which gives 2024 and remainder 1, February; the 31st then
    // becomes the 29th.
    int64_t m = int64_t(p.y) * 12 + (p.mo - 1) + n;
    p.y = int(m / 12);
    p.mo = int(m % 12) + 1;
    if (lastDay || p.d > monthDays(p.y, p.mo)) p.d = monthDays(p.y, p.mo);
    resultDate(ctx, p);
}

FN(fnMonthsBetween)
{
    if (sqlFunctionsIsNull(argv[0]) || sqlFunctionsIsNull(argv[1])) return sqlite3_result_null(ctx);
    DateParts a, b;
    if (!argDate(argv[0], a) || !argDate(argv[1], b))
        return sqlite3_result_error(ctx, "ORA-01861: literal does not match format string", -1);
    // Whole months come from year and month alone. When the days are equal, or both are the last
    // of their month, that is the result and the time is ignored. Otherwise the days and time left
    // over count as parts of a 31-day month: 15 March against 1 January of the same year is 2 +
    // 14/31.
    double months = (a.y - b.y) * 12 + (a.mo - b.mo);
    bool bothLast = a.d == monthDays(a.y, a.mo) && b.d == monthDays(b.y, b.mo);
    if (a.d != b.d && !bothLast)
        months += ((a.d - b.d) + (a.h - b.h) / 24.0 + (a.mi - b.mi) / 1440.0 + (a.s - b.s) / 86400.0) / 31.0;
    resultNumber(ctx, months);
}

FN(fnLastDay)
{
    if (sqlFunctionsIsNull(argv[0])) return sqlite3_result_null(ctx);
    DateParts p;
    if (!argDate(argv[0], p))
        return sqlite3_result_error(ctx, "ORA-01861: literal does not match format string", -1);
    p.d = monthDays(p.y, p.mo);
    resultDate(ctx, p);
}

// CAST(x AS DATE) and CAST(x AS TIMESTAMP): a DATE keeps no fraction of a second, a TIMESTAMP
// always has one.
void castDatetime(sqlite3_context* ctx, sqlite3_value* v, bool timestamp)
{
    if (sqlFunctionsIsNull(v)) return sqlite3_result_null(ctx);
    DateParts p;
    // Text in the engine's own date form is taken as it is. Other text is read with the session's
    // format for the target type, and a number is refused before it could be parsed as text.
    if (!argDate(v, p)) {
        if (sqlite3_value_type(v) == SQLITE_INTEGER || sqlite3_value_type(v) == SQLITE_FLOAT)
            return sqlite3_result_error(
                ctx,
                timestamp ? "ORA-00932: inconsistent datatypes: expected TIMESTAMP got NUMBER"
                          : "ORA-00932: inconsistent datatypes: expected DATE got NUMBER",
                -1);
        try {
            p = parseDate(argText(v), timestamp ? core(ctx)->nlsTimestampFormat : core(ctx)->nlsDateFormat);
        } catch (const OraError& e) {
            return sqlite3_result_error(ctx, e.message.c_str(), -1);
        }
    }
    p.timestamp = timestamp;
    if (!timestamp) p.nanos = 0;
    resultDate(ctx, p);
}

// A value stored into a DATE or TIMESTAMP column: a text is read the way the session reads dates.
FN(fnToDateAny)
{
    if (sqlFunctionsIsNull(argv[0])) return sqlite3_result_null(ctx);
    // True means that the result is already set. The session's date format is tried last, after
    // the engine's own form.
    if (resultStoredDate(ctx, argv[0])) return;
    DateParts p;
    if (argDate(argv[0], p)) return resultDate(ctx, p);
    if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER || sqlite3_value_type(argv[0]) == SQLITE_FLOAT)
        return sqlite3_result_error(ctx, "ORA-00932: inconsistent datatypes: expected DATE got NUMBER", -1);
    try {
        resultDate(ctx, parseDate(argText(argv[0]), core(ctx)->nlsDateFormat));
    } catch (const OraError& e) {
        sqlite3_result_error(ctx, e.message.c_str(), -1);
    }
}

FN(fnCastDate)
{
    castDatetime(ctx, argv[0], false);
}

FN(fnToTimestampAny)
{
    castDatetime(ctx, argv[0], true);
}

FN(fnExtract)
{
    if (sqlFunctionsIsNull(argv[1])) return sqlite3_result_null(ctx);
    // The field name is the first argument and the source the second. Intervals are tried before
    // dates, and true means that the result is set.
    if (intervalExtract(ctx, argText(argv[0]), argv[1])) return;
    DateParts p;
    if (!argDate(argv[1], p))
        return sqlite3_result_error(ctx, "ORA-30076: invalid extract field for extract source", -1);
    // Compared as it stands, so the name must arrive in capitals.
    std::string f = argText(argv[0]);
    if (f == "YEAR") return sqlite3_result_int(ctx, p.y);
    if (f == "MONTH") return sqlite3_result_int(ctx, p.mo);
    if (f == "DAY") return sqlite3_result_int(ctx, p.d);
    if (f == "HOUR") return sqlite3_result_int(ctx, p.h);
    if (f == "MINUTE") return sqlite3_result_int(ctx, p.mi);
    // The fraction is included: 5 seconds and 250000000 nanoseconds give 5.25, while whole seconds
    // come out as an integer.
    if (f == "SECOND") return resultNumber(ctx, p.s + p.nanos / 1e9);
    sqlite3_result_error(ctx, "ORA-30076: invalid extract field for extract source", -1);
}

// A ROWID text (or a row number) as the row number SQLite compares ROWID with.
FN(fnRowidNumber)
{
    (void)argc;
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_NULL:
        sqlite3_result_null(ctx);
        return;
    case SQLITE_INTEGER:
        sqlite3_result_int64(ctx, sqlite3_value_int64(argv[0]));
        return;
    default: {
        int64_t rowid = 0;
        if (!rowidNumber(argText(argv[0]), rowid)) {
            sqlite3_result_error(ctx, "ORA-01410: invalid ROWID", -1);
            return;
        }
        sqlite3_result_int64(ctx, rowid);
    }
    }
}

FN(fnBfilename)
{
    (void)argc;
    if (sqlFunctionsIsNull(argv[0]) || sqlFunctionsIsNull(argv[1])) return sqlite3_result_null(ctx);
    resultText(ctx, bfileText(argText(argv[0]), argText(argv[1])));
}

// DBMS_LOB.GETLENGTH and TO_CLOB in SQL: of a BFILE, its file's length and content (a value
// that is no locator is itself: its length in characters or bytes, the text as it is)
FN(fnLobLength)
{
    (void)argc;
    if (sqlFunctionsIsNull(argv[0])) return sqlite3_result_null(ctx);
    std::string dir, name;
    if (sqlite3_value_type(argv[0]) == SQLITE_TEXT && parseBfileText(argText(argv[0]), dir, name)) {
        try {
            // With true as its last argument bfileContent gives the length as decimal digits
            // instead of the content, hence the conversion.
            return sqlite3_result_int64(ctx, std::stoll(bfileContent(*core(ctx), argText(argv[0]), true)));
        } catch (const OraError& e) {
            return sqlite3_result_error(ctx, e.message.c_str(), -1);
        }
    }
    if (sqlite3_value_type(argv[0]) == SQLITE_BLOB)
        return sqlite3_result_int(ctx, sqlite3_value_bytes(argv[0]));
    const std::string text = argText(argv[0]);
    sqlite3_result_int64(ctx, int64_t(utf8Length(text)));
}

FN(fnToClob)
{
    (void)argc;
    std::string dir, name;
    if (sqlite3_value_type(argv[0]) == SQLITE_TEXT && parseBfileText(argText(argv[0]), dir, name)) {
        try {
            const std::string content = bfileContent(*core(ctx), argText(argv[0]), false);
            // Does not go through resultText, so that an empty file gives an empty CLOB and not
            // NULL.
            return sqlite3_result_text(ctx, content.data(), int(content.size()), SQLITE_TRANSIENT);
        } catch (const OraError& e) {
            return sqlite3_result_error(ctx, e.message.c_str(), -1);
        }
    }
    sqlite3_result_value(ctx, argv[0]);
}

FN(fnEmptyClob)
{
    // SQLite keeps a text of length zero apart from NULL, which resultText would make of it. The
    // literal outlives the call, so SQLITE_STATIC can spare the copy.
    sqlite3_result_text(ctx, "", 0, SQLITE_STATIC);
}
FN(fnEmptyBlob)
{
    sqlite3_result_zeroblob(ctx, 0);
}

FN(fnUserenv)
{
    SessionCore* s = core(ctx);
    // Serves userenv(key) and sys_context(namespace, key), so the key is the last argument in
    // both. A namespace other than USERENV and an unknown key give NULL.
    std::string k = upperAscii(argText(argv[argc - 1]));
    if (argc == 2 && upperAscii(argText(argv[0])) != "USERENV") return sqlite3_result_null(ctx);
    if (k == "SESSION_USER") return resultText(ctx, s->loggedOnUser());
    if (k == "CURRENT_USER") return resultText(ctx, s->user);
    if (k == "CURRENT_SCHEMA") return resultText(ctx, s->schema);
    if (k == "SID" || k == "SESSIONID") return sqlite3_result_int(ctx, s->sid);
    if (k == "LANGUAGE") return resultText(ctx, "JAPANESE_JAPAN.AL32UTF8");
    if (k == "LANG") return resultText(ctx, "JA");
    if (k == "TERMINAL" || k == "HOST") return resultText(ctx, "localhost");
    if (k == "DB_NAME" || k == "INSTANCE_NAME") return resultText(ctx, "ZELVAR");
    if (k == "ISDBA") return resultText(ctx, s->isDba ? "TRUE" : "FALSE");
    if (k == "MODULE") return s->module.empty() ? sqlite3_result_null(ctx) : resultText(ctx, s->module);
    if (k == "ACTION") return s->action.empty() ? sqlite3_result_null(ctx) : resultText(ctx, s->action);
    if (k == "CLIENT_INFO")
        return s->clientInfo.empty() ? sqlite3_result_null(ctx) : resultText(ctx, s->clientInfo);
    if (k == "CLIENT_IDENTIFIER")
        return s->clientIdentifier.empty() ? sqlite3_result_null(ctx) : resultText(ctx, s->clientIdentifier);
    sqlite3_result_null(ctx);
}

FN(fnHexToRaw)
{
    if (sqlFunctionsIsNull(argv[0])) return sqlite3_result_null(ctx);
    std::string h = argText(argv[0]), out;
    // Clearing bit 0x20 folds a to A, so both cases give 10 to 15. The result has a meaning only
    // for characters that passed isxdigit, which the loop tests first.
    auto nib = [](char c) { return c <= '9' ? c - '0' : (c & ~0x20) - 'A' + 10; };
    // An odd number of digits gets a leading zero: 'ABC' is read as 0A BC.
    if (h.size() % 2) h.insert(h.begin(), '0');
    for (size_t i = 0; i + 1 < h.size(); i += 2) {
        if (!std::isxdigit(static_cast<unsigned char>(h[i])) ||
            !std::isxdigit(static_cast<unsigned char>(h[i + 1])))
            return sqlite3_result_error(ctx, "ORA-01465: invalid hex number", -1);
        out += char(nib(h[i]) * 16 + nib(h[i + 1]));
    }
    sqlite3_result_blob(ctx, out.data(), int(out.size()), SQLITE_TRANSIENT);
}

FN(fnRawToHex)
{
    if (sqlFunctionsIsNull(argv[0])) return sqlite3_result_null(ctx);
    Value b = Value::bytes(std::string(static_cast<const char*>(sqlite3_value_blob(argv[0])),
                                       size_t(sqlite3_value_bytes(argv[0]))));
    resultText(ctx, valueText(b));
}

FN(fnBitand)
{
    sqlite3_result_int64(ctx, sqlite3_value_int64(argv[0]) & sqlite3_value_int64(argv[1]));
}

FN(fnNextval)
{
    SessionCore* s = core(ctx);
    try {
        resultSequenceValue(ctx, s->database->nextval(*s, argText(argv[0]), argText(argv[1])));
    } catch (const OraError& e) {
        sqlite3_result_error(ctx, e.message.c_str(), -1);
    }
}

FN(fnCurrval)
{
    SessionCore* s = core(ctx);
    // The key is both arguments joined with a point and has to match the way the session stores
    // its entries. The arguments are not folded to capitals here.
    auto it = s->currval.find(argText(argv[0]) + "." + argText(argv[1]));
    if (it == s->currval.end())
        return sqlite3_result_error(
            ctx,
            ("ORA-08002: sequence " + argText(argv[1]) + ".CURRVAL is not yet defined in this session")
                .c_str(),
            -1);
    resultSequenceValue(ctx, it->second);
}

// STDDEV / VARIANCE (sample)
struct VarAgg {
    // Count, mean and sum of squared deviations are updated row by row (Welford's method), so no
    // values are kept. SQLite hands this memory out zeroed, which is the right start, and frees it
    // without a destructor, so only plain fields may go in.
    int64_t n;
    double mean, m2;
};
void varStep(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlFunctionsIsNull(argv[0])) return;
    auto* a = static_cast<VarAgg*>(sqlite3_aggregate_context(ctx, sizeof(VarAgg)));
    double x = sqlite3_value_double(argv[0]);
    a->n++;
    // d uses the old mean, the last line the new one as well. For 2 and then 4, d is 2, the mean
    // moves to 3, m2 grows by 2 * 1, and the variance is 2 / 1 = 2.
    double d = x - a->mean;
    a->mean += d / double(a->n);
    a->m2 += d * (x - a->mean);
}
void varFinal(sqlite3_context* ctx)
{
    // A size of 0 asks for the memory without creating it, so a group in which no value was
    // counted gives a null pointer here and NULL as the result.
    auto* a = static_cast<VarAgg*>(sqlite3_aggregate_context(ctx, 0));
    const bool sd = *static_cast<const char*>(sqlite3_user_data(ctx)) == 'S';
    if (!a || a->n == 0) return sqlite3_result_null(ctx);
    // A sample divides by n - 1. A single value would divide by zero and gives 0 instead.
    double v = a->n > 1 ? a->m2 / double(a->n - 1) : 0;
    resultNumber(ctx, sd ? std::sqrt(v) : v);
}

// zv_listagg(value, delimiter, key1, descending1, key2, descending2, ...): LISTAGG ... WITHIN
// GROUP (ORDER BY ...). The values are joined in the order of their keys (NULL keys last when
// ascending, first when descending, as Oracle sorts them); NULL values are left out.
struct ListAgg {
    struct Item {
        std::string text;
        std::vector<Value> keys;
    };
    std::vector<Item> items;
    std::string delimiter;
    std::vector<bool> descending;
};

void listAggStep(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    // SQLite's aggregate memory is zeroed and freed without a destructor, so it holds just a
    // pointer. The object is made at the first row and freed in listAggFinal, which SQLite also
    // calls when a statement is broken off after a step.
    auto** slot = static_cast<ListAgg**>(sqlite3_aggregate_context(ctx, sizeof(ListAgg*)));
    if (!slot) return sqlite3_result_error_nomem(ctx);
    if (!*slot) {
        *slot = new ListAgg;
        if (argc > 1 && !sqlFunctionsIsNull(argv[1])) (*slot)->delimiter = argText(argv[1]);
        // Sort keys sit at 2, 4 and so on, their direction flags at 3, 5 and so on; six arguments
        // make two entries here. Flags and delimiter are read from the first row only and then
        // hold for the whole group.
        for (int k = 3; k < argc; k += 2)
            (*slot)->descending.push_back(sqlite3_value_int(argv[k]) != 0);
    }
    // Comes after the setup, so that delimiter and directions are kept even when the first row's
    // value is NULL.
    if (sqlFunctionsIsNull(argv[0])) return;
    ListAgg::Item item{argText(argv[0]), {}};
    for (int k = 2; k < argc; k += 2)
        item.keys.push_back(columnValueOf(argv[k]));
    (*slot)->items.push_back(std::move(item));
}

int compareListAggKeys(const Value& a, const Value& b)
{
    const bool an = a.kind == Value::Integer || a.kind == Value::Real,
               bn = b.kind == Value::Integer || b.kind == Value::Real;
    if (an && bn) {
        const double x = a.kind == Value::Integer ? double(a.i) : a.d,
                     y = b.kind == Value::Integer ? double(b.i) : b.d;
        return x < y ? -1 : x > y ? 1 : 0;
    }
    return a.s.compare(b.s) < 0 ? -1 : a.s.compare(b.s) > 0 ? 1 : 0;
}

void listAggFinal(sqlite3_context* ctx)
{
    auto** slot = static_cast<ListAgg**>(sqlite3_aggregate_context(ctx, 0));
    if (!slot || !*slot) return sqlite3_result_null(ctx);
    // Takes over the object, so that each return below frees it.
    std::unique_ptr<ListAgg> agg(*slot);
    *slot = nullptr;
    // The stable sort keeps rows with equal keys in the order they arrived. The first key that
    // differs decides; two NULLs count as equal and pass on to the next key.
    std::stable_sort(agg->items.begin(), agg->items.end(),
                     [&](const ListAgg::Item& x, const ListAgg::Item& y) {
                         for (size_t k = 0; k < x.keys.size() && k < agg->descending.size(); ++k) {
                             const bool xn = x.keys[k].isNull(), yn = y.keys[k].isNull();
                             const bool desc = agg->descending[k];
                             if (xn != yn) return desc ? xn : yn; // NULLs last ascending, first descending
                             if (xn) continue;
                             const int c = compareListAggKeys(x.keys[k], y.keys[k]);
                             if (c != 0) return desc ? c > 0 : c < 0;
                         }
                         return false;
                     });
    std::string out;
    for (size_t k = 0; k < agg->items.size(); ++k)
        out += (k ? agg->delimiter : std::string()) + agg->items[k].text;
    if (out.size() > 4000)
        return sqlite3_result_error(ctx, "ORA-01489: result of string concatenation is too long", -1);
    if (out.empty()) return sqlite3_result_null(ctx);
    resultText(ctx, out);
}

// The text functions for PL/SQL's values (see plsqlTextFunction).
struct PlsqlCall {
    // args and out are references, so the object may live only as long as the one call. texts
    // holds the arguments as text, made once, so that text and view can refer to them without a
    // copy.
    SessionCore* session;
    int argc;
    const std::vector<Value>& args;
    std::vector<std::string> texts;
    Value& out;
    PlsqlCall(SessionCore* s, const std::vector<Value>& a, Value& o) : session(s), argc(int(a.size())), args(a), out(o)
    {
        for (const Value& v : a)
            texts.push_back(v.kind == Value::Integer ? std::to_string(v.i) : v.s);
    }
    // as the SQL engine binds it: an empty text is NULL
    bool isNull(int k) const { return args[size_t(k)].isNull() || texts[size_t(k)].empty(); }
    const std::string& text(int k) const { return texts[size_t(k)]; }
    bool number(int k, double& d, bool& isInt, int64_t& i) const
    {
        const Value& v = args[size_t(k)];
        if (v.kind == Value::Integer) {
            i = v.i;
            d = double(i);
            isInt = true;
            return true;
        }
        return textNumber(v.s, d, isInt, i);
    }
    bool isBlob(int) const { return false; }
    size_t bytes(int k) const { return texts[size_t(k)].size(); }
    std::string_view view(int k) const { return texts[size_t(k)]; }
    size_t lengthLimit() const
    {
        return session && session->db ? size_t(sqlite3_limit(session->db, SQLITE_LIMIT_LENGTH, -1))
                                      : size_t(1000000000);
    }
    bool breakAsked() const { return session && (session->interrupted.load() || session->killed.load()); }
    void null() { out = Value(); }
    void result(const std::string& v) { out = v.empty() ? Value() : Value::text(v); }
    void integer(int64_t v) { out = Value::integer(v); }
    // The number is read from the message itself: past the four characters of ORA-, atoi takes
    // 01722 up to the colon and gives 1722. Messages of the shared functions must therefore begin
    // that way.
    [[noreturn]] void error(const char* message) { throw OraError(std::atoi(message + 4), message); }
};

} // namespace

// The session is stored as a bare pointer with the functions, so it must live as long as
// statements can run on db.
void registerFunctions(sqlite3* db, SessionCore* s)
{
    registerNumberFunctions(db);
    registerRawFunctions(db);
    registerRegexFunctions(db, s);
    registerDatetimeCollation(db);
    registerIntervalFunctions(db);
    registerPartitionFunctions(db);
    registerHierarchyFunctions(db);
    // The tag lets one function serve several names, and a function with a tag does not get the
    // session. The deterministic flag lets SQLite reuse a result, so it must be false for whatever
    // depends on the clock, the session or its formats.
    struct F {
        const char* name;
        int args;
        void (*fn)(sqlite3_context*, int, sqlite3_value**);
        const char* tag;
        bool deterministic;
    };
    // Static because SQLite keeps the pointers after this function has returned.
    static const char plus = '+', minus = '-';
    const F fns[] = {
        {"zv_add", 2, fnArith, &plus, true},
        {"zv_sub", 2, fnArith, &minus, true},
        {"zv_concat", -1, fnConcat, nullptr, true},
        {"zv_nvl", 2, fnNvl, nullptr, true},
        {"zv_nvl", 1, fnNvl, nullptr, true},
        {"nvl2", 3, fnNvl2, nullptr, true},
        {"decode", -1, fnDecode, nullptr, true},
        {"zv_greatest", -1, fnGreatest, "G", true},
        {"zv_least", -1, fnGreatest, "L", true},
        {"zv_sysdate", 0, fnSysdate, nullptr, false},
        {"zv_systimestamp", 0, fnSystimestamp, nullptr, false},
        {"zv_user", 0, fnUser, nullptr, false},
        {"zv_session_user", 0, fnSessionUser, nullptr, false},
        {"zv_is_dba", 0, fnIsDba, nullptr, false},
        {"zv_uid", 0, fnUid, nullptr, false},
        {"zv_sid", 0, fnSid, nullptr, false},
        {"to_char", 1, fnToChar, nullptr, false},
        {"to_char", 2, fnToChar, nullptr, false},
        {"to_char", 3, fnToChar, nullptr, false},
        {"to_date", 1, fnToDate, nullptr, false},
        {"to_date", 2, fnToDate, nullptr, false},
        {"to_date", 3, fnToDate, nullptr, false},
        {"to_timestamp", 1, fnToTimestamp, nullptr, false},
        {"to_timestamp", 2, fnToTimestamp, nullptr, false},
        {"to_timestamp", 3, fnToTimestamp, nullptr, false},
        {"to_timestamp_tz", 1, fnToTimestampTz, nullptr, false},
        {"to_timestamp_tz", 2, fnToTimestampTz, nullptr, false},
        {"to_timestamp_tz", 3, fnToTimestampTz, nullptr, false},
        {"from_tz", 2, fnFromTz, nullptr, true},
        {"zv_date_literal", 1, fnDateLiteral, nullptr, true},
        {"zv_timestamp_literal", 1, fnTimestampLiteral, nullptr, true},
        {"zv_to_date", 1, fnToDateAny, nullptr, false},
        {"zv_to_timestamp", 1, fnToTimestampAny, nullptr, false},
        {"zv_cast_date", 1, fnCastDate, nullptr, false},
        {"to_number", 1, fnToNumber, nullptr, true},
        {"to_binary_double", 1, fnToBinary, "D", true},
        {"to_binary_float", 1, fnToBinary, "F", true},
        {"to_number", 2, fnToNumber, nullptr, true},
        {"rpad", 2, fnPad, "R", true},
        {"rpad", 3, fnPad, "R", true},
        {"lpad", 2, fnPad, "L", true},
        {"lpad", 3, fnPad, "L", true},
        {"zv_substr", 2, fnSubstr, nullptr, true},
        {"zv_substr", 3, fnSubstr, nullptr, true},
        {"zv_instr", 2, fnInstr, nullptr, true},
        {"zv_instr", 3, fnInstr, nullptr, true},
        {"zv_instr", 4, fnInstr, nullptr, true},
        {"zv_replace", 2, fnReplace, nullptr, true},
        {"zv_replace", 3, fnReplace, nullptr, true},
        {"translate", 3, fnTranslate, nullptr, true},
        {"initcap", 1, fnInitcap, nullptr, true},
        {"zv_round", 1, fnRoundTrunc, "R", true},
        {"zv_round", 2, fnRoundTrunc, "R", true},
        {"zv_trunc", 1, fnRoundTrunc, "T", true},
        {"zv_trunc", 2, fnRoundTrunc, "T", true},
        {"zv_ceil", 1, fnCeilFloor, "C", true},
        {"zv_floor", 1, fnCeilFloor, "F", true},
        {"zv_mod", 2, fnMod, nullptr, true},
        {"zv_chr", 1, fnChr, nullptr, true},
        {"zv_ascii", 1, fnAscii, nullptr, true},
        {"zv_lengthb", 1, fnLengthb, nullptr, true},
        {"length", 1, fnLength, nullptr, true},
        {"vsize", 1, fnLengthb, nullptr, true},
        {"add_months", 2, fnAddMonths, nullptr, true},
        {"months_between", 2, fnMonthsBetween, nullptr, true},
        {"last_day", 1, fnLastDay, nullptr, true},
        {"zv_extract", 2, fnExtract, nullptr, true},
        {"bfilename", 2, fnBfilename, nullptr, true},
        {"zv_lob_length", 1, fnLobLength, nullptr, false},
        {"zv_to_clob", 1, fnToClob, nullptr, false},
        {"zv_rowid_number", 1, fnRowidNumber, nullptr, true},
        {"empty_clob", 0, fnEmptyClob, nullptr, true},
        {"empty_blob", 0, fnEmptyBlob, nullptr, true},
        {"userenv", 1, fnUserenv, nullptr, false},
        {"sys_context", 2, fnUserenv, nullptr, false},
        {"hextoraw", 1, fnHexToRaw, nullptr, true},
        {"rawtohex", 1, fnRawToHex, nullptr, true},
        {"bitand", 2, fnBitand, nullptr, true},
        {"zv_nextval", 2, fnNextval, nullptr, false},
        {"zv_currval", 2, fnCurrval, nullptr, false},
    };
    for (const F& f : fns) {
        void* data = f.tag ? const_cast<char*>(f.tag) : static_cast<void*>(s);
        int flags = SQLITE_UTF8 | (f.deterministic ? SQLITE_DETERMINISTIC : 0);
        sqlite3_create_function_v2(db, f.name, f.args, flags, data, f.fn, nullptr, nullptr, nullptr);
    }
    sqlite3_create_function_v2(db, "zv_call", -1, SQLITE_UTF8, s, callStoredFunction, nullptr, nullptr,
                               nullptr);
    sqlite3_create_function_v2(db, "zv_call_as", -1, SQLITE_UTF8, s, callStoredFunctionAs, nullptr, nullptr,
                               nullptr);
    sqlite3_create_function_v2(db, "stddev", 1, SQLITE_UTF8, const_cast<char*>("S"), nullptr, varStep,
                               varFinal, nullptr);
    sqlite3_create_function_v2(db, "zv_listagg", -1, SQLITE_UTF8, nullptr, nullptr, listAggStep, listAggFinal,
                               nullptr);
    sqlite3_create_function_v2(db, "variance", 1, SQLITE_UTF8, const_cast<char*>("V"), nullptr, varStep,
                               varFinal, nullptr);
}

// False means that the call is not handled here and out is untouched, so the caller has to
// evaluate it in another way. Errors of a call that is handled are thrown as OraError.
bool plsqlTextFunction(SessionCore* session, const std::string& name, const std::vector<Value>& args, Value& out)
{
    // Real numbers, LOBs and other kinds are turned away, since PlsqlCall makes its texts only
    // from integers and from the text member of a value.
    for (const Value& v : args)
        if (v.kind != Value::Null && v.kind != Value::Integer && (v.kind != Value::Text || v.lob)) return false;
    PlsqlCall c(session, args, out);
    const size_t n = args.size();
    if (name == "SUBSTR" && (n == 2 || n == 3))
        substrOf(c);
    else if (name == "INSTR" && n >= 2 && n <= 4)
        instrOf(c);
    else if (name == "LENGTH" && n == 1)
        lengthOf(c);
    else if ((name == "LPAD" || name == "RPAD") && (n == 2 || n == 3))
        padOf(c, name[0] == 'L');
    else if (name == "REPLACE" && (n == 2 || n == 3))
        replaceOf(c);
    else if (name == "TRANSLATE" && n == 3)
        translateOf(c);
    else if (name == "INITCAP" && n == 1)
        initcapOf(c);
    else
        return false;
    return true;
}

} // namespace zelvar::embedded

#undef FN
