/*
 * Lays out and drives a data-aware grid that shows a window of records, with the records running
 * down or, in vertical mode, across. The grid keeps raw coordinates that count the title and
 * indicator lines, and hands shape and sizes to a model and view that do not count the lines shown
 * as headers. Notices from the data set arrive through TGridDataLink and end in a layout, a scroll
 * or a refresh, which bring the record count, current cell and record bar into line. Clicks,
 * record keys and bar actions go the other way: they move the data set, and the grid follows its
 * notices. Column changes pass through InternalLayout, which rebuilds at once or, while a lock is
 * held, posts a message to do it later.
 */
#include "components/DBVGrid.h"

#include "components/DBVGridInput.h"
#include "components/DBVGridModel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QLocale>
#include <QScrollBar>
#include <algorithm>

using namespace DBVGrid;
using zelvar::components::DBVGridModel;
using zelvar::components::DBVGridView;

namespace {

// The deferred-layout message the grid posts to itself while a layout lock is held.
const QEvent::Type kDeferLayoutEvent = static_cast<QEvent::Type>(QEvent::User + 100);

// The field map holds this many entries at most.
constexpr int kMaxMapSize = 256;

// Runs a routine when the scope ends, also when an exception leaves it.
template <typename F> struct Finally {
    F f;
    // The routine runs inside a destructor, which is noexcept by default, so an exception thrown
    // by it would end the program. Keep these routines to flag and counter changes that cannot
    // throw.
    ~Finally() { f(); }
};
// Lets the compiler take F from the lambda in "Finally done{[this] {...}}", whose type cannot be
// written out.
template <typename F> Finally(F) -> Finally<F>;

} // namespace

// --- construction ------------------------------------------------------------------------------

TCustomVDBGrid::TCustomVDBGrid(QWidget* parent) : QWidget(parent)
{
    // The link, columns and bookmarks are made before the view, because the view asks the columns
    // for its headers.
    dataLink_ = std::make_unique<TGridDataLink>(this);
    columns_ = std::make_unique<TDBGridColumns>(this);
    bookmarks_ = std::make_unique<TBookmarkList>(this);
    options_ = {dgEditing,  dgTitles, dgIndicator,     dgColumnResize, dgColLines,
                dgRowLines, dgTabs,   dgConfirmDelete, dgCancelOnExit};
    if (QLocale::system().language() == QLocale::Korean) options_.Include(dgAlwaysShowEditor);
    indicators_ = makeIndicatorImages();
    titleFont_ = font();

    model_ = new DBVGridModel(this);
    view_ = new DBVGridView(this);
    view_->setModel(model_);
    recordBar_ = new QScrollBar(Qt::Vertical, this);
    recordBar_->setObjectName(QStringLiteral("RecordScrollBar"));
    // actionTriggered comes from user actions on the bar, not from setValue, so syncScrollBar can
    // place the bar without moving the data set in return.
    connect(recordBar_, &QScrollBar::actionTriggered, this, [this](int action) { recordBarAction(action); });
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    placeRecordBar();
    setFocusProxy(view_);

    // The size arrays must match the counts before applyShape, which reads them through pushSizes.
    // The input comes last because it watches a finished view.
    colWidths_.assign(colCount_, defaultColWidth_);
    rowHeights_.assign(rowCount_, defaultRowHeight_);
    applyShape();
    applyHeaderModes();
    installInput();
}

TCustomVDBGrid::~TCustomVDBGrid()
{
    // Set before the link is detached: the reactions to losing the data source then find the flag
    // and return without touching the layout or repainting.
    destroying_ = true;
    dataLink_->SetDataSource(nullptr);
    // The input handler watches the view and this grid and follows the focus; it must
    // not be reached by their last events, when this grid is no longer whole.
    input_->StopWatching();
    // The view asks the columns for its headers while it goes: it goes first.
    delete view_;
    view_ = nullptr;
}

// --- data source and selection ------------------------------------------------------------------------

void TCustomVDBGrid::SetDataSource(TDataSource* value)
{
    if (value == dataLink_->DataSource()) return;
    // Bookmarks mean something only in the data set they came from, so they go before the source
    // changes.
    bookmarks_->Clear();
    const bool wasActive = dataLink_->Active();
    dataLink_->SetDataSource(value);
    // The link reports a change of its state itself; an unchanged state still needs a layout.
    if (wasActive == dataLink_->Active()) LinkActive(dataLink_->Active());
}

// Fields run along the rows in vertical mode and along the columns otherwise. With an indicator,
// raw position 3 is column 2, and position 0 gives -1.
int TCustomVDBGrid::GetSelectedIndex() const
{
    return (vertical_ ? row_ : col_) - indicatorOffset_;
}

// Null when the current cell lies on the indicator or past the last column, or when the column has
// no bound field.
TField* TCustomVDBGrid::GetSelectedField() const
{
    const int index = GetSelectedIndex();
    if (index < 0 || index >= columns_->Count()) return nullptr;
    return columns_->Items(index)->Field();
}

// Takes a column index and clamps it into the grid instead of refusing it. With an indicator and
// five raw columns, index 7 becomes position 8, is held to the range 1 to 4, and so selects
// position 4, which is column 3. The inner max keeps the upper bound from falling below the lower
// one, which std::clamp does not allow.
void TCustomVDBGrid::SetSelectedIndex(int value)
{
    int position = std::clamp(value + indicatorOffset_, indicatorOffset_,
                              std::max(indicatorOffset_, (vertical_ ? rowCount_ : colCount_) - 1));
    if (vertical_) {
        if (position != row_ && SelectCell(col_, position)) moveColRow(col_, position);
    } else if (position != col_ && SelectCell(position, row_)) {
        moveColRow(position, row_);
    }
}

// Works in raw coordinates and moves only the grid's own cell; the data set stays on its record.
// SelectCell is asked first because it may change the frozen columns.
bool TCustomVDBGrid::FocusCell(int aCol, int aRow)
{
    if (aCol < 0 || aRow < 0 || aCol >= colCount_ || aRow >= rowCount_) return false;
    if (!SelectCell(aCol, aRow)) return false;
    moveColRow(aCol, aRow);
    return true;
}

// --- properties ------------------------------------------------------------------------------------

