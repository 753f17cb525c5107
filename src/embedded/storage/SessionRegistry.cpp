// The shared table of sessions beside a database file (see SessionRegistry.h).
//
// Layout: a header (magic, format, slot count, the bell) and the slots. Each slot's
// contents are written by its owner only, under a sequence counter that is odd while a
// write is under way, so that a reader in another process copies a consistent state;
// the kill request is the one field another process writes. Ownership is an open-file
// lock on one byte per slot, far beyond the data: the system drops it when the process
// ends, however it ends.

#include "embedded/storage/SessionRegistry.h"

#include "embedded/EngineInternal.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <linux/futex.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace zelvar::embedded {

namespace {

constexpr uint32_t registryMagic = 0x5A534553; // "ZSES"
constexpr uint32_t registryFormat = 1;
constexpr off_t lockBase = off_t(1) << 30;
constexpr size_t tableLimit = 8;

struct Header {
    uint32_t magic;
    uint32_t format;
    uint32_t slots;
    uint32_t slotSize;
    std::atomic<uint32_t> bell;     // rung (incremented, then woken) for each kill request
    std::atomic<uint32_t> nextSlot; // where the search for a free slot begins
    char reserved[40];
};

template <size_t N> void put(char (&to)[N], const std::string& from)
{
    const size_t n = std::min(from.size(), N - 1);
    std::memcpy(to, from.data(), n);
    to[n] = '\0';
}

template <size_t N> std::string get(const char (&from)[N])
{
    return std::string(from, strnlen(from, N));
}

// What the owner publishes about a session.
struct SlotData {
    int32_t pid, sid, serial, command, active, inTx, sqlCommand, tableCount;
    int64_t hash, lastCallAt, lockWaitSince, calls, rowsDone;
    char status[16], user[128], schema[128], osUser[64], program[64], logonTime[24], module[64], action[64],
        clientInfo[64], clientIdentifier[64], txStart[24], sqlId[16];
    char sql[1024];
    char tables[tableLimit][128];
};

struct Slot {
    std::atomic<uint32_t> seq;
    std::atomic<int32_t> killRequest; // 0, 1 end now, 2 end when the transaction ends
    std::atomic<int32_t> used;
    int32_t serialCounter; // the last serial number given in this slot
    SlotData d;
};

static_assert(sizeof(Header) == 64);
static_assert(std::atomic<uint32_t>::is_always_lock_free && std::atomic<int32_t>::is_always_lock_free);

long futex(std::atomic<uint32_t>* word, int op, uint32_t value, const timespec* timeout)
{
    return syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), op, value, timeout, nullptr, 0);
}

} // namespace

struct SessionRegistry::Shared {
    int fd = -1;
    void* map = MAP_FAILED;
    size_t size = 0;
    Header* header = nullptr;
    Slot* slots = nullptr;
    // owned changes under both mutex and the slot's writer lock, so either lock reads it.
    // The writes into an own slot take only that slot's lock: each session publishes its
    // calls into its own slot, and sessions on several threads do not wait for each other.
    std::mutex mutex;
    struct alignas(64) SlotLock {
        std::mutex mutex;
        // the session's changedVersion whose tables the slot shows (none yet: ~0)
        uint64_t tablesVersion = ~uint64_t(0);
    };
    std::array<SlotLock, slotCount> slotLocks;
    std::array<bool, slotCount> owned{};
    std::atomic<bool> stop{false};
    std::weak_ptr<DatabaseImpl> database;

    ~Shared()
    {
        if (map != MAP_FAILED) munmap(map, size);
        if (fd >= 0) ::close(fd); // drops every slot lock still held
    }

