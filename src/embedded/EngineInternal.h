#pragma once
// Shared pieces of the engine's implementation (not part of the interface the
// OCI front sees).

#include "embedded/Engine.h"
#include "embedded/storage/SessionRegistry.h"
#include "embedded/sql/SqlTokenizer.h"

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sqlite3.h>

namespace zelvar::embedded::plsql {
struct Unit;
}

namespace zelvar::embedded {

class DatabaseImpl;

// A resolved table, view, sequence or other schema object.
struct ObjectRef {
    std::string owner;
    std::string name;
    std::string type; // TABLE, VIEW, SEQUENCE, ...
    std::string phys; // SQLite name of the table or view
};

// A prepared SQLite statement, finalized with its owner.
struct SqliteStmt {
    sqlite3_stmt* stmt = nullptr;
    explicit SqliteStmt(sqlite3_stmt* s = nullptr) : stmt(s) {}
    ~SqliteStmt() { sqlite3_finalize(stmt); }
    SqliteStmt(const SqliteStmt&) = delete;
    SqliteStmt& operator=(const SqliteStmt&) = delete;
};

struct Row;
struct SqlAreaEntry;
struct Prepared; // a translated and prepared statement (below)

// A connection's page cache as fitCacheToSchema keeps it (below).
struct CacheFit {
    int kib = 2000;       // the size last set
    unsigned changes = 0; // calls so far
};

// The state of one logged-on session; statements and cursors keep it alive.
struct SessionCore : std::enable_shared_from_this<SessionCore> {
    std::shared_ptr<DatabaseImpl> database;
    sqlite3* db = nullptr;
    CacheFit cacheFit;          // the page cache's size, kept fit to the schema after DDL
    std::recursive_mutex mutex; // serializes calls from several threads
    // The token list of the session's last freed statement, emptied: the next statement
    // tokenizes into its room instead of allocating its own (under mutex).
    std::vector<Token> spareTokens;
    std::atomic<bool> interrupted{false};
    std::atomic<int> running{0};
    std::atomic<bool> killed{false};
    std::atomic<bool> killReported{false}; // a call has answered ORA-00028 (later ones ORA-01012)
    // The session's open cursors whose statements still hold a read snapshot of the file
    // (stepped, not yet at their end; under mutex). SQLite cannot turn an old snapshot into a
    // write transaction, so a write outside a transaction first has them read their rest into
    // memory and end their statements (beginWrite): the write then takes the file as it is now,
    // and the cursors go on with the rows as they were when they were opened.
    struct SnapshotHolder {
        virtual void giveUpSnapshot() = 0;

    protected:
        ~SnapshotHolder() = default;
    };
    std::vector<SnapshotHolder*> snapshotHolders;
    // How long the connection waits for another connection's lock before SQLite answers
    // SQLITE_BUSY: milliseconds, -1 for no limit (a write waiting for the write lock); a break
    // or kill of the session ends any wait (waitForLocks).
    std::atomic<int> lockWaitLimit{10000};
    // The log's size in pages at this connection's last try of a checkpoint (0: none since the
    // log last started over).
    int checkpointTriedAt = 0;
    std::string user;   // current user: the session's, or the owner of the stored code running
    std::string schema; // current schema
    bool isDba = false;
    // While stored code runs with its owner's rights: the user who logged on (empty otherwise,
    // when user is that user), and whether the privileges of roles count (they do not inside
    // definer's-rights code, where only the owner's direct grants do).
    std::string sessionUser;
    bool rolesActive = true;
    // While the session acts as another user (ALTER SESSION SET CURRENT_USER, with BECOME USER): that
    // user, and the DBA flag of the user who logged on (sessionUser) to go back to.
    std::string became;
    bool becameFromDba = false;
    // How many units of stored code (procedures, functions, triggers, defaults) are running now.
    int storedCodeDepth = 0;
    // Views whose owner may read what they read (OWNER.NAME -> the DDL generation of the answer
    // and the answer), as viewOwnerMayRead found.
    std::map<std::string, std::pair<uint64_t, bool>> viewReads;
    const std::string& loggedOnUser() const { return sessionUser.empty() ? user : sessionUser; }
    int sid = 0;
    int serial = 0;
    std::map<std::string, std::string> currval; // OWNER.NAME -> last NEXTVAL of this session (digits)
    // DBMS_OUTPUT
    bool outputEnabled = false;
    // the state of each package ("OWNER.NAME") the session has called into: its variables, kept
    // from call to call (the PL/SQL runner's)
    std::map<std::string, std::shared_ptr<void>> plsqlPackages;
    std::vector<std::string> outputLines;
    std::string outputPartial;
    // NLS
    std::string nlsDateFormat = "RR-MM-DD";
    std::string nlsTimestampFormat = "RR-MM-DD HH24:MI:SSXFF";
    std::map<std::string, std::string> nlsOther;
    std::map<std::string, std::string> parameters; // ALTER SESSION SET of other parameters (lower case)
    int lastParseErrorPos = 0;
    // what the client reports about itself
    std::string module, action, clientInfo, clientIdentifier;
    bool ended = false; // OCISessionEnd ran
    // What V$SESSION, V$LOCK, V$TRANSACTION and the statistics views show of the session's
    // work (SessionViews.cpp): calls and rows, the statement of the running call, when the
    // last call began or ended, since when it waits for the write lock, the start of its
    // transaction; a disconnect that waits for the transaction's end; the SQL trace file.
    std::atomic<int64_t> calls{0}, rowsDone{0}, currentHash{0}, lastCallAt{0}, lockWaitSince{0};
    std::atomic<int> currentCommand{0};
    std::atomic<bool> killAtTransactionEnd{false};
    std::string transactionStart;
    std::mutex traceMutex;
    std::string traceFile;            // empty: SQL trace off
    std::atomic<bool> tracing{false}; // what a statement checks at each call (SqlTrace.cpp)
    struct TraceOutput {
        int fd = -1;             // the open trace file
        uint64_t generation = 0; // counts the switches on: a statement writes its text anew after one
        std::set<int> cursors;   // the cursor numbers in use in the file
        ~TraceOutput();
    } traceOutput;
    std::mutex changedMutex;
    std::set<std::string> changedTables; // SQLite names of the tables the transaction changed
    // Counts the changes of changedTables: changed under changedMutex, read without it.
    std::atomic<uint64_t> changedVersion{0};
    void tablesChanged()
    {
        changedVersion.store(changedVersion.load(std::memory_order_relaxed) + 1, std::memory_order_release);
    }
    bool batch = false; // seeding: DDL joins the running transaction
    // SET TRANSACTION READ ONLY: the transaction reads the database as of its start (the
    // SQLite read transaction begun then keeps its snapshot of the log) and makes no change.
    bool readOnlyTransaction = false;
    // SQLite ended the transaction on its own when a statement failed (a full or failing disk
    // rolls back all of it): the statements after it would begin a new one and commit half
    // of the work, so every statement but COMMIT and ROLLBACK is refused until one of them
    // ends the transaction. transactionEnds counts the session's own COMMITs and ROLLBACKs.
    bool transactionLost = false;
    uint64_t transactionEnds = 0;
    // Marks the transaction lost (above) when a failed statement that found it open left none:
    // only a transaction end of SQLite's own does that, as ends of the session's own (counted
    // in transactionEnds since endsBefore) are excluded.
    bool noteLostTransaction(bool hadTransaction, uint64_t endsBefore);
    // ORA-02091 while the transaction is lost.
    void refuseLostTransaction() const;

