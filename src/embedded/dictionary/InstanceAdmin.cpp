// The instance as the administration views show it. The SGA's areas follow the memory
// parameters (with sga_target set, the buffer cache takes what the other areas leave), so
// that the pools of V$SGASTAT add up to the figures V$PARAMETER gives. The cache and
// statistics counters start from plausible figures and grow with the calls the server
// answers, so no division a monitor makes is by zero. The online redo log groups, their
// members and the switch history are kept in the database file and follow ALTER SYSTEM
// SWITCH LOGFILE / CHECKPOINT and ALTER DATABASE ADD / DROP LOGFILE.

#include "embedded/dictionary/InstanceAdmin.h"
#include "embedded/sql/SqlTrace.h"

#include "embedded/dictionary/DdlSupport.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace zelvar::embedded {

using namespace ddl;

namespace {

// createInstanceCatalog looks only for SYS.LOG$ and then creates all three, so they exist together
// or not at all. MEMBER is a primary key, which keeps a file from belonging to two groups.
const char* logTables[] = {
    "CREATE TABLE \"SYS.LOG$\"(\"GROUP#\" NUMBER PRIMARY KEY, \"THREAD#\" NUMBER, \"SEQUENCE#\" NUMBER, "
    "BYTES NUMBER, ARCHIVED VARCHAR2(3), STATUS VARCHAR2(16), \"FIRST_CHANGE#\" NUMBER, FIRST_TIME DATE)",
    "CREATE TABLE \"SYS.LOGMEMBER$\"(MEMBER VARCHAR2(513) PRIMARY KEY, \"GROUP#\" NUMBER, STATUS "
    "VARCHAR2(7))",
    "CREATE TABLE \"SYS.LOGHIST$\"(\"THREAD#\" NUMBER, \"SEQUENCE#\" NUMBER, \"FIRST_CHANGE#\" NUMBER, "
    "FIRST_TIME DATE, \"SWITCH_CHANGE#\" NUMBER)"};

// The slash at the end is needed, because the seeding appends the file name directly.
const char* logFolder = "/u01/app/oracle/oradata/zelvar/";
constexpr int64_t kLogBytes = 2147483648; // sizes beyond 32 bits
// The distance between the first change numbers of two successive logs. The seeded history and
// switchLogfile both use it, so the ranges join without a gap where the one passes into the other.
constexpr int64_t kChangesPerLog = 50000;

// The time the log n switches before the current one began: about every 4.8 hours with up
// to 3 hours of jitter, so the hours vary from day to day.
std::string instanceAdminSwitchTime(const char* n)
{
    // Builds SQL text, with n as the name of a column in the calling query. The offset is in
    // minutes and 1440.0 turns it into days: for 1 it is 288 + 7 * 17 = 407, for 2 it is 576 + 3 *
    // 17 = 627. The jitter is at most 10 * 17 = 170 minutes, less than the step of 288, so a
    // higher n always gives an earlier time.
    return std::string("zv_sub(strftime('%Y-%m-%d %H:00:00', zv_sysdate()), (") + n + " * 288 + ((" + n +
           " * 7) % 11) * 17) / 1440.0)";
}

// The memory parameters a file made before they were kept lacks.
struct MemoryParam {
    const char* name;
    int type;
    const char* value;
    const char* description;
};
// The presence of log_buffer stands for the whole table when a file is opened. An entry added here
// does not reach a file that already has log_buffer.
const MemoryParam memoryParams[] = {
    {"log_buffer", 3, "2928640", "redo circular buffer size"},
    {"large_pool_size", 6, "0", "size in bytes of large pool"},
    {"java_pool_size", 6, "0", "size in bytes of java pool"},
    {"streams_pool_size", 6, "0", "size in bytes of the streams pool"},
    {"sort_area_size", 3, "65536", "size of in-memory sort work area"},
    {"hash_area_size", 3, "131072", "size of in-memory hash work area"},
    {"db_file_multiblock_read_count", 3, "16", "db block to be read each IO"},
    {"cursor_sharing", 2, "EXACT", "cursor sharing mode"},
    {"statistics_level", 2, "TYPICAL", "statistics level"},
    {"log_checkpoint_interval", 3, "0", "# redo blocks checkpoint threshold"},
};

// What a session may change for itself, and the parameters whose system-wide change takes
// effect for later sessions only.
const char* sessionParameters =
    "('nls_language', 'nls_territory', 'optimizer_mode', 'sql_trace', 'timed_statistics', 'sort_area_size', "
    "'hash_area_size', 'db_file_multiblock_read_count', 'cursor_sharing', 'statistics_level')";
// This list and its neighbours are pasted behind IN in a view's text, so they need their
// parentheses, and the names have to be in lower case as in the parameter table.
const char* deferredParameters = "('sort_area_size', 'hash_area_size')";
// Tested before the deferred list in the view's CASE, so a name in both would count as not
// changeable.
const char* staticParameters =
    "('db_block_size', 'db_name', 'instance_name', 'sga_max_size', 'processes', 'sessions', 'compatible', "
    "'nls_language', 'nls_territory', 'undo_management', 'remote_login_passwordfile', 'log_buffer', "
    "'java_pool_size')";

// The cast matters for bytes above 127: where char is signed they would reach tolower as negative
// numbers, which it does not accept.
std::string lower(std::string text)
{
    for (char& ch : text)
        ch = char(std::tolower(static_cast<unsigned char>(ch)));
    return text;
}

int64_t instanceAdminSizeAt(Cmd& c)
{
    return sizeWithUnit(c, 2236, "ORA-02236: invalid file name");
}

// 'file' [REUSE] or ('file', 'file' ...)
std::vector<std::pair<std::string, size_t>> fileList(Cmd& c)
{
    // Each name is returned with its token position, so that a later check can report the very
    // file that is wrong.
    std::vector<std::pair<std::string, size_t>> files;
    // The parentheses only decide whether a closing one is required. Without them commas still
    // join files into one list, so the caller's own comma is seen only after something else, such
    // as SIZE or TO GROUP, has ended the list.
    const bool list = c.accept("(");
    do {
        if (c.i >= c.end || c.t[c.i].kind != Token::String)
            c.error(2236, "ORA-02236: invalid file name", c.i);
        files.push_back({c.t[c.i].text, c.i});
        ++c.i;
        // REUSE is taken after each file and has no effect, as no file is created on disk here.
        c.accept("REUSE");
    } while (c.accept(","));
    if (list) c.expect(")", 907, "ORA-00907: missing right parenthesis");
    return files;
}

// Moves the cursor past the number. The end test has to come before the token is looked at, since
// the statement may stop right here.
int64_t integerAt(Cmd& c)
{
    if (c.i >= c.end || c.t[c.i].kind != Token::Number)
        c.error(1514, "ORA-01514: error in log name: no such log", c.i);
    return std::atoll(c.t[c.i++].text.c_str());
}

// Needed for message texts only, so a missing parameter falls back to a fixed name and is no
// error.
std::string instanceAdminInstanceName(SessionCore& s)
{
    auto rows = queryRows(s, "SELECT VALUE FROM \"SYS.PARAM$\" WHERE NAME='instance_name'");
    return rows.empty() ? std::string("zelvar") : rows[0].str(0);
}

// A name is taken if it is a redo member or a file of a tablespace. Callers check each file just
// before inserting it, so a name repeated within one statement is caught too: the second 'a.log'
// finds the row of the first.
void checkMemberFree(Cmd& c, const std::string& file, size_t at)
{
    if (!queryRows(c.s, "SELECT 1 FROM \"SYS.LOGMEMBER$\" WHERE MEMBER=?1", {Value::text(file)}).empty() ||
        !queryRows(c.s, "SELECT 1 FROM \"SYS.TS$\" WHERE FILE_NAME=?1", {Value::text(file)}).empty())
        c.error(1577, "ORA-01577: cannot add log file '" + file + "' - file already part of database", at);
}

// ADD LOGFILE [THREAD n] [GROUP n] file-list [SIZE n] [REUSE] [, [GROUP n] ...]
void addLogGroups(Cmd& c)
{
    // The thread number is read and dropped; the rows are written with thread 1.
    if (c.accept("THREAD")) integerAt(c);
    do {
        // Points at GROUP, or at the first file when no number is given, and serves the errors
        // about the group as a whole.
        const size_t at = c.i;
        int64_t group = 0;
        if (c.accept("GROUP")) {
            group = integerAt(c);
            if (!queryRows(c.s, "SELECT 1 FROM \"SYS.LOG$\" WHERE \"GROUP#\"=?1", {Value::integer(group)})
                     .empty())
                c.error(1184, "ORA-01184: logfile group " + std::to_string(group) + " already exists", at);
        } else {
            // Asked again on each turn, after the previous group was inserted. With groups 1 to 3
            // present, two unnumbered groups become 4 and 5; in an empty table the first would be
            // 1.
            group = queryRows(c.s, "SELECT COALESCE(MAX(\"GROUP#\"), 0) + 1 FROM \"SYS.LOG$\"")[0].v[0].i;
        }
        const auto files = fileList(c);
        int64_t bytes = 0;
        if (c.accept("SIZE")) bytes = instanceAdminSizeAt(c);
        c.accept("REUSE");
        // A missing SIZE and a size of 0 both leave bytes at 0, and neither gives a usable group.
        if (bytes == 0)
            c.error(1185, "ORA-01185: logfile group number " + std::to_string(group) + " is invalid", at);
        // A new group waits as UNUSED with sequence 0 until switchLogfile reaches its number and
        // gives it a real sequence and first change.
        execArgs(c.s, "INSERT INTO \"SYS.LOG$\" VALUES(?1, 1, 0, ?2, 'YES', 'UNUSED', 0, NULL)",
                 {Value::integer(group), Value::integer(bytes)});
        for (const auto& [file, fileAt] : files) {
            checkMemberFree(c, file, fileAt);
            execArgs(c.s, "INSERT INTO \"SYS.LOGMEMBER$\" VALUES(?1, ?2, NULL)",
                     {Value::text(file), Value::integer(group)});
        }
    } while (c.accept(","));
}

// ADD LOGFILE MEMBER file-list TO GROUP n [, file-list TO GROUP n]
void addLogMembers(Cmd& c)
{
    // The group is named after its files, so the list is read first and no member is checked or
    // stored before the group is known to exist.
    do {
        const auto files = fileList(c);
        c.expect("TO");
        c.expect("GROUP");
        const size_t groupAt = c.i;
        const int64_t group = integerAt(c);
        if (queryRows(c.s, "SELECT 1 FROM \"SYS.LOG$\" WHERE \"GROUP#\"=?1", {Value::integer(group)}).empty())
            c.error(1514, "ORA-01514: error in log name: no such log", groupAt);
        for (const auto& [file, fileAt] : files) {
            checkMemberFree(c, file, fileAt);
            // a new member is INVALID until the log is written to again
            execArgs(c.s, "INSERT INTO \"SYS.LOGMEMBER$\" VALUES(?1, ?2, 'INVALID')",
                     {Value::text(file), Value::integer(group)});
        }
    } while (c.accept(","));
}

// DROP LOGFILE GROUP n [, GROUP n]
void dropLogGroups(Cmd& c)
{
    // Read once ahead of the loop, because three of the messages below carry it.
    const std::string instance = instanceAdminInstanceName(c.s);
    do {
        const size_t at = c.i;
        c.expect("GROUP");
        const int64_t group = integerAt(c);
        const std::string g = std::to_string(group);
        auto rows =
            queryRows(c.s, "SELECT STATUS FROM \"SYS.LOG$\" WHERE \"GROUP#\"=?1", {Value::integer(group)});
        if (rows.empty()) c.error(1514, "ORA-01514: error in log name: no such log", at);
        const std::string status = rows[0].str(0);
        // The state of the group is tested before the number of groups, so with two groups left
        // the current one is still reported as current. An ACTIVE group can be dropped after a
        // checkpoint or one more switch.
        if (status == "CURRENT")
            c.error(1623,
                    "ORA-01623: log " + g + " is current log for instance " + instance +
                        " (thread 1) - cannot drop",
                    at);
        if (status == "ACTIVE")
            c.error(1624,
                    "ORA-01624: log " + g + " needed for crash recovery of instance " + instance +
                        " (thread 1)",
                    at);
        // Counted anew for each group. With three groups, GROUP 1, GROUP 2 removes the first and
        // fails on the second, because only two are left by then. Keeping at least two means that
        // switchLogfile always has another group to go to.
        if (queryRows(c.s, "SELECT COUNT(*) FROM \"SYS.LOG$\"")[0].v[0].i <= 2)
            c.error(1567,
                    "ORA-01567: dropping log " + g + " would leave less than 2 log files for instance " +
                        instance + " (thread 1)",
                    at);
        // The members go along with the group; if they stayed, checkMemberFree would go on
        // refusing their file names.
        execArgs(c.s, "DELETE FROM \"SYS.LOGMEMBER$\" WHERE \"GROUP#\"=?1", {Value::integer(group)});
        execArgs(c.s, "DELETE FROM \"SYS.LOG$\" WHERE \"GROUP#\"=?1", {Value::integer(group)});
    } while (c.accept(","));
}

// DROP LOGFILE MEMBER 'file' [, 'file']
void dropLogMembers(Cmd& c)
{
    do {
        if (c.i >= c.end || c.t[c.i].kind != Token::String)
            c.error(2236, "ORA-02236: invalid file name", c.i);
        const size_t at = c.i;
        const std::string file = c.t[c.i++].text;
        // One query fetches the group, its status and its number of members, in that order; the
        // tests below rely on the positions 0, 1 and 2.
        auto rows =
            queryRows(c.s,
                      "SELECT M.\"GROUP#\", L.STATUS, (SELECT COUNT(*) FROM \"SYS.LOGMEMBER$\" O WHERE "
                      "O.\"GROUP#\"=M.\"GROUP#\") FROM \"SYS.LOGMEMBER$\" M JOIN \"SYS.LOG$\" L ON "
                      "L.\"GROUP#\"=M.\"GROUP#\" WHERE M.MEMBER=?1",
                      {Value::text(file)});
        if (rows.empty()) c.error(1514, "ORA-01514: error in log name: no such log", at);
        const std::string g = rows[0].str(0);
        // Comes before the test for the current log, so the only member of the current group is
        // reported as the last member.
        if (rows[0].v[2].i <= 1)
            c.error(361, "ORA-00361: cannot remove last log member " + file + " for group " + g, at);
        if (rows[0].str(1) == "CURRENT")
            c.error(1609, "ORA-01609: log " + g + " is the current log for thread 1 - cannot drop members",
                    at);
        execArgs(c.s, "DELETE FROM \"SYS.LOGMEMBER$\" WHERE MEMBER=?1", {Value::text(file)});
    } while (c.accept(","));
}

// Closes the current log and opens the next. The next group is found by sorting on the comparison
// itself, which is 1 for higher numbers: from group 1 of three the order is 2, 3, 1, and from
// group 3 no number is higher, so group 1 comes first.
void switchLogfile(SessionCore& s)
{
    auto current = queryRows(s, "SELECT \"GROUP#\", \"SEQUENCE#\", \"FIRST_CHANGE#\", FIRST_TIME FROM "
                                "\"SYS.LOG$\" WHERE STATUS='CURRENT'");
    // Without a current log there is nothing to close, and the call does nothing.
    if (current.empty()) return;
    const int64_t group = current[0].v[0].i, sequence = current[0].v[1].i;
    // The first change of the log to be opened. On a freshly seeded file group 3 is current with
    // sequence 161 and first change 12008050000, so this is 12008100000 and the history row for
    // 161 ends at 12008099999.
    const int64_t change = current[0].v[2].i + kChangesPerLog;
    // the next group in number order, after the last the first
    auto next =
        queryRows(s, "SELECT \"GROUP#\" FROM \"SYS.LOG$\" ORDER BY \"GROUP#\" > ?1 DESC, \"GROUP#\" LIMIT 1",
                  {Value::integer(group)});
    // The history row is made from the values read at the start, because that group's row is
    // overwritten when its turn comes again.
    execArgs(s, "INSERT INTO \"SYS.LOGHIST$\" VALUES(1, ?1, ?2, ?3, ?4)",
             {Value::integer(sequence), current[0].v[2], current[0].v[3], Value::integer(change - 1)});
    // the log before the closed one has been checkpointed meanwhile
    s.exec("UPDATE \"SYS.LOG$\" SET STATUS='INACTIVE' WHERE STATUS='ACTIVE'");
    // Has to follow the update that ends the older ACTIVE state, which would otherwise turn the
    // log just closed INACTIVE as well.
    execArgs(s, "UPDATE \"SYS.LOG$\" SET STATUS='ACTIVE' WHERE \"GROUP#\"=?1", {Value::integer(group)});
    // next holds a row for certain, since the current group itself would match the query. With two
    // groups the target was ACTIVE a moment ago and has just been released above.
    execArgs(s,
             "UPDATE \"SYS.LOG$\" SET STATUS='CURRENT', \"SEQUENCE#\"=?2, \"FIRST_CHANGE#\"=?3, "
             "FIRST_TIME=zv_sysdate(), ARCHIVED='NO' WHERE \"GROUP#\"=?1",
             {next[0].v[0], Value::integer(sequence + 1), Value::integer(change)});
    // the members added since are written now
    execArgs(s, "UPDATE \"SYS.LOGMEMBER$\" SET STATUS=NULL WHERE \"GROUP#\"=?1", {next[0].v[0]});
}

} // namespace

