// The tree list on Qt's offscreen platform: labels cut at the tree column's edge and
// shown whole in a tooltip, sub items under their sections, the node collection, and
// the TAB-indented tree text.
#include "TestSupport.h"

#include "platform/TextCodec.h"
#include "treelist/TreeList.h"

#include <QApplication>
#include <QBuffer>
#include <QHeaderView>
#include <QImage>
#include <QMouseEvent>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// The horizontal extent of what is drawn in a row between two x positions: the first
// and last column holding a pixel that differs from the background.
struct Ink {
    int first = -1;
    int last = -1;
    bool any() const { return last >= 0; }
};

Ink inkIn(const QImage& image, const QRect& row, int from, int to)
{
    const QRgb background = image.pixel(std::max(0, to - 1), row.top());
    Ink ink;
    for (int x = std::max(0, from); x < std::min(to, image.width()); ++x)
        for (int y = row.top(); y <= row.bottom(); ++y)
            if (image.pixel(x, y) != background) {
                if (ink.first < 0) ink.first = x;
                ink.last = x;
                break;
            }
    return ink;
}

class TreeListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        tree.resize(600, 300);
        tree.setSections({{QStringLiteral("名前"), 120, Qt::AlignLeft},
                          {QStringLiteral("一"), 80, Qt::AlignLeft},
                          {QStringLiteral("二"), 80, Qt::AlignRight},
                          {QStringLiteral("三"), 80, Qt::AlignLeft},
                          {QStringLiteral("四"), 80, Qt::AlignLeft}});
    }
    QImage grab()
    {
        tree.show();
        QApplication::processEvents();
        return tree.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    QRect rowRect(TTreeNode* node) { return tree.visualRect(tree.indexOfNode(node)); }
    int sectionLeft(int i) { return tree.header()->sectionViewportPosition(i); }
    int sectionRight(int i) { return sectionLeft(i) + tree.header()->sectionSize(i); }
    void moveMouse(const QPoint& pos)
    {
        QMouseEvent move(QEvent::MouseMove, pos, tree.viewport()->mapToGlobal(pos), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(tree.viewport(), &move);
    }
    QString loadError(const QString& text)
    {
        try {
            tree.loadTreeText(text);
        } catch (const ETreeViewError& e) {
            return QString::fromStdString(e.what());
        }
        return {};
    }
    // The tree as text lines, for comparing shapes.
    QStringList shape() { return tree.treeText().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts); }

    TTreeList tree;
};

TEST_F(TreeListTest, LabelsAreCutAtTheTreeColumnLessFiveAndSubItemsShowOnlyWhereGiven)
{
    TNodesIF* items = tree.Items();
    TTreeNode* fits = items->AddChild(nullptr, QStringLiteral("短い"));
    fits->SubItems().Assign(QStringList{QStringLiteral("x"), QStringLiteral("9")});
    TTreeNode* cut = items->AddChild(nullptr, QStringLiteral("とても長いノードのテキストで列に入りきらない"));
    const QImage image = grab();
    const int edge = sectionRight(0);

    const TTreeList::LabelGeometry g = tree.labelGeometry(fits);
    EXPECT_FALSE(g.Cut());
    const Ink fitInk = inkIn(image, rowRect(fits), 0, edge);
    ASSERT_TRUE(fitInk.any());
    EXPECT_NEAR(fitInk.last, g.Label.left() + 2 + g.TextWidth, 3);

    ASSERT_TRUE(tree.labelGeometry(cut).Cut());
    const Ink cutInk = inkIn(image, rowRect(cut), 0, sectionRight(4));
    ASSERT_TRUE(cutInk.any());
    // Nothing of the label past the edge less 5; the ellipsis ends close to it.
    EXPECT_LT(cutInk.last, edge - 5);
    EXPECT_GT(cutInk.last, edge - 5 - tree.fontMetrics().horizontalAdvance(QChar(0x2026)) - 4);

    // Two sub items under five sections: sections 1 and 2 only, padded by 5 and
    // aligned by their section.
    const QRect row = rowRect(fits);
    const Ink one = inkIn(image, row, sectionLeft(1), sectionRight(1));
    const Ink two = inkIn(image, row, sectionLeft(2), sectionRight(2));
    ASSERT_TRUE(one.any());
    ASSERT_TRUE(two.any());
    EXPECT_GE(one.first, sectionLeft(1) + 5);
    EXPECT_LE(one.first, sectionLeft(1) + 7);
    EXPECT_LE(two.last, sectionRight(2) - 5);
    EXPECT_GE(two.last, sectionRight(2) - 8);
    EXPECT_FALSE(inkIn(image, row, sectionLeft(3), sectionRight(4)).any());
    EXPECT_FALSE(inkIn(image, rowRect(cut), sectionLeft(1), sectionRight(4)).any());

    // The columns follow a widened section: the long label now fits.
    tree.header()->resizeSection(0, 500);
    EXPECT_FALSE(tree.labelGeometry(cut).Cut());
    const QImage wide = grab();
    const TTreeList::LabelGeometry w = tree.labelGeometry(cut);
    EXPECT_NEAR(inkIn(wide, rowRect(cut), 0, sectionRight(0)).last, w.Label.left() + 2 + w.TextWidth, 3);
}

