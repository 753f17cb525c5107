// The query designer's diagram on the demo tables: table windows, their names, sizes
// and marks, object drops, field drops and join lines with their dialogs.
#include "sqleditor/SQLEditorFixture.h"

#include "core/SettingsEditor.h"
#include "sqleditor/JoinLine.h"
#include "sqleditor/QueryDesigner.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTreeView>

using namespace zelvar::test;

namespace {

// Drives the query designer's diagram the way a user would and checks the resulting windows,
// names, sizes, marks and join lines. The fixture fixes the builder settings, opens the design
// view and offers helpers: one places a table window, another selects a field in one list and
// drops it on another, which makes the area record a new line or refuse it. Dialogs run through a
// replaceable handler, and message boxes are collected in a list. The line geometry is also
// checked on its own, as a calculation on relation, kind and size that needs no database or
// editor.
class QueryDesignerTest : public SQLEditorFixture {
protected:
    void SetUp() override
    {
        // TearDown reads these values back by position, so a setting added here must be added
        // there in the same place.
        saved_ = {OptBuilderAliasMethod, OptBuilderAliasCase, OptBuilderEmphasis, OptBuilderDefTblWidth,
                  OptBuilderCrevice};
        savedFlags_ = {OptBuilderItemHeight, OptBuilderTextWidth};
        OptBuilderAliasMethod = 0;
        OptBuilderAliasCase = 1;
        OptBuilderEmphasis = 0;
        // Expected positions and sizes rest on these fixed values: an automatic window is 105
        // wide, and aligned windows stand 20 apart.
        OptBuilderDefTblWidth = 105;
        OptBuilderCrevice = 20;
        OptBuilderItemHeight = false;
        OptBuilderTextWidth = false;
        SQLEditorFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        editor->ShowDesignView(true);
        area = editor->QBArea;
        // The area is taken after the design view is shown. A fatal failure here keeps the test
        // body from running with a null area.
        ASSERT_NE(area, nullptr);
        area->resize(900, 500);
    }
    void TearDown() override
    {
        // The handlers set by tests capture local variables by reference, so none may outlive its
        // test.
        zelvar::sqleditor::setDesignerDialogHandler({});
        SQLEditorFixture::TearDown();
        OptBuilderAliasMethod = saved_[0];
        OptBuilderAliasCase = saved_[1];
        OptBuilderEmphasis = saved_[2];
        OptBuilderDefTblWidth = saved_[3];
        OptBuilderCrevice = saved_[4];
        OptBuilderItemHeight = savedFlags_[0];
        OptBuilderTextWidth = savedFlags_[1];
    }
    TQBTable* add(const QString& name, int x = 10, int y = 10, int type = 0)
    {
        // The empty size asks for automatic sizing. A rectangle with a height would be kept as
        // given.
        return area->AddTable(owner(), name, QRect(x, y, 0, 0), type);
    }
    // Selects one item of a list as a press on it would.
    static void pick(TQBTable* t, int index)
    {
        // Cleared first so that exactly one field is selected when the drop reads the source list.
        t->FieldList->clearSelection();
        t->FieldList->item(index)->setSelected(true);
    }
    // Drops field ia of a on field ib of b and returns the new line, or null if the drop was
    // refused. A refusal is recognised by the line count not growing.
    TQBLink* join(TQBTable* a, int ia, TQBTable* b, int ib)
    {
        pick(a, ia);
        const int before = area->LinkCount();
        b->FieldDragDrop(a->FieldList, ib);
        return area->LinkCount() > before ? area->Links().last() : nullptr;
    }
    int indexOf(TQBTable* t, const QString& field)
    {
        for (int i = 0; i < t->FieldList->count(); ++i)
            if (t->FieldList->item(i)->text() == field) return i;
        return -1;
    }

