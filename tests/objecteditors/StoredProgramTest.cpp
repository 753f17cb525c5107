// The stored program editor and runner against the embedded server.
#include "core/SessionFixture.h"

#include "components/EditorEx.h"
#include "components/FindReplace.h"
#include "components/NumberEdit.h"
#include "objecteditors/CreateProc.h"
#include "objecteditors/ExecProc.h"
#include "objecteditors/GrantObject.h"
#include "objecteditors/ProcSource.h"
#include "shell/MainHooks.h"
#include "shell/WindowOpeners.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTreeWidget>

using namespace zelvar::objecteditors;

namespace zelvar::test {
namespace {

// The text helpers are called directly here, so this test and the next need no fixture, window or
// session.
TEST(ProcSourceTest, NewSourceStartsWithCreateLineAndTypeBody)
{
    // The whole text is compared, so the CR LF line ends and the absence of a break after END; are
    // part of what must hold.
    EXPECT_EQ(NewSourceText(6, "SCOTT", "P1"),
              QStringLiteral("CREATE PROCEDURE SCOTT.P1\r\nIS\r\nBEGIN\r\n  NULL;\r\nEND;"));
    // The function template puts a comment where the return type belongs, so it cannot compile
    // until the user fills in a type after RETURN.
    EXPECT_EQ(
        NewSourceText(7, "SCOTT", "F1"),
        QStringLiteral("CREATE FUNCTION SCOTT.F1\r\nRETURN -- 戻り値のデータ型\r\nIS\r\nBEGIN\r\n  NULL;\r\n"
                       "END;"));
    // Unlike a procedure, a package body starts without a BEGIN block: END; follows IS directly.
    EXPECT_TRUE(
        NewSourceText(9, "A", "B").startsWith(QStringLiteral("CREATE PACKAGE BODY A.B\r\nIS\r\nEND;")));
    EXPECT_TRUE(NewSourceText(12, "A", "T").contains(QStringLiteral("[FOR EACH ROW]")));
    // Types 6 and 11 share one help context while 12 gets 0, so the triggers part from the other
    // source kinds checked here.
    EXPECT_EQ(SourceHelpContext(6), 34);
    EXPECT_EQ(SourceHelpContext(11), 34);
    EXPECT_EQ(SourceHelpContext(12), 0);
}

// The order of the two passes matters. With SCOTT.P1 becoming HR.P2, replacing the bare name first
// would give SCOTT.P2, the qualified search would then find nothing, and the old owner would stay
// in the text. The second pass is a plain substring replacement that ignores word borders, which
// is why XP1Y turns into XP2Y.
TEST(ProcSourceTest, RenameReplacesQualifiedThenEveryOccurrence)
{
    struct Case {
        const char* text;
        const char* oldOwner;
        const char* oldName;
        const char* owner;
        const char* name;
        const char* expected;
    } cases[] = {
        {"CREATE PROCEDURE SCOTT.P1\r\nIS -- P1 and XP1Y\r\n", "SCOTT", "P1", "SCOTT", "P2",
         "CREATE PROCEDURE SCOTT.P2\r\nIS -- P2 and XP2Y\r\n"},
        {"CREATE PROCEDURE SCOTT.P1 IS", "SCOTT", "P1", "HR", "P1", "CREATE PROCEDURE HR.P1 IS"},
        // the case of the old name must match
        {"create procedure scott.p1", "SCOTT", "P1", "SCOTT", "P2", "create procedure scott.p1"},
        // owner and name at once, every qualified occurrence, then the bare ones
        {"CREATE PROCEDURE SCOTT.P1 IS BEGIN SCOTT.P1; P1; END;", "SCOTT", "P1", "HR", "P2",
         "CREATE PROCEDURE HR.P2 IS BEGIN HR.P2; P2; END;"},
        // another owner's object of the same name becomes the new name only
        {"X.P1 SCOTT.P1", "SCOTT", "P1", "HR", "P1", "X.P1 HR.P1"},
        {"ALPHA.P1", "SCOTT", "P1", "SCOTT", "Q", "ALPHA.Q"},
        // without an old owner no qualified name is looked for
        {"CREATE PROCEDURE X.P1", "", "P1", "HR", "P2", "CREATE PROCEDURE X.P2"},
        // the text may not hold the old name at all
        {"BEGIN NULL; END;", "SCOTT", "P1", "SCOTT", "P2", "BEGIN NULL; END;"},
    };
    // The input text is streamed as the failure message, since it is what tells one row of the
    // table from another.
    for (const Case& c : cases)
        EXPECT_EQ(RenameSource(c.text, c.oldOwner, c.oldName, c.owner, c.name), QString::fromUtf8(c.expected))
            << c.text;
}

// Gives each test a live session, a schema without the PE_ programs named in SetUp, and helpers
// that open editor and runner windows. The windows have no parent, so the list kept here is what
// gets them deleted.
class StoredProgramFixture : public SessionFixture {
protected:
    void SetUp() override
    {
        SessionFixture::SetUp();
        // A skip or fatal failure in the base SetUp only leaves that function. Without this check
        // the code below would go on to use dm->DB without a usable session.
        if (IsSkipped() || HasFatalFailure()) return;
        // Both settings affect what the windows do, and one test switches OptAlwaysNewest, so each
        // test starts from the same values.
        ReadOnlyLogon = false;
        OptAlwaysNewest = false;
        // The windows that run and grant open, as the program registers them.
        registerExecWindow();
        registerGrantObjectDialog();
        // On a schema without these objects each DROP is refused by the server, so the loop relies
        // on execQuietly letting the test go on.
        for (const char* name : {"PE_P1", "PE_P2", "PE_F", "PE_NOARGS", "PE_FAIL"})
            execQuietly(dm->DB, QStringLiteral("DROP PROCEDURE %1").arg(QString::fromLatin1(name)));
        // PE_F is dropped both as a procedure and as a function. The two kinds share one
        // namespace, so a leftover of either kind would block a plain CREATE.
        execQuietly(dm->DB, QStringLiteral("DROP FUNCTION PE_F"));
        execQuietly(dm->DB, QStringLiteral("DROP PACKAGE PE_PKG"));
        execQuietly(dm->DB, QStringLiteral("DROP PACKAGE PE_OVL"));
    }
    // Googletest also runs this after a SetUp that stopped early; the window list is then simply
    // empty. Windows go first, while the session they were opened on still exists, and the base
    // class ends its part last.
    void TearDown() override
    {
        // An entry is null when its window has already been destroyed, for example after a test
        // closed it, so it must be tested before use.
        for (auto& w : windows)
            if (w) {
                // An editor marked as compiled has no pending change, so taking it down leaves
                // nothing to ask the user about.
                if (auto* cp = dynamic_cast<TfrmCreateProc*>(w.data())) cp->FCompiled = true;
                delete w.data();
            }
        // SetUp registers both classes again for the next test. One test has already removed them
        // itself by the time it gets here, so removing a class twice has to be harmless.
        shell::unregisterWindowClass(QStringLiteral("TfrmExec"));
        shell::unregisterWindowClass(QStringLiteral("TfrmGrantObject"));
        SessionFixture::TearDown();
    }
    // Opens an editor for the session's owner. Mode "N" starts a new object, with the name left
    // empty, and "E" opens an existing one. The type numbers are those of the table in
    // EveryKindCompilesAndOpensInEditMode, from 6 for a procedure to 12 for a trigger.
    TfrmCreateProc* editor(const QString& name, int type, const QString& mode)
    {
        auto* w = new TfrmCreateProc(nullptr, owner(), name, type, mode);
        w->resize(800, 600);
        w->show();
        windows << w;
        return w;
    }
    // Opens the runner on an existing object. It takes the same type numbers as editor(); the
    // tests use 6, 7 and 8 for procedure, function and package.
    TfrmExec* runner(const QString& name, int type)
    {
        auto* w = new TfrmExec(nullptr, owner(), name, type);
        w->show();
        windows << w;
        return w;
    }
    // Flattens the error list to "line|position|message" strings, such as "5|31|" followed by the
    // ORA-00942 text. Column 0 is left out, so the tests do not depend on it.
    QStringList errorRows(TfrmCreateProc* w)
    {
        QStringList rows;
        for (int i = 0; i < w->lvErrors->topLevelItemCount(); ++i) {
            auto* item = w->lvErrors->topLevelItem(i);
            rows << item->text(1) + QLatin1Char('|') + item->text(2) + QLatin1Char('|') + item->text(3);
        }
        return rows;
    }
    // Asks the server rather than the editor, so a test can tell what was really created. The name
    // is compared as it stands and must be in upper case, as Oracle stores unquoted names. The
    // type is needed because a package and its body share one name.
    QString status(const QString& name, const QString& type)
    {
        auto q = dm->CreateQuery();
        q->SQL.SetText(
            QStringLiteral("SELECT STATUS FROM USER_OBJECTS WHERE OBJECT_NAME='%1' AND OBJECT_TYPE='%2'")
                .arg(name, type));
        q->Open();
        // No row means the object does not exist, and gives an empty string rather than a failure.
        return q->Eof() ? QString() : q->FieldByName(QStringLiteral("STATUS"))->AsString();
    }
    // QPointer clears itself when a widget is destroyed, so a window that closes during a test is
    // not deleted a second time in TearDown.
    QList<QPointer<QWidget>> windows;
};

// Takes one editor through its whole life: template, rename, compile with errors, jump to the
// error, correction, and the button states that follow. Each step builds on the state left by the
// one before, so the order cannot be changed.
TEST_F(StoredProgramFixture, NewProcedureFromTemplateCompilesWithErrorsThenValid)
{
    TfrmCreateProc* w = editor(QString(), 6, QStringLiteral("N"));
    w->InpOwnerName->setText(owner());
    w->InpObjectName->setText(QStringLiteral("PE_P1"));
    // Setting the fields from code moves no focus, so the exit handler is called by hand. The
    // first call fills the source from the template; a later one renames inside the existing text.
    w->InpOwnerNameExit();
    EXPECT_EQ(w->SQLText->text(0).trimmed(), QStringLiteral("CREATE PROCEDURE %1.PE_P1").arg(owner()));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("新規プロシージャ - %1.PE_P1").arg(owner()));
    // renamed afterwards: the qualified name, then every remaining PE_P1
    w->SQLText->append(QStringLiteral("\r\n-- PE_P1 XPE_P1"));
    w->InpObjectName->setText(QStringLiteral("PE_P2"));
    w->InpOwnerNameExit();
    EXPECT_EQ(w->SQLText->text(0).trimmed(), QStringLiteral("CREATE PROCEDURE %1.PE_P2").arg(owner()));
    EXPECT_TRUE(w->SQLText->text().contains(QStringLiteral("-- PE_P2 XPE_P2")));

