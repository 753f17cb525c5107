// The object view and the SQL guide of the side pane, on the embedded server and a
// guide file of the test.
#include "SidePaneFixture.h"

#include "components/ListViewEx.h"
#include "core/GuideFiles.h"
#include "shell/WindowOpeners.h"
#include "sqleditor/ObjectView.h"
#include "sqleditor/SidePaneGuide.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

using namespace zelvar::test;
using namespace zelvar::platform;
using zelvar::sqleditor::BuildObjectListSql;

namespace {
// The texts of one column over the top-level rows, in the order shown.
QStringList captions(const QTreeWidget* list, int column = 0)
{
    QStringList names;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        names << list->topLevelItem(i)->text(column);
    return names;
}
} // namespace

// Puts two tables, a view, a valid and a dangling synonym and a table with a recycle bin name into
// the test's schema, then opens the object view on that owner.
class ObjectViewFixture : public SidePaneFixture {
protected:
    void SetUp() override
    {
        SidePaneFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // Leftovers of a broken run would make the CREATE statements fail. Those that are not
        // there are passed over quietly.
        for (const char* drop : {"DROP SYNONYM OV_SYN_OK", "DROP SYNONYM OV_SYN_BAD", "DROP VIEW OV_VIEW",
                                 "DROP TABLE OV_ITEM", "DROP TABLE OV_ORDER", "DROP TABLE \"BIN$OV==$0\""})
            execQuietly(dm->DB, QString::fromLatin1(drop));
        sql(QStringLiteral("CREATE TABLE OV_ORDER (ORDER_ID NUMBER(10) PRIMARY KEY, NOTE VARCHAR2(40), "
                           "AMOUNT NUMBER(12,2), MADE DATE)"));
        sql(QStringLiteral("CREATE TABLE OV_ITEM (ITEM_ID NUMBER PRIMARY KEY, NAME VARCHAR2(20))"));
        sql(QStringLiteral("COMMENT ON TABLE OV_ORDER IS '受注'"));
        sql(QStringLiteral("COMMENT ON COLUMN OV_ORDER.NOTE IS '備考'"));
        sql(QStringLiteral("CREATE VIEW OV_VIEW AS SELECT ORDER_ID FROM OV_ORDER"));
        sql(QStringLiteral("CREATE SYNONYM OV_SYN_OK FOR OV_ORDER"));
        // Oracle creates a synonym without looking for its target, so this one points at a table
        // that is not there.
        sql(QStringLiteral("CREATE SYNONYM OV_SYN_BAD FOR OV_NOWHERE"));
        // In quotes an ordinary table can carry a name like those of dropped tables, so the list's
        // filtering shows without a recycle bin.
        binCreated = !serverLacks(QStringLiteral("CREATE TABLE \"BIN$OV==$0\" (N NUMBER)"));
        // The owner list as the dictionary loader gives it after a logon.
        savedUsers = UserNameList;
        // A list shared by the program, so the old one is put back in TearDown. It is set before
        // the page is opened because the owner is looked up in the page's combo right after.
        UserNameList = {QStringLiteral("SYS"), owner()};
        pane = editor->pnlTeloWindow;
        view = pane->tabObjectView;
        pane->btnPageClick(3);
        view->cmbOwner->setCurrentIndex(view->cmbOwner->findText(owner()));
        // Setting the index in code opens and closes no drop-down, so the handler that follows a
        // choice is called by hand.
        view->cmbOwnerCloseUp();
    }
    void TearDown() override
    {
        // There is no dm to drop with when SetUp did not get that far.
        if (dm)
            for (const char* drop :
                 {"DROP SYNONYM OV_SYN_OK", "DROP SYNONYM OV_SYN_BAD", "DROP VIEW OV_VIEW",
                  "DROP TABLE OV_ITEM", "DROP TABLE OV_ORDER", "DROP TABLE \"BIN$OV==$0\""})
                execQuietly(dm->DB, QString::fromLatin1(drop));
        UserNameList = savedUsers;
        SidePaneFixture::TearDown();
    }
    // Chooses a type as the combo's close-up does.
    void chooseType(int index)
    {
        view->cmbObjectType->setCurrentIndex(index);
        view->cmbOwnerCloseUp();
    }
    // The schema may hold other objects, so only this fixture's names are compared. BIN$ names are
    // let through so that one in the list makes the comparison fail.
    QStringList ovNames() const
    {
        QStringList names;
        for (const QString& n : captions(view->ObjectListView))
            if (n.startsWith(QLatin1String("OV_")) || n.startsWith(QLatin1String("BIN$"))) names << n;
        return names;
    }

