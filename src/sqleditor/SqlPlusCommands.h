#pragma once
// The command lines of the database's command-line tool that the SQL editor runs on
// Enter while its button "SQL*Plusコマンドを使用する" is down: DESC/DESCRIBE, @, GET,
// SAVE [REPLACE], CLS/CLEAR, EXIT/QUIT.
//
// A line is a command when its first word (words are cut at blanks, "," and ";") is
// one of the command words, or begins with "@"; the command is chosen by that word
// alone, so "SAVEPOINT A" and "DESC EXIT_LOG" are what they look like. Object names
// are taken upper-cased; file names as typed (the file system tells case apart), and
// an existing file whose name differs only in case is taken for the one typed.
#include "components/SqlPlusLines.h"

#include <QString>

class QObject;
class TEditorEx;
class TfrmSQLEditor;

namespace zelvar::sqleditor {

// The command words and names are read as the tool reads them (components/SqlPlusLines).
using zelvar::components::ExtractDescribeName;
using zelvar::components::PadName30;
using zelvar::components::SqlPlusCommand;
using zelvar::components::sqlPlusCommandOf;

// False for an empty line, while the window's button is up, or for a line that is no command.
bool IsSqlPlusCommand(const TfrmSQLEditor* form, const QString& line);
// Runs the command of the line.
void RunSqlPlusCommand(TfrmSQLEditor* form, QObject* sender, const QString& line);

// Replaces the editor text with the column list of the table or view (OWNER.NAME or a
// name of the logged-on user), or adds a line saying that it does not exist.
void DescribeObject(TfrmSQLEditor* form, const QString& name);

// The file a GET, @ or SAVE line names: "." + the SQL file extension added to a name
// without one, the SQL folder (else the base folder) to a name without a folder.
QString scriptFilePath(const QString& name);
// Loads the file of a GET or @ line into the editor; false (after a warning) when it
// is not found.
bool OpenScriptCommand(TfrmSQLEditor* form, const QString& line);
// SAVE name [REPLACE]: removes the command from the editor and writes the rest.
void SaveScriptCommand(TfrmSQLEditor* form, const QString& line);
// Writes the active view's lines to the file (no backup, no recent-file entry) and makes
// it the window's file.
void SaveEditorTextAs(TfrmSQLEditor* form, const QString& fileName);

// The Enter key of an editor view: when the caret's line up to the caret is a command,
// runs it and gives true (the Enter is then dropped).
bool sqlPlusEnterKey(TfrmSQLEditor* form, TEditorEx* view);

} // namespace zelvar::sqleditor