    // a static SQL statement on a missing table: listed with line and position
    w->SQLText->setText(QStringLiteral("CREATE PROCEDURE %1.PE_P2\r\nIS\r\n  N NUMBER;\r\nBEGIN\r\n"
                                       "  SELECT COUNT(*) INTO N FROM NO_SUCH_TABLE;\r\nEND;")
                            .arg(owner()));
    // The result is true although the source has errors: Oracle stores the program anyway and
    // marks it INVALID. False is kept for a statement that was not carried out.
    ASSERT_TRUE(w->btnCompileClick());
    // The object now exists on the server, so the editor moves from new to edit mode even though
    // the compile reported errors.
    EXPECT_EQ(w->FMode, QStringLiteral("E"));
    const QStringList rows = errorRows(w);
    ASSERT_EQ(rows.size(), 2) << rows.join("\n").toStdString();
    EXPECT_TRUE(rows[0].startsWith(QStringLiteral("5|31|"))) << rows[0].toStdString();
    EXPECT_TRUE(rows[0].contains(QStringLiteral("ORA-00942")));
    EXPECT_TRUE(rows[1].startsWith(QStringLiteral("5|3|"))) << rows[1].toStdString();
    EXPECT_TRUE(w->pnlErrors->isVisibleTo(w));
    EXPECT_EQ(w->lblStatusText->text(), QStringLiteral("コンパイルエラーが発生しました。"));
    EXPECT_EQ(status(QStringLiteral("PE_P2"), QStringLiteral("PROCEDURE")), QStringLiteral("INVALID"));
    // With the object stored, its name is fixed and the field is locked. Compile stays available
    // because the source still has to be corrected.
    EXPECT_FALSE(w->InpObjectName->isEnabled());
    EXPECT_TRUE(w->btnCompile->isEnabled());

