// INTERVAL YEAR TO MONTH and INTERVAL DAY TO SECOND values: TO_YMINTERVAL, TO_DSINTERVAL,
// NUMTOYMINTERVAL, NUMTODSINTERVAL, INTERVAL literals, the values INTERVAL columns keep, and
// datetime plus or minus an interval.
//
// A value travels as Oracle writes it: "+YY-MM" or "+DD HH:MM:SS.FFFFFF", with as many digits
// before the first separator as its leading precision asks (nine for a computed value).

#include "embedded/sql/CivilDate.h"
#include "embedded/EngineInternal.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace zelvar::embedded {

namespace {

// Reads, writes and calculates interval values. A text is parsed into one signed integer, total
// months or total nanoseconds, the work is done on that integer, and yearMonthText or
// daySecondText writes it back. The static fn functions are SQL functions that set their result
// directly. intervalArithmetic, intervalScale and intervalExtract are called with operands of
// unknown kind: false means the operands are not theirs and no result was set, true means that a
// result or an error has been set.
constexpr int64_t kNanosPerDay = 86400LL * 1000000000LL;

std::string intervalFunctionsTextOf(sqlite3_value* v)
{
    // The text must be fetched before its byte count, because fetching may convert the value and
    // change its length. A NULL gives an empty string.
    const unsigned char* p = sqlite3_value_text(v);
    return p ? std::string(reinterpret_cast<const char*>(p), size_t(sqlite3_value_bytes(v))) : std::string();
}

bool isNullValue(sqlite3_value* v)
{
    return sqlite3_value_type(v) == SQLITE_NULL;
}

void intervalFunctionsFail(sqlite3_context* ctx, const std::string& message)
{
    sqlite3_result_error(ctx, message.c_str(), -1);
}

void intervalFunctionsResultString(sqlite3_context* ctx, const std::string& s)
{
    // SQLITE_TRANSIENT makes SQLite copy the text, which is needed because s is often a temporary
    // that is gone once the caller returns.
    sqlite3_result_text(ctx, s.data(), int(s.size()), SQLITE_TRANSIENT);
}

// Reads digits at s[k...]; false when there are none.
bool readDigits(const std::string& s, size_t& k, int64_t& out, size_t maxDigits = 18)
{
    // Stops after maxDigits; a further digit stays at s[k], where the caller's check for a
    // separator or the end then fails. The default of 18 digits cannot overflow 64 bits.
    size_t start = k;
    out = 0;
    while (k < s.size() && s[k] >= '0' && s[k] <= '9' && k - start < maxDigits)
        out = out * 10 + (s[k++] - '0');
    return k > start;
}

void skipBlanks(const std::string& s, size_t& k)
{
    while (k < s.size() && s[k] == ' ')
        ++k;
}

bool readSign(const std::string& s, size_t& k)
{
    // True just for a minus. Blanks are skipped before the sign but not after it, so "- 1" fails
    // when the digits are read.
    skipBlanks(s, k);
    if (k < s.size() && (s[k] == '+' || s[k] == '-')) return s[k++] == '-';
    return false;
}

// Nanoseconds of ".F..." at s[k...] (none: 0).
int64_t readFraction(const std::string& s, size_t& k)
{
    if (k >= s.size() || s[k] != '.') return 0;
    ++k;
    // The first digit is worth 100000000 ns, so ".5" gives 500000000. After nine digits scale is
    // 0: more digits are read over but add nothing.
    int64_t n = 0, scale = 100000000;
    while (k < s.size() && s[k] >= '0' && s[k] <= '9') {
        n += (s[k++] - '0') * scale;
        scale /= 10;
    }
    return n;
}

std::string digits(int64_t v, int width)
{
    std::string s = std::to_string(v);
    // Pads but does not cut: 5 at width 2 gives "05", 123 stays "123".
    if (int(s.size()) < width) s.insert(0, size_t(width) - s.size(), '0');
    return s;
}

// Ms "[+-]Y-M": total months.
bool parseYearMonth(const std::string& s, int64_t& months)
{
    // The whole text has to match, blanks at either end aside. "-1-06" gives -(1 * 12 + 6) = -18.
    // months is written on success alone.
    size_t k = 0;
    const bool neg = readSign(s, k);
    int64_t y = 0, m = 0;
    if (!readDigits(s, k, y, 9) || k >= s.size() || s[k] != '-') return false;
    ++k;
    if (!readDigits(s, k, m, 2) || m > 11) return false;
    skipBlanks(s, k);
    if (k != s.size()) return false;
    months = (y * 12 + m) * (neg ? -1 : 1);
    return true;
}

// "[+-]D HH:MI:SS[.F]": total nanoseconds.
bool parseDaySecond(const std::string& s, int64_t& nanos)
{
    size_t k = 0;
    // Days and all three time fields are required; the fraction may be missing. "1 02:03:04.5" is
    // 86400 + 7384.5 seconds, so 93784500000000 ns.
    const bool neg = readSign(s, k);
    int64_t d = 0, h = 0, mi = 0, sec = 0;
    if (!readDigits(s, k, d, 9) || k >= s.size() || s[k] != ' ') return false;
    skipBlanks(s, k);
    if (!readDigits(s, k, h, 2) || h > 23 || k >= s.size() || s[k++] != ':') return false;
    if (!readDigits(s, k, mi, 2) || mi > 59 || k >= s.size() || s[k++] != ':') return false;
    if (!readDigits(s, k, sec, 2) || sec > 59) return false;
    const int64_t frac = readFraction(s, k);
    skipBlanks(s, k);
    if (k != s.size()) return false;
    if (d > 106000) return false; // beyond what 64 bits of nanoseconds hold
    // With 106000 days, the most let through, plus a time below one day, the total stays under
    // 9.16e18, within the 9.22e18 that int64_t holds.
    nanos = (d * kNanosPerDay + ((h * 60 + mi) * 60 + sec) * 1000000000LL + frac) * (neg ? -1 : 1);
    return true;
}

std::string yearMonthText(int64_t months, int lead)
{
    // The fields are taken from the absolute value, so that no part turns out negative, and the
    // sign is written once in front. -18 at width 9 gives "-000000001-06"; zero gets a plus.
    const int64_t a = months < 0 ? -months : months;
    return std::string(months < 0 ? "-" : "+") + digits(a / 12, lead) + "-" + digits(a % 12, 2);
}

std::string daySecondText(int64_t nanos, int lead, int frac)
{
    const int64_t a = nanos < 0 ? -nanos : nanos;
    const int64_t days = a / kNanosPerDay, rest = a % kNanosPerDay;
    const int64_t secs = rest / 1000000000LL, ns = rest % 1000000000LL;
    std::string out = std::string(nanos < 0 ? "-" : "+") + digits(days, lead) + " " + digits(secs / 3600, 2) +
                      ":" + digits(secs / 60 % 60, 2) + ":" + digits(secs % 60, 2);
    // The nine digits are cut to frac, not rounded. A caller that wants rounding calls
    // roundToFraction first.
    if (frac > 0) out += "." + digits(ns, 9).substr(0, size_t(frac));
    return out;
}

// Leading-field digits of a value: too many for the precision gives ORA-01873.
bool fitsLead(int64_t lead, int precision)
{
    // Compares the count of digits without the sign: 100 needs precision 3. A precision below 1
    // counts as 1, so that zero, which has one digit, fits.
    return std::to_string(lead < 0 ? -lead : lead).size() <= size_t(std::max(precision, 1));
}

// Rounds nanoseconds to frac digits of a second.
int64_t roundToFraction(int64_t nanos, int frac)
{
    // unit is 10^(9 - frac). With frac 2 it is 10000000, and 1234567890 becomes 1230000000. Halves
    // round away from zero for both signs, as the absolute value is rounded. With frac 9 the value
    // is unchanged.
    int64_t unit = 1;
    for (int k = frac; k < 9; ++k)
        unit *= 10;
    const int64_t a = nanos < 0 ? -nanos : nanos;
    const int64_t r = (a + unit / 2) / unit * unit;
    return nanos < 0 ? -r : r;
}

// TO_YMINTERVAL('Y-M')
void fnToYmInterval(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNullValue(argv[0])) return sqlite3_result_null(ctx);
    int64_t months = 0;
    if (!parseYearMonth(intervalFunctionsTextOf(argv[0]), months))
        return intervalFunctionsFail(ctx, "ORA-01867: the interval is invalid");
    intervalFunctionsResultString(ctx, yearMonthText(months, 9));
}

