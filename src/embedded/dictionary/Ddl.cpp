// DDL and the other commands: CREATE/ALTER/DROP of schema objects and users,
// TRUNCATE, RENAME, COMMENT, GRANT/REVOKE, ANALYZE, ALTER SESSION. The catalog
// tables are kept in step inside the same SQLite transaction as the change itself.

#include "embedded/sql/Arguments.h"
#include "embedded/dictionary/DbLinks.h"
#include "embedded/dictionary/DdlSupport.h"
#include "embedded/dictionary/Directories.h"
#include "embedded/dictionary/IndexUsage.h"
#include "embedded/dictionary/InstanceAdmin.h"
#include "embedded/plsql/LibraryCache.h"
#include "embedded/dictionary/ObjectGrants.h"
#include "embedded/dictionary/PasswordHash.h"
#include "embedded/dictionary/RollbackSegments.h"
#include "embedded/dictionary/SecurityAdmin.h"
#include "embedded/sql/SqlCommands.h"
#include "embedded/storage/Storage.h"
#include "embedded/dictionary/TablespaceAdmin.h"
#include "embedded/plsql/Triggers.h"

#include <algorithm>

namespace zelvar::embedded {

namespace {

using namespace ddl;

// A tablespace name that must exist (ORA-00959).
std::string tablespaceAt(Cmd& c)
{
    // The position is kept before c.name() moves the cursor, so that the error points at the name
    // and not at the word after it. The helpers below do the same. The code after a failed check
    // relies on c.error() not returning.
    const size_t at = c.i;
    std::string name = c.name("ORA-02216: tablespace name expected", 2216);
    if (queryRows(c.s, "SELECT 1 FROM \"SYS.TS$\" WHERE TABLESPACE_NAME=?1", {Value::text(name)}).empty())
        c.error(959, "ORA-00959: tablespace '" + name + "' does not exist", at);
    return name;
}

// A profile that must exist (ORA-02380).
std::string profileAt(Cmd& c)
{
    const size_t at = c.i;
    std::string name = c.name("ORA-02377: invalid resource limit", 2377);
    if (!profileExists(c.s, name)) c.error(2380, "ORA-02380: profile " + name + " does not exist", at);
    return name;
}

// A role that must exist (ORA-01919).
std::string roleAt(Cmd& c)
{
    const size_t at = c.i;
    std::string role = c.name("ORA-01937: missing or invalid role name", 1937);
    if (queryRows(c.s, "SELECT 1 FROM \"SYS.ROLE$\" WHERE ROLE=?1", {Value::text(role)}).empty())
        c.error(1919, "ORA-01919: role '" + role + "' does not exist", at);
    return role;
}

// [NOT IDENTIFIED | IDENTIFIED BY password | IDENTIFIED EXTERNALLY | GLOBALLY]: whether the role
// asks for a password (DBA_ROLES.PASSWORD_REQUIRED); empty when the clause is absent.
std::string roleIdentification(Cmd& c)
{
    // The clause is read into one of four answers: NO, YES, EXTERNAL or GLOBAL. An empty result
    // means that nothing was read and the cursor has not moved, which lets each caller decide what
    // a missing clause means: CREATE ROLE takes it as NO, ALTER ROLE refuses it.
    if (c.accept("NOT")) {
        c.expect("IDENTIFIED");
        return "NO";
    }
    if (!c.accept("IDENTIFIED")) return {};
    if (c.accept("BY")) {
        ++c.i; // the password: roles are not enabled by password here
        return "YES";
    }
    if (c.accept("EXTERNALLY")) return "EXTERNAL";
    c.expect("GLOBALLY");
    return "GLOBAL";
}

// BY VALUES 'stored form': the password's stored form as an export wrote it (DBA_USERS.PASSWORD),
// taken as it is; empty when the password itself follows.
std::string storedPasswordHash(Cmd& c)
{
    // VALUES counts as the stored form only when a string follows. Otherwise nothing is read and
    // the caller takes the same token as the password itself, so a password may be the word
    // VALUES. A string that follows but does not have the stored form is an error; it is never
    // hashed as if it were a password.
    if (!c.is("VALUES") || c.i + 1 >= c.end || c.t[c.i + 1].kind != Token::String) return {};
    if (!isPasswordHash(c.t[c.i + 1].text))
        c.error(988, "ORA-00988: missing or invalid password(s)", c.i + 1);
    // Both tokens are stepped over first, so c.i - 1 is the string and the cursor already stands
    // on the next clause.
    c.i += 2;
    return c.t[c.i - 1].text;
}

// Collects the clauses in local values and writes the user's row with one INSERT at the end. The
// options after the password may come in any order, and a repeated tablespace or profile clause
// replaces the earlier one. QUOTA differs: quotaClause() handles it as soon as it is met, while
// the row in SYS.USER$ does not exist yet.
void createUser(Cmd& c)
{
    if (!c.s.isDba) c.error(1031, "ORA-01031: insufficient privileges", 0);
    size_t at = c.i;
    std::string user = c.name("ORA-01935: missing user or role name", 1935);
    // Users and roles share one set of names, because the grant tables hold a grantee as a bare
    // name with nothing to tell the two apart. CREATE ROLE in create() makes the same check from
    // the other side; both are needed to keep the names distinct.
    if (!queryRows(c.s,
                   "SELECT 1 FROM \"SYS.USER$\" WHERE USERNAME=?1 UNION ALL SELECT 1 FROM \"SYS.ROLE$\" "
                   "WHERE ROLE=?1",
                   {Value::text(user)})
             .empty())
        c.error(1920, "ORA-01920: user name '" + user + "' conflicts with another user or role name", at);
    c.expect("IDENTIFIED", 1938, "ORA-01938: IDENTIFIED BY must be specified for CREATE USER");
    c.expect("BY");
    std::string hash = storedPasswordHash(c);
    if (hash.empty()) {
        // Strings and quoted names give their text, a plain identifier its raw form. alterUser()
        // makes the same choice for these three. The two must agree, or the same typed password
        // would be hashed from different text depending on which command set it.
        std::string password = c.t[c.i].kind == Token::String ? c.t[c.i].text : c.t[c.i].raw;
        if (c.t[c.i].kind == Token::Quoted) password = c.t[c.i].text;
        ++c.i;
        hash = makePasswordHash(password);
    }
    Value ts = Value::text("USERS"), temp = Value::text("TEMP");
    std::string status = "OPEN";
    Value profile = Value::text("DEFAULT");
    while (c.i < c.end) {
        if (c.accept("DEFAULT")) {
            c.expect("TABLESPACE");
            ts = Value::text(tablespaceAt(c));
        } else if (c.accept("TEMPORARY")) {
            c.expect("TABLESPACE");
            temp = Value::text(tablespaceAt(c));
        } else if (c.accept("PROFILE")) {
            profile = Value::text(profileAt(c));
        } else if (c.is("QUOTA")) {
            quotaClause(c, user);
        } else if (c.accept("ACCOUNT")) {
            if (c.accept("LOCK"))
                status = "LOCKED";
            else
                c.expect("UNLOCK");
        } else if (c.accept("PASSWORD")) {
            c.expect("EXPIRE");
            status = "EXPIRED";
        } else
            c.error(922, "ORA-00922: missing or invalid option", c.i);
    }
    execArgs(c.s,
             "INSERT INTO \"SYS.USER$\"(USERNAME, PASSWORD_HASH, ACCOUNT_STATUS, DEFAULT_TABLESPACE, "
             "TEMPORARY_TABLESPACE, CREATED, PROFILE) VALUES(?1,?2,?3,?4,?5,?6,?7)",
             {Value::text(user), Value::text(hash), Value::text(status), ts, temp, Value::text(nowText()),
              profile});
}

// First finds the words ON and TO (FROM for REVOKE), then reads the privileges before them and the
// grantees after them. An ON before that word means object privileges, kept in SYS.TABPRIV$, or a
// directory, which grantOnDirectory() handles. Without it the names are roles or system
// privileges, kept in SYS.ROLEPRIV$ and SYS.SYSPRIV$. In the branches written out here, the checks
// on the whole list come before the first write.
void grantOrRevoke(Cmd& c, bool grant)
{
    // privileges up to ON / TO / FROM
    std::vector<std::string> privs;
    std::string cur;
    size_t onAt = c.end, toAt = c.end;
    // For GRANT SELECT ON T TO U the tokens are numbered from 0 and the scan starts at 1: onAt
    // becomes 2 and toAt 4, so the privileges end at 2. The scan stops at TO or FROM, hence a
    // later ON is not seen and onAt keeps the value c.end, which is greater than toAt.
    for (size_t k = c.i; k < c.end; ++k) {
        if (c.t[k].is("ON") && onAt == c.end) onAt = k;
        if ((c.t[k].is("TO") && grant) || (c.t[k].is("FROM") && !grant)) {
            toAt = k;
            break;
        }
    }
    if (toAt == c.end) c.error(grant ? 905 : 905, "ORA-00905: missing keyword", c.end);
    size_t privEnd = std::min(onAt, toAt);
    for (size_t k = c.i; k < privEnd; ++k) {
        // A privilege may have several words: CREATE ANY TABLE is joined with single spaces into
        // one entry, the spelling the privilege tables are searched by. A comma closes an entry;
        // the last one has no comma after it and is pushed behind the loop. At a parenthesis k
        // jumps to its partner, so commas within a list do not split the privilege.
        if (c.t[k].is(",")) {
            privs.push_back(cur);
            cur.clear();
        } else if (c.t[k].is("(")) {
            k = c.tr.matching(k);
        } else
            cur += (cur.empty() ? "" : " ") + c.t[k].text;
    }
    if (!cur.empty()) privs.push_back(cur);
    if (privs.empty()) c.error(990, "ORA-00990: missing or invalid privilege", c.i);
    std::vector<std::string> grantees;
    size_t k = toAt + 1;
    bool withGrant = false;
    for (; k < c.end; ++k) {
        if (c.t[k].is(",")) continue;
        // WITH ends the list of grantees and sets the flag for both kinds of grant: it is written
        // as GRANTABLE for an object privilege and as ADMIN_OPTION for a role or system privilege.
        if (c.t[k].is("WITH")) {
            withGrant = true;
            break;
        }
        if (c.t[k].is("CASCADE") || c.t[k].is("FORCE")) break;
        if (c.t[k].isName()) grantees.push_back(c.t[k].text);
    }
    // PUBLIC is accepted without a lookup, being neither a user nor a role with a row of its own.
    // One unknown grantee refuses the whole command before anything is written.
    for (auto& g : grantees)
        if (g != "PUBLIC" &&
            queryRows(c.s,
                      "SELECT 1 FROM \"SYS.USER$\" WHERE USERNAME=?1 UNION ALL SELECT 1 FROM "
                      "\"SYS.ROLE$\" WHERE ROLE=?1",
                      {Value::text(g)})
                .empty())
            c.error(1917, "ORA-01917: user or role '" + g + "' does not exist", toAt + 1);
    if (onAt < toAt) {
        size_t oat = onAt + 1;
        if (c.t[oat].is("DIRECTORY")) {
            // The cursor is set by hand here and below, since the scans above used their own index
            // and left c.i at the first privilege.
            c.i = oat + 1;
            return grantOnDirectory(c, grant, privs, grantees, withGrant, privEnd);
        }
        c.i = oat;
        auto [o, n] = c.qualified();
        ObjectRef r = c.tr.lookup(&o, n);
        if (r.type.empty()) c.error(942, "ORA-00942: table or view does not exist", oat);
        // the owner grants and revokes; others a privilege they hold WITH GRANT OPTION, and
        // take back only what they granted
        const bool owns = r.owner == c.s.user || hasSystemPrivilege(c.s, "GRANT ANY OBJECT PRIVILEGE");
        std::vector<std::string> list = privs;
        // ALL is expanded only when it stands alone, and into what the object's type allows. On a
        // table it gives seven privileges, on a sequence ALTER and SELECT, so one grantee gets two
        // rows there. The checks and writes below work on this expanded list and never store the
        // word ALL for such a command.
        if (list.size() == 1 && (list[0] == "ALL" || list[0] == "ALL PRIVILEGES"))
            list = r.type == "TABLE"  ? std::vector<std::string>{"ALTER",      "DELETE", "INDEX", "INSERT",
                                                                 "REFERENCES", "SELECT", "UPDATE"}
                   : r.type == "VIEW" ? std::vector<std::string>{"DELETE", "INSERT", "SELECT", "UPDATE"}
                   : r.type == "SEQUENCE" ? std::vector<std::string>{"ALTER", "SELECT"}
                                          : std::vector<std::string>{"EXECUTE"};
        // Someone who is not the owner needs a row with GRANTABLE='YES' for each entry of the
        // expanded list. One that is missing refuses the whole grant, so ALL on a table asks for
        // all seven.
        if (!owns && grant)
            for (auto& p : list)
                if (queryRows(
                        c.s,
                        "SELECT 1 FROM \"SYS.TABPRIV$\" WHERE GRANTEE=?1 AND OWNER=?2 AND TABLE_NAME=?3 "
                        "AND PRIVILEGE=?4 AND GRANTABLE='YES'",
                        {Value::text(c.s.user), Value::text(r.owner), Value::text(r.name), Value::text(p)})
                        .empty())
                    c.error(1031, "ORA-01031: insufficient privileges", oat);
        if (!grant) {
            // a privilege that was never granted cannot be taken back (ALL: any one suffices)
            const bool all = list.size() != privs.size() || privs[0] == "ALL";
            for (auto& g : grantees) {
                // Counts how many of the listed privileges this grantee holds. With SELECT alone
                // held, REVOKE SELECT, UPDATE counts 1 of 2 and fails, while REVOKE ALL counts 1
                // of 7 and goes on. For the owner ?5 is 1 and a row by any grantor counts; for
                // others only rows they granted themselves do.
                size_t held = 0;
                for (auto& p : list)
                    held += !queryRows(c.s,
                                       "SELECT 1 FROM \"SYS.TABPRIV$\" WHERE GRANTEE=?1 AND OWNER=?2 AND "
                                       "TABLE_NAME=?3 AND PRIVILEGE=?4 AND (?5 = 1 OR GRANTOR = ?6)",
                                       {Value::text(g), Value::text(r.owner), Value::text(r.name),
                                        Value::text(p), Value::integer(owns ? 1 : 0), Value::text(c.s.user)})
                                 .empty();
                if (all ? held == 0 : held < list.size())
                    c.error(1927, "ORA-01927: cannot REVOKE privileges you did not grant", privEnd);
            }
        }
        // Runs after the checks on rights and before the first write. It is given the expanded
        // list, so ALL arrives here as its single privileges.
        objectGrantRules(c, r, grantees, list, grant, withGrant, toAt);
        for (auto& g : grantees)
            for (auto& p : list) {
                // OR REPLACE lets a grant be repeated: a row that conflicts with the table's key
                // is replaced and the command does not fail.
                if (grant)
                    execArgs(c.s, "INSERT OR REPLACE INTO \"SYS.TABPRIV$\" VALUES(?1,?2,?3,?4,?5,?6,'NO')",
                             {Value::text(g), Value::text(r.owner), Value::text(r.name),
                              Value::text(c.s.user), Value::text(p), Value::text(withGrant ? "YES" : "NO")});
                else
                    execArgs(c.s,
                             "DELETE FROM \"SYS.TABPRIV$\" WHERE GRANTEE=?1 AND OWNER=?2 AND TABLE_NAME=?3 "
                             "AND PRIVILEGE=?4",
                             {Value::text(g), Value::text(r.owner), Value::text(r.name), Value::text(p)});
            }
        return;
    }
    // a role or system privilege: GRANT ANY ROLE / GRANT ANY PRIVILEGE, or one held WITH ADMIN
    // OPTION
    auto isRole = [&](const std::string& p) {
        // A name counts as a role when it has a row in SYS.ROLE$; otherwise it is handled as a
        // system privilege. The test is made per entry, so one command may mix both kinds, and it
        // also tells a grantee that is a role from one that is a user.
        return !queryRows(c.s, "SELECT 1 FROM \"SYS.ROLE$\" WHERE ROLE=?1", {Value::text(p)}).empty();
    };
    // This loop only checks and the next one only writes, so a list with one entry the user may
    // not give changes nothing, even if the entries before it were allowed.
    for (auto& p : privs) {
        const bool role = isRole(p);
        if (hasSystemPrivilege(c.s, role ? "GRANT ANY ROLE" : "GRANT ANY PRIVILEGE")) continue;
        if (queryRows(c.s,
                      role ? "SELECT 1 FROM \"SYS.ROLEPRIV$\" WHERE GRANTEE=?1 AND GRANTED_ROLE=?2 AND "
                             "ADMIN_OPTION='YES'"
                           : "SELECT 1 FROM \"SYS.SYSPRIV$\" WHERE GRANTEE=?1 AND PRIVILEGE=?2 AND "
                             "ADMIN_OPTION='YES'",
                      {Value::text(c.s.user), Value::text(p)})
                .empty())
            c.error(1031, "ORA-01031: insufficient privileges", c.i);
    }
    for (auto& g : grantees)
        for (auto& p : privs) {
            const bool role = isRole(p);
            // RESOURCE given to a user brings UNLIMITED TABLESPACE with it, and takes it when revoked
            const bool space = role && p == "RESOURCE" && !isRole(g) && g != "PUBLIC";
            if (grant) {
                if (role)
                    execArgs(c.s, "INSERT OR REPLACE INTO \"SYS.ROLEPRIV$\" VALUES(?1,?2,?3,'YES')",
                             {Value::text(g), Value::text(p), Value::text(withGrant ? "YES" : "NO")});
                else
                    execArgs(c.s, "INSERT OR REPLACE INTO \"SYS.SYSPRIV$\" VALUES(?1,?2,?3)",
                             {Value::text(g), Value::text(p), Value::text(withGrant ? "YES" : "NO")});
                // The row is added only when none exists. A plain INSERT OR REPLACE would
                // overwrite an UNLIMITED TABLESPACE that was granted on its own WITH ADMIN OPTION
                // and turn its YES into NO.
                if (space)
                    execArgs(
                        c.s,
                        "INSERT INTO \"SYS.SYSPRIV$\" SELECT ?1, 'UNLIMITED TABLESPACE', 'NO' WHERE NOT "
                        "EXISTS (SELECT 1 FROM \"SYS.SYSPRIV$\" WHERE GRANTEE=?1 AND PRIVILEGE='UNLIMITED "
                        "TABLESPACE')",
                        {Value::text(g)});
            } else {
                execArgs(c.s,
                         role ? "DELETE FROM \"SYS.ROLEPRIV$\" WHERE GRANTEE=?1 AND GRANTED_ROLE=?2"
                              : "DELETE FROM \"SYS.SYSPRIV$\" WHERE GRANTEE=?1 AND PRIVILEGE=?2",
                         {Value::text(g), Value::text(p)});
                if (space)
                    execArgs(
                        c.s,
                        "DELETE FROM \"SYS.SYSPRIV$\" WHERE GRANTEE=?1 AND PRIVILEGE='UNLIMITED TABLESPACE'",
                        {Value::text(g)});
            }
        }
}

// Takes the kinds in three groups. Those with a syntax or catalog of their own, such as USER, ROLE
// and TABLESPACE, are settled first, before a schema name is read. Then owner and name are read
// once, and INDEX and CLUSTER are looked up in their own tables. The remaining kinds must be found
// in SYS.OBJ$, and the simpler ones share the clean-up at the end. A cluster calls this function
// again for its tables.
void drop(Cmd& c)
{
    bool isPublic = c.accept("PUBLIC");
    size_t kindAt = c.i;
    std::string kind = c.name("ORA-00950: invalid DROP option", 950);
    // BODY becomes part of the kind, so DROP PACKAGE BODY removes the body alone. DROP PACKAGE
    // keeps the bare kind and has the body added near the end of this function.
    if ((kind == "PACKAGE" || kind == "TYPE") && c.is("BODY")) {
        ++c.i;
        kind += " BODY";
    }
    if (kind == "JAVA") kind += " " + c.name();
    if (kind == "DATABASE") return dropDbLink(c, isPublic);
    if (kind == "MATERIALIZED" || kind == "SNAPSHOT") {
        c.error(12003, "ORA-12003: materialized view does not exist", c.i);
    }
    if (kind == "USER") {
        if (!c.s.isDba) c.error(1031, "ORA-01031: insufficient privileges", kindAt);
        size_t at = c.i;
        std::string user = c.name();
        if (queryRows(c.s, "SELECT 1 FROM \"SYS.USER$\" WHERE USERNAME=?1", {Value::text(user)}).empty())
            c.error(1918, "ORA-01918: user '" + user + "' does not exist", at);
        bool cascade = c.accept("CASCADE");
        // Read once before anything is deleted: the list decides whether CASCADE is needed and
        // then drives the dropping of tables and views, by which time it could no longer be asked
        // for safely.
        auto objs = queryRows(c.s, "SELECT NAME, TYPE FROM \"SYS.OBJ$\" WHERE OWNER=?1", {Value::text(user)});
        if (!objs.empty() && !cascade)
            c.error(1922, "ORA-01922: CASCADE must be specified to drop '" + user + "'", at);
        // keys of other schemas' tables that reference this schema's tables go with them
        std::set<std::pair<std::string, std::string>> rebuild;
        for (const Row& r : queryRows(
                 c.s,
                 "SELECT OWNER, CONSTRAINT_NAME, TABLE_NAME FROM \"SYS.CON$\" WHERE CONSTRAINT_TYPE='R' "
                 "AND R_OWNER=?1 AND OWNER<>?1",
                 {Value::text(user)})) {
            for (const char* sql : {"DELETE FROM \"SYS.CCOL$\" WHERE OWNER=?1 AND CONSTRAINT_NAME=?2",
                                    "DELETE FROM \"SYS.CON$\" WHERE OWNER=?1 AND CONSTRAINT_NAME=?2"})
                execArgs(c.s, sql, {Value::text(r.str(0)), Value::text(r.str(1))});
            // The set holds each table once, so a table with two keys into this schema is rebuilt
            // a single time. The rebuild waits until the constraint rows and the tables they
            // referred to are gone.
            rebuild.insert({r.str(0), r.str(2)});
        }
        // the tables go whatever their rows and keys say of each other (DDL runs with the keys
        // off); the shared table of a temporary table is the one in main, not the session's copy
        for (const Row& r : objs)
            if (r.str(1) == "TABLE" || r.str(1) == "VIEW") {
                c.s.exec(std::string(r.str(1) == "TABLE" ? "DROP TABLE IF EXISTS main."
                                                         : "DROP VIEW IF EXISTS main.") +
                         quoteIdent(physName(user, r.str(0))));
                dropTableCatalog(c.s, user, r.str(0));
            }
        for (auto& [o, t] : rebuild)
            rebuildTable(c.s, o, t);
        // Each statement binds the user name as ?1 and nothing else, so a new catalog table kept
        // per user can be cleared by adding its DELETE here. Privileges are matched on two sides:
        // SYS.TABPRIV$ loses what the user was granted as well as what others were granted on his
        // objects.
        for (const char* sql :
             {"DELETE FROM \"SYS.OBJ$\" WHERE OWNER=?1", "DELETE FROM \"SYS.SEQ$\" WHERE OWNER=?1",
              "DELETE FROM \"SYS.SYN$\" WHERE OWNER=?1", "DELETE FROM \"SYS.SOURCE$\" WHERE OWNER=?1",
              "DELETE FROM \"SYS.ERROR$\" WHERE OWNER=?1", "DELETE FROM \"SYS.TRIGGER$\" WHERE OWNER=?1",
              "DELETE FROM \"SYS.ROLEPRIV$\" WHERE GRANTEE=?1",
              "DELETE FROM \"SYS.SYSPRIV$\" WHERE GRANTEE=?1",
              "DELETE FROM \"SYS.TABPRIV$\" WHERE GRANTEE=?1 OR OWNER=?1",
              "DELETE FROM \"SYS.RECYCLEBIN$\" WHERE OWNER=?1", "DELETE FROM \"SYS.LINK$\" WHERE OWNER=?1",
              "DELETE FROM \"SYS.TSQ$\" WHERE USERNAME=?1", "DELETE FROM \"SYS.USER$\" WHERE USERNAME=?1"})
            execArgs(c.s, sql, {Value::text(user)});
        // Deleting the rows of SYS.SEQ$ is not enough, because the database object is told of
        // dropped sequences too. DROP SEQUENCE makes the same pair of steps for a single one.
        c.s.database->dropSequencesOf(user);
        return;
    }
    if (kind == "ROLE") {
        if (!c.s.isDba) c.error(1031, "ORA-01031: insufficient privileges", kindAt);
        std::string role = roleAt(c);
        execArgs(c.s, "DELETE FROM \"SYS.ROLE$\" WHERE ROLE=?1", {Value::text(role)});
        execArgs(c.s, "DELETE FROM \"SYS.ROLEPRIV$\" WHERE GRANTED_ROLE=?1", {Value::text(role)});
        return;
    }
    if (kind == "PROFILE") return dropProfile(c, kindAt);
    if (kind == "TABLESPACE") {
        if (!c.s.isDba) c.error(1031, "ORA-01031: insufficient privileges", kindAt);
        const size_t at = c.i;
        const std::string tablespace = tablespaceAt(c);
        if (tablespace == "SYSTEM") c.error(1550, "ORA-01550: cannot drop system tablespace", at);
        return dropTablespace(c, tablespace, at);
    }
    if (kind == "ROLLBACK") {
        if (!c.s.isDba) c.error(1031, "ORA-01031: insufficient privileges", kindAt);
        c.expect("SEGMENT");
        const size_t at = c.i;
        const std::string segment = c.name("ORA-02245: invalid ROLLBACK SEGMENT name", 2245);
        if (queryRows(c.s, "SELECT 1 FROM \"SYS.DBA_ROLLBACK_SEGS\" WHERE SEGMENT_NAME=?1",
                      {Value::text(segment)})
                .empty())
            c.error(1534, "ORA-01534: rollback segment '" + segment + "' doesn't exist", at);
        // True means the command is complete. Otherwise the segment exists but was not dropped:
        // any name but SYSTEM is refused with ORA-30025, and SYSTEM is reported as unimplemented.
        if (dropMadeRollbackSegment(c, segment, at)) return;
        if (segment != "SYSTEM")
            c.error(30025, "ORA-30025: DROP segment '" + segment + "' (in undo tablespace) not allowed", at);
        c.unimplemented("DROP ROLLBACK SEGMENT", kindAt);
    }
    if (kind == "DIRECTORY") return dropDirectory(c);
    size_t at = c.i;
    std::string owner, name;
    // A public object is named without a schema, belongs to the owner PUBLIC and takes a DBA.
    // Everything else may be qualified, and checkOwner() decides on the owner found. All kinds
    // below use this one owner and name.
    if (isPublic) {
        owner = "PUBLIC";
        name = c.name();
        if (!c.s.isDba) c.error(1031, "ORA-01031: insufficient privileges", at);
    } else {
        std::tie(owner, name) = c.qualified();
        c.checkOwner(owner, at);
    }
    if (kind == "INDEX") {
        auto ind = queryRows(
            c.s, "SELECT TABLE_OWNER, TABLE_NAME FROM \"SYS.IND$\" WHERE OWNER=?1 AND INDEX_NAME=?2",
            {Value::text(owner), Value::text(name)});
        if (ind.empty()) c.error(1418, "ORA-01418: specified index does not exist", at);
        if (!queryRows(
                 c.s, "SELECT 1 FROM \"SYS.CON$\" WHERE OWNER=?1 AND CONSTRAINT_NAME=?2 AND STATUS='ENABLED'",
                 {Value::text(owner), Value::text(name)})
                 .empty())
            c.error(2429, "ORA-02429: cannot drop index used for enforcement of unique/primary key", at);
        dropIndexPhysical(c.s, owner, name);
        // An index is described in several places: its columns, its own row, its object entry and
        // its segment attributes. All four are cleared here; the renaming in alter() goes through
        // the same ones and also through SYS.CON$.
        execArgs(c.s, "DELETE FROM \"SYS.ICOL$\" WHERE INDEX_OWNER=?1 AND INDEX_NAME=?2",
                 {Value::text(owner), Value::text(name)});
        execArgs(c.s, "DELETE FROM \"SYS.IND$\" WHERE OWNER=?1 AND INDEX_NAME=?2",
                 {Value::text(owner), Value::text(name)});
        execArgs(c.s, "DELETE FROM \"SYS.OBJ$\" WHERE OWNER=?1 AND NAME=?2 AND TYPE='INDEX'",
                 {Value::text(owner), Value::text(name)});
        dropSegmentAttrs(c.s, owner, name, "INDEX");
        return;
    }
    if (kind == "CLUSTER") {
        if (queryRows(c.s, "SELECT 1 FROM \"SYS.CLU$\" WHERE OWNER=?1 AND CLUSTER_NAME=?2",
                      {Value::text(owner), Value::text(name)})
                .empty())
            c.error(943, "ORA-00943: cluster does not exist", at);
        const bool including = c.accept("INCLUDING");
        if (including) c.expect("TABLES");
        const bool cascade = c.accept("CASCADE");
        const auto tables = clusterTables(c.s, owner, name);
        if (!tables.empty() && !including) c.error(951, "ORA-00951: cluster not empty", at);
        for (const std::string& table : tables) {
            const std::string text = "DROP TABLE " + quoteIdent(owner) + "." + quoteIdent(table) +
                                     (cascade ? " CASCADE CONSTRAINTS" : "") + " PURGE";
            const Toks tokens = tokenize(text);
            // Each table is dropped by a command of its own sent through this function, so that
            // the foreign key check and the clean-up of the TABLE branch apply to it. The cursor
            // starts at 1, behind the word DROP, just as executeCommand() sets it. A table that
            // may not be dropped throws and ends the cluster's command as well.
            Cmd dropTable(c.s, text, tokens, nullptr, nullptr);
            dropTable.i = 1;
            drop(dropTable);
        }
        dropClusterCatalog(c.s, owner, name);
        return;
    }
    // The kind is compared with SYS.OBJ$ as it was typed. A word that names no kind of object
    // therefore matches nothing either and ends in ORA-04043 below.
    auto found = queryRows(c.s, "SELECT 1 FROM \"SYS.OBJ$\" WHERE OWNER=?1 AND NAME=?2 AND TYPE=?3",
                           {Value::text(owner), Value::text(name), Value::text(kind)});
    if (found.empty()) {
        if (kind == "TABLE" || kind == "VIEW") c.error(942, "ORA-00942: table or view does not exist", at);
        if (kind == "SEQUENCE") c.error(2289, "ORA-02289: sequence does not exist", at);
        if (kind == "SYNONYM" && isPublic)
            c.error(1432, "ORA-01432: public synonym to be dropped does not exist", at);
        if (kind == "SYNONYM") c.error(1434, "ORA-01434: private synonym to be dropped does not exist", at);
        if (kind == "TRIGGER") c.error(4080, "ORA-04080: trigger '" + name + "' does not exist", at);
        c.error(4043, "ORA-04043: object " + name + " does not exist", at);
    }
    if (kind == "TABLE") {
        bool cascade = c.accept("CASCADE");
        if (cascade) c.accept("CONSTRAINTS");
        // the recycle bin and PURGE came with version 10
        if (c.is("PURGE") && c.s.database->major < 10)
            c.error(933, "ORA-00933: SQL command not properly ended", c.i);
        // PURGE is tested first so that the word is read whatever the other two conditions say. A
        // table goes to the bin only without PURGE, when the owner's recycle bin is kept, and when
        // its name does not start with BIN$: dropping a table that is already in the bin removes
        // it for good.
        const bool toBin = !c.accept("PURGE") && keepsRecycleBin(c.s, owner) && name.rfind("BIN$", 0) != 0;
        // Finds the foreign keys in other tables that refer to a key of this one. The last
        // condition leaves out the table's references to itself, which vanish with it and must not
        // call for CASCADE.
        auto children =
            queryRows(c.s,
                      "SELECT C.OWNER, C.CONSTRAINT_NAME FROM \"SYS.CON$\" C WHERE C.CONSTRAINT_TYPE='R' AND "
                      "C.R_OWNER=?1 AND C.R_CONSTRAINT_NAME IN (SELECT CONSTRAINT_NAME FROM \"SYS.CON$\" "
                      "WHERE OWNER=?1 AND TABLE_NAME=?2) AND C.TABLE_NAME <> ?2",
                      {Value::text(owner), Value::text(name)});
        if (!children.empty() && !cascade)
            c.error(2449, "ORA-02449: unique/primary keys in table referenced by foreign keys", at);
        std::set<std::pair<std::string, std::string>> rebuild;
        for (const Row& r : children) {
            // The name of the referencing table has to be read first: it stands in the very row of
            // SYS.CON$ that is deleted two steps further on.
            auto t =
                queryRows(c.s, "SELECT TABLE_NAME FROM \"SYS.CON$\" WHERE OWNER=?1 AND CONSTRAINT_NAME=?2",
                          {Value::text(r.str(0)), Value::text(r.str(1))});
            execArgs(c.s, "DELETE FROM \"SYS.CCOL$\" WHERE OWNER=?1 AND CONSTRAINT_NAME=?2",
                     {Value::text(r.str(0)), Value::text(r.str(1))});
            execArgs(c.s, "DELETE FROM \"SYS.CON$\" WHERE OWNER=?1 AND CONSTRAINT_NAME=?2",
                     {Value::text(r.str(0)), Value::text(r.str(1))});
            if (!t.empty()) rebuild.insert({r.str(0), t[0].str(0)});
        }
        invalidateDependentViews(c.s, owner, name);
        if (toBin)
            moveToRecycleBin(c, owner, name);
        else {
            // a table of the bin leaves it with its indexes
            execArgs(
                c.s,
                "DELETE FROM \"SYS.RECYCLEBIN$\" WHERE OWNER=?1 AND BASE_OBJECT IN (SELECT \"OBJ#\" FROM "
                "\"SYS.OBJ$\" WHERE OWNER=?1 AND NAME=?2 AND TYPE='TABLE')",
                {Value::text(owner), Value::text(name)});
            // The recycle bin row is deleted before this point because its subquery finds the
            // object number through SYS.OBJ$. After dropTableCatalog() that number could not be
            // looked up any more.
            c.s.exec("DROP TABLE IF EXISTS main." + quoteIdent(physName(owner, name)));
            dropTableCatalog(c.s, owner, name);
        }
        // The referencing tables are rebuilt last, once their constraint rows are deleted and this
        // table is either in the bin or gone. On the way without children the set is empty and
        // nothing happens.
        for (auto& [o, t] : rebuild)
            rebuildTable(c.s, o, t);
        return;
    }
    if (kind == "VIEW") {
        c.s.exec("DROP VIEW IF EXISTS " + quoteIdent(physName(owner, name)));
        // its INSTEAD OF triggers go with it
        execArgs(
            c.s,
            "DELETE FROM \"SYS.OBJ$\" WHERE TYPE='TRIGGER' AND (OWNER, NAME) IN (SELECT OWNER, TRIGGER_NAME "
            "FROM \"SYS.TRIGGER$\" WHERE TABLE_OWNER=?1 AND TABLE_NAME=?2)",
            {Value::text(owner), Value::text(name)});
        // These rows must go second: the statement before finds the names of the triggers through
        // them, and without them the object entries of the triggers would remain.
        execArgs(c.s, "DELETE FROM \"SYS.TRIGGER$\" WHERE TABLE_OWNER=?1 AND TABLE_NAME=?2",
                 {Value::text(owner), Value::text(name)});
        dropTableCatalog(c.s, owner, name);
        return;
    }
    if (kind == "SEQUENCE") {
        execArgs(c.s, "DELETE FROM \"SYS.SEQ$\" WHERE OWNER=?1 AND NAME=?2",
                 {Value::text(owner), Value::text(name)});
        c.s.database->dropSequence(owner, name);
    } else if (kind == "SYNONYM")
        execArgs(c.s, "DELETE FROM \"SYS.SYN$\" WHERE OWNER=?1 AND SYNONYM_NAME=?2",
                 {Value::text(owner), Value::text(name)});
    else if (kind == "TRIGGER")
        execArgs(c.s, "DELETE FROM \"SYS.TRIGGER$\" WHERE OWNER=?1 AND TRIGGER_NAME=?2",
                 {Value::text(owner), Value::text(name)});
    // Sequences, synonyms and triggers come here as well after losing their own rows, because
    // their entry in SYS.OBJ$ is deleted in this loop. For a kind without stored source the other
    // deletes match nothing. DROP PACKAGE P runs the loop for PACKAGE and PACKAGE BODY, DROP
    // PACKAGE BODY P only for the latter.
    std::vector<std::string> types = {kind};
    if (kind == "PACKAGE") types.push_back("PACKAGE BODY");
    if (kind == "TYPE") types.push_back("TYPE BODY");
    for (auto& t : types) {
        execArgs(c.s, "DELETE FROM \"SYS.SOURCE$\" WHERE OWNER=?1 AND NAME=?2 AND TYPE=?3",
                 {Value::text(owner), Value::text(name), Value::text(t)});
        storeArguments(c.s, owner, name, t, std::string());
        execArgs(c.s, "DELETE FROM \"SYS.ERROR$\" WHERE OWNER=?1 AND NAME=?2 AND TYPE=?3",
                 {Value::text(owner), Value::text(name), Value::text(t)});
        execArgs(c.s, "DELETE FROM \"SYS.OBJ$\" WHERE OWNER=?1 AND NAME=?2 AND TYPE=?3",
                 {Value::text(owner), Value::text(name), Value::text(t)});
    }
}

// Applies each clause with its own UPDATE as it is read, unlike createUser(), which writes once at
// the end. If a later clause fails, the earlier ones have been carried out already; outside a
// batch the rollback in runDdl() takes them back.
void alterUser(Cmd& c)
{
    size_t at = c.i;
    std::string user = c.name();
    // without ALTER USER a user changes his own password and nothing else
    const bool admin = hasSystemPrivilege(c.s, "ALTER USER");
    if (user != c.s.user && !admin) c.error(1031, "ORA-01031: insufficient privileges", at);
    if (queryRows(c.s, "SELECT 1 FROM \"SYS.USER$\" WHERE USERNAME=?1", {Value::text(user)}).empty())
        c.error(1918, "ORA-01918: user '" + user + "' does not exist", at);
    while (c.i < c.end) {
        // Tested again for each clause and not once before the loop. Otherwise a user without the
        // privilege could begin with his own password and then add a quota or a tablespace in the
        // same command.
        if (!admin && !c.is("IDENTIFIED")) c.error(1031, "ORA-01031: insufficient privileges", c.i);
        if (c.accept("IDENTIFIED")) {
            c.expect("BY");
            std::string hash = storedPasswordHash(c);
            if (hash.empty()) {
                hash = makePasswordHash(c.t[c.i].kind == Token::Ident ? c.t[c.i].raw : c.t[c.i].text);
                ++c.i;
            }
            // A new password turns EXPIRED into OPEN, as the demand for a new one is then met. Any
            // other status is kept, so a LOCKED account stays locked when its password changes.
            execArgs(c.s,
                     "UPDATE \"SYS.USER$\" SET PASSWORD_HASH=?2, ACCOUNT_STATUS=CASE WHEN "
                     "ACCOUNT_STATUS='EXPIRED' "
                     "THEN 'OPEN' ELSE ACCOUNT_STATUS END WHERE USERNAME=?1",
                     {Value::text(user), Value::text(hash)});
            if (c.accept("REPLACE")) ++c.i;
        } else if (c.accept("ACCOUNT")) {
            bool lock = c.accept("LOCK");
            if (!lock) c.expect("UNLOCK");
            if (!c.s.isDba) c.error(1031, "ORA-01031: insufficient privileges", at);
            // LOCK stores the current time in LOCK_DATE. UNLOCK binds an empty Value, which clears
            // the date along with setting the status to OPEN.
            execArgs(c.s, "UPDATE \"SYS.USER$\" SET ACCOUNT_STATUS=?2, LOCK_DATE=?3 WHERE USERNAME=?1",
                     {Value::text(user), Value::text(lock ? "LOCKED" : "OPEN"),
                      lock ? Value::text(nowText()) : Value()});
        } else if (c.accept("PASSWORD")) {
            c.expect("EXPIRE");
            execArgs(c.s,
                     "UPDATE \"SYS.USER$\" SET ACCOUNT_STATUS='EXPIRED', EXPIRY_DATE=?2 WHERE USERNAME=?1",
                     {Value::text(user), Value::text(nowText())});
        } else if (c.accept("DEFAULT")) {
            if (c.accept("TABLESPACE"))
                execArgs(c.s, "UPDATE \"SYS.USER$\" SET DEFAULT_TABLESPACE=?2 WHERE USERNAME=?1",
                         {Value::text(user), Value::text(tablespaceAt(c))});
            else
                c.unimplemented("ALTER USER DEFAULT ROLE", c.i - 1); // the roles' default flags are not kept
        } else if (c.accept("TEMPORARY")) {
            c.expect("TABLESPACE");
            execArgs(c.s, "UPDATE \"SYS.USER$\" SET TEMPORARY_TABLESPACE=?2 WHERE USERNAME=?1",
                     {Value::text(user), Value::text(tablespaceAt(c))});
        } else if (c.accept("PROFILE")) {
            if (!c.s.isDba) c.error(1031, "ORA-01031: insufficient privileges", at);
            execArgs(c.s, "UPDATE \"SYS.USER$\" SET PROFILE=?2 WHERE USERNAME=?1",
                     {Value::text(user), Value::text(profileAt(c))});
        } else if (c.is("QUOTA")) {
            quotaClause(c, user);
        } else
            c.error(922, "ORA-00922: missing or invalid option", c.i);
    }
}

// ALTER SESSION SET CURRENT_USER = name: the session acts as that user, with his privileges and
// roles, until it names the user who logged on again; an import makes a grant in its grantor's
// name this way, so that the grant is recorded as his and must be one he could make. It takes
// BECOME USER (a DBA's); inside stored code the rights in force stay as they are.
void becomeUser(Cmd& c, const std::string& user, size_t at)
{
    // Four fields describe a session that acts as another user: became holds the name taken on,
    // sessionUser the user who logged on, becameFromDba whether he was a DBA, and isDba the right
    // now in force. An empty became means that no such change is active. They have to be set and
    // cleared together.
    SessionCore& s = c.s;
    // stored code never changes whose session it is, not even back to the user who logged on
    if (s.storedCodeDepth > 0) c.error(1031, "ORA-01031: insufficient privileges", at);
    if (!s.became.empty()) {
        // The change is undone only if the session still runs under the name set here. If s.user
        // is something else by now, restoring it would overwrite a state this function did not
        // make.
        if (s.user != s.became) c.error(1031, "ORA-01031: insufficient privileges", at);
        // back to the user who logged on first; any other user is become from there
        s.user = s.sessionUser;
        s.sessionUser.clear();
        s.isDba = s.becameFromDba;
        s.became.clear();
    }
    // Naming the user who logged on ends here, after the step above has restored him, so going
    // back needs no privilege. Suppose A became B and now names C: the session is A again at this
    // point, and the BECOME USER check below looks at A's privileges and not at B's.
    if (user == s.user) return;
    if (!hasSystemPrivilege(s, "BECOME USER")) c.error(1031, "ORA-01031: insufficient privileges", at);
    if (queryRows(s, "SELECT 1 FROM \"SYS.USER$\" WHERE USERNAME=?1", {Value::text(user)}).empty())
        c.error(1435, "ORA-01435: user does not exist", at);
    // The last lookup comes before the first assignment, so an error in it leaves the user and his
    // rights unmixed. The old isDba must be saved before it is overwritten below.
    const bool dba = userIsDba(s, user);
    s.becameFromDba = s.isDba;
    s.sessionUser = s.user;
    s.user = s.became = user;
    s.isDba = dba;
}

// Reads one or more name = value pairs and applies each at once. The names with a meaning of their
// own are tested first, then the NLS parameters, then those setSessionParameter() takes; what
// remains is only sorted into known and unknown for the right error. The order of these tests
// therefore decides who handles a name.
void alterSession(Cmd& c)
{
    if (c.accept("SET")) {
        while (c.i < c.end) {
            std::string p = c.name("ORA-02248: invalid option for ALTER SESSION", 2248);
            c.expect("=", 2248, "ORA-02248: invalid option for ALTER SESSION");
            // From here on the cursor is one past the value. In ALTER SESSION SET P = V the name
            // is token 3 and the value token 5, and c.i is 6: so c.i - 1 in the errors below
            // points at the value and c.i - 3 at the name.
            const Token& v = c.t[c.i++];
            std::string val = v.kind == Token::String || v.kind == Token::Quoted ? v.text : v.raw;
            if (p == "SQL_TRACE") {
                const std::string on = upperAscii(val);
                if (on != "TRUE" && on != "FALSE")
                    c.error(96,
                            "ORA-00096: invalid value " + val +
                                " for parameter sql_trace, must be from among TRUE, FALSE",
                            c.i - 1);
                setOwnSqlTrace(c.s, on == "TRUE");
                c.s.parameters["sql_trace"] = on; // V$PARAMETER shows it
            } else if (p == "NLS_DATE_FORMAT")
                c.s.nlsDateFormat = val;
            else if (p == "NLS_TIMESTAMP_FORMAT")
                c.s.nlsTimestampFormat = val;
            else if (p == "CURRENT_SCHEMA") {
                // A user name typed without quotes is taken from text, not from the raw form that
                // val holds, since it is compared with the names kept in SYS.USER$. CURRENT_USER
                // below does the same.
                std::string schema = v.kind == Token::Ident ? v.text : val;
                if (queryRows(c.s, "SELECT 1 FROM \"SYS.USER$\" WHERE USERNAME=?1", {Value::text(schema)})
                        .empty())
                    c.error(1435, "ORA-01435: user does not exist", c.i - 1);
                // Only the schema changes. s.user stays as it is, so the session keeps its own
                // privileges while unqualified names are looked for elsewhere.
                c.s.schema = schema;
            } else if (p == "CURRENT_USER") {
                becomeUser(c, v.kind == Token::Ident ? v.text : val, c.i - 1);
            } else if (!queryRows(c.s, "SELECT 1 FROM \"SYS.NLS$\" WHERE PARAMETER=?1", {Value::text(p)})
                            .empty())
                c.s.nlsOther[p] = val; // NLS_SESSION_PARAMETERS shows it
            else if (setSessionParameter(c, p, val, c.i - 3)) {
            } // the session's own value, which V$PARAMETER shows it
            else if (!queryRows(c.s, "SELECT 1 FROM \"SYS.PARAM$\" WHERE NAME=lower(?1)", {Value::text(p)})
                          .empty() ||
                     p == "TIME_ZONE" || p == "ISOLATION_LEVEL" || p == "TRACEFILE_IDENTIFIER" ||
                     p == "EVENTS" || p == "SKIP_UNUSABLE_INDEXES" || p == "OPTIMIZER_GOAL" ||
                     p == "CONSTRAINTS" || p == "EDITION")
                // a session's own values of the other parameters are not kept
                c.unimplemented("ALTER SESSION SET " + p, c.i - 3);
            else
                c.error(2248, "ORA-02248: invalid option for ALTER SESSION", c.i - 3);
        }
        return;
    }
    // ENABLE/DISABLE/ADVISE/CLOSE ...: the session keeps none of these states
    c.unimplemented("ALTER SESSION " + (c.i < c.end ? c.t[c.i].text : std::string()), c.i);
}

// ALTER SYSTEM SET name = value [, value ...] [COMMENT = '...'] [SCOPE = MEMORY | SPFILE | BOTH] [SID =
// '...']
void alterSystemSet(Cmd& c)
{
    const size_t at = c.i;
    std::string p = c.t[c.i].kind == Token::Ident ? c.t[c.i].raw : c.t[c.i].text;
    // SYS.PARAM$ keeps its names in lower case. The name is folded here once and used for all
    // queries below, where alterSession() folds it inside its query instead.
    for (char& ch : p)
        ch = char(std::tolower(static_cast<unsigned char>(ch)));
    if (!c.t[c.i].isName() ||
        queryRows(c.s, "SELECT 1 FROM \"SYS.PARAM$\" WHERE NAME=?1", {Value::text(p)}).empty())
        c.error(2065, "ORA-02065: illegal option for ALTER SYSTEM", at);
    ++c.i;
    c.expect("=");
    std::string val;
    // The value runs up to the first option word, and its tokens are joined without spaces. A list
    // such as 'x', 'y' thus becomes the single value x,y, the comma coming from its own token.
    while (c.i < c.end && !c.is("SCOPE") && !c.is("COMMENT") && !c.is("SID") && !c.is("DEFERRED")) {
        const Token& v = c.t[c.i++];
        val += v.kind == Token::String ? v.text : v.raw;
    }
    std::string scope = "BOTH";
    while (c.i < c.end) {
        if (c.accept("DEFERRED")) continue;
        const size_t optionAt = c.i;
        // Has to be asked before accept() steps over the word, because afterwards the three
        // options can no longer be told apart. Only the value of SCOPE is examined; that of
        // COMMENT or SID is passed over as one token.
        const bool isScope = c.is("SCOPE");
        if (!c.accept("SCOPE") && !c.accept("COMMENT") && !c.accept("SID"))
            c.error(922, "ORA-00922: missing or invalid option", c.i);
        // the server parameter file and SCOPE came with version 9
        if (c.s.database->major < 9) c.error(933, "ORA-00933: SQL command not properly ended", optionAt);
        c.expect("=");
        if (isScope) {
            scope = c.name("ORA-00922: missing or invalid option", 922);
            if (scope != "MEMORY" && scope != "SPFILE" && scope != "BOTH")
                c.error(922, "ORA-00922: missing or invalid option", c.i - 1);
        } else
            ++c.i;
    }
    if (scope == "SPFILE") c.unimplemented("SCOPE=SPFILE", at); // the server keeps no parameter file
    // Comes after the whole command has been read, so a wrong option is reported before this. As
    // SCOPE=SPFILE was turned down just above, a parameter marked FALSE here cannot be changed by
    // this command at all.
    if (queryRows(c.s, "SELECT 1 FROM \"SYS.V_$PARAMETER\" WHERE NAME=?1 AND ISSYS_MODIFIABLE='FALSE'",
                  {Value::text(p)})
            .size())
        c.error(2095, "ORA-02095: specified initialization parameter cannot be modified", at);
    execArgs(c.s, "UPDATE \"SYS.PARAM$\" SET VALUE=?2, ISDEFAULT='FALSE' WHERE NAME=?1",
             {Value::text(p), Value::text(parameterValue(val))});
}

// ALTER VIEW ... COMPILE: the view's query is translated and prepared again; the view is
// INVALID while it fails (a table it reads was dropped, a column it names is gone).
bool viewCompiles(SessionCore& s, const std::string& owner, const std::string& name)
{
    auto text = queryRows(s, "SELECT TEXT FROM \"SYS.VIEW$\" WHERE OWNER=?1 AND VIEW_NAME=?2",
                          {Value::text(owner), Value::text(name)});
    if (text.empty()) return false;
    // The schema belongs to the running session and is only borrowed for the translation. Both
    // ways out below put it back; without that, later unqualified names in the session would be
    // looked for in the view's schema.
    const std::string saved = s.schema;
    try {
        s.schema = owner; // names in the view are the owner's
        const std::string query = text[0].str(0);
        const Toks tokens = tokenize(query);
        Translator tr(s, query, tokens, {});
        // Two things are tested. The stored text is translated and prepared afresh, which finds
        // names that no longer exist, and then a query on the view itself is prepared, which shows
        // that the view in SQLite can still be read. Nothing is run in either case.
        s.prepareRaw(tr.query(0, viewQueryEnd(tr, tokens, 0, endIndex(tokens)), false));
        s.prepareRaw("SELECT * FROM " + quoteIdent(physName(owner, name)));
        s.schema = saved;
        return true;
    } catch (const OraError&) {
        s.schema = saved;
        return false;
    }
}

// Hands most kinds to a function of their own and carries out indexes, triggers, stored code and
// roles here. ALTER SESSION is the one command that gets here outside runDdl(), so its branch must
// not count on a commit or a rollback around it.
void alter(Cmd& c)
{
    size_t kindAt = c.i;
    std::string kind = c.name("ORA-00940: invalid ALTER command", 940);
    if (kind == "TABLE") return alterTable(c);
    if (kind == "USER") return alterUser(c);
    if (kind == "SESSION") return alterSession(c);
    if (kind == "SEQUENCE") return alterSequence(c);
    if (kind == "SYSTEM") {
        if (!c.s.isDba) c.error(1031, "ORA-01031: insufficient privileges", kindAt);
        if (c.accept("KILL") || c.accept("DISCONNECT")) {
            c.expect("SESSION");
            std::string target = c.t[c.i].text;
            int sid = std::atoi(target.c_str());
            std::lock_guard<std::mutex> lock(c.s.database->sessionsMutex);
            auto it = c.s.database->sessions.find(sid);
            if (it == c.s.database->sessions.end())
                c.error(30, "ORA-00030: User session ID does not exist.", c.i);
            if (sid == c.s.sid) c.error(27, "ORA-00027: cannot kill current session", c.i);
            it->second.status = "KILLED";
            if (auto victim = it->second.core.lock()) {
                victim->killed = true;
                sqlite3_interrupt(victim->db);
            }
            return;
        }
        if (c.accept("SET")) return alterSystemSet(c);
        if (c.accept("FLUSH")) {
            if (c.accept("SHARED_POOL")) {
                // the shared SQL area forgets the statements run so far
                c.s.database->flushSqlArea();
                std::lock_guard<std::mutex> lock(c.s.database->sqlAreaMutex);
                c.s.database->sqlArea.clear();
                flushLibraryCache(c.s);
                return;
            }
            // the buffer cache holds nothing the dictionary shows: flushing it changes no view
            if (c.s.database->major >= 10 && c.accept("BUFFER_CACHE")) return;
            c.unimplemented("ALTER SYSTEM FLUSH " + (c.i < c.end ? c.t[c.i].text : std::string()), c.i);
        }
        if (alterSystemInstance(c)) return; // SWITCH LOGFILE, CHECKPOINT
        // ARCHIVE LOG, ENABLE RESTRICTED SESSION ...: the server keeps no instance states to change
        std::string clause = c.i < c.end ? c.t[c.i].text : std::string();
        if (c.i + 1 < c.end && c.t[c.i + 1].kind == Token::Ident) clause += " " + c.t[c.i + 1].text;
        c.unimplemented("ALTER SYSTEM " + clause, c.i);
    }
    if (kind == "INDEX") {
        size_t at = c.i;
        auto [owner, name] = c.qualified();
        if (queryRows(c.s, "SELECT 1 FROM \"SYS.IND$\" WHERE OWNER=?1 AND INDEX_NAME=?2",
                      {Value::text(owner), Value::text(name)})
                .empty())
            c.error(1418, "ORA-01418: specified index does not exist", at);
        if (c.accept("RENAME")) {
            c.expect("TO");
            std::string to = c.name();
            // All four statements take the same three values, and the list includes SYS.CON$,
            // because a constraint refers to its index by name. Missing one of them would leave
            // the catalog with a name that exists nowhere else.
            for (const char* sql :
                 {"UPDATE \"SYS.IND$\" SET INDEX_NAME=?3 WHERE OWNER=?1 AND INDEX_NAME=?2",
                  "UPDATE \"SYS.ICOL$\" SET INDEX_NAME=?3 WHERE INDEX_OWNER=?1 AND INDEX_NAME=?2",
                  "UPDATE \"SYS.OBJ$\" SET NAME=?3 WHERE OWNER=?1 AND NAME=?2 AND TYPE='INDEX'",
                  "UPDATE \"SYS.CON$\" SET INDEX_NAME=?3 WHERE OWNER=?1 AND INDEX_NAME=?2"})
                execArgs(c.s, sql, {Value::text(owner), Value::text(name), Value::text(to)});
            renameSegmentAttrs(c.s, owner, name, to, "INDEX");
            dropIndexPhysical(c.s, owner, name);
            // Asks with the new name, since SYS.CON$ was updated just above. The physical index
            // was dropped under its old name and is made again under the new one, except when a
            // constraint names it.
            if (queryRows(c.s, "SELECT 1 FROM \"SYS.CON$\" WHERE OWNER=?1 AND INDEX_NAME=?2",
                          {Value::text(owner), Value::text(to)})
                    .empty())
                createIndexPhysical(c.s, owner, to);
        } else if (c.is("MONITORING") || c.is("NOMONITORING")) {
            // index usage monitoring came with version 9
            if (c.s.database->major < 9)
                c.error(2243, "ORA-02243: invalid ALTER INDEX or ALTER MATERIALIZED VIEW option", c.i);
            ++c.i;
            // The word was stepped over just before, so c.t[c.i - 1] is MONITORING or NOMONITORING
            // and is written as YES or NO. The same test then tells indexMonitoringChanged() which
            // way it went.
            execArgs(c.s, "UPDATE \"SYS.IND$\" SET MONITORING=?3 WHERE OWNER=?1 AND INDEX_NAME=?2",
                     {Value::text(owner), Value::text(name),
                      Value::text(c.t[c.i - 1].is("MONITORING") ? "YES" : "NO")});
            indexMonitoringChanged(c.s, owner, name, c.t[c.i - 1].is("MONITORING"));
        } else if (c.accept("UNUSABLE")) {
            execArgs(c.s, "UPDATE \"SYS.IND$\" SET STATUS='UNUSABLE' WHERE OWNER=?1 AND INDEX_NAME=?2",
                     {Value::text(owner), Value::text(name)});
        } else if (c.accept("REBUILD")) {
            // [ONLINE] [TABLESPACE ts] [PCTFREE ...] [STORAGE (...)] [LOGGING | NOLOGGING] [COMPUTE
            // STATISTICS]
            SegmentAttrs attrs;
            while (c.i < c.end) {
                if (c.accept("ONLINE") || c.accept("REVERSE") || c.accept("NOREVERSE")) continue;
                if (c.accept("COMPUTE")) {
                    c.expect("STATISTICS");
                    continue;
                }
                // The attributes are gathered in attrs and applied by one call after the loop, so
                // an option that is refused stops the command before the index changes. An
                // attribute that fills duration is read by readSegmentAttr() but has no place in a
                // rebuild, hence the second test.
                if (!readSegmentAttr(c, attrs) || !attrs.duration.empty())
                    c.unimplemented("ALTER INDEX REBUILD " + c.t[c.i].text, c.i);
            }
            changeSegmentAttrs(c, owner, name, "INDEX", attrs);
            execArgs(c.s, "UPDATE \"SYS.IND$\" SET STATUS='VALID' WHERE OWNER=?1 AND INDEX_NAME=?2",
                     {Value::text(owner), Value::text(name)});
        } else {
            // the physical attributes: PCTFREE, INITRANS, STORAGE, LOGGING ...
            alterPhysicalAttrs(c, owner, name, "INDEX");
        }
        touchObject(c.s, owner, name);
        return;
    }
    if (kind == "TRIGGER") {
        size_t at = c.i;
        auto [owner, name] = c.qualified();
        if (queryRows(c.s, "SELECT 1 FROM \"SYS.TRIGGER$\" WHERE OWNER=?1 AND TRIGGER_NAME=?2",
                      {Value::text(owner), Value::text(name)})
                .empty())
            c.error(4080, "ORA-04080: trigger '" + name + "' does not exist", at);
        // accept() has moved past the word, so the status is chosen from the token before the
        // cursor: ENABLE gives ENABLED, and the only other word possible here gives DISABLED.
        if (c.accept("ENABLE") || c.accept("DISABLE"))
            execArgs(c.s, "UPDATE \"SYS.TRIGGER$\" SET STATUS=?3 WHERE OWNER=?1 AND TRIGGER_NAME=?2",
                     {Value::text(owner), Value::text(name),
                      Value::text(c.t[c.i - 1].is("ENABLE") ? "ENABLED" : "DISABLED")});
        else if (c.is("COMPILE")) {
            // The trigger is recompiled in any case; c.withInfo is tested second and only decides
            // whether the outcome can be reported. A failed compilation is no error of the
            // command: it succeeds, with the flag set and ORA-24344 in info when the caller passed
            // them.
            if (!recompileTrigger(c.s, owner, name) && c.withInfo) {
                *c.withInfo = true;
                if (c.info) *c.info = OraError(24344, "ORA-24344: success with compilation error");
            }
        } else
            c.unimplemented("ALTER TRIGGER " + (c.i < c.end ? c.t[c.i].text : std::string()), c.i);
        touchObject(c.s, owner, name);
        return;
    }
    if (kind == "VIEW" || kind == "PROCEDURE" || kind == "FUNCTION" || kind == "PACKAGE" || kind == "TYPE") {
        size_t at = c.i;
        auto [owner, name] = c.qualified();
        c.checkOwner(owner, at);
        // The pattern ends in a percent sign, so ALTER PACKAGE finds both PACKAGE and PACKAGE BODY
        // and each row found is compiled below.
        auto rows =
            queryRows(c.s, "SELECT TYPE FROM \"SYS.OBJ$\" WHERE OWNER=?1 AND NAME=?2 AND TYPE LIKE ?3",
                      {Value::text(owner), Value::text(name), Value::text(kind + "%")});
        if (rows.empty()) c.error(4043, "ORA-04043: object " + name + " does not exist", at);
        if (!c.is("COMPILE"))
            c.unimplemented("ALTER " + kind + " " + (c.i < c.end ? c.t[c.i].text : std::string()), c.i);
        // COMPILE: a view's query is checked again; stored code is checked again from its source
        bool failed = false;
        // For stored code the call stands before the old value of failed on purpose. The other way
        // round, the first failure would short-circuit the expression and the remaining parts
        // would not be compiled.
        if (kind == "VIEW")
            failed = !viewCompiles(c.s, owner, name);
        else
            for (const Row& r : rows)
                failed = !recompileStored(c.s, owner, name, r.str(0)) || failed;
        execArgs(c.s,
                 "UPDATE \"SYS.OBJ$\" SET STATUS=?3, LAST_DDL=?4 WHERE OWNER=?1 AND NAME=?2 AND TYPE LIKE ?5",
                 {Value::text(owner), Value::text(name), Value::text(failed ? "INVALID" : "VALID"),
                  Value::text(nowText()), Value::text(kind + "%")});
        if (failed && c.withInfo) {
            *c.withInfo = true;
            if (c.info) *c.info = OraError(24344, "ORA-24344: success with compilation error");
        }
        return;
    }
    if (kind == "TABLESPACE") return alterTablespace(c);
    if (kind == "DATABASE") return alterDatabase(c);
    if (kind == "ROLLBACK") return alterRollbackSegment(c);
    if (kind == "ROLE") {
        if (!c.s.isDba) c.error(1031, "ORA-01031: insufficient privileges", kindAt);
        const std::string role = roleAt(c);
        const std::string required = roleIdentification(c);
        // Here the clause is what the command is for, so its absence is an error, while CREATE
        // ROLE reads the same absence as NO.
        if (required.empty()) c.error(922, "ORA-00922: missing or invalid option", c.i);
        execArgs(c.s, "UPDATE \"SYS.ROLE$\" SET PASSWORD_REQUIRED=?2 WHERE ROLE=?1",
                 {Value::text(role), Value::text(required)});
        return;
    }
    if (kind == "PROFILE") return alterProfile(c, kindAt);
    c.error(940, "ORA-00940: invalid ALTER command", kindAt);
}

// Reads the modifiers first, in a fixed order, and then hands over to a function for the kind,
// together with those modifiers it takes. CREATE OR REPLACE PUBLIC SYNONYM, for instance, reaches
// createSynonym() with both flags set and the cursor behind the word SYNONYM.
void create(Cmd& c)
{
    bool replace = false;
    if (c.accept("OR")) {
        c.expect("REPLACE");
        replace = true;
    }
    c.accept("FORCE");
    c.accept("NOFORCE");
    c.accept("EDITIONABLE");
    c.accept("NONEDITIONABLE");
    bool temporary = false, isPublic = false;
    std::string indexKind;
    // TEMPORARY is read as a modifier only behind GLOBAL. Standing alone it is left for the kind,
    // because it then begins CREATE TEMPORARY TABLESPACE.
    if (c.accept("GLOBAL")) {
        c.expect("TEMPORARY");
        temporary = true;
    }
    if (c.accept("PUBLIC")) isPublic = true;
    if (c.accept("UNIQUE"))
        indexKind = "UNIQUE";
    else if (c.accept("BITMAP"))
        indexKind = "BITMAP";
    size_t kindAt = c.i;
    std::string kind = c.name("ORA-00901: invalid CREATE command", 901);
    if (kind == "TABLE") return createTable(c, temporary);
    if (kind == "VIEW") return createView(c, replace);
    if (kind == "INDEX") return createIndex(c, indexKind);
    if (kind == "SEQUENCE") return createSequence(c);
    if (kind == "SYNONYM") return createSynonym(c, isPublic, replace);
    if (kind == "CLUSTER") return createCluster(c);
    if (kind == "USER") return createUser(c);
    if (kind == "PROFILE") return createProfile(c, kindAt);
    if (kind == "TABLESPACE" || kind == "UNDO" || kind == "TEMPORARY" || kind == "BIGFILE" ||
        kind == "SMALLFILE") {
        // The cursor goes back to the first of these words, as createTablespace() has to see for
        // itself whether UNDO, TEMPORARY, BIGFILE or SMALLFILE was given.
        c.i = kindAt;
        return createTablespace(c);
    }
    if (kind == "DATABASE") return createDbLink(c, isPublic);
    if (kind == "ROLE") {
        if (!c.s.isDba) c.error(1031, "ORA-01031: insufficient privileges", kindAt);
        std::string role = c.name();
        if (!queryRows(c.s,
                       "SELECT 1 FROM \"SYS.ROLE$\" WHERE ROLE=?1 UNION ALL SELECT 1 FROM \"SYS.USER$\" "
                       "WHERE USERNAME=?1",
                       {Value::text(role)})
                 .empty())
            c.error(1921, "ORA-01921: role name '" + role + "' conflicts with another user or role name",
                    kindAt + 1);
        std::string required = roleIdentification(c);
        if (c.i < c.end) c.error(922, "ORA-00922: missing or invalid option", c.i);
        execArgs(c.s, "INSERT INTO \"SYS.ROLE$\" VALUES(?1, ?2)",
                 {Value::text(role), Value::text(required.empty() ? "NO" : required)});
        return;
    }
    if (kind == "DIRECTORY") return createDirectory(c, replace);
    if (kind == "ROLLBACK") return createRollbackSegment(c, isPublic);
    if (kind == "PROCEDURE" || kind == "FUNCTION" || kind == "TRIGGER" || kind == "LIBRARY")
        return createStored(c, kind, replace);
    if (kind == "PACKAGE" || kind == "TYPE") {
        // The two words are joined with one space, the form in which drop() and alter() look for
        // the type in SYS.OBJ$.
        if (c.accept("BODY")) kind += " BODY";
        return createStored(c, kind, replace);
    }
    if (kind == "JAVA") {
        // JAVA SOURCE NAMED x AS ...
        std::string sub = c.name();
        c.accept("NAMED");
        return createStored(c, "JAVA " + sub, replace);
    }
    c.error(3001, "ORA-03001: unimplemented feature: CREATE " + kind, kindAt);
}

// Whether a statement renames a table (RENAME a TO b, ALTER TABLE a RENAME TO b).
bool renamesTable(const std::vector<Token>& t)
{
    if (!t.empty() && t[0].is("RENAME")) return true;
    if (t.size() < 2 || !t[0].is("ALTER") || !t[1].is("TABLE")) return false;
    // The new name's clause starts at token 3 in ALTER TABLE A RENAME TO B and at token 5 in ALTER
    // TABLE S.A RENAME TO B, where the schema and the dot take two more. TO must follow, so that
    // renaming a column or a constraint does not count as renaming the table.
    for (size_t k : {3, 5})
        if (k + 1 < t.size() && t[k].is("RENAME") && t[k + 1].is("TO")) return true;
    return false;
}

// Runs a DDL change in its own transaction after committing the session's work.
// A change that may drop a table or make one anew (DROP, ALTER but a table rename, REVOKE,
// PURGE) runs with foreign keys switched off (SQLite takes the switch only outside a
// transaction, and each switch makes the connection prepare its statements again): the
// tables that reference such a table must keep their rows as they are, and with the keys on
// SQLite's DROP TABLE first deletes the table's rows, which runs the ON DELETE CASCADE and
// SET NULL actions of those tables. What a DDL change checks of the rows it checks itself.
// A table rename keeps the keys on: only then does SQLite carry the new name into the tables
// that reference it.
template <class F> void runDdl(SessionCore& s, bool keysOff, F&& fn)
{
    // Each ddlBegins() has to be matched by one ddlEnds(), whether the change succeeds or throws,
    // which is why both ways through this function call it in their handlers too.
    s.tableLookups.ddlBegins();
    // In a batch the change joins the transaction that is already open: nothing is committed or
    // rolled back here, and an error is only passed on. The switch for foreign keys is ignored as
    // well, since SQLite would not take it within a transaction.
    if (s.batch) {
        try {
            fn();
        } catch (...) {
            s.tableLookups.ddlEnds(false, 0);
            throw;
        }
        s.tableLookups.ddlEnds(false, 0);
        ++s.database->ddlGeneration;
        fitCacheToSchema(s.db, s.cacheFit);
        return;
    }
    // The session's earlier work is committed before the change is tried and so survives even if
    // the change fails. It also ends the open transaction, without which the switch below would
    // have no effect.
    s.commit();
    // Switches the foreign keys on again from its destructor, so that this happens after a success
    // and after an exception alike. By then the commit or rollback below is done and SQLite
    // accepts the switch. It calls sqlite3_exec() directly and ignores the result, as a destructor
    // must not throw during unwinding.
    struct KeysBack {
        SessionCore& s;
        bool off;
        ~KeysBack()
        {
            if (off) sqlite3_exec(s.db, "PRAGMA foreign_keys=ON", nullptr, nullptr, nullptr);
        }
    } keysBack{s, keysOff};
    if (keysOff) s.exec("PRAGMA foreign_keys=OFF");
    s.beginWrite();
    try {
        fn();
        // The commit stands inside the try block, so a commit that fails is rolled back and
        // reported like an error of the change itself.
        s.commit();
    } catch (...) {
        s.rollback();
        s.tableLookups.ddlEnds(false, 0);
        // Counted up after a rollback too, so whatever was worked out from the schema while the
        // change was under way is not taken for current.
        ++s.database->ddlGeneration;
        throw;
    }
    unsigned version = 0;
    // The data version is read after the commit so that it already includes this change. Read
    // earlier, the change's own commit would look like one made by somebody else.
    sqlite3_file_control(s.db, "main", SQLITE_FCNTL_DATA_VERSION, &version);
    s.tableLookups.ddlEnds(true, version);
    ++s.database->ddlGeneration;
    fitCacheToSchema(s.db, s.cacheFit);
}

template <class F> void runDdl(SessionCore& s, F&& fn)
{
    runDdl(s, false, std::forward<F>(fn));
}

} // namespace

// Runs one command that is not a query. It first turns down what cannot be carried out, by kind of
// statement, by version and inside a trigger, and only then sends the command to its function,
// mostly within runDdl(). Errors leave as exceptions; each normal return gives 0, since none of
// these commands counts rows.
uint64_t executeCommand(SessionCore& s, const std::string& sql, const std::vector<Token>& tokens,
                        bool* withInfo, OraError* info)
{
    Cmd c(s, sql, tokens, withInfo, info);
    if (c.end == 0) throw OraError(900, "ORA-00900: invalid SQL statement");
    releaseTemporaryTables(s, tokens);
    // A first token that is not a plain identifier leaves this empty. It then matches none of the
    // names below and ends in ORA-00900.
    std::string w = tokens[0].kind == Token::Ident ? tokens[0].text : "";
    // the kinds of statement the server does not carry out are refused before anything is read
    const int type = commandTypeOf(tokens);
    if (type != 0 && !commandRuns(type) && w != "MERGE" && w != "CALL") c.unimplemented(commandName(type), 0);
    // the recycle bin (PURGE, FLASHBACK TABLE ... TO BEFORE DROP) came with version 10
    if ((w == "PURGE" || w == "FLASHBACK") && s.database->major < 10)
        c.error(900, "ORA-00900: invalid SQL statement", 0);
    // DDL commits: inside a trigger it is refused before anything is done
    if (w == "CREATE" || w == "DROP" || w == "TRUNCATE" || w == "RENAME" || w == "COMMENT" || w == "GRANT" ||
        w == "REVOKE" || w == "ANALYZE" || w == "PURGE" || w == "FLASHBACK" ||
        (w == "ALTER" && !tokens[1].is("SESSION") && !tokens[1].is("SYSTEM")))
        refuseTransactionControlInTrigger("COMMIT");
    c.i = 1;
    // ending another session takes no write lock: the session to end may hold it
    if (w == "ALTER" && tokens[1].is("SYSTEM") && (tokens[2].is("KILL") || tokens[2].is("DISCONNECT")))
        return killSession(c), 0;
    if (w == "CREATE")
        runDdl(s, [&] { create(c); });
    else if (w == "DROP")
        runDdl(s, true, [&] { drop(c); });
    else if (w == "ALTER") {
        // Changes nothing but the session's own state and therefore goes without runDdl(). Wrapped
        // in it, setting a date format would commit the user's open transaction.
        if (tokens[1].is("SESSION")) {
            c.i = 1;
            alter(c);
        } else
            runDdl(s, !renamesTable(tokens), [&] { alter(c); });
    } else if (w == "TRUNCATE")
        runDdl(s, [&] { truncate(c); });
    else if (w == "RENAME")
        runDdl(s, [&] { renameCmd(c); });
    else if (w == "COMMENT")
        runDdl(s, [&] { comment(c); });
    else if (w == "GRANT")
        runDdl(s, [&] { grantOrRevoke(c, true); });
    else if (w == "REVOKE")
        runDdl(s, true, [&] { grantOrRevoke(c, false); });
    else if (w == "ANALYZE")
        runDdl(s, [&] { analyze(c); });
    else if (w == "PURGE")
        runDdl(s, true, [&] { purge(c); });
    else if (w == "FLASHBACK")
        runDdl(s, [&] { flashbackTable(c); });
    else if (w == "SET" && tokens[1].is("TRANSACTION")) {
        // READ WRITE and READ COMMITTED are what every transaction here is; READ ONLY reads
        // one snapshot; SERIALIZABLE, a rollback segment or a name would need states the
        // server does not keep
        const bool readOnly = tokens[2].is("READ") && tokens[3].is("ONLY") && c.end == 4;
        // The length is compared as well as the words: SET TRANSACTION READ WRITE has exactly 4
        // tokens and the isolation level form 6. Anything added, such as a NAME clause, makes the
        // test fail and is reported as unimplemented, not silently dropped.
        const bool readWrite = tokens[2].is("READ") && tokens[3].is("WRITE") && c.end == 4;
        const bool readCommitted = tokens[2].is("ISOLATION") && tokens[3].is("LEVEL") &&
                                   tokens[4].is("READ") && tokens[5].is("COMMITTED") && c.end == 6;
        if (!readOnly && !readWrite && !readCommitted)
            c.unimplemented("SET TRANSACTION " + tokens[2].text + (c.end > 3 ? " " + tokens[3].text : ""), 2);
        // Asked only for the forms that are supported, after the others were refused. Of those
        // that pass, READ ONLY alone changes something; the other two are accepted and leave the
        // session as it was.
        if (s.inTransaction())
            c.error(1453, "ORA-01453: SET TRANSACTION must be first statement of transaction", 0);
        if (readOnly) s.beginReadOnly();
    } else if (w == "LOCK" && tokens[1].is("TABLE")) {
        c.i = 2;
        ObjectRef r = tableAt(c);
        bool nowait = false;
        for (size_t k = c.i; k < c.end; ++k)
            if (tokens[k].is("NOWAIT")) nowait = true;
        // SQLite has a single write lock for the whole database, so neither the table named nor
        // the lock mode narrows what is locked. Of the words behind the table only NOWAIT has an
        // effect.
        s.beginWrite(nowait);
    } else if (w == "MERGE" || w == "CALL")
        c.error(3001, "ORA-03001: unimplemented feature: " + w, 0);
    else
        c.error(900, "ORA-00900: invalid SQL statement", 0);
    return 0;
}

} // namespace zelvar::embedded