    // Dictionary lookups run with every statement: their prepared statements are kept per
    // connection (at most statementCacheSize texts) instead of being parsed each time.
    std::map<std::string, sqlite3_stmt*> statementCache;
    static constexpr size_t statementCacheSize = 256;

    // Answers of the dictionary lookups that translate statements, while no connection has
    // changed the database file since (its data version, which every commit of any
    // connection or process changes) and no DDL ran: a statement prepared again asks the
    // dictionary once. Each lookup on its own would also go through SQLite's process-wide
    // lock that every statement's end takes, which sessions on several threads contend for.
    // Used only while a translation reads in a read transaction of its own (open).
    struct DictionaryCache {
        bool open = false;
        unsigned dataVersion = 0;
        uint64_t generation = UINT64_MAX;
        std::map<std::string, std::vector<Row>> rows;
    } dictionaryCache;

    // What CREATE TABLE looked up of its owner (that the user exists, its default tablespace and
    // that tablespace's state) and the ends of the object and constraint lists (where generated
    // constraint names start), kept for
    // the session's next CREATE TABLE as long as nothing else changed the database file after the
    // commit of the last one (its data version then, which every commit of any connection
    // changes): a CREATE TABLE changes neither users nor tablespaces, and the ends of the lists
    // move only by its own rows. Each lookup left out is a statement less to prepare again after the change
    // of the schema that every CREATE TABLE makes.
    // Also kept so: ranges of names its owner does not use, one among the names of its objects
    // (where the new table's name is checked) and one among the names of its constraints and
    // indexes (where generated names are checked). A lookup finds the first name in use at or
    // after the one it asks for, so that the names between are known to be free; each name the
    // CREATE TABLE stores then narrows the range.
    class TableLookups {
    public:
        // Names an owner does not use: from `from` up to (not including) `upTo` (empty: no end).
        class FreeNames {
        public:
            bool holds(const std::string& owner, const std::string& name) const
            {
                return known_ && owner == owner_ && name >= from_ && (upTo_.empty() || name < upTo_);
            }
            // whether name is free by what is known (it becomes the name last found free)
            bool free(const std::string& owner, const std::string& name)
            {
                if (!holds(owner, name)) return false;
                last_ = name;
                return true;
            }
            // a lookup found next the first name in use at or after name (empty: none)
            void found(const std::string& owner, const std::string& name, const std::string& next)
            {
                known_ = true;
                owner_ = owner;
                from_ = name;
                upTo_ = next;
                last_ = name;
            }
            // name is in use from now on: the range keeps the side of it where the name last
            // found free lies (names are mostly asked for in rising order)
            void take(const std::string& owner, const std::string& name)
            {
                if (!holds(owner, name)) return;
                if (name <= last_)
                    from_ = name + '\0'; // the names after it
                else
                    upTo_ = name;
            }
            void forget() { known_ = false; }

        private:
            bool known_ = false;
            std::string owner_, from_, upTo_, last_;
        };

        // A CREATE TABLE starts, inside its transaction: the owners' default tablespaces known.
        std::map<std::string, std::string> begin(sqlite3* db)
        {
            unsigned version = 0;
            if (!valid_ ||
                sqlite3_file_control(db, "main", SQLITE_FCNTL_DATA_VERSION, &version) != SQLITE_OK ||
                version != dataVersion_) {
                tablespaces_.clear();
                endsKnown_ = false;
                objectNames_.forget();
                constraintNames_.forget();
            }
            valid_ = false;
            creating_ = true;
            return tablespaces_;
        }
        // The ends of the object list and the constraint list (their largest row ids), if known.
        bool ends(int64_t* objects, int64_t* constraints) const
        {
            if (!creating_ || !endsKnown_) return false;
            *objects = objects_;
            *constraints = constraints_;
            return true;
        }
        // The ends as read from the catalog in this CREATE TABLE.
        void setEnds(int64_t objects, int64_t constraints)
        {
            if (!creating_) return;
            objects_ = objects;
            constraints_ = constraints;
            endsKnown_ = true;
        }
        // This CREATE TABLE stored an object or a constraint as row id, or an index.
        void addedObject(int64_t id, const std::string& owner, const std::string& name)
        {
            objects_ = std::max(objects_, id);
            objectNames_.take(owner, name);
        }
        void addedConstraint(int64_t id, const std::string& owner, const std::string& name)
        {
            constraints_ = std::max(constraints_, id);
            constraintNames_.take(owner, name);
        }
        void addedIndex(const std::string& owner, const std::string& name)
        {
            constraintNames_.take(owner, name);
        }
        // The ranges of free names, while a CREATE TABLE runs (nothing known otherwise).
        FreeNames* objectNames() { return creating_ ? &objectNames_ : nullptr; }
        FreeNames* constraintNames() { return creating_ ? &constraintNames_ : nullptr; }
        // The CREATE TABLE checked owner, whose default tablespace is tablespace, and is done.
        void keep(const std::string& owner, const std::string& tablespace)
        {
            tablespaces_[owner] = tablespace;
            kept_ = true;
        }
        // A DDL change begins; it ended (committed or not) and the database file is at version
        // (0: unknown).
        void ddlBegins()
        {
            kept_ = false;
            creating_ = false;
        }
        void ddlEnds(bool committed, unsigned version)
        {
            valid_ = committed && kept_ && version != 0;
            dataVersion_ = version;
            creating_ = false;
            if (!valid_) {
                tablespaces_.clear();
                endsKnown_ = false;
                objectNames_.forget();
                constraintNames_.forget();
            }
        }

