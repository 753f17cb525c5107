// Small pieces the whole server shares: errors, SQL ids, ROWID texts, the SQLite calls a
// statement goes through, and the storage of LOB values.

#include "embedded/EngineInternal.h"
#include "embedded/sql/Decimal.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace zelvar::embedded {

// Supplies what the rest of the engine builds on: the error type, conversions for SQL ids and
// ROWIDs, statement execution and LOB editing. Queries go through queryRows or execArgs, which
// borrow a CachedStatement, bind the arguments, step it and hand failures to the session's fail.
// dictionaryRows puts a result cache in front of queryRows while the session has that cache open.
// LOB writes read the whole value, change it in memory with lobOverwrite and store it back whole.
OraError::OraError(int c, const std::string& text, int off)
    : std::runtime_error(text), code(c), message(text), offset(off)
{
}

// Takes five bits per digit from the low end, so the first character holds the lowest bits. The
// first twelve digits use bits 0 to 59; for the thirteenth the shift is 60 % 60 = 0, so it repeats
// the first. A hash of 33 gives 1100000000001.
std::string sqlIdOfHash(uint64_t hash)
{
    static const char digits[] = "0123456789abcdfghjkmnpqrstuvwxyz";
    std::string id(13, '0');
    for (int k = 0; k < 13; ++k)
        id[size_t(k)] = digits[(hash >> (k * 5 % 60)) & 31];
    return id;
}

std::string nowText()
{
    // the text changes once a second; a script's statements ask for it far more often
    thread_local std::time_t last = -1;
    // Both variables are per thread, so the cached text needs no lock. The return builds a new
    // string from the buffer, and a later call cannot change a text already handed out.
    thread_local char buf[32];
    const std::time_t now = std::time(nullptr);
    if (now != last) {
        std::tm lt{};
        localtime_r(&now, &lt);
        std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &lt);
        last = now;
    }
    return buf;
}

// ---------------------------------------------------------------- ROWID texts

namespace {
const char rowidDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr uint64_t rowidFile = 4; // the USERS data file
} // namespace

// The row number's bits spread over the fields: row 8 bits, block 36 bits, object the rest.
std::string rowidText(int64_t rowid)
{
    // Shifted as unsigned, so the top bits of a negative number are not filled with ones. Row
    // number 300 is block 1 and row 44, which gives AAAAAA, AAE for file 4, AAAAAB and AAs.
    const uint64_t n = uint64_t(rowid);
    const uint64_t fields[4][2] = {
        {n >> 44, 6}, {rowidFile, 3}, {(n >> 8) & ((1ull << 36) - 1), 6}, {n & 0xFF, 3}};
    std::string out(18, 'A');
    size_t at = 0;
    for (const auto& [value, width] : fields)
        for (int k = int(width) - 1; k >= 0; --k)
            out[at++] = rowidDigits[(value >> (6 * k)) & 63];
    return out;
}

// Reads either a plain decimal row number or the 18 character form of rowidText, and returns false
// without touching rowid for other text. Text of 18 decimal digits is taken as a number, since
// that test comes first.
bool rowidNumber(const std::string& text, int64_t& rowid)
{
    if (!text.empty() && text.size() <= 18 &&
        std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        // At most 18 digits were let through, which stays below the limit of 64 bits, so strtoll
        // cannot overflow.
        rowid = std::strtoll(text.c_str(), nullptr, 10);
        return true;
    }
    if (text.size() != 18) return false;
    uint64_t v[18];
    for (size_t k = 0; k < 18; ++k) {
        const char* at = std::strchr(rowidDigits, text[k]);
        // strchr also finds the terminating NUL of the digit table, so a NUL inside the text would
        // pass as digit 64 without the second test.
        if (!at || !text[k]) return false;
        v[k] = uint64_t(at - rowidDigits);
    }
    auto field = [&](size_t from, size_t width) {
        uint64_t x = 0;
        for (size_t k = from; k < from + width; ++k)
            x = (x << 6) | v[k];
        return x;
    };
    const uint64_t object = field(0, 6), block = field(9, 6), row = field(15, 3);
    // Six digits can hold 36 bits and three can hold 18, but the row number has room for 20 bits
    // of object and 8 of row. Larger values are refused, since they would otherwise run into
    // neighbouring fields and name another row.
    if (object >= (1ull << 20) || block >= (1ull << 36) || row > 0xFF) return false;
    rowid = int64_t((object << 44) | (block << 8) | row);
    return true;
}

