// The instance's sessions as the administrator sees them: V$SESSION with the running
// statement, the transaction and the lock wait of each session, V$PROCESS, the I/O and
// statistic counters, V$LOCK, V$TRANSACTION, V$ROLLNAME, V$ACCESS, the wait views and the
// columns of Oracle's own OBJ$ and USER$; ALTER SYSTEM KILL / DISCONNECT SESSION and the
// SQL trace of a session.
//
// The server has one writer at a time (SQLite's write lock): a session with an open
// transaction holds a TX lock in exclusive mode, and a session whose call waits for the
// write lock requests that same lock, so the pair shows as holder (BLOCK = 1) and waiter.

#include "embedded/dictionary/DdlSupport.h"
#include "embedded/EngineInternal.h"
#include "embedded/sql/SqlTrace.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace zelvar::embedded {

// The name is worked out at the first call and kept for the life of the process, so the returned
// reference stays valid. Initialization of a function's static variable is thread-safe in C++.
const std::string& processProgram()
{
    // the executable's own name, as the system started it
    static const std::string name = [] {
        if (program_invocation_short_name && *program_invocation_short_name)
            return std::string(program_invocation_short_name);
        // Fallback for an unset or empty name. The system cuts this one to 15 characters, and it
        // stays empty if the file can't be read.
        std::ifstream comm("/proc/self/comm");
        std::string line;
        std::getline(comm, line);
        return line;
    }();
    return name;
}

