// The built module as the main program loads it: from BIN of the program folder, with
// the host's callbacks, reached from the DBA menu, on the embedded server.
#include "ScopedEnv.h"
#include "shell/MainFormFixture.h"

#include "shell/ActionHost.h"
#include "shell/BackgroundRuns.h"
#include "shell/HostCallbacks.h"
#include "shell/PlugInHost.h"

#include "components/ConsoleRunner.h"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QLibrary>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

namespace zelvar::test {

namespace {

const QString kExp = QStringLiteral(ZELVAR_STANDIN_EXP);

class DumpkitLibraryTest : public MainFormFixture {
protected:
    // The tools read their files in the client character set: UTF-8 here, with LF line ends.
    ScopedEnv clientCharset_{"NLS_LANG", "JAPANESE_JAPAN.AL32UTF8"};
    void SetUp() override
    {
        preparePackEnvironment();
        QDir().mkpath(tmp.file("prog/BIN"));
        QDir().mkpath(tmp.file("tmp"));
        library = tmp.file("prog/BIN/libDumpkit.so");
        ASSERT_TRUE(QFile::copy(QStringLiteral(ZELVAR_DUMPKIT), library));
        qputenv("ZELVAR_STANDIN_RECORD", QFile::encodeName(tmp.file("record.txt")));
        shell::mainWindowHooks() = {};
        shell::applicationEnd() = [] {};
        EventLogLines.clear();
        shell::initializeMainUnit(tmp.file("prog/Telo32"), {tmp.file("prog/Telo32")});
        shell::installModuleHosts();
        shell::installBackgroundRuns();
        process = std::make_unique<shell::MainProcess>();
    }
    void TearDown() override
    {
        QElapsedTimer t;
        t.start();
        while (BackgroundExportRunning() && t.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        qunsetenv("ZELVAR_STANDIN_RECORD");
        MainFormFixture::TearDown();
    }
    template <typename F> F exported(const char* name)
    {
        QLibrary lib(library);
        return reinterpret_cast<F>(lib.resolve(name));
    }
    QAction* menuItem(const char* name) { return form().findChild<QAction*>(QLatin1String(name)); }
    static QDialog* openWizard()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("frmMainExp") && w->isVisible())
                return qobject_cast<QDialog*>(w);
        return nullptr;
    }
    // Runs the steps one after the other while the module's modal wizard is open: each
    // step runs once its condition holds.
    struct Step {
        std::function<bool()> ready;
        std::function<void()> act;
    };
    void drive(QAction* item, const std::vector<Step>& steps)
    {
        size_t next = 0;
        QTimer timer;
        QElapsedTimer limit;
        limit.start();
        QObject::connect(&timer, &QTimer::timeout, [&] {
            if (next < steps.size() && steps[next].ready()) steps[next++].act();
            if (limit.elapsed() > 20000)
                if (QDialog* w = openWizard()) w->done(0); // a step never came: end the test
        });
        timer.start(10);
        item->trigger();
        timer.stop();
        EXPECT_EQ(next, steps.size());
    }
    // Answers the module's own message box (its own copy of the program's boxes).
    static bool answerBox(const QString& containing, const QString& button)
    {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box || !box->isVisible() || !box->text().contains(containing)) continue;
            for (QAbstractButton* b : box->buttons())
                if (b->text().startsWith(button)) {
                    b->click();
                    return true;
                }
        }
        return false;
    }

    QString library;
};

void dummyCallback() {}

TEST_F(DumpkitLibraryTest, LoadsAndEnablesItsExportCommand)
{
    ASSERT_NE(FindActionIndex(2), -1);
    const TActionInfo& info = (*ActionModuleList)[size_t(FindActionIndex(2))];
    EXPECT_EQ(QString::fromUtf16(info.DisplayName), "バックアップ（インポート／エクスポート）");
    for (const char* name : {"dExport", "dInport", "dImportdp", "dExportdp"})
        EXPECT_TRUE(menuItem(name)->isEnabled()) << name;

    // Ids the module keeps no slot for are ignored (the entry returns nothing, as the module
    // interface declares it).
    auto registerCallback = exported<void (*)(int32_t, THostCallback)>("RegisterCallback");
    ASSERT_TRUE(registerCallback);
    for (int32_t id : {21, 97, 98, 500})
        registerCallback(id, &dummyCallback);
    // Commands 0 and 5 show nothing (a wizard would hold the call in its modal loop).
    auto onMenuClick = exported<TModuleMenuClick>("OnMenuClick");
    QTimer guard;
    QObject::connect(&guard, &QTimer::timeout, [] {
        if (QDialog* w = openWizard()) w->done(0);
    });
    guard.start(10);
    for (int32_t command : {0, 5})
        onMenuClick(command);
    guard.stop();
    EXPECT_TRUE(messages.shown.isEmpty());
    // No announcement reaches a wizard that is not open.
    exported<TModuleNotify>("DisplayMessage_Export")();
    exported<TModuleNotify>("DisplayMessage_Import")();
    EXPECT_TRUE(EventLogLines.filter(QStringLiteral("エクスポート開始")).isEmpty());
}

