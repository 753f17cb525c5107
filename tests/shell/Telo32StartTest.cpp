// Starts the Telo32 program from a copy in a temporary program folder.
#include "platform/TextCodec.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

class Telo32Start : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString built = zelvar::test::binDir() + "/Telo32";
        if (!QFileInfo::exists(built)) GTEST_SKIP() << "Telo32 is not built";
        program = tmp.file("prog/Telo32");
        QDir().mkpath(tmp.file("prog"));
        ASSERT_TRUE(QFile::copy(built, program));
    }

    int run(QString* errors = nullptr)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("HOME", tmp.file("home"));
        env.insert("XDG_CONFIG_HOME", tmp.file("home/.config"));
        p.setProcessEnvironment(env);
        p.start(program, {});
        EXPECT_TRUE(p.waitForFinished(60000));
        if (errors) *errors = QString::fromUtf8(p.readAllStandardError());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    QByteArray config() { return zelvar::test::readFile(tmp.file("prog/TELO.CFG")); }

    zelvar::test::TempFolder tmp;
    QString program;
};

} // namespace

TEST_F(Telo32Start, FirstStartCreatesFoldersAndSettings)
{
    ASSERT_EQ(run(), 0);
    for (const char* name : {"BOOKMARK", "DATA", "DOC", "FAVORITES", "FILTER", "HISTORY", "MACRO", "SQL",
                             "WINDOW", "PREVIOUS", "TEMP"})
        EXPECT_TRUE(QFileInfo(tmp.file("prog/") + name).isDir()) << name;
    const QByteArray cfg = config();
    EXPECT_TRUE(cfg.startsWith("[Default]\r\nExclusionBackground=1\r\n")) << cfg.left(80).toStdString();
    EXPECT_TRUE(cfg.contains("HistoryMax=32\r\n"));
    EXPECT_TRUE(cfg.contains("MacroFolder=" + tmp.file("prog/MACRO").toUtf8() + "\r\n"));
    EXPECT_TRUE(cfg.contains("LogSwitchDays=4\r\n"));
    EXPECT_TRUE(QFileInfo::exists(tmp.file("prog/TELO.EVT")));
    // A second start keeps the file as it is.
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(config(), cfg);
}

TEST_F(Telo32Start, GarbageSettingsFileIsKept)
{
    const QByteArray garbage("\x00\xff garbage\r\n[Default]\r\nHistoryMax=\x81\x81zz\r\n", 38);
    ASSERT_TRUE(zelvar::test::writeFile(tmp.file("prog/TELO.CFG"), garbage));
    ASSERT_EQ(run(), 0);
    const QByteArray cfg = config();
    EXPECT_TRUE(cfg.startsWith("\x00\xff garbage\r\n[Default]\r\n")) << cfg.toHex().toStdString();
    // The unreadable value was given its default and written back in its form.
    EXPECT_TRUE(cfg.contains("HistoryMax=32\r\n"));
}

TEST_F(Telo32Start, ProgramFolderThatCannotBeWrittenGivesAMessage)
{
    QDir().mkpath(tmp.file("prog/TELO.CFG")); // a folder where the settings file belongs
    QString errors;
    EXPECT_EQ(run(&errors), 1);
    EXPECT_TRUE(errors.contains(QStringLiteral("書き込めません"))) << errors.toStdString();
    EXPECT_FALSE(QFileInfo::exists(tmp.file("prog/BOOKMARK")));
}