    // the double click lands on the error
    w->lvErrorsDblClick(w->lvErrors->topLevelItem(0));
    int row, column;
    w->SQLText->getCursorPosition(&row, &column);
    // The server counts lines and positions from 1 and the editor from 0, so 5|31 in the list
    // becomes row 4, column 30.
    EXPECT_EQ(row, 4);
    EXPECT_EQ(column, 30);

    // corrected: VALID, no error pane, run enabled, compile disabled until the next change
    w->SQLText->setText(w->SQLText->text().replace(QStringLiteral("NO_SUCH_TABLE"), QStringLiteral("DUAL")));
    // Emptied so that the message checked below can only come from the second compile.
    messages.shown.clear();
    ASSERT_TRUE(w->btnCompileClick());
    EXPECT_TRUE(errorRows(w).isEmpty());
    EXPECT_FALSE(w->pnlErrors->isVisibleTo(w));
    EXPECT_TRUE(w->FCompiled);
    EXPECT_EQ(status(QStringLiteral("PE_P2"), QStringLiteral("PROCEDURE")), QStringLiteral("VALID"));
    EXPECT_FALSE(w->btnCompile->isEnabled());
    EXPECT_TRUE(w->btnGo->isEnabled());
    EXPECT_TRUE(w->btnGrant->isEnabled());
    ASSERT_FALSE(messages.shown.isEmpty());
    EXPECT_EQ(messages.shown.last().text, QStringLiteral("コンパイルは、正常に終了しました。"));

