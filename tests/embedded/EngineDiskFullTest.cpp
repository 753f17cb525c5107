// A full or failing disk under the server: the file layer's writes fail after a budget of bytes
// (ENOSPC or EIO, as the system gives them), and the server answers with Oracle's errors, never
// commits half a transaction and never keeps a lock it was to give up.

#include "EngineTestSupport.h"
#include "OciTestFixture.h"
#include "embedded/EngineInternal.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

using namespace zelvar::embedded;
using zelvar::test::Rows;

namespace {

// Writes fail after `bytes` while it lives.
struct FailingWrites {
    FailingWrites(int64_t bytes, int error) { failFileWritesAfter(bytes, error); }
    ~FailingWrites() { failFileWritesAfter(0, 0); }
};

bool has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

class DiskFull : public zelvar::test::EngineFixture {
protected:
    void TearDown() override { failFileWritesAfter(0, 0); }
    // T2 with two accounts and BIG with 6 MB of rows, committed
    void makeTables()
    {
        exec("CREATE TABLE T2 (ID NUMBER PRIMARY KEY, V NUMBER)");
        exec("INSERT INTO T2 VALUES (1, 500)");
        exec("INSERT INTO T2 VALUES (2, 0)");
        exec("CREATE TABLE BIG (ID NUMBER, TXT VARCHAR2(4000))");
        exec("INSERT INTO BIG SELECT LEVEL, RPAD('x', 3000, 'x') FROM DUAL CONNECT BY LEVEL <= 2000");
        exec("CREATE SEQUENCE S CACHE 2");
        exec("COMMIT");
    }
};

} // namespace

// A statement whose writes meet a full or failing disk rolls back more than itself (SQLite ends
// the transaction): the error says so, and the rest of the transaction is refused rather than
// committed without its first half. ROLLBACK or COMMIT (which fails) ends it; work goes on after.
TEST_F(DiskFull, AStatementThatLosesTheTransactionStopsItsRest)
{
    makeTables();
    struct Case {
        int error;
        int code;
        std::string text;
        const char* end;
    };
    for (const Case& c :
         {Case{ENOSPC, 1653, "ORA-01653: unable to extend table ZELVAR.BIG by 128 in tablespace USERS",
               "COMMIT"},
          Case{EIO, 1114, "ORA-01114: IO error writing block to file ", "ROLLBACK"}}) {
        SCOPED_TRACE(c.end);
        exec("UPDATE T2 SET V = V - 500 WHERE ID = 1");
        {
            FailingWrites failing(0, c.error);
            const OraError e = errorOf("INSERT INTO BIG SELECT * FROM BIG");
            EXPECT_EQ(e.code, c.code) << e.message;
            EXPECT_TRUE(has(e.message, c.text)) << e.message;
            EXPECT_TRUE(has(e.message, "\nORA-02091: transaction rolled back")) << e.message;
            if (c.error == EIO) EXPECT_TRUE(has(e.message, "\nORA-27072: File I/O error")) << e.message;
        }
        // with the disk writing again, the transaction's rest is refused
        EXPECT_EQ(errorOf("UPDATE T2 SET V = V + 500 WHERE ID = 2").code, 2091);
        EXPECT_EQ(errorOf("SELECT V FROM T2").code, 2091);
        EXPECT_EQ(errorOf("CREATE TABLE T3 (X NUMBER)").code, 2091);
        if (std::string(c.end) == "COMMIT")
            EXPECT_EQ(errorOf("COMMIT").message, "ORA-02091: transaction rolled back");
        else
            exec("ROLLBACK");
        EXPECT_EQ(query("SELECT V FROM T2 ORDER BY ID"), (Rows{{"500"}, {"0"}}));
        EXPECT_EQ(query("SELECT COUNT(*) FROM BIG"), (Rows{{"2000"}}));
        exec("UPDATE T2 SET V = V WHERE ID = 1");
        exec("COMMIT");
    }
    // the session's ROLLBACK call ends a lost transaction as its statement does
    exec("UPDATE T2 SET V = V - 1 WHERE ID = 1");
    {
        FailingWrites failing(0, ENOSPC);
        EXPECT_EQ(errorOf("INSERT INTO BIG SELECT * FROM BIG").code, 1653);
    }
    EXPECT_TRUE(app->transactionLost());
    app->rollback();
    EXPECT_FALSE(app->transactionLost());
    EXPECT_EQ(query("SELECT V FROM T2 ORDER BY ID"), (Rows{{"500"}, {"0"}}));
}

