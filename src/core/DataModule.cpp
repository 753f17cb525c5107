/*
 * Owns the main database session and the shared dictionary queries, and carries out connect, test
 * and disconnect. The TdmMain constructor sets up sessions and queries, publishes dmMain, then
 * locates the client and reads the server aliases. ConnectDatabase puts the current logon values
 * into DB and opens it; DBAfterConnect then reads the version, sets the version and DBA flags and
 * informs the main form, actions and plug-ins. Queries find their session by name, and
 * ConnectDatabase changes that name, so the shared queries it uses again have to be bound anew
 * afterwards.
 */
#include "core/DataModule.h"

#include "core/EventLog.h"
#include "core/InstanceReaders.h"
#include "core/ObjectWatch.h"
#include "core/Settings.h"
#include "core/SettingsDesktop.h"
#include "core/SettingsTools.h"
#include "core/ShellHooks.h"
#include "platform/Screen.h"
#include "platform/TextFiles.h"

#include <QDir>
#include <QFile>

// Null before the module exists and after it is destroyed; the free functions here test it before
// use.
TdmMain* dmMain = nullptr;
// The version and its flags are set on connect and not cleared on disconnect, so they go on
// describing the last server.
QString ServerVersion;
bool Server9OrLater = false;
bool Server10OrLater = false;
bool Server11OrLater = false;
bool IsDbaUser = false;
QString TnsNamesPath;
QStringList ServerAliasList;

namespace {

TOCIQuery* sharedQuery(QObject* owner, int rowsetSize)
{
    auto* q = new TOCIQuery(owner);
    q->FetchParams.RowsetSize = rowsetSize;
    q->FetchParams.FetchExact = -1;
    q->ReadOnly = true;
    // The link to the session is this name, not a pointer; ConnectDatabase has to replace it once
    // the session is renamed.
    q->SetDatabaseName(QStringLiteral("DB"));
    return q;
}

void setUpSession(TOCIDatabase* db, const QString& name)
{
    db->SetDatabaseName(name);
    db->InitModes = dmThreaded;
    // No prompt is wanted, because connectWithLogon supplies user, password and server.
    db->LoginPrompt = false;
    db->LoginFields = lfService;
    // Minutes are written nn because mm is the month. CreateSubDatabase copies these format
    // settings from SDB, so a change here reaches the sub sessions too.
    db->DefaultDataFormat.DateTimeFormat = QStringLiteral("dd.mm.yyyy hh:nn:ss");
    db->DefaultDataFormat.StrsTrim = false;
    db->DefaultDataFormat.StrsEmpty2Null = false;
    db->WaitCursor = zelvar::platform::crDefault;
    db->ShowWaitForm = false;
}

int majorVersion(const QString& version)
{
    // Compared as a number because text would sort "10" before "9": "10.2.0.4.0" gives 10. An
    // empty or unreadable version gives 0, which makes the IsVersion tests false.
    const QString head = version.section(QLatin1Char('.'), 0, 0).trimmed();
    bool ok = false;
    int major = head.toInt(&ok);
    return ok ? major : 0;
}

// Connects DB with the current logon values.
void connectWithLogon(TOCIDatabase* db)
{
    db->UserName = CurrentUser;
    db->Password = CurrentPassword;
    db->ServerName = ServerNameOf(CurrentServer);
    db->AuthentMode = AuthentModeOf(CurrentConnectMode);
    db->LoginPrompt = false;
    db->Open();
}

// The server's trace folder for the [TrcDir] default; unchanged on a database error.
bool readUserDumpDest(QString& folder)
{
    // Can be called at a time without a connection; folder then stays untouched.
    if (!dmMain || !dmMain->DB->Connected()) return false;
    return GetUserDumpDest(folder);
}

} // namespace

// --- module -----------------------------------------------------------------------------

