// Tablespace, data file and rollback segment states with their effect, the segment
// attributes the dictionary shows, global temporary tables per session, and the
// grant views of the owner's side.

#include "EngineTestSupport.h"

#include <sqlite3.h>

using namespace zelvar::embedded;
using zelvar::test::Rows;

namespace {

// Checks the engine's Oracle-style storage commands by running SQL and comparing error codes,
// messages and dictionary view rows. An ordinary session owns the tables and a second one, logged
// on as SYSTEM, issues the storage changes, so a change made in one session is judged by its
// effect in the other. Both work on one database with a single write lock, which is why tests
// commit or roll back before the other session writes. One test closes everything, edits the
// database file directly through SQLite and opens it again.
const char* sysauxFile = "/u01/app/oracle/oradata/zelvar/sysaux01.dbf";

class EngineStorage : public zelvar::test::EngineFixture {
protected:
    // The base set-up has to run first, since logging on needs the database it prepares.
    void SetUp() override
    {
        EngineFixture::SetUp();
        dba = logon("SYSTEM", "manager");
    }
    std::string one(Session& s, const std::string& sql)
    {
        Rows r = query(s, sql);
        return r.empty() || r[0].empty() ? "<none>" : r[0][0];
    }
    std::string one(const std::string& sql) { return one(*app, sql); }
    // Tests that close the database must reset this session before db, as they do with app.
    std::unique_ptr<Session> dba;
};

} // namespace

// The ordinary session names objects that exist, so its 1031 comes from the missing privilege and
// not from a bad name. The SYSTEM cases then cover unknown names and refused states.
TEST_F(EngineStorage, AlterCommandsCheckPrivilegeAndNames)
{
    // A code of 0 means that the statement must succeed. USERS is already online and writable at
    // this point: READ WRITE is refused with 1646, while ONLINE is accepted without effect.
    struct Case {
        bool asDba;
        const char* sql;
        int code;
    } cases[] = {
        {false, "ALTER TABLESPACE USERS READ ONLY", 1031},
        {false, "ALTER DATABASE DATAFILE '/u01/app/oracle/oradata/zelvar/users01.dbf' ONLINE", 1031},
        {false, "ALTER ROLLBACK SEGMENT \"_SYSSMU1$\" OFFLINE", 1031},
        {true, "ALTER TABLESPACE \"NO_SUCH_TS\" READ ONLY", 959},
        {true, "ALTER TABLESPACE NO_SUCH_TS BEGIN BACKUP", 959},
        {true, "ALTER DATABASE DATAFILE '/data/it''s.dbf' ONLINE", 1516},
        {true, "ALTER DATABASE DATAFILE 99 RESIZE 10M", 1516},
        {true, "ALTER ROLLBACK SEGMENT \"NO_SUCH_RBS\" ONLINE", 1534},
        {true, "ALTER TABLESPACE SYSTEM READ ONLY", 1643},
        {true, "ALTER TABLESPACE SYSTEM OFFLINE", 1541},
        {true, "ALTER TABLESPACE UNDOTBS1 READ ONLY", 30021},
        {true, "ALTER TABLESPACE USERS READ WRITE", 1646},
        {true, "ALTER DATABASE DATAFILE 1 OFFLINE", 1541},
        {true, "CREATE TABLE ZELVAR.T_NOWHERE (A NUMBER) TABLESPACE NO_SUCH_TS", 959},
        {true, "ALTER TABLESPACE USERS ONLINE", 0},
        {true, "ALTER TABLESPACE USERS COALESCE", 0},
    };
    // The statement text is added to the failure output because the rows share one check and
    // several expect the same code.
    for (const Case& c : cases)
        EXPECT_EQ(errorOf(c.asDba ? *dba : *app, c.sql).code, c.code) << c.sql;
    EXPECT_EQ(errorOf(*dba, "ALTER TABLESPACE NO_SUCH_TS READ ONLY").message,
              "ORA-00959: tablespace 'NO_SUCH_TS' does not exist");
}

