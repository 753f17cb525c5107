// What the data grid paints: fixed texts for NULL and large objects, hexadecimal bytes,
// marker, highlight and stripe colours, titles and the indicator images.
#include "DBVGridFixture.h"

#include "core/SettingsValues.h"

using namespace zelvar::test;
using namespace DBVGrid;
using zelvar::core::toQColor;
namespace oci = zelvar::oci;

namespace {

// N number, S text, C CLOB, B BLOB, R RAW, M LONG; the second record is all NULL.
std::unique_ptr<MemDataSet> mixedRows()
{
    auto ds = std::make_unique<MemDataSet>();
    ds->Columns = {column("N", oci::otNumber, 22, 9), column("S", oci::otVarchar2, 10),
                   column("C", oci::otClob, 4000),    column("B", oci::otBlob, 4000),
                   column("R", oci::otRaw, 16),       column("M", oci::otLong, 0)};
    ds->Rows.push_back({QByteArray("1"), QByteArray("xxABCxx"), QByteArray("clob"), QByteArray("\x01\x02", 2),
                        QByteArray("\x01\xab", 2), QByteArray("memo text")});
    ds->Rows.push_back(Row(6));
    ds->Rows.push_back({QByteArray("3"), QByteArray("日本語"), QByteArray("c"), QByteArray("b"),
                        QByteArray("\xff", 1), QByteArray("m")});
    ds->Rows.push_back({QByteArray("4"), QByteArray("four"), {}, {}, {}, {}});
    return ds;
}

struct DrawFixture : GridFixture {
    std::unique_ptr<MemDataSet> ds;
    explicit DrawFixture(std::unique_ptr<MemDataSet> data)
        : GridFixture(data.get(), QSize(700, 200)), ds(std::move(data))
    {
        ds->Open();
        settle();
    }
    // The texts painted in a data cell (data column, record row counted from 0).
    std::vector<PaintRecord::Text> cell(const PaintRecord& r, int dataCol, int recordRow) const
    {
        return r.textsIn(rect(dataCol, recordRow));
    }
    QRect rect(int dataCol, int recordRow) const
    {
        const int io = grid->IndicatorOffset(), to = grid->TitleOffset();
        return grid->Vertical() ? grid->CellRect(recordRow + to, dataCol + io)
                                : grid->CellRect(dataCol + io, recordRow + to);
    }
};

QString only(const std::vector<PaintRecord::Text>& texts)
{
    return texts.size() == 1 ? texts[0].text : textsOf(texts).join(QLatin1Char('|'));
}

} // namespace

