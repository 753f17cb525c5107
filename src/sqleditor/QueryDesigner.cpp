/*
 * Implements the query designer's diagram: a scroll area whose canvas holds table windows and join
 * lines as child widgets. No separate list of them is kept; Tables() and Links() scan the canvas's
 * children on each call. Objects dropped on the canvas pass through ObjectDragDrop and AddTable to
 * Setup, which names the table, reads its columns and sizes it; a field dropped on another table's
 * field becomes a link through FieldDragDrop. Moving, resizing and scrolling lay the links out
 * again and report to DesignModified, which clears the editor's DesignSaved flag. createDesignView
 * builds the whole and has to run first.
 */
#include "sqleditor/QueryDesigner.h"

#include "core/Constraints.h"
#include "core/DictionaryReaders.h"
#include "core/FileUtils.h"
#include "core/Lookups.h"
#include "core/ObjectLookups.h"
#include "core/RecordLists.h"
#include "core/SettingsEditor.h"
#include "core/SettingsValues.h"
#include "oci/OCIDataSet.h"
#include "platform/MessageBox.h"
#include "shell/HelpBinding.h"
#include "shell/Main.h"
#include "shell/WindowOpeners.h"
#include "sqleditor/DesignCommands.h"
#include "sqleditor/DesignGrid.h"
#include "sqleditor/DesignViewToggle.h"
#include "sqleditor/JoinLine.h"
#include "sqleditor/SQLEditor.h"
#include "sqleditor/SelectGeneration.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDrag>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <algorithm>
#include <stdexcept>

using namespace zelvar::platform;

namespace {

// Pixels per field row. Setup computes window heights from it, so the lists and that calculation
// must use the same value.
constexpr int kQueryDesignerItemHeight = 15;
const char* const kFieldMime = "application/x-zelvar-qbfield";

// Draws the field items, bold where the list marks them.
class FieldDelegate : public QStyledItemDelegate {
public:
    explicit FieldDelegate(TQBLbx* list) : QStyledItemDelegate(list), list_(list) {}
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // The bold state is asked for by row at each drawing and is not stored in the items, so
        // BoldMarks has to stay in step with the rows.
        option->font.setBold(list_->IsBold(index.row()));
    }
    // Rows keep the list's fixed height, on which the table sizes and line ends rely.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return QSize(QStyledItemDelegate::sizeHint(option, index).width(), list_->ItemHeight());
    }

private:
    TQBLbx* list_;
};

// The full-width forms U+FF01 to U+FF5E lie 0xFEE0 above their ASCII counterparts: U+FF21 becomes
// U+0041, "A". Characters outside that range, kana for example, stay as they are.
QString toHalfWidth(const QString& text)
{
    QString out = text;
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        if (u >= 0xFF01 && u <= 0xFF5E) c = QChar(char16_t(u - 0xFEE0));
    }
    return out;
}

// 0 gives lower case, 1 upper case, and other values a capital at the start of each word. A word
// ends at a character that is neither letter nor digit: "EMP_DEPT" becomes "Emp_Dept", but "A1B"
// becomes "A1b", since the digit does not start a new word.
QString applyCase(const QString& text, int aliasCase)
{
    switch (aliasCase) {
    case 0:
        return text.toLower();
    case 1:
        return text.toUpper();
    default: {
        QString out = text.toLower();
        bool start = true;
        for (QChar& c : out) {
            if (c.isLetter() && start) c = c.toUpper();
            start = !c.isLetterOrNumber();
        }
        return out;
    }
    }
}

} // namespace

QFont designerFont(int pointSize)
{
    QFont font(QStringLiteral("Noto Sans CJK JP"));
    font.setPointSize(pointSize);
    return font;
}

QCursor designerDragCursor(int number)
{
    // A pointer arrow with a small table (6: one, 7: several) or a link mark (9).
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    const QPolygon arrow({QPoint(0, 0), QPoint(0, 15), QPoint(4, 11), QPoint(7, 17), QPoint(9, 16),
                          QPoint(6, 10), QPoint(11, 10)});
    p.drawPolygon(arrow);
    auto table = [&](int x, int y) {
        p.setBrush(Qt::white);
        p.drawRect(x, y, 12, 9);
        p.fillRect(x + 1, y + 1, 11, 2, Qt::darkBlue);
        p.drawLine(x, y + 6, x + 12, y + 6);
    };
    if (number == 6)
        table(14, 16);
    else if (number == 7) {
        table(12, 14);
        table(17, 20);
    } else {
        p.setBrush(Qt::NoBrush);
        p.drawLine(13, 24, 28, 24);
        p.drawEllipse(QPoint(13, 24), 2, 2);
        p.drawEllipse(QPoint(28, 24), 2, 2);
    }
    // The hot spot is the tip of the arrow, drawn at 0, 0, so a drop lands where the arrow points.
    return QCursor(pixmap, 0, 0);
}

// --- TQBLbx ---------------------------------------------------------------------------

TQBLbx::TQBLbx(TQBTable* table) : TListBoxEx(table)
{
    setObjectName(QStringLiteral("FieldList"));
    SetItemHeight(kQueryDesignerItemHeight);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setFocusPolicy(Qt::ClickFocus);
    setFont(designerFont());
    setItemDelegate(new FieldDelegate(this));
    setFrameShape(QFrame::NoFrame);
}

// The cast is unchecked, so the list must remain a direct child of its TQBTable. The table's
// constructor creates it that way, and the table's own layout keeps that parent.
TQBTable* TQBLbx::Table() const
{
    return static_cast<TQBTable*>(parentWidget());
}

// Mark and Unmark only switch between 0 and 1; another value in BoldMarks is left alone, and an
// index outside the list is ignored.
void TQBLbx::Mark(int index)
{
    if (index >= 0 && index < BoldMarks.size() && BoldMarks[index] == 0) BoldMarks[index] = 1;
}

void TQBLbx::Unmark(int index)
{
    if (index >= 0 && index < BoldMarks.size() && BoldMarks[index] == 1) BoldMarks[index] = 0;
}

