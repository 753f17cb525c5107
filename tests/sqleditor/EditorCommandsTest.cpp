// The SQL editor's editing commands: bookmarks, line comments, case conversions, format
// and its undo, paste in extension mode, go to line and the command states.
#include "SQLEditorFixture.h"

#include "LayoutCheck.h"

#include "components/NumberEdit.h"
#include "platform/LockKeys.h"
#include "shell/MenuMerge.h"
#include "sqleditor/EditorCommands.h"
#include "sqleditor/EditorKeys.h"
#include "components/FindReplace.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QStatusBar>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <Qsci/qscicommandset.h>

using namespace zelvar::test;
using namespace zelvar::sqleditor;
using namespace zelvar::components;

namespace {

// Drives the editor's commands through the window's own handlers and looks at the pane's text,
// caret and selection and at the buttons' states. Tests on the window share editor->SQLText
// through view(); the line-comment cases need only a bare pane. Dialogs are answered by a function
// given to setModalRunner, message boxes by messages.setAnswer. The modal runner, lock-key source
// and SQL history are global, so each test that replaces one keeps the old value and puts it back.
// Button states are refreshed by UpdateCommandStates, which must run after a change and before a
// check.
class EditorCommandsTest : public SQLEditorFixture {
protected:
    TEditorEx* view() { return editor->SQLText; }
    // A widget has keyboard focus only in the active window, so the window is activated first and
    // the pending events are then delivered. Without this, commands that need focus would appear
    // disabled.
    void focus()
    {
        editor->activateWindow();
        view()->setFocus();
        QCoreApplication::processEvents();
    }
    // Puts the caret at the start, so that a test does not depend on where the last text left it.
    void setText(const QString& text)
    {
        view()->setText(text);
        view()->setCursorPosition(0, 0);
    }
    // Rows count from 0 here, while the dialog and the status bar show them from 1.
    int caretRow()
    {
        int row = 0, col = 0;
        view()->getCursorPosition(&row, &col);
        return row;
    }
    QAction* action(const QString& name) { return editor->findChild<QAction*>(name); }
    // The found button is used without a check, so the name must exist. The table test below
    // asserts this for its names first.
    bool enabled(const char* name)
    {
        return editor->findChild<QToolButton*>(QLatin1String(name))->isEnabled();
    }
};

// A pane of its own, for the line commands that need no window.
struct Pane {
    TEditorEx e;
    Pane(const QString& text) { e.setText(text); }
};

} // namespace

// Each numbered mark sits on one row at most. Toggling it elsewhere moves it, toggling it on its
// own row removes it, and stepping stops at the first and last mark.
TEST_F(EditorCommandsTest, BookmarksToggleMoveAndDoNotWrap)
{
    setText(QStringLiteral("a\nb\nc\nd\ne"));
    view()->setCursorPosition(1, 0);
    editor->ToggleBookmark(3);
    view()->setCursorPosition(3, 0);
    editor->ToggleBookmark(5);
    EXPECT_EQ(editor->BookmarkCount(), 2);
    // Brings the menu's actions up to date, so it is called again before each check of them.
    // SetMarks3 is ticked although the caret is on row 3 and mark 3 on row 1: the tick means set
    // somewhere, not set here.
    editor->SetRowMarks1Click();
    EXPECT_TRUE(action(QStringLiteral("SetMarks3"))->isChecked());
    EXPECT_TRUE(action(QStringLiteral("JumpMarks3"))->isEnabled());
    EXPECT_FALSE(action(QStringLiteral("JumpMarks4"))->isEnabled());

    // Mark 3 put on another row moves there.
    view()->setCursorPosition(2, 0);
    editor->ToggleBookmark(3);
    // Row 1 must have lost the mark, or number 3 would stand on two rows.
    EXPECT_EQ(view()->RowMarks(1), 0u);
    view()->setCursorPosition(0, 0);
    editor->JumpMarks0Click(3);
    EXPECT_EQ(caretRow(), 2);

    // Next from a marked row goes to the following mark and stops at the last one.
    editor->Next1Click();
    // Marks are now on rows 2 and 3. The first step goes from 2 to 3, the second finds no later
    // mark and stays.
    EXPECT_EQ(caretRow(), 3);
    editor->Next1Click();
    EXPECT_EQ(caretRow(), 3);
    editor->Prior1Click();
    EXPECT_EQ(caretRow(), 2);
    editor->Prior1Click();
    EXPECT_EQ(caretRow(), 2);

    // Toggling on the row that holds it removes it.
    editor->ToggleBookmark(3);
    editor->SetRowMarks1Click();
    EXPECT_FALSE(action(QStringLiteral("JumpMarks3"))->isEnabled());
    // The window's own record must agree with the menu and the pane, so all three are checked
    // across this test.
    EXPECT_FALSE(editor->RowMarkSet[3]);
    editor->ClearBookmarks();
    EXPECT_EQ(editor->BookmarkCount(), 0);
    EXPECT_EQ(view()->RowMarks(3), 0u);
    editor->SetRowMarks1Click();
    EXPECT_FALSE(action(QStringLiteral("Next1"))->isEnabled());
}

