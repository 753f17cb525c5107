// The expression builder: insertion at the caret, the object tree, the categories of
// TELO.BLD with their hints, and columns prefixed by the diagram's alias.
#include "sqleditor/DesignGridFixture.h"

#include "TestSupport.h"
#include "components/EditorEx.h"
#include "core/RecordLists.h"
#include "core/Settings.h"
#include "platform/IniFile.h"
#include "sqleditor/ExpressionBuilder.h"

#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>

using namespace zelvar::test;

namespace {

// Opens the builder on the design grid of the base fixture and follows a choice from the object
// tree through the value list into the editor. A test picks a node with node() and choose(), which
// fills lbValue, then picks a row and calls the double-click handler, which inserts its text at
// the caret. Columns take their prefix from the tables on the grid, so the grid must exist first.
// TableViewSynonymList is shared with the program; SetUp saves it and TearDown restores it after
// deleting the builder.
class ExpressionBuilderTest : public DesignGridFixture {
protected:
    void SetUp() override
    {
        DesignGridFixture::SetUp();
        // When the base skips or fails there may be no grid. Leaving now keeps builder null, which
        // the delete in TearDown accepts.
        if (IsSkipped() || HasFatalFailure()) return;
        savedObjects_ = TableViewSynonymList;
        builder = new TfrmBuilder(grid);
        builder->show();
    }
    void TearDown() override
    {
        delete builder;
        TableViewSynonymList = savedObjects_;
        DesignGridFixture::TearDown();
    }
    // Opens the root before searching, since its children may be filled on expansion, and gives
    // null for an unknown text. The tests find EMP under root 0, V_EMP under 1, S_EMP under 2,
    // function categories under 3 and operator categories under 4.
    QTreeWidgetItem* node(int root, const QString& text)
    {
        QTreeWidgetItem* r = builder->ObjectTree->topLevelItem(root);
        r->setExpanded(true);
        for (int i = 0; i < r->childCount(); ++i)
            if (r->child(i)->text(0) == text) return r->child(i);
        return nullptr;
    }
    void choose(QTreeWidgetItem* item) { builder->ObjectTree->setCurrentItem(item); }
    void pickValue(int index)
    {
        // Moving the row from code is no mouse click, so the click handler is called by hand.
        builder->lbValue->setCurrentRow(index);
        builder->lbValueClick();
    }

