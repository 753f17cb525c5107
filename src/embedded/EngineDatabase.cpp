// A database: its versions, its SQLite connections with the server's functions, the SQL area and
// the list of sessions.

#include "embedded/EngineInternal.h"
#include "embedded/dictionary/IndexUsage.h"
#include "embedded/dictionary/InstanceAdmin.h"

#include <algorithm>

namespace zelvar::embedded {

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

} // namespace zelvar::embedded
