// The find-and-replace dialog, its histories in TELO.CFG, the find and replace loops on
// an editor pane and the answers of the replace window.
#include "MessageRecorder.h"
#include "TestSupport.h"

#include "components/EditorEx.h"
#include "components/FindReplace.h"
#include "core/Settings.h"
#include "platform/IniFile.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>

#include <gtest/gtest.h>

using namespace zelvar::test;
using namespace zelvar::components;

namespace {

// Runs the dialog, the pane searches and the replace loop without a user: modal windows are
// answered by a function installed through setModalRunner, and message boxes are checked in the
// recorder's list. SetUp points the global ConfigFileName at a file in a temporary folder, so
// dialogs built one after another in a test share their stored options and histories through that
// file alone. The dialog tests set controls and call the click handlers directly, then read the
// file back. The pane tests place the caret first, because searches start from the current
// selection.
class FindReplaceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedConfig_ = ConfigFileName;
        ConfigFileName = folder.file(QStringLiteral("TELO.CFG"));
    }
    void TearDown() override
    {
        // The installed runners capture the fixture or locals of a test by reference, so none may
        // stay behind once the test is over.
        setModalRunner({});
        ConfigFileName = savedConfig_;
    }
    QString cfg(const QString& section, const QString& key)
    {
        TMemIniFile ini(ConfigFileName);
        return ini.ReadString(section, key, QStringLiteral("<none>"));
    }
    static QStringList items(const QComboBox* c)
    {
        QStringList out;
        for (int i = 0; i < c->count(); ++i)
            out << c->itemText(i);
        return out;
    }
    // Answers the replace window with the given results in turn (Cancel after them).
    void answerReplace(QList<int> answers)
    {
        // The lambda is mutable because it uses up its own copy of the answers. Falling back to
        // Cancel once they run out ends a loop that asks more often than the test expects.
        setModalRunner([this, answers](QDialog&) mutable {
            ++asked;
            return answers.isEmpty() ? int(mrCancel) : answers.takeFirst();
        });
    }
    // Scintilla positions count bytes, not characters; the two agree only for ASCII text. Equal
    // values set the caret without selecting anything.
    void select(int from, int to) { pane.SendScintilla(QsciScintillaBase::SCI_SETSEL, from, to); }

    TempFolder folder;
    MessageRecorder messages;
    TEditorEx pane;
    int asked = 0;

private:
    QString savedConfig_;
};

} // namespace

