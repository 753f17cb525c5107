// Privilege, user, session and instance actions against the embedded server: the exact
// statements, their effect, and the failure patterns (box and event; event then the error).
#include "ReadersFixture.h"

#include <functional>

#include "core/ObjectActions.h"
#include "core/ObjectTypes.h"
#include "core/PrivilegeActions.h"

using namespace zelvar::test;

namespace {

// Each test runs an action on the data module's connection and then looks at what it left behind:
// the SQL in ActionStatements, the events in EventLogLines, the boxes in messages.shown and the
// state in the dictionary. The checks on counts and exact lists hold only for a fresh start, so
// reset() goes between actions. The fixture starts as the application user; tests that need more
// rights reconnect first.
class PrivilegeActions : public ReadersFixture {
protected:
    void SetUp() override
    {
        ReadersFixture::SetUp();
        if (IsSkipped()) return;
        ActionStatements.clear();
    }
    // Gives the first column of the first row. The marker for no rows keeps a missing row apart
    // from an empty value.
    QString valueOn(TOCIDatabase* db, const QString& select)
    {
        auto q = queryOn(db, select);
        q->Open();
        return q->Eof() ? QStringLiteral("<none>") : q->Fields(0)->AsString();
    }
    // Clears all three records together, since an event or box left from an earlier action would
    // upset the exact counts that follow.
    void reset()
    {
        messages.shown.clear();
        EventLogLines.clear();
        ActionStatements.clear();
    }
    void expectBoxAndEvent(const QString& tag)
    {
        EXPECT_EQ(messages.shown.size(), 1);
        // A failed ASSERT leaves only this helper, not the calling test, but it does keep the
        // lines below from reading an event that was never written.
        ASSERT_EQ(EventLogLines.size(), 1) << EventLogLines.join(u'\n').toStdString();
        EXPECT_EQ(newestEvent().value(1), QStringLiteral("2"));
        EXPECT_EQ(newestEvent().value(2), tag);
    }
};

} // namespace

