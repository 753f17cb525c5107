// The data-pump export and import run as processes against the test program's database.
#include "ToolRun.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zelvar::test;

namespace {

// Most runs log on with this DBA account, and its user name shows up in the expected job names as
// "SYSTEM". The password word is what the log tests search for and must not find, so a change here
// has to reach those searches as well, and the parameter file of the log test, which spells the
// logon out itself.
const QString kDba = QStringLiteral("system/manager");

} // namespace

// One dump of ZELVAR feeds the whole test: it is imported into the empty user ZDP, compared with
// its source, and then used three more times on a single table. The steps build on each other, so
// the export and the first import use ASSERT and end the test when they fail, while the
// comparisons use EXPECT and go on.
TEST(DataPumpTools, SchemaMovesToANewUserAndExistingTablesFollowTheAction)
{
    REQUIRE_SERVER();
    QTemporaryDir dir;
    auto db = openSession(QStringLiteral("DP_REMAP"));
    // The directory object maps a name in the database to this test's temporary folder, so what
    // the tool writes through DP_TEST_DIR can be read with dir.filePath. OR REPLACE matters when
    // the name is already there, since it would point to another folder.
    exec(db.get(), QStringLiteral("CREATE OR REPLACE DIRECTORY DP_TEST_DIR AS '%1'").arg(dir.path()));
    freshUser(db.get(), QStringLiteral("ZDP"));

    ToolResult r = runTool(QStringLiteral("expdp"),
                           {kDba, QStringLiteral("SCHEMAS=ZELVAR"), QStringLiteral("DIRECTORY=DP_TEST_DIR"),
                            QStringLiteral("DUMPFILE=zelvar.dmp"), QStringLiteral("LOGFILE=zelvar_exp.log")});
    ASSERT_EQ(r.exitCode, 0) << r.output.toStdString();
    const QString expLog = readText(dir.filePath(QStringLiteral("zelvar_exp.log")));
    // The pattern leaves the space between the table name and the row count open, so the size and
    // padding printed there do not matter. A dot does not match a line break, which keeps the name
    // and "14 rows" on one line of the log.
    EXPECT_TRUE(
        expLog.contains(QRegularExpression(QStringLiteral("\\. \\. exported \"ZELVAR\".\"EMP\" .* 14 rows"))))
        << expLog.toStdString();
    EXPECT_TRUE(
        expLog.contains(QStringLiteral("Job \"SYSTEM\".\"SYS_EXPORT_SCHEMA_01\" successfully completed")))
        << expLog.toStdString();
    // The logon was given on the command line as system/manager; its password must not reach a log
    // that others can read through the directory object.
    EXPECT_FALSE(expLog.contains(QStringLiteral("manager")));

    // No SCHEMAS or TABLES is given, so the import takes the whole dump. REMAP_SCHEMA reads source
    // first, then target.
    r = runTool(QStringLiteral("impdp"),
                {kDba, QStringLiteral("DIRECTORY=DP_TEST_DIR"), QStringLiteral("DUMPFILE=zelvar.dmp"),
                 QStringLiteral("REMAP_SCHEMA=ZELVAR:ZDP"), QStringLiteral("NOLOGFILE=Y")});
    // ZDP was made beforehand, yet the code is 0: a target user that exists already does not count
    // as an error in a remapped schema import.
    ASSERT_EQ(r.exitCode, 0) << r.output.toStdString();
    // The table list comes from the source schema, so a table the import left out is still asked
    // for in ZDP. Rows have no fixed order in a table, hence the sort on the first two columns; a
    // table with a single column would make ORDER BY 2 an error.
    for (const QString& t :
         fetchTexts(db.get(), QStringLiteral("SELECT TABLE_NAME FROM ALL_TABLES WHERE OWNER = 'ZELVAR'")))
        EXPECT_EQ(fetchBytes(db.get(), QStringLiteral("SELECT * FROM ZELVAR.%1 ORDER BY 1, 2").arg(t)),
                  fetchBytes(db.get(), QStringLiteral("SELECT * FROM ZDP.%1 ORDER BY 1, 2").arg(t)))
            << t.toStdString();
    // The loop above saw tables only. This count also takes in indexes, views, sequences and
    // stored code, though it compares their number and not their names.
    EXPECT_EQ(firstRow(db.get(), QStringLiteral("SELECT COUNT(*) FROM ALL_OBJECTS WHERE OWNER = 'ZDP'")),
              firstRow(db.get(), QStringLiteral("SELECT COUNT(*) FROM ALL_OBJECTS WHERE OWNER = 'ZELVAR'")));
    // Views and stored code created before the things they refer to can be left INVALID, so the
    // right count of objects alone would not show a bad import.
    EXPECT_EQ(
        firstRow(db.get(), QStringLiteral(
                               "SELECT COUNT(*) FROM ALL_OBJECTS WHERE OWNER = 'ZDP' AND STATUS <> 'VALID'")),
        QStringLiteral("0"));

    // The tables exist now: each action of TABLE_EXISTS_ACTION on one table.
    exec(db.get(), QStringLiteral("DELETE FROM ZDP.ORDER_ITEMS WHERE LINE_NO > 1"));
    // The tool works in a session of its own and sees the deleted rows as gone only after this
    // commit. An open transaction would also keep its locks on ORDER_ITEMS, in the way of the
    // TRUNCATE and REPLACE cases.
    db->Commit();
    // One value of TABLE_EXISTS_ACTION with the outcome expected of it. Exit code 5 stands for a
    // job that ran to its end but reported errors, as opposed to 1 for a job that was refused.
    struct Case {
        const char* action;
        const char* message;
        bool whole; // ZDP.ORDER_ITEMS holds all its rows afterwards
        int exitCode;
    };
    // The order counts. SKIP comes first because it needs the table with its missing rows;
    // TRUNCATE then fills it again. REPLACE starts from a full table, so an import that merely
    // added rows would give twice the count and fail the comparison.
    const Case cases[] = {
        {"SKIP",
         "ORA-39151: Table \"ZDP\".\"ORDER_ITEMS\" exists. All dependent metadata and data will be skipped",
         false, 5},
        {"TRUNCATE", "Table \"ZDP\".\"ORDER_ITEMS\" exists and has been truncated.", true, 0},
        {"REPLACE", "imported \"ZDP\".\"ORDER_ITEMS\"", true, 0},
    };
    for (const Case& c : cases) {
        // TABLES names the table by its owner in the dump, ZELVAR, while the messages name it by
        // its owner after the remap, ZDP.
        r = runTool(QStringLiteral("impdp"),
                    {kDba, QStringLiteral("DIRECTORY=DP_TEST_DIR"), QStringLiteral("DUMPFILE=zelvar.dmp"),
                     QStringLiteral("REMAP_SCHEMA=ZELVAR:ZDP"), QStringLiteral("TABLES=ZELVAR.ORDER_ITEMS"),
                     QStringLiteral("TABLE_EXISTS_ACTION=") + QLatin1String(c.action),
                     QStringLiteral("NOLOGFILE=Y")});
        EXPECT_EQ(r.exitCode, c.exitCode) << c.action << r.output.toStdString();
        EXPECT_TRUE(r.output.contains(QString::fromLatin1(c.message))) << c.action << r.output.toStdString();
        // Whether the two counts are equal is itself the value compared with c.whole. For SKIP
        // they have to differ: rows with LINE_NO above 1 are still missing, and a SKIP that loaded
        // them anyway would fail here.
        EXPECT_EQ(firstRow(db.get(), QStringLiteral("SELECT COUNT(*) FROM ZDP.ORDER_ITEMS")) ==
                      firstRow(db.get(), QStringLiteral("SELECT COUNT(*) FROM ZELVAR.ORDER_ITEMS")),
                  c.whole)
            << c.action;
    }
    // This looks at the state the last case, REPLACE, left behind. The two columns are joined into
    // one text, 'ENABLED' and 'VALIDATED' giving 'ENABLEDVALIDATED', so a constraint that is
    // missing, disabled or enabled without checking the existing rows fails alike.
    EXPECT_EQ(
        firstRow(db.get(),
                 QStringLiteral("SELECT STATUS || VALIDATED FROM ALL_CONSTRAINTS WHERE OWNER = 'ZDP' AND "
                                "CONSTRAINT_NAME = 'FK_ITEMS_ORDER'")),
        QStringLiteral("ENABLEDVALIDATED"));
}