// What a full or failing disk gives each kind of write: Oracle's errors naming the table (the
// sequence store's rows are the dictionary's SEQ$), never an internal error; nothing of the
// failed work stays.
TEST_F(DiskFull, AFullOrFailingDiskGivesOraclesErrors)
{
    makeTables();
    const char* const statements[] = {"SELECT S.NEXTVAL FROM DUAL",
                                      "UPDATE BIG SET TXT = RPAD('y', 3000, 'y')", "DELETE FROM BIG",
                                      "INSERT INTO T2 VALUES (3, 3)"};
    for (const int error : {ENOSPC, EIO})
        for (const char* sql : statements) {
            SCOPED_TRACE(std::string(sql) + (error == EIO ? " EIO" : " ENOSPC"));
            OraError e(0, "");
            {
                FailingWrites failing(0, error);
                e = errorOf(sql);
                if (e.code == 0) e = errorOf("COMMIT");
            }
            exec("ROLLBACK");
            EXPECT_FALSE(has(e.message, "ORA-00600")) << e.message;
            const bool sequence = has(sql, "NEXTVAL");
            const std::string table = sequence ? "SYS.SEQ$" : has(sql, "T2") ? "ZELVAR.T2" : "ZELVAR.BIG";
            const std::string tablespace = sequence ? "SYSTEM" : "USERS";
            // a failed COMMIT says that the transaction was rolled back, and why
            if (e.code == 2091)
                EXPECT_TRUE(has(e.message, "ORA-02091: transaction rolled back\n")) << e.message;
            if (error == ENOSPC) {
                EXPECT_TRUE(e.code == 1653 || e.code == 2091) << e.message;
                EXPECT_TRUE(has(e.message, "ORA-01653: unable to extend table " + table +
                                               " by 128 in tablespace " + tablespace))
                    << e.message;
            } else {
                EXPECT_TRUE(e.code == 1114 || e.code == 2091) << e.message;
                EXPECT_TRUE(has(e.message, "ORA-01114: IO error writing block to file " +
                                               std::string(sequence ? "1" : "")))
                    << e.message;
                EXPECT_TRUE(has(e.message, "\nORA-27072: File I/O error")) << e.message;
            }
            EXPECT_EQ(query("SELECT COUNT(*), MIN(SUBSTR(TXT, 1, 1)) FROM BIG"), (Rows{{"2000", "x"}}));
            EXPECT_EQ(query("SELECT COUNT(*) FROM T2"), (Rows{{"2"}}));
        }
    // the sequence goes on with values no one was given
    EXPECT_EQ(query("SELECT S.NEXTVAL FROM DUAL"), (Rows{{"1"}}));
}

// The sessions file is mapped shared: its pages are allocated when it is opened (a page the
// system could not allocate at a slot's first write would end the process with SIGBUS), and a
// logon that cannot have them fails with an I/O error; once space is there, logons work.
TEST_F(DiskFull, TheSessionsFileHasItsPagesOrTheLogonFails)
{
    struct stat st {};
    ASSERT_EQ(::stat(folder->file("LOCAL.zses").toUtf8().constData(), &st), 0);
    EXPECT_GE(int64_t(st.st_blocks) * 512, int64_t(st.st_size));

    zelvar::test::TempFolder other;
    ::setenv("ZELVAR_SERVER_DATA", other.path().toUtf8().constData(), 1);
    openDatabase("<LOCAL>")->logon("zelvar", "zelvar", 0);
    const std::string sessions = other.file("LOCAL.zses").toStdString();
    ASSERT_EQ(::unlink(sessions.c_str()), 0);
    std::shared_ptr<Database> again = openDatabase("<LOCAL>");
    {
        FailingWrites failing(0, ENOSPC);
        try {
            again->logon("zelvar", "zelvar", 0);
            ADD_FAILURE() << "logged on";
        } catch (const OraError& e) {
            EXPECT_EQ(e.message, "ORA-27072: File I/O error\nLinux-x86_64 Error: 28: " +
                                     std::string(std::strerror(ENOSPC)));
        }
    }
    auto session = again->logon("zelvar", "zelvar", 0);
    ASSERT_EQ(::stat(sessions.c_str(), &st), 0);
    EXPECT_GE(int64_t(st.st_blocks) * 512, int64_t(st.st_size));
    session.reset();
    again.reset();
    ::setenv("ZELVAR_SERVER_DATA", folder->path().toUtf8().constData(), 1);
}

