// The classic export (exp) and import (imp).
#include "tools/DumpFormat.h"
#include "tools/ExportImportTools.h"
#include "tools/ExportRunner.h"
#include "tools/ImportRunner.h"
#include "tools/IndexFile.h"
#include "tools/ToolFiles.h"
#include "tools/ToolLog.h"
#include "tools/ToolParameters.h"
#include "tools/ToolQueries.h"

#include "oci/OCIDatabase.h"
#include "oci/OCIErrors.h"

#include <QFile>
#include <QSaveFile>

namespace zelvar::tools {

namespace {

// One list serves both the parameter parser and the HELP=Y text, so a key added here also reaches
// printHelp. Giving the key an effect still takes a read in runExp.
const QStringList kExpKeys = {
    QStringLiteral("USERID"),      QStringLiteral("FILE"),         QStringLiteral("LOG"),
    QStringLiteral("BUFFER"),      QStringLiteral("RECORDLENGTH"), QStringLiteral("COMPRESS"),
    QStringLiteral("GRANTS"),      QStringLiteral("INDEXES"),      QStringLiteral("ROWS"),
    QStringLiteral("CONSTRAINTS"), QStringLiteral("TRIGGERS"),     QStringLiteral("RECORD"),
    QStringLiteral("CONSISTENT"),  QStringLiteral("STATISTICS"),   QStringLiteral("DIRECT"),
    QStringLiteral("FULL"),        QStringLiteral("OWNER"),        QStringLiteral("TABLES"),
    QStringLiteral("FEEDBACK"),    QStringLiteral("PARFILE"),      QStringLiteral("HELP")};

// The transport keys are listed although runImp ends the run when they are used: it reads them in
// order to refuse them with a message of its own.
const QStringList kImpKeys = {
    QStringLiteral("USERID"),   QStringLiteral("FILE"),         QStringLiteral("LOG"),
    QStringLiteral("BUFFER"),   QStringLiteral("RECORDLENGTH"), QStringLiteral("GRANTS"),
    QStringLiteral("INDEXES"),  QStringLiteral("ROWS"),         QStringLiteral("CONSTRAINTS"),
    QStringLiteral("INCTYPE"),  QStringLiteral("INDEXFILE"),    QStringLiteral("IGNORE"),
    QStringLiteral("COMMIT"),   QStringLiteral("DESTROY"),      QStringLiteral("FULL"),
    QStringLiteral("FROMUSER"), QStringLiteral("TOUSER"),       QStringLiteral("TABLES"),
    QStringLiteral("SHOW"),     QStringLiteral("FEEDBACK"),     QStringLiteral("PARFILE"),
    QStringLiteral("TRANSPORT_TABLESPACE"), QStringLiteral("TABLESPACES"), QStringLiteral("DATAFILES"),
    QStringLiteral("TTS_OWNERS"), QStringLiteral("HELP")};

// The failure paths of runExp all return through here, so this closing line follows the specific
// message, and the result is 1 where a finished run or a help text gives 0.
int failExp(ToolLog& log)
{
    log.line(QStringLiteral("EXP-00000: Export terminated unsuccessfully"));
    return 1;
}

// The same for imp. writeImportIndexFile ends its failures here too, and runImp hands that result
// on unchanged.
int failImp(ToolLog& log)
{
    log.line(QStringLiteral("IMP-00000: Import terminated unsuccessfully"));
    return 1;
}

// HELP=Y: the help text in place of the run.
bool helpAsked(const ToolParameters& params, ToolLog& log, const QString& tool, const QString& command,
               const QStringList& keys)
{
    bool help = false;
    QString error;
    // A HELP value that flag() rejects counts as not asked: the error text is dropped and the run
    // goes on.
    if (!params.flag(QStringLiteral("HELP"), false, &help, &error) || !help) return false;
    detail::banner(log, tool);
    detail::printHelp(log, tool, command, keys);
    return true;
}

// Reads the parameters; false after the parameter error lines.
bool readParameters(ToolParameters& params, const QStringList& arguments, ToolLog& log, const QString& prefix)
{
    QString error;
    if (params.parseArguments(arguments, &error)) return true;
    log.line(error);
    log.line();
    // arg() fills both places marked %1, so the prefix EXP gives the message number EXP-00019 as
    // well as the hint 'EXP HELP=Y'.
    log.line(QStringLiteral("%1-00019: failed to process parameters, type '%1 HELP=Y' for help").arg(prefix));
    return false;
}

// imp INDEXFILE=: the script of the dump's tables and indexes, in place of the import.
int writeImportIndexFile(ToolLog& log, const ImportJob& job, const QString& self, DumpReader& in,
                         const QString& fileName)
{
    // QSaveFile writes to a temporary file that takes the real name only at commit(), so a failed
    // run leaves an existing script as it was.
    QSaveFile file(fileName);
    if (!openOwnerOnly(file)) {
        log.line(QStringLiteral("IMP-00021: failed to open %1 for write").arg(fileName));
        return failImp(log);
    }
    // writeIndexFile gets the session user's name but no connection, so only trouble with the dump
    // is handled here, not the database errors that runImp catches around the runner.
    try {
        writeIndexFile(job, self, in, file);
    } catch (const DumpError& e) {
        file.cancelWriting();
        log.line(QStringLiteral("IMP-00009: ") + QString::fromStdString(e.what()));
        return failImp(log);
    }
    // commit() also returns false for a write that failed earlier, so the result of writeIndexFile
    // needs no separate check of the file.
    if (!file.commit()) {
        log.line(QStringLiteral("IMP-00021: failed to open %1 for write").arg(fileName));
        return failImp(log);
    }
    // The script is already in place here; a log that could not be written still makes the run
    // count as failed.
    if (log.failed()) {
        log.line(QStringLiteral("error in writing to log file ") + log.failure());
        return failImp(log);
    }
    log.line(QStringLiteral("Import terminated successfully without warnings."));
    return 0;
}

} // namespace

// The order of the checks matters: what needs no database comes first, then the logon, then the
// rights of the user, and only then is the dump file opened. A refused export therefore leaves an
// existing dump untouched.
int runExp(const QStringList& arguments)
{
    ToolLog log;
    ToolParameters params(kExpKeys);
    if (!readParameters(params, arguments, log, QStringLiteral("EXP"))) return failExp(log);
    // Help comes before the log file and the logon, so HELP=Y needs no USERID and opens no LOG
    // file.
    if (helpAsked(params, log, QStringLiteral("Export"), QStringLiteral("EXP"), kExpKeys)) return 0;
    const QString logFile = params.value(QStringLiteral("LOG"));
    if (!logFile.isEmpty() && !log.open(logFile)) {
        log.line(QStringLiteral("EXP-00024: failed to open %1 for write").arg(logFile));
        return failExp(log);
    }
    detail::banner(log, QStringLiteral("Export"));

    ExportJob job;
    QString error;
    bool full = false, consistent = false;
    QString statistics;
    qint64 number = 0;
    // The chain stops at the first parameter that cannot be read, so error holds the message for
    // that one and the parameters after it are not looked at.
    bool ok = params.flag(QStringLiteral("FULL"), false, &full, &error) &&
              params.flag(QStringLiteral("ROWS"), true, &job.rows, &error) &&
              params.flag(QStringLiteral("GRANTS"), true, &job.grants, &error) &&
              params.flag(QStringLiteral("INDEXES"), true, &job.indexes, &error) &&
              params.flag(QStringLiteral("CONSTRAINTS"), true, &job.constraints, &error) &&
              params.flag(QStringLiteral("TRIGGERS"), true, &job.triggers, &error) &&
              params.flag(QStringLiteral("CONSISTENT"), false, &consistent, &error) &&
              params.flag(QStringLiteral("COMPRESS"), true, &ok, &error) &&
              params.flag(QStringLiteral("DIRECT"), false, &ok, &error) &&
              params.flag(QStringLiteral("RECORD"), true, &ok, &error) &&
              params.number(QStringLiteral("BUFFER"), 4096, &number, &error) &&
              params.number(QStringLiteral("RECORDLENGTH"), 1024, &number, &error) &&
              params.number(QStringLiteral("FEEDBACK"), 0, &number, &error) &&
              params.choice(QStringLiteral("STATISTICS"),
                            {QStringLiteral("NONE"), QStringLiteral("ESTIMATE"), QStringLiteral("COMPUTE")},
                            QStringLiteral("ESTIMATE"), &statistics, &error);
    if (!ok) {
        log.line(error);
        log.line(QStringLiteral("EXP-00019: failed to process parameters, type 'EXP HELP=Y' for help"));
        return failExp(log);
    }
    job.owners = params.values(QStringLiteral("OWNER"), true);
    job.tables = params.values(QStringLiteral("TABLES"), true);
    // Each bool counts as 0 or 1. OWNER together with TABLES makes 2 and is refused; none of the
    // three makes 0, which becomes an export of the session's own user below.
    if (int(full) + int(!job.owners.isEmpty()) + int(!job.tables.isEmpty()) > 1) {
        log.line(QStringLiteral("EXP-00026: conflicting modes specified"));
        return failExp(log);
    }
    auto db = detail::logOnTool(log, params.value(QStringLiteral("USERID")), QStringLiteral("EXP"));
    if (!db) return failExp(log);
    // The session user serves as the default owner, as the measure for the rights check and as the
    // user named in the dump header, which runImp reads back when it decides who may import the
    // file.
    const QString self = sessionUser(*db);
    const bool privileged = holdsRole(*db, {QStringLiteral("DBA"), QStringLiteral("EXP_FULL_DATABASE")});
    // At most one mode is still set after the conflict check, so the order of these tests decides
    // nothing. With none set the mode is Users.
    job.mode = full ? ExportJob::Full : !job.tables.isEmpty() ? ExportJob::Tables : ExportJob::Users;
    if (job.mode == ExportJob::Users && job.owners.isEmpty()) job.owners << self;
    if (!privileged) {
        if (full) {
            log.line(QStringLiteral("EXP-00023: must be a DBA to do Full Database or Tablespace export"));
            return failExp(log);
        }
        // One of the two lists is empty in either mode, so the sum is simply the list that was
        // given.
        for (const QString& entry : job.owners + job.tables) {
            const qsizetype dot = entry.indexOf(u'.');
            // In Users mode the entry is itself an owner. In Tables mode HR.EMP has its dot at 2
            // and belongs to HR, while a plain EMP belongs to the session user and passes.
            const QString owner = job.mode == ExportJob::Users ? entry : dot < 0 ? self : entry.left(dot);
            if (owner != self) {
                log.line(QStringLiteral("EXP-00032: Non-DBAs may not export other users"));
                return failExp(log);
            }
        }
    }
    log.line(QStringLiteral("Export done in %1 character set and AL16UTF16 NCHAR character set")
                 .arg(detail::clientCharset()));
    if (!job.rows) log.line(QStringLiteral("Note: table data (rows) will not be exported"));
    log.line();

    const QString fileName = params.value(QStringLiteral("FILE"), QStringLiteral("expdat.dmp"));
    // The dump replaces the old file only when it is whole.
    QSaveFile file(fileName);
    if (!openOwnerOnly(file)) {
        log.line(QStringLiteral("EXP-00028: failed to open %1 for write").arg(fileName));
        return failExp(log);
    }
    try {
        detail::setDumpSession(*db);
        // This comes before runner.run() so that the queries of the export fall inside the
        // read-only transaction, which the COMMIT after flush() ends.
        if (consistent) {
            // A refusal costs only the common moment in time, so it is caught on the spot and the
            // export goes on. The outer handlers would throw the whole dump away.
            try {
                db->ExecSQL(QStringLiteral("SET TRANSACTION READ ONLY"));
            } catch (const EOCINativeError& e) {
                // The rows are then read table by table, not as of one moment.
                log.warning(QStringLiteral(
                                "EXP-00008: ORACLE error %1 encountered\n%2\n"
                                "Note: CONSISTENT=Y is not available; the tables are read one after another")
                                .arg(e.ErrorCode())
                                .arg(e.Message()));
            }
        }
        log.line(job.mode == ExportJob::Full ? QStringLiteral("About to export the entire database ...")
                 : job.mode == ExportJob::Tables
                     ? QStringLiteral("About to export specified tables via Conventional Path ...")
                     : QStringLiteral("About to export specified users ..."));
        DumpWriter out(&file);
        // runImp compares the signature and the word ENTIRE with what it finds in the header, so
        // both are part of the file format. With another word for the full mode, runImp would no
        // longer see that a dump holds an entire database.
        out.writeHeader({QLatin1String(kClassicSignature), QLatin1String(kDumpVersion), self,
                         job.mode == ExportJob::Full     ? QStringLiteral("ENTIRE")
                         : job.mode == ExportJob::Tables ? QStringLiteral("TABLES")
                                                         : QStringLiteral("USERS")});
        ExportRunner runner(*db, log);
        runner.run(job, out);
        out.writeEnd();
        // The writer lives only inside this block and commit() follows outside it. Flushing here
        // lets an exception still reach the handlers that cancel the file.
        out.flush();
        // A read-only transaction has nothing to save; the COMMIT only ends it. It still stands
        // inside the try, so an error here discards the dump.
        if (consistent) db->ExecSQL(QStringLiteral("COMMIT"));
    } catch (const EOCINativeError& e) {
        // All three handlers drop the unfinished dump, so an earlier file of that name stays as it
        // was.
        file.cancelWriting();
        log.line(QStringLiteral("EXP-00008: ORACLE error %1 encountered").arg(e.ErrorCode()));
        log.line(e.Message());
        return failExp(log);
    } catch (const EDatabaseError& e) {
        file.cancelWriting();
        log.line(e.Message());
        return failExp(log);
    } catch (const DumpError& e) {
        file.cancelWriting();
        log.line(QStringLiteral("EXP-00002: error in writing to export file"));
        log.line(QString::fromStdString(e.what()));
        return failExp(log);
    }
    // Only from here on does the new dump stand under its name. Write errors that QSaveFile met
    // earlier show up here as well.
    if (!file.commit()) {
        log.line(QStringLiteral("EXP-00002: error in writing to export file"));
        log.line(file.errorString());
        return failExp(log);
    }
    // Tested after the commit: a broken log makes the run fail, but the finished dump stays.
    if (log.failed()) {
        log.line(QStringLiteral("error in writing to log file ") + log.failure());
        return failExp(log);
    }
    log.line(log.warnings() ? QStringLiteral("Export terminated successfully with warnings.")
                            : QStringLiteral("Export terminated successfully without warnings."));
    return 0;
}

// Goes the same way as runExp up to the logon, then checks the dump header and the rights before
// an ImportRunner sees the file. INDEXFILE branches off behind those checks, so it too needs a
// valid dump and a user who may import it.
int runImp(const QStringList& arguments)
{
    ToolLog log;
    ToolParameters params(kImpKeys);
    if (!readParameters(params, arguments, log, QStringLiteral("IMP"))) return failImp(log);
    if (helpAsked(params, log, QStringLiteral("Import"), QStringLiteral("IMP"), kImpKeys)) return 0;
    const QString logFile = params.value(QStringLiteral("LOG"));
    if (!logFile.isEmpty() && !log.open(logFile)) {
        log.line(QStringLiteral("IMP-00021: failed to open %1 for write").arg(logFile));
        return failImp(log);
    }
    detail::banner(log, QStringLiteral("Import"));

    ImportJob job;
    QString error, incType;
    bool destroy = false;
    qint64 buffer = 0, number = 0;
    // As in runExp, the first parameter that cannot be read ends the chain and supplies the
    // message. INCTYPE has an empty default, so an empty incType later means that it was not
    // given.
    const bool ok =
        params.flag(QStringLiteral("FULL"), false, &job.full, &error) &&
        params.flag(QStringLiteral("ROWS"), true, &job.rows, &error) &&
        params.flag(QStringLiteral("GRANTS"), true, &job.grants, &error) &&
        params.flag(QStringLiteral("INDEXES"), true, &job.indexes, &error) &&
        params.flag(QStringLiteral("CONSTRAINTS"), true, &job.constraints, &error) &&
        params.flag(QStringLiteral("IGNORE"), false, &job.ignore, &error) &&
        params.flag(QStringLiteral("COMMIT"), false, &job.commit, &error) &&
        params.flag(QStringLiteral("SHOW"), false, &job.show, &error) &&
        params.flag(QStringLiteral("DESTROY"), false, &destroy, &error) &&
        params.number(QStringLiteral("BUFFER"), 0, &buffer, &error) &&
        params.number(QStringLiteral("RECORDLENGTH"), 1024, &number, &error) &&
        params.number(QStringLiteral("FEEDBACK"), 0, &number, &error) &&
        params.choice(QStringLiteral("INCTYPE"), {QStringLiteral("SYSTEM"), QStringLiteral("RESTORE")},
                      QString(), &incType, &error);
    if (!ok) {
        log.line(error);
        log.line(QStringLiteral("IMP-00022: failed to process parameters, type 'IMP HELP=Y' for help"));
        return failImp(log);
    }
    job.fromUsers = params.values(QStringLiteral("FROMUSER"), true);
    job.toUsers = params.values(QStringLiteral("TOUSER"), true);
    job.tables = params.values(QStringLiteral("TABLES"), true);
    // An array of at least a few megabytes: BUFFER only ever makes it larger.
    job.arrayBytes = std::max<qint64>(job.arrayBytes, buffer);
    // TOUSER only says where schemas go. Without FROMUSER there is nothing to map from, and the
    // run stops before the logon.
    if (!job.toUsers.isEmpty() && job.fromUsers.isEmpty()) {
        log.line(
            QStringLiteral("IMP-00031: Must specify FULL=Y or provide FROMUSER/TOUSER or TABLES arguments"));
        return failImp(log);
    }
    bool transport = false;
    if (!params.flag(QStringLiteral("TRANSPORT_TABLESPACE"), false, &transport, &error)) {
        log.line(error);
        log.line(QStringLiteral("IMP-00022: failed to process parameters, type 'IMP HELP=Y' for help"));
        return failImp(log);
    }
    // One of the four is enough: TABLESPACES=USERS is refused even with TRANSPORT_TABLESPACE=N.
    if (transport || params.has(QStringLiteral("TABLESPACES")) || params.has(QStringLiteral("DATAFILES")) ||
        params.has(QStringLiteral("TTS_OWNERS"))) {
        // A transportable set plugs in data files copied from another database; this server
        // keeps every table in its one database file and has no data files to plug in.
        log.line(QStringLiteral("IMP-00000: transportable tablespaces (TRANSPORT_TABLESPACE, TABLESPACES, "
                                "DATAFILES, TTS_OWNERS) are not supported: the server has no data files to "
                                "plug in"));
        return failImp(log);
    }
    const QString indexFile = params.value(QStringLiteral("INDEXFILE"));
    auto db = detail::logOnTool(log, params.value(QStringLiteral("USERID")), QStringLiteral("IMP"));
    if (!db) return failImp(log);
    log.line();

    const QString fileName = params.value(QStringLiteral("FILE"), QStringLiteral("expdat.dmp"));
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        log.line(QStringLiteral("IMP-00002: failed to open %1 for read").arg(fileName));
        return failImp(log);
    }
    DumpReader in(&file);
    DumpHeader header;
    // The header fields are compared only after readHeader succeeded. A dump that reads well but
    // carries another signature is refused in the same way.
    if (!in.readHeader(&header) || header.signature != QLatin1String(kClassicSignature)) {
        log.line(QStringLiteral("IMP-00010: not a valid export file, header failed verification"));
        return failImp(log);
    }
    log.line(QStringLiteral("Export file created by %1:%2 via conventional path")
                 .arg(header.signature, header.version));
    log.line(QStringLiteral("import done in %1 character set and AL16UTF16 NCHAR character set")
                 .arg(detail::clientCharset()));
    // INCTYPE has no effect beyond this warning; the import goes on as if it were absent.
    if (!incType.isEmpty())
        log.warning(
            QStringLiteral("IMP-00046: this export file is not an incremental export; INCTYPE ignored"));
    const bool privileged = holdsRole(*db, {QStringLiteral("DBA"), QStringLiteral("IMP_FULL_DATABASE")});
    // header.user is the user who made the dump, not the one importing it. The helper gets the
    // file name and not the reader, so it cannot move the position of in, which has to stay right
    // behind the header for the run. A full dump is refused without that second look.
    if (!privileged &&
        (header.mode == QLatin1String("ENTIRE") || dumpHoldsOthersSchemas(fileName, header.user))) {
        log.line(QStringLiteral("IMP-00013: only a DBA can import a file exported by another DBA"));
        return failImp(log);
    }
    // Both conditions are needed: FULL=Y on a dump of one user or of single tables does not make
    // it a database import.
    job.database = job.full && header.mode == QLatin1String("ENTIRE");
    // Returning before the ImportRunner exists keeps INDEXFILE from executing anything out of the
    // dump.
    if (!indexFile.isEmpty()) return writeImportIndexFile(log, job, sessionUser(*db), in, indexFile);
    ImportRunner runner(*db, log);
    // Unlike in runExp there is no output file to cancel, so the handlers only report and end the
    // run.
    try {
        detail::setDumpSession(*db);
        runner.run(job, in);
    } catch (const DumpError& e) {
        log.line(QStringLiteral("IMP-00009: ") + QString::fromStdString(e.what()));
        return failImp(log);
    } catch (const EOCINativeError& e) {
        log.line(QStringLiteral("IMP-00003: ORACLE error %1 encountered").arg(e.ErrorCode()));
        log.line(e.Message());
        return failImp(log);
    } catch (const EDatabaseError& e) {
        log.line(e.Message());
        return failImp(log);
    }
    // The schemas passed over are known only after the run, so this test cannot move up to the
    // parameter checks. It applies when neither FROMUSER nor FULL=Y said what to take, and the run
    // then counts as failed although run() returned normally.
    if (!runner.skippedSchemas().isEmpty() && job.fromUsers.isEmpty() && !job.full) {
        log.line(
            QStringLiteral("IMP-00031: Must specify FULL=Y or provide FROMUSER/TOUSER or TABLES arguments"));
        return failImp(log);
    }
    // As in runExp, a failed log is reported after the work is done and turns the result into 1.
    if (log.failed()) {
        log.line(QStringLiteral("error in writing to log file ") + log.failure());
        return failImp(log);
    }
    log.line(log.warnings() ? QStringLiteral("Import terminated successfully with warnings.")
                            : QStringLiteral("Import terminated successfully without warnings."));
    return 0;
}

} // namespace zelvar::tools
