// The column copy dialog on the demo schema: the statements of each kind with their
// bind names and conditions, the primary-key proposal, the kind kept for the next
// opening, the copy command and the opener registered for other windows.
#include "core/SessionFixture.h"

#include "browser/ColumnCopy.h"
#include "core/ObjectTypes.h"
#include "core/RecordLists.h"
#include "shell/WindowOpeners.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>

using namespace zelvar::test;

namespace {

// The text with its layout taken out: blanks and line breaks as one blank, none around commas.
QString flat(const QString& text)
{
    // Brackets lose their inner blanks as well, but a blank before "(" stays. For example "T (", a
    // line break, "EMPNO , ENAME )" becomes "T ( EMPNO , ENAME )", then "T ( EMPNO,ENAME )" and at
    // last "T (EMPNO,ENAME)". Expected texts must be written in this form.
    QString s = text.simplified();
    s.replace(QRegularExpression(QStringLiteral("\\s*,\\s*")), QStringLiteral(","));
    s.replace(QRegularExpression(QStringLiteral("\\(\\s*")), QStringLiteral("("));
    s.replace(QRegularExpression(QStringLiteral("\\s*\\)")), QStringLiteral(")"));
    return s;
}

// Runs the dialog on a live session. The chosen columns travel through the global ColumnRecList,
// so a test calls choose() before dialog(), and TearDown() empties the list for the next test.
class ColumnCopyTest : public SessionFixture {
protected:
    void SetUp() override
    {
        SessionFixture::SetUp();
        savedConfig_ = ConfigFileName;
        // Built after the base SetUp() has run, because the path depends on the BaseFolder in
        // force for this test.
        ConfigFileName = BaseFolder + QStringLiteral("TELO.CFG");
    }
    void TearDown() override
    {
        ConfigFileName = savedConfig_;
        ClearColumnRecList();
        SessionFixture::TearDown();
    }
    void choose(const QList<TColumnRec>& columns)
    {
        ClearColumnRecList();
        ColumnRecList = columns;
    }
    // Owner and table are set before the window is shown, and pending events run before it is
    // returned, so the caller finds the condition box already filled.
    std::unique_ptr<TfrmColumnCopy> dialog(const QString& table)
    {
        auto d = std::make_unique<TfrmColumnCopy>();
        d->SetOwnerName(owner());
        d->SetObjectName(table);
        d->show();
        QApplication::processEvents();
        return d;
    }
    QString savedConfig_;
};

TEST_F(ColumnCopyTest, EachKindBuildsItsStatementWithBindNamesAndConditions)
{
    choose({{QStringLiteral("EMPNO"), QString(), QStringLiteral("NUMBER")},
            {QStringLiteral("ENAME"), QString(), QStringLiteral("VARCHAR2")}});
    auto d = dialog(QStringLiteral("EMP"));
    const QString q = QualifyObjectName(owner(), QStringLiteral("EMP"));
    struct Case {
        int kind;
        QString condition;
        QString expected;
    };
    // Kinds 0 to 4 are the plain column list, SELECT, INSERT, UPDATE and DELETE. The condition is
    // a comma-separated column list that becomes ORDER BY for kind 1 and WHERE for 3 and 4. A bind
    // name is "w", a type letter, "_" and the lower-case column: EMPNO of type NUMBER gives
    // :wn_empno. "Dept No" gains quotes because of its blank, while "HIREDATE" loses quotes it
    // does not need. HIREDATE is not among the chosen columns, so its letter d has to come from
    // the table.
    const Case cases[] = {
        {0, QString(), QStringLiteral("EMPNO,ENAME")},
        {1, QString(), QStringLiteral("SELECT EMPNO,ENAME FROM ") + q},
        {1, QStringLiteral("ENAME, Dept No"),
         QStringLiteral("SELECT EMPNO,ENAME FROM ") + q + QStringLiteral(" ORDER BY ENAME,\"Dept No\"")},
        {2, QString(),
         QStringLiteral("INSERT INTO ") + q + QStringLiteral(" (EMPNO,ENAME) VALUES (:wn_empno,:wv_ename)")},
        {3, QString(),
         QStringLiteral("UPDATE ") + q + QStringLiteral(" SET EMPNO = :wn_empno,ENAME = :wv_ename")},
        // A condition column the table lacks gets a bind name without a type letter.
        {3, QStringLiteral("EMPNO,NOCOL"),
         QStringLiteral("UPDATE ") + q +
             QStringLiteral(" SET EMPNO = :wn_empno,ENAME = :wv_ename WHERE "
                            "EMPNO = :wn_empno AND NOCOL = :w_nocol")},
        {4, QString(), QStringLiteral("DELETE ") + q},
        {4, QStringLiteral("\"HIREDATE\""),
         QStringLiteral("DELETE ") + q + QStringLiteral(" WHERE HIREDATE = :wd_hiredate")},
    };
    // One dialog serves all cases, so each round sets both kind and condition; an empty condition
    // leaves out the ORDER BY or WHERE clause.
    for (const Case& c : cases) {
        d->SetQueryTypeIndex(c.kind);
        d->cmbbxCondition->setEditText(c.condition);
        EXPECT_EQ(flat(d->BuildStatement()), c.expected) << c.kind << " " << c.condition.toStdString();
    }
}

TEST_F(ColumnCopyTest, QuotedColumnKeepsItsQuotesAndItsBindNameIsBuiltUnquoted)
{
    // Three reasons for quotes: a blank, non-ASCII letters and a reserved word. The bind name is
    // built from the bare name and quoted again only where it still needs it: :"wv_sp col" does,
    // but wn_select is no longer a reserved word and goes without.
    choose({{QStringLiteral("\"Sp Col\""), QString(), QStringLiteral("VARCHAR2")},
            {QStringLiteral("\"日付\""), QString(), QStringLiteral("DATE")},
            {QStringLiteral("\"SELECT\""), QString(), QStringLiteral("NUMBER")}});
    auto d = dialog(QStringLiteral("EMP"));
    d->SetQueryTypeIndex(TfrmColumnCopy::qtUpdate);
    d->cmbbxCondition->setEditText(QString());
    EXPECT_EQ(flat(d->BuildStatement()),
              QStringLiteral("UPDATE ") + QualifyObjectName(owner(), QStringLiteral("EMP")) +
                  QStringLiteral(
                      " SET \"Sp Col\" = :\"wv_sp col\",\"日付\" = :\"wd_日付\",\"SELECT\" = :wn_select"));
}

TEST_F(ColumnCopyTest, ConditionProposesThePrimaryKeyAndLabelFollowsTheKind)
{
    choose({{QStringLiteral("QUANTITY"), QString(), QStringLiteral("NUMBER")}});
    auto d = dialog(QStringLiteral("ORDER_ITEMS"));
    // An empty entry and the key. QUANTITY is the only chosen column, so the proposal follows the
    // table's primary key and not the selection; its columns are joined by commas, the form the
    // condition takes.
    ASSERT_EQ(d->cmbbxCondition->count(), 2);
    EXPECT_EQ(d->cmbbxCondition->itemText(0), QString());
    EXPECT_EQ(d->cmbbxCondition->itemText(1), QStringLiteral("ORDER_ID,LINE_NO"));

    // A null label marks the kinds that hide the condition, where the text is not compared.
    const struct {
        int kind;
        bool shown;
        const char* label;
    } layouts[] = {{0, false, nullptr},
                   {1, true, "並べ替え条件（カンマ区切り）："},
                   {2, false, nullptr},
                   {3, true, "絞り込み条件（カンマ区切り）："},
                   {4, true, "絞り込み条件（カンマ区切り）："}};
    for (const auto& l : layouts) {
        d->SetQueryTypeIndex(l.kind);
        EXPECT_EQ(d->cmbbxCondition->isVisible(), l.shown) << l.kind;
        EXPECT_EQ(d->lblCondition->isVisible(), l.shown) << l.kind;
        if (l.label) EXPECT_EQ(d->lblCondition->text(), QString::fromUtf8(l.label));
    }

    // A view without a key and a table that cannot be read leave nothing to propose.
    auto view = dialog(QStringLiteral("V_ORDER_TOTALS"));
    EXPECT_EQ(view->cmbbxCondition->currentText(), QString());
    auto missing = dialog(QStringLiteral("NO_SUCH_TABLE"));
    // Not even the empty entry is there when the table cannot be read.
    EXPECT_EQ(missing->cmbbxCondition->count(), 0);
}

TEST_F(ColumnCopyTest, CopyPutsTheStatementOnTheClipboardAndTheKindIsKeptForTheNextOpening)
{
    // The inner block destroys the first dialog, so the kind found at the second opening must have
    // been kept outside the window.
    choose({{QStringLiteral("EMPNO"), QString(), QStringLiteral("NUMBER")}});
    {
        auto d = dialog(QStringLiteral("EMP"));
        EXPECT_EQ(d->QueryTypeIndex(), 0) << "the first opening shows the column list kind";
        d->SetQueryTypeIndex(TfrmColumnCopy::qtDelete);
        d->cmbbxCondition->setEditText(QStringLiteral("EMPNO"));
        d->btnOK->click();
        EXPECT_FALSE(d->isVisible());
        EXPECT_EQ(flat(QApplication::clipboard()->text()),
                  QStringLiteral("DELETE ") + QualifyObjectName(owner(), QStringLiteral("EMP")) +
                      QStringLiteral(" WHERE EMPNO = :wn_empno"));
        ASSERT_EQ(messages.shown.size(), 1);
        EXPECT_EQ(messages.shown.first().text, QStringLiteral("クリップボードにコピーしました。"));
    }
    auto again = dialog(QStringLiteral("EMP"));
    EXPECT_EQ(again->QueryTypeIndex(), TfrmColumnCopy::qtDelete);
}

TEST_F(ColumnCopyTest, OtherWindowsOpenItThroughTheRegisteredClass)
{
    zelvar::browser::registerColumnCopyDialog();
    QString shownFor;
    bool global = false;
    // The runner stands in for the modal loop, which would block the test. It sees the dialog
    // while frmColumnCopy points to it, and its result 2 must come back from showModal();
    // afterwards the pointer is null again.
    auto old = zelvar::browser::setColumnCopyRunner([&](TfrmColumnCopy* d) {
        global = frmColumnCopy == d;
        d->show();
        QApplication::processEvents();
        shownFor = d->cmbbxCondition->itemText(1);
        return 2;
    });
    const zelvar::shell::WindowClass* cls = zelvar::shell::findWindowClass(QStringLiteral("TfrmColumnCopy"));
    ASSERT_TRUE(cls && cls->showModal);
    zelvar::shell::WindowArgs args;
    args.objectOwner = owner();
    args.objectName = QStringLiteral("EMP");
    EXPECT_EQ(cls->showModal(args), 2);
    EXPECT_TRUE(global);
    EXPECT_EQ(frmColumnCopy, nullptr);
    EXPECT_EQ(shownFor, QStringLiteral("EMPNO")) << "the dialog was given the owner and the table";
    // The lambda refers to locals of this test, so it must be replaced before they go out of
    // scope.
    zelvar::browser::setColumnCopyRunner(old);
    zelvar::shell::unregisterWindowClass(QStringLiteral("TfrmColumnCopy"));
}

} // namespace
