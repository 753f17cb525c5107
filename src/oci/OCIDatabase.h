#pragma once
// TOCIDatabase: one database session of the pack, found by its DatabaseName; and its
// transaction manager. Every call on one session is serialized by the session's lock,
// so the GUI thread and a loader thread may use queries of the same session at once.
// What windows show of a session (connected, a transaction open) is published apart
// from that lock, so that reading it never waits for a running statement.

#include "oci/OCIApi.h"
#include "oci/OCIErrors.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

class TOCIDatabase;
class TOCIDataSet;

enum TOCIAuthentMode { amDefault, amSysDba, amSysOper };
enum TOCILoginField { lfService = 1, lfUser = 2, lfPassword = 4 };
enum TOCIInitMode { dmThreaded = 1 };

// Date and string conversions of the session, taken over by its queries.
struct TOCIDataFormat {
    QString DateTimeFormat = QStringLiteral("dd.mm.yyyy hh:nn:ss");
    bool StrsTrim = true;       // cut trailing blanks of CHAR values
    bool StrsEmpty2Null = true; // an empty text assigned to a field or parameter is NULL
};

using TOCIDatabaseEvent = std::function<void(TOCIDatabase* sender)>;
using TOCIErrorEvent = std::function<void(TOCIDatabase* sender, const EDatabaseError& error)>;

namespace zelvar::oci {
class OciClient;
class SessionWorker;
class Statement;
} // namespace zelvar::oci

// Transactions of one session. StartTransaction inside a running transaction sets a
// savepoint "NCSYS_<level>"; Commit and Rollback undo one level at a time.
class TOCITransactionManager {
public:
    explicit TOCITransactionManager(TOCIDatabase* db) : db_(db) {}
    void StartTransaction();
    // True after StartTransaction, or when a changing statement has run since the
    // last commit or rollback. Asks the server when the session is free; while another
    // thread runs a statement on it, gives the state published after the last call.
    bool InTransaction() const;
    // Innermost savepoint: forgets it; outermost: commits. Errors of a lost session
    // (ORA-01012, ORA-01042, ORA-03114) are ignored.
    void Commit();
    // Innermost savepoint: ROLLBACK TO SAVEPOINT; outermost: full rollback.
    void Rollback();
    int SavepointLevel() const { return level_; }
    // Commit after every posted record of a data set (no effect on cached updates
    // until they are applied).
    bool AutoCommit = false;

private:
    friend class TOCIDatabase;
    void finish(bool commit);
    TOCIDatabase* db_;
    std::atomic<bool> started_{false};
    std::atomic<int> level_{0};
};

class TOCIDatabase : public QObject {
public:
    explicit TOCIDatabase(QObject* owner = nullptr);
    ~TOCIDatabase() override;

    // Sessions are looked up by this name (ignoring case). It may change only while
    // the session is closed and must stay unique among the live sessions.
    QString DatabaseName() const;
    void SetDatabaseName(const QString& name);
    static TOCIDatabase* FindDatabase(const QString& name);
    // Changes whenever a session is added, renamed or removed: a name looked up under the
    // same value still finds the same session.
    static uint64_t RegistryGeneration();

    QString UserName;
    QString Password;
    QString ServerName; // connect string; empty = the local (default) database
    TOCIAuthentMode AuthentMode = amDefault;
    bool LoginPrompt = true; // the pack never shows a login dialog of its own
    int LoginFields = lfService;
    int InitModes = dmThreaded;
    TOCIDataFormat DefaultDataFormat;
    int WaitCursor = 0; // the screen cursor while a call runs (0 = default)
    bool ShowWaitForm = false;

    // Client set-up, given before the first connect.
    QString OracleHome;
    QString TnsName;
    bool InstantClient = false;
    // Loads the client library now (the first connect does it otherwise); throws
    // EDatabaseError naming the paths tried when none loads.
    void LoadClient();
    // The tnsnames file: TnsName when set, else the one of the loaded client's home.
    QString TnsNamesPath() const;
    // The home of the loaded client library; for the embedded server, the client home
    // of the program folder that holds its command-line tools.
    QString ClientHome() const;
    bool ClientIsEmbedded() const;

    // Published state: never waits for the session's lock.
    bool Connected() const { return connected_.load(); }
    void SetConnected(bool value);
    void Open();
    void Close();

