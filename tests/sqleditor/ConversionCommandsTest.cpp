// The SQL editor's conversions of the selection (string variable, placeholders, tabs),
// the character kinds and the key macros, with their dialogs.
#include "SQLEditorFixture.h"

#include "core/Settings.h"
#include "platform/IniFile.h"
#include "platform/TextFiles.h"
#include "components/CharKind.h"
#include "sqleditor/ConvertDialog.h"
#include "components/FindReplace.h"
#include "components/KeyMacros.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>

using namespace zelvar::test;
using namespace zelvar::sqleditor;
using namespace zelvar::components;

// Exercises the commands that rewrite the editor's selection or text, the character-kind dialog
// and the recording, saving and loading of key macros, mostly by calling the click handlers and
// comparing the text. No dialog waits for a user: ConversionFixture installs a runner that notes
// each dialog's name and passes it to the test's answer function, which fills in controls, clicks
// a button and returns the result. A test therefore sets answer before the command that opens a
// dialog. The macro tests also set OptMacroFolder first, because the dialogs list and check files
// there.
TEST(SubstitutionValues, OnlyWholeOccurrencesGoBack)
{
    const TBeforeBindList values{{QStringLiteral("$T$"), QStringLiteral("EMP")},
                                 {QStringLiteral("NOTSUB"), QStringLiteral("EMPNO")},
                                 {QStringLiteral("$V$"), QStringLiteral("'A B'")}};
    // EMP goes back to $T$ as a whole word, also after the period of X.EMP, but not inside EMPNO
    // or EMP_2. EMPNO stays although NOTSUB holds that very value, and the quoted 'A B' is matched
    // with its blank as one unit.
    EXPECT_EQ(RestoreSubstitutionValues(QStringLiteral("SELECT EMPNO, X.EMP FROM EMP, EMP_2 WHERE C = 'A B'"),
                                        values),
              QStringLiteral("SELECT EMPNO, X.$T$ FROM $T$, EMP_2 WHERE C = $V$"));
}

namespace {

// A key press as the keyboard sends it, with the text it types.
void pressKey(QWidget* w, int key, const QString& text = QString())
{
    // sendEvent delivers at once, so the key has been handled when this call returns.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &release);
}
// Types a string as separate presses and releases. Letters are sent with the code of their
// capital, as Qt does for Latin keys; a letter without case, such as あ, keeps its own code.
void typeText(QWidget* w, const QString& text)
{
    for (QChar c : text)
        pressKey(w, c.isLetter() ? int(c.toUpper().unicode()) : int(c.unicode()), QString(c));
}

// Adds scripted answers for modal dialogs to the editor fixture, so commands that ask something
// can run unattended.
class ConversionFixture : public SQLEditorFixture {
protected:
    void SetUp() override
    {
        SQLEditorFixture::SetUp();
        // Stands in for the modal loop: the returned number is what the command receives as the
        // dialog's result.
        setModalRunner([this](QDialog& d) {
            dialogs << d.objectName();
            // Without an answer the dialog counts as cancelled, so an unexpected one does not
            // block the run but still shows up in dialogs.
            return answer ? answer(&d) : int(mrCancel);
        });
    }
    void TearDown() override
    {
        // The runner captures this fixture, so it must be gone before the fixture is destroyed.
        setModalRunner({});
        SQLEditorFixture::TearDown();
    }
    // Replaces the text and selects a range in it. Lines and indexes count from 0 and the end is
    // exclusive, so 0,2 to 0,5 covers three characters. The text is set first because the
    // positions refer to it.
    void select(const QString& text, int fromLine, int fromIndex, int toLine, int toIndex)
    {
        editor->SQLText->setText(text);
        editor->SQLText->setSelection(fromLine, fromIndex, toLine, toIndex);
    }
    // Receives the dialog instead of a user and returns its modal result; tests replace it between
    // commands.
    std::function<int(QDialog*)> answer;
    // Object names in the order the dialogs were run, so a test can prove which ones appeared and
    // how often.
    QStringList dialogs;
};

} // namespace

