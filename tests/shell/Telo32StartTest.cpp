// Starts the Telo32 program from a copy in a temporary program folder and ends it
// as the system does (SIGTERM), which closes the main window.
#include "TestSupport.h"

#include "platform/TextCodec.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <csignal>
#include <cstdio>
#include <deque>
#include <gtest/gtest.h>
#include <memory>

namespace {

class Telo32Start : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString built = zelvar::test::binDir() + "/Telo32";
        if (!QFileInfo::exists(built)) GTEST_SKIP() << "Telo32 is not built";
        program = tmp.file("prog/Telo32");
        QDir().mkpath(tmp.file("prog"));
        QDir().mkpath(tmp.file("tmp"));
        ASSERT_TRUE(QFile::copy(built, program));
    }

    void TearDown() override
    {
        for (auto& p : running)
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(5000);
            }
    }

    std::unique_ptr<QProcess> start()
    {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("HOME", tmp.file("home"));
        env.insert("XDG_CONFIG_HOME", tmp.file("home/.config"));
        env.insert("TMPDIR", tmp.file("tmp")); // the single-instance lock and socket
        p->setProcessEnvironment(env);
        p->start(program, {});
        EXPECT_TRUE(p->waitForStarted(10000));
        return p;
    }

    // Waits until the main window has been created (its data folders exist).
    static bool waitUntil(const std::function<bool()>& ready, int ms = 30000)
    {
        QElapsedTimer t;
        t.start();
        while (!ready()) {
            if (t.elapsed() > ms) return false;
            QThread::msleep(50);
        }
        return true;
    }

    bool waitForWindow() const
    {
        return waitUntil([this] { return QFileInfo(tmp.file("prog/TEMP")).isDir(); }) && waitUntil([this] {
                   return !QDir(tmp.file("tmp"))
                               .entryList({"PLUMEX_Zelvaro-*"}, QDir::System | QDir::Files)
                               .isEmpty();
               });
    }

    // Whether the process has its own handler for SIGTERM (the signal-caught mask of
    // /proc/<pid>/status).
    static bool catchesSigterm(qint64 pid)
    {
        QFile status(QStringLiteral("/proc/%1/status").arg(pid));
        if (!status.open(QIODevice::ReadOnly)) return false;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("SigCgt:"))
                return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGTERM - 1)) & 1;
        return false;
    }

    static int finish(QProcess& p, bool terminate = true)
    {
        if (terminate) ::kill(pid_t(p.processId()), SIGTERM);
        EXPECT_TRUE(p.waitForFinished(30000));
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    // Runs the program until its window exists, then ends it. The data folders stay
    // from an earlier run: the instance lock, which goes with each copy, shows this one.
    int runOnce(QString* errors = nullptr)
    {
        // Sockets of a copy that was killed would read as a window that is up.
        QDir(tmp.file("tmp")).removeRecursively();
        QDir().mkpath(tmp.file("tmp"));
        auto p = start();
        EXPECT_TRUE(waitForWindow());
        QThread::msleep(300);
        const int code = finish(*p);
        if (errors) *errors = QString::fromUtf8(p->readAllStandardError());
        return code;
    }

    QByteArray config() { return zelvar::test::readFile(tmp.file("prog/TELO.CFG")); }

    QStringList sections()
    {
        QStringList names;
        for (const QByteArray& line : config().split('\n'))
            if (line.startsWith('[')) names << QString::fromLatin1(line.trimmed());
        return names;
    }

    zelvar::test::TempFolder tmp;
    QString program;
    std::deque<std::unique_ptr<QProcess>> running; // references stay valid as it grows
};

} // namespace