    TfrmBuilder* builder = nullptr;
    QList<TTableViewSynonym> savedObjects_;
};

TEST_F(ExpressionBuilderTest, InsertionAddsTheBlanksItsNeighboursNeed)
{
    // caretAfter lies behind the inserted text with its added blanks. For "ab" with the caret at
    // 1, both neighbours are letters, so " + " goes in and the caret moves from 1 to 4.
    const struct {
        const char* text;
        int caret;
        const char* inserted;
        const char* result;
        int caretAfter;
    } cases[] = {
        {"", 0, "+", "+ ", 2},           // empty editor: the text and one blank
        {"ab", 1, "+", "a + b", 4},      // between two letters: a blank on each side
        {"a ", 2, "+", "a + ", 4},       // after a blank at the end: a blank after it only
        {"a  b", 2, "+", "a + b", 3},    // between two blanks: none
        {"ab", 0, "NOT", " NOT ab", 5},  // the missing neighbour counts as non-blank
        {"a b", 2, "SUM", "a SUM b", 6}, // a blank before, a letter after
    };
    for (const auto& c : cases) {
        builder->Editor->setText(QString::fromUtf8(c.text));
        builder->SetCaretOffset(c.caret);
        builder->InsertAtCaret(QString::fromUtf8(c.inserted));
        EXPECT_EQ(builder->Expression(), QString::fromUtf8(c.result)) << c.text << " / " << c.inserted;
        EXPECT_EQ(builder->CaretOffset(), c.caretAfter) << c.text << " / " << c.inserted;
    }
    // A selection is replaced; the operator buttons insert their captions.
    builder->Editor->setText(QStringLiteral("a XY b"));
    builder->Editor->setSelection(0, 2, 0, 4);
    builder->findChild<QPushButton*>(QStringLiteral("btnOp_<>"))->click();
    EXPECT_EQ(builder->Expression(), QStringLiteral("a <> b"));
    builder->findChild<QPushButton*>(QStringLiteral("btnClear"))->click();
    EXPECT_EQ(builder->Expression(), QString());

    // Ctrl+L deletes the caret's line, Ctrl+Shift+L inserts an empty one.
    builder->Editor->setText(QStringLiteral("one\ntwo\nthree"));
    builder->Editor->setCursorPosition(1, 1);
    sendKey(builder->Editor, Qt::Key_L, Qt::ControlModifier);
    EXPECT_EQ(builder->Expression(), QStringLiteral("one\nthree"));
    // The deletion left the caret on "three", and the empty line goes in above it.
    sendKey(builder->Editor, Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(builder->Expression(), QStringLiteral("one\n\nthree"));

    // The editor's pop-up follows the selection; its options item stays disabled.
    builder->EditorPopupPopup();
    EXPECT_TRUE(builder->SelectAll1->isEnabled());
    EXPECT_FALSE(builder->Cut1->isEnabled());
    EXPECT_FALSE(builder->Option1->isEnabled());
    builder->SelectAll1->trigger();
    builder->EditorPopupPopup();
    EXPECT_FALSE(builder->SelectAll1->isEnabled());
    EXPECT_TRUE(builder->Cut1->isEnabled());
    EXPECT_TRUE(builder->Undo1->isVisible());
    // Esc in the editor closes the dialog as cancelled.
    sendKey(builder->Editor, Qt::Key_Escape);
    EXPECT_EQ(builder->result(), int(QDialog::Rejected));
    EXPECT_FALSE(builder->isVisible());
}

TEST_F(ExpressionBuilderTest, CategoriesOfTheBuilderFileWithHints)
{
    // The builder exists already, so the file has to be read when the tree is used and not in the
    // constructor. The section name is in Shift-JIS bytes. An item holds the caption in the list,
    // the text to insert and the description, split by "#".
    ASSERT_TRUE(writeFile(BaseFolder + QStringLiteral("TELO.BLD"),
                          QByteArrayLiteral("[\x8E\x5A\x8F\x70\x8A\xD6\x90\x94]\r\n" // 算術関数
                                            "Item0=ABS#ABS( )#abs value\r\n"
                                            "Item1=PI#PI#\r\n")));
    EXPECT_EQ(builder->ObjectTree->topLevelItemCount(), 5);
    EXPECT_EQ(builder->ObjectTree->topLevelItem(3)->text(0), QStringLiteral("関数"));
    QTreeWidgetItem* arithmetic = node(3, QStringLiteral("算術関数"));
    ASSERT_NE(arithmetic, nullptr);
    // Six categories appear although the file has one section, so the tree's categories do not
    // come from the file.
    EXPECT_EQ(builder->ObjectTree->topLevelItem(3)->childCount(), 6);
    EXPECT_EQ(builder->ObjectTree->topLevelItem(3)->data(0, Qt::UserRole).toInt(), 1);
    EXPECT_EQ(node(4, QStringLiteral("集合演算子"))->data(0, Qt::UserRole).toInt(), 2);
    choose(arithmetic);
    ASSERT_EQ(builder->lbValue->count(), 2);
    EXPECT_EQ(builder->lbValue->item(0)->text(), QStringLiteral("ABS"));
    pickValue(0);
    EXPECT_EQ(builder->lblHint->text(), QStringLiteral("ABS( ) : abs value"));
    builder->ObjectTreeChange();
    pickValue(1);
    EXPECT_TRUE(builder->lblHint->text().isEmpty()); // no description: no hint
    builder->lbValue->setCurrentRow(0);
    builder->lbValueDblClick();
    EXPECT_EQ(builder->Expression(), QStringLiteral("ABS( ) "));
    // A category the file lacks lists nothing.
    choose(node(3, QStringLiteral("日付関数")));
    EXPECT_EQ(builder->lbValue->count(), 0);
    EXPECT_TRUE(builder->lblHint->text().isEmpty());
}

TEST(ShippedBuilderFile, EveryCategoryHasEntriesOfThreeFields)
{
    TIniFile ini(binDir() + QStringLiteral("/TELO.BLD"));
    const QStringList categories = {
        QStringLiteral("算術関数"),   QStringLiteral("文字列関数"), QStringLiteral("統計関数"),
        QStringLiteral("日付関数"),   QStringLiteral("変換関数"),   QStringLiteral("その他関数"),
        QStringLiteral("算術演算子"), QStringLiteral("連結演算子"), QStringLiteral("比較演算子"),
        QStringLiteral("論理演算子"), QStringLiteral("集合演算子")};
    for (const QString& category : categories) {
        QStringList keys;
        ini.ReadSection(category, keys);
        EXPECT_GE(keys.size(), 1) << category.toStdString();
        for (int i = 0; i < keys.size(); ++i) {
            // The keys must run from Item0 without a gap and in file order.
            EXPECT_EQ(keys[i], QStringLiteral("Item%1").arg(i));
            const QStringList fields = ini.ReadString(category, keys[i], QString()).split(u'#');
            // An item without a description still needs its last "#": "PI#PI#" splits into three
            // fields, the third empty. A "#" inside a text would make a fourth.
            EXPECT_EQ(fields.size(), 3) << category.toStdString() << " " << keys[i].toStdString();
            EXPECT_FALSE(fields.value(1).isEmpty());
        }
    }
}

TEST_F(ExpressionBuilderTest, ColumnsArePrefixedWithTheDiagramsAlias)
{
    // The number is the object's kind and decides the root: 0 goes to root 0, 2 to root 1 and 15
    // to root 2. The list is filled before node() opens a root.
    TableViewSynonymList = {{QStringLiteral("EMP"), 0},
                            {QStringLiteral("DEPT"), 0},
                            {QStringLiteral("V_EMP"), 2},
                            {QStringLiteral("S_EMP"), 15}};
    ASSERT_NE(add(QStringLiteral("EMP")), nullptr);
    QTreeWidgetItem* emp = node(0, QStringLiteral("EMP"));
    ASSERT_NE(emp, nullptr);
    EXPECT_EQ(builder->ObjectTree->topLevelItem(0)->childCount(), 2);
    EXPECT_EQ(emp->data(0, Qt::UserRole).toInt(), 3);
    EXPECT_NE(node(1, QStringLiteral("V_EMP")), nullptr);
    ASSERT_NE(node(2, QStringLiteral("S_EMP")), nullptr);
    EXPECT_EQ(node(2, QStringLiteral("S_EMP"))->data(0, Qt::UserRole).toInt(), 5);

    choose(emp);
    ASSERT_GT(builder->lbValue->count(), 2);
    EXPECT_EQ(builder->lbValue->item(1)->text(), QStringLiteral("ENAME"));
    builder->lbValue->setCurrentRow(1);
    builder->lbValueDblClick();
    // EMP is the first table on the diagram and carries the alias A, so the column goes in as
    // A.ENAME with a blank behind it.
    EXPECT_EQ(builder->Expression(), QStringLiteral("A.ENAME "));

    // A table missing from the diagram: the question; No adds nothing, Yes the table's name.
    choose(node(0, QStringLiteral("DEPT")));
    builder->lbValue->setCurrentRow(1);
    messages.setAnswer(zelvar::platform::IDNO);
    messages.shown.clear();
    builder->lbValueDblClick();
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].caption, QStringLiteral("確認"));
    EXPECT_EQ(
        messages.shown[0].text,
        QStringLiteral("指定されたテーブルが、ダイアグラム･ペインに存在しません！\r\n項目を追加しますか？"));
    EXPECT_EQ(builder->Expression(), QStringLiteral("A.ENAME "));
    messages.setAnswer(zelvar::platform::IDYES);
    builder->lbValueDblClick();
    // The caret still stands behind the blank of the first insertion, so no second blank is put
    // before DEPT.
    EXPECT_EQ(builder->Expression(), QStringLiteral("A.ENAME DEPT.DNAME "));

    // Outside an SQL editor the node's text is the prefix, without a question.
    TfrmBuilder alone;
    alone.show();
    alone.ObjectTree->topLevelItem(0)->setExpanded(true);
    // Child 1 is DEPT, the second table of the list set above; this dialog has no grid in which to
    // look for an alias.
    alone.ObjectTree->setCurrentItem(alone.ObjectTree->topLevelItem(0)->child(1));
    alone.lbValue->setCurrentRow(1);
    messages.shown.clear();
    alone.lbValueDblClick();
    EXPECT_TRUE(messages.shown.isEmpty());
    EXPECT_EQ(alone.Expression(), QStringLiteral("DEPT.DNAME "));
}

} // namespace
