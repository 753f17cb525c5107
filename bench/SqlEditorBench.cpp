// Running a 10,000-statement INSERT script in an SQL editor window on the embedded
// server inside the main window as Telo32 builds it (its windows and services
// registered as the program registers them, the start-up logon from the command line,
// the object browser open, the editor opened from the tool menu and the script file
// opened in it), driven as the user drives it (its run button clicked), against the
// same statements sent by a plain loop over the pack and against the sqlite3 shell
// running the same INSERTs from a script file on a database with the server's settings
// (WAL journal, synchronous=NORMAL), each statement committed on its own as the editor
// does.
//
// Server time is the time spent inside the OCI calls that reach the server library
// (statement execute, fetch, commit, rollback), measured by wrapping those entries of
// the loaded function table; everything else (splitting, the pack's preparing and
// binding, messages, status, history, the main window's services, waiting for the
// worker) is outside time.
// The three sides take turns, warm, best of five, on tables emptied before each run;
// each timed side runs the script ZELVAR_BENCH_REPEAT times (default 4, one in smoke
// mode) so that a judged figure rests on at least a second of work.
// Also timed, in turns: pasting the script into an empty editor against setting the
// same text (each ten times a round).
// Targets: editor run / sqlite3 shell at most 1.5; editor run / plain loop at most 1.4;
// share outside the server calls in the editor run at most 0.30; paste / set text at
// most 2.
#include "components/EditorEx.h"
#include "core/DataModule.h"
#include "core/RecordLists.h"
#include "core/ScriptSplitter.h"
#include "core/Settings.h"
#include "core/SettingsOutput.h"
#include "oci/OCIDataSet.h"
#include "oci/OCILoader.h"
#include "platform/Heap.h"
#include "platform/MessageBox.h"
#include "shell/Main.h"
#include "shell/MainConnection.h"
#include "shell/MainHooks.h"
#include "shell/Startup.h"
#include "shell/Telo32Setup.h"
#include "shell/WindowOpeners.h"
#include "sqleditor/SQLEditor.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QToolButton>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>

#include "BenchSqlite.h"
#include "BenchTiming.h"

using namespace zelvar::oci;

namespace {

int kStatements = 10000;
int kRuns = 5;
int kRepeat = 4; // script runs within one timed part
int kPasteRepeat = 10; // pastes (or set texts) within one timed part

std::atomic<qint64> serverNanos{0};
OciFunctions original;

// Calls and time per wrapped entry: execute, fetch, commit, rollback.
enum Entry { eExecute, eFetch, eCommit, eRollback, eEntries };
std::atomic<qint64> entryCalls[eEntries];
std::atomic<qint64> entryNanos[eEntries];

struct Timed {
    Entry entry;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    explicit Timed(Entry e) : entry(e) {}
    ~Timed()
    {
        const qint64 ns =
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start)
                .count();
        serverNanos += ns;
        entryNanos[entry] += ns;
        ++entryCalls[entry];
    }
};

struct EntryFigures {
    qint64 calls[eEntries] = {};
    qint64 nanos[eEntries] = {};
    static EntryFigures now()
    {
        EntryFigures f;
        for (int i = 0; i < eEntries; ++i) {
            f.calls[i] = entryCalls[i];
            f.nanos[i] = entryNanos[i];
        }
        return f;
    }
    EntryFigures since(const EntryFigures& before) const
    {
        EntryFigures f;
        for (int i = 0; i < eEntries; ++i) {
            f.calls[i] = calls[i] - before.calls[i];
            f.nanos[i] = nanos[i] - before.nanos[i];
        }
        return f;
    }
    void print(const char* side) const
    {
        static const char* const names[] = {"execute", "fetch", "commit", "rollback"};
        std::printf("  %s:", side);
        for (int i = 0; i < eEntries; ++i)
            std::printf(" %s %lld calls %.3f s;", names[i], static_cast<long long>(calls[i]), nanos[i] / 1e9);
        std::printf("\n");
    }
};