// The row of the selection, not of the keyboard focus. It is -1 when nothing or more than one
// field is selected, which FieldDragDrop then refuses as a source.
int TQBLbx::CurrentItem() const
{
    const QList<QListWidgetItem*> items = selectedItems();
    return items.size() == 1 ? row(items.first()) : -1;
}

// The base class goes first so that the selection is already up to date. Clearing the other
// tables' selections leaves fields selected in one table at a time.
void TQBLbx::mousePressEvent(QMouseEvent* e)
{
    TListBoxEx::mousePressEvent(e);
    // -1 when the press was below the last row; Activate checks the range before it uses the
    // value.
    SelIndex = indexAt(e->position().toPoint()).row();
    TQBArea* area = Table()->Area();
    if (area) area->SelectOnly(Table());
    // Must be set before the menu opens, because the commands of pmQBTable work on ActiveTable().
    Table()->TableActive = true;
    if (e->button() == Qt::RightButton && area) area->pmQBTable->popup(e->globalPosition().toPoint());
}

void TQBLbx::mouseDoubleClickEvent(QMouseEvent* e)
{
    TListBoxEx::mouseDoubleClickEvent(e);
    // The design grid takes the field; without it the selection is only cleared.
    const int index = indexAt(e->position().toPoint()).row();
    // A double click below the last row gives -1 and adds nothing. Row 0, the "*", is passed on
    // like a column.
    if (TQBArea* area = Table()->Area(); area && index >= 0)
        if (TColumnsGrid* grid = zelvar::sqleditor::designGrid(area->Editor()))
            grid->AddField(Table(), index);
    clearSelection();
}

void TQBLbx::keyPressEvent(QKeyEvent* e)
{
    TListBoxEx::keyPressEvent(e);
    // These keys can scroll the list, which moves the rows that the line ends are attached to.
    if (e->key() == Qt::Key_Up || e->key() == Qt::Key_Down) {
        if (TQBArea* area = Table()->Area()) area->RelayoutLinks(Table());
    }
}

void TQBLbx::startDrag(Qt::DropActions)
{
    auto* drag = new QDrag(this);
    auto* mime = new QMimeData;
    // The payload is the selected row, or -1 when several are selected. The drop handlers of the
    // diagram do not read it; they go by the drag's source widget and its selection.
    mime->setData(QString::fromLatin1(kFieldMime), QByteArray::number(CurrentItem()));
    drag->setMimeData(mime);
    const QCursor cursor = designerDragCursor(9);
    drag->setDragCursor(cursor.pixmap(), Qt::CopyAction);
    drag->setDragCursor(cursor.pixmap(), Qt::MoveAction);
    // Over the design grid the drop is a link action, shown with the field cursors.
    drag->setDragCursor(designerDragCursor(selectedItems().size() > 1 ? 7 : 6).pixmap(), Qt::LinkAction);
    drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::CopyAction);
}

void TQBLbx::dragEnterEvent(QDragEnterEvent* e)
{
    if (TQBTable::FieldDragAccepted(e->source()))
        e->acceptProposedAction();
    else
        e->ignore();
}

void TQBLbx::dragMoveEvent(QDragMoveEvent* e)
{
    if (TQBTable::FieldDragAccepted(e->source()))
        e->acceptProposedAction();
    else
        e->ignore();
}

// A drop below the last row is passed on as count(), one past the last valid row, which
// FieldDragDrop refuses. With five rows the target would be 5, and no link is made.
void TQBLbx::dropEvent(QDropEvent* e)
{
    const int target = const_cast<TQBLbx*>(this)->ItemAtY(e->position().toPoint().y());
    Table()->FieldDragDrop(e->source(), target < 0 ? count() : target);
    e->acceptProposedAction();
}

// The first visible row is part of a saved design, so scrolling counts as a change. Area() can be
// null while the table is not in a diagram.
void TQBLbx::scrollContentsBy(int dx, int dy)
{
    TListBoxEx::scrollContentsBy(dx, dy);
    if (TQBArea* area = Table()->Area()) {
        area->RelayoutLinks(Table());
        area->DesignModified();
    }
}

// --- TQBTable -------------------------------------------------------------------------

