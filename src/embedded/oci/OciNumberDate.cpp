// The client-side number and date helpers (OCINumber*, OCIDate*). They work on
// the caller's values alone; errors go on the error handle when one is given.
// NUMBER conversions run on decimal digit text, so 38 significant digits come
// through exactly.

#include "embedded/sql/CivilDate.h"
#include "embedded/EngineInternal.h"
#include "embedded/oci/OciClient.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <ctime>

using namespace zelvar::embedded;

namespace {

// Gives a null sink when errorOf finds no error handle. The functions that run their work inside
// guarded pass that null on as it is, so a missing handle does not by itself stop a call.
ErrorSink* ociNumberDateSinkOf(OCIError* err)
{
    auto* eh = errorOf(err);
    return eh ? &eh->errors : nullptr;
}

CallError overflowError()
{
    return CallError(22053, "ORA-22053: overflow error");
}

CallError ociNumberDateInvalidNumber()
{
    return CallError(22062, "ORA-22062: invalid input string");
}

// ---- NUMBER ------------------------------------------------------------------------------
// The decimal text ("-123.45", "0") of a client NUMBER.
std::string decimalOf(const OCINumber* n)
{
    // The first byte holds the count of bytes in use after it, so 1 to 21 is the valid range
    // within the 22-byte NUMBER. A zeroed struct has length 0 and is refused here rather than read
    // as 0.
    const ub1 len = n->OCINumberPart[0];
    if (len == 0 || len > 21)
        throw CallError(22060, "ORA-22060: argument [1] is an invalid or uninitialized number");
    return numberToText(n->OCINumberPart + 1, len);
}

void storeDecimal(const std::string& text, OCINumber* n)
{
    // The conversion goes into a local array first, so the caller's NUMBER keeps its old value
    // when textToNumber throws.
    unsigned char bytes[22] = {};
    size_t used = 0;
    try {
        used = textToNumber(text, bytes);
    } catch (const CallError& e) {
        // Error 1722 from textToNumber is reported under the client-side number code 22062; other
        // errors go on unchanged.
        if (e.code == 1722) throw ociNumberDateInvalidNumber();
        throw;
    }
    // The whole struct is cleared before the copy so that bytes behind the used ones are zero and
    // not left over from a longer number.
    std::memset(n->OCINumberPart, 0, sizeof n->OCINumberPart);
    n->OCINumberPart[0] = static_cast<ub1>(used);
    std::memcpy(n->OCINumberPart + 1, bytes, used);
}

// A number taken apart into sign and digit strings, so that rounding and formatting work digit by
// digit without passing through a binary float.
struct Decimal {
    bool negative = false;
    std::string intDigits = "0"; // no leading zeros (except a lone 0)
    std::string fracDigits;      // no trailing zeros
};

// Expects the plain form decimalOf returns: an optional minus, digits, and at most one point. It
// strips no zeros itself, so the rules on the Decimal fields hold only as far as the text already
// keeps them. ".5" becomes intDigits "0" and fracDigits "5".
Decimal splitDecimal(const std::string& text)
{
    Decimal d;
    std::string t = text;
    if (!t.empty() && t[0] == '-') {
        d.negative = true;
        t.erase(0, 1);
    }
    size_t dot = t.find('.');
    d.intDigits = dot == std::string::npos ? t : t.substr(0, dot);
    d.fracDigits = dot == std::string::npos ? "" : t.substr(dot + 1);
    if (d.intDigits.empty()) d.intDigits = "0";
    return d;
}

// Adds one unit at the last digit of a digit string; true when it carries out of the front.
bool incrementDigits(std::string& digits)
{
    // Runs from the last digit to the front: each 9 turns to 0 and carries on, the first other
    // digit absorbs the carry. "199" becomes "200" and returns false; "99" becomes "00" and
    // returns true, leaving the caller to put the 1 in front.
    for (size_t k = digits.size(); k-- > 0;) {
        if (digits[k] == '9') {
            digits[k] = '0';
        } else {
            ++digits[k];
            return false;
        }
    }
    return true;
}

// Rounds half away from zero to `places` fraction digits.
void roundDecimal(Decimal& d, size_t places)
{
    if (d.fracDigits.size() <= places) return;
    // Only the first dropped digit decides. It must be read before the resize cuts it off.
    const bool up = d.fracDigits[places] >= '5';
    d.fracDigits.resize(places);
    if (up) {
        // Both parts are joined so that a carry can pass from the fraction into the integer
        // digits. With 99.96 at one place, "99" and "9" give "999", which becomes "000" with a
        // carry and then "1000".
        std::string all = d.intDigits + d.fracDigits;
        if (incrementDigits(all)) all.insert(all.begin(), '1');
        // The split counts from the right because a carry may have made the integer part one digit
        // longer: "1000" with one place gives "100" and "0".
        d.intDigits = all.substr(0, all.size() - places);
        d.fracDigits = all.substr(all.size() - places);
    }
    // Rounding can leave zeros at the end, as in the "0" of 100.0; they go, to keep the rule that
    // fracDigits has no trailing zeros.
    while (!d.fracDigits.empty() && d.fracDigits.back() == '0')
        d.fracDigits.pop_back();
    // A small negative that rounds to nothing loses its sign, so -0.4 at 0 places is 0 and not -0.
    // OCINumberToInt depends on this when it refuses negatives for unsigned results.
    if (d.intDigits == "0" && d.fracDigits.empty()) d.negative = false;
}

// Text by a number format model: TM/TM9 (shortest form), or 9/0/D/./G/,/FM/S/MI models.
std::string formatNumber(const std::string& decimal, std::string fmt)
{
    // The model is folded to upper case once, so that the tests below need to know only one
    // spelling of TM, FM, S, MI, D and G.
    for (char& c : fmt)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    Decimal d = splitDecimal(decimal);
    if (fmt.empty() || fmt.rfind("TM", 0) == 0) {
        std::string out = d.negative ? "-" : "";
        // The lone integer zero is left out when a fraction follows: 0.5 is written ".5", while
        // zero itself stays "0".
        if (d.intDigits != "0" || d.fracDigits.empty()) out += d.intDigits;
        if (!d.fracDigits.empty()) out += "." + d.fracDigits;
        if (out.size() <= 64) return out;
        // past 64 characters the text minimum form is scientific: 1.2345E+125
        std::string all = d.intDigits + d.fracDigits;
        // The index of the first nonzero digit in the joined string gives the exponent. For digits
        // like 0.00123 the string is "000123", lead is 3 and the exponent is 1 - 1 - 3 = -3,
        // giving 1.23E-3. Zero never gets here, as its text is short and has already been
        // returned.
        const size_t lead = all.find_first_not_of('0');
        const long exponent = static_cast<long>(d.intDigits.size()) - 1 - static_cast<long>(lead);
        std::string mantissa = all.substr(lead);
        while (mantissa.size() > 1 && mantissa.back() == '0')
            mantissa.pop_back();
        out = d.negative ? "-" : "";
        out += mantissa.substr(0, 1);
        if (mantissa.size() > 1) out += "." + mantissa.substr(1);
        out += exponent < 0 ? "E-" : "E+";
        out += std::to_string(exponent < 0 ? -exponent : exponent);
        return out;
    }
    bool fm = false, leadingSign = false, trailingMinus = false;
    // Prefixes and the suffix are cut off in a fixed order, FM, then S, then MI, before the model
    // is searched for its point. What remains must be digit positions and separators, so an FM
    // placed after an S fails the check below.
    if (fmt.rfind("FM", 0) == 0) {
        fm = true;
        fmt.erase(0, 2);
    }
    if (!fmt.empty() && fmt.front() == 'S') {
        leadingSign = true;
        fmt.erase(0, 1);
    }
    if (fmt.size() >= 2 && fmt.compare(fmt.size() - 2, 2, "MI") == 0) {
        trailingMinus = true;
        fmt.resize(fmt.size() - 2);
    }
    // The first point or D splits the model. A second one stays in the fraction part and is
    // refused as invalid format text.
    size_t point = fmt.find_first_of(".D");
    std::string intModel = point == std::string::npos ? fmt : fmt.substr(0, point);
    std::string fracModel = point == std::string::npos ? "" : fmt.substr(point + 1);
    for (char c : intModel + fracModel)
        if (c != '9' && c != '0' && c != ',' && c != 'G')
            throw CallError(22061, "ORA-22061: invalid format text [" + fmt + "]");
    // Rounding comes before the digits are counted, since it can add an integer digit. 9.96 under
    // the model 9.9 becomes 10, which no longer fits the single integer position and returns
    // "####".
    roundDecimal(d, fracModel.size());
    // zeroFrom is the digit position, not counting separators, of the leftmost 0 in the integer
    // model. From there on, positions without a digit of their own are written as 0.
    size_t intPositions = 0, zeroFrom = std::string::npos;
    for (size_t k = 0; k < intModel.size(); ++k) {
        if (intModel[k] == '9' || intModel[k] == '0') {
            if (intModel[k] == '0' && zeroFrom == std::string::npos) zeroFrom = intPositions;
            ++intPositions;
        }
    }
    // A zero integer part counts as no digits at all, so that 0 positions in the model alone
    // decide whether zeros stand before the point.
    std::string digits = d.intDigits == "0" ? "" : d.intDigits;
    // One place for the sign, the integer model with its separators, and the point with the
    // fraction places. A number with too many integer digits fills this width with # instead of
    // being cut short.
    const size_t width = 1 + intModel.size() + (point == std::string::npos ? 0 : 1 + fracModel.size());
    if (digits.size() > intPositions) return std::string(width, '#');
    // integer part: digits right-aligned in the model, zeros where a 0 position forces them
    std::string intOut;
    size_t pos = 0; // digit position from the left
    // The first model position that receives a real digit. With 42 under 0999 there are 4
    // positions and 2 digits, so positions 0 and 1 are filled by the zero rule and the digits
    // begin at 2, giving "0042".
    const size_t firstDigit = intPositions - digits.size();
    bool started = false;
    for (char m : intModel) {
        // A separator shows only once a digit has been written. Before that it becomes a blank to
        // keep the columns aligned, or nothing under FM. It does not advance pos, which counts
        // digit positions only.
        if (m == ',' || m == 'G') {
            if (started)
                intOut += ',';
            else if (!fm)
                intOut += ' ';
            continue;
        }
        if (pos >= firstDigit) {
            intOut += digits[pos - firstDigit];
            started = true;
        } else if (zeroFrom != std::string::npos && pos >= zeroFrom) {
            intOut += '0';
            started = true;
        } else if (!fm) {
            intOut += ' ';
        }
        ++pos;
    }
    // Oracle writes "0" for a zero integer part only when the model has no fraction
    if (!started && fracModel.empty()) intOut += '0';
    std::string fracOut;
    if (point != std::string::npos) {
        std::string f = d.fracDigits;
        // The fraction has lost its trailing zeros, so under FM it is padded only as far as the
        // last 0 of the model. A fraction of "5" stays "5" under 99 and becomes "50" under 90;
        // without FM it is padded to the full model.
        if (fm) {
            // FM keeps the digits up to the last 0 position
            size_t minimum = fracModel.find_last_of('0');
            minimum = minimum == std::string::npos ? 0 : minimum + 1;
            if (f.size() < minimum) f.resize(minimum, '0');
        } else {
            f.resize(fracModel.size(), '0');
        }
        fracOut = "." + f;
    }
    std::string sign;
    // S writes a sign for positive numbers too. Without S or MI a positive number gets a blank in
    // the place of the minus, which FM drops.
    if (leadingSign)
        sign = d.negative ? "-" : "+";
    else if (!trailingMinus)
        sign = d.negative ? "-" : (fm ? "" : " ");
    std::string out = intOut;
    // the sign stands just before the first digit
    size_t firstNonBlank = out.find_first_not_of(' ');
    // An integer part made only of blanks takes the sign at its end, next to the point: -0.5 under
    // 99.9 ends in "-.5".
    if (firstNonBlank == std::string::npos) firstNonBlank = out.size();
    out.insert(firstNonBlank, sign);
    out += fracOut;
    if (trailingMinus) out += d.negative ? "-" : (fm ? "" : " ");
    return out;
}

// ---- DATE --------------------------------------------------------------------------------
int daysInMonth(int y, int m)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month must already be known to lie in 1 to 12, since it indexes the table directly.
    return m == 2 && leapYear(y) ? 29 : days[m - 1];
}

