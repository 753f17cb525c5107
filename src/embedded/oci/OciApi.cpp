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
    auto* svc = findAs<SvcHandle>(svchp, OCI_HTYPE_SVCCTX);
    ErrorHandle* eh = errorOf(errhp);
    if (!svc || !eh) return OCI_INVALID_HANDLE;
    return guarded(&eh->errors, [&]() -> sword {
        f(*sessionOf(svc));
        return OCI_SUCCESS;
    });
}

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
    size_t n = utf8Fit(text, 0, size - 1);
    std::memcpy(buf, text.data(), n);
    buf[n] = '\0';
}

std::string ociApiTextArg(const OraText* p, int64_t len)
{
    if (!p) return {};
    if (len < 0) return std::string(reinterpret_cast<const char*>(p));
    return std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(len));
}

// ---- attributes -------------------------------------------------------------------------
using attr::get;
using attr::put;
using attr::putText;

// Bind positions: every placeholder of a SQL statement, each name once in a PL/SQL block.
ub4 bindPositions(const StmtHandle& s)
{
    if (s.stmtType == 5 || s.stmtType == 6 || s.stmtType == 7) return 0; // DDL binds nothing
    if (s.stmtType != 8 && s.stmtType != 9) return static_cast<ub4>(s.placeholders.size());
    std::vector<std::string> names;
    for (const auto& n : s.placeholders)
        if (std::find(names.begin(), names.end(), n) == names.end()) names.push_back(n);
    return static_cast<ub4>(names.size());
}

// The statement's id as V$SQLAREA shows it.
std::string ociApiSqlIdOf(const std::string& sql)
{
    return sqlIdOfHash(std::hash<std::string>{}(sql));
}

sword attrGetParam(const ParamHandle& p, void* attr, ub4* sizep, ub4 id)
{
    const ColumnInfo& c = p.column;
    static const std::string empty;
    switch (id) {
    case OCI_ATTR_DATA_SIZE:
        return put<ub2>(attr, sizep, static_cast<ub2>(std::min<uint32_t>(c.dataSize, 0xFFFF)));
    case OCI_ATTR_DATA_TYPE:
        return put<ub2>(attr, sizep, c.dataType);
    case OCI_ATTR_DISP_SIZE:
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
        return put<sb1>(attr, sizep, c.scale);
    case OCI_ATTR_IS_NULL:
        return put<ub1>(attr, sizep, c.nullable ? 1 : 0);
    case OCI_ATTR_TYPE_NAME:
    case OCI_ATTR_SCHEMA_NAME:
        return putText(attr, sizep, empty);
    case OCI_ATTR_CHARSET_ID:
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
        return attrGetMore(const_cast<ParamHandle&>(p), attr, sizep, id);
    }
}

