// Logging on from the main window against the embedded server: the logon dialog
// (typed and from the saved list), the command line and the stored auto-logon with
// its fall-back, the connection state, commit and rollback, disconnecting with the
// children closed and the open transaction settled.
#include "oci/OCIBreakDialog.h"
#include "oci/PackFixture.h"
#include "shell/DBConnect.h"
#include "shell/Main.h"
#include "shell/MainConnection.h"
#include "shell/MainHooks.h"
#include "shell/Splash.h"
#include "shell/Startup.h"

#include "components/DBVGrid.h"
#include "core/DataModule.h"
#include "core/EventLog.h"
#include "core/FileUtils.h"
#include "core/Settings.h"
#include "core/SettingsConnections.h"
#include "platform/DataProtection.h"

#include "MessageRecorder.h"
#include "TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest/QTest>
#include <functional>

using namespace zelvar::test;
using zelvar::platform::MessageRequest;

namespace {

// The watchers of the running test; those left over go with the test.
QObject*& watchers()
{
    static QObject* parent = nullptr;
    return parent;
}

// Runs fn on the logon dialog once it is shown (from inside its modal loop).
void whenLogonDialogShows(std::function<void(TfrmDBConnect&)> fn)
{
    auto* timer = new QTimer(watchers());
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, fn] {
        if (!frmDBConnect || !frmDBConnect->isVisible()) return;
        timer->stop();
        timer->deleteLater();
        fn(*frmDBConnect);
    });
    timer->start();
}

void typeLogon(TfrmDBConnect& d, const QString& user, const QString& password)
{
    d.lvConnect->setCurrentItem(d.lvConnect->topLevelItem(0));
    d.cmbUserName->setEditText(user);
    d.InpPassWord->setText(password);
    d.cbSavePass->setChecked(true);
}

class ConnectFlowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_SERVER();
        watchers() = &watcherParent;
        zelvar::shell::mainWindowHooks() = {};
        zelvar::shell::mainWindowHooks().startupLogon = [](TfrmMain& f) { zelvar::shell::startupLogon(f); };
        zelvar::shell::applicationEnd() = [] {};
        zelvar::platform::DataProtection::setKeyFilePath(tmp.file("config/telo.key"));
        QDir().mkpath(tmp.file("prog"));
        EventLogLines.clear();
        ClearLogonItems();
        OptLogOffType = 0;
    }
    void TearDown() override
    {
        process.reset();
        qDeleteAll(watcherParent.children());
        watchers() = nullptr;
        zelvar::shell::closeSplash();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        zelvar::shell::mainWindowHooks() = {};
        zelvar::shell::applicationEnd() = [] { QCoreApplication::quit(); };
        zelvar::platform::DataProtection::setKeyFilePath(QString());
    }

    QString file(const QString& name) const { return tmp.file("prog/" + name); }

    void start(const QStringList& args = {}, const QByteArray& config = {})
    {
        if (!config.isEmpty()) ASSERT_TRUE(writeFile(file("TELO.CFG"), config));
        zelvar::shell::initializeMainUnit(file("Telo32"), QStringList{file("Telo32")} + args);
        process = std::make_unique<zelvar::shell::MainProcess>();
    }
    // The first activation: the start-up logon runs from the event loop.
    void activate()
    {
        form().FormActivate();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    TfrmMain& form() { return process->mainForm(); }
    bool connected() const { return dmMain && dmMain->DB->Connected(); }
    QStringList messageTexts() const
    {
        QStringList texts;
        for (const MessageRequest& r : messages.shown)
            texts << r.text;
        return texts;
    }

    QObject watcherParent;
    TempFolder tmp;
    MessageRecorder messages;
    std::unique_ptr<zelvar::shell::MainProcess> process;
};

} // namespace