// TO_DSINTERVAL('D HH:MI:SS[.F]')
void fnToDsInterval(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNullValue(argv[0])) return sqlite3_result_null(ctx);
    int64_t nanos = 0;
    if (!parseDaySecond(intervalFunctionsTextOf(argv[0]), nanos))
        return intervalFunctionsFail(ctx, "ORA-01867: the interval is invalid");
    intervalFunctionsResultString(ctx, daySecondText(nanos, 9, 9));
}

// Makes unit names comparable: ASCII letters in upper case, blanks at both ends removed, so " day
// " equals DAY.
std::string upperText(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    while (!s.empty() && s.front() == ' ')
        s.erase(0, 1);
    return s;
}

// NUMTOYMINTERVAL(n, 'YEAR'|'MONTH'), NUMTODSINTERVAL(n, 'DAY'|'HOUR'|'MINUTE'|'SECOND')
void fnNumToInterval(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    // One function serves both SQL names; the character given at registration tells which one was
    // called.
    const bool yearMonth = *static_cast<const char*>(sqlite3_user_data(ctx)) == 'Y';
    if (isNullValue(argv[0]) || isNullValue(argv[1])) return sqlite3_result_null(ctx);
    const double n = sqlite3_value_double(argv[0]);
    const std::string unit = upperText(intervalFunctionsTextOf(argv[1]));
    if (yearMonth) {
        // NAN marks a unit that is not known here, and the next line turns it into the error.
        double months = unit == "YEAR" ? n * 12 : unit == "MONTH" ? n : NAN;
        if (std::isnan(months)) return intervalFunctionsFail(ctx, "ORA-01760: illegal argument for function");
        // 1.2e10 months are 10^9 years. The bound also keeps the conversion to int64_t below
        // within range.
        if (std::fabs(months) > 1.2e10)
            return intervalFunctionsFail(ctx,
                                         "ORA-01873: the leading precision of the interval is too small");
        // The fraction of a month is dropped towards zero: 1.55 years are 18.6 months, kept as 18.
        return intervalFunctionsResultString(ctx, yearMonthText(int64_t(std::trunc(months)), 9));
    }
    double seconds = unit == "DAY"      ? n * 86400
                     : unit == "HOUR"   ? n * 3600
                     : unit == "MINUTE" ? n * 60
                     : unit == "SECOND" ? n
                                        : NAN;
    if (std::isnan(seconds)) return intervalFunctionsFail(ctx, "ORA-01760: illegal argument for function");
    // The same limit of 106000 days as in parseDaySecond; it keeps seconds * 1e9 inside 64 bits
    // for llround.
    if (std::fabs(seconds) > 106000.0 * 86400)
        return intervalFunctionsFail(ctx, "ORA-01873: the leading precision of the interval is too small");
    intervalFunctionsResultString(ctx, daySecondText(std::llround(seconds * 1e9), 9, 9));
}