TEST_F(FindReplaceTest, OptionBitsAndSummaryFollowTheControls)
{
    TfrmSchRep d;
    // The defaults: down, match case, confirm.
    EXPECT_EQ(d.GetSearchOptions(), unsigned(soptForward | soptMatchCase | soptReplaceConfirm));
    // The summary leaves out the confirmation on the find tab although its bit is set; on the
    // replace tab below it is listed.
    EXPECT_EQ(d.lblOption->text(), QStringLiteral("下へ ,大文字/小文字の区別"));
    // Index 1 is upwards, which shows in the bits as the absence of soptForward.
    d.cmbDirection->setCurrentIndex(1);
    d.cbMatchCase->setChecked(false);
    d.cbWholeWord->setChecked(true);
    d.tabSchRep->setCurrentIndex(1);
    EXPECT_EQ(d.GetSearchOptions(), unsigned(soptWholeWord | soptReplaceTab | soptReplaceConfirm));
    EXPECT_EQ(d.lblOption->text(), QStringLiteral("上へ ,単語の検索 ,置換の前に確認"));
    EXPECT_EQ(d.btnNext->text(), QStringLiteral("置換(&R)"));
    // The dialog has not been shown yet, so isVisible() would be false for each control;
    // isVisibleTo() tells whether it would appear along with the dialog.
    EXPECT_TRUE(d.cmbReplaceValue->isVisibleTo(&d));
    d.tabSchRep->setCurrentIndex(0);
    EXPECT_FALSE(d.cmbReplaceValue->isVisibleTo(&d));
    // The height follows the shown controls: no empty band below the last of them.
    const auto lowestBottom = [&d] {
        // geometry() is relative to the parent, so this loop takes direct children only. The
        // controls inside pnlOption are mapped to dialog coordinates in the second loop.
        int bottom = 0;
        for (QWidget* w : d.findChildren<QWidget*>())
            if (w->isVisibleTo(&d) && w->parentWidget() == &d)
                bottom = std::max(bottom, w->geometry().bottom());
        for (QWidget* w : d.pnlOption->findChildren<QWidget*>())
            if (w->isVisibleTo(&d) && d.pnlOption->isVisibleTo(&d))
                bottom = std::max(bottom, w->mapTo(&d, QPoint(0, w->height())).y());
        return bottom;
    };
    d.show();
    // Pending layout and resize events must run before the height is read, here and again after
    // the options are folded.
    QApplication::processEvents();
    const int open = d.height();
    const QString shots = qEnvironmentVariable("ZELVAR_SCREENSHOT_DIR");
    if (!shots.isEmpty()) d.grab().save(shots + QStringLiteral("/find-options-open.png"));
    EXPECT_LE(open - lowestBottom(), 24) << open << " " << lowestBottom();
    d.btnOptionClick();
    QApplication::processEvents();
    const int closed = d.height();
    if (!shots.isEmpty()) d.grab().save(shots + QStringLiteral("/find-options-closed.png"));
    EXPECT_LT(closed, open);
    EXPECT_LE(closed - lowestBottom(), 24) << closed << " " << lowestBottom();

    // Accepting stores the options and the texts.
    d.cmbSearchValue->setEditText(QStringLiteral("EMP"));
    d.btnNextClick();
    // 2 stands for the folded options panel, which the btnOptionClick() above left closed; the
    // next dialog reads it back into the button's Tag.
    EXPECT_EQ(cfg(QStringLiteral("Options"), QStringLiteral("DlgOpen")), QStringLiteral("2"));
    EXPECT_EQ(cfg(QStringLiteral("Options"), QStringLiteral("Direction")), QStringLiteral("1"));
    // The count covers the real entries only: the list read back below holds "EMP" and "(Clear)",
    // yet 1 is stored.
    EXPECT_EQ(cfg(QStringLiteral("FindItems"), QStringLiteral("Count")), QStringLiteral("1"));
    EXPECT_EQ(cfg(QStringLiteral("FindItems"), QStringLiteral("Item0")), QStringLiteral("EMP"));
    TfrmSchRep again;
    EXPECT_EQ(again.btnOption->property("Tag").toInt(), 2);
    EXPECT_FALSE(again.pnlOption->isVisibleTo(&again));
    EXPECT_TRUE(again.cbWholeWord->isChecked());
    EXPECT_EQ(items(again.cmbSearchValue), (QStringList{QStringLiteral("EMP"), QStringLiteral("(Clear)")}));
}

