#pragma once
// The update check: the version file TELO.VER fetched from the maker's web server
// over HTTPS (through the [Network] proxy), its third line compared with the
// program's version, and the two ways to run it: automatically when the main
// window is shown ([Network] AutoUpdate) and from the Help menu.
#include <QString>
#include <QStringList>
#include <QUrl>

class TfrmMain;

// The lines of the version file last fetched; emptied before every fetch.
extern QStringList VersionLines;

namespace zelvar::shell {

// The program's own version as the version file writes it.
inline const QString ProgramVersion = QStringLiteral("3.00.010");

// The version file's address: the environment variable ZELVAR_VERSION_URL when it
// is set, else the maker's server.
QUrl versionFileUrl();
// How long a request may take before it is given up, in milliseconds.
int& versionRequestTimeout();

// GETs the version file into VersionLines and answers true; false on any failure
// (connection, proxy, certificate, timeout, HTTP error). Blocks the caller until
// the server answers or the request is given up; user input waits meanwhile.
bool FetchVersionFile();
// True when the third line of VersionLines names a newer version than the
// program's. Shows "バージョン情報の取得に失敗しました！" and answers false when the
// line or its parts cannot be read.
bool IsNewerVersionAvailable();
// The automatic check: silent offline, after a failed fetch only the failure
// message, after a newer version the question that opens the home page.
void CheckForUpdate();
// The Help menu's "最新バージョンの確認(&V)...".
void hUpdateCheckClick();

// Binds the menu command and the main window's automatic check.
void installUpdateCheck();

} // namespace zelvar::shell