// Ctrl+Alt with a digit sets a mark and Ctrl with the digit jumps to it. The events go straight to
// the pane, and the unchanged text shows that the keys typed nothing.
TEST_F(EditorCommandsTest, BookmarkKeysRunThroughTheEditor)
{
    setText(QStringLiteral("a\nb\nc"));
    focus();
    view()->setCursorPosition(2, 0);
    QKeyEvent set(QEvent::KeyPress, Qt::Key_4, Qt::ControlModifier | Qt::AltModifier);
    QCoreApplication::sendEvent(view(), &set);
    view()->setCursorPosition(0, 0);
    QKeyEvent jump(QEvent::KeyPress, Qt::Key_4, Qt::ControlModifier);
    QCoreApplication::sendEvent(view(), &jump);
    EXPECT_EQ(caretRow(), 2);
    EXPECT_EQ(view()->text(), QStringLiteral("a\nb\nc"));
}

// The keys the SQL menu names run its commands from the focused editor: the editing
// component binds none of them itself (it took Ctrl+Del to delete a word).
TEST_F(EditorCommandsTest, TheKeysTheSqlMenuNamesRunItsCommandsInTheEditor)
{
    auto* menu = editor->findChild<QMenu*>(QStringLiteral("miSQL"));
    ASSERT_NE(menu, nullptr);
    // Takes the key named in brackets at the end of a title, so "(Ctrl+F5)" gives "Ctrl+F5".
    // Leaving out "&" keeps a mnemonic such as "(&S)" from being read as a key.
    const QRegularExpression named(QStringLiteral("\\(([^()&]+)\\)$"));
    QList<QKeySequence> keys;
    for (QAction* a : menu->actions()) {
        const QRegularExpressionMatch m = named.match(a->text());
        if (!m.hasMatch()) continue;
        QString text = m.captured(1);
        // QKeySequence does not parse arrow characters, so they are replaced by the names it
        // knows.
        text.replace(QStringLiteral("←"), QStringLiteral("Left")).replace(QStringLiteral("→"), QStringLiteral("Right"));
        const QKeySequence key = QKeySequence::fromString(text);
        ASSERT_FALSE(key.isEmpty()) << text.toStdString();
        keys << key;
    }
    // Guards the loops below: if the titles changed form and no key were found, they would pass
    // without checking anything.
    EXPECT_EQ(keys.size(), 4);
    editor->Split1Click();
    // the statement's views (one, then two when split)
    for (TEditorEx* v : editor->findChildren<TEditorEx*>()) {
        // Other editor panes may be children of the window too; the property picks out the views
        // that show the statement.
        if (!v->viewport()->property("zelvarView").isValid()) continue;
        for (const QKeySequence& key : keys)
            EXPECT_EQ(v->standardCommands()->boundTo(key[0].toCombined()), nullptr) << key.toString().toStdString();
    }
    // The same command closes the split again, so the rest runs on one pane.
    editor->Split1Click();
    for (const QKeySequence& key : keys)
        EXPECT_TRUE(zelvar::sqleditor::windowCommandKeys().contains(key)) << key.toString().toStdString();

    // Ctrl+Del in the editor clears the statement, as the menu's item does.
    setText(QStringLiteral("SELECT 1 FROM DUAL"));
    focus();
    QTest::keyClick(view(), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(view()->text(), QString());
}

TEST(EditorLineComments, CommentAndUncommentLines)
{
    struct Case {
        const char* text;
        int l1, i1, l2, i2; // the selection; l1 < 0: none, caret on row l2
        bool comment;
        const char* expected;
    };
    // In the second case the selection ends at column 0 of row 2, before any character of C, so C
    // gets no "--". The first case ends inside its last row, which therefore counts in full.
    const Case cases[] = {
        // The selection gets a break after its last line.
        {"SELECT 1\nFROM X", 0, 0, 1, 6, true, "--SELECT 1\n--FROM X\n"},
        {"A\nB\nC", 0, 0, 2, 0, true, "--A\n--B\nC"},
        // Already commented after blanks (half- and full-width): unchanged.
        {"  --A\n\u3000--B\nC", 0, 0, 2, 0, true, "  --A\n\u3000--B\nC"},
        // Without a selection: the caret's row only, without a break.
        {"A\nB\nC", -1, 0, 1, 0, true, "A\n--B\nC"},
        // Every "--" of the line goes, the rest stays.
        {"SELECT 1 -- x -- y\nZ", -1, 0, 0, 3, false, "SELECT 1  x  y\nZ"},
        {"--A\n--B", 0, 0, 1, 3, false, "A\nB\n"},
    };
    for (const Case& c : cases) {
        // A new pane for each case keeps selections and text apart. fromUtf8 is needed because one
        // case contains a full-width blank.
        Pane p(QString::fromUtf8(c.text));
        if (c.l1 >= 0)
            p.e.setSelection(c.l1, c.i1, c.l2, c.i2);
        else
            p.e.setCursorPosition(c.l2, 0);
        c.comment ? p.e.CommentOutLines() : p.e.UncommentLines();
        EXPECT_EQ(p.e.text(), QString::fromUtf8(c.expected)) << c.text;
    }
    // The replacement is selected, starting where the selection started.
    Pane p(QStringLiteral("X\nA\nB"));
    // Starts on the second row, so X must stay outside the new selection. The break added after
    // the last line belongs to it, which is why the expected text ends in a line break.
    p.e.setSelection(1, 0, 2, 1);
    p.e.CommentOutLines();
    EXPECT_EQ(p.e.selectedText(), QStringLiteral("--A\n--B\n"));
}

TEST_F(EditorCommandsTest, CaseConversionReselectsTheConvertedText)
{
    setText(QStringLiteral("select x from dual"));
    // "select " is 7 characters long, so columns 7 to 13 cover "x from", the end not included. The
    // words on either side must stay in lower case.
    view()->setSelection(0, 7, 0, 13);
    editor->btnUpperCaseClick();
    EXPECT_EQ(view()->text(), QStringLiteral("select X FROM dual"));
    EXPECT_EQ(view()->selectedText(), QStringLiteral("X FROM"));
}

// The text from before the formatting is kept in two places, the clipboard and the editor. The
// undo must use the editor's copy, since anything may replace the clipboard in the meantime.
TEST_F(EditorCommandsTest, UndoFormatRestoresTheTextKeptBeforeFormatting)
{
    const QString original = QStringLiteral("select a, b from emp where a = 1 and b = 2");
    setText(original);
    editor->Formater1Click();
    EXPECT_NE(view()->text(), original);
    EXPECT_GT(view()->lines(), 1);
    EXPECT_EQ(QApplication::clipboard()->text(), original);

    // The clipboard is used for something else before the undo.
    QApplication::clipboard()->setText(QStringLiteral("something else"));
    // The first undo is answered with No and must leave the formatted text alone; only the second,
    // answered with Yes, restores it.
    messages.setAnswer(zelvar::platform::IDNO);
    editor->btnUnFormaterClick();
    EXPECT_NE(view()->text(), original);
    messages.setAnswer(zelvar::platform::IDYES);
    editor->btnUnFormaterClick();
    EXPECT_EQ(view()->text(), original);
    ASSERT_FALSE(messages.shown.isEmpty());
    EXPECT_EQ(messages.shown.last().text, QStringLiteral("SQLをフォーマット前の状態に戻してもよいですか？"));
}

// The clipboard is filled once and pasted twice. The second paste, with the mode off, brings the
// question marks back, so the conversion works on the pasted text and leaves the clipboard as it
// was.
TEST_F(EditorCommandsTest, PasteInExtensionModeTurnsPlaceholdersIntoBindParameters)
{
    setText(QString());
    QApplication::clipboard()->setText(QStringLiteral("SELECT * FROM EMP WHERE EMPNO = ?EMPNO?"));
    editor->btnExtension->setChecked(true);
    editor->Paste1Click();
    EXPECT_EQ(view()->text(), QStringLiteral("SELECT * FROM EMP WHERE EMPNO = :EMPNO"));
    editor->btnExtension->setChecked(false);
    setText(QString());
    editor->Paste1Click();
    EXPECT_EQ(view()->text(), QStringLiteral("SELECT * FROM EMP WHERE EMPNO = ?EMPNO?"));
}

TEST_F(EditorCommandsTest, PasteInExtensionModeKeepsABoxCopiedFromTheEditorABox)
{
    // A box of two rows copied from the editor ("?" placeholders in it).
    setText(QStringLiteral("ab?A?\ncd?B?\n"));
    using Sci = QsciScintillaBase;
    view()->SendScintilla(Sci::SCI_SETRECTANGULARSELECTIONANCHOR, 2UL);
    // The anchor stands after "ab" at position 2 and the caret after column 5 of the second row,
    // so the box holds "?A?" above "?B?".
    view()->SendScintilla(Sci::SCI_SETRECTANGULARSELECTIONCARET,
                          static_cast<unsigned long>(view()->positionFromLineIndex(1, 5)));
    editor->Copy1Click();
    // The rest of the test rests on this format, by which a box is told from plain text of two
    // lines.
    ASSERT_TRUE(
        QApplication::clipboard()->mimeData()->hasFormat(QStringLiteral("text/x-qscintilla-rectangular")));

    // Pasted at column 3 of a text whose second row is short and which has no third row.
    editor->btnExtension->setChecked(true);
    setText(QStringLiteral("12345\n1"));
    view()->setCursorPosition(0, 3);
    editor->Paste1Click();
    // Each box row is converted and then put in at column 3. "12345" becomes "123" + ":A" + "45";
    // the second row, "1", is first padded with two blanks to reach column 3 and then gets ":B".
    EXPECT_EQ(view()->text(), QStringLiteral("123:A45\n1  :B"));
    int row = 0, col = 0;
    view()->getCursorPosition(&row, &col);
    EXPECT_EQ(row, 1);
    // The caret ends behind the last piece: column 3 plus the two characters of ":B" is 5.
    EXPECT_EQ(col, 5);
    // One undo takes the whole box back.
    view()->undo();
    // Padding and both insertions must form one undo step, or a single undo would leave half a box
    // behind.
    EXPECT_EQ(view()->text(), QStringLiteral("12345\n1"));

    // Without the box format the text goes in as it is, at the caret.
    QApplication::clipboard()->setText(QStringLiteral("x\ny"));
    view()->setCursorPosition(0, 3);
    editor->Paste1Click();
    // The break is inserted like any character: "123x" ends the first row and "y45" begins the
    // next.
    EXPECT_EQ(view()->text(), QStringLiteral("123x\ny45\n1"));
    editor->btnExtension->setChecked(false);
}

TEST_F(EditorCommandsTest, TheSecondPaneOfASplitEditorHasTheEditorPopup)
{
    setText(QStringLiteral("SELECT 1 FROM DUAL"));
    editor->Split1Click();
    TEditorEx* second = editor->findChild<TEditorEx*>(QStringLiteral("SQLText2"));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->contextMenuPolicy(), Qt::CustomContextMenu);
    bool shown = false;
    // Checks inside aboutToShow, the last moment before the menu appears, because the commands are
    // prepared for whichever pane is active by then.
    QObject::connect(editor->EditorPopup, &QMenu::aboutToShow, editor, [&] {
        shown = true;
        // The commands prepared for the pane clicked: it has the focus.
        EXPECT_EQ(editor->ActiveEditor(), second);
        // The zero timer fires once events are processed with the menu open, and closes it so that
        // it cannot hold up the test.
        QTimer::singleShot(0, editor->EditorPopup, &QMenu::close);
    });
    // Stands in for a right click on the second pane, which has not been given the focus by the
    // test.
    emit second->customContextMenuRequested(QPoint(5, 5));
    QCoreApplication::processEvents();
    EXPECT_TRUE(shown);
    editor->EditorPopup->close();
    editor->Split1Click();
}

