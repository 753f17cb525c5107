// Wires both module hosts into the main window's life cycle.
#include "ActionHost.h"
#include "HostCallbacks.h"
#include "MainHooks.h"
#include "MainMenu.h"
#include "PlugInHost.h"
#include "SetupPlugIn.h"

namespace zelvar::shell {

// Only stores the callbacks; the lists are read and the modules loaded when the hooks are called.
void installModuleHosts()
{
    MainWindowHooks& hooks = mainWindowHooks();
    hooks.readPlugInList = [] {
        CreatePlugInList();
        ReadPlugInList();
    };
    hooks.loadPlugIns = [](TfrmMain& form) { LoadPlugIns(form); };
    hooks.loadActions = [](TfrmMain&) {
        // The action list is created before LoadActions runs.
        CreateActionList();
        LoadActions();
    };
    hooks.loadedPlugInCount = &LoadedPlugInCount;
    hooks.activateModules = [] {
        // Actions are told before plug-ins, both here and on deactivation.
        NotifyActionsActivate();
        NotifyPlugInsActivate();
    };
    hooks.deactivateModules = [] {
        NotifyActionsDeactivate();
        NotifyPlugInsDeactivate();
    };
    hooks.destroyActions = &NotifyActionsDestroy;
    hooks.shutdownPlugIns = &ShutdownPlugIns;
    hooks.actionsConnectionChange = &ActionsConnectionChanged;
    hooks.plugInsConnectionChange = &PlugInsConnectionChanged;
    // Giving the menu item its command also keeps it enabled, since an item without one is
    // disabled.
    menuCommand(QStringLiteral("RebuildPlugInMenu")) = [](TfrmMain& form) { RebuildPlugInMenu(form); };
    // Lets module services switch a plug-in's menu item without depending on the plug-in list.
    moduleServices().enablePlugInItem = &EnablePlugInMenuItem;
    registerSetupPlugInDialog();
}

} // namespace zelvar::shell
