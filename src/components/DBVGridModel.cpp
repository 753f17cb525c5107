/*
 * Fits the grid into Qt's table view: the model holds just a row and a column count, while cell
 * texts and painting come from the grid. Qt counts data cells from 0 and the grid counts its fixed
 * cells too, so the model, delegate, headers and view add the header counts before they call the
 * grid. Presses, wheel steps, keys, resizes and scrolling go from the view to the grid. A flag
 * shared by the view's sizing methods keeps section changes made through them from being reported
 * back as the user's.
 */
#include "components/DBVGridModel.h"

#include "components/DBVGrid.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

namespace zelvar::components {

// --- model ---------------------------------------------------------------------------------

DBVGridModel::DBVGridModel(TCustomVDBGrid* grid) : QAbstractTableModel(grid), grid_(grid) {}

// A valid parent is a cell, and table cells have no children, so it must give 0.
int DBVGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : rows_;
}

int DBVGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : columns_;
}

QVariant DBVGridModel::data(const QModelIndex& index, int role) const
{
    // Roles other than the display text stay empty, as the delegate paints without them. With one
    // header row, model row 0 asks for grid row 1.
    if (role != Qt::DisplayRole || !index.isValid()) return {};
    return grid_->cellText(index.column() + grid_->view_->headerCols(),
                           index.row() + grid_->view_->headerRows());
}

QVariant DBVGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Horizontal) return grid_->cellText(section + grid_->view_->headerCols(), 0);
    return grid_->cellText(0, section + grid_->view_->headerRows());
}

// Adds or removes at the end only, so the remaining sections keep their sizes: going from 5 rows
// to 8 inserts 5 to 7, going back removes the same. The counts must change between the begin and
// end calls, which keep the view in step. An unchanged count signals nothing.
void DBVGridModel::setShape(int rows, int columns)
{
    rows = std::max(rows, 0);
    columns = std::max(columns, 0);
    if (rows > rows_) {
        beginInsertRows({}, rows_, rows - 1);
        rows_ = rows;
        endInsertRows();
    } else if (rows < rows_) {
        beginRemoveRows({}, rows, rows_ - 1);
        rows_ = rows;
        endRemoveRows();
    }
    if (columns > columns_) {
        beginInsertColumns({}, columns_, columns - 1);
        columns_ = columns;
        endInsertColumns();
    } else if (columns < columns_) {
        beginRemoveColumns({}, columns, columns_ - 1);
        columns_ = columns;
        endRemoveColumns();
    }
}

// --- headers -------------------------------------------------------------------------------

DBVGridHeader::DBVGridHeader(Qt::Orientation orientation, TCustomVDBGrid* grid, QWidget* parent)
    : QHeaderView(orientation, parent), grid_(grid)
{
    setMinimumSectionSize(1);
    setHighlightSections(false);
    setSectionsClickable(false);
}

void DBVGridHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    // The cast relies on the parent being the view, which creates both headers with itself as
    // parent.
    auto* view = static_cast<DBVGridView*>(parentWidget());
    if (orientation() == Qt::Horizontal)
        grid_->PaintCell(painter, logicalIndex + view->headerCols(), 0, rect);
    else
        grid_->PaintFixedBand(painter, logicalIndex + view->headerRows(), rect);
}

// --- delegate ------------------------------------------------------------------------------

DBVGridDelegate::DBVGridDelegate(TCustomVDBGrid* grid, QObject* parent)
    : QStyledItemDelegate(parent), grid_(grid)
{
}

void DBVGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const
{
    auto* view = grid_->View();
    grid_->PaintCell(painter, index.column() + view->headerCols(), index.row() + view->headerRows(),
                     option.rect);
}

// --- view ----------------------------------------------------------------------------------

DBVGridView::DBVGridView(TCustomVDBGrid* grid) : QTableView(grid), grid_(grid)
{
    setObjectName(QStringLiteral("DBVGridView"));
    setHorizontalHeader(new DBVGridHeader(Qt::Horizontal, grid, this));
    setVerticalHeader(new DBVGridHeader(Qt::Vertical, grid, this));
    setItemDelegate(new DBVGridDelegate(grid, this));
    setShowGrid(false);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setFrameShape(QFrame::NoFrame);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    // The corner button is a child of the table view with no paint hook of its own, so its
    // painting is caught through the event filter.
    if (auto* corner = findChild<QAbstractButton*>()) corner->installEventFilter(this);
    for (auto* header : {horizontalHeader(), verticalHeader()}) {
        header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        connect(header, &QHeaderView::sectionResized, this, [this, header](int logical, int, int size) {
            if (!sizing_) grid_->headerSectionResized(header->orientation(), logical, size);
        });
        // The logical index is dropped; the grid receives the old and new visual positions.
        connect(header, &QHeaderView::sectionMoved, this, [this, header](int, int from, int to) {
            if (!sizing_) grid_->headerSectionMoved(header->orientation(), from, to);
        });
    }
}

