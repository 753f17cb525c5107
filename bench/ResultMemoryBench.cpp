// Memory handed back after a large result: the data grid on a query of the embedded
// server, as a result window shows it. The process's resident memory (VmRSS of
// /proc/self/status) is taken
//  - before: the grid showing a small query, the large table made;
//  - peak: the high-water mark (VmHWM, reset just before) while a 1,000,000-row, 8-column
//    query is opened and scrolled to its last record;
//  - after: that result closed, the small query opened again in the same grid and the
//    event loop run for 1.5 s (a large result's memory goes back a second after it closed).
// Target: after at most 1.3x before. The heap is set up as Telo32 sets it up.
#include "BenchSupport.h"
#include "BenchTiming.h"
#include "components/DBVGrid.h"
#include "oci/OCIDataSet.h"
#include "oci/OCIDatabase.h"
#include "platform/Heap.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPixmap>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>

using namespace zelvar::oci;

namespace {

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM").
long statusKiB(const char* name)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    const QByteArray key = QByteArray(name) + ':';
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key)) return line.mid(key.size()).trimmed().split(' ').value(0).toLong();
    return 0;
}

// Starts the high-water mark of the resident memory afresh.
void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly)) clear.write("5");
}

void show(TOCIQuery& q, TVDBGrid& grid, QPixmap& screen, const QString& sql, bool toEnd)
{
    q.Close();
    q.SQL.SetText(sql);
    q.Open();
    if (toEnd) q.Last();
    QApplication::processEvents();
    grid.render(&screen);
}

} // namespace

int main(int argc, char** argv)
{
    zelvar::bench::initSmoke(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : zelvar::bench::scaled(1000000, 5000);
    zelvar::platform::configureHeap(); // as Telo32 does
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir data;
    try {
        const auto session = zelvar::bench::openServerSession(QStringLiteral("MEMBENCH"), data);
        TOCIDatabase& db = *session;
        QElapsedTimer setup;
        setup.start();
        zelvar::bench::makeEightColumnTable(
            db, QStringLiteral("BENCH_MEM"),
            QStringLiteral(
                "1, '山田 太郎', 'beta, gamma', 3.25, 'some longer text value', 42, 'x', '日本語'"),
            rows);
        std::printf("table of %d rows x 8 columns made in %.1f s\n", rows, setup.elapsed() / 1000.0);

        TOCIQuery q;
        q.SetDatabaseName(db.DatabaseName());
        TDataSource source;
        source.SetDataSet(&q);
        TVDBGrid grid;
        grid.resize(900, 700);
        grid.SetDataSource(&source);
        grid.show();
        QPixmap screen(grid.size());
        const QString small =
            QStringLiteral("SELECT ID, C1, C2, C3, C4, C5, C6, C7 FROM BENCH_MEM WHERE ID <= 20");
        const QString large = QStringLiteral("SELECT ID, C1, C2, C3, C4, C5, C6, C7 FROM BENCH_MEM");
        // The small query twice first, so that the grid and the statement paths are warm.
        show(q, grid, screen, small, false);
        show(q, grid, screen, small, false);

        const long before = statusKiB("VmRSS");
        resetPeak();
        QElapsedTimer t;
        t.start();
        show(q, grid, screen, large, true);
        const double readSec = t.nsecsElapsed() / 1e9;
        const long peak = std::max(statusKiB("VmHWM"), statusKiB("VmRSS"));
        const long atEnd = statusKiB("VmRSS");
        const qint64 fetched = q.RowsFetched();
        const double held = q.MemoryUsed() / 1048576.0;
        t.restart();
        show(q, grid, screen, small, false);
        const double replaceMs = t.nsecsElapsed() / 1e6;
        // The program goes on: its event loop runs while the small result is shown, and the
        // closed result's memory goes back to the system a moment later.
        QElapsedTimer idle;
        idle.start();
        while (idle.elapsed() < zelvar::platform::kReleaseDelayMs + 500)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        const long after = statusKiB("VmRSS");
        malloc_trim(0);
        const long trimmed = statusKiB("VmRSS");
        if (fetched != rows) {
            std::fprintf(stderr, "fetched %lld rows, expected %d\n", static_cast<long long>(fetched), rows);
            return 1;
        }
        std::printf("%d rows read to the end in %.2f s (the data set holds %.1f MB); replaced by the small "
                    "query in %.1f ms\n",
                    rows, readSec, held, replaceMs);
        std::printf("resident memory: before %.1f MB, peak %.1f MB (at the end of the result %.1f MB), "
                    "after %.1f MB (the event loop run for 1.5 s)\n",
                    before / 1024.0, peak / 1024.0, atEnd / 1024.0, after / 1024.0);
        const double ratio = double(after) / double(before);
        std::printf("after / before = %.2f (target <= 1.3: %s); for reference, after a further "
                    "malloc_trim: %.1f MB\n",
                    ratio, ratio <= 1.3 ? "met" : "MISSED", trimmed / 1024.0);
    } catch (const EDatabaseError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.Message()));
        return 1;
    }
    return 0;
}
