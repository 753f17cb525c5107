#pragma once
// The date edit: keeps a date and shows it in a display format; while focused it
// shows the date in a fixed editable layout (year, month and day joined by the date
// separator), accepts only digits and the separator, checks the typed date against
// the calendar and an optional range, and opens the calendar pop-up of the pop-up
// dialogs library on F4, Alt+Down or its drop-down button. With it: the router of a
// control's hint into a status-bar panel, the small drop-down button and the
// rounding routine for sizes.
#include "platform/DateTime.h"

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QStatusBar>
#include <QToolButton>
#include <functional>
#include <stdexcept>

using TNotifyEvent = std::function<void(QObject* Sender)>;

enum TDateFormat { dfShort, dfLong };
enum TSelectType { stNon, stAll, stYear, stMonth, stDay };
enum TButtonStyle { bsNormal, bsOnFocus, bsAlways };
enum TButtonType { btDropdown, btEllipsis };
enum TBorderStyle { bsNone, bsSingle };

// X rounded to D decimals, halves away from zero.
double RoundToDecimals(double x, int d);

// A text that is no date in the edit's layout.
class EDateConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Two-digit years are read with one fixed pivot: 00 to 49 are 2000 to 2049, 50 to
// 99 are 1950 to 1999. The result does not depend on the day the program runs.
constexpr int kTwoDigitYearPivot = 50;

// Where the 162 x 143 calendar goes for an edit at editOnScreen (screen
// coordinates): below the edit when the work area has room, else above it;
// left-aligned when there is room at the right, else right-aligned. Flat edits
// (ctl3d off) sit two pixels further in.
QPoint CalendarPopupPosition(const QRect& editOnScreen, const QRect& workArea, bool ctl3d);

// Writes the long part of a control's hint (the text after "|", or all of it)
// into a panel of a status bar. The panels of a status bar are its QLabel
// children, in the order they were created.
class THintOut {
public:
    QStatusBar* HintBar() const { return hintBar_; }
    void SetHintBar(QStatusBar* value) { hintBar_ = value; }
    bool ShowHint() const { return showHint_; }
    void SetShowHint(bool value) { showHint_ = value; }
    int PanelId() const { return panelId_; }
    void SetPanelId(int value) { panelId_ = value; }

    // The panel PanelId of the bar, or null when there is no bar or no such panel.
    QLabel* panel() const;
    // Shows the long part of the hint (when routing is on and the panel exists).
    void show(const QString& hint) const;
    // Empties the panel (when routing is on and the panel exists).
    void clear() const;

private:
    QPointer<QStatusBar> hintBar_; // forgotten when the bar is destroyed
    bool showHint_ = false;
    int panelId_ = 0;
};

// The small flat button inside an edit, drawn with a drop-down triangle or an
// ellipsis. DownFlag is set while the left button is held and while the pop-up it
// opened is open.
class TDropdownButton : public QToolButton {
    Q_OBJECT
public:
    explicit TDropdownButton(QWidget* parent = nullptr);

    TButtonType ButtonType() const { return buttonType_; }
    void SetButtonType(TButtonType value);
    bool DownFlag() const { return downFlag_; }
    void SetDownFlag(bool value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    TButtonType buttonType_ = btDropdown;
    bool downFlag_ = false;
};

class TCustomInputDate : public QLineEdit {
    Q_OBJECT
public:
    explicit TCustomInputDate(QWidget* parent = nullptr);
    ~TCustomInputDate() override;

