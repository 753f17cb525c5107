/*
 * Turns doubles into text, either in a plain form or through a format string with up to three
 * sections. A value first becomes a Decimal, a digit string with a point position, so rounding
 * works on decimal digits instead of binary fractions. FormatFloat splits and parses the format,
 * picks a section by the sign the value has after rounding, and lets formatNumber build the
 * digits. The parsed format is kept per thread, while the separators are read from FormatSettings
 * at each call.
 */
#include "Format.h"

#include "DateTime.h"

#include <cmath>

namespace {

using zelvar::platform::FormatSettings;

// A decimal form of |value|: digits without leading zeros (empty for 0) and the
// position of the decimal point relative to them (digits "15", point 1: 1.5).
struct Decimal {
    QString digits;
    int point = 0;
};

// The sign is dropped, so callers add it themselves. 1234.5 prints as "1.23450000000000e+03",
// which gives digits "12345" and point 4.
Decimal toDecimal(double value)
{
    Decimal d;
    // Zero and non-finite values share the empty result; FloatToStr and FormatFloat sort out the
    // non-finite ones beforehand.
    if (value == 0 || !std::isfinite(value)) return d;
    // 15 significant digits, as the double's decimal value is meant to read.
    QString s = QString::number(std::fabs(value), 'e', 14); // d.dddddddddddddde±xx
    qsizetype e = s.indexOf(u'e');
    int exp = s.mid(e + 1).toInt();
    QString digits = s.left(e);
    digits.remove(u'.');
    while (digits.endsWith(u'0'))
        digits.chop(1);
    d.digits = digits;
    d.point = exp + 1;
    return d;
}

// Rounds to the given number of decimals, halves away from zero.
void roundDecimal(Decimal& d, int decimals)
{
    // The number of leading digits that survive. 1234.56 to one decimal has digits "123456" and
    // point 4, so 5 stay and the sixth, "6", rounds them up to "12346".
    const qsizetype keep = d.point + decimals;
    if (keep >= d.digits.size()) return;
    // The first digit lies at least two places below the last decimal kept, so it cannot round up:
    // 0.004 to one decimal has point -2 and keep -1.
    if (keep < 0) {
        d.digits.clear();
        return;
    }
    const bool up = d.digits[keep] >= u'5';
    d.digits.truncate(keep);
    if (up) {
        qsizetype i = keep - 1;
        while (i >= 0 && d.digits[i] == u'9') {
            d.digits[i] = u'0';
            --i;
        }
        // Every kept digit was a 9, or none was kept. 9.96 to one decimal goes from "99" to "100"
        // with point 2, which is 10; 0.05 to one decimal becomes "1" with point 0, which is 0.1.
        if (i < 0) {
            d.digits.prepend(u'1');
            ++d.point;
        } else {
            d.digits[i] = QChar(d.digits[i].unicode() + 1);
        }
    }
    while (d.digits.endsWith(u'0'))
        d.digits.chop(1);
    if (d.digits.isEmpty()) d.point = 0;
}

// One parsed format section. Text before the first digit position goes to the prefix, later text
// to the suffix.
struct Section {
    QString prefix, suffix;
    int intZeros = 0;   // "0"s before the point: minimum integer digits
    int fracZeros = 0;  // "0"s after the point: minimum decimals
    int fracDigits = 0; // "0" and "#" after the point: maximum decimals
    bool hasDigits = false;
    bool thousands = false;
    bool scientific = false;
    bool expPlus = false;
    int expDigits = 0;
    QChar expChar = u'E';
};

// Reads the section once from left to right; after done is set, even "0" and "#" are copied as
// text. "#,##0.00 ms" gives thousands, intZeros 1, fracZeros 2, fracDigits 2 and the suffix " ms".
Section parseSection(const QString& f)
{
    Section s;
    bool inNumber = false, afterPoint = false, done = false;
    qsizetype i = 0;
    auto literal = [&](QString text) {
        if (!s.hasDigits)
            s.prefix += text;
        else
            s.suffix += text;
    };
    while (i < f.size()) {
        QChar c = f[i];
        if (c == u'\'' || c == u'"') {
            qsizetype end = f.indexOf(c, i + 1);
            // An unclosed quote takes the rest of the section as text.
            if (end < 0) end = f.size();
            literal(f.mid(i + 1, end - i - 1));
            if (s.hasDigits) done = true;
            i = end + 1;
            continue;
        }
        if (!done && (c == u'0' || c == u'#')) {
            s.hasDigits = inNumber = true;
            if (afterPoint) {
                ++s.fracDigits;
                // The last "0" decides the minimum, so "0.#0" always shows two decimals.
                if (c == u'0') s.fracZeros = s.fracDigits;
            } else if (c == u'0' || s.intZeros > 0) {
                // After the first "0" a "#" counts as well: "0##" asks for three integer digits.
                ++s.intZeros;
            }
            ++i;
            continue;
        }
        if (!done && c == u'.' && !afterPoint) {
            afterPoint = true;
            s.hasDigits = inNumber = true;
            ++i;
            continue;
        }
        if (!done && c == u',' && inNumber && !afterPoint) {
            s.thousands = true;
            ++i;
            continue;
        }
        if (!done && inNumber && (c == u'E' || c == u'e') && i + 1 < f.size() &&
            (f[i + 1] == u'+' || f[i + 1] == u'-')) {
            s.scientific = true;
            s.expChar = c;
            s.expPlus = f[i + 1] == u'+';
            i += 2;
            while (i < f.size() && f[i] == u'0') {
                ++s.expDigits;
                ++i;
            }
            done = true;
            continue;
        }
        if (s.hasDigits) done = true;
        literal(QString(c));
        ++i;
    }
    return s;
}

// A separator goes wherever the digits still to come are a multiple of three: in "1234567" before
// the 2 and before the 5.
QString groupThousands(const QString& digits)
{
    QString out;
    const QChar sep = FormatSettings().ThousandSeparator;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += sep;
        out += digits[i];
    }
    return out;
}

