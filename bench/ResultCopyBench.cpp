// Copying all cells of a 1,000,000-row, 8-column result of the embedded server as TAB
// text through the result grid frame (select all, copy kind 1), against the sqlite3
// command-line tool writing the same table with a TAB separator, in one run; prints
// the ratio (target: at most 1.5) and the cost per row at 250,000 and 1,000,000 rows.
#include "BenchSupport.h"
#include "components/DBVGrid.h"
#include "oci/OCIDataSet.h"
#include "oci/OCIDatabase.h"
#include "platform/Heap.h"
#include "shell/CommonFrameDBGrid.h"

#include "BenchSqlite.h"
#include "BenchTiming.h"
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <string>

namespace {

struct Result {
    double seconds = 0;
    qsizetype chars = 0;
};

// The frame's copy of every cell: the query opened afresh (its fetch is part of the
// copy), all cells selected, the TAB copy put on the clipboard.
Result copyAll(TOCIDatabase& db, const QString& table)
{
    Result r;
    r.seconds = zelvar::bench::bestOfWarm(3, [&] {
        TDBGridFrame frame;
        frame.qyTableView->SetDatabaseName(db.DatabaseName());
        frame.qyTableView->SQL.SetText(
            QStringLiteral("SELECT ID, C1, C2, C3, C4, C5, C6, C7 FROM %1").arg(table));
        frame.qyTableView->Open();
        frame.DBGrid->SelectAllCells();
        frame.CopyRecords(frame.DBGrid, 1);
    });
    r.chars = QApplication::clipboard()->text().size();
    return r;
}

// The same query opened and every row fetched into the frame's data set, without the
// copy: how much of the copy the fetch takes.
double fetchAll(TOCIDatabase& db, const QString& table)
{
    return zelvar::bench::bestOfWarm(3, [&] {
        TDBGridFrame frame;
        frame.qyTableView->SetDatabaseName(db.DatabaseName());
        frame.qyTableView->SQL.SetText(
            QStringLiteral("SELECT ID, C1, C2, C3, C4, C5, C6, C7 FROM %1").arg(table));
        frame.qyTableView->Open();
        frame.qyTableView->DisableControls();
        frame.qyTableView->Last();
        frame.qyTableView->EnableControls();
    });
}

// The rows as a list of line strings (CopyAllRows), without the clipboard: what one
// allocation per line costs against the copy's one text.
double rowsOnly(TOCIDatabase& db, const QString& table)
{
    return zelvar::bench::bestOfWarm(3, [&] {
        TDBGridFrame frame;
        frame.qyTableView->SetDatabaseName(db.DatabaseName());
        frame.qyTableView->SQL.SetText(
            QStringLiteral("SELECT ID, C1, C2, C3, C4, C5, C6, C7 FROM %1").arg(table));
        frame.qyTableView->Open();
        QStringList lines;
        frame.CopyAllRows(lines, false);
    });
}

double sqliteWrite(const QTemporaryDir& data, const QString& table)
{
    std::string file, name;
    if (!zelvar::bench::findSqliteTable(data.path().toStdString(), table.toStdString(), file, name))
        throw std::runtime_error("cannot find the SQLite table of " + table.toStdString());
    // The tool started directly (no shell), its output into a file of the same folder.
    const std::vector<std::string> args = {"-separator", "\t", file, "SELECT * FROM \"" + name + "\""};
    const std::string refFile = data.filePath(QStringLiteral("ref.txt")).toStdString();
    return zelvar::bench::bestOfWarm(3, [&] {
        if (!zelvar::bench::runSqliteTool(args, refFile)) std::fprintf(stderr, "sqlite3 failed\n");
    });
}

} // namespace

int main(int argc, char** argv)
{
    zelvar::bench::initSmoke(argc, argv);
    const int bigRows = zelvar::bench::scaled(1000000, 4000);
    const int quarterRows = bigRows / 4;
    zelvar::platform::configureHeap(); // as Telo32 does
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir data;
    try {
        const auto session = zelvar::bench::openServerSession(QStringLiteral("BENCH"), data);
        TOCIDatabase& db = *session;
        const QString firstRow =
            QStringLiteral("1, 'alpha', 'beta, gamma', 3.25, 'some longer text value', 42, 'x', '日本語'");
        zelvar::bench::makeEightColumnTable(db, QStringLiteral("BENCH_COPY"), firstRow, bigRows);
        zelvar::bench::makeEightColumnTable(db, QStringLiteral("BENCH_COPY_Q"), firstRow, quarterRows);

        const Result big = copyAll(db, QStringLiteral("BENCH_COPY"));
        const double bigRef = sqliteWrite(data, QStringLiteral("BENCH_COPY"));
        const qint64 bigBytes = QFileInfo(data.filePath(QStringLiteral("ref.txt"))).size();
        const double fetch = fetchAll(db, QStringLiteral("BENCH_COPY"));
        const double rows = rowsOnly(db, QStringLiteral("BENCH_COPY"));
        const Result quarter = copyAll(db, QStringLiteral("BENCH_COPY_Q"));
        const double quarterRef = sqliteWrite(data, QStringLiteral("BENCH_COPY_Q"));

        std::printf("copy all cells, %d rows : %8.3f s (%lld characters)\n", bigRows, big.seconds,
                    static_cast<long long>(big.chars));
        std::printf("sqlite3 -separator TAB : %8.3f s (%lld bytes)\n", bigRef,
                    static_cast<long long>(bigBytes));
        std::printf("ratio copy/sqlite3 = %.2f (target: at most 1.50)\n", big.seconds / bigRef);
        std::printf("of which opening and fetching every row into the data set: %.3f s (%.2f x sqlite3)\n",
                    fetch, fetch / bigRef);
        std::printf("for comparison, the same rows as %d separate line strings (CopyAllRows): %.3f s\n",
                    bigRows, rows);
        std::printf("%d rows: copy %.3f s, sqlite3 %.3f s, ratio %.2f\n", quarterRows, quarter.seconds,
                    quarterRef, quarter.seconds / quarterRef);
        std::printf("per row: %.2f us at %d, %.2f us at %d (linear when about equal)\n",
                    quarter.seconds / quarterRows * 1e6, quarterRows, big.seconds / bigRows * 1e6, bigRows);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "failed: %s\n", e.what());
        return 1;
    }
    return 0;
}
