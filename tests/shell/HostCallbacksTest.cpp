// Every host callback as a module reaches it: through the function pointers that a
// loaded test action module and test plug-in received, on the embedded server.
#include "ModuleHostFixture.h"

#include "shell/HostCallbacks.h"
#include "shell/ScriptRunner.h"

#include "core/EventLog.h"
#include "core/Settings.h"

#include <QMdiSubWindow>

namespace zelvar::test {
namespace {

// Calls the host's callbacks the way a module does, through the function pointers handed to a
// loaded action module and a loaded plug-in. SetUp installs and starts both, and act() and plug()
// fetch a callback by its id from one table or the other. The tests set globals, open fake windows
// or log on, then compare what comes back through the pointers. Taking some callbacks from one
// table and some from the other shows which state is common, such as the SQL result, and where the
// rules differ, such as for background runs.
class HostCallbacksTest : public ModuleHostFixture {
protected:
    void SetUp() override
    {
        ModuleHostFixture::SetUp();
        action = addModule("action_full", "BIN", "act.so", {"action=2"});
        plugIn = addModule("plugin_full", "PLUGINS", "plug.so", {"name=Plug"});
        start();
    }
    // Fetches a callback from the action module's table as type F. The caller must choose the F
    // that fits the id, since the id itself does not carry the signature.
    template <typename F> F act(int id) { return callbackOf<F>(action, id); }
    template <typename F> F plug(int id) { return callbackOf<F>(plugIn, id); }

