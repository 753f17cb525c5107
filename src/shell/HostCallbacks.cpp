/*
 * Answers the calls that loaded modules make back into the program through plain function
 * pointers, each known by an id. Callbacks is instantiated once per ModuleTable; its table() maps
 * ids to functions, and registerHostCallbacks hands the pairs to a module. From then on, calls
 * come straight from the module and work on program-wide state such as frmMain, dmMain and the
 * settings. ExecuteSql fills one query shared by both tables, and the move and field callbacks
 * work on whatever result it left open. Texts built for a module live in buffers(), so the module
 * gets pointers it does not own.
 */
#include "HostCallbacks.h"

#include "Main.h"
#include "MainServices.h"
#include "WindowOpeners.h"

#include "core/DataModule.h"
#include "core/EventLog.h"
#include "core/KeyColumnLookups.h"
#include "core/Settings.h"
#include "oci/OCIDataSet.h"
#include "oci/OCIErrors.h"
#include "oci/OCIFields.h"

#include <QApplication>
#include <QLibrary>
#include <QMdiSubWindow>
#include <array>
#include <map>
#include <string>

namespace zelvar::shell {

namespace {

// Must match the number of ModuleTable enumerators, because int(table) is used directly as an
// array index below.
constexpr int TableCount = 2;
// Upper bound for callback ids that return text: keep() indexes with the id unchecked, so such an
// id has to lie in 0 to 255.
constexpr int MaxId = 256;

// The text buffers: one per table and id, and the four out-texts of the logon.
struct TextBuffers {
    // Indexed by table, then by callback id, so a text fetched by an action module is not
    // overwritten when a plug-in calls the same id.
    std::array<std::array<std::u16string, MaxId>, TableCount> byId;
    // Kept apart from byId because one GetLogonInfo call hands out four texts at once, in the
    // order user, password, server, mode.
    std::array<std::array<std::u16string, 4>, TableCount> logon;
};
// Created on first use and kept until the program ends, since modules hold raw pointers into these
// strings.
TextBuffers& buffers()
{
    static TextBuffers b;
    return b;
}

// Copies the text into the slot of this table and id and returns a zero-terminated pointer to it.
// The next call with the same pair reuses the slot: after GetFieldText(0) and then
// GetFieldText(1), the first pointer no longer stands for field 0, so a module has to copy a text
// it wants to keep. Texts of different ids, such as a field's name and its value, can be held side
// by side.
const char16_t* keep(ModuleTable table, int id, const QString& text)
{
    std::u16string& buffer = buffers().byId[int(table)][id];
    buffer.assign(reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size()));
    return buffer.c_str();
}

// Reads up to the terminating zero, so the module must pass a terminated text; a null pointer
// becomes an empty QString.
QString fromModule(const char16_t* text)
{
    return text ? QString::fromUtf16(text) : QString();
}

// True is -1, all bits set, so a module has to test the result against zero and not compare it
// with 1.
int32_t boolResult(bool value)
{
    return value ? -1 : 0;
}

// The data module may not exist, so it is tested before its DB is asked.
bool connected()
{
    return dmMain && dmMain->DB->Connected();
}

// The same query object serves both tables: a statement run by one module replaces the result that
// another was reading.
TOCIQuery* pluginQuery()
{
    return dmMain ? dmMain->PlugInQuery : nullptr;
}

// The field of the shared result, or nullptr outside its range or with no open result.
TField* resultField(int32_t index)
{
    TOCIQuery* q = pluginQuery();
    if (!q || !q->Active() || index < 0 || index >= q->FieldCount()) return nullptr;
    return q->Fields(index);
}

// Runs a move of the shared result: 0, the server code of a database error, or -1
// when no result is open or another failure happened.
template <typename Move> int32_t moveResult(Move move)
{
    try {
        TOCIQuery* q = pluginQuery();
        if (!q || !q->Active()) return -1;
        move(*q);
        return 0;
    } catch (const EOCINativeError& e) {
        // Only EOCINativeError carries a server code; every other exception falls through to the
        // -1 below.
        return e.ErrorCode();
    } catch (...) {
        return -1;
    }
}

int majorOfServer()
{
    const QString head = ServerVersion.section(QLatin1Char('.'), 0, 0).trimmed();
    bool ok = false;
    const int major = head.toInt(&ok);
    return ok ? major : 0;
}

// Strictly newer: with server version "10.2.0", NewerThan9 answers -1 and NewerThan10 answers 0.
// Without a connection the answer is 0 as well, so a module cannot tell an old server from a
// missing one here.
int32_t serverNewerThan(int major)
{
    try {
        return boolResult(connected() && majorOfServer() > major);
    } catch (...) {
        return 0;
    }
}

// The window classes of id 24 in the order they are tested, and the class each kind
// of id 28 finds or creates.
const std::vector<std::pair<int, QString>>& windowKinds()
{
    // Read in both directions: windowKindOf goes from widget to code and takes the first class
    // that accepts it, openWindow goes from code to class name. A new pair therefore affects both
    // ids.
    static const std::vector<std::pair<int, QString>> kinds = {
        {1, QStringLiteral("TfrmObjectList")},    {2, QStringLiteral("TfrmTableView")},
        {3, QStringLiteral("TfrmSQLEditor")},     {4, QStringLiteral("TfrmSQLPlus")},
        {80, QStringLiteral("TfrmDatabaseInfo")}, {81, QStringLiteral("TfrmNlsPara")},
        {82, QStringLiteral("TfrmUserInfo")},     {83, QStringLiteral("TfrmTabSpaceInfo")},
        {84, QStringLiteral("TfrmSessionInfo")},  {90, QStringLiteral("TfrmScriptExc")},
        {91, QStringLiteral("TfrmColumnFind")},   {92, QStringLiteral("TfrmObjectSearch")},
        {93, QStringLiteral("TfrmGrep")},         {94, QStringLiteral("TfrmObjectWatch")},
        {95, QStringLiteral("TfrmReference")},    {96, QStringLiteral("TfrmExtentsView")},
        {97, QStringLiteral("TfrmRecyclebin")},
    };
    return kinds;
}

// The first open MDI child of the class, brought forward, else a new one.
void findOrCreate(const QString& className)
{
    if (QMdiSubWindow* open = findChildWindow(className)) {
        showChildWindow(open);
        return;
    }
    const WindowClass* cls = findWindowClass(className);
    // A class that is not registered, or is registered without a create function, is skipped
    // silently.
    if (!cls || !cls->create) return;
    WindowArgs args;
    QWidget* window = cls->create(args);
    if (window) showChildWindow(window);
}

// Kinds 2 and 3 have their own paths and use the text and the flag; the other kinds only find or
// create a window by class and ignore both. An unknown kind does nothing.
void openWindow(int32_t kind, const QString& text, bool flag)
{
    if (!frmMain) return;
    if (kind == 2) {
        // The text is split at the slash: "SCOTT/EMP" passes "SCOTT" and "EMP". Without a slash
        // the second part is empty, and anything after a second slash is dropped.
        frmMain->OpenTableView(text.section(QLatin1Char('/'), 0, 0), text.section(QLatin1Char('/'), 1, 1),
                               flag);
        return;
    }
    if (kind == 3) {
        const QString cls = QStringLiteral("TfrmSQLEditor");
        // Asks for a new editor on each call instead of reusing an open one as findOrCreate does.
        QWidget* editor = frmMain->NewSQLEditor(QString());
        if (!editor) return;
        WindowArgs args;
        args.text = text;
        // The text has to be in the editor before the optional QueryGoExecute, which runs last and
        // only when the flag is set.
        callWindowOperation(cls, QStringLiteral("SetSQLText"), editor, args);
        callWindowOperation(cls, QStringLiteral("FocusEditorStart"), editor, args);
        if (flag) callWindowOperation(cls, QStringLiteral("QueryGoExecute"), editor, args);
        return;
    }
    // Kind 4 is in windowKinds so that it can be reported, but it is not opened from here; without
    // this return the loop below would find or create one.
    if (kind == 4) return;
    for (const auto& [code, className] : windowKinds())
        if (code == kind) findOrCreate(className);
}

// A window handle of a module: the widget when it is one of ours, else nullptr.
QWidget* widgetOfHandle(intptr_t handle)
{
    // 0 and -1 are the values GetActiveChildHandle returns when it has no child to name, so they
    // are sorted out before the search.
    if (handle == 0 || handle == -1) return nullptr;
    // The module's number is only compared with the addresses of existing widgets and is not
    // dereferenced, so a stale or foreign handle ends as nullptr.
    for (QWidget* w : QApplication::allWidgets())
        if (reinterpret_cast<intptr_t>(w) == handle) return w;
    return nullptr;
}

// The handle is the address of the widget object, not a native window handle; widgetOfHandle is
// its inverse. A null widget gives 0.
intptr_t handleOf(const QWidget* w)
{
    return reinterpret_cast<intptr_t>(w);
}

// A plain function pointer cannot carry state, so the table is a template argument: each
// instantiation has its own set of functions, which know their buffers and the few rules that
// differ between action modules and plug-ins.
template <ModuleTable T> struct Callbacks {
    // A literal lives as long as the program, so this text needs no buffer.
    static const char16_t* GetVersion() { return u"3.00.010"; }
    static const char16_t* GetAppDir() { return keep(T, cbGetAppDir, ProgramFolder); }
    static const char16_t* GetDocumentsDir() { return keep(T, cbGetDocumentsDir, DocumentsFolder); }
    static const char16_t* GetConfigFile() { return keep(T, cbGetConfigFile, ConfigFileName); }
    static int32_t IsReadOnlyLogon() { return boolResult(ReadOnlyLogon); }
    static int32_t IsPasswordCaseSensitive() { return boolResult(OptSmallLetter); }
    // The catch-all here and in the callbacks below stops exceptions at the boundary, because the
    // caller is module code reached through a bare function pointer.
    static void EnableMenuItem(int32_t loadIndex, int32_t itemNumber, int32_t enabled)
    {
        try {
            if (moduleServices().enablePlugInItem)
                moduleServices().enablePlugInItem(loadIndex, itemNumber, enabled != 0);
        } catch (...) {
        }
    }
    static int32_t IsConnected() { return boolResult(connected()); }
    static void GetLogonInfo(const char16_t** user, const char16_t** password, const char16_t** server,
                             const char16_t** mode)
    {
        // All four buffers are refreshed on each call, but an out pointer may be null when the
        // module does not want that text. An empty value is handed out as an empty text, not as
        // nullptr.
        auto& b = buffers().logon[int(T)];
        const QString values[4] = {CurrentUser, CurrentPassword, CurrentServer, CurrentConnectMode};
        const char16_t** outs[4] = {user, password, server, mode};
        for (int i = 0; i < 4; ++i) {
            b[i].assign(reinterpret_cast<const char16_t*>(values[i].utf16()), size_t(values[i].size()));
            if (outs[i]) *outs[i] = b[i].c_str();
        }
    }
    static int32_t GetActiveWindowKind()
    {
        if (!frmMain) return -1;
        return windowKindOf(frmMain->ClientArea->currentSubWindow());
    }
    static intptr_t GetAppHandle() { return handleOf(frmMain); }
    static intptr_t GetMainWindowHandle() { return handleOf(frmMain); }
    // Separates two cases of having no child: -1 without a main window or any children, 0 when
    // children exist but none is current.
    static intptr_t GetActiveChildHandle()
    {
        if (!frmMain || frmMain->ChildCount() <= 0) return -1;
        QMdiSubWindow* child = frmMain->ClientArea->currentSubWindow();
        if (!child) return 0;
        // Prefers the widget inside the MDI frame; the frame itself stands in only when it has no
        // content.
        return handleOf(child->widget() ? child->widget() : child);
    }
    static void OpenWindow(int32_t kind, const char16_t* text, int32_t flag)
    {
        try {
            openWindow(kind, fromModule(text), flag != 0);
        } catch (...) {
        }
    }
    static void ShowMessage(const char16_t* text, int32_t kind)
    {
        try {
            ShowMsg(fromModule(text), kind);
        } catch (...) {
        }
    }
    static int32_t Confirm(const char16_t* text)
    {
        try {
            return ConfirmYesNo(fromModule(text));
        } catch (...) {
            // A failed question still has to give an answer code, and here that is 7 instead of
            // the 0 or -1 used elsewhere.
            return 7;
        }
    }
    static int32_t GetChildCount() { return frmMain ? frmMain->ChildCount() : 0; }
    static void WriteLog(int32_t kind, const char16_t* tag, const char16_t* message)
    {
        try {
            WriteEventLog(kind, fromModule(tag), fromModule(message));
        } catch (...) {
        }
    }
    static void PrintPreview(const char16_t* title, const char16_t* text, int32_t colour)
    {
        try {
            if (moduleServices().printPreview)
                moduleServices().printPreview(fromModule(title), fromModule(text), colour != 0);
        } catch (...) {
        }
    }
    static int32_t AskCompile(const char16_t* objectText, int32_t* answer)
    {
        try {
            if (!frmMain) return 0;
            // This start value is what the module receives if AskCompileChanges leaves button
            // unchanged. When there is no main window or the call throws, *answer is not written
            // at all.
            int button = 2;
            const bool yes = frmMain->AskCompileChanges(fromModule(objectText), button);
            if (answer) *answer = button;
            return boolResult(yes);
        } catch (...) {
            return 0;
        }
    }
    static void ShowScript(const char16_t* owner, const char16_t* name, int32_t typeCode, const char16_t* sql)
    {
        try {
            if (!frmMain) return;
            QString text = fromModule(sql);
            // Line ends are unified before the split, so that no line keeps a trailing carriage
            // return: "a\r\nb" becomes the two lines "a" and "b".
            text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            frmMain->ShowScriptDialog(fromModule(owner), fromModule(name), typeCode,
                                      text.split(QLatin1Char('\n')));
        } catch (...) {
        }
    }
    static void ShowHelp(intptr_t window, int32_t command, int32_t data)
    {
        try {
            // A handle that matches no widget arrives as a null window; the help request is still
            // passed on.
            if (frmMain) frmMain->ShowHelpTopic(widgetOfHandle(window), command, data);
        } catch (...) {
        }
    }
    // Runs one statement on the shared query and returns 0, the server's error code, or -1 for any
    // other failure. On failure *message points to a kept text; on success it is left untouched,
    // so the return value has to be checked first.
    static int32_t ExecuteSql(const char16_t* sql, const char16_t** message)
    {
        auto fail = [&](const QString& text) {
            // The text is stored even when the module passes no message pointer.
            const char16_t* kept = keep(T, cbExecuteSql, text);
            if (message) *message = kept;
        };
        try {
            TOCIQuery* q = pluginQuery();
            if (!q) {
                fail(QStringLiteral("データベースに接続されていません。"));
                return -1;
            }
            // The previous result is given up before the new statement is tried, so after a
            // failure the old rows are gone too.
            q->Close();
            q->SQL.Clear();
            q->SQL.SetText(fromModule(sql));
            q->Prepare();
            // The type is asked after Prepare has taken in the new statement. Type 1 is opened,
            // which leaves a result for the field and move callbacks; other types are executed
            // without one.
            if (q->StatementType() == 1)
                q->Open();
            else
                q->ExecSQL();
            // The handlers that follow are tried in order, so the one that knows the server code
            // has to stay ahead of the broader ones.
            return 0;
        } catch (const EOCINativeError& e) {
            fail(e.Message());
            return e.ErrorCode();
        } catch (const EDatabaseError& e) {
            fail(e.Message());
            return -1;
        } catch (const std::exception& e) {
            fail(QString::fromLocal8Bit(e.what()));
            return -1;
        } catch (...) {
            fail(QString());
            return -1;
        }
    }
    // Answers 0 when no result is open, so a loop over the fields simply does not run.
    static int32_t GetFieldCount()
    {
        TOCIQuery* q = pluginQuery();
        return q && q->Active() ? q->FieldCount() : 0;
    }
    // Reports the end when no result is open, so a module's "until end" loop stops instead of
    // spinning on Next calls that return -1.
    static int32_t IsEof()
    {
        TOCIQuery* q = pluginQuery();
        return boolResult(!q || !q->Active() || q->Eof());
    }
    static int32_t Prior()
    {
        return moveResult([](TOCIQuery& q) { q.Prior(); });
    }
    static int32_t Next()
    {
        return moveResult([](TOCIQuery& q) { q.Next(); });
    }
    static int32_t First()
    {
        return moveResult([](TOCIQuery& q) { q.First(); });
    }
    static int32_t Last()
    {
        return moveResult([](TOCIQuery& q) { q.Last(); });
    }
    // Returns nullptr for an index out of range, without an open result or on an exception; a
    // field whose text is empty gives an empty text instead.
    static const char16_t* GetFieldText(int32_t index)
    {
        try {
            TField* f = resultField(index);
            return f ? keep(T, cbGetFieldText, f->AsString()) : nullptr;
        } catch (...) {
            return nullptr;
        }
    }
    static const char16_t* GetFieldName(int32_t index)
    {
        TField* f = resultField(index);
        return f ? keep(T, cbGetFieldName, f->FieldName()) : nullptr;
    }
    // The comparison is exact and case-sensitive: "ename" does not find a field named "ENAME".
    // With duplicate names the lowest index wins, and -1 means no match or no open result.
    static int32_t GetFieldIndex(const char16_t* name)
    {
        TOCIQuery* q = pluginQuery();
        if (!q || !q->Active()) return -1;
        const QString wanted = fromModule(name);
        for (int i = 0; i < q->FieldCount(); ++i)
            if (q->Fields(i)->FieldName() == wanted) return i;
        return -1;
    }
    static int32_t GetFieldType(int32_t index)
    {
        TField* f = resultField(index);
        return f ? int32_t(f->DataType()) : -1;
    }
    // nullptr means there is no such field; a field whose type ordinal has no name gives an empty
    // text.
    static const char16_t* GetFieldTypeName(int32_t index)
    {
        TField* f = resultField(index);
        return f ? keep(T, cbGetFieldTypeName, fieldTypeName(int(f->DataType()))) : nullptr;
    }
    static const char16_t* GetServerVersion()
    {
        try {
            // Without a connection the tables differ: action modules get an empty text, plug-ins
            // get nullptr.
            if (!connected())
                return T == ModuleTable::Action ? keep(T, cbGetServerVersion, QString()) : nullptr;
            return keep(T, cbGetServerVersion, GetOracleVersion());
        } catch (...) {
            return nullptr;
        }
    }
    static const char16_t* GetOracleHome()
    {
        // Action modules get an empty text until there is a connection. Plug-ins get the client
        // home even while disconnected, as long as the data module exists.
        if (T == ModuleTable::Action && !connected()) return keep(T, cbGetOracleHome, QString());
        return keep(T, cbGetOracleHome, dmMain ? dmMain->DB->ClientHome() : QString());
    }
    static int32_t NewerThan8() { return serverNewerThan(8); }
    static int32_t NewerThan9() { return serverNewerThan(9); }
    static int32_t NewerThan10() { return serverNewerThan(10); }
    static int32_t NewerThan11() { return serverNewerThan(11); }
    // Returns nullptr without a connection or on failure. The lookup fills a text that starts out
    // empty, so no columns and no answer can be told apart.
    static const char16_t* GetIndexColumns(const char16_t* owner, const char16_t* name)
    {
        try {
            if (!connected()) return nullptr;
            QString text;
            GetIndexColumnNames(fromModule(owner), fromModule(name), text);
            return keep(T, cbGetIndexColumns, text);
        } catch (...) {
            return nullptr;
        }
    }
    static const char16_t* GetConstraintColumns(const char16_t* owner, const char16_t* name)
    {
        try {
            if (!connected()) return nullptr;
            QString text;
            GetConstraintColumnText(fromModule(owner), fromModule(name), text);
            return keep(T, cbGetConstraintColumns, text);
        } catch (...) {
            return nullptr;
        }
    }
    // Needs both a connection and an installed service, otherwise the request is dropped without a
    // sign to the module. Only the action table registers this function and RunExport.
    static void RunImport(int32_t actionId, const char16_t* commandLine, const char16_t* parameterFile,
                          const char16_t* logFile, int32_t keepParameterFile, int32_t keepLogFile)
    {
        try {
            if (connected() && moduleServices().startImport)
                moduleServices().startImport(actionId, fromModule(commandLine), fromModule(parameterFile),
                                             fromModule(logFile), keepParameterFile != 0, keepLogFile != 0);
        } catch (...) {
        }
    }
    static void RunExport(int32_t actionId, const char16_t* commandLine, const char16_t* parameterFile,
                          const char16_t* logFile, int32_t keepParameterFile, int32_t keepLogFile)
    {
        try {
            if (connected() && moduleServices().startExport)
                moduleServices().startExport(actionId, fromModule(commandLine), fromModule(parameterFile),
                                             fromModule(logFile), keepParameterFile != 0, keepLogFile != 0);
        } catch (...) {
        }
    }
    // The connection is required for action modules only; a plug-in's request goes to the service
    // in either state. RunImportDp follows the same rule.
    static void RunExportDp(int32_t actionId, const char16_t* commandLine, const char16_t* parameterFile,
                            int32_t keepParameterFile)
    {
        try {
            if (T == ModuleTable::Action && !connected()) return;
            if (moduleServices().startExportDp)
                moduleServices().startExportDp(actionId, fromModule(commandLine), fromModule(parameterFile),
                                               keepParameterFile != 0);
        } catch (...) {
        }
    }
    static void RunImportDp(int32_t actionId, const char16_t* commandLine, const char16_t* parameterFile,
                            int32_t keepParameterFile)
    {
        try {
            if (T == ModuleTable::Action && !connected()) return;
            if (moduleServices().startImportDp)
                moduleServices().startImportDp(actionId, fromModule(commandLine), fromModule(parameterFile),
                                               keepParameterFile != 0);
        } catch (...) {
        }
    }

    // Each entry names the type the modules call its id through, so that a host function
    // of another type does not compile.
    template <class Callback> static THostCallback cb(Callback function)
    {
        // All entries share one pointer type so they fit one map. A caller must cast back to the
        // type named in table() before calling, since a call through another function type is
        // undefined.
        return reinterpret_cast<THostCallback>(function);
    }

    // Holds the entries common to both tables first, then the few that belong to one. The map
    // sorts by id, which gives callbackIds and the registration their ascending order. An id
    // listed twice in the initializer would keep its first function silently.
    static std::map<int32_t, THostCallback> table()
    {
        std::map<int32_t, THostCallback> m = {
            {cbGetVersion, cb<TCbGetText>(&GetVersion)},
            {cbGetAppDir, cb<TCbGetText>(&GetAppDir)},
            {cbGetDocumentsDir, cb<TCbGetText>(&GetDocumentsDir)},
            {cbGetConfigFile, cb<TCbGetText>(&GetConfigFile)},
            {cbIsReadOnlyLogon, cb<TCbGetInt>(&IsReadOnlyLogon)},
            {cbIsPasswordCaseSensitive, cb<TCbGetInt>(&IsPasswordCaseSensitive)},
            {cbIsConnected, cb<TCbGetInt>(&IsConnected)},
            {cbGetLogonInfo, cb<TCbGetLogonInfo>(&GetLogonInfo)},
            {cbGetActiveWindowKind, cb<TCbGetInt>(&GetActiveWindowKind)},
            {cbGetAppHandle, cb<TCbGetHandle>(&GetAppHandle)},
            {cbGetMainWindowHandle, cb<TCbGetHandle>(&GetMainWindowHandle)},
            {cbGetActiveChildHandle, cb<TCbGetHandle>(&GetActiveChildHandle)},
            {cbOpenWindow, cb<TCbOpenWindow>(&OpenWindow)},
            {cbShowMessage, cb<TCbShowMessage>(&ShowMessage)},
            {cbConfirm, cb<TCbConfirm>(&Confirm)},
            {cbGetChildCount, cb<TCbGetInt>(&GetChildCount)},
            {cbWriteEventLog, cb<TCbWriteEventLog>(&WriteLog)},
            {cbPrintPreview, cb<TCbPrintPreview>(&PrintPreview)},
            {cbAskCompile, cb<TCbAskCompile>(&AskCompile)},
            {cbShowScript, cb<TCbShowScript>(&ShowScript)},
            {cbShowHelp, cb<TCbShowHelp>(&ShowHelp)},
            {cbExecuteSql, cb<TCbExecuteSql>(&ExecuteSql)},
            {cbGetFieldCount, cb<TCbGetInt>(&GetFieldCount)},
            {cbIsEof, cb<TCbGetInt>(&IsEof)},
            {cbPrior, cb<TCbGetInt>(&Prior)},
            {cbNext, cb<TCbGetInt>(&Next)},
            {cbFirst, cb<TCbGetInt>(&First)},
            {cbLast, cb<TCbGetInt>(&Last)},
            {cbGetFieldText, cb<TCbGetFieldText>(&GetFieldText)},
            {cbGetFieldName, cb<TCbGetFieldText>(&GetFieldName)},
            {cbGetFieldIndex, cb<TCbGetFieldIndex>(&GetFieldIndex)},
            {cbGetFieldType, cb<TCbGetFieldType>(&GetFieldType)},
            {cbGetFieldTypeName, cb<TCbGetFieldText>(&GetFieldTypeName)},
            {cbGetServerVersion, cb<TCbGetText>(&GetServerVersion)},
            {cbGetOracleHome, cb<TCbGetText>(&GetOracleHome)},
            {cbIsServerNewerThan8, cb<TCbGetInt>(&NewerThan8)},
            {cbIsServerNewerThan9, cb<TCbGetInt>(&NewerThan9)},
            {cbIsServerNewerThan10, cb<TCbGetInt>(&NewerThan10)},
            {cbIsServerNewerThan11, cb<TCbGetInt>(&NewerThan11)},
            {cbGetIndexColumns, cb<TCbGetKeyColumns>(&GetIndexColumns)},
            {cbGetConstraintColumns, cb<TCbGetKeyColumns>(&GetConstraintColumns)},
            {cbRunExportDp, cb<TCbRunDataPump>(&RunExportDp)},
            {cbRunImportDp, cb<TCbRunDataPump>(&RunImportDp)},
        };
        if (T == ModuleTable::Action) {
            m[cbRunImport] = cb<TCbRunClassic>(&RunImport);
            m[cbRunExport] = cb<TCbRunClassic>(&RunExport);
        } else {
            // Plug-ins alone can switch their menu items, and they lack the two classic import and
            // export ids.
            m[cbEnableMenuItem] = cb<TCbEnableMenuItem>(&EnableMenuItem);
        }
        return m;
    }
};

// Both maps are built on the first call and live until the program ends, so the references and
// iterators taken from them stay valid.
const std::map<int32_t, THostCallback>& tableOf(ModuleTable table)
{
    static const std::map<int32_t, THostCallback> action = Callbacks<ModuleTable::Action>::table();
    static const std::map<int32_t, THostCallback> plugIn = Callbacks<ModuleTable::PlugIn>::table();
    return table == ModuleTable::Action ? action : plugIn;
}

} // namespace

