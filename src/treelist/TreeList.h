#pragma once
// TTreeList: a tree view whose header sections are its columns. Section 0 is the tree
// column with the node text, each further section shows one text of the node's
// TSubItems. Node texts that run into the second column are cut with an ellipsis and
// shown whole in a tooltip; the columns follow a resized section as it is dragged.
// The tree saves and loads itself with its column texts as TAB-indented text.
#include <QColor>
#include <QFont>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QStringList>
#include <QTreeView>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

class QIODevice;
class QTimer;
class TTreeList;
class TTreeNode;
class TNodesIF;

namespace zelvar::treelist {
class TreeListModel;
class TreeListDelegate;
} // namespace zelvar::treelist

// A tree text whose indentation jumps more than one level.
class ETreeViewError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The texts of a node's columns after the first, and the caller's object pointer.
class TSubItems : public QStringList {
public:
    explicit TSubItems(TTreeNode* node = nullptr) : FNode(node) {}
    TSubItems(const TSubItems&) = delete;
    TSubItems& operator=(const TSubItems&) = delete;

    void* Data() const { return FData; }
    // Stores the pointer; a tree sorted by data (SortType stData or stBoth, with an
    // OnCompare handler) then sorts the node's siblings, or the whole tree for a root.
    void setData(void* value);
    TTreeNode* Node() const { return FNode; }

    // Replaces the texts.
    void Assign(const QStringList& texts);
    // Replaces the texts and the object pointer.
    void Assign(const TSubItems& other);

private:
    void* FData = nullptr;
    TTreeNode* FNode;
};

// One node: its text, images, sub items and children.
class TTreeNode {
public:
    TTreeNode(const TTreeNode&) = delete;
    TTreeNode& operator=(const TTreeNode&) = delete;

    const QString& Text() const { return FText; }
    void setText(const QString& value);
    int ImageIndex = -1;
    int SelectedIndex = -1;
    int StateIndex = -1;

    TSubItems& SubItems() { return FSubItems; }
    const TSubItems& SubItems() const { return FSubItems; }
    // The caller's object pointer, kept in the sub items.
    void* Data() const { return FSubItems.Data(); }

    // The parent node; none for a root node.
    TTreeNode* Parent() const;
    // 0 for a root node.
    int Level() const;
    int Count() const { return int(FChildren.size()); }
    TTreeNode* Item(int index) const { return FChildren.at(size_t(index)).get(); }
    // The position among the siblings.
    int Index() const;
    TTreeNode* getFirstChild() const { return FChildren.empty() ? nullptr : FChildren.front().get(); }
    TTreeNode* getNextSibling() const;
    bool HasAsParent(const TTreeNode* node) const;
    TNodesIF* Owner() const { return FOwner; }

    bool Expanded() const;
    void Expand(bool recurse);
    void Collapse(bool recurse);
    // Sorts the children by the tree's OnCompare, or by text without one; with
    // recurse the whole subtree.
    void AlphaSort(bool recurse = false);

private:
    friend class TNodesIF;
    friend class TSubItems;
    friend class TTreeList;
    explicit TTreeNode(TNodesIF* owner, TTreeNode* parent) : FSubItems(this), FParent(parent), FOwner(owner)
    {
    }

    QString FText;
    TSubItems FSubItems;
    TTreeNode* FParent;
    TNodesIF* FOwner;
    std::vector<std::unique_ptr<TTreeNode>> FChildren;
};

enum TNodeAttachMode { naAdd, naAddFirst, naAddChild, naAddChildFirst, naInsert };

// When the tree sorts itself: never, when a node's Data changes, when a node's text
// changes, or on either; and whenever the sort type is set to one of them.
enum TSortType { stNone, stData, stText, stBoth };

// Orders two nodes: Compare below 0 puts Node1 first.
using TTVCompareEvent =
    std::function<void(TTreeList* Sender, TTreeNode* Node1, TTreeNode* Node2, int Data, int& Compare)>;

// The node collection of a TTreeList: every node made here carries its TSubItems,
// whose Data is the caller's object pointer.
class TNodesIF {
public:
    explicit TNodesIF(TTreeList* owner);
    ~TNodesIF();
    TNodesIF(const TNodesIF&) = delete;
    TNodesIF& operator=(const TNodesIF&) = delete;

