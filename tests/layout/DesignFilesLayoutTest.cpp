// A design of EMP and DEPT (joined, a criterion, a sort, generated and run) saved through
// the diagram's menu, a new design started, and the saved one reopened from the recent
// list: each step saved as a screenshot, the last with the diagram's menu and its
// recent-file submenu drawn over the editor.
#include "sqleditor/DesignGridFixture.h"

#include "LayoutCheck.h"

#include "core/SettingsHistory.h"
#include "sqleditor/EditorFiles.h"
#include "sqleditor/SelectGeneration.h"

#include <QAction>
#include <QMenu>
#include <QPainter>
#include <QSplitter>

using namespace zelvar::test;

namespace {

using DesignFilesLayout = DesignGridFixture;

QAction* menuItem(QMenu* menu, const char* name)
{
    return menu->findChild<QAction*>(QString::fromLatin1(name));
}

TEST_F(DesignFilesLayout, SaveNewAndReopenFromTheRecentList)
{
    const QStringList savedHistory = BuilderFileHistory;
    BuilderFileHistory.clear();
    const QString file = folder.file(QStringLiteral("EmpDept.ZQB"));
    auto previous = zelvar::sqleditor::setFileDialogRunner(
        [&](QWidget*, const zelvar::sqleditor::FileDialogRequest&) { return QStringList{file}; });

    editor->resize(1100, 900);
    if (auto* split = editor->findChild<QSplitter*>(QStringLiteral("HSplitter2")))
        split->setSizes({430, 470});
    TQBTable* emp = add(QStringLiteral("EMP"), 20);
    TQBTable* dept = add(QStringLiteral("DEPT"), 260);
    ASSERT_NE(join(emp, QStringLiteral("DEPTNO"), dept, QStringLiteral("DEPTNO"), 0), nullptr);
    const int ename = field(emp, QStringLiteral("ENAME"));
    field(dept, QStringLiteral("DNAME"));
    const int sal = field(emp, QStringLiteral("SAL"));
    grid->ToggleSort(ename);
    grid->SetCells(grid->CriteriaCol(), sal, QStringLiteral(">= 2500"));
    grid->ChangeValue(grid->CriteriaCol(), sal, QString(), QStringLiteral(">= 2500"));
    ASSERT_TRUE(zelvar::sqleditor::generateSelect(editor));
    editor->QueryGoExecute();
    ASSERT_TRUE(editor->ResultQuery()->Active());

    QMenu* popup = area->pmQBArea;
    emit popup->aboutToShow();
    ASSERT_TRUE(menuItem(popup, "SaveQuery1")->isVisible());
    menuItem(popup, "SaveQuery1")->trigger();
    ASSERT_TRUE(editor->DesignSaved);
    QApplication::processEvents();
    saveScreenshot(editor, QStringLiteral("designer-file-saved"));

    emit popup->aboutToShow();
    menuItem(popup, "NewQuery1")->trigger();
    EXPECT_EQ(area->TableCount(), 0);
    QApplication::processEvents();
    saveScreenshot(editor, QStringLiteral("designer-file-new"));

    // The diagram's menu with the recent-file submenu open beside it, drawn over the editor.
    popup->popup(area->mapToGlobal(QPoint(40, 40)));
    QApplication::processEvents();
    QAction* history = menuItem(popup, "HistoryQuery1");
    ASSERT_TRUE(history->isVisible());
    QMenu* recent = history->menu();
    recent->popup(popup->geometry().topRight() + QPoint(0, popup->actionGeometry(history).top()));
    QApplication::processEvents();
    QPixmap shot = editor->grab();
    QPainter p(&shot);
    p.drawPixmap(editor->mapFromGlobal(popup->pos()), popup->grab());
    p.drawPixmap(editor->mapFromGlobal(recent->pos()), recent->grab());
    p.end();
    const QString dir = qEnvironmentVariable("ZELVAR_SCREENSHOT_DIR", QDir::tempPath());
    QDir().mkpath(dir);
    shot.save(dir + QStringLiteral("/designer-file-recent-menu.png"));
    ASSERT_EQ(recent->actions().size(), 3);
    EXPECT_EQ(recent->actions()[0]->text(), QStringLiteral("&0 ") + file);
    recent->hide();
    popup->hide();

    recent->actions()[0]->trigger();
    ASSERT_EQ(area->TableCount(), 2);
    EXPECT_EQ(area->LinkCount(), 1);
    EXPECT_EQ(grid->Cells(grid->CriteriaCol(), sal), QStringLiteral(">= 2500"));
    QApplication::processEvents();
    saveScreenshot(editor, QStringLiteral("designer-file-reopened"));

    zelvar::sqleditor::setFileDialogRunner(previous);
    BuilderFileHistory = savedHistory;
}

} // namespace