sword attrGetStmt(StmtHandle& s, void* attr, ub4* sizep, ub4 id)
{
    switch (id) {
    case OCI_ATTR_STMT_TYPE:
        return put<ub2>(attr, sizep, s.stmtType);
    case OCI_ATTR_ROW_COUNT:
        return put<ub4>(attr, sizep, static_cast<ub4>(s.rowCount));
    case OCI_ATTR_UB8_ROW_COUNT:
        return put<oraub8>(attr, sizep, s.rowCount);
    case OCI_ATTR_ROWS_FETCHED:
        return put<ub4>(attr, sizep, s.rowsFetched);
    case OCI_ATTR_CURRENT_POSITION:
        return put<ub4>(attr, sizep, static_cast<ub4>(s.scrollable ? s.position : s.rowCount));
    case OCI_ATTR_PARAM_COUNT:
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
        if (s.sqlId.empty()) s.sqlId = ociApiSqlIdOf(s.sql);
        return putText(attr, sizep, s.sqlId);
    case OCI_ATTR_ROWID: {
        // the caller passes its ROWID descriptor, which receives the row
        // (a statement that recorded no row, such as a DELETE of every row, leaves it empty)
        auto* r = findAs<RowidHandle>(attr, OCI_DTYPE_ROWID);
        if (!r) throw CallError(1410, "ORA-01410: invalid ROWID");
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
        std::lock_guard lock(s.mutex);
        return attrGetStmt(s, attr, sizep, id);
    }
    case OCI_HTYPE_SERVER: {
        auto& srv = static_cast<ServerHandle&>(h);
        switch (id) {
        case OCI_ATTR_SERVER_STATUS:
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
            ErrorRecord r;
            return put<int>(attr, sizep, e.errors.peek(r) && isRecoverable(r.code) ? 1 : 0);
        }
        break;
    }
    case OCI_DTYPE_PARAM:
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
    if (ses.session) ses.session->setAppInfo(ses.module, ses.action, ses.clientInfo, ses.clientIdentifier);
}

sword attrSet(Handle& h, void* attr, ub4 size, ub4 id)
{
    switch (h.type) {
    case OCI_HTYPE_SVCCTX: {
        auto& svc = static_cast<SvcHandle&>(h);
        switch (id) {
        case OCI_ATTR_SERVER:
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
        std::string text = ociApiTextArg(static_cast<const OraText*>(attr), attr ? size : 0);
        switch (id) {
        case OCI_ATTR_USERNAME:
            ses.user = text;
            return OCI_SUCCESS;
        case OCI_ATTR_PASSWORD:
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

// ---- statements ------------------------------------------------------------------------
bool isSupportedDty(ub2 dty)
{
    switch (dty) {
    case SQLT_CHR:
    case SQLT_NUM:
    case SQLT_INT:
    case SQLT_FLT:
    case SQLT_STR:
    case SQLT_VNU:
    case SQLT_LNG:
    case SQLT_VCS:
    case SQLT_RID:
    case SQLT_DAT:
    case SQLT_VBI:
    case SQLT_BFLOAT:
    case SQLT_BDOUBLE:
    case SQLT_BIN:
    case SQLT_LBI:
    case SQLT_UIN:
    case SQLT_LVC:
    case SQLT_LVB:
    case SQLT_AFC:
    case SQLT_AVC:
    case SQLT_IBFLOAT:
    case SQLT_IBDOUBLE:
    case SQLT_RDD:
    case SQLT_CLOB:
    case SQLT_BLOB:
    case SQLT_BFILE:
    case SQLT_ODT:
    case SQLT_TIMESTAMP:
    case SQLT_TIMESTAMP_TZ:
    case SQLT_TIMESTAMP_LTZ:
    case SQLT_INTERVAL_YM:
    case SQLT_INTERVAL_DS:
        return true;
    default:
        return false;
    }
}

CallError unsupportedType()
{
    return CallError(3115, "ORA-03115: unsupported network datatype or representation");
}

CallError notExecuted()
{
    return CallError(24338, "ORA-24338: statement handle not executed");
}

std::string placeholderName(const OraText* p, sb4 len)
{
    std::string name = ociApiTextArg(p, len);
    size_t b = name.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    name = name.substr(b);
    if (!name.empty() && name[0] == ':') name.erase(0, 1);
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"') return name.substr(1, name.size() - 2);
    for (char& c : name)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

void prepareText(StmtHandle& s, const OraText* text, ub4 len)
{
    s.reset();
    // Into the room the text before had (reset empties it and keeps it).
    if (text) s.sql.assign(reinterpret_cast<const char*>(text), len);
    s.stmtType = scanStatementType(s.sql);
    s.placeholders = scanPlaceholders(s.sql);
    if (s.stmtType == 2 || s.stmtType == 3 || s.stmtType == 4) s.returningInto = scanReturningInto(s.sql);
}

// The bind or define of a statement that match, or a new one.
template <class T, class Match> T* ownedBy(StmtHandle& s, std::vector<std::unique_ptr<T>>& list, Match match)
{
    for (auto& existing : list)
        if (match(*existing)) return existing.get();
    auto fresh = std::make_unique<T>(s.env, &s);
    registerOwned(fresh.get());
    list.push_back(std::move(fresh));
    return list.back().get();
}

UserBuffer userBuffer(void* valuep, int64_t valueSz, ub2 dty, void* indp, ub2* len2, ub4* len4, ub2* rcodep)
{
    UserBuffer b;
    b.value = static_cast<char*>(valuep);
    b.valueSize = valueSz;
    b.dty = dty;
    b.ind = static_cast<sb2*>(indp);
    b.len2 = len2;
    b.len4 = len4;
    b.rcode = rcodep;
    b.setLayout();
    return b;
}

sword bindImpl(OCIStmt* stmtp, OCIBind** bindp, OCIError* errhp, const std::string& name, ub4 position,
               void* valuep, int64_t valueSz, ub2 dty, void* indp, ub2* alen2, ub4* alen4, ub2* rcodep,
               ub4 maxarr, ub4* curelep, ub4 mode)
{
    auto* s = findAs<StmtHandle>(stmtp, OCI_HTYPE_STMT);
    auto* eh = errorOf(errhp);
    if (!s || !eh || !bindp) return OCI_INVALID_HANDLE;
    std::lock_guard lock(s->mutex);
    return guarded(&eh->errors, [&]() -> sword {
        if (name.empty() && position == 0) throw CallError(1036, "ORA-01036: illegal variable name/number");
        if (!isSupportedDty(dty)) throw unsupportedType();
        BindHandle* b = ownedBy(*s, s->binds, [&](const BindHandle& x) {
            return name.empty() ? x.position == position : x.name == name;
        });
        b->name = name;
        b->position = name.empty() ? position : 0;
        b->buf = userBuffer(valuep, valueSz, dty, indp, alen2, alen4, rcodep);
        b->maxArray = maxarr;
        b->curElements = curelep;
        b->mode = mode;
        *bindp = reinterpret_cast<OCIBind*>(b);
        return OCI_SUCCESS;
    });
}

sword defineImpl(OCIStmt* stmtp, OCIDefine** defnp, OCIError* errhp, ub4 position, void* valuep,
                 int64_t valueSz, ub2 dty, void* indp, ub2* rlen2, ub4* rlen4, ub2* rcodep, ub4 mode)
{
    auto* s = findAs<StmtHandle>(stmtp, OCI_HTYPE_STMT);
    auto* eh = errorOf(errhp);
    if (!s || !eh || !defnp) return OCI_INVALID_HANDLE;
    std::lock_guard lock(s->mutex);
    return guarded(&eh->errors, [&]() -> sword {
        if (position == 0) throw CallError(1007, "ORA-01007: variable not in select list");
        if (!isSupportedDty(dty)) throw unsupportedType();
        DefineHandle* d =
            ownedBy(*s, s->defines, [&](const DefineHandle& x) { return x.position == position; });
        d->position = position;
        d->buf = userBuffer(valuep, valueSz, dty, indp, rlen2, rlen4, rcodep);
        d->mode = mode;
        *defnp = reinterpret_cast<OCIDefine*>(d);
        return OCI_SUCCESS;
    });
}

// The placeholder a bind stands for (upper case, without ':').
std::string placeholderOf(const BindHandle& b, Statement& st)
{
    if (!b.name.empty()) return b.name;
    const auto& names = st.bindNames();
    return b.position >= 1 && b.position <= names.size() ? names[b.position - 1] : std::string();
}

// The placeholder (from 1) each bind by name of the handle fills, 0 where the name is not the
// statement's (its bind then reports the error): found once for an execute, not once a row.
std::vector<int> namedBindSlots(StmtHandle& s)
{
    const auto& names = s.prepared->bindNames();
    std::vector<int> slots;
    slots.reserve(s.binds.size());
    for (const auto& b : s.binds) {
        std::string n = b->name;
        if (!n.empty() && n[0] == ':') n.erase(0, 1);
        n = upperAscii(n);
        const auto at = std::find(names.begin(), names.end(), n);
        slots.push_back(b->name.empty() || at == names.end() ? 0 : int(at - names.begin()) + 1);
    }
    return slots;
}

// into: the RETURNING ... INTO placeholders, which only receive values. slots: namedBindSlots.
// inPlace: the rows of a group (Statement::executeRows), whose texts may be bound where they are.
void applyBinds(StmtHandle& s, ub4 row, Session* session, const std::vector<std::string>& into = {},
                const std::vector<int>* slots = nullptr, bool inPlace = false)
{
    Statement& st = *s.prepared;
    for (size_t k = 0; k < s.binds.size(); ++k) {
        const auto& b = s.binds[k];
        if (!into.empty() && std::find(into.begin(), into.end(), placeholderOf(*b, st)) != into.end())
            continue;
        const bool atExec = (b->mode & OCI_DATA_AT_EXEC) != 0;
        const int position = slots && k < slots->size() && (*slots)[k] > 0 ? (*slots)[k]
                             : b->name.empty()                             ? static_cast<int>(b->position)
                                                                           : 0;
        if (!atExec && position > 0) {
            if (inPlace)
                if (const char* text = terminatedBindText(*b, row); text && st.bindInPlace(position, text))
                    continue;
            if (Value* slot = st.bindSlot(position)) {
                readBind(*b, row, session, *slot);
                continue;
            }
        }
        Value v = atExec ? pieceBindValue(*b, row) : readBind(*b, row, session);
        if (slots && k < slots->size() && (*slots)[k] > 0)
            st.bind((*slots)[k], v);
        else if (!b->name.empty())
            st.bind(b->name, v);
        else
            st.bind(static_cast<int>(b->position), v);
    }
}

// After a DML statement with RETURNING ... INTO: element j of each INTO bind takes the value of
// row j the statement wrote (a NULL when it wrote none); more rows than the bind's elements fail.
// A bind with an OCIBindDynamic out callback takes every row through it, as index j of iteration iter.
void returnIntoBinds(StmtHandle& s, Session* session, const std::vector<std::string>& into, ub4 iter)
{
    Statement& st = *s.prepared;
    const auto& rows = st.returnedRows();
    for (size_t k = 0; k < into.size(); ++k) {
        BindHandle* bind = nullptr;
        for (const auto& b : s.binds)
            if (placeholderOf(*b, st) == into[k]) bind = b.get();
        if (!bind) throw CallError(1008, "ORA-01008: not all variables bound");
        auto valueOf = [&](size_t j) {
            Value v = k < rows[j].size() ? rows[j][k] : Value();
            const uint16_t type = v.kind == Value::Integer || v.kind == Value::Real ? dtNumber : dtVarchar2;
            return std::pair<Value, uint16_t>(std::move(v), type);
        };
        if (bind->outCallback) {
            // as OCI does, a statement that wrote no row calls nothing
            bind->rowsReturned = static_cast<ub4>(rows.size());
            for (size_t j = 0; j < rows.size(); ++j) {
                auto [v, type] = valueOf(j);
                returnThroughCallback(*bind, iter, static_cast<ub4>(j), v, type, session);
            }
            continue;
        }
        const size_t capacity = std::max<size_t>(bind->maxArray, 1);
        if (rows.size() > capacity)
            throw CallError(1422, "ORA-01422: exact fetch returns more than requested number of rows");
        if (rows.empty()) writeValue(bind->buf, 0, Value(), dtVarchar2, session);
        for (size_t j = 0; j < rows.size(); ++j) {
            auto [v, type] = valueOf(j);
            writeValue(bind->buf, static_cast<ub4>(j), v, type, session);
        }
        if (bind->curElements) *bind->curElements = static_cast<ub4>(rows.size());
    }
}

// A LOB bind keeps its locator when the block left the value it had (a locator of a table's
// LOB stays one); a value the block gave goes into the locator.
bool lobUnchanged(const BindHandle& b, const Value& v)
{
    if (!b.buf.value || v.isNull()) return false;
    void* p = nullptr;
    std::memcpy(&p, b.buf.valueAt(0), sizeof p);
    const auto* lob = findAs<LobHandle>(p, OCI_DTYPE_LOB);
    return lob && lob->initialized && lob->data == v.s;
}

// After a PL/SQL block: the values the block left in its placeholders.
void returnOutBinds(StmtHandle& s, Session* session)
{
    Statement& st = *s.prepared;
    const auto& names = st.bindNames();
    for (const auto& b : s.binds) {
        const ub2 dty = b->buf.dty;
        if (dty == SQLT_RDD || (!b->buf.value && !b->outCallback)) continue;
        std::string name = b->name;
        if (name.empty()) {
            if (b->position == 0 || b->position > names.size()) continue;
            name = names[b->position - 1];
        }
        Value v = st.outValue(name);
        const uint16_t type = v.kind == Value::Integer || v.kind == Value::Real ? dtNumber : dtVarchar2;
        if (b->outCallback) {
            b->rowsReturned = 1;
            returnThroughCallback(*b, 0, 0, v, type, session);
            continue;
        }
        if ((dty == SQLT_CLOB || dty == SQLT_BLOB) && lobUnchanged(*b, v)) continue;
        if (b->maxArray > 0 && b->curElements) {
            // an array bind (DBMS_OUTPUT.GET_LINES): the elements come as texts each ended by NUL
            ub4 count = 0;
            if (v.kind == Value::Text) {
                size_t from = 0;
                for (size_t end; count < b->maxArray && (end = v.s.find('\0', from)) != std::string::npos;
                     from = end + 1) {
                    std::string element = v.s.substr(from, end - from);
                    writeValue(b->buf, count++, element.empty() ? Value() : Value::text(element), dtVarchar2,
                               session);
                }
            }
            *b->curElements = count;
            continue;
        }
        writeValue(b->buf, 0, v, type, session);
    }
}

// Writes row into element got of the defines from define `from` on; false when a define of
// OCI_DYNAMIC_FETCH without a callback waits for the client's buffers (OCIStmtSetPieceInfo).
bool writeRowDefines(StmtHandle& s, const std::vector<Value>& row, ub4 got, size_t from, bool& truncated,
                     bool& nullWithoutIndicator)
{
    Session* session = s.session.get();
    for (size_t k = from; k < s.defines.size(); ++k) {
        const auto& d = s.defines[k];
        const size_t c = d->position - 1;
        static const Value null;
        const Value& v = c < row.size() ? row[c] : null;
        if (d->mode & OCI_DYNAMIC_FETCH) {
            if (!writeDefinePieces(s, k, v, s.columns[c].dataType, got)) return false;
            continue;
        }
        ub2 code = writeValue(d->buf, got, v, s.columns[c].dataType, session);
        if (code == 1406)
            truncated = true;
        else if (code == 1405 && !d->buf.ind)
            nullWithoutIndicator = true;
    }
    return true;
}

// The next piece of a polled define, then the rest of its row.
sword resumeRow(StmtHandle& s, ErrorHandle& eh)
{
    if (!resumeFetchPieces(s)) return OCI_NEED_DATA;
    bool truncated = false, nullWithoutIndicator = false;
    if (!writeRowDefines(s, s.row, 0, s.pieceDefine + 1, truncated, nullWithoutIndicator))
        return OCI_NEED_DATA;
    s.rowsFetched = 1;
    s.rowCount += 1;
    if (nullWithoutIndicator) throw CallError(1405, "ORA-01405: fetched column value is NULL");
    if (truncated) {
        eh.errors.set(24345, "ORA-24345: A Truncation or null fetch error occurred");
        return OCI_SUCCESS_WITH_INFO;
    }
    return OCI_SUCCESS;
}

// Writes up to nrows rows into the defines; nextRow(k) gives row k of this fetch or nullptr
// at the end.
template <class NextRow> sword fetchInto(StmtHandle& s, ErrorHandle& eh, ub4 nrows, NextRow nextRow)
{
    const size_t ncol = s.columns.size();
    for (const auto& d : s.defines)
        if (d->position > ncol) throw CallError(1007, "ORA-01007: variable not in select list");
    bool truncated = false, nullWithoutIndicator = false;
    ub4 got = 0;
    try {
        for (; got < nrows; ++got) {
            const std::vector<Value>* row = nextRow(got);
            if (!row) break;
            if (!writeRowDefines(s, *row, got, 0, truncated, nullWithoutIndicator)) {
                // a define polled piece by piece: the row ends in later fetches
                if (nrows != 1) throw unsupportedType();
                s.rowsFetched = 0;
                return OCI_NEED_DATA;
            }
        }
    } catch (...) {
        s.rowsFetched = got;
        s.rowCount += got;
        throw;
    }
    s.rowsFetched = got;
    s.rowCount += got;
    if (nullWithoutIndicator) throw CallError(1405, "ORA-01405: fetched column value is NULL");
    if (truncated) eh.errors.set(24345, "ORA-24345: A Truncation or null fetch error occurred");
    if (got < nrows) return OCI_NO_DATA;
    return truncated ? OCI_SUCCESS_WITH_INFO : OCI_SUCCESS;
}

// Ends the cursor's fetch call when the fetch returns (a cursor read to its end has ended
// it with itself).
struct FetchCallEnd {
    StmtHandle& s;
    ~FetchCallEnd()
    {
        if (s.cursor) s.cursor->endFetchCall();
    }
};

sword fetchRows(StmtHandle& s, ErrorHandle& eh, ub4 nrows)
{
    if (!s.described || !s.prepared || s.describedOnly) throw notExecuted();
    if (s.pieceHandle && s.pieceHandle->type == OCI_HTYPE_DEFINE && nrows > 0) return resumeRow(s, eh);
    if (!s.cursor || s.endOfFetch) {
        s.rowsFetched = 0;
        return OCI_NO_DATA;
    }
    if (nrows == 0) { // cancels the cursor
        s.pieceHandle = nullptr;
        s.cursor.reset();
        s.endOfFetch = true;
        s.rowsFetched = 0;
        return OCI_SUCCESS;
    }
    FetchCallEnd callEnd{s};
    return fetchInto(s, eh, nrows, [&](ub4) {
        if (s.cursor->next(s.row)) return &s.row;
        s.endOfFetch = true;
        s.cursor.reset();
        return static_cast<std::vector<Value>*>(nullptr);
    });
}

// Row n (from 1) of a scrollable cursor, reading on as far as needed; nullptr past the end.
const std::vector<Value>* scrollRow(StmtHandle& s, uint64_t n)
{
    while (s.scrollRows.size() < n && s.cursor) {
        if (!s.cursor->next(s.row)) {
            s.cursor.reset();
            break;
        }
        s.scrollRows.push_back(s.row);
    }
    return n >= 1 && n <= s.scrollRows.size() ? &s.scrollRows[n - 1] : nullptr;
}

// A fetch of a scrollable cursor: nrows rows forward from the row the orientation names
// (FIRST row 1, LAST the last row, NEXT/PRIOR one after/before the current one, ABSOLUTE
// offset, RELATIVE current + offset, CURRENT the current one). A start outside the rows
// fetches nothing (OCI_NO_DATA) and keeps the position.
sword scrollFetch(StmtHandle& s, ErrorHandle& eh, ub4 nrows, ub2 orientation, sb4 offset)
{
    if (!s.described || !s.prepared || s.describedOnly) throw notExecuted();
    if (nrows == 0) {
        s.cursor.reset();
        s.scrollRows.clear();
        s.endOfFetch = true;
        s.rowsFetched = 0;
        return OCI_SUCCESS;
    }
    const int64_t at = int64_t(s.position);
    int64_t start = 0;
    switch (orientation) {
    case OCI_DEFAULT:
    case OCI_FETCH_NEXT:
        start = at + 1;
        break;
    case OCI_FETCH_CURRENT:
        start = at;
        break;
    case OCI_FETCH_FIRST:
        start = 1;
        break;
    case OCI_FETCH_LAST:
        scrollRow(s, UINT64_MAX);
        start = int64_t(s.scrollRows.size());
        break;
    case OCI_FETCH_PRIOR:
        start = at - 1;
        break;
    case OCI_FETCH_ABSOLUTE:
        start = offset;
        break;
    case OCI_FETCH_RELATIVE:
        start = at + offset;
        break;
    default:
        throw CallError(24391, "ORA-24391: invalid fetch operation");
    }
    if (start < 1 || !scrollRow(s, uint64_t(start))) {
        s.rowsFetched = 0;
        return OCI_NO_DATA;
    }
    FetchCallEnd callEnd{s};
    sword rc = fetchInto(s, eh, nrows, [&](ub4 k) {
        return const_cast<std::vector<Value>*>(scrollRow(s, uint64_t(start) + k));
    });
    s.position = uint64_t(start) + s.rowsFetched - 1;
    s.rowCount = std::max<uint64_t>(s.scrollRows.size(), s.position);
    return rc;
}

sword executeStatement(SvcHandle& svc, StmtHandle& s, ErrorHandle& eh, ub4 iters, ub4 rowoff, ub4 mode)
{
    std::shared_ptr<Session> session = sessionOf(&svc);
    if (auto* ses = findAs<SessionHandle>(svc.session, OCI_HTYPE_SESSION)) applyPendingSchema(*ses);
    if (s.pieceHandle && s.pieceHandle->type == OCI_HTYPE_DEFINE) s.pieceHandle = nullptr; // a fetch given up
    s.cursor.reset();
    s.scrollRows.clear();
    s.position = 0;
    s.scrollable = (mode & OCI_STMT_SCROLLABLE_READONLY) != 0;
    s.params.clear();
    s.endOfFetch = false;
    s.rowsFetched = 0;
    s.rowCount = 0;
    s.parseErrorOffset = 0;
    s.describedOnly = false;
    if (s.sql.empty()) throw CallError(24337, "ORA-24337: statement handle not prepared");
    uint64_t total = 0;
    try {
        if (!s.prepared || s.session != session) {
            s.prepared.reset();
            s.described = false;
            s.session = session;
            s.prepared = session->prepare(s.sql);
        }
        Statement& st = *s.prepared;
        if (mode & (OCI_DESCRIBE_ONLY | OCI_PARSE_ONLY)) {
            // nothing runs: the text is checked and a query's columns described
            s.columns = st.columns();
            s.described = st.statementType() == 1;
            s.describedOnly = true;
            return OCI_SUCCESS;
        }
        const ub2 kind = st.statementType();
        const bool query = kind == 1;
        if (!query && iters == 0) throw CallError(24333, "ORA-24333: zero iteration count");
        const ub4 rounds = query ? 1 : iters;
        const bool batchErrors = (mode & OCI_BATCH_ERRORS) && !query && kind != 8 && kind != 9;
        bool anyInfo = false;
        OraError info(0, "");
        eh.rowErrors.clear();
        s.dmlErrors = 0;
        s.dmlRowCounts.clear();
        s.lastRowid.clear();
        s.lastRowidNumber.reset();
        const std::vector<std::string> into = query ? std::vector<std::string>{} : st.returningInto();
        // binds of OCI_DATA_AT_EXEC polled piece by piece: OCI_NEED_DATA until the last piece
        if (sword need = gatherBindPieces(s, rounds); need != OCI_SUCCESS) return need;
        struct PiecesEnd {
            StmtHandle& s;
            ~PiecesEnd() { endBindPieces(s); }
        } piecesEnd{s};
        const std::vector<int> slots = namedBindSlots(s);
        // the rows of an array DML are one call of the session (its last row written asked once)
        const bool array = rounds > 1 && (kind == 2 || kind == 3 || kind == 4);
        struct ArrayEnd {
            Statement* st;
            StmtHandle& s;
            void operator()()
            {
                if (!st) return;
                st->arrayEnds();
                if (std::string rowid = st->lastRowid(); !rowid.empty()) {
                    s.lastRowid = rowid;
                    s.lastRowidNumber.reset();
                }
                st = nullptr;
            }
            ~ArrayEnd() { (*this)(); }
        } arrayEnd{array ? &st : nullptr, s};
        if (array) st.arrayBegins();
        // The rows of an array INSERT after its first go to the server in groups, each written by
        // one statement; a group that fails is run again row by row, which keeps the rows before
        // its failing row and reports the error at that row. Groups have a power of two rows (up
        // to groupRows), so that arrays of every size take the few statements already made.
        constexpr ub4 groupRows = 256;
        bool inGroups = array && kind == 4 && into.empty();
        ub4 singlyUntil = 0;
        for (ub4 r = 0; r < rounds; ++r) {
            if (inGroups && r > 0 && r >= singlyUntil && rounds - r >= 2) {
                const ub4 first = rowoff + r;
                ub4 asked = groupRows;
                while (asked > rounds - r)
                    asked /= 2;
                const int done = st.executeRows(int(asked), [&](int k) {
                    applyBinds(s, first + ub4(k), session.get(), into, &slots, true);
                });
                if (done > 0) {
                    total += ub4(done);
                    s.dmlRowCounts.insert(s.dmlRowCounts.end(), size_t(done), 1);
                    r += ub4(done) - 1;
                    continue;
                }
                if (done < 0)
                    inGroups = false;
                else
                    singlyUntil = r + asked;
            }
            try {
                applyBinds(s, rowoff + r, session.get(), into, &slots);
                bool withInfo = false;
                std::unique_ptr<Cursor> cursor = st.execute(&withInfo, &info);
                anyInfo = anyInfo || withInfo;
                if (cursor) {
                    s.cursor = std::move(cursor);
                } else if (kind == 8 || kind == 9) {
                    ++total; // a PL/SQL block counts its runs
                } else {
                    total += st.rowCount();
                    s.dmlRowCounts.push_back(st.rowCount());
                    // (a row's number is kept as it is: its text is made if it is asked for)
                    if (!array) {
                        if (const auto number = st.lastRowidNumber()) {
                            s.lastRowidNumber = number;
                            s.lastRowid.clear();
                        } else if (std::string rowid = st.lastRowid(); !rowid.empty()) {
                            s.lastRowid = rowid;
                            s.lastRowidNumber.reset();
                        }
                    }
                    if (!into.empty()) returnIntoBinds(s, session.get(), into, r);
                }
            } catch (const OraError& e) {
                // a row whose failure took the transaction with it fails the array: the rows
                // before it are gone too
                if (!batchErrors || e.code == 1013 || session->transactionLost()) throw;
                eh.rowErrors.push_back(RowError{ErrorRecord{e.code, e.message}, r});
                if (kind != 1) s.dmlRowCounts.push_back(0);
            } catch (const CallError& e) {
                if (!batchErrors) throw;
                eh.rowErrors.push_back(RowError{ErrorRecord{e.code, e.message}, r});
                if (kind != 1) s.dmlRowCounts.push_back(0);
            }
        }
        arrayEnd();
        s.dmlErrors = static_cast<ub4>(eh.rowErrors.size());
        if (s.cursor) {
            s.columns = st.columns();
            s.described = true;
            s.row.resize(s.columns.size());
        } else {
            s.rowCount = total;
        }
        if (kind == 8 || kind == 9 || kind == 10) returnOutBinds(s, session.get()); // blocks and CALL
        if (mode & OCI_COMMIT_ON_SUCCESS) session->commit();
        sword rc = OCI_SUCCESS;
        if (anyInfo) {
            eh.errors.set(info.code, info.message);
            rc = OCI_SUCCESS_WITH_INFO;
        }
        if (s.dmlErrors > 0) {
            eh.errors.set(24381, "ORA-24381: error(s) in array DML");
            rc = OCI_SUCCESS_WITH_INFO;
        }
        if (s.cursor && iters > 0) {
            sword f = s.scrollable ? scrollFetch(s, eh, iters, OCI_FETCH_NEXT, 0) : fetchRows(s, eh, iters);
            if (f != OCI_SUCCESS) return f;
        }
        return rc;
    } catch (const OraError& e) {
        s.parseErrorOffset = static_cast<ub2>(std::clamp(e.offset, 0, 0xFFFF));
        // rows of a transaction that is lost count as none
        s.rowCount = session->transactionLost() ? 0 : total;
        throw;
    }
}

// OCIParamGet on an error handle after a batch-errors execute: the row error at pos
// (from 0) as an error handle of its own, with OCI_ATTR_DML_ROW_OFFSET. A valid error
// handle already in *parmdpp receives it; else a new one of the environment does.
sword rowErrorGet(const void* hndlp, OCIError* errhp, void** parmdpp, ub4 pos)
{
    auto* src = findAs<ErrorHandle>(hndlp, OCI_HTYPE_ERROR);
    ErrorHandle* eh = errorOf(errhp);
    if (!src || !eh || !parmdpp) return OCI_INVALID_HANDLE;
    return guarded(&eh->errors, [&]() -> sword {
        if (pos >= src->rowErrors.size())
            throw CallError(24334, "ORA-24334: no descriptor for this position");
        const RowError re = src->rowErrors[pos];
        auto* target = findAs<ErrorHandle>(*parmdpp, OCI_HTYPE_ERROR);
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
    EnvHandle* env = parent->type == OCI_HTYPE_ENV ? static_cast<EnvHandle*>(parent) : parent->env;
    if (!env) return OCI_INVALID_HANDLE;
    try {
        Handle* h = nullptr;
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
            h = env->create<IntervalHandle>(type, env);
            break;
        case OCI_DTYPE_LOB + 1000:
            h = env->create<LobHandle>(env);
            break;
        case OCI_DTYPE_FILE + 1000:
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
            auto name = descriptor ? names.end() : names.find(type);
            return fail(&env->errors, 3001,
                        std::string("ORA-03001: unimplemented feature: ") +
                            (descriptor ? "OCIDescriptorAlloc of descriptor type "
                                        : "OCIHandleAlloc of handle type ") +
                            std::to_string(type) +
                            (name != names.end() ? std::string(" (") + name->second + ")" : ""));
        }
        }
        if (xtramemSz) {
            h->userMemory.resize(xtramemSz);
            if (usrmempp) *usrmempp = h->userMemory.data();
        }
        *out = h;
        return OCI_SUCCESS;
    } catch (...) {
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
    if (major) *major = 19;
    if (minor) *minor = 3;
    if (update) *update = 0;
    if (patch) *patch = 0;
    if (portUpdate) *portUpdate = 0;
}

sword OCIEnvNlsCreate(OCIEnv** envhpp, ub4 mode, void*, void* (*)(void*, size_t),
                      void* (*)(void*, void*, size_t), void (*)(void*, void*), size_t xtramemSz,
                      void** usrmempp, ub2 charset, ub2 ncharset)
{
    if (!envhpp) return OCI_INVALID_HANDLE;
    try {
        auto env = std::make_unique<EnvHandle>();
        env->mode = mode;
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
    return OCIEnvNlsCreate(envhpp, mode, ctxp, malocfp, ralocfp, mfreefp, xtramemSz, usrmempp, 873, 873);
}

sword OCIHandleAlloc(const void* parenth, void** hndlpp, ub4 type, size_t xtramemSz, void** usrmempp)
{
    return allocateChild(parenth, hndlpp, type, false, xtramemSz, usrmempp);
}

sword OCIHandleFree(void* hndlp, ub4 type)
{
    Handle* h = findHandle(hndlp, type);
    if (!h) return OCI_INVALID_HANDLE;
    switch (type) {
    case OCI_HTYPE_ENV:
        delete static_cast<EnvHandle*>(h);
        return OCI_SUCCESS;
    case OCI_HTYPE_BIND:
    case OCI_HTYPE_DEFINE:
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
    if (type == OCI_DTYPE_PARAM || type == OCI_HTYPE_DESCRIBE) {
        Handle* any = findHandle(descp, OCI_DTYPE_PARAM);
        if (any && dynamic_cast<DescribeParam*>(any)) return OCI_SUCCESS; // goes with its describe handle
        auto* p = dynamic_cast<ParamHandle*>(any);
        if (!p) return OCI_INVALID_HANDLE;
        StmtHandle* s = p->stmt;
        std::lock_guard lock(s->mutex);
        auto it =
            std::find_if(s->params.begin(), s->params.end(), [p](const auto& x) { return x.get() == p; });
        if (it != s->params.end()) s->params.erase(it);
        return OCI_SUCCESS;
    }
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
    const ErrorSink* sink = nullptr;
    if (type == OCI_HTYPE_ERROR) {
        if (auto* eh = findAs<ErrorHandle>(hndlp, OCI_HTYPE_ERROR)) sink = &eh->errors;
    } else if (type == OCI_HTYPE_ENV) {
        if (auto* env = findAs<EnvHandle>(hndlp, OCI_HTYPE_ENV)) sink = &env->errors;
    }
    if (!sink) return OCI_INVALID_HANDLE;
    ErrorRecord r;
    if (!sink->get(recordno, r)) return OCI_NO_DATA;
    if (errcodep) *errcodep = r.code;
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
    return guarded(eh ? &eh->errors : nullptr, [&] { return attrGet(*h, attributep, sizep, attrtype); });
}

sword OCIAttrSet(void* trgthndlp, ub4 trghndltyp, void* attributep, ub4 size, ub4 attrtype, OCIError* errhp)
{
    Handle* h = findHandle(trgthndlp, trghndltyp);
    if (!h) return OCI_INVALID_HANDLE;
    ErrorHandle* eh = errorOf(errhp);
    return guarded(eh ? &eh->errors : nullptr, [&] { return attrSet(*h, attributep, size, attrtype); });
}

sword OCIParamGet(const void* hndlp, ub4 htype, OCIError* errhp, void** parmdpp, ub4 pos)
{
    if (htype == OCI_HTYPE_ERROR) return rowErrorGet(hndlp, errhp, parmdpp, pos);
    if (htype == OCI_DTYPE_PARAM || htype == OCI_HTYPE_DESCRIBE)
        return describePartGet(hndlp, errhp, parmdpp, pos);
    auto* s = htype == OCI_HTYPE_STMT ? findAs<StmtHandle>(hndlp, OCI_HTYPE_STMT) : nullptr;
    ErrorHandle* eh = errorOf(errhp);
    if (!s || !eh || !parmdpp) return OCI_INVALID_HANDLE;
    std::lock_guard lock(s->mutex);
    return guarded(&eh->errors, [&]() -> sword {
        if (!s->described) throw notExecuted();
        if (pos == 0 || pos > s->columns.size())
            throw CallError(24334, "ORA-24334: no descriptor for this position");
        if (s->describeSets.empty() || *s->describeSets.back() != s->columns)
            s->describeSets.push_back(std::make_unique<const std::vector<ColumnInfo>>(s->columns));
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
    srv->db.reset();
    return OCI_SUCCESS;
}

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
        if (credt == OCI_CRED_EXT)
            throw CallError(1017, "ORA-01017: invalid username/password; logon denied");
        const int connectMode = static_cast<int>(mode & (OCI_SYSDBA | OCI_SYSOPER));
        std::shared_ptr<Session> session = srv->db->logon(ses->user, ses->password, connectMode);
        ses->db = srv->db;
        ses->session = std::move(session);
        svc->session = ses;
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
    auto* ses = findAs<SessionHandle>(usrhp ? static_cast<void*>(usrhp) : svc->session, OCI_HTYPE_SESSION);
    if (!ses) return OCI_INVALID_HANDLE;
    return guarded(&eh->errors, [&]() -> sword {
        // statements may still hold the engine session: end it here so its locks go now
        if (ses->session) ses->session->end();
        ses->session.reset();
        ses->db.reset();
        return OCI_SUCCESS;
    });
}

sword OCILogon2(OCIEnv* envhp, OCIError* errhp, OCISvcCtx** svchp, const OraText* username, ub4 unameLen,
                const OraText* password, ub4 passwdLen, const OraText* dbname, ub4 dbnameLen, ub4)
{
    auto* env = findAs<EnvHandle>(envhp, OCI_HTYPE_ENV);
    ErrorHandle* eh = errorOf(errhp);
    if (!env || !eh || !svchp) return OCI_INVALID_HANDLE;
    SvcHandle* svc = nullptr;
    ServerHandle* srv = nullptr;
    SessionHandle* ses = nullptr;
    sword rc = guarded(&eh->errors, [&]() -> sword {
        svc = env->create<SvcHandle>(env);
        srv = env->create<ServerHandle>(env);
        ses = env->create<SessionHandle>(env);
        svc->fromLogon = true;
        svc->server = srv;
        svc->session = ses;
        std::string name = ociApiTextArg(dbname, dbname ? dbnameLen : 0);
        srv->db = openDatabase(name);
        if (!srv->db) throw unknownServer(name);
        srv->name = name;
        ses->user = ociApiTextArg(username, username ? unameLen : 0);
        std::string secret = ociApiTextArg(password, password ? passwdLen : 0);
        ses->session = srv->db->logon(ses->user, secret, 0);
        std::fill(secret.begin(), secret.end(), '\0');
        ses->db = srv->db;
        return OCI_SUCCESS;
    });
    if (rc != OCI_SUCCESS) {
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
    if (!svc || !eh || !svc->fromLogon) return OCI_INVALID_HANDLE;
    EnvHandle* env = svc->env;
    if (auto* ses = findAs<SessionHandle>(svc->session, OCI_HTYPE_SESSION); ses && ses->session) {
        try {
            ses->session->end();
        } catch (...) {
        }
    }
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
    return onSession(svchp, errhp, [](Session&) {});
}

sword OCIBreak(void* hndlp, OCIError* errhp)
{
    // Called from another thread while a call runs: touches no statement lock.
    return onSession(hndlp, errhp, [](Session& s) { s.interrupt(); });
}

sword OCIReset(void* hndlp, OCIError* errhp)
{
    return onSession(hndlp, errhp, [](Session& s) { s.clearInterrupt(); });
}

sword OCITransCommit(OCISvcCtx* svchp, OCIError* errhp, ub4)
{
    auto* svc = findAs<SvcHandle>(svchp, OCI_HTYPE_SVCCTX);
    return onSession(svchp, errhp, [svc](Session& s) {
        s.commit();
        // LOBs left open: the work is committed all the same, their openness is given up and
        // the commit reports it
        bool open = false;
        for (const void* p : std::exchange(svc->openLobs, {}))
            if (LobHandle* lob = findLob(p); lob && lob->open && !lob->isFile) {
                lob->open = false;
                open = true;
            }
        if (open) throw CallError(22297, "ORA-22297: warning: Open LOBs exist at transaction commit time");
    });
}

sword OCITransRollback(OCISvcCtx* svchp, OCIError* errhp, ub4)
{
    return onSession(svchp, errhp, [](Session& s) { s.rollback(); });
}

// =========================================================================================
// Statements
// =========================================================================================
sword OCIStmtPrepare(OCIStmt* stmtp, OCIError* errhp, const OraText* stmt, ub4 stmtLen, ub4, ub4)
{
    auto* s = findAs<StmtHandle>(stmtp, OCI_HTYPE_STMT);
    ErrorHandle* eh = errorOf(errhp);
    if (!s || !eh) return OCI_INVALID_HANDLE;
    std::lock_guard lock(s->mutex);
    return guarded(&eh->errors, [&]() -> sword {
        prepareText(*s, stmt, stmtLen);
        return OCI_SUCCESS;
    });
}

sword OCIStmtPrepare2(OCISvcCtx* svchp, OCIStmt** stmtp, OCIError* errhp, const OraText* stmt, ub4 stmtLen,
                      const OraText*, ub4, ub4, ub4)
{
    auto* svc = findAs<SvcHandle>(svchp, OCI_HTYPE_SVCCTX);
    ErrorHandle* eh = errorOf(errhp);
    if (!svc || !eh || !stmtp) return OCI_INVALID_HANDLE;
    return guarded(&eh->errors, [&]() -> sword {
        auto* s = svc->env->create<StmtHandle>(svc->env);
        s->fromPrepare2 = true;
        prepareText(*s, stmt, stmtLen);
        *stmtp = reinterpret_cast<OCIStmt*>(s);
        return OCI_SUCCESS;
    });
}

sword OCIStmtRelease(OCIStmt* stmtp, OCIError* errhp, const OraText*, ub4, ub4)
{
    auto* s = findAs<StmtHandle>(stmtp, OCI_HTYPE_STMT);
    ErrorHandle* eh = errorOf(errhp);
    if (!s || !eh) return OCI_INVALID_HANDLE;
    s->env->release(s);
    return OCI_SUCCESS;
}

sword OCIBindByName(OCIStmt* stmtp, OCIBind** bindp, OCIError* errhp, const OraText* placeholder,
                    sb4 placehLen, void* valuep, sb4 valueSz, ub2 dty, void* indp, ub2* alenp, ub2* rcodep,
                    ub4 maxarrLen, ub4* curelep, ub4 mode)
{
    return bindImpl(stmtp, bindp, errhp, placeholderName(placeholder, placehLen), 0, valuep, valueSz, dty,
                    indp, alenp, nullptr, rcodep, maxarrLen, curelep, mode);
}

sword OCIBindByName2(OCIStmt* stmtp, OCIBind** bindp, OCIError* errhp, const OraText* placeholder,
                     sb4 placehLen, void* valuep, orasb8 valueSz, ub2 dty, void* indp, ub4* alenp,
                     ub2* rcodep, ub4 maxarrLen, ub4* curelep, ub4 mode)
{
    return bindImpl(stmtp, bindp, errhp, placeholderName(placeholder, placehLen), 0, valuep, valueSz, dty,
                    indp, nullptr, alenp, rcodep, maxarrLen, curelep, mode);
}

sword OCIBindByPos(OCIStmt* stmtp, OCIBind** bindp, OCIError* errhp, ub4 position, void* valuep, sb4 valueSz,
                   ub2 dty, void* indp, ub2* alenp, ub2* rcodep, ub4 maxarrLen, ub4* curelep, ub4 mode)
{
    return bindImpl(stmtp, bindp, errhp, {}, position, valuep, valueSz, dty, indp, alenp, nullptr, rcodep,
                    maxarrLen, curelep, mode);
}

sword OCIBindByPos2(OCIStmt* stmtp, OCIBind** bindp, OCIError* errhp, ub4 position, void* valuep,
                    orasb8 valueSz, ub2 dty, void* indp, ub4* alenp, ub2* rcodep, ub4 maxarrLen, ub4* curelep,
                    ub4 mode)
{
    return bindImpl(stmtp, bindp, errhp, {}, position, valuep, valueSz, dty, indp, nullptr, alenp, rcodep,
                    maxarrLen, curelep, mode);
}

sword OCIBindArrayOfStruct(OCIBind* bindp, OCIError* errhp, ub4 pvskip, ub4 indskip, ub4 alskip, ub4 rcskip)
{
    auto* b = findAs<BindHandle>(bindp, OCI_HTYPE_BIND);
    ErrorHandle* eh = errorOf(errhp);
    if (!b || !eh) return OCI_INVALID_HANDLE;
    std::lock_guard lock(b->stmt->mutex);
    b->buf.valueSkip = pvskip;
    b->buf.indSkip = indskip;
    b->buf.lenSkip = alskip;
    b->buf.rcodeSkip = rcskip;
    return OCI_SUCCESS;
}

sword OCIDefineByPos(OCIStmt* stmtp, OCIDefine** defnp, OCIError* errhp, ub4 position, void* valuep,
                     sb4 valueSz, ub2 dty, void* indp, ub2* rlenp, ub2* rcodep, ub4 mode)
{
    return defineImpl(stmtp, defnp, errhp, position, valuep, valueSz, dty, indp, rlenp, nullptr, rcodep,
                      mode);
}

sword OCIDefineByPos2(OCIStmt* stmtp, OCIDefine** defnp, OCIError* errhp, ub4 position, void* valuep,
                      orasb8 valueSz, ub2 dty, void* indp, ub4* rlenp, ub2* rcodep, ub4 mode)
{
    return defineImpl(stmtp, defnp, errhp, position, valuep, valueSz, dty, indp, nullptr, rlenp, rcodep,
                      mode);
}

sword OCIDefineArrayOfStruct(OCIDefine* defnp, OCIError* errhp, ub4 pvskip, ub4 indskip, ub4 rlskip,
                             ub4 rcskip)
{
    auto* d = findAs<DefineHandle>(defnp, OCI_HTYPE_DEFINE);
    ErrorHandle* eh = errorOf(errhp);
    if (!d || !eh) return OCI_INVALID_HANDLE;
    std::lock_guard lock(d->stmt->mutex);
    d->buf.valueSkip = pvskip;
    d->buf.indSkip = indskip;
    d->buf.lenSkip = rlskip;
    d->buf.rcodeSkip = rcskip;
    return OCI_SUCCESS;
}

sword OCIStmtExecute(OCISvcCtx* svchp, OCIStmt* stmtp, OCIError* errhp, ub4 iters, ub4 rowoff,
                     const OCISnapshot*, OCISnapshot*, ub4 mode)
{
    auto* svc = findAs<SvcHandle>(svchp, OCI_HTYPE_SVCCTX);
    auto* s = findAs<StmtHandle>(stmtp, OCI_HTYPE_STMT);
    ErrorHandle* eh = errorOf(errhp);
    if (!svc || !s || !eh) return OCI_INVALID_HANDLE;
    std::lock_guard lock(s->mutex);
    return guarded(&eh->errors, [&] { return executeStatement(*svc, *s, *eh, iters, rowoff, mode); });
}

sword OCIStmtFetch2(OCIStmt* stmtp, OCIError* errhp, ub4 nrows, ub2 orientation, sb4 fetchOffset, ub4)
{
    auto* s = findAs<StmtHandle>(stmtp, OCI_HTYPE_STMT);
    ErrorHandle* eh = errorOf(errhp);
    if (!s || !eh) return OCI_INVALID_HANDLE;
    std::lock_guard lock(s->mutex);
    return guarded(&eh->errors, [&]() -> sword {
        if (s->scrollable) return scrollFetch(*s, *eh, nrows, orientation, fetchOffset);
        // a cursor that reads forward only takes no other orientation, not even FIRST at its start
        if (orientation != OCI_DEFAULT && orientation != OCI_FETCH_NEXT)
            throw CallError(24391, "ORA-24391: invalid fetch operation (the cursor reads forward only)");
        return fetchRows(*s, *eh, nrows);
    });
}

sword OCIStmtFetch(OCIStmt* stmtp, OCIError* errhp, ub4 nrows, ub2 orientation, ub4 mode)
{
    return OCIStmtFetch2(stmtp, errhp, nrows, orientation, 0, mode);
}

sword OCIRowidToChar(OCIRowid* rowidDesc, OraText* outbfp, ub2* outbflp, OCIError* errhp)
{
    auto* r = findAs<RowidHandle>(rowidDesc, OCI_DTYPE_ROWID);
    ErrorHandle* eh = errorOf(errhp);
    if (!r || !eh || !outbflp) return OCI_INVALID_HANDLE;
    const size_t room = *outbflp;
    *outbflp = static_cast<ub2>(r->text.size());
    if (!outbfp || room < r->text.size())
        return fail(&eh->errors, 1406, "ORA-01406: fetched column value was truncated");
    std::memcpy(outbfp, r->text.data(), r->text.size());
    if (room > r->text.size()) outbfp[r->text.size()] = '\0';
    return OCI_SUCCESS;
}

} // extern "C"
