// The stored program editor as a text editor, on the real window: two panes on one text,
// bookmarks, the conversions of the selection, key macros, the source copies of TELO.CPY,
// the extended tool bar and its command states.
#include "core/SessionFixture.h"

#include "CommandWalk.h"
#include "LayoutCheck.h"

#include "components/CharKind.h"
#include "components/EditorEx.h"
#include "components/FindReplace.h"
#include "components/KeyMacros.h"
#include "components/VariableDialog.h"
#include "core/SettingsEditor.h"
#include "objecteditors/CreateProc.h"
#include "platform/IniFile.h"

#include <QLabel>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QStatusBar>
#include <QToolButton>

using namespace zelvar::components;

namespace zelvar::test {
namespace {

// Drives the stored program editor with key events, menu items, buttons and click handlers, and
// checks the text, the caret, the marks and the command states. editor() opens a window and notes
// it for TearDown, key() and typeText() send events straight to a pane, and settle() lets queued
// events run. Many checks rest on FCompiled: a test sets it to true and expects a change of the
// text to clear it. EditorPopupPopup does the work of the opening menu, so it is called before the
// checked, enabled or visible state of a menu item is read.
void key(QWidget* w, int k, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = QString())
{
    // As the window system delivers it: the override question first, then the press.
    QKeyEvent override(QEvent::ShortcutOverride, k, mods, text);
    QApplication::sendEvent(w, &override);
    QKeyEvent press(QEvent::KeyPress, k, mods, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, k, mods, text);
    QApplication::sendEvent(w, &release);
}

void typeText(QWidget* w, const QString& text)
{
    // Qt's code for a letter is that of its capital, so "a" is sent as key 0x41 with the text "a";
    // other characters are sent with their own code. No Shift is reported for capitals, since the
    // text already carries the case.
    for (QChar c : text)
        key(w, c.isLetter() ? int(c.toUpper().unicode()) : int(c.unicode()), Qt::NoModifier, QString(c));
}

void settle()
{
    // Handling one event can queue others, as showing a window leads to layout and focus events,
    // so one pass may not be enough.
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// Opens editor windows on the embedded server, with the configuration file and the macro folder in
// the temporary folder. Several windows may be open in one test; the list holds them as guarded
// pointers until TearDown deletes them.
class ProgramEditing : public SessionFixture {
protected:
    void SetUp() override
    {
        SessionFixture::SetUp();
        // If the session was skipped or failed, the settings are left alone and savedConfig stays
        // null, which TearDown looks at.
        if (IsSkipped() || HasFatalFailure()) return;
        ReadOnlyLogon = false;
        savedConfig = ConfigFileName;
        ConfigFileName = folder.file(QStringLiteral("TELO.CFG"));
        OptMacroFolder = folder.file(QStringLiteral("MACRO"));
        OptShowEditorButton = false;
    }
    void TearDown() override
    {
        // A runner set by a test refers to local variables that are gone by now, so it is removed
        // before the windows are.
        setModalRunner({});
        // A QPointer becomes null when its window is destroyed, so a window that has already gone
        // is not deleted twice.
        for (auto& w : windows)
            if (w) {
                w->FCompiled = true;
                delete w.data();
            }
        if (!savedConfig.isNull()) ConfigFileName = savedConfig;
        SessionFixture::TearDown();
    }
    // Opens a window of fixed size with the focus in its first pane. The fixture keeps track of
    // it, so the caller must not delete it.
    TfrmCreateProc* editor(const QString& text = QString())
    {
        auto* w = new TfrmCreateProc(nullptr, owner(), QString(), 6, QStringLiteral("N"));
        w->resize(900, 600);
        w->show();
        w->activateWindow();
        windows << w;
        settle();
        // A null text leaves what the new window shows by itself, while an empty but not null one,
        // as the macro test passes, replaces it with nothing.
        if (!text.isNull()) w->SQLText->setText(text);
        w->SQLText->setFocus();
        settle();
        return w;
    }
    // Looks the item up by its object name, submenus included. The name has to exist, as findChild
    // gives null for an unknown one and the callers use the result directly.
    QAction* item(TfrmCreateProc* w, const char* name)
    {
        return w->EditorPopup->findChild<QAction*>(QLatin1String(name));
    }
    QToolButton* button(TfrmCreateProc* w, const char* name)
    {
        return w->pnlButtons->findChild<QToolButton*>(QLatin1String(name));
    }
    // Rows count from 0, as in setCursorPosition.
    int caretRow(TEditorEx* e)
    {
        int row = 0, col = 0;
        e->getCursorPosition(&row, &col);
        return row;
    }
    QString savedConfig;
    QList<QPointer<TfrmCreateProc>> windows;
};

TEST_F(ProgramEditing, TwoPanesShowAndEditOneText)
{
    TfrmCreateProc* w = editor(QStringLiteral("BEGIN\n  NULL;\nEND;"));
    // Ctrl+F5 splits the window. The lower pane is then a child named SQLText2, which the tests
    // find by that name.
    key(w->SQLText, Qt::Key_F5, Qt::ControlModifier);
    ASSERT_TRUE(w->IsSplit());
    auto* second = w->findChild<TEditorEx*>(QStringLiteral("SQLText2"));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->property("Tag").toInt(), 2);
    EXPECT_EQ(second->text(), w->SQLText->text());
    EXPECT_TRUE(button(w, "btnSplit")->isChecked());

    // typed in the lower pane, the text of the upper one changes and needs compiling
    w->FCompiled = true;
    second->setFocus();
    settle();
    // The focus decides which pane is the active one; SecondEditor gives the other, which is the
    // upper pane here.
    EXPECT_EQ(w->ActiveEditor(), second);
    EXPECT_EQ(w->SecondEditor(), w->SQLText);
    second->setCursorPosition(1, 2);
    typeText(second, QStringLiteral("X := 1; "));
    // Typed at row 1, column 2, the text lands between the indent and NULL. text(1) includes the
    // line end.
    EXPECT_EQ(w->SQLText->text(1), QStringLiteral("  X := 1; NULL;\n"));
    EXPECT_FALSE(w->FCompiled);

    // a bookmark set in one pane stands on the row in both; Insert switches both panes
    key(second, Qt::Key_2, Qt::ControlModifier | Qt::ShiftModifier);
    // RowMarks returns a bit mask in which mark n is bit n, so mark 2 is tested with the value 4.
    // The caret was still on row 1 when the mark was set.
    EXPECT_TRUE(w->SQLText->RowMarks(1) & (1u << 2));
    key(second, Qt::Key_Insert);
    EXPECT_TRUE(second->overwriteMode());
    EXPECT_TRUE(w->SQLText->overwriteMode());
    key(second, Qt::Key_Insert);

    // no macro recording while split
    w->BeginRec1Click();
    // The call has to leave the pane as it was, and the macro submenu is hidden as well.
    EXPECT_FALSE(w->SQLText->MacroRecording());
    w->EditorPopupPopup();
    EXPECT_FALSE(w->Macro1->menuAction()->isVisible());

    // joined: the first pane takes the active pane's caret and read-only state
    second->setCursorPosition(2, 1);
    // Caret and read-only state are given values that the upper pane does not have, so that the
    // check after joining can see them taken over.
    second->setReadOnly(true);
    w->Split1Click();
    EXPECT_FALSE(w->IsSplit());
    settle();
    EXPECT_EQ(w->findChild<TEditorEx*>(QStringLiteral("SQLText2")), nullptr);
    EXPECT_EQ(caretRow(w->SQLText), 2);
    EXPECT_TRUE(w->SQLText->isReadOnly());
    EXPECT_FALSE(button(w, "btnSplit")->isChecked());
}

TEST_F(ProgramEditing, BookmarksSetJumpAndClear)
{
    TfrmCreateProc* w = editor(QStringLiteral("r0\nr1\nr2\nr3\nr4"));
    TEditorEx* e = w->SQLText;
    // Mark 1 goes to row 1 and mark 5 to row 3; the steps below move between these two rows.
    e->setCursorPosition(1, 0);
    key(e, Qt::Key_1, Qt::ControlModifier | Qt::ShiftModifier);
    e->setCursorPosition(3, 0);
    key(e, Qt::Key_5, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(w->GetMarkCount(), 2);

    // the submenus show what is set
    w->EditorPopupPopup();
    EXPECT_TRUE(item(w, "SetMarks1")->isChecked());
    EXPECT_FALSE(item(w, "SetMarks2")->isChecked());
    // The jump items follow the marks one by one: 5 is set and enabled, 2 is not set and disabled.
    EXPECT_TRUE(item(w, "JumpMarks5")->isEnabled());
    EXPECT_FALSE(item(w, "JumpMarks2")->isEnabled());
    EXPECT_TRUE(item(w, "Next1")->isEnabled());
    EXPECT_TRUE(item(w, "ClearMarks1")->isVisible());

    // next and previous step from mark to mark without wrapping
    struct Step {
        // The row of the caret before the key, the key pressed with Ctrl, and the row expected
        // after it.
        int from;
        int keyCode;
        int to;
    };
    // With marks on rows 1 and 3, Ctrl+N from row 3 stays there and Ctrl+P from row 1 does too.
    // From row 2, between them, Ctrl+P goes back to 1.
    for (const Step& s :
         {Step{0, Qt::Key_N, 1}, Step{1, Qt::Key_N, 3}, Step{3, Qt::Key_N, 3}, Step{4, Qt::Key_P, 3},
          Step{3, Qt::Key_P, 1}, Step{1, Qt::Key_P, 1}, Step{2, Qt::Key_P, 1}}) {
        e->setCursorPosition(s.from, 0);
        key(e, s.keyCode, Qt::ControlModifier);
        EXPECT_EQ(caretRow(e), s.to) << s.from << (s.keyCode == Qt::Key_N ? " next" : " prior");
    }
    // Ctrl+digit jumps to the mark; a mark set again elsewhere moves there
    e->setCursorPosition(0, 0);
    key(e, Qt::Key_5, Qt::ControlModifier);
    EXPECT_EQ(caretRow(e), 3);
    e->setCursorPosition(4, 0);
    key(e, Qt::Key_1, Qt::ControlModifier | Qt::ShiftModifier);
    // A mark number stands on one row at a time, so setting mark 1 on row 4 takes it off row 1.
    EXPECT_FALSE(e->RowMarks(1) & (1u << 1));
    EXPECT_TRUE(e->RowMarks(4) & (1u << 1));

    w->ClearMarks1Click();
    EXPECT_EQ(w->GetMarkCount(), 0);
    // The count says nothing about the rows themselves, so the mask of each one is checked too.
    for (int row = 0; row < e->lines(); ++row)
        EXPECT_FALSE(w->IsRowMark(e->RowMarks(row))) << row;
    // an emptied text forgets its marks too
    e->setCursorPosition(2, 0);
    key(e, Qt::Key_7, Qt::ControlModifier | Qt::ShiftModifier);
    e->clear();
    EXPECT_EQ(w->GetMarkCount(), 0);
}

TEST_F(ProgramEditing, SelectionConversionsReplaceAndReselect)
{
    TfrmCreateProc* w = editor();
    for (auto [name, caption] : {std::pair{"SQLConvert1", "SQL文の変換(Oracle → VB)..."},
                                 std::pair{"SQLConvert2", "SQL文の変換(VB → Oracle)..."}}) {
        QAction* a = w->findChild<QAction*>(QLatin1String(name));
        ASSERT_NE(a, nullptr) << name;
        EXPECT_EQ(a->text(), QString::fromUtf8(caption));
    }
    // One command with the text it starts from. The selection is checked only where one is given;
    // a null pointer leaves it out.
    struct Case {
        const char* name;
        std::function<void()> run;
        const char* text;
        const char* converted; // the whole text after the command
        const char* selected;  // the selection after it
    };
    int kind = 0;
    QString variable = QStringLiteral("s");
    // Answers the two dialogs these commands open and cancels others, so the test does not hang on
    // an unexpected one. kind and variable are held by reference, so a case can set them just
    // before its command. kind counts from 1: with 4, the button at index 3 is clicked.
    setModalRunner([&](QDialog& d) {
        if (auto* k = dynamic_cast<TfrmConvCharKind*>(&d)) {
            k->rbkind[kind - 1]->click();
            k->btnOK->click();
            return int(mrOk);
        }
        if (auto* v = dynamic_cast<TfrmConvert*>(&d)) {
            v->InpVariable->setText(variable);
            return int(mrOk);
        }
        return int(mrCancel);
    });
    // Full-width letters change case like the others. The toggle makes a mixed text upper case and
    // turns a text of capitals into lower case. Initial capitals leave strings and comments alone.
    // On the way to a string variable each source line but the last gets a blank before its
    // closing quote, giving "SELECT * " and then "FROM EMP"; the way back drops that blank and the
    // empty first assignment.
    const Case cases[] = {
        {"upper (Ctrl+U)", [&] { key(w->SQLText, Qt::Key_U, Qt::ControlModifier); }, "x := ｆｏｏ;",
         "X := ＦＯＯ;", "X := ＦＯＯ;"},
        {"lower", [&] { w->btnLowerCaseClick(); }, "X := ＦＯＯ;", "x := ｆｏｏ;", "x := ｆｏｏ;"},
        {"toggle mixed", [&] { w->btnChangeCaseClick(); }, "Abc", "ABC", "ABC"},
        {"toggle upper", [&] { w->btnChangeCaseClick(); }, "ABC", "abc", "abc"},
        {"initial capitals (Ctrl+I)", [&] { key(w->SQLText, Qt::Key_I, Qt::ControlModifier); },
         "v_total := 'keep it';\n-- note", "V_Total := 'keep it';\n-- note",
         "V_Total := 'keep it';\n-- note"},
        {"half-width",
         [&] {
             kind = 4;
             w->ConvCharKind1Click();
         },
         "ＡＢＣ１", "ABC1", "ABC1"},
        {"katakana",
         [&] {
             // The number stays set after a case, so each one using this dialog gives its own.
             kind = 6;
             w->ConvCharKind1Click();
         },
         "ひらがな", "ヒラガナ", "ヒラガナ"},
        {"to a string variable", [&] { w->SQLConvert1Click(); }, "SELECT *\nFROM EMP",
         "s = \"\"\ns = s & \"SELECT * \"\ns = s & \"FROM EMP\"", nullptr},
        {"from a string variable", [&] { w->SQLConvert2Click(); },
         "s = \"\"\ns = s & \"SELECT * \"\ns = s & \"X\"", "SELECT *\nX", nullptr},
    };
    for (const Case& c : cases) {
        w->SQLText->setText(QString::fromUtf8(c.text));
        w->SQLText->selectAll();
        // Set anew for each case, so that a cleared flag comes from this command and not from
        // setText or an earlier case.
        w->FCompiled = true;
        c.run();
        EXPECT_EQ(w->SQLText->text(), QString::fromUtf8(c.converted)) << c.name;
        if (c.selected) EXPECT_EQ(w->SQLText->selectedText(), QString::fromUtf8(c.selected)) << c.name;
        EXPECT_FALSE(w->FCompiled) << c.name;
    }
    // nothing selected, nothing changes; the same text leaves the compile state alone
    w->SQLText->setText(QStringLiteral("abc"));
    w->FCompiled = true;
    w->btnUpperCaseClick();
    EXPECT_EQ(w->SQLText->text(), QStringLiteral("abc"));
    w->SQLText->selectAll();
    w->btnLowerCaseClick();
    // "abc" is already in lower case, so the command changes nothing and the compiled state stays.
    EXPECT_TRUE(w->FCompiled);

    // tabs and blanks through the whole text, by the pane's tab width
    w->SQLText->setTabWidth(4);
    w->SQLText->setText(QStringLiteral("BEGIN\n    NULL;\nEND;"));
    // Only two characters of row 0 are selected, yet the indent of row 1 is converted: these
    // commands do not stop at the selection. At a tab width of 4, its four blanks make one tab.
    w->SQLText->setSelection(0, 0, 0, 2);
    w->ConvToTab2Click();
    EXPECT_EQ(w->SQLText->text(), QStringLiteral("BEGIN\n\tNULL;\nEND;"));
    w->ConvToSpace2Click();
    EXPECT_EQ(w->SQLText->text(), QStringLiteral("BEGIN\n    NULL;\nEND;"));

    // comments on the caret row and back
    w->SQLText->setCursorPosition(1, 0);
    w->Comment1Click();
    // The dashes go in front of the indent, not in front of the statement, so removing them
    // restores the row exactly.
    EXPECT_EQ(w->SQLText->text(1), QStringLiteral("--    NULL;\n"));
    w->UnComment1Click();
    EXPECT_EQ(w->SQLText->text(1), QStringLiteral("    NULL;\n"));

    // Ctrl+L deletes the caret row (the key handler wins over lower case); Ctrl+Shift+L
    // puts an empty row there
    w->SQLText->setText(QStringLiteral("A\nB\nC"));
    // With "B" selected, a lower-case command would give "b"; the missing row shows that the
    // deletion was run instead.
    w->SQLText->setSelection(1, 0, 1, 1);
    key(w->SQLText, Qt::Key_L, Qt::ControlModifier);
    EXPECT_EQ(w->SQLText->text(), QStringLiteral("A\nC"));
    key(w->SQLText, Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(w->SQLText->text(), QStringLiteral("A\n\nC"));
    // The menu item carries no shortcut of its own, so it does not lay claim to Ctrl+L.
    EXPECT_TRUE(item(w, "LowerCase1")->shortcut().isEmpty());
}

TEST_F(ProgramEditing, KeyMacrosRecordPlaySaveAndLoad)
{
    // The macro folder is only a name in the temporary folder until it is made here; saving needs
    // it to exist.
    QDir().mkpath(OptMacroFolder);
    TfrmCreateProc* w = editor(QStringLiteral(""));
    TEditorEx* e = w->SQLText;
    // Shift+F1 both starts and ends the recording, and the status text and the menu caption follow
    // it.
    key(e, Qt::Key_F1, Qt::ShiftModifier);
    ASSERT_TRUE(e->MacroRecording());
    EXPECT_EQ(w->lblStatusText->text(), QStringLiteral("マクロ記録中！"));
    w->EditorPopupPopup();
    EXPECT_EQ(item(w, "BeginRec1")->text(), QStringLiteral("キー操作の記録終了(&R)"));
    // A macro cannot be played while one is being recorded.
    EXPECT_FALSE(item(w, "Execute1")->isEnabled());
    typeText(e, QStringLiteral("ab"));
    key(e, Qt::Key_F1, Qt::ShiftModifier);
    EXPECT_FALSE(e->MacroRecording());
    EXPECT_TRUE(w->lblStatusText->text().isEmpty());
    EXPECT_EQ(e->text(), QStringLiteral("ab"));

    w->EditorPopupPopup();
    EXPECT_EQ(item(w, "BeginRec1")->text(), QStringLiteral("キー操作の記録開始(&R)"));
    EXPECT_TRUE(item(w, "Execute1")->isEnabled());
    key(e, Qt::Key_F2, Qt::ShiftModifier);
    // Shift+F2 plays the recorded keys at the caret, which stands behind the typed "ab", so the
    // text doubles.
    EXPECT_EQ(e->text(), QStringLiteral("abab"));

    // saved under the macro folder with ".MAC" added, and read back into a new window
    setModalRunner([](QDialog& d) {
        // The cast holds because the macro dialog is the only kind opened from here on. A name is
        // filled in for mode 2 alone, and the dialog's own close check decides between OK and
        // Cancel.
        auto& m = static_cast<TfrmMacro&>(d);
        if (m.Mode() == 2) m.InpMacroName->setText(QStringLiteral("TWO"));
        return m.FormCloseQuery() ? int(mrOk) : int(mrCancel);
    });
    w->SaveToFile1Click();
    ASSERT_TRUE(QFile::exists(OptMacroFolder + QStringLiteral("/TWO.MAC")));
    TfrmCreateProc* other = editor(QStringLiteral("x"));
    // The caret is put behind "x", so the played keys are appended and give "xab".
    other->SQLText->setCursorPosition(0, 1);
    other->LoadFromFile1Click();
    other->Execute1Click();
    EXPECT_EQ(other->SQLText->text(), QStringLiteral("xab"));
}

TEST_F(ProgramEditing, SourceCopyMenuFollowsTeloCpy)
{
    {
        TfrmCreateProc* w = editor(QStringLiteral("x"));
        // Without TELO.CPY the submenu has no items.
        EXPECT_TRUE(w->SourceConv1->actions().isEmpty());
    }
    QFile cpy(BaseFolder + QStringLiteral("TELO.CPY"));
    ASSERT_TRUE(cpy.open(QIODevice::WriteOnly));
    // Each section becomes a menu item, and "<#>" in its patterns is the place of the source line.
    // The file has to be there before the window below opens.
    cpy.write("[Quoted]\r\n#0 \"<#>\"\r\n#1 \"<#> \"\r\n#* \"<#> \"\r\n#E \"<#>\"\r\n#D \\\r\n\r\n"
              "[Plain]\r\n#0 <#>\r\n#1 <#>\r\n#* <#>\r\n#E <#>\r\n");
    cpy.close();
    TfrmCreateProc* w = editor(QStringLiteral("SELECT 1\nFROM DUAL"));
    QStringList captions;
    for (QAction* a : w->SourceConv1->actions())
        captions << a->text();
    // The items keep the order of the sections in the file, which first() and last() below rely
    // on.
    EXPECT_EQ(captions, (QStringList{QStringLiteral("Quoted"), QStringLiteral("Plain")}));
    w->SQLText->selectAll();
    w->SourceConv1->actions().first()->trigger();
    // The first line comes out with a blank before its closing quote and the last without one, as
    // pattern #E has it. Each line ends with CR LF, although the editor text uses a bare line
    // feed.
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("\"SELECT 1 \"\r\n\"FROM DUAL\"\r\n"));
    ASSERT_FALSE(messages.shown.isEmpty());
    EXPECT_EQ(messages.shown.last().text, QStringLiteral("クリップボードにコピーしました。"));

    // the file gone after the menu was built: the item says it cannot read it and copies nothing
    ASSERT_TRUE(QFile::remove(BaseFolder + QStringLiteral("TELO.CPY")));
    // A known text on the clipboard shows afterwards whether the failed command touched it.
    QApplication::clipboard()->setText(QStringLiteral("kept"));
    messages.shown.clear();
    w->SourceConv1->actions().last()->trigger();
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.shown.last().text.contains(QStringLiteral("TELO.CPY")))
        << messages.shown.last().text.toStdString();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("kept"));
}

TEST_F(ProgramEditing, ExtendedToolBarAndItsCommandStates)
{
    TfrmCreateProc* w = editor(QStringLiteral("BEGIN\n  NULL;\nEND;"));
    // The fixture switches the extended tool bar off in the settings, so the window opens without
    // it.
    EXPECT_FALSE(w->pnlButtons->isVisible());
    w->btnShowEditorButton->click();
    EXPECT_TRUE(w->pnlButtons->isVisible());
    EXPECT_EQ(w->btnShowEditorButton->toolTip(), QStringLiteral("拡張ツール・バーを非表示"));
    // Read from the file while the window is still open: the click itself stores the setting.
    EXPECT_TRUE(TIniFile(ConfigFileName)
                    .ReadBool(QStringLiteral("Button"), QStringLiteral("ShowEditorButton"), false));
    w->SQLText->setFocus();
    settle();
    // The focus goes back to the pane after the click and is made certain, so that the states
    // below are worked out for a focused editor.
    ASSERT_TRUE(w->SQLText->hasFocus());

    // no selection: jumps yes, case and cut no
    w->SQLText->setCursorPosition(1, 0);
    w->UpdateCommandStates();
    EXPECT_TRUE(button(w, "btnJumpRow")->isEnabled());
    EXPECT_FALSE(button(w, "btnUpperCase")->isEnabled());
    EXPECT_FALSE(button(w, "btnCut")->isEnabled());
    // Nothing has been searched for in this window yet, so there is no next match to go to.
    EXPECT_FALSE(button(w, "btnFindNext")->isEnabled());
    // a selection: the other way round
    w->SQLText->setSelection(1, 2, 1, 6);
    w->UpdateCommandStates();
    EXPECT_FALSE(button(w, "btnJumpRow")->isEnabled());
    EXPECT_TRUE(button(w, "btnUpperCase")->isEnabled());
    EXPECT_TRUE(button(w, "btnCut")->isEnabled());
    button(w, "btnUpperCase")->click();
    // The selected word is in capitals already, so the click leaves the row as it was.
    EXPECT_EQ(w->SQLText->text(1), QStringLiteral("  NULL;\n"));
    // edit prohibition: the pane is read-only, editing buttons off, the menu item checked
    button(w, "btnEditProhibit")->click();
    EXPECT_TRUE(w->SQLText->isReadOnly());
    EXPECT_TRUE(button(w, "btnEditProhibit")->isChecked());
    EXPECT_FALSE(button(w, "btnUpperCase")->isEnabled());
    EXPECT_FALSE(button(w, "btnComment")->isEnabled());
    w->EditorPopupPopup();
    EXPECT_TRUE(item(w, "EditProhibit1")->isChecked());
    // The menu hides the editing commands that do not apply, whereas the tool bar keeps its
    // buttons in place and disables them.
    EXPECT_FALSE(item(w, "UpperCase1")->isVisible());
    EXPECT_FALSE(item(w, "Comment1")->isVisible());
    // The same button lifts the prohibition again.
    button(w, "btnEditProhibit")->click();
    EXPECT_FALSE(w->SQLText->isReadOnly());

    // hidden again and remembered
    w->btnShowEditorButton->click();
    EXPECT_FALSE(w->pnlButtons->isVisible());
    EXPECT_FALSE(OptShowEditorButton);
    EXPECT_EQ(w->btnShowEditorButton->toolTip(), QStringLiteral("拡張ツール・バーを表示"));
}

TEST_F(ProgramEditing, NoEnabledCommandLacksItsWindow)
{
    TfrmCreateProc* w = editor(QStringLiteral("BEGIN\n  NULL;\nEND;"));
    w->btnShowEditorButton->click();
    // With the extended bar showing and text selected, commands such as cut and upper case are
    // enabled, so the walk covers them too.
    w->SQLText->selectAll();
    w->UpdateCommandStates();
    const QStringList dead = deadCommands({w});
    // On failure the test prints the commands found, one to a line.
    EXPECT_TRUE(dead.isEmpty()) << dead.join(QLatin1Char('\n')).toStdString();
}

// The window split in two with the extended tool bar, and its pop-up menu open, as a user
// sees them: every text whole.
TEST_F(ProgramEditing, SplitPanesAndMenuAsShown)
{
    TfrmCreateProc* w = editor(QStringLiteral("CREATE OR REPLACE PROCEDURE %1.SHOW_EMP\nIS\nBEGIN\n"
                                              "  FOR r IN (SELECT ENAME FROM EMP) LOOP\n"
                                              "    DBMS_OUTPUT.PUT_LINE(r.ENAME);\n  END LOOP;\nEND;")
                                   .arg(owner()));
    w->InpOwnerName->setText(owner());
    w->InpObjectName->setText(QStringLiteral("SHOW_EMP"));
    w->btnShowEditorButton->click();
    w->SQLText->setCursorPosition(3, 0);
    // Marked before the split, so that the bookmark on the row of the loop shows in both panes.
    w->SetMark(1);
    w->Split1Click();
    settle();
    EXPECT_TRUE(findClippedTexts(w).isEmpty()) << describe(findClippedTexts(w)).toStdString();
    // An empty result means that no picture was saved.
    EXPECT_FALSE(saveScreenshot(w, QStringLiteral("stored-program-split")).isEmpty());

    w->SQLText->setFocus();
    // Selects the "r" after FOR, so the menu opens with the items that need a selection.
    w->SQLText->setSelection(3, 6, 3, 7);
    // popup() returns at once, unlike exec(), so the test can go on while the menu is open.
    w->EditorPopup->popup(w->mapToGlobal(QPoint(200, 120)));
    settle();
    EXPECT_TRUE(findClippedTexts(w->EditorPopup).isEmpty())
        << describe(findClippedTexts(w->EditorPopup)).toStdString();
    EXPECT_FALSE(saveScreenshot(w->EditorPopup, QStringLiteral("stored-program-menu")).isEmpty());
    // An open menu takes the mouse and the keys, so it is closed before the window is deleted in
    // TearDown.
    w->EditorPopup->hide();
}

} // namespace
} // namespace zelvar::test