// ---------------------------------------------------------------- SQLite helpers

void bindValue(sqlite3_stmt* st, int index, const Value& v, bool keptUntilReset)
{
    // a value that stays where it is until the statement is reset is bound in place
    const sqlite3_destructor_type copy = keptUntilReset ? SQLITE_STATIC : SQLITE_TRANSIENT;
    switch (v.kind) {
    case Value::Null:
        sqlite3_bind_null(st, index);
        break;
    case Value::Integer:
        sqlite3_bind_int64(st, index, v.i);
        break;
    case Value::Real:
        sqlite3_bind_double(st, index, v.d);
        break;
    // The strlen comparison below finds a text with a NUL inside. Such a text must be bound with
    // its explicit length, because a length of -1 makes SQLite stop at the first NUL.
    case Value::Text:
        // an empty text is NULL, but an empty LOB (a locator) is a value of length 0
        if (v.s.empty() && !v.lob)
            sqlite3_bind_null(st, index);
        else if (keptUntilReset && std::strlen(v.s.c_str()) == v.s.size())
            // bound with its terminating NUL: the store functions read it as C text, which
            // SQLite would otherwise copy (to terminate it) once for every value
            sqlite3_bind_text(st, index, v.s.c_str(), -1, SQLITE_STATIC);
        else
            sqlite3_bind_text(st, index, v.s.data(), int(v.s.size()), copy);
        break;
    case Value::Bytes:
        // The same rule as for text: no bytes means NULL unless the value is a LOB, which stays a
        // blob of length 0.
        if (v.s.empty() && v.lob)
            sqlite3_bind_zeroblob(st, index, 0);
        else if (v.s.empty())
            sqlite3_bind_null(st, index);
        else
            sqlite3_bind_blob(st, index, v.s.data(), int(v.s.size()), copy);
        break;
    }
}

Value columnValue(sqlite3_stmt* st, int i)
{
    switch (sqlite3_column_type(st, i)) {
    case SQLITE_INTEGER:
        return Value::integer(sqlite3_column_int64(st, i));
    case SQLITE_FLOAT:
        return Value::real(sqlite3_column_double(st, i));
    case SQLITE_TEXT:
        return Value::text(std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, i)),
                                       size_t(sqlite3_column_bytes(st, i))));
    case SQLITE_BLOB: {
        const void* blob = sqlite3_column_blob(st, i);
        int bytes = sqlite3_column_bytes(st, i);
        Value out;
        // Some numbers are stored as blobs. When storedNumberText recognises one it fills in the
        // digits, and the caller receives a text value; other blobs are returned byte for byte.
        if (storedNumberText(blob, bytes, &out.s)) {
            out.kind = Value::Text;
            return out;
        }
        return Value::bytes(std::string(static_cast<const char*>(blob), size_t(bytes)));
    }
    default:
        return {};
    }
}

// Tries again when the schema changed during the prepare, up to schemaRetries further times, and
// returns the last result code. The half-made statement is finalized before each new try so that
// it does not leak.
int prepareStatement(sqlite3* db, const std::string& sql, unsigned flags, sqlite3_stmt** st)
{
    for (int attempt = 0;; ++attempt) {
        const int rc = sqlite3_prepare_v3(db, sql.c_str(), int(sql.size()), flags, st, nullptr);
        if (rc != SQLITE_SCHEMA || attempt >= schemaRetries) return rc;
        sqlite3_finalize(*st);
        *st = nullptr;
    }
}

// Pass first as true only while no row has been taken from this run. The retry resets the
// statement and starts it over, which after a delivered row would produce the same rows twice. A
// reset keeps the bindings, so they need not be set again.
int stepStatement(sqlite3_stmt* st, bool first)
{
    int rc = sqlite3_step(st);
    for (int attempt = 0; first && rc == SQLITE_SCHEMA && attempt < schemaRetries; ++attempt) {
        sqlite3_reset(st);
        rc = sqlite3_step(st);
    }
    return rc;
}