// The test first collects refusals while ZELVAR has no right on the directory, checks that they
// left no file, and only then grants the right and exports. The grant must stay after the
// refusals, or the first case would succeed.
TEST(DataPumpTools, FilesStayInADirectoryTheUserMayUse)
{
    REQUIRE_SERVER();
    QTemporaryDir dir;
    auto db = openSession(QStringLiteral("DP_DIRS"));
    exec(db.get(), QStringLiteral("CREATE OR REPLACE DIRECTORY DP_PRIVATE_DIR AS '%1'").arg(dir.path()));
    const QString app = QStringLiteral("zelvar/zelvar");
    struct Case {
        QStringList arguments;
        const char* message;
    };
    // The first and last cases expect the same error, so a user without a grant cannot tell a
    // directory he may not use from one that does not exist. The second names its directory inside
    // DUMPFILE, in the form DIRECTORY:file, and tries to climb out of it with "../". The third
    // fails on the parameter name, before the logon's rights or the folder matter.
    const Case cases[] = {
        {{app, QStringLiteral("DIRECTORY=DP_PRIVATE_DIR"), QStringLiteral("NOLOGFILE=Y")},
         "ORA-39087: directory name DP_PRIVATE_DIR is invalid"},
        {{kDba, QStringLiteral("DUMPFILE=DP_PRIVATE_DIR:../x.dmp"), QStringLiteral("NOLOGFILE=Y")},
         "ORA-39088: file name cannot contain a path specification"},
        {{kDba, QStringLiteral("DIRECTORY=DP_PRIVATE_DIR"), QStringLiteral("COLOUR=RED")},
         "LRM-00101: unknown parameter name 'COLOUR'"},
        {{kDba, QStringLiteral("DIRECTORY=NO_SUCH_DIR"), QStringLiteral("NOLOGFILE=Y")},
         "ORA-39087: directory name NO_SUCH_DIR is invalid"},
    };
    for (const Case& c : cases) {
        const ToolResult r = runTool(QStringLiteral("expdp"), c.arguments);
        // Code 1, not 5: the job never started.
        EXPECT_EQ(r.exitCode, 1) << c.message << r.output.toStdString();
        EXPECT_TRUE(r.output.contains(QString::fromLatin1(c.message))) << c.message << r.output.toStdString();
    }
    // This has to run before the export below puts files in the folder. The COLOUR case has no
    // NOLOGFILE, so a log opened before the parameters were checked would show up here too.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());

    // Granted the directory, the user exports his own schema there, once.
    exec(db.get(), QStringLiteral("GRANT READ, WRITE ON DIRECTORY DP_PRIVATE_DIR TO ZELVAR"));
    // Neither DUMPFILE nor LOGFILE is given, so the default names expdat.dmp and export.log apply,
    // and DEPT without an owner is looked up in the schema of the user who logs on.
    const QStringList own = {app, QStringLiteral("DIRECTORY=DP_PRIVATE_DIR"), QStringLiteral("TABLES=DEPT")};
    ToolResult r = runTool(QStringLiteral("expdp"), own);
    EXPECT_EQ(r.exitCode, 0) << r.output.toStdString();
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("expdat.dmp"))));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("export.log"))));
    // The same arguments meet the dump of the first run. The export refuses to overwrite it, which
    // is why other tests here give each export a dump name of its own.
    r = runTool(QStringLiteral("expdp"), own);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.output.contains(QStringLiteral("ORA-27038: created file already exists")))
        << r.output.toStdString();
    // Another user's schema needs the export privilege.
    r = runTool(QStringLiteral("expdp"),
                {app, QStringLiteral("DIRECTORY=DP_PRIVATE_DIR"), QStringLiteral("SCHEMAS=SYSTEM"),
                 QStringLiteral("DUMPFILE=other.dmp"), QStringLiteral("NOLOGFILE=Y")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.output.contains(QStringLiteral("ORA-31631: privileges are required")))
        << r.output.toStdString();
    // The data-pump import refuses a classic dump.
    const QString classic = dir.filePath(QStringLiteral("classic.dmp"));
    // The classic export takes a path of the file system, the data-pump import a directory object
    // and a bare file name. Writing into the folder of DP_PRIVATE_DIR lets both reach the same
    // file.
    ASSERT_EQ(runTool(QStringLiteral("exp"),
                      {app, QStringLiteral("TABLES=DEPT"), QStringLiteral("FILE=") + classic})
                  .exitCode,
              0);
    // ZELVAR may read the directory by now and the file exists, so what is left to refuse is the
    // format of the dump.
    r = runTool(QStringLiteral("impdp"),
                {app, QStringLiteral("DIRECTORY=DP_PRIVATE_DIR"), QStringLiteral("DUMPFILE=classic.dmp"),
                 QStringLiteral("NOLOGFILE=Y")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.output.contains(QStringLiteral("ORA-39143"))) << r.output.toStdString();
}

// A full data-pump export takes the users and roles too: a full import makes a dropped user
// again (with its password) before its objects, reports what is there already as errors, and
// is refused to a user who may not import the whole database.
TEST(DataPumpTools, FullImportMakesADroppedUserAgain)
{
    REQUIRE_SERVER();
    QTemporaryDir dir;
    auto db = openSession(QStringLiteral("DP_FULL"));
    exec(db.get(), QStringLiteral("CREATE OR REPLACE DIRECTORY DP_FULL_DIR AS '%1'").arg(dir.path()));
    // ZELVAR gets the directory so that its import further down is turned away for the missing
    // import privilege and not for the directory.
    exec(db.get(), QStringLiteral("GRANT READ, WRITE ON DIRECTORY DP_FULL_DIR TO ZELVAR"));
    // The role may not exist yet, so this drop is allowed to fail. One left in the database would
    // make the CREATE ROLE below fail.
    execQuietly(db.get(), QStringLiteral("DROP ROLE ZDPF_ROLE"));
    freshUser(db.get(), QStringLiteral("ZDPF"));
    exec(db.get(), QStringLiteral("CREATE ROLE ZDPF_ROLE"));
    exec(db.get(), QStringLiteral("GRANT ZDPF_ROLE TO ZDPF"));
    // In Oracle a CREATE TABLE commits, the rows it selects included, so no Commit is needed
    // before the tool opens its own session. The rows copied from DEPT are the four counted at the
    // end.
    exec(db.get(), QStringLiteral("CREATE TABLE ZDPF.T AS SELECT * FROM ZELVAR.DEPT"));
    ToolResult r = runTool(QStringLiteral("expdp"),
                           {kDba, QStringLiteral("FULL=Y"), QStringLiteral("DIRECTORY=DP_FULL_DIR"),
                            QStringLiteral("DUMPFILE=full.dmp"), QStringLiteral("NOLOGFILE=Y")});
    ASSERT_EQ(r.exitCode, 0) << r.output.toStdString();
    EXPECT_TRUE(r.output.contains(QStringLiteral("Processing object type DATABASE_EXPORT/USER")))
        << r.output.toStdString();

    // The refused import runs while ZDPF and its role are still there; the real one follows only
    // after both are dropped.
    r = runTool(QStringLiteral("impdp"),
                {QStringLiteral("zelvar/zelvar"), QStringLiteral("FULL=Y"),
                 QStringLiteral("DIRECTORY=DP_FULL_DIR"), QStringLiteral("DUMPFILE=full.dmp"),
                 QStringLiteral("NOLOGFILE=Y")});
    EXPECT_EQ(r.exitCode, 1) << r.output.toStdString();
    EXPECT_TRUE(r.output.contains(QStringLiteral("ORA-31631: privileges are required")))
        << r.output.toStdString();

    // The role is dropped along with the user, so the import has to make both again and also
    // repeat the grant that ties them together.
    exec(db.get(), QStringLiteral("DROP USER ZDPF CASCADE"));
    exec(db.get(), QStringLiteral("DROP ROLE ZDPF_ROLE"));
    r = runTool(QStringLiteral("impdp"),
                {kDba, QStringLiteral("FULL=Y"), QStringLiteral("DIRECTORY=DP_FULL_DIR"),
                 QStringLiteral("DUMPFILE=full.dmp"), QStringLiteral("NOLOGFILE=Y")});
    // A full dump holds every user, and most of them were not dropped. Each such user is reported
    // as existing and the job carries on, which ends in 5 and not in 0 or 1.
    EXPECT_EQ(r.exitCode, 5) << r.output.toStdString();
    EXPECT_TRUE(r.output.contains(QStringLiteral("ORA-31684: Object type USER:\"ZELVAR\" already exists")))
        << r.output.toStdString();
    // ORA-39083 reports an object that could not be created. Objects found in place are expected
    // here, but failed ones are not, for example a table whose user had not been made yet.
    EXPECT_FALSE(r.output.contains(QStringLiteral("ORA-39083"))) << r.output.toStdString();
    // Logging on with the password from before the drop shows that it travelled in the dump. T has
    // no owner in the query, so it is found in the schema of ZDPF itself.
    auto back = openSession(QStringLiteral("DP_FULL_BACK"), {QStringLiteral("ZDPF"), QStringLiteral("pw")});
    EXPECT_EQ(firstRow(back.get(), QStringLiteral("SELECT COUNT(*) FROM T")), QStringLiteral("4"));
    // SESSION_ROLES lists the roles active in the session that asks, so this must go through the
    // ZDPF session; from the DBA's it would say nothing about the restored grant.
    EXPECT_EQ(
        firstRow(back.get(), QStringLiteral("SELECT COUNT(*) FROM SESSION_ROLES WHERE ROLE = 'ZDPF_ROLE'")),
        QStringLiteral("1"));
}

// Every schema of a dump brings its own user back, not only the first one read.
TEST(DataPumpTools, ImportMakesEachDroppedUserOfTheDumpAgain)
{
    REQUIRE_SERVER();
    QTemporaryDir dir;
    auto db = openSession(QStringLiteral("DP_USERS"));
    exec(db.get(), QStringLiteral("CREATE OR REPLACE DIRECTORY DP_USERS_DIR AS '%1'").arg(dir.path()));
    // Both users get a table of the same name, so each one's rows have to be brought back into the
    // right schema.
    for (const QString& user : {QStringLiteral("ZDW1"), QStringLiteral("ZDW2")}) {
        freshUser(db.get(), user);
        exec(db.get(), QStringLiteral("CREATE TABLE %1.T (ID NUMBER)").arg(user));
        exec(db.get(), QStringLiteral("INSERT INTO %1.T VALUES (1)").arg(user));
    }
    db->Commit();
    ToolResult r = runTool(QStringLiteral("expdp"),
                           {kDba, QStringLiteral("SCHEMAS=ZDW1,ZDW2"), QStringLiteral("DIRECTORY=DP_USERS_DIR"),
                            QStringLiteral("DUMPFILE=zdw.dmp"), QStringLiteral("NOLOGFILE=Y")});
    ASSERT_EQ(r.exitCode, 0) << r.output.toStdString();
    // Both users are gone before the import, which is why it can end with 0: nothing in the dump
    // is there already.
    exec(db.get(), QStringLiteral("DROP USER ZDW1 CASCADE"));
    exec(db.get(), QStringLiteral("DROP USER ZDW2 CASCADE"));
    // The dump's own list of schemas decides what is imported; neither SCHEMAS nor REMAP_SCHEMA
    // helps the tool find the users.
    r = runTool(QStringLiteral("impdp"), {kDba, QStringLiteral("DIRECTORY=DP_USERS_DIR"),
                                          QStringLiteral("DUMPFILE=zdw.dmp"), QStringLiteral("NOLOGFILE=Y")});
    EXPECT_EQ(r.exitCode, 0) << r.output.toStdString();
    for (const QString& user : {QStringLiteral("ZDW1"), QStringLiteral("ZDW2")})
        EXPECT_EQ(firstRow(db.get(), QStringLiteral("SELECT COUNT(*) FROM %1.T").arg(user)), QStringLiteral("1"))
            << r.output.toStdString();
}

// A schema export by a DBA carries the schema's user: an import into the dropped schema, or
// remapped to a user that does not exist, makes the user again (with its password, quota and
// grants) before its objects.
TEST(DataPumpTools, SchemaImportMakesADroppedUserAgain)
{
    REQUIRE_SERVER();
    QTemporaryDir dir;
    auto db = openSession(QStringLiteral("DP_USER"));
    exec(db.get(), QStringLiteral("CREATE OR REPLACE DIRECTORY DP_USER_DIR AS '%1'").arg(dir.path()));
    freshUser(db.get(), QStringLiteral("ZDU"));
    // ZDU2 is only dropped and not made again, since the remapped import has to create it. It is
    // there if the test ran on this database before.
    execQuietly(db.get(), QStringLiteral("DROP USER ZDU2 CASCADE"));
    // A direct system privilege, looked up in DBA_SYS_PRIVS after each import.
    exec(db.get(), QStringLiteral("GRANT CREATE VIEW TO ZDU"));
    exec(db.get(), QStringLiteral("CREATE TABLE ZDU.T (ID NUMBER)"));
    exec(db.get(), QStringLiteral("INSERT INTO ZDU.T VALUES (7)"));
    db->Commit();
    {
        // The owner's session lives in this block alone. Oracle refuses to drop a user who is
        // connected, so it has to end before the DROP USER below.
        auto own =
            openSession(QStringLiteral("DP_USER_OWNER"), {QStringLiteral("ZDU"), QStringLiteral("pw")});
        // A package, its body and a standalone function give the dump three kinds of stored code,
        // which the end of the test tells apart by their messages.
        exec(own.get(), QStringLiteral("CREATE PACKAGE PK AS FUNCTION F RETURN NUMBER; END;"));
        exec(own.get(),
             QStringLiteral(
                 "CREATE PACKAGE BODY PK AS FUNCTION F RETURN NUMBER IS BEGIN RETURN 1; END; END;"));
        exec(own.get(), QStringLiteral("CREATE FUNCTION G RETURN NUMBER IS BEGIN RETURN 2; END;"));
    }
    ToolResult r = runTool(QStringLiteral("expdp"),
                           {kDba, QStringLiteral("SCHEMAS=ZDU"), QStringLiteral("DIRECTORY=DP_USER_DIR"),
                            QStringLiteral("DUMPFILE=zdu.dmp"), QStringLiteral("NOLOGFILE=Y")});
    ASSERT_EQ(r.exitCode, 0) << r.output.toStdString();
    exec(db.get(), QStringLiteral("DROP USER ZDU CASCADE"));
    // Both passes read the same dump. The first brings ZDU back under its own name and the second
    // makes ZDU2 from it. ZDU stays in the database after the loop, and the last import of this
    // test depends on that.
    for (const char* remap : {"", "REMAP_SCHEMA=ZDU:ZDU2"}) {
        SCOPED_TRACE(remap);
        QStringList arguments{kDba, QStringLiteral("DIRECTORY=DP_USER_DIR"),
                              QStringLiteral("DUMPFILE=zdu.dmp"), QStringLiteral("NOLOGFILE=Y")};
        if (*remap) arguments << QString::fromLatin1(remap);
        r = runTool(QStringLiteral("impdp"), arguments);
        EXPECT_EQ(r.exitCode, 0) << r.output.toStdString();
        // ORA-01435 says that a user does not exist. It would appear if the import turned to the
        // schema before it had made the user.
        EXPECT_FALSE(r.output.contains(QStringLiteral("ORA-01435"))) << r.output.toStdString();
        const QString user = *remap ? QStringLiteral("ZDU2") : QStringLiteral("ZDU");
        EXPECT_EQ(firstRow(db.get(), QStringLiteral("SELECT ID FROM %1.T").arg(user)), QStringLiteral("7"));
        // The view lists privileges granted directly to the user, so under the remap the grant
        // must have gone to ZDU2 and not to the name in the dump.
        EXPECT_EQ(
            firstRow(db.get(), QStringLiteral("SELECT COUNT(*) FROM DBA_SYS_PRIVS WHERE GRANTEE = '%1' AND "
                                              "PRIVILEGE = 'CREATE VIEW'")
                                   .arg(user)),
            QStringLiteral("1"));
        // the old password logs on
        auto own = openSession(QStringLiteral("DP_USER_") + user, {user, QStringLiteral("pw")});
        EXPECT_EQ(firstRow(own.get(), QStringLiteral("SELECT COUNT(*) FROM T")), QStringLiteral("1"));
    }
    // into the schema that is there now: each piece of code named by its own kind
    r = runTool(QStringLiteral("impdp"), {kDba, QStringLiteral("DIRECTORY=DP_USER_DIR"),
                                          QStringLiteral("DUMPFILE=zdu.dmp"), QStringLiteral("NOLOGFILE=Y")});
    // The body of a package is written PACKAGE_BODY with an underscore here, unlike the 'PACKAGE
    // BODY' of the catalog views. Reporting it as a plain PACKAGE would repeat the first message
    // and leave the second one missing.
    for (const char* object :
         {"PACKAGE:\"ZDU\".\"PK\"", "PACKAGE_BODY:\"ZDU\".\"PK\"", "FUNCTION:\"ZDU\".\"G\""})
        EXPECT_TRUE(r.output.contains(
            QStringLiteral("ORA-31684: Object type %1 already exists").arg(QLatin1String(object))))
            << object << r.output.toStdString();
}

// The log file starts with the tool's banner, and a job started with a parameter file (the
// wizards' own, removed after the run) shows its parameters, not the file's name.
TEST(DataPumpTools, TheLogHasTheBannerAndTheParameters)
{
    REQUIRE_SERVER();
    QTemporaryDir dir;
    auto db = openSession(QStringLiteral("DP_LOG"));
    exec(db.get(), QStringLiteral("CREATE OR REPLACE DIRECTORY DP_LOG_DIR AS '%1'").arg(dir.path()));
    const QString par = dir.filePath(QStringLiteral("job.par"));
    {
        // The block closes the file, and so writes out its buffer, before the tool opens it.
        QFile f(par);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The two adjacent literals join into USERID=system/manager. The file holds one parameter
        // per line, the logon among them, so the command line needs nothing but PARFILE.
        f.write("USERID=system/"
                "manager\nSCHEMAS=ZELVAR\nDIRECTORY=DP_LOG_DIR\nDUMPFILE=log.dmp\nLOGFILE=log.log\n");
    }
    const ToolResult r = runTool(QStringLiteral("expdp"), {QStringLiteral("PARFILE=") + par});
    ASSERT_EQ(r.exitCode, 0) << r.output.toStdString();
    const QString log = readText(dir.filePath(QStringLiteral("log.log")));
    EXPECT_TRUE(log.startsWith(QStringLiteral("\nExport: Release "))) << log.toStdString();
    // indexOf gives -1 when the text is missing, and the ASSERT stops the test before such a
    // position is used to cut out the line.
    const qsizetype start = log.indexOf(QStringLiteral("Starting "));
    ASSERT_GE(start, 0) << log.toStdString();
    // The second argument is a length: a start at 100 and a line break at 180 give the 80
    // characters between them, without the break.
    const QString line = log.mid(start, log.indexOf(u'\n', start) - start);
    // The parameters stand on one line in the order of the file, and the password is replaced by
    // asterisks while the user name stays readable.
    EXPECT_TRUE(line.contains(QStringLiteral("USERID=system/******** SCHEMAS=ZELVAR DIRECTORY=DP_LOG_DIR")))
        << line.toStdString();
    EXPECT_FALSE(line.contains(QStringLiteral("job.par"))) << line.toStdString();
    // The search covers the whole log, since the password could also slip out in some line other
    // than the one with the parameters.
    EXPECT_FALSE(log.contains(QStringLiteral("manager"))) << log.toStdString();
}

// JOB_NAME names the job, "%U" in DUMPFILE is the set's first file (01), PARALLEL is taken
// (the job runs with one worker) and a bad PARALLEL is refused.
TEST(DataPumpTools, JobNameFileSetAndParallel)
{
    REQUIRE_SERVER();
    QTemporaryDir dir;
    auto db = openSession(QStringLiteral("DP_JOB"));
    exec(db.get(), QStringLiteral("CREATE OR REPLACE DIRECTORY DP_JOB_DIR AS '%1'").arg(dir.path()));
    freshUser(db.get(), QStringLiteral("ZDJ"));
    exec(db.get(), QStringLiteral("CREATE TABLE ZDJ.T (ID NUMBER)"));
    // The job name is given in small letters and reported in capitals, as Oracle does with names
    // that are not quoted.
    ToolResult r = runTool(QStringLiteral("expdp"),
                           {kDba, QStringLiteral("SCHEMAS=ZDJ"), QStringLiteral("DIRECTORY=DP_JOB_DIR"),
                            QStringLiteral("DUMPFILE=j%U.dmp"), QStringLiteral("JOB_NAME=nightly_zdj"),
                            QStringLiteral("PARALLEL=4"), QStringLiteral("NOLOGFILE=Y")});
    ASSERT_EQ(r.exitCode, 0) << r.output.toStdString();
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("j01.dmp"))));
    // The first check alone would pass if the export had also left a file with the unreplaced name
    // behind.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("j%U.dmp"))));
    EXPECT_TRUE(r.output.contains(QStringLiteral("Job \"SYSTEM\".\"NIGHTLY_ZDJ\" successfully completed")))
        << r.output.toStdString();
    freshUser(db.get(), QStringLiteral("ZDJ2"));
    // The import is given the same "%U" pattern, and has to work out j01.dmp from it again to find
    // the dump.
    r = runTool(QStringLiteral("impdp"),
                {kDba, QStringLiteral("DIRECTORY=DP_JOB_DIR"), QStringLiteral("DUMPFILE=j%U.dmp"),
                 QStringLiteral("REMAP_SCHEMA=ZDJ:ZDJ2"), QStringLiteral("NOLOGFILE=Y")});
    EXPECT_EQ(r.exitCode, 0) << r.output.toStdString();
    EXPECT_EQ(firstRow(db.get(), QStringLiteral("SELECT COUNT(*) FROM ALL_TABLES WHERE OWNER = 'ZDJ2'")),
              QStringLiteral("1"));
    // No DUMPFILE is given and this folder holds no file of the default name, so an existing dump
    // cannot be the cause of the refusal.
    r = runTool(QStringLiteral("expdp"),
                {kDba, QStringLiteral("SCHEMAS=ZDJ"), QStringLiteral("DIRECTORY=DP_JOB_DIR"),
                 QStringLiteral("PARALLEL=0"), QStringLiteral("NOLOGFILE=Y")});
    EXPECT_EQ(r.exitCode, 1) << r.output.toStdString();
}