// In the vertical layout titles and indicator swap places: the titles take the left columns and
// the indicator the top rows.
int DBVGridView::headerCols() const
{
    return grid_->Vertical() ? grid_->TitleOffset() : grid_->IndicatorOffset();
}

int DBVGridView::headerRows() const
{
    return grid_->Vertical() ? grid_->IndicatorOffset() : grid_->TitleOffset();
}

void DBVGridView::setSectionSize(Qt::Orientation orientation, int logical, int size)
{
    QHeaderView* header = orientation == Qt::Horizontal ? horizontalHeader() : verticalHeader();
    // Resizing to the present size stops here too, so repeated calls cost nothing.
    if (logical < 0 || logical >= header->count() || header->sectionSize(logical) == size) return;
    sizing_ = true;
    header->resizeSection(logical, size);
    sizing_ = false;
}

void DBVGridView::setColumnShown(int logical, bool shown)
{
    // Hidden differing from shown means that the column already is as wanted.
    if (horizontalHeader()->isSectionHidden(logical) != shown) return;
    // Qt reports hiding and showing as a resize, so the flag is needed here as well.
    sizing_ = true;
    horizontalHeader()->setSectionHidden(logical, !shown);
    sizing_ = false;
}

void DBVGridView::setDefaultSectionSize(Qt::Orientation orientation, int size)
{
    QHeaderView* header = orientation == Qt::Horizontal ? horizontalHeader() : verticalHeader();
    sizing_ = true;
    // Lets the minimum drop to 0 for a size of 0; a larger size keeps a minimum of 1.
    header->setMinimumSectionSize(std::min(1, size));
    header->setDefaultSectionSize(size);
    // Brings visible sections that had a size of their own to the new one; hidden ones are passed
    // over.
    for (int i = 0; i < header->count(); ++i)
        if (header->sectionSize(i) != size && !header->isSectionHidden(i)) header->resizeSection(i, size);
    sizing_ = false;
}

bool DBVGridView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Paint && qobject_cast<QAbstractButton*>(watched)) {
        auto* corner = static_cast<QWidget*>(watched);
        QPainter painter(corner);
        grid_->PaintFixedBand(&painter, 0, corner->rect());
        // Returning true keeps the button from painting itself over band 0.
        return true;
    }
    return QTableView::eventFilter(watched, event);
}

bool DBVGridView::viewportEvent(QEvent* event)
{
    // Qt handles the resize first, so the grid reacts to a view that is already laid out.
    const bool result = QTableView::viewportEvent(event);
    if (event->type() == QEvent::Resize) grid_->viewportResized();
    return result;
}

void DBVGridView::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    const QModelIndex index = indexAt(event->position().toPoint());
    // The base class isn't called, so Qt moves no current cell itself. A press beyond the last
    // cell only takes the focus.
    if (index.isValid())
        grid_->viewMousePress(index.column() + headerCols(), index.row() + headerRows(), event->button());
}

void DBVGridView::wheelEvent(QWheelEvent* event)
{
    const int delta = event->angleDelta().y();
    // One event is one step whatever its size: a delta of 120 or 240 both send a single Up. A
    // purely sideways turn does nothing but is still accepted.
    if (delta != 0) grid_->viewKey(delta > 0 ? Qt::Key_Up : Qt::Key_Down);
    event->accept();
}

void DBVGridView::keyPressEvent(QKeyEvent* event)
{
    if (!grid_->viewKey(event->key())) QTableView::keyPressEvent(event);
}

void DBVGridView::scrollContentsBy(int dx, int dy)
{
    // The contents must have moved before the grid is told of the new top left cell.
    QTableView::scrollContentsBy(dx, dy);
    grid_->TopLeftChanged();
}

} // namespace zelvar::components
