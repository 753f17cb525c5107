// The data-pump wizards as a user reaches them: the built module loaded from BIN of the
// program folder, the DBA menu's items, the embedded server and the stand-in tools.
// With ZELVAR_SCREENSHOT_DIR set, every page is saved there as a picture.
#include "ScopedEnv.h"
#include "shell/MainFormFixture.h"

#include "shell/ActionHost.h"
#include "shell/BackgroundRuns.h"
#include "shell/HostCallbacks.h"
#include "shell/PlugInHost.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

namespace zelvar::test {
namespace {

// Loads the built module into the shell and works its modal wizards from within the event loop.
// SetUp lays out a program folder in the test's temporary directory, sets the environment for the
// tools and then starts the main process. drive triggers a menu action and, while that call is
// blocked in the dialog, a timer runs the steps. The steps reach widgets by object name through
// the open window, and results are read from the log page, the record file, the event log and the
// messages shown.
class DataPumpLibraryTest : public MainFormFixture {
protected:
    // The tools read their files in the client character set: UTF-8 here, with LF line ends.
    ScopedEnv clientCharset_{"NLS_LANG", "JAPANESE_JAPAN.AL32UTF8"};
    void SetUp() override
    {
        preparePackEnvironment();
        // QFile::copy creates no folders, so BIN has to exist before the module is copied into it,
        // and the module has to be there before the shell is initialised with this program path.
        QDir().mkpath(tmp.file("prog/BIN"));
        QDir().mkpath(tmp.file("tmp"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(ZELVAR_DUMPKIT), tmp.file("prog/BIN/libDumpkit.so")));
        qputenv("ZELVAR_STANDIN_RECORD", QFile::encodeName(tmp.file("record.txt")));
        // Gives temporary files a folder of their own, so that a test can check that none is left
        // behind.
        qputenv("TMPDIR", QFile::encodeName(tmp.file("tmp")));
        // The hooks, the end handler and the event log outlive a single test, so what an earlier
        // one left is cleared before the shell starts.
        shell::mainWindowHooks() = {};
        shell::applicationEnd() = [] {};
        EventLogLines.clear();
        shell::initializeMainUnit(tmp.file("prog/Telo32"), {tmp.file("prog/Telo32")});
        shell::installModuleHosts();
        shell::installBackgroundRuns();
        process = std::make_unique<shell::MainProcess>();
        messages.setAnswer(platform::IDYES);
    }
    void TearDown() override
    {
        // The variables belong to the whole process and point into this test's directory, so they
        // must not reach later tests.
        qunsetenv("ZELVAR_STANDIN_RECORD");
        qunsetenv("TMPDIR");
        MainFormFixture::TearDown();
    }
    QAction* menuItem(const char* name) { return form().findChild<QAction*>(QLatin1String(name)); }
    static QDialog* openWizard()
    {
        // The wizard is recognised by its visible window's object name. The result is null while
        // none is open, and also when the window found is not a QDialog.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName().startsWith(QLatin1String("frmMain")) && w->isVisible())
                return qobject_cast<QDialog*>(w);
        return nullptr;
    }
    template <class T = QWidget> static T* find(const char* name)
    {
        // The window is used without a null check, so a step may call this only once its ready
        // condition has seen the wizard open.
        return openWizard()->findChild<T*>(QLatin1String(name));
    }
    static void click(const char* name) { find<QPushButton>(name)->click(); }
    void shoot(const QString& name)
    {
        const QString shots = qEnvironmentVariable("ZELVAR_SCREENSHOT_DIR");
        if (shots.isEmpty()) return;
        QDir().mkpath(shots);
        openWizard()->grab().save(shots + "/dumpkit-" + name + ".png");
    }
    // Runs the steps one after the other while the module's modal wizard is open.
    struct Step {
        // Polled on the timer's ticks until it answers true; act then runs once.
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
            // The index moves on before act runs, so a step cannot be started twice. At most one
            // step runs per tick.
            if (next < steps.size() && steps[next].ready()) steps[next++].act();
            // After 20 seconds the dialog is closed by force so that trigger can return. If one of
            // two steps had run by then, next is 1 and the final comparison with 2 fails.
            if (limit.elapsed() > 20000)
                if (QDialog* w = openWizard()) w->done(0); // a step never came: end the test
        });
        timer.start(10);
        // This call returns when the modal wizard closes, so the timer must already be running.
        // The locals captured by reference stay alive throughout.
        item->trigger();
        timer.stop();
        EXPECT_EQ(next, steps.size());
    }
};

