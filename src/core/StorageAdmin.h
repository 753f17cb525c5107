#pragma once
// Readers of the storage administration windows: tablespace, rollback segment and data
// file usage, tablespace names, the default data file location, one data file's
// definition, the tablespace of a segment, extent fragmentation and unused space.
// They read the DBA views; a non-DBA gets the server's refusal logged under the tag.
#include "core/RecordLists.h"

#include <QString>
#include <QStringList>
#include <cstdint>

// One data file's definition (the caller owns it). Byte sizes are 64-bit: data files
// of 2 GB and more are common.
struct TDataFileDefInfo {
    QString FileName;
    int32_t FileId = 0;
    QString TablespaceName;
    int64_t Size = 0;
    int32_t Blocks = 0;
    // 0 when STATUS is AVAILABLE, else 1 (the item index of the state radio group).
    int32_t StatusIndex = 0;
    int32_t RelativeFno = 0;
    bool AutoExtend = false;
    int64_t MaxSize = 0;
    int32_t MaxBlocks = 0;
    int32_t IncrementBy = 0;
    int64_t UserSize = 0;
    int32_t UserBlocks = 0;
};

// The out values of DBMS_SPACE.UNUSED_SPACE, in its order.
struct TUnusedSpaceInfo {
    double TotalBlocks = 0;
    double TotalBytes = 0;
    double UnusedBlocks = 0;
    double UnusedBytes = 0;
    double LastUsedExtentFileId = 0;
    double LastUsedExtentBlockId = 0;
    double LastUsedBlock = 0;
};

// Ordinal comparison of the tablespace names' Shift-JIS bytes (<0, 0, >0).
int CompareTablespaceUsage(const TAllTableSpaceList& A, const TAllTableSpaceList& B);
// Refills TablespaceUsageList; sorts it by name whether or not the read failed.
bool GetTablespaceUsage();
bool GetRollbackSegmentUsage();
bool GetDatafileUsage();
// Empties Names and fills it with the tablespace names in name order.
bool GetTablespaceNames(QStringList& Names, bool WithoutTemporary);
// PERMANENT 0, TEMPORARY 1, UNDO 2, anything else 255.
int TablespaceContentsCode(const QString& Contents);
// Extension (with its ".") and folder (with its trailing "\", "/" or ":") of the SYSTEM
// tablespace's first data file; both unchanged after a database error.
void GetDefaultDatafileLocation(QString& Extension, QString& Folder);
bool GetDatafileDefinition(const QString& FileName, TDataFileDefInfo& Def);
// True above 4190000 blocks (the window shows the maximum size as unlimited).
bool ExceedsMaxDatafileBlocks(int Blocks);
// The tablespace of a table (0), index (1) or cluster (14). A database error is
// logged and raised again.
void GetSegmentTablespace(const QString& Owner, const QString& SegmentName, int TypeCode,
                          QString& Tablespace);
// Refills FragmentList with the segment's extents and their contiguity.
bool GetExtentFragmentation(const QString& Owner, const QString& SegmentName);
// DBMS_SPACE.UNUSED_SPACE of the segment; Info unchanged after a database error.
bool GetUnusedSpace(const QString& Owner, const QString& SegmentName, const QString& SegmentType,
                    const QString& PartitionName, TUnusedSpaceInfo& Info);