// The dialog counts lines from 1 and the pane from 0: row 4 is offered as 5, and the answer 120
// puts the caret on row 119.
TEST_F(EditorCommandsTest, GoToLinePutsTheChosenLineNearTheMiddle)
{
    QStringList lines;
    for (int i = 1; i <= 200; ++i)
        lines << QStringLiteral("line %1").arg(i);
    setText(lines.join(QLatin1Char('\n')));
    view()->setCursorPosition(4, 3);
    int offered = 0;
    auto previous = setModalRunner([&](QDialog& d) {
        // The cast is unchecked, so this runner suits only a command that opens the go-to-line
        // dialog.
        auto& jump = static_cast<TfrmJumpRow&>(d);
        offered = jump.RowNo;
        jump.InpRowNo->SetValue(120);
        return int(mrOk);
    });
    editor->JumpRow1Click();
    setModalRunner(previous);
    EXPECT_EQ(offered, 5);
    int row = 0, col = 0;
    view()->getCursorPosition(&row, &col);
    EXPECT_EQ(row, 119);
    EXPECT_EQ(col, 0);
    const int visible = int(view()->SendScintilla(QsciScintillaBase::SCI_LINESONSCREEN));
    // With 31 lines on screen the first visible row is 120 - 16 = 104, which leaves 15 rows above
    // row 119 and 15 below. With 30 lines it is 120 - 15 = 105.
    EXPECT_EQ(view()->firstVisibleLine(), 120 - (visible + 1) / 2);
}