TEST_F(ConversionFixture, VariableConversionsAskTheNameAndReplaceTheSelection)
{
    OptSqlVariable = QStringLiteral("wSQL");
    QString proposed;
    answer = [&](QDialog* d) {
        auto* f = static_cast<TfrmConvert*>(d);
        // Read before OK is clicked, to catch the name the dialog offers by itself.
        proposed = f->InpVariable->text();
        f->btnOK->click();
        // The clicked button leaves its result in this property, so the answer passes on what the
        // dialog decided and not a fixed value.
        return f->property("ModalResult").toInt();
    };
    // The pop-up items name the conversions by their languages.
    for (auto [name, caption] : {std::pair{"SQLConvert1", "SQL文の変換(Oracle → VB)..."},
                                 std::pair{"SQLConvert2", "SQL文の変換(VB → Oracle)..."}}) {
        QAction* a = editor->findChild<QAction*>(QLatin1String(name));
        ASSERT_NE(a, nullptr) << name;
        EXPECT_EQ(a->text(), QString::fromUtf8(caption));
    }
    select(QStringLiteral("SELECT *\nFROM EMP\n"), 0, 0, 2, 0);
    SQLConvert1Click(editor);
    EXPECT_EQ(proposed, QStringLiteral("wSQL"));
    EXPECT_EQ(dialogs, QStringList{QStringLiteral("frmConvert")});
    // The first line empties the variable and each source line is then appended. "SELECT *" gets a
    // blank at its end to keep it apart from the next line; the last line gets none.
    EXPECT_EQ(editor->SQLText->text(),
              QStringLiteral("wSQL = \"\"\nwSQL = wSQL & \"SELECT * \"\nwSQL = wSQL & \"FROM EMP\"\n"));

    // The converted text is selected again so that the opposite conversion can be checked as a
    // round trip back to the first text.
    editor->SQLText->selectAll();
    SQLConvert2Click(editor);
    EXPECT_EQ(editor->SQLText->text(), QStringLiteral("SELECT *\nFROM EMP\n"));

    // Cancel ends the command.
    answer = [](QDialog* d) {
        // Cancel is really clicked, so the result comes from the dialog's own button.
        static_cast<TfrmConvert*>(d)->btnCancel->click();
        return d->property("ModalResult").toInt();
    };
    editor->SQLText->selectAll();
    SQLConvert1Click(editor);
    EXPECT_EQ(editor->SQLText->text(), QStringLiteral("SELECT *\nFROM EMP\n"));
}

TEST_F(ConversionFixture, PlaceholdersAndSubstitutionValuesGoBackAsWholeTokens)
{
    // :IDX begins with the same letters as ID, so it would show up a conversion that replaces
    // parts of names.
    editor->SQLText->setText(QStringLiteral("SELECT EMPNO FROM EMP WHERE ID = ?ID? AND X = :IDX"));
    editor->SQLText->selectAll();
    SQLConvert3Click(editor);
    EXPECT_EQ(editor->SQLText->text(), QStringLiteral("SELECT EMPNO FROM EMP WHERE ID = :ID AND X = :IDX"));
    // Only the converted ?ID? enters the bind list; the :IDX already in the text does not.
    ASSERT_EQ(windowBindVarList(editor).size(), 1);

    // After a run in which $T$ took the value EMP.
    editor->BindValues = {{QStringLiteral("$T$"), QStringLiteral("EMP")}};
    editor->SQLText->selectAll();
    SQLConvert4Click(editor);
    // Both replacements respect whole names: EMP becomes $T$ while EMPNO stays, and :ID becomes
    // ?ID? while :IDX stays.
    EXPECT_EQ(editor->SQLText->text(), QStringLiteral("SELECT EMPNO FROM $T$ WHERE ID = ?ID? AND X = :IDX"));
}

TEST_F(ConversionFixture, TabConversionsChangeTheWholeText)
{
    editor->SQLText->setTabWidth(4);
    // Only the letter A is selected, yet the second line has to change too.
    select(QStringLiteral("A    B\n    C"), 0, 0, 0, 1);
    ConvToTab2Click(editor);
    // A tab replaces a run of four blanks and is not measured by tab stops: after A the next stop
    // at width 4 would be only three columns away.
    EXPECT_EQ(editor->SQLText->text(), QStringLiteral("A\tB\n\tC"));
    ConvToSpace2Click(editor);
    EXPECT_EQ(editor->SQLText->text(), QStringLiteral("A    B\n    C"));
}

