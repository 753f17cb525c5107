/*
 * Turns the design grid's cells into a consistent picture of the query: rows for fields and
 * expressions, sort numbers, the aggregate column and criteria rewritten by data type. Row 0 holds
 * the headings and data starts at row 1. The base grid reports edits and pick-list choices through
 * callbacks set in the constructor, and these lead to ChangeValue and PicklistCloseUp, which
 * repair the row, add the trailing row and mark the design as modified. Column positions depend on
 * the editor's AggregateMode flag, so the flag and the inserted or removed column 4 must change
 * together.
 */
#include "sqleditor/DesignGrid.h"

#include "core/CompletionLists.h"
#include "core/DictionaryReaders.h"
#include "core/FileUtils.h"
#include "core/LiteralHelpers.h"
#include "core/QueryThread.h"
#include "core/SettingsEditor.h"
#include "core/SettingsValues.h"
#include "core/SqlCondition.h"
#include "grid/WextableEdit.h"
#include "platform/MessageBox.h"
#include "sqleditor/JoinLine.h"
#include "sqleditor/QueryDesigner.h"
#include "sqleditor/SQLEditor.h"
#include "sqleditor/SelectGeneration.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

using namespace zelvar::platform;

namespace {

const QString kAscending = QStringLiteral("昇順");
const QString kDescending = QStringLiteral("降順");
const QString kNoSort = QStringLiteral("(並べ替えなし)");

QString kw(const QString& word)
{
    return ApplyBuilderCase(word, OptBuilderKeywordCase);
}

// Looks at the outer characters only; it does not check that the brackets between them balance.
// Square brackets count as well.
bool inParentheses(const QString& t)
{
    return (t.startsWith(u'(') && t.endsWith(u')')) || (t.startsWith(u'[') && t.endsWith(u']'));
}

bool isFunctionName(const QString& t)
{
    return FunctionNameList.contains(t, Qt::CaseInsensitive);
}

// An operator or a function name as the editors write it; false for an operand.
bool writeOperator(const QString& t, QString& out)
{
    // Logical operators are compared in upper case, so "and" is recognised, and are then written
    // in the keyword case of the builder option. Comparison operators are passed on and written
    // exactly as typed.
    if (IsLogicalOperator(t.toUpper())) {
        out += kw(t) + u' ';
        return true;
    }
    if (IsComparisonOperator(t)) {
        out += t + u' ';
        return true;
    }
    if (isFunctionName(t)) {
        const QString upper = t.toUpper();
        // No space follows an ordinary function name, so a token in parentheses joins it directly.
        // IN and BETWEEN get one: the tokens IN and (1,2) become "IN (1,2)".
        out += kw(t);
        if (upper == QLatin1String("IN") || upper == QLatin1String("BETWEEN")) out += u' ';
        return true;
    }
    return false;
}

// Splits a fragment for the three criteria editors. Tokens are trimmed and blank ones dropped, so
// the callers never have to handle an empty token; the joined text is not used.
QStringList conditionTokens(const QString& text)
{
    QStringList tokens;
    QString joined;
    SplitSqlCondition(text, FunctionNameList, 1, tokens, joined);
    for (QString& t : tokens)
        t = t.trimmed();
    tokens.removeAll(QString());
    return tokens;
}

// Decimals, signs and exponents pass, as in "-10.5" or "1.5e3". A comma is refused explicitly, so
// "1,5" is not a single number.
bool isNumberLiteral(const QString& t)
{
    bool ok = false;
    t.toDouble(&ok);
    return ok && !t.contains(u',');
}

// Takes at most one quote from each end, independently of the other: '2024/01/31' gives
// 2024/01/31, and text without quotes comes back unchanged.
QString unquoted(QString t)
{
    if (t.startsWith(u'\'')) t.remove(0, 1);
    if (t.endsWith(u'\'')) t.chop(1);
    return t;
}

void warnSyntax(QWidget* owner)
{
    messageBox(
        QStringLiteral("指定した式の構文が正しくありません！\r\n例えば、数値項目に文字を指定しています。"),
        QStringLiteral("警告"), MB_OK | MB_ICONWARNING, owner);
}

} // namespace

