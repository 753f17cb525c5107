/*
 * Turns the program path and first argument into start-up paths and a logon, and moves settings
 * between the TELO.CFG file and program-wide variables. initStartupPaths has to run first, because
 * opening the settings file, creating the folders and building data paths use the names it sets.
 * Tables of key, variable and default drive the loads and saves, which go through useConfigIni and
 * the shared ConfigIni slot. The auto-logon values are handled outside the tables, since they are
 * stored scrambled and the password sealed. ChooseStartupLogon then picks between the command line
 * and the loaded auto-logon, so it belongs after both have been read.
 */
#include "Settings.h"

#include "EventLog.h"
#include "SettingsConnections.h"
#include "ShellHooks.h"
#include "StrUtils.h"
#include "platform/DataProtection.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <functional>
#include <variant>
#include <vector>

using zelvar::platform::DataProtection;

QString ProgramFolder;
QString BaseFolder;
QString ConfigFileName;
QString DocumentsFolder;
QString HelpFileName;

// These starting values match what the parsers give for an empty logon text: no user, password or
// server, mode "Normal", read-only on.
QString CmdLineUser;
QString CmdLinePassword;
QString CmdLineServer;
QString CmdLineConnectMode = QStringLiteral("Normal");
bool CmdLineReadOnly = true;

// Set together by ChooseStartupLogon, so that user, password, server, mode and read-only flag come
// from the same source.
QString CurrentUser;
QString CurrentPassword;
QString CurrentServer;
QString CurrentConnectMode;
bool ReadOnlyLogon = false;
int StartupLogonSource = 0;

// BOOKMARK and WINDOW are also spelled out in the path functions below, and MACRO in the default
// of OptMacroFolder; a name changed here has to be changed there too.
const QStringList DataFolderNames = {
    QStringLiteral("BOOKMARK"),  QStringLiteral("DATA"),   QStringLiteral("DOC"),
    QStringLiteral("FAVORITES"), QStringLiteral("FILTER"), QStringLiteral("HISTORY"),
    QStringLiteral("MACRO"),     QStringLiteral("SQL"),    QStringLiteral("WINDOW"),
    QStringLiteral("PREVIOUS"),  QStringLiteral("TEMP")};

// Filled by useConfigIni for the length of one load or save and null again afterwards.
// ReadNumberedItems and WriteNumberedItems dereference it without a check.
std::unique_ptr<TCustomIniFile> ConfigIni;

// The values here hold until the settings are loaded; the key tables below repeat them as defaults
// for keys missing from the file, so change both places together.
bool OptSingleInstance = true;
bool OptSaveDatabaseForm = true;
bool OptShowSplashlogo = false;
bool OptExeStartup = false;
bool OptClipboardViewer = false;
bool OptAutoLock = false;
int OptShutdownTime = 10;
bool OptLoadDatabase = false;
// These five have no row in startingKeys: LoadStartupSettings and SaveStartupSettings treat them
// one by one because of their stored form.
QString OptLoadUserName;
QString OptLoadPassword;
QString OptLoadServerName;
QString OptLoadAuthentMode = QStringLiteral("Normal");
bool OptLoadReadOnly = false;

