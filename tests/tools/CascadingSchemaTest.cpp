// Export and import of a schema whose tables reference each other with delete actions: after
// the user is dropped and made again, the import brings back every row of every table; and
// the data-pump import's actions on an existing parent table leave its children's rows.
#include "ToolRun.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zelvar::test;

namespace {

// Builds a small schema in which deleting a parent row would remove or clear child rows, runs the
// export and import tools on it and compares one summary string before and after.
// makeCascadingSchema fills a user, cascadeState turns its row counts and enabled keys into text,
// and kCascadeWhole is that text for the untouched schema, so a lost child row or key shows up as
// a different string. Each test starts with REQUIRE_SERVER before it opens a session, works on
// user names of its own and drops them at its end.
const QString kCascadeDba = QStringLiteral("system/manager");

// BIG <- Z_PARENT <- A_CHILD (ON DELETE CASCADE) and B_NULL (ON DELETE SET NULL); SELF_REF
// references itself (cascading); Z_PARENT's trigger numbers new rows; GTT is a global
// temporary table. The children's names come before their parents', as the tools order them.
void makeCascadingSchema(TOCIDatabase* db, const QString& user)
{
    freshUser(db, user);
    // Parents are made and filled before the tables that refer to them, as the keys are enabled
    // from the start. arg() puts the user in for every %1 of a statement, and fromUtf8 keeps the
    // one non-ASCII value intact.
    for (const char* sql : {
             "CREATE TABLE %1.BIG (ID NUMBER PRIMARY KEY, V VARCHAR2(20))",
             "CREATE TABLE %1.Z_PARENT (ID NUMBER PRIMARY KEY, BIG_ID NUMBER CONSTRAINT Z_PARENT_BIG "
             "REFERENCES %1.BIG, NAME VARCHAR2(20))",
             "CREATE TABLE %1.A_CHILD (ID NUMBER PRIMARY KEY, P_ID NUMBER CONSTRAINT A_CHILD_P REFERENCES "
             "%1.Z_PARENT ON DELETE CASCADE)",
             "CREATE TABLE %1.B_NULL (ID NUMBER PRIMARY KEY, P_ID NUMBER CONSTRAINT B_NULL_P REFERENCES "
             "%1.Z_PARENT ON DELETE SET NULL)",
             "CREATE TABLE %1.SELF_REF (ID NUMBER PRIMARY KEY, UP NUMBER CONSTRAINT SELF_REF_UP REFERENCES "
             "%1.SELF_REF ON DELETE CASCADE)",
             "CREATE GLOBAL TEMPORARY TABLE %1.GTT (ID NUMBER) ON COMMIT PRESERVE ROWS",
             "CREATE SEQUENCE %1.Z_SEQ START WITH 100",
             "CREATE TRIGGER %1.Z_PARENT_BI BEFORE INSERT ON %1.Z_PARENT FOR EACH ROW WHEN (NEW.ID IS NULL) "
             "BEGIN SELECT %1.Z_SEQ.NEXTVAL INTO :NEW.ID FROM DUAL; END;",
             "INSERT INTO %1.BIG VALUES (1, '一')",
             "INSERT INTO %1.BIG VALUES (2, 'two')",
             "INSERT INTO %1.Z_PARENT VALUES (10, 1, 'p10')",
             "INSERT INTO %1.Z_PARENT VALUES (20, 2, 'p20')",
             "INSERT INTO %1.A_CHILD VALUES (1, 10)",
             "INSERT INTO %1.A_CHILD VALUES (2, 10)",
             "INSERT INTO %1.A_CHILD VALUES (3, 20)",
             "INSERT INTO %1.B_NULL VALUES (1, 10)",
             "INSERT INTO %1.B_NULL VALUES (2, 20)",
             "INSERT INTO %1.SELF_REF VALUES (1, NULL)",
             "INSERT INTO %1.SELF_REF VALUES (2, 1)",
             "INSERT INTO %1.SELF_REF VALUES (3, 2)",
             "INSERT INTO %1.GTT VALUES (1)",
         })
        exec(db, QString::fromUtf8(sql).arg(user));
    // The tools log on in sessions of their own and see committed rows alone. GTT's row stays
    // private to this session even after the commit.
    db->Commit();
}

// The rows of each table (B_NULL: all / with a key) and the enabled foreign keys.
std::string cascadeState(TOCIDatabase* db, const QString& user)
{
    // COUNT(P_ID) skips nulls, so the B_NULL part tells lost rows from cleared keys: had parent
    // row 10 been deleted, A_CHILD would fall from 3 to 1 and B_NULL would read 2/1. The owner is
    // compared as a literal, so the user must be given in capitals, as the dictionary holds it.
    return firstRow(db, QStringLiteral("SELECT (SELECT COUNT(*) FROM %1.BIG) || ' ' || (SELECT COUNT(*) FROM "
                                       "%1.Z_PARENT) || ' ' || (SELECT COUNT(*) FROM %1.A_CHILD) || ' ' || "
                                       "(SELECT COUNT(*) || '/' || COUNT(P_ID) FROM %1.B_NULL) || ' ' || "
                                       "(SELECT COUNT(*) FROM %1.SELF_REF) || ' keys ' || (SELECT COUNT(*) "
                                       "FROM ALL_CONSTRAINTS WHERE OWNER = '%1' AND CONSTRAINT_TYPE = 'R' "
                                       "AND STATUS = 'ENABLED') FROM DUAL")
                            .arg(user))
        .toStdString();
}

// In order: 2 rows in BIG, 2 in Z_PARENT, 3 in A_CHILD, 2 in B_NULL with both keys set, 3 in
// SELF_REF, and the keys Z_PARENT_BIG, A_CHILD_P, B_NULL_P and SELF_REF_UP enabled.
const std::string kCascadeWhole = "2 2 3 2/2 3 keys 4";

} // namespace

