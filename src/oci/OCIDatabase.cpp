/*
 * Keeps Oracle sessions in a process-wide registry by name, opens and closes them through OCI
 * handles, and layers savepoint-based transactions on top. Open loads the client, builds the
 * handles and logs on; Close tells the attached data sets first, then logs off and frees the
 * handles. Calls that use the session take its recursive lock, so methods can nest, while
 * connected and transaction flags are atomics readable without it. OCI failures go through Check,
 * which gathers the error records, tells OnError and throws. Statements last run on the worker
 * thread may be parked in retired_ until ReleaseRetired frees them.
 */
#include "oci/OCIDatabase.h"

#include "oci/OCIDataSet.h"
#include "oci/OCILoader.h"
#include "oci/OCIStatement.h"
#include "oci/SessionWorker.h"

#include <QMap>
#include <atomic>
#include <utility>
#include <vector>

using namespace zelvar::oci;

namespace {

std::mutex& registryMutex()
{
    static std::mutex m;
    return m;
}

// Holds plain pointers and owns no session; take registryMutex() before touching it. As a function
// static it is built on first use, so a session created during static initialization still finds
// it ready.
QMap<QString, TOCIDatabase*>& registry()
{
    static QMap<QString, TOCIDatabase*> map;
    return map;
}

std::atomic<uint64_t> registryGeneration{0};

// Both storing and looking up go through this key, so "main" and "MAIN" are one name.
QString registryKey(const QString& name)
{
    return name.toUpper();
}

// Takes the lowest free number: with OCIDatabase1 and OCIDatabase3 registered, the next session
// becomes OCIDatabase2.
QString uniqueDefaultName()
{
    // Called with the registry locked.
    for (int i = 1;; ++i) {
        QString name = QStringLiteral("OCIDatabase%1").arg(i);
        if (!registry().contains(registryKey(name))) return name;
    }
}

// Errors that mean the session is already gone; commit and rollback ignore them.
bool isLostSessionError(int code)
{
    return code == 1012 || code == 1042 || code == 3114;
}

} // namespace

// --- transaction manager -------------------------------------------------------------

void TOCITransactionManager::StartTransaction()
{
    auto lock = db_->Lock();
    if (!db_->Connected())
        db_->RaiseError(EDatabaseError(QStringLiteral("データベースに接続されていません。")));
    // The outermost start sends nothing to the server and only sets started_. With a transaction
    // already open, the second start sets NCSYS_1 and the third NCSYS_2. The level is raised after
    // the savepoint succeeds, so a failed SAVEPOINT leaves the count matching the server.
    if (InTransaction()) {
        db_->ExecSQL(QStringLiteral("SAVEPOINT NCSYS_%1").arg(level_.load() + 1));
        ++level_;
    }
    started_ = true;
}

// Asks in order of certainty: an explicit start or savepoint settles it, then the server's answer,
// and dirty_ serves only when the server could not be asked. A transaction opened by a plain
// UPDATE is thus found without StartTransaction.
bool TOCITransactionManager::InTransaction() const
{
    if (!db_->Connected()) return false;
    if (started_ || level_ > 0) return true;
    bool known = false;
    bool server = db_->serverSaysInTransaction(&known);
    return known ? server : db_->dirty_.load();
}

void TOCITransactionManager::Commit()
{
    finish(true);
}

void TOCITransactionManager::Rollback()
{
    finish(false);
}

// Shared end of Commit and Rollback. At level 2, Rollback sends ROLLBACK TO SAVEPOINT NCSYS_2 and
// leaves level 1; a Commit then only lowers the level to 0, and the next Commit reaches
// TransCommit. Work of an inner level therefore becomes permanent only with the outermost commit.
void TOCITransactionManager::finish(bool commit)
{
    auto lock = db_->Lock();
    if (level_ > 0) {
        // A savepoint level: a commit just forgets it.
        if (!commit) db_->ExecSQL(QStringLiteral("ROLLBACK TO SAVEPOINT NCSYS_%1").arg(level_.load()));
        --level_;
        return;
    }
    started_ = false;
    db_->dirty_ = false;
    if (!db_->Connected()) return;
    const OciFunctions& f = db_->Api();
    try {
        db_->Check(commit ? f.TransCommit(db_->svc_, db_->err_, OCI_DEFAULT)
                          : f.TransRollback(db_->svc_, db_->err_, OCI_DEFAULT),
                   db_->err_);
    } catch (const EOCINativeError& e) {
        // Check has thrown an EOCINativeError here, so the server code can be compared; errors
        // other than a lost session go on to the caller.
        if (!isLostSessionError(e.ErrorCode())) throw;
    }
    db_->serverTransaction_ = false;
}

