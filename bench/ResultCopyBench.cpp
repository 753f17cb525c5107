// Copying all cells of a 1,000,000-row, 8-column result of the embedded server as TAB
// text through the result grid frame (select all, copy kind 1), against the sqlite3
// command-line tool writing the same table with a TAB separator, the copy and the tool
// at both sizes taking turns; prints the ratio (target: at most 1.5) and the cost per row
// at 250,000 and 1,000,000 rows.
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
#include <functional>
#include <string>

namespace {

struct Result {
    double seconds = 0;
    qsizetype chars = 0;
};

// The frame's copy of every cell: the query opened afresh (its fetch is part of the
// copy), all cells selected, the TAB copy put on the clipboard.
void copyAll(TOCIDatabase& db, const QString& table)
{
    TDBGridFrame frame;
    frame.qyTableView->SetDatabaseName(db.DatabaseName());
    frame.qyTableView->SQL.SetText(
        QStringLiteral("SELECT ID, C1, C2, C3, C4, C5, C6, C7 FROM %1").arg(table));
    frame.qyTableView->Open();
    frame.DBGrid->SelectAllCells();
    frame.CopyRecords(frame.DBGrid, 1);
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

// The tool started directly (no shell), its output into a file of the same folder.
std::function<void()> sqliteWrite(const QTemporaryDir& data, const QString& table, const QString& output)
{
    std::string file, name;
    if (!zelvar::bench::findSqliteTable(data.path().toStdString(), table.toStdString(), file, name))
        throw std::runtime_error("cannot find the SQLite table of " + table.toStdString());
    const std::vector<std::string> args = {"-separator", "\t", file, "SELECT * FROM \"" + name + "\""};
    const std::string refFile = data.filePath(output).toStdString();
    return [args, refFile] {
        if (!zelvar::bench::runSqliteTool(args, refFile)) std::fprintf(stderr, "sqlite3 failed\n");
    };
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

        // The four runs take turns: the copy and the tool at both sizes.
        qsizetype bigChars = 0;
        const std::vector<double> best = zelvar::bench::bestInTurns(
            3, {[&] {
                    copyAll(db, QStringLiteral("BENCH_COPY"));
                    bigChars = QApplication::clipboard()->text().size();
                },
                sqliteWrite(data, QStringLiteral("BENCH_COPY"), QStringLiteral("ref.txt")),
                [&] { copyAll(db, QStringLiteral("BENCH_COPY_Q")); },
                sqliteWrite(data, QStringLiteral("BENCH_COPY_Q"), QStringLiteral("ref_q.txt"))});
        const Result big{best[0], bigChars};
        const double bigRef = best[1];
        const Result quarter{best[2], 0};
        const double quarterRef = best[3];
        const qint64 bigBytes = QFileInfo(data.filePath(QStringLiteral("ref.txt"))).size();
        const double fetch = fetchAll(db, QStringLiteral("BENCH_COPY"));
        const double rows = rowsOnly(db, QStringLiteral("BENCH_COPY"));

        std::printf("copy all cells, %d rows : %8.3f s (%lld characters)\n", bigRows, big.seconds,
                    static_cast<long long>(big.chars));
        std::printf("sqlite3 -separator TAB : %8.3f s (%lld bytes)\n", bigRef,
                    static_cast<long long>(bigBytes));
        std::printf("ratio copy/sqlite3 = %.2f (target: at most 1.50: %s)\n", big.seconds / bigRef,
                    zelvar::bench::verdict(big.seconds / bigRef <= 1.5));
        std::printf("of which opening and fetching every row into the data set: %.3f s (%.2f x sqlite3)\n",
                    fetch, fetch / bigRef);
        std::printf("for comparison, the same rows as %d separate line strings (CopyAllRows): %.3f s\n",
                    bigRows, rows);
        std::printf("%d rows: copy %.3f s, sqlite3 %.3f s, ratio %.2f\n", quarterRows, quarter.seconds,
                    quarterRef, quarter.seconds / quarterRef);
        const double perRowGrowth = (big.seconds / bigRows) / (quarter.seconds / quarterRows);
        std::printf(
            "per row: %.2f us at %d, %.2f us at %d, ratio %.2f (target linear, within 20%% of 1: %s)\n",
            quarter.seconds / quarterRows * 1e6, quarterRows, big.seconds / bigRows * 1e6, bigRows,
            perRowGrowth, zelvar::bench::verdict(perRowGrowth >= 0.8 && perRowGrowth <= 1.2));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "failed: %s\n", e.what());
        return 1;
    }
    return 0;
}
