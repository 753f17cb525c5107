// The data grid's spreadsheet-like selection: a click on the corner marks all cells,
// on a title (and a drag along the titles) a range of columns, on an indicator (and
// a drag along them) records; the marks are shown and the grid's own cursors appear
// while the cursor type is custom.
#include "components/DBVGridInput.h"

#include "components/DBVGridModel.h"

#include <QBitmap>
#include <QPainter>

using namespace DBVGrid;

namespace {

// A monochrome 32 x 32 cursor with its hot spot in the middle, drawn by a painter routine.
template <typename Draw> QCursor makeCursor(Draw draw)
{
    // The same drawing runs twice, with a pen of 3 on the mask and a pen of 1 on the shape. Where
    // both bits are set Qt shows black, where only the mask is set white, and elsewhere nothing,
    // so the figure is black with a white rim that stays visible on dark cells.
    QBitmap shape(32, 32), mask(32, 32);
    shape.fill(Qt::color0);
    mask.fill(Qt::color0);
    {
        // The block ends the painter, which has to let go of the bitmap before the cursor is made
        // from it.
        QPainter p(&mask);
        p.setPen(QPen(Qt::color1, 3));
        p.setBrush(Qt::color1);
        draw(p);
    }
    {
        QPainter p(&shape);
        p.setPen(QPen(Qt::color1, 1));
        p.setBrush(Qt::color1);
        draw(p);
    }
    return QCursor(shape, mask, 16, 16);
}

} // namespace

