#pragma once
// The number input: a right-aligned edit that keeps a double value, shows it with
// thousands separators and the typed decimals, refuses keys that would break its
// limits (13 digits, its decimals, an optional range, sign and zero rules), follows
// the focus with its colours and fonts, opens the pop-up library's calculator below
// itself from its drop-down button, and computes tax amounts from its value.
#include "components/InputDate.h"

#include <QColor>
#include <QFont>
#include <QLineEdit>
#include <QPoint>
#include <QRect>
#include <cstdint>

class QMenu;

// Where the 136 x 156 calculator goes for an input at inputOnScreen (screen
// coordinates of its client origin, its width and height): below the input when
// the work area has room, else above it; left-aligned when there is room at the
// right, else right-aligned. Flat inputs (ctl3d off) sit two pixels further in.
QPoint CalculatorPopupPosition(const QRect& inputOnScreen, const QRect& workArea, bool ctl3d);

// The shortest text of |value| split into its digit count and its decimals.
void ShortestDigits(double value, int& digits, int& decimals);

class TCustomInputNumber : public QLineEdit {
    Q_OBJECT
public:
    explicit TCustomInputNumber(QWidget* parent = nullptr);
    ~TCustomInputNumber() override;

    double Value() const { return value_; }
    void SetValue(double value);
    int Decimals() const { return decimals_; }
    void SetDecimals(int value);
    double MinValue() const { return minValue_; }
    void SetMinValue(double value);
    double MaxValue() const { return maxValue_; }
    void SetMaxValue(double value);
    bool CanNegative() const { return canNegative_; }
    void SetCanNegative(bool value); // std::range_error while Value is negative
    bool ZeroAllowed() const { return zeroAllowed_; }
    void SetZeroAllowed(bool value); // std::range_error while Value is 0
    bool ZeroDisplay() const { return zeroDisplay_; }
    void SetZeroDisplay(bool value);
    bool ShowComma() const { return showComma_; }
    void SetShowComma(bool value);
    QChar LeadingChar() const { return leadingChar_; }
    void SetLeadingChar(QChar value);
    QString DisplayFormat() const { return displayFormat_; }
    void SetDisplayFormat(const QString& value) { displayFormat_ = value; }
    QColor MinusColor() const { return minusColor_; }
    void SetMinusColor(const QColor& value);
    QColor ColorOnFocus() const { return colorOnFocus_; }
    void SetColorOnFocus(const QColor& value);
    QColor ColorOnNoFocus() const { return colorOnNoFocus_; }
    void SetColorOnNoFocus(const QColor& value);
    QColor ColorOnDisabled() const { return colorOnDisabled_; }
    void SetColorOnDisabled(const QColor& value);
    QFont FontOnFocus() const { return fontOnFocus_; }
    void SetFontOnFocus(const QFont& value);
    QFont FontOnNoFocus() const { return fontOnNoFocus_; }
    void SetFontOnNoFocus(const QFont& value);
    TButtonStyle ButtonStyle() const { return buttonStyle_; }
    void SetButtonStyle(TButtonStyle value);
    TButtonType ButtonType() const { return buttonType_; }
    void SetButtonType(TButtonType value);
    QString EllipsisHint() const { return ellipsisHint_; }
    void SetEllipsisHint(const QString& value);
    bool EllipsisShowHint() const { return ellipsisShowHint_; }
    void SetEllipsisShowHint(bool value);
    bool BeepOnError() const { return beepOnError_; }
    void SetBeepOnError(bool value) { beepOnError_ = value; }
    bool NextByArrowKey() const { return nextByArrowKey_; }
    void SetNextByArrowKey(bool value) { nextByArrowKey_ = value; }
    bool ReturnNext() const { return returnNext_; }
    void SetReturnNext(bool value) { returnNext_ = value; }
    THintOut& HintOut() { return hintOut_; }
    QString Version() const { return QStringLiteral("Wexfield v1.3.3"); }
    void SetVersion(const QString&) {}
    bool AutoSelect() const { return autoSelect_; }
    void SetAutoSelect(bool value) { autoSelect_ = value; }
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool value);
    TBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TBorderStyle value);
    // Raised (flat when off) look; decides the button's bounds and the pop-up's place.
    bool Ctl3D() const { return ctl3d_; }
    void SetCtl3D(bool value);

    QString AsString() const { return text(); }
    void SetAsString(const QString& value);
    double AsFloat() const;
    void SetAsFloat(double value);
    std::int64_t AsInteger() const;
    void SetAsInteger(std::int64_t value);
    // Amounts: value x 10000.
    std::int64_t AsCurrency() const;
    void SetAsCurrency(std::int64_t value);
    std::int64_t AsPrice() const { return price_; }
    std::int64_t AsTax() const { return tax_; }
    std::int64_t AsTotalPrice() const { return total_; }
    // Kept for the form that sets it; the number rules limit what can be typed.
    int MaxLength() const { return maxLength_; }
    void SetMaxLength(int value) { maxLength_ = value < 0 ? 0 : value; }

    // Tax of the value at TaxRate percent: TaxType 1 on top of it, 0 included in
    // it; RoundType 0 half up, 1 up, 2 down (to whole units). Anything outside
    // these sets the three results to 0.
    void TaxCalc(double TaxRate, int TaxType, int RoundType);
    // Opens the calculator at Top/Left with ParValue.
    void DoPopup(double ParValue, int Top, int Left);
    // The drop-down button's action: the calculator below the input, or OnEllipsisClick.
    void ShowCalculatorPopup();
    // The calculator's place on the screen for the input where it is now.
    QPoint PopupPosition() const;

    TNotifyEvent OnChangeValue;
    TNotifyEvent OnInvalidEntry;
    TNotifyEvent OnInvalidRange;
    TNotifyEvent OnEllipsisClick;
    TNotifyEvent OnPopup;

    // The edit's context menu, whose cut, paste and delete take the input's own
    // clipboard and key handling, so that no text reaches the value past its rules.
    QMenu* CreateContextMenu();

    TDropdownButton* button() const { return button_; }
    bool ErrorFlag() const { return errorFlag_; }

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    enum CheckResult { Accepted, RefusedRange, RefusedEntry };
    // The number a text stands for; false (after the beep and OnInvalidEntry) when
    // it cannot be read.
    bool TextToNumber(const QString& text, double& number);
    CheckResult Check(double number, bool report);
    // Checks the number and, when accepted, makes it the value shown from text.
    bool SetNumber(double number, const QString& text);
    void DisplayText(const QString& text);
    void ReDisplay();
    bool KeyDownHandled(QKeyEvent* event);
    void KeyPress(QChar key);
    void CopyToClipboard();
    void CutToClipboard();
    void PasteFromClipboard();
    // The Delete key: refused without ZeroAllowed, else a selection makes the value 0.
    void DeleteSelection();
    void WMPopupCalcDone();
    void UpdateButton();
    void doEnter();
    void doExit();
    bool textPasses();
    void beep() const;
    void applyColor(const QColor& color);
    void applyFontColor();
    void applyAutoSize();
    void resetFlags();
    void setCaretToEnd();
    QString zeroText() const;
    QString stripped(const QString& text) const;
    void remember();

    double value_ = 0;
    int decimals_ = 2;
    double minValue_ = 0;
    double maxValue_ = 0;
    bool canNegative_ = true;
    bool zeroAllowed_ = true;
    bool zeroDisplay_ = false;
    bool showComma_ = true;
    QChar leadingChar_ = u' ';
    QString displayFormat_;
    QColor minusColor_ = Qt::red;
    QColor colorOnFocus_;
    QColor colorOnNoFocus_;
    QColor colorOnDisabled_;
    QFont fontOnFocus_;
    QFont fontOnNoFocus_;
    TButtonStyle buttonStyle_ = bsNormal;
    TButtonType buttonType_ = btDropdown;
    QString ellipsisHint_;
    bool ellipsisShowHint_ = false;
    bool beepOnError_ = true;
    bool nextByArrowKey_ = true;
    bool returnNext_ = true;
    THintOut hintOut_;
    bool autoSelect_ = true;
    bool autoSize_ = true;
    TBorderStyle borderStyle_ = bsSingle;
    bool ctl3d_ = true;

    TDropdownButton* button_ = nullptr;
    double orgValue_ = 0;    // the value on entering (and before a cut, paste or the calculator)
    QString orgText_;        // its text
    bool errorFlag_ = false; // an invalid number was confirmed
    bool changed_ = false;   // OnChangeValue has fired since entering
    bool negative_ = false;  // the text holds "-"
    bool focused_ = false;
    std::int64_t price_ = 0, tax_ = 0, total_ = 0;
    int maxLength_ = 0;
};

class TInpNumber : public TCustomInputNumber {
    Q_OBJECT
public:
    using TCustomInputNumber::TCustomInputNumber;
};