    // The modules' paths as addModule returned them; callbackOf uses them to tell the two tables
    // apart.
    QString action, plugIn;
};

TEST_F(HostCallbacksTest, ProgramAndLogonInformation)
{
    // Both tables must give the same answers here, so the whole block runs once for the action
    // module and once for the plug-in.
    for (const QString& path : {action, plugIn}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(text16(callbackOf<TCbGetText>(path, cbGetVersion)()), "3.00.010");
        // The program folder in its real case, without a trailing "/".
        EXPECT_EQ(text16(callbackOf<TCbGetText>(path, cbGetAppDir)()), tmp.file("prog"));
        EXPECT_EQ(text16(callbackOf<TCbGetText>(path, cbGetDocumentsDir)()), DocumentsFolder);
        EXPECT_EQ(text16(callbackOf<TCbGetText>(path, cbGetConfigFile)()), tmp.file("prog/TELO.CFG"));
        // The two flags are set to opposite values and then swapped, so a callback that reads the
        // wrong flag or returns a constant fails. True is reported as -1 and false as 0.
        ReadOnlyLogon = true;
        OptSmallLetter = false;
        EXPECT_EQ(callbackOf<TCbGetInt>(path, cbIsReadOnlyLogon)(), -1);
        EXPECT_EQ(callbackOf<TCbGetInt>(path, cbIsPasswordCaseSensitive)(), 0);
        ReadOnlyLogon = false;
        OptSmallLetter = true;
        EXPECT_EQ(callbackOf<TCbGetInt>(path, cbIsReadOnlyLogon)(), 0);
        EXPECT_EQ(callbackOf<TCbGetInt>(path, cbIsPasswordCaseSensitive)(), -1);

        CurrentUser = "SCOTT";
        CurrentPassword = "tiger";
        CurrentServer = "ORCL";
        CurrentConnectMode = "SYSDBA";
        // The callback returns its four texts through pointers to the caller's variables; null at
        // the start shows up any that were not written.
        const char16_t *user = nullptr, *password = nullptr, *server = nullptr, *mode = nullptr;
        callbackOf<TCbGetLogonInfo>(path, cbGetLogonInfo)(&user, &password, &server, &mode);
        EXPECT_EQ(QStringList({text16(user), text16(password), text16(server), text16(mode)}).join('|'),
                  "SCOTT|tiger|ORCL|SYSDBA");
        EXPECT_EQ(callbackOf<TCbGetHandle>(path, cbGetAppHandle)(), reinterpret_cast<intptr_t>(&form()));
        EXPECT_EQ(callbackOf<TCbGetHandle>(path, cbGetMainWindowHandle)(),
                  reinterpret_cast<intptr_t>(&form()));
    }
    // The password appears in no log line.
    for (const QString& line : EventLogLines)
        EXPECT_FALSE(line.contains("tiger")) << line.toStdString();
    // Only the plug-in table has id 21, only the action table 197 and 198.
    EXPECT_EQ(act<THostCallback>(cbEnableMenuItem), nullptr);
    // A missing entry is a null pointer, not a function that does nothing, so a module has to test
    // it before the call.
    EXPECT_EQ(plug<THostCallback>(cbRunImport), nullptr);
    EXPECT_EQ(plug<THostCallback>(cbRunExport), nullptr);
}

TEST_F(HostCallbacksTest, ATextStaysUntilTheNextCallOfItsIdAndTable)
{
    auto actDir = act<TCbGetText>(cbGetAppDir);
    auto plugDir = plug<TCbGetText>(cbGetAppDir);
    // The first pointer is read after the same id was called in the other table and another id in
    // its own. Neither call may overwrite its text.
    const char16_t* first = actDir();
    const char16_t* other = plugDir();
    act<TCbGetText>(cbGetConfigFile)();
    EXPECT_EQ(text16(first), tmp.file("prog"));
    EXPECT_EQ(text16(other), tmp.file("prog"));
}

TEST_F(HostCallbacksTest, WindowsKindsHandlesAndOpening)
{
    // Registers fake window classes for two kinds, so that opening them creates recordable windows
    // instead of the real ones.
    registerFake("TfrmTableView");
    registerFake("TfrmGrep");
    auto kind = act<TCbGetInt>(cbGetActiveWindowKind);
    auto child = plug<TCbGetHandle>(cbGetActiveChildHandle);
    auto count = act<TCbGetInt>(cbGetChildCount);
    auto open = plug<TCbOpenWindow>(cbOpenWindow);
    // With no window open, kind and child handle are -1 while the count is 0.
    EXPECT_EQ(kind(), -1);
    EXPECT_EQ(child(), -1);
    EXPECT_EQ(count(), 0);

    // Three calls leave two windows, because the repeated SCOTT/EMP does not get a second one. The
    // text is split at the slash into owner and name; "LONELY" has no slash, so it becomes the
    // owner and the name stays empty, which gives "LONELY/".
    open(2, u"SCOTT/EMP", -1);
    open(2, u"SCOTT/EMP", 0);
    open(2, u"LONELY", 0);
    EXPECT_EQ(created, QStringList({"TfrmTableView", "TfrmTableView"}));
    QStringList keys;
    for (QMdiSubWindow* w : form().ClientArea->subWindowList()) {
        auto* fake = shell::windowAs<FakeWindow>(w);
        keys << fake->keys.owner + "/" + fake->keys.name;
    }
    EXPECT_EQ(keys, QStringList({"SCOTT/EMP", "LONELY/"}));
    // Kinds without a window, or whose window is not installed, do nothing.
    for (int k : {4, 5, 80, 97, 1000})
        open(k, u"", 0);
    EXPECT_EQ(created.size(), 2);
    // A null text is allowed for a kind that needs no object, and the second call must find the
    // window of the first.
    open(93, nullptr, 0);
    open(93, nullptr, 0);
    EXPECT_EQ(created.count("TfrmGrep"), 1);
    // The newest window is the grep window, and making it active is what lets kind() report 93.
    form().ClientArea->setActiveSubWindow(form().ClientArea->subWindowList().last());
    EXPECT_EQ(kind(), 93);
    // The child handle needs the main window's child counter.
    EXPECT_EQ(child(), -1);
    // The fake windows do not raise the counter, so it is set by hand. The number 3 also differs
    // from the windows really open at most by chance, and count() must return the counter's value.
    form().SetChildCount(3);
    EXPECT_EQ(count(), 3);
    QMdiSubWindow* current = form().ClientArea->currentSubWindow();
    // The handle is that of the widget inside the MDI frame, with the frame itself as the fallback
    // when it holds none.
    EXPECT_EQ(child(), reinterpret_cast<intptr_t>(current->widget() ? current->widget() : current));
    form().SetChildCount(0);
}

TEST_F(HostCallbacksTest, MessagesQuestionsAndTheEventLog)
{
    act<TCbShowMessage>(cbShowMessage)(u"注意です", 2);
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].text, "注意です");
    EXPECT_EQ(messages.shown[0].caption, "警告");