void TCustomVDBGrid::SetVertical(bool value)
{
    if (value == vertical_) return;
    vertical_ = value;
    switchingMode_ = true;
    // Remembered before the layout below clamps col_ and row_ to the new shape. syncCurrentCell
    // swaps the two, so field column 3 becomes field row 3 while the record position is taken from
    // the link.
    savedCol_ = col_;
    savedRow_ = row_;
    // syncCurrentCell clears the flag itself, but it returns early when the link is not active,
    // and the layout may throw; this covers both cases.
    Finally done{[this] { switchingMode_ = false; }};
    // The bar changes sides before the layout, so that the number of visible records is measured
    // with the space the new mode leaves.
    placeRecordBar();
    InternalLayout();
    applyHeaderModes();
    syncScrollBar();
    InvalidateGrid();
}

void TCustomVDBGrid::SetOnlyOne(bool value)
{
    if (value == onlyOne_) return;
    onlyOne_ = value;
    InternalLayout();
    syncScrollBar();
    InvalidateGrid();
}

// Stores the wish only. The count in force, fixedCols_, can be smaller for a while, since
// SelectCell lowers it when a cell inside the frozen part is chosen, and later returns to this
// value.
void TCustomVDBGrid::SetFixedColsProperty(int value)
{
    if (value == requestedFixedCols_) return;
    requestedFixedCols_ = value;
    InternalLayout();
}

void TCustomVDBGrid::SetGridStyle(TGridStyle value)
{
    if (value == gridStyle_) return;
    gridStyle_ = value;
    InvalidateGrid();
}

void TCustomVDBGrid::SetStripeColor(TColor value)
{
    if (value == stripeColor_) return;
    stripeColor_ = value;
    InvalidateGrid();
}

void TCustomVDBGrid::SetNullColor(TColor value)
{
    nullColor_ = value;
    InvalidateGrid();
}

void TCustomVDBGrid::SetShowNull(bool value)
{
    showNull_ = value;
    InvalidateGrid();
}

void TCustomVDBGrid::SetShowMemoText(bool value)
{
    if (value == showMemoText_) return;
    showMemoText_ = value;
    InvalidateGrid();
}

void TCustomVDBGrid::SetShowImages(bool value)
{
    if (value == showImages_) return;
    showImages_ = value;
    InvalidateGrid();
}

void TCustomVDBGrid::SetColor(TColor value)
{
    color_ = value;
    InvalidateGrid();
}

void TCustomVDBGrid::SetFixedColor(TColor value)
{
    fixedColor_ = value;
    InvalidateGrid();
}

void TCustomVDBGrid::SetDefaultColWidth(int value)
{
    if (value == defaultColWidth_) return;
    defaultColWidth_ = value;
    if (vertical_) {
        // Every record column has the default width.
        for (int i = titleOffset_; i < colCount_; ++i)
            colWidths_[i] = value;
        // Another column width means another number of records fit across, so after the sizes are
        // pushed the link's buffer, the record axis and the bar's page have to follow.
        pushSizes();
        syncRecordCount();
        syncScrollBar();
    } else {
        InternalLayout(); // columns without a field take the default width
    }
}

// Row selection rules out editing, so the request is normalized before it is compared or stored.
// Leaving multi-selection drops the bookmarks, and a layout runs only when an option that affects
// it has changed, once however many of them did.
void TCustomVDBGrid::SetOptions(const TDBGridOptions& value)
{
    TDBGridOptions options = value;
    if (options.Contains(dgRowSelect)) options.Exclude(dgEditing).Exclude(dgAlwaysShowEditor);
    rowSizing_ = false;
    if (options == options_) {
        // Even with equal options the header modes are applied again, since rowSizing_ has just
        // been switched off.
        applyHeaderModes();
        return;
    }
    const TDBGridOptions old = options_;
    options_ = options;
    if (old.Contains(dgMultiSelect) && !options.Contains(dgMultiSelect)) bookmarks_->Clear();
    applyHeaderModes();
    for (TDBGridOption o : {dgEditing, dgAlwaysShowEditor, dgTitles, dgIndicator, dgColLines, dgRowLines,
                            dgRowSelect, dgAlwaysShowSelection}) {
        if (old.Contains(o) != options.Contains(o)) {
            InternalLayout();
            break;
        }
    }
    InvalidateGrid();
}

void TCustomVDBGrid::SetTitleFont(const QFont& value)
{
    titleFont_ = value;
    // From here on the title font is the grid's own: changeEvent no longer replaces it when the
    // widget font changes.
    parentFont_ = false;
    if (options_.Contains(dgTitles)) InternalLayout();
}

void TCustomVDBGrid::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange && parentFont_) {
        titleFont_ = font();
        InternalLayout();
    } else if (event->type() == QEvent::EnabledChange) {
        InvalidateGrid();
    }
}

// --- the platform grid's coordinates ------------------------------------------------------------------

int TCustomVDBGrid::lineWidth(bool verticalLine) const
{
    return options_.Contains(verticalLine ? dgColLines : dgRowLines) ? 1 : 0;
}

int TCustomVDBGrid::ColWidths(int index) const
{
    return index >= 0 && index < colCount_ ? colWidths_[index] : 0;
}

// Takes a raw index and ignores one out of range. The value is stored unclamped because a negative
// width has a meaning: pushSizes hides such a column, and the band calculations skip it.
void TCustomVDBGrid::SetColWidths(int index, int value)
{
    if (index < 0 || index >= colCount_ || colWidths_[index] == value) return;
    colWidths_[index] = value;
    pushSizes();
    ColWidthsChanged();
}

int TCustomVDBGrid::RowHeights(int index) const
{
    return index >= 0 && index < rowCount_ ? rowHeights_[index] : 0;
}

void TCustomVDBGrid::SetRowHeights(int index, int value)
{
    if (index < 0 || index >= rowCount_ || rowHeights_[index] == value) return;
    rowHeights_[index] = value;
    pushSizes();
    RowHeightsChanged();
}

// The area left for scrolling cells, never negative. Layouts can run before the view is shown,
// when its viewport size says nothing yet, hence the estimate from the grid's own size.
QSize TCustomVDBGrid::viewportSize() const
{
    if (view_->isVisible()) return view_->viewport()->size();
    // Not shown yet: the grid's area less the fixed band and the record scroll bar.
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    int w = width() - (vertical_ ? 0 : bar);
    int h = height() - (vertical_ ? bar : 0);
    w -= FixedBandWidth();
    if (view_->headerRows() > 0) h -= rowHeights_[0] + lineWidth(false);
    return {std::max(w, 0), std::max(h, 0)};
}

// Whole records that fit: a viewport 200 high with rows of 17 and a line of 1 gives 200 / 18 = 11.
// The result is at least 1, which keeps the link's buffer from being sized to zero, and the
// minimum pitch of 1 prevents a division by zero.
int TCustomVDBGrid::VisibleRowCount() const
{
    const int pitch = std::max(1, defaultRowHeight_ + lineWidth(false));
    return std::max(1, viewportSize().height() / pitch);
}

