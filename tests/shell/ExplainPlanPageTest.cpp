// The main window's plans: a statement explained without its read-only clause, the
// missing plan table, and the texts of the tree's columns.
#include "MainFormFixture.h"

#include "core/ExplainPlan.h"
#include "treelist/PlanTree.h"
#include "treelist/TreeList.h"

using namespace zelvar::test;

namespace {

// Drives the main window's plan display in two ways. The first test logs on to a server and lets
// ShowExplainPlan explain statements into a tree, once with a usable plan table and once without.
// The second needs no server: it builds plan rows by hand and passes them to FillExplainPlanTree,
// so the node texts can be compared exactly. Both go through form(), and the plan table's name is
// a global setting that has to be put back after a test.
class ExplainPlanPageTest : public MainFormFixture {
protected:
    void TearDown() override
    {
        OptExplainTable = QStringLiteral("PLAN_TABLE");
        MainFormFixture::TearDown();
    }
    // Builds a row with a fixed cardinality, which is why 1,234 stands in each expected line
    // below. Optimizer and object names stay unset for the test to fill in.
    TExplainRow row(const QString& op, const QString& options, int id, int parent, int cost, int bytes)
    {
        TExplainRow r;
        r.Operation = op;
        r.Options = options;
        r.Id = id;
        r.ParentId = parent;
        r.Cost = cost;
        r.Bytes = bytes;
        r.Cardinality = 1234;
        return r;
    }
};

TEST_F(ExplainPlanPageTest, ReadOnlyClauseIsLeftOutAndMissingPlanTableRefused)
{
    REQUIRE_SERVER();
    ASSERT_TRUE(logon(appLogon(), QStringLiteral("PLANS")));
    TTreeList tree;
    QList<TExplainRow> rows;
    EXPECT_TRUE(form().ShowExplainPlan(
        {QStringLiteral("SELECT * FROM EMP"), QStringLiteral("with Read Only")}, rows, &tree))
        << (messages.shown.isEmpty() ? std::string() : messages.shown[0].text.toStdString());
    EXPECT_GE(tree.Items()->Count(), 2);
    EXPECT_EQ(tree.Items()->Root(0)->Text(), QStringLiteral("SELECT STATEMENT"));

    // From here the setting names a table the server lacks. The rows are cleared first, so that
    // the final check speaks of the refused call alone.
    OptExplainTable = QStringLiteral("NOT_A_PLAN_TABLE");
    rows.clear();
    EXPECT_FALSE(form().ShowExplainPlan({QStringLiteral("SELECT * FROM EMP")}, rows, &tree));
    EXPECT_TRUE(rows.isEmpty());
}

TEST_F(ExplainPlanPageTest, TreeColumnsFormatCostAndBytes)
{
    // Id and parent id give the nesting: 1 hangs below 0, while 2 and 3 hang below 1. The root
    // carries its own id as its parent.
    QList<TExplainRow> rows{row(QStringLiteral("SELECT STATEMENT"), QString(), 0, 0, 0, 0),
                            row(QStringLiteral("NESTED LOOPS"), QString(), 1, 0, 12345, 1000),
                            row(QStringLiteral("TABLE ACCESS"), QStringLiteral("FULL"), 2, 1, 3, 0),
                            row(QStringLiteral("INDEX"), QStringLiteral("UNIQUE SCAN"), 3, 1, 0, 52)};
    rows[0].Optimizer = QStringLiteral("CHOOSE");
    rows[2].ObjectOwner = QStringLiteral("APP");
    rows[2].ObjectName = QStringLiteral("EMP");
    rows[3].ObjectName = QStringLiteral("PK_DEPT"); // no owner: no object text
    TTreeList tree;
    zelvar::treelist::setupPlanTree(&tree);
    form().FillExplainPlanTree(rows, &tree);
    QStringList shown;
    // Flattens a node to its level in ">" signs, its text, its sub items and its image index. The
    // full table scan has level 2, cost 3 and no bytes, giving ">>TABLE ACCESS
    // (FULL)|APP.EMP|3|1,234||4". Zero bytes leave the column blank, but a zero cost is printed as
    // 0.
    for (TTreeNode* n : tree.Items()->AllNodes())
        shown << QString(n->Level(), u'>') + n->Text() + u'|' + n->SubItems().join(u'|') + u'|' +
                     QString::number(n->ImageIndex);
    EXPECT_EQ(shown, (QStringList{
                         QStringLiteral("SELECT STATEMENT|OPTIMIZER MODE=CHOOSE|0|1,234||0"),
                         QStringLiteral(">NESTED LOOPS||12,345|1,234|1,000|6"),
                         QStringLiteral(">>TABLE ACCESS (FULL)|APP.EMP|3|1,234||4"),
                         QStringLiteral(">>INDEX (UNIQUE SCAN)||0|1,234|52|5"),
                     }));
    for (TTreeNode* n : tree.Items()->AllNodes())
        if (n->Count() > 0) EXPECT_TRUE(tree.isExpanded(tree.indexOfNode(n)));
}

} // namespace
