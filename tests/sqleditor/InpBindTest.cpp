// Asking the values of bind parameters and substitution variables: the rows asked,
// the values set on the query, remembered values taken over, empty values and Cancel.
#include "core/SessionFixture.h"

#include "shell/CommonFrameDBGrid.h"
#include "shell/InpBind.h"
#include "sqleditor/SubstitutionVariables.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

using namespace zelvar::test;
using zelvar::sqleditor::setBindDialogHandler;

namespace {

// Answers the variables dialog: records its rows, fills values and closes it.
class BindAnswer {
public:
    // The handler is shared by the program, so the one in place before is kept and put back by the
    // destructor. It holds this, so the object must stay where it is while installed.
    BindAnswer()
    {
        previous_ = setBindDialogHandler([this](TfrmInpBind& dialog) {
            ++shown;
            names.clear();
            for (int row = 0; row < dialog.RowCount(); ++row)
                names << dialog.RowName(row);
            pasteEnabled = dialog.btnPaste->isEnabled();
            // Pasting comes before the values are set, so pasted shows what the remembered values
            // gave and an entered value then wins over it.
            if (paste) dialog.btnPasteClick();
            pasted.clear();
            for (int row = 0; row < dialog.RowCount(); ++row)
                pasted << dialog.RowValue(row);
            if (cancel) return int(QDialog::Rejected);
            // A null value leaves its row alone, while an empty one is set. Surplus values are
            // ignored, and rows beyond the list keep what they have.
            for (int row = 0; row < dialog.RowCount() && row < values.size(); ++row)
                if (!values[row].isNull()) dialog.SetRowValue(row, values[row]);
            // The dialog's own result is returned instead of assuming that OK was accepted.
            dialog.btnOKClick();
            return dialog.result();
        });
    }
    ~BindAnswer() { setBindDialogHandler(previous_); }

    QStringList values;
    bool cancel = false;
    bool paste = false;
    int shown = 0;
    bool pasteEnabled = false;
    QStringList names;
    QStringList pasted;

private:
    zelvar::sqleditor::BindDialogHandler previous_;
};

class InpBindTest : public SessionFixture {
protected:
    void SetUp() override
    {
        SessionFixture::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        frame = std::make_unique<TDBGridFrame>();
    }
    void TearDown() override
    {
        frame.reset();
        SessionFixture::TearDown();
    }
    // Gives true when the statement may run. The query is closed before it gets a new text, as a
    // test may have opened it. The substitution names come from the caller, the parameters from
    // the SQL text, and remembered is carried from one call to the next.
    bool ask(const QString& text, QStringList substitution = {}, uint8_t isBlock = 0)
    {
        frame->qyTableView->Close();
        frame->qyTableView->SQL.SetText(text);
        QStringList names = std::move(substitution);
        return frame->AskBindVariables(isBlock, remembered, names);
    }
    TOCIParam* param(int i) const { return frame->qyTableView->Params()[i]; }

    std::unique_ptr<TDBGridFrame> frame;
    TBeforeBindList remembered;
    // As a member it is installed before SetUp and removed after TearDown, so no dialog waits for
    // a user in these tests.
    BindAnswer answer;
};

} // namespace

