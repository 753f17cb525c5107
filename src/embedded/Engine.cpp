// Databases, sessions, statements and cursors of the embedded server.

#include "embedded/plsql/AutonomousTransactions.h"
#include "embedded/sql/Decimal.h"
#include "embedded/EngineInternal.h"
#include "embedded/dictionary/IndexUsage.h"
#include "embedded/dictionary/InstanceAdmin.h"
#include "embedded/dictionary/PasswordHash.h"
#include "embedded/dictionary/SecurityAdmin.h"
#include "embedded/sql/SqlCommands.h"
#include "embedded/sql/SqlTokenizer.h"
#include "embedded/sql/SqlTrace.h"
#include "embedded/sql/StatementShapes.h"
#include "embedded/storage/Storage.h"
#include "embedded/sql/Translator.h"
#include "embedded/plsql/Triggers.h"
#include "embedded/plsql/PlsqlCheck.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <strings.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace zelvar::embedded {

OraError::OraError(int c, const std::string& text, int off)
    : std::runtime_error(text), code(c), message(text), offset(off)
{
}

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

bool rowidNumber(const std::string& text, int64_t& rowid)
{
    if (!text.empty() && text.size() <= 18 &&
        std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        rowid = std::strtoll(text.c_str(), nullptr, 10);
        return true;
    }
    if (text.size() != 18) return false;
    uint64_t v[18];
    for (size_t k = 0; k < 18; ++k) {
        const char* at = std::strchr(rowidDigits, text[k]);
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

int prepareStatement(sqlite3* db, const std::string& sql, unsigned flags, sqlite3_stmt** st)
{
    for (int attempt = 0;; ++attempt) {
        const int rc = sqlite3_prepare_v3(db, sql.c_str(), int(sql.size()), flags, st, nullptr);
        if (rc != SQLITE_SCHEMA || attempt >= schemaRetries) return rc;
        sqlite3_finalize(*st);
        *st = nullptr;
    }
}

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
    if (it != s.statementCache.end() && !sqlite3_stmt_busy(it->second)) {
        stmt = it->second;
        return;
    }
    int rc = prepareStatement(s.db, sql, SQLITE_PREPARE_PERSISTENT, &stmt);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt);
        stmt = nullptr;
        s.fail(rc);
    }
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
    if (cache.rows.size() >= 4096) cache.rows.clear();
    cache.rows.emplace(std::move(key), rows);
    return rows;
}

void execArgs(SessionCore& s, const std::string& sql, const std::vector<Value>& args)
{
    CachedStatement st(s, sql);
    for (size_t k = 0; k < args.size(); ++k)
        bindValue(st.stmt, int(k + 1), args[k]);
    int rc = stepStatement(st.stmt, true);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) s.fail(rc);
}

// ---------------------------------------------------------------- SessionCore

SessionCore::~SessionCore()
{
    // what ran after the session ended counts, though it is no longer open in the session
    if (database && !sqlPending.empty()) {
        std::lock_guard<std::mutex> lock(sqlPendingMutex);
        for (auto& [hash, entry] : sqlPending)
            entry.sids.erase(sid);
        database->mergeSqlArea(sqlPending);
    }
    shapeCache.entries.clear(); // their statements before the connection
    for (auto& [sql, stmt] : statementCache)
        sqlite3_finalize(stmt);
    if (db) sqlite3_close_v2(db);
}

void SessionCore::exec(const std::string& sql)
{
    if (std::getenv("ZELVAR_SERVER_TRACE")) std::fprintf(stderr, "exec: %.300s\n", sql.c_str());
    char* err = nullptr;
    int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
    if (err) sqlite3_free(err);
    if (rc != SQLITE_OK) fail(rc);
}

int SessionCore::step(const std::string& sql)
{
    try {
        CachedStatement st(*this, sql);
        const int rc = sqlite3_step(st.stmt);
        return rc == SQLITE_DONE || rc == SQLITE_ROW ? SQLITE_OK : rc;
    } catch (const OraError&) {
        return SQLITE_ERROR;
    }
}

std::unique_ptr<SqliteStmt> SessionCore::prepareRaw(const std::string& sql)
{
    sqlite3_stmt* st = nullptr;
    int rc = prepareStatement(db, sql, 0, &st);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(st);
        fail(rc);
    }
    return std::make_unique<SqliteStmt>(st);
}

void SessionCore::checkInterrupt()
{
    // (read first: the exchange is a locked write, and PL/SQL checks before every statement)
    if (interrupted.load(std::memory_order_relaxed) && interrupted.exchange(false))
        throw OraError(1013, "ORA-01013: user requested cancel of current operation");
}

void SessionCore::beginReadOnly()
{
    exec("BEGIN");
    // The first read of the file fixes the snapshot the transaction sees to its end; other
    // connections write and commit beside it.
    const int rc = step("SELECT 1 FROM sqlite_master");
    if (rc != SQLITE_OK) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        fail(rc);
    }
    readOnlyTransaction = true;
}

void waitForLocks(sqlite3* db, SessionCore* session)
{
    // SQLite's own wait sleeps 1, 2, 5, 10 ... 100 ms between tries, while another connection
    // holds the write lock for a fraction of a millisecond: a waiter would sleep long past its
    // release, and the commits of several processes would take turns at that pace.
    sqlite3_busy_handler(
        db,
        [](void* p, int count) -> int {
            auto* s = static_cast<SessionCore*>(p);
            if (s && (s->interrupted.load() || s->killed.load())) return 0;
            thread_local std::chrono::steady_clock::time_point since;
            const auto now = std::chrono::steady_clock::now();
            if (count == 0) since = now;
            const int limit = s ? s->lockWaitLimit.load() : 10000;
            if (limit >= 0 && now - since >= std::chrono::milliseconds(limit)) return 0;
            std::this_thread::sleep_for(std::chrono::microseconds(count >= 6 ? 1000 : 20 << count));
            return 1;
        },
        session);
}

void SessionCore::beginWrite(bool nowait)
{
    if (readOnlyTransaction && inTransaction())
        throw OraError(1456, "ORA-01456: may not perform insert/delete/update operation inside a READ ONLY "
                             "transaction");
    if (inTransaction()) {
        if (!nowait) return;
        // already holding the write lock when a change was made; BEGIN IMMEDIATE not needed
        return;
    }
    if (waitsForItsCaller(db)) throw OraError(60, "ORA-00060: deadlock detected while waiting for resource");
    if (!snapshotHolders.empty() && sqlite3_txn_state(db, "main") != SQLITE_TXN_NONE) {
        const std::vector<SnapshotHolder*> holders = snapshotHolders; // each leaves the list
        for (SnapshotHolder* h : holders)
            h->giveUpSnapshot();
    }
    // A write waits for the write lock as long as another transaction holds it (until a break
    // or a kill of the session); with NOWAIT it fails at once.
    lockWaitLimit = nowait ? 0 : -1;
    if (!nowait) lockWaitSince = std::time(nullptr); // V$LOCK shows the wait while it lasts
    if (!nowait) sessionLockWait(*this);
    int rc = step("BEGIN IMMEDIATE"); // kept prepared: every statement of autocommit work runs it
    lockWaitSince = 0;
    if (!nowait) sessionLockWait(*this);
    lockWaitLimit = 10000;
    if (!nowait && (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) && interrupted.exchange(false))
        throw OraError(1013, "ORA-01013: user requested cancel of current operation");
    if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
        throw OraError(54, "ORA-00054: resource busy and acquire with NOWAIT specified or timeout expired");
    if (rc != SQLITE_OK) fail(rc);
}

void SessionCore::commit()
{
    if (transactionLost) {
        // what the transaction did is gone: its COMMIT says so and ends it
        transactionLost = false;
        ++transactionEnds;
        readOnlyTransaction = false;
        sessionTransactionEnds(*this);
        throw OraError(2091, "ORA-02091: transaction rolled back");
    }
    if (inTransaction()) {
        // The data version this connection reports is that of the file as its transaction
        // found it (the session holds the write lock, so no other connection changed it
        // since): when the dictionary cache was filled at that version, the session's own
        // commit changes only what the session itself did. DDL, the only way it changes the
        // dictionary, moves the DDL generation, which empties the cache at the next
        // translation; so the cache takes over the version the commit makes, and the next
        // statement's translation asks the dictionary no further.
        unsigned before = 0;
        const bool cacheCurrent =
            sqlite3_file_control(db, "main", SQLITE_FCNTL_DATA_VERSION, &before) == SQLITE_OK &&
            before == dictionaryCache.dataVersion && dictionaryCache.generation == database->ddlGeneration;
        const bool shapesCurrent =
            before == shapeCache.dataVersion && shapeCache.generation == database->ddlGeneration;
        if (const int rc = step("COMMIT"); rc != SQLITE_OK) {
            if (inTransaction()) fail(rc); // still open (a reader in the way): it may be tried again
            // SQLite rolled the transaction back (a full or failing disk): the commit failed whole
            const std::string msg = sqlite3_errmsg(db);
            const OraError cause = mapSqliteError(*this, rc, msg, nullptr, nullptr, 0, nullptr);
            ++transactionEnds;
            readOnlyTransaction = false;
            sessionTransactionEnds(*this);
            throw OraError(2091, "ORA-02091: transaction rolled back\n" + cause.message);
        }
        unsigned after = 0;
        if ((cacheCurrent || shapesCurrent) &&
            sqlite3_file_control(db, "main", SQLITE_FCNTL_DATA_VERSION, &after) == SQLITE_OK) {
            if (cacheCurrent) dictionaryCache.dataVersion = after;
            if (shapesCurrent) shapeCache.dataVersion = after;
        }
    }
    ++transactionEnds;
    readOnlyTransaction = false;
    if (!temporaryCopies.empty()) endTemporaryTransaction(*this);
    sessionTransactionEnds(*this);
}

void SessionCore::rollback()
{
    transactionLost = false;
    ++transactionEnds;
    if (inTransaction()) exec("ROLLBACK");
    readOnlyTransaction = false;
    sessionTransactionEnds(*this);
}

bool SessionCore::noteLostTransaction(bool hadTransaction, uint64_t endsBefore)
{
    if (hadTransaction && !inTransaction() && transactionEnds == endsBefore) transactionLost = true;
    return transactionLost;
}

void SessionCore::refuseLostTransaction() const
{
    if (transactionLost) throw OraError(2091, "ORA-02091: transaction rolled back");
}

void SessionCore::fail(int rc, const std::string&)
{
    std::string msg = sqlite3_errmsg(db);
    if (std::getenv("ZELVAR_SERVER_TRACE")) std::fprintf(stderr, "sqlite: %s\n", msg.c_str());
    throw mapSqliteError(*this, rc, msg, nullptr, nullptr, 0, nullptr);
}

namespace {

std::string lastPart(const std::string& s)
{
    size_t p = s.rfind('.');
    return p == std::string::npos ? s : s.substr(p + 1);
}

int findTokenOffset(const std::vector<Token>* tokens, const std::string* sql, const std::string& name)
{
    if (!tokens || !sql) return 0;
    std::string up = upperAscii(name);
    for (const Token& t : *tokens)
        if ((t.kind == Token::Ident && t.text == up) || (t.kind == Token::Quoted && t.text == name))
            return charOffset(*sql, t.pos);
    return 0;
}

// A killed session's calls: the first learns of the kill (ORA-00028), the later ones that the
// session is gone (ORA-01012).
[[noreturn]] void throwKilled(SessionCore& s)
{
    if (!s.killReported.exchange(true)) throw OraError(28, "ORA-00028: your session has been killed");
    throw OraError(1012, "ORA-01012: not logged on");
}

// The foreign key an INSERT or UPDATE violated ("OWNER.NAME"; empty when none is found):
// SQLite names no key, so the statement runs again with the keys deferred inside a savepoint,
// the table's rows are checked against their keys, and everything is undone.
std::string violatedForeignKey(SessionCore& s, sqlite3_stmt* st, const ObjectRef& target)
{
    auto exec = [&](const char* sql) { return sqlite3_exec(s.db, sql, nullptr, nullptr, nullptr); };
    std::vector<std::string> columns;
    if (exec("SAVEPOINT zv_fk_probe") != SQLITE_OK) return {};
    exec("PRAGMA defer_foreign_keys = ON");
    sqlite3_reset(st);
    int rc = sqlite3_step(st);
    while (rc == SQLITE_ROW)
        rc = sqlite3_step(st);
    sqlite3_reset(st);
    if (rc == SQLITE_DONE) {
        sqlite3_stmt* check = nullptr;
        const std::string sql = "PRAGMA foreign_key_check(" + quoteIdent(target.phys) + ")";
        int fkid = -1;
        if (sqlite3_prepare_v2(s.db, sql.c_str(), -1, &check, nullptr) == SQLITE_OK &&
            sqlite3_step(check) == SQLITE_ROW)
            fkid = sqlite3_column_int(check, 3);
        sqlite3_finalize(check);
        const std::string list = "PRAGMA foreign_key_list(" + quoteIdent(target.phys) + ")";
        if (fkid >= 0 && sqlite3_prepare_v2(s.db, list.c_str(), -1, &check, nullptr) == SQLITE_OK) {
            while (sqlite3_step(check) == SQLITE_ROW)
                if (sqlite3_column_int(check, 0) == fkid)
                    columns.push_back(reinterpret_cast<const char*>(sqlite3_column_text(check, 3)));
        }
        sqlite3_finalize(check);
    }
    exec("ROLLBACK TO zv_fk_probe");
    exec("RELEASE zv_fk_probe");
    exec("PRAGMA defer_foreign_keys = OFF");
    if (columns.empty()) return {};
    std::string joined;
    for (const std::string& c : columns)
        joined += (joined.empty() ? "" : ",") + c;
    auto rows = queryRows(s,
                          "SELECT C.CONSTRAINT_NAME FROM \"SYS.CON$\" C WHERE C.OWNER=?1 AND C.TABLE_NAME=?2 "
                          "AND C.CONSTRAINT_TYPE='R' AND (SELECT GROUP_CONCAT(COLUMN_NAME, ',') FROM (SELECT "
                          "K.COLUMN_NAME FROM \"SYS.CCOL$\" K WHERE K.OWNER=C.OWNER AND "
                          "K.CONSTRAINT_NAME=C.CONSTRAINT_NAME ORDER BY K.POSITION))=?3",
                          {Value::text(target.owner), Value::text(target.name), Value::text(joined)});
    return rows.empty() ? std::string() : target.owner + "." + rows[0].str(0);
}

} // namespace