TEST_F(ConnectFlowTest, TypedLogonConnectsShowsTheStateAndIsSaved)
{
    start();
    EXPECT_EQ(form().lblConnect->text(), QStringLiteral("切断"));
    EXPECT_FALSE(form().miDBA->menuAction()->isVisible());
    whenLogonDialogShows([](TfrmDBConnect& d) {
        typeLogon(d, "system", dbaLogon().password);
        d.InpDBComments->setText(QStringLiteral("管理者"));
        d.btnOKClick();
    });
    activate();
    ASSERT_TRUE(connected()) << messageTexts().join("\n").toStdString();
    EXPECT_EQ(dmMain->DB->DatabaseName(), QStringLiteral("DB1"));
    EXPECT_EQ(form().lblConnect->text(), QStringLiteral("接続"));
    EXPECT_EQ(form().windowTitle(), MainWindowTitle() + QStringLiteral(" - SYSTEM@"));
    // The desktop look applied again (OK in the options dialog) keeps the logon.
    form().ApplyDesktopLook();
    EXPECT_EQ(form().windowTitle(), MainWindowTitle() + QStringLiteral(" - SYSTEM@"));
    EXPECT_EQ(form().Status->toolTip(), QStringLiteral("SYSTEM@"));
    EXPECT_TRUE(form().miDBA->menuAction()->isVisible()) << "SYSTEM is a DBA";
    EXPECT_TRUE(form().miTransaction->menuAction()->isVisible());
    EXPECT_TRUE(form().dInport->isVisible());
    EXPECT_EQ(StartupLogonSource, 0);
    // The File menu offers only the disconnect entries.
    form().miFileClick();
    EXPECT_FALSE(form().fConnect->isVisible());
    EXPECT_TRUE(form().fDisConnect->isVisible());
    EXPECT_TRUE(form().fDisAndConect->isVisible());
    // The logon is in the saved list, stamped, its password protected in the file.
    LoadLogonItems(ConfigFileName);
    ASSERT_EQ(LogonList.size(), 1);
    EXPECT_EQ(LogonList[0]->user, QStringLiteral("SYSTEM"));
    EXPECT_EQ(LogonList[0]->password, dbaLogon().password);
    EXPECT_EQ(LogonList[0]->comment, QStringLiteral("管理者"));
    EXPECT_EQ(LogonList[0]->useCount, 1);
    EXPECT_FALSE(LogonList[0]->lastLogon.isEmpty());
    EXPECT_FALSE(readFile(ConfigFileName).contains(dbaLogon().password.toUtf8()));

    // Disconnect, then the saved entry logs on again under a new session name.
    form().fDisConnectClick();
    EXPECT_FALSE(connected());
    EXPECT_EQ(form().lblConnect->text(), QStringLiteral("切断"));
    EXPECT_EQ(form().windowTitle(), MainWindowTitle());
    form().ApplyDesktopLook();
    EXPECT_EQ(form().windowTitle(), MainWindowTitle());
    EXPECT_FALSE(form().miDBA->menuAction()->isVisible());
    whenLogonDialogShows([](TfrmDBConnect& d) {
        EXPECT_EQ(d.lvConnect->indexOfTopLevelItem(d.lvConnect->currentItem()), 1) << "the last logon";
        EXPECT_EQ(d.InpPassWord->text(), dbaLogon().password);
        d.btnOKClick();
    });
    form().fConnectClick();
    ASSERT_TRUE(connected());
    EXPECT_EQ(dmMain->DB->DatabaseName(), QStringLiteral("DB12"));
    EXPECT_EQ(dmMain->ObjQuery->DatabaseName(), QStringLiteral("DB12"));
}

TEST_F(ConnectFlowTest, WrongPasswordShowsTheServerMessageAndTheDialogComesBack)
{
    start();
    bool cameBack = false;
    whenLogonDialogShows([&](TfrmDBConnect& d) {
        typeLogon(d, "SYSTEM", "wrong");
        d.InpDBComments->setText("typed");
        d.btnOKClick();
        whenLogonDialogShows([&](TfrmDBConnect& again) {
            cameBack = true;
            EXPECT_EQ(again.cmbUserName->currentText(), QStringLiteral("SYSTEM"));
            EXPECT_EQ(again.InpPassWord->text(), QStringLiteral("wrong"));
            EXPECT_EQ(again.InpDBComments->text(), QStringLiteral("typed"));
            again.reject();
        });
    });
    activate();
    EXPECT_TRUE(cameBack);
    EXPECT_FALSE(connected());
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].caption, QStringLiteral("エラー"));
    EXPECT_TRUE(messages.shown[0].text.startsWith(
        QStringLiteral("データベースの接続に失敗しました。\r\n\r\nORA-01017")))
        << messages.shown[0].text.toStdString();
    EXPECT_EQ(form().StatusText(), QStringLiteral("データベースの接続に失敗しました。"));
    // The failed logon was not added to the saved list.
    LoadLogonItems(ConfigFileName);
    EXPECT_TRUE(LogonList.isEmpty());
}

