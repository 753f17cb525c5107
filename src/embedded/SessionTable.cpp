// The sessions of a database as the table-valued function zv_sessions(), read by
// V$SESSION and V$PROCESS. Sessions live in memory so that a logon never waits
// for another session's transaction.

#include "EngineInternal.h"

namespace zelvar::embedded {

namespace {

// SQLite passes column() the zero-based position of a column in the declared table, so this order
// must match the CREATE TABLE text in connect(): cSid is 0 for SID, cClientInfo is 11 for
// CLIENT_INFO. A new column goes into both at the same place and gets a case in column().
enum Column { cSid, cSerial, cUser, cSchema, cStatus, cOsUser, cMachine, cProgram, cLogon, cModule, cAction, cClientInfo };

// SQLite sees only the sqlite3_vtab base; the callbacks cast back to reach the database, which is
// borrowed: disconnect() frees this object alone.
struct Table : sqlite3_vtab {
    DatabaseImpl* database = nullptr;
};

// Holds its own list of rows, so a scan goes over one fixed list even when sessions log on or off
// meanwhile.
struct Cursor : sqlite3_vtab_cursor {
    std::vector<SessionInfo> rows;
    size_t at = 0;
};

int connect(sqlite3* db, void* aux, int, const char* const*, sqlite3_vtab** out, char**)
{
    int rc = sqlite3_declare_vtab(db, "CREATE TABLE x(SID INTEGER, \"SERIAL#\" INTEGER, USERNAME TEXT, SCHEMANAME TEXT, "
                                      "STATUS TEXT, OSUSER TEXT, MACHINE TEXT, PROGRAM TEXT, LOGON_TIME DATE, MODULE "
                                      "TEXT, ACTION TEXT, CLIENT_INFO TEXT)");
    if (rc != SQLITE_OK) return rc;
    auto* t = new Table();
    t->database = static_cast<DatabaseImpl*>(aux);
    *out = t;
    return SQLITE_OK;
}

int disconnect(sqlite3_vtab* v)
{
    delete static_cast<Table*>(v);
    return SQLITE_OK;
}

// No constraint is claimed, so filter() gets no arguments and SQLite tests the WHERE clause itself
// on the rows returned. The figures are fixed guesses for the planner, not counts.
int bestIndex(sqlite3_vtab*, sqlite3_index_info* info)
{
    info->estimatedCost = 10;
    info->estimatedRows = 10;
    return SQLITE_OK;
}

int open(sqlite3_vtab*, sqlite3_vtab_cursor** out)
{
    *out = new Cursor();
    return SQLITE_OK;
}

int close(sqlite3_vtab_cursor* c)
{
    delete static_cast<Cursor*>(c);
    return SQLITE_OK;
}

// Starts a scan, and may run again on the same cursor, as for the inner side of a join; hence both
// the list and the position are set anew.
int filter(sqlite3_vtab_cursor* c, int, const char*, int, sqlite3_value**)
{
    auto* cur = static_cast<Cursor*>(c);
    auto* t = static_cast<Table*>(c->pVtab);
    cur->rows = t->database->sessionList();
    cur->at = 0;
    return SQLITE_OK;
}

int next(sqlite3_vtab_cursor* c)
{
    ++static_cast<Cursor*>(c)->at;
    return SQLITE_OK;
}

int eof(sqlite3_vtab_cursor* c)
{
    auto* cur = static_cast<Cursor*>(c);
    return cur->at >= cur->rows.size();
}

// The row index needs no check here: SQLite asks for a column or rowid only while eof() is false.
int column(sqlite3_vtab_cursor* c, sqlite3_context* ctx, int i)
{
    auto* cur = static_cast<Cursor*>(c);
    const SessionInfo& s = cur->rows[cur->at];
    // An empty text is given as NULL. SQLITE_TRANSIENT makes SQLite copy the bytes, which matters
    // for the machine name below, whose temporary string is gone after the call.
    auto text = [&](const std::string& v) {
        if (v.empty()) sqlite3_result_null(ctx);
        else sqlite3_result_text(ctx, v.c_str(), int(v.size()), SQLITE_TRANSIENT);
    };
    switch (i) {
    case cSid:
        sqlite3_result_int(ctx, s.sid);
        break;
    case cSerial:
        sqlite3_result_int(ctx, s.serial);
        break;
    case cUser:
        text(s.user);
        break;
    case cSchema:
        text(s.schema);
        break;
    case cStatus:
        text(s.status);
        break;
    case cOsUser:
        text(s.osUser);
        break;
    case cMachine:
        text("localhost");
        break;
    case cProgram:
        text(s.program);
        break;
    case cLogon:
        text(s.logonTime);
        break;
    case cModule:
        text(s.module);
        break;
    case cAction:
        text(s.action);
        break;
    case cClientInfo:
        text(s.clientInfo);
        break;
    default:
        sqlite3_result_null(ctx);
    }
    return SQLITE_OK;
}

int rowid(sqlite3_vtab_cursor* c, sqlite3_int64* out)
{
    auto* cur = static_cast<Cursor*>(c);
    *out = cur->rows[cur->at].sid;
    return SQLITE_OK;
}

// With a null second slot (xCreate) the table exists under its module name without a CREATE
// VIRTUAL TABLE; the null after rowid (xUpdate) makes it read-only.
const sqlite3_module sessionModule = {
    0,       nullptr, connect, bestIndex, disconnect, nullptr, open,    close,   filter,  next,    eof,     column,
    rowid,   nullptr, nullptr, nullptr,   nullptr,    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

} // namespace

// The raw pointer comes back as aux in connect(). No destructor is registered, so the database
// must outlive its use by this connection.
void registerSessionTable(sqlite3* db, DatabaseImpl* database)
{
    sqlite3_create_module(db, "zv_sessions", &sessionModule, database);
}

} // namespace zelvar::embedded