TEST_F(DumpkitLibraryTest, AnnouncementsAndTheLogonReadAfresh)
{
    ASSERT_TRUE(logon(appLogon(), QStringLiteral("DKL")));
    auto announce = exported<TModuleNotify>("DisplayMessage_Export");
    QString caption;
    // Without the background box: the start line, and the wizard stays open.
    drive(menuItem("dExport"), {
                                   {[] { return openWizard() != nullptr; },
                                    [&] {
                                        caption = openWizard()->windowTitle();
                                        announce();
                                    }},
                                   {[] { return openWizard() != nullptr; },
                                    [] { openWizard()->findChild<QPushButton*>("btnCancel")->click(); }},
                               });
    EXPECT_EQ(caption, "エクスポート - ZELVAR");
    EXPECT_EQ(EventLogLines.filter(QStringLiteral("エクスポート開始しました。 (ユーザー・モード)")).size(),
              1);
    EXPECT_TRUE(messages.shown.isEmpty());

    // With it: the note with the tool word twice, and the wizard closes. The logon is
    // read afresh for the new wizard.
    CurrentUser = QStringLiteral("OTHER");
    drive(menuItem("dExport"), {{[] { return openWizard() != nullptr; },
                                 [&] {
                                     caption = openWizard()->windowTitle();
                                     openWizard()->findChild<QCheckBox*>("cbxBackground")->setChecked(true);
                                     announce();
                                 }}});
    EXPECT_EQ(caption, "エクスポート - OTHER");
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown.first().text,
              "エクスポートを開始しました。\r\nエクスポートの終了は、［セッション情報］"
              "画面で確認することができます。");
    EXPECT_EQ(EventLogLines.filter(QStringLiteral("エクスポート開始しました。")).size(), 2);
}