TEST_F(PrivilegeActions, GrantAndRevokeObjectPrivileges)
{
    const QString me = owner();
    // The dictionary stores the user name in capitals, so the grants query below needs it that
    // way.
    const QString grantee = dbaLogon().user.toUpper();
    remake({QStringLiteral("ACT_G")}, {QStringLiteral("CREATE TABLE ACT_G (N NUMBER)")});
    // Built with the same function that the settings steer, so the expected SQL holds whether or
    // not the owner is written.
    const QString target = QualifyObjectName(me, QStringLiteral("ACT_G"));
    // Joins the number of grants and the grant option: 1/YES is one grant that may be passed on.
    // MAX over no rows is null, which adds nothing to the text, so after a revoke it starts with
    // 0/.
    auto grants = [&] {
        return valueOn(dm->DB, QStringLiteral("SELECT COUNT(*) || '/' || MAX(GRANTABLE) FROM USER_TAB_PRIVS "
                                              "WHERE TABLE_NAME = 'ACT_G' AND GRANTEE = '%1'")
                                   .arg(grantee));
    };

    // The grantee goes in as lower case. The statement must carry it in capitals, while the event
    // text repeats it as the caller wrote it.
    ASSERT_TRUE(GrantObjectPrivilege(0, me, QStringLiteral("ACT_G"), QStringLiteral("SELECT"),
                                     grantee.toLower(), true));
    EXPECT_EQ(ActionStatements,
              QStringList{QStringLiteral("GRANT SELECT ON %1 TO %2 WITH GRANT OPTION").arg(target, grantee)});
    EXPECT_EQ(newestEvent().value(2), QStringLiteral("GRANT"));
    EXPECT_EQ(newestEvent().value(4),
              QStringLiteral("%1.ACT_GにSELECT権限を付与しました。(%2)/WITH GRANT OPTION")
                  .arg(me, grantee.toLower()));
    EXPECT_EQ(grants(), QStringLiteral("1/YES"));

    reset();
    // The two flags at the end add CASCADE CONSTRAINTS FORCE to the statement.
    ASSERT_TRUE(
        RevokeObjectPrivilege(0, me, QStringLiteral("ACT_G"), QStringLiteral("SELECT"), grantee, true, true));
    EXPECT_EQ(
        ActionStatements,
        QStringList{
            QStringLiteral("REVOKE SELECT ON %1 FROM %2 CASCADE CONSTRAINTS FORCE").arg(target, grantee)});
    EXPECT_EQ(newestEvent().value(4),
              QStringLiteral("%1.ACT_GのSELECT権限を取り消しました。(%2)").arg(me, grantee));
    EXPECT_TRUE(grants().startsWith(QStringLiteral("0/")));

    // revoking what is no longer granted: one box, one event with the failure tag
    reset();
    EXPECT_FALSE(RevokeObjectPrivilege(0, me, QStringLiteral("ACT_G"), QStringLiteral("SELECT"), grantee,
                                       false, false));
    // The failure has its own tag, unlike the plain REVOKE of the next case. It is spelled in
    // half-width katakana, and the full-width form would not compare equal.
    expectBoxAndEvent(QStringLiteral("ｵﾌﾞｼﾞｪｸﾄ権限取消(REVOKE)"));
    EXPECT_TRUE(newestEvent().value(4).contains(QStringLiteral("ORA-01927")));
    // revoking on a table that does not exist likewise
    reset();
    EXPECT_FALSE(RevokeObjectPrivilege(0, me, QStringLiteral("ACT_NONE"), QStringLiteral("SELECT"), grantee,
                                       false, false));
    expectBoxAndEvent(QStringLiteral("ｵﾌﾞｼﾞｪｸﾄ権限取消(REVOKE)"));

    // revoking all: re-raised, an event and the error, no box
    reset();
    // Unlike the single revoke, this one passes the server's error on, so a caller must be ready
    // to catch it and to tell the user.
    EXPECT_THROW(RevokeAllObjectPrivileges(0, me, QStringLiteral("ACT_NONE"), grantee), EDatabaseError);
    EXPECT_TRUE(messages.shown.isEmpty());
    ASSERT_EQ(EventLogLines.size(), 1);
    EXPECT_EQ(newestEvent().value(2), QStringLiteral("REVOKE"));

    // a grantee that is not a plain name goes in as a quoted identifier, never as SQL text
    reset();
    // The text is put in capitals and quoted as one name, for which the server finds no user or
    // role. Without the quotes the comma would make it two grantees, one of them PUBLIC.
    EXPECT_FALSE(GrantObjectPrivilege(0, me, QStringLiteral("ACT_G"), QStringLiteral("SELECT"),
                                      QStringLiteral("x, PUBLIC"), false));
    EXPECT_EQ(ActionStatements,
              QStringList{QStringLiteral("GRANT SELECT ON %1 TO \"X, PUBLIC\"").arg(target)});
    EXPECT_TRUE(newestEvent().value(4).contains(QStringLiteral("ORA-01917")));
    remake({QStringLiteral("ACT_G")}, {});
}

TEST_F(PrivilegeActions, SystemPrivilegeRevokeFailingReachesTheCaller)
{
    reset();
    // The error comes through as an exception, after one event of level 2 and without a box. A
    // successful revoke puts the privilege and the grantee into the tag, while this failure has
    // the bare word.
    EXPECT_THROW(RevokeSystemPrivilege(QStringLiteral("CREATE ANY TABLE"), QStringLiteral("NO_SUCH_USER")),
                 EDatabaseError);
    EXPECT_TRUE(messages.shown.isEmpty());
    ASSERT_EQ(EventLogLines.size(), 1);
    EXPECT_EQ(newestEvent().value(1), QStringLiteral("2"));
    EXPECT_EQ(newestEvent().value(2), QStringLiteral("REVOKE"));
}

