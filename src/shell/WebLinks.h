#pragma once
// The web pages and the support mail of the Help menu and the status bar's link
// buttons, and the vendor's message and SQL syntax searches of the SQL editor.
// Pages open in the user's browser, the mail in the user's mail program; every
// web page only while the machine is online, the mail always.
#include <QString>

class TfrmMain;

namespace zelvar::shell {

// The maker's home page.
QString makerHomePage();
// The support mail's address and subject.
QString supportMailAddress();
inline const QString supportMailSubject = QStringLiteral("Zelvar問い合わせ");

// Opens an address in the user's browser.
void openWebPage(const QString& address);

void hOnlineDocumentClick();
void hHomePageClick();
void hOracleHomeClick();
// The vendor's developer site; with [Otn] AutoLogon on, its sign-in page. The
// account is never put into the address: the user signs in on the page.
void hDeveloperSiteClick();
void btnSns1Click();
void btnSns2Click();
void hSupportClick();

// The pause between the developer site and the search page, in milliseconds.
int& vendorPagePause();
// The message search (server before version 10, 10, 11 or later): the developer
// site first, the search page after the pause. The window is not blocked meanwhile.
void RetrievalMess1Click();
// The vendor's SQL syntax reference for the connected server's version, opened the
// same way.
void SqlSyntaxSearchClick();
// The search addresses by server version (for the tests and the callers' hints).
QString messageSearchPage(bool server10, bool server11);
QString sqlSyntaxPage(bool server10, bool server11);

// Binds the commands to the Help menu's items and the status bar's link buttons.
void installWebLinks();

} // namespace zelvar::shell