    TQBArea* area = nullptr;
    QList<int> saved_;
    QList<bool> savedFlags_;
};

TEST_F(QueryDesignerTest, FullNamesAndAliasesFollowTheSettings)
{
    OptBuilderAliasMethod = 1;
    TQBTable* a = add(QStringLiteral("EMP"));
    TQBTable* b = add(QStringLiteral("EMP"), 200);
    EXPECT_EQ(a->FullTableName, "EMP");
    EXPECT_EQ(b->FullTableName, "EMP_1");
    EXPECT_EQ(a->AliasName, "A");
    EXPECT_EQ(b->AliasName, "B");
    EXPECT_EQ(b->Caption(), "B: EMP_1");
    EXPECT_EQ(area->FindTable(QStringLiteral("EMP_1")), b);
    // The column is found although its name is given in lower case.
    EXPECT_EQ(area->FieldDataType(QStringLiteral("EMP"), QStringLiteral("ename")), "VARCHAR2");
    EXPECT_EQ(editor->TablePickList, QStringList({"EMP", "EMP_1"}));
    EXPECT_FALSE(editor->DesignSaved);

    // The alphabet is used up by 26 tables; the 27th gets A1.
    area->RemoveAllTables();
    // These windows are built directly, without reading a table, because only their aliases A to Z
    // matter for the next free name.
    for (int i = 0; i < 26; ++i) {
        auto* t = new TQBTable(area);
        t->AliasName = QString(QChar('A' + i));
    }
    EXPECT_EQ(area->MakeAlias(QStringLiteral("EMP")), "A1");
    qDeleteAll(area->Tables());

    // Under this method the alias comes from the table name: EMP gives E, and a second EMP gives
    // E1 because E is taken.
    OptBuilderAliasMethod = 2;
    TQBTable* e = add(QStringLiteral("EMP"));
    TQBTable* e1 = add(QStringLiteral("EMP"), 200);
    EXPECT_EQ(e->Caption(), "E: EMP");
    EXPECT_EQ(e1->AliasName, "E1");
    // A name without a Latin letter falls back to A.
    EXPECT_EQ(area->MakeAlias(QStringLiteral("社員")), "A");
    // The leading underscore is passed over, and the full-width letter is turned into a plain
    // capital D.
    EXPECT_EQ(area->MakeAlias(QStringLiteral("＿ｄｅｐｔ")), "D");
    OptBuilderAliasCase = 0;
    EXPECT_EQ(area->MakeAlias(QStringLiteral("DEPT")), "d");
    OptBuilderAliasMethod = 0;
    OptBuilderAliasCase = 2;
    // This method keeps the whole name and only changes its case, with a capital at the start of
    // each word.
    EXPECT_EQ(area->MakeAlias(QStringLiteral("ORDER_ITEMS")), "Order_Items");
}

TEST_F(QueryDesignerTest, AutomaticSizeByItemCountAndWidthSettings)
{
    sql(QStringLiteral("CREATE TABLE QD_FIVE (A NUMBER, B NUMBER, C NUMBER, D NUMBER, E NUMBER)"));
    sql(QStringLiteral("CREATE TABLE QD_SIX (A NUMBER, B NUMBER, C NUMBER, D NUMBER, E NUMBER, F NUMBER)"));
    TQBTable* five = add(QStringLiteral("QD_FIVE"));
    TQBTable* six = add(QStringLiteral("QD_SIX"), 200);
    TQBTable* dept = add(QStringLiteral("DEPT"), 400);
    EXPECT_EQ(five->height(), 118);
    // With the "*" item six columns make seven items, but the automatic height stops at six: 6 *
    // 15 + 28 = 118, the same as for five columns.
    EXPECT_EQ(six->height(), 118);
    // Three columns and "*" make four items, which stay below the limit: 4 * 15 + 28 = 88.
    EXPECT_EQ(dept->height(), 4 * 15 + 28);
    EXPECT_EQ(six->width(), 105);
    OptBuilderItemHeight = true;
    OptBuilderTextWidth = true;
    TQBTable* tall = add(QStringLiteral("QD_SIX"), 600);
    // With the item height setting on, the limit is gone and all seven items count: 7 * 15 + 28 =
    // 133.
    EXPECT_EQ(tall->height(), 7 * 15 + 28);
    EXPECT_EQ(tall->width(), tall->MaxTextWidth + 17);
    EXPECT_GT(tall->MaxTextWidth, 0);
    // A placement with a height keeps its size.
    TQBTable* placed = area->AddTable(owner(), QStringLiteral("EMP"), QRect(5, 5, 90, 70), 0);
    EXPECT_EQ(placed->size(), QSize(90, 70));
    sql(QStringLiteral("DROP TABLE QD_FIVE"));
    sql(QStringLiteral("DROP TABLE QD_SIX"));
}

TEST_F(QueryDesignerTest, PrimaryKeyMarksAndParentKeyRecords)
{
    TQBTable* emp = add(QStringLiteral("EMP"));
    ASSERT_EQ(emp->FieldList->item(0)->text(), "*");
    EXPECT_EQ(emp->FieldList->count(), 9);
    // One less than the list shows, because "*" is an item but not a column. Column positions in
    // the list therefore start at 1.
    EXPECT_EQ(emp->TableDef.size(), 8);
    EXPECT_EQ(emp->PrimaryKeyNames, QStringList({"EMPNO"}));
    EXPECT_TRUE(emp->FieldList->IsBold(1));
    for (int i : {0, 2, 8})
        EXPECT_FALSE(emp->FieldList->IsBold(i)) << i;

    ASSERT_EQ(area->ParentKeys.size(), 1);
    const TParentsKeyInfo& k = area->ParentKeys.first();
    EXPECT_EQ(k.Valid, 1);
    EXPECT_EQ(QStringList({k.ChildTable, k.ChildColumn, k.ParentTable, k.ParentColumn}),
              QStringList({"EMP", "DEPTNO", "DEPT", "DEPTNO"}));
    const QString o = owner();
    EXPECT_EQ(area->ParentKeyListing(),
              QStringList({QStringLiteral("<0> [TRUE][%1/EMP/DEPTNO], [%1/DEPT/DEPTNO]").arg(o)}));
    // Removing the child table does not delete its key record. The record stays in the listing and
    // is only marked as no longer valid.
    area->RemoveTable(emp);
    EXPECT_EQ(area->ParentKeyListing(),
              QStringList({QStringLiteral("<0> [FALSE][%1/EMP/DEPTNO], [%1/DEPT/DEPTNO]").arg(o)}));
    // A double-click on the button panel lists them.
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
    QApplication::sendEvent(editor->pnlEditorButton1, &dbl);
    ASSERT_FALSE(messages.shown.isEmpty());
    EXPECT_TRUE(messages.shown.last().text.startsWith("<0> [FALSE]"));

    // Under link-column emphasis nothing is bold and no constraint is read.
    OptBuilderEmphasis = 1;
    area->RemoveAllTables();
    TQBTable* plain = add(QStringLiteral("EMP"));
    EXPECT_FALSE(plain->FieldList->IsBold(1));
    EXPECT_TRUE(area->ParentKeys.isEmpty());
}

TEST_F(QueryDesignerTest, ObjectDropsPlaceTablesFortyPixelsApart)
{
    QStandardItemModel model;
    for (const char* n : {"EMP", "DEPT", "CUSTOMERS", "PRODUCTS"})
        model.appendRow(new QStandardItem(n));
    QTreeView list;
    list.setModel(&model);
    list.setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The area recognises a source by these properties, so a plain tree view can take the place of
    // an object list.
    list.setProperty("Tag", 98);
    list.setProperty("ListOwner", owner());
    list.setProperty("ListObjectType", 0);
    // Row 2 is left out to show that only selected objects are placed, without a gap for the one
    // passed over.
    for (int r : {0, 1, 3})
        list.selectionModel()->select(model.index(r, 0), QItemSelectionModel::Select);
    ASSERT_TRUE(area->ObjectDragAccepted(&list));
    area->ObjectDragDrop(&list, QPoint(30, 25));
    const QList<TQBTable*> t = area->Tables();
    ASSERT_EQ(t.size(), 3);
    EXPECT_EQ(t[0]->pos(), QPoint(30, 25));
    EXPECT_EQ(t[1]->pos(), QPoint(30 + t[0]->width() + 40, 25));
    // Each window starts 40 pixels after the end of the one before. With the fixed width of 105
    // the three stand at x 30, 175 and 320.
    EXPECT_EQ(t[2]->pos(), QPoint(30 + t[0]->width() + t[1]->width() + 80, 25));
    EXPECT_EQ(t[2]->TableName, "PRODUCTS");

    // Only tables, views and synonyms, and only from the two object lists.
    list.setProperty("ListObjectType", 7);
    EXPECT_FALSE(area->ObjectDragAccepted(&list));
    list.setProperty("ListObjectType", 2);
    list.setProperty("Tag", 5);
    EXPECT_FALSE(area->ObjectDragAccepted(&list));
}

TEST_F(QueryDesignerTest, SynonymReadsItsTargetsFields)
{
    // Removes a synonym left by a run that stopped halfway, which would make the CREATE below
    // fail. Usually there is none to drop.
    execQuietly(dm->DB, QStringLiteral("DROP SYNONYM QD_STAFF"));
    sql(QStringLiteral("CREATE SYNONYM QD_STAFF FOR %1.EMP").arg(owner()));
    TQBTable* s = add(QStringLiteral("QD_STAFF"), 10, 10, 15);
    // The same nine items as EMP itself: the fields come from the target, while the hint names
    // both the synonym and the target.
    EXPECT_EQ(s->FieldList->count(), 9);
    EXPECT_EQ(s->toolTip(), QStringLiteral(" %1.QD_STAFF [%1.EMP] ").arg(owner()));
    sql(QStringLiteral("DROP SYNONYM QD_STAFF"));
}

TEST_F(QueryDesignerTest, FieldDropsMakeJoinsButNotOnStarOrTheSameItem)
{
    TQBTable* emp = add(QStringLiteral("EMP"));
    TQBTable* dept = add(QStringLiteral("DEPT"), 300);
    const int eDept = indexOf(emp, QStringLiteral("DEPTNO")), dDept = indexOf(dept, QStringLiteral("DEPTNO"));
    EXPECT_EQ(join(emp, eDept, dept, 0), nullptr) << "onto *";
    EXPECT_EQ(join(emp, 0, dept, dDept), nullptr) << "* dragged";
    EXPECT_EQ(join(emp, eDept, emp, eDept), nullptr) << "onto itself";
    // An index equal to the item count stands for a drop on the empty space under the list.
    EXPECT_EQ(join(emp, eDept, dept, dept->FieldList->count()), nullptr) << "below the last item";
    TQBLink* self = join(emp, indexOf(emp, QStringLiteral("MGR")), emp, 1);
    ASSERT_NE(self, nullptr);
    // A join dragged within one table gets a kind of its own, unlike one made in the new join
    // dialog, which is an inner join.
    EXPECT_EQ(self->LinkType, 4);
    EXPECT_EQ(self->toolTip(), "自己結合: EMP.MGR = EMP.EMPNO");
    TQBLink* link = join(emp, eDept, dept, dDept);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->LinkType, 0);
    EXPECT_EQ(link->toolTip(), "等価結合: EMP.DEPTNO = DEPT.DEPTNO");

