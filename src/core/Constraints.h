#pragma once
// A table's constraints in the program-wide ConstraintList and the answers drawn from
// it: key positions, check conditions, key column lists, FOREIGN KEY clauses and the
// numbered foreign-key records; the primary-key lookup, the referenced-key readers and
// the statements that set table and column comments.
#include "core/DictionaryRecords.h"

#include <QList>
#include <QString>

// Refills ConstraintList with the table's constraint columns: primary key, unique keys,
// foreign keys, then named check constraints (the generated NOT NULL checks, whose names
// begin "SYS_", stay out). False after a database error.
bool GetTableConstraints(const QString& Owner, const QString& TableName);

// Lookups in ConstraintList (names compared exactly).
int GetPrimaryKeyPosition(const QString& ColumnName);
// 1 when the column is in the primary key, else 255 (an icon index).
int IsPrimaryKeyColumn(const QString& ColumnName);
// "Y" when the column is in a unique key, else empty.
void IsUniqueKeyColumn(const QString& ColumnName, QString& Flag);
void GetCheckCondition(const QString& ColumnName, QString& Condition);
// The constraint's columns, each through QuoteObjectName, joined by ", ".
void GetPrimaryKeyColumns(const QString& ConstraintName, QString& Columns);
void GetUniqueKeyColumns(const QString& ConstraintName, QString& Columns);
// "FOREIGN KEY (cols) REFERENCES owner.table(cols)[ ON DELETE rule]" of a foreign key.
void GetForeignKeyClause(const QString& ConstraintName, QString& Clause);
void MakeForeignKeyClause(const QString& ROwner, const QString& RConstraintName, const QString& DeleteRule,
                          const QString& Columns, QString& Clause);
// The referenced key as "table(col, col)", the table written by QualifyObjectName and the
// columns through QuoteObjectName; empty after a database error.
void GetReferencedKeyText(const QString& Owner, const QString& ConstraintName, QString& Text);
// The name of the table's primary key; empty when it has none or after an error.
void GetPrimaryKeyName(const QString& Owner, const QString& TableName, QString& Name);
// The labels ("FK1, FK3") of the foreign keys whose column list holds the column.
void GetForeignKeysOfColumn(const QString& ColumnName, const QList<TForeignKeyInfo>& ForeignKeys,
                            QString& Labels);

// Refills ForeignKeys with the foreign keys of ConstraintList, labelled FK1, FK2, ... in
// list order; a key whose referenced key cannot be read is left out and its number stays
// used (a gap in the labels).
void GetForeignKeyList(QList<TForeignKeyInfo>& ForeignKeys);
// The referenced table (QualifyObjectName) and its key columns joined by ", ".
bool GetReferencedKeyColumns(const QString& Owner, const QString& ConstraintName, QString& Table,
                             QString& Columns);
// The columns of the constraint in ConstraintList, joined by ", ".
QString GetConstraintColumnList(const QString& ConstraintName);

// COMMENT ON TABLE / COLUMN naming the objects as stored; a failure is shown and logged.
bool SetTableComment(const QString& Owner, const QString& Table, const QString& Comment);
bool SetColumnComment(const QString& Owner, const QString& Table, const QString& Column,
                      const QString& Comment);
