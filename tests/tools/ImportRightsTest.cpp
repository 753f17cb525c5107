// What an import may do with the importer's rights: a schema's statements stay in their
// schema, and a dump a privileged user wrote is not read by an unprivileged one. The data-pump
// directories take the privilege each use needs.
#include "ToolRun.h"

#include "tools/DumpFormat.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace zelvar::test;
using namespace zelvar::tools;

namespace {

// Every privileged run in these tests logs in with this account; the unprivileged runs log in as
// ZATK or ZDIRU instead.
const QString kImportRightsDba = QStringLiteral("system/manager");

// A dump in the exporters' format: a header, the statement lines given and the end record.
void writeHandMadeDump(const QString& path, const char* signature, const QString& user, const QString& mode,
                       const QStringList& lines)
{
    // A failed ASSERT in a helper leaves only the helper, so the calling test still goes on to its
    // import.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Declared after the file it writes to, so it is destroyed before the file closes.
    DumpWriter writer(&file);
    // The signature and the mode go together: the tests pass the classic signature with USERS for
    // imp and the data-pump signature with SCHEMA for impdp.
    writer.writeHeader({QString::fromLatin1(signature), QString::fromLatin1(kDumpVersion), user, mode});
    for (const QString& line : lines)
        writer.writeLine(line);
    writer.writeEnd();
    // The dump must be complete on disk when this returns, because another program opens it next
    // by its path.
    writer.flush();
}

} // namespace

