/*
 * Shows an execution plan as a tree with columns and draws the small pictures of its steps in
 * code. A picture's place in the image list is the kind number that OperationImageIndex gives for
 * an operation, so the two must stay in step. setupPlanTree prepares the columns, pictures and
 * colouring of a tree; SetExplanView then replaces its nodes from a list of rows and writes each
 * new node back into its row. The colouring goes by the node's text, so it depends on how
 * SetExplanView puts that text together.
 */
#include "treelist/PlanTree.h"

#include "platform/Format.h"
#include "platform/TextCodec.h"
#include "treelist/TreeList.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace zelvar::treelist {

namespace {

const QColor kFullScanColor(0xFF, 0, 0);

QPixmap blankIcon()
{
    // A new pixmap's content is undefined until it is filled, and the transparent fill is what
    // leaves the ground around a picture clear.
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    return pm;
}

// A small table: a header band and a grid of cells.
void drawTable(QPainter& p, const QRect& r, const QColor& band)
{
    p.setPen(QColor(0x40, 0x40, 0x40));
    p.setBrush(Qt::white);
    p.drawRect(r);
    // An outline drawn with a one-pixel pen reaches one pixel past the rectangle's width. For a
    // left edge of 1 and a width of 13 the frame stands at x 1 and 14, and the band fills 2 to 13
    // between them.
    p.fillRect(QRect(r.left() + 1, r.top() + 1, r.width() - 1, 3), band);
    // With a top of 2 and a height of 12, bottom() is 13 and the grid lines fall on y 6, 9 and 12,
    // just below the band's rows 3 to 5.
    for (int y = r.top() + 4; y < r.bottom(); y += 3)
        p.drawLine(r.left(), y, r.right(), y);
    p.drawLine(r.left() + r.width() / 2, r.top() + 4, r.left() + r.width() / 2, r.bottom());
}

// Draws the picture for one kind from 0 to 9. There is no default case: another number gives a
// fully transparent picture.
QPixmap icon(int kind)
{
    QPixmap pm = blankIcon();
    QPainter p(&pm);
    // Kinds 0, 4 and 5 consist of upright and level one-pixel lines, which smoothing would only
    // blur; the others have slopes or curves.
    p.setRenderHint(QPainter::Antialiasing, kind != 4 && kind != 5 && kind != 0);
    switch (kind) {
    case 0: // any other step: a grey page
        p.setPen(QColor(0x60, 0x60, 0x60));
        p.setBrush(QColor(0xE8, 0xE8, 0xE8));
        p.drawRect(3, 1, 9, 13);
        p.drawLine(5, 5, 10, 5);
        p.drawLine(5, 8, 10, 8);
        p.drawLine(5, 11, 10, 11);
        break;
    case 1: { // FILTER: a funnel
        QPainterPath path;
        path.moveTo(1.5, 2.5);
        path.lineTo(14.5, 2.5);
        path.lineTo(9.5, 8.5);
        path.lineTo(9.5, 14);
        path.lineTo(6.5, 12.5);
        path.lineTo(6.5, 8.5);
        path.closeSubpath();
        p.setPen(QColor(0x80, 0x50, 0x00));
        p.setBrush(QColor(0xF0, 0xB0, 0x30));
        p.drawPath(path);
        break;
    }
    case 2: { // SORT: bars of rising length
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x20, 0x60, 0xC0));
        // The bars are 4, 7, 10 and 13 pixels long. Without a pen each rectangle covers exactly
        // its own size.
        for (int i = 0; i < 4; ++i)
            p.drawRect(2, 2 + i * 3, 4 + i * 3, 2);
        p.setBrush(QColor(0x10, 0x30, 0x80));
        QPainterPath arrow;
        arrow.moveTo(13, 2);
        arrow.lineTo(13, 11);
        arrow.lineTo(15.5, 11);
        arrow.lineTo(12.5, 15);
        arrow.lineTo(9.5, 11);
        arrow.lineTo(12, 11);
        arrow.lineTo(12, 2);
        arrow.closeSubpath();
        p.drawPath(arrow);
        break;
    }
    case 3: // VIEW: a window with a lens
        p.setPen(QColor(0x30, 0x30, 0x70));
        p.setBrush(QColor(0xD8, 0xE0, 0xFF));
        p.drawRoundedRect(QRectF(1.5, 2.5, 13, 11), 1.5, 1.5);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(8, 8), 3.5, 3.5);
        p.setBrush(QColor(0x30, 0x30, 0x70));
        p.drawEllipse(QPointF(8, 8), 1.5, 1.5);
        break;
    case 4: // TABLE ACCESS, FIXED TABLE: a table
        drawTable(p, QRect(1, 2, 13, 12), QColor(0x30, 0x70, 0xD0));
        break;
    case 5: // INDEX: a table with a key column
        // Starts three pixels further right than the plain table, which leaves columns 0 to 3 free
        // for the two key marks.
        drawTable(p, QRect(4, 2, 11, 12), QColor(0x30, 0xA0, 0x30));
        p.fillRect(QRect(0, 5, 4, 2), QColor(0xC0, 0x90, 0x00));
        p.fillRect(QRect(0, 9, 4, 2), QColor(0xC0, 0x90, 0x00));
        break;
    case 6: // NESTED LOOPS: two rings
        // Without a fill the second ring does not hide the part of the first that it overlaps.
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(0x80, 0x20, 0x80), 2));
        p.drawEllipse(QPointF(6, 8), 4, 4);
        p.setPen(QPen(QColor(0xC0, 0x40, 0xC0), 2));
        p.drawEllipse(QPointF(10, 8), 4, 4);
        break;
    case 7: // UNION-ALL: two streams joining
        p.setPen(QPen(QColor(0x00, 0x80, 0x80), 2));
        p.drawLine(QPointF(3, 2), QPointF(8, 9));
        p.drawLine(QPointF(13, 2), QPointF(8, 9));
        p.drawLine(QPointF(8, 9), QPointF(8, 15));
        break;
    case 8: // MERGE JOIN: two sorted lists meeting
        p.setPen(QPen(QColor(0x20, 0x80, 0x20), 2));
        p.drawLine(QPointF(2, 3), QPointF(7, 8));
        p.drawLine(QPointF(2, 13), QPointF(7, 8));
        p.drawLine(QPointF(7, 8), QPointF(14, 8));
        p.drawLine(QPointF(11, 5), QPointF(14, 8));
        p.drawLine(QPointF(11, 11), QPointF(14, 8));
        break;
    case 9: // HASH JOIN: a hash sign
        p.setPen(QPen(QColor(0xC0, 0x40, 0x00), 2));
        p.drawLine(QPointF(6, 2), QPointF(4.5, 14));
        p.drawLine(QPointF(11.5, 2), QPointF(10, 14));
        p.drawLine(QPointF(2, 6), QPointF(14.5, 6));
        p.drawLine(QPointF(1.5, 10.5), QPointF(14, 10.5));
        break;
    }
    return pm;
}

