/*
 * Keeps named directories in a table and serves two paths over it: the DDL on directories, and the
 * reading of files that BFILE locators name. A DDL call parses on from the command's cursor,
 * checks the rights, then changes the directory table together with the object and grant tables,
 * which have to stay in step. A read looks the directory up through the view that hides it from
 * users without a grant, resolves folder and file name to one real path, and loads that file. The
 * two paths meet only in the stored tables.
 */
#include "embedded/dictionary/Directories.h"

#include "embedded/dictionary/DdlSupport.h"

#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zelvar::embedded {

namespace {

const char* directoryTable = "CREATE TABLE \"SYS.DIR$\"(DIRECTORY_NAME VARCHAR2(30) PRIMARY KEY, "
                             "DIRECTORY_PATH VARCHAR2(4000))";

} // namespace

// The test for the table makes every later call return early, so the seeded row is written once
// per database file. A seeded directory that was dropped or given another path is therefore not
// put back.
void createDirectoryCatalog(SessionCore& s)
{
    if (!queryRows(s, "SELECT 1 FROM sqlite_master WHERE name='SYS.DIR$'").empty()) return;
    s.exec(directoryTable);
    // the export and import folder every database has
    s.exec("INSERT INTO \"SYS.DIR$\" VALUES('DATA_PUMP_DIR', '/u01/app/oracle/admin/zelvar/dpdump/')");
    // dropDirectory also deletes an object entry, so the seeded directory is registered as an
    // object just as createDirectory does it.
    ddl::addObject(s, "SYS", "DATA_PUMP_DIR", "DIRECTORY");
}

// Returns pairs of view name and SELECT text. The shared text ends right after the table name, so
// that ALL_DIRECTORIES can append the alias D and its condition; a WHERE added to the shared part
// would break that.
std::vector<std::pair<std::string, std::string>> directoryViews()
{
    const std::string columns = "SELECT 'SYS' AS OWNER, DIRECTORY_NAME, DIRECTORY_PATH FROM \"SYS.DIR$\"";
    // a user sees the directories granted to him or to PUBLIC
    return {{"DBA_DIRECTORIES", columns},
            {"ALL_DIRECTORIES",
             columns + " D WHERE zv_is_dba() = 1 OR EXISTS (SELECT 1 FROM \"SYS.TABPRIV$\" P WHERE "
                       "P.OWNER = 'SYS' AND P.TABLE_NAME = D.DIRECTORY_NAME AND P.GRANTEE IN (zv_user(), "
                       "'PUBLIC'))"}};
}

// Both paths go through realpath before they are compared, so ".." and symbolic links are already
// resolved. With the directory /data/in, the name "../x" becomes /data/x and is refused with
// ORA-22288.
std::string bfileFilePath(const std::string& directoryPath, const std::string& fileName)
{
    const OraError missing(22285, "ORA-22285: non-existent directory or file for FILEOPEN operation");
    char dirReal[PATH_MAX], fileReal[PATH_MAX];
    // realpath also fails when the folder does not exist, so a directory object may name a missing
    // folder until a file in it is opened.
    if (fileName.empty() || !realpath(directoryPath.c_str(), dirReal)) throw missing;
    const std::string full = std::string(dirReal) + "/" + fileName;
    if (!realpath(full.c_str(), fileReal)) throw missing;
    const std::string dir = dirReal, file = fileReal;
    // The size test comes first because it keeps the index dir.size() inside the string. The slash
    // test is needed besides the prefix test: /data/inner/f starts with /data/in, but its
    // character 8 is 'n' and not '/'.
    if (file.size() <= dir.size() + 1 || file.compare(0, dir.size(), dir) != 0 || file[dir.size()] != '/')
        throw OraError(
            22288, "ORA-22288: file or LOB operation FILEOPEN failed: the file lies outside its directory");
    // Folders, pipes and devices count as missing. Opening a pipe for reading could otherwise
    // block until somebody writes to it.
    struct stat info {};
    if (::stat(fileReal, &info) != 0 || !S_ISREG(info.st_mode)) throw missing;
    return file;
}

