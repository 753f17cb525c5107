#pragma once
// The main menu of TfrmMain, its action list and the states of its items: by the
// connection, the DBA flag, the server version, whether the machine is online and
// whether the window or service behind a command is there yet. The members of
// TfrmMain that belong here are defined in MainMenu.cpp.
#include <QString>
#include <functional>

class TfrmMain;

namespace zelvar::shell {

// Whether the machine is online; IsInternetConnected unless replaced (tests).
std::function<bool()>& onlineTest();

// Commands of the menu whose work lives in other units (web links, the update
// check, the support mail, the desktop launcher, the plug-in menu rebuild), by the
// item's name: "fDiskTop", "hOnlineDocument", "hHomePage", "hSupport",
// "hUpdateCheck", "hOracleHome", "hDeveloperSite", "btnSns1", "btnSns2",
// "RebuildPlugInMenu". An item without its command is disabled.
std::function<void(TfrmMain&)>& menuCommand(const QString& itemName);
bool hasMenuCommand(const QString& itemName);

// Runs the external tool of the index (the Tools menu's tool entries); entries are
// disabled while it is empty.
std::function<void(TfrmMain&, int toolIndex)>& externalToolRunner();

// The settings program of the desktop (the control panel's place); empty when none
// is installed.
QString controlPanelProgram();

} // namespace zelvar::shell
