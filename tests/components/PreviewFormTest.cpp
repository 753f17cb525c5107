// The print preview window: its placement, buttons and their states, header and
// footer on the page, the read-only logon, printing after the question, and the wheel.
#include "DBVGridFixture.h"
#include "MessageRecorder.h"

#include "components/PreviewForm.h"
#include "core/Settings.h"
#include "core/SettingsWindow.h"
#include "oci/DataSet.h"

#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QPrinter>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QWheelEvent>

using namespace zelvar::test;

namespace {

// Each test opens the preview over a grid of numbered rows and checks what it drew, either through
// the rows collected in printed or through the pixels of the page image. SetUp points the shared
// program printer at a PDF file in the test's own folder and resets the stored placement. open()
// then builds data set, grid and window in that order and sets the text hook before the window is
// shown, so the first page is recorded too. TearDown destroys the window before the grid it points
// to.
struct PreviewFixture : ::testing::Test {
    QTemporaryDir dir;
    std::unique_ptr<MemDataSet> ds;
    std::unique_ptr<GridFixture> grid;
    std::unique_ptr<TfrmPreview> form;
    std::vector<std::pair<int, QString>> printed; // (page, first-column text of a data row)
    // Captured when the fixture is constructed, before a test can change the global, so that
    // TearDown can put it back.
    bool savedReadOnly = ReadOnlyLogon;

    void SetUp() override
    {
        QPrinter& p = zelvar::core::programPrinter();
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(dir.filePath("preview.pdf"));
        // On this small page 200 rows run over several pages while 10 still fit on one; the tests
        // below depend on both.
        p.setPageSize(QPageSize(QPageSize::A5));
        PreviewTop = PreviewLeft = 30;
        // Zero stands for no stored size. The first test then expects a window that fills the
        // screen except for 30 pixels on each side.
        PreviewWidth = PreviewHeight = 0;
    }
    void TearDown() override
    {
        form.reset();
        grid.reset();
        ReadOnlyLogon = savedReadOnly;
    }
    void open(int rows)
    {
        ds = numberedRows(rows);
        grid = std::make_unique<GridFixture>(ds.get());
        ds->Open();
        grid->settle();
        form = std::make_unique<TfrmPreview>();
        form->SetGrid(grid->grid.get());
        form->SetTitle(QStringLiteral("SCOTT.EMP"));
        // Column 0 gives one entry per row, and row 0 is skipped because it is not a data row. The
        // page number is read at the moment of the call, so a row is filed under the page being
        // rendered.
        form->Printer()->OnGetPrintText = [this](QObject*, int col, int row, QString& text) {
            if (col == 0 && row > 0) printed.emplace_back(form->Printer()->Page(), text);
        };
        form->show();
        grid->settle();
    }
    // Rows come back in the order they were drawn. A page rendered twice is listed twice unless
    // printed is cleared in between.
    QStringList page(int n) const
    {
        QStringList list;
        for (const auto& [p, text] : printed)
            if (p == n) list << text;
        return list;
    }
    // Whether anything dark was drawn in a band of the page.
    bool inked(const QRect& band) const
    {
        // The band must lie inside the image, since QImage::pixel gives no defined result outside
        // it.
        const QImage& img = form->PageImage();
        // QRect::bottom() and right() are the last row and column inside the rectangle, so the
        // loops need <= to cover the whole band.
        for (int y = band.top(); y <= band.bottom(); ++y)
            for (int x = band.left(); x <= band.right(); ++x)
                if (qGray(img.pixel(x, y)) < 128) return true;
        return false;
    }
};

} // namespace

TEST_F(PreviewFixture, WindowButtonsPlacementAndFirstPage)
{
    open(10);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("印刷プレビュー"));
    EXPECT_EQ(form->btnPrint->text(), QStringLiteral("印刷(&P)"));
    EXPECT_EQ(form->btnFirst->text(), QStringLiteral("先頭に戻す(&F)"));
    EXPECT_EQ(form->btnNext->text(), QStringLiteral("次頁(&N)"));
    EXPECT_EQ(form->btnClose->text(), QStringLiteral("閉じる(&C)"));
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    // Left and top 30 with no stored size: a screen of 800 x 600 gives a window of 740 x 540.
    EXPECT_EQ(form->geometry(), QRect(30, 30, screen.width() - 60, screen.height() - 60));
    const TDBGridPrinter* p = form->Printer();
    EXPECT_EQ(std::make_tuple(p->LeftMargin, p->RightMargin, p->TopMargin, p->BottomMargin, p->HeaderMargin,
                              p->FooterMargin),
              std::make_tuple(20, 20, 30, 15, 20, 15));

    // The page has the printer page's size in screen pixels; A5 is 148 x 210 mm.
    const QPrinter& printer = zelvar::core::programPrinter();
    // Printer pixels over printer dpi are inches, and screen dpi turns these into screen pixels:
    // 7000 at 1200 dpi is 5.83 inches, or 560 pixels at 96 dpi. The cast keeps the fraction that
    // integer division would drop.
    EXPECT_EQ(form->PageWidthOnScreen(),
              qRound(double(printer.width()) / printer.logicalDpiX() * form->logicalDpiX()));
    EXPECT_EQ(form->PageImage().size(), QSize(form->PageWidthOnScreen(), form->PageHeightOnScreen()));
    EXPECT_EQ(form->pnlPage->size(), form->PageImage().size());
    EXPECT_EQ(page(1).size(), 10);
    EXPECT_TRUE(form->btnPrint->isEnabled());
    // A single page: the report ended, so neither First nor Next.
    EXPECT_FALSE(form->btnFirst->isEnabled());
    EXPECT_FALSE(form->btnNext->isEnabled());

    // Title at (20, 10) above the table; footer line at 15 from the bottom.
    const int h = form->PageImage().height();
    EXPECT_TRUE(inked(QRect(20, 10, 60, 12)));
    // The band covers the rows h - 15 to h - 2, so it stays inside the image.
    EXPECT_TRUE(inked(QRect(20, h - 15, 200, 14)));
    // The left margin is 20, so columns 0 to 17 must stay blank over the full height.
    EXPECT_FALSE(inked(QRect(0, 0, 18, h)));
}

