#pragma once
// The sessions of every process on one database file, in a small shared file beside it
// (<database>.zses): a fixed table of slots mapped into each process. A slot belongs to
// the process that holds the file lock on its lock byte; a process that is gone has
// released its locks, so its slots are ignored and taken again. The slot number gives
// the SID, so SIDs are unique across processes; logons take the slots in turn (from the
// first again once no process has a session on the database). The owner publishes what the
// session views show at a call's start and end and at a transaction's start and end; another process asks for
// a kill by writing into the slot and ringing the file's bell, which the owner's watcher thread waits on.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zelvar::embedded {

class DatabaseImpl;
struct SessionCore;
struct SessionInfo;
struct SqlAreaEntry;

// What a session of another process shows in the session views.
struct RemoteSession {
    int pid = 0;
    int command = 0;
    bool active = false, inTx = false;
    int64_t hash = 0, lastCallAt = 0, lockWaitSince = 0, calls = 0, rowsDone = 0;
    std::string txStart, sql, sqlId; // the statement of its last call
    int sqlCommand = 0;
    std::vector<std::string> tables; // SQLite names of the tables its transaction changed
};

class SessionRegistry {
public:
    static constexpr int firstSid = 10;
    static constexpr int slotCount = 256;

    // The registry of the database file; nullptr when its file cannot be opened or mapped
    // (a folder that cannot be written): the sessions are then this process's only.
    static std::unique_ptr<SessionRegistry> open(const std::string& databaseFile,
                                                 std::weak_ptr<DatabaseImpl> database);
    ~SessionRegistry();
    SessionRegistry(const SessionRegistry&) = delete;
    SessionRegistry& operator=(const SessionRegistry&) = delete;

    // Takes a free slot for a new session and gives it its SID and serial number; false
    // when every slot is in use.
    bool enter(SessionCore& core, const SessionInfo& info);
    // Frees the session's slot.
    void leave(int sid);
    // Publishing, by the session's own process.
    void publishInfo(int sid, const SessionInfo& info);
    void publishStatus(int sid, const std::string& status);
    // sql (when given) with its hash (std::hash, the one its SQL_ID is made of).
    void publishCall(SessionCore& s, bool active, const std::string* sql, int command, uint64_t sqlHash = 0);
    void publishTransaction(SessionCore& s);
    void publishLockWait(SessionCore& s);

    // The live sessions of other processes (and of other registries of this process).
    void appendOthers(std::vector<SessionInfo>& out);
    // Asks the process owning the session to end it (at its transaction's end for
    // postTransaction); false when no live session has this SID and serial number.
    bool requestKill(int sid, int serial, bool postTransaction);
    // Whether another process asked for this process's session sid to end when its transaction
    // ends; the request is taken (the watcher of the requests does not serve it again).
    bool takePostTransactionKill(int sid);

    struct Shared;

private:
    SessionRegistry() = default;
    std::shared_ptr<Shared> shared_;
    std::thread watcher_;
};

// Ends a session of this process as a kill asks (SessionViews.cpp): at once, or when its
// transaction ends for postTransaction.
void endLocalSession(DatabaseImpl& database, int sid, bool postTransaction);
// The statements other processes' sessions ran last, added to (or joined with) the SQL area.
void mergeRemoteStatements(std::vector<SqlAreaEntry>& area, const std::vector<SessionInfo>& others);

} // namespace zelvar::embedded
