// What the tools write stays their user's: dumps, logs and reports are made owner-only, and a
// report of a trace shows no password; a damaged dump cannot make imp size its arrays past
// what any table needs.
#include "ClientToolRun.h"
#include "ToolRun.h"

#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <sys/stat.h>

using namespace zelvar::test;
using namespace zelvar::oci;

namespace {

// The mode bits of a file; -1 when it does not exist.
int modeOf(const QString& path)
{
    // The mask 0777 drops the file type and the set-id bits, so a plain owner-only file compares
    // equal to 0600.
    struct stat st {};
    return ::stat(path.toUtf8().constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

// Runs an INSERT whose :1 takes these bytes (SQLT_LVB).
void insertBytes(TOCIDatabase* db, const QString& sql, const QByteArray& value)
{
    const OciFunctions& f = db->Api();
    // Held until the function returns, so the whole run of calls on this session is under one
    // lock.
    auto lock = db->Lock();
    OCIError* err = nullptr;
    OCIStmt* stmt = nullptr;
    f.HandleAlloc(db->Env(), reinterpret_cast<void**>(&err), OCI_HTYPE_ERROR, 0, nullptr);
    f.HandleAlloc(db->Env(), reinterpret_cast<void**>(&stmt), OCI_HTYPE_STMT, 0, nullptr);
    const QByteArray text = sql.toUtf8();
    db->Check(f.StmtPrepare(stmt, err, reinterpret_cast<const OraText*>(text.constData()), ub4(text.size()),
                            OCI_NTV_SYNTAX, OCI_DEFAULT),
              err, stmt);
    // SQLT_LVB data is a four-byte length in the machine's byte order followed by the bytes
    // themselves; for 8 MB the buffer is 8,388,612 bytes. The bind keeps the buffer's address and
    // execute reads from it, so the buffer must stay alive and unchanged until then.
    QByteArray buffer(4, '\0');
    const ub4 len = ub4(value.size());
    std::memcpy(buffer.data(), &len, 4);
    buffer += value;
    OCIBind* bind = nullptr;
    db->Check(f.BindByName(stmt, &bind, err, reinterpret_cast<const OraText*>(":1"), 2, buffer.data(),
                           sb4(buffer.size()), SQLT_LVB, nullptr, nullptr, nullptr, 0, nullptr, OCI_DEFAULT),
              err, stmt);
    // One iteration inserts one row. OCI_DEFAULT does not commit, so the caller has to.
    db->Check(f.StmtExecute(db->SvcCtx(), stmt, err, 1, 0, nullptr, nullptr, OCI_DEFAULT), err, stmt);
    f.HandleFree(stmt, OCI_HTYPE_STMT);
    f.HandleFree(err, OCI_HTYPE_ERROR);
}

// Runs the tools with a umask that lets every file be read by all, as a login shell's does.
class ToolSecrets : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_SERVER();
        ASSERT_TRUE(dir.isValid());
        // Under 022 a file created with the usual 0666 ends as 0644, so a mode of 0600 has to come
        // from the tool itself. Child processes inherit the mask, which is how it reaches the
        // tools.
        old = ::umask(022);
    }
    void TearDown() override { ::umask(old); }
    QString file(const char* name) const { return dir.filePath(QLatin1String(name)); }
    QTemporaryDir dir;
    mode_t old = 0;
};

} // namespace

