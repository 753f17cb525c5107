#pragma once
// The action-module host: every shared object in BIN of the program folder is
// loaded at start, asked for its action id and name, given the host callbacks and
// told that it was created. Menu commands reach a module by its action id; the
// main window passes activation, connection changes and its destruction on. Action
// modules stay loaded until the process ends.
#include <QString>
#include <memory>
#include <vector>

class QLibrary;

// One loaded action module.
struct TActionInfo {
    QLibrary* Module = nullptr; // stays loaded for the life of the process
    int ActionId = -1;
    QString LibraryPath;
    const char16_t* DisplayName = nullptr; // owned by the module
};

// The loaded modules that export QueryStatus, in load order; absent before the main
// window made it and after NotifyActionsDestroy.
extern std::unique_ptr<std::vector<TActionInfo>> ActionModuleList;

// The BIN folder: ProgramFolder + "/BIN/".
QString GetActionFolder();
void CreateActionList();
void LoadActions();
// The position of the first listed module with the id, -1 when none.
int FindActionIndex(int actionId);
void NotifyActionCreate(int index);
void NotifyActionsActivate();
void NotifyActionsDeactivate();
// OnConnectionChange of every listed module (the data module reaches it through
// NotifyActionsConnectionChange).
void ActionsConnectionChanged();
// OnDestroy of every listed module, then FreeActionList.
void NotifyActionsDestroy();
void ClearActionList();
void FreeActionList();

// Command dispatch: OnMenuClick of the module with the id (its result; 0 without the
// export, -1 without the module).
int ActionExecute(int actionId, int command);
void ActionExecuteObjectCreator(int actionId, int kind, const QString& mode, const QString& user,
                                const QString& name, const QString& server);
void ActionExecuteGrantPriv(int actionId, int kind, const QString& name);
// The module's export of that name (looked up now), or nullptr.
void* ActionExport(int index, const char* name);

// Whether a file name is a module's: the suffix ".so" in any letter case.
bool IsModuleFileName(const QString& fileName);