// Runs for new and for older files and has two independent parts: the log tables with their seeded
// past, and the memory parameters. Each part tests for itself whether it still has to be done.
void createInstanceCatalog(SessionCore& s)
{
    if (queryRows(s, "SELECT 1 FROM sqlite_master WHERE name='SYS.LOG$'").empty()) {
        for (const char* sql : logTables)
            s.exec(sql);
        // three groups of one member, the third current, after 160 switches
        const std::string base = "12000000000";
        // X runs from 0 to 2 and gives group 3 with sequence 161, group 2 with 160 and group 1
        // with 159, so a lower group number is an older log.
        s.exec("WITH RECURSIVE N(X) AS (SELECT 0 UNION ALL SELECT X + 1 FROM N WHERE X < 2) INSERT INTO "
               "\"SYS.LOG$\" SELECT 3 - X, 1, 161 - X, " +
               std::to_string(kLogBytes) + ", 'NO', CASE WHEN X = 0 THEN 'CURRENT' ELSE 'INACTIVE' END, " +
               base + " + (161 - X) * " + std::to_string(kChangesPerLog) + ", " +
               instanceAdminSwitchTime("X") + " FROM N");
        // Selects from the groups, so it has to run after they are inserted. Group 1 gets
        // redo01.log.
        s.exec(std::string("INSERT INTO \"SYS.LOGMEMBER$\" SELECT '") + logFolder +
               "redo0' || \"GROUP#\" || '.log', \"GROUP#\", NULL FROM \"SYS.LOG$\"");
        // X runs from 1 to 160 and writes sequences 160 down to 1. Each log ends one change before
        // the next begins: 160 ends at 12008049999 and the current log 161 begins at 12008050000.
        // The start times use the same X as the groups, so sequence 160 has the same time here and
        // in its group.
        s.exec("WITH RECURSIVE N(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM N WHERE X < 160) INSERT INTO "
               "\"SYS.LOGHIST$\" SELECT 1, 161 - X, " +
               base + " + (161 - X) * " + std::to_string(kChangesPerLog) + ", " +
               instanceAdminSwitchTime("X") + ", " + base + " + (162 - X) * " +
               std::to_string(kChangesPerLog) + " - 1 FROM N");
    }
    // (a new file gets them once its parameters are seeded)
    if (!queryRows(s, "SELECT 1 FROM \"SYS.PARAM$\" WHERE NAME='db_block_size'").empty() &&
        queryRows(s, "SELECT 1 FROM \"SYS.PARAM$\" WHERE NAME='log_buffer'").empty()) {
        // NUM is worked out inside each statement as the highest so far plus one, so the entries
        // are numbered on from the stored parameters in the order of the table.
        for (const MemoryParam& p : memoryParams)
            execArgs(s,
                     "INSERT OR IGNORE INTO \"SYS.PARAM$\" VALUES((SELECT COALESCE(MAX(NUM), 0) + 1 FROM "
                     "\"SYS.PARAM$\"), ?1, ?2, ?3, 'TRUE', ?4)",
                     {Value::text(p.name), Value::integer(p.type), Value::text(p.value),
                      Value::text(p.description)});
    }
}

