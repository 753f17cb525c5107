/*
 * Tracks which OCI handles are alive and moves values between a client's buffers and the engine's
 * Value type. Handles enter a process-wide registry when registered and leave it in their
 * destructor; findHandle checks a client's pointer against it, with a small per-thread cache in
 * front. writeValue turns a Value into the form a buffer's dty asks for and readBind does the
 * reverse, both finding LOB, timestamp, interval and rowid descriptors through findHandle. The
 * remaining code keeps error records and scans SQL text for placeholders and the statement type.
 */
#include "embedded/oci/OciHandles.h"
#include "embedded/sql/Decimal.h"
#include "embedded/EngineInternal.h"
#include "embedded/sql/SqlTokenizer.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <type_traits>

namespace zelvar::embedded {

// ---- registry of live handles -------------------------------------------------------
namespace {

// A function-local static is built on first use, so the lock exists even for a handle made while
// other globals are still being initialised. It guards the registry map and recentRemovals.
std::mutex& registryMutex()
{
    static std::mutex m;
    return m;
}

// Maps the address of each live handle to its type. Callers must hold registryMutex.
std::unordered_map<const void*, ub4>& registry()
{
    static std::unordered_map<const void*, ub4> r;
    return r;
}

// Handles taken out of the registry so far. A handle found registered stays so, with its
// type, for as long as this count stays the same.
std::atomic<uint64_t> registryRemovals{0};

// The handles removed last, removal n at n % size (under the registry's mutex).
struct RecentRemovals {
    static constexpr uint64_t size = 16;
    const void* handle[size] = {};
};
RecentRemovals recentRemovals;

// The last few handles each thread found: a client's calls mostly name the same few handles
// (its statement, its error handle) over and over, and each call looks up one to three of
// them. They are used without the registry's lock while no handle has been removed since
// (removals equal to the registry's count). A client that frees a statement after each (as a
// script's tool does) removes one handle a statement: a thread a few removals behind drops
// only the handles removed since (catchUp, under the lock), not all it found.
struct FoundHandles {
    static constexpr int size = 8;
    // The starting value matches no real count, so a new thread's first lookup misses the fast
    // path and catchUp sets the count.
    uint64_t removals = ~uint64_t(0);
    const void* handle[size] = {};
    ub4 type[size] = {};
    int next = 0;