    // The recorder answers in place of the user. The module receives the Windows button numbers, 6
    // for Yes and 7 for No.
    messages.setAnswer(platform::IDYES);
    EXPECT_EQ(plug<TCbConfirm>(cbConfirm)(u"よろしいですか？"), 6);
    messages.setAnswer(platform::IDNO);
    EXPECT_EQ(plug<TCbConfirm>(cbConfirm)(u"よろしいですか？"), 7);

    // Id 38: -1 only for Yes; No and Cancel differ in the answer only.
    auto ask = act<TCbAskCompile>(cbAskCompile);
    const struct {
        int button;
        int32_t result;
    } cases[] = {{platform::IDYES, -1}, {platform::IDNO, 0}, {platform::IDCANCEL, 0}};
    for (const auto& c : cases) {
        messages.setAnswer(c.button);
        // No button has the number -5, so a callback that leaves the answer unwritten is noticed.
        int32_t answer = -5;
        EXPECT_EQ(ask(u"ZELVAR.PROC1", &answer), c.result) << c.button;
        EXPECT_EQ(answer, c.button);
    }
    EXPECT_EQ(messages.shown.last().text, "ZELVAR.PROC1\r\n情報が変更されています。 コンパイルしますか？");
    EXPECT_EQ(messages.shown.last().caption, "確認");

    plug<TCbWriteEventLog>(cbWriteEventLog)(1, u"MODULE", u"書きました");
    // The newest line stands first, with its fields separated by tabs. The first field is skipped
    // in the comparison, and the module's name fills two of the others.
    const QStringList fields = EventLogLines.first().split('\t');
    EXPECT_EQ(fields.mid(1).join('|'), "1|MODULE|MODULE|書きました");
}

