/*
 * Builds a multi-column tree on QTreeView in which the nodes own the data and the model and view
 * only refer to them. Nodes hang by unique_ptr under a hidden root, and the node collection
 * brackets its changes with the model's begin and end calls, or with one reset while an update
 * batch is open. Painting starts in drawRow, which fills a canvas per row for the drawing hook;
 * the delegate then sends the cells back to paintCell. Setters on a node may re-sort its siblings
 * at once, so a row number taken earlier can be stale while the node pointer still holds.
 */
#include "treelist/TreeList.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTimer>

#include <algorithm>

namespace zelvar::treelist {

// The node collection as an item model: one row per node, one column per section.
// Column 0 shows the node text, column i its sub item i - 1.
class TreeListModel : public QAbstractItemModel {
public:
    TreeListModel(TNodesIF* nodes, TTreeList* tree) : QAbstractItemModel(tree), nodes_(nodes), tree_(tree) {}

    // An invalid index stands for the hidden root, so the row and count lookups below handle
    // top-level nodes without a special case.
    TTreeNode* node(const QModelIndex& index) const
    {
        return index.isValid() ? static_cast<TTreeNode*>(index.internalPointer()) : nodes_->FRoot.get();
    }
    // The reverse of node(): null and the hidden root both become the invalid index, Qt's parent
    // of top-level rows. The row is searched among the siblings by Index(), so it is right only
    // for the order at the time of the call.
    QModelIndex indexOf(const TTreeNode* node, int column = 0) const
    {
        if (!node || node == nodes_->FRoot.get()) return {};
        return createIndex(node->Index(), column, const_cast<TTreeNode*>(node));
    }

    QModelIndex index(int row, int column, const QModelIndex& parent) const override
    {
        // Only cells of column 0 have children; rowCount keeps the same rule, and the two must
        // agree.
        if (parent.isValid() && parent.column() != 0) return {};
        TTreeNode* p = node(parent);
        if (row < 0 || row >= p->Count() || column < 0 || column >= columnCount({})) return {};
        return createIndex(row, column, p->Item(row));
    }
    QModelIndex parent(const QModelIndex& child) const override
    {
        if (!child.isValid()) return {};
        // Parent() gives null for a top-level node and indexOf turns that into the invalid index,
        // so the hidden root never reaches the view.
        return indexOf(node(child)->Parent());
    }
    int rowCount(const QModelIndex& parent) const override
    {
        if (parent.isValid() && parent.column() != 0) return 0;
        return node(parent)->Count();
    }
    int columnCount(const QModelIndex&) const override
    {
        // A tree without sections still needs one column to show the node text.
        return std::max<int>(1, int(tree_->Sections().size()));
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
        const TTreeNode* n = node(index);
        if (index.column() == 0) return n->Text();
        const int sub = index.column() - 1;
        // A node may hold fewer sub items than there are columns. With three sections and one sub
        // item, column 1 shows it, while column 2 asks for sub item 1 and gets an empty value.
        return sub < n->SubItems().size() ? QVariant(n->SubItems().at(sub)) : QVariant();
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (!index.isValid() || index.column() != 0 || role != Qt::EditRole) return false;
        // setText itself reports the change and re-sorts, so no dataChanged is emitted here. The
        // node may already stand in another row when this returns.
        node(index)->setText(value.toString());
        return true;
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        const QList<THeaderSection> sections = tree_->Sections();
        if (orientation != Qt::Horizontal || section < 0 || section >= sections.size()) return {};
        if (role == Qt::DisplayRole) return sections[section].Text;
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Qt::Alignment(sections[section].Alignment | Qt::AlignVCenter));
        return {};
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        if (!index.isValid()) return Qt::NoItemFlags;
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        // Must match setData, which accepts column 0 only.
        if (index.column() == 0 && !tree_->ReadOnly()) f |= Qt::ItemIsEditable;
        return f;
    }

