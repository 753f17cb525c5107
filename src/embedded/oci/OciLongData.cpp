// Values in pieces: binds of OCI_DATA_AT_EXEC and defines of OCI_DYNAMIC_FETCH (LONG and
// LONG RAW values of any length), either through the callbacks of OCIBindDynamic and
// OCIDefineDynamic or polled: the execute or fetch answers OCI_NEED_DATA, the client asks
// OCIStmtGetPieceInfo which bind or define it is for, gives a buffer with OCIStmtSetPieceInfo and
// calls the execute or fetch again, until the last piece.

#include "embedded/oci/OciHandles.h"

#include <algorithm>
#include <cstring>

using namespace zelvar::embedded;

namespace {

constexpr ub1 OCI_PARAM_IN = 0x01;
constexpr ub1 OCI_PARAM_OUT = 0x02;
// a callback that never gives its last piece stops the call here
constexpr int kMaxPieces = 1 << 22;

bool binaryType(ub2 dty)
{
    return dty == SQLT_BIN || dty == SQLT_LBI || dty == SQLT_VBI || dty == SQLT_LVB;
}

// Characters and bytes travel in pieces of any length; other types whole, in their own form.
bool carriedInPieces(ub2 dty)
{
    return binaryType(dty) || dty == SQLT_CHR || dty == SQLT_LNG || dty == SQLT_STR || dty == SQLT_VCS ||
           dty == SQLT_LVC || dty == SQLT_AVC || dty == SQLT_AFC;
}

Value assembled(ub2 dty, std::string data, bool null)
{
    if (null || data.empty()) return Value::null();
    return binaryType(dty) ? Value::bytes(std::move(data)) : Value::text(std::move(data));
}

CallError callbackError()
{
    return CallError(24343, "ORA-24343: user defined callback error");
}

// The next piece of data (from sent on) into a buffer a callback gave; true once all is given.
bool givePiece(const std::string& data, size_t& sent, void* buf, ub4* len, void* ind, ub2* rcode, bool null)
{
    const size_t room = len ? *len : 0;
    const size_t n = std::min(room, data.size() - sent);
    if (buf && n) std::memcpy(buf, data.data() + sent, n);
    if (len) *len = static_cast<ub4>(n);
    if (ind) *static_cast<sb2*>(ind) = null ? -1 : 0;
    if (rcode) *rcode = null ? 1405 : 0;
    sent += n;
    if (sent >= data.size()) return true;
    if (room == 0 || !buf) throw callbackError(); // a buffer of no room would never end
    return false;
}

const char kHex[] = "0123456789ABCDEF";

// The bytes a define receives of a value: RAW as itself for a binary type, else as hex text;
// dates and numbers in the session's formats.
std::string pieceBytes(const Value& v, ub2 dty, uint16_t describeType, Session* session)
{
    if (v.isNull()) return {};
    if (v.kind == Value::Bytes) {
        if (binaryType(dty)) return v.s;
        std::string hex;
        for (unsigned char c : v.s) {
            hex += kHex[c >> 4];
            hex += kHex[c & 15];
        }
        return hex;
    }
    if (session) return session->toText(v, describeType);
    return v.s;
}

StmtHandle* stmtOf(Handle* h)
{
    if (!h) return nullptr;
    if (h->type == OCI_HTYPE_BIND) return static_cast<BindHandle*>(h)->stmt;
    if (h->type == OCI_HTYPE_DEFINE) return static_cast<DefineHandle*>(h)->stmt;
    return nullptr;
}

} // namespace

