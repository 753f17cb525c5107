#pragma once
// Readers of the online REDO logs and of the log switch history: the groups and the
// members of a group (RedoLogList), the switches per day (LogSwitchDayList) and, for
// one thread and day, the switches and average interval per hour (LogSwitchHourList,
// prepared by InitLogSwitchHours).
#include "core/RecordLists.h"

#include <QString>

bool GetRedoLogGroups();
// Replaces RedoLogList by the members of the group (empty for an unknown group).
bool GetRedoLogMembers(int GroupNo);
// Switches per thread and day since this moment Days days ago, in date order.
bool GetLogSwitchesByDay(int Days);
// Fills the hour slots of the day ("yyyy/mm/dd") with their switch counts.
bool GetLogSwitchesByHour(int Thread, const QString& Date);
// Sets the average minutes between switches of each hour of the day.
bool GetLogSwitchIntervals(int Thread, const QString& Date);