int TCustomVDBGrid::VisibleColCount() const
{
    const int pitch = std::max(1, defaultColWidth_ + lineWidth(true));
    return std::max(1, viewportSize().width() / pitch);
}

// Frozen columns that hold data, so without the indicator: three fixed grid columns with an
// indicator give 2. In vertical mode the answer is 0, as the fixed column holds titles.
int TCustomVDBGrid::FrozenDataCols() const
{
    if (vertical_) return 0;
    return std::clamp(gridFixedCols_ - indicatorOffset_, 0, std::max(0, colCount_ - indicatorOffset_));
}

// Adds up the header column and the frozen columns, each with its line, and leaves out hidden
// ones. An indicator of 11 and frozen widths of 60 and -1 with lines on give 12 + 61 = 73.
int TCustomVDBGrid::FixedBandWidth() const
{
    const int hc = view_->headerCols(), vl = lineWidth(true);
    int w = hc > 0 ? std::max(colWidths_[0], 0) + vl : 0;
    for (int i = hc; i < hc + FrozenDataCols(); ++i)
        if (colWidths_[i] >= 0) w += colWidths_[i] + vl;
    return w;
}

// Draws one raw row of the band from left to right, because the view itself hides the frozen
// columns. The steps in x must agree with FixedBandWidth, MouseCoord and CellRect, or a click
// would land on another cell than the one painted there.
void TCustomVDBGrid::PaintFixedBand(QPainter* painter, int aRow, const QRect& rect)
{
    const int hc = view_->headerCols(), vl = lineWidth(true);
    const int frozen = FrozenDataCols();
    int x = rect.left();
    if (hc > 0) {
        // With nothing frozen the header cell takes the whole width it is given; MouseCoord makes
        // the same choice for clicks.
        const int w = frozen == 0 ? rect.width() : std::max(colWidths_[0], 0) + vl;
        PaintCell(painter, 0, aRow, QRect(x, rect.top(), w, rect.height()));
        x += w;
    }
    for (int i = hc; i < hc + frozen; ++i) {
        if (colWidths_[i] < 0) continue;
        const int w = colWidths_[i] + vl;
        PaintCell(painter, i, aRow, QRect(x, rect.top(), w, rect.height()));
        x += w;
    }
}

// Turns a point in the grid's coordinates into raw cell indices, with -1 on an axis where no cell
// lies. The view counts neither its header column nor its header row, so their counts are added to
// what it returns.
void TCustomVDBGrid::MouseCoord(int x, int y, int& aCol, int& aRow) const
{
    aCol = aRow = -1;
    const QPoint p = view_->mapFrom(this, QPoint(x, y));
    if (!view_->rect().contains(p)) return;
    const QRect vp = view_->viewport()->geometry();
    if (p.x() < vp.left()) {
        // The fixed band: the indicator, then the frozen data columns.
        const int hc = view_->headerCols(), vl = lineWidth(true);
        // Starts at the left edge of the band. The loop below moves this edge over one shown
        // column at a time, and the first column whose right edge lies beyond the point is the one
        // hit.
        int right = vp.left() - FixedBandWidth();
        if (hc > 0) {
            right += std::max(colWidths_[0], 0) + vl;
            if (p.x() < right || FrozenDataCols() == 0) aCol = 0;
        }
        for (int i = hc; aCol < 0 && i < hc + FrozenDataCols(); ++i) {
            if (colWidths_[i] < 0) continue;
            right += colWidths_[i] + vl;
            if (p.x() < right) aCol = i;
        }
    } else {
        const int c = view_->columnAt(p.x() - vp.left());
        aCol = c < 0 ? -1 : c + view_->headerCols();
    }
    if (p.y() < vp.top()) {
        aRow = view_->headerRows() > 0 ? 0 : -1;
    } else {
        const int r = view_->rowAt(p.y() - vp.top());
        aRow = r < 0 ? -1 : r + view_->headerRows();
    }
}

// The inverse of MouseCoord: the area of a raw cell in the grid's coordinates, without its grid
// lines. Cells in the band are summed up from the stored widths, the others are asked from the
// view. Hidden or zero-sized cells give an empty rectangle.
QRect TCustomVDBGrid::CellRect(int aCol, int aRow) const
{
    const int hc = view_->headerCols(), hr = view_->headerRows();
    const QRect vp = view_->viewport()->geometry();
    int x, w, y, h;
    const int frozen = FrozenDataCols();
    if (aCol < hc + frozen) {
        // In the fixed band, left of the scrolling cells.
        const int vl = lineWidth(true);
        x = vp.left() - FixedBandWidth();
        // The header column itself starts at the band's edge; the frozen columns start after it.
        if (hc > 0 && aCol > 0) x += std::max(colWidths_[0], 0) + vl;
        for (int i = hc; i < aCol; ++i)
            if (colWidths_[i] >= 0) x += colWidths_[i] + vl;
        if (aCol < hc)
            w = frozen == 0 ? FixedBandWidth() : std::max(colWidths_[0], 0) + vl;
        else
            w = colWidths_[aCol] < 0 ? 0 : colWidths_[aCol] + vl;
    } else {
        x = vp.left() + view_->columnViewportPosition(aCol - hc);
        w = view_->columnWidth(aCol - hc);
    }
    if (aRow < hr) {
        y = vp.top() - view_->horizontalHeader()->height();
        h = view_->horizontalHeader()->height();
    } else {
        y = vp.top() + view_->rowViewportPosition(aRow - hr);
        h = view_->rowHeight(aRow - hr);
    }
    if (w <= 0 || h <= 0 || (aCol >= hc + frozen && view_->isColumnHidden(aCol - hc))) return {};
    return QRect(view_->mapTo(this, QPoint(x, y)), QSize(w - lineWidth(true), h - lineWidth(false)));
}

// Keeps at least one column. Columns that stay keep their widths and new ones get the default. The
// width array and col_ are put right before applyShape, which reads the widths for the new count.
void TCustomVDBGrid::setColCount(int value)
{
    value = std::max(value, 1);
    if (value == colCount_) return;
    colCount_ = value;
    colWidths_.resize(value, defaultColWidth_);
    col_ = std::min(col_, value - 1);
    applyShape();
}

void TCustomVDBGrid::setRowCount(int value)
{
    value = std::max(value, 1);
    if (value == rowCount_) return;
    rowCount_ = value;
    rowHeights_.resize(value, defaultRowHeight_);
    row_ = std::min(row_, value - 1);
    applyShape();
}

