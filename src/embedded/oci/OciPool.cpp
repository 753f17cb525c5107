// Session pools and OCISessionGet/OCISessionRelease. A pool keeps the engine sessions of
// one user on one database; OCISessionGet hands one out behind a new service context
// (with server and session handles of its own) and OCISessionRelease takes it back,
// rolled back, for the next caller. Without a pool the two calls log on and off.

#include "embedded/oci/OciClient.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <map>

using namespace zelvar::embedded;

// Keeps database sessions open between callers and lends them out through OCI calls. A pool is
// created, registered under a generated name and then found by that name when a session is asked
// for; its handle's mutex guards the idle list and the counters, and its condition variable wakes
// callers that wait for room. The open count covers idle sessions, lent ones and logons still
// under way, so it is raised before a logon and lowered when a session ends. The name registry has
// a mutex of its own, which may be taken while a pool's mutex is held but not the other way round.
typedef struct OCISPool OCISPool;
typedef struct OCIAuthInfo OCIAuthInfo;

namespace {

// Bits of the mode arguments. Equal values do not clash, because each prefix belongs to the mode
// of a different call: 0x0001 means reinitialize to the create call but force to the destroy call.
enum : ub4 {
    OCI_SPC_REINITIALIZE = 0x0001,
    OCI_SPC_HOMOGENEOUS = 0x0002,
    OCI_SESSGET_SPOOL = 0x0001,
    OCI_SESSGET_SYSDBA = 0x0100,
    OCI_SESSRLS_DROPSESS = 0x0001,
    OCI_SPD_FORCE = 0x0001,
};

// Values of a pool's get mode. They exclude one another and are compared as whole numbers, not
// tested as bits.
enum : ub1 {
    OCI_SPOOL_ATTRVAL_WAIT = 0,
    OCI_SPOOL_ATTRVAL_NOWAIT = 1,
    OCI_SPOOL_ATTRVAL_FORCEGET = 2,
    OCI_SPOOL_ATTRVAL_TIMEDWAIT = 3,
};

// Copies exactly len bytes, so the text needs no NUL at its end; a null pointer gives an empty
// string whatever len says.
std::string ociPoolTextArg(const OraText* p, ub4 len)
{
    return p ? std::string(reinterpret_cast<const char*>(p), len) : std::string();
}

// Pools by the name OCISessionGet is given.
std::mutex& poolsMutex()
{
    static std::mutex m;
    return m;
}
// The map does not own the handles it points to, so an entry has to go before its handle does.
// Callers hold poolsMutex() around every use of the map.
std::map<std::string, SpoolHandle*>& pools()
{
    static std::map<std::string, SpoolHandle*> m;
    return m;
}

SpoolHandle* poolNamed(const std::string& name)
{
    std::lock_guard lock(poolsMutex());
    auto it = pools().find(name);
    return it == pools().end() ? nullptr : it->second;
}

// Accepts a null pointer and swallows every exception, since it runs in a destructor and in the
// middle of loops whose counter updates must still happen after a failed logoff.
void endQuietly(const std::shared_ptr<Session>& s)
{
    try {
        if (s) s->end();
    } catch (...) {
    }
}

// Compares without regard to ASCII case, so "scott" finds a session of "SCOTT". The casts matter:
// std::toupper is undefined for negative char values.
bool sameUser(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) ==
                      std::toupper(static_cast<unsigned char>(y));
           });
}