    // Overwrites the oldest slot in turn, so the ninth handle added replaces the first.
    void add(const void* p, ub4 t)
    {
        handle[next] = p;
        type[next] = t;
        next = (next + 1) % size;
    }
    // Brings the handles found up to the registry's removals; under the registry's mutex.
    void catchUp()
    {
        const uint64_t now = registryRemovals.load(std::memory_order_relaxed);
        if (removals == now) return;
        // The ring still names what was removed if the thread is at most 16 behind. With removals
        // 5 and a count of 8, slots 5, 6 and 7 are read and those handles dropped. Further behind,
        // the slots have been reused, so the whole cache is emptied.
        if (removals < now && now - removals <= RecentRemovals::size) {
            for (uint64_t r = removals; r < now; ++r)
                for (int i = 0; i < size; ++i)
                    if (handle[i] == recentRemovals.handle[r % RecentRemovals::size]) {
                        // An emptied slot cannot match later, because findHandle turns away a null
                        // pointer before it looks.
                        handle[i] = nullptr;
                        type[i] = 0;
                    }
        } else {
            *this = FoundHandles{};
        }
        removals = now;
    }
};
thread_local FoundHandles found;

// This thread's handles found. The compiler computes a thread-local's address anew (a call
// into the dynamic loader in a shared library) wherever it is used, in every turn of a loop
// too: the address is taken once here and hidden from it, so that it stays in a register.
inline FoundHandles* foundHandles()
{
    FoundHandles* p = &found;
    asm("" : "+r"(p));
    return p;
}

// Makes a handle known to findHandle. h->type is copied here, so it must have its final value by
// now.
void registerHandle(const Handle* h)
{
    std::lock_guard lock(registryMutex());
    registry()[h] = h->type;
    // the thread that makes a handle names it next
    FoundHandles& cache = *foundHandles();
    // catchUp has to come before add. A new handle may sit at the address of a freed one; the old
    // entry is dropped first, while in the other order the new entry would be dropped with it.
    cache.catchUp();
    cache.add(h, h->type);
}

} // namespace

// Returns p as a handle if it is registered with the wanted type, otherwise null; p is not
// dereferenced, so a stale or foreign pointer can be asked about. Type 0 accepts any registered
// handle, and the caller then checks the type itself.
Handle* findHandle(const void* p, ub4 type)
{
    if (!p) return nullptr;
    FoundHandles& cache = *foundHandles();
    ub4 registered = 0;
    // The acquire load pairs with the release store in the Handle destructor. An unchanged count
    // means that nothing in this thread's cache has been removed since it was brought up to date,
    // so the lock can be skipped.
    if (cache.removals == registryRemovals.load(std::memory_order_acquire)) {
        for (int i = 0; i < FoundHandles::size; ++i)
            if (cache.handle[i] == p) {
                registered = cache.type[i];
                break;
            }
    }
    if (registered == 0) {
        std::lock_guard lock(registryMutex());
        cache.catchUp();
        // After catching up, the cache may still hold p, as happens when another handle was the
        // one removed; this saves the map lookup and a second entry for p.
        for (int i = 0; i < FoundHandles::size && registered == 0; ++i)
            if (cache.handle[i] == p) registered = cache.type[i];
        if (registered == 0) {
            auto it = registry().find(p);
            if (it == registry().end()) return nullptr;
            registered = it->second;
            cache.add(p, registered);
        }
    }
    if (type == 0) // any type
        return static_cast<Handle*>(const_cast<void*>(p));
    // Select-list parameters are read with the describe handle type as well.
    const bool match = registered == type || (type == OCI_HTYPE_DESCRIBE && registered == OCI_DTYPE_PARAM);
    return match ? static_cast<Handle*>(const_cast<void*>(p)) : nullptr;
}

// Runs for each handle, registered or not; erasing an address that is not in the map does nothing.
Handle::~Handle()
{
    std::lock_guard lock(registryMutex());
    registry().erase(this);
    const uint64_t n = registryRemovals.load(std::memory_order_relaxed);
    // The slot is written before the count goes up, and both under the lock, so a thread that sees
    // the new count and takes the lock finds the matching entry. The release store lets findHandle
    // compare the count without the lock.
    recentRemovals.handle[n % RecentRemovals::size] = this;
    registryRemovals.store(n + 1, std::memory_order_release);
}

// Takes ownership: the child lives until release is called for it or the environment goes.
void EnvHandle::adopt(std::unique_ptr<Handle> child)
{
    registerHandle(child.get());
    std::lock_guard lock(mutex_);
    Handle* raw = child.get();
    children_.emplace(raw, std::move(child));
}

void EnvHandle::release(Handle* child)
{
    // Declared outside the locked block so that the child is destroyed after mutex_ is let go;
    // ending a session, for instance, then does not hold up other threads. A child this
    // environment does not own is ignored.
    std::unique_ptr<Handle> doomed;
    {
        std::lock_guard lock(mutex_);
        auto it = children_.find(child);
        if (it == children_.end()) return;
        doomed = std::move(it->second);
        children_.erase(it);
    }
}

EnvHandle::~EnvHandle()
{
    // Statements first: their engine statements go before the sessions they hang on.
    std::unordered_map<Handle*, std::unique_ptr<Handle>> all;
    {
        std::lock_guard lock(mutex_);
        // The children are moved into a local map, so their destructors run without the
        // environment's lock held.
        all.swap(children_);
    }
    // Resetting leaves an empty entry in the map, and the type is read before the handle is
    // destroyed. clear then destroys the rest, sessions included.
    for (auto& [raw, h] : all)
        if (raw->type == OCI_HTYPE_STMT) h.reset();
    all.clear();
}

// Registers a handle whose lifetime another owner controls, such as the describe tree's top node,
// without putting it among an environment's children.
void registerOwned(const Handle* h)
{
    registerHandle(h);
}

SessionHandle::~SessionHandle()
{
    std::fill(password.begin(), password.end(), '\0');
    // statements may outlive the handle: the session's transaction and locks must not
    try {
        // A destructor that throws would end the process, so a failure to end the session is
        // swallowed.
        if (session) session->end();
    } catch (...) {
    }
}

StmtHandle::~StmtHandle()
{
    reset();
}

// Returns the handle to its unprepared state while it stays registered. The cursor is let go
// before the prepared statement and that before the session, each before the thing it works on.
void StmtHandle::reset()
{
    pieceHandle = nullptr;
    pieceGiven = false;
    cursor.reset();
    prepared.reset();
    session.reset();
    binds.clear();
    defines.clear();
    params.clear();
    describeSets.clear();
    placeholders.clear();
    returningInto.clear();
    lastRowid.clear();
    lastRowidNumber.reset();
    sqlId.clear();
    dmlErrors = 0;
    columns.clear();
    row.clear();
    scrollRows.clear();
    scrollable = false;
    position = 0;
    described = false;
    endOfFetch = false;
    rowCount = 0;
    rowsFetched = 0;
    parseErrorOffset = 0;
    stmtType = 0;
    sql.clear();
}

// ---- error records --------------------------------------------------------------------
void ErrorSink::set(int code, const std::string& text)
{
    // One new record replaces whatever was there, and it counts as unread, so clearIfRead leaves
    // it until a client has fetched it.
    std::lock_guard lock(mutex_);
    records_.assign(1, ErrorRecord{code, text});
    read_ = false;
}

void ErrorSink::clear()
{
    std::lock_guard lock(mutex_);
    records_.clear();
    read_ = false;
}

void ErrorSink::clearIfRead()
{
    // The first test avoids the lock in the common case of nothing read. It is repeated under the
    // lock because another thread may have set a fresh, unread record in between.
    if (!read_.load(std::memory_order_acquire)) return;
    std::lock_guard lock(mutex_);
    if (read_) records_.clear();
    read_ = false;
}

bool ErrorSink::peek(ErrorRecord& out) const
{
    // Unlike get, this does not mark the records as read, so looking here does not make
    // clearIfRead discard them.
    std::lock_guard lock(mutex_);
    if (records_.empty()) return false;
    out = records_.front();
    return true;
}

bool ErrorSink::get(ub4 recordNo, ErrorRecord& out) const
{
    std::lock_guard lock(mutex_);
    // Record numbers start at 1; 0 or a number past the last returns false and leaves out and the
    // read mark alone.
    if (recordNo < 1 || recordNo > records_.size()) return false;
    out = records_[recordNo - 1];
    read_ = true;
    return true;
}

// ---- caller buffers ---------------------------------------------------------------------
namespace {

// For these types the caller's buffer holds a pointer to a descriptor and not the value itself,
// which is why the step between array elements is a pointer's size.
bool isPointerType(ub2 dty)
{
    return dty == SQLT_CLOB || dty == SQLT_BLOB || dty == SQLT_BFILE || dty == SQLT_RDD ||
           dty == SQLT_TIMESTAMP || dty == SQLT_TIMESTAMP_TZ || dty == SQLT_TIMESTAMP_LTZ ||
           dty == SQLT_INTERVAL_YM || dty == SQLT_INTERVAL_DS;
}

} // namespace

// Sets the steps for tightly packed arrays: one value, or one descriptor pointer, and one length
// per element. A negative valueSize counts as 0. lengthAt and setLengthAt multiply by lenSkip, so
// the steps must be set before elements past the first are used.
void UserBuffer::setLayout()
{
    valueSkip = isPointerType(dty) ? sizeof(void*) : static_cast<ub4>(std::max<int64_t>(valueSize, 0));
    lenSkip = len4 ? sizeof(ub4) : sizeof(ub2);
}

// The four-byte lengths win over the two-byte ones; with neither, each element is taken to fill
// its whole valueSize.
uint32_t UserBuffer::lengthAt(ub4 i) const
{
    if (len4) return *reinterpret_cast<ub4*>(reinterpret_cast<char*>(len4) + i * lenSkip);
    if (len2) return *reinterpret_cast<ub2*>(reinterpret_cast<char*>(len2) + i * lenSkip);
    return static_cast<uint32_t>(std::max<int64_t>(valueSize, 0));
}

// Without a length array nothing is written. A two-byte length is capped at 65535 instead of
// wrapping.
void UserBuffer::setLengthAt(ub4 i, uint32_t n) const
{
    if (len4)
        *reinterpret_cast<ub4*>(reinterpret_cast<char*>(len4) + i * lenSkip) = n;
    else if (len2)
        *reinterpret_cast<ub2*>(reinterpret_cast<char*>(len2) + i * lenSkip) =
            static_cast<ub2>(std::min<uint32_t>(n, 0xFFFF));
}

// ---- UTF-8 ---------------------------------------------------------------------------------
namespace {

// Bytes of the form 10xxxxxx carry on a character begun earlier; any other byte starts one.
inline bool isContinuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

} // namespace

size_t utf8Length(std::string_view s)
{
    // Counts the bytes that start a character: the three bytes 61 C3 A9, "aé", give 2.
    size_t n = 0;
    for (unsigned char c : s)
        n += !isContinuation(c);
    return n;
}

size_t utf8ByteIndex(const std::string& s, uint64_t charIndex, size_t from)
{
    // from must be at the start of a character. Each turn steps over one lead byte and its
    // continuation bytes; if the text has fewer characters than asked for, the result is its size.
    size_t i = from;
    while (i < s.size() && charIndex > 0) {
        ++i;
        while (i < s.size() && isContinuation(static_cast<unsigned char>(s[i])))
            ++i;
        --charIndex;
    }
    return i;
}

size_t utf8Fit(const std::string& s, size_t from, size_t maxBytes)
{
    // Backs off to a character's start when the limit falls inside one. "aé" with 2 bytes allowed
    // would end before byte A9, so 1 is returned. The result can be 0 when the first character
    // alone is too wide. from must not lie beyond the end.
    size_t end = std::min(s.size(), from + maxBytes);
    if (end == s.size()) return end - from;
    while (end > from && isContinuation(static_cast<unsigned char>(s[end])))
        --end;
    return end - from;
}

// ---- Oracle NUMBER ----------------------------------------------------------------------
std::string numberToText(const unsigned char* p, size_t len)
{
    if (len == 0) throw CallError(3115, "ORA-03115: unsupported network datatype or representation");
    // zero is the exponent byte alone: 0x80 followed by digits is a positive number
    // between 1e-130 and 1e-128
    if (p[0] == 0x80 && len == 1) return "0";
    // The top bit of the exponent byte is the sign. Negative numbers store exponent and digits
    // complemented, hence the second formula in each pair: 1234.5 is 194, 13, 35, 51 and -1234.5
    // is 61, 89, 67, 51, 102.
    const bool positive = (p[0] & 0x80) != 0;
    const int exp100 = positive ? p[0] - 193 : 62 - p[0];
    std::string digits;
    for (size_t k = 1; k < len && k <= 20; ++k) {
        int m = positive ? p[k] - 1 : 101 - p[k];
        // 102 ends the digits of a negative number. It has to be caught before the range check,
        // since 101 - 102 would give -1 and be refused.
        if (!positive && p[k] == 102) break;
        if (m < 0 || m > 99)
            throw CallError(3115, "ORA-03115: unsupported network datatype or representation");
        digits += char('0' + m / 10);
        digits += char('0' + m % 10);
    }
    if (digits.empty()) return "0";
    // value = 0.<digits> x 10^(2*(exp100+1))
    long pointPos = 2L * (exp100 + 1);
    std::string intPart, fracPart;
    // Three cases: the point lies before the digits and zeros are put in front, after them and
    // zeros are added, or among them. For 1234.5 the digits are 123450 and pointPos is 4, which
    // gives 1234 and 50, printed as 1234.5.
    if (pointPos <= 0) {
        fracPart = std::string(static_cast<size_t>(-pointPos), '0') + digits;
    } else if (static_cast<size_t>(pointPos) >= digits.size()) {
        intPart = digits + std::string(static_cast<size_t>(pointPos) - digits.size(), '0');
    } else {
        intPart = digits.substr(0, static_cast<size_t>(pointPos));
        fracPart = digits.substr(static_cast<size_t>(pointPos));
    }
    // Base-100 pairs leave a zero at either end, as in 01 23; both ends are trimmed, and an empty
    // whole part becomes "0".
    size_t nz = intPart.find_first_not_of('0');
    intPart = nz == std::string::npos ? "0" : intPart.substr(nz);
    while (!fracPart.empty() && fracPart.back() == '0')
        fracPart.pop_back();
    std::string out = positive ? "" : "-";
    out += intPart;
    if (!fracPart.empty()) out += "." + fracPart;
    return out;
}

// Writes the NUMBER form of a decimal text and returns its length, at most 21 bytes, so out needs
// that much room. Blanks around the number are allowed; a text with no digits or with anything
// left over raises ORA-01722.
size_t textToNumber(const std::string& text, unsigned char* out)
{
    auto invalid = [] { return CallError(1722, "ORA-01722: invalid number"); };
    size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    std::string digits;
    long pointPos = 0; // decimal digits before the point, counted over the kept digits
    bool seenPoint = false, any = false;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c >= '0' && c <= '9') {
            any = true;
            // Leading zeros are not kept, but those after the point still move it: 0.005 ends with
            // digits "5" and pointPos -2, that is 0.5 x 10^-2.
            if (digits.empty() && c == '0') {
                if (seenPoint) --pointPos;
                continue;
            }
            digits += c;
            if (!seenPoint) ++pointPos;
        } else if (c == '.' && !seenPoint) {
            seenPoint = true;
        } else {
            break;
        }
    }
    if (!any) throw invalid();
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        long e = 0;
        // from_chars does not accept a plus sign, so it is skipped here. asDecimal can produce
        // such a text, since to_chars writes 1e22 as "1e+22".
        auto r =
            std::from_chars(text.data() + i + 1 + (text[i + 1] == '+' ? 1 : 0), text.data() + text.size(), e);
        if (r.ec != std::errc()) throw invalid();
        pointPos += e;
        i = r.ptr - text.data();
    }
    while (i < text.size() && text[i] == ' ')
        ++i;
    if (i != text.size()) throw invalid();
    // pointPos already holds the magnitude, so trailing zeros can go: 100 is digits "1" with
    // pointPos 3. Nothing left means zero, which is the single byte 0x80, whatever the sign.
    while (!digits.empty() && digits.back() == '0')
        digits.pop_back();
    if (digits.empty()) {
        out[0] = 0x80;
        return 1;
    }
    // Base-100 digits need an even number of places before the point. 123 has pointPos 3 and
    // becomes 0123 with 4, giving the groups 1 and 23 and exponent 1.
    if (pointPos % 2 != 0) {
        digits.insert(digits.begin(), '0');
        ++pointPos;
    }
    if (digits.size() % 2) digits += '0';
    std::vector<int> groups;
    for (size_t k = 0; k < digits.size(); k += 2)
        groups.push_back((digits[k] - '0') * 10 + (digits[k + 1] - '0'));
    int exp100 = static_cast<int>(pointPos / 2 - 1);
    // Twenty groups fit. The 21st rounds half up, and a carry runs leftward through groups of 99.
    // If all twenty overflow, they are zeros and a 1 goes in front with the exponent raised by
    // one; the trailing zero groups are then dropped.
    if (groups.size() > 20) {
        bool carry = groups[20] >= 50;
        groups.resize(20);
        for (size_t k = groups.size(); carry && k-- > 0;) {
            if (++groups[k] == 100)
                groups[k] = 0;
            else
                carry = false;
        }
        if (carry) {
            groups.insert(groups.begin(), 1);
            groups.pop_back();
            ++exp100;
        }
        while (!groups.empty() && groups.back() == 0)
            groups.pop_back();
    }
    // Too large is an error, while a value too close to zero to be stored becomes zero.
    if (exp100 > 62) throw CallError(1426, "ORA-01426: numeric overflow");
    if (exp100 < -65) {
        out[0] = 0x80;
        return 1;
    }
    size_t n = 0;
    if (!negative) {
        out[n++] = static_cast<unsigned char>(193 + exp100);
        for (int g : groups)
            out[n++] = static_cast<unsigned char>(g + 1);
    } else {
        out[n++] = static_cast<unsigned char>(62 - exp100);
        for (int g : groups)
            out[n++] = static_cast<unsigned char>(101 - g);
        // The closing 102 is left out when all twenty digits are used, which keeps the result
        // within 21 bytes.
        if (groups.size() < 20) out[n++] = 102;
    }
    return n;
}