namespace {

class DiskFullOci : public zelvar::test::OciTest {
protected:
    void TearDown() override
    {
        failFileWritesAfter(0, 0);
        OciTest::TearDown();
    }
};

} // namespace

// An array INSERT whose groups of rows meet a full disk after the transaction's earlier work:
// SQLite rolls the transaction back, so the execute fails (also with OCI_BATCH_ERRORS, whose
// row errors would count the rows before as stored), no row counts, and the COMMIT after it
// says the transaction was rolled back instead of committing what came after.
TEST_F(DiskFullOci, AnArrayInsertThatLosesTheTransactionFails)
{
    exec("DROP TABLE FULL_ACCOUNTS");
    exec("DROP TABLE FULL_ROWS");
    run("CREATE TABLE FULL_ACCOUNTS (ID NUMBER PRIMARY KEY, V NUMBER)");
    run("INSERT INTO FULL_ACCOUNTS VALUES (1, 500)");
    run("CREATE TABLE FULL_ROWS (ID NUMBER, TXT VARCHAR2(2000))");
    run("COMMIT");
    constexpr ub4 rows = 15000;
    std::vector<int> ids(rows);
    std::vector<char> texts(size_t(rows) * 2001, 'z');
    for (ub4 k = 0; k < rows; ++k) {
        ids[k] = int(k);
        texts[size_t(k) * 2001 + 2000] = '\0';
    }
    for (const ub4 mode : {ub4(OCI_DEFAULT), ub4(OCI_BATCH_ERRORS)}) {
        SCOPED_TRACE(mode);
        run("UPDATE FULL_ACCOUNTS SET V = V - 500 WHERE ID = 1");
        OCIStmt* st = prepare("INSERT INTO FULL_ROWS VALUES (:1, :2)");
        OCIBind* b[2] = {};
        ASSERT_EQ(OCIBindByPos(st, &b[0], err, 1, ids.data(), sizeof(int), SQLT_INT, nullptr, nullptr,
                               nullptr, 0, nullptr, OCI_DEFAULT),
                  OCI_SUCCESS);
        ASSERT_EQ(OCIBindByPos(st, &b[1], err, 2, texts.data(), 2001, SQLT_STR, nullptr, nullptr, nullptr, 0,
                               nullptr, OCI_DEFAULT),
                  OCI_SUCCESS);
        sword rc = OCI_SUCCESS;
        {
            FailingWrites failing(4 << 20, ENOSPC);
            rc = OCIStmtExecute(svc, st, err, rows, 0, nullptr, nullptr, mode);
        }
        const std::string text = errorText();
        EXPECT_EQ(rc, OCI_ERROR) << text;
        EXPECT_TRUE(
            has(text, "ORA-01653: unable to extend table ZELVAR.FULL_ROWS by 128 in tablespace USERS"))
            << text;
        EXPECT_TRUE(has(text, "ORA-02091: transaction rolled back")) << text;
        ub4 count = 1;
        OCIAttrGet(st, OCI_HTYPE_STMT, &count, nullptr, OCI_ATTR_ROW_COUNT, err);
        EXPECT_EQ(count, 0u);
        OCIStmtRelease(st, err, nullptr, 0, OCI_DEFAULT);
        EXPECT_EQ(exec("UPDATE FULL_ACCOUNTS SET V = V + 1 WHERE ID = 1"), OCI_ERROR);
        EXPECT_EQ(OCITransCommit(svc, err, OCI_DEFAULT), OCI_ERROR);
        EXPECT_EQ(errorText(), "ORA-02091: transaction rolled back");
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM FULL_ROWS"), "0");
        EXPECT_EQ(scalar("SELECT V FROM FULL_ACCOUNTS"), "500");
    }
}

