// The data grid's cells and the data behind them in both display modes, the record
// axis, fixed columns and the limits of the field map.
#include "DBVGridFixture.h"

#include <QHeaderView>
#include <QScrollBar>

using namespace zelvar::test;
using namespace DBVGrid;

TEST(DBVGridLayout, NormalModeMapsColumnsToFieldsAndRowsToTheRecordWindow)
{
    auto ds = numberedRows(100);
    GridFixture f(ds.get());
    ds->Open();
    TVDBGrid& g = *f.grid;
    f.settle();
    ASSERT_EQ(g.Columns()->Count(), 2);
    EXPECT_EQ(g.ColCount(), 3);
    EXPECT_EQ(g.FixedCols(), 1);
    EXPECT_EQ(g.FixedRows(), 1);
    const int visible = g.VisibleRowCount();
    EXPECT_GT(visible, 5);
    EXPECT_EQ(g.RowCount(), visible + 1);
    EXPECT_EQ(g.DataLink()->BufferCount(), visible);
    // Only the records on the screen are fetched, in whole rowsets.
    EXPECT_LE(ds->RowsFetched(), visible + ds->RowsetSize);
    EXPECT_EQ(g.cellText(1, 0), QStringLiteral("N"));
    EXPECT_EQ(g.cellText(2, 0), QStringLiteral("S"));
    EXPECT_EQ(g.cellText(1, 1), QStringLiteral("1"));
    EXPECT_EQ(g.cellText(2, 3), QStringLiteral("s3"));
    EXPECT_EQ(g.Fields(1)->FieldName(), QStringLiteral("S"));
    // The current cell follows the data set.
    EXPECT_EQ(g.Row(), 1);
    ds->MoveBy(2);
    EXPECT_EQ(g.Row(), 3);
    g.SetSelectedIndex(1);
    EXPECT_EQ(g.Col(), 2);
    EXPECT_EQ(g.GetSelectedField()->FieldName(), QStringLiteral("S"));
    // Moving past the window scrolls it; the last record stays on the last row.
    ds->MoveBy(visible + 10);
    EXPECT_EQ(g.cellText(1, g.Row()), QString::number(visible + 13));
    EXPECT_EQ(g.Row(), visible);
    // The model holds just the record window.
    EXPECT_EQ(g.View()->model()->rowCount(), visible);
    EXPECT_EQ(g.View()->model()->columnCount(), 2);
}

TEST(DBVGridLayout, VerticalModeTransposesRecordsAndFields)
{
    auto ds = numberedRows(30);
    GridFixture f(ds.get());
    ds->Open();
    TVDBGrid& g = *f.grid;
    ds->MoveBy(4); // record 5 on grid row 5
    g.SetSelectedIndex(1);
    ASSERT_EQ(g.Col(), 2);
    ASSERT_EQ(g.Row(), 5);
    g.SetVertical(true);
    f.settle();
    // The current cell is transposed: the record's column, the field's row.
    EXPECT_EQ(g.Col(), g.DataLink()->ActiveRecord() + 1);
    EXPECT_EQ(g.Row(), 2);
    EXPECT_EQ(g.RowCount(), 3); // indicator row + two field rows
    EXPECT_EQ(g.FixedRows(), 1);
    EXPECT_EQ(g.FixedCols(), 1); // the title column
    EXPECT_EQ(g.cellText(0, 1), QStringLiteral("N"));
    EXPECT_EQ(g.cellText(0, 2), QStringLiteral("S"));
    // Record k of the window is in grid column k + 1.
    const int first = g.DataLink()->FirstRecord();
    EXPECT_EQ(g.cellText(1, 1), QString::number(first + 1));
    EXPECT_EQ(g.cellText(3, 2), QStringLiteral("s%1").arg(first + 3));
    EXPECT_EQ(g.DataLink()->BufferCount(), g.VisibleColCount());
    EXPECT_EQ(g.GetSelectedField()->FieldName(), QStringLiteral("S"));
    // Back to normal mode.
    g.SetVertical(false);
    f.settle();
    EXPECT_EQ(g.ColCount(), 3);
    EXPECT_EQ(g.cellText(1, 0), QStringLiteral("N"));
    EXPECT_EQ(g.GetSelectedField()->FieldName(), QStringLiteral("S"));
}

