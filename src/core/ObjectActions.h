#pragma once
// The data module's actions on schema objects: copy, shared-pool pinning, compile,
// index maintenance, truncate, enable/disable, drop, rename, flashback and purge,
// statistics. Each builds its statement, runs it on the session, writes the outcome to
// the event log and returns whether it succeeded.
#include <QString>
#include <QStringList>

// The one statement list that the actions fill and hand to ExecuteStatements.
extern QStringList ActionStatements;

// Copies a table as CREATE TABLE ... AS SELECT; WithData 0 copies the structure only.
bool CopyTable(const QString& SrcOwner, const QString& SrcTable, const QString& NewOwner,
               const QString& NewName, int WithData);
// Pins or releases an object (owner.name) in the shared pool; any failure gives false silently.
bool KeepInSharedPool(const QString& Name, const QString& Flag);
bool UnkeepFromSharedPool(const QString& Name, const QString& Flag);
// Recompiles a view, procedure, function, package (body), type (body) or trigger.
bool CompileObject(const QString& Owner, const QString& Name, int TypeCode, bool Debug);
bool RebuildIndexOnline(const QString& Owner, const QString& Index);
bool SetIndexMonitoring(const QString& Owner, const QString& Index, bool On);
bool RenameIndex(const QString& OldName, const QString& NewName);
// Asks first; any answer but Yes runs nothing.
bool TruncateTable(const QString& Owner, const QString& Table);
// Action is "ENABLE" or "DISABLE".
bool AlterConstraintState(const QString& Owner, const QString& Table, const QString& Constraint,
                          const QString& Action);
bool AlterTriggerState(const QString& Owner, const QString& Trigger, const QString& Action);
// Drops an object of type codes 0-17, 19 and 20; Verb receives the DROP verb used.
bool DropObject(int TypeCode, const QString& Owner, const QString& Name, bool Cascade, bool ClusterCascade,
                bool Purge, QString& Verb);
// Drops a primary key (22), unique key (25) or other constraint of a table.
bool DropConstraint(int TypeCode, const QString& Owner, const QString& Constraint, bool Cascade,
                    const QString& Table);
bool DestroyRefreshGroup(const QString& Owner, const QString& Name);
bool RenameObject(const QString& OldName, const QString& NewName);
bool FlashbackTable(const QString& Name, const QString& NewName);
bool PurgeRecycleBin();
bool PurgeObject(const QString& Name, const QString& KindWord);
// Statistics of a table (0), index (1) or cluster (14); nothing for the owner SYS.
bool ComputeStatistics(int TypeCode, const QString& Owner, const QString& Name);
// Unit 0 samples rows, 1 a percentage.
bool EstimateStatistics(int TypeCode, const QString& Owner, const QString& Name, int SampleSize, int Unit);
bool DeleteStatistics(int TypeCode, const QString& Owner, const QString& Name);

namespace zelvar::core {
// An owner, object or column name as it goes into an action's statement: a plain
// upper-case identifier or a name already in double quotes as it is, any other name
// double-quoted (inner quotes doubled), so that "emp" beside EMP stays itself.
QString actionName(const QString& Name);
// owner.name with each part passed through actionName.
QString actionQualified(const QString& Owner, const QString& Name);
// Fills ActionStatements with the lines and runs them on a query of its own; a database error writes an event
// of kind 2 with the tag and gives false (no box). Other errors reach the caller.
bool runDirect(const QStringList& Lines, const QString& Tag);
// Fills ActionStatements with the lines and runs them through ExecuteStatements (kind 2).
bool runAction(const QStringList& Lines, const QString& Tag);
} // namespace zelvar::core
