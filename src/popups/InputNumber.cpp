/*
 * Keeps a right-aligned edit whose text and numeric value change together under range, sign, zero
 * and decimal rules. Keys, paste and property setters turn text into a number with TextToNumber(),
 * test it with Check() and, once accepted, store and format it through SetNumber() and
 * DisplayText(). Entering the field remembers value and text, which Esc restores and leaving
 * compares to decide on the change event. A text that fails the checks holds the focus. The
 * drop-down button opens a calculator from a library, whose result returns later as a posted
 * message.
 */
#include "popups/InputNumber.h"

#include "components/Kalu32Loader.h"
#include "platform/DateTime.h"
#include "platform/Format.h"
#include "popups/Calculate.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QScreen>
#include <QStyle>
#include <cmath>
#include <memory>
#include <stdexcept>

using zelvar::platform::FormatSettings;
using zelvar::platform::MessageEvent;

namespace {

constexpr double kLargest = 9999999999999.0; // 13 digits

QChar numberDecimalSeparator()
{
    return FormatSettings().DecimalSeparator;
}

QChar thousandSeparator()
{
    return FormatSettings().ThousandSeparator;
}

// Characters after the decimal separator of a text.
int decimalsOf(const QString& text)
{
    // Trailing zeros count, and a bare separator gives none: "12.50" has 2 decimals, "12." has 0.
    const qsizetype at = text.indexOf(numberDecimalSeparator());
    return at < 0 ? 0 : int(text.size() - at - 1);
}

QString longHint(const QString& hint)
{
    const qsizetype bar = hint.indexOf(u'|');
    return bar < 0 ? hint : hint.mid(bar + 1);
}

} // namespace

// The pop-up goes below the input if 158 pixels fit there, else above, and lines up with the left
// edge if 140 fit, else with the right. With ctl3d, an input at 100,100 of 120 by 20 on a 1920 by
// 1080 area gives 98,119; at x 1850 with width 60, 1990 exceeds 1920 and left becomes 1850 + 60 -
// 142 = 1768.
QPoint CalculatorPopupPosition(const QRect& input, const QRect& workArea, bool ctl3d)
{
    const int x = input.x(), y = input.y(), w = input.width(), h = input.height();
    const bool below = workArea.y() + workArea.height() >= y + h + 158;
    const bool leftAligned = workArea.x() + workArea.width() >= x + 140;
    const int left = leftAligned ? (ctl3d ? x - 2 : x) : (ctl3d ? x + w - 142 : x + w - 139);
    const int top = below ? (ctl3d ? y + h - 1 : y + h + 1) : (ctl3d ? y - 160 : y - 158);
    return {left, top};
}

// Counts the digits a value needs when written without an exponent. "1.5E20" has 2 mantissa
// digits, 1 of them a decimal, so decimals is 0 and digits is 2 - 1 + 20 = 21. "1.5E-5" gives 6
// decimals and 2 digits. A leading zero is counted: "0.05" has 3 digits.
void ShortestDigits(double value, int& digits, int& decimals)
{
    const QString s = FloatToStr(std::abs(value));
    const qsizetype e = s.indexOf(u'E');
    const QString mantissa = e < 0 ? s : s.left(e);
    const int exponent = e < 0 ? 0 : s.mid(e + 1).toInt();
    int mantissaDigits = 0;
    for (QChar c : mantissa)
        if (c.isDigit()) ++mantissaDigits;
    const int mantissaDecimals = decimalsOf(mantissa);
    decimals = std::max(0, mantissaDecimals - exponent);
    digits = std::max(mantissaDigits, mantissaDigits - mantissaDecimals + exponent + decimals);
}

TCustomInputNumber::TCustomInputNumber(QWidget* parent) : QLineEdit(parent)
{
    colorOnDisabled_ = palette().color(QPalette::Button);
    colorOnFocus_ = colorOnNoFocus_ = palette().color(QPalette::Base);
    fontOnFocus_ = fontOnNoFocus_ = font();
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Text composed by an input method would not arrive as key presses and would miss the rules in
    // KeyPress().
    setAttribute(Qt::WA_InputMethodEnabled, false);
    // Dropped text would reach the edit past the number rules.
    setAcceptDrops(false);
    button_ = new TDropdownButton(this);
    button_->setObjectName(QStringLiteral("DropdownButton"));
    connect(button_, &QToolButton::clicked, this, &TCustomInputNumber::ShowCalculatorPopup);
    setText(zeroText());
    applyAutoSize();
    applyColor(colorOnNoFocus_);
    UpdateButton();
}