    TSidePane* pane = nullptr;
    TObjectViewPage* view = nullptr;
    bool binCreated = false;
    QStringList savedUsers;
};

// Looks only at the text of the statement, so it needs no server.
TEST(ObjectListSql, TagsTheStatementAndBindsOwnerAndFilter)
{
    for (int code : {0, 2, 15}) {
        SCOPED_TRACE(code);
        const QString plain = BuildObjectListSql(code, QString());
        EXPECT_TRUE(plain.startsWith(QLatin1String("/* Zelvar */ SELECT ")));
        EXPECT_TRUE(plain.contains(QLatin1String(":OWNER")));
        EXPECT_FALSE(plain.contains(QLatin1String(":FILTER")));
        EXPECT_TRUE(plain.contains(QLatin1String("ORDER BY")));
        // The apostrophe would end a literal if the filter were pasted into the statement.
        const QString filtered = BuildObjectListSql(code, QStringLiteral("O'X"));
        EXPECT_TRUE(filtered.contains(QLatin1String("LIKE :FILTER")));
        EXPECT_FALSE(filtered.contains(QLatin1String("O'X"))); // the text goes as a bind value
    }
}

TEST_F(ObjectViewFixture, TablesViewsAndOnlyValidSynonymsAreListedWithoutRecycleBinNames)
{
    // The indexes used here are 0 for tables, 1 for views and 2 for synonyms.
    chooseType(0);
    EXPECT_EQ(ovNames(), (QStringList{"OV_ITEM", "OV_ORDER"}))
        << EventLogLines.join(QLatin1Char('\n')).toStdString();
    // The row is looked up by name, as other tables of the schema may stand before it.
    const int order = static_cast<int>(captions(view->ObjectListView).indexOf(QStringLiteral("OV_ORDER")));
    EXPECT_EQ(view->ObjectListView->topLevelItem(order)->text(1), QStringLiteral("受注"));
    EXPECT_TRUE(view->cmbFilter->isEnabled());
    chooseType(1);
    EXPECT_EQ(ovNames(), QStringList{"OV_VIEW"});
    chooseType(2);
    EXPECT_EQ(ovNames(), QStringList{"OV_SYN_OK"});
}

TEST_F(ObjectViewFixture, ColumnsShowTypeKeyMarkAndCommentAlsoThroughASynonym)
{
    // The synonym stands for OV_ORDER, so both rounds expect the same four columns, in the order
    // of the CREATE TABLE.
    for (int type : {0, 2}) {
        SCOPED_TRACE(type);
        chooseType(type);
        const QString name = type == 0 ? QStringLiteral("OV_ORDER") : QStringLiteral("OV_SYN_OK");
        const int row = static_cast<int>(captions(view->ObjectListView).indexOf(name));
        ASSERT_GE(row, 0);
        // Making the object current is enough to fill the column list.
        view->ObjectListView->setCurrentItem(view->ObjectListView->topLevelItem(row));
        EXPECT_EQ(captions(view->ColumnListView), (QStringList{"ORDER_ID", "NOTE", "AMOUNT", "MADE"}));
        EXPECT_EQ(captions(view->ColumnListView, 1),
                  (QStringList{"NUMBER(10)", "VARCHAR2(40)", "NUMBER(12,2)", "DATE"}));
        EXPECT_EQ(view->ColumnListView->topLevelItem(1)->text(2), QStringLiteral("備考"));
        // ORDER_ID is the primary key and has image 1; -1 means that a column has no mark.
        EXPECT_EQ(view->ColumnListView->topLevelItem(0)->data(0, zelvar::shell::ImageIndexRole).toInt(), 1);
        EXPECT_EQ(view->ColumnListView->topLevelItem(1)->data(0, zelvar::shell::ImageIndexRole).toInt(), -1);
    }
}

