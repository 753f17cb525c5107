// The SQL editor's compare menu in the main window: it lists the other editors, opens
// the one compare window, and a second pair reloads that same window.
#include "shell/MainFormFixture.h"

#include "texttools/CodeEditor.h"
#include "texttools/CompareText.h"

#include "core/SettingsOutput.h"
#include "sqleditor/SQLEditor.h"

#include "LayoutCheck.h"

#include <QComboBox>
#include <QMenu>
#include <QToolButton>

using namespace zelvar::test;

namespace {
class CompareMenuTest : public MainFormFixture {};
} // namespace

TEST_F(CompareMenuTest, EditorMenuOpensOneWindowAndSwitchesPairs)
{
    OptSaveWinInfo = false;
    form().show();
    zelvar::sqleditor::registerSqlEditorWindow();
    zelvar::texttools::registerCompareTextWindow();
    registered << QStringLiteral("TfrmSQLEditor") << QStringLiteral("TfrmCompareText");
    auto editorOf = [](QWidget* w) { return zelvar::shell::windowAs<TfrmSQLEditor>(w); };
    TfrmSQLEditor* first = editorOf(form().NewSQLEditor(QStringLiteral("SELECT 1\nFROM DUAL")));
    TfrmSQLEditor* second = editorOf(form().NewSQLEditor(QStringLiteral("SELECT 2\nFROM DUAL")));
    TfrmSQLEditor* third = editorOf(form().NewSQLEditor(QStringLiteral("SELECT 1\nFROM DUAL")));
    ASSERT_TRUE(first && second && third);

    emit first->EditorPopup->aboutToShow();
    const QList<QAction*> items = first->CompareText1->actions();
    ASSERT_EQ(items.size(), 2);
    ASSERT_TRUE(items[0]->isEnabled());
    // The items name the other editors by their captions; find each partner's item.
    auto itemOf = [&](TfrmSQLEditor* editor) -> QAction* {
        const QString caption = editor->windowTitle().section(QLatin1Char(':'), 0, 0);
        for (QAction* a : first->CompareText1->actions())
            if (a->text().endsWith(caption)) return a;
        return nullptr;
    };
    ASSERT_TRUE(itemOf(second) && itemOf(third));
    itemOf(second)->trigger();
    auto* window =
        zelvar::shell::windowAs<TfrmCompareText>(zelvar::shell::findChildWindow("TfrmCompareText"));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(zelvar::shell::CompareSourceEditor, first);
    EXPECT_EQ(window->cmbDiff->count(), 1);
    ASSERT_GT(window->View2->Lines()->Count(), 0);
    EXPECT_EQ(window->View2->Lines()->Text(0), QStringLiteral("SELECT 2"));
    // As a user sees it: the compare window among the editors of the main window.
    window->showMaximized();
    form().resize(1000, 640);
    QApplication::processEvents();
    EXPECT_FALSE(saveScreenshot(&form(), QStringLiteral("compare_in_main")).isEmpty());

    // Another partner: the same window, reloaded and compared again.
    emit first->EditorPopup->aboutToShow();
    ASSERT_NE(itemOf(third), nullptr);
    itemOf(third)->trigger();
    EXPECT_EQ(zelvar::shell::windowAs<TfrmCompareText>(zelvar::shell::findChildWindow("TfrmCompareText")),
              window);
    EXPECT_EQ(window->cmbDiff->count(), 0);
    EXPECT_TRUE(window->windowTitle().endsWith(third->windowTitle().section(QLatin1Char(':'), 0, 0)));
    // A closed editor leaves the window without it: the reload and jump buttons go off.
    delete third;
    EXPECT_EQ(zelvar::shell::CompareTargetEditor, nullptr);
    window->UpdateButtons();
    EXPECT_FALSE(window->btnReLoad->isEnabled());
    EXPECT_FALSE(window->btnJumpEditor2->isEnabled());
    EXPECT_TRUE(window->btnJumpEditor1->isEnabled());
}