TCustomInputNumber::~TCustomInputNumber() = default;

void TCustomInputNumber::beep() const
{
    if (beepOnError_) QApplication::beep();
}

QString TCustomInputNumber::zeroText() const
{
    return zeroDisplay_ ? QStringLiteral("0") : QString();
}

// Leaves the digits and the decimal separator: with a leading character of "¥", "¥-1,234.5"
// becomes "1234.5". The sign is lost, so callers look for "-" in the text beforehand.
QString TCustomInputNumber::stripped(const QString& text) const
{
    QString s = text;
    s.remove(u'-');
    s.remove(leadingChar_);
    s.remove(thousandSeparator());
    return s;
}

void TCustomInputNumber::resetFlags()
{
    errorFlag_ = false;
    negative_ = false;
}

// KeyPress() appends to the end of the text and takes Backspace from the end, so the caret is kept
// there to match.
void TCustomInputNumber::setCaretToEnd()
{
    setCursorPosition(int(text().size()));
}

// ---- numbers and their text ----

bool TCustomInputNumber::TextToNumber(const QString& text, double& number)
{
    // A minus anywhere in the text makes the number negative.
    const bool negative = text.contains(u'-');
    QString s = stripped(text);
    number = 0;
    // An empty text or a lone "-" counts as a valid 0, which lets a negative number be started.
    if (s.isEmpty()) return true;
    // Digits with at most one decimal separator; no exponent, sign or blank inside.
    bool point = false, digit = false, valid = true;
    for (QChar& c : s) {
        if (c == numberDecimalSeparator() && !point) {
            point = true;
            c = u'.';
        } else if (c.isDigit() && c.unicode() < 128) {
            digit = true;
        } else {
            valid = false;
        }
    }
    // A separator without a digit, such as ".", is refused. On refusal the number stays 0 and the
    // handler has already been called, so callers just return.
    bool ok = valid && digit;
    const double v = ok ? s.toDouble(&ok) : 0;
    if (!ok) {
        beep();
        if (OnInvalidEntry) OnInvalidEntry(this);
        return false;
    }
    number = negative ? -v : v;
    return true;
}

TCustomInputNumber::CheckResult TCustomInputNumber::Check(double number, bool report)
{
    CheckResult result = Accepted;
    int digits = 0, decimals = 0;
    ShortestDigits(number, digits, decimals);
    // Size, digit count and decimals are tested before the sign and zero rules, so a number
    // breaking both kinds is reported as out of range. With 2 decimals allowed, 1.234 is refused
    // here. Minimum and maximum both at 0 mean no limits.
    if (!std::isfinite(number) || number < -kLargest || number > kLargest || digits > 13 ||
        decimals > decimals_)
        result = RefusedRange;
    else if ((minValue_ != 0 || maxValue_ != 0) && (number < minValue_ || number > maxValue_))
        result = RefusedRange;
    else if ((number < 0 && !canNegative_) || (number == 0 && !zeroAllowed_))
        result = RefusedEntry;
    // Callers that only want to know, such as textPasses(), pass false and cause no beep or event.
    if (result != Accepted && report) {
        beep();
        const TNotifyEvent& handler = result == RefusedRange ? OnInvalidRange : OnInvalidEntry;
        if (handler) handler(this);
    }
    return result;
}

bool TCustomInputNumber::SetNumber(double number, const QString& text)
{
    // A refused number changes neither value nor text.
    if (Check(number, true) != Accepted) return false;
    // Comparing with 0 also catches negative zero, which is stored as plain 0.
    value_ = number == 0 ? 0 : number;
    applyFontColor();
    DisplayText(text);
    return true;
}

// Formats the text as typed, not the stored value, so typed decimals survive: "1234.50" has 2
// decimals, gets the pattern "#,##0.00" and shows as "1,234.50". The sign too is taken from the
// text, because the number is formatted without it.
void TCustomInputNumber::DisplayText(const QString& text)
{
    negative_ = text.contains(u'-');
    const QString s = stripped(text);
    QString digits = s;
    digits.replace(numberDecimalSeparator(), u'.');
    const double number = digits.toDouble();
    QString pattern = QStringLiteral("#,##0");
    const int decimals = decimalsOf(s);
    if (decimals > 0) pattern += u'.' + QString(decimals, u'0');
    QString shown = FormatFloat(pattern, std::abs(number));
    // Only a bare "0" is blanked; "0.0" stays, so that 0.05 can be typed with zero display off.
    if (shown == QStringLiteral("0") && !zeroDisplay_) shown.clear();
    if (!showComma_) shown.remove(thousandSeparator());
    if (negative_) shown.prepend(u'-');
    // A space stands for no leading character. The sign is added first, so a negative number reads
    // "¥-1,234".
    if (leadingChar_ > u' ' && !shown.contains(leadingChar_)) shown.prepend(leadingChar_);
    setText(shown);
    setCaretToEnd();
}