TEST_F(TreeListTest, DrawingHooksColourItemsAndCells)
{
    TTreeNode* node = tree.Items()->AddChild(nullptr, QStringLiteral("赤"));
    node->SubItems().Assign(QStringList{QStringLiteral("赤"), QStringLiteral("黒")});
    tree.OnCustomDrawItem = [](TTreeList*, TTreeNode*, TCustomDrawState, TTreeCanvas& canvas, bool&) {
        canvas.FontColor = Qt::red;
    };
    QList<int> indexes;
    tree.OnCustomDrawSubItem = [&](TTreeList*, TTreeCanvas& canvas, TTreeNode*, int index, TCustomDrawState,
                                   const QRect&, bool& defaultDraw) {
        indexes << index;
        canvas.FontColor = index == 0 ? QColor(Qt::red) : QColor(Qt::black);
        defaultDraw = index == 0; // the second cell is left to the hook
    };
    const QImage image = grab();
    const QRect row = rowRect(node);
    auto hasRed = [&](int from, int to) {
        for (int x = from; x < to; ++x)
            for (int y = row.top(); y <= row.bottom(); ++y) {
                const QColor c = image.pixelColor(x, y);
                if (c.red() > 200 && c.green() < 80 && c.blue() < 80) return true;
            }
        return false;
    };
    EXPECT_TRUE(hasRed(0, sectionRight(0)));
    EXPECT_TRUE(hasRed(sectionLeft(1), sectionRight(1)));
    EXPECT_FALSE(inkIn(image, row, sectionLeft(2), sectionRight(2)).any());
    EXPECT_TRUE(indexes.contains(0));
    EXPECT_TRUE(indexes.contains(1));
    EXPECT_FALSE(indexes.contains(2));
}

TEST_F(TreeListTest, TooltipShowsACutLabelOncePerNodeForFiveSeconds)
{
    TTreeNode* cut =
        tree.Items()->AddChild(nullptr, QStringLiteral("とても長いノードのテキストで列に入りきらない"));
    TTreeNode* fits = tree.Items()->AddChild(nullptr, QStringLiteral("短い"));
    grab();
    const QPoint onCut = tree.labelGeometry(cut).Label.center();
    const QPoint onFits = tree.labelGeometry(fits).Label.center();

    moveMouse(onCut);
    EXPECT_TRUE(tree.Tooltip()->isVisible());
    EXPECT_EQ(tree.Tooltip()->Text(), cut->Text());
    EXPECT_EQ(tree.Tooltip()->width(), tree.fontMetrics().horizontalAdvance(cut->Text()) + 5);
    EXPECT_EQ(tree.PreNode(), cut);
    EXPECT_TRUE(tree.TooltipTimer()->isActive());
    EXPECT_EQ(tree.TooltipTimer()->interval(), 5000);

    // The timer hides it; the same node shows none again until the mouse has left it.
    tree.TooltipTimerTick();
    EXPECT_FALSE(tree.Tooltip()->isVisible());
    moveMouse(onCut + QPoint(1, 0));
    EXPECT_FALSE(tree.Tooltip()->isVisible());

    // A fitting label shows none and forgets the node; back on the cut one it shows.
    moveMouse(onFits);
    EXPECT_FALSE(tree.Tooltip()->isVisible());
    EXPECT_EQ(tree.PreNode(), nullptr);
    moveMouse(onCut);
    EXPECT_TRUE(tree.Tooltip()->isVisible());

    // Beside the label (right of its text, within the row) does not count.
    tree.header()->resizeSection(0, 560);
    moveMouse(QPoint(tree.labelGeometry(fits).Label.right() + 20, onFits.y()));
    EXPECT_FALSE(tree.Tooltip()->isVisible());
}

