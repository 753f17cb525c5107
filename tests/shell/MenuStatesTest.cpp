// The main menu: items present with their captions, their states by connection, DBA
// flag, server version and online state, commands without their window disabled,
// the external tools after the fixed items, and the SQL editor opened from the menu.
#include "MainFormFixture.h"

#include "shell/MainMenu.h"

#include "core/SettingsTools.h"

#include <QMenu>
#include <QMenuBar>

using namespace zelvar::test;

namespace {

// Puts the online state under the control of each test. States are refreshed by calling the click
// handlers of the menus, as opening them would do.
class MenuStatesTest : public MainFormFixture {
protected:
    void SetUp() override
    {
        MainFormFixture::SetUp();
        // Asks the flag instead of the network, so results do not depend on the machine. The flag
        // is read at every call and may change within a test.
        zelvar::shell::onlineTest() = [this] { return online; };
    }
    void TearDown() override
    {
        // The real network test comes back, because this one refers to the fixture. The tool list
        // is program-wide too and is emptied for the next test.
        zelvar::shell::onlineTest() = [] { return IsInternetConnected(); };
        ToolList.clear();
        MainFormFixture::TearDown();
    }
    // Lists object names, not captions, in menu order. Separators are left out, so positions count
    // commands only.
    QStringList visibleItems(QMenu* menu)
    {
        QStringList names;
        for (QAction* a : menu->actions())
            if (a->isVisible() && !a->isSeparator()) names << a->objectName();
        return names;
    }
    // A tool command is enabled only if its window class is registered. With fakes for these
    // classes a disabled item must have another reason.
    void registerToolWindows()
    {
        for (const char* name :
             {"TfrmSQLEditor", "TfrmScriptExc", "TfrmColumnFind", "TfrmObjectSearch", "TfrmGrep",
              "TfrmObjectWatch", "TfrmReference", "TfrmExtentsView", "TfrmRecyclebin"})
            registerFake(QLatin1String(name));
    }
    bool online = false;
};

} // namespace

