#pragma once
// Drags from the object browser's list (tables dropped onto the tree are copied there):
// the platform's drag cursor while one object is dragged, its multi-drag cursor for
// several.
#include <QListView>
#include <QTreeView>

class QAbstractItemView;
class QDrag;

// The drag of the view's selected rows (one entry per row), with its cursors set for
// every drop action; nullptr when nothing is selected.
QDrag* createObjectDrag(QAbstractItemView* view);

// The list's report and icon views, which drag with those cursors.
class TObjectReportView : public QTreeView {
public:
    using QTreeView::QTreeView;

protected:
    void startDrag(Qt::DropActions supportedActions) override;
};

class TObjectIconView : public QListView {
public:
    using QListView::QListView;

protected:
    void startDrag(Qt::DropActions supportedActions) override;
};
