#pragma once
// The single-line edit for numbers: keeps a numeric Value and the text on the screen
// in step. Every key is filtered, the typed text is parsed into Value on each change,
// and Value is written back as a formatted text whenever it is set and when the focus
// leaves. Decimal and hexadecimal numbers, a fixed number of decimals with three
// rounding modes, thousands grouping, limits, stepping with the arrow keys and colours
// of its own for the focused and the unfocused state. The decimal and thousands
// separators are those of the default QLocale, read at each use.

#include <QColor>
#include <QLineEdit>
#include <functional>
#include <stdexcept>

enum TNumberType { ntDecimal, ntHex };
enum TRoundMode { rmDown, rmRound, rmUp };
enum TLimitOption { loMax = 1, loMin = 2 };
using TLimitOptions = int; // set of TLimitOption bits
enum TArrowKeyDirection { adNone, adUp, adDown };
using TArrowKeyEvent =
    std::function<void(QObject* sender, TArrowKeyDirection direction, long double& newValue)>;
using TNumberEditEvent = std::function<void(QObject* sender)>;

// A text that is not a number of the edit's type, or a value that cannot be shown.
class ENumberConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TCustomNumberEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TCustomNumberEdit(QWidget* parent = nullptr);

    Qt::Alignment Alignment() const { return alignment_; }
    void SetAlignment(Qt::Alignment value);
    bool AllowKeys() const { return allowKeys_; }
    void SetAllowKeys(bool value) { allowKeys_ = value; }
    bool Comma() const { return comma_; }
    void SetComma(bool value);
    int Figure() const { return figure_; }
    void SetFigure(int value);
    bool Fixed() const { return fixed_; }
    void SetFixed(bool value);
    long double Increment() const { return GetIncrement(); }
    bool Limit() const { return limit_; }
    void SetLimit(bool value);
    TLimitOptions LimitOptions() const { return limitOptions_; }
    void SetLimitOptions(TLimitOptions value);
    TNumberType NumberType() const { return numberType_; }
    void SetNumberType(TNumberType value);
    long double Max() const { return max_; }
    void SetMax(long double value);
    int MaxIntLength() const { return maxIntLength_; }
    void SetMaxIntLength(int value) { maxIntLength_ = value; }
    long double Min() const { return min_; }
    void SetMin(long double value);
    bool ReturnNext() const { return returnNext_; }
    void SetReturnNext(bool value) { returnNext_ = value; }
    TRoundMode RoundMode() const { return roundMode_; }
    void SetRoundMode(TRoundMode value) { roundMode_ = value; }
    bool ValidMinus() const { return validMinus_; }
    void SetValidMinus(bool value);
    long double Value() const { return value_; }
    void SetValue(long double value);
    bool Wrap() const { return wrap_; }
    void SetWrap(bool value) { wrap_ = value; }
    bool ZeroEnabled() const { return zeroEnabled_; }
    void SetZeroEnabled(bool value);
    bool ZeroVisible() const { return zeroVisible_; }
    void SetZeroVisible(bool value);
    QColor ColorOnFocus() const { return colorOnFocus_; }
    void SetColorOnFocus(const QColor& value);
    QColor ColorOnNoFocus() const { return colorOnNoFocus_; }
    void SetColorOnNoFocus(const QColor& value);
    bool NextByArrowKey() const { return nextByArrowKey_; }
    void SetNextByArrowKey(bool value) { nextByArrowKey_ = value; }
    bool AutoSelect() const { return autoSelect_; }
    void SetAutoSelect(bool value) { autoSelect_ = value; }

    int IntegerValue() const;
    void SetIntegerValue(int value) { SetValue(value); }
    QString ValueString() const;

    TArrowKeyEvent OnArrowKeyChange;
    TNumberEditEvent OnChange;
    TNumberEditEvent OnEnter;
    TNumberEditEvent OnExit;

    // Rounds the decimal text S (thousands separators allowed) to Decimals places by
    // RoundMode, on the digits so that it is symmetric about zero. With Decimals 0 the
    // result ends in the decimal separator.
    QString RoundDigits(const QString& s, int decimals) const;
    // The number a text of the edit's type stands for; ENumberConvertError when none.
    long double TextToValue(QString s) const;

protected:
    virtual void DoArrowKeyChange(TArrowKeyDirection direction, long double& newValue);
    virtual void StepValue(TArrowKeyDirection direction);

    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

public:
    virtual long double GetIncrement() const { return increment_; }
    virtual void SetIncrement(long double value) { increment_ = value; }
    // Pastes the clipboard's text, keeping only what fits the type.
    void PasteNumber();

private:
    void change();
    QString formatValue();
    QString hexText(long double value) const;
    long long roundedInt64(long double value) const;
    bool isValidKey(QChar key, bool ctrl) const;
    void setOwnText(const QString& text, bool updating);
    void applyColor(const QColor& color);
    void clampToLimits();

    Qt::Alignment alignment_ = Qt::AlignRight;
    bool allowKeys_ = false;
    bool comma_ = false;
    int figure_ = -1;
    bool fixed_ = false;
    long double increment_ = 1;
    bool limit_ = false;
    TLimitOptions limitOptions_ = loMax | loMin;
    int maxIntLength_ = 0;
    TNumberType numberType_ = ntDecimal;
    long double max_ = 0;
    long double min_ = 0;
    bool returnNext_ = true;
    TRoundMode roundMode_ = rmDown;
    bool validMinus_ = false;
    long double value_ = 0;
    bool wrap_ = false;
    bool zeroEnabled_ = true;
    bool zeroVisible_ = true;
    QColor colorOnFocus_;
    QColor colorOnNoFocus_;
    bool nextByArrowKey_ = true;
    bool autoSelect_ = true;

    bool updating_ = false;  // the edit sets its own text: the change handling does nothing
    bool formatted_ = false; // the text being set is the formatted value
    bool typed_ = false;     // a key reached the edit since the focus entered
    bool hasFocus_ = false;
    bool entered_ = false; // the enter step ran and the exit step has not yet
    QString enterText_;
};

class TNumberEdit : public TCustomNumberEdit {
    Q_OBJECT
public:
    using TCustomNumberEdit::TCustomNumberEdit;
};
