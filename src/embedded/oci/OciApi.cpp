// The OCI C functions of the embedded server. Each one checks its handles against
// the registry, turns every exception into an error record on the error handle,
// and hands SQL work to the engine behind Engine.h.

#include "embedded/EngineInternal.h"
#include "embedded/oci/OciHandles.h"
#include "embedded/sql/SqlTokenizer.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <map>
#include <new>
#include <utility>

using namespace zelvar::embedded;

namespace {

// Runs f on the session of a service context, reporting errors on the error handle.
template <class F> sword onSession(const void* svchp, OCIError* errhp, F&& f)
{
    // Both handles are looked up before anything runs. Without an error handle there is nowhere to
    // record a failure, so either lookup failing is reported by the return code alone.
    auto* svc = findAs<SvcHandle>(svchp, OCI_HTYPE_SVCCTX);
    ErrorHandle* eh = errorOf(errhp);
    if (!svc || !eh) return OCI_INVALID_HANDLE;
    // sessionOf runs inside guarded as well, so a failure to reach the session ends up as an error
    // record just like a failure of f. OCI_SUCCESS is returned when f comes back without throwing.
    return guarded(&eh->errors, [&]() -> sword {
        f(*sessionOf(svc));
        return OCI_SUCCESS;
    });
}

// Lets the version calls take either a server handle or a service context. The context's server
// pointer goes through the registry again here, because that handle may have been freed since it
// was set. Other types, and a context with no live server, give null, which the callers turn into
// OCI_INVALID_HANDLE.
ServerHandle* serverOf(void* hndlp, ub4 type)
{
    if (type == OCI_HTYPE_SERVER) return findAs<ServerHandle>(hndlp, OCI_HTYPE_SERVER);
    if (type == OCI_HTYPE_SVCCTX) {
        auto* svc = findAs<SvcHandle>(hndlp, OCI_HTYPE_SVCCTX);
        return svc ? findAs<ServerHandle>(svc->server, OCI_HTYPE_SERVER) : nullptr;
    }
    return nullptr;
}

void copyText(const std::string& text, OraText* buf, ub4 size)
{
    if (!buf || size == 0) return;
    // One byte is held back for the terminator: a buffer of 10 takes at most 9 bytes of text.
    // Longer text is cut without telling the caller.
    size_t n = utf8Fit(text, 0, size - 1);
    std::memcpy(buf, text.data(), n);
    buf[n] = '\0';
}

// ---- attributes -------------------------------------------------------------------------
using attr::get;
using attr::put;
using attr::putText;

// Bind positions: every placeholder of a SQL statement, each name once in a PL/SQL block.
ub4 bindPositions(const StmtHandle& s)
{
    if (s.stmtType == 5 || s.stmtType == 6 || s.stmtType == 7) return 0; // DDL binds nothing
    // Types 8 and 9 are BEGIN and DECLARE blocks. For other statements a repeated name counts each
    // time it appears.
    if (s.stmtType != 8 && s.stmtType != 9) return static_cast<ub4>(s.placeholders.size());
    // Placeholders a, b, a in a block give the names a and b, so the result is 2; the same three
    // in a query would have returned 3 above.
    std::vector<std::string> names;
    for (const auto& n : s.placeholders)
        if (std::find(names.begin(), names.end(), n) == names.end()) names.push_back(n);
    return static_cast<ub4>(names.size());
}

// The statement's id as V$SQLAREA shows it.
std::string ociApiSqlIdOf(const std::string& sql)
{
    // The text is hashed exactly as it stands, so a change of case or spacing normally gives
    // another id. The view has to hash the same text with the same function for the ids to match.
    return sqlIdOfHash(std::hash<std::string>{}(sql));
}

// Describes one result column from the ColumnInfo the parameter points to. The type given to put
// sets how many bytes are written through attr, so it must match the variable an OCI client passes
// for that attribute; a wider type would overwrite the client's neighbouring memory.
sword attrGetParam(const ParamHandle& p, void* attr, ub4* sizep, ub4 id)
{
    const ColumnInfo& c = p.column;
    static const std::string empty;
    switch (id) {
    case OCI_ATTR_DATA_SIZE:
        // Sizes are held in 32 bits but the attribute has 16. Clamping makes 70000 come out as
        // 65535; a bare cast would wrap it to 4464.
        return put<ub2>(attr, sizep, static_cast<ub2>(std::min<uint32_t>(c.dataSize, 0xFFFF)));
    case OCI_ATTR_DATA_TYPE:
        return put<ub2>(attr, sizep, c.dataType);
    case OCI_ATTR_DISP_SIZE:
        // A column with a character length reports that length, and one without falls back to its
        // byte size, clamped in the same way.
        return put<ub2>(attr, sizep,
                        static_cast<ub2>(std::min<uint32_t>(c.charSize ? c.charSize : c.dataSize, 0xFFFF)));
    case OCI_ATTR_NAME:
        return putText(attr, sizep, c.name);
    case OCI_ATTR_PRECISION:
        return put<sb2>(attr, sizep, c.precision);
    case OCI_ATTR_SCALE:
        // a NUMBER of no precision (a column declared NUMBER, a computed value) describes as OCI
        // does: precision 0, scale -127
        if (c.dataType == dtNumber && c.precision == 0 && c.scale == 0) return put<sb1>(attr, sizep, -127);
        // A column with a declared precision keeps its own scale: NUMBER(10,0) has precision 10,
        // misses the test above and reports 0, not -127.
        return put<sb1>(attr, sizep, c.scale);
    case OCI_ATTR_IS_NULL:
        return put<ub1>(attr, sizep, c.nullable ? 1 : 0);
    case OCI_ATTR_TYPE_NAME:
    case OCI_ATTR_SCHEMA_NAME:
        return putText(attr, sizep, empty);
    case OCI_ATTR_CHARSET_ID:
        // Without an environment the answer is 873, the one character set OCIEnvNlsCreate accepts.
        return put<ub2>(attr, sizep, p.env ? p.env->charset : ub2(873));
    case OCI_ATTR_CHARSET_FORM:
        return put<ub1>(attr, sizep, c.charsetForm);
    case OCI_ATTR_CHAR_USED:
        return put<ub1>(attr, sizep, 0);
    case OCI_ATTR_CHAR_SIZE:
        return put<ub2>(attr, sizep, c.charSize);
    case OCI_ATTR_COL_PROPERTIES:
        return put<oraub8>(attr, sizep, 0);
    case OCI_ATTR_JSON_COL:
        return put<ub1>(attr, sizep, 0);
    default:
        // The cast is here because attrGetMore is also given handles it may write to, while this
        // function has a const reference.
        return attrGetMore(const_cast<ParamHandle&>(p), attr, sizep, id);
    }
}

// Runs with the statement's mutex already held by attrGet. Reading can also write: the SQL id is
// computed and stored on first request, so a new caller has to take the lock too.
sword attrGetStmt(StmtHandle& s, void* attr, ub4* sizep, ub4 id)
{
    switch (id) {
    case OCI_ATTR_STMT_TYPE:
        return put<ub2>(attr, sizep, s.stmtType);
    case OCI_ATTR_ROW_COUNT:
        // Keeps the low 32 bits of the count; OCI_ATTR_UB8_ROW_COUNT below gives it in full.
        return put<ub4>(attr, sizep, static_cast<ub4>(s.rowCount));
    case OCI_ATTR_UB8_ROW_COUNT:
        return put<oraub8>(attr, sizep, s.rowCount);
    case OCI_ATTR_ROWS_FETCHED:
        return put<ub4>(attr, sizep, s.rowsFetched);
    case OCI_ATTR_CURRENT_POSITION:
        // A scrollable cursor can move backwards and so tracks its position separately. Otherwise
        // the number of rows so far is also the position.
        return put<ub4>(attr, sizep, static_cast<ub4>(s.scrollable ? s.position : s.rowCount));
    case OCI_ATTR_PARAM_COUNT:
        // Before the statement is described this gives 0 and no error, whereas OCIParamGet throws
        // in the same state.
        return put<ub4>(attr, sizep, s.described ? static_cast<ub4>(s.columns.size()) : 0);
    case OCI_ATTR_PARSE_ERROR_OFFSET:
        return put<ub2>(attr, sizep, s.parseErrorOffset);
    case OCI_ATTR_STATEMENT:
        return putText(attr, sizep, s.sql);
    case OCI_ATTR_PREFETCH_ROWS:
        return put<ub4>(attr, sizep, s.prefetchRows);
    case OCI_ATTR_PREFETCH_MEMORY:
        return put<ub4>(attr, sizep, s.prefetchMemory);
    case OCI_ATTR_BIND_COUNT:
        return put<ub4>(attr, sizep, bindPositions(s));
    case OCI_ATTR_SQLFNCODE:
        return put<ub2>(attr, sizep, s.stmtType);
    case OCI_ATTR_NUM_DML_ERRORS:
        return put<ub4>(attr, sizep, s.dmlErrors);
    // Nothing is copied for the caller. The pointer leads into the statement's own vector, so it
    // holds until that vector changes or the statement is freed.
    case OCI_ATTR_DML_ROW_COUNT_ARRAY:
        // the rows of each iteration: a pointer to the counts, their number in *sizep
        if (!attr) return OCI_ERROR;
        *static_cast<oraub8**>(attr) = s.dmlRowCounts.data();
        if (sizep) *sizep = static_cast<ub4>(s.dmlRowCounts.size());
        return OCI_SUCCESS;
    case OCI_ATTR_STMT_IS_RETURNING:
        return put<ub1>(attr, sizep, s.returningInto.empty() ? 0 : 1);
    case OCI_ATTR_SQL_ID:
        if (s.sql.empty()) throw CallError(24337, "ORA-24337: statement handle not prepared");
        // The id is computed once and kept. Code that puts a new text into s.sql must also empty
        // s.sqlId, or the old statement's id would still be returned.
        if (s.sqlId.empty()) s.sqlId = ociApiSqlIdOf(s.sql);
        return putText(attr, sizep, s.sqlId);
    case OCI_ATTR_ROWID: {
        // the caller passes its ROWID descriptor, which receives the row
        // (a statement that recorded no row, such as a DELETE of every row, leaves it empty)
        auto* r = findAs<RowidHandle>(attr, OCI_DTYPE_ROWID);
        if (!r) throw CallError(1410, "ORA-01410: invalid ROWID");
        // A recorded row number takes precedence and is turned into text only now, when a client
        // asks for it; without one, the stored text is used.
        r->text = s.lastRowidNumber ? rowidText(*s.lastRowidNumber) : s.lastRowid;
        if (sizep) *sizep = static_cast<ub4>(r->text.size());
        return OCI_SUCCESS;
    }
    case OCI_ATTR_ENV:
        return put<void*>(attr, sizep, s.env);
    default:
        return attrGetMore(s, attr, sizep, id);
    }
}

// Errors after which the session is gone (a new logon may succeed) or a retry may work.
bool isRecoverable(int code)
{
    switch (code) {
    // Codes 54 (resource busy) and 1013 (call cancelled) leave the session standing, so a retry
    // can work. The others in the list concern a lost session or connection, where a new logon is
    // needed.
    case 28:
    case 54:
    case 1012:
    case 1013:
    case 3113:
    case 3114:
    case 3135:
    case 12153:
    case 12154:
        return true;
    default:
        return false;
    }
}

// Picks the attribute by the handle's own type tag, not by the type the caller named. A case
// returns when it knows the attribute and otherwise breaks out of the switch, so the attrGetMore
// call at the end gets what is left. The static casts rely on each tag belonging to a single
// class; a new class that shares a tag needs a dynamic_cast, as OCI_DTYPE_PARAM has.
sword attrGet(Handle& h, void* attr, ub4* sizep, ub4 id)
{
    switch (h.type) {
    case OCI_HTYPE_ENV: {
        auto& env = static_cast<EnvHandle&>(h);
        if (id == OCI_ATTR_CHARSET_ID) return put<ub2>(attr, sizep, env.charset);
        if (id == OCI_ATTR_NCHARSET_ID) return put<ub2>(attr, sizep, env.ncharset);
        break;
    }
    case OCI_HTYPE_SVCCTX: {
        auto& svc = static_cast<SvcHandle&>(h);
        switch (id) {
        case OCI_ATTR_SERVER:
            return put<void*>(attr, sizep, svc.server);
        case OCI_ATTR_SESSION:
            return put<void*>(attr, sizep, svc.session);
        case OCI_ATTR_ENV:
            return put<void*>(attr, sizep, svc.env);
        case OCI_ATTR_TRANS:
            // The transaction handle may have been freed after it was set on the context. Looking
            // it up again returns null then, not a pointer to a dead handle.
            return put<void*>(attr, sizep, findHandle(svc.trans, OCI_HTYPE_TRANS) ? svc.trans : nullptr);
        case OCI_ATTR_STMTCACHESIZE:
            return put<ub4>(attr, sizep, svc.stmtCacheSize);
        case OCI_ATTR_CALL_TIMEOUT:
            return put<ub4>(attr, sizep, svc.callTimeout);
        }
        break;
    }
    case OCI_HTYPE_STMT: {
        auto& s = static_cast<StmtHandle&>(h);
        // The lock covers the whole of attrGetStmt, so the counters and the cached id are not read
        // while another thread that holds the same mutex changes them.
        std::lock_guard lock(s.mutex);
        return attrGetStmt(s, attr, sizep, id);
    }
    case OCI_HTYPE_SERVER: {
        auto& srv = static_cast<ServerHandle&>(h);
        switch (id) {
        case OCI_ATTR_SERVER_STATUS:
            // Tells whether a database is attached, that is, the state between OCIServerAttach and
            // OCIServerDetach. No request is made to find out.
            return put<ub4>(attr, sizep, srv.db ? 1 : 0);
        case OCI_ATTR_CHARSET_ID:
            return put<ub2>(attr, sizep, srv.env ? srv.env->charset : ub2(873));
        case OCI_ATTR_NCHARSET_ID:
            return put<ub2>(attr, sizep, srv.env ? srv.env->ncharset : ub2(873));
        case OCI_ATTR_ENV:
            return put<void*>(attr, sizep, srv.env);
        case OCI_ATTR_DBNAME:
        case OCI_ATTR_INSTNAME:
        case OCI_ATTR_SERVICENAME:
            return putText(attr, sizep, srv.name);
        }
        break;
    }
    case OCI_HTYPE_SESSION: {
        auto& ses = static_cast<SessionHandle&>(h);
        switch (id) {
        case OCI_ATTR_TRANSACTION_IN_PROGRESS:
            // A session handle that is not logged on has no engine session and reports 0.
            return put<int>(attr, sizep, ses.session && ses.session->transactionInProgress() ? 1 : 0);
        case OCI_ATTR_USERNAME:
            return putText(attr, sizep, ses.user);
        case OCI_ATTR_CLIENT_IDENTIFIER:
            return putText(attr, sizep, ses.clientIdentifier);
        case OCI_ATTR_MODULE:
            return putText(attr, sizep, ses.module);
        case OCI_ATTR_ACTION:
            return putText(attr, sizep, ses.action);
        case OCI_ATTR_CLIENT_INFO:
            return putText(attr, sizep, ses.clientInfo);
        case OCI_ATTR_DRIVER_NAME:
            return putText(attr, sizep, ses.driverName);
        case OCI_ATTR_CURRENT_SCHEMA:
            return putText(attr, sizep, ses.currentSchema); // empty until the client sets one
        case OCI_ATTR_DEFAULT_LOBPREFETCH_SIZE:
            return put<ub4>(attr, sizep, 0);
        }
        break;
    }
    case OCI_HTYPE_ERROR: {
        auto& e = static_cast<ErrorHandle&>(h);
        if (id == OCI_ATTR_DML_ROW_OFFSET) return put<ub4>(attr, sizep, e.rowOffset);
        if (id == OCI_ATTR_ERROR_IS_RECOVERABLE) {
            // With no error on the handle the answer is 0. Otherwise the code decides: 3113 gives
            // 1, and 1017 gives 0.
            ErrorRecord r;
            return put<int>(attr, sizep, e.errors.peek(r) && isRecoverable(r.code) ? 1 : 0);
        }
        break;
    }
    case OCI_DTYPE_PARAM:
        // DescribeParam objects carry this same tag, so the class has to be tested. Whatever is
        // not a ParamHandle goes on to attrGetMore.
        if (auto* p = dynamic_cast<ParamHandle*>(&h)) return attrGetParam(*p, attr, sizep, id);
        break;
    case OCI_HTYPE_BIND:
    case OCI_HTYPE_DEFINE:
        if (id == OCI_ATTR_CHARSET_ID) return put<ub2>(attr, sizep, h.env ? h.env->charset : ub2(873));
        if (id == OCI_ATTR_CHARSET_FORM) return put<ub1>(attr, sizep, 1);
        if (h.type == OCI_HTYPE_DEFINE && id == OCI_ATTR_LOBPREFETCH_LENGTH) return put<int>(attr, sizep, 0);
        if (h.type == OCI_HTYPE_BIND && id == OCI_ATTR_ROWS_RETURNED)
            return put<ub4>(attr, sizep, static_cast<BindHandle&>(h).rowsReturned);
        break;
    }
    return attrGetMore(h, attr, sizep, id);
}

// Module, action, client info and identifier as SYS_CONTEXT('USERENV', ...) and V$SESSION show them.
void pushAppInfo(const SessionHandle& ses)
{
    // Before logon there is no engine session to tell. The values stay on the handle, and
    // OCISessionBegin calls this again once the session exists.
    if (ses.session) ses.session->setAppInfo(ses.module, ses.action, ses.clientInfo, ses.clientIdentifier);
}

// The counterpart of attrGet, with the same fall-through to attrSetMore for what is not handled
// here. Integer attributes are read through attr and ignore size, while session texts use size as
// their length in bytes.
sword attrSet(Handle& h, void* attr, ub4 size, ub4 id)
{
    switch (h.type) {
    case OCI_HTYPE_SVCCTX: {
        auto& svc = static_cast<SvcHandle&>(h);
        switch (id) {
        case OCI_ATTR_SERVER:
            // Null detaches the server. Any other pointer must be a live server handle, since the
            // context stores the bare pointer and does not own what it points to. The session and
            // transaction links below follow the same rule.
            if (attr && !findAs<ServerHandle>(attr, OCI_HTYPE_SERVER)) return OCI_INVALID_HANDLE;
            svc.server = attr;
            return OCI_SUCCESS;
        case OCI_ATTR_SESSION:
            if (attr && !findAs<SessionHandle>(attr, OCI_HTYPE_SESSION)) return OCI_INVALID_HANDLE;
            svc.session = attr;
            return OCI_SUCCESS;
        case OCI_ATTR_TRANS:
            if (attr && !findHandle(attr, OCI_HTYPE_TRANS)) return OCI_INVALID_HANDLE;
            svc.trans = attr;
            return OCI_SUCCESS;
        case OCI_ATTR_STMTCACHESIZE:
            svc.stmtCacheSize = get<ub4>(attr);
            return OCI_SUCCESS;
        case OCI_ATTR_CALL_TIMEOUT:
            svc.callTimeout = get<ub4>(attr);
            return OCI_SUCCESS;
        }
        break;
    }
    case OCI_HTYPE_SESSION: {
        auto& ses = static_cast<SessionHandle&>(h);
        // Converted ahead of the switch for every session attribute, including those that are not
        // text and drop the result. A null attr is passed on with length 0, whatever size says.
        std::string text = ociApiTextArg(static_cast<const OraText*>(attr), attr ? size : 0);
        switch (id) {
        case OCI_ATTR_USERNAME:
            ses.user = text;
            return OCI_SUCCESS;
        case OCI_ATTR_PASSWORD:
            // The old password is overwritten in place first, because assigning a new string may
            // leave the old characters behind in released or unused memory. The local copy is
            // wiped after the assignment for the same reason.
            std::fill(ses.password.begin(), ses.password.end(), '\0');
            ses.password = text;
            std::fill(text.begin(), text.end(), '\0');
            return OCI_SUCCESS;
        case OCI_ATTR_CLIENT_IDENTIFIER:
            ses.clientIdentifier = text;
            pushAppInfo(ses);
            return OCI_SUCCESS;
        case OCI_ATTR_MODULE:
            ses.module = text;
            pushAppInfo(ses);
            return OCI_SUCCESS;
        case OCI_ATTR_ACTION:
            ses.action = text;
            pushAppInfo(ses);
            return OCI_SUCCESS;
        case OCI_ATTR_CLIENT_INFO:
            ses.clientInfo = text;
            pushAppInfo(ses);
            return OCI_SUCCESS;
        case OCI_ATTR_DRIVER_NAME:
            // Keeps at most 30 bytes: of a 40-byte name, the last 10 are dropped without an error.
            ses.driverName = text.substr(0, 30);
            return OCI_SUCCESS;
        case OCI_ATTR_CURRENT_SCHEMA:
            // as OCI does, the schema is checked with the next statement (ORA-01435 then)
            ses.currentSchema = text;
            ses.schemaPending = true;
            return OCI_SUCCESS;
        case OCI_ATTR_DEFAULT_LOBPREFETCH_SIZE:
            return OCI_SUCCESS; // LOB values come with the row anyway
        }
        break;
    }
    case OCI_HTYPE_STMT: {
        auto& s = static_cast<StmtHandle&>(h);
        // Takes the same mutex as the reading side, so a prefetch setting does not change in the
        // middle of an attribute read.
        std::lock_guard lock(s.mutex);
        if (id == OCI_ATTR_PREFETCH_ROWS) {
            s.prefetchRows = get<ub4>(attr);
            return OCI_SUCCESS;
        }
        if (id == OCI_ATTR_PREFETCH_MEMORY) {
            s.prefetchMemory = get<ub4>(attr);
            return OCI_SUCCESS;
        }
        break;
    }
    case OCI_HTYPE_BIND:
    case OCI_HTYPE_DEFINE:
        // texts cross in the environment's character set; nothing to keep
        if (id == OCI_ATTR_CHARSET_ID || id == OCI_ATTR_CHARSET_FORM || id == OCI_ATTR_MAXDATA_SIZE)
            return OCI_SUCCESS;
        // LOB values come with the row anyway: prefetch settings are accepted and change nothing
        if (h.type == OCI_HTYPE_DEFINE &&
            (id == OCI_ATTR_LOBPREFETCH_LENGTH || id == OCI_ATTR_LOBPREFETCH_SIZE))
            return OCI_SUCCESS;
        break;
    case OCI_DTYPE_LOB:
        if (id == OCI_ATTR_LOBEMPTY) {
            static_cast<LobHandle&>(h).makeEmpty();
            return OCI_SUCCESS;
        }
        break;
    }
    return attrSetMore(h, attr, size, id);
}

// OCIParamGet on an error handle after a batch-errors execute: the row error at pos
// (from 0) as an error handle of its own, with OCI_ATTR_DML_ROW_OFFSET. A valid error
// handle already in *parmdpp receives it; else a new one of the environment does.
sword rowErrorGet(const void* hndlp, OCIError* errhp, void** parmdpp, ub4 pos)
{
    // Two error handles are in play: hndlp holds the row errors of the batch, and errhp receives a
    // failure of this call. They may be the same handle.
    auto* src = findAs<ErrorHandle>(hndlp, OCI_HTYPE_ERROR);
    ErrorHandle* eh = errorOf(errhp);
    if (!src || !eh || !parmdpp) return OCI_INVALID_HANDLE;
    return guarded(&eh->errors, [&]() -> sword {
        // Positions start at 0 here, unlike the columns in OCIParamGet. With three row errors, 0
        // to 2 are valid and 3 throws.
        if (pos >= src->rowErrors.size())
            throw CallError(24334, "ORA-24334: no descriptor for this position");
        const RowError re = src->rowErrors[pos];
        // The incoming value of *parmdpp is examined, so the caller must set it, to null if it has
        // no handle to offer.
        auto* target = findAs<ErrorHandle>(*parmdpp, OCI_HTYPE_ERROR);
        // The source handle is refused as its own target, because writing the row's error into it
        // would replace the record of the batch itself. A handle created here belongs to the
        // environment and stays until it is released.
        if (!target || target == src) target = src->env->create<ErrorHandle>(src->env);
        target->errors.set(re.error.code, re.error.text);
        target->rowOffset = re.rowOffset;
        *parmdpp = target;
        return OCI_SUCCESS;
    });
}

// A new handle (or descriptor) in the environment of parenth, with the caller's extra memory.
sword allocateChild(const void* parenth, void** out, ub4 type, bool descriptor, size_t xtramemSz,
                    void** usrmempp)
{
    Handle* parent = findHandle(parenth, 0);
    if (!parent || !out) return OCI_INVALID_HANDLE;
    // The child belongs to the environment even when the caller passes another handle as parent,
    // so freeing that parent does not free the child. An environment is its own starting point.
    EnvHandle* env = parent->type == OCI_HTYPE_ENV ? static_cast<EnvHandle*>(parent) : parent->env;
    if (!env) return OCI_INVALID_HANDLE;
    try {
        Handle* h = nullptr;
        // Handle and descriptor types are separate number spaces that share this switch. Adding
        // 1000 keeps them apart: descriptor type 50 is matched as 1050, while 50 passed as a
        // handle type stays 50 and ends in the default case.
        switch (descriptor ? type + 1000 : type) {
        case OCI_HTYPE_ERROR:
            h = env->create<ErrorHandle>(env);
            break;
        case OCI_HTYPE_SVCCTX:
            h = env->create<SvcHandle>(env);
            break;
        case OCI_HTYPE_STMT:
            h = env->create<StmtHandle>(env);
            break;
        case OCI_HTYPE_SERVER:
            h = env->create<ServerHandle>(env);
            break;
        case OCI_HTYPE_SESSION:
            h = env->create<SessionHandle>(env);
            break;
        case OCI_HTYPE_TRANS:
            h = env->create<TransHandle>(env);
            break;
        case OCI_HTYPE_SPOOL:
            h = env->create<SpoolHandle>(env);
            break;
        case OCI_HTYPE_DESCRIBE:
            h = env->create<DescribeHandle>(env);
            break;
        case OCI_DTYPE_INTERVAL_YM + 1000:
        case OCI_DTYPE_INTERVAL_DS + 1000:
            // One class serves both interval types, so it is given the requested type to remember;
            // the three timestamp types work the same way.
            h = env->create<IntervalHandle>(type, env);
            break;
        case OCI_DTYPE_LOB + 1000:
            h = env->create<LobHandle>(env);
            break;
        case OCI_DTYPE_FILE + 1000:
            // A file locator is a LobHandle with another type tag, which lets the LOB functions
            // share a class and still tell the two apart.
            h = env->create<LobHandle>(env, ub4(OCI_DTYPE_FILE));
            break;
        case OCI_DTYPE_ROWID + 1000:
            h = env->create<RowidHandle>(env);
            break;
        case OCI_DTYPE_TIMESTAMP + 1000:
        case OCI_DTYPE_TIMESTAMP_TZ + 1000:
        case OCI_DTYPE_TIMESTAMP_LTZ + 1000:
            h = env->create<DateTimeHandle>(type, env);
            break;
        default: {
            // a handle or descriptor type of OCI that the server does not keep (direct path
            // loads, subscriptions, complex objects, ...): refused with an error to read on the
            // environment, the way every function of those features is refused
            const bool known = descriptor ? type >= 50 && type <= 90 : type >= 1 && type <= 40;
            *out = nullptr;
            // A number outside the OCI ranges gets the bare return code. Handle type 45 ends here,
            // while type 14 goes on to the ORA-03001 message below.
            if (!known) return OCI_INVALID_HANDLE;
            static const std::map<ub4, const char*> names = {{11, "OCI_HTYPE_COMPLEXOBJECT"},
                                                             {12, "OCI_HTYPE_SECURITY"},
                                                             {13, "OCI_HTYPE_SUBSCRIPTION"},
                                                             {14, "OCI_HTYPE_DIRPATH_CTX"},
                                                             {15, "OCI_HTYPE_DIRPATH_COLUMN_ARRAY"},
                                                             {16, "OCI_HTYPE_DIRPATH_STREAM"},
                                                             {17, "OCI_HTYPE_PROC"},
                                                             {18, "OCI_HTYPE_DIRPATH_FN_CTX"},
                                                             {19, "OCI_HTYPE_DIRPATH_FN_COL_ARRAY"},
                                                             {26, "OCI_HTYPE_CPOOL"},
                                                             {28, "OCI_HTYPE_ADMIN"},
                                                             {29, "OCI_HTYPE_EVENT"}};
            // The table holds handle types only, so descriptors skip it. Handle type 14 yields "14
            // (OCI_HTYPE_DIRPATH_CTX)" in the message; a type that is not listed, such as 27,
            // yields the number alone.
            auto name = descriptor ? names.end() : names.find(type);
            // The allocation calls have no error handle parameter, so the record goes on the
            // environment, where OCIErrorGet reads it with type OCI_HTYPE_ENV.
            return fail(&env->errors, 3001,
                        std::string("ORA-03001: unimplemented feature: ") +
                            (descriptor ? "OCIDescriptorAlloc of descriptor type "
                                        : "OCIHandleAlloc of handle type ") +
                            std::to_string(type) +
                            (name != names.end() ? std::string(" (") + name->second + ")" : ""));
        }
        }
        // The extra memory lives inside the handle and goes away with it, so the client must not
        // free it. With a size of 0, *usrmempp is left untouched.
        if (xtramemSz) {
            h->userMemory.resize(xtramemSz);
            if (usrmempp) *usrmempp = h->userMemory.data();
        }
        *out = h;
        return OCI_SUCCESS;
    } catch (...) {
        // No exception may leave through the C interface; running out of memory, for one, becomes
        // this code.
        return OCI_ERROR;
    }
}

} // namespace

