// Sequence numbers of a database.
//
// A process hands out values from a cached range of each sequence. The range is
// reserved in a committed write of its own, independent of the caller's transaction
// (as Oracle's recursive autonomous transaction does), so that a value is never
// given twice: not to two sessions, not to two processes on one database, and not
// after a rollback or a restart.
//
// SQLite lets one connection write a database file at a time, and the caller may be
// holding that lock for its own transaction when it asks for NEXTVAL. The reserved
// high-water marks therefore live in a small file of their own beside the database
// (<NAME>.zseq); SYS.SEQ$ keeps the definition and the starting number.
//
// A reservation must be on the disk before a value of its range is handed out (a crash of
// the machine must not give a value again), and the sync of the store's log takes far longer
// than handing out the whole range. So once half of a range is used, the next one is reserved
// ahead: its commit is made at once and its sync by a thread of the store (StoreSyncer), and
// when the range in use ends the next one is taken after that sync has ended (at once, as a
// rule). A range is reserved before its first value, so ALL_SEQUENCES.LAST_NUMBER, the store's
// mark, runs up to two ranges ahead of the values handed out, and a process that ends leaves
// up to two ranges unused.
//
// A range reserved ahead holds the sequence's cache of values, or more where values are taken
// faster than the disk syncs: enough that half of it lasts through twice the store's recent
// syncs at the rate the range in use went, up to 64 times the cache. Otherwise a process would
// wait for a sync at the start of most ranges, and every process taking values at once would
// sync the store once per few values.

#include "embedded/sql/Decimal.h"
#include "embedded/EngineInternal.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace zelvar::embedded {

// Syncs the store's log for the ranges reserved ahead, on a thread of its own: each request
// gets a ticket, and a sync that starts after a request covers it (all the log has, the
// request's commit with it).
struct DatabaseImpl::StoreSyncer {
    explicit StoreSyncer(std::string logPath) : path(std::move(logPath)), thread([this] { run(); }) {}
    ~StoreSyncer()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stop = true;
        }
        changed.notify_all();
        thread.join();
    }
    StoreSyncer(const StoreSyncer&) = delete;
    StoreSyncer& operator=(const StoreSyncer&) = delete;

    // Whether a sync has failed (no range is reserved ahead since: each is synced before its use).
    bool failed()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return failure != 0;
    }
    // Asks for a sync of what the log has now; its ticket.
    uint64_t request()
    {
        std::lock_guard<std::mutex> lock(mutex);
        const uint64_t ticket = ++asked;
        changed.notify_all();
        return ticket;
    }
    // How long the store's syncs take of late: the slower of the last sync and half of the
    // figure before it (a sync's time has a long tail; one slow sync counts for a while).
    std::chrono::nanoseconds recentSync()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return recent;
    }
    // Waits for the sync of the ticket: 0 when it reached the disk, else the system's error. A
    // failed sync fails every ticket after it too: a later sync need not report, nor write again,
    // what the failed one lost.
    int wait(uint64_t ticket)
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return done >= ticket; });
        if (failure) return failure;
        return syncedThrough >= ticket ? 0 : EIO;
    }

private:
    void run()
    {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            changed.wait(lock, [&] { return stop || asked > done; });
            if (asked <= done) return;
            const uint64_t target = asked;
            lock.unlock();
            // Opened for each sync: a log that another process's store removed (after copying it
            // back into the store's file, synced) and made anew is another file.
            int error = 0;
            const auto began = std::chrono::steady_clock::now();
            const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
            if (fd < 0 || ::fdatasync(fd) != 0) error = errno ? errno : EIO;
            if (fd >= 0) ::close(fd);
            if (error == 0) countLogSync();
            const auto took = std::chrono::steady_clock::now() - began;
            lock.lock();
            recent = std::max<std::chrono::nanoseconds>(took, recent / 2);
            done = target;
            if (error == 0)
                syncedThrough = target;
            else
                failure = error;
            changed.notify_all();
        }
    }

    const std::string path;
    std::mutex mutex;
    std::condition_variable changed;
    uint64_t asked = 0, done = 0, syncedThrough = 0;
    std::chrono::nanoseconds recent{0};
    int failure = 0;
    bool stop = false;
    std::thread thread; // last: started when the rest is there
};

