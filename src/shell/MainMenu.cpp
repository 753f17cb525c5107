// The main menu of TfrmMain: its items and actions, and their states.
#include "MainMenu.h"

#include "Main.h"
#include "MainHooks.h"
#include "MenuMerge.h"
#include "WindowOpeners.h"

#include "core/DataModule.h"
#include "core/EventLog.h"
#include "core/FileUtils.h"
#include "core/PrinterSetup.h"
#include "core/SettingsTools.h"
#include "core/SettingsWindow.h"
#include "core/ShellHooks.h"

#include <QHBoxLayout>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStandardPaths>
#include <QStatusBar>
#include <QToolButton>
#include <map>

namespace zelvar::shell {

namespace {

// The table behind menuCommand, hasMenuCommand and runCommand, keyed by the object name of the
// item. Being a function-local static, it is built at the first call, so a unit can install a
// command before the main window exists.
std::map<QString, std::function<void(TfrmMain&)>>& commands()
{
    static std::map<QString, std::function<void(TfrmMain&)>> installed;
    return installed;
}

bool mainMenuConnected()
{
    // The pointer is tested first, so a call made before the data module exists counts as not
    // connected.
    return dmMain && dmMain->DB->Connected();
}

// The window class behind each command that opens a window.
const std::map<QString, QString>& commandWindows()
{
    // The keys must match the object names given in buildMainMenu exactly; a name that differs is
    // not found there and its item stays unbound. A menu item and its twin in the action list,
    // such as tGrep and GrepProc, name the same class, so both follow one registration.
    static const std::map<QString, QString> windows = {
        {QStringLiteral("fRun"), QStringLiteral("TfrmAppRun")},
        {QStringLiteral("fOption"), QStringLiteral("TfrmSetup")},
        {QStringLiteral("ToolSetup"), QStringLiteral("TfrmSetup")},
        {QStringLiteral("dDatabaseInfo"), QStringLiteral("TfrmDatabaseInfo")},
        {QStringLiteral("DatabaseInfoProc"), QStringLiteral("TfrmDatabaseInfo")},
        {QStringLiteral("dNlsPara"), QStringLiteral("TfrmNlsPara")},
        {QStringLiteral("NlsParaProc"), QStringLiteral("TfrmNlsPara")},
        {QStringLiteral("dUserInfo"), QStringLiteral("TfrmUserInfo")},
        {QStringLiteral("UserInfoProc"), QStringLiteral("TfrmUserInfo")},
        {QStringLiteral("dTabSpaceInfo"), QStringLiteral("TfrmTabSpaceInfo")},
        {QStringLiteral("TabSpaceInfoProc"), QStringLiteral("TfrmTabSpaceInfo")},
        {QStringLiteral("dSessionInfo"), QStringLiteral("TfrmSessionInfo")},
        {QStringLiteral("SessionInfoProc"), QStringLiteral("TfrmSessionInfo")},
        {QStringLiteral("tShowSQLEditor"), QStringLiteral("TfrmSQLEditor")},
        {QStringLiteral("SQLEditorProc"), QStringLiteral("TfrmSQLEditor")},
        {QStringLiteral("tScriptExc"), QStringLiteral("TfrmScriptExc")},
        {QStringLiteral("ScriptExcProc"), QStringLiteral("TfrmScriptExc")},
        {QStringLiteral("tColumnFind"), QStringLiteral("TfrmColumnFind")},
        {QStringLiteral("ColumnFindProc"), QStringLiteral("TfrmColumnFind")},
        {QStringLiteral("tObjectSearch"), QStringLiteral("TfrmObjectSearch")},
        {QStringLiteral("ObjectSearchProc"), QStringLiteral("TfrmObjectSearch")},
        {QStringLiteral("tGrep"), QStringLiteral("TfrmGrep")},
        {QStringLiteral("GrepProc"), QStringLiteral("TfrmGrep")},
        {QStringLiteral("tAnalyze"), QStringLiteral("TfrmObjectWatch")},
        {QStringLiteral("AnalyzeProc"), QStringLiteral("TfrmObjectWatch")},
        {QStringLiteral("tSQLReference"), QStringLiteral("TfrmReference")},
        {QStringLiteral("SQLReferenceProc"), QStringLiteral("TfrmReference")},
        {QStringLiteral("tExtentsView"), QStringLiteral("TfrmExtentsView")},
        {QStringLiteral("ExtentsViewProc"), QStringLiteral("TfrmExtentsView")},
        {QStringLiteral("tShowRecyclebin"), QStringLiteral("TfrmRecyclebin")},
        {QStringLiteral("RecyclebinProc"), QStringLiteral("TfrmRecyclebin")},
        {QStringLiteral("tSetupTools"), QStringLiteral("TfrmSetupTools")},
        {QStringLiteral("pSetupPlugIn"), QStringLiteral("TfrmSetupPlugIn")},
        {QStringLiteral("hAbout"), QStringLiteral("TfrmAbout")},
    };
    return windows;
}

// Enables an item by its rule when its window or command is there. An item bound to a
// window class keeps the rule, so that the class registering later enables it.
void setItemEnabled(QAction* action, bool rule)
{
    if (!action) return;
    // An unbound item needs both the rule and an installed command. For example hHomePage has no
    // entry in commandWindows, so with the rule true it still stays disabled until a command of
    // that name is installed.
    if (commandBound(action))
        setCommandEnabled(action, rule);
    else
        action->setEnabled(rule && hasMenuCommand(action->objectName()));
}

void runCommand(TfrmMain& form, const QString& name)
{
    // Uses find and not operator[], so asking for an unknown name adds no entry. A missing or
    // empty command is silently skipped, as calling an empty std::function would throw.
    const auto it = commands().find(name);
    if (it != commands().end() && it->second) it->second(form);
}

// The plug-in menu rebuilt, then the plug-ins told the connection state.
void rebuildPlugInMenu(TfrmMain& form)
{
    // The menu comes first, so the plug-ins get the connection state when the RebuildPlugInMenu
    // command has already run.
    runCommand(form, QStringLiteral("RebuildPlugInMenu"));
    NotifyPlugInsConnectionChange();
}

// Lays the MDI children side by side: in a column (top to bottom) or in a row.
void tileChildren(QMdiArea* area, bool horizontal)
{
    // Hidden and minimized children keep their place and take no share of the area; with none left
    // the function returns before dividing by the count.
    QList<QMdiSubWindow*> windows;
    for (QMdiSubWindow* w : area->subWindowList())
        if (w->isVisible() && !w->isMinimized()) windows << w;
    if (windows.isEmpty()) return;
    const QRect r = area->viewport()->rect();
    const int n = int(windows.size());
    for (int i = 0; i < n; ++i) {
        // A maximized child is taken back to its normal state first, so that the geometry set next
        // applies to it as a normal window.
        windows[i]->showNormal();
        // Each size is the difference of two rounded edges, so the rounding loss leaves no gap at
        // the end. With a height of 100 and 3 windows the edges are 0, 33, 66 and 100, which gives
        // heights of 33, 33 and 34.
        if (horizontal)
            windows[i]->setGeometry(0, r.height() * i / n, r.width(),
                                    r.height() * (i + 1) / n - r.height() * i / n);
        else
            windows[i]->setGeometry(r.width() * i / n, 0, r.width() * (i + 1) / n - r.width() * i / n,
                                    r.height());
    }
}

} // namespace

// Returned by reference so that the test can be replaced. The Tools and Help menus call it while
// they open, so a slow test delays the menu.
std::function<bool()>& onlineTest()
{
    static std::function<bool()> test = [] { return IsInternetConnected(); };
    return test;
}

std::function<void(TfrmMain&)>& menuCommand(const QString& itemName)
{
    // operator[] adds an empty entry for a new name, which the caller then fills by assignment.
    // The reference stays valid when more commands are installed, because a std::map does not move
    // its elements.
    return commands()[itemName];
}

bool hasMenuCommand(const QString& itemName)
{
    // An entry alone is not enough: reading menuCommand for a name leaves an empty function
    // behind, so the function itself is tested too.
    const auto it = commands().find(itemName);
    return it != commands().end() && it->second;
}

// Empty until a unit installs a runner. Until then rebuildToolItems shows the external tools
// disabled and ToolItemClick does nothing.
std::function<void(TfrmMain&, int)>& externalToolRunner()
{
    static std::function<void(TfrmMain&, int)> runner;
    return runner;
}

QString controlPanelProgram()
{
    // The order is the preference: the first program found on the search path wins, so with both
    // gnome-control-center and lxqt-config installed the former is opened. An empty result means
    // none was found, and UpdateMenuStates then disables the item.
    for (const char* program : {"gnome-control-center", "systemsettings", "systemsettings5",
                                "xfce4-settings-manager", "mate-control-center", "lxqt-config"}) {
        const QString path = QStandardPaths::findExecutable(QLatin1String(program));
        if (!path.isEmpty()) return path;
    }
    return {};
}

} // namespace zelvar::shell

