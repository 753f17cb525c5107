// The SQL editor window: untitled names, the close questions, the split editor, names
// dropped from the side pane's lists and the session's error event.
#include "SQLEditorFixture.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QListWidget>
#include <QSplitter>

using namespace zelvar::test;
using namespace zelvar::platform;

// The fixture's editor is already open and holds number 1. The inner block destroys the second
// window before the third is created, so number 2 is free again and is given out a second time.
TEST_F(SQLEditorFixture, NewWindowsAreNumberedByTheOpenEditors)
{
    EXPECT_EQ(editor->FileName, QStringLiteral("無題1"));
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("(無題1) : SQLエディタ"));
    {
        TfrmSQLEditor second;
        EXPECT_EQ(second.FileName, QStringLiteral("無題2"));
        EXPECT_EQ(second.windowTitle(), QStringLiteral("(無題2) : SQLエディタ"));
    }
    TfrmSQLEditor third;
    EXPECT_EQ(third.FileName, QStringLiteral("無題2"));
}

// Each row gives the text, the answer the message stub returns, whether a question is expected and
// whether the window may close. The exit words are matched without regard to case and close even
// with IDCANCEL waiting as the answer, which shows that nobody was asked.
TEST_F(SQLEditorFixture, ClosingAsksAboutAModifiedTextUnlessItIsExit)
{
    const struct {
        const char* text;
        int answer;
        bool asked;
        bool closes;
    } cases[] = {{"exit", IDCANCEL, false, true},
                 {"Quit", IDCANCEL, false, true},
                 {"SELECT 1 FROM DUAL", IDCANCEL, true, false},
                 {"SELECT 1 FROM DUAL", IDNO, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        messages.shown.clear();
        messages.setAnswer(c.answer);
        editor->SQLText->setText(QString::fromUtf8(c.text));
        // Set after setText so that the flag holds whatever setText does to it.
        editor->SQLText->setModified(true);
        bool canClose = false;
        editor->FormCloseQuery(canClose);
        EXPECT_EQ(canClose, c.closes);
        // The assertion also protects first() below, which must not be called on an empty list.
        ASSERT_EQ(messages.shown.size(), c.asked ? 1 : 0);
        if (c.asked)
            EXPECT_EQ(messages.shown.first().text,
                      QStringLiteral("「 (無題1) : SQLエディタ 」 は、更新されています｡ 保存しますか？"));
    }
    // The last case answered No, so declining to save also clears the modified flag.
    EXPECT_FALSE(editor->SQLText->isModified());
}

TEST_F(SQLEditorFixture, ClosingWithChangedGridDataCancelsWithoutASecondQuestion)
{
    // The row is committed first, so the stored value 1 can be told apart from the pending grid
    // value 5 at the end.
    sql(QStringLiteral("INSERT INTO ED_T VALUES (1)"));
    dm->DB->Commit();
    run(QStringLiteral("SELECT N FROM ED_T"));
    TOCIQuery* q = editor->ResultQuery();
    ASSERT_TRUE(q->Active());
    q->Edit();
    q->Fields(0)->SetAsInteger(5);
    // The text is modified as well, so a second question would be due if Cancel on the grid
    // question did not end the close check.
    editor->SQLText->setModified(true);
    messages.shown.clear();
    messages.setAnswer(IDCANCEL);
    bool canClose = true;
    editor->FormCloseQuery(canClose);
    EXPECT_FALSE(canClose);
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown.first().text, QStringLiteral("データが変更されています｡保存しますか？"));

    // No: the edit is dropped and the window may go (the text question follows).
    messages.shown.clear();
    messages.setAnswer(IDNO);
    editor->FormCloseQuery(canClose);
    EXPECT_TRUE(canClose);
    EXPECT_EQ(messages.shown.size(), 2);
    // No has cancelled the edit: the query is back in browse state and the table still holds 1,
    // not 5.
    EXPECT_EQ(q->State(), dsBrowse);
    EXPECT_EQ(count(QStringLiteral("WHERE N = 1")), 1);
}

