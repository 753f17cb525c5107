// The table view's definition face and the table and view property windows on the
// embedded server: the properties tree with its drop, enable and disable, the storage
// page of a standard and a temporary table, a view's text and plan saved as a plan
// file, grants with revoke, the lazy pages, the statistics and drop commands, and the
// read-only and non-DBA states.
#include "MessageRecorder.h"
#include "shell/MainFormFixture.h"

#include "browser/TableDefinition.h"
#include "browser/TableProperties.h"
#include "browser/TableView.h"
#include "browser/ViewProperties.h"
#include "components/EditorEx.h"
#include "core/DataModule.h"
#include "core/EventLog.h"
#include "core/ObjectActions.h"
#include "core/Settings.h"
#include "core/SettingsOutput.h"
#include "core/StorageReaders.h"
#include "oci/OCIDataSet.h"
#include "oci/OCIDatabase.h"
#include "platform/ExplainPlanFile.h"
#include "shell/WindowOpeners.h"
#include "treelist/PlanTree.h"
#include "treelist/TreeList.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>

using namespace zelvar::test;
using namespace zelvar::browser;

namespace {

// Gives each test a fresh pair of tables, with the real table view and property dialogs
// registered. Property dialogs opened through the main window are not run; a replaced runner just
// notes their titles. Tests that need a live dialog construct one on the stack, name its object
// and show it.
class TablePropsTest : public MainFormFixture {
protected:
    void SetUp() override
    {
        MainFormFixture::SetUp();
        REQUIRE_SERVER();
        registerTableViewWindow();
        registerTablePropertiesDialog();
        registerViewPropertiesDialog();
        ASSERT_TRUE(logon(appLogon(), QStringLiteral("<LOCAL>")));
        form().show();
        // These flags are global and several tests flip them, so each test starts from the same
        // state: a writable logon without DBA rights.
        OptAutoCommit = true;
        ReadOnlyLogon = false;
        IsDbaUser = false;
        db = dmMain->DB;
        makeFixtureTables();
        // Notes the title and returns 2 at once, so no modal dialog waits for input. The runner in
        // force before is kept and put back in TearDown, because this one captures the fixture.
        previousRunner = setPropertyDialogRunner([this](QDialog* d) {
            shownDialogs << d->windowTitle();
            return 2;
        });
    }
    void TearDown() override
    {
        setPropertyDialogRunner(previousRunner);
        // Any question raised while the views close is answered with No, whatever answer the test
        // had set.
        messages.setAnswer(zelvar::platform::IDNO);
        for (QMdiSubWindow* w : zelvar::shell::mdiChildren())
            if (zelvar::shell::windowAs<TfrmTableView>(w)) {
                // Deletes the window right after closing it instead of leaving that to the event
                // loop, so no table view is left when its class is unregistered and its table
                // dropped.
                w->close();
                delete w;
            }
        for (const char* c : {"TfrmTableView", "TfrmPropertieTable", "TfrmPropertieView"})
            zelvar::shell::unregisterWindowClass(QLatin1String(c));
        ReadOnlyLogon = false;
        IsDbaUser = false;
        // nothing left for the tests of other windows that list the schema's tables or columns
        dropFixtureTables();
        MainFormFixture::TearDown();
    }

    // The drops run quietly because the tables need not exist. Dropping a table also takes its
    // constraints, indexes and triggers with it, including indexes added by a test.
    void dropFixtureTables()
    {
        for (const char* t : {"TP_ITEMS", "TP_TEMP"})
            execQuietly(db, QStringLiteral("DROP TABLE %1").arg(QLatin1String(t)));
    }
    // Drops first, so that tables left by an interrupted run do not make the CREATE statements
    // fail.
    void makeFixtureTables()
    {
        dropFixtureTables();
        // One constraint of each kind the tree shows. The unique key spans three columns on
        // purpose, so that a reader returning one row per column would be noticed.
        exec(db, QStringLiteral("CREATE TABLE TP_ITEMS (ID NUMBER(6) CONSTRAINT PK_TP_ITEMS PRIMARY KEY, "
                                "A VARCHAR2(10), B VARCHAR2(10), C VARCHAR2(10), "
                                "QTY NUMBER(5) CONSTRAINT CK_TP_QTY CHECK (QTY > 0), "
                                "DEPTNO NUMBER(2) CONSTRAINT FK_TP_DEPT REFERENCES DEPT, "
                                "CONSTRAINT UK_TP_ABC UNIQUE (A, B, C))"));
        // An index on an expression, which has to be shown by its expression and not by a plain
        // column name.
        exec(db, QStringLiteral("CREATE INDEX IX_TP_UPPER ON TP_ITEMS (UPPER(A))"));
        // One row-level and one statement-level trigger with different events, so that timing and
        // event can be told apart in the lists.
        exec(db, QStringLiteral("CREATE OR REPLACE TRIGGER TR_TP_BI BEFORE INSERT ON TP_ITEMS FOR EACH ROW "
                                "BEGIN :NEW.A := UPPER(:NEW.A); END;"));
        exec(db, QStringLiteral("CREATE OR REPLACE TRIGGER TR_TP_AU AFTER UPDATE ON TP_ITEMS "
                                "BEGIN NULL; END;"));
        exec(db, QStringLiteral("CREATE GLOBAL TEMPORARY TABLE TP_TEMP (X NUMBER) ON COMMIT PRESERVE ROWS"));
    }