void TCustomInputNumber::ReDisplay()
{
    DisplayText(FloatToStr(value_));
    applyFontColor();
}

void TCustomInputNumber::applyFontColor()
{
    QPalette p = palette();
    // negative_ gives the minus colour to a lone "-", whose value is still 0. The normal colour
    // comes from the application palette because the widget's own may already hold the minus
    // colour.
    p.setColor(QPalette::Text,
               value_ < 0 || negative_ ? minusColor_ : QApplication::palette().color(QPalette::Text));
    setPalette(p);
}

void TCustomInputNumber::applyColor(const QColor& color)
{
    QPalette p = palette();
    p.setColor(QPalette::Base, color);
    setPalette(p);
}

// ---- properties ----

void TCustomInputNumber::SetValue(double value)
{
    SetNumber(value, FloatToStr(value));
}

void TCustomInputNumber::SetDecimals(int value)
{
    // The current value is neither checked again nor redrawn; the new limit applies from the next
    // check.
    decimals_ = std::clamp(value, 0, 9);
}

void TCustomInputNumber::SetMinValue(double value)
{
    // Only the 13-digit bound turns a limit away; one outside the present range is allowed,
    // otherwise a range could not be widened.
    if (Check(value, false) == RefusedRange && (std::abs(value) > kLargest)) return;
    // A minimum above a non-zero maximum is cut to it: with maximum 100, 150 becomes 100.
    minValue_ = value > maxValue_ && maxValue_ != 0 ? maxValue_ : value;
}

void TCustomInputNumber::SetMaxValue(double value)
{
    if (Check(value, false) == RefusedRange && (std::abs(value) > kLargest)) return;
    // The maximum is raised to the minimum if it lies below: with minimum 10, 5 becomes 10.
    maxValue_ = value < minValue_ ? minValue_ : value;
}

void TCustomInputNumber::SetCanNegative(bool value)
{
    // Throws before anything changes, so the flag cannot contradict the value already held.
    if (!value && value_ < 0) throw std::range_error("Valueにマイナスの数値が、設定されています ...");
    canNegative_ = value;
    ReDisplay();
}

void TCustomInputNumber::SetZeroAllowed(bool value)
{
    if (!value && value_ == 0) throw std::range_error("Valueにゼロが、設定されています ...");
    zeroAllowed_ = value;
    ReDisplay();
}

void TCustomInputNumber::SetZeroDisplay(bool value)
{
    zeroDisplay_ = value;
    ReDisplay();
}

void TCustomInputNumber::SetShowComma(bool value)
{
    showComma_ = value;
    ReDisplay();
}

void TCustomInputNumber::SetLeadingChar(QChar value)
{
    // A null character is stored as a space, the mark for no leading character.
    leadingChar_ = value.isNull() ? QChar(u' ') : value;
    ReDisplay();
}

void TCustomInputNumber::SetMinusColor(const QColor& value)
{
    minusColor_ = value;
    ReDisplay();
}

void TCustomInputNumber::SetColorOnFocus(const QColor& value)
{
    colorOnFocus_ = value;
    // The colour is stored in any case but painted only in the state it belongs to; focus and
    // enable changes pick it up later.
    if (focused_ && isEnabled()) applyColor(value);
}

void TCustomInputNumber::SetColorOnNoFocus(const QColor& value)
{
    colorOnNoFocus_ = value;
    if (!focused_ && isEnabled()) applyColor(value);
}

void TCustomInputNumber::SetColorOnDisabled(const QColor& value)
{
    colorOnDisabled_ = value;
    if (!isEnabled()) applyColor(value);
}

void TCustomInputNumber::SetFontOnFocus(const QFont& value)
{
    fontOnFocus_ = value;
    if (focused_) setFont(value);
}

void TCustomInputNumber::SetFontOnNoFocus(const QFont& value)
{
    fontOnNoFocus_ = value;
    if (!focused_) setFont(value);
    applyAutoSize();
}

void TCustomInputNumber::SetButtonStyle(TButtonStyle value)
{
    buttonStyle_ = value;
    ReDisplay();
    UpdateButton();
}

void TCustomInputNumber::SetButtonType(TButtonType value)
{
    buttonType_ = value;
    button_->SetButtonType(value);
    ReDisplay();
    UpdateButton();
}

