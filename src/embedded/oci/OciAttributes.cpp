// Attributes beyond the statement, session and select-list basics of OciApi.cpp: the
// handle kinds of pools, transactions and describes, and the attributes clients read
// after each call whatever the server does with them. Attribute numbers are OCI's own;
// an attribute OCI knows on a handle is answered, ORA-24315 is kept for the rest.

#include "embedded/oci/OciHandles.h"

#include <cstring>

namespace zelvar::embedded {

namespace {

using attr::get;
using attr::put;
using attr::putText;

// Takes exactly size bytes and looks for no terminating zero, so the caller has to pass the real
// length. A null attr or a size of 0 gives an empty string, which the setters below store like any
// other text and which thereby clears the attribute.
std::string ociAttributesTextOf(const void* attr, ub4 size)
{
    return attr ? std::string(static_cast<const char*>(attr), size) : std::string();
}

// A select-list column's datetime and interval precisions (0 for every other type).
sword selectListPrecision(const ParamHandle& p, void* attr, ub4* sizep, ub4 id)
{
    // The column keeps both interval precisions in its two general fields: scale holds the
    // fractional seconds digits, precision the leading field digits. For INTERVAL DAY(2) TO
    // SECOND(6) the fractional answer is 6 and the leading one 2; for INTERVAL YEAR(4) TO MONTH
    // they are 0 and 4.
    const ColumnInfo& c = p.column;
    const bool datetime = c.dataType == dtTimestamp || c.dataType == dtTimestampTz ||
                          c.dataType == dtTimestampLtz || c.dataType == dtIntervalDs;
    // Any id other than this one is answered as the leading field precision, so a caller may pass
    // only these two ids.
    if (id == OCI_ATTR_FSPRECISION) return put<ub1>(attr, sizep, datetime ? static_cast<ub1>(c.scale) : 0);
    // OCI_ATTR_LFPRECISION: the leading field of intervals
    const bool interval = c.dataType == dtIntervalYm || c.dataType == dtIntervalDs;
    return put<ub1>(attr, sizep, interval ? static_cast<ub1>(c.precision) : 0);
}

// Answers from the attributes stored on the described part. What is not stored falls back to a
// zero or an empty text for a short list of ids, and is an illegal attribute otherwise.
sword describeAttr(const DescribeParam& d, void* attr, ub4* sizep, ub4 id)
{
    auto it = d.attrs.find(id);
    if (it == d.attrs.end()) {
        // what every described part answers even where it has no value
        switch (id) {
        case OCI_ATTR_FSPRECISION:
        case OCI_ATTR_LFPRECISION:
        case OCI_ATTR_JSON_COL:
        case OCI_ATTR_OSON_COL:
            return put<ub1>(attr, sizep, 0);
        case OCI_ATTR_TYPE_NAME:
        case OCI_ATTR_SCHEMA_NAME:
        case OCI_ATTR_DOMAIN_SCHEMA:
        case OCI_ATTR_DOMAIN_NAME:
        case OCI_ATTR_APPCTX_NAME:
        case OCI_ATTR_APPCTX_ATTR:
        case OCI_ATTR_APPCTX_VALUE: {
            // Static, so that the string outlives the call: OCI hands text attributes to the
            // client as a pointer and a length.
            static const std::string empty;
            return putText(attr, sizep, empty);
        }
        }
        throw badAttribute();
    }
    const DescribeParam::Attr& a = it->second;
    // The stored kind decides how many bytes are written through attr. It has to match the type
    // OCI documents for the attribute, because the client supplies a variable of just that width
    // and a wider write would run over its neighbours.
    switch (a.kind) {
    case DescribeParam::Attr::U1:
        return put<ub1>(attr, sizep, static_cast<ub1>(a.n));
    case DescribeParam::Attr::S1:
        return put<sb1>(attr, sizep, static_cast<sb1>(a.n));
    case DescribeParam::Attr::U2:
        return put<ub2>(attr, sizep, static_cast<ub2>(a.n));
    case DescribeParam::Attr::S2:
        return put<sb2>(attr, sizep, static_cast<sb2>(a.n));
    case DescribeParam::Attr::U4:
        return put<ub4>(attr, sizep, static_cast<ub4>(a.n));
    case DescribeParam::Attr::S4:
        return put<sb4>(attr, sizep, static_cast<sb4>(a.n));
    case DescribeParam::Attr::U8:
        return put<oraub8>(attr, sizep, static_cast<oraub8>(a.n));
    case DescribeParam::Attr::Text:
        return putText(attr, sizep, a.text);
    case DescribeParam::Attr::Pointer:
        return put<void*>(attr, sizep, a.pointer);
    }
    throw badAttribute();
}

// Reads one pool attribute with the pool's mutex held, so the value cannot be caught halfway
// through a change by spoolSet. Two successive calls are not one snapshot: busy and open may move
// between them.
sword spoolGet(SpoolHandle& p, void* attr, ub4* sizep, ub4 id)
{
    std::lock_guard lock(p.mutex);
    switch (id) {
    case OCI_ATTR_SPOOL_TIMEOUT:
        return put<ub4>(attr, sizep, p.timeout);
    case OCI_ATTR_SPOOL_GETMODE:
        return put<ub1>(attr, sizep, p.getMode);
    case OCI_ATTR_SPOOL_BUSY_COUNT:
        return put<ub4>(attr, sizep, p.busy);
    case OCI_ATTR_SPOOL_OPEN_COUNT:
        return put<ub4>(attr, sizep, p.open);
    case OCI_ATTR_SPOOL_MIN:
        return put<ub4>(attr, sizep, p.min);
    case OCI_ATTR_SPOOL_MAX:
        return put<ub4>(attr, sizep, p.max);
    case OCI_ATTR_SPOOL_INCR:
        return put<ub4>(attr, sizep, p.incr);
    case OCI_ATTR_SPOOL_STMTCACHESIZE:
        return put<ub4>(attr, sizep, p.stmtCacheSize);
    case OCI_ATTR_SPOOL_MAX_LIFETIME_SESSION:
        return put<ub4>(attr, sizep, p.maxLifetime);
    case OCI_ATTR_SPOOL_WAIT_TIMEOUT:
        return put<ub4>(attr, sizep, p.waitTimeout);
    case OCI_ATTR_SPOOL_MAX_PER_SHARD:
        return put<ub4>(attr, sizep, p.maxPerShard);
    case OCI_ATTR_PING_INTERVAL:
        // The interval is signed for the client but cast to ub4 by spoolSet. A client's -1 becomes
        // 4294967295 there, and the cast back here gives -1 again.
        return put<sb4>(attr, sizep, static_cast<sb4>(p.pingInterval));
    case OCI_ATTR_SPOOL_AUTH:
        return put<void*>(attr, sizep, p.auth);
    }
    throw badAttribute();
}

// Changes one pool attribute under the same mutex as spoolGet. Minimum, maximum, increment and the
// busy and open counts can be read but have no case here, so setting them ends in badAttribute.
sword spoolSet(SpoolHandle& p, void* attr, ub4 id)
{
    std::lock_guard lock(p.mutex);
    switch (id) {
    case OCI_ATTR_SPOOL_TIMEOUT:
        p.timeout = get<ub4>(attr);
        return OCI_SUCCESS;
    case OCI_ATTR_SPOOL_GETMODE: {
        const ub1 mode = get<ub1>(attr);
        // The range check comes before the assignment, so a refused mode leaves the old one in
        // force. Modes 0 to 3 pass.
        if (mode > 3) throw CallError(24326, "ORA-24326: handle passed in is already initialized");
        p.getMode = mode;
        // The new mode is stored before the wake-up, so a thread waiting on freed finds it when it
        // looks again.
        p.freed.notify_all();
        return OCI_SUCCESS;
    }
    case OCI_ATTR_SPOOL_STMTCACHESIZE:
        p.stmtCacheSize = get<ub4>(attr);
        return OCI_SUCCESS;
    case OCI_ATTR_SPOOL_MAX_LIFETIME_SESSION:
        p.maxLifetime = get<ub4>(attr);
        return OCI_SUCCESS;
    case OCI_ATTR_SPOOL_WAIT_TIMEOUT:
        p.waitTimeout = get<ub4>(attr);
        return OCI_SUCCESS;
    case OCI_ATTR_SPOOL_MAX_PER_SHARD:
        p.maxPerShard = get<ub4>(attr);
        return OCI_SUCCESS;
    case OCI_ATTR_PING_INTERVAL:
        p.pingInterval = static_cast<ub4>(get<sb4>(attr));
        return OCI_SUCCESS;
    case OCI_ATTR_SPOOL_AUTH:
        // Here attr is the authentication handle itself, not a pointer to a value. It must be a
        // live handle of that type, or null to take the setting away. The pool keeps only the
        // pointer, and the check is made at this moment alone, so the handle has to outlive its
        // use by the pool.
        if (attr && !findHandle(attr, OCI_HTYPE_AUTHINFO)) return OCI_INVALID_HANDLE;
        p.auth = attr;
        return OCI_SUCCESS;
    }
    throw badAttribute();
}

} // namespace

// Only builds the error and leaves the throw to the caller. Writing "throw badAttribute()" at the
// end of a function lets the compiler see that no path runs off without a return value.
CallError badAttribute()
{
    return CallError(24315, "ORA-24315: illegal attribute type");
}

// Reports through the return code rather than by throwing. The name in what is appended to the
// message, so the client can tell which call was refused. If errhp is no error handle the text is
// dropped, but OCI_ERROR is still returned.
sword unsupportedCall(void* errhp, const char* what)
{
    auto* eh = findAs<ErrorHandle>(errhp, OCI_HTYPE_ERROR);
    if (eh) eh->errors.set(3001, std::string("ORA-03001: unimplemented feature: ") + what);
    return OCI_ERROR;
}

// Carries a schema name set on the handle over to the server session. Without a session the flag
// stays set, so a name given before logon waits until a later call finds a session.
void applyPendingSchema(SessionHandle& ses)
{
    if (!ses.schemaPending || !ses.session) return;
    // Cleared before the call, so a schema the server refuses with an exception is not tried again
    // by the next call; the client has to set it anew.
    ses.schemaPending = false;
    ses.session->setCurrentSchema(ses.currentSchema);
}

// Appends an empty child and returns a pointer the parent goes on owning. The child is a heap
// object, so when parts grows only the owning pointers move, and addresses registered or given to
// a client earlier remain good.
DescribeParam* DescribeParam::add()
{
    auto part = std::make_unique<DescribeParam>(env);
    registerOwned(part.get());
    parts.push_back(std::move(part));
    return parts.back().get();
}

// Picks the handle kind first and the attribute second. An id that a kind does not know breaks out
// of both switches and reaches the single throw at the end, so a new case must return its own
// result.
sword attrGetMore(Handle& h, void* attr, ub4* sizep, ub4 id)
{
    static const std::string empty;
    switch (h.type) {
    case OCI_HTYPE_SESSION: {
        auto& ses = static_cast<SessionHandle&>(h);
        switch (id) {
        case OCI_ATTR_EDITION:
            return putText(attr, sizep, ses.edition);
        case OCI_ATTR_APPCTX_SIZE:
            return put<ub4>(attr, sizep, ses.appContextSize);
        case OCI_ATTR_APPCTX_LIST: {
            // The list is made on the first request and kept by the session, so later requests
            // return the same pointer along with the entries the client has already filled in.
            if (!ses.appContext) {
                ses.appContext = std::make_unique<DescribeParam>(ses.env);
                registerOwned(ses.appContext.get());
            }
            auto& list = static_cast<DescribeParam&>(*ses.appContext);
            // The list grows to the requested size and does not shrink. With a size of 3 it gets
            // three entries; after the size is set to 1 it still has three. The client therefore
            // sets the size first, reads the list, fetches the entries through describePartGet at
            // positions 1 to 3, and fills each one through attrSetMore.
            while (list.parts.size() < ses.appContextSize)
                list.add();
            return put<void*>(attr, sizep, &list);
        }
        case OCI_ATTR_CONNECTION_CLASS:
            return putText(attr, sizep, ses.connectionClass);
        case OCI_ATTR_PURITY:
            return put<ub4>(attr, sizep, ses.purity);
        case OCI_ATTR_ECONTEXT_ID:
            return putText(attr, sizep, ses.econtextId);
        case OCI_ATTR_DBOP:
            return putText(attr, sizep, ses.dbop);
        case OCI_ATTR_LTXID:
            return putText(attr, sizep, empty); // no transaction guard
        case OCI_ATTR_MAX_OPEN_CURSORS:
            return put<ub4>(attr, sizep, 300);
        case OCI_ATTR_CALL_TIMEOUT:
            return put<ub4>(attr, sizep, 0);
        }
        break;
    }
    case OCI_HTYPE_SERVER: {
        auto& srv = static_cast<ServerHandle&>(h);
        switch (id) {
        case OCI_ATTR_INTERNAL_NAME:
            return putText(attr, sizep, srv.internalName);
        case OCI_ATTR_EXTERNAL_NAME:
            return putText(attr, sizep, srv.externalName);
        case OCI_ATTR_DBDOMAIN:
            return putText(attr, sizep, empty);
        case OCI_ATTR_PDBNAME:
            return putText(attr, sizep, srv.name);
        }
        break;
    }
    case OCI_HTYPE_SVCCTX:
        if (id == OCI_ATTR_BREAK_ON_NET_TIMEOUT) return put<ub1>(attr, sizep, 1);
        break;
    case OCI_HTYPE_TRANS: {
        auto& t = static_cast<TransHandle&>(h);
        // The client receives a pointer into the handle's own buffer, not a copy. It holds until
        // the XID is set again or the handle goes away. With no XID set the pointer is null and
        // the size 0.
        if (id == OCI_ATTR_XID) {
            // the XID the client set, or none
            if (!attr) return OCI_ERROR;
            *static_cast<void**>(attr) = t.xid.empty() ? nullptr : t.xid.data();
            if (sizep) *sizep = static_cast<ub4>(t.xid.size());
            return OCI_SUCCESS;
        }
        if (id == OCI_ATTR_TRANS_NAME) return putText(attr, sizep, t.name);
        break;
    }
    case OCI_HTYPE_STMT:
        switch (id) {
        case OCI_ATTR_IMPLICIT_RESULT_COUNT:
            return put<ub4>(attr, sizep, 0); // DBMS_SQL.RETURN_RESULT gives none here
        case OCI_ATTR_ROWS_RETURNED:
            return put<ub4>(attr, sizep, 0);
        }
        break;
    case OCI_DTYPE_PARAM:
        // Select-list columns and described parts share one handle type, so the dynamic type tells
        // them apart. For a column, an id not listed here goes on to the throw and is not looked
        // up by describeAttr.
        if (auto* p = dynamic_cast<ParamHandle*>(&h)) {
            switch (id) {
            case OCI_ATTR_FSPRECISION:
            case OCI_ATTR_LFPRECISION:
                return selectListPrecision(*p, attr, sizep, id);
            case OCI_ATTR_OSON_COL:
                return put<ub1>(attr, sizep, 0);
            case OCI_ATTR_DOMAIN_SCHEMA:
            case OCI_ATTR_DOMAIN_NAME:
            case OCI_ATTR_PACKAGE_NAME:
                return putText(attr, sizep, empty);
            case OCI_ATTR_NUM_ANNOTATIONS:
                return put<ub2>(attr, sizep, 0);
            case OCI_ATTR_TYPECODE:
                return put<ub2>(attr, sizep, 0);
            case OCI_ATTR_VECTOR_DIMENSION:
                return put<ub4>(attr, sizep, 0);
            case OCI_ATTR_VECTOR_DATA_FORMAT:
            case OCI_ATTR_VECTOR_PROPERTY:
                return put<ub1>(attr, sizep, 0);
            }
            break;
        }
        if (auto* d = dynamic_cast<DescribeParam*>(&h)) return describeAttr(*d, attr, sizep, id);
        break;
    case OCI_HTYPE_DESCRIBE: {
        auto& d = static_cast<DescribeHandle&>(h);
        if (id == OCI_ATTR_PARAM) {
            // There is no parameter to give out before a describe has filled top. The count below
            // answers 0 in that state instead of failing, so a client can ask for it first.
            if (!d.top) throw CallError(24328, "ORA-24328: illegal attribute value (nothing described yet)");
            return put<void*>(attr, sizep, d.top.get());
        }
        if (id == OCI_ATTR_PARAM_COUNT) return put<ub4>(attr, sizep, d.top ? 1 : 0);
        if (id == OCI_ATTR_DESC_PUBLIC) return put<ub4>(attr, sizep, d.descPublic);
        break;
    }
    case OCI_HTYPE_SPOOL:
        return spoolGet(static_cast<SpoolHandle&>(h), attr, sizep, id);
    // These descriptors are listed to show that they have no attributes here; they share the throw
    // below with unknown handle types.
    case OCI_DTYPE_INTERVAL_YM:
    case OCI_DTYPE_INTERVAL_DS:
    case OCI_DTYPE_TIMESTAMP:
    case OCI_DTYPE_TIMESTAMP_TZ:
    case OCI_DTYPE_TIMESTAMP_LTZ:
    case OCI_DTYPE_ROWID:
        break;
    }
    throw badAttribute();
}

// The writing counterpart of attrGetMore, with the same way of refusing: whatever does not return
// from its case ends in the throw. Text is copied into the handle, so the client may reuse its
// buffer after the call.
sword attrSetMore(Handle& h, void* attr, ub4 size, ub4 id)
{
    switch (h.type) {
    case OCI_HTYPE_SESSION: {
        auto& ses = static_cast<SessionHandle&>(h);
        // Built before the id is known, so it also runs for the numeric attributes, where the text
        // goes unused and the value is read through attr by get.
        std::string text = ociAttributesTextOf(attr, size);
        switch (id) {
        case OCI_ATTR_EDITION:
            // the server has the base edition only
            if (!text.empty() && text != "ORA$BASE")
                throw CallError(38802, "ORA-38802: edition does not exist");
            // Reached only for an empty text, which clears the edition, or for the exact spelling
            // ORA$BASE. Any other name has thrown already and the former edition is kept.
            ses.edition = text;
            return OCI_SUCCESS;
        case OCI_ATTR_APPCTX_SIZE:
            ses.appContextSize = get<ub4>(attr);
            return OCI_SUCCESS;
        case OCI_ATTR_CONNECTION_CLASS:
            ses.connectionClass = text;
            return OCI_SUCCESS;
        case OCI_ATTR_PURITY:
            ses.purity = get<ub4>(attr);
            return OCI_SUCCESS;
        case OCI_ATTR_ECONTEXT_ID:
            ses.econtextId = text;
            return OCI_SUCCESS;
        case OCI_ATTR_DBOP:
            ses.dbop = text;
            return OCI_SUCCESS;
        // Accepted so that clients which set a timeout can go on. The value is not kept, and
        // attrGetMore answers 0 whatever was set.
        case OCI_ATTR_CALL_TIMEOUT:
            return OCI_SUCCESS;
        }
        break;
    }
    case OCI_HTYPE_SERVER: {
        auto& srv = static_cast<ServerHandle&>(h);
        if (id == OCI_ATTR_INTERNAL_NAME) {
            srv.internalName = ociAttributesTextOf(attr, size);
            return OCI_SUCCESS;
        }
        if (id == OCI_ATTR_EXTERNAL_NAME) {
            srv.externalName = ociAttributesTextOf(attr, size);
            return OCI_SUCCESS;
        }
        break;
    }
    case OCI_HTYPE_SVCCTX:
        // a break on a lost network: the server is in-process, nothing to wait for
        if (id == OCI_ATTR_BREAK_ON_NET_TIMEOUT) return OCI_SUCCESS;
        break;
    case OCI_HTYPE_TRANS: {
        auto& t = static_cast<TransHandle&>(h);
        if (id == OCI_ATTR_XID) {
            // the XID structure: format id, two lengths, then the data (140 bytes in all)
            const char* p = static_cast<const char*>(attr);
            // A size of 0 means the whole structure, so attr must then point to 140 readable
            // bytes. A null attr gives an empty range, which clears the XID, and attrGetMore then
            // returns a null pointer.
            t.xid.assign(p, p ? p + (size ? size : 140) : p);
            return OCI_SUCCESS;
        }
        if (id == OCI_ATTR_TRANS_NAME) {
            t.name = ociAttributesTextOf(attr, size);
            return OCI_SUCCESS;
        }
        break;
    }
    case OCI_DTYPE_PARAM:
        if (auto* d = dynamic_cast<DescribeParam*>(&h)) {
            // an entry of a session's application context list
            if (id == OCI_ATTR_APPCTX_NAME || id == OCI_ATTR_APPCTX_ATTR || id == OCI_ATTR_APPCTX_VALUE) {
                // Stored among the part's attributes, where describeAttr finds it again. Until
                // then the same three ids read as empty text. No other id can be written on a
                // part, so a client cannot alter what a describe has found.
                d->setText(id, ociAttributesTextOf(attr, size));
                return OCI_SUCCESS;
            }
        }
        break;
    case OCI_HTYPE_DESCRIBE:
        if (id == OCI_ATTR_DESC_PUBLIC) {
            static_cast<DescribeHandle&>(h).descPublic = attr ? *static_cast<const ub4*>(attr) : 0;
            return OCI_SUCCESS;
        }
        break;
    case OCI_HTYPE_SPOOL:
        return spoolSet(static_cast<SpoolHandle&>(h), attr, id);
    case OCI_HTYPE_BIND:
    case OCI_HTYPE_DEFINE:
        break;
    }
    throw badAttribute();
}

// Gives the part at a position, from either a described part with children or the describe handle
// itself. The part remains the property of its parent, so the pointer must not be used after the
// parent is gone.
sword describePartGet(const void* hndlp, OCIError* errhp, void** parmdpp, ub4 pos)
{
    ErrorHandle* eh = errorOf(errhp);
    Handle* h = findHandle(hndlp, OCI_DTYPE_PARAM);
    auto* d = h ? dynamic_cast<DescribeParam*>(h) : nullptr;
    if (!d) {
        // The describe handle has a single part, its top, and takes both 0 and 1 for it. Larger
        // positions, or a handle with nothing described, count as an invalid handle, not as a
        // missing position.
        if (auto* dh = findAs<DescribeHandle>(hndlp, OCI_HTYPE_DESCRIBE); dh && dh->top && pos <= 1)
            d = dh->top.get();
        else
            return OCI_INVALID_HANDLE;
        if (!eh || !parmdpp) return OCI_INVALID_HANDLE;
        *parmdpp = d;
        return OCI_SUCCESS;
    }
    if (!eh || !parmdpp) return OCI_INVALID_HANDLE;
    // list elements count from 1; a list of columns of a table also from 1, arguments of a
    // function from 0 (its return value)
    const ub4 base = d->attrs.count(OCI_ATTR_LTYPE) && d->attrs.at(OCI_ATTR_LTYPE).n == 3 ? 0 : 1;
    // With base 1 and four columns, positions 1 to 4 pick parts 0 to 3, and 0 or 5 is refused.
    // With base 0 and a function of two arguments, position 0 is the return value and 1 and 2 the
    // arguments. A part without a list type, such as the application context list, counts from 1.
    if (pos < base || pos - base >= d->parts.size())
        return fail(&eh->errors, 24334, "ORA-24334: no descriptor for this position");
    *parmdpp = d->parts[pos - base].get();
    return OCI_SUCCESS;
}

} // namespace zelvar::embedded