// Leaves at least one column outside the frozen part. A current cell that would fall inside it is
// moved to the first scrolling column.
void TCustomVDBGrid::setGridFixedCols(int value)
{
    value = std::clamp(value, 0, std::max(colCount_ - 1, 0));
    const bool changed = value != gridFixedCols_;
    gridFixedCols_ = value;
    if (col_ < gridFixedCols_ && gridFixedCols_ < colCount_) col_ = gridFixedCols_;
    // The frozen columns move between the fixed band and the scrolling cells.
    if (changed && view_) applyShape();
}

void TCustomVDBGrid::setFixedRows(int value)
{
    fixedRows_ = std::clamp(value, 0, std::max(rowCount_ - 1, 0));
    if (row_ < fixedRows_ && fixedRows_ < rowCount_) row_ = fixedRows_;
}

// Records run along the columns in vertical mode and along the rows otherwise; the layout code
// sizes them through here without caring which.
void TCustomVDBGrid::setRecordAxisCount(int value)
{
    if (vertical_)
        setColCount(value);
    else
        setRowCount(value);
}

// The model counts neither header line: 11 raw rows with a title row become 10 model rows. The
// vertical header is also shown without an indicator as soon as columns are frozen, since it is
// the place they are painted in.
void TCustomVDBGrid::applyShape()
{
    model_->setShape(rowCount_ - view_->headerRows(), colCount_ - view_->headerCols());
    view_->verticalHeader()->setVisible(view_->headerCols() > 0 || FrozenDataCols() > 0);
    view_->horizontalHeader()->setVisible(view_->headerRows() > 0);
    pushSizes();
}

// Hands the raw widths and heights to the view; a grid line takes one more pixel.
void TCustomVDBGrid::pushSizes()
{
    const int hc = view_->headerCols(), hr = view_->headerRows();
    const int vl = lineWidth(true), hl = lineWidth(false);
    const int frozen = FrozenDataCols();
    if (hc > 0 || frozen > 0) view_->verticalHeader()->setFixedWidth(FixedBandWidth());
    if (hr > 0) view_->horizontalHeader()->setFixedHeight(std::max(rowHeights_[0], 0) + hl);
    QHeaderView* hh = view_->horizontalHeader();
    QHeaderView* vh = view_->verticalHeader();
    const int recordPitch = vertical_ ? defaultColWidth_ + vl : defaultRowHeight_ + hl;
    // Records share one size, so the record axis also gets it as its default for sections not yet
    // created.
    view_->setDefaultSectionSize(vertical_ ? Qt::Horizontal : Qt::Vertical, recordPitch);
    // Bounded by the header's count as well as by the grid's, since the two can differ while the
    // shape is changing.
    for (int i = hc; i < colCount_ && i - hc < hh->count(); ++i) {
        // Frozen columns are shown in the fixed band instead.
        const bool hidden = colWidths_[i] < 0 || i - hc < frozen;
        view_->setColumnShown(i - hc, !hidden);
        if (!hidden) view_->setSectionSize(Qt::Horizontal, i - hc, colWidths_[i] + vl);
    }
    for (int i = hr; i < rowCount_ && i - hr < vh->count(); ++i)
        view_->setSectionSize(Qt::Vertical, i - hr, std::max(rowHeights_[i], 0) + hl);
}

