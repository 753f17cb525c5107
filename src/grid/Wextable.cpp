/*
 * Implements a grid widget on top of QTableView that keeps its cells in a model of its own and
 * paints them itself through a delegate. Rows of a loaded file stay as unsplit lines in the model
 * until something reads them, so even a plain cell read can fill storage. The column collection
 * and the model each hold a column count, and a change in either is carried to the other, with
 * canSizing_ stopping the echo. Widths pass between the header and the collection in the same way,
 * guarded by settingWidths_ and the layout locks. Cell moves go through MoveCurrent, which first
 * closes the in-place editor so that its text lands in the cell it was opened on.
 */
#include "grid/Wextable.h"

#include "components/Kalu32Loader.h"
#include "grid/WextableEdit.h"
#include "platform/DateTime.h"
#include "platform/Format.h"
#include "platform/TextCodec.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <functional>
#include <utility>

namespace zelvar::grid {

namespace {
int beeps = 0;
// One setting for the whole process: every grid shares it, and it decides how text from the edit
// pop-up is stored.
bool countsSjisBytes = false;
} // namespace

void beep()
{
    ++beeps;
    QApplication::beep();
}

int beepCount()
{
    return beeps;
}

// The cells of the grid's rows in blocks of 1024 rows, a block made when a row of it
// first gets cells: a grid of a million rows that holds a loaded file's lines costs
// nothing per row until its rows are read.
class RowStore {
public:
    static constexpr int BlockRows = 1024;
    int size() const { return rows_; }
    void resize(int rows)
    {
        // Rounds up to whole blocks. Shrinking 3000 rows to 1500 gives (1500 + 1023) / 1024 = 2
        // blocks: rows 1500 to 2047 are emptied one by one below, and the third block is freed by
        // the resize. When growing, the loop does not run at all.
        const std::size_t blocks = std::size_t((rows + BlockRows - 1) / BlockRows);
        // Rows past the new end that stay in the last block are emptied.
        for (int r = rows; r < std::min(rows_, int(blocks) * BlockRows); ++r)
            if (QStringList* cells = find(r)) cells->clear();
        blocks_.resize(blocks);
        rows_ = rows;
    }
    // The row's cells, or null while its block holds none.
    QStringList* find(int r) const
    {
        // No bounds check here: r must lie in 0 to size() - 1. The pointer stays good until a
        // resize drops the row's block, as making other blocks does not move this one.
        const auto& block = blocks_[std::size_t(r / BlockRows)];
        return block ? &block[r % BlockRows] : nullptr;
    }
    QStringList& at(int r)
    {
        auto& block = blocks_[std::size_t(r / BlockRows)];
        if (!block) block = std::make_unique<QStringList[]>(BlockRows);
        return block[r % BlockRows];
    }
    // Storing an empty list in a row whose block was never made does nothing, so clearing
    // untouched rows allocates no memory.
    void set(int r, QStringList cells)
    {
        if (cells.isEmpty() && !find(r)) return;
        at(r) = std::move(cells);
    }
    // Calls f with every row that may hold cells.
    template <class F> void forEach(F f)
    {
        for (std::size_t b = 0; b < blocks_.size(); ++b) {
            if (!blocks_[b]) continue;
            // The last block is usually only partly in use: with 1500 rows, block 1 ends after
            // 1500 - 1024 = 476 rows.
            const int end = std::min(rows_ - int(b) * BlockRows, BlockRows);
            for (int i = 0; i < end; ++i)
                f(blocks_[b][i]);
        }
    }

private:
    std::vector<std::unique_ptr<QStringList[]>> blocks_;
    int rows_ = 0;
};

// The grid's cells by row; every cell, fixed ones included, is a model cell.
class WextableModel : public QAbstractTableModel {
public:
    explicit WextableModel(QObject* parent) : QAbstractTableModel(parent) {}
    int rowCount(const QModelIndex& = {}) const override { return rows_; }
    int columnCount(const QModelIndex& = {}) const override { return cols_; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole) return {};
        return cell(index.column(), index.row());
    }
    QString cell(int col, int row) const
    {
        if (row < 0 || row >= cells_.size()) return {};
        settle(row);
        const QStringList* r = cells_.find(row);
        // A row's list may be shorter than the column count; the cells it lacks read as empty.
        return r && col >= 0 && col < r->size() ? r->at(col) : QString();
    }
    void setCell(int col, int row, const QString& value)
    {
        if (row < 0 || row >= rows_ || col < 0 || col >= cols_) return;
        // A pending row has to be split before the write, or its first read later would replace
        // the whole row and lose this value.
        settle(row);
        QStringList& r = cells_.at(row);
        while (r.size() <= col)
            r.append(QString());
        r[col] = value;
        const QModelIndex i = index(row, col);
        emit dataChanged(i, i);
    }
    // Columns change before rows, each between the begin and end calls that Qt requires around a
    // change of the counts, so that views never see a count that does not match what was
    // announced.
    void setShape(int cols, int rows)
    {
        if (cols != cols_) {
            if (cols > cols_) {
                // Widening touches no row: short lists read as empty in the new columns, and
                // fields a row already kept past the old last column come into view.
                beginInsertColumns({}, cols_, cols - 1);
                cols_ = cols;
                endInsertColumns();
            } else {
                beginRemoveColumns({}, cols, cols_ - 1);
                // Pending lines are split while the old column count still holds, so that the cut
                // below reaches their fields too. This costs a split for each line not read yet.
                settleAll();
                cols_ = cols;
                cells_.forEach([cols](QStringList& r) {
                    if (r.size() > cols) r.erase(r.begin() + cols, r.end());
                });
                endRemoveColumns();
            }
        }
        if (rows != rows_) {
            if (rows > rows_) {
                beginInsertRows({}, rows_, rows - 1);
                rows_ = rows;
                cells_.resize(rows);
                endInsertRows();
            } else {
                beginRemoveRows({}, rows, rows_ - 1);
                rows_ = rows;
                cells_.resize(rows);
                // Removed rows of a loaded file stay removed should the grid grow again.
                for (int i = std::max(rows - pendingBase_, 0); i < pendingCount_; ++i)
                    settled_[std::size_t(i)] = true;
                pendingCount_ = std::clamp(rows - pendingBase_, 0, pendingCount_);
                endRemoveRows();
            }
        }
    }
    void moveColumn(int from, int to)
    {
        // Pending rows have no cells to move yet, so they are split first and then reordered like
        // the rest.
        settleAll();
        cells_.forEach([this, from, to](QStringList& r) {
            if (r.isEmpty()) return;
            // Both positions must exist in the list before the move, so short rows are padded to
            // the full column count. The caller has checked from and to.
            while (r.size() < cols_)
                r.append(QString());
            r.move(from, to);
        });
        emit dataChanged(index(0, 0), index(rows_ - 1, cols_ - 1));
    }
    // Whole rows, kept as they are (fields past the last column included); the
    // caller announces the change with changedAll().
    QStringList row(int r) const
    {
        if (r < 0 || r >= rows_) return {};
        settle(r);
        const QStringList* cells = cells_.find(r);
        return cells ? *cells : QStringList();
    }
    void setRow(int r, QStringList cells)
    {
        if (r < 0 || r >= rows_) return;
        // Marks the row as done, so that a line still waiting for it is not split over the new
        // cells.
        if (isPending(r)) settled_[std::size_t(r - pendingBase_)] = true;
        cells_.set(r, std::move(cells));
    }
    // The rows of a loaded file keep their lines until one of their cells is first
    // read; the splitter then turns the line into the row's cells. Row baseRow + i takes
    // lines[i]; rows first to first + count - 1 of the list become pending (emptied),
    // the others keep what they hold. The list is shared, not copied, and a pending row
    // costs a bit, so loading and scrolling to the end of a long file cost no work per
    // line beyond that.
    void setPendingLines(int baseRow, const TWextableLines& lines, int first, int count)
    {
        // Repeated calls with the same list and base add ranges to the marks already there.
        // Another list or base, or marks cleared by settleAll, starts afresh with every line
        // settled, so only the range given below becomes pending.
        if (baseRow != pendingBase_ || !lines.isSharedWith(pendingLines_) || settled_.empty()) {
            pendingLines_ = lines;
            pendingBase_ = baseRow;
            settled_.assign(std::size_t(lines.size()), true);
        }
        pendingCount_ = std::clamp(rows_ - baseRow, 0, int(lines.size()));
        const int end = std::min(first + count, pendingCount_);
        for (int i = std::max(first, 0); i < end; ++i) {
            settled_[std::size_t(i)] = false;
            if (QStringList* cells = cells_.find(baseRow + i)) cells->clear();
        }
    }
    std::function<QStringList(int row, QStringView line)> splitter;
    void changedAll()
    {
        // An empty grid has no valid corner indexes to report, hence the test.
        if (rows_ > 0 && cols_ > 0) emit dataChanged(index(0, 0), index(rows_ - 1, cols_ - 1));
    }

private:
    bool isPending(int r) const
    {
        // The range test comes first because settled_ may be empty or shorter than the grid; it is
        // indexed only for rows inside the pending range.
        return r >= pendingBase_ && r < pendingBase_ + pendingCount_ &&
               !settled_[std::size_t(r - pendingBase_)];
    }
    void settle(int r) const
    {
        if (!isPending(r)) return;
        // The mark is set before the splitter runs, so a splitter that reads this same row through
        // the grid does not start the split again. With no splitter set, the row is marked all the
        // same and stays empty.
        settled_[std::size_t(r - pendingBase_)] = true;
        if (splitter) cells_.set(r, splitter(r, pendingLines_.at(r - pendingBase_)));
    }
    // Splits whatever is left and then lets go of the line list, for operations that need real
    // cells in every row.
    void settleAll() const
    {
        for (int r = pendingBase_; r < pendingBase_ + pendingCount_; ++r)
            settle(r);
        pendingLines_.clear();
        settled_.clear();
        pendingCount_ = 0;
    }

