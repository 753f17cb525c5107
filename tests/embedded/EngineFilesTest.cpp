// The database file under faults and with two real processes on it: sequence values,
// logons beside another process's transaction, read-only folders, empty, damaged and
// newer files.

#include "EngineTestSupport.h"
#include "embedded/EngineInternal.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <set>

using namespace zelvar::embedded;
using zelvar::test::Rows;

class EngineFiles : public zelvar::test::EngineFixture {
protected:
    // Starts the probe program on the same data folder.
    std::unique_ptr<QProcess> probe(const QStringList& args)
    {
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(ZELVAR_EMBEDDED_PROBE, args);
        EXPECT_TRUE(p->waitForStarted());
        return p;
    }
    // Runs the probe to its end and returns its output lines.
    QStringList probeLines(const QStringList& args)
    {
        auto p = probe(args);
        EXPECT_TRUE(p->waitForFinished(60000));
        return QString::fromUtf8(p->readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    }
    std::string dbFile() const { return folder->file("LOCAL.zdb").toStdString(); }
    // Closes this process's handles on the database.
    void closeAll()
    {
        app.reset();
        db.reset();
    }
};

namespace {

int userVersion(const std::string& file)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    int v = -1;
    if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        v = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    sqlite3_close_v2(db);
    return v;
}

void setUserVersion(const std::string& file, int v)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    ASSERT_EQ(
        sqlite3_exec(db, ("PRAGMA user_version=" + std::to_string(v)).c_str(), nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close_v2(db);
}

// The first column of every row a statement gives on a file opened without the server.
std::vector<std::string> rawColumn(const std::string& file, const std::string& sql)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    std::vector<std::string> out;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(st, 0);
            out.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
        }
    sqlite3_finalize(st);
    sqlite3_close_v2(db);
    return out;
}

// The database file opened with the SQLite library alone, ready to rename tables: the
// views call the server's functions, which this connection lacks, and the datetime columns
// name the server's collation, which a rename parses (any order will do here).
sqlite3* openForRename(const std::string& file)
{
    sqlite3* raw = nullptr;
    if (sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(raw);
        return nullptr;
    }
    sqlite3_exec(raw, "PRAGMA legacy_alter_table=ON", nullptr, nullptr, nullptr);
    sqlite3_create_collation(raw, "ZV_DT", SQLITE_UTF8, nullptr,
                             [](void*, int na, const void* a, int nb, const void* b) {
                                 const int r = std::memcmp(a, b, size_t(std::min(na, nb)));
                                 return r != 0 ? r : na - nb;
                             });
    return raw;
}

} // namespace

TEST_F(EngineFiles, SequenceValuesAreUniqueAcrossProcessesAndSessions)
{
    exec("CREATE SEQUENCE SHARED_SEQ CACHE 10");
    auto first = probe({"nextval", "300", "SHARED_SEQ"});
    auto second = probe({"nextval", "300", "SHARED_SEQ"});
    auto other = logon("zelvar", "zelvar");
    std::vector<int64_t> values;
    for (int n = 0; n < 150; ++n) {
        values.push_back(std::stoll(query("SELECT SHARED_SEQ.NEXTVAL FROM DUAL")[0][0]));
        values.push_back(std::stoll(query(*other, "SELECT SHARED_SEQ.NEXTVAL FROM DUAL")[0][0]));
    }
    for (auto* p : {first.get(), second.get()}) {
        ASSERT_TRUE(p->waitForFinished(60000));
        EXPECT_EQ(p->exitCode(), 0);
        for (const QString& line :
             QString::fromUtf8(p->readAllStandardOutput()).split('\n', Qt::SkipEmptyParts))
            values.push_back(line.toLongLong());
    }
    ASSERT_EQ(values.size(), 900u);
    std::set<int64_t> distinct(values.begin(), values.end());
    EXPECT_EQ(distinct.size(), values.size());
}