TEST_F(Telo32Start, FirstStartCreatesFoldersAndSavesTheSectionsInOrder)
{
    ASSERT_EQ(runOnce(), 0);
    for (const char* name : {"BOOKMARK", "DATA", "DOC", "FAVORITES", "FILTER", "HISTORY", "MACRO", "SQL",
                             "WINDOW", "PREVIOUS", "TEMP"})
        EXPECT_TRUE(QFileInfo(tmp.file("prog/") + name).isDir()) << name;
    // The plug-in list is saved first at shutdown, empty as it is here.
    EXPECT_EQ(sections(),
              QStringList({"[PlugIns]", "[Window]", "[DatabaseForm]", "[Preview]", "[Printer]", "[Default]",
                           "[OraUtility]", "[FilterItems]", "[TeloFilterItems]", "[GuidFilterItems]",
                           "[DeskTop]", "[SQLHistory]", "[BLDHistory]", "[PrevForm]"}));
    const QByteArray cfg = config();
    // The offscreen screen is 800 by 800: the first start takes it less 60.
    EXPECT_TRUE(cfg.startsWith("[PlugIns]\r\nCount=0\r\n[Window]\r\nMaximized=0\r\nTop=30\r\nLeft="
                               "30\r\nHeight=740\r\nWidth=740\r\n"))
        << cfg.left(120).toStdString();
    EXPECT_TRUE(cfg.contains("MacroFolder=" + tmp.file("prog/MACRO").toUtf8() + "\r\n"));
    EXPECT_TRUE(QFileInfo::exists(tmp.file("prog/TELO.EVT")));
    // The options dialog's default definition file is there from the start.
    EXPECT_TRUE(zelvar::test::readFile(tmp.file("prog/Default.def")).startsWith("; The layout"));
    // A second start reads what the first wrote and writes it back unchanged.
    ASSERT_EQ(runOnce(), 0);
    EXPECT_EQ(config(), cfg);
}

