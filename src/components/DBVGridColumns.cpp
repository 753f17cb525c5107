// The grid's columns and titles, and how it sizes its columns and rows.
#include "components/DBVGrid.h"

#include "components/DBVGridModel.h"
#include "core/FileUtils.h"

#include <cmath>
#include <QFontMetrics>
#include <QHeaderView>
#include <QStyle>
#include <algorithm>

using namespace DBVGrid;

namespace {
// Width of the indicator column in normal mode.
constexpr int kIndicatorWidth = 18;

// Measures one capital and one letter with a descender, so the height spans both sides of the
// baseline and does not depend on what a cell holds.
int textHeight(const QFont& font)
{
    return QFontMetrics(font).boundingRect(QStringLiteral("Wg")).height();
}
} // namespace

namespace DBVGrid {

// --- TColumnTitle ---------------------------------------------------------------------------------

QString TColumnTitle::Caption() const
{
    // The flag decides, not the text, so an assigned empty caption stays empty. Without an
    // assignment the caption follows the field's label, or the bare field name while the column
    // has no field.
    if (captionAssigned_) return caption_;
    TField* f = column_->Field();
    return f ? f->DisplayLabel() : column_->FieldName();
}

void TColumnTitle::SetCaption(const QString& value)
{
    caption_ = value;
    captionAssigned_ = true;
    column_->changed();
}

void TColumnTitle::SetAlignment(TAlignment value)
{
    alignment_ = value;
    column_->changed();
}

QColor TColumnTitle::Color() const
{
    // An invalid QColor means "not assigned", so setting one hands the title back to the grid's
    // fixed colour.
    if (color_.isValid()) return color_;
    TCustomVDBGrid* g = column_->Grid();
    return g ? zelvar::core::toQColor(g->FixedColor()) : zelvar::core::toQColor(zelvar::core::clBtnFace);
}

void TColumnTitle::SetColor(const QColor& value)
{
    color_ = value;
    column_->changed();
}

QFont TColumnTitle::Font() const
{
    if (fontAssigned_) return font_;
    TCustomVDBGrid* g = column_->Grid();
    return g ? g->TitleFont() : QFont();
}

void TColumnTitle::SetFont(const QFont& value)
{
    font_ = value;
    fontAssigned_ = true;
    column_->changed();
}

// Clears the flags and leaves the old caption and font stored but unread. It sends no notification
// itself; TColumn::RestoreDefaults does that once, after calling this.
void TColumnTitle::RestoreDefaults()
{
    captionAssigned_ = false;
    fontAssigned_ = false;
    color_ = QColor();
    alignment_ = taLeftJustify;
}

// --- TColumn -----------------------------------------------------------------------------------------

TColumn::TColumn(TDBGridColumns* collection) : collection_(collection)
{
    // Runs TColumn's own CreateTitle, because no derived part of the object exists yet during this
    // constructor.
    title_ = CreateTitle();
}

TColumn::~TColumn() = default;

std::unique_ptr<TColumnTitle> TColumn::CreateTitle()
{
    // The title keeps a pointer back to this column, so a column must stay at one address. The
    // collection moves the owning pointers around, not the columns.
    return std::make_unique<TColumnTitle>(this);
}

TCustomVDBGrid* TColumn::Grid() const
{
    return collection_ ? collection_->Grid() : nullptr;
}

int TColumn::Index() const
{
    return collection_ ? collection_->IndexOf(this) : -1;
}

void TColumn::SetFieldName(const QString& value)
{
    fieldName_ = value;
    // Cleared before the lookup, so that with an inactive link the column does not go on pointing
    // at the field of its former name.
    field_ = nullptr;
    if (TCustomVDBGrid* g = Grid(); g && g->DataLink()->Active() && g->DataLink()->DataSet())
        field_ = g->DataLink()->DataSet()->FindField(value);
    changed();
}

TField* TColumn::Field() const
{
    return field_;
}

void TColumn::SetField(TField* value)
{
    field_ = value;
    // A null field leaves the name alone, which gives the title a fallback caption.
    if (value) fieldName_ = value->FieldName();
    changed();
}

// Works from the outside in: 64 without a grid, the grid's default without a field, otherwise a
// width from the field's display width that the ROWID and title steps can only raise.
int TColumn::DefaultWidth() const
{
    TCustomVDBGrid* g = Grid();
    if (!g) return 64;
    if (!field_) return g->DefaultColWidth();
    const QFontMetrics fm(Font());
    // With digits 7 pixels wide and a display width of 10 this gives 7 * 10 + 4 = 74.
    int width = fm.horizontalAdvance(QLatin1Char('0')) * field_->DisplayWidth() + 4;
    // A ROWID's characters are letters as much as digits, most of them wider than a digit,
    // and "A" (a zero field) the most frequent: its column takes the wider of their average
    // width and that of "A", with the cell's margins, so the whole text shows.
    if (field_->OracleType() == zelvar::oci::otRowid || field_->FieldName() == QLatin1String("ROWID")) {
        static const QString alphabet =
            QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
        // If the 64 characters average 8.5 pixels and "A" takes 8, a display width of 18 gives
        // 153, and with the margins 161.
        const double average = std::max(double(fm.horizontalAdvance(alphabet)) / double(alphabet.size()),
                                         QFontMetricsF(Font()).horizontalAdvance(QLatin1Char('A')));
        width = std::max(width, int(std::ceil(average * field_->DisplayWidth())) + 8);
    }
    // The title counts only while titles are shown: a caption 90 pixels wide raises a width of 74
    // to 94.
    if (g->Options().Contains(dgTitles))
        width = std::max(width, QFontMetrics(title_->Font()).horizontalAdvance(title_->Caption()) + 4);
    return width;
}

int TColumn::Width() const
{
    // -1 marks a hidden column. The grid copies it into its raw widths as it is, and SetWidth does
    // not store it as an assigned width when there is a grid.
    if (!Showing()) return -1;
    return widthAssigned_ ? width_ : DefaultWidth();
}

void TColumn::SetWidth(int value)
{
    TCustomVDBGrid* g = Grid();
    if (g && isDefault_ && field_ && !g->destroying_) {
        // A default column keeps its width as the field's display width.
        const QFontMetrics fm(Font());
        // Turns pixels back into characters, the reverse of DefaultWidth: at an average of 7, a
        // width of 74 gives (74 + 3 - 3) / 7 = 10. The test for a positive average prevents a
        // division by zero, and the lower bound stops narrow cells from giving a negative count.
        const int average = fm.averageCharWidth();
        if (average > 0) field_->SetDisplayWidth(std::max(0, (value + average / 2 - 3) / average));
    }
    // Without a grid there is no default to compare with, so the value is stored directly and -1
    // withdraws the assignment.
    if (!g) {
        width_ = value;
        widthAssigned_ = value != -1;
    } else if (!isDefault_ || !g->layoutFromDataSet_ || widthAssigned_) {
        // A column with no width of its own takes one only if the value differs from the computed
        // default; otherwise it goes on following field, font and title. The display width was
        // updated above, so DefaultWidth already reflects it here.
        if (value != -1 && (widthAssigned_ || value != DefaultWidth())) {
            width_ = value;
            widthAssigned_ = true;
        }
    }
    changed();
}

TAlignment TColumn::Alignment() const
{
    // A negative value stands for "not assigned" and lets the field choose the alignment.
    if (alignment_ >= 0) return static_cast<TAlignment>(alignment_);
    return field_ ? field_->Alignment() : taLeftJustify;
}

void TColumn::SetAlignment(TAlignment value)
{
    alignment_ = value;
    changed();
}

QColor TColumn::Color() const
{
    if (color_.isValid()) return color_;
    TCustomVDBGrid* g = Grid();
    return zelvar::core::toQColor(g ? g->Color() : zelvar::core::clWindow);
}

void TColumn::SetColor(const QColor& value)
{
    color_ = value;
    changed();
}

QFont TColumn::Font() const
{
    if (fontAssigned_) return font_;
    TCustomVDBGrid* g = Grid();
    return g ? g->font() : QFont();
}

void TColumn::SetFont(const QFont& value)
{
    font_ = value;
    fontAssigned_ = true;
    changed();
}

void TColumn::SetReadOnly(bool value)
{
    readOnly_ = value;
    changed();
}

void TColumn::SetVisible(bool value)
{
    visible_ = value;
    changed();
}

// Visibility, field and field name are kept; only width, look and the read-only flag go back.
void TColumn::RestoreDefaults()
{
    widthAssigned_ = false;
    alignment_ = -1;
    color_ = QColor();
    fontAssigned_ = false;
    readOnly_ = false;
    title_->RestoreDefaults();
    changed();
}

void TColumn::changed()
{
    // The setters of the column and its title end here. A column outside a collection has nobody
    // to tell.
    if (collection_) collection_->Update(this);
}

// --- TDBGridColumns ------------------------------------------------------------------------------------

TColumn* TDBGridColumns::Add()
{
    // The vector holds pointers, so growing it does not move the existing columns and their
    // titles' back pointers stay valid.
    items_.push_back(std::make_unique<TColumn>(this));
    Update(nullptr);
    return items_.back().get();
}

void TDBGridColumns::Clear()
{
    if (items_.empty()) return;
    items_.clear();
    Update(nullptr);
}

void TDBGridColumns::Delete(int index)
{
    // The index must lie between 0 and Count() - 1, since erase does not check it.
    items_.erase(items_.begin() + index);
    Update(nullptr);
}

// The target is the position in the finished list, because the item is taken out before it is
// inserted: Move(0, 2) turns A B C D into B C A D. Both indexes must be valid.
void TDBGridColumns::Move(int from, int to)
{
    if (from == to) return;
    auto item = std::move(items_[from]);
    items_.erase(items_.begin() + from);
    items_.insert(items_.begin() + to, std::move(item));
    Update(nullptr);
}

int TDBGridColumns::IndexOf(const TColumn* column) const
{
    for (int i = 0; i < Count(); ++i)
        if (items_[i].get() == column) return i;
    return -1;
}

TDBGridColumnsState TDBGridColumns::State() const
{
    // The state is derived from the columns and not stored: a single column that is not default
    // makes the whole collection customized, and an empty collection counts as default.
    for (const auto& c : items_)
        if (!c->isDefault_) return csCustomized;
    return csDefault;
}

void TDBGridColumns::SetState(TDBGridColumnsState value)
{
    if (value == State()) return;
    if (value == csDefault) {
        // Back to the columns of the field map.
        items_.clear();
        Update(nullptr);
    } else {
        // Keeps the present columns and merely marks them as the user's own.
        for (auto& c : items_)
            c->isDefault_ = false;
        Update(nullptr);
    }
}

void TDBGridColumns::EndUpdate()
{
    // Calls may be nested; the last one sends a full update in place of those held back. A surplus
    // call does nothing.
    if (updateCount_ > 0 && --updateCount_ == 0) Update(nullptr);
}

void TDBGridColumns::RestoreDefaults()
{
    // Each column notifies on its own, so the updates are held and one follows at the end.
    BeginUpdate();
    for (auto& c : items_)
        c->RestoreDefaults();
    EndUpdate();
}

void TDBGridColumns::Update(TColumn* item)
{
    // A null item means that the set of columns changed, not one column. Notifications under the
    // lock are dropped, which is why EndUpdate must report the whole collection.
    if (updateCount_ > 0 || !grid_) return;
    grid_->columnsUpdate(item);
}

} // namespace DBVGrid