TQBTable::TQBTable(TQBArea* area) : TFloatingWindow(area ? area->Canvas() : nullptr)
{
    setObjectName(QStringLiteral("TQBTable"));
    SetShowButtons(false);
    setFocusPolicy(Qt::StrongFocus);
    setFont(designerFont());
    setAcceptDrops(true);
    FieldList = new TQBLbx(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Keeps the layout from forcing a minimum size on the window. Together with the list's minimum
    // of 1 by 1 this lets Setup and saved designs give the table the size they ask for.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    FieldList->setMinimumSize(1, 1);
    layout->addWidget(FieldList);
    OnActivate = [this](QObject*) { Activate(); };
    OnDeactivate = [this](QObject*) { Deactivate(); };
    OnTitleClick = [this](QObject*) { CaptionClick(); };
    OnTitleBarDblClick = [this](QObject*) { CaptionDblClick(); };
}

TQBTable::~TQBTable() = default;

// Climbs the parents because a table sits on the canvas inside the scroll area and not directly in
// the area. The result is null outside a diagram, so callers have to test it.
TQBArea* TQBTable::Area() const
{
    QWidget* p = parentWidget();
    while (p && !qobject_cast<TQBArea*>(p))
        p = p->parentWidget();
    return static_cast<TQBArea*>(p);
}

// Accepts the scroll area or a widget inside it, and in both cases attaches the table to the
// area's content widget, so that it scrolls with the diagram. Null detaches the table. The
// exception is thrown before setParent, so a refused parent leaves the old one in place.
void TQBTable::SetParent(QWidget* parent)
{
    if (parent) {
        QWidget* p = parent;
        while (p && !qobject_cast<QScrollArea*>(p))
            p = p->parentWidget();
        if (!p) throw std::runtime_error("Parent must be TScrollBox or its descendant.");
        if (auto* area = qobject_cast<QScrollArea*>(p); area && area->widget()) parent = area->widget();
    }
    setParent(parent);
}

// Reads the columns into the list and TableDef and the foreign keys into the area's ParentKeys.
// The readers hand over their results in the shared ColumnDefList and ConstraintList, so these are
// taken over here before another table is loaded. With OptBuilderEmphasis at 0 the constraints are
// read first, and if that fails the columns are not read either. The result tells whether the
// columns were read; a failure while reading parent keys does not change it.
bool TQBTable::LoadFields(const QString& owner, const QString& name)
{
    FieldList->clear();
    FieldList->BoldMarks.clear();
    TableDef.clear();
    bool constraintsRead = false;
    bool ok;
    if (OptBuilderEmphasis == 0) {
        PrimaryKeyNames.clear();
        constraintsRead = GetTableConstraints(owner, name);
        ok = constraintsRead && GetTableDefinition(owner, name);
    } else {
        ok = GetTableDefinition(owner, name);
    }
    if (ok) {
        // One more than the columns, because row 0 is "*": list row i belongs to ColumnDefList[i -
        // 1]. A table with three columns has rows 0 to 3.
        FieldList->BoldMarks = QList<int>(ColumnDefList.size() + 1, 0);
        FieldList->addItem(QStringLiteral("*"));
        for (const TTableDefInfo& def : ColumnDefList) {
            FieldList->addItem(def.ColumnName);
            // Only grows while the columns are read; Setup takes the window's width from it when
            // OptBuilderTextWidth is set.
            MaxTextWidth = std::max(MaxTextWidth, MeasureTextWidth(this, def.ColumnName, font()));
            if (OptBuilderEmphasis == 0 && IsPrimaryKeyColumn(def.ColumnName) == 1) {
                PrimaryKeyNames << def.ColumnName;
                // The item just added is the last one, so its row is count() - 1.
                FieldList->Mark(FieldList->count() - 1);
            }
        }
        TableDef = ColumnDefList;
    }
    // Without constraints there are no foreign keys to record, and the columns alone decide the
    // result.
    if (!constraintsRead) return ok;

    // One record per foreign-key column, with the parent key's column at its position.
    TQBArea* area = Area();
    // The loop runs over its own copy, so that queries made inside it cannot change the list under
    // it.
    const QList<TTableConstraintInfo> constraints = ConstraintList;
    QString parentTable;
    QStringList parentColumns;
    for (const TTableConstraintInfo& row : constraints) {
        if (row.ConstraintType != QLatin1String("R")) continue;
        // Position 1 starts a new foreign key and reads its parent table and columns once; the
        // following positions reuse them. This relies on the rows of one constraint standing
        // together in position order.
        if (row.Position == 1) {
            parentTable.clear();
            parentColumns.clear();
            zelvar::core::runReader(2, QStringLiteral("テーブル名取得(SELECT)"), [&](TOCIQuery& q) {
                zelvar::core::prepareReader(
                    q,
                    QStringLiteral("/* Zelvar */ SELECT TABLE_NAME FROM SYS.ALL_CONSTRAINTS\r\n"
                                   "WHERE CONSTRAINT_NAME=:R_CONSTRAINT_NAME\r\n"
                                   "AND OWNER=:R_OWNER AND CONSTRAINT_TYPE IN ('P', 'U')"),
                    {QStringLiteral("R_CONSTRAINT_NAME"), QStringLiteral("R_OWNER")},
                    {row.RConstraintName, row.ROwner});
                // A foreign key may refer to a primary or a unique key, hence both types in the
                // query.
                q.Open();
                if (!q.IsEmpty()) parentTable = zelvar::core::fieldText(q, QStringLiteral("TABLE_NAME"));
            });
            const bool read =
                zelvar::core::runReader(2, QStringLiteral("親キーの列名取得(SELECT)"), [&](TOCIQuery& q) {
                    zelvar::core::prepareReader(
                        q,
                        QStringLiteral("/* Zelvar */ SELECT COLUMN_NAME FROM SYS.ALL_CONS_COLUMNS\r\n"
                                       "WHERE OWNER=:OWNER AND TABLE_NAME=:TABLE_NAME AND\r\n"
                                       "CONSTRAINT_NAME = :CONSTRAINT_NAME ORDER BY POSITION"),
                        {QStringLiteral("OWNER"), QStringLiteral("TABLE_NAME"),
                         QStringLiteral("CONSTRAINT_NAME")},
                        {row.ROwner, parentTable, row.RConstraintName});
                    q.Open();
                    while (!q.Eof()) {
                        parentColumns << zelvar::core::fieldText(q, QStringLiteral("COLUMN_NAME"));
                        q.Next();
                    }
                });
            // Gives up on the remaining foreign keys; those recorded so far stay in ParentKeys.
            if (!read) break;
        }
        if (!area) continue;
        TParentsKeyInfo info;
        info.ChildOwner = row.Owner;
        info.ChildTable = row.TableName;
        info.ChildColumn = row.ColumnName;
        info.ParentOwner = row.ROwner;
        info.ParentTable = parentTable;
        // Positions count from 1 and the list from 0: the second column of a two-column key takes
        // parentColumns[1]. value() gives an empty name when the parent list is shorter.
        info.ParentColumn = parentColumns.value(row.Position - 1);
        area->ParentKeys << info;
    }
    return ok;
}

// Restores the bold marks from the names that LoadFields saved, without asking the database again.
// With OptBuilderEmphasis other than 0, LoadFields adds no names.
void TQBTable::RemarkPrimaryKey()
{
    for (int i = 0; i < FieldList->count(); ++i)
        if (PrimaryKeyNames.contains(FieldList->item(i)->text())) FieldList->Mark(i);
}

// Names the table, reads its columns, then places and sizes it. It is meant for a new table: the
// window is already on the canvas when UniqueFullName looks for taken names, so a second call for
// EMP would meet its own name and turn it into EMP_1. The result of LoadFields is not used; a
// table whose columns cannot be read stays on the diagram with an empty list.
void TQBTable::Setup(const QString& owner, const QString& name, const QRect& placement, int topIndex,
                     int objectType)
{
    TQBArea* area = Area();
    if (!area) throw std::runtime_error("Parent must be TScrollBox or its descendant.");
    FullTableName = area->UniqueFullName(name);
    // Needs the unique full name from the line before, since the alias can be that name itself.
    AliasName = area->MakeAlias(FullTableName);
    QString readOwner = owner, readName = name;
    QString hint = QStringLiteral(" %1.%2 ").arg(owner, name);
    // For a synonym the columns come from the target object, while OwnerName and TableName keep
    // the synonym's own name. If no target is found, the synonym's name is used for reading too.
    if (objectType == 15) {
        QString tOwner = owner, tName, link;
        if (GetSynonymTarget(name, tOwner, tName, link) && !tName.isEmpty()) {
            TargetOwner = tOwner;
            TargetName = tName;
            readOwner = tOwner;
            readName = tName;
        }
        hint += QStringLiteral("[%1.%2] ").arg(TargetOwner, TargetName);
    }
    LoadFields(readOwner, readName);
    // Set before the move below, so that moveEvent finds the place unchanged and returns early.
    LastLeft = placement.left();
    LastTop = placement.top();
    OwnerName = owner;
    TableName = name;
    ObjectType = objectType;
    move(placement.left(), placement.top());
    // With aliases on, the caption reads like "A: EMP", otherwise just "EMP".
    SetCaption(OptBuilderAliasMethod != 0 ? AliasName + QStringLiteral(": ") + FullTableName : FullTableName);
    setToolTip(hint);
    FieldList->SetTopIndex(topIndex);
    PopupMenu = area->pmQBTable;
    // Narrow tables take the width of their longest column name.
    setMinimumSize(0, 0);
    // A height of 0 means that the caller has no size to restore, as with a newly dropped table.
    if (placement.height() != 0) {
        resize(placement.width(), placement.height());
    } else {
        const int items = FieldList->count();
        // Five columns and the "*" make 6 rows, so 6 * 15 + 28 = 118. From 7 rows on the height
        // stays at 118 and the list scrolls, unless OptBuilderItemHeight asks for room for the
        // whole list.
        const int height = OptBuilderItemHeight || items < 7 ? items * kQueryDesignerItemHeight + 28 : 118;
        const int width = OptBuilderTextWidth ? MaxTextWidth + 17 : OptBuilderDefTblWidth;
        resize(width, height);
    }
    FieldList->show();
    // The pick list is built from the full names, so it has to wait until this table has one.
    area->RefreshTablePickList();
    show();
    area->DesignModified();
}

// Accepts a field list of a diagram table with exactly one field selected. The "*" row passes here
// and is refused only at the drop.
bool TQBTable::FieldDragAccepted(QObject* source)
{
    auto* list = qobject_cast<TQBLbx*>(source);
    return list && qobject_cast<TQBTable*>(list->parentWidget()) && list->selectedItems().size() == 1;
}

// The field dragged is the source end of the link, and this table's field the target end.
void TQBTable::FieldDragDrop(QObject* source, int targetIndex)
{
    auto* list = qobject_cast<TQBLbx*>(source);
    if (!list || !qobject_cast<TQBTable*>(list->parentWidget())) return;
    const int sourceIndex = list->CurrentItem();
    // Row 0 is "*", which cannot be joined, and -1 stands for no single selection; one test turns
    // both away.
    if (targetIndex <= 0 || sourceIndex <= 0 || targetIndex >= FieldList->count()) return;
    // A field cannot be joined with itself, but two different fields of the same table pass this
    // test.
    if (list == FieldList && sourceIndex == targetIndex) return;
    if (TQBArea* area = Area()) area->CreateLink(list->Table(), this, targetIndex, sourceIndex);
}

// Clears the selection in the other tables and in this one, then selects again the row last
// pressed here. SelIndex can be -1 or lie beyond a list that has since become shorter, hence the
// range check.
void TQBTable::Activate()
{
    if (TQBArea* area = Area()) {
        area->DeselectLinks();
        for (TQBTable* t : area->Tables())
            t->FieldList->clearSelection();
    }
    if (FieldList->SelIndex >= 0 && FieldList->SelIndex < FieldList->count())
        FieldList->item(FieldList->SelIndex)->setSelected(true);
    TableActive = true;
}

void TQBTable::CaptionClick()
{
    // The first visible row is saved and set again at the end, so that selecting a row does not
    // leave the list scrolled elsewhere.
    const int top = FieldList->TopIndex();
    Activate();
    // With no row pressed before, the title click selects the "*".
    if (FieldList->selectedItems().isEmpty() && FieldList->count() > 0) FieldList->item(0)->setSelected(true);
    FieldList->SetTopIndex(top);
}

void TQBTable::CaptionDblClick()
{
    const int top = FieldList->TopIndex();
    // Selects the columns but not the "*" in row 0, which stands for the same columns.
    for (int i = 0; i < FieldList->count(); ++i)
        FieldList->item(i)->setSelected(i != 0);
    FieldList->SetTopIndex(top);
}

void TQBTable::Deactivate()
{
    TableActive = false;
    // Kept as a name and not as a pointer, so it does not dangle when the table is deleted.
    if (TQBArea* area = Area()) area->LastActiveTable = FullTableName;
}

void TQBTable::paintEvent(QPaintEvent* e)
{
    TFloatingWindow::paintEvent(e);
    // Lines follow the list's scrolling and the window's size; laying out an unchanged
    // line changes nothing.
    if (TQBArea* area = Area()) area->RelayoutLinks(this);
}

void TQBTable::moveEvent(QMoveEvent* e)
{
    TFloatingWindow::moveEvent(e);
    // Move events that bring no new position, such as the one from Setup's own placement, neither
    // lay out links nor mark the design as modified.
    if (x() == LastLeft && y() == LastTop) return;
    if (TQBArea* area = Area()) {
        area->RelayoutLinks(this);
        area->DesignModified();
    }
    LastLeft = x();
    LastTop = y();
}

void TQBTable::resizeEvent(QResizeEvent* e)
{
    TFloatingWindow::resizeEvent(e);
    if (TQBArea* area = Area()) {
        area->RelayoutLinks(this);
        area->DesignModified();
    }
}

void TQBTable::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Delete) {
        if (TQBArea* area = Area()) {
            TableActive = true;
            // RemoveTable deletes this object, so nothing of it may be used afterwards and the
            // handler returns at once, without the base class.
            area->RemoveTable(this);
            return;
        }
    }
    TFloatingWindow::keyPressEvent(e);
}