    // Events are handled twice, so that work queued during the first round is also done before a
    // test looks at the view.
    TfrmTableView* openView(const QString& name)
    {
        auto* view = zelvar::shell::windowAs<TfrmTableView>(
            form().OpenTableView(QStringLiteral("ZELVAR"), name, true));
        QApplication::processEvents();
        QApplication::processEvents();
        return view;
    }
    // The button flips between the data and the definition: call this once for a freshly opened
    // view, as a second click leads back to the data.
    static TfrmTableView* definitionOf(TfrmTableView* view)
    {
        view->btnView->click();
        QApplication::processEvents();
        return view;
    }
    // The groups have fixed places: 0 for constraints, 1 for indexes and 2 for triggers.
    static TTreeNode* group(TTableDefinitionPage* page, int index)
    {
        return page->tlPropertie->Items()->Root(index);
    }
    // Searches only the direct children and returns null if the name is not there, which the tests
    // also use to show that something is gone. They look nodes up again after each command,
    // because the commands reload the tree.
    static TTreeNode* child(TTreeNode* group, const QString& name)
    {
        for (int i = 0; i < group->Count(); ++i)
            if (group->Item(i)->Text() == name) return group->Item(i);
        return nullptr;
    }
    static void select(TTableDefinitionPage* page, TTreeNode* node) { page->tlPropertie->setSelected(node); }
    // Keeps the row order of the list, so the position of a name in the result is also its row
    // index.
    static QStringList texts(QTreeWidget* list, int column)
    {
        QStringList out;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            out << list->topLevelItem(i)->text(column);
        return out;
    }
    // Matches the names against column 0 and replaces the earlier selection. A name that is not in
    // the list is passed over.
    static void selectItems(QTreeWidget* list, const QStringList& names)
    {
        list->clearSelection();
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (names.contains(list->topLevelItem(i)->text(0))) list->topLevelItem(i)->setSelected(true);
    }
    // A stand-in modal dialog that fills the edited lines and returns result.
    void registerEditing(const QString& name, const QStringList& lines, int result = 1)
    {
        registered << name;
        zelvar::shell::WindowClass cls;
        // Name, lines and result are captured by value, because the dialog is called long after
        // this function has returned.
        cls.showModal = [this, name, lines, result](const zelvar::shell::WindowArgs& a) {
            // Recorded as class, type code and flag, for example "TfrmDropObjectDlg 1 1".
            modals << QStringLiteral("%1 %2 %3").arg(name).arg(a.typeCode).arg(a.flag ? 1 : 0);
            // Not every caller passes lines to edit, so the pointer may be null.
            if (a.editedLines) *a.editedLines = lines;
            return result;
        };
        zelvar::shell::registerWindowClass(name, cls);
    }
    // Returns the first field of the first row as text, or an empty string if there is no row.
    // Counts are therefore compared as "0" and "1".
    QString scalar(const QString& sql)
    {
        auto q = queryOn(db, sql);
        q->Open();
        return q->Eof() ? QString() : q->Fields(0)->AsString();
    }

