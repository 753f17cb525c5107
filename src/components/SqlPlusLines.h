#pragma once
// The command lines of the database's command-line SQL tool, read the same way by the SQL
// editor (its Enter commands) and by the tool of the client home: words are cut at blanks,
// "," and ";", the command is chosen by the first word, object names are taken
// upper-cased and file names as typed. Also the column list that DESCRIBE shows.
#include "core/DictionaryRecords.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace zelvar::components {

// The commands the SQL editor runs on Enter.
enum class SqlPlusCommand { None, Exit, Describe, Run, Get, Save, Clear };

// A blank of a command line: blank, TAB or the full-width blank.
bool isSqlPlusBlank(QChar c);
// The first word of the line (leading blanks skipped) and the text after it.
QString sqlPlusFirstWord(const QString& line, QString* rest = nullptr);
// The line without its first ";".
QString withoutFirstSemicolon(QString text);

// The command of the line (as typed or upper-cased), None when its first word is no command.
SqlPlusCommand sqlPlusCommandOf(const QString& line);

// The object name of a DESC line: the rest of the line after the command word, its
// first ";" removed, trimmed and upper-cased.
QString ExtractDescribeName(const QString& line);
// The file name of a GET or @ (@@) line, as typed: for "@", the text after the first "@"
// with every further "@" removed and the first ";" dropped.
QString sqlPlusScriptName(const QString& line);
// The text padded with blanks to 30 characters; a longer text is kept whole.
QString PadName30(const QString& text);
// The lines DESCRIBE shows for the columns: the heading, its underline and one line per
// column (name, NOT NULL, type with its size).
QStringList describeLines(const QList<TTableDefInfo>& columns);

} // namespace zelvar::components
