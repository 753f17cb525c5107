// The table view on the demo EMP table as a new user meets it: opened from the main
// window, filtered by DEPTNO and sorted by SAL; saved as a screenshot and read for
// clipped texts.
#include "shell/MainFormFixture.h"

#include "LayoutCheck.h"

#include "browser/TableView.h"
#include "grid/Wextable.h"
#include "oci/OCIDataSet.h"
#include "shell/CommonFrameDBGrid.h"
#include "shell/Main.h"
#include "shell/WindowOpeners.h"

#include <QApplication>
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