// SQLFILE: the import writes the statements it would run to a file of a directory object and
// runs none of them; the schema stays as it was and no user is made.
TEST(DataPumpTools, SqlFileTakesTheStatementsAndNothingRuns)
{
    REQUIRE_SERVER();
    // The first folder holds the dumps, the second takes SQL files. The name readOnly refers to
    // the grant ZDS gets on DP_SQL_RO; the folder itself is writable, and DP_SQL_OUT leads to it
    // as well.
    QTemporaryDir dir, readOnly;
    auto db = openSession(QStringLiteral("DP_SQLFILE"));
    exec(db.get(), QStringLiteral("CREATE OR REPLACE DIRECTORY DP_SQL_DIR AS '%1'").arg(dir.path()));
    exec(db.get(), QStringLiteral("CREATE OR REPLACE DIRECTORY DP_SQL_RO AS '%1'").arg(readOnly.path()));
    freshUser(db.get(), QStringLiteral("ZDS"));
    // The last check on this name counts users and expects none, so a copy left in the database
    // would spoil it.
    execQuietly(db.get(), QStringLiteral("DROP USER ZDS_COPY CASCADE"));
    exec(db.get(), QStringLiteral("CREATE TABLE ZDS.T (ID NUMBER PRIMARY KEY, NAME VARCHAR2(20))"));
    exec(db.get(), QStringLiteral("CREATE TABLE ZDS.U (CODE VARCHAR2(5))"));
    exec(db.get(), QStringLiteral("INSERT INTO ZDS.T VALUES (1, 'one')"));
    exec(db.get(), QStringLiteral("CREATE PROCEDURE ZDS.P AS BEGIN NULL; END;"));
    db->Commit();
    ToolResult r = runTool(QStringLiteral("expdp"),
                           {kDba, QStringLiteral("SCHEMAS=ZDS"), QStringLiteral("DIRECTORY=DP_SQL_DIR"),
                            QStringLiteral("DUMPFILE=zds.dmp"), QStringLiteral("NOLOGFILE=Y")});
    ASSERT_EQ(r.exitCode, 0) << r.output.toStdString();
    // With T gone, an import that ran its statements would bring it back, and the query on
    // ALL_TABLES would see it. PURGE keeps the table out of the recycle bin. U stays, to show that
    // an existing table is no error when statements are only written.
    exec(db.get(), QStringLiteral("DROP TABLE ZDS.T PURGE"));

    // into the same schema, where T is gone: it stays gone
    r = runTool(QStringLiteral("impdp"),
                {kDba, QStringLiteral("DIRECTORY=DP_SQL_DIR"), QStringLiteral("DUMPFILE=zds.dmp"),
                 QStringLiteral("SQLFILE=zds.sql"), QStringLiteral("LOGFILE=zds_sql.log")});
    ASSERT_EQ(r.exitCode, 0) << r.output.toStdString();
    const QString log = readText(dir.filePath(QStringLiteral("zds_sql.log")));
    // The job name follows the kind of work: an import with SQLFILE is called SYS_SQL_FILE,
    // followed by the mode.
    EXPECT_TRUE(log.contains(QStringLiteral("Job \"SYSTEM\".\"SYS_SQL_FILE_SCHEMA_01\" successfully completed")))
        << log.toStdString();
    QString sql = readText(dir.filePath(QStringLiteral("zds.sql")));
    // The file switches the schema once, and the statements after it can then name their objects
    // without an owner.
    EXPECT_TRUE(sql.contains(QStringLiteral("ALTER SESSION SET CURRENT_SCHEMA = \"ZDS\";\n"))) << sql.toStdString();
    // The quotes around the name are optional in the pattern. "[^;]*" cannot cross a semicolon, so
    // the closing bracket and semicolon must belong to this very statement.
    EXPECT_TRUE(sql.contains(QRegularExpression(QStringLiteral("CREATE TABLE \"?T\"? \\([^;]*\\);\n"))))
        << sql.toStdString();
    EXPECT_TRUE(sql.contains(QRegularExpression(QStringLiteral("CREATE TABLE \"?U\"? \\("))))
        << sql.toStdString();
    // T had a row when it was exported, but the file takes definitions only.
    EXPECT_FALSE(sql.contains(QStringLiteral("INSERT"))) << sql.toStdString();
    // A PL/SQL body contains semicolons, so a script needs a slash on a line of its own to end it.
    // "[^/]*" stops at the first slash, which ties that line to this procedure.
    EXPECT_TRUE(sql.contains(QRegularExpression(QStringLiteral("CREATE PROCEDURE [^/]*END;\n/\n"))))
        << sql.toStdString();
    // The file shows the structure of a schema, so nobody but its owner may read or write it.
    EXPECT_FALSE(QFile::permissions(dir.filePath(QStringLiteral("zds.sql"))) &
                 (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther |
                  QFileDevice::WriteOther));
    EXPECT_EQ(firstRow(db.get(), QStringLiteral("SELECT COUNT(*) FROM ALL_TABLES WHERE OWNER = 'ZDS' AND "
                                                "TABLE_NAME = 'T'")),
              QStringLiteral("0"));

    // remapped to a user that does not exist, one table, the file in another directory object
    exec(db.get(), QStringLiteral("CREATE OR REPLACE DIRECTORY DP_SQL_OUT AS '%1'").arg(readOnly.path()));
    // A directory written before the file name in SQLFILE wins over DIRECTORY, which still says
    // where the dump is. TABLES keeps the owner from the dump, ZDS, in spite of the remap.
    r = runTool(QStringLiteral("impdp"),
                {kDba, QStringLiteral("DIRECTORY=DP_SQL_DIR"), QStringLiteral("DUMPFILE=zds.dmp"),
                 QStringLiteral("SQLFILE=DP_SQL_OUT:copy.sql"), QStringLiteral("REMAP_SCHEMA=ZDS:ZDS_COPY"),
                 QStringLiteral("TABLES=ZDS.U"), QStringLiteral("NOLOGFILE=Y")});
    ASSERT_EQ(r.exitCode, 0) << r.output.toStdString();
    // Naming a table turns the job from SCHEMA to TABLE mode, and its name changes with it.
    EXPECT_TRUE(r.output.contains(QStringLiteral("Job \"SYSTEM\".\"SYS_SQL_FILE_TABLE_01\" successfully completed")))
        << r.output.toStdString();
    sql = readText(readOnly.filePath(QStringLiteral("copy.sql")));
    EXPECT_TRUE(sql.contains(QStringLiteral("ALTER SESSION SET CURRENT_SCHEMA = \"ZDS_COPY\";\n")))
        << sql.toStdString();
    EXPECT_TRUE(sql.contains(QRegularExpression(QStringLiteral("CREATE TABLE \"?U\"? \\([^;]*\\);\n"))))
        << sql.toStdString();
    // U alone was asked for, so T must not appear although the dump contains it.
    EXPECT_FALSE(sql.contains(QRegularExpression(QStringLiteral("CREATE TABLE \"?T\"? ")))) << sql.toStdString();
    EXPECT_EQ(firstRow(db.get(), QStringLiteral("SELECT COUNT(*) FROM ALL_USERS WHERE USERNAME = 'ZDS_COPY'")),
              QStringLiteral("0"));

    // a user with READ alone on the SQL file's directory object may not write there
    exec(db.get(), QStringLiteral("GRANT READ, WRITE ON DIRECTORY DP_SQL_DIR TO ZDS"));
    // ZDS has both rights on the directory of the dump and only READ on this one, so the missing
    // WRITE is the one thing left to refuse.
    exec(db.get(), QStringLiteral("GRANT READ ON DIRECTORY DP_SQL_RO TO ZDS"));
    // ZDS exports its own schema first, because an import of a dump made by the DBA could be
    // refused for reasons other than the directory.
    r = runTool(QStringLiteral("expdp"),
                {QStringLiteral("zds/pw"), QStringLiteral("DIRECTORY=DP_SQL_DIR"),
                 QStringLiteral("DUMPFILE=own.dmp"), QStringLiteral("NOLOGFILE=Y")});
    ASSERT_EQ(r.exitCode, 0) << r.output.toStdString();
    r = runTool(QStringLiteral("impdp"),
                {QStringLiteral("zds/pw"), QStringLiteral("DIRECTORY=DP_SQL_DIR"),
                 QStringLiteral("DUMPFILE=own.dmp"), QStringLiteral("SQLFILE=DP_SQL_RO:own.sql"),
                 QStringLiteral("NOLOGFILE=Y")});
    EXPECT_EQ(r.exitCode, 1) << r.output.toStdString();
    EXPECT_TRUE(r.output.contains(QStringLiteral("ORA-39087: directory name DP_SQL_RO is invalid")))
        << r.output.toStdString();
    EXPECT_FALSE(QFile::exists(readOnly.filePath(QStringLiteral("own.sql"))));
}

