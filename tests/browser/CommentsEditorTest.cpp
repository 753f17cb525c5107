// The comments editor on the embedded server: loading, change detection, COMMENT ON writes
// read back from the dictionary (tables and views, Japanese texts, quotes), the TAB copy
// and the pastes, a failing write that keeps the edits, the close question and the
// read-only logon.
#include "core/SessionFixture.h"
#include "shell/HelpRecorder.h"

#include "browser/CommentsEditor.h"
#include "oci/OCIDataSet.h"
#include "oci/OCIDatabase.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QLineEdit>
#include <QComboBox>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>

using namespace zelvar::test;

namespace {

// Drives the comments editor on a live session and checks its writes by querying the data
// dictionary separately, so the editor's own grid is not the sole evidence. A test starts from a
// rebuilt three-column table with one column comment and a two-column view over it. open() shows
// an editor on a named object, the test edits rows and calls the handlers, and tableComment() and
// columnComment() read the result back through stored(). The messages object records message boxes
// and supplies their answers, so it is cleared before a later count is checked. ReadOnlyLogon
// outlives an editor and is reset around the tests.
class ColumnListCommentsTest : public SessionFixture {
protected:
    void SetUp() override
    {
        // The base set-up comes first because the statements below run in its session.
        SessionFixture::SetUp();
        ReadOnlyLogon = false;
        // TearDown drops no objects, so the table may remain from an earlier test, while on a
        // first run the DROP fails and the error is swallowed. Dropping the table also discards
        // its old column comments, which leaves B and C without one after the rebuild.
        try {
            sql(QStringLiteral("DROP TABLE CL_CMT_T"));
        } catch (const EDatabaseError&) {
        }
        sql(QStringLiteral("CREATE TABLE CL_CMT_T (A NUMBER, B VARCHAR2(10), C DATE)"));
        sql(QStringLiteral("COMMENT ON COLUMN CL_CMT_T.A IS 'first'"));
        // The view selects from the table, so it is created after it. It lists A and B in the same
        // order, which makes row 1 column B in both objects.
        sql(QStringLiteral("CREATE OR REPLACE VIEW CL_CMT_V AS SELECT A, B FROM CL_CMT_T"));
    }
    void TearDown() override
    {
        // The read-only test ends with this still true, so it is put back before the base clean-up
        // runs.
        ReadOnlyLogon = false;
        SessionFixture::TearDown();
    }
    TfrmCommentsEditor* open(const QString& name)
    {
        auto* e = new TfrmCommentsEditor(nullptr, owner(), name, 0, QStringLiteral("E"));
        // editors_ owns the widget. With delete-on-close left on, closing the window would free it
        // and the unique_ptr would then free it a second time.
        e->setAttribute(Qt::WA_DeleteOnClose, false);
        e->show();
        QApplication::processEvents();
        // The returned pointer stays valid until the fixture object is destroyed, so one test can
        // hold several editors open at once.
        editors_.emplace_back(e);
        return e;
    }
    QString stored(const QString& sqlText)
    {
        std::unique_ptr<TOCIQuery> q = dm->CreateQuery();
        q->SQL.SetText(sqlText);
        q->Open();
        return q->IsEmpty() ? QStringLiteral("<none>")
                            : q->FieldByName(QStringLiteral("COMMENTS"))->AsString();
    }
    QString tableComment(const QString& name)
    {
        // The names go into the SQL as plain literals, so they must be in their stored case and
        // contain no single quote.
        return stored(
            QStringLiteral("SELECT COMMENTS FROM ALL_TAB_COMMENTS WHERE OWNER='%1' AND TABLE_NAME='%2'")
                .arg(owner(), name));
    }
    QString columnComment(const QString& name, const QString& column)
    {
        return stored(
            QStringLiteral("SELECT COMMENTS FROM ALL_COL_COMMENTS WHERE OWNER='%1' AND TABLE_NAME='%2' "
                           "AND COLUMN_NAME='%3'")
                .arg(owner(), name, column));
    }
    std::vector<std::unique_ptr<TfrmCommentsEditor>> editors_;
};

// The compile button serves as the sign of a pending change. It compares with the loaded text
// instead of remembering that something was typed: B loads without a comment, "x" enables the
// button, and an empty text disables it again.
TEST_F(ColumnListCommentsTest, LoadsAndTellsAChangeFromARevertedOne)
{
    auto* e = open(QStringLiteral("CL_CMT_T"));
    EXPECT_EQ(e->windowTitle(), QStringLiteral("コメントの編集 - ") + owner() + QStringLiteral(".CL_CMT_T"));
    ASSERT_EQ(e->RowCommentsList->rowCount(), 3);
    EXPECT_EQ(e->RowCommentsList->item(0, 0)->text(), QStringLiteral("A"));
    EXPECT_EQ(e->RowComment(0), QStringLiteral("first"));
    EXPECT_EQ(e->InpOwnerName->text(), owner());
    EXPECT_FALSE(e->btnCompile->isEnabled());
    e->SetRowComment(1, QStringLiteral("x"));
    EXPECT_TRUE(e->btnCompile->isEnabled());
    e->SetRowComment(1, QString());
    EXPECT_FALSE(e->btnCompile->isEnabled());
    e->mmTableComments->setPlainText(QStringLiteral("t"));
    EXPECT_TRUE(e->btnCompile->isEnabled());
    e->mmTableComments->setPlainText(QString());
    EXPECT_FALSE(e->btnCompile->isEnabled());
    // "?" opens the window's own help page, not the SQL editor's
    zelvar::test::HelpRecorder help;
    e->btnHelp->click();
    EXPECT_EQ(help.contexts, QList<int>{TfrmCommentsEditor::CommentsEditorHelpContext});
    // The page's file name is built from the context number, so a number without a matching page
    // stops the test at the ASSERT.
    QFile page(binDir() + QStringLiteral("/help/context-%1.html").arg(TfrmCommentsEditor::CommentsEditorHelpContext));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(page.readAll()).contains(QStringLiteral("<title>コメントの編集</title>")));
}

