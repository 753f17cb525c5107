/*
 * Reads Oracle's redo log views into the global lists of RecordLists. Each reader passes runReader
 * a function that prepares a statement, binds its values, opens it and copies the rows. The group,
 * member and daily readers replace their list, whereas the two hourly readers only fill slots that
 * are already there. For one thread and day the order is therefore InitLogSwitchHours,
 * GetLogSwitchesByHour, then GetLogSwitchIntervals.
 */
#include "core/RedoLogs.h"

#include "core/DictionaryReaders.h"
#include "oci/OCIDataSet.h"

using namespace zelvar::core;

namespace {

// One row per redo log group. The quoted aliases are the field names under which GetRedoLogGroups
// looks the values up.
const QString kRedoGroups = QStringLiteral("/* Zelvar */ SELECT\r\n"
                                           "  GROUP# \"Group#\",\r\n"
                                           "  STATUS \"Status\",\r\n"
                                           "  MEMBERS \"Members\",\r\n"
                                           "  ARCHIVED \"ArchIVED\",\r\n"
                                           "  BYTES \"Size\",\r\n"
                                           "  SEQUENCE# \"Sequence#\",\r\n"
                                           "  FIRST_CHANGE# \"First CHANGE#\",\r\n"
                                           "  FIRST_TIME \"First Time\"\r\n"
                                           "FROM\r\n"
                                           "  V$LOG\r\n"
                                           "ORDER BY\r\n"
                                           "  GROUP#");
// One row per member file of a group. The outer join keeps a member whose group has no row in
// V$LOG, with no size. The status is that of the file and not that of the group.
const QString kRedoMembers = QStringLiteral("/* Zelvar */ SELECT\r\n"
                                            "  a.GROUP# \"Group#\",\r\n"
                                            "  a.STATUS \"Status\",\r\n"
                                            "  b.BYTES \"Size\",\r\n"
                                            "  a.MEMBER \"Member\"\r\n"
                                            "FROM\r\n"
                                            "  V$LOGFILE a,\r\n"
                                            "  V$LOG b\r\n"
                                            "WHERE\r\n"
                                            "  a.GROUP# = b.GROUP#(+) AND\r\n"
                                            "  a.GROUP# = :GROUP#");
// P_DATE is a number of days here. SYSDATE carries the time of day, so with 7 at 15:00 the count
// starts seven days ago at 15:00 and the oldest day can be partial. Days without a switch give no
// row, and the zero-padded date text sorts in calendar order.
const QString kSwitchesByDay = QStringLiteral("/* Zelvar */ SELECT\r\n"
                                              "  THREAD#,\r\n"
                                              "  TO_CHAR(FIRST_TIME,'yyyy/mm/dd') \"Date\",\r\n"
                                              "  COUNT(*) \"Count\"\r\n"
                                              "FROM\r\n"
                                              "  V$LOGHIST\r\n"
                                              "WHERE\r\n"
                                              "  FIRST_TIME >= SYSDATE -:P_DATE\r\n"
                                              "GROUP BY\r\n"
                                              "  THREAD#,\r\n"
                                              "  TO_CHAR(FIRST_TIME,'yyyy/mm/dd')\r\n"
                                              "ORDER BY\r\n"
                                              "  \"Date\"");
// P_DATE is a text in the form yyyy/mm/dd here, compared with the formatted FIRST_TIME. An hour
// without a switch gives no row, so its slot keeps the zero count from InitLogSwitchHours.
const QString kSwitchesByHour = QStringLiteral("/* Zelvar */ SELECT\r\n"
                                               "  THREAD#,\r\n"
                                               "  TO_CHAR(FIRST_TIME,'yyyy/mm/dd') \"Date\",\r\n"
                                               "  TO_CHAR(FIRST_TIME,'hh24') \"Time\",\r\n"
                                               "  COUNT(*) \"Count\"\r\n"
                                               "FROM\r\n"
                                               "  V$LOGHIST\r\n"
                                               "WHERE\r\n"
                                               "  THREAD# = :THREAD_NO AND\r\n"
                                               "  TO_CHAR(FIRST_TIME,'yyyy/mm/dd')= :P_DATE\r\n"
                                               "GROUP BY\r\n"
                                               "  THREAD#,\r\n"
                                               "  TO_CHAR(FIRST_TIME,'yyyy/mm/dd'),\r\n"
                                               "  TO_CHAR(FIRST_TIME,'hh24')\r\n"
                                               "ORDER BY\r\n"
                                               "  \"Time\"");
// Pairs each log a with its predecessor b, the previous sequence number of the same thread, and
// averages the minutes between their first times per hour. If logs start at 10:00, 10:20 and
// 10:50, the last two give 20 and 30, so hour 10 shows 25. A gap counts towards the hour in which
// the later log starts. Both sides reach back 30 days, so an older date gives no rows, and a log
// whose predecessor lies beyond that limit gives no interval.
const QString kSwitchIntervals =
    QStringLiteral("/* Zelvar */ SELECT\r\n"
                   "  a.THREAD#,\r\n"
                   "  TO_CHAR(a.FIRST_TIME,'yyyy/mm/dd') \"Date\",\r\n"
                   "  TO_CHAR(a.FIRST_TIME,'hh24') \"Time\",\r\n"
                   "  ROUND(AVG(TRUNC((a.FIRST_TIME-b.FIRST_TIME)*24*60,3)),2) \"Interval(MIN)\"\r\n"
                   "FROM\r\n"
                   "  (SELECT\r\n"
                   "     THREAD#,\r\n"
                   "     SEQUENCE#,\r\n"
                   "     FIRST_TIME\r\n"
                   "   FROM\r\n"
                   "     V$LOGHIST\r\n"
                   "   WHERE\r\n"
                   "     FIRST_TIME > SYSDATE -30) a,\r\n"
                   "  (SELECT\r\n"
                   "     THREAD#,\r\n"
                   "     SEQUENCE#,\r\n"
                   "     FIRST_TIME\r\n"
                   "   FROM\r\n"
                   "     V$LOGHIST\r\n"
                   "   WHERE\r\n"
                   "     FIRST_TIME > SYSDATE -30) b\r\n"
                   "WHERE\r\n"
                   "  a.THREAD# = b.THREAD# AND\r\n"
                   "  a.SEQUENCE# = b.SEQUENCE#+1 AND\r\n"
                   "  a.THREAD# = :THREAD_NO AND\r\n"
                   "  TO_CHAR(a.FIRST_TIME,'yyyy/mm/dd') = :P_DATE\r\n"
                   "GROUP BY\r\n"
                   "  a.THREAD#,\r\n"
                   "  TO_CHAR(a.FIRST_TIME,'yyyy/mm/dd'),\r\n"
                   "  TO_CHAR(a.FIRST_TIME,'hh24')\r\n"
                   "ORDER BY\r\n"
                   "  \"Date\", \"Time\"");

// Reads 64 bits because sizes and change numbers can exceed a 32-bit integer; a 4 GB log is
// already 4294967296 bytes. An empty result gives 0.
int64_t redoLogsFieldInt64(const TOCIQuery& q, const QString& name)
{
    if (q.IsEmpty()) return 0;
    return q.FieldByName(name)->AsLargeInt();
}

// The hour slot of a row's "Time", or nullptr when the slots do not hold that hour.
TLogSwitchTimeInfo* hourSlot(const TOCIQuery& q)
{
    bool ok = false;
    // The hour comes as two digits, and toInt reads in base 10, so "09" gives 9.
    const int hour = fieldText(q, QStringLiteral("Time")).trimmed().toInt(&ok);
    // With an empty LogSwitchHourList every hour fails this test, and the readers then skip all
    // their rows.
    if (!ok || hour < 0 || hour >= LogSwitchHourList.size()) return nullptr;
    // Indexing by hour relies on the order set up by InitLogSwitchHours. The pointer holds only
    // while the list is not resized, and the reading loops add nothing to it.
    return &LogSwitchHourList[hour];
}

} // namespace

