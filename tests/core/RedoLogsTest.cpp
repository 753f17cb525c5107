// The REDO log and log switch readers as a DBA, checked against day, hour and interval
// slots the test computes from V$LOGHIST itself.
#include "DbaFixture.h"

#include "core/RedoLogs.h"

#include <QDateTime>
#include <QMap>
#include <cmath>

using namespace zelvar::test;

namespace {

// One log switch: sequence numbers link it to the switch before it, which is how the expected
// intervals are found.
struct Switch {
    int thread = 0;
    int sequence = 0;
    QDateTime time;
};

} // namespace

class RedoLogsTest : public DbaFixture {
protected:
    // The history and the server's clock, read in one statement.
    QList<Switch> history(QDateTime& now)
    {
        QList<Switch> out;
        // SYSDATE comes with each row, so the clock and the history belong to the same moment.
        // With no rows, now stays as the caller passed it, and the tests therefore insist on a
        // history that is not empty.
        const auto all =
            rows(QStringLiteral("SELECT THREAD#, SEQUENCE#, TO_CHAR(FIRST_TIME, 'YYYY-MM-DD HH24:MI:SS'), "
                                "TO_CHAR(SYSDATE, 'YYYY-MM-DD HH24:MI:SS') FROM V$LOGHIST"));
        // the server's times carry no zone: read them as UTC so that no clock change moves them
        auto at = [](const QString& text) {
            QDateTime t = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            t.setTimeSpec(Qt::UTC);
            return t;
        };
        for (const QStringList& r : all) {
            out.append({r[0].toInt(), r[1].toInt(), at(r[2])});
            now = at(r[3]);
        }
        return out;
    }
};

TEST_F(RedoLogsTest, GroupsAndMembersAsTheViewsHoldThem)
{
    ASSERT_TRUE(GetRedoLogGroups());
    // Sorted by group because the list is compared with these rows position by position.
    const auto groups = rows(QStringLiteral("SELECT GROUP#, STATUS, MEMBERS, ARCHIVED, BYTES, SEQUENCE#, "
                                            "FIRST_CHANGE# FROM V$LOG ORDER BY GROUP#"));
    ASSERT_EQ(RedoLogList.size(), groups.size());
    for (int i = 0; i < groups.size(); ++i) {
        const TREDOLogfileInfo& g = RedoLogList[i];
        EXPECT_EQ(g.Group, groups[i][0].toInt());
        EXPECT_EQ(g.Status, groups[i][1]);
        EXPECT_EQ(g.Members, groups[i][2].toInt());
        EXPECT_EQ(g.Archived, groups[i][3]);
        // 2 GB logs and change numbers past 32 bits keep their exact values
        EXPECT_EQ(g.Size, groups[i][4].toDouble());
        EXPECT_GE(g.Size, 2147483648.0);
        EXPECT_EQ(g.Sequence, groups[i][5].toInt());
        EXPECT_EQ(g.FirstChange, groups[i][6].toLongLong());
        EXPECT_GT(g.FirstChange, qint64(INT32_MAX));
        EXPECT_FALSE(g.FirstTime.isEmpty());
        EXPECT_TRUE(g.Member.isEmpty());
    }

    ASSERT_TRUE(GetRedoLogMembers(2));
    const auto members = rows(QStringLiteral("SELECT MEMBER FROM V$LOGFILE WHERE GROUP# = 2"));
    ASSERT_EQ(RedoLogList.size(), members.size());
    EXPECT_EQ(RedoLogList[0].Group, 2);
    EXPECT_EQ(RedoLogList[0].Member, members[0][0]);
    // Row 1 is group 2 only while the groups are numbered from 1 without a gap. A member entry
    // repeats the size of its group but leaves the member count at 0.
    EXPECT_EQ(RedoLogList[0].Size, groups[1][4].toDouble());
    EXPECT_EQ(RedoLogList[0].Members, 0);

    // A group that does not exist is no error: the call succeeds, and the members of group 2 from
    // the call before are gone from the list.
    ASSERT_TRUE(GetRedoLogMembers(99));
    EXPECT_TRUE(RedoLogList.isEmpty());
    EXPECT_TRUE(EventLogLines.isEmpty());
}

