// The design grid on table windows of the demo schema: rows, sorting, aggregate mode,
// the criteria editors, drops, moves and the pop-up.
#include "sqleditor/DesignGridFixture.h"

#include "core/QueryThread.h"
#include "grid/WextableEdit.h"
#include "sqleditor/ExpressionBuilder.h"
#include "sqleditor/SelectGeneration.h"

#include <QAction>
#include <QMenu>
#include <QMouseEvent>
#include <QToolButton>

using namespace zelvar::test;

namespace {

class DesignGridTest : public DesignGridFixture {
protected:
    void SetUp() override
    {
        DesignGridFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        savedFunctions_ = FunctionNameList;
        FunctionNameList = {QStringLiteral("UPPER"), QStringLiteral("IN"), QStringLiteral("NOT"),
                            QStringLiteral("BETWEEN")};
        emp = add(QStringLiteral("EMP"));
        dept = add(QStringLiteral("DEPT"), 200);
        ASSERT_NE(emp, nullptr);
        ASSERT_NE(dept, nullptr);
    }
    void TearDown() override
    {
        FunctionNameList = savedFunctions_;
        DesignGridFixture::TearDown();
    }
    // A left press on a cell, as the user gives it.
    void press(int col, int row, Qt::MouseButton button = Qt::LeftButton)
    {
        const QRect r = grid->visualRect(grid->model()->index(row, col));
        sendMouse(grid->viewport(), QEvent::MouseButtonPress, button, r.center());
        sendMouse(grid->viewport(), QEvent::MouseButtonRelease, button, r.center());
    }
    QStringList sortColumn() const
    {
        QStringList out;
        for (int r = 1; r < grid->RowCount(); ++r)
            out << cell(grid->SortCol(), r);
        return out;
    }
    // Types a criterion into a cell as the editor's change event reports it.
    QString typeCriterion(int row, const QString& text, int col = -1)
    {
        if (col < 0) col = grid->CriteriaCol();
        const QString old = cell(col, row);
        grid->SetCells(col, row, text);
        grid->ChangeValue(col, row, old, text);
        return cell(col, row);
    }