    private:
        bool kept_ = false;
        bool valid_ = false;
        bool creating_ = false;
        unsigned dataVersion_ = 0;
        bool endsKnown_ = false;
        int64_t objects_ = 0, constraints_ = 0;
        FreeNames objectNames_, constraintNames_;
        std::map<std::string, std::string> tablespaces_;
    } tableLookups;

    // Translations shared by the statements of one shape (StatementShapes.h) that the session
    // sent itself, not from stored code: valid while the dictionary is as it was when they were
    // made (the file's data version, which the session's own commits take over as the
    // dictionary cache's do, and the DDL generation, which GRANT and REVOKE move too) and for
    // the user and schema that made them. Any other command the session runs (ALTER SESSION,
    // SET ROLE, DDL) empties it.
    struct ShapeCache {
        unsigned dataVersion = 0;
        uint64_t generation = UINT64_MAX;
        std::string user, schema;
        bool isDba = false;
        std::map<std::string, std::shared_ptr<Prepared>, std::less<>> entries;
        static constexpr size_t size = 64;
    } shapeCache;

    // The SQL area's counts of this session's statements not yet moved into the database's
    // (DatabaseImpl::recordSql): counting each execution there would take a lock every
    // session's calls share.
    std::mutex sqlPendingMutex;
    std::map<int64_t, SqlAreaEntry> sqlPending;

    // Global temporary tables: the private copies this session made (by SQLite name) and the
    // DDL generation they follow (TemporaryTables.cpp).
    struct TemporaryCopy {
        std::string name;       // the table's name
        std::string definition; // the shared table's CREATE text the copy was made from
        bool deleteOnCommit = true;
    };
    std::map<std::string, TemporaryCopy> temporaryCopies;
    uint64_t temporarySynced = UINT64_MAX;

    ~SessionCore();

