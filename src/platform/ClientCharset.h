#pragma once
// The character set of the database client on this machine: the one its command-line
// tools read their parameter and control files in and write their output and logs in.
//
// It is the character set of the client's language setting NLS_LANG
// (language_territory.charset) when that names Shift-JIS or UTF-8; else the code set
// of the locale (LC_ALL, then LC_CTYPE, then LANG): Shift-JIS for its names, UTF-8 for
// everything else (the C locale's ASCII included).
#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace zelvar::platform {

enum class ClientCharset { ShiftJis, Utf8 };

// The client character set of the environment.
ClientCharset clientCharset(const QProcessEnvironment& environment);
// The same for this process's environment.
ClientCharset clientCharset();

// The text in that character set.
QByteArray encodeClientText(const QString& text, ClientCharset charset);
// Bytes in that character set as a string.
QString decodeClientText(const QByteArray& bytes, ClientCharset charset);
QString decodeClientText(const char* data, qsizetype size, ClientCharset charset);
// The lines as a file's content in that character set, every line ended by the line
// end of its platform: CR LF for Shift-JIS, LF for UTF-8.
QByteArray clientTextLines(const QStringList& lines, ClientCharset charset);

// The database's name of the character set ("JA16SJIS", "AL32UTF8"), as a loader
// control file's CHARACTERSET clause names it.
QString oracleCharsetName(ClientCharset charset);
// The database's number of the character set (832, 873), as a dump file's header
// carries it.
int oracleCharsetId(ClientCharset charset);
// The character set of a database character set number: UTF-8 for UTF8 and AL32UTF8,
// Shift-JIS for every other.
ClientCharset charsetOfOracleId(int id);

} // namespace zelvar::platform