    // These wrappers open the protected model calls to the node collection. The begin calls need
    // the row as it is before the change, and the child list may change only between begin and
    // end.
    void beginInsert(TTreeNode* parent, int row) { beginInsertRows(indexOf(parent), row, row); }
    void endInsert() { endInsertRows(); }
    void beginRemove(TTreeNode* parent, int row) { beginRemoveRows(indexOf(parent), row, row); }
    void endRemove() { endRemoveRows(); }
    void beginReset() { beginResetModel(); }
    void endReset() { endResetModel(); }
    void changed(TTreeNode* node) { emit dataChanged(indexOf(node, 0), indexOf(node, columnCount({}) - 1)); }
    // Runs apply, which reorders children, as one layout change that keeps the
    // view's persistent indexes (selection, current and expanded nodes) on their nodes.
    void reorder(const std::function<void()>& apply)
    {
        emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        // Read after the signal above, because views may add persistent indexes of their own in
        // answer to it.
        const QModelIndexList before = persistentIndexList();
        // Nodes are remembered, not rows: sorting moves the owning pointers but leaves the nodes
        // at their addresses.
        std::vector<std::pair<TTreeNode*, int>> kept;
        kept.reserve(size_t(before.size()));
        for (const QModelIndex& index : before)
            kept.emplace_back(node(index), index.column());
        // Declared before apply runs, so that its destructor sends layoutChanged last, after the
        // persistent indexes have been replaced.
        Finish finish{this};
        apply();
        QModelIndexList after;
        after.reserve(before.size());
        // indexOf searches the new order here. A node that went from row 2 to row 0 gets an index
        // with row 0 in its old column.
        for (const auto& [n, column] : kept)
            after << indexOf(n, column);
        changePersistentIndexList(before, after);
    }

private:
    // The layout change ends also when the sort fails.
    struct Finish {
        TreeListModel* model;
        ~Finish() { emit model->layoutChanged({}, QAbstractItemModel::VerticalSortHint); }
    };
    TNodesIF* nodes_;
    TTreeList* tree_;
};

// Paints every cell through the tree list, which knows the labels and sections.
class TreeListDelegate : public QStyledItemDelegate {
public:
    explicit TreeListDelegate(TTreeList* tree) : QStyledItemDelegate(tree), tree_(tree) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        tree_->paintCell(painter, option, tree_->nodeOfIndex(index), index.column());
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Icons are 16 high and need 2 more, hence the minimum of 18. A font 13 high gives rows of
        // 15 without images and 18 with them; one 20 high gives 22 either way.
        const int text = tree_->fontMetrics().height() + 2;
        return {100, tree_->Images().isEmpty() ? text : std::max(text, 18)};
    }

private:
    TTreeList* tree_;
};

} // namespace zelvar::treelist

using zelvar::treelist::TreeListDelegate;
using zelvar::treelist::TreeListModel;

// --- TSubItems ---------------------------------------------------------------

void TSubItems::Assign(const QStringList& texts)
{
    // Replaces the texts only; the data pointer stays and nothing is re-sorted.
    QStringList::operator=(texts);
}

// Stores the pointer before sorting, so that the compare handler sees the new value. Only a node
// that has an owner and a parent is sorted, which leaves out the hidden root.
void TSubItems::setData(void* value)
{
    FData = value;
    if (FNode && FNode->FOwner && FNode->FParent) FNode->FOwner->Owner()->resortAfter(FNode, true);
}

void TSubItems::Assign(const TSubItems& other)
{
    QStringList::operator=(static_cast<const QStringList&>(other));
    // Comes after the texts, since it can start a sort whose handler may read them.
    setData(other.Data());
}

// --- TTreeNode ---------------------------------------------------------------

void TTreeNode::setText(const QString& value)
{
    // An unchanged text causes neither a repaint nor a sort.
    if (FText == value) return;
    FText = value;
    if (!FOwner || !FParent) return;
    // Inside an update batch the closing reset makes the view read the texts again, so no single
    // change is reported. The sort below still runs.
    if (FOwner->FUpdateCount == 0) FOwner->FOwner->FModel->changed(this);
    FOwner->FOwner->resortAfter(this, false);
}

// Hides the internal root: a top-level node's FParent is the root, whose own FParent is null, so
// the answer is null. Code that needs the real owner of the child list uses FParent.
TTreeNode* TTreeNode::Parent() const
{
    return FParent && FParent->FParent ? FParent : nullptr;
}

// Top-level nodes are at level 0, their children at 1.
int TTreeNode::Level() const
{
    int level = 0;
    for (const TTreeNode* p = Parent(); p; p = p->Parent())
        ++level;
    return level;
}

// Found by a linear search among the siblings, so the cost grows with their number. The hidden
// root gives 0, and a node absent from its parent's list gives -1.
int TTreeNode::Index() const
{
    if (!FParent) return 0;
    const auto& siblings = FParent->FChildren;
    for (size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i].get() == this) return int(i);
    return -1;
}

TTreeNode* TTreeNode::getNextSibling() const
{
    if (!FParent) return nullptr;
    const int next = Index() + 1;
    return next < FParent->Count() ? FParent->Item(next) : nullptr;
}

