// The typed columns of TWextable: assigned-value flags with defaults that follow the
// grid, the copying rules, and the collection that keeps ColCount in step.
#include "grid/Wextable.h"

#include <QApplication>
#include <QPalette>
#include <algorithm>

// --- TColumnTitle -------------------------------------------------------------

TAlignment TColumnTitle::Alignment() const
{
    return column_->assigned_.Contains(cvTitleAlignment) ? alignment_ : taLeftJustify;
}

void TColumnTitle::SetAlignment(TAlignment value)
{
    if (column_->assigned_.Contains(cvTitleAlignment) && value == alignment_) return;
    alignment_ = value;
    column_->assigned_.Include(cvTitleAlignment);
    column_->Changed();
}

QString TColumnTitle::Caption() const
{
    return column_->assigned_.Contains(cvTitleCaption) ? caption_ : QString();
}

void TColumnTitle::SetCaption(const QString& value)
{
    if (column_->assigned_.Contains(cvTitleCaption) && value == caption_) return;
    caption_ = value;
    column_->assigned_.Include(cvTitleCaption);
    column_->Changed();
}

QColor TColumnTitle::Color() const
{
    if (column_->assigned_.Contains(cvTitleColor)) return color_;
    if (TWextable* grid = column_->Grid()) return grid->FixedColor();
    return QApplication::palette().color(QPalette::Button);
}

void TColumnTitle::SetColor(const QColor& value)
{
    if (column_->assigned_.Contains(cvTitleColor) && value == color_) return;
    color_ = value;
    column_->assigned_.Include(cvTitleColor);
    column_->Changed();
}

QFont TColumnTitle::Font() const
{
    return column_->assigned_.Contains(cvTitleFont) ? font_ : column_->Font();
}

void TColumnTitle::SetFont(const QFont& value)
{
    if (column_->assigned_.Contains(cvTitleFont) && value == font_) return;
    font_ = value;
    column_->assigned_.Include(cvTitleFont);
    column_->Changed();
}

void TColumnTitle::Assign(const TColumnTitle& source)
{
    const TColumnValues from = source.column_->assigned_;
    if (from.Contains(cvTitleAlignment)) SetAlignment(source.alignment_);
    if (from.Contains(cvTitleCaption)) SetCaption(source.caption_);
    if (from.Contains(cvTitleColor)) SetColor(source.color_);
    if (from.Contains(cvTitleFont)) SetFont(source.font_);
}

void TColumnTitle::RestoreDefaults()
{
    const bool had = column_->assigned_.Contains(cvTitleColor) || column_->assigned_.Contains(cvTitleFont);
    column_->assigned_.Exclude(cvTitleColor);
    column_->assigned_.Exclude(cvTitleFont);
    caption_.clear();
    font_ = column_->Font();
    if (had) column_->Changed();
}

// --- TColumn ------------------------------------------------------------------

TColumn::TColumn(TWextableColumns* collection)
    : collection_(collection), title_(std::make_unique<TColumnTitle>(this))
{
    font_ = DefaultFont();
}

TWextable* TColumn::Grid() const
{
    return collection_ ? collection_->Grid() : nullptr;
}

int TColumn::Index() const
{
    if (!collection_) return -1;
    for (int i = 0; i < collection_->Count(); ++i)
        if ((*collection_)[i] == this) return i;
    return -1;
}

void TColumn::Changed()
{
    if (collection_) collection_->Update(this);
}

QFont TColumn::DefaultFont() const
{
    if (TWextable* grid = Grid()) return grid->font();
    return QApplication::font();
}

QColor TColumn::DefaultColor() const
{
    if (TWextable* grid = Grid()) return grid->Color();
    return QApplication::palette().color(QPalette::Base);
}

TAlignment TColumn::Alignment() const
{
    return assigned_.Contains(cvAlignment) ? alignment_ : taLeftJustify;
}

void TColumn::SetAlignment(TAlignment value)
{
    if (assigned_.Contains(cvAlignment) && value == alignment_) return;
    alignment_ = value;
    assigned_.Include(cvAlignment);
    Changed();
}

void TColumn::SetButtonStyle(TColumnButtonStyle value)
{
    if (value == buttonStyle_) return;
    buttonStyle_ = value;
    Changed();
}

QColor TColumn::Color() const
{
    return assigned_.Contains(cvColor) ? color_ : DefaultColor();
}

void TColumn::SetColor(const QColor& value)
{
    if (assigned_.Contains(cvColor) && value == color_) return;
    color_ = value;
    assigned_.Include(cvColor);
    Changed();
}

void TColumn::SetDecimals(int value)
{
    decimals_ = short(std::clamp(value, 0, 9));
}

QFont TColumn::Font() const
{
    if (assigned_.Contains(cvFont)) return font_;
    // An unassigned font follows the grid's, re-copied quietly whenever they differ.
    const QFont def = DefaultFont();
    if (font_ != def) const_cast<TColumn*>(this)->font_ = def;
    return font_;
}

void TColumn::SetFont(const QFont& value)
{
    if (assigned_.Contains(cvFont) && value == font_) return;
    font_ = value;
    assigned_.Include(cvFont);
    if (!assigned_.Contains(cvTitleFont)) title_->font_ = font_;
    Changed();
}

