/*
 * Checks how a logon text is split into its parts, how a logon succeeds or is refused, and which
 * libraries the tool binaries name. parseLogon fills a LogonDetails, which logOn then takes; both
 * report failure through their result and an error text. Only the logon test asks for a server.
 */
#include "tools/ToolSession.h"

#include "ToolRun.h"
#include "oci/PackFixture.h"

#include <gtest/gtest.h>

using zelvar::tools::LogonDetails;
using zelvar::tools::parseLogon;

TEST(ToolSession, ParsesLogonTexts)
{
    struct Case {
        const char* text;
        const char* user;
        const char* password;
        const char* server;
        TOCIAuthentMode mode;
        // Tells a missing password from an empty one: "system@db" gives false, while the bare "/"
        // gives true with an empty password.
        bool hasPassword;
    };
    // Quotes keep '@' and '/' inside a password and are dropped from the result; the AS clause is
    // read in either case.
    const Case cases[] = {
        {"zelvar/zelvar@ORCL", "zelvar", "zelvar", "ORCL", amDefault, true},
        {"zelvar/zelvar", "zelvar", "zelvar", "", amDefault, true},
        {"system@db", "system", "", "db", amDefault, false},
        {"sys/pw@db as sysdba", "sys", "pw", "db", amSysDba, true},
        {"/ AS SYSOPER", "", "", "", amSysOper, true},
        {"u/\"p@ss/w\"@svc", "u", "p@ss/w", "svc", amDefault, true},
    };
    for (const Case& c : cases) {
        LogonDetails logon;
        QString error;
        ASSERT_TRUE(parseLogon(QString::fromUtf8(c.text), &logon, &error)) << c.text << error.toStdString();
        EXPECT_EQ(logon.user, QString::fromUtf8(c.user)) << c.text;
        EXPECT_EQ(logon.password, QString::fromUtf8(c.password)) << c.text;
        EXPECT_EQ(logon.server, QString::fromUtf8(c.server)) << c.text;
        EXPECT_EQ(logon.mode, c.mode) << c.text;
        EXPECT_EQ(logon.hasPassword, c.hasPassword) << c.text;
    }
    // An unknown role, a trailing word, and a password without a user.
    for (const char* bad : {"a/b as admin", "a/b extra", "/pw"}) {
        LogonDetails logon;
        QString error;
        EXPECT_FALSE(parseLogon(QString::fromUtf8(bad), &logon, &error)) << bad;
        EXPECT_FALSE(error.isEmpty()) << bad;
    }
}

TEST(ToolSession, LogsOnAndReportsTheServersRefusal)
{
    REQUIRE_SERVER();
    LogonDetails logon;
    QString error;
    ASSERT_TRUE(parseLogon(QStringLiteral("zelvar/zelvar"), &logon, &error));
    auto db = zelvar::tools::logOn(logon, &error);
    ASSERT_NE(db, nullptr) << error.toStdString();
    EXPECT_TRUE(db->Connected());

    // The wrong password still parses; only the server can refuse it.
    ASSERT_TRUE(parseLogon(QStringLiteral("zelvar/wrong"), &logon, &error));
    // Starts at 0, so the 1017 below must come from logOn.
    int code = 0;
    EXPECT_EQ(zelvar::tools::logOn(logon, &error, &code), nullptr);
    EXPECT_EQ(code, 1017);
    EXPECT_TRUE(error.startsWith(QStringLiteral("ORA-01017"))) << error.toStdString();
}

// A tool starts without loading the window, network or editor libraries: its file names
// none of them for the loader.
TEST(ToolSession, ToolsLoadNoWindowLibraries)
{
#ifdef ZELVAR_SANITIZE_BUILD
    GTEST_SKIP() << "the sanitizers keep whole units, and with them their libraries";
#endif
    for (const char* tool : {"sqlplus", "sqlldr", "exp", "imp", "expdp", "impdp", "tkprof"}) {
        QFile f(zelvar::test::toolPath(QString::fromLatin1(tool)));
        // An unopened file would read as empty and pass every check below.
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << tool;
        const QByteArray bytes = f.readAll();
        // Names leave off the version, so "libQt6Gui.so" also matches "libQt6Gui.so.6".
        for (const char* library : {"libQt6Widgets.so", "libQt6Gui.so", "libQt6Network.so", "libqscintilla2"})
            EXPECT_FALSE(bytes.contains(library)) << tool << " names " << library;
    }
}
