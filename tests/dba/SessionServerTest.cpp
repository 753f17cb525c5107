// The instance's sessions on the embedded server: a session holding the write lock and
// one waiting for it show in V$LOCK, V$TRANSACTION, V$SESSION and the wait views; ending
// the holder frees the waiter; SQL trace writes the session's statements to its file.
#include "SessionFixture.h"

#include <QFile>
#include <thread>

using namespace zelvar::test;

namespace {

// Checks what one session can see of another on the same instance and do to it. Each test opens at
// least one extra logon, gets its SID from sidOf, and reads the V$ views or issues commands that
// address it by SID and serial number. Order matters: an update must still be uncommitted when the
// lock views are read, and a session must be ended or traced before its next statement is tried.
// refuses yields the error text of a rejected statement, which is matched by its ORA or PLS
// number. The class adds nothing to its fixture and just names the suite.
class SessionServerTest : public SessionDbaFixture {};

} // namespace

TEST_F(SessionServerTest, HolderAndWaiterShowAndKillingTheHolderFreesTheWaiter)
{
    REQUIRE_SERVER();
    prepareTable();
    auto holder = openSession(QStringLiteral("SS_HOLDER"), appLogon());
    // No commit follows, so the lock on row K = 1 stays with this session until it is killed.
    exec(holder.get(), QStringLiteral("UPDATE SM_LOCKS SET V = 'H' WHERE K = 1"));
    const int holderSid = sidOf(holder.get());

    // This update needs the row the holder has locked, so it runs alongside the test, which goes
    // on to query the views while it is stuck.
    Waiter waiter(*this, QStringLiteral("UPDATE SM_LOCKS SET V = 'W' WHERE K = 1"));
    const int waiterSid = waiter.sid;
    // The waiter takes a moment to reach the lock. LOCKWAIT becomes non-null once it is blocked;
    // without this wait the queries below would race against it.
    waitUntil(QStringLiteral("SELECT COUNT(*) FROM V$SESSION WHERE SID = %1 AND LOCKWAIT IS NOT NULL")
                  .arg(waiterSid));

    // the pair: the holder's exclusive TX lock blocks, the waiter requests it
    EXPECT_EQ(
        value(QStringLiteral("SELECT BLOCK || '/' || LMODE || '/' || REQUEST FROM V$LOCK WHERE SID = %1 "
                             "AND TYPE = 'TX'")
                  .arg(holderSid)),
        QStringLiteral("1/6/0"));
    // Matching ID1 and ID2 proves that both rows name the same lock. REQUEST = 6 alone would also
    // fit a session waiting for some other exclusive lock.
    EXPECT_EQ(
        value(QStringLiteral("SELECT COUNT(*) FROM V$LOCK H, V$LOCK W WHERE H.SID = %1 AND W.SID = %2 AND "
                             "W.REQUEST = 6 AND H.ID1 = W.ID1 AND H.ID2 = W.ID2")
                  .arg(holderSid)
                  .arg(waiterSid)),
        QStringLiteral("1"));
    // TADDR leads to the open transaction and its XIDUSN to the rollback segment, so a count of 1
    // needs a match at both joins.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM V$SESSION S, V$TRANSACTION T, V$ROLLNAME R WHERE "
                                   "S.TADDR = T.ADDR AND T.XIDUSN = R.USN AND S.SID = %1")
                        .arg(holderSid)),
              QStringLiteral("1"));
    EXPECT_EQ(value(QStringLiteral("SELECT EVENT FROM V$SESSION_WAIT WHERE SID = %1").arg(waiterSid)),
              QStringLiteral("enq: TX - row lock contention"));
    EXPECT_EQ(value(QStringLiteral("SELECT BLOCKING_SESSION FROM V$SESSION WHERE SID = %1").arg(waiterSid)),
              QString::number(holderSid));
    // 6 is Oracle's command code for UPDATE, the statement the waiter is still stuck in.
    EXPECT_EQ(value(QStringLiteral("SELECT COMMAND FROM V$SESSION WHERE SID = %1").arg(waiterSid)),
              QStringLiteral("6"));

    // a wrong serial number kills nothing
    const QString serial =
        value(QStringLiteral("SELECT SERIAL# FROM V$SESSION WHERE SID = %1").arg(holderSid));
    // The SID is right and the serial is one too high, so the pair matches no session. The holder
    // has to survive this, because the real kill comes next.
    EXPECT_THAT(
        refuses(dm->DB,
                QStringLiteral("ALTER SYSTEM KILL SESSION '%1,%2'").arg(holderSid).arg(serial.toInt() + 1)),
        ::testing::HasSubstr("ORA-00030"));

    // killing the holder rolls its work back at once: the waiter's update goes through
    sql(QStringLiteral("ALTER SYSTEM KILL SESSION '%1,%2'").arg(holderSid).arg(serial));
    // The waiter must have finished before its error and the row it wrote are looked at.
    waiter.join();
    EXPECT_TRUE(waiter.error.isEmpty()) << waiter.error.toStdString();
    // The status is read before the holder makes another call; that next call is the one refused
    // with ORA-00028.
    EXPECT_EQ(value(QStringLiteral("SELECT STATUS FROM V$SESSION WHERE SID = %1").arg(holderSid)),
              QStringLiteral("KILLED"));
    EXPECT_THAT(refuses(holder.get(), QStringLiteral("SELECT 1 FROM DUAL")),
                ::testing::HasSubstr("ORA-00028"));
    // This query names the table with its owner, whereas the sessions opened with appLogon() reach
    // it unqualified.
    EXPECT_EQ(value(QStringLiteral("SELECT V FROM %1.SM_LOCKS WHERE K = 1").arg(owner())),
              QStringLiteral("W"));
    // the waiter's statement is the one of the SQL area
    EXPECT_EQ(
        value(QStringLiteral("SELECT COUNT(*) FROM V$SESSION S, V$SQLAREA A WHERE S.SID = %1 AND "
                             "S.SQL_ADDRESS = A.ADDRESS AND A.SQL_TEXT LIKE 'UPDATE SM_LOCKS SET V = ''W''%'")
                  .arg(waiterSid)),
        QStringLiteral("1"));
}

