// The data grid on a 1,000,000-row query of the embedded server:
//  1. rows fetched before the first screen is painted, and the time to that paint;
//  2. paging down 1,000 screens, painting each: rows fetched, time, and the memory the
//     process gained against the raw size of the fetched values.
#include "BenchSupport.h"
#include "BenchTiming.h"
#include "components/DBVGrid.h"
#include "oci/OCIDataSet.h"
#include "oci/OCIDatabase.h"
#include "oci/OCILoader.h"
#include "platform/Heap.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPixmap>
#include <QScrollBar>
#include <QTemporaryDir>
#include <cstdio>
#include <malloc.h>

using namespace zelvar::oci;
using zelvar::bench::residentKiB;

namespace {

int kRows = 1000000;
int kScreens = 1000;

// A table of kRows rows such as a result window shows: numbers, names, a date,
// codes and a comment. The server enforces the columns' lengths in bytes (UTF-8): the
// city's seven kanji take 21.
void fillTable(TOCIDatabase* db)
{
    db->ExecSQL(
        QStringLiteral("CREATE TABLE GRID_BENCH (ID NUMBER(9), NAME VARCHAR2(30), AMOUNT NUMBER(9,2), "
                       "CREATED DATE, CODE VARCHAR2(10), CITY VARCHAR2(30), STATUS VARCHAR2(10), "
                       "NOTE VARCHAR2(60))"));
    db->ExecSQL(
        QStringLiteral("INSERT INTO GRID_BENCH VALUES (1, '山田 太郎 (営業部)', 10.5, SYSDATE, 'AB-1234', "
                       "'東京都千代田区', 'ACTIVE', 'a comment of a realistic length for a row')"));
    int rows = 1;
    while (rows < kRows) {
        db->ExecSQL(
            QStringLiteral("INSERT INTO GRID_BENCH SELECT ID + %1, NAME, AMOUNT + 1, CREATED, CODE, CITY, "
                           "STATUS, NOTE FROM GRID_BENCH WHERE ID <= %2")
                .arg(rows)
                .arg(std::min(rows, kRows - rows)));
        rows += std::min(rows, kRows - rows);
    }
    db->Commit();
}

// Bytes of the values of every fetched record.
int64_t rawBytes(TDataSet* ds, int records)
{
    const int saved = ds->ActiveIndex();
    int64_t bytes = 0;
    for (int i = 0; i < records; ++i) {
        ds->SetActiveIndex(i);
        for (int c = 0; c < ds->FieldCount(); ++c)
            bytes += ds->Fields(c)->Raw().size;
    }
    ds->SetActiveIndex(saved);
    return bytes;
}

} // namespace

int main(int argc, char** argv)
{
    zelvar::bench::initSmoke(argc, argv);
    kRows = zelvar::bench::scaled(1000000, 5000);
    kScreens = zelvar::bench::scaled(1000, 20);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    zelvar::platform::configureHeap(); // as Telo32 does
    QApplication app(argc, argv);
    QTemporaryDir data;
    try {
        auto session = zelvar::bench::openServerSession(QStringLiteral("GRIDBENCH"), data);
        TOCIDatabase& db = *session;
        QElapsedTimer setup;
        setup.start();
        fillTable(&db);
        std::printf("table of %d rows made in %.1f s\n", kRows, setup.elapsed() / 1000.0);

        TOCIQuery q;
        q.SetDatabaseName(db.DatabaseName());
        q.SQL.SetText(QStringLiteral("SELECT * FROM GRID_BENCH"));
        TDataSource source;
        source.SetDataSet(&q);
        TVDBGrid grid;
        grid.resize(900, 700);
        grid.SetDataSource(&source);
        grid.show();
        QApplication::processEvents();

        // 1. first screen
        QElapsedTimer t;
        t.start();
        q.Open();
        QApplication::processEvents();
        // The screen's backing store: one picture the grid is painted into each time.
        QPixmap screen(grid.size());
        grid.render(&screen);
        const double firstPaint = t.nsecsElapsed() / 1e6;
        const int rowset = q.FetchParams.RowsetSize;
        const long long rowsets = (q.RowsFetched() + rowset - 1) / rowset;
        std::printf("first screen: %d rows shown, %lld rows fetched (%lld rowsets of %d; target <= 2: %s), "
                    "painted %.1f ms after open\n",
                    grid.VisibleRowCount(), static_cast<long long>(q.RowsFetched()), rowsets, rowset,
                    zelvar::bench::verdict(rowsets <= 2), firstPaint);

        // 2. kScreens screens down
        auto* bar = grid.findChild<QScrollBar*>(QStringLiteral("RecordScrollBar"));
        // Free memory the heap keeps from filling the table is handed back first, so that
        // the rows fetched while scrolling cannot hide in it.
        malloc_trim(0);
        const long before = residentKiB();
        t.restart();
        for (int i = 0; i < kScreens; ++i) {
            bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
            grid.render(&screen);
        }
        const double scrollSec = t.nsecsElapsed() / 1e9;
        const long after = residentKiB();
        const int64_t fetched = q.RowsFetched();
        const int64_t raw = rawBytes(&q, static_cast<int>(fetched));
        const double grown = (after - before) * 1024.0;
        std::printf("%d screens: at record %d, %lld rows fetched, %.2f s (%.2f ms a screen)\n", kScreens,
                    q.RecNo(), static_cast<long long>(fetched), scrollSec, scrollSec * 1e3 / kScreens);
        std::printf("memory: raw values %.2f MB; data set holds %.2f MB (ratio %.2f); process grew %.2f MB "
                    "while scrolling (ratio %.2f of the raw size; target <= 2: %s); all fetched: %s\n",
                    raw / 1048576.0, q.MemoryUsed() / 1048576.0, static_cast<double>(q.MemoryUsed()) / raw,
                    grown / 1048576.0, grown / static_cast<double>(raw),
                    zelvar::bench::verdict(grown / static_cast<double>(raw) <= 2),
                    q.AllFetched() ? "yes" : "no");
    } catch (const EDatabaseError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.Message()));
        return 1;
    }
    return 0;
}