// Follows one table through read only and back to read write, with SYSTEM changing the state and
// the owner attempting the writes.
TEST_F(EngineStorage, AReadOnlyTablespaceRefusesWritesToItsTables)
{
    exec("CREATE TABLE T_AUX (A NUMBER) TABLESPACE SYSAUX");
    exec("INSERT INTO T_AUX VALUES (1)");
    // Ends the owner's transaction so that SYSTEM's session can get the write lock for its ALTER.
    app->commit();
    exec(*dba, "ALTER TABLESPACE SYSAUX READ ONLY");
    EXPECT_EQ(one(*dba, "SELECT STATUS FROM DBA_TABLESPACES WHERE TABLESPACE_NAME = 'SYSAUX'"), "READ ONLY");
    // File 3 is SYSAUX's data file, so the tablespace state must show in the file's view too.
    EXPECT_EQ(one(*dba, "SELECT ENABLED FROM V$DATAFILE WHERE FILE# = 3"), "READ ONLY");
    // another session: writes fail with Oracle's pair of errors, reads go on
    OraError e = errorOf("INSERT INTO T_AUX VALUES (2)");
    EXPECT_EQ(e.code, 372);
    // The two errors form one message joined by a line break, and the second names the file by
    // number and path.
    EXPECT_EQ(e.message,
              std::string("ORA-00372: file 3 cannot be modified at this time\nORA-01110: data file 3: '") +
                  sysauxFile + "'");
    EXPECT_EQ(errorOf("UPDATE T_AUX SET A = 5").code, 372);
    EXPECT_EQ(errorOf("DELETE FROM T_AUX").code, 372);
    EXPECT_EQ(errorOf("TRUNCATE TABLE T_AUX").code, 372);
    // The one committed row is still there, so the refused UPDATE, DELETE and TRUNCATE left no
    // partial effect.
    EXPECT_EQ(one("SELECT COUNT(*) FROM T_AUX"), "1");
    // tables of other tablespaces take writes; a new table cannot go there
    EXPECT_EQ(errorOf("UPDATE DEPT SET LOC = LOC").code, 0);
    // Creating a table in a read-only tablespace has its own code, 1647, unlike the 372 for
    // writing to an existing one.
    EXPECT_EQ(errorOf("CREATE TABLE T_AUX2 (A NUMBER) TABLESPACE SYSAUX").code, 1647);
    // the guard stays when the table is made anew by a column change
    EXPECT_EQ(errorOf("ALTER TABLE T_AUX ADD (B NUMBER)").code, 0);
    // The column list is needed now that the table has both A and B; a bare VALUES (3) would fail
    // on the value count before showing anything about the guard.
    EXPECT_EQ(errorOf("INSERT INTO T_AUX (A) VALUES (3)").code, 372);
    app->rollback(); // the server's write lock is one for the database
    EXPECT_EQ(errorOf(*dba, "ALTER TABLESPACE SYSAUX READ ONLY").code, 1644);
    exec(*dba, "ALTER TABLESPACE SYSAUX READ WRITE");
    EXPECT_EQ(errorOf("INSERT INTO T_AUX (A) VALUES (3)").code, 0);
    EXPECT_EQ(one(*dba, "SELECT STATUS FROM DBA_TABLESPACES WHERE TABLESPACE_NAME = 'SYSAUX'"), "ONLINE");
}

