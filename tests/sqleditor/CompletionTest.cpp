// Code completion in the SQL editor on the demo schema, after the dictionary loader ran:
// each trigger and kind, filtering, choosing, closing, list sizes and the switches.
#include "SQLEditorFixture.h"

#include "components/PopupListBox.h"
#include "core/QueryThread.h"
#include "core/SettingsEditor.h"
#include "sqleditor/Completion.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFrame>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>

using namespace zelvar::test;
using namespace zelvar::sqleditor;

namespace {

// Drives the SQL editor's completion with synthesized key and input-method events, then compares
// the candidates, CompletionKind, the pop-up's visibility and the resulting text. SetUp turns the
// completion switches on, writes a one-entry function reference and runs the dictionary loader to
// its end before a test body starts. The typing helpers send events to the view, while the reading
// helpers ask the completion object and its list box. The options and ReservedWords are globals
// shared with the rest of the program, so tests may change them freely only because TearDown puts
// the saved values back.
class CompletionTest : public SQLEditorFixture {
protected:
    void SetUp() override
    {
        SQLEditorFixture::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be tested here before the editor is used.
        if (IsSkipped() || HasFatalFailure()) return;
        // The order matters: TearDown puts these values back by index, 0 for OptCompComma up to 6
        // for OptCompDic.
        saved_ = {OptCompComma, OptCompFunction, OptCompCtrlSpace, OptCompCtrlT,
                  OptCompCtrlD, OptCompKeyword,  OptCompDic};
        savedWords_ = ReservedWords;
        OptCompComma = OptCompFunction = OptCompCtrlSpace = OptCompCtrlT = OptCompCtrlD = true;
        OptCompKeyword = true;
        OptCompDic = false;
        ReservedWords = {QStringLiteral("SELECT"), QStringLiteral("FROM"), QStringLiteral("WHERE")};
        // One entry of name, signature and description, split by #. The parenthesis test expects
        // the second part in the label and the third in its tooltip.
        QFile f(BaseFolder + QStringLiteral("TELO.FUC"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("NVL#NVL(expr1, expr2)#NULL replacement\r\n");
        // Closing flushes the buffered line to disk before the loader starts.
        f.close();
        runLoader();
        c = editor->Completion;
        ASSERT_NE(c, nullptr);
        editor->activateWindow();
        view()->setFocus();
    }
    void TearDown() override
    {
        // c is still null when SetUp returned before reading it, and googletest calls TearDown
        // even then.
        if (c) c->HideCompletion();
        OptCompComma = saved_[0];
        OptCompFunction = saved_[1];
        OptCompCtrlSpace = saved_[2];
        OptCompCtrlT = saved_[3];
        OptCompCtrlD = saved_[4];
        OptCompKeyword = saved_[5];
        OptCompDic = saved_[6];
        ReservedWords = savedWords_;
        SQLEditorFixture::TearDown();
    }
    // Runs the dictionary loader and waits for it, so the lists are installed when this returns
    // normally. The wait processes events instead of blocking, which lets work queued to the
    // test's thread go on meanwhile.
    void runLoader()
    {
        auto* t = new TQueryThread(owner());
        bool ended = false;
        // Set before Resume, so that the end of even a very quick run is noticed. The flag is
        // raised after InstallLists, hence the loop below cannot finish with the lists half
        // installed.
        t->OnTerminate = [&](TQueryThread* th) {
            th->InstallLists();
            ended = true;
        };
        t->Resume();
        QElapsedTimer timer;
        timer.start();
        // Each turn handles pending events for at most 20 ms, and the whole wait gives up after
        // 120 seconds.
        while (!ended && timer.elapsed() < 120000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // A failed ASSERT leaves only this helper; SetUp goes on, but the recorded fatal failure
        // keeps the test body from running.
        ASSERT_TRUE(ended);
    }
    TEditorEx* view() { return editor->SQLText; }
    // The text with the caret at its end.
    void setText(const QString& text)
    {
        view()->setText(text);
        const int last = view()->lines() - 1;
        view()->setCursorPosition(last, int(view()->text(last).size()));
    }
    // Sends one key press per character, each carrying the character as its text. Events are
    // processed once after the whole string, so queued work sees the complete text and not each
    // letter.
    void type(const QString& text)
    {
        for (QChar ch : text) {
            // Qt's codes for Latin letters are those of the capitals, so "e" is sent as Key_E with
            // the text "e".
            const int key = ch == QLatin1Char('.') ? int(Qt::Key_Period) : int(ch.toUpper().unicode());
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(ch));
            QCoreApplication::sendEvent(view(), &press);
        }
        QCoreApplication::processEvents();
    }
    // Presses a key that carries no text, for Enter and the Ctrl shortcuts; characters go through
    // type instead.
    void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QKeyEvent press(QEvent::KeyPress, k, mods);
        QCoreApplication::sendEvent(view(), &press);
        QCoreApplication::processEvents();
        // A second pass handles what the first one may have queued.
        QCoreApplication::processEvents();
    }
    // The candidate names in list order with duplicates kept, so a test can count a name to prove
    // it is listed once.
    QStringList shown() const
    {
        QStringList names;
        for (const TCandidate& x : c->ShownCandidates())
            names << x.Name;
        return names;
    }
    // isVisible is true only when the parents are visible too, so this needs the editor window to
    // be on screen.
    bool listShown() const { return c->plbxEditor->isVisible(); }

    // Belongs to the editor and is not deleted here; null until SetUp has run the loader.
    TCompletion* c = nullptr;

private:
    // The seven switches as they were before the test, in the order SetUp lists them.
    std::array<bool, 7> saved_{};
    QStringList savedWords_;
};

} // namespace

TEST_F(CompletionTest, PeriodAfterAnAliasListsTheColumnsAndAChoiceIsInserted)
{
    // As a new user would: type the statement on the demo schema and pick a column.
    setText(QString());
    // The blanks and letters of a whole statement must not open a list; only the period that
    // follows does.
    type(QStringLiteral("SELECT * FROM EMP E WHERE E"));
    EXPECT_FALSE(listShown());
    type(QStringLiteral("."));
    ASSERT_TRUE(listShown());
    EXPECT_EQ(CompletionKind, 1);
    EXPECT_TRUE(shown().contains(QStringLiteral("EMPNO")));
    EXPECT_TRUE(shown().contains(QStringLiteral("DEPTNO")));
    // DNAME is a column of DEPT, so its absence shows that the alias E was resolved to EMP alone.
    EXPECT_FALSE(shown().contains(QStringLiteral("DNAME")));
    // Typing filters.
    type(QStringLiteral("en"));
    // The filter is a prefix that ignores case: "en" keeps ENAME and drops EMPNO, which starts
    // with "EM".
    EXPECT_EQ(shown(), QStringList{QStringLiteral("ENAME")});
    // The first row is already current, so Enter can choose without an arrow key.
    EXPECT_EQ(c->plbxEditor->currentRow(), 0);
    key(Qt::Key_Return);
    EXPECT_FALSE(listShown());
    // The choice replaces the typed prefix: "E.en" becomes "E.ENAME", not "E.enENAME".
    EXPECT_EQ(view()->text(), QStringLiteral("SELECT * FROM EMP E WHERE E.ENAME"));
    EXPECT_EQ(CompletionKind, 0);
    int row = 0, col = 0;
    view()->getCursorPosition(&row, &col);
    // The text is a single line, so its size is also the column just after the inserted name.
    EXPECT_EQ(col, view()->text().size());
}

TEST_F(CompletionTest, PeriodAfterATableOrAnOwnerQualifiedName)
{
    // The table name is written in lower case before the period and must still be found.
    setText(QStringLiteral("SELECT * FROM DEPT WHERE dept"));
    type(QStringLiteral("."));
    ASSERT_TRUE(listShown());
    EXPECT_TRUE(shown().contains(QStringLiteral("DNAME")));
    // Each name once, although the columns were read again.
    EXPECT_EQ(shown().count(QStringLiteral("DNAME")), 1);
    // Closed by hand, so that the next check can only see a list opened by its own period.
    c->HideCompletion();

    // EMP is not in the FROM clause here, so its columns can come only from the owner-qualified
    // name before the period.
    setText(QStringLiteral("SELECT * FROM DEPT x WHERE ") + owner() + QStringLiteral(".EMP"));
    type(QStringLiteral("."));
    ASSERT_TRUE(listShown());
    EXPECT_TRUE(shown().contains(QStringLiteral("ENAME")));
    c->HideCompletion();

    // A synonym lists the columns of its table.
    setText(QStringLiteral("SELECT * FROM EMPLOYEES WHERE employees"));
    type(QStringLiteral("."));
    ASSERT_TRUE(listShown());
    EXPECT_TRUE(shown().contains(QStringLiteral("HIREDATE")));
}

TEST_F(CompletionTest, PeriodAfterAUserNameListsThatUsersObjects)
{
    // The user name is given in lower case and still has to match.
    setText(QStringLiteral("SELECT * FROM ") + owner().toLower());
    type(QStringLiteral("."));
    ASSERT_TRUE(listShown());
    // Still the column list's kind: a choice is quoted and the prefix follows the period.
    EXPECT_EQ(CompletionKind, 1);
    const QStringList names = shown();
    for (const char* n : {"EMP", "DEPT", "EMPLOYEES", "PLAN_TABLE"})
        EXPECT_TRUE(names.contains(QLatin1String(n))) << n;
    // EMPNO is a column, and after a user name only objects may be offered.
    EXPECT_FALSE(names.contains(QStringLiteral("EMPNO")));
    // The types show in lower case.
    for (const TCandidate& x : c->ShownCandidates())
        if (x.Name == QLatin1String("EMPLOYEES")) EXPECT_EQ(x.Type, QStringLiteral("SYNONYM"));
}

TEST_F(CompletionTest, CtrlSpaceListsWordsByPrefixKeepingKeywords)
{
    // The caret stands on the empty last line, so there is no prefix: nothing is listed, and the
    // key's blank stays out of the text as well.
    setText(QStringLiteral("SELECT * FROM DUAL\n"));
    key(Qt::Key_Space, Qt::ControlModifier);
    EXPECT_FALSE(listShown());
    EXPECT_EQ(view()->text(), QStringLiteral("SELECT * FROM DUAL\n"));

    setText(QStringLiteral("SEL"));
    key(Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(listShown());
    EXPECT_EQ(CompletionKind, 3);
    EXPECT_TRUE(shown().contains(QStringLiteral("SELECT")));
    // The key's blank was not typed.
    EXPECT_EQ(view()->text(), QStringLiteral("SEL"));

    // A keyword is listed even when a name of the same letters came first.
    const TComplementItemList items(QList<TComplementItem>{
        {QStringLiteral("SELECT"), QStringLiteral("TABLE"), QStringLiteral("A"), {}, -1},
        {QStringLiteral("SELECT"), QStringLiteral("KEYWORD"), {}, {}, 0},
        {QStringLiteral("SELECT"), QStringLiteral("VIEW"), QStringLiteral("B"), {}, -1},
        {QStringLiteral("SELF"), QStringLiteral("TABLE"), QStringLiteral("A"), {}, -1},
        {QStringLiteral("SE"), QStringLiteral("TABLE"), QStringLiteral("A"), {}, -1}});
    QList<TCandidate> out;
    // With the prefix "sel" the first SELECT is taken, the keyword SELECT is kept beside it, the
    // later view SELECT is dropped as a repeated name, SELF matches, and SE is too short to match.
    collectPrefixMatches(items, QStringLiteral("sel"), out);
    QStringList kinds;
    for (const TCandidate& x : out)
        kinds << x.Name + QLatin1Char('/') + x.Type;
    EXPECT_EQ(kinds, (QStringList{QStringLiteral("SELECT/TABLE"), QStringLiteral("SELECT/KEYWORD"),
                                  QStringLiteral("SELF/TABLE")}));
}

TEST_F(CompletionTest, CtrlTListsOwnObjectsAndInsertsAtTheStartOfTheFirstLine)
{
    setText(QStringLiteral(" FROM X"));
    // setText leaves the caret at the end, so it is moved to the start, where no word precedes it.
    view()->setCursorPosition(0, 0);
    key(Qt::Key_T, Qt::ControlModifier);
    ASSERT_TRUE(listShown());
    EXPECT_EQ(CompletionKind, 4);
    ASSERT_TRUE(shown().contains(QStringLiteral("DEPT")));
    // The row is looked up by name, since the position of DEPT depends on what else the schema
    // holds. The ASSERT above rules out an index of -1.
    c->plbxEditor->setCurrentRow(int(shown().indexOf(QStringLiteral("DEPT"))));
    key(Qt::Key_Return);
    EXPECT_EQ(view()->text(), QStringLiteral("DEPT FROM X"));
}

TEST_F(CompletionTest, CtrlDListsVariablesDeclaredAboveTheCaret)
{
    // Two names are left out: v_emp because its type is a %TYPE reference, and v_late because it
    // follows BEGIN. v_n shows that a tab indent and a lower-case type are accepted.
    setText(QStringLiteral("DECLARE\n  v_name VARCHAR2(10);\n  v_emp EMP.ENAME%TYPE;\n\tv_n number;\n"
                           "BEGIN\n  v_late DATE;\n  "));
    key(Qt::Key_D, Qt::ControlModifier);
    ASSERT_TRUE(listShown());
    EXPECT_EQ(CompletionKind, 5);
    EXPECT_EQ(shown(), (QStringList{QStringLiteral("v_name"), QStringLiteral("v_n")}));
    // The type is shown without its length: VARCHAR2(10) gives VARCHAR2.
    EXPECT_EQ(c->ShownCandidates()[0].Type, QStringLiteral("VARCHAR2"));
}

// Needs no editor or database: the functions under test work on plain strings.
TEST(DeclaredVariables, LineBreaksEndWords)
{
    // DECLARE alone on its line before an unindented declaration still opens the block.
    const QList<TCandidate> found =
        collectDeclaredVariables(QStringLiteral("DECLARE\r\nv_a NUMBER;\r\nBEGIN\r\n"));
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].Name, QStringLiteral("v_a"));
    // Without a DECLARE nothing counts as a declaration, even when the line looks like one.
    EXPECT_TRUE(collectDeclaredVariables(QStringLiteral("BEGIN\n  v_b NUMBER;\n")).isEmpty());
    EXPECT_TRUE(isPlsqlDataType(QStringLiteral("number(5,2)")));
    EXPECT_FALSE(isPlsqlDataType(QStringLiteral("EMP.ENAME%TYPE;")));
}