// ---- value conversions --------------------------------------------------------------------
LobHandle* findLob(const void* p)
{
    // Asks for any type because both locator kinds use LobHandle, and then admits just those two;
    // findHandle with a single type would refuse the other.
    Handle* h = findHandle(p, 0);
    return h && (h->type == OCI_DTYPE_LOB || h->type == OCI_DTYPE_FILE) ? static_cast<LobHandle*>(h)
                                                                        : nullptr;
}

namespace {

// Doubles each single quote, which readQuoted undoes: it's becomes 'it''s'.
std::string quotedSql(const std::string& s)
{
    std::string out = "'";
    for (char ch : s) {
        out += ch;
        if (ch == '\'') out += '\'';
    }
    return out + "'";
}

// Reads a quoted literal at s[k...]; false when there is none.
bool readQuoted(const std::string& s, size_t& k, std::string& out)
{
    while (k < s.size() && s[k] == ' ')
        ++k;
    if (k >= s.size() || s[k] != '\'') return false;
    out.clear();
    // A doubled quote stands for one quote and a single one ends the literal, leaving k just after
    // it. A text that ends first returns false, with out and k already changed.
    for (++k; k < s.size(); ++k) {
        if (s[k] != '\'') {
            out += s[k];
            continue;
        }
        if (k + 1 < s.size() && s[k + 1] == '\'') {
            out += '\'';
            ++k;
            continue;
        }
        ++k;
        return true;
    }
    return false;
}

} // namespace

// A BFILE travels through the engine as this text. parseBfileText must be able to read what is
// built here, so the two change together.
std::string bfileText(const std::string& dirAlias, const std::string& fileName)
{
    return "BFILENAME(" + quotedSql(dirAlias) + ", " + quotedSql(fileName) + ")";
}

bool parseBfileText(const std::string& text, std::string& dirAlias, std::string& fileName)
{
    static const std::string head = "BFILENAME(";
    if (text.compare(0, head.size(), head) != 0) return false;
    size_t k = head.size();
    if (!readQuoted(text, k, dirAlias)) return false;
    while (k < text.size() && text[k] == ' ')
        ++k;
    if (k >= text.size() || text[k++] != ',') return false;
    if (!readQuoted(text, k, fileName)) return false;
    // The closing parenthesis must be the last character. On any false result the two output names
    // may already have been overwritten.
    return k < text.size() && text[k] == ')' && k + 1 == text.size();
}

namespace {

const char kHex[] = "0123456789ABCDEF";

std::string toHex(const std::string& bytes)
{
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        out += kHex[c >> 4];
        out += kHex[c & 15];
    }
    return out;
}

bool isDateType(uint16_t t)
{
    return t == dtDate || t == dtTimestamp || t == dtTimestampTz || t == dtTimestampLtz;
}

