// The connection members of TfrmMain and the logon flow.
#include "MainConnection.h"
#include "ActionHost.h"

#include "DBConnect.h"
#include "Main.h"
#include "MainHooks.h"
#include "WindowOpeners.h"

#include "core/DataModule.h"
#include "core/EventLog.h"
#include "core/FileUtils.h"
#include "core/Settings.h"
#include "core/SettingsConnections.h"
#include "core/SettingsHistory.h"
#include "core/SettingsValues.h"
#include "core/StrUtils.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QStatusBar>

#include "shell/StatusPanel.h"

namespace zelvar::shell {
namespace {

// The connection pictures of the status bar: connected, disconnected, read-only.
QPixmap statusImage(int index)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor colour = index == 125   ? QColor(0x2e, 0x9d, 0x3a)
                          : index == 230 ? QColor(0xe0, 0x8a, 0x00)
                                         : QColor(0x90, 0x90, 0x90);
    p.setPen(colour.darker(140));
    p.setBrush(colour);
    p.drawEllipse(2, 2, 12, 12);
    if (index == 230) { // read-only: a bar across
        p.setPen(QPen(Qt::white, 2));
        p.drawLine(5, 8, 11, 8);
    }
    return pixmap;
}

bool sessionConnected()
{
    return dmMain && dmMain->DB->Connected();
}

// The installed start-up logon (the program's own, unless a test replaced it).
const bool startupLogonInstalled = [] {
    mainWindowHooks().startupLogon = [](TfrmMain& form) { startupLogon(form); };
    return true;
}();

// After a successful connect: the object browser, or, until it exists, the state.
void afterConnect()
{
    if (objectBrowserCreator()) objectBrowserCreator()();
    if (frmMain) frmMain->ShowConnectionState();
}

} // namespace

std::function<void()>& objectBrowserCreator()
{
    static std::function<void()> creator;
    return creator;
}

bool connectDatabase()
{
    if (frmMain) {
        frmMain->StatusBar->repaint();
        frmMain->ShowStatusText(QStringLiteral("データベースに接続中です。"));
    }
    const bool ok = ConnectDatabase();
    if (frmMain)
        frmMain->ShowStatusText(ok ? QString() : QStringLiteral("データベースの接続に失敗しました。"));
    return ok;
}

void startupLogon(TfrmMain&)
{
    if (StartupLogonSource == 0) {
        if (!sessionConnected()) ShowLogonDialog();
        return;
    }
    if (connectDatabase())
        afterConnect();
    else
        ShowLogonDialog();
}

bool closeSession()
{
    if (!sessionConnected()) return true;
    TOCIDatabase* db = dmMain->DB;
    int type = OptLogOffType;
    while (db->InTransaction()) {
        if (type == 2) {
            const int answer = zelvar::platform::messageBox(
                QStringLiteral("トランザクションの実行中です！\r\nデータを保存しますか？"),
                QStringLiteral("確認"), zelvar::platform::MB_YESNOCANCEL | zelvar::platform::MB_ICONWARNING,
                frmMain);
            if (answer == zelvar::platform::IDYES)
                type = 0;
            else if (answer == zelvar::platform::IDNO)
                type = 1;
            else
                return false;
        }
        try {
            if (type == 1)
                db->Rollback();
            else
                db->Commit();
            break;
        } catch (const EDatabaseError& e) {
            ShowMsg(e.Message(), 1);
            // A failed rollback leaves nothing to keep. A failed commit is not passed
            // over: the user chooses again (commit, roll back, or keep the session).
            if (type == 1) break;
            type = 2;
        }
    }
    try {
        db->Close();
    } catch (const EDatabaseError& e) {
        WriteEventLog(2, QStringLiteral("DISCONNECT"), e.Message());
    }
    if (frmMain) frmMain->ShowConnectionState();
    return true;
}

TSortRec parseConnectionListItem(const QString& item)
{
    // The statistics "<count,last logon,flag>" follow the server (or its mode); the
    // local server's marker "<LOCAL>" is part of the server.
    const QString local = QStringLiteral("<LOCAL>");
    qsizetype open = item.indexOf(QLatin1Char('<'));
    while (open >= 0 && item.mid(open, local.size()).compare(local, Qt::CaseInsensitive) == 0)
        open = item.indexOf(QLatin1Char('<'), open + local.size());
    const QString head = open < 0 ? item : item.left(open);
    TSortRec rec;
    rec.user = ParseLogonUser(head);
    rec.password = ParseLogonPassword(head);
    rec.server = ParseLogonServer(head);
    rec.mode = ParseLogonMode(head);
    if (rec.mode.isEmpty()) rec.mode = QStringLiteral("Normal");
    const QString stats = ParseLogonStats(item);
    const QString comma = QStringLiteral(",");
    bool ok = false;
    const int count = GetDelimitedItem(stats, comma, 0).trimmed().toInt(&ok);
    rec.useCount = ok ? count : 0;
    rec.lastLogon = GetDelimitedItem(stats, comma, 1);
    rec.readOnly = GetDelimitedItem(stats, comma, 2).trimmed() == QLatin1String("1");
    return rec;
}

} // namespace zelvar::shell