// A statement's undo is kept in memory up to some megabytes, then moved to a temporary file in
// one write that the file system takes in pieces.
TEST_F(EngineFiles, AStatementWhoseUndoOutgrowsMemoryChangesAndRollsBackWhole)
{
    exec("CREATE TABLE BIG_UNDO (ID NUMBER PRIMARY KEY, PAD VARCHAR2(1000) NOT NULL)");
    exec("INSERT INTO BIG_UNDO VALUES (1, RPAD('x', 1000, 'x'))");
    for (int i = 0; i < 13; ++i) // 8,192 rows of 1,000 bytes
        exec("INSERT INTO BIG_UNDO SELECT ID + (SELECT MAX(ID) FROM BIG_UNDO), PAD FROM BIG_UNDO");
    exec("COMMIT");
    EXPECT_EQ(exec("UPDATE BIG_UNDO SET PAD = RPAD('y', 1000, 'y')"), 8192u);
    EXPECT_EQ(query("SELECT COUNT(*) FROM BIG_UNDO WHERE PAD LIKE 'y%'"), (Rows{{"8192"}}));
    exec("ROLLBACK");
    EXPECT_EQ(query("SELECT COUNT(*) FROM BIG_UNDO WHERE PAD LIKE 'x%'"), (Rows{{"8192"}}));
    exec("DROP TABLE BIG_UNDO PURGE");
}

TEST_F(EngineFiles, SequenceValuesOfARolledBackTransactionAreNeverHandedOutAgain)
{
    exec("CREATE SEQUENCE TX_SEQ");
    exec("CREATE TABLE TX_ROWS (N NUMBER)");
    // the first value reserves the cache range inside a transaction that is rolled back
    exec("UPDATE DEPT SET LOC = LOC");
    const int64_t rolledBack = std::stoll(query("SELECT TX_SEQ.NEXTVAL FROM DUAL")[0][0]);
    app->rollback();
    exec("INSERT INTO TX_ROWS VALUES (TX_SEQ.NEXTVAL)");
    app->commit();
    const int64_t committed = std::stoll(query("SELECT N FROM TX_ROWS")[0][0]);
    EXPECT_GT(committed, rolledBack);
    // a restart (another process; then this one anew) continues past every value handed out
    QStringList next = probeLines({"nextval", "1", "TX_SEQ"});
    ASSERT_EQ(next.size(), 1);
    EXPECT_GT(next[0].toLongLong(), committed);
    closeAll();
    db = openDatabase("<LOCAL>");
    app = logon("zelvar", "zelvar");
    EXPECT_GT(std::stoll(query("SELECT TX_SEQ.NEXTVAL FROM DUAL")[0][0]), next[0].toLongLong());
    // the dictionary shows the first value no process has taken yet
    EXPECT_GT(
        std::stoll(query("SELECT LAST_NUMBER FROM USER_SEQUENCES WHERE SEQUENCE_NAME = 'TX_SEQ'")[0][0]),
        next[0].toLongLong() + 1);
    // a sequence made again under the same name starts afresh
    exec("DROP SEQUENCE TX_SEQ");
    exec("CREATE SEQUENCE TX_SEQ START WITH 5");
    EXPECT_EQ(query("SELECT TX_SEQ.NEXTVAL FROM DUAL"), (Rows{{"5"}}));
}

TEST_F(EngineFiles, ALogonDoesNotWaitForAnotherProcessesTransaction)
{
    exec("UPDATE DEPT SET LOC = LOC"); // this process holds the write lock
    EXPECT_EQ(probeLines({"logon"}), QStringList{"ok"});
    // and the other way round: a process holding a transaction, this one logging on anew
    app->rollback();
    auto holder = probe({"hold"});
    ASSERT_TRUE(holder->waitForReadyRead(60000));
    EXPECT_EQ(holder->readLine().trimmed(), "held");
    closeAll();
    db = openDatabase("<LOCAL>");
    app = logon("zelvar", "zelvar");
    EXPECT_EQ(query("SELECT COUNT(*) FROM DEPT"), (Rows{{"4"}}));
    EXPECT_EQ(errorOf("LOCK TABLE DEPT IN EXCLUSIVE MODE NOWAIT").code, 54);
    holder->write("\n");
    EXPECT_TRUE(holder->waitForFinished(60000));
}

TEST_F(EngineFiles, ADatabaseInAReadOnlyFolderOpensForReading)
{
    closeAll();
    const std::string dir = folder->path().toStdString();
    ::chmod(dbFile().c_str(), 0444);
    ::chmod(dir.c_str(), 0555);
    // root writes anywhere: the probe gives it up first
    QStringList lines = probeLines({"as-nobody", "read"});
    ::chmod(dir.c_str(), 0700);
    ::chmod(dbFile().c_str(), 0644);
    ASSERT_EQ(lines.size(), 2) << lines.join('|').toStdString();
    EXPECT_EQ(lines[0], "4");
    EXPECT_TRUE(lines[1].startsWith("ORA-16000: database open for read-only access"))
        << lines[1].toStdString();
}

