// A user's road through the built module: DBA menu, import, pick a dump, choose its
// users in the dump list window, run the stand-in import tool in the foreground. With
// ZELVAR_SCREENSHOT_DIR set, the wizard's pages and the dump list are saved there.
#include "ScopedEnv.h"
#include "shell/MainFormFixture.h"

#include "shell/ActionHost.h"
#include "shell/BackgroundRuns.h"
#include "shell/HostCallbacks.h"
#include "shell/PlugInHost.h"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QtTest/QTest>

namespace zelvar::test {
namespace {

// Plays one complete import in a single blocking call. The fixture lays out a program directory
// with the module library in it and installs the shell's hosts, then the test triggers the menu
// action, which returns only when the wizard has closed. Meanwhile a polling timer carries out a
// list of steps, finding windows and widgets by object name. The steps copy what the windows show
// into local variables, and the checks run after the windows are gone, together with the record
// written by the tool and the files left on disk.
const QString kImp = QStringLiteral(ZELVAR_STANDIN_IMP);

class ImportRoadTest : public MainFormFixture {
protected:
    // The tools read their files in the client character set: UTF-8 here, with LF line ends.
    ScopedEnv clientCharset_{"NLS_LANG", "JAPANESE_JAPAN.AL32UTF8"};
    void SetUp() override
    {
        preparePackEnvironment();
        QDir().mkpath(tmp.file("prog/BIN"));
        QDir().mkpath(tmp.file("tmp"));
        // QFile::copy refuses to overwrite an existing target, so this needs a fresh directory. A
        // failure here leaves SetUp at once and the hosts stay uninstalled.
        ASSERT_TRUE(QFile::copy(QStringLiteral(ZELVAR_DUMPKIT), tmp.file("prog/BIN/libDumpkit.so")));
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
        qunsetenv("ZELVAR_STANDIN_RECORD");
        MainFormFixture::TearDown();
    }
    // Returns null while no visible top-level dialog has that name. The steps use the result
    // unchecked, so their ready condition must have proved the window open.
    static QDialog* visible(const char* name)
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String(name) && w->isVisible()) return qobject_cast<QDialog*>(w);
        return nullptr;
    }
    static bool answerBox(const QString& containing, const QString& button)
    {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box || !box->isVisible() || !box->text().contains(containing)) continue;
            for (QAbstractButton* b : box->buttons())
                if (b->text().startsWith(button)) {
                    // The click ends the box and may destroy it, so neither the box nor its button
                    // list is touched afterwards.
                    b->click();
                    return true;
                }
        }
        return false;
    }
    // ready is polled until it returns true and may itself do the work, as the step answering the
    // confirmation does. act then runs once.
    struct Step {
        std::function<bool()> ready;
        std::function<void()> act;
    };
    // Runs the steps one after the other while the module's modal windows are open.
    void drive(QAction* item, const std::vector<Step>& steps)
    {
        size_t next = 0;
        QTimer timer;
        QElapsedTimer limit;
        limit.start();
        // Each tick starts at most one step, and the captured locals stay valid because the timer
        // dies with this function.
        QObject::connect(&timer, &QTimer::timeout, [&] {
            if (next < steps.size() && steps[next].ready()) steps[next++].act();
            // A stalled step would keep the modal loop running for good. After 20 seconds the dump
            // list and then the wizard are closed so that trigger() can return.
            if (limit.elapsed() > 20000) {
                if (QDialog* v = visible("frmExpView")) v->done(0);
                if (QDialog* w = visible("frmMainImp")) w->done(0);
            }
        });
        // The timer must run before trigger(), which blocks. Its ticks are delivered by the event
        // loops of the modal windows.
        timer.start(10);
        item->trigger();
        timer.stop();
        // Turns a stall into a failure: if the third of five steps never becomes ready, next stays
        // at 2.
        EXPECT_EQ(next, steps.size());
    }
};

