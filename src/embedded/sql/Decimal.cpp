// Exact decimal arithmetic over GMP integers, and the way numbers are stored in SQLite.

#include "embedded/sql/Decimal.h"

#include "embedded/Engine.h"

#include <cmath>
#include <cstring>
#include <deque>

namespace zelvar::embedded {

namespace {

// Holds a number as a GMP integer times a power of ten and moves it between SQLite values, doubles
// and text. Input comes in through fromInt, fromDouble or parse; sums, differences and products
// stay exact, while division rounds to the number format's precision. On the way out fitNumber
// applies that precision and the range limits, then the shortest form that keeps the digits is
// chosen: integer, double, or the digits themselves. Much of the code relies on normalize having
// stripped trailing zeros from the coefficient. The power cache is per thread.
const double pow10d[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                         1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Powers of ten, computed once per thread. A deque, because callers hold the
// reference while a later call in the same expression appends further powers:
// appending to a deque leaves the existing elements where they are.
const mpz_class& pow10z(unsigned n)
{
    static thread_local std::deque<mpz_class> cache;
    // The index is the exponent, so the next power to append is always 10^size.
    while (cache.size() <= n) {
        mpz_class p;
        mpz_ui_pow_ui(p.get_mpz_t(), 10, cache.size());
        cache.push_back(std::move(p));
    }
    return cache[n];
}

// Divides by 10^n rounding half away from zero.
mpz_class divRound(const mpz_class& v, unsigned n)
{
    if (n == 0) return v;
    mpz_class q, r;
    const mpz_class& d = pow10z(n);
    mpz_tdiv_qr(q.get_mpz_t(), r.get_mpz_t(), v.get_mpz_t(), d.get_mpz_t());
    // The remainder has the sign of v, so its magnitude is tested and the step goes away from
    // zero: -25 with n = 1 gives q = -2, r = -5, and 10 >= 10 makes it -3.
    mpz_class twice = mpz_class(abs(r)) * 2;
    if (twice >= d) q += sgn(v);
    return q;
}

// The marker before the digits of a long number stored in a column.
const char storedMarker[] = {'\x00', '\x7f', 'N'};
// The length is kept apart because the marker begins with a zero byte and has no terminator, so
// string functions cannot measure it.
constexpr int storedMarkerSize = 3;

} // namespace

Decimal Decimal::fromInt(int64_t v)
{
    Decimal d;
    d.coef = static_cast<long>(v);
    return d;
}

// NaN and the infinities become zero here, so a caller that must tell them apart has to test
// first.
Decimal Decimal::fromDouble(double v)
{
    Decimal d;
    if (v == 0 || !std::isfinite(v)) return d;
    // the fewest decimals that give this double back, to the 15 digits a double holds
    for (int k = 0; k <= 22; ++k) {
        // For 0.1, k = 0 rounds to 0 and fails, then k = 1 gives 1 and 1 / 10 == 0.1, so the
        // result is 1 with exponent -1.
        double m = v * pow10d[k];
        if (std::fabs(m) >= 1e15) break;
        double r = std::nearbyint(m);
        if (r / pow10d[k] == v) {
            d.coef = static_cast<long>(r);
            d.exp = -k;
            d.normalize();
            return d;
        }
    }
    // Reached by values of 1e15 and up, very small ones, and those needing more than 15 digits.
    // The sum 0.1 + 0.2 prints as 0.3 here, dropping its binary noise. A finite double prints as
    // text that parse accepts, hence the unchecked dereference.
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.15g", v);
    return *parse(buf);
}

// Accepts blanks around the number, one sign, digits with at most one point, and an exponent;
// anything left over gives nullopt. "0.050" collects the digits "50" with fraction 3, which
// normalize turns into 5 with exponent -2.
std::optional<Decimal> Decimal::parse(std::string_view s)
{
    size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t' || s[a] == '\n' || s[a] == '\r'))
        ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\n' || s[b - 1] == '\r'))
        --b;
    if (a == b) return std::nullopt;
    bool neg = false;
    if (s[a] == '+' || s[a] == '-') {
        neg = s[a] == '-';
        ++a;
    }
    std::string digits;
    int fraction = 0;
    bool point = false, any = false;
    size_t i = a;
    for (; i < b; ++i) {
        char c = s[i];
        if (c >= '0' && c <= '9') {
            any = true;
            // Leading zeros are not stored, but those after the point still shift the value, so
            // they count in fraction.
            if (digits.empty() && c == '0') {
                if (point) ++fraction;
                continue;
            }
            digits += c;
            if (point) ++fraction;
        } else if (c == '.' && !point)
            point = true;
        else
            break;
    }
    // Rejects a lone sign or point; a text of zeros passes, as any is set even when digits stays
    // empty.
    if (!any) return std::nullopt;
    long e = 0;
    if (i < b && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        bool eneg = false;
        if (i < b && (s[i] == '+' || s[i] == '-')) eneg = s[i++] == '-';
        if (i >= b) return std::nullopt;
        // Further exponent digits are consumed but stop adding once e reaches 100000, so a long
        // exponent cannot overflow; the result is clamped below.
        for (; i < b && s[i] >= '0' && s[i] <= '9'; ++i)
            if (e < 100000) e = e * 10 + (s[i] - '0');
        if (eneg) e = -e;
    }
    if (i != b) return std::nullopt;
    Decimal d;
    if (digits.empty()) return d;
    // Eighteen digits fit a 64-bit integer whatever they are, so the big-integer parser is needed
    // only beyond that.
    if (digits.size() <= 18)
        d.coef = static_cast<long>(std::atoll(digits.c_str()));
    else
        d.coef.set_str(digits, 10);
    if (neg) d.coef = -d.coef;
    long ex = e - fraction;
    if (ex > 100000) ex = 100000;
    if (ex < -100000) ex = -100000;
    d.exp = int(ex);
    d.normalize();
    return d;
}

// Leaves a coefficient not divisible by ten, or zero with exponent 0. toInt64 depends on this when
// it takes a negative exponent to mean a fraction. Zero must return early, since dividing it by
// ten would never end.
void Decimal::normalize()
{
    if (coef == 0) {
        exp = 0;
        return;
    }
    if (coef.fits_slong_p()) {
        // one limb: plain integer steps
        long v = coef.get_si();
        if (v % 10 != 0) return;
        while (v % 10 == 0) {
            v /= 10;
            ++exp;
        }
        coef = v;
        return;
    }
    while (mpz_divisible_ui_p(coef.get_mpz_t(), 10)) {
        mpz_divexact_ui(coef.get_mpz_t(), coef.get_mpz_t(), 10);
        ++exp;
    }
}

int Decimal::digits() const
{
    if (coef == 0) return 1;
    // GMP's size in base 10 is either exact or one too high, so a coefficient below 10^(n-1) shows
    // the estimate was over.
    int n = int(mpz_sizeinbase(coef.get_mpz_t(), 10));
    if (n > 1 && mpz_cmpabs(coef.get_mpz_t(), pow10z(unsigned(n - 1)).get_mpz_t()) < 0) --n;
    return n;
}

// Rounds to the precision kept and checks the range. For 1/3 the leading digit is at 10^-1, an odd
// power, so 40 digits stay; for 10/3 it is at 10^0 and 39 stay.
void Decimal::fitNumber()
{
    normalize();
    if (coef == 0) return;
    int n = digits();
    int lead = exp + n - 1; // power of ten of the leading digit
    // twenty base-100 digits: 40 decimal digits when the leading pair is full, else 39
    int allowed = (lead % 2 != 0) ? 40 : 39;
    if (n > allowed) {
        coef = divRound(coef, unsigned(n - allowed));
        exp += n - allowed;
        normalize();
        n = digits();
        // Rounding can carry into a new leading digit, as 99...9 becoming 1 with a higher
        // exponent, so the power is taken again before the range checks.
        lead = exp + n - 1;
    }
    // Too large is an error, while too small quietly becomes zero.
    if (lead >= 126) throw OraError(1426, "ORA-01426: numeric overflow");
    if (lead < -130) {
        coef = 0;
        exp = 0;
    }
}

// Returns false for a fraction or a value outside 64 bits, and then leaves out untouched.
bool Decimal::toInt64(int64_t& out) const
{
    if (exp < 0) return false;
    if (exp == 0) {
        if (!coef.fits_slong_p()) return false;
        out = coef.get_si();
        return true;
    }
    // A nonzero coefficient times 10^19 already exceeds 64 bits, so the large product is never
    // built.
    if (exp > 18) return coef == 0 ? (out = 0, true) : false;
    mpz_class v = coef * pow10z(unsigned(exp));
    if (!v.fits_slong_p()) return false;
    out = v.get_si();
    return true;
}

double Decimal::toDouble() const
{
    if (coef == 0) return 0;
    // Up to 15 digits and powers up to 10^22 are both exact as doubles, so the one division or
    // multiplication rounds just once. Other values go through strtod to be rounded correctly.
    if (digits() <= 15 && exp >= -22 && exp <= 22) {
        double c = coef.get_d();
        return exp < 0 ? c / pow10d[-exp] : c * pow10d[exp];
    }
    return std::strtod(text().c_str(), nullptr);
}

std::string Decimal::text() const
{
    if (coef == 0) return "0";
    std::string digitsText = mpz_class(abs(coef)).get_str();
    std::string out = coef < 0 ? "-" : "";
    int n = int(digitsText.size());
    // Where the point falls: 1234 with exponent -2 gives pos 2 and "12.34", while 5 with exponent
    // -2 gives pos -1 and ".05", with no zero before the point.
    int pos = n + exp; // digits before the point
    std::string plain;
    if (exp >= 0)
        plain = digitsText + std::string(size_t(exp), '0');
    else if (pos <= 0)
        plain = "." + std::string(size_t(-pos), '0') + digitsText;
    else
        plain = digitsText.substr(0, size_t(pos)) + "." + digitsText.substr(size_t(pos));
    if (out.size() + plain.size() <= 64) return out + plain;
    // past 64 characters: d.dddE+nn
    std::string mant = digitsText.substr(0, 1);
    if (n > 1) mant += "." + digitsText.substr(1);
    int e10 = pos - 1;
    std::string ex = std::to_string(std::abs(e10));
    if (ex.size() < 2) ex = "0" + ex;
    return out + mant + "E" + (e10 < 0 ? "-" : "+") + ex;
}

// Writes the magnitude only; the sign is not in the text. 1.5 at scale 2 goes "15", "150", "1.50".
// A scale of zero or less gives whole digits without a point.
std::string Decimal::fixed(int scale) const
{
    Decimal r = roundAt(*this, scale);
    mpz_class v = mpz_class(abs(r.coef));
    int e = r.exp;
    // value = v * 10^e with e >= -scale; write with exactly `scale` decimals
    std::string d = v.get_str();
    if (e > 0) d += std::string(size_t(e), '0');
    int decimals = e < 0 ? -e : 0;
    if (decimals < scale) d += std::string(size_t(scale - decimals), '0');
    // Ensures a digit before the point: 0.05 at scale 2 has "5", gets two zeros to make "005", and
    // comes out as "0.05".
    if (int(d.size()) <= scale) d.insert(0, size_t(scale - int(d.size()) + 1), '0');
    if (scale <= 0) return d;
    return d.substr(0, d.size() - size_t(scale)) + "." + d.substr(d.size() - size_t(scale));
}

int compare(const Decimal& a, const Decimal& b)
{
    int sa = a.sign(), sb = b.sign();
    if (sa != sb) return sa < sb ? -1 : 1;
    if (sa == 0) return 0;
    if (a.exp == b.exp) return cmp(a.coef, b.coef) < 0 ? -1 : cmp(a.coef, b.coef) > 0 ? 1 : 0;
    int m = std::min(a.exp, b.exp);
    // Both coefficients are brought to the smaller exponent, which keeps them whole: 1.5 against 2
    // compares 15 with 20.
    mpz_class x = a.coef * pow10z(unsigned(a.exp - m)), y = b.coef * pow10z(unsigned(b.exp - m));
    int c = cmp(x, y);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// The sum is exact and not cut to the stored precision; that happens when a result is handed out.
// Returning early for zero avoids scaling for nothing.
Decimal operator+(const Decimal& a, const Decimal& b)
{
    if (a.coef == 0) return b;
    if (b.coef == 0) return a;
    Decimal r;
    int m = std::min(a.exp, b.exp);
    r.coef = a.coef * pow10z(unsigned(a.exp - m)) + b.coef * pow10z(unsigned(b.exp - m));
    r.exp = m;
    r.normalize();
    return r;
}

Decimal negate(Decimal a)
{
    a.coef = -a.coef;
    return a;
}

Decimal operator-(const Decimal& a, const Decimal& b)
{
    return a + negate(b);
}

Decimal operator*(const Decimal& a, const Decimal& b)
{
    Decimal r;
    r.coef = a.coef * b.coef;
    r.exp = a.exp + b.exp;
    // Factors without trailing zeros can still produce them, as 2 * 5 = 10.
    r.normalize();
    return r;
}

// The caller must rule out a zero b, which GMP's division does not accept.
Decimal divide(const Decimal& a, const Decimal& b)
{
    Decimal r;
    if (a.coef == 0) return r;
    // Scales a so that the quotient has at least 43 digits, more than the 40 fitNumber may keep.
    // The truncation below thus falls past the rounding digit and cannot change the outcome.
    int k = std::max(0, 43 + b.digits() - a.digits());
    mpz_class num = a.coef * pow10z(unsigned(k));
    mpz_tdiv_q(r.coef.get_mpz_t(), num.get_mpz_t(), b.coef.get_mpz_t());
    r.exp = a.exp - b.exp - k;
    r.fitNumber();
    return r;
}

// The remainder takes the sign of a, so -7 and 3 give -1. As in divide, b must not be zero.
Decimal modulo(const Decimal& a, const Decimal& b)
{
    int m = std::min(a.exp, b.exp);
    mpz_class x = a.coef * pow10z(unsigned(a.exp - m)), y = b.coef * pow10z(unsigned(b.exp - m));
    Decimal r;
    mpz_tdiv_r(r.coef.get_mpz_t(), x.get_mpz_t(), y.get_mpz_t());
    r.exp = m;
    r.normalize();
    return r;
}

// A negative scale rounds left of the point: 1250 at -2 is 125 with exponent 1, loses one digit to
// become 13 with exponent 2, and so 1300.
Decimal roundAt(const Decimal& a, int scale)
{
    if (a.exp >= -scale) return a;
    Decimal r;
    r.coef = divRound(a.coef, unsigned(-scale - a.exp));
    r.exp = -scale;
    r.normalize();
    return r;
}

// Cuts toward zero, so -1.29 at scale 1 gives -1.2.
Decimal truncAt(const Decimal& a, int scale)
{
    if (a.exp >= -scale) return a;
    Decimal r;
    mpz_tdiv_q(r.coef.get_mpz_t(), a.coef.get_mpz_t(), pow10z(unsigned(-scale - a.exp)).get_mpz_t());
    r.exp = -scale;
    r.normalize();
    return r;
}

// Rounds toward positive infinity, so -1.5 gives -1, where floorOf gives -2.
Decimal ceilOf(const Decimal& a)
{
    if (a.exp >= 0) return a;
    Decimal r;
    mpz_cdiv_q(r.coef.get_mpz_t(), a.coef.get_mpz_t(), pow10z(unsigned(-a.exp)).get_mpz_t());
    r.normalize();
    return r;
}

Decimal floorOf(const Decimal& a)
{
    if (a.exp >= 0) return a;
    Decimal r;
    mpz_fdiv_q(r.coef.get_mpz_t(), a.coef.get_mpz_t(), pow10z(unsigned(-a.exp)).get_mpz_t());
    r.normalize();
    return r;
}

bool storedNumberText(const void* blob, int bytes, std::string* text)
{
    // At least one byte must follow the marker; testing the length first also keeps memcmp away
    // from an empty blob's null pointer.
    if (bytes <= storedMarkerSize || std::memcmp(blob, storedMarker, storedMarkerSize) != 0) return false;
    if (text)
        text->assign(static_cast<const char*>(blob) + storedMarkerSize, size_t(bytes - storedMarkerSize));
    return true;
}

// Returns false with out unchanged for NULL, text that is not a number, and blobs without the
// marker.
bool argDecimal(sqlite3_value* v, Decimal& out)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        out = Decimal::fromInt(sqlite3_value_int64(v));
        return true;
    case SQLITE_FLOAT:
        out = Decimal::fromDouble(sqlite3_value_double(v));
        return true;
    case SQLITE_TEXT: {
        auto d = Decimal::parse(std::string_view(reinterpret_cast<const char*>(sqlite3_value_text(v)),
                                                 size_t(sqlite3_value_bytes(v))));
        if (!d) return false;
        out = std::move(*d);
        return true;
    }
    case SQLITE_BLOB: {
        std::string t;
        if (!storedNumberText(sqlite3_value_blob(v), sqlite3_value_bytes(v), &t)) return false;
        auto d = Decimal::parse(t);
        if (!d) return false;
        out = std::move(*d);
        return true;
    }
    default:
        return false;
    }
}

namespace {

// The form d is kept in: 'I' (INTEGER, into i), 'R' (REAL) or 'T' (the digits).
char shortForm(Decimal& d, int64_t& i)
{
    // Fits d in place, so callers that go on to write the digits write the rounded ones. This can
    // throw on overflow.
    d.fitNumber();
    if (d.toInt64(i)) return 'I';
    if (d.digits() <= 15 && d.exp >= -22 && d.exp <= 22) return 'R';
    return 'T';
}

// INTEGER, REAL or (long) the digits; false when only the digits will do.
bool resultShort(sqlite3_context* ctx, Decimal& d)
{
    int64_t i = 0;
    switch (shortForm(d, i)) {
    case 'I':
        sqlite3_result_int64(ctx, i);
        return true;
    case 'R':
        sqlite3_result_double(ctx, d.toDouble());
        return true;
    default:
        return false;
    }
}

} // namespace

// An overflow leaves here as an OraError, unlike in the two result functions below, which turn it
// into an SQLite error.
Value decimalValue(Decimal d)
{
    int64_t i = 0;
    switch (shortForm(d, i)) {
    case 'I':
        return Value::integer(i);
    case 'R':
        // At most 15 digits are left in this case, so the coefficient fits the integer argument.
        if (d.exp < 0) return realOfDecimal(d.coef.get_si(), -d.exp);
        return Value::real(d.toDouble());
    default:
        return Value::text(d.text());
    }
}

void resultDecimal(sqlite3_context* ctx, Decimal d)
{
    try {
        if (resultShort(ctx, d)) return;
    } catch (const OraError& e) {
        sqlite3_result_error(ctx, e.message.c_str(), -1);
        return;
    }
    std::string t = d.text();
    // The text is local, so SQLite has to take its own copy.
    sqlite3_result_text(ctx, t.data(), int(t.size()), SQLITE_TRANSIENT);
}

// Like resultDecimal, except that long digits go out as a blob behind the marker, the form
// argDecimal recognises and reads back.
void resultStoredDecimal(sqlite3_context* ctx, Decimal d)
{
    try {
        if (resultShort(ctx, d)) return;
    } catch (const OraError& e) {
        sqlite3_result_error(ctx, e.message.c_str(), -1);
        return;
    }
    std::string t(storedMarker, storedMarkerSize);
    t += d.text();
    sqlite3_result_blob(ctx, t.data(), int(t.size()), SQLITE_TRANSIENT);
}

std::string doubleText(double v)
{
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "~" : "-~";
    // short values without big integers: digits and a point
    for (int k = 0; k <= 15; ++k) {
        double m = v * pow10d[k];
        if (std::fabs(m) >= 1e15) break;
        double r = std::nearbyint(m);
        // The first k that gives v back is the shortest form, by the same test as in fromDouble,
        // so both yield the same digits.
        if (r / pow10d[k] != v) continue;
        int64_t c = int64_t(r);
        bool neg = c < 0;
        std::string digits = std::to_string(neg ? -c : c);
        if (k > 0) {
            // Pads so the point can go in front: 0.05 stops at k = 2 with "5", becomes "05" and
            // then ".05", the same style as Decimal::text.
            if (int(digits.size()) <= k) digits.insert(0, size_t(k - int(digits.size())), '0');
            digits.insert(digits.size() - size_t(k), ".");
            while (digits.back() == '0')
                digits.pop_back();
            if (digits.back() == '.') digits.pop_back();
        }
        if (digits.empty()) digits = "0";
        return neg ? "-" + digits : digits;
    }
    return Decimal::fromDouble(v).text();
}

} // namespace zelvar::embedded
