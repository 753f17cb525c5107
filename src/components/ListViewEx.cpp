/*
 * A tree widget used as a flat report list: header clicks sort the top-level rows, and header
 * drags are turned into begin, change and end notices. A click runs through ColumnClick, which
 * sets the sort column and direction, and then sortItemsBy, which takes the rows out, orders them
 * with one of two comparisons and puts them back. Resizing combines two sources, the header's size
 * signal and an event filter that tells whether a mouse button is down there. The callbacks may be
 * left empty, since each is tested before its call or, for the custom sort, before that comparison
 * is chosen.
 */
#include "components/ListViewEx.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <algorithm>

namespace {

QIcon arrowIcon(bool up)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x40, 0x40, 0x40));
    const QPolygonF triangle = up ? QPolygonF({QPointF(8, 4), QPointF(13, 11), QPointF(3, 11)})
                                  : QPolygonF({QPointF(3, 5), QPointF(13, 5), QPointF(8, 12)});
    p.drawPolygon(triangle);
    return QIcon(pm);
}

} // namespace

TListViewEx::TListViewEx(QWidget* parent) : QTreeWidget(parent)
{
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setAllColumnsShowFocus(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Qt's own sorting stays off so that the order comes from sortItemsBy alone; the clickable
    // sections set below supply the signal that starts it.
    setSortingEnabled(false);
    header()->setSectionsClickable(true);
    header()->setSortIndicatorShown(false);
    header()->setSectionsMovable(true);
    header()->setStretchLastSection(false);
    // Mouse events of a scroll area arrive at its viewport, so the filter sits there as well as on
    // the header itself.
    header()->viewport()->installEventFilter(this);
    header()->installEventFilter(this);
    connect(header(), &QHeaderView::sectionClicked, this, [this](int logical) { ColumnClick(logical); });
    connect(header(), &QHeaderView::sectionResized, this,
            [this](int logical, int oldSize, int newSize) { sectionResized(logical, oldSize, newSize); });
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (OnHScroll) OnHScroll(this);
    });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (OnVScroll) OnVScroll(this);
    });
}

TListViewEx::~TListViewEx() = default;

QIcon TListViewEx::SortUpImage()
{
    return arrowIcon(true);
}

QIcon TListViewEx::SortDownImage()
{
    return arrowIcon(false);
}

int TListViewEx::CheckCount() const
{
    int n = 0;
    // Counts top-level items by the box in column 0; a partially checked one does not count.
    for (int i = 0; i < topLevelItemCount(); ++i)
        if (topLevelItem(i)->checkState(0) == Qt::Checked) ++n;
    return n;
}

int TListViewEx::SortArrow(int column) const
{
    // The column < 0 test matters before the first sort, when sortColumn_ is -1 and would match an
    // argument of -1.
    if (column != sortColumn_ || column < 0) return 0;
    return headerItem()->icon(column).isNull() ? 0 : ascending_ ? 1 : -1;
}

QString TListViewEx::ItemText(const QTreeWidgetItem* item, int column)
{
    // A missing sub-item compares as an empty text.
    return column < item->columnCount() ? item->text(column) : QString();
}

