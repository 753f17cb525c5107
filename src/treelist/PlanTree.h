#pragma once
// Execution plans shown in a TTreeList: the plan columns, the operation icons, the
// rows made into nodes, and full table scans drawn in red. Both programs show their
// plans through these.
#include "platform/ExplainPlanFile.h"

#include <QList>
#include <QPixmap>

class TTreeList;
class TTreeNode;

namespace zelvar::treelist {

// The ten operation icons (16 x 16, full colour), index 0 for other operations.
QList<QPixmap> ExplainImages();
// The same icons drawn in the 216 colours of the colour cube that a screen of 256
// colours shows without dithering (no edge smoothing either).
QList<QPixmap> ExplainImages256();
// The icons for a screen of the given colour depth in bits: the full-colour ones above
// 256 colours (depth above 8), the 256-colour ones otherwise.
QList<QPixmap> ExplainImagesForDepth(int depth);
// The icon of an operation: 1 FILTER, 2 SORT, 3 VIEW, 4 TABLE ACCESS and FIXED TABLE,
// 5 INDEX, 6 NESTED LOOPS, 7 UNION-ALL, 8 MERGE JOIN, 9 HASH JOIN, else 0.
int OperationImageIndex(const QString& Operation);
// Gives the tree the plan columns ("操作", "オブジェクト", "コスト", "カーディナリティ",
// "バイト数"), the icons, an indent of 19 and the red drawing of full table scans.
void setupPlanTree(TTreeList* tree);
// Fills the tree from the rows, listed in id order from id 0: a row hangs under the
// row at the list position its parent id names. Each row keeps its node. The tree is
// expanded and the last root made is scrolled to the top.
void SetExplanView(QList<TExplainRow>& ExplainInfo, TTreeList* ExplanView);
// A node drawn in red: its text holds "TABLE ACCESS (FULL)".
bool isFullScanNode(const TTreeNode* node);

} // namespace zelvar::treelist