sword timedExecute(OCISvcCtx* svc, OCIStmt* stmt, OCIError* err, ub4 iters, ub4 rowoff, const OCISnapshot* in,
                   OCISnapshot* out, ub4 mode)
{
    Timed t(eExecute);
    return original.StmtExecute(svc, stmt, err, iters, rowoff, in, out, mode);
}

sword timedFetch(OCIStmt* stmt, OCIError* err, ub4 nrows, ub2 orientation, ub4 mode)
{
    Timed t(eFetch);
    return original.StmtFetch(stmt, err, nrows, orientation, mode);
}

sword timedCommit(OCISvcCtx* svc, OCIError* err, ub4 flags)
{
    Timed t(eCommit);
    return original.TransCommit(svc, err, flags);
}

sword timedRollback(OCISvcCtx* svc, OCIError* err, ub4 flags)
{
    Timed t(eRollback);
    return original.TransRollback(svc, err, flags);
}

// Every call the pack makes goes through the session's function table: its server
// entries are wrapped once the client library is loaded.
void timeServerCalls(TOCIDatabase* db)
{
    auto& table = const_cast<OciFunctions&>(db->Api());
    original = table;
    table.StmtExecute = timedExecute;
    table.StmtFetch = timedFetch;
    table.TransCommit = timedCommit;
    table.TransRollback = timedRollback;
}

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

struct Run {
    double total = 0;
    double server = 0;
    EntryFigures entries;
};