    TOCIDatabase* db = nullptr;
    QStringList shownDialogs;
    PropertyDialogRunner previousRunner;
};

TEST_F(TablePropsTest, DefinitionFaceShowsOneNodePerConstraintIndexAndTrigger)
{
    TfrmTableView* view = definitionOf(openView(QStringLiteral("TP_ITEMS")));
    ASSERT_TRUE(view);
    TTableDefinitionPage* page = view->tabDefInfo;
    EXPECT_EQ(view->pcView->currentWidget(), page);
    EXPECT_TRUE(view->pmPropertie->isChecked());
    ASSERT_EQ(page->tlPropertie->Items()->RootCount(), 3);
    EXPECT_EQ(group(page, 0)->Text(), "制約");
    EXPECT_EQ(group(page, 1)->Text(), "インデックス");
    EXPECT_EQ(group(page, 2)->Text(), "トリガー");
    EXPECT_EQ(group(page, 0)->ImageIndex, 36);

    // The content is compared by a fragment only, as the whole definition text also holds parts
    // that do not matter here. Sub-items 0, 1 and 2 of a node are its type, content and state.
    struct Expect {
        const char* name;
        int image;
        const char* type;
        const char* contentPart;
    };
    const Expect constraints[] = {{"PK_TP_ITEMS", 22, "PRIMARY KEY", "ID"},
                                  {"UK_TP_ABC", 25, "UNIQUE", "A, B, C"},
                                  {"FK_TP_DEPT", 23, "FOREIGN KEY", "REFERENCES"},
                                  {"CK_TP_QTY", 24, "CHECK", "QTY > 0"}};
    // Four nodes for four constraints: UK_TP_ABC covers three columns but counts once, with "A, B,
    // C" as its content.
    EXPECT_EQ(group(page, 0)->Count(), 4);
    for (const Expect& e : constraints) {
        TTreeNode* node = child(group(page, 0), QLatin1String(e.name));
        ASSERT_TRUE(node) << e.name;
        EXPECT_EQ(node->ImageIndex, e.image) << e.name;
        EXPECT_EQ(node->SubItems().value(0), QLatin1String(e.type)) << e.name;
        EXPECT_TRUE(node->SubItems().value(1).contains(QLatin1String(e.contentPart)))
            << e.name << " " << node->SubItems().value(1).toStdString();
        EXPECT_EQ(node->SubItems().value(2), "ENABLED") << e.name;
    }
    TTreeNode* index = child(group(page, 1), QStringLiteral("IX_TP_UPPER"));
    ASSERT_TRUE(index);
    EXPECT_EQ(index->SubItems().value(0), "FUNCTION INDEX");
    EXPECT_TRUE(index->SubItems().value(1).contains(QStringLiteral("UPPER")))
        << index->SubItems().value(1).toStdString();
    EXPECT_EQ(index->SubItems().value(2), "ENABLED");
    EXPECT_EQ(group(page, 2)->Count(), 2);
    TTreeNode* trigger = child(group(page, 2), QStringLiteral("TR_TP_BI"));
    ASSERT_TRUE(trigger);
    EXPECT_EQ(trigger->ImageIndex, 12);
    EXPECT_EQ(trigger->SubItems().value(0), "BEFORE EACH ROW");
    EXPECT_EQ(trigger->SubItems().value(1), "INSERT");
    EXPECT_EQ(trigger->SubItems().value(2), "ENABLED");

    // Columns with the key image; the table pages shown, the view pages hidden.
    EXPECT_EQ(texts(page->lvTableDef, 0).first(), "ID");
    EXPECT_EQ(itemImage(page->lvTableDef->topLevelItem(0)), 1);
    EXPECT_TRUE(page->pcDefinition->isTabVisible(page->pcDefinition->indexOf(page->tabPropertie)));
    EXPECT_FALSE(page->pcDefinition->isTabVisible(page->pcDefinition->indexOf(page->tabText)));
    EXPECT_FALSE(page->pcDefinition->isTabVisible(page->pcDefinition->indexOf(page->tabExplanPlan)));
    // Standard storage with the extents in KB.
    EXPECT_FALSE(page->Storage->temporaryShown());
    EXPECT_FALSE(page->Storage->InpTableSpace->text().isEmpty());
    // The field shows KB and the global holds bytes, so a shown 64 would stand for 65536.
    EXPECT_EQ(page->Storage->InpInitialExtent->text().toInt() * 1024, TableStorage.InitialExtent);

    // Back to the data sheet and again: the dictionary is not read again.
    view->btnView->click();
    EXPECT_EQ(view->pcView->currentWidget(), view->tabData);
    EXPECT_TRUE(view->pmData->isChecked());
    // This index is made behind the view's back. If going back to the definition read the
    // dictionary again, IX_TP_B would turn up in the tree.
    exec(db, QStringLiteral("CREATE INDEX IX_TP_B ON TP_ITEMS (B)"));
    view->btnView->click();
    EXPECT_FALSE(child(group(page, 1), QStringLiteral("IX_TP_B")));
}

TEST_F(TablePropsTest, DefinitionFaceDropsAndTogglesWithReload)
{
    TfrmTableView* view = definitionOf(openView(QStringLiteral("TP_ITEMS")));
    TTableDefinitionPage* page = view->tabDefInfo;
    ASSERT_EQ(page->tlPropertie->Items()->RootCount(), 3);

    // The drop question defaults to No; No changes nothing.
    select(page, child(group(page, 0), QStringLiteral("CK_TP_QTY")));
    messages.shown.clear();
    messages.setAnswer(zelvar::platform::IDNO);
    page->pmDeleteObject1Click();
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown.first().text, "制約 ( CK_TP_QTY ) を削除しますか？");
    // With the second button as default, pressing Enter on the question does not drop anything.
    EXPECT_TRUE(messages.shown.first().flags & zelvar::platform::MB_DEFBUTTON2);
    EXPECT_TRUE(child(group(page, 0), QStringLiteral("CK_TP_QTY")));
    // The dictionary is asked as well, since the tree alone could show an outdated state.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM USER_CONSTRAINTS WHERE CONSTRAINT_NAME='CK_TP_QTY'"), "1");

    messages.setAnswer(zelvar::platform::IDYES);
    // No new selection is needed, because the refused drop left the tree and its selected node in
    // place.
    page->pmDeleteObject1Click();
    // The question is recorded before the result, so the last message is the one that reports the
    // drop.
    EXPECT_EQ(messages.shown.last().text, "制約 ( CK_TP_QTY ) を削除しました。");
    EXPECT_FALSE(child(group(page, 0), QStringLiteral("CK_TP_QTY")));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM USER_CONSTRAINTS WHERE CONSTRAINT_NAME='CK_TP_QTY'"), "0");

    // Disable and enable a trigger and a constraint: the tree shows the new states.
    select(page, child(group(page, 2), QStringLiteral("TR_TP_AU")));
    // The tree was reloaded after the drop, so the test first makes sure that the new node really
    // is the selected one.
    ASSERT_TRUE(page->tlPropertie->Selected());
    ASSERT_EQ(page->tlPropertie->Selected()->Text(), "TR_TP_AU");
    // Called directly in place of opening the menu. It sets the captions and the visible items for
    // the selected node, here naming a trigger and further down a constraint.
    page->PropertiePopupPopup();
    EXPECT_EQ(page->pmEnable1->text(), "トリガーを使用可にする");
    EXPECT_TRUE(page->pmDisable1->isVisible());
    // Code 2 disables and code 1 enables. The answer is still Yes from the drop above, in case the
    // command asks.
    page->pmEnableClick(2);
    EXPECT_EQ(child(group(page, 2), QStringLiteral("TR_TP_AU"))->SubItems().value(2), "DISABLED");
    select(page, child(group(page, 0), QStringLiteral("FK_TP_DEPT")));
    page->PropertiePopupPopup();
    EXPECT_EQ(page->pmDisable1->text(), "制約を使用不可にする");
    page->pmEnableClick(2);
    EXPECT_EQ(child(group(page, 0), QStringLiteral("FK_TP_DEPT"))->SubItems().value(2), "DISABLED");
    // The disable reloaded the tree, so the constraint has to be selected again before it can be
    // enabled.
    select(page, child(group(page, 0), QStringLiteral("FK_TP_DEPT")));
    page->pmEnableClick(1);
    EXPECT_EQ(child(group(page, 0), QStringLiteral("FK_TP_DEPT"))->SubItems().value(2), "ENABLED");