TEST_F(ImportRoadTest, DbaMenuImportPickDumpChooseUsersRun)
{
    ASSERT_TRUE(logon(appLogon(), QStringLiteral("DKI")));
    qputenv("TMPDIR", QFile::encodeName(tmp.file("tmp")));
    QDir().mkpath(tmp.file("data"));
    const QString dump = tmp.file("data/EXPDAT.DMP");
    // SYSTEM stands in both the D line and a CONNECT line, yet the user list is expected to show
    // it once.
    ASSERT_TRUE(writeFile(dump, QByteArray("\x03\x03iEXPORT:V10.02.01\nDSYSTEM\nRENTIRE\n"
                                           "CONNECT SYSTEM\nCREATE TABLE \"DEF$_AQCALL\" (\"N\" NUMBER)\n"
                                           "CONNECT ZELVAR\nCREATE TABLE \"DEPT\" (\"N\" NUMBER)\n"
                                           "CREATE TABLE \"EMP\" (\"N\" NUMBER)\n")));
    const QString shots = qEnvironmentVariable("ZELVAR_SCREENSHOT_DIR");
    auto shoot = [&](QWidget* w, const QString& name) {
        if (shots.isEmpty()) return;
        QDir().mkpath(shots);
        w->grab().save(shots + "/dumpkit-import-" + name + ".png");
    };
    // The wizard must be open and the name must exist, for neither is checked and callers cast the
    // result to the type they expect.
    auto find = [](const char* name) {
        return visible("frmMainImp")->findChild<QWidget*>(QLatin1String(name));
    };
    auto button = [&](const char* name) { return static_cast<QPushButton*>(find(name)); };
    QAction* item = form().findChild<QAction*>(QStringLiteral("dInport"));
    ASSERT_TRUE(item && item->isEnabled());
    QString header, log;
    QStringList listed;
    drive(
        item,
        {
            {[] { return visible("frmMainImp") != nullptr; },
             [&] {
                 shoot(visible("frmMainImp"), "1-mode");
                 button("btnNext")->click();
                 auto* file = static_cast<QLineEdit*>(find("InpDmpFile"));
                 file->setText(dump);
                 // Enter moves on and the header is shown.
                 file->setFocus();
                 QTest::keyClick(file, Qt::Key_Return);
                 header = static_cast<QLabel*>(find("lblMode"))->text();
                 // The click opens a modal window, so it is posted: the step returns first and the
                 // timer can tick again for the next one. QPointer covers a button destroyed
                 // before then.
                 QPointer<QPushButton> view = button("btnDumpView");
                 QTimer::singleShot(0, [view] {
                     if (view) view->click();
                 });
             }},
            {[] { return visible("frmExpView") != nullptr; },
             [&] {
                 QDialog* view = visible("frmExpView");
                 auto* list = view->findChild<QListWidget*>("lbxObjects");
                 // The window scans when it is activated, which may not have happened yet. Refresh
                 // fills the list before its click returns.
                 if (list->count() == 0) view->findChild<QToolButton*>("btnRefresh")->click();
                 for (int i = 0; i < list->count(); ++i)
                     listed << list->item(i)->text();
                 list->item(0)->setSelected(true);
                 list->item(1)->setSelected(true);
                 shoot(view, "dumplist");
                 view->findChild<QToolButton*>("btnSelect")->click();
             }},
            {[] { return visible("frmExpView") == nullptr; },
             [&] {
                 shoot(visible("frmMainImp"), "2-objects");
                 button("btnNext")->click();
                 // Set on the options page, since a new wizard names the client home's own tool.
                 static_cast<QLineEdit*>(find("InpProgram"))->setText(kImp);
                 shoot(visible("frmMainImp"), "3-options");
                 QPointer<QPushButton> next = button("btnNext");
                 QTimer::singleShot(0, [next] {
                     if (next) next->click();
                 });
             }},
            {[] { return answerBox(QStringLiteral("実行してもいいですか"), QStringLiteral("はい")); }, [] {}},
            {[&] {
                 // The window is checked first because button() relies on it. Cancel must be
                 // enabled too, as click() does nothing on a disabled button.
                 return visible("frmMainImp") && button("btnCancel")->isEnabled() &&
                        static_cast<QPlainTextEdit*>(find("LogText"))->toPlainText().contains("正常に終了");
             },
             [&] {
                 shoot(visible("frmMainImp"), "4-log");
                 log = static_cast<QPlainTextEdit*>(find("LogText"))->toPlainText();
                 button("btnCancel")->click();
             }},
        });
    qunsetenv("TMPDIR");
    EXPECT_EQ(header, "FULL");
    EXPECT_EQ(listed, QStringList({"SYSTEM", "ZELVAR"}));
    EXPECT_TRUE(log.contains("インポートは正常に終了しました。")) << log.toStdString();
    // The tool read the chosen users from its owner-only file, which is gone.
    const QString record = QString::fromUtf8(readFile(tmp.file("record.txt")));
    EXPECT_TRUE(record.contains("mode=600"));
    EXPECT_TRUE(record.contains("FROMUSER=(\n\"SYSTEM\",\n\"ZELVAR\"\n)\n")) << record.toStdString();
    // The first two record lines hold the argument count and the arguments, so this shows that the
    // logon was not passed on the command line.
    EXPECT_FALSE(record.section('\n', 0, 1).contains("zelvar@"));
    EXPECT_TRUE(QDir(tmp.file("tmp")).entryList(QDir::Files).isEmpty());
    EXPECT_FALSE(readFile(tmp.file("data/EXPDAT.PAR")).contains("USERID"));
    EXPECT_FALSE(EventLogLines.filter(QStringLiteral("インポートが完了しました。")).isEmpty());
}

} // namespace
} // namespace zelvar::test
