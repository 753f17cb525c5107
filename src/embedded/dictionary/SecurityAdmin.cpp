/*
 * Keeps profiles, tablespace quotas and failed logon counts as rows of three catalog tables, which
 * createSecurityCatalog has to create before the other functions read or write them. One static
 * array of resources drives the seeding of the profile DEFAULT, the parsing of LIMIT clauses and
 * the RESOURCE_TYPE column of DBA_PROFILES. The PROFILE commands check the right first, read their
 * text through the Cmd cursor and write after their checks. The logon functions read the stored
 * limits back and change the failure count and the account status together, in a write transaction
 * of their own.
 */
#include "embedded/dictionary/SecurityAdmin.h"

#include "embedded/dictionary/DdlSupport.h"

#include <chrono>
#include <cstdlib>

namespace zelvar::embedded {

namespace {

// One limit a profile can have. The type is the text DBA_PROFILES shows as RESOURCE_TYPE.
struct Resource {
    const char* name;
    const char* type;
    const char* defaultLimit; // of the profile DEFAULT; nullptr for NULL
};

// The single list of known resources: limitsAt refuses names outside it, and createProfile writes
// one row for each entry. passwordLimit falls back to the value here when the stored rows give
// none.
const Resource resources[] = {
    {"COMPOSITE_LIMIT", "KERNEL", "UNLIMITED"},
    {"SESSIONS_PER_USER", "KERNEL", "UNLIMITED"},
    {"CPU_PER_SESSION", "KERNEL", "UNLIMITED"},
    {"CPU_PER_CALL", "KERNEL", "UNLIMITED"},
    {"LOGICAL_READS_PER_SESSION", "KERNEL", "UNLIMITED"},
    {"LOGICAL_READS_PER_CALL", "KERNEL", "UNLIMITED"},
    {"IDLE_TIME", "KERNEL", "UNLIMITED"},
    {"CONNECT_TIME", "KERNEL", "UNLIMITED"},
    {"PRIVATE_SGA", "KERNEL", "UNLIMITED"},
    {"FAILED_LOGIN_ATTEMPTS", "PASSWORD", "10"},
    {"PASSWORD_LIFE_TIME", "PASSWORD", "180"},
    {"PASSWORD_REUSE_TIME", "PASSWORD", "UNLIMITED"},
    {"PASSWORD_REUSE_MAX", "PASSWORD", "UNLIMITED"},
    {"PASSWORD_VERIFY_FUNCTION", "PASSWORD", "NULL"},
    {"PASSWORD_LOCK_TIME", "PASSWORD", "1"},
    {"PASSWORD_GRACE_TIME", "PASSWORD", "7"},
};

// Compares the exact text, so the name must come in capitals as in the array. The pointer refers
// to static data and stays valid; an unknown name gives nullptr.
const Resource* resourceNamed(const std::string& name)
{
    for (const Resource& r : resources)
        if (name == r.name) return &r;
    return nullptr;
}

// Each PROFILE command calls this before it looks at anything else, so a user without the right
// learns neither whether a profile exists nor what is wrong with the text.
void requireDba(ddl::Cmd& c, size_t at)
{
    if (!c.s.isDba) c.error(1031, "ORA-01031: insufficient privileges", at);
}

// LIMIT resource value ...: the limits given, as texts.
std::vector<std::pair<std::string, std::string>> limitsAt(ddl::Cmd& c)
{
    std::vector<std::pair<std::string, std::string>> limits;
    // The first LIMIT is required, but nothing has to follow it: an empty list is a valid result.
    c.expect("LIMIT", 2376, "ORA-02376: invalid or redundant resource");
    while (c.i < c.end) {
        // The word may be repeated before each resource, as in LIMIT IDLE_TIME 30 LIMIT
        // CONNECT_TIME 60.
        c.accept("LIMIT");
        const size_t at = c.i;
        const std::string name = c.name("ORA-02376: invalid or redundant resource", 2376);
        if (!resourceNamed(name)) c.error(2376, "ORA-02376: invalid or redundant resource", at);
        std::string value;
        // These two words are tried first because every resource takes them; the branches after
        // them depend on the resource.
        if (c.accept("UNLIMITED"))
            value = "UNLIMITED";
        else if (c.accept("DEFAULT"))
            value = "DEFAULT";
        else if (name == "PASSWORD_VERIFY_FUNCTION")
            value = c.accept("NULL") ? "NULL" : c.name("ORA-02377: invalid resource limit", 2377);
        else if (name == "PRIVATE_SGA")
            value = std::to_string(ddl::sizeWithUnit(c, 2377, "ORA-02377: invalid resource limit"));
        else {
            // One number token is taken and its text is stored unconverted; passwordLimit turns it
            // into a number when it is needed.
            if (c.i >= c.end || c.t[c.i].kind != Token::Number)
                c.error(2377, "ORA-02377: invalid resource limit", c.i);
            value = c.t[c.i++].text;
        }
        // A resource given twice is an error instead of the last one winning; the error points at
        // the second mention.
        for (auto& [n, v] : limits)
            if (n == name) c.error(2376, "ORA-02376: invalid or redundant resource", at);
        limits.push_back({name, value});
    }
    return limits;
}

// The key is profile and resource, so a given limit replaces its row and resources not in the list
// keep theirs. ALTER PROFILE depends on that, and CREATE PROFILE passes a full list.
void setLimits(SessionCore& s, const std::string& profile,
               const std::vector<std::pair<std::string, std::string>>& limits)
{
    for (auto& [name, value] : limits)
        execArgs(
            s,
            "INSERT OR REPLACE INTO \"SYS.PROFILE$\"(PROFILE, RESOURCE_NAME, LIMIT_VALUE) VALUES(?1, ?2, ?3)",
            {Value::text(profile), Value::text(name), Value::text(value)});
}

} // namespace

void createSecurityCatalog(SessionCore& s)
{
    // nothing is written when both are there: an open never waits for the write lock
    if (queryRows(s, "SELECT COUNT(*) FROM sqlite_master WHERE name IN ('SYS.PROFILE$', 'SYS.TSQ$', "
                     "'SYS.LOGONFAIL$')")[0]
            .num(0) == 3)
        return;
    // One row per profile and resource. The primary key is what makes INSERT OR REPLACE in
    // setLimits an update.
    s.exec("CREATE TABLE IF NOT EXISTS \"SYS.PROFILE$\"(PROFILE VARCHAR2(30), RESOURCE_NAME VARCHAR2(32), "
           "LIMIT_VALUE VARCHAR2(40), PRIMARY KEY(PROFILE, RESOURCE_NAME))");
    // A row with -1 in MAX_BYTES means an unlimited quota; a quota of 0 has no row.
    s.exec("CREATE TABLE IF NOT EXISTS \"SYS.TSQ$\"(USERNAME VARCHAR2(30), TABLESPACE_NAME VARCHAR2(30), "
           "MAX_BYTES INTEGER, PRIMARY KEY(USERNAME, TABLESPACE_NAME))");
    // the wrong passwords in a row of each user, and when a timed lock began (seconds since 1970)
    s.exec(
        "CREATE TABLE IF NOT EXISTS \"SYS.LOGONFAIL$\"(USERNAME VARCHAR2(30) PRIMARY KEY, FAILURES INTEGER "
        "NOT NULL, LOCKED_AT REAL)");
    // OR IGNORE matters when a file has some of the tables already: limits of DEFAULT that ALTER
    // PROFILE changed there are kept.
    for (const Resource& r : resources)
        execArgs(s,
                 "INSERT OR IGNORE INTO \"SYS.PROFILE$\"(PROFILE, RESOURCE_NAME, LIMIT_VALUE) "
                 "VALUES('DEFAULT', ?1, ?2)",
                 {Value::text(r.name), Value::text(r.defaultLimit)});
}

std::vector<std::pair<std::string, std::string>> securityViews()
{
    // Builds CASE WHEN P.RESOURCE_NAME = 'COMPOSITE_LIMIT' THEN 'KERNEL' and so on from the array,
    // so the types are not stored in the table. A name outside the array would show NULL.
    std::string type = "CASE";
    for (const Resource& r : resources)
        type += std::string(" WHEN P.RESOURCE_NAME = '") + r.name + "' THEN '" + r.type + "'";
    type += " END";
    // a user's bytes on a tablespace are those of his segments there
    const std::string quotas =
        "SELECT Q.TABLESPACE_NAME AS TABLESPACE_NAME, Q.USERNAME AS USERNAME, COALESCE((SELECT SUM(G.BYTES) "
        "FROM \"SYS.DBA_SEGMENTS\" G WHERE G.OWNER = Q.USERNAME AND G.TABLESPACE_NAME = Q.TABLESPACE_NAME), "
        "0) "
        "AS BYTES, Q.MAX_BYTES AS MAX_BYTES, COALESCE((SELECT SUM(G.BLOCKS) FROM \"SYS.DBA_SEGMENTS\" G "
        "WHERE "
        "G.OWNER = Q.USERNAME AND G.TABLESPACE_NAME = Q.TABLESPACE_NAME), 0) AS BLOCKS, CASE WHEN "
        "Q.MAX_BYTES < "
        "0 THEN -1 ELSE Q.MAX_BYTES / 8192 END AS MAX_BLOCKS, 'NO' AS DROPPED FROM \"SYS.TSQ$\" Q";
    // USER_TS_QUOTAS wraps the same SELECT as DBA_TS_QUOTAS, so the two can't disagree. MAX_BLOCKS
    // counts blocks of 8192 bytes: a quota of 1048576 shows 128, and the -1 of an unlimited quota
    // stays -1.
    return {
        {"DBA_PROFILES", "SELECT P.PROFILE AS PROFILE, P.RESOURCE_NAME AS RESOURCE_NAME, " + type +
                             " AS RESOURCE_TYPE, P.LIMIT_VALUE AS LIMIT FROM \"SYS.PROFILE$\" P"},
        {"DBA_TS_QUOTAS", quotas},
        {"USER_TS_QUOTAS", "SELECT TABLESPACE_NAME, BYTES, MAX_BYTES, BLOCKS, MAX_BLOCKS, DROPPED FROM (" +
                               quotas + ") WHERE USERNAME = zv_user()"}};
}

// A profile has no row of its own; it exists as long as one of its limits is stored.
bool profileExists(SessionCore& s, const std::string& name)
{
    return !queryRows(s, "SELECT 1 FROM \"SYS.PROFILE$\" WHERE PROFILE=?1", {Value::text(name)}).empty();
}

namespace {

// A password limit of the user's profile in days or times (DEFAULT: the DEFAULT profile's); a
// negative number for UNLIMITED.
double passwordLimit(SessionCore& s, const std::string& user, const char* resource)
{
    // Column 0 is the limit in the user's own profile and column 1 the one in DEFAULT. The LEFT
    // JOINs keep the user's row when either is absent.
    auto rows =
        queryRows(s,
                  "SELECT P.LIMIT_VALUE, D.LIMIT_VALUE FROM \"SYS.USER$\" U LEFT JOIN \"SYS.PROFILE$\" P "
                  "ON P.PROFILE = U.PROFILE AND P.RESOURCE_NAME = ?2 LEFT JOIN \"SYS.PROFILE$\" D ON "
                  "D.PROFILE = 'DEFAULT' AND D.RESOURCE_NAME = ?2 WHERE U.USERNAME = ?1",
                  {Value::text(user), Value::text(resource)});
    std::string limit = rows.empty() ? std::string() : rows[0].str(0);
    // The limit is looked for in three steps: the user's profile, the profile DEFAULT, then the
    // built-in array. A profile with FAILED_LOGIN_ATTEMPTS set to DEFAULT gets 10 as long as
    // DEFAULT still has its first value.
    if (limit.empty() || limit == "DEFAULT") limit = rows.empty() ? std::string() : rows[0].str(1);
    if (limit.empty() || limit == "DEFAULT") limit = resourceNamed(resource)->defaultLimit;
    if (limit == "UNLIMITED") return -1;
    char* end = nullptr;
    const double value = std::strtod(limit.c_str(), &end);
    // Text that does not begin with a number, or a negative one, counts as no limit.
    return end != limit.c_str() && value >= 0 ? value : -1;
}

// Uses the wall clock because the value is stored in LOCKED_AT and compared again later, possibly
// after a restart.
double secondsNow()
{
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Runs the change in a write transaction of its own on the logon's connection.
template <class F> void writeLogonRecord(SessionCore& s, F change)
{
    s.beginWrite();
    try {
        // A plain return inside the change ends just the change, and the commit below still
        // happens; an exception is what undoes it.
        change();
    } catch (...) {
        s.rollback();
        throw;
    }
    s.commit();
}

} // namespace

void logonFailed(SessionCore& s, const std::string& user)
{
    if (user == "SYS") return;
    // Read before the write transaction begins, to keep the write lock short.
    const double limit = passwordLimit(s, user, "FAILED_LOGIN_ATTEMPTS");
    writeLogonRecord(s, [&] {
        // The first failure inserts the row with 1, each further one adds 1. Counting inside the
        // write transaction keeps two failures at the same moment from losing one.
        execArgs(s,
                 "INSERT INTO \"SYS.LOGONFAIL$\"(USERNAME, FAILURES) VALUES(?1, 1) ON CONFLICT(USERNAME) DO "
                 "UPDATE SET FAILURES = FAILURES + 1",
                 {Value::text(user)});
        const auto rows =
            queryRows(s, "SELECT FAILURES FROM \"SYS.LOGONFAIL$\" WHERE USERNAME=?1", {Value::text(user)});
        // With a limit of 10 the ninth failure stops here with its count saved, and the tenth goes
        // on to lock the account. Without a limit the failures are still counted.
        if (limit < 0 || rows.empty() || double(rows[0].num(0)) < limit) return;
        // locked from now on; the count begins again for the time after the lock
        execArgs(s,
                 "UPDATE \"SYS.USER$\" SET ACCOUNT_STATUS = CASE WHEN ACCOUNT_STATUS LIKE 'EXPIRED%' THEN "
                 "'EXPIRED & LOCKED(TIMED)' WHEN ACCOUNT_STATUS LIKE '%LOCKED%' THEN ACCOUNT_STATUS ELSE "
                 "'LOCKED(TIMED)' END, LOCK_DATE = ?2 WHERE USERNAME = ?1",
                 {Value::text(user), Value::text(nowText())});
        // LOCKED_AT is the moment logonPassed measures the lock time from.
        execArgs(s, "UPDATE \"SYS.LOGONFAIL$\" SET FAILURES = 0, LOCKED_AT = ?2 WHERE USERNAME = ?1",
                 {Value::text(user), Value::real(secondsNow())});
    });
}

std::string logonPassed(SessionCore& s, const std::string& user, const std::string& status)
{
    const auto rows = queryRows(s, "SELECT FAILURES, LOCKED_AT FROM \"SYS.LOGONFAIL$\" WHERE USERNAME=?1",
                                {Value::text(user)});
    // The usual logon, with no failure on record, ends here without asking for the write lock.
    if (rows.empty()) return status;
    std::string now = status;
    if (status.find("LOCKED(TIMED)") != std::string::npos) {
        // a lock that ALTER USER ... ACCOUNT LOCK set stays; a timed one ends after the lock time
        const double days = passwordLimit(s, user, "PASSWORD_LOCK_TIME");
        const Value& lockedAt = rows[0].v[1];
        // A lock without a recorded start gives -1, which the next test treats as still locked.
        const double since = lockedAt.kind == Value::Real      ? lockedAt.d
                             : lockedAt.kind == Value::Integer ? double(lockedAt.i)
                                                               : -1;
        // PASSWORD_LOCK_TIME is in days: with 1, a lock set 3600 seconds ago stays and one set
        // 86400 seconds ago is opened. An unlimited lock time keeps the account locked.
        if (days < 0 || since < 0 || secondsNow() - since < days * 86400) return status;
        // The end of the lock does not renew the password: EXPIRED & LOCKED(TIMED) becomes
        // EXPIRED, LOCKED(TIMED) becomes OPEN.
        now = status.rfind("EXPIRED", 0) == 0 ? "EXPIRED" : "OPEN";
    } else if (rows[0].num(0) == 0)
        return status;
    // The status is written just when a lock was opened; the failures are deleted in both cases.
    writeLogonRecord(s, [&] {
        if (now != status)
            execArgs(s, "UPDATE \"SYS.USER$\" SET ACCOUNT_STATUS = ?2, LOCK_DATE = NULL WHERE USERNAME = ?1",
                     {Value::text(user), Value::text(now)});
        execArgs(s, "DELETE FROM \"SYS.LOGONFAIL$\" WHERE USERNAME = ?1", {Value::text(user)});
    });
    return now;
}

namespace ddl {

void createProfile(Cmd& c, size_t kindAt)
{
    requireDba(c, kindAt);
    const size_t at = c.i;
    const std::string name = c.name("ORA-02377: invalid resource limit", 2377);
    if (profileExists(c.s, name)) c.error(2379, "ORA-02379: profile " + name + " already exists", at);
    // limitsAt reads up to the end of the command, so no test for trailing text is needed after
    // it.
    const auto limits = limitsAt(c);
    // what is not given follows DEFAULT
    std::vector<std::pair<std::string, std::string>> all;
    for (const Resource& r : resources)
        all.push_back({r.name, "DEFAULT"});
    // limitsAt has refused unknown and repeated names, so each given limit replaces exactly one
    // entry.
    for (auto& [n, v] : limits)
        for (auto& [an, av] : all)
            if (an == n) av = v;
    setLimits(c.s, name, all);
}

void alterProfile(Cmd& c, size_t kindAt)
{
    requireDba(c, kindAt);
    const size_t at = c.i;
    const std::string name = c.name("ORA-02377: invalid resource limit", 2377);
    if (!profileExists(c.s, name)) c.error(2380, "ORA-02380: profile " + name + " does not exist", at);
    auto limits = limitsAt(c);
    // DEFAULT is where the other profiles' DEFAULT limits lead, so it can't refer to itself.
    if (name == "DEFAULT")
        for (auto& [n, v] : limits)
            if (v == "DEFAULT") c.error(2377, "ORA-02377: invalid resource limit", at);
    setLimits(c.s, name, limits);
}

void dropProfile(Cmd& c, size_t kindAt)
{
    requireDba(c, kindAt);
    const size_t at = c.i;
    const std::string name = c.name("ORA-02377: invalid resource limit", 2377);
    if (name == "DEFAULT") c.error(2381, "ORA-02381: cannot drop PUBLIC_DEFAULT profile", at);
    if (!profileExists(c.s, name)) c.error(2380, "ORA-02380: profile " + name + " does not exist", at);
    // The whole command is read and checked before the first write.
    const bool cascade = c.accept("CASCADE");
    if (c.i < c.end) c.error(933, "ORA-00933: SQL command not properly ended", c.i);
    const bool assigned =
        !queryRows(c.s, "SELECT 1 FROM \"SYS.USER$\" WHERE PROFILE=?1", {Value::text(name)}).empty();
    if (assigned && !cascade)
        c.error(2382, "ORA-02382: profile " + name + " has users assigned, cannot drop without CASCADE", at);
    // Users move to DEFAULT before the limits go, so none is left with a profile that has no rows.
    // Without CASCADE no user has the profile at this point and the update changes nothing.
    execArgs(c.s, "UPDATE \"SYS.USER$\" SET PROFILE='DEFAULT' WHERE PROFILE=?1", {Value::text(name)});
    execArgs(c.s, "DELETE FROM \"SYS.PROFILE$\" WHERE PROFILE=?1", {Value::text(name)});
}

void quotaClause(Cmd& c, const std::string& user)
{
    c.expect("QUOTA");
    // Stays -1 for UNLIMITED, the value DBA_TS_QUOTAS shows in MAX_BYTES.
    int64_t bytes = -1;
    if (!c.accept("UNLIMITED")) bytes = sizeWithUnit(c, 2187, "ORA-02187: invalid quota size");
    c.expect("ON");
    const size_t at = c.i;
    const std::string tablespace = c.name("ORA-02216: tablespace name expected", 2216);
    if (queryRows(c.s, "SELECT 1 FROM \"SYS.TS$\" WHERE TABLESPACE_NAME=?1", {Value::text(tablespace)})
            .empty())
        c.error(959, "ORA-00959: tablespace '" + tablespace + "' does not exist", at);
    // QUOTA 0 takes the quota away: the row is deleted, and the views no longer list the
    // tablespace for the user.
    if (bytes == 0)
        execArgs(c.s, "DELETE FROM \"SYS.TSQ$\" WHERE USERNAME=?1 AND TABLESPACE_NAME=?2",
                 {Value::text(user), Value::text(tablespace)});
    else
        execArgs(
            c.s,
            "INSERT OR REPLACE INTO \"SYS.TSQ$\"(USERNAME, TABLESPACE_NAME, MAX_BYTES) VALUES(?1, ?2, ?3)",
            {Value::text(user), Value::text(tablespace), Value::integer(bytes)});
}

} // namespace ddl

} // namespace zelvar::embedded