    // Runs SQL without results; throws OraError.
    void exec(const std::string& sql);
    // Runs one statement without results from the statement cache (for the ones every call
    // runs, such as a block's savepoint); returns SQLite's result code instead of throwing.
    int step(const std::string& sql);
    // Prepares SQL; throws OraError.
    std::unique_ptr<SqliteStmt> prepareRaw(const std::string& sql);
    bool inTransaction() const { return db && !sqlite3_get_autocommit(db); }
    // A transaction that may change the database (one that holds or will hold the write lock).
    bool inWriteTransaction() const { return inTransaction() && !readOnlyTransaction; }
    // Begins a read-only transaction: its snapshot is taken at once.
    void beginReadOnly();
    // Starts the write transaction DML needs; nowait: fail with ORA-00054 at once when locked.
    void beginWrite(bool nowait = false);
    void commit();
    void rollback();
    void checkInterrupt();
    // Error from the last failing SQLite call on this connection.
    [[noreturn]] void fail(int rc, const std::string& context = {});
};

// Sets the connection's wait for another connection's locks (SQLite's busy handler): tries
// again after 20 microseconds, then twice as long each time up to a millisecond, for as long as
// the session's lockWaitLimit allows (10 s without a session) and no break or kill came.
void waitForLocks(sqlite3* db, SessionCore* session);

// Prepares and steps statements while other connections change the schema: SQLite prepares
// anew after a change, but gives up with SQLITE_SCHEMA when the schema changes again during
// its own retries (another process running DDL in a loop). Preparing, and the first step of
// a statement (before it has done anything), are tried again then, so that the client never
// sees it.
constexpr int schemaRetries = 100;
int prepareStatement(sqlite3* db, const std::string& sql, unsigned flags, sqlite3_stmt** st);
int stepStatement(sqlite3_stmt* st, bool first);

// A statement from the session's cache, reset and unbound when the lease ends. A text
// whose statement is in use (run again from inside its own step) or that does not fit
// the cache any more gets a statement of its own.
struct CachedStatement {
    sqlite3_stmt* stmt = nullptr;
    bool owned = false;
    CachedStatement(SessionCore& s, const std::string& sql);
    ~CachedStatement();
    CachedStatement(const CachedStatement&) = delete;
    CachedStatement& operator=(const CachedStatement&) = delete;
};

// Guard for a running call: lets interrupt() know something is running.
struct RunningGuard {
    SessionCore& s;
    explicit RunningGuard(SessionCore& core) : s(core) { ++s.running; }
    ~RunningGuard() { --s.running; }
};

// Stored code (procedures, functions, packages, triggers) runs with its owner's rights: the
// current user and schema become the owner's and only the privileges granted to the owner
// directly count, since roles are not active in such code. Code declared AUTHID CURRENT_USER
// (invoker) keeps the rights of whoever calls it. The caller's rights come back at the end.
class StoredCodeRights {
public:
    StoredCodeRights(SessionCore& s, const std::string& owner, bool invoker);
    ~StoredCodeRights();
    StoredCodeRights(const StoredCodeRights&) = delete;
    StoredCodeRights& operator=(const StoredCodeRights&) = delete;

private:
    SessionCore& s_;
    bool changed_ = false;
    std::string user_, schema_, sessionUser_;
    bool isDba_ = false, rolesActive_ = true;
};

// Whether the current user holds the system privilege (CREATE ANY TRIGGER, ...): a DBA holds
// every one; else a grant to the user or PUBLIC, or while roles are active to one of the
// user's roles.
bool hasSystemPrivilege(SessionCore& s, const std::string& privilege);
// Whether the current user may read the DBA_ and V$ views: a DBA, SELECT ANY DICTIONARY, or
// while roles are active SELECT_CATALOG_ROLE (which the export and import roles hold).
bool canReadCatalog(SessionCore& s);
// Whether the current user may create an object of the kind (TABLE, VIEW, PROCEDURE, ...) in
// the owner's schema: CREATE <kind> in one's own, CREATE ANY <kind> in any.
bool mayCreate(SessionCore& s, const std::string& owner, const std::string& kind);
// Whether the owner may take space in the tablespace: 0, or the error that refuses it (1950
// without UNLIMITED TABLESPACE or a quota there, 1536 with the quota used up).
int tablespaceQuotaError(SessionCore& s, const std::string& owner, const std::string& tablespace);
// Whether a grant of the object privilege on OWNER.NAME reaches the current user: to the user,
// PUBLIC or, while roles are active, a role the user holds. objectGrantSql asks the same of
// ?1 the user, ?2 the privilege, ?3 whether roles are active, ?4 the owner and ?5 the name.
bool holdsObjectGrant(SessionCore& s, const std::string& owner, const std::string& name,
                      const std::string& privilege);
extern const char* const objectGrantSql;
// Whether a view's owner may read what its query reads (text; empty: the stored view's), with the
// owner's direct grants as definer's-rights code has them: a view gives its readers nothing its
// owner lacks. The answer for a stored view (name given) is kept until the next DDL.
bool viewOwnerMayRead(SessionCore& s, const std::string& owner, const std::string& name,
                      const std::string& text);
// Whether the current user holds the object privilege on OWNER.NAME: its owner, a DBA, or a
// grant that reaches the user (holdsObjectGrant); anyPrivilege names the system privilege that
// also gives it.
bool hasObjectPrivilege(SessionCore& s, const std::string& owner, const std::string& name,
                        const std::string& privilege, const std::string& anyPrivilege = {});

// Helpers for one-off catalog queries.
struct Row {
    std::vector<Value> v;
    std::string str(size_t i) const
    {
        return i < v.size() && v[i].kind == Value::Text ? v[i].s : std::string();
    }
    int64_t num(size_t i) const
    {
        if (i >= v.size()) return 0;
        if (v[i].kind == Value::Integer) return v[i].i;
        if (v[i].kind == Value::Real) return int64_t(v[i].d);
        if (v[i].kind == Value::Text) return std::atoll(v[i].s.c_str());
        return 0;
    }
};
std::vector<Row> queryRows(SessionCore& s, const std::string& sql, const std::vector<Value>& args = {});

// A VARCHAR2 in SQL holds at most 4,000 bytes, in PL/SQL 32,767: while the PL/SQL interpreter
// evaluates an expression on this thread the longer limit holds (RPAD/LPAD cut at the limit,
// a concatenation past it fails with ORA-01489).
inline thread_local int plsqlEvaluation = 0;
struct PlsqlEvaluation {
    PlsqlEvaluation() { ++plsqlEvaluation; }
    ~PlsqlEvaluation() { --plsqlEvaluation; }
    PlsqlEvaluation(const PlsqlEvaluation&) = delete;
    PlsqlEvaluation& operator=(const PlsqlEvaluation&) = delete;
};
inline size_t varchar2Limit()
{
    return plsqlEvaluation > 0 ? 32767 : 4000;
}
// Throws ORA-01489 when a concatenation of texts that are each VARCHAR2 values gives more
// than a VARCHAR2 holds (a longer operand is a CLOB, whose concatenation has no such limit).
inline void checkConcatenation(size_t resultBytes, size_t longestOperand)
{
    const size_t limit = varchar2Limit();
    if (resultBytes > limit && longestOperand <= limit)
        throw OraError(1489, "ORA-01489: result of string concatenation is too long");
}
// queryRows for a lookup in the dictionary tables, answered from the session's dictionary
// cache while a translation has it open.
std::vector<Row> dictionaryRows(SessionCore& s, const std::string& sql, const std::vector<Value>& args);
void execArgs(SessionCore& s, const std::string& sql, const std::vector<Value>& args);
void bindValue(sqlite3_stmt* st, int index, const Value& v, bool keptUntilReset = false);
Value columnValue(sqlite3_stmt* st, int i);

// Quotes a name for SQLite ("a""b").
std::string quoteIdent(const std::string& name);
// Quotes a text as an SQL literal.
std::string quoteLiteral(const std::string& text);
// SQLite name of the table/view/index OWNER.NAME. SQLite compares names without regard
// to case, Oracle's quoted names with it: each lower-case letter is marked with a "^"
// before it (a "^" itself is doubled), so that "emp" and EMP are two tables. Upper-case
// names are their own SQLite names.
std::string physNamePart(const std::string& name);
inline std::string physName(const std::string& owner, const std::string& name)
{
    return physNamePart(owner) + "." + physNamePart(name);
}
// The Oracle name of one part of a SQLite name (the marks of physNamePart taken out).
std::string plainNamePart(const std::string& phys);
// Renames the objects of a database file of format 1 to the SQLite names above.
void renameLegacyObjects(SessionCore& s);

// ROWID texts in Oracle's extended form (18 characters: object, file, block, row in
// base 64) for the SQLite row numbers; rowidNumber also takes plain digits. False for
// a text that is no ROWID.
std::string rowidText(int64_t rowid);
bool rowidNumber(const std::string& text, int64_t& rowid);

// Current date-time as "YYYY-MM-DD HH:MM:SS" (local time).
std::string nowText();

// The name of the program this process runs (V$SESSION.PROGRAM of its sessions).
const std::string& processProgram();

// One logged-on session as V$SESSION shows it.
struct SessionInfo {
    int sid = 0, serial = 0;
    std::string user, schema, status = "INACTIVE", osUser, program = processProgram(), logonTime, module,
                              action, clientInfo, clientIdentifier;
    std::weak_ptr<SessionCore> core;
    std::shared_ptr<const RemoteSession> remote; // a session of another process
};

// A statement the server has run, as V$SQLAREA shows it.
struct SqlAreaEntry {
    int64_t hash = 0;
    std::string sqlId, text, firstLoad, user;
    int commandType = 0;
    int64_t executions = 0, rows = 0;
    int sid = 0;
    std::set<int> sids; // the sessions that ran it (its open cursors)
};

// Calls the server counts for V$SYSSTAT.
enum class CallStat { Logons, Commits, Rollbacks, UserCalls, Executes, Parses, Queries, Count };

// The database file set of one server name.
class DatabaseImpl : public Database, public std::enable_shared_from_this<DatabaseImpl> {
public:
    DatabaseImpl(std::string file, int majorVersion);
    ~DatabaseImpl() override;
    std::unique_ptr<Session> logon(const std::string& user, const std::string& password, int mode) override;
    std::string versionText() const override;
    uint32_t versionNumber() const override;
    void changePassword(const std::string& user, const std::string& oldPassword,
                        const std::string& newPassword) override;