    int cols_ = 0;
    int rows_ = 0;
    // Mutable, like the pending state below, because const reads such as data() split lines on
    // demand.
    mutable RowStore cells_;
    // Lines of a loaded file's rows not split yet: see setPendingLines.
    mutable TWextableLines pendingLines_;
    mutable std::vector<bool> settled_;
    int pendingBase_ = 0;
    mutable int pendingCount_ = 0;
};

namespace {

class WextableDelegate : public QStyledItemDelegate {
public:
    WextableDelegate(TWextable* grid) : QStyledItemDelegate(grid), grid_(grid) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The grid's own drawing comes first and the handler paints over it; with DefaultDrawing
        // off the handler has the cell to itself. The base delegate's paint is not called, so Qt's
        // own text and highlight do not appear.
        if (grid_->DefaultDrawing()) grid_->DrawCell(painter, option.rect, index.column(), index.row());
        if (grid_->OnDrawCell) grid_->OnDrawCell(grid_, painter, index.column(), index.row(), option.rect);
    }

private:
    TWextable* grid_;
};

// The check-box images, drawn in code: a 13 by 13 box, ticked or empty.
QPixmap checkBoxImage(bool checked)
{
    QPixmap pm(13, 13);
    pm.fill(Qt::white);
    QPainter p(&pm);
    p.setPen(QColor(0x80, 0x80, 0x80));
    // A one-pixel outline of width 12 covers pixels 0 to 12, which fills the 13-pixel image
    // exactly.
    p.drawRect(0, 0, 12, 12);
    if (checked) {
        QPen pen(Qt::black, 2);
        p.setPen(pen);
        p.setRenderHint(QPainter::Antialiasing);
        const QPointF tick[] = {{3, 6.5}, {5.5, 9}, {10, 3.5}};
        p.drawPolyline(tick, 3);
    }
    return pm;
}

} // namespace
} // namespace zelvar::grid