TEST(DBVGridDraw, NullLargeObjectAndBinaryValues)
{
    DrawFixture f(mixedRows());
    f.grid->DefaultDrawing = false;
    const QColor red = toQColor(zelvar::core::clRed);
    PaintRecord r = recordPaint(f.grid.get());
    // Plain values in their plain text; numbers right-aligned.
    EXPECT_EQ(only(f.cell(r, 0, 0)), QStringLiteral("1"));
    EXPECT_GT(f.cell(r, 0, 0).at(0).at.x(), f.rect(0, 0).center().x());
    EXPECT_EQ(only(f.cell(r, 1, 2)), QStringLiteral("日本語"));
    // NULL in the null colour.
    ASSERT_EQ(only(f.cell(r, 1, 1)), QStringLiteral("[NULL]"));
    EXPECT_EQ(f.cell(r, 1, 1)[0].color, red);
    EXPECT_EQ(only(f.cell(r, 0, 1)), QStringLiteral("[NULL]"));
    // Large objects show their kind in every record, NULL or not.
    for (int rec : {0, 1}) {
        ASSERT_EQ(only(f.cell(r, 2, rec)), QStringLiteral("(CLOB)")) << rec;
        EXPECT_EQ(f.cell(r, 2, rec)[0].color, red);
        ASSERT_EQ(only(f.cell(r, 3, rec)), QStringLiteral("(BLOB)")) << rec;
        EXPECT_EQ(f.cell(r, 3, rec)[0].color, red);
    }
    // RAW bytes as lowercase hexadecimal pairs, just the value's own bytes.
    EXPECT_EQ(only(f.cell(r, 4, 0)), QStringLiteral("01ab"));
    EXPECT_EQ(only(f.cell(r, 4, 2)), QStringLiteral("ff"));
    EXPECT_EQ(only(f.cell(r, 4, 1)), QStringLiteral("[NULL]"));
    // Memo text shown.
    EXPECT_EQ(only(f.cell(r, 5, 0)), QStringLiteral("memo text"));

    f.grid->SetShowMemoText(false);
    r = recordPaint(f.grid.get());
    EXPECT_EQ(only(f.cell(r, 5, 0)), QStringLiteral("(MEMO)"));
    EXPECT_EQ(only(f.cell(r, 5, 1)), QStringLiteral("[NULL]"));
    EXPECT_EQ(f.cell(r, 5, 1)[0].color, red);

    f.grid->SetShowNull(false);
    r = recordPaint(f.grid.get());
    EXPECT_TRUE(f.cell(r, 1, 1).empty()) << only(f.cell(r, 1, 1)).toStdString();
    EXPECT_TRUE(f.cell(r, 4, 1).empty());
    EXPECT_EQ(only(f.cell(r, 5, 1)), QStringLiteral("(MEMO)"));
    EXPECT_EQ(only(f.cell(r, 2, 1)), QStringLiteral("(CLOB)"));
}

TEST(DBVGridDraw, MarkerHighlightAndStripes)
{
    DrawFixture f(mixedRows());
    TVDBGrid& g = *f.grid;
    g.DefaultDrawing = false;
    g.SetMarkerText(QStringLiteral("abc"));
    PaintRecord r = recordPaint(&g);
    // xxABCxx: marker colours and bold text.
    EXPECT_EQ(r.fillAt(f.rect(1, 0)), toQColor(zelvar::core::clYellow));
    ASSERT_EQ(only(f.cell(r, 1, 0)), QStringLiteral("xxABCxx"));
    EXPECT_EQ(f.cell(r, 1, 0)[0].color, toQColor(zelvar::core::clBlack));
    EXPECT_TRUE(f.cell(r, 1, 0)[0].bold);
    EXPECT_FALSE(f.cell(r, 1, 2)[0].bold);

    // The current cell in the selection colours; the marker text stays bold.
    g.SetOptions(TDBGridOptions(g.Options()).Include(dgAlwaysShowSelection));
    g.SetSelectedIndex(1);
    r = recordPaint(&g);
    EXPECT_EQ(r.fillAt(f.rect(1, 0)), toQColor(zelvar::core::clNavy));
    EXPECT_EQ(f.cell(r, 1, 0)[0].color, toQColor(zelvar::core::clWhite));
    EXPECT_TRUE(f.cell(r, 1, 0)[0].bold);

    // Stripes: records 2 and 4 in the stripe colour, 1 and 3 in the window colour.
    g.SetMarkerText(QString());
    g.SetSelectedIndex(0);
    g.SetGridStyle(gtStriped);
    r = recordPaint(&g);
    const QColor aqua = toQColor(zelvar::core::clAqua);
    const QColor window = toQColor(g.Color());
    EXPECT_EQ(r.fillAt(f.rect(1, 1)), aqua);
    EXPECT_EQ(r.fillAt(f.rect(1, 3)), aqua);
    EXPECT_EQ(r.fillAt(f.rect(1, 2)), window);
    // The same on the screen.
    const QImage shot = g.grab().toImage();
    const QRect second = f.rect(3, 1);
    EXPECT_EQ(shot.pixelColor(second.right() - 1, second.bottom() - 1), aqua);
    const QRect third = f.rect(3, 2);
    EXPECT_EQ(shot.pixelColor(third.right() - 1, third.bottom() - 1), window);
    // A record without a number (being inserted) is not striped.
    f.ds->Last();
    f.ds->Insert();
    r = recordPaint(&g);
    const int insertedRow = g.DataLink()->ActiveRecord();
    EXPECT_EQ(r.fillAt(f.rect(1, insertedRow)), window);
    f.ds->Cancel();
}