// --- session -------------------------------------------------------------------------

TOCIDatabase::TOCIDatabase(QObject* owner) : QObject(owner)
{
    std::lock_guard lock(registryMutex());
    name_ = uniqueDefaultName();
    registry().insert(registryKey(name_), this);
    ++registryGeneration;
}

TOCIDatabase::~TOCIDatabase()
{
    // Cleared before the worker goes, so that FreesStatementHere no longer sees a worker and
    // statements released from now on are freed at once instead of being parked.
    workerThread_.store({}, std::memory_order_release);
    worker_.reset();
    ReleaseRetired();
    // The handlers are dropped before Close so that neither is called with a session that is being
    // destroyed.
    AfterDisconnect = nullptr;
    OnError = nullptr;
    try {
        Close();
    } catch (...) {
        freeHandles();
    }
    {
        std::lock_guard lock(attachedMutex_);
        // Covers data sets still attached after Close, which returns early on a session that is
        // not connected. DatabaseGone runs with attachedMutex_ held, so it must not call
        // AttachDataSet or DetachDataSet: the mutex is not recursive.
        for (TOCIDataSet* ds : attached_)
            ds->DatabaseGone(this);
        attached_.clear();
    }
    std::lock_guard lock(registryMutex());
    auto it = registry().find(registryKey(name_));
    // Only an entry that points to this object is erased, so another session's registration under
    // the key would stay.
    if (it != registry().end() && it.value() == this) registry().erase(it);
    ++registryGeneration;
}

QString TOCIDatabase::DatabaseName() const
{
    std::lock_guard lock(registryMutex());
    return name_;
}

void TOCIDatabase::SetDatabaseName(const QString& name)
{
    if (Connected())
        RaiseError(
            EDatabaseError(QStringLiteral("接続中のデータベース %1 の名前は変更できません。").arg(name_)));
    std::unique_lock lock(registryMutex());
    // A change of case only, such as "main" to "Main", keeps the key. Without this branch the
    // session would find its own entry below and report the name as taken.
    if (registryKey(name) == registryKey(name_)) {
        name_ = name;
        ++registryGeneration;
        return;
    }
    if (name.isEmpty() || registry().contains(registryKey(name))) {
        // Unlocked before raising because an OnError handler may call DatabaseName(), which takes
        // this same non-recursive mutex.
        lock.unlock();
        RaiseError(EDatabaseError(QStringLiteral("データベース名 %1 は既に使われています。").arg(name)));
    }
    registry().remove(registryKey(name_));
    name_ = name;
    registry().insert(registryKey(name_), this);
    ++registryGeneration;
}

TOCIDatabase* TOCIDatabase::FindDatabase(const QString& name)
{
    std::lock_guard lock(registryMutex());
    return registry().value(registryKey(name), nullptr);
}

uint64_t TOCIDatabase::RegistryGeneration()
{
    return registryGeneration.load();
}

// The client stays loaded over Close and reopen, so a change of OracleHome after the first load
// has no effect. A failed load leaves client_ null, and the next call tries again.
void TOCIDatabase::LoadClient()
{
    auto lock = Lock();
    if (client_) return;
    QString error;
    client_ = OciClient::load(OracleHome, &error);
    if (!client_) RaiseError(EDatabaseError(error));
}

QString TOCIDatabase::TnsNamesPath() const
{
    if (!TnsName.isEmpty()) return TnsName;
    if (!client_ || client_->isEmbedded()) return tnsNamesPathOf(OracleHome, InstantClient);
    return tnsNamesPathOf(client_->clientHome(), InstantClient);
}

QString TOCIDatabase::ClientHome() const
{
    if (client_) return client_->clientHome();
    return OracleHome;
}

