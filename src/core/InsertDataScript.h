#pragma once
// Every row of a table as an INSERT statement of literal values followed by a "/" line,
// for the table script and the data file of the DDL script output.
#include <QString>
#include <QStringList>

// Appends one statement per row. Values are literals; dates go through to_date with
// [Default] FormatDate (and " hh24:mi:ss" when the time is not midnight); a value of
// another kind (raw bytes, large objects) is written as null, so every statement still
// lines up with the table's columns. A statement is broken into lines after the value
// that takes a line past 80 characters. Nothing is appended when the columns cannot be
// read; a failure of the row query keeps the statements written before it.
void GetInsertScript(const QString& Owner, const QString& TableName, QStringList& Script);
