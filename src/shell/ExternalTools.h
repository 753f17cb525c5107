#pragma once
// The programs the main window starts for the user: the external tools of the Tools
// menu (their parameters with the logon macros replaced, optionally edited first) and
// the desktop launcher of the File menu (the items of the user's desktop folder,
// opened with their default application; a .desktop entry runs its Exec line).
#include <QIcon>
#include <QList>
#include <QString>
#include <functional>

class QUrl;

class QMenu;
class QWidget;
class TfrmMain;

// The text with the logon macros replaced in any case: "%telouser" by the logon user,
// "%telopass" by the password, "%teloserver" by the server, "%telomode" by nothing for
// the mode "Normal" and else by " AS " and the mode; then trimmed of half- and
// full-width blanks. Replaced values are not read again for macros. With
// keepPassword the password macro stays as it is (for texts that are shown).
QString ExpandLoginMacros(const QString& text, bool keepPassword = false);

namespace zelvar::shell {

// Runs the tool of the index of ToolList: its parameters expanded, after TfrmEditLine
// when its edit flag is "1" (cancel starts nothing).
void RunTool(QWidget* owner, int toolIndex);
// Starts the tool's program with the parameters in its working folder: a program
// detached, a document with its default application. Nothing is shown when it fails.
void LaunchTool(QWidget* owner, const QString& file, const QString& parameters, const QString& folder,
                int showCommand);

// The parameters a started tool received, for tests: an empty one starts for real.
using ToolStarter = std::function<void(const QString& file, const QString& parameters, const QString& folder,
                                       int showCommand)>;
ToolStarter& toolStarter();
// The dialog that edits a tool's command line: true with the edited text on OK.
// Tests answer it; empty shows TfrmEditLine.
using EditLineAsker = std::function<bool(QWidget* owner, QString& commandLine)>;
EditLineAsker& editLineAsker();

// One item of the desktop folder.
struct DesktopItem {
    QString caption;
    QString path;
    QIcon icon;
};
// Opens a document or folder with its default application; tests put another in its place.
std::function<bool(const QUrl&)>& urlOpener();
// The user's desktop folder (the XDG desktop directory); tests put another in its place.
std::function<QString()>& desktopFolder();
// The items of the desktop folder, folders and files, in name order; a .desktop entry
// shows its Name (the Japanese one when given) and icon, and hidden ones are left out.
QList<DesktopItem> DesktopItems();
// Fills the menu with the desktop items; a click opens the item (RunShellFile).
void FillDesktopMenu(QMenu* menu, QWidget* owner);
// Opens the path: a .desktop entry runs its Exec line without field codes, a program
// starts detached, anything else opens with its default application. The failure's
// code: 2 not found, 5 access denied, 31 no associated application; above 32 on success.
int OpenShellPath(const QString& path);
// OpenShellPath, showing the text of a failure's code in a message box.
void RunShellFile(QWidget* owner, const QString& path);
// The text of a shell error code; empty for success codes.
QString ShellErrorText(int code);
// The Exec line of a .desktop entry with its field codes removed; empty without one.
QString DesktopEntryCommand(const QString& fileName);

// Installs the tool runner of the Tools menu and the desktop launcher command.
void installExternalTools();

} // namespace zelvar::shell