OraError mapSqliteError(SessionCore& s, int rc, const std::string& msg, const std::vector<Token>* tokens,
                        const std::string* sql, int stmtType, const ObjectRef* target)
{
    int primary = rc & 0xff;
    if (primary == SQLITE_INTERRUPT || s.interrupted.exchange(false))
        return OraError(1013, "ORA-01013: user requested cancel of current operation");
    if (msg.rfind("ORA-", 0) == 0) {
        int code = std::atoi(msg.c_str() + 4);
        return OraError(code, msg);
    }
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
        return OraError(54, "ORA-00054: resource busy and acquire with NOWAIT specified or timeout expired");
    auto after = [&](const char* prefix) -> std::string {
        size_t p = msg.find(prefix);
        return p == std::string::npos ? std::string() : msg.substr(p + std::strlen(prefix));
    };
    if (msg.rfind("no such column: ", 0) == 0) {
        std::string col = after("no such column: ");
        std::string shown = upperAscii(col);
        // quoted as Oracle does: "A"."B"
        std::string text;
        size_t p = 0;
        while (p <= col.size()) {
            size_t d = col.find('.', p);
            if (d == std::string::npos) d = col.size();
            text += (text.empty() ? "" : ".") + ("\"" + col.substr(p, d - p) + "\"");
            p = d + 1;
        }
        return OraError(904, "ORA-00904: " + text + ": invalid identifier",
                        findTokenOffset(tokens, sql, lastPart(col)));
    }
    if (msg.rfind("no such function: ", 0) == 0) {
        std::string fn = upperAscii(after("no such function: "));
        return OraError(904, "ORA-00904: \"" + fn + "\": invalid identifier",
                        findTokenOffset(tokens, sql, fn));
    }
    if (msg.rfind("wrong number of arguments to function ", 0) == 0) {
        std::string fn = after("wrong number of arguments to function ");
        fn = upperAscii(fn.substr(0, fn.find('(')));
        return OraError(909, "ORA-00909: invalid number of arguments", findTokenOffset(tokens, sql, fn));
    }
    if (msg.rfind("no such table: ", 0) == 0) return OraError(942, "ORA-00942: table or view does not exist");
    if (msg.find("UNIQUE constraint failed: ") != std::string::npos) {
        std::string cols = after("UNIQUE constraint failed: ");
        std::string name;
        // the index that compares the null parts of a key of several columns is named after the
        // key with a double quote and KEY appended
        if (cols.rfind("index '", 0) == 0 && cols.size() > 12 &&
            cols.compare(cols.size() - 5, 5, "\"KEY'") == 0) {
            std::string phys = cols.substr(7, cols.size() - 12);
            size_t dot = phys.find('.');
            if (dot != std::string::npos) {
                std::string owner = phys.substr(0, dot), index = phys.substr(dot + 1);
                name = plainNamePart(owner) + "." + plainNamePart(index);
            }
        }
        if (name.empty() && target) {
            std::vector<std::string> list;
            size_t p = 0;
            while (p < cols.size()) {
                size_t c = cols.find(", ", p);
                if (c == std::string::npos) c = cols.size();
                list.push_back(lastPart(cols.substr(p, c - p)));
                p = c + 2;
            }
            std::string key = keyConstraintOn(s, target->owner, target->name, list, "PU");
            if (!key.empty())
                name = target->owner + "." + key;
            else {
                // the unique index over exactly these columns, under its own owner's name
                std::string want;
                for (const auto& c : list)
                    want += (want.empty() ? "" : ",") + c;
                auto idx = queryRows(
                    s,
                    "SELECT I.OWNER, I.INDEX_NAME FROM \"SYS.IND$\" I WHERE I.TABLE_OWNER=?1 AND "
                    "I.TABLE_NAME=?2 "
                    "AND I.UNIQUENESS='UNIQUE' AND (SELECT group_concat(COLUMN_NAME, ',') FROM (SELECT "
                    "COLUMN_NAME "
                    "FROM \"SYS.ICOL$\" K WHERE K.INDEX_OWNER=I.OWNER AND K.INDEX_NAME=I.INDEX_NAME ORDER BY "
                    "COLUMN_POSITION)) = ?3",
                    {Value::text(target->owner), Value::text(target->name), Value::text(want)});
                if (!idx.empty()) name = idx[0].str(0) + "." + idx[0].str(1);
            }
        }
        if (name.empty()) name = cols;
        return OraError(1, "ORA-00001: unique constraint (" + name + ") violated");
    }
    if (msg.find("NOT NULL constraint failed: ") != std::string::npos) {
        std::string col = after("NOT NULL constraint failed: ");
        std::string c = lastPart(col);
        std::string tbl = col.substr(0, col.size() - c.size() - (col.size() > c.size() ? 1 : 0));
        std::string owner = tbl.substr(0, tbl.find('.'));
        std::string table = tbl.find('.') == std::string::npos ? tbl : tbl.substr(tbl.find('.') + 1);
        std::string q = "(\"" + owner + "\".\"" + table + "\".\"" + c + "\")";
        if (stmtType == 2) return OraError(1407, "ORA-01407: cannot update " + q + " to NULL");
        return OraError(1400, "ORA-01400: cannot insert NULL into " + q);
    }
    if (msg.find("CHECK constraint failed: ") != std::string::npos) {
        std::string name = after("CHECK constraint failed: ");
        // a NOT NULL constraint enabled without validation is enforced as a check: its error
        // is still the one of a missing value
        if (size_t dot = name.find('.'); dot != std::string::npos) {
            auto nn =
                queryRows(s,
                          "SELECT C.TABLE_NAME, K.COLUMN_NAME FROM \"SYS.CON$\" C JOIN \"SYS.CCOL$\" K ON "
                          "K.OWNER=C.OWNER AND K.CONSTRAINT_NAME=C.CONSTRAINT_NAME WHERE C.OWNER=?1 AND "
                          "C.CONSTRAINT_NAME=?2 AND C.CONSTRAINT_TYPE='C' AND C.SEARCH_CONDITION='\"' || "
                          "K.COLUMN_NAME || '\" IS NOT NULL'",
                          {Value::text(name.substr(0, dot)), Value::text(name.substr(dot + 1))});
            if (!nn.empty()) {
                std::string q =
                    "(\"" + name.substr(0, dot) + "\".\"" + nn[0].str(0) + "\".\"" + nn[0].str(1) + "\")";
                if (stmtType == 2) return OraError(1407, "ORA-01407: cannot update " + q + " to NULL");
                return OraError(1400, "ORA-01400: cannot insert NULL into " + q);
            }
        }
        return OraError(2290, "ORA-02290: check constraint (" + name + ") violated");
    }
    if (msg.find("FOREIGN KEY constraint failed") != std::string::npos) {
        std::string name = "?";
        if (target) {
            if (stmtType == 3) {
                auto rows =
                    queryRows(s,
                              "SELECT OWNER, CONSTRAINT_NAME FROM \"SYS.CON$\" WHERE CONSTRAINT_TYPE='R' AND "
                              "(R_OWNER, R_CONSTRAINT_NAME) IN (SELECT OWNER, CONSTRAINT_NAME FROM "
                              "\"SYS.CON$\" WHERE OWNER=?1 AND TABLE_NAME=?2)",
                              {Value::text(target->owner), Value::text(target->name)});
                if (!rows.empty()) name = rows[0].str(0) + "." + rows[0].str(1);
            } else {
                auto rows =
                    queryRows(s,
                              "SELECT CONSTRAINT_NAME FROM \"SYS.CON$\" WHERE CONSTRAINT_TYPE='R' AND "
                              "OWNER=?1 AND TABLE_NAME=?2",
                              {Value::text(target->owner), Value::text(target->name)});
                if (!rows.empty()) name = target->owner + "." + rows[0].str(0);
                if (rows.empty() && stmtType == 2) {
                    rows = queryRows(
                        s,
                        "SELECT OWNER, CONSTRAINT_NAME FROM \"SYS.CON$\" WHERE CONSTRAINT_TYPE='R' AND "
                        "(R_OWNER, R_CONSTRAINT_NAME) IN (SELECT OWNER, CONSTRAINT_NAME FROM "
                        "\"SYS.CON$\" WHERE OWNER=?1 AND TABLE_NAME=?2)",
                        {Value::text(target->owner), Value::text(target->name)});
                    if (!rows.empty())
                        return OraError(2292, "ORA-02292: integrity constraint (" + rows[0].str(0) + "." +
                                                  rows[0].str(1) + ") violated - child record found");
                }
            }
        }
        if (stmtType == 3)
            return OraError(2292,
                            "ORA-02292: integrity constraint (" + name + ") violated - child record found");
        return OraError(2291,
                        "ORA-02291: integrity constraint (" + name + ") violated - parent key not found");
    }
    if (msg.find(" values for ") != std::string::npos && msg.find(" columns") != std::string::npos) {
        size_t hp = msg.rfind(' ', msg.find(" values for ") - 1);
        int have = std::atoi(msg.c_str() + (hp == std::string::npos ? 0 : hp + 1)),
            want = std::atoi(msg.c_str() + msg.find(" values for ") + 12);
        if (have < want) return OraError(947, "ORA-00947: not enough values");
        return OraError(913, "ORA-00913: too many values");
    }
    if (msg.find(" has no column named ") != std::string::npos) {
        std::string col = after(" has no column named ");
        return OraError(904, "ORA-00904: \"" + col + "\": invalid identifier",
                        findTokenOffset(tokens, sql, col));
    }
    if (msg.find("cannot modify ") != std::string::npos &&
        msg.find("because it is a view") != std::string::npos)
        return OraError(1732, "ORA-01732: data manipulation operation not legal on this view");
    if (msg.rfind("unrecognized token: ", 0) == 0) {
        std::string tok = after("unrecognized token: \"");
        tok = tok.substr(0, tok.find('"'));
        int off = 0;
        if (sql) {
            size_t p = sql->find(tok);
            if (p != std::string::npos) off = charOffset(*sql, p);
        }
        return OraError(911, "ORA-00911: invalid character", off);
    }
    if (msg.find("parser stack overflow") != std::string::npos) return nestingTooDeep();
    // the limits of SQLite that a statement can still reach, named in Oracle's words
    if (msg.find("Expression tree is too large") != std::string::npos)
        return OraError(3001,
                        "ORA-03001: unimplemented feature: an expression more than 1000 operators deep");
    if (msg.find("too many terms in compound SELECT") != std::string::npos)
        return OraError(3001, "ORA-03001: unimplemented feature: more than 500 branches of a compound query");
    if (msg.find("too many arguments on function") != std::string::npos)
        return OraError(939, "ORA-00939: too many arguments for function");
    if (msg.find("row value misused") != std::string::npos)
        return OraError(920, "ORA-00920: invalid relational operator");
    if (msg.find(" columns but ") != std::string::npos &&
        msg.find(" values were supplied") != std::string::npos) {
        int want = std::atoi(msg.c_str() + msg.find(" has ") + 5);
        int have = std::atoi(msg.c_str() + msg.find(" columns but ") + 13);
        if (have < want) return OraError(947, "ORA-00947: not enough values");
        return OraError(913, "ORA-00913: too many values");
    }
    if (msg.find("GROUP BY term out of range") != std::string::npos)
        return OraError(979, "ORA-00979: not a GROUP BY expression");
    if (msg.find("sub-select returns") != std::string::npos)
        return OraError(913, "ORA-00913: too many values");
    if (msg.find("ORDER BY term out of range") != std::string::npos)
        return OraError(1785, "ORA-01785: ORDER BY item must be the number of a SELECT-list expression");
    if (msg.find("HAVING clause on a non-aggregate query") != std::string::npos)
        return OraError(979, "ORA-00979: not a GROUP BY expression");
    if (msg.find("parameters are not allowed in views") != std::string::npos)
        return OraError(1027, "ORA-01027: bind variables not allowed for data definition operations");
    if (msg.find("aggregate functions are not allowed in the GROUP BY clause") != std::string::npos)
        return OraError(934, "ORA-00934: group function is not allowed here");
    if (msg.find("is circularly defined") != std::string::npos)
        return OraError(1731, "ORA-01731: circular view definition encountered");
    if (msg.find("misuse of aliased window function") != std::string::npos ||
        msg.find("misuse of window function") != std::string::npos)
        return OraError(30483, "ORA-30483: window  functions are not allowed here");
    if (msg.find("circular reference") != std::string::npos)
        return OraError(32031, "ORA-32031: illegal reference of a query name in WITH clause");
    if (msg.find("misuse of aggregate") != std::string::npos ||
        msg.find("misuse of aliased aggregate") != std::string::npos)
        return OraError(934, "ORA-00934: group function is not allowed here");
    if (msg.find("syntax error") != std::string::npos || msg.find("incomplete input") != std::string::npos) {
        int off = 0;
        size_t q = msg.find("near \"");
        if (q != std::string::npos) {
            std::string w = msg.substr(q + 6);
            w = w.substr(0, w.find('"'));
            off = findTokenOffset(tokens, sql, w);
        }
        return OraError(933, "ORA-00933: SQL command not properly ended", off);
    }
    if (msg.find("ambiguous column name: ") != std::string::npos) {
        std::string col = after("ambiguous column name: ");
        return OraError(918, "ORA-00918: column ambiguously defined",
                        findTokenOffset(tokens, sql, lastPart(col)));
    }
    if (msg.find("SELECTs to the left and right of") != std::string::npos)
        return OraError(1789, "ORA-01789: query block has incorrect number of result columns");
    if (msg.find("datatype mismatch") != std::string::npos)
        return OraError(932, "ORA-00932: inconsistent datatypes");
    if (primary == SQLITE_TOOBIG)
        return OraError(1489, "ORA-01489: result of string concatenation is too long");
    if (primary == SQLITE_FULL || primary == SQLITE_IOERR) {
        // the table the statement writes (else one the transaction changed, else the dictionary
        // that DDL writes) and its tablespace
        std::string owner = "SYS", table = "OBJ$", tablespace = "SYSTEM";
        if (target && target->type == "TABLE") {
            owner = target->owner;
            table = target->name;
        } else {
            std::lock_guard<std::mutex> lock(s.changedMutex);
            for (const std::string& phys : s.changedTables)
                if (const size_t dot = phys.find('.');
                    dot != std::string::npos && phys.find('$') == std::string::npos) {
                    owner = plainNamePart(phys.substr(0, dot));
                    table = plainNamePart(phys.substr(dot + 1));
                    break;
                }
        }
        if (owner != "SYS") {
            tablespace = "USERS";
            try {
                tablespace = tablespaceOf(s, owner, table);
            } catch (const OraError&) {
            }
        }
        // a write the system refused for want of space may come back as an I/O error
        const int full =
            primary == SQLITE_IOERR && s.db && sqlite3_system_errno(s.db) == ENOSPC ? SQLITE_FULL : rc;
        return diskError(full, owner, table, tablespace, tablespace == "SYSTEM" ? 1 : 4);
    }
    if (primary == SQLITE_READONLY) return OraError(16000, "ORA-16000: database open for read-only access");
    return OraError(600, "ORA-00600: internal error code, arguments: [sqlite], [" + msg + "]");
}