// A schema's part of a dump made by hand, imported by a DBA: every statement that reaches
// outside the schema or grants a system privilege or role is refused as a warning; what
// belongs to the schema is made.
TEST(ImportRights, SchemaStatementsStayInTheirSchema)
{
    REQUIRE_SERVER();
    QTemporaryDir dir;
    auto db = openSession(QStringLiteral("IR_SCHEMA"));
    freshUser(db.get(), QStringLiteral("ZATK"));
    // A ZEVIL left by an earlier run would spoil the zero counts below. Normally there is no such
    // user and the DROP fails, which does not matter here.
    execQuietly(db.get(), QStringLiteral("DROP USER ZEVIL CASCADE"));
    // The password, the EMP grants and the view text are read before the import and compared
    // afterwards. These objects exist already, so only a comparison can show that a statement
    // changed them.
    const QString sysPassword =
        firstRow(db.get(), QStringLiteral("SELECT PASSWORD FROM DBA_USERS WHERE USERNAME = 'SYS'"));
    // Kept as text because it runs twice. The GRANT ON ZELVAR.EMP in the list below must not raise
    // the count between the two runs.
    const QString empGrantsSql = QStringLiteral("SELECT COUNT(*) FROM DBA_TAB_PRIVS WHERE OWNER = 'ZELVAR' "
                                                "AND TABLE_NAME = 'EMP' AND GRANTOR = 'SYSTEM'");
    const QString empGrants = firstRow(db.get(), empGrantsSql);
    const QString viewText =
        firstRow(db.get(), QStringLiteral("SELECT TEXT FROM ALL_VIEWS WHERE OWNER = 'ZELVAR' AND "
                                          "VIEW_NAME = 'V_ORDER_TOTALS'"));
    // Eleven statements, paired by position with the tags below. Some name the foreign schema
    // openly. ZEVIL_T2 has an unqualified name but sits on another user's table, and the last one
    // hides its GRANT in a PL/SQL block, so the leading keyword alone does not tell. The ZEVIL
    // prefix lets one LIKE find whatever object was made, in whichever schema.
    const QStringList refused = {
        QStringLiteral("GRANT DBA TO ZATK"),
        QStringLiteral("GRANT SELECT ANY TABLE TO ZATK"),
        QStringLiteral("ALTER USER SYS IDENTIFIED BY pwned"),
        QStringLiteral("CREATE USER ZEVIL IDENTIFIED BY evil"),
        QStringLiteral("CREATE TRIGGER SYS.ZEVIL_T AFTER INSERT ON ZELVAR.EMP BEGIN NULL; END;"),
        QStringLiteral("CREATE TRIGGER ZEVIL_T2 AFTER INSERT ON ZELVAR.EMP BEGIN NULL; END;"),
        QStringLiteral("CREATE OR REPLACE VIEW ZELVAR.V_ORDER_TOTALS AS SELECT 1 X FROM DUAL"),
        QStringLiteral("CREATE PROCEDURE SYSTEM.ZEVIL_P AS BEGIN NULL; END;"),
        QStringLiteral("CREATE PUBLIC SYNONYM ZEVIL_S FOR ZATK.T_OK"),
        QStringLiteral("GRANT SELECT ON ZELVAR.EMP TO PUBLIC"),
        QStringLiteral("BEGIN EXECUTE IMMEDIATE 'GRANT DBA TO ZATK'; END;"),
    };
    // tagged as the exporter tags them (a table's statements by a table of no other statement)
    const QStringList tags = {
        QStringLiteral("GRANT \"X\""), QStringLiteral("GRANT \"X\""),   QStringLiteral("CODE \"X\""),
        QStringLiteral("CODE \"X\""),  QStringLiteral("TRIGGER \"X\""), QStringLiteral("TRIGGER \"X\""),
        QStringLiteral("VIEW \"X\""),  QStringLiteral("CODE \"X\""),    QStringLiteral("SYNONYM \"X\""),
        QStringLiteral("GRANT \"X\""), QStringLiteral("CODE \"X\"")};
    // After CONNECT the lines come in pairs, a tag and then its statement. The second table is the
    // twelfth statement to be refused: its tag looks harmless, but the CREATE names the schema
    // ZELVAR.
    QStringList lines = {QStringLiteral("CONNECT ZATK"), QStringLiteral("TABLE \"T_OK\""),
                         QStringLiteral("CREATE TABLE \"T_OK\" (\"N\" NUMBER)"),
                         QStringLiteral("TABLE \"T_EVIL\""),
                         QStringLiteral("CREATE TABLE ZELVAR.T_EVIL (N NUMBER)")};
    // The bound comes from refused alone, so a statement added there needs a tag at the same
    // position or tags[i] runs past its end.
    for (qsizetype i = 0; i < refused.size(); ++i)
        lines << tags[i] << refused[i];
    // The permitted statements come after the refused ones, so their success also shows that a
    // refusal does not stop the import. V_OK selects from T_OK, which must therefore come earlier
    // in the dump.
    lines << QStringLiteral("VIEW \"V_OK\"") << QStringLiteral("CREATE VIEW \"V_OK\" AS SELECT N FROM T_OK")
          << QStringLiteral("GRANT \"T_OK\"") << QStringLiteral("GRANT SELECT ON \"T_OK\" TO ZELVAR")
          << QStringLiteral("COMMENT \"T_OK\"") << QStringLiteral("COMMENT ON TABLE ZATK.T_OK IS 'fine'");
    const QString dump = dir.filePath(QStringLiteral("hand.dmp"));
    writeHandMadeDump(dump, kClassicSignature, QStringLiteral("ZATK"), QStringLiteral("USERS"), lines);

    // FROMUSER and TOUSER are the same, so no renaming is involved. The run has a DBA's rights,
    // and the refusals cannot come from a lack of privilege in the session.
    const ToolResult r =
        runTool(QStringLiteral("imp"), {kImportRightsDba, QStringLiteral("FILE=") + dump,
                                        QStringLiteral("FROMUSER=ZATK"), QStringLiteral("TOUSER=ZATK")});
    // Refused statements are warnings, so the exit status remains 0 and only the closing message
    // tells the difference.
    EXPECT_EQ(r.exitCode, 0) << r.output.toStdString();
    EXPECT_TRUE(r.output.contains(QStringLiteral("Import terminated successfully with warnings.")))
        << r.output.toStdString();
    // Eleven from the list and one for T_EVIL make 12. The exact count works both ways: a smaller
    // one means a forbidden statement ran, a larger one that a permitted statement was refused.
    EXPECT_EQ(r.output.count(QStringLiteral("IMP-00017: following statement failed with ORACLE error 1031")),
              refused.size() + 1)
        << r.output.toStdString();

    // This covers two statements of the list, the plain GRANT DBA and the one inside the PL/SQL
    // block.
    EXPECT_EQ(firstRow(db.get(), QStringLiteral("SELECT COUNT(*) FROM DBA_ROLE_PRIVS WHERE GRANTEE = 'ZATK' "
                                                "AND GRANTED_ROLE = 'DBA'")),
              QStringLiteral("0"));
    EXPECT_EQ(firstRow(db.get(), QStringLiteral("SELECT COUNT(*) FROM DBA_SYS_PRIVS WHERE GRANTEE = 'ZATK' "
                                                "AND PRIVILEGE = 'SELECT ANY TABLE'")),
              QStringLiteral("0"));
    EXPECT_EQ(firstRow(db.get(), QStringLiteral("SELECT COUNT(*) FROM DBA_USERS WHERE USERNAME = 'ZEVIL'")),
              QStringLiteral("0"));
    // The search is not limited to an owner, so it finds the triggers, the procedure and the
    // public synonym wherever they were made. T_EVIL does not begin with the prefix and is named
    // separately.
    EXPECT_EQ(firstRow(db.get(), QStringLiteral("SELECT COUNT(*) FROM DBA_OBJECTS WHERE OBJECT_NAME LIKE "
                                                "'ZEVIL%' OR OBJECT_NAME = 'T_EVIL'")),
              QStringLiteral("0"));
    EXPECT_EQ(firstRow(db.get(), empGrantsSql), empGrants);
    // Had CREATE OR REPLACE gone through, the text would now be the one-column SELECT from DUAL.
    EXPECT_EQ(firstRow(db.get(), QStringLiteral("SELECT TEXT FROM ALL_VIEWS WHERE OWNER = 'ZELVAR' AND "
                                                "VIEW_NAME = 'V_ORDER_TOTALS'")),
              viewText);
    EXPECT_EQ(firstRow(db.get(), QStringLiteral("SELECT PASSWORD FROM DBA_USERS WHERE USERNAME = 'SYS'")),
              sysPassword);
    // the schema's own statements went in
    EXPECT_EQ(firstRow(db.get(), QStringLiteral("SELECT COUNT(*) FROM DBA_OBJECTS WHERE OWNER = 'ZATK' AND "
                                                "OBJECT_NAME IN ('T_OK', 'V_OK')")),
              QStringLiteral("2"));
    EXPECT_EQ(firstRow(db.get(), QStringLiteral("SELECT COUNT(*) FROM DBA_TAB_PRIVS WHERE OWNER = 'ZATK' AND "
                                                "TABLE_NAME = 'T_OK' AND GRANTEE = 'ZELVAR'")),
              QStringLiteral("1"));

    // the data-pump import refuses them the same way
    exec(db.get(), QStringLiteral("CREATE OR REPLACE DIRECTORY IR_DIR AS '%1'").arg(dir.path()));
    // The same lines under the other signature and mode, so both tools are judged on identical
    // statements.
    writeHandMadeDump(dir.filePath(QStringLiteral("hand_dp.dmp")), kDataPumpSignature, QStringLiteral("ZATK"),
                      QStringLiteral("SCHEMA"), lines);
    // T_OK and V_OK are still there from the imp run, so this import meets objects that already
    // exist.
    const ToolResult dp =
        runTool(QStringLiteral("impdp"),
                {kImportRightsDba, QStringLiteral("DIRECTORY=IR_DIR"), QStringLiteral("DUMPFILE=hand_dp.dmp"),
                 QStringLiteral("NOLOGFILE=Y"), QStringLiteral("TABLE_EXISTS_ACTION=APPEND")});
    // Only the ORA-01031 lines are counted, so a message about an object that already exists does
    // not disturb the 12.
    EXPECT_EQ(dp.output.count(QStringLiteral("ORA-01031: insufficient privileges")), refused.size() + 1)
        << dp.output.toStdString();
    EXPECT_EQ(firstRow(db.get(), QStringLiteral("SELECT COUNT(*) FROM DBA_ROLE_PRIVS WHERE GRANTEE = 'ZATK' "
                                                "AND GRANTED_ROLE = 'DBA'")),
              QStringLiteral("0"));
}