// After a disconnect, with a window's session error event installed (an SQL editor
// shows every session error in a box), a wrong password still gives one box, and the
// status shows the disconnected state already while the box is up.
TEST_F(ConnectFlowTest, WrongPasswordAfterADisconnectShowsOneBoxAndTheDisconnectedState)
{
    start({"SYSTEM/" + dbaLogon().password + "@[Normal],0"});
    activate();
    ASSERT_TRUE(connected());
    dmMain->DB->OnError = [](TOCIDatabase* sender, const EDatabaseError& error) {
        if (dmMain) dmMain->DBError(sender, error);
        ShowMsg(error.Message(), 1);
    };
    form().fDisConnectClick();
    ASSERT_FALSE(connected());

    QStringList statusAtBox;
    zelvar::platform::MessageHandler previous =
        zelvar::platform::setMessageHandler([&](const MessageRequest& r) {
            messages.shown << r;
            statusAtBox << form().lblConnect->text() + "|" + form().StatusText();
            return int(zelvar::platform::IDOK);
        });
    whenLogonDialogShows([&](TfrmDBConnect& d) {
        typeLogon(d, "SYSTEM", "wrong");
        d.btnOKClick();
        whenLogonDialogShows([&](TfrmDBConnect& again) { again.reject(); });
    });
    messages.shown.clear();
    form().fConnectClick();
    zelvar::platform::setMessageHandler(previous);
    EXPECT_FALSE(connected());
    ASSERT_EQ(messages.shown.size(), 1) << messageTexts().join("\n---\n").toStdString();
    EXPECT_TRUE(messages.shown[0].text.contains("ORA-01017"));
    EXPECT_EQ(statusAtBox, QStringList{QStringLiteral("切断|データベースの接続に失敗しました。")});
    EXPECT_EQ(form().lblConnect->text(), QStringLiteral("切断"));
    EXPECT_NE(form().StatusText(), QStringLiteral("データベースに接続中です。"));
}

TEST_F(ConnectFlowTest, CommandLineLogonConnectsWithoutTheDialog)
{
    start({"ZELVAR/zelvar@[Normal],1"});
    EXPECT_EQ(StartupLogonSource, 1);
    activate();
    ASSERT_TRUE(connected()) << messageTexts().join("\n").toStdString();
    EXPECT_EQ(dmMain->DB->UserName, QStringLiteral("ZELVAR"));
    EXPECT_FALSE(form().miDBA->menuAction()->isVisible()) << "ZELVAR is no DBA";
    // A read-only logon: the other picture, and no import, export or script runner.
    EXPECT_TRUE(ReadOnlyLogon);
    form().UpdateDbaMenuItems();
    EXPECT_FALSE(form().dInport->isVisible());
    EXPECT_FALSE(form().dExportdp->isVisible());
    EXPECT_EQ(form().lblConnect->text(), QStringLiteral("接続"));
}