TEST_F(Telo32Start, GarbageSettingsAndEventFilesAreToldAndOtherFilesKept)
{
    const QByteArray garbage("\x00\xff garbage\r\n[Default]\r\nHistoryMax=\x81\x81zz\r\n", 38);
    ASSERT_TRUE(zelvar::test::writeFile(tmp.file("prog/TELO.CFG"), garbage));
    QByteArray events("\x00\x01\x02\xff\xfe\r\nno event\r\n2026/01/01 00:00:00\t0\tA\tA\tkept\r\n", 49);
    ASSERT_TRUE(zelvar::test::writeFile(tmp.file("prog/TELO.EVT"), events));
    QDir().mkpath(tmp.file("prog/SQL"));
    const QByteArray userFile("\x81\x40\xed\x40 user text\r\n", 17);
    ASSERT_TRUE(zelvar::test::writeFile(tmp.file("prog/SQL/mine.sql"), userFile));
    ASSERT_TRUE(zelvar::test::writeFile(tmp.file("prog/TELO.KWF"), userFile));
    ASSERT_EQ(runOnce(), 0);
    const QByteArray cfg = config();
    EXPECT_TRUE(cfg.startsWith("\x00\xff garbage\r\n[Default]\r\n")) << cfg.toHex().toStdString();
    // The unreadable value was given its default and written back in its form.
    EXPECT_TRUE(cfg.contains("HistoryMax=32\r\n"));
    const QString log = zelvar::platform::fromSjis(zelvar::test::readFile(tmp.file("prog/TELO.EVT")));
    EXPECT_TRUE(log.contains(QStringLiteral("1 行は設定として読めないため"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("2 行はイベントの形をしていないため"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("\tkept\r\n")));
    EXPECT_FALSE(log.contains(QStringLiteral("no event")));
    EXPECT_EQ(zelvar::test::readFile(tmp.file("prog/SQL/mine.sql")), userFile);
    EXPECT_EQ(zelvar::test::readFile(tmp.file("prog/TELO.KWF")), userFile);
}

TEST_F(Telo32Start, AnOldFormAutoLogonPasswordLeavesSealed)
{
    ASSERT_TRUE(zelvar::test::writeFile(tmp.file("prog/TELO.CFG"),
                                        "[Starting]\r\nLoadUserName=TDPUU\r\nLoadPassword=ujhfs\r\n"));
    ASSERT_EQ(runOnce(), 0);
    const QByteArray cfg = config();
    EXPECT_FALSE(cfg.contains("ujhfs"));
    EXPECT_TRUE(cfg.contains("LoadPassword=*ZDP1*")) << cfg.toStdString();
    EXPECT_TRUE(QFileInfo::exists(tmp.file("home/.config/Zelvar/telo.key")));
}

TEST_F(Telo32Start, KilledDuringTheExitSaveLeavesTheOldOrTheNewFileWhole)
{
    ASSERT_EQ(runOnce(), 0);
    // Every number of the file in another form that reads alike ("0x1E" for 30): the
    // exit save writes each of them anew, across all its sections.
    QByteArray old;
    static const QRegularExpression number(QStringLiteral("^([A-Za-z0-9_]+)=([0-9]+)$"));
    int numbers = 0;
    for (const QByteArray& line : config().split('\n')) {
        if (line.isEmpty()) continue;
        const auto m = number.match(QString::fromLatin1(line.chopped(1)));
        if (m.hasMatch()) {
            old += m.captured(1).toLatin1() + "=0x" + QByteArray::number(m.captured(2).toLongLong(), 16) +
                   "\r\n";
            ++numbers;
        } else {
            old += line + "\n";
        }
    }
    ASSERT_GT(numbers, 40);
    const QString cfgPath = tmp.file("prog/TELO.CFG");
    ASSERT_TRUE(zelvar::test::writeFile(cfgPath, old));
    ASSERT_EQ(runOnce(), 0);
    const QByteArray fresh = config();
    ASSERT_NE(fresh, old);
    ASSERT_FALSE(fresh.contains("=0x"));

    // Real kills at spread moments after the close request.
    const int rounds = 24;
    int sawOld = 0, sawNew = 0;
    for (int i = 0; i < rounds; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(zelvar::test::writeFile(cfgPath, old));
        QDir(tmp.file("tmp")).removeRecursively(); // the lock and socket of a killed copy
        QDir().mkpath(tmp.file("tmp"));
        auto p = start();
        ASSERT_TRUE(waitForWindow());
        ::kill(pid_t(p->processId()), SIGTERM);
        QThread::msleep(i * 15);
        ::kill(pid_t(p->processId()), SIGKILL);
        ASSERT_TRUE(p->waitForFinished(30000));
        const QByteArray now = config();
        EXPECT_TRUE(now == old || now == fresh) << now.toStdString();
        sawOld += now == old;
        sawNew += now == fresh;
    }
    std::printf("killed %d times: old file %d, new file %d\n", rounds, sawOld, sawNew);

    // Temporary files of interrupted writes go at the next start once they are old.
    const QStringList left = QDir(tmp.file("prog")).entryList({".TELO.CFG.*"}, QDir::Files | QDir::Hidden);
    for (const QString& name : left) {
        QFile f(tmp.file("prog/" + name));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(
            f.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    }
    QDir(tmp.file("tmp")).removeRecursively();
    QDir().mkpath(tmp.file("tmp"));
    ASSERT_EQ(runOnce(), 0);
    EXPECT_TRUE(QDir(tmp.file("prog")).entryList({".TELO.CFG.*"}, QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(Telo32Start, ASettingsFileThatIsAFolderIsNamedAsTheCause)
{
    QDir().mkpath(tmp.file("prog/TELO.CFG")); // a folder where the settings file belongs
    auto p = start();
    EXPECT_EQ(finish(*p, false), 1);
    const QString errors = QString::fromUtf8(p->readAllStandardError());
    EXPECT_TRUE(errors.contains(QStringLiteral("TELO.CFG ) と同じ名前のフォルダがあります")))
        << errors.toStdString();
    EXPECT_FALSE(errors.contains(QStringLiteral("プログラムフォルダ"))) << errors.toStdString();
    EXPECT_FALSE(QFileInfo::exists(tmp.file("prog/BOOKMARK")));
}

TEST_F(Telo32Start, SecondStartHandsOverToTheFirstAndEnds)
{
    auto& first = running.emplace_back(start());
    ASSERT_TRUE(waitForWindow());
    const QByteArray before = config();
    auto second = start();
    EXPECT_EQ(finish(*second, false), 0);
    EXPECT_EQ(first->state(), QProcess::Running);
    // The second copy wrote nothing.
    EXPECT_EQ(config(), before);
    EXPECT_EQ(finish(*first), 0);
    EXPECT_TRUE(config().startsWith("[PlugIns]\r\nCount=0\r\n[Window]"));
}

TEST_F(Telo32Start, WithoutSingleInstanceTwoCopiesRunSideBySide)
{
    ASSERT_TRUE(zelvar::test::writeFile(tmp.file("prog/TELO.CFG"), "[Starting]\r\nSingleInstance=0\r\n"));
    auto& first = running.emplace_back(start());
    ASSERT_TRUE(waitUntil([this] { return QFileInfo(tmp.file("prog/TEMP")).isDir(); }));
    auto& second = running.emplace_back(start());
    // The second copy is up once it takes SIGTERM as a request to close (a busy machine
    // may take seconds to get there), and it keeps running beside the first.
    ASSERT_TRUE(waitUntil([&] { return catchesSigterm(second->processId()); }, 60000));
    QThread::msleep(500);
    EXPECT_EQ(second->state(), QProcess::Running);
    EXPECT_EQ(finish(*second), 0);
    EXPECT_EQ(finish(*first), 0);
    EXPECT_TRUE(config().startsWith("[Starting]\r\nSingleInstance=0\r\n[PlugIns]\r\nCount=0\r\n[Window]"));
}
