#pragma once
// The main window's background work: the export and import runs that modules ask for
// (one slot for exports, one for imports; the classic and data-pump tools share them)
// and the dictionary loader started after each connect.
#include <QString>

class TQueryThread;

void StartBackgroundImport(int actionId, const QString& commandLine, const QString& parameterFile,
                           const QString& logFile, bool keepParameterFile, bool keepLogFile);
void StartBackgroundExport(int actionId, const QString& commandLine, const QString& parameterFile,
                           const QString& logFile, bool keepParameterFile, bool keepLogFile);
void StartBackgroundExportDp(int actionId, const QString& commandLine, const QString& parameterFile,
                             bool keepParameterFile);
void StartBackgroundImportDp(int actionId, const QString& commandLine, const QString& parameterFile,
                             bool keepParameterFile);
// True while an export runs, after telling the user to wait.
bool IsExportRunning();
// Whether an import or an export occupies its slot.
bool BackgroundImportRunning();
bool BackgroundExportRunning();

// Starts the dictionary loader for the logon user when a session is connected and no
// loader runs; the status bar reads "スレッド実行中です。" until it has ended.
void StartCompletionLoader();
// Installs the loader's lists, marks the dictionary ready and shows "レディ".
void CompletionLoaderDone(TQueryThread* loader);
bool CompletionLoaderRunning();

namespace zelvar::shell {
// Fills the module services of the background runs.
void installBackgroundRuns();
} // namespace zelvar::shell
