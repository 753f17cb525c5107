// The action-module and plug-in hosts on a temporary program folder: which libraries
// load, the order of the calls both kinds receive, the plug-in menus, [PlugIns] and
// the plug-in settings dialog.
#include "ModuleHostFixture.h"

#include "core/Settings.h"
#include "platform/IniFile.h"
#include "shell/SetupPlugIn.h"
#include "shell/Splash.h"

#include "LayoutCheck.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

namespace zelvar::test {
namespace {

// Each test puts its modules and settings on disk first and then calls start(), which installs the
// hosts and makes the main process, so a file added later plays no part in the load. What the
// modules were told is read back from the log through calls() and events(). Ending the process
// with process.reset() is a step of its own: it sends OnDestroy and writes the [PlugIns] section,
// which the tests read only after it.
class ModuleHostTest : public ModuleHostFixture {
protected:
    // The captions of a menu's items (separators as "-").
    static QStringList captions(QMenu* menu)
    {
        QStringList out;
        for (QAction* a : menu->actions())
            out << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return out;
    }
    // The caption must match exactly, "&" included, and the first match wins. The result is null
    // when nothing matches and the callers use it at once, so ask only for captions that a check
    // has already found in the menu.
    static QAction* actionNamed(QMenu* menu, const QString& caption)
    {
        for (QAction* a : menu->actions())
            if (a->text() == caption) return a;
        return nullptr;
    }
    // Joins the section to one text, the count first and then the raw items, such as "1|1,<path>".
    // A missing Count reads as -1, which skips the loop and gives just "-1", so it cannot be
    // mistaken for an empty list with "0".
    QString plugInsSection() const
    {
        TIniFile ini(ConfigFileName);
        QStringList lines;
        const int count = ini.ReadInteger(QStringLiteral("PlugIns"), QStringLiteral("Count"), -1);
        lines << QString::number(count);
        for (int i = 0; i < count; ++i)
            lines << ini.ReadString(QStringLiteral("PlugIns"), QStringLiteral("Item%1").arg(i), QString());
        return lines.join('|');
    }
};

// Takes the lines of a single file, as calls(file) returns them: with the file name still in front
// no line would match. "RegisterCallback 21" gives "21", and other calls such as QueryStatus are
// dropped, so the order of registration can be compared by itself.
QStringList idsOf(const QStringList& registrations)
{
    QStringList ids;
    for (const QString& line : registrations)
        if (line.startsWith(QLatin1String("RegisterCallback "))) ids << line.section(' ', 1);
    return ids;
}

TEST_F(ModuleHostTest, ActionModulesLoadOnceListedAndCommandsReachTheFirstOfAnId)
{
    // The leading letters fix the expected list order. This module and c_second.so share action id
    // 2, so that the lookup by id has two candidates to choose from.
    addModule("action_full", "BIN", "a_first.so", {"name=Export", "action=2"});
    addModule("action_noquery", "BIN", "b_noquery.so");
    addModule("action_full", "BIN", "c_second.so", {"name=Other", "action=2"});
    addModule("action_broken", "BIN", "d_broken.so", {"action=5"});
    writeFile("prog/BIN/e_text.so", "not a library\n");
    addModule("action_full", "BIN", "f_upper.SO", {"name=Upper", "action=7"});
    // The same library as a_first.so under another suffix, so only its name can keep it out. The
    // upper-case .SO above does load.
    addModule("action_full", "BIN", "g_other.dll", {"action=8"});
    start();

    ASSERT_TRUE(ActionModuleList);
    QStringList listed;
    for (const TActionInfo& info : *ActionModuleList)
        listed << QStringLiteral("%1 %2 %3")
                      .arg(QFileInfo(info.LibraryPath).fileName())
                      .arg(info.ActionId)
                      .arg(QString::fromUtf16(info.DisplayName));
    // Sharing an id does not remove a module from the list: both modules with id 2 stay, in file
    // name order.
    EXPECT_EQ(listed.join('|'), "a_first.so 2 Export|c_second.so 2 Other|f_upper.SO 7 Upper");

    // Each listed module: QueryStatus (id preset to -1), the 45 ids ascending, OnCreate.
    const QStringList expectedIds = QStringLiteral("1 2 3 4 5 6 22 23 24 25 26 27 28 29 30 35 36 37 38 39 40 "
                                                   "61 62 63 64 65 66 67 68 69 70 71 72 "
                                                   "91 92 93 94 95 96 97 98 197 198 199 200")
                                        .split(' ');
    for (const QString file : {"a_first.so", "c_second.so", "f_upper.SO"}) {
        const QStringList mine = calls(file);
        // Stops here for a module that logged nothing, because first() and last() below need a
        // list that is not empty.
        ASSERT_FALSE(mine.isEmpty()) << file.toStdString();
        EXPECT_EQ(mine.first(), "QueryStatus -1") << file.toStdString();
        EXPECT_EQ(idsOf(mine), expectedIds) << file.toStdString();
        EXPECT_EQ(mine.last(), "OnCreate") << file.toStdString();
    }
    // Without QueryStatus: the callbacks only, never told anything.
    EXPECT_EQ(idsOf(calls("b_noquery.so")), expectedIds);
    // events() leaves out the registrations, so this shows that the module got no QueryStatus and
    // no OnCreate either.
    EXPECT_TRUE(events("b_noquery.so").isEmpty());
    // The broken library, the text file and another suffix did not load.
    EXPECT_TRUE(calls("d_broken.so").isEmpty());
    EXPECT_TRUE(calls("g_other.dll").isEmpty());

    // The result is a position in the list, not an id: a_first.so is 0, c_second.so 1 and
    // f_upper.SO 2. Id 2 therefore gives the first of its two modules, and id 3, which no module
    // has, gives -1.
    EXPECT_EQ(FindActionIndex(2), 0);
    EXPECT_EQ(FindActionIndex(7), 2);
    EXPECT_EQ(FindActionIndex(3), -1);
    // Drops what the start logged, so that the comparison below holds the commands alone.
    clearCalls();
    EXPECT_EQ(ActionExecute(2, 4), 40);
    EXPECT_EQ(ActionExecute(9, 1), -1);
    // The log keeps only the first letter of each text argument ("ZELVAR" becomes Z), so the
    // expected line proves the order of the arguments but not their full text.
    ActionExecuteObjectCreator(2, 1, "C", "ZELVAR", "SCOTT", "ORCL");
    ActionExecuteGrantPriv(7, 2, "SELECT ANY TABLE");
    // Neither c_second.so nor the command for id 9 appears: a command goes to one module, and an
    // unknown id reaches none.
    EXPECT_EQ(events().join('|'), "a_first.so OnMenuClick 4|a_first.so OnObjectCreatorClick 1 C Z S O|"
                                  "f_upper.SO OnGrantPrivClick 2 S");
}

// No module is added, so the hosts start with nothing to load. The lists still have to exist, and
// commands have to answer as they do for an unknown id.
TEST_F(ModuleHostTest, AnEmptyProgramFolderLoadsNothingAndCommandsDoNothing)
{
    start();
    ASSERT_TRUE(ActionModuleList);
    EXPECT_TRUE(ActionModuleList->empty());
    EXPECT_EQ(ActionExecute(2, 1), -1);
    EXPECT_EQ(LoadedPlugInCount(), 0);
    // The two that remain are the settings entry and the separator below it, which belong to the
    // menu itself.
    EXPECT_EQ(captions(form().miPlugIn).size(), 2);
    // The splash still tells that every action module is in.
    ASSERT_NE(frmOpen, nullptr);
    EXPECT_EQ(frmOpen->lblStatus->text(), "すべてのアクションが組み込まれました。");
}

// Follows one enabled plug-in, one disabled plug-in and one action module from load to shutdown.
// Being disabled does not silence a plug-in altogether: it misses OnCreate and OnConnectionChange
// but still gets OnActivate, OnDeactivate and OnDestroy.
TEST_F(ModuleHostTest, NotificationsReachActionModulesFirstAndActivationOnce)
{
    REQUIRE_SERVER();
    addModule("action_full", "BIN", "act.so", {"action=2"});
    addModule("plugin_full", "PLUGINS", "p_on.so", {"name=On"});
    const QString off = addModule("plugin_full", "PLUGINS", "p_off.so", {"name=Off", "item1=Hidden"});
    // The digit before the comma is the enabled flag, so p_off.so starts disabled. p_on.so has no
    // entry and counts as a new plug-in, which starts enabled.
    writeFile("prog/TELO.CFG", ("[PlugIns]\r\nCount=1\r\nItem0=0," + off + "\r\n").toUtf8());
    start();
    // At load the plug-ins come before the action modules, the reverse of the order in which later
    // notifications go out. p_off.so is asked for its menu item but gets no OnCreate, while
    // p_on.so has no items and so logs no CreateMenuItem.
    EXPECT_EQ(events().join('|'), "p_off.so QueryStatus 0|p_off.so PlugInVersion|p_off.so CreateMenuItem 1|"
                                  "p_on.so QueryStatus 1|p_on.so PlugInVersion|p_on.so OnCreate|"
                                  "act.so QueryStatus -1|act.so OnCreate");
    clearCalls();
    form().FormActivate();
    // The activation defers its work, so the events have to run before the log can show
    // OnActivate. Running them after both activations proves that the second one adds nothing.
    settle();
    form().FormActivate();
    settle();
    form().FormDeactivate();
    form().FormDeactivate();
    ASSERT_TRUE(logon(appLogon(), QStringLiteral("<LOCAL>")));
    dmMain->DB->Close();
    // Two activations give one round of OnActivate, but each deactivation gives a round of its
    // own. The logon and the closing of the connection together give two rounds of
    // OnConnectionChange, both without p_off.so.
    EXPECT_EQ(events().join('|'), "act.so OnActivate|p_off.so OnActivate|p_on.so OnActivate|"
                                  "act.so OnDeactivate|p_off.so OnDeactivate|p_on.so OnDeactivate|"
                                  "act.so OnDeactivate|p_off.so OnDeactivate|p_on.so OnDeactivate|"
                                  "act.so OnConnectionChange|p_on.so OnConnectionChange|"
                                  "act.so OnConnectionChange|p_on.so OnConnectionChange");
    clearCalls();
    process.reset();
    EXPECT_EQ(events().join('|'), "act.so OnDestroy|p_off.so OnDestroy|p_on.so OnDestroy");
    // After shutdown the lists themselves are gone, unlike a start without modules, where the list
    // exists and is empty.
    EXPECT_FALSE(ActionModuleList);
    EXPECT_FALSE(PlugInList);
}

TEST_F(ModuleHostTest, PlugInsPlaceTheirItemsAndAreReachedByLoadIndex)
{
    // Without QueryStatus this library takes load index 0 but gets no entry in the list, so from
    // here on load index and list position differ by one.
    addModule("plugin_noquery", "PLUGINS", "p0.so", {"item1=Never"});
    // The items cover the ways to place an entry: plain text, a separator, a menu named without
    // and with "&", an unknown menu with two captions, and a name that is only part of a menu's
    // caption. Item 4 is left out, so the numbers have a gap.
    const QString p1 =
        addModule("plugin_full", "PLUGINS", "p1.so",
                  {"name=First", "version=1.2", "item1=Run first", "item2=-", "item3=ツール(T)/Tool entry",
                   "item5=Nowhere/Left/Right", "item6=ツール/Not tools", "item7=ツール(&T)/"});
    const QString p2 = addModule("plugin_noversion", "PLUGINS", "p2.so", {"name=Second", "item4=Run second"});
    const QString p3 = addModule("plugin_full", "PLUGINS", "p3.so", {"name=Third", "item1=Off item"});
    const QString gone = tmp.file("prog/PLUGINS/gone.so");
    // The settings name a file that does not exist, then p3.so, then p1.so, and leave out p2.so.
    // The order differs from that of the file names on purpose, to show which of the two decides.
    writeFile("prog/TELO.CFG",
              ("[PlugIns]\r\nCount=3\r\nItem0=1," + gone + "\r\nItem1=0," + p3 + "\r\nItem2=1," + p1 + "\r\n")
                  .toUtf8());
    start();

    // The library without QueryStatus counts for the load index but has no record.
    ASSERT_TRUE(PlugInList);
    QStringList listed;
    for (const TPlugInInfo& info : *PlugInList)
        listed << QStringLiteral("%1 %2 %3 %4 %5")
                      .arg(QFileInfo(info.LibraryPath).fileName())
                      .arg(info.LoadIndex)
                      .arg(QString::fromUtf16(info.DisplayName), QString::fromUtf16(info.Version))
                      .arg(info.Enabled);
    // File name order wins over the order in the settings, which supply only the enabled flag.
    // p2.so shows the text for a missing version, while p3.so has a version function that gives an
    // empty text, hence the two spaces.
    EXPECT_EQ(listed.join('|'), "p1.so 1 First 1.2 1|p2.so 2 Second バージョン情報が設定されていません！ 1|"
                                "p3.so 3 Third  0");
    // Three plug-ins count although the load index runs up to 3, because p0.so has an index but no
    // record.
    EXPECT_EQ(LoadedPlugInCount(), 3);
    EXPECT_EQ(calls("p0.so").filter("RegisterCallback").size(), 44);
    // Id 21 is among the plug-in callbacks, while the action modules' list of ids goes from 6 to
    // 22.
    EXPECT_EQ(idsOf(calls("p1.so")).mid(0, 12).join(' '), "1 2 3 4 5 6 21 22 23 24 25 26");
    EXPECT_EQ(events("p3.so").join('|'), "QueryStatus 3|PlugInVersion|CreateMenuItem 1");

    // The first part names a top-level menu by its caption with or without "&"; any
    // other text puts the items under the plug-in menu.
    EXPECT_EQ(captions(form().miPlugIn), QStringList({"プラグインの設定(&S)", "-", "Run first", "-", "Left",
                                                      "Right", "Not tools", "Run second"}));
    const QStringList tools = captions(form().miTool);
    // Only the end is compared because the tools menu has items of its own in front. The separator
    // comes from item7, whose text after the slash is empty.
    EXPECT_EQ(tools.mid(tools.size() - 2), QStringList({"Tool entry", "-"}));
    // The argument is the load index, so 1 is p1.so. The texts come back as the plug-in gave them,
    // menu part included, and the missing item 4 leaves a gap in the numbers.
    EXPECT_EQ(
        GetPlugInMenuText(1),
        "1: Run first\r\n2: -\r\n3: ツール(T)/Tool entry\r\n5: Nowhere/Left/Right\r\n6: ツール/Not tools\r\n"
        "7: ツール(&T)/\r\n");
    EXPECT_EQ(GetPlugInMenuText(3), "1: Off item\r\n");
    // The library without QueryStatus announced its entry, which no menu shows.
    EXPECT_EQ(GetPlugInMenuText(0), "1: Never\r\n");

    // A click reaches the plug-in of the entry's load index with the item number.
    clearCalls();
    // The number passed on is the plug-in's own item number, not the position in the menu: "Run
    // second" is item4 of p2.so and "Right" comes from item5 of p1.so.
    actionNamed(form().miPlugIn, "Run second")->trigger();
    actionNamed(form().miPlugIn, "Right")->trigger();
    EXPECT_EQ(events().join('|'), "p2.so OnMenuClick 4|p1.so OnMenuClick 5");

    // Callback 21: the item of an enabled plug-in; nothing for a disabled one.
    auto enable = callbackOf<TCbEnableMenuItem>(p1, cbEnableMenuItem);
    ASSERT_TRUE(enable);
    // The arguments are load index, item number and state, where 0 disables and -1 enables.
    enable(1, 1, 0);
    EXPECT_FALSE(actionNamed(form().miPlugIn, "Run first")->isEnabled());
    enable(1, 1, -1);
    EXPECT_TRUE(actionNamed(form().miPlugIn, "Run first")->isEnabled());
    enable(2, 4, 0);
    EXPECT_FALSE(actionNamed(form().miPlugIn, "Run second")->isEnabled());
    // Neither call has a menu item to act on: plug-in 3 is disabled, and plug-in 1 has no item 42.
    // Both have to pass without effect.
    enable(3, 1, 0);
    enable(1, 42, 0);
    EXPECT_EQ(FindPlugInItem(3, 1), nullptr);

    // Shutdown: the list written in list order (the gone file dropped), then told.
    clearCalls();
    process.reset();
    // p2.so is now saved as enabled, p3.so keeps its 0, and p0.so is not written because it has no
    // record.
    EXPECT_EQ(plugInsSection(), "3|1," + p1 + "|1," + p2 + "|0," + p3);
    EXPECT_EQ(events().join('|'), "p1.so OnDestroy|p2.so OnDestroy|p3.so OnDestroy");
}

// An entry is "<flag>,<path>" and only its first comma separates. If the path were cut at the
// second one, the settings would no longer match the file, and the plug-in would come up as a new,
// enabled one.
TEST_F(ModuleHostTest, APathWithACommaStaysOneEntry)
{
    const QString odd = addModule("plugin_full", "PLUGINS", "with,comma.so", {"name=Odd", "item1=Odd item"});
    writeFile("prog/TELO.CFG", ("[PlugIns]\r\nCount=1\r\nItem0=0," + odd + "\r\n").toUtf8());
    start();
    ASSERT_EQ(PlugInList->size(), 1u);
    EXPECT_FALSE(PlugInList->front().Enabled);
    EXPECT_EQ(PlugInList->front().LibraryPath, odd);
    EXPECT_EQ(captions(form().miPlugIn).size(), 2);
    process.reset();
    EXPECT_EQ(plugInsSection(), "1|0," + odd);
}

TEST_F(ModuleHostTest, TheSettingsDialogSwitchesPlugInsAndPlacesEachItemOnce)
{
    const QString p1 =
        addModule("plugin_full", "PLUGINS", "p1.so",
                  {"name=First", "version=1.0", "item1=Run first", "item2=ツール(&T)/Tool entry"});
    const QString p2 = addModule("plugin_full", "PLUGINS", "p2.so", {"name=Second", "item1=Run second"});
    start();
    ASSERT_TRUE(form().pSetupPlugIn->isEnabled());
    // The click at the end does not return until the dialog closes, so the action is queued
    // beforehand and runs inside the dialog's event loop. Each action must therefore close the
    // dialog itself with OK or Cancel. The references captured by the timer stay valid because
    // runDialog is still waiting at that time.
    auto runDialog = [&](const std::function<void(TfrmSetupPlugIn&)>& act) {
        QTimer::singleShot(0, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<QDialog*>(w);
                    dialog && dialog->objectName() == "frmSetupPlugIn")
                    act(*static_cast<TfrmSetupPlugIn*>(dialog));
        });
        form().pSetupPlugInClick();
    };