namespace {

OraError storeError(sqlite3* db, int rc)
{
    if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED)
        return OraError(54, "ORA-00054: resource busy and acquire with NOWAIT specified or timeout expired");
    if ((rc & 0xff) == SQLITE_READONLY || (rc & 0xff) == SQLITE_CANTOPEN)
        return OraError(16000, "ORA-16000: database open for read-only access");
    // a full or failing disk: the reservations are rows of the sequence table of the dictionary
    if ((rc & 0xff) == SQLITE_FULL || (rc & 0xff) == SQLITE_IOERR)
        return diskError(db && sqlite3_system_errno(db) == ENOSPC ? SQLITE_FULL : rc, "SYS", "SEQ$", "SYSTEM",
                         1);
    return OraError(600, std::string("ORA-00600: internal error code, arguments: [sequence store], [") +
                             (db ? sqlite3_errmsg(db) : "cannot open") + "]");
}

// The digits of a stored value (NUMBER as integer, double or digits), or the default.
std::string valueDigits(const Value& v, const char* otherwise)
{
    switch (v.kind) {
    case Value::Null:
        return otherwise;
    case Value::Integer:
        return std::to_string(v.i);
    case Value::Real:
        return Decimal::fromDouble(v.d).text();
    default:
        return v.s.empty() ? otherwise : v.s;
    }
}

} // namespace

__int128 parseSequenceValue(const std::string& text)
{
    size_t k = 0;
    bool negative = false;
    while (k < text.size() && text[k] == ' ')
        ++k;
    if (k < text.size() && (text[k] == '-' || text[k] == '+')) negative = text[k++] == '-';
    __int128 v = 0;
    for (; k < text.size() && text[k] >= '0' && text[k] <= '9'; ++k)
        if (v < __int128(1) << 120) v = v * 10 + (text[k] - '0');
    return negative ? -v : v;
}

std::string sequenceValueText(__int128 v)
{
    if (v == 0) return "0";
    const bool negative = v < 0;
    unsigned __int128 u = negative ? -static_cast<unsigned __int128>(v) : static_cast<unsigned __int128>(v);
    std::string out;
    while (u > 0) {
        out += char('0' + int(u % 10));
        u /= 10;
    }
    if (negative) out += '-';
    return std::string(out.rbegin(), out.rend());
}

void resultSequenceValue(sqlite3_context* ctx, const std::string& digits)
{
    const __int128 v = parseSequenceValue(digits);
    if (v >= INT64_MIN && v <= INT64_MAX) return sqlite3_result_int64(ctx, int64_t(v));
    if (auto d = Decimal::parse(digits)) return resultDecimal(ctx, *d);
    sqlite3_result_null(ctx);
}

