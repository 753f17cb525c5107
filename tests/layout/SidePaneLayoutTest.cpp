// The SQL editor's side pane tried as a new user would: the pane opened on the demo
// tables, a column of EMP double-clicked into the editor, the script saved and opened
// again from the recent files, a statement picked from the history window; then the
// guide, the favourites dialog and the file-history deletion dialog. Each window is
// saved as a screenshot and read for clipped texts.
#include "sqleditor/SidePaneFixture.h"

#include "LayoutCheck.h"

#include "components/DirMonitor.h"
#include "components/ListViewEx.h"
#include "sqleditor/DelHistory.h"
#include "sqleditor/Favorites.h"
#include "sqleditor/ObjectView.h"
#include "sqleditor/SidePaneGuide.h"
#include "sqleditor/SqlHistoryWindow.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTreeWidget>

using namespace zelvar::test;

namespace {

class SidePaneLayout : public SidePaneFixture {
protected:
    void SetUp() override
    {
        savedUsers_ = UserNameList;
        UserNameList = {QStringLiteral("SYS"), QStringLiteral("SYSTEM"), SessionFixture::owner()};
        SidePaneFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        editor->resize(1000, 640);
        QApplication::processEvents();
    }
    void TearDown() override
    {
        SidePaneFixture::TearDown();
        UserNameList = savedUsers_;
    }
    void shoot(QWidget* w, const QString& name, bool checkTexts = true)
    {
        QApplication::processEvents();
        EXPECT_FALSE(saveScreenshot(w, name).isEmpty());
        if (!checkTexts) return;
        const QList<ClippedText> clipped = findClippedTexts(w);
        EXPECT_TRUE(clipped.isEmpty()) << name.toStdString() << "\n" << describe(clipped).toStdString();
    }
    static int rowOf(const QTreeWidget* list, const QString& caption)
    {
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->text(0) == caption) return i;
        return -1;
    }

private:
    QStringList savedUsers_;
};

TEST_F(SidePaneLayout, ANewUserBrowsesTablesSavesReopensAndPicksFromTheHistory)
{
    TSidePane* pane = editor->pnlTeloWindow;
    TObjectViewPage* view = pane->tabObjectView;
    pane->btnPageClick(3);
    view->cmbOwner->setCurrentIndex(view->cmbOwner->findText(owner()));
    view->cmbOwnerCloseUp();
    view->cmbObjectType->setCurrentIndex(0);
    view->cmbOwnerCloseUp();
    const int emp = rowOf(view->ObjectListView, QStringLiteral("EMP"));
    ASSERT_GE(emp, 0);
    view->ObjectListView->setCurrentItem(view->ObjectListView->topLevelItem(emp));
    ASSERT_GT(view->ColumnListView->topLevelItemCount(), 2);

    editor->SQLText->setText(QStringLiteral("SELECT  FROM EMP"));
    editor->SQLText->setCursorPosition(0, 7);
    view->ColumnListView->setCurrentItem(view->ColumnListView->topLevelItem(1));
    view->ColumnListViewDblClickEx(view->ColumnListView, Qt::ControlModifier);
    const QString column = view->ColumnListView->topLevelItem(1)->text(0);
    EXPECT_EQ(editor->SQLText->text(), QStringLiteral("SELECT %1 FROM EMP").arg(column));
    shoot(editor, QStringLiteral("sidepane-objectview"));
    editor->QueryGoExecute(); // the first history entry

    // Saved under a name, then opened again from the recent files.
    chosenFiles = {sqlFile(QStringLiteral("EMP_NAMES.SQL"))};
    ASSERT_TRUE(editor->SaveEditor());
    editor->btnSQLClearClick();
    QMenu recent;
    editor->BuildFileHistoryMenu(&recent);
    ASSERT_FALSE(recent.actions().isEmpty());
    recent.actions().first()->trigger();
    EXPECT_EQ(editor->SQLText->text(), QStringLiteral("SELECT %1 FROM EMP").arg(column));

    // The saved file shows up in the explorer at the folder monitor's next report.
    QDeadlineTimer deadline(5000);
    while (!editor->FolderMonitor1->Signalled() && !deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    TDirMonitor::PollMonitors();
    pane->btnPageClick(1);
    QTreeWidgetItem* saved = nullptr;
    for (int i = 0; i < pane->SQLExplorer->topLevelItem(0)->childCount(); ++i)
        if (pane->SQLExplorer->topLevelItem(0)->child(i)->text(0) == QLatin1String("EMP_NAMES.SQL"))
            saved = pane->SQLExplorer->topLevelItem(0)->child(i);
    ASSERT_TRUE(saved);
    pane->SQLExplorer->setCurrentItem(saved);
    shoot(editor, QStringLiteral("sidepane-explorer"));

    // A second statement run, then the first one picked from the history window.
    run(QStringLiteral("SELECT DNAME, LOC FROM DEPT ORDER BY DEPTNO"));
    onDialog = [this](QDialog* d) {
        auto* w = static_cast<TfrmSQLHistory*>(d);
        w->resize(760, 480);
        w->lvSQLLog->setCurrentItem(w->lvSQLLog->topLevelItem(1));
        shoot(w, QStringLiteral("sqlhistory-window"));
        return int(QDialog::Accepted);
    };
    editor->btnHistoryClick();
    EXPECT_EQ(editor->SQLText->text(), QStringLiteral("SELECT %1 FROM EMP").arg(column));
}

TEST_F(SidePaneLayout, TheGuideFavouritesAndDeletionDialogs)
{
    writeFile(BaseFolder + QStringLiteral("TELO.GUD"), readFile(binDir() + QStringLiteral("/TELO.GUD")));
    TSidePane* pane = editor->pnlTeloWindow;
    TSqlGuidePage* guide = pane->tabSQLGuide;
    pane->btnPageClick(4);
    pane->btnShowTeloWindowClick(); // widened
    ASSERT_GT(guide->InpCategory->count(), 1);
    guide->InpCategory->setCurrentIndex(0);
    guide->InpCategoryCloseUp();
    ASSERT_GT(guide->lvGuide->topLevelItemCount(), 3);
    guide->lvGuide->setCurrentItem(guide->lvGuide->topLevelItem(0));
    EXPECT_FALSE(guide->GuideText->text().isEmpty());
    shoot(editor, QStringLiteral("sidepane-guide"));

    writeSql(OptFavoritesFolder + QStringLiteral("/社員一覧.SQL"), {"SELECT * FROM EMP"});
    writeSql(OptFavoritesFolder + QStringLiteral("/Departments.SQL"), {"SELECT * FROM DEPT"});
    TfrmSetupFavorite favourite(nullptr, {"SELECT ENAME, SAL", "  FROM EMP", " WHERE DEPTNO = 10"});
    favourite.show();
    favourite.InpFavoriteName->setText(QStringLiteral("部門10の社員"));
    // The selected favourite is drawn in bold.
    QTreeWidgetItem* root = favourite.Favorites->topLevelItem(0);
    ASSERT_GT(root->childCount(), 0);
    favourite.Favorites->setCurrentItem(root->child(0));
    favourite.InpFavoriteName->setText(QStringLiteral("部門10の社員"));
    shoot(&favourite, QStringLiteral("favorites-dialog"));

    TfrmDelHistory deletion(nullptr,
                            {sqlFile("EMP_NAMES.SQL"), sqlFile("DEPT.SQL"), sqlFile("売上集計.SQL")});
    deletion.show();
    deletion.lbHistory->item(1)->setCheckState(Qt::Checked);
    shoot(&deletion, QStringLiteral("delhistory-dialog"));
}

} // namespace