// Commits still in the log (its writer alive here, as after a writer killed before it copied
// them into the file) are read in a read-only folder too; a log without its index, which
// cannot be made there, refuses the open instead of showing the file without them.
TEST_F(EngineFiles, AReadOnlyFolderShowsTheCommitsInTheLog)
{
    exec("INSERT INTO DEPT (DEPTNO, DNAME) VALUES (99, 'LOGGED')");
    exec("COMMIT");
    const std::string dir = folder->path().toStdString();
    const std::string log = dbFile() + "-wal", index = dbFile() + "-shm";
    ASSERT_EQ(::access(log.c_str(), F_OK), 0);
    for (const std::string& f : {dbFile(), log, index})
        ::chmod(f.c_str(), 0444);
    ::chmod(dir.c_str(), 0555);
    QStringList lines = probeLines({"as-nobody", "read"});
    ::chmod(index.c_str(), 0);
    QStringList withoutIndex = probeLines({"as-nobody", "read"});
    ::chmod(dir.c_str(), 0700);
    for (const std::string& f : {dbFile(), log, index})
        ::chmod(f.c_str(), 0644);
    ASSERT_EQ(lines.size(), 2) << lines.join('|').toStdString();
    EXPECT_EQ(lines[0], "5");
    EXPECT_TRUE(lines[1].startsWith("ORA-16000: database open for read-only access"))
        << lines[1].toStdString();
    ASSERT_FALSE(withoutIndex.empty());
    EXPECT_TRUE(withoutIndex[0].startsWith("ORA-01113: file 4 needs media recovery"))
        << withoutIndex[0].toStdString();
}

TEST_F(EngineFiles, AnEmptyOrDamagedFileFailsAndStaysAsItIs)
{
    struct Case {
        QByteArray content;
        const char* words;
    } cases[] = {
        {QByteArray(), "the file is empty"},
        {QByteArray(8192, 'x'), "failed verification check"},
        {QByteArray("SQLite format 3") + QByteArray(1, '\0') + QByteArray(4080, '\0'),
         "failed verification check"},
    };
    for (const Case& c : cases) {
        zelvar::test::TempFolder other;
        ::setenv("ZELVAR_SERVER_DATA", other.path().toUtf8().constData(), 1);
        QFile f(other.file("DAMAGED.zdb"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.content);
        f.close();
        try {
            openDatabase("DAMAGED");
            ADD_FAILURE() << "opened " << c.words;
        } catch (const OraError& e) {
            EXPECT_EQ(e.code, 1122) << e.message;
            EXPECT_NE(e.message.find(c.words), std::string::npos) << e.message;
        }
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), c.content);
    }
}