// The value as the text a character define receives.
std::string_view asText(const Value& v, uint16_t describeType, Session* session, std::string& scratch)
{
    // The result points into v or into scratch, so both must outlive it. Text is returned without
    // a copy, except dates and numbers when there is a session to format them. Bytes read as
    // hexadecimal digits, and a null as an empty text.
    switch (v.kind) {
    case Value::Text:
        if (session && (isDateType(describeType) || describeType == dtNumber)) {
            scratch = session->toText(v, describeType);
            return scratch;
        }
        return v.s;
    case Value::Integer: {
        char buf[24];
        auto r = std::to_chars(buf, buf + sizeof buf, v.i);
        scratch.assign(buf, r.ptr);
        return scratch;
    }
    case Value::Real:
        if (session) {
            scratch = session->toText(v, dtNumber);
        } else {
            char buf[40];
            auto r = std::to_chars(buf, buf + sizeof buf, v.d);
            scratch.assign(buf, r.ptr);
        }
        return scratch;
    case Value::Bytes:
        scratch = toHex(v.s);
        return scratch;
    case Value::Null:
        break;
    }
    scratch.clear();
    return scratch;
}

// Decimal text of a numeric value (for the NUMBER forms).
std::string asDecimal(const Value& v, uint16_t describeType)
{
    // Whole numbers and reals are written out exactly enough to be read back. Text is passed on
    // unchecked, as textToNumber or Decimal::parse will refuse a bad one; nulls and bytes are
    // refused here.
    switch (v.kind) {
    case Value::Integer:
        return std::to_string(v.i);
    case Value::Real: {
        if (!std::isfinite(v.d)) throw CallError(1426, "ORA-01426: numeric overflow");
        char buf[40];
        auto r = std::to_chars(buf, buf + sizeof buf, v.d);
        return std::string(buf, r.ptr);
    }
    case Value::Text:
        if (isDateType(describeType))
            throw CallError(932, "ORA-00932: inconsistent datatypes: expected NUMBER got DATE");
        return v.s;
    default:
        throw CallError(932, "ORA-00932: inconsistent datatypes: expected NUMBER got BINARY");
    }
}

double asDouble(const Value& v, uint16_t describeType)
{
    if (v.kind == Value::Integer) return static_cast<double>(v.i);
    if (v.kind == Value::Real) return v.d;
    std::string s = asDecimal(v, describeType);
    const char* b = s.data();
    const char* e = b + s.size();
    // from_chars takes neither blanks nor a leading plus, so they are trimmed first; anything left
    // over after the number raises ORA-01722.
    while (b < e && *b == ' ')
        ++b;
    while (e > b && e[-1] == ' ')
        --e;
    if (b < e && *b == '+') ++b;
    double d = 0;
    auto r = std::from_chars(b, e, d);
    if (r.ec != std::errc() || r.ptr != e) throw CallError(1722, "ORA-01722: invalid number");
    return d;
}

CallError overflow()
{
    return CallError(1455, "ORA-01455: converting column overflows integer datatype");
}

// Integer value of a numeric value, rounded to the nearest whole number.
int64_t asInt(const Value& v, uint16_t describeType)
{
    if (v.kind == Value::Integer) return v.i;
    // Whole-number text is read directly, since going through a double would lose digits:
    // 9007199254740993 would come out as 9007199254740992.
    if (v.kind == Value::Text) {
        int64_t n = 0;
        const char* b = v.s.data();
        const char* e = b + v.s.size();
        auto r = std::from_chars(b, e, n);
        if (r.ec == std::errc() && r.ptr == e) return n;
    }
    double d = std::round(asDouble(v, describeType));
    // The limit is 2^63, which a double holds exactly, so it is allowed at the lower end and not
    // at the upper. The negated form also catches NaN, for which each comparison is false.
    if (!(d >= -9.2233720368547758e18 && d < 9.2233720368547758e18)) throw overflow();
    return static_cast<int64_t>(d);
}

// A numeric value as a 64-bit unsigned integer, rounded; ORA-01455 outside 0 .. 2^64-1.
uint64_t asUnsigned64(const Value& v, uint16_t describeType)
{
    if (v.kind == Value::Integer) {
        if (v.i < 0) throw overflow();
        return static_cast<uint64_t>(v.i);
    }
    auto d = Decimal::parse(asDecimal(v, describeType));
    if (!d) throw CallError(1722, "ORA-01722: invalid number");
    Decimal r = roundAt(*d, 0);
    // 2^64-1 has 20 digits, so a longer number is refused before the multiplication below, which
    // also keeps that loop short.
    if (r.sign() < 0 || r.digits() + r.exp > 20) throw overflow();
    mpz_class whole = r.coef;
    for (int k = 0; k < r.exp; ++k)
        whole *= 10;
    // The fit is tested against unsigned long, so this relies on that type having 64 bits.
    if (!mpz_fits_ulong_p(whole.get_mpz_t())) throw overflow();
    return static_cast<uint64_t>(mpz_get_ui(whole.get_mpz_t()));
}

// The zeros matter: a date text without a time leaves the time fields at midnight.
struct ValueDateParts {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

ValueDateParts parseDate(const Value& v)
{
    ValueDateParts d;
    // The server's own form "YYYY-MM-DD HH24:MI:SS", as every stored date reads, is taken
    // apart directly: a fetch of many dates meets it once a value.
    if (v.kind == Value::Text && v.s.size() == 19 && v.s[4] == '-' && v.s[7] == '-' && v.s[10] == ' ' &&
        v.s[13] == ':' && v.s[16] == ':') {
        // Does not change out unless all n characters are digits, so signs and blanks that sscanf
        // would accept lead to the slower path.
        auto digits = [&v](size_t at, size_t n, int& out) {
            int value = 0;
            for (size_t k = at; k < at + n; ++k) {
                if (v.s[k] < '0' || v.s[k] > '9') return false;
                value = value * 10 + (v.s[k] - '0');
            }
            out = value;
            return true;
        };
        if (digits(0, 4, d.year) && digits(5, 2, d.month) && digits(8, 2, d.day) && digits(11, 2, d.hour) &&
            digits(14, 2, d.minute) && digits(17, 2, d.second))
            return d;
        // Fields read before the failure are cleared, or they could stay in the result when sscanf
        // fills fewer than six.
        d = ValueDateParts{};
    }
    if (v.kind != Value::Text || std::sscanf(v.s.c_str(), "%d-%d-%d %d:%d:%d", &d.year, &d.month, &d.day,
                                             &d.hour, &d.minute, &d.second) < 3)
        throw CallError(1861, "ORA-01861: literal does not match format string");
    return d;
}

void setIndicatorTruncated(sb2* ind, size_t fullLength)
{
    // The indicator receives the full length before the cut, so the client can see how much room
    // it needs; a length that a signed two-byte number cannot hold is given as -2.
    if (ind) *ind = fullLength > 32767 ? -2 : static_cast<sb2>(fullLength);
}

// Copies bytes into a character or raw buffer in the layout of its dty.
ub2 putBytes(const UserBuffer& b, ub4 i, std::string_view data, bool isText)
{
    char* dst = b.valueAt(i);
    sb2* ind = b.indAt(i);
    int64_t cap = b.valueSize;
    size_t prefix = 0;
    bool terminate = false, pad = false;
    // The type decides what shares the buffer with the data: a terminator takes one byte, a length
    // prefix two or four, and SQLT_AFC fills the rest with blanks.
    switch (b.dty) {
    case SQLT_STR:
    case SQLT_AVC:
        terminate = true;
        cap -= 1;
        break;
    case SQLT_AFC:
        pad = true;
        break;
    case SQLT_VCS:
    case SQLT_VBI:
        prefix = 2;
        break;
    case SQLT_LVC:
    case SQLT_LVB:
        prefix = 4;
        break;
    default:
        break;
    }
    cap -= static_cast<int64_t>(prefix);
    if (cap < 0) cap = 0;
    size_t n = std::min<size_t>(data.size(), static_cast<size_t>(cap));
    // Only text is moved back to a character's start; raw bytes may be cut anywhere. "é" first has
    // its lead byte kept or dropped together with the rest: "héllo" in a 3-byte SQLT_STR leaves
    // room for 2 bytes, which would split é, so "h" is stored, the indicator is 6 and the result
    // is 1406.
    if (isText && n < data.size()) {
        // never cut a character in two
        while (n > 0 && isContinuation(static_cast<unsigned char>(data[n])))
            --n;
    }
    if (dst) {
        std::memcpy(dst + prefix, data.data(), n);
        if (prefix == 2) {
            ub2 len = static_cast<ub2>(n);
            std::memcpy(dst, &len, 2);
        } else if (prefix == 4) {
            sb4 len = static_cast<sb4>(n);
            std::memcpy(dst, &len, 4);
        }
        if (terminate && b.valueSize > 0) dst[n] = '\0';
        if (pad && n < static_cast<size_t>(cap)) std::memset(dst + n, ' ', static_cast<size_t>(cap) - n);
    }
    // A padded value reports the whole width once its data fits; otherwise the length counts the
    // data and its prefix but not a terminator.
    b.setLengthAt(i, static_cast<uint32_t>(pad && n == data.size() ? static_cast<size_t>(cap) : n + prefix));
    if (n < data.size()) {
        setIndicatorTruncated(ind, data.size());
        return 1406;
    }
    return 0;
}

// Copied bytewise because a client's buffer, stepping through an array of structures, need not be
// aligned for T.
template <class T> void store(char* dst, T v)
{
    std::memcpy(dst, &v, sizeof v);
}

// Stores n as an integer of type T; ORA-01455 when it does not fit.
template <class T> void storeInteger(char* dst, int64_t n)
{
    // The two branches keep signed and unsigned comparisons apart: an unsigned target refuses a
    // negative n before n is converted, so -1 cannot turn into a huge value.
    if constexpr (std::is_signed_v<T>) {
        if (n < static_cast<int64_t>(std::numeric_limits<T>::min()) ||
            n > static_cast<int64_t>(std::numeric_limits<T>::max()))
            throw overflow();
    } else if (n < 0 || static_cast<uint64_t>(n) > std::numeric_limits<T>::max()) {
        throw overflow();
    }
    store<T>(dst, static_cast<T>(n));
}

// The integer of type T at src (a 64-bit unsigned value past the signed range as a real).
template <class T> Value loadInteger(const char* src)
{
    // Apart from uint64_t, the integer types used here all fit int64_t. 2^64-1 does not, and comes
    // back as the text 18446744073709551615.
    T v;
    std::memcpy(&v, src, sizeof v);
    if constexpr (std::is_same_v<T, uint64_t>) // past the signed range: the exact digits
        if (v > static_cast<uint64_t>(INT64_MAX)) return Value::text(std::to_string(v));
    return Value::integer(static_cast<int64_t>(v));
}

CallError badSize()
{
    return CallError(3115, "ORA-03115: unsupported network datatype or representation");
}

} // namespace