TEST_F(HostCallbacksTest, SqlOnTheSharedResult)
{
    REQUIRE_SERVER();
    ASSERT_TRUE(logon(appLogon(), QStringLiteral("<LOCAL>")));
    // The callbacks come from both tables on purpose: the action module runs the statement and the
    // plug-in reads its fields, which works because there is one result for both.
    auto exec = act<TCbExecuteSql>(cbExecuteSql);
    auto fieldCount = plug<TCbGetInt>(cbGetFieldCount);
    auto eof = act<TCbGetInt>(cbIsEof);
    auto next = act<TCbGetInt>(cbNext);
    auto prior = act<TCbGetInt>(cbPrior);
    auto first = act<TCbGetInt>(cbFirst);
    auto last = act<TCbGetInt>(cbLast);
    auto text = plug<TCbGetFieldText>(cbGetFieldText);
    auto name = act<TCbGetFieldText>(cbGetFieldName);
    auto index = act<TCbGetFieldIndex>(cbGetFieldIndex);
    auto type = act<TCbGetFieldType>(cbGetFieldType);
    auto typeName = act<TCbGetFieldText>(cbGetFieldTypeName);

    // A successful call must leave the message pointer alone, so it starts with a text that can be
    // recognised.
    const char16_t* message = u"untouched";
    // The quoted alias keeps its mixed case while the server reports the plain names in capitals.
    // The index checks below rely on this difference.
    ASSERT_EQ(exec(u"SELECT DEPTNO, DNAME, 7 \"Seven\" FROM DEPT ORDER BY DEPTNO", &message), 0);
    EXPECT_EQ(text16(message), "untouched");
    EXPECT_EQ(fieldCount(), 3);
    EXPECT_EQ(eof(), 0);
    EXPECT_EQ(text16(name(1)), "DNAME");
    EXPECT_EQ(text16(text(0)), "10");
    EXPECT_EQ(text16(text(1)), "ACCOUNTING");
    EXPECT_EQ(next(), 0);
    EXPECT_EQ(text16(text(0)), "20");
    EXPECT_EQ(prior(), 0);
    EXPECT_EQ(text16(text(0)), "10");
    // The step past the last row still returns 0, and only eof() then turns to -1. Going back to
    // the first row clears it again.
    EXPECT_EQ(last(), 0);
    EXPECT_EQ(next(), 0);
    EXPECT_EQ(eof(), -1);
    EXPECT_EQ(first(), 0);
    EXPECT_EQ(eof(), 0);
    // Field names compare case-sensitively.
    EXPECT_EQ(index(u"DNAME"), 1);
    EXPECT_EQ(index(u"dname"), -1);
    EXPECT_EQ(index(u"Seven"), 2);
    EXPECT_EQ(index(u"SEVEN"), -1);
    // The type is checked as a number and as a name, and both must describe the same string
    // column.
    EXPECT_EQ(type(1), int32_t(ftString));
    EXPECT_EQ(text16(typeName(1)), "String");
    // Out of range: the documented error values.
    EXPECT_EQ(text(3), nullptr);
    EXPECT_EQ(name(-1), nullptr);
    EXPECT_EQ(type(9), -1);
    EXPECT_EQ(typeName(9), nullptr);

    // DML runs; the fields are whatever the shared result holds then.
    ASSERT_EQ(exec(u"UPDATE DEPT SET LOC = LOC WHERE DEPTNO = 10", &message), 0);
    // After the UPDATE the shared result has no columns. It counts as at its end, so next() fails
    // with -1 and a field text is null instead of a leftover from the query.
    EXPECT_EQ(fieldCount(), 0);
    EXPECT_EQ(eof(), -1);
    EXPECT_EQ(next(), -1);
    EXPECT_EQ(text(0), nullptr);

    // A missing table: the server's code and message.
    EXPECT_EQ(exec(u"SELECT * FROM NO_SUCH_TABLE", &message), 942);
    // The return value is the bare number 942, while the message carries the full ORA code.
    EXPECT_TRUE(text16(message).startsWith("ORA-00942")) << text16(message).toStdString();
    // Ends the transaction of the UPDATE above, so that nothing of it outlives the test.
    dmMain->DB->Rollback();
}

TEST_F(HostCallbacksTest, ServerVersionsAndConnectionRules)
{
    REQUIRE_SERVER();
    // Joins the answers of the four version tests, from 8 to 11, into one string, with -1 for yes
    // and 0 for no.
    const auto newer = [&](const QString& path) {
        QString out;
        for (int id :
             {cbIsServerNewerThan8, cbIsServerNewerThan9, cbIsServerNewerThan10, cbIsServerNewerThan11})
            out += QString::number(callbackOf<TCbGetInt>(path, id)());
        return out;
    };
    // Unconnected: "" for action modules, null for plug-ins; every version test 0.
    EXPECT_EQ(act<TCbGetInt>(cbIsConnected)(), 0);
    EXPECT_EQ(text16(act<TCbGetText>(cbGetServerVersion)()), "");
    EXPECT_EQ(plug<TCbGetText>(cbGetServerVersion)(), nullptr);
    EXPECT_EQ(text16(act<TCbGetText>(cbGetOracleHome)()), "");
    // The Oracle home differs from the server version here: the plug-in gets a text for it even
    // without a connection.
    EXPECT_NE(plug<TCbGetText>(cbGetOracleHome)(), nullptr);
    EXPECT_EQ(newer(action), "0000");
    EXPECT_EQ(newer(plugIn), "0000");
    // Null stands for no connection. An unknown index on an open connection gives an empty text
    // instead, as the test of the key columns shows.
    EXPECT_EQ(act<TCbGetKeyColumns>(cbGetIndexColumns)(u"ZELVAR", u"IX_EMP_DEPTNO"), nullptr);

    // The answers are read from left to right. Server 10 is newer than 8 and 9 but not than 10 or
    // 11, so -1, -1, 0 and 0 join to "-1-100".
    const struct {
        const char* version;
        const char* answers;
    } servers[] = {{"9", "-1000"}, {"10", "-1-100"}, {"11", "-1-1-10"}};
    for (const auto& s : servers) {
        // The version has to be in the environment before the logon. Each one also gets a server
        // name of its own, MODV9 for the first.
        qputenv("ZELVAR_SERVER_VERSION", s.version);
        ASSERT_TRUE(logon(appLogon(), QStringLiteral("MODV%1").arg(s.version))) << s.version;
        EXPECT_EQ(act<TCbGetInt>(cbIsConnected)(), -1);
        EXPECT_TRUE(text16(plug<TCbGetText>(cbGetServerVersion)()).startsWith(QString(s.version) + "."))
            << text16(plug<TCbGetText>(cbGetServerVersion)()).toStdString();
        EXPECT_EQ(text16(act<TCbGetText>(cbGetServerVersion)()),
                  text16(plug<TCbGetText>(cbGetServerVersion)()));
        EXPECT_EQ(newer(action), s.answers) << s.version;
        EXPECT_EQ(newer(plugIn), s.answers) << s.version;
        // Closed so that the next round begins with a new logon under the next version.
        dmMain->DB->Close();
    }
}