TEST_F(ConversionFixture, CharKindDialogRemembersTheKindAndConvertsTheSelection)
{
    {
        // Created before any choice was stored, so this shows the default kind; the block destroys
        // the dialog before the command opens its own.
        TfrmConvCharKind fresh;
        EXPECT_EQ(fresh.GetSelectedKind(), 1);
        EXPECT_EQ(fresh.windowTitle(), QStringLiteral("文字種の変換"));
    }
    answer = [](QDialog* d) {
        auto* f = static_cast<TfrmConvCharKind*>(d);
        f->rbkind[3]->click(); // half-width
        f->btnOK->click();
        return f->property("ModalResult").toInt();
    };
    // The three full-width letters stand at indexes 2 to 4, between blanks that must stay
    // untouched.
    select(QStringLiteral("x ＥＭＰ y"), 0, 2, 0, 5);
    ConvCharKind1Click(editor);
    EXPECT_EQ(editor->SQLText->text(), QStringLiteral("x EMP y"));
    // The converted text stays selected, and the second conversion below relies on that.
    EXPECT_EQ(editor->SQLText->selectedText(), QStringLiteral("EMP"));
    // The stored kind is the button's index plus one: rbkind[3] gives 4. The fallback of 0 would
    // reveal a missing entry.
    EXPECT_EQ(
        TIniFile(ConfigFileName).ReadInteger(QStringLiteral("ConvCharKind"), QStringLiteral("CharKind"), 0),
        4);
    TfrmConvCharKind again;
    EXPECT_EQ(again.GetSelectedKind(), 4);

    // Full width back; an empty selection changes nothing.
    answer = [](QDialog* d) {
        auto* f = static_cast<TfrmConvCharKind*>(d);
        f->rbkind[4]->click();
        f->btnOK->click();
        return f->property("ModalResult").toInt();
    };
    ConvCharKind1Click(editor);
    EXPECT_EQ(editor->SQLText->text(), QStringLiteral("x ＥＭＰ y"));
    // Placing the caret drops the selection.
    editor->SQLText->setCursorPosition(0, 0);
    ConvCharKind1Click(editor);
    EXPECT_EQ(editor->SQLText->text(), QStringLiteral("x ＥＭＰ y"));
}