CachedStatement::CachedStatement(SessionCore& s, const std::string& sql)
{
    auto it = s.statementCache.find(sql);
    // A cached statement that is still being stepped by an outer call cannot be shared, because
    // resetting it would end that caller's query. Nested use of the same SQL therefore prepares a
    // statement of its own.
    if (it != s.statementCache.end() && !sqlite3_stmt_busy(it->second)) {
        stmt = it->second;
        return;
    }
    int rc = prepareStatement(s.db, sql, SQLITE_PREPARE_PERSISTENT, &stmt);
    if (rc != SQLITE_OK) {
        // Cleaned up before the error is raised, because the destructor does not run for an object
        // whose constructor is left by an exception.
        sqlite3_finalize(stmt);
        stmt = nullptr;
        s.fail(rc);
    }
    // The new statement joins the cache only if its SQL has no entry and there is room. Otherwise
    // this object owns it and the destructor finalizes it; cached ones stay alive in the session.
    if (it == s.statementCache.end() && s.statementCache.size() < SessionCore::statementCacheSize)
        s.statementCache.emplace(sql, stmt);
    else
        owned = true;
}

CachedStatement::~CachedStatement()
{
    if (owned) {
        sqlite3_finalize(stmt);
        return;
    }
    // The reset ends the run, so the statement is no longer busy and the next lookup can take it.
    // Clearing the bindings keeps a later user from inheriting old values in parameters it does
    // not set.
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
}

std::vector<Row> queryRows(SessionCore& s, const std::string& sql, const std::vector<Value>& args)
{
    CachedStatement st(s, sql);
    for (size_t k = 0; k < args.size(); ++k)
        bindValue(st.stmt, int(k + 1), args[k]);
    std::vector<Row> rows;
    for (;;) {
        // rows.empty() holds until the first row is stored, which is just the span in which a
        // restart cannot duplicate a row.
        int rc = stepStatement(st.stmt, rows.empty());
        if (rc == SQLITE_DONE) break;
        if (rc != SQLITE_ROW) s.fail(rc);
        Row r;
        int n = sqlite3_column_count(st.stmt);
        for (int i = 0; i < n; ++i)
            r.v.push_back(columnValue(st.stmt, i));
        rows.push_back(std::move(r));
    }
    return rows;
}

// While the cache is open, a repeated call gets a copy of the stored rows without asking the
// database, so a change made in between does not show in it. Use queryRows where current data
// matters.
std::vector<Row> dictionaryRows(SessionCore& s, const std::string& sql, const std::vector<Value>& args)
{
    SessionCore::DictionaryCache& cache = s.dictionaryCache;
    if (!cache.open) return queryRows(s, sql, args);
    // The statement and each argument exactly: its kind, then an integer's or a real's bytes or a
    // text's length and bytes, so that no two different calls share a key.
    std::string key = sql;
    for (const Value& a : args) {
        key += '\0';
        key += char('0' + a.kind);
        if (a.kind == Value::Integer)
            key.append(reinterpret_cast<const char*>(&a.i), sizeof a.i);
        else if (a.kind == Value::Real)
            key.append(reinterpret_cast<const char*>(&a.d), sizeof a.d);
        else
            key += std::to_string(a.s.size()) + ':' + a.s;
    }
    if (auto it = cache.rows.find(key); it != cache.rows.end()) return it->second;
    std::vector<Row> rows = queryRows(s, sql, args);
    // A full cache is emptied as a whole, which bounds its memory without tracking the age of
    // entries.
    if (cache.rows.size() >= 4096) cache.rows.clear();
    cache.rows.emplace(std::move(key), rows);
    return rows;
}

void execArgs(SessionCore& s, const std::string& sql, const std::vector<Value>& args)
{
    CachedStatement st(s, sql);
    for (size_t k = 0; k < args.size(); ++k)
        bindValue(st.stmt, int(k + 1), args[k]);
    // One step runs a plain write to its end. A statement that yields a row counts as a success
    // too, and its rows are dropped.
    int rc = stepStatement(st.stmt, true);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) s.fail(rc);
}