// zv_interval_literal('text', 'FIRST', 'LAST'): INTERVAL 'text' FIRST [TO LAST]
void fnIntervalLiteral(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    const std::string text = intervalFunctionsTextOf(argv[0]), first = intervalFunctionsTextOf(argv[1]),
                      last = intervalFunctionsTextOf(argv[2]);
    // k moves on through the text: after the sign, the readers below go on from there.
    size_t k = 0;
    const bool neg = readSign(text, k);
    const int64_t sign = neg ? -1 : 1;
    auto bad = [&] { intervalFunctionsFail(ctx, "ORA-01867: the interval is invalid"); };
    if (first == "YEAR" || first == "MONTH") {
        int64_t months = 0;
        if (first == "YEAR" && last == "MONTH") {
            // parseYearMonth starts again at the beginning of the text and applies the sign
            // itself, so sign must not be applied here a second time.
            if (!parseYearMonth(text, months)) return bad();
        } else {
            int64_t v = 0;
            // The comma expression skips trailing blanks and then requires the end of the text. A
            // single field may exceed its usual range: '14' MONTH is 14 months, written as
            // "+000000001-02".
            if (!readDigits(text, k, v, 9) || (skipBlanks(text, k), k != text.size())) return bad();
            months = sign * (first == "YEAR" ? v * 12 : v);
        }
        return intervalFunctionsResultString(ctx, yearMonthText(months, 9));
    }
    // DAY, HOUR, MINUTE or SECOND first: the fields from first to last
    static const char* const fields[] = {"DAY", "HOUR", "MINUTE", "SECOND"};
    static const int64_t unit[] = {kNanosPerDay, 3600000000000LL, 60000000000LL, 1000000000LL};
    // Positions of the first and last field in fields. Without a last field both are the same.
    int from = -1, to = -1;
    for (int f = 0; f < 4; ++f) {
        if (first == fields[f]) from = f;
        if ((last.empty() ? first : last) == fields[f]) to = f;
    }
    // Rejects an unknown first field, an unknown last one (to stays -1) and a reversed order such
    // as MINUTE TO DAY.
    if (from < 0 || to < from) return bad();
    int64_t nanos = 0;
    for (int f = from; f <= to; ++f) {
        if (f > from) {
            // A blank stands between days and hours, a colon between the other fields.
            const char sep = f == 1 ? ' ' : ':';
            if (k >= text.size() || text[k] != sep) return bad();
            ++k;
        }
        int64_t v = 0;
        if (!readDigits(text, k, v, f == from ? 9 : 2)) return bad();
        // The limits of 24 and 60 hold for the fields after the first. The leading one may go past
        // them: '90' MINUTE is written as one hour and thirty minutes.
        if (f > from && v >= (f == 1 ? 24 : 60)) return bad();
        nanos += v * unit[f];
        // A fraction is read after SECOND alone; behind any other field it is left over and fails
        // the check for the end of the text.
        if (f == 3) nanos += readFraction(text, k);
    }
    skipBlanks(text, k);
    if (k != text.size()) return bad();
    intervalFunctionsResultString(ctx, daySecondText(sign * nanos, 9, 9));
}

