// The server's files through SQLite's default VFS, with the writes of a transaction's frames
// to the write-ahead log gathered into one system call.
//
// SQLite writes each frame of the log as two writes (its 24-byte header, then the page), one
// after the other, so that a commit of n pages costs 2n system calls (a CREATE TABLE, whose
// commit writes the new table's pages and those of the catalog rows that describe it, spent
// about a fifth of its time there). Here the writes that follow one another in the log are kept
// in memory and written as one when the frame that ends a transaction (its header names the
// database size) has its page, and before anything else reads, sizes, syncs, truncates or
// closes the log, and before the connection gives up a lock of the log's shared index (those
// locks are taken through the database file, which is wrapped for it). That is still before SQLite
// publishes the new frames in the log's shared index (it does so after its last write), so no reader in this
// or another process can look for a frame that is not in the file yet, and a commit returns with its frames
// in the file as it did before. Writes of frames that end no transaction (a large transaction's pages spilled
// before its commit) stay in memory until the next of those calls or until the buffer is full; no reader
// looks for them before their commit. Files other than logs are the default VFS's own, but for the journals
// of statements and temporary databases, whose large writes are split.
//
// A commit whose transaction wrote a page again in place after it had been spilled makes SQLite go over
// the log from that frame to its end once more, reading each frame and writing its header anew (a large
// import: nearly every frame of it, two system calls each). Reads of whole frames, each starting where the
// one before it ended, are served from a window read ahead in one call; the headers written into the window
// are kept there and written with it, as one write, when the reading leaves the window, when the header of
// the transaction's last frame is written (the end of the pass, before SQLite publishes the commit), and
// before anything else happens to the log. Any other read leaves the window, so that it never outlives the
// pass: no other connection writes the frames of a transaction that holds the log's write lock.

#include "embedded/EngineInternal.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace zelvar::embedded {

