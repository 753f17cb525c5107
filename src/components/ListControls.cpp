#include "components/ListControls.h"

#include <QCollator>
#include <QDropEvent>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

namespace {

// Items of a fixed height.
class FixedHeightDelegate : public QStyledItemDelegate {
public:
    FixedHeightDelegate(const int& height, QObject* parent) : QStyledItemDelegate(parent), height_(height) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return QSize(QStyledItemDelegate::sizeHint(option, index).width(), height_);
    }

private:
    const int& height_;
};

constexpr int kFontWordRole = Qt::UserRole + 1;

} // namespace

// --- TListBoxEx --------------------------------------------------------------------

TListBoxEx::TListBoxEx(QWidget* parent) : QListWidget(parent)
{
    setUniformItemSizes(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setItemDelegate(new FixedHeightDelegate(itemHeight_, this));
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { reportScroll(); });
}

void TListBoxEx::SetItemHeight(int value)
{
    itemHeight_ = std::max(1, value);
    doItemsLayout();
}

int TListBoxEx::TopIndex() const
{
    return verticalScrollBar()->value();
}

void TListBoxEx::SetTopIndex(int value)
{
    verticalScrollBar()->setValue(value);
}

int TListBoxEx::LastVisibleIndex() const
{
    return std::min(count() - 1, TopIndex() + viewport()->height() / itemHeight_ - 1);
}

int TListBoxEx::ItemAtY(int y)
{
    const int t = TopIndex();
    if (y <= 0) {
        lastOffset_ = 0;
        return t;
    }
    // Row g (from 1) covers the heights above h * (g - 1) up to h * g.
    const int offset = (y - 1) / itemHeight_;
    lastOffset_ = offset;
    const int index = t + offset;
    return index > LastVisibleIndex() ? -1 : index;
}

int TListBoxEx::ItemCenterY(int index) const
{
    const int t = TopIndex();
    if (index < t) return -1;
    if (index > LastVisibleIndex()) return -9;
    return (index - t) * itemHeight_ + itemHeight_ / 2 + 1;
}

void TListBoxEx::dropEvent(QDropEvent* e)
{
    dropIndex_ = ItemAtY(e->position().toPoint().y());
    if (OnDragDrop) {
        OnDragDrop(this, e);
        e->acceptProposedAction();
        return;
    }
    QListWidget::dropEvent(e);
}

void TListBoxEx::keyReleaseEvent(QKeyEvent* e)
{
    QListWidget::keyReleaseEvent(e);
    if (e->key() == Qt::Key_Up || e->key() == Qt::Key_Down) reportScroll();
}

void TListBoxEx::reportScroll()
{
    FirstVisible = TopIndex();
    LastVisible = LastVisibleIndex();
    // A handler's changes are kept, not applied to the list.
    if (OnScroll) OnScroll(this, FirstVisible, LastVisible);
}

// --- the font list -----------------------------------------------------------------

TFontNameFilters FontFlags(const TFontEntry& e)
{
    const quint32 type = e.word & 0xFFFF;
    const quint32 charset = (e.word >> 16) & 0x7FFF;
    TFontNameFilters f = 0;
    if (type & 0x2) f |= fnfDevice;
    if (!(type & 0x1) && !(type & 0x4) && !(type & 0x800)) f |= fnfVector;
    if (type & 0x1)
        f |= fnfRaster;
    else if (type & 0x4)
        f |= fnfTrueType;
    if (charset == 2)
        f |= fnfSymbolFont;
    else if (charset == 128)
        f |= fnfOnlyJapanese;
    if (e.word & 0x80000000u) f |= fnfPrinter;
    if (e.name.startsWith(QLatin1Char('@'))) f |= fnfLyingFont;
    return f;
}