using zelvar::grid::WextableModel;

void TWextable::SetCountsSjisBytes(bool value)
{
    zelvar::grid::countsSjisBytes = value;
}

bool TWextable::CountsSjisBytes()
{
    return zelvar::grid::countsSjisBytes;
}

TWextable::TWextable(QWidget* parent)
    : QTableView(parent), model_(new WextableModel(this)), columns_(std::make_unique<TWextableColumns>(this))
{
    checkedBmap_ = zelvar::grid::checkBoxImage(true);
    uncheckedBmap_ = zelvar::grid::checkBoxImage(false);
    setModel(model_);
    setItemDelegate(new zelvar::grid::WextableDelegate(this));
    horizontalHeader()->hide();
    verticalHeader()->hide();
    // Without a minimum of 0 the header would refuse very narrow columns and rows.
    horizontalHeader()->setMinimumSectionSize(0);
    verticalHeader()->setMinimumSectionSize(0);
    // Rows of 20 pixels fit the 12-pixel font the grid was laid out for; a larger
    // default font gets rows that still show its glyphs whole.
    defaultRowHeight_ = std::max(20, fontMetrics().height() + 4);
    horizontalHeader()->setDefaultSectionSize(defaultColWidth_);
    verticalHeader()->setDefaultSectionSize(defaultRowHeight_);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Qt's own editing and selection are turned off: ShowEditor opens the grid's editor, and the
    // current cell is tracked in col_ and row_.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::NoSelection);
    setTabKeyNavigation(false);
    setWordWrap(false);
    options_ = {goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRangeSelect};
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this] {
        // Widths the grid sets itself raise this signal too; only the others, such as a drag of
        // the header, may be written back to the columns.
        if (!settingWidths_) ColWidthsChanged();
    });
    // The model gets its rows directly, while the columns go through SetColCount so that the
    // collection receives its six entries as well.
    model_->setShape(0, 5);
    SetColCount(6);
    setCurrentIndex(model_->index(row_, col_));
    // Scrolling near the end of the filled rows fills the rest of a loaded file.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { FillRowset(); });
}