// EXCLUDE and INCLUDE choose the schema's objects by kind and by a name clause; the import of
// each dump shows what went into it. The parameter file gives a clause with its blanks and commas.
TEST(DataPumpTools, ExcludeAndIncludeChooseObjectsByKindAndName)
{
    REQUIRE_SERVER();
    QTemporaryDir dir;
    auto db = openSession(QStringLiteral("DP_FILTER"));
    exec(db.get(), QStringLiteral("CREATE OR REPLACE DIRECTORY DP_FILTER_DIR AS '%1'").arg(dir.path()));
    freshUser(db.get(), QStringLiteral("ZDPF"));
    // The statements run in this order because the index needs A1. A1 gets two rows and the other
    // tables none, which the row counts further down rely on.
    for (const char* sql : {"CREATE TABLE ZDPF.A1 (ID NUMBER)", "CREATE TABLE ZDPF.A2 (ID NUMBER)",
                            "CREATE TABLE ZDPF.B1 (ID NUMBER)", "CREATE INDEX ZDPF.IX_A1 ON ZDPF.A1 (ID)",
                            "CREATE SEQUENCE ZDPF.S1", "CREATE VIEW ZDPF.V1 AS SELECT 1 AS ID FROM DUAL",
                            "INSERT INTO ZDPF.A1 VALUES (1)", "INSERT INTO ZDPF.A1 VALUES (2)"})
        exec(db.get(), QString::fromLatin1(sql));
    db->Commit();
    // The filter parameters of one run and what the target schema then holds, as "NAME TYPE"
    // entries sorted by name and joined with commas.
    struct Case {
        QStringList filter;
        const char* objects; // of the imported schema
    };
    // In the first case LIKE 'A%' takes out A1 and A2, the index IX_A1 goes with its table, and S1
    // goes by its kind, which leaves B1 and V1. INCLUDE works the other way round: with A1 and B1
    // named, IX_A1 comes along while A2, S1 and V1 stay out. In the last case "_" stands for one
    // character, so NOT LIKE 'A_' leaves B1, and "!= 'S1'" matches no sequence at all.
    const Case cases[] = {
        {{QStringLiteral("EXCLUDE=TABLE:\"LIKE 'A%'\""), QStringLiteral("EXCLUDE=SEQUENCE")},
         "B1 TABLE,V1 VIEW"},
        {{QStringLiteral("EXCLUDE=INDEX:\"='IX_A1'\"")}, "A1 TABLE,A2 TABLE,B1 TABLE,S1 SEQUENCE,V1 VIEW"},
        {{QStringLiteral("INCLUDE=TABLE:\"IN ('A1', 'B1')\"")}, "A1 TABLE,B1 TABLE,IX_A1 INDEX"},
        {{QStringLiteral("INCLUDE=TABLE:\"NOT IN ('A1')\""), QStringLiteral("INCLUDE=VIEW")},
         "A2 TABLE,B1 TABLE,V1 VIEW"},
        {{QStringLiteral("INCLUDE=TABLE:\"NOT LIKE 'A_'\""), QStringLiteral("INCLUDE=SEQUENCE:\"!= 'S1'\"")},
         "B1 TABLE"},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Every case writes its own dump, filter1.dmp, filter2.dmp and so on, because the export
        // does not overwrite one that exists.
        const QString dump = QStringLiteral("filter%1.dmp").arg(++n);
        ToolResult r = runTool(QStringLiteral("expdp"), QStringList{kDba, QStringLiteral("SCHEMAS=ZDPF"),
                                                                    QStringLiteral("DIRECTORY=DP_FILTER_DIR"),
                                                                    QStringLiteral("DUMPFILE=") + dump,
                                                                    QStringLiteral("NOLOGFILE=Y")} +
                                                            c.filter);
        ASSERT_EQ(r.exitCode, 0) << c.objects << r.output.toStdString();
        // The target starts empty in every round, so the list below shows this import alone and no
        // object is reported as existing.
        freshUser(db.get(), QStringLiteral("ZDPF2"));
        r = runTool(QStringLiteral("impdp"),
                    {kDba, QStringLiteral("DIRECTORY=DP_FILTER_DIR"), QStringLiteral("DUMPFILE=") + dump,
                     QStringLiteral("REMAP_SCHEMA=ZDPF:ZDPF2"), QStringLiteral("NOLOGFILE=Y")});
        EXPECT_EQ(r.exitCode, 0) << c.objects << r.output.toStdString();
        EXPECT_EQ(
            fetchTexts(db.get(), QStringLiteral("SELECT OBJECT_NAME || ' ' || OBJECT_TYPE FROM ALL_OBJECTS "
                                                "WHERE OWNER = 'ZDPF2' ORDER BY 1"))
                .join(u','),
            QString::fromLatin1(c.objects))
            << r.output.toStdString();
    }
    // The last case left B1 as the only object, so this query relies on the order of the cases. B1
    // had no rows at its source and must have none here.
    EXPECT_EQ(firstRow(db.get(), QStringLiteral("SELECT COUNT(*) FROM ZDPF2.B1")), QStringLiteral("0"));

    // the import chooses from a whole schema's dump the same way, a table's rows going with it
    ASSERT_EQ(runTool(QStringLiteral("expdp"),
                      {kDba, QStringLiteral("SCHEMAS=ZDPF"), QStringLiteral("DIRECTORY=DP_FILTER_DIR"),
                       QStringLiteral("DUMPFILE=whole.dmp"), QStringLiteral("NOLOGFILE=Y")})
                  .exitCode,
              0);
    // The second case asks for procedures, of which the dump has none; that is no error, and the
    // sequence named beside them still comes in. In the third, A1 brings its index along, as it
    // did on export.
    const Case imports[] = {
        {{QStringLiteral("EXCLUDE=INDEX:\"LIKE 'IX%'\""), QStringLiteral("EXCLUDE=VIEW")},
         "A1 TABLE,A2 TABLE,B1 TABLE,S1 SEQUENCE"},
        {{QStringLiteral("INCLUDE=PROCEDURE"), QStringLiteral("INCLUDE=SEQUENCE:\"IN ('S1')\"")},
         "S1 SEQUENCE"},
        {{QStringLiteral("INCLUDE=TABLE:\"='A1'\"")}, "A1 TABLE,IX_A1 INDEX"},
    };
    for (const Case& c : imports) {
        freshUser(db.get(), QStringLiteral("ZDPF2"));
        const ToolResult r = runTool(
            QStringLiteral("impdp"),
            QStringList{kDba, QStringLiteral("DIRECTORY=DP_FILTER_DIR"), QStringLiteral("DUMPFILE=whole.dmp"),
                        QStringLiteral("REMAP_SCHEMA=ZDPF:ZDPF2"), QStringLiteral("NOLOGFILE=Y")} +
                c.filter);
        EXPECT_EQ(r.exitCode, 0) << c.objects << r.output.toStdString();
        EXPECT_EQ(
            fetchTexts(db.get(), QStringLiteral("SELECT OBJECT_NAME || ' ' || OBJECT_TYPE FROM ALL_OBJECTS "
                                                "WHERE OWNER = 'ZDPF2' ORDER BY 1"))
                .join(u','),
            QString::fromLatin1(c.objects))
            << r.output.toStdString();
    }
    // After the last of these cases ZDPF2 holds A1, with the two rows inserted at the start.
    EXPECT_EQ(firstRow(db.get(), QStringLiteral("SELECT COUNT(*) FROM ZDPF2.A1")), QStringLiteral("2"));

    // the same clause read from a parameter file, a table's rows going with it
    const QString par = dir.filePath(QStringLiteral("filter.par"));
    {
        QFile f(par);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // In the file each parameter has its own line, so the quotes, blanks and commas of the
        // clause reach the tool without a command line splitting them.
        f.write("SCHEMAS=ZDPF\nDIRECTORY=DP_FILTER_DIR\nDUMPFILE=filterpar.dmp\nNOLOGFILE=Y\n"
                "INCLUDE=TABLE:\"IN ('A1', 'A2')\"\n");
    }
    ToolResult r = runTool(QStringLiteral("expdp"), {kDba, QStringLiteral("PARFILE=") + par});
    ASSERT_EQ(r.exitCode, 0) << r.output.toStdString();
    EXPECT_TRUE(r.output.contains(QRegularExpression(QStringLiteral("exported \"ZDPF\".\"A1\" .* 2 rows"))))
        << r.output.toStdString();
    EXPECT_TRUE(r.output.contains(QStringLiteral("\"ZDPF\".\"A2\""))) << r.output.toStdString();
    // Together with the line on A2 this shows that the clause was read whole: cut at the comma, it
    // would lose A2, and ignored, it would let B1 in.
    EXPECT_FALSE(r.output.contains(QStringLiteral("\"ZDPF\".\"B1\""))) << r.output.toStdString();
}

