// Rollback segments made by the DBA, tables and indexes moved between tablespaces, and
// the segment views that must follow them: DBA_ROLLBACK_SEGS, V$ROLLSTAT, DBA_SEGMENTS,
// DBA_EXTENTS, DBA_FREE_SPACE and DBMS_SPACE.UNUSED_SPACE.

#include "EngineTestSupport.h"

using namespace zelvar::embedded;
using zelvar::test::Rows;

namespace {

// Shared fixture for the tests below. Each test gets its own fixture object, so dba is a new
// SYSTEM session every time, and a DBA logon is needed because the tests create tablespaces, read
// DBA_ views and work on tables in the ZELVAR schema.
class EngineSpaceAdmin : public zelvar::test::EngineFixture {
protected:
    void SetUp() override
    {
        // The base setup comes first, then the logon; q and run dereference dba, so neither may be
        // used before this has finished.
        EngineFixture::SetUp();
        dba = logon("SYSTEM", "manager");
    }
    Rows q(const std::string& sql) { return query(*dba, sql); }
    void run(const std::string& sql) { exec(*dba, sql); }
    // Owned by the derived fixture, so the session is destroyed after TearDown but before the
    // members of EngineFixture.
    std::unique_ptr<Session> dba;
};

} // namespace

// Follows one segment, RB_A, through its states: offline when made, online, offline again,
// dropped. The steps build on each other, since the sizes and error codes expected later depend on
// the state left by the earlier statements.
TEST_F(EngineSpaceAdmin, RollbackSegmentIsMadeAlteredShrunkAndDropped)
{
    run("CREATE TABLESPACE RBS_TS DATAFILE '/data/rbs01.dbf' SIZE 5M");
    // MINEXTENTS 2 gives the segment two extents at once. The size expected below is 131072 bytes,
    // which is 2 x 64K and not INITIAL plus NEXT (64K + 32K = 96K): the view reports NEXT as given
    // while the space is taken in 64K extents.
    run("CREATE PUBLIC ROLLBACK SEGMENT RB_A TABLESPACE RBS_TS STORAGE(INITIAL 64K NEXT 32K OPTIMAL 256K "
        "MINEXTENTS 2 MAXEXTENTS 50)");
    // made offline, with its storage
    EXPECT_EQ(
        q("SELECT OWNER, TABLESPACE_NAME, INITIAL_EXTENT, NEXT_EXTENT, MIN_EXTENTS, MAX_EXTENTS, STATUS, "
          "FILE_ID FROM DBA_ROLLBACK_SEGS WHERE SEGMENT_NAME = 'RB_A'"),
        (Rows{{"PUBLIC", "RBS_TS", "65536", "32768", "2", "50", "OFFLINE", "6"}}));
    // its first extents take space in its tablespace
    EXPECT_EQ(q("SELECT BYTES, EXTENTS, TABLESPACE_NAME FROM DBA_SEGMENTS WHERE SEGMENT_NAME = 'RB_A'"),
              (Rows{{"131072", "2", "RBS_TS"}}));
    // The whole 5M file counts as usable here, with no header space held back: 5242880 - 131072 =
    // 5111808 bytes.
    EXPECT_EQ(q("SELECT SUM(BYTES) FROM DBA_FREE_SPACE WHERE TABLESPACE_NAME = 'RBS_TS'"),
              (Rows{{std::to_string(5 * 1048576 - 131072)}}));
    // An offline segment has no row in V$ROLLSTAT, so the join finds nothing until the segment is
    // put online.
    EXPECT_EQ(q("SELECT COUNT(*) FROM V$ROLLSTAT V, DBA_ROLLBACK_SEGS R WHERE R.SEGMENT_ID = V.USN AND "
                "R.SEGMENT_NAME = 'RB_A'"),
              (Rows{{"0"}}));
    run("ALTER ROLLBACK SEGMENT RB_A ONLINE");
    run("ALTER ROLLBACK SEGMENT RB_A STORAGE(NEXT 128K MAXEXTENTS UNLIMITED)");
    // NEXT 128K shows as 131072 and UNLIMITED as 2147483645. OPTSIZE keeps the 256K given at
    // creation because the ALTER does not name OPTIMAL, and RSSIZE stays at 131072 because new
    // storage values do not resize extents already allocated.
    EXPECT_EQ(
        q("SELECT R.STATUS, R.NEXT_EXTENT, R.MAX_EXTENTS, V.OPTSIZE, V.RSSIZE FROM DBA_ROLLBACK_SEGS R, "
          "V$ROLLSTAT V WHERE R.SEGMENT_ID = V.USN(+) AND R.SEGMENT_NAME = 'RB_A'"),
        (Rows{{"ONLINE", "131072", "2147483645", "262144", "131072"}}));
    // 1535 is the error for a name already in use; it comes back although this statement leaves
    // out PUBLIC.
    EXPECT_EQ(errorOf(*dba, "CREATE ROLLBACK SEGMENT RB_A TABLESPACE RBS_TS").code, 1535);
    EXPECT_EQ(errorOf(*dba, "CREATE ROLLBACK SEGMENT RB_B TABLESPACE NO_SUCH_TS").code, 959);
    // 30022 is raised because UNDOTBS1 is an undo tablespace, where segments cannot be created by
    // hand.
    EXPECT_EQ(errorOf(*dba, "CREATE ROLLBACK SEGMENT RB_B TABLESPACE UNDOTBS1").code, 30022);
    // 1603 refuses an OPTIMAL smaller than the segment's starting extents. No MINEXTENTS is given,
    // so the 64K asked for has to fall short of the default minimum.
    EXPECT_EQ(
        errorOf(*dba, "CREATE ROLLBACK SEGMENT RB_B TABLESPACE RBS_TS STORAGE(INITIAL 64K OPTIMAL 64K)").code,
        1603);

    // every online segment has the same size and extents in DBA_SEGMENTS as in V$ROLLSTAT,
    // and its extents add up to it
    auto sizesAgree = [&] {
        // The second query has no status filter and relies on V$ROLLSTAT listing online segments
        // only. BLOCKS * 8192 ties the check to an 8K block size.
        EXPECT_EQ(q("SELECT S.SEGMENT_NAME, S.BYTES, S.BLOCKS * 8192, S.EXTENTS FROM DBA_SEGMENTS S, "
                    "DBA_ROLLBACK_SEGS R WHERE S.SEGMENT_TYPE = 'ROLLBACK' AND R.SEGMENT_NAME = S.SEGMENT_NAME AND "
                    "R.STATUS = 'ONLINE' ORDER BY 1"),
                  q("SELECT R.SEGMENT_NAME, V.RSSIZE, V.RSSIZE, V.EXTENTS FROM DBA_ROLLBACK_SEGS R, V$ROLLSTAT V "
                    "WHERE V.USN = R.SEGMENT_ID ORDER BY 1"));
        // Offline segments are compared here as well, since neither query looks at the status.
        EXPECT_EQ(q("SELECT SEGMENT_NAME, BYTES, EXTENTS FROM DBA_SEGMENTS WHERE SEGMENT_TYPE = 'ROLLBACK' ORDER BY 1"),
                  q("SELECT SEGMENT_NAME, SUM(BYTES), COUNT(*) FROM DBA_EXTENTS WHERE SEGMENT_TYPE = 'ROLLBACK' "
                    "GROUP BY SEGMENT_NAME ORDER BY 1"));
    };
    sizesAgree();
    auto undoFree = [&] {
        return std::atoll(
            q("SELECT SUM(BYTES) FROM DBA_FREE_SPACE WHERE TABLESPACE_NAME = 'UNDOTBS1'")[0][0].c_str());
    };
    // Read before the first shrink, so that the check after both shrinks can measure everything
    // they gave back.
    const long long freeBefore = undoFree();

    // a shrink brings an online segment down to the size asked for, not below its smallest
    const Rows before = q("SELECT RSSIZE FROM V$ROLLSTAT WHERE USN = 1");
    // An assertion that ends the test, because the sizes and the freed space checked below are all
    // worked out from this starting value.
    ASSERT_EQ(before, (Rows{{"311296"}}));
    run("ALTER ROLLBACK SEGMENT \"_SYSSMU1$\" SHRINK TO 240K");
    // 240K is 245760 bytes and is reached exactly; SHRINKS goes up by one with each shrink.
    EXPECT_EQ(q("SELECT RSSIZE, SHRINKS FROM V$ROLLSTAT WHERE USN = 1"), (Rows{{"245760", "1"}}));
    run("ALTER ROLLBACK SEGMENT \"_SYSSMU1$\" SHRINK TO 1K");
    // 1K is far below the two extents the segment must keep, so it stops at 229376 bytes (224K)
    // and the shrink is still counted.
    EXPECT_EQ(q("SELECT RSSIZE, SHRINKS FROM V$ROLLSTAT WHERE USN = 1"), (Rows{{"229376", "2"}}));
    // the server's own segment shrank in the segment views too, and its space is free again
    EXPECT_EQ(q("SELECT BYTES, EXTENTS FROM DBA_SEGMENTS WHERE SEGMENT_NAME = '_SYSSMU1$'"),
              (Rows{{"229376", "2"}}));
    sizesAgree();
    // The two shrinks together return 311296 - 229376 = 81920 bytes, ten 8K blocks, to the undo
    // tablespace.
    EXPECT_EQ(undoFree(), freeBefore + (311296 - 229376));
    run("ALTER ROLLBACK SEGMENT RB_A OFFLINE");
    // 1598 means the segment is not online, which is why it was taken offline just before.
    EXPECT_EQ(errorOf(*dba, "ALTER ROLLBACK SEGMENT RB_A SHRINK").code, 1598);

    // only an offline made segment can be dropped
    run("ALTER ROLLBACK SEGMENT RB_A ONLINE");
    // 1545 refuses the drop while the segment is online.
    EXPECT_EQ(errorOf(*dba, "DROP ROLLBACK SEGMENT RB_A").code, 1545);
    run("ALTER ROLLBACK SEGMENT RB_A OFFLINE");
    run("DROP ROLLBACK SEGMENT RB_A");
    EXPECT_EQ(q("SELECT COUNT(*) FROM DBA_ROLLBACK_SEGS WHERE SEGMENT_NAME = 'RB_A'"), (Rows{{"0"}}));
    // After the drop the name is unknown, giving 1534.
    EXPECT_EQ(errorOf(*dba, "ALTER ROLLBACK SEGMENT RB_A ONLINE").code, 1534);
}