// Adds the instance views to a list of name and SELECT text, or replaces those already there. The
// texts are fixed here, but the parameters and counters in them are read when a view is queried,
// so later changes show without building the views again.
void mergeInstanceViews(std::vector<std::pair<std::string, std::string>>& views)
{
    // A known name keeps its place in the list and gets the new text, which prevents a second
    // entry for the same view.
    auto put = [&](const std::string& name, std::string sql) {
        auto it = std::find_if(views.begin(), views.end(), [&](const auto& v) { return v.first == name; });
        if (it != views.end())
            it->second = std::move(sql);
        else
            views.push_back({name, std::move(sql)});
    };
    // the areas of the SGA in bytes, from the parameters (0 or missing: the automatic size)
    auto param = [](const char* name) {
        // Yields an SQL expression and not a value. A missing row becomes 0 through COALESCE, and
        // text that does not begin with a number is cast to 0, so both mean the automatic size.
        return std::string("COALESCE((SELECT CAST(VALUE AS INTEGER) FROM \"SYS.PARAM$\" WHERE NAME='") +
               name + "'), 0)";
    };
    auto orDefault = [&](const char* name, const char* automatic) {
        return "CASE WHEN " + param(name) + " > 0 THEN " + param(name) + " ELSE " + automatic + " END";
    };
    // Works out each area once, for V_$SGASTAT to list. With sga_target at 629145600 and the other
    // parameters at 0 or missing, the fixed part, log buffer and pools take 163573804 bytes and
    // the buffer cache gets the other 465571796. A larger db_cache_size wins over that remainder;
    // without sga_target the cache is db_cache_size or 25165824.
    const std::string areas =
        "WITH P AS (SELECT 1261612 AS FIXED, " + orDefault("log_buffer", "2928640") + " AS LOGBUF, " +
        orDefault("shared_pool_size", "150994944") + " AS SP, " + orDefault("large_pool_size", "4194304") +
        " AS LP, " + orDefault("java_pool_size", "4194304") + " AS JP, " + param("streams_pool_size") +
        " AS STP, " + param("sga_target") + " AS SGA, " + param("db_cache_size") +
        " AS DBC), Q AS (SELECT *, CASE WHEN SGA > 0 "
        "THEN "
        "max(DBC, SGA - FIXED - LOGBUF - SP - LP - JP - STP) WHEN DBC > 0 THEN DBC ELSE 25165824 END AS BC, "
        "SP / 3 AS SQLAREA FROM P) ";
    // In each divided pool "free memory" is computed as what remains, never as a share of its own,
    // so integer division cannot spoil the sum. A shared pool of 150994944 has 50331648, 25165824,
    // 6291456 and 12582912 in use and 56623104 free. The streams pool has a row only when its size
    // is above 0.
    put("V_$SGASTAT",
        areas +
            "SELECT NULL AS POOL, 'fixed_sga' AS NAME, FIXED AS BYTES FROM Q UNION ALL SELECT NULL, "
            "'buffer_cache', BC FROM Q UNION ALL SELECT NULL, 'log_buffer', LOGBUF FROM Q UNION ALL SELECT "
            "'shared pool', 'sql area', SQLAREA FROM Q UNION ALL SELECT 'shared pool', 'library cache', SP / "
            "6 "
            "FROM Q UNION ALL SELECT 'shared pool', 'row cache', SP / 24 FROM Q UNION ALL SELECT 'shared "
            "pool', "
            "'miscellaneous', SP / 12 FROM Q UNION ALL SELECT 'shared pool', 'free memory', SP - SQLAREA - "
            "SP / "
            "6 - SP / 24 - SP / 12 FROM Q UNION ALL SELECT 'large pool', 'PX msg pool', LP / 8 FROM Q UNION "
            "ALL "
            "SELECT 'large pool', 'free memory', LP - LP / 8 FROM Q UNION ALL SELECT 'java pool', 'joxlod "
            "exec "
            "hp', JP / 4 FROM Q UNION ALL SELECT 'java pool', 'free memory', JP - JP / 4 FROM Q UNION ALL "
            "SELECT "
            "'streams pool', 'free memory', STP FROM Q WHERE STP > 0");
    // Sums the rows of V_$SGASTAT, so the two views cannot disagree. The variable part is chosen
    // by a POOL that is not NULL, which means that a new row without a pool would be missing from
    // the total unless it is added here.
    put("V_$SGA",
        "SELECT 'Fixed Size' AS NAME, SUM(BYTES) AS VALUE FROM \"SYS.V_$SGASTAT\" WHERE NAME = 'fixed_sga' "
        "UNION ALL SELECT 'Variable Size', SUM(BYTES) FROM \"SYS.V_$SGASTAT\" WHERE POOL IS NOT NULL UNION "
        "ALL "
        "SELECT 'Database Buffers', SUM(BYTES) FROM \"SYS.V_$SGASTAT\" WHERE NAME = 'buffer_cache' UNION ALL "
        "SELECT 'Redo Buffers', SUM(BYTES) FROM \"SYS.V_$SGASTAT\" WHERE NAME = 'log_buffer'");
    // namespaces of the library cache: gets follow the parses, pins the executions
    put("V_$LIBRARYCACHE",
        "SELECT NAMESPACE, GETS, GETS - MISSES AS GETHITS, round((GETS - MISSES) * 1.0 / GETS, 10) AS "
        "GETHITRATIO, PINS, PINS - MISSES * 2 AS PINHITS, round((PINS - MISSES * 2) * 1.0 / PINS, 10) AS "
        "PINHITRATIO, RELOADS, INVALIDATIONS, 0 AS DLM_LOCK_REQUESTS FROM (SELECT 'SQL AREA' AS NAMESPACE, "
        "5210 + zv_calls('PARSES') AS GETS, 310 + zv_calls('PARSES') / 20 AS MISSES, 21840 + 3 * "
        "zv_calls('EXECUTES') AS PINS, 14 + zv_calls('EXECUTES') / 2000 AS RELOADS, 9 AS INVALIDATIONS "
        "UNION ALL SELECT 'TABLE/PROCEDURE', 3120 + zv_calls('QUERIES'), 240, 9630 + 2 * "
        "zv_calls('EXECUTES'), "
        "6, 0 UNION ALL SELECT 'BODY', 412, 21, 1808 + zv_calls('EXECUTES') / 10, 0, 0 UNION ALL SELECT "
        "'TRIGGER', 96, 8, 310, 0, 0 UNION ALL SELECT 'INDEX', 220 + zv_calls('QUERIES') / 4, 47, 260 + "
        "zv_calls('QUERIES') / 4, 0, 0 UNION ALL SELECT 'CLUSTER', 905, 5, 1380, 0, 0)");
    // the dictionary cache: gets follow the parses
    put("V_$ROWCACHE",
        "SELECT \"CACHE#\", 'PARENT' AS TYPE, 0 AS SUBORDINATE#, PARAMETER, 120 AS COUNT, 100 AS USAGE, 0 AS "
        "FIXED, GETS, GETMISSES, 0 AS SCANS, 0 AS SCANMISSES, 0 AS SCANCOMPLETES, MODIFICATIONS, 0 AS "
        "FLUSHES "
        "FROM (SELECT 8 AS \"CACHE#\", 'dc_objects' AS PARAMETER, 40210 + 4 * zv_calls('PARSES') AS GETS, "
        "1520 + zv_calls('PARSES') / 50 AS GETMISSES, 85 AS MODIFICATIONS UNION ALL SELECT 10, 'dc_users', "
        "61200 + 3 * zv_calls('PARSES') + zv_calls('LOGONS'), 48, 0 UNION ALL SELECT 16, "
        "'dc_histogram_defs', "
        "25880 + 2 * zv_calls('QUERIES'), 2310, 12 UNION ALL SELECT 13, 'dc_sequences', 310, 24, 310 UNION "
        "ALL "
        "SELECT 11, 'dc_segments', 9830 + zv_calls('EXECUTES') / 4, 660, 40 UNION ALL SELECT 14, "
        "'dc_tablespaces', 18940 + zv_calls('EXECUTES') / 2, 9, 0)");
    // A real call counter is preferred, then zv_grown, which hands the stored figure back for a
    // name it has no formula for. The LEFT JOIN keeps the statistics that have no counter.
    put("V_$SYSSTAT",
        "SELECT N.\"STATISTIC#\" AS \"STATISTIC#\", N.NAME AS NAME, N.CLASS AS CLASS, COALESCE(C.VALUE, "
        "zv_grown(N.NAME, N.VALUE)) AS VALUE, 0 AS STAT_ID FROM \"SYS.STATNAME$\" N LEFT JOIN zv_call_stats "
        "C "
        "ON C.NAME = N.NAME");
    // the redo logs kept in the file
    put("V_$LOG",
        "SELECT L.\"GROUP#\" AS \"GROUP#\", L.\"THREAD#\" AS \"THREAD#\", L.\"SEQUENCE#\" AS \"SEQUENCE#\", "
        "L.BYTES AS BYTES, (SELECT COUNT(*) FROM \"SYS.LOGMEMBER$\" M WHERE M.\"GROUP#\" = L.\"GROUP#\") AS "
        "MEMBERS, L.ARCHIVED AS ARCHIVED, L.STATUS AS STATUS, L.\"FIRST_CHANGE#\" AS \"FIRST_CHANGE#\", "
        "L.FIRST_TIME AS FIRST_TIME FROM \"SYS.LOG$\" L");
    // STATUS is NULL for a member in use and INVALID for one added to an existing group, until a
    // switch makes that group current.
    put("V_$LOGFILE",
        "SELECT \"GROUP#\", STATUS, 'ONLINE' AS TYPE, MEMBER, 'NO' AS IS_RECOVERY_DEST_FILE FROM "
        "\"SYS.LOGMEMBER$\"");
    put("V_$LOGHIST",
        "SELECT \"THREAD#\", \"SEQUENCE#\", \"FIRST_CHANGE#\", FIRST_TIME, \"SWITCH_CHANGE#\" FROM "
        "\"SYS.LOGHIST$\"");
    // a session sees its own values; the system values stay in V$SYSTEM_PARAMETER
    const std::string modifiable = std::string("CASE WHEN NAME IN ") + sessionParameters +
                                   " OR NAME LIKE 'nls\\_%' ESCAPE '\\' THEN 'TRUE' "
                                   "ELSE 'FALSE' END AS ISSES_MODIFIABLE, CASE WHEN NAME IN " +
                                   staticParameters + " THEN 'FALSE' WHEN NAME IN " + deferredParameters +
                                   " THEN 'DEFERRED' ELSE 'IMMEDIATE' END AS "
                                   "ISSYS_MODIFIABLE, ";
    // Stops before FROM so that V_$PARAMETER2 can add its two columns. A value set in the session
    // takes precedence when ISMODIFIED is chosen, and only then does a change made system-wide
    // count.
    const std::string parameter =
        "SELECT NUM, NAME, TYPE, zv_param(NAME, VALUE) AS VALUE, zv_param(NAME, VALUE) AS DISPLAY_VALUE, "
        "CASE WHEN zv_param_set(NAME) = 1 THEN 'FALSE' ELSE ISDEFAULT END AS ISDEFAULT, " +
        modifiable +
        "CASE WHEN zv_param_set(NAME) = 1 THEN 'MODIFIED' WHEN ISDEFAULT = 'FALSE' THEN 'SYSTEM_MOD' ELSE "
        "'FALSE' END AS ISMODIFIED, 'FALSE' AS ISADJUSTED, 'FALSE' AS ISDEPRECATED, DESCRIPTION";
    put("V_$PARAMETER", parameter + " FROM \"SYS.PARAM$\"");
    put("V_$PARAMETER2", parameter + ", 1 AS ORDINAL, NULL AS UPDATE_COMMENT FROM \"SYS.PARAM$\"");
    // Reads the stored value without zv_param, so a session's own setting does not show here.
    // setSessionParameter takes ISSES_MODIFIABLE from this view and depends on that column.
    put("V_$SYSTEM_PARAMETER",
        "SELECT NUM, NAME, TYPE, VALUE, VALUE AS DISPLAY_VALUE, ISDEFAULT, " + modifiable +
            "CASE WHEN ISDEFAULT = 'FALSE' THEN 'MODIFIED' ELSE 'FALSE' END AS ISMODIFIED, 'FALSE' AS "
            "ISADJUSTED, 'FALSE' AS ISDEPRECATED, DESCRIPTION FROM \"SYS.PARAM$\"");
}