// A filter that cannot be read stops the job before any dump is written; a name clause is
// read, never run, so that SQL in it is refused.
TEST(DataPumpTools, BadFiltersAreRefused)
{
    REQUIRE_SERVER();
    QTemporaryDir dir;
    auto db = openSession(QStringLiteral("DP_BADFILTER"));
    exec(db.get(), QStringLiteral("CREATE OR REPLACE DIRECTORY DP_BADFILTER_DIR AS '%1'").arg(dir.path()));
    struct Case {
        QStringList filter;
        const char* message;
    };
    // The cases run through the ways a filter can fail: EXCLUDE and INCLUDE used together, a
    // subquery in place of a list of names, a second condition after a valid one, a literal with
    // no closing quote, an empty list, and a kind of object that does not exist. The last has an
    // error number of its own, since there the path is wrong and not the form of the value.
    const Case cases[] = {
        {{QStringLiteral("EXCLUDE=TABLE"), QStringLiteral("INCLUDE=VIEW")},
         "ORA-39071: Value for EXCLUDE is badly formed."},
        {{QStringLiteral("EXCLUDE=TABLE:\"IN (SELECT TABLE_NAME FROM ALL_TABLES)\"")},
         "ORA-39071: Value for EXCLUDE is badly formed."},
        {{QStringLiteral("INCLUDE=TABLE:\"= 'EMP' OR 1=1\"")},
         "ORA-39071: Value for INCLUDE is badly formed."},
        {{QStringLiteral("EXCLUDE=TABLE:\"LIKE 'EMP\"")}, "ORA-39071: Value for EXCLUDE is badly formed."},
        {{QStringLiteral("EXCLUDE=TABLE:\"IN ()\"")}, "ORA-39071: Value for EXCLUDE is badly formed."},
        {{QStringLiteral("EXCLUDE=WIDGET")}, "ORA-39038: Object path \"WIDGET\" is not supported"},
    };
    for (const Case& c : cases) {
        const ToolResult r = runTool(
            QStringLiteral("expdp"),
            QStringList{kDba, QStringLiteral("SCHEMAS=ZELVAR"), QStringLiteral("DIRECTORY=DP_BADFILTER_DIR"),
                        QStringLiteral("DUMPFILE=bad.dmp"), QStringLiteral("NOLOGFILE=Y")} +
                c.filter);
        EXPECT_EQ(r.exitCode, 1) << c.message;
        // The general error comes with every case, and the line after it gives the particular
        // reason.
        EXPECT_TRUE(r.output.contains(QStringLiteral("ORA-39001: invalid argument value")))
            << r.output.toStdString();
        EXPECT_TRUE(r.output.contains(QString::fromLatin1(c.message))) << r.output.toStdString();
        // All cases name the same dump, so a file written by one of them would make the later ones
        // fail here too.
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("bad.dmp")))) << c.message;
    }
}