// zv_store_interval(value, daySecond, lead, frac): the value an INTERVAL column keeps.
void fnStoreInterval(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (isNullValue(argv[0])) return sqlite3_result_null(ctx);
    const bool daySecond = sqlite3_value_int(argv[1]) != 0;
    const int lead = sqlite3_value_int(argv[2]), frac = sqlite3_value_int(argv[3]);
    // A value that is no text becomes an empty one, which fails to parse and so reaches the
    // datatype error, where its SQLite type is named.
    const std::string text =
        sqlite3_value_type(argv[0]) == SQLITE_TEXT ? intervalFunctionsTextOf(argv[0]) : std::string();
    int64_t v = 0;
    // The text must be of the column's own kind: a year-month text for a day-second column ends in
    // the same error, with CHAR as the type found.
    if (daySecond ? !parseDaySecond(text, v) : !parseYearMonth(text, v)) {
        const char* got = sqlite3_value_type(argv[0]) == SQLITE_TEXT   ? "CHAR"
                          : sqlite3_value_type(argv[0]) == SQLITE_BLOB ? "BINARY"
                                                                       : "NUMBER";
        return intervalFunctionsFail(ctx,
                                     std::string("ORA-00932: inconsistent datatypes: expected INTERVAL ") +
                                         (daySecond ? "DAY TO SECOND" : "YEAR TO MONTH") + " got " + got);
    }
    // Rounding has to come before the precision check, as it can carry into the days: 9 23:59:59.9
    // with no fraction digits becomes 10 days, which a leading precision of 1 does not hold.
    if (daySecond) v = roundToFraction(v, frac);
    if (!fitsLead(daySecond ? v / kNanosPerDay : v / 12, lead))
        return intervalFunctionsFail(ctx, "ORA-01873: the leading precision of the interval is too small");
    // The leading field is padded to the column's precision, but to at least two digits.
    intervalFunctionsResultString(ctx, daySecond ? daySecondText(v, std::max(lead, 2), frac)
                                                 : yearMonthText(v, std::max(lead, 2)));
}