TEST(CascadingSchema, ExpAndImpBringBackEveryRowAfterTheUserIsDropped)
{
    REQUIRE_SERVER();
    QTemporaryDir dir;
    auto db = openSession(QStringLiteral("CASCADE_EXP"));
    makeCascadingSchema(db.get(), QStringLiteral("ZHARD"));
    ASSERT_EQ(cascadeState(db.get(), QStringLiteral("ZHARD")), kCascadeWhole);
    const QString dump = dir.filePath(QStringLiteral("h.dmp"));
    ToolResult r = runTool(QStringLiteral("exp"),
                           {kCascadeDba, QStringLiteral("OWNER=ZHARD"), QStringLiteral("FILE=") + dump});
    ASSERT_EQ(r.exitCode, 0) << r.output.toStdString();

    freshUser(db.get(), QStringLiteral("ZHARD")); // DROP USER ... CASCADE, then made again
    r = runTool(QStringLiteral("imp"), {kCascadeDba, QStringLiteral("FROMUSER=ZHARD"),
                                        QStringLiteral("TOUSER=ZHARD"), QStringLiteral("FILE=") + dump});
    EXPECT_EQ(r.exitCode, 0) << r.output.toStdString();
    EXPECT_TRUE(r.output.contains(QStringLiteral("Import terminated successfully without warnings.")))
        << r.output.toStdString();
    EXPECT_EQ(cascadeState(db.get(), QStringLiteral("ZHARD")), kCascadeWhole) << r.output.toStdString();
    // cascadeState leaves GTT out, so its return is checked here, and that it is still a temporary
    // table and not an ordinary one.
    EXPECT_EQ(firstRow(db.get(), QStringLiteral("SELECT COUNT(*) FROM ALL_TABLES WHERE OWNER = 'ZHARD' AND "
                                                "TABLE_NAME = 'GTT' AND TEMPORARY = 'Y'")),
              QStringLiteral("1"));
    exec(db.get(), QStringLiteral("DROP USER ZHARD CASCADE"));
}