QStringList TWextable::RowCells(int row) const
{
    return model_->row(row);
}

// Sends no change signal, so that many rows can be filled cheaply; call CellsReset once
// afterwards.
void TWextable::SetRowCells(int row, QStringList cells)
{
    model_->setRow(row, std::move(cells));
}

void TWextable::SetRowLines(int baseRow, const TWextableLines& lines, int first, int count)
{
    model_->setPendingLines(baseRow, lines, first, count);
}

// Has to be in place before any pending row is read, since a row read without a splitter is left
// empty for good.
void TWextable::SetRowSplitter(std::function<QStringList(int row, QStringView line)> splitter)
{
    model_->splitter = std::move(splitter);
}

void TWextable::CellsReset()
{
    model_->changedAll();
}

TWextable::~TWextable()
{
    // The editor goes first: losing the focus, it reports to a grid that still exists.
    delete editor_;
    editor_ = nullptr;
}

int TWextable::ColCount() const
{
    return model_->columnCount();
}

void TWextable::SetColCount(int value)
{
    if (value < 0 || value == ColCount()) return;
    // The editor writes its text back on closing, so it must close while its cell is still part of
    // the grid.
    HideEditor();
    model_->setShape(value, RowCount());
    // Columns follow the grid's count; the collection does not resize the grid meanwhile.
    columns_->canSizing_ = false;
    columns_->BeginUpdate();
    while (columns_->Count() < value)
        columns_->Add();
    while (columns_->Count() > value)
        columns_->Delete(columns_->Count() - 1);
    // canSizing_ is still false here, so a notification sent at the end of the update does not
    // resize the model again.
    columns_->EndUpdate();
    columns_->canSizing_ = true;
    // With one fixed column, a cut to 3 columns while column 4 is current moves to column 2, the
    // new last one.
    if (col_ >= value) MoveCurrent(std::max(fixedCols_, value - 1), row_);
}

int TWextable::RowCount() const
{
    return model_->rowCount();
}

void TWextable::SetRowCount(int value)
{
    if (value < 0 || value == RowCount()) return;
    HideEditor();
    model_->setShape(ColCount(), value);
    if (row_ >= value) MoveCurrent(col_, std::max(fixedRows_, value - 1));
}

void TWextable::SetFixedCols(int value)
{
    fixedCols_ = value;
    viewport()->update();
}

void TWextable::SetFixedRows(int value)
{
    fixedRows_ = value;
    viewport()->update();
}

QString TWextable::Cells(int col, int row) const
{
    return model_->cell(col, row);
}

void TWextable::SetCells(int col, int row, const QString& value)
{
    model_->setCell(col, row, value);
    // An editor open on the cell shows the new text.
    if (EditorMode() && col == col_ && row == row_ && editor_->text() != value) editor_->setText(value);
}

