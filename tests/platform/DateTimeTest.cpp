/*
 * Checks dates held as one number: whole days since 1899-12-30, with the time of day as the
 * fraction. Encoding, decoding, formatting and parsing all meet in that number. Two tests change
 * process-wide state, the shared format settings and the TZ variable, and put the old value back
 * at their end.
 */
#include "platform/DateTime.h"

#include <gtest/gtest.h>

#include <thread>

TEST(DateTime, DaysSinceEpoch)
{
    EXPECT_DOUBLE_EQ(EncodeDate(1899, 12, 30), 0);
    EXPECT_DOUBLE_EQ(EncodeDate(1900, 1, 1), 2);
    EXPECT_DOUBLE_EQ(EncodeDate(2024, 2, 29), 45351);
    EXPECT_DOUBLE_EQ(EncodeTime(12, 0, 0, 0), 0.5);
    int y, m, d, h, n, s, ms;
    // The whole part 45351 is the date, and 0.75 * 24 gives 18 hours.
    DecodeDate(45351.75, y, m, d);
    DecodeTime(45351.75, h, n, s, ms);
    EXPECT_EQ(QDate(y, m, d), QDate(2024, 2, 29));
    EXPECT_EQ(QTime(h, n, s, ms), QTime(18, 0));
    // Before the epoch the time of day stays a positive fraction.
    EXPECT_EQ(zelvar::platform::toQDateTime(-1.25), QDateTime(QDate(1899, 12, 29), QTime(6, 0)));
    // The -1 selects 29 December and the fraction counts forward without its sign: 0.25 * 24 = 6
    // hours.
    EXPECT_DOUBLE_EQ(zelvar::platform::fromQDateTime(QDateTime(QDate(1899, 12, 29), QTime(6, 0))), -1.25);
    TDateTime v;
    EXPECT_FALSE(TryEncodeDate(2023, 2, 29, v));
}

TEST(DateTime, FormatLanguage)
{
    const TDateTime t = EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 9, 45);
    // The letters mm mean minutes after an hour and the month elsewhere: HH:mm gives 14:07,
    // yyyy/mm gives 2024/03. A marker such as AMPM switches the hour to twelve-hour form even when
    // it stands after the hour.
    struct Case {
        const char* format;
        const char* expected;
    } cases[] = {
        {"yyyy/MM/dd HH:mm:ss", "2024/03/05 14:07:09"},
        {"yyyy/mm/dd hh:nn:ss", "2024/03/05 14:07:09"},
        {"yy.M.d", "24.3.5"},
        {"dd/MM/yyyy", "05/03/2024"},
        {"h:mm:ss", "14:07:09"},
        {"AMPM h:mm:ss", "午後 2:07:09"},
        {"hh:nn am/pm", "02:07 pm"},
        {"h a/p", "2 p"},
        {"yyyymmddhhnnsszzz", "20240305140709045"},
        {"'yyyy' yyyy\"年\"", "yyyy 2024年"},
        {"ddd dddd", "火 火曜日"},
        {"mmmm", "3月"},
        {"c", "2024/03/05 14:07:09"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatDateTime(QString::fromUtf8(c.format), t), QString::fromUtf8(c.expected)) << c.format;
    // A date without a time is midnight, which the twelve-hour clock shows as 12, not 0.
    EXPECT_EQ(FormatDateTime("AMPM h", EncodeDate(2024, 3, 5)), QStringLiteral("午前 12"));
}

TEST(DateTime, ParsesDatesInTheShortDateOrder)
{
    auto& fs = zelvar::platform::FormatSettings();
    const QString saved = fs.ShortDateFormat;
    TDateTime v = 0;
    EXPECT_TRUE(TryStrToDate("2024/03/05", v));
    EXPECT_DOUBLE_EQ(v, EncodeDate(2024, 3, 5));
    EXPECT_TRUE(TryStrToDateTime("2024/3/5 13:30", v));
    EXPECT_DOUBLE_EQ(v, EncodeDate(2024, 3, 5) + EncodeTime(13, 30, 0, 0));
    EXPECT_FALSE(TryStrToDate("2024/02/30", v));
    EXPECT_FALSE(TryStrToDate("abc", v));
    EXPECT_FALSE(TryStrToDate("", v));
    EXPECT_FALSE(TryStrToDateTime("2024/03/05 25:00", v));
    // The settings are shared by reference, so the next parse already reads 05 as the day and 03
    // as the month.
    fs.ShortDateFormat = "dd/MM/yyyy";
    EXPECT_TRUE(TryStrToDate("05/03/2024", v));
    EXPECT_DOUBLE_EQ(v, EncodeDate(2024, 3, 5));
    fs.ShortDateFormat = saved;
}

// Now() reads the zone's offset once a second; each thread starts without one, so a
// thread started after the zone changed sees the new local time.
TEST(DateTime, NowIsTheLocalTimeOfTheZone)
{
    const QByteArray savedZone = qgetenv("TZ");
    for (const char* zone : {"Asia/Tokyo", "America/New_York", "UTC"}) {
        qputenv("TZ", zone);
        TDateTime now = 0, reference = 0;
        // The thread is joined before the loop sets the next zone, so TZ does not change while it
        // reads the clock.
        std::thread([&] {
            reference = zelvar::platform::fromQDateTime(QDateTime::currentDateTime());
            now = Now();
        }).join();
        EXPECT_NEAR(now, reference, 2.0 / 86400) << zone;
    }
    // A null array means that TZ was unset, which differs from set but empty.
    if (savedZone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", savedZone);
}
