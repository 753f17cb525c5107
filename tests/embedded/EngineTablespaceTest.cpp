// Tablespaces made, grown, changed and dropped, seen through the storage views that
// must agree with each other: DBA_TABLESPACES, DBA_DATA_FILES, V$DATAFILE, DBA_FREE_SPACE,
// SYS.FILEXT$, V$FILESTAT, V$BACKUP.

#include "EngineTestSupport.h"

using namespace zelvar::embedded;
using zelvar::test::Rows;

namespace {

class EngineTablespace : public zelvar::test::EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        dba = logon("SYSTEM", "manager");
    }
    Rows q(const std::string& sql) { return query(*dba, sql); }
    void run(const std::string& sql) { exec(*dba, sql); }
    std::unique_ptr<Session> dba;
};

} // namespace

TEST_F(EngineTablespace, CreatedWithTwoFilesShowsEverywhere)
{
    run("CREATE TABLESPACE TS_A DATAFILE '/data/ts_a01.dbf' SIZE 5M AUTOEXTEND ON NEXT 1M MAXSIZE 50M,\n"
        "        '/data/ts_a02.dbf' SIZE 3M AUTOEXTEND OFF\n"
        "DEFAULT STORAGE(INITIAL 64K NEXT 128K MINEXTENTS 1 MAXEXTENTS 100 PCTINCREASE 0)\n"
        "MINIMUM EXTENT 64K NOLOGGING ONLINE");
    EXPECT_EQ(q("SELECT CONTENTS, STATUS, LOGGING, INITIAL_EXTENT, NEXT_EXTENT, MAX_EXTENTS, MIN_EXTLEN FROM "
                "DBA_TABLESPACES WHERE TABLESPACE_NAME = 'TS_A'"),
              (Rows{{"PERMANENT", "ONLINE", "NOLOGGING", "65536", "131072", "100", "65536"}}));
    EXPECT_EQ(q("SELECT FILE_NAME, BYTES, AUTOEXTENSIBLE, MAXBYTES, INCREMENT_BY FROM DBA_DATA_FILES WHERE "
                "TABLESPACE_NAME = 'TS_A' ORDER BY FILE_ID"),
              (Rows{{"/data/ts_a01.dbf", "5242880", "YES", "52428800", "128"},
                    {"/data/ts_a02.dbf", "3145728", "NO", "0", "0"}}));
    // the other views agree: one row per file, the whole of a new file free
    EXPECT_EQ(q("SELECT COUNT(*), SUM(BYTES) FROM V$DATAFILE WHERE NAME LIKE '/data/ts_a%'"),
              (Rows{{"2", "8388608"}}));
    EXPECT_EQ(q("SELECT SUM(BYTES) FROM DBA_FREE_SPACE WHERE TABLESPACE_NAME = 'TS_A'"), (Rows{{"8388608"}}));
    EXPECT_EQ(
        q("SELECT F.MAXEXTEND, F.INC FROM SYS.FILEXT$ F, DBA_DATA_FILES D WHERE F.FILE# = D.FILE_ID AND "
          "D.TABLESPACE_NAME = 'TS_A'"),
        (Rows{{"6400", "128"}}));
    EXPECT_EQ(q("SELECT COUNT(*) FROM DBA_TABLESPACES WHERE TABLESPACE_NAME = 'TS_A'"), (Rows{{"1"}}));
    // the seeded files keep their numbers; the new ones follow the second USERS file
    EXPECT_EQ(q("SELECT MIN(FILE_ID) FROM DBA_DATA_FILES WHERE TABLESPACE_NAME = 'TS_A'"), (Rows{{"6"}}));
}