// A full export's dump (which holds the users' stored passwords) and log, an import's log and
// index file, a data-pump export's dump and log, and the report of the trace formatter.
TEST_F(ToolSecrets, DumpsLogsAndReportsAreTheOwnersAlone)
{
    auto db = openSession(QStringLiteral("TS_FILES"));
    // The data-pump export names a directory object instead of a path; this one leads to the
    // temporary folder, where file() finds pump.dmp and pump.log.
    exec(db.get(), QStringLiteral("CREATE OR REPLACE DIRECTORY TS_DIR AS '%1'").arg(dir.path()));
    db->Commit();
    struct Run {
        const char* tool;
        QStringList arguments;
    };
    const QString dba = QStringLiteral("system/manager");
    // The order matters: imp reads the full.dmp that exp has just written.
    const Run runs[] = {
        {"exp",
         {dba, QStringLiteral("FULL=Y"), QStringLiteral("FILE=") + file("full.dmp"),
          QStringLiteral("LOG=") + file("exp.log")}},
        {"imp",
         {dba, QStringLiteral("FULL=Y"), QStringLiteral("FILE=") + file("full.dmp"),
          QStringLiteral("INDEXFILE=") + file("index.sql"), QStringLiteral("LOG=") + file("imp.log")}},
        {"expdp",
         {dba, QStringLiteral("SCHEMAS=ZELVAR"), QStringLiteral("DIRECTORY=TS_DIR"),
          QStringLiteral("DUMPFILE=pump.dmp"), QStringLiteral("LOGFILE=pump.log")}},
    };
    for (const Run& r : runs) {
        const ToolResult result = runTool(QString::fromLatin1(r.tool), r.arguments);
        EXPECT_EQ(result.exitCode, 0) << r.tool << result.output.toStdString();
    }
    // One session prepares several later checks: it writes spool.lst, creates the table the loader
    // fills, and traces two password changes. Each change has a comment in place of a blank, once
    // before BY and once after it, so the password must be hidden even where no plain "IDENTIFIED
    // BY" and blank precede it.
    const ClientToolResult sqlplus =
        runClientTool(QStringLiteral("sqlplus"), {QStringLiteral("-S"), QStringLiteral("system/manager")},
                      QByteArray("SPOOL ") + file("spool.lst").toUtf8() +
                          QByteArray("\nSELECT 1 FROM DUAL;\nSPOOL OFF\n"
                                     "CREATE TABLE TS_LDB (ID NUMBER);\n"
                                     "ALTER SESSION SET SQL_TRACE = TRUE;\n"
                                     "ALTER USER ZELVAR IDENTIFIED/**/BY zelvar;\n"
                                     "ALTER USER ZELVAR IDENTIFIED BY/**/\"zelvar\";\n"
                                     "ALTER SESSION SET SQL_TRACE = FALSE;\nEXIT\n"));
    QString trace;
    for (QDirIterator files(clientToolDataFolder(), {QStringLiteral("*.trc")}, QDir::Files,
                            QDirIterator::Subdirectories);
         files.hasNext();) {
        const QString f = files.next();
        // The trace is found by its content, as the test does not know its name; the unusual
        // spelling marks the session above.
        if (readTextFile(f).contains(QStringLiteral("IDENTIFIED/**/BY"))) trace = f;
    }
    ASSERT_FALSE(trace.isEmpty()) << sqlplus.output.toStdString();
    const ClientToolResult tkprof = runClientTool(QStringLiteral("tkprof"), {trace, file("report.prf")});
    EXPECT_EQ(tkprof.exitCode, 0) << tkprof.output.toStdString();
    const QString report = readTextFile(file("report.prf"));
    EXPECT_TRUE(report.contains(QStringLiteral("IDENTIFIED/**/BY ********"))) << report.toStdString();
    EXPECT_FALSE(report.contains(QStringLiteral("zelvar;"))) << report.toStdString();
    EXPECT_FALSE(report.contains(QStringLiteral("\"zelvar\""))) << report.toStdString();

    // the loader's log and bad file
    writeFileOrFail(file("ldb.ctl"),
                    QByteArray("LOAD DATA\nAPPEND INTO TABLE TS_LDB\nFIELDS TERMINATED BY ','\n(ID)\n"));
    // The first row loads; "x" is no number for ID, so it is rejected and ldb.bad gets written.
    // That is why the loader is expected to end with 2, its warning code, and not 0.
    writeFileOrFail(file("ldb.dat"), QByteArray("1\nx\n"));
    const ClientToolResult sqlldr =
        runClientTool(QStringLiteral("sqlldr"),
                      {QStringLiteral("USERID=system/manager"), QStringLiteral("CONTROL=") + file("ldb.ctl"),
                       QStringLiteral("DATA=") + file("ldb.dat"), QStringLiteral("LOG=") + file("ldb.log"),
                       QStringLiteral("BAD=") + file("ldb.bad")});
    EXPECT_EQ(sqlldr.exitCode, 2) << sqlldr.output.toStdString();

    // A file that was never written gives -1 from modeOf, so this loop also proves that each one
    // exists.
    for (const char* name : {"full.dmp", "exp.log", "index.sql", "imp.log", "pump.dmp", "pump.log",
                             "report.prf", "spool.lst", "ldb.log", "ldb.bad"})
        EXPECT_EQ(modeOf(file(name)), 0600) << name;
}

