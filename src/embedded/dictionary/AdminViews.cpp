// The administration views, kept consistent with what the server actually holds:
// segments and extents read from the pages of the database file, the USERS data files
// of the file's real size with free space = size - extents, the SQL area and the open
// cursors of each session with RAW addresses and the text in parts of at most 64 bytes, system
// statistics that count the calls the server answers, and a log switch history at
// irregular hours over more than 30 days.

#include "embedded/EngineInternal.h"
#include "embedded/dictionary/InstanceAdmin.h"
#include "embedded/dictionary/IndexUsage.h"
#include "embedded/plsql/LibraryCache.h"
#include "embedded/dictionary/Partitions.h"
#include "embedded/dictionary/RollbackSegments.h"
#include "embedded/dictionary/SecurityAdmin.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <optional>
#include <regex>

namespace zelvar::embedded {

namespace {

// The parameters that take effect at the next start only (V$PARAMETER.ISSYS_MODIFIABLE FALSE).
const char* const staticParameterNames =
    "('db_block_size', 'db_name', 'instance_name', 'sga_max_size', 'processes', 'sessions', 'compatible', "
    "'nls_language', 'nls_territory', 'undo_management', 'remote_login_passwordfile')";

// --- tables kept in memory, with one key column answered by the table itself -----------

// rows(key): every row, or (key set) the rows whose key column equals *key.
struct KeyedSource {
    std::string schema;
    int keyColumn = -1;
    bool rawKey = false; // the key is a RAW value: a text compared with it is read as hex
    std::function<std::vector<std::vector<Value>>(const std::string* key)> rows;
};

struct KeyedTable : sqlite3_vtab {
    KeyedSource* source = nullptr;
};

struct KeyedCursor : sqlite3_vtab_cursor {
    std::vector<std::vector<Value>> rows;
    size_t at = 0;
};

int keyedConnect(sqlite3* db, void* aux, int, const char* const*, sqlite3_vtab** out, char**)
{
    auto* source = static_cast<KeyedSource*>(aux);
    int rc = sqlite3_declare_vtab(db, source->schema.c_str());
    if (rc != SQLITE_OK) return rc;
    auto* t = new KeyedTable();
    t->source = source;
    *out = t;
    return SQLITE_OK;
}

int keyedDisconnect(sqlite3_vtab* v)
{
    delete static_cast<KeyedTable*>(v);
    return SQLITE_OK;
}

// An equality on the key column is taken over (and not checked again by SQLite), so
// that a RAW key can be compared with the hexadecimal text a client binds.
int keyedBestIndex(sqlite3_vtab* v, sqlite3_index_info* info)
{
    const KeyedSource* source = static_cast<KeyedTable*>(v)->source;
    info->idxNum = 0;
    info->estimatedCost = 100000;
    info->estimatedRows = 1000;
    for (int i = 0; i < info->nConstraint; ++i) {
        const auto& c = info->aConstraint[i];
        if (!c.usable || c.op != SQLITE_INDEX_CONSTRAINT_EQ || c.iColumn != source->keyColumn) continue;
        info->aConstraintUsage[i].argvIndex = 1;
        info->aConstraintUsage[i].omit = 1;
        info->idxNum = 1;
        info->estimatedCost = 10;
        info->estimatedRows = 4;
        break;
    }
    return SQLITE_OK;
}

int keyedOpen(sqlite3_vtab*, sqlite3_vtab_cursor** out)
{
    *out = new KeyedCursor();
    return SQLITE_OK;
}

int keyedClose(sqlite3_vtab_cursor* c)
{
    delete static_cast<KeyedCursor*>(c);
    return SQLITE_OK;
}

// The bytes of a hexadecimal text (either case); nothing for an odd length or another
// character.
std::optional<std::string> hexBytes(const std::string& text)
{
    if (text.size() % 2) return std::nullopt;
    std::string out;
    auto nibble = [](char ch) -> int {
        if (ch >= '0' && ch <= '9') return ch - '0';
        if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
        if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
        return -1;
    };
    for (size_t i = 0; i < text.size(); i += 2) {
        int hi = nibble(text[i]), lo = nibble(text[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out += char(hi * 16 + lo);
    }
    return out;
}

int keyedFilter(sqlite3_vtab_cursor* c, int idxNum, const char*, int argc, sqlite3_value** argv)
{
    auto* cur = static_cast<KeyedCursor*>(c);
    const KeyedSource* source = static_cast<KeyedTable*>(c->pVtab)->source;
    cur->at = 0;
    cur->rows.clear();
    if (idxNum != 1 || argc < 1) {
        cur->rows = source->rows(nullptr);
        return SQLITE_OK;
    }
    sqlite3_value* arg = argv[0];
    std::optional<std::string> key;
    const int type = sqlite3_value_type(arg);
    if (type == SQLITE_BLOB) {
        key =
            std::string(static_cast<const char*>(sqlite3_value_blob(arg)), size_t(sqlite3_value_bytes(arg)));
    } else if (type != SQLITE_NULL) {
        std::string text(reinterpret_cast<const char*>(sqlite3_value_text(arg)),
                         size_t(sqlite3_value_bytes(arg)));
        key = source->rawKey ? hexBytes(text) : std::optional<std::string>(text);
    }
    if (!key) return SQLITE_OK;
    for (auto& row : source->rows(&*key)) {
        const Value& v = row[size_t(source->keyColumn)];
        if ((v.kind == Value::Text || v.kind == Value::Bytes) && v.s == *key)
            cur->rows.push_back(std::move(row));
    }
    return SQLITE_OK;
}

int keyedNext(sqlite3_vtab_cursor* c)
{
    ++static_cast<KeyedCursor*>(c)->at;
    return SQLITE_OK;
}

int keyedEof(sqlite3_vtab_cursor* c)
{
    auto* cur = static_cast<KeyedCursor*>(c);
    return cur->at >= cur->rows.size();
}

int keyedColumn(sqlite3_vtab_cursor* c, sqlite3_context* ctx, int i)
{
    auto* cur = static_cast<KeyedCursor*>(c);
    const auto& row = cur->rows[cur->at];
    if (size_t(i) >= row.size())
        sqlite3_result_null(ctx);
    else
        resultValue(ctx, row[size_t(i)]);
    return SQLITE_OK;
}

int keyedRowid(sqlite3_vtab_cursor* c, sqlite3_int64* out)
{
    *out = sqlite3_int64(static_cast<KeyedCursor*>(c)->at + 1);
    return SQLITE_OK;
}

const sqlite3_module keyedModule = {
    0,           nullptr,   keyedConnect, keyedBestIndex, keyedDisconnect, nullptr, keyedOpen, keyedClose,
    keyedFilter, keyedNext, keyedEof,     keyedColumn,    keyedRowid,      nullptr, nullptr,   nullptr,
    nullptr,     nullptr,   nullptr,      nullptr,        nullptr,         nullptr, nullptr,   nullptr};

void registerKeyed(sqlite3* db, const char* name, KeyedSource source)
{
    sqlite3_create_module_v2(db, name, &keyedModule, new KeyedSource(std::move(source)),
                             [](void* p) { delete static_cast<KeyedSource*>(p); });
}

// --- the SQL area --------------------------------------------------------------------------

// The 8-byte address of a statement in the shared pool (one per hash value).
Value sqlAddress(int64_t hash)
{
    const uint64_t a = 0x0000000700000000ull + (uint64_t(hash) << 4);
    std::string bytes(8, '\0');
    for (int i = 0; i < 8; ++i)
        bytes[size_t(i)] = char((a >> (56 - 8 * i)) & 0xFF);
    Value v;
    v.kind = Value::Bytes;
    v.s = bytes;
    return v;
}

// The text in parts of at most 64 bytes, never splitting a UTF-8 character.
std::vector<std::string> textParts(const std::string& text)
{
    std::vector<std::string> parts;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = at;
        while (end < text.size()) {
            size_t next = end + 1;
            while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80)
                ++next;
            if (next - at > 64) break;
            end = next;
        }
        parts.push_back(text.substr(at, end - at));
        at = end;
    }
    return parts;
}

std::vector<Value> areaColumns(const SqlAreaEntry& e, int sid)
{
    return {
        sqlAddress(e.hash),     Value::integer(e.hash),        Value::text(e.sqlId),
        Value::text(e.text),    Value::integer(e.commandType), Value::integer(e.executions),
        Value::integer(e.rows), Value::text(e.firstLoad),      e.user.empty() ? Value() : Value::text(e.user),
        Value::integer(sid)};
}

const char* areaSchema = "CREATE TABLE x(ADDRESS RAW(8), HASH_VALUE NUMBER, SQL_ID VARCHAR2(13), SQL_TEXT "
                         "VARCHAR2(4000), COMMAND_TYPE NUMBER, EXECUTIONS NUMBER, ROWS_PROCESSED NUMBER, "
                         "FIRST_LOAD_TIME VARCHAR2(19), PARSING_USER VARCHAR2(30), SID NUMBER)";

// --- extents from the pages of the database file -------------------------------------------

constexpr int64_t kBlockSize = 8192;
constexpr int64_t kExtentBlocks = 8;
// The USERS tablespace has a second data file once the database file outgrows the first
// (10 MB): an extent never runs from one into the other.
constexpr int64_t kFirstFileBlocks = 1280;

// The extents of the named table or index (all when name is null): the blocks that
// hold its pages, in runs of consecutive blocks cut into extents of at most 8 blocks.
std::vector<std::vector<Value>> extentRows(sqlite3* db, const std::string* name)
{
    std::vector<std::vector<Value>> out;
    int64_t pageSize = 4096;
    if (sqlite3_stmt* ps = nullptr;
        sqlite3_prepare_v2(db, "PRAGMA page_size", -1, &ps, nullptr) == SQLITE_OK) {
        if (sqlite3_step(ps) == SQLITE_ROW) pageSize = sqlite3_column_int64(ps, 0);
        sqlite3_finalize(ps);
    }
    sqlite3_stmt* st = nullptr;
    const char* sql = name ? "SELECT name, pageno FROM dbstat WHERE name = ?1 ORDER BY pageno"
                           : "SELECT name, pageno FROM dbstat ORDER BY name, pageno";
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) return out;
    if (name) sqlite3_bind_text(st, 1, name->c_str(), int(name->size()), SQLITE_TRANSIENT);
    std::string current;
    int64_t extentId = 0, start = 0, blocks = 0, last = 0;
    auto flush = [&] {
        if (blocks > 0)
            out.push_back({Value::text(current), Value::integer(extentId++), Value::integer(start),
                           Value::integer(blocks)});
        blocks = 0;
    };
    while (sqlite3_step(st) == SQLITE_ROW) {
        const char* n = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        std::string segment = n ? n : "";
        const int64_t block = (sqlite3_column_int64(st, 1) - 1) * pageSize / kBlockSize + 1;
        if (segment != current) {
            flush();
            current = segment;
            extentId = 0;
        } else if (blocks > 0 && block == last) {
            continue; // another page of the same block
        }
        if (blocks > 0 && (block != last + 1 || blocks == kExtentBlocks ||
                           (last <= kFirstFileBlocks && block > kFirstFileBlocks)))
            flush();
        if (blocks == 0) start = block;
        ++blocks;
        last = block;
    }
    flush();
    sqlite3_finalize(st);
    return out;
}

// --- statistics that count calls ------------------------------------------------------------

std::vector<std::vector<Value>> callStatRows(DatabaseImpl* database)
{
    static const std::pair<const char*, CallStat> counted[] = {
        {"logons cumulative", CallStat::Logons},         {"user commits", CallStat::Commits},
        {"user rollbacks", CallStat::Rollbacks},         {"user calls", CallStat::UserCalls},
        {"execute count", CallStat::Executes},           {"parse count (total)", CallStat::Parses},
        {"opened cursors cumulative", CallStat::Queries}};
    std::vector<std::vector<Value>> out;
    for (const auto& [name, stat] : counted)
        out.push_back({Value::text(name), Value::integer(database->callCount(stat))});
    const std::vector<SessionInfo> sessions = database->sessionList();
    out.push_back({Value::text("logons current"), Value::integer(int64_t(sessions.size()))});
    int64_t open = 0;
    for (const SqlAreaEntry& e : database->sqlAreaList())
        for (const SessionInfo& s : sessions)
            open += e.sids.count(s.sid) ? 1 : 0;
    out.push_back({Value::text("opened cursors current"), Value::integer(open)});
    return out;
}

// The first time of the switch n switches before the current log began: whole minutes,
// about every 4.8 hours with up to 3 hours of jitter, so the hours vary from day to day.
std::string switchTime(const char* n)
{
    return std::string("zv_sub(strftime('%Y-%m-%d %H:00:00', zv_sysdate()), (") + n + " * 288 + ((" + n +
           " * 7) % 11) * 17) / 1440.0)";
}

} // namespace