// Stores one value at element i, with its indicator, length and return code. The result is 0, 1405
// for a null or 1406 for a cut text; conversion failures are thrown, in which case the return code
// is not written.
ub2 writeValue(const UserBuffer& b, ub4 i, const Value& v, uint16_t describeType, Session* session)
{
    sb2* ind = b.indAt(i);
    ub2* rc = b.rcodeAt(i);
    ub2 code = 0;
    char* dst = b.valueAt(i);
    if (v.isNull()) {
        // The data area of a null is left as it was, so the client has to look at the indicator or
        // return code.
        if (ind) *ind = -1;
        b.setLengthAt(i, 0);
        if (rc) *rc = 1405;
        return 1405;
    }
    // Set before the conversion because putBytes may replace it with the full length when it cuts
    // the value.
    if (ind) *ind = 0;
    switch (b.dty) {
    case SQLT_CHR:
    case SQLT_LNG:
    case SQLT_STR:
    case SQLT_AVC:
    case SQLT_AFC:
    case SQLT_VCS:
    case SQLT_LVC:
    case SQLT_RID: {
        // scratch must stay alive until putBytes has copied, as the view from asText may point
        // into it.
        std::string scratch;
        code = putBytes(b, i, asText(v, describeType, session, scratch), true);
        break;
    }
    case SQLT_BIN:
    case SQLT_LBI:
    case SQLT_VBI:
    case SQLT_LVB: {
        // Bytes and text go out as stored; a number has no stored bytes to send, so its text is
        // used.
        if (v.kind == Value::Text || v.kind == Value::Bytes) {
            code = putBytes(b, i, v.s, false);
        } else {
            std::string scratch;
            code = putBytes(b, i, asText(v, describeType, session, scratch), false);
        }
        break;
    }
    case SQLT_INT:
    case SQLT_UIN: {
        const bool isSigned = b.dty == SQLT_INT;
        if (!isSigned && b.valueSize == 8) {
            store<uint64_t>(dst, asUnsigned64(v, describeType));
            break;
        }
        // asInt rounds first, so 2.5 becomes 3, and storeInteger then checks the rounded value
        // against the target's width.
        const int64_t n = asInt(v, describeType);
        switch (b.valueSize) {
        case 1:
            isSigned ? storeInteger<int8_t>(dst, n) : storeInteger<uint8_t>(dst, n);
            break;
        case 2:
            isSigned ? storeInteger<int16_t>(dst, n) : storeInteger<uint16_t>(dst, n);
            break;
        case 4:
            isSigned ? storeInteger<int32_t>(dst, n) : storeInteger<uint32_t>(dst, n);
            break;
        case 8:
            isSigned ? storeInteger<int64_t>(dst, n) : storeInteger<uint64_t>(dst, n);
            break;
        default:
            throw badSize();
        }
        b.setLengthAt(i, static_cast<uint32_t>(b.valueSize));
        break;
    }
    case SQLT_FLT:
    case SQLT_BFLOAT:
    case SQLT_BDOUBLE:
    case SQLT_IBFLOAT:
    case SQLT_IBDOUBLE: {
        double d = asDouble(v, describeType);
        if (b.valueSize == 4)
            store<float>(dst, static_cast<float>(d));
        else if (b.valueSize == 8)
            store<double>(dst, d);
        else
            throw badSize();
        b.setLengthAt(i, static_cast<uint32_t>(b.valueSize));
        break;
    }
    case SQLT_NUM:
    case SQLT_VNU: {
        unsigned char num[22];
        size_t n = textToNumber(asDecimal(v, describeType), num);
        const bool vnu = b.dty == SQLT_VNU;
        // VNU needs one byte more, for the length that leads it. The check comes before the copy,
        // so a short buffer is not written to.
        if (b.valueSize < static_cast<int64_t>(n + (vnu ? 1 : 0))) throw badSize();
        if (vnu) {
            dst[0] = static_cast<char>(n);
            std::memcpy(dst + 1, num, n);
        } else {
            std::memcpy(dst, num, n);
        }
        b.setLengthAt(i, static_cast<uint32_t>(vnu ? 22 : n));
        break;
    }
    case SQLT_DAT: {
        if (b.valueSize < 7) throw badSize();
        ValueDateParts d = parseDate(v);
        unsigned char* p = reinterpret_cast<unsigned char*>(dst);
        // The seven-byte date adds 100 to century and year and 1 to each time part: 2024-03-05
        // 07:08:09 is 120, 124, 3, 5, 8, 9, 10. readBind subtracts the same amounts.
        p[0] = static_cast<unsigned char>(d.year / 100 + 100);
        p[1] = static_cast<unsigned char>(d.year % 100 + 100);
        p[2] = static_cast<unsigned char>(d.month);
        p[3] = static_cast<unsigned char>(d.day);
        p[4] = static_cast<unsigned char>(d.hour + 1);
        p[5] = static_cast<unsigned char>(d.minute + 1);
        p[6] = static_cast<unsigned char>(d.second + 1);
        b.setLengthAt(i, 7);
        break;
    }
    case SQLT_ODT: {
        if (b.valueSize < 8) throw badSize();
        ValueDateParts d = parseDate(v);
        // This layout has a plain two-byte year and time parts without an offset, unlike SQLT_DAT.
        store<int16_t>(dst, static_cast<int16_t>(d.year));
        dst[2] = static_cast<char>(d.month);
        dst[3] = static_cast<char>(d.day);
        dst[4] = static_cast<char>(d.hour);
        dst[5] = static_cast<char>(d.minute);
        dst[6] = static_cast<char>(d.second);
        b.setLengthAt(i, 8);
        break;
    }
    case SQLT_BFILE: {
        // The buffer holds the address of a locator the client allocated earlier. It is looked up
        // in the registry before use, and the value goes into that descriptor; the pointer itself
        // does not change.
        void* p = nullptr;
        std::memcpy(&p, dst, sizeof p);
        auto* lob = findLob(p);
        if (!lob) throw CallError(22275, "ORA-22275: invalid LOB locator specified");
        std::string dir, name;
        if (!parseBfileText(v.s, dir, name))
            throw CallError(932, "ORA-00932: inconsistent datatypes: expected FILE got CHAR");
        // OCI's LOB and FILE locators are one kind: a client may define a BFILE into either
        lob->makeEmpty();
        lob->isFile = true;
        lob->isClob = false;
        lob->dirAlias = dir;
        lob->fileName = name;
        lob->open = false;
        b.setLengthAt(i, sizeof(void*));
        break;
    }
    case SQLT_CLOB:
    case SQLT_BLOB: {
        void* p = nullptr;
        std::memcpy(&p, dst, sizeof p);
        auto* lob = findAs<LobHandle>(p, OCI_DTYPE_LOB);
        if (!lob) throw CallError(22275, "ORA-22275: invalid LOB locator specified");
        lob->initialized = true;
        lob->isClob = b.dty == SQLT_CLOB;
        // a LOB of no table (a temporary one) stays temporary
        const bool inTable = v.lob && !v.lob->table.empty();
        lob->ref = inTable ? v.lob : std::nullopt;
        lob->temporary = !inTable;
        lob->data = v.s;
        // A read or write in pieces begun on the locator's earlier value must not carry on into
        // the new one.
        lob->reading = lob->writing = false;
        lob->pendingTail.clear();
        b.setLengthAt(i, sizeof(void*));
        break;
    }
    case SQLT_TIMESTAMP:
    case SQLT_TIMESTAMP_TZ:
    case SQLT_TIMESTAMP_LTZ: {
        void* p = nullptr;
        std::memcpy(&p, dst, sizeof p);
        // Any of the three timestamp descriptors is accepted, whichever the define named, hence
        // the lookup with type 0; the intervals below must match their type exactly.
        auto* t = static_cast<DateTimeHandle*>(findHandle(p, 0));
        if (!t || (t->type != OCI_DTYPE_TIMESTAMP && t->type != OCI_DTYPE_TIMESTAMP_TZ &&
                   t->type != OCI_DTYPE_TIMESTAMP_LTZ))
            throw CallError(1891, "ORA-01891: Datetime/Interval internal error");
        setDateTime(*t, v);
        b.setLengthAt(i, sizeof(void*));
        break;
    }
    case SQLT_INTERVAL_YM:
    case SQLT_INTERVAL_DS: {
        void* p = nullptr;
        std::memcpy(&p, dst, sizeof p);
        auto* h = static_cast<IntervalHandle*>(findHandle(p, 0));
        if (!h || h->type != (b.dty == SQLT_INTERVAL_YM ? OCI_DTYPE_INTERVAL_YM : OCI_DTYPE_INTERVAL_DS))
            throw CallError(1891, "ORA-01891: Datetime/Interval internal error");
        if (v.kind != Value::Text)
            throw CallError(932, std::string("ORA-00932: inconsistent datatypes: expected INTERVAL ") +
                                     (b.dty == SQLT_INTERVAL_YM ? "YEAR TO MONTH" : "DAY TO SECOND") +
                                     " got NUMBER");
        setIntervalText(*h, v.s);
        b.setLengthAt(i, sizeof(void*));
        break;
    }
    case SQLT_RDD: {
        void* p = nullptr;
        std::memcpy(&p, dst, sizeof p);
        auto* rowid = findAs<RowidHandle>(p, OCI_DTYPE_ROWID);
        if (!rowid) throw CallError(1410, "ORA-01410: invalid ROWID");
        std::string scratch;
        rowid->text = std::string(asText(v, describeType, session, scratch));
        b.setLengthAt(i, sizeof(void*));
        break;
    }
    default:
        throw badSize();
    }
    if (rc) *rc = code;
    return code;
}