namespace {

// Writes kept for one log, at most this many bytes: the default VFS writes at most 128 KiB - 1
// in one call (more comes back as a short write, taken for a full disk).
constexpr int logBufferLimit = 120 * 1024;

struct DbFile;

struct LogFile {
    sqlite3_file base{}; // methods: logMethods
    sqlite3_file* real = nullptr;
    DbFile* db = nullptr; // the database file of the connection that opened this log
    unsigned char* buffer = nullptr;
    int capacity = 0;
    int length = 0;
    sqlite3_int64 start = 0;      // the log offset of buffer[0]
    bool endsTransaction = false; // the next write is the page of a transaction's last frame
    // the window read ahead (see above): windowLength bytes of the log from windowStart, of which
    // those from dirtyFrom to dirtyTo were written into it and not yet to the file
    unsigned char* window = nullptr;
    int windowLength = 0;
    sqlite3_int64 windowStart = 0;
    sqlite3_int64 dirtyFrom = 0;
    sqlite3_int64 dirtyTo = 0;
    sqlite3_int64 readEnd = -1; // where the last read ended (-1: after anything else)
    // the error of writing what was kept when the log's lock was given up (the lock is given up
    // all the same): the next use of the log answers it
    int pendingError = SQLITE_OK;
};

// A database file, wrapped so that the writes its connection's log keeps go to the file before
// the connection gives up a lock of the log's shared index, which SQLite takes through the
// database file: frames spilled by a transaction that is then rolled back lie where the next
// writer, of any connection or process, puts its own, and must not be written over those later.
struct DbFile {
    sqlite3_file base{}; // methods: dbMethods
    sqlite3_file* real = nullptr;
    const char* name = nullptr; // as SQLite passed it: the log names its database by this pointer
    LogFile* log = nullptr;
};

// The database files open through this VFS, for their connections' logs to find them by.
std::mutex openFilesMutex;
std::vector<DbFile*> openDatabases;

sqlite3_vfs* defaultVfs(sqlite3_vfs* vfs)
{
    return static_cast<sqlite3_vfs*>(vfs->pAppData);
}

// Write failures that tests set (failFileWritesAfter); while none is set, a write reads one flag.
std::atomic<bool> faultsSet{false};
std::mutex faultsMutex;
int64_t faultBudget = 0;
int faultError = 0;
std::atomic<int> keptAtPublish{0};
std::atomic<int64_t> logSyncs{0};
// where this thread's last failed write to a database file was (-1: another file's)
thread_local int64_t failedDatabaseWrite = -1;

// A write to a file of the default VFS, within the budget tests may set: past it, the part that
// fits is written and the write fails as the default VFS reports a full or failing disk.
int writeReal(sqlite3_file* real, const void* data, int amount, sqlite3_int64 offset)
{
    int64_t allowed = amount;
    int rc = SQLITE_OK;
    if (const int error = takeWriteBudget(amount, &allowed)) {
        if (allowed > 0) real->pMethods->xWrite(real, data, int(allowed), offset);
        rc = error == ENOSPC ? SQLITE_FULL : SQLITE_IOERR_WRITE;
        errno = error; // what the system would leave for SQLite to read
    } else
        rc = real->pMethods->xWrite(real, data, amount, offset);
    if (rc != SQLITE_OK) failedDatabaseWrite = -1;
    return rc;
}

int flush(LogFile* f)
{
    if (f->length == 0) return SQLITE_OK;
    const int length = f->length;
    f->length = 0;
    return writeReal(f->real, f->buffer, length, f->start);
}

// Writes what was written into the window and gives the window up.
int leaveWindow(LogFile* f)
{
    f->readEnd = -1;
    if (f->windowLength == 0) return SQLITE_OK;
    f->windowLength = 0;
    if (f->dirtyFrom >= f->dirtyTo) return SQLITE_OK;
    const int rc = writeReal(f->real, f->window + (f->dirtyFrom - f->windowStart),
                             int(f->dirtyTo - f->dirtyFrom), f->dirtyFrom);
    f->dirtyFrom = f->dirtyTo = 0;
    return rc;
}

// Everything kept written, before any other use of the log; the error of an earlier settling
// that could not fail its own call comes back here once.
int settle(LogFile* f)
{
    const int pending = f->pendingError;
    f->pendingError = SQLITE_OK;
    const int rc = leaveWindow(f);
    const int flushed = flush(f);
    return pending != SQLITE_OK ? pending : rc != SQLITE_OK ? rc : flushed;
}

int logClose(sqlite3_file* file)
{
    auto* f = reinterpret_cast<LogFile*>(file);
    if (f->db) {
        std::lock_guard lock(openFilesMutex);
        if (f->db) f->db->log = nullptr;
        f->db = nullptr;
    }
    const int rc = settle(f);
    const int closed = f->real->pMethods->xClose(f->real);
    sqlite3_free(f->buffer);
    sqlite3_free(f->window);
    f->buffer = nullptr;
    f->window = nullptr;
    return rc != SQLITE_OK ? rc : closed;
}

bool inWindow(const LogFile* f, sqlite3_int64 offset, int amount)
{
    return f->windowLength > 0 && offset >= f->windowStart &&
           offset + amount <= f->windowStart + f->windowLength;
}

int logRead(sqlite3_file* file, void* data, int amount, sqlite3_int64 offset)
{
    auto* f = reinterpret_cast<LogFile*>(file);
    if (f->pendingError != SQLITE_OK) return std::exchange(f->pendingError, SQLITE_OK);
    if (const int rc = flush(f); rc != SQLITE_OK) return rc;
    const bool following = offset == f->readEnd;
    if (following && inWindow(f, offset, amount)) {
        std::memcpy(data, f->window + (offset - f->windowStart), size_t(amount));
        f->readEnd = offset + amount;
        return SQLITE_OK;
    }
    if (const int rc = leaveWindow(f); rc != SQLITE_OK) return rc;
    // a read that follows the one before it: the frames after it are read with it
    sqlite3_int64 size = 0;
    if (following && amount <= logBufferLimit / 4 &&
        f->real->pMethods->xFileSize(f->real, &size) == SQLITE_OK && size >= offset + amount) {
        if (!f->window) f->window = static_cast<unsigned char*>(sqlite3_malloc(logBufferLimit));
        const int length = int(std::min<sqlite3_int64>(logBufferLimit, size - offset));
        if (f->window && f->real->pMethods->xRead(f->real, f->window, length, offset) == SQLITE_OK) {
            f->windowStart = offset;
            f->windowLength = length;
            f->dirtyFrom = f->dirtyTo = 0;
            std::memcpy(data, f->window, size_t(amount));
            f->readEnd = offset + amount;
            return SQLITE_OK;
        }
    }
    const int rc = f->real->pMethods->xRead(f->real, data, amount, offset);
    f->readEnd = rc == SQLITE_OK ? offset + amount : -1;
    return rc;
}

int logWrite(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset)
{
    auto* f = reinterpret_cast<LogFile*>(file);
    if (f->pendingError != SQLITE_OK) return std::exchange(f->pendingError, SQLITE_OK);
    const bool pageEndingTransaction = f->endsTransaction;
    // a frame's header names the database size only in a transaction's last frame
    const auto* bytes = static_cast<const unsigned char*>(data);
    f->endsTransaction = amount == 24 && (bytes[4] | bytes[5] | bytes[6] | bytes[7]) != 0;
    if (inWindow(f, offset, amount)) {
        // a header written anew in the pass over the frames read ahead: kept with them, and all
        // written when the transaction's last frame has its header
        std::memcpy(f->window + (offset - f->windowStart), data, size_t(amount));
        f->dirtyFrom = f->dirtyFrom < f->dirtyTo ? std::min(f->dirtyFrom, offset) : offset;
        f->dirtyTo = std::max(f->dirtyTo, offset + amount);
        if (!f->endsTransaction && !pageEndingTransaction) return SQLITE_OK;
        const int rc = leaveWindow(f);
        return rc != SQLITE_OK ? rc : flush(f);
    }
    // a write across the window's edge: what the window holds goes first
    if (f->windowLength > 0 && offset < f->windowStart + f->windowLength && offset + amount > f->windowStart)
        if (const int rc = leaveWindow(f); rc != SQLITE_OK) return rc;
    if (f->length > 0 && offset >= f->start && offset + amount <= f->start + f->length) {
        // a frame of this transaction written again in place
        std::memcpy(f->buffer + (offset - f->start), data, size_t(amount));
    } else {
        if (f->length > 0 && (offset != f->start + f->length || f->length + amount > logBufferLimit))
            if (const int rc = flush(f); rc != SQLITE_OK) return rc;
        if (amount > logBufferLimit) return writeReal(f->real, data, amount, offset);
        if (f->length + amount > f->capacity) {
            const int capacity =
                std::max(f->length + amount, std::min(logBufferLimit, 2 * f->capacity + 8192));
            auto* grown = static_cast<unsigned char*>(sqlite3_realloc(f->buffer, capacity));
            if (!grown) {
                if (const int rc = flush(f); rc != SQLITE_OK) return rc;
                return writeReal(f->real, data, amount, offset);
            }
            f->buffer = grown;
            f->capacity = capacity;
        }
        if (f->length == 0) f->start = offset;
        std::memcpy(f->buffer + f->length, data, size_t(amount));
        f->length += amount;
    }
    return pageEndingTransaction ? flush(f) : SQLITE_OK;
}

int logTruncate(sqlite3_file* file, sqlite3_int64 size)
{
    auto* f = reinterpret_cast<LogFile*>(file);
    if (const int rc = settle(f); rc != SQLITE_OK) return rc;
    return f->real->pMethods->xTruncate(f->real, size);
}

int logSync(sqlite3_file* file, int flags)
{
    auto* f = reinterpret_cast<LogFile*>(file);
    if (const int rc = settle(f); rc != SQLITE_OK) return rc;
    const int rc = f->real->pMethods->xSync(f->real, flags);
    if (rc == SQLITE_OK) logSyncs.fetch_add(1, std::memory_order_relaxed);
    return rc;
}

int logFileSize(sqlite3_file* file, sqlite3_int64* size)
{
    auto* f = reinterpret_cast<LogFile*>(file);
    if (const int rc = settle(f); rc != SQLITE_OK) return rc;
    return f->real->pMethods->xFileSize(f->real, size);
}

int logLock(sqlite3_file* file, int level)
{
    auto* f = reinterpret_cast<LogFile*>(file);
    return f->real->pMethods->xLock(f->real, level);
}

int logUnlock(sqlite3_file* file, int level)
{
    auto* f = reinterpret_cast<LogFile*>(file);
    if (const int rc = settle(f); rc != SQLITE_OK) return rc;
    return f->real->pMethods->xUnlock(f->real, level);
}

int logCheckReservedLock(sqlite3_file* file, int* out)
{
    auto* f = reinterpret_cast<LogFile*>(file);
    return f->real->pMethods->xCheckReservedLock(f->real, out);
}

int logFileControl(sqlite3_file* file, int op, void* arg)
{
    auto* f = reinterpret_cast<LogFile*>(file);
    if (const int rc = settle(f); rc != SQLITE_OK) return rc;
    return f->real->pMethods->xFileControl(f->real, op, arg);
}

int logSectorSize(sqlite3_file* file)
{
    auto* f = reinterpret_cast<LogFile*>(file);
    return f->real->pMethods->xSectorSize(f->real);
}

int logDeviceCharacteristics(sqlite3_file* file)
{
    auto* f = reinterpret_cast<LogFile*>(file);
    return f->real->pMethods->xDeviceCharacteristics(f->real);
}

int logShmMap(sqlite3_file* file, int region, int size, int extend, void volatile** out)
{
    auto* f = reinterpret_cast<LogFile*>(file);
    return f->real->pMethods->xShmMap(f->real, region, size, extend, out);
}

int logShmLock(sqlite3_file* file, int offset, int n, int flags)
{
    auto* f = reinterpret_cast<LogFile*>(file);
    return f->real->pMethods->xShmLock(f->real, offset, n, flags);
}

void logShmBarrier(sqlite3_file* file)
{
    auto* f = reinterpret_cast<LogFile*>(file);
    f->real->pMethods->xShmBarrier(f->real);
}

int logShmUnmap(sqlite3_file* file, int deleteFlag)
{
    auto* f = reinterpret_cast<LogFile*>(file);
    return f->real->pMethods->xShmUnmap(f->real, deleteFlag);
}

int logFetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** out)
{
    auto* f = reinterpret_cast<LogFile*>(file);
    if (const int rc = settle(f); rc != SQLITE_OK) return rc;
    return f->real->pMethods->xFetch(f->real, offset, amount, out);
}

