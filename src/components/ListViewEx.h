#pragma once
// TListViewEx: the report-style list of the object, session and result lists. A click on
// a column header sorts by that column (again: the other direction) with an arrow in
// the header; the window may supply its own comparison. It reports column resizing
// with the column's own index, scrolling, a double click with the modifier keys, and
// counts the ticked items.
#include <QIcon>
#include <QTreeWidget>
#include <functional>

class TListViewEx;

using TColumnResizeEvent = std::function<void(TListViewEx* sender, int columnIndex, int columnWidth)>;
using TSLVOnCustomSort = std::function<void(QObject* sender, int colIndex, const QString& str1,
                                            const QString& str2, int& res, bool& handled)>;
// The shift state of a click: Shift, Ctrl and Alt.
using TDblClickEx = std::function<void(QObject* sender, Qt::KeyboardModifiers shift)>;
using TListNotifyEvent = std::function<void(QObject* sender)>;

class TListViewEx : public QTreeWidget {
public:
    explicit TListViewEx(QWidget* parent = nullptr);
    ~TListViewEx() override;

    // Number of items whose check box is ticked.
    int CheckCount() const;
    // The sort column (-1: none) and direction.
    int SortColumn() const { return sortColumn_; }
    bool Ascending() const { return ascending_; }
    // The arrow a header shows: 1 up (ascending), -1 down, 0 none.
    int SortArrow(int column) const;

    TColumnResizeEvent OnBeginColumnResize, OnColumnResize, OnEndColumnResize;
    TSLVOnCustomSort OnCustomSort;
    TDblClickEx OnDblClickEx;
    TListNotifyEvent OnHScroll, OnVScroll;

    // Sorts by a column as a click on its header does.
    void ColumnClick(int column);
    // The compared text of an item: column 0 its caption, column k its sub-item k-1.
    static QString ItemText(const QTreeWidgetItem* item, int column);
    // Case-insensitive comparison in which only the letters a to z fold.
    static int CompareText(const QString& a, const QString& b);

    // The arrow images drawn in code (16 x 16, transparent around the arrow).
    static QIcon SortUpImage();
    static QIcon SortDownImage();

protected:
    virtual void DoBeginColumnResize(int columnIndex, int columnWidth);
    virtual void DoEndColumnResize(int columnIndex, int columnWidth);
    virtual void DoColumnResize(int columnIndex, int columnWidth);

    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int CompareItemsDefault(const QTreeWidgetItem* a, const QTreeWidgetItem* b) const;
    int CompareItemsCustom(const QTreeWidgetItem* a, const QTreeWidgetItem* b);
    void sortItemsBy(bool custom);
    void sectionResized(int logical, int oldSize, int newSize);

    int sortColumn_ = -1;
    bool ascending_ = true;
    bool busy_ = false;
    bool pressed_ = false; // a mouse button is down on the header
    int tracking_ = -1;    // the column whose border is being dragged
    int trackWidth_ = -1;
};