// --- the grid: column notifications ----------------------------------------------------------------------

void TCustomVDBGrid::columnsUpdate(TColumn* item)
{
    if (destroying_) return;
    if (!vertical_ && options_.Contains(dgIndicator)) {
        // Column changes show at the next layout pass.
        if (colCount_ > 0 && colWidths_[0] != kIndicatorWidth) {
            colWidths_[0] = kIndicatorWidth;
            pushSizes();
        }
        return;
    }
    // A changed set of columns needs a new layout; a single column needs only a repaint and its
    // own width.
    if (!item) {
        InternalLayout();
        return;
    }
    InvalidateGrid();
    const int raw = item->Index() + indicatorOffset_;
    if (!vertical_ && raw < colCount_) {
        colWidths_[raw] = item->Width();
        pushSizes();
    }
}

// --- widths ------------------------------------------------------------------------------------------------

void TCustomVDBGrid::SetColumnAttributes()
{
    // Data columns start after the indicator, so column i has raw index i + indicatorOffset_. The
    // bound on colCount_ matters while the raw grid has fewer columns than the collection.
    if (!vertical_) {
        for (int i = 0; i < columns_->Count() && i + indicatorOffset_ < colCount_; ++i) {
            int width = columns_->Items(i)->Width();
            // A limit of 0 means no limit. With a limit of 300, a width of 420 becomes 300.
            if (maxColWidth_ != 0 && width >= maxColWidth_) width = maxColWidth_;
            colWidths_[i + indicatorOffset_] = width;
        }
        if (indicatorOffset_ > 0) colWidths_[0] = kIndicatorWidth;
    } else {
        // Record columns keep the default width; the title column has its own.
        for (int i = titleOffset_; i < colCount_; ++i)
            colWidths_[i] = defaultColWidth_;
        if (titleOffset_ > 0) colWidths_[0] = titlesWidth_;
    }
    pushSizes();
}

