// Cached edits of an SQL editor's result grid when the session ends from the main
// window (disconnect, exit): the editor's close question comes first, Cancel keeps
// everything, Yes saves the edits; nothing pending is dropped without an answer.
#include "shell/MainFormFixture.h"

#include "components/EditorEx.h"
#include "oci/OCIDataSet.h"
#include "shell/CommonFrameDBGrid.h"
#include "sqleditor/SQLEditor.h"

#include "platform/MessageBox.h"

using namespace zelvar::test;
using namespace zelvar::platform;

namespace {

// Logs on through the main window and commits a one-row table PE_T, so a test can leave a cached
// grid edit, end the session and look from another session at what was stored.
class SQLEditorPendingEditsTest : public MainFormFixture {
protected:
    void SetUp() override
    {
        MainFormFixture::SetUp();
        REQUIRE_SERVER();
        zelvar::sqleditor::registerSqlEditorWindow();
        registered << QStringLiteral("TfrmSQLEditor");
        // Answers in place of the completion box, so running a statement never waits for a click.
        zelvar::sqleditor::setDoneDialogHandler([](QWidget*, int, bool) { return false; });
        OptLogOffType = 0; // the session's own transaction is committed without asking
        ASSERT_TRUE(logon(appLogon(), QStringLiteral("<LOCAL>")));
        execQuietly(dmMain->DB, QStringLiteral("DROP TABLE PE_T"));
        exec(dmMain->DB, QStringLiteral("CREATE TABLE PE_T (N NUMBER)"));
        exec(dmMain->DB, QStringLiteral("INSERT INTO PE_T VALUES (1)"));
        // Other sessions see only committed rows, and savedValue reads through one.
        dmMain->DB->Commit();
    }
    void TearDown() override
    {
        // An empty handler brings the real completion box back.
        zelvar::sqleditor::setDoneDialogHandler({});
        MainFormFixture::TearDown();
    }

    // An editor whose result grid holds one posted, unsaved change (1 -> 2).
    TfrmSQLEditor* editorWithPendingEdit()
    {
        auto* editor =
            zelvar::shell::windowAs<TfrmSQLEditor>(form().NewSQLEditor(QStringLiteral("SELECT * FROM PE_T")));
        editor->QueryGoExecute();
        // With the text unmodified, the grid's edit is the only thing left to ask about, so
        // exactly one question is expected.
        editor->SQLText->setModified(false);
        TOCIQuery* q = editor->ResultFrame->qyTableView;
        // Post puts the change into the query's cache only: the grid shows 2 while the table still
        // holds 1, which is why updates are pending.
        q->Edit();
        q->Fields(0)->SetAsInteger(2);
        q->Post();
        EXPECT_TRUE(q->UpdatesPending());
        return editor;
    }
    int savedValue()
    {
        // A session of its own sees committed data only and also works after the main connection
        // has gone. The result is 1 if the edit was lost and 2 if it was saved.
        auto check = openSession(QStringLiteral("PE_CHECK"), appLogon());
        auto q = queryOn(check.get(), QStringLiteral("SELECT MAX(N) FROM PE_T"));
        q->Open();
        return q->Fields(0)->AsInteger();
    }
    QStringList texts() const
    {
        QStringList t;
        for (const auto& m : messages.shown)
            t << m.text;
        return t;
    }
};

const QString kQuestion = QStringLiteral("データが変更されています｡保存しますか？");

} // namespace

TEST_F(SQLEditorPendingEditsTest, DisconnectAndExitAskTheEditorFirst)
{
    const struct {
        const char* what;
        std::function<bool(TfrmMain&)> end; // true when the session ended
    } cases[] = {
        {"disconnect",
         [](TfrmMain& f) {
             f.fDisConnectClick();
             return !dmMain->DB->Connected();
         }},
        {"exit", [](TfrmMain& f) { return f.close(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The case before ended with a disconnect, so the next one has to log on again.
        if (!dmMain->DB->Connected()) ASSERT_TRUE(logon(appLogon(), QStringLiteral("<LOCAL>")));
        form().show();
        QPointer<TfrmSQLEditor> editor = editorWithPendingEdit();

        messages.shown.clear();
        messages.setAnswer(IDCANCEL);
        EXPECT_FALSE(c.end(form()));
        EXPECT_EQ(texts(), QStringList{kQuestion});
        ASSERT_TRUE(editor);
        EXPECT_TRUE(dmMain->DB->Connected());
        EXPECT_TRUE(editor->ResultFrame->qyTableView->UpdatesPending());

        // The edit survived Cancel, so the same editor is asked again; clearing the list keeps the
        // first question out of the second comparison.
        messages.shown.clear();
        messages.setAnswer(IDYES);
        EXPECT_TRUE(c.end(form()));
        EXPECT_EQ(texts(), QStringList{kQuestion});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(editor);
        EXPECT_FALSE(dmMain->DB->Connected());
        EXPECT_EQ(savedValue(), 2);
        // Puts the committed value back to 1. Otherwise the next case would start from 2, and its
        // check for 2 would pass even if nothing had been saved.
        auto reset = openSession(QStringLiteral("PE_RESET"), appLogon());
        exec(reset.get(), QStringLiteral("UPDATE PE_T SET N = 1"));
        reset->Commit();
    }
}

// Every window is asked before any closes: an unmodified editor opened after a modified
// one stays open when the modified one's question is cancelled.
TEST_F(SQLEditorPendingEditsTest, ACancelledDisconnectLeavesEveryWindowOpen)
{
    // A child window counts as visible only while its parents are shown, and isVisible is checked
    // below.
    form().show();
    QPointer<TfrmSQLEditor> changed =
        zelvar::shell::windowAs<TfrmSQLEditor>(form().NewSQLEditor(QStringLiteral("SELECT 1 FROM DUAL")));
    ASSERT_TRUE(changed);
    // Setting the flag is enough to cause the question; the text itself need not change.
    changed->SQLText->setModified(true);
    QPointer<TfrmSQLEditor> untouched =
        zelvar::shell::windowAs<TfrmSQLEditor>(form().NewSQLEditor(QStringLiteral("SELECT 2 FROM DUAL")));
    ASSERT_TRUE(untouched);
    untouched->SQLText->setModified(false);

    messages.shown.clear();
    messages.setAnswer(IDCANCEL);
    form().fDisConnectClick();
    // Carries out any deletion already requested, so a window closed in spite of Cancel would show
    // up as a null pointer.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.shown[0].text.endsWith(QStringLiteral("は、更新されています｡ 保存しますか？")));
    EXPECT_TRUE(dmMain->DB->Connected());
    ASSERT_TRUE(untouched);
    ASSERT_TRUE(changed);
    EXPECT_TRUE(untouched->isVisible());
    EXPECT_TRUE(changed->SQLText->isModified());

    messages.shown.clear();
    // Cancel left the modified flag set, so the question returns once more; No drops the change,
    // and both windows close after that single answer.
    messages.setAnswer(IDNO);
    form().fDisConnectClick();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(messages.shown.size(), 1) << "the close asks nothing already answered";
    EXPECT_FALSE(untouched);
    EXPECT_FALSE(changed);
    EXPECT_FALSE(dmMain->DB->Connected());
}