TEST_F(HostCallbacksTest, IndexAndConstraintColumns)
{
    REQUIRE_SERVER();
    ASSERT_TRUE(logon(appLogon(), QStringLiteral("<LOCAL>")));
    auto index = act<TCbGetKeyColumns>(cbGetIndexColumns);
    auto constraint = plug<TCbGetKeyColumns>(cbGetConstraintColumns);
    EXPECT_EQ(text16(index(u"ZELVAR", u"IX_EMP_DEPTNO")), "DEPTNO");
    EXPECT_EQ(text16(index(u"ZELVAR", u"NO_SUCH_INDEX")), "");
    // A constraint's answer names its table as well: owner and table, a slash, then the columns in
    // key order, separated by commas.
    EXPECT_EQ(text16(constraint(u"ZELVAR", u"PK_ORDER_ITEMS")), "ZELVAR.ORDER_ITEMS/ORDER_ID,LINE_NO");
    EXPECT_EQ(text16(constraint(u"ZELVAR", u"NO_SUCH_KEY")), "");
}

TEST_F(HostCallbacksTest, BackgroundRunsFollowTheConnectionRulesOfEachTable)
{
    REQUIRE_SERVER();
    QStringList runs;
    auto& services = shell::moduleServices();
    // The services are reached by reference and shared, so a copy is kept and written back at the
    // end. The replacements capture the local list and must not stay in place after it is gone.
    const auto saved = services;
    // Writes the call down instead of starting a run. The module's integer flags arrive as bool,
    // so the -1 passed below is recorded as 1.
    services.startImport = [&](int id, const QString& cmd, const QString& par, const QString& log, bool kp,
                               bool kl) {
        runs << QStringLiteral("imp %1 %2 %3 %4 %5 %6").arg(id).arg(cmd, par, log).arg(kp).arg(kl);
    };
    services.startExport = [&](int id, const QString& cmd, const QString&, const QString&, bool, bool) {
        runs << QStringLiteral("exp %1 %2").arg(id).arg(cmd);
    };
    services.startExportDp = [&](int id, const QString& cmd, const QString& par, bool kp) {
        runs << QStringLiteral("expdp %1 %2 %3 %4").arg(id).arg(cmd, par).arg(kp);
    };
    services.startImportDp = [&](int id, const QString& cmd, const QString&, bool) {
        runs << QStringLiteral("impdp %1 %2").arg(id).arg(cmd);
    };
    // Sends the same six requests before and after the logon. The action module passes id 2 and
    // the plug-in 3, so a recorded run shows which table it came through.
    auto fire = [&] {
        act<TCbRunClassic>(cbRunImport)(2, u"imp a", u"p.par", u"i.log", -1, 0);
        act<TCbRunClassic>(cbRunExport)(2, u"exp b", u"", u"", 0, 0);
        act<TCbRunDataPump>(cbRunExportDp)(2, u"expdp c", u"e.par", 1);
        act<TCbRunDataPump>(cbRunImportDp)(2, u"impdp d", u"", 0);
        plug<TCbRunDataPump>(cbRunExportDp)(3, u"expdp e", u"f.par", 0);
        plug<TCbRunDataPump>(cbRunImportDp)(3, u"impdp f", u"", 0);
    };
    fire();
    // Without a connection the four requests of the action module are dropped, while both of the
    // plug-in go through.
    EXPECT_EQ(runs.join('|'), "expdp 3 expdp e f.par 0|impdp 3 impdp f");
    runs.clear();
    ASSERT_TRUE(logon(appLogon(), QStringLiteral("<LOCAL>")));
    fire();
    // Once logged on, all six arrive, in the order in which they were sent.
    EXPECT_EQ(runs.join('|'),
              "imp 2 imp a p.par i.log 1 0|exp 2 exp b|expdp 2 expdp c e.par 1|impdp 2 impdp d|"
              "expdp 3 expdp e f.par 0|impdp 3 impdp f");
    services = saved;
}

