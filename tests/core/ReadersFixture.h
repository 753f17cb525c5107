#pragma once
// A session fixture for the dictionary readers: small fixture tables made afresh, and
// reconnection as another logon or to a database started as another server version.
#include "SessionFixture.h"

#include "core/Settings.h"

#include <ostream>

// Texts show as text in the failure messages of these tests.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace zelvar::test {

class ReadersFixture : public SessionFixture {
protected:
    void TearDown() override
    {
        qunsetenv("ZELVAR_SERVER_VERSION");
        CurrentServer = QStringLiteral("<LOCAL>");
        SessionFixture::TearDown();
    }
    // Runs the statement, ignoring a database error (a drop of what may not exist).
    void tryExec(const QString& text)
    {
        try {
            dm->DB->ExecSQL(text);
        } catch (const EDatabaseError&) {
        }
    }
    // Drops the tables (children first), runs the statements that make them anew and
    // commits them.
    void remake(const QStringList& dropTables, const QStringList& statements)
    {
        for (const QString& t : dropTables)
            tryExec(QStringLiteral("DROP TABLE ") + t + QStringLiteral(" CASCADE CONSTRAINTS PURGE"));
        for (const QString& s : statements)
            sql(s);
        sql(QStringLiteral("COMMIT"));
        EventLogLines.clear();
    }
    // Connects the data module anew as the logon, to the server named (created on first
    // use, started as the version given).
    void reconnect(const DemoLogon& logon, const char* version = nullptr,
                   const QString& server = QStringLiteral("<LOCAL>"))
    {
        dm->DB->Close();
        if (version)
            qputenv("ZELVAR_SERVER_VERSION", version);
        else
            qunsetenv("ZELVAR_SERVER_VERSION");
        CurrentServer = server;
        if (server != QLatin1String("<LOCAL>")) createDatabaseOnFirstUse(server);
        CurrentUser = logon.user;
        CurrentPassword = logon.password;
        ASSERT_TRUE(ConnectDatabase());
        EventLogLines.clear();
    }
    // Ends the data module's session from a DBA session: its next call fails with the
    // server's ORA-00028, as a lost connection does.
    void killOwnSession()
    {
        auto dba = openSession(QStringLiteral("<LOCAL>"));
        TOCIQuery q;
        q.SetDatabaseName(dba->DatabaseName());
        q.SQL.SetText(
            QStringLiteral("SELECT SID, SERIAL# FROM V$SESSION WHERE SID = (SELECT MAX(SID) FROM "
                           "V$SESSION WHERE USERNAME = '%1' AND SID <> (SELECT MAX(SID) FROM V$MYSTAT))")
                .arg(CurrentUser.toUpper()));
        q.Open();
        const QString sid = q.Fields(0)->AsString();
        const QString serial = q.Fields(1)->AsString();
        q.Close();
        dba->ExecSQL(QStringLiteral("ALTER SYSTEM KILL SESSION '%1,%2'").arg(sid, serial));
    }
    // The tag field of every event line, newest first.
    QStringList eventTags() const
    {
        QStringList tags;
        for (const QString& line : EventLogLines)
            tags << line.split(QLatin1Char('\t')).value(2);
        return tags;
    }
};

} // namespace zelvar::test