// Follows one pane through a few typical states, with the focus set at the start because most
// editing commands need it. The full set of combinations is tried in the next test.
TEST_F(EditorCommandsTest, CommandStatesFollowTextSelectionFocusAndReadOnly)
{
    setText(QStringLiteral("SELECT 1 FROM DUAL"));
    focus();
    ASSERT_TRUE(view()->hasFocus());
    editor->UpdateCommandStates();
    EXPECT_FALSE(enabled("btnCopy"));
    EXPECT_FALSE(enabled("btnUpperCase"));
    EXPECT_TRUE(enabled("btnPaste"));
    EXPECT_TRUE(enabled("btnJumpRow"));
    EXPECT_TRUE(enabled("btnReplace"));
    EXPECT_FALSE(enabled("btnFindNext"));

    view()->setSelection(0, 0, 0, 6);
    editor->UpdateCommandStates();
    for (const char* name : {"btnCopy", "btnCut", "btnTabIndent", "btnUpperCase", "btnInitCap"})
        EXPECT_TRUE(enabled(name)) << name;
    // Going to a line is offered only without a selection, unlike the commands just checked.
    EXPECT_FALSE(enabled("btnJumpRow"));

    // This command is a toggle; the second call further down makes the pane writable again.
    editor->EditProhibit1Click();
    EXPECT_TRUE(view()->isReadOnly());
    EXPECT_TRUE(editor->findChild<QToolButton*>(QStringLiteral("btnEditProhibit"))->isChecked());
    for (const char* name : {"btnCut", "btnPaste", "btnUpperCase", "btnReplace", "btnFormater", "btnComment"})
        EXPECT_FALSE(enabled(name)) << name;
    // Copying leaves the text alone, so read-only does not disable it.
    EXPECT_TRUE(enabled("btnCopy"));
    // Commands that change the text do nothing on a read-only pane.
    editor->btnUpperCaseClick();
    EXPECT_EQ(view()->text(), QStringLiteral("SELECT 1 FROM DUAL"));
    editor->EditProhibit1Click();

    editor->FindText = QStringLiteral("1");
    editor->UpdateCommandStates();
    EXPECT_TRUE(enabled("btnFindNext"));

    // The status fields: line and column, modified, insert mode.
    view()->setCursorPosition(0, 7);
    editor->UpdateCommandStates();
    // Both numbers count from 1 and are padded to five places: row 0, column 7 shows as 1 and 8.
    EXPECT_EQ(editor->StatusBar->findChild<QLabel*>(QStringLiteral("StatusPanel2"))->text(),
              QStringLiteral("    1 行:    8 桁"));
    EXPECT_EQ(editor->StatusBar->findChild<QLabel*>(QStringLiteral("StatusPanel4"))->text(),
              QStringLiteral("挿入"));

    // CAPS and NUM follow the keyboard's lock keys, read when the states are updated.
    auto panel = [&](int i) {
        return editor->StatusBar->findChild<QLabel*>(QStringLiteral("StatusPanel%1").arg(i))->text();
    };
    // A fake source replaces the real keyboard, whose lock keys would make the result depend on
    // the machine. The call returns the old source for the end of the test.
    auto previous = zelvar::platform::setLockKeySource([] {
        return zelvar::platform::LockKeyState{true, true, false};
    });
    editor->UpdateCommandStates();
    EXPECT_EQ(panel(5), QStringLiteral("CAPS"));
    EXPECT_EQ(panel(6), QString());
    zelvar::platform::setLockKeySource([] { return zelvar::platform::LockKeyState{true, false, true}; });
    // This time UpdateCommandStates is not called: releasing a key in the pane must refresh the
    // fields by itself.
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_NumLock, Qt::NoModifier);
    QCoreApplication::sendEvent(view(), &release);
    EXPECT_EQ(panel(5), QString());
    EXPECT_EQ(panel(6), QStringLiteral("NUM"));
    zelvar::platform::setLockKeySource(previous);
}