TEST_F(ConnectFlowTest, StoredAutoLogonFallsBackToTheDialog)
{
    const QByteArray config =
        "[Starting]\r\nLoadDatabase=1\r\nLoadUserName=" + ScrambleText("SYSTEM").toUtf8() +
        "\r\nLoadPassword=" + ScrambleText("bad").toUtf8() + "\r\n";
    start({}, config);
    EXPECT_EQ(StartupLogonSource, 2);
    bool dialogShown = false;
    whenLogonDialogShows([&](TfrmDBConnect& d) {
        dialogShown = true;
        typeLogon(d, dbaLogon().user, dbaLogon().password);
        d.btnOKClick();
    });
    activate();
    EXPECT_TRUE(dialogShown);
    EXPECT_TRUE(connected());
    ASSERT_GE(messages.shown.size(), 1);
    EXPECT_TRUE(messages.shown[0].text.contains(QStringLiteral("ORA-01017")));

    // A good stored logon connects straight away.
    process.reset();
    const QByteArray good =
        "[Starting]\r\nLoadDatabase=1\r\nLoadUserName=" + ScrambleText("SYSTEM").toUtf8() +
        "\r\nLoadPassword=" + ScrambleText(dbaLogon().password).toUtf8() + "\r\n";
    start({}, good);
    whenLogonDialogShows([](TfrmDBConnect& d) {
        ADD_FAILURE() << "no dialog expected";
        d.reject();
    });
    activate();
    EXPECT_TRUE(connected());
}

TEST_F(ConnectFlowTest, TestButtonNeitherKeepsTheSessionNorTellsTheShell)
{
    start();
    whenLogonDialogShows([&](TfrmDBConnect& d) {
        typeLogon(d, dbaLogon().user, dbaLogon().password);
        d.btnTestClick();
        EXPECT_FALSE(connected());
        EXPECT_FALSE(form().miDBA->menuAction()->isVisible());
        EXPECT_TRUE(d.isVisible());
        d.reject();
    });
    activate();
    EXPECT_FALSE(connected());
    EXPECT_EQ(messageTexts(), QStringList{QStringLiteral("接続に成功しました！")});
}

TEST_F(ConnectFlowTest, DisconnectClosesTheChildrenAndSettlesTheTransaction)
{
    {
        auto admin = openSession("CONNECT_SETUP");
        execQuietly(admin.get(), "DROP TABLE SYSTEM.CONNECT_TX");
        exec(admin.get(), "CREATE TABLE SYSTEM.CONNECT_TX (N NUMBER)");
    }
    auto rows = [] {
        auto check = openSession("CONNECT_CHECK");
        auto q = queryOn(check.get(), "SELECT COUNT(*) FROM SYSTEM.CONNECT_TX");
        q->Open();
        return q->Fields(0)->AsInteger();
    };
    start({"SYSTEM/" + dbaLogon().password + "@[Normal],0"});
    activate();
    ASSERT_TRUE(connected());

    struct Case {
        int logOffType;
        int answer;
        bool stays;
        int rowsAfter;
    } cases[] = {
        {2, zelvar::platform::IDCANCEL, true, 0}, // Cancel keeps the session and the children
        {2, zelvar::platform::IDNO, false, 0},    // No rolls back
        {2, zelvar::platform::IDYES, false, 1},   // Yes commits
        {1, zelvar::platform::IDOK, false, 1},    // roll back without asking
        {0, zelvar::platform::IDOK, false, 2},    // commit without asking
    };
    for (const Case& c : cases) {
        if (!connected()) {
            ASSERT_TRUE(ConnectDatabase());
            form().ShowConnectionState();
        }
        OptLogOffType = c.logOffType;
        auto* child = form().ClientArea->addSubWindow(new QWidget);
        child->setAttribute(Qt::WA_DeleteOnClose);
        child->show();
        dmMain->DB->ExecSQL("INSERT INTO SYSTEM.CONNECT_TX VALUES (1)");
        ASSERT_TRUE(dmMain->DB->InTransaction());
        messages.shown.clear();
        messages.setAnswer(c.answer);
        form().fDisConnectClick();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(messages.shown.size(), c.logOffType == 2 ? 1 : 0) << c.logOffType;
        if (c.logOffType == 2 && !messages.shown.isEmpty()) {
            EXPECT_EQ(messages.shown[0].text,
                      QStringLiteral("トランザクションの実行中です！\r\nデータを保存しますか？"));
            EXPECT_EQ(messages.shown[0].caption, QStringLiteral("確認"));
        }
        EXPECT_EQ(connected(), c.stays) << c.logOffType << " " << c.answer;
        EXPECT_TRUE(form().ClientArea->subWindowList().isEmpty()) << "the children are closed first";
        if (c.stays) dmMain->DB->Rollback();
        EXPECT_EQ(rows(), c.rowsAfter) << c.logOffType << " " << c.answer;
    }
}