TEST_F(MenuStatesTest, CaptionsAndShortcutsAsGiven)
{
    // Every item of the main menu by name: a menu shows its title, a command its text.
    const struct {
        const char* name;
        const char* caption;
        const char* key;
    } items[] = {
        {"miFile", "ファイル(&F)", ""},
        {"fConnect", "データベースの接続(&C)...", "Ctrl+Shift+C"},
        {"fDisConnect", "データベースの切断(&D)", "Ctrl+Shift+D"},
        {"fDisAndConect", "データベースを切断して接続する...", "Ctrl+Shift+U"},
        {"fExpConnectionInfo", "接続先をエクスポート ...", ""},
        {"fImpConnectionInfo", "接続先をインポート ...", ""},
        {"fDiskTop", "デスクトップから実行(&K)", ""},
        {"fRun", "ファイル名を指定して実行(&R)...", ""},
        {"fControl", "コントロールパネルを開く(&P)...", ""},
        {"fOption", "オプション(&O)...", "Alt+F7"},
        {"fPrintSetup", "ページ設定...", ""},
        {"fExit", "終了(&X)", ""},
        {"miTransaction", "トランザクション(&U)", ""},
        {"Commit", "コミット(&C)", "Ctrl+Alt+C"},
        {"Rollback", "ロールバック(&R)", "Ctrl+Alt+R"},
        {"miDBA", "DBA(&D)", ""},
        {"dDatabaseInfo", "データベース情報(&D)...", ""},
        {"dNlsPara", "NLS パラメータ(&N)...", ""},
        {"dUserInfo", "セキュリティ管理(&U)...", ""},
        {"dTabSpaceInfo", "表領域管理(&T)...", ""},
        {"dSessionInfo", "セッション管理(&S)...", ""},
        {"dInport", "インポート(&I)...", ""},
        {"dExport", "エクスポート(&E)...", ""},
        {"dImportdp", "インポート DataPump ...", ""},
        {"dExportdp", "エクスポート DataPump ...", ""},
        {"dOracleTools", "オラクル・ツール ...", ""},
        {"miTool", "ツール(&T)", ""},
        {"tShowSQLEditor", "SQL エディタの表示(&S)...", ""},
        {"tScriptExc", "スクリプトの実行(&J)...", ""},
        {"tColumnFind", "列名の検索(&F)...", ""},
        {"tObjectSearch", "データベースオブジェクトの検索(&K)...", ""},
        {"tGrep", "テキスト全検索(&G)...", ""},
        {"tAnalyze", "オブジェクトの分析・監視(&A)...", ""},
        {"tSQLReference", "SQL リファレンス", ""},
        {"tExtentsView", "エクステント・ビューア", ""},
        {"tShowRecyclebin", "ごみ箱を開く(&O)...", ""},
        {"tSetupTools", "外部ツール設定(&T)...", ""},
        {"pSetupPlugIn", "プラグインの設定(&S)", ""},
        {"miHelp", "ヘルプ(&H)", ""},
        {"hContents", "目次(&C)", ""},
        {"hIndex", "キーワード検索(&N)", ""},
        {"hOnlineDocument", "オンラインドキュメント(&D)", ""},
        {"hHomePage", "Zelvar ホームページ(&H)", ""},
        {"hSupport", "テクニカル・サポート(&T)...", ""},
        {"hUpdateCheck", "最新バージョンの確認(&V)...", ""},
        {"hOracleHome", "オラクル ホームページ(&O)", ""},
        {"hDeveloperSite", "開発者向けサイト(&J)", ""},
        {"hAbout", "バージョン情報(&A)...", ""},
        {"WindowCascade", "重ねて表示(&C)", ""},
        {"WindowTileHorizontal", "上下に並べて表示(&H)", ""},
        {"WindowTileVertical", "左右に並べて表示(&V)", ""},
        {"WindowMinimizeAll1", "すべてを最小化(&M)", ""},
        {"WindowArrange", "アイコンの整列(&A)", ""},
    };
    for (const auto& i : items) {
        const QString name = QLatin1String(i.name);
        QAction* action = nullptr;
        // Menus are searched first. A menu's own action carries its title as text, so both kinds
        // can be compared in the same way.
        if (auto* menu = form().findChild<QMenu*>(name))
            action = menu->menuAction();
        else
            action = form().findChild<QAction*>(name);
        ASSERT_NE(action, nullptr) << i.name;
        EXPECT_EQ(action->text(), QString::fromUtf8(i.caption)) << i.name;
        // An empty key in the table means that the item must have no shortcut.
        EXPECT_EQ(action->shortcut(), QKeySequence(QString::fromLatin1(i.key))) << i.name;
    }
    // The File menu ends with the options, the page set-up and the exit.
    const QStringList file = visibleItems(form().miFile);
    EXPECT_EQ(file.mid(file.size() - 6),
              QStringList({"fDiskTop", "fRun", "fControl", "fOption", "fPrintSetup", "fExit"}));
    // Only the start of the menu is compared, so items after the sixth do not matter here.
    EXPECT_EQ(
        visibleItems(form().miDBA).mid(0, 6),
        QStringList({"dDatabaseInfo", "dNlsPara", "dUserInfo", "dTabSpaceInfo", "dSessionInfo", "dInport"}));
    // Items can exist with their caption and still be hidden or disabled from the start, as these
    // two are.
    EXPECT_FALSE(form().dOracleTools->isVisible());
    EXPECT_FALSE(form().WindowArrange->isEnabled());
}

TEST_F(MenuStatesTest, NotConnectedDisablesDatabaseCommandsAndHidesDbaTools)
{
    registerToolWindows();
    // Online on purpose: the SQL reference is disabled below for want of a connection, not of a
    // network.
    online = true;
    form().miToolClick();
    for (QAction* a : {form().tShowSQLEditor, form().tScriptExc, form().tColumnFind, form().tObjectSearch,
                       form().tSQLReference})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    // The DBA tools are hidden, while the ordinary database commands above stay visible and
    // disabled.
    for (QAction* a : {form().tAnalyze, form().tExtentsView, form().tShowRecyclebin})
        EXPECT_FALSE(a->isVisible()) << a->objectName().toStdString();
    EXPECT_TRUE(form().tGrep->isEnabled()) << "the text search needs no database";
    // Called past the disabled menu item: the command itself must refuse without a connection.
    form().SQLEditorProcExecute();
    EXPECT_EQ(childCount(), 0);
}

TEST_F(MenuStatesTest, CommandsWithoutTheirWindowStayDisabled)
{
    REQUIRE_SERVER();
    // Connected as DBA and online, so the missing windows are the only reason left for a disabled
    // item.
    ASSERT_TRUE(logon(dbaLogon(), "MENUS"));
    online = true;
    form().miToolClick();
    for (QAction* a : {form().tShowSQLEditor, form().tGrep, form().tAnalyze, form().tSQLReference,
                       form().tSetupTools, form().GrepProc})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    // Visible follows the user, enabled follows the window, so this item can be seen but not used.
    EXPECT_TRUE(form().tAnalyze->isVisible());
    // Called directly, the command must also cope with the missing window and open nothing.
    form().GrepProcExecute();
    EXPECT_EQ(childCount(), 0);
    // A class registered later counts from the next opening of the menu.
    registerFake("TfrmGrep");
    form().miToolClick();
    EXPECT_TRUE(form().tGrep->isEnabled());
}