void registerAdminTables(sqlite3* db, DatabaseImpl* database)
{
    registerLibraryCacheTable(db, database);
    registerIndexUsageFunction(db, database);
    registerKeyed(db, "zv_sqlarea_raw", {areaSchema, 0, true, [database](const std::string*) {
                                             std::vector<std::vector<Value>> out;
                                             for (const SqlAreaEntry& e : database->sqlAreaList())
                                                 out.push_back(areaColumns(e, e.sid));
                                             return out;
                                         }});
    // a statement is open in each live session that ran it
    registerKeyed(db, "zv_open_cursors", {areaSchema, 0, true, [database](const std::string*) {
                                              std::vector<std::vector<Value>> out;
                                              const auto sessions = database->sessionList();
                                              for (const SqlAreaEntry& e : database->sqlAreaList())
                                                  for (const SessionInfo& s : sessions)
                                                      if (e.sids.count(s.sid))
                                                          out.push_back(areaColumns(e, s.sid));
                                              return out;
                                          }});
    registerKeyed(
        db, "zv_sql_text_parts",
        {"CREATE TABLE x(ADDRESS RAW(8), HASH_VALUE NUMBER, SQL_ID VARCHAR2(13), COMMAND_TYPE NUMBER, "
         "PIECE NUMBER, SQL_TEXT VARCHAR2(64))",
         0, true, [database](const std::string*) {
             std::vector<std::vector<Value>> out;
             for (const SqlAreaEntry& e : database->sqlAreaList()) {
                 int64_t number = 0;
                 for (const std::string& p : textParts(e.text))
                     out.push_back({sqlAddress(e.hash), Value::integer(e.hash), Value::text(e.sqlId),
                                    Value::integer(e.commandType), Value::integer(number++), Value::text(p)});
             }
             return out;
         }});
    registerKeyed(db, "zv_call_stats",
                  {"CREATE TABLE x(NAME VARCHAR2(64), VALUE NUMBER)", 0, false,
                   [database](const std::string*) { return callStatRows(database); }});
    registerKeyed(db, "zv_extents",
                  {"CREATE TABLE x(NAME VARCHAR2(200), EXTENT_ID NUMBER, BLOCK_ID NUMBER, BLOCKS NUMBER)", 0,
                   false, [db](const std::string* key) { return extentRows(db, key); }});
    // zv_phys_name(owner, name): the SQLite name of a table or index, which the extents are
    // listed by (a mixed-case name's lower-case letters are marked there)
    sqlite3_create_function_v2(
        db, "zv_phys_name", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
        [](sqlite3_context* c, int, sqlite3_value** argv) {
            auto text = [&](int k) {
                const auto* t = reinterpret_cast<const char*>(sqlite3_value_text(argv[k]));
                return std::string(t ? t : "");
            };
            const std::string name = physName(text(0), text(1));
            sqlite3_result_text(c, name.c_str(), int(name.size()), SQLITE_TRANSIENT);
        },
        nullptr, nullptr, nullptr);
    // zv_file_bytes(block size): the database file's size, in whole blocks
    sqlite3_create_function_v2(
        db, "zv_file_bytes", 1, SQLITE_UTF8, db,
        [](sqlite3_context* c, int, sqlite3_value** argv) {
            auto* conn = static_cast<sqlite3*>(sqlite3_user_data(c));
            int64_t bytes = 0;
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(
                    conn,
                    "SELECT (SELECT page_count FROM pragma_page_count) * (SELECT page_size FROM "
                    "pragma_page_size)",
                    -1, &st, nullptr) == SQLITE_OK &&
                sqlite3_step(st) == SQLITE_ROW)
                bytes = sqlite3_column_int64(st, 0);
            sqlite3_finalize(st);
            int64_t block = std::max<int64_t>(1, sqlite3_value_int64(argv[0]));
            sqlite3_result_int64(c, (bytes + block - 1) / block * block);
        },
        nullptr, nullptr, nullptr);
}

