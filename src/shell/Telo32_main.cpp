// Entry point of Telo32, the main program.
#include "browser/ColumnCopy.h"
#include "browser/ColumnList.h"
#include "browser/CommentsEditor.h"
#include "browser/SQLGeneration.h"
#include "browser/ObjectList.h"
#include "dba/DatabaseInfo.h"
#include "dba/CreateDataFile.h"
#include "dba/ExtentsView.h"
#include "dba/TabSpaceInfo.h"
#include "objecteditors/ExportData.h"
#include "objecteditors/DefOutput.h"
#include "objecteditors/ScriptOutput.h"
#include "objecteditors/ShowSQL.h"
#include "objecteditors/SQLLoader.h"
#include "dba/SessionMonitor.h"
#include "browser/Recyclebin.h"
#include "dba/ObjectWatchWindow.h"
#include "dba/UserInfo.h"
#include "browser/TableView.h"
#include "browser/TableProperties.h"
#include "browser/ViewProperties.h"
#include "grid/Wextable.h"
#include "objecteditors/DatabaseLinkEditor.h"
#include "objecteditors/LibraryEditor.h"
#include "objecteditors/SequenceEditor.h"
#include "objecteditors/SynonymEditor.h"
#include "objecteditors/CreateProc.h"
#include "objecteditors/ExecProc.h"
#include "objecteditors/GrantObject.h"
#include "objecteditors/ObjectDialogs.h"
#include "platform/Application.h"
#include "shell/About.h"
#include "shell/BackgroundRuns.h"
#include "shell/BookmarkBar.h"
#include "shell/ClipboardHistory.h"
#include "shell/ExternalTools.h"
#include "shell/IdleLock.h"
#include "shell/Main.h"
#include "shell/MainServices.h"
#include "shell/PlugInHost.h"
#include "shell/Reference.h"
#include "shell/ScriptPrinting.h"
#include "shell/ScriptRunner.h"
#include "shell/Setup.h"
#include "shell/SqlPlus.h"
#include "shell/Startup.h"
#include "shell/ToolDialogs.h"
#include "shell/TreeSetup.h"
#include "shell/UpdateCheck.h"
#include "shell/WebLinks.h"
#include "sqleditor/SQLEditor.h"
#include "sqleditor/SidePaneGuide.h"
#include "texttools/CompareText.h"
#include "texttools/GrepWindow.h"
#include "browser/ColumnFind.h"
#include "browser/ObjectSearch.h"

#include "platform/Heap.h"
#include "platform/MessageBox.h"
#include "platform/ProcessEnd.h"
#include "platform/QtTranslations.h"

#include <QApplication>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using namespace zelvar::platform;

// Without a screen nobody can answer a message box: the text goes to the error
// output and the box takes its Esc answer.
void answerMessagesOnStderr()
{
    setMessageHandler([](const MessageRequest& r) {
        std::fprintf(stderr, "%s: %s\n", qUtf8Printable(r.caption), qUtf8Printable(r.text));
        return r.escapeAnswer();
    });
}

int signalPipe[2] = {-1, -1};

void onTerminate(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

// A request to end the program (SIGTERM, SIGINT, SIGHUP) closes the main window as
// its close command does, so that the settings are saved.
void closeMainWindowOnTermination(QApplication& app)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0) return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [] {
        char byte;
        [[maybe_unused]] const auto read = ::read(signalPipe[0], &byte, 1);
        if (frmMain)
            frmMain->close();
        else
            QCoreApplication::quit();
    });
    struct sigaction action = {};
    action.sa_handler = onTerminate;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        sigaction(sig, &action, nullptr);
}

} // namespace

int main(int argc, char** argv)
{
    zelvar::platform::ProcessEnd processEnd; // destroyed last, after the application object
    zelvar::platform::configureHeap();
    zelvar::platform::TApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Zelvar"));
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        answerMessagesOnStderr();
    closeMainWindowOnTermination(app);
    zelvar::platform::installQtTranslations(app);
    zelvar::browser::installObjectBrowser();
    zelvar::browser::registerColumnCopyDialog();
    zelvar::browser::registerColumnListWindow();
    zelvar::browser::registerSQLGenerationDialog();
    zelvar::browser::registerCommentsEditorWindow();
    zelvar::objecteditors::registerScriptDialog();
    zelvar::objecteditors::registerExportDataDialog();
    zelvar::objecteditors::registerScriptOutputDialog();
    zelvar::objecteditors::registerSQLLoaderWizard();
    zelvar::objecteditors::registerDefOutputDialog();
    zelvar::objecteditors::registerStoredProgramEditor();
    zelvar::objecteditors::registerExecWindow();
    zelvar::browser::registerTableViewWindow();
    zelvar::browser::registerTablePropertiesDialog();
    zelvar::browser::registerViewPropertiesDialog();
    zelvar::sqleditor::registerSqlEditorWindow();
    zelvar::objecteditors::registerSequenceEditor();
    zelvar::objecteditors::registerLibraryEditor();
    zelvar::objecteditors::registerDatabaseLinkEditor();
    zelvar::objecteditors::registerSynonymEditor();
    zelvar::objecteditors::registerGrantObjectDialog();
    zelvar::objecteditors::registerAnalyzeAndDropDialogs();
    zelvar::texttools::registerCompareTextWindow();
    zelvar::texttools::registerGrepWindow();
    zelvar::browser::registerColumnFindWindow();
    zelvar::browser::registerObjectSearchWindow();
    zelvar::dba::registerTabSpaceInfoWindow();
    zelvar::dba::registerStorageDialogs();
    zelvar::dba::registerSessionMonitorWindow();
    zelvar::dba::registerSpaceViews();
    zelvar::browser::registerRecyclebinWindow();
    zelvar::dba::registerObjectWatchWindow();
    zelvar::dba::registerUserInfoWindow();
    zelvar::shell::installModuleHosts();
    // The main program's grids count text lengths in Shift-JIS bytes.
    TWextable::SetCountsSjisBytes(true);
    zelvar::shell::installObjectScripts();
    zelvar::shell::installBackgroundRuns();
    zelvar::shell::installScriptPrinting();
    zelvar::browser::browserHooks().startDictionaryLoader = &StartCompletionLoader;
    zelvar::browser::browserHooks().dictionaryLoaderRunning = &CompletionLoaderRunning;
    zelvar::shell::installIdleLock();
    zelvar::shell::installClipboardViewer();
    zelvar::shell::bookmarkImages() = [](int image) { return zelvar::browser::objectIcon(image); };
    zelvar::shell::installWebLinks();
    zelvar::shell::installUpdateCheck();
    zelvar::shell::registerAboutDialog();
    zelvar::shell::registerReferenceWindow();
    zelvar::shell::registerSqlPlusWindow();
    zelvar::shell::registerToolDialogs();
    zelvar::shell::installExternalTools();
    zelvar::shell::registerScriptRunnerWindow();
    zelvar::shell::registerSetupDialog();
    zelvar::dba::registerDatabaseInfoWindows();
    // The SQL guide's print command previews its topic like any other script.
    zelvar::sqleditor::setScriptPrintHook([](QWidget* owner, const QString& title, const QStringList& lines) {
        zelvar::shell::PrepareScriptPrint(title, lines.join(QStringLiteral("\n")), true);
        zelvar::shell::PreviewScript(owner);
    });
    zelvar::browser::browserHooks().showTreeSetup = [] {
        return zelvar::shell::ShowTreeSetupDialog(nullptr);
    };
    return processEnd.leave(
        zelvar::shell::runTelo32(QCoreApplication::applicationFilePath(), QCoreApplication::arguments()));
}