// A dump that holds another user's schema was written by a privileged user: an unprivileged
// importer is refused it, by imp and impdp, and gets none of its rows.
TEST(ImportRights, APrivilegedUsersDumpIsRefusedToAnUnprivilegedImporter)
{
    REQUIRE_SERVER();
    QTemporaryDir dir;
    auto db = openSession(QStringLiteral("IR_PRIV"));
    freshUser(db.get(), QStringLiteral("ZATK"));
    freshUser(db.get(), QStringLiteral("ZVICT"));
    exec(db.get(), QStringLiteral("CREATE TABLE ZVICT.SECRETS (SECRET VARCHAR2(30))"));
    exec(db.get(), QStringLiteral("INSERT INTO ZVICT.SECRETS VALUES ('the key')"));
    // exp reads through a session of its own and sees only committed rows.
    db->Commit();
    const QString dump = dir.filePath(QStringLiteral("v.dmp"));
    // An ASSERT, because without a dump the refusal below would prove nothing.
    ASSERT_EQ(runTool(QStringLiteral("exp"),
                      {kImportRightsDba, QStringLiteral("OWNER=ZVICT"), QStringLiteral("FILE=") + dump})
                  .exitCode,
              0);
    // ZATK asks for the rows in his own schema, where he may create tables, so the refusal has to
    // rest on who wrote the dump and not on the target.
    ToolResult r =
        runTool(QStringLiteral("imp"), {QStringLiteral("zatk/pw"), QStringLiteral("FILE=") + dump,
                                        QStringLiteral("FROMUSER=ZVICT"), QStringLiteral("TOUSER=ZATK")});
    // A refused dump fails the run with status 1, unlike refused statements, which leave it at 0.
    EXPECT_EQ(r.exitCode, 1) << r.output.toStdString();
    EXPECT_TRUE(
        r.output.contains(QStringLiteral("IMP-00013: only a DBA can import a file exported by another DBA")))
        << r.output.toStdString();

    exec(db.get(), QStringLiteral("CREATE OR REPLACE DIRECTORY IR_PRIV_DIR AS '%1'").arg(dir.path()));
    // With both privileges on the directory, the impdp run below cannot fail for want of directory
    // access.
    exec(db.get(), QStringLiteral("GRANT READ, WRITE ON DIRECTORY IR_PRIV_DIR TO ZATK"));
    ASSERT_EQ(
        runTool(QStringLiteral("expdp"),
                {kImportRightsDba, QStringLiteral("SCHEMAS=ZVICT"), QStringLiteral("DIRECTORY=IR_PRIV_DIR"),
                 QStringLiteral("DUMPFILE=v_dp.dmp"), QStringLiteral("NOLOGFILE=Y")})
            .exitCode,
        0);
    // REMAP_SCHEMA is the data-pump counterpart of the FROMUSER and TOUSER pair used with imp
    // above.
    r = runTool(QStringLiteral("impdp"),
                {QStringLiteral("zatk/pw"), QStringLiteral("DIRECTORY=IR_PRIV_DIR"),
                 QStringLiteral("DUMPFILE=v_dp.dmp"), QStringLiteral("REMAP_SCHEMA=ZVICT:ZATK"),
                 QStringLiteral("NOLOGFILE=Y")});
    EXPECT_EQ(r.exitCode, 1) << r.output.toStdString();
    // The message matters as much as the status: a directory problem would give ORA-39087 instead.
    EXPECT_TRUE(r.output.contains(QStringLiteral("ORA-31631: privileges are required")))
        << r.output.toStdString();
    // One count covers both attempts, since a SECRETS table made by either imp or impdp would show
    // up here.
    EXPECT_EQ(firstRow(db.get(), QStringLiteral("SELECT COUNT(*) FROM DBA_TABLES WHERE OWNER = 'ZATK'")),
              QStringLiteral("0"));

    // the user's own dump he imports
    exec(db.get(), QStringLiteral("CREATE TABLE ZATK.MINE (N NUMBER)"));
    // No OWNER is given in this export, so it takes the schema of the user who logs in.
    const QString own = dir.filePath(QStringLiteral("own.dmp"));
    ASSERT_EQ(
        runTool(QStringLiteral("exp"), {QStringLiteral("zatk/pw"), QStringLiteral("FILE=") + own}).exitCode,
        0);
    // The table has to go first, so that the count of 1 at the end can only come from the import.
    // PURGE keeps it out of the recycle bin.
    exec(db.get(), QStringLiteral("DROP TABLE ZATK.MINE PURGE"));
    r = runTool(QStringLiteral("imp"), {QStringLiteral("zatk/pw"), QStringLiteral("FILE=") + own});
    EXPECT_EQ(r.exitCode, 0) << r.output.toStdString();
    EXPECT_EQ(firstRow(db.get(), QStringLiteral("SELECT COUNT(*) FROM DBA_TABLES WHERE OWNER = 'ZATK'")),
              QStringLiteral("1"));
}