namespace zelvar::components {

QCursor gridCursor(int number)
{
    // All three cursors are built on the first call, whatever the number, and shared afterwards.
    // They cannot be built at program start, because pixmaps need the running GUI application.
    static const QCursor right = makeCursor([](QPainter& p) {
        p.drawRect(6, 13, 12, 6);
        p.drawPolygon(QPolygon({QPoint(18, 8), QPoint(26, 16), QPoint(18, 24)}));
    });
    static const QCursor down = makeCursor([](QPainter& p) {
        p.drawRect(13, 6, 6, 12);
        p.drawPolygon(QPolygon({QPoint(8, 18), QPoint(16, 26), QPoint(24, 18)}));
    });
    static const QCursor cross = makeCursor([](QPainter& p) {
        p.drawRect(13, 4, 6, 24);
        p.drawRect(4, 13, 24, 6);
    });
    switch (number) {
    case 1:
        return right;
    case 2:
        return down;
    case 3:
        return cross;
    default:
        return QCursor(Qt::ArrowCursor);
    }
}

// The click operation of a left press in normal mode, before the press moves the
// current cell.
void DBVGridInput::clickOperation(int x, int y)
{
    const int titleOffset = grid_->titleOffset_, indicatorOffset = grid_->indicatorOffset_;
    const auto columnAt = [this](int rawCol) -> TColumn* {
        // With the indicator shown, raw column 1 is data column 0, while raw column 0 gives -1 and
        // so null. Handlers of a title click can therefore receive a null column.
        const int index = rawCol - grid_->indicatorOffset_;
        return index >= 0 && index < grid_->columns_->Count() ? grid_->columns_->Items(index) : nullptr;
    };
    const bool corner = x == 0 && y == 0;
    // The corner is a home click only when titles and indicator are both shown. With titles alone
    // cell 0,0 is an ordinary title, with the indicator alone an ordinary indicator, and with
    // neither it falls through to the cell click.
    if (corner && titleOffset != 0 && indicatorOffset != 0) {
        homeClick();
    } else if (x >= 0 && y >= 0 &&
               ((!corner && y < grid_->fixedRows_) || (corner && titleOffset == 1 && indicatorOffset == 0))) {
        titleClick(columnAt(x), x, y);
    } else if (x >= 0 && y >= 0 &&
               ((!corner && x < grid_->gridFixedCols_) ||
                (corner && titleOffset == 0 && indicatorOffset == 1))) {
        // An indicator cell has no column of its own, so the handler gets that of the current
        // cell.
        indicatorClick(columnAt(grid_->col_), x, y);
    } else {
        cellClick(columnAt(grid_->col_), x, y);
    }
}

void DBVGridInput::homeClick()
{
    // Kind 3 covers the whole data set without bookmarks, so earlier record marks are dropped.
    grid_->bookmarks_->Clear();
    guarded([this] {
        if (TDataSet* ds = grid_->dataLink_->DataSet(); ds && grid_->dataLink_->Active()) ds->First();
    });
    TCellSelection& sel = grid_->cellSelection_;
    sel.TrackRow = 0;
    // With dragging off, moving the mouse after the click cannot turn the kind into a range.
    sel.CtrlSelect = sel.Dragging = false;
    sel.Kind = 3;
    sel.Anchor = sel.First = sel.Last = -1;
    grid_->InvalidateGrid();
    if (grid_->OnHomeClick) grid_->OnHomeClick(grid_);
}

void DBVGridInput::indicatorClick(TColumn* column, int aCol, int aRow)
{
    TCellSelection& sel = grid_->cellSelection_;
    TGridDataLink* link = grid_->dataLink_.get();
    // With dgMultiSelect on, the marks are left alone here and only the event is raised.
    if (!grid_->options_.Contains(dgMultiSelect)) {
        grid_->bookmarks_->Clear();
        // The raw row less the title row gives the record in the link's window: with titles, row 1
        // is record 0. A row outside the window marks nothing, though the drag still starts.
        const int record = aRow - grid_->titleOffset_;
        if (link->Active() && record >= 0 && record < link->RecordCount()) {
            // The record shown in the pressed row.
            const int old = link->ActiveRecord();
            // Marking acts on the current record, so the link is pointed at the pressed row for
            // the moment. The catch swallows a failure so that the old active record is restored
            // either way.
            link->SetActiveRecord(record);
            try {
                grid_->bookmarks_->SetCurrentRowSelected(true);
            } catch (...) {
            }
            link->SetActiveRecord(old);
        }
        sel.Dragging = true;
        sel.Kind = 1;
        // Anchor stays where the drag began, while TrackRow follows the last row the drag has
        // stepped to.
        sel.TrackRow = sel.Anchor = sel.First = aRow;
        sel.Last = -1;
        grid_->InvalidateGrid();
    }
    if (grid_->OnIndicatorClick) grid_->OnIndicatorClick(column, aCol, aRow);
}

void DBVGridInput::titleClick(TColumn* column, int aCol, int aRow)
{
    TCellSelection& sel = grid_->cellSelection_;
    // While CtrlSelect is set the range stays as it is and only the event is raised.
    if (!sel.CtrlSelect) {
        grid_->bookmarks_->Clear();
        sel.Dragging = true;
        sel.Kind = 2;
        sel.Anchor = sel.First = sel.Last = aCol;
        grid_->InvalidateGrid();
    }
    if (grid_->OnTitleClick) grid_->OnTitleClick(column, aCol, aRow);
}

void DBVGridInput::cellClick(TColumn* column, int aCol, int aRow)
{
    grid_->bookmarks_->Clear();
    grid_->ResetCellSelection();
    if (grid_->OnCellClick) grid_->OnCellClick(column, aCol, aRow);
}

void DBVGridInput::selectionMouseMove(int x, int y)
{
    // Set first so that the arrow remains on every early return below.
    grid_->setCursor(Qt::ArrowCursor);
    if (grid_->cursorType_ != ctCustom) return;
    TCellSelection& sel = grid_->cellSelection_;
    int aCol = -1, aRow = -1;
    grid_->MouseCoord(x, y, aCol, aRow);
    // Over the corner or outside the cells a running drag keeps its last extent.
    if ((aCol == 0 && aRow == 0) || aCol < 0 || aRow < 0 || sel.CtrlSelect) return;
    const TDBGridOptions& options = grid_->options_;
    if (aCol == 0 && options.Contains(dgIndicator))
        grid_->setCursor(gridCursor(1));
    else if (options.Contains(dgTitles) && aRow < grid_->fixedRows_)
        grid_->setCursor(gridCursor(2));
    else
        grid_->setCursor(gridCursor(3));
    if (!sel.Dragging) return;
    if (sel.Kind == 1) {
        TGridDataLink* link = grid_->dataLink_.get();
        TDataSet* ds = link->DataSet();
        if (!link->Active() || !ds) return;
        guarded([&] {
            // First and Last stay in ascending order whichever way the drag goes: from anchor 5 up
            // to row 3 they become 3 and 5.
            if (aRow < sel.Anchor) {
                sel.First = aRow;
                sel.Last = sel.Anchor;
                // Moves within a row already reached must not step the data set again, so the row
                // has to lie beyond TrackRow.
                if (aRow < sel.TrackRow) {
                    ds->MoveBy(-1);
                    grid_->bookmarks_->SetCurrentRowSelected(true);
                    sel.TrackRow = aRow;
                }
            } else {
                sel.First = sel.Anchor;
                sel.Last = aRow;
                if (aRow > sel.TrackRow) {
                    ds->MoveBy(1);
                    grid_->bookmarks_->SetCurrentRowSelected(true);
                    sel.TrackRow = aRow;
                }
            }
        });
        grid_->InvalidateGrid();
    } else if (sel.Kind == 2) {
        // Anchor 4 dragged to column 2 gives 2 to 4, and dragged on to column 6 gives 4 to 6.
        sel.First = std::min(aCol, sel.Anchor);
        sel.Last = std::max(aCol, sel.Anchor);
        grid_->InvalidateGrid();
    }
}

} // namespace zelvar::components