// True for an ancestor at any distance, not just the direct parent; a node does not count as its
// own parent.
bool TTreeNode::HasAsParent(const TTreeNode* node) const
{
    if (!node) return false;
    for (const TTreeNode* p = Parent(); p; p = p->Parent())
        if (p == node) return true;
    return false;
}

// The expanded state is kept by the view, not by the node, so it is asked for through the node's
// index.
bool TTreeNode::Expanded() const
{
    TTreeList* tree = FOwner->Owner();
    return tree->isExpanded(tree->indexOfNode(this));
}

void TTreeNode::Expand(bool recurse)
{
    TTreeList* tree = FOwner->Owner();
    const QModelIndex index = tree->indexOfNode(this);
    if (recurse)
        tree->expandRecursively(index);
    else
        tree->expand(index);
}

void TTreeNode::AlphaSort(bool recurse)
{
    FOwner->Owner()->sortChildren(this, recurse);
}

void TTreeNode::Collapse(bool recurse)
{
    TTreeList* tree = FOwner->Owner();
    tree->collapse(tree->indexOfNode(this));
    // Collapsing the descendants too means that opening this node again shows just its direct
    // children.
    if (recurse)
        for (const auto& child : FChildren)
            child->Collapse(true);
}

// --- TNodesIF ----------------------------------------------------------------

TNodesIF::TNodesIF(TTreeList* owner) : FOwner(owner), FRoot(new TTreeNode(this, nullptr)) {}

TNodesIF::~TNodesIF() = default;

// The add and insert methods end here. position must lie between 0 and the parent's child count.
// The text is set directly, since the node is not in the tree yet and has nothing to report.
TTreeNode* TNodesIF::insertAt(TTreeNode* parent, int position, const QString& text, void* ptr)
{
    std::unique_ptr<TTreeNode> node(new TTreeNode(this, parent));
    node->FText = text;
    // Taken before the move into the child list, which empties the unique_ptr.
    TTreeNode* made = node.get();
    const bool notify = FUpdateCount == 0;
    if (notify) FOwner->FModel->beginInsert(parent, position);
    parent->FChildren.insert(parent->FChildren.begin() + position, std::move(node));
    if (notify) FOwner->FModel->endInsert();
    // Through the setter, so that a tree sorted by data places the node.
    made->FSubItems.setData(ptr);
    return made;
}

// Appends a sibling after the last child of Node's parent; a null Node means the top level.
TTreeNode* TNodesIF::AddObject(TTreeNode* Node, const QString& S, void* Ptr)
{
    TTreeNode* parent = internalParent(Node ? Node->Parent() : nullptr);
    return insertAt(parent, parent->Count(), S, Ptr);
}

TTreeNode* TNodesIF::AddObjectFirst(TTreeNode* Node, const QString& S, void* Ptr)
{
    return insertAt(internalParent(Node ? Node->Parent() : nullptr), 0, S, Ptr);
}

TTreeNode* TNodesIF::AddChildObject(TTreeNode* Node, const QString& S, void* Ptr)
{
    TTreeNode* parent = internalParent(Node);
    return insertAt(parent, parent->Count(), S, Ptr);
}

TTreeNode* TNodesIF::AddChildObjectFirst(TTreeNode* Node, const QString& S, void* Ptr)
{
    return insertAt(internalParent(Node), 0, S, Ptr);
}

// Takes over Node's row: with Node in row 2 the new node gets row 2 and Node moves to 3. A null
// Node appends at the top level.
TTreeNode* TNodesIF::InsertObjectEX(TTreeNode* Node, const QString& S, void* Ptr)
{
    if (!Node) return AddChildObject(nullptr, S, Ptr);
    return insertAt(internalParent(Node->Parent()), Node->Index(), S, Ptr);
}

// Copies the node's own values without its children. The fields are written directly, so the text
// causes no sort, but assigning the sub items can start one by data. The change is therefore
// reported last, from the row where Dest ended up.
void TNodesIF::Copy(TTreeNode* Source, TTreeNode* Dest)
{
    if (!Source || !Dest || Source == Dest) return;
    Dest->FText = Source->FText;
    Dest->ImageIndex = Source->ImageIndex;
    Dest->SelectedIndex = Source->SelectedIndex;
    Dest->StateIndex = Source->StateIndex;
    Dest->FSubItems.Assign(Source->FSubItems);
    if (FUpdateCount == 0) FOwner->FModel->changed(Dest);
}