std::vector<std::pair<std::string, std::string>> adminViews()
{
    std::vector<std::pair<std::string, std::string>> views;
    // the tablespace a segment was made in, else its owner's default
    const std::string tablespace =
        "COALESCE((SELECT G.TABLESPACE_NAME FROM \"SYS.SEGATTR$\" G WHERE G.OWNER = O.OWNER AND G.NAME = "
        "O.NAME "
        "AND G.KIND = O.TYPE), CASE WHEN O.OWNER IN ('SYS','SYSTEM') THEN 'SYSTEM' ELSE 'USERS' END)";
    // the file of a block of the database file, and the block's number in that file; a
    // segment of another tablespace is counted in that tablespace's first file
    const std::string first = std::to_string(kFirstFileBlocks);
    auto fileIn = [&](const std::string& ts, const std::string& block) {
        return "CASE WHEN " + ts + " = 'SYSTEM' THEN 1 WHEN " + ts +
               " <> 'USERS' THEN (SELECT MIN(T.FILE_ID) FROM \"SYS.TS$\" T WHERE T.TABLESPACE_NAME = " +
               ts + ") WHEN " + block + " > " + first + " THEN 5 ELSE 4 END";
    };
    auto fileOf = [&](const std::string& block) { return fileIn(tablespace, block); };
    auto blockIn = [&](const std::string& owner, const std::string& block) {
        return "CASE WHEN " + owner + " NOT IN ('SYS','SYSTEM') AND " + block + " > " + first + " THEN " + block +
               " - " + first + " ELSE " + block + " END";
    };
    auto blockOf = [&](const std::string& block) { return blockIn("O.OWNER", block); };
    // a rollback segment's size and extents as V$ROLLSTAT counts them (after a shrink too):
    // its extents but the last take INITIAL_EXTENT, the last the rest
    const std::string rollbackSegs =
        "FROM \"SYS.DBA_ROLLBACK_SEGS\" R JOIN (" + rollbackSegmentSizes() + ") Z ON Z.SEGMENT_NAME = R.SEGMENT_NAME";
    const std::string objectExtents =
        "FROM \"SYS.OBJ$\" O JOIN zv_extents E ON E.NAME = zv_phys_name(O.OWNER, O.NAME) "
        "WHERE O.TYPE IN ('TABLE','INDEX') AND O.TEMPORARY = 'N' AND " + notPartitioned("O");
    // a partition's segment: the pages of its rows (Partitions.cpp)
    const std::string partitionExtents = "FROM (" + partitionExtentRows() + ") X";
    // a segment holds at least its initial extent, as its STORAGE clause (or the default) gave it
    const std::string initial =
        "COALESCE((SELECT G.INITIAL_EXTENT FROM \"SYS.SEGATTR$\" G WHERE G.OWNER = O.OWNER AND G.NAME = "
        "O.NAME AND G.KIND = O.TYPE), 65536)";
    const std::string next =
        "COALESCE((SELECT G.NEXT_EXTENT FROM \"SYS.SEGATTR$\" G WHERE G.OWNER = O.OWNER AND G.NAME = "
        "O.NAME AND G.KIND = O.TYPE), 65536)";
    const std::string segmentBytes = "MAX(SUM(E.BLOCKS) * 8192, (" + initial + " + 8191) / 8192 * 8192)";
    // the last extent of a segment smaller than its initial extent takes the blocks it lacks
    const std::string extentBlocks =
        "E.BLOCKS + CASE WHEN E.EXTENT_ID = MAX(E.EXTENT_ID) OVER (PARTITION BY E.NAME) THEN MAX(0, (" +
        initial + " + 8191) / 8192 - SUM(E.BLOCKS) OVER (PARTITION BY E.NAME)) ELSE 0 END";
    const std::string segments =
        "SELECT O.OWNER AS OWNER, O.NAME AS SEGMENT_NAME, NULL AS PARTITION_NAME, O.TYPE AS SEGMENT_TYPE, " +
        tablespace + " AS TABLESPACE_NAME, " + fileOf("MIN(E.BLOCK_ID)") + " AS HEADER_FILE, " +
        blockOf("MIN(E.BLOCK_ID)") + " AS HEADER_BLOCK, " + segmentBytes + " AS BYTES, " + segmentBytes +
        " / 8192 AS BLOCKS, COUNT(*) AS EXTENTS, " + initial + " AS INITIAL_EXTENT, " + next +
        " AS NEXT_EXTENT, 1 AS MIN_EXTENTS, "
        "2147483645 AS MAX_EXTENTS, NULL AS PCT_INCREASE, 1 AS FREELISTS, 1 AS FREELIST_GROUPS, " +
        fileOf("MIN(E.BLOCK_ID)") + " AS RELATIVE_FNO, 'DEFAULT' AS BUFFER_POOL " + objectExtents +
        " GROUP BY O.\"OBJ#\" UNION ALL SELECT X.OWNER, X.TABLE_NAME, X.PARTITION_NAME, 'TABLE PARTITION', "
        "X.TABLESPACE_NAME, " +
        fileIn("X.TABLESPACE_NAME", "MIN(X.BLOCK_ID)") + ", " + blockIn("X.OWNER", "MIN(X.BLOCK_ID)") +
        ", SUM(X.BLOCKS) * 8192, SUM(X.BLOCKS), COUNT(*), 65536, 65536, 1, 2147483645, NULL, 1, 1, " +
        fileIn("X.TABLESPACE_NAME", "MIN(X.BLOCK_ID)") + ", 'DEFAULT' " + partitionExtents +
        " GROUP BY X.OWNER, X.TABLE_NAME, X.PARTITION_NAME UNION ALL SELECT R.OWNER, R.SEGMENT_NAME, NULL, "
        "'ROLLBACK', R.TABLESPACE_NAME, R.FILE_ID, R.BLOCK_ID, Z.BYTES, Z.BYTES / 8192, Z.EXTENTS, "
        "R.INITIAL_EXTENT, R.NEXT_EXTENT, R.MIN_EXTENTS, R.MAX_EXTENTS, NULL, 1, 1, R.RELATIVE_FNO, "
        "'DEFAULT' " +
        rollbackSegs;
    views.push_back({"DBA_SEGMENTS", segments});
    views.push_back({"USER_SEGMENTS", "SELECT * FROM (" + segments + ") WHERE OWNER = zv_user()"});
    views.push_back(
        {"DBA_EXTENTS",
         "SELECT O.OWNER AS OWNER, O.NAME AS SEGMENT_NAME, NULL AS PARTITION_NAME, O.TYPE AS "
         "SEGMENT_TYPE, " +
             tablespace + " AS TABLESPACE_NAME, E.EXTENT_ID AS EXTENT_ID, " + fileOf("E.BLOCK_ID") +
             " AS FILE_ID, " + blockOf("E.BLOCK_ID") + " AS BLOCK_ID, (" + extentBlocks +
             ") * 8192 AS BYTES, " + extentBlocks + " AS BLOCKS, " + fileOf("E.BLOCK_ID") +
             " AS RELATIVE_FNO " + objectExtents +
             " UNION ALL SELECT X.OWNER, X.TABLE_NAME, X.PARTITION_NAME, 'TABLE PARTITION', "
             "X.TABLESPACE_NAME, "
             "ROW_NUMBER() OVER (PARTITION BY X.OWNER, X.TABLE_NAME, X.PARTITION_NAME ORDER BY X.BLOCK_ID) - "
             "1, " +
             fileIn("X.TABLESPACE_NAME", "X.BLOCK_ID") + ", " + blockIn("X.OWNER", "X.BLOCK_ID") +
             ", X.BLOCKS * 8192, X.BLOCKS, " + fileIn("X.TABLESPACE_NAME", "X.BLOCK_ID") + " " +
             partitionExtents +
             " UNION ALL SELECT R.OWNER, R.SEGMENT_NAME, NULL, 'ROLLBACK', R.TABLESPACE_NAME, K.N, "
             "R.FILE_ID, "
             "R.BLOCK_ID + K.N * R.INITIAL_EXTENT / 8192, CASE WHEN K.N < Z.EXTENTS - 1 THEN "
             "R.INITIAL_EXTENT "
             "ELSE Z.BYTES - (Z.EXTENTS - 1) * R.INITIAL_EXTENT END, CASE WHEN K.N < Z.EXTENTS - 1 THEN "
             "R.INITIAL_EXTENT ELSE Z.BYTES - (Z.EXTENTS - 1) * R.INITIAL_EXTENT END / 8192, "
             "R.RELATIVE_FNO " +
             rollbackSegs +
             " JOIN (WITH RECURSIVE C(N) AS (SELECT 0 UNION ALL SELECT N + 1 FROM C WHERE N < 4095) SELECT N "
             "FROM C) K ON K.N < Z.EXTENTS"});
    views.push_back({"USER_EXTENTS",
                     "SELECT SEGMENT_NAME, PARTITION_NAME, SEGMENT_TYPE, TABLESPACE_NAME, EXTENT_ID, "
                     "BYTES, BLOCKS FROM \"SYS.DBA_EXTENTS\" WHERE OWNER = zv_user()"});
    // the USERS data files are the database file itself: the first 10 MB, then the rest
    const std::string limit = std::to_string(kFirstFileBlocks * kBlockSize);
    const std::string bytes =
        "CASE WHEN TABLESPACE_NAME = 'USERS' AND FILE_ID = 4 THEN min(zv_file_bytes(BLOCK_SIZE), " + limit +
        ") ELSE BYTES END";
    const std::string second = "zv_file_bytes(BLOCK_SIZE) - " + limit;
    // a file's user bytes (all but its 64 KB header) hold at least the extents of its segments (a
    // segment's first extent may be larger than the pages its rows take)
    const std::string extentBytes = "(SELECT FILE_ID AS EXTENT_FILE, SUM(BYTES) AS EXTENT_BYTES FROM "
                                    "\"SYS.DBA_EXTENTS\" GROUP BY FILE_ID)";
    auto files = [&](const std::string& fileSize, const std::string& name, const std::string& id,
                     const std::string& where, bool temporary = false) {
        const std::string size =
            temporary ? fileSize : "max(" + fileSize + ", COALESCE(EXTENT_BYTES + 65536, 0))";
        return "SELECT " + name + " AS FILE_NAME, " + id + " AS FILE_ID, TABLESPACE_NAME, " + size +
               " AS BYTES, (" + size + ") / BLOCK_SIZE AS BLOCKS, 'AVAILABLE' AS STATUS, " + id +
               " AS RELATIVE_FNO, AUTOEXTENSIBLE, MAXBYTES, MAXBYTES / BLOCK_SIZE AS MAXBLOCKS, "
               "INCREMENT_BY, (" +
               size + ") - 65536 AS USER_BYTES, ((" + size +
               ") - 65536) / BLOCK_SIZE AS USER_BLOCKS, \"TS#\", BLOCK_SIZE, CASE WHEN TABLESPACE_NAME = "
               "'SYSTEM' THEN 'SYSTEM' WHEN STATUS = 'OFFLINE' THEN 'OFFLINE' ELSE COALESCE(ONLINE_STATUS, "
               "'ONLINE') END AS ONLINE_STATUS, STATUS AS TS_STATUS FROM \"SYS.TS$\"" +
               (temporary ? std::string() : " LEFT JOIN " + extentBytes + " ON EXTENT_FILE = " + id) +
               " WHERE " + where;
    };
    const std::string dataFiles = files(bytes, "FILE_NAME", "FILE_ID", "CONTENTS <> 'TEMPORARY'") +
                                  " UNION ALL " +
                                  files(second, "replace(FILE_NAME, 'users01', 'users02')", "5",
                                        "TABLESPACE_NAME = 'USERS' AND FILE_ID = 4 AND " + second + " > 0");
    const char* fileColumns = "FILE_NAME, FILE_ID, TABLESPACE_NAME, BYTES, BLOCKS, STATUS, RELATIVE_FNO, "
                              "AUTOEXTENSIBLE, MAXBYTES, MAXBLOCKS, INCREMENT_BY, USER_BYTES, USER_BLOCKS";
    views.push_back({"DBA_DATA_FILES",
                     std::string("SELECT ") + fileColumns + ", ONLINE_STATUS FROM (" + dataFiles + ")"});
    views.push_back(
        {"DBA_TEMP_FILES", std::string("SELECT ") + fileColumns + " FROM (" +
                               files("BYTES", "FILE_NAME", "FILE_ID", "CONTENTS = 'TEMPORARY'", true) + ")"});
    // the free extent of a file follows the space its extents take
    views.push_back(
        {"DBA_FREE_SPACE",
         "SELECT F.TABLESPACE_NAME AS TABLESPACE_NAME, F.FILE_ID AS FILE_ID, (F.BYTES - COALESCE(S.USED, 0)) "
         "/ 8192 + 1 AS BLOCK_ID, F.BYTES - COALESCE(S.USED, 0) AS BYTES, (F.BYTES - COALESCE(S.USED, 0)) / "
         "8192 AS BLOCKS, F.FILE_ID AS RELATIVE_FNO FROM \"SYS.DBA_DATA_FILES\" F LEFT JOIN (SELECT FILE_ID, "
         "SUM(BYTES) AS USED FROM \"SYS.DBA_EXTENTS\" GROUP BY FILE_ID) S ON S.FILE_ID = F.FILE_ID "
         "WHERE F.BYTES - COALESCE(S.USED, 0) > 0"});
    views.push_back(
        {"V_$DATAFILE",
         "SELECT FILE_ID AS \"FILE#\", 9 AS \"CREATION_CHANGE#\", NULL AS CREATION_TIME, \"TS#\", "
         "FILE_ID AS \"RFILE#\", ONLINE_STATUS AS STATUS, CASE WHEN ONLINE_STATUS = 'OFFLINE' THEN "
         "'DISABLED' WHEN TS_STATUS = 'READ ONLY' THEN 'READ ONLY' ELSE 'READ WRITE' END AS ENABLED, "
         "12000000000 AS \"CHECKPOINT_CHANGE#\", BYTES, BLOCKS, BYTES AS "
         "CREATE_BYTES, BLOCK_SIZE, FILE_NAME AS NAME FROM (" +
             dataFiles + ")"});
    // the SQL area, the open cursors of each session and the statement texts
    views.push_back(
        {"V_$SQLAREA",
         "SELECT substr(SQL_TEXT, 1, 1000) AS SQL_TEXT, SQL_ID, 1 AS SHARABLE_MEM, 0 AS SORTS, 1 AS "
         "LOADS, 1 AS VERSION_COUNT, EXECUTIONS, 0 AS DISK_READS, EXECUTIONS * 3 AS BUFFER_GETS, "
         "ROWS_PROCESSED, COMMAND_TYPE, 'ALL_ROWS' AS OPTIMIZER_MODE, FIRST_LOAD_TIME, ADDRESS, "
         "HASH_VALUE, PARSING_USER AS PARSING_SCHEMA_NAME FROM zv_sqlarea_raw"});
    views.push_back({"V_$OPEN_CURSOR",
                     "SELECT printf('%016X', 4096 + SID) AS SADDR, SID, PARSING_USER AS USER_NAME, ADDRESS, "
                     "HASH_VALUE, SQL_ID, substr(SQL_TEXT, 1, 60) AS SQL_TEXT FROM zv_open_cursors"});
    views.push_back(
        {"V_$SQLTEXT_WITH_NEWLINES",
         "SELECT ADDRESS, HASH_VALUE, SQL_ID, COMMAND_TYPE, PIECE, SQL_TEXT FROM zv_sql_text_parts"});
    views.push_back({"V_$SQLTEXT",
                     "SELECT ADDRESS, HASH_VALUE, SQL_ID, COMMAND_TYPE, PIECE, replace(replace(SQL_TEXT, "
                     "char(13), ' '), char(10), ' ') AS SQL_TEXT FROM zv_sql_text_parts"});
    views.push_back({"V_$SYSSTAT",
                     "SELECT N.\"STATISTIC#\" AS \"STATISTIC#\", N.NAME AS NAME, N.CLASS AS CLASS, "
                     "COALESCE(C.VALUE, N.VALUE) AS VALUE, 0 AS STAT_ID FROM \"SYS.STATNAME$\" N LEFT "
                     "JOIN zv_call_stats C ON C.NAME = N.NAME"});
    // the online logs continue the switch history
    views.push_back(
        {"V_$LOG",
         "WITH RECURSIVE N(X) AS (SELECT 0 UNION ALL SELECT X + 1 FROM N WHERE X < 2) SELECT 3 - X AS "
         "\"GROUP#\", 1 AS \"THREAD#\", 161 - X AS \"SEQUENCE#\", 2147483648 AS BYTES, 1 AS MEMBERS, "
         "'NO' AS ARCHIVED, CASE WHEN X = 0 THEN 'CURRENT' ELSE 'INACTIVE' END AS STATUS, 12000000000 + "
         "(161 - X) * 50000 AS \"FIRST_CHANGE#\", " +
             switchTime("X") + " AS FIRST_TIME FROM N ORDER BY 1"});
    views.push_back(
        {"V_$LOGHIST",
         "WITH RECURSIVE N(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM N WHERE X < 160) SELECT 1 AS "
         "\"THREAD#\", 161 - X AS \"SEQUENCE#\", 12000000000 + (161 - X) * 50000 AS \"FIRST_CHANGE#\", " +
             switchTime("X") +
             " AS FIRST_TIME, 12000000000 + (162 - X) * 50000 - 1 AS \"SWITCH_CHANGE#\" FROM N"});
    // servers before version 10 have no SQL_ID: their statements read these in place of the views
    for (const char* name : {"V_$SQLAREA", "V_$SQLTEXT", "V_$SQLTEXT_WITH_NEWLINES", "V_$OPEN_CURSOR"}) {
        auto it = std::find_if(views.begin(), views.end(), [&](const auto& v) { return v.first == name; });
        std::string sql = it->second;
        sql.erase(sql.find(" SQL_ID,"), 8);
        views.push_back({std::string(name) + "$9", sql});
    }
    // parameters that take effect at the next start only cannot be changed in the instance
    views.push_back(
        {"V_$PARAMETER",
         "SELECT NUM, NAME, TYPE, VALUE, VALUE AS DISPLAY_VALUE, ISDEFAULT, CASE WHEN NAME LIKE 'nls\\_%' "
         "ESCAPE '\\' "
         "THEN 'TRUE' ELSE 'FALSE' END AS ISSES_MODIFIABLE, CASE WHEN NAME IN " +
             std::string(staticParameterNames) +
             " THEN 'FALSE' ELSE 'IMMEDIATE' END AS ISSYS_MODIFIABLE, CASE WHEN ISDEFAULT = 'FALSE' THEN "
             "'SYSTEM_MOD' ELSE 'FALSE' END AS ISMODIFIED, 'FALSE' AS ISADJUSTED, DESCRIPTION FROM "
             "\"SYS.PARAM$\""});
    mergeInstanceViews(views);
    for (auto& v : sessionViews())
        views.push_back(std::move(v));
    for (auto& v : securityViews())
        views.push_back(std::move(v));
    for (auto& v : libraryCacheViews())
        views.push_back(std::move(v));
    return views;
}

} // namespace zelvar::embedded