TEST_F(FindReplaceTest, HistoryKeeps32EntriesAndClearEmptiesIt)
{
    {
        TfrmSchRep d;
        // 31 texts and the "(Clear)" entry fill the list to its limit of 32, which puts "(Clear)"
        // at index 31.
        for (int i = 0; i < 31; ++i)
            d.AddSearchHistoryEntry(QStringLiteral("t%1").arg(i));
        EXPECT_EQ(d.cmbSearchValue->count(), 32);
        EXPECT_EQ(d.cmbSearchValue->itemText(31), QStringLiteral("(Clear)"));
        // An entry already there moves to the top.
        d.AddSearchHistoryEntry(QStringLiteral("t5"));
        EXPECT_EQ(d.cmbSearchValue->itemText(0), QStringLiteral("t5"));
        EXPECT_EQ(d.cmbSearchValue->count(), 32);
        // One more drops the last entry, here "(Clear)".
        d.AddSearchHistoryEntry(QStringLiteral("new"));
        EXPECT_EQ(d.cmbSearchValue->count(), 32);
        EXPECT_EQ(d.cmbSearchValue->findText(QStringLiteral("(Clear)")), -1);
        d.AddSearchHistoryEntry(QString()); // nothing
        // The empty text was ignored, so the last accepted text is still the one before it.
        EXPECT_EQ(d.AcceptedSearch, QStringLiteral("new"));
        // The dialog built after this block sees the history only if it is written here.
        d.SaveOptions();
    }
    TfrmSchRep d;
    EXPECT_EQ(d.cmbSearchValue->itemText(0), QStringLiteral("new"));
    // The saved list held 32 texts and no "(Clear)". Loading puts "(Clear)" back at the end within
    // the same limit, so 31 of the texts remain.
    EXPECT_EQ(d.cmbSearchValue->itemText(d.cmbSearchValue->count() - 1), QStringLiteral("(Clear)"));
    EXPECT_EQ(d.cmbSearchValue->count(), 32);

    d.cmbSearchValue->setCurrentIndex(d.cmbSearchValue->count() - 1);
    // Closing the drop-down on "(Clear)" takes effect in the file at once, without SaveOptions():
    // the keys are removed, not set to 0 or empty.
    d.cmbSearchValueCloseUp();
    EXPECT_EQ(items(d.cmbSearchValue), QStringList{QStringLiteral("(Clear)")});
    EXPECT_TRUE(d.cmbSearchValue->currentText().isEmpty());
    EXPECT_EQ(cfg(QStringLiteral("FindItems"), QStringLiteral("Count")), QStringLiteral("<none>"));
    EXPECT_EQ(cfg(QStringLiteral("FindItems"), QStringLiteral("Item0")), QStringLiteral("<none>"));
}

TEST_F(FindReplaceTest, DialogResultReachesTheCallerOnlyWhenAccepted)
{
    struct Case {
        int tab;
        const char* search;
        const char* replace;
        bool ok; // btnNext or Cancel
        bool accepted;
    };
    const Case cases[] = {
        {0, "EMP", "", true, true},     {0, "EMP", "", false, false}, {0, "", "", true, false},
        {1, "EMP", "DEPT", true, true}, {1, "EMP", "", true, false}, // no replacement text
    };
    for (const Case& c : cases) {
        setModalRunner([&](QDialog& dialog) {
            auto& d = static_cast<TfrmSchRep&>(dialog);
            d.cmbSearchValue->setEditText(QString::fromUtf8(c.search));
            d.cmbReplaceValue->setEditText(QString::fromUtf8(c.replace));
            // Cancel returns before btnNextClick(), so the texts typed above must not reach the
            // caller.
            if (!c.ok) return int(mrCancel);
            d.btnNextClick();
            return d.ModalResult;
        });
        int tab = c.tab;
        QString find = QStringLiteral("proposed");
        // 99 and "old" are values the dialog would not hand back, so a refused call is seen to
        // reset both to 0 and empty instead of leaving them alone.
        unsigned options = 99;
        QString replacement = QStringLiteral("old");
        EXPECT_EQ(ShowSearchReplaceDialog(tab, find, options, replacement), c.accepted) << c.search << c.tab;
        if (c.accepted) {
            EXPECT_EQ(find, QString::fromUtf8(c.search));
            EXPECT_EQ(replacement, QString::fromUtf8(c.replace));
            EXPECT_EQ(bool(options & soptReplaceTab), c.tab == 1);
        } else {
            EXPECT_EQ(options, 0u);
            EXPECT_TRUE(replacement.isEmpty());
        }
    }
}

TEST_F(FindReplaceTest, FindMovesToTheNextHitAndReportsAMiss)
{
    pane.setText(QStringLiteral("emp EMP Emp"));
    // With case respected, "emp" at 0 is passed over and the hit is at 4. The next search ignores
    // case and goes on from that selection to "Emp" at 8.
    FindInEditor(&pane, QStringLiteral("EMP"), soptForward | soptMatchCase);
    EXPECT_EQ(pane.SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART), 4);
    FindInEditor(&pane, QStringLiteral("EMP"), soptForward);
    EXPECT_EQ(pane.SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART), 8);
    // Options of 0 mean upwards and ignoring case, so the search returns from 8 to 4.
    FindInEditor(&pane, QStringLiteral("EMP"), 0);
    EXPECT_EQ(pane.SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART), 4);
    EXPECT_TRUE(messages.shown.isEmpty());

    FindInEditor(&pane, QStringLiteral("xyz"), soptForward);
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].text, QStringLiteral("xyz - 見つかりませんでした"));
    EXPECT_EQ(messages.shown[0].caption, QStringLiteral("検索"));
    EXPECT_EQ(messages.shown[0].icon(), unsigned(zelvar::platform::MB_ICONERROR));
    // A miss also drops the selection left by the previous hit.
    EXPECT_FALSE(pane.hasSelectedText());
}