TEST_F(SQLEditorFixture, SplittingKeepsTextCaretAndReadOnlyState)
{
    editor->SQLText->setText(QStringLiteral("SELECT 1\nFROM DUAL\nWHERE 1 = 1"));
    editor->SQLText->setCursorPosition(1, 3);
    editor->Split1Click();
    ASSERT_TRUE(editor->IsSplit());
    TEditorEx* second = editor->SecondView();
    EXPECT_EQ(second->property("Tag").toInt(), 2);
    EXPECT_EQ(second->text(), editor->SQLText->text());
    // Without focus the active view is the one added last.
    EXPECT_EQ(editor->ActiveEditor(), second);

    // Insert in one view switches both to overwrite.
    QKeyEvent insert(QEvent::KeyPress, Qt::Key_Insert, Qt::NoModifier);
    QApplication::sendEvent(second, &insert);
    EXPECT_TRUE(second->overwriteMode());
    EXPECT_TRUE(editor->SQLText->overwriteMode());

    // The caret and read-only flag are changed in the second view alone. Finding them in SQLText
    // after the split ends proves that they are carried over from the view that goes away.
    second->setCursorPosition(2, 4);
    second->setReadOnly(true);
    // The same command ends the split, so the test does not touch second after this call.
    editor->Split1Click();
    EXPECT_FALSE(editor->IsSplit());
    EXPECT_EQ(editor->EditorSplitter(), nullptr);
    int line = 0, index = 0;
    editor->SQLText->getCursorPosition(&line, &index);
    EXPECT_EQ(line, 2);
    EXPECT_EQ(index, 4);
    EXPECT_TRUE(editor->SQLText->isReadOnly());
    EXPECT_EQ(editor->SQLText->text(), QStringLiteral("SELECT 1\nFROM DUAL\nWHERE 1 = 1"));
    EXPECT_EQ(editor->ActiveEditor(), editor->SQLText);
}

TEST_F(SQLEditorFixture, DroppedNamesAreQuotedAndPastedAtTheDropPoint)
{
    QListWidget list;
    list.setObjectName(QStringLiteral("ObjectListView"));
    // Qt's default single selection would keep just one of the three items selected below.
    list.setSelectionMode(QAbstractItemView::MultiSelection);
    list.addItems(
        {QStringLiteral("EMP"), QStringLiteral("Dept"), QStringLiteral("SALGRADE"), QStringLiteral("BONUS")});
    list.item(0)->setSelected(true);
    list.item(1)->setSelected(true);
    list.item(2)->setSelected(true);
    QListWidget other;
    other.setObjectName(QStringLiteral("SomethingElse"));
    EXPECT_TRUE(editor->SQLTextDragOver(&list));
    EXPECT_FALSE(editor->SQLTextDragOver(&other));

    editor->SQLText->setText(QString());
    editor->SQLTextDragDrop(editor->SQLText, &list, QPoint(1, 1));
    // Upper-case names stay bare, while the mixed-case Dept needs quotes to keep its case in
    // Oracle. Every name, the last included, is followed by a comma and a space, and the
    // unselected BONUS is left out.
    EXPECT_EQ(editor->SQLText->text(), QStringLiteral("EMP, \"Dept\", SALGRADE, "));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("EMP, \"Dept\", SALGRADE, "));
}

TEST_F(SQLEditorFixture, TheSessionErrorEventShowsTheError)
{
    // The exception is swallowed here because the test is about the message shown on the way,
    // which must appear exactly once.
    try {
        dm->DB->ExecSQL(QStringLiteral("SELECT * FROM NO_SUCH_TABLE"));
    } catch (const EDatabaseError&) {
    }
    const QStringList errors = shown(QStringLiteral("エラー"));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().contains(QStringLiteral("ORA-00942")));
    // The data module still keeps the last error text.
    EXPECT_TRUE(dm->FLastErrorText.contains(QStringLiteral("ORA-00942")));
}