TEST_F(RedoLogsTest, SwitchesPerDayStartAtThisMomentDaysAgo)
{
    QDateTime now;
    const QList<Switch> all = history(now);
    ASSERT_FALSE(all.isEmpty());
    for (int days : {7, 30}) {
        SCOPED_TRACE(days);
        ASSERT_TRUE(GetLogSwitchesByDay(days));
        // The map runs through its keys in ascending order, and yyyy/MM/dd sorts as time does, so
        // the reader has to list the oldest day first. A day without a switch has no entry at all.
        QMap<QString, int> expected;
        // The window opens at the present time of day, not at midnight. With now at May 10, 15:00
        // and 7 days, a switch on May 3 at 14:59 is left out and one at 15:00 counts, so the first
        // day may be counted in part.
        for (const Switch& s : all)
            if (s.time >= now.addDays(-days)) ++expected[s.time.toString(QStringLiteral("yyyy/MM/dd"))];
        ASSERT_EQ(LogSwitchDayList.size(), expected.size());
        int i = 0;
        for (auto it = expected.begin(); it != expected.end(); ++it, ++i) {
            EXPECT_EQ(LogSwitchDayList[i].Thread, 1);
            EXPECT_EQ(LogSwitchDayList[i].Date, it.key());
            EXPECT_EQ(LogSwitchDayList[i].Count, it.value());
        }
    }
}

TEST_F(RedoLogsTest, HourSlotsCountAndAverageTheSwitches)
{
    QDateTime now;
    const QList<Switch> all = history(now);
    // Finds the switch before a given one by its sequence number less one, whatever order the rows
    // came in.
    QMap<int, Switch> bySequence;
    for (const Switch& s : all)
        bySequence[s.sequence] = s;
    // the oldest day of the 30-day window (its first switch has no interval) and a middle day
    QStringList days;
    // A day is added once for each of its switches, so the middle element below is the day of the
    // middle switch, not the middle of the calendar.
    for (const Switch& s : all)
        if (s.time > now.addDays(-30)) days << s.time.toString(QStringLiteral("yyyy/MM/dd"));
    std::sort(days.begin(), days.end());
    ASSERT_FALSE(days.isEmpty());
    // The 1999 day stands for a date without switches: both readers must succeed and leave the 24
    // slots at zero.
    for (const QString& day : {days.first(), days[days.size() / 2], QStringLiteral("1999/01/01")}) {
        SCOPED_TRACE(day.toStdString());
        // The slots have to be set up before the two readers run; this also removes the figures of
        // the day before.
        InitLogSwitchHours(1, day);
        ASSERT_TRUE(GetLogSwitchesByHour(1, day));
        ASSERT_TRUE(GetLogSwitchIntervals(1, day));
        ASSERT_EQ(LogSwitchHourList.size(), 24);
        QMap<int, int> counts;
        QMap<int, QList<double>> intervals;
        for (const Switch& s : all) {
            if (s.time.toString(QStringLiteral("yyyy/MM/dd")) != day) continue;
            ++counts[s.time.time().hour()];
            // The count above takes the day's switches whatever their age, but an interval needs
            // both the switch and its predecessor inside the 30 days.
            if (s.time <= now.addDays(-30) || !bySequence.contains(s.sequence - 1)) continue;
            const Switch& before = bySequence[s.sequence - 1];
            if (before.time <= now.addDays(-30)) continue;
            const double minutes = before.time.secsTo(s.time) / 60.0;
            // An interval belongs to the hour of the later switch: 09:58 followed by 10:08 puts 10
            // minutes into slot 10. Each is cut to three decimals before averaging, so 100 seconds
            // count as 1.666 minutes.
            intervals[s.time.time().hour()] << std::trunc(minutes * 1000) / 1000;
        }
        for (int h = 0; h < 24; ++h) {
            const TLogSwitchTimeInfo& slot = LogSwitchHourList[h];
            EXPECT_EQ(slot.Hour, h);
            EXPECT_EQ(slot.Date, day);
            EXPECT_EQ(slot.Count, counts.value(h)) << h;
            double average = 0;
            for (double m : intervals.value(h))
                average += m;
            // Hours without an interval keep 0, which also avoids a division by zero; the others
            // are rounded to two decimals.
            if (!intervals.value(h).isEmpty())
                average = std::round(average / intervals.value(h).size() * 100) / 100;
            EXPECT_NEAR(slot.Interval, average, 1e-9) << h;
        }
    }
    EXPECT_TRUE(EventLogLines.isEmpty());
}
