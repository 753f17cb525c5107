// The smaller client entry points: thread keys, NLS facts, datetime descriptors
// and their arrays, local transactions, server release, implicit results, bind
// information, LOB chunk size and password change.

#include "embedded/oci/OciClient.h"

#include <algorithm>
#include <cstring>
#include <pthread.h>

using namespace zelvar::embedded;

// Serves OCI C entry points that mostly check handles, read or write handle fields, or forward to
// another call. Opaque pointers are looked up through findHandle, findAs or errorOf before their
// fields are used, and a failed lookup gives OCI_INVALID_HANDLE. A thread key is different: it is
// a plain heap object around a pthread key, so it is usable only between OCIThreadKeyInit and
// OCIThreadKeyDestroy. Descriptor arrays share a mutex-protected table that is filled on
// allocation and consulted on release, because the release call receives no count. Work that may
// throw, such as the password change, runs inside guarded.
struct OCIThreadKey {
    pthread_key_t key;
};

namespace {

bool isDateTimeType(ub4 type)
{
    return type == OCI_DTYPE_TIMESTAMP || type == OCI_DTYPE_TIMESTAMP_TZ || type == OCI_DTYPE_TIMESTAMP_LTZ;
}

// The lookup itself does not filter by type, so the type test must come before the cast. Any other
// kind of handle gives null, which the callers report as OCI_INVALID_HANDLE.
DateTimeHandle* dateTimeOf(const void* p)
{
    Handle* h = findHandle(p, 0);
    return h && isDateTimeType(h->type) ? static_cast<DateTimeHandle*>(h) : nullptr;
}

// The length decides where the text ends, so the caller needs no terminator. A null pointer
// becomes an empty string, which OCIPasswordChange takes as "no user name given".
std::string textArg(const OraText* p, ub4 len)
{
    return p ? std::string(reinterpret_cast<const char*>(p), len) : std::string();
}

// The arrays OCIArrayDescriptorAlloc handed out, by their first element.
std::mutex& arraysMutex()
{
    static std::mutex m;
    return m;
}
// Maps the first descriptor of an array to the array's element count. Hold arraysMutex around any
// access, since allocation and release may come from different threads.
std::unordered_map<void*, ub4>& descriptorArrays()
{
    static std::unordered_map<void*, ub4> arrays;
    return arrays;
}

} // namespace