TEST_F(ObjectViewFixture, AFilterAppliesAsTypedAndIsRememberedUpperCased)
{
    chooseType(0);
    view->cmbFilter->setEditText(QStringLiteral("ov_ord"));
    view->cmbFilterEnter();
    // Names are upper case: the lower-case filter finds nothing, then shows upper-cased.
    EXPECT_TRUE(ovNames().isEmpty());
    EXPECT_EQ(view->cmbFilter->currentText(), QStringLiteral("OV_ORD"));
    EXPECT_EQ(TeloFilterHistory.first(), QStringLiteral("OV_ORD"));
    // Enter again: the remembered filter is already that text, so nothing is read.
    view->cmbFilterEnter();
    EXPECT_TRUE(ovNames().isEmpty());
    // Another type reads again, with the filter box emptied.
    chooseType(1);
    view->cmbFilter->setEditText(QStringLiteral("VIEW"));
    view->cmbFilterEnter();
    // The filter matches inside a name too: VIEW finds OV_VIEW.
    EXPECT_EQ(ovNames(), QStringList{"OV_VIEW"});
    // The newest filter comes first. Only the first two are compared, as the history may hold
    // further entries.
    EXPECT_EQ(TeloFilterHistory.mid(0, 2), (QStringList{"VIEW", "OV_ORD"}));

    // "(Clear)" empties the history down to itself.
    view->cmbFilterCloseUp(QStringLiteral("(Clear)"));
    EXPECT_EQ(TeloFilterHistory, QStringList{"(Clear)"});
    EXPECT_EQ(view->cmbFilter->currentText(), QString());
}