OraError diskError(int rc, const std::string& owner, const std::string& table, const std::string& tablespace,
                   int file)
{
    const int primary = rc & 0xff;
    if (primary == SQLITE_FULL) // the file grows by 128 blocks
        return OraError(1653, "ORA-01653: unable to extend table " + owner + "." + table +
                                  " by 128 in tablespace " + tablespace);
    if (primary != SQLITE_IOERR) return OraError(0, "");
    const bool reading = rc == SQLITE_IOERR_READ || rc == SQLITE_IOERR_SHORT_READ;
    // the block of a failed write to the database file: the USERS files are its first 10 MB
    // (file 4) and the rest (file 5)
    int64_t block = 0;
    if (const int64_t at = lastFailedDatabaseWrite(); !reading && at >= 0 && file == 4) {
        block = at / 8192;
        if (block >= 1280) {
            file = 5;
            block -= 1280;
        }
    }
    const std::string where = std::to_string(file) + " (block # " + std::to_string(block) + ")";
    if (reading)
        return OraError(1115, "ORA-01115: IO error reading block from file " + where +
                                  "\nORA-27072: File I/O error");
    return OraError(1114,
                    "ORA-01114: IO error writing block to file " + where + "\nORA-27072: File I/O error");
}

std::string keyConstraintOn(SessionCore& s, const std::string& owner, const std::string& table,
                            const std::vector<std::string>& columns, const std::string& types)
{
    std::string want;
    for (const auto& c : columns)
        want += (want.empty() ? "" : ",") + c;
    auto rows =
        queryRows(s,
                  "SELECT C.CONSTRAINT_NAME FROM \"SYS.CON$\" C WHERE C.OWNER=?1 AND C.TABLE_NAME=?2 AND "
                  "instr(?4, C.CONSTRAINT_TYPE) > 0 AND (SELECT group_concat(COLUMN_NAME, ',') FROM (SELECT "
                  "COLUMN_NAME FROM \"SYS.CCOL$\" K WHERE K.OWNER=C.OWNER AND K.CONSTRAINT_NAME="
                  "C.CONSTRAINT_NAME ORDER BY POSITION)) = ?3",
                  {Value::text(owner), Value::text(table), Value::text(want), Value::text(types)});
    return rows.empty() ? std::string() : rows[0].str(0);
}

// ---------------------------------------------------------------- LOBs

