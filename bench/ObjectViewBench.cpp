// The SQL editor's object view on a schema of 10,000 and then 20,000 commented tables
// of the embedded server: the time to fill the object list against the time of running
// the same statement and fetching its rows alone (both sides read the name and the
// comment of every row as text), printed as a ratio (target: at most 1.5) and as the
// cost per row at both sizes (linear: about the same). A warm round, then the best of
// five; each timed part runs its side as many times as make a second of the statement.
#include "components/ListViewEx.h"
#include "core/DataModule.h"
#include "core/Settings.h"
#include "core/SettingsOutput.h"
#include "oci/OCIDataSet.h"
#include "oci/OCILoader.h"
#include "platform/Heap.h"
#include "sqleditor/ObjectView.h"
#include "sqleditor/SQLEditor.h"
#include "sqleditor/SidePane.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>

#include "BenchTiming.h"

namespace {

int kRounds = 5;
const QString kOwner = QStringLiteral("ZELVAR");

double statementAlone(TdmMain& dm, int expected)
{
    QElapsedTimer t;
    t.start();
    std::unique_ptr<TOCIQuery> q = dm.CreateQuery();
    q->SQL.SetText(zelvar::sqleditor::BuildObjectListSql(0, QString()));
    q->ParamByName(QStringLiteral("OWNER"))->SetAsString(kOwner);
    q->Open();
    TField* name = q->FieldByName(QStringLiteral("OBJECT_NAME"));
    TField* comment = q->FieldByName(QStringLiteral("COMMENTS"));
    qint64 rows = 0, chars = 0;
    while (!q->Eof()) {
        chars += name->AsString().size() + comment->AsString().size();
        ++rows;
        q->Next();
    }
    const double ms = t.nsecsElapsed() / 1e6;
    if (rows < expected) std::printf("statement gave only %lld rows\n", static_cast<long long>(rows));
    (void)chars;
    return ms;
}

void makeTables(TdmMain& dm, int from, int to)
{
    for (int i = from; i <= to; ++i) {
        const QString name = QStringLiteral("OV%1").arg(i, 5, 10, QLatin1Char('0'));
        dm.DB->ExecSQL(QStringLiteral("CREATE TABLE %1 (ID NUMBER, NAME VARCHAR2(30))").arg(name));
        dm.DB->ExecSQL(QStringLiteral("COMMENT ON TABLE %1 IS '表 %2 の説明'").arg(name).arg(i));
    }
}

void measure(TdmMain& dm, TObjectViewPage* view, int tables)
{
    // A warm round, then each timed part runs its side as many times as make a second of
    // the statement alone (the faster side); figures per run.
    statementAlone(dm, tables);
    const int runs = zelvar::bench::runsForASecond(statementAlone(dm, tables) / 1e3);
    view->FillObjectList(kOwner, QString(), 0);
    QApplication::processEvents();
    double alone = 1e18, list = 1e18;
    for (int round = 0; round < kRounds; ++round) {
        double sum = 0;
        for (int k = 0; k < runs; ++k)
            sum += statementAlone(dm, tables);
        alone = std::min(alone, sum / runs);
        QElapsedTimer t;
        t.start();
        for (int k = 0; k < runs; ++k) {
            view->FillObjectList(kOwner, QString(), 0);
            QApplication::processEvents(); // the list paints its first screen
        }
        list = std::min(list, t.nsecsElapsed() / 1e6 / runs);
    }
    std::printf("%d tables: runs per timed part %d\n", tables, runs);
    const int rows = view->ObjectListView->topLevelItemCount();
    std::printf("%d tables: rows in the list %d\n", tables, rows);
    std::printf("  statement and fetch alone: %.1f ms (%.2f us a row)\n", alone, alone * 1000 / rows);
    std::printf("  filling the object list:   %.1f ms (%.2f us a row)\n", list, list * 1000 / rows);
    std::printf("  ratio: %.2f (target <= 1.50: %s)\n", list / alone,
                zelvar::bench::verdict(list / alone <= 1.5));
}

} // namespace

int main(int argc, char** argv)
{
    zelvar::bench::initSmoke(argc, argv);
    kRounds = zelvar::bench::scaled(5, 1);
    const int tables = zelvar::bench::scaled(10000, 200);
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
    OptSqlFolder = base.path();
    OptFavoritesFolder = base.path();
    CurrentUser = kOwner;
    CurrentPassword = QStringLiteral("zelvar");
    CurrentServer = QStringLiteral("<LOCAL>");
    CurrentConnectMode = QStringLiteral("Normal");
    try {
        TdmMain dm;
        if (!ConnectDatabase()) {
            std::printf("no connection to the embedded server\n");
            return 1;
        }
        auto* editor = new TfrmSQLEditor();
        editor->resize(1000, 700);
        editor->show();
        editor->pnlTeloWindow->btnPageClick(3);
        QApplication::processEvents();
        TObjectViewPage* view = editor->pnlTeloWindow->tabObjectView;

        QElapsedTimer setup;
        setup.start();
        makeTables(dm, 1, tables);
        std::printf("%d tables made in %.1f s\n", tables, setup.elapsed() / 1000.0);
        measure(dm, view, tables);
        makeTables(dm, tables + 1, 2 * tables);
        measure(dm, view, 2 * tables);
        editor->SQLText->setModified(false);
        delete editor;
    } catch (const std::exception& e) {
        std::printf("failed: %s\n", e.what());
        return 1;
    }
    return 0;
}
