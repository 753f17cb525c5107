/*
 * Answers the help and link commands by choosing an address for the browser or by starting a
 * support mail. A click handler unshifts its address when the constant is stored shifted, then
 * goes through openWhenOnline, which drops the request without a message when the online test
 * fails. The two searches choose their page from the server version flags, run the developer site
 * handler at once and leave the page itself to a single-shot timer. installWebLinks stores the
 * click handlers under their command names, so it has to run before those commands can reach them.
 */
#include "WebLinks.h"

#include "MainMenu.h"

#include "core/DataModule.h"
#include "core/FileUtils.h"
#include "core/SettingsConnections.h"

#include <QCoreApplication>
#include <QTimer>

namespace zelvar::shell {

namespace {

// The vendor's addresses and the support address are kept character-shifted
// (every character code raised by one) and unshifted where they are used.
const char* const kOracleHome = "iuuqt;00xxx/psbdmf/dpn0kq0";
const char* const kDeveloperSite = "iuuqt;00xxx/psbdmf/dpn0kq0efwfmpqfs0";
const char* const kDeveloperSignIn = "iuuqt;00mphjo/psbdmf/dpn0nzttp0tjhopo/ktq";
const char* const kSupportAddress = "tvqqpsuA{fmwbs/kq";
const char* const kMessageSearch9 = "iuuqt;00epdt/psbdmf/dpn0de0C21612`120tfswfs/:310b:76360upd/iun";
const char* const kMessageSearch10 = "iuuqt;00epdt/psbdmf/dpn0de0C2:417`120tfswfs/2130c2532:0upd/iun";
const char* const kMessageSearch11 = "iuuqt;00epdt/psbdmf/dpn0de0F22993`120tfswfs/2230f288770upd/iun";
const char* const kSqlSyntax9 = "iuuqt;00epdt/psbdmf/dpn0de0C21612`120tfswfs/:310b:76510upd/iun";
const char* const kSqlSyntax10 = "iuuqt;00epdt/psbdmf/dpn0de0C2:417`120tfswfs/2130c253110upd/iun";
const char* const kSqlSyntax11 = "iuuqt;00epdt/psbdmf/dpn0de0F22993`120tfswfs/2230f521950upd/iun";

// Pages kept as they are.
const char* const kMakerHome = "https://www.zelvar.jp/";
const char* const kSnsPage1 = "https://www.zelvar.jp/sns/1/";
const char* const kSnsPage2 = "https://www.zelvar.jp/sns/2/";
const char* const kOnlineDocument = "https://docs.oracle.com/ja/database/";

QString unshifted(const char* text)
{
    return UnscrambleText(QLatin1String(text));
}

// An unset test counts as offline, so the click handlers open no web page until onlineTest holds a
// function.
bool isOnline()
{
    return onlineTest() && onlineTest()();
}

void openWhenOnline(const QString& address)
{
    if (isOnline()) openWebPage(address);
}

// The developer site now, the page after the pause; the event loop runs on.
void openAfterDeveloperSite(const QString& page)
{
    hDeveloperSiteClick();
    // The page is captured by value because the caller's string is gone when the timer fires. With
    // the application object as context, the call is dropped if that object is destroyed first.
    QTimer::singleShot(vendorPagePause(), QCoreApplication::instance(), [page] { openWebPage(page); });
}

} // namespace

QString makerHomePage()
{
    return QLatin1String(kMakerHome);
}

QString supportMailAddress()
{
    return unshifted(kSupportAddress);
}

void openWebPage(const QString& address)
{
    ShellExecuteWait(nullptr, address, QString(), QString(), 1);
}

void hOnlineDocumentClick()
{
    openWhenOnline(QLatin1String(kOnlineDocument));
}

void hHomePageClick()
{
    openWhenOnline(makerHomePage());
}

void hOracleHomeClick()
{
    openWhenOnline(unshifted(kOracleHome));
}

void hDeveloperSiteClick()
{
    openWhenOnline(unshifted(OptOtnAutoLogon ? kDeveloperSignIn : kDeveloperSite));
}

void btnSns1Click()
{
    openWhenOnline(QLatin1String(kSnsPage1));
}

void btnSns2Click()
{
    openWhenOnline(QLatin1String(kSnsPage2));
}

void hSupportClick()
{
    SendMailTo(supportMailAddress(), supportMailSubject, QString(), QString(), QString());
}

int& vendorPagePause()
{
    // Handing out a reference lets a caller change the pause for later searches; a timer already
    // started keeps its old delay.
    static int pause = 2500;
    return pause;
}

QString messageSearchPage(bool server10, bool server11)
{
    // The newer version is tested first because a version 11 server sets both flags: true and true
    // give the 11 page, true and false the 10 page, two false the 9 page.
    return unshifted(server11 ? kMessageSearch11 : server10 ? kMessageSearch10 : kMessageSearch9);
}

QString sqlSyntaxPage(bool server10, bool server11)
{
    return unshifted(server11 ? kSqlSyntax11 : server10 ? kSqlSyntax10 : kSqlSyntax9);
}

void RetrievalMess1Click()
{
    openAfterDeveloperSite(messageSearchPage(Server10OrLater, Server11OrLater));
}

void SqlSyntaxSearchClick()
{
    openAfterDeveloperSite(sqlSyntaxPage(Server10OrLater, Server11OrLater));
}

void installWebLinks()
{
    menuCommand(QStringLiteral("hOnlineDocument")) = [](TfrmMain&) { hOnlineDocumentClick(); };
    menuCommand(QStringLiteral("hHomePage")) = [](TfrmMain&) { hHomePageClick(); };
    menuCommand(QStringLiteral("hOracleHome")) = [](TfrmMain&) { hOracleHomeClick(); };
    menuCommand(QStringLiteral("hDeveloperSite")) = [](TfrmMain&) { hDeveloperSiteClick(); };
    menuCommand(QStringLiteral("btnSns1")) = [](TfrmMain&) { btnSns1Click(); };
    menuCommand(QStringLiteral("btnSns2")) = [](TfrmMain&) { btnSns2Click(); };
    menuCommand(QStringLiteral("hSupport")) = [](TfrmMain&) { hSupportClick(); };
}

} // namespace zelvar::shell