// Every row of the command-state table, tried over every combination of text,
// selection, focus, read-only, find text, undo/redo history and SQL history.
TEST_F(EditorCommandsTest, EveryCommandStateFollowsItsRuleInEveryState)
{
    struct State {
        bool text, sel, focus, ro, find, undo, redo, history;
    };
    struct Row {
        std::vector<const char*> names;
        // A plain function pointer, so a rule cannot capture anything and depends on the State
        // alone.
        bool (*rule)(const State&);
    };
    const Row rows[] = {
        {{"btnOpen"}, [](const State& s) { return !s.ro && !s.sel; }},
        {{"btnSave"}, [](const State& s) { return s.text && !s.sel; }},
        {{"btnPreview"}, [](const State& s) { return s.text; }},
        {{"btnPrint"}, [](const State&) { return true; }}, // any logon but a read-only one
        {{"btnGO", "btnSQLPlus", "btnExplan"}, [](const State& s) { return s.text; }},
        {{"btnSQLPrior", "btnSQLNext"}, [](const State& s) { return !s.ro; }},
        {{"btnHistory"}, [](const State& s) { return !s.ro && s.history; }},
        {{"btnSQLClear"}, [](const State& s) { return !s.ro && s.text; }},
        {{"btnUndo"}, [](const State& s) { return s.focus && !s.ro && s.undo; }},
        {{"btnRedo"}, [](const State& s) { return s.focus && !s.ro && s.redo; }},
        {{"btnCut", "btnTabIndent", "btnTabUnIndent"},
         [](const State& s) { return s.focus && s.sel && !s.ro; }},
        {{"btnCopy"}, [](const State& s) { return s.focus && s.sel; }},
        {{"btnPaste", "btnComment", "btnUnComment"}, [](const State& s) { return s.focus && !s.ro; }},
        {{"btnFind"}, [](const State& s) { return s.focus && s.text; }},
        {{"btnFindNext", "btnFindPrior"}, [](const State& s) { return s.focus && s.text && s.find; }},
        {{"btnReplace"}, [](const State& s) { return s.focus && s.text && !s.ro; }},
        {{"btnJumpHome", "btnJumpEnd", "btnJumpRow"},
         [](const State& s) { return s.focus && s.text && !s.sel; }},
        {{"btnUpperCase", "btnLowerCase", "btnChangeCase", "btnInitCap"},
         [](const State& s) { return s.focus && !s.ro && s.sel; }},
        {{"btnFormater"}, [](const State& s) { return !s.ro; }},
    };
    const auto savedHistory = SqlHistoryList;
    // Checks the names once up front, since enabled() would otherwise follow a null pointer in the
    // middle of the loops.
    for (const Row& row : rows)
        for (const char* name : row.names)
            ASSERT_NE(editor->findChild<QToolButton*>(QLatin1String(name)), nullptr) << name;
    int tried = 0;
    // Each of the seven bits switches one condition. Mask 37, for example, is 32 + 4 + 1: text,
    // focus and an undo history, with no selection.
    for (int mask = 0; mask < 1 << 7; ++mask) {
        State s{};
        s.text = mask & 1;
        s.sel = mask & 2;
        s.focus = mask & 4;
        s.ro = mask & 8;
        s.find = mask & 16;
        const int steps = (mask >> 5) & 1; // 0: no history, 1: undo or redo (below)
        s.history = mask & 64;
        // An empty pane has nothing to select, so these masks describe no real state.
        if (s.sel && !s.text) continue;
        // A mask with history runs twice, once with a step to undo and once with a step to redo;
        // one without history runs only once.
        for (const bool redo : {false, true}) {
            if (!steps && redo) continue;
            s.undo = steps && !redo;
            s.redo = steps && redo;
            // Undo and redo are tried on a pane that holds text.
            if (!s.text && steps) continue;
            SCOPED_TRACE(testing::Message() << "text " << s.text << " sel " << s.sel << " focus " << s.focus
                                            << " ro " << s.ro << " find " << s.find << " undo " << s.undo
                                            << " redo " << s.redo << " history " << s.history);
            // The last round may have left the pane read-only. The state wanted now is set further
            // down, after text and history are ready.
            view()->setReadOnly(false);
            setText(s.text ? QStringLiteral("SELECT 1 FROM DUAL") : QString());
            // Setting the text may itself leave something to undo, so the history is emptied
            // before the wanted step is made.
            view()->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
            if (steps) {
                // An edit the pane can undo (append() would empty the undo history).
                view()->insertAt(QStringLiteral(" "), 0, view()->text().size());
                // Undoing the single edit moves it to the redo side, which leaves redo available
                // and undo not.
                if (redo) view()->undo();
            }
            // Confirms that the pane really is in the state described; otherwise a rule could be
            // judged against a state that was not reached.
            ASSERT_EQ(view()->length() > 0, s.text) << view()->text().toStdString();
            ASSERT_EQ(view()->isUndoAvailable(), s.undo);
            ASSERT_EQ(view()->isRedoAvailable(), s.redo);
            if (s.sel)
                view()->setSelection(0, 0, 0, 6);
            else
                view()->setCursorPosition(0, 0);
            view()->setReadOnly(s.ro);
            editor->FindText = s.find ? QStringLiteral("1") : QString();
            SqlHistoryList.clear();
            // Only whether the list is empty matters to the rule, so one default entry will do.
            if (s.history) SqlHistoryList.append(TLOGInfo{});
            if (s.focus)
                focus();
            else
                view()->clearFocus();
            ASSERT_EQ(view()->hasFocus(), s.focus);
            editor->UpdateCommandStates();
            ++tried;
            for (const Row& row : rows)
                for (const char* name : row.names)
                    EXPECT_EQ(enabled(name), row.rule(s)) << name;
            EXPECT_EQ(editor->findChild<QToolButton*>(QStringLiteral("btnEditProhibit"))->isChecked(), s.ro);
        }
    }
    // The loops give 112 rounds: 16 without text (focus, read-only, find and history) and 96 with
    // it, which is 32 combinations times the three history forms. The limit catches a skip
    // condition that drops too many.
    EXPECT_GT(tried, 100);
    view()->setReadOnly(false);
    SqlHistoryList = savedHistory;
}