TEST_F(ConversionFixture, MacroDialogListsTheFilesAndChecksTheName)
{
    // Set before a dialog is created, since the list is already filled when the constructor
    // returns.
    OptMacroFolder = folder.file(QStringLiteral("MACRO"));
    QDir().mkpath(OptMacroFolder);
    // B.MAC is created before A.MAC so that the order in the list proves sorting; the hidden file
    // and the .TXT file must not be listed.
    for (const char* name : {"B.MAC", "A.MAC", ".HIDDEN.MAC", "NOTE.TXT"}) {
        QFile f(OptMacroFolder + QLatin1Char('/') + QLatin1String(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // The second argument picks the use: 1 loads and 2 saves, as the window titles show.
    TfrmMacro load(nullptr, 1);
    EXPECT_EQ(load.windowTitle(), QStringLiteral("マクロの読込み"));
    // Checked with ASSERT because item() returns null for a missing row and the next lines
    // dereference it.
    ASSERT_EQ(load.lbxMacro->count(), 2);
    EXPECT_EQ(load.lbxMacro->item(0)->text(), QStringLiteral("A.MAC"));
    EXPECT_EQ(load.lbxMacro->item(1)->text(), QStringLiteral("B.MAC"));
    EXPECT_EQ(load.InpMacroName->text(), QStringLiteral("A.MAC"));

    TfrmMacro save(nullptr, 2);
    EXPECT_EQ(save.windowTitle(), QStringLiteral("マクロの保存"));
    struct Case {
        const char* name;
        const char* after; // nullptr: refused
    };
    // The extension must be exactly .MAC in capitals: X.mac is refused, whereas a bare X is
    // completed to X.MAC.
    for (const Case& c : {Case{"", nullptr}, Case{"X.mac", nullptr}, Case{"X.TXT", nullptr},
                          Case{"X.MAC.BAK", nullptr}, Case{"X", "X.MAC"}, Case{"X.MAC", "X.MAC"}}) {
        // Cleared for each case, so that the count below belongs to this name alone.
        messages.shown.clear();
        save.InpMacroName->setText(QString::fromUtf8(c.name));
        // Beyond saying whether the dialog may close, this call completes the name in the input
        // field, which is why the field is read afterwards.
        EXPECT_EQ(save.FormCloseQuery(), c.after != nullptr) << c.name;
        if (c.after) {
            EXPECT_EQ(save.InpMacroName->text(), QString::fromUtf8(c.after));
        } else {
            ASSERT_EQ(messages.shown.size(), 1) << c.name;
            EXPECT_EQ(messages.shown[0].text, QStringLiteral("マクロ名が不正です！"));
        }
    }

    // No folder: an empty list and an empty name.
    OptMacroFolder = folder.file(QStringLiteral("NONE"));
    TfrmMacro empty(nullptr, 1);
    EXPECT_EQ(empty.lbxMacro->count(), 0);
    EXPECT_TRUE(empty.InpMacroName->text().isEmpty());
}

TEST_F(ConversionFixture, KeysAreRecordedPlayedSavedAndLoaded)
{
    OptMacroFolder = folder.file(QStringLiteral("MACRO"));
    QDir().mkpath(OptMacroFolder);
    TEditorEx* view = editor->SQLText;
    view->setFocus();
    // The same command starts and stops: this call begins the recording and the next one ends it.
    BeginRec1Click(editor);
    EXPECT_TRUE(view->MacroRecording());
    EXPECT_EQ(editor->StatusText->text(), QStringLiteral("マクロ記録中！"));
    typeText(view, QStringLiteral("aあ"));
    BeginRec1Click(editor);
    EXPECT_FALSE(view->MacroRecording());
    EXPECT_TRUE(editor->StatusText->text().isEmpty());
    Execute1Click(editor);
    // The first "aあ" was typed while recording, the second comes from playing the macro at the
    // caret.
    EXPECT_EQ(view->text(), QStringLiteral("aあaあ"));

    // The pop-up's submenu follows the state.
    view->setCursorPosition(0, 0);
    // Emitting the signal updates the items as opening the pop-up would, without a menu on screen.
    emit editor->EditorPopup->aboutToShow();
    auto* rec = editor->EditorPopup->findChild<QAction*>(QStringLiteral("BeginRec1"));
    EXPECT_EQ(rec->text(), QStringLiteral("キー操作の記録開始(&R)"));
    EXPECT_TRUE(editor->EditorPopup->findChild<QAction*>(QStringLiteral("Execute1"))->isEnabled());

    answer = [](QDialog* d) {
        auto* f = static_cast<TfrmMacro*>(d);
        // Given without an extension; the file checked below shows that the dialog added .MAC.
        f->InpMacroName->setText(QStringLiteral("AB"));
        f->btnOK->click();
        return f->property("ModalResult").toInt();
    };
    SaveToFile1Click(editor);
    EXPECT_TRUE(QFileInfo::exists(OptMacroFolder + QStringLiteral("/AB.MAC")));

    // Another window loads the file and plays the same keys.
    TfrmSQLEditor* other = new TfrmSQLEditor();
    other->show();
    answer = [](QDialog* d) {
        auto* f = static_cast<TfrmMacro*>(d);
        // The folder holds only the file just saved, so the dialog proposes it without any input.
        EXPECT_EQ(f->InpMacroName->text(), QStringLiteral("AB.MAC"));
        f->btnOK->click();
        return f->property("ModalResult").toInt();
    };
    LoadFromFile1Click(other);
    Execute1Click(other);
    // The other window never recorded anything, so these keys can only come from the file.
    EXPECT_EQ(other->SQLText->text(), QStringLiteral("aあ"));
    other->SQLText->setModified(false);
    delete other;

    // Split, the recording does not start.
    editor->SplitEditor();
    // With the editor split the command must leave the recording off.
    BeginRec1Click(editor);
    EXPECT_FALSE(view->MacroRecording());
}

TEST_F(ConversionFixture, TheMacroMenuCaptionsFollowTheRecording)
{
    emit editor->EditorPopup->aboutToShow();
    auto* macro = editor->EditorPopup->findChild<QMenu*>(QStringLiteral("Macro1"));
    ASSERT_NE(macro, nullptr);
    EXPECT_EQ(macro->title(), QStringLiteral("マクロ"));
    // Looks the item up by name on each use instead of keeping a pointer from one opening of the
    // pop-up to the next.
    const auto action = [&](const char* name) { return macro->findChild<QAction*>(QLatin1String(name)); };
    // Only the first item changes its caption with the state; the other three must read the same
    // in both.
    const struct {
        const char* name;
        const char* idle;
        const char* recording;
    } items[] = {
        {"BeginRec1", "キー操作の記録開始(&R)", "キー操作の記録終了(&R)"},
        {"Execute1", "キー操作の再生", "キー操作の再生"},
        {"SaveToFile1", "キー操作の保存...", "キー操作の保存..."},
        {"LoadFromFile1", "キー操作の読込み...", "キー操作の読込み..."},
    };
    for (const bool recording : {false, true}) {
        // The command toggles, so it is called only in the second round, after the idle state was
        // checked.
        if (recording) BeginRec1Click(editor);
        emit editor->EditorPopup->aboutToShow();
        for (const auto& i : items) {
            ASSERT_NE(action(i.name), nullptr) << i.name;
            EXPECT_EQ(action(i.name)->text(), QString::fromUtf8(recording ? i.recording : i.idle)) << i.name;
        }
        EXPECT_EQ(action("BeginRec1")->isChecked(), recording);
        // The tooltip is the caption of the same state without its (&R) shortcut mark.
        EXPECT_EQ(action("BeginRec1")->toolTip(),
                  recording ? QStringLiteral("キー操作の記録終了") : QStringLiteral("キー操作の記録開始"));
        // Loading would replace the macro being recorded, so it is available only when idle.
        EXPECT_EQ(action("LoadFromFile1")->isEnabled(), !recording);
    }
    // Ends the recording, so that the fixture is not torn down in the middle of one.
    BeginRec1Click(editor);
}

TEST_F(ConversionFixture, AMacroFileOfOtherMessagesIsRefusedWithAMessage)
{
    OptMacroFolder = folder.file(QStringLiteral("MACRO"));
    QDir().mkpath(OptMacroFolder);
    // The editor's get-text message with a length of 4,000,000: 16 bytes.
    const QString path = OptMacroFolder + QStringLiteral("/BAD.MAC");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The length is checked so that a short write cannot pass for a file refused for its
        // content. Leaving the block closes the file before it is loaded.
        ASSERT_EQ(f.write("2182 4000000 1 x"), 16);
    }
    answer = [](QDialog* d) {
        auto* f = static_cast<TfrmMacro*>(d);
        f->InpMacroName->setText(QStringLiteral("BAD.MAC"));
        f->btnOK->click();
        return f->property("ModalResult").toInt();
    };
    messages.shown.clear();
    LoadFromFile1Click(editor);
    ASSERT_EQ(messages.shown.size(), 1);
    // The message names the full path, not just the name typed in the dialog.
    EXPECT_EQ(messages.shown[0].text, QStringLiteral("ファイル ｢%1｣ は、読み込めません。").arg(path));
    EXPECT_TRUE(editor->SQLText->MacroText().isEmpty());
    Execute1Click(editor); // nothing is played
}

TEST_F(ConversionFixture, AMacroFileLargerThanAnyRecordingIsRefusedAndTheHeldMacroStays)
{
    OptMacroFolder = folder.file(QStringLiteral("MACRO"));
    QDir().mkpath(OptMacroFolder);
    const auto write = [](const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    };
    // Well-formed caret moves ("2306 0 0" each), one file under 4 MB and one over it.
    const QByteArray move = QByteArrayLiteral("2306 0 0");
    // Joins moves with blanks up to the given size and never beyond it. Each further move adds 9
    // bytes to the first 8, so 1000 gives 111 moves in 998 bytes.
    const auto moves = [&](qsizetype bytes) {
        QByteArray text = move;
        while (text.size() + 1 + move.size() <= bytes)
            text += ' ' + move;
        return text;
    };
    write(OptMacroFolder + QStringLiteral("/SMALL.MAC"), moves(1000));
    // 4 << 20 is 4,194,304, and 100 more leaves the file just above that limit: 4,194,404 bytes.
    // It differs from the small file only in length, so the refusal cannot be due to its content.
    write(OptMacroFolder + QStringLiteral("/HUGE.MAC"), moves((4 << 20) + 100));
    QString name;
    // name is captured by reference, so one answer serves both loads.
    answer = [&name](QDialog* d) {
        auto* f = static_cast<TfrmMacro*>(d);
        f->InpMacroName->setText(name);
        f->btnOK->click();
        return f->property("ModalResult").toInt();
    };
    name = QStringLiteral("SMALL.MAC");
    LoadFromFile1Click(editor);
    const QString held = editor->SQLText->MacroText();
    // Without a macro held from the small file, the comparison at the end would prove nothing.
    ASSERT_FALSE(held.isEmpty());
    messages.shown.clear();
    name = QStringLiteral("HUGE.MAC");
    LoadFromFile1Click(editor);
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].text,
              QStringLiteral("ファイル ｢%1｣ は、読み込めません。").arg(OptMacroFolder + QStringLiteral("/HUGE.MAC")));
    // The refused file must not clear or partly replace the macro loaded before it.
    EXPECT_EQ(editor->SQLText->MacroText(), held);
}