// The callbacks capture nothing, as SQLite takes plain function pointers, and reach the session
// through the user data. No destructor is given, so the session has to outlive the connection. A
// null session registers nothing.
void registerInstanceFunctions(sqlite3* db, SessionCore* core)
{
    if (!core) return;
    // zv_calls(name): the calls the server has answered since it started
    sqlite3_create_function_v2(
        db, "zv_calls", 1, SQLITE_UTF8, core,
        [](sqlite3_context* ctx, int, sqlite3_value** argv) {
            auto* s = static_cast<SessionCore*>(sqlite3_user_data(ctx));
            const unsigned char* p = sqlite3_value_text(argv[0]);
            const std::string name = p ? reinterpret_cast<const char*>(p) : "";
            // Maps the names used in the view texts to the counters. A name that is not listed, or
            // NULL, gives 0 and no error.
            static const std::pair<const char*, CallStat> kinds[] = {
                {"LOGONS", CallStat::Logons},       {"COMMITS", CallStat::Commits},
                {"ROLLBACKS", CallStat::Rollbacks}, {"CALLS", CallStat::UserCalls},
                {"EXECUTES", CallStat::Executes},   {"PARSES", CallStat::Parses},
                {"QUERIES", CallStat::Queries}};
            int64_t v = 0;
            for (const auto& [kind, stat] : kinds)
                if (name == kind) v = s->database->callCount(stat);
            sqlite3_result_int64(ctx, v);
        },
        nullptr, nullptr, nullptr);
    // zv_grown(name, base): a statistic that grows with the work done
    sqlite3_create_function_v2(
        db, "zv_grown", 2, SQLITE_UTF8, core,
        [](sqlite3_context* ctx, int, sqlite3_value** argv) {
            auto* s = static_cast<SessionCore*>(sqlite3_user_data(ctx));
            const unsigned char* p = sqlite3_value_text(argv[0]);
            const std::string name = p ? reinterpret_cast<const char*>(p) : "";
            auto calls = [&](CallStat stat) { return s->database->callCount(stat); };
            const int64_t executes = calls(CallStat::Executes), queries = calls(CallStat::Queries),
                          commits = calls(CallStat::Commits), parses = calls(CallStat::Parses);
            // Kept apart from the chain below because "session logical reads" has to equal the sum
            // of the two. Before any call that is 182345 + 2456789 = 2639134 against 35417
            // physical reads, a cache hit ratio of about 98.7 percent.
            const int64_t blockGets = 182345 + 6 * executes + 4 * commits;
            const int64_t consistentGets = 2456789 + 25 * queries + 10 * executes;
            // Marks a name without a formula. The formulas start from positive figures and only
            // add counts, so a negative value is free for this use.
            int64_t v = -1;
            if (name == "db block gets")
                v = blockGets;
            else if (name == "consistent gets")
                v = consistentGets;
            else if (name == "session logical reads")
                v = blockGets + consistentGets;
            else if (name == "physical reads")
                v = 35417 + executes / 4 + queries / 8;
            else if (name == "physical writes")
                v = 12890 + commits * 2;
            else if (name == "sorts (memory)")
                v = 4521 + queries;
            else if (name == "sorts (disk)")
                v = 2 + queries / 2000;
            else if (name == "recursive calls")
                v = 10233 + 7 * executes;
            else if (name == "redo size")
                v = 503212 + 2048 * commits + 512 * executes;
            else if (name == "parse count (hard)")
                v = 812 + parses / 10;
            else if (name == "table scans (short tables)")
                v = 1520 + queries / 2;
            // The stored argument is passed through as it is, including its type and a possible
            // NULL.
            if (v < 0)
                sqlite3_result_value(ctx, argv[1]);
            else
                sqlite3_result_int64(ctx, v);
        },
        nullptr, nullptr, nullptr);
    // zv_param(name, value): the session's own value of the parameter, else the system's
    sqlite3_create_function_v2(
        db, "zv_param", 2, SQLITE_UTF8, core,
        [](sqlite3_context* ctx, int, sqlite3_value** argv) {
            auto* s = static_cast<SessionCore*>(sqlite3_user_data(ctx));
            const unsigned char* p = sqlite3_value_text(argv[0]);
            const std::string name = p ? reinterpret_cast<const char*>(p) : "";
            // The keys here are in lower case, as setSessionParameter writes them and as the
            // parameter table spells the names. The first match wins, so these values come before
            // the NLS settings.
            if (auto it = s->parameters.find(name); it != s->parameters.end()) {
                // SQLITE_TRANSIENT makes SQLite take a copy, since the session may change or
                // remove the entry while the result is still in use.
                sqlite3_result_text(ctx, it->second.c_str(), -1, SQLITE_TRANSIENT);
                return;
            }
            // This map is keyed in upper case, so the name from the table is converted before the
            // lookup.
            if (auto it = s->nlsOther.find(upperAscii(name)); it != s->nlsOther.end()) {
                sqlite3_result_text(ctx, it->second.c_str(), -1, SQLITE_TRANSIENT);
                return;
            }
            if (name == "user_dump_dest") {
                // the folder the trace files really go to
                const unsigned char* v = sqlite3_value_text(argv[1]);
                const std::string folder =
                    traceFolderOf(s->database->file, v ? reinterpret_cast<const char*>(v) : "", false);
                // The folder is a local string that ends with this call, so SQLite has to copy it.
                sqlite3_result_text(ctx, folder.c_str(), -1, SQLITE_TRANSIENT);
                return;
            }
            sqlite3_result_value(ctx, argv[1]);
        },
        nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(
        db, "zv_param_set", 1, SQLITE_UTF8, core,
        [](sqlite3_context* ctx, int, sqlite3_value** argv) {
            auto* s = static_cast<SessionCore*>(sqlite3_user_data(ctx));
            const unsigned char* p = sqlite3_value_text(argv[0]);
            const std::string name = p ? reinterpret_cast<const char*>(p) : "";
            // Looks in the same two maps as zv_param. If one function learned of a further source
            // and the other did not, a view could show a session value and call it unmodified.
            sqlite3_result_int(ctx, s->parameters.count(name) || s->nlsOther.count(upperAscii(name)) ? 1 : 0);
        },
        nullptr, nullptr, nullptr);
}

// Returns false when the statement is neither of the two kinds handled here, so that the caller
// can try other forms of ALTER SYSTEM.
bool alterSystemInstance(Cmd& c)
{
    if (c.accept("SWITCH")) {
        c.expect("LOGFILE", 2065, "ORA-02065: illegal option for ALTER SYSTEM");
        switchLogfile(c.s);
        return true;
    }
    if (c.accept("CHECKPOINT")) {
        if (!c.accept("GLOBAL")) c.accept("LOCAL");
        // After a switch the closed log is ACTIVE and dropLogGroups refuses it; this releases it
        // without a further switch.
        c.s.exec("UPDATE \"SYS.LOG$\" SET STATUS='INACTIVE' WHERE STATUS='ACTIVE'");
        return true;
    }
    return false;
}

bool alterDatabaseLogfile(Cmd& c)
{
    // Looks at two tokens without taking either, since ADD and DROP may begin other clauses and
    // the caller needs the cursor unmoved when the answer is false. The length test protects the
    // access to the second token.
    if (!(c.is("ADD") || c.is("DROP")) || c.i + 1 >= c.end || !c.t[c.i + 1].is("LOGFILE")) return false;
    const bool add = c.accept("ADD");
    if (!add) c.expect("DROP");
    c.expect("LOGFILE");
    // MEMBER decides between files of an existing group and whole groups, for ADD and DROP alike.
    const bool member = c.accept("MEMBER");
    if (add)
        member ? addLogMembers(c) : addLogGroups(c);
    else
        member ? dropLogMembers(c) : dropLogGroups(c);
    // The handlers stop at the first token they do not know, so what is left over shows up here.
    if (c.i < c.end) c.error(933, "ORA-00933: SQL command not properly ended", c.i);
    return true;
}

// Turns a number with one unit letter into bytes: 64M has two digits and the shift 20, which gives
// 67108864. Anything else comes back as written, such as 65536 with no unit, EXACT with no digits,
// 10MB with two letters, or a number of more than twelve digits.
std::string parameterValue(const std::string& written)
{
    size_t digits = 0;
    while (digits < written.size() && std::isdigit(static_cast<unsigned char>(written[digits])))
        ++digits;
    if (digits == 0 || digits + 1 != written.size() || digits > 12) return written;
    const char unit = char(std::toupper(static_cast<unsigned char>(written.back())));
    const int shift = unit == 'K' ? 10 : unit == 'M' ? 20 : unit == 'G' ? 30 : -1;
    if (shift < 0) return written;
    return std::to_string(std::atoll(written.substr(0, digits).c_str()) << shift);
}

// Tells three cases apart: false for a name that is no stored parameter, which leaves the decision
// to the caller, an error for one a session may not change, and true once the value is set.
bool setSessionParameter(Cmd& c, const std::string& name, const std::string& value, size_t at)
{
    const std::string p = lower(name);
    // Asking the view keeps the rule in one place, so what V$PARAMETER shows as modifiable and
    // what is accepted here agree.
    auto rows = queryRows(c.s, "SELECT ISSES_MODIFIABLE FROM \"SYS.V_$SYSTEM_PARAMETER\" WHERE NAME=?1",
                          {Value::text(p)});
    if (rows.empty()) return false;
    if (rows[0].str(0) != "TRUE")
        c.error(2096, "ORA-02096: specified initialization parameter is not modifiable with this option", at);
    // Changes this session's map only. The stored row stays as it is, and zv_param finds the value
    // under the lower-case name.
    c.s.parameters[p] = parameterValue(value);
    return true;
}

} // namespace zelvar::embedded
