/*
 * A line edit that keeps a number, value_, in step with its text, in decimal or hexadecimal form.
 * Setting a value or a format property goes through formatValue, which limits, rounds and writes
 * the number, and then setOwnText; the text signal leads back into change, which parses the text
 * into value_ again. Typed and pasted text enters at change directly and is fully formatted when
 * the focus leaves. Two flags steer that loop: updating_ silences change, and formatted_ lets it
 * parse without applying the limits. Unreadable text raises ENumberConvertError, which the key and
 * focus handling catches but the property setters pass on to their caller.
 */
#include "components/NumberEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <charconv>
#include <climits>
#include <cstdint>
#include <string>

namespace {

QString decimalSeparator()
{
    return QLocale().decimalPoint();
}
QString thousandSeparator()
{
    return QLocale().groupSeparator();
}

[[noreturn]] void conversionError(const QString& text)
{
    throw ENumberConvertError(QStringLiteral("'%1' is not a valid number").arg(text).toStdString());
}

// A signed 64-bit integer with an optional sign; nothing else.
long long parseInt64(const QString& text)
{
    std::string s = text.toStdString();
    const char* begin = s.data();
    const char* end = begin + s.size();
    // from_chars takes a minus but no plus, so one plus is skipped here; the next test refuses
    // "++5". Blanks, trailing characters and values beyond 64 bits end in the conversion error.
    if (begin != end && *begin == '+') ++begin;
    if (begin == end || *begin == '+') conversionError(text);
    long long n = 0;
    auto [ptr, ec] = std::from_chars(begin, end, n);
    if (ec != std::errc() || ptr != end) conversionError(text);
    return n;
}

// A decimal fraction with the locale's separator (an exponent is accepted as well).
long double parseFloat(const QString& text, const QString& sep)
{
    QString t = text;
    // from_chars knows only the point, whatever the locale, so "1,5" with a comma as separator
    // becomes "1.5" before parsing.
    t.replace(sep, QStringLiteral("."));
    std::string s = t.toStdString();
    const char* begin = s.data();
    const char* end = begin + s.size();
    if (begin != end && *begin == '+') ++begin;
    if (begin == end || *begin == '+') conversionError(text);
    long double v = 0;
    auto [ptr, ec] = std::from_chars(begin, end, v);
    if (ec != std::errc() || ptr != end) conversionError(text);
    return v;
}

// Hexadecimal digits only, at most maxDigits of them.
unsigned long long parseHex(const QString& text, int maxDigits)
{
    std::string s = text.toStdString();
    // The digit limit also rules out overflow: callers pass 8 for a 32-bit value and 16 for a
    // 64-bit one. A sign or an "0x" prefix is refused.
    if (s.empty() || int(s.size()) > maxDigits) conversionError(text);
    unsigned long long n = 0;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), n, 16);
    if (ec != std::errc() || ptr != s.data() + s.size()) conversionError(text);
    return n;
}

QString hexDigits(unsigned long long n, int minDigits)
{
    // Pads to the minimum without ever cutting: 255 with 4 digits gives "00FF", with 1 digit "FF".
    // A minimum below 1 counts as 1.
    return QString::number(n, 16).toUpper().rightJustified(std::max(minDigits, 1), QLatin1Char('0'));
}

// The value with 15 significant digits, plain or with an exponent ("1.5e-05").
std::string generalFormat(long double v)
{
    char buf[64];
    // The general format turns to an exponent below 0.0001 and from 1E15 on; floatToPlainText
    // relies on these bounds.
    auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 15);
    return std::string(buf, ec == std::errc() ? ptr : buf);
}

// The integer n written with groups of three digits ("#,##0").
QString grouped(long long n)
{
    // Negating in unsigned arithmetic also works for the smallest 64-bit integer, whose magnitude
    // does not fit a signed one.
    const unsigned long long mag = n < 0 ? 0ULL - static_cast<unsigned long long>(n) : n;
    const QString digits = QString::number(mag);
    const QString sep = thousandSeparator();
    QString out;
    for (int i = 0; i < digits.size(); ++i) {
        // A separator goes in wherever the digits still to come are a multiple of three: 1234567
        // gets one before the 2 and one before the 5.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += sep;
        out += digits[i];
    }
    return n < 0 ? QLatin1Char('-') + out : out;
}