int logUnfetch(sqlite3_file* file, sqlite3_int64 offset, void* page)
{
    auto* f = reinterpret_cast<LogFile*>(file);
    return f->real->pMethods->xUnfetch(f->real, offset, page);
}

// A statement's or a temporary database's journal is kept in memory up to a size (see
// DatabaseFile.cpp) and written to a file when it grows past it, all it holds in one write. The
// default VFS writes at most 128 KiB - 1 in one call and takes the rest for a full disk, so
// such a journal's writes are passed on in pieces.
int journalWrite(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset)
{
    auto* f = reinterpret_cast<LogFile*>(file);
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (int done = 0; done < amount;) {
        const int piece = std::min(amount - done, logBufferLimit);
        if (const int rc = writeReal(f->real, bytes + done, piece, offset + done); rc != SQLITE_OK) return rc;
        done += piece;
    }
    return SQLITE_OK;
}

// A journal's reads as they come (no window: its writes above pass nothing kept).
int journalRead(sqlite3_file* file, void* data, int amount, sqlite3_int64 offset)
{
    auto* f = reinterpret_cast<LogFile*>(file);
    return f->real->pMethods->xRead(f->real, data, amount, offset);
}

// the log's methods with nothing kept (flush finds no writes) and the journal's own reads and writes
const sqlite3_io_methods journalMethods = {
    1,
    logClose,
    journalRead,
    journalWrite,
    logTruncate,
    logSync,
    logFileSize,
    logLock,
    logUnlock,
    logCheckReservedLock,
    logFileControl,
    logSectorSize,
    logDeviceCharacteristics,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

const sqlite3_io_methods logMethods = {
    3,
    logClose,
    logRead,
    logWrite,
    logTruncate,
    logSync,
    logFileSize,
    logLock,
    logUnlock,
    logCheckReservedLock,
    logFileControl,
    logSectorSize,
    logDeviceCharacteristics,
    logShmMap,
    logShmLock,
    logShmBarrier,
    logShmUnmap,
    logFetch,
    logUnfetch,
};

DbFile* asDb(sqlite3_file* file)
{
    return reinterpret_cast<DbFile*>(file);
}

sqlite3_file* realOf(sqlite3_file* file)
{
    return asDb(file)->real;
}

int dbClose(sqlite3_file* file)
{
    DbFile* f = asDb(file);
    {
        std::lock_guard lock(openFilesMutex);
        std::erase(openDatabases, f);
        if (f->log) f->log->db = nullptr;
        f->log = nullptr;
    }
    return f->real->pMethods->xClose(f->real);
}

// A method of the database file that only passes the call on to the default VFS's file.
template <auto method, typename R, typename... A> R passOn(sqlite3_file* file, A... args)
{
    sqlite3_file* real = realOf(file);
    return (real->pMethods->*method)(real, args...);
}

int dbWrite(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset)
{
    const int rc = writeReal(realOf(file), data, amount, offset);
    if (rc != SQLITE_OK) failedDatabaseWrite = offset;
    return rc;
}

int dbShmLock(sqlite3_file* file, int offset, int n, int flags)
{
    // what the log keeps goes to the file while the lock it was written under is still held
    DbFile* f = asDb(file);
    if (!(flags & SQLITE_SHM_UNLOCK) || !f->log)
        return f->real->pMethods->xShmLock(f->real, offset, n, flags);
    // The lock is given up whatever the writing gave: SQLite takes no error from an unlock, and a
    // lock kept would stop every other connection's writes until this one closed. What could not
    // be written belongs to no published commit (a commit's frames are written before it is
    // published); the log's next use answers the error.
    const int rc = settle(f->log);
    const int unlocked = f->real->pMethods->xShmLock(f->real, offset, n, flags);
    if (rc != SQLITE_OK) f->log->pendingError = rc;
    return unlocked;
}

// SQLite publishes a commit to the log's readers between two copies of the log's header with
// a barrier between them: a barrier met while writes of the log are still kept in memory is
// counted (logWritesKeptAtPublish; never, as the commit's frames are written before).
void dbShmBarrier(sqlite3_file* file)
{
    DbFile* f = asDb(file);
    if (f->log && (f->log->length > 0 || f->log->dirtyFrom < f->log->dirtyTo)) keptAtPublish.fetch_add(1);
    f->real->pMethods->xShmBarrier(f->real);
}

const sqlite3_io_methods dbMethods = {
    3,
    dbClose,
    passOn<&sqlite3_io_methods::xRead, int, void*, int, sqlite3_int64>,
    dbWrite,
    passOn<&sqlite3_io_methods::xTruncate, int, sqlite3_int64>,
    passOn<&sqlite3_io_methods::xSync, int, int>,
    passOn<&sqlite3_io_methods::xFileSize, int, sqlite3_int64*>,
    passOn<&sqlite3_io_methods::xLock, int, int>,
    passOn<&sqlite3_io_methods::xUnlock, int, int>,
    passOn<&sqlite3_io_methods::xCheckReservedLock, int, int*>,
    passOn<&sqlite3_io_methods::xFileControl, int, int, void*>,
    passOn<&sqlite3_io_methods::xSectorSize, int>,
    passOn<&sqlite3_io_methods::xDeviceCharacteristics, int>,
    passOn<&sqlite3_io_methods::xShmMap, int, int, int, int, void volatile**>,
    dbShmLock,
    dbShmBarrier,
    passOn<&sqlite3_io_methods::xShmUnmap, int, int>,
    passOn<&sqlite3_io_methods::xFetch, int, sqlite3_int64, int, void**>,
    passOn<&sqlite3_io_methods::xUnfetch, int, sqlite3_int64, void*>,
};

// Opens a database file behind its wrapper, known to the logs opened after it; a file whose own
// methods are older than the wrapper's is the default VFS's own instead.
int openDatabase(sqlite3_vfs* real, const char* name, sqlite3_file* file, int flags, int* outFlags)
{
    static_assert(sizeof(DbFile) <= sizeof(LogFile));
    auto* f = new (file) DbFile{};
    f->real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<unsigned char*>(file) + sizeof(LogFile));
    f->name = name;
    const int rc = real->xOpen(real, name, f->real, flags, outFlags);
    if (rc != SQLITE_OK) return rc;
    if (!f->real->pMethods || f->real->pMethods->iVersion < dbMethods.iVersion) {
        if (f->real->pMethods) f->real->pMethods->xClose(f->real);
        f->base.pMethods = nullptr;
        return real->xOpen(real, name, file, flags, outFlags);
    }
    f->base.pMethods = &dbMethods;
    std::lock_guard lock(openFilesMutex);
    openDatabases.push_back(f);
    return SQLITE_OK;
}