TEST_F(MenuStatesTest, DbaToolsFollowTheUserAndTheServerVersion)
{
    REQUIRE_SERVER();
    registerToolWindows();
    struct Case {
        const char* version;
        DemoLogon who;
        // The recycle bin needs both a DBA and server version 10 or later: version 9 fails on the
        // second, the last case on the first.
        bool dbaItems, recyclebin;
    } cases[] = {
        {"9", dbaLogon(), true, false},
        {"10", dbaLogon(), true, true},
        {"11", dbaLogon(), true, true},
        {"11", appLogon(), false, false},
    };
    for (const Case& c : cases) {
        qputenv("ZELVAR_SERVER_VERSION", c.version);
        // Version and user together give each case its own server name. The two cases of version
        // 11 differ by the user.
        const QString server = QStringLiteral("MENUV%1%2").arg(c.version, c.who.user);
        ASSERT_TRUE(logon(c.who, server)) << c.version;
        // Each case starts offline and goes online further down, which shows that the SQL
        // reference needs the network besides the connection.
        online = false;
        form().miToolClick();
        const std::string label = std::string(c.version) + " " + c.who.user.toStdString();
        EXPECT_EQ(form().tAnalyze->isVisible(), c.dbaItems) << label;
        EXPECT_EQ(form().tExtentsView->isVisible(), c.dbaItems) << label;
        EXPECT_EQ(form().tShowRecyclebin->isVisible(), c.recyclebin) << label;
        EXPECT_EQ(form().miDBA->menuAction()->isVisible(), c.dbaItems) << label;
        EXPECT_TRUE(form().tShowSQLEditor->isEnabled()) << label;
        EXPECT_FALSE(form().tSQLReference->isEnabled()) << "offline: " << label;
        online = true;
        form().miToolClick();
        EXPECT_TRUE(form().tSQLReference->isEnabled()) << label;
        // After the connection is closed, the next opening of the menu must hide the DBA tools
        // again.
        dmMain->DB->Close();
        form().miToolClick();
        EXPECT_FALSE(form().tAnalyze->isVisible()) << label;
    }
}

TEST_F(MenuStatesTest, HelpWebItemsNeedTheNetwork)
{
    // An item without a command is disabled in any case. Empty commands are set so that only the
    // online state decides.
    for (const char* name :
         {"hOnlineDocument", "hHomePage", "hSupport", "hUpdateCheck", "hOracleHome", "hDeveloperSite"})
        zelvar::shell::menuCommand(QLatin1String(name)) = [](TfrmMain&) {};
    online = false;
    form().miHelpClick();
    for (QAction* a : {form().hOnlineDocument, form().hHomePage, form().hSupport, form().hOracleHome,
                       form().hDeveloperSite})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    // The update check is hidden when offline, while the other web items stay visible and
    // disabled.
    EXPECT_FALSE(form().hUpdateCheck->isVisible());
    EXPECT_TRUE(form().hContents->isEnabled());
    online = true;
    form().miHelpClick();
    EXPECT_TRUE(form().hHomePage->isEnabled());
    EXPECT_TRUE(form().hUpdateCheck->isVisible());
    // Still online, so the missing command is now the only reason for the disabled item. This also
    // clears the program-wide commands for later tests.
    for (const char* name :
         {"hOnlineDocument", "hHomePage", "hSupport", "hUpdateCheck", "hOracleHome", "hDeveloperSite"})
        zelvar::shell::menuCommand(QLatin1String(name)) = nullptr;
    form().miHelpClick();
    EXPECT_FALSE(form().hHomePage->isEnabled()) << "without its command the item is disabled";
}

