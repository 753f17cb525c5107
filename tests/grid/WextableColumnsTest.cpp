// The typed columns of the string grid: assigned values and their defaults, the
// copying rules, the column count kept equal to ColCount, widths and locks.
#include "grid/Wextable.h"

#include <QFont>
#include <gtest/gtest.h>

TEST(WextableColumns, NewColumnsTakeTheirStartValuesAndFollowTheGrid)
{
    TWextable grid;
    ASSERT_EQ(grid.ColCount(), 6);
    ASSERT_EQ(grid.Columns().Count(), 6);
    TColumn* c = grid.Columns()[2];
    EXPECT_EQ(c->ButtonStyle(), cbsNone);
    EXPECT_EQ(c->Format(), cfString);
    EXPECT_EQ(c->DateFormat(), dfLong);
    EXPECT_EQ(c->Decimals(), 2);
    EXPECT_EQ(c->DropDownRows(), 7u);
    EXPECT_EQ(c->DropDownWidth(), 0);
    EXPECT_EQ(c->MaxLength(), 0);
    EXPECT_EQ(c->Width(), 64);
    EXPECT_FALSE(c->HasPickList());
    EXPECT_TRUE(c->AssignedValues().Empty());
    EXPECT_EQ(c->Grid(), &grid);
    EXPECT_EQ(c->Color(), grid.Color());
    EXPECT_EQ(c->Title().Color(), grid.FixedColor());

    // An unassigned font follows the grid's font, and the title font the column's.
    QFont big = grid.font();
    big.setPointSize(17);
    grid.setFont(big);
    EXPECT_EQ(c->Font().pointSize(), 17);
    EXPECT_EQ(c->Title().Font().pointSize(), 17);

    QFont own = big;
    own.setPointSize(11);
    c->SetFont(own);
    EXPECT_TRUE(c->AssignedValues().Contains(cvFont));
    big.setPointSize(20);
    grid.setFont(big);
    EXPECT_EQ(c->Font().pointSize(), 11);
    EXPECT_EQ(c->Title().Font().pointSize(), 11);
    EXPECT_EQ(grid.Columns()[1]->Font().pointSize(), 20);

    // A column outside a collection falls back to the application's values.
    TColumn loose;
    EXPECT_EQ(loose.Grid(), nullptr);
    EXPECT_FALSE(loose.ReadOnly());

    EXPECT_EQ(grid.FetchOptions().RowsetSize, 4000);
    grid.SetVersion(QStringLiteral("x"));
    EXPECT_EQ(grid.Version(), QStringLiteral("Wextable v1.3.0"));
}

TEST(WextableColumns, SettersSetTheirFlagsAndDecimalsAreClamped)
{
    TWextable grid;
    TColumn* c = grid.Columns()[1];
    c->SetAlignment(taRightJustify);
    c->SetColor(Qt::yellow);
    c->SetReadOnly(true);
    c->Title().SetCaption(QStringLiteral("氏名"));
    c->Title().SetColor(Qt::green);
    for (TColumnValue v : {cvAlignment, cvColor, cvReadOnly, cvTitleCaption, cvTitleColor})
        EXPECT_TRUE(c->AssignedValues().Contains(v)) << v;
    EXPECT_FALSE(c->AssignedValues().Contains(cvWidth));
    c->SetWidth(90);
    EXPECT_FALSE(c->AssignedValues().Contains(cvWidth));
    EXPECT_EQ(grid.ColWidths(1), 90);

    const struct {
        int in;
        int stored;
    } decimals[] = {{12, 9}, {-3, 0}, {5, 5}, {0, 0}, {9, 9}};
    for (auto d : decimals) {
        c->SetDecimals(d.in);
        EXPECT_EQ(c->Decimals(), d.stored) << d.in;
    }
}