TEST_F(EngineTablespace, FilesAreAddedResizedAndTakenOffline)
{
    run("CREATE TABLESPACE TS_B DATAFILE '/data/ts_b01.dbf' SIZE 5M");
    run("ALTER TABLESPACE TS_B ADD DATAFILE '/data/ts_b02.dbf' SIZE 5M AUTOEXTEND ON NEXT 1M MAXSIZE "
        "UNLIMITED");
    run("ALTER DATABASE DATAFILE '/data/ts_b02.dbf' RESIZE 20M");
    run("ALTER DATABASE DATAFILE '/data/ts_b01.dbf' AUTOEXTEND ON NEXT 2M MAXSIZE 100M");
    EXPECT_EQ(q("SELECT FILE_NAME, BYTES, AUTOEXTENSIBLE, INCREMENT_BY, MAXBLOCKS FROM DBA_DATA_FILES WHERE "
                "TABLESPACE_NAME = 'TS_B' ORDER BY FILE_ID"),
              (Rows{{"/data/ts_b01.dbf", "5242880", "YES", "256", "12800"},
                    {"/data/ts_b02.dbf", "20971520", "YES", "128", "4194302"}}));
    run("ALTER DATABASE DATAFILE '/data/ts_b01.dbf' AUTOEXTEND OFF");
    EXPECT_EQ(q("SELECT COUNT(*) FROM SYS.FILEXT$ F, DBA_DATA_FILES D WHERE F.FILE# = D.FILE_ID AND "
                "D.TABLESPACE_NAME = 'TS_B'"),
              (Rows{{"1"}}));
    run("ALTER DATABASE DATAFILE '/data/ts_b02.dbf' OFFLINE");
    EXPECT_EQ(q("SELECT STATUS FROM V$DATAFILE WHERE NAME = '/data/ts_b02.dbf'"), (Rows{{"OFFLINE"}}));
    run("ALTER TABLESPACE TS_B OFFLINE NORMAL");
    EXPECT_EQ(q("SELECT STATUS FROM DBA_TABLESPACES WHERE TABLESPACE_NAME = 'TS_B'"), (Rows{{"OFFLINE"}}));
    run("ALTER TABLESPACE TS_B ONLINE");
    run("ALTER TABLESPACE TS_B READ ONLY");
    EXPECT_EQ(q("SELECT STATUS FROM DBA_TABLESPACES WHERE TABLESPACE_NAME = 'TS_B'"), (Rows{{"READ ONLY"}}));
    // a file added to USERS is a file of its own beside the two the database file makes
    run("ALTER TABLESPACE USERS ADD DATAFILE '/data/users09.dbf' SIZE 1M");
    EXPECT_EQ(q("SELECT COUNT(*) FROM DBA_DATA_FILES WHERE TABLESPACE_NAME = 'USERS' AND FILE_NAME = "
                "'/data/users09.dbf' AND BYTES = 1048576"),
              (Rows{{"1"}}));
    EXPECT_EQ(q("SELECT COUNT(*) FROM DBA_DATA_FILES WHERE FILE_NAME LIKE '%users02%'"),
              q("SELECT CASE WHEN COUNT(*) > 0 THEN 1 ELSE 0 END FROM DBA_DATA_FILES WHERE FILE_ID = 5"));
}

TEST_F(EngineTablespace, DropTakesItsContentsOnlyWhenAsked)
{
    run("CREATE TABLESPACE TS_C DATAFILE '/data/ts_c01.dbf' SIZE 5M");
    exec("CREATE TABLE T_IN_C (ID NUMBER PRIMARY KEY) TABLESPACE TS_C");
    exec("CREATE TABLE T_REF_C (ID NUMBER REFERENCES T_IN_C(ID))");
    // the segment is listed in its tablespace, in that tablespace's file
    EXPECT_EQ(q("SELECT S.TABLESPACE_NAME, D.FILE_NAME FROM DBA_SEGMENTS S, DBA_DATA_FILES D WHERE "
                "S.SEGMENT_NAME = 'T_IN_C' AND D.FILE_ID = S.HEADER_FILE"),
              (Rows{{"TS_C", "/data/ts_c01.dbf"}}));
    EXPECT_EQ(errorOf(*dba, "DROP TABLESPACE TS_C").code, 1549);
    EXPECT_EQ(errorOf(*dba, "DROP TABLESPACE TS_C INCLUDING CONTENTS").code, 2449);
    EXPECT_EQ(q("SELECT COUNT(*) FROM DBA_TABLES WHERE TABLE_NAME = 'T_IN_C'"), (Rows{{"1"}}));
    run("DROP TABLESPACE TS_C INCLUDING CONTENTS CASCADE CONSTRAINTS");
    EXPECT_EQ(
        q("SELECT (SELECT COUNT(*) FROM DBA_TABLES WHERE TABLE_NAME = 'T_IN_C') + (SELECT COUNT(*) FROM "
          "DBA_TABLESPACES WHERE TABLESPACE_NAME = 'TS_C') + (SELECT COUNT(*) FROM DBA_DATA_FILES WHERE "
          "TABLESPACE_NAME = 'TS_C') FROM DUAL"),
        (Rows{{"0"}}));
    // the referring table stays, without its foreign key
    EXPECT_EQ(
        q("SELECT COUNT(*) FROM DBA_CONSTRAINTS WHERE TABLE_NAME = 'T_REF_C' AND CONSTRAINT_TYPE = 'R'"),
        (Rows{{"0"}}));
    exec("INSERT INTO T_REF_C VALUES (1)");
}

