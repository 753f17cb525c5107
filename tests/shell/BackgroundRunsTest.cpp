#include "ModuleHostFixture.h"

#include "shell/BackgroundRuns.h"

#include "core/Lookups.h"
#include "core/RecordLists.h"

#include <QElapsedTimer>
#include <QThread>

using namespace zelvar::test;

namespace {

const QString kTool = QStringLiteral(ZELVAR_STANDIN_TOOL);

class BackgroundRunsTest : public ModuleHostFixture {
protected:
    void SetUp() override
    {
        ModuleHostFixture::SetUp();
        addModule("action_full", "BIN", "exp.so", {"action=2"});
        start();
        zelvar::shell::installBackgroundRuns();
        clearCalls();
    }
    void TearDown() override
    {
        waitUntil([] { return !BackgroundExportRunning() && !BackgroundImportRunning(); });
        ModuleHostFixture::TearDown();
    }
    template <class Cond> static bool waitUntil(Cond cond)
    {
        QElapsedTimer t;
        t.start();
        while (!cond() && t.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return cond();
    }
    QString touch(const QString& name)
    {
        const QString path = tmp.file(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("userid=scott/tiger\n");
        return path;
    }
    // A tool run that creates a marker file when it ends, after a pause.
    QString tool(const QString& marker, int sleepMs = 300, int status = 0) const
    {
        return kTool + QStringLiteral(" --sleep %1 --touch %2 --exit %3")
                           .arg(sleepMs)
                           .arg(tmp.file(marker))
                           .arg(status);
    }
};

} // namespace

TEST_F(BackgroundRunsTest, ServicesReachTheRuns)
{
    EXPECT_TRUE(zelvar::shell::moduleServices().startExport);
    EXPECT_TRUE(zelvar::shell::moduleServices().startImport);
    EXPECT_TRUE(zelvar::shell::moduleServices().startExportDp);
    EXPECT_TRUE(zelvar::shell::moduleServices().startImportDp);
}

TEST_F(BackgroundRunsTest, SecondExportIsDroppedUntilTheFirstCompletes)
{
    const QString par = touch("exp.par"), log = touch("exp.log");
    StartBackgroundExport(2, tool("first", 500), par, log, false, false);
    StartBackgroundExportDp(2, tool("second", 0), touch("dp.par"), false);
    EXPECT_TRUE(form().FExportRunning);
    ASSERT_TRUE(waitUntil([] { return !BackgroundExportRunning(); }));
    EXPECT_TRUE(QFile::exists(tmp.file("first")));
    EXPECT_FALSE(QFile::exists(tmp.file("second")));
    EXPECT_TRUE(QFile::exists(tmp.file("dp.par")));
    EXPECT_EQ(events("exp.so"), QStringList{"DisplayMessage_Export"});
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].text, "エクスポートが完了しました！");
    EXPECT_FALSE(form().FExportRunning);
    // The slot is free again.
    StartBackgroundExportDp(2, tool("third", 0), tmp.file("dp.par"), false);
    ASSERT_TRUE(waitUntil([] { return !BackgroundExportRunning(); }));
    EXPECT_TRUE(QFile::exists(tmp.file("third")));
}

TEST_F(BackgroundRunsTest, ExportAndImportRunSideBySideAndOnlyTheExportBlocksClosing)
{
    StartBackgroundExport(2, tool("exp", 600), touch("e.par"), touch("e.log"), false, false);
    StartBackgroundImport(2, tool("imp", 1200), touch("i.par"), touch("i.log"), false, false);
    EXPECT_TRUE(BackgroundExportRunning());
    EXPECT_TRUE(BackgroundImportRunning());
    bool canClose = true;
    form().FormCloseQuery(canClose);
    EXPECT_FALSE(canClose);
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].text,
              "エクスポートを実行中です！\r\nエクスポートがすべて完了するまで、しばらくお待ち下さい。");
    ASSERT_TRUE(waitUntil([] { return !BackgroundExportRunning(); }));
    EXPECT_TRUE(BackgroundImportRunning());
    canClose = true;
    form().FormCloseQuery(canClose);
    EXPECT_TRUE(canClose);
    ASSERT_TRUE(waitUntil([] { return !BackgroundImportRunning(); }));
    EXPECT_EQ(messages.shown.last().text, "インポートが完了しました！");
    ASSERT_GE(EventLogLines.size(), 2);
    EXPECT_EQ(EventLogLines[0].section('\t', 1, 2), "0\tINPORT");
    EXPECT_EQ(EventLogLines[1].section('\t', 1, 2), "0\tEXPORT");
}