TEST_F(EngineSpaceAdmin, MovedSegmentsShowInTheirNewTablespace)
{
    run("CREATE TABLESPACE MOVE_TS DATAFILE '/data/move01.dbf' SIZE 4M");
    run("CREATE TABLE ZELVAR.MV_T (ID NUMBER, TXT VARCHAR2(200))");
    run("CREATE INDEX ZELVAR.MV_I ON ZELVAR.MV_T(ID)");
    for (int k = 0; k < 200; ++k)
        run("INSERT INTO ZELVAR.MV_T VALUES (" + std::to_string(k) + ", RPAD('x', 180, 'y'))");
    run("COMMIT");
    // Kept from before the move, to show later that the table takes the same number of bytes in
    // MOVE_TS.
    const Rows bytes = q("SELECT BYTES FROM DBA_SEGMENTS WHERE OWNER = 'ZELVAR' AND SEGMENT_NAME = 'MV_T'");
    run("ALTER TABLE ZELVAR.MV_T MOVE TABLESPACE MOVE_TS");
    // Moving a table does not take its indexes along, so the index needs its own rebuild.
    run("ALTER INDEX ZELVAR.MV_I REBUILD TABLESPACE MOVE_TS");
    EXPECT_EQ(
        q("SELECT SEGMENT_NAME, TABLESPACE_NAME FROM DBA_SEGMENTS WHERE OWNER = 'ZELVAR' AND SEGMENT_NAME "
          "IN ('MV_T', 'MV_I') ORDER BY 1"),
        (Rows{{"MV_I", "MOVE_TS"}, {"MV_T", "MOVE_TS"}}));
    EXPECT_EQ(q("SELECT TABLESPACE_NAME FROM ALL_TABLES WHERE OWNER = 'ZELVAR' AND TABLE_NAME = 'MV_T'"),
              (Rows{{"MOVE_TS"}}));
    EXPECT_EQ(q("SELECT COUNT(*) FROM ZELVAR.MV_T"), (Rows{{"200"}}));
    // the extents moved with it: the new tablespace's free space is its file less them
    EXPECT_EQ(q("SELECT SUM(BYTES) FROM DBA_EXTENTS WHERE OWNER = 'ZELVAR' AND SEGMENT_NAME = 'MV_T' AND "
                "TABLESPACE_NAME = 'MOVE_TS'"),
              bytes);
    // Compares sums instead of fixed sizes, so it holds however large the table and index extents
    // are.
    EXPECT_EQ(
        q("SELECT F.BYTES - (SELECT SUM(BYTES) FROM DBA_EXTENTS WHERE TABLESPACE_NAME = 'MOVE_TS') FROM "
          "DBA_DATA_FILES F WHERE F.TABLESPACE_NAME = 'MOVE_TS'"),
        q("SELECT SUM(BYTES) FROM DBA_FREE_SPACE WHERE TABLESPACE_NAME = 'MOVE_TS'"));
    EXPECT_EQ(errorOf(*dba, "ALTER TABLE ZELVAR.MV_T MOVE TABLESPACE NO_SUCH_TS").code, 959);
    EXPECT_EQ(errorOf(*dba, "ALTER INDEX ZELVAR.MV_I REBUILD TABLESPACE NO_SUCH_TS").code, 959);
    // The refused move must leave the table where it was.
    EXPECT_EQ(q("SELECT TABLESPACE_NAME FROM DBA_SEGMENTS WHERE OWNER = 'ZELVAR' AND SEGMENT_NAME = 'MV_T'"),
              (Rows{{"MOVE_TS"}}));
}

