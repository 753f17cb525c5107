/*
 * Reads grants, privilege names and role names from the dictionary views into lists. Each function
 * hands runReader a lambda that prepares the statement with its binds, opens it and copies the
 * rows. Object grants go to the shared lists ObjectGrantList and GranteeGrantList, which each call
 * replaces, while names go to the caller's own list. Lists are cleared only after Open succeeds,
 * so a failed query keeps the old rows; GetRoleNames alone clears beforehand.
 */
#include "core/PrivilegeReaders.h"

#include "core/DataModule.h"
#include "core/DictionaryReaders.h"
#include "core/RecordLists.h"
#include "core/StrUtils.h"
#include "oci/OCIDataSet.h"

using namespace zelvar::core;

QList<TObjectGrantInfo> GranteeGrantList;

namespace {

TObjectGrantInfo grantOf(const TOCIQuery& q, bool hierarchy)
{
    TObjectGrantInfo g;
    // The statements pad PRIVILEGE with blanks to 10 characters, which the trimming takes off
    // again.
    g.Grantee = TrimSpaces(fieldText(q, QStringLiteral("GRANTEE")));
    g.Privilege = TrimSpaces(fieldText(q, QStringLiteral("PRIVILEGE")));
    g.TableSchema = TrimSpaces(fieldText(q, QStringLiteral("TABLE_SCHEMA")));
    g.TableName = TrimSpaces(fieldText(q, QStringLiteral("TABLE_NAME")));
    g.Grantable = TrimSpaces(fieldText(q, QStringLiteral("GRANTABLE")));
    // The column may be read only if the statement selected it; otherwise the member keeps its
    // initial value.
    if (hierarchy) g.Hierarchy = TrimSpaces(fieldText(q, QStringLiteral("HIERARCHY")));
    return g;
}

} // namespace

bool GetObjectGrants(const QString& Owner, const QString& ObjectName)
{
    // Taken once, so the selected columns and the fields read for each row agree.
    const bool hierarchy = Server9OrLater;
    return runReader(2, QStringLiteral("ｵﾌﾞｼﾞｪｸﾄ権限取得(SELECT)"), [&](TOCIQuery& q) {
        prepareReader(
            q,
            QStringLiteral("/* Zelvar */ SELECT GRANTEE,RPAD(PRIVILEGE, 10) PRIVILEGE,\r\n") +
                (hierarchy ? QStringLiteral("TABLE_SCHEMA,TABLE_NAME,GRANTABLE,HIERARCHY\r\n")
                           : QStringLiteral("TABLE_SCHEMA,TABLE_NAME,GRANTABLE\r\n")) +
                QStringLiteral("FROM SYS.ALL_TAB_PRIVS WHERE TABLE_SCHEMA=:OWNER AND TABLE_NAME=:OBJECT"),
            {QStringLiteral("OWNER"), QStringLiteral("OBJECT")}, {Owner, ObjectName});
        q.Open();
        ClearObjectGrantList();
        for (; !q.Eof(); q.Next())
            ObjectGrantList.append(grantOf(q, hierarchy));
    });
}

bool GetGranteeObjectGrants(const QString& Schema, const QString& ObjectName, const QString& Grantee)
{
    return runReader(2, QStringLiteral("ｵﾌﾞｼﾞｪｸﾄ権限一覧取得(SELECT)"), [&](TOCIQuery& q) {
        prepareReader(
            q,
            QStringLiteral("/* Zelvar */ SELECT GRANTEE,RPAD(PRIVILEGE, 10) "
                           "PRIVILEGE,TABLE_SCHEMA,TABLE_NAME,GRANTABLE\r\n"
                           "FROM SYS.ALL_TAB_PRIVS WHERE GRANTEE=:GRANTEE AND TABLE_SCHEMA=:SCHEMA AND "
                           "TABLE_NAME=:OBJECT"),
            {QStringLiteral("GRANTEE"), QStringLiteral("SCHEMA"), QStringLiteral("OBJECT")},
            {Grantee, Schema, ObjectName});
        q.Open();
        GranteeGrantList.clear();
        // This statement selects no HIERARCHY on any server version, hence the false.
        for (; !q.Eof(); q.Next())
            GranteeGrantList.append(grantOf(q, false));
    });
}

bool HasTablePrivilege(const QString& Grantee, const QString& ObjectName)
{
    int count = 0;
    const bool ok = runReader(2, QStringLiteral("ｵﾌﾞｼﾞｪｸﾄ権限ﾁｪｯｸ(SELECT)"), [&](TOCIQuery& q) {
        prepareReader(q,
                      QStringLiteral("/* Zelvar */ SELECT COUNT(*) COUNT\r\n"
                                     "FROM SYS.DBA_TAB_PRIVS\r\n"
                                     "WHERE GRANTEE=:OWNER AND TABLE_NAME=:OBJCTNAME"),
                      {QStringLiteral("OWNER"), QStringLiteral("OBJCTNAME")}, {Grantee, ObjectName});
        // COUNT without GROUP BY returns exactly one row, even when nothing matches, so no Eof
        // test is needed. The bind called OWNER receives the grantee.
        q.Open();
        count = fieldInt(q, QStringLiteral("COUNT"));
    });
    return ok && count == 1;
}

void GetSystemPrivilegeNames(QStringList& Names)
{
    // The result is dropped, so a caller cannot tell a failure from an unchanged list.
    runReader(2, QStringLiteral("ｼｽﾃﾑ権限一覧取得(SELECT)"), [&](TOCIQuery& q) {
        prepareReader(
            q, QStringLiteral("/* Zelvar */ SELECT NAME FROM SYS.SYSTEM_PRIVILEGE_MAP ORDER BY NAME ASC"), {},
            {});
        q.Open();
        Names.clear();
        for (; !q.Eof(); q.Next())
            Names.append(fieldText(q, QStringLiteral("NAME")));
    });
}

bool GetRoleNames(QStringList& Names)
{
    // Emptied before the query runs, so no old roles remain if DBA_ROLES cannot be read. Filling
    // only the caller's list also keeps calls from different threads apart, provided each passes
    // its own.
    Names.clear();
    return runReader(1, QStringLiteral("ﾛｰﾙ一覧取得(SELECT)"), [&](TOCIQuery& q) {
        prepareReader(q, QStringLiteral("/* Zelvar */ SELECT ROLE FROM SYS.DBA_ROLES ORDER BY ROLE"), {}, {});
        q.Open();
        Names.clear();
        for (; !q.Eof(); q.Next())
            Names.append(fieldText(q, QStringLiteral("ROLE")));
    });
}