bool OptExclusionBackground = true;
bool OptExclusionInactive = false;
int OptFilterType1 = 1;
int OptFilterType2 = 1;
int OptOVIcon = 4;
// Empty until LoadDefaultSettings runs; its default depends on BaseFolder, which is not known when
// this variable is constructed.
QString OptMacroFolder;
bool OptIgnoreDropErrors = false;
QString OptSqlVariable = QStringLiteral("wSQL");
int OptHistoryMax = 32;
bool OptSelSqlExecute = false;
int OptBuffSize = 20000;
int OptLogOffType = 0;
bool OptShowInvalid = false;
bool OptAlwaysNewest = true;
bool OptMultiSession = false;
bool OptMakeBackup = true;
bool OptUseRecyclebin = true;
bool OptCheckRecyclebin = true;
bool OptTreeShow = true;
QString OptOracleHome;
bool OptInstantClient = false;
QString OptExplainTable = QStringLiteral("PLAN_TABLE");
QString OptStatementId = QStringLiteral("ZTELO");
QString OptFormatDate = QStringLiteral("yyyy/MM/dd");
QString OptFormatTime = QStringLiteral("HH:mm:ss");
int OptNlsDateFormat = 0;
int OptTimeStampFormat = 1;
bool OptShowGridLines = false;
bool OptRowSelect = true;
int OptDBTreeWidth = 230;
int OptTeloWindowWidth = 320;
int OptColumnWidth1 = 140;
int OptColumnWidth2 = 140;
int OptColumnWidth3 = 140;
int OptColumnWidth4 = 140;
int OptHistoryType = 1;
int OptTeloPage = 1;
bool OptSmallLetter = true;
bool OptResultShow = true;
bool OptUsesNamingRule = true;
bool OptDetails = true;
int OptSizeUnit = 1;
int OptLogSwitchDays = 4;

// --- Start-up paths and logon ------------------------------------------------

namespace zelvar::core {

// Takes its input as parameters, so it can run on a made-up path and argument list. For
// "scott/tiger@orcl[Normal],0" the parsers give user "scott", password "tiger", server "orcl",
// mode "Normal" and read-only off.
void initStartupPaths(const QString& programPath, const QStringList& arguments)
{
    ProgramFolder = QFileInfo(programPath).absolutePath();
    // value(1) yields an empty text when the program was started without arguments, so no length
    // check is needed.
    const QString logon = arguments.value(1);
    CmdLineUser = ParseLogonUser(logon);
    CmdLinePassword = ParseLogonPassword(logon);
    CmdLineServer = ParseLogonServer(logon);
    CmdLineConnectMode = ParseLogonMode(logon);
    CmdLineReadOnly = ParseLogonReadOnly(logon);
    // Must come before ConfigFileName, which is built by plain concatenation and relies on the
    // separator at the end of BaseFolder.
    BaseFolder = IncludeBackslash(ProgramFolder);
    ConfigFileName = BaseFolder + QStringLiteral("TELO.CFG");
}

} // namespace zelvar::core

// Needs the QCoreApplication object to exist, because both the file path and the arguments are
// taken from it.
void InitStartupPaths()
{
    zelvar::core::initStartupPaths(QCoreApplication::applicationFilePath(), QCoreApplication::arguments());
}

// The user is what stands before the first "/". Without a "/" the user is empty, and
// ChooseStartupLogon then passes over the command line.
QString ParseLogonUser(const QString& logon)
{
    const qsizetype slash = logon.indexOf(u'/');
    return slash < 0 ? QString() : TrimSpaces(logon.left(slash));
}

// An "@" is required: "scott/tiger" gives no password. In "scott/tiger@orcl" the slash is at 5 and
// the "@" at 11, so 11 - 5 - 1 = 5 characters from position 6 give "tiger". Without a "/", the
// text before the "@" is the password; an "@" ahead of the slash gives an empty one.
QString ParseLogonPassword(const QString& logon)
{
    const qsizetype slash = logon.indexOf(u'/');
    const qsizetype at = logon.indexOf(u'@');
    if (at < 0) return QString();
    if (slash < 0) return TrimSpaces(logon.left(at));
    if (at < slash) return QString();
    return TrimSpaces(logon.mid(slash + 1, at - slash - 1));
}

// Runs from after the first "@" to the first "[" or the end of the text. Without an "@", start is
// 0 and a bare "orcl" is read as the server. A bracket standing before start leaves nothing to
// take and gives the empty text.
QString ParseLogonServer(const QString& logon)
{
    const qsizetype start = logon.indexOf(u'@') + 1; // 0 without "@"
    const qsizetype bracket = logon.indexOf(u'[');
    const qsizetype end = bracket < 0 ? logon.size() : bracket;
    return end <= start ? QString() : TrimSpaces(logon.mid(start, end - start));
}