namespace zelvar::embedded {

void mergeAdminViews(std::vector<std::pair<std::string, std::string>>& views)
{
    for (auto& admin : adminViews()) {
        auto it =
            std::find_if(views.begin(), views.end(), [&](const auto& v) { return v.first == admin.first; });
        if (it != views.end())
            it->second = std::move(admin.second);
        else
            views.push_back(std::move(admin));
    }
}

std::vector<std::pair<std::string, std::string>>
staleViews(SessionCore& s, const std::vector<std::pair<std::string, std::string>>& wanted)
{
    // the stored text is the definition with its output names quoted (as created)
    static const std::regex alias(" AS ([A-Z_][A-Z0-9_#$]*)(?=[,\\s]|$)");
    std::vector<std::pair<std::string, std::string>> stale;
    for (auto& [name, sql] : wanted) {
        const std::string expected = "CREATE VIEW " + quoteIdent(physName("SYS", name)) + " AS " +
                                     std::regex_replace(sql, alias, " AS \"$1\"");
        auto rows = queryRows(s, "SELECT sql FROM sqlite_master WHERE type='view' AND name=?1",
                              {Value::text(physName("SYS", name))});
        if (rows.empty() || rows[0].str(0) != expected) stale.push_back({name, sql});
    }
    return stale;
}

std::vector<std::pair<std::string, std::string>> staleAdminViews(SessionCore& s)
{
    return staleViews(s, adminViews());
}

} // namespace zelvar::embedded

