// Tables whose rows the server keeps in memory (sessions, the SQL area), offered
// to SQL as table-valued functions so that reading or changing them never waits
// for another session's transaction.

#include "embedded/EngineInternal.h"

#include <functional>

namespace zelvar::embedded {

namespace {

// Adapts a callback that returns rows to SQLite's virtual table interface, so that one set of
// module functions serves both tables registered at the end. Registration gives SQLite a
// heap-allocated source holding the column declaration and the callback, and connect ties that
// source to a table object. A scan starts in filter, which runs the callback and keeps the whole
// result in the cursor. The stepping and reading functions then use only that copy, so one scan
// sees one snapshot even if the live list changes meanwhile.
struct MemoryTableSource {
    std::string schema;
    std::function<std::vector<std::vector<Value>>()> rows;
};

struct MemoryTableTable : sqlite3_vtab {
    // Borrowed: the module registration owns the source, so it outlives each table object that
    // points to it.
    MemoryTableSource* source = nullptr;
};

struct MemoryTableRowCursor : sqlite3_vtab_cursor {
    std::vector<std::vector<Value>> rows;
    size_t at = 0;
};

int connect(sqlite3* db, void* aux, int, const char* const*, sqlite3_vtab** out, char**)
{
    auto* source = static_cast<MemoryTableSource*>(aux);
    // Declared before anything is allocated, so the early return on failure has nothing to free.
    int rc = sqlite3_declare_vtab(db, source->schema.c_str());
    if (rc != SQLITE_OK) return rc;
    auto* t = new MemoryTableTable();
    t->source = source;
    *out = t;
    return SQLITE_OK;
}

int disconnect(sqlite3_vtab* v)
{
    delete static_cast<MemoryTableTable*>(v);
    return SQLITE_OK;
}

int bestIndex(sqlite3_vtab*, sqlite3_index_info* info)
{
    // No constraint is claimed here, so SQLite tests the WHERE terms itself and filter can ignore
    // its arguments.
    info->estimatedCost = 100;
    info->estimatedRows = 100;
    return SQLITE_OK;
}

int open(sqlite3_vtab*, sqlite3_vtab_cursor** out)
{
    *out = new MemoryTableRowCursor();
    return SQLITE_OK;
}

int close(sqlite3_vtab_cursor* c)
{
    delete static_cast<MemoryTableRowCursor*>(c);
    return SQLITE_OK;
}

int filter(sqlite3_vtab_cursor* c, int, const char*, int, sqlite3_value**)
{
    auto* cur = static_cast<MemoryTableRowCursor*>(c);
    // SQLite may run filter again on an open cursor, as for the inner side of a join; each run
    // fetches fresh rows and must restart the position.
    cur->rows = static_cast<MemoryTableTable*>(c->pVtab)->source->rows();
    cur->at = 0;
    return SQLITE_OK;
}

int next(sqlite3_vtab_cursor* c)
{
    ++static_cast<MemoryTableRowCursor*>(c)->at;
    return SQLITE_OK;
}

int eof(sqlite3_vtab_cursor* c)
{
    auto* cur = static_cast<MemoryTableRowCursor*>(c);
    // With no rows this is 0 >= 0, so the scan ends before any column is read.
    return cur->at >= cur->rows.size();
}

int column(sqlite3_vtab_cursor* c, sqlite3_context* ctx, int i)
{
    auto* cur = static_cast<MemoryTableRowCursor*>(c);
    const auto& row = cur->rows[cur->at];
    // A row shorter than the declaration reads as NULL in its last columns: with 8 values, column
    // index 8 gives NULL.
    if (size_t(i) >= row.size()) {
        sqlite3_result_null(ctx);
        return SQLITE_OK;
    }
    resultValue(ctx, row[size_t(i)]);
    return SQLITE_OK;
}

int rowid(sqlite3_vtab_cursor* c, sqlite3_int64* out)
{
    *out = sqlite3_int64(static_cast<MemoryTableRowCursor*>(c)->at + 1);
    return SQLITE_OK;
}

// The entries are positional. The null create entry lets the tables be queried by name without
// CREATE VIRTUAL TABLE, and the null update entry makes them read-only to SQL.
const sqlite3_module memoryModule = {0,       nullptr, connect, bestIndex, disconnect, nullptr,
                                     open,    close,   filter,  next,      eof,        column,
                                     rowid,   nullptr, nullptr, nullptr,   nullptr,    nullptr,
                                     nullptr, nullptr, nullptr, nullptr,   nullptr,    nullptr};

Value memoryTableText(const std::string& s)
{
    return s.empty() ? Value() : Value::text(s);
}

} // namespace

void registerMemoryTable(sqlite3* db, const char* name, const char* schema,
                         std::function<std::vector<std::vector<Value>>()> rows)
{
    auto* source = new MemoryTableSource{schema, std::move(rows)};
    // SQLite runs this deleter when the module is dropped, the connection closes or the
    // registration itself fails, so the source must not be deleted here as well.
    sqlite3_create_module_v2(db, name, &memoryModule, source,
                             [](void* p) { delete static_cast<MemoryTableSource*>(p); });
}

void registerMemoryTables(sqlite3* db, DatabaseImpl* database)
{
    registerMemoryTable(
        db, "zv_sessions",
        "CREATE TABLE x(SID INTEGER, \"SERIAL#\" INTEGER, USERNAME TEXT, SCHEMANAME TEXT, STATUS TEXT, "
        "OSUSER TEXT, MACHINE TEXT, PROGRAM TEXT, LOGON_TIME DATE, MODULE TEXT, ACTION TEXT, "
        "CLIENT_INFO TEXT, CLIENT_IDENTIFIER TEXT)",
        [database] {
            std::vector<std::vector<Value>> out;
            // Values must follow the order of the declared columns, since column picks them by
            // index alone.
            for (const SessionInfo& s : database->sessionList())
                out.push_back({Value::integer(s.sid), Value::integer(s.serial), memoryTableText(s.user),
                               memoryTableText(s.schema), memoryTableText(s.status),
                               memoryTableText(s.osUser), Value::text("localhost"),
                               memoryTableText(s.program), memoryTableText(s.logonTime),
                               memoryTableText(s.module), memoryTableText(s.action),
                               memoryTableText(s.clientInfo), memoryTableText(s.clientIdentifier)});
            return out;
        });
    registerMemoryTable(
        db, "zv_sqlarea",
        "CREATE TABLE x(HASH_VALUE INTEGER, SQL_ID TEXT, SQL_TEXT TEXT, COMMAND_TYPE INTEGER, "
        "EXECUTIONS INTEGER, ROWS_PROCESSED INTEGER, FIRST_LOAD_TIME TEXT, PARSING_USER TEXT, SID "
        "INTEGER)",
        [database] {
            std::vector<std::vector<Value>> out;
            for (const SqlAreaEntry& e : database->sqlAreaList())
                out.push_back({Value::integer(e.hash), Value::text(e.sqlId), Value::text(e.text),
                               Value::integer(e.commandType), Value::integer(e.executions),
                               Value::integer(e.rows), Value::text(e.firstLoad), memoryTableText(e.user),
                               Value::integer(e.sid)});
            return out;
        });
}

} // namespace zelvar::embedded
