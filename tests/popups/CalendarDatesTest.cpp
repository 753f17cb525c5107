// The month calendar's date steps, week numbers and grid geometry.
#include "popups/CalendarDates.h"

#include <gtest/gtest.h>

namespace {

TDateTime D(int y, int m, int d)
{
    return EncodeDate(y, m, d);
}

TEST(CalendarDates, StepsCutTheDayToTheMonth)
{
    struct Case {
        const char* name;
        TDateTime from;
        TDateTime (*step)(TDateTime, int);
        int n;
        TDateTime to;
    };
    const Case cases[] = {
        {"31 Jan + 1 month", D(2023, 1, 31), IncCalendarMonths, 1, D(2023, 2, 28)},
        {"31 Jan + 1 month, leap", D(2024, 1, 31), IncCalendarMonths, 1, D(2024, 2, 29)},
        {"31 Mar - 1 month", D(2024, 3, 31), IncCalendarMonths, -1, D(2024, 2, 29)},
        {"15 Dec + 1 month", D(2024, 12, 15), IncCalendarMonths, 1, D(2025, 1, 15)},
        {"15 Jan - 13 months", D(2024, 1, 15), IncCalendarMonths, -13, D(2022, 12, 15)},
        {"29 Feb - 1 year", D(2024, 2, 29), IncCalendarYears, -1, D(2023, 2, 28)},
        {"29 Feb + 4 years", D(2024, 2, 29), IncCalendarYears, 4, D(2028, 2, 29)},
        {"31 Jan + 1 day", D(2024, 1, 31), IncCalendarDays, 1, D(2024, 2, 1)},
        {"1 Mar - 7 days", D(2024, 3, 1), IncCalendarDays, -7, D(2024, 2, 23)},
        {"time of day kept", D(2024, 1, 31) + 0.5, IncCalendarMonths, 1, D(2024, 2, 29) + 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.step(c.from, c.n), c.to);
    }
}

TEST(CalendarDates, WeekNumbers)
{
    EXPECT_EQ(FirstWeekNumber(2024, 1), 1);
    EXPECT_EQ(FirstWeekNumber(2024, 3), 9); // 1 Jan a Monday: 1 Mar in the ninth week
    // December 2000 (1 January 2000 a Saturday, a leap year): the sixth row is week
    // 54, and 1 January 2001 is a Monday.
    bool other = false;
    EXPECT_EQ(ShownWeekNumber(2000, 12, 4, &other), 53);
    EXPECT_FALSE(other);
    EXPECT_EQ(ShownWeekNumber(2000, 12, 5, &other), 2);
    EXPECT_TRUE(other);
    // December 2011: the sixth row is week 54 and 1 January 2012 is a Sunday.
    EXPECT_EQ(ShownWeekNumber(2011, 12, 5, &other), 1);
    EXPECT_TRUE(other);
}

TEST(CalendarDates, SelectionOfWeeks)
{
    const TDateTime wednesday = D(2024, 3, 6);
    EXPECT_EQ(SelectionStart(wednesday, stOneDay), wednesday);
    EXPECT_EQ(SelectionFinish(wednesday, stOneDay), wednesday);
    EXPECT_EQ(SelectionStart(wednesday, stWeek), D(2024, 3, 3));
    EXPECT_EQ(SelectionFinish(wednesday, stWeek), D(2024, 3, 9));
    EXPECT_EQ(SelectionStart(wednesday, stWorkWeek), D(2024, 3, 4));
    EXPECT_EQ(SelectionFinish(wednesday, stWorkWeek), D(2024, 3, 8));
    EXPECT_EQ(SelectionStart(D(2024, 3, 9), stWorkWeek), D(2024, 3, 4)); // a Saturday
}

TEST(CalendarDates, Grid)
{
    EXPECT_EQ(CellSizeFor(QSize(162, 118), 1, true), QSize(20, 14));
    EXPECT_EQ(CellSizeFor(QSize(162, 118), 1, false), QSize(22, 14));

    // March 2025 starts on a Saturday and has 31 days: all six week rows, and five
    // days of April after it.
    TCalendarGrid g;
    g.CellW = 20;
    g.CellH = 14;
    g.WeekNum = true;
    g.Offset1stDay = FirstWeekdayOfMonth(2025, 3);
    EXPECT_EQ(g.Offset1stDay, 6);
    EXPECT_EQ(g.DayCell(1), g.Cell(6, 2));
    EXPECT_EQ(g.DayCell(31), g.Cell(1, 7));
    EXPECT_EQ(42 - DaysOfMonth(2025, 3) - g.Offset1stDay, 5);
    EXPECT_EQ(g.Cell(-1, 2).left(), 1); // the week-number column
    EXPECT_EQ(g.Cell(0, 0), QRect(21, 1, 20, 14));
    for (int d = 1 - g.Offset1stDay; d <= 42 - g.Offset1stDay; ++d) {
        const QRect cell = g.DayCell(d);
        EXPECT_EQ(g.DayAt(cell.center()), d);
        EXPECT_EQ(g.DayAt(cell.topLeft()), d);
        EXPECT_EQ(g.DayAt(cell.bottomRight()), d);
    }
    EXPECT_EQ(g.ControlSize(), QSize(8 * 20 + 2, 8 * 14 + 2));
}

} // namespace