void TCustomInputNumber::SetEllipsisHint(const QString& value)
{
    ellipsisHint_ = value;
    button_->setToolTip(ellipsisShowHint_ ? value : QString());
}

void TCustomInputNumber::SetEllipsisShowHint(bool value)
{
    ellipsisShowHint_ = value;
    button_->setToolTip(value ? ellipsisHint_ : QString());
}

void TCustomInputNumber::SetAutoSize(bool value)
{
    autoSize_ = value;
    applyAutoSize();
}

void TCustomInputNumber::SetBorderStyle(TBorderStyle value)
{
    borderStyle_ = value;
    setFrame(value == bsSingle);
    applyAutoSize();
    UpdateButton();
}

void TCustomInputNumber::SetCtl3D(bool value)
{
    ctl3d_ = value;
    applyAutoSize();
    UpdateButton();
}

void TCustomInputNumber::applyAutoSize()
{
    // Releases the height fixed by an earlier call, which would otherwise stay in force after
    // auto-size is switched off.
    if (!autoSize_ || borderStyle_ != bsSingle) {
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
        return;
    }
    // Room for the border is added to the font height: 15 pixels give 23 with ctl3d and 21
    // without.
    setFixedHeight(QFontMetrics(font()).height() + (ctl3d_ ? 8 : 6));
}

void TCustomInputNumber::SetAsString(const QString& value)
{
    double number = 0;
    // The original text is passed on with the number so that its decimals stay: "1.50" remains
    // "1.50". An invalid text leaves the old value in place.
    if (TextToNumber(value, number)) SetNumber(number, value);
    UpdateButton();
}

// Reads the text on show, not value_, so it follows whatever the display format left there. A text
// that is no number gives 0.
double TCustomInputNumber::AsFloat() const
{
    QString s = text();
    const bool negative = s.contains(u'-');
    s = stripped(s).replace(numberDecimalSeparator(), u'.');
    const double v = s.toDouble();
    return negative ? -v : v;
}

void TCustomInputNumber::SetAsFloat(double value)
{
    SetNumber(value, FloatToStr(value));
}

std::int64_t TCustomInputNumber::AsInteger() const
{
    // Cuts towards zero: -2.7 gives -2.
    return std::int64_t(std::trunc(AsFloat()));
}

void TCustomInputNumber::SetAsInteger(std::int64_t value)
{
    SetNumber(double(value), QString::number(value));
}

std::int64_t TCustomInputNumber::AsCurrency() const
{
    std::int64_t amount = 0;
    return TextToAmount(FloatToStr(AsFloat()), amount) ? amount : 0;
}

void TCustomInputNumber::SetAsCurrency(std::int64_t value)
{
    // The integer counts ten-thousandths, so 125000 sets 12.5.
    const double number = double(value) / 10000.0;
    SetNumber(number, FloatToStr(number));
}

// ---- tax ----

void TCustomInputNumber::TaxCalc(double TaxRate, int TaxType, int RoundType)
{
    // The results are cleared first, so refused arguments leave three zeros. The negated range
    // test also turns away a rate that is not a number.
    price_ = tax_ = total_ = 0;
    if (!(TaxRate >= 0 && TaxRate <= 500) || (TaxType != 0 && TaxType != 1) || RoundType < 0 || RoundType > 2)
        return;
    // Rounding to ten-thousandths first removes binary residue, which rounding up would otherwise
    // turn into a whole extra unit.
    const auto amount = [](long double v) { return std::int64_t(std::nearbyint(v * 10000.0L)); };
    // Rounds the magnitude to whole units and puts the sign back: type 0 rounds halves up, 1
    // rounds any fraction up, 2 cuts. 12.3456 gives 12, 13 and 12; -12.5 with type 0 gives -13.
    const auto toUnits = [RoundType](std::int64_t a) {
        const std::int64_t sign = a < 0 ? -1 : 1;
        std::int64_t whole = std::abs(a) / 10000;
        const std::int64_t fraction = std::abs(a) % 10000;
        if ((RoundType == 0 && fraction >= 5000) || (RoundType == 1 && fraction > 0)) ++whole;
        return sign * whole * 10000;
    };
    const std::int64_t value = amount(value_);
    const long double rate = TaxRate;
    // Type 1 adds the tax to the value: 1000 at 10 gives tax 100 and total 1100. Type 0 takes it
    // out: 1100 at 10 gives 1100 * 10 / 110 = 100, price 1000 and total 1100.
    if (TaxType == 1) {
        tax_ = toUnits(amount(value / 10000.0L * rate / 100.0L));
        price_ = value;
    } else {
        tax_ = toUnits(amount(value / 10000.0L * rate / (rate + 100.0L)));
        price_ = value - tax_;
    }
    total_ = price_ + tax_;
}