size_t utf8Advance(const std::string& s, size_t from, uint64_t chars)
{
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
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

std::string lobReadCore(SessionCore& s, const LobRef& ref)
{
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
    uint64_t off = offset1 > 0 ? offset1 - 1 : 0;
    size_t at, end;
    if (isClob) {
        // CLOB offsets and amounts count characters; a gap is filled with blanks
        size_t have = utf8Length(cur);
        if (have < off) cur.append(size_t(off - have), ' ');
        at = utf8Advance(cur, 0, off);
        end = utf8Advance(cur, at, utf8Length(data));
    } else {
        if (cur.size() < off) cur.append(size_t(off - cur.size()), '\0');
        at = size_t(off);
        end = std::min(cur.size(), at + data.size());
    }
    cur.replace(at, end - at, data);
    return cur;
}

void lobWriteCore(SessionCore& s, const LobRef& ref, uint64_t offset1, const std::string& data, bool isClob)
{
    lobStoreCore(s, ref, lobOverwrite(lobReadCore(s, ref), offset1, data, isClob), isClob);
}

// ---------------------------------------------------------------- Cursor

struct Prepared {
    std::string sqliteSql;
    std::shared_ptr<SqliteStmt> stmt;
    std::vector<ColumnInfo> columns;
    std::vector<TypeHint> hints;
    bool forUpdate = false, nowait = false;
    ObjectRef target;
    uint64_t generation = ~0ull;
    int lobRowidColumn = -1; // hidden column holding the rowid for LOB locators
    ObjectRef lobTable;
    int visible = 0;
    std::vector<std::string> returningInto; // RETURNING ... INTO placeholders of a DML statement
    bool triggered = false;                 // DML on a table with enabled triggers
    std::shared_ptr<TableTriggers> triggers;
    // An INSERT ... VALUES prepared to write several rows at once (the rows of an array
    // execute), by row count (the last few sizes made). rowsForm: 0 before it was asked, 1 when
    // the statement has such a form, -1 when not.
    std::vector<std::pair<int, std::shared_ptr<SqliteStmt>>> rowsStmts;
    int rowsForm = 0;
};

namespace {

// The SQLite text of an INSERT ... VALUES (...) that writes `rows` rows in one statement: the
// tuple repeated, row k taking parameters ?(k*params+1) .. ?(k*params+params) where the text
// has ?1 .. ?params. Empty when the text has any other form: parameters outside the tuple or
// not numbered, anything after the tuple, comments.
std::string multiRowInsertText(const std::string& sql, int params, int rows)
{
    // where a quoted part starting at i ends (one past its closing quote; npos when open)
    auto quotedEnd = [&](size_t i) {
        const char close = sql[i] == '[' ? ']' : sql[i];
        for (size_t j = i + 1; j < sql.size(); ++j)
            if (sql[j] == close) {
                if (close != ']' && j + 1 < sql.size() && sql[j + 1] == close) {
                    ++j; // a doubled quote
                    continue;
                }
                return j + 1;
            }
        return std::string::npos;
    };
    auto isQuote = [](char c) { return c == '\'' || c == '"' || c == '`' || c == '['; };
    auto isWord = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$'; };
    // the head: up to the VALUES keyword at the top level, with no parameter in it
    size_t at = 0, values = std::string::npos;
    int depth = 0;
    while (at < sql.size() && values == std::string::npos) {
        const char c = sql[at];
        if (isQuote(c)) {
            at = quotedEnd(at);
            if (at == std::string::npos) return {};
            continue;
        }
        if (c == '?' || c == ':' || c == '@' || (c == '-' && at + 1 < sql.size() && sql[at + 1] == '-') ||
            (c == '/' && at + 1 < sql.size() && sql[at + 1] == '*'))
            return {};
        if (c == '(') ++depth;
        if (c == ')') --depth;
        if (depth == 0 && (at == 0 || !isWord(sql[at - 1])) && sql.compare(at, 6, "VALUES") == 0 &&
            (at + 6 == sql.size() || !isWord(sql[at + 6])))
            values = at;
        ++at;
    }
    if (values == std::string::npos) return {};
    at = values + 6;
    while (at < sql.size() && std::isspace(static_cast<unsigned char>(sql[at])))
        ++at;
    if (at >= sql.size() || sql[at] != '(') return {};
    // the tuple: the text between its parameters, and their numbers
    std::vector<std::string> parts(1);
    std::vector<int> numbers;
    depth = 0;
    size_t end = std::string::npos;
    for (size_t i = at; i < sql.size() && end == std::string::npos;) {
        const char c = sql[i];
        if (isQuote(c)) {
            const size_t j = quotedEnd(i);
            if (j == std::string::npos) return {};
            parts.back().append(sql, i, j - i);
            i = j;
            continue;
        }
        if (c == ':' || c == '@' || (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') ||
            (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*'))
            return {};
        // a subquery (which may read the table) sees the rows before its own only row by row
        if ((c == 'S' || c == 's') && (i == 0 || !isWord(sql[i - 1])) && sql.size() - i >= 6 &&
            strncasecmp(sql.c_str() + i, "SELECT", 6) == 0 && (i + 6 == sql.size() || !isWord(sql[i + 6])))
            return {};
        if (c == '?') {
            size_t j = i + 1;
            int n = 0;
            while (j < sql.size() && std::isdigit(static_cast<unsigned char>(sql[j])) && n <= params)
                n = n * 10 + (sql[j++] - '0');
            if (n < 1 || n > params) return {};
            numbers.push_back(n);
            parts.emplace_back();
            i = j;
            continue;
        }
        if (c == '(') ++depth;
        if (c == ')' && --depth == 0) end = i;
        parts.back() += c;
        ++i;
    }
    if (end == std::string::npos) return {};
    for (size_t i = end + 1; i < sql.size(); ++i)
        if (!std::isspace(static_cast<unsigned char>(sql[i]))) return {};
    std::string out = sql.substr(0, values + 6);
    out.reserve(out.size() + size_t(rows) * (end - at + 8 * numbers.size() + 2));
    for (int k = 0; k < rows; ++k) {
        out += k ? ", " : " ";
        for (size_t p = 0; p < parts.size(); ++p) {
            out += parts[p];
            if (p < numbers.size()) {
                out += '?';
                out += std::to_string(k * params + numbers[p]);
            }
        }
    }
    return out;
}

class CursorImpl : public Cursor, public SessionCore::SnapshotHolder {
public:
    CursorImpl(std::shared_ptr<SessionCore> core, std::shared_ptr<Prepared> p,
               std::shared_ptr<uint64_t> counter, uint64_t run, std::shared_ptr<uint64_t> runNow,
               std::shared_ptr<TracedCursor> trace)
        : core_(std::move(core)), p_(std::move(p)), counter_(std::move(counter)), run_(run),
          runNow_(std::move(runNow)), trace_(std::move(trace))
    {
    }
    ~CursorImpl() override
    {
        endFetchCall();
        if (!holding_) return;
        // a cursor closed before its end gives its snapshot up with it
        std::lock_guard<std::recursive_mutex> lock(core_->mutex);
        if (*runNow_ == run_ && sqlite3_stmt_busy(p_->stmt->stmt)) sqlite3_reset(p_->stmt->stmt);
        hold(false);
    }

    void endFetchCall() override
    {
        if (trace_) fetchEnds(*trace_);
    }

    // Steps to the first row (so that errors show at execute and types can be refined).
    void start()
    {
        RunningGuard g(*core_);
        core_->checkInterrupt();
        stepOnce();
        hold(pending_);
    }

    bool next(std::vector<Value>& row) override
    {
        std::lock_guard<std::recursive_mutex> lock(core_->mutex);
        if (trace_) fetchStarts(*trace_);
        if (*runNow_ != run_) return false;
        // a row read ahead (or kept) is a fetch all the same: a break cancels it
        if (ahead_ || rest_) core_->checkInterrupt();
        if (rest_) return nextKept(row);
        if (failed_) {
            // the error of the step that looked ahead belongs to this fetch
            OraError e = std::move(*failed_);
            failed_.reset();
            throw e;
        }
        if (done_) return false;
        RunningGuard g(*core_);
        if (!pending_) {
            core_->checkInterrupt();
            stepOnce();
        }
        if (done_) {
            hold(false);
            return false;
        }
        pending_ = false;
        convert(row);
        ++*counter_;
        if (trace_) fetchRow(*trace_);
        // One row ahead: once the last row is read the statement is at its end, and with it
        // ends the read transaction it held (a one-row query's cursor that the client leaves
        // open keeps no snapshot of the file). An error of that step is the next fetch's.
        try {
            stepOnce();
        } catch (const OraError& e) {
            failed_ = e;
        }
        ahead_ = true;
        hold(pending_);
        return true;
    }

private:
    void hold(bool holding)
    {
        if (holding == holding_) return;
        holding_ = holding;
        auto& holders = core_->snapshotHolders;
        if (holding)
            holders.push_back(this);
        else
            holders.erase(std::remove(holders.begin(), holders.end(), this), holders.end());
    }

    // Reads the rest of the cursor into memory and ends its statement (see snapshotHolders). A
    // cursor in the middle of its own step (a function of its query that writes) has no row
    // pending and keeps its statement: it lists itself again when the step is done.
    void giveUpSnapshot() override
    {
        hold(false);
        if (*runNow_ != run_ || rest_ || !pending_) return;
        rest_.emplace();
        try {
            while (pending_) {
                rest_->emplace_back();
                convert(rest_->back());
                pending_ = false;
                stepOnce();
            }
        } catch (const OraError& e) {
            failed_ = e; // read when the client reaches it
        }
        sqlite3_reset(p_->stmt->stmt);
        pending_ = false;
        done_ = true;
    }

    bool nextKept(std::vector<Value>& row)
    {
        if (kept_ < rest_->size()) {
            row = std::move((*rest_)[kept_++]);
            ++*counter_;
            if (trace_) fetchRow(*trace_);
            return true;
        }
        rest_.reset();
        kept_ = 0;
        if (failed_) {
            OraError e = std::move(*failed_);
            failed_.reset();
            throw e;
        }
        return false;
    }

    void stepOnce()
    {
        int rc = stepStatement(p_->stmt->stmt, !stepped_);
        stepped_ = true;
        if (rc == SQLITE_ROW) {
            pending_ = true;
            return;
        }
        done_ = true;
        pending_ = false;
        if (rc != SQLITE_DONE) {
            std::string msg = sqlite3_errmsg(core_->db);
            sqlite3_reset(p_->stmt->stmt);
            throw mapSqliteError(*core_, rc, msg, nullptr, nullptr, 1, nullptr);
        }
    }

    void convert(std::vector<Value>& row)
    {
        sqlite3_stmt* st = p_->stmt->stmt;
        const int n = p_->visible;
        row.resize(size_t(n));
        int64_t rowid = p_->lobRowidColumn >= 0 ? sqlite3_column_int64(st, p_->lobRowidColumn) : 0;
        for (int i = 0; i < n; ++i) {
            Value& v = row[size_t(i)];
            const ColumnInfo& c = p_->columns[size_t(i)];
            v.lob.reset();
            switch (sqlite3_column_type(st, i)) {
            case SQLITE_NULL:
                v.kind = Value::Null;
                v.s.clear();
                break;
            case SQLITE_INTEGER:
                if (c.dataType == dtRowid) {
                    v.kind = Value::Text;
                    v.s = rowidText(sqlite3_column_int64(st, i));
                } else if ((c.dataType != dtNumber && c.dataType != dtBinaryDouble &&
                            c.dataType != dtBinaryFloat && c.dataType != dtDate)) {
                    v.kind = Value::Text;
                    v.s = std::to_string(sqlite3_column_int64(st, i));
                } else {
                    v.kind = Value::Integer;
                    v.i = sqlite3_column_int64(st, i);
                }
                break;
            case SQLITE_FLOAT: {
                double d = sqlite3_column_double(st, i);
                if (c.dataType != dtNumber && c.dataType != dtBinaryDouble && c.dataType != dtBinaryFloat) {
                    v.kind = Value::Text;
                    v.s = numberText(d);
                } else if (d == std::floor(d) && std::fabs(d) < 9.2e18 && c.dataType == dtNumber) {
                    v.kind = Value::Integer;
                    v.i = int64_t(d);
                } else {
                    v.kind = Value::Real;
                    v.d = d;
                }
                break;
            }
            case SQLITE_TEXT:
                v.kind = Value::Text;
                v.s.assign(reinterpret_cast<const char*>(sqlite3_column_text(st, i)),
                           size_t(sqlite3_column_bytes(st, i)));
                if (c.dataType == dtDate && !looksLikeDate(v.s)) {
                    DateParts dp;
                    if (parseDateText(v.s, dp)) v.s = dateText(dp);
                } else if (c.dataType == dtChar && c.charSize > 0) {
                    // CHAR(n) values are blank-padded to n characters
                    size_t have = utf8Length(v.s);
                    if (have < c.charSize) v.s.append(c.charSize - have, ' ');
                }
                break;
            case SQLITE_BLOB:
                v.kind = Value::Bytes;
                if (storedNumberText(sqlite3_column_blob(st, i), sqlite3_column_bytes(st, i), &v.s)) {
                    v.kind = Value::Text; // a long number: its digits
                    break;
                }
                v.s.assign(static_cast<const char*>(sqlite3_column_blob(st, i)),
                           size_t(sqlite3_column_bytes(st, i)));
                if (c.dataType == dtClob) v.kind = Value::Text;
                break;
            }
            if ((c.dataType == dtClob || c.dataType == dtBlob) && p_->lobRowidColumn >= 0) {
                if (v.kind == Value::Null) {
                } else {
                    LobRef ref;
                    ref.owner = p_->lobTable.owner;
                    ref.table = p_->lobTable.name;
                    ref.column =
                        sqlite3_column_origin_name(st, i) ? sqlite3_column_origin_name(st, i) : c.name;
                    ref.rowid = rowid;
                    v.lob = ref;
                }
            }
        }
    }

    std::shared_ptr<SessionCore> core_;
    std::shared_ptr<Prepared> p_;
    std::shared_ptr<uint64_t> counter_;
    uint64_t run_;
    std::shared_ptr<uint64_t> runNow_;
    bool pending_ = false;
    bool done_ = false;
    bool stepped_ = false; // the statement has been stepped (a schema change after that is an error)
    bool holding_ = false; // listed in the session's snapshotHolders
    bool ahead_ = false;   // the rows after the first were read ahead of their fetch
    std::optional<OraError> failed_; // the error of a step made ahead of the client's fetch
    std::optional<std::vector<std::vector<Value>>> rest_; // the rows read when the snapshot was given up
    size_t kept_ = 0;                                     // the next of them
    std::shared_ptr<TracedCursor> trace_; // its fetch calls while the session is traced
};

// ---------------------------------------------------------------- Statement

// The last row of a table that a statement writes (OCI_ATTR_ROWID), watched while it runs.
struct RowidWatch {
    RowidWatch(sqlite3* db, const std::string& table) : db(db), table(&table)
    {
        sqlite3_update_hook(
            db,
            [](void* ctx, int, const char*, const char* table, sqlite3_int64 rowid) {
                auto* w = static_cast<RowidWatch*>(ctx);
                if (*w->table == table) {
                    w->rowid = rowid;
                    w->seen = true;
                }
            },
            this);
    }
    ~RowidWatch()
    {
        if (!stopped) stop();
    }
    void stop()
    {
        sqlite3_update_hook(db, nullptr, nullptr);
        stopped = true;
    }
    RowidWatch(const RowidWatch&) = delete;
    RowidWatch& operator=(const RowidWatch&) = delete;

    sqlite3* db;
    const std::string* table;
    sqlite3_int64 rowid = 0;
    bool stopped = false;
    bool seen = false;
};

enum class Kind { Query, Insert, Update, Delete, Block, Explain, Commit, Rollback, Savepoint, Command };

// The shape of the last INSERT freed on this thread: the next shape fills its lists, whose
// room (a value is large) stays allocated from statement to statement.
thread_local StatementShape spareShape;

class StatementImpl : public Statement {
public:
    StatementImpl(std::shared_ptr<SessionCore> core, std::string sql)
        : core_(std::move(core)), sql_(std::move(sql)), hidden_(passwordsHidden(sql_)),
          shownHash_(std::hash<std::string>{}(shown()))
    {
        {
            std::lock_guard<std::recursive_mutex> lock(core_->mutex);
            tokens_.swap(core_->spareTokens);
        }
        tokenize(sql_, tokens_);
        for (const Token& t : tokens_)
            if (t.kind == Token::Bind &&
                std::find(bindNames_.begin(), bindNames_.end(), t.text) == bindNames_.end())
                bindNames_.push_back(t.text);
        values_.resize(bindNames_.size());
        classify();
        trace_.parsed(sql_, commandType(),
                      kind_ == Kind::Insert || kind_ == Kind::Update || kind_ == Kind::Delete || type_ == 16);
    }

    ~StatementImpl() override
    {
        // The list's room goes to the session's next statement, unless a call of another
        // thread holds the session (a statement freed while it runs) or the list is large.
        constexpr size_t keptTokens = 1024;
        if (shape_ && shape_->values.capacity() <= 64 && shape_->key.capacity() <= 4096)
            spareShape = std::move(*shape_);
        if (tokens_.capacity() > keptTokens || !core_->mutex.try_lock()) return;
        tokens_.clear();
        if (tokens_.capacity() > core_->spareTokens.capacity()) core_->spareTokens.swap(tokens_);
        core_->mutex.unlock();
    }

    uint16_t statementType() const override { return type_; }
    const std::vector<std::string>& bindNames() const override { return bindNames_; }

    void bind(const std::string& name, const Value& v) override
    {
        std::string n = name;
        if (!n.empty() && n[0] == ':') n.erase(0, 1);
        n = upperAscii(n);
        for (size_t k = 0; k < bindNames_.size(); ++k)
            if (bindNames_[k] == n) {
                values_[k] = v;
                return;
            }
        throw OraError(1036, "ORA-01036: illegal variable name/number");
    }

    void bind(int position, const Value& v) override
    {
        if (position < 1 || size_t(position) > values_.size())
            throw OraError(1036, "ORA-01036: illegal variable name/number");
        values_[size_t(position - 1)] = v;
    }

    Value* bindSlot(int position) override
    {
        return position < 1 || size_t(position) > values_.size() ? nullptr : &values_[size_t(position - 1)];
    }

    const std::vector<ColumnInfo>& columns() override
    {
        static const std::vector<ColumnInfo> none;
        if (kind_ != Kind::Query) return none;
        std::lock_guard<std::recursive_mutex> lock(core_->mutex);
        if (!prepared_ || prepared_->generation != core_->database->ddlGeneration) translate();
        return prepared_->columns;
    }

    std::unique_ptr<Cursor> execute(bool* withInfo, OraError* info) override
    {
        std::lock_guard<std::recursive_mutex> lock(core_->mutex);
        // A break that came while nothing ran does not cancel a new call; one that came
        // while a block ran (between its statements) does cancel the block's next one, and
        // one that came between the rows of an array execute its next row.
        const bool callStarts = !array_ || array_->firstRow;
        if (core_->running == 0 && callStarts) core_->interrupted = false;
        RunningGuard g(*core_);
        if (withInfo) *withInfo = false;
        if (core_->killed) throwKilled(*core_);
        if (core_->ended) throw OraError(3114, "ORA-03114: not connected to ORACLE");
        ++runNow();
        rows_ = 0;
        counter() = 0;
        trace_.executeStarts();
        if (!array_) sessionCallStarts(*core_, shownHash_, commandType(), shown());
        std::unique_ptr<Cursor> cursor;
        try {
            if (callStarts) holdUntilBroken();
            if (array_) array_->firstRow = false;
            cursor = runAtomically(withInfo, info);
        } catch (...) {
            if (!array_) sessionCallEnds(*core_, 0);
            trace_.executeFails();
            // a session killed during the call loses its transaction with it
            if (!core_->killed) throw;
            core_->rollback();
            throwKilled(*core_);
        }
        trace_.executeEnds(kind_ == Kind::Query ? 0 : kind_ == Kind::Block ? 1 : rows_);
        if (array_) {
            array_->rows += rows_;
            return cursor;
        }
        sessionCallEnds(*core_, rows_);
        callEnds(rows_);
        return cursor;
    }

    void arrayBegins() override
    {
        std::lock_guard<std::recursive_mutex> lock(core_->mutex);
        array_.emplace();
        rowid_.reset();
        lastRowid_.clear();
        sessionCallStarts(*core_, shownHash_, commandType(), shown());
    }

    void arrayEnds() override
    {
        std::lock_guard<std::recursive_mutex> lock(core_->mutex);
        if (!array_) return;
        const uint64_t rows = array_->rows;
        array_.reset();
        sessionCallEnds(*core_, rows);
        callEnds(rows);
    }

    bool bindInPlace(int position, const char* text) override
    {
        if (!filling_ || position < 1 || size_t(position) > inPlace_.size()) return false;
        inPlace_[size_t(position - 1)] = text;
        return true;
    }

    int executeRows(int rows, const std::function<void(int)>& fill) override
    {
        std::lock_guard<std::recursive_mutex> lock(core_->mutex);
        if (!array_ || array_->firstRow || kind_ != Kind::Insert || rows < 2) return -1;
        std::shared_ptr<Prepared> p = prepared_;
        if (!p || p->triggered || !p->stmt || !p->returningInto.empty()) return -1;
        // what the first row's run would report, or a translation to renew: the rows take that path
        if (core_->killed || core_->ended || core_->interrupted || core_->transactionLost ||
            p->generation != core_->database->ddlGeneration)
            return 0;
        const int params = sqlite3_bind_parameter_count(p->stmt->stmt);
        // as many rows as SQLite takes parameters in one statement
        rows = int(std::min<int64_t>(rows, sqlite3_limit(core_->db, SQLITE_LIMIT_VARIABLE_NUMBER, -1) /
                                               std::max(params, 1)));
        if (rows < 2) return -1;
        sqlite3_stmt* st = rowsStatement(*p, rows);
        if (!st) return -1;
        const int own = int(values_.size());
        const std::vector<Value>& lifted = liftedValues();
        RunningGuard g(*core_);
        ++runNow();
        rows_ = 0;
        counter() = 0;
        if (chunk_.size() < size_t(rows)) chunk_.resize(size_t(rows));
        const bool hadTransaction = core_->inTransaction();
        const uint64_t endsBefore = core_->transactionEnds;
        bool savepoint = false;
        int failed = SQLITE_OK; // SQLite's result where a step failed
        trace_.executeStarts();
        std::optional<RowidWatch> watch;
        try {
            sqlite3_reset(st);
            // The connection's own lock is taken once for a row's binds: each bind takes it again,
            // which for the thread that already holds it is a count, not an atomic exchange.
            struct ConnectionHeld {
                sqlite3_mutex* m;
                explicit ConnectionHeld(sqlite3* db) : m(sqlite3_db_mutex(db)) { sqlite3_mutex_enter(m); }
                ~ConnectionHeld() { sqlite3_mutex_leave(m); }
            };
            // each row's values in a set of their own, bound in place until the statement is reset
            for (int k = 0; k < rows; ++k) {
                std::vector<Value>& row = chunk_[size_t(k)];
                row.resize(values_.size());
                values_.swap(row);
                inPlace_.assign(size_t(own), nullptr);
                filling_ = true;
                try {
                    fill(k);
                } catch (...) {
                    filling_ = false;
                    values_.swap(row);
                    throw;
                }
                filling_ = false;
                values_.swap(row);
                const int base = k * params;
                const ConnectionHeld held(core_->db);
                for (int j = 0; j < own; ++j)
                    if (const char* text = inPlace_[size_t(j)])
                        sqlite3_bind_text(st, base + j + 1, text, -1, SQLITE_STATIC);
                    else
                        bindValue(st, base + j + 1, row[size_t(j)], true);
                for (int j = own; j < params; ++j)
                    bindValue(st, base + j + 1, lifted[size_t(j - own)], true);
            }
            core_->beginWrite();
            sessionChangesTable(*core_, p->target.phys);
            // a failing row undoes the rows before it in the statement, whatever made it fail
            static const std::string takeSavepoint = "SAVEPOINT zv_rows";
            static const std::string releaseSavepoint = "RELEASE zv_rows";
            if ((failed = core_->step(takeSavepoint)) != SQLITE_OK) throw 0;
            savepoint = true;
            watch.emplace(core_->db, p->target.phys);
            const int rc = stepStatement(st, true);
            watch->stop();
            if (rc != SQLITE_DONE) {
                failed = rc;
                throw 0;
            }
            rows_ = uint64_t(sqlite3_changes64(core_->db));
            sqlite3_reset(st);
            if ((failed = core_->step(releaseSavepoint)) != SQLITE_OK) throw 0;
        } catch (...) {
            watch.reset();
            sqlite3_reset(st);
            if (core_->inTransaction()) {
                if (!hadTransaction)
                    sqlite3_exec(core_->db, "ROLLBACK", nullptr, nullptr, nullptr);
                else if (savepoint && sqlite3_exec(core_->db, "ROLLBACK TO zv_rows; RELEASE zv_rows", nullptr,
                                                   nullptr, nullptr) != SQLITE_OK)
                    sqlite3_exec(core_->db, "ROLLBACK", nullptr, nullptr, nullptr);
            }
            rows_ = 0;
            trace_.executeFails();
            // The rows go again one by one, which finds the failing row and keeps those before it,
            // while the transaction is still there. Where SQLite ended it (a full or failing disk
            // rolls all of it back), the earlier rows and the transaction's earlier work are gone:
            // the array fails, and the session refuses to go on with the transaction.
            if (!core_->noteLostTransaction(hadTransaction, endsBefore)) return 0;
            if (failed == SQLITE_OK) throw OraError(2091, "ORA-02091: transaction rolled back");
            const OraError e = mapSqliteError(*core_, failed, "", &tokens_, &sql_, type_, &p->target);
            throw OraError(e.code, e.message + "\nORA-02091: transaction rolled back");
        }
        if (watch->seen && rows_ > 0) {
            rowid_ = watch->rowid;
            lastRowid_.clear();
        }
        trace_.executeEnds(rows_);
        array_->rows += rows_;
        return rows;
    }

    // The SQL area and the call statistics count a call that ran.
    void callEnds(uint64_t rows)
    {
        // the SQL area keeps what ran (command codes as V$SQLAREA gives them)
        core_->database->recordSql(*core_, shown(), shownHash_, commandType(), rows);
        DatabaseImpl& db = *core_->database;
        db.countCall(CallStat::UserCalls);
        db.countCall(CallStat::Parses);
        db.countCall(CallStat::Executes);
        if (kind_ == Kind::Query) db.countCall(CallStat::Queries);
        if (kind_ == Kind::Commit) db.countCall(CallStat::Commits);
        if (kind_ == Kind::Rollback) db.countCall(CallStat::Rollbacks);
    }

    // ZELVAR_SERVER_HOLD names a text: a statement that contains it waits at its start until
    // a break (or a kill) ends it, as a sleeping call does. Tests cancel a statement at a
    // known point with it, where one that runs on its own could end before the break.
    void holdUntilBroken()
    {
        const char* hold = std::getenv("ZELVAR_SERVER_HOLD");
        if (!hold || !*hold || sql_.find(hold) == std::string::npos) return;
        while (!core_->interrupted && !core_->killed)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (core_->killed) throwKilled(*core_);
        core_->checkInterrupt();
    }

    // The command code V$SQLAREA gives the statement.
    int commandType() const
    {
        switch (kind_) {
        case Kind::Query:
            return 3;
        case Kind::Insert:
            return 2;
        case Kind::Update:
            return 6;
        case Kind::Delete:
            return 7;
        case Kind::Block:
            return 47;
        case Kind::Explain:
            return 50;
        case Kind::Commit:
            return 44;
        case Kind::Rollback:
            return 45;
        case Kind::Savepoint:
            return 46;
        case Kind::Command:
            return commandTypeOf(tokens_);
        }
        return 0;
    }

    // Runs the statement so that a failure undoes only what the statement itself did: a
    // statement that began the transaction ends it again (SQLite's write lock covers the whole
    // database, so keeping it would make every other session's write wait), and a block,
    // which runs several statements, goes back to a savepoint taken before it. Earlier work
    // of the transaction stays, with its lock. A single SQLite statement already undoes its
    // own changes when it fails.
    std::unique_ptr<Cursor> runAtomically(bool* withInfo, OraError* info)
    {
        if (kind_ == Kind::Commit || kind_ == Kind::Rollback) return run(withInfo, info); // they end it
        core_->refuseLostTransaction();
        if (kind_ == Kind::Command) return run(withInfo, info); // it manages the transaction itself
        const bool hadTransaction = core_->inTransaction();
        const uint64_t endsBefore = core_->transactionEnds;
        const bool savepoint = hadTransaction && kind_ == Kind::Block;
        static const std::string takeSavepoint = "SAVEPOINT zv_statement";
        static const std::string releaseSavepoint = "RELEASE zv_statement";
        if (savepoint) {
            const int rc = core_->step(takeSavepoint);
            if (rc != SQLITE_OK) core_->fail(rc);
        }
        try {
            auto cursor = run(withInfo, info);
            if (savepoint && core_->inTransaction()) core_->step(releaseSavepoint);
            return cursor;
        } catch (const OraError& e) {
            // SQLite rolled back the whole transaction (a full or failing disk): the error says
            // so, and the session refuses to go on with it
            if (undoStatement(hadTransaction, savepoint, endsBefore))
                throw OraError(e.code, e.message + "\nORA-02091: transaction rolled back", e.offset);
            throw;
        } catch (...) {
            undoStatement(hadTransaction, savepoint, endsBefore);
            throw;
        }
    }

    // What a failed statement did undone (see runAtomically); true when the transaction it
    // found is lost with it.
    bool undoStatement(bool hadTransaction, bool savepoint, uint64_t endsBefore)
    {
        if (core_->inTransaction()) {
            if (!hadTransaction)
                sqlite3_exec(core_->db, "ROLLBACK", nullptr, nullptr, nullptr);
            else if (savepoint && sqlite3_exec(core_->db, "ROLLBACK TO zv_statement; RELEASE zv_statement",
                                               nullptr, nullptr, nullptr) != SQLITE_OK)
                // the block ended the transaction it found (COMMIT inside): what it did after that
                // is its own; else the savepoint could not be gone back to, and the transaction
                // is lost
                sqlite3_exec(core_->db, "ROLLBACK", nullptr, nullptr, nullptr);
        }
        return core_->noteLostTransaction(hadTransaction, endsBefore);
    }

    std::unique_ptr<Cursor> run(bool* withInfo, OraError* info)
    {
        switch (kind_) {
        case Kind::Query:
            return runQuery();
        case Kind::Insert:
            if (tokens_[1].is("ALL") || tokens_[1].is("FIRST")) {
                runMultiTableInsert();
                return nullptr;
            }
            runDml();
            return nullptr;
        case Kind::Update:
        case Kind::Delete:
            runDml();
            return nullptr;
        case Kind::Commit:
            refuseTransactionControlInTrigger("COMMIT");
            core_->commit();
            return nullptr;
        case Kind::Rollback:
            refuseTransactionControlInTrigger("ROLLBACK");
            runRollback();
            return nullptr;
        case Kind::Savepoint: {
            if (!tokens_[1].isName()) throw OraError(900, "ORA-00900: invalid SQL statement");
            // a read-only transaction keeps its snapshot: its savepoints mark no changes
            if (!core_->readOnlyTransaction || !core_->inTransaction()) core_->beginWrite();
            core_->exec("SAVEPOINT " + quoteIdent(tokens_[1].text));
            return nullptr;
        }
        case Kind::Block:
            checkBlock(sql_);
            executeBlock(*core_, sql_, tokens_, bindNames_, values_);
            return nullptr;
        case Kind::Explain:
            rows_ = explainPlan(*core_, sql_, tokens_);
            return nullptr;
        case Kind::Command:
            core_->shapeCache.entries.clear(); // it may change what a translation depends on
            if (tokens_[0].is("CALL")) {
                executeCall(*core_, sql_, tokens_, bindNames_, values_);
                return nullptr;
            }
            if (tokens_[0].is("MERGE")) {
                rows_ = executeMerge(*core_, sql_, tokens_, bindNames_, values_);
                return nullptr;
            }
            rows_ = executeCommand(*core_, sql_, tokens_, withInfo, info);
            return nullptr;
        }
        return nullptr;
    }

    uint64_t rowCount() const override
    {
        return kind_ == Kind::Query ? (counter_ ? *counter_ : ownCounter_) : rows_;
    }
    std::string lastRowid() const override { return rowid_ ? rowidText(*rowid_) : lastRowid_; }
    std::optional<int64_t> lastRowidNumber() const override { return rowid_; }
    std::vector<std::string> returningInto() override
    {
        if (kind_ != Kind::Insert && kind_ != Kind::Update && kind_ != Kind::Delete) return {};
        if (kind_ == Kind::Insert && (tokens_[1].is("ALL") || tokens_[1].is("FIRST"))) return {}; // none
        if (shape()) return {}; // a shape has no RETURNING: its translation waits for the run
        std::lock_guard<std::recursive_mutex> lock(core_->mutex);
        if (!prepared_ || prepared_->generation != core_->database->ddlGeneration) translate();
        return prepared_->returningInto;
    }
    const std::vector<std::vector<Value>>& returnedRows() const override { return returned_; }

    Value outValue(const std::string& name) const override
    {
        std::string n = upperAscii(name);
        if (!n.empty() && n[0] == ':') n.erase(0, 1);
        for (size_t k = 0; k < bindNames_.size(); ++k)
            if (bindNames_[k] == n) return values_[k];
        return {};
    }

    // The SQLite text of a query or DML statement.
    std::string sqliteText()
    {
        check();
        return prepared_ ? prepared_->sqliteSql : std::string();
    }

    // Translates and prepares without running (queries and DML).
    // DDL: the statements that DBMS_SQL.PARSE runs at once
    bool definesObjects() const
    {
        static const std::set<std::string> ddl = {"CREATE",  "DROP",    "ALTER",    "TRUNCATE", "RENAME",
                                                  "COMMENT", "GRANT",   "REVOKE",   "ANALYZE",  "PURGE",
                                                  "AUDIT",   "NOAUDIT", "FLASHBACK"};
        return kind_ == Kind::Command && tokens_[0].kind == Token::Ident && ddl.count(tokens_[0].text);
    }

    void check()
    {
        if (kind_ == Kind::Insert && (tokens_[1].is("ALL") || tokens_[1].is("FIRST")))
            return; // checked as it runs
        if (kind_ == Kind::Query || kind_ == Kind::Insert || kind_ == Kind::Update || kind_ == Kind::Delete)
            translate();
        else if (kind_ == Kind::Command) {
            static const std::set<std::string> commands = {
                "CREATE", "DROP",  "ALTER",   "TRUNCATE",  "RENAME", "COMMENT", "GRANT", "REVOKE", "ANALYZE",
                "PURGE",  "AUDIT", "NOAUDIT", "FLASHBACK", "SET",    "LOCK",    "MERGE", "CALL"};
            if (tokens_[0].kind != Token::Ident || !commands.count(tokens_[0].text))
                throw OraError(900, "ORA-00900: invalid SQL statement");
        }
    }

private:
    void classify()
    {
        size_t i = 0;
        while (tokens_[i].is("("))
            ++i;
        const Token& t = tokens_[i];
        std::string w = t.kind == Token::Ident ? t.text : "";
        if (w == "SELECT" || w == "WITH") {
            kind_ = Kind::Query;
            type_ = 1;
        } else if (w == "INSERT") {
            kind_ = Kind::Insert;
            type_ = 4;
        } else if (w == "UPDATE") {
            kind_ = Kind::Update;
            type_ = 2;
        } else if (w == "DELETE") {
            kind_ = Kind::Delete;
            type_ = 3;
        } else if (w == "BEGIN" || w == "DECLARE") {
            kind_ = Kind::Block;
            type_ = w == "BEGIN" ? 8 : 9;
        } else if (w == "EXPLAIN") {
            kind_ = Kind::Explain;
            type_ = 15;
        } else if (w == "COMMIT") {
            kind_ = Kind::Commit;
            type_ = 21;
        } else if (w == "ROLLBACK") {
            kind_ = Kind::Rollback;
            type_ = 17;
        } else if (w == "SAVEPOINT") {
            kind_ = Kind::Savepoint;
            type_ = 0;
        } else {
            kind_ = Kind::Command;
            type_ = w == "CREATE"  ? 5
                    : w == "DROP"  ? 6
                    : w == "ALTER" ? 7
                    : w == "CALL"  ? 10
                    : w == "MERGE" ? 16
                                   : 0;
        }
    }

    // keep: where a query keeps the read transaction of its translation until its own first
    // step, so that it runs in the same one instead of beginning another.
    void translate(std::optional<CachedStatement>* keep = nullptr)
    {
        StatementTrace::Translation traced(trace_);
        lifted_ = false;
        translatedAt_.reset();
        syncTemporaryTables(*core_);
        if (core_->inTransaction() && sqlite3_txn_state(core_->db, "main") == SQLITE_TXN_WRITE)
            translatedAt_ = dataVersion(); // the session's own write transaction: nobody changes the file
        // The dictionary lookups of the translation share one read transaction: each on its
        // own would take and drop the file's shared locks, system calls on a lock that every
        // session of the process contends for. A statement that has stepped to its first row
        // and is not reset keeps the transaction open (after the copies of the temporary
        // tables are made, which may need to drop a table).
        std::optional<CachedStatement> own;
        std::optional<CachedStatement>& snapshot = keep ? *keep : own;
        if (!core_->inTransaction()) {
            snapshot.emplace(*core_, "SELECT 1 FROM sqlite_master");
            if (sqlite3_step(snapshot->stmt) != SQLITE_ROW) snapshot.reset();
        }
        // Within that read transaction the dictionary stays as it is: its lookups may be
        // answered from the session's cache, as long as nothing changed the file since the
        // cache was filled (outside a transaction the session has no changes of its own).
        struct DictionaryScope {
            SessionCore::DictionaryCache& cache;
            bool was;
            ~DictionaryScope() { cache.open = was; }
        } dictionaryScope{core_->dictionaryCache, core_->dictionaryCache.open};
        core_->dictionaryCache.open = false;
        if (snapshot && !core_->batch) {
            unsigned version = 0;
            SessionCore::DictionaryCache& cache = core_->dictionaryCache;
            const uint64_t generation = core_->database->ddlGeneration;
            if (sqlite3_file_control(core_->db, "main", SQLITE_FCNTL_DATA_VERSION, &version) == SQLITE_OK) {
                translatedAt_ = version;
                if (version != cache.dataVersion || generation != cache.generation) {
                    cache.rows.clear();
                    cache.dataVersion = version;
                    cache.generation = generation;
                }
                cache.open = true;
            }
        }
        auto p = std::make_shared<Prepared>();
        p->generation = core_->database->ddlGeneration;
        Translator tr(*core_, sql_, tokens_, bindNames_);
        size_t e = endIndex(tokens_);
        while (e > 0 && tokens_[e - 1].is(";"))
            --e;
        size_t b = 0;
        switch (kind_) {
        case Kind::Query:
            p->sqliteSql = tr.query(b, e, true);
            p->forUpdate = tr.forUpdate;
            p->nowait = tr.nowait;
            break;
        case Kind::Insert:
            p->sqliteSql = tr.insert(b, e);
            break;
        case Kind::Update:
            p->sqliteSql = tr.update(b, e);
            break;
        case Kind::Delete:
            p->sqliteSql = tr.remove(b, e);
            break;
        default:
            break;
        }
        p->returningInto = tr.returningInto;
        if (kind_ != Kind::Query) {
            size_t i = 1;
            if (tokens_[i].is("INTO") || tokens_[i].is("FROM")) ++i;
            p->target = tr.lookup(tokens_[i + 1].is(".") ? &tokens_[i].text : nullptr,
                                  tokens_[i + 1].is(".") ? tokens_[i + 2].text : tokens_[i].text);
            p->triggered = tableHasTriggers(*core_, p->target);
        }
        if (std::getenv("ZELVAR_SERVER_TRACE")) std::fprintf(stderr, "sql: %s\n", p->sqliteSql.c_str());
        if (p->triggered && p->target.type == "VIEW") {
            prepared_ = p; // only its INSTEAD OF triggers change a view
            return;
        }
        prepareSqlite(*p, tr);
        prepared_ = p;
    }

    void prepareSqlite(Prepared& p, Translator& tr)
    {
        sqlite3_stmt* st = nullptr;
        int rc = prepareStatement(core_->db, p.sqliteSql, 0, &st);
        if (rc != SQLITE_OK) {
            std::string msg = sqlite3_errmsg(core_->db);
            if (std::getenv("ZELVAR_SERVER_TRACE"))
                std::fprintf(stderr, "sqlite: %s\n  in: %s\n", msg.c_str(), p.sqliteSql.c_str());
            sqlite3_finalize(st);
            throw mapSqliteError(*core_, rc, msg, &tokens_, &sql_, type_, &p.target);
        }
        p.stmt = std::make_shared<SqliteStmt>(st);
        if (kind_ != Kind::Query) return;
        noteIndexReads(*core_, p.sqliteSql);
        int n = sqlite3_column_count(st);
        p.visible = n;
        if (tr.hiddenRowid) {
            p.lobRowidColumn = n - 1;
            p.lobTable = *tr.hiddenRowid;
            p.visible = n - 1;
            n = n - 1;
        }
        for (int i = 0; i < n; ++i) {
            const char* decl = sqlite3_column_decltype(st, i);
            std::string name = sqlite3_column_name(st, i) ? sqlite3_column_name(st, i) : "";
            ColumnInfo c;
            TypeHint h = TypeHint::Unknown;
            auto hit = tr.hints.find(name);
            if (hit != tr.hints.end()) h = hit->second;
            if (h == TypeHint::Rowid) {
                c.dataType = dtRowid;
                c.dataSize = 18;
            } else if (decl && *decl) {
                c = describeDeclType(decl);
                const char* tab = sqlite3_column_table_name(st, i);
                const char* col = sqlite3_column_origin_name(st, i);
                if (tab && col) {
                    int notNull = 0, pk = 0, autoinc = 0;
                    const char* dt = nullptr;
                    const char* coll = nullptr;
                    if (sqlite3_table_column_metadata(core_->db, nullptr, tab, col, &dt, &coll, &notNull, &pk,
                                                      &autoinc) == SQLITE_OK)
                        c.nullable = !notNull;
                }
            } else if (auto exact = tr.exactTypes.find(name);
                       exact != tr.exactTypes.end() && !exact->second.empty()) {
                c = describeDeclType(exact->second); // a literal's CHAR(n), a CAST's type, USER
            } else {
                switch (h) {
                case TypeHint::Number:
                    c = describeDeclType("NUMBER");
                    break;
                case TypeHint::Date:
                    c = describeDeclType("DATE");
                    break;
                case TypeHint::Timestamp:
                    c = describeDeclType("TIMESTAMP(6)");
                    break;
                case TypeHint::Clob:
                    c = describeDeclType("CLOB");
                    break;
                case TypeHint::Blob:
                    c = describeDeclType("BLOB");
                    break;
                default:
                    c = describeDeclType("VARCHAR2(4000)");
                    break;
                }
            }
            c.name = name;
            p.columns.push_back(c);
            // columns whose type neither SQLite nor the translator knows take it from the first row
            // an interval expression takes its kind (and so its describe) from the first value
            p.hints.push_back((decl && *decl) || (h != TypeHint::Unknown && h != TypeHint::Interval)
                                  ? TypeHint::Text
                                  : TypeHint::Unknown);
        }
    }

    // inPlace: the statement runs to its end (and is reset) before the values change, so
    // their texts need not be copied (a DML statement; a query's cursor reads on later).
    // The literals that a shared translation takes as parameters after the statement's own.
    const std::vector<Value>& liftedValues() const
    {
        static const std::vector<Value> none;
        return lifted_ && shape_ ? shape_->values : none;
    }

    void bindAll(sqlite3_stmt* st, bool inPlace = false)
    {
        sqlite3_reset(st);
        const int count = sqlite3_bind_parameter_count(st);
        // parameters left unbound below would keep the values of the last run
        const std::vector<Value>& lifted = liftedValues();
        if (values_.size() + lifted.size() < size_t(count)) sqlite3_clear_bindings(st);
        for (int k = 1; k <= count && size_t(k) <= values_.size(); ++k)
            bindValue(st, k, values_[size_t(k - 1)], inPlace);
        // the literals a shared translation takes as parameters follow the statement's own
        for (size_t k = 0; k < lifted.size() && int(values_.size() + k) < count; ++k)
            bindValue(st, int(values_.size() + k + 1), lifted[k], inPlace);
    }

    std::unique_ptr<Cursor> runQuery()
    {
        // The read transaction of a fresh translation carries on into the query's first step:
        // beginning and ending each of the two goes through SQLite's process-wide locks of the
        // log's shared memory, which every session's queries contend for.
        std::optional<CachedStatement> snapshot;
        if (!prepared_ || prepared_->generation != core_->database->ddlGeneration) translate(&snapshot);
        auto p = prepared_;
        if (p->forUpdate) {
            snapshot.reset(); // the write transaction begins on the newest data
            core_->beginWrite(p->nowait);
        }
        bindAll(p->stmt->stmt);
        shareCounts();
        auto cursor =
            std::make_unique<CursorImpl>(core_, p, counter_, *runNow_, runNow_, trace_.fetchTrace());
        cursor->start();
        snapshot.reset();
        // expression columns of unknown type take the type of the first value
        sqlite3_stmt* st = p->stmt->stmt;
        if (sqlite3_stmt_busy(st)) {
            for (size_t i = 0; i < p->columns.size(); ++i) {
                if (p->hints[i] != TypeHint::Unknown) continue;
                std::string name = p->columns[i].name;
                switch (sqlite3_column_type(st, int(i))) {
                case SQLITE_INTEGER:
                case SQLITE_FLOAT:
                    p->columns[i] = describeDeclType("NUMBER");
                    break;
                case SQLITE_TEXT: {
                    std::string v(reinterpret_cast<const char*>(sqlite3_column_text(st, int(i))));
                    DateParts dp;
                    bool daySecond = false;
                    int64_t amount = 0;
                    if (looksLikeDate(v) && parseDateText(v, dp))
                        p->columns[i] = describeDeclType(dp.timestamp ? "TIMESTAMP(6)" : "DATE");
                    else if ((v[0] == '+' || v[0] == '-') && intervalText(v, daySecond, amount))
                        p->columns[i] =
                            describeDeclType(daySecond ? "DAY_TO_SECOND(9,9)" : "YEAR_TO_MONTH(9)");
                    break;
                }
                case SQLITE_BLOB:
                    p->columns[i] = describeDeclType("RAW(2000)");
                    break;
                default:
                    break;
                }
                p->columns[i].name = name;
            }
        }
        return cursor;
    }

    // INSERT ALL|FIRST [WHEN condition THEN] INTO table [(columns)] [VALUES (values)] ... [ELSE INTO ...]
    // subquery: each INTO clause becomes an INSERT ... SELECT over the subquery, its rows those its
    // condition takes (with FIRST, those no earlier condition took), all inside one savepoint.
    void runMultiTableInsert()
    {
        const std::vector<Token>& t = tokens_;
        const size_t end = endIndex(t);
        const bool first = t[1].is("FIRST");
        auto text = [&](size_t b, size_t e) { return sql_.substr(t[b].pos, t[e].pos - t[b].pos); };
        auto skip = [&](size_t k) { // past a parenthesized group
            for (int depth = 0; k < end; ++k) {
                if (t[k].is("(")) ++depth;
                if (t[k].is(")") && --depth == 0) return k + 1;
            }
            return k;
        };
        struct Into {
            std::string target, values, condition;
        };
        std::vector<Into> intos;
        std::string condition;            // the current WHEN's condition ("ELSE" after ELSE)
        std::vector<std::string> earlier; // the conditions of the WHENs before it
        auto noneOf = [&](size_t count) { // none of the first count conditions holds
            std::string out;
            for (size_t n = 0; n < count; ++n)
                out += (out.empty() ? "" : " AND ") + std::string("CASE WHEN ") + earlier[n] +
                       " THEN 1 ELSE 0 END = 0";
            return out;
        };
        bool conditional = false;
        size_t k = 2, query = end;
        while (k < end) {
            if (t[k].is("WHEN")) {
                conditional = true;
                size_t then = k + 1;
                while (then < end && !t[then].is("THEN"))
                    then = t[then].is("(") ? skip(then) : then + 1;
                if (then >= end)
                    throw OraError(905, "ORA-00905: missing keyword", charOffset(sql_, t[k].pos));
                if (!condition.empty()) earlier.push_back(condition);
                condition = text(k + 1, then);
                k = then + 1;
                continue;
            }
            if (t[k].is("ELSE")) {
                if (!condition.empty()) earlier.push_back(condition);
                condition = "ELSE";
                ++k;
                continue;
            }
            if (t[k].is("INTO")) {
                size_t b = k + 1, e = b;
                while (e < end && !t[e].is("VALUES") && !t[e].is("INTO") && !t[e].is("WHEN") &&
                       !t[e].is("ELSE") && !t[e].is("SELECT") && !t[e].is("WITH"))
                    e = t[e].is("(") ? skip(e) : e + 1;
                Into into;
                into.target = text(b, e);
                if (e < end && t[e].is("VALUES")) {
                    const size_t close = skip(e + 1);
                    into.values = text(e + 2, close - 1);
                    e = close;
                }
                std::string where;
                if (conditional && condition == "ELSE") {
                    where = earlier.empty() ? "1 = 1" : noneOf(earlier.size());
                } else if (conditional) {
                    const std::string before = first ? noneOf(earlier.size()) : std::string();
                    where = (before.empty() ? std::string() : before + " AND ") + "(" + condition + ")";
                }
                into.condition = where;
                intos.push_back(std::move(into));
                k = e;
                continue;
            }
            if (t[k].is("SELECT") || t[k].is("WITH") || t[k].is("(")) {
                query = k;
                break;
            }
            throw OraError(925, "ORA-00925: missing INTO keyword", charOffset(sql_, t[k].pos));
        }
        if (intos.empty() || query >= end)
            throw OraError(intos.empty() ? 925 : 928,
                           intos.empty() ? "ORA-00925: missing INTO keyword"
                                         : "ORA-00928: missing SELECT keyword",
                           charOffset(sql_, t[std::min(k, end)].pos));
        const std::string subquery = text(query, end);
        core_->beginWrite();
        core_->exec("SAVEPOINT zv_multi_insert");
        uint64_t total = 0;
        try {
            for (const Into& into : intos) {
                const std::string statement =
                    "INSERT INTO " + into.target + " SELECT " +
                    (into.values.empty() ? std::string("*") : into.values) + " FROM (" + subquery + ")" +
                    (into.condition.empty() ? std::string() : " WHERE " + into.condition);
                auto st = prepareOn(*core_, statement);
                for (const std::string& name : st->bindNames())
                    for (size_t n = 0; n < bindNames_.size() && n < values_.size(); ++n)
                        if (bindNames_[n] == name) st->bind(name, values_[n]);
                st->execute();
                total += st->rowCount();
            }
        } catch (...) {
            sqlite3_exec(core_->db, "ROLLBACK TO zv_multi_insert; RELEASE zv_multi_insert", nullptr, nullptr,
                         nullptr);
            throw;
        }
        core_->exec("RELEASE zv_multi_insert");
        rows_ = total;
    }

    unsigned dataVersion() const
    {
        unsigned version = 0;
        sqlite3_file_control(core_->db, "main", SQLITE_FCNTL_DATA_VERSION, &version);
        return version;
    }

    // The statement's shape when its translation may be shared: an INSERT the session sent
    // itself (not one of stored code or a trigger, whose rights and mutating tables differ).
    const StatementShape* sharedShape() { return core_->running != 1 || core_->batch ? nullptr : shape(); }

    const StatementShape* shape()
    {
        if (kind_ != Kind::Insert) return nullptr;
        if (!shape_) {
            shape_.emplace(std::move(spareShape));
            if (!insertShape(sql_, tokens_, *shape_)) shape_->key.clear();
        }
        return shape_->key.empty() ? nullptr : &*shape_;
    }

    bool shapesCurrent(unsigned version) const
    {
        const SessionCore::ShapeCache& cache = core_->shapeCache;
        return version == cache.dataVersion && cache.generation == core_->database->ddlGeneration &&
               cache.user == core_->user && cache.schema == core_->schema && cache.isDba == core_->isDba;
    }

    // Takes the translation an earlier statement of the same shape made, when the session has
    // one that is still valid (checked in the write transaction the statement runs in, which
    // shows every other connection's changes).
    bool reuseShape()
    {
        const StatementShape* shape = sharedShape();
        if (!shape) return false;
        SessionCore::ShapeCache& cache = core_->shapeCache;
        auto it = cache.entries.find(shape->key);
        if (it == cache.entries.end()) return false;
        syncTemporaryTables(*core_);
        core_->beginWrite();
        if (!shapesCurrent(dataVersion())) {
            cache.entries.clear();
            return false;
        }
        prepared_ = it->second;
        lifted_ = true;
        translatedAt_.reset();
        return true;
    }

    // Translates the statement; one with a shape is translated with its literals as
    // parameters, and the translation kept for the next statements of that shape. Any failure
    // of that form is left to the plain translation, which reports it as the text stands.
    void translateShape()
    {
        const StatementShape* shape = sharedShape();
        if (!shape) return translate();
        std::vector<Token> tokens = tokens_;
        std::vector<std::string> names = bindNames_;
        liftLiterals(*shape, tokens_, bindNames_);
        try {
            translate();
        } catch (...) {
            tokens_.swap(tokens);
            bindNames_.swap(names);
            return translate();
        }
        tokens_.swap(tokens);
        bindNames_.swap(names);
        if (prepared_->triggered || !prepared_->stmt)
            return translate(); // triggers run the statement as written
        lifted_ = true;
        const std::optional<unsigned> at = translatedAt_;
        core_->beginWrite();
        const unsigned version = dataVersion();
        if (!at || *at != version || prepared_->generation != core_->database->ddlGeneration) return;
        SessionCore::ShapeCache& cache = core_->shapeCache;
        if (!shapesCurrent(version) || cache.entries.size() >= SessionCore::ShapeCache::size) {
            cache.entries.clear();
            cache.dataVersion = version;
            cache.generation = prepared_->generation;
            cache.user = core_->user;
            cache.schema = core_->schema;
            cache.isDba = core_->isDba;
        }
        cache.entries.emplace(shape->key, prepared_);
    }

    void runDml()
    {
        if (!prepared_ || prepared_->generation != core_->database->ddlGeneration)
            if (!reuseShape()) translateShape();
        auto p = prepared_;
        core_->beginWrite();
        sessionChangesTable(*core_, p->target.phys);
        if (p->triggered && !triggersSuppressed()) {
            returned_.clear();
            const DmlEvent event = kind_ == Kind::Insert   ? DmlEvent::Insert
                                   : kind_ == Kind::Update ? DmlEvent::Update
                                                           : DmlEvent::Delete;
            std::string rowid = lastRowid();
            if (auto n = runTriggeredDml(*core_, event, sql_, tokens_, bindNames_, values_, p->target,
                                         p->triggers, rowid, returned_)) {
                rows_ = *n;
                if (!rowid.empty() || !array_) {
                    rowid_.reset();
                    lastRowid_ = rowid;
                }
                return;
            }
        }
        if (!p->stmt) throw OraError(1732, "ORA-01732: data manipulation operation not legal on this view");
        sqlite3_stmt* st = p->stmt->stmt;
        bindAll(st, true);
        RowidWatch watch(core_->db, p->target.phys);
        // RETURNING gives a row for each row written
        returned_.clear();
        int rc = stepStatement(st, true);
        while (rc == SQLITE_ROW && !p->returningInto.empty()) {
            std::vector<Value> row;
            for (int c = 0; c < sqlite3_column_count(st); ++c)
                row.push_back(columnValue(st, c));
            returned_.push_back(std::move(row));
            rc = sqlite3_step(st);
        }
        watch.stop();
        if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
            std::string msg = sqlite3_errmsg(core_->db);
            sqlite3_reset(st);
            if ((type_ == 2 || type_ == 4) &&
                msg.find("FOREIGN KEY constraint failed") != std::string::npos) {
                if (std::string key = violatedForeignKey(*core_, st, p->target); !key.empty())
                    throw OraError(2291, "ORA-02291: integrity constraint (" + key +
                                             ") violated - parent key not found");
            }
            throw mapSqliteError(*core_, rc, msg, &tokens_, &sql_, type_, &p->target);
        }
        rows_ = uint64_t(sqlite3_changes64(core_->db));
        // (its text is made when asked for: an array execute asks once, for its last row)
        if (watch.seen && rows_ > 0) {
            rowid_ = watch.rowid;
            lastRowid_.clear();
        } else if (!array_) {
            rowid_.reset();
            lastRowid_.clear();
        }
        sqlite3_reset(st);
    }

    // The statement of p that writes `rows` rows at once, made the first time it is asked for;
    // nullptr when p has no such form or SQLite refuses it (too many parameters).
    sqlite3_stmt* rowsStatement(Prepared& p, int rows)
    {
        for (const auto& [count, made] : p.rowsStmts)
            if (count == rows) return made->stmt;
        if (p.rowsForm < 0) return nullptr;
        const int params = sqlite3_bind_parameter_count(p.stmt->stmt);
        if (p.rowsForm == 0) {
            p.rowsForm = -1;
            if (params != int(values_.size() + liftedValues().size())) return nullptr;
            // A key of the table that its own rows refer to is checked row by row: a group, checked
            // as one statement, would let a row refer to one that comes after it.
            if (p.target.type != "TABLE" ||
                !queryRows(*core_,
                           "SELECT 1 FROM \"SYS.CON$\" C, \"SYS.CON$\" K WHERE C.OWNER=?1 AND "
                           "C.TABLE_NAME=?2 AND C.CONSTRAINT_TYPE='R' AND K.OWNER=C.R_OWNER AND "
                           "K.CONSTRAINT_NAME=C.R_CONSTRAINT_NAME AND K.OWNER=?1 AND K.TABLE_NAME=?2",
                           {Value::text(p.target.owner), Value::text(p.target.name)})
                     .empty())
                return nullptr;
            p.rowsForm = 1;
        }
        const std::string text = multiRowInsertText(p.sqliteSql, params, rows);
        if (text.empty()) {
            p.rowsForm = -1;
            return nullptr;
        }
        sqlite3_stmt* st = nullptr;
        if (prepareStatement(core_->db, text, 0, &st) != SQLITE_OK) {
            sqlite3_finalize(st);
            p.rowsForm = -1;
            return nullptr;
        }
        if (p.rowsStmts.size() >= 10) p.rowsStmts.erase(p.rowsStmts.begin());
        p.rowsStmts.emplace_back(rows, std::make_shared<SqliteStmt>(st));
        return st;
    }

    void runRollback()
    {
        // ROLLBACK [WORK] [TO [SAVEPOINT] name]
        size_t i = 1;
        if (tokens_[i].is("WORK")) ++i;
        if (tokens_[i].is("TO")) {
            ++i;
            if (tokens_[i].is("SAVEPOINT")) ++i;
            if (!tokens_[i].isName()) throw OraError(900, "ORA-00900: invalid SQL statement");
            std::string name = tokens_[i].text;
            int rc = core_->inTransaction()
                         ? sqlite3_exec(core_->db, ("ROLLBACK TO " + quoteIdent(name)).c_str(), nullptr,
                                        nullptr, nullptr)
                         : SQLITE_ERROR;
            if (rc != SQLITE_OK)
                throw OraError(1086, "ORA-01086: savepoint '" + name +
                                         "' never established in this session or is invalid");
            return;
        }
        core_->rollback();
    }

    std::shared_ptr<SessionCore> core_;
    std::string sql_;
    // The text as the SQL area and the session views show it (passwords hidden) and its
    // hash, made once: an array DML runs the statement once a row. Only a text that names
    // a password is copied.
    std::optional<std::string> hidden_;
    const std::string& shown() const { return hidden_ ? *hidden_ : sql_; }
    uint64_t shownHash_ = 0;
    std::vector<Token> tokens_;
    std::vector<std::string> bindNames_;
    std::vector<Value> values_;
    Kind kind_ = Kind::Command;
    uint16_t type_ = 0;
    std::shared_ptr<Prepared> prepared_;
    std::optional<StatementShape> shape_; // an INSERT's shape, once asked for (empty key: none)
    bool lifted_ = false; // the translation in prepared_ takes the literals of shape_ as parameters
    std::optional<unsigned> translatedAt_; // the file's data version the last translation read
    uint64_t rows_ = 0;
    std::vector<std::vector<Value>> returned_;
    std::string lastRowid_;
    std::optional<int64_t> rowid_; // the last row written as a number, in place of lastRowid_
    // the array execute under way: its rows so far
    struct ArrayCall {
        uint64_t rows = 0;
        bool firstRow = true;
    };
    std::optional<ArrayCall> array_;
    std::vector<std::vector<Value>> chunk_; // the values of each row that executeRows binds at once
    // the texts of the row executeRows fills that are bound where the client keeps them
    std::vector<const char*> inPlace_;
    bool filling_ = false;
    // The rows a query's cursor has fetched and the number of the statement's run, which its
    // cursors share: kept in the statement until it opens its first cursor (a DML statement
    // never does), in storage of their own from then on.
    std::shared_ptr<uint64_t> counter_;
    std::shared_ptr<uint64_t> runNow_;
    uint64_t ownCounter_ = 0;
    uint64_t ownRunNow_ = 0;
    uint64_t& counter() { return counter_ ? *counter_ : ownCounter_; }
    uint64_t& runNow() { return runNow_ ? *runNow_ : ownRunNow_; }
    void shareCounts()
    {
        if (counter_) return;
        counter_ = std::make_shared<uint64_t>(ownCounter_);
        runNow_ = std::make_shared<uint64_t>(ownRunNow_);
    }
    StatementTrace trace_{*core_}; // last: its parse measure begins after the other members
};

// ---------------------------------------------------------------- Session

class SessionImpl : public Session {
public:
    explicit SessionImpl(std::shared_ptr<SessionCore> core) : core_(std::move(core)) {}
    ~SessionImpl() override
    {
        std::lock_guard<std::recursive_mutex> lock(core_->mutex);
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
        std::lock_guard<std::recursive_mutex> lock(core_->mutex);
        return std::make_unique<StatementImpl>(core_, sql);
    }
    void commit() override
    {
        auto lock = beginCall();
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
        if (quoted.size() < 2 || quoted.front() != '"') {
            quoted = upperAscii(quoted);
            std::string q = "\"";
            for (char c : quoted)
                q += c == '"' ? std::string("\"\"") : std::string(1, c);
            quoted = q + "\"";
        }
        auto lock = beginCall();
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
        cur.resize(isClob ? utf8Advance(cur, 0, newLength) : std::min<size_t>(cur.size(), size_t(newLength)));
        lobStoreCore(*core_, ref, cur, isClob);
    }

private:
    // Serializes the call; a break that came while nothing ran does not cancel it.
    std::unique_lock<std::recursive_mutex> beginCall()
    {
        std::unique_lock<std::recursive_mutex> lock(core_->mutex);
        if (core_->killed) {
            try {
                core_->rollback();
            } catch (const OraError&) {
            }
            throwKilled(*core_);
        }
        if (core_->running == 0) core_->interrupted = false;
        return lock;
    }

    std::shared_ptr<SessionCore> core_;
};

} // namespace

std::unique_ptr<Statement> prepareOn(SessionCore& s, const std::string& sql)
{
    return std::make_unique<StatementImpl>(s.shared_from_this(), sql);
}

std::string translatedSql(SessionCore& s, const std::string& sql)
{
    StatementImpl st(s.shared_from_this(), sql);
    return st.sqliteText();
}

bool parseOnly(SessionCore& s, const std::string& sql)
{
    StatementImpl st(s.shared_from_this(), sql);
    st.check();
    return st.definesObjects();
}

uint64_t runOn(SessionCore& s, const std::string& sql, const std::vector<Value>& binds)
{
    auto st = prepareOn(s, sql);
    for (size_t k = 0; k < binds.size(); ++k)
        st->bind(int(k + 1), binds[k]);
    auto cursor = st->execute();
    if (cursor) {
        std::vector<Value> row;
        while (cursor->next(row)) {
        }
    }
    return st->rowCount();
}

// ---------------------------------------------------------------- Database

DatabaseImpl::DatabaseImpl(std::string f, int m) : file(std::move(f)), major(m) {}
DatabaseImpl::~DatabaseImpl()
{
    closeSequenceStore();
}

std::string DatabaseImpl::versionDotted() const
{
    switch (major) {
    case 8:
        return "8.1.7.0.0";
    case 9:
        return "9.2.0.1.0";
    case 11:
        return "11.2.0.1.0";
    default:
        return "10.2.0.1.0";
    }
}

std::string DatabaseImpl::versionText() const
{
    if (major == 8) return "Oracle8i Enterprise Edition Release " + versionDotted() + " - Production";
    if (major == 9) return "Oracle9i Enterprise Edition Release " + versionDotted() + " - Production";
    return "Oracle Database " + std::to_string(major) + "g Enterprise Edition Release " + versionDotted() +
           " - Production";
}

uint32_t DatabaseImpl::versionNumber() const
{
    int mi = major == 8 ? 1 : major == 9 ? 2 : major == 11 ? 2 : 2;
    int up = major == 8 ? 7 : 0;
    return uint32_t(major) << 24 | uint32_t(mi) << 20 | uint32_t(up) << 12 | uint32_t(1) << 8;
}

sqlite3* DatabaseImpl::openConnection(SessionCore* core)
{
    sqlite3* db = nullptr;
    // the file exists by now (DatabaseImpl::initialize creates it): never create one here
    std::string name = file;
    int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_FULLMUTEX;
    if (immutable) {
        // in a folder nobody may write, no log or lock file can be made: the file is read as it is
        name = "file:";
        for (unsigned char c : file)
            if (c == '%' || c == '?' || c == '#' || c < 0x20) {
                char hex[4];
                std::snprintf(hex, sizeof hex, "%%%02X", c);
                name += hex;
            } else
                name += char(c);
        name += "?immutable=1";
        flags |= SQLITE_OPEN_URI;
    }
    int rc = sqlite3_open_v2(name.c_str(), &db, flags, logWritingVfs());
    if (rc != SQLITE_OK) {
        std::string msg = db ? sqlite3_errmsg(db) : "cannot open";
        sqlite3_close_v2(db);
        throw OraError(12541, "ORA-12541: TNS:no listener (" + file + ": " + msg + ")");
    }
    waitForLocks(db, core);
    // double-quoted names are names, never string literals
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    // nothing of SQLite's own beyond SQL reaches a client: no extensions loaded, no tokenizer
    // pointers taken from SQL
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_FTS3_TOKENIZER, 0, nullptr);
    if (!readOnly) sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    // The log is copied into the file (a checkpoint: two syncs, and a write of every page changed
    // since the last one) once it holds 4,000 pages rather than SQLite's 1,000: the catalog
    // pages that each DDL statement changes are copied once for four times as many statements.
    sqlite3_exec(db,
                 "PRAGMA synchronous=NORMAL; PRAGMA wal_autocheckpoint=4000; PRAGMA foreign_keys=ON; "
                 "PRAGMA case_sensitive_like=ON; PRAGMA legacy_alter_table=ON;",
                 nullptr, nullptr, nullptr);
    // Past those 4,000 pages SQLite's own hook tries a checkpoint after every commit, each try
    // a sync of the log; while other processes' transactions keep the log from starting over
    // (their reads of it), that is a sync for nearly every commit. A session's connection tries
    // again only after each further 1,000 pages.
    if (core && !readOnly)
        sqlite3_wal_hook(
            db,
            [](void* p, sqlite3* db, const char* name, int pages) -> int {
                int& tried = static_cast<SessionCore*>(p)->checkpointTriedAt;
                if (pages < tried) tried = 0; // the log started over
                if (pages >= 4000 && (tried == 0 || pages >= tried + 1000)) {
                    tried = pages;
                    sqlite3_wal_checkpoint_v2(db, name, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
                }
                return SQLITE_OK;
            },
            core);
    // a break (or a kill) stops the statement that runs when it comes, and only that one:
    // sqlite3_interrupt would stay in force while any other cursor of the session is open
    if (core)
        sqlite3_progress_handler(
            db, 1000,
            [](void* p) {
                auto* c = static_cast<SessionCore*>(p);
                return c->interrupted.load() || c->killed.load() ? 1 : 0;
            },
            core);
    registerFunctions(db, core);
    registerMemoryTables(db, this);
    registerAdminTables(db, this);
    registerInstanceFunctions(db, core);
    registerSessionTables(db, this);
    registerSequenceFunctions(db, this);
    auto self = this;
    sqlite3_create_function_v2(
        db, "zv_version", 0, SQLITE_UTF8, self,
        [](sqlite3_context* c, int, sqlite3_value**) {
            auto* d = static_cast<DatabaseImpl*>(sqlite3_user_data(c));
            std::string v = d->versionDotted();
            sqlite3_result_text(c, v.c_str(), -1, SQLITE_TRANSIENT);
        },
        nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(
        db, "zv_version_major", 0, SQLITE_UTF8, self,
        [](sqlite3_context* c, int, sqlite3_value**) {
            sqlite3_result_int(c, static_cast<DatabaseImpl*>(sqlite3_user_data(c))->major);
        },
        nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(
        db, "zv_banner", 0, SQLITE_UTF8, self,
        [](sqlite3_context* c, int, sqlite3_value**) {
            std::string v = static_cast<DatabaseImpl*>(sqlite3_user_data(c))->versionText();
            sqlite3_result_text(c, v.c_str(), -1, SQLITE_TRANSIENT);
        },
        nullptr, nullptr, nullptr);
    // the space a table or index takes, in whole extents of 64 KB
    sqlite3_create_function_v2(
        db, "zv_segment_bytes", 1, SQLITE_UTF8, db,
        [](sqlite3_context* c, int, sqlite3_value** argv) {
            auto* conn = static_cast<sqlite3*>(sqlite3_user_data(c));
            sqlite3_stmt* st = nullptr;
            int64_t bytes = 0;
            if (sqlite3_prepare_v2(conn, "SELECT SUM(pgsize) FROM dbstat WHERE name = ?1", -1, &st,
                                   nullptr) == SQLITE_OK) {
                sqlite3_bind_value(st, 1, argv[0]);
                if (sqlite3_step(st) == SQLITE_ROW) bytes = sqlite3_column_int64(st, 0);
            }
            sqlite3_finalize(st);
            const int64_t extent = 65536;
            sqlite3_result_int64(c, std::max<int64_t>(extent, (bytes + extent - 1) / extent * extent));
        },
        nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(
        db, "zv_nls", 2, SQLITE_UTF8, core,
        [](sqlite3_context* c, int, sqlite3_value** argv) {
            auto* s = static_cast<SessionCore*>(sqlite3_user_data(c));
            std::string p = reinterpret_cast<const char*>(
                sqlite3_value_text(argv[0]) ? sqlite3_value_text(argv[0]) : (const unsigned char*)"");
            std::string v;
            if (p == "NLS_DATE_FORMAT")
                v = s->nlsDateFormat;
            else if (p == "NLS_TIMESTAMP_FORMAT")
                v = s->nlsTimestampFormat;
            else if (auto it = s->nlsOther.find(p); it != s->nlsOther.end())
                v = it->second;
            else {
                sqlite3_result_value(c, argv[1]);
                return;
            }
            sqlite3_result_text(c, v.c_str(), -1, SQLITE_TRANSIENT);
        },
        nullptr, nullptr, nullptr);
    return db;
}

void DatabaseImpl::recordSql(SessionCore& s, const std::string& text, uint64_t h, int commandType,
                             uint64_t rows)
{
    int64_t hash = int64_t(h & 0xffffffffu);
    const std::string& user = s.user;
    const int sid = s.sid;
    std::lock_guard<std::mutex> lock(s.sqlPendingMutex);
    auto& pending = s.sqlPending;
    auto it = pending.find(hash);
    if (it == pending.end()) {
        // a session running many different statements hands them on now and then
        if (pending.size() >= 64) mergeSqlArea(pending);
        SqlAreaEntry e;
        e.hash = hash;
        e.sqlId = sqlIdOfHash(h);
        e.text = text;
        e.commandType = commandType;
        e.firstLoad = nowText();
        e.firstLoad[10] = '/';
        e.user = user;
        e.sid = sid;
        it = pending.emplace(hash, std::move(e)).first;
    }
    ++it->second.executions;
    it->second.rows += int64_t(rows);
    it->second.sids.insert(sid);
}

void DatabaseImpl::mergeSqlArea(std::map<int64_t, SqlAreaEntry>& pending)
{
    std::lock_guard<std::mutex> lock(sqlAreaMutex);
    for (auto next = pending.begin(); next != pending.end();) {
        const auto at = next++;
        auto& [hash, e] = *at;
        auto it = sqlArea.find(hash);
        if (it == sqlArea.end()) {
            if (sqlArea.size() >= 500) sqlArea.erase(sqlArea.begin());
            sqlArea.insert(pending.extract(at)); // the entry moves over as it is
            continue;
        }
        it->second.executions += e.executions;
        it->second.rows += e.rows;
        it->second.sids.insert(e.sids.begin(), e.sids.end());
    }
    pending.clear();
}

void DatabaseImpl::flushSqlArea()
{
    std::vector<std::shared_ptr<SessionCore>> live;
    {
        std::lock_guard<std::mutex> lock(sessionsMutex);
        for (auto& [sid, info] : sessions)
            if (auto core = info.core.lock()) live.push_back(std::move(core));
    }
    for (auto& core : live) {
        std::lock_guard<std::mutex> lock(core->sqlPendingMutex);
        mergeSqlArea(core->sqlPending);
    }
}

std::vector<SqlAreaEntry> DatabaseImpl::sqlAreaList()
{
    flushSqlArea();
    std::vector<SessionInfo> others;
    {
        std::lock_guard<std::mutex> lock(sessionsMutex);
        if (registry) registry->appendOthers(others);
    }
    std::lock_guard<std::mutex> lock(sqlAreaMutex);
    std::vector<SqlAreaEntry> out;
    for (auto& [h, e] : sqlArea)
        out.push_back(e);
    mergeRemoteStatements(out, others);
    return out;
}

std::vector<SessionInfo> DatabaseImpl::sessionList()
{
    std::lock_guard<std::mutex> lock(sessionsMutex);
    std::vector<SessionInfo> out;
    for (auto& [sid, info] : sessions) {
        out.push_back(info);
        // a session is active while it runs a call
        if (auto core = info.core.lock(); core && core->running > 0 && info.status == "INACTIVE")
            out.back().status = "ACTIVE";
    }
    if (registry) registry->appendOthers(out);
    return out;
}

namespace {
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
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"') return name.substr(1, name.size() - 2);
    return upperAscii(name);
}
} // namespace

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
    if ((readOnly ? rows[0].str(1) : logonPassed(*core, user, rows[0].str(1))).find("LOCKED") !=
        std::string::npos)
        throw OraError(28000, "ORA-28000: the account is locked");
    core->beginWrite();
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
    if (!verifyPassword(password, rows[0].str(0))) {
        if (!readOnly) countFailedLogon(*core, user);
        throw OraError(1017, "ORA-01017: invalid username/password; logon denied");
    }
    // a timed lock may have ended, and the failures before this logon are forgotten
    std::string status = readOnly ? rows[0].str(1) : logonPassed(*core, user, rows[0].str(1));
    if (status.find("LOCKED") != std::string::npos) throw OraError(28000, "ORA-28000: the account is locked");
    if (status.find("EXPIRED") != std::string::npos)
        throw OraError(28001, "ORA-28001: the password has expired");
    auto dba = queryRows(
        *core,
        "SELECT 1 FROM \"SYS.ROLEPRIV$\" WHERE GRANTEE=?1 AND GRANTED_ROLE='DBA' UNION ALL SELECT 1 "
        "FROM \"SYS.SYSPRIV$\" WHERE GRANTEE=?1 AND PRIVILEGE='SYSDBA'",
        {Value::text(user)});
    core->isDba = !dba.empty() || user == "SYS";
    core->user = user;
    core->schema = user;
    // a logon takes CREATE SESSION, granted to the user or a role of his (CONNECT)
    if (!hasSystemPrivilege(*core, "CREATE SESSION"))
        throw OraError(1045, "ORA-01045: user " + user + " lacks CREATE SESSION privilege; logon denied");
    if (mode & 0x2) { // SYSDBA
        if (!core->isDba) throw OraError(1031, "ORA-01031: insufficient privileges");
        core->user = core->schema = "SYS";
    } else if (mode & 0x4) { // SYSOPER
        if (!core->isDba) throw OraError(1031, "ORA-01031: insufficient privileges");
        core->user = core->schema = "PUBLIC";
    }
    const char* os = std::getenv("USER");
    {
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
            core->serial = (core->sid * 37) % 9973 + 1;
        } else if (!registry->enter(*core, info))
            throw OraError(18, "ORA-00018: maximum number of sessions exceeded");
        info.sid = core->sid;
        info.serial = core->serial;
        sessions[core->sid] = info;
    }
    countCall(CallStat::Logons);
    return std::make_unique<SessionImpl>(core);
}

} // namespace zelvar::embedded