TEST_F(TreeListTest, NodesIFAddsCarryTheirObjectInSubItems)
{
    TNodesIF* items = tree.Items();
    int a = 1, b = 2;
    TTreeNode* root = items->AddObject(nullptr, QStringLiteral("R"), &a);
    TTreeNode* last = items->AddChildObject(root, QStringLiteral("last"), &b);
    items->AddChildFirst(root, QStringLiteral("first"));
    items->Insert(last, QStringLiteral("before-last"));
    items->AddFirst(last, QStringLiteral("first-sibling"));
    items->Add(last, QStringLiteral("after-last"));
    items->AddChild(last, QStringLiteral("child"));
    EXPECT_EQ(root->Data(), &a);
    EXPECT_EQ(last->Data(), &b);
    EXPECT_EQ(last->SubItems().Node(), last);
    EXPECT_EQ(shape(), QStringList({"R", "\tfirst-sibling", "\tfirst", "\tbefore-last", "\tlast", "\t\tchild",
                                    "\tafter-last"}));
    EXPECT_EQ(tree.model()->rowCount(tree.indexOfNode(root)), 5);
}

TEST_F(TreeListTest, CopyNodesCopiesASubtreeButNeverOntoItself)
{
    TNodesIF* items = tree.Items();
    int data = 7;
    TTreeNode* a = items->AddChild(nullptr, QStringLiteral("A"));
    TTreeNode* b = items->AddChildObject(a, QStringLiteral("B"), &data);
    b->SubItems().Assign(QStringList{QStringLiteral("b1"), QString()});
    b->ImageIndex = 3;
    TTreeNode* c = items->AddChild(b, QStringLiteral("C"));
    TTreeNode* d = items->AddChild(nullptr, QStringLiteral("D"));

    EXPECT_FALSE(tree.CopyNodes(a, c, naAddChild));
    EXPECT_FALSE(tree.CopyNodes(b, b, naAdd));
    EXPECT_EQ(items->Count(), 4);

    ASSERT_TRUE(tree.CopyNodes(b, d, naAddChildFirst));
    TTreeNode* copy = d->getFirstChild();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Text(), QStringLiteral("B"));
    EXPECT_EQ(copy->Data(), &data);
    EXPECT_EQ(copy->ImageIndex, 3);
    EXPECT_EQ(static_cast<const QStringList&>(copy->SubItems()), QStringList({"b1", ""}));
    EXPECT_EQ(shape(), QStringList({"A", "\tB\tb1\t\x1b", "\t\tC", "D", "\tB\tb1\t\x1b", "\t\tC"}));
    // Beside an ancestor is no copy onto itself.
    EXPECT_TRUE(tree.CopyNodes(c, a, naInsert));
    EXPECT_EQ(items->Root(0)->Text(), QStringLiteral("C"));
}

TEST_F(TreeListTest, TreeTextRoundTripsWithEscFieldsInShiftJis)
{
    TNodesIF* items = tree.Items();
    TTreeNode* root = items->AddChild(nullptr, QStringLiteral("表"));
    root->SubItems().Assign(QStringList{QStringLiteral("一"), QStringLiteral("二")});
    TTreeNode* empty = items->AddChild(root, QString());
    empty->SubItems().Assign(QStringList{QString()});
    items->AddChild(empty, QStringLiteral("葉"));
    items->AddChild(nullptr, QStringLiteral("次"));

    zelvar::test::TempFolder dir;
    const QString path = dir.file(QStringLiteral("tree.txt"));
    tree.SaveToFile(path);
    const QByteArray expected =
        zelvar::platform::toSjis(QStringLiteral("表\t一\t二\r\n\t\x1b\t\x1b\r\n\t\t葉\r\n次\r\n"));
    EXPECT_EQ(zelvar::test::readFile(path), expected);

    TTreeList other;
    other.LoadFromFile(path);
    EXPECT_EQ(other.treeText(), tree.treeText());
    TTreeNode* back = other.Items()->Root(0)->getFirstChild();
    EXPECT_EQ(back->Text(), QString());
    EXPECT_EQ(static_cast<const QStringList&>(back->SubItems()), QStringList({QString()}));

    // A text with a byte-order mark reads as well.
    QByteArray utf8 = "\xEF\xBB\xBF";
    utf8 += QStringLiteral("親\r\n\t子\tα\r\n").toUtf8();
    QBuffer buffer(&utf8);
    buffer.open(QIODevice::ReadOnly);
    other.LoadFromStream(buffer);
    EXPECT_EQ(other.treeText(), QStringLiteral("親\r\n\t子\tα\r\n"));

    // An empty tree writes nothing.
    other.Items()->Clear();
    QByteArray out;
    QBuffer sink(&out);
    sink.open(QIODevice::WriteOnly);
    other.SaveToStream(sink);
    EXPECT_TRUE(out.isEmpty());
}