    // Last sibling of Node (a last root when Node is none).
    TTreeNode* Add(TTreeNode* Node, const QString& S) { return AddObject(Node, S, nullptr); }
    TTreeNode* AddObject(TTreeNode* Node, const QString& S, void* Ptr);
    // First sibling of Node (a first root when Node is none).
    TTreeNode* AddFirst(TTreeNode* Node, const QString& S) { return AddObjectFirst(Node, S, nullptr); }
    TTreeNode* AddObjectFirst(TTreeNode* Node, const QString& S, void* Ptr);
    // Last child of Node (a last root when Node is none).
    TTreeNode* AddChild(TTreeNode* Node, const QString& S) { return AddChildObject(Node, S, nullptr); }
    TTreeNode* AddChildObject(TTreeNode* Node, const QString& S, void* Ptr);
    // First child of Node (a first root when Node is none).
    TTreeNode* AddChildFirst(TTreeNode* Node, const QString& S)
    {
        return AddChildObjectFirst(Node, S, nullptr);
    }
    TTreeNode* AddChildObjectFirst(TTreeNode* Node, const QString& S, void* Ptr);
    // Before Node (a last root when Node is none).
    TTreeNode* Insert(TTreeNode* Node, const QString& S) { return InsertObjectEX(Node, S, nullptr); }
    TTreeNode* InsertObjectEX(TTreeNode* Node, const QString& S, void* Ptr);

    // Copies Source's own properties onto Dest, then Source's sub items (texts and Data).
    void Copy(TTreeNode* Source, TTreeNode* Dest);
    // Copies Source with all its descendants to a new node placed relative to Dest by
    // Mode. False, with nothing copied, when Source is Dest or one of Dest's ancestors.
    bool CopyNodes(TTreeNode* Source, TTreeNode* Dest, TNodeAttachMode Mode);

    // Removes the node with its descendants.
    void Delete(TTreeNode* Node);
    void Clear();
    // All nodes, at every level.
    int Count() const;
    int RootCount() const { return FRoot->Count(); }
    TTreeNode* Root(int index) const { return FRoot->Item(index); }
    TTreeNode* GetFirstNode() const { return FRoot->getFirstChild(); }
    // The nodes in tree order: each node before its children.
    QList<TTreeNode*> AllNodes() const;

    // Changes inside one update reach the view once, at the last EndUpdate.
    void BeginUpdate();
    void EndUpdate();

    TTreeList* Owner() const { return FOwner; }

private:
    friend class TTreeNode;
    friend class TTreeList;
    friend class zelvar::treelist::TreeListModel;
    TTreeNode* insertAt(TTreeNode* parent, int position, const QString& text, void* ptr);
    TTreeNode* internalParent(TTreeNode* node) const { return node ? node : FRoot.get(); }

    TTreeList* FOwner;
    std::unique_ptr<TTreeNode> FRoot; // holds the root nodes as its children
    int FUpdateCount = 0;
};

// The draw states handed to the drawing hooks.
enum TCustomDrawStateFlag { cdsSelected = 1, cdsFocused = 2, cdsHot = 4 };
using TCustomDrawState = int;

// What a drawing hook may change: the text colour, the background brush and the font
// of the item (or cell) about to be drawn, and the painter for drawing it itself.
struct TTreeCanvas {
    QPainter* Painter = nullptr;
    QFont Font;
    QColor FontColor;
    QColor BrushColor; // invalid: the tree's own background
};

// Before an item is drawn; a false DefaultDraw leaves the item to the hook.
using TTVCustomDrawItemEvent = std::function<void(TTreeList* Sender, TTreeNode* Node, TCustomDrawState State,
                                                  TTreeCanvas& Canvas, bool& DefaultDraw)>;
// Before a sub-item cell is drawn (Index from 0); a false DefaultDraw skips the text.
using TTVCustomDrawSubItemEvent =
    std::function<void(TTreeList* Sender, TTreeCanvas& Canvas, TTreeNode* Node, int Index,
                       TCustomDrawState State, const QRect& Rect, bool& DefaultDraw)>;

// One column of the tree list: its caption, width and the alignment of its texts.
struct THeaderSection {
    QString Text;
    int Width = 100;
    Qt::Alignment Alignment = Qt::AlignLeft;
};

// A small window that shows a cut-off node text whole.
class TTooltip : public QWidget {
    Q_OBJECT
public:
    explicit TTooltip(QWidget* parent = nullptr);
    QString Text() const { return FText; }
    void setText(const QString& text);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString FText;
};

class TTreeList : public QTreeView {
    Q_OBJECT
public:
    explicit TTreeList(QWidget* parent = nullptr);
    ~TTreeList() override;

    TNodesIF* Items() const { return FNodesIF.get(); }

    // The columns; without sections the tree has one column and no header.
    void setSections(const QList<THeaderSection>& sections);
    QList<THeaderSection> Sections() const { return FSections; }

    // The images that node image indexes refer to.
    void setImages(const QList<QPixmap>& images);
    const QList<QPixmap>& Images() const { return FImages; }

