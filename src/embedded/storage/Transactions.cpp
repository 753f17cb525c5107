// A session's own connection: its statements, read snapshots, write transactions, commits and
// rollbacks, and the waits for another session's locks.

#include "embedded/EngineInternal.h"
#include "embedded/plsql/AutonomousTransactions.h"
#include "embedded/storage/Storage.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <thread>

namespace zelvar::embedded {

SessionCore::~SessionCore()
{
    // what ran after the session ended counts, though it is no longer open in the session
    if (database && !sqlPending.empty()) {
        std::lock_guard<std::mutex> lock(sqlPendingMutex);
        for (auto& [hash, entry] : sqlPending)
            entry.sids.erase(sid);
        database->mergeSqlArea(sqlPending);
    }
    shapeCache.entries.clear(); // their statements before the connection
    for (auto& [sql, stmt] : statementCache)
        sqlite3_finalize(stmt);
    if (db) sqlite3_close_v2(db);
}

void SessionCore::exec(const std::string& sql)
{
    if (std::getenv("ZELVAR_SERVER_TRACE")) std::fprintf(stderr, "exec: %.300s\n", sql.c_str());
    char* err = nullptr;
    int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
    if (err) sqlite3_free(err);
    if (rc != SQLITE_OK) fail(rc);
}

int SessionCore::step(const std::string& sql)
{
    try {
        CachedStatement st(*this, sql);
        const int rc = sqlite3_step(st.stmt);
        return rc == SQLITE_DONE || rc == SQLITE_ROW ? SQLITE_OK : rc;
    } catch (const OraError&) {
        return SQLITE_ERROR;
    }
}

std::unique_ptr<SqliteStmt> SessionCore::prepareRaw(const std::string& sql)
{
    sqlite3_stmt* st = nullptr;
    int rc = prepareStatement(db, sql, 0, &st);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(st);
        fail(rc);
    }
    return std::make_unique<SqliteStmt>(st);
}

void SessionCore::checkInterrupt()
{
    // (read first: the exchange is a locked write, and PL/SQL checks before every statement)
    if (interrupted.load(std::memory_order_relaxed) && interrupted.exchange(false))
        throw OraError(1013, "ORA-01013: user requested cancel of current operation");
}

void SessionCore::beginReadOnly()
{
    exec("BEGIN");
    // The first read of the file fixes the snapshot the transaction sees to its end; other
    // connections write and commit beside it.
    const int rc = step("SELECT 1 FROM sqlite_master");
    if (rc != SQLITE_OK) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        fail(rc);
    }
    readOnlyTransaction = true;
}

void waitForLocks(sqlite3* db, SessionCore* session)
{
    // SQLite's own wait sleeps 1, 2, 5, 10 ... 100 ms between tries, while another connection
    // holds the write lock for a fraction of a millisecond: a waiter would sleep long past its
    // release, and the commits of several processes would take turns at that pace.
    sqlite3_busy_handler(
        db,
        [](void* p, int count) -> int {
            auto* s = static_cast<SessionCore*>(p);
            if (s && (s->interrupted.load() || s->killed.load())) return 0;
            thread_local std::chrono::steady_clock::time_point since;
            const auto now = std::chrono::steady_clock::now();
            if (count == 0) since = now;
            const int limit = s ? s->lockWaitLimit.load() : 10000;
            if (limit >= 0 && now - since >= std::chrono::milliseconds(limit)) return 0;
            std::this_thread::sleep_for(std::chrono::microseconds(count >= 6 ? 1000 : 20 << count));
            return 1;
        },
        session);
}

