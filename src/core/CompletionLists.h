#pragma once
// What the SQL editor's completion reads from the dictionary (an owner's tables, views
// and synonyms; an object's columns), the table behind an alias in the statement text,
// and the small text helpers of the query designer, the table view and the INSERT
// generator: operator tests, the timestamp select item and the ROWID lookup.
#include "core/DictionaryRecords.h"

#include <QList>
#include <QString>

class TOCIQuery;

// Appends the owner's tables, views and synonyms (name order) to TableViewSynonymList
// (recycle-bin names left out) and, for the kinds switched on in [Complement]
// CompObjectStr, to Items. Only a server error is caught and logged.
void GetCompletionObjects(const QString& Owner, QList<TComplementItem>& Items);
// Appends the object's columns to Items, in column order when [Complement]
// CompColumnSort is set, else by name; the kind is the type with its size. False after
// a database error.
bool GetCompletionColumns(const QString& Owner, const QString& ObjectName, QList<TComplementItem>& Items);
// The completion item of the query's current row of ALL_TAB_COLUMNS (OWNER, TABLE_NAME,
// COLUMN_NAME, COLUMN_ID, DATA_TYPE, DATA_LENGTH, DATA_PRECISION, DATA_SCALE).
TComplementItem CompletionColumnItem(const TOCIQuery& Query);
// Whether completion offers objects of the type (its position in CompObjectStr is "1").
bool IsCompletionObjectType(const QString& TypeName);

// The table that the FROM list of SqlText gives the alias (upper-cased, owner-qualified
// as written); empty when none is found.
void FindTableForAlias(const QString& Alias, const QString& SqlText, QString& TableName);

bool IsClauseKeyword(const QString& Word);
bool SameNameIgnoreCase(const QString& A, const QString& B);
bool IsLogicalOperator(const QString& Word);
// Exactly one of "=", "!=", "^=", "<>", ">", ">=", "<", "<=".
bool IsComparisonOperator(const QString& Token);

// The select-list item of a column: TIMESTAMP columns through TO_CHAR by [Default]
// TimeStampFormat (0 the session's NLS formats, 1 a fixed format); any other column as
// it is.
void TimestampSelectItem(const QString& ColumnName, const QString& DataType, QString& Item);
// The current row's value of the field named exactly "ROWID"; empty without one.
void GetRowIdText(const TOCIQuery& Query, QString& RowId);
