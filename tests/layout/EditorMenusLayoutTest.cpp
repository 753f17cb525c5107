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

// A main window about 1,460 pixels wide with an editor maximized in it: the first button
// bar's caption of the command that runs the text through the SQL tool stands whole.
TEST_F(EditorMenusLayout, SqlToolButtonCaptionWholeInAMainWindow1460Wide)
{
    form().resize(1460, 800);
    form().show();
    ASSERT_TRUE(logon(appLogon(), QString()));
    zelvar::sqleditor::registerSqlEditorWindow();
    QWidget* window = frmMain->NewSQLEditor(QString());
    auto* editor = zelvar::shell::windowAs<TfrmSQLEditor>(window);
    ASSERT_TRUE(editor);
    editor->showMaximized();
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    // With the second (editing) bar shown too: both bars then carry a bevel.
    for (const bool editingBar : {false, true}) {
        if (editor->btnShowEditorButton->isChecked() != editingBar) editor->btnShowEditorButton->click();
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        saveScreenshot(&form(), QStringLiteral("main-sqleditor-1460-%1").arg(editingBar));
        QToolButton* button = editor->btnSQLPlus;
        ASSERT_TRUE(button->isVisible());
        EXPECT_GE(button->width(), button->sizeHint().width()) << editingBar;
        const QList<ClippedText> clipped = findClippedTexts(&form());
        EXPECT_TRUE(clipped.isEmpty()) << describe(clipped).toStdString();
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