void SessionCore::beginWrite(bool nowait)
{
    if (readOnlyTransaction && inTransaction())
        throw OraError(1456, "ORA-01456: may not perform insert/delete/update operation inside a READ ONLY "
                             "transaction");
    if (inTransaction()) {
        if (!nowait) return;
        // already holding the write lock when a change was made; BEGIN IMMEDIATE not needed
        return;
    }
    if (waitsForItsCaller(db)) throw OraError(60, "ORA-00060: deadlock detected while waiting for resource");
    if (!snapshotHolders.empty() && sqlite3_txn_state(db, "main") != SQLITE_TXN_NONE) {
        const std::vector<SnapshotHolder*> holders = snapshotHolders; // each leaves the list
        for (SnapshotHolder* h : holders)
            h->giveUpSnapshot();
    }
    // A write waits for the write lock as long as another transaction holds it (until a break
    // or a kill of the session); with NOWAIT it fails at once.
    lockWaitLimit = nowait ? 0 : -1;
    if (!nowait) lockWaitSince = std::time(nullptr); // V$LOCK shows the wait while it lasts
    if (!nowait) sessionLockWait(*this);
    int rc = step("BEGIN IMMEDIATE"); // kept prepared: every statement of autocommit work runs it
    lockWaitSince = 0;
    if (!nowait) sessionLockWait(*this);
    lockWaitLimit = 10000;
    if (!nowait && (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) && interrupted.exchange(false))
        throw OraError(1013, "ORA-01013: user requested cancel of current operation");
    if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
        throw OraError(54, "ORA-00054: resource busy and acquire with NOWAIT specified or timeout expired");
    if (rc != SQLITE_OK) fail(rc);
}

void SessionCore::commit()
{
    if (transactionLost) {
        // what the transaction did is gone: its COMMIT says so and ends it
        transactionLost = false;
        ++transactionEnds;
        readOnlyTransaction = false;
        sessionTransactionEnds(*this);
        throw OraError(2091, "ORA-02091: transaction rolled back");
    }
    if (inTransaction()) {
        // The data version this connection reports is that of the file as its transaction
        // found it (the session holds the write lock, so no other connection changed it
        // since): when the dictionary cache was filled at that version, the session's own
        // commit changes only what the session itself did. DDL, the only way it changes the
        // dictionary, moves the DDL generation, which empties the cache at the next
        // translation; so the cache takes over the version the commit makes, and the next
        // statement's translation asks the dictionary no further.
        unsigned before = 0;
        const bool cacheCurrent =
            sqlite3_file_control(db, "main", SQLITE_FCNTL_DATA_VERSION, &before) == SQLITE_OK &&
            before == dictionaryCache.dataVersion && dictionaryCache.generation == database->ddlGeneration;
        const bool shapesCurrent =
            before == shapeCache.dataVersion && shapeCache.generation == database->ddlGeneration;
        if (const int rc = step("COMMIT"); rc != SQLITE_OK) {
            if (inTransaction()) fail(rc); // still open (a reader in the way): it may be tried again
            // SQLite rolled the transaction back (a full or failing disk): the commit failed whole
            const std::string msg = sqlite3_errmsg(db);
            const OraError cause = mapSqliteError(*this, rc, msg, nullptr, nullptr, 0, nullptr);
            ++transactionEnds;
            readOnlyTransaction = false;
            sessionTransactionEnds(*this);
            throw OraError(2091, "ORA-02091: transaction rolled back\n" + cause.message);
        }
        unsigned after = 0;
        if ((cacheCurrent || shapesCurrent) &&
            sqlite3_file_control(db, "main", SQLITE_FCNTL_DATA_VERSION, &after) == SQLITE_OK) {
            if (cacheCurrent) dictionaryCache.dataVersion = after;
            if (shapesCurrent) shapeCache.dataVersion = after;
        }
    }
    ++transactionEnds;
    readOnlyTransaction = false;
    if (!temporaryCopies.empty()) endTemporaryTransaction(*this);
    sessionTransactionEnds(*this);
}

void SessionCore::rollback()
{
    transactionLost = false;
    ++transactionEnds;
    if (inTransaction()) exec("ROLLBACK");
    readOnlyTransaction = false;
    sessionTransactionEnds(*this);
}

bool SessionCore::noteLostTransaction(bool hadTransaction, uint64_t endsBefore)
{
    if (hadTransaction && !inTransaction() && transactionEnds == endsBefore) transactionLost = true;
    return transactionLost;
}

void SessionCore::refuseLostTransaction() const
{
    if (transactionLost) throw OraError(2091, "ORA-02091: transaction rolled back");
}

void SessionCore::fail(int rc, const std::string&)
{
    std::string msg = sqlite3_errmsg(db);
    if (std::getenv("ZELVAR_SERVER_TRACE")) std::fprintf(stderr, "sqlite: %s\n", msg.c_str());
    throw mapSqliteError(*this, rc, msg, nullptr, nullptr, 0, nullptr);
}

} // namespace zelvar::embedded