// Integer and fraction digits of a rounded decimal.
void splitDigits(const Decimal& d, QString& intPart, QString& fracPart)
{
    if (d.digits.isEmpty()) {
        intPart.clear();
        fracPart.clear();
        return;
    }
    // The value is below 1, so zeros fill the gap after the point: digits "5" with point -1 give
    // the fraction "05".
    if (d.point <= 0) {
        intPart.clear();
        fracPart = QString(-d.point, u'0') + d.digits;
    } else if (d.point >= d.digits.size()) {
        intPart = d.digits + QString(d.point - d.digits.size(), u'0');
        fracPart.clear();
    } else {
        intPart = d.digits.left(d.point);
        fracPart = d.digits.mid(d.point);
    }
}

// Returns the digits without sign, prefix or suffix, which FormatFloat adds.
QString formatNumber(const Section& s, double value)
{
    const QChar point = FormatSettings().DecimalSeparator;
    QString intPart, fracPart, expText;
    Decimal d = toDecimal(value);
    if (s.scientific) {
        int exp = 0;
        if (!d.digits.isEmpty()) {
            // The mantissa gets as many integer digits as the format has zeros. 12345 with
            // "0.00E+00" has point 5, so the exponent is 4 and the result "1.23E+04".
            const int intDigits = qMax(1, s.intZeros);
            exp = d.point - intDigits;
            d.point = intDigits;
            roundDecimal(d, s.fracDigits);
            // 9.999 with "0.0E+0" rounds to 10, which is written as "1.0E+1".
            if (d.point > intDigits) { // rounding carried into a new digit
                ++exp;
                d.point = intDigits;
            }
        }
        splitDigits(d, intPart, fracPart);
        QString e = QString::number(std::abs(exp)).rightJustified(s.expDigits, u'0');
        expText =
            QString(s.expChar) + (exp < 0 ? QStringLiteral("-") : (s.expPlus ? QStringLiteral("+") : "")) + e;
    } else {
        roundDecimal(d, s.fracDigits);
        splitDigits(d, intPart, fracPart);
    }
    // Padding comes before grouping so that the added zeros are grouped too: 12 with "0,000" gives
    // "0,012". Without a "0" before the point the integer part may stay empty, as in ".5" for
    // "#.##".
    if (intPart.size() < s.intZeros) intPart = QString(s.intZeros - intPart.size(), u'0') + intPart;
    if (s.thousands) intPart = groupThousands(intPart);
    while (fracPart.size() < s.fracZeros)
        fracPart += u'0';
    while (fracPart.size() > s.fracZeros && fracPart.endsWith(u'0'))
        fracPart.chop(1);
    QString out = intPart;
    if (!fracPart.isEmpty()) out += point + fracPart;
    return out + expText;
}