    TQBTable* emp = nullptr;
    TQBTable* dept = nullptr;
    QStringList savedFunctions_;
};

TEST_F(DesignGridTest, StartsEmptyWithItsColumnsAndFillsRowsFromTheTables)
{
    EXPECT_EQ(grid->ColCount(), 10);
    EXPECT_EQ(grid->RowCount(), 2);
    EXPECT_TRUE(grid->GridEmpty);
    QList<int> widths;
    for (int c = 0; c < 10; ++c)
        widths << grid->ColWidths(c);
    EXPECT_EQ(widths, QList<int>({8, 100, 100, 35, 65, 65, 110, 110, 110, 110}));
    EXPECT_EQ(grid->Columns()[6]->Title().Caption(), QStringLiteral("抽出条件"));

    // A double click on a field list item fills the trailing row and adds a new one.
    const QRect item =
        emp->FieldList->visualItemRect(emp->FieldList->item(indexOf(emp, QStringLiteral("ENAME"))));
    sendMouse(emp->FieldList->viewport(), QEvent::MouseButtonDblClick, Qt::LeftButton, item.center());
    ASSERT_EQ(grid->RowCount(), 3);
    EXPECT_EQ(cell(1, 1), QStringLiteral("ENAME"));
    EXPECT_EQ(cell(2, 1), QStringLiteral("EMP"));
    EXPECT_EQ(cell(3, 1), QStringLiteral("1"));
    EXPECT_FALSE(grid->GridEmpty);
    EXPECT_TRUE(grid->IsRowEmpty(2));

    // "*" becomes TABLE.*; a field typed without table finds the first table having it.
    field(dept, QStringLiteral("*"));
    EXPECT_EQ(cell(1, 2), QStringLiteral("DEPT.*"));
    grid->SetCells(1, 3, QStringLiteral("LOC"));
    grid->ChangeValue(1, 3, QString(), QStringLiteral("LOC"));
    EXPECT_EQ(cell(2, 3), QStringLiteral("DEPT"));
    EXPECT_EQ(grid->RowCount(), 5);

    // A field chosen from the pick list of a row without table splits at the dot.
    QStringList list;
    grid->PicklistDropdown(1, 4, list);
    EXPECT_EQ(list.mid(0, 3), QStringList({QStringLiteral("EMP.*"), QStringLiteral("EMP.EMPNO"),
                                           QStringLiteral("EMP.ENAME")}));
    grid->PicklistCloseUp(1, 4, QStringLiteral("EMP.SAL"));
    EXPECT_EQ(cell(1, 4), QStringLiteral("SAL"));
    EXPECT_EQ(cell(2, 4), QStringLiteral("EMP"));
    list.clear();
    grid->PicklistDropdown(1, 4, list);
    EXPECT_EQ(list.first(), QStringLiteral("EMP.*"));
    EXPECT_EQ(list.at(1), QStringLiteral("EMPNO"));
    // Emptying a row's field and table deletes it (the last row is only cleared).
    grid->SetCells(1, 3, QString());
    grid->SetCells(2, 3, QString());
    grid->ChangeValue(1, 3, QStringLiteral("LOC"), QString());
    EXPECT_EQ(cell(1, 3), QStringLiteral("SAL"));
    // Removing the table window removes its rows.
    area->RemoveTable(dept);
    EXPECT_EQ(cell(1, 2), QStringLiteral("SAL"));
}

TEST_F(DesignGridTest, SortNumbersFollowClicksDeletesAndNoSort)
{
    for (const char* f : {"ENAME", "JOB", "SAL"})
        field(emp, QString::fromLatin1(f));
    for (int r = 1; r <= 3; ++r)
        press(grid->SortCol(), r);
    EXPECT_EQ(sortColumn(), QStringList({"1", "2", "3", ""}));
    EXPECT_EQ(cell(grid->DirectionCol(), 2), QStringLiteral("昇順"));
    press(grid->SortCol(), 1);
    EXPECT_EQ(sortColumn(), QStringList({"", "1", "2", ""}));
    EXPECT_EQ(cell(grid->DirectionCol(), 1), QString());
    press(grid->SortCol(), 1);
    EXPECT_EQ(sortColumn(), QStringList({"3", "1", "2", ""}));

    // Deleting the row numbered 1 renumbers the others.
    grid->DeleteRow(2);
    EXPECT_EQ(sortColumn(), QStringList({"2", "1", ""}));
    // "(並べ替えなし)" removes the sort the same way; a direction on an unsorted row stays empty.
    grid->PicklistCloseUp(grid->DirectionCol(), 2, QStringLiteral("(並べ替えなし)"));
    EXPECT_EQ(sortColumn(), QStringList({"1", "", ""}));
    grid->PicklistCloseUp(grid->DirectionCol(), 2, QStringLiteral("降順"));
    EXPECT_EQ(cell(grid->DirectionCol(), 2), QString());
    // The direction is editable only on a sorted row.
    grid->MoveCurrent(grid->DirectionCol(), 2);
    sendKey(grid, Qt::Key_F2);
    EXPECT_FALSE(grid->EditorMode());
    grid->MoveCurrent(grid->DirectionCol(), 1);
    sendKey(grid, Qt::Key_F2);
    EXPECT_TRUE(grid->EditorMode());
    grid->HideEditor();

    // Deleting the only row empties it instead.
    grid->ClearGrid();
    field(emp, QStringLiteral("ENAME"));
    grid->DeleteRow(2);
    ASSERT_EQ(grid->RowCount(), 2);
    grid->DeleteRow(1);
    EXPECT_EQ(grid->RowCount(), 2);
    EXPECT_TRUE(grid->IsRowEmpty(1));
    EXPECT_TRUE(grid->GridEmpty);
}

TEST_F(DesignGridTest, AggregateModeShiftsColumnsAndRestoresLabels)
{
    field(emp, QStringLiteral("DEPTNO"));
    field(emp, QStringLiteral("SAL"));
    press(grid->SortCol(), 2);
    ASSERT_TRUE(grid->ToggleAggregateMode());
    EXPECT_EQ(grid->ColCount(), 11);
    EXPECT_EQ(grid->Columns()[4]->Title().Caption(), QStringLiteral("集計"));
    EXPECT_EQ(grid->ColWidths(4), 65);
    EXPECT_EQ(cell(4, 1), QStringLiteral("グループ化"));
    EXPECT_EQ(cell(5, 2), QStringLiteral("1"));
    EXPECT_EQ(cell(6, 2), QStringLiteral("昇順"));
    EXPECT_TRUE(grid->btnSum->isChecked());
    // Sorting works the same one column further right.
    press(5, 1);
    EXPECT_EQ(cell(5, 1), QStringLiteral("2"));
    press(5, 2);
    EXPECT_EQ(cell(5, 1), QStringLiteral("1"));

    grid->PicklistCloseUp(4, 2, QStringLiteral("合計"));
    grid->PicklistCloseUp(4, 1, QStringLiteral("Where 条件"));
    EXPECT_EQ(cell(3, 1), QStringLiteral("0"));
    ASSERT_TRUE(grid->ToggleAggregateMode());
    EXPECT_EQ(grid->ColCount(), 10);
    EXPECT_EQ(cell(4, 1), QStringLiteral("1"));
    ASSERT_TRUE(grid->ToggleAggregateMode());
    EXPECT_EQ(cell(4, 1), QStringLiteral("Where 条件"));
    EXPECT_EQ(cell(4, 2), QStringLiteral("合計"));

    // "*" is skipped in a drop of aggregate mode: "*" with two fields adds two rows.
    emp->FieldList->item(0)->setSelected(true);
    emp->FieldList->item(indexOf(emp, QStringLiteral("ENAME")))->setSelected(true);
    emp->FieldList->item(indexOf(emp, QStringLiteral("JOB")))->setSelected(true);
    grid->DropFields(emp->FieldList, 1);
    EXPECT_EQ(grid->RowCount(), 6);
    EXPECT_EQ(cell(1, 1), QStringLiteral("ENAME"));
    EXPECT_EQ(cell(1, 2), QStringLiteral("JOB"));
    EXPECT_EQ(cell(4, 2), QStringLiteral("グループ化"));
    EXPECT_EQ(cell(1, 3), QStringLiteral("DEPTNO"));
    EXPECT_TRUE(emp->FieldList->selectedItems().isEmpty());

    // A "*" row keeps the grid out of aggregate mode.
    grid->ClearGrid();
    EXPECT_EQ(grid->ColCount(), 10);
    EXPECT_FALSE(editor->AggregateMode);
    field(emp, QStringLiteral("*"));
    messages.shown.clear();
    EXPECT_FALSE(grid->ToggleAggregateMode());
    EXPECT_EQ(grid->ColCount(), 10);
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.shown[0].text.startsWith(QStringLiteral("アスタリスク (*) を使って")));
}

