// Emptying the record lists, the administration list accessors, the hourly log-switch
// slots and the SGA size record.
#include "core/RecordLists.h"

#include <gtest/gtest.h>

#include <stdexcept>

// Each list is filled first, so the checks fail if a clear does nothing, and the second call shows
// that an empty list is accepted too.
TEST(RecordListsTest, ClearingEmptiesAndIsHarmlessTwice)
{
    ColumnDefList.append(TTableDefInfo{});
    SqlHistoryList.append({QStringLiteral("SQLLOG01.SQL"), QStringLiteral("t"), QStringLiteral("c")});
    ClearColumnDefList();
    ClearColumnDefList();
    ClearSqlLogList();
    EXPECT_TRUE(ColumnDefList.isEmpty());
    EXPECT_TRUE(SqlHistoryList.isEmpty());

    QList<TErrorsInfo> errors = {{1, 2, 3, QStringLiteral("PLS-00103")}};
    ClearErrorsInfoList(errors);
    ClearErrorsInfoList(errors);
    EXPECT_TRUE(errors.isEmpty());
    QList<TSgaSizes> plain(3);
    FreeRecordList(plain);
    EXPECT_TRUE(plain.isEmpty());
}

TEST(RecordListsTest, LogSwitchHoursAreTwentyFourZeroedSlots)
{
    // The day list is filled here to show that setting up the hours leaves it alone: its one entry
    // still holds 7 at the end.
    LogSwitchDayList = {{1, QStringLiteral("2024/05/01"), 7}};
    InitLogSwitchHours(1, QStringLiteral("2024/05/01"));
    // The accessor gives a reference into the list, so this 3 stays in slot 5 until the next
    // InitLogSwitchHours has to wipe it.
    GetLogSwitchHourItem(5).Count = 3;
    InitLogSwitchHours(2, QStringLiteral("2024/05/02"));
    ASSERT_EQ(LogSwitchHourList.size(), 24);
    for (int h = 0; h < 24; ++h) {
        const TLogSwitchTimeInfo& slot = GetLogSwitchHourItem(h);
        EXPECT_EQ(slot.Hour, h);
        EXPECT_EQ(slot.Thread, 2);
        EXPECT_EQ(slot.Date, QStringLiteral("2024/05/02"));
        EXPECT_EQ(slot.Count, 0);
        EXPECT_EQ(slot.Interval, 0.0);
    }
    EXPECT_EQ(LogSwitchDayList.size(), 1);
    EXPECT_EQ(GetLogSwitchDayItem(0).Count, 7);
    EXPECT_THROW(GetLogSwitchHourItem(24), std::out_of_range);
    EXPECT_THROW(GetLogSwitchHourItem(-1), std::out_of_range);
    ClearLogSwitchHourList();
    ClearLogSwitchDayList();
    EXPECT_THROW(GetRedoLogItem(0), std::out_of_range);
}

TEST(RecordListsTest, ClearSgaSizesLeavesTwelveZeros)
{
    TSgaSizes s{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 78};
    ClearSgaSizes(s);
    // The loop reads the record as twelve doubles in a row from FixedSga, so that field has to
    // stay first; the assertion stops the build when the record's size changes.
    const double* values = &s.FixedSga;
    static_assert(sizeof(TSgaSizes) == 12 * sizeof(double));
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(values[i], 0.0) << i;
}