// Refuses fixed cells and positions outside the grid, leaving the current cell as it was; the key
// handlers rely on this and pass neighbours such as col_ - 1 unchecked.
void TWextable::MoveCurrent(int col, int row)
{
    if (col < fixedCols_ || row < fixedRows_ || col >= ColCount() || row >= RowCount()) return;
    // Closing stores the text at col_ and row_, so it has to happen before these change.
    if (EditorMode()) HideEditor();
    beforeCell_ = QPoint(col_, row_);
    afterCell_ = QPoint(col, row);
    eof_ = row == RowCount() - fixedRows_;
    col_ = col;
    row_ = row;
    setCurrentIndex(model_->index(row, col));
    viewport()->update();
}

void TWextable::SetColWidths(int col, int value)
{
    // The flag keeps this width out of the column's own record, so the next ApplyLayout puts the
    // column's Width back.
    settingWidths_ = true;
    setColumnWidth(col, value);
    settingWidths_ = false;
}

void TWextable::SetDefaultRowHeight(int value)
{
    defaultRowHeight_ = value;
    verticalHeader()->setDefaultSectionSize(value);
}

QColor TWextable::Color() const
{
    return palette().color(QPalette::Base);
}

QColor TWextable::FixedColor() const
{
    return palette().color(QPalette::Button);
}

void TWextable::MoveColumn(int from, int to)
{
    if (from == to || from < 0 || to < 0 || from >= ColCount() || to >= ColCount()) return;
    columns_->canSizing_ = false;
    columns_->Move(from, to);
    columns_->canSizing_ = true;
    model_->moveColumn(from, to);
    // Header sections keep their places when the cells move, so each position takes the width of
    // the column that now stands there.
    settingWidths_ = true;
    for (int i = 0; i < columns_->Count(); ++i)
        setColumnWidth(i, (*columns_)[i]->Width());
    settingWidths_ = false;
}

void TWextable::ColWidthsChanged()
{
    // Writes widths back only once the columns are customized, and not during an update or layout,
    // when the header may be half way through its changes.
    if (columns_->State() != csCustomized || updateLock_ || layoutLock_) return;
    for (int i = 0; i < columns_->Count() && i < ColCount(); ++i)
        (*columns_)[i]->SetWidth(columnWidth(i));
}

void TWextable::SetGridStyle(TGridStyle value)
{
    gridStyle_ = value;
    viewport()->update();
}

void TWextable::SetStripeColor(const QColor& value)
{
    stripeColor_ = value;
    viewport()->update();
}

int TWextable::SelStart() const
{
    return EditorMode() ? editor_->SelStart() : 0;
}

int TWextable::SelLength() const
{
    return EditorMode() ? editor_->SelLength() : 0;
}

QString TWextable::SelText() const
{
    return EditorMode() ? editor_->SelText() : QString();
}

void TWextable::BeginLayout()
{
    BeginUpdate();
    // Layouts nest: only the outermost pair opens and closes the collection's update, while each
    // call pairs its own BeginUpdate and EndUpdate.
    if (layoutLock_ == 0) columns_->BeginUpdate();
    ++layoutLock_;
}

void TWextable::EndLayout()
{
    if (layoutLock_ == 0) return;
    if (layoutLock_ == 1) {
        // The lock is released before the collection's EndUpdate, so that a ColumnsChanged raised
        // by it no longer finds layoutLock_ set.
        --layoutLock_;
        columns_->EndUpdate();
    } else {
        --layoutLock_;
    }
    EndUpdate();
}

// A null item stands for a change of the collection as a whole: the model then takes over its
// column count and the widths are applied. A change of a single column only repaints.
void TWextable::ColumnsChanged(TColumn* item)
{
    if (!item && columns_->canSizing_ && columns_->Count() != ColCount()) {
        columns_->canSizing_ = false;
        HideEditor();
        model_->setShape(columns_->Count(), RowCount());
        if (col_ >= ColCount() && ColCount() > fixedCols_) MoveCurrent(ColCount() - 1, row_);
        columns_->canSizing_ = true;
    }
    if (!item) ApplyLayout();
    viewport()->update();
}

void TWextable::ApplyLayout()
{
    if (updateLock_ || layoutLock_) return;
    settingWidths_ = true;
    for (int i = 0; i < columns_->Count() && i < ColCount(); ++i)
        setColumnWidth(i, (*columns_)[i]->Width());
    settingWidths_ = false;
}