// Covers the two ways to make the same rows unreachable: taking the whole tablespace offline, and
// taking just its data file offline.
TEST_F(EngineStorage, OfflineTablespacesAndDataFiles)
{
    exec("CREATE TABLE T_AUX (A NUMBER) TABLESPACE SYSAUX");
    exec(*dba, "ALTER TABLESPACE SYSAUX OFFLINE NORMAL");
    // Offline gives 376, where read only gives 372.
    EXPECT_EQ(errorOf("INSERT INTO T_AUX VALUES (1)").code, 376);
    EXPECT_EQ(one(*dba, "SELECT ONLINE_STATUS FROM DBA_DATA_FILES WHERE FILE_ID = 3"), "OFFLINE");
    app->rollback();
    // An offline tablespace cannot go straight to read only; it has to come online first.
    EXPECT_EQ(errorOf(*dba, "ALTER TABLESPACE SYSAUX READ ONLY").code, 1539);
    exec(*dba, "ALTER TABLESPACE SYSAUX ONLINE");
    EXPECT_EQ(errorOf("INSERT INTO T_AUX VALUES (1)").code, 0);
    app->commit();

    // a data file by number or by name: offline and online, resized, autoextend
    exec(*dba, "ALTER DATABASE DATAFILE 3 OFFLINE");
    // ENABLED turns to DISABLED along with the OFFLINE status, so both columns must follow the
    // file's state.
    EXPECT_EQ(query(*dba, "SELECT STATUS, ENABLED FROM V$DATAFILE WHERE FILE# = 3"),
              (Rows{{"OFFLINE", "DISABLED"}}));
    EXPECT_EQ(errorOf("DELETE FROM T_AUX").code, 376);
    app->rollback();
    // The file was taken offline by number and comes back by path, so both forms must find the
    // same file.
    exec(*dba, std::string("ALTER DATABASE DATAFILE '") + sysauxFile + "' ONLINE");
    // File 1 belongs to the SYSTEM tablespace and reports SYSTEM instead of ONLINE.
    EXPECT_EQ(
        query(*dba, "SELECT ONLINE_STATUS FROM DBA_DATA_FILES WHERE FILE_ID IN (1, 3) ORDER BY FILE_ID"),
        (Rows{{"SYSTEM"}, {"ONLINE"}}));
    EXPECT_EQ(errorOf("DELETE FROM T_AUX").code, 0);
    app->commit();
    exec(*dba, std::string("ALTER DATABASE DATAFILE '") + sysauxFile + "' RESIZE 400M");
    exec(*dba, "ALTER DATABASE DATAFILE 3 AUTOEXTEND ON NEXT 10M MAXSIZE 1G");
    // BYTES is 400 * 1048576 = 419430400 and MAXBYTES is 1G in bytes. INCREMENT_BY counts blocks,
    // not bytes: 10M / 8192 = 1280.
    EXPECT_EQ(
        query(*dba,
              "SELECT BYTES, AUTOEXTENSIBLE, INCREMENT_BY, MAXBYTES FROM DBA_DATA_FILES WHERE FILE_ID = 3"),
        (Rows{{"419430400", "YES", "1280", "1073741824"}}));
    // Turning autoextend off also sets the reported maximum to 0, so the earlier 1G must not
    // linger.
    exec(*dba, "ALTER DATABASE DATAFILE 3 AUTOEXTEND OFF");
    EXPECT_EQ(query(*dba, "SELECT AUTOEXTENSIBLE, MAXBYTES FROM DBA_DATA_FILES WHERE FILE_ID = 3"),
              (Rows{{"NO", "0"}}));
}

// Segment 1 is left alone as a control, segment 2 changes its status and segment 3 its storage.
TEST_F(EngineStorage, RollbackSegmentChangesShowInTheViews)
{
    // The names need double quotes because an unquoted Oracle identifier cannot begin with an
    // underscore.
    exec(*dba, "ALTER ROLLBACK SEGMENT \"_SYSSMU2$\" OFFLINE");
    // NEXT 128K shows as 131072 in DBA_ROLLBACK_SEGS, while OPTIMAL 1M shows as OPTSIZE 1048576 in
    // V$ROLLSTAT.
    exec(*dba, "ALTER ROLLBACK SEGMENT \"_SYSSMU3$\" STORAGE (NEXT 128K MAXEXTENTS 100 OPTIMAL 1M)");
    EXPECT_EQ(query(*dba,
                    "SELECT SEGMENT_NAME, STATUS, NEXT_EXTENT, MAX_EXTENTS FROM DBA_ROLLBACK_SEGS WHERE "
                    "SEGMENT_ID IN (1, 2, 3) ORDER BY SEGMENT_ID"),
              (Rows{{"_SYSSMU1$", "ONLINE", "65536", "32765"},
                    {"_SYSSMU2$", "OFFLINE", "65536", "32765"},
                    {"_SYSSMU3$", "ONLINE", "131072", "100"}}));
    // V$ROLLSTAT lists the online segments
    EXPECT_EQ(query(*dba, "SELECT USN, OPTSIZE FROM V$ROLLSTAT WHERE USN BETWEEN 2 AND 3"),
              (Rows{{"3", "1048576"}}));
    exec(*dba, "ALTER ROLLBACK SEGMENT \"_SYSSMU2$\" ONLINE");
    // The 11 includes segment 2 again, which was absent from this view while offline.
    EXPECT_EQ(one(*dba, "SELECT COUNT(*) FROM V$ROLLSTAT"), "11");
}