void TCustomVDBGrid::SetTitlesWidth(int value)
{
    // Stored in both orientations, but shown at once only where a title column exists;
    // SetColumnAttributes applies it later.
    titlesWidth_ = value;
    if (vertical_ && titleOffset_ > 0 && colCount_ > 0) {
        colWidths_[0] = value;
        pushSizes();
    }
}

// Carries widths the opposite way from SetColumnAttributes: from the raw grid back into the
// columns. It stands aside while an update or layout is running.
void TCustomVDBGrid::ColWidthsChanged()
{
    if (!dataLink_->Active() && !customizedColumns()) return;
    if (updateLock_ != 0 || layoutLock_ != 0) return;
    // Each SetWidth notifies the grid, so the loop runs inside one layout bracket, which is closed
    // on the exception path too.
    BeginLayout();
    try {
        for (int i = 0; i < columns_->Count(); ++i) {
            TColumn* c = columns_->Items(i);
            if (vertical_)
                c->SetWidth(defaultColWidth_);
            else if (i + indicatorOffset_ < colCount_)
                c->SetWidth(colWidths_[i + indicatorOffset_]);
        }
    } catch (...) {
        EndLayout();
        throw;
    }
    EndLayout();
}

void TCustomVDBGrid::FitColumnsToData()
{
    BeginUpdate();
    for (int i = 0; i < dataWidths_.size(); ++i) {
        const int raw = i + indicatorOffset_;
        if (raw < colCount_) colWidths_[raw] = dataWidths_[i].toInt();
    }
    pushSizes();
    EndUpdate();
    // Must come after EndUpdate, since ColWidthsChanged returns at once while updateLock_ is set.
    ColWidthsChanged();
}

