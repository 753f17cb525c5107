#pragma once
// The CREATE TABLE script of one table (columns, enabled keys and checks, physical
// attributes, storage, comments, and on request its rows, indexes and grants) and the
// GRANT statements of any object. Every statement is followed by a line holding "/".
// The generators refill the program-wide dictionary lists and records they read from, so
// they run on the GUI thread only and are not reentrant.
#include "core/DictionaryRecords.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

// Appends the table's script. A failed read of its constraints, storage or columns
// appends nothing (the reader has logged it).
void GetTableDdl(const QString& Owner, const QString& TableName, bool WithRows, bool WithIndexes,
                 bool WithGrants, QStringList& Script);
// Appends one GRANT statement and one "/" line per grant of the object.
void GetGrantScript(const QString& Owner, const QString& ObjectName, QStringList& Script);
// Whether the table storage read last has no tablespace (a temporary table).
bool TableHasNoTablespace();

namespace zelvar::core {

// The storage values shared by tables, indexes and clusters.
struct StorageValues {
    int32_t InitialExtent = 0;
    int32_t NextExtent = 0;
    int32_t MinExtents = 0;
    int32_t MaxExtents = 0;
    int32_t PctIncrease = 0;
    int32_t Freelists = 0;
    int32_t FreelistGroups = 0;
    QString BufferPool;
};
// "STORAGE(INITIAL 64K ... BUFFER_POOL DEFAULT)"; the zero values that may be left out are.
QString StorageLine(const StorageValues& Values);
// The widest quoted column name of ColumnDefList.
int GetMaxColumnNameWidth();
// Whether a column of ColumnDefList has a comment.
bool HasColumnComments();
// The USING INDEX lines of a key whose index bears the key's name; empty after an error.
void ReadConstraintIndexStorage(const QString& Owner, const QString& IndexName, QStringList& Lines);
// The USING INDEX lines of IndexDefinition.
void AddConstraintIndexStorage(QStringList& Lines);
// The COMMENT ON statements of a table or view: its comment (already a literal body, as
// TObjectInfo keeps it), then each commented column, its quotes doubled here.
void addCommentLines(const QString& QualifiedName, const QString& Comment,
                     const QList<TTableDefInfo>& Columns, QStringList& Lines);

} // namespace zelvar::core
