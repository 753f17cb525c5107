// TWextable's operations on whole cells, rows and columns: moving the current cell,
// the editor's clipboard, emptying, deleting and inserting, sorting by one column,
// fitting column widths, and the search by column titles.
#include "components/DBSearch.h"
#include "core/SettingsValues.h"
#include "grid/GridWaitCursor.h"
#include "grid/Wextable.h"
#include "grid/WextableEdit.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <QCollator>
#include <QGuiApplication>
#include <QScrollBar>
#include <algorithm>
#include <numeric>

namespace {

// Comma text: items separated by commas, blanks around them dropped, a double-quoted
// item taken whole.
QStringList splitCommaText(const QString& text)
{
    // Blanks inside an unquoted item stay: First Name , "a,b" gives First Name and a,b. Two commas
    // in a row give an empty item between them, while a comma at the end adds none. Blank text
    // gives an empty list, which Search refuses.
    QStringList items;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        while (i < n && text[i] <= u' ')
            ++i;
        if (i >= n) break;
        QString item;
        if (text[i] == u'"') {
            ++i;
            while (i < n) {
                if (text[i] == u'"') {
                    if (i + 1 < n && text[i + 1] == u'"') {
                        item += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text[i++];
            }
            // Whatever stands between the closing quote and the next comma is dropped.
            while (i < n && text[i] != u',')
                ++i;
        } else {
            while (i < n && text[i] != u',')
                item += text[i++];
            item = item.trimmed();
        }
        items.append(item);
        if (i < n && text[i] == u',') ++i;
    }
    return items;
}

// Upper-cases the letters a to z only, as the title comparison does.
QString upperAscii(const QString& text)
{
    QString r = text;
    for (QChar& c : r)
        if (c >= u'a' && c <= u'z') c = QChar(c.unicode() - 32);
    return r;
}

} // namespace

// --- moving the current cell ---------------------------------------------------

int TWextable::TopRow() const
{
    // The scroll bar's value is used as a row number. At 0 it would name a fixed row, so the first
    // data row is the lower limit.
    return std::max(fixedRows_, verticalScrollBar()->value());
}

int TWextable::VisibleRowCount() const
{
    // An estimate from the default row height, not from the rows' own heights: 600 pixels at 20
    // each give 30. The inner max prevents a division by zero, and the outer one gives 1 for a
    // viewport lower than a row.
    const int h = viewport()->height();
    return std::max(1, h / std::max(1, defaultRowHeight_));
}

void TWextable::SetTopRow(int row)
{
    // Rows added since the last layout count for the scroll range.
    executeDelayedItemsLayout();
    // The scroll bar holds a value above its range at its maximum, so callers may pass a row too
    // near the end.
    verticalScrollBar()->setValue(std::max(0, row));
}

void TWextable::First()
{
    SetTopRow(1);
    MoveCurrent(fixedCols_, 1);
}

void TWextable::Last()
{
    // Puts the last row at the bottom of the view. With 1000 loaded lines, one fixed row and 30
    // visible rows, the top row is 1000 - 30 + 1 = 971; the other branch gets the same from 1001 -
    // 30.
    if (!dataList_.isEmpty())
        SetTopRow(int(dataList_.size()) - VisibleRowCount() + 1);
    else
        SetTopRow(RowCount() - VisibleRowCount());
    MoveCurrent(fixedCols_, RowCount() - 1);
}

void TWextable::Next()
{
    if (row_ + 1 < RowCount()) {
        MoveCurrent(col_, row_ + 1);
        scrollTo(model()->index(row_, col_));
    }
}

void TWextable::Prior()
{
    if (row_ - 1 >= fixedRows_) {
        MoveCurrent(col_, row_ - 1);
        scrollTo(model()->index(row_, col_));
    }
}

void TWextable::GoToCell(int col, int row)
{
    if (col < fixedCols_ || col > ColCount() - 1 || row < fixedRows_ || row > RowCount() - 1) return;
    const int visible = VisibleRowCount();
    // Puts the target near the middle: row 100 with 30 visible rows gives a top row of 85. Rows
    // below the visible count skip this, and scrollTo alone brings them into view.
    if (row >= visible) SetTopRow(row - visible / 2);
    MoveCurrent(col, row);
    scrollTo(model()->index(row, col));
}

// --- the editor ----------------------------------------------------------------

bool TWextable::IsEditor() const
{
    return editor_ && editor_->hasFocus();
}

bool TWextable::IsSelect() const
{
    return IsEditor() && editor_->selectedText().size() > 0;
}

void TWextable::DropDownList(int col, int row)
{
    // ShowEditor takes no cell, so the current cell has to be set first. There may still be no
    // visible editor afterwards, hence the test before the list drops down.
    MoveCurrent(col, row);
    ShowEditor();
    if (editor_ && editor_->isVisible()) editor_->DropDown();
}

void TWextable::CopyToClipboard()
{
    if (editor_) editor_->copy();
}

void TWextable::CutToClipboard()
{
    if (editor_) editor_->cut();
}

void TWextable::PasteFromClipboard()
{
    if (editor_) editor_->paste();
}

// --- emptying, deleting, inserting ---------------------------------------------------

void TWextable::Clear()
{
    // Empties whole rows, cells in the fixed columns included, whereas ClearScrollArea leaves the
    // fixed columns alone. OnChange is called once, after the last row.
    for (int r = fixedRows_; r < RowCount(); ++r)
        SetRowCells(r, {});
    CellsReset();
    if (OnChange) OnChange(this);
}

void TWextable::ClearScrollArea()
{
    // With the list empty FillRowset returns at once, so scrolling cannot bring the old lines back
    // into the emptied cells.
    dataList_.clear();
    for (int r = fixedRows_; r < RowCount(); ++r)
        for (int c = fixedCols_; c < ColCount(); ++c)
            SetCells(c, r, QString());
    if (OnChange) OnChange(this);
}

void TWextable::ClearCol(int col)
{
    for (int r = fixedRows_; r < RowCount(); ++r)
        SetCells(col, r, QString());
}

void TWextable::ClearRow(int row)
{
    for (int c = fixedCols_; c < ColCount(); ++c)
        SetCells(c, row, QString());
}

void TWextable::DeleteCols(int col, int count)
{
    const int cols = ColCount();
    if (cols <= 1 || col < 0 || col >= cols || count <= 0) return;
    count = std::min(count, cols - col);
    HideEditor();
    columns_->BeginUpdate();
    // Goes upwards so that each source column is read before it is overwritten. With 6 columns,
    // deleting 2 from column 1 moves 3, 4 and 5 to 1, 2 and 3; the surplus at the end is cut only
    // after that. Fixed rows move too, so headings stay with their columns.
    for (int c = col; c + count < cols; ++c) {
        for (int r = 0; r < RowCount(); ++r)
            SetCells(c, r, Cells(c + count, r));
        TColumn* to = (*columns_)[c];
        const TColumn* from = (*columns_)[c + count];
        to->Assign(*from);
        to->SetWidth(from->Width());
    }
    columns_->EndUpdate();
    SetColCount(cols - count);
}

void TWextable::DeleteRows(int row, int count)
{
    const int rows = RowCount();
    if (row < 0 || row >= rows || count <= 0) return;
    count = std::min(count, rows - row);
    HideEditor();
    // Later rows move up and the rows left over at the end are emptied. Of 10 rows, deleting 3
    // from row 4 puts 7 to 9 into 4 to 6, clears 7 to 9 and leaves a count of 7.
    for (int r = row; r < rows; ++r)
        SetRowCells(r, r + count < rows ? RowCells(r + count) : QStringList());
    CellsReset();
    SetRowCount(rows - count);
}

void TWextable::InsertCols(int col, int count)
{
    if (col < 0 || col > ColCount() || count <= 0) return;
    HideEditor();
    SetColCount(ColCount() + count);
    columns_->BeginUpdate();
    // The grid has already grown, so the targets exist, and going downwards reads each column
    // before it is overwritten. With 5 columns, inserting 2 at column 2 moves 4, 3 and 2 to 6, 5
    // and 4.
    for (int c = ColCount() - 1; c >= col + count; --c) {
        TColumn* to = (*columns_)[c];
        const TColumn* from = (*columns_)[c - count];
        to->Assign(*from);
        to->SetWidth(from->Width());
        for (int r = 0; r < RowCount(); ++r)
            SetCells(c, r, Cells(c - count, r));
    }
    for (int c = col; c < col + count; ++c) {
        for (int r = 0; r < RowCount(); ++r)
            SetCells(c, r, QString());
        // The opened columns may still have the properties of those that moved right, so they are
        // reset along with their cells.
        InitColumnDefaults(*(*columns_)[c]);
    }
    columns_->EndUpdate();
}

void TWextable::InitColumnDefaults(TColumn& column)
{
    column.SetAlignment(taLeftJustify);
    column.SetButtonStyle(cbsNone);
    // The fixed system colours, not the grid's own: a reset column looks as a new one does.
    column.SetColor(zelvar::core::toQColor(zelvar::core::clWindow));
    column.SetDateFormat(dfLong);
    column.SetDisplayFormat(QString());
    column.SetDropDownRows(7);
    column.SetDropDownWidth(0);
    column.SetFont(font());
    column.SetFormat(cfString);
    column.SetImeMode(imDontCare);
    column.SetMaxLength(0);
    if (column.HasPickList()) column.PickList().clear();
    column.SetReadOnly(false);
    column.Title().SetAlignment(taLeftJustify);
    column.Title().SetCaption(QString());
    column.Title().SetColor(zelvar::core::toQColor(zelvar::core::clBtnFace));
    column.Title().SetFont(font());
    column.SetWidth(64);
}

void TWextable::InsertRows(int row, int count)
{
    if (row < 0 || count <= 0) return;
    HideEditor();
    SetRowCount(RowCount() + count);
    for (int r = RowCount() - 1; r >= row + count; --r)
        SetRowCells(r, RowCells(r - count));
    // The second bound matters when row lies past the end: 2 rows inserted at row 8 of a 5-row
    // grid make 7 rows, and neither loop runs.
    for (int r = row; r < row + count && r < RowCount(); ++r)
        SetRowCells(r, {});
    CellsReset();
}

// --- sorting and widths -----------------------------------------------------------

void TWextable::Sort(int col)
{
    const int first = fixedRows_;
    const int rows = RowCount();
    if (rows - first < 2) return;
    HideEditor();
    std::vector<QStringList> copies;
    copies.reserve(std::size_t(rows - first));
    // Whole rows are copied, fixed columns included, so a row number loaded from a file travels
    // with its row.
    for (int r = first; r < rows; ++r)
        copies.push_back(RowCells(r));
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::vector<QString> keys;
    // Keys are compared as text by the collator, not as numbers, so 10 comes before 9. A row too
    // short to reach col gets an empty key.
    keys.reserve(copies.size());
    for (const QStringList& row : copies)
        keys.push_back(col < row.size() ? row[col] : QString());
    std::vector<int> order(copies.size());
    std::iota(order.begin(), order.end(), 0);
    // Sorts row indices, so no row is moved while comparing. std::sort is not stable: rows with
    // equal keys may change their order.
    std::sort(order.begin(), order.end(),
              [&](int a, int b) { return collator.compare(keys[std::size_t(a)], keys[std::size_t(b)]) < 0; });
    // Each index occurs once in order, so each copy is moved from once. With order 2, 0, 1 the
    // first data row gets the third copy.
    for (std::size_t i = 0; i < order.size(); ++i)
        SetRowCells(first + int(i), std::move(copies[std::size_t(order[i])]));
    CellsReset();
}

void TWextable::AutoFitColumnWidths()
{
    const int cols = ColCount();
    // Starts from the present widths, so a column can grow but not shrink. Text 80 pixels wide in
    // the grid's font turns a width of 64 into 85.
    std::vector<int> widths(std::size_t(std::max(0, cols)), 0);
    for (int c = fixedCols_; c < cols; ++c)
        widths[std::size_t(c)] = c < columns_->Count() ? (*columns_)[c]->Width() : ColWidths(c);
    {
        TGridWaitCursor wait;
        const QFontMetrics metrics(font());
        for (int r = fixedRows_; r < RowCount(); ++r)
            for (int c = fixedCols_; c < cols; ++c) {
                const QString text = Cells(c, r);
                if (text.isEmpty()) continue;
                widths[std::size_t(c)] =
                    std::max(widths[std::size_t(c)], metrics.horizontalAdvance(text) + 5);
            }
        // The width setter reports each column whose width changes.
        for (int c = fixedCols_; c < cols && c < columns_->Count(); ++c)
            (*columns_)[c]->SetWidth(widths[std::size_t(c)]);
    }
}

// --- search --------------------------------------------------------------------------

QString TWextable::FieldByName(const QString& fieldName) const
{
    // The first column with a matching title wins, and the value comes from the current row. A
    // name without a match gives an empty string, which looks the same as an empty cell.
    const QString name = upperAscii(fieldName);
    int index = -1;
    for (int c = 0; c < columns_->Count(); ++c)
        if (upperAscii((*columns_)[c]->Title().Caption()) == name) {
            index = c;
            break;
        }
    return index > 0 ? Cells(index, row_) : QString();
}

bool TWextable::Locate(const QString& keyFields, const QString& keyValue, TLocateOptions options)
{
    locateInfo_ = TLocateInfo();
    locateInfo_.LocateField = keyFields;
    locateInfo_.LocateText = keyValue;
    if (options.Contains(loCaseInsensitive)) locateInfo_.CaseSensitive = false;
    if (options.Contains(loPartialKey)) locateInfo_.ExactMatch = true;
    return Search(locateInfo_);
}

bool TWextable::LocateNext()
{
    locateInfo_.FindNext = true;
    return Search(locateInfo_);
}

QString TWextable::Lookup(const QString& keyField, const QString& keyValue, const QString& resultFields)
{
    // Replaces the settings of an earlier Locate, so a LocateNext after this continues the lookup.
    // A hit also moves the current cell, and FieldByName depends on that, since it reads from
    // row_.
    locateInfo_ = TLocateInfo();
    locateInfo_.LocateField = keyField;
    locateInfo_.LocateText = keyValue;
    locateInfo_.ExactMatch = true;
    return Search(locateInfo_) ? FieldByName(resultFields) : QString();
}

bool TWextable::Search(TLocateInfo& info)
{
    const QStringList titles = splitCommaText(info.LocateField);
    if (titles.isEmpty()) throw EDBSearchPatternNotFound(QStringLiteral("検索する列がありません！"));
    std::vector<int> searchCols;
    for (int c = 0; c < columns_->Count(); ++c) {
        const QString caption = (*columns_)[c]->Title().Caption();
        for (const QString& t : titles)
            if (caption.compare(t, Qt::CaseInsensitive) == 0) {
                searchCols.push_back(c);
                break;
            }
    }
    // With two titles asked for and one column found, the search is refused here, before the
    // current cell has moved. A column is counted once even if its title is listed twice.
    if (int(searchCols.size()) < titles.size())
        throw EDBSearchPatternNotFound(QStringLiteral("検索列の設定に誤りがあります！"));

    const QString notFound = QStringLiteral("%1 - 見つかりませんでした").arg(info.LocateText);
    TGridWaitCursor wait;
    const int savedRow = row_;
    // Continuing starts one row below the current one, so the row of the last hit is not found
    // again.
    if (info.FindNext) {
        Next();
        if (eof_)
            zelvar::platform::messageBox(notFound, QStringLiteral("検索"), zelvar::platform::MB_ICONERROR,
                                         this);
    } else {
        First();
    }
    QString search = info.LocateText;
    for (int r = row_; r < RowCount(); ++r)
        for (int c : searchCols) {
            // Both strings are copied afresh for each cell, so a change made to them inside
            // MatchSearchText cannot carry over to the next comparison.
            QString text = Cells(c, r);
            QString pattern = search;
            if (MatchSearchText(text, pattern, info.CaseSensitive, info.ExactMatch)) {
                GoToCell(c, r);
                return true;
            }
        }
    // First or Next has already moved the current cell, so a search without a hit goes back to the
    // row it started from before it reports.
    MoveCurrent(col_, savedRow);
    scrollTo(model()->index(row_, col_));
    zelvar::platform::messageBox(notFound, QStringLiteral("検索"), zelvar::platform::MB_ICONERROR, this);
    return false;
}