    // without the runner and the grant dialog the two buttons would open nothing: off
    shell::unregisterWindowClass(QStringLiteral("TfrmExec"));
    shell::unregisterWindowClass(QStringLiteral("TfrmGrantObject"));
    w->UpdateCommandStates();
    EXPECT_FALSE(w->btnGo->isEnabled());
    EXPECT_FALSE(w->btnGrant->isEnabled());
    // UpdateCommandStates is not called this time: registering the runner has to reach an editor
    // that is already open. Only the run button comes back, as the grant dialog is still
    // unregistered.
    registerExecWindow();
    EXPECT_TRUE(w->btnGo->isEnabled());
    EXPECT_FALSE(w->btnGrant->isEnabled());
}

TEST_F(StoredProgramFixture, MissingSemicolonIsListedAndMissingNameRefused)
{
    TfrmCreateProc* w = editor(QString(), 6, QStringLiteral("N"));
    w->InpOwnerName->setText(owner());
    w->SQLText->setText(QStringLiteral("CREATE PROCEDURE X IS BEGIN NULL END;"));
    // The name field decides, not the source: the text names X, yet the compile is refused because
    // the field is empty.
    EXPECT_FALSE(w->btnCompileClick());
    ASSERT_FALSE(messages.shown.isEmpty());
    EXPECT_EQ(messages.shown.last().text, QStringLiteral("プロシージャ名が指定されていません！"));

    w->InpObjectName->setText(QStringLiteral("PE_P1"));
    w->SQLText->setText(
        QStringLiteral("CREATE PROCEDURE %1.PE_P1 IS\r\nBEGIN\r\n  NULL\r\nEND;").arg(owner()));
    ASSERT_TRUE(w->btnCompileClick());
    const QStringList rows = errorRows(w);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_TRUE(rows[0].startsWith(QStringLiteral("4|1|PLS-00103"))) << rows[0].toStdString();

    // a database error keeps the mode and the text
    TfrmCreateProc* bad = editor(QString(), 6, QStringLiteral("N"));
    bad->InpOwnerName->setText(owner());
    bad->InpObjectName->setText(QStringLiteral("PE_FAIL"));
    // The owner does not exist, so the server rejects the statement itself and nothing is stored.
    // That is the false result, unlike the stored but invalid program above.
    bad->SQLText->setText(QStringLiteral("CREATE PROCEDURE NO_SUCH_USER_X.PE_FAIL IS BEGIN NULL; END;"));
    EXPECT_FALSE(bad->btnCompileClick());
    EXPECT_EQ(bad->FMode, QStringLiteral("N"));
    EXPECT_TRUE(bad->SQLText->text().startsWith(QStringLiteral("CREATE PROCEDURE NO_SUCH_USER_X")));
}

TEST_F(StoredProgramFixture, EveryKindCompilesAndOpensInEditMode)
{
    // The rows are in order of dependency: a package before its body and a type before its body,
    // since a body cannot become valid without its specification.
    struct Case {
        int type;
        const char* name;
        const char* objectType;
        const char* body;
    } cases[] = {
        {6, "PE_P1", "PROCEDURE", "PROCEDURE %1.PE_P1 IS BEGIN NULL; END;"},
        {7, "PE_F", "FUNCTION", "FUNCTION %1.PE_F RETURN NUMBER IS BEGIN RETURN 1; END;"},
        {8, "PE_PKG", "PACKAGE", "PACKAGE %1.PE_PKG IS PROCEDURE A; END;"},
        {9, "PE_PKG", "PACKAGE BODY", "PACKAGE BODY %1.PE_PKG IS PROCEDURE A IS BEGIN NULL; END; END;"},
        {10, "PE_TYP", "TYPE", "TYPE %1.PE_TYP AS OBJECT (N NUMBER, MEMBER FUNCTION TWICE RETURN NUMBER)"},
        {11, "PE_TYP", "TYPE BODY",
         "TYPE BODY %1.PE_TYP AS MEMBER FUNCTION TWICE RETURN NUMBER IS BEGIN RETURN N * 2; END; END;"},
        {12, "PE_TRG", "TRIGGER", "TRIGGER %1.PE_TRG BEFORE INSERT ON ED_T FOR EACH ROW BEGIN NULL; END;"},
    };
    execQuietly(dm->DB, QStringLiteral("DROP TYPE PE_TYP"));
    // Dropping the table also removes a trigger left on it by an earlier run. These objects are
    // not in SetUp's list, so they are cleared here.
    execQuietly(dm->DB, QStringLiteral("DROP TABLE ED_T"));
    sql(QStringLiteral("CREATE TABLE ED_T (N NUMBER)"));
    for (const Case& c : cases) {
        TfrmCreateProc* w = editor(QString(), c.type, QStringLiteral("N"));
        w->InpOwnerName->setText(owner());
        w->InpObjectName->setText(QString::fromLatin1(c.name));
        w->SQLText->setText(QStringLiteral("CREATE ") + QString::fromLatin1(c.body).arg(owner()));
        ASSERT_TRUE(w->btnCompileClick()) << c.name;
        EXPECT_TRUE(errorRows(w).isEmpty()) << c.name << errorRows(w).join("\n").toStdString();
        EXPECT_EQ(w->FMode, QStringLiteral("E"));
        EXPECT_FALSE(w->SQLText->text().isEmpty()) << c.name;
        // The object type matters here, because PE_PKG and PE_TYP each appear twice and the first
        // of the pair is already VALID.
        EXPECT_EQ(status(QString::fromLatin1(c.name), QString::fromLatin1(c.objectType)),
                  QStringLiteral("VALID"));
        // a type or type body is neither run nor granted on its own
        EXPECT_EQ(w->btnGo->isEnabled(), c.type != 10 && c.type != 11) << c.name;
        EXPECT_EQ(w->btnGrant->isEnabled(), c.type != 10 && c.type != 11) << c.name;
        // The log is not emptied between rounds. The check still works because "CREATE PACKAGE" is
        // looked for before any "CREATE PACKAGE BODY" line of this loop exists, and the same goes
        // for the type.
        EXPECT_TRUE(
            EventLogLines.join('\n').contains(QStringLiteral("CREATE ") + QLatin1String(c.objectType)))
            << c.name;
    }
    // opened for editing: VALID shown, edits disabled
    TfrmCreateProc* e = editor(QStringLiteral("PE_P1"), 6, QStringLiteral("E"));
    EXPECT_EQ(e->lblStatusText->text(), QStringLiteral("VALID"));
    EXPECT_FALSE(e->InpOwnerName->isEnabled());
    EXPECT_TRUE(e->SQLText->text().contains(QStringLiteral("PE_P1")));
    // compiled again in edit mode: the event log names the statement as it ran
    EventLogLines.clear();
    e->SQLText->setText(
        QStringLiteral("CREATE OR REPLACE PROCEDURE %1.PE_P1 IS BEGIN NULL; END;").arg(owner()));
    ASSERT_TRUE(e->btnCompileClick());
    EXPECT_TRUE(EventLogLines.join('\n').contains(QStringLiteral("CREATE OR REPLACE PROCEDURE")))
        << EventLogLines.join('\n').toStdString();
    // SetUp does not drop these two, so they are removed before the next test. The table stays
    // until the DROP at the start of this test.
    execQuietly(dm->DB, QStringLiteral("DROP TRIGGER PE_TRG"));
    execQuietly(dm->DB, QStringLiteral("DROP TYPE PE_TYP"));
}

TEST_F(StoredProgramFixture, CompileRefreshesTheBrowserListOnlyWhenAlwaysNewest)
{
    int refreshed = 0;
    // The hook stands in for the browser's refresh and only counts the calls.
    shell::mainWindowHooks().refreshObjectList = [&] { ++refreshed; };
    for (bool newest : {false, true}) {
        OptAlwaysNewest = newest;
        refreshed = 0;
        TfrmCreateProc* w = editor(QString(), 6, QStringLiteral("N"));
        w->InpOwnerName->setText(owner());
        w->InpObjectName->setText(QStringLiteral("PE_P1"));
        // OR REPLACE is needed because the second round, again in a new editor, compiles over the
        // procedure made in the first.
        w->SQLText->setText(QStringLiteral("CREATE OR REPLACE PROCEDURE %1.PE_P1 IS BEGIN NULL; END;").arg(owner()));
        ASSERT_TRUE(w->btnCompileClick());
        EXPECT_EQ(refreshed, newest ? 1 : 0) << newest;
    }
    // The hook holds a reference to a local counter, so it must not outlive the test.
    shell::mainWindowHooks().refreshObjectList = nullptr;
    OptAlwaysNewest = false;
}

TEST_F(StoredProgramFixture, CloseAfterChangeAsksOnce)
{
    TfrmCreateProc* w = editor(QString(), 6, QStringLiteral("N"));
    w->InpOwnerName->setText(owner());
    w->InpObjectName->setText(QStringLiteral("PE_P1"));
    // Creating the template text is already a change, so nothing needs to be typed for the
    // question to appear.
    w->InpOwnerNameExit();
    messages.shown.clear();
    messages.setAnswer(platform::IDCANCEL);
    // Cancel keeps the window open: CloseQuery answers false and the same editor is used again
    // below.
    EXPECT_FALSE(w->CloseQuery());
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].caption, QStringLiteral("確認"));
    EXPECT_TRUE(
        messages.shown[0].text.endsWith(QStringLiteral("情報が変更されています。 コンパイルしますか？")));
    messages.setAnswer(platform::IDNO);
    QPointer<QWidget> guard(w);
    w->close();
    QApplication::processEvents();
    // Two messages after two attempts to close means one question for each attempt.
    EXPECT_EQ(messages.shown.size(), 2);
    // An empty status shows that the answer No closed the editor without creating the procedure.
    EXPECT_EQ(status(QStringLiteral("PE_P1"), QStringLiteral("PROCEDURE")), QString());
    messages.setAnswer(platform::IDOK);
}

