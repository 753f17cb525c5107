#pragma once
// The features that the main window's life cycle starts but that live in units of
// their own: the clipboard viewer, the idle lock, the plug-in and action-module
// hosts, the update check, the start-up logon and the object browser. Each unit
// installs its part at start-up; a part left empty does nothing.
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;
class TfrmMain;

namespace zelvar::shell {

struct MainWindowHooks {
    // Joins and leaves the clipboard-viewer chain ([Starting] ClipboardViewer).
    std::function<void(TfrmMain&)> joinClipboardChain;
    std::function<void(TfrmMain&)> leaveClipboardChain;
    // Arms or disarms the idle lock.
    std::function<void(TfrmMain&, bool on)> setAutoLock;
    // Reads [PlugIns] (with the other settings sections at creation).
    std::function<void()> readPlugInList;
    // Loads the plug-ins of PLUGINS, then the action modules of BIN.
    std::function<void(TfrmMain&)> loadPlugIns;
    std::function<void(TfrmMain&)> loadActions;
    // The number of loaded plug-ins.
    std::function<int()> loadedPlugInCount;
    // OnActivate / OnDeactivate of every action module, then of every plug-in.
    std::function<void()> activateModules;
    std::function<void()> deactivateModules;
    // OnDestroy of every action module and the action list freed (modules stay loaded).
    std::function<void()> destroyActions;
    // The plug-in list saved, OnDestroy of every plug-in, the plug-ins unloaded.
    std::function<void()> shutdownPlugIns;
    // OnConnectionChange of every action module, and of every enabled plug-in.
    std::function<void()> actionsConnectionChange;
    std::function<void()> plugInsConnectionChange;
    // The automatic update check ([Network] AutoUpdate).
    std::function<void(TfrmMain&)> autoUpdateCheck;
    // The start-up logon of the first activation (by StartupLogonSource).
    std::function<void(TfrmMain&)> startupLogon;
    // The open object browser, or nullptr.
    std::function<QWidget*()> objectBrowser;
    // Reads the object browser's current list again (when it is open).
    std::function<void()> refreshObjectList;
    // The object browser's list for dialogs that walk it: the row count, the first
    // selected row (-1 for none), a row's name and owner, and selecting one row alone.
    std::function<int()> objectListCount;
    std::function<int()> objectListCurrent;
    std::function<QStringList(int)> objectListRow;
    std::function<void(int)> selectObjectListRow;
};

// After a window created, changed or dropped objects: the object browser's list is read
// again when [Default] AlwaysNewest is on.
void refreshObjectListWhenNewest();

// After an editor's or dialog's statement ran: the event-log line (kind 0) and the box that
// says the compile has finished.
void reportCompiled(QWidget* parent, const QString& tag, const QString& resultText);

// Ends the application once the main window has closed: quits the event loop
// unless replaced (tests replace it).
std::function<void()>& applicationEnd();

// The installed parts; units and tests fill them before the main window is created.
MainWindowHooks& mainWindowHooks();

} // namespace zelvar::shell
