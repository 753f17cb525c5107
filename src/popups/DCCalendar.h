#pragma once
// The month calendar: a self-drawn control with a title row, the weekday names and
// six week rows of days, optional neighbour-month days and week numbers, colours
// for today, Saturdays, Sundays and holidays, one-day, week, work-week or range
// selection, and movement by keyboard and mouse. Within a month a date change
// repaints only the cells that change.
#include "popups/CalendarDates.h"
#include "popups/CalendarSettings.h"
#include "popups/PopupSelector.h"

#include <QColor>
#include <QDialog>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

using TChangeDateEvent = std::function<void(QObject* Sender, TDateTime newDate)>;

class TDCCalendar : public QWidget {
    Q_OBJECT
public:
    explicit TDCCalendar(QWidget* parent = nullptr);
    ~TDCCalendar() override;

    TDateTime Date() const { return FDate; }
    void SetDate(TDateTime value);
    int Year() const;
    void SetYear(int value);
    int Month() const;
    void SetMonth(int value);
    int Day() const;
    void SetDay(int value);

    // The nine colours, indexed 1 to 9 in this order.
    enum ColorIndex {
        ciSelFont = 1,
        ciSelBack,
        ciTitleFont,
        ciTitleBack,
        ciOtherMonth,
        ciToday,
        ciSaturday,
        ciSunday,
        ciHoliday
    };
    QColor GetColor(int index) const { return FColors[index - 1]; }
    void SetColor(int index, const QColor& value);
    QColor Color() const { return color_; } // the background
    void SetBackColor(const QColor& value);
    QColor FontColor() const { return fontColor_; }
    void SetFontColor(const QColor& value);

    TCalendarOptions Options() const { return FOptions; }
    void SetOptions(TCalendarOptions value);
    TCaSelectType SelectType() const { return FSelectType; }
    void SetSelectType(TCaSelectType value);
    bool MultiSelect() const { return FMultiSelect; }
    void SetMultiSelect(bool value);
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool value);
    QString HolidayFile() const { return FHolidayFile; }
    void SetHolidayFile(const QString& value) { FHolidayFile = value; }
    int EdgeDepth() const { return edgeDepth_; }
    void SetEdgeDepth(int value);

    QString HolidayName() const;
    TDateTime StartDate() const;
    TDateTime FinishDate() const;
    const THolidays& Holidays() const { return holidays_; }
    THolidays& Holidays() { return holidays_; }
    const TCalendarGrid& Grid() const { return grid_; }
    int UnderMouseDay() const { return FUnderMouseDay; }

    // Shows the calendar alone as a small modal dialog at X, Y (pulled back onto the
    // screen); true when it ended with Enter or a release on a day, else the date
    // is restored.
    bool Execute(int X, int Y);
    QDialog* PopupFormWindow() const { return PopupForm; }

    // Applies Calendar.xml and then reads the holiday file.
    void Loaded();

    TChangeDateEvent OnChange;
    TChangeDateEvent OnCalendarClick;
    // The month selector: opened by a press on the title row or F2, over the title.
    void DropDown();
    // Closes it; with Accept the date moves to its month, the day cut to that month.
    void CloseUp(bool Accept);
    bool PopupVisible() const { return FPopupVisible; }
    TPopupSelector* Popup() const { return FPopup.get(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;

    virtual void DoChange();
    virtual void DoCalendarClick();

private:
    void UpdateAfterChange();
    void applyBounds();
    bool IsSelected(TDateTime d) const;
    bool ValidDay(int d) const;
    TDateTime DateOfDay(int d) const;
    QRect DaysArea() const;
    void invalidateRange(TDateTime from, TDateTime to);
    void invalidateDay(int d);
    void drawDayCell(QPainter& p, const QRect& cell, const QString& text, TDateTime d, const QColor& selText,
                     const QColor& normalText);
    QString titleText() const;
    void movePointerTo(int day);

    std::unique_ptr<TPopupSelector> FPopup;
    bool FPopupVisible = false;
    QPointer<QDialog> PopupForm; // the dialog of Execute
    bool InDialogMode = false;
    TDateTime FDate = 0;
    TDateTime FOldDate = 0;
    TDateTime FAnchor = 0;
    QColor FColors[9];
    QColor color_;
    QColor fontColor_;
    TCalendarOptions FOptions = caDrawFocus | caShowToday | caUseSaturdayColor | caUseSundayColor;
    TCaSelectType FSelectType = stOneDay;
    bool FAutoSize = true;
    bool FMultiSelect = false;
    int edgeDepth_ = 1;
    int FUnderMouseDay = -100;
    TCalendarGrid grid_;
    bool FFocused = false;
    bool IsMonthChg = true;
    bool IsMouseDown = false;
    bool InSelectMode = false;
    bool ContinueSelect = false;
    QString FHolidayFile;
    THolidays holidays_;
    TDateTime oldStart_ = 0, oldFinish_ = 0; // the selection before the change
};