using namespace zelvar::shell;

// Expects the menu bar, the File, DBA, Tools and plug-in menus, fExit, the status bar and the MDI
// area to exist already; only the Help menu is created here. Call it once, as each call would
// create every item anew and connect the signals again.
void TfrmMain::buildMainMenu()
{
    auto newAction = [this](QObject* parent, const char* name, const QString& caption,
                            void (TfrmMain::*handler)(), const QKeySequence& key = {}) {
        // The parent only owns the action and does not show it; the caller still has to insert it
        // into a menu.
        auto* action = new QAction(caption, parent);
        // The object name is more than a label: commandWindows and the command table are searched
        // by it, so renaming an item here cuts it off from its window class or command.
        action->setObjectName(QLatin1String(name));
        if (!key.isEmpty()) action->setShortcut(key);
        // A null handler leaves the signal free for the caller to connect, as the window-arranging
        // and Help command items do.
        if (handler) connect(action, &QAction::triggered, this, handler);
        return action;
    };
    // The action list.
    auto listAction = [&](const char* name, const QString& category, const QString& caption,
                          void (TfrmMain::*handler)()) {
        // These actions belong to the form and are put in no menu here. They share their handlers
        // with the menu items, so both ways of starting a command run the same code.
        QAction* action = newAction(this, name, caption, handler);
        action->setProperty("category", category);
        ActionList << action;
        return action;
    };
    const QString tool = QStringLiteral("ツール");
    const QString dba = QStringLiteral("DBA");
    const QString window = QStringLiteral("ウィンドウ");
    ToolSetup =
        listAction("ToolSetup", tool, QStringLiteral("オプション(&O)..."), &TfrmMain::ToolSetupExecute);
    ToolSetup->setShortcut(QKeySequence(QStringLiteral("Alt+F7")));
    // The File menu's "オプション" answers Alt+F7 in the window; two window-wide actions on one
    // key would make Qt fire neither, so this one shows the key where it is bound but does not
    // take it.
    ToolSetup->setShortcutContext(Qt::WidgetShortcut);
    GrepProc =
        listAction("GrepProc", tool, QStringLiteral("テキスト全検索(&G)..."), &TfrmMain::GrepProcExecute);
    ObjectSearchProc =
        listAction("ObjectSearchProc", tool, QStringLiteral("データベースオブジェクトの検索(&K)..."),
                   &TfrmMain::ObjectSearchProcExecute);
    ScriptExcProc = listAction("ScriptExcProc", tool, QStringLiteral("スクリプトの実行(&J)..."),
                               &TfrmMain::ScriptExcProcExecute);
    AnalyzeProc = listAction("AnalyzeProc", tool, QStringLiteral("オブジェクトの分析・監視(&A)..."),
                             &TfrmMain::AnalyzeProcExecute);
    ColumnFindProc = listAction("ColumnFindProc", tool, QStringLiteral("列名の検索(&F)..."),
                                &TfrmMain::ColumnFindProcExecute);
    RecyclebinProc = listAction("RecyclebinProc", tool, QStringLiteral("ごみ箱を開く(&O)..."),
                                &TfrmMain::RecyclebinProcExecute);
    SQLEditorProc = listAction("SQLEditorProc", tool, QStringLiteral("SQL エディタの表示(&S)..."),
                               &TfrmMain::SQLEditorProcExecute);
    SQLReferenceProc = listAction("SQLReferenceProc", tool, QStringLiteral("SQL リファレンス"),
                                  &TfrmMain::SQLReferenceProcExecute);
    ExtentsViewProc = listAction("ExtentsViewProc", tool, QStringLiteral("エクステント・ビューア"),
                                 &TfrmMain::ExtentsViewProcExecute);
    DatabaseInfoProc = listAction("DatabaseInfoProc", dba, QStringLiteral("データベース情報(&D)..."),
                                  &TfrmMain::DatabaseInfoProcExecute);
    NlsParaProc = listAction("NlsParaProc", dba, QStringLiteral("NLS パラメータ(&N)..."),
                             &TfrmMain::NlsParaProcExecute);
    UserInfoProc = listAction("UserInfoProc", dba, QStringLiteral("セキュリティ管理(&U)..."),
                              &TfrmMain::UserInfoProcExecute);
    TabSpaceInfoProc = listAction("TabSpaceInfoProc", dba, QStringLiteral("表領域管理(&T)..."),
                                  &TfrmMain::TabSpaceInfoProcExecute);
    SessionInfoProc = listAction("SessionInfoProc", dba, QStringLiteral("セッション管理(&S)..."),
                                 &TfrmMain::SessionInfoProcExecute);
    WindowCascade = listAction("WindowCascade", window, QStringLiteral("重ねて表示(&C)"), nullptr);
    // Connected straight to the MDI area, so no handler of the form is involved.
    connect(WindowCascade, &QAction::triggered, ClientArea, &QMdiArea::cascadeSubWindows);
    WindowTileHorizontal =
        listAction("WindowTileHorizontal", window, QStringLiteral("上下に並べて表示(&H)"), nullptr);
    // True stacks the children from top to bottom, and the vertical item below passes false for
    // side by side.
    connect(WindowTileHorizontal, &QAction::triggered, this, [this] { tileChildren(ClientArea, true); });
    WindowTileVertical =
        listAction("WindowTileVertical", window, QStringLiteral("左右に並べて表示(&V)"), nullptr);
    connect(WindowTileVertical, &QAction::triggered, this, [this] { tileChildren(ClientArea, false); });
    WindowMinimizeAll1 =
        listAction("WindowMinimizeAll1", window, QStringLiteral("すべてを最小化(&M)"), nullptr);
    WindowMinimizeAll1->setEnabled(false);
    WindowArrange = listAction("WindowArrange", window, QStringLiteral("アイコンの整列(&A)"), nullptr);
    WindowArrange->setEnabled(false);

    // File: after the connection items, before "終了".
    auto insertFileItem = [&](QAction* action) { miFile->insertAction(fExit, action); };
    fDiskTop =
        newAction(miFile, "fDiskTop", QStringLiteral("デスクトップから実行(&K)"), &TfrmMain::fDiskTopClick);
    fRun = newAction(miFile, "fRun", QStringLiteral("ファイル名を指定して実行(&R)..."), &TfrmMain::fRunClick);
    fControl = newAction(miFile, "fControl", QStringLiteral("コントロールパネルを開く(&P)..."),
                         &TfrmMain::fControlClick);
    // Runs the same handler as ToolSetup.
    fOption = newAction(miFile, "fOption", QStringLiteral("オプション(&O)..."), &TfrmMain::ToolSetupExecute,
                        QKeySequence(QStringLiteral("Alt+F7")));
    fPrintSetup =
        newAction(miFile, "fPrintSetup", QStringLiteral("ページ設定..."), &TfrmMain::fPrintSetupClick);
    // Every insertion goes directly before fExit, so the items end up in the order of the calls:
    // the three commands, a separator, the options and page setup, a separator, then fExit. Moving
    // a call moves the item.
    for (QAction* a : {fDiskTop, fRun, fControl})
        insertFileItem(a);
    miFile->insertSeparator(fExit);
    insertFileItem(fOption);
    insertFileItem(fPrintSetup);
    miFile->insertSeparator(fExit);

    // DBA: the administration windows before the module commands.
    {
        QMenu* dbaMenu = miDBA;
        // The anchor for all items of this block. If it is null, insertAction appends to the end
        // of the menu instead, and the separator below is left out because there is nothing to
        // divide.
        QAction* before = dInport;
        auto addDba = [&](const char* name, const QString& caption, void (TfrmMain::*handler)()) {
            QAction* action = newAction(dbaMenu, name, caption, handler);
            dbaMenu->insertAction(before, action);
            return action;
        };
        dDatabaseInfo = addDba("dDatabaseInfo", QStringLiteral("データベース情報(&D)..."),
                               &TfrmMain::DatabaseInfoProcExecute);
        dNlsPara = addDba("dNlsPara", QStringLiteral("NLS パラメータ(&N)..."), &TfrmMain::NlsParaProcExecute);
        dUserInfo =
            addDba("dUserInfo", QStringLiteral("セキュリティ管理(&U)..."), &TfrmMain::UserInfoProcExecute);
        dTabSpaceInfo =
            addDba("dTabSpaceInfo", QStringLiteral("表領域管理(&T)..."), &TfrmMain::TabSpaceInfoProcExecute);
        dSessionInfo = addDba("dSessionInfo", QStringLiteral("セッション管理(&S)..."),
                              &TfrmMain::SessionInfoProcExecute);
        if (before) dbaMenu->insertSeparator(before);
        dOracleTools = newAction(dbaMenu, "dOracleTools", QStringLiteral("オラクル・ツール ..."), nullptr);
        dOracleTools->setVisible(false);
        dbaMenu->addAction(dOracleTools);
    }

    // Tools: the fixed items; the external tools follow them.
    auto addTool = [&](const char* name, const QString& caption, void (TfrmMain::*handler)()) {
        // Fixed items are appended in call order, and rebuildToolItems treats every action from
        // index FixedToolItemCount() on as an external tool and deletes it. The 14 actions added
        // here, four of them separators, must therefore lie below that count; adding or removing
        // one means checking it.
        QAction* action = newAction(miTool, name, caption, handler);
        miTool->addAction(action);
        return action;
    };
    tShowSQLEditor = addTool("tShowSQLEditor", QStringLiteral("SQL エディタの表示(&S)..."),
                             &TfrmMain::SQLEditorProcExecute);
    tScriptExc =
        addTool("tScriptExc", QStringLiteral("スクリプトの実行(&J)..."), &TfrmMain::ScriptExcProcExecute);
    miTool->addSeparator();
    tColumnFind =
        addTool("tColumnFind", QStringLiteral("列名の検索(&F)..."), &TfrmMain::ColumnFindProcExecute);
    tObjectSearch = addTool("tObjectSearch", QStringLiteral("データベースオブジェクトの検索(&K)..."),
                            &TfrmMain::ObjectSearchProcExecute);
    tGrep = addTool("tGrep", QStringLiteral("テキスト全検索(&G)..."), &TfrmMain::GrepProcExecute);
    miTool->addSeparator();
    tAnalyze =
        addTool("tAnalyze", QStringLiteral("オブジェクトの分析・監視(&A)..."), &TfrmMain::AnalyzeProcExecute);
    tSQLReference =
        addTool("tSQLReference", QStringLiteral("SQL リファレンス"), &TfrmMain::SQLReferenceProcExecute);
    tExtentsView =
        addTool("tExtentsView", QStringLiteral("エクステント・ビューア"), &TfrmMain::ExtentsViewProcExecute);
    tShowRecyclebin =
        addTool("tShowRecyclebin", QStringLiteral("ごみ箱を開く(&O)..."), &TfrmMain::RecyclebinProcExecute);
    miTool->addSeparator();
    tSetupTools =
        addTool("tSetupTools", QStringLiteral("外部ツール設定(&T)..."), &TfrmMain::tSetupToolsClick);
    miTool->addSeparator();
    // aboutToShow is emitted before the menu appears, so miToolClick can still change which items
    // it has.
    connect(miTool, &QMenu::aboutToShow, this, &TfrmMain::miToolClick);

    // Plug-ins.
    pSetupPlugIn = newAction(miPlugIn, "pSetupPlugIn", QStringLiteral("プラグインの設定(&S)"),
                             &TfrmMain::pSetupPlugInClick);
    // Being a child of the menu does not put the action in it, so it is added explicitly.
    miPlugIn->addAction(pSetupPlugIn);
    miPlugIn->addSeparator();

    // Help.
    miHelp = MainMenu->addMenu(QStringLiteral("ヘルプ(&H)"));
    miHelp->setObjectName(QStringLiteral("miHelp"));
    // For Help items that have a handler in the form; those run by an installed command use
    // addHelpCommand.
    auto addHelp = [&](const char* name, const QString& caption, void (TfrmMain::*handler)()) {
        QAction* action = newAction(miHelp, name, caption, handler);
        miHelp->addAction(action);
        return action;
    };
    auto addHelpCommand = [&](const char* name, const QString& caption) {
        QAction* action = newAction(miHelp, name, caption, nullptr);
        const QString key = QLatin1String(name);
        // The command is looked up by name at the click and not now, so a unit may install or
        // replace it after the menu was built.
        connect(action, &QAction::triggered, this, [this, key] { runCommand(*this, key); });
        miHelp->addAction(action);
        return action;
    };
    hContents = addHelp("hContents", QStringLiteral("目次(&C)"), &TfrmMain::hContentsClick);
    hIndex = addHelp("hIndex", QStringLiteral("キーワード検索(&N)"), &TfrmMain::hIndexClick);
    miHelp->addSeparator();
    hOnlineDocument = addHelpCommand("hOnlineDocument", QStringLiteral("オンラインドキュメント(&D)"));
    hHomePage = addHelpCommand("hHomePage", QStringLiteral("Zelvar ホームページ(&H)"));
    hSupport = addHelpCommand("hSupport", QStringLiteral("テクニカル・サポート(&T)..."));
    hUpdateCheck = addHelpCommand("hUpdateCheck", QStringLiteral("最新バージョンの確認(&V)..."));
    miHelp->addSeparator();
    hOracleHome = addHelpCommand("hOracleHome", QStringLiteral("オラクル ホームページ(&O)"));
    hDeveloperSite = addHelpCommand("hDeveloperSite", QStringLiteral("開発者向けサイト(&J)"));
    miHelp->addSeparator();
    hAbout = addHelp("hAbout", QStringLiteral("バージョン情報(&A)..."), &TfrmMain::hAboutClick);
    // The items that need the network get their state from miHelpClick each time the menu opens.
    connect(miHelp, &QMenu::aboutToShow, this, &TfrmMain::miHelpClick);

    // The link buttons of the status bar, on their own panel (placed by PlaceStatusPanels).
    pnlLink = new QWidget(StatusBar);
    pnlLink->setObjectName(QStringLiteral("pnlLink"));
    auto* linkRow = new QHBoxLayout(pnlLink);
    linkRow->setContentsMargins(0, 0, 0, 0);
    linkRow->setSpacing(0);
    // The button's name and its command are separate: btnMail runs hSupport, the same command as
    // the support item of the Help menu.
    auto addLink = [&](const char* name, const QString& hint, const QString& command) {
        auto* button = new QToolButton(pnlLink);
        button->setObjectName(QLatin1String(name));
        button->setToolTip(hint);
        // The first letter of the hint stands in for an icon, so Mail gives M. Both SNS buttons
        // would give S, which is why their texts are set again below.
        button->setText(hint.trimmed().left(1));
        button->setAutoRaise(true);
        connect(button, &QToolButton::clicked, this, [this, command] { runCommand(*this, command); });
        linkRow->addWidget(button);
        return button;
    };
    btnSns1 = addLink("btnSns1", QStringLiteral("SNS ページ (1)"), QStringLiteral("btnSns1"));
    btnSns2 = addLink("btnSns2", QStringLiteral("SNS ページ (2)"), QStringLiteral("btnSns2"));
    btnSns1->setText(QStringLiteral("S1"));
    btnSns2->setText(QStringLiteral("S2"));
    btnMail = addLink("btnMail", QStringLiteral("Mail"), QStringLiteral("hSupport"));
    // Comes after the last text change, because the width the panel gets here is read for the room
    // widget that follows.
    pnlLink->adjustSize();
    // Room at the status bar's right end for the link panel and its 50 pixels of gap.
    auto* linkRoom = new QWidget(StatusBar);
    // pnlLink is no part of the status bar's layout, so this empty widget reserves the space that
    // keeps other status widgets from running under it.
    linkRoom->setObjectName(QStringLiteral("pnlLinkRoom"));
    linkRoom->setFixedWidth(pnlLink->width() + 50);
    StatusBar->addPermanentWidget(linkRoom);
    // Opening the File menu and hovering over the menu bar both refresh the states. The hover also
    // covers the DBA menu, which has no aboutToShow connection here.
    connect(miFile, &QMenu::aboutToShow, this, &TfrmMain::UpdateMenuStates);
    connect(MainMenu, &QMenuBar::hovered, this, [this] { UpdateMenuStates(); });
    // Bound to the menu bar, not to this window: the child windows close while the main
    // window is being destroyed, and their activations must not reach it then.
    connect(ClientArea, &QMdiArea::subWindowActivated, MainMenu,
            [bar = MainMenu](QMdiSubWindow* child) { mergeChildMenus(bar, child); });
    // The items that open a window are bound to its class.
    for (QAction* action : findChildren<QAction*>()) {
        // findChildren searches recursively, so it reaches the actions owned by menus as well as
        // those owned by the form. It has to run after all items are created; external tools added
        // later are not looked up.
        const auto it = commandWindows().find(action->objectName());
        if (it != commandWindows().end()) bindCommandTargets(action, {it->second});
    }
    // Must follow the binding: setItemEnabled takes a different path for a bound item, and an item
    // still unbound would be judged by the command table and disabled.
    UpdateMenuStates();
}

