#pragma once
// Small lookups of the data module that the windows use to decide what to show or run:
// whether an object exists, whether a synonym reaches a table or view, the object whose
// columns a list item stands for, a view's text, object names for pick lists, a table's
// indexes and an index's columns, database links, NLS parameters, a tablespace's block
// size and the name of a SQL command. A database error is logged with the lookup's tag
// and gives its failure value; nothing is shown.
#include "core/DictionaryRecords.h"

#include <QList>
#include <QString>
#include <QStringList>

// Whether a table (type code 0), view (2) or cluster (14) of that name exists.
bool ObjectExists(int TypeCode, const QString& Owner, const QString& Name);
// Whether the owner's synonym of that name points to an existing table or view.
bool IsSynonymValid(const QString& Owner, const QString& Name);
// The object whose columns a list item of type code TypeCode shows: synonyms and
// dictionary views are followed to their target; ObjectType is the target's type text,
// empty for codes that have no columns.
void ResolveColumnSource(int TypeCode, QString& Name, QString& Owner, QString& DbLink, QString& ObjectType);
// The view's text, trimmed of blanks, as the lines of Lines.
void GetViewText(const QString& Owner, const QString& ViewName, QStringList& Lines);
// The owner's object names of a type ("TABLE&VIEW" for both; a LIKE pattern otherwise),
// in name order; an empty owner or type stands for "%".
void GetObjectNames(const QString& Owner, const QString& ObjectType, QStringList& Names);

// Refills TableIndexList with the table's non-unique indexes, the one named as the
// primary key left out.
void GetTableIndexes(const QString& Owner, const QString& TableName);
// The index's columns joined by ", "; each position of a function-based index shows the
// expression of that position. Empty after a database error.
QString GetIndexColumnList(const QString& IndexOwner, const QString& IndexName);
// The first expression of a function-based index.
void GetIndexExpression(const QString& IndexOwner, const QString& IndexName, QString& Expression);
// Whether a column of the list is a BLOB or CLOB.
bool HasLobColumn(const QList<TTableDefInfo>& Columns);

// Refills Links with the owner's and the public database links; the password always
// reads "<pwd>".
void GetDbLinks(const QString& Owner, QList<TDBLinkInfo>& Links);
// Appends the session (0), instance (1) or database (2) NLS parameters to NlsParameterList.
// False after a database error (logged).
bool GetNlsParameters(int Kind);
// BLOCK_SIZE of the tablespace; 0 after a database error.
int GetTablespaceBlockSize(const QString& TablespaceName);
// COMMAND_NAME of V$SQLCOMMAND for a command type; empty for 0 and after an error.
void GetSqlCommandName(int CommandType, QString& Name);