// A session of the pool for one caller: an idle one of the user, else new ones while the pool may
// grow (as many as its increment asks, up to its maximum: the others wait idle), else as the get
// mode says. The pool's mutex is held.
std::shared_ptr<Session> takeSession(SpoolHandle& p, std::unique_lock<std::mutex>& lock,
                                     const std::string& user, const std::string& password)
{
    // Fixed once before the loop, so that being woken without getting a session does not extend
    // the total wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(p.waitTimeout);
    for (;;) {
        // Checked again on each turn, because the pool may be destroyed while this caller sleeps
        // in a wait below.
        if (!p.created) throw CallError(24416, "ORA-24416: Invalid session Poolname was specified.");
        // Searches from the back, where released sessions are added, so the one used last is lent
        // first. With an empty list the loop body never runs.
        for (size_t k = p.idle.size(); k-- > 0;) {
            if (!sameUser(p.idle[k]->userName(), user)) continue;
            std::shared_ptr<Session> s = p.idle[k];
            p.idle.erase(p.idle.begin() + static_cast<std::ptrdiff_t>(k));
            ++p.busy;
            return s;
        }
        // Reached only when no idle session belongs to this user. With open and max both 4, ending
        // the front session, the one idle longest, leaves open at 3, and the next branch logs on
        // one new session.
        if (p.open >= p.max && !p.idle.empty() && p.getMode != OCI_SPOOL_ATTRVAL_FORCEGET) {
            // a full pool of another user's sessions: one of them makes room
            endQuietly(p.idle.front());
            p.idle.erase(p.idle.begin());
            --p.open;
        }
        if (p.open < p.max || p.getMode == OCI_SPOOL_ATTRVAL_FORCEGET) {
            // counted before the logons so that parallel callers keep to the maximum
            const ub4 count = p.open < p.max ? std::max<ub4>(1, std::min(p.incr, p.max - p.open)) : 1;
            p.open += count;
            // Logons run without the mutex, so that other callers can take and return sessions
            // meanwhile.
            lock.unlock();
            std::vector<std::shared_ptr<Session>> made;
            try {
                for (ub4 k = 0; k < count; ++k)
                    made.push_back(p.db->logon(user, password, 0));
            } catch (...) {
                // Only a failure of the first logon reaches the caller, after the whole
                // reservation is given back and a waiter is told of the room. A later failure is
                // dropped, as there is already a session to hand out.
                if (made.empty()) {
                    lock.lock();
                    p.open -= count;
                    p.freed.notify_one();
                    throw;
                }
            }
            lock.lock();
            // Gives back the reserved places that got no session: with count 3 and two logons
            // made, open drops by 1.
            p.open -= count - static_cast<ub4>(made.size());
            std::shared_ptr<Session> s = made.front();
            for (size_t k = 1; k < made.size(); ++k)
                p.idle.push_back(made[k]);
            if (made.size() > 1) p.freed.notify_all();
            ++p.busy;
            return s;
        }
        if (p.getMode == OCI_SPOOL_ATTRVAL_NOWAIT)
            throw CallError(24418, "ORA-24418: Cannot open further sessions.");
        if (p.getMode == OCI_SPOOL_ATTRVAL_TIMEDWAIT) {
            // A timeout alone is no failure: if a session became idle or room appeared at the same
            // moment, the loop tries once more.
            if (p.freed.wait_until(lock, deadline) == std::cv_status::timeout && p.idle.empty() &&
                p.open >= p.max)
                throw CallError(24457, "ORA-24457: OCISessionGet() could not find a free session in the "
                                       "specified timeout period");
        } else {
            // Waits without a limit; the loop checks every condition again, so a spurious wakeup
            // does no harm.
            p.freed.wait(lock);
        }
    }
}

} // namespace

SpoolHandle::~SpoolHandle()
{
    {
        std::lock_guard lock(poolsMutex());
        auto it = pools().find(name);
        // The entry is removed only if it is this handle's own; a pool never created, or already
        // destroyed, has none.
        if (it != pools().end() && it->second == this) pools().erase(it);
    }
    for (auto& s : idle)
        endQuietly(s);
}