void TQBTable::dragEnterEvent(QDragEnterEvent* e)
{
    if (FieldDragAccepted(e->source()))
        e->acceptProposedAction();
    else
        e->ignore();
}

void TQBTable::dropEvent(QDropEvent* e)
{
    FieldDragDrop(e->source(), FieldList->LastHitIndex());
}

// --- TQBArea --------------------------------------------------------------------------

TQBArea::TQBArea(QWidget* parent, TfrmSQLEditor* editor) : QScrollArea(parent), FEditor(editor)
{
    setObjectName(QStringLiteral("QBArea"));
    setFrameShape(QFrame::NoFrame);
    auto* canvas = new QWidget;
    canvas->setObjectName(QStringLiteral("QBCanvas"));
    canvas->setAutoFillBackground(true);
    QPalette pal = canvas->palette();
    pal.setColor(QPalette::Window, zelvar::core::toQColor(OptBuilderDiagramColor));
    canvas->setPalette(pal);
    // The canvas has a fixed size larger than a usual view, and the scroll area shows a part of
    // it. Table positions are relative to this canvas.
    canvas->resize(2000, 1500);
    canvas->setAcceptDrops(true);
    // Presses and drops on empty diagram space arrive at the canvas and not at the area, so
    // eventFilter takes them over from there.
    canvas->installEventFilter(this);
    setWidget(canvas);
    setAcceptDrops(true);
    buildMenus();
}