int monthLength(int y, int m)
{
    static const int md[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // m runs from 1 to 12; any other value would index outside the table.
    return m == 2 && leapYear(y) ? 29 : md[m - 1];
}

} // namespace

bool intervalText(const std::string& text, bool& daySecond, int64_t& amount)
{
    // No text passes as both kinds: after the first digits one needs a minus and the other a
    // blank. A date such as 2024-05-01 fails as year-month because text is left after the month.
    if (parseYearMonth(text, amount)) {
        daySecond = false;
        return true;
    }
    if (parseDaySecond(text, amount)) {
        daySecond = true;
        return true;
    }
    return false;
}

bool intervalArithmetic(sqlite3_context* ctx, char op, sqlite3_value* a, sqlite3_value* b)
{
    // Intervals and datetimes travel as TEXT, so any other type is left to the caller.
    if (sqlite3_value_type(a) != SQLITE_TEXT || sqlite3_value_type(b) != SQLITE_TEXT) return false;
    const std::string ta = intervalFunctionsTextOf(a), tb = intervalFunctionsTextOf(b);
    bool dsA = false, dsB = false;
    int64_t va = 0, vb = 0;
    const bool ia = intervalText(ta, dsA, va), ib = intervalText(tb, dsB, vb);
    if (!ia && !ib) {
        // a TIMESTAMP minus a TIMESTAMP (or a DATE) is an INTERVAL DAY TO SECOND; two DATEs
        // give days, which the caller computes
        DateParts pa, pb;
        if (op != '-' || !looksLikeDate(ta) || !looksLikeDate(tb) || !parseDateText(ta, pa) ||
            !parseDateText(tb, pb) || (!pa.timestamp && !pb.timestamp))
            return false;
        auto nanosOf = [](const DateParts& p) {
            // 128 bits are needed because 64 bits of nanoseconds span about 292 years to either
            // side, and dates reach further.
            return __int128(daysFromCivil(p.y, unsigned(p.mo), unsigned(p.d))) * kNanosPerDay +
                   ((p.h * 60LL + p.mi) * 60 + p.s) * 1000000000LL + (p.timestamp ? p.nanos : 0);
        };
        const __int128 diff = nanosOf(pa) - nanosOf(pb);
        // The lower bound leaves out INT64_MIN, whose absolute value, needed by daySecondText,
        // does not fit 64 bits.
        if (diff > __int128(INT64_MAX) || diff < -__int128(INT64_MAX)) {
            intervalFunctionsFail(ctx, "ORA-01873: the leading precision of the interval is too small");
            return true;
        }
        intervalFunctionsResultString(ctx, daySecondText(int64_t(diff), 9, 9));
        return true;
    }
    if (ia && ib) {
        if (dsA != dsB) {
            intervalFunctionsFail(
                ctx, "ORA-00932: inconsistent datatypes: expected INTERVAL YEAR TO MONTH got INTERVAL DAY "
                     "TO SECOND");
            return true;
        }
        // Both counts have the same unit here, since mixed kinds were turned away above. Any op
        // other than '+' subtracts, so the caller should pass just '+' or '-'.
        const int64_t r = op == '+' ? va + vb : va - vb;
        intervalFunctionsResultString(ctx, dsA ? daySecondText(r, 9, 9) : yearMonthText(r, 9));
        return true;
    }
    // a datetime plus or minus an interval, or an interval plus a datetime
    DateParts p;
    // The operand that is no interval must read as a datetime. An interval minus a datetime has no
    // meaning and gives the same error.
    if (!parseDateText(ia ? tb : ta, p) || (ia && op == '-')) {
        intervalFunctionsFail(ctx, "ORA-30081: invalid data type for datetime/interval arithmetic");
        return true;
    }
    const bool daySecond = ia ? dsA : dsB;
    // The sign of the operation goes into amount, so both branches below just add.
    const int64_t amount = (ia ? va : vb) * (op == '+' ? 1 : -1);
    if (!daySecond) {
        // Months counted from year 0, with January as 0. January 2024 plus one month is 24288 + 1
        // = 24289, which divides back into year 2024 and month index 1, February.
        const int64_t month = int64_t(p.y) * 12 + (p.mo - 1) + amount;
        // Rounds down for negative counts too, where plain division would round towards zero: -1
        // gives year -1, and the next line then gets month 12.
        const int64_t year = month >= 0 ? month / 12 : -((-month + 11) / 12);
        p.y = int(year);
        p.mo = int(month - year * 12) + 1;
        // The day is not moved to the end of a shorter month: 31 January plus one month is an
        // error, as in Oracle.
        if (p.d > monthLength(p.y, p.mo)) {
            intervalFunctionsFail(ctx, "ORA-01839: date not valid for month specified");
            return true;
        }
    } else {
        const __int128 day = kNanosPerDay;
        __int128 total = __int128(daysFromCivil(p.y, unsigned(p.mo), unsigned(p.d))) * day +
                         ((p.h * 60LL + p.mi) * 60 + p.s) * 1000000000LL + (p.timestamp ? p.nanos : 0) +
                         amount;
        __int128 days = total / day;
        __int128 within = total % day;
        // Before the epoch the remainder is negative. Borrowing a day brings it into 0 to one day
        // less 1 ns: a total of -1 ns becomes day -1 with its last nanosecond.
        if (within < 0) {
            within += day;
            --days;
        }
        civilFromDays(int64_t(days), p.y, p.mo, p.d);
        const int64_t secs = int64_t(within / 1000000000LL);
        p.h = int(secs / 3600);
        p.mi = int(secs / 60 % 60);
        p.s = int(secs % 60);
        // a DATE stays a DATE: its fraction of a second is dropped
        p.nanos = p.timestamp ? int64_t(within % 1000000000LL) : 0;
    }
    intervalFunctionsResultString(ctx, dateText(p));
    return true;
}