TEST_F(EngineStorage, TablesAndIndexesKeepTheirSegmentAttributes)
{
    // The clauses after USING INDEX belong to the key's index and those after the closing
    // parenthesis to the table. Nearly every value differs between the two, so a mix-up shows:
    // PCTFREE is 5 for the index and 20 for the table.
    exec("CREATE TABLE T_SEG (ID NUMBER, CODE VARCHAR2(10), CONSTRAINT T_SEG_PK PRIMARY KEY (ID) USING INDEX "
         "PCTFREE 5 INITRANS 4 MAXTRANS 50 TABLESPACE SYSAUX STORAGE(INITIAL 32K NEXT 64K) NOLOGGING) "
         "PCTFREE 20 PCTUSED 50 INITRANS 3 MAXTRANS 100 TABLESPACE SYSAUX STORAGE(INITIAL 128K NEXT 256K "
         "MINEXTENTS 2 MAXEXTENTS UNLIMITED PCTINCREASE 5 FREELISTS 2 FREELIST GROUPS 3 BUFFER_POOL KEEP) "
         "CACHE NOLOGGING");
    exec("CREATE INDEX T_SEG_IX ON T_SEG (CODE) PCTFREE 15 INITRANS 6 MAXTRANS 120 TABLESPACE SYSAUX "
         "STORAGE (INITIAL 16K NEXT 1M MINEXTENTS 1 MAXEXTENTS 300 BUFFER_POOL RECYCLE) NOLOGGING COMPUTE "
         "STATISTICS");
    // Names no attributes at all, so that it shows the defaults for a table and for its key's
    // index.
    exec("CREATE TABLE T_PLAIN (A NUMBER PRIMARY KEY)");
    // Ends in an open comparison; each use appends a quoted table name.
    const std::string tableColumns =
        "SELECT TABLESPACE_NAME, PCT_FREE, PCT_USED, INI_TRANS, MAX_TRANS, INITIAL_EXTENT, NEXT_EXTENT, "
        "MIN_EXTENTS, MAX_EXTENTS, PCT_INCREASE, FREELISTS, FREELIST_GROUPS, BUFFER_POOL, LOGGING, CACHE "
        "FROM USER_TABLES WHERE TABLE_NAME = ";
    // Sizes come back in bytes, 128K as 131072 and 256K as 262144. MAXEXTENTS UNLIMITED reads as
    // 2147483645, and CACHE is padded on the left to five characters.
    EXPECT_EQ(query(tableColumns + "'T_SEG'"),
              (Rows{{"SYSAUX", "20", "50", "3", "100", "131072", "262144", "2", "2147483645", "5", "2", "3",
                     "KEEP", "NO", "    Y"}}));
    EXPECT_EQ(query(tableColumns + "'T_PLAIN'"),
              (Rows{{"USERS", "10", "40", "1", "255", "65536", "1048576", "1", "2147483645", "<null>", "1",
                     "1", "DEFAULT", "YES", "    N"}}));
    // Sorting by table name first puts T_PLAIN's index at position 0, whatever name the engine
    // generated for it. T_SEG's two follow by index name, T_SEG_IX before T_SEG_PK.
    const std::string indexColumns =
        "SELECT INDEX_NAME, TABLESPACE_NAME, PCT_FREE, INI_TRANS, MAX_TRANS, INITIAL_EXTENT, NEXT_EXTENT, "
        "MAX_EXTENTS, BUFFER_POOL, LOGGING FROM USER_INDEXES WHERE TABLE_NAME IN ('T_SEG', 'T_PLAIN') ORDER "
        "BY "
        "TABLE_NAME, INDEX_NAME";
    Rows indexes = query(indexColumns);
    // Stops the test on a wrong count, since the subscripts below would otherwise run past the
    // end.
    ASSERT_EQ(indexes.size(), 3u);
    EXPECT_EQ(indexes[1], (std::vector<std::string>{"T_SEG_IX", "SYSAUX", "15", "6", "120", "16384",
                                                    "1048576", "300", "RECYCLE", "NO"}));
    // The key's index gave no MAXEXTENTS or BUFFER_POOL, so it shows the defaults and does not
    // take KEEP from its table.
    EXPECT_EQ(indexes[2], (std::vector<std::string>{"T_SEG_PK", "SYSAUX", "5", "4", "50", "32768", "65536",
                                                    "2147483645", "DEFAULT", "NO"}));
    EXPECT_EQ(indexes[0][1], "USERS");
    EXPECT_EQ(indexes[0][2], "10");
    // the attributes follow a rename and go with the table
    exec("ALTER INDEX T_SEG_IX RENAME TO T_SEG_IX2");
    exec("ALTER TABLE T_SEG RENAME TO T_SEG2");
    EXPECT_EQ(one("SELECT PCT_FREE FROM USER_TABLES WHERE TABLE_NAME = 'T_SEG2'"), "20");
    EXPECT_EQ(one("SELECT PCT_FREE FROM USER_INDEXES WHERE INDEX_NAME = 'T_SEG_IX2'"), "15");
    // The name is used again without any clauses. Attributes left behind under the old name would
    // show as SYSAUX and 20 instead of USERS and 10.
    exec("DROP TABLE T_SEG2 PURGE");
    exec("CREATE TABLE T_SEG2 (ID NUMBER)");
    EXPECT_EQ(query("SELECT TABLESPACE_NAME, PCT_FREE FROM USER_TABLES WHERE TABLE_NAME = 'T_SEG2'"),
              (Rows{{"USERS", "10"}}));
}