namespace {

// Whole seconds of the wall clock. lastCallAt is set from the same function, so sessionRows can
// subtract the two directly.
int64_t nowSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// --- a table of rows computed at each read ---------------------------------------------------

struct Source {
    // The CREATE TABLE text given to SQLite. Its column order is the order of the values in each
    // row.
    std::string schema;
    // Runs at the start of each scan, on the thread that runs the query.
    std::function<std::vector<std::vector<Value>>()> rows;
};

// SQLite handles this as its base sqlite3_vtab, and the callbacks cast it back. The source is
// borrowed: it belongs to the module's registration, and deleting a Table leaves it alone.
struct Table : sqlite3_vtab {
    Source* source = nullptr;
};

// Each cursor holds its own copy of the rows, so sessions that come or go during a scan don't
// disturb it. Two cursors in one statement, as in a join of the table with itself, may show
// slightly different moments.
struct RowCursor : sqlite3_vtab_cursor {
    std::vector<std::vector<Value>> rows;
    size_t at = 0;
};

// The entries stand in the order of sqlite3_module. With no create callback the table is usable by
// its module name, without CREATE VIRTUAL TABLE, and with no update callback it can't be written.
const sqlite3_module rowsModule = {
    0,
    nullptr,
    [](sqlite3* db, void* aux, int, const char* const*, sqlite3_vtab** out, char**) {
        // This is the Source that registerRows passed as the module's client data.
        auto* source = static_cast<Source*>(aux);
        int rc = sqlite3_declare_vtab(db, source->schema.c_str());
        if (rc != SQLITE_OK) return rc;
        auto* t = new Table();
        t->source = source;
        *out = t;
        return SQLITE_OK;
    },
    [](sqlite3_vtab*, sqlite3_index_info* info) {
        // No constraint is taken over here, so SQLite tests each WHERE condition on the rows
        // itself. The cost and row count are fixed guesses for the planner.
        info->estimatedCost = 100;
        info->estimatedRows = 50;
        return SQLITE_OK;
    },
    [](sqlite3_vtab* v) {
        delete static_cast<Table*>(v);
        return SQLITE_OK;
    },
    nullptr,
    [](sqlite3_vtab*, sqlite3_vtab_cursor** out) {
        *out = new RowCursor();
        return SQLITE_OK;
    },
    [](sqlite3_vtab_cursor* c) {
        delete static_cast<RowCursor*>(c);
        return SQLITE_OK;
    },
    [](sqlite3_vtab_cursor* c, int, const char*, int, sqlite3_value**) {
        auto* cur = static_cast<RowCursor*>(c);
        // The rows are computed here and not at open. The inner side of a join may be filtered
        // once for each outer row, and each time computes them afresh.
        cur->rows = static_cast<Table*>(c->pVtab)->source->rows();
        cur->at = 0;
        return SQLITE_OK;
    },
    [](sqlite3_vtab_cursor* c) {
        ++static_cast<RowCursor*>(c)->at;
        return SQLITE_OK;
    },
    [](sqlite3_vtab_cursor* c) {
        auto* cur = static_cast<RowCursor*>(c);
        return cur->at >= cur->rows.size() ? 1 : 0;
    },
    [](sqlite3_vtab_cursor* c, sqlite3_context* ctx, int i) {
        auto* cur = static_cast<RowCursor*>(c);
        const auto& row = cur->rows[cur->at];
        // A row with fewer values than the schema has columns reads as NULL in the rest.
        if (size_t(i) >= row.size())
            sqlite3_result_null(ctx);
        else
            resultValue(ctx, row[size_t(i)]);
        return SQLITE_OK;
    },
    [](sqlite3_vtab_cursor* c, sqlite3_int64* out) {
        *out = sqlite3_int64(static_cast<RowCursor*>(c)->at + 1);
        return SQLITE_OK;
    },
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr};

// Makes a read-only table under the name on this one connection. Whatever the function captures
// must live as long as the connection.
void registerRows(sqlite3* db, const char* name, const char* schema,
                  std::function<std::vector<std::vector<Value>>()> rows)
{
    // SQLite owns the Source from here on. It calls the deleter when the connection closes and
    // also when the registration fails, so there must be no second delete.
    sqlite3_create_module_v2(db, name, &rowsModule, new Source{schema, std::move(rows)},
                             [](void* p) { delete static_cast<Source*>(p); });
}

// Oracle has no empty string apart from NULL, so an unset text is shown as NULL.
Value textOrNull(const std::string& s)
{
    return s.empty() ? Value() : Value::text(s);
}

// The 8-byte address of a statement in the shared pool, as V$SQLAREA gives it.
Value statementAddress(int64_t hash)
{
    // The hash is moved up by 4 bits and added to a fixed base, which puts neighbouring hashes 16
    // bytes apart: hash 1 gives 0000000700000010. The callers' hashes have at most 32 bits, so
    // nothing is lost in the shift.
    const uint64_t a = 0x0000000700000000ull + (uint64_t(hash) << 4);
    std::string bytes(8, '\0');
    // Writes the highest byte first, so that the raw value reads as the address in hexadecimal.
    for (int i = 0; i < 8; ++i)
        bytes[size_t(i)] = char((a >> (56 - 8 * i)) & 0xFF);
    Value v;
    v.kind = Value::Bytes;
    v.s = bytes;
    return v;
}

// The background processes every instance shows.
const char* const backgroundPrograms[] = {"PMON", "DBW0", "LGWR", "CKPT", "SMON", "RECO"};

// The 25 columns of zv_session_state. Both rows built in sessionRows list their values by
// position, so a column added or moved here has to change at the same place in both, or the values
// after it shift.
const char* sessionSchema =
    "CREATE TABLE x(SID INTEGER, \"SERIAL#\" INTEGER, USERNAME TEXT, SCHEMANAME TEXT, STATUS TEXT, OSUSER "
    "TEXT, "
    "MACHINE TEXT, PROGRAM TEXT, LOGON_TIME DATE, MODULE TEXT, ACTION TEXT, CLIENT_INFO TEXT, "
    "CLIENT_IDENTIFIER "
    "TEXT, TYPE TEXT, COMMAND INTEGER, SQL_ADDRESS RAW(8), SQL_HASH_VALUE INTEGER, LAST_CALL_ET INTEGER, "
    "IN_TX "
    "INTEGER, TX_START TEXT, LOCK_WAIT INTEGER, WAIT_SECONDS INTEGER, BLOCKER INTEGER, CALLS INTEGER, "
    "ROWS_DONE INTEGER)";

// Takes a copy of the session list first, finds the writer in it, then emits the background
// processes followed by the sessions. A session of this process is read from its core, one of
// another process from its remote record.
std::vector<std::vector<Value>> sessionRows(DatabaseImpl* database)
{
    // Holds what is decided once per session, so the search for the writer and the row itself
    // agree on whether a transaction is open. The shared pointer keeps the core alive while the
    // rows are built, even if the session ends meanwhile; it is null for a session of another
    // process.
    struct Live {
        SessionInfo info;
        std::shared_ptr<SessionCore> core;
        bool inTx = false;
    };
    std::vector<Live> live;
    for (SessionInfo& info : database->sessionList()) {
        Live l{info, info.core.lock()};
        l.inTx = l.core ? l.core->inWriteTransaction() : info.remote && info.remote->inTx;
        live.push_back(std::move(l));
    }
    // the writer: the session holding the write lock that a waiting session waits for
    int writer = 0;
    // A session in a transaction that is not itself waiting is the holder. Reading the remote
    // record without a test is possible here because inTx without a core is true only when there
    // is one. The value stays 0 if nobody holds the lock.
    for (const Live& l : live)
        if (l.inTx && (l.core ? l.core->lockWaitSince == 0 : l.info.remote->lockWaitSince == 0)) {
            writer = l.info.sid;
            break;
        }
    const int64_t now = nowSeconds();
    std::vector<std::vector<Value>> out;
    std::string started;
    // The earliest logon stands as the logon time of the background processes. With no session it
    // stays empty and shows as NULL.
    for (const Live& l : live)
        if (started.empty() || l.info.logonTime < started) started = l.info.logonTime;
    // The background processes get the SIDs from 1 in the order of their array. V$LOCK picks SIDs
    // 1 and 3, so the order matters there.
    int sid = 1;
    for (const char* program : backgroundPrograms) {
        out.push_back({Value::integer(sid),
                       Value::integer(1),
                       Value(),
                       Value::text("SYS"),
                       Value::text("ACTIVE"),
                       Value::text("oracle"),
                       Value::text("localhost"),
                       Value::text(std::string("oracle@localhost (") + program + ")"),
                       textOrNull(started),
                       Value(),
                       Value(),
                       Value(),
                       Value(),
                       Value::text("BACKGROUND"),
                       Value::integer(0),
                       Value(),
                       Value::integer(0),
                       Value::integer(0),
                       Value::integer(0),
                       Value(),
                       Value::integer(0),
                       Value::integer(0),
                       Value(),
                       Value::integer(0),
                       Value::integer(0)});
        ++sid;
    }
    for (const Live& l : live) {
        const SessionInfo& s = l.info;
        SessionCore* c = l.core.get();
        const RemoteSession* r = s.remote.get(); // a session of another process
        // Each counter comes from the core, else from the remote record, else it is 0. For the two
        // times and the hash, 0 means none and leads to 0 or NULL in the row below.
        const int64_t hash = c ? c->currentHash.load() : r ? r->hash : 0;
        const int64_t waitSince = c ? c->lockWaitSince.load() : r ? r->lockWaitSince : 0;
        const int64_t lastCall = c ? c->lastCallAt.load() : r ? r->lastCallAt : 0;
        const int command = c ? c->currentCommand.load() : r ? r->command : 0;
        const int64_t calls = c ? c->calls.load() : r ? r->calls : 0;
        const int64_t rowsDone = c ? c->rowsDone.load() : r ? r->rowsDone : 0;
        std::string txStart;
        if (l.inTx && c) txStart = c->transactionStart;
        if (l.inTx && r) txStart = r->txStart;
        // COMMAND is shown while the session is ACTIVE, but the hash also afterwards. The elapsed
        // times are cut off at 0 in case the clock was set back: a last call at 940 read at 1000
        // gives 60, one at 1010 gives 0. BLOCKER is set for a waiting session when a writer other
        // than itself is known.
        out.push_back({Value::integer(s.sid),
                       Value::integer(s.serial),
                       textOrNull(s.user),
                       textOrNull(s.schema),
                       textOrNull(s.status),
                       textOrNull(s.osUser),
                       Value::text("localhost"),
                       textOrNull(s.program),
                       textOrNull(s.logonTime),
                       textOrNull(s.module),
                       textOrNull(s.action),
                       textOrNull(s.clientInfo),
                       textOrNull(s.clientIdentifier),
                       Value::text("USER"),
                       Value::integer(s.status == "ACTIVE" ? command : 0),
                       hash ? statementAddress(hash) : Value(),
                       Value::integer(hash),
                       Value::integer(lastCall ? std::max<int64_t>(0, now - lastCall) : 0),
                       Value::integer(l.inTx ? 1 : 0),
                       textOrNull(txStart),
                       Value::integer(waitSince ? 1 : 0),
                       Value::integer(waitSince ? std::max<int64_t>(0, now - waitSince) : 0),
                       waitSince && writer && writer != s.sid ? Value::integer(writer) : Value(),
                       Value::integer(calls),
                       Value::integer(rowsDone)});
    }
    return out;
}

// The tables each open transaction has changed (their TM locks), by object number.
std::vector<std::vector<Value>> changedTableRows(sqlite3* db, DatabaseImpl* database)
{
    // The names are copied before the catalog is read, so no session's changedMutex is held while
    // SQLite runs the query below.
    std::vector<std::pair<int, std::vector<std::string>>> changed;
    for (const SessionInfo& info : database->sessionList()) {
        std::vector<std::string> tables;
        if (auto core = info.core.lock()) {
            if (!core->inTransaction()) continue;
            // The session's own thread changes this set while another thread may be reading it
            // here.
            std::lock_guard<std::mutex> lock(core->changedMutex);
            tables.assign(core->changedTables.begin(), core->changedTables.end());
        } else if (info.remote && info.remote->inTx)
            tables = info.remote->tables;
        if (!tables.empty()) changed.push_back({info.sid, std::move(tables)});
    }
    std::vector<std::vector<Value>> out;
    // With no changed table the catalog need not be read at all.
    if (changed.empty()) return out;
    std::map<std::string, int64_t> objects; // SQLite name -> object number
    sqlite3_stmt* st = nullptr;
    // If the statement can't be prepared the map stays empty and no row comes out; the view then
    // shows no TM locks instead of failing.
    if (sqlite3_prepare_v2(db, "SELECT \"OBJ#\", OWNER, NAME FROM \"SYS.OBJ$\" WHERE TYPE = 'TABLE'", -1, &st,
                           nullptr) == SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW) {
            auto text = [st](int i) {
                const unsigned char* t = sqlite3_column_text(st, i);
                return t ? std::string(reinterpret_cast<const char*>(t)) : std::string();
            };
            // The changed tables are known by their SQLite names, so owner and name are turned
            // into the same form to serve as the key.
            objects[physName(text(1), text(2))] = sqlite3_column_int64(st, 0);
        }
    // Finalizing a null statement does nothing, so this also fits the case where the prepare
    // failed.
    sqlite3_finalize(st);
    // A changed table that the catalog does not list as a TABLE gets no row.
    for (const auto& [sid, tables] : changed)
        for (const std::string& table : tables)
            if (auto it = objects.find(table); it != objects.end())
                out.push_back({Value::integer(sid), Value::integer(it->second)});
    return out;
}

// The text of "YYYY-MM-DD HH:MM:SS" as V$TRANSACTION.START_TIME writes it ("MM/DD/YY HH24:MI:SS").
std::string transactionTime()
{
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    // The reentrant form fills the caller's own structure, since sessions on different threads may
    // get here at once.
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%m/%d/%y %H:%M:%S", &tm);
    return buf;
}

// Marked noreturn because the callers go on without a result for the missing session.
[[noreturn]] void noSuchSession()
{
    throw OraError(30, "ORA-00030: User session ID does not exist.");
}

// The session of this process with the SID and serial number ("sid,serial#"); found tells
// whether the SID is one of this process's.
std::shared_ptr<SessionCore> localSession(DatabaseImpl& database, int sid, int serial, bool checkSerial,
                                          bool& found)
{
    // The map of sessions is shared by all threads. The guard also releases the mutex when the
    // serial check throws.
    std::lock_guard<std::mutex> lock(database.sessionsMutex);
    auto it = database.sessions.find(sid);
    found = it != database.sessions.end();
    if (!found) return nullptr;
    // SIDs are used again, so the serial number keeps a late request from hitting a newer session
    // under the same SID.
    if (checkSerial && it->second.serial != serial) noSuchSession();
    // May be null although found is true: the entry is still there but its core is gone. Callers
    // have to tell that case from an unknown SID.
    return it->second.core.lock();
}

// The session of the SID and serial number, or ORA-00030.
std::shared_ptr<SessionCore> targetSession(SessionCore& s, int sid, int serial, bool checkSerial)
{
    bool found = false;
    auto core = localSession(*s.database, sid, serial, checkSerial, found);
    // The result can still be null for a known SID whose core is gone, so the caller has to test
    // it.
    if (!found) noSuchSession();
    return core;
}

// Takes sessionsMutex itself, which is not recursive, so it must not be called with that mutex
// held. The status is published to other processes under the same lock.
void markKilled(DatabaseImpl& database, int sid)
{
    std::lock_guard<std::mutex> lock(database.sessionsMutex);
    auto it = database.sessions.find(sid);
    if (it != database.sessions.end()) it->second.status = "KILLED";
    if (database.registry) database.registry->publishStatus(sid, "KILLED");
}

// Ends the session: its running call stops, its transaction is rolled back (at once when
// it is between calls, else when the stopped call returns), its next call fails.
void endSession(DatabaseImpl& database, const std::shared_ptr<SessionCore>& victim)
{
    // The status and the flag are set before the interrupt, so that a call it stops already finds
    // the session killed.
    markKilled(database, victim->sid);
    victim->killed = true;
    // SQLite allows an interrupt from another thread while the connection is open. It stops the
    // running statement and does not wait for it.
    if (victim->db) sqlite3_interrupt(victim->db);
    // Just tries the lock, so the killer does not hang on a call that is still running. The mutex
    // is recursive and a thread that already owns it gets it again, which is why the count of
    // running calls is tested too.
    std::unique_lock<std::recursive_mutex> lock(victim->mutex, std::try_to_lock);
    if (lock.owns_lock() && victim->running == 0) {
        try {
            // A failing rollback is ignored, because the session is already marked as killed and
            // the caller could do nothing about it.
            victim->rollback();
        } catch (const OraError&) {
        }
    }
}

} // namespace