TEST(WextableColumns, AssignCopiesAssignedValuesAndLeavesPositionValues)
{
    TWextable grid;
    TColumn* src = grid.Columns()[1];
    TColumn* dst = grid.Columns()[2];
    src->SetColor(Qt::red);
    src->SetButtonStyle(cbsPickList);
    src->SetFormat(cfNumber);
    src->SetDisplayFormat(QStringLiteral("#,##0"));
    src->SetDropDownRows(3);
    src->SetMaxLength(8);
    src->PickList() = QStringList{QStringLiteral("A"), QStringLiteral("B")};
    src->Title().SetCaption(QStringLiteral("金額"));
    src->SetDecimals(4);
    src->SetDateFormat(dfShort);
    src->SetDropDownWidth(150);

    dst->SetAlignment(taCenter); // assigned at the target only: dropped by the restore
    dst->SetDecimals(1);
    dst->Assign(*src);

    EXPECT_EQ(dst->Color(), QColor(Qt::red));
    EXPECT_FALSE(dst->AssignedValues().Contains(cvAlignment));
    EXPECT_EQ(dst->Alignment(), taLeftJustify);
    EXPECT_EQ(dst->ButtonStyle(), cbsPickList);
    EXPECT_EQ(dst->Format(), cfNumber);
    EXPECT_EQ(dst->DisplayFormat(), QStringLiteral("#,##0"));
    EXPECT_EQ(dst->DropDownRows(), 3u);
    EXPECT_EQ(dst->MaxLength(), 8);
    EXPECT_EQ(dst->PickList(), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_EQ(dst->Title().Caption(), QStringLiteral("金額"));
    // Not copied: they stay with the column's position.
    EXPECT_EQ(dst->Decimals(), 1);
    EXPECT_EQ(dst->DateFormat(), dfLong);
    EXPECT_EQ(dst->DropDownWidth(), 0);

    // The copy owns its pick list.
    src->PickList().append(QStringLiteral("C"));
    EXPECT_EQ(dst->PickList().size(), 2);

    dst->RestoreDefaults();
    EXPECT_TRUE(dst->AssignedValues().Empty() || !dst->AssignedValues().Contains(cvColor));
    EXPECT_FALSE(dst->HasPickList());
    EXPECT_EQ(dst->ButtonStyle(), cbsNone);
    EXPECT_EQ(dst->Color(), grid.Color());
}

TEST(WextableColumns, ColumnCountFollowsColCountBothWays)
{
    TWextable grid;
    grid.SetColCount(3);
    EXPECT_EQ(grid.Columns().Count(), 3);
    grid.Columns().Add();
    EXPECT_EQ(grid.ColCount(), 4);
    grid.Columns().Delete(0);
    EXPECT_EQ(grid.ColCount(), 3);
    grid.SetColCount(7);
    EXPECT_EQ(grid.Columns().Count(), 7);
    EXPECT_EQ(grid.Columns().State(), csCustomized);

    // Replacing the whole collection resizes the grid once.
    TWextable other;
    other.SetColCount(2);
    other.Columns()[1]->Title().SetCaption(QStringLiteral("B"));
    grid.SetColumns(other.Columns());
    EXPECT_EQ(grid.ColCount(), 2);
    EXPECT_EQ(grid.Columns()[1]->Title().Caption(), QStringLiteral("B"));

    // A grid column moved takes its column object along.
    grid.SetColCount(4);
    grid.SetCells(1, 1, QStringLiteral("x"));
    grid.MoveColumn(1, 3);
    EXPECT_EQ(grid.Columns()[3]->Title().Caption(), QStringLiteral("B"));
    EXPECT_EQ(grid.Cells(3, 1), QStringLiteral("x"));
}

TEST(WextableColumns, WidthsReportTheirChangeAndWaitForTheLayoutLock)
{
    TWextable grid;
    QList<TColumn*> reported;
    grid.OnColumnWidthChange = [&](TColumn* sender) { reported << sender; };
    grid.Columns()[2]->SetWidth(80);
    grid.Columns()[2]->SetWidth(80); // unchanged: no event
    ASSERT_EQ(reported.size(), 1);
    EXPECT_EQ(reported[0], grid.Columns()[2]);

    // A resize by the user is carried into every column.
    reported.clear();
    grid.setColumnWidth(3, 120);
    EXPECT_EQ(grid.Columns()[3]->Width(), 120);

    // Inside a layout the collection change waits for the outermost end.
    grid.BeginLayout();
    grid.BeginLayout();
    grid.Columns().Add();
    EXPECT_EQ(grid.ColCount(), 6);
    grid.EndLayout();
    EXPECT_EQ(grid.ColCount(), 6);
    grid.EndLayout();
    EXPECT_EQ(grid.ColCount(), 7);
    EXPECT_EQ(grid.UpdateLock(), 0);
    grid.EndUpdate(); // never below 0
    EXPECT_EQ(grid.UpdateLock(), 0);
}
