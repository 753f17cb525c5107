// A session and the logon that begins it; password changes.

#include "embedded/EngineInternal.h"
#include "embedded/dictionary/PasswordHash.h"
#include "embedded/dictionary/SecurityAdmin.h"

#include <algorithm>
#include <cstdlib>

namespace zelvar::embedded {

namespace {

// Turns a name and password into a live session and carries that session's calls to the engine.
// DatabaseImpl::logon fills a SessionCore step by step, enters it in the database's session table
// and hands it to a SessionImpl, which keeps it until destruction. Calls that do work lock the
// core's recursive mutex, many through beginCall, which also deals with killed sessions and stale
// breaks. Where the session table is needed too, sessionsMutex is taken second; keep that order,
// or two threads can deadlock. changePassword uses a core of its own that never enters the table.
class SessionImpl : public Session {
public:
    explicit SessionImpl(std::shared_ptr<SessionCore> core) : core_(std::move(core)) {}
    ~SessionImpl() override
    {
        std::lock_guard<std::recursive_mutex> lock(core_->mutex);
        // An exception leaving a destructor ends the process, so whatever the cleanup throws stops
        // here.
        try {
            if (core_->inTransaction()) sqlite3_exec(core_->db, "ROLLBACK", nullptr, nullptr, nullptr);
            std::lock_guard<std::mutex> guard(core_->database->sessionsMutex);
            core_->database->sessions.erase(core_->sid);
            sessionGone(*core_);
        } catch (...) {
        }
    }

    std::unique_ptr<Statement> prepare(const std::string& sql) override
    {
        // Takes the mutex without beginCall, so preparing neither tests the killed mark nor clears
        // a pending break.
        std::lock_guard<std::recursive_mutex> lock(core_->mutex);
        return prepareOn(*core_, sql);
    }
    void commit() override
    {
        auto lock = beginCall();
        // Counted only once the commit has returned; one that throws adds to neither statistic.
        core_->commit();
        core_->database->countCall(CallStat::UserCalls);
        core_->database->countCall(CallStat::Commits);
    }
    void rollback() override
    {
        auto lock = beginCall();
        core_->rollback();
        core_->database->countCall(CallStat::UserCalls);
        core_->database->countCall(CallStat::Rollbacks);
    }
    bool transactionInProgress() const override
    {
        std::lock_guard<std::recursive_mutex> lock(core_->mutex);
        return core_->inTransaction();
    }
    bool transactionLost() const override
    {
        std::lock_guard<std::recursive_mutex> lock(core_->mutex);
        return core_->transactionLost;
    }
    // Takes no lock on purpose of use: a running call holds the mutex, and a break that waited for
    // it would arrive after the call had finished.
    void interrupt() override { core_->interrupted = true; }
    void clearInterrupt() override { core_->interrupted = false; }
    std::string userName() const override { return core_->user; }

    std::string currentSchema() const override
    {
        std::lock_guard<std::recursive_mutex> lock(core_->mutex);
        return core_->schema;
    }
    void setCurrentSchema(const std::string& schema) override
    {
        // the name as an identifier: upper case unless quoted
        std::string quoted = schema;
        // The name goes into the statement text below as a quoted identifier, with inner quotes
        // doubled: hr becomes "HR", and a"b becomes "A""B". A name that already starts with a
        // quote passes unchanged.
        if (quoted.size() < 2 || quoted.front() != '"') {
            quoted = upperAscii(quoted);
            std::string q = "\"";
            for (char c : quoted)
                q += c == '"' ? std::string("\"\"") : std::string(1, c);
            quoted = q + "\"";
        }
        auto lock = beginCall();
        // The statement sets the schema in the core; the code after it copies the result to the
        // session table and the shared registry, so that other sessions see it.
        runOn(*core_, "ALTER SESSION SET CURRENT_SCHEMA = " + quoted);
        std::lock_guard<std::mutex> guard(core_->database->sessionsMutex);
        auto it = core_->database->sessions.find(core_->sid);
        if (it == core_->database->sessions.end()) return;
        it->second.schema = core_->schema;
        if (core_->database->registry) core_->database->registry->publishInfo(core_->sid, it->second);
    }
    void setAppInfo(const std::string& module, const std::string& action, const std::string& clientInfo,
                    const std::string& clientIdentifier) override
    {
        std::lock_guard<std::recursive_mutex> lock(core_->mutex);
        core_->module = module;
        core_->action = action;
        core_->clientInfo = clientInfo;
        core_->clientIdentifier = clientIdentifier;
        std::lock_guard<std::mutex> guard(core_->database->sessionsMutex);
        auto it = core_->database->sessions.find(core_->sid);
        // After end() the entry is gone: the core keeps the new values but nothing is published.
        if (it == core_->database->sessions.end()) return;
        it->second.module = module;
        it->second.action = action;
        it->second.clientInfo = clientInfo;
        it->second.clientIdentifier = clientIdentifier;
        if (core_->database->registry) core_->database->registry->publishInfo(core_->sid, it->second);
    }
    void end() override
    {
        std::lock_guard<std::recursive_mutex> lock(core_->mutex);
        // Makes a second call harmless: the rollback and the removal from the table run once here.
        if (core_->ended) return;
        core_->ended = true;
        if (core_->inTransaction()) sqlite3_exec(core_->db, "ROLLBACK", nullptr, nullptr, nullptr);
        std::lock_guard<std::mutex> guard(core_->database->sessionsMutex);
        core_->database->sessions.erase(core_->sid);
        sessionGone(*core_);
    }

