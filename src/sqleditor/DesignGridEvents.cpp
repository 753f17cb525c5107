// The design grid's mouse, key, drag and menu events.
#include "sqleditor/DesignGrid.h"
#include "sqleditor/ExpressionBuilder.h"
#include "sqleditor/JoinLine.h"
#include "sqleditor/QueryDesigner.h"
#include "sqleditor/SQLEditor.h"
#include "sqleditor/SelectGeneration.h"

#include "grid/WextableEdit.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDrag>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>

using namespace zelvar::platform;

// Each handler runs this just before passing its event to TWextable, so an in-place editor opened
// by that event finds the pick list and the direction column's read-only state already right. It
// works on the current row, Row(), and not on the pressed one.
void TColumnsGrid::syncEditability()
{
    // The direction is editable only on a sorted row; the sort number never by typing.
    if (FEditor) Columns()[TableCol]->PickList() = FEditor->TablePickList;
    // The range tests come first so that Cells is not asked for a row outside the grid. For such a
    // row the direction column is left writable.
    Columns()[DirectionCol()]->SetReadOnly(Row() >= 1 && Row() < RowCount() &&
                                           Cells(SortCol(), Row()).isEmpty());
}

// Notes the pressed cell in GridRow and GridCol, which the pop-up menu's handlers read later, then
// decides whether the press starts a row move, moves the current cell, toggles the sort or goes on
// to the base class. Both are -1 for a press outside the cells.
void TColumnsGrid::mousePressEvent(QMouseEvent* e)
{
    const QModelIndex index = indexAt(e->position().toPoint());
    GridRow = index.isValid() ? index.row() : -1;
    GridCol = index.isValid() ? index.column() : -1;
    if (Area()) Area()->DeselectLinks();
    // Only the row number is noted here; mouseReleaseEvent does the move. The base class never
    // sees this press, so the current cell stays where it was.
    if (e->button() == Qt::LeftButton && GridRow >= 1 && GridCol == 0) {
        // A drag on the row indicator moves the row.
        FMoveFrom = GridRow;
        return;
    }
    if (GridRow < 1 || GridCol < 1) return;
    // With a refused criterion in row 2, a first press on row 3 only clears the flag, and a second
    // press on row 3 moves there.
    if (CriteriaError && (GridRow != Row() || GridCol != Col())) {
        // The refused criterion keeps the selection once; the next press moves.
        CriteriaError = false;
        return;
    }
    // The current cell follows a right press too, so the menu commands act on the cell under the
    // pointer.
    if (e->button() == Qt::RightButton) {
        HideEditor();
        MoveCurrent(GridCol, GridRow);
        return;
    }
    if (e->button() != Qt::LeftButton) return;
    const bool hasField = !Cells(FieldCol, GridRow).isEmpty();
    // The sort cell reacts to the press itself, so the press is kept from the base class. On a row
    // without a field the sort cell takes the ordinary path below.
    if (hasField && GridCol == SortCol()) {
        HideEditor();
        MoveCurrent(GridCol, GridRow);
        ToggleSort(GridRow);
    } else {
        // The move has to come first, because syncEditability looks at the new current row.
        MoveCurrent(GridCol, GridRow);
        syncEditability();
        TWextable::mousePressEvent(e);
    }
    if (hasField) {
        viewport()->update();
        setFocus();
        TableCheck();
    }
}

// Finishes a move begun on the row indicator; other releases go to the base class. A release
// outside the cells counts as the last row: with RowCount() 6, dragging row 2 below the grid calls
// MoveRow(2, 5). A release on row 0, on the same row or from an empty row moves nothing.
void TColumnsGrid::mouseReleaseEvent(QMouseEvent* e)
{
    if (FMoveFrom >= 1) {
        const QModelIndex index = indexAt(e->position().toPoint());
        const int to = index.isValid() ? index.row() : RowCount() - 1;
        const int from = FMoveFrom;
        // Reset before the checks, so that a refused move cannot be picked up by the next release.
        FMoveFrom = -1;
        if (to >= 1 && to != from && !IsRowEmpty(from)) MoveRow(from, to);
        return;
    }
    TWextable::mouseReleaseEvent(e);
}