TEST_F(EditorCommandsTest, FindFromTheDialogThenNextAndPrevious)
{
    setText(QStringLiteral("SELECT EMPNO FROM EMP\nWHERE EMPNO = 1"));
    focus();
    // The marker differs from an empty proposal, so the check below also fails if the dialog was
    // never run.
    QString proposed = QStringLiteral("<none>");
    auto previous = setModalRunner([&](QDialog& d) {
        auto& dialog = static_cast<TfrmSchRep&>(d);
        proposed = dialog.cmbSearchValue->currentText();
        dialog.cmbSearchValue->setEditText(QStringLiteral("EMPNO"));
        dialog.btnNextClick();
        return dialog.ModalResult;
    });
    editor->Find1Click(0);
    // Nothing was selected when the dialog opened, so it had no text to propose.
    EXPECT_TRUE(proposed.isEmpty());
    EXPECT_EQ(editor->FindText, QStringLiteral("EMPNO"));
    EXPECT_EQ(view()->FindString(), QStringLiteral("EMPNO"));
    EXPECT_TRUE(editor->SearchStarted);
    // The search starts at the caret on row 0 and selects the first EMPNO. Next then finds the one
    // on row 1, and previous returns to row 0.
    EXPECT_EQ(view()->selectedText(), QStringLiteral("EMPNO"));
    editor->FindNext1Click();
    EXPECT_EQ(caretRow(), 1);
    editor->FindPrior1Click();
    EXPECT_EQ(caretRow(), 0);

    // A cancelled dialog leaves the options at 0 (upwards); find next goes down again.
    setModalRunner([](QDialog&) { return int(mrCancel); });
    view()->setSelection(0, 0, 0, 6);
    editor->Find1Click(0);
    EXPECT_EQ(editor->SearchOptions, 0u);
    // The cancelled dialog resets the options but must keep the last search text, which find next
    // needs.
    EXPECT_EQ(editor->FindText, QStringLiteral("EMPNO"));
    view()->setCursorPosition(0, 0);
    editor->FindNext1Click();
    EXPECT_EQ(view()->selectedText(), QStringLiteral("EMPNO"));
    // Find next sets the direction itself and so does not depend on what the dialog left in the
    // options.
    EXPECT_TRUE(editor->SearchOptions & soptForward);
    setModalRunner(previous);
}