bool intervalScale(sqlite3_context* ctx, char op, sqlite3_value* a, sqlite3_value* b)
{
    bool dsA = false, dsB = false;
    int64_t va = 0, vb = 0;
    const bool ia = sqlite3_value_type(a) == SQLITE_TEXT && intervalText(intervalFunctionsTextOf(a), dsA, va);
    const bool ib = sqlite3_value_type(b) == SQLITE_TEXT && intervalText(intervalFunctionsTextOf(b), dsB, vb);
    if (!ia && !ib) return false;
    // An interval can be multiplied by a number from either side, but divided only when it stands
    // on the left. Two intervals do not combine here.
    if ((ia && ib) || (ib && op == '/')) {
        intervalFunctionsFail(ctx, "ORA-30081: invalid data type for datetime/interval arithmetic");
        return true;
    }
    sqlite3_value* factorValue = ia ? b : a;
    const int type = sqlite3_value_type(factorValue);
    char* end = nullptr;
    const std::string factorText = intervalFunctionsTextOf(factorValue);
    // A number too long for a REAL comes as a TEXT of its digits, so text is read as a number too.
    const long double factor = type == SQLITE_INTEGER ? (long double)sqlite3_value_int64(factorValue)
                               : type == SQLITE_FLOAT ? (long double)sqlite3_value_double(factorValue)
                                                      : std::strtold(factorText.c_str(), &end);
    // strtold must have used the whole text: an empty one, or one with anything after the number,
    // is no number.
    if (type == SQLITE_TEXT && (!end || *end != '\0' || factorText.empty())) {
        intervalFunctionsFail(ctx, "ORA-01722: invalid number");
        return true;
    }
    if (op == '/' && factor == 0) {
        intervalFunctionsFail(ctx, "ORA-01476: divisor is equal to zero");
        return true;
    }
    const bool daySecond = ia ? dsA : dsB;
    const long double amount = (long double)(ia ? va : vb);
    const long double r = op == '*' ? amount * factor : amount / factor;
    // months are whole (the fraction is dropped, as NUMTOYMINTERVAL does); the other kind
    // keeps nanoseconds
    const long double whole = daySecond ? std::round(r) : std::trunc(r);
    // Written as a negated comparison so that a NaN fails it as well. The bound lies just under
    // the int64_t limit, which keeps the conversions below defined.
    if (!(std::fabs(whole) < 9.2e18L)) {
        intervalFunctionsFail(ctx, "ORA-01873: the leading precision of the interval is too small");
        return true;
    }
    intervalFunctionsResultString(ctx, daySecond ? daySecondText(int64_t(whole), 9, 9)
                                                 : yearMonthText(int64_t(whole), 9));
    return true;
}

