// Grid printing: (1) rendering the pages from 1,000 on of a 200,000-row data set into a
// preview image against rendering page 1 as often (a later page must not walk the data
// set from its start);
// (2) printing 2n rows to PDF against printing n rows, each timed part printing as many times
// as make a second of the n rows. Plain main printing the ratios.
#include "components/DBVGrid.h"
#include "components/GridPrinter.h"
#include "oci/DataSet.h"
#include "platform/Heap.h"

#include <QApplication>
#include <QImage>
#include <QPrinter>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

#include "BenchTiming.h"

namespace {

using Clock = std::chrono::steady_clock;

// Rows made in memory, handed out 100 at a time like a query's rowsets: a number
// column and a text column.
class RowsDataSet : public TDataSet {
public:
    explicit RowsDataSet(int rows) : rows_(rows) {}

protected:
    void InternalOpen() override
    {
        next_ = 0;
        zelvar::oci::ColumnDescription n;
        n.name = "N";
        n.oracleType = zelvar::oci::otNumber;
        n.dataSize = 22;
        n.precision = 9;
        zelvar::oci::ColumnDescription s;
        s.name = "S";
        s.oracleType = zelvar::oci::otVarchar2;
        s.dataSize = 20;
        AddField(n, false);
        AddField(s, false);
    }
    void InternalClose() override {}
    int FetchRecords() override
    {
        int count = 0;
        while (count < 100 && next_ < rows_) {
            ++next_;
            const QByteArray a = QByteArray::number(next_);
            const QByteArray b = "row " + a;
            zelvar::oci::CellRef cells[2] = {{a.constData(), int(a.size()), false},
                                             {b.constData(), int(b.size()), false}};
            AppendRecord(cells);
            ++count;
        }
        AddRowsFetched(count);
        return count;
    }
    void ApplyRecord(TUpdateKind, zelvar::oci::RowValues&, const zelvar::oci::RowValues&) override {}

private:
    int rows_;
    int next_ = 0;
};

struct Setup {
    std::unique_ptr<RowsDataSet> ds;
    TDataSource source;
    TVDBGrid grid;
    TDBGridPrinter printer;
    explicit Setup(int rows) : ds(std::make_unique<RowsDataSet>(rows))
    {
        source.SetDataSet(ds.get());
        grid.SetDataSource(&source);
        grid.resize(400, 300);
        ds->Open();
        printer.TopMargin = 30;
        printer.BottomMargin = 15;
        printer.LeftMargin = 20;
        printer.SetGrid(&grid);
    }
};

double seconds(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

} // namespace

int main(int argc, char** argv)
{
    zelvar::bench::initSmoke(argc, argv);
    const int runs = zelvar::bench::scaled(5, 1);
    const int laterPage = zelvar::bench::scaled(1000, 20);
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    zelvar::platform::configureHeap(); // as Telo32 does
    QApplication app(argc, argv);

    // --- (1) pages from 1,000 on against page 1, of 200,000 rows --------------------------------
    // Each timed part renders as many pages: page 1 again and again, or the pages from 1,000
    // to the last one after the other (each a later page, which must not walk the data set
    // from its start); figures per page.
    {
        const int rows = zelvar::bench::scaled(200000, 2000);
        Setup s(rows);
        // 40 data rows a page: 5,000 pages.
        QImage image(600, 30 + 41 * s.printer.LineHeight + 15, QImage::Format_RGB32);
        s.ds->FetchAll();
        s.printer.PreviewPage(image, true); // warm
        int lastPage = 1;
        while (s.printer.PreviewPage(image, false) == lastPage + 1)
            ++lastPage;
        const int count = lastPage - laterPage + 1;
        double first = 1e9, later = 1e9;
        for (int run = 0; run < std::min(runs, 3); ++run) {
            auto t0 = Clock::now();
            for (int k = 0; k < count; ++k)
                s.printer.PreviewPage(image, true);
            first = std::min(first, seconds(t0, Clock::now()) / count);
            s.printer.PreviewPage(image, true);
            for (int page = 2; page < laterPage; ++page)
                s.printer.PreviewPage(image, false);
            t0 = Clock::now();
            int page = 0;
            for (int k = 0; k < count; ++k)
                page = s.printer.PreviewPage(image, false);
            later = std::min(later, seconds(t0, Clock::now()) / count);
            if (page != lastPage) std::printf("unexpected page %d\n", page);
        }
        std::printf("preview: %d pages a timed part; page 1 %.3f ms, pages %d-%d %.3f ms each, ratio %.2f "
                    "(target <= 2: %s)\n",
                    count, first * 1e3, laterPage, lastPage, later * 1e3, later / first,
                    zelvar::bench::verdict(later / first <= 2));
    }

    // --- (2) printing 2n rows against n rows to PDF ---------------------------------------------
    {
        const int n = zelvar::bench::scaled(3000, 200);
        QTemporaryDir dir;
        // n and 2n rows take turns round by round; the first round warms and sets how many
        // prints a timed part makes (as many as make a second of the n rows, the same count
        // for both sides), the best of the counted rounds of each counts; figures per print.
        Setup small(n), large(2 * n);
        small.ds->FetchAll();
        large.ds->FetchAll();
        double best[2] = {1e9, 1e9};
        int pages[2] = {0, 0};
        int prints = 1;
        for (int run = 0; run < 1 + runs; ++run)
            for (int side = 0; side < 2; ++side) {
                Setup& s = side == 0 ? small : large;
                const QString file = dir.filePath(QStringLiteral("rows%1.pdf").arg(side));
                auto t0 = Clock::now();
                for (int k = 0; k < prints; ++k) {
                    QPrinter pdf(QPrinter::HighResolution);
                    pdf.setOutputFormat(QPrinter::PdfFormat);
                    pdf.setOutputFileName(file);
                    pages[side] = s.printer.Print(&pdf);
                }
                const double t = seconds(t0, Clock::now()) / prints;
                if (run > 0) best[side] = std::min(best[side], t);
                if (run == 0 && side == 0) prints = zelvar::bench::runsForASecond(t);
            }
        std::printf("print: %d prints a timed part\n", prints);
        for (int side = 0; side < 2; ++side)
            std::printf("print: %d rows, %d pages, %.1f ms\n", (side + 1) * n, pages[side], best[side] * 1e3);
        const double one = best[0], two = best[1];
        std::printf("print: 2n/n ratio %.2f (target <= 2.2: %s)\n", two / one,
                    zelvar::bench::verdict(two / one <= 2.2));
    }
    return 0;
}