// Copies a whole subtree by recursion. Dest is a sibling of the copy for naAdd, naAddFirst and
// naInsert, and its parent for the two child modes; null means the top level. Copying into the
// source's own subtree is refused, because the copy would become part of what is being copied.
bool TNodesIF::CopyNodes(TTreeNode* Source, TTreeNode* Dest, TNodeAttachMode Mode)
{
    if (!Source || Source == Dest || (Dest && Dest->HasAsParent(Source))) return false;
    TTreeNode* made = nullptr;
    switch (Mode) {
    case naAdd:
        made = Add(Dest, QString());
        break;
    case naAddFirst:
        made = AddFirst(Dest, QString());
        break;
    case naAddChild:
        made = AddChild(Dest, QString());
        break;
    case naAddChildFirst:
        made = AddChildFirst(Dest, QString());
        break;
    case naInsert:
        made = Insert(Dest, QString());
        break;
    }
    // The children as they stand now: a tree sorted by data may reorder them while
    // the copies are placed.
    std::vector<TTreeNode*> children;
    for (int i = 0; i < Source->Count(); ++i)
        children.push_back(Source->Item(i));
    Copy(Source, made);
    // Going through the saved list and appending each child keeps the source's order in an
    // unsorted tree.
    for (TTreeNode* child : children)
        CopyNodes(child, made, naAddChild);
    return true;
}

void TNodesIF::Delete(TTreeNode* Node)
{
    if (!Node || Node->FOwner != this) return;
    TTreeList* tree = FOwner;
    // Erasing the node frees its whole subtree, so the tooltip and hot pointers are dropped first
    // if they point at the node or below it.
    if (tree->FPreNode && (tree->FPreNode == Node || tree->FPreNode->HasAsParent(Node))) {
        tree->hideTooltip();
        tree->FPreNode = nullptr;
    }
    if (tree->FHotNode && (tree->FHotNode == Node || tree->FHotNode->HasAsParent(Node)))
        tree->FHotNode = nullptr;
    TTreeNode* parent = Node->FParent;
    // The row must be read while the node is still in the list; beginRemove and the erase both
    // need it.
    const int row = Node->Index();
    const bool notify = FUpdateCount == 0;
    if (notify) tree->FModel->beginRemove(parent, row);
    // Destroys the node and its descendants, so pointers to them that callers hold end here.
    parent->FChildren.erase(parent->FChildren.begin() + row);
    if (notify) tree->FModel->endRemove();
}

void TNodesIF::Clear()
{
    // One reset covers the removal of the whole tree. Inside a caller's batch this only raises the
    // count, and the caller's EndUpdate closes the reset.
    BeginUpdate();
    FOwner->hideTooltip();
    FOwner->FPreNode = nullptr;
    FOwner->FHotNode = nullptr;
    FRoot->FChildren.clear();
    EndUpdate();
}

// Counts the nodes of all levels by building the full list, so a loop should keep the result
// instead of calling it each time.
int TNodesIF::Count() const
{
    return int(AllNodes().size());
}

// Lists a parent before its children and finishes a branch before the next sibling: A, A1, A2, B.
// The order matches a fully expanded tree.
QList<TTreeNode*> TNodesIF::AllNodes() const
{
    QList<TTreeNode*> nodes;
    // A std::function, because the lambda has to call itself by name.
    std::function<void(const TTreeNode*)> walk = [&](const TTreeNode* parent) {
        for (const auto& child : parent->FChildren) {
            nodes << child.get();
            walk(child.get());
        }
    };
    walk(FRoot.get());
    return nodes;
}

// Calls nest, and just the outermost pair opens and closes the model reset. A reset makes the view
// forget its selection and expanded nodes, so callers restore those after the batch.
void TNodesIF::BeginUpdate()
{
    if (FUpdateCount++ == 0) FOwner->FModel->beginReset();
}

void TNodesIF::EndUpdate()
{
    // A surplus call is ignored, so the counter can't fall below zero and upset the next batch.
    if (FUpdateCount == 0) return;
    if (--FUpdateCount == 0) FOwner->FModel->endReset();
}

// --- TTooltip ----------------------------------------------------------------

TTooltip::TTooltip(QWidget* parent) : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint)
{
    // The tip must not take the activation from the window under the mouse.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setObjectName(QStringLiteral("FTooltip"));
}

void TTooltip::setText(const QString& text)
{
    FText = text;
    update();
}

void TTooltip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Base));
    p.setPen(palette().color(QPalette::Text));
    p.setFont(font());
    p.drawText(rect().adjusted(1, 0, 0, 0), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, FText);
}

// --- TTreeList ---------------------------------------------------------------

