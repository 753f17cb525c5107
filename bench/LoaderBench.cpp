// The dictionary loader on a schema of 10,000 and one of 20,000 tables of 10 columns of
// the embedded server, read by a DBA: one run of the loader against one run of its
// statements with every row read alone (the same statements, parameters and fields),
// printed as a ratio (target: at most 1.5), and the growth from 10,000 to 20,000 tables
// (linear: about 2). Both schemas stand side by side, so the sizes and the sides take
// turns round by round.
#include "core/DataModule.h"
#include "core/DictionaryReaders.h"
#include "core/QueryThread.h"
#include "core/Settings.h"
#include "core/SettingsEditor.h"
#include "oci/OCIDataSet.h"
#include "oci/OCILoader.h"
#include "platform/Heap.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "BenchTiming.h"

namespace {

constexpr int kColumns = 10;

// The loader's statements with their parameters, each read to its end with every
// field taken as the loader takes it.
double statementsAlone(TdmMain& dm, const QString& owner)
{
    struct Statement {
        QString sql;
        bool withOwner;
        QStringList textFields, intFields;
    };
    const QList<Statement> statements = {
        {"/* Zelvar */ SELECT DISTINCT USERNAME FROM SYS.ALL_USERS ORDER BY USERNAME",
         false,
         {"USERNAME"},
         {}},
        {"/* Zelvar */ SELECT OBJECT_NAME,OBJECT_TYPE\r\nFROM ALL_OBJECTS\r\nWHERE OWNER=:OWNER AND\r\n"
         "((OBJECT_TYPE='TABLE') OR\r\n (OBJECT_TYPE='VIEW')  OR\r\n (OBJECT_TYPE='SYNONYM'))\r\nORDER BY "
         "OBJECT_NAME",
         true,
         {"OBJECT_NAME", "OBJECT_TYPE"},
         {}},
        {"/* Zelvar */ SELECT "
         "OWNER,TABLE_NAME,COLUMN_NAME,\r\nCOLUMN_ID,DATA_TYPE,DATA_LENGTH,DATA_PRECISION,"
         "DATA_SCALE\r\nFROM SYS.ALL_TAB_COLUMNS WHERE OWNER=:OWNER\r\nORDER BY TABLE_NAME,COLUMN_ID",
         true,
         {"OWNER", "TABLE_NAME", "COLUMN_NAME", "DATA_TYPE"},
         {"COLUMN_ID", "DATA_LENGTH", "DATA_PRECISION", "DATA_SCALE"}},
        {"/* Zelvar */ SELECT OBJECT_NAME,OBJECT_TYPE\r\nFROM ALL_OBJECTS\r\nWHERE OWNER=:OWNER AND NOT "
         "((OBJECT_TYPE='TABLE') OR\r\n                            (OBJECT_TYPE='VIEW'))\r\nORDER BY OWNER, "
         "OBJECT_NAME",
         true,
         {"OBJECT_NAME", "OBJECT_TYPE"},
         {}},
        {"/* Zelvar */ SELECT TABLE_NAME FROM DICTIONARY", false, {"TABLE_NAME"}, {}},
        {"/* Zelvar */ SELECT SYNONYM_NAME,TABLE_OWNER,TABLE_NAME\r\nFROM ALL_SYNONYMS WHERE OWNER='PUBLIC'",
         false,
         {"SYNONYM_NAME", "TABLE_OWNER", "TABLE_NAME"},
         {}},
    };
    QElapsedTimer t;
    t.start();
    std::unique_ptr<TOCIQuery> q = dm.CreateQuery();
    qint64 chars = 0;
    for (const Statement& s : statements) {
        q->Close();
        zelvar::core::prepareReader(*q, s.sql, s.withOwner ? QStringList{"OWNER"} : QStringList{},
                                    s.withOwner ? QStringList{owner} : QStringList{});
        q->Open();
        for (; !q->Eof(); q->Next()) {
            for (const QString& f : s.textFields)
                chars += zelvar::core::fieldText(*q, f).size();
            for (const QString& f : s.intFields)
                chars += zelvar::core::fieldInt(*q, f);
        }
    }
    q->Close();
    (void)chars;
    return t.nsecsElapsed() / 1e6;
}

double loaderRun(const QString& owner, qsizetype& items)
{
    QElapsedTimer t;
    t.start();
    auto* loader = new TQueryThread(owner);
    bool ended = false;
    loader->OnTerminate = [&](TQueryThread* l) {
        items = l->Lists().ComplementItems.size();
        ended = true;
    };
    loader->Resume();
    // The GUI thread blocks until the thread has ended, then runs its end handler.
    loader->wait();
    while (!ended)
        QCoreApplication::processEvents();
    const double ms = t.nsecsElapsed() / 1e6;
    // The thread and the lists it built are deleted once its end handler has run, as in
    // the program. Without this, the next round's event processing would free them inside
    // that round's timing.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    zelvar::bench::initSmoke(argc, argv);
    zelvar::platform::configureHeap(); // as Telo32 does
    // Both sides on one core: the loader's thread (created later) inherits it.
    zelvar::bench::pinToFirstCore();
    QCoreApplication app(argc, argv);
    QTemporaryDir data;
    QTemporaryDir base;
    qputenv("ZELVAR_SERVER_DATA", QFile::encodeName(data.path()));
    qunsetenv("ORACLE_HOME");
    zelvar::oci::setProgramFolder(QStringLiteral(ZELVAR_BIN_DIR));
    BaseFolder = base.path() + QStringLiteral("/");
    ConfigFileName = BaseFolder + QStringLiteral("TELO.CFG");
    // A DBA, who reads both schemas' dictionary
    CurrentUser = QStringLiteral("SYSTEM");
    CurrentPassword = QStringLiteral("manager");
    CurrentServer = QStringLiteral("<LOCAL>");
    CurrentConnectMode = QStringLiteral("Normal");
    {
        QFile fuc(BaseFolder + QStringLiteral("TELO.FUC"));
        if (fuc.open(QIODevice::WriteOnly)) fuc.write("NVL#NVL(a, b)#\r\n");
    }
    OptCompComma = OptCompCtrlSpace = OptCompCtrlT = OptCompKeyword = true;
    OptCompFunction = OptCompDic = OptCompSynonym = true;
    OptCompObjectStr = QStringLiteral("11111111111111");
    OptCompColumnSort = 1;
    try {
        TdmMain dm;
        if (!ConnectDatabase()) {
            std::printf("no connection to the embedded server\n");
            return 1;
        }
        QString columns;
        for (int c = 1; c <= kColumns; ++c)
            columns += QStringLiteral("%1C%2 %3")
                           .arg(c > 1 ? "," : "")
                           .arg(c)
                           .arg(c % 2 ? "NUMBER(9,2)" : "VARCHAR2(30)");
        // Other sizes may be given on the command line for a quick look.
        QList<int> sizes = zelvar::bench::scaled<QList<int>>({10000, 20000}, {100, 200});
        if (argc > 2) sizes = {std::atoi(argv[1]), std::atoi(argv[2])};
        // Each size is a schema of its own (LOAD_<tables>), made before any timing.
        auto owner = [](int tables) { return QStringLiteral("LOAD_%1").arg(tables); };
        for (int tables : sizes) {
            QElapsedTimer setup;
            setup.start();
            dm.DB->ExecSQL(QStringLiteral("CREATE USER %1 IDENTIFIED BY pw").arg(owner(tables)));
            dm.DB->ExecSQL(QStringLiteral("GRANT UNLIMITED TABLESPACE TO %1").arg(owner(tables)));
            for (int made = 0; made < tables; ++made)
                dm.DB->ExecSQL(QStringLiteral("CREATE TABLE %1.LT%2 (%3)")
                                   .arg(owner(tables))
                                   .arg(made, 5, 10, QLatin1Char('0'))
                                   .arg(columns));
            std::printf("%d tables ready in %.1f s\n", tables, setup.elapsed() / 1000.0);
        }
        // Every size's sides once untimed (warm), then five timed rounds in which the sizes
        // and, within each, the sides take turns; the best of each side of each size counts.
        QMap<int, double> alone, loader;
        QMap<int, qsizetype> items;
        if (!zelvar::bench::smoke)
            for (int tables : sizes) {
                qsizetype count = 0;
                statementsAlone(dm, owner(tables));
                loaderRun(owner(tables), count);
            }
        for (int round = 0, rounds = zelvar::bench::scaled(5, 1); round < rounds; ++round)
            for (int tables : sizes) {
                qsizetype count = 0;
                const double a = statementsAlone(dm, owner(tables));
                const double l = loaderRun(owner(tables), count);
                std::printf("  round %d, %d tables: statements alone %.1f ms, loader %.1f ms\n", round + 1,
                            tables, a, l);
                alone[tables] = std::min(alone.value(tables, 1e30), a);
                loader[tables] = std::min(loader.value(tables, 1e30), l);
                items[tables] = count;
            }
        for (int tables : sizes)
            std::printf("%d tables: %lld items; statements alone %.1f ms, loader %.1f ms, ratio %.2f (target "
                        "<= 1.50: %s)\n",
                        tables, static_cast<long long>(items[tables]), alone[tables], loader[tables],
                        loader[tables] / alone[tables],
                        zelvar::bench::verdict(loader[tables] / alone[tables] <= 1.5));
        for (qsizetype i = 1; i < sizes.size(); ++i) {
            // Linear: the loader's growth within 10% of the tables' growth.
            const double growth = loader[sizes[i]] / loader[sizes[0]], linear = double(sizes[i]) / sizes[0];
            std::printf(
                "growth %d -> %d tables: %.2f (linear: %.2f, target within 10%%: %s); statements alone "
                "%.2f\n",
                sizes[0], sizes[i], growth, linear,
                zelvar::bench::verdict(growth >= linear * 0.9 && growth <= linear * 1.1),
                alone[sizes[i]] / alone[sizes[0]]);
        }
    } catch (const std::exception& e) {
        std::printf("failed: %s\n", e.what());
        return 1;
    }
    return 0;
}
