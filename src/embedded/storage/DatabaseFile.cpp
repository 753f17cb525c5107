// The database file of a server name: where it lives, its creation, format version
// and upgrade (skipped for a file this build has checked), and the checks that keep a damaged or foreign file
// from being used or overwritten.

#include "embedded/dictionary/DdlSupport.h"
#include "embedded/EngineInternal.h"
#include "embedded/dictionary/InstanceAdmin.h"
#include "embedded/sql/SqlTokenizer.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zelvar::embedded {

namespace {

// The format of the files this server writes (PRAGMA user_version). Files of older
// servers (0: no version yet) are upgraded in place; a newer format is refused.
constexpr int formatVersion = 5;

// The build of this server, as the first bytes of the build id the linker put in the
// object that holds this code (0: none found). A file whose catalog this very build has
// checked keeps it (PRAGMA application_id), so that its opening skips the catalog check:
// any other build, older or newer, checks the file again once.
uint32_t serverBuildStamp()
{
    static const uint32_t stamp = [] {
        struct Search {
            uintptr_t code;
            uint32_t id = 0;
        } search{reinterpret_cast<uintptr_t>(&serverBuildStamp)};
        dl_iterate_phdr(
            [](dl_phdr_info* info, size_t, void* data) -> int {
                auto* s = static_cast<Search*>(data);
                bool holdsCode = false;
                for (int i = 0; i < info->dlpi_phnum; ++i) {
                    const ElfW(Phdr)& ph = info->dlpi_phdr[i];
                    const uintptr_t from = info->dlpi_addr + ph.p_vaddr;
                    if (ph.p_type == PT_LOAD && s->code >= from && s->code < from + ph.p_memsz)
                        holdsCode = true;
                }
                if (!holdsCode) return 0;
                for (int i = 0; i < info->dlpi_phnum; ++i) {
                    const ElfW(Phdr)& ph = info->dlpi_phdr[i];
                    if (ph.p_type != PT_NOTE) continue;
                    const char* p = reinterpret_cast<const char*>(info->dlpi_addr + ph.p_vaddr);
                    const char* end = p + ph.p_memsz;
                    while (p + sizeof(ElfW(Nhdr)) <= end) {
                        ElfW(Nhdr) note;
                        std::memcpy(&note, p, sizeof note);
                        const char* name = p + sizeof note;
                        const char* desc = name + ((note.n_namesz + 3) & ~3u);
                        if (note.n_type == NT_GNU_BUILD_ID && note.n_namesz == 4 &&
                            std::memcmp(name, "GNU", 4) == 0 && note.n_descsz >= 4 && desc + 4 <= end) {
                            std::memcpy(&s->id, desc, 4);
                            return 1;
                        }
                        p = desc + ((note.n_descsz + 3) & ~3u);
                    }
                }
                return 1;
            },
            &search);
        return search.id;
    }();
    return stamp;
}

// Whether the file is of this server's format and its catalog was checked by this build:
// read from the file's header alone, before any connection parses its schema.
bool checkedByThisBuild(const std::string& file)
{
    const uint32_t stamp = serverBuildStamp();
    if (stamp == 0) return false;
    // With no write-ahead log beside it the file's own header is current: its two numbers
    // are read from there, without a connection (which would make and remove the log).
    struct stat log {};
    if (::stat((file + "-wal").c_str(), &log) != 0 || log.st_size == 0) {
        unsigned char header[72];
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return false;
        const ssize_t got = ::pread(fd, header, sizeof header, 0);
        ::close(fd);
        if (got != ssize_t(sizeof header) || std::memcmp(header, "SQLite format 3", 16) != 0) return false;
        auto number = [&](int at) {
            return uint32_t(header[at]) << 24 | uint32_t(header[at + 1]) << 16 |
                   uint32_t(header[at + 2]) << 8 | uint32_t(header[at + 3]);
        };
        return number(60) == uint32_t(formatVersion) && number(68) == stamp;
    }
    sqlite3* db = nullptr;
    int version = -1, checkedBy = 0;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr) ==
        SQLITE_OK) {
        sqlite3_busy_timeout(db, 10000);
        for (auto [pragma, value] :
             {std::pair{"PRAGMA user_version", &version}, std::pair{"PRAGMA application_id", &checkedBy}}) {
            sqlite3_stmt* q = nullptr;
            if (sqlite3_prepare_v2(db, pragma, -1, &q, nullptr) == SQLITE_OK && sqlite3_step(q) == SQLITE_ROW)
                *value = sqlite3_column_int(q, 0);
            sqlite3_finalize(q);
        }
    }
    sqlite3_close_v2(db);
    return version == formatVersion && uint32_t(checkedBy) == stamp;
}

// Memory statistics cost a global mutex on every allocation, which serialized the
// sessions of several threads; the server reads none of them. These have to be set
// before SQLite initializes, so they run when the library is loaded.
[[maybe_unused]] const int memoryStatisticsOff = [] {
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    // A statement's (or savepoint's) journal stays in memory up to 1 MB before a temporary file
    // takes it (64 KB by default): an array INSERT runs each group of rows under a savepoint,
    // whose journal went to the file group by group (a group of 256 rows keeps the old images
    // of some tens of pages there). The file is written through the server's VFS
    // (LogWrites.cpp), which splits the one large write that moves the journal there.
    // SQLite takes the size for each journal's first piece of memory as well, a block of the
    // whole size as soon as a journal is written (the temporary schema's among them, at a
    // session's first statement), of which it writes only what the journal holds: so the size
    // is kept near what the groups need. (The address sanitizer's allocator maps and poisons
    // every such block anew, which made its build's runs several times slower, so that build
    // keeps SQLite's default.)
#if !defined(__SANITIZE_ADDRESS__)
    sqlite3_config(SQLITE_CONFIG_STMTJRNL_SPILL, 1 << 20);
#endif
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
    // owner-only whatever the umask and the folder: SQLite gives the log and shared-memory
    // files beside it the file's own mode
    if (int fd = ::open(temp.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600); fd >= 0) {
        ::fchmod(fd, 0600);
        ::close(fd);
    }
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
    // In a folder that cannot be written no log or lock file can be made. Commits still in the
    // log of a writer (running, or killed before it copied them into the file) are read through
    // the log and its index, which SQLite reads without writing them; without a log the file
    // holds every commit and is read as it is. A log without its index cannot be read.
    const bool folderReadOnly = ::access(folderOf(file).c_str(), W_OK) != 0;
    struct stat logStat {};
    const bool hasLog = ::stat((file + "-wal").c_str(), &logStat) == 0 && logStat.st_size > 0;
    if (folderReadOnly && hasLog && ::access((file + "-shm").c_str(), R_OK) != 0)
        throw OraError(1113,
                       "ORA-01113: file 4 needs media recovery\nORA-01110: data file 4: '" + file +
                           "'\nThe log beside the file holds commits, and its index, without which they "
                           "cannot be read, cannot be made in a folder that cannot be written.");
    immutable = folderReadOnly && !hasLog;
    readOnly = folderReadOnly || ::access(file.c_str(), W_OK) != 0;
    if (!readOnly && checkedByThisBuild(file)) return;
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
    // The stamp is a write of its own: when another process holds the write lock the next
    // opening checks the file again rather than this one waiting.
    if (const uint32_t stamp = serverBuildStamp()) {
        sqlite3_busy_timeout(core->db, 0);
        sqlite3_exec(core->db, ("PRAGMA application_id=" + std::to_string(int32_t(stamp))).c_str(), nullptr,
                     nullptr, nullptr);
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