    // An index cannot be enabled: the not-available message, then a reload.
    select(page, child(group(page, 1), QStringLiteral("IX_TP_UPPER")));
    page->PropertiePopupPopup();
    EXPECT_FALSE(page->pmEnable1->isVisible());
    messages.shown.clear();
    // The menu hides this item for an index, but the command can still be reached directly and
    // then has to answer by itself.
    page->pmEnableClick(1);
    ASSERT_FALSE(messages.shown.isEmpty());
    EXPECT_EQ(messages.shown.first().text, "この機能は、現在のバージョンではご使用になれません！");

    // A read-only logon hides every changing command.
    ReadOnlyLogon = true;
    select(page, child(group(page, 2), QStringLiteral("TR_TP_AU")));
    page->PropertiePopupPopup();
    for (QAction* a : {page->pmNewObject1, page->pmEditObject1, page->pmDeleteObject1, page->pmEnable1})
        EXPECT_FALSE(a->isVisible());
    EXPECT_TRUE(page->pmCopy1->isVisible());
}

TEST_F(TablePropsTest, TemporaryTableShowsItsDuration)
{
    TfrmTableView* view = definitionOf(openView(QStringLiteral("TP_TEMP")));
    TTableDefinitionPage* page = view->tabDefInfo;
    // TP_TEMP was created with ON COMMIT PRESERVE ROWS, so the preserve button must be set and the
    // delete button not.
    EXPECT_TRUE(page->Storage->temporaryShown());
    EXPECT_TRUE(page->Storage->rbPreserveRows->isChecked());
    EXPECT_FALSE(page->Storage->rbDeleteRows->isChecked());
}

TEST_F(TablePropsTest, ViewFaceExplainsItsQueryAndSavesThePlan)
{
    // QTY has no index, so the condition can only be answered by reading all of TP_ITEMS, and the
    // plan must hold a full scan. OR REPLACE lets the test run again while an earlier TP_VIEW is
    // still there.
    exec(db, QStringLiteral("CREATE OR REPLACE VIEW TP_VIEW AS SELECT A, QTY FROM TP_ITEMS WHERE QTY > 1"));
    TfrmTableView* view = definitionOf(openView(QStringLiteral("TP_VIEW")));
    ASSERT_TRUE(view);
    TTableDefinitionPage* page = view->tabDefInfo;
    EXPECT_TRUE(page->pcDefinition->isTabVisible(page->pcDefinition->indexOf(page->tabText)));
    EXPECT_FALSE(page->pcDefinition->isTabVisible(page->pcDefinition->indexOf(page->tabPropertie)));
    EXPECT_TRUE(page->SQLText->text().contains(QStringLiteral("SELECT"), Qt::CaseInsensitive));
    ASSERT_FALSE(page->FExplainRows.isEmpty()) << EventLogLines.join("\n").toStdString();
    bool fullScan = false;
    QStringList objects;
    // Goes through the nodes of all levels, as the scan lies below the root. Steps that work on no
    // object have an empty first sub-item and are left out of the names.
    for (TTreeNode* node : page->tlExplan->Items()->AllNodes()) {
        fullScan = fullScan || zelvar::treelist::isFullScanNode(node);
        if (!node->SubItems().value(0).isEmpty()) objects << node->SubItems().value(0);
    }
    EXPECT_TRUE(fullScan) << page->tlExplan->treeText().toStdString();
    // The plan names the real tables with their owner.
    EXPECT_TRUE(objects.contains(QStringLiteral("ZELVAR.TP_ITEMS"))) << objects.join(",").toStdString();

    // No selected node: the object items are hidden.
    page->tlExplan->setSelected(nullptr);
    page->ExplanPlanPopupPopup();
    EXPECT_FALSE(page->Open2->isVisible());
    EXPECT_FALSE(page->Property2->isVisible());

    // Saved with the upper-cased name and read back by the plan file reader.
    OptSqlFolder = tmp.file("sql");
    QDir().mkpath(OptSqlFolder);
    // Stands in for the file dialog and returns a lower-case name. The replacement is global, so
    // the old function is put back right after saving.
    PlanFileDialog old = setPlanFileDialog([this](QFileDialog&) { return tmp.file("sql/plan1.exp"); });
    page->SaveExplan2Click();
    setPlanFileDialog(old);
    QStringList lines;
    QList<TExplainRow> rows;
    // Only the file name is upper-cased, not the folder: "sql/plan1.exp" is found as
    // "sql/PLAN1.EXP". On a case-sensitive file system the typed name would not open.
    ASSERT_TRUE(zelvar::platform::ReadExplainPlanFile(tmp.file("sql/PLAN1.EXP"), lines, rows));
    // The same number of rows on both sides shows that no plan step was lost between writing and
    // reading.
    EXPECT_EQ(rows.size(), page->FExplainRows.size());
    EXPECT_TRUE(lines.join("\n").contains(QStringLiteral("SELECT"), Qt::CaseInsensitive));
}