TEST_F(InpBindTest, SubstitutionVariablesComeFirstThenParametersAndValuesAreRemembered)
{
    answer.values = {QStringLiteral("CLERK"), QStringLiteral("20")};
    ASSERT_TRUE(
        ask(QStringLiteral("SELECT * FROM EMP WHERE DEPTNO = :D AND JOB = '$J$'"), {QStringLiteral("$J$")}));
    // $J$ is asked first although :D stands before it in the text. Row 0 therefore takes CLERK and
    // row 1 takes 20, which ends up in param(0), the statement's one parameter.
    EXPECT_EQ(answer.names, (QStringList{"$J$", "D"}));
    EXPECT_FALSE(answer.pasteEnabled);
    EXPECT_EQ(param(0)->AsString(), QStringLiteral("20"));
    ASSERT_EQ(remembered.size(), 2);
    EXPECT_EQ(remembered[0].Name, QStringLiteral("$J$"));
    EXPECT_EQ(remembered[0].Value, QStringLiteral("CLERK"));
    EXPECT_EQ(remembered[1].Name, QStringLiteral("D"));

    // The next dialog offers them; pasting fills the rows whose names were entered.
    answer.values.clear();
    answer.paste = true;
    messages.setAnswer(zelvar::platform::IDYES); // OTHER stays empty
    ASSERT_TRUE(ask(QStringLiteral("SELECT :D, :OTHER FROM DUAL")));
    EXPECT_TRUE(answer.pasteEnabled);
    EXPECT_EQ(answer.names, (QStringList{"D", "OTHER"}));
    // D was entered as 20 in the first dialog; OTHER is unknown, so its row stays empty and brings
    // the question answered above.
    EXPECT_EQ(answer.pasted, (QStringList{"20", ""}));
}

TEST_F(InpBindTest, ABoundQueryRunsWithTheValueEntered)
{
    answer.values = {QStringLiteral("42")};
    ASSERT_TRUE(ask(QStringLiteral("SELECT :N + 1 AS V FROM DUAL")));
    frame->qyTableView->Open();
    // The server works out 42 + 1, which shows that the value went in with the query.
    EXPECT_EQ(frame->qyTableView->Fields(0)->AsInteger(), 43);
}

TEST_F(InpBindTest, RepeatedSubstitutionVariableIsAskedPerPlaceAndPasteTakesTheLastValue)
{
    answer.values = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("1")};
    ASSERT_TRUE(ask(QStringLiteral("SELECT '$X$', '$X$', :P FROM DUAL"),
                    {QStringLiteral("$X$"), QStringLiteral("$X$")}));
    EXPECT_EQ(answer.names, (QStringList{"$X$", "$X$", "P"}));
    EXPECT_EQ(param(0)->AsString(), QStringLiteral("1"));
    answer.values.clear();
    answer.paste = true;
    ASSERT_TRUE(ask(QStringLiteral("SELECT '$X$', '$X$', :P FROM DUAL"),
                    {QStringLiteral("$X$"), QStringLiteral("$X$")}));
    // Both places were remembered, A and then B, and the later entry wins for both rows. Replacing
    // in the text takes the first entry instead, as the last test shows.
    EXPECT_EQ(answer.pasted, (QStringList{"B", "B", "1"}));
}

TEST_F(InpBindTest, EmptyValuesAskFirstAndGoAsNull)
{
    messages.setAnswer(zelvar::platform::IDNO);
    // An empty but not null string, so that BindAnswer sets it in the row.
    answer.values = {QString("")};
    EXPECT_FALSE(ask(QStringLiteral("SELECT :E FROM DUAL")));
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].text,
              QStringLiteral("バインド変数の値が設定されていません！\r\n処理を続行しますか？"));
    EXPECT_EQ(messages.shown[0].caption, QStringLiteral("確認"));
    EXPECT_TRUE(remembered.isEmpty());

    messages.setAnswer(zelvar::platform::IDYES);
    // A value left on the parameter must give way to null when the row is empty. The list of
    // answers still holds the empty string from above.
    param(0)->SetAsString(QStringLiteral("stale"));
    ASSERT_TRUE(ask(QStringLiteral("SELECT :E FROM DUAL")));
    EXPECT_TRUE(param(0)->IsNull());
    ASSERT_EQ(remembered.size(), 1);
    EXPECT_TRUE(remembered[0].Value.isEmpty());
}

TEST_F(InpBindTest, CancelStopsAndKeepsTheLastRememberedValues)
{
    answer.values = {QStringLiteral("7")};
    ASSERT_TRUE(ask(QStringLiteral("SELECT :A FROM DUAL")));
    answer.cancel = true;
    EXPECT_FALSE(ask(QStringLiteral("SELECT :B FROM DUAL")));
    // The answers still hold 7, yet the cancelled dialog adds nothing for B, and A stays.
    ASSERT_EQ(remembered.size(), 1);
    EXPECT_EQ(remembered[0].Name, QStringLiteral("A"));
    EXPECT_EQ(remembered[0].Value, QStringLiteral("7"));
}