TTreeList::TTreeList(QWidget* parent)
    : QTreeView(parent), FNodesIF(std::make_unique<TNodesIF>(this)), FModel(nullptr)
{
    // The model reads the nodes through a plain pointer, so the collection is created first, in
    // the initializer list.
    FModel = new TreeListModel(FNodesIF.get(), this);
    setModel(FModel);
    setItemDelegate(new TreeListDelegate(this));
    // Lets the view measure one row for the whole tree; sizeHint must therefore not depend on the
    // node.
    setUniformRowHeights(true);
    setHeaderHidden(true);
    header()->setSectionsMovable(false);
    header()->setStretchLastSection(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAllColumnsShowFocus(false);
    // Moves without a pressed button are needed for hot tracking and the tooltip.
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);

    FTooltip = new TTooltip(this);
    FTooltipTimer = new QTimer(this);
    FTooltipTimer->setObjectName(QStringLiteral("FTooltipTimer"));
    // A tip disappears after five seconds. The timer repeats, so the tick handler has to stop it.
    FTooltipTimer->setInterval(5000);
    FTooltipTimer->setSingleShot(false);
    connect(FTooltipTimer, &QTimer::timeout, this, &TTreeList::TooltipTimerTick);
}

TTreeList::~TTreeList()
{
    FTooltipTimer->stop();
    // The nodes go before the model that shows them.
    setModel(nullptr);
    FNodesIF.reset();
}

void TTreeList::setSections(const QList<THeaderSection>& sections)
{
    // The column count comes from FSections, so replacing the list changes the model's shape and
    // needs a reset.
    FModel->beginReset();
    FSections = sections;
    FModel->endReset();
    setHeaderHidden(sections.isEmpty());
    // Widths can be set only after the reset has told the header how many sections there are.
    for (int i = 0; i < sections.size(); ++i)
        header()->resizeSection(i, sections[i].Width);
}

void TTreeList::setImages(const QList<QPixmap>& images)
{
    FImages = images;
    // Having images or not changes the row height, so a repaint alone would not do.
    scheduleDelayedItemsLayout();
    viewport()->update();
}

void TTreeList::setToolTips(bool on)
{
    FToolTips = on;
    if (!on) {
        hideTooltip();
        // Forgotten so that the same label can show its tip again once tips are switched back on.
        FPreNode = nullptr;
    }
}

void TTreeList::setRowSelect(bool on)
{
    FRowSelect = on;
    viewport()->update();
}

