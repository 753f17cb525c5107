/*
 * Runs export and import tools on threads of their own and reports how they ended; a further
 * thread gathers the completion lists. Modules reach the Start functions through the service
 * pointers, startRun fills a slot and starts the thread, and backgroundDone empties the slot when
 * the thread ends. A slot counts as busy while its thread pointer is set. The main window's
 * running and ready flags are kept in step, but the code also works without a main window.
 */
#include "BackgroundRuns.h"

#include "ActionHost.h"
#include "HostCallbacks.h"
#include "Main.h"

#include "components/ConsoleRunner.h"
#include "core/DataModule.h"
#include "core/EventLog.h"
#include "core/QueryThread.h"
#include "core/RecordLists.h"
#include "core/Settings.h"
#include "platform/ModuleInterface.h"

#include <QFile>
#include <QPointer>

namespace {

enum class RunKind { Export, Import };

// What backgroundDone needs to know about a run once it has ended. The thread pointer becomes null
// by itself if the thread object is destroyed, so a slot cannot stay busy on a dead object.
struct RunSlot {
    QPointer<TDosThread> thread;
    QString parameterFile;
    QString logFile; // empty for a data-pump run
    bool keepParameterFile = false;
    bool keepLogFile = false;
};

RunSlot exportSlot, importSlot;
QPointer<TQueryThread> loaderSlot;

RunSlot& slotOf(RunKind kind)
{
    return kind == RunKind::Export ? exportSlot : importSlot;
}

void setRunningFlag(RunKind kind, bool running)
{
    if (!frmMain) return;
    (kind == RunKind::Export ? frmMain->FExportRunning : frmMain->FImportRunning) = running;
}

void backgroundDone(RunKind kind, TDosThread* thread)
{
    RunSlot& slot = slotOf(kind);
    // Started() is tested first, so the result of a program that did not start is not consulted.
    const bool ok = thread->Started() && thread->Result().succeeded();
    // The files are removed before the slot is reset, because their paths are stored only there.
    // An empty path means there is nothing to remove.
    if (!slot.keepParameterFile && !slot.parameterFile.isEmpty()) QFile::remove(slot.parameterFile);
    // The log of a failed run is kept for the user to read.
    if (ok && !slot.keepLogFile && !slot.logFile.isEmpty()) QFile::remove(slot.logFile);
    // The slot and the flag are released before the message is shown, so the run no longer counts
    // as busy while the user reads it.
    slot = RunSlot();
    setRunningFlag(kind, false);

    const bool isExport = kind == RunKind::Export;
    const QString tag = isExport ? QStringLiteral("EXPORT") : QStringLiteral("INPORT");
    if (ok) {
        const QString text = isExport ? QStringLiteral("エクスポートが完了しました！")
                                      : QStringLiteral("インポートが完了しました！");
        ShowMsg(text, 0);
        WriteEventLog(0, tag, text);
        return;
    }
    QString text = isExport ? QStringLiteral("エクスポートが失敗しました！")
                            : QStringLiteral("インポートが失敗しました！");
    // A program that did not start has only the thread's error text; for one that ran, the reason
    // is derived from its result.
    if (!thread->Started())
        text += QStringLiteral("\r\n") + thread->ErrorMessage();
    else
        text += QStringLiteral("\r\n") + runFailureReason(thread->Result());
    ShowMsg(text, 1);
    WriteEventLog(2, tag, text);
}

void startRun(RunKind kind, const char* notification, int actionId, const QString& commandLine,
              const QString& parameterFile, const QString& logFile, bool keepParameterFile, bool keepLogFile)
{
    const int index = FindActionIndex(actionId);
    RunSlot& slot = slotOf(kind);
    // With an unknown module or a busy slot the request ends here, before the notification, the
    // slot, the flag or a file is touched.
    if (index < 0 || slot.thread) return;
    if (auto notify = reinterpret_cast<TModuleNotify>(ActionExport(index, notification))) notify();
    setRunningFlag(kind, true);
    slot.parameterFile = parameterFile;
    slot.keepParameterFile = keepParameterFile;
    slot.logFile = logFile;
    slot.keepLogFile = keepLogFile;
    // The module quotes the program in double and the parameter file in single quotes;
    // the words go to the program as they stand, without a shell.
    QStringList words = zelvar::components::splitToolCommandLine(commandLine);
    // takeFirst() needs a non-empty list. It also removes the program, so that words holds just
    // the arguments.
    const QString program = words.isEmpty() ? QString() : words.takeFirst();
    auto* thread = new TDosThread(program, words, IgnoreConsoleOutput, frmMain);
    slot.thread = thread;
    // The slot and the handler are set before Resume(), since a short run may end at once. The
    // downcast holds because this handler is attached to a TDosThread.
    thread->OnTerminate = [kind](TToolThreadBase* t) { backgroundDone(kind, static_cast<TDosThread*>(t)); };
    thread->Resume();
}

} // namespace