// Collects each failed test as a bit, so one call can report several faults at once; 0 means a
// valid date. The years allowed are -4712 to 9999 without 0.
uword checkDate(const OCIDate& d)
{
    uword v = 0;
    if (d.OCIDateYYYY < -4712) v |= OCI_DATE_YEAR_BELOW_VALID;
    if (d.OCIDateYYYY > 9999) v |= OCI_DATE_INVALID_YEAR;
    if (d.OCIDateYYYY == 0) v |= OCI_DATE_YEAR_ZERO;
    if (d.OCIDateMM < 1) v |= OCI_DATE_MONTH_BELOW_VALID;
    if (d.OCIDateMM > 12) v |= OCI_DATE_INVALID_MONTH;
    if (d.OCIDateDD < 1) v |= OCI_DATE_DAY_BELOW_VALID;
    // The month range is tested first because daysInMonth would otherwise index outside its table.
    // With a bad month the upper limit of the day is therefore not tested.
    if (d.OCIDateMM >= 1 && d.OCIDateMM <= 12 && d.OCIDateDD > daysInMonth(d.OCIDateYYYY, d.OCIDateMM))
        v |= OCI_DATE_INVALID_DAY;
    if (d.OCIDateTime.OCITimeHH > 23) v |= OCI_DATE_INVALID_HOUR;
    if (d.OCIDateTime.OCITimeMI > 59) v |= OCI_DATE_INVALID_MINUTE;
    if (d.OCIDateTime.OCITimeSS > 59) v |= OCI_DATE_INVALID_SECOND;
    return v;
}