bool TOCIDatabase::ClientIsEmbedded() const
{
    return client_ && client_->isEmbedded();
}

// Needs a loaded client: client_ is dereferenced without a check, so callers come after LoadClient
// or test client_ first.
const OciFunctions& TOCIDatabase::Api() const
{
    return client_->fn();
}

OCIEnv* TOCIDatabase::Env() const
{
    return client_->env();
}

void TOCIDatabase::SetConnected(bool value)
{
    if (value)
        Open();
    else
        Close();
}

void TOCIDatabase::Open()
{
    {
        auto lock = Lock();
        // Leaves the whole method, so AfterConnect runs only when a session was really opened.
        if (connected_) return;
        LoadClient();
        connectSession();
        // Set only after the logon succeeded; if connectSession throws, the session still reads as
        // closed and Open can be called again.
        connected_ = true;
        dirty_ = false;
        serverTransaction_ = false;
        tm_.started_ = false;
        tm_.level_ = 0;
    }
    // Called with this method's lock released, so other threads can use the session while the
    // handler runs.
    if (AfterConnect) AfterConnect(this);
}

// The order matters: the server is attached and set in the service context before SessionBegin,
// and the session is set there only once it has begun. Any failure frees all handles, so a later
// Open starts from nothing.
void TOCIDatabase::connectSession()
{
    const OciFunctions& f = Api();
    OCIEnv* env = Env();
    auto alloc = [&](void** h, ub4 type) {
        if (f.HandleAlloc(env, h, type, 0, nullptr) != OCI_SUCCESS) {
            freeHandles();
            RaiseError(EDatabaseError(QStringLiteral("OCIハンドルを確保できません。")));
        }
    };
    alloc(reinterpret_cast<void**>(&err_), OCI_HTYPE_ERROR);
    alloc(reinterpret_cast<void**>(&breakErr_), OCI_HTYPE_ERROR);
    alloc(reinterpret_cast<void**>(&srv_), OCI_HTYPE_SERVER);
    alloc(reinterpret_cast<void**>(&svc_), OCI_HTYPE_SVCCTX);
    alloc(reinterpret_cast<void**>(&sess_), OCI_HTYPE_SESSION);
    try {
        // Text crosses to OCI as UTF-8 and the lengths passed are bytes, not characters.
        QByteArray server = ServerName.toUtf8();
        Check(f.ServerAttach(srv_, err_, reinterpret_cast<const OraText*>(server.constData()),
                             static_cast<sb4>(server.size()), OCI_DEFAULT),
              err_);
        Check(f.AttrSet(svc_, OCI_HTYPE_SVCCTX, srv_, 0, OCI_ATTR_SERVER, err_), err_);
        QByteArray user = UserName.toUtf8();
        QByteArray password = Password.toUtf8();
        Check(f.AttrSet(sess_, OCI_HTYPE_SESSION, user.data(), static_cast<ub4>(user.size()),
                        OCI_ATTR_USERNAME, err_),
              err_);
        Check(f.AttrSet(sess_, OCI_HTYPE_SESSION, password.data(), static_cast<ub4>(password.size()),
                        OCI_ATTR_PASSWORD, err_),
              err_);
        ub4 mode = AuthentMode == amSysDba    ? OCI_SYSDBA
                   : AuthentMode == amSysOper ? OCI_SYSOPER
                                              : OCI_DEFAULT;
        sword rc = f.SessionBegin(svc_, err_, sess_, OCI_CRED_RDBMS, mode);
        if (rc != OCI_SUCCESS && rc != OCI_SUCCESS_WITH_INFO) {
            // The error is read before the detach overwrites it.
            try {
                Check(rc, err_);
            } catch (...) {
                f.ServerDetach(srv_, err_, OCI_DEFAULT);
                throw;
            }
        }
        Check(f.AttrSet(svc_, OCI_HTYPE_SVCCTX, sess_, 0, OCI_ATTR_SESSION, err_), err_);
    } catch (...) {
        // Check has already copied the messages out of err_ into the exception, so the handle can
        // be freed here.
        freeHandles();
        throw;
    }
}