namespace {

// A file through the server's file layer, opened with SQLite alone.
sqlite3* openThroughLayer(const std::string& path)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, logWritingVfs()) !=
        SQLITE_OK) {
        sqlite3_close_v2(db);
        return nullptr;
    }
    return db;
}

int run(sqlite3* db, const std::string& sql)
{
    return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
}

std::string one(sqlite3* db, const char* sql)
{
    sqlite3_stmt* st = nullptr;
    std::string value;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        value = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    else
        value = sqlite3_errmsg(db);
    sqlite3_finalize(st);
    return value;
}

// The transactions the file layer's tests commit: a plain one of some pages, and one that spills
// frames and then writes their pages again (its commit goes over the spilled frames once more,
// reading them ahead and writing their headers anew).
const char* const plainCommit =
    "BEGIN; INSERT INTO T SELECT K + 1000, randomblob(900) FROM T WHERE K <= 40; COMMIT";
const char* const rewritingCommit =
    "BEGIN; WITH RECURSIVE C(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM C WHERE X < 400) "
    "INSERT INTO T SELECT X + 5000, randomblob(1500) FROM C; UPDATE T SET V = randomblob(1500) WHERE K <= "
    "200; "
    "COMMIT";

// The rows of T, summed up (a row written otherwise changes the sum).
const char* const stateQuery =
    "SELECT COUNT(*) || '/' || SUM(LENGTH(V)) || '/' || "
    "SUM(K * (instr(hex(V), 'A5') + 7 * instr(hex(V), 'F0') + 13 * instr(hex(V), '1D'))) "
    "FROM T";

// A file with 200 rows committed and its log emptied, then setup run (all without syncs, which
// only cost time here); its commits from then on unsynced as the server's are; cache small, so
// that large transactions spill.
void prepareFile(sqlite3* db, const std::string& setup = "")
{
    ASSERT_EQ(run(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=OFF; PRAGMA cache_size=20; "
                      "CREATE TABLE T (K INTEGER PRIMARY KEY, V BLOB); "
                      "WITH RECURSIVE C(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM C WHERE X < 200) "
                      "INSERT INTO T SELECT X, randomblob(700) FROM C; PRAGMA wal_checkpoint(TRUNCATE); " +
                          setup + "; PRAGMA synchronous=NORMAL"),
              SQLITE_OK)
        << sqlite3_errmsg(db);
}

} // namespace

// When SQLite publishes a commit to the log's readers, the layer keeps nothing of the log in
// memory: the commit's frames, and the headers of spilled frames written anew, are in the file.
TEST(LogWritesFaults, ACommitIsInTheLogFileWhenItIsPublished)
{
    for (const char* sql : {plainCommit, rewritingCommit}) {
        SCOPED_TRACE(sql);
        zelvar::test::TempFolder folder;
        sqlite3* db = openThroughLayer(folder.file("t.db").toStdString());
        ASSERT_NE(db, nullptr);
        prepareFile(db);
        failFileWritesAfter(0, 0); // counts from here
        ASSERT_EQ(run(db, sql), SQLITE_OK) << sqlite3_errmsg(db);
        EXPECT_EQ(logWritesKeptAtPublish(), 0);
        sqlite3_close_v2(db);
    }
}