// Nothing is refused here: what is not an operator or a list becomes a quoted literal. A typed
// LIKE is dropped because the value decides: a value with a wildcard gets LIKE written again
// before it, and one without a wildcard stands without LIKE.
QString CharacterCriteria(const QString& text)
{
    QString out;
    for (const QString& t : conditionTokens(text)) {
        if (t.compare(QLatin1String("LIKE"), Qt::CaseInsensitive) == 0) continue;
        if (writeOperator(t, out)) continue;
        // A list in parentheses stays whole even when its values hold "%" or "_".
        if (inParentheses(t))
            out += t + u' ';
        else if (HasLikeWildcard(t))
            out += kw(QStringLiteral("LIKE")) + u' ' + EnsureQuoted(t) + u' ';
        else
            out += QuoteLiteral(t) + u' ';
    }
    return out.trimmed();
}

// Operators are taken out first, since they would fail the numeric test. A list in parentheses
// passes without a look at its values. "> 10.5" is kept, "> ABC" gives false; the result is
// assigned only on success, so a refused fragment leaves the caller's text alone.
bool NumberCriteria(const QString& text, QString& result)
{
    QString out;
    for (const QString& t : conditionTokens(text)) {
        if (writeOperator(t, out)) continue;
        // Decimals are values of a NUMBER column too: any numeric literal passes.
        if (!inParentheses(t) && !isNumberLiteral(t)) return false;
        out += t + u' ';
    }
    result = out.trimmed();
    return true;
}

// Same scheme as NumberCriteria, including the result left untouched on false. Quotes are taken
// off for the validity check only; DateLiteralOf receives the token as it was typed.
bool DateCriteria(const QString& text, QString& result)
{
    QString out;
    for (const QString& t : conditionTokens(text)) {
        if (writeOperator(t, out)) continue;
        if (inParentheses(t)) {
            out += t + u' ';
            continue;
        }
        if (!IsValidDate(unquoted(t))) return false;
        out += DateLiteralOf(t) + u' ';
    }
    result = out.trimmed();
    return true;
}

// --- TColumnsGrid ---------------------------------------------------------------------

TColumnsGrid::TColumnsGrid(TfrmSQLEditor* editor, QWidget* parent) : TWextable(parent), FEditor(editor)
{
    setObjectName(QStringLiteral("ColumnsGrid"));
    SetOptions({goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRangeSelect, goColSizing,
                goRowMoving, goEditing, goTabs});
    QFont f(QStringLiteral("Noto Sans CJK JP"));
    f.setPointSize(9);
    setFont(f);
    setFrameShape(QFrame::NoFrame);
    SetStripeColor(zelvar::core::toQColor(OptBuilderStripColor));
    SetGridStyle(OptBuilderGridStyle ? gsStriped : gsNormal);
    // Rows of 17 pixels, or as tall as the Japanese glyphs of the grid's font need.
    SetDefaultRowHeight(std::max(17, fontMetrics().height() + 4));
    setAcceptDrops(true);
    // In a Qt scroll area the viewport is the widget under the mouse, so it has to accept drops as
    // well as the grid itself.
    viewport()->setAcceptDrops(true);
    ResetColumns();
    buildMenu();
    OnChangeValue = [this](QObject*, int col, int row, const QString& o, const QString& n) {
        ChangeValue(col, row, o, n);
    };
    OnPicklistDropdown = [this](QObject*, int col, int row, QStringList& list) {
        PicklistDropdown(col, row, list);
    };
    OnPicklistCloseUp = [this](QObject*, int col, int row, int, QVariant& value) {
        // A list closed without taking its value (Esc, leaving the cell) changes nothing.
        if (ActiveEditor() && ActiveEditor()->text() != value.toString()) return;
        PicklistCloseUp(col, row, value.toString());
    };
    OnInvalidListValue = [this](QObject*, int col, int row, bool& show) { InvalidListValue(col, row, show); };
    OnColumnWidthChange = [this](TColumn*) {
        if (FEditor) FEditor->DesignSaved = false;
    };
}