// Qt sends the second press of a double click here and not to mousePressEvent, so double-clicking
// a sort cell toggles the sort once and opens no editor.
void TColumnsGrid::mouseDoubleClickEvent(QMouseEvent* e)
{
    syncEditability();
    const QModelIndex index = indexAt(e->position().toPoint());
    if (index.isValid() && index.column() == SortCol()) return;
    TWextable::mouseDoubleClickEvent(e);
}

// F6 hands the focus to the field list of the last active table, and is used up even when that
// table is not found.
void TColumnsGrid::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_F6 && Area()) {
        if (TQBTable* t = Area()->FindTable(Area()->LastActiveTable)) t->FieldList->setFocus();
        return;
    }
    // The first movement key after a refused criterion just clears the flag, as the first press
    // does in mousePressEvent; the next key moves.
    if (CriteriaError && (e->key() == Qt::Key_Up || e->key() == Qt::Key_Down || e->key() == Qt::Key_Left ||
                          e->key() == Qt::Key_Right || e->key() == Qt::Key_Tab)) {
        CriteriaError = false;
        return;
    }
    syncEditability();
    TWextable::keyPressEvent(e);
}

// The items' visibility is worked out afresh before each showing, from the cell noted by the last
// press.
void TColumnsGrid::contextMenuEvent(QContextMenuEvent* e)
{
    PopupMenuPopup();
    pmColumnsGrid->popup(e->globalPos());
}

// --- dragging fields from a table window ------------------------------------------------

namespace {
// Returns the dragged field list, or null for another source. source() is null for a drag from
// another application, and qobject_cast passes that null on.
TQBLbx* fieldSource(QDropEvent* e)
{
    auto* list = qobject_cast<TQBLbx*>(e->source());
    return list && qobject_cast<TQBTable*>(list->parentWidget()) ? list : nullptr;
}
} // namespace

void TColumnsGrid::dragEnterEvent(QDragEnterEvent* e)
{
    if (fieldSource(e)) {
        e->setDropAction(Qt::LinkAction);
        e->accept();
    } else {
        e->ignore();
    }
}

void TColumnsGrid::dragMoveEvent(QDragMoveEvent* e)
{
    const QModelIndex index = indexAt(e->position().toPoint());
    // A point outside the cells is accepted because dropEvent sends it to the last row. Row 0 and
    // column 0 are refused: (0, 3) and (2, 0) fail, (2, 1) passes.
    const bool onData = !index.isValid() || (index.row() >= 1 && index.column() >= 1);
    if (fieldSource(e) && onData) {
        // The link action carries the field cursors 6 and 7 of the source's drag.
        e->setDropAction(Qt::LinkAction);
        e->accept();
    } else {
        e->ignore();
    }
}

void TColumnsGrid::dropEvent(QDropEvent* e)
{
    TQBLbx* list = fieldSource(e);
    if (!list) return;
    const QModelIndex index = indexAt(e->position().toPoint());
    DropFields(list, index.isValid() ? index.row() : RowCount() - 1);
    e->setDropAction(Qt::LinkAction);
    e->accept();
}

// --- the pop-up menu -------------------------------------------------------------------