QString withoutThousands(QString s)
{
    const QString sep = thousandSeparator();
    // A locale may have no group separator, and then there is nothing to take out.
    if (!sep.isEmpty()) s.remove(sep);
    return s;
}

// Adds one to the magnitude of a decimal integer text, keeping its sign.
QString incrementMagnitude(const QString& intPart)
{
    QString sign;
    QString digits = intPart;
    if (!digits.isEmpty() && (digits[0] == QLatin1Char('-') || digits[0] == QLatin1Char('+'))) {
        sign = digits.left(1);
        digits.remove(0, 1);
    }
    if (digits.isEmpty()) digits = QStringLiteral("0");
    // The carry runs from the last digit: "-199" becomes "-200". If every digit was a 9 the loop
    // runs off the front and a 1 is put before the zeros, so "999" gives "1000".
    int i = digits.size() - 1;
    for (; i >= 0; --i) {
        if (digits[i] == QLatin1Char('9')) {
            digits[i] = QLatin1Char('0');
        } else {
            digits[i] = QChar(digits[i].unicode() + 1);
            break;
        }
    }
    if (i < 0) digits.prepend(QLatin1Char('1'));
    return sign + digits;
}

bool isHexDigit(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('F')) ||
           (c >= QLatin1Char('a') && c <= QLatin1Char('f'));
}

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

} // namespace

// The value as digits without an exponent (1.5E-5 gives 0.000015, 1E15 a 1 and 15 zeros).
static QString floatToPlainText(long double v)
{
    const std::string g = generalFormat(v);
    const QString sep = decimalSeparator();
    const auto e = g.find('e');
    // Without an exponent only the decimal point has to be changed to the locale's separator.
    if (e == std::string::npos) return QString::fromStdString(g).replace(QLatin1Char('.'), sep);
    QString mantissa = QString::fromStdString(g.substr(0, e));
    const int exponent = std::stoi(g.substr(e + 1));
    QString sign;
    if (mantissa.startsWith(QLatin1Char('-'))) {
        sign = QStringLiteral("-");
        mantissa.remove(0, 1);
    }
    const QString digits = QString(mantissa).remove(QLatin1Char('.'));
    // For 1.5e-05 the digits are "15" and the exponent -5, so four zeros go between the separator
    // and the digits.
    if (exponent < 0)
        return sign + QLatin1Char('0') + sep + QString(-exponent - 1, QLatin1Char('0')) + digits;
    // A positive exponent is at least 15 here and there are at most 15 digits, so no digit falls
    // behind the separator and only zeros are added.
    return sign + digits + QString(std::max(0, int(exponent + 1 - digits.size())), QLatin1Char('0'));
}

TCustomNumberEdit::TCustomNumberEdit(QWidget* parent) : QLineEdit(parent)
{
    QLineEdit::setAlignment(alignment_);
    colorOnFocus_ = colorOnNoFocus_ = palette().color(QPalette::Base);
    // With input methods off, characters arrive as plain key events, which keyPressEvent can check
    // one by one.
    setAttribute(Qt::WA_InputMethodEnabled, false);
    connect(this, &QLineEdit::textChanged, this, [this] { change(); });
    setOwnText(QStringLiteral("0"), true);
}

// ---- conversions ----

long double TCustomNumberEdit::TextToValue(QString s) const
{
    // An empty text or a lone sign is a number still being typed and reads as 0 instead of
    // failing.
    if (s.isEmpty() || s == QLatin1String("-") || s == QLatin1String("+")) return 0;
    if (numberType_ == ntDecimal) {
        s = withoutThousands(s);
        s.removeIf([](QChar c) { return c < QLatin1Char(' '); });
        if (s.isEmpty()) return 0;
        const QString sep = decimalSeparator();
        // Only a text with the decimal separator is read as a fraction. A whole number goes
        // through the 64-bit parser, so one beyond that range raises the error instead of losing
        // digits.
        if (s.contains(sep)) return parseFloat(s, sep);
        return static_cast<long double>(parseInt64(s));
    }
    // Without a minus sign the digits are the 32-bit two's complement pattern: "FFFFFFFF" is -1
    // and "7FFFFFFF" the largest value.
    if (!validMinus_) return static_cast<int32_t>(static_cast<uint32_t>(parseHex(s, 8)));
    // With a minus allowed, the text is sign and magnitude: "-FF" is -255.
    const bool negative = s.startsWith(QLatin1Char('-'));
    if (negative) s.remove(0, 1);
    const auto n = static_cast<long long>(parseHex(s, 16));
    return negative ? -static_cast<long double>(n) : static_cast<long double>(n);
}