TQBArea::~TQBArea()
{
    // Links go first so that none lays itself out against a freed table.
    for (TQBLink* link : Links())
        delete link;
}

// Builds a new list on each call, in the order of the canvas's children. Callers may therefore
// delete tables while going through it, but a list kept for later can hold pointers to deleted
// tables.
QList<TQBTable*> TQBArea::Tables() const
{
    QList<TQBTable*> list;
    for (QObject* o : Canvas()->children())
        if (auto* t = qobject_cast<TQBTable*>(o)) list << t;
    return list;
}

QList<TQBLink*> TQBArea::Links() const
{
    QList<TQBLink*> list;
    for (QObject* o : Canvas()->children())
        if (auto* l = qobject_cast<TQBLink*>(o)) list << l;
    return list;
}

// Compares exactly, case included. The first match is enough, because UniqueFullName gives out no
// name that is already on the diagram.
TQBTable* TQBArea::FindTable(const QString& fullName) const
{
    for (TQBTable* t : Tables())
        if (t->FullTableName == fullName) return t;
    return nullptr;
}

TQBTable* TQBArea::ActiveTable() const
{
    for (TQBTable* t : Tables())
        if (t->TableActive) return t;
    return nullptr;
}

TQBLink* TQBArea::SelectedLink() const
{
    const QList<TQBLink*> links = Links();
    // Searched from the end, so that of several selected links the last among the canvas's
    // children is taken.
    for (auto it = links.rbegin(); it != links.rend(); ++it)
        if ((*it)->Selected) return *it;
    return nullptr;
}

QString TQBArea::FieldDataType(const QString& fullName, const QString& fieldName) const
{
    TQBTable* t = FindTable(fullName);
    if (!t) return {};
    // Starts at 1 to pass over the "*"; the column of list row 3 is therefore TableDef[2]. An
    // unknown table or field gives an empty type.
    for (int i = 1; i < t->FieldList->count(); ++i)
        if (t->FieldList->item(i)->text().compare(fieldName, Qt::CaseInsensitive) == 0)
            return t->TableDef.value(i - 1).DataType;
    return {};
}

void TQBArea::RelayoutLinks(TQBTable* table)
{
    for (TQBLink* link : Links())
        if (link->Table1 == table || link->Table2 == table) link->Layout();
}