// Has to run on each connection that reads the session views, since the tables exist per
// connection. The second table needs the connection as well, to look up object numbers. Both
// functions keep bare pointers, so the database object must outlive the connection.
void registerSessionTables(sqlite3* db, DatabaseImpl* database)
{
    registerRows(db, "zv_session_state", sessionSchema, [database] { return sessionRows(database); });
    registerRows(db, "zv_tx_tables", "CREATE TABLE x(SID INTEGER, \"OBJ#\" INTEGER)",
                 [db, database] { return changedTableRows(db, database); });
}

// Gives pairs of view name and SELECT text. Apart from V_$ROLLNAME, V_$ACCESS and the two catalog
// tables at the end, the views are computed from zv_session_state, so their figures follow from
// the same few counters.
std::vector<std::pair<std::string, std::string>> sessionViews()
{
    std::vector<std::pair<std::string, std::string>> views;
    // Spreads the transactions over the undo segments 1 to 10 by SID: SID 17 gets 8. V_$LOCK
    // writes the same formula again for the holder of a waited-for lock, so a change has to be
    // made in both places.
    const std::string usn = "(1 + SID % 10)";
    // Addresses are made from the SID plus a fixed offset for each kind, so that joins work: for
    // SID 17 PADDR is 8192 + 17, just as in V_$PROCESS.ADDR, and TADDR is the ADDR of
    // V_$TRANSACTION. The offsets must stay the same in all these views. The reading session is
    // shown as ACTIVE if it is recorded as INACTIVE, since it is running this very query.
    views.push_back(
        {"V_$SESSION",
         "SELECT printf('%016X', 4096 + SID) AS SADDR, SID, \"SERIAL#\" AS \"SERIAL#\", SID AS AUDSID, "
         "printf('%016X', 8192 + SID) AS PADDR, (SELECT USER_ID FROM \"SYS.USER$\" U WHERE "
         "U.USERNAME=S.USERNAME) "
         "AS \"USER#\", USERNAME, COMMAND, 0 AS OWNERID, CASE WHEN IN_TX = 1 THEN printf('%016X', 12288 + "
         "SID) END "
         "AS TADDR, CASE WHEN LOCK_WAIT = 1 THEN printf('%016X', 16384 + SID) END AS LOCKWAIT, CASE WHEN SID "
         "= "
         "zv_sid() AND STATUS = 'INACTIVE' THEN 'ACTIVE' ELSE STATUS END AS STATUS, 'DEDICATED' AS SERVER, "
         "SCHEMANAME, OSUSER, CAST(20000 + SID AS TEXT) AS PROCESS, MACHINE, 'pts/0' AS TERMINAL, PROGRAM, "
         "TYPE, "
         "SQL_ADDRESS, SQL_HASH_VALUE, NULL AS SQL_ID, NULL AS PREV_SQL_ADDR, 0 AS PREV_HASH_VALUE, NULL AS "
         "PREV_SQL_ID, MODULE, ACTION, CLIENT_INFO, LOGON_TIME, LAST_CALL_ET, 'NO' AS PDML_ENABLED, 'NONE' "
         "AS "
         "FAILOVER_TYPE, CASE WHEN LOCK_WAIT = 1 THEN 0 ELSE -1 END AS \"ROW_WAIT_OBJ#\", 0 AS "
         "\"ROW_WAIT_FILE#\", "
         "0 AS \"ROW_WAIT_BLOCK#\", 0 AS \"ROW_WAIT_ROW#\", BLOCKER AS BLOCKING_SESSION, CLIENT_IDENTIFIER "
         "FROM zv_session_state AS S"});
    // SPID is 10000 + SID, the number traceFileName puts in the name of the trace file, so the
    // file can be found from this view. The memory figures are computed, not measured.
    views.push_back(
        {"V_$PROCESS",
         "SELECT printf('%016X', 8192 + SID) AS ADDR, SID AS PID, CAST(10000 + SID AS TEXT) AS SPID, "
         "OSUSER AS USERNAME, 1 AS SERIAL#, 'localhost' AS TERMINAL, CASE WHEN TYPE = 'BACKGROUND' THEN "
         "PROGRAM ELSE 'oracle@localhost' END AS PROGRAM, CASE WHEN TYPE = 'BACKGROUND' THEN 1 END AS "
         "BACKGROUND, 1048576 + CALLS * 4096 AS PGA_USED_MEM, 2097152 AS PGA_ALLOC_MEM FROM "
         "zv_session_state"});
    // Estimates from the number of calls and rows: 10 calls with 5 rows give 25 block gets, 30
    // consistent gets and, by integer division, 2 physical reads.
    views.push_back(
        {"V_$SESS_IO",
         "SELECT SID, CALLS * 2 + ROWS_DONE AS BLOCK_GETS, CALLS * 3 AS CONSISTENT_GETS, CALLS / 4 AS "
         "PHYSICAL_READS, ROWS_DONE AS BLOCK_CHANGES, 0 AS CONSISTENT_CHANGES FROM zv_session_state"});
    // Pairs each session with each statistic name. Names without a case of their own show 0, and
    // 'consistent gets' uses the same factor of 3 as V_$SESS_IO.
    views.push_back(
        {"V_$SESSTAT",
         "SELECT S.SID AS SID, N.\"STATISTIC#\" AS \"STATISTIC#\", CASE N.NAME WHEN 'user calls' THEN "
         "S.CALLS WHEN "
         "'execute count' THEN S.CALLS WHEN 'parse count (total)' THEN S.CALLS WHEN 'opened cursors "
         "cumulative' "
         "THEN S.CALLS WHEN 'session logical reads' THEN S.CALLS * 3 + S.ROWS_DONE WHEN 'consistent gets' "
         "THEN "
         "S.CALLS * 3 WHEN 'db block changes' THEN S.ROWS_DONE WHEN 'logons cumulative' THEN 1 WHEN 'logons "
         "current' THEN 1 ELSE 0 END AS VALUE FROM zv_session_state S, \"SYS.STATNAME$\" N"});
    // Four parts: the TX lock of the holder, the request of each waiter, the TM locks of changed
    // tables, and fixed locks of SIDs 1 and 3. A waiter shows the ID1 and ID2 of its holder, which
    // is how the two are matched: for a holder with SID 17 ID1 is 65536 * 8 + 17 = 524305 in both
    // rows. The holder has LMODE 6 and REQUEST 0, the waiter the reverse, and BLOCK is 1 for a
    // holder that some session names as its blocker.
    views.push_back(
        {"V_$LOCK",
         "SELECT printf('%016X', 20480 + SID) AS ADDR, printf('%016X', 20488 + SID) AS KADDR, SID, 'TX' "
         "AS TYPE, 65536 * " +
             usn +
             " + SID AS ID1, \"SERIAL#\" AS ID2, 6 AS LMODE, 0 AS REQUEST, 0 AS CTIME, CASE WHEN "
             "EXISTS (SELECT 1 FROM zv_session_state W WHERE W.BLOCKER = S.SID) THEN 1 ELSE 0 END "
             "AS BLOCK FROM zv_session_state S WHERE IN_TX = 1 AND LOCK_WAIT = 0 UNION ALL SELECT "
             "printf('%016X', 24576 + W.SID), printf('%016X', 24584 + W.SID), W.SID, 'TX', 65536 * "
             "(1 + H.SID % 10) + H.SID, H.\"SERIAL#\", 0, 6, W.WAIT_SECONDS, 0 FROM zv_session_state "
             "W JOIN zv_session_state H ON H.SID = W.BLOCKER UNION ALL SELECT printf('%016X', 1048576 + "
             "65536 * T.SID + T.\"OBJ#\"), printf('%016X', 1048584 + 65536 * T.SID + T.\"OBJ#\"), T.SID, "
             "'TM', "
             "T.\"OBJ#\", 0, 3, 0, 0, 0 FROM zv_tx_tables T UNION ALL SELECT printf('%016X', "
             "28672 + SID), printf('%016X', 28680 + SID), SID, CASE SID WHEN 1 THEN 'MR' ELSE 'RT' "
             "END, SID, 0, CASE SID WHEN 1 THEN 4 ELSE 6 END, 0, 0, 0 FROM zv_session_state WHERE "
             "SID IN (1, 3)"});
    // XIDUSN, XIDSLOT and XIDSQN are the parts of ID1 and ID2 of the TX lock in V_$LOCK, so the
    // transaction can be joined to its lock. The undo figures come from the session's row count:
    // 120 rows give 1 + 120 / 50 = 3 blocks.
    views.push_back({"V_$TRANSACTION", "SELECT printf('%016X', 12288 + SID) AS ADDR, " + usn +
                                           " AS XIDUSN, SID AS XIDSLOT, \"SERIAL#\" AS XIDSQN, 2 AS UBAFIL, "
                                           "9000 + SID AS UBABLK, 1 AS UBASQN, "
                                           "ROWS_DONE AS UBAREC, 'ACTIVE' AS STATUS, TX_START AS START_TIME, "
                                           "12000000000 + SID AS START_SCNB, 1 + "
                                           "ROWS_DONE / 50 AS USED_UBLK, ROWS_DONE AS USED_UREC, CALLS * 2 "
                                           "AS LOG_IO, 0 AS PHY_IO, CALLS AS "
                                           "CR_GET, 0 AS CR_CHANGE, 'NO' AS PTX, 'NO' AS NOUNDO, "
                                           "printf('%016X', 4096 + SID) AS SES_ADDR FROM "
                                           "zv_session_state WHERE IN_TX = 1"});
    // Counts from 0 to 10, so each number the transaction views give out, 1 to 10, has a name
    // here.
    views.push_back({"V_$ROLLNAME",
                     "WITH RECURSIVE N(X) AS (SELECT 0 UNION ALL SELECT X + 1 FROM N WHERE X < 10) "
                     "SELECT X AS USN, CASE WHEN X = 0 THEN 'SYSTEM' ELSE '_SYSSMU' || X || '$' END "
                     "AS NAME FROM N"});
    // the objects a session uses: those its open statements name
    views.push_back(
        {"V_$ACCESS",
         "SELECT DISTINCT C.SID AS SID, O.OWNER AS OWNER, O.NAME AS OBJECT, O.TYPE AS TYPE FROM "
         "zv_open_cursors C "
         "JOIN \"SYS.OBJ$\" O ON O.TYPE IN ('TABLE', 'VIEW', 'SEQUENCE', 'SYNONYM', 'PACKAGE', 'PROCEDURE', "
         "'FUNCTION') AND instr(' ' || replace(replace(replace(replace(replace(upper(C.SQL_TEXT), ',', ' '), "
         "'(', "
         "' '), ')', ' '), '.', ' '), char(10), ' ') || ' ', ' ' || O.NAME || ' ') > 0"});
    // A user session has a row for each of the two network events, a waiting session one more for
    // the lock, and a background process one fixed row. Times are in hundredths of a second except
    // the MICRO column: 6 idle seconds show as 600 and 6000000. The average is guarded for a
    // session without calls.
    views.push_back(
        {"V_$SESSION_EVENT",
         "SELECT SID, 'SQL*Net message to client' AS EVENT, CALLS AS TOTAL_WAITS, 0 AS TOTAL_TIMEOUTS, 0 AS "
         "TIME_WAITED, 0 AS AVERAGE_WAIT, 0 AS MAX_WAIT, CALLS * 3 AS TIME_WAITED_MICRO, 'Network' AS "
         "WAIT_CLASS "
         "FROM zv_session_state WHERE TYPE = 'USER' UNION ALL SELECT SID, 'SQL*Net message from client', "
         "CALLS, 0, "
         "LAST_CALL_ET * 100, CASE WHEN CALLS > 0 THEN LAST_CALL_ET * 100 / CALLS ELSE 0 END, LAST_CALL_ET * "
         "100, "
         "LAST_CALL_ET * 1000000, 'Idle' FROM zv_session_state WHERE TYPE = 'USER' UNION ALL SELECT SID, "
         "'enq: TX - "
         "row lock contention', 1, 0, WAIT_SECONDS * 100, WAIT_SECONDS * 100, WAIT_SECONDS * 100, "
         "WAIT_SECONDS * "
         "1000000, 'Application' FROM zv_session_state WHERE LOCK_WAIT = 1 UNION ALL SELECT SID, 'rdbms ipc "
         "message', 100, 90, 30000, 300, 300, 300000000, 'Idle' FROM zv_session_state WHERE TYPE = "
         "'BACKGROUND'"});
    // One row per session. The lock wait is tested first because a waiting session can be ACTIVE
    // at the same time. P2 and P3 of a lock wait are the ID1 and ID2 of the holder's TX lock in
    // V_$LOCK. The LEFT JOIN keeps sessions without a blocker.
    views.push_back(
        {"V_$SESSION_WAIT",
         "SELECT S.SID AS SID, S.CALLS AS \"SEQ#\", CASE WHEN S.LOCK_WAIT = 1 THEN 'enq: TX - row lock "
         "contention' "
         "WHEN S.TYPE = 'BACKGROUND' THEN 'rdbms ipc message' WHEN S.STATUS = 'ACTIVE' THEN 'SQL*Net message "
         "to "
         "client' ELSE 'SQL*Net message from client' END AS EVENT, CASE WHEN S.LOCK_WAIT = 1 THEN "
         "'name|mode' WHEN "
         "S.TYPE = 'BACKGROUND' THEN 'timeout' ELSE 'driver id' END AS P1TEXT, CASE WHEN S.LOCK_WAIT = 1 "
         "THEN "
         "1415053318 WHEN S.TYPE = 'BACKGROUND' THEN 300 ELSE 1413697536 END AS P1, printf('%016X', CASE "
         "WHEN "
         "S.LOCK_WAIT = 1 THEN 1415053318 WHEN S.TYPE = 'BACKGROUND' THEN 300 ELSE 1413697536 END) AS P1RAW, "
         "CASE "
         "WHEN S.LOCK_WAIT = 1 THEN 'usn<<16 | slot' WHEN S.TYPE = 'BACKGROUND' THEN '' ELSE '#bytes' END AS "
         "P2TEXT, CASE WHEN S.LOCK_WAIT = 1 THEN 65536 * (1 + H.SID % 10) + H.SID WHEN S.TYPE = 'BACKGROUND' "
         "THEN 0 "
         "ELSE 1 END AS P2, printf('%016X', CASE WHEN S.LOCK_WAIT = 1 THEN 65536 * (1 + H.SID % 10) + H.SID "
         "WHEN "
         "S.TYPE = 'BACKGROUND' THEN 0 ELSE 1 END) AS P2RAW, CASE WHEN S.LOCK_WAIT = 1 THEN 'sequence' ELSE "
         "'' END "
         "AS P3TEXT, CASE WHEN S.LOCK_WAIT = 1 THEN H.\"SERIAL#\" ELSE 0 END AS P3, printf('%016X', CASE "
         "WHEN "
         "S.LOCK_WAIT = 1 THEN H.\"SERIAL#\" ELSE 0 END) AS P3RAW, CASE WHEN S.LOCK_WAIT = 1 THEN "
         "'Application' WHEN "
         "S.STATUS = 'ACTIVE' AND S.TYPE = 'USER' THEN 'Network' ELSE 'Idle' END AS WAIT_CLASS, 0 AS "
         "WAIT_TIME, "
         "CASE WHEN S.LOCK_WAIT = 1 THEN S.WAIT_SECONDS ELSE S.LAST_CALL_ET END AS SECONDS_IN_WAIT, "
         "'WAITING' AS "
         "STATE FROM zv_session_state S LEFT JOIN zv_session_state H ON H.SID = S.BLOCKER"});
    // Oracle's own catalog tables, with their columns (no password hash)
    views.push_back({"ZV_OBJ$",
                     "SELECT O.\"OBJ#\" AS \"OBJ#\", O.\"OBJ#\" AS \"DATAOBJ#\", COALESCE((SELECT USER_ID "
                     "FROM \"SYS.USER$\" U "
                     "WHERE U.USERNAME = O.OWNER), CASE O.OWNER WHEN 'SYS' THEN 0 WHEN 'PUBLIC' THEN 1 END) "
                     "AS \"OWNER#\", "
                     "O.NAME AS NAME, 0 AS NAMESPACE, NULL AS SUBNAME, CASE O.TYPE WHEN 'INDEX' THEN 1 WHEN "
                     "'TABLE' THEN 2 WHEN "
                     "'CLUSTER' THEN 3 WHEN 'VIEW' THEN 4 WHEN 'SYNONYM' THEN 5 WHEN 'SEQUENCE' THEN 6 WHEN "
                     "'PROCEDURE' THEN 7 "
                     "WHEN 'FUNCTION' THEN 8 WHEN 'PACKAGE' THEN 9 WHEN 'PACKAGE BODY' THEN 11 WHEN "
                     "'TRIGGER' THEN 12 WHEN "
                     "'TYPE' THEN 13 ELSE 0 END AS \"TYPE#\", O.CREATED AS CTIME, O.LAST_DDL AS MTIME, "
                     "O.LAST_DDL AS STIME, "
                     "CASE O.STATUS WHEN 'VALID' THEN 1 ELSE 5 END AS STATUS FROM \"SYS.OBJ$\" O"});
    // ASTATUS tells just open from not open: 0 for OPEN and 9 for each other status, whether
    // expired or locked.
    views.push_back({"ZV_USER$",
                     "SELECT USER_ID AS \"USER#\", USERNAME AS NAME, 1 AS \"TYPE#\", CREATED AS CTIME, "
                     "CASE ACCOUNT_STATUS WHEN 'OPEN' THEN 0 ELSE 9 END AS \"ASTATUS\", DEFAULT_TABLESPACE "
                     "AS DEFAULT_TABLESPACE FROM \"SYS.USER$\""});
    return views;
}

