// The column list, the SQL generation dialog and the comments editor as a new user meets
// them: the column list of EMP opened from the main window, a SELECT of three of its
// columns sent to an SQL editor, a join of EMP and DEPT in the SQL generation dialog, and
// a column comment edited; each saved as a screenshot and read for clipped texts.
#include "shell/MainFormFixture.h"

#include "LayoutCheck.h"

#include "browser/ColumnCopy.h"
#include "browser/ColumnList.h"
#include "browser/CommentsEditor.h"
#include "browser/SQLGeneration.h"
#include "components/EditorEx.h"
#include "components/ListViewEx.h"
#include "core/DictionaryReaders.h"
#include "core/ObjectTypes.h"
#include "shell/Main.h"
#include "shell/WindowOpeners.h"
#include "sqleditor/SQLEditor.h"

#include <QApplication>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QToolButton>

using namespace zelvar::test;

namespace {

void columnListLayoutTestShootFits(QWidget* w, const QString& name)
{
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_FALSE(saveScreenshot(w, name).isEmpty());
    const QList<ClippedText> clipped = findClippedTexts(w);
    EXPECT_TRUE(clipped.isEmpty()) << name.toStdString() << "\n" << describe(clipped).toStdString();
}

QString editorText(QWidget* window)
{
    auto* editor = zelvar::shell::windowAs<TfrmSQLEditor>(window);
    return editor ? editor->SQLText->text() : QString();
}

using ColumnListLayout = MainFormFixture;

TEST_F(ColumnListLayout, ColumnListGenerationAndCommentsOnTheDemoSchema)
{
    form().resize(1100, 760);
    form().show();
    ASSERT_TRUE(logon(appLogon(), QString()));
    zelvar::sqleditor::registerSqlEditorWindow();
    zelvar::browser::registerColumnCopyDialog();
    zelvar::browser::registerColumnListWindow();
    zelvar::browser::registerSQLGenerationDialog();
    zelvar::browser::registerCommentsEditorWindow();
    registered << QStringLiteral("TfrmSQLEditor") << QStringLiteral("TfrmColumnCopy")
               << QStringLiteral("TfrmColumnList") << QStringLiteral("TfrmSQLGeneration")
               << QStringLiteral("TfrmCommentsEditor");

    // The column list of EMP, three columns chosen and sent as a SELECT to an SQL editor.
    auto* list = zelvar::shell::windowAs<TfrmColumnList>(frmMain->OpenColumnList("ZELVAR", "EMP", "TABLE"));
    ASSERT_TRUE(list);
    list->showMaximized();
    for (int row : {0, 1, 5})
        list->ColumnListView->topLevelItem(row)->setSelected(true);
    columnListLayoutTestShootFits(&form(), QStringLiteral("columnlist-emp"));
    QWidget* editorBefore = frmMain->ClientArea->activeSubWindow();
    auto oldCopy = zelvar::browser::setColumnCopyRunner([](TfrmColumnCopy* d) {
        d->SetQueryTypeIndex(TfrmColumnCopy::qtSelect);
        d->show();
        QApplication::processEvents();
        d->btnSendToEditorClick();
        return 1;
    });
    list->btnColumnCopy->click();
    zelvar::browser::setColumnCopyRunner(oldCopy);
    QWidget* editor = frmMain->ClientArea->activeSubWindow();
    ASSERT_NE(editor, editorBefore);
    const QString select = editorText(editor).simplified();
    EXPECT_TRUE(select.startsWith(QStringLiteral("SELECT"))) << select.toStdString();
    EXPECT_TRUE(select.contains(QStringLiteral("EMPNO"))) << select.toStdString();
    EXPECT_TRUE(select.contains(QStringLiteral("SAL"))) << select.toStdString();
    editor->showMaximized();
    columnListLayoutTestShootFits(&form(), QStringLiteral("columnlist-select-in-editor"));
    editor->close();

    // A join of EMP and DEPT in the SQL generation dialog, sent to a new editor.
    auto oldGen = zelvar::browser::setSQLGenerationRunner([&](TfrmSQLGeneration* d) {
        d->resize(820, 640);
        d->show();
        QApplication::processEvents();
        for (const auto& [table, column] : {std::pair{0, "ENAME"}, {0, "SAL"}, {1, "DNAME"}})
            d->ColumnItem(table, QString::fromLatin1(column))->setCheckState(0, Qt::Checked);
        d->AddToWhere(d->ColumnItem(0, QStringLiteral("DEPTNO")));
        d->AddToOrderBy(d->ColumnItem(0, QStringLiteral("SAL")));
        columnListLayoutTestShootFits(d, QStringLiteral("sqlgeneration-emp-dept"));
        d->btnSendToEditorClick();
        return 1;
    });
    frmMain->ShowSQLGeneration("ZELVAR", "EMP,DEPT");
    zelvar::browser::setSQLGenerationRunner(oldGen);
    const QString join = editorText(frmMain->ClientArea->activeSubWindow()).simplified();
    const QString from = QStringLiteral(" FROM ") + QualifyObjectName("ZELVAR", "DEPT") +
                         QStringLiteral(" a, ") + QualifyObjectName("ZELVAR", "EMP") + QStringLiteral(" b ");
    EXPECT_TRUE(join.contains(from)) << join.toStdString();
    EXPECT_TRUE(join.contains(QStringLiteral("b.DEPTNO = :wn_deptno"))) << join.toStdString();
    frmMain->ClientArea->activeSubWindow()->close();

    // A column comment edited from the column list's command.
    list->showNormal();
    list->ObjectTree->setFocus();
    list->btnCommentsEditor->click();
    auto* comments = zelvar::shell::windowAs<TfrmCommentsEditor>(frmMain->ClientArea->activeSubWindow());
    ASSERT_TRUE(comments);
    QApplication::processEvents();
    ASSERT_GT(comments->RowCommentsList->rowCount(), 2);
    const QString before = comments->RowComment(2);
    comments->SetRowComment(2, QStringLiteral("職種（営業・事務など）"));
    comments->showMaximized();
    comments->RowCommentsList->setFocus();
    columnListLayoutTestShootFits(&form(), QStringLiteral("commentseditor-emp"));
    EXPECT_TRUE(comments->btnCompileClick());
    ASSERT_TRUE(GetTableDefinition("ZELVAR", "EMP"));
    EXPECT_EQ(ColumnDefList[2].Comments, QStringLiteral("職種（営業・事務など）"));
    comments->SetRowComment(2, before);
    EXPECT_TRUE(comments->btnCompileClick());
    comments->close();
    list->close();
}

} // namespace