// ---- keys ----

bool TCustomInputNumber::event(QEvent* event)
{
    if (MessageEvent* m = MessageEvent::from(event)) {
        if (m->msg != WM_POPUP_CALC_DONE) return QLineEdit::event(event);
        WMPopupCalcDone();
        return true;
    }
    // Tab is caught here because QWidget::event() uses it to move the focus before keyPressEvent()
    // would see it. A failing text swallows the key and sets the error flag.
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        const bool tab = k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab;
        if (tab && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) && !textPasses()) {
            errorFlag_ = true;
            k->accept();
            return true;
        }
    }
    return QLineEdit::event(event);
}

// Makes the same decision as TextToNumber() with Check() but silently, since it runs on each
// attempt to leave. An empty text passes only if 0 would.
bool TCustomInputNumber::textPasses()
{
    double number = 0;
    QString s = text();
    if (stripped(s).isEmpty()) return Check(0, false) == Accepted;
    s.remove(thousandSeparator());
    bool negative = s.contains(u'-');
    s = stripped(s).replace(numberDecimalSeparator(), u'.');
    bool ok = false;
    number = s.toDouble(&ok);
    if (!ok) return false;
    return Check(negative ? -number : number, false) == Accepted;
}

// Returns true when the key is used up; keyPressEvent() then does nothing more with it.
bool TCustomInputNumber::KeyDownHandled(QKeyEvent* event)
{
    const int key = event->key();
    const Qt::KeyboardModifiers mods =
        event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const bool altDown = key == Qt::Key_Down && mods == Qt::AltModifier;
    // Esc is the way back from a refused number, so it is heard while the error flag is set.
    if (key == Qt::Key_Escape && !isReadOnly()) {
        errorFlag_ = false;
        // Value and text go back together without a check, to the state of the last remember().
        value_ = orgValue_;
        setText(orgText_);
        applyFontColor();
        if (autoSelect_) selectAll();
        return true;
    }
    const bool keyDownKey = key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_F4 ||
                            key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Home ||
                            key == Qt::Key_Delete;
    if (!keyDownKey) return false;
    // While the error flag is set these keys are swallowed, so an arrow cannot leave the field and
    // the calculator cannot open.
    if (errorFlag_) return true;
    // Alt+Down is left out because it opens the calculator. The test stands before the read-only
    // one, so arrows also leave a read-only field.
    if (nextByArrowKey_ && (key == Qt::Key_Up || (key == Qt::Key_Down && !(mods & Qt::AltModifier)))) {
        focusNextPrevChild(key == Qt::Key_Down);
        return true;
    }
    if (isReadOnly()) return key != Qt::Key_Left && key != Qt::Key_Right && key != Qt::Key_Home;
    if (key == Qt::Key_F4 || altDown) {
        if (buttonStyle_ != bsNormal) ShowCalculatorPopup();
    } else if (key == Qt::Key_Left || key == Qt::Key_Right) {
        deselect();
        setCaretToEnd();
    } else if (key == Qt::Key_Home) {
        // Selecting everything makes the next digit start a new number.
        selectAll();
    } else if (key == Qt::Key_Delete) {
        DeleteSelection();
    }
    return true;
}

void TCustomInputNumber::keyPressEvent(QKeyEvent* event)
{
    // The event is not handed to QLineEdit, so a key without a branch here has no effect on the
    // text.
    event->accept();
    if (KeyDownHandled(event)) return;
    const int key = event->key();
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    if (ctrl && key == Qt::Key_C) return CopyToClipboard();
    if (ctrl && (key == Qt::Key_V || key == Qt::Key_X)) {
        if (isReadOnly()) return;
        return key == Qt::Key_V ? PasteFromClipboard() : CutToClipboard();
    }
    // Return is handled before the read-only test so that it can still move on from a read-only
    // field.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) return KeyPress(u'\r');
    if (isReadOnly()) return;
    if (key == Qt::Key_Backspace) return KeyPress(u'\b');
    const QString typed = event->text();
    if (typed.size() == 1 && !ctrl && !(event->modifiers() & Qt::AltModifier)) KeyPress(typed[0]);
}