TEST_F(BackgroundRunsTest, KeepFlagsDecideWhichFilesStay)
{
    struct Case {
        bool keepPar, keepLog;
    };
    for (const Case c : {Case{true, false}, Case{false, true}, Case{false, false}}) {
        const QString par = touch("k.par"), log = touch("k.log");
        StartBackgroundImport(2, tool("k", 0), par, log, c.keepPar, c.keepLog);
        ASSERT_TRUE(waitUntil([] { return !BackgroundImportRunning(); }));
        EXPECT_EQ(QFile::exists(par), c.keepPar);
        EXPECT_EQ(QFile::exists(log), c.keepLog);
    }
}

TEST_F(BackgroundRunsTest, DataPumpRunDeletesOnlyItsParameterFile)
{
    const QString par = touch("dp.par"), other = touch("dp.log");
    StartBackgroundImportDp(2, tool("dp", 0), par, false);
    ASSERT_TRUE(waitUntil([] { return !BackgroundImportRunning(); }));
    EXPECT_FALSE(QFile::exists(par));
    EXPECT_TRUE(QFile::exists(other));
}

TEST_F(BackgroundRunsTest, FailingToolIsReportedAndItsLogKept)
{
    struct Case {
        QString commandLine;
        QString detail;
    };
    const Case cases[] = {
        {tool("f", 0, 3), "終了ステータス: 3"},
        {"/no/such/exp userid=scott/tiger@orcl", "実行エラー[/no/such/exp]"},
    };
    for (const Case& c : cases) {
        messages.shown.clear();
        const QString par = touch("f.par"), log = touch("f.log");
        StartBackgroundExport(2, c.commandLine, par, log, false, false);
        ASSERT_TRUE(waitUntil([] { return !BackgroundExportRunning(); }));
        EXPECT_FALSE(QFile::exists(par));
        EXPECT_TRUE(QFile::exists(log));
        ASSERT_EQ(messages.shown.size(), 1);
        EXPECT_EQ(messages.shown[0].caption, "エラー");
        EXPECT_EQ(messages.shown[0].text, "エクスポートが失敗しました！\r\n" + c.detail);
        EXPECT_FALSE(messages.shown[0].text.contains("tiger"));
        EXPECT_EQ(EventLogLines.first().section('\t', 1, 2), "2\tEXPORT");
        EXPECT_FALSE(EventLogLines.first().contains("tiger"));
    }
}

TEST_F(BackgroundRunsTest, RunWithoutItsModuleIsNotStarted)
{
    StartBackgroundExport(9, tool("none", 0), touch("n.par"), touch("n.log"), false, false);
    EXPECT_FALSE(BackgroundExportRunning());
    EXPECT_FALSE(form().FExportRunning);
    QThread::msleep(300);
    EXPECT_FALSE(QFile::exists(tmp.file("none")));
    EXPECT_TRUE(QFile::exists(tmp.file("n.par")));
}

TEST_F(BackgroundRunsTest, DbaMenuItemsReachTheExportModule)
{
    form().dExport->trigger();
    form().dInport->trigger();
    form().dExportdp->trigger();
    form().dImportdp->trigger();
    form().fExpConnectionInfo->trigger(); // module 90 is absent: nothing happens
    EXPECT_EQ(events("exp.so"), (QStringList{"OnMenuClick 2", "OnMenuClick 1", "OnMenuClick 4", "OnMenuClick 3"}));
}

TEST_F(BackgroundRunsTest, CompletionLoaderRunsOnceAndEndsReady)
{
    REQUIRE_SERVER();
    StartCompletionLoader(); // not connected: nothing
    EXPECT_FALSE(CompletionLoaderRunning());
    ASSERT_TRUE(logon(appLogon(), QStringLiteral("<LOCAL>")));
    ComplementItemList.append({"STALE", "TABLE", "X", "", -1});
    StartCompletionLoader();
    EXPECT_TRUE(CompletionLoaderRunning());
    EXPECT_FALSE(form().FDictionaryReady);
    EXPECT_EQ(form().StatusText(), "スレッド実行中です。");
    EXPECT_TRUE(ComplementItemList.isEmpty());
    form().ShowStatusText("x");
    StartCompletionLoader(); // a second start only shows the status text
    EXPECT_EQ(form().StatusText(), "スレッド実行中です。");
    ASSERT_TRUE(waitUntil([] { return !CompletionLoaderRunning(); }));
    EXPECT_TRUE(form().FDictionaryReady);
    EXPECT_EQ(form().StatusText(), "レディ");
    EXPECT_TRUE(UserNameList.contains(appLogon().user.toUpper()));
    bool stale = false;
    for (const TComplementItem& i : ComplementItemList)
        stale = stale || i.Name == "STALE";
    EXPECT_FALSE(stale);
    EXPECT_FALSE(ComplementItemList.isEmpty());
}
