/*
 * Downloads the version file, splits it into lines and compares the version on its third line with
 * the program's own. The lines pass through the global VersionLines: FetchVersionFile fills it and
 * IsNewerVersionAvailable reads it, so the fetch has to come first. The automatic check and the
 * menu command both follow this path and differ in what they tell the user when offline or up to
 * date.
 */
#include "UpdateCheck.h"

#include "MainHooks.h"
#include "MainMenu.h"
#include "WebLinks.h"

#include "core/EventLog.h"
#include "core/SettingsDesktop.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <array>

QStringList VersionLines;

namespace zelvar::shell {

namespace {

const char* const kDefaultVersionUrl = "https://www.zelvar.jp/download/TELO.VER";

const QString kFetchFailed = QStringLiteral("バージョン情報の取得に失敗しました！");
const QString kNewerVersion = QStringLiteral(
    "Zelvar は、バージョンアップされています。\r\nホームページから最新版をダウンロードし更新して下"
    "さい。\r\n\r\n　　　ホームページを表示しますか？");
const QString kOffline =
    QStringLiteral("ネットワークに接続されていません！\r\nネットワークを確認後、再度チェックして下さい。");
const QString kLatest = QStringLiteral("この Zelvar は、最新バージョンです！\r\n更新する必要はありません。");

using VersionParts = std::array<qlonglong, 3>;

// The first three "."-separated parts as numbers; false when there are fewer parts or
// one is not a number. Versions compare part by part, so that "4.0.0" is newer than
// "3.00.010" although its digits, joined, make a smaller number.
bool versionParts(const QString& text, VersionParts& parts)
{
    const QStringList items = text.trimmed().split(QLatin1Char('.'));
    if (items.size() < 3) return false;
    for (int i = 0; i < 3; ++i) {
        const QString part = items[i].trimmed();
        // At most nine digits, so the conversion below cannot overflow. Signs and digits outside
        // ASCII are refused by the next check.
        if (part.isEmpty() || part.size() > 9) return false;
        for (QChar c : part)
            if (c < u'0' || c > u'9') return false;
        parts[i] = part.toLongLong();
    }
    return true;
}

bool online()
{
    // The first call asks whether a test is set, the second runs it. Without a test the program
    // counts as offline.
    return onlineTest() && onlineTest()();
}

void offerHomePage()
{
    if (ConfirmYesNo(kNewerVersion) == 6) openWebPage(makerHomePage());
}

} // namespace

QUrl versionFileUrl()
{
    // A variable that is set but empty counts as not set.
    const QByteArray overridden = qgetenv("ZELVAR_VERSION_URL");
    return QUrl(overridden.isEmpty() ? QString::fromLatin1(kDefaultVersionUrl)
                                     : QString::fromUtf8(overridden));
}

// Returns a reference, so a caller can change the limit for later requests.
int& versionRequestTimeout()
{
    static int timeout = 15000;
    return timeout;
}

bool FetchVersionFile()
{
    // Emptied first, so that after a failure no earlier answer can be compared.
    VersionLines.clear();
    QNetworkAccessManager http;
    if (OptUsesProxy && !OptProxyName.trimmed().isEmpty())
        http.setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, OptProxyName.trimmed(), quint16(OptPortNo)));
    else
        http.setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    QNetworkRequest request(versionFileUrl());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/html"));
    request.setRawHeader("Accept", "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8");
    request.setTransferTimeout(versionRequestTimeout());
    // Certificate errors end the request: nothing here ignores them.
    QNetworkReply* reply = http.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A reply that has already finished would not send its signal again, and the loop would wait
    // forever.
    if (!reply->isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);
    const bool ok = reply->error() == QNetworkReply::NoError;
    const QByteArray body = ok ? reply->readAll() : QByteArray();
    delete reply;
    if (!ok) return false;
    QString text = QString::fromUtf8(body);
    // Pairs are replaced before single carriage returns. In the other order each pair would become
    // two line breaks, and the third line would no longer be at index 2.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    VersionLines = text.split(QLatin1Char('\n'));
    // A final line break ends the last line; it starts no empty one.
    if (!VersionLines.isEmpty() && VersionLines.last().isEmpty()) VersionLines.removeLast();
    return true;
}

bool IsNewerVersionAvailable()
{
    VersionParts published{};
    VersionParts own{};
    if (VersionLines.size() < 3 || !versionParts(VersionLines[2], published) ||
        !versionParts(ProgramVersion, own)) {
        ShowMsg(kFetchFailed, 1);
        return false;
    }
    // The arrays compare from the first part on: against the own 3, 0, 10 a published "3.1.0" is
    // newer, while "3.0.9" and an equal version are not.
    return own < published;
}

void CheckForUpdate()
{
    if (!online()) return;
    if (!FetchVersionFile()) {
        ShowMsg(kFetchFailed, 1);
        return;
    }
    if (IsNewerVersionAvailable()) offerHomePage();
}

void hUpdateCheckClick()
{
    if (!online()) {
        ShowMsg(kOffline, 0);
        return;
    }
    BeginWaitCursor(-11);
    const bool fetched = FetchVersionFile();
    // The wait cursor ends before any message or question appears, whether or not the fetch
    // succeeded.
    EndWaitCursor();
    if (!fetched) {
        ShowMsg(kFetchFailed, 1);
        return;
    }
    // A failed comparison has shown its own message: it is the only one.
    VersionParts published{};
    // A false answer from the comparison means either up to date or unreadable. Parsing the line
    // here tells the two apart, so the latest-version message appears only for a readable line.
    const bool readable = VersionLines.size() >= 3 && versionParts(VersionLines[2], published);
    if (IsNewerVersionAvailable())
        offerHomePage();
    else if (readable)
        ShowMsg(kLatest, 0);
}

void installUpdateCheck()
{
    menuCommand(QStringLiteral("hUpdateCheck")) = [](TfrmMain&) { hUpdateCheckClick(); };
    mainWindowHooks().autoUpdateCheck = [](TfrmMain&) { CheckForUpdate(); };
}

} // namespace zelvar::shell