TEST_F(MenuStatesTest, ExternalToolsFollowTheFixedItemsAndAChangedList)
{
    auto tool = [](const QString& title) {
        auto info = std::make_shared<TToolInfo>();
        info->title = title;
        info->file = "/bin/true";
        return info;
    };
    // The list must be filled before the menu opens, as the entries are made then.
    ToolList = {tool("one"), tool("two")};
    form().miToolClick();
    const int fixed = form().FixedToolItemCount();
    // Reads the menu anew at each call and skips the fixed items, leaving the external tools.
    auto toolTitles = [&] {
        QStringList titles;
        const auto actions = form().miTool->actions();
        for (int i = fixed; i < actions.size(); ++i)
            titles << actions[i]->text();
        return titles;
    };
    EXPECT_EQ(toolTitles(), QStringList({"one", "two"}));
    EXPECT_FALSE(form().miTool->actions()[fixed]->isEnabled()) << "no tool runner yet";
    // Same count and no rebuild flag: the entries stay as they are.
    ToolList = {tool("three"), tool("four")};
    form().miToolClick();
    EXPECT_EQ(toolTitles(), QStringList({"one", "two"}));
    // Asks for new entries although the number of tools is unchanged. Opening the menu rebuilds
    // them and clears the flag.
    form().ToolsMenuRebuild = true;
    int ran = -1;
    zelvar::shell::externalToolRunner() = [&](TfrmMain&, int index) { ran = index; };
    form().miToolClick();
    EXPECT_EQ(toolTitles(), QStringList({"three", "four"}));
    EXPECT_FALSE(form().ToolsMenuRebuild);
    // The second entry after the fixed items gives index 1, so the runner counts tools from 0 and
    // not menu positions.
    form().miTool->actions()[fixed + 1]->trigger();
    EXPECT_EQ(ran, 1);
    // The runner refers to a local of this test and must not outlive it.
    zelvar::shell::externalToolRunner() = nullptr;
}

TEST_F(MenuStatesTest, SqlEditorOpensFromTheMenuWhileConnected)
{
    REQUIRE_SERVER();
    registerFake("TfrmSQLEditor");
    // Lets the fake editor record the text it is given.
    addOperation("TfrmSQLEditor", "SetSQLText");
    ASSERT_TRUE(logon(appLogon(), "MENUEDIT"));
    form().miToolClick();
    ASSERT_TRUE(form().tShowSQLEditor->isEnabled());
    // Triggers the menu item twice instead of calling the function, so the connection of the item
    // is tested too.
    form().tShowSQLEditor->trigger();
    form().tShowSQLEditor->trigger();
    EXPECT_EQ(form().CountSqlEditors(), 2) << "each command opens a new editor";
    auto* editor = zelvar::shell::windowAs<FakeWindow>(form().NewSQLEditor("SELECT 1 FROM DUAL"));
    ASSERT_NE(editor, nullptr);
    // One call with the whole text. This third editor is a new window, so nothing from the first
    // two appears.
    EXPECT_EQ(editor->calls, QStringList({"SetSQLText:SELECT 1 FROM DUAL"}));
    EXPECT_EQ(form().CountSqlEditors(), 3);
}

TEST_F(MenuStatesTest, TheActiveChildsPublishedMenusStandInTheMenuBar)
{
    auto captions = [&] {
        QStringList out;
        for (QAction* a : form().MainMenu->actions())
            if (a->isVisible()) out << a->text();
        return out;
    };
    // The menu bar without a child, to compare with later.
    const QStringList plain = captions();
    auto* child = new QMdiSubWindow;
    child->setWidget(new QWidget);
    // One menu hangs on the inner widget and the other on the sub-window, and both must be found.
    // The later one is made first, so the order of creation cannot give the right places.
    auto* late = new QMenu(QStringLiteral("後(&L)"), child->widget());
    // The group index decides the place in the bar: 45 lands right after the tool menu, 15 right
    // after the file menu.
    late->setProperty("GroupIndex", 45);
    auto* early = new QMenu(QStringLiteral("前(&E)"), child);
    early->setProperty("GroupIndex", 15);
    new QMenu(QStringLiteral("ポップアップ"), child); // no group index: not a menu bar entry
    form().ClientArea->addSubWindow(child);
    child->show();
    form().ClientArea->setActiveSubWindow(child);
    // The menus change when the activation is handled, so the waiting events are run before each
    // look at the bar.
    QCoreApplication::processEvents();
    QStringList merged = captions();
    EXPECT_EQ(merged.size(), plain.size() + 2);
    EXPECT_EQ(merged.indexOf(QStringLiteral("前(&E)")), merged.indexOf(form().miFile->title()) + 1);
    EXPECT_EQ(merged.indexOf(QStringLiteral("後(&L)")), merged.indexOf(form().miTool->title()) + 1);

    // Another child without menus takes them out again; coming back brings them back once.
    auto* other = new QMdiSubWindow;
    other->setWidget(new QWidget);
    form().ClientArea->addSubWindow(other);
    other->show();
    form().ClientArea->setActiveSubWindow(other);
    QCoreApplication::processEvents();
    EXPECT_EQ(captions(), plain);
    form().ClientArea->setActiveSubWindow(child);
    QCoreApplication::processEvents();
    // The whole list is compared, so a menu added twice or in another place would show.
    EXPECT_EQ(captions(), merged);
    // The active child is deleted while its menus stand in the bar. They must leave with it,
    // without another child taking its place.
    delete child;
    delete other;
    QCoreApplication::processEvents();
    EXPECT_EQ(captions(), plain);
}
