// The windows, dialogs and services that Telo32 registers before its main window is
// made: one list, shared by the program's entry and the benchmark that drives the SQL
// editor inside the main window as the program builds it.
#include "Telo32Setup.h"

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


namespace zelvar::shell {

// main calls this between making the application object and runTelo32. Registering a window does
// not have to open it: registerToolDialogs, for one, files functions under class names, and a
// dialog is built only when its function is called. A window that is to be opened by its class
// name therefore needs its registration here before the first request for it.
void registerTelo32Services()
{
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
    // The browser code reaches the completion loader through these two function pointers, one to
    // start it and one to ask whether it is running. They belong together: a caller that can start
    // the loader also needs the answer of the second, so replace both or neither.
    zelvar::browser::browserHooks().startDictionaryLoader = &StartCompletionLoader;
    zelvar::browser::browserHooks().dictionaryLoaderRunning = &CompletionLoaderRunning;
    zelvar::shell::installIdleLock();
    zelvar::shell::installClipboardViewer();
    // The accessor returns a reference, and the assignment through it sets the hook. From then on
    // an image number of a bookmark is looked up among the object browser's icons, so both places
    // share one numbering. The lambda captures nothing and stays valid for the life of the
    // program.
    zelvar::shell::bookmarkImages() = [](int image) { return zelvar::browser::objectIcon(image); };
    zelvar::shell::installWebLinks();
    zelvar::shell::installUpdateCheck();
    zelvar::shell::registerAboutDialog();
    zelvar::shell::registerReferenceWindow();
    zelvar::shell::registerSqlPlusWindow();
    // Files TfrmAppRun and TfrmSetupTools under their class names; the other dialogs of that
    // source file are not registered and are constructed directly.
    zelvar::shell::registerToolDialogs();
    zelvar::shell::installExternalTools();
    zelvar::shell::registerScriptRunnerWindow();
    zelvar::shell::registerSetupDialog();
    zelvar::dba::registerDatabaseInfoWindows();
    // The SQL guide's print command previews its topic like any other script.
    zelvar::sqleditor::setScriptPrintHook([](QWidget* owner, const QString& title, const QStringList& lines) {
        // The text has to be prepared before the preview, since PreviewScript receives nothing but
        // the owner window. The lines are joined by single line feeds with none after the last
        // one: the lines a and b become "a", a line feed and "b", and an empty list becomes an
        // empty text.
        zelvar::shell::PrepareScriptPrint(title, lines.join(QStringLiteral("\n")), true);
        zelvar::shell::PreviewScript(owner);
    });
    // The hook takes no arguments and so has no window to hand on: the dialog is opened with a
    // null owner. Its result goes back to the browser code unchanged, which makes the lambda's
    // return type follow that of ShowTreeSetupDialog.
    zelvar::browser::browserHooks().showTreeSetup = [] {
        return zelvar::shell::ShowTreeSetupDialog(nullptr);
    };
}

} // namespace zelvar::shell