sqlite3* DatabaseImpl::sequenceStore()
{
    if (seqStore_) return seqStore_;
    if (readOnly) throw OraError(16000, "ORA-16000: database open for read-only access");
    std::string path = file;
    if (path.size() > 4 && path.compare(path.size() - 4, 4, ".zdb") == 0) path.resize(path.size() - 4);
    path += ".zseq";
    // made owner-only before SQLite opens it (SQLite would make it readable by all, as the umask
    // allows); its log and shared-memory files take its mode
    if (int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600); fd >= 0) {
        ::fchmod(fd, 0600);
        ::close(fd);
    }
    sqlite3* db = nullptr;
    // through the server's VFS, as every file whose statement journal may outgrow memory (see
    // DatabaseFile.cpp)
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, logWritingVfs());
    if (rc != SQLITE_OK) {
        OraError e = storeError(db, rc);
        sqlite3_close_v2(db);
        throw e;
    }
    waitForLocks(db, nullptr);
    // The log stays when the process closes the store, and is copied back every 100
    // reservations: each reservation's sync then writes into blocks the log already has (a log
    // made afresh grows with each one, and the sync of a grown file writes its size as well).
    int persist = 1;
    sqlite3_file_control(db, "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
    // A reservation must survive a crash of the machine before its values are handed out. In
    // WAL mode its commit is not synced by SQLite, which would hold the store's write lock
    // through the sync (the other processes' reservations waiting that long, and at the same
    // moments, as processes doing the same work use up their ranges together): the log is
    // synced after the commit instead (syncStoreLog), the lock given back.
    char* mode = nullptr;
    rc = sqlite3_exec(
        db, "PRAGMA journal_mode=WAL",
        [](void* out, int, char** values, char**) -> int {
            if (values && values[0]) *static_cast<char**>(out) = sqlite3_mprintf("%s", values[0]);
            return 0;
        },
        &mode, nullptr);
    storeLogSynced_ = rc == SQLITE_OK && mode && sqlite3_stricmp(mode, "wal") == 0;
    sqlite3_free(mode);
    const std::string setup =
        std::string(storeLogSynced_ ? "PRAGMA synchronous=NORMAL; PRAGMA wal_autocheckpoint=100; "
                                    : "PRAGMA synchronous=FULL; ") +
        "CREATE TABLE IF NOT EXISTS SEQ(OWNER TEXT, NAME TEXT, LAST_NUMBER INTEGER NOT NULL, PRIMARY KEY(OWNER, "
        "NAME))";
    if (rc == SQLITE_OK) rc = sqlite3_exec(db, setup.c_str(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        OraError e = storeError(db, rc);
        sqlite3_close_v2(db);
        throw e;
    }
    storeLogPath_ = path + "-wal";
    seqStore_ = db;
    return db;
}

sqlite3_stmt* DatabaseImpl::storeStatement(const char* sql)
{
    sqlite3* db = sequenceStore();
    sqlite3_stmt*& st = storeStatements_[sql];
    if (!st) {
        const int rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr);
        if (rc != SQLITE_OK) {
            sqlite3_finalize(st);
            st = nullptr;
            throw storeError(db, rc);
        }
    }
    return st;
}

int DatabaseImpl::syncStoreLog(sqlite3* db)
{
    if (!storeLogSynced_) return SQLITE_OK; // its commits sync themselves
    // Everything written to the log so far, this commit's frames with it, reaches the disk. Had
    // another process restarted the log since the commit, a checkpoint would have copied the
    // commit into the store's file and synced it first (SQLite restarts a log only after that).
    sqlite3_file* log = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_JOURNAL_POINTER, &log) != SQLITE_OK || !log ||
        !log->pMethods)
        return SQLITE_IOERR_FSYNC;
    return log->pMethods->xSync(log, SQLITE_SYNC_NORMAL);
}

int DatabaseImpl::storeStep(const char* sql)
{
    sqlite3_stmt* st = storeStatement(sql);
    const int rc = sqlite3_step(st);
    sqlite3_reset(st);
    return rc == SQLITE_DONE || rc == SQLITE_ROW ? SQLITE_OK : rc;
}

void DatabaseImpl::closeSequenceStore()
{
    storeSyncer_.reset();
    for (auto& [sql, st] : storeStatements_)
        sqlite3_finalize(st);
    storeStatements_.clear();
    if (seqStore_) sqlite3_close_v2(seqStore_);
    seqStore_ = nullptr;
}

void DatabaseImpl::storeWrite(const std::string& sql, const std::vector<std::string>& args)
{
    sqlite3* db = sequenceStore();
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, sql.c_str(), int(sql.size()), &st, nullptr);
    for (size_t k = 0; rc == SQLITE_OK && k < args.size(); ++k)
        sqlite3_bind_text(st, int(k + 1), args[k].data(), int(args[k].size()), SQLITE_TRANSIENT);
    if (rc == SQLITE_OK) rc = sqlite3_step(st);
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE && rc != SQLITE_OK) throw storeError(db, rc);
    if ((rc = syncStoreLog(db)) != SQLITE_OK) throw storeError(db, rc);
}

