// The object browser's table list on a schema of 20,000 tables of the embedded server:
// the time to fill the list view against the time of running the same statement and
// fetching its rows alone, printed as a ratio (target: at most 1.5). A warm round first,
// then the best of five; each timed part runs its side as many times as make a second of
// the statement alone.
#include "browser/ObjectList.h"
#include "core/DataModule.h"
#include "core/Settings.h"
#include "core/SettingsDesktop.h"
#include "oci/OCIDataSet.h"
#include "oci/OCILoader.h"
#include "platform/Heap.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeWidget>

#include "BenchTiming.h"
#include <algorithm>
#include <cstdio>

namespace {

int kTables = 20000;
int kRounds = 5;

// Runs the list statement and reads every column of every row as text.
double statementAlone(TdmMain& dm)
{
    QElapsedTimer t;
    t.start();
    std::unique_ptr<TOCIQuery> q = dm.CreateQuery();
    q->SQL.SetText(zelvar::browser::BuildObjectListSql(0));
    q->ParamByName(QStringLiteral("OWNER"))->SetAsString(QStringLiteral("ZELVAR"));
    q->ParamByName(QStringLiteral("OBJECT_NAME"))->SetAsString(QStringLiteral("%"));
    q->Open();
    std::vector<TField*> fields;
    for (int i = 1; i <= 12; ++i)
        fields.push_back(q->FieldByName(QStringLiteral("DATA%1").arg(i)));
    qint64 rows = 0, chars = 0;
    while (!q->Eof()) {
        for (TField* f : fields)
            chars += f->AsString().size();
        ++rows;
        q->Next();
    }
    const double ms = t.nsecsElapsed() / 1e6;
    if (rows < kTables) std::printf("statement gave only %lld rows\n", static_cast<long long>(rows));
    (void)chars;
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    zelvar::bench::initSmoke(argc, argv);
    kTables = zelvar::bench::scaled(20000, 500);
    kRounds = zelvar::bench::scaled(5, 1);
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
    CurrentUser = QStringLiteral("ZELVAR");
    CurrentPassword = QStringLiteral("zelvar");
    CurrentServer = QStringLiteral("<LOCAL>");
    CurrentConnectMode = QStringLiteral("Normal");
    OptDetails = true;
    try {
        TdmMain dm;
        if (!ConnectDatabase()) {
            std::printf("no connection to the embedded server\n");
            return 1;
        }
        QElapsedTimer setup;
        setup.start();
        for (int i = 1; i <= kTables; ++i)
            dm.DB->ExecSQL(QStringLiteral("CREATE TABLE BT%1 (ID NUMBER, NAME VARCHAR2(30))")
                               .arg(i, 5, 10, QLatin1Char('0')));
        std::printf("%d tables made in %.1f s\n", kTables, setup.elapsed() / 1000.0);

        auto* form = new TfrmObjectList();
        form->resize(1000, 700);
        form->show();
        QApplication::processEvents();
        QTreeWidgetItem* tables = form->DBTree->topLevelItem(0)->child(0)->child(0)->child(0)->child(0);
        form->DBTree->setCurrentItem(tables);
        form->DBTreeClick();

        // A warm round, then each timed part runs its side as many times as make a second
        // of the statement alone (the faster side); figures per run.
        statementAlone(dm);
        const int runs = zelvar::bench::runsForASecond(statementAlone(dm) / 1e3);
        form->RefreshList();
        QApplication::processEvents();
        double alone = 1e18, list = 1e18;
        for (int round = 0; round < kRounds; ++round) {
            double sum = 0;
            for (int k = 0; k < runs; ++k)
                sum += statementAlone(dm);
            alone = std::min(alone, sum / runs);
            QElapsedTimer t;
            t.start();
            for (int k = 0; k < runs; ++k) {
                form->RefreshList();
                QApplication::processEvents(); // the view paints its first screen
            }
            list = std::min(list, t.nsecsElapsed() / 1e6 / runs);
        }
        std::printf("runs per timed part: %d\n", runs);
        std::printf("rows in the list: %d\n", form->ItemCount());
        std::printf("statement and fetch alone: %.1f ms\n", alone);
        std::printf("filling the list view:     %.1f ms\n", list);
        std::printf("ratio: %.2f (target <= 1.50: %s)\n", list / alone,
                    zelvar::bench::verdict(list / alone <= 1.5));
        delete form;
    } catch (const std::exception& e) {
        std::printf("failed: %s\n", e.what());
        return 1;
    }
    return 0;
}
