/*
 * Keeps the saved logon connections and the web account in global variables and moves them to and
 * from ini sections. A connection travels as one text: logonEntryText joins the fields,
 * protectedValue seals the text, and loading runs readProtectedValue and then parseLogonEntry. A
 * stored value that cannot be opened is kept beside its blank result, and the save functions write
 * it back while the blank stays unfilled. Loading replaces the globals, so unsaved changes are
 * lost, and saving reads CurrentUser, CurrentServer and ReadOnlyLogon, which must be up to date by
 * then.
 */
#include "SettingsConnections.h"

#include "core/EventLog.h"
#include "core/FileUtils.h"
#include "core/Settings.h"
#include "core/SettingsValues.h"
#include "core/StrUtils.h"
#include "platform/DataProtection.h"
#include "platform/IniFile.h"

#include <QDateTime>

using zelvar::platform::DataProtection;

// Order matters: the position of a record becomes the number in its ItemN key. Records are shared,
// so SaveLogonItems changes them for other holders too.
QList<std::shared_ptr<TSortRec>> LogonList;
QString CurrentLogonComment;
bool LogonListViewStyle = false;
int LogonListSortType = 1;

bool OptOtnAutoLogon = false;
QString OptOtnUserName;
QString OptOtnPassword;

namespace {

const QString kLogonItems = QStringLiteral("LogonItems");
const QString kOtn = QStringLiteral("Otn");
const QString kSettingsConnectionsEventTag = QStringLiteral("接続情報読込");

// The stored [Otn] password when it could not be opened: written back as it was
// while the password stays empty, so a file moved between users loses nothing.
QString& sealedOtnPassword()
{
    // A function-local static is built on first use and lives for the rest of the run, so a load
    // can leave the value here for a later save.
    static QString sealed;
    return sealed;
}

// Looks only at the four fields a person would fill in. Mode, statistics and the read-only flag
// are ignored, so a change to those alone does not make a sealed record count as edited.
bool settingsConnectionsIsBlank(const TSortRec& r)
{
    return r.user.isEmpty() && r.password.isEmpty() && r.server.isEmpty() && r.comment.isEmpty();
}

} // namespace

namespace zelvar::core {

// The flag is set only once damage is found, so earlier calls with an intact key file do not use
// up the single message. It is set before the message is shown, so a call arriving meanwhile
// returns at once.
void tellDamagedKeyFileOnce()
{
    static bool told = false;
    if (told || !DataProtection::keyFileDamaged()) return;
    told = true;
    ShowMsg(QStringLiteral("パスワードを保護する鍵ファイル ( %1 ) が壊れていて読めません。\r\n"
                           "保存されたパスワードは空の内容で読み込みます。\r\n"
                           "次にパスワードを保存するとき、新しい鍵ファイルを作成します"
                           "(元のファイルは名前を変えて残します)。")
                .arg(DataProtection::keyFilePath()),
            2);
}

void tellKeyFileNotice()
{
    const QString notice = DataProtection::takeNotice();
    if (!notice.isEmpty()) ShowMsg(notice, 2);
}

// Callers must look at *failed to tell an unreadable secret from an empty one, since both give an
// empty text. The flag is reset first, so a caller may reuse its variable.
QString readProtectedValue(const QString& stored, bool* failed)
{
    if (failed) *failed = false;
    if (stored.isEmpty()) return QString();
    // This test must come before unprotect: a value in the older form would otherwise be reported
    // as failed instead of being read.
    if (!DataProtection::isProtected(stored)) return UnscrambleText(stored); // the older shifted form
    if (auto plain = DataProtection::unprotect(stored)) return *plain;
    if (failed) *failed = true;
    tellDamagedKeyFileOnce();
    return QString();
}

QString protectedValue(const QString& plain, bool* failed)
{
    if (failed) *failed = false;
    auto sealed = DataProtection::protect(plain);
    // Runs before the result is examined, so the notice appears whether or not the protection
    // succeeded.
    tellKeyFileNotice();
    if (sealed) return *sealed;
    if (failed) *failed = true;
    return QString();
}

// The separators are what the ParseLogon functions look for, so both sides must change together.
// User u, password p, server s, mode m, 3 uses, no last logon, read-only and comment c give
// "u/p@s[m]<3,,1>;c".
QString logonEntryText(const TSortRec& r)
{
    return r.user + QLatin1Char('/') + r.password + QLatin1Char('@') + r.server + QLatin1Char('[') + r.mode +
           QLatin1Char(']') + QLatin1Char('<') + QString::number(r.useCount) + QLatin1Char(',') +
           r.lastLogon + QLatin1Char(',') + (r.readOnly ? QLatin1Char('1') : QLatin1Char('0')) +
           QLatin1Char('>') + QLatin1Char(';') + r.comment;
}

// Each part is taken from the whole entry on its own, so the calls do not depend on one another.
// sealedEntry stays empty, which marks the record as one that was opened.
TSortRec parseLogonEntry(const QString& entry)
{
    TSortRec r;
    r.user = ParseLogonUser(entry);
    r.password = ParseLogonPassword(entry);
    r.server = ParseLogonServer(entry);
    r.mode = ParseLogonMode(entry);
    r.comment = ParseLogonComment(entry);
    const QString stats = ParseLogonStats(entry);
    const QString comma = QStringLiteral(",");
    bool ok = false;
    const int count = GetDelimitedItem(stats, comma, 0).toInt(&ok);
    // Missing or non-numeric statistics count as zero uses, so an entry without the "<...>" part
    // still loads.
    r.useCount = ok ? count : 0;
    r.lastLogon = GetDelimitedItem(stats, comma, 1);
    r.readOnly = GetDelimitedItem(stats, comma, 2) == QLatin1String("1");
    return r;
}

} // namespace zelvar::core