// Can be called at any time after buildMainMenu has created the items, several of which are used
// without a null test. It sets states only and leaves the visibility to miToolClick and
// miHelpClick.
void TfrmMain::UpdateMenuStates()
{
    const bool online = mainMenuConnected();
    auto setAvailable = [](QAction* action, bool rule) { setItemEnabled(action, rule); };
    // The rule is true because these need no connection, text search and options included. They
    // still depend on their window class being registered.
    for (QAction* a : {fRun, fOption, tGrep, tSetupTools, pSetupPlugIn, hAbout, ToolSetup, GrepProc})
        setAvailable(a, true);
    // fDiskTop has no window class, so its state comes down to whether a command of that name is
    // installed.
    setAvailable(fDiskTop, true);
    fPrintSetup->setEnabled(true);
    // Searches for the program on each call, so one installed while the application runs is
    // noticed.
    fControl->setEnabled(!controlPanelProgram().isEmpty());
    // Commands that work on the connected database.
    for (QAction* a : {tShowSQLEditor,   tScriptExc,      tColumnFind,      tObjectSearch,  tAnalyze,
                       tExtentsView,     tShowRecyclebin, SQLEditorProc,    ScriptExcProc,  ColumnFindProc,
                       ObjectSearchProc, AnalyzeProc,     ExtentsViewProc,  RecyclebinProc, dDatabaseInfo,
                       dNlsPara,         dUserInfo,       dTabSpaceInfo,    dSessionInfo,   DatabaseInfoProc,
                       NlsParaProc,      UserInfoProc,    TabSpaceInfoProc, SessionInfoProc})
        setAvailable(a, online);
    // Here the connection alone decides. miToolClick then narrows the menu item further by the
    // network test, which is too costly to run on every hover.
    setAvailable(SQLReferenceProc, online);
    setAvailable(tSQLReference, online);
    hContents->setEnabled(true);
    hIndex->setEnabled(true);
    // The link buttons are not actions, so setItemEnabled cannot take them and the command table
    // is asked directly. btnMail is asked for by hSupport, the command it runs.
    btnSns1->setEnabled(hasMenuCommand(QStringLiteral("btnSns1")));
    btnSns2->setEnabled(hasMenuCommand(QStringLiteral("btnSns2")));
    btnMail->setEnabled(hasMenuCommand(QStringLiteral("hSupport")));
}