TEST_F(StoredProgramFixture, CtrlLDeletesTheCaretRow)
{
    TfrmCreateProc* w = editor(QString(), 6, QStringLiteral("N"));
    w->SQLText->setText(QStringLiteral("a\nb\nc"));
    w->SQLText->setCursorPosition(1, 0);
    // The event goes straight to the editor widget, so the test does not depend on window focus or
    // activation.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_L, Qt::ControlModifier);
    QApplication::sendEvent(w->SQLText, &key);
    // The row goes together with its line break; otherwise an empty line would stay between a and
    // c.
    EXPECT_EQ(w->SQLText->text(), QStringLiteral("a\nc"));
}

TEST_F(StoredProgramFixture, CtrlKeypadDigitTogglesTheBookmark)
{
    TfrmCreateProc* w = editor(QString(), 6, QStringLiteral("N"));
    w->SQLText->setText(QStringLiteral("a\nb"));
    w->SQLText->setCursorPosition(1, 0);
    auto press = [&] {
        // The keypad modifier is set as well, as Qt reports a keypad digit with the same key code
        // as one from the main row.
        QKeyEvent key(QEvent::KeyPress, Qt::Key_3, Qt::ControlModifier | Qt::KeypadModifier);
        QApplication::sendEvent(w->SQLText, &key);
    };
    press();
    // Each digit has its own bit in the row's marks, so digit 3 is bit 3, value 8. The same key
    // sets the bit and then clears it.
    EXPECT_TRUE(w->SQLText->RowMarks(1) & (1u << 3));
    EXPECT_EQ(w->GetMarkCount(), 1);
    press();
    EXPECT_FALSE(w->SQLText->RowMarks(1) & (1u << 3));
    EXPECT_EQ(w->GetMarkCount(), 0);
}

