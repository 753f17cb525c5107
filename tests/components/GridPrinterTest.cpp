// Grid printing: pages rendered into images (title row, rules and their widths, page
// breaks and continuation), the PDF print and its page count, and the data set's
// record and display after a run.
#include "DBVGridFixture.h"

#include "components/GridPrinter.h"
#include "oci/DataSet.h"

#include <QFile>
#include <QImage>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace zelvar::test;
using namespace DBVGrid;

namespace {

struct PrintFixture : GridFixture {
    std::unique_ptr<MemDataSet> ds;
    TDBGridPrinter printer;
    // Texts handed out per page: (page, row, column 0 text).
    struct Cell {
        int page, row;
        QString text;
    };
    std::vector<Cell> cells;

    explicit PrintFixture(std::unique_ptr<MemDataSet> data) : GridFixture(data.get()), ds(std::move(data))
    {
        ds->Open();
        settle();
        printer.LeftMargin = 20;
        printer.TopMargin = 30;
        printer.BottomMargin = 15;
        printer.SetGrid(grid.get());
        printer.OnGetPrintText = [this](QObject*, int col, int row, QString& text) {
            if (col == 0) cells.push_back({printer.Page(), row, text});
        };
    }
    QStringList textsOfPage(int page, bool withTitles = false) const
    {
        QStringList list;
        for (const auto& c : cells)
            if (c.page == page && (withTitles || c.row > 0)) list << c.text;
        return list;
    }
    // A page of the given height, 300 pixels wide.
    static QImage page(int height) { return QImage(300, height, QImage::Format_RGB32); }
};

bool dark(const QImage& image, int x, int y)
{
    return qGray(image.pixel(x, y)) < 128;
}

// The lengths of the dark runs along a column of pixels from y0 to y1.
std::vector<int> runsDown(const QImage& image, int x, int y0, int y1)
{
    std::vector<int> runs;
    int run = 0;
    for (int y = y0; y < y1; ++y) {
        if (dark(image, x, y)) {
            ++run;
        } else if (run) {
            runs.push_back(run);
            run = 0;
        }
    }
    if (run) runs.push_back(run);
    return runs;
}

std::vector<int> runsAcross(const QImage& image, int y, int x0, int x1)
{
    std::vector<int> runs;
    int run = 0;
    for (int x = x0; x < x1; ++x) {
        if (dark(image, x, y)) {
            ++run;
        } else if (run) {
            runs.push_back(run);
            run = 0;
        }
    }
    if (run) runs.push_back(run);
    return runs;
}

} // namespace

TEST(GridPrinter, TitleRowRulesAndTheirWidths)
{
    PrintFixture f(numberedRows(3));
    QImage img = PrintFixture::page(300);
    ASSERT_EQ(f.printer.PreviewPage(img, true), 1);
    EXPECT_EQ(f.textsOfPage(1, true), (QStringList{"N", "1", "2", "3"}));
    const int lh = f.printer.LineHeight;
    EXPECT_EQ(f.printer.TableTop(), 30);
    EXPECT_EQ(f.printer.TableBottom(), 30 + 4 * lh);
    // Down a blank stretch of the first cell: top rule 2, rule under the title 2, the
    // two inner data rules 1, the bottom rule 2.
    const int x = 20 + 3;
    EXPECT_EQ(runsDown(img, x, 0, 300), (std::vector<int>{2, 2, 1, 1, 2}));
    // Across the title row below its text: outer rules 2, the inner column rule 1.
    const int y = 30 + lh - 3;
    EXPECT_EQ(runsAcross(img, y, 0, 300), (std::vector<int>{2, 1, 2}));
    // Nothing is drawn outside the table.
    EXPECT_FALSE(dark(img, 10, 10));
    EXPECT_FALSE(dark(img, 20 + f.printer.TableWidth() + 2, y));
}

TEST(GridPrinter, WithoutFixedLineDrawNoRuleCrossesTheTitleRow)
{
    PrintFixture f(numberedRows(3));
    f.printer.FixedLineDraw = false;
    QImage img = PrintFixture::page(300);
    f.printer.PreviewPage(img, true);
    const int lh = f.printer.LineHeight;
    // Across the title row: the outer rules only; across a data row the inner rule too.
    EXPECT_EQ(runsAcross(img, 30 + lh - 3, 0, 300), (std::vector<int>{2, 2}));
    EXPECT_EQ(runsAcross(img, 30 + 2 * lh - 3, 0, 300), (std::vector<int>{2, 1, 2}));
}