// ALTER SYSTEM KILL SESSION 'sid,serial#' [IMMEDIATE]
// ALTER SYSTEM DISCONNECT SESSION 'sid,serial#' POST_TRANSACTION | IMMEDIATE
void killSession(ddl::Cmd& c)
{
    if (!c.s.isDba) c.error(1031, "ORA-01031: insufficient privileges", 1);
    // The first two tokens are ALTER SYSTEM; reading starts at the word after them.
    c.i = 2;
    const bool disconnect = c.accept("DISCONNECT");
    if (!disconnect) c.expect("KILL");
    c.expect("SESSION");
    if (c.i >= c.end || c.t[c.i].kind != Token::String)
        c.error(26, "ORA-00026: missing or invalid session ID", c.i);
    const std::string target = c.t[c.i].text;
    const size_t at = c.i++;
    int sid = 0, serial = 0;
    char extra = 0;
    // The last %c catches anything after the serial number: '17,5' converts two values and passes,
    // '17,5x' converts three and '17' one, and both are refused. The blanks in the format allow
    // spaces around the numbers.
    if (std::sscanf(target.c_str(), " %d , %d %c", &sid, &serial, &extra) != 2)
        c.error(26, "ORA-00026: missing or invalid session ID", at);
    bool postTransaction = false;
    // DISCONNECT has to be followed by one of the two words; for KILL the word IMMEDIATE may be
    // left out and changes nothing.
    if (disconnect) {
        if (c.accept("POST_TRANSACTION"))
            postTransaction = true;
        else if (!c.accept("IMMEDIATE"))
            c.error(905, "ORA-00905: missing keyword", c.i);
    } else
        c.accept("IMMEDIATE");
    if (c.i < c.end) c.error(933, "ORA-00933: SQL command not properly ended", c.i);
    // Compared by SID alone, before the lookup, so the caller's own SID gives this error whatever
    // serial number is written.
    if (sid == c.s.sid) c.error(27, "ORA-00027: cannot kill current session", at);
    bool local = false;
    // Throws ORA-00030 itself if the SID is of this process but the serial number differs.
    std::shared_ptr<SessionCore> victim = localSession(*c.s.database, sid, serial, true, local);
    if (!local) {
        // a session of another process: its process ends it when it hears the request
        DatabaseImpl& database = *c.s.database;
        std::lock_guard<std::mutex> lock(database.sessionsMutex);
        // The registry has the last word for a SID this process does not know; without a registry,
        // or if it does not accept the request, the session counts as missing.
        if (!database.registry || !database.registry->requestKill(sid, serial, postTransaction))
            noSuchSession();
        return;
    }
    // The entry is there but its core is gone, so there is no call to stop and no transaction to
    // roll back.
    if (!victim) {
        markKilled(*c.s.database, sid);
        return;
    }
    // With a transaction open the session is just flagged, and sessionTransactionEnds carries out
    // the kill. Without one, POST_TRANSACTION ends the session at once like IMMEDIATE.
    if (postTransaction && victim->inTransaction()) {
        victim->killAtTransactionEnd = true;
        return;
    }
    endSession(*c.s.database, victim);
}

