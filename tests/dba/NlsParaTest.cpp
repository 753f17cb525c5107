// The NLS parameters window: the three groups as header rows, the selection count and
// the pop-up menu.
#include "DbaFixture.h"

#include "LayoutCheck.h"

#include "components/ListViewEx.h"
#include "core/RecordLists.h"
#include "dba/NlsPara.h"

#include <QAction>
#include <QStatusBar>

using namespace zelvar::test;

namespace {

// Opens the window on a live connection and compares its tree with the global list that the
// reading fills and with changes made in the session beforehand. Group(kind) gives the header row
// for 0, 1 or 2, and the parameters hang below it as children. Selecting rows updates the status
// bar at once, while the menu items change only when PreparePopup runs. The window is deleted
// before the base class resets the data module.
class NlsPara : public DbaFixture {
protected:
    void TearDown() override
    {
        delete form;
        DbaFixture::TearDown();
    }
    void open()
    {
        form = new TfrmNlsPara();
        form->resize(560, 560);
        form->show();
        QApplication::processEvents();
    }
    TfrmNlsPara* form = nullptr;
};

} // namespace

TEST_F(NlsPara, TheThreeSourcesAreGroupedUnderTheirHeaders)
{
    // Set on the fixture's own connection before the window opens, so that the Session group has a
    // value the test can recognise.
    sql(QStringLiteral("ALTER SESSION SET NLS_SORT = 'JAPANESE_M'"));
    open();
    ASSERT_EQ(form->lvNlsPara->topLevelItemCount(), 3);
    const QStringList headers = {QStringLiteral("Session"), QStringLiteral("Instance"),
                                 QStringLiteral("Database")};
    for (int kind = 0; kind < 3; ++kind) {
        QTreeWidgetItem* group = form->Group(kind);
        EXPECT_EQ(group->text(0), headers[kind]);
        EXPECT_GT(group->childCount(), 10) << kind;
        // Headers cannot be selected, which keeps them out of the selection count and of "select
        // all".
        EXPECT_FALSE(group->flags() & Qt::ItemIsSelectable);
    }
    // each row under the group of its source
    int rows = 0;
    for (const TNlsParaInfo& p : NlsParameterList) {
        QTreeWidgetItem* group = form->Group(p.Kind);
        bool found = false;
        // Name and value must match in the same row, because one parameter name can occur under
        // several sources.
        for (int k = 0; k < group->childCount() && !found; ++k)
            found = group->child(k)->text(0) == p.Parameter && group->child(k)->text(1) == p.Value;
        EXPECT_TRUE(found) << p.Parameter.toStdString();
        ++rows;
    }
    // Each list entry was found in its group; equal totals add that the tree holds no rows beyond
    // the list.
    EXPECT_EQ(rows,
              form->Group(0)->childCount() + form->Group(1)->childCount() + form->Group(2)->childCount());
    QTreeWidgetItem* sort = nullptr;
    for (int k = 0; k < form->Group(0)->childCount(); ++k)
        if (form->Group(0)->child(k)->text(0) == QLatin1String("NLS_SORT")) sort = form->Group(0)->child(k);
    ASSERT_NE(sort, nullptr);
    EXPECT_EQ(sort->text(1), QStringLiteral("JAPANESE_M"));
    EXPECT_TRUE(form->Group(2)->childCount() > form->Group(1)->childCount()); // the character sets
    saveScreenshot(form, QStringLiteral("NlsPara"));
}

TEST_F(NlsPara, SelectionCountAndPopup)
{
    open();
    EXPECT_EQ(form->StatusBar->currentMessage(), QStringLiteral("選択 0個"));
    form->PreparePopup();
    // With nothing selected even the refresh item is hidden.
    EXPECT_FALSE(form->mnRefresh->isVisible());
    form->Group(0)->child(0)->setSelected(true);
    form->Group(1)->child(0)->setSelected(true);
    // The count covers the whole tree, here one row from each of two groups.
    EXPECT_EQ(form->StatusBar->currentMessage(), QStringLiteral("選択 2個"));
    form->PreparePopup();
    for (QAction* a : {form->mnRefresh, form->mnSelectAll, form->mnCopyParameter, form->mnCopyList})
        EXPECT_TRUE(a->isVisible()) << a->text().toStdString();
    form->mnSelectAll->trigger();
    const int all =
        form->Group(0)->childCount() + form->Group(1)->childCount() + form->Group(2)->childCount();
    EXPECT_EQ(form->lvNlsPara->selectedItems().size(), all);
    form->PreparePopup();
    // Once every row is selected there is nothing left to add, so the item goes away.
    EXPECT_FALSE(form->mnSelectAll->isVisible());
    form->lvNlsPara->clearSelection();
    EXPECT_EQ(form->StatusBar->currentMessage(), QStringLiteral("選択 0個"));
    // a refresh reads the three sources again
    form->ReadParameters();
    EXPECT_EQ(form->lvNlsPara->topLevelItemCount(), 3);
    // The count must stay the same: a reading that added to the old rows instead of replacing them
    // would double it.
    EXPECT_EQ(form->Group(0)->childCount() + form->Group(1)->childCount() + form->Group(2)->childCount(),
              all);
}
