// The SQL editor's commands (editor, result pane, plan page, query designer): none is
// enabled while the window it opens is not registered, and a window registering
// enables its commands at once by their own rules.
#include "SQLEditorFixture.h"

#include "CommandWalk.h"
#include "sqleditor/QueryDesigner.h"
#include "sqleditor/SqlHistoryWindow.h"
#include "treelist/TreeList.h"

#include <QMenu>

using namespace zelvar::test;

namespace {

class SqlEditorCommandWalk : public SQLEditorFixture {
protected:
    void TearDown() override
    {
        delete partner.data();
        for (const QString& name : registered)
            zelvar::shell::unregisterWindowClass(name);
        SQLEditorFixture::TearDown();
    }
    void registerModal(const QString& name)
    {
        registered << name;
        zelvar::shell::WindowClass cls;
        cls.showModal = [](const zelvar::shell::WindowArgs&) { return 0; };
        zelvar::shell::registerWindowClass(name, cls);
    }
    // Every part of the window built: a result, the query designer and a second editor
    // to compare with.
    void buildAllParts()
    {
        run(QStringLiteral("SELECT * FROM ED_T"));
        // A plan whose table row is selected: the plan page's pop-up shows its object items.
        OptExplainTable = QStringLiteral("PLAN_TABLE");
        editor->SQLText->setText(QStringLiteral("select * from emp;"));
        editor->ExplanGoExecute();
        for (TTreeNode* n : editor->tlExplan->Items()->AllNodes())
            if (n->Text().contains(QStringLiteral("TABLE ACCESS"))) editor->tlExplan->setSelected(n);
        ASSERT_NE(editor->tlExplan->Selected(), nullptr);
        editor->ShowDesignView(true);
        partner = new TfrmSQLEditor();
        QApplication::processEvents();
    }
    QAction* action(const char* name) const { return editor->findChild<QAction*>(QLatin1String(name)); }
    QStringList registered;
    QPointer<TfrmSQLEditor> partner;
};

} // namespace

TEST_F(SqlEditorCommandWalk, NoEnabledCommandLacksItsWindow)
{
    buildAllParts();
    ASSERT_NE(editor->QBArea, nullptr);
    // With the SQL history window the editor opens.
    auto* history = new TfrmSQLHistory(editor);
    const QStringList dead = deadCommands({editor, history});
    EXPECT_TRUE(dead.isEmpty()) << dead.join(QLatin1Char('\n')).toStdString();
    delete history;
}

TEST_F(SqlEditorCommandWalk, RegisteringTheWindowsEnablesTheirCommands)
{
    buildAllParts();
    const char* tableView[] = {"Open2", "ShowTableView2"};
    const char* properties[] = {"Property2", "ShowPropertieForm2", "ShowPropertie1"};
    for (const char* name : tableView)
        ASSERT_NE(action(name), nullptr) << name;
    for (const char* name : properties)
        ASSERT_NE(action(name), nullptr) << name;
    registerModal(QStringLiteral("TfrmTableView"));
    registerModal(QStringLiteral("TfrmExportData"));
    registerModal(QStringLiteral("TfrmPropertieTable"));
    for (const char* name : tableView)
        EXPECT_TRUE(action(name)->isEnabled()) << name;
    EXPECT_TRUE(editor->ExportData2->isEnabled());
    // The properties of a name may be a view's: both dialogs are needed.
    for (const char* name : properties)
        EXPECT_FALSE(action(name)->isEnabled()) << name;
    registerModal(QStringLiteral("TfrmPropertieView"));
    for (const char* name : properties)
        EXPECT_TRUE(action(name)->isEnabled()) << name;
    // A read-only logon keeps the data output off by its rule, whatever registers.
    ReadOnlyLogon = true;
    emit editor->GridPopup->aboutToShow();
    EXPECT_FALSE(editor->ExportData2->isEnabled());
    ReadOnlyLogon = false;
    emit editor->GridPopup->aboutToShow();
    EXPECT_TRUE(editor->ExportData2->isEnabled());
    // The compare items follow the compare window.
    emit editor->EditorPopup->aboutToShow();
    ASSERT_FALSE(editor->CompareText1->actions().isEmpty());
    EXPECT_FALSE(editor->CompareText1->menuAction()->isEnabled());
    EXPECT_FALSE(editor->CompareText1->actions().first()->isEnabled());
    registerModal(QStringLiteral("TfrmCompareText"));
    EXPECT_TRUE(editor->CompareText1->menuAction()->isEnabled());
    EXPECT_TRUE(editor->CompareText1->actions().first()->isEnabled());
    zelvar::shell::unregisterWindowClass(QStringLiteral("TfrmTableView"));
    for (const char* name : tableView)
        EXPECT_FALSE(action(name)->isEnabled()) << name;
    const QStringList dead = deadCommands({editor});
    EXPECT_TRUE(dead.isEmpty()) << dead.join(QLatin1Char('\n')).toStdString();
}