// The common guard of the date functions that calculate or format. It turns whatever bits
// checkDate finds into one error, so callers that need the single reasons use checkDate.
void requireValid(const OCIDate* d)
{
    if (!d) throw CallError(21560, "ORA-21560: argument 2 is null, invalid, or out of range");
    if (checkDate(*d) != 0)
        throw CallError(1858, "ORA-01858: a non-numeric character was found where a numeric was expected");
}

DateParts partsOf(const OCIDate& d)
{
    DateParts p;
    p.y = d.OCIDateYYYY;
    p.mo = d.OCIDateMM;
    p.d = d.OCIDateDD;
    p.h = d.OCIDateTime.OCITimeHH;
    p.mi = d.OCIDateTime.OCITimeMI;
    p.s = d.OCIDateTime.OCITimeSS;
    return p;
}

OCIDate dateOf(int y, int mo, int d, int h, int mi, int s)
{
    OCIDate out{};
    out.OCIDateYYYY = static_cast<sb2>(y);
    out.OCIDateMM = static_cast<ub1>(mo);
    out.OCIDateDD = static_cast<ub1>(d);
    out.OCIDateTime.OCITimeHH = static_cast<ub1>(h);
    out.OCIDateTime.OCITimeMI = static_cast<ub1>(mi);
    out.OCIDateTime.OCITimeSS = static_cast<ub1>(s);
    return out;
}