    // The list shows each plug-in; Cancel changes nothing.
    QStringList rows;
    runDialog([&](TfrmSetupPlugIn& d) {
        for (int i = 0; i < d.lvPlugInList->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = d.lvPlugInList->topLevelItem(i);
            rows << QStringLiteral("%1 %2 %3 %4 %5")
                        .arg(item->checkState(0) == Qt::Checked)
                        .arg(item->text(0), item->text(1), item->text(2),
                             QFileInfo(item->text(3)).fileName());
        }
        d.lvPlugInList->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
        d.btnCancel->click();
    });
    // The gap in the second row is the empty version, since p2.so sets none.
    EXPECT_EQ(rows.join('|'), "1 First 1.0 0 p1.so|1 Second  1 p2.so");
    EXPECT_TRUE(PlugInList->front().Enabled);

    // OK with the first unchecked: its items go, the second is told of the rebuild.
    clearCalls();
    runDialog([](TfrmSetupPlugIn& d) {
        d.lvPlugInList->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
        d.btnOK->click();
    });
    EXPECT_FALSE(PlugInList->front().Enabled);
    EXPECT_EQ(captions(form().miPlugIn), QStringList({"プラグインの設定(&S)", "-", "Run second"}));
    EXPECT_FALSE(captions(form().miTool).contains("Tool entry"));
    // Only the plug-in that is still enabled hears of the change. The one switched off gets no
    // call at all, not even OnDestroy.
    EXPECT_EQ(events().join('|'), "p2.so OnConnectionChange");

