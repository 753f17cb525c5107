// The update check against a local HTTP server on the loopback (a version file, a
// server that never answers, a refused connection, a proxy), the web commands and
// the support mail through a recording URL opener, and the vendor searches that open
// the developer site first and their page after a pause.
#include "MainFormFixture.h"

#include "shell/MainMenu.h"
#include "shell/UpdateCheck.h"
#include "shell/WebLinks.h"

#include "core/SettingsConnections.h"
#include "core/SettingsDesktop.h"
#include "platform/MessageBox.h"

#include <QDesktopServices>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMenu>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QToolButton>
#include <QUrlQuery>

using namespace zelvar::test;
using namespace zelvar::shell;

namespace {

void updateCheckTestWaitMs(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Records the addresses handed to the user's browser and mail program.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    UrlRecorder()
    {
        for (const char* scheme : {"http", "https", "mailto"})
            QDesktopServices::setUrlHandler(QLatin1String(scheme), this, "open");
    }
    ~UrlRecorder() override
    {
        for (const char* scheme : {"http", "https", "mailto"})
            QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    }
    QList<QUrl> opened;

public slots:
    void open(const QUrl& url) { opened << url; }
};

// A one-file HTTP server (or proxy) on the loopback: it records each request and
// answers it with the response set, or keeps silent.
class LocalHttpServer : public QObject {
public:
    LocalHttpServer()
    {
        server.listen(QHostAddress::LocalHost);
        connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                auto* buffer = new QByteArray;
                connect(socket, &QObject::destroyed, this, [buffer] { delete buffer; });
                connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
                    *buffer += socket->readAll();
                    if (!buffer->contains("\r\n\r\n")) return;
                    requests << *buffer;
                    buffer->clear();
                    if (silent) return;
                    socket->write(response);
                    socket->disconnectFromHost();
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QString url(const QString& path = QStringLiteral("/download/TELO.VER")) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(server.serverPort()).arg(path);
    }
    void answer(const QByteArray& body, const QByteArray& status = "200 OK")
    {
        response = "HTTP/1.1 " + status +
                   "\r\nContent-Type: text/plain\r\nContent-Length: " + QByteArray::number(body.size()) +
                   "\r\nConnection: close\r\n\r\n" + body;
    }
    QTcpServer server;
    QByteArray response;
    bool silent = false;
    QList<QByteArray> requests;
};

class UpdateCheckTest : public MainFormFixture {
protected:
    void SetUp() override
    {
        MainFormFixture::SetUp();
        installUpdateCheck();
        installWebLinks();
        onlineTest() = [this] { return online; };
        qputenv("ZELVAR_VERSION_URL", http.url().toUtf8());
        OptUsesProxy = false;
        OptProxyName.clear();
        OptPortNo = 0;
        OptOtnAutoLogon = false;
        messages.shown.clear();
    }
    void TearDown() override
    {
        qunsetenv("ZELVAR_VERSION_URL");
        onlineTest() = [] { return IsInternetConnected(); };
        versionRequestTimeout() = 15000;
        vendorPagePause() = 2500;
        OptOtnAutoLogon = false;
        MainFormFixture::TearDown();
    }
    QStringList shownTexts() const
    {
        QStringList texts;
        for (const auto& m : messages.shown)
            texts << m.text;
        return texts;
    }
    bool online = true;
    LocalHttpServer http;
    UrlRecorder browser;
};

const QString kUpdateCheckTestFailed = QStringLiteral("バージョン情報の取得に失敗しました！");

} // namespace