void TCustomInputNumber::KeyPress(QChar key)
{
    const QString t = text();
    if (key == u'\b') {
        QString s = t;
        // Without a selection the last character goes and the rest is formatted anew: "1,234"
        // becomes "1,23" and shows as "123"; "12.3" becomes "12." and shows as "12".
        if (!hasSelectedText()) s.chop(1);
        const QString rest = stripped(s);
        // A selection, an empty rest, a lone "-" or "-0." goes back to the zero text and drops the
        // sign.
        if (hasSelectedText() || rest.isEmpty() || s.trimmed() == QStringLiteral("-") ||
            (s.contains(u'-') && rest == QStringLiteral("0") + numberDecimalSeparator())) {
            s = zeroText();
            resetFlags();
        }
        double number = 0;
        if (!TextToNumber(s, number)) return;
        if (number == 0 && !zeroAllowed_) return beep();
        if (!SetNumber(number, s)) return;
        // DisplayText() would have left the leading character standing alone.
        if (stripped(s).isEmpty() && !zeroDisplay_) setText(QString());
        return;
    }
    if (key == u'\r') {
        double number = 0;
        // A refused text stays selected for retyping, and the flag blocks the arrow keys until it
        // is cleared.
        if (!TextToNumber(t, number) || Check(number, true) != Accepted) {
            errorFlag_ = true;
            selectAll();
            return;
        }
        if (returnNext_) {
            if (t.trimmed() == QStringLiteral("-")) resetFlags();
            focusNextPrevChild(true);
        } else {
            selectAll();
            beep();
        }
        return;
    }
    // A sign or a separator is typed as it is; the number it leaves is the value.
    const auto setTyped = [this](const QString& s) {
        double number = 0;
        if (!TextToNumber(s, number) || Check(number, true) != Accepted) return;
        value_ = number == 0 ? 0 : number;
        negative_ = s.contains(u'-');
        setText(s);
        applyFontColor();
        setCaretToEnd();
    };
    if (key == u'-') {
        if (!canNegative_) return beep();
        QString s;
        // Over a selection, an empty field or a 0 the minus begins a new number. Otherwise it
        // toggles the sign: "100" becomes "-100" and then "100" again.
        if (hasSelectedText() || stripped(t).isEmpty() || stripped(t) == QStringLiteral("0")) {
            s = QStringLiteral("-");
            if (zeroDisplay_ && leadingChar_ > u' ') s.prepend(leadingChar_);
        } else if (negative_ || t.contains(u'-')) {
            s = t;
            s.remove(u'-');
        } else {
            s = u'-' + t;
        }
        return setTyped(s);
    }
    if (key == numberDecimalSeparator()) {
        if (decimals_ <= 0) return beep();
        QString s;
        if (hasSelectedText()) {
            s = QStringLiteral("0") + numberDecimalSeparator();
        } else if (t.contains(numberDecimalSeparator())) {
            return beep();
        } else if (stripped(t).isEmpty()) {
            // Keeping the old text lets a lone "-" become "-0.".
            s = t + QStringLiteral("0") + numberDecimalSeparator();
        } else {
            s = t + numberDecimalSeparator();
        }
        return setTyped(s);
    }
    if (key.isDigit() && key.unicode() < 128) {
        QString base = t;
        if (hasSelectedText()) {
            base.clear();
            resetFlags();
        } else if (t.contains(numberDecimalSeparator()) && decimalsOf(t) >= decimals_) {
            return beep();
        }
        // The digit joins the shown text, and formatting tidies the result: "1,234" and 5 show as
        // "12,345", "0" and 5 as "5".
        const QString s = base + key;
        double number = 0;
        if (!TextToNumber(s, number)) return;
        // A refused digit leaves the former text on show: with maximum 100, a 0 typed after "50"
        // would make 500, so "50" stays.
        if (!SetNumber(number, s)) errorFlag_ = true;
    }
}

// ---- clipboard ----

void TCustomInputNumber::remember()
{
    // This is both what Esc returns to and what doExit() compares with, so a cut, a paste or an
    // opened calculator moves that starting point.
    orgValue_ = value_;
    orgText_ = text();
}

void TCustomInputNumber::CopyToClipboard()
{
    if (hasSelectedText()) QGuiApplication::clipboard()->setText(selectedText());
}

void TCustomInputNumber::CutToClipboard()
{
    // Only the selection is copied, but the whole number is set to 0. If 0 is refused, the number
    // stays although the clipboard is already filled.
    remember();
    CopyToClipboard();
    SetNumber(0, QStringLiteral("0"));
}

