#pragma once
// Start-up paths, the command-line logon and the settings store: the program
// folder and the settings file, the data sub-folders and the paths of the data
// files, the shared ConfigIni slot, numbered lists, and the [Starting] and
// [Default] sections with their program-wide Opt values.
#include "core/FileUtils.h"
#include "platform/IniFile.h"

#include <QString>
#include <QStringList>
#include <memory>

// --- Start-up paths and logon ----------------------------------------------

// Folder of the running program (no trailing "/"). The path is kept as the
// system gives it: file names are case-sensitive here.
extern QString ProgramFolder;
// ProgramFolder + "/": home of TELO.CFG, the other TELO.* files and the data folders.
extern QString BaseFolder;
// BaseFolder + "TELO.CFG".
extern QString ConfigFileName;
// The user's documents folder + "/Zelvar".
extern QString DocumentsFolder;
// BaseFolder + "TELO32.CHM".
extern QString HelpFileName;

// Parts of the logon given on the command line.
extern QString CmdLineUser;
extern QString CmdLinePassword;
extern QString CmdLineServer;
extern QString CmdLineConnectMode;
extern bool CmdLineReadOnly;

// The logon state.
extern QString CurrentUser;
extern QString CurrentPassword;
extern QString CurrentServer;
extern QString CurrentConnectMode;
extern bool ReadOnlyLogon;
// 0 none (the logon dialog), 1 command line, 2 stored auto-logon.
extern int StartupLogonSource;

// Fills the program folder, base folder, settings path and the command-line
// logon from the running program.
void InitStartupPaths();

// Parts of a logon text "user/password@server[mode],flag".
QString ParseLogonUser(const QString& logon);
QString ParseLogonPassword(const QString& logon);
QString ParseLogonServer(const QString& logon);
QString ParseLogonMode(const QString& logon);
bool ParseLogonReadOnly(const QString& logon);

// The empty text for "<LOCAL>" (any case), else the server unchanged.
QString ServerNameOf(const QString& server);

// Decides the start-up logon: the command line, the stored auto-logon or none.
void ChooseStartupLogon();

// Creates the eleven data folders under BaseFolder; true when all exist.
bool CreateDataFolders();
bool CreateDataFolder(const QString& name);
// The data folders, in the order of their creation.
extern const QStringList DataFolderNames;

// Paths of the data files.
QString BookmarkFilePath(const QString& name);
QString FilterFilePath(const QString& name);
QString ColumnFilePath(const QString& name);
QString WindowFilePath(const QString& name);
QString SqlFolderPath(const QString& name);
QString ExtractFileNameOrEmpty(const QString& path);
QString ExtractFileDirOrBase(const QString& path);

namespace zelvar::core {
// InitStartupPaths for a given program path and arguments (arguments[0] is the program).
void initStartupPaths(const QString& programPath, const QStringList& arguments);
} // namespace zelvar::core

// --- Settings store -----------------------------------------------------------

// The one shared INI slot: open, read or write, free on every path.
extern std::unique_ptr<TCustomIniFile> ConfigIni;
// A new INI object on ConfigFileName; the caller owns it.
std::unique_ptr<TCustomIniFile> OpenConfigIni();

// Numbered lists in the prefix form (prefix0, prefix1, ...). ConfigIni must be open.
void ReadNumberedItems(const QString& section, const QString& prefix, const QStringList& keyNames,
                       QStringList& items);
void WriteNumberedItems(const QString& section, const QString& prefix, const QStringList& items);

void LoadStartupSettings();
void SaveStartupSettings();
// Stores the auto-logon password sealed when it was read in the older shifted
// form; nothing otherwise.
void ResealStartupPassword();
void LoadDefaultSettings();
void SaveDefaultSettings();
void LoadViewOptions();
void SaveViewOptions();

// [Starting]
extern bool OptSingleInstance;
extern bool OptSaveDatabaseForm;
extern bool OptShowSplashlogo;
extern bool OptExeStartup;
extern bool OptClipboardViewer;
extern bool OptAutoLock;
extern int OptShutdownTime;
extern bool OptLoadDatabase;
extern QString OptLoadUserName;
extern QString OptLoadPassword;
extern QString OptLoadServerName;
extern QString OptLoadAuthentMode;
extern bool OptLoadReadOnly;

// [Default]
extern bool OptExclusionBackground;
extern bool OptExclusionInactive;
extern int OptFilterType1;
extern int OptFilterType2;
extern int OptOVIcon;
extern QString OptMacroFolder;
extern bool OptIgnoreDropErrors;
extern QString OptSqlVariable;
extern int OptHistoryMax;
extern bool OptSelSqlExecute;
extern int OptBuffSize;
extern int OptLogOffType;
extern bool OptShowInvalid;
extern bool OptAlwaysNewest;
extern bool OptMultiSession;
extern bool OptMakeBackup;
extern bool OptUseRecyclebin;
extern bool OptCheckRecyclebin;
extern bool OptTreeShow;
extern QString OptOracleHome;
extern bool OptInstantClient;
extern QString OptExplainTable;
extern QString OptStatementId;
extern QString OptFormatDate;
extern QString OptFormatTime;
extern int OptNlsDateFormat;
extern int OptTimeStampFormat;
extern bool OptShowGridLines;
extern bool OptRowSelect;
extern int OptDBTreeWidth;
extern int OptTeloWindowWidth;
extern int OptColumnWidth1;
extern int OptColumnWidth2;
extern int OptColumnWidth3;
extern int OptColumnWidth4;
extern int OptHistoryType;
extern int OptTeloPage;
extern bool OptSmallLetter;
extern bool OptResultShow;
extern bool OptUsesNamingRule;
// [Default], the view options
extern bool OptDetails;
extern int OptSizeUnit;
extern int OptLogSwitchDays;