TEST_F(TreeListTest, LoadingReadsLevelsAndKeepsNodesBeforeABadJump)
{
    struct Case {
        const char* text;
        QStringList shape;
    };
    const Case cases[] = {
        // A blank counts as a level, as a TAB does.
        {"A\r\n B\r\n\t C\r\n", {"A", "\tB", "\t\tC"}},
        // An empty line is a root with an empty text.
        {"A\r\n\tB\r\n\r\nC\r\n", {"A", "\tB", "\x1b", "C"}},
        // Going up several levels, and a first line indented stays a root.
        {"\t\tA\r\n\tB\r\n\t\tC\r\n\t\t\tD\r\nE\n", {"A", "\tB", "\t\tC", "\t\t\tD", "E"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(loadError(QString::fromUtf8(c.text)), QString()) << c.text;
        EXPECT_EQ(shape(), c.shape) << c.text;
    }
    EXPECT_EQ(loadError(QStringLiteral("A\r\n\tB\r\n\t\t\tC\r\nD\r\n")),
              QStringLiteral("アイテム \"C\" の階層 (3) が不正です"));
    EXPECT_EQ(shape(), QStringList({"A", "\tB"}));
    EXPECT_EQ(tree.model()->rowCount(), 1);

    zelvar::test::TempFolder dir;
    EXPECT_THROW(tree.LoadFromFile(dir.file(QStringLiteral("missing.txt"))), std::runtime_error);
}

} // namespace

TEST_F(TreeListTest, SortedByDataNodesFindTheirPlaceWhenTheirDataIsSet)
{
    int values[] = {30, 10, 20, 5, 1};
    tree.OnCompare = [](TTreeList*, TTreeNode* a, TTreeNode* b, int, int& compare) {
        const int x = a->Data() ? *static_cast<int*>(a->Data()) : 0;
        const int y = b->Data() ? *static_cast<int*>(b->Data()) : 0;
        compare = x - y;
    };
    TNodesIF* items = tree.Items();
    TTreeNode* root = items->AddChild(nullptr, QStringLiteral("R"));
    items->AddChildObject(root, QStringLiteral("c30"), &values[0]);
    items->AddChildObject(root, QStringLiteral("c10"), &values[1]);
    items->AddChildObject(items->Root(0)->Item(1), QStringLiteral("g1"), &values[4]);
    items->AddChildObject(items->Root(0)->Item(1), QStringLiteral("g5"), &values[3]);
    // Unsorted, nodes stay where they were added.
    EXPECT_EQ(shape(), QStringList({"R", "\tc30", "\tc10", "\t\tg1", "\t\tg5"}));

    // Choosing data sorting sorts every level at once; the view keeps the current
    // and the expanded node on their nodes.
    grab();
    TTreeNode* c10 = root->Item(1);
    root->Expand(false);
    tree.setSelected(c10);
    tree.setSortType(stData);
    EXPECT_EQ(shape(), QStringList({"R", "\tc10", "\t\tg1", "\t\tg5", "\tc30"}));
    EXPECT_EQ(tree.Selected(), c10);
    EXPECT_EQ(tree.indexOfNode(c10).row(), 0);
    EXPECT_TRUE(root->Expanded());

    // A node added or given new data moves among its siblings only.
    items->AddChildObject(root, QStringLiteral("c20"), &values[2]);
    EXPECT_EQ(shape(), QStringList({"R", "\tc10", "\t\tg1", "\t\tg5", "\tc20", "\tc30"}));
    int forty = 40;
    c10->SubItems().setData(&forty);
    EXPECT_EQ(shape(), QStringList({"R", "\tc20", "\tc30", "\tc10", "\t\tg1", "\t\tg5"}));
    EXPECT_EQ(tree.model()->index(2, 0, tree.indexOfNode(root)).data().toString(), QStringLiteral("c10"));

    // A root node's new data sorts the whole tree, every level.
    TTreeNode* second = items->AddChild(nullptr, QStringLiteral("S"));
    EXPECT_EQ(items->Root(1), second); // no data on either: the order stays
    root->SubItems().setData(&values[3]);
    EXPECT_EQ(items->Root(0), second);
    EXPECT_EQ(shape().mid(2), QStringList({"\tc20", "\tc30", "\tc10", "\t\tg1", "\t\tg5"}));
    int minus = -1;
    root->SubItems().setData(&minus);
    EXPECT_EQ(items->Root(0), root);

    // Without a compare handler data does not sort; text sorting then goes by text.
    tree.OnCompare = nullptr;
    items->AddChildObject(root, QStringLiteral("a"), &values[4]);
    EXPECT_EQ(root->Item(root->Count() - 1)->Text(), QStringLiteral("a"));
    tree.setSortType(stText);
    EXPECT_EQ(root->Item(0)->Text(), QStringLiteral("a"));
    root->Item(0)->setText(QStringLiteral("z"));
    EXPECT_EQ(root->Item(root->Count() - 1)->Text(), QStringLiteral("z"));
}

TEST_F(TreeListTest, CompareHandlerThatFailsLeavesTheOrder)
{
    TNodesIF* items = tree.Items();
    items->AddChild(nullptr, QStringLiteral("B"));
    items->AddChild(nullptr, QStringLiteral("A"));
    grab();
    tree.OnCompare = [](TTreeList*, TTreeNode*, TTreeNode*, int, int&) {
        throw std::runtime_error("compare");
    };
    EXPECT_THROW(tree.setSortType(stData), std::runtime_error);
    EXPECT_EQ(shape(), QStringList({"B", "A"}));
    EXPECT_EQ(tree.model()->rowCount(), 2);
    tree.OnCompare = nullptr;
    tree.AlphaSort();
    EXPECT_EQ(shape(), QStringList({"A", "B"}));
}

TEST_F(TreeListTest, HotTrackingUnderlinesTheItemUnderTheMouse)
{
    TTreeNode* first = tree.Items()->AddChild(nullptr, QStringLiteral("実行計画"));
    TTreeNode* second = tree.Items()->AddChild(nullptr, QStringLiteral("表アクセス"));
    second->SubItems().Assign(QStringList{QStringLiteral("SCOTT.EMP")});
    QList<TCustomDrawState> states;
    tree.OnCustomDrawItem = [&](TTreeList*, TTreeNode* node, TCustomDrawState state, TTreeCanvas&, bool&) {
        if (node == second) states << state;
    };
    const QImage before = grab();
    const QPoint onSecond = tree.labelGeometry(second).Label.center();

    // Off: the mouse makes nothing hot.
    moveMouse(onSecond);
    EXPECT_EQ(tree.HotNode(), nullptr);
    EXPECT_TRUE(tree.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32) == before);

    tree.setHotTrack(true);
    moveMouse(onSecond);
    EXPECT_EQ(tree.HotNode(), second);
    states.clear();
    const QImage hot = grab();
    ASSERT_FALSE(states.isEmpty());
    EXPECT_TRUE(states.last() & cdsHot);
    // The label is redrawn in the hot-track colour with its underline below the text;
    // the other row and the sub items are as before.
    const QRect row = rowRect(second);
    const QColor link = tree.palette().color(QPalette::Link);
    bool linkInk = false;
    for (int x = 0; x < sectionRight(0); ++x)
        for (int y = row.top(); y <= row.bottom(); ++y)
            if (hot.pixelColor(x, y) == link) linkInk = true;
    EXPECT_TRUE(linkInk);
    EXPECT_NE(hot.copy(QRect(0, row.top(), sectionRight(0), row.height())),
              before.copy(QRect(0, row.top(), sectionRight(0), row.height())));
    EXPECT_EQ(hot.copy(rowRect(first)), before.copy(rowRect(first)));
    EXPECT_EQ(hot.copy(QRect(sectionLeft(1), row.top(), sectionRight(1) - sectionLeft(1), row.height())),
              before.copy(QRect(sectionLeft(1), row.top(), sectionRight(1) - sectionLeft(1), row.height())));

    if (const QString shots = qEnvironmentVariable("ZELVAR_SCREENSHOT_DIR"); !shots.isEmpty())
        tree.grab().save(shots + QStringLiteral("/treelist-hot.png"));
    // Beside the label nothing is hot, unless whole rows are the items.
    moveMouse(QPoint(sectionLeft(2) + 10, onSecond.y()));
    EXPECT_EQ(tree.HotNode(), nullptr);
    tree.setRowSelect(true);
    moveMouse(QPoint(sectionLeft(2) + 10, onSecond.y()));
    EXPECT_EQ(tree.HotNode(), second);
    // Leaving the tree, or deleting the node, ends it.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&tree, &leave);
    EXPECT_EQ(tree.HotNode(), nullptr);
    moveMouse(onSecond);
    tree.Items()->Delete(second);
    EXPECT_EQ(tree.HotNode(), nullptr);
}