// No "[" means "Normal", but a "[" without a "]" after the first position gives the empty text:
// indexOf returns -1 for a missing "]", which is less than open. Empty brackets give the empty
// text as well.
QString ParseLogonMode(const QString& logon)
{
    const qsizetype open = logon.indexOf(u'[');
    if (open < 0) return QStringLiteral("Normal");
    const qsizetype close = logon.indexOf(u']');
    if (close < open) return QString();
    return TrimSpaces(logon.mid(open + 1, close - open - 1));
}

// Read-only is the result unless the text after the first comma is exactly "0" once trimmed: ",0"
// turns it off, while ",1", a lone comma and no comma leave it on.
bool ParseLogonReadOnly(const QString& logon)
{
    const qsizetype comma = logon.indexOf(u',');
    return comma < 0 || TrimSpaces(logon.mid(comma + 1)) != QLatin1String("0");
}

// Only the comparison is done in capitals; a server other than "<LOCAL>" keeps its own upper and
// lower case.
QString ServerNameOf(const QString& server)
{
    return server.toUpper() == QLatin1String("<LOCAL>") ? QString() : server;
}

// A source counts only when it has both a user and a password, and the command line goes before
// the stored logon. The stored one also needs OptLoadDatabase. A stored password that could not be
// opened leaves OptLoadPassword empty, so that case ends with source 0.
void ChooseStartupLogon()
{
    auto take = [](const QString& user, const QString& password, const QString& server, const QString& mode,
                   bool readOnly, int source) {
        // The server keeps unquoted user names in capitals, as the logon dialog types them;
        // a name from the command line or the settings is compared with the dictionary too
        // (roles, own objects), so it is taken the same way.
        CurrentUser = user.startsWith(u'"') ? user : user.toUpper();
        CurrentPassword = password;
        CurrentServer = ServerNameOf(server);
        CurrentConnectMode = mode;
        ReadOnlyLogon = readOnly;
        StartupLogonSource = source;
    };
    if (!CmdLineUser.isEmpty() && !CmdLinePassword.isEmpty())
        take(CmdLineUser, CmdLinePassword, CmdLineServer, CmdLineConnectMode, CmdLineReadOnly, 1);
    else if (OptLoadDatabase && !OptLoadUserName.isEmpty() && !OptLoadPassword.isEmpty())
        take(OptLoadUserName, OptLoadPassword, OptLoadServerName, OptLoadAuthentMode, OptLoadReadOnly, 2);
    else
        take(QString(), QString(), QString(), QString(), false, 0);
}

// An existing folder counts as success without a message. After mkpath the folder is looked up
// again, so true is returned only when a directory is really found at the path.
bool CreateDataFolder(const QString& name)
{
    const QString path = BaseFolder + name;
    if (QFileInfo(path).isDir()) return true;
    if (QDir().mkpath(path) && QFileInfo(path).isDir()) {
        zelvar::core::mainForm().ShowStartupStatus(
            QStringLiteral("ディレクトリ ( %1 ) を作成しました。").arg(name));
        return true;
    }
    ShowMsg(QStringLiteral("ディレクトリ ( %1 ) の作成に失敗しました！").arg(name), 1);
    return false;
}

bool CreateDataFolders()
{
    bool all = true;
    // The call stands left of the && so that it runs for every name; with "all" first, one failure
    // would skip the remaining folders.
    for (const QString& name : DataFolderNames)
        all = CreateDataFolder(name) && all;
    return all;
}

// The name is given without folder or extension, as both are added here. "/" separators are used
// because BaseFolder comes from Qt, which uses them in its paths.
QString BookmarkFilePath(const QString& name)
{
    return BaseFolder + QStringLiteral("BOOKMARK/") + name + ".BMK";
}

// Column and window files share the WINDOW folder, and only the extension keeps two files of the
// same name apart.
QString ColumnFilePath(const QString& name)
{
    return BaseFolder + QStringLiteral("WINDOW/") + name + ".COL";
}

QString WindowFilePath(const QString& name)
{
    return BaseFolder + QStringLiteral("WINDOW/") + name + ".WIN";
}

