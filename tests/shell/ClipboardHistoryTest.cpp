// The clipboard watch and the history picker: what is captured, joining and leaving
// by the option, and the picker's list, preview and result.
#include "MainFormFixture.h"

#include "shell/ClipboardHistory.h"
#include "shell/ClipboardHistoryPicker.h"

#include "components/EditorEx.h"
#include "components/ListViewEx.h"
#include "core/ProgramLists.h"

#include <QApplication>
#include <QClipboard>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

using namespace zelvar::test;
using zelvar::shell::HookClipboardViewer;

namespace {

class ClipboardHistoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved = OptClipboardViewer;
        ClipboardHistory.clear();
    }
    void TearDown() override
    {
        OptClipboardViewer = false;
        HookClipboardViewer();
        OptClipboardViewer = saved;
        ClipboardHistory.clear();
    }
    static void copy(const QString& text)
    {
        QApplication::clipboard()->setText(text);
        QApplication::processEvents();
    }
    bool saved = false;
    MessageRecorder messages;
};

TEST_F(ClipboardHistoryTest, QueriesAreCapturedWithTheirTimeAndProseIsNot)
{
    OptClipboardViewer = true;
    HookClipboardViewer();
    copy("select ename from emp where deptno = 10");
    copy("Meeting moved to Tuesday.");
    copy("");
    ASSERT_EQ(ClipboardHistory.size(), 1);
    EXPECT_EQ(ClipboardHistory[0].Text, "select ename from emp where deptno = 10");
    EXPECT_TRUE(QRegularExpression("^\\d{4}/\\d{2}/\\d{2} \\d{2}:\\d{2}:\\d{2}$")
                    .match(ClipboardHistory[0].Time)
                    .hasMatch())
        << ClipboardHistory[0].Time.toStdString();
}

TEST_F(ClipboardHistoryTest, OptionSwitchesTheWatchAndJoiningTwiceWatchesOnce)
{
    OptClipboardViewer = true;
    HookClipboardViewer();
    HookClipboardViewer();
    EXPECT_TRUE(zelvar::shell::ClipboardViewerJoined());
    copy("update emp set sal = sal * 2");
    EXPECT_EQ(ClipboardHistory.size(), 1);
    OptClipboardViewer = false;
    HookClipboardViewer();
    EXPECT_FALSE(zelvar::shell::ClipboardViewerJoined());
    copy("delete from emp");
    EXPECT_EQ(ClipboardHistory.size(), 1);
    OptClipboardViewer = true;
    HookClipboardViewer();
    copy("drop table emp");
    ASSERT_EQ(ClipboardHistory.size(), 2);
    EXPECT_EQ(ClipboardHistory[1].Text, "drop table emp");
    EXPECT_TRUE(messages.shown.isEmpty());
}

class ClipboardMainWindowTest : public MainFormFixture {};

TEST_F(ClipboardMainWindowTest, MainWindowJoinsAtCreationAndLeavesAtDestruction)
{
    process.reset();
    zelvar::shell::installClipboardViewer();
    OptClipboardViewer = true;
    process = std::make_unique<zelvar::shell::MainProcess>();
    EXPECT_TRUE(zelvar::shell::ClipboardViewerJoined());
    process.reset();
    EXPECT_FALSE(zelvar::shell::ClipboardViewerJoined());
    OptClipboardViewer = false;
}

// --- The picker ------------------------------------------------------------------

TEST(ClipCatcherTest, EmptyHistoryShowsAnEmptyListAndNoChoice)
{
    ClipboardHistory.clear();
    TfrmClipCatcher picker;
    picker.show();
    EXPECT_EQ(picker.lvClipCatcher->topLevelItemCount(), 0);
    EXPECT_FALSE(picker.btnSelect->isEnabled());
    EXPECT_EQ(picker.windowTitle(), "クリップボード履歴");
}

TEST(ClipCatcherTest, SelectionShowsTheTextAndOkReplacesTheViewConverted)
{
    ClipboardHistory = {{"2026/12/14 10:00:00", "SELECT 1 FROM DUAL"},
                        {"2026/12/14 10:05:00", "SELECT *\nFROM EMP\nWHERE EMPNO = ?"}};
    {
        TfrmClipCatcher picker;
        picker.show();
        ASSERT_EQ(picker.lvClipCatcher->topLevelItemCount(), 2);
        EXPECT_EQ(picker.lvClipCatcher->topLevelItem(1)->text(0), "2026/12/14 10:05:00");
        picker.lvClipCatcher->topLevelItem(1)->setSelected(true);
        EXPECT_TRUE(picker.btnSelect->isEnabled());
        EXPECT_EQ(picker.SQLText->text(), ClipboardHistory[1].Text);
        EXPECT_TRUE(picker.SQLText->isReadOnly());
        int line = -1, index = -1;
        picker.SQLText->getCursorPosition(&line, &index);
        EXPECT_EQ(line, 0);
        EXPECT_EQ(index, 0);
    }

    TEditorEx view;
    view.setText("old text");
    auto answer = [](int row, bool choose) {
        QTimer::singleShot(0, [row, choose] {
            auto* picker = qobject_cast<TfrmClipCatcher*>(QApplication::activeModalWidget());
            ASSERT_NE(picker, nullptr);
            picker->lvClipCatcher->topLevelItem(row)->setSelected(true);
            (choose ? picker->btnSelect : picker->btnCancel)->click();
        });
    };
    const auto convert = [](const QString& text) { return QString(text).replace("?", ":1"); };
    answer(1, false);
    EXPECT_FALSE(zelvar::shell::ReplaceWithClipboardHistoryText(nullptr, &view, convert));
    EXPECT_EQ(view.text(), "old text");
    answer(1, true);
    EXPECT_TRUE(zelvar::shell::ReplaceWithClipboardHistoryText(nullptr, &view, convert));
    EXPECT_EQ(view.text(), "SELECT *\nFROM EMP\nWHERE EMPNO = :1");
    ClipboardHistory.clear();
}

} // namespace
