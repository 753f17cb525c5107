// Whose rights a statement runs with, and the privilege checks that follow from them.
#include "EngineInternal.h"

namespace zelvar::embedded {

StoredCodeRights::StoredCodeRights(SessionCore& s, const std::string& owner, bool invoker) : s_(s)
{
    if (invoker || owner.empty()) return;
    changed_ = true;
    user_ = s.user;
    schema_ = s.schema;
    sessionUser_ = s.sessionUser;
    isDba_ = s.isDba;
    rolesActive_ = s.rolesActive;
    if (s.sessionUser.empty()) s.sessionUser = s.user;
    s.user = s.schema = owner;
    // SYS holds every privilege directly; anyone else's DBA role is not active here
    s.isDba = owner == "SYS";
    s.rolesActive = false;
}

StoredCodeRights::~StoredCodeRights()
{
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

bool hasSystemPrivilege(SessionCore& s, const std::string& privilege)
{
    if (s.isDba) return true;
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

#undef ZV_HOLDERS

bool hasObjectPrivilege(SessionCore& s, const std::string& owner, const std::string& name,
                        const std::string& privilege, const std::string& anyPrivilege)
{
    if (owner == s.user || s.isDba) return true;
    if (!queryRows(
             s,
             "SELECT 1 FROM \"SYS.TABPRIV$\" WHERE OWNER=?1 AND TABLE_NAME=?2 AND GRANTEE IN (?3,'PUBLIC') "
             "AND PRIVILEGE=?4 LIMIT 1",
             {Value::text(owner), Value::text(name), Value::text(s.user), Value::text(privilege)})
             .empty())
        return true;
    return !anyPrivilege.empty() && hasSystemPrivilege(s, anyPrivilege);
}

} // namespace zelvar::embedded