QList<TFontEntry> FillFontList(const QList<TFontEntry>& all, TFontNameFilters F, const QStringList& invisible)
{
    QList<TFontEntry> result;
    for (const TFontEntry& e : all) {
        if (invisible.contains(e.name)) continue;
        const TFontNameFilters T = FontFlags(e);
        bool take = (T & fnfDevice) && (F & fnfDevice) && ((F & fnfTrueType) || !(T & fnfTrueType));
        if (!take) take = (T & F & (fnfVector | fnfRaster | fnfTrueType)) != 0;
        if (!take) {
            const TFontNameFilters kinds = fnfTrueType | fnfVector | fnfRaster | fnfDevice;
            take = (T & fnfPrinter) && (F & fnfPrinter) && !(T & kinds & ~F);
        }
        if (!take) continue;
        if (((T & fnfSymbolFont) && !(F & fnfSymbolFont)) ||
            ((F & fnfOnlyJapanese) && !(T & fnfOnlyJapanese)) || ((T & fnfLyingFont) && !(F & fnfLyingFont)))
            continue;
        result << e;
    }
    return result;
}

const QList<TFontEntry>& AllFontNames()
{
    static const QList<TFontEntry> fonts = [] {
        QList<TFontEntry> list;
        for (const QString& family : QFontDatabase::families()) {
            if (QFontDatabase::isPrivateFamily(family)) continue;
            TFontEntry e;
            e.name = family;
            const quint32 type = QFontDatabase::isSmoothlyScalable(family) ? 0x4 : 0x1;
            const QList<QFontDatabase::WritingSystem> systems = QFontDatabase::writingSystems(family);
            quint32 charset = 0;
            if (systems.contains(QFontDatabase::Symbol))
                charset = 2;
            else if (systems.contains(QFontDatabase::Japanese))
                charset = 128;
            e.word = type | (charset << 16);
            // One entry per family, whatever its styles.
            if (!list.isEmpty() && list.last().name.compare(family, Qt::CaseInsensitive) == 0) continue;
            list << e;
        }
        QCollator collator;
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        std::sort(list.begin(), list.end(), [&](const TFontEntry& a, const TFontEntry& b) {
            return collator.compare(a.name, b.name) < 0;
        });
        return list;
    }();
    return fonts;
}

class FontItemDelegate : public QStyledItemDelegate {
public:
    explicit FontItemDelegate(TFontNameComboBox* box) : QStyledItemDelegate(box), box_(box) {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        return QSize(box_->width(), box_->ItemHeight());
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette& pal = option.palette;
        p->fillRect(option.rect, selected ? pal.color(QPalette::Highlight) : pal.color(QPalette::Base));
        const QString name = index.data(Qt::DisplayRole).toString();
        int x = option.rect.left() + 2;
        if (box_->IconVisible()) {
            const int icon = box_->IconOf(index.row());
            if (icon) {
                QPixmap pm = icon == 1 ? TFontNameComboBox::TrueTypeIcon() : TFontNameComboBox::PrinterIcon();
                if (selected) {
                    QImage img = pm.toImage();
                    img.invertPixels();
                    pm = QPixmap::fromImage(img);
                }
                p->drawPixmap(x, option.rect.top() + (option.rect.height() - 16) / 2, pm);
            }
            x = option.rect.left() + 20;
        }
        QFont f = box_->font();
        if (box_->TextFontFace()) f.setFamily(name);
        p->setFont(f);
        p->setPen(!box_->isEnabled() ? pal.color(QPalette::Disabled, QPalette::Text)
                  : selected         ? pal.color(QPalette::HighlightedText)
                                     : pal.color(QPalette::Text));
        p->drawText(QRect(x, option.rect.top(), option.rect.right() - x, option.rect.height()),
                    Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, name);
    }

private:
    TFontNameComboBox* box_;
};

TFontNameComboBox::TFontNameComboBox(QWidget* parent) : QComboBox(parent)
{
    setEditable(false);
    setMaxVisibleItems(8);
    setItemDelegate(new FontItemDelegate(this));
    connect(this, &QComboBox::currentIndexChanged, this, [this] {
        if (!rebuilding_) DoChange();
    });
    connect(this, &QComboBox::activated, this, [this] {
        DoChange();
        if (OnClick) OnClick(this);
    });
    Rebuild();
}

