// The object browser's commands: none is enabled while the window it opens is not
// registered; a window registering enables its buttons by their own rules.
#include "BrowserFixture.h"

#include "CommandWalk.h"

#include <QToolButton>

using namespace zelvar::test;

namespace {

class BrowserCommandWalk : public BrowserFixture {
protected:
    void TearDown() override
    {
        for (const QString& name : registered)
            zelvar::shell::unregisterWindowClass(name);
        BrowserFixture::TearDown();
    }
    void registerModal(const QString& name)
    {
        registered << name;
        zelvar::shell::WindowClass cls;
        cls.showModal = [](const zelvar::shell::WindowArgs&) { return 0; };
        zelvar::shell::registerWindowClass(name, cls);
    }
    // The table list with its first table selected and the focus in the list.
    void selectFirstTable()
    {
        select(schemaRoot()->child(0)->child(0));
        ASSERT_GT(form->ItemCount(), 0);
        QApplication::setActiveWindow(form);
        form->activateWindow();
        form->lvReport->setFocus();
        QApplication::processEvents();
        form->SelectItem(0);
        form->UpdateToolButtons();
    }
    QStringList registered;
};

} // namespace

TEST_F(BrowserCommandWalk, NoEnabledCommandLacksItsWindow)
{
    REQUIRE_SERVER();
    open();
    selectFirstTable();
    const QStringList dead = deadCommands({form.data()});
    EXPECT_TRUE(dead.isEmpty()) << dead.join(QLatin1Char('\n')).toStdString();
}

TEST_F(BrowserCommandWalk, RegisteringAWindowEnablesItsButtonsByTheirRules)
{
    REQUIRE_SERVER();
    open(); // not a DBA: the analysis, extents and recycle-bin buttons stay off by their rule
    selectFirstTable();
    for (QToolButton* b : {form->btnGrep, form->btnObjectSearch, form->btnAnalyze, form->btnSQLEditor})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    for (const char* name : {"TfrmGrep", "TfrmObjectSearch", "TfrmObjectWatch", "TfrmSQLEditor"})
        registerModal(QLatin1String(name));
    EXPECT_TRUE(form->btnGrep->isEnabled());
    EXPECT_TRUE(form->btnObjectSearch->isEnabled());
    EXPECT_TRUE(form->btnSQLEditor->isEnabled());
    EXPECT_FALSE(form->btnAnalyze->isEnabled()) << "the rule asks for a DBA logon";
    // The list commands are enabled by their windows and their rules: the comments editor
    // stays off while its window is not there.
    registerModal(QStringLiteral("TfrmTableView"));
    registerModal(QStringLiteral("TfrmSQLGeneration"));
    form->UpdateToolButtons();
    EXPECT_TRUE(form->btnOpen->isEnabled());
    EXPECT_TRUE(form->btnSQLGeneration->isEnabled());
    EXPECT_FALSE(form->btnCommentsEditor->isEnabled());
    zelvar::shell::unregisterWindowClass(QStringLiteral("TfrmGrep"));
    EXPECT_FALSE(form->btnGrep->isEnabled());
    const QStringList dead = deadCommands({form.data()});
    EXPECT_TRUE(dead.isEmpty()) << dead.join(QLatin1Char('\n')).toStdString();
}
