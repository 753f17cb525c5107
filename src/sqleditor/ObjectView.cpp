// The object view page of the side pane.
#include "sqleditor/ObjectView.h"
#include "sqleditor/SQLEditor.h"
#include "sqleditor/SidePane.h"
#include "sqleditor/SidePaneIcons.h"

#include "components/ListViewEx.h"
#include "core/Constraints.h"
#include "core/DataModule.h"
#include "core/DictionaryReaders.h"
#include "core/EventLog.h"
#include "core/LiteralHelpers.h"
#include "core/Lookups.h"
#include "core/ObjectLookups.h"
#include "core/ObjectTypes.h"
#include "core/RecordLists.h"
#include "core/Settings.h"
#include "core/SettingsHistory.h"
#include "oci/OCIDataSet.h"
#include "oci/OCIErrors.h"
#include "shell/Main.h"
#include "shell/WindowOpeners.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSplitter>
#include <QVBoxLayout>

namespace zelvar::sqleditor {

// Tables and views share one statement whose name column and source are filled in, while synonyms
// have their own without a comment column. The multi-argument arg() replaces %1, %2 and %3 in one
// pass, so the filter clause gets its own %1 filled beforehand. For type code 2 with a filter the
// clause reads AND A.VIEW_NAME LIKE :FILTER. With an empty filter the clause vanishes, and FILTER
// must then not be bound.
QString BuildObjectListSql(int typeCode, const QString& filter)
{
    const bool filtered = !filter.isEmpty();
    if (typeCode == 15)
        return QStringLiteral("/* Zelvar */ SELECT SYNONYM_NAME OBJECT_NAME FROM SYS.ALL_SYNONYMS\r\n"
                              "WHERE OWNER = :OWNER%1\r\nORDER BY SYNONYM_NAME")
            .arg(filtered ? QStringLiteral(" AND SYNONYM_NAME LIKE :FILTER") : QString());
    const bool view = typeCode == 2;
    const QString source = view ? QStringLiteral("SYS.ALL_VIEWS") : QStringLiteral("SYS.ALL_TABLES");
    const QString name = view ? QStringLiteral("A.VIEW_NAME") : QStringLiteral("A.TABLE_NAME");
    // The (+) marks make an outer join, so an object without a row in ALL_TAB_COMMENTS is still
    // listed, with a null comment.
    return QStringLiteral(
               "/* Zelvar */ SELECT %1 OBJECT_NAME, B.COMMENTS FROM %2 A, SYS.ALL_TAB_COMMENTS B\r\n"
               "WHERE A.OWNER = :OWNER AND B.OWNER(+) = A.OWNER AND B.TABLE_NAME(+) = %1%3\r\n"
               "ORDER BY %1")
        .arg(name, source, filtered ? QStringLiteral(" AND %1 LIKE :FILTER").arg(name) : QString());
}

// An index past the three types also gives -1. The table dialog relies on this: its fourth tab has
// index 3 and so applies no type test. cmbOwnerCloseUp takes -1 as nothing to list.
int objectViewTypeCode(int typeIndex)
{
    switch (typeIndex) {
    case 0:
        return 0;
    case 1:
        return 2;
    case 2:
        return 15;
    default:
        return -1;
    }
}

} // namespace zelvar::sqleditor

using namespace zelvar::sqleditor;