void TColumn::SetFormat(TColumnFormat value)
{
    if (value == format_) return;
    format_ = value;
    Changed();
}

TImeMode TColumn::ImeMode() const
{
    if (assigned_.Contains(cvImeMode)) return imeMode_;
    if (TWextable* grid = Grid()) return grid->GridImeMode();
    return imDontCare;
}

void TColumn::SetImeMode(TImeMode value)
{
    if (value != ImeMode() || assigned_.Contains(cvImeMode)) {
        imeMode_ = value;
        assigned_.Include(cvImeMode);
    }
    Changed();
}

QString TColumn::ImeName() const
{
    if (assigned_.Contains(cvImeName)) return imeName_;
    if (TWextable* grid = Grid()) return grid->GridImeName();
    return QString();
}

void TColumn::SetImeName(const QString& value)
{
    if (value != ImeName() || assigned_.Contains(cvImeName)) {
        imeName_ = value;
        assigned_.Include(cvImeName);
    }
    Changed();
}

QStringList& TColumn::PickList()
{
    if (!pickList_) pickList_ = std::make_unique<QStringList>();
    return *pickList_;
}

void TColumn::SetPickList(const QStringList* value)
{
    if (!value) {
        pickList_.reset();
        return;
    }
    PickList() = *value;
}

bool TColumn::ReadOnly() const
{
    return assigned_.Contains(cvReadOnly) ? readOnly_ : false;
}

void TColumn::SetReadOnly(bool value)
{
    if (assigned_.Contains(cvReadOnly) && value == readOnly_) return;
    readOnly_ = value;
    assigned_.Include(cvReadOnly);
    Changed();
}

int TColumn::Width() const
{
    return width_;
}

void TColumn::SetWidth(int value)
{
    TWextable* grid = Grid();
    const int index = Index();
    if (grid && index >= 0 && index < grid->ColCount()) {
        if (grid->ColWidths(index) == value && width_ == value) return;
        width_ = value;
        grid->settingWidths_ = true;
        grid->setColumnWidth(index, value);
        grid->settingWidths_ = false;
        if (grid->OnColumnWidthChange) grid->OnColumnWidthChange(this);
        return;
    }
    width_ = value;
}

void TColumn::RestoreDefaults()
{
    title_->RestoreDefaults();
    const bool had = !assigned_.Empty();
    assigned_ = TColumnValues();
    font_ = DefaultFont();
    title_->font_ = font_;
    pickList_.reset();
    buttonStyle_ = cbsNone;
    if (had) Changed();
}

void TColumn::Assign(const TColumn& source)
{
    if (collection_) collection_->BeginUpdate();
    RestoreDefaults();
    const TColumnValues from = source.assigned_;
    if (from.Contains(cvAlignment)) SetAlignment(source.alignment_);
    if (from.Contains(cvWidth)) SetWidth(source.width_);
    if (from.Contains(cvColor)) SetColor(source.color_);
    if (from.Contains(cvFont)) SetFont(source.font_);
    if (from.Contains(cvImeMode)) SetImeMode(source.imeMode_);
    if (from.Contains(cvImeName)) SetImeName(source.imeName_);
    if (from.Contains(cvReadOnly)) SetReadOnly(source.readOnly_);
    SetButtonStyle(source.buttonStyle_);
    displayFormat_ = source.displayFormat_;
    dropDownRows_ = source.dropDownRows_;
    SetFormat(source.format_);
    maxLength_ = source.maxLength_;
    SetPickList(source.pickList_.get());
    title_->Assign(*source.title_);
    width_ = source.width_;
    if (collection_) collection_->EndUpdate();
}

// --- TWextableColumns -------------------------------------------------------

TWextableColumns::TWextableColumns(TWextable* grid) : grid_(grid) {}
TWextableColumns::~TWextableColumns() = default;

TColumn* TWextableColumns::Add()
{
    items_.push_back(std::make_unique<TColumn>(this));
    Update(nullptr);
    return items_.back().get();
}

void TWextableColumns::Delete(int index)
{
    items_.erase(items_.begin() + index);
    Update(nullptr);
}

void TWextableColumns::Clear()
{
    if (items_.empty()) return;
    items_.clear();
    Update(nullptr);
}

void TWextableColumns::Move(int from, int to)
{
    if (from == to) return;
    auto item = std::move(items_[std::size_t(from)]);
    items_.erase(items_.begin() + from);
    items_.insert(items_.begin() + to, std::move(item));
    Update(nullptr);
}

void TWextableColumns::SetState(TWextableColumnsState value)
{
    if (value == csDefault) Clear();
}

void TWextableColumns::RestoreDefaults()
{
    BeginUpdate();
    for (auto& c : items_)
        c->RestoreDefaults();
    EndUpdate();
}

void TWextableColumns::Assign(const TWextableColumns& source)
{
    BeginUpdate();
    items_.clear();
    for (const auto& c : source.items_) {
        items_.push_back(std::make_unique<TColumn>(this));
        items_.back()->Assign(*c);
    }
    EndUpdate();
}

void TWextableColumns::EndUpdate()
{
    if (updateCount_ > 0) --updateCount_;
    if (updateCount_ == 0) Update(nullptr);
}

void TWextableColumns::Update(TColumn* item)
{
    if (updateCount_ > 0 || !grid_) return;
    grid_->ColumnsChanged(item);
}