void TCustomVDBGrid::FitColumnsToTitles()
{
    if (vertical_) return;
    BeginUpdate();
    for (int i = 0; i < FieldCount(); ++i) {
        TField* f = Fields(i);
        const int raw = i + indicatorOffset_;
        // A column without a field keeps its present width; the others get the label's width plus
        // 5 pixels.
        if (f && raw < colCount_) colWidths_[raw] = MeasureTextWidth(this, f->DisplayLabel(), titleFont_) + 5;
    }
    pushSizes();
    EndUpdate();
    ColWidthsChanged();
}

// --- heights
// -------------------------------------------------------------------------------------------------

void TCustomVDBGrid::measureRowHeights()
{
    // A text 13 pixels high with a one-pixel line gives rows of 17.
    int height = textHeight(font()) + 3 + lineWidth(false);
    SetDefaultRowHeight(height);
    if (titleOffset_ == 0) return;
    int titleHeight = 0;
    // The tallest title font decides, so that no column's title is cut off.
    for (int i = 0; i < columns_->Count(); ++i)
        titleHeight = std::max(titleHeight, textHeight(columns_->Items(i)->Title()->Font()) + 4);
    if (columns_->Count() == 0) titleHeight = textHeight(titleFont_) + 4;
    if (!vertical_) {
        rowHeights_[0] = titleHeight;
        // Set after SetDefaultRowHeight, which has just written its own value into row 0.
        pushSizes();
    } else if (defaultRowHeight_ < titleHeight) {
        // In vertical mode a title shares its row with data, so all rows must fit it: 17 grows to
        // 20 for a title text of 16.
        SetDefaultRowHeight(titleHeight);
    }
}

void TCustomVDBGrid::SetDefaultRowHeight(int value)
{
    defaultRowHeight_ = value;
    // This also overwrites row 0, so the title height is put back right after it.
    std::fill(rowHeights_.begin(), rowHeights_.end(), value);
    if (options_.Contains(dgTitles) && !rowHeights_.empty()) rowHeights_[0] = textHeight(titleFont_) + 4;
    pushSizes();
}

void TCustomVDBGrid::RowHeightsChanged()
{
    if (destroying_) return;
    for (int i = options_.Contains(dgTitles) ? 1 : 0; i < rowCount_; ++i) {
        // The first row that differs sets the height for the rest: 17, 24, 17 becomes 24
        // throughout. The loop can stop there because the rows are level again.
        if (rowHeights_[i] != defaultRowHeight_) {
            SetDefaultRowHeight(rowHeights_[i]);
            syncRecordCount();
            syncScrollBar();
            break;
        }
    }
}

void TCustomVDBGrid::headerSectionResized(Qt::Orientation orientation, int logical, int newSize)
{
    if (orientation == Qt::Horizontal) {
        // The view numbers its sections after the header ones, so their count is added to get the
        // raw index.
        const int raw = logical + view_->headerCols();
        if (raw < colCount_) {
            // A section includes its grid line and the stored width does not: 81 with a one-pixel
            // line is kept as 80.
            colWidths_[raw] = newSize - lineWidth(true);
            ColWidthsChanged();
        }
    } else {
        const int raw = logical + view_->headerRows();
        if (raw < rowCount_) {
            rowHeights_[raw] = newSize - lineWidth(false);
            RowHeightsChanged();
        }
    }
}