QColor TWextable::CellColor(int col, int row) const
{
    // Even rows take the stripe: row 2 is striped and row 1 keeps its column's colour. The editor
    // uses this too, to match the cell under it.
    if (gridStyle_ == gsStriped && row % 2 == 0) return stripeColor_;
    if (col < columns_->Count()) return (*columns_)[col]->Color();
    return Color();
}

// Affects only what is shown; the cell keeps its text. Text that does not parse comes back
// unchanged, and numbers must be whole, so "12.5" is shown as typed.
QString TWextable::FormatDisplayText(int col, int row, const QString& text) const
{
    if (col >= columns_->Count()) return text;
    const TColumn* c = (*columns_)[col];
    switch (c->Format()) {
    case cfDate: {
        TDateTime value = 0;
        if (TryStrToDate(text, value)) return FormatDateTime(c->DisplayFormat(), value);
        return text;
    }
    case cfNumber: {
        bool ok = false;
        const qlonglong value = text.toLongLong(&ok);
        if (ok) return FormatFloat(c->DisplayFormat(), double(value));
        return text;
    }
    case cfString:
        break;
    }
    return text;
}

bool TWextable::CanEditAcceptKey(QChar key) const
{
    if (col_ >= columns_->Count()) return true;
    const ushort code = key.unicode();
    switch ((*columns_)[col_]->Format()) {
    case cfNumber:
        // Codes up to 32 let control keys such as Backspace through, along with the space. Each
        // key is judged alone, so "1-+" can still be typed.
        return code <= 32 || key == u'+' || key == u'-' || key == u'.' || (key >= u'0' && key <= u'9');
    case cfDate:
        return code <= 32 || key == u'/' || (key >= u'0' && key <= u'9');
    case cfString:
        break;
    }
    return true;
}

bool TWextable::CanEditShow() const
{
    // Check-box columns are toggled in place and open no editor.
    if (col_ < columns_->Count() && (*columns_)[col_]->ButtonStyle() == cbsCheckBox) return false;
    return options_.Contains(goEditing) && !options_.Contains(goRowSelect);
}

// Also dresses the editor in the cell's font and colour. For a check-box column the value goes
// into the editor's Check state and the returned text is empty.
QString TWextable::GetEditText(int col, int row)
{
    if (!editor_) return Cells(col, row);
    const bool inColumns = col < columns_->Count();
    editor_->setFont(inColumns ? (*columns_)[col]->Font() : font());
    QPalette pal = editor_->palette();
    pal.setColor(QPalette::Base, CellColor(col, row));
    editor_->setPalette(pal);
    if (inColumns && (*columns_)[col]->ButtonStyle() == cbsCheckBox) {
        editor_->SetCheck(Cells(col, row) == QLatin1String("1"));
        return QString();
    }
    return Cells(col, row);
}

void TWextable::SetEditText(int col, int row, const QString& value)
{
    if (editor_ && editor_->EditStyle() == esCheckBox) {
        SetCells(col, row, editor_->Check() ? QStringLiteral("1") : QStringLiteral("0"));
        return;
    }
    SetCells(col, row, value);
}