TEST_F(SessionServerTest, DisconnectAfterTransactionWaitsForTheCommit)
{
    REQUIRE_SERVER();
    prepareTable();
    auto other = openSession(QStringLiteral("SS_POST"), appLogon());
    // This opens the transaction that POST_TRANSACTION has to wait for. Without it the session
    // would end at once, like the idle one further down.
    exec(other.get(), QStringLiteral("UPDATE SM_LOCKS SET V = 'P' WHERE K = 2"));
    const int sid = sidOf(other.get());
    const QString serial = value(QStringLiteral("SELECT SERIAL# FROM V$SESSION WHERE SID = %1").arg(sid));
    sql(QStringLiteral("ALTER SYSTEM DISCONNECT SESSION '%1,%2' POST_TRANSACTION").arg(sid).arg(serial));
    // still working within its transaction
    EXPECT_EQ(value(QStringLiteral("SELECT STATUS FROM V$SESSION WHERE SID = %1").arg(sid)),
              QStringLiteral("INACTIVE"));
    // A second value tells the two updates apart: finding Q at the end, not P, proves that work
    // done after the DISCONNECT was kept.
    exec(other.get(), QStringLiteral("UPDATE SM_LOCKS SET V = 'Q' WHERE K = 2"));
    other->Commit();
    // The commit itself ends the session: the status has changed before the session tries another
    // statement.
    EXPECT_EQ(value(QStringLiteral("SELECT STATUS FROM V$SESSION WHERE SID = %1").arg(sid)),
              QStringLiteral("KILLED"));
    EXPECT_THAT(refuses(other.get(), QStringLiteral("SELECT 1 FROM DUAL")),
                ::testing::HasSubstr("ORA-00028"));
    EXPECT_EQ(value(QStringLiteral("SELECT V FROM %1.SM_LOCKS WHERE K = 2").arg(owner())),
              QStringLiteral("Q"));

    // a session without a transaction goes at once; the own session and bad texts are refused
    auto idle = openSession(QStringLiteral("SS_IDLE"), appLogon());
    const int idleSid = sidOf(idle.get());
    sql(QStringLiteral("ALTER SYSTEM DISCONNECT SESSION '%1,%2' POST_TRANSACTION")
            .arg(idleSid)
            .arg(value(QStringLiteral("SELECT SERIAL# FROM V$SESSION WHERE SID = %1").arg(idleSid))));
    EXPECT_THAT(refuses(idle.get(), QStringLiteral("SELECT 1 FROM DUAL")), ::testing::HasSubstr("ORA-00028"));
    // V$MYSTAT has many rows, all with the SID of the current session, and MAX reduces them to
    // one. The result has the form 'sid,serial' and goes into the KILL text as it is.
    const QString own = value(QStringLiteral("SELECT SID || ',' || SERIAL# FROM V$SESSION WHERE SID = "
                                             "(SELECT MAX(SID) FROM V$MYSTAT)"));
    EXPECT_THAT(refuses(dm->DB, QStringLiteral("ALTER SYSTEM KILL SESSION '%1'").arg(own)),
                ::testing::HasSubstr("ORA-00027"));
    EXPECT_THAT(refuses(dm->DB, QStringLiteral("ALTER SYSTEM KILL SESSION 'x'")),
                ::testing::HasSubstr("ORA-00026"));
    // a user without DBA rights may not end sessions
    EXPECT_THAT(refuses(idle.get(), QStringLiteral("ALTER SYSTEM KILL SESSION '1,1'")),
                ::testing::HasSubstr("ORA-"));
}