void TCustomVDBGrid::placeRecordBar()
{
    auto* grid = static_cast<QGridLayout*>(layout());
    // Both widgets leave the layout first, as they are added again at cells that depend on the
    // mode.
    grid->removeWidget(view_);
    grid->removeWidget(recordBar_);
    grid->addWidget(view_, 0, 0);
    recordBar_->setOrientation(vertical_ ? Qt::Horizontal : Qt::Vertical);
    if (vertical_)
        grid->addWidget(recordBar_, 1, 0);
    else
        grid->addWidget(recordBar_, 0, 1);
    // The view's own bar scrolls the data columns; the record axis has the grid's bar.
    view_->setVerticalScrollBarPolicy(vertical_ ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    view_->setHorizontalScrollBarPolicy(vertical_ ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    // Applies the geometry now instead of with the next event, because the callers measure the
    // visible records right afterwards.
    grid->activate();
}

void TCustomVDBGrid::applyHeaderModes()
{
    const bool sizing = options_.Contains(dgColumnResize);
    QHeaderView* hh = view_->horizontalHeader();
    QHeaderView* vh = view_->verticalHeader();
    hh->setSectionResizeMode(sizing ? QHeaderView::Interactive : QHeaderView::Fixed);
    vh->setSectionResizeMode(rowSizing_ ? QHeaderView::Interactive : QHeaderView::Fixed);
    // Column moving in normal mode, row moving in vertical mode.
    hh->setSectionsMovable(sizing && !vertical_);
    vh->setSectionsMovable(sizing && vertical_);
}

// Sets the current cell without any check: range and permission are the caller's business, and the
// data set is not moved.
void TCustomVDBGrid::moveColRow(int aCol, int aRow)
{
    col_ = aCol;
    row_ = aRow;
    InvalidateGrid();
}

// --- layout ----------------------------------------------------------------------------------------

void TCustomVDBGrid::BeginUpdate()
{
    ++updateLock_;
}

void TCustomVDBGrid::EndUpdate()
{
    // A call without a matching BeginUpdate is ignored, so the counter cannot go below zero.
    if (updateLock_ > 0) --updateLock_;
}

// Locks nest. The outermost one also holds back the columns' updates, and every BeginLayout needs
// its EndLayout.
void TCustomVDBGrid::BeginLayout()
{
    BeginUpdate();
    if (layoutLock_ == 0) columns_->BeginUpdate();
    ++layoutLock_;
}

// Only the outermost call rebuilds, and it does so while the lock is still held: a layout asked
// for during the rebuild is posted for later instead of starting a second one inside the first.
void TCustomVDBGrid::EndLayout()
{
    if (layoutLock_ <= 0) return;
    // Releases the locks also when the rebuild throws, for instance on too many columns. The
    // columns' counter is lowered directly, without going through the columns' own EndUpdate.
    Finally release{[this] {
        if (layoutLock_ == 1 && columns_->updateCount_ > 0) --columns_->updateCount_;
        --layoutLock_;
        EndUpdate();
    }};
    if (layoutLock_ == 1) rebuildLayout();
}

// At most one message is under way, however many layouts are asked for. Qt owns the event once it
// is posted.
void TCustomVDBGrid::postDeferredLayout()
{
    if (layoutPending_ || destroying_) return;
    layoutPending_ = true;
    QCoreApplication::postEvent(this, new QEvent(kDeferLayoutEvent));
}

bool TCustomVDBGrid::event(QEvent* event)
{
    if (event->type() == kDeferLayoutEvent) {
        if (!layoutPending_) return true; // dropped by a full layout meanwhile
        layoutPending_ = false;
        if (updateLock_ == 0 && layoutLock_ == 0) {
            BeginLayout();
            EndLayout();
        } else {
            // Still locked: the message goes back into the queue, so the layout is not lost when
            // the lock outlasts this event.
            postDeferredLayout();
        }
        return true;
    }
    return QWidget::event(event);
}

// Asks for a new layout. The field axis is sized at once even under a lock, so that positions used
// before the deferred rebuild already fit the present columns.
void TCustomVDBGrid::InternalLayout()
{
    if (destroying_) return;
    if (columns_->Count() > 0) {
        if (vertical_) {
            setRowCount(columns_->Count() + indicatorOffset_);
        } else {
            setColCount(columns_->Count() + indicatorOffset_);
            // SetFixedCols does nothing when its value is already in force. Going through the
            // indicator's count first makes the requested value be applied and clamped again for
            // the new number of columns.
            SetFixedCols(indicatorOffset_);
            SetFixedCols(requestedFixedCols_);
            Scroll(0);
        }
    }
    if (updateLock_ == 0 && layoutLock_ == 0) {
        BeginLayout();
        EndLayout();
    } else {
        postDeferredLayout();
    }
}

bool TCustomVDBGrid::customizedColumns() const
{
    return columns_->State() == csCustomized;
}

// Decides which fields the grid shows and in what order. Customized columns give their own names,
// and the sparse map keeps a name that has no field, so map and column indices stay equal.
// Otherwise the visible fields are taken. The data set is used unchecked, so the link must be
// active.
void TCustomVDBGrid::DefineFieldMap()
{
    TDataSet* ds = dataLink_->DataSet();
    if (customizedColumns()) {
        dataLink_->SparseMap = true;
        for (int i = 0; i < columns_->Count(); ++i)
            dataLink_->AddMapping(columns_->Items(i)->FieldName());
    } else {
        dataLink_->SparseMap = false;
        std::vector<TField*> visible;
        for (int i = 0; i < ds->FieldCount(); ++i)
            if (ds->Fields(i)->Visible()) visible.push_back(ds->Fields(i));
        // Columns the user moved keep their places while the fields stay the same.
        if (fieldOrder_.size() == visible.size() &&
            std::is_permutation(fieldOrder_.begin(), fieldOrder_.end(), visible.begin()))
            visible = fieldOrder_;
        else
            fieldOrder_.clear();
        for (TField* field : visible)
            dataLink_->AddMapping(field->FieldName());
    }
}

// Ties the column objects to the fields after the map has been built. Customized columns look up
// their field by name and lose it while the link is not active. Default columns are added or
// dropped until there is one for each map entry. The list is changed directly, without a notice
// that would ask for another layout.
void TCustomVDBGrid::rebindColumns()
{
    TDataSet* ds = dataLink_->Active() ? dataLink_->DataSet() : nullptr;
    if (customizedColumns()) {
        for (int i = 0; i < columns_->Count(); ++i) {
            TColumn* c = columns_->Items(i);
            c->field_ = ds ? ds->FindField(c->FieldName()) : nullptr;
        }
        return;
    }
    // Default columns follow the field map in order.
    const int n = dataLink_->FieldCount();
    while (columns_->Count() > n)
        columns_->items_.pop_back();
    while (columns_->Count() < n) {
        columns_->items_.push_back(std::make_unique<TColumn>(columns_.get()));
        columns_->items_.back()->isDefault_ = true;
    }
    for (int i = 0; i < n; ++i) {
        TColumn* c = columns_->Items(i);
        TField* f = dataLink_->Fields(i);
        if (c->field_ != f || (f && c->fieldName_ != f->FieldName())) {
            c->fieldName_ = f ? f->FieldName() : QString();
            c->field_ = f;
        }
    }
}

// The full layout, normally reached through EndLayout. The order matters: the options give the
// offsets, the map gives the columns, the columns give the counts, and only then can records, row
// heights and the current cell be fitted to the shape.
void TCustomVDBGrid::rebuildLayout()
{
    // Cleared first, so a message still in the queue finds nothing to do, while a request made
    // during this rebuild can post a new one.
    layoutPending_ = false;
    // Default columns give way to customized ones.
    if (customizedColumns()) {
        auto& items = columns_->items_;
        items.erase(std::remove_if(items.begin(), items.end(), [](const auto& c) { return c->isDefault_; }),
                    items.end());
    }
    indicatorOffset_ = options_.Contains(dgIndicator) ? 1 : 0;
    dataLink_->ClearMapping();
    try {
        if (dataLink_->Active()) DefineFieldMap();
    } catch (...) {
        // A map that failed halfway is emptied and the columns are bound to that, so none of them
        // keeps a field from the old layout. The caller still gets the exception.
        dataLink_->ClearMapping();
        rebindColumns();
        throw;
    }
    rebindColumns();
    titleOffset_ = options_.Contains(dgTitles) ? 1 : 0;
    if (vertical_) {
        setRowCount(columns_->Count() + indicatorOffset_);
        setFixedRows(indicatorOffset_);
    } else {
        setColCount(columns_->Count() + indicatorOffset_);
        // With an indicator and four columns there are five grid columns, so a wish for 6 frozen
        // ones is held to 4, while the indicator stays fixed in any case.
        setGridFixedCols(std::max(indicatorOffset_, std::min(fixedCols_, colCount_ - 1)));
    }
    // Needed even when no count changed: switching the titles or the indicator moves the border
    // between headers and cells, and the setters above act only on a changed count.
    applyShape();
    syncRecordCount();
    measureRowHeights();
    SetColumnAttributes();
    syncCurrentCell();
    InvalidateGrid();
}

// Fits the record axis to the screen and the data. The link's buffer is set to the number of
// records that fit, then the axis gets one line per buffered record plus the title: 3 records
// under a title make 4 rows. A closed or empty data set shows one blank line.
void TCustomVDBGrid::syncRecordCount()
{
    if (inSync_ || destroying_) return;
    const int old = recordAxisCount();
    if (old <= titleOffset_) setRecordAxisCount(titleOffset_ + 1);
    if (vertical_) {
        // In vertical mode the title column is the only fixed one, so the requested number is
        // overwritten too.
        requestedFixedCols_ = titleOffset_;
        fixedCols_ = titleOffset_;
        setGridFixedCols(titleOffset_);
    } else {
        setFixedRows(titleOffset_);
    }
    TDataSet* ds = dataLink_->DataSet();
    if (dataLink_->Active() && ds && !ds->IsEmpty()) {
        // Changing the buffer can bring notices from the link back to this grid; the flag stops
        // them from entering this method again. The inner block ends it before the axis is
        // resized.
        inSync_ = true;
        {
            Finally leave{[this] { inSync_ = false; }};
            dataLink_->SetBufferCount(onlyOne_ ? 1 : (vertical_ ? VisibleColCount() : VisibleRowCount()));
        }
        setRecordAxisCount(onlyOne_ ? titleOffset_ + 1 : dataLink_->RecordCount() + titleOffset_);
        if (options_.Contains(dgRowSelect) && !vertical_) view_->scrollToTop();
        syncCurrentCell();
    } else {
        setRecordAxisCount(titleOffset_ + 1);
    }
    if (old != recordAxisCount()) InvalidateGrid();
}

void TCustomVDBGrid::syncCurrentCell()
{
    if (!dataLink_->Active() || destroying_) return;
    int c = col_, r = row_;
    if (switchingMode_) {
        c = savedRow_;
        r = savedCol_;
    }
    int target = dataLink_->ActiveRecord() + titleOffset_;
    if (!vertical_) target = std::min(target, VisibleRowCount());
    const int current = vertical_ ? col_ : row_;
    if (!switchingMode_ && current == target) return;
    switchingMode_ = false;
    // While the shape is still changing the target may lie outside: keep it inside.
    const int nc = std::clamp(vertical_ ? target : c, std::min(gridFixedCols_, colCount_ - 1), colCount_ - 1);
    const int nr = std::clamp(vertical_ ? r : target, std::min(fixedRows_, rowCount_ - 1), rowCount_ - 1);
    moveColRow(nc, nr);
}

// Describes the record position to the bar. A sequenced data set gives true record numbers: 100
// records with a page of 10 store a Max of 109, and the bar runs from 1 to 109 - 10 + 1 = 100.
// Others get five positions, with 0 for the start, 4 for the end and 2 for anywhere between.
void TCustomVDBGrid::syncScrollBar()
{
    if (!dataLink_->Active() || destroying_) return;
    TDataSet* ds = dataLink_->DataSet();
    TScrollInfo si;
    if (ds->IsSequenced()) {
        si.Min = 1;
        si.Page = vertical_ ? VisibleColCount() : VisibleRowCount();
        si.Max = ds->RecordCount() + si.Page - 1;
        const TDataSetState st = ds->State();
        // In other states, such as an insert, the bar keeps the position it last had instead of
        // asking for a record number.
        si.Pos = (st == dsBrowse || st == dsEdit) ? ds->RecNo() : scrollInfo_.Pos;
    } else {
        si.Min = 0;
        si.Max = 4;
        si.Page = 0;
        si.Pos = ds->Bof() ? 0 : ds->Eof() ? 4 : 2;
    }
    if (si == scrollInfo_) return;
    scrollInfo_ = si;
    // The bar is only brought up to date here; nobody should take its new range and value for an
    // action of the user.
    const QSignalBlocker block(recordBar_);
    if (si.Page > 0) {
        recordBar_->setRange(si.Min, std::max(si.Min, si.Max - si.Page + 1));
        recordBar_->setPageStep(si.Page);
    } else {
        recordBar_->setRange(si.Min, si.Max);
        recordBar_->setPageStep(1);
    }
    recordBar_->setValue(si.Pos);
}

// Turns a bar action into a move of the data set. While the action is being reported only the
// slider position is new, not yet the value, which is why sliderPosition is read.
void TCustomVDBGrid::recordBarAction(int action)
{
    TDataSet* ds = dataLink_->DataSet();
    if (!dataLink_->Active() || !ds) return;
    view_->setFocus(Qt::OtherFocusReason);
    const int page = vertical_ ? VisibleColCount() : VisibleRowCount();
    const int position = recordBar_->sliderPosition();
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
        // One step scrolls the window, not just the cell: from active record 4 a move of -5
        // reaches the record just above the first one shown.
        ds->MoveBy(-dataLink_->ActiveRecord() - 1);
        break;
    case QAbstractSlider::SliderSingleStepAdd:
        // The same downwards: with 10 records shown and number 4 active, a move of 6 reaches the
        // first record below the window.
        ds->MoveBy(dataLink_->RecordCount() - dataLink_->ActiveRecord());
        break;
    case QAbstractSlider::SliderPageStepSub:
        ds->MoveBy(-page);
        break;
    case QAbstractSlider::SliderPageStepAdd:
        ds->MoveBy(page);
        break;
    case QAbstractSlider::SliderMove:
        if (ds->IsSequenced()) {
            if (position <= 1)
                ds->First();
            else if (position >= ds->RecordCount())
                ds->Last();
            else
                ds->SetRecNo(position);
        } else {
            // Here the slider has only the five positions set in syncScrollBar: the ends go to the
            // first or last record, 1 and 3 move a page, and the middle does nothing.
            switch (position) {
            case 0:
                ds->First();
                break;
            case 1:
                ds->MoveBy(-page);
                break;
            case 3:
                ds->MoveBy(page);
                break;
            case 4:
                ds->Last();
                break;
            default:
                break;
            }
        }
        break;
    case QAbstractSlider::SliderToMinimum:
        ds->First();
        break;
    case QAbstractSlider::SliderToMaximum:
        ds->Last();
        break;
    default:
        break;
    }
    syncScrollBar();
    // The bar takes its slider position as its value when this handler returns. Writing the
    // position back replaces the one the action proposed with the one the data set really reached.
    recordBar_->setSliderPosition(scrollInfo_.Pos);
}

void TCustomVDBGrid::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    viewportResized();
}