// Runs each time the Tools menu opens. The general update has to come first, since it sets
// tSQLReference by the connection alone and would undo the stricter state set below.
void TfrmMain::miToolClick()
{
    UpdateMenuStates();
    const bool online = mainMenuConnected();
    // Items for administrators are hidden from other users and while disconnected, not just
    // greyed. The recycle bin also needs the server flag, so an administrator on an older server
    // sees the other two items but not that one.
    const bool dbaOnline = online && IsDbaUser;
    tAnalyze->setVisible(dbaOnline);
    tExtentsView->setVisible(dbaOnline);
    tShowRecyclebin->setVisible(dbaOnline && Server10OrLater);
    // The network test runs only when connected, as && stops at the first false.
    setItemEnabled(tSQLReference, online && onlineTest()());
    rebuildToolItems();
}

void TfrmMain::rebuildToolItems()
{
    const int fixed = FixedToolItemCount();
    // A copy of the list, so removing actions from the menu below does not shift the indexes.
    const auto actions = miTool->actions();
    // With the number of items unchanged the menu is kept: 14 fixed items and 3 tools match 17
    // actions. A tool that was edited, swapped or moved leaves the number the same, so such a
    // change must set ToolsMenuRebuild to be seen.
    if (actions.size() == fixed + ToolList.size() && !ToolsMenuRebuild) {
        // The runner may have been installed since the items were made, so their state is
        // refreshed even without a rebuild.
        for (int i = fixed; i < actions.size(); ++i)
            actions[i]->setEnabled(bool(externalToolRunner()));
        return;
    }
    // Cleared before the rebuild, so the next opening takes the short way again.
    ToolsMenuRebuild = false;
    for (int i = int(actions.size()) - 1; i >= fixed; --i) {
        miTool->removeAction(actions[i]);
        // removeAction only detaches the action, which would otherwise live on as a child of the
        // menu.
        delete actions[i];
    }
    for (int i = 0; i < ToolList.size(); ++i) {
        auto* action = new QAction(ToolList[i]->title, miTool);
        QIcon icon;
        // An item without a file icon is still added, just with its title.
        if (GetSmallFileIcon(ToolList[i]->file, icon)) action->setIcon(icon);
        action->setData(i);
        action->setEnabled(bool(externalToolRunner()));
        // The index is captured by value and refers to the present order of ToolList, so it holds
        // only until that list changes and the items are rebuilt.
        connect(action, &QAction::triggered, this, [this, i] { ToolItemClick(i); });
        miTool->addAction(action);
    }
    // Reached only after a real rebuild; the early return above leaves the plug-in menu alone.
    rebuildPlugInMenu(*this);
}