TEST_F(FindReplaceTest, WidthAndLineBreakBitsWidenWhatAHitIs)
{
    const QString text = QStringLiteral("ＥＭＰ　ＮＯ emp_no\nEMP\n  NO x");
    struct Case {
        unsigned options;
        QString find;
        QStringList hits; // in order from the start, forward
    };
    // With soptNoMatchZenkaku full-width and half-width forms are equal, the wide blank included.
    // With soptIncludeCRLF a line break and the blanks after it may lie inside a hit: "EMPNO"
    // finds "EMP\n  NO", and so does "EMP NO", whose blank is met by the break.
    const Case cases[] = {
        {soptNoMatchZenkaku | soptMatchCase, QStringLiteral("EMP NO"), {QStringLiteral("ＥＭＰ　ＮＯ")}},
        {soptNoMatchZenkaku,
         QStringLiteral("ｅｍｐ"),
         {QStringLiteral("ＥＭＰ"), QStringLiteral("emp"), QStringLiteral("EMP")}},
        {soptIncludeCRLF | soptMatchCase, QStringLiteral("EMPNO"), {QStringLiteral("EMP\n  NO")}},
        {soptIncludeCRLF | soptNoMatchZenkaku,
         QStringLiteral("EMP NO"),
         {QStringLiteral("ＥＭＰ　ＮＯ"), QStringLiteral("EMP\n  NO")}},
        // Whole words hold: "emp" of "emp_no" is no word of its own.
        {soptNoMatchZenkaku | soptWholeWord,
         QStringLiteral("EMP"),
         {QStringLiteral("ＥＭＰ"), QStringLiteral("EMP")}},
    };
    for (const Case& c : cases) {
        pane.setText(text);
        select(0, 0);
        QStringList hits;
        // Each search goes on from the hit just selected. The limit of 5 ends the loop if a search
        // keeps finding the same place; no case expects more than 3 hits.
        while (pane.SearchText(c.find, c.options | soptForward) && hits.size() < 5)
            hits << pane.selectedText();
        EXPECT_EQ(hits, c.hits) << c.options << " " << c.find.toStdString();
        // Backwards from the end finds the same hits in reverse order.
        select(pane.length(), pane.length());
        QStringList back;
        // Leaving out soptForward searches upwards, and prepending restores document order, so one
        // expected list serves both directions.
        while (pane.SearchText(c.find, c.options) && back.size() < 5)
            back.prepend(pane.selectedText());
        EXPECT_EQ(back, c.hits) << c.options << " " << c.find.toStdString();
    }
    // The dialog's hidden boxes give the bits from the stored options.
    {
        TMemIniFile ini(ConfigFileName);
        ini.WriteBool(QStringLiteral("Options"), QStringLiteral("NoMatchZenkaku"), true);
        ini.WriteBool(QStringLiteral("Options"), QStringLiteral("IncludeCRLF"), true);
        // TMemIniFile keeps changes in memory until this call, so it has to come before the dialog
        // is built.
        ini.UpdateFile();
    }
    TfrmSchRep dialog;
    EXPECT_EQ(dialog.GetSearchOptions() & (soptNoMatchZenkaku | soptIncludeCRLF),
              unsigned(soptNoMatchZenkaku | soptIncludeCRLF));
}