QString TCustomNumberEdit::RoundDigits(const QString& text, int decimals) const
{
    // Rounds the decimal digits of the text, not the binary value, so 1.995 rounds as it reads.
    // The group separators are gone from the result in every case; a negative decimals value or a
    // text without a fraction is otherwise returned as it is.
    const QString s = withoutThousands(text);
    const QString sep = decimalSeparator();
    const int p = s.indexOf(sep);
    if (p < 0 || p + sep.size() >= s.size() || decimals < 0) return s;
    QString fraction = s.mid(p + sep.size());
    // A fraction with anything but digits, such as an exponent, cannot be cut at a digit position
    // and is left alone.
    for (QChar c : fraction)
        if (!isDigit(c)) return s;
    if (fraction.size() <= decimals) return s;

    bool carry = false;
    // All three modes work on the magnitude, so the sign plays no part. With no decimals, 1.2
    // gives 1 for rmDown and rmRound and 2 for rmUp; -1.5 gives -2 for rmRound.
    switch (roundMode_) {
    case rmDown:
        break;
    case rmRound:
        carry = fraction[decimals] >= QLatin1Char('5');
        break;
    case rmUp:
        for (int i = decimals; i < fraction.size() && !carry; ++i)
            carry = fraction[i] != QLatin1Char('0');
        break;
    }
    fraction.truncate(decimals);
    // Carries through the kept digits: "1.995" to 2 decimals with rmRound turns "99" into "00" and
    // the integer part into 2, giving "2.00".
    for (int i = decimals - 1; i >= 0 && carry; --i) {
        if (fraction[i] == QLatin1Char('9')) {
            fraction[i] = QLatin1Char('0');
        } else {
            fraction[i] = QChar(fraction[i].unicode() + 1);
            carry = false;
        }
    }
    QString intPart = s.left(p);
    if (carry) intPart = incrementMagnitude(intPart);
    // With 0 decimals the separator remains at the end ("2."), and callers that want a bare
    // integer chop it off.
    return intPart + sep + fraction;
}

long long TCustomNumberEdit::roundedInt64(long double value) const
{
    // Rounds by the current mode through the text: 2.5 becomes "3." with rmRound, then "3", then
    // 3. A value outside the 64-bit range raises the conversion error.
    QString t = RoundDigits(floatToPlainText(value), 0);
    const QString sep = decimalSeparator();
    if (t.endsWith(sep)) t.chop(sep.size());
    return parseInt64(t);
}

QString TCustomNumberEdit::hexText(long double value) const
{
    const long long n = roundedInt64(value);
    if (validMinus_) {
        const unsigned long long mag = n < 0 ? 0ULL - static_cast<unsigned long long>(n) : n;
        // In hexadecimal figure_ is the least number of digits; in decimal it is the number of
        // decimals.
        return (n < 0 ? QStringLiteral("-") : QString()) + hexDigits(mag, figure_);
    }
    // Without a minus sign only 32 bits can be shown, so the value is held to the signed range
    // first: 3000000000 shows as 7FFFFFFF and -1 as FFFFFFFF.
    const long long clamped = std::clamp<long long>(n, INT32_MIN, INT32_MAX);
    return hexDigits(static_cast<uint32_t>(static_cast<int32_t>(clamped)), figure_);
}

void TCustomNumberEdit::clampToLimits()
{
    if ((limitOptions_ & loMin) && value_ < min_) value_ = min_;
    if ((limitOptions_ & loMax) && value_ > max_) value_ = max_;
}

