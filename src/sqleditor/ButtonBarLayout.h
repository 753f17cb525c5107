#pragma once
// A button bar's row that wraps: while its buttons fit side by side it lays them out as a
// horizontal box does (stretches included); in a narrower window the buttons run on in further
// rows at their own widths, each caption whole, so that none lies beyond the window's edge and
// the bar never makes the window wider than the space it is given.
#include <QHBoxLayout>

namespace zelvar::sqleditor {

class WrappingButtonBar : public QHBoxLayout {
public:
    explicit WrappingButtonBar(QWidget* parent) : QHBoxLayout(parent) {}

    // The height of a row (0: the tallest button's), each row's buttons centred in it.
    void setRowHeight(int height) { rowHeight_ = height; }
    // The rows the buttons take in that width.
    int rowsFor(int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    int minimumHeightForWidth(int width) const override { return heightForWidth(width); }
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    // Places the buttons from rect's top left in rows no wider than rect (only when apply);
    // returns the rows.
    int wrap(const QRect& rect, bool apply) const;
    // The width the buttons take in one row.
    int oneRowWidth() const;
    int rowHeight_ = 0;
};

} // namespace zelvar::sqleditor