TQBArea* TColumnsGrid::Area() const
{
    return FEditor ? FEditor->QBArea : nullptr;
}

bool TColumnsGrid::AggregateMode() const
{
    return FEditor && FEditor->AggregateMode;
}

// Leaves the heading row and one blank data row. The layout is the one outside aggregate mode, but
// the AggregateMode flag is not touched here, so a caller leaving that mode must clear the flag as
// ClearGrid does; otherwise SortCol and the other roles point one column too far right.
void TColumnsGrid::ResetColumns()
{
    HideEditor();
    SetRowCount(2);
    SetColCount(10);
    // The loop below needs ten column objects to index, so any shortfall is made up first.
    while (Columns().Count() < 10)
        Columns().Add();
    const QStringList titles = {QString(),
                                QStringLiteral("フィールド / 式"),
                                QStringLiteral("テーブル"),
                                QStringLiteral("出力"),
                                QStringLiteral("並び順序"),
                                QStringLiteral("昇順/降順"),
                                QStringLiteral("抽出条件"),
                                QStringLiteral("または"),
                                QStringLiteral("または"),
                                QStringLiteral("または")};
    // Widths as the clearing writes them: "8;100;100;35;65;65;110;110;110;110]".
    const QStringList widths = QStringLiteral("8;100;100;35;65;65;110;110;110;110]").chopped(1).split(u';');
    Columns().BeginUpdate();
    for (int i = 0; i < 10; ++i) {
        TColumn* c = Columns()[i];
        // Every column goes back to plain defaults before the special ones are set, so that
        // settings of an earlier layout, such as the aggregate pick list on column 4, do not
        // remain.
        c->SetPickList(nullptr);
        c->SetButtonStyle(cbsNone);
        c->SetReadOnly(false);
        c->SetAlignment(taLeftJustify);
        c->SetDropDownRows(7);
        c->Title().SetCaption(titles[i]);
        // The "]" was chopped off before the split; with it the last entry would be "110]", which
        // toInt turns into 0.
        c->SetWidth(widths[i].toInt());
    }
    Columns()[FieldCol]->SetButtonStyle(cbsPickList);
    Columns()[TableCol]->SetButtonStyle(cbsPickList);
    Columns()[OutputCol]->SetButtonStyle(cbsCheckBox);
    // Columns 4 and 5 are sort order and direction in this layout. The order cell is read-only
    // because its numbers come from ToggleSort and renumberAfter, which keep them in sequence.
    Columns()[4]->SetAlignment(taCenter);
    Columns()[4]->SetReadOnly(true);
    Columns()[5]->SetButtonStyle(cbsPickList);
    Columns()[5]->PickList() = {kAscending, kDescending, kNoSort};
    Columns().EndUpdate();
    for (int c = 0; c < ColCount(); ++c)
        SetCells(c, 1, QString());
    for (int c = 0; c < 10; ++c)
        SetColWidths(c, widths[c].toInt());
}

// The output cell is ignored because it can hold "1" or "0" in a row with nothing else in it.
// Column 0 is left out too.
bool TColumnsGrid::IsRowEmpty(int row) const
{
    for (int c = 1; c < ColCount(); ++c)
        if (c != OutputCol && !Cells(c, row).isEmpty()) return false;
    return true;
}