// The first EMP keeps its name, the second becomes EMP_1 and the third EMP_2. Names that differ
// only in case count as taken. Full names are the key by which grid rows, links in design files
// and FindTable refer to a table, so two tables must not share one.
QString TQBArea::UniqueFullName(const QString& name) const
{
    auto taken = [this](const QString& n) {
        for (TQBTable* t : Tables())
            if (t->FullTableName.localeAwareCompare(n) == 0 ||
                t->FullTableName.compare(n, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    if (!taken(name)) return name;
    for (int i = 1;; ++i) {
        const QString candidate = name + QStringLiteral("_%1").arg(i);
        if (!taken(candidate)) return candidate;
    }
}

// Method 1 takes the first free letter, method 2 the first Latin letter of the name, and other
// values the full name itself. Taken aliases are compared without regard to case, so the final
// change of case cannot make two of them equal.
QString TQBArea::MakeAlias(const QString& fullName) const
{
    auto taken = [this](const QString& a) {
        for (TQBTable* t : Tables())
            if (t->AliasName.compare(a, Qt::CaseInsensitive) == 0) return true;
        return false;
    };
    QString alias;
    switch (OptBuilderAliasMethod) {
    case 1:
        // The first round tries A to Z, the next A1 to Z1, then A2 to Z2. Finding a free alias
        // ends both loops, as each tests alias.isEmpty().
        for (int n = 0; alias.isEmpty(); ++n)
            for (char c = 'A'; c <= 'Z' && alias.isEmpty(); ++c) {
                const QString candidate =
                    n == 0 ? QString(QChar(c)) : QStringLiteral("%1%2").arg(QChar(c)).arg(n);
                if (!taken(candidate)) alias = candidate;
            }
        break;
    case 2: {
        QString stem = QStringLiteral("A");
        // Full-width letters are folded first, so that they count as Latin too. "emp" gives E, and
        // the next table with that letter E1; a name without Latin letters, say one in kanji,
        // keeps the stem A.
        for (QChar c : toHalfWidth(fullName))
            if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')) {
                stem = c.toUpper();
                break;
            }
        alias = stem;
        for (int n = 1; taken(alias); ++n)
            alias = stem + QString::number(n);
        break;
    }
    default:
        alias = fullName;
    }
    return applyCase(alias, OptBuilderAliasCase);
}

// Returns null when Setup throws, after deleting the half-built window, so callers have to test
// the result. Otherwise the canvas owns the table. A placement with height 0 gets the default
// size.
TQBTable* TQBArea::AddTable(const QString& owner, const QString& name, const QRect& placement, int objectType)
{
    auto* table = new TQBTable(this);
    try {
        table->Setup(owner, name, placement, 0, objectType);
    } catch (const std::exception&) {
        delete table;
        return nullptr;
    }
    return table;
}

namespace {
// The list view's selected names in list order.
QStringList selectedNames(QAbstractItemView* view)
{
    QStringList names;
    if (!view || !view->selectionModel()) return names;
    // The selection model does not promise list order, so the rows are sorted before their names
    // are read.
    QModelIndexList rows = view->selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    for (const QModelIndex& i : rows)
        names << i.data().toString();
    return names;
}

int sourceType(QObject* source)
{
    const int tag = source->property("Tag").toInt();
    // A list tagged 98 holds objects of a single type, given by a property of the list; otherwise
    // the type comes from the current item. -1 means there is no current item.
    if (tag == 98) return source->property("ListObjectType").toInt();
    auto* view = qobject_cast<QAbstractItemView*>(source);
    if (!view || !view->currentIndex().isValid()) return -1;
    return view->currentIndex().data(Qt::UserRole + 1).toInt();
}
} // namespace

bool TQBArea::ObjectDragAccepted(QObject* source) const
{
    if (!qobject_cast<QAbstractItemView*>(source)) return false;
    const int tag = source->property("Tag").toInt();
    if (tag != 98 && tag != 99) return false;
    const int type = sourceType(source);
    // Types 0, 2 and 15 are tables, views and synonyms; other objects have no columns to show
    // here.
    return type == 0 || type == 2 || type == 15;
}

// Adds the selected objects side by side from the drop point. point is in canvas coordinates, so
// it can be used directly as a table position.
void TQBArea::ObjectDragDrop(QObject* source, const QPoint& point)
{
    if (!ObjectDragAccepted(source)) return;
    auto* view = qobject_cast<QAbstractItemView*>(source);
    const int tag = source->property("Tag").toInt();
    const int type = sourceType(source);
    QString owner = source->property("ListOwner").toString();
    if (tag == 99) {
        QWidget* w = view->parentWidget();
        QComboBox* combo = nullptr;
        // Climbs from the list until an ancestor contains a cmbOwner, which finds the owner box
        // nearest to the list. If there is none, the owner from the list's property stays in use.
        while (w && !(combo = w->findChild<QComboBox*>(QStringLiteral("cmbOwner"))))
            w = w->parentWidget();
        if (combo) owner = combo->currentText();
    }
    int x = point.x();
    for (const QString& name : selectedNames(view)) {
        if (type == 15 && !IsSynonymValid(owner, name)) continue;
        // Each table starts 40 pixels right of the one before: dropped at 100 with a width of 150,
        // the next goes to 290. A table that could not be added leaves x unchanged, so it makes no
        // gap.
        if (TQBTable* t = AddTable(owner, name, QRect(x, point.y(), 0, 0), type))
            x = t->x() + t->width() + 40;
    }
}

void TQBArea::DeselectLinks()
{
    for (TQBLink* link : Links()) {
        link->Selected = false;
        link->update();
    }
}

void TQBArea::DeactivateTables()
{
    for (TQBTable* t : Tables()) {
        t->TableActive = false;
        t->update();
    }
}

// Clears links and the other tables' selections but selects nothing itself; the given table's
// selection stays as it is.
void TQBArea::SelectOnly(TQBTable* table)
{
    DeselectLinks();
    for (TQBTable* t : Tables())
        if (t != table) t->FieldList->clearSelection();
}

// Null is accepted, so commands can pass ActiveTable() directly. The links go before the table
// because they point to it, and the grid rows are removed by its full name. The pick list is
// rebuilt after the delete, since it is made from the tables still on the canvas. Parent key
// records are only marked invalid here; RemoveAllTables empties the list.
void TQBArea::RemoveTable(TQBTable* table)
{
    if (!table) return;
    for (TParentsKeyInfo& info : ParentKeys)
        if (info.ChildOwner == table->OwnerName && info.ChildTable == table->TableName) info.Valid = 0;
    RemoveLinksOf(table);
    const QString fullName = table->FullTableName;
    if (OnRemoveGridRows) OnRemoveGridRows(fullName);
    delete table;
    RefreshTablePickList();
    Canvas()->update();
}

void TQBArea::RemoveAllTables()
{
    // Collects names instead of pointers and looks each table up again before removing it; one
    // that has already gone gives null, which RemoveTable ignores.
    QStringList names;
    for (TQBTable* t : Tables())
        names << t->FullTableName;
    for (const QString& n : names)
        RemoveTable(FindTable(n));
    ParentKeys.clear();
}

QPoint TQBArea::NextTablePosition() const
{
    int x = 0;
    for (TQBTable* t : Tables())
        if (t->x() > x) x = t->x() + t->width();
    return QPoint(x + OptBuilderCrevice, 10);
}

// Puts the tables in one row at height 10, ordered by their present left edges; tables with equal
// edges keep their order. With a crevice of 20 and widths of 100 and 150 they go to 20 and 140,
// and a third to 310.
void TQBArea::AlignTables()
{
    QList<TQBTable*> tables = Tables();
    std::stable_sort(tables.begin(), tables.end(), [](TQBTable* a, TQBTable* b) { return a->x() < b->x(); });
    int left = OptBuilderCrevice;
    for (TQBTable* t : tables) {
        t->move(left, 10);
        left += t->width() + OptBuilderCrevice;
        RelayoutLinks(t);
    }
}

QStringList TQBArea::ParentKeyListing() const
{
    QStringList lines;
    for (int i = 0; i < ParentKeys.size(); ++i) {
        const TParentsKeyInfo& k = ParentKeys[i];
        // The six names go in through one arg call, so a "%" and digit inside a name is not taken
        // for a place to fill. A line looks like "<0> [TRUE][APP/EMP/DEPTNO], [APP/DEPT/DEPTNO]".
        lines << QStringLiteral("<%1> [%2][%3/%4/%5], [%6/%7/%8]")
                     .arg(i)
                     .arg(k.Valid ? QStringLiteral("TRUE") : QStringLiteral("FALSE"))
                     .arg(k.ChildOwner, k.ChildTable, k.ChildColumn, k.ParentOwner, k.ParentTable,
                          k.ParentColumn);
    }
    return lines;
}

void TQBArea::ShowParentKeys() const
{
    for (const QString& line : ParentKeyListing())
        messageBox(line, QStringLiteral("Telo"), MB_OK, FEditor);
}

// closeAllClick reads the flag cleared here to decide whether it must ask first, so code that
// changes the diagram has to call this.
void TQBArea::DesignModified()
{
    if (FEditor) {
        FEditor->DesignSaved = false;
        FEditor->UpdateCommandStates();
    }
}

void TQBArea::RefreshTablePickList()
{
    if (!FEditor) return;
    // Rebuilt whole from the canvas, so it has to be called again whenever a table is added,
    // renamed or removed.
    FEditor->TablePickList.clear();
    for (TQBTable* t : Tables())
        FEditor->TablePickList << t->FullTableName;
}

void TQBArea::mousePressEvent(QMouseEvent* e)
{
    setFocus();
    for (TQBTable* t : Tables())
        t->FieldList->clearSelection();
    if (e->button() == Qt::RightButton) pmQBArea->popup(e->globalPosition().toPoint());
    QScrollArea::mousePressEvent(e);
}

void TQBArea::wheelEvent(QWheelEvent* e)
{
    // A usual wheel notch is 120, which makes 24 pixels. Turning the wheel up gives a positive
    // delta and so lowers the scroll value.
    verticalScrollBar()->setValue(verticalScrollBar()->value() - e->angleDelta().y() / 5);
    e->accept();
}

void TQBArea::scrollContentsBy(int dx, int dy)
{
    QScrollArea::scrollContentsBy(dx, dy);
}

// Returning true keeps the canvas from handling the event itself; events not listed here go on to
// the base class.
bool TQBArea::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == Canvas()) {
        switch (e->type()) {
        case QEvent::MouseButtonPress:
            // The event carries canvas coordinates, which does no harm in the handler above, as it
            // opens its menu at the global position.
            mousePressEvent(static_cast<QMouseEvent*>(e));
            return true;
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // QDragEnterEvent derives from QDragMoveEvent, so this one cast serves both cases.
            auto* d = static_cast<QDragMoveEvent*>(e);
            if (ObjectDragAccepted(d->source()))
                d->acceptProposedAction();
            else
                d->ignore();
            return true;
        }
        case QEvent::Drop: {
            auto* d = static_cast<QDropEvent*>(e);
            ObjectDragDrop(d->source(), d->position().toPoint());
            d->acceptProposedAction();
            return true;
        }
        default:
            break;
        }
    }
    return QScrollArea::eventFilter(watched, e);
}