TEST_F(EditorCommandsTest, TheWindowsMainMenusShowTheirItemsByTextAndResult)
{
    ASSERT_NE(editor->miSQL, nullptr);
    ASSERT_NE(editor->miFavorites, nullptr);
    auto item = [&](QMenu* menu, const char* name) { return menu->findChild<QAction*>(QLatin1String(name)); };
    setText(QString());
    // The visibility of the items is worked out in this handler, so it is called again after each
    // change of the text.
    editor->miSQLClick();
    for (const char* name : {"sSQLClear", "sExecSQL", "sExplan"})
        EXPECT_FALSE(item(editor->miSQL, name)->isVisible()) << name;
    setText(QStringLiteral("SELECT 1 FROM DUAL"));
    editor->miSQLClick();
    for (const char* name : {"sSQLClear", "sExecSQL", "sExplan"})
        EXPECT_TRUE(item(editor->miSQL, name)->isVisible()) << name;

    // Set by hand, so no statement has to be run: the item for adding a favourite shows only while
    // this flag is true.
    editor->ResultCurrent = false;
    editor->miFavoritesClick();
    EXPECT_FALSE(item(editor->miFavorites, "AddFavorites3")->isVisible());
    editor->ResultCurrent = true;
    editor->miFavoritesClick();
    EXPECT_TRUE(item(editor->miFavorites, "AddFavorites3")->isVisible());

    // The items run the window's commands; the main window takes both menus in.
    item(editor->miSQL, "sSQLClear")->trigger();
    EXPECT_EQ(view()->text(), QString());
    // A bare menu bar stands in for the main window's, with one menu on each side of the place
    // where the editor's two belong.
    QMenuBar bar;
    bar.addMenu(QStringLiteral("ファイル(&F)"))->setObjectName(QStringLiteral("miFile"));
    bar.addMenu(QStringLiteral("ツール(&T)"))->setObjectName(QStringLiteral("miTool"));
    zelvar::shell::mergeChildMenus(&bar, editor);
    QStringList titles;
    for (QAction* a : bar.actions())
        titles << a->text();
    // The order matters as much as the presence: both menus go in between the two existing ones,
    // SQL first.
    EXPECT_EQ(titles, (QStringList{QStringLiteral("ファイル(&F)"), QStringLiteral("SQL(&S)"),
                                   QStringLiteral("お気に入り(&A)"), QStringLiteral("ツール(&T)")}));
}