    // Checked again (twice over): every item once, also the one in the tools menu.
    for (int round = 0; round < 2; ++round)
        runDialog([](TfrmSetupPlugIn& d) {
            // In the second round the box is already checked, so OK confirms an unchanged state.
            // That is where a rebuild that failed to remove the old items would show them twice.
            d.lvPlugInList->topLevelItem(0)->setCheckState(0, Qt::Checked);
            d.btnOK->click();
        });
    form().miToolClick();
    EXPECT_EQ(captions(form().miPlugIn),
              QStringList({"プラグインの設定(&S)", "-", "Run first", "Run second"}));
    // Counts instead of asking contains(), which would not notice a duplicate.
    EXPECT_EQ(captions(form().miTool).count("Tool entry"), 1);

    // The pop-up shows the selected plug-in's menu entries.
    runDialog([](TfrmSetupPlugIn& d) {
        d.lvPlugInList->setCurrentItem(d.lvPlugInList->topLevelItem(0));
        d.PlugInPopupPopup();
        EXPECT_TRUE(d.ShowMenu1->isVisible());
        d.ShowMenu1Click();
        // Both the selection and the current item are cleared, so that no plug-in is left for the
        // pop-up to refer to.
        d.lvPlugInList->clearSelection();
        d.lvPlugInList->setCurrentItem(nullptr);
        d.PlugInPopupPopup();
        EXPECT_FALSE(d.ShowMenu1->isVisible());
        d.btnCancel->click();
    });
    ASSERT_FALSE(messages.shown.isEmpty());
    EXPECT_EQ(messages.shown.last().caption, "プラグイン・メニュー");
    EXPECT_EQ(messages.shown.last().text, "1: Run first\r\n2: ツール(&T)/Tool entry\r\n");
    (void)p2;
    (void)p1;
}

