// Whose rights a statement runs with, and the privilege checks that follow from them.
#include "embedded/EngineInternal.h"

#include "embedded/dictionary/DdlSupport.h"
#include "embedded/sql/Translator.h"

namespace zelvar::embedded {

// Swaps the session's user, schema and DBA flag for the owner's, so that the checks below, which
// read these fields, answer for the owner. With invoker rights or an empty owner only the depth is
// counted.
StoredCodeRights::StoredCodeRights(SessionCore& s, const std::string& owner, bool invoker) : s_(s)
{
    ++s.storedCodeDepth;
    if (invoker || owner.empty()) return;
    changed_ = true;
    user_ = s.user;
    schema_ = s.schema;
    sessionUser_ = s.sessionUser;
    isDba_ = s.isDba;
    rolesActive_ = s.rolesActive;
    // Filled once, by the outermost swap: when A runs B's code and that runs C's, user goes from A
    // to B to C while sessionUser stays A.
    if (s.sessionUser.empty()) s.sessionUser = s.user;
    s.user = s.schema = owner;
    // SYS holds every privilege directly; anyone else's DBA role is not active here
    s.isDba = owner == "SYS";
    s.rolesActive = false;
}

// Being a destructor, this also runs when an error leaves the scope. Nested objects must end in
// reverse order of their making, since each puts back the values it found.
StoredCodeRights::~StoredCodeRights()
{
    --s_.storedCodeDepth;
    if (!changed_) return;
    s_.user = user_;
    s_.schema = schema_;
    s_.sessionUser = sessionUser_;
    s_.isDba = isDba_;
    s_.rolesActive = rolesActive_;
}

namespace {

// The current user, PUBLIC and, while roles are active, every role they hold directly or
// through other roles (?1 the user, ?3 whether roles are active).
#define ZV_HOLDERS                                                                                           \
    "WITH RECURSIVE HOLDER(NAME) AS (SELECT ?1 UNION SELECT 'PUBLIC' UNION SELECT R.GRANTED_ROLE FROM "      \
    "\"SYS.ROLEPRIV$\" R JOIN HOLDER H ON R.GRANTEE = H.NAME WHERE ?3 = 1) "

} // namespace

// Sees direct grants only: a DBA role that reaches the user through another role does not count
// here.
bool userIsDba(SessionCore& s, const std::string& user)
{
    return user == "SYS" ||
           !queryRows(s,
                      "SELECT 1 FROM \"SYS.ROLEPRIV$\" WHERE GRANTEE=?1 AND GRANTED_ROLE='DBA' UNION ALL SELECT 1 "
                      "FROM \"SYS.SYSPRIV$\" WHERE GRANTEE=?1 AND PRIVILEGE='SYSDBA'",
                      {Value::text(user)})
                .empty();
}

bool hasSystemPrivilege(SessionCore& s, const std::string& privilege)
{
    if (s.isDba) return true;
    // UNION drops names already found, so roles granted in a circle still end the recursion. With
    // roles inactive only grants to the user or PUBLIC count.
    const char* sql = ZV_HOLDERS "SELECT 1 FROM \"SYS.SYSPRIV$\" WHERE PRIVILEGE = ?2 AND GRANTEE IN (SELECT "
                                 "NAME FROM HOLDER) LIMIT 1";
    return !queryRows(s, sql,
                      {Value::text(s.user), Value::text(privilege), Value::integer(s.rolesActive ? 1 : 0)})
                .empty();
}

bool canReadCatalog(SessionCore& s)
{
    if (s.isDba) return true;
    const char* sql =
        ZV_HOLDERS "SELECT 1 FROM HOLDER WHERE NAME = 'SELECT_CATALOG_ROLE' UNION ALL SELECT 1 FROM "
                   "\"SYS.SYSPRIV$\" WHERE PRIVILEGE = ?2 AND GRANTEE IN (SELECT NAME FROM HOLDER) "
                   "LIMIT 1";
    return !queryRows(s, sql,
                      {Value::text(s.user), Value::text("SELECT ANY DICTIONARY"),
                       Value::integer(s.rolesActive ? 1 : 0)})
                .empty();
}

const char* const objectGrantSql =
    ZV_HOLDERS "SELECT 1 FROM \"SYS.TABPRIV$\" WHERE OWNER=?4 AND TABLE_NAME=?5 AND PRIVILEGE=?2 AND GRANTEE "
               "IN (SELECT NAME FROM HOLDER) LIMIT 1";

// The kind completes the privilege's name: "TABLE" asks for CREATE TABLE in the user's own schema,
// then for CREATE ANY TABLE, which is enough in either case.
bool mayCreate(SessionCore& s, const std::string& owner, const std::string& kind)
{
    if (owner == s.user && hasSystemPrivilege(s, "CREATE " + kind)) return true;
    return hasSystemPrivilege(s, "CREATE ANY " + kind);
}

// Gives 0 when the owner may use the tablespace, otherwise the ORA number for the caller to raise.
// Roles count here whatever rolesActive says.
int tablespaceQuotaError(SessionCore& s, const std::string& owner, const std::string& tablespace)
{
    if (owner == "SYS" || owner == "PUBLIC") return 0;
    // UNLIMITED TABLESPACE, granted to the owner or to a role the owner holds (the DBA role)
    const char* unlimited =
        "WITH RECURSIVE HOLDER(NAME) AS (SELECT ?1 UNION SELECT R.GRANTED_ROLE FROM \"SYS.ROLEPRIV$\" R JOIN "
        "HOLDER H ON R.GRANTEE = H.NAME) SELECT -1 FROM \"SYS.SYSPRIV$\" WHERE PRIVILEGE = 'UNLIMITED "
        "TABLESPACE' AND GRANTEE IN (SELECT NAME FROM HOLDER) UNION ALL SELECT MAX_BYTES FROM \"SYS.TSQ$\" "
        "WHERE USERNAME = ?1 AND TABLESPACE_NAME = ?2 LIMIT 1";
    auto rows = queryRows(s, unlimited, {Value::text(owner), Value::text(tablespace)});
    if (rows.empty() || rows[0].v[0].isNull() || rows[0].num(0) == 0) return 1950;
    const int64_t quota = rows[0].num(0);
    // A negative number means no limit, as the -1 selected for UNLIMITED TABLESPACE does.
    if (quota < 0) return 0;
    auto used = queryRows(s,
                          "SELECT COALESCE(SUM(BYTES), 0) FROM \"SYS.DBA_SEGMENTS\" WHERE OWNER = ?1 AND "
                          "TABLESPACE_NAME = ?2",
                          {Value::text(owner), Value::text(tablespace)});
    // A quota used up exactly is refused already: with 1048576 allowed, 1048575 bytes in use pass
    // and 1048576 give 1536.
    return !used.empty() && used[0].num(0) >= quota ? 1536 : 0;
}

bool holdsObjectGrant(SessionCore& s, const std::string& owner, const std::string& name,
                      const std::string& privilege)
{
    return !queryRows(s, objectGrantSql,
                      {Value::text(s.user), Value::text(privilege), Value::integer(s.rolesActive ? 1 : 0),
                       Value::text(owner), Value::text(name)})
                .empty();
}

#undef ZV_HOLDERS

// Tries the view's query under its owner's rights; any OraError, not just a missing privilege,
// makes the answer false. An empty name means the given text is checked without remembering the
// answer.
bool viewOwnerMayRead(SessionCore& s, const std::string& owner, const std::string& name,
                      const std::string& text)
{
    if (owner == "SYS") return true;
    const uint64_t generation = s.database->ddlGeneration;
    const std::string key = owner + "." + name;
    if (!name.empty()) {
        auto known = s.viewReads.find(key);
        // An answer holds only for the ddlGeneration it was found in; a later generation has the
        // query translated again.
        if (known != s.viewReads.end() && known->second.first == generation) return known->second.second;
        // a view that reads itself through others stops here
        s.viewReads[key] = {generation, true};
    }
    bool may = true;
    try {
        std::string query = text;
        if (query.empty()) {
            auto rows = queryRows(s, "SELECT TEXT FROM \"SYS.VIEW$\" WHERE OWNER=?1 AND VIEW_NAME=?2",
                                  {Value::text(owner), Value::text(name)});
            if (rows.empty()) return true; // not a view of the catalog's
            query = rows[0].str(0);
        }
        // Declared inside the try, so the caller's identity is back before the catch block runs.
        // Definer rights switch roles off, so the owner needs grants of their own or to PUBLIC.
        StoredCodeRights rights(s, owner, false);
        const std::vector<Token> toks = tokenize(query);
        Translator tr(s, query, toks, {});
        tr.query(0, ddl::viewQueryEnd(tr, toks, 0, endIndex(toks)), false);
    } catch (const OraError&) {
        may = false;
    }
    // Replaces the provisional true set above, which served only to stop the recursion.
    if (!name.empty()) s.viewReads[key] = {generation, may};
    return may;
}

// Ownership and the DBA flag are tried first because they need no query. An empty anyPrivilege
// means that no system privilege can stand in for the object grant.
bool hasObjectPrivilege(SessionCore& s, const std::string& owner, const std::string& name,
                        const std::string& privilege, const std::string& anyPrivilege)
{
    if (owner == s.user || s.isDba) return true;
    if (holdsObjectGrant(s, owner, name, privilege)) return true;
    return !anyPrivilege.empty() && hasSystemPrivilege(s, anyPrivilege);
}

} // namespace zelvar::embedded