    std::string file;
    int major = 10;
    std::string versionDotted() const; // 10.2.0.1.0
    std::atomic<uint64_t> ddlGeneration{0};
    std::mutex sessionsMutex;
    int nextSid = 10;

    // Opens a connection with the engine's functions and settings.
    sqlite3* openConnection(SessionCore* core);
    // Creates and seeds the file when it is missing; checks, and upgrades an older one.
    // Throws OraError for an empty, damaged or newer file (which stays untouched).
    void initialize();
    void createFile();
    std::map<int, SessionInfo> sessions; // guarded by sessionsMutex
    std::vector<SessionInfo> sessionList();
    // The SQL area: the statements run lately (at most a few hundred). An execution is counted
    // in its session first; reading the area (sqlAreaList) moves every session's counts in.
    // text: the statement with its passwords hidden (hidePasswords), h its std::hash.
    void recordSql(SessionCore& s, const std::string& text, uint64_t h, int commandType, uint64_t rows);
    std::vector<SqlAreaEntry> sqlAreaList();
    // Moves the counts of every session into the area; the caller holds neither sessionsMutex
    // nor sqlAreaMutex.
    void flushSqlArea();
    // Moves one session's counts into the area; the caller holds its sqlPendingMutex.
    void mergeSqlArea(std::map<int64_t, SqlAreaEntry>& pending);
    void countCall(CallStat stat) { ++callStats[size_t(stat)]; }
    int64_t callCount(CallStat stat) const { return callStats[size_t(stat)].load(); }
    std::array<std::atomic<int64_t>, size_t(CallStat::Count)> callStats{};
    std::mutex sqlAreaMutex;
    std::map<int64_t, SqlAreaEntry> sqlArea;
    // Next value of a sequence (not transactional, as in Oracle): unique across sessions and
    // processes, never repeated after a rollback or a restart (Sequences.cpp).
    // Values are NUMBERs of up to 28 digits, exact (the text of the digits).
    std::string nextval(SessionCore& s, const std::string& owner, const std::string& name);
    // After ALTER SEQUENCE: the cached range is read again, the values handed out stay used.
    void forgetSequence(const std::string& owner, const std::string& name);
    // Before ALTER SEQUENCE: the last value handed out by any session (empty when none was),
    // from this process's range or else the highest value the reserved ranges can hold.
    std::string sequenceLastIssued(const std::string& owner, const std::string& name,
                                   const std::string& increment);
    // ALTER SEQUENCE ... INCREMENT BY: the next value is the last one handed out plus the new
    // increment; the cached range is dropped.
    void restartSequence(const std::string& owner, const std::string& name, const std::string& next);
    // After DROP (or before CREATE) SEQUENCE, DROP USER, RENAME: the reserved marks follow.
    void dropSequence(const std::string& owner, const std::string& name);
    void dropSequencesOf(const std::string& owner);
    void renameSequence(const std::string& owner, const std::string& from, const std::string& to);
    // The first value no process has reserved yet (start when none has), for the dictionary.
    std::string sequenceLastNumber(const std::string& owner, const std::string& name,
                                   const std::string& start);
    // The sessions of all processes on the file (none when it cannot be shared); guarded by
    // sessionsMutex.
    std::unique_ptr<SessionRegistry> registry;
    bool registryTried = false;
    bool readOnly = false;  // the file or its folder cannot be written: writes give ORA-16000
    bool immutable = false; // the folder cannot be written and holds no log: no locks

private:
    struct SeqState {
        __int128 next = 1, increment = 1, minValue = 1, maxValue = 1, start = 1;
        int64_t cache = 20;
        int64_t left = 0; // values left in the reserved range
        bool cycle = false;
        // The range reserved ahead (committed in the store, its sync asked of the store's
        // syncer under aheadTicket), taken when this one is used up.
        bool ahead = false;
        __int128 aheadFirst = 0;
        uint64_t aheadTicket = 0;
        int64_t aheadSize = 0; // values in the range reserved ahead
        int64_t rangeSize = 0; // values in the range in use
        std::chrono::steady_clock::time_point rangeTaken; // when the range in use was taken
    };
    // The values of the next range reserved ahead of one in use.
    int64_t aheadRangeSize(const SeqState& st);
    sqlite3* sequenceStore(); // opened on first use; guarded by seqMutex_
    // The store's mark (start when it has none); found tells whether it had one.
    __int128 storedMark(const std::string& owner, const std::string& name, __int128 start, bool* found);
    void writeMark(const std::string& owner, const std::string& name, __int128 mark);
    // Reserves the range of span from the store's mark (start when it has none) and gives its
    // first value. Synced before it returns, or with syncTicket, asked of the store's syncer
    // (its ticket there).
    __int128 reserveRange(const std::string& owner, const std::string& name, __int128 start, __int128 span,
                          uint64_t* syncTicket = nullptr);
    void storeWrite(const std::string& sql, const std::vector<std::string>& args);
    // The store's statement of the text, prepared on first use; storeStep runs one without
    // results and gives SQLite's result code.
    sqlite3_stmt* storeStatement(const char* sql);
    int storeStep(const char* sql);
    // Syncs the store's log after a commit (the store in WAL mode commits unsynced); SQLite's
    // result code.
    int syncStoreLog(sqlite3* db);
    bool storeLogSynced_ = false; // the store's commits leave their sync to syncStoreLog
    std::string storeLogPath_;    // the store's log
    // The thread that syncs the store's log for ranges reserved ahead (Sequences.cpp).
    struct StoreSyncer;
    std::shared_ptr<StoreSyncer> storeSyncer_;
    std::mutex seqMutex_;
    std::map<std::string, SeqState> seqs_;
    sqlite3* seqStore_ = nullptr;
    std::map<const char*, sqlite3_stmt*> storeStatements_; // by the literal texts of Sequences.cpp

public:
    void closeSequenceStore();
};

// Sequence values: up to 28 digits, exact in 128 bits (Sequences.cpp).
__int128 parseSequenceValue(const std::string& text);
std::string sequenceValueText(__int128 v);
// An integer within 64 bits, else the exact NUMBER.
void resultSequenceValue(sqlite3_context* ctx, const std::string& digits);
void registerFunctions(sqlite3* db, SessionCore* core);
// The collation ZV_DT: datetime texts compared as instants, interval texts as their amounts
// (DateTimeCompare.cpp).
void registerDatetimeCollation(sqlite3* db);
// INTERVAL functions and values (IntervalFunctions.cpp). intervalText reads "+Y-M" (amount in
// months) or "+D HH:MM:SS.F" (in nanoseconds); intervalArithmetic sets the result of a datetime
// or interval plus or minus an interval and returns true, false when neither is an interval.
void registerIntervalFunctions(sqlite3* db);
bool intervalText(const std::string& text, bool& daySecond, int64_t& amount);
bool intervalArithmetic(sqlite3_context* ctx, char op, sqlite3_value* a, sqlite3_value* b);
// An interval times or divided by a number (op '*' or '/'); false when neither is an interval.
bool intervalScale(sqlite3_context* ctx, char op, sqlite3_value* a, sqlite3_value* b);
// EXTRACT(field FROM interval); false when the value is not an interval.
bool intervalExtract(sqlite3_context* ctx, const std::string& field, sqlite3_value* v);
// UTL_RAW's functions (as zv_utl_raw_<name>) and UNISTR (RawFunctions.cpp).
void registerRawFunctions(sqlite3* db);
void registerRegexFunctions(sqlite3* db, SessionCore* s);
// zv_connect_by_loop(): fails with ORA-01436 (TranslatorHierarchy.cpp).
void registerHierarchyFunctions(sqlite3* db);
// zv_call(owner, unit, function, arguments...): a stored function or one of a package.
void callStoredFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv);
// zv_call_as(view owner, owner, unit, function, arguments...): zv_call in a view's query, with
// the rights of the view's owner.
void callStoredFunctionAs(sqlite3_context* ctx, int argc, sqlite3_value** argv);
Value columnValueOf(sqlite3_value* v);
// Sets a SQL function's or virtual table's result to a value.
void resultValue(sqlite3_context* ctx, const Value& v);
void registerMemoryTables(sqlite3* db, DatabaseImpl* database);
// A table-valued function `name` with the columns of `schema` ("CREATE TABLE x(...)")
// whose rows are read afresh from `rows` at each scan.
void registerMemoryTable(sqlite3* db, const char* name, const char* schema,
                         std::function<std::vector<std::vector<Value>>()> rows);
