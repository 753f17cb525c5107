// The script runner on an 800,000-statement INSERT script on the embedded server, against
// the same statements sent by a plain loop over the pack; and the runner on 400,000
// statements, for the cost per statement (sizes that give every timed part at least a
// second of work).
//
// Server time is the time spent inside the calls that reach the server: statement
// execute, fetch, commit and rollback, wrapped in the loaded OCI function table.
// Everything else (reading and splitting the script, the pack's preparing and binding,
// the event rows, the status) is outside time.
// Both sides run warm, best of three, on a table emptied before each run.
// Target: share of the runner's time outside the server calls at most 0.30; the cost per
// statement at 800,000 within 20% of that at 400,000.
#include "core/DataModule.h"
#include "core/ScriptSplitter.h"
#include "core/Settings.h"
#include "core/SettingsOutput.h"
#include "oci/OCIDataSet.h"
#include "oci/OCILoader.h"
#include "platform/Heap.h"
#include "platform/MessageBox.h"
#include "platform/TextCodec.h"
#include "shell/ScriptRunner.h"
#include "shell/ScriptRunnerFiles.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QTableView>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "BenchTiming.h"

using namespace zelvar::oci;

namespace {

int kStatements = 10000;
int kRuns = 3;

qint64 serverNanos = 0;
int depth = 0;
OciFunctions original;

struct Timed {
    Timed() { ++depth; }
    ~Timed()
    {
        if (--depth == 0)
            serverNanos +=
                std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start)
                    .count();
    }
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
};

template <auto Member, typename R, typename... A> R timedCall(A... args)
{
    Timed t;
    return (original.*Member)(args...);
}

template <auto Member, typename R, typename... A> void wrap(OciFunctions& table, R (*)(A...))
{
    if (table.*Member) table.*Member = &timedCall<Member, R, A...>;
}

#define WRAP(entry) wrap<&OciFunctions::entry>(table, table.entry)

// Every call the pack makes goes through the session's function table: its entries that
// reach the server (execute, fetch, commit, rollback) are wrapped once the client library
// is loaded. Preparing, binding and handles stay client work, as with a real server.
void timeServerCalls(TOCIDatabase* db)
{
    auto& table = const_cast<OciFunctions&>(db->Api());
    original = table;
    WRAP(StmtExecute);
    WRAP(StmtFetch);
    WRAP(TransCommit);
    WRAP(TransRollback);
}

QStringList scriptLines(int count)
{
    QStringList lines;
    lines.reserve(count);
    for (int i = 0; i < count; ++i)
        lines << QStringLiteral("INSERT INTO BENCH_RUNNER (ID, NAME, AMOUNT) VALUES (%1, 'name %1', %2);")
                     .arg(i)
                     .arg(i * 1.5);
    return lines;
}