// Asks only when the design has unsaved changes, and any answer but yes leaves everything as it
// is.
void TQBArea::closeAllClick()
{
    if (FEditor && !FEditor->DesignSaved) {
        QApplication::beep();
        if (messageBox(QStringLiteral("すべてのテーブルを削除してもよいですか ?"), QStringLiteral("確認"),
                       MB_YESNO | MB_ICONQUESTION, FEditor) != IDYES)
            return;
    }
    RemoveAllTables();
    // Removing the tables has already dropped their grid rows through OnRemoveGridRows; this also
    // resets what is left in the grid.
    if (TColumnsGrid* grid = zelvar::sqleditor::designGrid(FEditor)) grid->ClearGrid();
    DesignModified();
}

void TQBArea::buildMenus()
{
    // Creates an entry, gives it the object name by which it can be looked up, and ties its
    // handler to the menu's lifetime. Entries passed with false and `none` start disabled and do
    // nothing of their own.
    auto add = [](QMenu* menu, const char* name, const QString& text, bool enabled, auto&& slot) {
        QAction* a = menu->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        a->setEnabled(enabled);
        QObject::connect(a, &QAction::triggered, menu, slot);
        return a;
    };
    auto none = [] {};
    pmQBArea = new QMenu(this);
    pmQBArea->setObjectName(QStringLiteral("pmQBArea"));
    add(pmQBArea, "AddTables1", QStringLiteral("テーブルの追加(&A)..."), false, none);
    QAction* align =
        add(pmQBArea, "AlignTables1", QStringLiteral("テーブルの整列(&L)"), true, [this] { AlignTables(); });
    QAction* generate = add(pmQBArea, "RunGenerate1", QStringLiteral("SQL生成(&G)"), true, [this] {
        if (FEditor) zelvar::sqleditor::generateSelect(FEditor);
    });
    QAction* closeAll = add(pmQBArea, "CloseAll1", QStringLiteral("すべてのテーブルを削除(&C)"), true,
                            [this] { closeAllClick(); });
    pmQBArea->addSeparator();
    QAction* newQuery = add(pmQBArea, "NewQuery1", QStringLiteral("新規作成(&N)..."), false, none);
    add(pmQBArea, "OpenQuery1", QStringLiteral("開く(&O)..."), false, none);
    QAction* history = add(pmQBArea, "HistoryQuery1", QStringLiteral("ファイル履歴から開く"), false, none);
    QAction* save = add(pmQBArea, "SaveQuery1", QStringLiteral("クエリを保存(&S)..."), false, none);
    pmQBArea->addSeparator();
    add(pmQBArea, "OptionQuery1", QStringLiteral("オプション(&O)..."), false, none);
    // The query designer's help page.
    add(pmQBArea, "Help1", QStringLiteral("ヘルプ(&H)"), true,
        [this] { zelvar::shell::showHelpContext(this, 56); });
    QAction* closeObject =
        add(pmQBArea, "CloseObject1", QStringLiteral("テーブル/結合線の削除"), true, [this] {
            RemoveTable(ActiveTable());
            RemoveSelectedLink();
            Canvas()->update();
        });
    closeObject->setVisible(false);
    closeObject->setShortcut(Qt::Key_Delete);
    closeObject->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(closeObject);
    QAction* tblCount = add(pmQBArea, "ShowTblCount1", QStringLiteral("テーブル数を表示..."), true, [this] {
        messageBox(QString::number(TableCount()), QStringLiteral("Telo"), MB_OK, this);
    });
    QAction* lnkCount = add(pmQBArea, "ShowLnkCount1", QStringLiteral("リンク数を表示..."), true, [this] {
        messageBox(QString::number(LinkCount()), QStringLiteral("Telo"), MB_OK, this);
    });
    tblCount->setVisible(false);
    lnkCount->setVisible(false);
    // The action pointers are copied into the handler because it runs long after buildMenus has
    // returned and its local variables are gone. On an empty diagram the entries that need a table
    // or link are hidden.
    connect(pmQBArea, &QMenu::aboutToShow, this, [=, this] {
        const bool any = TableCount() + LinkCount() > 0;
        align->setVisible(any);
        generate->setVisible(any);
        closeAll->setVisible(any);
        newQuery->setVisible(any);
        history->setVisible(false);
        save->setVisible(any && FEditor && !FEditor->DesignSaved);
    });

    pmQBTable = new QMenu(this);
    pmQBTable->setObjectName(QStringLiteral("pmQBTable"));
    add(pmQBTable, "CloseTable2", QStringLiteral("テーブルの削除(&D)"), true,
        [this] { RemoveTable(ActiveTable()); });
    QAction* showTableView =
        add(pmQBTable, "ShowTableView2", QStringLiteral("データの表示(&T)..."), true, [this] {
            TQBTable* t = ActiveTable();
            if (!t || !frmMain) return;
            if (t->ObjectType != 15) {
                frmMain->OpenTableView(t->OwnerName, t->TableName, true);
                return;
            }
            QString owner = t->OwnerName, name, link;
            if (!GetSynonymTarget(t->TableName, owner, name, link) || name.isEmpty()) return;
            const int type = GetObjectTypeCode(owner, name);
            // A synonym's data is opened only when the target's type is known and the target is
            // not reached through a database link; -1 and 255 both count as unknown.
            if (type >= 0 && type != 255 && link.isEmpty()) frmMain->OpenTableView(owner, name, true);
        });
    QAction* showProperties =
        add(pmQBTable, "ShowPropertieForm2", QStringLiteral("プロパティ(&R)..."), true, [this] {
            TQBTable* t = ActiveTable();
            if (!t || !frmMain) return;
            QString owner = t->OwnerName, name = t->TableName;
            int type = t->ObjectType;
            if (type == 15) {
                QString link;
                // Replaces owner and name with the synonym's target, so that the properties shown
                // are those of the object behind it.
                if (!GetSynonymTarget(t->TableName, owner, name, link)) return;
                type = GetObjectTypeCode(owner, name);
                if (type < 0 || type == 255) return;
            }
            // By now a synonym has been replaced by its target's type, so what is not a table is
            // shown as a view.
            if (type == 0)
                frmMain->ShowTableProperties(owner, name);
            else
                frmMain->ShowViewProperties(owner, name);
        });
    QAction* alias = add(pmQBTable, "ShowAlias2", QStringLiteral("クラス情報を表示"), true, [this] {
        TQBTable* t = ActiveTable();
        if (!t) return;
        messageBox(QStringLiteral("[%1]\r\n[%2]\r\n[%3]\r\n[%4]\r\n[%5]")
                       .arg(t->OwnerName, t->TableName, t->FullTableName, t->AliasName)
                       .arg(t->ObjectType),
                   QStringLiteral("Telo"), MB_OK, this);
    });
    QAction* defs = add(pmQBTable, "ShowTblDef2", QStringLiteral("定義情報を表示"), true, [this] {
        TQBTable* t = ActiveTable();
        if (!t) return;
        QStringList lines;
        for (const TTableDefInfo& d : t->TableDef)
            lines << d.ColumnName + QStringLiteral(" [") + d.DataType + u']';
        messageBox(lines.join(QStringLiteral("\r\n")), QStringLiteral("Telo"), MB_OK, this);
    });
    alias->setVisible(false);
    defs->setVisible(false);
    zelvar::shell::bindCommandTargets(showTableView, {QStringLiteral("TfrmTableView")});
    zelvar::shell::bindCommandTargets(showProperties, zelvar::shell::propertyDialogClasses());

    pmQBLink = new QMenu(this);
    pmQBLink->setObjectName(QStringLiteral("pmQBLink"));
    add(pmQBLink, "CloseLink3", QStringLiteral("結合の削除(&D)"), true, [this] { RemoveSelectedLink(); });
    add(pmQBLink, "LinkProperty3", QStringLiteral("結合のプロパティ(&R)..."), true,
        [this] { ShowLinkProperties(SelectedLink()); });
}