TEST_F(DesignGridTest, CriteriaAreCheckedAndRewrittenByTheFieldsType)
{
    const int sal = field(emp, QStringLiteral("SAL"));
    const int ename = field(emp, QStringLiteral("ENAME"));
    const int hired = field(emp, QStringLiteral("HIREDATE"));
    messages.shown.clear();
    EXPECT_EQ(typeCriterion(sal, QStringLiteral("> 100")), QStringLiteral("> 100"));
    EXPECT_EQ(typeCriterion(sal, QStringLiteral("> ABC")), QStringLiteral("> 100"));
    EXPECT_TRUE(grid->CriteriaError);
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(
        messages.shown[0].text,
        QStringLiteral("指定した式の構文が正しくありません！\r\n例えば、数値項目に文字を指定しています。"));
    EXPECT_EQ(typeCriterion(sal, QStringLiteral("between 1 and 9")), QStringLiteral("BETWEEN 1 AND 9"));
    EXPECT_FALSE(grid->CriteriaError);
    EXPECT_EQ(typeCriterion(sal, QStringLiteral("IN (1,2)")), QStringLiteral("IN (1,2)"));
    EXPECT_EQ(typeCriterion(sal, QStringLiteral(">=1250.5")), QStringLiteral(">= 1250.5"));
    EXPECT_EQ(typeCriterion(sal, QStringLiteral("7"), grid->FirstOrCol() + 1), QStringLiteral("7"));

    const struct {
        const char* typed;
        const char* written;
    } character[] = {{"A%", "LIKE 'A%'"},      {"like S_ITH", "LIKE 'S_ITH'"},
                     {"SMITH", "'SMITH'"},     {"'SMITH'", "'SMITH'"},
                     {"<> KING", "<> 'KING'"}, {"not in ('A','B')", "NOT IN ('A','B')"},
                     {"upper(x)", "UPPER(x)"}, {"in ('A_1','B%')", "IN ('A_1','B%')"}};
    for (const auto& c : character)
        EXPECT_EQ(typeCriterion(ename, QString::fromUtf8(c.typed)), QString::fromUtf8(c.written)) << c.typed;

    EXPECT_EQ(typeCriterion(hired, QStringLiteral("> 1981/06/01")), QStringLiteral("> '1981/06/01'"));
    EXPECT_EQ(typeCriterion(hired, QStringLiteral("> yesterday")), QStringLiteral("> '1981/06/01'"));
    EXPECT_TRUE(grid->CriteriaError);

    // The refused cell keeps the selection once.
    grid->MoveCurrent(grid->CriteriaCol(), hired);
    press(1, sal);
    EXPECT_EQ(grid->Row(), hired);
    press(1, sal);
    EXPECT_EQ(grid->Row(), sal);
}

