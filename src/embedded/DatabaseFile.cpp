// The database file of a server name: where it lives, its creation, format version
// and upgrade, and the checks that keep a damaged or foreign file from being used or
// overwritten.

#include "DdlSupport.h"
#include "EngineInternal.h"
#include "InstanceAdmin.h"
#include "SqlTokenizer.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace zelvar::embedded {

namespace {

// The format of the files this server writes (PRAGMA user_version). Files of older
// servers (0: no version yet) are upgraded in place; a newer format is refused.
constexpr int formatVersion = 5;

// Memory statistics cost a global mutex on every allocation, which serialized the
// sessions of several threads; the server reads none of them. This has to be set
// before SQLite initializes, so it runs when the library is loaded.
[[maybe_unused]] const int memoryStatisticsOff = [] {
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    return 0;
}();

std::string dataFolder()
{
    if (const char* d = std::getenv("ZELVAR_SERVER_DATA"); d && *d) return d;
    std::string base;
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x)
        base = x;
    else if (const char* h = std::getenv("HOME"); h && *h)
        base = std::string(h) + "/.local/share";
    else
        base = "/tmp";
    return base + "/Zelvar/server";
}

void makePath(const std::string& path)
{
    std::string cur;
    for (size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') {
            if (!cur.empty()) ::mkdir(cur.c_str(), 0700);
        }
        if (i < path.size()) cur += path[i];
    }
}

// Whether a character may stand in a server name (a net service alias: letters, digits,
// '_', '-' and '.'). Names with others name no database, so that two names never share a file.
bool aliasCharacter(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.';
}

// The file name (without folder and extension) of a server name's database: the name in
// upper case (names differ only in case for the same database).
std::string fileNameOf(const std::string& name)
{
    std::string safe;
    for (char c : upperAscii(name))
        safe += aliasCharacter(c) ? c : '_';
    return safe;
}

// Whether $ZELVAR_SERVER_CREATE names the database of this file name.
bool listedForCreation(const std::string& safe)
{
    const char* list = std::getenv("ZELVAR_SERVER_CREATE");
    if (!list) return false;
    std::string item;
    for (const char* p = list;; ++p) {
        if (*p == ',' || *p == '\0') {
            size_t b = item.find_first_not_of(' '), e = item.find_last_not_of(' ');
            if (b != std::string::npos && fileNameOf(item.substr(b, e - b + 1)) == safe) return true;
            item.clear();
            if (*p == '\0') return false;
        } else {
            item += *p;
        }
    }
}

int configuredVersion(const std::string& folder)
{
    std::string v;
    if (const char* e = std::getenv("ZELVAR_SERVER_VERSION"); e && *e)
        v = e;
    else {
        std::ifstream in(folder + "/version");
        std::getline(in, v);
    }
    int major = std::atoi(v.c_str());
    if (major == 8 || major == 9 || major == 10 || major == 11) return major;
    return 10;
}

std::string folderOf(const std::string& file)
{
    size_t slash = file.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : file.substr(0, slash);
}

[[noreturn]] void damaged(const std::string& file, const std::string& why)
{
    throw OraError(1122, "ORA-01122: database file " + file + " failed verification check: " + why);
}

// The folder of a database's dump folders: beside its file, named after it.
std::string dumpRoot(const std::string& databaseFile)
{
    std::string stem = databaseFile.substr(folderOf(databaseFile).size() + 1);
    if (const size_t dot = stem.rfind('.'); dot != std::string::npos) stem.erase(dot);
    return folderOf(databaseFile) + "/" + stem + "_dump";
}

// DATA_PUMP_DIR points at the export and import folder beside the database file, made at
// once.
void seedDataPumpFolder(SessionCore& s, const std::string& databaseFile)
{
    const std::string folder = dumpRoot(databaseFile) + "/dpdump";
    makePath(folder);
    execArgs(s, "UPDATE \"SYS.DIR$\" SET DIRECTORY_PATH = ?1 WHERE DIRECTORY_NAME = 'DATA_PUMP_DIR'",
             {Value::text(folder + "/")});
}

// A new database's dump folders lie beside its file, made at once: a trace switched on
// is written to a folder that exists, and the folder the server reports is that one.
void seedDumpFolders(SessionCore& s, const std::string& databaseFile)
{
    const std::string root = dumpRoot(databaseFile);
    for (const char* kind : {"udump", "bdump"}) {
        const std::string folder = root + "/" + kind;
        makePath(folder);
        execArgs(s, "UPDATE \"SYS.PARAM$\" SET VALUE = ?1 WHERE NAME = ?2",
                 {Value::text(folder),
                  Value::text(std::string(kind[0] == 'u' ? "user" : "background") + "_dump_dest")});
    }
    seedDataPumpFolder(s, databaseFile);
}

// Older servers made DATA_PUMP_DIR point at a fixed folder that no machine here has: such a
// database's directory moves to the folder a new database gets. A folder that exists (made
// by hand) or another path a DBA chose stays.
void moveLegacyDataPumpFolder(SessionCore& s, const std::string& databaseFile)
{
    const std::string legacy = "/u01/app/oracle/admin/zelvar/dpdump/";
    auto rows =
        queryRows(s, "SELECT DIRECTORY_PATH FROM \"SYS.DIR$\" WHERE DIRECTORY_NAME = 'DATA_PUMP_DIR'");
    struct stat st {};
    if (rows.empty() || rows[0].str(0) != legacy || ::stat(legacy.c_str(), &st) == 0) return;
    seedDataPumpFolder(s, databaseFile);
}