namespace zelvar::sqleditor {

// Builds the design view inside the editor's panel. The diagram is created before the grid and the
// commands, so that editor->QBArea is already set when they are installed.
void createDesignView(TfrmSQLEditor* editor)
{
    QLayout* layout = editor->pnlSQLBuilder->layout();
    // An existing layout is reused, because Qt does not replace the layout of a widget that
    // already has one.
    if (!layout) layout = new QVBoxLayout(editor->pnlSQLBuilder);
    editor->pnlDiagram = new QWidget(editor->pnlSQLBuilder);
    editor->pnlDiagram->setObjectName(QStringLiteral("pnlDiagram"));
    layout->addWidget(editor->pnlDiagram);
    auto* diagramLayout = new QVBoxLayout(editor->pnlDiagram);
    diagramLayout->setContentsMargins(0, 0, 0, 0);
    editor->QBArea = new TQBArea(editor->pnlDiagram, editor);
    diagramLayout->addWidget(editor->QBArea);
    editor->lblLinkInfo = new QLabel(editor->pnlSQLBuilder);
    editor->lblLinkInfo->setObjectName(QStringLiteral("lblLinkInfo"));
    editor->lblLinkInfo->setVisible(false);
    // The label belongs to the panel and starts hidden; the area just gets a pointer to it.
    editor->QBArea->LinkInfo = editor->lblLinkInfo;
    for (QWidget* panel : {editor->pnlEditorButton1, editor->pnlEditorButton2})
        panel->installEventFilter(editor);
    createDesignGrid(editor);
    installDesignCommands(editor);
    bindDesignerDialogCommands(editor);
}

} // namespace zelvar::sqleditor