void TWextable::DrawCell(QPainter* painter, const QRect& rect, int col, int row) const
{
    if (col >= columns_->Count()) return;
    const TColumn* c = (*columns_)[col];
    QString text = Cells(col, row);
    QFont font;
    TAlignment alignment;
    int margin;
    if (col < fixedCols_ || row < fixedRows_) {
        // Row 0 of the fixed area shows the column's title instead of the cell's text; other fixed
        // cells show their own text in the column's colours.
        if (row == 0) {
            painter->fillRect(rect, c->Title().Color());
            font = c->Title().Font();
            text = c->Title().Caption();
            alignment = c->Title().Alignment();
        } else {
            painter->fillRect(rect, c->Color());
            font = c->Font();
            alignment = c->Alignment();
        }
        margin = 3;
    } else {
        painter->fillRect(rect, CellColor(col, row));
        if (c->ButtonStyle() == cbsCheckBox) {
            const QPixmap& pm = text == QLatin1String("1") ? checkedBmap_ : uncheckedBmap_;
            const QPoint centre(rect.left() + rect.width() / 2, rect.top() + rect.height() / 2);
            // The image is 13 pixels wide, so starting 6 left of the centre centres it: a cell 40
            // wide at x 0 has its centre at 20 and the box on pixels 14 to 26.
            painter->drawPixmap(centre.x() - 6, centre.y() - 5, pm);
            return;
        }
        font = c->Font();
        alignment = c->Alignment();
        if (!text.isEmpty() && !c->DisplayFormat().isEmpty()) text = FormatDisplayText(col, row, text);
        margin = 2;
    }
    painter->save();
    painter->setFont(font);
    painter->setPen(palette().color(QPalette::Text));
    // The text starts at the margin, on the baseline of the cell's own font: a text with
    // characters of a fallback font (Japanese in a Latin font) stands on the same line as
    // one without. A font taller than the shrunk rectangle keeps its glyphs whole up to
    // the cell's edge.
    const QRect inner = rect.adjusted(margin, margin, -margin, -margin);
    // QRect::right() is the last pixel inside, hence the + 1. In a cell 50 wide at x 0 with margin
    // 2, inner runs from 2 to 47; a text 30 wide starts at 48 - 30 = 18 when right-justified and
    // at 2 + (46 - 30) / 2 = 10 when centred.
    const QFontMetrics fm(font);
    const int width = fm.horizontalAdvance(text);
    const int x = alignment == taRightJustify ? inner.right() + 1 - width
                  : alignment == taCenter     ? inner.left() + (inner.width() - width) / 2
                                              : inner.left();
    // Text wider than the cell is cut at the cell's edge; the save and restore around it keep this
    // clip from reaching later painting.
    painter->setClipRect(rect);
    painter->drawText(QPoint(x, inner.top() + fm.ascent()), text);
    painter->restore();
}

bool TWextable::EditorMode() const
{
    // The editor is made once and then only hidden, so its existence alone does not mean that
    // editing is on.
    return editor_ && editor_->isVisible();
}

// Does nothing where editing is not allowed, so callers that need the editor check EditorMode
// afterwards.
void TWextable::ShowEditor()
{
    if (!CanEditShow()) return;
    if (!editor_) editor_ = new TWextableInplaceEdit(this);
    editor_->UpdateContents(col_, row_);
    editor_->setGeometry(visualRect(model_->index(row_, col_)));
    editor_->show();
    editor_->setFocus();
}

void TWextable::HideEditor()
{
    if (!EditorMode()) return;
    if (editor_->ListVisible()) editor_->CloseUp(false);
    // Closing always stores the text; there is no way to discard it here.
    SetEditText(col_, row_, editor_->text());
    // Asked before hiding, as a hidden widget loses the focus. The grid takes the focus back only
    // if the editor had it.
    const bool hadFocus = editor_->hasFocus();
    editor_->hide();
    if (hadFocus) setFocus();
}

bool TWextable::IsReadOnlyColumn(int col) const
{
    return col < columns_->Count() && (*columns_)[col]->ReadOnly();
}

void TWextable::EditorKeyPress(QChar key)
{
    KeyPress(key);
}

void TWextable::EditorKeyDown(QKeyEvent* event)
{
    keyPressEvent(event);
}

void TWextable::KeyPress(QChar key)
{
    if (key == u'\r') {
        if (enterLikeTab_ && editor_) {
            int col = col_ + 1;
            int row = row_;
            // Wraps past the last column to the first free one of the next row, and from the last
            // row to the top: with 6 columns, 5 rows and one fixed of each, (5, 2) goes to (1, 3)
            // and (5, 4) to (1, 1).
            if (col >= ColCount()) {
                col = fixedCols_;
                row = row_ + 1 >= RowCount() ? fixedRows_ : row_ + 1;
            }
            MoveCurrent(col, row);
            return;
        }
        if (EditorMode())
            HideEditor();
        else
            ShowEditor();
    }
}

void TWextable::ToggleCheck(int col, int row, bool repaintNow)
{
    HideEditor();
    const QString old = Cells(col, row);
    // Anything other than "1", an empty cell included, counts as unticked and becomes "1".
    const bool check = old != QLatin1String("1");
    const QString now = check ? QStringLiteral("1") : QStringLiteral("0");
    SetCells(col, row, now);
    // The new tick is painted before the handlers run, so a slow handler does not delay it; the
    // update at the end shows what the handlers changed. The cell already holds the new value when
    // they are called.
    if (repaintNow) viewport()->repaint(visualRect(model_->index(row, col)));
    if (!repaintNow) viewport()->update();
    if (old != now && OnChangeValue) OnChangeValue(this, col, row, old, now);
    if (OnCheckCellClick) OnCheckCellClick(this, col, row, check);
    if (repaintNow) viewport()->update();
}