TEST_F(TablePropsTest, TablePropertiesReadsLazyPagesOnce)
{
    // Owner and object have to be set before show(), because showing the dialog is what fills its
    // title and lists from them.
    TfrmPropertieTable dialog(&form());
    dialog.SetOwnerName(QStringLiteral("ZELVAR"));
    dialog.SetObjectName(QStringLiteral("TP_ITEMS"));
    dialog.show();
    QApplication::processEvents();
    EXPECT_EQ(dialog.windowTitle(), "テーブルのプロパティ - ZELVAR.TP_ITEMS");
    EXPECT_EQ(dialog.lblObjectName->text(), "TP_ITEMS");
    EXPECT_EQ(dialog.lblOwner->text(), "ZELVAR");
    EXPECT_FALSE(dialog.lblCount->isVisible()); // not a DBA
    // The six columns are ID, A, B, C, QTY and DEPTNO.
    EXPECT_EQ(texts(dialog.lvTableDef, 0).size(), 6);
    EXPECT_EQ(texts(dialog.lvConstraint, 0).size(), 4);
    const int uk = int(texts(dialog.lvConstraint, 0).indexOf("UK_TP_ABC"));
    ASSERT_GE(uk, 0);
    // Column 2 holds the state, a circle for enabled and a cross for disabled; column 3 holds the
    // key columns in their order.
    EXPECT_EQ(dialog.lvConstraint->topLevelItem(uk)->text(2), "○");
    EXPECT_EQ(dialog.lvConstraint->topLevelItem(uk)->text(3), "A, B, C");
    // Making a row the current one fills the definition text and its heading below the list.
    dialog.lvConstraint->setCurrentItem(dialog.lvConstraint->topLevelItem(uk));
    EXPECT_EQ(dialog.lblConstraintDef->text(), "制約の定義：UK_TP_ABC");
    EXPECT_TRUE(dialog.ConstraintDef->text().contains(QStringLiteral("UNIQUE")));

    // Pages read on their first visit only.
    dialog.pcPropertie->setCurrentWidget(dialog.tabTableSpace);
    // Leaves the page and comes back, so that the counter would reach 2 if a visit always read the
    // storage again.
    dialog.pcPropertie->setCurrentWidget(dialog.tabWhole);
    dialog.pcPropertie->setCurrentWidget(dialog.tabTableSpace);
    EXPECT_EQ(dialog.FStorageReads, 1);
    EXPECT_TRUE(dialog.FStorageLoaded);
    // The rows for the figures are there even though this test has gathered no statistics for the
    // new table.
    EXPECT_EQ(dialog.lvAnalyze->topLevelItemCount(), 8);
    EXPECT_EQ(dialog.lvAnalyze->topLevelItem(0)->text(0), "NUM_ROWS");
    EXPECT_TRUE(dialog.btnDeleteAnalyzeInfo->isEnabled());
    dialog.pcPropertie->setCurrentWidget(dialog.tabIndex);
    // The primary key and the unique key have indexes of their own, but only the separately
    // created one is listed here.
    EXPECT_EQ(texts(dialog.lvIndex, 0), QStringList{"IX_TP_UPPER"});
    dialog.pcPropertie->setCurrentWidget(dialog.tabTrigger);
    // The triggers are listed by name, which makes row 1 TR_TP_BI in the checks that follow.
    EXPECT_EQ(texts(dialog.lvTrigger, 0), QStringList({"TR_TP_AU", "TR_TP_BI"}));
    dialog.lvTrigger->setCurrentItem(dialog.lvTrigger->topLevelItem(1));
    EXPECT_TRUE(dialog.TriggerBody->toPlainText().contains(QStringLiteral("UPPER")));

    // Disabling a trigger shown enabled, then enabling it again.
    selectItems(dialog.lvTrigger, {"TR_TP_BI"});
    dialog.SetTriggerState(QStringLiteral("DISABLE"));
    EXPECT_EQ(dialog.lvTrigger->topLevelItem(1)->text(3), "×");
    selectItems(dialog.lvTrigger, {"TR_TP_BI"});
    dialog.SetTriggerState(QStringLiteral("ENABLE"));
    EXPECT_EQ(dialog.lvTrigger->topLevelItem(1)->text(3), "○");
}

TEST_F(TablePropsTest, ConstraintCommandsActOnTheShownStateAndRebuildKeyIndexes)
{
    // Disabled before the dialog opens, so that the list already shows it with a cross when it is
    // first read.
    exec(db, QStringLiteral("ALTER TABLE TP_ITEMS DISABLE CONSTRAINT FK_TP_DEPT"));
    TfrmPropertieTable dialog(&form());
    dialog.SetOwnerName(QStringLiteral("ZELVAR"));
    dialog.SetObjectName(QStringLiteral("TP_ITEMS"));
    dialog.show();
    QApplication::processEvents();
    // Looks the row up on every call, so it also works after the list has been refilled. An absent
    // constraint gives an empty string, which matches neither of the two marks.
    auto state = [&](const QString& name) {
        const int row = int(texts(dialog.lvConstraint, 0).indexOf(name));
        return row < 0 ? QString() : dialog.lvConstraint->topLevelItem(row)->text(2);
    };
    ASSERT_EQ(state("FK_TP_DEPT"), "×");
    // Enabling a mix enables the disabled one and leaves the enabled one alone.
    selectItems(dialog.lvConstraint, {"FK_TP_DEPT", "CK_TP_QTY"});
    // Emptied so that it holds only what the next command writes. CK_TP_QTY missing from it then
    // shows that no statement was issued for the constraint already enabled.
    EventLogLines.clear();
    dialog.SetConstraintState(QStringLiteral("ENABLE"));
    EXPECT_EQ(state("FK_TP_DEPT"), "○");
    EXPECT_EQ(state("CK_TP_QTY"), "○");
    EXPECT_FALSE(EventLogLines.join("\n").contains(QStringLiteral("CK_TP_QTY")))
        << EventLogLines.join("\n").toStdString();

    // The rebuild item shows for a key constraint and rebuilds its index.
    selectItems(dialog.lvConstraint, {"PK_TP_ITEMS"});
    // Selecting a row does not make it the current one, so both are set, as a click by the user
    // would do.
    dialog.lvConstraint->setCurrentItem(
        dialog.lvConstraint->topLevelItem(int(texts(dialog.lvConstraint, 0).indexOf("PK_TP_ITEMS"))));
    messages.shown.clear();
    dialog.RebuildSelectedIndexes(true);
    ASSERT_FALSE(messages.shown.isEmpty());
    EXPECT_EQ(messages.shown.last().text, "インデックスの再構築が完了しました｡")
        << EventLogLines.join("\n").toStdString();
}