// A mixed-case table's name shows as stored in the name box, as in the title.
TEST_F(ColumnListCommentsTest, AMixedCaseNameShowsAsStored)
{
    try {
        sql(QStringLiteral("DROP TABLE \"Cl_Cmt_Mixed\""));
    } catch (const EDatabaseError&) {
    }
    // Without the double quotes Oracle would fold the name to upper case. open() gets the bare
    // name, as the dictionary stores it.
    sql(QStringLiteral("CREATE TABLE \"Cl_Cmt_Mixed\" (A NUMBER)"));
    auto* e = open(QStringLiteral("Cl_Cmt_Mixed"));
    EXPECT_EQ(e->InpObjectName->text(), QStringLiteral("Cl_Cmt_Mixed"));
    EXPECT_EQ(e->windowTitle(), QStringLiteral("コメントの編集 - ") + owner() + QStringLiteral(".Cl_Cmt_Mixed"));
    EXPECT_EQ(e->RowCommentsList->rowCount(), 1);
    // SetUp removes just CL_CMT_T, so this table has to be dropped here.
    sql(QStringLiteral("DROP TABLE \"Cl_Cmt_Mixed\""));
}

TEST_F(ColumnListCommentsTest, WritesReachTheDictionaryForTablesAndViewsWithJapaneseAndQuotes)
{
    for (const QString name : {QStringLiteral("CL_CMT_T"), QStringLiteral("CL_CMT_V")}) {
        auto* e = open(name);
        // COMMENT ON takes its text as a string literal, where an undoubled single quote would end
        // it early. The object name at the end makes the table's and the view's expected texts
        // differ, so a write to the wrong one shows up.
        const QString table = QStringLiteral("社員の'表' ") + name;
        const QString column = QStringLiteral("名前 \"引用\" it's");
        e->mmTableComments->setPlainText(table);
        e->SetRowComment(1, column);
        EXPECT_TRUE(e->btnCompileClick());
        EXPECT_FALSE(e->btnCompile->isEnabled());
        EXPECT_EQ(tableComment(name), table);
        EXPECT_EQ(columnComment(name, QStringLiteral("B")), column);
        // Reloaded from what is stored.
        EXPECT_EQ(e->FLoadedComment, table);
        EXPECT_EQ(e->RowComment(1), column);
        EXPECT_EQ(e->cmbDelimiter->currentIndex(), 0);
    }
    // Neither of the two successful writes shows a message.
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_F(ColumnListCommentsTest, TabCopyAndPasteRoundTripAndThePasteForms)
{
    auto* e = open(QStringLiteral("CL_CMT_T"));
    e->SetRowComment(1, QStringLiteral("二番目"));
    e->SetRowComment(2, QStringLiteral("with space"));
    e->btnCopyClick();
    // The copy takes the grid's current text, including the two edits not yet written. A row
    // becomes name, TAB, comment and CRLF, the last row included.
    EXPECT_EQ(QApplication::clipboard()->text(),
              QStringLiteral("A\tfirst\r\nB\t二番目\r\nC\twith space\r\n"));
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].text, QStringLiteral("クリップボードに 3 件 コピーしました。"));
    for (int r = 0; r < 3; ++r)
        e->SetRowComment(r, QString());
    // The enum value is used directly as the combo box index, so the entries must stay in the
    // order of the enum.
    e->cmbDelimiter->setCurrentIndex(TfrmCommentsEditor::dlTab);
    e->btnPasteClick();
    EXPECT_EQ(e->RowComment(0), QStringLiteral("first"));
    EXPECT_EQ(e->RowComment(1), QStringLiteral("二番目"));
    EXPECT_EQ(e->RowComment(2), QStringLiteral("with space"));

    // Five lines into three rows: the rest is ignored; lines without the delimiter are whole.
    messages.shown.clear();
    e->cmbDelimiter->setCurrentIndex(TfrmCommentsEditor::dlComma);
    // Lines go to rows by position, not by column name: "one" fills row 0, "B,two" is cut at the
    // comma and gives "two" to row 1, and "three" fills row 2. A bare line feed separates lines as
    // well as CRLF does.
    QApplication::clipboard()->setText(QStringLiteral("one\nB,two\nthree\nfour\nfive"));
    e->btnPasteClick();
    EXPECT_EQ(e->RowComment(0), QStringLiteral("one"));
    EXPECT_EQ(e->RowComment(1), QStringLiteral("two"));
    EXPECT_EQ(e->RowComment(2), QStringLiteral("three"));
    EXPECT_TRUE(messages.shown.isEmpty());

    // Three items refuse the line; the rows before it keep their new values.
    QApplication::clipboard()->setText(QStringLiteral("new\nA,B,C\nlast"));
    e->btnPasteClick();
    EXPECT_EQ(e->RowComment(0), QStringLiteral("new"));
    EXPECT_EQ(e->RowComment(1), QStringLiteral("two"));
    // The paste stops at the refused second line, so "last" does not reach row 2.
    EXPECT_EQ(e->RowComment(2), QStringLiteral("three"));
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.shown[0].text.startsWith(QStringLiteral("データ形式が不正です！")));

    // "コメントのみ" takes the whole line, commas and all.
    e->cmbDelimiter->setCurrentIndex(TfrmCommentsEditor::dlCommentOnly);
    // The clipboard is unchanged from the refused paste; the delimiter choice alone makes "A,B,C"
    // acceptable.
    e->btnPasteClick();
    EXPECT_EQ(e->RowComment(1), QStringLiteral("A,B,C"));
    // Blanks cut as well.
    e->cmbDelimiter->setCurrentIndex(TfrmCommentsEditor::dlBlank);
    QApplication::clipboard()->setText(QStringLiteral("A 甲"));
    e->btnPasteClick();
    EXPECT_EQ(e->RowComment(0), QStringLiteral("甲"));
}

