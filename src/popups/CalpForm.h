#pragma once
// The calendar pop-up: a borderless window with a month calendar and, below it, a
// today line. It reports each date change and the end of the choice to its owner
// by posted messages; a day clicked ends the choice when the button goes down and
// reports the day when it comes up.
#include "popups/DCCalendar.h"

#include <QFrame>
#include <QLabel>
#include <QPointer>

class TCalpForm : public QFrame {
    Q_OBJECT
public:
    TCalpForm(QObject* owner, TDateTime date);

    TDCCalendar* Calendar;
    QFrame* pnlToday;
    QLabel* Image1;
    QLabel* lblToday;

    void ShowToday();
    void lblTodayClick();

    void setVisible(bool visible) override;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    bool FormKeyDown(QKeyEvent* event);
    void CalendarChange();
    void CalendarCalendarClick();
    void post(unsigned msg);

    QPointer<QObject> owner_;
    bool hiding_ = false; // hidden by its own or the host's close, not by another window
    TDateTime initialDate_;
    bool shown_ = false;
    bool todayPressed_ = false; // the left button went down on the today line
};

// The small calendar symbol beside the today line.
QPixmap TodayPicture();