TEST(CascadingSchema, ExpdpAndImpdpBringBackEveryRowAfterTheUserIsDroppedAndInAnotherUser)
{
    REQUIRE_SERVER();
    QTemporaryDir dir;
    auto db = openSession(QStringLiteral("CASCADE_DP"));
    // Data pump files are written and read through a directory object on the server's side, so the
    // server must be able to reach this temporary folder. OR REPLACE points the name at the folder
    // of this run.
    exec(db.get(), QStringLiteral("CREATE OR REPLACE DIRECTORY DP_CASCADE_DIR AS '%1'").arg(dir.path()));
    makeCascadingSchema(db.get(), QStringLiteral("ZHARDDP"));
    ToolResult r =
        runTool(QStringLiteral("expdp"),
                {kCascadeDba, QStringLiteral("SCHEMAS=ZHARDDP"), QStringLiteral("DIRECTORY=DP_CASCADE_DIR"),
                 QStringLiteral("DUMPFILE=h.dmp"), QStringLiteral("NOLOGFILE=Y")});
    ASSERT_EQ(r.exitCode, 0) << r.output.toStdString();

    freshUser(db.get(), QStringLiteral("ZHARDDP"));
    freshUser(db.get(), QStringLiteral("ZHARDDP2"));
    // One dump is imported twice into empty users: first under its own name, then with the owner
    // changed to ZHARDDP2.
    for (const QStringList& extra :
         {QStringList{}, QStringList{QStringLiteral("REMAP_SCHEMA=ZHARDDP:ZHARDDP2")}}) {
        r = runTool(QStringLiteral("impdp"),
                    QStringList{kCascadeDba, QStringLiteral("DIRECTORY=DP_CASCADE_DIR"),
                                QStringLiteral("DUMPFILE=h.dmp"), QStringLiteral("NOLOGFILE=Y")} +
                        extra);
        EXPECT_EQ(r.exitCode, 0) << r.output.toStdString();
        EXPECT_TRUE(r.output.contains(QStringLiteral("successfully completed"))) << r.output.toStdString();
    }
    // Both users are read after the second import, so this also shows that the remapped run left
    // the first user's rows alone.
    EXPECT_EQ(cascadeState(db.get(), QStringLiteral("ZHARDDP")), kCascadeWhole);
    EXPECT_EQ(cascadeState(db.get(), QStringLiteral("ZHARDDP2")), kCascadeWhole);
    exec(db.get(), QStringLiteral("DROP USER ZHARDDP CASCADE"));
    exec(db.get(), QStringLiteral("DROP USER ZHARDDP2 CASCADE"));
}

