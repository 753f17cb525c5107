#pragma once
// What the script runner makes of its list besides running it: the statement text sent
// for one split statement, the merged script and the command file that runs each script
// with the database's command-line SQL tool.
#include "core/ScriptSplitter.h"

#include <QString>
#include <QStringList>

namespace zelvar::shell {

// The lines sent for a statement: a final "/" goes, and so does a final ";" unless the
// statement is PL/SQL (a block or a stored unit, whose closing "END;" needs it). Only
// that character is dropped, never the rest of its line.
QStringList scriptStatementLines(const TScriptStatement& statement);
// Whether the statement's text starts as PL/SQL does: BEGIN, DECLARE, or CREATE [OR
// REPLACE] PROCEDURE, FUNCTION, PACKAGE, TYPE, TRIGGER or LIBRARY (comments skipped).
bool isPlSqlText(const QStringList& lines);

// The scripts one after the other, each without its lines that are exactly "/" and
// followed by one "/" line. Raises platform::EInOutError when a script cannot be read.
QStringList mergedScriptLines(const QStringList& scripts);
// Writes the merged scripts to the file (Shift-JIS, CR LF, written beside and renamed).
void saveMergedScripts(const QString& fileName, const QStringList& scripts);

struct CommandFileOptions {
    QString fileName;
    bool addLogon = true;
    bool addPath = false;
    QString pathName; // the folder put before each script's name when addPath is set
};

// A word quoted for the POSIX shell (single quotes; a quote inside becomes '\'').
QString shellQuote(const QString& word);
// The logon the tool is started with: user, "@" and the server when there is one, and
// " AS " and the mode unless it is Normal. The password is never part of it: the tool
// asks for it.
QString commandFileLogon();
// The lines of the command file: a POSIX shell script that shows a message and waits for
// Enter, runs [OraUtility] SQLPlus once per script (with the logon when asked), and
// shows a message and waits again.
QStringList commandFileLines(const QStringList& scripts, const CommandFileOptions& options);
// Writes the lines as UTF-8 with LF to the file (beside it, then renamed) and makes it
// executable. Raises platform::EInOutError when it cannot be written.
void saveCommandFile(const QString& fileName, const QStringList& lines);

} // namespace zelvar::shell