// Keeps the field and table cells. In aggregate mode the clearing starts at column 5, so the
// aggregate cell in column 4 needs its own default.
void TColumnsGrid::initRow(int row)
{
    SetCells(OutputCol, row, QStringLiteral("1"));
    for (int c = SortCol(); c < ColCount(); ++c)
        SetCells(c, row, QString());
    if (AggregateMode()) SetCells(AggregateCol(), row, AggregateLabels().first());
}

// Meant for a blank row: an existing sort number would be erased without closing the gap in the
// others. A "*" is stored with its table, as in "HR.EMP.*", which is why ToggleAggregateMode tests
// for a trailing asterisk. The caller adds the trailing row afterwards.
void TColumnsGrid::SetRowField(int row, const QString& tableName, const QString& field)
{
    GridEmpty = false;
    SetCells(FieldCol, row, field == QLatin1String("*") ? tableName + QStringLiteral(".*") : field);
    SetCells(TableCol, row, tableName);
    // The row starts over from its sort-order cell; in aggregate mode the label
    // "グループ化" follows.
    SetCells(OutputCol, row, QStringLiteral("1"));
    for (int c = SortCol(); c < ColCount(); ++c)
        SetCells(c, row, QString());
    if (AggregateMode()) SetCells(AggregateCol(), row, AggregateLabels().first());
    if (Area()) Area()->DesignModified();
}

void TColumnsGrid::EnsureTrailingRow()
{
    // The test for row 1 or later keeps the heading row from being taken for a filled data row.
    const int last = RowCount() - 1;
    if (last >= 1 && !IsRowEmpty(last)) SetRowCount(RowCount() + 1);
}

// Closes the gap left by a removed sort number: with 1, 2, 3 and 2 removed, 3 becomes 2 while 1
// stays. Blank cells are skipped so that unsorted rows stay unsorted.
void TColumnsGrid::renumberAfter(int removed)
{
    const int col = SortCol();
    for (int r = 1; r < RowCount(); ++r) {
        const QString text = Cells(col, r);
        if (!text.isEmpty() && text.toInt() > removed) SetCells(col, r, QString::number(text.toInt() - 1));
    }
}

// A blank cell converts to 0, so the first sorted row gets 1; with 1 and 2 in use the next is 3.
int TColumnsGrid::NextSortNumber() const
{
    int greatest = 0;
    for (int r = 1; r < RowCount(); ++r)
        greatest = std::max(greatest, Cells(SortCol(), r).toInt());
    return greatest + 1;
}

void TColumnsGrid::RemoveSort(int row)
{
    // Read before the cell is cleared, because renumberAfter needs the number that was removed.
    const QString number = Cells(SortCol(), row);
    SetCells(SortCol(), row, QString());
    SetCells(DirectionCol(), row, QString());
    if (!number.isEmpty()) renumberAfter(number.toInt());
}

void TColumnsGrid::ToggleSort(int row)
{
    // A row without a field has nothing to sort by, so it never takes a number.
    if (Cells(FieldCol, row).isEmpty()) return;
    if (!Cells(SortCol(), row).isEmpty()) {
        RemoveSort(row);
    } else {
        SetCells(SortCol(), row, QString::number(NextSortNumber()));
        SetCells(DirectionCol(), row, kAscending);
    }
    if (Area()) Area()->DesignModified();
}

void TColumnsGrid::DeleteRow(int row)
{
    if (row < 1 || row >= RowCount()) return;
    HideEditor();
    // The sort number is fetched first: after the deletion this row index belongs to the row that
    // followed.
    const QString number = Cells(SortCol(), row);
    // With only the heading and one data row left, the row is blanked instead of deleted, so the
    // grid keeps a place for new fields.
    if (RowCount() < 3) {
        for (int c = 1; c < ColCount(); ++c)
            SetCells(c, row, QString());
        GridEmpty = true;
    } else {
        DeleteRows(row, 1);
    }
    if (!number.isEmpty()) renumberAfter(number.toInt());
}