TEST_F(CompletionTest, ParenthesisAfterAFunctionShowsItsReference)
{
    // The name is typed in lower case and must find the NVL entry written in SetUp.
    setText(QStringLiteral("SELECT nvl"));
    type(QStringLiteral("("));
    ASSERT_TRUE(c->pnlFunction->isVisible());
    EXPECT_EQ(c->lblFunction->text(), QStringLiteral("NVL(expr1, expr2)"));
    EXPECT_EQ(c->lblFunction->toolTip(), QStringLiteral("NULL replacement"));
    // Showing the panel must not swallow the parenthesis that triggered it.
    EXPECT_EQ(view()->text(), QStringLiteral("SELECT nvl("));
    type(QStringLiteral("a, 0)"));
    EXPECT_FALSE(c->pnlFunction->isVisible());

    // A name without an entry in the reference opens no panel.
    setText(QStringLiteral("SELECT unknown_fn"));
    type(QStringLiteral("("));
    EXPECT_FALSE(c->pnlFunction->isVisible());
}

TEST_F(CompletionTest, TheListClosesWhenTheCaretLeavesItsSpan)
{
    // The second line becomes "WHERE E.E": the period is at index 7 and the typed prefix starts at
    // 8, so column 7 is already outside the list's span.
    setText(QStringLiteral("SELECT * FROM EMP E\nWHERE E"));
    type(QStringLiteral(".E"));
    ASSERT_TRUE(listShown());
    // Back onto the period's column.
    view()->setCursorPosition(1, 7);
    QCoreApplication::processEvents();
    EXPECT_FALSE(listShown());
    // Closing also resets the kind, so later keys are not taken for a filter of the old list.
    EXPECT_EQ(CompletionKind, 0);

    setText(QStringLiteral("SELECT * FROM EMP E\nWHERE E"));
    type(QStringLiteral("."));
    ASSERT_TRUE(listShown());
    // Leaving for another line closes the list just as moving left on the same line does.
    view()->setCursorPosition(0, 3);
    QCoreApplication::processEvents();
    EXPECT_FALSE(listShown());
}