TEST_F(EngineTablespace, BackupBeginsPerTablespace)
{
    run("CREATE TABLESPACE TS_D DATAFILE '/data/ts_d01.dbf' SIZE 5M");
    run("ALTER TABLESPACE TS_D BEGIN BACKUP");
    // three tablespaces, one of them (TEMP) refuses: the others begin all the same
    int failed = 0;
    for (const char* ts : {"USERS", "TEMP", "SYSAUX"})
        failed += errorOf(*dba, std::string("ALTER TABLESPACE ") + ts + " BEGIN BACKUP").code != 0;
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(q("SELECT COUNT(DISTINCT D.TABLESPACE_NAME) FROM V$BACKUP B, DBA_DATA_FILES D WHERE B.FILE# = "
                "D.FILE_ID AND B.STATUS = 'ACTIVE'"),
              (Rows{{"3"}}));
    EXPECT_EQ(errorOf(*dba, "ALTER TABLESPACE TS_D BEGIN BACKUP").code, 1146);
    run("ALTER TABLESPACE TS_D END BACKUP");
    EXPECT_EQ(errorOf(*dba, "ALTER TABLESPACE TS_D END BACKUP").code, 1142);
}

TEST_F(EngineTablespace, OracleRefusalsKeepTheViewsAsTheyWere)
{
    run("CREATE TABLESPACE TS_E DATAFILE '/data/ts_e01.dbf' SIZE 1M");
    struct Case {
        const char* sql;
        int code;
    } cases[] = {
        {"CREATE TABLESPACE TS_E DATAFILE '/data/other.dbf' SIZE 1M", 1543},
        {"CREATE TABLESPACE TS_F DATAFILE '/data/ts_e01.dbf' SIZE 1M", 1537},
        {"CREATE TABLESPACE TS_F DATAFILE '/u01/app/oracle/oradata/zelvar/system01.dbf' SIZE 1M", 1537},
        {"CREATE TABLESPACE TS_F", 2199},
        {"CREATE TABLESPACE TS_F DATAFILE '/data/ts_f.dbf'", 1119},
        {"CREATE TABLESPACE TS_F DATAFILE '/data/ts_f.dbf' SIZE 1M BLOCKSIZE 16K", 29339},
        {"CREATE TEMPORARY TABLESPACE TS_F DATAFILE '/data/ts_f.dbf' SIZE 1M", 922},
        {"ALTER TABLESPACE TEMP ADD DATAFILE '/data/t.dbf' SIZE 1M", 3217},
        {"ALTER TABLESPACE UNDOTBS1 TEMPORARY", 30021},
        {"ALTER TABLESPACE NO_SUCH ADD DATAFILE '/data/x.dbf' SIZE 1M", 959},
        {"ALTER TABLESPACE SYSTEM OFFLINE", 1541},
        {"DROP TABLESPACE SYSTEM", 1550},
        {"DROP TABLESPACE NO_SUCH", 959},
        {"DROP TABLESPACE UNDOTBS1", 30013},
        {"DROP TABLESPACE TEMP", 12906},
        {"ALTER TABLESPACE TS_E END BACKUP", 1142},
    };
    for (const Case& c : cases)
        EXPECT_EQ(errorOf(*dba, c.sql).code, c.code) << c.sql;
    EXPECT_EQ(errorOf(*app, "CREATE TABLESPACE TS_G DATAFILE '/data/g.dbf' SIZE 1M").code, 1031);
    EXPECT_EQ(q("SELECT COUNT(*) FROM DBA_TABLESPACES WHERE TABLESPACE_NAME LIKE 'TS_%'"), (Rows{{"1"}}));
    EXPECT_EQ(q("SELECT COUNT(*) FROM DBA_DATA_FILES WHERE FILE_NAME LIKE '/data/%'"), (Rows{{"1"}}));
}

