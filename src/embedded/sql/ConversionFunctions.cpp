// TO_CHAR, TO_DATE, TO_TIMESTAMP, TO_NUMBER and the other conversion functions of SQL.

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

#define FN(name) void name(sqlite3_context* ctx, int argc, sqlite3_value** argv)

// A number by a format model: digits 9 and 0, D or . and G or , ; FM; B (blanks for zero);
// the sign as S (first or last), MI (last) or PR (last), else '-' before a negative number
// and a blank before any other; the currency as $, L (NLS_CURRENCY), C (the ISO code) or U
// (NLS_DUAL_CURRENCY), first or last. Throws ORA-01481 for other models.
// Without FM the text has the model's width: a position for each digit, separator and the
// decimal part, one for the sign (two for PR), and ten for L, C and U, whose symbol is blank
// padded on its left; a leading 9 with no digit is a blank. A number too large for the model
// is that many '#'.
std::string numberByModel(const Decimal& num, std::string fmt, const SessionCore& session)
{
    auto badModel = [] { return OraError(1481, "ORA-01481: invalid number format model"); };
    auto nls = [&](const char* name, const char* fallback) {
        auto it = session.nlsOther.find(name);
        return it != session.nlsOther.end() ? it->second : std::string(fallback);
    };
    bool fm = false, blankZero = false;
    for (bool more = true; more;) {
        more = false;
        if (fmt.rfind("FM", 0) == 0) {
            fm = more = true;
            fmt.erase(0, 2);
        } else if (!fmt.empty() && fmt[0] == 'B') {
            blankZero = more = true;
            fmt.erase(0, 1);
        }
    }
    enum { NoSign, LeadS, TrailS, Mi, Pr } signMode = NoSign;
    std::string currency;
    bool currencyLast = false;
    auto currencyOf = [&](char c) -> std::string {
        switch (c) {
        case '$':
            return "$";
        case 'L':
            return nls("NLS_CURRENCY", "\xEF\xBF\xA5");
        case 'U':
            return nls("NLS_DUAL_CURRENCY", "\xEF\xBF\xA5");
        case 'C': {
            const std::string territory = nls("NLS_ISO_CURRENCY", "JAPAN");
            return territory == "AMERICA" ? "USD" : territory == "JAPAN" ? "JPY" : territory.substr(0, 3);
        }
        default:
            return {};
        }
    };
    if (!fmt.empty() && fmt[0] == 'S') {
        signMode = LeadS;
        fmt.erase(0, 1);
    }
    if (!fmt.empty() && !currencyOf(fmt[0]).empty()) {
        currency = currencyOf(fmt[0]);
        fmt.erase(0, 1);
    }
    if (signMode == NoSign && fmt.size() >= 2 && fmt.compare(fmt.size() - 2, 2, "MI") == 0) {
        signMode = Mi;
        fmt.resize(fmt.size() - 2);
    } else if (signMode == NoSign && fmt.size() >= 2 && fmt.compare(fmt.size() - 2, 2, "PR") == 0) {
        signMode = Pr;
        fmt.resize(fmt.size() - 2);
    } else if (signMode == NoSign && !fmt.empty() && fmt.back() == 'S') {
        signMode = TrailS;
        fmt.pop_back();
    }
    if (currency.empty() && !fmt.empty() && !currencyOf(fmt.back()).empty()) {
        currency = currencyOf(fmt.back());
        currencyLast = true;
        fmt.pop_back();
    }
    // the characters of the text without FM (the symbols of L, C and U take ten)
    const size_t width = fmt.size() +
                         (currency.empty()  ? 0
                          : currency == "$" ? 1
                                            : 10) +
                         (signMode == Pr ? 2 : 1);
    size_t dot = fmt.find_first_of(".D");
    for (size_t k = 0; k < fmt.size(); ++k) {
        const char c = fmt[k];
        const bool ok = c == '9' || c == '0' || ((c == ',' || c == 'G') && k < dot) || k == dot;
        if (!ok) throw badModel();
    }
    int decimals = dot == std::string::npos ? 0 : int(fmt.size() - dot - 1);
    std::string intFmt = dot == std::string::npos ? fmt : fmt.substr(0, dot);
    std::string digits = num.fixed(decimals);
    const bool zero = digits.find_first_of("123456789") == std::string::npos;
    const bool negative = !zero && num.sign() < 0;
    if (digits[0] == '-') digits.erase(0, 1);
    std::string ip = digits.substr(0, digits.find('.'));
    std::string fp = decimals > 0 ? digits.substr(digits.find('.') + 1) : "";
    // integer part into the format from the right
    int slots = 0;
    size_t firstZero = intFmt.size();
    for (size_t k = 0; k < intFmt.size(); ++k)
        if (intFmt[k] == '9' || intFmt[k] == '0') {
            ++slots;
            if (intFmt[k] == '0' && firstZero == intFmt.size()) firstZero = k;
        }
    if (ip == "0") ip.clear();
    if (int(ip.size()) > slots) return std::string(width, '#');
    if (blankZero && zero) return fm ? std::string() : std::string(width, ' ');
    std::string out;
    int pos = int(ip.size()) - 1;
    for (size_t k = intFmt.size(); k-- > 0;) {
        char c = intFmt[k];
        if (c == '9' || c == '0') {
            if (pos >= 0)
                out.insert(out.begin(), ip[size_t(pos--)]);
            else if (k >= firstZero)
                out.insert(out.begin(), '0');
            else
                out.insert(out.begin(), ' ');
        } else if (c == ',' || c == 'G') {
            out.insert(out.begin(), pos >= 0 || k > firstZero ? ',' : ' ');
        }
    }
    if (decimals > 0) {
        if (fm) {
            // fill mode drops trailing zeros where the format has 9, not 0
            std::string decFmt = fmt.substr(dot + 1);
            while (!fp.empty() && fp.back() == '0' && decFmt.size() >= fp.size() &&
                   decFmt[fp.size() - 1] == '9')
                fp.pop_back();
        }
        out += "." + fp;
    }
    // a zero shows its integer digit unless the model has decimals
    if (out.empty())
        out = "0";
    else if (out.find_first_not_of(' ') == std::string::npos)
        out.back() = '0';
    auto beforeFirst = [&](const std::string& what) {
        size_t first = out.find_first_not_of(' ');
        out.insert(first == std::string::npos ? 0 : first, what);
    };
    if (!currency.empty()) {
        if (currencyLast)
            out += currency;
        else
            beforeFirst(currency);
    }
    switch (signMode) {
    case LeadS:
        beforeFirst(negative ? "-" : "+");
        break;
    case TrailS:
        out += negative ? "-" : "+";
        break;
    case Mi:
        out += negative ? "-" : " ";
        break;
    case Pr:
        if (negative) {
            beforeFirst("<");
            out += ">";
        } else {
            out = " " + out + " ";
        }
        break;
    case NoSign:
        if (negative)
            beforeFirst("-");
        else
            out.insert(out.begin(), ' ');
        break;
    }
    if (fm) {
        size_t a = out.find_first_not_of(' ');
        size_t z = out.find_last_not_of(' ');
        return a == std::string::npos ? std::string() : out.substr(a, z - a + 1);
    }
    size_t characters = 0;
    for (unsigned char ch : out)
        characters += (ch & 0xC0) != 0x80;
    if (characters < width) out.insert(0, width - characters, ' ');
    return out;
}

