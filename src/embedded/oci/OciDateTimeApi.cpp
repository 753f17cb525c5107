// Datetime and interval descriptors on the client side: texts, comparison, arithmetic,
// time zones, and the parts of intervals. A TIMESTAMP WITH [LOCAL] TIME ZONE keeps its
// local time and its offset ("+hh:mm"); comparison and subtraction go through UTC.

#include "embedded/sql/CivilDate.h"
#include "embedded/EngineInternal.h"
#include "embedded/oci/OciClient.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>

using namespace zelvar::embedded;

// Implements datetime and interval descriptors for the OCI C interface. Entry points resolve their
// descriptors first, then run their body through onError, which checks the remaining handles and
// supplies the error sink. For arithmetic, a datetime becomes a 128-bit nanosecond count and is
// split back into fields afterwards, while an interval is either a month count or days plus
// nanoseconds, as its descriptor type says. These two kinds are never mixed in one operation. Text
// parsing and formatting share the same helpers, and the interval ones are also offered to the
// rest of the engine through intervalValueText and setIntervalText.
struct OCIInterval;

namespace {

constexpr int64_t nanosPerDay = 86400LL * 1000000000LL;

CallError internalError()
{
    return CallError(1891, "ORA-01891: Datetime/Interval internal error");
}

// Gives null for an unknown pointer or a handle of another type, so callers can cast and test in
// one step. The type test must precede the static_cast, which checks nothing itself.
DateTimeHandle* ociDateTimeApiDateTimeOf(const void* p)
{
    Handle* h = findHandle(p, 0);
    if (!h) return nullptr;
    if (h->type != OCI_DTYPE_TIMESTAMP && h->type != OCI_DTYPE_TIMESTAMP_TZ &&
        h->type != OCI_DTYPE_TIMESTAMP_LTZ)
        return nullptr;
    return static_cast<DateTimeHandle*>(h);
}

IntervalHandle* intervalOf(const void* p)
{
    Handle* h = findHandle(p, 0);
    if (!h || (h->type != OCI_DTYPE_INTERVAL_YM && h->type != OCI_DTYPE_INTERVAL_DS)) return nullptr;
    return static_cast<IntervalHandle*>(h);
}

// Minutes east of UTC of a "+hh:mm" offset (0 for none or a region name).
int offsetMinutes(const std::string& tz)
{
    int h = 0, m = 0;
    char sign = '+';
    // Two matched items are enough, so "+5" gives 300 and "-05:30" gives -(5 * 60 + 30) = -330. A
    // region name such as "Europe/Berlin" matches only its first letter and falls through to 0.
    if (std::sscanf(tz.c_str(), " %c%d:%d", &sign, &h, &m) >= 2 && (sign == '+' || sign == '-'))
        return (sign == '-' ? -1 : 1) * (h * 60 + m);
    return 0;
}

std::string offsetText(int minutes)
{
    char buf[16];
    // The sign is printed on its own and the digits come from the absolute value. That way -330
    // becomes "-05:30", and -30 becomes "-00:30" instead of losing its sign in a zero hour.
    const int a = minutes < 0 ? -minutes : minutes;
    std::snprintf(buf, sizeof buf, "%c%02d:%02d", minutes < 0 ? '-' : '+', a / 60, a % 60);
    return buf;
}

// Nanoseconds since 1970-01-01 00:00 of the local time, and of UTC.
__int128 localNanos(const DateTimeHandle& t)
{
    const int64_t day = daysFromCivil(t.year, static_cast<unsigned>(t.month), static_cast<unsigned>(t.day));
    // 64-bit nanoseconds reach only about 292 years either side of 1970, so the day count is
    // widened before the multiplication. Days before 1970 are negative.
    return static_cast<__int128>(day) * nanosPerDay +
           static_cast<__int128>((t.hour * 3600 + t.minute * 60 + t.second)) * 1000000000 + t.fsec;
}

__int128 utcNanos(const DateTimeHandle& t)
{
    // The offset is east of UTC, so it is subtracted: 10:00 at "+02:00" is 08:00 UTC. An empty
    // zone, as in a plain TIMESTAMP, counts as offset 0.
    return localNanos(t) - static_cast<__int128>(offsetMinutes(t.timeZone)) * 60 * 1000000000;
}

// The inverse of localNanos. It leaves timeZone alone, so the caller must set the zone that
// belongs to the new local time.
void setLocalNanos(DateTimeHandle& t, __int128 n)
{
    int64_t day = static_cast<int64_t>(n / nanosPerDay);
    int64_t rest = static_cast<int64_t>(n % nanosPerDay);
    // Division truncates toward zero, but the time of day must not be negative. For n = -1, day 0
    // and rest -1 become day -1 and 86399999999999, which is 1969-12-31 23:59:59.999999999.
    if (rest < 0) {
        rest += nanosPerDay;
        --day;
    }
    civilFromDays(day, t.year, t.month, t.day);
    const int64_t secs = rest / 1000000000;
    t.fsec = static_cast<ub4>(rest % 1000000000);
    t.hour = static_cast<int>(secs / 3600);
    t.minute = static_cast<int>(secs / 60 % 60);
    t.second = static_cast<int>(secs % 60);
    t.initialized = true;
}

int64_t intervalNanos(const IntervalHandle& i)
{
    return i.days * nanosPerDay + i.nanos;
}

// Both parts take the sign of n: minus 25 hours is stored as days -1 and nanos of minus one hour.
// intervalNanos can therefore add them back without any adjustment. The months field is not
// touched.
void setIntervalNanos(IntervalHandle& i, __int128 n)
{
    i.days = static_cast<int64_t>(n / nanosPerDay);
    i.nanos = static_cast<int64_t>(n % nanosPerDay);
}

std::string ociDateTimeApiTextArg(const OraText* p, size_t len)
{
    return p ? std::string(reinterpret_cast<const char*>(p), len) : std::string();
}

sword putText(ErrorSink& sink, const std::string& s, OraText* buf, size_t room, size_t* used)
{
    // The room must include the terminator, while the reported length leaves it out: a text of 19
    // characters needs 20 bytes and reports 19. Nothing is written when the text does not fit.
    if (!buf || room < s.size() + 1)
        return fail(&sink, 1877, "ORA-01877: string is too long for internal buffer");
    std::memcpy(buf, s.data(), s.size() + 1);
    if (used) *used = s.size();
    return OCI_SUCCESS;
}

// Runs f with the error sink of err after checking the environment handle.
template <class F> sword onError(void* hndl, OCIError* err, F&& f)
{
    ErrorHandle* eh = errorOf(err);
    if (!findHandle(hndl, 0) || !eh) return OCI_INVALID_HANDLE;
    return guarded(&eh->errors, [&]() -> sword { return f(eh->errors); });
}

std::string ociDateTimeApiIntervalText(const IntervalHandle& i, ub1 lfprecIn, ub1 fsprec)
{
    char buf[320];
    // The leading precision is a minimum width capped at 9, and 0 means 2. Larger values are
    // printed in full, not cut off.
    const int lfprec = lfprecIn > 9 ? 9 : lfprecIn;
    if (i.yearMonth()) {
        // The absolute value is split so that only one sign is printed: -14 months gives 1 and 2,
        // written "-01-02".
        const int64_t a = i.months < 0 ? -i.months : i.months;
        std::snprintf(buf, sizeof buf, "%c%0*lld-%02lld", i.months < 0 ? '-' : '+', lfprec ? lfprec : 2,
                      static_cast<long long>(a / 12), static_cast<long long>(a % 12));
        return buf;
    }
    // Days and nanoseconds are joined before the sign is taken, so the fields are split from one
    // magnitude. Minus 25 hours prints as "-01 01:00:00", and zero gets a plus sign.
    const int64_t total = intervalNanos(i);
    const bool negative = total < 0;
    const uint64_t a = static_cast<uint64_t>(negative ? -total : total);
    const uint64_t days = a / nanosPerDay, rest = a % nanosPerDay;
    const uint64_t secs = rest / 1000000000, frac = rest % 1000000000;
    std::snprintf(buf, sizeof buf, "%c%0*llu %02llu:%02llu:%02llu", negative ? '-' : '+', lfprec ? lfprec : 2,
                  static_cast<unsigned long long>(days), static_cast<unsigned long long>(secs / 3600),
                  static_cast<unsigned long long>(secs / 60 % 60),
                  static_cast<unsigned long long>(secs % 60));
    std::string out = buf;
    const int digits = fsprec > 9 ? 9 : fsprec;
    if (digits > 0) {
        char f[16];
        std::snprintf(f, sizeof f, ".%09llu", static_cast<unsigned long long>(frac));
        // The fraction is cut, not rounded: .123456789 with precision 6 becomes ".123456". The
        // extra character in the length is the point.
        out += std::string(f).substr(0, 1 + digits);
    }
    return out;
}

// "[+|-]y-m" or "[+|-]d hh:mi:ss[.f]" (the hours part may stand alone: "+05:30" for a zone).
void parseInterval(IntervalHandle& i, const std::string& textIn)
{
    std::string text = textIn;
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.pop_back();
    size_t at = text.find_first_not_of(" \t");
    if (at == std::string::npos) throw CallError(1867, "ORA-01867: the interval is invalid");
    bool negative = false;
    // The sign is taken off here and applied to the finished total, so it covers every field and
    // not just the first.
    if (text[at] == '-' || text[at] == '+') negative = text[at++] == '-';
    const std::string body = text.substr(at);
    if (i.yearMonth()) {
        long long y = 0, m = 0;
        int used = 0;
        // %n stores how many characters were read but is not counted in the return value.
        // Comparing it with the body's length rejects trailing text. "1-6" gives 18 months and
        // "-1-6" gives -18.
        if (std::sscanf(body.c_str(), "%lld-%lld%n", &y, &m, &used) != 2 ||
            static_cast<size_t>(used) != body.size() || m > 11)
            throw CallError(1867, "ORA-01867: the interval is invalid");
        i.months = (negative ? -1 : 1) * (y * 12 + m);
        return;
    }
    long long d = 0, h = 0, mi = 0, s = 0;
    int used = 0;
    int64_t frac = 0;
    if (std::sscanf(body.c_str(), "%lld %lld:%lld:%lld%n", &d, &h, &mi, &s, &used) == 4) {
    } else if (std::sscanf(body.c_str(), "%lld:%lld%n", &h, &mi, &used) == 2) {
        // The first sscanf already stored 5 in d when it tried "05:30" and stopped at the colon,
        // so the day must be cleared before the hours-and-minutes reading is used.
        d = 0;
        s = 0;
    } else {
        throw CallError(1867, "ORA-01867: the interval is invalid");
    }
    size_t k = static_cast<size_t>(used);
    if (k < body.size() && body[k] == '.') {
        // The first digit is worth 100000000 ns and each next one a tenth of that, so ".25" gives
        // 200000000 + 50000000. After nine digits the scale is 0, and further digits are read but
        // add nothing.
        int64_t scale = 100000000;
        for (++k; k < body.size() && std::isdigit(static_cast<unsigned char>(body[k])); ++k, scale /= 10)
            frac += (body[k] - '0') * scale;
    }
    // Anything left after the fraction makes the text invalid. The day count has no upper limit
    // here, while hours, minutes and seconds must stay in their clock ranges.
    if (k != body.size() || h > 23 || mi > 59 || s > 59)
        throw CallError(1867, "ORA-01867: the interval is invalid");
    const __int128 n =
        static_cast<__int128>(d) * nanosPerDay + ((h * 3600 + mi * 60 + s) * 1000000000LL) + frac;
    setIntervalNanos(i, negative ? -n : n);
}

} // namespace