// The counterpart of killSession that works by SID alone: the serial number is not checked here.
// An unknown SID or a core that is gone is passed over in silence instead of raising an error.
void endLocalSession(DatabaseImpl& database, int sid, bool postTransaction)
{
    bool found = false;
    std::shared_ptr<SessionCore> victim = localSession(database, sid, 0, false, found);
    if (!victim) return;
    if (postTransaction && victim->inTransaction()) {
        victim->killAtTransactionEnd = true;
        return;
    }
    endSession(database, victim);
}

namespace {

// The instance's name, and the trace file <instance>_ora_<spid>.trc in the trace folder, as
// V$PROCESS.SPID names the process.
std::string instanceName(SessionCore& s)
{
    auto instance = queryRows(s, "SELECT VALUE FROM \"SYS.PARAM$\" WHERE NAME = 'instance_name'");
    // The fixed name serves a catalog that has no instance_name row.
    return instance.empty() ? std::string("zelvar") : instance[0].str(0);
}

std::string traceFileName(SessionCore& s, int sid)
{
    // The file name uses 10000 + SID, as V_$PROCESS does for SPID: SID 17 traces to a name ending
    // in _ora_10017.trc.
    auto folder = queryRows(s, "SELECT VALUE FROM \"SYS.PARAM$\" WHERE NAME = 'user_dump_dest'");
    return traceFolderOf(s.database->file, folder.empty() ? std::string() : folder[0].str(0), true) + "/" +
           instanceName(s) + "_ora_" + std::to_string(10000 + sid) + ".trc";
}

} // namespace