void TfrmMain::ToolItemClick(int toolIndex)
{
    // The runner is tested again because it can be cleared while the items are still enabled from
    // the last opening.
    if (externalToolRunner()) externalToolRunner()(*this, toolIndex);
}

void TfrmMain::miHelpClick()
{
    // Tested once for the whole menu, so all items agree and the test is not repeated per item.
    const bool online = onlineTest()();
    for (QAction* a : {hOnlineDocument, hHomePage, hSupport, hOracleHome, hDeveloperSite})
        setItemEnabled(a, online);
    // Without a network the update check disappears, while the links above stay visible but
    // disabled. Its enabled state then depends only on whether its command is installed.
    hUpdateCheck->setVisible(online);
    setItemEnabled(hUpdateCheck, true);
    setItemEnabled(hAbout, true);
}

// --- Commands -------------------------------------------------------------------------------------

void TfrmMain::SQLEditorProcExecute()
{
    // Menu states are refreshed only at certain moments, so the action may still be enabled after
    // the connection was lost.
    if (!mainMenuConnected()) return;
    NewSQLEditor(QString());
}

void TfrmMain::ToolSetupExecute()
{
    // The object browser is told to hide its hint before the dialog opens; without an open browser
    // this step is skipped.
    if (QMdiSubWindow* browser = findChildWindow(QStringLiteral("TfrmObjectList")))
        callWindowOperation(QStringLiteral("TfrmObjectList"), QStringLiteral("HideRecyclebinHint"), browser);
    ShowOptionsDialog(1);
}