// TRUNCATE refuses a parent whose children's keys are enabled and skips its data; REPLACE
// drops it for good, with its trigger, and makes it anew: the children keep their rows.
TEST(CascadingSchema, ImpdpTruncateAndReplaceOfAParentKeepTheChildRows)
{
    REQUIRE_SERVER();
    QTemporaryDir dir;
    auto db = openSession(QStringLiteral("CASCADE_TEA"));
    exec(db.get(), QStringLiteral("CREATE OR REPLACE DIRECTORY DP_CASCADE_DIR AS '%1'").arg(dir.path()));
    makeCascadingSchema(db.get(), QStringLiteral("ZHARDTEA"));
    ToolResult r =
        runTool(QStringLiteral("expdp"),
                {kCascadeDba, QStringLiteral("SCHEMAS=ZHARDTEA"), QStringLiteral("DIRECTORY=DP_CASCADE_DIR"),
                 QStringLiteral("DUMPFILE=t.dmp"), QStringLiteral("NOLOGFILE=Y")});
    ASSERT_EQ(r.exitCode, 0) << r.output.toStdString();
    // The dump holds the whole schema, but TABLES limits these imports to the parent, so they
    // would not bring back child rows that had been lost.
    const QStringList import = {kCascadeDba, QStringLiteral("DIRECTORY=DP_CASCADE_DIR"),
                                QStringLiteral("DUMPFILE=t.dmp"), QStringLiteral("NOLOGFILE=Y"),
                                QStringLiteral("TABLES=ZHARDTEA.Z_PARENT")};

    r = runTool(QStringLiteral("impdp"),
                import + QStringList{QStringLiteral("TABLE_EXISTS_ACTION=TRUNCATE")});
    EXPECT_NE(r.exitCode, 0) << r.output.toStdString();
    EXPECT_TRUE(r.output.contains(QStringLiteral(
        "ORA-39120: Table \"ZHARDTEA\".\"Z_PARENT\" can't be truncated, data will be skipped. Failing error "
        "is:\nORA-02266: unique/primary keys in table referenced by enabled foreign keys")))
        << r.output.toStdString();
    EXPECT_FALSE(r.output.contains(QStringLiteral("successfully completed"))) << r.output.toStdString();
    // The parent's count alone would not reveal a DELETE followed by a reload: Z_PARENT would be
    // back at 2, but A_CHILD would be 0 and B_NULL 2/0.
    EXPECT_EQ(cascadeState(db.get(), QStringLiteral("ZHARDTEA")), kCascadeWhole);

    r = runTool(QStringLiteral("impdp"), import + QStringList{QStringLiteral("TABLE_EXISTS_ACTION=REPLACE")});
    EXPECT_EQ(r.exitCode, 0) << r.output.toStdString();
    EXPECT_TRUE(r.output.contains(QStringLiteral("successfully completed"))) << r.output.toStdString();
    // the children's keys on the table went with it, their rows stay
    EXPECT_EQ(cascadeState(db.get(), QStringLiteral("ZHARDTEA")), "2 2 3 2/2 3 keys 2");
    EXPECT_EQ(firstRow(db.get(), QStringLiteral("SELECT TABLE_NAME || ' ' || STATUS FROM ALL_TRIGGERS WHERE "
                                                "OWNER = 'ZHARDTEA' AND TRIGGER_NAME = 'Z_PARENT_BI'")),
              QStringLiteral("Z_PARENT ENABLED"));
    // A plain DROP TABLE can leave the table in the recycle bin; a count of 0 shows that the
    // replaced one was purged.
    EXPECT_EQ(
        firstRow(db.get(), QStringLiteral("SELECT COUNT(*) FROM DBA_RECYCLEBIN WHERE OWNER = 'ZHARDTEA'")),
        QStringLiteral("0"));
    // No ID is given, so the trigger has to fill it in. The earlier rows came with explicit IDs
    // and drew nothing from Z_SEQ, so its first number, 100, is still to come.
    exec(db.get(), QStringLiteral("INSERT INTO ZHARDTEA.Z_PARENT (BIG_ID, NAME) VALUES (1, 'new')"));
    EXPECT_EQ(firstRow(db.get(), QStringLiteral("SELECT ID FROM ZHARDTEA.Z_PARENT WHERE NAME = 'new'")),
              QStringLiteral("100"));
    db->Rollback();

    // a dependent that is there already is named by its own name
    exec(db.get(), QStringLiteral("DROP TABLE ZHARDTEA.Z_PARENT CASCADE CONSTRAINTS PURGE"));
    // Dropping the table took its trigger along. The same trigger name is now put on BIG, so the
    // import can create the table but not its trigger.
    exec(db.get(),
         QStringLiteral("CREATE TRIGGER ZHARDTEA.Z_PARENT_BI BEFORE INSERT ON ZHARDTEA.BIG FOR EACH ROW "
                        "BEGIN NULL; END;"));
    r = runTool(QStringLiteral("impdp"), import);
    EXPECT_TRUE(r.output.contains(
        QStringLiteral("ORA-31684: Object type TRIGGER:\"ZHARDTEA\".\"Z_PARENT_BI\" already exists")))
        << r.output.toStdString();
    // The clash over the trigger does not cost the data: both rows are loaded.
    EXPECT_EQ(firstRow(db.get(), QStringLiteral("SELECT COUNT(*) FROM ZHARDTEA.Z_PARENT")),
              QStringLiteral("2"));
    exec(db.get(), QStringLiteral("DROP USER ZHARDTEA CASCADE"));
}