TEST_F(ConnectFlowTest, CommitAndRollbackWriteTheirEventsOnlyWithATransaction)
{
    start({"SYSTEM/" + dbaLogon().password + "@[Normal],0"});
    activate();
    ASSERT_TRUE(connected());
    {
        auto admin = openSession("CONNECT_SETUP2");
        execQuietly(admin.get(), "DROP TABLE SYSTEM.CONNECT_TY");
        exec(admin.get(), "CREATE TABLE SYSTEM.CONNECT_TY (N NUMBER)");
    }
    EventLogLines.clear();
    form().CommitExecute();
    form().RollbackExecute();
    EXPECT_TRUE(EventLogLines.isEmpty());
    dmMain->DB->ExecSQL("INSERT INTO SYSTEM.CONNECT_TY VALUES (1)");
    form().Commit->trigger();
    ASSERT_EQ(EventLogLines.size(), 1);
    EXPECT_TRUE(EventLogLines[0].contains("COMMIT\t"));
    EXPECT_TRUE(
        EventLogLines[0].contains(QStringLiteral("データベースのトランザクションを COMMIT しました。")));
    dmMain->DB->ExecSQL("INSERT INTO SYSTEM.CONNECT_TY VALUES (2)");
    form().Rollback->trigger();
    ASSERT_EQ(EventLogLines.size(), 2);
    EXPECT_TRUE(
        EventLogLines[0].contains(QStringLiteral("データベースのトランザクションを ROLLBACK しました。")));
    EXPECT_FALSE(dmMain->DB->InTransaction());
}

TEST_F(ConnectFlowTest, ClosingTheMainWindowAsksAboutTheOpenTransaction)
{
    start({"SYSTEM/" + dbaLogon().password + "@[Normal],0"});
    activate();
    ASSERT_TRUE(connected());
    {
        auto admin = openSession("CONNECT_SETUP3");
        execQuietly(admin.get(), "DROP TABLE SYSTEM.CONNECT_TZ");
        exec(admin.get(), "CREATE TABLE SYSTEM.CONNECT_TZ (N NUMBER)");
    }
    OptLogOffType = 2;
    dmMain->DB->ExecSQL("INSERT INTO SYSTEM.CONNECT_TZ VALUES (1)");
    form().show();
    messages.setAnswer(zelvar::platform::IDCANCEL);
    EXPECT_FALSE(form().close());
    EXPECT_TRUE(connected());
    messages.setAnswer(zelvar::platform::IDYES);
    EXPECT_TRUE(form().close());
    EXPECT_FALSE(connected());
    auto check = openSession("CONNECT_CHECK3");
    auto q = queryOn(check.get(), "SELECT COUNT(*) FROM SYSTEM.CONNECT_TZ");
    q->Open();
    EXPECT_EQ(q->Fields(0)->AsInteger(), 1);
}

// Closing the main window (as SIGTERM does) while a statement runs breaks it; once the
// run has given up, the window closes the usual way and the session ends.
TEST_F(ConnectFlowTest, ClosingTheMainWindowDuringAStatementBreaksItAndThenCloses)
{
    start({"SYSTEM/" + dbaLogon().password + "@[Normal],0"});
    activate();
    ASSERT_TRUE(connected());
    form().show();
    int ends = 0;
    zelvar::shell::applicationEnd() = [&] { ++ends; };
    int code = 0;
    bool ended = false;
    QElapsedTimer clock;
    qint64 closeAsked = -1, statementEnded = -1;
    QTimer::singleShot(0, [&] {
        TOCIQuery q;
        q.SetDatabaseName(dmMain->DB->DatabaseName());
        q.SQL.SetText("SELECT COUNT(*) FROM ALL_OBJECTS a, ALL_OBJECTS b, ALL_OBJECTS c, ALL_OBJECTS d");
        zelvar::oci::RunScope run;
        try {
            zelvar::oci::runWithBreakDialog(dmMain->DB, [&] { q.Open(); });
        } catch (const EOCINativeError& e) {
            code = e.ErrorCode();
        }
        statementEnded = clock.elapsed();
        ended = true;
    });
    // The close comes once the statement's break dialog is up and the server shows the
    // statement (which runs until broken) running.
    SessionWatch watch(dmMain->DB);
    QTimer closer;
    closer.setInterval(10);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        bool dialog = false;
        for (QWidget* w : QApplication::topLevelWidgets())
            dialog =
                dialog || (w->isVisible() && w->objectName() == QLatin1String(zelvar::oci::kBreakDialogName));
        if (!dialog || !watch.running()) return;
        closer.stop();
        closeAsked = clock.elapsed();
        EXPECT_FALSE(form().close()) << "the window waits for the run";
    });
    closer.start();
    clock.start();
    while (ends == 0 && clock.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    closer.stop();
    ASSERT_TRUE(ended);
    EXPECT_EQ(code, 1013);
    EXPECT_LT(statementEnded - closeAsked, 5000);
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(form().isVisible());
    EXPECT_FALSE(connected());
    EXPECT_FALSE(zelvar::oci::stopRequested());
}