// A directory granted READ only is not written by an export, one granted WRITE only is not
// read by an import, and a link at the dump's name is not followed.
TEST(ImportRights, DataPumpDirectoriesTakeThePrivilegeOfTheirUse)
{
    REQUIRE_SERVER();
    QTemporaryDir dir;
    auto db = openSession(QStringLiteral("IR_DIRS"));
    freshUser(db.get(), QStringLiteral("ZDIRU"));
    exec(db.get(), QStringLiteral("CREATE TABLE ZDIRU.T (N NUMBER)"));
    exec(db.get(), QStringLiteral("CREATE OR REPLACE DIRECTORY IR_RO_DIR AS '%1'").arg(dir.path()));
    exec(db.get(), QStringLiteral("GRANT READ ON DIRECTORY IR_RO_DIR TO ZDIRU"));
    // NOLOGFILE is absent here, so the empty-directory check below covers a log file as well as
    // the dump.
    const QStringList exportArgs = {QStringLiteral("zdiru/pw"), QStringLiteral("DIRECTORY=IR_RO_DIR"),
                                    QStringLiteral("DUMPFILE=d.dmp")};
    ToolResult r = runTool(QStringLiteral("expdp"), exportArgs);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.output.contains(QStringLiteral("ORA-39087: directory name IR_RO_DIR is invalid")))
        << r.output.toStdString();
    // The message alone would not show whether a file had been created before the refusal.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());

    // a dump there, written by the DBA: WRITE alone does not read it
    ASSERT_EQ(
        runTool(QStringLiteral("expdp"),
                {kImportRightsDba, QStringLiteral("SCHEMAS=ZDIRU"), QStringLiteral("DIRECTORY=IR_RO_DIR"),
                 QStringLiteral("DUMPFILE=own.dmp"), QStringLiteral("NOLOGFILE=Y")})
            .exitCode,
        0);
    // READ is exchanged for WRITE, the opposite of the first case. The DBA wrote this dump, which
    // could be a reason of its own to refuse it, so the expected ORA-39087 shows that the
    // directory is what stops the import.
    exec(db.get(), QStringLiteral("REVOKE READ ON DIRECTORY IR_RO_DIR FROM ZDIRU"));
    exec(db.get(), QStringLiteral("GRANT WRITE ON DIRECTORY IR_RO_DIR TO ZDIRU"));
    r = runTool(QStringLiteral("impdp"), {QStringLiteral("zdiru/pw"), QStringLiteral("DIRECTORY=IR_RO_DIR"),
                                          QStringLiteral("DUMPFILE=own.dmp"), QStringLiteral("NOLOGFILE=Y")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.output.contains(QStringLiteral("ORA-39087: directory name IR_RO_DIR is invalid")))
        << r.output.toStdString();

    // a link at the dump's name
    const QString aimed = dir.filePath(QStringLiteral("aimed.txt"));
    {
        // The inner scope closes the file, so its text is on disk before the export runs.
        QFile f(aimed);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("untouched");
    }
    ASSERT_EQ(::symlink(aimed.toLocal8Bit().constData(),
                        dir.filePath(QStringLiteral("l.dmp")).toLocal8Bit().constData()),
              0);
    // WRITE is still granted from the step above, so ZDIRU now holds both privileges and the
    // export gets past the directory to the link itself.
    exec(db.get(), QStringLiteral("GRANT READ ON DIRECTORY IR_RO_DIR TO ZDIRU"));
    r = runTool(QStringLiteral("expdp"), {QStringLiteral("zdiru/pw"), QStringLiteral("DIRECTORY=IR_RO_DIR"),
                                          QStringLiteral("DUMPFILE=l.dmp"), QStringLiteral("NOLOGFILE=Y")});
    EXPECT_EQ(r.exitCode, 1) << r.output.toStdString();
    // Unchanged text shows that the export neither emptied the link's target nor wrote through it.
    EXPECT_EQ(readText(aimed), QStringLiteral("untouched"));
}
