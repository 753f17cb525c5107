// Object grants by server version, one grantee's grants, the single-grant test and the
// names of system privileges and roles.
#include "ReadersFixture.h"

#include "core/Lookups.h"
#include "core/PrivilegeReaders.h"
#include "core/RecordLists.h"

#include <QCoreApplication>
#include <QThread>

using namespace zelvar::test;

namespace {

// "GRANTEE:PRIVILEGE:GRANTABLE:HIERARCHY" of each grant.
QStringList grantItems(const QList<TObjectGrantInfo>& grants)
{
    QStringList items;
    // An empty Hierarchy still leaves its colon, so a grant without that value reads
    // "PUBLIC:SELECT:NO:" with nothing after the last one.
    for (const TObjectGrantInfo& g : grants)
        items << QStringList{g.Grantee, g.Privilege, g.Grantable, g.Hierarchy}.join(u':');
    // Sorting takes the row order out of the comparison; expected lists must therefore be written
    // in string order, PUBLIC before SYSTEM and SELECT before UPDATE.
    items.sort();
    return items;
}

} // namespace

class PrivilegeReadersServer : public ReadersFixture {};

// Runs the same checks for both version strings. The grants and the expected rows are the same in
// each pass; the hierarchy field alone differs, empty for "8" and NO for "10".
TEST_F(PrivilegeReadersServer, ObjectGrantsCarryHierarchyFrom9iOn)
{
    struct Case {
        const char* version;
        const char* hierarchy;
    } cases[] = {{"8", ""}, {"10", "NO"}};
    for (const Case& c : cases) {
        reconnect(appLogon(), c.version, QStringLiteral("GRANTS%1").arg(QLatin1String(c.version)));
        // The two GRANT statements make three rows, one for each pair of grantee and privilege,
        // and WITH GRANT OPTION is what turns the GRANTABLE field of both SYSTEM rows to YES.
        remake({QStringLiteral("T_GRANTED")},
               {QStringLiteral("CREATE TABLE T_GRANTED (A NUMBER)"),
                QStringLiteral("GRANT SELECT, UPDATE ON T_GRANTED TO SYSTEM WITH GRANT OPTION"),
                QStringLiteral("GRANT SELECT ON T_GRANTED TO PUBLIC")});
        // A blank record is put in first: if GetObjectGrants added to the list instead of
        // replacing it, the exact comparison below would find four entries.
        ObjectGrantList.append(TObjectGrantInfo{});
        ASSERT_TRUE(GetObjectGrants(owner(), QStringLiteral("T_GRANTED"))) << c.version;
        const QString h = QString::fromLatin1(c.hierarchy);
        EXPECT_EQ(grantItems(ObjectGrantList), (QStringList{QStringLiteral("PUBLIC:SELECT:NO:") + h,
                                                            QStringLiteral("SYSTEM:SELECT:YES:") + h,
                                                            QStringLiteral("SYSTEM:UPDATE:YES:") + h}))
            << c.version;
        // grantItems leaves out schema and table name, so they are checked here on each record.
        for (const TObjectGrantInfo& g : ObjectGrantList) {
            EXPECT_EQ(g.TableSchema, owner());
            EXPECT_EQ(g.TableName, QStringLiteral("T_GRANTED"));
        }

        // one grantee's grants, without HIERARCHY; a second call replaces the first's
        ASSERT_TRUE(GetGranteeObjectGrants(owner(), QStringLiteral("T_GRANTED"), QStringLiteral("PUBLIC")));
        ASSERT_TRUE(GetGranteeObjectGrants(owner(), QStringLiteral("T_GRANTED"), QStringLiteral("SYSTEM")));
        // The hierarchy stays empty here in the "10" pass too, unlike in ObjectGrantList.
        EXPECT_EQ(grantItems(GranteeGrantList),
                  (QStringList{QStringLiteral("SYSTEM:SELECT:YES:"), QStringLiteral("SYSTEM:UPDATE:YES:")}));
        EXPECT_TRUE(EventLogLines.isEmpty()) << EventLogLines.join(u'\n').toStdString();
    }
}