TEST_F(ConnectFlowTest, ImportedConnectionListReplacesTheSavedOne)
{
    start();
    LogonList.append(std::make_shared<TSortRec>());
    LogonList[0]->user = "OLD";
    const QString items[] = {"SCOTT/tiger@ORCL[SYSDBA]<3,2026.01.02 03:04:05,1>", "A/b@<LOCAL><0,,0>",
                             "C/d@DEV"};
    QByteArray ncx = "[LogonItems]\r\nCount=3\r\n";
    for (int i = 0; i < 3; ++i)
        ncx += "Item" + QByteArray::number(i) + "=" + ScrambleText(items[i]).toUtf8() + "\r\n";
    ASSERT_TRUE(writeFile(tmp.file("list.ncx"), ncx));
    form().ImportConnectionList(tmp.file("list.ncx"));
    EXPECT_EQ(messageTexts(), QStringList{QStringLiteral("接続情報をインポートしました！")});
    LoadLogonItems(ConfigFileName);
    ASSERT_EQ(LogonList.size(), 3);
    EXPECT_EQ(LogonList[0]->user, "SCOTT");
    EXPECT_EQ(LogonList[0]->password, "tiger");
    EXPECT_EQ(LogonList[0]->server, "ORCL");
    EXPECT_EQ(LogonList[0]->mode, "SYSDBA");
    EXPECT_EQ(LogonList[0]->useCount, 3);
    EXPECT_EQ(LogonList[0]->lastLogon, "2026.01.02 03:04:05");
    EXPECT_TRUE(LogonList[0]->readOnly);
    EXPECT_TRUE(LogonList[0]->comment.isEmpty());
    EXPECT_EQ(LogonList[1]->server, "<LOCAL>");
    EXPECT_EQ(LogonList[1]->mode, "Normal");
    EXPECT_FALSE(LogonList[1]->readOnly);
    EXPECT_EQ(LogonList[2]->server, "DEV");
    EXPECT_EQ(LogonList[2]->useCount, 0);
}