// The extended toolbar at the window's opening size: every button shows its whole
// caption, the split button first among them.
TEST_F(EditorCommandsTest, TheExtendedToolbarShowsWholeCaptions)
{
    // The button toggles, so it is clicked only when the extended toolbar is not yet open.
    if (!editor->btnShowEditorButton->isChecked()) editor->btnShowEditorButton->click();
    QCoreApplication::processEvents();
    ASSERT_TRUE(editor->pnlEditorButton2->isVisible());
    EXPECT_EQ(editor->btnSplit->text(), QStringLiteral("分割"));
    EXPECT_EQ(editor->btnSplit->toolTip(), QStringLiteral("２つに分割 (Ctrl+F5)"));
    zelvar::test::saveScreenshot(editor, QStringLiteral("sqleditor-extended-toolbar"));
    const QList<zelvar::test::ClippedText> clipped = zelvar::test::findClippedTexts(editor->pnlEditorButton2);
    // On failure the message lists the clipped captions, so the button at fault can be found
    // without the screenshot.
    EXPECT_TRUE(clipped.isEmpty()) << zelvar::test::describe(clipped).toStdString();
    const QRect panel = editor->pnlEditorButton2->rect();
    for (QToolButton* b : editor->pnlEditorButton2->findChildren<QToolButton*>()) {
        if (!b->isVisible()) continue;
        EXPECT_GE(b->x(), 0) << b->objectName().toStdString();
        // A button counts as inside when its right edge does not pass the panel's. It must then be
        // at least as wide as its size hint, the width Qt reckons its caption needs.
        if (b->geometry().right() <= panel.right()) // buttons past the window's edge are cut whole
            EXPECT_GE(b->width(), b->sizeHint().width()) << b->objectName().toStdString();
    }
}