bool GetRedoLogGroups()
{
    return runReader(2, QStringLiteral("REDOﾛｸﾞ･ﾌｧｲﾙ取得(SELECT)"), [](TOCIQuery& q) {
        prepareReader(q, kRedoGroups, {}, {});
        q.Open();
        // Emptied only after Open has succeeded, so a statement that fails to open leaves the
        // former rows in place.
        ClearRedoLogList();
        for (; !q.Eof(); q.Next()) {
            TREDOLogfileInfo r;
            r.Group = fieldInt(q, QStringLiteral("Group#"));
            r.Status = fieldText(q, QStringLiteral("Status"));
            r.Members = fieldInt(q, QStringLiteral("Members"));
            r.Archived = fieldText(q, QStringLiteral("Archived"));
            // The record keeps the size as a double, which represents whole byte counts exactly up
            // to 2^53.
            r.Size = static_cast<double>(redoLogsFieldInt64(q, QStringLiteral("Size")));
            r.Sequence = fieldInt(q, QStringLiteral("Sequence#"));
            r.FirstChange = redoLogsFieldInt64(q, QStringLiteral("First Change#"));
            r.FirstTime = fieldText(q, QStringLiteral("First Time"));
            RedoLogList.append(r);
        }
    });
}

// Uses the same RedoLogList as GetRedoLogGroups and so replaces the groups with the members of one
// group. A caller that still needs the group number must take it from the list before calling.
// Only Group, Status, Size and Member are set; the other fields keep the defaults of the record.
bool GetRedoLogMembers(int GroupNo)
{
    return runReader(2, QStringLiteral("REDOﾛｸﾞ･ﾌｧｲﾙ取得(SELECT)"), [&](TOCIQuery& q) {
        prepareReader(q, kRedoMembers, {}, {});
        q.ParamByName(QStringLiteral("GROUP#"))->SetAsInteger(GroupNo);
        q.Open();
        ClearRedoLogList();
        for (; !q.Eof(); q.Next()) {
            TREDOLogfileInfo r;
            r.Group = fieldInt(q, QStringLiteral("Group#"));
            r.Status = fieldText(q, QStringLiteral("Status"));
            r.Size = static_cast<double>(redoLogsFieldInt64(q, QStringLiteral("Size")));
            r.Member = fieldText(q, QStringLiteral("Member"));
            RedoLogList.append(r);
        }
    });
}