// Typing on after the period narrows the list; once nothing starts with the typed text,
// no (empty) list stays open.
TEST_F(CompletionTest, NoListStaysOpenWhenNothingMatches)
{
    setText(QStringLiteral("INSERT INTO ") + owner().toLower());
    type(QStringLiteral("."));
    ASSERT_TRUE(listShown());
    type(QStringLiteral("EM"));
    EXPECT_TRUE(listShown());
    EXPECT_TRUE(shown().contains(QStringLiteral("EMP")));
    type(QStringLiteral("ZQ"));
    EXPECT_FALSE(listShown());
    // The candidates are emptied too; hiding the widget alone would not satisfy this.
    EXPECT_TRUE(shown().isEmpty());
    // Typing on must neither reopen the list nor change the text, as the whole-text comparison
    // below shows.
    type(QStringLiteral(" (ID) VALUES (88)"));
    EXPECT_FALSE(listShown());
    EXPECT_EQ(view()->text(), QStringLiteral("INSERT INTO ") + owner().toLower() +
                                  QStringLiteral(".EMZQ (ID) VALUES (88)"));
}

TEST_F(CompletionTest, ListSizeFollowsCompLine)
{
    // Builds a block of n declarations, v0 up to v(n-1), so that Ctrl+D lists exactly n
    // candidates.
    auto declarations = [](int n) {
        QString text = QStringLiteral("DECLARE\n");
        for (int i = 0; i < n; ++i)
            text += QStringLiteral("  v%1 NUMBER;\n").arg(i);
        return text;
    };
    // The sizes below hold only for this setting: six entries just fit and seven exceed it.
    ASSERT_EQ(OptCompLine, 6);
    setText(declarations(6));
    key(Qt::Key_D, Qt::ControlModifier);
    ASSERT_TRUE(listShown());
    // Up to the limit the height is 12 * 8 + 3 = 99, whatever the smaller count.
    EXPECT_EQ(c->plbxEditor->height(), 12 * 8 + 3);
    EXPECT_EQ(c->plbxEditor->width(), c->TextWidth() + 5);
    c->HideCompletion();
    setText(declarations(7));
    key(Qt::Key_D, Qt::ControlModifier);
    ASSERT_TRUE(listShown());
    // One entry beyond the limit the height drops to 12 * 6 + 3 = 75, while the list grows 14
    // wider than the text needs in the short case.
    EXPECT_EQ(c->plbxEditor->height(), 12 * 6 + 3);
    EXPECT_EQ(c->plbxEditor->width(), c->TextWidth() + 19);
}