void TTreeList::setReadOnly(bool on)
{
    FReadOnly = on;
    setEditTriggers(on ? QAbstractItemView::NoEditTriggers
                       : QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
}

void TTreeList::setHotTrack(bool on)
{
    FHotTrack = on;
    if (!on) setHotNode(nullptr);
}

void TTreeList::setSortType(TSortType value)
{
    if (value == FSortType) return;
    FSortType = value;
    // Sorting by data needs the compare handler; with stData it must be set before this call, or
    // the existing nodes keep their order. Text sorting works without one.
    if (((value == stData || value == stBoth) && OnCompare) || value == stText || value == stBoth)
        AlphaSort(true);
}

void TTreeList::AlphaSort(bool recurse)
{
    sortChildren(FNodesIF->FRoot.get(), recurse);
}

// Sorts only if the changed part, data or text, belongs to the current sort type. A change below a
// parent sorts that parent's children alone, while a change at the top level sorts the whole tree.
void TTreeList::resortAfter(TTreeNode* node, bool dataChanged)
{
    const bool sorts = dataChanged ? (FSortType == stData || FSortType == stBoth) && OnCompare
                                   : FSortType == stText || FSortType == stBoth;
    if (!sorts) return;
    if (TTreeNode* parent = node->Parent())
        parent->AlphaSort(false);
    else
        AlphaSort(true);
}

void TTreeList::sortChildren(TTreeNode* parent, bool recurse)
{
    if (!parent) return;
    // The order is worked out on plain pointers first, so that a compare handler that
    // fails leaves the children as they were.
    const auto sortLevel = [this](TTreeNode* p, bool deep, const auto& self) -> void {
        std::vector<TTreeNode*> order;
        for (const auto& child : p->FChildren)
            order.push_back(child.get());
        // Stable, so nodes that compare equal keep their order. A negative result puts a before b,
        // and a handler that leaves compare at 0 calls them equal. When a handler is set it
        // replaces the text comparison, also for text sorting.
        std::stable_sort(order.begin(), order.end(), [this](TTreeNode* a, TTreeNode* b) {
            int compare = 0;
            if (OnCompare)
                OnCompare(this, a, b, 0, compare);
            else
                compare = QString::localeAwareCompare(a->Text(), b->Text());
            return compare < 0;
        });
        std::vector<std::unique_ptr<TTreeNode>> sorted;
        sorted.reserve(order.size());
        for (TTreeNode* n : order) {
            // Slots already moved from hold null and can't match again, so each owner is moved
            // exactly once.
            auto it = std::find_if(p->FChildren.begin(), p->FChildren.end(),
                                   [n](const std::unique_ptr<TTreeNode>& c) { return c.get() == n; });
            sorted.push_back(std::move(*it));
        }
        p->FChildren = std::move(sorted);
        if (deep)
            for (const auto& child : p->FChildren)
                self(child.get(), true, self);
    };
    // During a batch the model is inside a reset, which already covers the new order; otherwise
    // the view has to be told through a layout change.
    if (FNodesIF->FUpdateCount > 0)
        sortLevel(parent, recurse, sortLevel);
    else
        FModel->reorder([&] { sortLevel(parent, recurse, sortLevel); });
}

void TTreeList::setHotNode(TTreeNode* node)
{
    if (node == FHotNode) return;
    const auto repaint = [this](TTreeNode* n) {
        if (!n) return;
        const QRect row = visualRect(indexOfNode(n));
        // The full width is repainted because hot tracking can also change the sub item cells when
        // whole rows are selected.
        viewport()->update(QRect(0, row.top(), viewport()->width(), row.height()));
    };
    repaint(FHotNode);
    FHotNode = node;
    repaint(FHotNode);
}

TTreeNode* TTreeList::nodeOfIndex(const QModelIndex& index) const
{
    return index.isValid() ? static_cast<TTreeNode*>(index.internalPointer()) : nullptr;
}

QModelIndex TTreeList::indexOfNode(const TTreeNode* node, int column) const
{
    return FModel->indexOf(node, column);
}

// Follows the view's current index, not its selection; null when there is no current node.
TTreeNode* TTreeList::Selected() const
{
    return nodeOfIndex(currentIndex());
}

void TTreeList::setSelected(TTreeNode* node)
{
    setCurrentIndex(indexOfNode(node));
}

void TTreeList::setTopItem(TTreeNode* node)
{
    if (node) scrollTo(indexOfNode(node), QAbstractItemView::PositionAtTop);
}

TTreeNode* TTreeList::GetNodeAt(const QPoint& viewportPos) const
{
    return nodeOfIndex(indexAt(viewportPos));
}

void TTreeList::Refresh()
{
    viewport()->update();
}

// FPreNode is kept on purpose of the check in mouseMoveEvent: the tip that timed out does not come
// back while the mouse stays on the same label.
void TTreeList::TooltipTimerTick()
{
    FTooltip->hide();
    FTooltipTimer->stop();
}

void TTreeList::hideTooltip()
{
    FTooltip->hide();
    FTooltipTimer->stop();
}

// In viewport coordinates, so it moves with horizontal scrolling: a first column 200 wide,
// scrolled by 30, ends at 170. Without sections the column is as wide as the viewport.
int TTreeList::columnRight() const
{
    if (FSections.isEmpty()) return viewport()->width();
    return header()->sectionViewportPosition(0) + header()->sectionSize(0);
}

TTreeList::LabelGeometry TTreeList::labelGeometry(const TTreeNode* node) const
{
    return labelGeometry(node, visualRect(indexOfNode(node)));
}

// Shared by painting and mouse handling, so that what is hit is what is drawn. For a cell at left
// 20, top 0, height 18 with images, the icon is at 21, 1 and its last pixel column is 36, so the
// label starts at 39. A text 50 wide gives a label of 54.
TTreeList::LabelGeometry TTreeList::labelGeometry(const TTreeNode* node, const QRect& cell) const
{
    LabelGeometry g;
    int left = cell.left() + 1;
    if (!FImages.isEmpty()) {
        g.Icon = QRect(left, cell.top() + (cell.height() - 16) / 2, 16, 16);
        left = g.Icon.right() + 3;
    }
    g.TextWidth = node ? fontMetrics().horizontalAdvance(node->Text()) : 0;
    g.Label = QRect(left, cell.top(), g.TextWidth + 4, cell.height());
    g.ColumnRight = columnRight();
    return g;
}

TCustomDrawState TTreeList::drawState(const QStyleOptionViewItem& option, const TTreeNode* node) const
{
    TCustomDrawState state = 0;
    if (option.state & QStyle::State_Selected) state |= cdsSelected;
    if (hasFocus() && node == Selected()) state |= cdsFocused;
    if (FHotTrack && node && node == FHotNode) state |= cdsHot;
    return state;
}

void TTreeList::drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // A fresh canvas for each row, so a hook's colours do not carry over to the next one. The
    // invalid brush colour means no background fill.
    FRowCanvas = TTreeCanvas{painter, font(), palette().color(QPalette::Text), QColor()};
    FRowDefaultDraw = true;
    TTreeNode* node = nodeOfIndex(index);
    if (OnCustomDrawItem && node)
        OnCustomDrawItem(const_cast<TTreeList*>(this), node, drawState(option, node), FRowCanvas,
                         FRowDefaultDraw);
    // A hook that clears the flag takes over the whole row: the base call that leads to the cells
    // is skipped.
    if (!FRowDefaultDraw) return;
    QTreeView::drawRow(painter, option, index);
}