void TColumnsGrid::DeleteTableRows(const QString& tableName)
{
    // Runs from the bottom up so that a deletion does not shift the rows still to be visited.
    // DeleteRow closes the sort numbers after each one.
    for (int r = RowCount() - 1; r >= 1; --r)
        if (Cells(TableCol, r) == tableName) DeleteRow(r);
    viewport()->update();
}

void TColumnsGrid::ClearGrid()
{
    if (FEditor) {
        FEditor->TablePickList.clear();
        // The flag is cleared before ResetColumns, so that the column roles agree with the
        // ten-column layout it builds.
        FEditor->AggregateMode = false;
    }
    SavedAggregates.clear();
    ResetColumns();
    GridEmpty = true;
    CriteriaError = false;
    // setChecked does not emit clicked, the signal btnSum is connected to, so updating the button
    // does not start ToggleAggregateMode.
    if (btnSum) btnSum->setChecked(false);
    if (Sum5) Sum5->setChecked(false);
}

// All rows are checked for an asterisk before anything changes, so a refusal leaves columns and
// flag as they were. Entering inserts column 4 and moves the sort and criteria columns one to the
// right; leaving stores the labels and removes the column again.
bool TColumnsGrid::ToggleAggregateMode()
{
    for (int r = 1; r < RowCount(); ++r)
        if (Cells(FieldCol, r).endsWith(u'*')) {
            messageBox(
                QStringLiteral("アスタリスク (*) を使ってグリッド・ペインに追加したフィールドでは、\r\n"
                               "集計を行うことができません！\r\n"
                               "アスタリスクを削除してから集計してください。"),
                QStringLiteral("情報"), MB_OK | MB_ICONINFORMATION, this);
            // The click has already flipped the checkable button, so it is set back to the mode
            // still in force.
            if (btnSum) btnSum->setChecked(AggregateMode());
            return false;
        }
    HideEditor();
    if (Area()) Area()->DeselectLinks();
    if (!AggregateMode()) {
        FEditor->AggregateMode = true;
        InsertCols(4, 1);
        Columns()[4]->Title().SetCaption(QStringLiteral("集計"));
        Columns()[4]->SetWidth(65);
        Columns()[4]->SetButtonStyle(cbsPickList);
        Columns()[4]->SetDropDownRows(9);
        Columns()[4]->PickList() = AggregateLabels();
        SetColWidths(4, 65);
        for (int r = 1; r < RowCount(); ++r) {
            if (Cells(TableCol, r).isEmpty() || Cells(FieldCol, r).isEmpty()) continue;
            // Labels are remembered by row number. For a row beyond the saved list, value()
            // returns an empty string, and the first label is then filled in.
            const QString saved = SavedAggregates.value(r);
            if (!saved.isEmpty()) SetCells(4, r, saved);
            if (Cells(4, r).isEmpty()) SetCells(4, r, AggregateLabels().first());
        }
    } else {
        SavedAggregates.clear();
        // Entry 0 is a blank for the heading row, so that list index and row number agree when the
        // labels are read back. This must happen before DeleteCols discards the cells.
        for (int r = 0; r < RowCount(); ++r)
            SavedAggregates << (r == 0 ? QString() : Cells(4, r));
        DeleteCols(4, 1);
        FEditor->AggregateMode = false;
    }
    if (btnSum) btnSum->setChecked(AggregateMode());
    Sum5->setChecked(AggregateMode());
    viewport()->update();
    if (Area()) Area()->DesignModified();
    return true;
}

void TColumnsGrid::showNotInList()
{
    messageBox(QStringLiteral("\r\n指定した項目は、リストにありません！\r\n"
                              "リストから項目を選択するか、リスト項目と同じテキストを入力してください。"),
               QStringLiteral("警告"), MB_OK | MB_ICONWARNING, this);
}