    // The same two fields again, in either direction, are refused with a warning.
    messages.shown.clear();
    EXPECT_EQ(join(emp, eDept, dept, dDept), nullptr);
    EXPECT_EQ(join(dept, dDept, emp, eDept), nullptr);
    ASSERT_EQ(messages.shown.size(), 2);
    EXPECT_EQ(messages.shown[1].text, "このフィールドは、すでに結合されています。");
    EXPECT_EQ(area->LinkCount(), 2);

    // Removing a table takes its lines with it.
    area->RemoveTable(dept);
    // What remains is the self-join of EMP, which does not touch the removed table.
    EXPECT_EQ(area->LinkCount(), 1);
    EXPECT_EQ(editor->TablePickList, QStringList({"EMP"}));
}

TEST_F(QueryDesignerTest, LayoutDecidesTheHorizontalRelationAtAFifteenPixelGap)
{
    TQBTable* a = add(QStringLiteral("DEPT"), 10, 10);
    TQBTable* b = add(QStringLiteral("DEPT"), 200, 10);
    TQBLink* link = join(a, 2, b, 1);
    ASSERT_NE(link, nullptr);
    struct Case {
        int aLeft, bLeft, lnkX;
    };
    const int w = a->width();
    // right(a) + 15 = left(b) overlaps; 16 is apart; the mirrored cases give 4 and 3.
    for (const Case& c : {Case{10, 10 + w + 15, 2}, Case{10, 10 + w + 16, 1}, Case{10 + w + 15, 10, 4},
                          Case{10 + w + 14, 10, 3}, Case{10, 10, 3}, Case{10, 12, 2}}) {
        a->move(c.aLeft, 10);
        b->move(c.bLeft, 10);
        link->Layout();
        EXPECT_EQ(link->LnkX, c.lnkX) << c.aLeft << " " << c.bLeft;
    }
    // Field 2 of a lies lower than field 1 of b.
    EXPECT_EQ(link->LnkY, 2);
    a->move(10, 100);
    link->Layout();
    EXPECT_EQ(link->geometry().top(), FieldRowY(b, 1) - 7);
    // QRect::bottom() is one less than top plus height, hence the added 1. The line reaches seven
    // pixels beyond the field rows at both ends.
    EXPECT_EQ(link->geometry().bottom() + 1, FieldRowY(a, 2) + 7);
}