// Gives the bind's text in place, without a copy, when the buffer already holds it followed by a
// zero byte. Null means that this form is not available, not that the value is null, so the caller
// has to fall back on readBind.
const char* terminatedBindText(const BindHandle& bind, ub4 i)
{
    const UserBuffer& b = bind.buf;
    const sb2* ind = b.indAt(i);
    if ((ind && *ind == -1) || b.valueSize <= 0) return nullptr;
    const char* src = b.valueAt(i);
    if (!src) return nullptr;
    size_t n = 0, room = size_t(b.valueSize);
    switch (b.dty) {
    case SQLT_CHR:
        n = b.lengthAt(i);
        break;
    case SQLT_STR:
        n = strnlen(src, room);
        break;
    case SQLT_LVC: {
        sb4 length = 0;
        std::memcpy(&length, src, 4);
        if (length <= 0 || room < 4) return nullptr;
        n = size_t(length);
        src += 4;
        room -= 4;
        break;
    }
    default:
        return nullptr;
    }
    // The terminator must lie inside the buffer: "abc" with length 3 passes in 10 bytes and fails
    // in 3. Testing src[n] first bounds the strlen, which then finds a zero byte within the text.
    // An empty text is refused, as readBind makes it a null.
    if (n == 0 || n >= room || src[n] != 0 || std::strlen(src) != n) return nullptr;
    return src;
}

// The same result as the readBind that returns a Value, but written into a Value that is used
// again, so its string can keep its room from row to row. The cases handled here must give what
// the other function gives; a change to one belongs in both.
void readBind(const BindHandle& bind, ub4 i, Session* session, Value& into)
{
    const UserBuffer& b = bind.buf;
    const sb2* ind = b.indAt(i);
    // A null indicator and a missing buffer both leave src null, so n stays 0 and the end of the
    // function stores a null.
    const char* src = ind && *ind == -1 ? nullptr : b.valueAt(i);
    size_t n = 0;
    Value::Kind kind = Value::Text;
    switch (b.dty) {
    case SQLT_CHR:
    case SQLT_LNG:
    case SQLT_AFC:
    case SQLT_RID:
        if (src) n = std::min<uint64_t>(b.lengthAt(i), std::max<int64_t>(b.valueSize, 0));
        break;
    case SQLT_STR:
    case SQLT_AVC:
        // Without a positive valueSize there is no bound to search within, and the text must then
        // be terminated.
        if (src) n = b.valueSize > 0 ? strnlen(src, static_cast<size_t>(b.valueSize)) : std::strlen(src);
        break;
    case SQLT_VCS:
    case SQLT_VBI:
        if (src) {
            ub2 length = 0;
            std::memcpy(&length, src, 2);
            // The length the client wrote is limited to the room behind the prefix and does not go
            // below 0.
            n = static_cast<size_t>(
                std::max<int64_t>(0, b.valueSize > 0 ? std::min<int64_t>(length, b.valueSize - 2) : length));
            src += 2;
        }
        kind = b.dty == SQLT_VCS ? Value::Text : Value::Bytes;
        break;
    case SQLT_LVC:
    case SQLT_LVB:
        if (src) {
            sb4 length = 0;
            std::memcpy(&length, src, 4);
            length = std::max<sb4>(0, length);
            n = static_cast<size_t>(
                std::max<int64_t>(0, b.valueSize > 0 ? std::min<int64_t>(length, b.valueSize - 4) : length));
            src += 4;
        }
        kind = b.dty == SQLT_LVC ? Value::Text : Value::Bytes;
        break;
    case SQLT_DAT:
        if (!src) break;
        {
            // the text of readBind's, written into the value's own room
            const unsigned char* p = reinterpret_cast<const unsigned char*>(src);
            // The value may hold what an earlier row left, so the fields that a date does not use
            // are cleared too.
            into.lob.reset();
            into.i = 0;
            into.d = 0;
            into.kind = Value::Text;
            dateText(into.s, (p[0] - 100) * 100 + (p[1] - 100), p[2], p[3], p[4] - 1, p[5] - 1, p[6] - 1);
        }
        return;
    default:
        into = readBind(bind, i, session);
        return;
    }
    // the texts and bytes of these kinds, as readBind gives them
    into.lob.reset();
    into.i = 0;
    into.d = 0;
    // An empty text or byte string is a null, as in Oracle.
    if (n == 0) {
        into.kind = Value::Null;
        into.s.clear();
        return;
    }
    into.kind = kind;
    into.s.assign(src, n);
}