// The sessions share a table's definition but not its rows, and the ON COMMIT choice decides
// whether rows outlive a commit.
TEST_F(EngineStorage, TemporaryTableRowsBelongToTheirSession)
{
    exec("CREATE GLOBAL TEMPORARY TABLE T_KEEP (ID NUMBER PRIMARY KEY, V VARCHAR2(10)) ON COMMIT PRESERVE "
         "ROWS");
    // With no ON COMMIT clause the rows last for the transaction, hence SYS$TRANSACTION below.
    exec("CREATE GLOBAL TEMPORARY TABLE T_TX (ID NUMBER)");
    EXPECT_EQ(
        query(
            "SELECT TABLE_NAME, DURATION, TABLESPACE_NAME FROM USER_TABLES WHERE TEMPORARY = 'Y' ORDER BY 1"),
        (Rows{{"T_KEEP", "SYS$SESSION", "<null>"}, {"T_TX", "SYS$TRANSACTION", "<null>"}}));
    auto other = logon("zelvar", "zelvar");
    exec("INSERT INTO T_KEEP VALUES (1, 'mine')");
    exec("INSERT INTO T_TX VALUES (1)");
    // The primary key still holds inside one session, and the refused row leaves the first one in
    // place.
    EXPECT_EQ(errorOf("INSERT INTO T_KEEP VALUES (1, 'again')").code, 1);
    EXPECT_EQ(one("SELECT COUNT(*) FROM T_TX"), "1");
    // a commit keeps the session's rows of one, empties the other
    app->commit();
    EXPECT_EQ(query("SELECT V FROM T_KEEP"), (Rows{{"mine"}}));
    EXPECT_EQ(one("SELECT COUNT(*) FROM T_TX"), "0");
    // Key 1 already exists in the first session, so this insert would fail if the rows were
    // shared.
    EXPECT_EQ(exec(*other, "INSERT INTO T_KEEP VALUES (1, 'theirs')"), 1u); // the key is per session
    other->commit();
    EXPECT_EQ(query(*other, "SELECT V FROM T_KEEP"), (Rows{{"theirs"}}));
    // SYSTEM reads the same table by its qualified name and finds its own empty set, although two
    // other sessions hold rows.
    EXPECT_EQ(one(*dba, "SELECT COUNT(*) FROM ZELVAR.T_KEEP"), "0");
    // the rows end with the session
    other.reset();
    auto next = logon("zelvar", "zelvar");
    EXPECT_EQ(one(*next, "SELECT COUNT(*) FROM T_KEEP"), "0");
    // a table in use by this session cannot be changed; emptied, it can
    EXPECT_EQ(errorOf("DROP TABLE T_KEEP").code, 14452);
    // The committed row was what blocked the DROP, as the table preserves rows past a commit.
    // Truncating clears this session's rows and so its hold on the table.
    exec("TRUNCATE TABLE T_KEEP");
    EXPECT_EQ(one("SELECT COUNT(*) FROM T_KEEP"), "0");
    EXPECT_EQ(errorOf("ALTER TABLE T_KEEP ADD (W NUMBER)").code, 0);
    // This session logged on before the column was added and must still see W.
    exec(*next, "INSERT INTO T_KEEP (ID, W) VALUES (2, 7)");
    EXPECT_EQ(query(*next, "SELECT ID, W FROM T_KEEP"), (Rows{{"2", "7"}}));
    next->commit();
    // The other session still holds a preserved row here, but the check concerns the dropping
    // session's own rows, so the drop goes through.
    EXPECT_EQ(errorOf("DROP TABLE T_KEEP").code, 0);
    EXPECT_EQ(errorOf(*next, "SELECT * FROM T_KEEP").code, 942);
}

