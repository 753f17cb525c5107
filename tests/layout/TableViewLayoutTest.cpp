// The table view on the demo EMP table as a new user meets it: opened from the main
// window, filtered by DEPTNO and sorted by SAL; saved as a screenshot and read for
// clipped texts.
#include "shell/MainFormFixture.h"

#include "LayoutCheck.h"

#include "browser/TableView.h"
#include "components/DBVGrid.h"
#include "components/DBVGridInput.h"
#include "grid/Wextable.h"
#include "oci/OCIDataSet.h"
#include "shell/CommonFrameDBGrid.h"
#include "shell/Main.h"
#include "shell/WindowOpeners.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>

using namespace zelvar::test;

using TableViewLayout = MainFormFixture;

TEST_F(TableViewLayout, EmpFilteredByDeptnoAndSorted)
{
    form().resize(1100, 760);
    form().show();
    ASSERT_TRUE(logon(appLogon(), QString()));
    zelvar::browser::registerTableViewWindow();
    auto* view = zelvar::shell::windowAs<TfrmTableView>(frmMain->OpenTableView("ZELVAR", "EMP", true));
    ASSERT_TRUE(view);
    QApplication::processEvents();
    QApplication::processEvents();
    view->showMaximized();
    for (int r = 1; r < view->FilterGrid->RowCount(); ++r) {
        if (view->FilterGrid->Cells(1, r) == "DEPTNO") view->FilterGrid->SetCells(8, r, "20");
        if (view->FilterGrid->Cells(1, r) == "SAL") view->FilterGridClick(10, r);
    }
    view->btnFilterExec->click();
    EXPECT_EQ(view->FGridFrame->qyTableView->RecordCount(), 5);
    QApplication::processEvents();
    EXPECT_FALSE(saveScreenshot(&form(), QStringLiteral("tableview-emp-filtered")).isEmpty());
    const QList<ClippedText> clipped = findClippedTexts(view);
    EXPECT_TRUE(clipped.isEmpty()) << describe(clipped).toStdString();
    view->close();
    delete view;
    zelvar::shell::unregisterWindowClass(QStringLiteral("TfrmTableView"));
}

// The data grid's pop-up over an open editor, the filter grid's pop-up after a click in the
// column names, and a greyed upper value under "=", as a person meets them.
TEST_F(TableViewLayout, PopupMenusOfTheDataAndFilterGrids)
{
    form().resize(1100, 760);
    form().show();
    ASSERT_TRUE(logon(appLogon(), QString()));
    zelvar::browser::registerTableViewWindow();
    auto* view = zelvar::shell::windowAs<TfrmTableView>(frmMain->OpenTableView("ZELVAR", "EMP", true));
    ASSERT_TRUE(view);
    QApplication::processEvents();
    QApplication::processEvents();
    view->showMaximized();
    QApplication::processEvents();
    TVDBGrid* grid = view->FGridFrame->DBGrid;
    TOCIQuery* q = view->FGridFrame->qyTableView;
    grid->SetSelectedIndex(q->FieldByName("ENAME")->Index());
    grid->setFocus();
    grid->SetEditorMode(true);
    if (QLineEdit* e = grid->GetInplaceEditor()) {
        e->setFocus();
        e->setSelection(0, 2);
    }
    QApplication::clipboard()->setText("X");
    view->GridPopup->popup(grid->mapToGlobal(QPoint(200, 60)));
    QApplication::processEvents();
    EXPECT_FALSE(saveScreenshot(view->GridPopup, QStringLiteral("tableview-grid-popup")).isEmpty());
    const QList<ClippedText> clipped = findClippedTexts(view->GridPopup);
    EXPECT_TRUE(clipped.isEmpty()) << describe(clipped).toStdString();
    view->GridPopup->close();
    grid->SetEditorMode(false);
    q->Cancel();

    int sal = 1;
    for (int r = 1; r < view->FilterGrid->RowCount(); ++r)
        if (view->FilterGrid->Cells(1, r) == "SAL") sal = r;
    view->FilterGrid->SetCells(7, sal, "IS NULL");
    view->FilterGrid->SetCells(8, sal, "1000");
    view->FilterGridMouseDown(1, sal);
    view->FilterGrid->MoveCurrent(1, sal);
    const QRect cell = view->FilterGrid->visualRect(view->FilterGrid->model()->index(sal, 1));
    view->SelectItemPopup->popup(view->FilterGrid->viewport()->mapToGlobal(cell.center()));
    QApplication::processEvents();
    EXPECT_FALSE(saveScreenshot(view->SelectItemPopup, QStringLiteral("tableview-filter-popup")).isEmpty());
    const QList<ClippedText> clippedFilter = findClippedTexts(view->SelectItemPopup);
    EXPECT_TRUE(clippedFilter.isEmpty()) << describe(clippedFilter).toStdString();
    EXPECT_FALSE(saveScreenshot(&form(), QStringLiteral("tableview-filter-greyed")).isEmpty());
    view->SelectItemPopup->close();
    view->close();
    delete view;
    zelvar::shell::unregisterWindowClass(QStringLiteral("TfrmTableView"));
}