// The screen holds another number of records: the record axis follows.
void TCustomVDBGrid::viewportResized()
{
    // Under an update lock the view is only repainted; the records are not counted again in the
    // middle of a change.
    if (updateLock_ == 0) {
        syncRecordCount();
        syncScrollBar();
    }
    InvalidateGrid();
}

// The view's cells and its two headers paint on separate viewports, so each needs its own update,
// and so do buttons inside the view such as the corner button of a table.
void TCustomVDBGrid::InvalidateGrid()
{
    if (destroying_) return;
    view_->viewport()->update();
    view_->horizontalHeader()->viewport()->update();
    view_->verticalHeader()->viewport()->update();
    for (QWidget* w : view_->findChildren<QAbstractButton*>())
        w->update();
}

// Repaints the whole grid; the cell given makes no difference.
void TCustomVDBGrid::InvalidateCell(int, int)
{
    InvalidateGrid();
}

QWidget* TCustomVDBGrid::ViewPort() const
{
    return view_->viewport();
}

// --- fixed columns and cell choice ---------------------------------------------------------------------

void TCustomVDBGrid::SetFixedCols(int value)
{
    value = std::max(value, options_.Contains(dgIndicator) ? 1 : 0);
    if (value == fixedCols_) return;
    TDataSet* ds = DataSource() ? DataSource()->DataSet() : nullptr;
    if (ds && ds->Active()) {
        value = std::min(value, colCount_ - 1);
        value = std::max(value, options_.Contains(dgIndicator) ? 1 : 0);
        fixedCols_ = value;
        setGridFixedCols(value);
    } else {
        fixedCols_ = value;
    }
    InvalidateGrid();
}

