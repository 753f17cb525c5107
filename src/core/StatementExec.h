#pragma once
// Statement execution helpers: a statement given as lines runs on a fresh query of the
// session, and a database error becomes a user message and an event-log line; a whole
// script runs statement by statement. Also the export tag of a statement and the name
// of a statement kind.
#include "core/ScriptSplitter.h"

#include <QString>
#include <QStringList>
#include <memory>

class TOCIQuery;

// Opens the statement and frees the query; a database error writes an event of
// EventKind (-1: none) and gives false. Nothing is shown.
bool OpenStatements(const QStringList& Lines, const QString& Tag, int EventKind);
// Executes the statement (no result rows) and frees the query; a database error is
// shown once as an error and written as an event of EventKind (-1: none), giving false.
bool ExecuteStatements(const QStringList& Lines, const QString& Tag, int EventKind);
// Splits the script into Statements and runs them in order through ExecuteStatements
// (a block's closing "/" line left out); stops at the first failure. True when all ran.
bool ExecuteScript(const QStringList& Lines, const QString& Tag, int EventKind,
                   TScriptStatementList& Statements);
// 1 HTML, 2 Excel, 3 CSV, 4 TSV, 5 XML layout 1, 6 XML layout 2 by the last tag of the
// table that occurs in the statement, 0 for none; FileName becomes the line after the tag line.
int GetExportTag(const QStringList& Lines, QString& FileName);
// "SELECT", "UPDATE", ... for the statement type codes 1 to 9 (modulo 128), else "Unknown".
QString StatementKindName(int Kind);

namespace zelvar::core {
// A new read-only query on the program's session (the data module's CreateQuery).
// Without a data module the query names the session "DB", so using it raises the
// pack's database error.
std::unique_ptr<TOCIQuery> newSessionQuery();
} // namespace zelvar::core
