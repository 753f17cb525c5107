/*
 * Holds the program-wide record lists and the functions that empty them or hand out single items.
 * The accessors go through itemAt, which checks the index and returns a reference into the list,
 * valid only until that list changes. InitLogSwitchHours prepares the 24 slots that the hourly
 * redo log queries later fill by position.
 */
#include "core/RecordLists.h"

#include <stdexcept>
#include <string>

// The dictionary loader appends to this list and to FunctionList through the aliases
// ComplementItemList and FunctionItemList.
TComplementItemList CompletionList;
QList<TFunctionItem> FunctionList;
QList<TTableViewSynonym> TableViewSynonymList;
QList<TFragmentInfo> FragmentList;
QList<TColumnRec> ColumnRecList;
QList<TObjectGrantInfo> ObjectGrantList;
QList<TSysStatInfo> SysStatList;
QList<TTableConstraintInfo> ConstraintList;
QList<TTableDefInfo> ColumnDefList;
QList<TIndexInfo> TableIndexList;
QList<TLOGInfo> SqlHistoryList;
QList<TNlsParaInfo> NlsParameterList;
// Filled by both GetRedoLogGroups and GetRedoLogMembers, so it holds the result of whichever
// opened its query last.
QList<TREDOLogfileInfo> RedoLogList;
QList<TLogSwitchDayInfo> LogSwitchDayList;
// After InitLogSwitchHours the index of a slot equals its hour, and the hourly readers depend on
// that.
QList<TLogSwitchTimeInfo> LogSwitchHourList;
QList<TAllTableSpaceList> TablespaceUsageList;
QList<TAllSegmentList> RollbackSegmentList;
QList<TAllDataFileList> DatafileUsageList;

namespace {

template <class T> T& itemAt(QList<T>& list, int index)
{
    // With three items the valid indexes are 0 to 2; index 3 throws with "(3)" in the message.
    if (index < 0 || index >= list.size())
        throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
    return list[index];
}

} // namespace

void ClearComplementItems()
{
    CompletionList.clear();
}
void ClearFunctionItems()
{
    FunctionList.clear();
}
void ClearTableViewSynonymList()
{
    TableViewSynonymList.clear();
}
void ClearFragmentList()
{
    FragmentList.clear();
}
void ClearColumnRecList()
{
    ColumnRecList.clear();
}
void ClearObjectGrantList()
{
    ObjectGrantList.clear();
}
void ClearSysStatList()
{
    SysStatList.clear();
}
void ClearConstraintList()
{
    ConstraintList.clear();
}
void ClearColumnDefList()
{
    ColumnDefList.clear();
}
void ClearIndexList()
{
    TableIndexList.clear();
}
void ClearSqlLogList()
{
    SqlHistoryList.clear();
}
void ClearNlsParaList()
{
    NlsParameterList.clear();
}
void ClearRedoLogList()
{
    RedoLogList.clear();
}
void ClearLogSwitchDayList()
{
    LogSwitchDayList.clear();
}
void ClearLogSwitchHourList()
{
    LogSwitchHourList.clear();
}
void ClearTablespaceUsageList()
{
    TablespaceUsageList.clear();
}
void ClearRollbackSegmentList()
{
    RollbackSegmentList.clear();
}
void ClearDatafileUsageList()
{
    DatafileUsageList.clear();
}
void ClearTriggerDefList(QList<TTriggerDefInfo>& List)
{
    List.clear();
}
void ClearErrorsInfoList(QList<TErrorsInfo>& List)
{
    List.clear();
}
void ClearForeignKeyList(QList<TForeignKeyInfo>& List)
{
    List.clear();
}
void ClearDbLinkList(QList<TDBLinkInfo>& List)
{
    List.clear();
}

TFragmentInfo& GetFragmentItem(int Index)
{
    return itemAt(FragmentList, Index);
}
TREDOLogfileInfo& GetRedoLogItem(int Index)
{
    return itemAt(RedoLogList, Index);
}
TLogSwitchDayInfo& GetLogSwitchDayItem(int Index)
{
    return itemAt(LogSwitchDayList, Index);
}
TLogSwitchTimeInfo& GetLogSwitchHourItem(int Index)
{
    return itemAt(LogSwitchHourList, Index);
}
TAllTableSpaceList& GetTablespaceUsageItem(int Index)
{
    return itemAt(TablespaceUsageList, Index);
}
TAllSegmentList& GetRollbackSegmentItem(int Index)
{
    return itemAt(RollbackSegmentList, Index);
}
TAllDataFileList& GetDatafileUsageItem(int Index)
{
    return itemAt(DatafileUsageList, Index);
}

void InitLogSwitchHours(int Thread, const QString& Day)
{
    // Day is a reference that is read after this call, so it must not be the Date of one of this
    // list's own slots.
    ClearLogSwitchHourList();
    for (int hour = 0; hour < 24; ++hour)
        LogSwitchHourList.append({Thread, Day, hour, 0, 0.0});
}

void ClearSgaSizes(TSgaSizes& Sizes)
{
    // Assigning a fresh record resets every field, including fields added later.
    Sizes = TSgaSizes{};
}