TEST_F(PrivilegeActions, KillAndDisconnectSessions)
{
    // a non-DBA may not
    EXPECT_FALSE(KillSession(true, 12, 345));
    // The statement is recorded even though the server refused it, so the list shows what was
    // attempted, not what succeeded.
    EXPECT_EQ(ActionStatements,
              QStringList{QStringLiteral("/* Zelvar */ ALTER SYSTEM KILL SESSION '12, 345'")});
    expectBoxAndEvent(QStringLiteral("ALTER SYSTEM"));
    EXPECT_TRUE(newestEvent().value(4).contains(QStringLiteral("ORA-01031")));

    reconnect(dbaLogon());
    reset();
    // The first argument chooses the statement: true kills the session, false disconnects it once
    // its transaction ends. The call still returns false here, and the check is on the SQL it
    // built.
    EXPECT_FALSE(KillSession(false, 12, 345));
    EXPECT_EQ(ActionStatements,
              QStringList{
                  QStringLiteral("/* Zelvar */ ALTER SYSTEM DISCONNECT SESSION '12, 345' POST_TRANSACTION")});

    auto victim = openSession(QStringLiteral("<LOCAL>"), appLogon());
    // The data module is now logged on as the DBA, so this looks for the application user's
    // session opened above. MAX makes sure one row comes back even if that user has several
    // sessions.
    const int sid = valueOn(dm->DB, QStringLiteral("SELECT MAX(SID) FROM V$SESSION WHERE USERNAME = '%1'")
                                        .arg(appLogon().user.toUpper()))
                        .toInt();
    // A SID is used again once its session ends, so the server wants the serial number with it to
    // name one particular session.
    const int serial =
        valueOn(dm->DB, QStringLiteral("SELECT SERIAL# FROM V$SESSION WHERE SID = %1").arg(sid)).toInt();
    reset();
    ASSERT_TRUE(KillSession(true, sid, serial)) << EventLogLines.join(u'\n').toStdString();
    EXPECT_EQ(newestEvent().value(4),
              QStringLiteral("セッションを切断しました。(%1, %2)").arg(sid).arg(serial));
    // A killed session learns of it only at its next call, so the victim must run a statement
    // before the error shows.
    EXPECT_TRUE(serverRefuses(victim.get(), QStringLiteral("SELECT 1 FROM DUAL"))
                    .contains(QStringLiteral("ORA-00028")));
}

TEST_F(PrivilegeActions, UsersTablespacesFilesAndParameters)
{
    reconnect(dbaLogon());
    // The user exists only if an earlier run broke off, so this drop is allowed to fail.
    tryExec(QStringLiteral("DROP USER ACT_U CASCADE"));
    sql(QStringLiteral("CREATE USER ACT_U IDENTIFIED BY act_pw"));
    reset();
    ASSERT_TRUE(AlterUser(QStringLiteral("ACT_U"), QStringLiteral("ACCOUNT LOCK")));
    EXPECT_EQ(ActionStatements, QStringList{QStringLiteral("ALTER USER ACT_U ACCOUNT LOCK")});
    // A successful AlterUser writes no event, unlike the datafile, tablespace and parameter
    // changes below.
    EXPECT_TRUE(EventLogLines.isEmpty());
    EXPECT_EQ(
        valueOn(dm->DB, QStringLiteral("SELECT ACCOUNT_STATUS FROM DBA_USERS WHERE USERNAME = 'ACT_U'")),
        QStringLiteral("LOCKED"));
    tryExec(QStringLiteral("DROP USER ACT_U CASCADE"));

    // a file name holding a quote is one literal; the server knows no such file
    reset();
    EXPECT_FALSE(AlterDatafile(QStringLiteral("/data/it's.dbf"), QStringLiteral("ONLINE")));
    // The quote in the file name is doubled, which keeps the path a single literal.
    EXPECT_EQ(ActionStatements,
              QStringList{QStringLiteral("ALTER DATABASE DATAFILE '/data/it''s.dbf' ONLINE")});
    expectBoxAndEvent(QStringLiteral("ALTER DATABASE"));
    EXPECT_TRUE(newestEvent().value(4).contains(QStringLiteral("ORA-01516")));
    const QString sysaux = QStringLiteral("/u01/app/oracle/oradata/zelvar/sysaux01.dbf");
    reset();
    // 400M is 400 × 1,048,576 = 419,430,400 bytes, the number the dictionary must show afterwards.
    // The check finds the file by number 3, so that number must belong to this path.
    ASSERT_TRUE(AlterDatafile(sysaux, QStringLiteral("RESIZE 400M")));
    EXPECT_EQ(newestEvent().value(4),
              QStringLiteral("データファイルを変更しました。(%1, RESIZE 400M)").arg(sysaux));
    EXPECT_EQ(valueOn(dm->DB, QStringLiteral("SELECT BYTES FROM DBA_DATA_FILES WHERE FILE_ID = 3")),
              QStringLiteral("419430400"));

    reset();
    ASSERT_TRUE(AlterTablespace(QStringLiteral("USERS"), QStringLiteral("ONLINE")));
    // The tablespace name is quoted in the statement but appears without quotes in the event.
    EXPECT_EQ(ActionStatements, QStringList{QStringLiteral("ALTER TABLESPACE \"USERS\" ONLINE")});
    EXPECT_EQ(newestEvent().value(4), QStringLiteral("表領域を変更しました。(USERS, ONLINE)"));
    // read only and back, seen from the dictionary; an unknown name fails with box and event
    reset();
    ASSERT_TRUE(AlterTablespace(QStringLiteral("SYSAUX"), QStringLiteral("READ ONLY")));
    // EXPECT rather than ASSERT, so a wrong status still lets the next call make the tablespace
    // writable again. The change would otherwise outlast the test.
    EXPECT_EQ(valueOn(dm->DB,
                      QStringLiteral("SELECT STATUS FROM DBA_TABLESPACES WHERE TABLESPACE_NAME = 'SYSAUX'")),
              QStringLiteral("READ ONLY"));
    ASSERT_TRUE(AlterTablespace(QStringLiteral("SYSAUX"), QStringLiteral("READ WRITE")));
    reset();
    EXPECT_FALSE(AlterTablespace(QStringLiteral("NO_SUCH_TS"), QStringLiteral("OFFLINE")));
    expectBoxAndEvent(QStringLiteral("ALTER TABLESPACE"));
    EXPECT_TRUE(newestEvent().value(4).contains(QStringLiteral("ORA-00959")));

    reset();
    // The value arrives with its own quotes and goes into the statement as it stands, so quoting a
    // text value is up to the caller.
    ASSERT_TRUE(AlterParameter(QStringLiteral("ALTER SESSION"), QStringLiteral("NLS_DATE_FORMAT"),
                               QStringLiteral("'YYYY/MM/DD'")));
    EXPECT_EQ(ActionStatements,
              QStringList{QStringLiteral("ALTER SESSION SET NLS_DATE_FORMAT = 'YYYY/MM/DD'")});
    EXPECT_EQ(newestEvent().value(4),
              QStringLiteral("初期化パラメータを変更しました。(NLS_DATE_FORMAT = 'YYYY/MM/DD')"));
    // ALTER SESSION affects only its own session, so the setting has to be read back over the same
    // connection.
    EXPECT_EQ(valueOn(dm->DB, QStringLiteral("SELECT VALUE FROM NLS_SESSION_PARAMETERS WHERE PARAMETER = "
                                             "'NLS_DATE_FORMAT'")),
              QStringLiteral("YYYY/MM/DD"));

    // a parameter name that is no identifier is refused before anything is sent
    reset();
    // A marker in the list shows that a refused name returns before any statement is recorded; an
    // action that got further would have replaced or extended it.
    ActionStatements = QStringList{QStringLiteral("untouched")};
    EXPECT_FALSE(
        AlterParameter(QStringLiteral("ALTER SYSTEM"), QStringLiteral("X = 1 SCOPE"), QStringLiteral("2")));
    EXPECT_EQ(ActionStatements, QStringList{QStringLiteral("untouched")});
    expectBoxAndEvent(QStringLiteral("ALTER SYSTEM"));
}