// =========================================================================================
// Environment, handles, errors, attributes
// =========================================================================================
extern "C" {

// The client release current drivers accept; the server's version is its own setting.
void OCIClientVersion(sword* major, sword* minor, sword* update, sword* patch, sword* portUpdate)
{
    // Each output pointer is optional, and the numbers together read 19.3.0.0.0.
    if (major) *major = 19;
    if (minor) *minor = 3;
    if (update) *update = 0;
    if (patch) *patch = 0;
    if (portUpdate) *portUpdate = 0;
}

// The context pointer and the three memory callbacks are accepted but unused, hence unnamed: the
// environment is allocated with C++ new. There is no handle to carry an error yet, so failures
// show in the return code and a null *envhpp.
sword OCIEnvNlsCreate(OCIEnv** envhpp, ub4 mode, void*, void* (*)(void*, size_t),
                      void* (*)(void*, void*, size_t), void (*)(void*, void*), size_t xtramemSz,
                      void** usrmempp, ub2 charset, ub2 ncharset)
{
    if (!envhpp) return OCI_INVALID_HANDLE;
    try {
        auto env = std::make_unique<EnvHandle>();
        env->mode = mode;
        // Zero keeps the default the handle was built with. The test further down looks at charset
        // alone; ncharset is stored and reported as given.
        if (charset) env->charset = charset;
        if (ncharset) env->ncharset = ncharset;
        if (xtramemSz) {
            env->userMemory.resize(xtramemSz);
            if (usrmempp) *usrmempp = env->userMemory.data();
        }
        if (env->charset != 873) {
            *envhpp = nullptr;
            return OCI_ERROR; // texts cross as UTF-8 only
        }
        // Registration comes while the unique_ptr still owns the environment, so a throw here
        // destroys it. Ownership passes to the client only with release() on the next line, and
        // ends in OCIHandleFree.
        registerOwned(env.get());
        *envhpp = reinterpret_cast<OCIEnv*>(env.release());
        return OCI_SUCCESS;
    } catch (...) {
        *envhpp = nullptr;
        return OCI_ERROR;
    }
}

sword OCIEnvCreate(OCIEnv** envhpp, ub4 mode, void* ctxp, void* (*malocfp)(void*, size_t),
                   void* (*ralocfp)(void*, void*, size_t), void (*mfreefp)(void*, void*), size_t xtramemSz,
                   void** usrmempp)
{
    // This call has no character set parameters, so both are fixed at 873, the value the check in
    // OCIEnvNlsCreate requires.
    return OCIEnvNlsCreate(envhpp, mode, ctxp, malocfp, ralocfp, mfreefp, xtramemSz, usrmempp, 873, 873);
}

sword OCIHandleAlloc(const void* parenth, void** hndlpp, ub4 type, size_t xtramemSz, void** usrmempp)
{
    return allocateChild(parenth, hndlpp, type, false, xtramemSz, usrmempp);
}

sword OCIHandleFree(void* hndlp, ub4 type)
{
    // The pointer must be registered under exactly this type. A wrong type is refused here, before
    // the casts and the release below could act on the wrong object.
    Handle* h = findHandle(hndlp, type);
    if (!h) return OCI_INVALID_HANDLE;
    switch (type) {
    case OCI_HTYPE_ENV:
        // The environment has no owner among the handles, so it is deleted directly. The other
        // types below are released through the environment that created them.
        delete static_cast<EnvHandle*>(h);
        return OCI_SUCCESS;
    case OCI_HTYPE_BIND:
    case OCI_HTYPE_DEFINE:
        // The call reports success but frees nothing, so the handle remains registered until its
        // statement goes.
        return OCI_SUCCESS; // they go with their statement
    default:
        h->env->release(h);
        return OCI_SUCCESS;
    }
}

sword OCIDescriptorAlloc(const void* parenth, void** descpp, ub4 type, size_t xtramemSz, void** usrmempp)
{
    return allocateChild(parenth, descpp, type, true, xtramemSz, usrmempp);
}

sword OCIDescriptorFree(void* descp, ub4 type)
{
    // Both type values lead to the same lookup, which is made under OCI_DTYPE_PARAM whichever one
    // the caller passed.
    if (type == OCI_DTYPE_PARAM || type == OCI_HTYPE_DESCRIBE) {
        Handle* any = findHandle(descp, OCI_DTYPE_PARAM);
        if (any && dynamic_cast<DescribeParam*>(any)) return OCI_SUCCESS; // goes with its describe handle
        auto* p = dynamic_cast<ParamHandle*>(any);
        if (!p) return OCI_INVALID_HANDLE;
        StmtHandle* s = p->stmt;
        // OCIParamGet appends to the same list under this mutex; without it, an erase could run
        // while the vector is being moved.
        std::lock_guard lock(s->mutex);
        auto it =
            std::find_if(s->params.begin(), s->params.end(), [p](const auto& x) { return x.get() == p; });
        // The list holds the unique_ptr, so erasing the entry destroys the parameter, and p must
        // not be used after this line. The column snapshot it pointed to stays with the statement.
        if (it != s->params.end()) s->params.erase(it);
        return OCI_SUCCESS;
    }
    // Lists the types that may be released here. Without it, a caller could pass a handle type,
    // such as that of a session, and have it freed as a descriptor.
    if (type != OCI_DTYPE_LOB && type != OCI_DTYPE_FILE && type != OCI_DTYPE_ROWID &&
        type != OCI_DTYPE_TIMESTAMP && type != OCI_DTYPE_TIMESTAMP_TZ && type != OCI_DTYPE_TIMESTAMP_LTZ &&
        type != OCI_DTYPE_INTERVAL_YM && type != OCI_DTYPE_INTERVAL_DS)
        return OCI_INVALID_HANDLE;
    Handle* h = findHandle(descp, type);
    if (!h) return OCI_INVALID_HANDLE;
    h->env->release(h);
    return OCI_SUCCESS;
}

sword OCIErrorGet(void* hndlp, ub4 recordno, OraText* sqlstate, sb4* errcodep, OraText* bufp, ub4 bufsiz,
                  ub4 type)
{
    // Error records are kept on two kinds of handle, error and environment. Any other type, or a
    // pointer that fails its lookup, leaves sink null and is refused.
    const ErrorSink* sink = nullptr;
    if (type == OCI_HTYPE_ERROR) {
        if (auto* eh = findAs<ErrorHandle>(hndlp, OCI_HTYPE_ERROR)) sink = &eh->errors;
    } else if (type == OCI_HTYPE_ENV) {
        if (auto* env = findAs<EnvHandle>(hndlp, OCI_HTYPE_ENV)) sink = &env->errors;
    }
    if (!sink) return OCI_INVALID_HANDLE;
    ErrorRecord r;
    // OCI_NO_DATA marks the end for a client that asks for one record after another with a rising
    // recordno.
    if (!sink->get(recordno, r)) return OCI_NO_DATA;
    if (errcodep) *errcodep = r.code;
    // No SQLSTATE is kept, so the caller's buffer is set to an empty string and does not stay
    // uninitialised.
    if (sqlstate) sqlstate[0] = '\0';
    copyText(r.text, bufp, bufsiz);
    return OCI_SUCCESS;
}

sword OCIAttrGet(const void* trgthndlp, ub4 trghndltyp, void* attributep, ub4* sizep, ub4 attrtype,
                 OCIError* errhp)
{
    Handle* h = findHandle(trgthndlp, trghndltyp);
    if (!h) return OCI_INVALID_HANDLE;
    ErrorHandle* eh = errorOf(errhp);
    // The error handle is optional for attribute calls, unlike in the session calls: when it is
    // missing, guarded is given no place to record.
    return guarded(eh ? &eh->errors : nullptr, [&] { return attrGet(*h, attributep, sizep, attrtype); });
}

// The target handle is checked before the error handle is even looked at, so a bad target gives
// OCI_INVALID_HANDLE and no error record.
sword OCIAttrSet(void* trgthndlp, ub4 trghndltyp, void* attributep, ub4 size, ub4 attrtype, OCIError* errhp)
{
    Handle* h = findHandle(trgthndlp, trghndltyp);
    if (!h) return OCI_INVALID_HANDLE;
    ErrorHandle* eh = errorOf(errhp);
    return guarded(eh ? &eh->errors : nullptr, [&] { return attrSet(*h, attributep, size, attrtype); });
}

sword OCIParamGet(const void* hndlp, ub4 htype, OCIError* errhp, void** parmdpp, ub4 pos)
{
    // The handle type decides what pos means, so these two cases leave early: row errors count
    // from 0, while the columns of a statement below count from 1.
    if (htype == OCI_HTYPE_ERROR) return rowErrorGet(hndlp, errhp, parmdpp, pos);
    if (htype == OCI_DTYPE_PARAM || htype == OCI_HTYPE_DESCRIBE)
        return describePartGet(hndlp, errhp, parmdpp, pos);
    auto* s = htype == OCI_HTYPE_STMT ? findAs<StmtHandle>(hndlp, OCI_HTYPE_STMT) : nullptr;
    ErrorHandle* eh = errorOf(errhp);
    if (!s || !eh || !parmdpp) return OCI_INVALID_HANDLE;
    // Held for the whole call, because the columns, the snapshots and the parameter list are all
    // read or changed below.
    std::lock_guard lock(s->mutex);
    return guarded(&eh->errors, [&]() -> sword {
        if (!s->described) throw notExecuted();
        if (pos == 0 || pos > s->columns.size())
            throw CallError(24334, "ORA-24334: no descriptor for this position");
        // A parameter points into a snapshot of the columns, not into s->columns, so a later
        // describe cannot change or free what the client still holds. After a first snapshot of A,
        // B, asking for position 2 reuses it. If the statement then describes as A, C, a second
        // snapshot is added and the older parameters still read A, B. Each snapshot sits behind
        // its own unique_ptr, so growth of the outer vector does not move it.
        if (s->describeSets.empty() || *s->describeSets.back() != s->columns)
            s->describeSets.push_back(std::make_unique<const std::vector<ColumnInfo>>(s->columns));
        // Positions start at 1, so pos 1 is element 0; the range check above has already ruled out
        // 0.
        auto p = std::make_unique<ParamHandle>(s->env, s, &(*s->describeSets.back())[pos - 1]);
        registerOwned(p.get());
        *parmdpp = p.get();
        s->params.push_back(std::move(p));
        return OCI_SUCCESS;
    });
}

// =========================================================================================
// Connections
// =========================================================================================
// A server name that names no database of the data folder.
static CallError unknownServer(const std::string& name)
{
    return CallError(12154, "ORA-12154: TNS:\"" + name + "\" names no database of this server");
}

sword OCIServerAttach(OCIServer* srvhp, OCIError* errhp, const OraText* dblink, sb4 dblinkLen, ub4)
{
    auto* srv = findAs<ServerHandle>(srvhp, OCI_HTYPE_SERVER);
    ErrorHandle* eh = errorOf(errhp);
    if (!srv || !eh) return OCI_INVALID_HANDLE;
    return guarded(&eh->errors, [&]() -> sword {
        std::string name = ociApiTextArg(dblink, dblink ? dblinkLen : 0);
        // The result is stored before it is tested, so an unknown name also clears a database
        // attached earlier on this handle. srv->name changes only on success.
        srv->db = openDatabase(name);
        if (!srv->db) throw unknownServer(name);
        srv->name = name;
        return OCI_SUCCESS;
    });
}

sword OCIServerDetach(OCIServer* srvhp, OCIError* errhp, ub4)
{
    auto* srv = findAs<ServerHandle>(srvhp, OCI_HTYPE_SERVER);
    ErrorHandle* eh = errorOf(errhp);
    if (!srv || !eh) return OCI_INVALID_HANDLE;
    // Drops the server handle's own reference. Sessions already logged on hold another in ses->db,
    // which OCISessionEnd gives up.
    srv->db.reset();
    return OCI_SUCCESS;
}

// The client must have attached the server handle, set it on the service context, and put user and
// password on the session handle before this call.
sword OCISessionBegin(OCISvcCtx* svchp, OCIError* errhp, OCISession* usrhp, ub4 credt, ub4 mode)
{
    auto* svc = findAs<SvcHandle>(svchp, OCI_HTYPE_SVCCTX);
    auto* ses = findAs<SessionHandle>(usrhp, OCI_HTYPE_SESSION);
    ErrorHandle* eh = errorOf(errhp);
    if (!svc || !ses || !eh) return OCI_INVALID_HANDLE;
    return guarded(&eh->errors, [&]() -> sword {
        auto* srv = findAs<ServerHandle>(svc->server, OCI_HTYPE_SERVER);
        if (!srv || !srv->db)
            throw CallError(24327, "ORA-24327: need explicit attach before authenticating a user");
        // External authentication is not offered, and it fails with the same error as a wrong
        // password.
        if (credt == OCI_CRED_EXT)
            throw CallError(1017, "ORA-01017: invalid username/password; logon denied");
        // Passes on the SYSDBA and SYSOPER bits; any other mode bit the client sets is dropped.
        const int connectMode = static_cast<int>(mode & (OCI_SYSDBA | OCI_SYSOPER));
        // The new session is held in a local until logon has succeeded, so a refused logon leaves
        // the session handle and the context as they were.
        std::shared_ptr<Session> session = srv->db->logon(ses->user, ses->password, connectMode);
        ses->db = srv->db;
        ses->session = std::move(session);
        // Links the session to the context, so the client need not set OCI_ATTR_SESSION itself
        // before running statements.
        svc->session = ses;
        // Attributes set before logon had no session to go to, so they are sent now. With all four
        // empty, the call is skipped.
        if (!ses->module.empty() || !ses->action.empty() || !ses->clientInfo.empty() ||
            !ses->clientIdentifier.empty())
            pushAppInfo(*ses);
        return OCI_SUCCESS;
    });
}

sword OCISessionEnd(OCISvcCtx* svchp, OCIError* errhp, OCISession* usrhp, ub4)
{
    auto* svc = findAs<SvcHandle>(svchp, OCI_HTYPE_SVCCTX);
    ErrorHandle* eh = errorOf(errhp);
    if (!svc || !eh) return OCI_INVALID_HANDLE;
    // A null usrhp means the session set on the service context.
    auto* ses = findAs<SessionHandle>(usrhp ? static_cast<void*>(usrhp) : svc->session, OCI_HTYPE_SESSION);
    if (!ses) return OCI_INVALID_HANDLE;
    return guarded(&eh->errors, [&]() -> sword {
        // statements may still hold the engine session: end it here so its locks go now
        if (ses->session) ses->session->end();
        // The engine session is let go before the database it runs on. The handle itself remains
        // linked to the context and can be used for another OCISessionBegin.
        ses->session.reset();
        ses->db.reset();
        return OCI_SUCCESS;
    });
}

// Creates the context, server and session handles, attaches and logs on in one call. Either all of
// it succeeds, or the three handles are released again and *svchp is null.
sword OCILogon2(OCIEnv* envhp, OCIError* errhp, OCISvcCtx** svchp, const OraText* username, ub4 unameLen,
                const OraText* password, ub4 passwdLen, const OraText* dbname, ub4 dbnameLen, ub4)
{
    auto* env = findAs<EnvHandle>(envhp, OCI_HTYPE_ENV);
    ErrorHandle* eh = errorOf(errhp);
    if (!env || !eh || !svchp) return OCI_INVALID_HANDLE;
    // Declared outside the lambda so that the cleanup after a failure can see which handles were
    // already created.
    SvcHandle* svc = nullptr;
    ServerHandle* srv = nullptr;
    SessionHandle* ses = nullptr;
    sword rc = guarded(&eh->errors, [&]() -> sword {
        svc = env->create<SvcHandle>(env);
        srv = env->create<ServerHandle>(env);
        ses = env->create<SessionHandle>(env);
        // Marks the context as one whose server and session handles belong to it; OCILogoff
        // refuses a context without this mark.
        svc->fromLogon = true;
        svc->server = srv;
        svc->session = ses;
        std::string name = ociApiTextArg(dbname, dbname ? dbnameLen : 0);
        srv->db = openDatabase(name);
        if (!srv->db) throw unknownServer(name);
        srv->name = name;
        ses->user = ociApiTextArg(username, username ? unameLen : 0);
        // The password stays in this local string and is not put on the session handle, as it is
        // when a client uses OCISessionBegin.
        std::string secret = ociApiTextArg(password, password ? passwdLen : 0);
        ses->session = srv->db->logon(ses->user, secret, 0);
        std::fill(secret.begin(), secret.end(), '\0');
        ses->db = srv->db;
        return OCI_SUCCESS;
    });
    if (rc != OCI_SUCCESS) {
        // Releases in the reverse of the order of creation. A pointer is null here when creating
        // that handle, or one before it, threw.
        for (Handle* h : {static_cast<Handle*>(ses), static_cast<Handle*>(srv), static_cast<Handle*>(svc)})
            if (h) env->release(h);
        *svchp = nullptr;
        return rc;
    }
    *svchp = reinterpret_cast<OCISvcCtx*>(svc);
    return OCI_SUCCESS;
}

sword OCILogon(OCIEnv* envhp, OCIError* errhp, OCISvcCtx** svchp, const OraText* username, ub4 unameLen,
               const OraText* password, ub4 passwdLen, const OraText* dbname, ub4 dbnameLen)
{
    return OCILogon2(envhp, errhp, svchp, username, unameLen, password, passwdLen, dbname, dbnameLen, 0);
}

sword OCILogoff(OCISvcCtx* svchp, OCIError* errhp)
{
    auto* svc = findAs<SvcHandle>(svchp, OCI_HTYPE_SVCCTX);
    ErrorHandle* eh = errorOf(errhp);
    // A context the client put together with OCIHandleAlloc is refused: its handles are the
    // client's to free, and its session ends through OCISessionEnd.
    if (!svc || !eh || !svc->fromLogon) return OCI_INVALID_HANDLE;
    EnvHandle* env = svc->env;
    if (auto* ses = findAs<SessionHandle>(svc->session, OCI_HTYPE_SESSION); ses && ses->session) {
        // An error while ending the session is dropped, because the handles have to be released
        // either way.
        try {
            ses->session->end();
        } catch (...) {
        }
    }
    // Both links are looked up again, since the client may have freed or replaced these handles
    // through attribute calls. The context goes last because the links are read from it.
    if (Handle* ses = findHandle(svc->session, OCI_HTYPE_SESSION)) env->release(ses);
    if (Handle* srv = findHandle(svc->server, OCI_HTYPE_SERVER)) env->release(srv);
    env->release(svc);
    return OCI_SUCCESS;
}

sword OCIServerVersion(void* hndlp, OCIError* errhp, OraText* bufp, ub4 bufsz, ub1 hndltype)
{
    ServerHandle* srv = serverOf(hndlp, hndltype);
    ErrorHandle* eh = errorOf(errhp);
    if (!srv || !eh) return OCI_INVALID_HANDLE;
    return guarded(&eh->errors, [&]() -> sword {
        // A live server handle is not enough: the version comes from the database, so the server
        // must be attached.
        if (!srv->db) throw notConnected();
        copyText(srv->db->versionText(), bufp, bufsz);
        return OCI_SUCCESS;
    });
}

sword OCIServerRelease(void* hndlp, OCIError* errhp, OraText* bufp, ub4 bufsz, ub1 hndltype, ub4* version)
{
    ServerHandle* srv = serverOf(hndlp, hndltype);
    ErrorHandle* eh = errorOf(errhp);
    if (!srv || !eh) return OCI_INVALID_HANDLE;
    return guarded(&eh->errors, [&]() -> sword {
        if (!srv->db) throw notConnected();
        copyText(srv->db->versionText(), bufp, bufsz);
        if (version) *version = srv->db->versionNumber();
        return OCI_SUCCESS;
    });
}

sword OCIPing(OCISvcCtx* svchp, OCIError* errhp, ub4)
{
    // The function passed in does nothing, so the result shows whether the handles are valid and
    // sessionOf can deliver a session. No SQL is run.
    return onSession(svchp, errhp, [](Session&) {});
}

// The handle is looked up as a service context, so a server handle is answered with
// OCI_INVALID_HANDLE.
sword OCIBreak(void* hndlp, OCIError* errhp)
{
    // Called from another thread while a call runs: touches no statement lock.
    return onSession(hndlp, errhp, [](Session& s) { s.interrupt(); });
}

sword OCIReset(void* hndlp, OCIError* errhp)
{
    // Takes back what OCIBreak requested, so that an interrupt still pending does not hit the next
    // call.
    return onSession(hndlp, errhp, [](Session& s) { s.clearInterrupt(); });
}

sword OCITransCommit(OCISvcCtx* svchp, OCIError* errhp, ub4)
{
    // Needed for the list of open LOBs. It is not tested for null here because onSession looks up
    // the same pointer and returns before calling the lambda if that fails.
    auto* svc = findAs<SvcHandle>(svchp, OCI_HTYPE_SVCCTX);
    return onSession(svchp, errhp, [svc](Session& s) {
        // The commit comes first: if it throws, the list of open LOBs is untouched and no LOB is
        // marked closed.
        s.commit();
        // LOBs left open: the work is committed all the same, their openness is given up and
        // the commit reports it
        bool open = false;
        // The exchange leaves an empty list behind, so the same LOBs are not reported again at the
        // next commit. Entries are bare addresses and go through findLob, as a locator may have
        // been freed meanwhile. Files and LOBs already closed do not count.
        for (const void* p : std::exchange(svc->openLobs, {}))
            if (LobHandle* lob = findLob(p); lob && lob->open && !lob->isFile) {
                lob->open = false;
                open = true;
            }
        // Thrown after the commit has taken effect. The client sees an error return for code
        // 22297, yet the transaction is finished and must not be repeated.
        if (open) throw CallError(22297, "ORA-22297: warning: Open LOBs exist at transaction commit time");
    });
}

sword OCITransRollback(OCISvcCtx* svchp, OCIError* errhp, ub4)
{
    return onSession(svchp, errhp, [](Session& s) { s.rollback(); });
}

} // extern "C"