TEST_F(DesignGridTest, ListValuesTableCheckRowMovesAndThePopup)
{
    field(emp, QStringLiteral("ENAME"));
    field(emp, QStringLiteral("JOB"));
    // A table name that names no table window: the warning, and its list drops down.
    grid->SetCells(2, 2, QStringLiteral("NOSUCH"));
    messages.shown.clear();
    press(1, 1);
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.shown[0].text.contains(QStringLiteral("指定した項目は、リストにありません！")));
    EXPECT_EQ(grid->Row(), 2);
    EXPECT_EQ(grid->Col(), 2);
    grid->HideEditor();
    grid->SetCells(2, 2, QStringLiteral("EMP"));

    // A typed table outside the list: the same warning when the cell is left by Enter.
    grid->MoveCurrent(2, 1);
    sendKey(grid, Qt::Key_F2);
    ASSERT_TRUE(grid->EditorMode());
    grid->ActiveEditor()->setText(QStringLiteral("NOPE"));
    messages.shown.clear();
    sendKey(grid->ActiveEditor(), Qt::Key_Return);
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(
        messages.shown[0].text.startsWith(QStringLiteral("\r\n指定した項目は、リストにありません！")));
    grid->ActiveEditor()->setText(QStringLiteral("EMP"));
    grid->HideEditor();
    EXPECT_EQ(cell(2, 1), QStringLiteral("EMP"));

    // Moving the first row to the last place (a drag on its indicator) keeps the empty row last.
    const QRect from = grid->visualRect(grid->model()->index(1, 0));
    const QRect to = grid->visualRect(grid->model()->index(3, 0));
    sendMouse(grid->viewport(), QEvent::MouseButtonPress, Qt::LeftButton, from.center());
    sendMouse(grid->viewport(), QEvent::MouseButtonRelease, Qt::LeftButton, to.center());
    EXPECT_EQ(cell(1, 1), QStringLiteral("JOB"));
    EXPECT_EQ(cell(1, 2), QStringLiteral("ENAME"));
    EXPECT_TRUE(grid->IsRowEmpty(3));
    EXPECT_EQ(grid->RowCount(), 4);

    // F6 goes back to the table window that was active last.
    area->LastActiveTable = dept->FullTableName;
    editor->window()->activateWindow();
    QApplication::setActiveWindow(editor->window());
    grid->setFocus();
    sendKey(grid, Qt::Key_F6);
    EXPECT_EQ(QApplication::focusWidget(), dept->FieldList);

    // The pop-up: the builder on the field and criteria columns, no deletion on the last row.
    grid->GridRow = 1;
    grid->GridCol = 1;
    grid->PopupMenuPopup();
    EXPECT_TRUE(grid->Builder5->isVisible());
    EXPECT_TRUE(grid->Remove5->isVisible());
    EXPECT_TRUE(grid->ClearGrid5->isVisible());
    grid->GridCol = 2;
    grid->GridRow = 3;
    grid->PopupMenuPopup();
    EXPECT_FALSE(grid->Builder5->isVisible());
    EXPECT_FALSE(grid->Remove5->isVisible());

    // The builder's text replaces the cell; in the field column the row becomes an output row.
    zelvar::sqleditor::setDesignerDialogHandler([](QDialog* d) {
        auto* b = static_cast<TfrmBuilder*>(d);
        b->show();
        EXPECT_EQ(b->Expression(), QString());
        b->InsertAtCaret(QStringLiteral("SAL * 12"));
        return int(QDialog::Accepted);
    });
    grid->GridRow = 3;
    grid->GridCol = 1;
    grid->Builder5Click();
    EXPECT_EQ(cell(1, 3), QStringLiteral("SAL * 12 "));
    EXPECT_EQ(cell(3, 3), QStringLiteral("1"));
    EXPECT_EQ(grid->RowCount(), 5);
}

} // namespace