// The log opened for a connection's database file is tied to that file: SQLite names the log
// after the same copy of the database's name that it opened the database file with.
void tieToDatabase(LogFile* log, const char* logName)
{
    const char* database = sqlite3_filename_database(logName);
    std::lock_guard lock(openFilesMutex);
    for (DbFile* db : openDatabases)
        if (db->name == database) {
            if (db->log) db->log->db = nullptr;
            db->log = log;
            log->db = db;
            return;
        }
}

// Opens the default VFS's file behind a wrapper (made afresh in SQLite's room for the file) with
// the given methods; a file whose own methods are older than these is the default VFS's own instead.
int openBehind(sqlite3_vfs* real, const char* name, sqlite3_file* file, int flags, int* outFlags,
               const sqlite3_io_methods* methods)
{
    auto* f = new (file) LogFile{};
    f->real = reinterpret_cast<sqlite3_file*>(f + 1);
    const int rc = real->xOpen(real, name, f->real, flags, outFlags);
    if (rc != SQLITE_OK) return rc;
    if (!f->real->pMethods || f->real->pMethods->iVersion < methods->iVersion) {
        if (f->real->pMethods) f->real->pMethods->xClose(f->real);
        f->base.pMethods = nullptr;
        return real->xOpen(real, name, file, flags, outFlags);
    }
    f->base.pMethods = methods;
    return SQLITE_OK;
}

