// The SQL editor's object view on a schema of 10,000 and one of 20,000 commented tables
// of the embedded server, read by a DBA: the time to fill the object list against the time
// of running the same statement and fetching its rows alone (both sides read the name and
// the comment of every row as text), printed as a ratio (target: at most 1.5), with the cost
// a row at both sizes and of each further row from one size to the next. Both schemas stand side by side:
// a warm round, then five rounds in which the sizes and the sides take turns, the best of
// each counted; each timed part runs its side as many times as make a second of the
// statement.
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
#include <map>
#include <vector>

#include "BenchTiming.h"

namespace {

int kRounds = 5;

// The schema of a size.
QString ownerOf(int tables)
{
    return QStringLiteral("OV_%1").arg(tables);
}

double statementAlone(TdmMain& dm, const QString& owner, int expected)
{
    QElapsedTimer t;
    t.start();
    std::unique_ptr<TOCIQuery> q = dm.CreateQuery();
    q->SQL.SetText(zelvar::sqleditor::BuildObjectListSql(0, QString()));
    q->ParamByName(QStringLiteral("OWNER"))->SetAsString(owner);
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

void makeTables(TdmMain& dm, int tables)
{
    const QString owner = ownerOf(tables);
    dm.DB->ExecSQL(QStringLiteral("CREATE USER %1 IDENTIFIED BY pw").arg(owner));
    dm.DB->ExecSQL(QStringLiteral("GRANT UNLIMITED TABLESPACE TO %1").arg(owner));
    for (int i = 1; i <= tables; ++i) {
        const QString name = QStringLiteral("%1.OV%2").arg(owner).arg(i, 5, 10, QLatin1Char('0'));
        dm.DB->ExecSQL(QStringLiteral("CREATE TABLE %1 (ID NUMBER, NAME VARCHAR2(30))").arg(name));
        dm.DB->ExecSQL(QStringLiteral("COMMENT ON TABLE %1 IS '表 %2 の説明'").arg(name).arg(i));
    }
}

// The sizes take turns round by round, and within each the statement alone and the list;
// a warm round sets each size's runs a timed part (a second of the statement alone, the
// faster side); figures per run.
void measure(TdmMain& dm, TObjectViewPage* view, const std::vector<int>& sizes)
{
    std::map<int, int> runs;
    std::map<int, double> alone, list;
    for (int tables : sizes) {
        // the fastest of three runs, so that a slow first one does not leave a part short of a second
        double one = 1e18;
        for (int k = 0; k < 3; ++k)
            one = std::min(one, statementAlone(dm, ownerOf(tables), tables));
        runs[tables] = zelvar::bench::runsForASecond(one / 1e3);
        view->FillObjectList(ownerOf(tables), QString(), 0);
        QApplication::processEvents();
        alone[tables] = list[tables] = 1e18;
    }
    for (int round = 0, tries = 0; round < kRounds; ++round)
        for (int tables : sizes) {
            const QString owner = ownerOf(tables);
            const int n = runs[tables];
            double sum = 0;
            for (int k = 0; k < n; ++k)
                sum += statementAlone(dm, owner, tables);
            // A part that lasted under a second (the runs set while the database was still
            // settling after its tables were made) sets the count afresh; its round is
            // run again.
            if (sum < 1000 && !zelvar::bench::smoke && ++tries < 5) {
                runs[tables] = zelvar::bench::runsForASecond(sum / n / 1e3);
                --round;
                break;
            }
            alone[tables] = std::min(alone[tables], sum / n);
            QElapsedTimer t;
            t.start();
            for (int k = 0; k < n; ++k) {
                view->FillObjectList(owner, QString(), 0);
                QApplication::processEvents(); // the list paints its first screen
            }
            list[tables] = std::min(list[tables], t.nsecsElapsed() / 1e6 / n);
        }
    for (int tables : sizes) {
        // the list as it stands after this size's own fill
        view->FillObjectList(ownerOf(tables), QString(), 0);
        QApplication::processEvents();
        const int rows = view->ObjectListView->topLevelItemCount();
        const double a = alone[tables], l = list[tables];
        std::printf("%d tables: runs per timed part %d\n", tables, runs[tables]);
        std::printf("%d tables: rows in the list %d\n", tables, rows);
        std::printf("  statement and fetch alone: %.1f ms (%.2f us a row)\n", a, a * 1000 / rows);
        std::printf("  filling the object list:   %.1f ms (%.2f us a row)\n", l, l * 1000 / rows);
        std::printf("  ratio: %.2f (target <= 1.50: %s)\n", l / a, zelvar::bench::verdict(l / a <= 1.5));
    }
    // Every statement reads the dictionary of both schemas, so a size's cost a row holds the
    // other's tables too; the cost of each further row is the step from one size to the next.
    for (size_t i = 1; i < sizes.size(); ++i) {
        const double rows = sizes[i] - sizes[i - 1];
        std::printf("cost of each further row (%d -> %d tables): list %.2f us, statement alone %.2f us\n",
                    sizes[i - 1], sizes[i], (list[sizes[i]] - list[sizes[i - 1]]) * 1000 / rows,
                    (alone[sizes[i]] - alone[sizes[i - 1]]) * 1000 / rows);
    }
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
    // A DBA, who reads both schemas' dictionary
    CurrentUser = QStringLiteral("SYSTEM");
    CurrentPassword = QStringLiteral("manager");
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
        makeTables(dm, tables);
        makeTables(dm, 2 * tables);
        std::printf("%d and %d tables made in %.1f s\n", tables, 2 * tables, setup.elapsed() / 1000.0);
        measure(dm, view, {tables, 2 * tables});
        editor->SQLText->setModified(false);
        delete editor;
    } catch (const std::exception& e) {
        std::printf("failed: %s\n", e.what());
        return 1;
    }
    return 0;
}
