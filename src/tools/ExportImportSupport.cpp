/*
 * Gives the export and import tools their shared console side: the keyword help, the release
 * banner, the interactive logon and the session settings that fix how values turn into text.
 * Output goes through the ToolLog that the caller passes in, while the prompts for a missing user
 * name or password go straight to stdout. logOnTool turns logon text into an open database or
 * null, and setDumpSession then needs that database before values are converted to or from text.
 */
#include "tools/ExportImportTools.h"

#include "components/ConsoleRunner.h"
#include "oci/OCIDatabase.h"
#include "tools/ToolLog.h"
#include "tools/ToolSession.h"

#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QProcessEnvironment>

#include <cstdio>
#include <cstdlib>

namespace zelvar::tools::detail {

// The caller's keys decide which keywords are listed and in what order; the table only supplies
// the wording. A key without an entry is still printed, with an empty description, and HELP is
// added at the end when the caller left it out.
void printHelp(ToolLog& log, const QString& tool, const QString& command, const QStringList& keys)
{
    // Built once on the first call and shared by the tools, so one wording has to suit each tool
    // that lists the keyword.
    static const QHash<QString, const char*> described = {
        {"USERID", "username/password"},
        {"FILE", "dump file (EXPDAT.DMP)"},
        {"LOG", "log file of screen output"},
        {"BUFFER", "size of data buffer"},
        {"RECORDLENGTH", "length of IO record"},
        {"COMPRESS", "import into one extent (Y)"},
        {"GRANTS", "grants (Y)"},
        {"INDEXES", "indexes (Y)"},
        {"ROWS", "table data rows (Y)"},
        {"CONSTRAINTS", "constraints (Y)"},
        {"TRIGGERS", "triggers (Y)"},
        {"RECORD", "track incremental export (Y)"},
        {"CONSISTENT", "cross-table consistency (N)"},
        {"STATISTICS", "analyze objects (ESTIMATE)"},
        {"DIRECT", "direct path (N)"},
        {"FULL", "the entire database (N)"},
        {"OWNER", "list of owner usernames"},
        {"TABLES", "list of table names"},
        {"FEEDBACK", "display progress every x rows (0)"},
        {"PARFILE", "parameter filename"},
        {"INCTYPE", "incremental import type"},
        {"INDEXFILE", "write table/index info to specified file"},
        {"IGNORE", "ignore create errors (N)"},
        {"COMMIT", "commit array insert (N)"},
        {"DESTROY", "overwrite tablespace data file (N)"},
        {"FROMUSER", "list of owner usernames"},
        {"TOUSER", "list of usernames"},
        {"SHOW", "just list file contents (N)"},
        {"TRANSPORT_TABLESPACE", "import transportable tablespace metadata (N)"},
        {"TABLESPACES", "tablespaces to be transported into database"},
        {"DATAFILES", "datafiles to be transported into database"},
        {"TTS_OWNERS", "users that own data in the transportable tablespace set"},
        {"DIRECTORY", "directory object to be used for dump, log and sql files"},
        {"DUMPFILE", "list of destination dump files (expdat.dmp)"},
        {"LOGFILE", "log file name (export.log or import.log)"},
        {"NOLOGFILE", "do not write a log file (N)"},
        {"SCHEMAS", "list of schemas to process"},
        {"CONTENT", "ALL, DATA_ONLY or METADATA_ONLY (ALL)"},
        {"JOB_NAME", "name of the job to create"},
        {"REUSE_DUMPFILES", "overwrite a destination dump file if it exists (N)"},
        {"REMAP_SCHEMA", "objects from one schema are loaded into another schema"},
        {"REMAP_TABLESPACE", "tablespace objects are remapped to another tablespace"},
        {"TABLE_EXISTS_ACTION", "action when an imported object exists: SKIP, APPEND, TRUNCATE or REPLACE"},
        {"REUSE_DATAFILES", "initialize a tablespace if it exists (N)"},
        {"SQLFILE", "write all the SQL DDL to a specified file"},
        {"PARALLEL", "number of active workers (1; the job runs with one)"},
        {"HELP", "display this help (N)"}};
    log.line(QStringLiteral("You can control how %1 runs by entering the '%2' command followed")
                 .arg(tool, command));
    log.line(QStringLiteral("by various parameters. To specify parameters, you use keywords:"));
    log.line();
    log.line(
        QStringLiteral("     Format:  %1 KEYWORD=value or KEYWORD=(value1,value2,...,valueN)").arg(command));
    log.line(QStringLiteral("     Example: %1 SCOTT/TIGER PARFILE=params.par").arg(command));
    log.line();
    log.line(QStringLiteral("USERID must be the first parameter on the command line."));
    log.line();
    log.line(QStringLiteral("Keyword              Description (Default)"));
    log.line(QString(74, u'-'));
    QStringList all = keys;
    if (!all.contains(QLatin1String("HELP"))) all << QStringLiteral("HELP");
    // Twenty columns and one blank put the descriptions in column 22, under their heading. The
    // longest keyword, TRANSPORT_TABLESPACE, fills the twenty exactly; a longer one would not be
    // cut but would push its description to the right.
    for (const QString& key : std::as_const(all))
        log.line(key.leftJustified(20) + u' ' + QString::fromLatin1(described.value(key, "")));
}

void bannerToFile(ToolLog& log, const QString& tool)
{
    log.fileLine();
    // The C locale keeps the day and month names English whatever locale the user runs in.
    log.fileLine(QStringLiteral("%1: Release 10.2.0.1.0 - Production on %2")
                     .arg(tool, QLocale::c().toString(QDateTime::currentDateTime(),
                                                      QStringLiteral("ddd MMM d HH:mm:ss yyyy"))));
    log.fileLine();
}

void banner(ToolLog& log, const QString& tool)
{
    log.line();
    log.line(QStringLiteral("%1: Release 10.2.0.1.0 - Production on %2")
                 .arg(tool, QLocale::c().toString(QDateTime::currentDateTime(),
                                                  QStringLiteral("ddd MMM d HH:mm:ss yyyy"))));
    log.line();
}

namespace {

// Through the C streams, as the tools write everything else: the C++ streams would make every
// tool that links this unit set up the standard streams and their locales at its start.
QString ask(const QString& prompt)
{
    std::fputs(prompt.toUtf8().constData(), stdout);
    // The prompt ends without a newline, so a line-buffered stdout could hold it back while
    // getline already waits for the answer.
    std::fflush(stdout);
    char* line = nullptr;
    size_t room = 0;
    // getline grows the buffer itself, so the answer has no length limit. It returns -1 at the end
    // of input, and the answer then stays empty.
    const ssize_t got = ::getline(&line, &room, stdin);
    QString answer;
    if (got >= 0) {
        const qsizetype length = got > 0 && line[got - 1] == '\n' ? qsizetype(got - 1) : qsizetype(got);
        answer = QString::fromUtf8(line, length).trimmed();
    }
    // getline may have allocated the buffer even when it read nothing, so it is freed on both
    // paths; free accepts null.
    std::free(line);
    return answer;
}

} // namespace

// The caller owns the returned connection and must test it for null. Logon text that cannot be
// parsed logs only the parser's message; a refused logon can log the prefixed line as well.
std::unique_ptr<TOCIDatabase> logOnTool(ToolLog& log, const QString& logonText, const QString& prefix)
{
    LogonDetails logon;
    QString error;
    QString text = logonText;
    if (text.isEmpty()) text = ask(QStringLiteral("Username: "));
    if (!parseLogon(text, &logon, &error)) {
        log.line(error);
        return nullptr;
    }
    // An empty answer still counts as a given password: the question is put once, and logOn gets
    // whatever was typed.
    if (!logon.hasPassword) {
        logon.password = ask(QStringLiteral("Password: "));
        logon.hasPassword = true;
    }
    int code = 0;
    auto db = logOn(logon, &error, &code);
    if (!db) {
        // With prefix EXP and code 1017 this gives "EXP-00056: ORACLE error 1017 encountered". An
        // empty prefix leaves only the message below.
        if (!prefix.isEmpty())
            log.line(QStringLiteral("%1-00056: ORACLE error %2 encountered").arg(prefix).arg(code));
        log.line(error);
        return nullptr;
    }
    log.line(QStringLiteral("Connected to: ") + db->ServerVersionText());
    return db;
}

// Makes the text forms independent of the client's territory settings. The writing and the reading
// session need the same forms: 1.5 written with a decimal point would not be read as that number
// where the comma is the decimal sign.
void setDumpSession(TOCIDatabase& db)
{
    db.ExecSQL(QStringLiteral("ALTER SESSION SET NLS_NUMERIC_CHARACTERS = '.,'"));
    db.ExecSQL(QStringLiteral("ALTER SESSION SET NLS_DATE_FORMAT = 'YYYY-MM-DD HH24:MI:SS'"));
    // FF9 keeps nine fractional digits, the most a TIMESTAMP can hold, so no part of the fraction
    // is cut off.
    db.ExecSQL(QStringLiteral("ALTER SESSION SET NLS_TIMESTAMP_FORMAT = 'YYYY-MM-DD HH24:MI:SS.FF9'"));
    db.ExecSQL(
        QStringLiteral("ALTER SESSION SET NLS_TIMESTAMP_TZ_FORMAT = 'YYYY-MM-DD HH24:MI:SS.FF9 TZH:TZM'"));
}

// The environment is read anew on each call. Only a Shift-JIS console gives JA16SJIS; every other
// encoding counts as AL32UTF8.
QString clientCharset()
{
    return components::consoleEncoding(QProcessEnvironment::systemEnvironment()) ==
                   components::ConsoleEncoding::ShiftJis
               ? QStringLiteral("JA16SJIS")
               : QStringLiteral("AL32UTF8");
}

} // namespace zelvar::tools::detail
