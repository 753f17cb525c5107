#include "popups/CalendarDates.h"

#include <QDate>
#include <cmath>

namespace {

// Days since 1899-12-30 of a calendar date, and back.
TDateTime dayOf(const QDate& d)
{
    return TDateTime(QDate(1899, 12, 30).daysTo(d));
}

QDate dateOf(TDateTime value)
{
    return QDate(1899, 12, 30).addDays(qint64(std::floor(value)));
}

TDateTime timeOf(TDateTime value)
{
    return value - std::floor(value);
}

TDateTime withMonthCut(TDateTime value, int year, int month)
{
    const int day = std::min(dateOf(value).day(), DaysOfMonth(year, month));
    return dayOf(QDate(year, month, day)) + timeOf(value);
}

} // namespace

int DaysOfMonth(int year, int month)
{
    return QDate(year, month, 1).daysInMonth();
}

TDateTime IncCalendarYears(TDateTime date, int n)
{
    const QDate d = dateOf(date);
    return withMonthCut(date, std::max(1, d.year() + n), d.month());
}

TDateTime IncCalendarMonths(TDateTime date, int n)
{
    const QDate d = dateOf(date);
    const int months = d.year() * 12 + (d.month() - 1) + n;
    return withMonthCut(date, std::max(1, months / 12), months % 12 + 1);
}

TDateTime IncCalendarDays(TDateTime date, int n)
{
    return date + n;
}

int FirstWeekdayOfMonth(int year, int month)
{
    return QDate(year, month, 1).dayOfWeek() % 7;
}

int FirstWeekNumber(int year, int month)
{
    const QDate jan1(year, 1, 1);
    const int days = int(jan1.daysTo(QDate(year, month, 1)));
    const int weekdayOfJan1 = jan1.dayOfWeek() % 7 + 1; // Sunday 1
    return (days + weekdayOfJan1 - 1) / 7 + 1;
}

int ShownWeekNumber(int year, int month, int row, bool* otherYear)
{
    const int n = FirstWeekNumber(year, month) + row;
    if (otherYear) *otherYear = n >= 54;
    if (n < 54) return n;
    return QDate(year + 1, 1, 1).dayOfWeek() == 7 ? 1 : 2;
}

TDateTime SelectionStart(TDateTime date, TCaSelectType type)
{
    const int weekday = dateOf(date).dayOfWeek() % 7; // 0 = Sunday
    if (type == stWeek) return date - weekday;
    if (type == stWorkWeek) return date - weekday + 1;
    return date;
}

TDateTime SelectionFinish(TDateTime date, TCaSelectType type)
{
    const int weekday = dateOf(date).dayOfWeek() % 7;
    if (type == stWeek) return date + (6 - weekday);
    if (type == stWorkWeek) return date + (5 - weekday);
    return date;
}

QRect TCalendarGrid::Cell(int c, int r) const
{
    return QRect(Edge + (c + (WeekNum ? 1 : 0)) * CellW, Edge + r * CellH, CellW, CellH);
}

QRect TCalendarGrid::DayCell(int d) const
{
    const int i = d + Offset1stDay - 1;
    return Cell(i % 7, i / 7 + 2);
}

int TCalendarGrid::DayAt(QPoint p) const
{
    if (CellW <= 0 || CellH <= 0) return -100;
    const auto floorDiv = [](int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
    return floorDiv(p.x() - Edge, CellW) - (WeekNum ? 1 : 0) + 7 * (floorDiv(p.y() - Edge, CellH) - 2) -
           Offset1stDay + 1;
}

QSize TCalendarGrid::ControlSize() const
{
    return QSize((7 + (WeekNum ? 1 : 0)) * CellW + 2 * Edge, 8 * CellH + 2 * Edge);
}

QSize CellSizeFor(QSize control, int edge, bool weekNum)
{
    return QSize((control.width() - 2 * edge) / (7 + (weekNum ? 1 : 0)), (control.height() - 2 * edge) / 8);
}