TEST_F(StoredProgramFixture, RunnerShowsArgumentsOutputAndValues)
{
    // The four arguments cover the three directions and a date. The body writes two output lines
    // and sets B and C, so both parts of the runner's report have something to show.
    sql(QStringLiteral(
        "CREATE OR REPLACE PROCEDURE PE_P1(A IN NUMBER, B OUT VARCHAR2, C IN OUT NUMBER, D IN DATE) IS\n"
        "BEGIN\n  DBMS_OUTPUT.PUT_LINE('first ' || A);\n  DBMS_OUTPUT.PUT_LINE('second');\n"
        "  B := 'got ' || TO_CHAR(D, 'YYYY-MM-DD');\n  C := C + A;\nEND;"));
    TfrmExec* w = runner(QStringLiteral("PE_P1"), 6);
    ASSERT_EQ(w->ParamGrid->rowCount(), 4);
    // Rows follow the order of declaration. Column 0 holds name, type and direction; column 1
    // holds the value, which the user enters for inputs.
    EXPECT_EQ(w->ParamGrid->item(0, 0)->text(), QStringLiteral("A (NUMBER) / IN"));
    EXPECT_EQ(w->ParamGrid->item(1, 0)->text(), QStringLiteral("B (VARCHAR2) / OUT"));
    EXPECT_EQ(w->ParamGrid->item(2, 0)->text(), QStringLiteral("C (NUMBER) / IN/OUT"));
    EXPECT_EQ(w->ParamGrid->item(3, 0)->text(), QStringLiteral("D (DATE) / IN"));
    EXPECT_EQ(w->CallName(), QStringLiteral("\"%1\".\"PE_P1\"").arg(owner()));
    // Row 1 is left alone because B is OUT only and takes its value from the call.
    w->ParamGrid->item(0, 1)->setText(QStringLiteral("5"));
    w->ParamGrid->item(2, 1)->setText(QStringLiteral("10"));
    w->ParamGrid->item(3, 1)->setText(QStringLiteral("2024-03-01"));
    // The date goes in and comes back as text converted by the session's format, so this must run
    // before the call.
    sql(QStringLiteral("ALTER SESSION SET NLS_DATE_FORMAT='YYYY-MM-DD'"));
    ASSERT_TRUE(w->btnGoClick());
    // C is 10 + 5 = 15, read back after the call. A and D are IN arguments and appear with the
    // values that were entered.
    EXPECT_EQ(w->txtOutput->toPlainText(),
              QStringLiteral("<< DBMS_OUTPUT VALUES >>\nfirst 5\nsecond\n\n<< PARAMETER VALUES >>\nA : 5\n"
                             "B : got 2024-03-01\nC : 15\nD : 2024-03-01"));

    // a failing call shows the server's error and leaves the output as it was
    const QString before = w->txtOutput->toPlainText();
    w->ParamGrid->item(0, 1)->setText(QStringLiteral("not a number"));
    messages.shown.clear();
    EXPECT_FALSE(w->btnGoClick());
    EXPECT_EQ(w->txtOutput->toPlainText(), before);
    ASSERT_FALSE(messages.shown.isEmpty());
    EXPECT_TRUE(messages.shown.last().text.contains(QStringLiteral("ORA-")))
        << messages.shown.last().text.toStdString();
}

TEST_F(StoredProgramFixture, RunnerFunctionResultNoArgumentsAndPackageOverloads)
{
    sql(QStringLiteral(
        "CREATE OR REPLACE FUNCTION PE_F(X NUMBER) RETURN NUMBER IS BEGIN RETURN X * 2; END;"));
    TfrmExec* f = runner(QStringLiteral("PE_F"), 7);
    // A function's result takes row 0 ahead of its arguments, so X is in row 1 and 21 gives 42.
    ASSERT_EQ(f->ParamGrid->rowCount(), 2);
    EXPECT_EQ(f->ParamGrid->item(0, 0)->text(), QStringLiteral("RESULT (NUMBER) / OUT"));
    f->ParamGrid->item(1, 1)->setText(QStringLiteral("21"));
    ASSERT_TRUE(f->btnGoClick()) << (messages.shown.isEmpty() ? std::string()
                                                              : messages.shown.last().text.toStdString());
    EXPECT_TRUE(
        f->txtOutput->toPlainText().endsWith(QStringLiteral("<< PARAMETER VALUES >>\nRESULT : 42\nX : 21")))
        << f->txtOutput->toPlainText().toStdString();

    sql(QStringLiteral("CREATE OR REPLACE PROCEDURE PE_NOARGS IS BEGIN NULL; END;"));
    TfrmExec* n = runner(QStringLiteral("PE_NOARGS"), 6);
    EXPECT_EQ(n->ParamGrid->rowCount(), 0);
    EXPECT_FALSE(n->ParamGrid->isEnabled());
    ASSERT_TRUE(n->btnGoClick());
    // Both headings are written even when there is no output and no argument.
    EXPECT_EQ(n->txtOutput->toPlainText(),
              QStringLiteral("<< DBMS_OUTPUT VALUES >>\n\n<< PARAMETER VALUES >>"));

    // The specification alone is enough: this part only reads the argument lists and never runs a
    // member.
    sql(QStringLiteral(
        "CREATE OR REPLACE PACKAGE PE_PKG IS\n  PROCEDURE SHOW(A NUMBER);\n"
        "  PROCEDURE SHOW(A NUMBER, B VARCHAR2);\n  FUNCTION TWICE(N NUMBER) RETURN NUMBER;\nEND;"));
    TfrmExec* p = runner(QStringLiteral("PE_PKG"), 8);
    EXPECT_TRUE(p->pnlObj->isVisibleTo(p));
    QStringList members;
    for (int i = 0; i < p->cmbProcFunc->count(); ++i)
        members << p->cmbProcFunc->itemText(i);
    // Overloads appear as separate entries with the same text, so only the index tells them apart.
    EXPECT_EQ(members.count(QStringLiteral("SHOW")), 2) << members.join(",").toStdString();
    EXPECT_EQ(members.count(QStringLiteral("TWICE")), 1);
    // each overload has its own rows
    QList<int> rowCounts;
    for (int i = 0; i < p->cmbProcFunc->count(); ++i) {
        if (p->cmbProcFunc->itemText(i) != QLatin1String("SHOW")) continue;
        p->cmbProcFunc->setCurrentIndex(i);
        // Changing the index from code is not a user's choice from the list, so the handler that
        // loads the argument rows is called by hand.
        p->cmbProcFuncCloseUp();
        rowCounts << p->ParamGrid->rowCount();
        EXPECT_EQ(p->CallName(), QStringLiteral("\"%1\".\"PE_PKG\".\"SHOW\"").arg(owner()));
    }
    // Sorted first, so the check does not depend on the order in which the overloads are listed.
    std::sort(rowCounts.begin(), rowCounts.end());
    EXPECT_EQ(rowCounts, QList<int>({1, 2}));
}