TEST_F(QueryDesignerTest, AFieldScrolledOutAttachesSevenPixelsAboveItsTable)
{
    // Given a height of 80 so that the list shows only some of its nine items and can be scrolled.
    TQBTable* emp = area->AddTable(owner(), QStringLiteral("EMP"), QRect(10, 40, 105, 80), 0);
    TQBTable* dept = add(QStringLiteral("DEPT"), 300, 40);
    TQBLink* link = join(emp, 1, dept, 1);
    ASSERT_NE(link, nullptr);
    emp->FieldList->SetTopIndex(4);
    // Lets pending events from the scrolling run before the field's row is measured.
    QApplication::processEvents();
    EXPECT_EQ(FieldRowY(emp, 1), 40 - 7);
    link->Layout();
    // Seven pixels for the attachment above the table and seven more for the line's own margin: 40
    // - 7 - 7 = 26.
    EXPECT_EQ(link->geometry().top(), 40 - 7 - 7);
    // Below the visible items: 20 pixels above the table's bottom.
    emp->FieldList->SetTopIndex(0);
    // With the kept height of 80 this is y 100, whichever hidden field below the list is asked for
    // would not show in the value 8 itself.
    EXPECT_EQ(FieldRowY(emp, 8), 40 + emp->height() - 20);
}

