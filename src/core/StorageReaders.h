#pragma once
// A table's storage and statistics (the program-wide record TableStorage) and its two
// row counts: the analysed one of the dictionary and the exact one.
#include <QString>
#include <cstdint>

// The ALL_TABLES columns of the same names; NULL statistics read as 0.
struct TTableSpaceInfo {
    QString TablespaceName;
    int32_t NumRows = 0;
    int32_t Blocks = 0;
    int32_t EmptyBlocks = 0;
    int32_t AvgSpace = 0;
    int32_t AvgRowLen = 0;
    int32_t ChainCnt = 0;
    int32_t AvgSpaceFreelistBlocks = 0;
    int32_t NumFreelistBlocks = 0;
    int32_t PctFree = 0;
    int32_t PctUsed = 0;
    int32_t IniTrans = 0;
    int32_t MaxTrans = 0;
    int32_t InitialExtent = 0;
    int32_t NextExtent = 0;
    int32_t MinExtents = 0;
    int32_t MaxExtents = 0;
    int32_t PctIncrease = 0;
    int32_t Freelists = 0;
    int32_t FreelistGroups = 0;
    QString Logging;
    QString Cache; // without the blanks ALL_TABLES pads it with
    QString BufferPool;
    QString Duration;
};

// Overwritten by each GetTableStorage.
extern TTableSpaceInfo TableStorage;

// Fills TableStorage from ALL_TABLES (the freelist statistics from 9i on, 0 before).
// False after a database error; the fields read before it keep their new values.
bool GetTableStorage(const QString& Owner, const QString& TableName);
// NUM_ROWS of DBA_ALL_TABLES: 0 for a table never analysed, -1 after a database error.
int GetTableRowCount(const QString& Owner, const QString& TableName);
// COUNT(*) of the table named as stored ("Owner"."Table"); -1 after a database error.
int CountTableRows(const QString& Owner, const QString& TableName);