TEST(PreviewForm, FooterTextFormat)
{
    const QString text = TfrmPreview::FooterText(7);
    // Date and time are matched by shape because they follow the clock. The double spaces around
    // the page count belong to the text.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^作成:\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d  7頁  $"))
                    .match(text)
                    .hasMatch())
        << text.toStdString();
    EXPECT_TRUE(TfrmPreview::FooterText(1234).endsWith(QStringLiteral("  1234頁  ")));
}

TEST_F(PreviewFixture, NextFirstNextShowsPageTwoAgain)
{
    open(200);
    ASSERT_TRUE(form->btnNext->isEnabled());
    const QStringList first = page(1);
    ASSERT_GT(first.size(), 5);
    EXPECT_EQ(first.first(), "1");
    form->btnNext->click();
    const QStringList second = page(2);
    // Each row holds its own number, so no row may be lost or repeated at the break: with 25 rows
    // on page 1, page 2 starts with "26".
    EXPECT_EQ(second.first(), QString::number(first.size() + 1));
    // Going back renders page 1 again and would append its rows to the old ones, so the record is
    // emptied first.
    printed.clear();
    form->btnFirst->click();
    EXPECT_EQ(page(1), first);
    EXPECT_TRUE(form->btnNext->isEnabled());
    form->btnNext->click();
    EXPECT_EQ(page(2), second);
    // Paging on to the end disables Next and leaves First on.
    while (form->btnNext->isEnabled())
        form->btnNext->click();
    EXPECT_TRUE(form->btnFirst->isEnabled());
    EXPECT_EQ(form->PageCounter(), form->Printer()->Page());
    // Reading the rows for all those pages must leave the data set on its first record.
    EXPECT_EQ(ds->RecNo(), 1);
}

TEST_F(PreviewFixture, EmptyDataSetEnablesNeitherFirstNorNext)
{
    open(0);
    EXPECT_FALSE(form->btnFirst->isEnabled());
    EXPECT_FALSE(form->btnNext->isEnabled());
    EXPECT_EQ(form->PageCounter(), 1);
}

TEST_F(PreviewFixture, ReadOnlyLogonShowsPagesButCannotPrint)
{
    // Has to be set before open(), because the window is built and shown there.
    ReadOnlyLogon = true;
    open(5);
    EXPECT_FALSE(form->btnPrint->isEnabled());
    EXPECT_EQ(page(1).size(), 5);
    EXPECT_TRUE(inked(QRect(20, 30, 100, 20)));
}

TEST_F(PreviewFixture, PrintAsksThenPrintsEveryPageAndCloses)
{
    open(120);
    {
        // This recorder answers No and lives only for this block, so that the next one can answer
        // Yes.
        MessageRecorder no(zelvar::platform::IDNO);
        form->btnPrint->click();
        ASSERT_EQ(no.shown.size(), 1);
        EXPECT_EQ(no.shown[0].text,
                  QStringLiteral("テーブル／ビューの内容を印刷します。 印刷を開始しますか？"));
        EXPECT_FALSE(QFile::exists(dir.filePath("preview.pdf")));
        EXPECT_TRUE(form->isVisible());
    }
    MessageRecorder yes(zelvar::platform::IDYES);
    QStringList onPaper;
    int previewed = 0;
    // Replaces the fixture's hook, so printed no longer grows. Printing() separates rows sent to
    // the printer from rows drawn for the preview.
    form->Printer()->OnGetPrintText = [&](QObject*, int col, int row, QString& text) {
        if (col != 0 || row == 0) return;
        if (form->Printer()->Printing())
            onPaper << text;
        else
            ++previewed;
    };
    form->btnPrint->click();
    EXPECT_TRUE(QFile::exists(dir.filePath("preview.pdf")));
    EXPECT_FALSE(form->isVisible());
    // The first page was rendered again, then all 120 rows were printed.
    EXPECT_GT(previewed, 0);
    ASSERT_EQ(onPaper.size(), 120);
    EXPECT_EQ(onPaper.first(), "1");
    EXPECT_EQ(onPaper.last(), "120");
}

TEST_F(PreviewFixture, WheelScrollsOneLinePerNotchAndPlacementIsStored)
{
    open(3);
    form->resize(400, 300);
    grid->settle();
    QScrollBar* bar = form->ScrollBox->verticalScrollBar();
    bar->setSingleStep(7);
    // With too little room to scroll, the value would be cut off at the maximum and the sums below
    // would not hold.
    ASSERT_GT(bar->maximum(), 30);
    const QPointF at(50, 50);
    // One notch is 120, so -240 is two notches down: 2 * 7 = 14. The single notch up that follows
    // gives 14 - 7 = 7.
    QWheelEvent down(at, form->ScrollBox->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -240),
                     Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(form->ScrollBox->viewport(), &down);
    EXPECT_EQ(bar->value(), 14);
    QWheelEvent up(at, form->ScrollBox->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(form->ScrollBox->viewport(), &up);
    EXPECT_EQ(bar->value(), 7);

    form->setGeometry(41, 42, 500, 400);
    // The placement is read back from the globals after the window has been destroyed.
    form.reset();
    EXPECT_EQ(std::make_tuple(PreviewLeft, PreviewTop, PreviewWidth, PreviewHeight),
              std::make_tuple(41, 42, 500, 400));
}