// Can run on a partly built set of handles and more than once: null ones are skipped and all are
// nulled at the end. The client itself stays loaded, as its function table is still needed.
void TOCIDatabase::freeHandles()
{
    if (!client_) return;
    const OciFunctions& f = Api();
    if (sess_) f.HandleFree(sess_, OCI_HTYPE_SESSION);
    if (svc_) f.HandleFree(svc_, OCI_HTYPE_SVCCTX);
    if (srv_) f.HandleFree(srv_, OCI_HTYPE_SERVER);
    if (breakErr_) f.HandleFree(breakErr_, OCI_HTYPE_ERROR);
    for (OCIError* spare : std::exchange(spareErrors_, {}))
        f.HandleFree(spare, OCI_HTYPE_ERROR);
    if (err_) f.HandleFree(err_, OCI_HTYPE_ERROR);
    sess_ = nullptr;
    svc_ = nullptr;
    srv_ = nullptr;
    breakErr_ = nullptr;
    err_ = nullptr;
}

void TOCIDatabase::Close()
{
    {
        auto lock = Lock();
        // Done before the connected check and the logoff, since parked statements must be freed
        // while the session's handles exist.
        ReleaseRetired();
        if (!connected_) return;
        // Each data set leaves the attached set as it is told, so that none freed
        // after this logoff is reached again; one taken away by another's close
        // handler is no longer in the set when its turn would come.
        for (;;) {
            TOCIDataSet* ds = nullptr;
            {
                std::lock_guard al(attachedMutex_);
                if (attached_.empty()) break;
                ds = *attached_.begin();
                attached_.erase(attached_.begin());
            }
            // Called with attachedMutex_ released, so that a data set may detach itself from here
            // without blocking on it.
            ds->DatabaseDisconnecting(this);
        }
        const OciFunctions& f = Api();
        // The return codes of both calls are not looked at, so the handles and flags are cleared
        // even when the server no longer answers.
        f.SessionEnd(svc_, err_, sess_, OCI_DEFAULT);
        f.ServerDetach(srv_, err_, OCI_DEFAULT);
        freeHandles();
        connected_ = false;
        dirty_ = false;
        serverTransaction_ = false;
        tm_.started_ = false;
        tm_.level_ = 0;
    }
    if (AfterDisconnect) AfterDisconnect(this);
}

void TOCIDatabase::Break()
{
    // No lock: the session's lock is held by the call being cancelled.
    OCISvcCtx* svc = svc_;
    // Has its own error handle because err_ may be in use by the call being cancelled.
    OCIError* err = breakErr_;
    if (client_ && svc && err) Api().Break(svc, err);
}

// Only one case is parked: a worker exists, the statement last ran on it, the caller is another
// thread, and it is not a SELECT. An INSERT run by the worker and released by the GUI thread is
// parked; the same INSERT released on the worker is freed at once.
bool TOCIDatabase::FreesStatementHere(const zelvar::oci::Statement& statement)
{
    const std::thread::id worker = workerThread_.load(std::memory_order_acquire);
    // A query's cursor may still be open on the server, holding what it reads: it closes
    // now, so that nothing the session does next waits on it.
    return worker == std::thread::id() || statement.ranOn() != worker ||
           std::this_thread::get_id() == worker || statement.type() == OCI_STMT_SELECT;
}

void TOCIDatabase::ReleaseStatement(std::unique_ptr<zelvar::oci::Statement> statement)
{
    if (!statement) return;
    auto lock = Lock();
    if (FreesStatementHere(*statement)) return; // freed here, as it goes
    // A session whose worker sees no further call keeps only a few.
    if (retired_.size() >= kRetiredLimit) retired_.erase(retired_.begin());
    // With 32 already parked, the oldest was freed just above on the calling thread, so the list
    // never grows past the limit.
    retired_.push_back(std::move(statement));
}

// The handle leaves the spare list, so the caller owns it until it goes back through
// ReturnErrorHandle.
OCIError* TOCIDatabase::TakeErrorHandle()
{
    auto lock = Lock();
    if (!spareErrors_.empty()) {
        OCIError* err = spareErrors_.back();
        spareErrors_.pop_back();
        return err;
    }
    OCIError* err = nullptr;
    if (Api().HandleAlloc(Env(), reinterpret_cast<void**>(&err), OCI_HTYPE_ERROR, 0, nullptr) != OCI_SUCCESS)
        return nullptr;
    return err;
}