TEST_F(CompletionTest, SwitchesOffKeepTheListClosed)
{
    // SetUp switched these on; they are cleared here one test at a time and TearDown restores
    // them.
    OptCompComma = false;
    OptCompCtrlSpace = false;
    OptCompFunction = false;
    setText(QStringLiteral("SELECT * FROM EMP E WHERE E"));
    type(QStringLiteral("."));
    EXPECT_FALSE(listShown());
    // The full-width period of the input method still becomes ".".
    QInputMethodEvent ime;
    ime.setCommitString(QStringLiteral("．"));
    QCoreApplication::sendEvent(view(), &ime);
    EXPECT_FALSE(listShown());
    // The first period was typed and the second came from the input method, so the conversion does
    // not depend on the switch.
    EXPECT_EQ(view()->text(), QStringLiteral("SELECT * FROM EMP E WHERE E.."));
    key(Qt::Key_Space, Qt::ControlModifier);
    EXPECT_FALSE(listShown());
    setText(QStringLiteral("SELECT NVL"));
    type(QStringLiteral("("));
    EXPECT_FALSE(c->pnlFunction->isVisible());

    // With the switch on, the input method's period opens the column list.
    OptCompComma = true;
    setText(QStringLiteral("SELECT * FROM EMP E WHERE E"));
    QInputMethodEvent again;
    again.setCommitString(QStringLiteral("．"));
    QCoreApplication::sendEvent(view(), &again);
    EXPECT_TRUE(listShown());
    EXPECT_EQ(view()->text(), QStringLiteral("SELECT * FROM EMP E WHERE E."));
}

