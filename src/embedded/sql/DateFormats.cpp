// Dates as texts: the stored form of a DATE, format models read and written, and the
// values of the SQL functions to and from the engine's values.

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

// ---------------------------------------------------------------- dates

int monthDays(int y, int m)
{
    static const int md[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && leapYear(y) ? 29 : md[m - 1];
}

// Days since 1970-01-01 with the time as fraction.
double toDays(const DateParts& p)
{
    return double(daysFromCivil(p.y, unsigned(p.mo), unsigned(p.d))) +
           (p.h * 3600 + p.mi * 60 + p.s) / 86400.0 + double(p.nanos) / 86400e9;
}

DateParts fromDays(double days)
{
    DateParts p;
    double whole = std::floor(days);
    int64_t secs = int64_t(std::llround((days - whole) * 86400.0));
    int64_t dn = int64_t(whole);
    if (secs >= 86400) {
        secs -= 86400;
        ++dn;
    }
    civilFromDays(dn, p.y, p.mo, p.d);
    p.h = int(secs / 3600);
    p.mi = int(secs / 60 % 60);
    p.s = int(secs % 60);
    return p;
}

namespace {

const char* monthNames[] = {"JANUARY", "FEBRUARY", "MARCH",     "APRIL",   "MAY",      "JUNE",
                            "JULY",    "AUGUST",   "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};
const char* dayNames[] = {"SUNDAY", "MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY"};

std::string pad(long v, int width)
{
    std::string s = std::to_string(v < 0 ? -v : v);
    while (int(s.size()) < width)
        s.insert(s.begin(), '0');
    return v < 0 ? "-" + s : s;
}

// Applies the letter case of the format element to a name (MON, Mon, mon).
std::string caseLike(const std::string& element, std::string name)
{
    if (element.size() >= 2 && std::islower(static_cast<unsigned char>(element[1]))) {
        for (size_t i = 1; i < name.size(); ++i)
            name[i] = char(std::tolower(static_cast<unsigned char>(name[i])));
        if (std::islower(static_cast<unsigned char>(element[0])))
            name[0] = char(std::tolower(static_cast<unsigned char>(name[0])));
    }
    return name;
}

bool startsWithCI(const std::string& s, size_t i, const char* w)
{
    size_t n = std::strlen(w);
    if (i + n > s.size()) return false;
    for (size_t k = 0; k < n; ++k)
        if (std::toupper(static_cast<unsigned char>(s[i + k])) != w[k]) return false;
    return true;
}

} // namespace

bool parseDateText(const std::string& t, DateParts& p)
{
    auto dig = [&](size_t i, size_t n, int& out) {
        if (i + n > t.size()) return false;
        int v = 0;
        for (size_t k = 0; k < n; ++k) {
            char c = t[i + k];
            if (c < '0' || c > '9') return false;
            v = v * 10 + (c - '0');
        }
        out = v;
        return true;
    };
    if (t.size() < 10 || t[4] != '-' || t[7] != '-') return false;
    if (!dig(0, 4, p.y) || !dig(5, 2, p.mo) || !dig(8, 2, p.d)) return false;
    p.h = p.mi = p.s = 0;
    p.nanos = 0;
    p.timestamp = false;
    if (t.size() == 10) return true;
    if (t.size() < 19 || (t[10] != ' ' && t[10] != 'T') || t[13] != ':' || t[16] != ':') return false;
    if (!dig(11, 2, p.h) || !dig(14, 2, p.mi) || !dig(17, 2, p.s)) return false;
    if (t.size() > 19) {
        if (t[19] != '.') return false;
        int64_t n = 0;
        size_t k = 20, digits = 0;
        for (; k < t.size() && digits < 9; ++k, ++digits) {
            if (t[k] < '0' || t[k] > '9') return false;
            n = n * 10 + (t[k] - '0');
        }
        if (k != t.size()) return false;
        for (; digits < 9; ++digits)
            n *= 10;
        p.nanos = n;
        p.timestamp = true;
    }
    return p.mo >= 1 && p.mo <= 12 && p.d >= 1 && p.d <= 31;
}

namespace {

// Eight bytes of a text against a shape ('d': a digit, anything else: that character), eight
// at a time: a byte is a digit when its high half is 3 and its low half is at most 9.
constexpr uint64_t shapeBytes(const char (&shape)[9], bool digits)
{
    uint64_t out = 0;
    for (int i = 7; i >= 0; --i)
        out = out << 8 | (shape[i] == 'd' ? (digits ? 0xFFu : 0x30u) : (digits ? 0u : uint8_t(shape[i])));
    return out;
}

template <const char (&shape)[9]> bool hasShape(const char* at)
{
    constexpr uint64_t digits = shapeBytes(shape, true), fixed = shapeBytes(shape, false);
    constexpr uint64_t high = 0xF0F0F0F0F0F0F0F0ull, low = 0x0F0F0F0F0F0F0F0Full;
    uint64_t x = 0;
    std::memcpy(&x, at, 8);
    return (x & ((high & digits) | ~digits)) == fixed &&
           (((x & low) + 0x0606060606060606ull) & high & digits) == 0;
}

constexpr char dateHead[9] = "dddd-dd-", dateMiddle[9] = "dd dd:dd", dateTail[9] = "dd:dd:dd";

} // namespace

bool isStoredDateText(const char* t, size_t n)
{
    if (n != 19) return false;
    if constexpr (std::endian::native == std::endian::little) {
        // YYYY-MM-DD HH24:MI:SS as three overlapping words: 0-7, 8-15 and 11-18
        if (!hasShape<dateHead>(t) || !hasShape<dateMiddle>(t + 8) || !hasShape<dateTail>(t + 11))
            return false;
    } else {
        if (t[4] != '-' || t[7] != '-' || t[10] != ' ' || t[13] != ':' || t[16] != ':') return false;
        for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18})
            if (t[i] < '0' || t[i] > '9') return false;
    }
    const int month = (t[5] - '0') * 10 + (t[6] - '0'), day = (t[8] - '0') * 10 + (t[9] - '0');
    return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

bool resultStoredDate(sqlite3_context* ctx, sqlite3_value* v)
{
    if (sqlite3_value_type(v) != SQLITE_TEXT) return false;
    const auto* t = reinterpret_cast<const char*>(sqlite3_value_text(v));
    const int n = sqlite3_value_bytes(v);
    if (!isStoredDateText(t, size_t(n))) return false;
    sqlite3_result_value(ctx, v); // a bound value passed on where it lies, any other copied
    return true;
}

bool looksLikeDate(const std::string& t)
{
    return t.size() >= 19 && t.size() <= 29 && t[4] == '-' && t[7] == '-' && t[10] == ' ' && t[13] == ':' &&
           t[16] == ':';
}

std::string dateText(int y, int mo, int d, int h, int mi, int s)
{
    std::string out;
    dateText(out, y, mo, d, h, mi, s);
    return out;
}

void dateText(std::string& out, int y, int mo, int d, int h, int mi, int s)
{
    // Every stored date and every bound date value passes here: the usual fields are
    // written digit by digit, the rest (years before 0 or after 9999) by printf.
    const auto inRange = [](int v) { return v >= 0 && v <= 99; };
    if (y < 0 || y > 9999 || !inRange(mo) || !inRange(d) || !inRange(h) || !inRange(mi) || !inRange(s)) {
        char buf[80];
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", y, mo, d, h, mi, s);
        out = buf;
        return;
    }
    out.resize(19);
    const auto two = [&](size_t at, int v) {
        out[at] = char('0' + v / 10);
        out[at + 1] = char('0' + v % 10);
    };
    two(0, y / 100);
    two(2, y % 100);
    out[4] = '-';
    two(5, mo);
    out[7] = '-';
    two(8, d);
    two(11, h);
    out[13] = ':';
    two(14, mi);
    out[16] = ':';
    two(17, s);
    out[10] = ' ';
}

std::string dateText(const DateParts& p)
{
    std::string out = dateText(p.y, p.mo, p.d, p.h, p.mi, p.s);
    if (p.timestamp) {
        char buf[32];
        std::snprintf(buf, sizeof buf, ".%06lld", static_cast<long long>(p.nanos / 1000));
        out += buf;
    }
    return out;
}

namespace {

// A date format read once into its elements, so that formatting many values (a fetch
// of DATE columns as text) does not read the format again for each one.
struct DateFormatElement {
    enum Kind : uint8_t {
        Literal,
        FillMode,
        Year4,
        Year3,
        Year2,
        YearComma,
        Month,
        Mon,
        MonthNumber,
        Minute,
        DayOfYear,
        DayOfMonth,
        DayName,
        DayShort,
        DayOfWeek,
        Hour24,
        Hour12,
        Second,
        SecondsOfDay,
        Fraction,
        AmPm,
        AmPmDots,
        Quarter,
        WeekOfYear,
        WeekOfMonth,
        Julian
    } kind;
    std::string text; // Literal: the text; names: the element as written (its case)
    int digits = 6;   // Fraction
};

std::vector<DateFormatElement> compileDateFormat(const std::string& fmt)
{
    using E = DateFormatElement;
    std::vector<E> out;
    auto literal = [&](const std::string& text) {
        if (!out.empty() && out.back().kind == E::Literal)
            out.back().text += text;
        else
            out.push_back({E::Literal, text});
    };
    size_t i = 0;
    while (i < fmt.size()) {
        char c = fmt[i];
        if (c == '"') {
            size_t e = fmt.find('"', i + 1);
            if (e == std::string::npos) e = fmt.size();
            literal(fmt.substr(i + 1, e - i - 1));
            i = e + 1;
            continue;
        }
        auto take = [&](const char* w) {
            if (!startsWithCI(fmt, i, w)) return false;
            i += std::strlen(w);
            return true;
        };
        std::string el = fmt.substr(i, 9);
        auto add = [&](E::Kind k) { out.push_back({k, el}); };
        if (take("FM"))
            add(E::FillMode);
        else if (take("SYYYY") || take("YYYY") || take("RRRR"))
            add(E::Year4);
        else if (take("YYY"))
            add(E::Year3);
        else if (take("YY") || take("RR"))
            add(E::Year2);
        else if (take("Y,YYY"))
            add(E::YearComma);
        else if (take("MONTH"))
            add(E::Month);
        else if (take("MON"))
            add(E::Mon);
        else if (take("MM"))
            add(E::MonthNumber);
        else if (take("MI"))
            add(E::Minute);
        else if (take("DDD"))
            add(E::DayOfYear);
        else if (take("DD"))
            add(E::DayOfMonth);
        else if (take("DAY"))
            add(E::DayName);
        else if (take("DY"))
            add(E::DayShort);
        else if (take("D"))
            add(E::DayOfWeek);
        else if (take("HH24"))
            add(E::Hour24);
        else if (take("HH12") || take("HH"))
            add(E::Hour12);
        else if (take("NN"))
            add(E::Minute); // "nn" stands for minutes in the client-side date masks (as in "hhnnss")
        else if (take("SSSSS"))
            add(E::SecondsOfDay);
        else if (take("SS"))
            add(E::Second);
        else if (take("FF")) {
            add(E::Fraction);
            if (i < fmt.size() && fmt[i] >= '1' && fmt[i] <= '9') out.back().digits = fmt[i++] - '0';
        } else if (take("AM") || take("PM"))
            add(E::AmPm);
        else if (take("A.M.") || take("P.M."))
            add(E::AmPmDots);
        else if (take("TZH"))
            literal("+09");
        else if (take("TZM"))
            literal("00");
        else if (take("TZR"))
            literal("+09:00");
        else if (take("X"))
            literal(".");
        else if (take("Q"))
            add(E::Quarter);
        else if (take("WW"))
            add(E::WeekOfYear);
        else if (take("W"))
            add(E::WeekOfMonth);
        else if (take("J"))
            add(E::Julian);
        else {
            literal(std::string(1, c));
            ++i;
        }
    }
    return out;
}

} // namespace

std::string formatDate(const DateParts& p, const std::string& fmt)
{
    using E = DateFormatElement;
    // the last formats used on this thread, read once
    thread_local std::map<std::string, std::vector<E>> compiled;
    auto it = compiled.find(fmt);
    if (it == compiled.end()) {
        if (compiled.size() >= 32) compiled.clear();
        it = compiled.emplace(fmt, compileDateFormat(fmt)).first;
    }
    std::string out;
    bool fm = false;
    int64_t dn = daysFromCivil(p.y, unsigned(p.mo), unsigned(p.d));
    int dow = int(((dn % 7) + 11) % 7); // 0 = Sunday (1970-01-01 was a Thursday)
    auto num = [&](long v, int width) { out += fm ? std::to_string(v) : pad(v, width); };
    for (const E& e : it->second) {
        switch (e.kind) {
        case E::Literal:
            out += e.text;
            break;
        case E::FillMode:
            fm = !fm;
            break;
        case E::Year4:
            num(p.y, 4);
            break;
        case E::Year3:
            num(p.y % 1000, 3);
            break;
        case E::Year2:
            num(p.y % 100, 2);
            break;
        case E::YearComma:
            out += std::to_string(p.y / 1000) + "," + pad(p.y % 1000, 3);
            break;
        case E::Month: {
            std::string n = caseLike(e.text, monthNames[p.mo - 1]);
            if (!fm) n.resize(9, ' ');
            out += n;
            break;
        }
        case E::Mon:
            out += caseLike(e.text, std::string(monthNames[p.mo - 1]).substr(0, 3));
            break;
        case E::MonthNumber:
            num(p.mo, 2);
            break;
        case E::Minute:
            num(p.mi, 2);
            break;
        case E::DayOfYear:
            num(dn - daysFromCivil(p.y, 1, 1) + 1, 3);
            break;
        case E::DayOfMonth:
            num(p.d, 2);
            break;
        case E::DayName: {
            std::string n = caseLike(e.text, dayNames[dow]);
            if (!fm) n.resize(9, ' ');
            out += n;
            break;
        }
        case E::DayShort:
            out += caseLike(e.text, std::string(dayNames[dow]).substr(0, 3));
            break;
        case E::DayOfWeek:
            out += std::to_string(dow + 1);
            break;
        case E::Hour24:
            num(p.h, 2);
            break;
        case E::Hour12:
            num(p.h % 12 == 0 ? 12 : p.h % 12, 2);
            break;
        case E::SecondsOfDay:
            num(p.h * 3600 + p.mi * 60 + p.s, 5);
            break;
        case E::Second:
            num(p.s, 2);
            break;
        case E::Fraction:
            out += pad(long(p.nanos), 9).substr(0, size_t(e.digits));
            break;
        case E::AmPm:
            out += p.h < 12 ? "AM" : "PM";
            break;
        case E::AmPmDots:
            out += p.h < 12 ? "A.M." : "P.M.";
            break;
        case E::Quarter:
            out += std::to_string((p.mo - 1) / 3 + 1);
            break;
        case E::WeekOfYear:
            num((dn - daysFromCivil(p.y, 1, 1)) / 7 + 1, 2);
            break;
        case E::WeekOfMonth:
            out += std::to_string((p.d - 1) / 7 + 1);
            break;
        case E::Julian:
            out += std::to_string(dn + 2440588);
            break;
        }
    }
    return out;
}

DateParts parseDate(const std::string& text, const std::string& fmt)
{
    DateParts p;
    {
        DateParts c;
        if (parseDateText(text, c)) return c;
    }
    std::time_t now = std::time(nullptr);
    std::tm lt{};
    localtime_r(&now, &lt);
    p.y = lt.tm_year + 1900;
    p.mo = lt.tm_mon + 1;
    p.d = 1;
    bool pm = false, hasAmPm = false;
    size_t i = 0, j = 0;
    auto bad = [&]() -> DateParts {
        throw OraError(1861, "ORA-01861: literal does not match format string");
    };
    auto skipSpace = [&]() {
        while (j < text.size() && text[j] == ' ')
            ++j;
    };
    auto readNum = [&](int maxDigits) {
        skipSpace();
        int v = 0, n = 0;
        bool neg = false;
        if (j < text.size() && text[j] == '-' && maxDigits >= 4) {
            neg = true;
            ++j;
        }
        while (j < text.size() && n < maxDigits && text[j] >= '0' && text[j] <= '9') {
            v = v * 10 + (text[j++] - '0');
            ++n;
        }
        if (n == 0) bad();
        return neg ? -v : v;
    };
    while (i < fmt.size()) {
        auto take = [&](const char* w) {
            if (!startsWithCI(fmt, i, w)) return false;
            i += std::strlen(w);
            return true;
        };
        if (take("FM") || take("FX")) continue;
        if (fmt[i] == '"') {
            size_t e = fmt.find('"', i + 1);
            if (e == std::string::npos) e = fmt.size();
            j += e - i - 1;
            i = e + 1;
            continue;
        }
        if (take("SYYYY") || take("YYYY") || take("RRRR")) {
            size_t start = j;
            p.y = readNum(4);
            if (j - start <= 2) p.y += p.y < 50 ? 2000 : 1900;
        } else if (take("YY") || take("RR")) {
            int v = readNum(2);
            p.y = v < 50 ? 2000 + v : 1900 + v;
        } else if (take("MONTH") || take("MON")) {
            skipSpace();
            int found = 0;
            for (int m = 0; m < 12 && !found; ++m) {
                std::string full = monthNames[m];
                if (startsWithCI(text, j, full.c_str())) {
                    found = m + 1;
                    j += full.size();
                } else if (startsWithCI(text, j, full.substr(0, 3).c_str())) {
                    found = m + 1;
                    j += 3;
                }
            }
            if (!found) throw OraError(1843, "ORA-01843: not a valid month");
            p.mo = found;
        } else if (take("MM"))
            p.mo = readNum(2);
        else if (take("MI") || take("NN"))
            p.mi = readNum(2);
        else if (take("DD"))
            p.d = readNum(2);
        else if (take("HH24"))
            p.h = readNum(2);
        else if (take("HH12") || take("HH"))
            p.h = readNum(2);
        else if (take("SSSSS")) {
            int v = readNum(5);
            p.h = v / 3600;
            p.mi = v / 60 % 60;
            p.s = v % 60;
        } else if (take("SS"))
            p.s = readNum(2);
        else if (take("FF")) {
            if (i < fmt.size() && fmt[i] >= '1' && fmt[i] <= '9') ++i;
            int64_t n = 0;
            int digits = 0;
            while (j < text.size() && text[j] >= '0' && text[j] <= '9' && digits < 9) {
                n = n * 10 + (text[j++] - '0');
                ++digits;
            }
            for (; digits < 9; ++digits)
                n *= 10;
            p.nanos = n;
            p.timestamp = true;
        } else if (take("AM") || take("PM") || take("A.M.") || take("P.M.")) {
            skipSpace();
            hasAmPm = true;
            if (startsWithCI(text, j, "PM") || startsWithCI(text, j, "P.M.")) pm = true;
            j += startsWithCI(text, j, "A.M.") || startsWithCI(text, j, "P.M.") ? 4 : 2;
        } else if (take("X")) {
            if (j < text.size() && text[j] == '.') ++j;
        } else if (take("DY") || take("DAY")) {
            while (j < text.size() && std::isalpha(static_cast<unsigned char>(text[j])))
                ++j;
        } else if (take("TZH")) {
            // the zone is read, not kept: a sign and up to two digits
            skipSpace();
            if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
            size_t digits = 0;
            for (; j < text.size() && digits < 2 && text[j] >= '0' && text[j] <= '9'; ++digits)
                ++j;
            if (digits == 0) bad();
        } else if (take("TZM")) {
            readNum(2);
        } else if (take("TZR") || take("TZD")) {
            while (j < text.size() && text[j] != ' ')
                ++j;
        } else {
            char c = fmt[i++];
            if (j < text.size() && (text[j] == c || (!std::isalnum(static_cast<unsigned char>(text[j])) &&
                                                     !std::isalnum(static_cast<unsigned char>(c)))))
                ++j;
            else if (c != ' ')
                bad();
        }
    }
    skipSpace();
    if (j < text.size()) bad();
    if (hasAmPm) {
        if (p.h == 12) p.h = 0;
        if (pm) p.h += 12;
    }
    if (p.mo < 1 || p.mo > 12) throw OraError(1843, "ORA-01843: not a valid month");
    if (p.d < 1 || p.d > monthDays(p.y, p.mo))
        throw OraError(1847, "ORA-01847: day of month must be between 1 and last day of month");
    if (p.h > 23) throw OraError(1850, "ORA-01850: hour must be between 0 and 23");
    if (p.mi > 59) throw OraError(1851, "ORA-01851: minutes must be between 0 and 59");
    if (p.s > 59) throw OraError(1852, "ORA-01852: seconds must be between 0 and 59");
    return p;
}

std::string numberText(double v)
{
    return doubleText(v);
}

double dateDays(const DateParts& p)
{
    return toDays(p);
}

DateParts daysDate(double days)
{
    return fromDays(days);
}

Value columnValueOf(sqlite3_value* v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        return Value::integer(sqlite3_value_int64(v));
    case SQLITE_FLOAT:
        return Value::real(sqlite3_value_double(v));
    case SQLITE_TEXT:
        return Value::text(std::string(reinterpret_cast<const char*>(sqlite3_value_text(v)),
                                       size_t(sqlite3_value_bytes(v))));
    case SQLITE_BLOB: {
        Value out;
        if (storedNumberText(sqlite3_value_blob(v), sqlite3_value_bytes(v), &out.s)) {
            out.kind = Value::Text;
            return out;
        }
        return Value::bytes(
            std::string(static_cast<const char*>(sqlite3_value_blob(v)), size_t(sqlite3_value_bytes(v))));
    }
    default:
        return {};
    }
}

void resultValue(sqlite3_context* ctx, const Value& v)
{
    switch (v.kind) {
    case Value::Integer:
        sqlite3_result_int64(ctx, v.i);
        break;
    case Value::Real:
        sqlite3_result_double(ctx, v.d);
        break;
    case Value::Text:
        sqlite3_result_text(ctx, v.s.data(), int(v.s.size()), SQLITE_TRANSIENT);
        break;
    case Value::Bytes:
        sqlite3_result_blob(ctx, v.s.data(), int(v.s.size()), SQLITE_TRANSIENT);
        break;
    default:
        sqlite3_result_null(ctx);
    }
}

std::string valueText(const Value& v)
{
    switch (v.kind) {
    case Value::Integer:
        return std::to_string(v.i);
    case Value::Real:
        return numberText(v.d);
    case Value::Text:
        return v.s;
    case Value::Bytes: {
        static const char* hex = "0123456789ABCDEF";
        std::string out;
        for (unsigned char c : v.s) {
            out += hex[c >> 4];
            out += hex[c & 15];
        }
        return out;
    }
    default:
        return {};
    }
}

} // namespace zelvar::embedded
