// The INSERT data script of a 200,000-row, 8-column table of the embedded server against
// opening its SELECT and fetching every row through TOCIQuery alone, printed as a ratio
// (target: at most 1.5); and the script of twice the rows against that of the 200,000
// (target: twice the time).
#include "core/DataModule.h"
#include "core/InsertDataScript.h"
#include "core/Settings.h"
#include "core/StatementExec.h"
#include "oci/OCIDataSet.h"
#include "oci/OCIErrors.h"
#include "oci/OCILoader.h"
#include "platform/Heap.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "BenchTiming.h"

namespace {

int kRounds = 5;

// Eight columns of the kinds the script writes: numbers (whole and with decimals),
// texts (one with a quote), a date at midnight and one with a time of day.
void makeTable(TdmMain& dm, const QString& table, int rows)
{
    dm.DB->ExecSQL(QStringLiteral("CREATE TABLE %1 (ID NUMBER(10), QTY NUMBER(8), PRICE NUMBER(10,2), "
                                  "NAME VARCHAR2(30), NOTE VARCHAR2(60), CODE CHAR(4), DAY DATE, STAMP DATE)")
                       .arg(table));
    dm.DB->ExecSQL(
        QStringLiteral("INSERT INTO %1 VALUES (1, 7, 1234.5, 'name of the row', "
                       "'a note with a '' quote in it', 'AB', TO_DATE('2024-03-01', 'YYYY-MM-DD'), "
                       "TO_DATE('2024-03-01 13:30:00', 'YYYY-MM-DD HH24:MI:SS'))")
            .arg(table));
    for (int have = 1; have < rows; have *= 2)
        dm.DB->ExecSQL(QStringLiteral("INSERT INTO %1 SELECT ID + %2, QTY + 1, PRICE + ID, NAME, NOTE, CODE, "
                                      "DAY + MOD(ID, 400), STAMP + MOD(ID, 300) FROM %1 WHERE ID <= %3")
                           .arg(table)
                           .arg(have)
                           .arg(std::min(have, rows - have)));
    dm.DB->Commit();
}

// The generator's own statement, opened and read alone: every value read as text.
qint64 fetchAlone(const QString& table)
{
    std::unique_ptr<TOCIQuery> q = zelvar::core::newSessionQuery();
    q->SQL.SetText(QStringLiteral("/* Zelvar */ SELECT ID, QTY, PRICE, NAME, NOTE, CODE, DAY, STAMP FROM "
                                  "\"ZELVAR\".\"%1\"")
                       .arg(table));
    // Read once, front to back, as the script reads its rows.
    q->SetUniDirectional(true);
    q->Open();
    std::vector<TField*> fields;
    for (int i = 0; i < q->FieldCount(); ++i)
        fields.push_back(q->Fields(i));
    qint64 rows = 0, chars = 0;
    for (; !q->Eof(); q->Next()) {
        for (TField* f : fields)
            chars += f->AsString().size();
        ++rows;
    }
    return chars > 0 ? rows : 0;
}

qint64 script(const QString& table)
{
    QStringList lines;
    GetInsertScript(QStringLiteral("ZELVAR"), table, lines);
    return lines.count(QStringLiteral("/"));
}

// Milliseconds of one run of f, which must read `expected` rows.
template <class F> double timed(F&& run, qint64 expected)
{
    QElapsedTimer t;
    t.start();
    const qint64 rows = run();
    const double ms = t.nsecsElapsed() / 1e6;
    if (rows != expected) {
        std::printf("read %lld rows, expected %lld\n", static_cast<long long>(rows),
                    static_cast<long long>(expected));
        std::exit(1);
    }
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    zelvar::bench::initSmoke(argc, argv);
    kRounds = zelvar::bench::scaled(5, 1);
    zelvar::platform::configureHeap(); // as Telo32 does
    QCoreApplication app(argc, argv);
    QTemporaryDir data;
    QTemporaryDir base;
    qputenv("ZELVAR_SERVER_DATA", QFile::encodeName(data.path()));
    qunsetenv("ORACLE_HOME");
    zelvar::oci::setProgramFolder(QStringLiteral(ZELVAR_BIN_DIR));
    BaseFolder = base.path() + QStringLiteral("/");
    ConfigFileName = BaseFolder + QStringLiteral("TELO.CFG");
    CurrentUser = QStringLiteral("ZELVAR");
    CurrentPassword = QStringLiteral("zelvar");
    CurrentServer = QStringLiteral("<LOCAL>");
    CurrentConnectMode = QStringLiteral("Normal");
    const int rows = argc > 1 ? std::atoi(argv[1]) : zelvar::bench::scaled(200000, 2000);
    try {
        TdmMain dm;
        if (!ConnectDatabase()) {
            std::printf("no connection to the embedded server\n");
            return 1;
        }
        QElapsedTimer setup;
        setup.start();
        makeTable(dm, QStringLiteral("BENCH_INS"), rows);
        makeTable(dm, QStringLiteral("BENCH_INS2"), rows * 2);
        std::printf("tables of %d and %d rows x 8 columns made in %.1f s\n", rows, rows * 2,
                    setup.elapsed() / 1000.0);

        // The three take turns round by round; the first round warms and is not counted.
        double alone = 1e18, once = 1e18, twice = 1e18;
        for (int round = zelvar::bench::smoke ? 1 : 0; round <= kRounds; ++round) {
            const double a = timed([] { return fetchAlone(QStringLiteral("BENCH_INS")); }, rows);
            const double o = timed([] { return script(QStringLiteral("BENCH_INS")); }, rows);
            const double t = timed([] { return script(QStringLiteral("BENCH_INS2")); }, rows * 2LL);
            if (round == 0) continue;
            alone = std::min(alone, a);
            once = std::min(once, o);
            twice = std::min(twice, t);
        }
        const double ratio = once / alone;
        std::printf("open and fetch every row alone: %.1f ms\n", alone);
        std::printf("INSERT script of %d rows:     %.1f ms\n", rows, once);
        std::printf("ratio: %.2f (target <= 1.50: %s)\n", ratio, ratio <= 1.5 ? "met" : "MISSED");
        const double growth = twice / once;
        std::printf(
            "INSERT script of %d rows:     %.1f ms, %.2f times the %d rows (target 2, within 10%%: %s)\n",
            rows * 2, twice, growth, rows, growth >= 1.8 && growth <= 2.2 ? "met" : "MISSED");
    } catch (const EDatabaseError& e) {
        std::printf("failed: %s\n", qPrintable(e.Message()));
        return 1;
    }
    return 0;
}