TEST_F(PrivilegeActions, SystemRevokeTraceAndRollbackSegments)
{
    reconnect(dbaLogon());
    tryExec(QStringLiteral("DROP USER ACT_SU CASCADE"));
    sql(QStringLiteral("CREATE USER ACT_SU IDENTIFIED BY act_pw"));
    sql(QStringLiteral("GRANT CREATE VIEW TO ACT_SU"));
    reset();
    ASSERT_TRUE(RevokeSystemPrivilege(QStringLiteral("CREATE VIEW"), QStringLiteral("ACT_SU")));
    // On success the tag itself names the privilege and the user, and the event text stays
    // general.
    EXPECT_EQ(newestEvent().value(2), QStringLiteral("REVOKE (CREATE VIEW/ACT_SU)"));
    EXPECT_EQ(newestEvent().value(4), QStringLiteral("システム権限を取り消しました"));
    EXPECT_EQ(valueOn(dm->DB, QStringLiteral("SELECT COUNT(*) FROM DBA_SYS_PRIVS WHERE GRANTEE = 'ACT_SU'")),
              QStringLiteral("0"));
    tryExec(QStringLiteral("DROP USER ACT_SU CASCADE"));

    reconnect(sysLogon()); // tracing takes the package only SYS may call until it grants it
    reset();
    // Read as text for the expected statement and turned into a number for the call. If there were
    // no session with SID 10, the marker for no rows would become serial 0.
    const QString serial = valueOn(dm->DB, QStringLiteral("SELECT SERIAL# FROM V$SESSION WHERE SID = 10"));
    ASSERT_TRUE(SetSqlTrace(true, 10, serial.toInt()));
    // Tracing another session goes through a PL/SQL block, not an ALTER statement, with the on or
    // off flag as its last argument.
    EXPECT_EQ(ActionStatements,
              QStringList{QStringLiteral(
                              "/* Zelvar */ BEGIN SYS.DBMS_SYSTEM.SET_SQL_TRACE_IN_SESSION(10, %1, TRUE); END;")
                              .arg(serial)});
    EXPECT_EQ(newestEvent().value(4), QStringLiteral("トレースを開始しました。(10, %1)").arg(serial));

    reset();
    // The name starts with an underscore, which Oracle accepts only in a quoted identifier. The
    // event shows it without the quotes.
    ASSERT_TRUE(AlterRollbackSegment(QStringLiteral("_SYSSMU1$"), QStringLiteral("OFFLINE")));
    EXPECT_EQ(ActionStatements, QStringList{QStringLiteral("ALTER ROLLBACK SEGMENT \"_SYSSMU1$\" OFFLINE")});
    EXPECT_EQ(newestEvent().value(4),
              QStringLiteral("ロールバック・セグメントを変更しました。(_SYSSMU1$, OFFLINE)"));
    EXPECT_EQ(valueOn(dm->DB, QStringLiteral("SELECT STATUS FROM DBA_ROLLBACK_SEGS WHERE SEGMENT_NAME = "
                                             "'_SYSSMU1$'")),
              QStringLiteral("OFFLINE"));
    // Brings the segment back online, because the state belongs to the database and later tests
    // would find it offline.
    ASSERT_TRUE(AlterRollbackSegment(QStringLiteral("_SYSSMU1$"), QStringLiteral("ONLINE")));
}