void empty(TOCIDatabase* db, const char* table)
{
    db->ExecSQL(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
    db->Commit();
}

// The statements sent one by one on a query of the pack, each followed by a commit.
Run plainLoop(TOCIDatabase* db, const TScriptStatementList& statements)
{
    TOCIQuery q;
    q.SetDatabaseName(db->DatabaseName());
    q.SetMacroCheck(false);
    const qint64 server = serverNanos;
    const EntryFigures before = EntryFigures::now();
    QElapsedTimer timer;
    timer.start();
    for (int r = 0; r < kRepeat; ++r)
        for (const TScriptStatement& s : statements) {
            q.SQL.Assign(s.Lines);
            q.ExecSQL();
            db->Commit();
        }
    return {timer.nsecsElapsed() / 1e9, (serverNanos - server) / 1e9, EntryFigures::now().since(before)};
}

// The run button clicked, as the user starts a run.
Run editorRun(TfrmSQLEditor* editor, int& errors)
{
    const qint64 server = serverNanos;
    const EntryFigures before = EntryFigures::now();
    QElapsedTimer timer;
    timer.start();
    for (int r = 0; r < kRepeat; ++r) {
        editor->btnGO->click();
        errors += editor->ErrorCount;
    }
    return {timer.nsecsElapsed() / 1e9, (serverNanos - server) / 1e9, EntryFigures::now().since(before)};
}

// The sqlite3 shell on a file of its own with the server's journal settings: one table of
// the same columns, the same 10,000 INSERT lines read from a script file, each statement
// in a transaction of its own (the shell's autocommit), as the editor commits each.
struct Shell {
    std::string db;
    std::string script;
    std::string emptying;
};

Shell makeShell(const QTemporaryDir& folder)
{
    Shell shell{folder.filePath(QStringLiteral("shell.db")).toStdString(),
                folder.filePath(QStringLiteral("insert.sql")).toStdString(),
                folder.filePath(QStringLiteral("empty.sql")).toStdString()};
    {
        std::ofstream setup(shell.emptying);
        setup << "PRAGMA journal_mode=WAL;\nCREATE TABLE BENCH_SHELL (ID NUMBER, NAME VARCHAR(40), AMOUNT "
                 "NUMBER);\n";
    }
    zelvar::bench::runSqliteTool({shell.db, ".read " + shell.emptying}, "/dev/null");
    std::ofstream(shell.emptying) << "DELETE FROM BENCH_SHELL;\n";
    std::ofstream(shell.script) << "PRAGMA synchronous=NORMAL;\n"
                                << script(QStringLiteral("BENCH_SHELL")).toStdString() << "\n";
    return shell;
}

double shellRun(const Shell& shell)
{
    zelvar::bench::runSqliteTool({shell.db, ".read " + shell.emptying}, "/dev/null");
    QElapsedTimer timer;
    timer.start();
    for (int r = 0; r < kRepeat; ++r)
        if (!zelvar::bench::runSqliteTool({shell.db, ".read " + shell.script}, "/dev/null")) {
            std::fprintf(stderr, "the sqlite3 shell failed\n");
            std::exit(1);
        }
    return timer.nsecsElapsed() / 1e9;
}

// Pasting the script into the emptied editor (its text on the clipboard), against setting the
// same text: each call with the event round that follows it (the editor's change handlers).
double pasteOnce(TfrmSQLEditor* editor, bool paste, const QString& text)
{
    double seconds = 0;
    for (int r = 0; r < kPasteRepeat; ++r) {
        editor->SQLText->clear();
        QCoreApplication::processEvents();
        QElapsedTimer timer;
        timer.start();
        if (paste)
            editor->SQLText->paste();
        else
            editor->SQLText->setText(text);
        QCoreApplication::processEvents();
        seconds += timer.nsecsElapsed() / 1e9;
    }
    if (editor->SQLText->lines() < kStatements) {
        std::fprintf(stderr, "%s left %d lines\n", paste ? "paste" : "set text", editor->SQLText->lines());
        std::exit(1);
    }
    return seconds;
}

Run best(const QList<Run>& runs)
{
    return *std::min_element(runs.begin(), runs.end(),
                             [](const Run& a, const Run& b) { return a.total < b.total; });
}

// The editor window that the tool menu's SQL editor command opened.
TfrmSQLEditor* openedEditor()
{
    for (QMdiSubWindow* w : frmMain->ClientArea->subWindowList())
        if (auto* editor = zelvar::shell::windowAs<TfrmSQLEditor>(w)) return editor;
    return nullptr;
}

// Runs the event loop until ready() holds, as the program would between the user's steps.
void waitUntil(const char* what, const std::function<bool()>& ready)
{
    QElapsedTimer timer;
    timer.start();
    while (!ready()) {
        if (timer.elapsed() > 60000) {
            std::fprintf(stderr, "%s did not happen\n", what);
            std::exit(1);
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

} // namespace

int main(int argc, char** argv)
{
    zelvar::bench::initSmoke(argc, argv);
    kStatements = zelvar::bench::scaled(10000, 1000);
    kRuns = zelvar::bench::scaled(5, 1);
    kRepeat = qEnvironmentVariableIsSet("ZELVAR_BENCH_REPEAT") ? qEnvironmentVariableIntValue("ZELVAR_BENCH_REPEAT")
                                                               : zelvar::bench::scaled(4, 1);
    kPasteRepeat = qEnvironmentVariableIsSet("ZELVAR_BENCH_PASTE_REPEAT") ? qEnvironmentVariableIntValue("ZELVAR_BENCH_PASTE_REPEAT") : zelvar::bench::scaled(10, 1);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    zelvar::platform::configureHeap(); // as Telo32 does
    // Both sides' server calls on one core: the editor makes them on its session's worker
    // thread (created later, it inherits the core), the plain loop on the GUI thread.
    zelvar::bench::pinToFirstCore();
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Zelvar"));
    QTemporaryDir data;
    QTemporaryDir programFolder;
    qputenv("ZELVAR_SERVER_DATA", QFile::encodeName(data.path()));
    qunsetenv("ORACLE_HOME");
    zelvar::oci::setProgramFolder(QStringLiteral(ZELVAR_BIN_DIR));
    // The program folder of a fresh installation: the side files the program reads from it.
    for (const char* side : {"TELO.KWF", "TELO.CPY", "TELO.FUC", "TELO.BLD"})
        QFile::copy(QStringLiteral(ZELVAR_BIN_DIR "/") + QLatin1String(side),
                    programFolder.filePath(QLatin1String(side)));
    // Every question is answered Yes; an error is shown on the error output.
    zelvar::platform::setMessageHandler([](const zelvar::platform::MessageRequest& r) {
        if (r.text.contains(QStringLiteral("ORA-")) || r.text.contains(QStringLiteral("失敗")))
            std::fprintf(stderr, "message: %s\n", qUtf8Printable(r.text));
        return 6;
    });
    zelvar::sqleditor::setDoneDialogHandler([](QWidget*, int, bool) { return true; });

    // Telo32 as a user starts it: its parts registered, the logon on the command line,
    // the main window shown and activated (the start-up logon then opens the object browser).
    zelvar::shell::registerTelo32Services();
    const QString program = programFolder.filePath(QStringLiteral("Telo32"));
    zelvar::shell::initializeMainUnit(program, {program, QStringLiteral("ZELVAR/zelvar@[Normal],0")});
    auto process = std::make_unique<zelvar::shell::MainProcess>();
    TfrmMain& form = process->mainForm();
    form.show();
    form.activateWindow();
    waitUntil("the start-up logon", [] { return dmMain && dmMain->DB->Connected(); });
    waitUntil("the object browser", [] {
        const auto& browser = zelvar::shell::mainWindowHooks().objectBrowser;
        return browser && browser() && browser()->isVisible();
    });
    TOCIDatabase* db = dmMain->DB;
    timeServerCalls(db);
    for (const char* t : {"BENCH_PACK", "BENCH_EDITOR"}) {
        try {
            db->ExecSQL(QStringLiteral("DROP TABLE %1").arg(QLatin1String(t)));
        } catch (const EDatabaseError&) {
        }
        db->ExecSQL(QStringLiteral("CREATE TABLE %1 (ID NUMBER, NAME VARCHAR2(40), AMOUNT NUMBER)")
                        .arg(QLatin1String(t)));
    }
    TScriptStatementList statements;
    SplitScript(script(QStringLiteral("BENCH_PACK")).split(QLatin1Char('\n')), statements);

    const QString editorScript = script(QStringLiteral("BENCH_EDITOR"));
    QTemporaryDir shellFolder;
    const Shell shell = makeShell(shellFolder);
    const QString scriptFile = shellFolder.filePath(QStringLiteral("editor.sql"));
    {
        QFile f(scriptFile);
        if (!f.open(QIODevice::WriteOnly) || f.write(editorScript.toUtf8()) < 0) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(scriptFile));
            return 1;
        }
    }

    // Tool menu > SQL editor.
    QCoreApplication::processEvents();
    form.UpdateMenuStates(); // as the menu does when it opens
    form.SQLEditorProc->trigger();
    QCoreApplication::processEvents();
    TfrmSQLEditor* editor = openedEditor();
    if (!editor) {
        std::fprintf(stderr, "the tool menu opened no SQL editor (command %s, %lld windows)\n",
                     form.SQLEditorProc->isEnabled() ? "enabled" : "disabled",
                     static_cast<long long>(frmMain->ClientArea->subWindowList().size()));
        for (QMdiSubWindow* w : frmMain->ClientArea->subWindowList())
            std::fprintf(stderr, "  %s %s\n", w->metaObject()->className(),
                         w->widget() ? w->widget()->metaObject()->className() : "-");
        return 1;
    }

    // Paste against set text, in turns: one untimed pair, then the best of five (one in smoke mode).
    QGuiApplication::clipboard()->setText(editorScript);
    double pasted = 1e30, set = 1e30;
    for (int i = zelvar::bench::smoke ? 1 : 0; i <= kRuns; ++i) {
        const double p = pasteOnce(editor, true, editorScript);
        const double t = pasteOnce(editor, false, editorScript);
        if (i == 0) continue;
        pasted = std::min(pasted, p);
        set = std::min(set, t);
    }
    // ZELVAR_BENCH_PASTE_ONLY: the paste figure alone (for profiling it).
    if (qEnvironmentVariableIntValue("ZELVAR_BENCH_PASTE_ONLY") > 0) {
        std::printf("paste %.3f s, set text %.3f s: %.2fx (target at most 2x: %s)\n", pasted, set, pasted / set,
                    zelvar::bench::verdict(pasted / set <= 2));
        return pasted / set <= 2 ? 0 : 1;
    }

    // Open: the script file read into the editor.
    editor->SQLText->clear();
    editor->SQLText->setModified(false);
    editor->OpenSqlFile(scriptFile);
    if (editor->SQLText->lines() < kStatements) {
        std::fprintf(stderr, "the opened script has %d lines\n", editor->SQLText->lines());
        return 1;
    }
    // The editor wraps a newly set text in its idle time, a chunk per event round: that
    // belongs to loading the text, not to running it, and is let finish before the runs.
    QElapsedTimer settle;
    settle.start();
    // Under a profiler (ten times slower and more) the settling is given longer:
    // ZELVAR_BENCH_SETTLE_MS.
    const qint64 settleMs = qEnvironmentVariableIsSet("ZELVAR_BENCH_SETTLE_MS")
                                ? qEnvironmentVariableIntValue("ZELVAR_BENCH_SETTLE_MS")
                                : zelvar::bench::scaled(3000, 300);
    while (settle.elapsed() < settleMs)
        QCoreApplication::processEvents();

    // A warm-up run of each side, then the measured ones, alternating.
    int errors = 0;
    if (!zelvar::bench::smoke) {
        empty(db, "BENCH_PACK");
        plainLoop(db, statements);
        empty(db, "BENCH_EDITOR");
        editorRun(editor, errors);
        shellRun(shell);
    }
    QList<Run> plainRuns, editorRuns;
    QList<double> shellRuns;
    for (int i = 0; i < kRuns; ++i) {
        empty(db, "BENCH_PACK");
        plainRuns << plainLoop(db, statements);
        empty(db, "BENCH_EDITOR");
        editorRuns << editorRun(editor, errors);
        shellRuns << shellRun(shell);
    }
    const qsizetype history = SqlHistoryList.size();
    editor->SQLText->setModified(false);
    if (db->InTransaction()) db->Commit();
    db->Close();
    process.reset();

    const Run plain = best(plainRuns);
    const Run ed = best(editorRuns);
    const double shellBest = *std::min_element(shellRuns.begin(), shellRuns.end());
    const double ratio = ed.total / plain.total;
    const double shellRatio = ed.total / shellBest;
    const double pasteRatio = pasted / set;
    const double outside = std::max(0.0, ed.total - ed.server) / ed.total;
    std::printf("statements: %d, script runs per timed part: %d, errors: %d, history entries: %lld, runs per "
                "side: %d (best taken); the editor inside the main window, the object browser open\n",
                kStatements, kRepeat, errors, static_cast<long long>(history), kRuns);
    for (int i = 0; i < kRuns; ++i)
        std::printf("run %d: plain loop %.3f s (server %.3f s), editor %.3f s (server %.3f s), sqlite3 shell "
                    "%.3f s\n",
                    i + 1, plainRuns[i].total, plainRuns[i].server, editorRuns[i].total, editorRuns[i].server,
                    shellRuns[i]);
    std::printf("plain loop over the pack: %.3f s, of it in server calls: %.3f s\n", plain.total,
                plain.server);
    std::printf("editor run: %.3f s, of it in server calls: %.3f s\n", ed.total, ed.server);
    std::printf("server calls of the best runs:\n");
    plain.entries.print("plain loop");
    ed.entries.print("editor");
    std::printf("sqlite3 shell: %.3f s\n", shellBest);
    using zelvar::bench::verdict;
    std::printf("editor / sqlite3 shell: %.2fx (target at most 1.5x: %s)\n", shellRatio,
                verdict(shellRatio <= 1.5));
    std::printf("editor / plain loop: %.2fx (target at most 1.4x: %s)\n", ratio, verdict(ratio <= 1.4));
    std::printf("share of the editor run outside the server calls: %.2f (target at most 0.30: %s)\n", outside,
                verdict(outside <= 0.30));
    std::printf("paste %.3f s, set text %.3f s: %.2fx (target at most 2x: %s)\n", pasted, set, pasteRatio,
                verdict(pasteRatio <= 2));
    return errors == 0 ? 0 : 1;
}