// A dump whose table lists 100,000 columns: refused before anything is sized by it, without
// taking the memory such arrays would need.
TEST_F(ToolSecrets, ImportRefusesMoreColumnsThanATableHas)
{
    auto db = openSession(QStringLiteral("TS_COLS"));
    freshUser(db.get(), QStringLiteral("ZCOLS"));
    exec(db.get(), QStringLiteral("CREATE TABLE ZCOLS.T (ID NUMBER)"));
    exec(db.get(), QStringLiteral("INSERT INTO ZCOLS.T VALUES (1)"));
    // The export runs in a session of its own and sees only committed rows.
    db->Commit();
    const QString dump = file("cols.dmp");
    ASSERT_EQ(
        runTool(QStringLiteral("exp"), {QStringLiteral("zcols/pw"), QStringLiteral("FILE=") + dump}).exitCode,
        0);
    QFile f(dump);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray bytes = f.readAll();
    f.close();
    // The searched text is nine bytes long, newline and blank included, so at + 9 is where the
    // column list starts and end is the newline that closes it.
    const qsizetype at = bytes.indexOf("\nCOLUMNS ");
    ASSERT_GE(at, 0);
    const qsizetype end = bytes.indexOf('\n', at + 1);
    const QByteArray kind = bytes.mid(at + 9, 1);
    // Repeats the list's first character 100,000 times in place of the old list; the closing
    // newline stays, so the following lines of the dump are unchanged.
    bytes.replace(at + 9, end - at - 9, kind.repeated(100000));
    writeFileOrFail(dump, bytes);
    // With the table gone, imp cannot stop on an existing table instead of on the damaged list.
    exec(db.get(), QStringLiteral("DROP TABLE ZCOLS.T"));
    const ToolResult r =
        runTool(QStringLiteral("imp"), {QStringLiteral("zcols/pw"), QStringLiteral("FILE=") + dump});
    EXPECT_EQ(r.exitCode, 1) << r.output.toStdString();
    EXPECT_TRUE(r.output.contains(QStringLiteral("IMP-00009: export file damaged: a table of more than 1000 "
                                                 "columns")))
        << r.output.toStdString();
    EXPECT_TRUE(r.output.contains(QStringLiteral("IMP-00000: Import terminated unsuccessfully")));
}

// 999 one-byte BLOB values and one of 8 MB in one table: imp sizes each array by the values it
// holds (the long one alone), never the widest value times the batch's rows (8 GB), and so
// imports within 3 GB of address space.
TEST_F(ToolSecrets, ImportSizesItsArraysByTheValues)
{
#ifdef ZELVAR_SANITIZE_BUILD
    GTEST_SKIP() << "the sanitizers' runtime reserves more address space than the limit";
#endif
    auto db = openSession(QStringLiteral("TS_WIDE"));
    freshUser(db.get(), QStringLiteral("ZWIDE"));
    exec(db.get(), QStringLiteral("CREATE TABLE ZWIDE.T (ID NUMBER, B BLOB)"));
    exec(db.get(), QStringLiteral("INSERT INTO ZWIDE.T VALUES (1, HEXTORAW('41'))"));
    // Each pass copies up to n rows, so the count doubles from 1 to 512, and the last pass adds
    // min(512, 487) = 487 to reach 999. Adding the highest ID so far keeps the new IDs distinct.
    for (int n = 1; n < 999; n *= 2)
        exec(db.get(), QStringLiteral("INSERT INTO ZWIDE.T SELECT ID + (SELECT MAX(ID) FROM ZWIDE.T), B FROM "
                                      "ZWIDE.T WHERE ROWNUM <= %1")
                           .arg(std::min(n, 999 - n)));
    ASSERT_EQ(firstRow(db.get(), QStringLiteral("SELECT COUNT(*) FROM ZWIDE.T")), QStringLiteral("999"));
    const QByteArray wide(8 << 20, 'w');
    insertBytes(db.get(), QStringLiteral("INSERT INTO ZWIDE.T VALUES (1000, :1)"), wide);
    db->Commit();
    const QString dump = file("wide.dmp");
    ASSERT_EQ(
        runTool(QStringLiteral("exp"), {QStringLiteral("zwide/pw"), QStringLiteral("FILE=") + dump}).exitCode,
        0);
    exec(db.get(), QStringLiteral("DROP TABLE ZWIDE.T"));
    db->Commit();

    // The process is started here and not through runTool because it needs a memory limit; the
    // environment and merged output are set up the same way.
    preparePackEnvironment();
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("NLS_LANG"), QStringLiteral("JAPANESE_JAPAN.AL32UTF8"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    // The shell counts the limit in KiB, so 3,000,000 is about 3 GB, and it binds this child
    // alone, not the test program with its embedded server. The words after the script become $0,
    // the path of imp, and $@, its arguments. Because exec replaces the shell, the exit status
    // read below is that of imp.
    p.start(QStringLiteral("/bin/sh"),
            {QStringLiteral("-c"), QStringLiteral("ulimit -v 3000000; exec \"$0\" \"$@\""),
             toolPath(QStringLiteral("imp")), QStringLiteral("zwide/pw"), QStringLiteral("FILE=") + dump});
    // Closes standard input, so a prompt would meet end of file and not wait for an answer.
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished(300000));
    const QString output = QString::fromUtf8(p.readAll());
    // A process killed by a signal, as an abort after a failed allocation would be, shows here;
    // its exit code alone would not be meaningful.
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(p.exitCode(), 0) << output.toStdString();
    // Expects "1000 8389607": 999 one-byte values plus 8,388,608 bytes. The count shows that no
    // row was lost, the sum that the long value came back at full length.
    EXPECT_EQ(firstRow(db.get(), QStringLiteral("SELECT COUNT(*) || ' ' || SUM(DBMS_LOB.GETLENGTH(B)) FROM "
                                                "ZWIDE.T")),
              QStringLiteral("1000 %1").arg(999 + (8 << 20)));
}