TEST_F(EngineTablespace, TemporaryAndUndoTablespaces)
{
    run("CREATE TEMPORARY TABLESPACE TS_TMP TEMPFILE '/data/tmp01.dbf' SIZE 2M");
    run("CREATE UNDO TABLESPACE TS_UNDO DATAFILE '/data/undo01.dbf' SIZE 2M");
    EXPECT_EQ(q("SELECT TABLESPACE_NAME, CONTENTS, LOGGING FROM DBA_TABLESPACES WHERE TABLESPACE_NAME IN "
                "('TS_TMP', 'TS_UNDO') ORDER BY 1"),
              (Rows{{"TS_TMP", "TEMPORARY", "NOLOGGING"}, {"TS_UNDO", "UNDO", "LOGGING"}}));
    EXPECT_EQ(q("SELECT COUNT(*) FROM DBA_TEMP_FILES WHERE FILE_NAME = '/data/tmp01.dbf'"), (Rows{{"1"}}));
    EXPECT_EQ(q("SELECT COUNT(*) FROM V$TEMPFILE WHERE NAME = '/data/tmp01.dbf'"), (Rows{{"1"}}));
    run("ALTER TABLESPACE TS_TMP ADD TEMPFILE '/data/tmp02.dbf' SIZE 2M");
    EXPECT_EQ(q("SELECT COUNT(*) FROM DBA_TEMP_FILES WHERE TABLESPACE_NAME = 'TS_TMP'"), (Rows{{"2"}}));
    // a permanent tablespace made temporary and back
    run("CREATE TABLESPACE TS_P DATAFILE '/data/p01.dbf' SIZE 1M");
    run("ALTER TABLESPACE TS_P TEMPORARY");
    EXPECT_EQ(q("SELECT CONTENTS FROM DBA_TABLESPACES WHERE TABLESPACE_NAME = 'TS_P'"),
              (Rows{{"TEMPORARY"}}));
    run("ALTER TABLESPACE TS_P PERMANENT");
    run("DROP TABLESPACE TS_TMP");
    run("DROP TABLESPACE TS_UNDO");
    EXPECT_EQ(q("SELECT COUNT(*) FROM DBA_TEMP_FILES WHERE TABLESPACE_NAME = 'TS_TMP'"), (Rows{{"0"}}));
}

TEST_F(EngineTablespace, FileStatisticsCountAndJoinTheDataFiles)
{
    // the window's file I/O query, as it sends it
    const std::string io =
        "SELECT\r\n  NAME \"Name\",\r\n  PHYRDS \"Phy Rds\",\r\n  PHYWRTS \"Phy Wrts\",\r\n"
        "  PHYRDS + PHYWRTS \"Total IO\",\r\n  TRUNC(PHYRDS / read_sum * 100,2) \"Read(%%)\",\r\n"
        "  TRUNC(PHYWRTS / write_sum * 100,2) \"Write(%%)\",\r\n"
        "  TRUNC((PHYRDS + PHYWRTS) / (read_sum + write_sum) * 100,  2) \"Total IO(%%)\",\r\n"
        "  AVGIOTIM \"Avg IO Time\"\r\nFROM\r\n  V$FILESTAT a,\r\n  V$DATAFILE b,\r\n"
        "  (SELECT\r\n     SUM(PHYRDS) read_sum,\r\n     SUM(PHYWRTS) write_sum\r\n   FROM\r\n"
        "     V$FILESTAT) c\r\nWHERE\r\n  a.FILE# = b.FILE#\r\nORDER BY\r\n  PHYRDS + PHYWRTS DESC";
    Rows before = q(io);
    ASSERT_EQ(before.size(), q("SELECT FILE# FROM V$DATAFILE").size());
    const std::string usersReads = "SELECT PHYRDS, PHYWRTS FROM V$FILESTAT WHERE FILE# = 4";
    const Rows r1 = q(usersReads);
    query("SELECT * FROM EMP");
    exec("UPDATE EMP SET SAL = SAL WHERE 1 = 0");
    const Rows r2 = q(usersReads);
    EXPECT_GT(std::stoll(r2[0][0]), std::stoll(r1[0][0]));
    EXPECT_GT(std::stoll(r2[0][1]), std::stoll(r1[0][1]));
}