__int128 DatabaseImpl::storedMark(const std::string& owner, const std::string& name, __int128 start,
                                  bool* found)
{
    sqlite3_stmt* st = storeStatement("SELECT LAST_NUMBER FROM SEQ WHERE OWNER=?1 AND NAME=?2");
    __int128 v = start;
    if (found) *found = false;
    sqlite3_bind_text(st, 1, owner.c_str(), int(owner.size()), SQLITE_STATIC);
    sqlite3_bind_text(st, 2, name.c_str(), int(name.size()), SQLITE_STATIC);
    int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) {
        if (found) *found = true;
        if (sqlite3_column_type(st, 0) == SQLITE_TEXT) {
            const char* t = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            v = parseSequenceValue(t && t[0] == 'N' && t[1] == ':' ? t + 2 : "0");
        } else
            v = sqlite3_column_int64(st, 0);
    }
    if (rc == SQLITE_ROW || rc == SQLITE_DONE) rc = SQLITE_OK;
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    if (rc != SQLITE_OK) throw storeError(seqStore_, rc);
    return v;
}

void DatabaseImpl::writeMark(const std::string& owner, const std::string& name, __int128 mark)
{
    sqlite3_stmt* st = storeStatement("INSERT OR REPLACE INTO SEQ VALUES(?1, ?2, ?3)");
    sqlite3_bind_text(st, 1, owner.c_str(), int(owner.size()), SQLITE_STATIC);
    sqlite3_bind_text(st, 2, name.c_str(), int(name.size()), SQLITE_STATIC);
    // marks past 64 bits are kept as text behind "N:" (the column's integer affinity
    // would turn plain digits into a double)
    if (mark >= INT64_MIN && mark <= INT64_MAX)
        sqlite3_bind_int64(st, 3, int64_t(mark));
    else
        sqlite3_bind_text(st, 3, ("N:" + sequenceValueText(mark)).c_str(), -1, SQLITE_TRANSIENT);
    const int rc = sqlite3_step(st) == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(seqStore_);
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    if (rc != SQLITE_OK) throw storeError(seqStore_, rc);
    // (a reservation's mark is synced with its commit)
    if (sqlite3_get_autocommit(seqStore_))
        if (const int synced = syncStoreLog(seqStore_); synced != SQLITE_OK) throw storeError(seqStore_, synced);
}

