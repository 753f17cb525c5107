// The SQL functions of exact NUMBER arithmetic, aggregates and column checks. Integers
// stay on 64-bit integer steps; short decimals on 128-bit steps; anything else goes
// through Decimal.

#include "embedded/sql/Decimal.h"
#include "embedded/EngineInternal.h"

#include <cmath>
#include <cstring>

namespace zelvar::embedded {

namespace {

const double powersOf10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
const int64_t pow10i[] = {1,
                          10,
                          100,
                          1000,
                          10000,
                          100000,
                          1000000,
                          10000000,
                          100000000,
                          1000000000,
                          10000000000LL,
                          100000000000LL,
                          1000000000000LL,
                          10000000000000LL,
                          100000000000000LL,
                          1000000000000000LL,
                          10000000000000000LL,
                          100000000000000000LL,
                          1000000000000000000LL};

// A number with a 64-bit coefficient: c * 10^e.
using Small = ShortNumber;

// A REAL value of the engine's stands for the decimal c * 10^-decimals of at most 15 digits
// (the shortest that gives its double back). Finding c and decimals from the double takes a
// search and a division on every step; the steps that make such a value know them, so they
// keep them in the value's integer, which a REAL does not use otherwise: c * 32 + decimals + 1
// (0: not known, as Value::real leaves it). A reader checks that they still give the double
// (whoever changes a value's double in place need not know of them).
int64_t decimalTag(int64_t c, int decimals)
{
    return c * 32 + decimals + 1;
}
// (made: the value comes straight from these steps or the parser, so its integer is 0 or its
// decimal, and the check is left out)
inline bool knownDecimal(const Value& v, int64_t& c, int& e, bool made)
{
    const int decimals = int(v.i & 31) - 1;
    if (decimals < 0 || decimals > 22) return false;
    const int64_t coefficient = v.i >> 5;
    if (coefficient >= pow10i[15] || coefficient <= -pow10i[15]) return false;
    // (both exact in a double, and the division rounded once: the double the decimal stands for)
    if (!made && double(coefficient) / powersOf10[decimals] != v.d) return false;
    c = coefficient;
    e = -decimals;
    return true;
}

// The operands and results of the arithmetic below, either SQLite's values (the SQL
// functions) or the engine's values (PL/SQL expressions evaluated without SQL): both
// take the same steps.
struct SqlOperand {
    sqlite3_value* v;
    int type() const { return sqlite3_value_type(v); }
    int64_t int64() const { return sqlite3_value_int64(v); }
    double real() const { return sqlite3_value_double(v); }
    bool known(Small&) const { return false; }
    bool decimal(Decimal& d) const { return argDecimal(v, d); }
};
struct SqlResult {
    sqlite3_context* ctx;
    void int64(int64_t i) { sqlite3_result_int64(ctx, i); }
    void real(double d) { sqlite3_result_double(ctx, d); }
    // c * 10^-decimals, a REAL of at most 15 digits
    void shortReal(int64_t c, int decimals) { sqlite3_result_double(ctx, double(c) / powersOf10[decimals]); }
    void decimal(Decimal d) { resultDecimal(ctx, std::move(d)); }
    void error(int, const char* message) { sqlite3_result_error(ctx, message, -1); }
};
struct ValueOperand {
    const Value& v;
    // made by these steps or the parser, untouched since: its kept decimal needs no check
    bool made = false;
    int type() const
    {
        switch (v.kind) {
        case Value::Integer:
            return SQLITE_INTEGER;
        case Value::Real:
            return SQLITE_FLOAT;
        case Value::Null:
            return SQLITE_NULL;
        case Value::Bytes:
            return SQLITE_BLOB;
        default:
            return SQLITE_TEXT;
        }
    }
    int64_t int64() const { return v.i; }
    double real() const { return v.d; }
    // the decimal a REAL made by these steps keeps beside its double
    bool known(Small& s) const { return knownDecimal(v, s.c, s.e, made); }
    bool decimal(Decimal& d) const
    {
        switch (v.kind) {
        case Value::Integer:
            d = Decimal::fromInt(v.i);
            return true;
        case Value::Real:
            d = Decimal::fromDouble(v.d);
            return true;
        case Value::Text: {
            auto p = Decimal::parse(v.s);
            if (!p) return false;
            d = std::move(*p);
            return true;
        }
        case Value::Bytes: {
            std::string t;
            if (!storedNumberText(v.s.data(), int(v.s.size()), &t)) return false;
            auto p = Decimal::parse(t);
            if (!p) return false;
            d = std::move(*p);
            return true;
        }
        default:
            return false;
        }
    }
};
struct ValueResult {
    Value& out;
    // (out is a fresh NULL)
    void int64(int64_t i)
    {
        out.kind = Value::Integer;
        out.i = i;
    }
    void real(double d)
    {
        out.kind = Value::Real;
        out.d = d;
    }
    void shortReal(int64_t c, int decimals)
    {
        out.kind = Value::Real;
        out.d = double(c) / powersOf10[decimals];
        out.i = decimalTag(c, decimals);
    }
    void decimal(Decimal d) { out = decimalValue(std::move(d)); }
    [[noreturn]] void error(int code, const char* message) { throw OraError(code, message); }
};
// Short numbers carried from step to step (a PL/SQL expression's operands): an INTEGER where
// the exponent is 0, else a REAL whose decimal is known. A result that would take the long
// decimal or raise an error is not made here (failed): the caller then takes the Value steps,
// which give it.
struct ShortOperand {
    ShortNumber n;
    int type() const { return n.e == 0 ? SQLITE_INTEGER : SQLITE_FLOAT; }
    int64_t int64() const { return n.c; }
    double real() const { return n.e == 0 ? double(n.c) : double(n.c) / powersOf10[-n.e]; }
    bool known(Small& s) const
    {
        s = n;
        return true;
    }
    bool decimal(Decimal&) const { return false; }
};
struct ShortResult {
    ShortNumber& out;
    bool failed = false;
    void int64(int64_t i)
    {
        out.c = i;
        out.e = 0;
    }
    void real(double) { failed = true; }
    void shortReal(int64_t c, int decimals)
    {
        out.c = c;
        out.e = -decimals;
    }
    void decimal(Decimal) { failed = true; }
    void error(int, const char*) { failed = true; }
};

template <class Operand>
bool smallOf(const Operand& v, Small& s)
{
    switch (v.type()) {
    case SQLITE_INTEGER:
        s.c = v.int64();
        s.e = 0;
        return true;
    case SQLITE_FLOAT: {
        if (v.known(s)) return true;
        double d = v.real();
        for (int k = 0; k <= 15; ++k) {
            double m = d * powersOf10[k];
            if (std::fabs(m) >= 1e15) return false;
            // the nearest integer (a tie never reads back as d, however it is rounded); m + 0.5
            // is exact below 1e15
            double r = double(int64_t(m < 0 ? m - 0.5 : m + 0.5));
            // (a value that reads back is within a few units of its last place of an integer:
            // the division is left out for the others)
            if (std::fabs(m - r) > std::fabs(m) * 1e-15) continue;
            if (r / powersOf10[k] == d) {
                s.c = int64_t(r);
                s.e = -k;
                return true;
            }
        }
        return false;
    }
    default:
        return false;
    }
}
bool smallOf(sqlite3_value* v, Small& s)
{
    return smallOf(SqlOperand{v}, s);
}

// Sets the result from c * 10^e when it is an INTEGER or a REAL of at most 15 digits.
// A text of at most 15 digits in the plain form [-]digits[.digits] (as array binds and
// loaders send numbers) as a short decimal; any other text is left to the full parse.
bool smallText(sqlite3_value* v, Small& s)
{
    const auto* p = sqlite3_value_text(v);
    const int n = sqlite3_value_bytes(v);
    int i = 0, digits = 0, fraction = 0;
    bool negative = false, point = false;
    int64_t c = 0;
    if (i < n && p[i] == '-') {
        negative = true;
        ++i;
    }
    for (; i < n; ++i) {
        if (p[i] >= '0' && p[i] <= '9') {
            if (++digits > 15) return false;
            c = c * 10 + (p[i] - '0');
            if (point) ++fraction;
        } else if (p[i] == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    if (digits == 0) return false;
    s.c = negative ? -c : c;
    s.e = -fraction;
    return true;
}

template <class Result>
bool resultSmall(Result& r, __int128 c, int e)
{
    if (c == 0) {
        r.int64(0);
        return true;
    }
    if (c >= INT64_MIN && c <= INT64_MAX) {
        // the trailing zeros of a 64-bit coefficient on 64-bit steps (a 128-bit division is a call)
        int64_t small = int64_t(c);
        while (e < 0 && small % 10 == 0) {
            small /= 10;
            ++e;
        }
        c = small;
    } else {
        while (e < 0 && c % 10 == 0) {
            c /= 10;
            ++e;
        }
    }
    if (e >= 0) {
        if (e > 18) return false;
        __int128 v = c * pow10i[e];
        if (v > INT64_MAX || v < INT64_MIN) return false;
        r.int64(int64_t(v));
        return true;
    }
    if (e < -22) return false;
    __int128 a = c < 0 ? -c : c;
    if (a >= pow10i[15]) return false;
    r.shortReal(int64_t(c), -e);
    return true;
}
bool resultSmall(sqlite3_context* ctx, __int128 c, int e)
{
    SqlResult r{ctx};
    return resultSmall(r, c, e);
}

bool numberFunctionsIsNull(sqlite3_value* v)
{
    return sqlite3_value_type(v) == SQLITE_NULL;
}

void numberFunctionsInvalidNumber(sqlite3_context* ctx)
{
    sqlite3_result_error(ctx, "ORA-01722: invalid number", -1);
}

// a op b through Decimal: the operands or the result do not fit the short steps.
template <class Operand, class Result>
[[gnu::noinline]] void decimalNumbersOf(Result& res, char op, const Operand& a, const Operand& b)
{
    Decimal x, y;
    if (!a.decimal(x) || !b.decimal(y)) return res.error(1722, "ORA-01722: invalid number");
    switch (op) {
    case '+':
        return res.decimal(x + y);
    case '-':
        return res.decimal(x - y);
    case '*':
        return res.decimal(x * y);
    default:
        if (y.isZero()) return res.error(1476, "ORA-01476: divisor is equal to zero");
        return res.decimal(divide(x, y));
    }
}

// Sets the result of a op b for two numbers ('+', '-', '*', '/') where it is an INTEGER or a
// short REAL, or the error; false when it takes the long decimal.
template <class Operand, class Result>
bool shortNumbersOf(Result& res, char op, const Operand& a, const Operand& b)
{
    if (a.type() == SQLITE_INTEGER && b.type() == SQLITE_INTEGER) {
        int64_t x = a.int64(), y = b.int64(), r;
        bool overflow = true;
        switch (op) {
        case '+':
            overflow = __builtin_add_overflow(x, y, &r);
            break;
        case '-':
            overflow = __builtin_sub_overflow(x, y, &r);
            break;
        case '*':
            overflow = __builtin_mul_overflow(x, y, &r);
            break;
        default:
            if (y == 0) {
                res.error(1476, "ORA-01476: divisor is equal to zero");
                return true;
            }
            overflow = y == -1 || x % y != 0;
            if (!overflow) r = x / y;
        }
        if (!overflow) {
            res.int64(r);
            return true;
        }
    } else {
        Small x, y;
        if (smallOf(a, x) && smallOf(b, y)) {
            if (op == '/') {
                // an exact quotient of few digits: x * 10^k / y without remainder
                if (y.c == 0) {
                    res.error(1476, "ORA-01476: divisor is equal to zero");
                    return true;
                }
                for (int k = 0; k <= 6; ++k) {
                    __int128 n = __int128(x.c) * pow10i[k];
                    if (n % y.c == 0) return resultSmall(res, n / y.c, x.e - y.e - k);
                }
            } else if (op == '*') {
                return resultSmall(res, __int128(x.c) * y.c, x.e + y.e);
            } else {
                int e = std::min(x.e, y.e);
                if (x.e - e <= 18 && y.e - e <= 18) {
                    __int128 cx = __int128(x.c) * pow10i[x.e - e], cy = __int128(y.c) * pow10i[y.e - e];
                    return resultSmall(res, op == '+' ? cx + cy : cx - cy, e);
                }
            }
        }
    }
    return false;
}

// Sets the result of a op b for two numbers ('+', '-', '*', '/').
template <class Operand, class Result>
void numbersOf(Result& res, char op, const Operand& a, const Operand& b)
{
    if (!shortNumbersOf(res, op, a, b)) decimalNumbersOf(res, op, a, b);
}

void numbers(sqlite3_context* ctx, char op, sqlite3_value* a, sqlite3_value* b)
{
    SqlResult r{ctx};
    numbersOf(r, op, SqlOperand{a}, SqlOperand{b});
}

// Oracle's MOD of two numbers: the dividend itself for a zero divisor.
bool numberArgument(const SqlOperand& o, double& d, bool& isInt, int64_t& i)
{
    return argNumber(o.v, d, isInt, i);
}
bool numberArgument(const ShortOperand& o, double& d, bool& isInt, int64_t& i)
{
    i = o.n.c;
    isInt = o.n.e == 0;
    d = o.real();
    return true;
}
// (PL/SQL gives only numbers here)
bool numberArgument(const ValueOperand& o, double& d, bool& isInt, int64_t& i)
{
    if (o.v.kind == Value::Integer) {
        i = o.v.i;
        d = double(i);
        isInt = true;
        return true;
    }
    if (o.v.kind != Value::Real) return false;
    d = o.v.d;
    isInt = false;
    return true;
}

template <class Operand, class Result, class Dividend>
void moduloOf(Result& res, const Operand& a, const Operand& b, Dividend dividend)
{
    double x, y;
    bool xi, yi;
    int64_t ix = 0, iy = 0;
    if (!numberArgument(a, x, xi, ix) || !numberArgument(b, y, yi, iy))
        return res.error(1722, "ORA-01722: invalid number");
    if (y == 0) return dividend();
    if (xi && yi && iy != -1) return res.int64(ix % iy);
    Decimal dx, dy;
    if (!a.decimal(dx) || !b.decimal(dy)) return res.error(1722, "ORA-01722: invalid number");
    res.decimal(modulo(dx, dy));
}

// Numeric order of two numbers (-1, 0, 1); false when either is no number.
template <class Operand>
bool orderOf(const Operand& a, const Operand& b, int& out)
{
    int ta = a.type(), tb = b.type();
    if ((ta == SQLITE_INTEGER || ta == SQLITE_FLOAT) && (tb == SQLITE_INTEGER || tb == SQLITE_FLOAT)) {
        if (ta == SQLITE_INTEGER && tb == SQLITE_INTEGER) {
            int64_t x = a.int64(), y = b.int64();
            out = x < y ? -1 : x > y ? 1 : 0;
            return true;
        }
        double x = ta == SQLITE_INTEGER ? double(a.int64()) : a.real(),
               y = tb == SQLITE_INTEGER ? double(b.int64()) : b.real();
        if (x != y) {
            out = x < y ? -1 : 1;
            return true;
        }
    }
    Decimal x, y;
    if (!a.decimal(x) || !b.decimal(y)) return false;
    out = compare(x, y);
    return true;
}

#define FN(name) void name(sqlite3_context* ctx, int argc, sqlite3_value** argv)

FN(fnMul)
{
    (void)argc;
    if (numberFunctionsIsNull(argv[0]) || numberFunctionsIsNull(argv[1])) return sqlite3_result_null(ctx);
    if (intervalScale(ctx, '*', argv[0], argv[1])) return;
    numbers(ctx, '*', argv[0], argv[1]);
}

FN(fnDiv)
{
    (void)argc;
    if (numberFunctionsIsNull(argv[0]) || numberFunctionsIsNull(argv[1])) return sqlite3_result_null(ctx);
    if (intervalScale(ctx, '/', argv[0], argv[1])) return;
    numbers(ctx, '/', argv[0], argv[1]);
}

FN(fnNeg)
{
    (void)argc;
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_NULL:
        return sqlite3_result_null(ctx);
    case SQLITE_INTEGER: {
        int64_t v = sqlite3_value_int64(argv[0]);
        if (v != INT64_MIN) return sqlite3_result_int64(ctx, -v);
        break;
    }
    case SQLITE_FLOAT:
        return sqlite3_result_double(ctx, -sqlite3_value_double(argv[0]));
    default:
        break;
    }
    Decimal d;
    if (!argDecimal(argv[0], d)) return numberFunctionsInvalidNumber(ctx);
    resultDecimal(ctx, negate(d));
}

// zv_num('digits'): a literal longer than a double holds exactly.
FN(fnNum)
{
    (void)argc;
    Decimal d;
    if (numberFunctionsIsNull(argv[0])) return sqlite3_result_null(ctx);
    if (!argDecimal(argv[0], d)) return numberFunctionsInvalidNumber(ctx);
    resultDecimal(ctx, d);
}

// ABS of a number that is not NULL.
template <class Operand, class Result>
void absoluteOf(Result& res, const Operand& a)
{
    if (a.type() == SQLITE_INTEGER && a.int64() != INT64_MIN) return res.int64(std::llabs(a.int64()));
    if (a.type() == SQLITE_FLOAT) return res.real(std::fabs(a.real()));
    Decimal d;
    if (!a.decimal(d)) return res.error(1722, "ORA-01722: invalid number");
    if (d.sign() < 0) d = negate(d);
    res.decimal(d);
}

FN(fnAbs)
{
    (void)argc;
    if (numberFunctionsIsNull(argv[0])) return sqlite3_result_null(ctx);
    SqlResult r{ctx};
    absoluteOf(r, SqlOperand{argv[0]});
}

FN(fnSign)
{
    (void)argc;
    if (numberFunctionsIsNull(argv[0])) return sqlite3_result_null(ctx);
    Decimal d;
    if (!argDecimal(argv[0], d)) return numberFunctionsInvalidNumber(ctx);
    sqlite3_result_int(ctx, d.sign());
}

FN(fnPower)
{
    (void)argc;
    if (numberFunctionsIsNull(argv[0]) || numberFunctionsIsNull(argv[1])) return sqlite3_result_null(ctx);
    Decimal base, ex;
    if (!argDecimal(argv[0], base) || !argDecimal(argv[1], ex)) return numberFunctionsInvalidNumber(ctx);
    int64_t n;
    if (ex.toInt64(n) && n >= -100000 && n <= 100000) {
        try {
            Decimal r = Decimal::fromInt(1), b = base;
            uint64_t k = uint64_t(n < 0 ? -n : n);
            while (k) {
                if (k & 1) {
                    r = r * b;
                    r.fitNumber();
                }
                k >>= 1;
                if (k) {
                    b = b * b;
                    b.fitNumber();
                }
            }
            if (n < 0) {
                if (r.isZero()) return sqlite3_result_error(ctx, "ORA-01476: divisor is equal to zero", -1);
                r = divide(Decimal::fromInt(1), r);
            }
            return resultDecimal(ctx, r);
        } catch (const OraError& e) {
            return sqlite3_result_error(ctx, e.message.c_str(), -1);
        }
    }
    if (base.sign() < 0)
        return sqlite3_result_error(
            ctx, ("ORA-01428: argument '" + base.text() + "' is out of range").c_str(), -1);
    double r = std::pow(base.toDouble(), ex.toDouble());
    if (!std::isfinite(r)) return sqlite3_result_error(ctx, "ORA-01426: numeric overflow", -1);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.15g", r);
    resultDecimal(ctx, *Decimal::parse(buf));
}

// zv_cmp(a, b): -1, 0 or 1 as a compares with b; NULL when either is NULL. Numbers compare
// by their exact values, anything else as text.
FN(fnCmp)
{
    (void)argc;
    sqlite3_value *a = argv[0], *b = argv[1];
    if (numberFunctionsIsNull(a) || numberFunctionsIsNull(b)) return sqlite3_result_null(ctx);
    int order = 0;
    if (orderOf(SqlOperand{a}, SqlOperand{b}, order)) return sqlite3_result_int(ctx, order);
    std::string sa = valueText(columnValueOf(a)), sb = valueText(columnValueOf(b));
    int c = sa.compare(sb);
    sqlite3_result_int(ctx, c < 0 ? -1 : c > 0 ? 1 : 0);
}

// zv_nkey(x): a text that sorts as the number x does, whatever form the number is kept
// in (ORDER BY of numbers, where a long number may be kept as its digits). "1" for zero;
// "2" + leading power + digits for positives; "0" + complemented power and digits + "~"
// for negatives. Texts that are no numbers sort after them.
FN(fnNumberKey)
{
    (void)argc;
    sqlite3_value* v = argv[0];
    if (numberFunctionsIsNull(v)) return sqlite3_result_null(ctx);
    bool neg = false;
    std::string digits;
    int lead = 0;
    Small sm;
    if (smallOf(v, sm)) {
        if (sm.c == 0) return sqlite3_result_text(ctx, "1", 1, SQLITE_STATIC);
        neg = sm.c < 0;
        digits = std::to_string(neg ? -(__int128(sm.c) == INT64_MIN ? 0 : sm.c) : sm.c);
        if (sm.c == INT64_MIN) digits = "9223372036854775808";
        lead = sm.e + int(digits.size()) - 1;
    } else {
        Decimal d;
        if (!argDecimal(v, d)) {
            std::string t = "3" + valueText(columnValueOf(v));
            return sqlite3_result_text(ctx, t.data(), int(t.size()), SQLITE_TRANSIENT);
        }
        if (d.isZero()) return sqlite3_result_text(ctx, "1", 1, SQLITE_STATIC);
        neg = d.sign() < 0;
        digits = mpz_class(abs(d.coef)).get_str();
        lead = d.exp + int(digits.size()) - 1;
    }
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    char head[16];
    std::snprintf(head, sizeof head, "%c%04d", neg ? '0' : '2', neg ? 5000 - lead : lead + 5000);
    std::string key = head;
    if (neg) {
        for (char& c : digits)
            c = char('9' - (c - '0'));
        key += digits + "~";
    } else
        key += digits;
    sqlite3_result_text(ctx, key.data(), int(key.size()), SQLITE_TRANSIENT);
}

// ---------------------------------------------------------------- aggregates

// SUM and AVG, exact; usable as window functions.
struct SumState {
    int64_t isum;
    int64_t count;
    bool inInt; // isum holds the whole sum
    bool any;
    Decimal* dec; // the sum once it left 64-bit integers
};

SumState* sumState(sqlite3_context* ctx, bool create)
{
    auto* s = static_cast<SumState*>(sqlite3_aggregate_context(ctx, create ? int(sizeof(SumState)) : 0));
    if (s && !s->any && !s->dec && s->count == 0 && !s->inInt) s->inInt = true;
    return s;
}

void sumAdd(sqlite3_context* ctx, sqlite3_value* v, int sign)
{
    if (numberFunctionsIsNull(v)) return;
    SumState* s = sumState(ctx, true);
    if (!s) return sqlite3_result_error_nomem(ctx);
    s->any = true;
    s->count += sign;
    if (s->inInt && sqlite3_value_type(v) == SQLITE_INTEGER) {
        int64_t r;
        if (!__builtin_add_overflow(s->isum, sign * sqlite3_value_int64(v), &r)) {
            s->isum = r;
            return;
        }
    }
    Decimal d;
    if (!argDecimal(v, d)) return numberFunctionsInvalidNumber(ctx);
    if (!s->dec) s->dec = new Decimal(Decimal::fromInt(s->isum));
    s->inInt = false;
    *s->dec = sign > 0 ? *s->dec + d : *s->dec - d;
}

FN(sumStep)
{
    (void)argc;
    sumAdd(ctx, argv[0], 1);
}
FN(sumInverse)
{
    (void)argc;
    sumAdd(ctx, argv[0], -1);
}

void sumResult(sqlite3_context* ctx, bool average, bool final)
{
    SumState* s = sumState(ctx, false);
    if (!s || !s->any || s->count == 0) {
        if (s && final) delete s->dec;
        return sqlite3_result_null(ctx);
    }
    Decimal total = s->dec ? *s->dec : Decimal::fromInt(s->isum);
    if (average)
        resultDecimal(ctx, divide(total, Decimal::fromInt(s->count)));
    else if (!s->dec)
        sqlite3_result_int64(ctx, s->isum);
    else
        resultDecimal(ctx, total);
    if (final) {
        delete s->dec;
        s->dec = nullptr;
    }
}

void sumFinal(sqlite3_context* ctx)
{
    sumResult(ctx, false, true);
}
void sumValue(sqlite3_context* ctx)
{
    sumResult(ctx, false, false);
}
void avgFinal(sqlite3_context* ctx)
{
    sumResult(ctx, true, true);
}
void avgValue(sqlite3_context* ctx)
{
    sumResult(ctx, true, false);
}

// The value of a scalar subquery: fails on a second row.
struct SingleState {
    int rows;
    sqlite3_value* value;
};

FN(singleStep)
{
    (void)argc;
    auto* s = static_cast<SingleState*>(sqlite3_aggregate_context(ctx, int(sizeof(SingleState))));
    if (!s) return sqlite3_result_error_nomem(ctx);
    if (++s->rows > 1)
        return sqlite3_result_error(ctx, "ORA-01427: single-row subquery returns more than one row", -1);
    s->value = sqlite3_value_dup(argv[0]);
}

void singleFinal(sqlite3_context* ctx)
{
    auto* s = static_cast<SingleState*>(sqlite3_aggregate_context(ctx, 0));
    if (!s || !s->value) return sqlite3_result_null(ctx);
    sqlite3_result_value(ctx, s->value);
    sqlite3_value_free(s->value);
    s->value = nullptr;
}

// ---------------------------------------------------------------- chains

// A value in the middle of a long chain of + - * / ||.
struct Operand {
    enum Kind { Null, Number, Date, Text } kind = Null;
    Decimal num;
    DateParts date;
    std::string text;
};

Operand operandOf(sqlite3_value* v)
{
    Operand o;
    if (numberFunctionsIsNull(v)) return o;
    if (sqlite3_value_type(v) == SQLITE_TEXT) {
        std::string t(reinterpret_cast<const char*>(sqlite3_value_text(v)), size_t(sqlite3_value_bytes(v)));
        if (looksLikeDate(t) && parseDateText(t, o.date)) {
            o.kind = Operand::Date;
            return o;
        }
        o.kind = Operand::Text;
        o.text = std::move(t);
        return o;
    }
    if (argDecimal(v, o.num)) {
        o.kind = Operand::Number;
        return o;
    }
    o.kind = Operand::Text;
    o.text = valueText(columnValueOf(v));
    return o;
}

std::string operandText(const Operand& o)
{
    switch (o.kind) {
    case Operand::Number:
        return o.num.text();
    case Operand::Date:
        return dateText(o.date);
    case Operand::Text:
        return o.text;
    default:
        return {};
    }
}

bool operandNumber(const Operand& o, Decimal& d)
{
    if (o.kind == Operand::Number) {
        d = o.num;
        return true;
    }
    if (o.kind != Operand::Text) return false;
    auto p = Decimal::parse(o.text);
    if (!p) return false;
    d = std::move(*p);
    return true;
}

// a op b; throws OraError.
Operand apply(char op, const Operand& a, const Operand& b)
{
    Operand r;
    if (op == '|') {
        const std::string left = operandText(a), right = operandText(b);
        r.text = left + right;
        checkConcatenation(r.text.size(), std::max(left.size(), right.size()));
        r.kind = r.text.empty() ? Operand::Null : Operand::Text;
        return r;
    }
    if (a.kind == Operand::Null || b.kind == Operand::Null) return r;
    if ((op == '+' || op == '-') && (a.kind == Operand::Date || b.kind == Operand::Date)) {
        if (a.kind == Operand::Date && b.kind == Operand::Date) {
            if (op != '-') throw OraError(975, "ORA-00975: date + date not allowed");
            r.kind = Operand::Number;
            r.num = Decimal::fromDouble(dateDays(a.date) - dateDays(b.date));
            return r;
        }
        if (b.kind == Operand::Date && op == '-')
            throw OraError(932, "ORA-00932: inconsistent datatypes: expected NUMBER got DATE");
        Decimal n;
        if (!operandNumber(a.kind == Operand::Date ? b : a, n))
            throw OraError(1722, "ORA-01722: invalid number");
        double days = n.toDouble();
        r.kind = Operand::Date;
        r.date = daysDate(dateDays(a.kind == Operand::Date ? a.date : b.date) + (op == '+' ? days : -days));
        return r;
    }
    Decimal x, y;
    if (!operandNumber(a, x) || !operandNumber(b, y)) throw OraError(1722, "ORA-01722: invalid number");
    r.kind = Operand::Number;
    switch (op) {
    case '+':
        r.num = x + y;
        break;
    case '-':
        r.num = x - y;
        break;
    case '*':
        r.num = x * y;
        break;
    default:
        if (y.isZero()) throw OraError(1476, "ORA-01476: divisor is equal to zero");
        r.num = divide(x, y);
    }
    r.num.fitNumber();
    return r;
}

// The operands of a long chain travel in BLOBs made by zv_pack, so that one zv_arith call
// takes any number of them: SQLite's parser follows only a few levels of nested calls.
constexpr char packMarker[] = "\x01zv$operands\x02";
constexpr size_t packMarkerSize = sizeof(packMarker) - 1;

bool isPack(sqlite3_value* v)
{
    return sqlite3_value_type(v) == SQLITE_BLOB && size_t(sqlite3_value_bytes(v)) >= packMarkerSize &&
           std::memcmp(sqlite3_value_blob(v), packMarker, packMarkerSize) == 0;
}

void packOperand(std::string& out, const Operand& o)
{
    std::string body;
    switch (o.kind) {
    case Operand::Number:
        body = o.num.coef.get_str() + " " + std::to_string(o.num.exp);
        break;
    case Operand::Date:
        body = dateText(o.date);
        break;
    case Operand::Text:
        body = o.text;
        break;
    default:
        break;
    }
    out += char(o.kind);
    uint32_t n = uint32_t(body.size());
    out.append(reinterpret_cast<const char*>(&n), sizeof n);
    out += body;
}

// Appends the operands of a zv_pack BLOB, or of a plain value, to out.
void operandsOf(sqlite3_value* v, std::vector<Operand>& out)
{
    if (!isPack(v)) {
        out.push_back(operandOf(v));
        return;
    }
    const char* p = static_cast<const char*>(sqlite3_value_blob(v)) + packMarkerSize;
    const char* end = p + (size_t(sqlite3_value_bytes(v)) - packMarkerSize);
    while (end - p >= 5) {
        Operand o;
        o.kind = Operand::Kind(*p++);
        uint32_t n = 0;
        std::memcpy(&n, p, sizeof n);
        p += sizeof n;
        std::string body(p, std::min<size_t>(n, size_t(end - p)));
        p += body.size();
        switch (o.kind) {
        case Operand::Number: {
            size_t blank = body.find(' ');
            o.num.coef.set_str(body.substr(0, blank), 10);
            o.num.exp = std::atoi(body.c_str() + blank + 1);
            break;
        }
        case Operand::Date:
            parseDateText(body, o.date);
            break;
        case Operand::Text:
            o.text = std::move(body);
            break;
        default:
            break;
        }
        out.push_back(std::move(o));
    }
}

// zv_pack(a, b, ...): the operands (plain values or packs) in one BLOB, in order.
FN(fnPack)
{
    std::string out(packMarker, packMarkerSize);
    for (int k = 0; k < argc; ++k) {
        if (isPack(argv[k])) {
            out.append(static_cast<const char*>(sqlite3_value_blob(argv[k])) + packMarkerSize,
                       size_t(sqlite3_value_bytes(argv[k])) - packMarkerSize);
            continue;
        }
        packOperand(out, operandOf(argv[k]));
    }
    sqlite3_result_blob(ctx, out.data(), int(out.size()), SQLITE_TRANSIENT);
}

// zv_arith('ops', a, b, c, ...): a ops[0] b ops[1] c ..., left to right; an operand may be a
// zv_pack of several. Long chains of operators are translated into one of these instead of
// one nested call per operator.
FN(fnArithChain)
{
    std::string ops(reinterpret_cast<const char*>(sqlite3_value_text(argv[0])));
    try {
        std::vector<Operand> operands;
        for (int k = 1; k < argc; ++k)
            operandsOf(argv[k], operands);
        if (operands.empty() || ops.size() != operands.size() - 1)
            return sqlite3_result_error(ctx, "zv_arith: operators and operands", -1);
        Operand acc = std::move(operands[0]);
        for (size_t k = 1; k < operands.size(); ++k)
            acc = apply(ops[k - 1], acc, operands[k]);
        switch (acc.kind) {
        case Operand::Null:
            return sqlite3_result_null(ctx);
        case Operand::Number:
            return resultDecimal(ctx, acc.num);
        case Operand::Date: {
            std::string t = dateText(acc.date);
            return sqlite3_result_text(ctx, t.data(), int(t.size()), SQLITE_TRANSIENT);
        }
        default:
            return sqlite3_result_text(ctx, acc.text.data(), int(acc.text.size()), SQLITE_TRANSIENT);
        }
    } catch (const OraError& e) {
        sqlite3_result_error(ctx, e.message.c_str(), -1);
    }
}

// ---------------------------------------------------------------- stored values

// zv_store_number(value, precision, scale, column): the value a NUMBER(p,s) column
// keeps: rounded to the scale, refused when it needs more digits than the precision.
FN(fnStoreNumber)
{
    (void)argc;
    sqlite3_value* v = argv[0];
    const int type = sqlite3_value_type(v);
    if (type == SQLITE_NULL) return sqlite3_result_null(ctx);
    bool hasP = !numberFunctionsIsNull(argv[1]), hasS = !numberFunctionsIsNull(argv[2]);
    int p = hasP ? sqlite3_value_int(argv[1]) : 38, s = hasS ? sqlite3_value_int(argv[2]) : 0;
    if (type == SQLITE_INTEGER) {
        int64_t i = sqlite3_value_int64(v);
        if (!hasP && !hasS) return sqlite3_result_int64(ctx, i);
        if (s >= 0 && p - s <= 18 && p - s >= 0) {
            if (i < pow10i[p - s] && i > -pow10i[p - s]) return sqlite3_result_int64(ctx, i);
        } else if (s >= 0 && p - s > 18)
            return sqlite3_result_int64(ctx, i);
    }
    Small sm;
    if ((type == SQLITE_FLOAT && smallOf(v, sm)) || (type == SQLITE_TEXT && smallText(v, sm))) {
        // a short decimal: round to the scale and check the precision without big integers
        if (!hasP && !hasS && type == SQLITE_FLOAT) return sqlite3_result_value(ctx, v);
        __int128 c = sm.c;
        int e = sm.e;
        if (hasS && -e > s) {
            int drop = -e - s;
            if (drop > 18) {
                c = 0;
                e = 0;
            } else {
                __int128 q = c / pow10i[drop], r = c % pow10i[drop];
                if ((r < 0 ? -r : r) * 2 >= pow10i[drop]) q += c < 0 ? -1 : 1;
                c = q;
                e = -s;
            }
        }
        if (c == 0) return sqlite3_result_int64(ctx, 0);
        int limit = p - s - e; // |c| must stay below 10^limit
        __int128 a = c < 0 ? -c : c;
        if (hasP && (limit <= 0 || (limit <= 18 && a >= pow10i[limit])))
            return sqlite3_result_error(
                ctx, "ORA-01438: value larger than specified precision allowed for this column", -1);
        if (resultSmall(ctx, c, e)) return;
    }
    Decimal d;
    if (sqlite3_value_type(v) == SQLITE_TEXT && sqlite3_value_bytes(v) == 0) return sqlite3_result_null(ctx);
    if (!argDecimal(v, d)) return numberFunctionsInvalidNumber(ctx);
    if (hasS) d = roundAt(d, s);
    try {
        d.fitNumber();
    } catch (const OraError& e) {
        return sqlite3_result_error(ctx, e.message.c_str(), -1);
    }
    if (hasP && !d.isZero() && d.exp + d.digits() - 1 >= p - s)
        return sqlite3_result_error(
            ctx, "ORA-01438: value larger than specified precision allowed for this column", -1);
    resultStoredDecimal(ctx, d);
}

size_t utf8Chars(const unsigned char* p, size_t n)
{
    size_t c = 0;
    for (size_t i = 0; i < n; ++i)
        if ((p[i] & 0xC0) != 0x80) ++c;
    return c;
}

// zv_store_text(value, maximum, in characters, blank padded, column): the text a
// VARCHAR2(n)/CHAR(n) column keeps; refuses a longer one with ORA-12899.
FN(fnStoreText)
{
    (void)argc;
    sqlite3_value* v = argv[0];
    if (numberFunctionsIsNull(v)) return sqlite3_result_null(ctx);
    const bool padded = sqlite3_value_int(argv[3]) != 0;
    if (sqlite3_value_type(v) == SQLITE_TEXT && !padded) {
        // a text that fits goes in as it is, without a copy of its own
        const auto* bytes = sqlite3_value_text(v);
        const size_t size = size_t(sqlite3_value_bytes(v));
        if (size == 0) return sqlite3_result_null(ctx);
        const int64_t max = sqlite3_value_int64(argv[1]);
        const bool inChars = sqlite3_value_int(argv[2]) != 0;
        // (the value itself: a bound one is passed on where it lies, any other copied)
        if ((inChars ? int64_t(utf8Chars(bytes, size)) : int64_t(size)) <= max)
            return sqlite3_result_value(ctx, v);
    }
    std::string text;
    switch (sqlite3_value_type(v)) {
    case SQLITE_TEXT:
        text.assign(reinterpret_cast<const char*>(sqlite3_value_text(v)), size_t(sqlite3_value_bytes(v)));
        break;
    case SQLITE_FLOAT:
        text = doubleText(sqlite3_value_double(v));
        break;
    default:
        text = valueText(columnValueOf(v));
    }
    if (text.empty()) return sqlite3_result_null(ctx);
    int64_t max = sqlite3_value_int64(argv[1]);
    bool inChars = sqlite3_value_int(argv[2]) != 0;
    auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    int64_t actual = inChars ? int64_t(utf8Chars(bytes, text.size())) : int64_t(text.size());
    if (actual > max) {
        std::string msg = "ORA-12899: value too large for column " +
                          std::string(reinterpret_cast<const char*>(sqlite3_value_text(argv[4]))) +
                          " (actual: " + std::to_string(actual) + ", maximum: " + std::to_string(max) + ")";
        return sqlite3_result_error(ctx, msg.c_str(), -1);
    }
    if (padded && actual < max) text.append(size_t(max - actual), ' ');
    sqlite3_result_text(ctx, text.data(), int(text.size()), SQLITE_TRANSIENT);
}

// zv_store_date(value): a DATE column keeps dates only (whole seconds).
FN(fnStoreDate)
{
    (void)argc;
    sqlite3_value* v = argv[0];
    if (numberFunctionsIsNull(v)) return sqlite3_result_null(ctx);
    if (resultStoredDate(ctx, v)) return; // a date as dates are stored is stored as it is
    DateParts p;
    if (sqlite3_value_type(v) != SQLITE_TEXT ||
        !parseDateText(
            std::string(reinterpret_cast<const char*>(sqlite3_value_text(v)), size_t(sqlite3_value_bytes(v))),
            p)) {
        const char* got = sqlite3_value_type(v) == SQLITE_BLOB   ? "BINARY"
                          : sqlite3_value_type(v) == SQLITE_TEXT ? "CHAR"
                                                                 : "NUMBER";
        std::string msg = std::string("ORA-00932: inconsistent datatypes: expected DATE got ") + got;
        return sqlite3_result_error(ctx, msg.c_str(), -1);
    }
    p.timestamp = false;
    p.nanos = 0;
    std::string t = dateText(p);
    sqlite3_result_text(ctx, t.data(), int(t.size()), SQLITE_TRANSIENT);
}

// ---------------------------------------------------------------- letter case

// Upper and lower case of the letters AL32UTF8 folds: Latin (with Latin-1 and Latin
// Extended-A), Greek, Cyrillic and the full-width Latin letters.
char32_t caseOf(char32_t c, bool upper)
{
    if (upper) {
        if (c >= 'a' && c <= 'z') return c - 32;
        if ((c >= 0xE0 && c <= 0xFE && c != 0xF7)) return c - 32;
        if (c >= 0x100 && c <= 0x17F && c != 0x131 && c != 0x138 && c != 0x149 && c != 0x17F) {
            bool oddLower = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
            if (oddLower ? (c % 2 == 0) : (c % 2 == 1)) return c - 1;
            return c;
        }
        if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return c - 32;
        if (c >= 0x430 && c <= 0x44F) return c - 32;
        if (c >= 0x450 && c <= 0x45F) return c - 80;
        if (c >= 0xFF41 && c <= 0xFF5A) return c - 32;
        return c;
    }
    if (c >= 'A' && c <= 'Z') return c + 32;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
    if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x138 && c != 0x149 && c != 0x17F) {
        bool oddLower = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        if (oddLower ? (c % 2 == 1) : (c % 2 == 0)) return c + 1;
        return c;
    }
    if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 32;
    if (c >= 0x410 && c <= 0x42F) return c + 32;
    if (c >= 0x400 && c <= 0x40F) return c + 80;
    if (c >= 0xFF21 && c <= 0xFF3A) return c + 32;
    return c;
}

// UPPER or LOWER of UTF-8 text.
std::string foldedCase(const unsigned char* p, size_t n, bool upper)
{
    std::string out;
    out.reserve(n);
    for (size_t i = 0; i < n;) {
        unsigned char b = p[i];
        if (b < 0x80) {
            out += char(upper ? (b >= 'a' && b <= 'z' ? b - 32 : b) : (b >= 'A' && b <= 'Z' ? b + 32 : b));
            ++i;
            continue;
        }
        int len = (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 1;
        if (len == 1 || i + size_t(len) > n) {
            out += char(b);
            ++i;
            continue;
        }
        char32_t c = len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
        for (int k = 1; k < len; ++k)
            c = (c << 6) | (p[i + size_t(k)] & 0x3F);
        appendUtf8(out, caseOf(c, upper));
        i += size_t(len);
    }
    return out;
}

void foldCase(sqlite3_context* ctx, sqlite3_value* v, bool upper)
{
    if (numberFunctionsIsNull(v)) return sqlite3_result_null(ctx);
    const std::string out = foldedCase(sqlite3_value_text(v), size_t(sqlite3_value_bytes(v)), upper);
    sqlite3_result_text(ctx, out.data(), int(out.size()), SQLITE_TRANSIENT);
}

FN(fnUpper)
{
    (void)argc;
    foldCase(ctx, argv[0], true);
}
FN(fnLower)
{
    (void)argc;
    foldCase(ctx, argv[0], false);
}

} // namespace

void arithNumbers(sqlite3_context* ctx, char op, sqlite3_value* a, sqlite3_value* b)
{
    numbers(ctx, op, a, b);
}

void moduloNumbers(sqlite3_context* ctx, sqlite3_value* a, sqlite3_value* b)
{
    SqlResult r{ctx};
    moduloOf(r, SqlOperand{a}, SqlOperand{b}, [&] { sqlite3_result_value(ctx, a); });
}

Value realOfDecimal(int64_t c, int decimals)
{
    Value v = Value::real(double(c) / powersOf10[decimals]);
    v.i = decimalTag(c, decimals);
    return v;
}

bool shortNumberOf(const Value& v, bool made, ShortNumber& out)
{
    if (v.kind == Value::Integer) {
        out.c = v.i;
        out.e = 0;
        return true;
    }
    if (v.kind != Value::Real) return false;
    return knownDecimal(v, out.c, out.e, made) || smallOf(ValueOperand{v, made}, out);
}

bool shortArithmetic(char op, ShortNumber a, ShortNumber b, ShortNumber& out)
{
    ShortResult r{out};
    return shortNumbersOf(r, op, ShortOperand{a}, ShortOperand{b}) && !r.failed;
}

bool shortModulo(ShortNumber a, ShortNumber b, ShortNumber& out)
{
    ShortResult r{out};
    moduloOf(r, ShortOperand{a}, ShortOperand{b}, [&] { out = a; });
    return !r.failed;
}

bool shortOrder(ShortNumber a, ShortNumber b, int& order)
{
    if (a.e == b.e) {
        order = a.c < b.c ? -1 : a.c > b.c ? 1 : 0;
        return true;
    }
    const int e = std::min(a.e, b.e);
    if (a.e - e > 18 || b.e - e > 18) return false;
    const __int128 x = __int128(a.c) * pow10i[a.e - e], y = __int128(b.c) * pow10i[b.e - e];
    order = x < y ? -1 : x > y ? 1 : 0;
    return true;
}

void setShortValue(Value& out, ShortNumber n)
{
    // a step's result, its trailing zeros dropped already
    if (n.e == 0) {
        out.kind = Value::Integer;
        out.i = n.c;
        out.d = 0;
        return;
    }
    if (n.e < 0 && n.e >= -22 && n.c % 10 != 0 && n.c < pow10i[15] && n.c > -pow10i[15]) {
        out.kind = Value::Real;
        out.d = double(n.c) / powersOf10[-n.e];
        out.i = decimalTag(n.c, -n.e);
        return;
    }
    // (a dividend given back keeps its own form)
    Value v;
    ValueResult r{v};
    if (!resultSmall(r, n.c, n.e)) v = decimalValue(Decimal{mpz_class(long(n.c)), n.e});
    out.kind = v.kind;
    out.i = v.i;
    out.d = v.d;
    out.s = std::move(v.s);
}

Value valueOfShort(ShortNumber n)
{
    Value out;
    setShortValue(out, n);
    return out;
}

Value numberArithmetic(char op, const Value& a, const Value& b)
{
    Value out;
    ValueResult r{out};
    numbersOf(r, op, ValueOperand{a}, ValueOperand{b});
    return out;
}

Value numberArithmetic(char op, const Value& a, bool aMade, const Value& b, bool bMade)
{
    Value out;
    ValueResult r{out};
    numbersOf(r, op, ValueOperand{a, aMade}, ValueOperand{b, bMade});
    return out;
}

Value numberModulo(const Value& a, const Value& b)
{
    Value out;
    ValueResult r{out};
    moduloOf(r, ValueOperand{a}, ValueOperand{b}, [&] { out = a; });
    return out;
}

Value textCase(const Value& a, bool upper)
{
    return Value::text(foldedCase(reinterpret_cast<const unsigned char*>(a.s.data()), a.s.size(), upper));
}

Value numberAbsolute(const Value& a)
{
    Value out;
    ValueResult r{out};
    absoluteOf(r, ValueOperand{a});
    return out;
}

bool numberOrder(const Value& a, const Value& b, int& order)
{
    return orderOf(ValueOperand{a}, ValueOperand{b}, order);
}

void registerNumberFunctions(sqlite3* db)
{
    struct Def {
        const char* name;
        int args;
        void (*fn)(sqlite3_context*, int, sqlite3_value**);
    };
    static const Def defs[] = {
        {"zv_mul", 2, fnMul},
        {"zv_div", 2, fnDiv},
        {"zv_neg", 1, fnNeg},
        {"zv_num", 1, fnNum},
        {"zv_abs", 1, fnAbs},
        {"zv_sign", 1, fnSign},
        {"zv_power", 2, fnPower},
        {"zv_arith", -1, fnArithChain},
        {"zv_pack", -1, fnPack},
        {"zv_cmp", 2, fnCmp},
        {"zv_nkey", 1, fnNumberKey},
        {"zv_store_number", 3, fnStoreNumber},
        {"zv_store_text", 5, fnStoreText},
        {"zv_store_date", 1, fnStoreDate},
        {"upper", 1, fnUpper},
        {"lower", 1, fnLower},
    };
    for (const Def& d : defs)
        sqlite3_create_function_v2(db, d.name, d.args, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, d.fn,
                                   nullptr, nullptr, nullptr);
    sqlite3_create_window_function(db, "zv_sum", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, sumStep,
                                   sumFinal, sumValue, sumInverse, nullptr);
    sqlite3_create_window_function(db, "zv_avg", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, sumStep,
                                   avgFinal, avgValue, sumInverse, nullptr);
    sqlite3_create_function_v2(db, "zv_single", 1, SQLITE_UTF8, nullptr, nullptr, singleStep, singleFinal,
                               nullptr);
}

} // namespace zelvar::embedded

#undef FN