int vfsOpen(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags)
{
    sqlite3_vfs* real = defaultVfs(vfs);
    // the logs gather their frames, tied to their database files, whose locks of the log's shared
    // index settle them; the journals of statements and temporary databases split their large
    // writes; other files are the default VFS's own, unwrapped
    if (flags & SQLITE_OPEN_MAIN_DB) return openDatabase(real, name, file, flags, outFlags);
    if (flags & SQLITE_OPEN_WAL) {
        const int rc = openBehind(real, name, file, flags, outFlags, &logMethods);
        if (rc == SQLITE_OK && file->pMethods == &logMethods)
            tieToDatabase(reinterpret_cast<LogFile*>(file), name);
        return rc;
    }
    if (flags & (SQLITE_OPEN_SUBJOURNAL | SQLITE_OPEN_TEMP_JOURNAL))
        return openBehind(real, name, file, flags, outFlags, &journalMethods);
    return real->xOpen(real, name, file, flags, outFlags);
}

int vfsDelete(sqlite3_vfs* vfs, const char* name, int syncDir)
{
    return defaultVfs(vfs)->xDelete(defaultVfs(vfs), name, syncDir);
}

int vfsAccess(sqlite3_vfs* vfs, const char* name, int flags, int* out)
{
    return defaultVfs(vfs)->xAccess(defaultVfs(vfs), name, flags, out);
}