TdmMain::TdmMain(QObject* owner) : QObject(owner)
{
    DB = new TOCIDatabase(this);
    setUpSession(DB, QStringLiteral("DB"));
    DicQuery = sharedQuery(this, 100);
    SDB = new TOCIDatabase(this);
    setUpSession(SDB, QStringLiteral("SDB"));
    AnaQuery1 = sharedQuery(this, 100);
    AnaQuery2 = sharedQuery(this, 100);
    AnaQuery3 = sharedQuery(this, 100);
    AnaQuery4 = sharedQuery(this, 100);
    AnaQuery5 = sharedQuery(this, 100);
    AnaQuery6 = sharedQuery(this, 100);
    ObjQuery = sharedQuery(this, 100);
    PlugInQuery = sharedQuery(this, 100);
    PlugInQuery->FetchParams.FetchExact = 0;
    zelvar::core::setUpObjectWatchQueries(*this);
    // Hooked before anything opens DB, so the first connect already runs the handlers.
    HookConnectEvents();
    DB->OnError = [this](TOCIDatabase* sender, const EDatabaseError& e) { DBError(sender, e); };
    // Set before the reader is installed, because readUserDumpDest works through dmMain.
    dmMain = this;
    zelvar::core::setUserDumpDestReader(readUserDumpDest);
    DataModuleCreate();
}

TdmMain::~TdmMain()
{
    // The queries go before the sessions they use.
    for (TOCIQuery* q :
         {DicQuery, AnaQuery1, AnaQuery2, AnaQuery3, AnaQuery4, AnaQuery5, AnaQuery6, ObjQuery, PlugInQuery})
        delete q;
    // The handlers capture this module, so they are removed before DB goes: a disconnect during
    // its deletion must not call into a module being destroyed.
    DB->AfterConnect = nullptr;
    DB->AfterDisconnect = nullptr;
    DB->OnError = nullptr;
    // Deleted by hand although the module is their parent, which fixes the order; Qt takes a
    // deleted child off its parent's list, so it is not deleted twice.
    delete DB;
    delete SDB;
    // If another module has been published meanwhile, its pointer and reader stay.
    if (dmMain == this) {
        dmMain = nullptr;
        zelvar::core::setUserDumpDestReader(nullptr);
    }
}

void TdmMain::DataModuleCreate()
{
    // The configured home has to be known before LoadClient below looks for a client.
    if (!OptOracleHome.isEmpty()) {
        DB->OracleHome = OptOracleHome;
        DB->InstantClient = OptInstantClient;
    }
    // An instant client takes tnsnames.ora from its own folder. Otherwise a path that is already
    // set is kept, and only an empty one is asked of the client.
    if (OptInstantClient) {
        TnsNamesPath =
            QDir(QDir::fromNativeSeparators(OptOracleHome)).filePath(QStringLiteral("tnsnames.ora"));
        SetOracleEnvironment(OptOracleHome);
    } else if (TnsNamesPath.isEmpty()) {
        try {
            DB->LoadClient();
            TnsNamesPath = DB->TnsNamesPath();
        } catch (const EDatabaseError& e) {
            // No client yet: the first connect reports it.
            WriteEventLog(1, QStringLiteral("ｸﾗｲｱﾝﾄ･ﾗｲﾌﾞﾗﾘ"), e.Message());
        }
    }
    // A missing file is no error; the alias list is then left as it is.
    if (!TnsNamesPath.isEmpty() && QFile::exists(TnsNamesPath)) {
        try {
            ReadTnsNames(TnsNamesPath, ServerAliasList);
        } catch (const EDatabaseError& e) {
            // A damaged tnsnames file keeps the aliases before the fault; the
            // program starts all the same.
            WriteEventLog(2, QStringLiteral("tnsnames.ora"), e.Message());
        }
    }
    // The names file is settled only now, so it is handed to the session here.
    if (!OptOracleHome.isEmpty()) {
        DB->OracleHome = OptOracleHome;
        DB->TnsName = TnsNamesPath;
        DB->InstantClient = OptInstantClient;
    }
    FConnectCount = 0;
    zelvar::core::oraUtilityClientHome() = DB->ClientHome();
    LoadOraUtilityPaths();
}

std::unique_ptr<TOCIQuery> TdmMain::CreateQuery()
{
    // The caller owns the query. It takes the session name of this moment and does not follow a
    // later rename, so it suits short use rather than keeping.
    auto q = std::make_unique<TOCIQuery>();
    q->FetchParams.RowsetSize = 1000;
    q->SetDatabaseName(DB->DatabaseName());
    q->ReadOnly = true;
    return q;
}

void TdmMain::HookConnectEvents()
{
    // TestConnection empties both events; this call puts them back.
    DB->AfterConnect = [this](TOCIDatabase* sender) { DBAfterConnect(sender); };
    DB->AfterDisconnect = [this](TOCIDatabase* sender) { DBAfterDisConnect(sender); };
}

