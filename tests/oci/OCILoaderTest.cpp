// Loading of the client library.
#include "PackFixture.h"

#include "oci/OCILoader.h"

#include <QFile>

using namespace zelvar::oci;

TEST(OCILoader, NoLibraryAnywhereGivesAClearMessageAndNoCrash)
{
    zelvar::test::preparePackEnvironment();
    QTemporaryDir empty;
    const QString saved = programFolder();
    setProgramFolder(empty.path());
    const QString home = empty.filePath(QStringLiteral("no-client"));
    QString error;
    EXPECT_EQ(OciClient::load(home, &error), nullptr);
    EXPECT_TRUE(error.contains(home + QStringLiteral("/lib/libclntsh.so"))) << error.toStdString();
    EXPECT_TRUE(error.contains(empty.filePath(embeddedLibraryName()))) << error.toStdString();

    TOCIDatabase db;
    db.OracleHome = home;
    QString reported;
    db.OnError = [&](TOCIDatabase*, const EDatabaseError& e) { reported = e.Message(); };
    db.UserName = QStringLiteral("SCOTT");
    db.Password = QStringLiteral("TIGER");
    try {
        db.Open();
        ADD_FAILURE() << "connected without a client";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("libclntsh.so")));
        EXPECT_EQ(reported, e.Message());
    }
    EXPECT_FALSE(db.Connected());
    setProgramFolder(saved);
}

TEST(OCILoader, ABrokenLibraryIsReportedWithItsPath)
{
    QTemporaryDir home;
    QDir(home.path()).mkdir(QStringLiteral("lib"));
    QFile fake(home.filePath(QStringLiteral("lib/libclntsh.so")));
    ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
    fake.write("not a library");
    fake.close();
    QTemporaryDir empty;
    const QString saved = programFolder();
    setProgramFolder(empty.path());
    QString error;
    EXPECT_EQ(OciClient::load(home.path(), &error), nullptr);
    EXPECT_TRUE(error.contains(fake.fileName()));
    setProgramFolder(saved);
}

TEST(OCILoader, EmbeddedServerLoadsFromTheProgramFolder)
{
    REQUIRE_SERVER();
    zelvar::test::preparePackEnvironment();
    QString error;
    auto client = OciClient::load(QString(), &error);
    ASSERT_NE(client, nullptr) << error.toStdString();
    EXPECT_TRUE(client->isEmbedded());
    EXPECT_NE(client->env(), nullptr);
    // Its client home is the program folder's, where its command-line tools are.
    EXPECT_EQ(client->clientHome(), QDir(QStringLiteral(ZELVAR_BIN_DIR)).filePath(QStringLiteral("client")));
    EXPECT_EQ(OciClient::load(QString(), &error), client);
}

TEST(OCILoader, TnsNamesPathOfAClientHome)
{
    qunsetenv("TNS_ADMIN");
    EXPECT_EQ(tnsNamesPathOf(QStringLiteral("/opt/ic"), true), QStringLiteral("/opt/ic/tnsnames.ora"));
    EXPECT_EQ(tnsNamesPathOf(QStringLiteral("/opt/db"), false),
              QStringLiteral("/opt/db/network/admin/tnsnames.ora"));
    EXPECT_EQ(tnsNamesPathOf(QString(), false), QString());
}