// The display text of Value; Value becomes what the text shows. On a conversion error
// Value is left as it was.
QString TCustomNumberEdit::formatValue()
{
    // Both the limits and the final parse may change value_, so the value on entry is kept for the
    // error path.
    const long double old = value_;
    try {
        // With zeroEnabled_ a 0 passes even when it lies outside the limits.
        if (limit_ && (value_ != 0 || !zeroEnabled_)) clampToLimits();
        QString t;
        if (numberType_ == ntHex) {
            t = hexText(value_);
        } else {
            const QString sep = decimalSeparator();
            // A leading plus is not part of the value, so it is taken over from the text now in
            // the edit. This must be read before the new text is set.
            const bool plus = text().startsWith(QLatin1Char('+'));
            t = RoundDigits(floatToPlainText(value_), figure_);
            const int p = t.indexOf(sep);
            if (comma_) {
                const QString intPart = p < 0 ? t : t.left(p);
                QString g = grouped(parseInt64(intPart));
                // The integer part of -0.5 is "-0", which parses to 0 and loses its sign, so the
                // minus is put back.
                if (intPart.startsWith(QLatin1Char('-')) && !g.startsWith(QLatin1Char('-')))
                    g.prepend(QLatin1Char('-'));
                t = g + (p < 0 ? QString() : t.mid(p));
            }
            // Fixed form fills the fraction up to figure_ digits: with 3, "1.5" becomes "1.500"
            // and "2" becomes "2.000". With 0 the separator goes too.
            if (fixed_ && figure_ >= 0) {
                const int q = t.indexOf(sep);
                if (q >= 0 && figure_ == 0) {
                    t.truncate(q);
                } else if (q >= 0) {
                    QString fraction = t.mid(q + sep.size()).leftJustified(figure_, QLatin1Char('0'), true);
                    t = t.left(q) + sep + fraction;
                } else if (figure_ > 0) {
                    t += sep + QString(figure_, QLatin1Char('0'));
                }
            }
            if (plus) t.prepend(QLatin1Char('+'));
            if (t.endsWith(sep)) t.chop(sep.size());
        }
        // Reading the finished text back makes the rounding real: 1.239 shown as 1.24 is stored as
        // 1.24. This comes before the text of a hidden zero is emptied.
        const long double v = TextToValue(t);
        if (v == 0 && !zeroVisible_) t.clear();
        value_ = v;
        return t;
    } catch (...) {
        value_ = old;
        throw;
    }
}

QString TCustomNumberEdit::ValueString() const
{
    // The value without grouping and without rounding to figure_. The hexadecimal form without a
    // minus is the 32-bit pattern with no leading zeros.
    if (numberType_ == ntHex) {
        if (validMinus_) return hexText(value_);
        return QString::number(static_cast<uint32_t>(IntegerValue()), 16).toUpper();
    }
    const std::string g = generalFormat(value_);
    const auto e = g.find('e');
    QString mantissa = QString::fromStdString(g.substr(0, e)).replace(QLatin1Char('.'), decimalSeparator());
    if (e == std::string::npos) return mantissa;
    // The conversion through an integer drops the plus and the zero padding of the exponent, so
    // "1.5e-05" becomes "1.5E-5".
    return mantissa + QLatin1Char('E') + QString::number(std::stoi(g.substr(e + 1)));
}

int TCustomNumberEdit::IntegerValue() const
{
    // Rounded by the current mode and then held to the 32-bit range instead of wrapping round.
    return static_cast<int>(std::clamp<long long>(roundedInt64(value_), INT32_MIN, INT32_MAX));
}

// ---- the text and the change handling ----

// Sets a text the edit made itself. With `updating` the change handling does nothing;
// else it parses the text again but leaves the limits alone, since the formatted text
// already passed them (and a 0 that the zero rule let through stays 0).
void TCustomNumberEdit::setOwnText(const QString& t, bool updating)
{
    bool& flag = updating ? updating_ : formatted_;
    // The former state is put back rather than false, so a call made while the flag is already
    // set, as from OnExit, does not end the outer silence. The signal runs inside setText, so the
    // flag need not last longer; an unchanged text gives no signal and so no OnChange.
    const bool old = flag;
    flag = true;
    setText(t);
    flag = old;
}