int TListViewEx::CompareText(const QString& a, const QString& b)
{
    // Compares by UTF-16 code unit without regard to locale. When the common part is equal the
    // shorter text comes first: "ab" before "ABC", while "abd" comes after "ABC".
    const int n = std::min(a.size(), b.size());
    for (int i = 0; i < n; ++i) {
        char16_t x = a[i].unicode(), y = b[i].unicode();
        if (x >= u'A' && x <= u'Z') x += 32;
        if (y >= u'A' && y <= u'Z') y += 32;
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

void TListViewEx::ColumnClick(int column)
{
    // busy_ refuses a second sort while the rows are out of the widget, for instance one started
    // from the custom comparison.
    if (busy_ || column < 0) return;
    if (sortColumn_ >= 0 && sortColumn_ != column) headerItem()->setIcon(sortColumn_, QIcon());
    // Clicks on columns 2, 2, 0 give ascending, descending, ascending: a new column starts upwards
    // again.
    ascending_ = sortColumn_ == column ? !ascending_ : true;
    sortColumn_ = column;
    headerItem()->setIcon(column, ascending_ ? SortUpImage() : SortDownImage());
    sortItemsBy(static_cast<bool>(OnCustomSort));
}

int TListViewEx::CompareItemsDefault(const QTreeWidgetItem* a, const QTreeWidgetItem* b) const
{
    const int r = CompareText(ItemText(a, sortColumn_), ItemText(b, sortColumn_));
    return ascending_ ? r : -r;
}

int TListViewEx::CompareItemsCustom(const QTreeWidgetItem* a, const QTreeWidgetItem* b)
{
    const QString s1 = ItemText(a, sortColumn_), s2 = ItemText(b, sortColumn_);
    int res = 0;
    bool handled = false;
    // The handler gives its result for ascending order; the direction is applied afterwards. If it
    // leaves handled false, its result is replaced by the default comparison.
    OnCustomSort(this, sortColumn_, s1, s2, res, handled);
    if (!handled) res = CompareText(s1, s2);
    return ascending_ ? res : -res;
}

void TListViewEx::sortItemsBy(bool custom)
{
    busy_ = true;
    // Taking the rows out disturbs the current item, so it is remembered here and set again once
    // the rows are back. The item objects themselves survive, so the pointer stays valid.
    QTreeWidgetItem* current = currentItem();
    QList<QTreeWidgetItem*> items;
    items.reserve(topLevelItemCount());
    while (topLevelItemCount() > 0)
        items.append(takeTopLevelItem(0));
    // The stable sort keeps rows with equal texts in their previous order, in both directions, so
    // sorting by one column and then another leaves the first as the secondary order.
    std::stable_sort(items.begin(), items.end(), [&](QTreeWidgetItem* a, QTreeWidgetItem* b) {
        return (custom ? CompareItemsCustom(a, b) : CompareItemsDefault(a, b)) < 0;
    });
    addTopLevelItems(items);
    if (current) setCurrentItem(current);
    busy_ = false;
}

void TListViewEx::DoBeginColumnResize(int columnIndex, int columnWidth)
{
    if (OnBeginColumnResize) OnBeginColumnResize(this, columnIndex, columnWidth);
}

void TListViewEx::DoEndColumnResize(int columnIndex, int columnWidth)
{
    if (OnEndColumnResize) OnEndColumnResize(this, columnIndex, columnWidth);
}

void TListViewEx::DoColumnResize(int columnIndex, int columnWidth)
{
    if (OnColumnResize) OnColumnResize(this, columnIndex, columnWidth);
}

// The header reports a section by its logical index, which is the column's own index
// however the columns have been reordered on the screen.
void TListViewEx::sectionResized(int logical, int, int newSize)
{
    if (!pressed_) {
        // A width set in code: one complete resize.
        DoBeginColumnResize(logical, -1);
        DoColumnResize(logical, newSize);
        DoEndColumnResize(logical, newSize);
        return;
    }
    // The begin notice waits for the first real size change, so a mere click on the header reports
    // no resize. If another section changes during the same press, the earlier one is closed with
    // its last known width.
    if (tracking_ != logical) {
        if (tracking_ >= 0) DoEndColumnResize(tracking_, trackWidth_);
        tracking_ = logical;
        DoBeginColumnResize(logical, -1);
    }
    trackWidth_ = newSize;
    DoColumnResize(logical, newSize);
}

bool TListViewEx::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == header()->viewport() || watched == header()) {
        // The filter sees the press before the header does, so pressed_ is already set when the
        // first size signal of a drag comes.
        if (event->type() == QEvent::MouseButtonPress) {
            pressed_ = true;
            tracking_ = -1;
        } else if (event->type() == QEvent::MouseButtonRelease) {
            pressed_ = false;
            if (tracking_ >= 0) {
                const int column = tracking_;
                // Cleared before the end notice, so a width set by that handler is reported as a
                // separate, complete resize.
                tracking_ = -1;
                DoEndColumnResize(column, header()->sectionSize(column));
            }
        }
    }
    // The event is only observed; the header still gets it for its own dragging and clicking.
    return QTreeWidget::eventFilter(watched, event);
}

void TListViewEx::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && OnDblClickEx) {
        Qt::KeyboardModifiers shift = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier);
        // Alt is taken from the keyboard's present state as well as from the event, so either
        // source is enough to report it.
        shift |= QGuiApplication::queryKeyboardModifiers() & Qt::AltModifier;
        shift |= event->modifiers() & Qt::AltModifier;
        OnDblClickEx(this, shift);
    }
    QTreeWidget::mouseDoubleClickEvent(event);
}