// The road of a new user: the DBA menu, the data-pump export of the demo schema with
// the stand-in tool in the foreground, as SYSTEM.
TEST_F(DataPumpLibraryTest, ExportOfTheDemoSchemaFromTheDbaMenu)
{
    ASSERT_TRUE(logon(dbaLogon(), QStringLiteral("DPL")));
    ASSERT_TRUE(menuItem("dExportdp")->isEnabled());
    QString log;
    drive(menuItem("dExportdp"),
          {
              {[] { return openWizard() != nullptr; },
               [&] {
                   EXPECT_EQ(openWizard()->windowTitle(), "エクスポート DataPump - SYSTEM");
                   shoot("expdp-1-mode");
                   click("btnNext");
                   find<QListWidget>("lbxAllObject")->findItems("ZELVAR", Qt::MatchExactly).first()->setSelected(true);
                   click("btnAddItem");
                   shoot("expdp-2-objects");
                   click("btnNext");
                   // Ticking the box is what the NOLOGFILE=N and LOGFILE lines in the record below
                   // answer to.
                   find<QCheckBox>("cbxLogFile")->setChecked(true);
                   find<QLineEdit>("InpProgram")->setText(QStringLiteral(ZELVAR_STANDIN_EXPDP));
                   shoot("expdp-3-options");
                   QPointer<QPushButton> next = find<QPushButton>("btnNext");
                   // Posting the click lets this step return first, so the timer can keep polling
                   // during the run; a direct click would hold its callback until the run ended.
                   // The QPointer covers a wizard closed before the click arrives.
                   QTimer::singleShot(0, [next] {
                       if (next) next->click();
                   });
               }},
              {[] {
                   // The open window is tested first because find relies on it. Waiting for both
                   // the enabled button and the closing text keeps the next step from reading a
                   // half-written log.
                   return openWizard() && find<QPushButton>("btnCancel")->isEnabled() &&
                          find<QPlainTextEdit>("LogText")->toPlainText().contains("正常に終了");
               },
               [&] {
                   shoot("expdp-4-log");
                   // The text is copied out now because the log widget is not available once
                   // Cancel has closed the wizard.
                   log = find<QPlainTextEdit>("LogText")->toPlainText();
                   EXPECT_EQ(find<QLabel>("lblTitle")->text(), "エクスポートが、終了しました。");
                   click("btnCancel");
               }},
          });
    EXPECT_TRUE(log.contains("エクスポート: 表 2 を出力しました。")) << log.toStdString();
    const QStringList rec = QString::fromUtf8(readFile(tmp.file("record.txt"))).split('\n');
    ASSERT_GE(rec.size(), 12) << rec.join('\n').toStdString();
    // The count covers the program name alone, so the logon and the options did not travel on the
    // command line. The checks below read entries 4 to 11, hence the minimum of 12 above.
    EXPECT_EQ(rec[0], "argc=1");
    EXPECT_EQ(rec[4], "USERID='SYSTEM/manager@DPL'");
    EXPECT_EQ(rec.mid(5, 7).join('\n'), "SCHEMAS=(\n \"ZELVAR\"\n)\nCONTENT=ALL\n"
                                        "DUMPFILE=DATA_PUMP_DIR:expdat.dmp\nNOLOGFILE=N\n"
                                        "LOGFILE=DATA_PUMP_DIR:export.log");
    // Nothing the run put into the TMPDIR folder may remain, whereas the parameter file in DATA,
    // named after the dump, is kept.
    EXPECT_TRUE(QDir(tmp.file("tmp")).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(QFile::exists(tmp.file("prog/DATA/expdat.PAR")));
    EXPECT_FALSE(EventLogLines.filter(QStringLiteral("エクスポートが完了しました。")).isEmpty());
}

// The import wizard's pages from the DBA menu, and the export's role panel as ZELVAR.
TEST_F(DataPumpLibraryTest, ImportPagesAndTheRolePanel)
{
    ASSERT_TRUE(logon(dbaLogon(), QStringLiteral("DPL")));
    drive(menuItem("dImportdp"),
          {{[] { return openWizard() != nullptr; },
            [&] {
                EXPECT_EQ(openWizard()->windowTitle(), "インポート DataPump - SYSTEM");
                shoot("impdp-1-mode");
                click("btnNext");
                find<QLineEdit>("InpSourceObject")->setText("ZELVAR");
                // The target is typed in rather than picked, so SCOTT need not be in the list.
                find<QComboBox>("CmbTargetObject")->setEditText("SCOTT");
                click("btnAddItem");
                find<QLineEdit>("InpSourceObject")->setText("HR");
                shoot("impdp-2-objects");
                click("btnNext");
                find<QCheckBox>("cbxTableExistsAction")->setChecked(true);
                shoot("impdp-3-options");
                // Cancelling on the options page closes the dialog before any tool is started, so
                // one step is enough for this wizard.
                click("btnCancel");
            }}});
    dmMain->DB->Close();
    ASSERT_TRUE(logon(appLogon(), QStringLiteral("DPL")));
    // Cleared so that the count of 1 below covers just what the export wizard shows to this user.
    messages.shown.clear();
    drive(menuItem("dExportdp"), {{[] { return openWizard() != nullptr; },
                                   [&] {
                                       EXPECT_TRUE(find("pnlFullErr")->isVisible());
                                       shoot("expdp-1-mode-without-role");
                                       click("btnCancel");
                                   }}});
    // The directory list is the administrator's: its refusal was shown as an error.
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.shown.first().text.contains("ORA-")) << messages.shown.first().text.toStdString();
}

} // namespace
} // namespace zelvar::test