extern "C" {

ZELVAR_OCI_EXPORT sword OCISessionPoolCreate(OCIEnv* envhp, OCIError* errhp, OCISPool* spoolhp,
                                             OraText** poolName, ub4* poolNameLen, const OraText* connStr,
                                             ub4 connStrLen, ub4 sessMin, ub4 sessMax, ub4 sessIncr,
                                             OraText* userid, ub4 useridLen, OraText* password,
                                             ub4 passwordLen, ub4 mode)
{
    auto* env = findAs<EnvHandle>(envhp, OCI_HTYPE_ENV);
    auto* p = findAs<SpoolHandle>(spoolhp, OCI_HTYPE_SPOOL);
    ErrorHandle* eh = errorOf(errhp);
    if (!env || !p || !eh) return OCI_INVALID_HANDLE;
    return guarded(&eh->errors, [&]() -> sword {
        // Held through the logons below as well, so other calls on this pool wait until the create
        // has finished or failed.
        std::unique_lock lock(p->mutex);
        if (sessMax == 0 || sessMin > sessMax)
            throw CallError(24413, "ORA-24413: Invalid number of sessions specified");
        // The flag counts only for a pool that already exists; otherwise the call goes on as an
        // ordinary create.
        if (p->created && (mode & OCI_SPC_REINITIALIZE)) {
            // new limits for a pool in use: idle sessions beyond the maximum end now, busy ones
            // when they come back
            p->min = sessMin;
            p->max = sessMax;
            p->incr = sessIncr ? sessIncr : 1;
            // With open 10, 3 of them idle, and a new maximum of 6, the loop stops at open 7 with
            // no idle session left; the next release then ends its session and brings open to 6.
            while (p->open > p->max && !p->idle.empty()) {
                endQuietly(p->idle.back());
                p->idle.pop_back();
                --p->open;
            }
            p->freed.notify_all();
            // The caller gets a pointer into the handle's own string, not a copy: it must not free
            // it, and a later create on the same handle changes the name.
            if (poolName) *poolName = reinterpret_cast<OraText*>(p->name.data());
            if (poolNameLen) *poolNameLen = static_cast<ub4>(p->name.size());
            return OCI_SUCCESS;
        }
        if (p->created) throw CallError(24326, "ORA-24326: handle passed in is already initialized");
        const std::string server = ociPoolTextArg(connStr, connStrLen);
        p->db = openDatabase(server);
        if (!p->db)
            throw CallError(12154, "ORA-12154: TNS:\"" + server + "\" names no database of this server");
        p->user = ociPoolTextArg(userid, useridLen);
        p->password = ociPoolTextArg(password, passwordLen);
        if (!(mode & OCI_SPC_HOMOGENEOUS) && p->user.empty()) {
            if (auto* auth = findAs<SessionHandle>(p->auth, OCI_HTYPE_AUTHINFO)) {
                p->user = auth->user;
                p->password = auth->password;
            }
        }
        p->min = sessMin;
        p->max = sessMax;
        p->incr = sessIncr ? sessIncr : 1;
        // the first sessions open now: a wrong password fails here, as it does with OCI; a pool
        // given no user opens its sessions as OCISessionGet names them
        std::vector<std::shared_ptr<Session>> first;
        // At least one logon is made even for a minimum of 0, just to check the credentials; that
        // session is ended again below. The sessions stay in a local list until all logons
        // succeed, so a failure leaves the pool not created.
        for (ub4 k = 0; !p->user.empty() && k < std::max<ub4>(sessMin, 1); ++k)
            first.push_back(p->db->logon(p->user, p->password, 0));
        if (sessMin == 0 && !first.empty()) {
            endQuietly(first.back());
            first.clear();
        }
        p->idle = std::move(first);
        p->open = static_cast<ub4>(p->idle.size());
        p->busy = 0;
        // Atomic because creates on different handles hold different mutexes. A pool created again
        // after a destroy gets a new name.
        static std::atomic<unsigned> serial{0};
        p->name = "ZELVAR_SPOOL_" + std::to_string(++serial);
        p->created = true;
        {
            std::lock_guard plock(poolsMutex());
            pools()[p->name] = p;
        }
        if (poolName) *poolName = reinterpret_cast<OraText*>(p->name.data());
        if (poolNameLen) *poolNameLen = static_cast<ub4>(p->name.size());
        return OCI_SUCCESS;
    });
}

ZELVAR_OCI_EXPORT sword OCISessionPoolDestroy(OCISPool* spoolhp, OCIError* errhp, ub4 mode)
{
    auto* p = findAs<SpoolHandle>(spoolhp, OCI_HTYPE_SPOOL);
    ErrorHandle* eh = errorOf(errhp);
    if (!p || !eh) return OCI_INVALID_HANDLE;
    return guarded(&eh->errors, [&]() -> sword {
        std::vector<std::shared_ptr<Session>> idle;
        {
            std::lock_guard lock(p->mutex);
            if (!p->created) throw CallError(24416, "ORA-24416: Invalid session Poolname was specified.");
            if (p->busy > 0 && !(mode & OCI_SPD_FORCE))
                throw CallError(24422, "ORA-24422: error occurred while trying to destroy the Session Pool");
            // Takes the sessions out under the lock and ends them after it, so that slow logoffs
            // do not block other calls. After a forced destroy with open 5 and 3 idle, open stays
            // at 2 until the lent sessions come back and are ended.
            idle.swap(p->idle);
            p->open -= static_cast<ub4>(idle.size());
            p->created = false;
            // Wakes all waiting callers, who find the pool no longer created and fail with
            // ORA-24416.
            p->freed.notify_all();
        }
        {
            std::lock_guard plock(poolsMutex());
            pools().erase(p->name);
        }
        for (auto& s : idle)
            endQuietly(s);
        return OCI_SUCCESS;
    });
}

ZELVAR_OCI_EXPORT sword OCISessionGet(OCIEnv* envhp, OCIError* errhp, OCISvcCtx** svchp,
                                      OCIAuthInfo* authInfop, OraText* dbName, ub4 dbNameLen, const OraText*,
                                      ub4, OraText** retTagInfo, ub4* retTagInfoLen, boolean* found, ub4 mode)
{
    auto* env = findAs<EnvHandle>(envhp, OCI_HTYPE_ENV);
    ErrorHandle* eh = errorOf(errhp);
    if (!env || !eh || !svchp) return OCI_INVALID_HANDLE;
    auto* auth = authInfop ? findAs<SessionHandle>(authInfop, OCI_HTYPE_AUTHINFO) : nullptr;
    // A missing auth handle is allowed here, but one that is given and not recognised is an error.
    if (authInfop && !auth) return OCI_INVALID_HANDLE;
    // Declared outside the lambda so that the cleanup after a failure can reach whatever handles
    // were made.
    SvcHandle* svc = nullptr;
    ServerHandle* srv = nullptr;
    SessionHandle* ses = nullptr;
    sword rc = guarded(&eh->errors, [&]() -> sword {
        // Holds a pool name in pool mode and a connect string otherwise.
        const std::string name = ociPoolTextArg(dbName, dbNameLen);
        std::shared_ptr<Session> session;
        std::shared_ptr<Database> db;
        SpoolHandle* pool = nullptr;
        std::string user;
        if (mode & OCI_SESSGET_SPOOL) {
            pool = poolNamed(name);
            if (!pool) throw CallError(24416, "ORA-24416: Invalid session Poolname was specified.");
            std::unique_lock lock(pool->mutex);
            user = auth && !auth->user.empty() ? auth->user : pool->user;
            // User and password come from the same source: an auth handle without a user has its
            // password ignored too.
            const std::string password = auth && !auth->user.empty() ? auth->password : pool->password;
            session = takeSession(*pool, lock, user, password);
            db = pool->db;
        } else {
            if (!auth) throw CallError(1017, "ORA-01017: invalid username/password; logon denied");
            db = openDatabase(name);
            if (!db)
                throw CallError(12154, "ORA-12154: TNS:\"" + name + "\" names no database of this server");
            user = auth->user;
            // The SYSDBA bit has an effect only on this path; logons for a pool always pass 0.
            session = db->logon(auth->user, auth->password, (mode & OCI_SESSGET_SYSDBA) ? 2 : 0);
        }
        svc = env->create<SvcHandle>(env);
        srv = env->create<ServerHandle>(env);
        ses = env->create<SessionHandle>(env);
        svc->fromSessionGet = true;
        svc->pool = pool;
        svc->server = srv;
        svc->session = ses;
        srv->db = db;
        // Left empty for a pool, since the name given was the pool's and not a connect string.
        srv->name = pool ? std::string() : name;
        ses->user = user;
        ses->db = db;
        ses->session = std::move(session);
        if (auth) {
            ses->module = auth->module;
            ses->action = auth->action;
            ses->clientInfo = auth->clientInfo;
            ses->clientIdentifier = auth->clientIdentifier;
            ses->driverName = auth->driverName;
            ses->edition = auth->edition;
            ses->connectionClass = auth->connectionClass;
        }
        // Runs without an auth handle too, with the new handle's own values, since a pooled
        // session may have served another caller before.
        ses->session->setAppInfo(ses->module, ses->action, ses->clientInfo, ses->clientIdentifier);
        return OCI_SUCCESS;
    });
    if (rc != OCI_SUCCESS) {
        for (Handle* h : {static_cast<Handle*>(ses), static_cast<Handle*>(srv), static_cast<Handle*>(svc)})
            if (h) env->release(h);
        *svchp = nullptr;
        return rc;
    }
    // Session tags are ignored, so the caller is told that no tagged session was found.
    if (found) *found = 0;
    if (retTagInfo) *retTagInfo = nullptr;
    if (retTagInfoLen) *retTagInfoLen = 0;
    *svchp = reinterpret_cast<OCISvcCtx*>(svc);
    return OCI_SUCCESS;
}

ZELVAR_OCI_EXPORT sword OCISessionRelease(OCISvcCtx* svchp, OCIError* errhp, OraText*, ub4, ub4 mode)
{
    auto* svc = findAs<SvcHandle>(svchp, OCI_HTYPE_SVCCTX);
    ErrorHandle* eh = errorOf(errhp);
    // Takes back only contexts made by OCISessionGet; the others are refused untouched.
    if (!svc || !eh || !svc->fromSessionGet) return OCI_INVALID_HANDLE;
    EnvHandle* env = svc->env;
    auto* ses = findAs<SessionHandle>(svc->session, OCI_HTYPE_SESSION);
    std::shared_ptr<Session> session = ses ? ses->session : nullptr;
    // The handle gives up its reference, so releasing it below cannot affect a session that went
    // back to the pool.
    if (ses) ses->session.reset();
    auto* pool = findAs<SpoolHandle>(svc->pool, OCI_HTYPE_SPOOL);
    bool kept = false;
    if (pool && session) {
        bool reusable = !(mode & OCI_SESSRLS_DROPSESS);
        // Done before the pool's mutex is taken, so a long rollback holds up nobody. If it fails,
        // the session is dropped instead of being lent again.
        if (reusable) {
            try {
                session->clearInterrupt();
                session->rollback(); // the next caller starts without this one's changes
            } catch (...) {
                reusable = false;
            }
        }
        std::lock_guard lock(pool->mutex);
        if (pool->busy > 0) --pool->busy;
        // A session beyond a lowered maximum, or one whose pool was destroyed, is not kept; its
        // place is given up instead.
        if (reusable && pool->created && pool->open <= pool->max) {
            pool->idle.push_back(session);
            kept = true;
        } else if (pool->open > 0) {
            --pool->open;
        }
        pool->freed.notify_one();
    }
    // Also the path of sessions that never had a pool: for them release means logoff.
    if (!kept) endQuietly(session);
    if (ses) env->release(ses);
    if (Handle* srv = findHandle(svc->server, OCI_HTYPE_SERVER)) env->release(srv);
    // Released last, because the session and server handles are looked up through it.
    env->release(svc);
    return OCI_SUCCESS;
}

} // extern "C"