    bool AllowNullValue() const { return allowNullValue_; }
    void SetAllowNullValue(bool value) { allowNullValue_ = value; }
    bool AutoDropDown() const { return autoDropDown_; }
    void SetAutoDropDown(bool value) { autoDropDown_ = value; }
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool value);
    bool BeepOnError() const { return beepOnError_; }
    void SetBeepOnError(bool value) { beepOnError_ = value; }
    TBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TBorderStyle value);
    TButtonStyle ButtonStyle() const { return buttonStyle_; }
    void SetButtonStyle(TButtonStyle value);
    QColor ColorOnDisabled() const { return colorOnDisabled_; }
    void SetColorOnDisabled(const QColor& value);
    QColor ColorOnFocus() const { return colorOnFocus_; }
    void SetColorOnFocus(const QColor& value);
    QColor ColorOnNoFocus() const { return colorOnNoFocus_; }
    void SetColorOnNoFocus(const QColor& value);
    // Raised (flat when off) look; decides the button's bounds and the pop-up's place.
    bool Ctl3D() const { return ctl3d_; }
    void SetCtl3D(bool value);
    TDateFormat DateFormat() const { return dateFormat_; }
    void SetDateFormat(TDateFormat value);
    QString DisplayFormat() const { return displayFormat_; }
    void SetDisplayFormat(const QString& value);
    QFont FontOnFocus() const { return fontOnFocus_; }
    void SetFontOnFocus(const QFont& value);
    QFont FontOnNoFocus() const { return fontOnNoFocus_; }
    void SetFontOnNoFocus(const QFont& value);
    THintOut& HintOut() { return hintOut_; }
    TDateTime MaxValue() const { return maxValue_; }
    void SetMaxValue(TDateTime value);
    TDateTime MinValue() const { return minValue_; }
    void SetMinValue(TDateTime value);
    bool NextByArrowKey() const { return nextByArrowKey_; }
    void SetNextByArrowKey(bool value) { nextByArrowKey_ = value; }
    bool NumericInput() const { return numericInput_; }
    void SetNumericInput(bool value) { numericInput_ = value; }
    bool ReturnNext() const { return returnNext_; }
    void SetReturnNext(bool value) { returnNext_ = value; }
    TSelectType SelectType() const { return selectType_; }
    void SetSelectType(TSelectType value) { selectType_ = value; }
    TDateTime Value() const { return value_; }
    void SetValue(TDateTime value);
    QString Version() const { return QStringLiteral("Wexfield v1.3.3"); }
    void SetVersion(const QString&) {}
    // Writing the text: empty (under AllowNullValue) empties the edit and keeps
    // Value; any other text becomes Value (EDateConvertError when it is no date).
    void SetDateText(const QString& value);

    TNotifyEvent OnChangeValue;
    TNotifyEvent OnDropdown;
    TNotifyEvent OnInvalidEntry;
    TNotifyEvent OnInvalidRange;
    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;

    TDropdownButton* button() const { return button_; }
    // D in the editable layout ("yyyy/mm/dd" or "yy/mm/dd" with the date separator).
    QString EditDateText(TDateTime d) const;
    // A text in the editable layout (year, month, day; or month and day of this
    // year) as a date; false when it is none or no calendar date.
    static bool TryEditTextToDate(const QString& text, TDateTime& value);
    // The pop-up's place on the screen for the edit where it is now.
    QPoint PopupPosition() const;
    // Opens the calendar pop-up when the library and its export are there.
    void ShowCalendarPopup();
    void ButtonClick();
    void PasteDate();
    void CutDate();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    bool CheckDateText(const QString& s);
    bool CheckDateRange(const QString& s);
    void SelectPart();
    void UpdateButton();
    void doEnter();
    void doExit();
    bool textIsNull() const;
    bool passesChecks();
    void beep() const;
    void applyColor(const QColor& color);
    void applyAutoSize();
    void showValueText();
    void dateChanged();
    void dateDone();
    void moveFocus(bool next);
    // Fires OnChangeValue when the date (in the editable layout, empty for none)
    // differs from the one last reported since the focus entered.
    void reportChange(const QString& current);

    bool allowNullValue_ = false;
    bool autoDropDown_ = false;
    bool autoSize_ = true;
    bool beepOnError_ = true;
    TBorderStyle borderStyle_ = bsSingle;
    TButtonStyle buttonStyle_ = bsNormal;
    QColor colorOnDisabled_;
    QColor colorOnFocus_;
    QColor colorOnNoFocus_;
    bool ctl3d_ = true;
    TDateFormat dateFormat_ = dfLong;
    QString displayFormat_ = QStringLiteral("yyyy/mm/dd");
    QFont fontOnFocus_;
    QFont fontOnNoFocus_;
    THintOut hintOut_;
    TDateTime maxValue_ = 0;
    TDateTime minValue_ = 0;
    bool nextByArrowKey_ = true;
    bool numericInput_ = false;
    bool returnNext_ = true;
    TSelectType selectType_ = stAll;
    TDateTime value_ = 0;

    TDropdownButton* button_ = nullptr;
    bool focused_ = false;   // FFocused: between the enter and the exit step
    bool errorFlag_ = false; // the typed text failed a check on Enter or Tab
    QString orgText_;        // restored by Esc and by a cancelled pop-up
    QString reportedText_;   // the date OnChangeValue last reported (the entry date at first)
};

class TInpDate : public TCustomInputDate {
    Q_OBJECT
public:
    using TCustomInputDate::TCustomInputDate;
};