void setSqlTrace(SessionCore& s, int sid, int serial, bool on)
{
    std::shared_ptr<SessionCore> target = targetSession(s, sid, serial, true);
    // The session is known but its core is gone, so there is nothing left to trace.
    if (!target) return;
    // the caller's session reads the names: the target's connection belongs to its own thread
    switchSqlTrace(*target, on ? traceFileName(s, sid) : std::string(), instanceName(s), on);
}

void setOwnSqlTrace(SessionCore& s, bool on)
{
    switchSqlTrace(s, on ? traceFileName(s, s.sid) : std::string(), instanceName(s), on);
}

void sessionCallStarts(SessionCore& s, uint64_t hash, int command, const std::string& sql)
{
    // Cut to 32 bits, which keeps the number positive in the signed field and within the range
    // statementAddress expects.
    s.currentHash = int64_t(hash & 0xffffffffu);
    s.currentCommand = command;
    // Set at the start and again at the end of a call, so LAST_CALL_ET counts from whichever came
    // last.
    s.lastCallAt = nowSeconds();
    ++s.calls;
    if (s.database->registry) s.database->registry->publishCall(s, true, &sql, command, hash);
}

void sessionCallEnds(SessionCore& s, uint64_t rows)
{
    s.rowsDone += int64_t(rows);
    s.lastCallAt = nowSeconds();
    // The command goes back to 0 but currentHash stays, so V$SESSION still shows the last
    // statement of an idle session.
    s.currentCommand = 0;
    // The start is taken when the first call that leaves a transaction open ends. Later calls find
    // the text set and keep it.
    if (s.inTransaction() && s.transactionStart.empty()) s.transactionStart = transactionTime();
    if (!s.inTransaction()) {
        s.transactionStart.clear();
        // a statement that began the transaction and failed has ended it again
        std::lock_guard<std::mutex> lock(s.changedMutex);
        // tablesChanged is called just when the list really changes, not at the end of each call
        // outside a transaction.
        if (!s.changedTables.empty()) {
            s.changedTables.clear();
            s.tablesChanged();
        }
    }
    // a statement of a block ends while the block's call goes on
    if (s.database->registry) s.database->registry->publishCall(s, s.running > 1, nullptr, 0);
}