void StartBackgroundImport(int actionId, const QString& commandLine, const QString& parameterFile,
                           const QString& logFile, bool keepParameterFile, bool keepLogFile)
{
    startRun(RunKind::Import, "DisplayMessage_Import", actionId, commandLine, parameterFile, logFile,
             keepParameterFile, keepLogFile);
}

void StartBackgroundExport(int actionId, const QString& commandLine, const QString& parameterFile,
                           const QString& logFile, bool keepParameterFile, bool keepLogFile)
{
    startRun(RunKind::Export, "DisplayMessage_Export", actionId, commandLine, parameterFile, logFile,
             keepParameterFile, keepLogFile);
}

void StartBackgroundExportDp(int actionId, const QString& commandLine, const QString& parameterFile,
                             bool keepParameterFile)
{
    // A data-pump run passes an empty log path, which makes backgroundDone skip the log whatever
    // the outcome.
    startRun(RunKind::Export, "DisplayMessage_Exportdp", actionId, commandLine, parameterFile, QString(),
             keepParameterFile, false);
}

void StartBackgroundImportDp(int actionId, const QString& commandLine, const QString& parameterFile,
                             bool keepParameterFile)
{
    startRun(RunKind::Import, "DisplayMessage_Importdp", actionId, commandLine, parameterFile, QString(),
             keepParameterFile, false);
}

bool BackgroundImportRunning()
{
    return !importSlot.thread.isNull();
}

bool BackgroundExportRunning()
{
    return !exportSlot.thread.isNull();
}

bool IsExportRunning()
{
    // Asks the main window's flag, not the slot, so without a main window the answer is false and
    // no message appears.
    if (!frmMain || !frmMain->FExportRunning) return false;
    ShowMsg(QStringLiteral(
                "エクスポートを実行中です！\r\nエクスポートがすべて完了するまで、しばらくお待ち下さい。"),
            1);
    return true;
}

void StartCompletionLoader()
{
    if (!dmMain || !dmMain->DB->Connected()) return;
    if (frmMain) frmMain->ShowStatusText(QStringLiteral("スレッド実行中です。"));
    if (loaderSlot) return;
    // From here until CompletionLoaderDone the flag is false and both lists are cleared, so
    // entries of an earlier session are not offered meanwhile.
    if (frmMain) frmMain->FDictionaryReady = false;
    ClearComplementItems();
    ClearFunctionItems();
    // Logon names are kept as typed; the dictionary holds them in capitals.
    auto* loader = new TQueryThread(CurrentUser.toUpper());
    loaderSlot = loader;
    loader->OnTerminate = &CompletionLoaderDone;
    loader->Resume();
}

void CompletionLoaderDone(TQueryThread* loader)
{
    // The lists are installed before the ready flag is raised; the other order would announce
    // lists that are still empty.
    loader->InstallLists();
    // Cleared only when the slot still holds this loader, so the end of one loader cannot make
    // another look finished.
    if (loaderSlot == loader) loaderSlot = nullptr;
    if (frmMain) {
        frmMain->FDictionaryReady = true;
        frmMain->ShowStatusText(QStringLiteral("レディ"));
    }
}

bool CompletionLoaderRunning()
{
    return !loaderSlot.isNull();
}

namespace zelvar::shell {

void installBackgroundRuns()
{
    ModuleServices& services = moduleServices();
    services.startImport = &StartBackgroundImport;
    services.startExport = &StartBackgroundExport;
    services.startExportDp = &StartBackgroundExportDp;
    services.startImportDp = &StartBackgroundImportDp;
}

} // namespace zelvar::shell
