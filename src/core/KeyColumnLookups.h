#pragma once
// The columns of an index and of a constraint as one text each, for the module
// callbacks that hand them to outside modules. Database errors reach the caller.
#include <QString>

// The index's columns in position order joined by ","; Output is set only when the
// index has at least one column.
void GetIndexColumnNames(const QString& Owner, const QString& IndexName, QString& Output);

// Owner, ".", table, "/" and the constraint's columns in position order joined by
// ","; Output is set only when the constraint has columns.
void GetConstraintColumnText(const QString& Owner, const QString& ConstraintName, QString& Output);