// The tables and functions behind the administration views (AdminViews.cpp).
void registerAdminTables(sqlite3* db, DatabaseImpl* database);
// The session, lock, transaction and wait views and what stands behind them (SessionViews.cpp).
void registerSessionTables(sqlite3* db, DatabaseImpl* database);
std::vector<std::pair<std::string, std::string>> sessionViews();
// ALTER SYSTEM KILL SESSION / DISCONNECT SESSION, run without taking the write lock.
namespace ddl {
struct Cmd;
}
void killSession(ddl::Cmd& c);
// DBMS_SYSTEM.SET_SQL_TRACE_IN_SESSION: the session's statements go to a trace file.
void setSqlTrace(SessionCore& s, int sid, int serial, bool on);
// ALTER SESSION SET SQL_TRACE: the session's own trace.
void setOwnSqlTrace(SessionCore& s, bool on);
// The statement as the SQL area keeps it: passwords after IDENTIFIED BY replaced.
std::string hidePasswords(const std::string& sql);
// The same, or nothing where the text names no password.
std::optional<std::string> passwordsHidden(const std::string& sql);
// The bookkeeping at a call's start and end, and at a transaction's end (hash: the statement
// text's std::hash).
void sessionCallStarts(SessionCore& s, uint64_t hash, int command, const std::string& sql);
void sessionCallEnds(SessionCore& s, uint64_t rows);
void sessionTransactionEnds(SessionCore& s);
// A write lock wait begins or ends; the transaction changes a table (its SQLite name).
void sessionLockWait(SessionCore& s);
void sessionChangesTable(SessionCore& s, const std::string& table);
// The session has ended (called with sessionsMutex held): its slot and open statements go.
void sessionGone(SessionCore& s);
// The administration views (name, SQL), which take the place of same-named ones.
std::vector<std::pair<std::string, std::string>> adminViews();
void mergeAdminViews(std::vector<std::pair<std::string, std::string>>& views);
// The administration views whose stored definition differs from adminViews().
std::vector<std::pair<std::string, std::string>> staleAdminViews(SessionCore& s);
// The views of the list whose stored definition differs from the list's (or that are missing).
std::vector<std::pair<std::string, std::string>>
staleViews(SessionCore& s, const std::vector<std::pair<std::string, std::string>>& wanted);
// Marks INVALID the views whose text names the table (before it is dropped).
void invalidateDependentViews(SessionCore& s, const std::string& owner, const std::string& table);
void createCatalog(SessionCore& s);
// Adds the dictionary views a database created by an older server lacks.
// fromVersion: the file's format version before the upgrade.
void upgradeCatalog(SessionCore& s, int fromVersion);
// Creates the indexes of the catalog tables that are missing or made otherwise by an older
// server (CatalogIndexes.cpp).
void createCatalogIndexes(SessionCore& s);
// Makes a catalog table anew from its definition (CREATE TABLE "name"(...) ...) when its stored
// one differs, keeping its rows (the columns both have); a no-op when they are the same.
void rebuildCatalogTable(SessionCore& s, const std::string& name, const std::string& definition);
// zv_seq_last(owner, name, start): the first value of a sequence no process has reserved.
void registerSequenceFunctions(sqlite3* db, DatabaseImpl* database);

