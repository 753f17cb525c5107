#pragma once
// A data module connected to the embedded server as a DBA (SYSTEM), with an empty event
// log, message boxes answered by the test, and helpers for further sessions: one that
// holds a row and one whose update waits for it on a thread of its own.
#include "MessageRecorder.h"
#include "TestSupport.h"
#include "oci/PackFixture.h"

#include "core/DataModule.h"
#include "core/EventLog.h"
#include "core/Lookups.h"
#include "core/Settings.h"
#include "oci/OCIErrors.h"

#include <QThread>
#include <chrono>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

namespace zelvar::test {

class SessionDbaFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_SERVER();
        savedBase_ = BaseFolder;
        savedConfig_ = ConfigFileName;
        BaseFolder = folder.path() + QStringLiteral("/");
        ConfigFileName = BaseFolder + QStringLiteral("TELO.CFG");
        QDir().mkpath(BaseFolder + QStringLiteral("WINDOW"));
        logOn(dbaLogon());
    }
    void TearDown() override
    {
        dm.reset();
        EventLogLines.clear();
        ReadOnlyLogon = false;
        OwnSessionId = 0;
        if (!savedBase_.isNull()) {
            BaseFolder = savedBase_;
            ConfigFileName = savedConfig_;
        }
    }
    void logOn(const DemoLogon& logon)
    {
        dm.reset();
        CurrentUser = logon.user;
        CurrentPassword = logon.password;
        CurrentServer = QStringLiteral("<LOCAL>");
        CurrentConnectMode = QStringLiteral("Normal");
        dm = std::make_unique<TdmMain>();
        ASSERT_TRUE(ConnectDatabase())
            << (messages.shown.isEmpty() ? std::string() : messages.shown.first().text.toStdString())
            << (EventLogLines.isEmpty() ? std::string() : EventLogLines.first().toStdString());
        OwnSessionId = IsDbaUser ? GetOwnSessionId() : 0;
        messages.shown.clear();
        EventLogLines.clear();
    }
    static QString owner() { return appLogon().user.toUpper(); }
    void sql(const QString& text) { dm->DB->ExecSQL(text); }
    // The server's error for the statement, empty when it runs.
    static std::string refuses(TOCIDatabase* db, const QString& text)
    {
        return serverRefuses(db, text).toStdString();
    }
    // The first column of the first row, as text (empty for none).
    QString value(const QString& text)
    {
        auto q = queryOn(dm->DB, text);
        q->Open();
        const QString v = q->Eof() || q->Fields(0)->IsNull() ? QString() : q->Fields(0)->AsString();
        q->Close();
        return v;
    }
    // Waits (at most half a minute) until the query gives a count other than 0.
    void waitUntil(const QString& text)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (value(text).toInt() == 0) {
            ASSERT_LT(std::chrono::steady_clock::now(), until) << text.toStdString();
            QThread::msleep(5);
        }
    }
    // Grants or revokes the tracing package to SYSTEM, as SYS.
    void grantTracing(bool grant)
    {
        auto sys = openSession(QStringLiteral("SM_SYS"), sysLogon());
        execQuietly(sys.get(), grant ? QStringLiteral("GRANT EXECUTE ON SYS.DBMS_SYSTEM TO SYSTEM")
                                     : QStringLiteral("REVOKE EXECUTE ON SYS.DBMS_SYSTEM FROM SYSTEM"));
    }
    // The SID of a session just opened: the newest one.
    int sidOf(TOCIDatabase*)
    {
        return value(QStringLiteral("SELECT MAX(SID) FROM V$SESSION WHERE TYPE = 'USER'")).toInt();
    }
    // A committed table SM_LOCKS (K, V) of the demo owner with rows 1 and 2.
    void prepareTable()
    {
        auto app = openSession(QStringLiteral("SM_SETUP"), appLogon());
        execQuietly(app.get(), QStringLiteral("DROP TABLE SM_LOCKS PURGE"));
        exec(app.get(), QStringLiteral("CREATE TABLE SM_LOCKS (K NUMBER PRIMARY KEY, V VARCHAR2(10))"));
        exec(app.get(), QStringLiteral("INSERT INTO SM_LOCKS VALUES (1, 'A')"));
        exec(app.get(), QStringLiteral("INSERT INTO SM_LOCKS VALUES (2, 'B')"));
        app->Commit();
    }

    // A session of the demo owner whose statement runs on a thread of its own (it waits
    // for the write lock while another session holds it), committed when it gets through.
    struct Waiter {
        std::unique_ptr<TOCIDatabase> db;
        std::thread thread;
        QString error;
        int sid = 0;
        explicit Waiter(SessionDbaFixture& f, const QString& statement)
        {
            db = openSession(QStringLiteral("SM_WAITER"), appLogon());
            sid = f.sidOf(db.get());
            thread = std::thread([this, statement] {
                try {
                    db->ExecSQL(statement);
                    db->Commit();
                } catch (const EDatabaseError& e) {
                    error = e.Message();
                }
            });
        }
        void join()
        {
            if (thread.joinable()) thread.join();
        }
        ~Waiter() { join(); }
    };

    TempFolder folder;
    MessageRecorder messages{platform::IDYES};
    std::unique_ptr<TdmMain> dm;

private:
    QString savedBase_;
    QString savedConfig_;
};

} // namespace zelvar::test