namespace zelvar::embedded {

sword gatherBindPieces(StmtHandle& s, ub4 iters)
{
    for (const auto& b : s.binds) {
        if (!(b->mode & OCI_DATA_AT_EXEC) || b->inCallback || b->outCallback || b->piecesDone) continue;
        // polled pieces come for one iteration only
        if (iters > 1) throw CallError(3115, "ORA-03115: unsupported network datatype or representation");
        if (s.pieceHandle == b.get() && s.pieceGiven) {
            s.pieceGiven = false;
            const sb2 ind = s.pieceInd ? *static_cast<sb2*>(s.pieceInd) : 0;
            if (ind == -1)
                b->piecesNull = true;
            else if (s.pieceBuf && s.pieceLen)
                b->pieces.append(static_cast<const char*>(s.pieceBuf), *s.pieceLen);
            if (s.piecePiece == OCI_LAST_PIECE || s.piecePiece == OCI_ONE_PIECE) {
                b->piecesDone = true;
                s.pieceHandle = nullptr;
                continue;
            }
            s.pieceNext = OCI_NEXT_PIECE;
            return OCI_NEED_DATA;
        }
        if (s.pieceHandle != b.get()) {
            b->pieces.clear();
            b->piecesNull = false;
            s.pieceHandle = b.get();
            s.pieceNext = OCI_FIRST_PIECE;
            s.pieceGiven = false;
        }
        return OCI_NEED_DATA;
    }
    return OCI_SUCCESS;
}

Value pieceBindValue(BindHandle& b, ub4 iter)
{
    if (!b.inCallback) return assembled(b.buf.dty, b.pieces, b.piecesNull);
    std::string data;
    bool null = false;
    for (int k = 0; k < kMaxPieces; ++k) {
        void* buf = nullptr;
        ub4 len = 0;
        ub1 piece = OCI_ONE_PIECE;
        void* ind = nullptr;
        if (b.inCallback(b.inContext, reinterpret_cast<OCIBind*>(&b), iter, 0, &buf, &len, &piece, &ind) !=
            OCI_CONTINUE)
            throw callbackError();
        if (ind && *static_cast<sb2*>(ind) == -1)
            null = true;
        else if (buf && len)
            data.append(static_cast<const char*>(buf), len);
        if (piece == OCI_ONE_PIECE || piece == OCI_LAST_PIECE) {
            if (null || carriedInPieces(b.buf.dty)) return assembled(b.buf.dty, std::move(data), null);
            // a number, date, descriptor ...: the callback's buffer read as the bind's type
            BindHandle whole(b.env, b.stmt);
            ub4 length = static_cast<ub4>(data.size());
            whole.buf.value = data.data();
            whole.buf.valueSize = static_cast<int64_t>(data.size());
            whole.buf.dty = b.buf.dty;
            whole.buf.len4 = &length;
            whole.buf.setLayout();
            return readBind(whole, 0, b.stmt ? b.stmt->session.get() : nullptr);
        }
    }
    throw callbackError();
}

void returnThroughCallback(BindHandle& b, ub4 iter, ub4 index, const Value& v, uint16_t describeType,
                           Session* session)
{
    // characters and bytes go in as many pieces as the buffers given need; other types into
    // the one buffer the callback gives, as a define of that type would receive them
    const bool inPieces = carriedInPieces(b.buf.dty);
    const std::string data = inPieces ? pieceBytes(v, b.buf.dty, describeType, session) : std::string();
    size_t sent = 0;
    ub1 piece = OCI_ONE_PIECE;
    for (int k = 0; k < kMaxPieces; ++k) {
        void* buf = nullptr;
        // a callback of a type of fixed size may leave the length as the bind gave it
        ub4 given = static_cast<ub4>(std::clamp<int64_t>(b.buf.valueSize, 0, INT32_MAX));
        ub4* len = &given;
        void* ind = nullptr;
        ub2* rcode = nullptr;
        if (b.outCallback(b.outContext, reinterpret_cast<OCIBind*>(&b), iter, index, &buf, &len, &piece, &ind,
                          &rcode) != OCI_CONTINUE)
            throw callbackError();
        if (!inPieces) {
            UserBuffer one;
            one.value = static_cast<char*>(buf);
            one.valueSize = len ? *len : 0;
            one.dty = b.buf.dty;
            one.ind = static_cast<sb2*>(ind);
            one.len4 = len;
            one.rcode = rcode;
            one.setLayout();
            if (!buf && !v.isNull()) throw callbackError();
            writeValue(one, 0, v, describeType, session);
            return;
        }
        if (givePiece(data, sent, buf, len, ind, rcode, v.isNull())) return;
        piece = OCI_NEXT_PIECE;
    }
    throw callbackError();
}

void endBindPieces(StmtHandle& s)
{
    for (const auto& b : s.binds) {
        b->pieces.clear();
        b->piecesNull = false;
        b->piecesDone = false;
    }
    if (s.pieceHandle && s.pieceHandle->type == OCI_HTYPE_BIND) s.pieceHandle = nullptr;
    s.pieceGiven = false;
}

bool writeDefinePieces(StmtHandle& s, size_t defineIndex, const Value& v, uint16_t describeType, ub4 iter)
{
    DefineHandle& d = *s.defines[defineIndex];
    std::string data = pieceBytes(v, d.buf.dty, describeType, s.session.get());
    if (!d.outCallback) {
        s.pieceHandle = &d;
        s.pieceDefine = defineIndex;
        s.pieceData = std::move(data);
        s.pieceNull = v.isNull();
        s.pieceSent = 0;
        s.pieceNext = OCI_FIRST_PIECE;
        s.pieceGiven = false;
        return false;
    }
    size_t sent = 0;
    ub1 piece = OCI_FIRST_PIECE;
    for (int k = 0; k < kMaxPieces; ++k) {
        void* buf = nullptr;
        ub4* len = nullptr;
        void* ind = nullptr;
        ub2* rcode = nullptr;
        if (d.outCallback(d.outContext, reinterpret_cast<OCIDefine*>(&d), iter, &buf, &len, &piece, &ind,
                          &rcode) != OCI_CONTINUE)
            throw callbackError();
        if (givePiece(data, sent, buf, len, ind, rcode, v.isNull())) return true;
        piece = OCI_NEXT_PIECE;
    }
    throw callbackError();
}

bool resumeFetchPieces(StmtHandle& s)
{
    if (!s.pieceGiven) return false;
    s.pieceGiven = false;
    const size_t room = s.pieceLen ? *s.pieceLen : 0;
    const size_t n = std::min(room, s.pieceData.size() - s.pieceSent);
    if (s.pieceBuf && n) std::memcpy(s.pieceBuf, s.pieceData.data() + s.pieceSent, n);
    if (s.pieceLen) *s.pieceLen = static_cast<ub4>(n);
    if (s.pieceInd) *static_cast<sb2*>(s.pieceInd) = s.pieceNull ? -1 : 0;
    if (s.pieceRcode) *s.pieceRcode = s.pieceNull ? 1405 : 0;
    s.pieceSent += n;
    if (s.pieceSent < s.pieceData.size()) {
        s.pieceNext = OCI_NEXT_PIECE;
        return false;
    }
    s.pieceHandle = nullptr;
    s.pieceData.clear();
    return true;
}

} // namespace zelvar::embedded