TEST_F(FindReplaceTest, EachAnswerOfTheReplaceWindow)
{
    struct Case {
        QList<int> answers;
        const char* expected;
        int count;
    };
    // Here mrYes replaces and stops, mrNo replaces and goes on, mrAll replaces the rest,
    // mrYesToAll skips to the next hit and mrNoToAll goes back one. In the fifth case the hits
    // visited are 1, 2, 3 and 2 again, so the second "a" is replaced.
    const Case cases[] = {
        {{mrYes}, "b a a a", 1},                                    // one and stop
        {{mrNo, mrNo, mrCancel}, "b b a a", 2},                     // replace and go on
        {{mrNo, mrAll}, "b b b b", 4},                              // the rest at once
        {{mrYesToAll, mrYes}, "a b a a", 1},                        // skip down, then one
        {{mrYesToAll, mrYesToAll, mrNoToAll, mrYes}, "a b a a", 1}, // down twice, back up once
        {{mrCancel}, "a a a a", 0},
    };
    for (const Case& c : cases) {
        pane.setText(QStringLiteral("a a a a"));
        select(0, 0);
        messages.shown.clear();
        answerReplace(c.answers);
        EXPECT_EQ(ReplaceInEditor(&pane, QStringLiteral("a"), QStringLiteral("b"),
                                  soptForward | soptReplaceConfirm),
                  c.count);
        EXPECT_EQ(pane.text(), QString::fromUtf8(c.expected));
        // The count is reported even when Cancel ends the run after some replacements, as in the
        // second case; with none made, no message appears.
        if (c.count > 0) {
            ASSERT_EQ(messages.shown.size(), 1);
            EXPECT_EQ(messages.shown[0].text, QStringLiteral("%1 個の置換を行いました｡").arg(c.count));
            EXPECT_EQ(messages.shown[0].caption, QStringLiteral("Zelvar"));
        } else {
            EXPECT_TRUE(messages.shown.isEmpty());
        }
    }
}

TEST_F(FindReplaceTest, ReplaceWithoutConfirmationGoesFromTheCaretInItsDirection)
{
    // Upwards, a replacement that holds the searched text is not met again.
    pane.setText(QStringLiteral("ab ab ab"));
    select(8, 8);
    answerReplace({});
    EXPECT_EQ(ReplaceInEditor(&pane, QStringLiteral("ab"), QStringLiteral("xab"), 0), 3);
    EXPECT_EQ(pane.text(), QStringLiteral("xab xab xab"));
    // Without soptReplaceConfirm the window must not open; had it opened, the empty answer list
    // would have cancelled the run and raised this counter.
    EXPECT_EQ(asked, 0);
    // Downwards from the middle: only the hits after the caret.
    pane.setText(QStringLiteral("ab ab ab"));
    select(3, 3);
    // The caret at 3 stands right before the second "ab", which still counts. The result of 2 also
    // shows that the search resumes behind the inserted "abab" and does not match inside it.
    EXPECT_EQ(ReplaceInEditor(&pane, QStringLiteral("ab"), QStringLiteral("abab"), soptForward), 2);
    EXPECT_EQ(pane.text(), QStringLiteral("ab abab abab"));
    // One undo step takes the whole replacement back.
    pane.undo();
    EXPECT_EQ(pane.text(), QStringLiteral("ab ab ab"));
    // Nothing found: no message.
    messages.shown.clear();
    EXPECT_EQ(ReplaceInEditor(&pane, QStringLiteral("zz"), QStringLiteral("y"), soptForward), 0);
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST(ReplaceWindowPlace, AboveTheCaretOrBelowNearTheTop)
{
    const QSize form(300, 80);
    // x is 100 + 2. y is 400 - 80 - 16 = 304, which leaves one line height between the form and
    // the given point.
    EXPECT_EQ(replaceDialogPosition({100, 400}, 16, form, 1280), QPoint(102, 304));
    // Above would be 50 - 80 - 16 = -46, off the screen, so the form goes one line height below:
    // 50 + 16 = 66.
    EXPECT_EQ(replaceDialogPosition({100, 50}, 16, form, 1280), QPoint(102, 66));
    // 1102 + 300 would pass the right edge at 1280, so x is pulled back to 1280 - 300 - 4 = 976.
    EXPECT_EQ(replaceDialogPosition({1100, 400}, 16, form, 1280), QPoint(976, 304));
}