void TCustomNumberEdit::change()
{
    if (updating_) return;
    QString t = text();
    // A half-typed number sets the value to 0 without applying the limits or calling OnChange.
    if (t.isEmpty() || t == QLatin1String("-") || t == QLatin1String("+")) {
        value_ = 0;
        return;
    }
    long double v;
    try {
        // Parsing the whole text first means that an unreadable one is left as typed, not
        // regrouped.
        v = TextToValue(t);
        if (numberType_ == ntDecimal) {
            if (comma_) {
                const QString sep = decimalSeparator();
                const int p = t.indexOf(sep);
                const QString intPart = withoutThousands(p < 0 ? t : t.left(p));
                long long n = 0;
                // The integer part may be empty or a lone minus even though the whole text is
                // valid. It then counts as 0, so ".5" becomes "0.5" and "-.5" becomes "-0.5".
                try {
                    n = parseInt64(intPart);
                } catch (const ENumberConvertError&) {
                }
                QString g = grouped(n);
                if (intPart.startsWith(QLatin1Char('-')) && !g.startsWith(QLatin1Char('-')))
                    g.prepend(QLatin1Char('-'));
                const QString regrouped = g + (p < 0 ? QString() : t.mid(p));
                if (regrouped != t) {
                    // The caret follows a separator that appears or vanishes: at the end of "1234"
                    // it moves from 4 to 5 as the text becomes "1,234".
                    int caret = cursorPosition();
                    if (regrouped.size() > t.size()) ++caret;
                    if (regrouped.size() < t.size()) --caret;
                    // Without the flag, setText would enter this method again from within itself.
                    updating_ = true;
                    setText(regrouped);
                    setCursorPosition(std::clamp(caret, 0, int(regrouped.size())));
                    updating_ = false;
                    t = regrouped;
                }
            }
            // The value is rounded while the typed digits stay: with 2 decimals and rmRound,
            // "1.239" gives 1.24. The text catches up when the focus leaves.
            v = TextToValue(RoundDigits(t, figure_));
        }
    } catch (const ENumberConvertError&) {
        return; // the text is not a number: Value keeps its value
    }
    value_ = v;
    // Only the value is limited here. Rewriting the text during typing would get in the way, for
    // example at the first digit of a number whose minimum is 10.
    if (limit_ && !formatted_) clampToLimits();
    if (OnChange) OnChange(this);
}

// ---- properties ----

void TCustomNumberEdit::SetValue(long double v)
{
    if (limit_ && (v != 0 || !zeroEnabled_)) {
        if ((limitOptions_ & loMin) && v < min_)
            v = min_;
        else if ((limitOptions_ & loMax) && v > max_)
            v = max_;
    }
    // formatValue restores only the value it was given, which is already the new one, so the
    // earlier value has to be kept here for a failed conversion.
    const long double old = value_;
    value_ = v;
    QString t;
    try {
        t = formatValue();
    } catch (...) {
        value_ = old;
        throw;
    }
    // If the text differs, change parses it once more and calls OnChange, so a value set in code
    // is reported like a typed one.
    setOwnText(t, false);
}

void TCustomNumberEdit::SetAlignment(Qt::Alignment value)
{
    if (value == alignment_) return;
    alignment_ = value;
    QLineEdit::setAlignment(value);
}

void TCustomNumberEdit::SetComma(bool value)
{
    comma_ = value;
    // Grouping alters only the look, so change is silenced and OnChange is not called, unlike in
    // the setters below.
    setOwnText(formatValue(), true);
}

void TCustomNumberEdit::SetFigure(int value)
{
    figure_ = value;
    // Formatting rounds the stored value, so digits lost to a smaller figure do not return with a
    // larger one: 1.239 at 2 decimals with rmRound becomes 1.24 and stays so at 3.
    setOwnText(formatValue(), false);
}

void TCustomNumberEdit::SetFixed(bool value)
{
    fixed_ = value;
    setOwnText(formatValue(), false);
}

void TCustomNumberEdit::SetLimit(bool value)
{
    limit_ = value;
    // Switching the limits on applies them at once, except to a permitted 0; switching them off
    // does not bring back the earlier value.
    if (limit_ && (value_ != 0 || !zeroEnabled_)) setOwnText(formatValue(), false);
}

void TCustomNumberEdit::SetLimitOptions(TLimitOptions value)
{
    limitOptions_ = value;
    if (limit_ && (value_ != 0 || !zeroEnabled_)) setOwnText(formatValue(), false);
}

void TCustomNumberEdit::SetMax(long double value)
{
    max_ = value;
    // The other bound moves along so that min_ never exceeds max_: with 10 to 20, a maximum of 5
    // makes both 5.
    if (max_ < min_) min_ = value;
    if ((value_ < min_ || value_ > max_) && limit_ && (limitOptions_ & loMax)) {
        value_ = max_;
        setOwnText(formatValue(), false);
    }
}