void TTreeList::paintCell(QPainter* painter, const QStyleOptionViewItem& option, TTreeNode* node,
                          int column) const
{
    if (!node) return;
    // The cell painters change clip, font and pen, and the restore keeps these from reaching the
    // next cell.
    painter->save();
    if (column == 0)
        paintLabel(painter, option, node);
    else
        paintSubItem(painter, option, node, column);
    painter->restore();
}

void TTreeList::paintLabel(QPainter* painter, const QStyleOptionViewItem& option, TTreeNode* node) const
{
    const LabelGeometry g = labelGeometry(node, option.rect);
    const bool selected = option.state & QStyle::State_Selected;
    const bool focused = hasFocus();
    const QPalette& pal = palette();
    const bool cut = g.Cut();
    // The label drawn: cut at the tree column's right edge less 5.
    QRect d = g.Label;
    // setRight names the last pixel inside, hence the extra 1: with the column ending at 200 the
    // label's last pixel is 194, the same as that of the clip below.
    if (cut) d.setRight(g.ColumnRight - 5 - 1);
    painter->setClipRect(QRect(option.rect.left(), option.rect.top(), g.ColumnRight - 5 - option.rect.left(),
                               option.rect.height()),
                         Qt::IntersectClip);

    if (!selected && FRowCanvas.BrushColor.isValid()) painter->fillRect(g.Label, FRowCanvas.BrushColor);
    // An index outside the image list, such as -1, draws no icon, but its space stays reserved.
    const int image = selected ? node->SelectedIndex : node->ImageIndex;
    if (!g.Icon.isNull() && image >= 0 && image < FImages.size()) painter->drawPixmap(g.Icon, FImages[image]);

    QColor textColor = FRowCanvas.FontColor;
    QFont textFont = FRowCanvas.Font;
    const bool hot = drawState(option, node) & cdsHot;
    if (hot) {
        // A hot item is underlined; unselected, a whole label takes the hot-track
        // colour unless a drawing hook chose its own, a cut one is redrawn in gray.
        textFont.setUnderline(true);
        if (cut)
            textColor = pal.color(QPalette::Disabled, QPalette::Text);
        else if (textColor == pal.color(QPalette::Text))
            textColor = pal.color(QPalette::Link);
    }
    // Comes after the hot-track colours so that the selection colour wins; the underline stays.
    if (selected) {
        const QColor brush = focused ? pal.color(QPalette::Highlight) : pal.color(QPalette::Button);
        if (FRowSelect)
            painter->fillRect(
                QRect(d.left(), option.rect.top(), option.rect.right() - d.left() + 1, option.rect.height()),
                brush);
        else
            painter->fillRect(d, brush);
        textColor = focused ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::ButtonText);
    }
    if (focused && node == Selected() && !FRowSelect) {
        painter->save();
        painter->setPen(QPen(textColor, 1, Qt::DotLine));
        painter->setBrush(Qt::NoBrush);
        // A rectangle outline one pixel wide reaches one pixel past the given size, so it is
        // shrunk to stay within the label.
        painter->drawRect(d.adjusted(0, 0, -1, -1));
        painter->restore();
    }
    painter->setFont(textFont);
    painter->setPen(textColor);
    const QRect textRect(d.left() + 2, d.top(), std::max(0, d.width() - 2), d.height());
    const QString text =
        cut ? QFontMetrics(textFont).elidedText(node->Text(), Qt::ElideRight, textRect.width())
            : node->Text();
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
}