void TCustomInputNumber::PasteFromClipboard()
{
    remember();
    QString s = QGuiApplication::clipboard()->text();
    s.remove(thousandSeparator());
    // The pasted text replaces the whole number and is not inserted at the caret. Group separators
    // go first, so "1,234" arrives as "1234".
    SetAsString(s.trimmed());
}

void TCustomInputNumber::DeleteSelection()
{
    if (!zeroAllowed_) {
        // A partial selection also clears the whole number; without a selection nothing happens.
        beep();
    } else if (hasSelectedText()) {
        value_ = 0;
        negative_ = false;
        applyFontColor();
        setText(zeroText());
        selectAll();
    }
}

QMenu* TCustomInputNumber::CreateContextMenu()
{
    QMenu* menu = createStandardContextMenu();
    // The standard actions edit the text directly; the ones that change it are
    // turned to the input's own handling (undo has nothing to undo: the input sets
    // its text whole, which clears the edit's history).
    struct Route {
        const char* name;
        const char* text; // as the edit's menu has it, before its shortcut
        void (TCustomInputNumber::*handler)();
    };
    const Route routes[] = {
        {"edit-cut", QT_TRANSLATE_NOOP("QLineEdit", "Cu&t"), &TCustomInputNumber::CutToClipboard},
        {"edit-paste", QT_TRANSLATE_NOOP("QLineEdit", "&Paste"), &TCustomInputNumber::PasteFromClipboard},
        {"edit-delete", QT_TRANSLATE_NOOP("QLineEdit", "Delete"), &TCustomInputNumber::DeleteSelection},
    };
    for (QAction* action : menu->actions()) {
        // The menu text carries its shortcut after a tab, which must go before the comparison.
        const QString text = action->text().section(u'\t', 0, 0);
        for (const Route& route : routes) {
            // Qt names the actions only in its later versions; the text is the same in all.
            if (action->objectName() != QLatin1String(route.name) && text != QLineEdit::tr(route.text))
                continue;
            // Without this the edit's own slot would run as well and change the text past the
            // number rules.
            disconnect(action, &QAction::triggered, nullptr, nullptr);
            connect(action, &QAction::triggered, this, route.handler);
        }
    }
    return menu;
}

void TCustomInputNumber::contextMenuEvent(QContextMenuEvent* event)
{
    // The caller owns the menu, so it is deleted when exec() has returned.
    std::unique_ptr<QMenu> menu(CreateContextMenu());
    menu->exec(event->globalPos());
}

// ---- focus ----

void TCustomInputNumber::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    // focused_ stays set while another window is active, so coming back does not count as a new
    // entry and the remembered value survives.
    if (focused_) {
        // Back from another window (the calculator among them).
        if (autoSelect_) selectAll();
        return;
    }
    focused_ = true;
    doEnter();
}

void TCustomInputNumber::doEnter()
{
    errorFlag_ = false;
    // Cleared at each entry, so leaving can raise the change event again.
    changed_ = false;
    remember();
    applyColor(colorOnFocus_);
    setFont(fontOnFocus_);
    applyFontColor();
    hintOut_.show(toolTip());
    UpdateButton();
    if (autoSelect_) selectAll();
}

void TCustomInputNumber::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // Another window taking the activation (the calculator, a menu) is no leaving.
    const Qt::FocusReason reason = event->reason();
    if (!focused_ || reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) return;
    // A text that fails the checks keeps the focus, and the text stays for mending.
    if (!textPasses()) {
        // The focus is still moving at this point, so taking it back waits for the event loop.
        // focused_ stays true, and the return is not treated as a new entry.
        QMetaObject::invokeMethod(
            this, [this] { setFocus(Qt::OtherFocusReason); }, Qt::QueuedConnection);
        return;
    }
    // Cleared before doExit(), where UpdateButton() reads it to hide a button shown only on focus.
    focused_ = false;
    double number = 0;
    if (TextToNumber(text(), number) && Check(number, false) == Accepted) value_ = number == 0 ? 0 : number;
    doExit();
}

void TCustomInputNumber::doExit()
{
    applyColor(isEnabled() ? colorOnNoFocus_ : colorOnDisabled_);
    setFont(fontOnNoFocus_);
    applyFontColor();
    hintOut_.clear();
    // The values are compared as text, so a difference that would not show does not count as a
    // change.
    const bool differs = FloatToStr(value_) != FloatToStr(orgValue_);
    if (differs && !changed_) {
        changed_ = true;
        // The handler runs before the final text is set, so a value it assigns is the one
        // formatted below.
        if (OnChangeValue) OnChangeValue(this);
    }
    UpdateButton();
    setText(value_ == 0 ? zeroText() : FormatFloat(displayFormat_, value_));
    if (differs) setModified(true); // after the text, which clears the flag
}

