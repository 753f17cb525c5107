// A module reading a query result through the host callbacks (run the statement,
// then per row: at end?, each value as text, next) against the host reading the same
// result through TOCIQuery, every value as text, on the same shared query object of
// the data module. 10,000, 50,000 and 100,000 rows of eight columns; the module side at
// 100,000 rows should be within 1.5x, and each further row should cost the same.
#include "BenchSupport.h"
#include "BenchTiming.h"

#include "core/DataModule.h"
#include "core/Settings.h"
#include "oci/OCIDataSet.h"
#include "oci/OCIFields.h"
#include "platform/Heap.h"
#include "shell/HostCallbacks.h"

#include <QCoreApplication>
#include <QLibrary>
#include <QTemporaryDir>
#include <cstdio>

namespace {

constexpr int kRuns = 5;

qint64 hostRead(TOCIQuery& q, const QString& sql)
{
    q.Close();
    q.SQL.Clear();
    q.SQL.SetText(sql);
    q.Prepare();
    q.Open();
    const int columns = q.FieldCount();
    qint64 chars = 0;
    while (!q.Eof()) {
        for (int c = 0; c < columns; ++c)
            chars += q.Fields(c)->AsString().size();
        q.Next();
    }
    return chars;
}

} // namespace

int main(int argc, char** argv)
{
    zelvar::bench::initSmoke(argc, argv);
    const int scale = zelvar::bench::scaled(1, 50);
    zelvar::platform::configureHeap(); // as Telo32 does
    QCoreApplication app(argc, argv);
    QTemporaryDir data, base;
    qputenv("ZELVAR_SERVER_DATA", QFile::encodeName(data.path()));
    qunsetenv("ORACLE_HOME");
    zelvar::oci::setProgramFolder(QStringLiteral(ZELVAR_BIN_DIR));
    BaseFolder = base.path() + QStringLiteral("/");
    ConfigFileName = BaseFolder + QStringLiteral("TELO.CFG");
    CurrentUser = QStringLiteral("ZELVAR");
    CurrentPassword = QStringLiteral("zelvar");
    CurrentServer = QStringLiteral("<LOCAL>");
    CurrentConnectMode = QStringLiteral("Normal");
    try {
        TdmMain dm;
        if (!ConnectDatabase()) {
            std::printf("no connection to the embedded server\n");
            return 1;
        }
        zelvar::bench::makeEightColumnTable(*dm.DB, QStringLiteral("MB_ROWS"),
                                            QStringLiteral("1, 'alpha', 'ＡＢＣ日本語', 12345.678, "
                                                           "'a longer text of the row', 42, 'x', 'zzz'"),
                                            100000 / scale);
        QLibrary module(QStringLiteral(ZELVAR_TEST_MODULE));
        module.setLoadHints(QLibrary::ResolveAllSymbolsHint);
        if (!module.load()) {
            std::printf("test module not loaded: %s\n", qPrintable(module.errorString()));
            return 1;
        }
        zelvar::shell::registerHostCallbacks(module, zelvar::shell::ModuleTable::Action);
        auto readAll = reinterpret_cast<int64_t (*)(const char16_t*, int32_t)>(module.resolve("TestReadAll"));
        if (!readAll) return 1;

        double seconds[3] = {};
        const int sizes[3] = {10000 / scale, 50000 / scale, 100000 / scale};
        for (int s = 0; s < 3; ++s) {
            const QString sql =
                QStringLiteral("SELECT ID, C1, C2, C3, C4, C5, C6, C7 FROM MB_ROWS WHERE ID <= %1")
                    .arg(sizes[s]);
            qint64 hostChars = 0, moduleChars = 0;
            const std::vector<double> best = zelvar::bench::bestInTurns(
                kRuns, {[&] { hostChars = hostRead(*dm.PlugInQuery, sql); },
                        [&] { moduleChars = readAll(reinterpret_cast<const char16_t*>(sql.utf16()), 8); }});
            const double host = best[0], viaModule = best[1];
            if (hostChars != moduleChars)
                std::printf("the sides read different texts: %lld / %lld characters\n",
                            static_cast<long long>(hostChars), static_cast<long long>(moduleChars));
            seconds[s] = viaModule;
            std::printf(
                "%6d rows: host TOCIQuery %.1f ms, module through callbacks %.1f ms, ratio %.2f%s%s%s\n",
                sizes[s], host * 1e3, viaModule * 1e3, viaModule / host, s == 2 ? " (target <= 1.50: " : "",
                s == 2 ? zelvar::bench::verdict(viaModule / host <= 1.5) : "", s == 2 ? ")" : "");
        }
        // Each further row costs the same when the reading is linear; the difference of
        // two sizes leaves out what every query costs once.
        const double early = (seconds[1] - seconds[0]) / (sizes[1] - sizes[0]) * 1e9;
        const double late = (seconds[2] - seconds[1]) / (sizes[2] - sizes[1]) * 1e9;
        std::printf(
            "ns per further row, module: %.0f from 10k to 50k, %.0f from 50k to 100k (ratio %.2f; target "
            "linear, within 20%% of 1: %s)\n",
            early, late, late / early, zelvar::bench::verdict(late / early >= 0.8 && late / early <= 1.2));
    } catch (const std::exception& e) {
        std::printf("failed: %s\n", e.what());
        return 1;
    }
    return 0;
}