TEST_F(DumpkitLibraryTest, BackgroundRunThroughTheHost)
{
    ASSERT_TRUE(logon(appLogon(), QStringLiteral("DKL")));
    qputenv("TMPDIR", QFile::encodeName(tmp.file("tmp")));
    const QString dump = tmp.file("out/ZELVAR.DMP");
    QDir().mkpath(tmp.file("out"));
    auto find = [](const char* name) { return openWizard()->findChild<QWidget*>(QLatin1String(name)); };
    drive(
        menuItem("dExport"),
        {
            {[] { return openWizard() != nullptr; },
             [&] {
                 static_cast<QPushButton*>(find("btnNext"))->click();
                 auto* all = static_cast<QListWidget*>(find("lbxAllObject"));
                 all->findItems("ZELVAR", Qt::MatchExactly).first()->setSelected(true);
                 static_cast<QPushButton*>(find("btnAddItem"))->click();
                 static_cast<QPushButton*>(find("btnNext"))->click();
                 static_cast<QLineEdit*>(find("InpDmpFile"))->setText(dump);
                 static_cast<QLineEdit*>(find("InpProgram"))->setText(kExp);
                 static_cast<QCheckBox*>(find("cbxBackground"))->setChecked(true);
                 static_cast<QCheckBox*>(find("cbxParDelete"))->setChecked(false);
                 // The run question is the module's own modal box: it is opened outside
                 // this step, and the next step answers it.
                 QPointer<QPushButton> next = static_cast<QPushButton*>(find("btnNext"));
                 QTimer::singleShot(0, [next] {
                     if (next) next->click();
                 });
             }},
            {[] { return answerBox(QStringLiteral("実行してもいいですか"), QStringLiteral("はい")); }, [] {}},
        });
    QElapsedTimer t;
    t.start();
    while (BackgroundExportRunning() && t.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    qunsetenv("TMPDIR");

    // The host split the command line as the module wrote it: one argument, no shell.
    const QStringList rec = QString::fromUtf8(readFile(tmp.file("record.txt"))).split('\n');
    ASSERT_GE(rec.size(), 5) << rec.join('\n').toStdString();
    EXPECT_EQ(rec[0], "argc=1");
    EXPECT_TRUE(rec[1].startsWith("argv=PARFILE=" + tmp.file("tmp/dumpkit-"))) << rec[1].toStdString();
    EXPECT_EQ(rec[2], "mode=600");
    EXPECT_EQ(rec[4], "USERID='ZELVAR/zelvar@DKL'");
    // The host deleted the run's parameter file; the log file is kept.
    EXPECT_TRUE(QDir(tmp.file("tmp")).entryList(QDir::Files).isEmpty());
    EXPECT_FALSE(QFile::exists(tmp.file("out/ZELVAR.PAR")));
    EXPECT_TRUE(QFile::exists(tmp.file("out/ZELVAR.LOG")));
    QStringList texts;
    for (const auto& m : messages.shown)
        texts << m.text;
    EXPECT_TRUE(texts.contains(QStringLiteral("エクスポートが完了しました！")))
        << texts.join('\n').toStdString();
    for (const QString& line : EventLogLines + texts)
        EXPECT_FALSE(line.contains("zelvar@")) << line.toStdString();
}

// A user's road: DBA menu, export, the user mode, the stand-in tool in the foreground.
// With ZELVAR_SCREENSHOT_DIR set, every page is saved there as a picture.
TEST_F(DumpkitLibraryTest, ForegroundRunFromTheDbaMenu)
{
    ASSERT_TRUE(logon(appLogon(), QStringLiteral("DKL")));
    qputenv("TMPDIR", QFile::encodeName(tmp.file("tmp")));
    const QString dump = tmp.file("out/ZELVAR.DMP");
    QDir().mkpath(tmp.file("out"));
    const QString shots = qEnvironmentVariable("ZELVAR_SCREENSHOT_DIR");
    auto shoot = [&](const QString& name) {
        if (shots.isEmpty()) return;
        QDir().mkpath(shots);
        openWizard()->grab().save(shots + "/dumpkit-export-" + name + ".png");
    };
    auto find = [](const char* name) { return openWizard()->findChild<QWidget*>(QLatin1String(name)); };
    auto button = [&](const char* name) { return static_cast<QPushButton*>(find(name)); };
    QString log;
    drive(
        menuItem("dExport"),
        {
            {[] { return openWizard() != nullptr; },
             [&] {
                 shoot("1-mode");
                 button("btnNext")->click();
                 auto* all = static_cast<QListWidget*>(find("lbxAllObject"));
                 all->findItems("ZELVAR", Qt::MatchExactly).first()->setSelected(true);
                 button("btnAddItem")->click();
                 shoot("2-objects");
                 button("btnNext")->click();
                 static_cast<QLineEdit*>(find("InpDmpFile"))->setText(dump);
                 static_cast<QLineEdit*>(find("InpProgram"))->setText(kExp);
                 shoot("3-options");
                 QPointer<QPushButton> next = button("btnNext");
                 QTimer::singleShot(0, [next] {
                     if (next) next->click();
                 });
             }},
            {[] { return answerBox(QStringLiteral("実行してもいいですか"), QStringLiteral("はい")); }, [] {}},
            {[&] {
                 return openWizard() && button("btnCancel")->isEnabled() &&
                        static_cast<QPlainTextEdit*>(find("LogText"))->toPlainText().contains("正常に終了");
             },
             [&] {
                 shoot("4-log");
                 log = static_cast<QPlainTextEdit*>(find("LogText"))->toPlainText();
                 EXPECT_EQ(static_cast<QLabel*>(find("lblTitle"))->text(), "エクスポートが、終了しました。");
                 button("btnCancel")->click();
             }},
        });
    qunsetenv("TMPDIR");
    EXPECT_TRUE(log.contains("エクスポート: 表 2 を出力しました。")) << log.toStdString();
    EXPECT_TRUE(QDir(tmp.file("tmp")).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(QFile::exists(tmp.file("out/ZELVAR.PAR")));
    EXPECT_FALSE(readFile(tmp.file("out/ZELVAR.PAR")).contains("USERID"));
    EXPECT_FALSE(EventLogLines.filter(QStringLiteral("エクスポートが完了しました。")).isEmpty());
}

} // namespace
} // namespace zelvar::test