// Clears what the views show of the transaction, then carries out a kill that was waiting for its
// end. No rollback is needed for that kill, because the transaction is already over.
void sessionTransactionEnds(SessionCore& s)
{
    s.transactionStart.clear();
    {
        std::lock_guard<std::mutex> lock(s.changedMutex);
        if (!s.changedTables.empty()) {
            s.changedTables.clear();
            s.tablesChanged();
        }
    }
    // a request of another process counts from when it was made, whether or not this process's
    // watcher of the requests has passed it on yet
    bool kill = s.killAtTransactionEnd.exchange(false);
    // The registry is asked just when no local request was waiting. The exchange above reads and
    // clears the flag in one step, so a request takes effect once.
    if (!kill && s.database->registry) kill = s.database->registry->takePostTransactionKill(s.sid);
    if (kill) {
        markKilled(*s.database, s.sid);
        s.killed = true;
    }
    // Comes last, so that it is called after the start time and the table list have been cleared.
    if (s.database->registry) s.database->registry->publishTransaction(s);
}

void sessionLockWait(SessionCore& s)
{
    if (s.database->registry) s.database->registry->publishLockWait(s);
}

void sessionGone(SessionCore& s)
{
    DatabaseImpl& database = *s.database;
    if (database.registry) database.registry->leave(s.sid);
    {
        // The inner block releases this mutex before sqlAreaMutex is taken below. Merging comes
        // first, so the loop over sqlArea also passes over the entries the merge has put there.
        std::lock_guard<std::mutex> pending(s.sqlPendingMutex);
        database.mergeSqlArea(s.sqlPending);
    }
    // its statements are no longer open in it (a later session may get the same SID)
    std::lock_guard<std::mutex> lock(database.sqlAreaMutex);
    for (auto& [hash, entry] : database.sqlArea)
        entry.sids.erase(s.sid);
}

void sessionChangesTable(SessionCore& s, const std::string& table)
{
    if (table.empty()) return;
    std::lock_guard<std::mutex> lock(s.changedMutex);
    // The insert reports whether the name is new, so a table changed many times in one transaction
    // is announced once.
    if (s.changedTables.insert(table).second) s.tablesChanged();
}

} // namespace zelvar::embedded