QString ParseLogonStats(const QString& entry)
{
    // The server of the local database is written "<LOCAL>": its brackets are not
    // those of the statistics.
    const QString local = QStringLiteral("<LOCAL>");
    // In "u/p@<LOCAL>[m]<3,,1>;c" the first "<" is at 4 and starts the marker, so the search
    // resumes at 4 + 7 = 11 and stops at 14. The ">" is then at 19, and the 19 - 14 - 1 = 4
    // characters between them are "3,,1".
    qsizetype open = entry.indexOf(QLatin1Char('<'));
    while (open >= 0 && entry.mid(open, local.size()).compare(local, Qt::CaseInsensitive) == 0)
        open = entry.indexOf(QLatin1Char('<'), open + local.size());
    // Searching from the opening bracket keeps the ">" of a skipped marker from being taken as the
    // end.
    const qsizetype close = open < 0 ? -1 : entry.indexOf(QLatin1Char('>'), open);
    if (open < 0 || close < 0 || close < open) return QString();
    return TrimSpaces(entry.mid(open + 1, close - open - 1));
}

QString ParseLogonComment(const QString& entry)
{
    // Only the first semicolon separates, so a comment may contain more of them: ";a;b" gives
    // "a;b".
    const qsizetype semi = entry.indexOf(QLatin1Char(';'));
    return semi < 0 ? QString() : TrimSpaces(entry.mid(semi + 1));
}

void ClearLogonItems()
{
    LogonList.clear();
}

void LoadLogonItems(const QString& fileName)
{
    // Emptied before the file is read, so entries of an earlier load never mix with the new ones.
    ClearLogonItems();
    zelvar::core::withIniFile(fileName, [](TCustomIniFile& ini) {
        CurrentUser = ini.ReadString(kLogonItems, QStringLiteral("LogonUser"), QString());
        CurrentServer = ini.ReadString(kLogonItems, QStringLiteral("LogonServer"), QString());
        CurrentLogonComment = ini.ReadString(kLogonItems, QStringLiteral("LogonDBComments"), QString());
        const int count = zelvar::core::readItemCount(ini, kLogonItems, QStringLiteral("Count"));
        LogonListViewStyle = ini.ReadBool(kLogonItems, QStringLiteral("ViewStyle"), false);
        LogonListSortType = ini.ReadInteger(kLogonItems, QStringLiteral("SortType"), 1);
        ReadOnlyLogon = ini.ReadBool(kLogonItems, QStringLiteral("ReadOnlyFlag"), false);
        for (int n = 0; n < count; ++n) {
            const QString stored =
                ini.ReadString(kLogonItems, QStringLiteral("Item") + QString::number(n), QString());
            bool failed = false;
            const QString entry = zelvar::core::readProtectedValue(stored, &failed);
            // A record is appended even when the entry fails or its key is missing, so the list
            // length matches the count and positions match the ItemN numbers.
            auto rec = std::make_shared<TSortRec>(failed ? TSortRec{} : zelvar::core::parseLogonEntry(entry));
            if (failed) {
                rec->sealedEntry = stored;
                WriteEventLog(1, kSettingsConnectionsEventTag,
                              QStringLiteral("保存された接続情報 (Item%1) を復号できませんでした。"
                                             "この接続は空の内容で読み込み、保存時には元のまま残します。(%2)")
                                  .arg(n)
                                  .arg(DataProtection::lastError()));
            }
            LogonList.append(rec);
        }
    });
}