TEST_F(CompletionTest, ACompositionKeepsTheListUntilItsTextIsCommitted)
{
    setText(QStringLiteral("SELECT * FROM EMP E WHERE E"));
    type(QStringLiteral("."));
    ASSERT_TRUE(listShown());
    const QStringList all = shown();
    // Sends one input-method step: the preedit is text still being composed, the commit is text
    // finally entered. A null commit leaves the event with its preedit alone.
    auto compose = [&](const QString& preedit, const QString& commit = QString()) {
        QInputMethodEvent e(preedit, {});
        if (!commit.isNull()) e.setCommitString(commit);
        QCoreApplication::sendEvent(view(), &e);
        QCoreApplication::processEvents();
    };
    // While composing, the text shown neither filters nor closes the list and the list's
    // Enter picks nothing.
    compose(QStringLiteral("ｅ"));
    EXPECT_TRUE(listShown());
    EXPECT_EQ(shown(), all);
    // Calls the list's choose handler directly, as its Enter would; during a composition it has to
    // leave the list open.
    c->plbxEditorSelected();
    EXPECT_TRUE(listShown());
    key(Qt::Key_Space, Qt::ControlModifier);
    EXPECT_EQ(CompletionKind, 1) << "the completion keys rest while composing";
    // The committed text filters as typed text does.
    compose(QString(), QStringLiteral("EN"));
    // Only the committed "EN" reaches the text; the composed letter before it leaves no trace.
    EXPECT_EQ(view()->text(), QStringLiteral("SELECT * FROM EMP E WHERE E.EN"));
    ASSERT_TRUE(listShown());
    EXPECT_EQ(shown(), QStringList{QStringLiteral("ENAME")});
    // A cancelled composition changes nothing; after it the list picks again.
    compose(QStringLiteral("ａ"));
    compose(QString(), QString(""));
    EXPECT_TRUE(listShown());
    EXPECT_EQ(view()->text(), QStringLiteral("SELECT * FROM EMP E WHERE E.EN"));
    key(Qt::Key_Return);
    EXPECT_EQ(view()->text(), QStringLiteral("SELECT * FROM EMP E WHERE E.ENAME"));

    // A composed full-width period becomes "." where the composition started and opens the list.
    setText(QStringLiteral("SELECT * FROM DEPT D WHERE D"));
    compose(QStringLiteral("．"));
    // Two steps, as an input method does it: the period is shown as preedit first, then committed
    // with the preedit emptied.
    compose(QString(), QStringLiteral("．"));
    EXPECT_EQ(view()->text(), QStringLiteral("SELECT * FROM DEPT D WHERE D."));
    ASSERT_TRUE(listShown());
    EXPECT_TRUE(shown().contains(QStringLiteral("DNAME")));
    int row = 0, col = 0;
    view()->getCursorPosition(&row, &col);
    // The replacement must leave the caret after the period, where the next typed letter starts
    // the filter.
    EXPECT_EQ(col, view()->text().size());
}