TEST_F(TablePropsTest, StoragePageIsReadAgainAfterAFailedRead)
{
    TfrmPropertieTable dialog(&form());
    dialog.SetOwnerName(QStringLiteral("ZELVAR"));
    dialog.SetObjectName(QStringLiteral("TP_ITEMS"));
    dialog.show();
    QApplication::processEvents();
    // A lost session fails the read: the page stays unread and is read on the next visit.
    db->Close();
    // The attempt itself is counted although it fails, which is why the counter stands at 2 after
    // the successful read at the end.
    dialog.pcPropertie->setCurrentWidget(dialog.tabTableSpace);
    EXPECT_FALSE(dialog.FStorageLoaded);
    // The page has to be left first, because choosing the page that is already current does not
    // count as a new visit.
    dialog.pcPropertie->setCurrentWidget(dialog.tabWhole);
    ASSERT_TRUE(logon(appLogon(), QStringLiteral("<LOCAL>")));
    dialog.pcPropertie->setCurrentWidget(dialog.tabTableSpace);
    EXPECT_TRUE(dialog.FStorageLoaded);
    EXPECT_EQ(dialog.FStorageReads, 2);
}

TEST_F(TablePropsTest, StatisticsButtonsAndRowCountFollowTheLogon)
{
    struct Case {
        const char* owner;
        const char* table;
        bool readOnly;
        bool enabled;
    };
    // The button needs a writable logon and a table the user may analyse: SYS.DUAL is refused to
    // this user although the logon is writable.
    const Case cases[] = {{"ZELVAR", "TP_ITEMS", false, true},
                          {"ZELVAR", "TP_ITEMS", true, false},
                          {"SYS", "DUAL", false, false}};
    for (const Case& c : cases) {
        ReadOnlyLogon = c.readOnly;
        TfrmPropertieTable dialog(&form());
        dialog.SetOwnerName(QLatin1String(c.owner));
        dialog.SetObjectName(QLatin1String(c.table));
        dialog.show();
        QApplication::processEvents();
        dialog.pcPropertie->setCurrentWidget(dialog.tabTableSpace);
        EXPECT_EQ(dialog.btnDeleteAnalyzeInfo->isEnabled(), c.enabled) << c.owner << c.readOnly;
        // The drop and revoke items depend on the read-only flag alone, so they stay visible for
        // SYS.DUAL too.
        EXPECT_EQ(dialog.Delete3->isVisible(), !c.readOnly);
        EXPECT_EQ(dialog.Revoke1->isVisible(), !c.readOnly);
    }
    ReadOnlyLogon = false;

    // A DBA sees the analysed row count.
    exec(db, QStringLiteral("INSERT INTO TP_ITEMS (ID, A, QTY) VALUES (1, 'x', 1)"));
    exec(db, QStringLiteral("INSERT INTO TP_ITEMS (ID, A, QTY) VALUES (2, 'y', 2)"));
    // The dialog shows the count stored with the statistics. Without this step the two inserted
    // rows would not appear in it.
    ASSERT_TRUE(ComputeStatistics(0, QStringLiteral("ZELVAR"), QStringLiteral("TP_ITEMS")));
    ASSERT_TRUE(logon(dbaLogon(), QStringLiteral("<LOCAL>")));
    // Set by hand after the second logon, as the fixture had fixed the flag to false.
    IsDbaUser = true;
    TfrmPropertieTable dialog(&form());
    dialog.SetOwnerName(QStringLiteral("ZELVAR"));
    dialog.SetObjectName(QStringLiteral("TP_ITEMS"));
    dialog.show();
    QApplication::processEvents();
    EXPECT_TRUE(dialog.lblCount->isVisible()) << EventLogLines.join("\n").toStdString();
    EXPECT_EQ(dialog.lblCount->text(), "2");
    // Without statistics there is no count to show (not a count of 0).
    ASSERT_TRUE(DeleteStatistics(0, QStringLiteral("ZELVAR"), QStringLiteral("TP_ITEMS")));
    {
        // A second dialog is needed, since the first one read its count when it was shown. The
        // heading has to disappear together with the number.
        TfrmPropertieTable unanalysed(&form());
        unanalysed.SetOwnerName(QStringLiteral("ZELVAR"));
        unanalysed.SetObjectName(QStringLiteral("TP_ITEMS"));
        unanalysed.show();
        QApplication::processEvents();
        EXPECT_FALSE(unanalysed.lblCount->isVisible()) << unanalysed.lblCount->text().toStdString();
        EXPECT_FALSE(unanalysed.lblCountTitle->isVisible());
    }

    // A DBA opens the tablespace in the tablespace dialog.
    QStringList tablespace;
    registered << QStringLiteral("TfrmCreateTabSpace");
    zelvar::shell::WindowClass cls;
    // Captures a local list by reference, so it may only be called while this test runs; the click
    // below is the one call.
    cls.showModal = [&tablespace](const zelvar::shell::WindowArgs& a) {
        tablespace << a.mode << a.objectOwner << a.objectName << a.text;
        return 2;
    };
    zelvar::shell::registerWindowClass(QStringLiteral("TfrmCreateTabSpace"), cls);
    dialog.pcPropertie->setCurrentWidget(dialog.tabTableSpace);
    ASSERT_TRUE(dialog.Storage->btnTableSpace->isEnabled());
    dialog.Storage->btnTableSpace->click();
    // The dialog gets mode, owner, tablespace name and database text in that order; the last is
    // the text given at logon.
    EXPECT_EQ(tablespace, QStringList({"E", "SYSTEM", dialog.Storage->InpTableSpace->text(), "<LOCAL>"}));
}