TEST(DBVGridDraw, FocusRectangleOnlyWithDefaultDrawing)
{
    DrawFixture f(mixedRows());
    TVDBGrid& g = *f.grid;
    g.SetOptions(TDBGridOptions(g.Options()).Include(dgAlwaysShowSelection));
    auto outlinedInCell = [&](const PaintRecord& r) {
        const QRect cell = f.rect(0, 0);
        return std::any_of(r.outlines.begin(), r.outlines.end(),
                           [&](const QRect& o) { return cell.contains(o.center()); });
    };
    g.View()->setFocus();
    EXPECT_TRUE(outlinedInCell(recordPaint(&g)));
    g.DefaultDrawing = false;
    EXPECT_FALSE(outlinedInCell(recordPaint(&g)));
}

TEST(DBVGridDraw, TitlesAndIndicatorImagesInBothModes)
{
    DrawFixture f(mixedRows());
    TVDBGrid& g = *f.grid;
    g.Columns()->Count(); // default columns
    f.ds->Next();
    PaintRecord r = recordPaint(&g);
    EXPECT_EQ(only(r.textsIn(g.CellRect(2, 0))), QStringLiteral("S"));
    auto imageAt = [&](const PaintRecord& rec, const QRect& cell) -> QImage {
        for (const auto& p : rec.pixmaps)
            if (cell.contains(p.at)) return p.image;
        return {};
    };
    auto same = [](const QImage& a, const QImage& b) {
        return a.convertToFormat(QImage::Format_ARGB32) == b.convertToFormat(QImage::Format_ARGB32);
    };
    // Normal mode: the arrow beside the current record, nothing beside the others.
    EXPECT_TRUE(same(imageAt(r, g.CellRect(0, 2)), TVDBGrid::IndicatorImage(0)));
    EXPECT_TRUE(imageAt(r, g.CellRect(0, 1)).isNull());
    f.ds->Insert();
    r = recordPaint(&g);
    EXPECT_TRUE(same(imageAt(r, g.CellRect(0, g.Row())), TVDBGrid::IndicatorImage(2)));
    f.ds->Cancel();
    f.ds->Edit();
    r = recordPaint(&g);
    EXPECT_TRUE(same(imageAt(r, g.CellRect(0, g.Row())), TVDBGrid::IndicatorImage(1)));
    f.ds->Cancel();

    // Vertical mode: titles in column 0, the down arrow above the current record.
    g.SetVertical(true);
    f.settle();
    g.Columns()->Items(1)->Title()->SetCaption(QStringLiteral("名前"));
    r = recordPaint(&g);
    EXPECT_EQ(only(r.textsIn(g.CellRect(0, 2))), QStringLiteral("名前"));
    EXPECT_EQ(only(r.textsIn(g.CellRect(0, 1))), QStringLiteral("N"));
    const int col = g.DataLink()->ActiveRecord() + 1;
    EXPECT_TRUE(same(imageAt(r, g.CellRect(col, 0)), TVDBGrid::IndicatorImage(5)));
    f.ds->Insert();
    r = recordPaint(&g);
    EXPECT_TRUE(
        same(imageAt(r, g.CellRect(g.DataLink()->ActiveRecord() + 1, 0)), TVDBGrid::IndicatorImage(2)));
    f.ds->Cancel();
}