QString number(const char* format, int32_t value)
{
    return FormatFloat(QString::fromLatin1(format), double(value));
}

} // namespace

// The pictures are appended in the order of their kinds, so index and kind are equal. A new kind
// needs its case in icon() and a higher limit here.
QList<QPixmap> ExplainImages()
{
    QList<QPixmap> images;
    for (int kind = 0; kind < 10; ++kind)
        images << icon(kind);
    return images;
}

QList<QPixmap> ExplainImages256()
{
    // Each channel goes to the nearest of 0, 0x33, ... 0xFF; a pixel is either clear or
    // opaque.
    const auto cube = [](int c) { return (c + 0x19) / 0x33 * 0x33; };
    // The rounding adds about half a step before the whole-number division: 0x60 (96) gives (96 +
    // 25) / 51 = 2 and so 0x66, while 0xE8 (232) gives 257 / 51 = 5 and so 0xFF.
    QList<QPixmap> images;
    for (const QPixmap& pm : ExplainImages()) {
        // In this format the colour channels are not multiplied by the alpha, so the rounded
        // values are stored as they are.
        QImage image = pm.toImage().convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // Smoothed edges have partial alpha: 127 and below turns clear, 128 and above
                // becomes a solid colour.
                image.setPixelColor(x, y,
                                    c.alpha() < 128 ? QColor(0, 0, 0, 0)
                                                    : QColor(cube(c.red()), cube(c.green()), cube(c.blue())));
            }
        images << QPixmap::fromImage(image);
    }
    return images;
}

// Exactly 8 bits per pixel still gets the reduced pictures; the full colours start above that.
QList<QPixmap> ExplainImagesForDepth(int depth)
{
    return depth > 8 ? ExplainImages() : ExplainImages256();
}

int OperationImageIndex(const QString& Operation)
{
    return PlanOperationKind(Operation);
}

