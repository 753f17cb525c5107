#pragma once
// The records that the dictionary readers deliver and the windows keep in lists.
// Texts that the plan and statistics views hold in fixed-length fields are cut to
// their byte width (Shift-JIS) when they are filled; every other text is whole.
#include <QString>
#include <QtGlobal>
#include <cstdint>

// One object's header (the caller owns the record).
struct TObjectInfo {
    QString ObjectName;  // at most 30 bytes
    QString Owner;       // at most 30
    QString ObjectType;  // at most 15
    QString Status;      // at most 7
    QString Created;     // at most 20, date-time text
    QString LastDdlTime; // at most 20, date-time text
    QString Comments;    // the table comment, line breaks removed, single quotes doubled
};

// One column of a table or view.
struct TTableDefInfo {
    int32_t ColumnId = 0;
    QString ColumnName;
    QString Spare; // left empty by the reader
    QString DataType;
    int32_t DataLength = 0;
    int32_t DataPrecision = 0;
    int32_t DataScale = 0;
    QString Nullable;
    QString DataDefault;
    QString Comments;
};

// One compile error.
struct TErrorsInfo {
    int32_t Sequence = 0;
    int32_t Line = 0;
    int32_t Position = 0;
    QString Text;
};

// One column chosen in a window's column list.
struct TColumnRec {
    QString ColumnName; // already passed through QuoteObjectName
    QString Spare;
    QString DataType;
};

// One entry of the SQL history index.
struct TLOGInfo {
    QString FileName;
    QString DateTime;
    QString Connection; // user "@" server
};

// One completion entry.
struct TComplementItem {
    QString Name;
    QString Kind; // object type, column data type, "KEYWORD" or "DICTIONARY"
    QString Owner;
    QString TableName;
    int32_t ColumnId = 0; // -1 for objects
};
// Texts and a number only: a list that grows moves its items as bytes, which matters
// for the loader's lists of hundreds of thousands of items.
Q_DECLARE_TYPEINFO(TComplementItem, Q_RELOCATABLE_TYPE);

// One function of TELO.FUC for completion.
struct TFunctionItem {
    QString FunctionName;
    QString Syntax;
    QString Description;
};

// One table, view or synonym name for completion.
struct TTableViewSynonym {
    QString Name;
    int TypeCode = 0;
};

struct TFragmentInfo {
    QString TablespaceName;
    int32_t ExtentId = 0;
    int32_t FileId = 0;
    int32_t BlockId = 0;
    int32_t Blocks = 0;
    QString Situation;
};

struct TObjectGrantInfo {
    QString Grantee;
    QString Privilege;
    QString TableSchema;
    QString TableName;
    QString Grantable;
    QString Hierarchy;
};

// One system statistic (Name at most 64 bytes).
struct TSysStatInfo {
    int32_t StatisticNo = 0;
    int32_t Class = 0;
    QString Name;
    // Statistic values outgrow 32 bits on a busy instance.
    int64_t Value = 0;
    int64_t Delta = 0;
};

// One column of one constraint.
struct TTableConstraintInfo {
    QString ConstraintName;
    QString Owner;
    QString ConstraintType;
    QString TableName;
    QString Status;
    QString ColumnName;
    QString SearchCondition;
    QString DeleteRule;
    QString ROwner;
    QString RConstraintName;
    int32_t Position = 0; // of the column in the constraint, from 1
    QString Spare;        // left empty
};

struct TIndexInfo {
    QString IndexName;
    QString IndexType;
    int32_t Uniqueness = 0;
    QString Status;
    QString TablespaceName;
};

struct TNlsParaInfo {
    int32_t Kind = 0; // 0 session, 1 instance, 2 database
    QString Parameter;
    QString Value;
};

// A redo log group row or member row.
struct TREDOLogfileInfo {
    int32_t Group = 0;
    QString Status;
    int32_t Members = 0;
    QString Member;
    QString Archived;
    double Size = 0;
    int32_t Sequence = 0;
    // Change numbers of large databases exceed 32 bits.
    int64_t FirstChange = 0;
    QString FirstTime;
};

struct TLogSwitchDayInfo {
    int32_t Thread = 0;
    QString Date;
    int32_t Count = 0;
};

struct TLogSwitchTimeInfo {
    int32_t Thread = 0;
    QString Date;
    int32_t Hour = 0;
    int32_t Count = 0;
    double Interval = 0;
};

struct TAllTableSpaceList {
    QString TablespaceName;
    QString Contents;
    QString ExtentManagement;
    double Size = 0;
    double UsedSize = 0;
    int32_t UsedPercent = 0;
    QString Status;
};

struct TAllSegmentList {
    QString SegmentName;
    QString Owner;
    QString TablespaceName;
    double Bytes = 0;
    double UsedSize = 0;
    int32_t UsedPercent = 0;
    QString Status;
};

struct TAllDataFileList {
    int32_t FileId = 0;
    QString FileName;
    QString TablespaceName;
    double Size = 0;
    double UsedSize = 0;
    int32_t UsedPercent = 0;
    double FreeSize = 0;
    int32_t MaxBlocks = 0;
    QString AutoExtend;
    QString Status;
    int32_t IncrementBy = 0;
};

// One trigger of a table: fourteen texts, the 6th, 8th and 13th unused.
struct TTriggerDefInfo {
    QString Owner;
    QString TriggerName;
    QString TriggerType;
    QString TriggeringEvent;
    QString TableOwner;
    QString Spare6;
    QString TableName;
    QString Spare8;
    QString ReferencingNames;
    QString WhenClause;
    QString Status;
    QString Description;
    QString Spare13;
    QString TriggerBody;
};

struct TForeignKeyInfo {
    QString Label; // "FK" and its number
    QString ConstraintName;
    QString Columns;
    QString RefTable;
    QString RefColumns;
};

struct TDBLinkInfo {
    QString Owner;
    QString DbLink;
    QString Host;
    QString LinkUser;
    QString Created;
    QString LinkPassword; // always the placeholder "<pwd>"
};

// The SGA sizes of the database information window, in bytes.
struct TSgaSizes {
    double FixedSga = 0;
    double BufferCache = 0;
    double LogBuffer = 0;
    double SharedPool = 0;
    double LargePool = 0;
    double JavaPool = 0;
    double StreamsPool = 0;
    double SharedPoolFree = 0;
    double LargePoolFree = 0;
    double JavaPoolFree = 0;
    double StreamsPoolFree = 0;
    double Total = 0;
};