__int128 DatabaseImpl::reserveRange(const std::string& owner, const std::string& name, __int128 start,
                                    __int128 span, uint64_t* syncTicket)
{
    // the store's statements are prepared once: a reservation parsed its three statements anew
    int rc = storeStep("BEGIN IMMEDIATE");
    if (rc != SQLITE_OK) throw storeError(seqStore_, rc);
    __int128 first = 0;
    try {
        first = storedMark(owner, name, start, nullptr);
        writeMark(owner, name, first + span);
        rc = storeStep("COMMIT");
        if (rc != SQLITE_OK) throw storeError(seqStore_, rc);
    } catch (...) {
        sqlite3_exec(seqStore_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    // no value of the range is handed out before the range is on the disk (a failed sync leaves
    // the range reserved and unused)
    if (syncTicket) {
        if (!storeSyncer_) storeSyncer_ = std::make_shared<StoreSyncer>(storeLogPath_);
        *syncTicket = storeSyncer_->request();
    } else if ((rc = syncStoreLog(seqStore_)) != SQLITE_OK)
        throw storeError(seqStore_, rc);
    return first;
}

int64_t DatabaseImpl::aheadRangeSize(const SeqState& st)
{
    // The pace of the range in use: the time since its first value over the values taken after
    // it (fewer than two values taken: no pace yet, the cache); the syncs' time from the store's
    // thread.
    const int64_t after = st.rangeSize - st.left - 1;
    if (!storeSyncer_ || after <= 0) return st.cache;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - st.rangeTaken).count();
    if (!(seconds > 0)) return st.cache;
    const double sync = std::chrono::duration<double>(storeSyncer_->recentSync()).count();
    const double caches = std::ceil(4.0 * sync * double(after) / seconds / double(st.cache));
    return st.cache * int64_t(std::clamp(caches, 1.0, 64.0));
}

std::string DatabaseImpl::nextval(SessionCore& s, const std::string& owner, const std::string& name)
{
    std::lock_guard<std::mutex> lock(seqMutex_);
    std::string key = owner + "." + name;
    auto it = seqs_.find(key);
    if (it == seqs_.end()) {
        auto rows =
            queryRows(s,
                      "SELECT MIN_VALUE, MAX_VALUE, INCREMENT_BY, CYCLE_FLAG, CACHE_SIZE, LAST_NUMBER FROM "
                      "\"SYS.SEQ$\" WHERE OWNER=?1 AND NAME=?2",
                      {Value::text(owner), Value::text(name)});
        if (rows.empty()) throw OraError(2289, "ORA-02289: sequence does not exist");
        SeqState st;
        st.minValue = parseSequenceValue(valueDigits(rows[0].v[0], "1"));
        st.maxValue = parseSequenceValue(valueDigits(rows[0].v[1], "9999999999999999999999999999"));
        st.increment = parseSequenceValue(valueDigits(rows[0].v[2], "1"));
        if (st.increment == 0) st.increment = 1;
        st.cycle = rows[0].str(3) == "Y";
        st.cache = std::max<int64_t>(1, rows[0].num(4));
        st.start = parseSequenceValue(valueDigits(rows[0].v[5], "1"));
        st.next = st.left = 0;
        it = seqs_.emplace(key, st).first;
    }
    SeqState& st = it->second;
    if (st.left == 0 && st.ahead) {
        // the range reserved ahead, once it is on the disk; one whose sync failed is left unused
        st.ahead = false;
        if (const int error = storeSyncer_->wait(st.aheadTicket); error != 0) {
            errno = error;
            throw storeError(seqStore_, SQLITE_IOERR_FSYNC);
        }
        st.next = st.aheadFirst;
        st.left = st.rangeSize = st.aheadSize;
        st.rangeTaken = std::chrono::steady_clock::now();
    }
    if (st.left == 0) {
        // the next range comes from the store: whatever any process reserved before stays used
        st.next = reserveRange(owner, name, st.start, st.increment * st.cache);
        st.left = st.rangeSize = st.cache;
        st.rangeTaken = std::chrono::steady_clock::now();
    }
    __int128 v = st.next;
    if ((st.increment > 0 && v > st.maxValue) || (st.increment < 0 && v < st.minValue)) {
        if (!st.cycle)
            throw OraError(8004, "ORA-08004: sequence " + name + ".NEXTVAL " +
                                     (st.increment > 0 ? "exceeds MAXVALUE" : "goes below MINVALUE") +
                                     " and cannot be instantiated");
        // a cycle starts over: the store restarts at the first value
        v = st.increment > 0 ? st.minValue : st.maxValue;
        storeWrite("DELETE FROM SEQ WHERE OWNER=?1 AND NAME=?2", {owner, name});
        st.start = v;
        st.next = reserveRange(owner, name, v, st.increment * st.cache);
        st.left = st.rangeSize = st.cache;
        st.rangeTaken = std::chrono::steady_clock::now();
    }
    st.next = v + st.increment;
    --st.left;
    std::string text = sequenceValueText(v);
    // Half of the range used: the next one is reserved now and synced meanwhile. Not for a
    // sequence that cycles, nor where the next range would pass its limit (from the range in
    // use: another process may have reserved further), nor for ranges of one value (or of so
    // many that the bound's arithmetic could leave 128 bits). A reservation that fails here is
    // made again when the range in use ends, and answers for itself then.
    if (!st.ahead && st.left <= st.rangeSize / 2 && st.cache >= 2 && st.cache <= 1000000 && !st.cycle &&
        storeLogSynced_ && !(storeSyncer_ && storeSyncer_->failed())) {
        // (near the limit, as many whole caches as still fit)
        const auto fits = [&](int64_t size) {
            const __int128 end = st.next + st.increment * (st.left + size - 1);
            return st.increment > 0 ? end <= st.maxValue : end >= st.minValue;
        };
        int64_t size = aheadRangeSize(st);
        while (size > st.cache && !fits(size))
            size -= st.cache;
        if (fits(size)) try {
                st.aheadFirst = reserveRange(owner, name, st.start, st.increment * size, &st.aheadTicket);
                st.aheadSize = size;
                st.ahead = true;
            } catch (...) {
                // (the store's error, or no thread for the sync: the range stays unused)
            }
    }
    s.currval[key] = text;
    return text;
}

std::string DatabaseImpl::sequenceLastIssued(const std::string& owner, const std::string& name,
                                             const std::string& increment)
{
    std::lock_guard<std::mutex> lock(seqMutex_);
    const __int128 inc = parseSequenceValue(increment);
    auto it = seqs_.find(owner + "." + name);
    if (it != seqs_.end() && (it->second.left > 0 || it->second.ahead))
        return sequenceValueText(it->second.next - inc);
    if (readOnly && !seqStore_) return {};
    bool found = false;
    __int128 mark = storedMark(owner, name, 0, &found);
    if (!found) return {};
    // the highest value the reserved ranges can hold
    return sequenceValueText(mark - inc);
}

void DatabaseImpl::restartSequence(const std::string& owner, const std::string& name, const std::string& next)
{
    std::lock_guard<std::mutex> lock(seqMutex_);
    seqs_.erase(owner + "." + name);
    writeMark(owner, name, parseSequenceValue(next));
}

void DatabaseImpl::forgetSequence(const std::string& owner, const std::string& name)
{
    std::lock_guard<std::mutex> lock(seqMutex_);
    seqs_.erase(owner + "." + name);
}

void DatabaseImpl::dropSequence(const std::string& owner, const std::string& name)
{
    std::lock_guard<std::mutex> lock(seqMutex_);
    seqs_.erase(owner + "." + name);
    if (!readOnly) storeWrite("DELETE FROM SEQ WHERE OWNER=?1 AND NAME=?2", {owner, name});
}

void DatabaseImpl::dropSequencesOf(const std::string& owner)
{
    std::lock_guard<std::mutex> lock(seqMutex_);
    for (auto it = seqs_.begin(); it != seqs_.end();)
        it = it->first.rfind(owner + ".", 0) == 0 ? seqs_.erase(it) : std::next(it);
    if (!readOnly) storeWrite("DELETE FROM SEQ WHERE OWNER=?1", {owner});
}

void DatabaseImpl::renameSequence(const std::string& owner, const std::string& from, const std::string& to)
{
    std::lock_guard<std::mutex> lock(seqMutex_);
    seqs_.erase(owner + "." + from);
    storeWrite("DELETE FROM SEQ WHERE OWNER=?1 AND NAME=?2", {owner, to});
    storeWrite("UPDATE SEQ SET NAME=?3 WHERE OWNER=?1 AND NAME=?2", {owner, from, to});
}

std::string DatabaseImpl::sequenceLastNumber(const std::string& owner, const std::string& name,
                                             const std::string& start)
{
    std::lock_guard<std::mutex> lock(seqMutex_);
    if (readOnly && !seqStore_) return start;
    return sequenceValueText(storedMark(owner, name, parseSequenceValue(start), nullptr));
}

void registerSequenceFunctions(sqlite3* db, DatabaseImpl* database)
{
    sqlite3_create_function_v2(
        db, "zv_seq_last", 3, SQLITE_UTF8, database,
        [](sqlite3_context* c, int, sqlite3_value** argv) {
            auto* d = static_cast<DatabaseImpl*>(sqlite3_user_data(c));
            auto text = [&](int k) {
                const unsigned char* v = sqlite3_value_text(argv[k]);
                return v ? std::string(reinterpret_cast<const char*>(v)) : std::string();
            };
            Decimal start = Decimal::fromInt(1);
            argDecimal(argv[2], start);
            try {
                resultSequenceValue(c, d->sequenceLastNumber(text(0), text(1), start.text()));
            } catch (const OraError&) {
                resultDecimal(c, start); // a store that cannot be read: the start
            }
        },
        nullptr, nullptr, nullptr);
}

} // namespace zelvar::embedded