// Counts days from 1970-01-01 as day 0 and leaves the time of day out. withDay is the way back.
int64_t dayNumber(const OCIDate& d)
{
    return daysFromCivil(d.OCIDateYYYY, d.OCIDateMM, d.OCIDateDD);
}

// The calendar date comes from the day number, the time of day from d, so that moving a date by
// days keeps its hour, minute and second.
OCIDate withDay(const OCIDate& d, int64_t day)
{
    int y, m, dd;
    civilFromDays(day, y, m, dd);
    return dateOf(y, m, dd, d.OCIDateTime.OCITimeHH, d.OCIDateTime.OCITimeMI, d.OCIDateTime.OCITimeSS);
}

// Without a format the dates read and write as Oracle's default DD-MON-YY.
std::string formatArg(const OraText* fmt, ub1 len)
{
    if (!fmt || len == 0) return "DD-MON-YY";
    return std::string(reinterpret_cast<const char*>(fmt), len);
}

} // namespace

extern "C" {

// ---- NUMBER ------------------------------------------------------------------------------
sword OCINumberFromInt(OCIError* err, const void* inum, uword inumLength, uword inumSFlag, OCINumber* number)
{
    ErrorSink* sink = ociNumberDateSinkOf(err);
    if (!inum || !number) return OCI_INVALID_HANDLE;
    return guarded(sink, [&]() -> sword {
        const bool isSigned = (inumSFlag & OCI_NUMBER_SIGNED) != 0;
        std::string text;
        // The arguments carry no value; their types pick the width and signedness to read. A
        // single byte 0xFF gives "-1" as int8_t and "255" as uint8_t. The copy by memcpy works for
        // a caller's pointer of any alignment.
        auto load = [&](auto signedValue, auto unsignedValue) {
            if (isSigned) {
                std::memcpy(&signedValue, inum, sizeof signedValue);
                text = std::to_string(static_cast<int64_t>(signedValue));
            } else {
                std::memcpy(&unsignedValue, inum, sizeof unsignedValue);
                text = std::to_string(static_cast<uint64_t>(unsignedValue));
            }
        };
        switch (inumLength) {
        case 1:
            load(int8_t{}, uint8_t{});
            break;
        case 2:
            load(int16_t{}, uint16_t{});
            break;
        case 4:
            load(int32_t{}, uint32_t{});
            break;
        case 8:
            load(int64_t{}, uint64_t{});
            break;
        default:
            throw CallError(22051, "ORA-22051: invalid integer length");
        }
        storeDecimal(text, number);
        return OCI_SUCCESS;
    });
}

sword OCINumberToInt(OCIError* err, const OCINumber* number, uword rslLength, uword rslFlag, void* rsl)
{
    ErrorSink* sink = ociNumberDateSinkOf(err);
    if (!number || !rsl) return OCI_INVALID_HANDLE;
    return guarded(sink, [&]() -> sword {
        // The value is rounded to a whole number, half away from zero, before sign and range are
        // tested. So 2.5 gives 3, and -0.4 can be stored as an unsigned 0.
        Decimal d = splitDecimal(decimalOf(number));
        roundDecimal(d, 0);
        const bool isSigned = (rslFlag & OCI_NUMBER_SIGNED) != 0;
        if (d.negative && !isSigned) throw overflowError();
        // The largest 64-bit value, 18446744073709551615, has 20 digits. Longer numbers stop here,
        // and 20-digit ones above that value are caught by from_chars.
        if (d.intDigits.size() > 20) throw overflowError();
        uint64_t magnitude = 0;
        auto r = std::from_chars(d.intDigits.data(), d.intDigits.data() + d.intDigits.size(), magnitude);
        if (r.ec != std::errc()) throw overflowError();
        const unsigned bits = rslLength * 8;
        // This test has to stand before the shifts below, which need bits to be 8, 16, 32 or 64.
        if (rslLength != 1 && rslLength != 2 && rslLength != 4 && rslLength != 8)
            throw CallError(22051, "ORA-22051: invalid integer length");
        uint64_t raw;
        if (isSigned) {
            const uint64_t maxPositive = (uint64_t(1) << (bits - 1)) - 1;
            // A negative value may reach one further than a positive one. In one byte maxPositive
            // is 127, so 128 is accepted only with a minus; 0 - 128 then leaves 0x80 in the low
            // byte, which is -128.
            if (magnitude > maxPositive + (d.negative ? 1 : 0)) throw overflowError();
            raw = d.negative ? uint64_t(0) - magnitude : magnitude;
        } else {
            // A shift by 64 is undefined, so the full width skips the test; from_chars has already
            // bounded the magnitude there.
            if (bits < 64 && magnitude > (uint64_t(1) << bits) - 1) throw overflowError();
            raw = magnitude;
        }
        switch (rslLength) {
        case 1: {
            uint8_t v = static_cast<uint8_t>(raw);
            std::memcpy(rsl, &v, 1);
            break;
        }
        case 2: {
            uint16_t v = static_cast<uint16_t>(raw);
            std::memcpy(rsl, &v, 2);
            break;
        }
        case 4: {
            uint32_t v = static_cast<uint32_t>(raw);
            std::memcpy(rsl, &v, 4);
            break;
        }
        default:
            std::memcpy(rsl, &raw, 8);
        }
        return OCI_SUCCESS;
    });
}

sword OCINumberFromReal(OCIError* err, const void* rnum, uword rnumLength, OCINumber* number)
{
    ErrorSink* sink = ociNumberDateSinkOf(err);
    if (!rnum || !number) return OCI_INVALID_HANDLE;
    return guarded(sink, [&]() -> sword {
        char buf[64];
        std::to_chars_result r;
        if (rnumLength == sizeof(float)) {
            float f;
            std::memcpy(&f, rnum, sizeof f);
            if (!std::isfinite(f)) throw overflowError();
            // to_chars gives the shortest text that reads back as the same float, so a float 0.1
            // is stored as 0.1 and not with the digits of its binary expansion. Converting it to
            // double first would lose this.
            r = std::to_chars(buf, buf + sizeof buf, f);
        } else if (rnumLength == sizeof(double)) {
            double d;
            std::memcpy(&d, rnum, sizeof d);
            if (!std::isfinite(d)) throw overflowError();
            r = std::to_chars(buf, buf + sizeof buf, d);
        } else if (rnumLength == sizeof(long double)) {
            long double ld;
            std::memcpy(&ld, rnum, sizeof ld);
            // A long double goes through double, so digits beyond the precision of a double are
            // not kept.
            const double d = static_cast<double>(ld);
            if (!std::isfinite(d)) throw overflowError();
            r = std::to_chars(buf, buf + sizeof buf, d);
        } else {
            throw CallError(22052, "ORA-22052: invalid real length");
        }
        // to_chars writes no terminating zero; r.ptr marks the end of the text.
        storeDecimal(std::string(buf, r.ptr), number);
        return OCI_SUCCESS;
    });
}

sword OCINumberToReal(OCIError* err, const OCINumber* number, uword rslLength, void* rsl)
{
    ErrorSink* sink = ociNumberDateSinkOf(err);
    if (!number || !rsl) return OCI_INVALID_HANDLE;
    return guarded(sink, [&]() -> sword {
        const std::string text = decimalOf(number);
        double d = 0;
        std::from_chars(text.data(), text.data() + text.size(), d);
        if (rslLength == sizeof(float)) {
            float f = static_cast<float>(d);
            std::memcpy(rsl, &f, sizeof f);
        } else if (rslLength == sizeof(double)) {
            std::memcpy(rsl, &d, sizeof d);
        } else if (rslLength == sizeof(long double)) {
            // The value was read as a double, so the wider type gains no further digits.
            long double ld = d;
            std::memcpy(rsl, &ld, sizeof ld);
        } else {
            throw CallError(22052, "ORA-22052: invalid real length");
        }
        return OCI_SUCCESS;
    });
}

sword OCINumberToText(OCIError* err, const OCINumber* number, const OraText* fmt, ub4 fmtLength,
                      const OraText*, ub4, ub4* bufSize, OraText* buf)
{
    ErrorSink* sink = ociNumberDateSinkOf(err);
    if (!number || !bufSize || !buf) return OCI_INVALID_HANDLE;
    return guarded(sink, [&]() -> sword {
        std::string model = fmt ? std::string(reinterpret_cast<const char*>(fmt), fmtLength) : std::string();
        std::string text = formatNumber(decimalOf(number), model);
        // bufSize is the room in the buffer on entry, with one byte needed for the terminating
        // zero, and the text length without it on return. Text of 5 characters needs a size of 6.
        // On this error neither buf nor bufSize is changed.
        if (text.size() + 1 > *bufSize)
            throw CallError(22065,
                            "ORA-22065: number to text translation for the given format causes overflow");
        std::memcpy(buf, text.data(), text.size());
        buf[text.size()] = '\0';
        *bufSize = static_cast<ub4>(text.size());
        return OCI_SUCCESS;
    });
}

sword OCINumberFromText(OCIError* err, const OraText* str, ub4 strLength, const OraText*, ub4, const OraText*,
                        ub4, OCINumber* number)
{
    ErrorSink* sink = ociNumberDateSinkOf(err);
    if (!str || !number) return OCI_INVALID_HANDLE;
    return guarded(sink, [&]() -> sword {
        std::string text(reinterpret_cast<const char*>(str), strLength);
        // group separators as a format model writes them; the decimal character is '.'
        text.erase(std::remove(text.begin(), text.end(), ','), text.end());
        // Blanks are trimmed after the commas are gone, so a string of only blanks and commas
        // counts as empty and is refused. " 1,234.50 " reaches storeDecimal as "1234.50".
        size_t b = text.find_first_not_of(" \t");
        size_t e = text.find_last_not_of(" \t");
        if (b == std::string::npos) throw ociNumberDateInvalidNumber();
        storeDecimal(text.substr(b, e - b + 1), number);
        return OCI_SUCCESS;
    });
}

// ---- DATE --------------------------------------------------------------------------------
sword OCIDateToText(OCIError* err, const OCIDate* date, const OraText* fmt, ub1 fmtLength, const OraText*,
                    ub4, ub4* bufSize, OraText* buf)
{
    ErrorSink* sink = ociNumberDateSinkOf(err);
    if (!date || !bufSize || !buf) return OCI_INVALID_HANDLE;
    return guarded(sink, [&]() -> sword {
        requireValid(date);
        std::string text = formatDate(partsOf(*date), formatArg(fmt, fmtLength));
        if (text.size() + 1 > *bufSize)
            throw CallError(1877, "ORA-01877: string is too long for internal buffer");
        std::memcpy(buf, text.data(), text.size());
        buf[text.size()] = '\0';
        *bufSize = static_cast<ub4>(text.size());
        return OCI_SUCCESS;
    });
}

sword OCIDateFromText(OCIError* err, const OraText* dateStr, ub4 dStrLength, const OraText* fmt,
                      ub1 fmtLength, const OraText*, ub4, OCIDate* date)
{
    ErrorSink* sink = ociNumberDateSinkOf(err);
    if (!dateStr || !date) return OCI_INVALID_HANDLE;
    return guarded(sink, [&]() -> sword {
        std::string text(reinterpret_cast<const char*>(dateStr), dStrLength);
        DateParts p = parseDate(text, formatArg(fmt, fmtLength));
        OCIDate parsed = dateOf(p.y, p.mo, p.d, p.h, p.mi, p.s);
        // The parsed date is tested before it is handed over, so the caller's date stays as it was
        // on an error. Where several parts are wrong the month is reported first, then the day.
        const uword wrong = checkDate(parsed);
        if (wrong & (OCI_DATE_INVALID_MONTH | OCI_DATE_MONTH_BELOW_VALID))
            throw CallError(1843, "ORA-01843: not a valid month");
        if (wrong & (OCI_DATE_INVALID_DAY | OCI_DATE_DAY_BELOW_VALID))
            throw CallError(1847, "ORA-01847: day of month must be between 1 and last day of month");
        if (wrong)
            throw CallError(1841, "ORA-01841: (full) year must be between -4713 and +9999, and not be 0");
        *date = parsed;
        return OCI_SUCCESS;
    });
}

sword OCIDateCheck(OCIError* err, const OCIDate* date, uword* valid)
{
    ociNumberDateSinkOf(err);
    if (!date || !valid) return OCI_INVALID_HANDLE;
    *valid = checkDate(*date);
    return OCI_SUCCESS;
}

sword OCIDateSysDate(OCIError* err, OCIDate* sysDate)
{
    ociNumberDateSinkOf(err);
    if (!sysDate) return OCI_INVALID_HANDLE;
    // The time is the local time of the client machine. A leap second can show as 60, which
    // checkDate would refuse, so seconds are held at 59.
    std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    *sysDate = dateOf(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, std::min(t.tm_sec, 59));
    return OCI_SUCCESS;
}

sword OCIDateAssign(OCIError* err, const OCIDate* from, OCIDate* to)
{
    ociNumberDateSinkOf(err);
    if (!from || !to) return OCI_INVALID_HANDLE;
    *to = *from;
    return OCI_SUCCESS;
}

sword OCIDateCompare(OCIError* err, const OCIDate* date1, const OCIDate* date2, sword* result)
{
    ErrorSink* sink = ociNumberDateSinkOf(err);
    if (!date1 || !date2 || !result) return OCI_INVALID_HANDLE;
    return guarded(sink, [&]() -> sword {
        requireValid(date1);
        requireValid(date2);
        // The fields are ordered from year down to second, so that comparing the tuples compares
        // the moments.
        auto key = [](const OCIDate& d) {
            return std::make_tuple(d.OCIDateYYYY, d.OCIDateMM, d.OCIDateDD, d.OCIDateTime.OCITimeHH,
                                   d.OCIDateTime.OCITimeMI, d.OCIDateTime.OCITimeSS);
        };
        *result = key(*date1) < key(*date2) ? -1 : key(*date2) < key(*date1) ? 1 : 0;
        return OCI_SUCCESS;
    });
}

sword OCIDateAddDays(OCIError* err, const OCIDate* date, sb4 numDays, OCIDate* result)
{
    ErrorSink* sink = ociNumberDateSinkOf(err);
    if (!date || !result) return OCI_INVALID_HANDLE;
    return guarded(sink, [&]() -> sword {
        requireValid(date);
        *result = withDay(*date, dayNumber(*date) + numDays);
        return OCI_SUCCESS;
    });
}

sword OCIDateAddMonths(OCIError* err, const OCIDate* date, sb4 numMonths, OCIDate* result)
{
    ErrorSink* sink = ociNumberDateSinkOf(err);
    if (!date || !result) return OCI_INVALID_HANDLE;
    return guarded(sink, [&]() -> sword {
        requireValid(date);
        // Months are counted from January of year 0 in one number, so that adding or taking away
        // months crosses year ends without special cases.
        const int64_t months = int64_t(date->OCIDateYYYY) * 12 + (date->OCIDateMM - 1) + numMonths;
        // Division in C++ rounds toward zero, so negative counts are shifted to round down. For
        // -1, (-1 - 11) / 12 gives year -1, and the month is -1 + 12 + 1 = 12.
        const int y = static_cast<int>(months >= 0 ? months / 12 : (months - 11) / 12);
        const int m = static_cast<int>(months - int64_t(y) * 12) + 1;
        // as ADD_MONTHS: the last day of a month stays the last day
        int d = date->OCIDateDD;
        // 31 January plus one month gives the last day of February, and 28 February 2023 plus one
        // month gives 31 March, because the 28th was the last day of its month.
        if (d == daysInMonth(date->OCIDateYYYY, date->OCIDateMM) || d > daysInMonth(y, m))
            d = daysInMonth(y, m);
        *result = dateOf(y, m, d, date->OCIDateTime.OCITimeHH, date->OCIDateTime.OCITimeMI,
                         date->OCIDateTime.OCITimeSS);
        return OCI_SUCCESS;
    });
}

sword OCIDateDaysBetween(OCIError* err, const OCIDate* date1, const OCIDate* date2, sb4* numDays)
{
    ErrorSink* sink = ociNumberDateSinkOf(err);
    if (!date1 || !date2 || !numDays) return OCI_INVALID_HANDLE;
    return guarded(sink, [&]() -> sword {
        // The result is date1 minus date2 in whole days, negative when date1 is earlier. The times
        // of day play no part: 1 March 2024 against 28 February 2024 gives 2 at any hour.
        requireValid(date1);
        requireValid(date2);
        *numDays = static_cast<sb4>(dayNumber(*date1) - dayNumber(*date2));
        return OCI_SUCCESS;
    });
}

sword OCIDateLastDay(OCIError* err, const OCIDate* date, OCIDate* lastDay)
{
    ErrorSink* sink = ociNumberDateSinkOf(err);
    if (!date || !lastDay) return OCI_INVALID_HANDLE;
    return guarded(sink, [&]() -> sword {
        requireValid(date);
        *lastDay = *date;
        // Only the day changes; the time of day comes along with the copied date.
        lastDay->OCIDateDD = static_cast<ub1>(daysInMonth(date->OCIDateYYYY, date->OCIDateMM));
        return OCI_SUCCESS;
    });
}

sword OCIDateNextDay(OCIError* err, const OCIDate* date, const OraText* dayP, ub4 dayLength, OCIDate* nextDay)
{
    ErrorSink* sink = ociNumberDateSinkOf(err);
    if (!date || !dayP || !nextDay) return OCI_INVALID_HANDLE;
    return guarded(sink, [&]() -> sword {
        requireValid(date);
        std::string name(reinterpret_cast<const char*>(dayP), dayLength);
        for (char& c : name)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        static const char* const days[] = {"SUNDAY",   "MONDAY", "TUESDAY", "WEDNESDAY",
                                           "THURSDAY", "FRIDAY", "SATURDAY"};
        int wanted = -1;
        // At least three letters are needed and any longer beginning of a name matches, such as
        // "TUES". The first three letters differ for all seven days, so at most one can match.
        for (int k = 0; k < 7; ++k)
            if (name.size() >= 3 && std::string(days[k]).rfind(name, 0) == 0) wanted = k;
        if (wanted < 0) throw CallError(1846, "ORA-01846: not a valid day of the week");
        const int64_t day = dayNumber(*date);
        // Day 0 must give 4, the index of THURSDAY. The added 7 keeps the remainder from being
        // negative for dates before 1970.
        const int weekday = static_cast<int>(((day % 7) + 7 + 4) % 7); // 1970-01-01 was a Thursday
        int ahead = (wanted - weekday + 7) % 7;
        // The day returned lies strictly after the given one, so asking for Thursday on a Thursday
        // gives a week later. From day 0, SUNDAY gives (0 - 4 + 7) % 7 = 3, which is 4 January
        // 1970.
        if (ahead == 0) ahead = 7;
        *nextDay = withDay(*date, day + ahead);
        return OCI_SUCCESS;
    });
}

} // extern "C"