TEST_F(UpdateCheckTest, ThirdLineDecidesBetweenTheQuestionAndTheLatestVersion)
{
    const struct {
        const char* file;
        int answer;
        QStringList texts; // beginnings of the messages, in order
        int pagesOpened;
    } cases[] = {
        // One more in the last part: the question, Yes opens the home page.
        {"Zelvar\r\n2026-12-01\r\n3.00.011\r\n", zelvar::platform::IDYES, {"Zelvar は、バージョンアップ"}, 1},
        {"Zelvar\r\n2026-12-01\r\n3.00.011\r\n", zelvar::platform::IDNO, {"Zelvar は、バージョンアップ"}, 0},
        // Parts compare as numbers: a new major version is newer although its digits,
        // joined, make a smaller number.
        {"a\nb\n4.0.0", zelvar::platform::IDYES, {"Zelvar は、バージョンアップ"}, 1},
        {"a\nb\n3.1.0", zelvar::platform::IDYES, {"Zelvar は、バージョンアップ"}, 1},
        {"a\r\nb\r\n3.00.010\r\n", zelvar::platform::IDYES, {"この Zelvar は、最新バージョンです！"}, 0},
        {"a\r\nb\r\n3.00.009.5\r\n", zelvar::platform::IDYES, {"この Zelvar は、最新バージョンです！"}, 0},
        // Unreadable files: the failure message alone.
        {"a\r\n3.00.011\r\n", zelvar::platform::IDYES, {"バージョン情報の取得に失敗しました！"}, 0},
        {"a\r\nb\r\n3.00\r\n", zelvar::platform::IDYES, {"バージョン情報の取得に失敗しました！"}, 0},
        {"a\r\nb\r\n3.0x.011\r\n", zelvar::platform::IDYES, {"バージョン情報の取得に失敗しました！"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        http.answer(c.file);
        messages.shown.clear();
        messages.setAnswer(c.answer);
        browser.opened.clear();
        hUpdateCheckClick();
        QStringList texts = shownTexts();
        ASSERT_EQ(texts.size(), c.texts.size()) << texts.join('|').toStdString();
        for (int i = 0; i < texts.size(); ++i)
            EXPECT_TRUE(texts[i].startsWith(c.texts[i])) << texts[i].toStdString();
        ASSERT_EQ(browser.opened.size(), c.pagesOpened);
        if (c.pagesOpened) EXPECT_EQ(browser.opened[0].toString(), makerHomePage());
    }
    // The request asks for the version file with the client's accepted types.
    ASSERT_FALSE(http.requests.isEmpty());
    EXPECT_TRUE(http.requests[0].startsWith("GET /download/TELO.VER HTTP/1.1\r\n"));
    EXPECT_TRUE(http.requests[0].contains("text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8"));
}

TEST_F(UpdateCheckTest, NetworkFailuresGiveOnlyTheFailureMessage)
{
    // A server that keeps silent is given up after the request timeout.
    versionRequestTimeout() = 300;
    http.silent = true;
    QElapsedTimer clock;
    clock.start();
    hUpdateCheckClick();
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_EQ(shownTexts(), QStringList{kUpdateCheckTestFailed});
    EXPECT_TRUE(VersionLines.isEmpty());

    // An HTTP error.
    http.silent = false;
    http.answer("not here", "404 Not Found");
    messages.shown.clear();
    hUpdateCheckClick();
    EXPECT_EQ(shownTexts(), QStringList{kUpdateCheckTestFailed});

    // A refused connection: nobody listens on the port any more.
    http.server.close();
    messages.shown.clear();
    EXPECT_FALSE(FetchVersionFile());
    hUpdateCheckClick();
    EXPECT_EQ(shownTexts(), QStringList{kUpdateCheckTestFailed});
    EXPECT_TRUE(browser.opened.isEmpty());
}

TEST_F(UpdateCheckTest, TheProxyOfTheNetworkSettingsCarriesTheRequest)
{
    // The version file's host does not exist: only the proxy can answer.
    qputenv("ZELVAR_VERSION_URL", "http://update.invalid/download/TELO.VER");
    http.answer("a\r\nb\r\n3.00.010\r\n");
    OptUsesProxy = true;
    OptProxyName = QStringLiteral("127.0.0.1");
    OptPortNo = http.server.serverPort();
    ASSERT_TRUE(FetchVersionFile());
    EXPECT_EQ(VersionLines, (QStringList{"a", "b", "3.00.010"}));
    ASSERT_EQ(http.requests.size(), 1);
    EXPECT_TRUE(http.requests[0].startsWith("GET http://update.invalid/download/TELO.VER HTTP/1.1\r\n"))
        << http.requests[0].toStdString();

    // Without the proxy the same address cannot be reached.
    OptUsesProxy = false;
    EXPECT_FALSE(FetchVersionFile());
    EXPECT_EQ(http.requests.size(), 1);
}

TEST_F(UpdateCheckTest, AutomaticCheckIsSilentOfflineAndWhenUpToDate)
{
    OptAutoUpdate = true;
    http.answer("a\r\nb\r\n3.00.010\r\n");
    form().FormShow();
    EXPECT_EQ(http.requests.size(), 1);
    EXPECT_TRUE(messages.shown.isEmpty());

    http.answer("a\r\nb\r\n3.00.011\r\n");
    messages.setAnswer(zelvar::platform::IDYES);
    form().FormShow();
    EXPECT_EQ(shownTexts().size(), 1);
    EXPECT_EQ(browser.opened.size(), 1);

    online = false;
    messages.shown.clear();
    form().FormShow();
    EXPECT_EQ(http.requests.size(), 2) << "no request offline";
    EXPECT_TRUE(messages.shown.isEmpty());
    // The menu command tells that the machine is offline.
    hUpdateCheckClick();
    ASSERT_EQ(shownTexts().size(), 1);
    EXPECT_TRUE(shownTexts()[0].startsWith(QStringLiteral("ネットワークに接続されていません！")));
    OptAutoUpdate = false;
}

TEST_F(UpdateCheckTest, WebItemsOpenTheirPagesOnlyOnlineAndTheMailAlways)
{
    form().miHelpClick();
    for (QAction* a : {form().hOnlineDocument, form().hHomePage, form().hSupport, form().hOracleHome,
                       form().hDeveloperSite})
        EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
    for (QAction* a : {form().hOnlineDocument, form().hHomePage, form().hOracleHome, form().hDeveloperSite})
        a->trigger();
    form().btnSns1->click();
    form().btnSns2->click();
    ASSERT_EQ(browser.opened.size(), 6);
    for (const QUrl& url : browser.opened)
        EXPECT_EQ(url.scheme(), "https") << url.toString().toStdString();
    EXPECT_EQ(browser.opened[1].toString(), makerHomePage());
    EXPECT_EQ(QSet<QUrl>(browser.opened.begin(), browser.opened.end()).size(), 6) << "six different pages";

    // The mail: to the support address with its subject.
    form().btnMail->click();
    ASSERT_EQ(browser.opened.size(), 7);
    const QUrl mail = browser.opened.last();
    EXPECT_EQ(mail.scheme(), "mailto");
    EXPECT_EQ(mail.path(), supportMailAddress());
    EXPECT_EQ(QUrlQuery(mail).queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded),
              QStringLiteral("Zelvar問い合わせ"));

    // Offline the web items are disabled and do nothing; the mail still goes.
    online = false;
    browser.opened.clear();
    form().miHelpClick();
    for (QAction* a : {form().hOnlineDocument, form().hHomePage, form().hOracleHome, form().hDeveloperSite})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    EXPECT_FALSE(form().hUpdateCheck->isVisible());
    hHomePageClick();
    btnSns1Click();
    EXPECT_TRUE(browser.opened.isEmpty());
    form().btnMail->click();
    EXPECT_EQ(browser.opened.size(), 1);
}

TEST_F(UpdateCheckTest, DeveloperSiteSignInNeverCarriesTheAccount)
{
    OptOtnUserName = QStringLiteral("scott@example.invalid");
    OptOtnPassword = QStringLiteral("tiger-secret");
    hDeveloperSiteClick();
    OptOtnAutoLogon = true;
    hDeveloperSiteClick();
    ASSERT_EQ(browser.opened.size(), 2);
    EXPECT_NE(browser.opened[0], browser.opened[1]) << "the sign-in page with AutoLogon on";
    for (const QUrl& url : browser.opened) {
        EXPECT_FALSE(url.toString().contains(QStringLiteral("tiger"))) << url.toString().toStdString();
        EXPECT_FALSE(url.toString().contains(QStringLiteral("scott"))) << url.toString().toStdString();
    }
    OptOtnUserName.clear();
    OptOtnPassword.clear();
}

TEST_F(UpdateCheckTest, VendorSearchesOpenTheDeveloperSiteThenTheirPageWithoutBlocking)
{
    // By server version: before 10, 10, 11 or later each have their own page.
    const QSet<QString> searches{messageSearchPage(false, false), messageSearchPage(true, false),
                                 messageSearchPage(true, true)};
    EXPECT_EQ(searches.size(), 3);
    EXPECT_EQ(
        (QSet<QString>{sqlSyntaxPage(false, false), sqlSyntaxPage(true, false), sqlSyntaxPage(true, true)})
            .size(),
        3);

    // The message search: right after the click only the developer site is open; the
    // search page follows after the pause, while the event loop runs on.
    RetrievalMess1Click();
    ASSERT_EQ(browser.opened.size(), 1);
    QElapsedTimer clock;
    clock.start();
    while (browser.opened.size() < 2 && clock.elapsed() < 60000)
        updateCheckTestWaitMs(50);
    EXPECT_GE(clock.elapsed(), 2000);
    ASSERT_EQ(browser.opened.size(), 2);
    EXPECT_EQ(browser.opened[1].toString(), messageSearchPage(Server10OrLater, Server11OrLater));

    vendorPagePause() = 10;
    SqlSyntaxSearchClick();
    updateCheckTestWaitMs(200);
    ASSERT_EQ(browser.opened.size(), 4);
    EXPECT_EQ(browser.opened[2], browser.opened[0]);
    EXPECT_EQ(browser.opened[3].toString(), sqlSyntaxPage(Server10OrLater, Server11OrLater));
}

#include "UpdateCheckTest.moc"