TEST_F(EngineStorage, LobLengthsAndGrantViews)
{
    exec("CREATE TABLE T_LOBLEN (ID NUMBER, C CLOB, B BLOB)");
    // The text has 8 characters but 24 bytes in UTF-8, so a length of 8 shows that a CLOB is
    // counted in characters. The BLOB counts 3 bytes, and its leading zero byte must not end the
    // value.
    exec("INSERT INTO T_LOBLEN VALUES (1, '日本語のテキスト', HEXTORAW('00FF10'))");
    // An empty CLOB has length 0, while the length of a NULL is NULL.
    exec("INSERT INTO T_LOBLEN VALUES (2, EMPTY_CLOB(), NULL)");
    EXPECT_EQ(query("SELECT ID, DBMS_LOB.GETLENGTH(C), DBMS_LOB.GETLENGTH(B) FROM T_LOBLEN ORDER BY ID"),
              (Rows{{"1", "8", "3"}, {"2", "0", "<null>"}}));
    // The SYS-qualified call must work inside a condition too; 8 passes the test and 0 does not.
    EXPECT_EQ(one("SELECT ID FROM T_LOBLEN WHERE SYS.DBMS_LOB.GETLENGTH(C) > 5"), "1");

    app->commit();
    exec(*dba, "CREATE USER GR_U IDENTIFIED BY gr_pw");
    exec(*dba, "GRANT CREATE SESSION TO GR_U");
    exec("CREATE TABLE T_GR1 (A NUMBER)");
    exec("CREATE TABLE T_GR2 (A NUMBER)");
    exec("GRANT SELECT ON T_GR1 TO GR_U");
    exec("GRANT UPDATE ON T_GR2 TO PUBLIC WITH GRANT OPTION");
    // The underscores in the LIKE pattern match any single character, so T_GR_ finds both T_GR1
    // and T_GR2. WITH GRANT OPTION is what turns GRANTABLE to YES.
    EXPECT_EQ(
        query("SELECT GRANTEE, TABLE_NAME, GRANTOR, PRIVILEGE, GRANTABLE FROM USER_TAB_PRIVS_MADE WHERE "
              "TABLE_NAME LIKE 'T_GR_' ORDER BY TABLE_NAME"),
        (Rows{{"GR_U", "T_GR1", "ZELVAR", "SELECT", "NO"}, {"PUBLIC", "T_GR2", "ZELVAR", "UPDATE", "YES"}}));
    EXPECT_EQ(
        one("SELECT COUNT(*) FROM ALL_TAB_PRIVS_MADE WHERE OWNER = 'ZELVAR' AND TABLE_NAME LIKE 'T_GR_'"),
        "2");
    auto grantee = logon("gr_u", "gr_pw");
    // The USER view lists the grant made to this user by name and leaves out the one made to
    // PUBLIC, which the ALL view below adds.
    EXPECT_EQ(query(*grantee, "SELECT OWNER, TABLE_NAME, PRIVILEGE FROM USER_TAB_PRIVS_RECD"),
              (Rows{{"ZELVAR", "T_GR1", "SELECT"}}));
    EXPECT_EQ(query(*grantee,
                    "SELECT GRANTEE, PRIVILEGE FROM ALL_TAB_PRIVS_RECD WHERE TABLE_NAME LIKE 'T_GR_' "
                    "ORDER BY TABLE_NAME"),
              (Rows{{"GR_U", "SELECT"}, {"PUBLIC", "UPDATE"}}));
}