void TCustomInputNumber::mouseReleaseEvent(QMouseEvent* event)
{
    // The edit would paste the window system's selection raw on a middle release.
    if (event->button() == Qt::MiddleButton) {
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
    // A plain click may not leave the caret inside the number; a selection made by dragging is
    // kept.
    if (event->button() == Qt::LeftButton && !hasSelectedText()) setCaretToEnd();
}

void TCustomInputNumber::changeEvent(QEvent* event)
{
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        applyColor(!isEnabled() ? colorOnDisabled_ : focused_ ? colorOnFocus_ : colorOnNoFocus_);
}

void TCustomInputNumber::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    UpdateButton();
}

void TCustomInputNumber::UpdateButton()
{
    const bool visible = buttonStyle_ == bsAlways || (buttonStyle_ == bsOnFocus && focused_);
    if (!visible) {
        button_->hide();
        // Gives the text back the width that was reserved for the button.
        setTextMargins(0, 0, 0, 0);
        return;
    }
    const int bw = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    const int w = width(), h = height();
    QRect bounds;
    if (borderStyle_ == bsNone)
        bounds = QRect(w - bw, 0, bw, h);
    else if (ctl3d_)
        bounds = QRect(w - bw - 4, 0, bw + 1, h - 4);
    else
        bounds = QRect(w - bw - 3, 1, bw + 3, h - 1);
    // The bounds are those of the client area inside the border.
    const int frame = borderStyle_ == bsNone ? 0 : ctl3d_ ? 2 : 1;
    const QRect client(0, 0, w - 2 * frame, h - 2 * frame);
    // With ctl3d, a width of 120, a height of 23 and a scroll bar extent of 16, the button starts
    // as 17 by 19 at 100,0. The client area of 116 by 19 cuts it to 16 wide, and the frame moves
    // it to 102,2.
    bounds = bounds.intersected(client).translated(frame, frame);
    button_->setGeometry(bounds);
    button_->show();
    // Keeps the right-aligned text from running under the button.
    setTextMargins(0, 0, bounds.width(), 0);
}

// ---- the calculator ----

QPoint TCustomInputNumber::PopupPosition() const
{
    const QRect onScreen(mapToGlobal(QPoint(0, 0)), size());
    QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    const QRect workArea = s ? s->availableGeometry() : QRect();
    return CalculatorPopupPosition(onScreen, workArea, ctl3d_);
}

void TCustomInputNumber::ShowCalculatorPopup()
{
    if (isReadOnly()) return;
    QString s = text();
    s.remove(u',');
    double number = 0;
    // The text is read without TextToNumber() so that opening causes no beep; an empty or
    // unreadable text starts the calculator at 0.
    if (!stripped(s).isEmpty()) {
        const bool negative = s.contains(u'-');
        number = stripped(s).replace(numberDecimalSeparator(), u'.').toDouble();
        if (negative) number = -number;
    }
    // Lets Esc bring back the number that stood here before the calculator changed it.
    remember();
    button_->SetDownFlag(false);
    if (buttonType_ == btEllipsis) {
        if (OnEllipsisClick) OnEllipsisClick(this);
        return;
    }
    const QPoint at = PopupPosition();
    DoPopup(number, at.y(), at.x());
}

void TCustomInputNumber::DoPopup(double ParValue, int Top, int Left)
{
    // Destroying a QLibrary does not unload the library, so the calculator can outlive this local
    // object.
    const std::unique_ptr<QLibrary> library = LoadKalu32Dll();
    if (!library) return;
    setFocus(Qt::OtherFocusReason);
    if (OnPopup) OnPopup(this);
    // The export takes the top before the value and the left last. Its result is fetched by
    // WMPopupCalcDone() when the done message arrives.
    if (auto show = kalu32Export<TShowCalcForm>(*library, "ShowCalcForm"))
        show(zelvar::platform::handleOf(this), decimals_, Top, ParValue, Left);
}

void TCustomInputNumber::WMPopupCalcDone()
{
    const std::unique_ptr<QLibrary> library = LoadKalu32Dll();
    if (!library) return;
    auto getRetValue = kalu32Export<TGetRetValue>(*library, "GetRetValue");
    if (!getRetValue) return;
    const double result = getRetValue();
    // A result of 0 leaves the present number as it is. Any other passes the usual checks, so one
    // with too many decimals is refused with a beep.
    if (result != 0) SetValue(result);
    if (autoSelect_) selectAll();
}