    bool lockSlot(int i, short type)
    {
        struct flock fl {};
        fl.l_type = type;
        fl.l_whence = SEEK_SET;
        fl.l_start = lockBase + i;
        fl.l_len = 1;
        return fcntl(fd, F_OFD_SETLK, &fl) == 0;
    }
    // Whether another open of the file (another process) holds the slot.
    bool heldElsewhere(int i)
    {
        struct flock fl {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        fl.l_start = lockBase + i;
        fl.l_len = 1;
        if (fcntl(fd, F_OFD_GETLK, &fl) != 0) return false;
        return fl.l_type != F_UNLCK;
    }
    // Whether another open of the file holds any slot.
    bool anyHeldElsewhere()
    {
        struct flock fl {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        fl.l_start = lockBase;
        fl.l_len = slotCount;
        if (fcntl(fd, F_OFD_GETLK, &fl) != 0) return false;
        return fl.l_type != F_UNLCK;
    }
    Slot* ownSlot(int sid)
    {
        const int i = sid - firstSid;
        return i >= 0 && i < slotCount && owned[size_t(i)] ? &slots[i] : nullptr;
    }
    std::mutex& slotLock(int sid) { return slotLocks[size_t(sid - firstSid)].mutex; }
    bool validSid(int sid) const { return sid - firstSid >= 0 && sid - firstSid < slotCount; }
    // Writes into an own slot under its sequence counter; the caller holds the slot's lock.
    template <class F> void write(Slot& slot, F&& fn)
    {
        slot.seq.fetch_add(1, std::memory_order_acq_rel);
        std::atomic_thread_fence(std::memory_order_release);
        fn(slot.d);
        slot.seq.fetch_add(1, std::memory_order_release);
    }
    // A consistent copy of another process's slot (the last one read when its owner keeps
    // writing, which can only make a row a moment old).
    SlotData read(Slot& slot)
    {
        SlotData copy;
        for (int attempt = 0; attempt < 1000; ++attempt) {
            const uint32_t before = slot.seq.load(std::memory_order_acquire);
            std::memcpy(&copy, const_cast<const SlotData*>(&slot.d), sizeof copy);
            std::atomic_thread_fence(std::memory_order_acquire);
            if (!(before & 1) && slot.seq.load(std::memory_order_relaxed) == before) break;
        }
        return copy;
    }
    void ring()
    {
        header->bell.fetch_add(1, std::memory_order_acq_rel);
        futex(&header->bell, FUTEX_WAKE, INT_MAX, nullptr);
    }
};

namespace {

// Serves the kill requests for this process's sessions until the registry closes.
void watch(std::shared_ptr<SessionRegistry::Shared> sh)
{
    while (!sh->stop) {
        const uint32_t bell = sh->header->bell.load(std::memory_order_acquire);
        std::vector<std::pair<int, int>> requests; // SID, kind
        {
            std::lock_guard<std::mutex> lock(sh->mutex);
            for (int i = 0; i < SessionRegistry::slotCount; ++i)
                if (sh->owned[size_t(i)])
                    if (int kind = sh->slots[i].killRequest.load(); kind != 0)
                        requests.push_back({SessionRegistry::firstSid + i, kind});
        }
        if (!requests.empty())
            if (auto database = sh->database.lock())
                for (auto [sid, kind] : requests) {
                    if (kind == 2) {
                        // taken first: the session may meet the request itself at the end of its
                        // transaction, and one of the two serves it
                        int expected = 2;
                        std::lock_guard<std::mutex> lock(sh->slotLock(sid));
                        Slot* slot = sh->ownSlot(sid);
                        if (!slot || !slot->killRequest.compare_exchange_strong(expected, 0)) continue;
                    }
                    endLocalSession(*database, sid, kind == 2);
                    if (kind == 2) continue;
                    std::lock_guard<std::mutex> lock(sh->mutex);
                    if (Slot* slot = sh->ownSlot(sid)) slot->killRequest.store(0);
                }
        if (sh->stop) break;
        // the bell wakes the wait; the timeout only bounds a wake-up lost to a bug
        const timespec timeout{5, 0};
        futex(&sh->header->bell, FUTEX_WAIT, bell, &timeout);
    }
}

} // namespace

std::unique_ptr<SessionRegistry> SessionRegistry::open(const std::string& databaseFile,
                                                       std::weak_ptr<DatabaseImpl> database)
{
    std::string path = databaseFile;
    if (path.size() > 4 && path.compare(path.size() - 4, 4, ".zdb") == 0) path.resize(path.size() - 4);
    path += ".zses";
    // owner-only, whatever the database file's mode: the statements of the sessions stand in it
    auto sh = std::make_shared<Shared>();
    sh->database = std::move(database);
    sh->fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (sh->fd >= 0)
        ::fchmod(sh->fd, 0600);
    else if (errno == EEXIST)
        sh->fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (sh->fd < 0) return nullptr;
    sh->size = sizeof(Header) + sizeof(Slot) * slotCount;
    struct stat st {};
    if (fstat(sh->fd, &st) != 0) return nullptr;
    // the sessions' statements are in it: a file an older build left readable to others is
    // made the owner's alone
    if (st.st_uid == ::geteuid() && (st.st_mode & 077)) ::fchmod(sh->fd, 0600);
    // every process grows the file to the same size; the new part reads as zeros
    if (size_t(st.st_size) < sh->size && ftruncate(sh->fd, off_t(sh->size)) != 0) return nullptr;
    // The file is mapped shared: a page of it that the system cannot allocate when a slot is
    // first written (a full disk) would end the process with SIGBUS. Its pages are allocated
    // here instead, and a logon that cannot have them fails (a file system without the call
    // keeps the file as it is).
    int64_t allowed = 0;
    int error = takeWriteBudget(int64_t(sh->size), &allowed);
    if (error == 0 && ::fallocate(sh->fd, 0, 0, off_t(sh->size)) != 0) error = errno;
    if (error != 0 && error != EOPNOTSUPP && error != ENOSYS && error != EINVAL)
        throw OraError(27072, "ORA-27072: File I/O error\nLinux-x86_64 Error: " + std::to_string(error) +
                                  ": " + std::strerror(error));
    sh->map = mmap(nullptr, sh->size, PROT_READ | PROT_WRITE, MAP_SHARED, sh->fd, 0);
    if (sh->map == MAP_FAILED) return nullptr;
    sh->header = static_cast<Header*>(sh->map);
    sh->slots = reinterpret_cast<Slot*>(static_cast<char*>(sh->map) + sizeof(Header));
    if (sh->header->magic == 0) {
        sh->header->format = registryFormat;
        sh->header->slots = slotCount;
        sh->header->slotSize = sizeof(Slot);
        sh->header->magic = registryMagic;
    }
    if (sh->header->magic != registryMagic || sh->header->format != registryFormat ||
        sh->header->slots != uint32_t(slotCount) || sh->header->slotSize != sizeof(Slot))
        return nullptr; // another layout: this process keeps its sessions to itself
    // with no session left on the database, SIDs begin again at the first, as after a start:
    // one question about the slots' whole lock range (reading each slot would bring every page
    // of the table into this process)
    if (!sh->anyHeldElsewhere()) sh->header->nextSlot.store(0);
    std::unique_ptr<SessionRegistry> registry(new SessionRegistry());
    registry->shared_ = sh;
    registry->watcher_ = std::thread(watch, sh);
    return registry;
}

SessionRegistry::~SessionRegistry()
{
    shared_->stop = true;
    shared_->ring();
    if (!watcher_.joinable()) return;
    // the watcher can hold the last reference to the database while it ends a session
    if (watcher_.get_id() == std::this_thread::get_id())
        watcher_.detach();
    else
        watcher_.join();
}

bool SessionRegistry::enter(SessionCore& core, const SessionInfo& info)
{
    Shared& sh = *shared_;
    std::lock_guard<std::mutex> lock(sh.mutex);
    // round the table, as SIDs go up with each logon and a SID just freed is not taken again
    // at once
    const int start = int(sh.header->nextSlot.load() % uint32_t(slotCount));
    for (int k = 0; k < slotCount; ++k) {
        const int i = (start + k) % slotCount;
        if (sh.owned[size_t(i)] || !sh.lockSlot(i, F_WRLCK)) continue;
        sh.header->nextSlot.store(uint32_t(i + 1) % uint32_t(slotCount));
        Slot& slot = sh.slots[i];
        std::lock_guard<std::mutex> slotLock(sh.slotLocks[size_t(i)].mutex);
        sh.slotLocks[size_t(i)].tablesVersion = ~uint64_t(0);
        sh.owned[size_t(i)] = true;
        slot.serialCounter = slot.serialCounter % 65535 + 1;
        core.sid = firstSid + i;
        core.serial = slot.serialCounter;
        slot.killRequest.store(0);
        sh.write(slot, [&](SlotData& d) {
            std::memset(&d, 0, sizeof d);
            d.pid = int32_t(::getpid());
            d.sid = core.sid;
            d.serial = core.serial;
            put(d.status, "INACTIVE");
            put(d.user, info.user);
            put(d.schema, info.schema);
            put(d.osUser, info.osUser);
            put(d.program, info.program);
            put(d.logonTime, info.logonTime);
        });
        slot.used.store(1);
        return true;
    }
    return false;
}

void SessionRegistry::leave(int sid)
{
    Shared& sh = *shared_;
    if (!sh.validSid(sid)) return;
    std::lock_guard<std::mutex> lock(sh.mutex);
    std::lock_guard<std::mutex> slotLock(sh.slotLock(sid));
    Slot* slot = sh.ownSlot(sid);
    if (!slot) return;
    slot->used.store(0);
    slot->killRequest.store(0);
    sh.owned[size_t(sid - firstSid)] = false;
    sh.lockSlot(sid - firstSid, F_UNLCK);
}

void SessionRegistry::publishInfo(int sid, const SessionInfo& info)
{
    Shared& sh = *shared_;
    if (!sh.validSid(sid)) return;
    std::lock_guard<std::mutex> lock(sh.slotLock(sid));
    if (Slot* slot = sh.ownSlot(sid))
        sh.write(*slot, [&](SlotData& d) {
            put(d.schema, info.schema);
            put(d.module, info.module);
            put(d.action, info.action);
            put(d.clientInfo, info.clientInfo);
            put(d.clientIdentifier, info.clientIdentifier);
        });
}

void SessionRegistry::publishStatus(int sid, const std::string& status)
{
    Shared& sh = *shared_;
    if (!sh.validSid(sid)) return;
    std::lock_guard<std::mutex> lock(sh.slotLock(sid));
    if (Slot* slot = sh.ownSlot(sid)) sh.write(*slot, [&](SlotData& d) { put(d.status, status); });
}

void SessionRegistry::publishCall(SessionCore& s, bool active, const std::string* sql, int command,
                                  uint64_t sqlHash)
{
    const bool inTx = s.inWriteTransaction();
    Shared& sh = *shared_;
    if (!sh.validSid(s.sid)) return;
    Shared::SlotLock& own = sh.slotLocks[size_t(s.sid - firstSid)];
    std::lock_guard<std::mutex> lock(own.mutex);
    Slot* slot = sh.ownSlot(s.sid);
    if (!slot) return;
    // The names of the tables the transaction changed only when they changed since the slot
    // had them last (a call of a script's transaction changes the same table as the call
    // before). (The session's lock of its names is taken inside the slot's: no holder of
    // the names' lock waits for a slot's.)
    std::vector<std::string> tables;
    bool tablesChanged = false;
    if (own.tablesVersion != s.changedVersion.load(std::memory_order_acquire)) {
        std::lock_guard<std::mutex> changed(s.changedMutex);
        tables.assign(s.changedTables.begin(), s.changedTables.end());
        own.tablesVersion = s.changedVersion.load(std::memory_order_relaxed);
        tablesChanged = true;
    }
    sh.write(*slot, [&](SlotData& d) {
        d.active = active ? 1 : 0;
        d.command = s.currentCommand.load();
        d.hash = s.currentHash.load();
        d.lastCallAt = s.lastCallAt.load();
        d.lockWaitSince = s.lockWaitSince.load();
        d.calls = s.calls.load();
        d.rowsDone = s.rowsDone.load();
        d.inTx = inTx ? 1 : 0;
        put(d.txStart, inTx ? s.transactionStart : std::string());
        if (sql) {
            put(d.sql, *sql);
            put(d.sqlId, sqlIdOfHash(sqlHash));
            d.sqlCommand = command;
        }
        if (tablesChanged) {
            d.tableCount = int32_t(std::min(tables.size(), tableLimit));
            for (size_t k = 0; k < size_t(d.tableCount); ++k)
                put(d.tables[k], tables[k]);
        }
    });
}

void SessionRegistry::publishTransaction(SessionCore& s)
{
    publishCall(s, s.running > 0, nullptr, 0);
}

void SessionRegistry::publishLockWait(SessionCore& s)
{
    Shared& sh = *shared_;
    if (!sh.validSid(s.sid)) return;
    std::lock_guard<std::mutex> lock(sh.slotLock(s.sid));
    if (Slot* slot = sh.ownSlot(s.sid))
        sh.write(*slot, [&](SlotData& d) { d.lockWaitSince = s.lockWaitSince.load(); });
}

void SessionRegistry::appendOthers(std::vector<SessionInfo>& out)
{
    Shared& sh = *shared_;
    std::array<bool, slotCount> owned;
    {
        std::lock_guard<std::mutex> lock(sh.mutex);
        owned = sh.owned;
    }
    for (int i = 0; i < slotCount; ++i) {
        Slot& slot = sh.slots[i];
        if (owned[size_t(i)] || slot.used.load() == 0 || !sh.heldElsewhere(i)) continue;
        const SlotData d = sh.read(slot);
        if (d.sid != firstSid + i) continue; // not yet written
        SessionInfo info;
        info.sid = d.sid;
        info.serial = d.serial;
        info.user = get(d.user);
        info.schema = get(d.schema);
        info.status = get(d.status);
        if (slot.killRequest.load() == 1) info.status = "KILLED";
        if (info.status == "INACTIVE" && d.active) info.status = "ACTIVE";
        info.osUser = get(d.osUser);
        info.program = get(d.program);
        info.logonTime = get(d.logonTime);
        info.module = get(d.module);
        info.action = get(d.action);
        info.clientInfo = get(d.clientInfo);
        info.clientIdentifier = get(d.clientIdentifier);
        auto r = std::make_shared<RemoteSession>();
        r->pid = d.pid;
        r->command = d.active ? d.command : 0;
        r->active = d.active != 0;
        r->inTx = d.inTx != 0;
        r->hash = d.hash;
        r->lastCallAt = d.lastCallAt;
        r->lockWaitSince = d.lockWaitSince;
        r->calls = d.calls;
        r->rowsDone = d.rowsDone;
        r->txStart = get(d.txStart);
        r->sql = get(d.sql);
        r->sqlId = get(d.sqlId);
        r->sqlCommand = d.sqlCommand;
        for (int k = 0; k < std::min<int>(d.tableCount, int(tableLimit)); ++k)
            r->tables.push_back(get(d.tables[k]));
        info.remote = std::move(r);
        out.push_back(std::move(info));
    }
}

bool SessionRegistry::requestKill(int sid, int serial, bool postTransaction)
{
    Shared& sh = *shared_;
    const int i = sid - firstSid;
    if (i < 0 || i >= slotCount) return false;
    {
        std::lock_guard<std::mutex> lock(sh.mutex);
        if (sh.owned[size_t(i)]) return false;
    }
    Slot& slot = sh.slots[i];
    if (slot.used.load() == 0 || !sh.heldElsewhere(i)) return false;
    const SlotData d = sh.read(slot);
    if (d.sid != sid || d.serial != serial) return false;
    slot.killRequest.store(postTransaction ? 2 : 1);
    sh.ring();
    return true;
}

bool SessionRegistry::takePostTransactionKill(int sid)
{
    Shared& sh = *shared_;
    if (!sh.validSid(sid)) return false;
    std::lock_guard<std::mutex> lock(sh.slotLock(sid));
    Slot* slot = sh.ownSlot(sid);
    int expected = 2;
    return slot && slot->killRequest.compare_exchange_strong(expected, 0);
}

void mergeRemoteStatements(std::vector<SqlAreaEntry>& area, const std::vector<SessionInfo>& others)
{
    for (const SessionInfo& s : others) {
        if (!s.remote || s.remote->sql.empty()) continue;
        const RemoteSession& r = *s.remote;
        auto it =
            std::find_if(area.begin(), area.end(), [&](const SqlAreaEntry& e) { return e.hash == r.hash; });
        if (it == area.end()) {
            SqlAreaEntry e;
            e.hash = r.hash;
            e.sqlId = r.sqlId;
            e.text = r.sql;
            e.commandType = r.sqlCommand;
            e.firstLoad = s.logonTime;
            if (e.firstLoad.size() > 10) e.firstLoad[10] = '/';
            e.user = s.user;
            e.sid = s.sid;
            e.executions = 1;
            area.push_back(std::move(e));
            it = area.end() - 1;
        }
        it->sids.insert(s.sid);
    }
}

} // namespace zelvar::embedded
