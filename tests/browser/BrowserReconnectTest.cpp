// The object browser across "disconnect and connect" from the main window: the closed
// browser and the other windows leave the task bar at once, and the new logon opens a
// new browser (the old one is deleted only after the logon dialog has closed).
#include "layout/BrowserLayoutFixture.h"

#include "browser/ObjectList.h"
#include "core/ProgramLists.h"
#include "shell/BaseClassMDIForm.h"
#include "shell/DBConnect.h"
#include "shell/MainConnection.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTimer>
#include <QTreeWidget>

using namespace zelvar::test;

namespace {

// Closes the browser and clears its hooks after each test, as the layout tests do.
class BrowserReconnectTest : public zelvar::test::BrowserLayoutFixture {
protected:
    void SetUp() override
    {
        BrowserLayoutFixture::SetUp();
        REQUIRE_SERVER();
        zelvar::browser::installObjectBrowser();
        zelvar::browser::browserHooks().dictionaryLoaderRunning = [] { return false; };
        OptLogOffType = 0;
    }
    QStringList taskBarCaptions() const
    {
        QStringList captions;
        for (const TTaskBar& e : TaskBarList)
            captions << e.Caption;
        return captions;
    }
};

} // namespace

TEST_F(BrowserReconnectTest, DisconnectAndConnectOpensANewBrowserAndClearsTheTaskBar)
{
    ASSERT_TRUE(logon(appLogon(), QStringLiteral("<LOCAL>")));
    form().show();
    zelvar::shell::objectBrowserCreator()(); // what a successful connect does
    QPointer<TfrmObjectList> first = frmObjectList.data();
    ASSERT_TRUE(first);
    auto* other = new TfrmBaseClassMDIForm(frmMain);
    other->setWindowTitle(QStringLiteral("other"));
    other->FormCreate();
    EXPECT_EQ(taskBarCaptions().size(), 2);

    // The logon dialog of the "connect" half: the task bar is empty while it shows.
    QStringList tabsDuringLogon;
    bool logonShown = false;
    QTimer watcher;
    watcher.setInterval(5);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (logonShown || !frmDBConnect || !frmDBConnect->isVisible()) return;
        logonShown = true;
        tabsDuringLogon = taskBarCaptions();
        frmDBConnect->lvConnect->setCurrentItem(frmDBConnect->lvConnect->topLevelItem(0));
        frmDBConnect->cmbUserName->setEditText(appLogon().user);
        frmDBConnect->InpPassWord->setText(appLogon().password);
        frmDBConnect->btnOKClick();
    });
    watcher.start();
    form().fDisAndConectClick();
    watcher.stop();
    ASSERT_TRUE(logonShown);
    EXPECT_TRUE(tabsDuringLogon.isEmpty()) << tabsDuringLogon.join(", ").toStdString();
    ASSERT_TRUE(dmMain->DB->Connected());

    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(first) << "the old browser is gone";
    ASSERT_TRUE(frmObjectList) << "the new logon opened no browser";
    EXPECT_TRUE(frmObjectList->isVisible());
    EXPECT_EQ(taskBarCaptions().size(), 1);
}