void TOCIDatabase::ReturnErrorHandle(OCIError* err)
{
    if (!err) return;
    auto lock = Lock();
    // Kept only while the session is up: its close frees the kept ones.
    if (connected_ && spareErrors_.size() < kSpareErrors)
        spareErrors_.push_back(err);
    else
        Api().HandleFree(err, OCI_HTYPE_ERROR);
}

void TOCIDatabase::ReleaseRetired()
{
    // Under the session's lock, so that no logoff frees the session's handles meanwhile.
    auto lock = Lock();
    std::vector<std::unique_ptr<zelvar::oci::Statement>> retired;
    // Swapped out first, so retired_ is already empty should freeing a statement lead back to this
    // session.
    retired.swap(retired_);
    retired.clear();
}

// Takes only workerMutex_, so fetching the worker does not wait for a statement running under the
// session's lock.
zelvar::oci::SessionWorker& TOCIDatabase::Worker()
{
    std::lock_guard lock(workerMutex_);
    if (!worker_) {
        worker_ = std::make_unique<SessionWorker>();
        workerThread_.store(worker_->threadId(), std::memory_order_release);
    }
    return *worker_;
}

QString TOCIDatabase::ServerVersionText()
{
    auto lock = Lock();
    if (!connected_) return {};
    // Zero-filled and passed one byte short, so the text always ends in a zero. A closed session
    // gives an empty string rather than an error.
    char buf[512] = {};
    Check(Api().ServerVersion(svc_, err_, reinterpret_cast<OraText*>(buf), sizeof buf - 1, OCI_HTYPE_SVCCTX),
          err_);
    return QString::fromUtf8(buf);
}

void TOCIDatabase::ExecSQL(const QString& sql)
{
    auto lock = Lock();
    if (!connected_) RaiseError(EDatabaseError(QStringLiteral("データベースに接続されていません。")));
    const OciFunctions& f = Api();
    OCIStmt* stmt = nullptr;
    if (f.HandleAlloc(Env(), reinterpret_cast<void**>(&stmt), OCI_HTYPE_STMT, 0, nullptr) != OCI_SUCCESS)
        RaiseError(EDatabaseError(QStringLiteral("OCIハンドルを確保できません。")));
    // Frees the statement handle on every way out, including the exceptions Check throws.
    struct Free {
        const OciFunctions& f;
        OCIStmt* s;
        ~Free() { f.HandleFree(s, OCI_HTYPE_STMT); }
    } guard{f, stmt};
    QByteArray text = sql.toUtf8();
    Check(f.StmtPrepare(stmt, err_, reinterpret_cast<const OraText*>(text.constData()),
                        static_cast<ub4>(text.size()), OCI_NTV_SYNTAX, OCI_DEFAULT),
          err_, stmt);
    ub2 type = 0;
    f.AttrGet(stmt, OCI_HTYPE_STMT, &type, nullptr, OCI_ATTR_STMT_TYPE, err_);
    // The iteration count must be 0 for a SELECT, which is then executed without fetching, and at
    // least 1 for other statements, or they would do nothing.
    Check(f.StmtExecute(svc_, stmt, err_, type == OCI_STMT_SELECT ? 0 : 1, 0, nullptr, nullptr, OCI_DEFAULT),
          err_, stmt);
    // Reached only after success, so a failed statement leaves dirty_ as it was.
    NoteStatementType(type);
}

