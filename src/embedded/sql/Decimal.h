#pragma once
// Exact decimal numbers as the NUMBER type holds them: a value is an integer
// coefficient times a power of ten, kept to Oracle's precision (twenty base-100
// digits, 38 to 40 significant decimal digits) and range.
//
// How the engine stores such a value in SQLite (see numberStorage below):
//  - an integral value that fits 64 bits: INTEGER (the fast path);
//  - a value of at most 15 significant digits: REAL. The double is only a
//    container: every decimal of 15 digits or fewer maps to a distinct double
//    and is read back exactly (shortest decimal), so SQLite's own comparisons
//    and sorting of such values stay exact;
//  - anything longer: in an expression a TEXT of the digits; in a table column
//    a BLOB of the digits behind a marker, because a column of numeric affinity
//    would turn a TEXT into a double. Readers of values (columnValue) give the
//    digits back as a TEXT.

#include <cstdint>
#include <gmpxx.h>
#include <optional>
#include <sqlite3.h>
#include <string>
#include <string_view>

namespace zelvar::embedded {

struct Decimal {
    mpz_class coef; // signed
    int exp = 0;    // value = coef * 10^exp

    static Decimal fromInt(int64_t v);
    // The decimal a stored double stands for (shortest form, at most 17 digits).
    static Decimal fromDouble(double v);
    // Oracle number text: [sign] digits [. digits] [E [sign] digits], blanks around allowed.
    static std::optional<Decimal> parse(std::string_view text);

    int sign() const { return sgn(coef); }
    bool isZero() const { return coef == 0; }
    // Drops trailing zeros of the coefficient.
    void normalize();
    // Rounds to the digits a NUMBER holds; throws OraError 1426 on overflow, gives 0 below the range.
    void fitNumber();
    // Number of decimal digits of the coefficient (1 for zero).
    int digits() const;
    // Integral value within 64 bits.
    bool toInt64(int64_t& out) const;
    double toDouble() const;
    // Oracle's text of the number: "123", "-1.5", ".000001"; scientific only past 64 characters.
    std::string text() const;
    // Plain digits with exactly `scale` decimals (scale >= 0) of the absolute value, rounded half up.
    std::string fixed(int scale) const;
};

int compare(const Decimal& a, const Decimal& b);
Decimal operator+(const Decimal& a, const Decimal& b);
Decimal operator-(const Decimal& a, const Decimal& b);
Decimal operator*(const Decimal& a, const Decimal& b);
Decimal negate(Decimal a);
// Quotient to the precision of a NUMBER; b must not be zero.
Decimal divide(const Decimal& a, const Decimal& b);
// a - b * trunc(a / b) (Oracle's MOD); b must not be zero.
Decimal modulo(const Decimal& a, const Decimal& b);
// Rounds (half away from zero) or truncates to `scale` decimals (negative: left of the point).
Decimal roundAt(const Decimal& a, int scale);
Decimal truncAt(const Decimal& a, int scale);
Decimal ceilOf(const Decimal& a);
Decimal floorOf(const Decimal& a);

// A number argument of a SQL function: false when the value is no number (text that does
// not read as one). NULL must be checked before.
bool argDecimal(sqlite3_value* v, Decimal& out);
// Sets a function result to a number as the engine stores it (INTEGER, REAL or TEXT).
void resultDecimal(sqlite3_context* ctx, Decimal d);
// The same for a value stored into a table column (BLOB in place of TEXT).
void resultStoredDecimal(sqlite3_context* ctx, Decimal d);
// True when a BLOB is a stored long number; its digits in text.
bool storedNumberText(const void* blob, int bytes, std::string* text);

// A number as the engine holds it in an expression: INTEGER, REAL of at most 15 digits, or
// the digits in a TEXT; throws ORA-01426 past NUMBER's range.
struct Value;
Value decimalValue(Decimal d);
// The REAL of the decimal c * 10^-decimals (|c| < 10^15, 0 <= decimals <= 22), which keeps c and
// decimals for the number steps (see NumberFunctions.cpp).
Value realOfDecimal(int64_t c, int decimals);
// a op b ('+', '-', '*', '/') of two numbers as numberArithmetic gives it, where aMade (bMade)
// says the operand comes straight from the number steps or a literal's parse, untouched since
// (its kept decimal is then taken without a check).
Value numberArithmetic(char op, const Value& a, bool aMade, const Value& b, bool bMade);

// A number the steps above take without the long decimal: c * 10^e, an INTEGER where e is 0,
// else (e < 0) a REAL of at most 15 digits. A chain of steps can carry its numbers so and make
// the double only for the value it gives out.
struct ShortNumber {
    int64_t c = 0;
    int e = 0;
};
// The short number of an INTEGER or a REAL (made: as numberArithmetic's aMade); false for any
// other value, and for a REAL of more digits.
bool shortNumberOf(const Value& v, bool made, ShortNumber& out);
// a op b ('+', '-', '*', '/') and MOD(a, b) by the steps numberArithmetic and numberModulo take,
// where those give an INTEGER or a short REAL; false where they would go on to the long decimal
// or raise an error (their own call then gives that value or error).
bool shortArithmetic(char op, ShortNumber a, ShortNumber b, ShortNumber& out);
bool shortModulo(ShortNumber a, ShortNumber b, ShortNumber& out);
// Numeric order of two short numbers (-1, 0, 1); false when they are too far apart in scale for
// the short steps (numberOrder then gives it).
bool shortOrder(ShortNumber a, ShortNumber b, int& order);
// The value of a short number: the INTEGER, or the REAL that keeps its decimal (realOfDecimal).
Value valueOfShort(ShortNumber n);
// The same into a value that holds no text and no LOB (its number replaced).
void setShortValue(Value& out, ShortNumber n);

// Oracle's text of a stored double (exact for values the engine stored).
std::string doubleText(double v);

void registerNumberFunctions(sqlite3* db);

} // namespace zelvar::embedded