TEST_F(EngineTablespace, TableMadeInUsersStaysThereWhenItsOwnersDefaultMoves)
{
    // a table and its key index in USERS without attributes of their own, then a new default
    exec("CREATE TABLE SEG_PLAIN (ID NUMBER PRIMARY KEY, NAME VARCHAR2(10))");
    exec("CREATE TABLE SEG_OWN (ID NUMBER CONSTRAINT SEG_OWN_PK PRIMARY KEY USING INDEX PCTFREE 5) PCTFREE 20");
    run("CREATE TABLESPACE TS_MOVED DATAFILE '/data/moved01.dbf' SIZE 2M");
    run("ALTER USER ZELVAR DEFAULT TABLESPACE TS_MOVED");
    EXPECT_EQ(q("SELECT TABLE_NAME, TABLESPACE_NAME, PCT_FREE FROM DBA_TABLES WHERE OWNER = 'ZELVAR' AND "
                "TABLE_NAME LIKE 'SEG%' ORDER BY 1"),
              (Rows{{"SEG_OWN", "USERS", "20"}, {"SEG_PLAIN", "USERS", "10"}}));
    EXPECT_EQ(q("SELECT TABLE_NAME, TABLESPACE_NAME, PCT_FREE FROM DBA_INDEXES WHERE OWNER = 'ZELVAR' AND "
                "TABLE_NAME LIKE 'SEG%' ORDER BY 1"),
              (Rows{{"SEG_OWN", "USERS", "5"}, {"SEG_PLAIN", "USERS", "10"}}));
    EXPECT_EQ(q("SELECT SEGMENT_TYPE, TABLESPACE_NAME FROM DBA_SEGMENTS WHERE OWNER = 'ZELVAR' AND "
                "SEGMENT_NAME = 'SEG_PLAIN'"),
              (Rows{{"TABLE", "USERS"}}));
    // a table made now goes to the new default
    exec("CREATE TABLE SEG_NEW (ID NUMBER PRIMARY KEY)");
    EXPECT_EQ(q("SELECT TABLESPACE_NAME FROM DBA_TABLES WHERE OWNER = 'ZELVAR' AND TABLE_NAME = 'SEG_NEW'"),
              (Rows{{"TS_MOVED"}}));
    // USERS holds the tables: it cannot become a temporary tablespace
    EXPECT_EQ(errorOf(*dba, "ALTER TABLESPACE USERS TEMPORARY").code, 1662);
    // the recycle bin shows where the table and its index were, not the owner's default now
    exec("DROP TABLE SEG_PLAIN");
    EXPECT_EQ(query("SELECT TYPE, TS_NAME FROM USER_RECYCLEBIN WHERE ORIGINAL_NAME = 'SEG_PLAIN' OR "
                    "TYPE = 'INDEX' ORDER BY 1"),
              (Rows{{"INDEX", "USERS"}, {"TABLE", "USERS"}}));
    exec("FLASHBACK TABLE SEG_PLAIN TO BEFORE DROP");
    EXPECT_EQ(q("SELECT TABLESPACE_NAME FROM DBA_TABLES WHERE OWNER = 'ZELVAR' AND TABLE_NAME = 'SEG_PLAIN'"),
              (Rows{{"USERS"}}));
}