void TCustomVDBGrid::SelectAllCells()
{
    cellSelection_.Kind = 3;
    InvalidateGrid();
}

void TCustomVDBGrid::UnselectAllCells()
{
    // Only the kind changes; the bookmarks and the range fields stay.
    cellSelection_.Kind = 0;
    InvalidateGrid();
}

void TCustomVDBGrid::ResetCellSelection()
{
    // Replaces the whole record, drag state and range included, but not the bookmarks, which
    // cellClick clears separately.
    cellSelection_ = TCellSelection{};
    InvalidateGrid();
}

bool TCustomVDBGrid::rangeHighlight(int dataCol, bool highlighted) const
{
    if (cursorType_ != ctCustom) return highlighted;
    switch (cellSelection_.Kind) {
    case 1:
        // The caller's highlight is ignored here: the mark of the record that is current at the
        // call decides.
        return dataLink_->Active() && bookmarks_->CurrentRowSelected();
    case 2:
        // The range holds raw columns, one above the data columns: First 2 and Last 3 cover data
        // columns 1 and 2.
        return highlighted || (cellSelection_.First - 1 <= dataCol && dataCol <= cellSelection_.Last - 1);
    case 3:
        return true;
    default:
        return highlighted;
    }
}

namespace DBVGrid {

void TBookmarkList::Delete()
{
    TDataSet* ds = dataSet();
    if (!ds) return;
    ds->DisableControls();
    try {
        while (!items_.empty()) {
            // Works from the end of the list and takes a bookmark off only after its record is
            // gone. If a deletion throws, that bookmark and those before it are still listed. One
            // that is no longer valid is dropped without deleting anything.
            const TBookmark bookmark = items_.back();
            if (ds->BookmarkValid(bookmark)) {
                ds->GotoBookmark(bookmark);
                ds->Delete();
            }
            items_.pop_back();
        }
    } catch (...) {
        // DisableControls has to be balanced on this way out too, or the attached controls would
        // stay frozen.
        ds->EnableControls();
        grid_->InvalidateGrid();
        throw;
    }
    ds->EnableControls();
    grid_->InvalidateGrid();
}

} // namespace DBVGrid
