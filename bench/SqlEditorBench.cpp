// Running a 10,000-statement INSERT script in an SQL editor window on the embedded
// server. Prints the share of the run spent outside the calls to the server (split,
// bind, messages, history), the server calls being timed inside the run as the editor
// makes them (prepare, execute with the break dialog around it, the DBMS_OUTPUT read,
// the commit). Target: at most 0.30. For comparison it also prints the same
// server calls made straight on the pack, and what the break dialog alone costs.
#include "components/EditorEx.h"
#include "core/DataModule.h"
#include "core/DbPackages.h"
#include "core/EventLog.h"
#include "core/RecordLists.h"
#include "core/ScriptSplitter.h"
#include "core/Settings.h"
#include "core/SettingsOutput.h"
#include "oci/OCIBreakDialog.h"
#include "oci/OCIDataSet.h"
#include "oci/OCILoader.h"
#include "platform/MessageBox.h"
#include "sqleditor/SQLEditor.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr int kStatements = 10000;

QString script(const QString& table)
{
    QStringList lines;
    lines.reserve(kStatements);
    for (int i = 0; i < kStatements; ++i)
        lines << QStringLiteral("INSERT INTO %1 (ID, NAME, AMOUNT) VALUES (%2, 'name %2', %3);")
                     .arg(table)
                     .arg(i)
                     .arg(i * 1.5);
    return lines.join(QLatin1Char('\n'));
}

// The server calls of the editor's run, made straight on the pack.
double serverCallsSeconds(TOCIDatabase* db, const QString& table, bool breakDialog)
{
    TScriptStatementList statements;
    SplitScript(script(table).split(QLatin1Char('\n')), statements);
    TOCIQuery q;
    q.SetDatabaseName(db->DatabaseName());
    q.SetMacroCheck(false);
    TOCISysDbmsOutput output;
    output.SetDatabaseName(db->DatabaseName());
    QElapsedTimer timer;
    timer.start();
    for (const TScriptStatement& s : statements) {
        q.SQL.Assign(s.Lines);
        q.Prepare();
        if (breakDialog)
            zelvar::oci::runWithBreakDialog(db, [&q] { q.ExecSQL(); });
        else
            q.ExecSQL();
        QString line;
        double status = 0;
        output.GetLine(line, status);
        db->Commit();
    }
    return timer.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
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
    zelvar::platform::setMessageHandler([](const zelvar::platform::MessageRequest&) { return 6; });
    zelvar::sqleditor::setDoneDialogHandler([](QWidget*, int, bool) { return true; });

    TdmMain dm;
    if (!ConnectDatabase()) {
        std::fprintf(stderr, "no connection to the embedded server\n");
        return 1;
    }
    for (const char* t : {"BENCH_PACK", "BENCH_EDITOR"}) {
        try {
            dm.DB->ExecSQL(QStringLiteral("DROP TABLE %1").arg(QLatin1String(t)));
        } catch (const EDatabaseError&) {
        }
        dm.DB->ExecSQL(QStringLiteral("CREATE TABLE %1 (ID NUMBER, NAME VARCHAR2(40), AMOUNT NUMBER)")
                           .arg(QLatin1String(t)));
    }

    const double straight = serverCallsSeconds(dm.DB, QStringLiteral("BENCH_PACK"), false);
    const double straightBreak = serverCallsSeconds(dm.DB, QStringLiteral("BENCH_PACK"), true);
    QElapsedTimer probe;
    probe.start();
    for (int i = 0; i < kStatements; ++i)
        zelvar::oci::runWithBreakDialog(dm.DB, [] {});
    const double breakDialog = probe.nsecsElapsed() / 1e9;

    auto* editor = new TfrmSQLEditor();
    editor->show();
    editor->SQLText->setText(script(QStringLiteral("BENCH_EDITOR")));
    QElapsedTimer timer;
    const qint64 serverBefore = zelvar::sqleditor::serverCallNanoseconds();
    timer.start();
    editor->QueryGoExecute();
    const double total = timer.nsecsElapsed() / 1e9;
    const double server = (zelvar::sqleditor::serverCallNanoseconds() - serverBefore) / 1e9;
    const int errors = editor->ErrorCount;
    editor->SQLText->setModified(false);
    delete editor;

    const double outside = total > 0 ? std::max(0.0, total - server) / total : 0;
    std::printf("statements: %d, errors: %d, history entries: %lld\n", kStatements, errors,
                static_cast<long long>(SqlHistoryList.size()));
    std::printf("editor run: %.3f s, of it in server calls: %.3f s\n", total, server);
    std::printf("the same server calls straight on the pack: %.3f s, with the break dialog around the "
                "execution: %.3f s; the break dialog alone, once per statement: %.3f s\n",
                straight, straightBreak, breakDialog);
    std::printf("share outside the server calls: %.2f (target at most 0.30)\n", outside);
    return errors == 0 ? 0 : 1;
}