// Opening a file whose catalog is out of date must bring it up to date while keeping the user's
// tables.
TEST_F(EngineStorage, AnOlderFileGetsTheNewCatalog)
{
    exec("CREATE TABLE T_OLD (A NUMBER)");
    // The sessions go before the database, and all three before the raw SQLite connection below,
    // so the engine no longer holds the file while it is edited.
    app.reset();
    dba.reset();
    db.reset();
    // what an older server left: no attribute tables, the views of its own day, no stamp
    const std::string file = folder->file("LOCAL.zdb").toStdString();
    sqlite3* raw = nullptr;
    // Without the create flag a wrong path fails here instead of silently making an empty
    // database.
    ASSERT_EQ(sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    // One view is replaced by a stub with a single column X and another is removed, so both an
    // outdated and an absent view must be repaired. Setting application_id to 0 clears the stamp.
    for (const char* sql : {"DROP TABLE \"SYS.SEGATTR$\"", "DROP TABLE \"SYS.UNDOSEG$\"",
                            "DROP VIEW \"SYS.DBA_TABLES\"", "CREATE VIEW \"SYS.DBA_TABLES\" AS SELECT 1 AS X",
                            "DROP VIEW \"SYS.USER_TAB_PRIVS_MADE\"", "PRAGMA application_id=0"})
        EXPECT_EQ(sqlite3_exec(raw, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    // Closed before the engine opens the file again.
    sqlite3_close_v2(raw);
    db = openDatabase("<LOCAL>");
    app = logon("zelvar", "zelvar");
    dba = logon("SYSTEM", "manager");
    // With the attribute table dropped, nothing is recorded for T_OLD, so the defaults must fill
    // in.
    EXPECT_EQ(query("SELECT TABLESPACE_NAME, PCT_FREE FROM USER_TABLES WHERE TABLE_NAME = 'T_OLD'"),
              (Rows{{"USERS", "10"}}));
    EXPECT_EQ(errorOf(*dba, "ALTER ROLLBACK SEGMENT \"_SYSSMU1$\" OFFLINE").code, 0);
    // No grantee has this name; the point is that the removed view can be queried again.
    EXPECT_EQ(one("SELECT COUNT(*) FROM USER_TAB_PRIVS_MADE WHERE GRANTEE = 'NOBODY'"), "0");
    // the plan table keeps its rows to the session's end
    EXPECT_EQ(one(*dba, "SELECT DURATION FROM DBA_TABLES WHERE TABLE_NAME = 'PLAN_TABLE$'"), "SYS$SESSION");
}

// Takes an index cluster from creation to its drop with tables, then makes a hash cluster.
TEST_F(EngineStorage, ClustersWithTheirIndexAndTables)
{
    exec("CREATE CLUSTER C_EMP (DEPTNO NUMBER(2)) SIZE 1K PCTFREE 15 TABLESPACE SYSAUX");
    EXPECT_EQ(errorOf("CREATE INDEX CX_NONE ON CLUSTER C_NONE").code, 943);
    exec("CREATE INDEX CX_EMP ON CLUSTER C_EMP PCTFREE 25");
    // A cluster takes one cluster index, so a second is refused with 2033.
    EXPECT_EQ(errorOf("CREATE INDEX CX_EMP2 ON CLUSTER C_EMP").code, 2033);
    exec("CREATE TABLE T_CDEPT (DEPTNO NUMBER(2) PRIMARY KEY, DNAME VARCHAR2(14)) CLUSTER C_EMP (DEPTNO)");
    // The cluster key is matched by position, not by name: DEPT here stands for the cluster's
    // DEPTNO, and ALL_CLU_COLUMNS shows the pair.
    exec("CREATE TABLE T_CEMP (EMPNO NUMBER(4), DEPT NUMBER(2)) CLUSTER C_EMP (DEPT)");
    exec("INSERT INTO T_CEMP VALUES (7369, 20)");
    app->commit();
    // SIZE 1K appears as KEY_SIZE 1024, and without HASHKEYS the type is INDEX.
    EXPECT_EQ(query("SELECT CLUSTER_NAME, TABLESPACE_NAME, PCT_FREE, KEY_SIZE, CLUSTER_TYPE, HASHKEYS FROM "
                    "USER_CLUSTERS"),
              (Rows{{"C_EMP", "SYSAUX", "15", "1024", "INDEX", "0"}}));
    EXPECT_EQ(query("SELECT TABLE_NAME, CLU_COLUMN_NAME, TAB_COLUMN_NAME FROM ALL_CLU_COLUMNS WHERE OWNER = "
                    "'ZELVAR' ORDER BY TABLE_NAME"),
              (Rows{{"T_CDEPT", "DEPTNO", "DEPTNO"}, {"T_CEMP", "DEPTNO", "DEPT"}}));
    EXPECT_EQ(
        query("SELECT TABLE_NAME, CLUSTER_NAME FROM USER_TABLES WHERE TABLE_NAME LIKE 'T_C%' ORDER BY 1"),
        (Rows{{"T_CDEPT", "C_EMP"}, {"T_CEMP", "C_EMP"}}));
    // A cluster's own columns are listed under the cluster's name, as if it were a table.
    EXPECT_EQ(query("SELECT COLUMN_NAME, DATA_TYPE, DATA_PRECISION FROM USER_TAB_COLUMNS WHERE TABLE_NAME = "
                    "'C_EMP'"),
              (Rows{{"DEPTNO", "NUMBER", "2"}}));
    // The index keeps its own PCTFREE of 25 and does not take the cluster's 15.
    EXPECT_EQ(
        query("SELECT INDEX_TYPE, TABLE_TYPE, TABLE_NAME, PCT_FREE FROM USER_INDEXES WHERE INDEX_NAME = "
              "'CX_EMP'"),
        (Rows{{"CLUSTER", "CLUSTER", "C_EMP", "25"}}));
    EXPECT_EQ(one("SELECT OBJECT_TYPE FROM USER_OBJECTS WHERE OBJECT_NAME = 'C_EMP'"), "CLUSTER");
    // a cluster holding tables goes only with them
    EXPECT_EQ(errorOf("DROP CLUSTER C_EMP").code, 951);
    EXPECT_EQ(errorOf("DROP CLUSTER C_NONE").code, 943);
    exec("DROP CLUSTER C_EMP INCLUDING TABLES CASCADE CONSTRAINTS");
    EXPECT_EQ(errorOf("SELECT * FROM T_CEMP").code, 942);
    // The cluster, its index and the other member table must leave the catalog together.
    EXPECT_EQ(one("SELECT COUNT(*) FROM USER_OBJECTS WHERE OBJECT_NAME IN ('C_EMP', 'CX_EMP', 'T_CDEPT')"),
              "0");
    EXPECT_EQ(one("SELECT COUNT(*) FROM USER_TAB_COLUMNS WHERE TABLE_NAME = 'C_EMP'"), "0");
    exec("CREATE CLUSTER C_HASH (ID NUMBER) SIZE 512 HASHKEYS 100 SINGLE TABLE");
    // The query needs no filter because the earlier cluster is gone; a leftover would appear as an
    // extra row. HASHKEYS is what makes the type HASH.
    EXPECT_EQ(query("SELECT CLUSTER_TYPE, HASHKEYS, SINGLE_TABLE FROM USER_CLUSTERS"),
              (Rows{{"HASH", "100", "Y"}}));
}
