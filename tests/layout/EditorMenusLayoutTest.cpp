// The SQL editor's menus in the main window's menu bar, opened; and the column copy
// dialog on the demo EMP table. Each is saved as a screenshot and read for clipped texts.
#include "shell/MainFormFixture.h"
#include "sqleditor/SQLEditorFixture.h"

#include "LayoutCheck.h"

#include "browser/ColumnCopy.h"
#include "core/RecordLists.h"
#include "shell/Main.h"
#include "shell/WindowOpeners.h"

#include <QApplication>
#include <QComboBox>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QToolButton>

using namespace zelvar::test;

namespace {

void editorMenusLayoutTestShootFits(QWidget* w, const QString& name)
{
    QApplication::processEvents();
    EXPECT_FALSE(saveScreenshot(w, name).isEmpty());
    const QList<ClippedText> clipped = findClippedTexts(w);
    EXPECT_TRUE(clipped.isEmpty()) << name.toStdString() << "\n" << describe(clipped).toStdString();
}

using EditorMenusLayout = MainFormFixture;

// A main window about 1,460 pixels wide, and one as wide as the program makes it on the
// smallest screen it places itself on (1,024 pixels less its 60), with an editor maximized in
// it: every button of the first bar and of the editing bar, which wrap into further rows where
// one is too narrow, stands whole inside its bar and the window's visible area, and the window
// scrolls nothing sideways.
TEST_F(EditorMenusLayout, FirstButtonBarWholeAndReachableInNarrowMainWindows)
{
    form().show();
    ASSERT_TRUE(logon(appLogon(), QString()));
    zelvar::sqleditor::registerSqlEditorWindow();
    QWidget* window = frmMain->NewSQLEditor(QString());
    auto* editor = zelvar::shell::windowAs<TfrmSQLEditor>(window);
    ASSERT_TRUE(editor);
    auto* area = form().findChild<QMdiArea*>();
    ASSERT_TRUE(area);
    for (const int width : {1460, 964}) {
        form().resize(width, 800);
        editor->showMaximized();
        // With the second (editing) bar shown too: both bars then carry a bevel.
        for (const bool editingBar : {false, true}) {
            SCOPED_TRACE(QStringLiteral("%1 wide, editing bar %2").arg(width).arg(editingBar).toStdString());
            if (editor->btnShowEditorButton->isChecked() != editingBar) editor->btnShowEditorButton->click();
            for (int i = 0; i < 5; ++i)
                QApplication::processEvents();
            saveScreenshot(&form(), QStringLiteral("main-sqleditor-%1-%2").arg(width).arg(editingBar));
            ASSERT_TRUE(editor->btnSQLPlus->isVisible());
            EXPECT_FALSE(area->horizontalScrollBar()->isVisible());
            const QRect visible(area->viewport()->mapTo(&form(), QPoint(0, 0)), area->viewport()->size());
            int buttons = 0;
            for (QWidget* panel : {editor->pnlEditorButton1, editor->pnlEditorButton2}) {
                if (panel->isHidden()) continue;
                const QRect bar(panel->mapTo(&form(), QPoint(0, 0)), panel->size());
                for (QToolButton* b :
                     panel->findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly)) {
                    if (b->isHidden()) continue;
                    ++buttons;
                    const QRect r(b->mapTo(&form(), QPoint(0, 0)), b->size());
                    EXPECT_TRUE(visible.contains(r) && bar.contains(r))
                        << b->objectName().toStdString() << " at " << r.x() << "," << r.y() << " "
                        << r.width() << "x" << r.height() << " outside " << visible.width() << "x"
                        << visible.height();
                    EXPECT_GE(b->width(), b->sizeHint().width()) << b->objectName().toStdString();
                }
            }
            EXPECT_GE(buttons, editingBar ? 40 : 20);
            EXPECT_TRUE(editor->btnHelp->isVisible());
            const QList<ClippedText> clipped = findClippedTexts(&form());
            EXPECT_TRUE(clipped.isEmpty()) << describe(clipped).toStdString();
        }
    }
    editor->SQLText->setModified(false);
    editor->close();
    zelvar::shell::unregisterWindowClass(QStringLiteral("TfrmSQLEditor"));
}

TEST_F(EditorMenusLayout, TheActiveEditorsMenusStandInTheMainMenu)
{
    form().resize(1000, 700);
    form().show();
    ASSERT_TRUE(logon(appLogon(), QString()));
    zelvar::sqleditor::registerSqlEditorWindow();
    QWidget* window = frmMain->NewSQLEditor(QStringLiteral("SELECT * FROM EMP"));
    auto* editor = zelvar::shell::windowAs<TfrmSQLEditor>(window);
    ASSERT_TRUE(editor);
    editor->showMaximized(); // its toolbars at their full width
    QApplication::processEvents();
    QStringList titles;
    for (QAction* a : form().MainMenu->actions())
        if (a->isVisible()) titles << a->text();
    EXPECT_EQ(titles.indexOf(QStringLiteral("SQL(&S)")), 1) << titles.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(titles.indexOf(QStringLiteral("お気に入り(&A)")), 2);
    editorMenusLayoutTestShootFits(&form(), QStringLiteral("main-sqleditor-menus"));

    editor->miSQL->popup(form().mapToGlobal(QPoint(60, 30)));
    editorMenusLayoutTestShootFits(editor->miSQL, QStringLiteral("sqleditor-menu-sql"));
    editor->miSQL->close();
    editor->ResultCurrent = true;
    editor->miFavorites->popup(form().mapToGlobal(QPoint(120, 30)));
    editorMenusLayoutTestShootFits(editor->miFavorites, QStringLiteral("sqleditor-menu-favorites"));
    editor->miFavorites->close();
    editor->SQLText->setModified(false);
    editor->close();
    zelvar::shell::unregisterWindowClass(QStringLiteral("TfrmSQLEditor"));
}

using ColumnCopyLayout = SQLEditorFixture;

TEST_F(ColumnCopyLayout, TheDialogOnTheDemoTable)
{
    ColumnRecList = {{QStringLiteral("EMPNO"), QString(), QStringLiteral("NUMBER")},
                     {QStringLiteral("ENAME"), QString(), QStringLiteral("VARCHAR2")},
                     {QStringLiteral("SAL"), QString(), QStringLiteral("NUMBER")}};
    TfrmColumnCopy dialog;
    dialog.SetOwnerName(owner());
    dialog.SetObjectName(QStringLiteral("EMP"));
    dialog.SetQueryTypeIndex(TfrmColumnCopy::qtUpdate);
    dialog.show();
    QApplication::processEvents();
    EXPECT_EQ(dialog.cmbbxCondition->currentText(), QStringLiteral("EMPNO"));
    editorMenusLayoutTestShootFits(&dialog, QStringLiteral("columncopy-dialog"));
    dialog.reject();
    ClearColumnRecList();
}

} // namespace