TEST_F(ColumnListCommentsTest, AFailingColumnWriteKeepsTheEditsNotWritten)
{
    auto* e = open(QStringLiteral("CL_CMT_T"));
    // B goes away behind the editor's back, so its write fails.
    sql(QStringLiteral("ALTER TABLE CL_CMT_T DROP COLUMN B"));
    // The editor still holds the three rows it loaded, so index 1 is the dropped column B and
    // index 2 is C.
    e->SetRowComment(0, QStringLiteral("written"));
    e->SetRowComment(1, QStringLiteral("fails"));
    e->SetRowComment(2, QStringLiteral("kept"));
    EXPECT_FALSE(e->btnCompileClick());
    // The writer reports the database's error, then the editor its own message.
    ASSERT_FALSE(messages.shown.isEmpty());
    EXPECT_EQ(messages.shown.last().text, QStringLiteral("列コメントの登録に失敗しました！"));
    // The rows are written in order and A's comment is not taken back when B fails.
    EXPECT_EQ(columnComment(QStringLiteral("CL_CMT_T"), QStringLiteral("A")), QStringLiteral("written"));
    // The reload lists A and C; C still shows its edit, marked, ready to be written.
    ASSERT_EQ(e->RowCommentsList->rowCount(), 2);
    EXPECT_EQ(e->RowComment(0), QStringLiteral("written"));
    EXPECT_FALSE(e->RowUnwritten(0));
    // C has moved from row 2 to row 1 in the reloaded list, yet it shows "kept" and not "fails",
    // so pending edits must be matched by column and not by row index.
    EXPECT_EQ(e->RowComment(1), QStringLiteral("kept"));
    EXPECT_TRUE(e->RowUnwritten(1));
    EXPECT_TRUE(e->btnCompile->isEnabled());
    messages.shown.clear();
    EXPECT_TRUE(e->btnCompileClick());
    EXPECT_EQ(columnComment(QStringLiteral("CL_CMT_T"), QStringLiteral("C")), QStringLiteral("kept"));
    EXPECT_FALSE(e->RowUnwritten(1));
}

