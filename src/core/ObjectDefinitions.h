#pragma once
// One object's definition read into a program-wide record for the alter dialogs and the
// DDL generators: sequences, clusters and their key columns, indexes, synonyms and
// libraries, and the CREATE SYNONYM script. Each record is overwritten by the next read
// of its kind, so a caller copies what it needs before reading again.
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

// The numbers stay the server's decimal texts, so that 27-digit bounds pass unchanged
// into generated DDL.
struct TSequenceInfo {
    QString MinValue;
    bool MinValueIsDefault = false; // "1" or 27 nines
    QString MaxValue;
    bool MaxValueIsDefault = false;
    QString IncrementBy;
    bool Cycle = false;
    bool Order = false;
    QString CacheSize;
    QString LastNumber;
};

struct TClusterInfo {
    bool IsHash = false;
    int32_t HashKeys = 0;
    int32_t KeySize = 0;
    bool Cache = false;
    QString TablespaceName;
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
    QString BufferPool;
};

struct TClusterKeyInfo {
    QString ColumnName;
    QString DataType;
    int32_t DataLength = 0;
    int32_t DataPrecision = 0;
    int32_t DataScale = 0;
};

struct TIndexDefInfo {
    QString Owner;
    QString IndexName;
    QString IndexType;
    int32_t Uniqueness = 0; // 1 unique
    QString Status;
    QString TableOwner;
    QString TableName;
    QString TableType;
    int32_t PctFree = 0;
    int32_t IniTrans = 0;
    int32_t MaxTrans = 0;
    QString TablespaceName;
    int32_t InitialExtent = 0;
    int32_t NextExtent = 0;
    int32_t MinExtents = 0;
    int32_t MaxExtents = 0;
    int32_t PctIncrease = 0;
    int32_t Freelists = 0;
    int32_t FreelistGroups = 0;
    QString BufferPool;
    QString Logging;
};

struct TSynonymInfo {
    bool IsPublic = false;
    QString TableOwner;
    QString ObjectType; // the target's type, empty when it is not found locally
    QString TableName;
    QString DbLink;
};

struct TLibraryInfo {
    QString FileSpec;
};

extern TSequenceInfo SequenceDefinition;
extern TClusterInfo ClusterDefinition;
extern TIndexDefInfo IndexDefinition;
extern TSynonymInfo SynonymDefinition;
extern TLibraryInfo LibraryDefinition;

// Each reader gives false after a database error, which it has written to the event log.
bool GetSequenceInfo(const QString& Owner, const QString& SequenceName);
bool GetClusterInfo(const QString& Owner, const QString& ClusterName);
// Refills Keys with the cluster's columns in column order.
bool GetClusterKeyColumns(const QString& Owner, const QString& ClusterName, QList<TClusterKeyInfo>& Keys);
bool GetIndexDefinition(const QString& Owner, const QString& IndexName);
bool GetLibraryFileSpec(const QString& Owner, const QString& LibraryName);
bool GetSynonymInfo(const QString& Owner, const QString& SynonymName);
// Replaces Script with the CREATE [PUBLIC] SYNONYM statement and its "/" line; leaves it
// untouched when the synonym cannot be read.
void GetSynonymDdl(const QString& Owner, const QString& SynonymName, QStringList& Script);