TEST_F(InpBindTest, BlocksAndStatementsWithoutVariablesAskNothing)
{
    EXPECT_TRUE(ask(QStringLiteral("SELECT 1 FROM DUAL")));
    // Set directly instead of through ask(), because the parameters get values between the new
    // text and the question. With the block flag 1, names such as :NEW are not asked and are set
    // to null.
    frame->qyTableView->SQL.SetText(QStringLiteral("BEGIN :NEW.X := 1; END;"));
    for (int i = 0; i < frame->qyTableView->ParamCount(); ++i)
        param(i)->SetAsString(QStringLiteral("x"));
    QStringList names;
    EXPECT_TRUE(frame->AskBindVariables(1, remembered, names));
    for (int i = 0; i < frame->qyTableView->ParamCount(); ++i)
        EXPECT_TRUE(param(i)->IsNull());
    EXPECT_EQ(answer.shown, 0);
    EXPECT_TRUE(remembered.isEmpty());
}

TEST_F(InpBindTest, BlocksAskTheirSubstitutionVariablesButNoParameters)
{
    frame->qyTableView->SQL.SetText(QStringLiteral("BEGIN :NEW.X := '$V$'; :OLD.Y := :NEW.X; END;"));
    // Without parameters the loops below would check nothing.
    ASSERT_GT(frame->qyTableView->ParamCount(), 0);
    for (int i = 0; i < frame->qyTableView->ParamCount(); ++i)
        param(i)->SetAsString(QStringLiteral("stale"));
    answer.values = {QStringLiteral("1")};
    QStringList names{QStringLiteral("$V$")};
    ASSERT_TRUE(frame->AskBindVariables(1, remembered, names));
    EXPECT_EQ(answer.shown, 1);
    EXPECT_EQ(answer.names, QStringList{QStringLiteral("$V$")});
    for (int i = 0; i < frame->qyTableView->ParamCount(); ++i)
        EXPECT_TRUE(param(i)->IsNull()) << i;
    ASSERT_EQ(remembered.size(), 1);
    EXPECT_EQ(remembered[0].Name, QStringLiteral("$V$"));
    EXPECT_EQ(remembered[0].Value, QStringLiteral("1"));
}

TEST_F(InpBindTest, SubstitutionVariablesAloneAreAsked)
{
    answer.values = {QStringLiteral("DUAL")};
    // The statement has no parameter; the name passed in is enough to bring up the dialog.
    ASSERT_TRUE(ask(QStringLiteral("SELECT * FROM $T$"), {QStringLiteral("$T$")}));
    EXPECT_EQ(answer.names, (QStringList{"$T$"}));
    ASSERT_EQ(remembered.size(), 1);
    EXPECT_EQ(remembered[0].Value, QStringLiteral("DUAL"));
}

TEST(InpBindDialog, FindRememberedValueTakesTheLastExactMatch)
{
    TBeforeBindList values{{"A", "1"}, {"a", "2"}, {"A", "3"}};
    TfrmInpBind dialog;
    dialog.SetBindValues(&values);
    // Case counts: A matches 1 and 3 and takes 3, while a matches 2.
    EXPECT_EQ(dialog.FindRememberedValue(QStringLiteral("A")), QStringLiteral("3"));
    EXPECT_EQ(dialog.FindRememberedValue(QStringLiteral("a")), QStringLiteral("2"));
    EXPECT_TRUE(dialog.FindRememberedValue(QStringLiteral("B")).isEmpty());
}