bool TColumnsGrid::TableCheck()
{
    TQBArea* area = Area();
    for (int r = 1; r < RowCount(); ++r) {
        const QString table = Cells(TableCol, r);
        // An empty table cell is allowed, as for an expression that belongs to no single table.
        if (table.isEmpty() || (area && area->FindTable(table))) continue;
        showNotInList();
        MoveCurrent(TableCol, r);
        ShowEditor();
        DropDownList(TableCol, r);
        return false;
    }
    return true;
}

bool TColumnsGrid::ValidateCriteria(int row, const QString& text, QString& result)
{
    // The text is the default result, so the early returns accept it unchanged: blank input, a row
    // without table or field, and data types that are neither character, number nor date.
    result = text;
    const QString table = Cells(TableCol, row);
    const QString field = Cells(FieldCol, row);
    if (table.isEmpty() || field.isEmpty() || !Area() || text.trimmed().isEmpty()) return true;
    const QString type = Area()->FieldDataType(table, field);
    if (IsCharacterType(type)) {
        result = CharacterCriteria(text);
        return true;
    }
    const bool number = IsNumberType(type);
    if (!number && !IsDateType(type)) return true;
    CriteriaError = false;
    if (number ? NumberCriteria(text, result) : DateCriteria(text, result)) return true;
    warnSyntax(this);
    CriteriaError = true;
    return false;
}

// The field and table tests read the cells, not newValue, so the edit must already be stored when
// this runs. A row left with neither is removed, or just blanked when it is the last one, since
// the grid must end with an empty row.
void TColumnsGrid::ChangeValue(int col, int row, const QString& oldValue, const QString& newValue)
{
    if (row < 1 || row >= RowCount()) return;
    const bool hasField = !Cells(FieldCol, row).isEmpty();
    const bool hasTable = !Cells(TableCol, row).isEmpty();
    if (!hasField && !hasTable) {
        if (row == RowCount() - 1) {
            for (int c = 1; c < ColCount(); ++c)
                SetCells(c, row, QString());
        } else {
            DeleteRow(row);
        }
        viewport()->update();
        if (Area()) Area()->DesignModified();
        return;
    }
    if (hasField && hasTable) {
        EnsureTrailingRow();
        GridEmpty = false;
    }
    if (col == FieldCol && hasField && !hasTable && Area()) {
        // A typed column name finds its table: the first window with that column.
        const QString field = Cells(FieldCol, row);
        for (TQBTable* t : Area()->Tables()) {
            bool found = false;
            // Starts at 1 because item 0 of a field list is the "*" entry. The name must match
            // exactly; if no window has it, the table cell stays empty.
            for (int i = 1; i < t->FieldList->count() && !found; ++i)
                found = t->FieldList->item(i)->text() == field;
            if (!found) continue;
            SetCells(TableCol, row, t->FullTableName);
            SetCells(OutputCol, row, QStringLiteral("1"));
            if (AggregateMode()) SetCells(AggregateCol(), row, AggregateLabels().first());
            GridEmpty = false;
            EnsureTrailingRow();
            break;
        }
    }
    // Covers the criteria column and all "または" columns after it. The cell gets the rewritten
    // fragment, or its old value back when the check refuses the new one.
    if (col >= CriteriaCol() && !Cells(FieldCol, row).isEmpty()) {
        QString result;
        if (ValidateCriteria(row, newValue, result))
            SetCells(col, row, result);
        else
            SetCells(col, row, oldValue);
    }
    // An expression without a table also needs an empty row after it; the earlier call handles
    // only rows with both cells filled.
    if (col == FieldCol && hasField && row == RowCount() - 1) EnsureTrailingRow();
    viewport()->update();
    if (Area()) Area()->DesignModified();
}

