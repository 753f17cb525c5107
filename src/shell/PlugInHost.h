#pragma once
// The plug-in host: every shared object in PLUGINS of the program folder is
// loaded at start, asked for its name, version and up to 99 menu items, given the
// host callbacks and told that it was created. The items go into the main menu;
// the user switches plug-ins off and on in TfrmSetupPlugIn, stored in [PlugIns]
// of TELO.CFG at shutdown, when the plug-ins are told and unloaded.
#include <QList>
#include <QPointer>
#include <QString>
#include <memory>
#include <vector>

class QAction;
class QLibrary;
class TfrmMain;

// One plug-in: loaded in this run, or listed in [PlugIns] only.
struct TPlugInInfo {
    QLibrary* Module = nullptr; // none for one that did not load in this run
    int LoadIndex = 0;
    QString LibraryPath;
    const char16_t* DisplayName = u""; // owned by the module
    const char16_t* Version = u"";     // owned by the module, or the host's default text
    bool Enabled = true;
};

// One menu item that a plug-in announced.
struct TPlugInMenuItem {
    int LoadIndex = 0;
    int ItemNumber = 0;
    const char16_t* MenuPath = u""; // owned by the module
    int MenuId = 0;                 // its position in PlugInMenuList
    QPointer<QAction> MenuItem;     // the last menu item made for the entry
};

extern std::unique_ptr<std::vector<TPlugInInfo>> PlugInList;
extern std::vector<TPlugInMenuItem> PlugInMenuList;

// The PLUGINS folder: ProgramFolder + "/PLUGINS/".
QString GetPlugInFolder();
void CreatePlugInList();
// [PlugIns] into PlugInList: Count, then Item<n> = flag "," path (the path is
// everything after the first ","); items whose file is gone are dropped.
void ReadPlugInList();
void WritePlugInList();
void LoadPlugIns(TfrmMain& form);
// The plug-in of a load index: the record loaded in this run with it, or nullptr.
TPlugInInfo* PlugInOfLoadIndex(int loadIndex);
// Places the items of every enabled plug-in again.
void RebuildPlugInMenu(TfrmMain& form);
void AddPlugInMenuItem(TfrmMain& form, int menuId, const QString& menuPath);
void RemovePlugInMenuItems();
void NotifyPlugInsActivate();
void NotifyPlugInsDeactivate();
// OnConnectionChange of every enabled plug-in (the data module and the menu rebuild
// reach it through NotifyPlugInsConnectionChange).
void PlugInsConnectionChanged();
// WritePlugInList, OnDestroy of every plug-in, UnloadPlugIns.
void ShutdownPlugIns();
void UnloadPlugIns();
// "n: path\r\n" for every entry of the plug-in.
QString GetPlugInMenuText(int loadIndex);
// The menu item of the first entry of an enabled plug-in with the load index and item.
QAction* FindPlugInItem(int loadIndex, int itemNumber);
void EnablePlugInMenuItem(int loadIndex, int itemNumber, bool enabled);
// The click of a plug-in menu item: OnMenuClick of its plug-in with the item number.
void PlugInClick(QAction* item);
// The check marks of the settings dialog, by list position, into the Enabled flags.
void ApplyPlugInChecks(const QList<bool>& checks);
// The number of plug-ins loaded in this run.
int LoadedPlugInCount();

namespace zelvar::shell {
// Installs both module hosts into the main window's life cycle, the data module's
// connection notifications, the plug-in menu rebuild and the settings dialog.
void installModuleHosts();
} // namespace zelvar::shell