int vfsFullPathname(sqlite3_vfs* vfs, const char* name, int size, char* out)
{
    return defaultVfs(vfs)->xFullPathname(defaultVfs(vfs), name, size, out);
}

void* vfsDlOpen(sqlite3_vfs* vfs, const char* name)
{
    return defaultVfs(vfs)->xDlOpen(defaultVfs(vfs), name);
}

void vfsDlError(sqlite3_vfs* vfs, int size, char* out)
{
    defaultVfs(vfs)->xDlError(defaultVfs(vfs), size, out);
}

void (*vfsDlSym(sqlite3_vfs* vfs, void* handle, const char* symbol))(void)
{
    return defaultVfs(vfs)->xDlSym(defaultVfs(vfs), handle, symbol);
}

void vfsDlClose(sqlite3_vfs* vfs, void* handle)
{
    defaultVfs(vfs)->xDlClose(defaultVfs(vfs), handle);
}

int vfsRandomness(sqlite3_vfs* vfs, int size, char* out)
{
    return defaultVfs(vfs)->xRandomness(defaultVfs(vfs), size, out);
}

int vfsSleep(sqlite3_vfs* vfs, int microseconds)
{
    return defaultVfs(vfs)->xSleep(defaultVfs(vfs), microseconds);
}

int vfsCurrentTime(sqlite3_vfs* vfs, double* out)
{
    return defaultVfs(vfs)->xCurrentTime(defaultVfs(vfs), out);
}