TEST_F(PrivilegeActions, InstanceChangesNeedADba)
{
    // the application user: each change fails with ORA-01031, one box and one event
    const struct {
        // Holding the calls as functions lets actions with different arguments share one loop.
        // Each must return false rather than throw.
        std::function<bool()> action;
        QString tag;
    } cases[] = {
        {[] { return AlterTablespace(QStringLiteral("USERS"), QStringLiteral("READ ONLY")); },
         QStringLiteral("ALTER TABLESPACE")},
        {[] {
             return AlterDatafile(QStringLiteral("/u01/app/oracle/oradata/zelvar/users01.dbf"),
                                  QStringLiteral("OFFLINE"));
         },
         QStringLiteral("ALTER DATABASE")},
        {[] { return AlterRollbackSegment(QStringLiteral("_SYSSMU1$"), QStringLiteral("OFFLINE")); },
         QStringLiteral("ALTER ROLLBACK SEGMENT")},
    };
    for (const auto& c : cases) {
        // Every pass needs empty records, since the helper expects exactly one box and one event.
        reset();
        EXPECT_FALSE(c.action()) << c.tag.toStdString();
        expectBoxAndEvent(c.tag);
        // The error number shows that missing rights stopped the change, not a wrong name or path.
        EXPECT_TRUE(newestEvent().value(4).contains(QStringLiteral("ORA-01031"))) << c.tag.toStdString();
    }
}

TEST_F(PrivilegeActions, DirectoryGrant)
{
    reconnect(dbaLogon());
    // OR REPLACE lets the test run again on a database that still has the directory.
    sql(QStringLiteral("CREATE OR REPLACE DIRECTORY DATA_DIR AS '/tmp/data'"));
    reset();
    // Type code 36 makes the statement say ON DIRECTORY and drops the owner, because directories
    // belong to no schema. SYS appears only in the event text.
    ASSERT_TRUE(GrantObjectPrivilege(36, QStringLiteral("SYS"), QStringLiteral("DATA_DIR"),
                                     QStringLiteral("READ"), QStringLiteral("zelvar"), false));
    EXPECT_EQ(ActionStatements, QStringList{QStringLiteral("GRANT READ ON DIRECTORY DATA_DIR TO ZELVAR")});
    EXPECT_EQ(newestEvent().value(4), QStringLiteral("SYS.DATA_DIRにREAD権限を付与しました。(zelvar)"));
    reset();
    ASSERT_TRUE(RevokeObjectPrivilege(36, QStringLiteral("SYS"), QStringLiteral("DATA_DIR"),
                                      QStringLiteral("READ"), QStringLiteral("ZELVAR"), false, false));
    EXPECT_EQ(ActionStatements, QStringList{QStringLiteral("REVOKE READ ON DIRECTORY DATA_DIR FROM ZELVAR")});
    // The count is not limited to ZELVAR, so a grant on this directory to anyone else would fail
    // the check too.
    EXPECT_EQ(
        valueOn(dm->DB, QStringLiteral("SELECT COUNT(*) FROM DBA_TAB_PRIVS WHERE TABLE_NAME = 'DATA_DIR'")),
        QStringLiteral("0"));
}
