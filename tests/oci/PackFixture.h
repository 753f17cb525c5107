#pragma once
// Shared set-up of the tests that talk to the embedded server: a private data folder
// for the server, the program folder of this build, and the demo logons.

#include "oci/OCIDataSet.h"
#include "oci/OCIDatabase.h"
#include "oci/OCILoader.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace zelvar::test {

struct DemoLogon {
    QString user;
    QString password;
};

// A DBA of the demo database, and an application schema owner without DBA rights.
inline DemoLogon dbaLogon()
{
    return {QStringLiteral("SYSTEM"), QStringLiteral("manager")};
}
inline DemoLogon appLogon()
{
    return {QStringLiteral("ZELVAR"), QStringLiteral("zelvar")};
}
// The dictionary owner, who alone grants the packages no one else may.
inline DemoLogon sysLogon()
{
    return {QStringLiteral("SYS"), QStringLiteral("change_on_install")};
}

// Points the embedded server at a fresh data folder for the whole test program.
inline void preparePackEnvironment()
{
    static QTemporaryDir* data = [] {
        auto* dir = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/zelvar-pack-XXXXXX"));
        qputenv("ZELVAR_SERVER_DATA", QFile::encodeName(dir->path()));
        qunsetenv("ORACLE_HOME");
        qunsetenv("TNS_ADMIN");
        zelvar::oci::setProgramFolder(QStringLiteral(ZELVAR_BIN_DIR));
        return dir;
    }();
    (void)data;
}

// Lets the embedded server create a database of this name on its first logon (it
// resolves only names of existing databases otherwise), for a test that wants a
// database of its own. Call it on the test's thread before logging on.
inline void createDatabaseOnFirstUse(const QString& name)
{
    QStringList names =
        QString::fromLocal8Bit(qgetenv("ZELVAR_SERVER_CREATE")).split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (names.contains(name, Qt::CaseInsensitive)) return;
    names << name;
    qputenv("ZELVAR_SERVER_CREATE", names.join(QLatin1Char(',')).toLocal8Bit());
}

// Whether the embedded server library of this build answers the OCI calls.
inline bool serverAvailable()
{
    preparePackEnvironment();
    QString error;
    return zelvar::oci::OciClient::load(QString(), &error) != nullptr;
}

// Skips a test that needs the embedded server when this build has none.
#define REQUIRE_SERVER()                                                                                     \
    if (!zelvar::test::serverAvailable()) GTEST_SKIP() << "the embedded server library is not built"

inline std::unique_ptr<TOCIDatabase> openSession(const QString& name, const DemoLogon& logon = dbaLogon())
{
    preparePackEnvironment();
    auto db = std::make_unique<TOCIDatabase>();
    db->SetDatabaseName(name);
    db->UserName = logon.user;
    db->Password = logon.password;
    db->LoginPrompt = false;
    db->Open();
    return db;
}

inline std::unique_ptr<TOCIQuery> queryOn(TOCIDatabase* db, const QString& sql)
{
    auto q = std::make_unique<TOCIQuery>();
    q->SetDatabaseName(db->DatabaseName());
    q->SQL.SetText(sql);
    return q;
}

// The server's error for a statement it cannot run, or empty when it runs.
inline QString serverRefuses(TOCIDatabase* db, const QString& sql)
{
    auto q = queryOn(db, sql);
    auto onError = db->OnError;
    db->OnError = nullptr;
    QString error;
    try {
        q->Prepare();
        if (q->StatementType() == 1)
            q->Open();
        else
            q->ExecSQL();
    } catch (const EDatabaseError& e) {
        error = e.Message();
    }
    db->OnError = onError;
    return error;
}

inline void exec(TOCIDatabase* db, const QString& sql)
{
    db->ExecSQL(sql);
}

// Runs a statement and ignores a server error (for DROP before CREATE).
inline void execQuietly(TOCIDatabase* db, const QString& sql)
{
    auto onError = db->OnError;
    db->OnError = nullptr;
    try {
        db->ExecSQL(sql);
    } catch (const EDatabaseError&) {
    }
    db->OnError = onError;
}

// A committed table of one NUMBER column N holding 1 .. 2^doublings.
inline void makeNumberTable(TOCIDatabase* db, const QString& table, int doublings)
{
    execQuietly(db, QStringLiteral("DROP TABLE %1").arg(table));
    exec(db, QStringLiteral("CREATE TABLE %1 (N NUMBER)").arg(table));
    exec(db, QStringLiteral("INSERT INTO %1 VALUES (1)").arg(table));
    for (int i = 0; i < doublings; ++i)
        exec(db, QStringLiteral("INSERT INTO %1 SELECT N + (SELECT MAX(N) FROM %1) FROM %1").arg(table));
    db->Commit();
}

// Tells whether the server shows a session running a call (V$SESSION says ACTIVE), asked
// on a session of its own. A break from then on cancels that call, where one sent before
// the call reached the server cancels nothing: a test breaks a statement that runs until
// broken only once running() holds. Made while nothing runs on the watched session.
class SessionWatch {
public:
    explicit SessionWatch(TOCIDatabase* db) : watcher_(std::make_unique<TOCIDatabase>())
    {
        watcher_->SetDatabaseName(db->DatabaseName() + QStringLiteral("_WATCH"));
        watcher_->ServerName = db->ServerName;
        watcher_->UserName = dbaLogon().user;
        watcher_->Password = dbaLogon().password;
        watcher_->LoginPrompt = false;
        watcher_->Open();
        auto sid = queryOn(db, QStringLiteral("SELECT SYS_CONTEXT('USERENV', 'SID') FROM DUAL"));
        sid->Open();
        active_ =
            queryOn(watcher_.get(),
                    QStringLiteral("SELECT COUNT(*) FROM V$SESSION WHERE SID = %1 AND STATUS = 'ACTIVE'")
                        .arg(sid->Fields(0)->AsInteger()));
    }
    bool running()
    {
        active_->Close();
        active_->Open();
        return active_->Fields(0)->AsInteger() == 1;
    }

private:
    std::unique_ptr<TOCIDatabase> watcher_;
    std::unique_ptr<TOCIQuery> active_;
};

} // namespace zelvar::test