    std::string toText(const Value& v, uint16_t describeType) const override
    {
        const bool timestamp =
            describeType == dtTimestamp || describeType == dtTimestampTz || describeType == dtTimestampLtz;
        // Dates can arrive as text values, so the described column type decides whether to apply
        // the session's NLS format. Text that does not parse as a date falls through and is
        // returned by valueText.
        if (v.kind == Value::Text && (describeType == dtDate || timestamp)) {
            DateParts p;
            if (parseDateText(v.s, p)) {
                return formatDate(p,
                                  describeType == dtDate ? core_->nlsDateFormat : core_->nlsTimestampFormat);
            }
        }
        return valueText(v);
    }

    std::string lobRead(const LobRef& ref) override
    {
        auto lock = beginCall();
        return lobReadCore(*core_, ref);
    }

    void lobWrite(const LobRef& ref, uint64_t offset1, const std::string& data, bool isClob) override
    {
        auto lock = beginCall();
        lobWriteCore(*core_, ref, offset1, data, isClob);
    }

    void lobTrim(const LobRef& ref, uint64_t newLength, bool isClob) override
    {
        auto lock = beginCall();
        std::string cur = lobReadCore(*core_, ref);
        // Resize counts bytes, so a CLOB length goes through utf8Advance first: "aéb" cut to 2
        // characters keeps 3 bytes. Other LOBs are capped at their present size, since resize
        // would otherwise pad with zero bytes: 10 bytes trimmed to 20 stay 10.
        cur.resize(isClob ? utf8Advance(cur, 0, newLength) : std::min<size_t>(cur.size(), size_t(newLength)));
        lobStoreCore(*core_, ref, cur, isClob);
    }

private:
    // Serializes the call; a break that came while nothing ran does not cancel it.
    std::unique_lock<std::recursive_mutex> beginCall()
    {
        // The lock is returned to the caller, who must keep it in a named variable for the whole
        // call; a discarded result would unlock at once.
        std::unique_lock<std::recursive_mutex> lock(core_->mutex);
        if (core_->killed) {
            // A failing rollback is swallowed so that the caller gets the error from throwKilled
            // instead.
            try {
                core_->rollback();
            } catch (const OraError&) {
            }
            throwKilled(*core_);
        }
        // With a call still running on this core, the break is meant for that call and must stay
        // set.
        if (core_->running == 0) core_->interrupted = false;
        return lock;
    }