// The steps run from locator text to directory name, to stored path, to resolved file, to bytes. A
// directory the view does not show gives the same ORA-22285 as one that does not exist.
std::string bfileContent(SessionCore& s, const std::string& locator, bool lengthOnly)
{
    std::string dir, name;
    if (!parseBfileText(locator, dir, name))
        throw OraError(22275, "ORA-22275: invalid LOB locator specified");
    // the directories the current user may read
    auto rows = queryRows(s, "SELECT DIRECTORY_PATH FROM \"SYS.ALL_DIRECTORIES\" WHERE DIRECTORY_NAME=?1",
                          {Value::text(dir)});
    if (rows.empty() || rows[0].str(0).empty())
        throw OraError(22285, "ORA-22285: non-existent directory or file for FILEOPEN operation");
    const std::string path = bfileFilePath(rows[0].str(0), name);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    // A failed open must be tested before fstat uses the descriptor, and the descriptor is closed
    // here only if the open succeeded and fstat failed.
    if (fd < 0 || ::fstat(fd, &info) != 0) {
        if (fd >= 0) ::close(fd);
        throw OraError(22288, "ORA-22288: file or LOB operation FILEOPEN failed: the file cannot be read");
    }
    // For lengthOnly the size from fstat is the whole answer, and the loop condition then skips
    // reading. Otherwise data starts empty and grows by up to 65536 bytes a turn; a file of 150000
    // bytes may arrive as 65536, 65536 and 18928. A short read is no end, only 0 is.
    std::string data = lengthOnly ? std::to_string(info.st_size) : std::string();
    for (char buf[65536]; !lengthOnly;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        // Nothing owns the descriptor, so each way out has to close it by hand, also before a
        // throw.
        if (n < 0) {
            ::close(fd);
            throw OraError(22288,
                           "ORA-22288: file or LOB operation FILEOPEN failed: the file cannot be read");
        }
        if (n == 0) break;
        data.append(buf, size_t(n));
    }
    ::close(fd);
    return data;
}