// A ";" inside quotes does not split. The quotes stay in the parts for parseSection to remove, and
// there is at least one part, on which FormatFloat relies.
QStringList splitSections(const QString& f)
{
    QStringList out;
    QString cur;
    QChar quote;
    for (QChar c : f) {
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u';') {
            out << cur;
            cur.clear();
            continue;
        }
        cur += c;
    }
    out << cur;
    return out;
}

// A scientific section keeps the leading digit of even a tiny value, so there only zero itself
// counts.
bool roundsToZero(const Section& s, double value)
{
    Decimal d = toDecimal(value);
    if (!s.scientific) roundDecimal(d, s.fracDigits);
    return d.digits.isEmpty();
}

} // namespace

QString FloatToStr(double value)
{
    if (std::isnan(value)) return QStringLiteral("NAN");
    if (std::isinf(value)) return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    Decimal d = toDecimal(value);
    if (d.digits.isEmpty()) return QStringLiteral("0");
    QString sign = value < 0 ? QStringLiteral("-") : QString();
    const QChar point = FormatSettings().DecimalSeparator;
    // 1E15 has point 16 and is written with an exponent; 0.0001 has point -3 and is still written
    // out, while 0.00001 becomes "1E-5".
    if (d.point > 15 || d.point < -3) {
        QString m = d.digits.left(1);
        if (d.digits.size() > 1) m += point + d.digits.mid(1);
        return sign + m + u'E' + QString::number(d.point - 1);
    }
    QString intPart, fracPart;
    splitDigits(d, intPart, fracPart);
    if (intPart.isEmpty()) intPart = QStringLiteral("0");
    return sign + intPart + (fracPart.isEmpty() ? QString() : point + fracPart);
}

QString FormatFloat(const QString& format, double value)
{
    if (format.isEmpty()) return FloatToStr(value);
    if (!std::isfinite(value)) return FloatToStr(value);
    // A format is mostly used many times over (a column, a list of timings): the last one
    // is kept parsed.
    struct Parsed {
        QString format;
        QStringList parts;
        QList<Section> sections;
    };
    thread_local Parsed last;
    if (last.sections.isEmpty() || last.format != format) {
        last.format = format;
        last.parts = splitSections(format);
        last.sections.clear();
        for (const QString& part : std::as_const(last.parts))
            last.sections << parseSection(part);
    }
    const QStringList& parts = last.parts;
    const Section& first = last.sections[0];
    qsizetype section = 0;
    bool minus = false;
    // The first section's decimals decide what counts as zero: -0.004 with "0.00;(0.00)" gives
    // "0.00", without brackets or minus.
    if (value < 0 && !roundsToZero(first, value)) {
        // A negative section brings its own sign marks, so -5 with "0;(0)" gives "(5)"; if it is
        // empty, the first section is used with a minus.
        if (parts.size() > 1 && !parts[1].isEmpty())
            section = 1;
        else
            minus = true;
    } else if (value == 0 || roundsToZero(first, value)) {
        if (parts.size() > 2 && !parts[2].isEmpty()) section = 2;
        value = 0;
    }
    const Section& s = last.sections[section];
    if (!s.hasDigits) return s.prefix + s.suffix;
    // The minus follows the prefix: -5 with "x0" gives "x-5".
    return s.prefix + (minus ? QStringLiteral("-") : QString()) + formatNumber(s, value) + s.suffix;
}