    bool ToolTips() const { return FToolTips; }
    void setToolTips(bool on);
    bool RowSelect() const { return FRowSelect; }
    void setRowSelect(bool on);
    bool ReadOnly() const { return FReadOnly; }
    void setReadOnly(bool on);
    // The item under the mouse is hot: drawn underlined in the hot-track colour.
    bool HotTrack() const { return FHotTrack; }
    void setHotTrack(bool on);
    TSortType SortType() const { return FSortType; }
    void setSortType(TSortType value);
    // Sorts the root nodes, and with recurse every level, by OnCompare or by text.
    void AlphaSort(bool recurse = true);

    TTreeNode* Selected() const;
    void setSelected(TTreeNode* node);
    void setTopItem(TTreeNode* node);
    TTreeNode* GetNodeAt(const QPoint& viewportPos) const;
    QModelIndex indexOfNode(const TTreeNode* node, int column = 0) const;
    TTreeNode* nodeOfIndex(const QModelIndex& index) const;

    // Repaints the tree with its columns.
    void Refresh();

    bool CopyNodes(TTreeNode* Source, TTreeNode* Dest, TNodeAttachMode Mode)
    {
        return FNodesIF->CopyNodes(Source, Dest, Mode);
    }

    // The tree text format. The file forms raise zelvar::platform::EInOutError when
    // the file cannot be opened or written; loading raises ETreeViewError on a level
    // that jumps, keeping the nodes read so far.
    void LoadFromFile(const QString& FileName);
    void LoadFromStream(QIODevice& Stream);
    void SaveToFile(const QString& FileName) const;
    void SaveToStream(QIODevice& Stream) const;
    // The text that SaveToStream writes, before its conversion to bytes.
    QString treeText() const;
    // Builds the tree from the text (as LoadFromStream does after decoding).
    void loadTreeText(const QString& text);

    TTVCustomDrawItemEvent OnCustomDrawItem;
    TTVCustomDrawSubItemEvent OnCustomDrawSubItem;
    TTVCompareEvent OnCompare;

    // The tooltip and its timer (5 s); the node whose tooltip was shown last.
    TTooltip* Tooltip() const { return FTooltip; }
    QTimer* TooltipTimer() const { return FTooltipTimer; }
    TTreeNode* PreNode() const { return FPreNode; }
    // The hot item (HotTrack only): the node whose label or image is under the mouse.
    TTreeNode* HotNode() const { return FHotNode; }
    // The timer's tick: hides the tooltip, keeping the node so it shows no tooltip
    // again until the mouse has left it.
    void TooltipTimerTick();

    // Where the label of a node lies in the viewport: its image, its label (text
    // plus 2 pixels each side), the width its text needs, and the right edge of the
    // tree column (section 0, or the client width without sections).
    struct LabelGeometry {
        QRect Icon;
        QRect Label;
        int TextWidth = 0;
        int ColumnRight = 0;
        // The text is cut: it runs past the tree column's right edge less 5.
        bool Cut() const { return Label.left() + 2 + TextWidth > ColumnRight - 5; }
    };
    LabelGeometry labelGeometry(const TTreeNode* node) const;

protected:
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                 const QModelIndex& index) const override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;

private:
    friend class TNodesIF;
    friend class TTreeNode;
    friend class TSubItems;
    friend class zelvar::treelist::TreeListDelegate;
    void paintCell(QPainter* painter, const QStyleOptionViewItem& option, TTreeNode* node, int column) const;
    void paintLabel(QPainter* painter, const QStyleOptionViewItem& option, TTreeNode* node) const;
    void paintSubItem(QPainter* painter, const QStyleOptionViewItem& option, TTreeNode* node,
                      int column) const;
    LabelGeometry labelGeometry(const TTreeNode* node, const QRect& cell) const;
    TCustomDrawState drawState(const QStyleOptionViewItem& option, const TTreeNode* node) const;
    void hideTooltip();
    int columnRight() const;
    // The children of parent (the hidden root for the root nodes) in OnCompare order.
    void sortChildren(TTreeNode* parent, bool recurse);
    // A node's Data or text changed: the sort its sort type asks for.
    void resortAfter(TTreeNode* node, bool dataChanged);
    // The node under the mouse when hot tracking; repaints the rows that change.
    void setHotNode(TTreeNode* node);

    std::unique_ptr<TNodesIF> FNodesIF;
    zelvar::treelist::TreeListModel* FModel;
    TTooltip* FTooltip;
    QTimer* FTooltipTimer;
    TTreeNode* FPreNode = nullptr;
    TTreeNode* FHotNode = nullptr;
    QList<THeaderSection> FSections;
    QList<QPixmap> FImages;
    bool FToolTips = true;
    bool FRowSelect = false;
    bool FReadOnly = false;
    bool FHotTrack = false;
    TSortType FSortType = stNone;
    // The canvas of the row being drawn, as the item hook left it.
    mutable TTreeCanvas FRowCanvas;
    mutable bool FRowDefaultDraw = true;
};