TEST(DBVGridLayout, RecordAxisForEmptyAndSingleRecordDisplays)
{
    auto empty = numberedRows(0);
    {
        GridFixture f(empty.get());
        empty->Open();
        EXPECT_EQ(f.grid->RowCount(), 2);
        EXPECT_EQ(f.grid->cellText(1, 1), QString());
        f.grid->SetVertical(true);
        EXPECT_EQ(f.grid->ColCount(), 2);
    }
    auto many = numberedRows(500);
    GridFixture f(many.get());
    many->Open();
    many->MoveBy(120);
    f.grid->SetOnlyOne(true);
    EXPECT_EQ(f.grid->RowCount(), 2);
    EXPECT_EQ(f.grid->cellText(1, 1), QStringLiteral("121"));
    many->Next();
    EXPECT_EQ(f.grid->cellText(1, 1), QStringLiteral("122"));
    f.grid->SetVertical(true);
    EXPECT_EQ(f.grid->ColCount(), 2);
    EXPECT_EQ(f.grid->cellText(1, 1), QStringLiteral("122"));
}

TEST(DBVGridLayout, FixedColumnsVersionAndOptions)
{
    auto ds = numberedRows(10);
    GridFixture f(ds.get());
    ds->Open();
    TVDBGrid& g = *f.grid;
    g.SetFixedColsProperty(0);
    EXPECT_EQ(g.FixedCols(), 1); // the indicator stays fixed
    g.SetFixedColsProperty(2);
    EXPECT_EQ(g.FixedCols(), 2);
    EXPECT_EQ(g.GridFixedCols(), 2);
    g.SetFixedColsProperty(1);
    EXPECT_EQ(g.FixedCols(), 1);

    g.SetVersion(QStringLiteral("x"));
    EXPECT_EQ(g.Version(), QStringLiteral("DBVGrid v1.31.0"));

    // Without titles and indicator the data begins at the first cell.
    g.SetFixedColsProperty(0);
    g.SetOptions({dgColLines, dgRowLines});
    EXPECT_EQ(g.TitleOffset(), 0);
    EXPECT_EQ(g.IndicatorOffset(), 0);
    EXPECT_EQ(g.FixedCols(), 0);
    EXPECT_EQ(g.cellText(0, 0), QStringLiteral("1"));
    EXPECT_EQ(g.cellText(1, 1), QStringLiteral("s2"));
}

TEST(DBVGridLayout, CustomizedColumnsBindFieldsByName)
{
    auto ds = numberedRows(5);
    GridFixture f(ds.get());
    TVDBGrid& g = *f.grid;
    TColumn* s = g.Columns()->Add();
    s->SetFieldName(QStringLiteral("s"));
    s->Title()->SetCaption(QStringLiteral("文字"));
    TColumn* missing = g.Columns()->Add();
    missing->SetFieldName(QStringLiteral("NOPE"));
    ds->Open();
    EXPECT_EQ(g.Columns()->State(), csCustomized);
    ASSERT_EQ(g.Columns()->Count(), 2);
    EXPECT_EQ(g.Columns()->Items(0)->Field(), ds->FindField(QStringLiteral("S")));
    EXPECT_EQ(g.Columns()->Items(1)->Field(), nullptr);
    EXPECT_EQ(g.FieldCount(), 2); // a sparse map: one entry per column
    EXPECT_EQ(g.cellText(1, 0), QStringLiteral("文字"));
    EXPECT_EQ(g.cellText(1, 2), QStringLiteral("s2"));
    EXPECT_EQ(g.cellText(2, 2), QString());
    ds->Close();
    EXPECT_EQ(g.Columns()->Count(), 2); // customized columns outlive the data set
    EXPECT_EQ(g.Columns()->Items(0)->Field(), nullptr);
}

TEST(DBVGridLayout, MoreThan256FieldsIsRefusedWithTheGridsMessage)
{
    MemDataSet ds;
    for (int i = 0; i < 257; ++i)
        ds.Columns.push_back(column(QStringLiteral("C%1").arg(i), zelvar::oci::otVarchar2, 1));
    ds.Rows.push_back(Row(257, QByteArray("x")));
    GridFixture f(&ds);
    try {
        ds.Open();
        FAIL() << "opening did not fail";
    } catch (const EInvalidGridOperation& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("グリッドの 256 カラム数の限界を超えました"));
    }
    // The grid stays usable: closing and a smaller result show again.
    ds.Close();
    EXPECT_EQ(f.grid->Columns()->Count(), 0);
    ds.Columns.resize(256);
    ds.Rows = {Row(256, QByteArray("y"))};
    ds.Open();
    EXPECT_EQ(f.grid->Columns()->Count(), 256);
    EXPECT_EQ(f.grid->cellText(256, 1), QStringLiteral("y"));
}

