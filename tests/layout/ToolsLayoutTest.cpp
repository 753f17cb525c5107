// The windows of the plans and outside programs as a new user meets them: a demo query
// explained on the editor's plan page, the same text run through the stand-in SQL tool
// in the console, an external tool added in the tools dialogs and started after its
// command-line edit, the run dialog and the desktop launcher. Each is saved as a
// screenshot and read for clipped texts.
#include "sqleditor/SQLEditorFixture.h"

#include "LayoutCheck.h"

#include "core/SettingsTools.h"
#include "shell/ExternalTools.h"
#include "shell/SqlPlus.h"
#include "shell/ToolDialogs.h"
#include "treelist/TreeList.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QThread>
#include <QTreeWidget>

using namespace zelvar::test;
using namespace zelvar::shell;

namespace {

class ToolsLayoutTestPackEnvironment : public ::testing::Environment {
public:
    void SetUp() override { preparePackEnvironment(); }
};
const auto* const toolsLayoutTestPackEnvironment =
    ::testing::AddGlobalTestEnvironment(new ToolsLayoutTestPackEnvironment);

void toolsLayoutTestExpectFits(QWidget* window, const QString& name)
{
    QApplication::processEvents();
    const QString shot = saveScreenshot(window, name);
    QList<ClippedText> clipped = findClippedTexts(window);
    // The plan tree's number cells are measured at the delegate's size hint; a number
    // counts as cut only when its text is wider than its cell.
    if (auto* tree = window->findChild<TTreeList*>(QStringLiteral("tlExplan"))) {
        const QFontMetrics fm(tree->font());
        clipped.removeIf([&](const ClippedText& c) {
            return c.where.contains(QLatin1String("tlExplan [cell")) &&
                   fm.horizontalAdvance(c.text) + 8 <= c.available;
        });
    }
    EXPECT_TRUE(clipped.isEmpty()) << name.toStdString() << " (" << shot.toStdString() << "):\n"
                                   << describe(clipped).toStdString();
}

class ToolsLayout : public SQLEditorFixture {
protected:
    void TearDown() override
    {
        toolPropertyAsker() = {};
        editLineAsker() = {};
        toolStarter() = {};
        zelvar::sqleditor::sqlToolConsoleOpener() = savedOpener_;
        OptSqlPlusPath = savedSqlPlus_;
        ToolList.clear();
        SQLEditorFixture::TearDown();
    }
    QString savedSqlPlus_ = OptSqlPlusPath;
    std::function<void(const QString&)> savedOpener_ = zelvar::sqleditor::sqlToolConsoleOpener();
};

TEST_F(ToolsLayout, PlanPageAndConsole)
{
    editor->resize(900, 600);
    editor->SQLText->setText(
        QStringLiteral("select e.ename, d.dname\n  from emp e, dept d\n where e.deptno = d.deptno\n   and "
                       "e.sal > 1000;\nselect * from dual;\n"));
    editor->ExplanGoExecute();
    ASSERT_FALSE(editor->ExplainRows.isEmpty());
    toolsLayoutTestExpectFits(editor, QStringLiteral("sqleditor-explain-plan"));
    for (TTreeNode* node : editor->tlExplan->Items()->AllNodes())
        if (node->Text().startsWith(QLatin1String("TABLE ACCESS"))) editor->tlExplan->setSelected(node);
    editor->ExplanPlanPopupPopup();
    editor->ExplanPlanPopup->popup(editor->mapToGlobal(QPoint(200, 300)));
    toolsLayoutTestExpectFits(editor->ExplanPlanPopup, QStringLiteral("sqleditor-explain-popup"));
    editor->ExplanPlanPopup->hide();

    // The text through the stand-in SQL tool, in the console.
    OptSqlPlusPath = QStringLiteral(ZELVAR_STANDIN_SQLPLUS);
    TfrmSQLPlus console;
    console.resize(720, 420);
    console.show();
    zelvar::sqleditor::sqlToolConsoleOpener() = [&](const QString& path) { console.RunSqlToolScript(path); };
    editor->btnSQLPlusClick();
    EXPECT_TRUE(console.mmSQLPlus->toPlainText().contains(QStringLiteral("Connected.")));
    EXPECT_TRUE(console.mmSQLPlus->toPlainText().contains(QStringLiteral("e.sal > 1000;")));
    toolsLayoutTestExpectFits(&console, QStringLiteral("sqlplus-console"));
}

TEST_F(ToolsLayout, ToolDialogsAndLaunch)
{
    ToolList.clear();
    SaveToolItems();
    TfrmSetupTools setup(nullptr);
    TfrmToolPropertie* shownProperties = nullptr;
    toolPropertyAsker() = [&](TfrmToolPropertie& dialog) {
        dialog.InpTitle->setText(QStringLiteral("端末"));
        dialog.InpFile->setText(QStringLiteral("/usr/bin/xterm"));
        dialog.SpeedButton1->click();
        dialog.InpDirectory->setText(QStringLiteral("/tmp"));
        dialog.cbEditLine->setChecked(true);
        dialog.show();
        toolsLayoutTestExpectFits(&dialog, QStringLiteral("tool-properties"));
        shownProperties = &dialog;
        return true;
    };
    setup.btnAddItem->click();
    ASSERT_NE(shownProperties, nullptr);
    setup.show();
    toolsLayoutTestExpectFits(&setup, QStringLiteral("setup-tools"));

    // Started from the Tools menu: the command line is offered for editing first.
    QStringList started;
    toolStarter() = [&](const QString& file, const QString& params, const QString&, int) {
        started << file + u' ' + params;
    };
    editLineAsker() = [&](QWidget*, QString& line) {
        TfrmEditLine dialog(nullptr, line);
        dialog.show();
        toolsLayoutTestExpectFits(&dialog, QStringLiteral("edit-line"));
        line = dialog.InpParameters->text();
        return true;
    };
    RunTool(nullptr, 0);
    ASSERT_EQ(started.size(), 1);
    EXPECT_TRUE(started[0].startsWith(QStringLiteral("/usr/bin/xterm ") + CurrentUser + u'/'));

    TfrmAppRun run(nullptr);
    run.cmbAppRun->setEditText(QStringLiteral("/usr/bin/xterm"));
    run.show();
    toolsLayoutTestExpectFits(&run, QStringLiteral("app-run"));

    // The desktop launcher over a desktop folder of a few items.
    TempFolder desktop;
    QDir(desktop.path()).mkdir(QStringLiteral("資料"));
    QFile(desktop.file(QStringLiteral("memo.txt"))).open(QIODevice::WriteOnly);
    QFile entry(desktop.file(QStringLiteral("term.desktop")));
    entry.open(QIODevice::WriteOnly);
    entry.write("[Desktop Entry]\nType=Application\nName=Terminal\nName[ja]=端末\nExec=xterm\n");
    entry.close();
    desktopFolder() = [&] { return desktop.path(); };
    QMenu menu;
    FillDesktopMenu(&menu, nullptr);
    menu.popup(QPoint(100, 100));
    toolsLayoutTestExpectFits(&menu, QStringLiteral("desktop-launcher"));
    menu.hide();
    desktopFolder() = [] { return GetSpecialFolder(CSIDL_DESKTOPDIRECTORY); };
}

} // namespace
