// The main window's commands (its menus, the action list, the bookmark bar and the
// status bar): none is enabled while the window or action module it opens is not
// there, and one registering or loading enables its commands at once by their rules.
#include "MainFormFixture.h"

#include "CommandWalk.h"
#include "components/ListViewEx.h"
#include "platform/TextFiles.h"
#include "shell/ActionHost.h"
#include "shell/ScriptRunner.h"
#include "shell/SqlPlus.h"

#include <QMenu>
#include <QTreeWidget>

using namespace zelvar::test;

namespace {

class MainCommandWalk : public MainFormFixture {
protected:
    void SetUp() override
    {
        MainFormFixture::SetUp();
        form().resize(1000, 700);
        form().show();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        if (ActionModuleList)
            std::erase_if(*ActionModuleList, [](const TActionInfo& info) { return info.Module == nullptr; });
        MainFormFixture::TearDown();
    }
};

} // namespace

TEST_F(MainCommandWalk, NoEnabledCommandLacksItsWindowOrModule)
{
    REQUIRE_SERVER();
    // A DBA logon on a server of version 10: every menu with all its items; a table
    // selected on the bookmark bar, so that its pop-up shows the object commands.
    zelvar::platform::saveSjisLines(BookmarkFilePath(dbaLogon().user.toUpper()),
                                    {"ZELVAR;DEPT;TABLE;d", "ZELVAR;EMP_SEQ;SEQUENCE;s"});
    ASSERT_TRUE(logon(dbaLogon(), QStringLiteral("<LOCAL>")));
    QApplication::processEvents();
    ASSERT_NE(form().BookmarkList, nullptr);
    ASSERT_EQ(form().BookmarkList->topLevelItemCount(), 2);
    form().BookmarkList->topLevelItem(0)->setSelected(true);
    form().BookmarkList->setCurrentItem(form().BookmarkList->topLevelItem(0), 0,
                                        QItemSelectionModel::NoUpdate);
    // With the main window's own children: the script runner and the SQL*Plus console.
    QPointer<TfrmScriptExc> runner = new TfrmScriptExc(&form());
    QPointer<TfrmSQLPlus> console = new TfrmSQLPlus(&form());
    QApplication::processEvents();
    const QStringList dead = deadCommands({&form(), runner.data(), console.data()});
    EXPECT_TRUE(dead.isEmpty()) << dead.join(QLatin1Char('\n')).toStdString();
    delete runner.data();
    delete console.data();
}

TEST_F(MainCommandWalk, RegisteringEnablesTheCommandsWithoutAMenuRefresh)
{
    REQUIRE_SERVER();
    ASSERT_TRUE(logon(dbaLogon(), QStringLiteral("<LOCAL>")));
    TfrmMain& f = form();
    f.UpdateMenuStates();
    EXPECT_FALSE(f.tGrep->isEnabled());
    EXPECT_FALSE(f.bmOpen1->isEnabled());
    EXPECT_FALSE(f.dInport->isEnabled());
    registerFake(QStringLiteral("TfrmGrep"));
    registerFake(QStringLiteral("TfrmTableView"));
    EXPECT_TRUE(f.tGrep->isEnabled());
    EXPECT_TRUE(f.GrepProc->isEnabled());
    EXPECT_TRUE(f.bmOpen1->isEnabled());
    // Properties need both dialogs: a name may be a table's or a view's.
    registerModal(QStringLiteral("TfrmPropertieTable"));
    EXPECT_FALSE(f.bmProperty1->isEnabled());
    registerModal(QStringLiteral("TfrmPropertieView"));
    EXPECT_TRUE(f.bmProperty1->isEnabled());
    // The import and export items follow the export/import module (id 2).
    if (!ActionModuleList) CreateActionList();
    ActionModuleList->push_back({nullptr, 2, QString(), nullptr});
    zelvar::shell::refreshBoundCommands();
    // Every wizard of the module is built: all four items follow it.
    for (QAction* a : {f.dExport, f.dInport, f.dImportdp, f.dExportdp})
        EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
    ActionModuleList->pop_back();
    zelvar::shell::refreshBoundCommands();
    EXPECT_FALSE(f.dExport->isEnabled());
    // The rule still holds: without a connection the database commands stay off.
    registerFake(QStringLiteral("TfrmObjectSearch"));
    EXPECT_TRUE(f.tObjectSearch->isEnabled());
    dmMain->DB->Close();
    f.UpdateMenuStates();
    EXPECT_FALSE(f.tObjectSearch->isEnabled());
    zelvar::shell::unregisterWindowClass(QStringLiteral("TfrmGrep"));
    EXPECT_FALSE(f.tGrep->isEnabled());
}
