// The package wrappers against the embedded server.
#include "oci/PackFixture.h"

#include "core/DbPackages.h"

using namespace zelvar::test;

// Fails at once when the server refuses PL/SQL blocks.
#define REQUIRE_BLOCKS(db)                                                                                   \
    if (QString why = serverRefuses(db, QStringLiteral("BEGIN NULL; END;")); !why.isEmpty())                 \
    FAIL() << "the server refuses a PL/SQL block: " << why.toStdString()

TEST(DbPackages, DbmsOutputLinesComeBackInOrder)
{
    REQUIRE_SERVER();
    auto db = openSession(QStringLiteral("PKG_OUT"));
    REQUIRE_BLOCKS(db.get());
    // The wrapper holds no session pointer: it is tied to the session by name, so the two names
    // must match.
    TOCISysDbmsOutput output;
    output.SetDatabaseName(db->DatabaseName());
    output.Enable(20000);
    output.Enable(30000); // the prepared block again, with the new size
    auto q = queryOn(db.get(),
                     QStringLiteral("BEGIN DBMS_OUTPUT.PUT_LINE('first'); DBMS_OUTPUT.PUT_LINE('二行目'); "
                                    "DBMS_OUTPUT.PUT_LINE(NULL); END;"));
    q->ExecSQL();
    QStringList lines;
    QString line;
    double status = 0;
    // GetLine gives status 0 with a line and 1 when none is left, so three lines take four calls.
    // The limit of 10 keeps the test from hanging if the status never changes.
    for (int guard = 0; guard < 10; ++guard) {
        output.GetLine(line, status);
        if (status != 0) break;
        lines << line;
    }
    EXPECT_EQ(lines, (QStringList{"first", "二行目", ""}));
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(line.isEmpty());
    output.Disable();
    EXPECT_EQ(output.SlotCount(), 11);
    // A new session name reaches the slots already made.
    db->Close();
    db->SetDatabaseName(QStringLiteral("PKG_OUT2"));
    db->Open();
    // The wrapper has to be told the new name itself, as renaming the session does not reach it.
    // The Enable that follows passes by not throwing.
    output.SetDatabaseName(QStringLiteral("PKG_OUT2"));
    output.Enable(20000);
}

TEST(DbPackages, ParseErrorPositionCountsFromZero)
{
    REQUIRE_SERVER();
    auto db = openSession(QStringLiteral("PKG_SQL"));
    REQUIRE_BLOCKS(db.get());
    TOCISysDbmsSql sql;
    sql.SetDatabaseName(db->DatabaseName());
    // SELECT fills positions 0 to 5 and the asterisk is at 7, so the misspelt FORM starts at 9.
    // Since 0 is a real position, a statement without errors is reported as -1.
    EXPECT_EQ(sql.GetParseErrorPos(QStringLiteral("SELECT * FORM DUAL"), 2), 9);
    EXPECT_EQ(sql.GetParseErrorPos(QStringLiteral("SELECT * FROM DUAL"), 2), -1);
}

TEST(DbPackages, SpaceAndSharedPoolCallsRun)
{
    REQUIRE_SERVER();
    auto db = openSession(QStringLiteral("PKG_SPACE"));
    REQUIRE_BLOCKS(db.get());
    execQuietly(db.get(), QStringLiteral("DROP TABLE PKG_SPACE_T"));
    exec(db.get(), QStringLiteral("CREATE TABLE PKG_SPACE_T (N NUMBER)"));
    TOCISysDbmsSpace space;
    space.SetDatabaseName(db->DatabaseName());
    // No size can be negative, so starting from -1 shows that the call has written its results.
    double values[7] = {-1, -1, -1, -1, -1, -1, -1};
    space.UnusedSpace(dbaLogon().user, QStringLiteral("PKG_SPACE_T"), QStringLiteral("TABLE"), QString(),
                      values[0], values[1], values[2], values[3], values[4], values[5], values[6]);
    EXPECT_GE(values[0], 0);
    // The first two results are total blocks and total bytes, and a segment never has fewer bytes
    // than blocks.
    EXPECT_GE(values[1], values[0]);
    TOCISysDbmsSharedPool pool;
    pool.SetDatabaseName(db->DatabaseName());
    // the server keeps only what exists
    exec(db.get(), QStringLiteral("CREATE OR REPLACE PROCEDURE PKG_KEEP_P IS BEGIN NULL; END;"));
    pool.Keep(dbaLogon().user + QStringLiteral(".PKG_KEEP_P"), QStringLiteral("P"));
    // Keep returns nothing to check, so the pin is read back from the server's object cache.
    auto kept =
        queryOn(db.get(), QStringLiteral("SELECT KEPT FROM V$DB_OBJECT_CACHE WHERE NAME = 'PKG_KEEP_P'"));
    kept->Open();
    ASSERT_FALSE(kept->Eof());
    EXPECT_EQ(kept->Fields(0)->AsString(), QStringLiteral("YES"));
    kept->Close();
    // The pin would outlive the test and hold the procedure in the shared pool, so it is taken off
    // again.
    pool.Unkeep(dbaLogon().user + QStringLiteral(".PKG_KEEP_P"), QStringLiteral("P"));
    EXPECT_THROW(pool.Keep(QStringLiteral("SYS.NO_SUCH_UNIT"), QStringLiteral("P")), EDatabaseError);
}
