#pragma once
// The main window's connection: the logon flow (start-up logon and the logon
// dialog), the connection state in the status bar and the title, closing the
// session with its open transaction settled, and the import of connection lists.
// The members of TfrmMain that belong here are defined in MainConnection.cpp.
#include <QString>
#include <functional>

class TfrmMain;
struct TSortRec;

// Opens the logon dialog and connects on OK; does nothing while a logon dialog is open.
void ShowLogonDialog();

namespace zelvar::shell {

// Connects the session with the current logon values, with the status texts of the
// main window; a failure is shown and gives false.
bool connectDatabase();

// The start-up logon of the first activation: the logon dialog (source 0), or a
// direct connect (sources 1 and 2) that falls back to the logon dialog.
void startupLogon(TfrmMain& form);

// Creates the object browser after a successful connect. Empty until the browser
// is built: the connect then completes without it.
std::function<void()>& objectBrowserCreator();

// Closes the session: an open transaction is settled by [Default] LogOffType (0
// commit, 1 roll back, 2 ask). False when the user cancelled (the session stays).
bool closeSession();

// Reads one entry of a connection-list file (already unshifted).
TSortRec parseConnectionListItem(const QString& item);

} // namespace zelvar::shell