    TOCIDatabaseEvent AfterConnect;
    TOCIDatabaseEvent AfterDisconnect;
    TOCIErrorEvent OnError;

    TOCITransactionManager& TransactionManager() { return tm_; }
    void StartTransaction() { tm_.StartTransaction(); }
    bool InTransaction() const { return tm_.InTransaction(); }
    void Commit() { tm_.Commit(); }
    void Rollback() { tm_.Rollback(); }

    // Cancels the statement running on this session (from any thread); the cancelled
    // call fails with server error 1013.
    void Break();
    // The session's worker thread for calls the GUI thread waits for (made on first use).
    zelvar::oci::SessionWorker& Worker();
    // Server banner as OCIServerVersion gives it.
    QString ServerVersionText();
    // Runs one statement without result rows on the session.
    void ExecSQL(const QString& sql);

    // --- for the data sets of the pack ---------------------------------------
    std::unique_lock<std::recursive_mutex> Lock() { return std::unique_lock(mutex_); }
    const zelvar::oci::OciFunctions& Api() const;
    zelvar::oci::OCIEnv* Env() const;
    zelvar::oci::OCISvcCtx* SvcCtx() const { return svc_; }
    // Checks a return code; raises EOCINativeError (through OnError) on failure.
    void Check(zelvar::oci::sword rc, zelvar::oci::OCIError* err, zelvar::oci::OCIStmt* stmt = nullptr);
    // Reports an error through OnError and throws it.
    [[noreturn]] void RaiseError(const EDatabaseError& error);
    [[noreturn]] void RaiseNative(const EOCINativeError& error);
    // Data sets with statements on this session are closed when it closes.
    void AttachDataSet(TOCIDataSet* ds);
    void DetachDataSet(TOCIDataSet* ds);
    // Notes a statement that may have opened a transaction.
    void NoteStatementType(int statementType);
    // Frees a statement a data set lets go of. One other than a query that last ran on the
    // session's worker is freed there, at the start of the worker's next call (or at
    // logoff): its memory was mostly taken on that thread, and freeing it from another
    // costs far more.
    void ReleaseStatement(std::unique_ptr<zelvar::oci::Statement> statement);
    // Whether ReleaseStatement would free the statement at once, on this thread (so that
    // ending it here, keeping its handle, costs no more).
    bool FreesStatementHere(const zelvar::oci::Statement& statement);
    // Frees the statements kept for the worker (on the calling thread).
    void ReleaseRetired();
    // An error handle for a statement: one a freed statement gave back, or a new one
    // (nullptr when none can be allocated). Under the session's lock.
    zelvar::oci::OCIError* TakeErrorHandle();
    // Keeps a statement's error handle for the next statement, or frees it.
    void ReturnErrorHandle(zelvar::oci::OCIError* err);

private:
    friend class TOCITransactionManager;
    void connectSession();
    void freeHandles();
    bool serverSaysInTransaction(bool* known) const;

    mutable std::recursive_mutex mutex_;
    QString name_;
    std::shared_ptr<zelvar::oci::OciClient> client_;
    zelvar::oci::OCIError* err_ = nullptr;
    zelvar::oci::OCIError* breakErr_ = nullptr;
    zelvar::oci::OCIServer* srv_ = nullptr;
    zelvar::oci::OCISvcCtx* svc_ = nullptr;
    zelvar::oci::OCISession* sess_ = nullptr;
    std::atomic<bool> connected_{false};
    std::atomic<bool> dirty_{false}; // a changing statement ran since the last commit/rollback
    mutable std::atomic<bool> serverTransaction_{false}; // the server's answer, last asked
    std::mutex workerMutex_;
    std::unique_ptr<zelvar::oci::SessionWorker> worker_;
    // The worker's thread, read without the lock for every statement ended.
    std::atomic<std::thread::id> workerThread_{};
    std::vector<std::unique_ptr<zelvar::oci::Statement>> retired_; // under mutex_
    static constexpr size_t kRetiredLimit = 32;
    // Error handles of freed statements (under mutex_): a script sets a new statement
    // for every line, and each would allocate and free one of its own.
    std::vector<zelvar::oci::OCIError*> spareErrors_;
    static constexpr size_t kSpareErrors = 4;
    TOCITransactionManager tm_{this};
    std::mutex attachedMutex_;
    std::set<TOCIDataSet*> attached_;
};