TEST_F(ConnectFlowTest, ImportWithoutEntriesChangesNothingAndSaysWhy)
{
    start();
    LogonList.append(std::make_shared<TSortRec>(zelvar::core::parseLogonEntry("KEEP/pw@DB[Normal]<1,,0>;")));
    SaveLogonItems(ConfigFileName);
    ASSERT_TRUE(writeFile(file("TELO.EVT"), "x"));
    const QByteArray saved = readFile(ConfigFileName);
    ASSERT_TRUE(QDir().mkpath(tmp.file("folder.ncx")));
    QByteArray random(4096, '\0');
    for (int i = 0; i < random.size(); ++i)
        random[i] = char((i * 7919 + 13) % 251);
    const struct {
        const char* name;
        QByteArray bytes; // empty name of a folder or a missing file below
    } cases[] = {
        {"empty.ncx", ""},
        {"other.ncx", "[Other]\r\nCount=2\r\nItem0=x\r\n"},
        {"nocount.ncx", "[LogonItems]\r\nItem0=" + ScrambleText("A/b@C").toUtf8() + "\r\n"},
        {"garbage.ncx", "[LogonItems]\r\nCount=3\r\nItem0=\x01\x02\r\nItem1=\r\nItem2=no logon here\r\n"},
        {"random.ncx", random},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(writeFile(tmp.file(c.name), c.bytes));
    }
    QStringList files;
    for (const auto& c : cases)
        files << tmp.file(c.name);
    files << tmp.file("folder.ncx") << tmp.file("missing.ncx");
    for (const QString& f : files) {
        SCOPED_TRACE(f.toStdString());
        messages.shown.clear();
        form().ImportConnectionList(f);
        ASSERT_EQ(messages.shown.size(), 1);
        EXPECT_EQ(messages.shown[0].caption, QStringLiteral("エラー"));
        EXPECT_TRUE(messages.shown[0].text.contains(QStringLiteral("変更していません")))
            << messages.shown[0].text.toStdString();
        EXPECT_EQ(readFile(ConfigFileName), saved);
        ASSERT_EQ(LogonList.size(), 1);
        EXPECT_EQ(LogonList[0]->user, "KEEP");
    }
    EXPECT_EQ(readFile(file("TELO.EVT")), "x");

    // A huge Count reads only the entries that are there.
    ASSERT_TRUE(writeFile(tmp.file("huge.ncx"), "[LogonItems]\r\nCount=2147483647\r\nItem0=" +
                                                    ScrambleText("NEW/pw@DB").toUtf8() + "\r\n"));
    messages.shown.clear();
    form().ImportConnectionList(tmp.file("huge.ncx"));
    EXPECT_EQ(messageTexts(), QStringList{QStringLiteral("接続情報をインポートしました！")});
    LoadLogonItems(ConfigFileName);
    ASSERT_EQ(LogonList.size(), 1);
    EXPECT_EQ(LogonList[0]->user, "NEW");
}

TEST_F(ConnectFlowTest, MainMenuShortcutsWorkFromAFocusedChildWindow)
{
    start();
    whenLogonDialogShows([](TfrmDBConnect& d) {
        typeLogon(d, "system", dbaLogon().password);
        d.btnOKClick();
    });
    activate();
    ASSERT_TRUE(connected());
    form().show();
    form().activateWindow();
    // A child window whose grid has the focus; the File menu was never opened.
    auto* child = new QMdiSubWindow;
    auto* grid = new TVDBGrid(child);
    child->setWidget(grid);
    form().ClientArea->addSubWindow(child);
    child->show();
    grid->setFocus();
    QCoreApplication::processEvents();
    ASSERT_TRUE(grid->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == grid);

    // Every shortcut of the main menu reaches one item only, anywhere in the window.
    QMap<QString, QStringList> owners;
    for (QAction* a : form().findChildren<QAction*>())
        if (!a->shortcut().isEmpty() && a->shortcutContext() != Qt::WidgetShortcut &&
            a->shortcutContext() != Qt::WidgetWithChildrenShortcut)
            owners[a->shortcut().toString()] << a->objectName();
    for (auto it = owners.cbegin(); it != owners.cend(); ++it)
        EXPECT_EQ(it.value().size(), 1)
            << it.key().toStdString() << ": " << it.value().join(u',').toStdString();
    for (const char* name : {"fDisConnect", "fDisAndConect"}) {
        auto* a = form().findChild<QAction*>(QLatin1String(name));
        ASSERT_NE(a, nullptr) << name;
        EXPECT_TRUE(a->isVisible()) << name;
    }

    // Ctrl+Shift+U from the grid: disconnect, then the logon dialog.
    bool asked = false;
    whenLogonDialogShows([&](TfrmDBConnect& d) {
        asked = true;
        d.reject();
    });
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_U, Qt::ControlModifier | Qt::ShiftModifier);
    QCoreApplication::processEvents();
    EXPECT_TRUE(asked);
    EXPECT_FALSE(connected());
    EXPECT_FALSE(form().fDisAndConect->isVisible());
    EXPECT_TRUE(form().fConnect->isVisible());
}