// OCI_NO_DATA passes as success, so a caller that must notice the end of rows has to test the
// return code itself.
void TOCIDatabase::Check(sword rc, OCIError* err, OCIStmt* stmt)
{
    if (rc == OCI_SUCCESS || rc == OCI_SUCCESS_WITH_INFO || rc == OCI_NO_DATA) return;
    if (rc == OCI_INVALID_HANDLE || !err)
        RaiseError(EDatabaseError(QStringLiteral("OCIの呼び出しに失敗しました (無効なハンドル)。")));
    QList<TOCIErrorItem> items;
    const OciFunctions& f = Api();
    // One failure can carry several records, for example a PL/SQL error followed by its call
    // stack. The first gives the exception its code; all messages are joined with line feeds.
    for (ub4 record = 1; record <= 8; ++record) {
        sb4 code = 0;
        char buf[3072] = {};
        if (f.ErrorGet(err, record, nullptr, &code, reinterpret_cast<OraText*>(buf), sizeof buf - 1,
                       OCI_HTYPE_ERROR) != OCI_SUCCESS)
            break;
        QString text = QString::fromUtf8(buf);
        while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
            text.chop(1);
        items.append({code, text});
    }
    if (items.isEmpty()) items.append({0, QStringLiteral("OCIの呼び出しに失敗しました (%1)。").arg(rc)});
    // Stays -1 when no statement was given or the offset cannot be read.
    int pos = -1;
    if (stmt) {
        ub2 offset = 0;
        if (f.AttrGet(stmt, OCI_HTYPE_STMT, &offset, nullptr, OCI_ATTR_PARSE_ERROR_OFFSET, err) ==
            OCI_SUCCESS)
            pos = offset;
    }
    // After a cancelled call OCI needs a reset before the connection can be used again. It comes
    // after the records are read because it uses the same error handle.
    if (items.first().ErrorCode == kUserCancel && f.Reset && svc_) f.Reset(svc_, err);
    QStringList texts;
    for (const auto& item : items)
        texts << item.Message;
    RaiseNative(EOCINativeError(items.first().ErrorCode, texts.join(QLatin1Char('\n')), pos, items));
}

void TOCIDatabase::RaiseError(const EDatabaseError& error)
{
    if (OnError) OnError(this, error);
    throw error;
}

// Separate from RaiseError because throw copies the static type: thrown there, the error would be
// cut down to EDatabaseError, and handlers for EOCINativeError, such as the one in finish, would
// miss it.
void TOCIDatabase::RaiseNative(const EOCINativeError& error)
{
    if (OnError) OnError(this, error);
    throw error;
}

// The set ignores a second attach of the same data set, and detaching one that is absent does
// nothing.
void TOCIDatabase::AttachDataSet(TOCIDataSet* ds)
{
    std::lock_guard lock(attachedMutex_);
    attached_.insert(ds);
}

void TOCIDatabase::DetachDataSet(TOCIDataSet* ds)
{
    std::lock_guard lock(attachedMutex_);
    attached_.erase(ds);
}

// Keeps the local guess InTransaction falls back on. A PL/SQL block counts as changing because its
// contents are not examined; types not listed, such as SELECT, leave the flag alone.
void TOCIDatabase::NoteStatementType(int statementType)
{
    switch (statementType) {
    case OCI_STMT_UPDATE:
    case OCI_STMT_DELETE:
    case OCI_STMT_INSERT:
    case OCI_STMT_BEGIN:
    case OCI_STMT_DECLARE:
    case OCI_STMT_MERGE:
        dirty_ = true;
        break;
    case 5: // CREATE, DROP and ALTER end the transaction
    case 6:
    case 7:
    case 17: // ROLLBACK
    case 21: // COMMIT
        dirty_ = false;
        break;
    default:
        break;
    }
}

bool TOCIDatabase::serverSaysInTransaction(bool* known) const
{
    *known = false;
    // The mutex is recursive, so the thread that already holds the session gets through and asks
    // the server; only other threads take the branch below.
    std::unique_lock lock(mutex_, std::try_to_lock);
    if (!lock.owns_lock()) {
        // Another thread runs a call: its outcome is not known yet, what was known stays.
        *known = true;
        return serverTransaction_ || dirty_;
    }
    // Returning with known still false sends InTransaction to dirty_, as does a failed attribute
    // read.
    if (!connected_ || !sess_) return false;
    int value = 0;
    ub4 size = sizeof value;
    if (Api().AttrGet(sess_, OCI_HTYPE_SESSION, &value, &size, OCI_ATTR_TRANSACTION_IN_PROGRESS, err_) !=
        OCI_SUCCESS)
        return false;
    *known = true;
    // Published for callers that later find the session busy.
    serverTransaction_ = value != 0;
    return value != 0;
}
