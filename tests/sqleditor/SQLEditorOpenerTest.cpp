// SQL editor windows opened through the main window: registered with the openers,
// numbered among the main window's children, counted as its MDI children.
#include "shell/MainFormFixture.h"

#include "components/EditorEx.h"
#include "shell/HostCallbacks.h"
#include "sqleditor/SQLEditor.h"

using namespace zelvar::test;

namespace {

class SQLEditorOpenerTest : public MainFormFixture {
protected:
    void SetUp() override
    {
        MainFormFixture::SetUp();
        zelvar::sqleditor::registerSqlEditorWindow();
        registered << QStringLiteral("TfrmSQLEditor");
    }
};

} // namespace

TEST_F(SQLEditorOpenerTest, TheMainWindowOpensNumberedEditorsWithTheirText)
{
    const int before = form().ChildCount();
    auto* first =
        zelvar::shell::windowAs<TfrmSQLEditor>(form().NewSQLEditor(QStringLiteral("SELECT 1 FROM DUAL")));
    auto* second = zelvar::shell::windowAs<TfrmSQLEditor>(form().NewSQLEditor(QString()));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->FileName, QStringLiteral("無題1"));
    EXPECT_EQ(second->FileName, QStringLiteral("無題2"));
    EXPECT_EQ(first->SQLText->text(), QStringLiteral("SELECT 1 FROM DUAL"));
    // Not a bare title bar: the window opens at a working size.
    EXPECT_FALSE(first->isMinimized());
    EXPECT_GE(first->height(), 300);
    EXPECT_EQ(form().CountSqlEditors(), 2);
    EXPECT_EQ(form().ChildCount(), before + 2);

    first->SQLText->setModified(false);
    EXPECT_TRUE(first->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(form().CountSqlEditors(), 1);
    EXPECT_EQ(form().ChildCount(), before + 1);
}

TEST_F(SQLEditorOpenerTest, AModuleOpensANewEditorHoldingItsTextWithTheCaretAtTheStart)
{
    auto open = reinterpret_cast<TCbOpenWindow>(
        zelvar::shell::hostCallback(zelvar::shell::ModuleTable::PlugIn, cbOpenWindow));
    auto kind = reinterpret_cast<TCbGetInt>(
        zelvar::shell::hostCallback(zelvar::shell::ModuleTable::Action, cbGetActiveWindowKind));
    open(3, u"SELECT *\r\nFROM DEPT", 0);
    open(3, u"SELECT 2 FROM DUAL", 0);
    ASSERT_EQ(form().CountSqlEditors(), 2);
    auto* editor = zelvar::shell::windowAs<TfrmSQLEditor>(form().ClientArea->currentSubWindow());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->SQLText->text(), QStringLiteral("SELECT 2 FROM DUAL"));
    int line = -1, index = -1;
    editor->SQLText->getCursorPosition(&line, &index);
    EXPECT_EQ(line, 0);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(kind(), 3);
}