void TColumnsGrid::PicklistDropdown(int col, int row, QStringList& picklist)
{
    if (col == TableCol) {
        picklist = FEditor ? FEditor->TablePickList : QStringList();
        Columns()[TableCol]->PickList() = picklist;
        return;
    }
    if (col != FieldCol || !Area()) return;
    picklist.clear();
    const QString table = Cells(TableCol, row);
    // Without a table in the row, names are offered with their table in front, such as
    // "HR.EMP.NAME", so that PicklistCloseUp can tell which window the choice came from.
    auto addTable = [&](TQBTable* t, bool qualified) {
        picklist << t->FullTableName + QStringLiteral(".*");
        for (int i = 1; i < t->FieldList->count(); ++i) {
            const QString name = t->FieldList->item(i)->text();
            picklist << (qualified ? t->FullTableName + u'.' + name : name);
        }
    };
    if (!table.isEmpty()) {
        if (TQBTable* t = Area()->FindTable(table)) addTable(t, false);
    } else {
        for (TQBTable* t : Area()->Tables())
            addTable(t, true);
    }
    Columns()[FieldCol]->PickList() = picklist;
}

void TColumnsGrid::PicklistCloseUp(int col, int row, const QString& value)
{
    if (row < 1 || row >= RowCount()) return;
    QString cell = value;
    if (col == FieldCol) {
        if (value.isEmpty() || value == Cells(FieldCol, row)) return;
        if (Cells(TableCol, row).isEmpty()) {
            // Splits at the last dot because the table name may contain dots itself: "HR.EMP.NAME"
            // gives table "HR.EMP" and field "NAME". For "HR.EMP.*" the cell keeps the whole
            // value.
            const qsizetype dot = value.lastIndexOf(u'.');
            const QString table = dot < 0 ? QString() : value.left(dot);
            const QString field = dot < 0 ? value : value.mid(dot + 1);
            cell = field == QLatin1String("*") ? value : field;
            SetCells(TableCol, row, table);
        }
        SetCells(FieldCol, row, cell);
        SetCells(OutputCol, row, QStringLiteral("1"));
        if (AggregateMode()) SetCells(AggregateCol(), row, AggregateLabels().first());
        GridEmpty = false;
        EnsureTrailingRow();
    } else if (col == AggregateCol()) {
        // The last aggregate label also switches the row's output off. Outside aggregate mode
        // AggregateCol is -1, so this branch cannot match a real column.
        if (value == AggregateLabels().last()) SetCells(OutputCol, row, QStringLiteral("0"));
        SetCells(col, row, value);
    } else if (col == DirectionCol()) {
        // A direction goes only with a sort number: "no sort" clears both and closes the
        // numbering, and a direction picked on an unsorted row is blanked.
        if (value == kNoSort)
            RemoveSort(row);
        else if (Cells(SortCol(), row).isEmpty())
            SetCells(col, row, QString());
        else
            SetCells(col, row, value);
        // Read back because the stored value can differ from the chosen one, and the editor must
        // receive what the cell really holds.
        cell = Cells(col, row);
    } else {
        return;
    }
    // The open editor writes its text back into the cell when it closes.
    if (ActiveEditor()) ActiveEditor()->setText(cell);
    viewport()->update();
    if (Area()) Area()->DesignModified();
}

void TColumnsGrid::InvalidListValue(int col, int row, bool& showList)
{
    showList = false;
    // The field column is left out because it also takes free expressions. An emptied cell is
    // accepted in the list columns too.
    if (col != TableCol && col != AggregateCol() && col != DirectionCol()) return;
    if (!ActiveEditor() || ActiveEditor()->text().isEmpty()) return;
    showList = true;
    showNotInList();
    (void)row;
}

void TColumnsGrid::DropFields(TQBLbx* list, int row)
{
    if (!list || !list->Table()) return;
    QList<int> items;
    // In aggregate mode the "*" entry at index 0 is skipped, in line with the refusal in
    // ToggleAggregateMode.
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected() && !(AggregateMode() && i == 0)) items << i;
    if (items.isEmpty()) return;
    HideEditor();
    if (GridEmpty) row = 1;
    // A drop outside the data rows goes in front of the trailing row. Two fields dropped on row 3
    // fill rows 3 and 4, and the former row 3 becomes row 5.
    if (row < 1 || row >= RowCount()) row = RowCount() - 1;
    InsertRows(row, int(items.size()));
    const QString table = list->Table()->FullTableName;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QString name = list->item(items[i])->text();
        SetRowField(row + int(i), table, name);
    }
    EnsureTrailingRow();
    list->clearSelection();
    viewport()->update();
}

