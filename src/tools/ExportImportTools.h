#pragma once
// The runs of the export and import tools (exp, imp, expdp, impdp): each reads its
// command line and parameter file, logs on, does its work and returns the exit status
// the tool gives: 0 for success with or without warnings and 1 for failure for the
// classic tools; 0, 5 (completed with errors) or 1 for the data-pump tools.
#include <QString>
#include <QStringList>

#include <memory>

class TOCIDatabase;

namespace zelvar::tools {

class ToolLog;

int runExp(const QStringList& arguments);
int runImp(const QStringList& arguments);
int runExpdp(const QStringList& arguments);
int runImpdp(const QStringList& arguments);

// What the runs share.
namespace detail {
// "Export: Release 10.2.0.1.0 - Production on <date>" and the blank lines around it.
void banner(ToolLog& log, const QString& tool);
// The same lines into the log file alone (a log opened after the banner was shown).
void bannerToFile(ToolLog& log, const QString& tool);
// Logs on with the logon text, asking for a missing user name or password on the
// console; null with the error lines logged ("<prefix>-00056: ORACLE error N
// encountered" and the server's message for the classic tools).
std::unique_ptr<TOCIDatabase> logOnTool(ToolLog& log, const QString& logonText, const QString& prefix);
// The session settings the dump's values are written and read in.
void setDumpSession(TOCIDatabase& db);
// The character set line's name for the client character set.
QString clientCharset();
// HELP=Y: the banner, how the tool is called and what each of its keywords does; the run
// then ends with status 0.
void printHelp(ToolLog& log, const QString& tool, const QString& command, const QStringList& keys);
} // namespace detail

} // namespace zelvar::tools