namespace zelvar::embedded {

void invalidateDependentViews(SessionCore& s, const std::string& owner, const std::string& table)
{
    auto isNameChar = [](char ch) {
        return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_' || ch == '$' || ch == '#' ||
               static_cast<unsigned char>(ch) >= 0x80;
    };
    for (const Row& v : queryRows(s, "SELECT OWNER, VIEW_NAME, TEXT FROM \"SYS.VIEW$\"")) {
        std::string text = v.str(2);
        for (char& ch : text)
            ch = char(std::toupper(static_cast<unsigned char>(ch)));
        text.erase(std::remove(text.begin(), text.end(), '"'), text.end());
        bool uses = false;
        for (size_t at = text.find(table); at != std::string::npos && !uses; at = text.find(table, at + 1)) {
            const size_t end = at + table.size();
            if ((at > 0 && isNameChar(text[at - 1]) && text[at - 1] != '.') ||
                (end < text.size() && isNameChar(text[end])))
                continue;
            // qualified: by the table's owner; unqualified: in a view of that owner
            if (at > 0 && text[at - 1] == '.') {
                size_t q = at - 1;
                while (q > 0 && isNameChar(text[q - 1]))
                    --q;
                uses = text.compare(q, at - 1 - q, owner) == 0;
            } else {
                uses = v.str(0) == owner;
            }
        }
        if (uses)
            execArgs(s, "UPDATE \"SYS.OBJ$\" SET STATUS='INVALID' WHERE OWNER=?1 AND NAME=?2 AND TYPE='VIEW'",
                     {Value::text(v.str(0)), Value::text(v.str(1))});
    }
}

} // namespace zelvar::embedded
