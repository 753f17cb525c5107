#pragma once
// The program-wide lists of dictionary records, the operations that empty them, the
// item accessors of the administration lists, the hourly log-switch slots and the
// reset of the SGA size record. A list owns its records; emptying it disposes of them.
#include "core/ComplementItemList.h"
#include "core/DictionaryRecords.h"

#include <QList>

extern TComplementItemList CompletionList;
extern QList<TFunctionItem> FunctionList;
extern QList<TTableViewSynonym> TableViewSynonymList;
extern QList<TFragmentInfo> FragmentList;
extern QList<TColumnRec> ColumnRecList;
extern QList<TObjectGrantInfo> ObjectGrantList;
extern QList<TSysStatInfo> SysStatList;
extern QList<TTableConstraintInfo> ConstraintList;
extern QList<TTableDefInfo> ColumnDefList;
extern QList<TIndexInfo> TableIndexList;
extern QList<TLOGInfo> SqlHistoryList;
extern QList<TNlsParaInfo> NlsParameterList;
extern QList<TREDOLogfileInfo> RedoLogList;
extern QList<TLogSwitchDayInfo> LogSwitchDayList;
extern QList<TLogSwitchTimeInfo> LogSwitchHourList;
extern QList<TAllTableSpaceList> TablespaceUsageList;
extern QList<TAllSegmentList> RollbackSegmentList;
extern QList<TAllDataFileList> DatafileUsageList;

// The same completion lists under the names the dictionary loader uses.
inline TComplementItemList& ComplementItemList = CompletionList;
inline QList<TFunctionItem>& FunctionItemList = FunctionList;

void ClearComplementItems();
void ClearFunctionItems();
void ClearTableViewSynonymList();
void ClearFragmentList();
void ClearColumnRecList();
void ClearObjectGrantList();
void ClearSysStatList();
void ClearConstraintList();
void ClearColumnDefList();
void ClearIndexList();
void ClearSqlLogList();
void ClearNlsParaList();
void ClearRedoLogList();
void ClearLogSwitchDayList();
void ClearLogSwitchHourList();
void ClearTablespaceUsageList();
void ClearRollbackSegmentList();
void ClearDatafileUsageList();
// Lists that belong to their callers.
void ClearTriggerDefList(QList<TTriggerDefInfo>& List);
void ClearErrorsInfoList(QList<TErrorsInfo>& List);
void ClearForeignKeyList(QList<TForeignKeyInfo>& List);
void ClearDbLinkList(QList<TDBLinkInfo>& List);
template <class T> void FreeRecordList(QList<T>& List)
{
    List.clear();
}

// Items of the administration lists by index from 0; an index outside the list
// raises std::out_of_range.
TFragmentInfo& GetFragmentItem(int Index);
TREDOLogfileInfo& GetRedoLogItem(int Index);
TLogSwitchDayInfo& GetLogSwitchDayItem(int Index);
TLogSwitchTimeInfo& GetLogSwitchHourItem(int Index);
TAllTableSpaceList& GetTablespaceUsageItem(int Index);
TAllSegmentList& GetRollbackSegmentItem(int Index);
TAllDataFileList& GetDatafileUsageItem(int Index);

// Empties LogSwitchHourList and adds the 24 slots of the thread and day, hours 0 to 23,
// count 0 and interval 0.
void InitLogSwitchHours(int Thread, const QString& Day);
void ClearSgaSizes(TSgaSizes& Sizes);