FN(fnToChar)
{
    if (sqlFunctionsIsNull(argv[0])) return sqlite3_result_null(ctx);
    SessionCore* s = core(ctx);
    DateParts p;
    if (argDate(argv[0], p)) {
        std::string fmt = argc > 1 && !sqlFunctionsIsNull(argv[1])
                              ? argText(argv[1])
                              : (p.timestamp ? s->nlsTimestampFormat : s->nlsDateFormat);
        return resultText(ctx, formatDate(p, fmt));
    }
    if (argc < 2 || sqlFunctionsIsNull(argv[1])) {
        if (sqlite3_value_type(argv[0]) == SQLITE_TEXT) return sqlite3_result_value(ctx, argv[0]);
        return resultText(ctx, argText(argv[0]));
    }
    Decimal num;
    if (!argDecimal(argv[0], num)) return sqlFunctionsInvalidNumber(ctx);
    const std::string model = upperAscii(argText(argv[1]));
    if (model == "TM" || model == "TM9") return resultText(ctx, argText(argv[0])); // the shortest form
    try {
        resultText(ctx, numberByModel(num, model, *s));
    } catch (const OraError& e) {
        sqlite3_result_error(ctx, e.message.c_str(), -1);
    }
}

FN(fnToDate)
{
    if (sqlFunctionsIsNull(argv[0])) return sqlite3_result_null(ctx);
    SessionCore* s = core(ctx);
    std::string fmt = argc > 1 && !sqlFunctionsIsNull(argv[1]) ? argText(argv[1]) : s->nlsDateFormat;
    try {
        DateParts p = parseDate(argText(argv[0]), fmt);
        p.timestamp = p.timestamp && argc > 2;
        resultDate(ctx, p);
    } catch (const OraError& e) {
        sqlite3_result_error(ctx, e.message.c_str(), -1);
    }
}