namespace zelvar::embedded {

// Uses the widest settings, nine leading digits and nine fraction digits, so no nanoseconds are
// lost. The result can be read back by setIntervalText, for example "+000000001
// 00:00:00.000000000" for one day.
std::string intervalValueText(const IntervalHandle& i)
{
    return ::ociDateTimeApiIntervalText(i, 9, 9);
}

// The interval's own type selects the expected form. There is no onError around this call, so a
// CallError for invalid text reaches the caller as an exception.
void setIntervalText(IntervalHandle& i, const std::string& text)
{
    ::parseInterval(i, text);
}

} // namespace zelvar::embedded

extern "C" {

// ---- datetimes ----------------------------------------------------------------------------------
ZELVAR_OCI_EXPORT sword OCIDateTimeAssign(void* hndl, OCIError* err, const OCIDateTime* from, OCIDateTime* to)
{
    DateTimeHandle* a = ociDateTimeApiDateTimeOf(from);
    DateTimeHandle* b = ociDateTimeApiDateTimeOf(to);
    if (!a || !b) return OCI_INVALID_HANDLE;
    return onError(hndl, err, [&](ErrorSink&) -> sword {
        if (!a->initialized) throw internalError();
        // The target keeps its own type, which decides about the zone. The clock fields are copied
        // without any shift, so 10:00 at "+02:00" becomes 10:00 in a plain TIMESTAMP, and a plain
        // source gets "+00:00" in a zoned target.
        const ub4 type = b->type;
        b->year = a->year;
        b->month = a->month;
        b->day = a->day;
        b->hour = a->hour;
        b->minute = a->minute;
        b->second = a->second;
        b->fsec = a->fsec;
        b->timeZone = type == OCI_DTYPE_TIMESTAMP ? std::string()
                      : a->timeZone.empty()       ? "+00:00"
                                                  : a->timeZone;
        b->initialized = true;
        return OCI_SUCCESS;
    });
}

ZELVAR_OCI_EXPORT sword OCIDateTimeConvert(void* hndl, OCIError* err, OCIDateTime* in, OCIDateTime* out)
{
    // Conversion needs no further work, since the assignment already adapts the zone to the
    // target's type.
    return OCIDateTimeAssign(hndl, err, in, out);
}

// Reports findings as bits in *valid and still returns OCI_SUCCESS, so the caller must look at the
// bits. An uninitialized descriptor is a finding here, not an error as in the other calls. Bits
// add up: month 13 with hour 24 gives 0x4 | 0x40 = 0x44.
ZELVAR_OCI_EXPORT sword OCIDateTimeCheck(void* hndl, OCIError* err, const OCIDateTime* date, ub4* valid)
{
    DateTimeHandle* t = ociDateTimeApiDateTimeOf(date);
    if (!t || !valid) return OCI_INVALID_HANDLE;
    return onError(hndl, err, [&](ErrorSink&) -> sword {
        static const int days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        ub4 v = 0;
        if (!t->initialized) v |= 0x1;
        if (t->month < 1 || t->month > 12)
            v |= 0x4;
        else if (t->day < 1 || t->day > days[t->month - 1] ||
                 (t->month == 2 && t->day == 29 && !leapYear(t->year)))
            v |= 0x1;
        if (t->year == 0 || t->year < -4712 || t->year > 9999) v |= 0x10;
        if (t->hour > 23) v |= 0x40;
        if (t->minute > 59) v |= 0x100;
        if (t->second > 59) v |= 0x400;
        *valid = v;
        return OCI_SUCCESS;
    });
}

ZELVAR_OCI_EXPORT sword OCIDateTimeCompare(void* hndl, OCIError* err, const OCIDateTime* d1,
                                           const OCIDateTime* d2, sword* result)
{
    DateTimeHandle* a = ociDateTimeApiDateTimeOf(d1);
    DateTimeHandle* b = ociDateTimeApiDateTimeOf(d2);
    if (!a || !b || !result) return OCI_INVALID_HANDLE;
    return onError(hndl, err, [&](ErrorSink&) -> sword {
        if (!a->initialized || !b->initialized) throw internalError();
        // Comparing in UTC makes 12:00 at "+02:00" equal to 10:00 at "+00:00", although the fields
        // differ.
        const __int128 x = utcNanos(*a), y = utcNanos(*b);
        *result = x < y ? -1 : x > y ? 1 : 0;
        return OCI_SUCCESS;
    });
}

// Texts as "YYYY-MM-DD HH24:MI:SS[.FF] [TZH:TZM]"; a format goes through the server's date formats.
ZELVAR_OCI_EXPORT sword OCIDateTimeFromText(void* hndl, OCIError* err, const OraText* dateStr,
                                            size_t dstrLength, const OraText* fmt, ub1 fmtLength,
                                            const OraText*, size_t, OCIDateTime* datetime)
{
    DateTimeHandle* t = ociDateTimeApiDateTimeOf(datetime);
    if (!t || !dateStr) return OCI_INVALID_HANDLE;
    return onError(hndl, err, [&](ErrorSink&) -> sword {
        std::string text = ociDateTimeApiTextArg(dateStr, dstrLength);
        std::string zone;
        // a trailing offset belongs to the time zone
        if (size_t sp = text.find_last_of(' ');
            sp != std::string::npos && sp + 1 < text.size() && (text[sp + 1] == '+' || text[sp + 1] == '-')) {
            // The last space counts only if a sign follows it. "2024-05-01 10:00:00 +02:00" is
            // split before the offset, while without an offset the last space precedes a digit and
            // the text stays whole. The split happens before the format is applied, so the format
            // must not describe the offset.
            zone = text.substr(sp + 1);
            text.resize(sp);
        }
        if (fmt && fmtLength) {
            // Formatted input is first rewritten in the standard form so that both paths end in
            // the same setDateTime call. The fraction is appended only when it is not zero.
            DateParts p = parseDate(text, ociDateTimeApiTextArg(fmt, fmtLength));
            text = dateText(p);
            char frac[16];
            std::snprintf(frac, sizeof frac, ".%09lld", static_cast<long long>(p.nanos));
            if (p.nanos) text += frac;
        }
        setDateTime(*t, Value::text(text));
        // Passing the offset through minutes and back normalizes it, so "+5:30" is stored as
        // "+05:30". For a plain TIMESTAMP the offset was cut from the text and is not stored here.
        if (t->type != OCI_DTYPE_TIMESTAMP)
            t->timeZone = zone.empty() ? "+00:00" : offsetText(offsetMinutes(zone));
        return OCI_SUCCESS;
    });
}

ZELVAR_OCI_EXPORT sword OCIDateTimeToText(void* hndl, OCIError* err, const OCIDateTime* date,
                                          const OraText* fmt, ub1 fmtLength, ub1 fsprec, const OraText*,
                                          size_t, ub4* bufSize, OraText* buf)
{
    DateTimeHandle* t = ociDateTimeApiDateTimeOf(date);
    if (!t || !bufSize) return OCI_INVALID_HANDLE;
    return onError(hndl, err, [&](ErrorSink& sink) -> sword {
        if (!t->initialized) throw internalError();
        std::string out;
        // With a format, fsprec is not consulted and the zone is not handed to formatDate. Without
        // one, the fraction is cut to fsprec digits and zoned types get their offset appended.
        if (fmt && fmtLength) {
            DateParts p;
            p.y = t->year;
            p.mo = t->month;
            p.d = t->day;
            p.h = t->hour;
            p.mi = t->minute;
            p.s = t->second;
            p.nanos = t->fsec;
            p.timestamp = true;
            out = formatDate(p, ociDateTimeApiTextArg(fmt, fmtLength));
        } else {
            char b[64];
            std::snprintf(b, sizeof b, "%04d-%02d-%02d %02d:%02d:%02d", t->year, t->month, t->day, t->hour,
                          t->minute, t->second);
            out = b;
            const int digits = fsprec > 9 ? 9 : fsprec;
            if (digits > 0) {
                std::snprintf(b, sizeof b, ".%09u", t->fsec);
                out += std::string(b).substr(0, 1 + digits);
            }
            if (t->type != OCI_DTYPE_TIMESTAMP) out += " " + (t->timeZone.empty() ? "+00:00" : t->timeZone);
        }
        size_t used = 0;
        // *bufSize is the room on entry and the length without terminator on success. On failure
        // it keeps the caller's value.
        sword rc = putText(sink, out, buf, *bufSize, &used);
        if (rc == OCI_SUCCESS) *bufSize = static_cast<ub4>(used);
        return rc;
    });
}

ZELVAR_OCI_EXPORT sword OCIDateTimeGetTimeZoneOffset(void* hndl, OCIError* err, const OCIDateTime* datetime,
                                                     sb1* hour, sb1* minute)
{
    DateTimeHandle* t = ociDateTimeApiDateTimeOf(datetime);
    if (!t) return OCI_INVALID_HANDLE;
    return onError(hndl, err, [&](ErrorSink&) -> sword {
        if (!t->initialized) throw internalError();
        if (t->type == OCI_DTYPE_TIMESTAMP)
            throw CallError(1878, "ORA-01878: specified field not found in datetime or interval");
        // Both parts carry the sign of the offset: "-05:30" is -330 minutes, giving hour -5 and
        // minute -30.
        const int m = offsetMinutes(t->timeZone);
        if (hour) *hour = static_cast<sb1>(m / 60);
        if (minute) *minute = static_cast<sb1>(m % 60);
        return OCI_SUCCESS;
    });
}

ZELVAR_OCI_EXPORT sword OCIDateTimeGetTimeZoneName(void* hndl, OCIError* err, const OCIDateTime* datetime,
                                                   ub1* buf, ub4* buflen)
{
    DateTimeHandle* t = ociDateTimeApiDateTimeOf(datetime);
    if (!t || !buflen) return OCI_INVALID_HANDLE;
    return onError(hndl, err, [&](ErrorSink& sink) -> sword {
        if (!t->initialized) throw internalError();
        if (t->type == OCI_DTYPE_TIMESTAMP)
            throw CallError(1878, "ORA-01878: specified field not found in datetime or interval");
        size_t used = 0;
        // The name is the stored zone text, with "+00:00" standing in for an empty one. *buflen is
        // the room on entry and the length on success.
        sword rc = putText(sink, t->timeZone.empty() ? "+00:00" : t->timeZone, buf, *buflen, &used);
        if (rc == OCI_SUCCESS) *buflen = static_cast<ub4>(used);
        return rc;
    });
}

ZELVAR_OCI_EXPORT sword OCIDateTimeSysTimeStamp(void* hndl, OCIError* err, OCIDateTime* sysDate)
{
    DateTimeHandle* t = ociDateTimeApiDateTimeOf(sysDate);
    if (!t) return OCI_INVALID_HANDLE;
    return onError(hndl, err, [&](ErrorSink&) -> sword {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        std::tm local{};
        localtime_r(&now.tv_sec, &local);
        t->year = local.tm_year + 1900;
        t->month = local.tm_mon + 1;
        t->day = local.tm_mday;
        t->hour = local.tm_hour;
        t->minute = local.tm_min;
        t->second = local.tm_sec;
        // Integer division drops the digits below a microsecond, so 123456789 becomes 123456000.
        t->fsec = static_cast<ub4>(now.tv_nsec / 1000 * 1000);
        t->timeZone = t->type == OCI_DTYPE_TIMESTAMP ? std::string()
                                                     : offsetText(static_cast<int>(local.tm_gmtoff / 60));
        t->initialized = true;
        return OCI_SUCCESS;
    });
}

ZELVAR_OCI_EXPORT sword OCIDateTimeSubtract(void* hndl, OCIError* err, OCIDateTime* d1, OCIDateTime* d2,
                                            OCIInterval* result)
{
    DateTimeHandle* a = ociDateTimeApiDateTimeOf(d1);
    DateTimeHandle* b = ociDateTimeApiDateTimeOf(d2);
    IntervalHandle* r = intervalOf(result);
    if (!a || !b || !r) return OCI_INVALID_HANDLE;
    return onError(hndl, err, [&](ErrorSink&) -> sword {
        if (!a->initialized || !b->initialized || r->yearMonth()) throw internalError();
        // The difference is taken in UTC and is negative when d1 is the earlier one. A year-month
        // result is refused above because a span of nanoseconds has no fixed length in months.
        setIntervalNanos(*r, utcNanos(*a) - utcNanos(*b));
        return OCI_SUCCESS;
    });
}

// Shared by the add and subtract entry points, with sign 1 or -1. Both branches work on the local
// time and keep the source's offset, and out may be the same descriptor as the input.
static sword addInterval(void* hndl, OCIError* err, OCIDateTime* datetime, OCIInterval* inter,
                         OCIDateTime* out, int sign)
{
    DateTimeHandle* t = ociDateTimeApiDateTimeOf(datetime);
    IntervalHandle* i = intervalOf(inter);
    DateTimeHandle* o = ociDateTimeApiDateTimeOf(out);
    if (!t || !i || !o) return OCI_INVALID_HANDLE;
    return onError(hndl, err, [&](ErrorSink&) -> sword {
        if (!t->initialized) throw internalError();
        const std::string zone = t->timeZone;
        if (i->yearMonth()) {
            // Months are counted from year 0 with January as 0. January 2024 plus 13 months is
            // 24288 + 13 = 24301, which gives year 2025 and remainder 1, so February.
            int64_t m = static_cast<int64_t>(t->year) * 12 + (t->month - 1) + sign * i->months;
            // Negative counts need rounding down, not toward zero: m = -1 gives (-1 - 11) / 12 =
            // -1, and the next line then yields month 12. Plain division would give month 0.
            int y = static_cast<int>(m >= 0 ? m / 12 : (m - 11) / 12);
            int mo = static_cast<int>(m - static_cast<int64_t>(y) * 12) + 1;
            static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
            const int last = days[mo - 1] + (mo == 2 && leapYear(y) ? 1 : 0);
            // The day is not moved to the end of the month: 31 January plus one month fails, as
            // does 29 February 2024 plus twelve. The test comes before any write to the output.
            if (t->day > last) throw CallError(1839, "ORA-01839: date not valid for month specified");
            o->year = y;
            o->month = mo;
            o->day = t->day;
            o->hour = t->hour;
            o->minute = t->minute;
            o->second = t->second;
            o->fsec = t->fsec;
            o->initialized = true;
        } else {
            setLocalNanos(*o, localNanos(*t) + sign * static_cast<__int128>(intervalNanos(*i)));
        }
        o->timeZone = o->type == OCI_DTYPE_TIMESTAMP ? std::string() : zone.empty() ? "+00:00" : zone;
        return OCI_SUCCESS;
    });
}

ZELVAR_OCI_EXPORT sword OCIDateTimeIntervalAdd(void* hndl, OCIError* err, OCIDateTime* datetime,
                                               OCIInterval* inter, OCIDateTime* outdatetime)
{
    return addInterval(hndl, err, datetime, inter, outdatetime, 1);
}

ZELVAR_OCI_EXPORT sword OCIDateTimeIntervalSub(void* hndl, OCIError* err, OCIDateTime* datetime,
                                               OCIInterval* inter, OCIDateTime* outdatetime)
{
    return addInterval(hndl, err, datetime, inter, outdatetime, -1);
}

// ---- intervals ----------------------------------------------------------------------------------
ZELVAR_OCI_EXPORT sword OCIIntervalAssign(void* hndl, OCIError* err, const OCIInterval* in, OCIInterval* out)
{
    IntervalHandle* a = intervalOf(in);
    IntervalHandle* b = intervalOf(out);
    if (!a || !b) return OCI_INVALID_HANDLE;
    return onError(hndl, err, [&](ErrorSink&) -> sword {
        // The target's descriptor type is fixed, so the kinds must match; a month count has no
        // equivalent in days. With equal kinds all fields can be copied without a case
        // distinction.
        if (a->yearMonth() != b->yearMonth())
            throw CallError(1870, "ORA-01870: the intervals or datetimes are not mutually comparable");
        b->months = a->months;
        b->days = a->days;
        b->nanos = a->nanos;
        return OCI_SUCCESS;
    });
}

ZELVAR_OCI_EXPORT sword OCIIntervalCheck(void* hndl, OCIError* err, const OCIInterval* interval, ub4* valid)
{
    IntervalHandle* i = intervalOf(interval);
    if (!i || !valid) return OCI_INVALID_HANDLE;
    return onError(hndl, err, [&](ErrorSink&) -> sword {
        *valid = 0;
        return OCI_SUCCESS;
    });
}

ZELVAR_OCI_EXPORT sword OCIIntervalCompare(void* hndl, OCIError* err, OCIInterval* i1, OCIInterval* i2,
                                           sword* result)
{
    IntervalHandle* a = intervalOf(i1);
    IntervalHandle* b = intervalOf(i2);
    if (!a || !b || !result) return OCI_INVALID_HANDLE;
    return onError(hndl, err, [&](ErrorSink&) -> sword {
        if (a->yearMonth() != b->yearMonth())
            throw CallError(1870, "ORA-01870: the intervals or datetimes are not mutually comparable");
        // Each kind is reduced to a single number, months or nanoseconds, so one comparison serves
        // both. Mixed kinds have been rejected above.
        const int64_t x = a->yearMonth() ? a->months : intervalNanos(*a);
        const int64_t y = b->yearMonth() ? b->months : intervalNanos(*b);
        *result = x < y ? -1 : x > y ? 1 : 0;
        return OCI_SUCCESS;
    });
}

// Shared by interval addition and subtraction. All three descriptors must be of the same kind.
// Each result is calculated before it is stored, so out may also be one of the operands.
static sword combine(void* hndl, OCIError* err, OCIInterval* i1, OCIInterval* i2, OCIInterval* out, int sign)
{
    IntervalHandle* a = intervalOf(i1);
    IntervalHandle* b = intervalOf(i2);
    IntervalHandle* r = intervalOf(out);
    if (!a || !b || !r) return OCI_INVALID_HANDLE;
    return onError(hndl, err, [&](ErrorSink&) -> sword {
        if (a->yearMonth() != b->yearMonth() || a->yearMonth() != r->yearMonth())
            throw CallError(1870, "ORA-01870: the intervals or datetimes are not mutually comparable");
        if (a->yearMonth())
            r->months = a->months + sign * b->months;
        else
            setIntervalNanos(*r, static_cast<__int128>(intervalNanos(*a)) + sign * intervalNanos(*b));
        return OCI_SUCCESS;
    });
}

ZELVAR_OCI_EXPORT sword OCIIntervalAdd(void* hndl, OCIError* err, OCIInterval* addend1, OCIInterval* addend2,
                                       OCIInterval* result)
{
    return combine(hndl, err, addend1, addend2, result, 1);
}

ZELVAR_OCI_EXPORT sword OCIIntervalSubtract(void* hndl, OCIError* err, OCIInterval* minuend,
                                            OCIInterval* subtrahend, OCIInterval* result)
{
    return combine(hndl, err, minuend, subtrahend, result, -1);
}

ZELVAR_OCI_EXPORT sword OCIIntervalFromText(void* hndl, OCIError* err, const OraText* inpstring,
                                            size_t strLen, OCIInterval* result)
{
    IntervalHandle* i = intervalOf(result);
    if (!i || !inpstring) return OCI_INVALID_HANDLE;
    return onError(hndl, err, [&](ErrorSink&) -> sword {
        // The result descriptor's type selects the grammar, so "1-6" is accepted only for a
        // year-month interval.
        parseInterval(*i, ociDateTimeApiTextArg(inpstring, strLen));
        return OCI_SUCCESS;
    });
}

// The offset of a time zone ("+05:30") as a DAY TO SECOND interval.
ZELVAR_OCI_EXPORT sword OCIIntervalFromTZ(void* hndl, OCIError* err, const OraText* inpstring, size_t strLen,
                                          OCIInterval* result)
{
    IntervalHandle* i = intervalOf(result);
    if (!i || !inpstring) return OCI_INVALID_HANDLE;
    return onError(hndl, err, [&](ErrorSink&) -> sword {
        if (i->yearMonth()) throw internalError();
        const std::string zone = ociDateTimeApiTextArg(inpstring, strLen);
        // The sign is required because offsetMinutes would turn a region name into 0 without
        // complaint. With it, "-05:30" becomes minus 19800 seconds.
        if (zone.empty() || (zone[0] != '+' && zone[0] != '-'))
            throw CallError(1882, "ORA-01882: timezone region not found");
        setIntervalNanos(*i, static_cast<__int128>(offsetMinutes(zone)) * 60 * 1000000000);
        return OCI_SUCCESS;
    });
}

ZELVAR_OCI_EXPORT sword OCIIntervalToText(void* hndl, OCIError* err, const OCIInterval* interval, ub1 lfprec,
                                          ub1 fsprec, OraText* buffer, size_t buflen, size_t* resultlen)
{
    IntervalHandle* i = intervalOf(interval);
    if (!i) return OCI_INVALID_HANDLE;
    return onError(hndl, err, [&](ErrorSink& sink) -> sword {
        // resultlen may be null. The text is built completely before the room is checked, so a
        // short buffer gets an error and no partial text.
        return putText(sink, ociDateTimeApiIntervalText(*i, lfprec, fsprec), buffer, buflen, resultlen);
    });
}

ZELVAR_OCI_EXPORT sword OCIIntervalGetDaySecond(void* hndl, OCIError* err, sb4* dy, sb4* hr, sb4* mm, sb4* ss,
                                                sb4* fsec, const OCIInterval* interval)
{
    IntervalHandle* i = intervalOf(interval);
    if (!i) return OCI_INVALID_HANDLE;
    return onError(hndl, err, [&](ErrorSink&) -> sword {
        if (i->yearMonth()) throw internalError();
        const int64_t total = intervalNanos(*i);
        // Division truncates toward zero, so all returned parts share the interval's sign: minus
        // 25 hours comes back as day -1 and hour -1.
        const int64_t days = total / nanosPerDay, rest = total % nanosPerDay;
        const int64_t secs = rest / 1000000000;
        if (dy) *dy = static_cast<sb4>(days);
        if (hr) *hr = static_cast<sb4>(secs / 3600);
        if (mm) *mm = static_cast<sb4>(secs / 60 % 60);
        if (ss) *ss = static_cast<sb4>(secs % 60);
        if (fsec) *fsec = static_cast<sb4>(rest % 1000000000);
        return OCI_SUCCESS;
    });
}

ZELVAR_OCI_EXPORT sword OCIIntervalSetDaySecond(void* hndl, OCIError* err, sb4 dy, sb4 hr, sb4 mm, sb4 ss,
                                                sb4 fsec, OCIInterval* result)
{
    IntervalHandle* i = intervalOf(result);
    if (!i) return OCI_INVALID_HANDLE;
    return onError(hndl, err, [&](ErrorSink&) -> sword {
        if (i->yearMonth()) throw internalError();
        // The parts are summed instead of being checked against clock ranges, so 25 hours becomes
        // one day and one hour, and day 1 with hour -1 becomes 23 hours. Widening before the
        // multiplications avoids 32-bit overflow.
        setIntervalNanos(*i, static_cast<__int128>(dy) * nanosPerDay +
                                 (static_cast<int64_t>(hr) * 3600 + static_cast<int64_t>(mm) * 60 + ss) *
                                     1000000000LL +
                                 fsec);
        return OCI_SUCCESS;
    });
}

ZELVAR_OCI_EXPORT sword OCIIntervalGetYearMonth(void* hndl, OCIError* err, sb4* yr, sb4* mnth,
                                                const OCIInterval* interval)
{
    IntervalHandle* i = intervalOf(interval);
    if (!i) return OCI_INVALID_HANDLE;
    return onError(hndl, err, [&](ErrorSink&) -> sword {
        if (!i->yearMonth()) throw internalError();
        // Both parts carry the sign: -14 months gives year -1 and month -2.
        if (yr) *yr = static_cast<sb4>(i->months / 12);
        if (mnth) *mnth = static_cast<sb4>(i->months % 12);
        return OCI_SUCCESS;
    });
}

ZELVAR_OCI_EXPORT sword OCIIntervalSetYearMonth(void* hndl, OCIError* err, sb4 yr, sb4 mnth,
                                                OCIInterval* result)
{
    IntervalHandle* i = intervalOf(result);
    if (!i) return OCI_INVALID_HANDLE;
    return onError(hndl, err, [&](ErrorSink&) -> sword {
        if (!i->yearMonth()) throw internalError();
        // The month argument may exceed 11, since only the total is kept: year 1 with month 14 is
        // 26 months and reads back as 2 and 2.
        i->months = static_cast<int64_t>(yr) * 12 + mnth;
        return OCI_SUCCESS;
    });
}

} // extern "C"