TEST(DBVGridLayout, BookmarkListNeedsAnOpenDataSet)
{
    auto ds = numberedRows(3);
    GridFixture f(ds.get());
    try {
        f.grid->SelectedRows()->CurrentRowSelected();
        FAIL() << "no error";
    } catch (const EInvalidGridOperation& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("データセットは閉じているため, この操作は実行できません"));
    }
}

TEST(DBVGridLayout, RecordScrollBarFollowsTheDataSet)
{
    auto ds = numberedRows(100);
    GridFixture f(ds.get());
    ds->Open();
    TVDBGrid& g = *f.grid;
    const int page = g.VisibleRowCount();
    auto si = g.RecordScrollInfo();
    EXPECT_EQ(si.Min, 1);
    EXPECT_EQ(si.Page, page);
    EXPECT_EQ(si.Max, ds->RecordCount() + page - 1);
    EXPECT_EQ(si.Pos, 1);
    ds->MoveBy(page + 3);
    si = g.RecordScrollInfo();
    EXPECT_EQ(si.Pos, page + 4);
    EXPECT_EQ(si.Max, ds->RecordCount() + page - 1);
    // A page down on the bar moves the data set by a screen.
    auto* bar = g.findChild<QScrollBar*>(QStringLiteral("RecordScrollBar"));
    ASSERT_NE(bar, nullptr);
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(ds->RecNo(), 2 * page + 4);
    bar->triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_EQ(ds->RecNo(), 1);
    EXPECT_EQ(bar->value(), 1);
    EXPECT_FALSE(ds->AllFetched());
}

TEST(DBVGridLayout, MovingAColumnOrRowMovesTheColumnObject)
{
    auto ds = numberedRows(5);
    GridFixture f(ds.get());
    ds->Open();
    TVDBGrid& g = *f.grid;
    const int widthOfS = g.ColWidths(2);
    std::vector<std::pair<int, int>> moves;
    g.OnColumnMoved = [&](QObject*, int from, int to) { moves.push_back({from, to}); };
    g.View()->horizontalHeader()->moveSection(1, 0);
    EXPECT_EQ(g.Columns()->Items(0)->FieldName(), QStringLiteral("S"));
    EXPECT_EQ(g.cellText(1, 0), QStringLiteral("S"));
    EXPECT_EQ(g.cellText(1, 1), QStringLiteral("s1"));
    EXPECT_EQ(g.ColWidths(1), widthOfS);
    // In vertical mode the field rows move.
    g.SetVertical(true);
    EXPECT_EQ(g.cellText(0, 1), QStringLiteral("S"));
    g.View()->verticalHeader()->moveSection(1, 0);
    EXPECT_EQ(g.cellText(0, 1), QStringLiteral("N"));
    EXPECT_EQ((moves), (std::vector<std::pair<int, int>>{{2, 1}, {2, 1}}));
}

TEST(DBVGridLayout, MousePositionsAndHiddenColumns)
{
    auto ds = numberedRows(10);
    GridFixture f(ds.get());
    TVDBGrid& g = *f.grid;
    g.Columns()->Add()->SetFieldName(QStringLiteral("N"));
    TColumn* hidden = g.Columns()->Add();
    hidden->SetFieldName(QStringLiteral("S"));
    g.Columns()->Add()->SetFieldName(QStringLiteral("S"));
    ds->Open();
    f.settle();
    for (auto [c, r] : {std::pair{0, 0}, {1, 0}, {0, 2}, {3, 4}}) {
        const QRect cell = g.CellRect(c, r);
        ASSERT_FALSE(cell.isEmpty()) << c << "," << r;
        int col = -2, row = -2;
        g.MouseCoord(cell.center().x(), cell.center().y(), col, row);
        EXPECT_EQ(col, c);
        EXPECT_EQ(row, r);
    }
    hidden->SetVisible(false);
    ds->Close();
    ds->Open();
    f.settle();
    EXPECT_EQ(hidden->Width(), -1);
    EXPECT_EQ(g.ColWidths(2), -1);
    EXPECT_TRUE(g.View()->isColumnHidden(1));
    EXPECT_TRUE(g.CellRect(2, 1).isEmpty());
    EXPECT_EQ(g.cellText(3, 1), QStringLiteral("s1"));
}