void TWextable::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    const bool arrow =
        key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
    // In a read-only column only the arrow keys work; Home, End, Tab, F2 and Enter are swallowed
    // as well.
    if (IsReadOnlyColumn(col_) && !arrow) return;
    const bool isCheck = col_ < columns_->Count() && (*columns_)[col_]->ButtonStyle() == cbsCheckBox;
    if (key == Qt::Key_Space && isCheck && options_.Contains(goEditing)) {
        ToggleCheck(col_, row_, false);
        return;
    }
    switch (key) {
    case Qt::Key_Left:
        MoveCurrent(col_ - 1, row_);
        return;
    case Qt::Key_Right:
        MoveCurrent(col_ + 1, row_);
        return;
    case Qt::Key_Up:
        MoveCurrent(col_, row_ - 1);
        return;
    case Qt::Key_Down:
        MoveCurrent(col_, row_ + 1);
        return;
    case Qt::Key_Home:
        MoveCurrent(fixedCols_, row_);
        return;
    case Qt::Key_End:
        MoveCurrent(ColCount() - 1, row_);
        return;
    case Qt::Key_Tab:
        if (options_.Contains(goTabs)) MoveCurrent(col_ + 1, row_);
        return;
    case Qt::Key_F2:
        ShowEditor();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        KeyPress(u'\r');
        return;
    default:
        break;
    }
    // A typed character opens the editor and goes into it.
    const QString text = event->text();
    if (!text.isEmpty() && text[0].unicode() >= 32 && CanEditShow()) {
        ShowEditor();
        if (EditorMode()) {
            // With everything selected, the typed character replaces the old text. The key went to
            // the grid, so the editor is sent a copy of it.
            editor_->selectAll();
            QKeyEvent copy(event->type(), event->key(), event->modifiers(), event->text());
            QApplication::sendEvent(editor_, &copy);
        }
        return;
    }
    QTableView::keyPressEvent(event);
}

void TWextable::mousePressEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid()) return;
    const int col = index.column();
    const int row = index.row();
    if (col < fixedCols_ || row < fixedRows_) return;
    const bool isCheck = col < columns_->Count() && (*columns_)[col]->ButtonStyle() == cbsCheckBox;
    // Any button makes the cell current, and this closes an open editor; only the left one goes on
    // to toggle a check box.
    MoveCurrent(col, row);
    setFocus();
    if (!options_.Contains(goRowSelect) && options_.Contains(goEditing) &&
        event->button() == Qt::LeftButton && isCheck && !IsReadOnlyColumn(col))
        ToggleCheck(col, row, true);
}

void TWextable::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    // The press before a double click has already made a free cell current; a fixed cell never
    // matches, so it opens nothing.
    if (index.isValid() && index.column() == col_ && index.row() == row_) ShowEditor();
}

void TWextable::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange && editor_) editor_->setFont(font());
    QTableView::changeEvent(event);
}

bool TWextable::event(QEvent* e)
{
    if (auto* m = zelvar::platform::MessageEvent::from(e)) {
        if (m->msg == WM_POPUP_EDIT_DONE) {
            // The edit pop-up's text goes into the cell it was opened on.
            std::unique_ptr<QLibrary> lib = LoadKalu32Dll();
            if (lib) {
                if (auto getRetText = kalu32Export<TGetRetText>(*lib, "GetRetText")) {
                    const char16_t* text = getRetText();
                    // The text is copied into the QString before CloseEditForm is called below. A
                    // null result empties the cell.
                    QString value = text ? QString::fromUtf16(text) : QString();
                    // A round trip through Shift-JIS leaves the cell with what that encoding gives
                    // back.
                    if (CountsSjisBytes())
                        value = zelvar::platform::fromSjis(zelvar::platform::toSjis(value));
                    SetCells(PopupEdit.x(), PopupEdit.y(), value);
                }
                if (auto close = kalu32Export<TCloseEditForm>(*lib, "CloseEditForm")) close();
            }
            return true;
        }
        return QTableView::event(e);
    }
    return QTableView::event(e);
}