// A file this build has checked carries its stamp and is opened without the catalog check;
// a file without the stamp (another build's) is checked again and stamped.
TEST_F(EngineFiles, AFileThisBuildCheckedSkipsTheCatalogCheck)
{
    closeAll();
    const std::string stamp = "SELECT application_id FROM pragma_application_id";
    const std::vector<std::string> stamped = rawColumn(dbFile(), stamp);
    ASSERT_NE(stamped, (std::vector<std::string>{"0"}));
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open_v2(dbFile().c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(raw, "DROP VIEW \"SYS.ALL_MVIEWS\"", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close_v2(raw);
    db = openDatabase("<LOCAL>");
    app = logon("zelvar", "zelvar");
    EXPECT_EQ(errorOf("SELECT COUNT(*) FROM ALL_MVIEWS").code, 942);
    closeAll();
    ASSERT_EQ(sqlite3_open_v2(dbFile().c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(raw, "PRAGMA application_id=0", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close_v2(raw);
    db = openDatabase("<LOCAL>");
    app = logon("zelvar", "zelvar");
    EXPECT_EQ(query("SELECT COUNT(*) FROM ALL_MVIEWS"), (Rows{{"0"}}));
    EXPECT_EQ(rawColumn(dbFile(), stamp), stamped);
}

TEST_F(EngineFiles, TheFileCarriesItsFormatVersion)
{
    {
        auto s = logon("zelvar", "zelvar");
        exec(*s, "CREATE TABLE \"low\" (X NUMBER)");
        exec(*s, "INSERT INTO \"low\" VALUES (7)");
        exec(*s, "CREATE INDEX \"low_ix\" ON \"low\" (X)");
        exec(*s, "COMMIT");
    }
    closeAll();
    EXPECT_EQ(userVersion(dbFile()), 5);
    // a file of format 1 named a lower-case table as it was written
    {
        sqlite3* raw = openForRename(dbFile());
        ASSERT_NE(raw, nullptr);
        EXPECT_EQ(sqlite3_exec(raw, "ALTER TABLE \"ZELVAR.^l^o^w\" RENAME TO \"ZELVAR.low\"", nullptr,
                               nullptr, nullptr),
                  SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(raw,
                               "DROP INDEX \"ZELVAR.^l^o^w_^i^x\"; CREATE INDEX \"ZELVAR.low_ix\" ON "
                               "\"ZELVAR.low\"(X)",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close_v2(raw);
    }
    setUserVersion(dbFile(), 1);
    db = openDatabase("<LOCAL>");
    {
        auto s = logon("zelvar", "zelvar");
        EXPECT_EQ(query(*s, "SELECT X FROM \"low\""), (Rows{{"7"}}));
        exec(*s, "DROP INDEX \"low_ix\"");
        exec(*s, "DROP TABLE \"low\" PURGE");
    }
    closeAll();
    // an older file (no version yet) is upgraded in place; its export roles, which could not
    // read the catalog then, are given what they need
    {
        sqlite3* raw = openForRename(dbFile());
        ASSERT_NE(raw, nullptr);
        EXPECT_EQ(
            sqlite3_exec(raw,
                         "DELETE FROM \"SYS.SYSPRIV$\" WHERE GRANTEE = 'EXP_FULL_DATABASE'; DELETE FROM "
                         "\"SYS.ROLEPRIV$\" WHERE GRANTEE LIKE '%_FULL_DATABASE'",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
        sqlite3_close_v2(raw);
    }
    setUserVersion(dbFile(), 0);
    db = openDatabase("<LOCAL>");
    {
        auto s = logon("zelvar", "zelvar");
        EXPECT_EQ(query(*s, "SELECT COUNT(*) FROM DEPT"), (Rows{{"4"}}));
        query(*s, "SELECT SEQUENCE_NAME, LAST_NUMBER FROM USER_SEQUENCES"); // views made anew
        auto dba = logon("system", "manager");
        EXPECT_EQ(query(*dba,
                        "SELECT (SELECT COUNT(*) FROM DBA_SYS_PRIVS WHERE GRANTEE = 'EXP_FULL_DATABASE') || "
                        "' ' || (SELECT COUNT(*) FROM DBA_ROLE_PRIVS WHERE GRANTED_ROLE = "
                        "'SELECT_CATALOG_ROLE' AND GRANTEE LIKE '%_FULL_DATABASE') FROM DUAL"),
                  (Rows{{"3 2"}}));
    }
    db.reset();
    EXPECT_EQ(userVersion(dbFile()), 5);
    // a newer one is refused and left unchanged
    setUserVersion(dbFile(), 7);
    QFile f(QString::fromStdString(dbFile()));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    f.close();
    try {
        openDatabase("<LOCAL>");
        ADD_FAILURE() << "opened a newer file";
    } catch (const OraError& e) {
        EXPECT_EQ(e.code, 201);
        EXPECT_NE(e.message.find("format version 7, newer than this server's 5"), std::string::npos)
            << e.message;
    }
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
}

// Builds before this one kept constraints and indexes by name alone as well (two B-trees
// more for every CREATE TABLE to write): opening such a file drops them, and names are
// found, checked and generated by owner and name.
TEST_F(EngineFiles, NameOnlyCatalogIndexesOfAnOlderBuildAreDropped)
{
    exec("CREATE TABLE OLDIX_P (ID NUMBER PRIMARY KEY, CODE VARCHAR2(8) CONSTRAINT OLDIX_CODE UNIQUE)");
    exec("CREATE TABLE OLDIX_C (ID NUMBER CONSTRAINT OLDIX_FK REFERENCES OLDIX_P, N NUMBER)");
    exec("CREATE INDEX OLDIX_N ON OLDIX_C (N)");
    closeAll();
    // the file as the previous build left it: its two indexes, checked by another build
    {
        sqlite3* raw = openForRename(dbFile());
        ASSERT_NE(raw, nullptr);
        ASSERT_EQ(sqlite3_exec(raw,
                               "CREATE INDEX \"SYS.CON$_NAME\" ON \"SYS.CON$\"(CONSTRAINT_NAME);"
                               "CREATE INDEX \"SYS.IND$_NAME\" ON \"SYS.IND$\"(INDEX_NAME);"
                               "PRAGMA application_id=0;",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK)
            << sqlite3_errmsg(raw);
        sqlite3_close_v2(raw);
    }
    const std::string retired =
        "SELECT name FROM sqlite_master WHERE name IN ('SYS.CON$_NAME', 'SYS.IND$_NAME') ORDER BY name";
    ASSERT_EQ(rawColumn(dbFile(), retired), (std::vector<std::string>{"SYS.CON$_NAME", "SYS.IND$_NAME"}));
    db = openDatabase("<LOCAL>");
    app = logon("zelvar", "zelvar");
    EXPECT_EQ(rawColumn(dbFile(), retired), std::vector<std::string>{});
    EXPECT_EQ(userVersion(dbFile()), 5);
    // the rows stay, and the names are still the owner's to check
    EXPECT_EQ(query("SELECT CONSTRAINT_NAME, CONSTRAINT_TYPE FROM USER_CONSTRAINTS WHERE TABLE_NAME LIKE "
                    "'OLDIX%' AND GENERATED = 'USER NAME' ORDER BY 1"),
              (Rows{{"OLDIX_CODE", "U"}, {"OLDIX_FK", "R"}}));
    EXPECT_EQ(query("SELECT INDEX_NAME FROM USER_INDEXES WHERE TABLE_NAME = 'OLDIX_C'"), (Rows{{"OLDIX_N"}}));
    EXPECT_EQ(errorOf("ALTER TABLE OLDIX_C ADD CONSTRAINT OLDIX_CODE UNIQUE (N)").code, 2264);
    EXPECT_EQ(errorOf("CREATE INDEX OLDIX_N ON OLDIX_P (CODE)").code, 955);
    EXPECT_EQ(errorOf("INSERT INTO OLDIX_C VALUES (9, 1)").code, 2291);
    // generated names stay apart from each other, among constraints and among indexes
    for (int k = 0; k < 3; ++k)
        exec("CREATE TABLE OLDIX_G" + std::to_string(k) + " (ID NUMBER PRIMARY KEY, U NUMBER UNIQUE)");
    EXPECT_EQ(query("SELECT COUNT(DISTINCT CONSTRAINT_NAME), COUNT(*) FROM USER_CONSTRAINTS WHERE TABLE_NAME "
                    "LIKE 'OLDIX_G%'"),
              (Rows{{"6", "6"}}));
    EXPECT_EQ(query("SELECT COUNT(*) FROM USER_INDEXES WHERE TABLE_NAME LIKE 'OLDIX_G%'"), (Rows{{"6"}}));
}

TEST_F(EngineFiles, AdministrationViewsOfAnOlderServerAreMadeAnew)
{
    closeAll();
    // an older server's switch history, as a view of its own (and no stamp of this build)
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open_v2(dbFile().c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(raw,
                           "DROP VIEW \"SYS.V_$LOGHIST\"; CREATE VIEW \"SYS.V_$LOGHIST\" AS SELECT 1 AS "
                           "\"THREAD#\", 1 AS \"SEQUENCE#\"; PRAGMA application_id=0",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close_v2(raw);
    db = openDatabase("<LOCAL>");
    auto dba = logon("system", "manager");
    EXPECT_EQ(query(*dba, "SELECT COUNT(*) FROM V$LOGHIST"), (Rows{{"160"}}));
    EXPECT_EQ(query(*dba, "SELECT COUNT(*) FROM DBA_OBJECTS WHERE OBJECT_NAME = 'V_$LOGHIST'"),
              (Rows{{"1"}}));
}

TEST_F(EngineFiles, CatalogTablesOfFormat2AreRebuiltWithTheirRows)
{
    exec("CREATE TABLE F2_PARENT (ID NUMBER PRIMARY KEY, CODE VARCHAR2(8) NOT NULL) PCTFREE 20 TABLESPACE "
         "USERS");
    exec("CREATE TABLE F2_CHILD (ID NUMBER CONSTRAINT F2_FK REFERENCES F2_PARENT, NOTE VARCHAR2(20))");
    exec("CREATE UNIQUE INDEX F2_CODE ON F2_PARENT (CODE)");
    closeAll();
    // format 2 kept columns, indexes and segment attributes beside a rowid, and indexed the
    // parent key of every constraint
    {
        sqlite3* raw = openForRename(dbFile());
        ASSERT_NE(raw, nullptr);
        std::string sql = "BEGIN;";
        for (const std::string table : {"SYS.COL$", "SYS.IND$", "SYS.SEGATTR$"}) {
            std::string def =
                rawColumn(dbFile(), "SELECT sql FROM sqlite_master WHERE name='" + table + "'")[0];
            const size_t without = def.find(" WITHOUT ROWID");
            ASSERT_NE(without, std::string::npos) << def;
            def.erase(without);
            def.replace(def.find(table), table.size(), "old");
            sql += def + "; INSERT INTO \"old\" SELECT * FROM \"" + table + "\"; DROP TABLE \"" + table +
                   "\"; ALTER TABLE \"old\" RENAME TO \"" + table + "\";";
        }
        sql += "CREATE INDEX \"SYS.IND$_TABLE\" ON \"SYS.IND$\"(TABLE_OWNER, TABLE_NAME);"
               "CREATE INDEX \"SYS.IND$_NAME\" ON \"SYS.IND$\"(INDEX_NAME);"
               "DROP INDEX \"SYS.CON$_PARENT\";"
               "CREATE INDEX \"SYS.CON$_PARENT\" ON \"SYS.CON$\"(R_OWNER, R_CONSTRAINT_NAME);"
               "PRAGMA user_version=2; COMMIT;";
        ASSERT_EQ(sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
            << sqlite3_errmsg(raw);
        sqlite3_close_v2(raw);
    }
    const std::string layout =
        "SELECT name || ': ' || (sql LIKE '%WITHOUT ROWID' OR sql LIKE '%WHERE %') FROM "
        "sqlite_master WHERE name IN ('SYS.COL$', 'SYS.IND$', 'SYS.SEGATTR$', "
        "'SYS.CON$_PARENT') ORDER BY name";
    ASSERT_EQ(rawColumn(dbFile(), layout), (std::vector<std::string>{"SYS.COL$: 0", "SYS.CON$_PARENT: 0",
                                                                     "SYS.IND$: 0", "SYS.SEGATTR$: 0"}));
    db = openDatabase("<LOCAL>");
    app = logon("zelvar", "zelvar");
    EXPECT_EQ(userVersion(dbFile()), 5);
    EXPECT_EQ(rawColumn(dbFile(), layout), (std::vector<std::string>{"SYS.COL$: 1", "SYS.CON$_PARENT: 1",
                                                                     "SYS.IND$: 1", "SYS.SEGATTR$: 1"}));
    // the rows came along: columns, indexes, segment attributes, and the key a child refers to
    EXPECT_EQ(query("SELECT TABLE_NAME, COLUMN_NAME, NULLABLE FROM USER_TAB_COLUMNS WHERE TABLE_NAME LIKE "
                    "'F2%' ORDER BY TABLE_NAME, COLUMN_ID"),
              (Rows{{"F2_CHILD", "ID", "Y"},
                    {"F2_CHILD", "NOTE", "Y"},
                    {"F2_PARENT", "ID", "N"},
                    {"F2_PARENT", "CODE", "N"}}));
    EXPECT_EQ(query("SELECT INDEX_NAME, UNIQUENESS, TABLESPACE_NAME FROM USER_INDEXES WHERE TABLE_NAME = "
                    "'F2_PARENT' AND GENERATED = 'N'"),
              (Rows{{"F2_CODE", "UNIQUE", "USERS"}}));
    EXPECT_EQ(query("SELECT PCT_FREE FROM USER_TABLES WHERE TABLE_NAME = 'F2_PARENT'"), (Rows{{"20"}}));
    EXPECT_EQ(query("SELECT CONSTRAINT_NAME FROM USER_CONSTRAINTS WHERE R_CONSTRAINT_NAME = (SELECT "
                    "CONSTRAINT_NAME FROM USER_CONSTRAINTS WHERE TABLE_NAME = 'F2_PARENT' AND "
                    "CONSTRAINT_TYPE = 'P')"),
              (Rows{{"F2_FK"}}));
    EXPECT_EQ(errorOf("DROP TABLE F2_PARENT").code, 2449);
    // and the rebuilt tables take new rows
    exec("CREATE TABLE F2_NEXT (ID NUMBER PRIMARY KEY, F2 NUMBER REFERENCES F2_PARENT)");
    EXPECT_EQ(query("SELECT COUNT(*) FROM USER_TAB_COLUMNS WHERE TABLE_NAME = 'F2_NEXT'"), (Rows{{"2"}}));
    EXPECT_EQ(query("SELECT COUNT(*) FROM USER_CONSTRAINTS WHERE TABLE_NAME = 'F2_NEXT'"), (Rows{{"2"}}));
    // a file already in the new layout is left as it is when opened again
    closeAll();
    const std::vector<std::string> roots = rawColumn(
        dbFile(), "SELECT name || rootpage FROM sqlite_master WHERE name LIKE 'SYS.%' ORDER BY name");
    db = openDatabase("<LOCAL>");
    app = logon("zelvar", "zelvar");
    EXPECT_EQ(rawColumn(dbFile(),
                        "SELECT name || rootpage FROM sqlite_master WHERE name LIKE 'SYS.%' ORDER BY name"),
              roots);
}

// Views that older servers made called their functions with the rights of whoever read them:
// opening the file makes each one call them with its owner's rights, once.
TEST_F(EngineFiles, FunctionsInViewsOfAnOlderServerRunWithTheViewOwnersRights)
{
    for (const char* sql : {
             "CREATE FUNCTION OLD_WHO RETURN VARCHAR2 AUTHID CURRENT_USER AS BEGIN RETURN "
             "SYS_CONTEXT('USERENV', 'CURRENT_USER'); END;",
             "CREATE TABLE OLD_T (N NUMBER)",
             "INSERT INTO OLD_T VALUES (1)",
             "CREATE VIEW OLD_V (WHO, NOTE) AS SELECT OLD_WHO(), 'zv_call(' FROM DUAL",
             "CREATE VIEW OLD_GONE AS SELECT OLD_WHO() WHO, N FROM OLD_T",
             "GRANT SELECT ON OLD_V TO PUBLIC",
             "COMMIT",
         })
        exec(sql);
    exec("DROP TABLE OLD_T PURGE"); // OLD_GONE no longer translates
    closeAll();
    const std::string viewSql = "SELECT sql FROM sqlite_master WHERE name = 'ZELVAR.OLD_V'";
    const std::string gone = "SELECT sql FROM sqlite_master WHERE name = 'ZELVAR.OLD_GONE'";
    // the form an older server of format 3 wrote: zv_call in place of zv_call_as
    {
        sqlite3* raw = openForRename(dbFile());
        ASSERT_NE(raw, nullptr);
        for (const std::string& q : {viewSql, gone}) {
            std::string def = rawColumn(dbFile(), q)[0];
            const std::string now = "zv_call_as('ZELVAR', ";
            const size_t at = def.find(now);
            ASSERT_NE(at, std::string::npos) << def;
            def.replace(at, now.size(), "zv_call(");
            const std::string name = q.substr(q.find('\'') + 1, q.rfind('\'') - q.find('\'') - 1);
            ASSERT_EQ(
                sqlite3_exec(raw, ("DROP VIEW \"" + name + "\"; " + def).c_str(), nullptr, nullptr, nullptr),
                SQLITE_OK)
                << sqlite3_errmsg(raw);
        }
        sqlite3_close_v2(raw);
    }
    setUserVersion(dbFile(), 3);
    db = openDatabase("<LOCAL>");
    app = logon("zelvar", "zelvar");
    auto dba = logon("system", "manager");
    EXPECT_EQ(query(*dba, "SELECT WHO, NOTE FROM ZELVAR.OLD_V"), (Rows{{"ZELVAR", "zv_call("}}));
    EXPECT_EQ(userVersion(dbFile()), 5);
    const std::string old = "%zv_call(''ZELVAR''%";
    EXPECT_EQ(rawColumn(dbFile(),
                        "SELECT COUNT(*) FROM sqlite_master WHERE type = 'view' AND sql LIKE '" + old + "'"),
              (std::vector<std::string>{"0"}));
    const std::string upgraded = rawColumn(dbFile(), gone)[0];
    EXPECT_NE(upgraded.find("zv_call_as('ZELVAR', 'ZELVAR', 'OLD_WHO', 'OLD_WHO')"), std::string::npos)
        << upgraded;
    EXPECT_EQ(query("SELECT STATUS FROM USER_OBJECTS WHERE OBJECT_NAME = 'OLD_GONE'"), (Rows{{"INVALID"}}));
    // a file already upgraded is left as it is
    const std::vector<std::string> views = rawColumn(
        dbFile(), "SELECT name || rootpage || sql FROM sqlite_master WHERE type = 'view' ORDER BY name");
    dba.reset();
    closeAll();
    db = openDatabase("<LOCAL>");
    EXPECT_EQ(
        rawColumn(dbFile(),
                  "SELECT name || rootpage || sql FROM sqlite_master WHERE type = 'view' ORDER BY name"),
        views);
}

// DATA_PUMP_DIR lies beside a new database's file; a database of an older server, whose
// directory names the fixed folder of those days that does not exist here, has it moved
// there when it is opened. A path chosen otherwise stays as it is.
TEST_F(EngineFiles, DataPumpDirOfAnOlderServerMovesBesideTheFile)
{
    const std::string beside = folder->file("LOCAL_dump/dpdump/").toStdString();
    const std::string pathQuery =
        "SELECT DIRECTORY_PATH FROM DBA_DIRECTORIES WHERE DIRECTORY_NAME = 'DATA_PUMP_DIR'";
    auto dba = logon("system", "manager");
    EXPECT_EQ(query(*dba, pathQuery), (Rows{{beside}}));
    EXPECT_TRUE(QDir(QString::fromStdString(beside)).exists());
    dba.reset();
    struct Case {
        std::string stored, opened;
    } cases[] = {{"/u01/app/oracle/admin/zelvar/dpdump/", beside},
                 {"/u01/app/oracle/admin/other/dpdump/", "/u01/app/oracle/admin/other/dpdump/"}};
    for (const Case& c : cases) {
        closeAll();
        QDir(QString::fromStdString(beside)).removeRecursively();
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open_v2(dbFile().c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(raw,
                               ("UPDATE \"SYS.DIR$\" SET DIRECTORY_PATH = '" + c.stored +
                                "' WHERE DIRECTORY_NAME = 'DATA_PUMP_DIR'; PRAGMA application_id=0")
                                   .c_str(),
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close_v2(raw);
        db = openDatabase("<LOCAL>");
        dba = logon("system", "manager");
        EXPECT_EQ(query(*dba, pathQuery), (Rows{{c.opened}})) << c.stored;
        EXPECT_EQ(QDir(QString::fromStdString(beside)).exists(), c.opened == beside) << c.stored;
        dba.reset();
    }
}

// Two connections through the server's file layer on one file: frames that the first spilled
// to the log in a transaction it then rolled back lie where the second writes its commit. Any
// of them the layer still keeps must never be written over that commit later, whatever the first
// connection does with the log next.
TEST(LogWrites, FramesOfARolledBackTransactionNeverLandOverAnotherConnectionsCommit)
{
    const char* vfs = logWritingVfs();
    ASSERT_NE(vfs, nullptr);
    auto run = [](sqlite3* db, const std::string& sql) {
        char* error = nullptr;
        const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
        const std::string text = error ? error : "";
        sqlite3_free(error);
        return rc == SQLITE_OK ? std::string("ok") : text;
    };
    auto one = [](sqlite3* db, const char* sql) {
        sqlite3_stmt* st = nullptr;
        std::string value;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            value = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        else
            value = sqlite3_errmsg(db);
        sqlite3_finalize(st);
        return value;
    };
    // rolled back transactions of a few pages more than the cache holds up to many more: the
    // frames spilled last are kept by the layer, at the start of the log or further on
    for (const int rows : {15, 20, 30, 60, 200}) {
        SCOPED_TRACE(rows);
        zelvar::test::TempFolder folder;
        const std::string path = folder.file("spill.db").toStdString();
        sqlite3* first = nullptr;
        sqlite3* second = nullptr;
        sqlite3* third = nullptr;
        for (sqlite3** db : {&first, &second, &third})
            ASSERT_EQ(sqlite3_open_v2(path.c_str(), db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, vfs), SQLITE_OK);
        ASSERT_EQ(run(first, "PRAGMA journal_mode=WAL; CREATE TABLE T (K INTEGER PRIMARY KEY, V BLOB)"), "ok");
        // an empty log: the rollback has nothing of the log to read back
        ASSERT_EQ(run(first, "PRAGMA wal_checkpoint(TRUNCATE); PRAGMA cache_size=10"), "ok");
        ASSERT_EQ(run(first, "BEGIN; WITH RECURSIVE C(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM C WHERE X < " +
                                 std::to_string(rows) + ") INSERT INTO T SELECT X, zeroblob(3000) FROM C"),
                  "ok");
        ASSERT_EQ(run(first, "ROLLBACK"), "ok");
        ASSERT_EQ(run(second, "BEGIN; WITH RECURSIVE C(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM C WHERE X < 300) "
                              "INSERT INTO T SELECT X, randomblob(100) FROM C; COMMIT"),
                  "ok");
        // the first connection reads the log again, then a third checks the file
        EXPECT_EQ(one(first, "SELECT COUNT(*) FROM T"), "300");
        EXPECT_EQ(one(third, "PRAGMA integrity_check"), "ok");
        EXPECT_EQ(one(third, "SELECT COUNT(*) || '/' || SUM(LENGTH(V)) FROM T"), "300/30000");
        for (sqlite3* db : {third, second, first})
            sqlite3_close_v2(db);
    }
}
