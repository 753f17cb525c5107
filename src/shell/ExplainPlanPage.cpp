// The main window's execution plans: a statement explained into the plan table and its
// rows shown as a tree.
#include "shell/Main.h"

#include "core/DictionaryReaders.h"
#include "core/ExplainPlan.h"
#include "core/Settings.h"
#include "treelist/PlanTree.h"
#include "treelist/TreeList.h"

bool TfrmMain::ShowExplainPlan(const QStringList& lines, QList<TExplainRow>& rows, TTreeList* tree)
{
    if (!UserOwnsObject(OptExplainTable)) return false;
    // A view's read-only clause cannot be explained: it goes from the statement.
    QString text = lines.join(QLatin1Char('\n'));
    text.remove(QStringLiteral("WITH READ ONLY"), Qt::CaseInsensitive);
    if (!GetExplainPlan(text.split(QLatin1Char('\n')), OptExplainTable, OptStatementId, rows)) return false;
    FillExplainPlanTree(rows, tree);
    return true;
}

void TfrmMain::FillExplainPlanTree(QList<TExplainRow>& rows, TTreeList* tree)
{
    zelvar::treelist::SetExplanView(rows, tree);
}