namespace ddl {

namespace {

bool directoryExists(SessionCore& s, const std::string& name)
{
    return !queryRows(s, "SELECT 1 FROM \"SYS.DIR$\" WHERE DIRECTORY_NAME=?1", {Value::text(name)}).empty();
}

} // namespace

void createDirectory(Cmd& c, bool replace)
{
    // The cursor already stands on the name, so one token back is the keyword DIRECTORY, where a
    // missing privilege is reported.
    const size_t at = c.i - 1;
    if (!hasSystemPrivilege(c.s, "CREATE ANY DIRECTORY"))
        c.error(1031, "ORA-01031: insufficient privileges", at);
    const size_t nameAt = c.i;
    const std::string name = c.name("ORA-22929: invalid or missing directory name", 22929);
    c.expect("AS");
    if (c.i >= c.end || c.t[c.i].kind != Token::String)
        c.error(22929, "ORA-22929: invalid or missing directory name", c.i);
    const std::string path = c.t[c.i++].text;
    if (c.i < c.end) c.error(933, "ORA-00933: SQL command not properly ended", c.i);
    // Has to be asked before the INSERT OR REPLACE, after which the row exists in both cases and a
    // new directory could not be told from a replaced one.
    const bool exists = directoryExists(c.s, name);
    if (exists && !replace) c.error(955, "ORA-00955: name is already used by an existing object", nameAt);
    execArgs(c.s, "INSERT OR REPLACE INTO \"SYS.DIR$\" VALUES(?1, ?2)",
             {Value::text(name), Value::text(path)});
    // A replaced directory keeps its object entry and its grants; only the path changes.
    if (exists)
        touchObject(c.s, "SYS", name);
    else {
        addObject(c.s, "SYS", name, "DIRECTORY");
        // whoever creates a directory holds its privileges (with the grant option), as a DBA does
        if (!c.s.isDba) {
            std::vector<std::string> privileges = {"READ", "WRITE"};
            if (c.s.database->major >= 11) privileges.push_back("EXECUTE");
            for (const std::string& p : privileges)
                execArgs(c.s,
                         "INSERT OR REPLACE INTO \"SYS.TABPRIV$\" VALUES(?1,'SYS',?2,'SYS',?3,'YES','NO')",
                         {Value::text(c.s.user), Value::text(name), Value::text(p)});
        }
    }
}

// All three tables are cleared by name. If the grants stayed, a directory created later under the
// same name would take them over.
void dropDirectory(Cmd& c)
{
    const size_t at = c.i - 1;
    if (!hasSystemPrivilege(c.s, "DROP ANY DIRECTORY"))
        c.error(1031, "ORA-01031: insufficient privileges", at);
    const size_t nameAt = c.i;
    const std::string name = c.name("ORA-22929: invalid or missing directory name", 22929);
    if (!directoryExists(c.s, name)) c.error(4043, "ORA-04043: object " + name + " does not exist", nameAt);
    for (const char* sql : {"DELETE FROM \"SYS.DIR$\" WHERE DIRECTORY_NAME=?1",
                            "DELETE FROM \"SYS.TABPRIV$\" WHERE OWNER='SYS' AND TABLE_NAME=?1",
                            "DELETE FROM \"SYS.OBJ$\" WHERE OWNER='SYS' AND NAME=?1 AND TYPE='DIRECTORY'"})
        execArgs(c.s, sql, {Value::text(name)});
}

void grantOnDirectory(Cmd& c, bool grant, const std::vector<std::string>& privileges,
                      const std::vector<std::string>& grantees, bool withGrant, size_t privilegesEnd)
{
    const size_t nameAt = c.i;
    const std::string name = c.name("ORA-22929: invalid or missing directory name", 22929);
    if (!directoryExists(c.s, name)) c.error(942, "ORA-00942: table or view does not exist", nameAt);
    if (!c.s.isDba) c.error(1031, "ORA-01031: insufficient privileges", nameAt);
    // The copy is expanded while the caller's list stays as written. The REVOKE branch below
    // compares the two sizes to see whether ALL was expanded.
    std::vector<std::string> list = privileges;
    if (list.size() == 1 && (list[0] == "ALL" || list[0] == "ALL PRIVILEGES"))
        list = c.s.database->major >= 11 ? std::vector<std::string>{"EXECUTE", "READ", "WRITE"}
                                         : std::vector<std::string>{"READ", "WRITE"};
    // Every privilege is checked before the first row is written, so a bad one late in the list
    // leaves no part of the grant behind.
    for (const std::string& p : list)
        if (p != "READ" && p != "WRITE" && !(p == "EXECUTE" && c.s.database->major >= 11))
            c.error(22928, "ORA-22928: invalid privilege on directories", 0);
    for (const std::string& g : grantees)
        for (const std::string& p : list) {
            const std::vector<Value> key = {Value::text(g), Value::text(name), Value::text(p)};
            if (grant)
                execArgs(
                    c.s, "INSERT OR REPLACE INTO \"SYS.TABPRIV$\" VALUES(?1,'SYS',?2,?4,?3,?5,'NO')",
                    {key[0], key[1], key[2], Value::text(c.s.user), Value::text(withGrant ? "YES" : "NO")});
            else {
                // A named privilege that was not granted is an error. ALL turns one entry into two
                // or three, the sizes differ, and privileges the grantee lacks are passed over.
                if (queryRows(c.s,
                              "SELECT 1 FROM \"SYS.TABPRIV$\" WHERE GRANTEE=?1 AND OWNER='SYS' AND "
                              "TABLE_NAME=?2 AND PRIVILEGE=?3",
                              key)
                        .empty() &&
                    list.size() == privileges.size())
                    c.error(1927, "ORA-01927: cannot REVOKE privileges you did not grant", privilegesEnd);
                execArgs(
                    c.s,
                    "DELETE FROM \"SYS.TABPRIV$\" WHERE GRANTEE=?1 AND OWNER='SYS' AND TABLE_NAME=?2 AND "
                    "PRIVILEGE=?3",
                    key);
            }
        }
}

} // namespace ddl

} // namespace zelvar::embedded