TEST(GridPrinter, EveryColumnIsWideEnoughForItsTitleAndItsData)
{
    // Titles wider than their data, the first one beside the outer rule.
    auto ds = std::make_unique<MemDataSet>();
    ds->Columns = {column(QStringLiteral("DEPTNO"), zelvar::oci::otNumber, 22, 2),
                   column(QStringLiteral("DNAME"), zelvar::oci::otVarchar2, 3),
                   column(QStringLiteral("L"), zelvar::oci::otVarchar2, 12)};
    ds->Rows.push_back({QByteArray("10"), QByteArray("ACC"), QByteArray("NEW YORK")});
    PrintFixture f(std::move(ds));
    struct Cell {
        int col, row;
        QRect rect;
        QString text;
    };
    std::vector<Cell> cells;
    f.printer.OnPrintCell = [&](QObject*, const QRect& rect, int col, int row, const QString& text) {
        cells.push_back({col, row, rect, text});
    };
    QImage img = PrintFixture::page(300);
    f.printer.PreviewPage(img, true);
    ASSERT_EQ(cells.size(), 6u);
    const QFontMetrics fm(f.grid->font(), f.grid.get());
    for (const Cell& c : cells) {
        // The text starts after the margin (and the outer rule in the first column).
        const int before = 2 + (c.col == 0 ? f.printer.LineWidthX1 : 0);
        EXPECT_GE(c.rect.width() - before, fm.horizontalAdvance(c.text))
            << c.col << "," << c.row << " " << c.text.toStdString();
    }
}

TEST(GridPrinter, SwitchedOffRulesAreNotDrawn)
{
    PrintFixture f(numberedRows(3));
    f.printer.HKeisen = false;
    f.printer.VKeisen = false;
    int keisen = 0;
    f.printer.OnKeisen = [&](QObject*) { ++keisen; };
    QImage img = PrintFixture::page(300);
    f.printer.PreviewPage(img, true);
    EXPECT_TRUE(runsDown(img, 21, 0, 300).empty());
    EXPECT_TRUE(runsAcross(img, 30 + f.printer.LineHeight - 3, 0, 300).empty());
    EXPECT_EQ(keisen, 1);
}

TEST(GridPrinter, WithoutTitlesNoTitleRowAndDataRuleWidths)
{
    PrintFixture f(numberedRows(3));
    f.grid->SetOptions(TDBGridOptions(f.grid->Options()).Exclude(dgTitles));
    QImage img = PrintFixture::page(300);
    f.printer.PreviewPage(img, true);
    EXPECT_EQ(f.textsOfPage(1, true), (QStringList{"1", "2", "3"}));
    // Top 2, two inner data rules of 1 (no title rule), bottom 2.
    EXPECT_EQ(runsDown(img, 23, 0, 300), (std::vector<int>{2, 1, 1, 2}));
}

TEST(GridPrinter, EmptyDataSetPrintsTitleFooterAndRulesOnOnePage)
{
    PrintFixture f(numberedRows(0));
    int footers = 0, ends = 0;
    f.printer.OnFooter = [&](QObject*, int&, int, int) { ++footers; };
    f.printer.OnReportEnd = [&](QObject*, int& page, int, int) { ends = page; };
    QImage img = PrintFixture::page(300);
    EXPECT_EQ(f.printer.PreviewPage(img, true), 1);
    EXPECT_EQ(f.textsOfPage(1, true), QStringList{"N"});
    EXPECT_EQ(footers, 1);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(runsDown(img, 23, 0, 300), (std::vector<int>{2, 2}));
    EXPECT_EQ(f.printer.PreviewPage(img, false), -1);
}

TEST(GridPrinter, PagesContinueFromTheRememberedRecord)
{
    PrintFixture f(numberedRows(30));
    const int lh = f.printer.LineHeight;
    // Room for the title and five data rows: 30 + 6 lines + 15 at the bottom.
    QImage img = PrintFixture::page(30 + 6 * lh + 15);
    std::vector<int> footerY, headerY, widths;
    f.printer.OnFooter = [&](QObject*, int&, int width, int y) {
        footerY.push_back(y);
        widths.push_back(width);
    };
    f.printer.OnHeader = [&](QObject*, int&, int, int y) { headerY.push_back(y); };
    f.printer.HeaderMargin = 7;
    f.printer.FooterMargin = 4;
    f.printer.RightMargin = 10;
    EXPECT_EQ(f.printer.PreviewPage(img, true), 1);
    EXPECT_EQ(f.textsOfPage(1), (QStringList{"1", "2", "3", "4", "5"}));
    EXPECT_EQ(f.printer.PreviewPage(img, false), 2);
    EXPECT_EQ(f.textsOfPage(2), (QStringList{"6", "7", "8", "9", "10"}));
    EXPECT_EQ(footerY, (std::vector<int>{img.height() - 4, img.height() - 4}));
    EXPECT_EQ(headerY, (std::vector<int>{7, 7}));
    EXPECT_EQ(widths[0], 300 - 20 - 10);

    // Back to the first page, then the next shows page 2 again from the same record.
    f.cells.clear();
    EXPECT_EQ(f.printer.PreviewPage(img, true), 1);
    EXPECT_EQ(f.printer.PreviewPage(img, false), 2);
    EXPECT_EQ(f.textsOfPage(2), (QStringList{"6", "7", "8", "9", "10"}));

    // The data set is moved for a page and nothing else moves it: the last page ends
    // the report and the next request answers -1.
    int page = 2, last = 0;
    while ((page = f.printer.PreviewPage(img, false)) > 0)
        last = page;
    EXPECT_EQ(last, 6);
    EXPECT_EQ(f.textsOfPage(6), (QStringList{"26", "27", "28", "29", "30"}));
}