int vfsGetLastError(sqlite3_vfs* vfs, int size, char* out)
{
    return defaultVfs(vfs)->xGetLastError(defaultVfs(vfs), size, out);
}

int vfsCurrentTimeInt64(sqlite3_vfs* vfs, sqlite3_int64* out)
{
    return defaultVfs(vfs)->xCurrentTimeInt64(defaultVfs(vfs), out);
}

} // namespace

const char* logWritingVfs()
{
    static const char* const name = []() -> const char* {
        sqlite3_vfs* real = sqlite3_vfs_find(nullptr);
        if (!real || real->iVersion < 2) return nullptr;
        static sqlite3_vfs vfs{};
        vfs.iVersion = 2;
        vfs.szOsFile = int(sizeof(LogFile)) + real->szOsFile;
        vfs.mxPathname = real->mxPathname;
        vfs.zName = "zelvar-log";
        vfs.pAppData = real;
        vfs.xOpen = vfsOpen;
        vfs.xDelete = vfsDelete;
        vfs.xAccess = vfsAccess;
        vfs.xFullPathname = vfsFullPathname;
        vfs.xDlOpen = vfsDlOpen;
        vfs.xDlError = vfsDlError;
        vfs.xDlSym = vfsDlSym;
        vfs.xDlClose = vfsDlClose;
        vfs.xRandomness = vfsRandomness;
        vfs.xSleep = vfsSleep;
        vfs.xCurrentTime = vfsCurrentTime;
        vfs.xGetLastError = vfsGetLastError;
        vfs.xCurrentTimeInt64 = vfsCurrentTimeInt64;
        return sqlite3_vfs_register(&vfs, 0) == SQLITE_OK ? vfs.zName : nullptr;
    }();
    return name;
}

void failFileWritesAfter(int64_t bytes, int error)
{
    std::lock_guard lock(faultsMutex);
    faultBudget = bytes;
    faultError = error;
    keptAtPublish.store(0);
    faultsSet.store(error != 0);
}

int takeWriteBudget(int64_t bytes, int64_t* allowed)
{
    *allowed = bytes;
    if (!faultsSet.load(std::memory_order_relaxed)) return 0;
    std::lock_guard lock(faultsMutex);
    if (faultError == 0 || faultBudget >= bytes) {
        faultBudget -= faultError == 0 ? 0 : bytes;
        return 0;
    }
    *allowed = faultBudget;
    faultBudget = 0;
    return faultError;
}

int64_t lastFailedDatabaseWrite()
{
    return failedDatabaseWrite;
}

int logWritesKeptAtPublish()
{
    return keptAtPublish.load();
}

int64_t logSyncCount()
{
    return logSyncs.load();
}

void countLogSync()
{
    logSyncs.fetch_add(1, std::memory_order_relaxed);
}

void fitCacheToSchema(sqlite3* db, CacheFit& fit)
{
    // A change of the schema reads the whole schema table to load its new entry. With thousands
    // of tables that table outgrows SQLite's default cache of 2,000 KiB (besides the pages the
    // statement writes), and every DDL statement then read all its pages from the file again.
    // The schema's size in memory, larger than its table's, sizes the room. Measuring it walks
    // the whole schema, so it is done for every 256th change (the room left covers the tables
    // made between), and only a change of a tenth or more is set.
    if (fit.changes++ % 256 != 0) return;
    int used = 0, highest = 0;
    if (sqlite3_db_status(db, SQLITE_DBSTATUS_SCHEMA_USED, &used, &highest, 0) != SQLITE_OK) return;
    const int wanted = 2000 + used / 1024;
    if (wanted * 10 < fit.kib * 11 && wanted * 10 > fit.kib * 9) return;
    if (sqlite3_exec(db, ("PRAGMA cache_size=-" + std::to_string(wanted)).c_str(), nullptr, nullptr,
                     nullptr) == SQLITE_OK)
        fit.kib = wanted;
}

} // namespace zelvar::embedded