void TColumnsGrid::buildMenu()
{
    pmColumnsGrid = new QMenu(this);
    pmColumnsGrid->setObjectName(QStringLiteral("pmColumnsGrid"));
    // Using this as the context object ends each connection together with the grid.
    auto add = [this](const char* name, const QString& text, auto&& slot) {
        QAction* a = pmColumnsGrid->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    // Cut and paste report a changed design; copy leaves the design as it is and reports nothing.
    Cut5 = add("Cut5", QStringLiteral("切り取り(&X)"), [this] {
        CutToClipboard();
        if (Area()) Area()->DesignModified();
    });
    Cut5->setShortcut(QKeySequence(QStringLiteral("Ctrl+X")));
    Copy5 = add("Copy5", QStringLiteral("コピー(&C)"), [this] { CopyToClipboard(); });
    Copy5->setShortcut(QKeySequence(QStringLiteral("Ctrl+C")));
    Paste5 = add("Paste5", QStringLiteral("貼り付け(&V)"), [this] {
        PasteFromClipboard();
        if (Area()) Area()->DesignModified();
    });
    Paste5->setShortcut(QKeySequence(QStringLiteral("Ctrl+V")));
    pmColumnsGrid->addSeparator();
    Builder5 = add("Builder5", QStringLiteral("式ビルド(&B)..."), [this] { Builder5Click(); });
    Sum5 = add("Sum5", QStringLiteral("集計(&G)"), [this] { ToggleAggregateMode(); });
    Sum5->setCheckable(true);
    pmColumnsGrid->addSeparator();
    Remove5 = add("Remove5", QStringLiteral("列の削除(&D)"), [this] {
        DeleteRow(GridRow);
        viewport()->update();
        if (Area()) Area()->DesignModified();
    });
    ClearGrid5 = add("ClearGrid5", QStringLiteral("グリッドのクリア(&A)"), [this] {
        ClearGrid();
        if (Area()) Area()->DesignModified();
    });
    ShowDataType5 = add("ShowDataType5", QStringLiteral("フィールドのデータ型を表示..."), [this] {
        if (!Area() || GridRow < 1) return;
        messageBox(Area()->FieldDataType(Cells(TableCol, GridRow), Cells(FieldCol, GridRow)),
                   QStringLiteral("Telo"), MB_OK, this);
    });
    ShowDataType5->setVisible(false);
}

// The clipboard items need a cell that is not filled from a pick list, and cut and copy also need
// selected text in an open editor.
void TColumnsGrid::PopupMenuPopup()
{
    const bool valid = GridRow > 0 && GridCol > 0 && GridCol < ColCount() &&
                       !Columns()[GridCol]->HasPickList() && Columns()[GridCol]->ButtonStyle() != cbsPickList;
    Sum5->setChecked(AggregateMode());
    const bool selected = ActiveEditor() && EditorMode() && ActiveEditor()->hasSelectedText();
    Cut5->setVisible(valid && selected);
    Copy5->setVisible(valid && selected);
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    Paste5->setVisible(valid && mime && mime->hasText());
    Builder5->setVisible(GridRow > 0 && (GridCol == FieldCol || GridCol >= CriteriaCol()));
    // The last row is never offered for removal: with RowCount() 6, rows 1 to 4 can go and row 5
    // stays as the blank row for the next field.
    Remove5->setVisible(GridRow > 0 && GridCol > 0 && GridRow < RowCount() - 1);
    ClearGrid5->setVisible(!GridEmpty);
}

void TColumnsGrid::Builder5Click()
{
    if (GridRow < 1 || GridCol < 1) return;
    // Local copies keep the target cell fixed while the dialog is open, since any press in the
    // grid rewrites GridRow and GridCol.
    const int row = GridRow, col = GridCol;
    HideEditor();
    const QString old = Cells(col, row);
    TfrmBuilder builder(this);
    builder.SetExpression(old);
    if (zelvar::sqleditor::execDesignerDialog(&builder) != QDialog::Accepted) return;
    const QString text = builder.Expression();
    // An empty expression counts as no change, so the builder cannot clear a cell.
    if (text.isEmpty()) return;
    SetCells(col, row, text);
    // An expression in the field column turns the row into a real output column: it is marked for
    // output, gets the first aggregate label in aggregate mode, and a blank row is ensured after
    // it.
    if (col == FieldCol) {
        SetCells(OutputCol, row, QStringLiteral("1"));
        if (AggregateMode()) SetCells(AggregateCol(), row, AggregateLabels().first());
        GridEmpty = false;
        EnsureTrailingRow();
    }
    if (text != old && Area()) Area()->DesignModified();
    viewport()->update();
}