TEST(DBVGridDraw, MultiSelectedRecordsShowTheirImageOnEveryLine)
{
    DrawFixture f(numberedRows(5));
    TVDBGrid& g = *f.grid;
    g.SetOptions(TDBGridOptions(g.Options()).Include(dgMultiSelect));
    for (int recNo : {1, 3, 4}) {
        f.ds->SetRecNo(recNo);
        g.SelectedRows()->SetCurrentRowSelected(true);
    }
    f.ds->SetRecNo(3);
    f.settle();
    auto imageAt = [&](const PaintRecord& rec, const QRect& cell) -> QImage {
        for (const auto& p : rec.pixmaps)
            if (cell.contains(p.at)) return p.image.convertToFormat(QImage::Format_ARGB32);
        return {};
    };
    auto image = [](int i) { return TVDBGrid::IndicatorImage(i).convertToFormat(QImage::Format_ARGB32); };
    const int active = g.DataLink()->ActiveRecord();
    ASSERT_EQ(active, 2);
    // Normal mode: rings on the chosen records, the outlined arrow on the chosen
    // current one, nothing on the others.
    PaintRecord r = recordPaint(&g);
    EXPECT_EQ(imageAt(r, g.CellRect(0, 1)), image(3));
    EXPECT_TRUE(imageAt(r, g.CellRect(0, 2)).isNull());
    EXPECT_EQ(imageAt(r, g.CellRect(0, 3)), image(4));
    EXPECT_EQ(imageAt(r, g.CellRect(0, 4)), image(3));
    EXPECT_TRUE(imageAt(r, g.CellRect(0, 5)).isNull());
    if (const QString shots = qEnvironmentVariable("ZELVAR_SCREENSHOT_DIR"); !shots.isEmpty())
        g.grab().save(shots + QStringLiteral("/grid-multiselect.png"));
    // The drawing leaves the data set where it was.
    EXPECT_EQ(g.DataLink()->ActiveRecord(), active);
    EXPECT_EQ(f.ds->RecNo(), 3);

    // Vertical mode: the same by record column, with the outlined down arrow.
    g.SetVertical(true);
    f.settle();
    r = recordPaint(&g);
    EXPECT_EQ(imageAt(r, g.CellRect(1, 0)), image(3));
    EXPECT_TRUE(imageAt(r, g.CellRect(2, 0)).isNull());
    EXPECT_EQ(imageAt(r, g.CellRect(3, 0)), image(6));
    EXPECT_EQ(imageAt(r, g.CellRect(4, 0)), image(3));
}

// A text with Japanese characters (drawn from a fallback font with a taller ascent) stands
// on the same line as a Latin text in the same row.
TEST(DBVGridDraw, JapaneseTextStandsOnTheSameLineAsLatinText)
{
    auto ds = std::make_unique<MemDataSet>();
    ds->Columns = {column("A", oci::otVarchar2, 10), column("B", oci::otVarchar2, 10),
                   column("C", oci::otVarchar2, 10)};
    for (int i = 0; i < 2; ++i)
        ds->Rows.push_back({QByteArray("H"), QStringLiteral("H日").toUtf8(), QStringLiteral("日").toUtf8()});
    DrawFixture f(std::move(ds));
    f.grid->setFont(QFont(QStringLiteral("DejaVu Sans"), 11));
    f.settle();
    const QImage shot = f.grid->grab().toImage();
    // The rows of dark pixels between two x offsets of a cell of the second record.
    auto darkRows = [&](int dataCol, int fromX, int toX) {
        const QRect r = f.rect(dataCol, 1);
        int top = -1, bottom = -1;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left() + fromX; x < std::min(r.left() + toX, r.right()); ++x)
                if (qGray(shot.pixel(x, y)) < 100) {
                    if (top < 0) top = y;
                    bottom = y;
                }
        return std::pair{top, bottom};
    };
    const int h = QFontMetrics(f.grid->font()).horizontalAdvance(QStringLiteral("H"));
    const auto latin = darkRows(0, 1, h + 4);
    ASSERT_GE(latin.first, 0) << "nothing drawn";
    EXPECT_EQ(latin, darkRows(1, 1, h + 4));
    EXPECT_EQ(darkRows(2, 1, 40), darkRows(1, h + 4, 60));
}