// Makes a raw cell ready to become the current one and tells whether it may. Choosing a column
// inside the frozen part shrinks that part so the cell can scroll, and choosing one beyond it
// restores the request. With 3 requested, column 2 lowers the count to 2 and column 4 brings back
// 3. A failure on the way refuses the cell.
bool TCustomVDBGrid::SelectCell(int aCol, int aRow)
{
    (void)aRow;
    try {
        if (vertical_) return true;
        if (requestedFixedCols_ >= aCol)
            SetFixedCols(aCol);
        else if (requestedFixedCols_ != fixedCols_)
            SetFixedCols(requestedFixedCols_);
        return true;
    } catch (...) {
        return false;
    }
}

// --- data link reactions ---------------------------------------------------------------------------------

void TCustomVDBGrid::LinkActive(bool value)
{
    if (!value) fieldOrder_.clear(); // the fields go with the closed data set
    bookmarks_->LinkActive(value);
    try {
        InternalLayout();
    } catch (...) {
        syncScrollBar();
        throw;
    }
    syncScrollBar();
    if (value) {
        dataWidths_.clear();
        for (int i = 0; i < columns_->Count(); ++i)
            dataWidths_ << QString::number(columns_->Items(i)->Width());
    }
}

// The distance is not needed, because the new state is read from the link. Records are counted
// again only when the active one lies past the lines now shown.
void TCustomVDBGrid::Scroll(int distance)
{
    (void)distance;
    if (!dataLink_->Active() || destroying_) return;
    if (dataLink_->ActiveRecord() >= recordAxisCount() - titleOffset_) syncRecordCount();
    syncScrollBar();
    syncCurrentCell();
    InvalidateGrid();
}

void TCustomVDBGrid::RefreshFromDataSet()
{
    if (destroying_) return;
    // The record count comes first: the current cell is clamped to the axis, so an old count could
    // leave it on the wrong line.
    syncRecordCount();
    syncScrollBar();
    syncCurrentCell();
    InvalidateGrid();
}

void TCustomVDBGrid::EditingChanged()
{
    if (options_.Contains(dgIndicator)) InvalidateGrid();
}

void TCustomVDBGrid::RecordChanged(TField*)
{
    InvalidateGrid();
}

void TCustomVDBGrid::TopLeftChanged()
{
    if (options_.Contains(dgTitles) && dataLink_->Active()) view_->horizontalHeader()->viewport()->update();
}

// --- the mouse and keys of the view
// ---------------------------------------------------------------------------

void TCustomVDBGrid::viewMousePress(int aCol, int aRow, Qt::MouseButton button)
{
    TDataSet* ds = dataLink_->DataSet();
    if (button != Qt::LeftButton || !dataLink_->Active() || !ds) return;
    const int recordRow = (vertical_ ? aCol : aRow) - titleOffset_;
    if (recordRow < 0 || recordRow >= dataLink_->RecordCount()) return;
    if (!SelectCell(aCol, aRow)) return;
    if (vertical_)
        row_ = aRow;
    else
        col_ = aCol;
    ds->MoveBy(recordRow - dataLink_->ActiveRecord());
    InvalidateGrid();
}

// Returns true when the key was used, and false leaves it to the caller. Field keys stop at the
// first and last column because SetSelectedIndex clamps.
bool TCustomVDBGrid::viewKey(int key)
{
    TDataSet* ds = dataLink_->DataSet();
    if (!dataLink_->Active() || !ds) return false;
    const int page = vertical_ ? VisibleColCount() : VisibleRowCount();
    // In vertical mode the field rows take Up and Down, the records Left and Right.
    const int recordBack = vertical_ ? Qt::Key_Left : Qt::Key_Up;
    const int recordOn = vertical_ ? Qt::Key_Right : Qt::Key_Down;
    const int fieldBack = vertical_ ? Qt::Key_Up : Qt::Key_Left;
    const int fieldOn = vertical_ ? Qt::Key_Down : Qt::Key_Right;
    if (key == recordBack)
        ds->MoveBy(-1);
    else if (key == recordOn)
        ds->MoveBy(1);
    else if (key == Qt::Key_PageUp)
        ds->MoveBy(-page);
    else if (key == Qt::Key_PageDown)
        ds->MoveBy(page);
    else if (key == fieldBack)
        SetSelectedIndex(GetSelectedIndex() - 1);
    else if (key == fieldOn)
        SetSelectedIndex(GetSelectedIndex() + 1);
    else
        return false;
    return true;
}

void TCustomVDBGrid::headerSectionMoved(Qt::Orientation orientation, int from, int to)
{
    QHeaderView* header = orientation == Qt::Horizontal ? view_->horizontalHeader() : view_->verticalHeader();
    // The column objects take the new order; the sections go back to their places.
    {
        // Moving the section back would itself be reported as a move and lead here again.
        const QSignalBlocker block(header);
        header->moveSection(to, from);
    }
    if (orientation == Qt::Horizontal && !vertical_) {
        // The grid column takes its width along.
        const int rawFrom = from + view_->headerCols(), rawTo = to + view_->headerCols();
        if (rawFrom < colCount_ && rawTo < colCount_) {
            const int width = colWidths_[rawFrom];
            // After the removal, inserting at the target index is right in both directions: widths
            // 11, 50, 60, 70 with raw 1 moved to 3 become 11, 60, 70, 50.
            colWidths_.erase(colWidths_.begin() + rawFrom);
            colWidths_.insert(colWidths_.begin() + rawTo, width);
            pushSizes();
        }
        ColumnMoved(rawFrom, rawTo);
    } else if (orientation == Qt::Vertical && vertical_)
        RowMoved(from + view_->headerRows(), to + view_->headerRows());
}