void TTreeList::paintSubItem(QPainter* painter, const QStyleOptionViewItem& option, TTreeNode* node,
                             int column) const
{
    const bool selected = option.state & QStyle::State_Selected;
    const bool focused = hasFocus();
    const QPalette& pal = palette();
    // A copy, so that a hook's changes in one cell do not affect the other cells of the row.
    TTreeCanvas canvas = FRowCanvas;
    canvas.Painter = painter;
    // A hot whole row keeps the label's underline in its cells, in gray.
    if (FRowSelect && (drawState(option, node) & cdsHot)) {
        canvas.Font.setUnderline(true);
        canvas.FontColor = pal.color(QPalette::Disabled, QPalette::Text);
    }
    // Filled before the test for a missing sub item, so that the bar of a selected row also covers
    // empty cells.
    if (selected && FRowSelect) {
        painter->fillRect(option.rect,
                          focused ? pal.color(QPalette::Highlight) : pal.color(QPalette::Button));
        canvas.FontColor = focused ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::ButtonText);
    }
    const int sub = column - 1;
    if (sub >= node->SubItems().size()) return;
    bool defaultDraw = true;
    if (OnCustomDrawSubItem)
        OnCustomDrawSubItem(const_cast<TTreeList*>(this), canvas, node, sub, drawState(option, node),
                            option.rect, defaultDraw);
    if (!defaultDraw) return;
    const QRect r = option.rect.adjusted(5, 0, -5, 0);
    // The margins take 5 on each side, so a column of 10 or less has no room for text.
    if (r.width() <= 0) return;
    // Only the horizontal part of the section's alignment is used; the text is centred vertically
    // when drawn.
    const Qt::Alignment align =
        (column < FSections.size() ? FSections[column].Alignment : Qt::AlignLeft) & Qt::AlignHorizontal_Mask;
    painter->setClipRect(option.rect, Qt::IntersectClip);
    painter->setFont(canvas.Font);
    painter->setPen(canvas.FontColor);
    const QString text =
        QFontMetrics(canvas.Font).elidedText(node->SubItems().at(sub), Qt::ElideRight, r.width());
    painter->drawText(r, align | Qt::AlignVCenter | Qt::TextSingleLine, text);
}

void TTreeList::mouseMoveEvent(QMouseEvent* event)
{
    QTreeView::mouseMoveEvent(event);
    const QPoint pos = event->position().toPoint();
    TTreeNode* node = GetNodeAt(pos);
    LabelGeometry g;
    bool onLabel = false;
    if (node) {
        g = labelGeometry(node);
        // Only the label and its image count.
        onLabel = g.Label.contains(pos) || (g.Icon.isValid() && g.Icon.contains(pos));
    }
    // With whole rows selected the whole row is the item.
    if (FHotTrack) setHotNode(onLabel || (node && FRowSelect) ? node : nullptr);
    if (!FToolTips) return;
    if (!onLabel) node = nullptr;
    // The tip is for labels that do not fit. With the column ending at 200 and the label starting
    // at 39 the room is 155, so a text of 155 or more gets one.
    if (node && g.TextWidth >= g.ColumnRight - g.Label.left() - 6) {
        // The tip for this node has been shown already; returning here also leaves its timer
        // running.
        if (node == FPreNode) return;
        hideTooltip();
        const int textHeight = fontMetrics().height();
        // Lays the tip's text over the label's: a row 18 high and text 13 high give half 2 and an
        // offset of 1.
        const int half = (g.Label.height() - textHeight) / 2;
        const QPoint topLeft =
            viewport()->mapToGlobal(QPoint(g.Label.left(), g.Label.top() + (half > 1 ? half - 1 : 0)));
        FTooltip->setFont(font());
        QPalette pal = FTooltip->palette();
        pal.setColor(QPalette::Base, palette().color(QPalette::Base));
        pal.setColor(QPalette::Text, palette().color(QPalette::Text));
        FTooltip->setPalette(pal);
        FTooltip->setText(node->Text());
        FTooltip->setGeometry(QRect(topLeft, QSize(g.TextWidth + 5, textHeight)));
        FTooltip->show();
        FPreNode = node;
        FTooltipTimer->start();
    } else if (FPreNode) {
        hideTooltip();
        FPreNode = nullptr;
    }
}

void TTreeList::leaveEvent(QEvent* event)
{
    QTreeView::leaveEvent(event);
    setHotNode(nullptr);
    if (FPreNode) {
        hideTooltip();
        FPreNode = nullptr;
    }
}

bool TTreeList::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    // The tip lies over the label, just where the editor opens.
    if (FTooltip->isVisible()) hideTooltip();
    return QTreeView::edit(index, trigger, event);
}