std::unique_ptr<TOCIDatabase> TdmMain::CreateSubDatabase()
{
    auto sub = std::make_unique<TOCIDatabase>();
    // After the first connect this gives "SDB1". The client settings come from DB so that the
    // server alias resolves the same way.
    sub->SetDatabaseName(SDB->DatabaseName() + QString::number(FConnectCount));
    sub->OracleHome = DB->OracleHome;
    sub->TnsName = DB->TnsName;
    sub->InstantClient = DB->InstantClient;
    sub->DefaultDataFormat = SDB->DefaultDataFormat;
    // The session is returned open; a failed logon leaves as an exception, and the caller gets no
    // session.
    connectWithLogon(sub.get());
    return sub;
}

bool TdmMain::CanReadDbaViews()
{
    try {
        // For an ordinary user a failing SELECT is the expected answer. On a session of its own it
        // does not pass through the error handler of DB.
        std::unique_ptr<TOCIDatabase> probe = CreateSubDatabase();
        std::unique_ptr<TOCIQuery> q = CreateQuery();
        // CreateQuery bound the query to DB; without this line the main session would be probed.
        q->SetDatabaseName(probe->DatabaseName());
        for (const char* view : {"DBA_SYS_PRIVS", "DBA_ROLES", "DBA_ROLE_PRIVS"}) {
            q->Close();
            q->SQL.Clear();
            q->SQL.Add(QStringLiteral("/* Zelvar */ SELECT * FROM SYS.%1").arg(QLatin1String(view)));
            q->Open();
        }
        // The query has to go before its session. When an exception leaves the block, the reverse
        // order of declaration does the same.
        q.reset();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TdmMain::UserHasRole(const QString& userName, const QString& roleName)
{
    try {
        std::unique_ptr<TOCIQuery> q = CreateQuery();
        q->SQL.Add(QStringLiteral("/* Zelvar */ SELECT"));
        q->SQL.Add(QStringLiteral("  COUNT(*) CNT"));
        q->SQL.Add(QStringLiteral("FROM"));
        q->SQL.Add(QStringLiteral("  SYS.DBA_ROLES R,"));
        q->SQL.Add(QStringLiteral("  SYS.DBA_ROLE_PRIVS P"));
        q->SQL.Add(QStringLiteral("WHERE"));
        q->SQL.Add(QStringLiteral("  P.GRANTEE = :USERNAME AND"));
        q->SQL.Add(QStringLiteral("  P.GRANTED_ROLE = :ROLE AND"));
        // The filters on P carry no (+), so they discard the rows the outer join would add: a user
        // without the grant counts 0. Only a direct grant is found, not a role that comes through
        // another role.
        q->SQL.Add(QStringLiteral("  R.ROLE = P.GRANTED_ROLE(+)"));
        q->ParamByName(QStringLiteral("USERNAME"))->SetAsString(userName);
        q->ParamByName(QStringLiteral("ROLE"))->SetAsString(roleName);
        q->Open();
        // COUNT returns a row even when nothing matches, so the field can be read without testing
        // for the end.
        return q->FieldByName(QStringLiteral("CNT"))->AsInteger() > 0;
    } catch (const std::exception&) {
        return false;
    }
}

void TdmMain::DBAfterConnect(TOCIDatabase*)
{
    // Read first, as the flags below derive from it and dictionary readers such as
    // GetTableConstraints choose their SQL by them. If the version cannot be read, all three are
    // false.
    ServerVersion = GetOracleVersion();
    Server9OrLater = IsVersion9OrLater(ServerVersion);
    Server10OrLater = IsVersion10OrLater(ServerVersion);
    Server11OrLater = IsVersion11OrLater(ServerVersion);
    // Reset so that the answer for an earlier user does not linger. UserHasRole reads DBA views
    // itself, so it is asked only once they are known to be readable.
    IsDbaUser = false;
    if (CanReadDbaViews()) IsDbaUser = UserHasRole(CurrentUser, QStringLiteral("DBA"));
    zelvar::core::mainForm().ShowDbaMenus(IsDbaUser);
    NotifyActionsConnectionChange();
    NotifyPlugInsConnectionChange();
    StartupLogonSource = 0;
    if (OptShowBookmark) zelvar::core::mainForm().LoadBookmarks();
}

void TdmMain::DBAfterDisConnect(TOCIDatabase*)
{
    // On a reconnect this runs when the old session closes, so its bookmarks are saved before
    // DBAfterConnect loads them for the new one.
    zelvar::core::mainForm().ShowDbaMenus(false);
    NotifyActionsConnectionChange();
    NotifyPlugInsConnectionChange();
    if (OptShowBookmark) zelvar::core::mainForm().SaveBookmarks();
}

void TdmMain::DBError(TOCIDatabase*, const EDatabaseError& error)
{
    // Kept for connectDB, which shows this text in its failure box.
    FLastErrorText = error.Message();
}

// --- version and environment ----------------------------------------------------------------

QString GetOracleVersion()
{
    if (!dmMain) return {};
    try {
        std::unique_ptr<TOCIQuery> q = dmMain->CreateQuery();
        // MAX folds the matching products into one row, and still gives a row when none matches.
        q->SQL.Add(QStringLiteral("SELECT MAX(VERSION) \"Ver\""));
        q->SQL.Add(QStringLiteral("FROM PRODUCT_COMPONENT_VERSION"));
        q->SQL.Add(QStringLiteral("WHERE UPPER(PRODUCT) LIKE '%ORACLE%'"));
        q->Open();
        return q->FieldByName(QStringLiteral("Ver"))->AsString();
    } catch (const EDatabaseError& e) {
        WriteEventLog(2, QStringLiteral("ｵﾗｸﾙ･ﾊﾞｰｼﾞｮﾝ取得(SELECT)"), e.Message());
        return {};
    }
}

bool IsVersion9OrLater(const QString& version)
{
    // The tests compare with the release before: "9.2.0.1.0" gives 9, and 9 > 8 holds.
    return majorVersion(version) > 8;
}
bool IsVersion10OrLater(const QString& version)
{
    return majorVersion(version) > 9;
}
bool IsVersion11OrLater(const QString& version)
{
    return majorVersion(version) > 10;
}
bool IsVersion12OrLater(const QString& version)
{
    return majorVersion(version) > 11;
}

void SetOracleEnvironment(const QString& oracleHome)
{
    const QString home = QDir::toNativeSeparators(oracleHome);
    const QString path = qEnvironmentVariable("PATH");
    // The home goes in front so that its libraries are found before those of another installation.
    // This changes the whole process and has to happen before the client is loaded.
    qputenv("PATH", (home + QDir::listSeparator() + path).toLocal8Bit());
    qputenv("TNS_ADMIN", home.toLocal8Bit());
    qputenv("NLS_LANG", QByteArrayLiteral("JAPANESE_JAPAN.JA16SJIS"));
}

TOCIAuthentMode AuthentModeOf(const QString& connectMode)
{
    // Case and outer blanks do not matter: " sysdba " gives amSysDba. An empty or unknown mode
    // falls back to amDefault.
    const QString mode = connectMode.trimmed().toUpper();
    if (mode == QLatin1String("SYSDBA")) return amSysDba;
    if (mode == QLatin1String("SYSOPER")) return amSysOper;
    return amDefault;
}

void ReadTnsNames(const QString& fileName, QStringList& aliases)
{
    // Emptied before the file is opened, so an unreadable file leaves no aliases.
    aliases.clear();
    QFile file(fileName);
    if (!zelvar::platform::openRegularFile(file)) return;
    const QByteArray bytes = file.readAll();
    // Latin-1 maps each byte to one character, so decoding cannot fail whatever encoding the file
    // has.
    const QString text = QString::fromLatin1(bytes);
    bool comment = false, quote = false;
    // Names count as aliases only outside parentheses: "A, B = (X = (Y))" gives A and B, while X
    // and Y are passed over.
    int depth = 0;
    const int n = text.size();
    auto aliasChar = [](QChar c) {
        return c.isLetterOrNumber() || c == QLatin1Char('#') || c == QLatin1Char('$') ||
               c == QLatin1Char('-') || c == QLatin1Char('.') || c == QLatin1Char('_');
    };
    for (int i = 0; i < n;) {
        const QChar c = text[i];
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            // A line end closes a comment but neither a quote nor a parenthesis, so an entry may
            // span lines.
            comment = false;
        } else if (comment) {
        } else if (c == QLatin1Char('#') && !quote) {
            comment = true;
        } else if (c == QLatin1Char('\'')) {
            // Within quotes, parentheses, words and "#" have no meaning.
            quote = !quote;
        } else if (quote) {
        } else if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')')) {
            // Aliases found so far stay in the caller's list: "A=(X))" adds A and throws at the
            // second closing parenthesis.
            if (--depth < 0)
                throw EDatabaseError(
                    QStringLiteral("Too many close braces in names file after alias (NOE105/DB)"));
        } else if (depth == 0 && c.isLetterOrNumber()) {
            int j = i;
            while (j < n && aliasChar(text[j]))
                ++j;
            aliases << text.mid(i, j - i);
            // The index already stands behind the alias, so the increment at the loop's end is
            // skipped. For "DB1.WORLD=" it moves from 0 to 9, the "=".
            i = j;
            continue;
        }
        ++i;
    }
}