// Takes raw indices and ignores moves that touch the indicator. The handler OnColumnMoved also
// receives raw indices, not column numbers.
void TCustomVDBGrid::ColumnMoved(int fromIndex, int toIndex)
{
    const int from = fromIndex - indicatorOffset_, to = toIndex - indicatorOffset_;
    if (from < 0 || to < 0 || from >= columns_->Count() || to >= columns_->Count()) return;
    if (!customizedColumns()) {
        // Default columns follow the field map: it takes the new order first.
        fieldOrder_.clear();
        for (int i = 0; i < columns_->Count(); ++i)
            fieldOrder_.push_back(columns_->Items(i)->Field());
        TField* moved = fieldOrder_[from];
        fieldOrder_.erase(fieldOrder_.begin() + from);
        fieldOrder_.insert(fieldOrder_.begin() + to, moved);
    }
    columns_->Move(from, to);
    if (OnColumnMoved) OnColumnMoved(this, fromIndex, toIndex);
}

// Only vertical mode moves rows, and there the rows are the fields, with the indicator line
// counted in the same way.
void TCustomVDBGrid::RowMoved(int fromIndex, int toIndex)
{
    ColumnMoved(fromIndex, toIndex);
}

// --- TGridDataLink ----------------------------------------------------------------------------------------

namespace DBVGrid {

// The map holds names, not pointers, and the field is looked up on each call, so no pointer to a
// field of a closed data set is kept here.
TField* TGridDataLink::Fields(int index) const
{
    if (index < 0 || index >= FieldCount() || !DataSet()) return nullptr;
    return DataSet()->FindField(map_[index]);
}

// Adds one entry and returns false for a name without a field, unless the map is sparse and keeps
// it as given. A found field is stored under its own spelling of the name. The 257th entry throws.
bool TGridDataLink::AddMapping(const QString& fieldName)
{
    if (FieldCount() >= kMaxMapSize)
        throw EInvalidGridOperation(QStringLiteral("グリッドの 256 カラム数の限界を超えました"));
    TField* field = DataSet() ? DataSet()->FindField(fieldName) : nullptr;
    if (!field && !SparseMap) return false;
    map_.push_back(field ? field->FieldName() : fieldName);
    return true;
}

void TGridDataLink::ClearMapping()
{
    map_.clear();
}

// Undoes in two stages. Changed text not yet written is dropped by showing the record's value
// again; without such text the edit of the whole record is cancelled.
void TGridDataLink::Reset()
{
    if (modified_)
        RecordChanged(nullptr);
    else if (DataSet())
        DataSet()->Cancel();
}

void TGridDataLink::ActiveChanged()
{
    grid_->LinkActive(Active());
    modified_ = false;
}

void TGridDataLink::DataSetChanged()
{
    grid_->RefreshFromDataSet();
    modified_ = false;
}

void TGridDataLink::DataSetScrolled(int distance)
{
    grid_->Scroll(distance);
}

// Goes to the first column that shows the field and gives the view the focus. A null field, or one
// not shown, changes nothing.
void TGridDataLink::FocusControl(TField* field)
{
    if (!field) return;
    for (int i = 0; i < grid_->Columns()->Count(); ++i) {
        if (grid_->Columns()->Items(i)->Field() == field) {
            grid_->SetSelectedIndex(i);
            grid_->view_->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

void TGridDataLink::EditingChanged()
{
    grid_->EditingChanged();
}

void TGridDataLink::LayoutChanged()
{
    // Tells the grid that this layout comes from the data set. The guard clears the mark even when
    // the layout throws, and the base class is told only after the layout has succeeded.
    grid_->layoutFromDataSet_ = true;
    {
        Finally leave{[this] { grid_->layoutFromDataSet_ = false; }};
        grid_->InternalLayout();
    }
    TDataLink::LayoutChanged();
}

void TGridDataLink::RecordChanged(TField* field)
{
    grid_->RecordChanged(field);
    modified_ = false;
}

// Writes pending text into the record. If writing throws, modified_ stays set, so the text still
// counts as unsaved, while the guard ends the inUpdateData_ mark in either case.
void TGridDataLink::UpdateData()
{
    inUpdateData_ = true;
    Finally leave{[this] { inUpdateData_ = false; }};
    if (modified_) grid_->writeEditText();
    modified_ = false;
}

// --- TBookmarkList
// ------------------------------------------------------------------------------------------

TDataSet* TBookmarkList::dataSet() const
{
    return grid_->DataLink()->DataSet();
}

// Binary search, which relies on the list staying sorted by the data set's own bookmark order.
// When nothing is found, index is the place to insert: with entries at records 3 and 7, a search
// for 5 gives false and index 1.
bool TBookmarkList::Find(const TBookmark& bookmark, int& index) const
{
    TDataSet* ds = dataSet();
    auto it = std::lower_bound(
        items_.begin(), items_.end(), bookmark,
        [ds](const TBookmark& a, const TBookmark& b) { return ds ? ds->CompareBookmarks(a, b) < 0 : a < b; });
    index = static_cast<int>(it - items_.begin());
    return it != items_.end() && *it == bookmark;
}

void TBookmarkList::Clear()
{
    if (items_.empty()) return;
    items_.clear();
    grid_->InvalidateGrid();
}

// Throws when the data set is closed, since there is no current record to ask about.
bool TBookmarkList::CurrentRowSelected() const
{
    TDataSet* ds = dataSet();
    if (!grid_->DataLink()->Active() || !ds)
        throw EInvalidGridOperation(QStringLiteral("データセットは閉じているため, この操作は実行できません"));
    int index = 0;
    return Find(ds->GetBookmark(), index);
}

// Inserts at the place Find reports, which keeps the list sorted for the next search. Asking for
// the state the record already has changes nothing and repaints nothing.
void TBookmarkList::SetCurrentRowSelected(bool value)
{
    TDataSet* ds = dataSet();
    if (!grid_->DataLink()->Active() || !ds)
        throw EInvalidGridOperation(QStringLiteral("データセットは閉じているため, この操作は実行できません"));
    const TBookmark current = ds->GetBookmark();
    int index = 0;
    const bool found = Find(current, index);
    if (found == value) return;
    if (value)
        items_.insert(items_.begin() + index, current);
    else
        items_.erase(items_.begin() + index);
    grid_->InvalidateGrid();
}

// Opening and closing both empty the list, so no bookmark outlives the opening it was taken in.
void TBookmarkList::LinkActive(bool)
{
    Clear();
}

} // namespace DBVGrid