TEST_F(TablePropsTest, DroppingIndexesStopsAtAFailureUnlessErrorsAreIgnored)
{
    // The last letter of the index name is also its column: IX_TP_B is built on B and IX_TP_C on
    // C.
    for (const char* ix : {"IX_TP_B", "IX_TP_C"})
        exec(db, QStringLiteral("CREATE INDEX %1 ON TP_ITEMS (%2)")
                     .arg(QLatin1String(ix), QLatin1String(ix).right(1)));
    // The strict pass comes first, because it leaves IX_TP_C in place for the second pass.
    for (bool ignore : {false, true}) {
        registerEditing(QStringLiteral("TfrmDropObjectDlg"),
                        ignore ? QStringList{"cbDropError"} : QStringList{});
        TfrmPropertieTable dialog(&form());
        dialog.SetOwnerName(QStringLiteral("ZELVAR"));
        dialog.SetObjectName(QStringLiteral("TP_ITEMS"));
        dialog.show();
        QApplication::processEvents();
        dialog.pcPropertie->setCurrentWidget(dialog.tabIndex);
        // IX_TP_UPPER from the fixture and the two made above.
        ASSERT_EQ(dialog.lvIndex->topLevelItemCount(), 3);
        // The middle one is gone already: its drop fails.
        dialog.lvIndex->clear();
        // The list is filled by hand so that the order of the drops is certain: one that works,
        // one that fails, one that works.
        addListItem(dialog.lvIndex, {"IX_TP_B"}, 1);
        addListItem(dialog.lvIndex, {"IX_TP_GONE"}, 1);
        addListItem(dialog.lvIndex, {"IX_TP_C"}, 1);
        dialog.lvIndex->selectAll();
        dialog.DropSelected(dialog.lvIndex, 1);
        EXPECT_EQ(modals.last(), "TfrmDropObjectDlg 1 1");
        EXPECT_EQ(OptIgnoreDropErrors, ignore);
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM USER_INDEXES WHERE INDEX_NAME='IX_TP_B'"), "0");
        // Without ignoring, IX_TP_B is dropped, IX_TP_GONE fails and IX_TP_C is never reached, so
        // its count stays 1. With ignoring, the loop goes on and the count becomes 0.
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM USER_INDEXES WHERE INDEX_NAME='IX_TP_C'"), ignore ? "0" : "1")
            << ignore;
        // The list was read again.
        EXPECT_FALSE(texts(dialog.lvIndex, 0).contains("IX_TP_GONE"));
        // Puts back what the strict pass dropped, so that the second pass again starts with three
        // indexes.
        if (!ignore) exec(db, QStringLiteral("CREATE INDEX IX_TP_B ON TP_ITEMS (B)"));
    }
}