// --- the shell's connect services ---------------------------------------------------------------

namespace {
bool connectDB(bool raiseCount)
{
    TdmMain* dm = dmMain;
    if (!dm) return false;
    // Raised before the attempt, so a failed connect uses up a number too.
    if (raiseCount) ++dm->FConnectCount;
    BeginWaitCursor(zelvar::platform::crHourGlass);
    // A failed logon is reported once, by the box below: an error event that windows
    // installed on the session (an SQL editor's box) stays out of the connect.
    TOCIErrorEvent onError = dm->DB->OnError;
    dm->DB->OnError = [dm](TOCIDatabase* sender, const EDatabaseError& e) { dm->DBError(sender, e); };
    // The destructor puts the caller's handler back on both ways out, including the return after a
    // failure, and there only once the message box has closed.
    struct RestoreOnError {
        TOCIDatabase* db;
        TOCIErrorEvent& event;
        ~RestoreOnError() { db->OnError = std::move(event); }
    } restore{dm->DB, onError};
    try {
        // Closing ends the old session and runs its disconnect handler, if hooked, before the
        // logon values are replaced.
        dm->DB->Close();
        // The count is appended to the name in use, so the name grows: "DB" becomes "DB1", then
        // "DB12".
        if (raiseCount) dm->DB->SetDatabaseName(dm->DB->DatabaseName() + QString::number(dm->FConnectCount));
        connectWithLogon(dm->DB);
    } catch (const std::exception& e) {
        EndWaitCursor();
        // For a database error the text comes from FLastErrorText, which DBError filled; other
        // exceptions bring their own.
        const EDatabaseError* db = dynamic_cast<const EDatabaseError*>(&e);
        const QString reason = db ? dm->FLastErrorText : QString::fromLocal8Bit(e.what());
        const QString failed = QStringLiteral("データベースの接続に失敗しました。");
        // The window shows the disconnected state before the box.
        zelvar::core::mainForm().ShowConnectStatus(failed);
        ShowMsg(failed + QStringLiteral("\r\n\r\n") + reason, 1);
        return false;
    }
    EndWaitCursor();
    return true;
}
} // namespace

bool ConnectDatabase()
{
    // DBAfterConnect has already run when the queries below are bound, so during that handler they
    // still carry the old name; the version and role checks there use CreateQuery instead.
    if (!connectDB(true)) return false;
    const QString name = dmMain->DB->DatabaseName();
    dmMain->ObjQuery->SetDatabaseName(name);
    dmMain->DicQuery->SetDatabaseName(name);
    dmMain->PlugInQuery->SetDatabaseName(name);
    return true;
}

bool TestConnection()
{
    if (!dmMain) return false;
    TOCIDatabase* db = dmMain->DB;
    // Unhooked so that a test changes no menus, flags or bookmarks.
    db->AfterConnect = nullptr;
    db->AfterDisconnect = nullptr;
    // False keeps the session's name and the count, so the shared queries stay bound. An open
    // session is closed by the test.
    const bool ok = connectDB(false);
    if (ok) ShowMsg(QStringLiteral("接続に成功しました！"), 0);
    try {
        // Closed after either outcome; an error in closing is ignored because the answer concerns
        // the logon.
        db->Close();
    } catch (const EDatabaseError&) {
    }
    return ok;
}