extern "C" {

ZELVAR_OCI_EXPORT sword OCIBindDynamic(OCIBind* bindp, OCIError* errhp, void* ictxp, OCICallbackInBind icbfp,
                                       void* octxp, void* ocbfp)
{
    auto* b = findAs<BindHandle>(bindp, OCI_HTYPE_BIND);
    auto* eh = errorOf(errhp);
    if (!b || !eh) return OCI_INVALID_HANDLE;
    std::lock_guard lock(b->stmt->mutex);
    b->inCallback = icbfp;
    b->inContext = ictxp;
    b->outCallback = reinterpret_cast<OCICallbackOutBind>(ocbfp);
    b->outContext = octxp;
    return OCI_SUCCESS;
}

ZELVAR_OCI_EXPORT sword OCIDefineDynamic(OCIDefine* defnp, OCIError* errhp, void* octxp,
                                         OCICallbackDefine ocbfp)
{
    auto* d = findAs<DefineHandle>(defnp, OCI_HTYPE_DEFINE);
    auto* eh = errorOf(errhp);
    if (!d || !eh) return OCI_INVALID_HANDLE;
    std::lock_guard lock(d->stmt->mutex);
    d->outCallback = ocbfp;
    d->outContext = octxp;
    return OCI_SUCCESS;
}

ZELVAR_OCI_EXPORT sword OCIStmtGetPieceInfo(OCIStmt* stmtp, OCIError* errhp, void** hndlpp, ub4* typep,
                                            ub1* inOutp, ub4* iterp, ub4* idxp, ub1* piecep)
{
    auto* s = findAs<StmtHandle>(stmtp, OCI_HTYPE_STMT);
    auto* eh = errorOf(errhp);
    if (!s || !eh) return OCI_INVALID_HANDLE;
    std::lock_guard lock(s->mutex);
    return guarded(&eh->errors, [&]() -> sword {
        if (!s->pieceHandle) throw CallError(24300, "ORA-24300: bad value for mode");
        const bool bind = s->pieceHandle->type == OCI_HTYPE_BIND;
        if (hndlpp) *hndlpp = s->pieceHandle;
        if (typep) *typep = bind ? OCI_HTYPE_BIND : OCI_HTYPE_DEFINE;
        if (inOutp) *inOutp = bind ? OCI_PARAM_IN : OCI_PARAM_OUT;
        if (iterp) *iterp = 0;
        if (idxp) *idxp = 0;
        if (piecep) *piecep = s->pieceNext;
        return OCI_SUCCESS;
    });
}

ZELVAR_OCI_EXPORT sword OCIStmtSetPieceInfo(void* hndlp, ub4 type, OCIError* errhp, const void* bufp,
                                            ub4* alenp, ub1 piece, const void* indp, ub2* rcodep)
{
    auto* h = findHandle(hndlp, type);
    auto* eh = errorOf(errhp);
    StmtHandle* s = (type == OCI_HTYPE_BIND || type == OCI_HTYPE_DEFINE) ? stmtOf(h) : nullptr;
    if (!s || !eh) return OCI_INVALID_HANDLE;
    std::lock_guard lock(s->mutex);
    return guarded(&eh->errors, [&]() -> sword {
        if (s->pieceHandle != h) throw CallError(24300, "ORA-24300: bad value for mode");
        s->pieceBuf = const_cast<void*>(bufp);
        s->pieceLen = alenp;
        s->piecePiece = piece;
        s->pieceInd = const_cast<void*>(indp);
        s->pieceRcode = rcodep;
        s->pieceGiven = true;
        return OCI_SUCCESS;
    });
}

} // extern "C"