namespace {
// Shared setup of both lists. The custom context menu policy is what makes
// customContextMenuRequested fire, to which the constructor ties the pop-up. Rows can be dragged
// out, but the lists accept no drops.
TListViewEx* listView(QWidget* parent, const char* name, int tag, const QStringList& headers)
{
    auto* list = new TListViewEx(parent);
    list->setObjectName(QLatin1String(name));
    list->setProperty("Tag", tag);
    list->setHeaderLabels(headers);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setDragEnabled(true);
    list->setDragDropMode(QAbstractItemView::DragOnly);
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    return list;
}

// The index of a user in the user list, its case ignored as the logon's name may differ.
int ownerIndexOf(const QString& user)
{
    for (int i = 0; i < UserNameList.size(); ++i)
        if (UserNameList[i].compare(user, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

// The synonym's target as the owner's synonym names it; false when it has none.
bool synonymTarget(const QString& owner, const QString& synonym, QString& targetOwner, QString& targetName)
{
    bool found = false;
    // found turns true only in the last step of the lambda, so a read that breaks off earlier
    // reports no target. The out parameters may already have been written by then, so use them
    // only when the result is true.
    zelvar::core::runReader(2, QStringLiteral("ｼﾉﾆﾑの検索(SELECT)"), [&](TOCIQuery& q) {
        zelvar::core::prepareReader(
            q,
            QStringLiteral("/* Zelvar */ SELECT TABLE_OWNER, TABLE_NAME FROM SYS.ALL_SYNONYMS\r\n"
                           "WHERE OWNER = :OWNER AND SYNONYM_NAME = :SYNONYM_NAME"),
            {QStringLiteral("OWNER"), QStringLiteral("SYNONYM_NAME")}, {owner, synonym});
        q.Open();
        targetOwner = zelvar::core::fieldText(q, QStringLiteral("TABLE_OWNER"));
        targetName = zelvar::core::fieldText(q, QStringLiteral("TABLE_NAME"));
        found = !targetOwner.isEmpty() && !targetName.isEmpty();
    });
    return found;
}
} // namespace

// Creates and connects the widgets but lists no objects. It works out OwnerIndex and loads the
// filter history; FillOwnerCombo fills the owner combo later, and the user's choice of a type
// starts the first listing.
TObjectViewPage::TObjectViewPage(TfrmSQLEditor* editor, QWidget* parent) : QWidget(parent), Editor(editor)
{
    setObjectName(QStringLiteral("tabObjectView"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(2, 2, 2, 2);
    root->setSpacing(2);
    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    root->addLayout(grid);
    cmbOwner = new QComboBox(this);
    cmbOwner->setObjectName(QStringLiteral("cmbOwner"));
    cmbObjectType = new QComboBox(this);
    cmbObjectType->setObjectName(QStringLiteral("cmbObjectType"));
    cmbObjectType->addItems(
        {QStringLiteral("テーブル"), QStringLiteral("ビュー"), QStringLiteral("シノニム")});
    // An empty combo box selects the first entry it receives. The choice is taken back to match
    // TypeIndex, which starts at -1, so that the combo does not show a type that was never listed.
    cmbObjectType->setCurrentIndex(-1);
    lblFilter = new QLabel(QStringLiteral("フィルタ(&F)："), this);
    lblFilter->setObjectName(QStringLiteral("lblFilter"));
    cmbFilter = new QComboBox(this);
    cmbFilter->setObjectName(QStringLiteral("cmbFilter"));
    cmbFilter->setEditable(true);
    cmbFilter->setInsertPolicy(QComboBox::NoInsert);
    lblFilter->setBuddy(cmbFilter);
    // The filter stays disabled until cmbOwnerCloseUp has run a listing for a chosen type, as
    // there is nothing to narrow before that.
    lblFilter->setEnabled(false);
    cmbFilter->setEnabled(false);
    grid->addWidget(new QLabel(QStringLiteral("所有者："), this), 0, 0);
    grid->addWidget(cmbOwner, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("種類："), this), 1, 0);
    grid->addWidget(cmbObjectType, 1, 1);
    grid->addWidget(lblFilter, 2, 0);
    grid->addWidget(cmbFilter, 2, 1);
    grid->setColumnStretch(1, 1);

    HSplitter4 = new QSplitter(Qt::Vertical, this);
    HSplitter4->setObjectName(QStringLiteral("HSplitter4"));
    HSplitter4->setChildrenCollapsible(false);
    root->addWidget(HSplitter4, 1);
    ObjectListView = listView(HSplitter4, "ObjectListView", 31,
                              {QStringLiteral("オブジェクト名"), QStringLiteral("コメント")});
    ObjectListView->setSelectionMode(QAbstractItemView::SingleSelection);
    ObjectListView->setMinimumHeight(50);
    ColumnListView =
        listView(HSplitter4, "ColumnListView", 32,
                 {QStringLiteral("名前"), QStringLiteral("データ型"), QStringLiteral("コメント")});
    ColumnListView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    HSplitter4->addWidget(ObjectListView);
    HSplitter4->addWidget(ColumnListView);

    ColumnListPopup = new QMenu(this);
    ColumnListPopup->setObjectName(QStringLiteral("ColumnListPopup"));
    ColumnCopy4 = ColumnListPopup->addAction(QStringLiteral("ＳＱＬ文の作成(&S)..."));
    ColumnCopy4->setObjectName(QStringLiteral("ColumnCopy4"));
    ColumnCopy4->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    Copy4 = ColumnListPopup->addAction(QStringLiteral("コピー"));
    Copy4->setObjectName(QStringLiteral("Copy4"));
    Copy4->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    ListCopy4 = ColumnListPopup->addAction(QStringLiteral("リストのコピー"));
    ListCopy4->setObjectName(QStringLiteral("ListCopy4"));
    ListCopy4->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    connect(ColumnCopy4, &QAction::triggered, this, [this] { ColumnCopy4Click(); });
    connect(Copy4, &QAction::triggered, this, [this] { Copy4Click(); });
    connect(ListCopy4, &QAction::triggered, this, [this] { ListCopy4Click(); });

    // activated fires for a choice by the user and not for setCurrentIndex, so the resets inside
    // cmbOwnerCloseUp and the refill in FillOwnerCombo do not start another listing.
    connect(cmbOwner, &QComboBox::activated, this, [this] { cmbOwnerCloseUp(); });
    connect(cmbObjectType, &QComboBox::activated, this, [this] { cmbOwnerCloseUp(); });
    connect(cmbFilter, &QComboBox::textActivated, this,
            [this](const QString& text) { cmbFilterCloseUp(text); });
    cmbFilter->lineEdit()->installEventFilter(this);
    // FillObjectList raises FChanging while it swaps the rows. Without the test, a selection
    // change during the swap could send ObjectListViewChange to the dictionary for a row that is
    // about to go.
    connect(ObjectListView, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (!FChanging) ObjectListViewChange();
    });
    for (TListViewEx* list : {ObjectListView, ColumnListView}) {
        list->installEventFilter(this);
        // The list is captured by value because the callback outlives the loop variable. Both
        // lists share one handler and tell it which of them was clicked.
        list->OnDblClickEx = [this, list](QObject*, Qt::KeyboardModifiers shift) {
            ColumnListViewDblClickEx(list, shift);
        };
        connect(list, &QWidget::customContextMenuRequested, this, [this, list](const QPoint& pos) {
            // The focus must move first: ColumnListPopupPopup decides by focus which commands to
            // offer, and Copy4Click decides by it which list to copy.
            list->setFocus();
            ColumnListPopupPopup();
            ColumnListPopup->popup(list->viewport()->mapToGlobal(pos));
        });
    }
    // A stored width of zero or less leaves the column at the default width.
    if (OptColumnWidth1 > 0) ObjectListView->setColumnWidth(0, OptColumnWidth1);
    if (OptColumnWidth2 > 0) ColumnListView->setColumnWidth(0, OptColumnWidth2);
    if (OptColumnWidth4 > 0) ColumnListView->setColumnWidth(1, OptColumnWidth4);
    OwnerIndex = ownerIndexOf(CurrentUser);
    cmbFilter->addItems(TeloFilterHistory);
    // Adding the history selected its first entry, so index and text are both reset. The box then
    // starts empty, in step with FilterText.
    cmbFilter->setCurrentIndex(-1);
    cmbFilter->setEditText(QString());
}

void TObjectViewPage::FillOwnerCombo()
{
    // The user list may have come from the dictionary loader after this window opened.
    if (OwnerIndex < 0) OwnerIndex = ownerIndexOf(CurrentUser);
    // clear() drops the chosen owner, and OwnerIndex brings it back; at -1 no owner is chosen.
    // This relies on UserNameList keeping its order while an index into it is held.
    cmbOwner->clear();
    cmbOwner->addItems(UserNameList);
    cmbOwner->setCurrentIndex(OwnerIndex);
    OwnerRefill = false;
}

// Compares the three choices with the last ones stored and returns if they are equal. The resets
// cascade: a new owner drops type and filter, a new type drops the filter. Moving from owner 2 to
// 5 while views are shown leaves the type at -1, so both lists are emptied and no query runs until
// a type is chosen. Moving from tables to views with the filter EMP lists the views unfiltered.
void TObjectViewPage::cmbOwnerCloseUp()
{
    const int owner = cmbOwner->currentIndex();
    const int type = cmbObjectType->currentIndex();
    const QString filter = cmbFilter->currentText();
    if (owner == OwnerIndex && type == TypeIndex && filter == FilterText) return;
    // Override cursors stack, so each path from here on has to reach restoreOverrideCursor. Put a
    // new early return above this line.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (owner != OwnerIndex) {
        ObjectListView->clear();
        cmbObjectType->setCurrentIndex(-1);
        cmbFilter->setEditText(QString());
        ShownObject.clear();
    }
    // The combo is read again instead of using type, because the owner branch may just have set it
    // to -1.
    if (cmbObjectType->currentIndex() != TypeIndex) {
        ColumnListView->clear();
        cmbFilter->setEditText(QString());
        ShownObject.clear();
    }
    // Type and filter are taken from the widgets after the resets. Storing the values read at the
    // top would make the next comparison work with choices the page no longer shows.
    OwnerIndex = owner;
    TypeIndex = cmbObjectType->currentIndex();
    FilterText = cmbFilter->currentText();
    const int code = objectViewTypeCode(TypeIndex);
    if (code >= 0) {
        FillObjectList(cmbOwner->currentText(), FilterText, code);
        lblFilter->setEnabled(true);
        cmbFilter->setEnabled(true);
        if (ObjectListView->topLevelItemCount() > 0) {
            // FChanging is down again here, so selecting the first row also loads its columns
            // through ObjectListViewChange.
            ObjectListView->setCurrentItem(ObjectListView->topLevelItem(0));
            ObjectListView->setFocus();
        }
        OwnerRefill = true;
    }
    QApplication::restoreOverrideCursor();
}

// Gathers the rows in items before the widget is touched, so a database error leaves the old list
// standing. The rows belong to this method until addTopLevelItems takes them over, which is why
// the handler deletes them. DicQuery is shared, hence the Close before its text is replaced.
void TObjectViewPage::FillObjectList(const QString& owner, const QString& filter, int typeCode)
{
    QList<QTreeWidgetItem*> items;
    try {
        TOCIQuery* q = dmMain->DicQuery;
        q->Close();
        q->SQL.Clear();
        q->SQL.SetText(BuildObjectListSql(typeCode, filter));
        q->ParamByName(QStringLiteral("OWNER"))->SetAsString(owner);
        // The statement has a FILTER variable only for a non-empty filter, so the binding follows
        // the same test. EMP is bound as %EMP% and also finds TEMP_LOG; a % or _ in the filter
        // itself acts as a LIKE wildcard.
        if (!filter.isEmpty())
            q->ParamByName(QStringLiteral("FILTER"))
                ->SetAsString(QLatin1Char('%') + filter + QLatin1Char('%'));
        q->Open();
        TField* nameField = q->FieldByName(QStringLiteral("OBJECT_NAME"));
        // The synonym statement selects no COMMENTS column, so the field is not looked up for type
        // code 15. The loop's synonym branch does not touch the null pointer.
        TField* commentField = typeCode == 15 ? nullptr : q->FieldByName(QStringLiteral("COMMENTS"));
        const QIcon icon = sidePaneIcon(typeCode);
        QStringList synonyms;
        while (!q->Eof()) {
            const QString name = nameField->AsString();
            if (!IsRecycleBinName(name)) {
                if (typeCode == 15) {
                    synonyms << name;
                } else {
                    auto* item = new QTreeWidgetItem({name, commentField->AsString()});
                    item->setIcon(0, icon);
                    // The type code stays with the row, where ObjectListViewChange reads it to
                    // tell a synonym from a table or view.
                    item->setData(0, zelvar::shell::ImageIndexRole, typeCode);
                    items << item;
                }
            }
            q->Next();
        }
        q->Close();
        // Synonyms are checked after the list was read: the check runs queries of its own.
        for (const QString& name : std::as_const(synonyms)) {
            if (!IsSynonymValid(owner, name)) continue;
            auto* item = new QTreeWidgetItem({name, QString()});
            item->setIcon(0, icon);
            item->setData(0, zelvar::shell::ImageIndexRole, typeCode);
            items << item;
        }
    } catch (const EDatabaseError& e) {
        qDeleteAll(items);
        WriteEventLog(2, QStringLiteral("ｵﾌﾞｼﾞｪｸﾄ一覧取得(SELECT)"), e.Message());
        return;
    }
    FChanging = true;
    ObjectListView->setUpdatesEnabled(false);
    ObjectListView->clear();
    ObjectListView->addTopLevelItems(items);
    ObjectListView->setUpdatesEnabled(true);
    FChanging = false;
}

// Keeps TeloFilterHistory with the newest filter first and at most 32 entries. A filter already
// present moves to the front: with A, B, C stored, entering C gives C, A, B. A new filter on top
// of 32 makes 33, and the last one is dropped. An empty filter is not recorded.
void TObjectViewPage::AddObjectFilterHistory()
{
    const QString text = cmbFilter->currentText();
    if (text.isEmpty()) return;
    const QString upper = text.toUpper();
    FilterText = upper;
    TeloFilterHistory.removeOne(upper);
    TeloFilterHistory.prepend(upper);
    while (TeloFilterHistory.size() > 32)
        TeloFilterHistory.removeLast();
    cmbFilter->clear();
    cmbFilter->addItems(TeloFilterHistory);
    cmbFilter->setCurrentIndex(0);
    cmbFilter->setEditText(upper);
}

// The order matters. AddObjectFilterHistory sets FilterText to the text in the box, so if it ran
// first, cmbOwnerCloseUp would see no change and skip the listing.
void TObjectViewPage::cmbFilterEnter()
{
    cmbOwnerCloseUp();
    AddObjectFilterHistory();
}

// clear() and addItems also change the edit text, so the typed text is saved first and put back
// last.
void TObjectViewPage::cmbFilterDropDown()
{
    const QString text = cmbFilter->currentText();
    cmbFilter->clear();
    cmbFilter->addItems(TeloFilterHistory);
    cmbFilter->setEditText(text);
}

// An ordinary history entry is only placed in the box; the list is filtered once Enter is pressed.
// The clear entry cuts the history down to itself, saves it and empties the box, while the object
// list stays as it is.
void TObjectViewPage::cmbFilterCloseUp(const QString& chosen)
{
    if (chosen != zelvar::core::FilterClearItem) return;
    TeloFilterHistory = {zelvar::core::FilterClearItem};
    SaveTeloFilterItems();
    cmbFilter->clear();
    cmbFilter->addItems(TeloFilterHistory);
    cmbFilter->setEditText(QString());
}

void TObjectViewPage::ObjectListViewChange()
{
    QTreeWidgetItem* item = ObjectListView->currentItem();
    // Selecting the shown object again costs no query. This works because cmbOwnerCloseUp empties
    // ShownObject when owner or type changes; otherwise EMP of another owner would count as
    // already shown.
    if (!item || item->text(0) == ShownObject) return;
    ShownObject = item->text(0);
    QString owner = cmbOwner->currentText();
    QString name = ShownObject;
    // For a synonym, owner and name are replaced by those of its target, whose columns are then
    // read. A target with type code -1 ends the work. ShownObject keeps the synonym's own name.
    if (item->data(0, zelvar::shell::ImageIndexRole).toInt() == 15) {
        QString targetOwner, targetName;
        if (!synonymTarget(owner, name, targetOwner, targetName)) return;
        if (GetObjectTypeCode(targetOwner, targetName) == -1) return;
        owner = targetOwner;
        name = targetName;
    }
    // FillColumnList takes no owner or name and reads the shared ColumnDefList, so it runs only
    // after both loads have succeeded.
    if (GetTableConstraints(owner, name) && GetTableDefinition(owner, name)) FillColumnList();
}

void TObjectViewPage::FillColumnList()
{
    ColumnListView->setUpdatesEnabled(false);
    ColumnListView->clear();
    const QIcon key = sidePaneIcon(siKey);
    QList<QTreeWidgetItem*> items;
    for (const TTableDefInfo& c : std::as_const(ColumnDefList)) {
        // The size goes in brackets behind the type: a size text of 10,2 turns NUMBER into
        // NUMBER(10,2). An empty size leaves the bare type, such as DATE.
        const QString size = FormatColumnSize(c.DataType, c.DataLength, c.DataPrecision, c.DataScale);
        auto* item = new QTreeWidgetItem(
            {c.ColumnName,
             size.isEmpty() ? c.DataType : c.DataType + QLatin1Char('(') + size + QLatin1Char(')'),
             c.Comments});
        const bool primary = IsPrimaryKeyColumn(c.ColumnName) == 1;
        if (primary) item->setIcon(0, key);
        item->setData(0, zelvar::shell::ImageIndexRole, primary ? 1 : -1);
        items << item;
    }
    ColumnListView->addTopLevelItems(items);
    ColumnListView->setUpdatesEnabled(true);
}

// One menu serves both lists, so each branch sets the visibility anew; otherwise the state of the
// last opening would remain. The object list offers only Copy4. Commands are enabled when the list
// in question has a selected row.
void TObjectViewPage::ColumnListPopupPopup()
{
    if (ColumnListView->hasFocus()) {
        const bool any = !ColumnListView->selectedItems().isEmpty();
        for (QAction* a : {ColumnCopy4, Copy4, ListCopy4}) {
            a->setVisible(true);
            a->setEnabled(any);
        }
    } else {
        ColumnCopy4->setVisible(false);
        ListCopy4->setVisible(false);
        Copy4->setVisible(true);
        Copy4->setEnabled(!ObjectListView->selectedItems().isEmpty());
    }
}

// Walks the rows from top to bottom, so ColumnRecList receives the columns in list order and not
// in the order they were clicked. Earlier contents are discarded first.
void TObjectViewPage::CollectSelectedColumns()
{
    ClearColumnRecList();
    for (int i = 0; i < ColumnListView->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = ColumnListView->topLevelItem(i);
        if (!item->isSelected()) continue;
        ColumnRecList.append({QuoteObjectName(item->text(0)), QString(), item->text(1)});
    }
}

// The window arguments carry no columns, so the selection has to be in the shared ColumnRecList
// before the window opens. Without a registered window class the command ends with the list filled
// and nothing shown.
void TObjectViewPage::ColumnCopy4Click()
{
    CollectSelectedColumns();
    const zelvar::shell::WindowClass* cls = zelvar::shell::findWindowClass(QStringLiteral("TfrmColumnCopy"));
    if (!cls || !cls->showModal) return;
    zelvar::shell::WindowArgs args;
    args.owner = Editor;
    args.objectOwner = cmbOwner->currentText();
    args.objectName = ShownObject;
    cls->showModal(args);
}

// The pop-up and Ctrl+C both come here, so the focus picks the source: the object list is copied
// whenever the column list lacks the focus.
void TObjectViewPage::Copy4Click()
{
    QTreeWidget* list =
        ColumnListView->hasFocus() ? static_cast<QTreeWidget*>(ColumnListView) : ObjectListView;
    if (frmMain) frmMain->CopyListViewCaptions(list);
}

void TObjectViewPage::ListCopy4Click()
{
    if (frmMain) frmMain->CopyListViewText(ColumnListView);
}

// Ctrl+A and Ctrl+L act on the column list whichever list has the focus, while Ctrl+C follows the
// focus. Only the Ctrl bit is tested, so Ctrl+Shift+A counts as well. A false result lets the list
// handle the key itself.
bool TObjectViewPage::ObjectListViewKeyDown(QTreeWidget*, int key, Qt::KeyboardModifiers shift)
{
    if (!(shift & Qt::ControlModifier)) return false;
    switch (key) {
    case Qt::Key_A:
        ColumnListView->selectAll();
        return true;
    case Qt::Key_C:
        Copy4Click();
        return true;
    case Qt::Key_L:
        ListCopy4Click();
        return true;
    default:
        return false;
    }
}

// A plain double click adds a comma, so clicking ID and then NAME builds ID,NAME, in the editor.
// With Ctrl held the bare name is inserted, which suits the last item of a list.
void TObjectViewPage::ColumnListViewDblClickEx(QTreeWidget* list, Qt::KeyboardModifiers shift)
{
    QTreeWidgetItem* item = list->currentItem();
    if (!item) return;
    Editor->InsertNameAtCaret((shift & Qt::ControlModifier) ? item->text(0)
                                                            : item->text(0) + QLatin1Char(','));
}

bool TObjectViewPage::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Enter is consumed here, so the combo box's own handling of the key does not run after
        // the listing.
        if (watched == cmbFilter->lineEdit() &&
            (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            cmbFilterEnter();
            return true;
        }
        if ((watched == ObjectListView || watched == ColumnListView) &&
            ObjectListViewKeyDown(static_cast<QTreeWidget*>(watched), key->key(), key->modifiers()))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}