void TCustomNumberEdit::SetMin(long double value)
{
    min_ = value;
    if (min_ > max_) max_ = value;
    if ((value_ < min_ || value_ > max_) && limit_ && (limitOptions_ & loMin)) {
        value_ = min_;
        setOwnText(formatValue(), false);
    }
}

void TCustomNumberEdit::SetZeroEnabled(bool value)
{
    zeroEnabled_ = value;
    if (!value && limit_ && value_ == 0) {
        // A 0 that is no longer exempt goes to the bound nearest to it: 5 for a range of 5 to 10,
        // -5 for -10 to -5. If the range contains 0, it stays.
        if (min_ > 0)
            value_ = min_;
        else if (max_ < 0)
            value_ = max_;
        setOwnText(formatValue(), false);
    }
}

void TCustomNumberEdit::SetZeroVisible(bool value)
{
    if (value == zeroVisible_) return;
    zeroVisible_ = value;
    bool zero = false;
    try {
        // An empty text also reads as 0, so a hidden zero appears again when this is switched on.
        // Other numbers do not depend on the setting and keep their text.
        zero = TextToValue(text()) == 0;
    } catch (const ENumberConvertError&) {
    }
    if (zero) setOwnText(formatValue(), false);
}

void TCustomNumberEdit::SetValidMinus(bool value)
{
    validMinus_ = value;
    // The same value changes its form: -1 as an 8-digit pattern becomes a minus sign and its
    // magnitude, or the reverse.
    if (numberType_ == ntHex) setOwnText(formatValue(), false);
}

void TCustomNumberEdit::SetNumberType(TNumberType value)
{
    if (value == numberType_) return;
    if (value == ntDecimal) {
        // The type must change before the text is set, because change parses the text by the
        // current type.
        numberType_ = value;
        setText(ValueString()); // the change handling regroups and rounds
    } else {
        // Converted before the type changes, so a value that does not fit raises the error while
        // the edit is still wholly decimal.
        const QString t = hexText(value_);
        numberType_ = value;
        setOwnText(t, false);
    }
}

void TCustomNumberEdit::applyColor(const QColor& color)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Base, color);
    setPalette(pal);
}

void TCustomNumberEdit::SetColorOnFocus(const QColor& value)
{
    colorOnFocus_ = value;
    // The colour shows at once only in the matching state; otherwise the next change of focus
    // applies it.
    if (hasFocus_) applyColor(value);
}

void TCustomNumberEdit::SetColorOnNoFocus(const QColor& value)
{
    colorOnNoFocus_ = value;
    if (!hasFocus_) applyColor(value);
}

// ---- keys ----

void TCustomNumberEdit::DoArrowKeyChange(TArrowKeyDirection direction, long double& newValue)
{
    if (OnArrowKeyChange) OnArrowKeyChange(this, direction, newValue);
}

void TCustomNumberEdit::StepValue(TArrowKeyDirection direction)
{
    long double n = value_;
    if (direction == adUp) n = value_ + GetIncrement();
    if (direction == adDown) n = value_ - GetIncrement();
    // Wrapping needs both limits switched on. In a range of 0 to 10 a step of 3 up from 9 lands on
    // 0, not on 2: the excess is dropped.
    if (limit_) {
        if ((limitOptions_ & loMin) && n < min_)
            n = wrap_ && (limitOptions_ & loMax) ? max_ : min_;
        else if ((limitOptions_ & loMax) && n > max_)
            n = wrap_ && (limitOptions_ & loMin) ? min_ : max_;
    }
    // The hook gets the new value by reference and may replace it; SetValue afterwards holds the
    // result to the limits again.
    DoArrowKeyChange(direction, n);
    SetValue(n);
}

