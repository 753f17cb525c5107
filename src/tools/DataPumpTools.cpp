// The data-pump export (expdp) and import (impdp): the same dump body as the classic
// tools under a signature of their own, written and read only in the folder of a
// directory object the user may use.
#include "tools/DumpFormat.h"
#include "tools/ExportImportTools.h"
#include "tools/ExportRunner.h"
#include "tools/ImportRunner.h"
#include "tools/ObjectFilter.h"
#include "tools/ToolFiles.h"
#include "tools/ToolLog.h"
#include "tools/ToolParameters.h"
#include "tools/ToolQueries.h"

#include "oci/OCIDatabase.h"
#include "oci/OCIErrors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTime>

namespace zelvar::tools {

namespace {

// Takes an expdp or impdp run from its command-line words to its exit status. Both entry points
// build a DataPumpRun, let start parse the parameters, log on and open the log, then turn the
// parameters into an ExportJob or ImportJob and give it to a runner together with the dump file.
// The order matters: db, self and directory are set only once start has got past the logon, and
// file names are resolved against them. Messages go through the run's one ToolLog. The status is 0
// for success or help, 1 for a run refused or broken off, and 5 for one that ended with counted
// errors.
const QStringList kCommonKeys = {
    QStringLiteral("USERID"),  QStringLiteral("DIRECTORY"), QStringLiteral("DUMPFILE"),
    QStringLiteral("LOGFILE"), QStringLiteral("NOLOGFILE"), QStringLiteral("FULL"),
    QStringLiteral("SCHEMAS"), QStringLiteral("TABLES"),    QStringLiteral("TABLESPACES"),
    QStringLiteral("CONTENT"), QStringLiteral("JOB_NAME"),  QStringLiteral("PARFILE"),
    QStringLiteral("HELP"),    QStringLiteral("PARALLEL")};

// A file of a directory object: its folder, checked the way the server checks a BFILE.
struct DirectoryFile {
    QString directory;
    QString name;
    // Set only after the name and the directory have passed, but before the symbolic link test, so
    // it may be used only when resolveFile returned true.
    QString path;
};

// "[DIR:]file" with the default directory; false with the error lines.
bool resolveFile(TOCIDatabase& db, const QString& given, const QString& defaultDirectory, bool write,
                 DirectoryFile* file, QStringList* errors)
{
    // The first colon splits the directory from the file: "dp:a.dmp" gives DP and a.dmp, while
    // "a.dmp" keeps the default directory. The prefix is upper-cased because DIRECTORY_NAME is
    // compared exactly below; the default must already be in that form, as start leaves it.
    const qsizetype colon = given.indexOf(u':');
    file->directory = colon >= 0 ? given.left(colon).toUpper() : defaultDirectory;
    file->name = colon >= 0 ? given.mid(colon + 1) : given;
    // The name must be one plain path component, since it is joined to the directory's folder
    // below: "sub/a.dmp" or ".." would lead out of the folder the privilege was checked for. This
    // is tested before the database is asked anything.
    if (file->name.contains(u'/') || file->name.contains(u'\\') || file->name == QLatin1String("..") ||
        file->name.isEmpty()) {
        *errors << QStringLiteral("ORA-39001: invalid argument value")
                << QStringLiteral("ORA-39000: bad dump file specification")
                << QStringLiteral("ORA-39088: file name cannot contain a path specification");
        return false;
    }
    const QString folder = queryValue(db, QStringLiteral("SELECT DIRECTORY_PATH FROM ALL_DIRECTORIES WHERE "
                                                         "DIRECTORY_NAME = %1")
                                              .arg(sqlLiteral(file->directory)));
    // The privilege the job needs on the directory: a DBA may use them all.
    const bool allowed =
        !folder.isNull() &&
        (holdsRole(db, {QStringLiteral("DBA"),
                        write ? QStringLiteral("EXP_FULL_DATABASE") : QStringLiteral("IMP_FULL_DATABASE")}) ||
         queryValue(db, QStringLiteral("SELECT COUNT(*) FROM ALL_TAB_PRIVS WHERE TABLE_SCHEMA = 'SYS' AND "
                                       "TABLE_NAME = %1 AND PRIVILEGE = %2 AND GRANTEE IN (USER, 'PUBLIC')")
                            .arg(sqlLiteral(file->directory),
                                 write ? QStringLiteral("'WRITE'") : QStringLiteral("'READ'"))) !=
             QLatin1String("0"));
    // A directory that was not found and one the user has no privilege on give the same lines, so
    // the answer does not tell which of the two it was.
    if (!allowed) {
        *errors << QStringLiteral("ORA-39002: invalid operation")
                << QStringLiteral("ORA-39070: Unable to open the log file.")
                << QStringLiteral("ORA-39087: directory name %1 is invalid").arg(file->directory);
        return false;
    }
    file->path = QDir(folder).filePath(file->name);
    // A link could lead to a file outside the directory's folder. The test looks at the entry
    // itself, so a link whose target is gone is refused too, while a file that does not exist yet
    // passes, as an export needs.
    if (QFileInfo(file->path).isSymLink()) {
        *errors << QStringLiteral("ORA-39002: invalid operation")
                << QStringLiteral("ORA-29283: invalid file operation")
                << QStringLiteral("ORA-22288: file or LOB operation FILEOPEN failed")
                << QStringLiteral("symbolic link");
        return false;
    }
    return true;
}

// The state of one run, filled by start and read by the entry point until it returns. Each tool
// hands the constructor its full list of keys, the common ones plus its own. db owns the database
// object and stays null until the logon.
struct DataPumpRun {
    ToolLog log;
    ToolParameters params;
    std::unique_ptr<TOCIDatabase> db;
    // The session's user: the schema exported when none is named, the owner in the job's name, and
    // the name that decides whether an export touches other users' objects.
    QString self;
    QString directory;
    // ALL, DATA_ONLY or METADATA_ONLY. The entry points derive job.rows and job.metadata from it.
    QString content;
    bool helped = false; // HELP=Y: the help was shown in place of the job
    explicit DataPumpRun(const QStringList& keys) : params(keys) {}
};

// The part both tools share up to the log file; 0 on success, else the exit status.
int start(DataPumpRun& run, const QStringList& arguments, const QString& tool, bool exporting)
{
    // The parameters read here are checked before the logon, so a bad value among them ends the
    // run without opening a session. The mode, filters and dump file are left to the entry points,
    // as they differ between the tools or need the database.
    QString error;
    if (!run.params.parseArguments(arguments, &error)) {
        run.log.line(error);
        return 1;
    }
    bool help = false;
    if (!run.params.flag(QStringLiteral("HELP"), false, &help, &error)) {
        run.log.line(error);
        return 1;
    }
    // PARALLEL=n is taken and the job runs with one worker, which writes and reads the one file
    qint64 parallel = 1;
    // PARALLEL=0 reads as a number and leaves error empty, so the general message stands in for
    // the missing text.
    if (!run.params.number(QStringLiteral("PARALLEL"), 1, &parallel, &error) || parallel < 1) {
        run.log.line(error.isEmpty() ? QStringLiteral("ORA-39001: invalid argument value") : error);
        return 1;
    }
    // Help needs no logon, so it ends here with status 0 while db is still null. helped is what
    // lets the caller tell this 0 from a run that is ready to go on.
    if (help) {
        detail::banner(run.log, tool);
        detail::printHelp(run.log, tool, exporting ? QStringLiteral("expdp") : QStringLiteral("impdp"),
                          run.params.keys());
        run.helped = true;
        return 0;
    }
    bool noLog = false;
    if (!run.params.flag(QStringLiteral("NOLOGFILE"), false, &noLog, &error) ||
        !run.params.choice(
            QStringLiteral("CONTENT"),
            {QStringLiteral("ALL"), QStringLiteral("DATA_ONLY"), QStringLiteral("METADATA_ONLY")},
            QStringLiteral("ALL"), &run.content, &error)) {
        run.log.line(error);
        return 1;
    }
    detail::banner(run.log, tool);
    run.db = detail::logOnTool(run.log, run.params.value(QStringLiteral("USERID")), QString());
    if (!run.db) return 1;
    run.self = sessionUser(*run.db);
    run.directory = run.params.value(QStringLiteral("DIRECTORY"), QStringLiteral("DATA_PUMP_DIR")).toUpper();
    if (!noLog) {
        DirectoryFile logFile;
        QStringList errors;
        const QString logName =
            run.params.value(QStringLiteral("LOGFILE"),
                             exporting ? QStringLiteral("export.log") : QStringLiteral("import.log"));
        // The log is resolved for writing in an import too. Unless NOLOGFILE=Y is given, impdp
        // therefore needs WRITE on the log's directory (or DBA or EXP_FULL_DATABASE) besides the
        // right to read the dump.
        if (!resolveFile(*run.db, logName, run.directory, true, &logFile, &errors) ||
            !run.log.open(logFile.path)) {
            // No lines from resolveFile means the name was accepted and opening the log is what
            // failed.
            if (errors.isEmpty())
                errors << QStringLiteral("ORA-39002: invalid operation")
                       << QStringLiteral("ORA-39070: Unable to open the log file.")
                       << QStringLiteral("ORA-29283: invalid file operation");
            for (const QString& e : errors)
                run.log.line(e);
            return 1;
        }
        // The first banner was logged before the log file was open, so the file gets its own copy
        // here.
        detail::bannerToFile(run.log, tool);
    }
    return 0;
}

// The command line as the job's start line shows it: the password hidden.
QString maskedCommand(const QStringList& arguments)
{
    QStringList words;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        QString w = arguments[i];
        // A logon is either the first word, when it has no "=", or a USERID= word at any place and
        // in any case. A later word without "=" is not taken for one.
        const bool logon = (i == 0 && !w.contains(u'=')) || w.toUpper().startsWith(QLatin1String("USERID="));
        if (logon) {
            const qsizetype slash = w.indexOf(u'/');
            if (slash >= 0) {
                const qsizetype at = w.indexOf(u'@', slash);
                w = w.left(slash + 1) + QStringLiteral("********") + (at >= 0 ? w.mid(at) : QString());
            }
        }
        words << w;
    }
    return words.join(u' ');
}

// The job's parameters as its start line shows them: the command line, or, when it names a
// parameter file (which may be gone when the log is read), every parameter as read; the
// password hidden either way.
QString jobCommand(const QStringList& arguments, const ToolParameters& params)
{
    bool parfile = false;
    for (const QString& a : arguments)
        if (a.startsWith(QLatin1String("PARFILE="), Qt::CaseInsensitive)) parfile = true;
    if (!parfile) return maskedCommand(arguments);
    QStringList words;
    for (const ToolParameter& p : params.all()) {
        if (p.key == QLatin1String("PARFILE")) continue;
        const QString value = p.list ? u'(' + p.values.join(u',') + u')' : p.values.value(0);
        // Each parameter is masked as a command line of one word. It always holds a "=", so the
        // first-word rule does not apply and only USERID= is masked. A list is shown in brackets,
        // as in TABLES=(EMP,DEPT).
        words << maskedCommand({p.key + u'=' + value});
    }
    return words.join(u' ');
}

// JOB_NAME=, else SYS_<verb>_<mode>_01, as the job's owner's.
QString jobName(const ToolParameters& params, const QString& self, const QString& verb, const QString& mode)
{
    // A given name is upper-cased unless it starts with a quote; then its first and last
    // characters are dropped and its case is kept. For user SCOTT, a schema export without
    // JOB_NAME gets the name SYS_EXPORT_SCHEMA_01; the 01 is fixed, not counted up.
    const QString given = params.value(QStringLiteral("JOB_NAME")).trimmed();
    if (!given.isEmpty())
        return quotedName(self) + u'.' +
               quotedName(given.startsWith(u'"') ? given.mid(1, given.size() - 2) : given.toUpper());
    return QStringLiteral("%1.\"SYS_%2_%3_01\"").arg(quotedName(self), verb, mode);
}

// The one file of a dump file set: its "%U" (the file's number in a set) is that of the first.
QString dumpFileName(const ToolParameters& params)
{
    QString name = params.value(QStringLiteral("DUMPFILE"), QStringLiteral("expdat.dmp"));
    // Both tools go through this, so the same DUMPFILE=exp%U.dmp that wrote exp01.dmp also finds
    // it on import. It must happen before resolveFile, which takes the name literally.
    name.replace(QLatin1String("%U"), QLatin1String("01"), Qt::CaseInsensitive);
    return name;
}

// Ends a job that ran to its end. A log that could not be written counts as one more error, so a
// job with no errors of its own still returns 5 then.
int finish(DataPumpRun& run, const QString& job, int errors)
{
    const QString at = QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
    if (run.log.failed()) {
        run.log.line(QStringLiteral("error in writing to log file ") + run.log.failure());
        ++errors;
    }
    if (errors == 0) {
        run.log.line(QStringLiteral("Job %1 successfully completed at %2").arg(job, at));
        return 0;
    }
    run.log.line(QStringLiteral("Job %1 completed with %2 error(s) at %3").arg(job).arg(errors).arg(at));
    return 5;
}

// The mode of a job from FULL, SCHEMAS, TABLES and TABLESPACES; empty for a conflict.
QString jobMode(const ToolParameters& p, bool full)
{
    // Each way of choosing objects counts as 1, so SCHEMAS and TABLES together give 2 and a
    // conflict. FULL counts by its value and not its presence: FULL=N with TABLES is a table job.
    // With none given the job is a SCHEMA job.
    const int given = int(full) + int(p.has(QStringLiteral("SCHEMAS"))) +
                      int(p.has(QStringLiteral("TABLES"))) + int(p.has(QStringLiteral("TABLESPACES")));
    if (given > 1) return QString();
    if (full) return QStringLiteral("FULL");
    if (p.has(QStringLiteral("TABLES"))) return QStringLiteral("TABLE");
    if (p.has(QStringLiteral("TABLESPACES"))) return QStringLiteral("TABLESPACE");
    return QStringLiteral("SCHEMA");
}

// EXCLUDE= or INCLUDE= (never both); false with the error logged.
bool readFilter(const ToolParameters& params, ObjectFilter* filter, ToolLog& log)
{
    QStringList errors;
    const bool exclude = params.has(QStringLiteral("EXCLUDE"));
    const bool include = params.has(QStringLiteral("INCLUDE"));
    if (exclude && include) {
        errors << QStringLiteral("ORA-39001: invalid argument value")
               << QStringLiteral("ORA-39071: Value for EXCLUDE is badly formed.");
    } else if (exclude || include) {
        // The second argument tells parse whether the values name what to keep or what to leave
        // out. With neither parameter the filter stays as it was constructed and the result is
        // true.
        filter->parse(params.values(include ? QStringLiteral("INCLUDE") : QStringLiteral("EXCLUDE")), include,
                      &errors);
    }
    for (const QString& e : errors)
        log.line(e);
    return errors.isEmpty();
}

// QUERY=[[schema.]table:]"WHERE ...": the user's own clause for the rows of the tables named,
// read with the user's rights; it must be a WHERE or ORDER BY clause. False with the error logged.
bool readQueries(const ToolParameters& params, QList<ExportJob::RowQuery>* queries, ToolLog& log)
{
    // Two forms, each with owner, table and clause: groups 1 to 3 for a clause in double quotes, 4
    // to 6 for a bare one, which must start with WHERE or ORDER. The table part is optional in
    // both, and a clause may run over several lines.
    static const QRegularExpression form(
        QStringLiteral(
            "^(?:(?:([A-Za-z0-9_$#]+)\\.)?([A-Za-z0-9_$#]+)\\s*:)?\\s*\"(.*)\"$|^(?:(?:([A-Za-z0-9_$#]+)\\.)?"
            "([A-Za-z0-9_$#]+)\\s*:)?\\s*((?:WHERE|ORDER)\\b.*)$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    // Still needed after the form has matched: the quoted form takes any text, and the bare one
    // takes ORDER without BY.
    static const QRegularExpression clauseStart(QStringLiteral("^(WHERE|ORDER\\s+BY)\\b"),
                                                QRegularExpression::CaseInsensitiveOption);
    for (const QString& value : params.values(QStringLiteral("QUERY"))) {
        const QRegularExpressionMatch m = form.match(value.trimmed());
        // Group 3 has no start when the bare form matched, so the groups shift by 3: emp:WHERE
        // deptno = 10 takes its table from group 5 and its clause from group 6. An empty quoted
        // clause does have a start, stays with the first form and is refused below.
        const int at = m.hasMatch() && m.capturedStart(3) < 0 ? 3 : 0;
        ExportJob::RowQuery q;
        if (m.hasMatch()) {
            q.owner = m.captured(1 + at).toUpper();
            q.table = m.captured(2 + at).toUpper();
            q.clause = m.captured(3 + at).trimmed();
        }
        if (!m.hasMatch() || !clauseStart.match(q.clause).hasMatch()) {
            log.line(QStringLiteral("ORA-39001: invalid argument value"));
            log.line(QStringLiteral("ORA-39071: Value for QUERY is badly formed."));
            return false;
        }
        *queries << q;
    }
    return true;
}

} // namespace

// Settles mode, filters, privileges and the dump's path before anything is created, then writes
// header, body and end mark through one DumpWriter. The dump takes its final name only at the
// commit.
int runExpdp(const QStringList& arguments)
{
    DataPumpRun run(kCommonKeys + QStringList{QStringLiteral("REUSE_DUMPFILES"), QStringLiteral("EXCLUDE"),
                                              QStringLiteral("INCLUDE"), QStringLiteral("QUERY")});
    if (const int status = start(run, arguments, QStringLiteral("Export"), true)) return status;
    // After help db is null, so this must come before it is dereferenced below.
    if (run.helped) return 0;
    ToolLog& log = run.log;
    TOCIDatabase& db = *run.db;
    bool full = false, reuse = false;
    QString error;
    if (!run.params.flag(QStringLiteral("FULL"), false, &full, &error) ||
        !run.params.flag(QStringLiteral("REUSE_DUMPFILES"), false, &reuse, &error)) {
        log.line(error);
        return 1;
    }
    const QString mode = jobMode(run.params, full);
    if (mode.isEmpty()) {
        log.line(QStringLiteral("ORA-39001: invalid argument value"));
        log.line(QStringLiteral("ORA-39050: parameter TABLES is incompatible with parameter SCHEMAS"));
        return 1;
    }
    const bool privileged = holdsRole(db, {QStringLiteral("DBA"), QStringLiteral("EXP_FULL_DATABASE")});
    ExportJob job;
    if (!readFilter(run.params, &job.filter, log) || !readQueries(run.params, &job.queries, log)) return 1;
    job.dataPump = true;
    // ALL turns on both flags, DATA_ONLY only the rows and METADATA_ONLY only the definitions.
    job.rows = run.content != QLatin1String("METADATA_ONLY");
    job.metadata = run.content != QLatin1String("DATA_ONLY");
    if (mode == QLatin1String("FULL")) {
        job.mode = ExportJob::Full;
    } else if (mode == QLatin1String("SCHEMA")) {
        job.mode = ExportJob::Users;
        job.owners = run.params.values(QStringLiteral("SCHEMAS"), true);
        if (job.owners.isEmpty()) job.owners << run.self;
    } else if (mode == QLatin1String("TABLE")) {
        job.mode = ExportJob::Tables;
        job.tables = run.params.values(QStringLiteral("TABLES"), true);
    } else {
        // A tablespace job is run as a table job over the tables found in those tablespaces. mode
        // itself stays TABLESPACE, and that is what the job's name and the dump's header show.
        job.mode = ExportJob::Tables;
        QStringList spaces;
        for (const QString& s : run.params.values(QStringLiteral("TABLESPACES"), true))
            spaces << sqlLiteral(s);
        for (const QStringList& r :
             queryRows(db, QStringLiteral("SELECT OWNER, TABLE_NAME FROM ALL_TABLES WHERE "
                                          "TABLESPACE_NAME IN (%1) ORDER BY OWNER, TABLE_NAME")
                               .arg(spaces.join(u','))))
            job.tables << r[0] + u'.' + r[1];
    }
    // Must come after the tablespace query, so that the tables it found are checked as well. For
    // SCOTT, "HR.EMP" counts as another user's and "EMP" without an owner as his own. A full
    // export always needs the privilege.
    bool others = job.mode == ExportJob::Full;
    for (const QString& o : job.owners)
        others = others || o != run.self;
    for (const QString& t : job.tables)
        others = others || (t.contains(u'.') && t.section(u'.', 0, 0) != run.self);
    if (others && !privileged) {
        log.line(QStringLiteral("ORA-31631: privileges are required"));
        log.line(QStringLiteral("ORA-39161: Full database jobs require privileges"));
        return 1;
    }
    DirectoryFile dump;
    QStringList errors;
    if (!resolveFile(db, dumpFileName(run.params), run.directory, true, &dump, &errors)) {
        for (const QString& e : errors)
            log.line(e);
        return 1;
    }
    // The commit would replace an existing file without asking, so it has to be refused here
    // unless REUSE_DUMPFILES=Y.
    if (QFileInfo::exists(dump.path) && !reuse) {
        log.line(QStringLiteral("ORA-39001: invalid argument value"));
        log.line(QStringLiteral("ORA-39000: bad dump file specification"));
        log.line(QStringLiteral("ORA-31641: unable to create dump file \"%1\"").arg(dump.path));
        log.line(QStringLiteral("ORA-27038: created file already exists"));
        return 1;
    }
    const QString name = jobName(run.params, run.self, QStringLiteral("EXPORT"), mode);
    log.line(QStringLiteral("Starting %1:  %2").arg(name, jobCommand(arguments, run.params)));
    // QSaveFile writes to a temporary file and puts it in place at commit, so a failed export
    // leaves no half-written dump, and with REUSE_DUMPFILES=Y the old one survives.
    QSaveFile file(dump.path);
    if (!openOwnerOnly(file)) {
        log.line(QStringLiteral("ORA-39001: invalid argument value"));
        log.line(QStringLiteral("ORA-31641: unable to create dump file \"%1\"").arg(dump.path));
        return 1;
    }
    ExportRunner runner(db, log);
    try {
        detail::setDumpSession(db);
        DumpWriter out(&file);
        // The import depends on these fields: it goes on only with this signature, and it uses the
        // user and mode to decide who may read the dump.
        out.writeHeader({QLatin1String(kDataPumpSignature), QLatin1String(kDumpVersion), run.self, mode});
        runner.run(job, out);
        out.writeEnd();
        out.flush();
    } catch (const EOCINativeError& e) {
        file.cancelWriting();
        log.line(QStringLiteral("ORA-39126: Worker unexpected fatal error"));
        log.line(e.Message());
        return 1;
    } catch (const DumpError& e) {
        file.cancelWriting();
        log.line(QStringLiteral("ORA-31693: ") + QString::fromStdString(e.what()));
        return 1;
    }
    if (!file.commit()) {
        log.line(QStringLiteral("ORA-31641: unable to create dump file \"%1\"").arg(dump.path));
        return 1;
    }
    log.line(QString(78, u'*'));
    log.line(QStringLiteral("Dump file set for %1 is:").arg(name));
    log.line(QStringLiteral("  ") + dump.path);
    // Warnings count as errors for the status, yet the dump has been committed by now and is kept.
    return finish(run, name, log.warnings());
}

// Checks the parameters first, then the dump's header and the user's right to its contents, and
// only then lets the runner work. With SQLFILE the same path is taken, but the job carries a file
// for the statements.
int runImpdp(const QStringList& arguments)
{
    DataPumpRun run(kCommonKeys +
                    QStringList{QStringLiteral("REMAP_SCHEMA"), QStringLiteral("REMAP_TABLESPACE"),
                                QStringLiteral("TABLE_EXISTS_ACTION"), QStringLiteral("REUSE_DATAFILES"),
                                QStringLiteral("SQLFILE"), QStringLiteral("EXCLUDE"), QStringLiteral("INCLUDE")});
    if (const int status = start(run, arguments, QStringLiteral("Import"), false)) return status;
    if (run.helped) return 0;
    ToolLog& log = run.log;
    TOCIDatabase& db = *run.db;
    bool full = false, reuse = false;
    QString error;
    ImportJob job;
    job.dataPump = true;
    if (!run.params.flag(QStringLiteral("FULL"), false, &full, &error) ||
        !run.params.flag(QStringLiteral("REUSE_DATAFILES"), false, &reuse, &error) ||
        !run.params.choice(QStringLiteral("TABLE_EXISTS_ACTION"),
                           {QStringLiteral("SKIP"), QStringLiteral("APPEND"), QStringLiteral("TRUNCATE"),
                            QStringLiteral("REPLACE")},
                           QString(), &job.tableExists, &error)) {
        log.line(error);
        return 1;
    }
    const QString mode = jobMode(run.params, full);
    if (mode.isEmpty() || mode == QLatin1String("TABLESPACE")) {
        log.line(QStringLiteral("ORA-39001: invalid argument value"));
        log.line(mode.isEmpty()
                     ? QStringLiteral("ORA-39050: parameter TABLES is incompatible with parameter SCHEMAS")
                     : QStringLiteral("ORA-03001: unimplemented feature: TABLESPACES import (the dump does "
                                      "not record the tablespaces of its tables)"));
        return 1;
    }

    if (!readFilter(run.params, &job.filter, log)) return 1;
    job.rows = run.content != QLatin1String("METADATA_ONLY");
    job.metadata = run.content != QLatin1String("DATA_ONLY");
    // The choice above defaults to an empty string so that an omitted TABLE_EXISTS_ACTION can be
    // told from SKIP. A DATA_ONLY import creates no tables and needs the existing ones, so it
    // appends; otherwise existing tables are skipped.
    if (job.tableExists.isEmpty())
        job.tableExists = job.metadata ? QStringLiteral("SKIP") : QStringLiteral("APPEND");
    job.fromUsers = run.params.values(QStringLiteral("SCHEMAS"), true);
    for (const QString& t : run.params.values(QStringLiteral("TABLES"), true)) {
        // "HR.EMP" is split at its first dot: HR joins the source users, once only, and EMP the
        // tables. A name without a dot adds just a table.
        if (t.contains(u'.') && !job.fromUsers.contains(t.section(u'.', 0, 0)))
            job.fromUsers << t.section(u'.', 0, 0);
        job.tables << (t.contains(u'.') ? t.section(u'.', 1) : t);
    }
    for (const QString& remap : run.params.values(QStringLiteral("REMAP_SCHEMA"), true)) {
        const QStringList pair = remap.split(u':');
        // Exactly one colon with text on both sides: "HR:TEST" maps HR to TEST, while "HR", "HR:"
        // and "A:B:C" are refused.
        if (pair.size() != 2 || pair[0].isEmpty() || pair[1].isEmpty()) {
            log.line(QStringLiteral("ORA-39001: invalid argument value"));
            log.line(QStringLiteral("ORA-39046: Metadata remap REMAP_SCHEMA has already been specified."));
            return 1;
        }
        job.remap.insert(pair[0].toUpper(), pair[1].toUpper());
    }
    DirectoryFile dump;
    QStringList errors;
    if (!resolveFile(db, dumpFileName(run.params), run.directory, false, &dump, &errors)) {
        for (const QString& e : errors)
            log.line(e);
        return 1;
    }
    QFile file(dump.path);
    if (!file.open(QIODevice::ReadOnly)) {
        log.line(QStringLiteral("ORA-39001: invalid argument value"));
        log.line(QStringLiteral("ORA-39000: bad dump file specification"));
        log.line(QStringLiteral("ORA-31640: unable to open dump file \"%1\" for read").arg(dump.path));
        return 1;
    }
    // The runner goes on with this same reader from behind the header, so nothing in between may
    // read from it.
    DumpReader in(&file);
    DumpHeader header;
    if (!in.readHeader(&header) || header.signature != QLatin1String(kDataPumpSignature)) {
        log.line(QStringLiteral("ORA-39000: bad dump file specification"));
        log.line(header.signature == QLatin1String(kClassicSignature)
                     ? QStringLiteral("ORA-39143: dump file \"%1\" may be an original export dump file")
                           .arg(dump.path)
                     : QStringLiteral("ORA-31619: invalid dump file \"%1\"").arg(dump.path));
        return 1;
    }
    // A full export's dump holds the database's users and roles: only who may import the
    // whole database reads it.
    if (header.mode == QLatin1String("FULL") &&
        !holdsRole(db, {QStringLiteral("DBA"), QStringLiteral("IMP_FULL_DATABASE")})) {
        log.line(QStringLiteral("ORA-31631: privileges are required"));
        log.line(QStringLiteral("ORA-39161: Full database jobs require privileges"));
        return 1;
    }
    // so does a dump of other users' schemas, which only a privileged user could write
    if (!holdsRole(db, {QStringLiteral("DBA"), QStringLiteral("IMP_FULL_DATABASE")}) &&
        dumpHoldsOthersSchemas(dump.path, header.user)) {
        log.line(QStringLiteral("ORA-31631: privileges are required"));
        log.line(QStringLiteral("ORA-39109: Unprivileged users may not operate upon other users' schemas"));
        return 1;
    }
    // SQLFILE=[DIR:]file: the statements the import would run are written there, owner-only,
    // and nothing is run nor any row imported
    const bool toSqlFile = run.params.has(QStringLiteral("SQLFILE"));
    DirectoryFile sqlPath;
    // Declared outside the branch because the job keeps a pointer to it, which must stay valid
    // until the runner is done and the file is committed.
    QSaveFile sqlFile;
    if (toSqlFile) {
        if (!resolveFile(db, run.params.value(QStringLiteral("SQLFILE")), run.directory, true, &sqlPath,
                         &errors)) {
            for (const QString& e : errors)
                log.line(e);
            return 1;
        }
        sqlFile.setFileName(sqlPath.path);
        if (!openOwnerOnly(sqlFile)) {
            log.line(QStringLiteral("ORA-39002: invalid operation"));
            log.line(QStringLiteral("ORA-31641: unable to create dump file \"%1\"").arg(sqlPath.path));
            return 1;
        }
        job.show = true;
        job.sqlFile = &sqlFile;
    }
    // Set only by FULL=Y, while full below is set in every mode; the two flags are not
    // interchangeable.
    job.database = mode == QLatin1String("FULL");
    const QString name =
        jobName(run.params, run.self, toSqlFile ? QStringLiteral("SQL_FILE") : QStringLiteral("IMPORT"), mode);
    log.line(QStringLiteral("Starting %1:  %2").arg(name, jobCommand(arguments, run.params)));
    job.full = true;
    ImportRunner runner(db, log);
    try {
        detail::setDumpSession(db);
        runner.run(job, in);
    } catch (const DumpError& e) {
        log.line(QStringLiteral("ORA-39059: dump file set is incomplete"));
        log.line(QString::fromStdString(e.what()));
        return 1;
    } catch (const EOCINativeError& e) {
        log.line(QStringLiteral("ORA-39126: Worker unexpected fatal error"));
        log.line(e.Message());
        return 1;
    }
    // The statements get their final file only here, after the runner has finished. The error
    // returns above skip the commit, so a broken-off run leaves no new SQL file.
    if (toSqlFile && !sqlFile.commit()) {
        log.line(QStringLiteral("ORA-39002: invalid operation"));
        log.line(QStringLiteral("ORA-29283: invalid file operation: %1").arg(sqlPath.path));
        return 1;
    }
    return finish(run, name, runner.errors());
}

} // namespace zelvar::tools