// Without a "/" lastIndexOf gives -1, so mid starts at 0 and the whole text is the file name. A
// path ending in "/" gives the empty text.
QString ExtractFileNameOrEmpty(const QString& path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

// An empty path gives BaseFolder, with its trailing "/"; a bare file name gives the empty text.
// "/a/b.sql" gives "/a", and "/b.sql" gives "/" because cutting at position 0 would lose the root.
QString ExtractFileDirOrBase(const QString& path)
{
    if (path.isEmpty()) return BaseFolder;
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0) return QString();
    return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

// --- Settings store -------------------------------------------------------------

std::unique_ptr<TCustomIniFile> OpenConfigIni()
{
    return std::make_unique<TIniFile>(ConfigFileName);
}

// keyNames serves only to count the matching keys; the values are read as prefix0, prefix1 and so
// on, in number order whatever the order of the names. With three matching keys, prefix0 to
// prefix2 are read. The numbers must therefore run from 0 without gaps, and no other key passed in
// may begin with the same prefix.
void ReadNumberedItems(const QString& section, const QString& prefix, const QStringList& keyNames,
                       QStringList& items)
{
    items.clear();
    int n = 0;
    for (const QString& key : keyNames)
        if (key.startsWith(prefix, Qt::CaseSensitive))
            items << ConfigIni->ReadString(section, prefix + QString::number(n++), QString());
}

// Writes prefix0 up to the last index of items and touches nothing else: an empty list writes
// nothing, and entries with higher numbers are left to the caller.
void WriteNumberedItems(const QString& section, const QString& prefix, const QStringList& items)
{
    for (qsizetype i = 0; i < items.size(); ++i)
        ConfigIni->WriteString(section, prefix + QString::number(i), items[i]);
}

namespace {

// Runs fn with ConfigIni open and frees it on every path; a saver flushes first.
// The file is read once and written at most once for the whole of fn.
void useConfigIni(const std::function<void(TCustomIniFile&)>& fn, bool flush)
{
    // Declared before the Release guard and so destroyed after it: the INI object is gone before
    // the batch ends, even when fn throws.
    zelvar::platform::IniWriteBatch batch(ConfigFileName);
    // Replaces whatever the slot holds, and the guard empties it on leaving. So fn must not start
    // another load or save, and a caller holding ConfigIni open would lose its object.
    ConfigIni = OpenConfigIni();
    struct Release {
        ~Release() { ConfigIni.reset(); }
    } release;
    fn(*ConfigIni);
    // UpdateFile has to come before the commit, so that the changes made by fn are part of the
    // batch. An exception from fn skips both steps.
    if (flush) ConfigIni->UpdateFile();
    batch.commit();
}

// One key of a section: its form, its value and its default.
struct KeyDef {
    const char* key;
    // Points to the program-wide variable itself, so loading and saving need no copy. The three
    // alternatives match the three branches in loadKeys and saveKeys; a new type needs a branch in
    // both.
    std::variant<bool*, int*, QString*> value;
    // A function, not a value, so that a default can depend on state known only at load time, such
    // as BaseFolder. Saving does not use it.
    std::function<QVariant()> def;
};

// The last branch dereferences get_if unchecked: with bool and int ruled out, only the QString
// pointer is left in the variant.
void loadKeys(TCustomIniFile& ini, const QString& section, const std::vector<KeyDef>& keys)
{
    for (const KeyDef& k : keys) {
        const QString key = QString::fromLatin1(k.key);
        if (auto* b = std::get_if<bool*>(&k.value))
            **b = ini.ReadBool(section, key, k.def().toBool());
        else if (auto* i = std::get_if<int*>(&k.value))
            **i = ini.ReadInteger(section, key, k.def().toInt());
        else
            **std::get_if<QString*>(&k.value) = ini.ReadString(section, key, k.def().toString());
    }
}

// Writes each value of the table, including those equal to their default, so after a save a later
// change of a default in the code no longer affects these keys.
void saveKeys(TCustomIniFile& ini, const QString& section, const std::vector<KeyDef>& keys)
{
    for (const KeyDef& k : keys) {
        const QString key = QString::fromLatin1(k.key);
        if (auto* b = std::get_if<bool*>(&k.value))
            ini.WriteBool(section, key, **b);
        else if (auto* i = std::get_if<int*>(&k.value))
            ini.WriteInteger(section, key, **i);
        else
            ini.WriteString(section, key, **std::get_if<QString*>(&k.value));
    }
}

// Captures its own copy of v, since the returned function lives in a static table long after the
// call.
template <class T> std::function<QVariant()> fixed(T v)
{
    return [v] { return QVariant::fromValue(v); };
}

const QString Starting = QStringLiteral("Starting");
const QString Default = QStringLiteral("Default");

const std::vector<KeyDef>& startingKeys()
{
    // Built on the first call and kept; it holds the addresses of the Opt variables, so one table
    // serves both loading and saving.
    static const std::vector<KeyDef> keys = {
        {"SingleInstance", &OptSingleInstance, fixed(true)},
        {"SaveDatabaseForm", &OptSaveDatabaseForm, fixed(true)},
        {"ShowSplashlogo", &OptShowSplashlogo, fixed(false)},
        {"ExeStartup", &OptExeStartup, fixed(false)},
        {"ClipboardViewer", &OptClipboardViewer, fixed(false)},
        {"AutoLock", &OptAutoLock, fixed(false)},
        {"ShutdownTime", &OptShutdownTime, fixed(10)},
        {"LoadDatabase", &OptLoadDatabase, fixed(false)},
    };
    return keys;
}

// The texts are the key names in the settings file. Spellings such as "MakeBuckup" and
// "ExplanTable" must stay as they are, or values already stored under them would no longer be
// found.
const std::vector<KeyDef>& defaultKeys()
{
    static const std::vector<KeyDef> keys = {
        {"ExclusionBackground", &OptExclusionBackground, fixed(true)},
        {"ExclusionInactive", &OptExclusionInactive, fixed(false)},
        {"FilterType1", &OptFilterType1, fixed(1)},
        {"FilterType2", &OptFilterType2, fixed(1)},
        {"OVIcon", &OptOVIcon, fixed(4)},
        {"MacroFolder", &OptMacroFolder, [] { return QVariant(BaseFolder + QStringLiteral("MACRO")); }},
        {"DropError", &OptIgnoreDropErrors, fixed(false)},
        {"SQLVariable", &OptSqlVariable, fixed(QStringLiteral("wSQL"))},
        {"HistoryMax", &OptHistoryMax, fixed(32)},
        {"SelSQLExecute", &OptSelSqlExecute, fixed(false)},
        {"BuffSize", &OptBuffSize, fixed(20000)},
        {"LogOffType", &OptLogOffType, fixed(0)},
        {"ShowInvalid", &OptShowInvalid, fixed(false)},
        {"AlwaysNewest", &OptAlwaysNewest, fixed(true)},
        {"MultiSession", &OptMultiSession, fixed(false)},
        {"MakeBuckup", &OptMakeBackup, fixed(true)},
        {"UseRecyclebin", &OptUseRecyclebin, fixed(true)},
        {"CheckRecyclebin", &OptCheckRecyclebin, fixed(true)},
        {"TreeShow", &OptTreeShow, fixed(true)},
        {"OracleHome", &OptOracleHome, fixed(QString())},
        {"InstantClient", &OptInstantClient, fixed(false)},
        {"ExplanTable", &OptExplainTable, fixed(QStringLiteral("PLAN_TABLE"))},
        {"StatementId", &OptStatementId, fixed(QStringLiteral("ZTELO"))},
        {"FormatDate", &OptFormatDate, fixed(QStringLiteral("yyyy/MM/dd"))},
        {"FormatTime", &OptFormatTime, fixed(QStringLiteral("HH:mm:ss"))},
        {"NlsDateFormat", &OptNlsDateFormat, fixed(0)},
        {"TimeStampFormat", &OptTimeStampFormat, fixed(1)},
        {"ShowGridLines", &OptShowGridLines, fixed(false)},
        {"RowSel", &OptRowSelect, fixed(true)},
        {"DBTreeWidth", &OptDBTreeWidth, fixed(230)},
        {"TeloWindowWidth", &OptTeloWindowWidth, fixed(320)},
        {"ColumnWidth1", &OptColumnWidth1, fixed(140)},
        {"ColumnWidth2", &OptColumnWidth2, fixed(140)},
        {"ColumnWidth3", &OptColumnWidth3, fixed(140)},
        {"ColumnWidth4", &OptColumnWidth4, fixed(140)},
        {"HistoryType", &OptHistoryType, fixed(1)},
        {"TeloPage", &OptTeloPage, fixed(1)},
        {"SmallLetter", &OptSmallLetter, fixed(true)},
        {"ResultShow", &OptResultShow, fixed(true)},
        {"UsesNamingRule", &OptUsesNamingRule, fixed(true)},
    };
    return keys;
}

// These rows go to the same section as defaultKeys but are loaded and saved separately, so a key
// name may appear in only one of the two tables.
const std::vector<KeyDef>& viewKeys()
{
    static const std::vector<KeyDef> keys = {
        {"Details", &OptDetails, fixed(true)},
        {"Size", &OptSizeUnit, fixed(1)},
        {"LogSwitchDays", &OptLogSwitchDays, fixed(4)},
    };
    return keys;
}

// The stored auto-logon password as read, when it could not be opened: written
// back unchanged so that it is not lost while the user has not given a new one.
QString unopenedLoadPassword;
// The stored auto-logon password is in the older shifted form: the next save
// stores it sealed.
bool loadPasswordInOldForm = false;

} // namespace

void LoadStartupSettings()
{
    useConfigIni(
        [](TCustomIniFile& ini) {
            loadKeys(ini, Starting, startingKeys());
            OptLoadUserName =
                UnscrambleText(ini.ReadString(Starting, QStringLiteral("LoadUserName"), QString()));
            OptLoadServerName =
                UnscrambleText(ini.ReadString(Starting, QStringLiteral("LoadServerName"), QString()));
            const QString mode = ini.ReadString(Starting, QStringLiteral("LoadAuthentMode"), QString());
            // Tests for null, not for empty: the null default passed to ReadString stands for
            // "Normal", while an empty stored text goes through UnscrambleText like the other
            // values.
            OptLoadAuthentMode = mode.isNull() ? QStringLiteral("Normal") : UnscrambleText(mode);
            OptLoadReadOnly = ini.ReadBool(Starting, QStringLiteral("LoadReadOnly"), false);

            const QString stored = ini.ReadString(Starting, QStringLiteral("LoadPassword"), QString());
            // Cleared before the early return below, so that loading again does not keep a
            // password or flag from the previous load when the file has none.
            unopenedLoadPassword.clear();
            OptLoadPassword.clear();
            loadPasswordInOldForm = false;
            if (stored.isEmpty()) return;
            // The stored text itself tells its form: one that isProtected does not recognise is
            // taken as the shifted form and marked for resealing.
            if (!DataProtection::isProtected(stored)) {
                OptLoadPassword = UnscrambleText(stored); // the older shifted form
                loadPasswordInOldForm = true;
            } else if (auto plain = DataProtection::unprotect(stored)) {
                OptLoadPassword = *plain;
            } else {
                zelvar::core::tellDamagedKeyFileOnce();
                // OptLoadPassword stays empty here. SaveStartupSettings recognises this pair,
                // empty password and kept text, and writes the text back.
                unopenedLoadPassword = stored;
                WriteEventLog(1, QStringLiteral("設定読込"),
                              QStringLiteral("自動ログオンのパスワードを復号できませんでした。(%1)")
                                  .arg(DataProtection::lastError()));
            }
        },
        false);
}

void SaveStartupSettings()
{
    useConfigIni(
        [](TCustomIniFile& ini) {
            saveKeys(ini, Starting, startingKeys());
            ini.WriteString(Starting, QStringLiteral("LoadUserName"), ScrambleText(OptLoadUserName));
            // Comes before sealing, because protecting the empty password would replace the stored
            // text. Once a new password has been given, OptLoadPassword is not empty and the next
            // branch stores it instead.
            if (OptLoadPassword.isEmpty() && !unopenedLoadPassword.isEmpty()) {
                ini.WriteString(Starting, QStringLiteral("LoadPassword"), unopenedLoadPassword);
            } else if (auto sealed = DataProtection::protect(OptLoadPassword)) {
                zelvar::core::tellKeyFileNotice();
                ini.WriteString(Starting, QStringLiteral("LoadPassword"), *sealed);
                // The file now holds the new sealed password, so the kept text is out of date and
                // ResealStartupPassword has nothing left to do. Both stay set when protect fails.
                unopenedLoadPassword.clear();
                loadPasswordInOldForm = false;
            } else {
                // Never store the password in the clear: leave the stored value as it is.
                WriteEventLog(
                    2, QStringLiteral("設定保存"),
                    QStringLiteral("自動ログオンのパスワードを保護できないため保存しませんでした。(%1)")
                        .arg(DataProtection::lastError()));
            }
            ini.WriteString(Starting, QStringLiteral("LoadServerName"), ScrambleText(OptLoadServerName));
            ini.WriteString(Starting, QStringLiteral("LoadAuthentMode"), ScrambleText(OptLoadAuthentMode));
            ini.WriteBool(Starting, QStringLiteral("LoadReadOnly"), OptLoadReadOnly);
        },
        true);
}

void ResealStartupPassword()
{
    // Returns before the settings file is opened, so the call costs nothing when the password was
    // absent, already sealed or not opened.
    if (!loadPasswordInOldForm) return;
    useConfigIni(
        [](TCustomIniFile& ini) {
            // Only when the file still holds the password that was read: a value
            // changed meanwhile by another copy or by hand is not overwritten.
            const QString stored = ini.ReadString(Starting, QStringLiteral("LoadPassword"), QString());
            // isProtected is asked first so that a sealed text is not run through UnscrambleText.
            // The comparison is made on the plain password, as the stored text is still in the
            // shifted form.
            if (DataProtection::isProtected(stored) || UnscrambleText(stored) != OptLoadPassword) {
                // Another value has taken the place of the one that was read, so later calls need
                // not look again. The return leaves only the lambda; useConfigIni still finishes
                // its update and commit.
                loadPasswordInOldForm = false;
                return;
            }
            if (auto sealed = DataProtection::protect(OptLoadPassword)) {
                zelvar::core::tellKeyFileNotice();
                ini.WriteString(Starting, QStringLiteral("LoadPassword"), *sealed);
                loadPasswordInOldForm = false;
            } else {
                // The flag is left set, so a later call or save in this run can try the sealing
                // again.
                WriteEventLog(
                    2, QStringLiteral("設定保存"),
                    QStringLiteral("自動ログオンのパスワードを保護できないため、元の形のまま残しました。(%1)")
                        .arg(DataProtection::lastError()));
            }
        },
        true);
}

// Needs BaseFolder to be set, because the default of the macro folder is computed during this call
// when the key is missing.
void LoadDefaultSettings()
{
    useConfigIni([](TCustomIniFile& ini) { loadKeys(ini, Default, defaultKeys()); }, false);
}

void SaveDefaultSettings()
{
    useConfigIni([](TCustomIniFile& ini) { saveKeys(ini, Default, defaultKeys()); }, true);
}

void LoadViewOptions()
{
    useConfigIni([](TCustomIniFile& ini) { loadKeys(ini, Default, viewKeys()); }, false);
}

// Saves the three view options alone, without writing the other [Default] variables, which may
// hold values not yet meant for the file.
void SaveViewOptions()
{
    useConfigIni([](TCustomIniFile& ini) { saveKeys(ini, Default, viewKeys()); }, true);
}
