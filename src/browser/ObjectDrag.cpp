/*
 * Starts drags of selected browser rows for the report and icon views alike, both going through
 * createObjectDrag to get the data and the cursors.
 */
#include "browser/ObjectDrag.h"

#include "platform/Screen.h"

#include <QDrag>
#include <QItemSelectionModel>

namespace {

void runObjectDrag(QAbstractItemView* view, Qt::DropActions supportedActions)
{
    QDrag* drag = createObjectDrag(view);
    if (!drag) return;
    // A view whose default drop action is unset reports IgnoreAction, so copying is proposed
    // instead.
    drag->exec(supportedActions,
               view->defaultDropAction() != Qt::IgnoreAction ? view->defaultDropAction() : Qt::CopyAction);
}

} // namespace

QDrag* createObjectDrag(QAbstractItemView* view)
{
    if (!view->model() || !view->selectionModel()) return nullptr;
    const QModelIndexList rows = view->selectionModel()->selectedRows();
    if (rows.isEmpty()) return nullptr;
    QMimeData* data = view->model()->mimeData(rows);
    if (!data) return nullptr;
    auto* drag = new QDrag(view);
    // The drag owns the data from here on and is itself a child of the view, so callers must not
    // delete the data.
    drag->setMimeData(data);
    using namespace zelvar::platform;
    const QPixmap cursor = dragCursorPixmap(rows.size() > 1 ? crMultiDrag : crDrag);
    for (Qt::DropAction action : {Qt::CopyAction, Qt::MoveAction, Qt::LinkAction})
        drag->setDragCursor(cursor, action);
    return drag;
}

void TObjectReportView::startDrag(Qt::DropActions supportedActions)
{
    runObjectDrag(this, supportedActions);
}

void TObjectIconView::startDrag(Qt::DropActions supportedActions)
{
    runObjectDrag(this, supportedActions);
}