// QUERY narrows the rows of the tables it names, the closest naming winning; a value that is
// not a WHERE or ORDER BY clause is refused.
TEST(DataPumpTools, QueryChoosesTheRowsOfTheNamedTables)
{
    REQUIRE_SERVER();
    QTemporaryDir dir;
    auto db = openSession(QStringLiteral("DP_QUERY"));
    exec(db.get(), QStringLiteral("CREATE OR REPLACE DIRECTORY DP_QUERY_DIR AS '%1'").arg(dir.path()));
    freshUser(db.get(), QStringLiteral("ZDPQ"));
    // CONNECT BY LEVEL <= 5 on DUAL yields the numbers 1 to 5, so each table has five rows with
    // known values and a clause's row count can be worked out by hand.
    for (const char* sql : {"CREATE TABLE ZDPQ.A1 (ID NUMBER)", "CREATE TABLE ZDPQ.B1 (ID NUMBER)",
                            "INSERT INTO ZDPQ.A1 SELECT LEVEL FROM DUAL CONNECT BY LEVEL <= 5",
                            "INSERT INTO ZDPQ.B1 SELECT LEVEL FROM DUAL CONNECT BY LEVEL <= 5"})
        exec(db.get(), QString::fromLatin1(sql));
    db->Commit();
    struct Case {
        QStringList query;
        int exitCode;
        const char* a1; // what the log shows of each table, or the error
        const char* b1;
    };
    // In the first case ID IN (1, 2) leaves two rows of A1, and B1, which no clause names, keeps
    // five. In the second the clause without a table applies to A1, where ID > 4 leaves only the
    // 5, while B1 has a clause of its own and ID < 4 leaves 1, 2 and 3. The third holds a
    // statement in place of a clause and must stop with the error.
    const Case cases[] = {
        {{QStringLiteral("QUERY=A1:\"WHERE ID IN (1, 2)\"")}, 0, "\"A1\" .* 2 rows", "\"B1\" .* 5 rows"},
        {{QStringLiteral("QUERY=\"WHERE ID > 4\""), QStringLiteral("QUERY=ZDPQ.B1:\"WHERE ID < 4\"")},
         0,
         "\"A1\" .* 1 rows",
         "\"B1\" .* 3 rows"},
        {{QStringLiteral("QUERY=A1:\"; DROP TABLE B1\"")},
         1,
         "ORA-39071: Value for QUERY is badly formed.",
         ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        const ToolResult r = runTool(
            QStringLiteral("expdp"),
            QStringList{kDba, QStringLiteral("SCHEMAS=ZDPQ"), QStringLiteral("DIRECTORY=DP_QUERY_DIR"),
                        QStringLiteral("DUMPFILE=q%1.dmp").arg(++n), QStringLiteral("NOLOGFILE=Y")} +
                c.query);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.output.toStdString();
        // The texts are used as patterns, so the name and the row count have to stand on the same
        // line of the output, whatever is printed between them.
        EXPECT_TRUE(r.output.contains(QRegularExpression(QString::fromLatin1(c.a1))))
            << r.output.toStdString();
        EXPECT_TRUE(r.output.contains(QRegularExpression(QString::fromLatin1(c.b1))))
            << r.output.toStdString();
    }
    // B1 still has its five rows: QUERY limits what goes into the dump and leaves the table alone,
    // and the DROP TABLE in the refused value was not run.
    EXPECT_EQ(firstRow(db.get(), QStringLiteral("SELECT COUNT(*) FROM ZDPQ.B1")), QStringLiteral("5"));
}