TEST_F(ColumnListCommentsTest, TheCloseQuestionAndTheReadOnlyLogon)
{
    const struct {
        int answer;
        bool closes;
        QString stored;
    } cases[] = {
        {zelvar::platform::IDCANCEL, false, QStringLiteral("first")},
        {zelvar::platform::IDNO, true, QStringLiteral("first")},
        {zelvar::platform::IDYES, true, QStringLiteral("changed")},
    };
    // SetUp runs once for the whole loop, so the order of the cases matters. IDYES stores
    // "changed" and must come last: after it, the same edit would equal the loaded text and raise
    // no question.
    for (const auto& c : cases) {
        auto* e = open(QStringLiteral("CL_CMT_T"));
        e->SetRowComment(0, QStringLiteral("changed"));
        messages.shown.clear();
        // The answer must be set beforehand, since the question is asked and answered inside
        // CloseQuery().
        messages.setAnswer(c.answer);
        EXPECT_EQ(e->CloseQuery(), c.closes) << c.answer;
        ASSERT_EQ(messages.shown.size(), 1);
        EXPECT_EQ(messages.shown[0].text,
                  QStringLiteral("内容が変更されています！\r\nコメントを登録していいですか?"));
        EXPECT_EQ(messages.shown[0].caption, QStringLiteral("確認"));
        EXPECT_EQ(columnComment(QStringLiteral("CL_CMT_T"), QStringLiteral("A")), c.stored) << c.answer;
    }

    ReadOnlyLogon = true;
    auto* e = open(QStringLiteral("CL_CMT_T"));
    e->SetRowComment(0, QStringLiteral("refused"));
    messages.shown.clear();
    EXPECT_FALSE(e->btnCompileClick());
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].text,
              QStringLiteral("読み取り専用でログインされています！\r\nSQLを実行することはできません。"));
    // The IDYES case has left "changed" in the dictionary, so the check is that the new text is
    // absent, not that "first" is back.
    EXPECT_NE(columnComment(QStringLiteral("CL_CMT_T"), QStringLiteral("A")), QStringLiteral("refused"));
    messages.shown.clear();
    // The edit is still pending, but a read-only logon could not write it, so the window closes
    // without asking.
    EXPECT_TRUE(e->CloseQuery());
    EXPECT_TRUE(messages.shown.isEmpty());
}

} // namespace