void TColumnsGrid::AddField(TQBTable* table, int index)
{
    if (!table || index < 0 || index >= table->FieldList->count()) return;
    if (AggregateMode() && index == 0) return;
    HideEditor();
    // Relies on the last row being the empty one; EnsureTrailingRow restores that afterwards.
    const int row = RowCount() - 1;
    SetRowField(row, table->FullTableName, table->FieldList->item(index)->text());
    EnsureTrailingRow();
    viewport()->update();
}

void TColumnsGrid::MoveRow(int from, int to)
{
    if (from < 1 || to < 1 || from >= RowCount() || to >= RowCount() || from == to) return;
    HideEditor();
    QStringList cells;
    for (int c = 0; c < ColCount(); ++c)
        cells << Cells(c, from);
    // Uses DeleteRows and not DeleteRow, which would renumber the sort: the row's number travels
    // with its cells. "to" is the final position: moving row 1 to 3 shifts rows 2 and 3 up and
    // places the row at 3.
    DeleteRows(from, 1);
    InsertRows(to, 1);
    for (int c = 0; c < ColCount(); ++c)
        SetCells(c, to, cells[c]);
    if (to == RowCount() - 1 && IsRowEmpty(to - 1)) {
        // Moved into the last place: the empty row goes back to the end.
        DeleteRows(to - 1, 1);
        SetRowCount(RowCount() + 1);
    }
    MoveCurrent(Col(), std::min(to, RowCount() - 1));
    if (Area()) Area()->DesignModified();
}

namespace zelvar::sqleditor {

// Finds the grid by the object name its constructor sets; null without an editor or before
// createDesignGrid has run.
TColumnsGrid* designGrid(TfrmSQLEditor* editor)
{
    return editor ? editor->findChild<TColumnsGrid*>(QStringLiteral("ColumnsGrid")) : nullptr;
}

// pnlDiagram must exist when the panel has its vertical layout, and QBArea must exist for the
// row-removal callback to be set. The panel, button and grid are owned through their Qt parents.
void createDesignGrid(TfrmSQLEditor* editor)
{
    auto* layout = qobject_cast<QVBoxLayout*>(editor->pnlSQLBuilder->layout());
    auto* pnlDesign = new QWidget(editor->pnlSQLBuilder);
    pnlDesign->setObjectName(QStringLiteral("pnlDesign"));
    auto* v = new QVBoxLayout(pnlDesign);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(2, 1, 2, 1);
    auto* grid = new TColumnsGrid(editor, pnlDesign);
    grid->btnSum = new QToolButton(pnlDesign);
    grid->btnSum->setObjectName(QStringLiteral("btnSum"));
    grid->btnSum->setText(QStringLiteral("集計"));
    grid->btnSum->setCheckable(true);
    QObject::connect(grid->btnSum, &QToolButton::clicked, grid, [grid] { grid->ToggleAggregateMode(); });
    bar->addWidget(grid->btnSum);
    bar->addStretch();
    v->addLayout(bar);
    v->addWidget(grid, 1);
    if (layout) {
        layout->setStretchFactor(editor->pnlDiagram, 3);
        layout->addWidget(pnlDesign, 2);
    }
    // Lets the diagram drop the rows of a table without knowing the grid. The callback holds a
    // plain pointer, so it must not be called after the grid is gone.
    if (editor->QBArea)
        editor->QBArea->OnRemoveGridRows = [grid](const QString& name) { grid->DeleteTableRows(name); };
}

} // namespace zelvar::sqleditor