TEST_F(ObjectViewFixture, ADoubleClickPutsTheNameAtTheCaretWithBlanksThatKeepItAWord)
{
    chooseType(0);
    const int row = static_cast<int>(captions(view->ObjectListView).indexOf(QStringLiteral("OV_ORDER")));
    view->ObjectListView->setCurrentItem(view->ObjectListView->topLevelItem(row));
    view->ColumnListView->setCurrentItem(view->ColumnListView->topLevelItem(1)); // NOTE
    // Without Ctrl the name is followed by a comma and a blank, with Ctrl by a blank only where a
    // letter comes next. A blank goes in front only when the character before the caret is not
    // one: "AB" at 1 gives "A NOTE, B", while "A B" at 2 gets no second blank.
    const struct {
        const char* text;
        int caret;
        bool ctrl;
        const char* result;
    } cases[] = {
        {"", 0, false, "NOTE, "},       {"AB", 1, false, "A NOTE, B"}, {"AB", 1, true, "A NOTE B"},
        {"A B", 2, false, "A NOTE, B"}, {"A ", 2, false, "A NOTE, "},  {"AB", 0, true, "NOTE AB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        editor->SQLText->setText(QString::fromUtf8(c.text));
        editor->SQLText->setCursorPosition(0, c.caret);
        view->ColumnListViewDblClickEx(view->ColumnListView, c.ctrl ? Qt::ControlModifier : Qt::NoModifier);
        EXPECT_EQ(editor->SQLText->text(), QString::fromUtf8(c.result));
    }
    // A selection is replaced.
    editor->SQLText->setText(QStringLiteral("SELECT X FROM T"));
    // Selects the X, from column 7 up to 8. It has blanks on both sides already, so none are
    // added.
    editor->SQLText->setSelection(0, 7, 0, 8);
    view->ColumnListViewDblClickEx(view->ColumnListView, Qt::ControlModifier);
    EXPECT_EQ(editor->SQLText->text(), QStringLiteral("SELECT NOTE FROM T"));
}

TEST_F(ObjectViewFixture, CtrlAInTheObjectListSelectsTheColumns)
{
    chooseType(0);
    const int row = static_cast<int>(captions(view->ObjectListView).indexOf(QStringLiteral("OV_ORDER")));
    view->ObjectListView->setCurrentItem(view->ObjectListView->topLevelItem(row));
    // The return value says that the key was dealt with. All four columns get selected while the
    // object list keeps its single row.
    EXPECT_TRUE(view->ObjectListViewKeyDown(view->ObjectListView, Qt::Key_A, Qt::ControlModifier));
    EXPECT_EQ(view->ColumnListView->selectedItems().size(), 4);
    EXPECT_EQ(view->ObjectListView->selectedItems().size(), 1);
    // Copies the selected columns into the shared ColumnRecList, in the order of the list: entry 2
    // is AMOUNT.
    view->CollectSelectedColumns();
    ASSERT_EQ(ColumnRecList.size(), 4);
    EXPECT_EQ(ColumnRecList[2].DataType, QStringLiteral("NUMBER(12,2)"));
}

// Opens the guide page on a small guide file with two topics under DML and two under FUNC.
class GuideFixture : public SidePaneFixture {
protected:
    void SetUp() override
    {
        SidePaneFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The lines of [Index] give number, code and caption of the categories. Each later header
        // gives code, name and caption of a topic, and the lines below it are its text. The file
        // has to exist before the page is opened.
        writeSql(BaseFolder + QStringLiteral("TELO.GUD"),
                 {"[Index]", "0=ALL|すべて", "1=DML|データ操作", "2=FUNC|関数", "", "[DML|SELECT|検索]",
                  "SELECT * FROM T", "", "[DML|INSERT|追加]", "INSERT INTO T VALUES (1)", "[FUNC|NVL|置換]",
                  "NVL(A, B)", "[FUNC|NVL2|置換２]", "NVL2(A, B, C)"});
        pane = editor->pnlTeloWindow;
        guide = pane->tabSQLGuide;
        pane->btnPageClick(4);
    }
    // Chooses a category and a filter as a user would, then runs the close-up handler, which fills
    // the topic list that is returned.
    QStringList topics(int category, const QString& filter)
    {
        guide->InpCategory->setCurrentIndex(category);
        guide->InpCategoryFilter->setEditText(filter);
        guide->InpCategoryCloseUp();
        return captions(guide->lvGuide);
    }
    TSidePane* pane = nullptr;
    TSqlGuidePage* guide = nullptr;
};

TEST_F(GuideFixture, CategoriesAndFiltersChooseTheTopics)
{
    ASSERT_EQ(guide->InpCategory->count(), 3);
    EXPECT_EQ(guide->InpCategory->itemText(1), QStringLiteral("データ操作"));
    // The filter box is enabled only once a category has been chosen, which the first call of
    // topics below does.
    EXPECT_FALSE(guide->InpCategoryFilter->isEnabled());
    EXPECT_EQ(topics(0, QString()), (QStringList{"SELECT", "INSERT", "NVL", "NVL2"}));
    EXPECT_TRUE(guide->InpCategoryFilter->isEnabled());
    // Case does not matter to this filter, unlike that of the object list.
    EXPECT_EQ(topics(0, QStringLiteral("nvl")), (QStringList{"NVL", "NVL2"}));
    EXPECT_EQ(topics(1, QString()), (QStringList{"SELECT", "INSERT"}));
    // The filter works within the category: NVL belongs to FUNC, so DML has nothing to show.
    EXPECT_EQ(topics(1, QStringLiteral("NVL")), QStringList());
    // The filter may match anywhere in the name, here its last character.
    EXPECT_EQ(topics(2, QStringLiteral("2")), QStringList{"NVL2"});
}

TEST_F(GuideFixture, AChosenTopicShowsItsLinesReadOnly)
{
    topics(2, QString());
    // The second topic of FUNC, NVL2.
    guide->lvGuide->setCurrentItem(guide->lvGuide->topLevelItem(1));
    EXPECT_EQ(guide->lblSelGuid->text(), QStringLiteral("NVL2： 置換２"));
    EXPECT_EQ(guide->GuideText->text(), QStringLiteral("NVL2(A, B, C)"));
    EXPECT_TRUE(guide->GuideText->isReadOnly());
    // The popup handler sets the menu items by the state of the text at that moment, so it is run
    // again after the selection has changed.
    guide->GuideTextPopupPopup();
    EXPECT_FALSE(guide->Copy3->isEnabled());
    EXPECT_TRUE(guide->SelectAll3->isEnabled());
    guide->SelectAll3Click();
    guide->GuideTextPopupPopup();
    EXPECT_TRUE(guide->Copy3->isEnabled());
    EXPECT_FALSE(guide->SelectAll3->isEnabled());
}

TEST_F(GuideFixture, BracketedWordsOfATopicAreBlue)
{
    writeSql(BaseFolder + QStringLiteral("TELO.GUD"),
             {"[Index]", "0=ALL|すべて", "", "[DML|SELECT|検索]", "SELECT ＜列名＞ FROM ＜表名＞",
              "WHERE ＜条件", "  AND x ＞ 1"});
    // SetUp has already loaded the categories from the first file, so the flag is cleared to have
    // the new file read.
    guide->CategoriesLoaded = false;
    guide->LoadGuideCategories();
    topics(0, QString());
    guide->lvGuide->setCurrentItem(guide->lvGuide->topLevelItem(0));
    TEditorEx* text = guide->GuideText;
    ASSERT_EQ(text->lines(), 3);
    // The bracketed texts, brackets included; an opening bracket without its closing
    // one on its line colours nothing, nor does a closing one alone.
    auto coloured = [&](int line) {
        QString out;
        const long start = text->positionFromLineIndex(line, 0);
        const QString l = text->text(line);
        long pos = start;
        // Scintilla counts positions in bytes, and a full-width character takes several. The loop
        // therefore goes over the characters of the line and lets POSITIONAFTER move pos by a
        // whole character each time.
        for (const QChar c : l) {
            if (text->SendScintilla(QsciScintillaBase::SCI_INDICATORVALUEAT,
                                    zelvar::sqleditor::GuideBracketIndicator, pos))
                out += c;
            pos = text->SendScintilla(QsciScintillaBase::SCI_POSITIONAFTER, pos);
        }
        return out;
    };
    EXPECT_EQ(coloured(0), QStringLiteral("＜列名＞＜表名＞"));
    EXPECT_EQ(coloured(1), QString());
    EXPECT_EQ(coloured(2), QString());
    EXPECT_EQ(
        text->SendScintilla(QsciScintillaBase::SCI_INDICGETFORE, zelvar::sqleditor::GuideBracketIndicator),
        0xFF0000L)
        << "blue, as the platform writes colours (BGR)";
}

TEST(SyntaxSearch, TheAddressFollowsTheServerVersion)
{
    const QString v9 = zelvar::sqleditor::syntaxSearchAddress(QStringLiteral("9.2.0.1.0"));
    const QString v10 = zelvar::sqleditor::syntaxSearchAddress(QStringLiteral("10.2.0.1.0"));
    const QString v19 = zelvar::sqleditor::syntaxSearchAddress(QStringLiteral("19.3.0.0.0"));
    EXPECT_TRUE(v9.startsWith(QLatin1String("https://")));
    EXPECT_NE(v9, v10);
    EXPECT_NE(v10, v19);
    // Versions 11.2 and 19 share one address, while 9 and 10 each have their own.
    EXPECT_EQ(v19, zelvar::sqleditor::syntaxSearchAddress(QStringLiteral("11.2.0.1.0")));
}
