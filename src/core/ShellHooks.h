#pragma once
// What the core services call in the application shell. The shell's main window
// installs its implementation at start-up; until then (and in tests) every call
// does nothing and the objects are absent.
#include <QString>

class TRegManager;

namespace zelvar::core {

class MainFormHooks {
public:
    virtual ~MainFormHooks() = default;
    // Status text of the splash window (nothing when the splash window is off).
    virtual void ShowStartupStatus(const QString& text) {}
    // Resets the shared editor settings to the program's defaults.
    virtual void SetDefaultEditorProperties() {}
    // Copies the formatter settings into the shared SQL formatter.
    virtual void ApplyFormatterOptions() {}
    // Sets the process's short date and long time formats from [Default].
    virtual void ApplyDateTimeFormats();
    // Shows or hides the DBA and transaction menus.
    virtual void ShowDbaMenus(bool show) {}
    // Shows the connection state (connected or not) and the status text.
    virtual void ShowConnectStatus(const QString& text) {}
    // Refills or saves and empties the bookmark bar for the connected user.
    virtual void LoadBookmarks() {}
    virtual void SaveBookmarks() {}
    // Tells the loaded action modules and the enabled plug-ins that the connection changed.
    virtual void NotifyActionsConnectionChange() {}
    virtual void NotifyPlugInsConnectionChange() {}
    // Tab width of the shared editor settings.
    virtual int EditorTabWidth() const { return 8; }
    // The main window's property store for the printer set-up; nullptr when absent.
    virtual TRegManager* RegManager() { return nullptr; }
};

// The installed hooks (a do-nothing set when none is installed).
MainFormHooks& mainForm();
// Installs the hooks; nullptr removes them. The caller keeps ownership.
void setMainForm(MainFormHooks* hooks);

} // namespace zelvar::core

// The connection-change notifications, callable from any core unit.
void NotifyActionsConnectionChange();
void NotifyPlugInsConnectionChange();