QPixmap TFontNameComboBox::TrueTypeIcon()
{
    // Two overlapping letters T, the second darker.
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    auto letter = [&](int dx, int dy, const QColor& c) {
        p.fillRect(dx, dy, 8, 2, c);
        p.fillRect(dx + 3, dy, 2, 9, c);
    };
    letter(1, 2, QColor(128, 128, 128));
    letter(6, 5, QColor(0, 0, 0));
    return pm;
}

QPixmap TFontNameComboBox::PrinterIcon()
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    p.drawRect(4, 1, 7, 5); // paper
    p.setBrush(QColor(192, 192, 192));
    p.drawRect(1, 6, 13, 6);                    // body
    p.fillRect(11, 8, 2, 1, QColor(0, 128, 0)); // lamp
    p.setBrush(Qt::white);
    p.drawRect(4, 12, 7, 2); // output
    return pm;
}

int TFontNameComboBox::IconOf(int index) const
{
    const TFontEntry e{itemText(index), itemData(index, kFontWordRole).toUInt()};
    const TFontNameFilters T = FontFlags(e);
    const bool trueType = (T & fnfTrueType) && (filters_ & fnfTrueType);
    const bool printer = (T & fnfPrinter) && (filters_ & fnfPrinter);
    if (iconPriority_ == fipTrueType) return trueType ? 1 : printer ? 2 : 0;
    return printer ? 2 : trueType ? 1 : 0;
}

void TFontNameComboBox::SetCollectFilters(TFontNameFilters value)
{
    if (value == filters_) return;
    // The symbol set and Japanese exclude each other: the one set before goes.
    if ((value & fnfSymbolFont) && (value & fnfOnlyJapanese))
        value &= ~(filters_ & (fnfSymbolFont | fnfOnlyJapanese));
    filters_ = value;
    Rebuild();
}

void TFontNameComboBox::Rebuild()
{
    const QString kept = Value();
    rebuilding_ = true;
    clear();
    for (const TFontEntry& e : FillFontList(fontList_ ? *fontList_ : AllFontNames(), filters_, invisible_)) {
        addItem(e.name);
        setItemData(count() - 1, e.word, kFontWordRole);
    }
    const int i = findText(kept, Qt::MatchExactly);
    setCurrentIndex(i >= 0 ? i : (count() ? 0 : -1));
    rebuilding_ = false;
}

QString TFontNameComboBox::Value() const
{
    return currentIndex() >= 0 ? currentText() : QString();
}

void TFontNameComboBox::SetValue(const QString& name)
{
    const int i = findText(name, Qt::MatchExactly);
    setCurrentIndex(i >= 0 ? i : (count() ? 0 : -1));
}

void TFontNameComboBox::SetIconVisible(bool v)
{
    iconVisible_ = v;
    update();
}

void TFontNameComboBox::SetTextFontFace(bool v)
{
    textFontFace_ = v;
    update();
}

void TFontNameComboBox::SetInvisibleFontNames(const QStringList& names)
{
    invisible_ = names;
    Rebuild();
}

void TFontNameComboBox::SetIconPriority(TFontIconPriority v)
{
    iconPriority_ = v;
    update();
}

void TFontNameComboBox::SetChangeControl(QWidget* control)
{
    if (control == changeControl_) return;
    changeControl_ = control;
    if (control) SetValue(control->font().family());
}

void TFontNameComboBox::SetItemHeight(int value)
{
    if (value == itemHeight_) return;
    itemHeight_ = value;
    if (QFontMetrics(font()).height() > value) {
        QFont f = font();
        f.setPixelSize(std::max(12, value));
        setFont(f);
    }
    if (view()) view()->doItemsLayout();
}

void TFontNameComboBox::SetFontList(const QList<TFontEntry>& fonts)
{
    fontList_ = fonts;
    Rebuild();
}

void TFontNameComboBox::DoChange()
{
    if (changeControl_) {
        QFont f = changeControl_->font();
        f.setFamily(Value());
        changeControl_->setFont(f);
    }
    if (OnChange) OnChange(this);
}