const std::vector<int32_t>& callbackIds(ModuleTable table)
{
    static const auto idsOf = [](ModuleTable t) {
        std::vector<int32_t> ids;
        for (const auto& entry : tableOf(t))
            ids.push_back(entry.first);
        return ids;
    };
    static const std::vector<int32_t> action = idsOf(ModuleTable::Action);
    static const std::vector<int32_t> plugIn = idsOf(ModuleTable::PlugIn);
    return table == ModuleTable::Action ? action : plugIn;
}

THostCallback hostCallback(ModuleTable table, int32_t id)
{
    const auto& m = tableOf(table);
    const auto it = m.find(id);
    return it == m.end() ? nullptr : it->second;
}

void registerHostCallbacks(QLibrary& library, ModuleTable table)
{
    // The export is looked up by this exact name; a module without it is left alone and receives
    // no callbacks.
    auto registerCallback = reinterpret_cast<TRegisterCallback>(library.resolve("RegisterCallback"));
    if (!registerCallback) return;
    for (const auto& [id, function] : tableOf(table))
        registerCallback(id, function);
}

// One shared instance that the callbacks consult on every call, so a service installed after a
// module was registered still takes effect.
ModuleServices& moduleServices()
{
    static ModuleServices services;
    return services;
}

int windowKindOf(QWidget* child)
{
    if (!child) return -1;
    for (const auto& [code, className] : windowKinds()) {
        const WindowClass* cls = findWindowClass(className);
        // A kind whose class is not registered or has no isInstance test is passed over, and the
        // search goes on with the next one.
        if (cls && cls->isInstance && cls->isInstance(child)) return code;
    }
    return -1;
}

QString fieldTypeName(int ordinal)
{
    // The position in the list is the ordinal, so an entry must not be moved or inserted: 1 gives
    // "String" and 24 gives "WideString". Some names occur twice (36 and 40, 1 and 41), so a name
    // does not lead back to one ordinal.
    static const char* const names[] = {
        "Unknown",     "String",       "SmallInt",    "Integer",       "Word",     "Boolean",      "Float",
        "Currency",    "BCD",          "Date",        "Time",          "DateTime", "Bytes",        "VarBytes",
        "AutoInc",     "Blob",         "Memo",        "Graphic",       "FmtMemo",  "ParadoxOle",   "dBaseOle",
        "TypedBinary", "Cursor",       "FixedChar",   "WideString",    "LargeInt", "ADT",          "Array",
        "Reference",   "DataSet",      "HugeBlob",    "HugeClob",      "Variant",  "Interface",    "Dispatch",
        "Guid",        "SQLTimeStamp", "FMTBcdField", "FixedWideChar", "WideMemo", "SQLTimeStamp", "String"};
    if (ordinal < 0 || ordinal >= int(std::size(names))) return {};
    return QLatin1String(names[ordinal]);
}

} // namespace zelvar::shell