// Reads one element of a bind. A null indicator or missing buffer gives a null, as does an empty
// text; an integer or floating size that is not handled raises ORA-03115.
Value readBind(const BindHandle& bind, ub4 i, Session* session)
{
    const UserBuffer& b = bind.buf;
    sb2* ind = b.indAt(i);
    if (ind && *ind == -1) return Value::null();
    const char* src = b.valueAt(i);
    if (!src) return Value::null();
    auto textOrNull = [](const char* p, size_t n) {
        return n ? Value::text(std::string(p, n)) : Value::null();
    };
    auto bytesOrNull = [](const char* p, size_t n) {
        return n ? Value::bytes(std::string(p, n)) : Value::null();
    };
    switch (b.dty) {
    case SQLT_CHR:
    case SQLT_LNG:
    case SQLT_AFC:
    case SQLT_RID:
        return textOrNull(src, std::min<uint64_t>(b.lengthAt(i), std::max<int64_t>(b.valueSize, 0)));
    case SQLT_STR:
    case SQLT_AVC:
        return textOrNull(src, b.valueSize > 0 ? strnlen(src, static_cast<size_t>(b.valueSize))
                                               : std::strlen(src));
    case SQLT_VCS:
    case SQLT_VBI: {
        ub2 n = 0;
        std::memcpy(&n, src, 2);
        if (b.valueSize > 0) n = static_cast<ub2>(std::min<int64_t>(n, b.valueSize - 2));
        return b.dty == SQLT_VCS ? textOrNull(src + 2, n) : bytesOrNull(src + 2, n);
    }
    case SQLT_LVC:
    case SQLT_LVB: {
        sb4 n = 0;
        std::memcpy(&n, src, 4);
        n = std::max<sb4>(0, n);
        if (b.valueSize > 0) n = static_cast<sb4>(std::min<int64_t>(n, b.valueSize - 4));
        return b.dty == SQLT_LVC ? textOrNull(src + 4, static_cast<size_t>(n))
                                 : bytesOrNull(src + 4, static_cast<size_t>(n));
    }
    case SQLT_BIN:
    case SQLT_LBI:
        return bytesOrNull(src, std::min<uint64_t>(b.lengthAt(i), std::max<int64_t>(b.valueSize, 0)));
    case SQLT_INT:
    case SQLT_UIN: {
        const bool isSigned = b.dty == SQLT_INT;
        switch (b.valueSize) {
        case 1:
            return isSigned ? loadInteger<int8_t>(src) : loadInteger<uint8_t>(src);
        case 2:
            return isSigned ? loadInteger<int16_t>(src) : loadInteger<uint16_t>(src);
        case 4:
            return isSigned ? loadInteger<int32_t>(src) : loadInteger<uint32_t>(src);
        case 8:
            return isSigned ? loadInteger<int64_t>(src) : loadInteger<uint64_t>(src);
        default:
            throw badSize();
        }
    }
    case SQLT_FLT:
    case SQLT_BFLOAT:
    case SQLT_BDOUBLE:
    case SQLT_IBFLOAT:
    case SQLT_IBDOUBLE:
        if (b.valueSize == 4) {
            float f;
            std::memcpy(&f, src, 4);
            return Value::real(f);
        }
        if (b.valueSize == 8) {
            double d;
            std::memcpy(&d, src, 8);
            return Value::real(d);
        }
        throw badSize();
    case SQLT_NUM:
    case SQLT_VNU: {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(src);
        size_t n;
        if (b.dty == SQLT_VNU) {
            // A VNU brings its own length in its first byte; a plain NUMBER takes it from the
            // length array or, failing that, from the buffer's size. Both are held to 21 bytes,
            // the longest number.
            n = p[0];
            ++p;
        } else {
            n = b.hasLength() ? b.lengthAt(i) : static_cast<size_t>(std::max<int64_t>(b.valueSize, 0));
        }
        n = std::min<size_t>(n, 21);
        std::string text = numberToText(p, n);
        // A whole number that fits 64 bits becomes an integer; one that is too large fails
        // from_chars and goes on to the digit count below.
        if (text.find('.') == std::string::npos) {
            int64_t v = 0;
            auto r = std::from_chars(text.data(), text.data() + text.size(), v);
            if (r.ec == std::errc() && r.ptr == text.data() + text.size()) return Value::integer(v);
        }
        // beyond what a double holds exactly the digits travel as text
        std::string digits;
        for (char c : text)
            if (c >= '0' && c <= '9') digits += c;
        // Zeros at both ends do not count: 0.1 has one significant digit and becomes a real, while
        // 1234567890.1234567 has seventeen and stays text, since a double is sure of just fifteen.
        const size_t first = digits.find_first_not_of('0'), last = digits.find_last_not_of('0');
        if (first != std::string::npos && last - first + 1 > 15) return Value::text(text);
        double d = 0;
        std::from_chars(text.data(), text.data() + text.size(), d);
        return Value::real(d);
    }
    case SQLT_DAT: {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(src);
        return Value::text(
            dateText((p[0] - 100) * 100 + (p[1] - 100), p[2], p[3], p[4] - 1, p[5] - 1, p[6] - 1));
    }
    case SQLT_ODT: {
        int16_t year;
        std::memcpy(&year, src, 2);
        const unsigned char* p = reinterpret_cast<const unsigned char*>(src);
        return Value::text(dateText(year, p[2], p[3], p[4], p[5], p[6]));
    }
    case SQLT_BFILE: {
        void* p = nullptr;
        std::memcpy(&p, src, sizeof p);
        auto* lob = findLob(p);
        // A locator that was never filled, or that holds an ordinary LOB, has no directory and
        // file to name.
        if (!lob || !lob->isFile || !lob->initialized)
            throw CallError(22275, "ORA-22275: invalid LOB locator specified");
        return Value::text(bfileText(lob->dirAlias, lob->fileName));
    }
    case SQLT_CLOB:
    case SQLT_BLOB: {
        void* p = nullptr;
        std::memcpy(&p, src, sizeof p);
        auto* lob = findAs<LobHandle>(p, OCI_DTYPE_LOB);
        if (!lob || !lob->initialized) throw CallError(22275, "ORA-22275: invalid LOB locator specified");
        Value v = b.dty == SQLT_CLOB ? Value::text(lob->data) : Value::bytes(lob->data);
        // The value's lob is set in both cases: to the locator's own ref or, for a locator without
        // one, to a default LobRef.
        v.lob = lob->ref ? *lob->ref : LobRef{};
        return v;
    }
    case SQLT_TIMESTAMP:
    case SQLT_TIMESTAMP_TZ:
    case SQLT_TIMESTAMP_LTZ: {
        void* p = nullptr;
        std::memcpy(&p, src, sizeof p);
        auto* t = static_cast<DateTimeHandle*>(findHandle(p, 0));
        if (!t || (t->type != OCI_DTYPE_TIMESTAMP && t->type != OCI_DTYPE_TIMESTAMP_TZ &&
                   t->type != OCI_DTYPE_TIMESTAMP_LTZ))
            throw CallError(1891, "ORA-01891: Datetime/Interval internal error");
        // A descriptor that was allocated but never given a value binds as a null rather than as
        // an error.
        if (!t->initialized) return Value::null();
        return Value::text(dateTimeText(*t));
    }
    case SQLT_INTERVAL_YM:
    case SQLT_INTERVAL_DS: {
        void* p = nullptr;
        std::memcpy(&p, src, sizeof p);
        auto* h = static_cast<IntervalHandle*>(findHandle(p, 0));
        if (!h || h->type != (b.dty == SQLT_INTERVAL_YM ? OCI_DTYPE_INTERVAL_YM : OCI_DTYPE_INTERVAL_DS))
            throw CallError(1891, "ORA-01891: Datetime/Interval internal error");
        return Value::text(intervalValueText(*h));
    }
    case SQLT_RDD: {
        void* p = nullptr;
        std::memcpy(&p, src, sizeof p);
        auto* rowid = findAs<RowidHandle>(p, OCI_DTYPE_ROWID);
        if (!rowid) throw CallError(1410, "ORA-01410: invalid ROWID");
        return textOrNull(rowid->text.data(), rowid->text.size());
    }
    default:
        throw badSize();
    }
}