bool GetLogSwitchesByDay(int Days)
{
    return runReader(2, QStringLiteral("ﾛｸﾞ･ｽｲｯﾁ発生件数(日別)取得(SELECT)"), [&](TOCIQuery& q) {
        prepareReader(q, kSwitchesByDay, {}, {});
        q.ParamByName(QStringLiteral("P_DATE"))->SetAsInteger(Days);
        q.Open();
        // As with the redo log list, a failed Open leaves the earlier days untouched.
        ClearLogSwitchDayList();
        for (; !q.Eof(); q.Next())
            LogSwitchDayList.append({fieldInt(q, QStringLiteral("THREAD#")),
                                     fieldText(q, QStringLiteral("Date")),
                                     fieldInt(q, QStringLiteral("Count"))});
    });
}

// Does not empty the hour list. Slots for hours without a row keep what they held, so
// InitLogSwitchHours has to run first for the same thread and day, or counts of an earlier query
// would remain.
bool GetLogSwitchesByHour(int Thread, const QString& Date)
{
    return runReader(2, QStringLiteral("ﾛｸﾞ･ｽｲｯﾁ発生件数(時間別)取得(SELECT)"), [&](TOCIQuery& q) {
        prepareReader(q, kSwitchesByHour, {}, {});
        q.ParamByName(QStringLiteral("THREAD_NO"))->SetAsInteger(Thread);
        q.ParamByName(QStringLiteral("P_DATE"))->SetAsString(Date);
        q.Open();
        for (; !q.Eof(); q.Next()) {
            TLogSwitchTimeInfo* slot = hourSlot(q);
            // A row whose hour has no slot is passed over and the rest are still read.
            if (!slot) continue;
            slot->Thread = fieldInt(q, QStringLiteral("THREAD#"));
            slot->Date = fieldText(q, QStringLiteral("Date"));
            slot->Hour = fieldText(q, QStringLiteral("Time")).trimmed().toInt();
            slot->Count = fieldInt(q, QStringLiteral("Count"));
            // Clears the interval of each hour it fills, so GetLogSwitchIntervals must run after
            // this reader or its values are lost.
            slot->Interval = 0;
        }
    });
}

// Adds the average gap in minutes to the slots and leaves their thread, date, hour and count
// alone. It does not check that the slots belong to the given thread and day, so both hourly
// readers must get the same arguments.
bool GetLogSwitchIntervals(int Thread, const QString& Date)
{
    return runReader(2, QStringLiteral("ﾛｸﾞ･ｽｲｯﾁ最小間隔(時間別)取得(SELECT)"), [&](TOCIQuery& q) {
        prepareReader(q, kSwitchIntervals, {}, {});
        q.ParamByName(QStringLiteral("THREAD_NO"))->SetAsInteger(Thread);
        q.ParamByName(QStringLiteral("P_DATE"))->SetAsString(Date);
        q.Open();
        // Hours missing from the result keep their interval, which is 0 after the preceding steps.
        // That happens, for example, when the only log of an hour has no predecessor within the 30
        // days.
        for (; !q.Eof(); q.Next())
            if (TLogSwitchTimeInfo* slot = hourSlot(q))
                slot->Interval = fieldFloat(q, QStringLiteral("Interval(MIN)"));
    });
}