// The name of the VFS that the server opens its database files with (LogWrites.cpp): the
// default one, with the writes of a commit to the write-ahead log made in one system call
// (nullptr, the default VFS itself, where it cannot be set up).
const char* logWritingVfs();
// Where the last write of this thread to a database file through that VFS failed (-1: it was
// another file's, or none failed).
int64_t lastFailedDatabaseWrite();
// The Oracle error of a full or failing disk met while writing the table owner.name of the
// tablespace whose first data file is number `file`: ORA-01653 for SQLITE_FULL, ORA-01114 (a
// write) or ORA-01115 (a read) with ORA-27072 for SQLITE_IOERR; code 0 for other results.
OraError diskError(int rc, const std::string& owner, const std::string& table, const std::string& tablespace,
                   int file);
// For tests of a full or failing disk: every file write through that VFS (database files,
// logs, journals) and the allocation of the sessions file take from a budget of `bytes`; a
// write past it writes what fits and fails as the system would with `error` (ENOSPC: a full
// disk, EIO: a failing one). error 0 ends the failures.
void failFileWritesAfter(int64_t bytes, int error);
// The bytes a write may take from that budget now: 0 when it may write them all, else the
// error it meets after the bytes it may still write (*allowed).
int takeWriteBudget(int64_t bytes, int64_t* allowed);
// How often a commit was published to the log's readers while writes of that log were still
// kept in memory (for tests; never more than 0).
int logWritesKeptAtPublish();
// How many syncs of logs through that VFS succeeded in this process (for tests), with those
// made beside it that countLogSync counts (the sequence store's syncer).
int64_t logSyncCount();
void countLogSync();
// Sizes a connection's page cache to SQLite's default 2,000 KiB besides room for its schema
// table, which every change of the schema reads whole. Called after each change of the schema
// (the server's DDL statements, and its benchmark's SQLite sides); measures every 256th time.
void fitCacheToSchema(sqlite3* db, CacheFit& fit);
void seedDemo(SessionCore& s);
// The catalog privileges of the export and import roles, where a database lacks them.
void grantExportRolePrivileges(SessionCore& s);
// Prepares a statement on a session as a client would (used by the seed and PL/SQL blocks).
std::unique_ptr<Statement> prepareOn(SessionCore& s, const std::string& sql);
// Runs a whole statement, fetching and discarding any rows; returns rows processed.
uint64_t runOn(SessionCore& s, const std::string& sql, const std::vector<Value>& binds = {});

enum class TypeHint : uint8_t; // sql/Translator.h
struct TableTriggers;          // plsql/Triggers.h
struct TracedCursor;           // sql/SqlTrace.h

// A statement translated and prepared on the session's connection.
struct Prepared {
    std::string sqliteSql;
    std::shared_ptr<SqliteStmt> stmt;
    std::vector<ColumnInfo> columns;
    std::vector<TypeHint> hints;
    bool forUpdate = false, nowait = false;
    ObjectRef target;
    uint64_t generation = ~0ull;
    int lobRowidColumn = -1; // hidden column holding the rowid for LOB locators
    ObjectRef lobTable;
    int visible = 0;
    std::vector<std::string> returningInto; // RETURNING ... INTO placeholders of a DML statement
    bool triggered = false;                 // DML on a table with enabled triggers
    std::shared_ptr<TableTriggers> triggers;
    // An INSERT ... VALUES prepared to write several rows at once (the rows of an array
    // execute), by row count (the last few sizes made). rowsForm: 0 before it was asked, 1 when
    // the statement has such a form, -1 when not.
    std::vector<std::pair<int, std::shared_ptr<SqliteStmt>>> rowsStmts;
    int rowsForm = 0;
};

// The cursor of a query whose statement has been bound: steps it to its first row (the rows
// then come through the cursor).
std::unique_ptr<Cursor> startCursor(std::shared_ptr<SessionCore> core, std::shared_ptr<Prepared> p,
                                    std::shared_ptr<uint64_t> counter, uint64_t run,
                                    std::shared_ptr<uint64_t> runNow, std::shared_ptr<TracedCursor> trace);

} // namespace zelvar::embedded