// ---------------------------------------------------------------- LOBs

size_t utf8Advance(const std::string& s, size_t from, uint64_t chars)
{
    // The lead byte gives the length of each character, so from must lie on the start of one. In a
    // text of a one-byte, a two-byte and a three-byte character, two characters from 0 lead to
    // offset 3. The final min keeps a cut-off last character from pointing past the end.
    size_t p = from;
    for (uint64_t n = 0; n < chars && p < s.size(); ++n) {
        unsigned char c = static_cast<unsigned char>(s[p]);
        p += c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    }
    return std::min(p, s.size());
}

size_t utf8Length(const std::string& s)
{
    size_t n = 0;
    // Continuation bytes have the form 10xxxxxx and are skipped, so each character counts once, by
    // its lead byte.
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

std::string lobReadCore(SessionCore& s, const LobRef& ref)
{
    // A locator without a table reads as an empty value, whereas lobStoreCore refuses to write
    // through one.
    if (ref.table.empty()) return {};
    auto rows = queryRows(s,
                          "SELECT " + quoteIdent(ref.column) + " FROM " +
                              quoteIdent(physName(ref.owner, ref.table)) + " WHERE ROWID=?1",
                          {Value::integer(ref.rowid)});
    if (rows.empty()) throw OraError(22922, "ORA-22922: nonexistent LOB value");
    return rows[0].v[0].s;
}

void lobStoreCore(SessionCore& s, const LobRef& ref, const std::string& value, bool isClob)
{
    if (ref.table.empty()) throw OraError(22275, "ORA-22275: invalid LOB locator specified");
    s.beginWrite();
    auto st = s.prepareRaw("UPDATE " + quoteIdent(physName(ref.owner, ref.table)) + " SET " +
                           quoteIdent(ref.column) + "=?1 WHERE ROWID=?2");
    // Bound directly and not through bindValue, which would turn an empty value into NULL; here it
    // is stored with length 0.
    if (isClob)
        sqlite3_bind_text(st->stmt, 1, value.data(), int(value.size()), SQLITE_TRANSIENT);
    else
        sqlite3_bind_blob(st->stmt, 1, value.data(), int(value.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(st->stmt, 2, ref.rowid);
    int rc = sqlite3_step(st->stmt);
    if (rc != SQLITE_DONE) s.fail(rc);
}

std::string lobOverwrite(std::string cur, uint64_t offset1, const std::string& data, bool isClob)
{
    // Offsets are counted from 1, and 0 is treated like 1.
    uint64_t off = offset1 > 0 ? offset1 - 1 : 0;
    size_t at, end;
    if (isClob) {
        // CLOB offsets and amounts count characters; a gap is filled with blanks
        size_t have = utf8Length(cur);
        if (have < off) cur.append(size_t(off - have), ' ');
        at = utf8Advance(cur, 0, off);
        // Replaces as many characters as data has, not as many bytes, so the byte size may change.
        // With "abc", offset 5 and "xy", one blank is added, both ends are 4 and the result is
        // "abc xy".
        end = utf8Advance(cur, at, utf8Length(data));
    } else {
        if (cur.size() < off) cur.append(size_t(off - cur.size()), '\0');
        at = size_t(off);
        // Stops at the current end, so data that reaches further overwrites the tail and lengthens
        // the value: 4 bytes written at offset 2 of a 3 byte value give 5 bytes.
        end = std::min(cur.size(), at + data.size());
    }
    cur.replace(at, end - at, data);
    return cur;
}

void lobWriteCore(SessionCore& s, const LobRef& ref, uint64_t offset1, const std::string& data, bool isClob)
{
    // The read comes first, so a row that is gone raises ORA-22922 before anything is written. A
    // small change still rewrites the whole value.
    lobStoreCore(s, ref, lobOverwrite(lobReadCore(s, ref), offset1, data, isClob), isClob);
}

} // namespace zelvar::embedded