// The T_ONCE question is asked under two logons with the same grant in place, so the first false
// comes from the logon and not from a lacking privilege. Only the event tells the two apart.
TEST_F(PrivilegeReadersServer, SingleGrantTestNeedsTheDbaViews)
{
    remake({QStringLiteral("T_TWICE"), QStringLiteral("T_ONCE")},
           {QStringLiteral("CREATE TABLE T_TWICE (A NUMBER)"),
            QStringLiteral("CREATE TABLE T_ONCE (A NUMBER)"),
            QStringLiteral("GRANT SELECT, INSERT ON T_TWICE TO SYSTEM"),
            QStringLiteral("GRANT SELECT ON T_ONCE TO SYSTEM")});
    EXPECT_FALSE(HasTablePrivilege(QStringLiteral("SYSTEM"), QStringLiteral("T_ONCE"))); // no DBA
    EXPECT_EQ(eventTags(), QStringList{QStringLiteral("ｵﾌﾞｼﾞｪｸﾄ権限ﾁｪｯｸ(SELECT)")});

    reconnect(dbaLogon());
    EXPECT_TRUE(HasTablePrivilege(QStringLiteral("SYSTEM"), QStringLiteral("T_ONCE")));
    // SELECT and INSERT make two rows for SYSTEM, and the answer is true for exactly one. False
    // therefore does not mean that the grantee has no privilege on the table.
    EXPECT_FALSE(HasTablePrivilege(QStringLiteral("SYSTEM"), QStringLiteral("T_TWICE"))); // two grants
    // No row at all gives the same false, and as the check below shows, without an event.
    EXPECT_FALSE(HasTablePrivilege(QStringLiteral("SYSTEM"), QStringLiteral("NO_SUCH_TABLE")));
    EXPECT_TRUE(EventLogLines.isEmpty());
}

TEST_F(PrivilegeReadersServer, PrivilegeAndRoleNames)
{
    // The old entry shows that a successful read replaces the list rather than adding to it.
    QStringList names{QStringLiteral("old")};
    GetSystemPrivilegeNames(names);
    EXPECT_TRUE(names.contains(QStringLiteral("CREATE TABLE")));
    EXPECT_FALSE(names.contains(QStringLiteral("old")));
    QStringList sorted = names;
    // std::sort uses QString's own order by code unit, so the reader must deliver its names in
    // that order and not in one that follows a locale.
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(names, sorted);

    // without DBA_ROLES: a warning, false and an empty list
    QStringList roles{QStringLiteral("old")};
    EXPECT_FALSE(GetRoleNames(roles));
    EXPECT_TRUE(roles.isEmpty());
    ASSERT_EQ(EventLogLines.size(), 1);
    // Field 1 of an event line is its level, 1 for a warning, and field 2 is the tag of the query
    // that failed.
    EXPECT_EQ(newestEvent().value(1), QStringLiteral("1"));
    EXPECT_EQ(newestEvent().value(2), QStringLiteral("ﾛｰﾙ一覧取得(SELECT)"));

    reconnect(dbaLogon());
    ASSERT_TRUE(GetRoleNames(roles));
    EXPECT_TRUE(roles.contains(QStringLiteral("DBA")));
    sorted = roles;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(roles, sorted);
    EXPECT_TRUE(EventLogLines.isEmpty());

    // With the session gone, each read below fails. GetSystemPrivilegeNames then leaves the
    // caller's list as it was, whereas GetRoleNames emptied it above; a caller must not expect the
    // same from both.
    killOwnSession();
    names = QStringList{QStringLiteral("kept")};
    GetSystemPrivilegeNames(names);
    EXPECT_EQ(names, QStringList{QStringLiteral("kept")});
    EXPECT_FALSE(GetObjectGrants(owner(), QStringLiteral("EMP")));
    EXPECT_FALSE(GetGranteeObjectGrants(owner(), QStringLiteral("EMP"), QStringLiteral("SYSTEM")));
    // The tags do not come back in call order: the system privilege read ran first, yet its tag
    // stands last.
    EXPECT_EQ(eventTags(), (QStringList{QStringLiteral("ｵﾌﾞｼﾞｪｸﾄ権限一覧取得(SELECT)"),
                                        QStringLiteral("ｵﾌﾞｼﾞｪｸﾄ権限取得(SELECT)"),
                                        QStringLiteral("ｼｽﾃﾑ権限一覧取得(SELECT)")}));
}

TEST_F(PrivilegeReadersServer, LoaderThreadReadsNamesAndHandsItsEventsOver)
{
    QStringList users, roles{QStringLiteral("old")};
    // Both flags start opposite to the expected result, so a call that never ran would show.
    bool usersRead = false, rolesRead = true;
    QThread* loader = QThread::create([&] {
        usersRead = GetUserNames(users);
        rolesRead = GetRoleNames(roles); // no DBA: a warning
    });
    loader->start();
    // wait() blocks this thread without running its event loop, so an event handed over by the
    // loader stays queued. It also makes the captured locals ready to read and the thread object
    // ready to delete.
    loader->wait();
    delete loader;
    EXPECT_TRUE(usersRead);
    EXPECT_TRUE(users.contains(owner()));
    EXPECT_FALSE(rolesRead);
    EXPECT_TRUE(roles.isEmpty());
    EXPECT_TRUE(EventLogLines.isEmpty()); // written on the GUI thread
    // Delivers what the loader queued; only now does its warning reach the log.
    QCoreApplication::processEvents();
    EXPECT_EQ(eventTags(), QStringList{QStringLiteral("ﾛｰﾙ一覧取得(SELECT)")});
}
