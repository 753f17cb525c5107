#pragma once
// The month calendar's date arithmetic and grid geometry: steps that cut the day
// to the target month, the weekday of a month's first day, week numbers (weeks run
// Sunday to Saturday, week 1 holds 1 January), and where a day sits in the grid of
// eight rows (title, weekday names, six weeks) and seven day columns, with an
// optional week-number column in front.
#include "platform/DateTime.h"

#include <QPoint>
#include <QRect>
#include <QSize>

enum TCaSelectType { stOneDay, stWeek, stWorkWeek };

// The date n years / months later (earlier for negative n), the day cut to the
// target month's length; the time of day is kept.
TDateTime IncCalendarYears(TDateTime date, int n);
TDateTime IncCalendarMonths(TDateTime date, int n);
// The date n days later, into the neighbour months as needed.
TDateTime IncCalendarDays(TDateTime date, int n);

int DaysOfMonth(int year, int month);
// Weekday of the month's 1st, 0 = Sunday.
int FirstWeekdayOfMonth(int year, int month);
// The week number of the first week row of the month.
int FirstWeekNumber(int year, int month);
// What the week-number column shows in week row i (0 to 5): the week number, or
// for numbers of 54 and more 1 when the next 1 January is a Sunday, else 2 (then
// otherYear is set, for the neighbour-month colour).
int ShownWeekNumber(int year, int month, int row, bool* otherYear = nullptr);

// The first and last day of the selection around a date for a selection type
// (Sunday to Saturday for stWeek, Monday to Friday for stWorkWeek).
TDateTime SelectionStart(TDateTime date, TCaSelectType type);
TDateTime SelectionFinish(TDateTime date, TCaSelectType type);

// The grid of one shown month.
struct TCalendarGrid {
    int Edge = 1; // width of the control's own edge
    int CellW = 0;
    int CellH = 0;
    bool WeekNum = false; // a week-number column in front
    int Offset1stDay = 0; // weekday of the 1st, 0 = Sunday

    // Cell of column c (-1 the week-number column, 0 to 6 Sunday to Saturday) and
    // row r (0 title, 1 weekday names, 2 to 7 weeks).
    QRect Cell(int c, int r) const;
    // The cell of day d of the month (0 and less, or past the month's end, for
    // neighbour-month cells).
    QRect DayCell(int d) const;
    // The day number under a point (meaningful inside the day rows).
    int DayAt(QPoint p) const;
    // The size of the whole control.
    QSize ControlSize() const;
};

// Cell size of a control of that size that does not size itself.
QSize CellSizeFor(QSize control, int edge, bool weekNum);