TEST_F(StoredProgramFixture, RunnerShowsTheServersRefusalOfACursorOutParameter)
{
    sql(QStringLiteral("CREATE OR REPLACE PROCEDURE PE_P2(C OUT SYS_REFCURSOR) IS\nBEGIN\n"
                       "  OPEN C FOR SELECT * FROM DUAL;\nEND;"));
    TfrmExec* w = runner(QStringLiteral("PE_P2"), 6);
    ASSERT_EQ(w->ParamGrid->rowCount(), 1);
    const QString before = w->txtOutput->toPlainText();
    messages.shown.clear();
    EXPECT_FALSE(w->btnGoClick()) << w->txtOutput->toPlainText().toStdString();
    // A refused call must not clear or change the output pane; the error goes only to the message.
    EXPECT_EQ(w->txtOutput->toPlainText(), before);
    ASSERT_FALSE(messages.shown.isEmpty());
    EXPECT_TRUE(messages.shown.last().text.contains(QStringLiteral("PLS-00306")))
        << messages.shown.last().text.toStdString();
}

TEST_F(StoredProgramFixture, RunnerRunsTheOverloadChosenByArgumentType)
{
    sql(QStringLiteral("ALTER SESSION SET NLS_DATE_FORMAT='YYYY-MM-DD'"));
    // The three P overloads differ only in the type of X. Each body writes its own line and
    // computes a different result, so running the wrong one cannot go unnoticed.
    sql(QStringLiteral("CREATE OR REPLACE PACKAGE PE_OVL IS\n"
                       "  PROCEDURE P(X IN NUMBER, R OUT VARCHAR2);\n"
                       "  PROCEDURE P(X IN VARCHAR2, R OUT VARCHAR2);\n"
                       "  PROCEDURE P(X IN DATE, R OUT VARCHAR2);\n"
                       "  PROCEDURE TRIP(N IN OUT NUMBER, D IN OUT DATE);\nEND;"));
    sql(QStringLiteral("CREATE OR REPLACE PACKAGE BODY PE_OVL IS\n"
                       "  PROCEDURE P(X IN NUMBER, R OUT VARCHAR2) IS\n  BEGIN\n"
                       "    DBMS_OUTPUT.PUT_LINE('number body');\n    R := TO_CHAR(X + 1);\n  END;\n"
                       "  PROCEDURE P(X IN VARCHAR2, R OUT VARCHAR2) IS\n  BEGIN\n"
                       "    DBMS_OUTPUT.PUT_LINE('text body');\n    R := X || '1';\n  END;\n"
                       "  PROCEDURE P(X IN DATE, R OUT VARCHAR2) IS\n  BEGIN\n"
                       "    DBMS_OUTPUT.PUT_LINE('date body');\n    R := TO_CHAR(X + 1, 'YYYY-MM-DD');\n"
                       "  END;\n"
                       "  PROCEDURE TRIP(N IN OUT NUMBER, D IN OUT DATE) IS\n  BEGIN\n"
                       "    N := N * 2;\n    D := D + 1;\n  END;\nEND;"));
    TfrmExec* w = runner(QStringLiteral("PE_OVL"), 8);
    // Tries each entry with the given name until the first argument row matches, since the list
    // text alone cannot identify an overload. On false, the last entry tried stays selected.
    auto choose = [&](const QString& member, const QString& firstRow) {
        for (int i = 0; i < w->cmbProcFunc->count(); ++i) {
            if (w->cmbProcFunc->itemText(i) != member) continue;
            w->cmbProcFunc->setCurrentIndex(i);
            w->cmbProcFuncCloseUp();
            // The row count is tested first, because a member without arguments has no cell to
            // read.
            if (w->ParamGrid->rowCount() > 0 && w->ParamGrid->item(0, 0)->text() == firstRow) return true;
        }
        return false;
    };
    auto lastMessage = [&] {
        return messages.shown.isEmpty() ? std::string() : messages.shown.last().text.toStdString();
    };
    // The input 7 is used twice on purpose: as a number it gives 7 + 1 = 8, as text '7' || '1' =
    // 71. For the date, 2024 is a leap year, so the day after 28 February is the 29th.
    struct Case {
        const char* row;
        const char* input;
        const char* body;
        const char* result;
    } cases[] = {
        {"X (NUMBER) / IN", "7", "number body", "8"},
        {"X (VARCHAR2) / IN", "7", "text body", "71"},
        {"X (DATE) / IN", "2024-02-28", "date body", "2024-02-29"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(choose(QStringLiteral("P"), QString::fromLatin1(c.row))) << c.row;
        w->ParamGrid->item(0, 1)->setText(QString::fromLatin1(c.input));
        ASSERT_TRUE(w->btnGoClick()) << c.row << ": " << lastMessage();
        EXPECT_EQ(w->txtOutput->toPlainText(),
                  QStringLiteral("<< DBMS_OUTPUT VALUES >>\n%1\n\n<< PARAMETER VALUES >>\nX : %2\nR : %3")
                      .arg(QString::fromLatin1(c.body), QString::fromLatin1(c.input),
                           QString::fromLatin1(c.result)))
            << c.row;
    }

    // IN OUT NUMBER and DATE come back converted as the session says
    ASSERT_TRUE(choose(QStringLiteral("TRIP"), QStringLiteral("N (NUMBER) / IN/OUT")));
    // 2.5 doubled is 5, and one day after 2024-12-31 is 2025-01-01. Both rows carry input here,
    // since IN OUT arguments are sent as well as read back.
    w->ParamGrid->item(0, 1)->setText(QStringLiteral("2.5"));
    w->ParamGrid->item(1, 1)->setText(QStringLiteral("2024-12-31"));
    ASSERT_TRUE(w->btnGoClick()) << lastMessage();
    EXPECT_TRUE(w->txtOutput->toPlainText().endsWith(QStringLiteral("N : 5\nD : 2025-01-01")))
        << w->txtOutput->toPlainText().toStdString();

    // text that is no number fails in the NUMBER overload with the server's error
    const QString before = w->txtOutput->toPlainText();
    ASSERT_TRUE(choose(QStringLiteral("P"), QStringLiteral("X (NUMBER) / IN")));
    // The VARCHAR2 overload would accept this text, so the error also proves that the NUMBER one
    // was called.
    w->ParamGrid->item(0, 1)->setText(QStringLiteral("seven"));
    messages.shown.clear();
    EXPECT_FALSE(w->btnGoClick());
    EXPECT_EQ(w->txtOutput->toPlainText(), before);
    ASSERT_FALSE(messages.shown.isEmpty());
    EXPECT_TRUE(messages.shown.last().text.contains(QStringLiteral("ORA-"))) << lastMessage();
}

TEST_F(StoredProgramFixture, FindReplaceAndGoToLineWorkOnTheSource)
{
    using namespace zelvar::components;
    // the find dialog keeps its histories in the settings file
    const QString savedConfig = ConfigFileName;
    QTemporaryDir settings;
    // Points the settings at a temporary folder, so the search histories do not end up in the real
    // file. The folder is deleted when the test ends, so the old path is put back on the last
    // line.
    ConfigFileName = settings.filePath(QStringLiteral("TELO.CFG"));
    TfrmCreateProc* w = editor(QString(), 6, QStringLiteral("N"));
    w->SQLText->setText(QStringLiteral("BEGIN\n  X := 1;\n  X := X + 1;\nEND;"));
    // Nothing was compiled; the flag is set by hand so that any change made by finding or
    // replacing shows up.
    w->FCompiled = true;
    w->SQLText->setCursorPosition(0, 0);
    // find: the dialog's text becomes the find text and the first hit is selected
    auto previous = setModalRunner([&](QDialog& d) {
        if (auto* find = dynamic_cast<TfrmSchRep*>(&d)) {
            find->cmbSearchValue->setEditText(QStringLiteral("X"));
            find->btnNextClick();
            return find->ModalResult;
        }
        return int(mrCancel);
    });
    w->Find1Click(0);
    EXPECT_EQ(w->FFindText, QStringLiteral("X"));
    EXPECT_TRUE(w->FHasFindStart);
    int row = -1, col = -1;
    w->SQLText->getCursorPosition(&row, &col);
    // The search starts at the top and BEGIN holds no X, so the first hit is in row 1. FindAgain
    // goes on from there to row 2.
    EXPECT_EQ(row, 1);
    w->FindAgain(true);
    w->SQLText->getCursorPosition(&row, &col);
    EXPECT_EQ(row, 2);
    EXPECT_TRUE(w->FCompiled); // finding changes nothing

    // replace all: every X becomes Y and the text needs compiling again
    setModalRunner([&](QDialog& d) {
        if (auto* find = dynamic_cast<TfrmSchRep*>(&d)) {
            find->tabSchRep->setCurrentIndex(1);
            find->cmbSearchValue->setEditText(QStringLiteral("X"));
            find->cmbReplaceValue->setEditText(QStringLiteral("Y"));
            find->btnNextClick();
            return find->ModalResult;
        }
        return int(mrAll); // the confirmation: replace all
    });
    // Back to the top, as the searches left the caret in row 2 and the X in row 1 would lie behind
    // it.
    w->SQLText->setCursorPosition(0, 0);
    w->Find1Click(1);
    EXPECT_EQ(w->SQLText->text(), QStringLiteral("BEGIN\n  Y := 1;\n  Y := Y + 1;\nEND;"));
    EXPECT_FALSE(w->FCompiled);

    // go to line 3
    w->SQLText->setCursorPosition(0, 0);
    int offered = 0;
    setModalRunner([&](QDialog& d) {
        auto& jump = static_cast<TfrmJumpRow&>(d);
        // The dialog counts rows from 1: with the caret in row 0 it offers 1, and the 3 entered
        // below leads to row 2.
        offered = jump.RowNo;
        jump.InpRowNo->SetValue(3);
        return int(mrOk);
    });
    w->JumpRow1Click();
    w->SQLText->getCursorPosition(&row, &col);
    EXPECT_EQ(offered, 1);
    EXPECT_EQ(std::make_pair(row, col), std::make_pair(2, 0));
    // The last runner refers to a local variable, so the earlier one is put back before the test
    // ends.
    setModalRunner(previous);

    // the pop-up shows find next only with a find text, replace only when editable
    w->EditorPopupPopup();
    auto item = [&](const char* name) {
        return w->EditorPopup->findChild<QAction*>(QString::fromLatin1(name));
    };
    EXPECT_TRUE(item("FindNext1")->isVisible());
    EXPECT_TRUE(item("Replace1")->isVisible());
    w->SQLText->setReadOnly(true);
    w->EditorPopupPopup();
    EXPECT_FALSE(item("Replace1")->isVisible());
    ConfigFileName = savedConfig;
}

} // namespace
} // namespace zelvar::test