void TfrmMain::fDiskTopClick()
{
    runCommand(*this, QStringLiteral("fDiskTop"));
}

void TfrmMain::fRunClick()
{
    const WindowClass* cls = findWindowClass(QStringLiteral("TfrmAppRun"));
    // Without a registered class, or one that cannot be shown modally, the command quietly does
    // nothing.
    if (!cls || !cls->showModal) return;
    QStringList command;
    WindowArgs args;
    args.owner = this;
    // The dialog hands its text back through this pointer. The local list is enough, since
    // showModal returns before the list goes out of scope.
    args.editedLines = &command;
    if (cls->showModal(args) != 1) return;
    // Several lines become one command: the lines "xterm" and "-e top" give "xterm -e top". Input
    // of blanks only ends up empty and starts nothing.
    const QString text = command.join(QLatin1Char(' ')).trimmed();
    if (text.isEmpty()) return;
    ShellExecuteWait(this, text, QString(), QString(), 1);
}

void TfrmMain::fControlClick()
{
    // Searched again at the click, because the program may have been removed since the item was
    // enabled.
    const QString program = controlPanelProgram();
    if (!program.isEmpty()) ShellExecuteWait(this, program, QString(), QString(), 1);
}

void TfrmMain::fPrintSetupClick()
{
    // A reference to the shared printer, so what the user accepts in the dialog applies to later
    // printing as well.
    QPrinter& printer = zelvar::core::programPrinter();
    QPrintDialog dialog(&printer, this);
    dialog.setObjectName(QStringLiteral("PrinterSetupDialog"));
    // On cancel neither the options nor the stored setup are touched.
    if (dialog.exec() != QDialog::Accepted) return;
    // Becomes -1 when the chosen name is not among the available printers.
    OptPrinterIndex = int(QPrinterInfo::availablePrinterNames().indexOf(printer.printerName()));
    OptPrinterOrientation = printer.pageLayout().orientation() == QPageLayout::Landscape ? 1 : 0;
    // plSetPrinter has to take over the printer's values before it is stored, or the previous
    // setup would be written.
    plSetPrinter->ReadPrinter(printer);
    StorePrinterSetup(*RegManagerComponent, plSetPrinter);
}

