// Column widths and row heights of the data grid.
#include "DBVGridFixture.h"

#include "core/FileUtils.h"

#include <QFontMetrics>
#include <QHeaderView>

using namespace zelvar::test;
using namespace DBVGrid;
namespace oci = zelvar::oci;

namespace {
int wgHeight(const QFont& font)
{
    return QFontMetrics(font).boundingRect(QStringLiteral("Wg")).height();
}

std::unique_ptr<MemDataSet> wideRows()
{
    auto ds = std::make_unique<MemDataSet>();
    ds->Columns = {column("ID", oci::otNumber, 22, 4), column("WIDE_TEXT", oci::otVarchar2, 100),
                   column("A_LONG_COLUMN_TITLE", oci::otVarchar2, 1)};
    for (int i = 0; i < 30; ++i)
        ds->Rows.push_back({QByteArray::number(i), QByteArray("w"), QByteArray("a")});
    return ds;
}
} // namespace

TEST(DBVGridSize, DefaultWidthsAndTheWidthCap)
{
    auto ds = wideRows();
    GridFixture f(ds.get(), QSize(600, 300));
    TVDBGrid& g = *f.grid;
    ds->Open();
    const QFontMetrics fm(g.font());
    TColumn* wide = g.Columns()->Items(1);
    // The field's display width in "0" widths, or the title when that is wider.
    EXPECT_EQ(wide->Width(), fm.horizontalAdvance(QLatin1Char('0')) * 100 + 4);
    TColumn* titled = g.Columns()->Items(2);
    EXPECT_EQ(titled->Width(),
              QFontMetrics(g.TitleFont()).horizontalAdvance(QStringLiteral("A_LONG_COLUMN_TITLE")) + 4);
    EXPECT_EQ(g.ColWidths(2), wide->Width());
    EXPECT_EQ(g.ColWidths(0), 18); // the indicator
    // The cap takes effect at the next layout.
    ds->Close();
    g.SetMaxColWidth(200);
    ds->Open();
    ASSERT_GT(g.Columns()->Items(1)->Width(), 200);
    EXPECT_EQ(g.ColWidths(2), 200);
    EXPECT_EQ(g.ColWidths(1), g.Columns()->Items(0)->Width());
    // The view shows the same widths, one more pixel for the grid line.
    EXPECT_EQ(g.View()->columnWidth(1), 201);
    EXPECT_EQ(g.View()->verticalHeader()->width(), 19);
}

// A ROWID column shows its 18 characters whole: letters are wider than the digits the
// display width counts in.
TEST(DBVGridSize, ARowidColumnHoldsItsWholeText)
{
    auto ds = std::make_unique<MemDataSet>();
    ds->Columns = {column("ROWID", oci::otRowid, 18)};
    const QByteArray rowids[] = {"AAAAAAAAEAAAAAAAAB", "AAAR3sAAEAAAACXAAA", "AAAAAAAAEAAAAAAAAZ"};
    for (const QByteArray& r : rowids)
        ds->Rows.push_back({r});
    GridFixture f(ds.get(), QSize(600, 300));
    TVDBGrid& g = *f.grid;
    ds->Open();
    const QFontMetrics fm(g.font());
    for (const QByteArray& r : rowids)
        EXPECT_GE(g.Columns()->Items(0)->Width(), fm.horizontalAdvance(QString::fromLatin1(r)) + 4) << r.constData();
}

TEST(DBVGridSize, VerticalModeWidths)
{
    auto ds = wideRows();
    GridFixture f(ds.get(), QSize(600, 300));
    TVDBGrid& g = *f.grid;
    ds->Open();
    g.SetDefaultColWidth(80);
    g.SetVertical(true);
    f.settle();
    EXPECT_EQ(g.ColWidths(0), 100);
    for (int c = 1; c < g.ColCount(); ++c)
        EXPECT_EQ(g.ColWidths(c), 80) << c;
    g.SetTitlesWidth(150);
    EXPECT_EQ(g.ColWidths(0), 150);
    EXPECT_EQ(g.View()->verticalHeader()->width(), 151);
    EXPECT_EQ(g.VisibleColCount(), g.ViewPort()->width() / 81);
}

TEST(DBVGridSize, FitToTitlesThenBackToTheData)
{
    auto ds = wideRows();
    GridFixture f(ds.get(), QSize(600, 300));
    TVDBGrid& g = *f.grid;
    ds->Open();
    const QStringList opened = g.DataWidths();
    ASSERT_EQ(opened.size(), 3);
    g.FitColumnsToTitles();
    f.settle();
    EXPECT_EQ(g.ColWidths(2), MeasureTextWidth(&g, QStringLiteral("WIDE_TEXT"), g.TitleFont()) + 5);
    EXPECT_EQ(g.Columns()->Items(1)->Width(), g.ColWidths(2));
    g.FitColumnsToData();
    f.settle();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(g.ColWidths(i + 1), opened[i].toInt()) << i;
        EXPECT_EQ(g.Columns()->Items(i)->Width(), opened[i].toInt()) << i;
    }
}

TEST(DBVGridSize, RowHeightsFollowTheFontAndADraggedBorder)
{
    auto ds = wideRows();
    GridFixture f(ds.get(), QSize(600, 300));
    TVDBGrid& g = *f.grid;
    QFont font = g.font();
    font.setPixelSize(12);
    g.setFont(font);
    ds->Open();
    f.settle();
    // "Wg" + 3, and the row line.
    EXPECT_EQ(g.DefaultRowHeight(), wgHeight(font) + 4);
    EXPECT_EQ(g.RowHeights(0), wgHeight(g.TitleFont()) + 4);
    EXPECT_EQ(g.TitleFont().pixelSize(), 12); // the title font follows the grid's font
    const int before = g.VisibleRowCount();
    // The user drags the border of data row 5: every row takes its height.
    g.View()->verticalHeader()->resizeSection(4, 31);
    f.settle();
    EXPECT_EQ(g.DefaultRowHeight(), 30);
    for (int r = 1; r < g.RowCount(); ++r)
        EXPECT_EQ(g.RowHeights(r), 30) << r;
    EXPECT_EQ(g.View()->rowHeight(0), 31);
    EXPECT_LT(g.VisibleRowCount(), before);
    EXPECT_EQ(g.RowCount(), g.VisibleRowCount() + 1);
    // Without row lines the line's pixel goes.
    g.SetOptions(TDBGridOptions(g.Options()).Exclude(dgRowLines));
    EXPECT_EQ(g.DefaultRowHeight(), wgHeight(font) + 3);
}