// The layer over a file that fails its writes after N bytes, for every N up to what the work
// writes: a commit either fails (and the database, opened again, holds the state before it) or
// succeeds whole, never published before its frames are in the file; a checkpoint (writes of the
// database file) and a savepoint's journal grown past memory (a journal's writes) that fail
// change nothing either.
TEST(LogWritesFaults, WorkThatCannotBeWrittenFailsAndLeavesThePreviousState)
{
    struct Case {
        const char* setup; // run before the writes fail
        const char* sql;   // run while they fail
        bool changes;      // succeeding, it changes the rows
        std::vector<int> errors;
    };
    const Case cases[] = {
        {"", plainCommit, true, {ENOSPC, EIO}},
        {"", rewritingCommit, true, {ENOSPC, EIO}},
        {rewritingCommit, "PRAGMA wal_checkpoint(TRUNCATE)", false, {EIO}},
        {"WITH RECURSIVE C(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM C WHERE X < 1600) "
         "INSERT INTO T SELECT X + 20000, randomblob(700) FROM C; PRAGMA wal_checkpoint(TRUNCATE)",
         "BEGIN; SAVEPOINT S; UPDATE T SET V = randomblob(700); RELEASE S; COMMIT",
         true,
         {ENOSPC}},
    };
    for (const Case& c : cases)
        for (const int error : c.errors) {
            SCOPED_TRACE(std::string(c.sql) + (error == EIO ? " EIO" : " ENOSPC"));
            int failures = 0;
            bool succeeded = false;
            // every kilobyte at first, then steps of a sixth more
            for (int64_t budget = 0; !succeeded; budget += std::max<int64_t>(1021, budget / 6)) {
                SCOPED_TRACE(budget);
                zelvar::test::TempFolder folder;
                const std::string path = folder.file("t.db").toStdString();
                sqlite3* db = openThroughLayer(path);
                ASSERT_NE(db, nullptr);
                prepareFile(db, c.setup);
                const std::string before = one(db, stateQuery);
                failFileWritesAfter(budget, error);
                const int rc = run(db, c.sql);
                const int kept = logWritesKeptAtPublish();
                failFileWritesAfter(0, 0);
                EXPECT_EQ(kept, 0);
                if (rc == SQLITE_OK)
                    succeeded = true;
                else {
                    ++failures;
                    EXPECT_EQ(rc & 0xff, error == ENOSPC ? SQLITE_FULL : SQLITE_IOERR) << sqlite3_errmsg(db);
                    // a statement before the COMMIT may have failed alone
                    if (!sqlite3_get_autocommit(db)) run(db, "ROLLBACK");
                }
                const std::string after = one(db, stateQuery);
                if (!succeeded || !c.changes) EXPECT_EQ(after, before);
                run(db, "PRAGMA synchronous=OFF");
                sqlite3_close_v2(db);
                // opened again from the files alone
                sqlite3* again = nullptr;
                ASSERT_EQ(sqlite3_open_v2(path.c_str(), &again, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
                EXPECT_EQ(one(again, "PRAGMA integrity_check"), "ok");
                EXPECT_EQ(one(again, stateQuery), after);
                sqlite3_close_v2(again);
                ASSERT_LT(budget, 64 << 20);
            }
            EXPECT_GT(failures, 3);
        }
}

// A rollback whose spilled frames the layer kept, when they cannot be written at its unlock:
// the log's write lock is given up all the same (another connection writes at once), and the
// connection's next use of the log answers the error.
TEST(LogWritesFaults, ARollbackThatCannotWriteItsFramesGivesUpTheLock)
{
    for (const int error : {ENOSPC, EIO}) {
        SCOPED_TRACE(error);
        zelvar::test::TempFolder folder;
        const std::string path = folder.file("t.db").toStdString();
        sqlite3* first = openThroughLayer(path);
        sqlite3* second = openThroughLayer(path);
        ASSERT_TRUE(first && second);
        prepareFile(first);
        // a few spilled pages, fewer than the layer keeps before it writes
        ASSERT_EQ(run(first,
                      "BEGIN; WITH RECURSIVE C(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM C WHERE X < 30) "
                      "INSERT INTO T SELECT X + 9000, randomblob(3000) FROM C"),
                  SQLITE_OK);
        failFileWritesAfter(0, error);
        run(first, "ROLLBACK");
        failFileWritesAfter(0, 0);
        EXPECT_EQ(sqlite3_get_autocommit(first), 1);
        sqlite3_busy_timeout(second, 0);
        EXPECT_EQ(run(second, "INSERT INTO T VALUES (10000, x'00'); "), SQLITE_OK) << sqlite3_errmsg(second);
        EXPECT_EQ(one(second, "SELECT COUNT(*) FROM T"), "201");
        // the first connection's next use of the log answers the error once, then it goes on
        one(first, "SELECT COUNT(*) FROM T");
        EXPECT_EQ(one(first, "SELECT COUNT(*) FROM T"), "201");
        sqlite3_close_v2(second);
        sqlite3_close_v2(first);
    }
}
