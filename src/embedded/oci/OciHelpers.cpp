// Client-side helper families beyond numbers and dates: the old environment calls,
// context values, mutexes, character set names, memory, RAW and string values, NUMBER
// arithmetic, and the LOB locator calls that work on the locators alone.

#include "embedded/sql/Decimal.h"
#include "embedded/oci/OciClient.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>

using namespace zelvar::embedded;

// Answers client calls that need no SQL of their own: context values, mutexes, character set
// names, memory, RAW and string buffers, NUMBER arithmetic and locator copies. The exported
// functions check handles and pointers, then pass the work to shared helpers in the unnamed
// namespace. Work that can throw there mostly runs inside guarded, with the caller's error handle
// as the place for messages. RAW and string values share one growable buffer layout, and NUMBER
// operations decode to Decimal, compute and encode again. Context values are the one piece of
// changing state kept across calls, under a mutex; a LOB copy ends in an ordinary LOB write.
struct OCIThreadMutex;
struct OCIRaw;
struct OCIString;

namespace {

// Yields null when err is no error handle, so callers decide whether that is fatal: the NUMBER
// calls refuse to run, while the RAW and memory calls pass the null on. The pointer leads into the
// error handle and lives no longer than it does.
ErrorSink* ociHelpersSinkOf(void* err)
{
    auto* eh = errorOf(static_cast<OCIError*>(err));
    return eh ? &eh->errors : nullptr;
}

// ---- context values -----------------------------------------------------------------------
std::mutex& contextMutex()
{
    // A function-local static is built once, on first use, even when several threads arrive
    // together. Hold this mutex for each access to contextValues(), lookups included, because the
    // map does no locking itself.
    static std::mutex m;
    return m;
}
// Values by handle and key. A handle's values stay after it is freed, as small as they are,
// unless the same address is given out again and its values are set anew.
std::map<std::pair<const void*, std::string>, void*>& contextValues()
{
    // The key text is built with an explicit length, so it may contain NUL bytes. The stored
    // pointers belong to the caller: nothing here reads through them or frees them.
    static std::map<std::pair<const void*, std::string>, void*> m;
    return m;
}

// ---- character sets -------------------------------------------------------------------------
struct CharsetName {
    ub2 id;
    const char* oracle;
    const char* iana;
};
// Lookups take the first matching row, so order matters where an IANA name occurs twice: a search
// for SHIFT_JIS finds JA16SJIS before JA16SJISTILDE, and one for UTF-8 finds UTF8 before AL32UTF8.
// Moving rows changes those answers.
const CharsetName charsets[] = {
    {1, "US7ASCII", "US-ASCII"},
    {31, "WE8ISO8859P1", "ISO-8859-1"},
    {178, "WE8MSWIN1252", "WINDOWS-1252"},
    {832, "JA16SJIS", "SHIFT_JIS"},
    {833, "JA16SJISTILDE", "SHIFT_JIS"},
    {830, "JA16EUC", "EUC-JP"},
    {871, "UTF8", "UTF-8"},
    {873, "AL32UTF8", "UTF-8"},
    {2000, "AL16UTF16", "UTF-16BE"},
    {1000, "UTF16", "UTF-16"},
};

// Compares without regard to case but with punctuation intact: "utf8" equals "UTF8", while "UTF-8"
// does not.
bool sameName(const char* a, const std::string& b)
{
    // Equal lengths are required first, so the loop below cannot run past the end of a.
    if (std::strlen(a) != b.size()) return false;
    // The casts to unsigned char are needed because toupper is undefined for negative values,
    // which a plain char above 127 can be.
    for (size_t i = 0; i < b.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// ---- RAW and string values: a 4-byte length, then the bytes (and a NUL for strings) ----
struct VarValue {
    // Bytes in use, which is what the size calls report; it stays at or below capacity.
    ub4 size;
    // Bytes the block can hold, without the spare one for the closing NUL. Shrinking leaves it
    // unchanged, so a later growth up to this number needs no new block.
    ub4 capacity;
    // Start of the data, which runs on past the struct into the rest of the allocation. Callers
    // get pointers to this place, so it must stay the last member.
    unsigned char bytes[1];
};

// Gives v room for size bytes and sets its size, allocating when v is null. The result replaces v,
// which may have been freed, so callers must store it back; data pointers handed out before a
// growth are then stale.
VarValue* resizeVar(VarValue* v, ub4 size)
{
    // With capacity 10, a change to size 4 and then to 8 stays in the same block. No NUL is
    // written on this path, which is why assignVar writes its own.
    if (v && v->capacity >= size) {
        v->size = size;
        return v;
    }
    // The block comes from malloc because the resize calls release it with free. The extra byte
    // guarantees room for a NUL even when size equals capacity.
    auto* fresh = static_cast<VarValue*>(std::malloc(sizeof(VarValue) + size + 1));
    // Thrown before the old block is touched, so a failed growth leaves the caller's value intact.
    if (!fresh) throw std::bad_alloc();
    fresh->capacity = size;
    fresh->size = size;
    if (v) {
        // The old size is at most the old capacity, which is below the new size here, so the copy
        // fits.
        std::memcpy(fresh->bytes, v->bytes, v->size);
        std::free(v);
    }
    fresh->bytes[size] = 0;
    return fresh;
}

// Replaces the whole value behind target, creating it when *target is null. It serves both RAW and
// string assignment, so RAW values get a closing NUL too, which size does not count.
sword assignVar(void* err, const void* src, ub4 len, void** target)
{
    ErrorSink* sink = ociHelpersSinkOf(err);
    if (!target) return OCI_INVALID_HANDLE;
    return guarded(sink, [&]() -> sword {
        auto* v = resizeVar(static_cast<VarValue*>(*target), len);
        // A length of zero skips the copy, so src may be null for an empty value.
        if (len) std::memcpy(v->bytes, src, len);
        // Ends the new text where a reused block still holds older bytes: after "hello", assigning
        // "hi" sets size 2 and puts the NUL at index 2, over the first l.
        v->bytes[len] = 0;
        *target = v;
        return OCI_SUCCESS;
    });
}

// ---- numbers --------------------------------------------------------------------------------
Decimal decimalArg(const OCINumber* n, int which)
{
    const ub1 len = n ? n->OCINumberPart[0] : 0;
    if (len == 0 || len > 21)
        throw CallError(22060, "ORA-22060: argument [" + std::to_string(which) +
                                   "] is an invalid or uninitialized number");
    auto d = Decimal::parse(numberToText(n->OCINumberPart + 1, len));
    if (!d)
        throw CallError(22060, "ORA-22060: argument [" + std::to_string(which) + "] is an invalid number");
    return *d;
}

// Takes d by value because fitNumber works on it in place. The output is written only after
// fitting and conversion have succeeded, so an overflow leaves the caller's old number unchanged.
void storeNumber(Decimal d, OCINumber* out)
{
    try {
        d.fitNumber();
    } catch (const OraError&) {
        // Turns the error from fitting into the overflow error that the client calls report.
        throw CallError(22053, "ORA-22053: overflow error");
    }
    unsigned char bytes[22] = {};
    const size_t used = textToNumber(d.isZero() ? std::string("0") : d.text(), bytes);
    // Clears the unused tail before filling in: if the conversion yields 2 bytes, byte 0 becomes
    // 2, bytes 1 and 2 hold them and the rest are zero.
    std::memset(out->OCINumberPart, 0, sizeof out->OCINumberPart);
    out->OCINumberPart[0] = static_cast<ub1>(used);
    std::memcpy(out->OCINumberPart + 1, bytes, used);
}

// Shared frame of the four arithmetic calls: decode both operands, apply op, store the result.
// Both are full Decimal values before out is written, so out may be the same number as a or b.
// Without a valid error handle nothing is computed.
template <class Op>
sword numberOp(OCIError* err, const OCINumber* a, const OCINumber* b, OCINumber* out, Op op)
{
    ErrorSink* sink = ociHelpersSinkOf(err);
    if (!sink) return OCI_INVALID_HANDLE;
    if (!a || !b || !out)
        return fail(sink, 22060, "ORA-22060: argument [1] is an invalid or uninitialized number");
    return guarded(sink, [&]() -> sword {
        storeNumber(op(decimalArg(a, 1), decimalArg(b, 2)), out);
        return OCI_SUCCESS;
    });
}

// ---- LOB locators ---------------------------------------------------------------------------
void copyLocator(const LobHandle& from, LobHandle& to)
{
    to.initialized = from.initialized;
    to.isClob = from.isClob;
    to.temporary = from.temporary;
    to.open = false;
    to.ref = from.ref;
    to.data = from.data;
    to.isFile = from.isFile;
    to.dirAlias = from.dirAlias;
    to.fileName = from.fileName;
    to.open = from.isFile && from.open; // an open BFILE's copy is open too (it holds the content)
    to.reading = to.writing = false;
    to.pendingTail.clear();
}

// Common body of the two assign calls, which differ only in the handle they check first. A new
// target is created in the source's environment and with its type.
sword assignLocator(void* errhp, const OCILobLocator* src, OCILobLocator** dst)
{
    auto* from = findLob(src);
    ErrorHandle* eh = errorOf(static_cast<OCIError*>(errhp));
    if (!from || !eh || !dst) return OCI_INVALID_HANDLE;
    return guarded(&eh->errors, [&]() -> sword {
        auto* to = findLob(*dst);
        if (!to) { // OCI allocates the target when the caller passes none
            to = from->env->create<LobHandle>(from->env, from->type);
            *dst = reinterpret_cast<OCILobLocator*>(to);
        }
        // Assigning a locator to itself must do nothing: copyLocator would clear its open flag and
        // drop its pending piece state.
        if (to != from) copyLocator(*from, *to);
        return OCI_SUCCESS;
    });
}

} // namespace

extern "C" {

// ---- environment --------------------------------------------------------------------------
ZELVAR_OCI_EXPORT sword OCIInitialize(ub4, void*, void*, void*, void*)
{
    return OCI_SUCCESS; // nothing process-wide to set up
}

ZELVAR_OCI_EXPORT sword OCIEnvInit(OCIEnv** envp, ub4 mode, size_t xtramemSz, void** usrmempp)
{
    return OCIEnvCreate(envp, mode, nullptr, nullptr, nullptr, nullptr, xtramemSz, usrmempp);
}

// Setting the same key on the same handle again replaces the earlier pointer.
ZELVAR_OCI_EXPORT sword OCIContextSetValue(void* hdl, OCIError* err, ub2, ub1* key, ub1 keylen, void* value)
{
    if (!findHandle(hdl, 0) || !key) return OCI_INVALID_HANDLE;
    (void)err;
    std::lock_guard lock(contextMutex());
    contextValues()[{hdl, std::string(reinterpret_cast<char*>(key), keylen)}] = value;
    return OCI_SUCCESS;
}

// An unknown key is no error: the call succeeds with a null value, just as for a key whose stored
// value is null.
ZELVAR_OCI_EXPORT sword OCIContextGetValue(void* hdl, OCIError*, ub1* key, ub1 keylen, void** value)
{
    if (!findHandle(hdl, 0) || !key || !value) return OCI_INVALID_HANDLE;
    std::lock_guard lock(contextMutex());
    auto it = contextValues().find({hdl, std::string(reinterpret_cast<char*>(key), keylen)});
    *value = it == contextValues().end() ? nullptr : it->second;
    return OCI_SUCCESS;
}

// ---- mutexes ------------------------------------------------------------------------------
ZELVAR_OCI_EXPORT sword OCIThreadMutexInit(void* hndl, OCIError*, OCIThreadMutex** mutex)
{
    if (!findHandle(hndl, 0) || !mutex) return OCI_INVALID_HANDLE;
    // Allocation can throw, and the exception must not leave through the C interface.
    try {
        *mutex = reinterpret_cast<OCIThreadMutex*>(new std::recursive_mutex);
        return OCI_SUCCESS;
    } catch (...) {
        return OCI_ERROR;
    }
}

// The mutex must not be held by any thread at this point. Clearing the caller's pointer makes a
// second destroy through it return OCI_INVALID_HANDLE.
ZELVAR_OCI_EXPORT sword OCIThreadMutexDestroy(void* hndl, OCIError*, OCIThreadMutex** mutex)
{
    if (!findHandle(hndl, 0) || !mutex || !*mutex) return OCI_INVALID_HANDLE;
    delete reinterpret_cast<std::recursive_mutex*>(*mutex);
    *mutex = nullptr;
    return OCI_SUCCESS;
}

ZELVAR_OCI_EXPORT sword OCIThreadMutexAcquire(void* hndl, OCIError*, OCIThreadMutex* mutex)
{
    if (!findHandle(hndl, 0) || !mutex) return OCI_INVALID_HANDLE;
    reinterpret_cast<std::recursive_mutex*>(mutex)->lock();
    return OCI_SUCCESS;
}

// Only the thread that holds the mutex may release it, as the standard library demands.
ZELVAR_OCI_EXPORT sword OCIThreadMutexRelease(void* hndl, OCIError*, OCIThreadMutex* mutex)
{
    if (!findHandle(hndl, 0) || !mutex) return OCI_INVALID_HANDLE;
    reinterpret_cast<std::recursive_mutex*>(mutex)->unlock();
    return OCI_SUCCESS;
}

// ---- character set names ----------------------------------------------------------------------
ZELVAR_OCI_EXPORT ub2 OCINlsCharSetNameToId(void* envhp, const OraText* name)
{
    if (!findHandle(envhp, 0) || !name) return 0;
    const std::string n(reinterpret_cast<const char*>(name));
    for (const auto& c : charsets)
        if (sameName(c.oracle, n)) return c.id;
    return 0;
}

ZELVAR_OCI_EXPORT sword OCINlsCharSetIdToName(void* envhp, OraText* buf, size_t buflen, ub2 id)
{
    if (!findHandle(envhp, 0) || !buf) return OCI_INVALID_HANDLE;
    for (const auto& c : charsets) {
        if (c.id != id) continue;
        const size_t n = std::strlen(c.oracle);
        // The closing NUL needs room too: US7ASCII has 8 characters, so buflen must be at least 9.
        // A short buffer is left untouched.
        if (buflen <= n) return OCI_ERROR;
        std::memcpy(buf, c.oracle, n + 1);
        return OCI_SUCCESS;
    }
    return OCI_ERROR;
}

// Maps an IANA name to the Oracle one (flag 1) or back (flag 0).
ZELVAR_OCI_EXPORT sword OCINlsNameMap(void* envhp, OraText* buf, size_t buflen, const OraText* srcbuf,
                                      ub4 flag)
{
    if (!findHandle(envhp, 0) || !buf || !srcbuf) return OCI_INVALID_HANDLE;
    const std::string src(reinterpret_cast<const char*>(srcbuf));
    for (const auto& c : charsets) {
        const char* from = flag == 1 ? c.iana : c.oracle;
        const char* to = flag == 1 ? c.oracle : c.iana;
        if (!sameName(from, src)) continue;
        const size_t n = std::strlen(to);
        if (buflen <= n) return OCI_ERROR;
        std::memcpy(buf, to, n + 1);
        return OCI_SUCCESS;
    }
    return OCI_ERROR;
}

// The client character set of NLS_LANG: texts cross as AL32UTF8 whatever it says.
ZELVAR_OCI_EXPORT sword OCINlsEnvironmentVariableGet(void* val, size_t size, ub2 item, ub2, size_t* rsize)
{
    if (!val) return OCI_ERROR;
    if (item != OCI_NLS_CHARSET_ID && item != OCI_NLS_NCHARSET_ID) return OCI_ERROR;
    // A size of zero skips this check, so such a caller must still provide room for a ub2.
    if (size != 0 && size < sizeof(ub2)) return OCI_ERROR;
    // The id of AL32UTF8 in the charsets table; the two must agree.
    const ub2 id = 873;
    // Copied bytewise because val is an untyped pointer that need not be aligned for a ub2.
    std::memcpy(val, &id, sizeof id);
    if (rsize) *rsize = sizeof id;
    return OCI_SUCCESS;
}

// ---- memory -------------------------------------------------------------------------------------
ZELVAR_OCI_EXPORT sword OCIMemoryAlloc(void* hdl, OCIError* err, void** mem, ub2, ub4 size, ub4 flags)
{
    if (!findHandle(hdl, 0) || !mem) return OCI_INVALID_HANDLE;
    *mem = (flags & 1) ? std::calloc(1, size ? size : 1) : std::malloc(size ? size : 1);
    if (!*mem) return fail(ociHelpersSinkOf(err), 4030, "ORA-04030: out of process memory");
    return OCI_SUCCESS;
}

ZELVAR_OCI_EXPORT sword OCIMemoryFree(void* hdl, OCIError*, void* mem)
{
    if (!findHandle(hdl, 0)) return OCI_INVALID_HANDLE;
    std::free(mem);
    return OCI_SUCCESS;
}

// ---- RAW and string values -----------------------------------------------------------------------
ZELVAR_OCI_EXPORT sword OCIRawAssignBytes(void*, OCIError* err, const ub1* rhs, ub4 rhsLen, OCIRaw** lhs)
{
    return assignVar(err, rhs, rhsLen, reinterpret_cast<void**>(lhs));
}

// Sets the room of a value and keeps its content as far as it fits. Size zero frees the value and
// nulls the pointer, after which OCIRawSize reports 0 and OCIRawPtr null.
ZELVAR_OCI_EXPORT sword OCIRawResize(void*, OCIError* err, ub2 newSize, OCIRaw** raw)
{
    if (!raw) return OCI_INVALID_HANDLE;
    if (newSize == 0) {
        std::free(*raw);
        *raw = nullptr;
        return OCI_SUCCESS;
    }
    return guarded(ociHelpersSinkOf(err), [&]() -> sword {
        auto* v = static_cast<VarValue*>(static_cast<void*>(*raw));
        // Saved first because resizeVar overwrites size with the requested room. A value of 4
        // bytes resized to 10 keeps size 4 with capacity 10; resized to 3 it has size 3.
        const ub4 keep = v ? v->size : 0;
        v = resizeVar(v, newSize);
        v->size = std::min<ub4>(keep, newSize);
        *raw = reinterpret_cast<OCIRaw*>(v);
        return OCI_SUCCESS;
    });
}

// Points into the value itself, so writes through it change the value, and a later growth or a
// resize to zero makes it invalid.
ZELVAR_OCI_EXPORT ub1* OCIRawPtr(void*, const OCIRaw* raw)
{
    return raw ? const_cast<ub1*>(reinterpret_cast<const VarValue*>(raw)->bytes) : nullptr;
}

ZELVAR_OCI_EXPORT ub4 OCIRawSize(void*, const OCIRaw* raw)
{
    return raw ? reinterpret_cast<const VarValue*>(raw)->size : 0;
}

// Reports the room, not the bytes in use: after growing a 4-byte value to 10 this gives 10, where
// OCIRawSize gives 4.
ZELVAR_OCI_EXPORT sword OCIRawAllocSize(void*, OCIError*, const OCIRaw* raw, ub4* allocsize)
{
    if (!allocsize) return OCI_INVALID_HANDLE;
    *allocsize = raw ? reinterpret_cast<const VarValue*>(raw)->capacity : 0;
    return OCI_SUCCESS;
}

ZELVAR_OCI_EXPORT sword OCIStringAssignText(void*, OCIError* err, const OraText* rhs, ub4 rhsLen,
                                            OCIString** lhs)
{
    return assignVar(err, rhs, rhsLen, reinterpret_cast<void**>(lhs));
}

ZELVAR_OCI_EXPORT sword OCIStringResize(void* env, OCIError* err, ub4 newSize, OCIString** str)
{
    if (!str) return OCI_INVALID_HANDLE;
    if (newSize == 0) {
        std::free(*str);
        *str = nullptr;
        return OCI_SUCCESS;
    }
    // The limit is applied before narrowing to ub2: 70000 becomes 65535, where a bare cast would
    // give 4464, and 65536 would become 0 and free the value.
    return OCIRawResize(env, err, static_cast<ub2>(std::min<ub4>(newSize, 0xFFFF)),
                        reinterpret_cast<OCIRaw**>(str));
}

ZELVAR_OCI_EXPORT OraText* OCIStringPtr(void*, const OCIString* vs)
{
    return vs ? const_cast<OraText*>(reinterpret_cast<const VarValue*>(vs)->bytes) : nullptr;
}

ZELVAR_OCI_EXPORT ub4 OCIStringSize(void*, const OCIString* vs)
{
    return vs ? reinterpret_cast<const VarValue*>(vs)->size : 0;
}

// ---- NUMBER arithmetic ------------------------------------------------------------------------
ZELVAR_OCI_EXPORT sword OCINumberAdd(OCIError* err, const OCINumber* a, const OCINumber* b, OCINumber* out)
{
    return numberOp(err, a, b, out, [](const Decimal& x, const Decimal& y) { return x + y; });
}

ZELVAR_OCI_EXPORT sword OCINumberSub(OCIError* err, const OCINumber* a, const OCINumber* b, OCINumber* out)
{
    return numberOp(err, a, b, out, [](const Decimal& x, const Decimal& y) { return x - y; });
}

ZELVAR_OCI_EXPORT sword OCINumberMul(OCIError* err, const OCINumber* a, const OCINumber* b, OCINumber* out)
{
    return numberOp(err, a, b, out, [](const Decimal& x, const Decimal& y) { return x * y; });
}

ZELVAR_OCI_EXPORT sword OCINumberDiv(OCIError* err, const OCINumber* a, const OCINumber* b, OCINumber* out)
{
    return numberOp(err, a, b, out, [](const Decimal& x, const Decimal& y) {
        // Thrown inside the guarded call of numberOp, before the division and before out is
        // written.
        if (y.isZero()) throw CallError(1476, "ORA-01476: divisor is equal to zero");
        return divide(x, y);
    });
}

// The result pointer is optional, but both operands are decoded and checked even without it.
ZELVAR_OCI_EXPORT sword OCINumberCmp(OCIError* err, const OCINumber* a, const OCINumber* b, sword* result)
{
    ErrorSink* sink = ociHelpersSinkOf(err);
    if (!sink) return OCI_INVALID_HANDLE;
    return guarded(sink, [&]() -> sword {
        const int c = compare(decimalArg(a, 1), decimalArg(b, 2));
        if (result) *result = c;
        return OCI_SUCCESS;
    });
}

ZELVAR_OCI_EXPORT sword OCINumberAssign(OCIError* err, const OCINumber* from, OCINumber* to)
{
    ErrorSink* sink = ociHelpersSinkOf(err);
    if (!sink) return OCI_INVALID_HANDLE;
    if (!from || !to)
        return fail(sink, 22060, "ORA-22060: argument [1] is an invalid or uninitialized number");
    // Copies the raw bytes without decoding, so a number with length byte 0 is passed on and fails
    // only when used in arithmetic. Source and target may be the same.
    std::memmove(to, from, sizeof(OCINumber));
    return OCI_SUCCESS;
}

// ---- LOB locators -------------------------------------------------------------------------------
ZELVAR_OCI_EXPORT sword OCILobAssign(OCIEnv* envhp, OCIError* errhp, const OCILobLocator* src,
                                     OCILobLocator** dst)
{
    if (!findHandle(envhp, OCI_HTYPE_ENV)) return OCI_INVALID_HANDLE;
    return assignLocator(errhp, src, dst);
}

ZELVAR_OCI_EXPORT sword OCILobLocatorAssign(OCISvcCtx* svchp, OCIError* errhp, const OCILobLocator* src,
                                            OCILobLocator** dst)
{
    if (!findHandle(svchp, OCI_HTYPE_SVCCTX)) return OCI_INVALID_HANDLE;
    return assignLocator(errhp, src, dst);
}

// The answer goes to isEqual; the return code tells only whether the arguments were valid.
// Locators with neither a row reference nor a file are equal only if they are the same handle.
ZELVAR_OCI_EXPORT sword OCILobIsEqual(OCIEnv* envhp, const OCILobLocator* x, const OCILobLocator* y,
                                      boolean* isEqual)
{
    auto* a = findLob(x);
    auto* b = findLob(y);
    if (!findHandle(envhp, OCI_HTYPE_ENV) || !a || !b || !isEqual) return OCI_INVALID_HANDLE;
    // the same LOB: one locator, or two of the same column of the same row; the same BFILE:
    // the same directory and file name
    *isEqual = a == b ||
               (a->isFile && b->isFile && a->dirAlias == b->dirAlias && a->fileName == b->fileName) ||
               (a->ref && b->ref && a->ref->owner == b->ref->owner && a->ref->table == b->ref->table &&
                a->ref->column == b->ref->column && a->ref->rowid == b->ref->rowid);
    return OCI_SUCCESS;
}

// Copies in two steps: cut the source range out of the locator's data, then write it through the
// destination. Offsets count from 1, and source offset and amount are in characters for a CLOB and
// bytes for a BLOB.
ZELVAR_OCI_EXPORT sword OCILobCopy2(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* dstLocp,
                                    OCILobLocator* srcLocp, oraub8 amount, oraub8 dstOffset, oraub8 srcOffset)
{
    auto* src = findAs<LobHandle>(srcLocp, OCI_DTYPE_LOB);
    auto* dst = findAs<LobHandle>(dstLocp, OCI_DTYPE_LOB);
    ErrorHandle* eh = errorOf(errhp);
    if (!findHandle(svchp, OCI_HTYPE_SVCCTX) || !src || !dst || !eh) return OCI_INVALID_HANDLE;
    // Holds its own copy of the range, so source and destination may be the same LOB with
    // overlapping ranges.
    std::string piece;
    sword rc = guarded(&eh->errors, [&]() -> sword {
        if (!src->initialized || !dst->initialized)
            throw CallError(22275, "ORA-22275: invalid LOB locator specified");
        if (srcOffset == 0 || dstOffset == 0)
            throw CallError(24801, "ORA-24801: illegal parameter value in OCI lob function");
        if (src->isClob != dst->isClob)
            throw CallError(932, "ORA-00932: inconsistent datatypes: CLOB and BLOB");
        const std::string& s = src->data;
        const uint64_t len = src->isClob ? utf8Length(s) : s.size();
        // Starting past the end is a success that copies nothing, since piece stays empty and the
        // write is skipped.
        if (srcOffset - 1 >= len) return OCI_SUCCESS;
        // In the CLOB text "aéb", offset 3 skips two characters, which take 3 bytes, so from is 3
        // and an amount of 1 ends at byte 4.
        const size_t from =
            src->isClob ? utf8ByteIndex(s, srcOffset - 1) : static_cast<size_t>(srcOffset - 1);
        // For a BLOB of 10 bytes with offset 4, from is 3: amount 5 ends at 8, and amount 20 is
        // cut to the end at 10, giving 7 bytes.
        const size_t to = src->isClob ? utf8ByteIndex(s, std::min<uint64_t>(amount, len), from)
                                      : static_cast<size_t>(std::min<uint64_t>(from + amount, s.size()));
        piece = s.substr(from, to - from);
        return OCI_SUCCESS;
    });
    if (rc != OCI_SUCCESS || piece.empty()) return rc;
    // The length is handed over in bytes for CLOBs as well, with the character count left at zero.
    oraub8 bytes = piece.size(), chars = 0;
    return OCILobWrite2(svchp, errhp, dstLocp, &bytes, &chars, dstOffset, piece.data(), piece.size(),
                        OCI_ONE_PIECE, nullptr, nullptr, 0, 1);
}

ZELVAR_OCI_EXPORT sword OCILobCopy(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* dstLocp,
                                   OCILobLocator* srcLocp, ub4 amount, ub4 dstOffset, ub4 srcOffset)
{
    // The 32-bit arguments widen unchanged, so an amount of 4294967295 is still just that number,
    // and is cut to what the source holds.
    return OCILobCopy2(svchp, errhp, dstLocp, srcLocp, amount, dstOffset, srcOffset);
}

// The limit is the same constant, 35184372080640, for every valid locator.
ZELVAR_OCI_EXPORT sword OCILobGetStorageLimit(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp,
                                              oraub8* limitp)
{
    if (!findHandle(svchp, OCI_HTYPE_SVCCTX) || !errorOf(errhp) || !findHandle(locp, OCI_DTYPE_LOB) ||
        !limitp)
        return OCI_INVALID_HANDLE;
    *limitp = 4294967295ull * 8192; // (4 GB - 1) blocks of 8 kB
    return OCI_SUCCESS;
}

// The server writes every piece through at once: there is no buffer to switch or flush.
ZELVAR_OCI_EXPORT sword OCILobEnableBuffering(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp)
{
    return findHandle(svchp, OCI_HTYPE_SVCCTX) && errorOf(errhp) && findHandle(locp, OCI_DTYPE_LOB)
               ? OCI_SUCCESS
               : OCI_INVALID_HANDLE;
}

ZELVAR_OCI_EXPORT sword OCILobDisableBuffering(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp)
{
    return OCILobEnableBuffering(svchp, errhp, locp);
}

ZELVAR_OCI_EXPORT sword OCILobFlushBuffer(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp, ub4)
{
    return OCILobEnableBuffering(svchp, errhp, locp);
}

} // extern "C"
