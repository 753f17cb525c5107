/*
 * Breaks a row of buttons into further rows when the given width is too small for all of them side
 * by side. The height query and the placement run the same wrap pass, without and with apply, so
 * both count rows by one rule. While the one-row width fits, placement is left to the horizontal
 * box.
 */
#include "ButtonBarLayout.h"

#include <QWidget>

#include <algorithm>

namespace zelvar::sqleditor {

namespace {

// The bar's items are its buttons; a stretch is a spacer item, which only a single row keeps.
bool wrapsAsButton(QLayoutItem* item)
{
    // isEmpty() is true for the item of a hidden widget, so a hidden button takes neither width
    // nor a gap.
    return item && !item->spacerItem() && !item->isEmpty();
}

} // namespace

int WrappingButtonBar::oneRowWidth() const
{
    int width = 0, n = 0;
    for (int i = 0; i < count(); ++i)
        if (QLayoutItem* item = itemAt(i); wrapsAsButton(item)) {
            width += item->sizeHint().width();
            ++n;
        }
    const QMargins m = contentsMargins();
    return width + std::max(0, spacing()) * std::max(0, n - 1) + m.left() + m.right();
}

int WrappingButtonBar::wrap(const QRect& rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    const int gap = std::max(0, spacing());
    int tallest = 0;
    for (int i = 0; i < count(); ++i)
        if (QLayoutItem* item = itemAt(i); wrapsAsButton(item))
            tallest = std::max(tallest, item->sizeHint().height());
    const int slot = std::max(rowHeight_, tallest);
    int x = area.left(), row = 0;
    for (int i = 0; i < count(); ++i) {
        QLayoutItem* item = itemAt(i);
        if (!wrapsAsButton(item)) {
            if (apply && item) item->setGeometry(QRect());
            continue;
        }
        const QSize size = item->sizeHint();
        // QRect::right() is left + width - 1, hence the + 1. With width 100 and gap 4, three
        // buttons of 40 would start at 0, 44 and 88; 88 + 40 exceeds 100, so the third opens row 1
        // and the result is 2. The first test keeps a button wider than the area from leaving an
        // empty row before it.
        if (x > area.left() && x + size.width() > area.right() + 1) {
            x = area.left();
            ++row;
        }
        if (apply)
            item->setGeometry(QRect(QPoint(x, area.top() + row * slot + (slot - size.height()) / 2),
                                    QSize(std::min(size.width(), area.width()), size.height())));
        x += size.width() + gap;
    }
    return row + 1;
}

int WrappingButtonBar::rowsFor(int width) const
{
    return width >= oneRowWidth() ? 1 : wrap(QRect(0, 0, width, 0), false);
}

int WrappingButtonBar::heightForWidth(int width) const
{
    const int rows = rowsFor(width);
    const int one = std::max(rowHeight_, QHBoxLayout::sizeHint().height());
    return rows == 1 ? QHBoxLayout::sizeHint().height() : rows * one;
}

QSize WrappingButtonBar::minimumSize() const
{
    // as narrow as the widest button, one row high (the height for a width comes from
    // heightForWidth)
    int width = 0;
    for (int i = 0; i < count(); ++i)
        if (QLayoutItem* item = itemAt(i); wrapsAsButton(item))
            width = std::max(width, item->sizeHint().width());
    const QMargins m = contentsMargins();
    return QSize(width + m.left() + m.right(), QHBoxLayout::minimumSize().height());
}

void WrappingButtonBar::setGeometry(const QRect& rect)
{
    if (rect.width() >= oneRowWidth()) {
        QHBoxLayout::setGeometry(rect);
        return;
    }
    // Only records the rect; the box's own setGeometry would squeeze the buttons into one row.
    QLayout::setGeometry(rect);
    wrap(rect, true);
}

} // namespace zelvar::sqleditor