// Every relation of the drawing table on a line of 60 × 40 (B, C) or 15 × 40 (D).
TEST(JoinLineGeometry, PatternsEndPointsAndArrowheads)
{
    // x and y are the relations LnkX and LnkY, type is the kind of join and w the width. With y at
    // 2, the first table's field is the lower one.
    struct Row {
        int x, y, type, w;
        char pattern;
        QPoint p1, p4, end1, end2;
        bool arrow;
        QPoint tip; // first point of the arrow polygon
    };
    // The ends lie seven pixels inside the height, at y 7 and at 40 - 7 = 33.
    const int H = 40;
    // In kind 1 the arrowhead sits at the second table's end, in kind 2 at the first table's, so
    // the tip changes sides when the relation is mirrored. The end points do not always follow the
    // order of P: in patterns C and E they are exchanged. Ends can also shift by a pixel or more
    // with the kind, for example from 44 to 45 in pattern B when the arrowhead is there.
    const Row rows[] = {
        {1, 1, 0, 60, 'A', {0, 7}, {60, 33}, {0, 7}, {60, 33}, false, {}},
        {1, 1, 1, 60, 'A', {0, 7}, {60, 33}, {0, 7}, {60, 33}, true, {59, 33}},
        {1, 1, 2, 60, 'A', {0, 7}, {60, 33}, {0, 7}, {60, 33}, true, {0, 7}},
        {4, 2, 1, 60, 'A', {0, 7}, {60, 33}, {0, 7}, {60, 33}, true, {0, 7}},
        {4, 2, 2, 60, 'A', {0, 7}, {60, 33}, {0, 7}, {60, 33}, true, {59, 33}},
        {1, 2, 0, 60, 'E', {60, 7}, {-1, 33}, {-1, 33}, {60, 7}, false, {}},
        {1, 2, 2, 60, 'E', {60, 7}, {0, 33}, {0, 33}, {60, 7}, true, {0, 33}},
        {4, 1, 0, 60, 'E', {60, 7}, {-1, 33}, {-1, 33}, {60, 7}, false, {}},
        {4, 1, 1, 60, 'E', {60, 7}, {0, 33}, {0, 33}, {60, 7}, true, {0, 33}},
        {4, 1, 2, 60, 'E', {60, 7}, {-1, 33}, {-1, 33}, {60, 7}, true, {59, 7}},
        {2, 1, 0, 60, 'B', {0, 7}, {44, 33}, {0, 7}, {44, 33}, false, {}},
        {2, 1, 1, 60, 'B', {0, 7}, {45, 33}, {0, 7}, {45, 33}, true, {45, 33}},
        {2, 1, 2, 60, 'B', {0, 7}, {44, 33}, {0, 7}, {44, 33}, true, {0, 7}},
        {3, 2, 0, 60, 'B', {0, 7}, {44, 33}, {0, 7}, {44, 33}, false, {}},
        {3, 2, 1, 60, 'B', {0, 7}, {44, 33}, {0, 7}, {44, 33}, true, {0, 7}},
        {3, 2, 2, 60, 'B', {0, 7}, {45, 33}, {0, 7}, {45, 33}, true, {45, 33}},
        {3, 1, 0, 60, 'C', {45, 7}, {-1, 33}, {-1, 33}, {45, 7}, false, {}},
        {3, 1, 1, 60, 'C', {45, 7}, {0, 33}, {0, 33}, {45, 7}, true, {0, 33}},
        {3, 1, 2, 60, 'C', {45, 7}, {0, 33}, {0, 33}, {45, 7}, true, {45, 7}},
        {2, 2, 0, 60, 'C', {45, 7}, {-1, 33}, {-1, 33}, {45, 7}, false, {}},
        {2, 2, 1, 60, 'C', {45, 7}, {-1, 33}, {-1, 33}, {45, 7}, true, {45, 7}},
        {2, 2, 2, 60, 'C', {45, 7}, {0, 33}, {0, 33}, {45, 7}, true, {0, 33}},
        {2, 1, 0, 15, 'D', {0, 7}, {-1, 33}, {0, 7}, {-1, 33}, false, {}},
        {2, 1, 1, 15, 'D', {0, 7}, {1, 33}, {0, 7}, {1, 33}, true, {1, 33}},
        {2, 2, 1, 15, 'D', {3, 7}, {-1, 33}, {-1, 33}, {3, 7}, true, {3, 7}},
        {2, 2, 2, 15, 'D', {0, 7}, {0, 33}, {0, 33}, {0, 7}, true, {0, 33}},
        {3, 1, 1, 15, 'D', {0, 7}, {0, 33}, {0, 7}, {0, 33}, true, {0, 33}},
        {3, 1, 2, 15, 'D', {3, 7}, {-1, 33}, {3, 7}, {-1, 33}, true, {3, 7}},
        {3, 2, 0, 15, 'D', {0, 7}, {-1, 33}, {0, 7}, {-1, 33}, false, {}},
        {3, 2, 1, 15, 'D', {0, 7}, {0, 33}, {0, 7}, {0, 33}, true, {0, 7}},
        {3, 2, 2, 15, 'D', {0, 7}, {2, 33}, {0, 7}, {2, 33}, true, {2, 33}},
    };
    for (const Row& r : rows) {
        const TLinkGeometry g = LinkGeometry(false, r.x, r.y, r.type, r.w, H);
        const std::string what = "(" + std::to_string(r.x) + "," + std::to_string(r.y) + "," +
                                 std::to_string(r.type) + ") W=" + std::to_string(r.w);
        EXPECT_EQ(g.Pattern, r.pattern) << what;
        EXPECT_EQ(g.P[0], r.p1) << what;
        EXPECT_EQ(g.P[3], r.p4) << what;
        EXPECT_EQ(g.EndPoint1, r.end1) << what;
        EXPECT_EQ(g.EndPoint2, r.end2) << what;
        EXPECT_EQ(g.HasArrow, r.arrow) << what;
        // Looked at only when there is an arrowhead, since first() must not be called on an empty
        // polygon.
        if (r.arrow) EXPECT_EQ(g.Arrow.first(), r.tip) << what;
    }
    // A self-join: dotted, no arrowhead, ends swapped.
    const TLinkGeometry self = LinkGeometry(true, 1, 1, 4, 15, H);
    EXPECT_EQ(self.Pattern, 'E');
    EXPECT_TRUE(self.Dotted);
    EXPECT_FALSE(self.HasArrow);
    EXPECT_EQ(self.P[1], QPoint(10, 7));
    EXPECT_EQ(self.EndPoint1, QPoint(0, 33));
    // Arrowheads pointing left and right have their tips on the end.
    const TLinkGeometry right = LinkGeometry(false, 1, 1, 1, 60, H);
    EXPECT_EQ(right.Arrow, QPolygon({QPoint(59, 33), QPoint(56, 30), QPoint(56, 36)}));
    const TLinkGeometry left = LinkGeometry(false, 2, 1, 2, 60, H);
    EXPECT_EQ(left.Arrow, QPolygon({QPoint(0, 7), QPoint(3, 4), QPoint(3, 10)}));
}