void SaveLogonItems(const QString& fileName)
{
    zelvar::core::withIniFile(fileName, [](TCustomIniFile& ini) {
        // Without this, a list shortened from five records to three would leave Item3 and Item4
        // behind in the file.
        ini.EraseSection(kLogonItems);
        ini.WriteString(kLogonItems, QStringLiteral("LogonUser"), CurrentUser);
        ini.WriteString(kLogonItems, QStringLiteral("LogonServer"), CurrentServer);
        ini.WriteString(kLogonItems, QStringLiteral("LogonDBComments"), CurrentLogonComment);
        ini.WriteInteger(kLogonItems, QStringLiteral("Count"), int(LogonList.size()));
        ini.WriteBool(kLogonItems, QStringLiteral("ViewStyle"), LogonListViewStyle);
        ini.WriteInteger(kLogonItems, QStringLiteral("SortType"), LogonListSortType);
        ini.WriteBool(kLogonItems, QStringLiteral("ReadOnlyFlag"), ReadOnlyLogon);
        const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy.MM.dd hh:mm:ss"));
        for (int i = 0; i < LogonList.size(); ++i) {
            TSortRec& r = *LogonList[i];
            const QString key = QStringLiteral("Item") + QString::number(i);
            // Comes before the match below because a blank record would match an empty CurrentUser
            // and CurrentServer and be stamped and sealed anew. Once one of the four fields is
            // filled, the record is saved as a normal entry instead.
            if (!r.sealedEntry.isEmpty() && settingsConnectionsIsBlank(r)) {
                ini.WriteString(kLogonItems, key, r.sealedEntry);
                continue;
            }
            // Every record with this user and server is updated, duplicates included. The use
            // count is only lifted from 0 to 1 here; higher counts stay as they are.
            if (r.user == CurrentUser && r.server == CurrentServer) {
                r.lastLogon = stamp;
                if (r.useCount == 0) r.useCount = 1;
                r.readOnly = ReadOnlyLogon;
            }
            bool failed = false;
            const QString value = zelvar::core::protectedValue(zelvar::core::logonEntryText(r), &failed);
            if (failed)
                WriteEventLog(2, QStringLiteral("接続情報保存"),
                              QStringLiteral("接続情報 (Item%1) を保護できないため保存しませんでした。(%2)")
                                  .arg(i)
                                  .arg(DataProtection::lastError()));
            // After a failure the value is empty, so the key keeps its place in the numbering and
            // the clear text does not reach the file.
            ini.WriteString(kLogonItems, key, value);
        }
        ini.UpdateFile();
    });
}

void LoadOtnSettings()
{
    zelvar::core::withConfigIni([](TCustomIniFile& ini) {
        OptOtnAutoLogon = ini.ReadBool(kOtn, QStringLiteral("AutoLogon"), false);
        OptOtnUserName = UnscrambleText(ini.ReadString(kOtn, QStringLiteral("OtnUserName"), QString()));
        const QString stored = ini.ReadString(kOtn, QStringLiteral("OtnPassword"), QString());
        bool failed = false;
        OptOtnPassword = zelvar::core::readProtectedValue(stored, &failed);
        // Cleared on a successful load, so a value kept from an earlier load cannot be written
        // back over a newer password.
        sealedOtnPassword() = failed ? stored : QString();
        if (failed)
            WriteEventLog(1, kSettingsConnectionsEventTag,
                          QStringLiteral("保存されたアカウントのパスワードを復号できませんでした。(%1)")
                              .arg(DataProtection::lastError()));
    });
}

void SaveOtnSettings()
{
    zelvar::core::writeConfigIni([](TCustomIniFile& ini) {
        ini.WriteBool(kOtn, QStringLiteral("AutoLogon"), OptOtnAutoLogon);
        ini.WriteString(kOtn, QStringLiteral("OtnUserName"), ScrambleText(OptOtnUserName));
        QString stored;
        // A password entered since the load takes the other branch and replaces the sealed value.
        if (OptOtnPassword.isEmpty() && !sealedOtnPassword().isEmpty()) {
            stored = sealedOtnPassword();
        } else {
            bool failed = false;
            stored = zelvar::core::protectedValue(OptOtnPassword, &failed);
            if (failed)
                WriteEventLog(
                    2, QStringLiteral("接続情報保存"),
                    QStringLiteral("アカウントのパスワードを保護できないため保存しませんでした。(%1)")
                        .arg(DataProtection::lastError()));
        }
        ini.WriteString(kOtn, QStringLiteral("OtnPassword"), stored);
    });
}