    std::shared_ptr<SessionCore> core_;
};

// A wrong password counts against the user (SecurityAdmin.cpp). The logon is refused either way:
// when the count cannot be written (the write lock held too long) it still fails as it should.
void countFailedLogon(SessionCore& core, const std::string& user)
{
    try {
        logonFailed(core, user);
    } catch (const OraError&) {
    }
}

// A user name as a logon gives it: quoted as written, else in upper case.
std::string logonUserName(const std::string& name)
{
    // scott gives SCOTT, "Scott" gives Scott. A bare pair of quotes gives an empty name, which
    // both callers refuse with ORA-01017.
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"') return name.substr(1, name.size() - 2);
    return upperAscii(name);
}

} // namespace

// Works without a logon, so a user whom logon refuses with ORA-28001 can still replace the expired
// password here.
void DatabaseImpl::changePassword(const std::string& userIn, const std::string& oldPassword,
                                  const std::string& newPassword)
{
    auto core = std::make_shared<SessionCore>();
    core->database = shared_from_this();
    core->db = openConnection(core.get());
    const std::string user = logonUserName(userIn);
    if (user.empty()) throw OraError(1017, "ORA-01017: invalid username/password; logon denied");
    if (newPassword.empty()) throw OraError(988, "ORA-00988: missing or invalid password(s)");
    auto rows = queryRows(*core, "SELECT PASSWORD_HASH, ACCOUNT_STATUS FROM \"SYS.USER$\" WHERE USERNAME=?1",
                          {Value::text(user)});
    if (rows.empty()) throw OraError(1017, "ORA-01017: invalid username/password; logon denied");
    if (!verifyPassword(oldPassword, rows[0].str(0))) {
        if (!readOnly) countFailedLogon(*core, user);
        throw OraError(1017, "ORA-01017: invalid username/password; logon denied");
    }
    // Tested after the password, so only someone who knows it learns that the account is locked. A
    // read-only database cannot record the logon, so the stored status is used as it is.
    if ((readOnly ? rows[0].str(1) : logonPassed(*core, user, rows[0].str(1))).find("LOCKED") !=
        std::string::npos)
        throw OraError(28000, "ORA-28000: the account is locked");
    core->beginWrite();
    // Only the exact status EXPIRED turns to OPEN, which lets the next logon past its expiry test;
    // other statuses are kept.
    execArgs(*core,
             "UPDATE \"SYS.USER$\" SET PASSWORD_HASH=?2, ACCOUNT_STATUS=CASE WHEN ACCOUNT_STATUS='EXPIRED' "
             "THEN 'OPEN' ELSE ACCOUNT_STATUS END WHERE USERNAME=?1",
             {Value::text(user), Value::text(makePasswordHash(newPassword))});
    core->commit();
}

std::unique_ptr<Session> DatabaseImpl::logon(const std::string& userIn, const std::string& password, int mode)
{
    auto core = std::make_shared<SessionCore>();
    core->database = shared_from_this();
    core->db = openConnection(core.get());
    const std::string user = logonUserName(userIn);
    if (user.empty()) throw OraError(1017, "ORA-01017: invalid username/password; logon denied");
    if (password.empty()) throw OraError(1005, "ORA-01005: null password given; logon denied");
    auto rows = queryRows(*core, "SELECT PASSWORD_HASH, ACCOUNT_STATUS FROM \"SYS.USER$\" WHERE USERNAME=?1",
                          {Value::text(user)});
    if (rows.empty()) throw OraError(1017, "ORA-01017: invalid username/password; logon denied");
    // An unknown user and a wrong password give the same error, so the message does not reveal
    // which names exist.
    if (!verifyPassword(password, rows[0].str(0))) {
        if (!readOnly) countFailedLogon(*core, user);
        throw OraError(1017, "ORA-01017: invalid username/password; logon denied");
    }
    // a timed lock may have ended, and the failures before this logon are forgotten
    std::string status = readOnly ? rows[0].str(1) : logonPassed(*core, user, rows[0].str(1));
    // LOCKED is tested before EXPIRED, so a status containing both words reports the lock.
    if (status.find("LOCKED") != std::string::npos) throw OraError(28000, "ORA-28000: the account is locked");
    if (status.find("EXPIRED") != std::string::npos)
        throw OraError(28001, "ORA-28001: the password has expired");
    // Must be set before the privilege check, which reads isDba and user from the core; a DBA
    // passes it without a query.
    core->isDba = userIsDba(*core, user);
    core->user = user;
    core->schema = user;
    // a logon takes CREATE SESSION, granted to the user or a role of his (CONNECT)
    if (!hasSystemPrivilege(*core, "CREATE SESSION"))
        throw OraError(1045, "ORA-01045: user " + user + " lacks CREATE SESSION privilege; logon denied");
    // Comes after the CREATE SESSION check, which therefore applies to the named user and not to
    // SYS or PUBLIC. With both bits set (mode 6), SYSDBA wins.
    if (mode & 0x2) { // SYSDBA
        if (!core->isDba) throw OraError(1031, "ORA-01031: insufficient privileges");
        core->user = core->schema = "SYS";
    } else if (mode & 0x4) { // SYSOPER
        if (!core->isDba) throw OraError(1031, "ORA-01031: insufficient privileges");
        core->user = core->schema = "PUBLIC";
    }
    const char* os = std::getenv("USER");
    {
        // Covers opening the registry, nextSid and the table together, so two logons at once
        // cannot open it twice or take the same SID.
        std::lock_guard<std::mutex> lock(sessionsMutex);
        SessionInfo info;
        info.user = core->user;
        info.schema = core->schema;
        info.osUser = os ? os : "user";
        info.logonTime = nowText();
        info.core = core;
        // SIDs come from the registry all processes on the file share, when there is one
        if (!registryTried && !immutable) registry = SessionRegistry::open(file, weak_from_this());
        registryTried = true;
        if (!registry) {
            core->sid = nextSid++;
            // Serials fall between 1 and 9973: SID 1 gives 38, SID 270 gives 9990 % 9973 + 1 = 18.
            core->serial = (core->sid * 37) % 9973 + 1;
        } else if (!registry->enter(*core, info))
            throw OraError(18, "ORA-00018: maximum number of sessions exceeded");
        // Copied from the core only now, because the SID and serial are not settled until one of
        // the branches above has run.
        info.sid = core->sid;
        info.serial = core->serial;
        sessions[core->sid] = info;
    }
    countCall(CallStat::Logons);
    return std::make_unique<SessionImpl>(core);
}

} // namespace zelvar::embedded