void TfrmMain::tSetupToolsClick()
{
    WindowArgs args;
    args.owner = this;
    // The result is not used: rebuildToolItems picks up the changed tools when the menu opens
    // next.
    if (const WindowClass* cls = findWindowClass(QStringLiteral("TfrmSetupTools")); cls && cls->showModal)
        cls->showModal(args);
}

void TfrmMain::pSetupPlugInClick()
{
    const WindowClass* cls = findWindowClass(QStringLiteral("TfrmSetupPlugIn"));
    if (!cls || !cls->showModal) return;
    WindowArgs args;
    args.owner = this;
    // Only a result of 1 rebuilds the plug-in menu and informs the plug-ins; any other result
    // leaves both as they were.
    if (cls->showModal(args) == 1) rebuildPlugInMenu(*this);
}

void TfrmMain::hContentsClick()
{
    ShowHelpTopic(this, 0, 0);
}

void TfrmMain::hIndexClick()
{
    // Differs from hContentsClick only in the second argument, which selects the keyword search
    // instead of the contents.
    ShowHelpTopic(this, 2, 0);
}

void TfrmMain::hAboutClick()
{
    WindowArgs args;
    args.owner = this;
    // Does nothing until the window class is registered, which matches the item's disabled state.
    if (const WindowClass* cls = findWindowClass(QStringLiteral("TfrmAbout")); cls && cls->showModal)
        cls->showModal(args);
}