extern "C" {

// ---- threads and NLS ----------------------------------------------------------------------
void OCIThreadProcessInit(void) {}

sword OCIThreadInit(void* hndl, OCIError*)
{
    return findHandle(hndl, 0) ? OCI_SUCCESS : OCI_INVALID_HANDLE;
}

sword OCIThreadTerm(void* hndl, OCIError*)
{
    return findHandle(hndl, 0) ? OCI_SUCCESS : OCI_INVALID_HANDLE;
}

// The key slot is shared by all threads, while the value behind it is separate for each thread.
// pthread calls destFn at thread exit for a value that is not null.
sword OCIThreadKeyInit(void* hndl, OCIError* err, OCIThreadKey** key, OCIThreadKeyDestFunc destFn)
{
    ErrorHandle* eh = errorOf(err);
    if (!findHandle(hndl, 0) || !eh || !key) return OCI_INVALID_HANDLE;
    // The unique_ptr frees the wrapper if pthread_key_create fails. The caller's pointer is
    // written only after success, so a failed call leaves it as it was.
    auto k = std::make_unique<OCIThreadKey>();
    if (pthread_key_create(&k->key, destFn) != 0)
        return fail(&eh->errors, 4030, "ORA-04030: out of process memory");
    *key = k.release();
    return OCI_SUCCESS;
}

// Nulling the caller's pointer makes a second call with the same variable succeed without doing
// anything. pthread_key_delete runs no destructors, so values that threads still hold are left to
// the caller.
sword OCIThreadKeyDestroy(void* hndl, OCIError* err, OCIThreadKey** key)
{
    if (!findHandle(hndl, 0) || !errorOf(err) || !key) return OCI_INVALID_HANDLE;
    if (*key) {
        pthread_key_delete((*key)->key);
        delete *key;
        *key = nullptr;
    }
    return OCI_SUCCESS;
}

// A thread that has not set a value yet reads null, and the call still succeeds.
sword OCIThreadKeyGet(void* hndl, OCIError* err, OCIThreadKey* key, void** pValue)
{
    if (!findHandle(hndl, 0) || !errorOf(err) || !key || !pValue) return OCI_INVALID_HANDLE;
    *pValue = pthread_getspecific(key->key);
    return OCI_SUCCESS;
}

sword OCIThreadKeySet(void* hndl, OCIError* err, OCIThreadKey* key, void* value)
{
    if (!findHandle(hndl, 0) || !errorOf(err) || !key) return OCI_INVALID_HANDLE;
    return pthread_setspecific(key->key, value) == 0 ? OCI_SUCCESS : OCI_ERROR;
}

// Unlike the thread calls, which accept any known handle, this one needs the environment handle,
// because the two charset ids are read from it.
sword OCINlsNumericInfoGet(void* envhp, OCIError* errhp, sb4* val, ub2 item)
{
    auto* env = findAs<EnvHandle>(envhp, OCI_HTYPE_ENV);
    ErrorHandle* eh = errorOf(errhp);
    if (!env || !eh || !val) return OCI_INVALID_HANDLE;
    switch (item) {
    case OCI_NLS_CHARSET_MAXBYTESZ:
        *val = 4; // UTF-8
        return OCI_SUCCESS;
    // Zero says that characters vary in width, which matches the answer of up to 4 bytes per
    // character above.
    case OCI_NLS_CHARSET_FIXEDWIDTH:
        *val = 0;
        return OCI_SUCCESS;
    case OCI_NLS_CHARSET_ID:
        *val = env->charset;
        return OCI_SUCCESS;
    case OCI_NLS_NCHARSET_ID:
        *val = env->ncharset;
        return OCI_SUCCESS;
    default:
        return fail(&eh->errors, 32, "ORA-00032: invalid NLS item");
    }
}

// ---- datetime descriptors -----------------------------------------------------------------
sword OCIDateTimeConstruct(void* hndl, OCIError* err, OCIDateTime* datetime, sb2 year, ub1 month, ub1 day,
                           ub1 hour, ub1 min, ub1 sec, ub4 fsec, OraText* timezone, size_t timezoneLength)
{
    DateTimeHandle* t = dateTimeOf(datetime);
    ErrorHandle* eh = errorOf(err);
    if (!findHandle(hndl, 0) || !eh || !t) return OCI_INVALID_HANDLE;
    static const int days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month is tested before the day because days[month - 1] is only a valid index for months
    // 1 to 12. The numeric fields other than the year are unsigned, so an upper bound is enough
    // for hour, minute, second and fraction. Nothing is stored until all checks pass, so a
    // rejected call leaves the descriptor unchanged.
    if (month < 1 || month > 12 || day < 1 || day > days[month - 1] || hour > 23 || min > 59 || sec > 59 ||
        fsec > 999999999 || year == 0 || year < -4712 || year > 9999)
        return fail(&eh->errors, 1891, "ORA-01891: Datetime/Interval internal error");
    t->year = year;
    t->month = month;
    t->day = day;
    t->hour = hour;
    t->minute = min;
    t->second = sec;
    t->fsec = fsec;
    // The descriptor's type decides about the zone: a plain TIMESTAMP drops the argument, and the
    // zoned types fall back to "+00:00" when none is passed. The zone text is stored as given.
    t->timeZone = t->type == OCI_DTYPE_TIMESTAMP ? std::string()
                  : timezone && timezoneLength
                      ? std::string(reinterpret_cast<const char*>(timezone), timezoneLength)
                      : std::string("+00:00");
    t->initialized = true;
    return OCI_SUCCESS;
}

sword OCIDateTimeGetDate(void* hndl, OCIError* err, const OCIDateTime* datetime, sb2* year, ub1* month,
                         ub1* day)
{
    DateTimeHandle* t = dateTimeOf(datetime);
    ErrorHandle* eh = errorOf(err);
    if (!findHandle(hndl, 0) || !eh || !t) return OCI_INVALID_HANDLE;
    // A descriptor that was allocated but never filled has no value to report, so it gives an
    // error. Output pointers may be null, and such parts are skipped.
    if (!t->initialized) return fail(&eh->errors, 1891, "ORA-01891: Datetime/Interval internal error");
    if (year) *year = static_cast<sb2>(t->year);
    if (month) *month = static_cast<ub1>(t->month);
    if (day) *day = static_cast<ub1>(t->day);
    return OCI_SUCCESS;
}

sword OCIDateTimeGetTime(void* hndl, OCIError* err, OCIDateTime* datetime, ub1* hour, ub1* min, ub1* sec,
                         ub4* fsec)
{
    DateTimeHandle* t = dateTimeOf(datetime);
    ErrorHandle* eh = errorOf(err);
    if (!findHandle(hndl, 0) || !eh || !t) return OCI_INVALID_HANDLE;
    if (!t->initialized) return fail(&eh->errors, 1891, "ORA-01891: Datetime/Interval internal error");
    if (hour) *hour = static_cast<ub1>(t->hour);
    if (min) *min = static_cast<ub1>(t->minute);
    if (sec) *sec = static_cast<ub1>(t->second);
    if (fsec) *fsec = t->fsec;
    return OCI_SUCCESS;
}

// Fills descpp[0] to descpp[arraySize - 1] with separately allocated descriptors, then records the
// count under the first one. The array must later be released with that same descriptor still in
// its first place, since it is the key.
sword OCIArrayDescriptorAlloc(const void* parenth, void** descpp, ub4 type, ub4 arraySize, size_t xtramemSz,
                              void** usrmempp)
{
    if (!descpp || arraySize == 0) return OCI_INVALID_HANDLE;
    for (ub4 k = 0; k < arraySize; ++k) {
        sword rc = OCIDescriptorAlloc(parenth, &descpp[k], type, xtramemSz, usrmempp);
        if (rc != OCI_SUCCESS) {
            // Undoes a partial allocation. If element 3 fails, the loop frees elements 2, 1 and 0,
            // so the caller gets either the whole array or nothing to free.
            while (k-- > 0)
                OCIDescriptorFree(descpp[k], type);
            return rc;
        }
    }
    std::lock_guard lock(arraysMutex());
    descriptorArrays()[descpp[0]] = arraySize;
    return OCI_SUCCESS;
}

sword OCIArrayDescriptorFree(void** descp, ub4 type)
{
    if (!descp) return OCI_INVALID_HANDLE;
    ub4 count = 0;
    {
        std::lock_guard lock(arraysMutex());
        auto it = descriptorArrays().find(descp[0]);
        if (it == descriptorArrays().end()) return OCI_INVALID_HANDLE;
        count = it->second;
        // The entry goes before the descriptors are freed. Once freed, the first address could be
        // handed out again and registered by another thread, and a later erase would then remove
        // the new entry.
        descriptorArrays().erase(it);
    }
    sword rc = OCI_SUCCESS;
    // One failing element does not stop the loop, so the rest are still freed. The failure only
    // shows in the return code.
    for (ub4 k = 0; k < count; ++k)
        if (OCIDescriptorFree(descp[k], type) != OCI_SUCCESS) rc = OCI_INVALID_HANDLE;
    return rc;
}

// ---- transactions, server, statements --------------------------------------------------------
sword OCITransStart(OCISvcCtx* svchp, OCIError* errhp, uword, ub4)
{
    // A local transaction starts with the first change anyway; the call checks the session.
    auto* svc = findAs<SvcHandle>(svchp, OCI_HTYPE_SVCCTX);
    ErrorHandle* eh = errorOf(errhp);
    if (!svc || !eh) return OCI_INVALID_HANDLE;
    return guarded(&eh->errors, [&]() -> sword {
        // Called only for its check; the returned session is not used. The flags and timeout
        // arguments are ignored.
        sessionOf(svc);
        return OCI_SUCCESS;
    });
}

sword OCIServerRelease2(void* hndlp, OCIError* errhp, OraText* bufp, ub4 bufsz, ub1 hndltype, ub4* version,
                        ub4)
{
    return OCIServerRelease(hndlp, errhp, bufp, bufsz, hndltype, version);
}

sword OCIStmtGetNextResult(OCIStmt* stmthp, OCIError* errhp, void** result, ub4* rtype, ub4)
{
    // The server returns no implicit results.
    if (!findAs<StmtHandle>(stmthp, OCI_HTYPE_STMT) || !errorOf(errhp)) return OCI_INVALID_HANDLE;
    // Both outputs are cleared so that a caller looping until OCI_NO_DATA is not left with a
    // pointer from an earlier call.
    if (result) *result = nullptr;
    if (rtype) *rtype = 0;
    return OCI_NO_DATA;
}

// Lists the placeholders of a prepared statement in pages. startloc counts from 1, and 0 is
// treated like 1, so startloc 3 begins at index 2. Any output array may be null. The name pointers
// refer to strings owned by the statement, so they hold only while its placeholder list stays
// unchanged.
sword OCIStmtGetBindInfo(OCIStmt* stmtp, OCIError* errhp, ub4 size, ub4 startloc, sb4* found, OraText* bvnp[],
                         ub1 bvnl[], OraText* invp[], ub1 inpl[], ub1 dupl[], OCIBind** hndl)
{
    auto* s = findAs<StmtHandle>(stmtp, OCI_HTYPE_STMT);
    ErrorHandle* eh = errorOf(errhp);
    if (!s || !eh || !found) return OCI_INVALID_HANDLE;
    std::lock_guard lock(s->mutex);
    if (s->sql.empty()) return fail(&eh->errors, 24337, "ORA-24337: statement handle not prepared");
    // every occurrence in SQL; each name once in a PL/SQL block
    const bool block = s->stmtType == 8 || s->stmtType == 9;
    const bool ddl = s->stmtType == 5 || s->stmtType == 6 || s->stmtType == 7;
    // Pointers into s->placeholders avoid copying and remain valid here because the statement's
    // mutex is held. For the placeholders a, b, a, plain SQL gives three entries with duplicate
    // flags 0, 0, 1, while a block gives two entries with flags 0, 0.
    std::vector<const std::string*> names;
    std::vector<bool> duplicate;
    if (!ddl) {
        for (const auto& n : s->placeholders) {
            bool seen = false;
            for (const std::string* earlier : names)
                seen = seen || *earlier == n;
            if (seen && block) continue;
            names.push_back(&n);
            duplicate.push_back(seen);
        }
    }
    if (names.empty()) {
        *found = 0;
        return OCI_NO_DATA;
    }
    const size_t total = names.size();
    const size_t first = startloc > 0 ? startloc - 1 : 0;
    size_t returned = 0;
    for (size_t k = first; k < total && returned < size; ++k, ++returned) {
        const std::string& name = *names[k];
        if (bvnp) bvnp[returned] = reinterpret_cast<OraText*>(const_cast<char*>(name.c_str()));
        // The length array has one-byte elements, so the reported length is capped at 255 while
        // the name pointer still leads to the full text.
        if (bvnl) bvnl[returned] = static_cast<ub1>(std::min<size_t>(name.size(), 255));
        static const char empty[] = "";
        if (invp) invp[returned] = reinterpret_cast<OraText*>(const_cast<char*>(empty));
        if (inpl) inpl[returned] = 0;
        if (dupl) dupl[returned] = duplicate[k] ? 1 : 0;
        // Binds are matched by name, so repeated occurrences of a placeholder report the same
        // bind. A placeholder with no bind of that name stays null.
        if (hndl) {
            hndl[returned] = nullptr;
            for (const auto& b : s->binds)
                if (b->name == name) hndl[returned] = reinterpret_cast<OCIBind*>(b.get());
        }
    }
    // negative when the arrays were too small for the rest
    *found = returned < size ? static_cast<sb4>(total) : -static_cast<sb4>(total);
    return OCI_SUCCESS;
}

sword OCILobGetChunkSize(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp, ub4* chunksizep)
{
    auto* svc = findAs<SvcHandle>(svchp, OCI_HTYPE_SVCCTX);
    auto* lob = findLob(locp);
    ErrorHandle* eh = errorOf(errhp);
    if (!svc || !eh || !lob || !chunksizep) return OCI_INVALID_HANDLE;
    // The size is a constant, but the locator must still be initialized, so an empty locator gives
    // the same error code as elsewhere in OCI.
    if (!lob->initialized) return fail(&eh->errors, 22275, "ORA-22275: invalid LOB locator specified");
    *chunksizep = 8132; // the usable part of an 8 KB block
    return OCI_SUCCESS;
}

// ---- password change -------------------------------------------------------------------------
sword OCIPasswordChange(OCISvcCtx* svchp, OCIError* errhp, const OraText* userName, ub4 usernmLen,
                        const OraText* opasswd, ub4 opasswdLen, const OraText* npasswd, ub4 npasswdLen,
                        ub4 mode)
{
    auto* svc = findAs<SvcHandle>(svchp, OCI_HTYPE_SVCCTX);
    ErrorHandle* eh = errorOf(errhp);
    if (!svc || !eh) return OCI_INVALID_HANDLE;
    return guarded(&eh->errors, [&]() -> sword {
        auto* srv = findAs<ServerHandle>(svc->server, OCI_HTYPE_SERVER);
        auto* ses = findAs<SessionHandle>(svc->session, OCI_HTYPE_SESSION);
        if (!srv || !srv->db) throw notConnected();
        // The user comes from the argument, then from the name set on the session handle, then
        // from the session already open.
        std::string user = textArg(userName, usernmLen);
        if (user.empty() && ses) user = ses->user;
        if (user.empty() && ses && ses->session) user = ses->session->userName();
        std::string oldPassword = textArg(opasswd, opasswdLen);
        std::string newPassword = textArg(npasswd, npasswdLen);
        // Overwrites the local password copies when the body ends, also when changePassword or
        // logon throws. It is declared after both strings, so it is destroyed before them and its
        // references are still valid.
        struct Wipe {
            std::string& a;
            std::string& b;
            ~Wipe()
            {
                std::fill(a.begin(), a.end(), '\0');
                std::fill(b.begin(), b.end(), '\0');
            }
        } wipe{oldPassword, newPassword};
        // The change comes first because the logon below uses the new password. If it throws, the
        // session handle keeps its user and session.
        srv->db->changePassword(user, oldPassword, newPassword);
        // With OCI_AUTH, or without a session yet, the call logs on with the new password.
        if (ses && ((mode & OCI_AUTH) || !ses->session)) {
            ses->user = user;
            ses->session = srv->db->logon(user, newPassword, 0);
            ses->db = srv->db;
        }
        return OCI_SUCCESS;
    });
}

} // extern "C"