TEST_F(EngineSpaceAdmin, ExtentsGrowWithRowsAndAgreeWithTheSpacePackage)
{
    run("CREATE TABLE ZELVAR.GR_A (ID NUMBER, TXT VARCHAR2(400))");
    run("CREATE TABLE ZELVAR.GR_B (ID NUMBER, TXT VARCHAR2(400))");
    auto extents = [&](const char* t) {
        return std::atoll(q(std::string("SELECT COUNT(*) FROM DBA_EXTENTS WHERE OWNER = 'ZELVAR' AND "
                                        "SEGMENT_NAME = '") +
                            t + "'")[0][0]
                              .c_str());
    };
    // Extent count of the table while still empty, the baseline for the growth check.
    const long long first = extents("GR_A");
    // rows of the two tables in turns of several blocks each: their extents interleave
    for (int k = 0; k < 300; ++k) {
        // Rows 0-49 go to GR_A, 50-99 to GR_B, 100-149 to GR_A and so on, 150 rows each. Fifty
        // rows hold 19000 bytes of text, more than two 8K blocks.
        const std::string table = (k / 50) % 2 == 0 ? "GR_A" : "GR_B";
        run("INSERT INTO ZELVAR." + table + " VALUES (" + std::to_string(k) + ", RPAD('a', 380, 'a'))");
    }
    // Brings GR_A to 300 rows, at least 114000 bytes of text, so that it must grow past its early
    // extents.
    for (int k = 0; k < 150; ++k)
        run("INSERT INTO ZELVAR.GR_A VALUES (" + std::to_string(k) + ", RPAD('a', 380, 'a'))");
    run("COMMIT");
    EXPECT_GT(extents("GR_A"), first);
    EXPECT_GT(extents("GR_A"), 2);
    // some extent does not start where the one before it ended
    EXPECT_GT(
        std::atoll(q("SELECT COUNT(*) FROM DBA_EXTENTS A, DBA_EXTENTS B WHERE A.OWNER = 'ZELVAR' AND "
                     "A.SEGMENT_NAME = 'GR_A' AND B.OWNER = A.OWNER AND B.SEGMENT_NAME = A.SEGMENT_NAME AND "
                     "B.EXTENT_ID = A.EXTENT_ID + 1 AND B.FILE_ID = A.FILE_ID AND B.BLOCK_ID <> A.BLOCK_ID + "
                     "A.BLOCKS")[0][0]
                       .c_str()),
        0);
    EXPECT_EQ(
        q("SELECT BLOCKS, EXTENTS FROM DBA_SEGMENTS WHERE OWNER = 'ZELVAR' AND SEGMENT_NAME = 'GR_A'"),
        q("SELECT SUM(BLOCKS), COUNT(*) FROM DBA_EXTENTS WHERE OWNER = 'ZELVAR' AND SEGMENT_NAME = 'GR_A'"));
    run("CREATE TABLE ZELVAR.GR_OUT (TB NUMBER, UB NUMBER)");
    // The package returns its figures through OUT variables, so the block stores them in a table
    // where a query can read them.
    run("DECLARE tb NUMBER; tby NUMBER; ub NUMBER; uby NUMBER; f NUMBER; b NUMBER; l NUMBER; BEGIN "
        "DBMS_SPACE.UNUSED_SPACE('ZELVAR', 'GR_A', 'TABLE', tb, tby, ub, uby, f, b, l); "
        "INSERT INTO ZELVAR.GR_OUT VALUES (tb, ub); END;");
    EXPECT_EQ(q("SELECT TB FROM ZELVAR.GR_OUT"),
              q("SELECT BLOCKS FROM DBA_SEGMENTS WHERE OWNER = 'ZELVAR' AND SEGMENT_NAME = 'GR_A'"));
}