QString writeScript(const QString& folder, int count)
{
    const QString path = folder + QStringLiteral("/insert%1.sql").arg(count);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(
        zelvar::platform::toSjis(scriptLines(count).join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
    return path;
}

struct Run {
    double total = 0;
    double server = 0;
};

void empty(TOCIDatabase* db)
{
    db->ExecSQL(QStringLiteral("DELETE FROM BENCH_RUNNER"));
    db->Commit();
}

// The statements, split beforehand, sent one by one as the runner sends them: the
// shared query closed, the text set without parameter or macro scan, prepared, its
// kind read, executed.
Run plainLoop(TOCIQuery* q, const TScriptStatementList& statements)
{
    const qint64 server = serverNanos;
    QElapsedTimer timer;
    timer.start();
    for (const TScriptStatement& s : statements) {
        q->Close();
        q->SQL.Assign(zelvar::shell::scriptStatementLines(s));
        q->Prepare();
        if (q->StatementType() != 1) q->ExecSQL();
    }
    return {timer.nsecsElapsed() / 1e9, (serverNanos - server) / 1e9};
}

Run runnerRun(TfrmScriptExc* runner, int& errors)
{
    runner->ClearEventRows();
    QCoreApplication::processEvents();
    const qint64 server = serverNanos;
    QElapsedTimer timer;
    timer.start();
    runner->btnGOClick();
    const Run run{timer.nsecsElapsed() / 1e9, (serverNanos - server) / 1e9};
    if (runner->FSuccessCount != runner->lbScript->count()) ++errors;
    return run;
}

Run best(const QList<Run>& runs)
{
    return *std::min_element(runs.begin(), runs.end(),
                             [](const Run& a, const Run& b) { return a.total < b.total; });
}

} // namespace

int main(int argc, char** argv)
{
    zelvar::bench::initSmoke(argc, argv);
    kStatements = zelvar::bench::scaled(800000, 1000);
    kRuns = zelvar::bench::scaled(3, 1);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    zelvar::platform::configureHeap(); // as Telo32 does
    QApplication app(argc, argv);
    QTemporaryDir data;
    QTemporaryDir base;
    qputenv("ZELVAR_SERVER_DATA", QFile::encodeName(data.path()));
    qunsetenv("ORACLE_HOME");
    zelvar::oci::setProgramFolder(QStringLiteral(ZELVAR_BIN_DIR));
    BaseFolder = base.path() + QStringLiteral("/");
    ConfigFileName = BaseFolder + QStringLiteral("TELO.CFG");
    OptSqlFolder = BaseFolder + QStringLiteral("SQL");
    QDir().mkpath(OptSqlFolder);
    CurrentUser = QStringLiteral("ZELVAR");
    CurrentPassword = QStringLiteral("zelvar");
    CurrentServer = QStringLiteral("<LOCAL>");
    CurrentConnectMode = QStringLiteral("Normal");
    // The run's question is answered Yes, its closing message OK.
    zelvar::platform::setMessageHandler([](const zelvar::platform::MessageRequest&) { return 6; });

    TdmMain dm;
    if (!ConnectDatabase()) {
        std::fprintf(stderr, "no connection to the embedded server\n");
        return 1;
    }
    timeServerCalls(dm.DB);
    try {
        dm.DB->ExecSQL(QStringLiteral("DROP TABLE BENCH_RUNNER"));
    } catch (const EDatabaseError&) {
    }
    dm.DB->ExecSQL(QStringLiteral("CREATE TABLE BENCH_RUNNER (ID NUMBER, NAME VARCHAR2(40), AMOUNT NUMBER)"));
    const QString script10k = writeScript(base.path(), kStatements);
    const QString script5k = writeScript(base.path(), kStatements / 2);
    TScriptStatementList statements;
    SplitScript(scriptLines(kStatements), statements);

    auto* runner = new TfrmScriptExc();
    runner->show();
    runner->cbxErrorStop->setChecked(true);
    QCoreApplication::processEvents();
    auto list = [runner](const QString& path) {
        runner->btnClearClick();
        runner->AddScripts({path});
        runner->lbScript->item(0)->setSelected(true);
    };
    TOCIQuery* q = dm.DicQuery;
    q->SetParamCheck(false);
    q->SetMacroCheck(false);

    int errors = 0;
    // Warm-up runs, then the measured ones, alternating.
    if (!zelvar::bench::smoke) {
        empty(dm.DB);
        plainLoop(q, statements);
        empty(dm.DB);
        list(script10k);
        runnerRun(runner, errors);
    }
    QList<Run> plainRuns, runnerRuns, halfRuns;
    for (int i = 0; i < kRuns; ++i) {
        empty(dm.DB);
        plainRuns << plainLoop(q, statements);
        empty(dm.DB);
        list(script10k);
        runnerRuns << runnerRun(runner, errors);
        empty(dm.DB);
        list(script5k);
        halfRuns << runnerRun(runner, errors);
    }
    delete runner;

    const Run plain = best(plainRuns);
    const Run run = best(runnerRuns);
    const Run half = best(halfRuns);
    const double outside = std::max(0.0, run.total - run.server) / run.total;
    const double perStatement = (run.total / kStatements) / (half.total / (kStatements / 2));
    std::printf("statements: %d, failed runs: %d, runs per side: %d (best taken)\n", kStatements, errors,
                kRuns);
    for (int i = 0; i < kRuns; ++i)
        std::printf("run %d: plain loop %.3f s (server %.3f s), runner %.3f s (server %.3f s), runner on %d: "
                    "%.3f s\n",
                    i + 1, plainRuns[i].total, plainRuns[i].server, runnerRuns[i].total, runnerRuns[i].server,
                    kStatements / 2, halfRuns[i].total);
    std::printf("plain loop over the pack: %.3f s, of it in server calls: %.3f s\n", plain.total,
                plain.server);
    std::printf("runner: %.3f s, of it in server calls: %.3f s\n", run.total, run.server);
    std::printf("runner / plain loop: %.2fx\n", run.total / plain.total);
    std::printf("share of the runner's time outside the server calls: %.2f (target at most 0.30: %s)\n",
                outside, zelvar::bench::verdict(outside <= 0.30));
    std::printf("cost per statement, %d against %d: %.2fx (target at most 1.20x: %s)\n", kStatements,
                kStatements / 2, perStatement, zelvar::bench::verdict(perStatement <= 1.2));
    return errors == 0 ? 0 : 1;
}