TEST(JoinLineGeometry, DescriptionsOfKindsAndOperators)
{
    EXPECT_EQ(JoinDescription("EMP", "DEPT", 1, 0, "DEPTNO", "DEPTNO"),
              "左外部結合: EMP.DEPTNO = DEPT.DEPTNO(+)");
    // The field of the second table is passed before that of the first: "B" ends up with DEPT and
    // "A" with EMP. The (+) follows the kind: on the second table for 1, on the first for 2.
    EXPECT_EQ(JoinDescription("EMP", "DEPT", 2, 3, "B", "A"), "右外部結合: EMP.A(+) <= DEPT.B");
    EXPECT_EQ(JoinDescription("EMP", "DEPT", 3, 5, "B", "A"), "完全外部結合: EMP.A <> DEPT.B");
}

TEST_F(QueryDesignerTest, ALineIsHitOnlyInsideItsPolygonAndPaintsItsDiagnostics)
{
    TQBTable* emp = add(QStringLiteral("EMP"), 10, 10);
    TQBTable* dept = add(QStringLiteral("DEPT"), 400, 10);
    TQBLink* link = join(emp, indexOf(emp, QStringLiteral("DEPTNO")), dept, 1);
    ASSERT_NE(link, nullptr);
    // Grabbing forces a paint, and the diagnostic text in the label is written while the line is
    // painted.
    link->grab();
    EXPECT_EQ(editor->lblLinkInfo->text(), "LnkPtn=[E], LnkX=[1], LnkY=[2], LinkType=[0]");
    const TLinkGeometry g = link->Geometry();
    // Sends press and release straight to the line widget, so the line itself has to decide
    // whether the point hits it.
    auto press = [&](QPoint p) {
        QMouseEvent e(QEvent::MouseButtonPress, QPointF(p), link->mapToGlobal(QPointF(p)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(link, &e);
        QMouseEvent up(QEvent::MouseButtonRelease, QPointF(p), link->mapToGlobal(QPointF(p)), Qt::LeftButton,
                       Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(link, &up);
    };
    // Pattern E runs from the top right to the bottom left, so the bottom right corner is inside
    // the widget but away from the line.
    press(QPoint(link->width() - 2, link->height() - 2));
    EXPECT_FALSE(link->Selected) << "a corner lies outside the polygon";
    // Halfway between the two inner points, which is on the line itself.
    const QPoint middle = (g.P[1] + g.P[2]) / 2;
    press(middle);
    EXPECT_TRUE(link->Selected);
    EXPECT_EQ(area->SelectedLink(), link);
    emp->TableActive = true;
    press(middle);
    EXPECT_FALSE(emp->TableActive) << "a line click deactivates the tables";
}

TEST_F(QueryDesignerTest, RemovingOneOfTwoLinesKeepsASharedFieldBold)
{
    OptBuilderEmphasis = 1;
    TQBTable* emp = add(QStringLiteral("EMP"));
    TQBTable* dept = add(QStringLiteral("DEPT"), 300);
    TQBTable* dept1 = add(QStringLiteral("DEPT"), 500);
    const int eDept = indexOf(emp, QStringLiteral("DEPTNO"));
    // Both lines use the same field of EMP, so its bold mark must last until the second of them is
    // gone.
    TQBLink* first = join(emp, eDept, dept, 1);
    TQBLink* second = join(emp, eDept, dept1, 1);
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(emp->FieldList->IsBold(eDept));
    // The click selects the line, and RemoveSelectedLink works on the selection.
    first->Click(false);
    area->RemoveSelectedLink();
    EXPECT_EQ(area->LinkCount(), 1);
    EXPECT_TRUE(emp->FieldList->IsBold(eDept)) << "still used by the second line";
    EXPECT_FALSE(dept->FieldList->IsBold(1));
    // The second line goes with its table, and this route must clear the mark on the remaining
    // table as well.
    area->RemoveTable(dept1);
    EXPECT_FALSE(emp->FieldList->IsBold(eDept));

    // Under primary-key emphasis removing a line leaves the key bold.
    OptBuilderEmphasis = 0;
    TQBTable* e2 = add(QStringLiteral("EMP"), 10, 200);
    TQBLink* l = join(e2, 1, dept, 1);
    ASSERT_NE(l, nullptr);
    l->Click(false);
    area->RemoveSelectedLink();
    EXPECT_TRUE(e2->FieldList->IsBold(1));
}

TEST_F(QueryDesignerTest, PropertiesDialogChangesTheKindOfJoin)
{
    TQBTable* emp = add(QStringLiteral("EMP"));
    TQBTable* dept = add(QStringLiteral("DEPT"), 300);
    TQBLink* link = join(emp, indexOf(emp, QStringLiteral("DEPTNO")), dept, 1);
    ASSERT_NE(link, nullptr);
    link->LinkType = 1;
    // Setting LinkType directly does not renew the hint, so it is asked for here.
    link->UpdateHint();
    EXPECT_TRUE(link->toolTip().endsWith("(+)"));
    QStringList seen;
    // Called in place of showing the dialog: it reads the fields, makes a choice, presses OK and
    // hands back the result the caller acts on.
    zelvar::sqleditor::setDesignerDialogHandler([&](QDialog* d) {
        auto* form = static_cast<TQBLinkForm*>(d);
        seen << form->InpLeftTabName->text() << form->InpRightFldName->text() << form->lblJoinType2->text();
        // The buttons count from 1 and the kinds from 0, so kind 1 checks the second button and
        // the first one stands for kind 0.
        EXPECT_TRUE(form->rbJoinType2->isChecked());
        form->rbJoinType1->setChecked(true);
        form->btnOKClick();
        return d->result();
    });
    area->ShowLinkProperties(link);
    EXPECT_EQ(seen, QStringList({"EMP", "DEPTNO",
                                 "[EMP] の全レコードと [DEPT] の同じ結合フィールドのレコードだけを含める｡"}));
    EXPECT_EQ(link->LinkType, 0);
    EXPECT_EQ(link->toolTip(), "等価結合: EMP.DEPTNO = DEPT.DEPTNO");
    EXPECT_FALSE(link->Geometry().HasArrow);
    EXPECT_TRUE(link->Selected) << "selected again afterwards";

    // A self-join shows no kind; OK makes it an inner join.
    TQBLink* self = join(emp, indexOf(emp, QStringLiteral("MGR")), emp, 1);
    ASSERT_NE(self, nullptr);
    zelvar::sqleditor::setDesignerDialogHandler([&](QDialog* d) {
        auto* form = static_cast<TQBLinkForm*>(d);
        EXPECT_FALSE(form->rbJoinType1->isChecked() || form->rbJoinType2->isChecked() ||
                     form->rbJoinType3->isChecked());
        form->btnOKClick();
        return d->result();
    });
    area->ShowLinkProperties(self);
    // No button is checked for kind 4, and OK then stores 0, so confirming the dialog unchanged
    // still changes a self-join.
    EXPECT_EQ(self->LinkType, 0);
}

TEST_F(QueryDesignerTest, NewJoinDialogWarnsAndJoins)
{
    TQBTable* emp = add(QStringLiteral("EMP"));
    add(QStringLiteral("DEPT"), 300);
    TQBNewLinkForm form(area);
    EXPECT_EQ(form.InpLeftTabName->count(), 2);
    EXPECT_EQ(form.InpLeftTabName->itemText(0), "DEPT") << "sorted";
    form.btnOKClick();
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].text, "項目が、選択されていません！");
    form.InpLeftTabName->setCurrentText(QStringLiteral("EMP"));
    // Called by hand, as the combo box is never opened here. The field list is expected to match
    // the chosen table afterwards.
    form.LeftTableCloseUp();
    form.InpRightTabName->setCurrentText(QStringLiteral("EMP"));
    form.RightTableCloseUp();
    EXPECT_EQ(form.InpLeftFldName->count(), 8) << "no *";
    // The combo boxes leave out "*", so their positions are one below the field indexes: 7 is
    // field 8 and 3 is field 4. Choosing 7 on both sides joins a field with itself, which is
    // refused.
    form.InpLeftFldName->setCurrentIndex(7);
    form.InpRightFldName->setCurrentIndex(7);
    form.btnOKClick();
    ASSERT_EQ(messages.shown.size(), 2);
    EXPECT_EQ(messages.shown[1].text, "この結合は、許可されて下りません！");
    EXPECT_EQ(area->LinkCount(), 0);
    // A self-join made here is an inner join.
    form.InpRightFldName->setCurrentIndex(3);
    form.btnOKClick();
    ASSERT_NE(form.CreatedLink, nullptr);
    EXPECT_EQ(form.CreatedLink->LinkType, 0);
    EXPECT_EQ(form.CreatedLink->Table1, emp);
    EXPECT_EQ(form.CreatedLink->FieldIndex1, 8);
    EXPECT_EQ(form.CreatedLink->FieldIndex2, 4);
    EXPECT_EQ(form.result(), QDialog::Accepted);
}

TEST_F(QueryDesignerTest, AlignRemoveAllAndNextPosition)
{
    TQBTable* b = add(QStringLiteral("DEPT"), 400, 50);
    TQBTable* a = add(QStringLiteral("EMP"), 100, 80);
    area->AlignTables();
    // The windows are ordered by their left edge, not by when they were added: EMP at x 100 comes
    // before DEPT at x 400. With widths of 105 they end up at x 20 and 145, and the next free
    // place is x 270.
    EXPECT_EQ(a->pos(), QPoint(20, 10));
    EXPECT_EQ(b->pos(), QPoint(20 + a->width() + 20, 10));
    EXPECT_EQ(area->NextTablePosition(), QPoint(b->x() + b->width() + 20, 10));
    messages.setAnswer(zelvar::platform::IDNO);
    area->findChild<QAction*>(QStringLiteral("CloseAll1"))->trigger();
    EXPECT_EQ(area->TableCount(), 2) << "an unsaved design asks first";
    // The answer is still No, so the tables can only disappear if a saved design is closed without
    // depending on it.
    editor->DesignSaved = true;
    area->findChild<QAction*>(QStringLiteral("CloseAll1"))->trigger();
    EXPECT_EQ(area->TableCount(), 0);
}

TEST(QueryDesignerParent, TableWindowsLiveOnlyInAScrollArea)
{
    TQBTable t(nullptr);
    QWidget plain;
    try {
        t.SetParent(&plain);
        FAIL() << "accepted a plain widget";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Parent must be TScrollBox or its descendant.");
    }
    // No parent at all is allowed. Only a parent that is not a scroll area is refused.
    t.SetParent(nullptr);
    QScrollArea area;
    t.SetParent(&area);
    // The scroll area is declared after the window and is destroyed first. As its child, the
    // window would be deleted by it although it lives on the stack, so it is detached here.
    t.setParent(nullptr);
}

} // namespace