// No settings file is written beforehand, so the 1 in the saved entry comes from the default for a
// plug-in that is met for the first time.
TEST_F(ModuleHostTest, ANewPlugInIsSavedEnabled)
{
    const QString p = addModule("plugin_full", "PLUGINS", "fresh.so", {"name=Fresh"});
    start();
    process.reset();
    EXPECT_EQ(plugInsSection(), "1|1," + p);
}

// As a new user meets it: a plug-in in PLUGINS shows its items, the settings dialog
// lists it with nothing cut off, and unchecking it hides them. The pictures go to
// the screenshot folder.
TEST_F(ModuleHostTest, APlugInAsANewUserMeetsIt)
{
    addModule("plugin_full", "PLUGINS", "sample.so",
              {"name=サンプル・プラグイン", "version=1.0.0", "item1=サンプルの実行(&R)", "item2=-",
               "item3=サンプルの設定...", "item4=ツール(&T)/サンプル・ツール"});
    start();
    form().show();
    form().miPlugIn->menuAction()->setVisible(LoadedPlugInCount() > 0);
    QApplication::processEvents();
    // The events have to run between popup() and the screenshot so that the menu is painted, and
    // the menu is hidden again before the next one is taken.
    auto shootMenu = [&](QMenu* menu, const QString& name) {
        menu->popup(form().mapToGlobal(QPoint(40, 40)));
        QApplication::processEvents();
        saveScreenshot(menu, name);
        menu->hide();
    };
    EXPECT_EQ(captions(form().miPlugIn),
              QStringList({"プラグインの設定(&S)", "-", "サンプルの実行(&R)", "-", "サンプルの設定..."}));
    shootMenu(form().miPlugIn, "plugin-menu");
    shootMenu(form().miTool, "plugin-tools-menu");

    // Shown with show() and not through the menu command, so the test goes on while the dialog is
    // open and can take pictures of it.
    TfrmSetupPlugIn dialog(&form());
    dialog.show();
    QApplication::processEvents();
    const QString shot = saveScreenshot(&dialog, "plugin-settings");
    const QList<ClippedText> clipped = findClippedTexts(&dialog);
    EXPECT_TRUE(clipped.isEmpty()) << shot.toStdString() << "\n" << describe(clipped).toStdString();
    dialog.lvPlugInList->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    saveScreenshot(&dialog, "plugin-settings-unchecked");
    // No OK button is pressed here, so the test carries out the steps itself. The checks are
    // applied first, because the rebuild below places items according to the enabled flags.
    ApplyPlugInChecks(dialog.Checks());
    dialog.close();
    RebuildPlugInMenu(form());
    EXPECT_EQ(captions(form().miPlugIn), QStringList({"プラグインの設定(&S)", "-"}));
    EXPECT_FALSE(captions(form().miTool).contains("サンプル・ツール"));
    shootMenu(form().miPlugIn, "plugin-menu-unchecked");
}

} // namespace
} // namespace zelvar::test