// ---- TIMESTAMP descriptors -----------------------------------------------------------------
std::string dateTimeText(const DateTimeHandle& t)
{
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%09u", t.year, t.month, t.day, t.hour,
                  t.minute, t.second, t.fsec);
    std::string out = buf;
    // six fraction digits as the engine keeps them, unless the value needs more
    while (out.size() > 26 && out.back() == '0')
        out.pop_back();
    return out;
}

void setDateTime(DateTimeHandle& t, const Value& v)
{
    // %n fills used only after all six fields have been read, so with a bare date it stays 0 and
    // no fraction is looked for. Three fields are the least accepted.
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0, used = 0;
    if (v.kind != Value::Text ||
        std::sscanf(v.s.c_str(), "%d-%d-%d %d:%d:%d%n", &y, &mo, &d, &h, &mi, &sec, &used) < 3)
        throw CallError(1861, "ORA-01861: literal does not match format string");
    ub4 nanos = 0;
    if (used > 0 && static_cast<size_t>(used) < v.s.size() && v.s[used] == '.') {
        // The first digit counts 10^8 nanoseconds, so ".5" gives 500000000. After nine digits the
        // scale reaches 0 and further ones add nothing.
        ub4 scale = 100000000;
        for (size_t k = used + 1; k < v.s.size() && std::isdigit(static_cast<unsigned char>(v.s[k])); ++k) {
            nanos += static_cast<ub4>(v.s[k] - '0') * scale;
            scale /= 10;
        }
    }
    // The descriptor is not touched until the text has been parsed, so a failure leaves its old
    // value whole.
    t.year = y;
    t.month = mo;
    t.day = d;
    t.hour = h;
    t.minute = mi;
    t.second = sec;
    t.fsec = nanos;
    if (t.type != OCI_DTYPE_TIMESTAMP && t.timeZone.empty()) t.timeZone = "+00:00";
    t.initialized = true;
}

// ---- placeholders ----------------------------------------------------------------------
std::vector<std::string> scanPlaceholders(const std::string& sql)
{
    std::vector<std::string> out;
    if (sql.find(':') == std::string::npos) return out; // every placeholder begins with one
    try {
        // Names are listed in the order they occur, and one used twice appears twice. The
        // tokenizer tells a placeholder from a colon inside a literal; a text it cannot read gives
        // an empty list.
        std::vector<Token> tokens = tokenize(sql);
        for (size_t k = 0; k < endIndex(tokens); ++k)
            if (tokens[k].kind == Token::Bind) out.push_back(tokens[k].text);
    } catch (const OraError&) {
        out.clear();
    }
    return out;
}

// The placeholders after INTO of a DML statement's top-level RETURNING (or RETURN) clause.
std::vector<std::string> scanReturningInto(const std::string& sql)
{
    std::vector<std::string> out;
    if (sql.find(':') == std::string::npos) return out;
    try {
        std::vector<Token> t = tokenize(sql);
        const size_t end = endIndex(t);
        int depth = 0;
        bool returning = false;
        for (size_t k = 0; k < end; ++k) {
            if (t[k].kind == Token::Op && t[k].text == "(") ++depth;
            if (t[k].kind == Token::Op && t[k].text == ")") --depth;
            // Inside parentheses nothing is looked at, so a subquery cannot supply the clause. The
            // INTO of INSERT INTO comes before any RETURNING and is passed over. "UPDATE T SET A =
            // :1 RETURNING B INTO :2" yields the second placeholder alone.
            if (depth != 0) continue;
            if (t[k].is("RETURNING") || t[k].is("RETURN")) returning = true;
            if (returning && t[k].is("INTO")) {
                for (size_t j = k + 1; j < end; ++j)
                    if (t[j].kind == Token::Bind) out.push_back(t[j].text);
                break;
            }
        }
    } catch (const OraError&) {
        out.clear();
    }
    return out;
}

// ---- statement type --------------------------------------------------------------------
namespace {
// A word of at most eight letters packed a letter a byte, the first in the lowest.
constexpr uint64_t packedWord(std::string_view word)
{
    // Being constexpr, this can form the case labels below, and it must pack in the same order as
    // the loop in scanStatementType. DROP gives 0x504F5244, with D in the lowest byte.
    uint64_t key = 0;
    for (size_t k = 0; k < word.size(); ++k)
        key |= uint64_t(static_cast<unsigned char>(word[k])) << (8 * k);
    return key;
}
} // namespace

ub2 scanStatementType(const std::string& sql)
{
    size_t i = 0;
    const size_t n = sql.size();
    // Skips blanks, comments and opening parentheses, so "(SELECT ..." counts as a query. A line
    // comment stops at its line break, which the next turn skips; a block comment that is never
    // closed runs to the end, and the result is 0.
    while (i < n) {
        char c = sql[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '(') {
            ++i;
        } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
            while (i < n && sql[i] != '\n')
                ++i;
        } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            size_t end = sql.find("*/", i + 2);
            i = end == std::string::npos ? n : end + 2;
        } else {
            break;
        }
    }
    // The first word, upper-cased and packed a letter a byte, where no keyword is longer than
    // eight letters; a letter beyond ASCII (a locale may class one so) makes a word no keyword is.
    uint64_t key = 0;
    size_t length = 0;
    for (; i < n; ++i) {
        const auto c = static_cast<unsigned char>(sql[i]);
        unsigned upper;
        if (c >= 'a' && c <= 'z')
            upper = c - 32;
        else if (c >= 'A' && c <= 'Z')
            upper = c;
        else if (c >= 0x80 && std::isalpha(c))
            return 0;
        else
            break;
        // A ninth letter cannot belong to a keyword, and shifting by 64 would be undefined, so the
        // function returns before packing it.
        if (length == 8) return 0;
        key |= uint64_t(upper) << (8 * length++);
    }
    // An empty text leaves key at 0, which matches no label and returns 0, as does an unknown
    // word.
    switch (key) {
    case packedWord("SELECT"):
    case packedWord("WITH"):
        return 1;
    case packedWord("UPDATE"):
        return 2;
    case packedWord("DELETE"):
        return 3;
    case packedWord("INSERT"):
        return 4;
    case packedWord("CREATE"):
        return 5;
    case packedWord("DROP"):
        return 6;
    case packedWord("ALTER"):
        return 7;
    case packedWord("BEGIN"):
        return 8;
    case packedWord("DECLARE"):
        return 9;
    case packedWord("CALL"):
        return 10;
    case packedWord("EXPLAIN"):
        return 15;
    case packedWord("MERGE"):
        return 16;
    case packedWord("ROLLBACK"):
        return 17;
    case packedWord("COMMIT"):
        return 21;
    default:
        return 0;
    }
}

} // namespace zelvar::embedded