TEST_F(TablePropsTest, GrantAndRevokeRefillTheGrantList)
{
    // Only the flag changes, which enables the grant button. The session is still that of the
    // owner, who may grant on the table.
    IsDbaUser = true;
    registered << QStringLiteral("TfrmGrantObject") << QStringLiteral("TfrmRevokeObject");
    zelvar::shell::WindowClass grant;
    // Really grants the right and reports success, so the new row can only come from the page
    // reading the grants again.
    grant.showModal = [this](const zelvar::shell::WindowArgs& a) {
        exec(db, QStringLiteral("GRANT SELECT ON %1 TO PUBLIC").arg(a.objectName));
        return 1;
    };
    zelvar::shell::registerWindowClass(QStringLiteral("TfrmGrantObject"), grant);
    zelvar::shell::WindowClass revoke;
    // Runs no SQL: it empties the lines it is handed and returns 1, and the grant list must be
    // empty afterwards.
    revoke.showModal = [](const zelvar::shell::WindowArgs& a) {
        if (a.editedLines) a.editedLines->clear();
        return 1;
    };
    zelvar::shell::registerWindowClass(QStringLiteral("TfrmRevokeObject"), revoke);

    TfrmPropertieTable dialog(&form());
    dialog.SetOwnerName(QStringLiteral("ZELVAR"));
    dialog.SetObjectName(QStringLiteral("TP_ITEMS"));
    dialog.show();
    QApplication::processEvents();
    EXPECT_TRUE(dialog.btnGrant->isEnabled());
    dialog.pcPropertie->setCurrentWidget(dialog.tabGrant);
    EXPECT_EQ(dialog.lvGrant->topLevelItemCount(), 0);
    dialog.btnGrant->click();
    ASSERT_EQ(dialog.lvGrant->topLevelItemCount(), 1);
    EXPECT_EQ(dialog.lvGrant->topLevelItem(0)->text(0), "PUBLIC");
    EXPECT_EQ(dialog.lvGrant->topLevelItem(0)->text(1), "SELECT");
    dialog.lvGrant->topLevelItem(0)->setSelected(true);
    dialog.Revoke1Click();
    EXPECT_EQ(dialog.lvGrant->topLevelItemCount(), 0);

    // The view window's grant page the same way, with its own type code.
    TfrmPropertieView view(&form());
    view.SetOwnerName(QStringLiteral("ZELVAR"));
    view.SetObjectName(QStringLiteral("V_ORDER_TOTALS"));
    view.show();
    QApplication::processEvents();
    view.pcPropertie->setCurrentWidget(view.tabGrant);
    EXPECT_TRUE(view.FGrantLoaded);
    view.btnGrant->click();
    EXPECT_EQ(texts(view.lvGrant, 0), QStringList{"PUBLIC"});
    // The view belongs to the demo schema and outlives this test, so the grant is taken back here.
    exec(db, QStringLiteral("REVOKE SELECT ON V_ORDER_TOTALS FROM PUBLIC"));
}

TEST_F(TablePropsTest, ViewPropertiesShowTextPlanAndNoRowCount)
{
    TfrmPropertieView dialog(&form());
    dialog.SetOwnerName(QStringLiteral("ZELVAR"));
    dialog.SetObjectName(QStringLiteral("V_ORDER_TOTALS"));
    dialog.show();
    QApplication::processEvents();
    EXPECT_EQ(dialog.windowTitle(), "ビューのプロパティ - ZELVAR.V_ORDER_TOTALS");
    EXPECT_FALSE(dialog.lblCount->isVisible());
    EXPECT_GT(dialog.lvTableDef->topLevelItemCount(), 1);
    EXPECT_EQ(itemImage(dialog.lvTableDef->topLevelItem(0)), 116);
    EXPECT_TRUE(dialog.SQLText->text().contains(QStringLiteral("SELECT"), Qt::CaseInsensitive));
    // indexOf() gives -1 for a page that is not in the tab widget, so this shows that the plan
    // page was kept for a view of the user's own.
    EXPECT_GE(dialog.pcPropertie->indexOf(dialog.tabExplan), 0);
    // The test never switches to the plan page, so the plan has been read without a visit to it.
    EXPECT_FALSE(dialog.FExplainRows.isEmpty());
    EXPECT_FALSE(dialog.btnGrant->isEnabled()); // not a DBA

    // The plan pop-up: with nodes but no selection only the save item is usable.
    dialog.tlExplan->setSelected(nullptr);
    dialog.ExplanPlanPopupPopup();
    EXPECT_TRUE(dialog.SaveExplan1->isEnabled());
    EXPECT_FALSE(dialog.Property1->isVisible());
    // Saving twice proposes the last file name in the SQL folder.
    OptSqlFolder = tmp.file("sql");
    QDir().mkpath(OptSqlFolder);
    QStringList proposed;
    // Notes the name the dialog proposes before answering. It captures locals by reference, so the
    // old function has to be back in place before the test ends.
    PlanFileDialog old = setPlanFileDialog([&](QFileDialog& d) {
        proposed << d.selectedFiles().value(0);
        return tmp.file("sql/view.exp");
    });
    dialog.SaveExplan1Click();
    dialog.SaveExplan1Click();
    setPlanFileDialog(old);
    ASSERT_EQ(proposed.size(), 2);
    // The first save was answered with view.exp and stored as VIEW.EXP; the second dialog must
    // propose that stored name.
    EXPECT_TRUE(proposed.at(1).endsWith(QStringLiteral("VIEW.EXP"))) << proposed.at(1).toStdString();
    EXPECT_TRUE(QFileInfo::exists(tmp.file("sql/VIEW.EXP")));

    // A view of another owner shows no plan page.
    EXPECT_TRUE(viewPlanShown(QStringLiteral("zelvar"), QStringLiteral("ZELVAR")));
    // The two names in the call above differ only in case and count as the same owner; here they
    // are different owners.
    EXPECT_FALSE(viewPlanShown(QStringLiteral("ZELVAR"), QStringLiteral("SYS")));
}

TEST_F(TablePropsTest, MainWindowOpensThePropertyDialogs)
{
    form().ShowTableProperties(QStringLiteral("ZELVAR"), QStringLiteral("DEPT"));
    form().ShowViewProperties(QStringLiteral("ZELVAR"), QStringLiteral("V_ORDER_TOTALS"));
    // The titles end after the dash, because the replaced runner never shows the dialogs and the
    // object name is added only on showing.
    EXPECT_EQ(shownDialogs, QStringList({"テーブルのプロパティ - ", "ビューのプロパティ - "}));
    // The table view's property button opens them by the object type.
    TfrmTableView* view = openView(QStringLiteral("DEPT"));
    ASSERT_TRUE(view->btnPropertie->isEnabled());
    view->btnPropertie->click();
    // The two dialogs opened from the main window were noted before, so the button accounts for
    // the third.
    EXPECT_EQ(shownDialogs.size(), 3);
}

} // namespace