bool intervalExtract(sqlite3_context* ctx, const std::string& field, sqlite3_value* v)
{
    bool daySecond = false;
    int64_t amount = 0;
    if (sqlite3_value_type(v) != SQLITE_TEXT || !intervalText(intervalFunctionsTextOf(v), daySecond, amount))
        return false;
    // Each field carries the sign of the whole interval: for "-1-06" YEAR gives -1 and MONTH gives
    // -6.
    const int sign = amount < 0 ? -1 : 1;
    const int64_t a = amount < 0 ? -amount : amount;
    if (!daySecond) {
        if (field == "YEAR") return sqlite3_result_int64(ctx, sign * (a / 12)), true;
        if (field == "MONTH") return sqlite3_result_int64(ctx, sign * (a % 12)), true;
    } else {
        const int64_t rest = a % kNanosPerDay, secs = rest / 1000000000LL;
        if (field == "DAY") return sqlite3_result_int64(ctx, sign * (a / kNanosPerDay)), true;
        if (field == "HOUR") return sqlite3_result_int64(ctx, sign * (secs / 3600)), true;
        if (field == "MINUTE") return sqlite3_result_int64(ctx, sign * (secs / 60 % 60)), true;
        if (field == "SECOND") {
            const int64_t ns = rest % 1000000000LL;
            // Whole seconds come back as an INTEGER; a REAL is used when there is a fraction.
            if (ns == 0) return sqlite3_result_int64(ctx, sign * (secs % 60)), true;
            sqlite3_result_double(ctx, sign * (double(secs % 60) + double(ns) / 1e9));
            return true;
        }
    }
    // Reached when the field does not belong to this kind of interval, such as DAY of a year-month
    // value, or is unknown.
    intervalFunctionsFail(ctx, "ORA-30076: invalid extract field for extract source");
    return true;
}

void registerIntervalFunctions(sqlite3* db)
{
    // Static because SQLite keeps the pointers and hands them to fnNumToInterval on later calls,
    // long after this function has returned.
    static const char ym = 'Y', ds = 'D';
    // The functions depend on their arguments alone, which is what SQLITE_DETERMINISTIC promises;
    // SQLite may then reuse a result within a statement.
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    sqlite3_create_function_v2(db, "to_yminterval", 1, flags, nullptr, fnToYmInterval, nullptr, nullptr,
                               nullptr);
    sqlite3_create_function_v2(db, "to_dsinterval", 1, flags, nullptr, fnToDsInterval, nullptr, nullptr,
                               nullptr);
    sqlite3_create_function_v2(db, "numtoyminterval", 2, flags, const_cast<char*>(&ym), fnNumToInterval,
                               nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "numtodsinterval", 2, flags, const_cast<char*>(&ds), fnNumToInterval,
                               nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "zv_interval_literal", 3, flags, nullptr, fnIntervalLiteral, nullptr,
                               nullptr, nullptr);
    sqlite3_create_function_v2(db, "zv_store_interval", 4, flags, nullptr, fnStoreInterval, nullptr, nullptr,
                               nullptr);
}

} // namespace zelvar::embedded