TEST(InpBindDialog, F9RunsAndEscCancels)
{
    QStringList names{QStringLiteral("X")};
    TfrmInpBind dialog;
    dialog.SetVariableNames(&names);
    dialog.FormShow();
    EXPECT_EQ(dialog.BaindList->columnWidth(0), 200);
    dialog.SetRowValue(0, QStringLiteral("v"));
    EXPECT_TRUE(dialog.FormKeyDown(Qt::Key_F9));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    TfrmInpBind other;
    // A new QDialog already has the result Rejected, so Accepted is set first to make Esc prove
    // itself.
    other.setResult(QDialog::Accepted);
    EXPECT_TRUE(other.FormKeyDown(Qt::Key_Escape));
    EXPECT_EQ(other.result(), QDialog::Rejected);
}

TEST(InpBindDialog, TypedTextGoesIntoTheFirstValueWithoutAClick)
{
    QStringList names{QStringLiteral("EMPNO"), QStringLiteral("ENAME")};
    TfrmInpBind dialog;
    dialog.SetVariableNames(&names);
    dialog.show();
    dialog.activateWindow();
    QApplication::processEvents();
    // The first value's cell editor is open and has the focus.
    QWidget* target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr);
    EXPECT_TRUE(qobject_cast<QLineEdit*>(target) && dialog.BaindList->isAncestorOf(target));
    EXPECT_EQ(dialog.BaindList->currentIndex(), dialog.BaindList->model()->index(0, 1));
    for (QChar c : QStringLiteral("7839")) {
        // The key code is for the digit and the text is what the line edit inserts: 7 gives Key_7
        // and "7".
        QKeyEvent press(QEvent::KeyPress, Qt::Key_0 + c.digitValue(), Qt::NoModifier, QString(c));
        QApplication::sendEvent(target, &press);
    }
    dialog.SetRowValue(1, QStringLiteral("KING"));
    // The cell editor of row 0 is still open, so OK has to take over its text before the values
    // are read.
    dialog.btnOKClick();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.RowValue(0), QStringLiteral("7839"));
    EXPECT_EQ(dialog.RowValue(1), QStringLiteral("KING"));
}

TEST(SubstitutionVariables, FoundInTextOrderAndReplacedByTheFirstRememberedValue)
{
    using namespace zelvar::sqleditor;
    // Names are listed as often as they occur, and quotes around them do not hide them. A lone
    // dollar with quotes and blanks up to the next one is no name, and a comment is skipped.
    struct Case {
        QStringList lines;
        QStringList names;
    } cases[] = {
        {{"SELECT * FROM EMP", "WHERE DEPTNO = :D AND JOB = '$J$'"}, {"$J$"}},
        {{"SELECT $A$, $B$ FROM $A$"}, {"$A$", "$B$", "$A$"}},
        {{"SELECT '$' || 'x$' FROM DUAL -- $C$"}, {}},
        {{"SELECT \"$Q$\" FROM DUAL"}, {"$Q$"}},
    };
    for (const Case& c : cases) {
        QStringList names;
        findSubstitutionVariables(c.lines, names);
        EXPECT_EQ(names, c.names) << c.lines.join(' ').toStdString();
    }
    bool hasNames = false;
    const TBeforeBindList values{{"$X$", "first"}, {"D", "10"}, {"$X$", "second"}, {"$Y$", "$X$"}};
    // The first $X$ entry wins. The parameter :D stays although D has a value, and $Z$ stays for
    // lack of one.
    EXPECT_EQ(replaceSubstitutionVariables("SELECT '$X$', $X$, :D, $Z$ FROM DUAL", values, &hasNames),
              QStringLiteral("SELECT 'first', first, :D, $Z$ FROM DUAL"));
    EXPECT_TRUE(hasNames);
    // Each replacement works on the text the one before left.
    EXPECT_EQ(replaceSubstitutionVariables("$Y$", values), QStringLiteral("$X$"));
    EXPECT_EQ(replaceSubstitutionVariables("$Y$", {{"$Y$", "$X$"}, {"$X$", "x"}}), QStringLiteral("x"));
    // hasNames is still true from the first call, so false has to be written and not just left.
    replaceSubstitutionVariables("SELECT 1", {{"D", "1"}}, &hasNames);
    EXPECT_FALSE(hasNames);
}