namespace zelvar::embedded {

// Date values travel as "YYYY-MM-DD HH:MM:SS" (DATE) or with ".FFFFFF" (TIMESTAMP).
struct DateParts {
    int y = 0, mo = 1, d = 1, h = 0, mi = 0, s = 0;
    int64_t nanos = 0;
    bool timestamp = false;
};
bool parseDateText(const std::string& text, DateParts& p);
bool looksLikeDate(const std::string& text);
// The text is a DATE as dates are stored ("YYYY-MM-DD HH:MM:SS", a valid month and day): what
// parseDateText reads and dateText writes back unchanged.
bool isStoredDateText(const char* text, size_t size);
// A text value in that form becomes the function's result as it is: true; else false, nothing set.
bool resultStoredDate(sqlite3_context* ctx, sqlite3_value* v);
std::string dateText(const DateParts& p);
std::string dateText(int y, int mo, int d, int h, int mi, int s);            // "YYYY-MM-DD HH:MM:SS"
void dateText(std::string& out, int y, int mo, int d, int h, int mi, int s); // the same, into out
// Formats by an Oracle date format ("YYYY/MM/DD HH24:MI:SS", "RR-MM-DD", ...).
std::string formatDate(const DateParts& p, const std::string& fmt);
// Parses by an Oracle date format; throws OraError (ORA-01861 ...).
DateParts parseDate(const std::string& text, const std::string& fmt);

// Appends the UTF-8 bytes of a code point (RawFunctions.cpp).
void appendUtf8(std::string& out, uint32_t cp);
// Oracle's text of a number: no trailing zeros, ".5" for 0.5.
std::string numberText(double v);
// Days since 1970-01-01 with the time as fraction, and back (date arithmetic).
double dateDays(const DateParts& p);
DateParts daysDate(double days);
// Sets a SQL function's result to a op b ('+', '-', '*', '/') of two number arguments.
void arithNumbers(sqlite3_context* ctx, char op, sqlite3_value* a, sqlite3_value* b);
// A number argument of a SQL function, a text read as one; false when it is none.
bool argNumber(sqlite3_value* v, double& d, bool& isInt, int64_t& i);
// MOD(a, b) of two non-NULL values (texts are read as numbers).
void moduloNumbers(sqlite3_context* ctx, sqlite3_value* a, sqlite3_value* b);
// The same steps on the engine's values, for PL/SQL expressions evaluated without SQL: two
// numbers (INTEGER or REAL, or a long number's digits) give the value the SQL function
// gives, or throw its error (ORA-01476, ORA-01722, ORA-01426).
Value numberArithmetic(char op, const Value& a, const Value& b);
Value numberModulo(const Value& a, const Value& b); // a and b INTEGER or REAL
Value numberAbsolute(const Value& a);
// UPPER / LOWER of a text as the SQL functions give it.
Value textCase(const Value& a, bool upper);
// Numeric order of two numbers (-1, 0, 1) as zv_cmp gives it; false when either is no number.
bool numberOrder(const Value& a, const Value& b, int& order);

std::string valueText(const Value& v);

} // namespace zelvar::embedded

namespace zelvar::embedded {

struct Token;

// Maps a SQLite failure to the Oracle error a client expects. tokens/sql locate
// names for the error offset; stmtType picks INSERT/UPDATE/DELETE wording.
OraError mapSqliteError(SessionCore& s, int rc, const std::string& msg, const std::vector<Token>* tokens,
                        const std::string* sql, int stmtType, const ObjectRef* target);
// Refuses a call of a killed session (ORA-00028 the first time, then ORA-01012).
[[noreturn]] void throwKilled(SessionCore& s);
// Whether the user holds the DBA role or SYSDBA directly (SYS always does).
bool userIsDba(SessionCore& s, const std::string& user);

// DDL and other commands that are no query and no DML. Returns rows processed.
uint64_t executeCommand(SessionCore& s, const std::string& sql, const std::vector<Token>& tokens,
                        bool* withInfo, OraError* info);
// An anonymous PL/SQL block; values are the bind values by bindNames position (OUT values written back).
void executeBlock(SessionCore& s, const std::string& sql, const std::vector<Token>& tokens,
                  const std::vector<std::string>& bindNames, std::vector<Value>& values);
// The same for a block whose tree the caller keeps (read by unitTree after checkBlock passed it).
void executeBlock(SessionCore& s, const std::shared_ptr<const plsql::Unit>& unit,
                  const std::vector<std::string>& bindNames, std::vector<Value>& values);
// MERGE INTO ... USING ... ON (...) WHEN [NOT] MATCHED ... (MergeStatement.cpp); returns rows merged.
uint64_t executeMerge(SessionCore& s, const std::string& sql, const std::vector<Token>& tokens,
                      const std::vector<std::string>& bindNames, const std::vector<Value>& values);
// CALL name(arguments) [INTO :result]: the call as a block with the statement's binds.
void executeCall(SessionCore& s, const std::string& sql, const std::vector<Token>& tokens,
                 const std::vector<std::string>& bindNames, std::vector<Value>& values);
// The primary or unique key constraint of a table over exactly these columns (in
// order); types is "P", "U" or "PU". Empty when there is none.
std::string keyConstraintOn(SessionCore& s, const std::string& owner, const std::string& table,
                            const std::vector<std::string>& columns, const std::string& types);

// LOB values through their locators.
std::string lobReadCore(SessionCore& s, const LobRef& ref);
void lobStoreCore(SessionCore& s, const LobRef& ref, const std::string& value, bool isClob);
void lobWriteCore(SessionCore& s, const LobRef& ref, uint64_t offset1, const std::string& data, bool isClob);
std::string lobOverwrite(std::string current, uint64_t offset1, const std::string& data, bool isClob);
size_t utf8Advance(const std::string& s, size_t from, uint64_t chars);
size_t utf8Length(const std::string& s);
// Translates and prepares a statement without running it (DBMS_SQL.PARSE); throws OraError.
// True for DDL, which DBMS_SQL.PARSE runs then and there.
bool parseOnly(SessionCore& s, const std::string& sql);
// The SQLite text a query or DML statement translates to (empty for other statements).
std::string translatedSql(SessionCore& s, const std::string& sql);
// Columns of the plan table (as CREATE TABLE ... (columns)).
extern const char* const planTableColumns;

// EXPLAIN PLAN [SET STATEMENT_ID = '..'] [INTO table] FOR statement
uint64_t explainPlan(SessionCore& s, const std::string& sql, const std::vector<Token>& tokens);

} // namespace zelvar::embedded