std::shared_ptr<SessionCore> sysCore(DatabaseImpl& d)
{
    auto core = std::make_shared<SessionCore>();
    core->database = d.shared_from_this();
    core->user = "SYS";
    core->schema = "SYS";
    core->isDba = true;
    core->db = d.openConnection(core.get());
    return core;
}

} // namespace

// A new database is built and seeded in a file of its own and then linked under its
// name, so that no other process ever sees it half made and an existing file is never
// replaced.
void DatabaseImpl::createFile()
{
    const std::string target = file;
    const std::string temp = target + ".new-" + std::to_string(::getpid());
    auto removeTemp = [&temp] {
        for (const char* suffix : {"", "-wal", "-shm", "-journal"})
            ::unlink((temp + suffix).c_str());
    };
    removeTemp();
    if (int fd = ::open(temp.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644); fd >= 0) ::close(fd);
    file = temp;
    try {
        auto core = sysCore(*this);
        core->beginWrite();
        try {
            createCatalog(*core);
            seedDemo(*core);
            seedDumpFolders(*core, target);
            createInstanceCatalog(*core);
            core->exec("PRAGMA user_version=" + std::to_string(formatVersion));
        } catch (...) {
            core->rollback();
            throw;
        }
        core->commit();
        // the last connection checkpoints the log into the file
        sqlite3_close_v2(core->db);
        core->db = nullptr;
    } catch (...) {
        file = target;
        removeTemp();
        throw;
    }
    file = target;
    if (::link(temp.c_str(), target.c_str()) != 0 && errno != EEXIST) {
        // a file system without hard links: rename unless the file appeared meanwhile
        struct stat st {};
        if (::stat(target.c_str(), &st) != 0) ::rename(temp.c_str(), target.c_str());
    }
    removeTemp();
}

void DatabaseImpl::initialize()
{
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) {
        if (errno != ENOENT)
            throw OraError(12541, "ORA-12541: TNS:no listener (" + file + ": " + std::strerror(errno) + ")");
        createFile();
        if (::stat(file.c_str(), &st) != 0)
            throw OraError(12541, "ORA-12541: TNS:no listener (" + file + ": " + std::strerror(errno) + ")");
    }
    // an empty file is no database, and is never seeded over
    if (st.st_size == 0) damaged(file, "the file is empty");
    immutable = ::access(folderOf(file).c_str(), W_OK) != 0;
    readOnly = immutable || ::access(file.c_str(), W_OK) != 0;
    auto core = sysCore(*this);
    int version = 0;
    {
        sqlite3_stmt* q = nullptr;
        int rc = sqlite3_prepare_v2(core->db, "PRAGMA user_version", -1, &q, nullptr);
        if (rc == SQLITE_OK) rc = sqlite3_step(q);
        if (rc == SQLITE_ROW) version = sqlite3_column_int(q, 0);
        sqlite3_finalize(q);
        if (rc != SQLITE_ROW) damaged(file, sqlite3_errmsg(core->db));
    }
    if (version > formatVersion)
        throw OraError(201, "ORA-00201: database file " + file + " has format version " +
                                std::to_string(version) + ", newer than this server's " +
                                std::to_string(formatVersion) + "; it is left unchanged");
    try {
        if (queryRows(*core, "SELECT 1 FROM sqlite_master WHERE name='SYS.OBJ$'").empty())
            damaged(file, "no database of this server");
    } catch (const OraError& e) {
        if (e.code == 1122) throw;
        damaged(file, e.message);
    }
    if (readOnly) return; // read as it is
    // the upgrade writes only when something is missing: a logon never waits for the write
    // lock that another process's transaction holds
    core->exec("BEGIN");
    try {
        upgradeCatalog(*core, version);
        moveLegacyDataPumpFolder(*core, file);
        if (version < 2) renameLegacyObjects(*core); // lower-case names kept apart from format 2 on
        // functions in views ran with the reader's rights before format 4
        if (version < 4) upgradeViewCallRights(*core);
        // the export and import roles could not read the catalog before format 5
        if (version < 5) grantExportRolePrivileges(*core);
        if (version < formatVersion) core->exec("PRAGMA user_version=" + std::to_string(formatVersion));
        core->exec("COMMIT");
    } catch (...) {
        core->rollback();
        throw;
    }
}

std::shared_ptr<Database> openDatabase(const std::string& serverName)
{
    static std::mutex mutex;
    static std::map<std::string, std::weak_ptr<DatabaseImpl>> open;
    std::string folder = dataFolder();
    makePath(folder);
    std::string name = serverName;
    if (name.empty() || upperAscii(name) == "<LOCAL>") name = "LOCAL";
    for (char c : name)
        if (!aliasCharacter(c)) return nullptr;
    const std::string safe = fileNameOf(name);
    std::string file = folder + "/" + safe + ".zdb";
    std::lock_guard<std::mutex> lock(mutex);
    if (auto it = open.find(file); it != open.end())
        if (auto db = it->second.lock()) return db;
    // Only the default database and those listed for creation are made on first use:
    // a mistyped server name never creates a database.
    struct stat st {};
    if (safe != "LOCAL" && ::stat(file.c_str(), &st) != 0 && !listedForCreation(safe)) return nullptr;
    auto db = std::make_shared<DatabaseImpl>(file, configuredVersion(folder));
    db->initialize();
    open[file] = db;
    return db;
}

} // namespace zelvar::embedded