// A table of a mixed-case name holding rows has its segment and extents as any other: the
// high-water mark view reads figures above 0 for it.
TEST_F(EngineSpaceAdmin, AMixedCaseTableHasItsSegmentFigures)
{
    // The quoted name keeps its case in the dictionary, so the string literals below must spell it
    // Copy_DEPT exactly; an upper-cased lookup would find nothing.
    run("CREATE TABLE ZELVAR.\"Copy_DEPT\" AS SELECT * FROM ZELVAR.DEPT");
    EXPECT_EQ(q("SELECT COUNT(*) FROM ZELVAR.\"Copy_DEPT\""), q("SELECT COUNT(*) FROM ZELVAR.DEPT"));
    EXPECT_GT(std::atoll(q("SELECT COUNT(*) FROM DBA_EXTENTS WHERE OWNER = 'ZELVAR' AND SEGMENT_NAME = "
                           "'Copy_DEPT'")[0][0]
                             .c_str()),
              0);
    EXPECT_GT(std::atoll(q("SELECT BLOCKS FROM DBA_SEGMENTS WHERE OWNER = 'ZELVAR' AND SEGMENT_NAME = "
                           "'Copy_DEPT'")[0][0]
                             .c_str()),
              0);
    run("CREATE TABLE ZELVAR.GR_MIXED_OUT (TB NUMBER, UB NUMBER)");
    run("DECLARE tb NUMBER; tby NUMBER; ub NUMBER; uby NUMBER; f NUMBER; b NUMBER; l NUMBER; BEGIN "
        "DBMS_SPACE.UNUSED_SPACE('ZELVAR', 'Copy_DEPT', 'TABLE', tb, tby, ub, uby, f, b, l); "
        "INSERT INTO ZELVAR.GR_MIXED_OUT VALUES (tb, ub); END;");
    // Checked above 0 separately, because the comparison that follows would also pass if both
    // sides were 0.
    EXPECT_GT(std::atoll(q("SELECT TB FROM ZELVAR.GR_MIXED_OUT")[0][0].c_str()), 0);
    EXPECT_EQ(q("SELECT TB FROM ZELVAR.GR_MIXED_OUT"),
              q("SELECT BLOCKS FROM DBA_SEGMENTS WHERE OWNER = 'ZELVAR' AND SEGMENT_NAME = 'Copy_DEPT'"));
}