TEST(DBVGridLayout, FrozenColumnsStayInPlaceWhenTheGridScrollsSideways)
{
    auto ds = std::make_unique<MemDataSet>();
    for (int c = 1; c <= 8; ++c)
        ds->Columns.push_back(column(QStringLiteral("C%1").arg(c), zelvar::oci::otVarchar2, 8));
    for (int r = 1; r <= 3; ++r) {
        Row row;
        for (int c = 1; c <= 8; ++c)
            row.push_back(QStringLiteral("r%1c%2").arg(r).arg(c).toUtf8());
        ds->Rows.push_back(row);
    }
    GridFixture f(ds.get(), QSize(360, 140));
    ds->Open();
    TVDBGrid& g = *f.grid;
    g.SetFixedColsProperty(3); // the indicator and two data columns
    f.settle();
    ASSERT_EQ(g.FixedCols(), 3);
    const QRect c1 = g.CellRect(1, 1), c2 = g.CellRect(2, 1), c3 = g.CellRect(3, 1);
    ASSERT_FALSE(c1.isEmpty());
    EXPECT_LT(g.CellRect(0, 1).right(), c1.left());
    EXPECT_LT(c1.right(), c2.left());
    EXPECT_LT(c2.right(), c3.left());

    // The band of the indicator and the frozen columns, titles included.
    const QRect band(0, 0, c2.right() + 1, c2.bottom() + 1);
    const QImage before = g.grab().toImage();
    QScrollBar* bar = g.View()->horizontalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum());
    f.settle();
    const QImage after = g.grab().toImage();
    EXPECT_TRUE(after.copy(band) == before.copy(band));
    EXPECT_FALSE(after.copy(c3) == before.copy(c3));
    // The frozen cells keep their place and their texts; the first scrolling column
    // now shown starts right of them, and what scrolled away is not drawn.
    EXPECT_EQ(g.CellRect(1, 1), c1);
    EXPECT_EQ(g.CellRect(2, 1), c2);
    EXPECT_EQ(g.CellRect(8, 1).bottom(), c1.bottom());
    EXPECT_GT(g.CellRect(8, 1).left(), c2.right());
    const PaintRecord r = recordPaint(&g);
    EXPECT_TRUE(textsOf(r.textsIn(c1)).contains(QStringLiteral("r1c1")));
    EXPECT_TRUE(textsOf(r.textsIn(g.CellRect(2, 0))).contains(QStringLiteral("C2")));
    EXPECT_TRUE(textsOf(r.textsIn(g.CellRect(8, 1))).contains(QStringLiteral("r1c8")));
    QStringList all;
    for (const auto& t : r.texts)
        all << t.text;
    EXPECT_FALSE(all.contains(QStringLiteral("r1c3")));
    // A press on a frozen cell finds that cell.
    int aCol = -1, aRow = -1;
    g.MouseCoord(c2.center().x(), c2.center().y(), aCol, aRow);
    EXPECT_EQ(aCol, 2);
    EXPECT_EQ(aRow, 1);
    if (const QString shots = qEnvironmentVariable("ZELVAR_SCREENSHOT_DIR"); !shots.isEmpty())
        g.grab().save(shots + QStringLiteral("/grid-frozen-columns.png"));

    // Choosing a frozen cell makes the frozen columns up to it give way; a cell past
    // them brings them back.
    ASSERT_TRUE(g.FocusCell(2, 1));
    EXPECT_EQ(g.FixedCols(), 2);
    EXPECT_EQ(g.Col(), 2);
    bar->setValue(0);
    f.settle();
    EXPECT_EQ(g.CellRect(1, 1), c1);
    EXPECT_EQ(g.CellRect(2, 1).left(), c1.right() + 2); // past the grid line
    ASSERT_TRUE(g.FocusCell(5, 1));
    EXPECT_EQ(g.FixedCols(), 3);
    f.settle();
    EXPECT_EQ(g.CellRect(2, 1), c2);
}