// The third argument of TO_TIMESTAMP: 'NLS_DATE_LANGUAGE = language' and nothing else. Month
// and day names are read in English whatever it names, as TO_DATE reads them.
bool dateNlsParameter(sqlite3_context* ctx, sqlite3_value* v)
{
    if (sqlFunctionsIsNull(v)) return true;
    std::string text = upperAscii(argText(v));
    const size_t eq = text.find('=');
    auto trimmed = [](std::string x) {
        const size_t b = x.find_first_not_of(" \t\r\n"), e = x.find_last_not_of(" \t\r\n");
        return b == std::string::npos ? std::string() : x.substr(b, e - b + 1);
    };
    if (eq == std::string::npos || trimmed(text.substr(0, eq)) != "NLS_DATE_LANGUAGE" ||
        trimmed(text.substr(eq + 1)).empty()) {
        sqlite3_result_error(ctx, "ORA-12702: invalid NLS parameter string used in SQL function", -1);
        return false;
    }
    return true;
}

// TO_TIMESTAMP, and TO_TIMESTAMP_TZ (zoned: the zone in the text is read past, not kept)
void toTimestamp(sqlite3_context* ctx, int argc, sqlite3_value** argv, bool zoned)
{
    if (sqlFunctionsIsNull(argv[0])) return sqlite3_result_null(ctx);
    if (argc > 2 && !dateNlsParameter(ctx, argv[2])) return;
    SessionCore* s = core(ctx);
    std::string fmt = argc > 1 && !sqlFunctionsIsNull(argv[1]) ? argText(argv[1])
                      : zoned                                  ? s->nlsTimestampFormat + " TZR"
                                                               : s->nlsTimestampFormat;
    try {
        DateParts p = parseDate(argText(argv[0]), fmt);
        p.timestamp = true;
        resultDate(ctx, p);
    } catch (const OraError& e) {
        sqlite3_result_error(ctx, e.message.c_str(), -1);
    }
}

FN(fnToTimestamp)
{
    toTimestamp(ctx, argc, argv, false);
}

FN(fnToTimestampTz)
{
    toTimestamp(ctx, argc, argv, true);
}

// FROM_TZ(timestamp, zone): the timestamp with the zone given, kept as its local time
FN(fnFromTz)
{
    if (sqlFunctionsIsNull(argv[0]) || sqlFunctionsIsNull(argv[1])) return sqlite3_result_null(ctx);
    DateParts p;
    if (!argDate(argv[0], p)) {
        sqlite3_result_error(ctx, "ORA-00932: inconsistent datatypes: expected TIMESTAMP got CHAR", -1);
        return;
    }
    p.timestamp = true;
    resultDate(ctx, p);
}

FN(fnDateLiteral)
{
    std::string v = argText(argv[0]);
    try {
        DateParts p = parseDate(v, "YYYY-MM-DD HH24:MI:SS");
        resultDate(ctx, p);
    } catch (const OraError& e) {
        sqlite3_result_error(ctx, e.message.c_str(), -1);
    }
}

FN(fnTimestampLiteral)
{
    std::string v = argText(argv[0]);
    DateParts p;
    if (!parseDateText(v, p))
        return sqlite3_result_error(ctx, "ORA-01861: literal does not match format string", -1);
    p.timestamp = true;
    resultDate(ctx, p);
}

FN(fnToNumber)
{
    if (sqlFunctionsIsNull(argv[0])) return sqlite3_result_null(ctx);
    if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER || sqlite3_value_type(argv[0]) == SQLITE_FLOAT)
        return sqlite3_result_value(ctx, argv[0]);
    std::string s = argText(argv[0]), clean;
    for (char c : s)
        if (c != ',' && c != '$' && c != ' ') clean += c;
    auto d = Decimal::parse(clean);
    if (!d) return sqlFunctionsInvalidNumber(ctx);
    resultDecimal(ctx, *d);
}

// TO_BINARY_DOUBLE / TO_BINARY_FLOAT (x): the number in binary floating point (a float rounded
// to single precision).
FN(fnToBinary)
{
    if (sqlFunctionsIsNull(argv[0])) return sqlite3_result_null(ctx);
    const bool single = *static_cast<const char*>(sqlite3_user_data(ctx)) == 'F';
    double d = 0;
    if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER || sqlite3_value_type(argv[0]) == SQLITE_FLOAT) {
        d = sqlite3_value_double(argv[0]);
    } else {
        std::string text = upperAscii(argText(argv[0]));
        text.erase(0, text.find_first_not_of(' '));
        text.erase(text.find_last_not_of(' ') + 1);
        if (text == "INF" || text == "+INF" || text == "-INF" || text == "NAN") {
            d = text == "NAN" ? std::nan("") : text[0] == '-' ? -HUGE_VAL : HUGE_VAL;
        } else {
            auto dec = Decimal::parse(text);
            if (!dec) return sqlFunctionsInvalidNumber(ctx);
            d = dec->toDouble();
        }
    }
    sqlite3_result_double(ctx, single ? double(float(d)) : d);
}

} // namespace zelvar::embedded

#undef FN
