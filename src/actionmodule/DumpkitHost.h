#pragma once
// The module's side of the host interface: the table of host functions handed over
// through RegisterCallback and the state that the wizards share (the logon copy, the
// settings path, the Escape request, the open wizards).
//
// Every host call goes through a wrapper here. A wrapper whose slot is empty does
// nothing and reports the operation as failed; every text the host returns is copied
// at once.
#include "platform/ModuleInterface.h"

#include <QString>
#include <atomic>

class QWidget;

namespace zelvar::dumpkit {

// The action id of the module.
inline constexpr int32_t DumpkitActionId = 2;

// Whether the module keeps a slot for the id: 1-6, 22-30, 35-40, 61-72, 91-96, 197-200.
bool keepsCallbackSlot(int32_t id);
// Stores the function in the id's slot when the module keeps one; other ids are ignored.
void registerCallback(int32_t id, THostCallback callback);
// The function in the id's slot (nullptr when empty or not kept).
THostCallback callbackSlot(int32_t id);
// Empties every slot (tests, and the unload).
void clearCallbackSlots();

// The logon copy, read from the host whenever a wizard is created.
struct LogonCopy {
    QString user, password, server, mode;
};
LogonCopy& logon();
// Reads the logon afresh through id 23 (left empty when the slot is empty).
void readLogon();

// The text of the last failed catalogue query.
QString& hostErrorText();
// Set by the Escape key in any wizard; read and cleared by the foreground run.
std::atomic<bool>& escapeRequested();

// The settings paths (TELO.CFG) of the classic export and import wizards, taken from
// id 4 when they are created.
QString& exportSettingsPath();
QString& importSettingsPath();

// The settings paths of the data-pump export and import wizards.
QString& exportDpSettingsPath();
QString& importDpSettingsPath();

// Empties the module-wide state (the logon copy and the settings paths).
void resetModuleState();

// --- host operations -------------------------------------------------------------
QString hostAppDir();                                // id 2
QString hostConfigFile();                            // id 4
intptr_t hostAppHandle();                            // id 25 (0 when empty)
void hostShowMessage(const QString& text, int kind); // id 29
// Id 30: true only for Yes; false for No and when the slot is empty.
bool hostConfirm(const QString& text);
void hostWriteEventLog(int kind, const QString& tag, const QString& text); // id 36
void hostPrintPreview(const QString& title, const QString& text);          // id 37, flag 0
void hostShowHelp(int context);                                            // id 40, command 15
// Id 61: 0 on success; the database code (or -1, also for an empty slot) on failure,
// with the host's message in errorText.
int hostExecuteSql(const QString& sql, QString& errorText);
bool hostIsEof();                 // id 63 (true when the slot is empty)
int hostNext();                   // id 65 (-1 when the slot is empty)
QString hostFieldText(int index); // id 68
QString hostOracleHome();         // id 92
// Id 198: false when the slot is empty (nothing was asked of the host).
bool hostRunExport(const QString& commandLine, const QString& parameterFile, const QString& logFile,
                   bool keepParameterFile, bool keepLogFile);
// The same through id 197 for the classic import tool.
bool hostRunImport(const QString& commandLine, const QString& parameterFile, const QString& logFile,
                   bool keepParameterFile, bool keepLogFile);
// Ids 199 and 200: false when the slot is empty.
bool hostRunExportDp(const QString& commandLine, const QString& parameterFile, bool keepParameterFile);
bool hostRunImportDp(const QString& commandLine, const QString& parameterFile, bool keepParameterFile);

} // namespace zelvar::dumpkit