// The text looked for is what SetExplanView makes of the operation "TABLE ACCESS" and the option
// "FULL". If the form of that suffix changes, the colouring stops without an error. A null node is
// simply not a full scan.
bool isFullScanNode(const TTreeNode* node)
{
    return node && node->Text().contains(QStringLiteral("TABLE ACCESS (FULL)"));
}

void setupPlanTree(TTreeList* tree)
{
    // The first column takes the node's own text and the other four its sub-items, so their order
    // must match the lists assigned in SetExplanView: object, cost, cardinality, bytes.
    tree->setSections({{QStringLiteral("操作"), 350, Qt::AlignLeft},
                       {QStringLiteral("オブジェクト"), 185, Qt::AlignLeft},
                       {QStringLiteral("コスト"), 93, Qt::AlignRight},
                       {QStringLiteral("カーディナリティ"), 93, Qt::AlignRight},
                       {QStringLiteral("バイト数"), 93, Qt::AlignRight}});
    tree->setImages(ExplainImages());
    tree->setIndentation(19);
    tree->setReadOnly(true);
    // The first column and the sub-items are drawn through separate events; both handlers are
    // needed to colour the whole row.
    tree->OnCustomDrawItem = [](TTreeList*, TTreeNode* node, TCustomDrawState, TTreeCanvas& canvas, bool&) {
        if (isFullScanNode(node)) canvas.FontColor = kFullScanColor;
    };
    tree->OnCustomDrawSubItem = [](TTreeList*, TTreeCanvas& canvas, TTreeNode* node, int, TCustomDrawState,
                                   const QRect&, bool&) {
        if (isFullScanNode(node)) canvas.FontColor = kFullScanColor;
    };
}

// Fills the tree in one pass, which relies on parents standing before their children. ParentId is
// an index into ExplainInfo, not an Id: a row with ParentId 1 hangs under the node made for
// ExplainInfo[1]. The rows are changed, as each receives its node; those pointers serve only until
// the tree is cleared again.
void SetExplanView(QList<TExplainRow>& ExplainInfo, TTreeList* ExplanView)
{
    TNodesIF* nodes = ExplanView->Items();
    nodes->BeginUpdate();
    nodes->Clear();
    TTreeNode* lastRoot = nullptr;
    for (qsizetype i = 0; i < ExplainInfo.size(); ++i) {
        TExplainRow& row = ExplainInfo[i];
        const QString suffix = row.Options.isEmpty() ? QString() : QStringLiteral(" (") + row.Options + u')';
        // The object is shown only when owner and name are both known, cut to at most 61 bytes as
        // counted in Shift-JIS.
        const QString object = !row.ObjectOwner.isEmpty() && !row.ObjectName.isEmpty()
                                   ? platform::cutToSjisBytes(row.ObjectOwner + u'.' + row.ObjectName, 61)
                                   : QString();
        TTreeNode* node = nullptr;
        // A parent that is no earlier row (a damaged list) makes the row a root.
        TTreeNode* parent = row.ParentId >= 0 && row.ParentId < i
                                ? static_cast<TTreeNode*>(ExplainInfo[row.ParentId].Node)
                                : nullptr;
        // Id 0 is the head of a plan and becomes a root whatever its ParentId says. Its object
        // column shows the optimizer mode, and its options are left out of the text.
        if (row.Id != 0 && parent) {
            node = nodes->AddChild(parent, row.Operation + suffix);
            node->SubItems().Assign(QStringList{object, number("#,##0", row.Cost),
                                                number("#,##0", row.Cardinality),
                                                number("#,###", row.Bytes)});
        } else {
            node = nodes->AddChild(nullptr, row.Id != 0 ? row.Operation + suffix : row.Operation);
            node->SubItems().Assign(QStringList{
                row.Id != 0 ? object : QStringLiteral("OPTIMIZER MODE=") + row.Optimizer,
                number("#,##0", row.Cost), number("#,##0", row.Cardinality), number("#,###", row.Bytes)});
            lastRoot = node;
        }
        // The kind is taken from the bare operation, without the options in parentheses.
        const int image = OperationImageIndex(row.Operation);
        node->ImageIndex = image;
        node->SelectedIndex = image;
        node->StateIndex = image;
        // Must be set before the next row is handled, which may look up its parent here.
        row.Node = node;
    }
    nodes->EndUpdate();
    ExplanView->expandAll();
    // With several plans in the list the view starts at the last one's root. For an empty list
    // lastRoot is still null.
    ExplanView->setTopItem(lastRoot);
    ExplanView->Refresh();
}

} // namespace zelvar::treelist