bool TCustomNumberEdit::isValidKey(QChar key, bool ctrl) const
{
    const QString t = text();
    if (numberType_ == ntHex) {
        if (ctrl || isHexDigit(key)) return true;
        if (key == QLatin1Char('-')) return validMinus_;
        // In hexadecimal a plus is never written; it is accepted only to take away a minus already
        // there.
        if (key == QLatin1Char('+')) return t.startsWith(QLatin1Char('-'));
        return false;
    }
    const QString sep = decimalSeparator();
    const bool sign = key == QLatin1Char('+') || key == QLatin1Char('-');
    const bool isSep = QString(key) == sep;
    if (!ctrl && !sign && !isSep && !isDigit(key)) return false;
    // Only digits count towards the length limit, so signs, separators and Ctrl combinations pass
    // here.
    if (maxIntLength_ <= 0 || ctrl || sign || isSep) return true;

    const int p = t.indexOf(sep);
    const QString thousands = thousandSeparator();
    int count = 0;
    for (QChar c : p < 0 ? t : t.left(p))
        if (c != QLatin1Char('+') && c != QLatin1Char('-') && QString(c) != thousands) ++count;
    if (count < maxIntLength_) return true;
    // The integer part is full: a digit may still go into the fraction, or replace a
    // selection that takes digits of the integer part.
    const int start = hasSelectedText() ? selectionStart() : cursorPosition();
    // With a limit of 3 and the text "123.4", a digit is accepted behind the separator but not
    // directly before it.
    if (p >= 0 && start > p) return true;
    // A selection makes room only if it takes a digit with it; a selected sign or separator alone
    // would leave the integer part just as full.
    if (!hasSelectedText()) return false;
    const QString selected = selectedText();
    if (selected == thousands || selected == sep || selected == QLatin1String("+") ||
        selected == QLatin1String("-"))
        return false;
    return p < 0 || selectionStart() < p;
}

void TCustomNumberEdit::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
        // A failed step is swallowed and leaves the value as it was; the key then still goes to
        // the base edit.
        if (allowKeys_) {
            try {
                StepValue(key == Qt::Key_Up ? adUp : adDown);
            } catch (const ENumberConvertError&) {
            }
            QLineEdit::keyPressEvent(event);
        } else if (nextByArrowKey_) {
            focusNextPrevChild(key == Qt::Key_Down);
            event->accept();
        } else {
            QLineEdit::keyPressEvent(event);
        }
        return;
    }
    if (key == Qt::Key_Escape) {
        // Returns to the text held when the edit was entered; change then sets the value from it.
        setText(enterText_);
        selectAll();
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::Paste)) {
        // The base edit would insert the clipboard unfiltered, so the shortcut is caught before
        // the general key handling.
        PasteNumber();
        event->accept();
        return;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (!returnNext_) {
            QLineEdit::keyPressEvent(event);
            return;
        }
        focusNextPrevChild(true);
        event->accept();
        return;
    }
    const QString before = text();
    const QString typedText = event->text();
    if (typedText.isEmpty() || typedText[0] < QLatin1Char(' ') || ctrl) {
        // Editing and moving keys and shortcuts: the edit's own handling.
        QLineEdit::keyPressEvent(event);
        // Backspace and Delete count as typing only if they altered the text; caret moves and
        // copying do not.
        if (text() != before) typed_ = true;
        return;
    }
    const QChar c = typedText[0];
    // Accepted before the check, so a refused character does not travel on to the parent widget.
    event->accept();
    if (!isValidKey(c, ctrl)) return;
    if (c == QLatin1Char('+') || c == QLatin1Char('-')) {
        QString t = before;
        int caret = cursorPosition();
        // A selection from the start is replaced by the sign: with the whole text selected, a
        // minus leaves just "-".
        if (hasSelectedText() && selectionStart() == 0) {
            t.remove(0, selectedText().size());
            caret = 0;
        }
        const bool hasPlus = t.contains(QLatin1Char('+'));
        const bool hasMinus = t.contains(QLatin1Char('-'));
        // Signs act on the number wherever the caret stands. A minus turns "5" into "-5", "-5"
        // into "5" and "+5" into "-5"; in decimal a plus does the mirror image.
        if (c == QLatin1Char('-')) {
            if (hasPlus || hasMinus) {
                if (!hasPlus) {
                    t.remove(0, 1);
                    --caret;
                } else {
                    t[0] = QLatin1Char('-');
                }
            } else {
                t.prepend(QLatin1Char('-'));
                ++caret;
            }
        } else if (numberType_ == ntHex && hasMinus) {
            t.remove(0, 1);
        } else if (hasPlus || hasMinus) {
            if (!hasMinus) {
                t.remove(0, 1);
                --caret;
            } else {
                t[0] = QLatin1Char('+');
            }
        } else {
            t.prepend(QLatin1Char('+'));
            ++caret;
        }
        setText(t);
        // Setting the text may regroup it, so the caret is held to the length of the text as it
        // now is.
        setCursorPosition(std::clamp(caret, 0, int(text().size())));
        typed_ = true;
        return;
    }
    // A number has one decimal separator, so a second is dropped without a change.
    if (numberType_ == ntDecimal && typedText == decimalSeparator() && before.contains(typedText)) return;
    QLineEdit::keyPressEvent(event);
    typed_ = true;
}