// Kind 90 and the Tools menu's item open the one script runner.
TEST_F(HostCallbacksTest, KindNinetyAndTheToolsItemOpenTheScriptRunner)
{
    // The real runner window is registered here, not a fake, because the test looks at its class
    // and title.
    shell::registerScriptRunnerWindow();
    registered << "TfrmScriptExc";
    auto open = plug<TCbOpenWindow>(cbOpenWindow);
    open(90, nullptr, 0);
    open(90, nullptr, 0);
    form().ScriptExcProcExecute();
    int runners = 0;
    // The cast gives null for a window of another class, so the sum counts the script runners
    // alone.
    for (QMdiSubWindow* w : form().ClientArea->subWindowList())
        runners += shell::windowAs<TfrmScriptExc>(w) != nullptr;
    EXPECT_EQ(runners, 1);
    ASSERT_NE(frmScriptExc, nullptr);
    EXPECT_EQ(frmScriptExc->windowTitle(), QStringLiteral("スクリプトの実行"));
}

} // namespace
} // namespace zelvar::test

// Pins the name of each field type to its ordinal, since modules receive these texts. The position
// in the list is the ordinal: 1 is "String" and 35 is "Guid". Two names occur twice,
// "SQLTimeStamp" at 36 and 40 and "String" at 1 and 41, so a name cannot be turned back into one
// ordinal.
TEST(HostFieldTypeNames, TheNameTableByOrdinal)
{
    const char* const names[] = {
        "Unknown",     "String",       "SmallInt",    "Integer",       "Word",     "Boolean",      "Float",
        "Currency",    "BCD",          "Date",        "Time",          "DateTime", "Bytes",        "VarBytes",
        "AutoInc",     "Blob",         "Memo",        "Graphic",       "FmtMemo",  "ParadoxOle",   "dBaseOle",
        "TypedBinary", "Cursor",       "FixedChar",   "WideString",    "LargeInt", "ADT",          "Array",
        "Reference",   "DataSet",      "HugeBlob",    "HugeClob",      "Variant",  "Interface",    "Dispatch",
        "Guid",        "SQLTimeStamp", "FMTBcdField", "FixedWideChar", "WideMemo", "SQLTimeStamp", "String"};
    for (int i = 0; i < int(std::size(names)); ++i)
        EXPECT_EQ(zelvar::shell::fieldTypeName(i), QLatin1String(names[i])) << i;
    // The list ends at ordinal 41, so 42 is the first value past it; that and a negative ordinal
    // give an empty name.
    EXPECT_TRUE(zelvar::shell::fieldTypeName(42).isEmpty());
    EXPECT_TRUE(zelvar::shell::fieldTypeName(-1).isEmpty());
}