TEST_F(SessionServerTest, SqlTraceWritesTheSessionsStatementsUntilSwitchedOff)
{
    REQUIRE_SERVER();
    const QString dir = folder.path() + QStringLiteral("/udump");
    QDir().mkpath(dir);
    // The directory is set before the traced session logs on, and the trace file is looked for
    // there at the end.
    sql(QStringLiteral("ALTER SYSTEM SET user_dump_dest = '%1'").arg(dir));
    auto other = openSession(QStringLiteral("SS_TRACE"), appLogon());
    const int sid = sidOf(other.get());
    const QString serial = value(QStringLiteral("SELECT SERIAL# FROM V$SESSION WHERE SID = %1").arg(sid));
    // only SYS and those it granted the package to may switch tracing
    grantTracing(false);
    // Without the grant the package name does not resolve, so the block fails to compile with
    // PLS-00201 and tracing stays off.
    EXPECT_THAT(
        refuses(dm->DB, QStringLiteral("BEGIN SYS.DBMS_SYSTEM.SET_SQL_TRACE_IN_SESSION(%1, %2, TRUE); END;")
                            .arg(sid)
                            .arg(serial)),
        ::testing::HasSubstr("PLS-00201"));
    grantTracing(true);
    sql(QStringLiteral("BEGIN SYS.DBMS_SYSTEM.SET_SQL_TRACE_IN_SESSION(%1, %2, TRUE); END;")
            .arg(sid)
            .arg(serial));
    // The two literals are chosen so that neither contains the other. Each can then be searched
    // for in the file on its own.
    exec(other.get(), QStringLiteral("SELECT 'traced one' FROM DUAL"));
    sql(QStringLiteral("BEGIN SYS.DBMS_SYSTEM.SET_SQL_TRACE_IN_SESSION(%1, %2, FALSE); END;")
            .arg(sid)
            .arg(serial));
    exec(other.get(), QStringLiteral("SELECT 'not traced' FROM DUAL"));

    // The trace file is named after the server process, not the SID: PADDR finds the process, and
    // an SPID of 4711 would give zelvar_ora_4711.trc.
    const QString spid = value(QStringLiteral("SELECT SPID FROM V$PROCESS WHERE ADDR = (SELECT PADDR FROM "
                                              "V$SESSION WHERE SID = %1)")
                                   .arg(sid));
    QFile trace(dir + QStringLiteral("/zelvar_ora_") + spid + QStringLiteral(".trc"));
    ASSERT_TRUE(trace.open(QIODevice::ReadOnly)) << trace.fileName().toStdString();
    const QString text = QString::fromUtf8(trace.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("traced one")));
    EXPECT_FALSE(text.contains(QStringLiteral("not traced")));
    // The grant is still in place here, so the error comes from the unknown session and not from
    // the package name.
    EXPECT_THAT(refuses(dm->DB, QStringLiteral(
                                    "BEGIN SYS.DBMS_SYSTEM.SET_SQL_TRACE_IN_SESSION(99999, 1, TRUE); END;")),
                ::testing::HasSubstr("ORA-00030"));
}

TEST_F(SessionServerTest, CountersGrowAndOracleCatalogColumnsRead)
{
    REQUIRE_SERVER();
    auto other = openSession(QStringLiteral("SS_COUNT"), appLogon());
    const int sid = sidOf(other.get());
    const auto gets = [&] {
        return value(QStringLiteral("SELECT CONSISTENT_GETS FROM V$SESS_IO WHERE SID = %1").arg(sid))
            .toLongLong();
    };
    const auto calls = [&] {
        return value(QStringLiteral("SELECT S.VALUE FROM V$SESSTAT S, V$STATNAME N WHERE S.SID = %1 AND "
                                    "N.STATISTIC# = S.STATISTIC# AND N.NAME = 'user calls'")
                         .arg(sid))
            .toLongLong();
    };
    // Both counters are read before the loop because the checks compare growth, not absolute
    // values.
    const qint64 before = gets(), callsBefore = calls();
    for (int k = 0; k < 3; ++k)
        exec(other.get(), QStringLiteral("SELECT %1 FROM DUAL").arg(k));
    EXPECT_GT(gets(), before);
    // Three statements add at least one call each, so 10 before means 13 or more after. The check
    // is not exact, since a statement may take more than one call.
    EXPECT_GE(calls(), callsBefore + 3);
    EXPECT_GE(value(QStringLiteral("SELECT COUNT(*) FROM V$SESSION WHERE TYPE = 'BACKGROUND'")).toInt(), 1);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM V$SESSION_EVENT WHERE SID = %1").arg(sid)),
              QStringLiteral("2"));
    // OBJ$ and USER$ with Oracle's columns, and no password hash
    EXPECT_EQ(value(QStringLiteral("SELECT U.NAME FROM SYS.OBJ$ O, SYS.USER$ U WHERE O.OWNER# = U.USER# AND "
                                   "O.NAME = 'SM_NOTHING' UNION ALL SELECT 'none' FROM DUAL")),
              QStringLiteral("none"));
    EXPECT_EQ(value(QStringLiteral("SELECT NAME FROM SYS.USER$ WHERE NAME = '%1'").arg(owner())), owner());
    // ORA-00904 means the column does not exist at all, which is stronger than finding it empty.
    EXPECT_THAT(refuses(dm->DB, QStringLiteral("SELECT PASSWORD_HASH FROM SYS.USER$")),
                ::testing::HasSubstr("ORA-00904"));
}