using zelvar::shell::sessionConnected;

void ShowLogonDialog()
{
    if (frmDBConnect) return;
    auto dialog = std::make_unique<TfrmDBConnect>(frmMain);
    frmDBConnect = dialog.get();
    struct Release {
        std::unique_ptr<TfrmDBConnect>& dialog;
        ~Release()
        {
            // The dialog writes the saved list as it goes.
            dialog.reset();
            frmDBConnect = nullptr;
        }
    } release{dialog};
    bool connected = false, accepted = false;
    for (;;) {
        // A failed logon must not change the saved list: it is put back as it was.
        QList<TSortRec> before;
        for (const auto& rec : LogonList)
            before << *rec;
        if (dialog->exec() != QDialog::Accepted) break;
        accepted = true;
        connected = zelvar::shell::connectDatabase();
        if (connected) break;
        // The failure has been shown; the dialog comes back with what was typed.
        LogonList.clear();
        for (const TSortRec& rec : before)
            LogonList << std::make_shared<TSortRec>(rec);
    }
    dialog.reset();
    frmDBConnect = nullptr;
    if (connected) zelvar::shell::afterConnect();
    if (accepted && frmMain) frmMain->UpdateDbaMenuItems();
}

// --- Form controls --------------------------------------------------------------------

void TfrmMain::buildConnectionControls()
{
    QAction* first = miFile->actions().isEmpty() ? nullptr : miFile->actions().first();
    auto addFileItem = [this, first](const char* name, const QString& caption, const QKeySequence& key,
                                     void (TfrmMain::*handler)()) {
        auto* action = new QAction(caption, miFile);
        action->setObjectName(QLatin1String(name));
        action->setShortcut(key);
        miFile->insertAction(first, action);
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    fConnect = addFileItem("fConnect", QStringLiteral("データベースの接続(&C)..."),
                           QKeySequence(QStringLiteral("Ctrl+Shift+C")), &TfrmMain::fConnectClick);
    fDisConnect = addFileItem("fDisConnect", QStringLiteral("データベースの切断(&D)"),
                              QKeySequence(QStringLiteral("Ctrl+Shift+D")), &TfrmMain::fDisConnectClick);
    fDisAndConect = addFileItem("fDisAndConect", QStringLiteral("データベースを切断して接続する..."),
                                QKeySequence(QStringLiteral("Ctrl+Shift+U")), &TfrmMain::fDisAndConectClick);
    miFile->insertSeparator(first);
    fExpConnectionInfo = addFileItem("fExpConnectionInfo", QStringLiteral("接続先をエクスポート ..."), {},
                                     &TfrmMain::fExpConnectionInfoClick);
    fImpConnectionInfo = addFileItem("fImpConnectionInfo", QStringLiteral("接続先をインポート ..."), {},
                                     &TfrmMain::fImpConnectionInfoClick);
    miFile->insertSeparator(first);
    fDisConnect->setVisible(false);
    fDisAndConect->setVisible(false);
    connect(miFile, &QMenu::aboutToShow, this, &TfrmMain::miFileClick);

    // Transaction and DBA menus, hidden until a DBA connects.
    miTransaction = new QMenu(QStringLiteral("トランザクション(&U)"), MainMenu);
    miTransaction->setObjectName(QStringLiteral("miTransaction"));
    MainMenu->insertMenu(miTool->menuAction(), miTransaction);
    Commit = miTransaction->addAction(QStringLiteral("コミット(&C)"));
    Commit->setObjectName(QStringLiteral("Commit"));
    Commit->setShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+C")));
    connect(Commit, &QAction::triggered, this, &TfrmMain::CommitExecute);
    Rollback = miTransaction->addAction(QStringLiteral("ロールバック(&R)"));
    Rollback->setObjectName(QStringLiteral("Rollback"));
    Rollback->setShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+R")));
    connect(Rollback, &QAction::triggered, this, &TfrmMain::RollbackExecute);
    miDBA = new QMenu(QStringLiteral("DBA(&D)"), MainMenu);
    miDBA->setObjectName(QStringLiteral("miDBA"));
    MainMenu->insertMenu(miTool->menuAction(), miDBA);
    connect(miDBA, &QMenu::aboutToShow, this, &TfrmMain::miDBAClick);
    // The import and export commands are those of the export/import module (id 2);
    // they are disabled while that module is not loaded.
    auto addDbaItem = [this](const char* name, const QString& caption, int command) {
        QAction* action = miDBA->addAction(caption);
        action->setObjectName(QLatin1String(name));
        connect(action, &QAction::triggered, this, [command] { ActionExecute(2, command); });
        zelvar::shell::bindCommandTargets(action, {}, {2});
        return action;
    };
    dInport = addDbaItem("dInport", QStringLiteral("インポート(&I)..."), 1);
    dExport = addDbaItem("dExport", QStringLiteral("エクスポート(&E)..."), 2);
    dImportdp = addDbaItem("dImportdp", QStringLiteral("インポート DataPump ..."), 3);
    dExportdp = addDbaItem("dExportdp", QStringLiteral("エクスポート DataPump ..."), 4);
    miTransaction->menuAction()->setVisible(false);
    miDBA->menuAction()->setVisible(false);

    // Status bar: the connection picture and word, then the status text.
    Status = new QLabel(StatusBar);
    Status->setObjectName(QStringLiteral("Status"));
    lblConnect = new QLabel(StatusBar);
    lblConnect->setObjectName(QStringLiteral("lblConnect"));
    lblConnect->setMinimumWidth(40);
    lblStatusText = new QLabel(StatusBar);
    lblStatusText->setObjectName(QStringLiteral("lblStatusText"));
    StatusBar->addWidget(Status);
    StatusBar->addWidget(lblConnect);
    StatusBar->addWidget(lblStatusText, 1);
    StatusPanel2 = new TStatusPanel(StatusBar);
    StatusBar->addWidget(StatusPanel2);
    ShowConnectionState();
}

// --- State --------------------------------------------------------------------------------

void TfrmMain::ShowMainTitle()
{
    // The window's title is also the program's title in the task list: while connected
    // it names the logon.
    if (sessionConnected())
        setWindowTitle(MainWindowTitle() + QStringLiteral(" - ") + CurrentUser + QLatin1Char('@') +
                       CurrentServer);
    else
        setWindowTitle(MainWindowTitle());
}

void TfrmMain::ShowConnectionState()
{
    if (sessionConnected()) {
        Status->setPixmap(zelvar::shell::statusImage(ReadOnlyLogon ? 230 : 125));
        const QString logon = CurrentUser + QLatin1Char('@') + CurrentServer;
        ShowMainTitle();
        lblConnect->setText(QStringLiteral("接続"));
        Status->setToolTip(logon);
        lblConnect->setToolTip(logon);
    } else {
        Status->setPixmap(zelvar::shell::statusImage(126));
        ShowMainTitle();
        lblConnect->setText(QStringLiteral("切断"));
        Status->setToolTip(QString());
        lblConnect->setToolTip(QString());
        ShowStatusText(QString());
    }
    // The connect and disconnect items follow the state at once, not only when the File
    // menu opens: a hidden item's shortcut does nothing.
    if (fConnect) miFileClick();
}

void TfrmMain::ShowConnectStatus(const QString& text)
{
    ShowConnectionState();
    ShowStatusText(text);
}

void TfrmMain::ShowDbaMenus(bool visible)
{
    miDBA->menuAction()->setVisible(visible);
    miTransaction->menuAction()->setVisible(visible);
}

void TfrmMain::UpdateDbaMenuItems()
{
    dInport->setVisible(!ReadOnlyLogon);
    dExport->setVisible(!ReadOnlyLogon);
    dImportdp->setVisible(!ReadOnlyLogon && Server10OrLater);
    dExportdp->setVisible(!ReadOnlyLogon && Server10OrLater);
    // The script runner's item exists once its window is built.
    if (tScriptExc) tScriptExc->setVisible(!ReadOnlyLogon);
}

void TfrmMain::ShowStatusText(const QString& text)
{
    lblStatusText->setText(text);
    StatusBar->repaint();
}

QString TfrmMain::StatusText() const
{
    return lblStatusText->text();
}

// --- File menu --------------------------------------------------------------------------

void TfrmMain::miFileClick()
{
    const bool connected = sessionConnected();
    fConnect->setVisible(!connected);
    fDisConnect->setVisible(connected);
    fDisAndConect->setVisible(connected);
}

void TfrmMain::fConnectClick()
{
    if (!dmMain) return;
    dmMain->DB->OracleHome = OptOracleHome;
    dmMain->DB->TnsName = TnsNamesPath;
    dmMain->DB->InstantClient = OptInstantClient;
    if (dmMain->DB->Connected()) return;
    frmDBConnect = nullptr;
    ShowLogonDialog();
}

void TfrmMain::fDisConnectClick()
{
    if (!sessionConnected()) return;
    try {
        SaveFilterItems();
    } catch (const std::exception& e) {
        ShowMsg(QString::fromLocal8Bit(e.what()), 1);
    }
    // Every child but the object browser, then the browser, which ends the session. An
    // open browser closes the others itself, after all their questions and the
    // transaction's, so that a cancel anywhere leaves every window as it was.
    QWidget* browser = zelvar::shell::mainWindowHooks().objectBrowser
                           ? zelvar::shell::mainWindowHooks().objectBrowser()
                           : nullptr;
    if (!browser && !CloseChildWindows()) return;
    if (browser && !browser->close()) return;
    zelvar::shell::closeSession();
}

void TfrmMain::fDisAndConectClick()
{
    fDisConnectClick();
    fConnectClick();
}

void TfrmMain::miDBAClick()
{
    UpdateDbaMenuItems();
}

// --- Transaction menu -------------------------------------------------------------------

namespace {

// Ends the open transaction of the session and writes the event; nothing without one.
void endTransaction(bool commit)
{
    if (!sessionConnected() || !dmMain->DB->InTransaction()) return;
    const QString tag = commit ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK");
    try {
        if (commit)
            dmMain->DB->Commit();
        else
            dmMain->DB->Rollback();
        WriteEventLog(0, tag, QStringLiteral("データベースのトランザクションを %1 しました。").arg(tag));
    } catch (const EDatabaseError& e) {
        ShowMsg(e.Message(), 1);
    }
}

} // namespace

void TfrmMain::CommitExecute()
{
    endTransaction(true);
}

void TfrmMain::RollbackExecute()
{
    endTransaction(false);
}

// --- Connection lists ---------------------------------------------------------------------

void TfrmMain::fExpConnectionInfoClick()
{
    // Runs the connection-list export module (id 90); nothing happens without it.
    ActionExecute(90, 1);
}

void TfrmMain::fImpConnectionInfoClick()
{
    QFileDialog dialog(this, QStringLiteral("開く"), ProgramFolder,
                       QStringLiteral("接続情報ファイル (*.ncx)"));
    dialog.setObjectName(QStringLiteral("OpenDialog"));
    dialog.setDefaultSuffix(QStringLiteral("ncx"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    ImportConnectionList(dialog.selectedFiles().first());
}

void TfrmMain::ImportConnectionList(const QString& fileName)
{
    // The whole file is read and checked before the saved list changes: a file that
    // is empty, damaged or of another kind leaves every saved connection as it was.
    const QString section = QStringLiteral("LogonItems");
    const QFileInfo info(fileName);
    if (!info.isFile() || !info.isReadable()) {
        ShowMsg(QStringLiteral(
                    "接続情報ファイル ( %1 ) を開けません。\r\n保存されている接続情報は変更していません。")
                    .arg(fileName),
                1);
        return;
    }
    QList<std::shared_ptr<TSortRec>> imported;
    try {
        TMemIniFile ini(fileName);
        // Count is capped by the keys present: a huge Count reads only what is there.
        const int count = zelvar::core::readItemCount(ini, section, QStringLiteral("Count"));
        for (int n = 0; n < count; ++n) {
            const QString key = QStringLiteral("Item%1").arg(n);
            if (!ini.ValueExists(section, key)) continue;
            TSortRec rec =
                zelvar::shell::parseConnectionListItem(UnscrambleText(ini.ReadString(section, key, {})));
            if (rec.user.isEmpty()) continue; // not a logon "user/password@server"
            imported.append(std::make_shared<TSortRec>(std::move(rec)));
        }
    } catch (const std::exception& e) {
        ShowMsg(QString::fromStdString(e.what()) +
                    QStringLiteral("\r\n保存されている接続情報は変更していません。"),
                1);
        return;
    }
    if (imported.isEmpty()) {
        ShowMsg(QStringLiteral("接続情報ファイル ( %1 ) に読み込める接続情報がありません。\r\n"
                               "保存されている接続情報は変更していません。")
                    .arg(fileName),
                1);
        return;
    }
    LogonList = imported;
    CurrentUser.clear();
    CurrentServer.clear();
    LogonListViewStyle = false;
    LogonListSortType = 1;
    ReadOnlyLogon = false;
    try {
        SaveLogonItems(ConfigFileName);
    } catch (const std::exception& e) {
        ShowMsg(QString::fromStdString(e.what()), 1);
        return;
    }
    ShowMsg(QStringLiteral("接続情報をインポートしました！"), 0);
}