TEST(GridPrinter, FieldWhoseDisplayTextFailsPrintsNone)
{
    auto data = std::make_unique<MemDataSet>();
    data->Columns = {column("N", zelvar::oci::otNumber, 22, 9)};
    data->Rows = {{QByteArray("1")}, {QByteArray("abc")}};
    PrintFixture f(std::move(data));
    f.ds->Fields(0)->DisplayFormat = QStringLiteral("0.00");
    QImage img = PrintFixture::page(300);
    f.printer.PreviewPage(img, true);
    EXPECT_EQ(f.textsOfPage(1), (QStringList{"1.00", "None"}));
}

TEST(GridPrinter, DataSetBackOnItsRecordAndUpdatingAfterRunsAndFailures)
{
    PrintFixture f(numberedRows(20));
    f.ds->SetRecNo(7);
    QImage img = PrintFixture::page(30 + 6 * f.printer.LineHeight + 15);
    f.printer.PreviewPage(img, true);
    f.printer.PreviewPage(img, false);
    EXPECT_EQ(f.ds->RecNo(), 7);
    EXPECT_FALSE(f.ds->ControlsDisabled());

    f.printer.OnGetPrintText = [](QObject*, int, int row, QString&) {
        if (row == 3) throw std::runtime_error("failing cell");
    };
    EXPECT_THROW(f.printer.PreviewPage(img, true), std::runtime_error);
    EXPECT_EQ(f.ds->RecNo(), 7);
    EXPECT_FALSE(f.ds->ControlsDisabled());
    EXPECT_FALSE(f.printer.Active());
}

TEST(GridPrinter, RefusalsWithoutGridOrDataSet)
{
    TDBGridPrinter printer;
    QImage img(100, 100, QImage::Format_RGB32);
    for (bool preview : {true, false}) {
        try {
            preview ? printer.PreviewPage(img, true) : printer.Print();
            FAIL();
        } catch (const EInvalidOperation& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("印刷対象グリッド又はデータセットが指定されていません"));
        }
    }
    try {
        printer.SetGrid(nullptr);
        FAIL();
    } catch (const EInvalidOperation& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("TDBGridだけ指定できます"));
    }
    TVDBGrid grid;
    printer.SetGrid(&grid);
    EXPECT_EQ(printer.LineHeight, QFontMetrics(grid.font(), &grid).height() + 2);
    try {
        printer.PreviewPage(img, true);
        FAIL();
    } catch (const EInvalidOperation& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("印刷対象グリッド又はデータセットが指定されていません"));
    }
}

TEST(GridPrinter, PdfPageCountMatchesPrint)
{
    PrintFixture f(numberedRows(400));
    QTemporaryDir dir;
    QPrinter pdf(QPrinter::HighResolution);
    pdf.setOutputFormat(QPrinter::PdfFormat);
    pdf.setOutputFileName(dir.filePath("grid.pdf"));
    f.ds->SetRecNo(12);
    const int pages = f.printer.Print(&pdf);
    EXPECT_GT(pages, 1);
    QFile file(dir.filePath("grid.pdf"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromLatin1(file.readAll());
    EXPECT_EQ(text.count(QRegularExpression("/Type\\s*/Page(?!s)")), pages);
    // Every record printed once, in order.
    QStringList data = f.textsOfPage(1);
    for (int p = 2; p <= pages; ++p)
        data += f.textsOfPage(p);
    ASSERT_EQ(data.size(), 400);
    EXPECT_EQ(data.last(), "400");
    EXPECT_EQ(f.ds->RecNo(), 12);
    EXPECT_FALSE(f.ds->ControlsDisabled());
}