void TCustomNumberEdit::PasteNumber()
{
    const QString clip = QApplication::clipboard()->text();
    if (clip.isEmpty()) return;
    QString t = text();
    int i = cursorPosition(); // insertion index (0-based)
    if (hasSelectedText()) {
        i = selectionStart();
        t.remove(i, selectedText().size());
    }
    // Nothing may stand before a sign, so with the caret ahead of one the paste is given up. Only
    // the local copy has lost the selection by then, and the edit stays as it was.
    for (int j = i; j < t.size(); ++j)
        if (t[j] == QLatin1Char('-') || t[j] == QLatin1Char('+')) return;
    const QString sep = decimalSeparator();
    // Takes what fits and skips the rest: with a point as separator, "1 234.5 kg" pasted into an
    // empty decimal edit gives "1234.5".
    for (int k = 0; k < clip.size(); ++k) {
        const QChar c = clip[k];
        bool insert = false;
        if (numberType_ == ntHex) {
            insert = isHexDigit(c);
        } else if (isDigit(c)) {
            insert = true;
        } else if (QString(c) == sep) {
            insert = !t.contains(sep);
        } else if (c == QLatin1Char('+') || c == QLatin1Char('-')) {
            // A sign is taken only as the clipboard's first character, at the very start of a text
            // that has none.
            insert = k == 0 && i == 0 && !t.contains(QLatin1Char('+')) && !t.contains(QLatin1Char('-'));
        }
        if (insert) t.insert(i++, c);
    }
    if (t != text()) typed_ = true;
    // Set in one go, so change sees the finished number rather than each inserted character.
    setText(t);
}

void TCustomNumberEdit::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = createStandardContextMenu();
    // The standard menu's paste action is known by its name or by its shortcut text.
    const QString pasteKey =
        QLatin1Char('\t') + QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText);
    for (QAction* action : menu->actions()) {
        if (action->objectName() == QLatin1String("edit-paste") || action->text().endsWith(pasteKey)) {
            // The menu's own paste would bypass the filter, so its connections are cut and
            // PasteNumber takes their place.
            QObject::disconnect(action, &QAction::triggered, nullptr, nullptr);
            connect(action, &QAction::triggered, this, &TCustomNumberEdit::PasteNumber);
        }
    }
    menu->exec(event->globalPos());
    // The caller owns the menu Qt created, and exec has returned, so it is deleted here.
    delete menu;
}

// ---- focus ----

void TCustomNumberEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    // Opening the context menu moves the focus for a moment. Ignoring popup reasons here and on
    // leaving keeps the Escape text and the typed mark through it.
    if (event->reason() == Qt::PopupFocusReason || entered_) return;
    entered_ = true;
    enterText_ = text();
    hasFocus_ = true;
    if (autoSelect_)
        selectAll();
    else
        end(false);
    if (OnEnter) OnEnter(this);
    typed_ = false;
    applyColor(colorOnFocus_);
}

void TCustomNumberEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    if (event->reason() == Qt::PopupFocusReason || !entered_) return;
    entered_ = false;
    hasFocus_ = false;
    // Keeps change, and with it OnChange, out of the final reformatting.
    updating_ = true;
    const long double old = value_;
    try {
        // Reads the text again so that it and the value agree: with a maximum of 100, a typed
        // "250" has left the text at 250, and formatting now turns it into 100.
        value_ = TextToValue(text());
        setText(formatValue());
    } catch (const ENumberConvertError&) {
        // An unreadable text stays visible, while the last good value is kept.
        value_ = old;
    }
    // setText clears the modified mark, so it is set afterwards, and only for changes made by keys
    // or paste.
    setModified(typed_);
    // updating_ is still set here, so a value assigned by the handler is shown without a call of
    // OnChange.
    if (OnExit) OnExit(this);
    updating_ = false;
    applyColor(colorOnNoFocus_);
}
