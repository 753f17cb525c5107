// Writing a 1,000,000-row, 8-column table of the embedded server to CSV through
// TDataSourceEx, against the sqlite3 command-line tool writing the same table
// with -csv, in one run; prints the ratio (target: at most 1.5).
#include "BenchSupport.h"
#include "components/DataSourceEx.h"
#include "oci/OCIDataSet.h"
#include "oci/OCIDatabase.h"
#include "oci/OCILoader.h"
#include "platform/Heap.h"

#include "BenchSqlite.h"
#include "BenchTiming.h"
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

int kRows = 1000000;

// Starts the process's resident-memory peak (VmHWM) afresh.
void resetPeakResident()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly)) clear.write("5");
}

long peakResidentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    zelvar::bench::initSmoke(argc, argv);
    kRows = zelvar::bench::scaled(1000000, 5000);
    zelvar::platform::configureHeap(); // as Telo32 does
    QCoreApplication app(argc, argv);
    QTemporaryDir data;
    try {
        const auto session = zelvar::bench::openServerSession(QStringLiteral("BENCH"), data);
        TOCIDatabase& db = *session;
        QElapsedTimer setup;
        setup.start();
        zelvar::bench::makeEightColumnTable(
            db, QStringLiteral("BENCH_OUT"),
            QStringLiteral("1, 'alpha', 'beta, gamma', 3.25, 'some longer text value', 42, 'x', '日本語'"),
            kRows);
        std::printf("table of %d rows x 8 columns made in %.1f s\n", kRows, setup.elapsed() / 1000.0);

        const QString csv = data.filePath(QStringLiteral("out.csv"));
        int written = 0;
        // Each run opens the query afresh: the fetch from the server is part of the output.
        auto exportCsv = [&] {
            TOCIQuery q;
            q.SetDatabaseName(db.DatabaseName());
            q.SQL.SetText(QStringLiteral("SELECT ID, C1, C2, C3, C4, C5, C6, C7 FROM BENCH_OUT"));
            // Nobody browses this result: the export holds one rowset at a time.
            q.SetUniDirectional(true);
            q.Open();
            TDataSourceEx source;
            source.SetDataSet(&q);
            source.ShowMessageBox = false;
            source.MakeBuckup = false;
            source.FileName = csv;
            written = source.SaveToCSV();
        };
        std::string file, table;
        if (!zelvar::bench::findSqliteTable(data.path().toStdString(), "BENCH_OUT", file, table)) {
            std::fprintf(stderr, "cannot find the SQLite table of BENCH_OUT\n");
            return 1;
        }
        // The tool started directly (no shell), its output into a file of the same folder.
        const std::vector<std::string> args = {"-csv", file, "SELECT * FROM \"" + table + "\""};
        const std::string refFile = data.filePath(QStringLiteral("ref.csv")).toStdString();
        const std::vector<double> best =
            zelvar::bench::bestInTurns(5, {exportCsv, [&] {
                                               if (!zelvar::bench::runSqliteTool(args, refFile))
                                                   std::fprintf(stderr, "sqlite3 failed\n");
                                           }});
        const double ours = best[0], reference = best[1];
        // The peak of the process's resident memory during one more export.
        resetPeakResident();
        exportCsv();
        const double peakMB = peakResidentKiB() / 1024.0;
        if (written != kRows) {
            std::fprintf(stderr, "wrote %d rows, expected %d\n", written, kRows);
            return 1;
        }
        const double textMB = QFileInfo(csv).size() / 1048576.0;
        std::printf("TDataSourceEx.SaveToCSV : %8.3f s (%lld bytes)\n", ours, QFileInfo(csv).size());
        std::printf("sqlite3 -csv            : %8.3f s\n", reference);
        using zelvar::bench::verdict;
        std::printf("ratio SaveToCSV/sqlite3 = %.2f (target: at most 1.50: %s)\n", ours / reference,
                    verdict(ours / reference <= 1.5));
        std::printf("peak resident memory of the process during the export %.1f MB, output text %.1f MB, "
                    "ratio %.2f (target: at most 1.50: %s)\n",
                    peakMB, textMB, peakMB / textMB, verdict(peakMB / textMB <= 1.5));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "failed: %s\n", e.what());
        return 1;
    }
    return 0;
}
