// The object browser's commands on the embedded server: the filter and its history, the
// pop-up menus, dropping, compiling, statistics, index maintenance, copies by the dialog
// and by drag and drop, renames, trigger and constraint states, and the grant dialog's
// arguments. The drop, analyze and grant dialogs are stand-ins that answer as the real
// ones do.
#include "BrowserFixture.h"

#include "browser/BrowserCommands.h"
#include "browser/ObjectDrag.h"
#include "browser/TableCopy.h"
#include "core/ObjectActions.h"
#include "core/ObjectTypes.h"
#include "core/SettingsHistory.h"
#include "core/SettingsValues.h"
#include "platform/IniFile.h"
#include "platform/Screen.h"
#include "shell/WindowOpeners.h"

#include <QAction>
#include <QButtonGroup>
#include <QCursor>
#include <QDrag>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>

using namespace zelvar::test;
using zelvar::shell::WindowArgs;

namespace {

class BrowserCmdsFlows : public BrowserFixture {
protected:
    void SetUp() override
    {
        OptAlwaysNewest = true;
        // The drop confirmation: the boxes the test chose.
        registerStandIn(QStringLiteral("TfrmDropObjectDlg"), [this](const WindowArgs& a) {
            // One entry for each call, made of type code and flag: dropping tables gives "0 1",
            // dropping a constraint "21 0".
            dropCalls << QStringLiteral("%1 %2").arg(a.typeCode).arg(a.flag);
            // editedLines is how the dialog hands back its boxes; a caller that wants no lines
            // passes none.
            if (a.editedLines) *a.editedLines = dropBoxes;
            return dropResult;
        });
        // The answer is read when the dialog is called, not when it is registered, so a test can
        // change analyzeAnswer between two clicks.
        registerStandIn(QStringLiteral("TfrmSetAnalyze"), [this](const WindowArgs& a) {
            if (a.editedLines) *a.editedLines = analyzeAnswer;
            return 1;
        });
        registerStandIn(QStringLiteral("TfrmGrantObject"), [this](const WindowArgs& a) {
            // Recorded as owner, name and type code, for example "OWNER.BCG_A 0".
            grantCalls << QStringLiteral("%1.%2 %3").arg(a.objectOwner, a.objectName).arg(a.typeCode);
            return 1;
        });
    }
    void TearDown() override
    {
        for (const QString& name : registered)
            zelvar::shell::unregisterWindowClass(name);
        // The drop test sets this global to false to play an older server; it is put back here
        // even if that test stops halfway.
        Server10OrLater = true;
        BrowserFixture::TearDown();
    }
    // Registers a window class whose modal call runs the given function, and remembers its name so
    // that TearDown removes it. The function's result stands for the dialog's result.
    void registerStandIn(const QString& name, std::function<int(const WindowArgs&)> run)
    {
        registered << name;
        zelvar::shell::WindowClass cls;
        cls.showModal = std::move(run);
        zelvar::shell::registerWindowClass(name, cls);
    }
    // Finds a type node in the logon's own schema, taken as the first child of the schema root.
    // This holds for the tree arranged by schema; after SwitchTreeShape(false) the type nodes sit
    // directly under the root. Returns null when no caption matches.
    QTreeWidgetItem* typeNode(int code) const
    {
        QTreeWidgetItem* own = schemaRoot()->child(0);
        for (int i = 0; i < own->childCount(); ++i)
            if (own->child(i)->text(0) == ObjectTypeCaption(code)) return own->child(i);
        return nullptr;
    }
    // Selects the named items of the list (after a reload of the node).
    void pick(const QStringList& wanted)
    {
        // Rows are added to the selection below, so the rows of an earlier pick must go first.
        form->lvReport->selectionModel()->clearSelection();
        for (int i = 0; i < form->ItemCount(); ++i)
            if (wanted.contains(form->Item(i).Fields[0]))
                form->lvReport->selectionModel()->select(form->lvReport->model()->index(i, 0),
                                                         QItemSelectionModel::Select |
                                                             QItemSelectionModel::Rows);
        // A name missing from the list makes the counts differ, and so would one found twice. The
        // ASSERT ends this helper only; the calling test goes on.
        ASSERT_EQ(form->SelectedItems().size(), wanted.size()) << wanted.join(',').toStdString();
    }
    QString scalar(const QString& query)
    {
        std::unique_ptr<TOCIQuery> q = dm->CreateQuery();
        q->SQL.SetText(query);
        q->Open();
        const QString v = q->Eof() ? QStringLiteral("<none>") : q->Fields(0)->AsString();
        q->Close();
        return v;
    }
    int count(const QString& query) { return scalar(query).toInt(); }
    // Makes each table afresh with two columns, a primary key and two rows; the tests count on
    // exactly these two rows. Leftovers are dropped with PURGE, so they do not turn up in the
    // recycle bin counts.
    void makeTables(const QStringList& names)
    {
        for (const QString& n : names) {
            execQuietly(QStringLiteral("DROP TABLE %1 PURGE").arg(n));
            sql(QStringLiteral("CREATE TABLE %1 (ID NUMBER PRIMARY KEY, NAME VARCHAR2(20))").arg(n));
            sql(QStringLiteral("INSERT INTO %1 VALUES (1, 'a')").arg(n));
            sql(QStringLiteral("INSERT INTO %1 VALUES (2, 'b')").arg(n));
        }
        // In Oracle each CREATE or DROP commits the rows inserted before it, so this is needed for
        // the rows of the last table.
        sql(QStringLiteral("COMMIT"));
    }
    // Gives 1 or 0 for a table of the logged-on user. The name is compared with the stored one, so
    // it must be in upper case for tables created without quotes.
    int tableCount(const QString& name)
    {
        return count(QStringLiteral("SELECT COUNT(*) FROM USER_TABLES WHERE TABLE_NAME = '%1'").arg(name));
    }

    // Names of the window classes to unregister in TearDown.
    QStringList registered;
    // Names of the boxes the drop dialog reports as checked; a box not named counts as unchecked.
    // The value stays until the test changes it, so a later drop in the same test reuses it.
    QStringList dropBoxes;
    // 1 accepts the drop dialog and 2 cancels it.
    int dropResult = 1;
    QStringList dropCalls;
    // The lines the statistics dialog returns: a single COMPUTE, or ESTIMATE followed by an amount
    // and its unit.
    QStringList analyzeAnswer{QStringLiteral("COMPUTE")};
    QStringList grantCalls;
};

} // namespace

TEST_F(BrowserCmdsFlows, FilterAppliesKeepsItsHistoryAndClearsIt)
{
    REQUIRE_SERVER();
    // Set before the form opens, so the history starts with nothing but its "(Clear)" entry.
    FilterHistory = QStringList{QStringLiteral("(Clear)")};
    open();
    // Plants a stored history in the configuration file, so that the end of the test can show that
    // "(Clear)" removes it.
    zelvar::core::writeConfigIni([](TCustomIniFile& ini) {
        ini.WriteInteger(QStringLiteral("FilterItems"), QStringLiteral("Count"), 1);
        ini.WriteString(QStringLiteral("FilterItems"), QStringLiteral("Item0"), QStringLiteral("OLD"));
    });
    OptDetails = false;
    select(typeNode(otTable));
    // More than two tables are needed, or the single row left by the filter below would prove
    // little.
    ASSERT_GT(form->ItemCount(), 2);
    EXPECT_FALSE(form->btnClear->isEnabled());
    // Enter in the combo's line applies the filter and keeps the upper-cased text.
    form->cmbObjectFilter->setEditText(QStringLiteral("order_i"));
    // The clear button follows the text in the line, before any filter has been applied.
    EXPECT_TRUE(form->btnClear->isEnabled());
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // The key goes to the combo's inner line edit, because that is where a user types it.
    QApplication::sendEvent(form->cmbObjectFilter->lineEdit(), &enter);
    // "order_i" is matched as ORDER_I: it fits ORDER_ITEMS but not ORDERS, so one row is left.
    EXPECT_EQ(names(), QStringList({QStringLiteral("ORDER_ITEMS")}));
    EXPECT_EQ(FilterHistory.first(), QStringLiteral("ORDER_I"));
    EXPECT_EQ(form->cmbObjectFilter->currentText(), QStringLiteral("ORDER_I"));
    // The new text went in at index 0 and pushed "(Clear)" to index 1.
    EXPECT_EQ(form->cmbObjectFilter->itemText(1), QStringLiteral("(Clear)"));
    // Picking an entry from the list only puts it in the line: the list stays as it was.
    form->cmbObjectFilter->setEditText(QStringLiteral("EMP"));
    // The button applies the text just as Enter does. The history is now EMP, ORDER_I, (Clear),
    // which is why index 1 below is ORDER_I.
    form->btnObjectFilterClick();
    const QStringList empOnly = names();
    form->cmbObjectFilter->setCurrentIndex(1); // ORDER_I
    form->cmbObjectFilterSelect(1);
    // Had the pick been applied, the list would now show ORDER_ITEMS.
    EXPECT_EQ(names(), empOnly);
    // The clear button empties the line and shows the whole list again.
    form->btnClearClick();
    EXPECT_GT(form->ItemCount(), 2);
    EXPECT_FALSE(form->btnClear->isEnabled());
    // "(Clear)" empties the history and its stored copy at once.
    const int clearIndex = form->cmbObjectFilter->findText(QStringLiteral("(Clear)"));
    // findText gives -1 when there is no such entry, and that must not be passed on as an index.
    ASSERT_GE(clearIndex, 0);
    form->cmbObjectFilterSelect(clearIndex);
    EXPECT_EQ(FilterHistory, QStringList({QStringLiteral("(Clear)")}));
    EXPECT_TRUE(form->cmbObjectFilter->currentText().isEmpty());
    // The file is read anew through its own object, so the check sees what was really written and
    // not the form's memory.
    TMemIniFile ini(ConfigFileName);
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("FilterItems"), QStringLiteral("Count")));
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("FilterItems"), QStringLiteral("Item0")));
    // Enter on "(Clear)" applies nothing.
    form->cmbObjectFilter->setEditText(QStringLiteral("(Clear)"));
    QApplication::sendEvent(form->cmbObjectFilter->lineEdit(), &enter);
    // The size stays at 1: the text "(Clear)" is a command and does not become a history entry.
    EXPECT_EQ(FilterHistory.size(), 1);
    // The filter kinds menu sets the mode, its hint and the button's tag.
    form->FilterPopup->findChild<QAction*>(QStringLiteral("FilterPart1"))->trigger();
    // The menu entry for a partial match sets mode 2, and the button's hint changes along with it.
    EXPECT_EQ(OptFilterType1, 2);
    EXPECT_EQ(form->btnObjectFilter->toolTip(), QStringLiteral("部分一致で検索"));
    EXPECT_TRUE(form->btnObjectFilter->isEnabled());
    // The mode is kept in a global option that outlives the form, so it is set back to 1 at the
    // end.
    form->SetFilterType(1);
}

// Two things are checked apart: an item is visible according to the node and the selection, and it
// is enabled according to whether the window it opens has been registered.
TEST_F(BrowserCmdsFlows, PopupsFollowTheNodeAndTheSelection)
{
    REQUIRE_SERVER();
    open();
    select(typeNode(otTable));
    pick({QStringLiteral("EMP")});
    // Visibility is worked out when the menu opens, so this handler has to run again after each
    // change of selection or node.
    form->ListViewPopupPopup();
    using namespace zelvar::browser;
    for (const QString& name :
         {listItem::TableCopy, listItem::RowCount, listItem::Properties, listItem::Delete})
        EXPECT_TRUE(form->ListAction(name)->isVisible()) << name.toStdString();
    // The counterpart: commands for sources, indexes and triggers must stay hidden on a table.
    for (const QString& name : {listItem::Compile, listItem::Rebuild, listItem::EnableTrigger})
        EXPECT_FALSE(form->ListAction(name)->isVisible()) << name.toStdString();
    EXPECT_EQ(form->ListAction(listItem::NewObject)->text(),
              QStringLiteral("新規%1(&N)...").arg(ObjectTypeCaption(otTable)));
    // The drop item is enabled by its registered dialog; the SQL*Loader's is not registered
    // here, nor are the editors that the new-object item opens.
    EXPECT_TRUE(form->ListAction(listItem::Delete)->isEnabled());
    // The item is visible but disabled, since none of its editors is registered yet.
    EXPECT_FALSE(form->ListAction(listItem::NewObject)->isEnabled());
    for (const char* name : {"TfrmCreateProc", "TfrmCreateSequence", "TfrmCreateSynonym",
                             "TfrmCreateDatabaseLink", "TfrmCreateLibrary"})
        registerStandIn(QLatin1String(name), [](const WindowArgs&) { return 1; });
    // The menu is not opened again between the registration and this check, so the enabled state
    // has to follow the registered classes by itself.
    EXPECT_TRUE(form->ListAction(listItem::NewObject)->isEnabled());
    EXPECT_FALSE(form->ListAction(listItem::Loader)->isEnabled());
    pick({QStringLiteral("EMP"), QStringLiteral("DEPT")});
    form->ListViewPopupPopup();
    // Once the loader wizard registers, its item opens it with the selected tables.
    QStringList loaderLines;
    registerStandIn(QStringLiteral("TfrmSQLLoader"), [&](const WindowArgs& a) {
        loaderLines = a.lines;
        return 1;
    });
    ASSERT_TRUE(form->ListAction(listItem::Loader)->isEnabled());
    form->ListAction(listItem::Loader)->trigger();
    // The order of the lines follows the selection, which the test does not fix, so they are
    // sorted first.
    loaderLines.sort();
    EXPECT_EQ(loaderLines, (QStringList{owner() + QStringLiteral(".DEPT"), owner() + QStringLiteral(".EMP")}));
    // With two tables selected the copy item disappears; it was visible above with one.
    EXPECT_FALSE(form->ListAction(listItem::TableCopy)->isVisible());
    // The tree pop-up on the connection and on a type node.
    form->DBTree->setCurrentItem(connection());
    form->TreePopupPopup();
    EXPECT_TRUE(form->TreeAction(treeItem::Disconnect)->isVisible());
    EXPECT_FALSE(form->TreeAction(treeItem::NewObject)->isVisible());
    // The schema root stands for no single object type, so its new-object item carries the general
    // caption instead of a type's.
    form->DBTree->setCurrentItem(schemaRoot());
    form->TreePopupPopup();
    EXPECT_TRUE(form->TreeAction(treeItem::NewObject)->isVisible());
    EXPECT_EQ(form->TreeAction(treeItem::NewObject)->text(), QStringLiteral("新規作成(&N)..."));
    EXPECT_FALSE(form->TreeAction(treeItem::Disconnect)->isVisible());
}

// Three tables are selected and the middle one is dropped behind the browser's back. What remains
// shows whether the loop stopped, and the recycle bin shows whether PURGE was written.
TEST_F(BrowserCmdsFlows, DropStopsAtTheFirstFailureUnlessErrorsAreIgnored)
{
    REQUIRE_SERVER();
    open();
    OptDetails = false;
    const QStringList three{QStringLiteral("BCD_A"), QStringLiteral("BCD_B"), QStringLiteral("BCD_C")};
    // left holds the tables still there after the command and binned the number found in the
    // recycle bin. When stopping, BCD_A is dropped, BCD_B fails and BCD_C stays; when ignoring
    // errors, BCD_A and BCD_C both go.
    struct Case {
        bool ignore;
        bool ten;
        QStringList left;
        int binned;
    } cases[] = {
        {false, true, {QStringLiteral("BCD_C")}, 0},
        {true, true, {}, 0},
        {true, false, {}, 2}, // before 10 no PURGE is written: the server keeps them in its bin
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.ignore ? "ignoring errors" : "stopping") + (c.ten ? " on 10" : " on 9"));
        makeTables(three);
        select(typeNode(otTable));
        pick(three);
        // The middle table goes away behind the list's back: its drop fails.
        sql(QStringLiteral("DROP TABLE BCD_B PURGE"));
        // Only the program's idea of the version changes; the server behind it is the same. That
        // is why the third case, without PURGE, leaves two tables in the bin.
        Server10OrLater = c.ten;
        dropBoxes = {QStringLiteral("cbCascade1")}; // not to the recycle bin: purged on 10 and later
        if (c.ignore) dropBoxes << QStringLiteral("cbDropError");
        // The recorder adds up over the cases, so it is emptied before each command.
        dropCalls.clear();
        // The bin can also list a dropped table's indexes, so only entries of type TABLE are
        // counted.
        const QString binned = QStringLiteral(
            "SELECT COUNT(*) FROM USER_RECYCLEBIN WHERE TYPE = 'TABLE' AND ORIGINAL_NAME LIKE 'BCD%'");
        // Emptied just before the command, so that the count holds only what the command itself
        // left there.
        execQuietly(QStringLiteral("PURGE RECYCLEBIN"));
        form->DeleteObjectClick();
        // The dialog is asked once for the whole selection, not once for each table.
        EXPECT_EQ(dropCalls, QStringList({QStringLiteral("0 1")}));
        // The choice of the ignore box is carried over into the option.
        EXPECT_EQ(OptIgnoreDropErrors, c.ignore);
        QStringList left;
        for (const QString& t : three)
            if (tableCount(t)) left << t;
        // The drops are checked on the server and not from the list, since the list could still be
        // out of date.
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(count(binned), c.binned);
        EXPECT_FALSE(names().contains(QStringLiteral("BCD_A"))) << "the list is read again";
        for (const QString& t : three)
            execQuietly(QStringLiteral("DROP TABLE %1 PURGE").arg(t));
    }
    // The recycle-bin box keeps the table in the bin; a cancelled dialog drops nothing.
    Server10OrLater = true;
    execQuietly(QStringLiteral("PURGE RECYCLEBIN"));
    makeTables({QStringLiteral("BCD_A")});
    select(typeNode(otTable));
    pick({QStringLiteral("BCD_A")});
    // First the dialog is cancelled: the table must still exist, and it then serves for the
    // accepted drop below.
    dropResult = 2;
    form->DeleteObjectClick();
    EXPECT_EQ(tableCount(QStringLiteral("BCD_A")), 1);
    dropResult = 1;
    // With cbCascade2 checked no PURGE is written, so the table leaves USER_TABLES but is found
    // once in the bin.
    dropBoxes = {QStringLiteral("cbCascade1"), QStringLiteral("cbCascade2")};
    form->DeleteObjectClick();
    EXPECT_EQ(tableCount(QStringLiteral("BCD_A")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM USER_RECYCLEBIN WHERE ORIGINAL_NAME = 'BCD_A'")), 1);
    execQuietly(QStringLiteral("PURGE RECYCLEBIN"));
}

TEST_F(BrowserCmdsFlows, TablesDroppedOnASchemaAreCopiedWithTheirData)
{
    REQUIRE_SERVER();
    open();
    OptDetails = false;
    makeTables({QStringLiteral("BCC_A"), QStringLiteral("BCC_B")});
    // The copies get names in mixed case, so leftovers have to be dropped with the name in quotes.
    execQuietly(QStringLiteral("DROP TABLE \"Copy_BCC_A\" PURGE"));
    execQuietly(QStringLiteral("DROP TABLE \"Copy_BCC_B\" PURGE"));
    select(typeNode(otTable));
    pick({QStringLiteral("BCC_A"), QStringLiteral("BCC_B")});
    // The drag shows the multi-drag cursor for several tables, the drag cursor for one.
    {
        using namespace zelvar::platform;
        // The drag is created but not started, so no mouse is needed; the pointer frees it at the
        // end of the block. The pictures are compared as images, pixel by pixel.
        std::unique_ptr<QDrag> several(createObjectDrag(form->lvReport));
        ASSERT_NE(several, nullptr);
        EXPECT_EQ(several->dragCursor(Qt::CopyAction).toImage(), dragCursorPixmap(crMultiDrag).toImage());
        EXPECT_EQ(several->dragCursor(Qt::MoveAction).toImage(), dragCursorPixmap(crMultiDrag).toImage());
        // The cursor is chosen by the number of selected rows at the moment the drag is created,
        // so the selection is changed before the second drag is made.
        pick({QStringLiteral("BCC_A")});
        std::unique_ptr<QDrag> one(createObjectDrag(form->lvReport));
        ASSERT_NE(one, nullptr);
        EXPECT_EQ(one->dragCursor(Qt::CopyAction).toImage(), dragCursorPixmap(crDrag).toImage());
        // If both pictures were the same, the two comparisons above could not tell a right cursor
        // from a wrong one.
        EXPECT_NE(dragCursorPixmap(crDrag).toImage(), dragCursorPixmap(crMultiDrag).toImage());
        // The toolkit makes the cursor of the picture alone: its hot spot is the pointer's
        // tip, the top-left pixel of what is drawn, so a drop lands on the row pointed at.
        for (int shape : {crDrag, crMultiDrag}) {
            const QPixmap picture = dragCursorPixmap(shape);
            // Without an explicit hot spot QCursor takes the middle of the picture, for example
            // (16, 16) for one of 32 by 32 pixels. The picture must therefore have the pointer's
            // tip at its middle.
            const QPoint hot = QCursor(picture).hotSpot();
            const QImage image = picture.toImage();
            // The pixel at the hot spot is opaque, and those to its left, above it and diagonally
            // above left are transparent. This makes it the upper-left corner of the drawn
            // pointer.
            EXPECT_EQ(qAlpha(image.pixel(hot)), 255) << shape;
            EXPECT_EQ(qAlpha(image.pixel(hot - QPoint(1, 0))), 0) << shape;
            EXPECT_EQ(qAlpha(image.pixel(hot - QPoint(0, 1))), 0) << shape;
            EXPECT_EQ(qAlpha(image.pixel(hot - QPoint(1, 1))), 0) << shape;
        }
        // The cursor check left only one table selected; the drop below needs both again.
        pick({QStringLiteral("BCC_A"), QStringLiteral("BCC_B")});
    }
    // Only a table-type node (by schema) takes the drop.
    EXPECT_FALSE(form->AcceptsTableDrop(schemaRoot()->child(0)));
    // A type node alone is not enough: the views node refuses tables, and so does the schema root.
    EXPECT_FALSE(form->AcceptsTableDrop(typeNode(otView)));
    EXPECT_FALSE(form->AcceptsTableDrop(schemaRoot()));
    ASSERT_TRUE(form->AcceptsTableDrop(typeNode(otTable)));
    // Calls the drop handler directly. Without a dialog each copy is named after its table with
    // "Copy_" in front and takes the rows along, hence two rows in each.
    form->DropTablesOnNode(typeNode(otTable));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM \"Copy_BCC_A\"")), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM \"Copy_BCC_B\"")), 2);
    EXPECT_TRUE(names().contains(QStringLiteral("Copy_BCC_A")));
    // The by-object-type tree takes the drop on a schema below the table node.
    form->SwitchTreeShape(false);
    // typeNode does not fit this tree shape, so the table node is looked for directly under the
    // schema root.
    QTreeWidgetItem* tables = nullptr;
    for (int i = 0; i < schemaRoot()->childCount(); ++i)
        if (schemaRoot()->child(i)->text(0) == ObjectTypeCaption(otTable)) tables = schemaRoot()->child(i);
    ASSERT_NE(tables, nullptr);
    // Here the roles are the other way round: the table node does not say which schema is meant,
    // while a schema below it does.
    EXPECT_FALSE(form->AcceptsTableDrop(tables));
    EXPECT_TRUE(form->AcceptsTableDrop(tables->child(0)));
    // The tree goes back to the arrangement by schema that the test found.
    form->SwitchTreeShape(true);
    for (const char* t : {"BCC_A", "BCC_B", "\"Copy_BCC_A\"", "\"Copy_BCC_B\""})
        execQuietly(QStringLiteral("DROP TABLE %1 PURGE").arg(QLatin1String(t)));
}

TEST_F(BrowserCmdsFlows, TableCopyDialogCopiesTheStructureOnly)
{
    REQUIRE_SERVER();
    open();
    OptDetails = false;
    makeTables({QStringLiteral("BCT_A")});
    execQuietly(QStringLiteral("DROP TABLE BCT_A2 PURGE"));
    select(typeNode(otTable));
    pick({QStringLiteral("BCT_A")});
    QString proposed, proposedOwner;
    int proposedOption = -1;
    // TableCopyClick does not return until its modal dialog closes, so the answers are prepared
    // first. The timer fires inside the dialog's own event loop, notes what the dialog proposes
    // and then fills it in and confirms it.
    QTimer::singleShot(0, [&] {
        auto* d = dynamic_cast<TfrmTableCopy*>(QApplication::activeModalWidget());
        // If another window is active, nothing is noted and the checks on the proposed values
        // fail.
        if (!d) return;
        proposed = d->InpNew_TabName->text();
        proposedOwner = d->InpNew_Owner->currentText();
        proposedOption = d->CopyOption();
        d->InpNew_TabName->setText(QStringLiteral("BCT_A2"));
        // The dialog proposes option 1; the button with id 0 is chosen instead, to copy the
        // structure without rows.
        d->rgCopyOptin->button(0)->setChecked(true);
        d->btnOk->click();
    });
    form->TableCopyClick();
    // The values were read before the test changed them, so they are the dialog's own proposals.
    EXPECT_EQ(proposed, QStringLiteral("Copy_BCT_A"));
    EXPECT_EQ(proposedOwner, owner());
    EXPECT_EQ(proposedOption, 1);
    EXPECT_EQ(tableCount(QStringLiteral("BCT_A2")), 1);
    // No rows but both columns, ID and NAME: the structure was copied and the data was not.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM BCT_A2")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM USER_TAB_COLUMNS WHERE TABLE_NAME = 'BCT_A2'")), 2);
    execQuietly(QStringLiteral("DROP TABLE BCT_A PURGE"));
    execQuietly(QStringLiteral("DROP TABLE BCT_A2 PURGE"));
}

TEST_F(BrowserCmdsFlows, CompileStatisticsRebuildMonitoringTruncateAndCount)
{
    REQUIRE_SERVER();
    open();
    OptDetails = false;
    makeTables({QStringLiteral("BCS_A")});
    // The index is for the rebuild and monitoring steps further down.
    sql(QStringLiteral("CREATE INDEX BCS_IX ON BCS_A (NAME)"));
    // Statistics: computed, then deleted.
    select(typeNode(otTable));
    pick({QStringLiteral("BCS_A")});
    form->AnalyzeClick();
    // makeTables inserted two rows, and a full computation must report exactly that number.
    EXPECT_EQ(scalar(QStringLiteral("SELECT NUM_ROWS FROM USER_TABLES WHERE TABLE_NAME = 'BCS_A'")),
              QStringLiteral("2"));
    EXPECT_EQ(messages.shown.last().text, QStringLiteral("オブジェクトの統計情報を収集しました。"));
    // The table is picked again before each command, so no step depends on the selection the
    // previous one left behind.
    pick({QStringLiteral("BCS_A")});
    form->DeleteStatisticsClick();
    EXPECT_TRUE(
        scalar(QStringLiteral("SELECT NUM_ROWS FROM USER_TABLES WHERE TABLE_NAME = 'BCS_A'")).isEmpty());
    // An estimate of 50 percent need not give the exact row count, so only the presence of an
    // analysis date is checked. The deletion of the statistics just before had removed the earlier
    // one.
    analyzeAnswer = {QStringLiteral("ESTIMATE"), QStringLiteral("50"), QStringLiteral("PERCENT")};
    pick({QStringLiteral("BCS_A")});
    form->AnalyzeClick();
    EXPECT_FALSE(
        scalar(QStringLiteral("SELECT LAST_ANALYZED FROM USER_TABLES WHERE TABLE_NAME = 'BCS_A'")).isEmpty());
    // The row count.
    messages.shown.clear();
    // The messages were cleared just before, so the one checked next can only come from this
    // count.
    pick({QStringLiteral("BCS_A")});
    form->RowCountClick();
    ASSERT_FALSE(messages.shown.isEmpty());
    EXPECT_EQ(messages.shown.last().text, QStringLiteral("行数：2"));
    // Adds 1,232 rows to the two that exist, which makes 1,234 and so needs a thousands mark. The
    // new IDs run from 3 to 1234 and do not collide with the keys 1 and 2. ALL_OBJECTS is joined
    // with itself to have enough rows to draw from.
    sql(QStringLiteral("INSERT INTO BCS_A SELECT ROWNUM + 2, 'c' FROM ALL_OBJECTS A, ALL_OBJECTS B "
                       "WHERE ROWNUM <= 1232"));
    pick({QStringLiteral("BCS_A")});
    form->RowCountClick();
    EXPECT_EQ(messages.shown.last().text, QStringLiteral("行数：1,234")); // with the thousands mark
    // Truncate asks and empties the table.
    messages.setAnswer(zelvar::platform::IDYES);
    pick({QStringLiteral("BCS_A")});
    form->TruncateClick();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM BCS_A")), 0);
    // Index rebuild and monitoring.
    select(typeNode(otIndex));
    pick({QStringLiteral("BCS_IX")});
    messages.shown.clear();
    form->RebuildIndexClick();
    EXPECT_EQ(messages.shown.last().text, QStringLiteral("インデックスを再構築しました。"));
    pick({QStringLiteral("BCS_IX")});
    // The argument 1 starts the monitoring and 2 stops it. V$OBJECT_USAGE shows the indexes of the
    // current user, so the query needs no owner.
    form->IndexMonitoringClick(1);
    EXPECT_EQ(messages.shown.last().text, QStringLiteral("インデックスの監視を開始しました。"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT MONITORING FROM V$OBJECT_USAGE WHERE INDEX_NAME = 'BCS_IX'")),
              QStringLiteral("YES"));
    pick({QStringLiteral("BCS_IX")});
    form->IndexMonitoringClick(2);
    EXPECT_EQ(scalar(QStringLiteral("SELECT MONITORING FROM V$OBJECT_USAGE WHERE INDEX_NAME = 'BCS_IX'")),
              QStringLiteral("NO"));
    // Compiling an invalid view makes it valid; a failing one in the middle asks to go on.
    sql(QStringLiteral("CREATE OR REPLACE VIEW BCS_V1 AS SELECT ID FROM BCS_A"));
    makeTables({QStringLiteral("BCS_B")});
    sql(QStringLiteral("CREATE OR REPLACE VIEW BCS_V2 AS SELECT NAME FROM BCS_B"));
    sql(QStringLiteral("CREATE OR REPLACE VIEW BCS_V3 AS SELECT ID, NAME FROM BCS_B"));
    // Both BCS_V2 and BCS_V3 read this table. Dropping it makes them invalid and makes their
    // compilation fail, while BCS_V1 reads BCS_A and can be compiled.
    sql(QStringLiteral("DROP TABLE BCS_B PURGE"));
    select(typeNode(otView));
    pick({QStringLiteral("BCS_V1"), QStringLiteral("BCS_V2"), QStringLiteral("BCS_V3")});
    messages.shown.clear();
    // The statements that created the views may be in the log, and the check on BCS_V3 below must
    // see only what the compile command adds.
    EventLogLines.clear();
    // The first question (compile?) is answered Yes by the recorder only once: answer Yes
    // then No through a counting handler.
    int asked = 0;
    // Yes to the first question starts the compilation; No to later ones stops it at the first
    // failure. The requests are still stored in messages.shown, as the recorder does.
    auto previous = zelvar::platform::setMessageHandler([&](const zelvar::platform::MessageRequest& r) {
        messages.shown << r;
        return ++asked == 1 ? zelvar::platform::IDYES : zelvar::platform::IDNO;
    });
    form->CompileClick();
    // The handler refers to locals of this test, so the previous one is put back as soon as the
    // command has returned.
    zelvar::platform::setMessageHandler(previous);

    QStringList texts;
    for (const auto& m : messages.shown)
        texts << m.text;
    EXPECT_TRUE(texts.contains(QStringLiteral("処理を続行しますか？"))) << texts.join('|').toStdString();
    // After the No the last message says that the processing was stopped; no success message may
    // follow.
    EXPECT_EQ(texts.last(), QStringLiteral("処理を中止しました！"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT STATUS FROM USER_OBJECTS WHERE OBJECT_NAME = 'BCS_V1'")),
              QStringLiteral("VALID"));
    // BCS_V3 would be invalid whether it was tried or not, so its status proves nothing. Only its
    // absence from the log shows that the loop did not reach it.
    EXPECT_EQ(scalar(QStringLiteral("SELECT STATUS FROM USER_OBJECTS WHERE OBJECT_NAME = 'BCS_V2'")),
              QStringLiteral("INVALID"));
    EXPECT_FALSE(EventLogLines.join('\n').contains(QStringLiteral("BCS_V3")))
        << "No after the failure of the second view stops before the third";
    for (const char* v : {"BCS_V1", "BCS_V2", "BCS_V3"})
        execQuietly(QStringLiteral("DROP VIEW %1").arg(QLatin1String(v)));
    execQuietly(QStringLiteral("DROP TABLE BCS_A PURGE"));
}

// Each state is switched off and then on again and read back from the dictionary. Both objects
// start out enabled, so the first check already needs a real change.
TEST_F(BrowserCmdsFlows, TriggersAndConstraintsAreEnabledAndDisabled)
{
    REQUIRE_SERVER();
    open();
    OptDetails = false;
    makeTables({QStringLiteral("BCE_A")});
    sql(QStringLiteral(
        "CREATE OR REPLACE TRIGGER BCE_TRG BEFORE INSERT ON BCE_A FOR EACH ROW BEGIN NULL; END;"));
    // The constraint gets a name so that it can be picked from the list; the primary key made by
    // makeTables has one generated by the server.
    sql(QStringLiteral("ALTER TABLE BCE_A ADD CONSTRAINT BCE_CK CHECK (ID > 0)"));
    select(typeNode(otTrigger));
    pick({QStringLiteral("BCE_TRG")});
    form->TriggerStateClick(false);
    EXPECT_EQ(scalar(QStringLiteral("SELECT STATUS FROM USER_TRIGGERS WHERE TRIGGER_NAME = 'BCE_TRG'")),
              QStringLiteral("DISABLED"));
    pick({QStringLiteral("BCE_TRG")});
    form->TriggerStateClick(true);
    EXPECT_EQ(scalar(QStringLiteral("SELECT STATUS FROM USER_TRIGGERS WHERE TRIGGER_NAME = 'BCE_TRG'")),
              QStringLiteral("ENABLED"));
    select(typeNode(otConstraints));
    pick({QStringLiteral("BCE_CK")});
    form->ConstraintStateClick(false);
    EXPECT_EQ(scalar(QStringLiteral("SELECT STATUS FROM USER_CONSTRAINTS WHERE CONSTRAINT_NAME = 'BCE_CK'")),
              QStringLiteral("DISABLED"));
    pick({QStringLiteral("BCE_CK")});
    form->ConstraintStateClick(true);
    EXPECT_EQ(scalar(QStringLiteral("SELECT STATUS FROM USER_CONSTRAINTS WHERE CONSTRAINT_NAME = 'BCE_CK'")),
              QStringLiteral("ENABLED"));
    // Dropping the constraint from the constraint list.
    pick({QStringLiteral("BCE_CK")});
    // A drop with no box checked.
    dropBoxes = {};
    form->DeleteObjectClick();
    // The flag is 0 here, whereas the table drops of the other test pass 1.
    EXPECT_EQ(dropCalls.last(), QStringLiteral("21 0"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM USER_CONSTRAINTS WHERE CONSTRAINT_NAME = 'BCE_CK'")),
              0);
    execQuietly(QStringLiteral("DROP TABLE BCE_A PURGE"));
}

// The DBA works in the application user's schema, so each rename needs the owner in its statement.
// Tables and indexes can be renamed that way; for a view Oracle has only the RENAME statement,
// which takes no owner.
TEST_F(BrowserCmdsFlows, RenamesNameTheOwnerOrAreRefused)
{
    REQUIRE_SERVER();
    open(dbaLogon());
    OptDetails = false;
    const QString app = appLogon().user.toUpper();
    // Both the old and the new table name are cleared, since an earlier run may have stopped
    // before or after the rename.
    execQuietly(QStringLiteral("DROP TABLE %1.BCR_T PURGE").arg(app));
    execQuietly(QStringLiteral("DROP TABLE %1.BCR_T2 PURGE").arg(app));
    sql(QStringLiteral("CREATE TABLE %1.BCR_T (ID NUMBER)").arg(app));
    sql(QStringLiteral("CREATE INDEX %1.BCR_IX ON %1.BCR_T (ID)").arg(app));
    sql(QStringLiteral("CREATE OR REPLACE VIEW %1.BCR_V AS SELECT ID FROM %1.BCR_T").arg(app));
    messages.setAnswer(zelvar::platform::IDYES);
    // Like typeNode, but for a named schema, because typeNode looks only in the logon's own.
    // Returns null if the schema or the type is not in the tree.
    auto schemaNode = [&](const QString& schema, int code) -> QTreeWidgetItem* {
        for (int i = 0; i < schemaRoot()->childCount(); ++i) {
            QTreeWidgetItem* s = schemaRoot()->child(i);
            if (s->text(0) != schema) continue;
            for (int j = 0; j < s->childCount(); ++j)
                if (s->child(j)->text(0) == ObjectTypeCaption(code)) return s->child(j);
        }
        return nullptr;
    };
    // Gives the row that RenameItem expects, or -1 if the name is not listed.
    auto rowOf = [&](const QString& name) {
        for (int i = 0; i < form->ItemCount(); ++i)
            if (form->Item(i).Fields[0] == name) return i;
        return -1;
    };
    // Another schema's table and index are renamed with their owner named.
    select(schemaNode(app, otTable));
    // Stops before a row of -1 could be passed to RenameItem.
    ASSERT_GE(rowOf(QStringLiteral("BCR_T")), 0);
    EXPECT_TRUE(form->RenameItem(rowOf(QStringLiteral("BCR_T")), QStringLiteral("BCR_T2")));
    // The USER_ views would show the DBA's own tables, so the ALL_ view with the owner is asked.
    EXPECT_EQ(
        count(QStringLiteral("SELECT COUNT(*) FROM ALL_TABLES WHERE OWNER = '%1' AND TABLE_NAME = 'BCR_T2'")
                  .arg(app)),
        1);
    select(schemaNode(app, otIndex));
    ASSERT_GE(rowOf(QStringLiteral("BCR_IX")), 0);
    EXPECT_TRUE(form->RenameItem(rowOf(QStringLiteral("BCR_IX")), QStringLiteral("BCR_IX2")));
    EXPECT_EQ(
        count(QStringLiteral("SELECT COUNT(*) FROM ALL_INDEXES WHERE OWNER = '%1' AND INDEX_NAME = 'BCR_IX2'")
                  .arg(app)),
        1);
    // Another schema's view is refused with a message; nothing changes.
    select(schemaNode(app, otView));
    // Emptied first, so that the message found afterwards belongs to the refusal.
    messages.shown.clear();
    EXPECT_FALSE(form->RenameItem(rowOf(QStringLiteral("BCR_V")), QStringLiteral("BCR_V2")));
    ASSERT_FALSE(messages.shown.isEmpty());
    // The view must still be there under its old name.
    EXPECT_EQ(
        count(QStringLiteral("SELECT COUNT(*) FROM ALL_VIEWS WHERE OWNER = '%1' AND VIEW_NAME = 'BCR_V'")
                  .arg(app)),
        1);
    execQuietly(QStringLiteral("DROP VIEW %1.BCR_V").arg(app));
    // Dropping the table takes the renamed index with it.
    execQuietly(QStringLiteral("DROP TABLE %1.BCR_T2 PURGE").arg(app));
}

// A synonym of the schema is renamed in place; a PUBLIC one is not offered.
TEST_F(BrowserCmdsFlows, RenameEditsOwnSynonymsButNotPublicOnes)
{
    REQUIRE_SERVER();
    open(dbaLogon());
    const QString app = appLogon().user.toUpper();
    execQuietly(QStringLiteral("DROP PUBLIC SYNONYM BCR_PS"));
    execQuietly(QStringLiteral("DROP SYNONYM BCR_S"));
    sql(QStringLiteral("CREATE PUBLIC SYNONYM BCR_PS FOR %1.EMP").arg(app));
    sql(QStringLiteral("CREATE SYNONYM BCR_S FOR %1.EMP").arg(app));
    // Counts the open in-place editors. An item view's editor is a child of the viewport, to which
    // Qt gives this object name; other line edits, such as the one of the filter combo, are left
    // out that way.
    auto editors = [&] {
        int shown = 0;
        for (QLineEdit* e : form->findChildren<QLineEdit*>())
            if (e->isVisible() && e->parentWidget() &&
                e->parentWidget()->objectName() == "qt_scrollarea_viewport")
                ++shown;
        return shown;
    };
    // The count before any rename is the base for both checks.
    const int before = editors();
    select(typeNode(otSynonym));
    pick({QStringLiteral("BCR_S")});
    form->StartRename();
    EXPECT_EQ(editors(), before + 1);
    // Removes the open editor so that the count is back at its base before the second part.
    // findChildren returned a list of its own, so deleting while going through it does not disturb
    // the loop.
    for (QLineEdit* e : form->findChildren<QLineEdit*>())
        if (e->isVisible() && e->parentWidget()->objectName() == "qt_scrollarea_viewport") delete e;
    // PUBLIC appears among the schemas, and its first child is expected to be the synonym node;
    // the caption is checked before the node is used.
    QTreeWidgetItem* publicSynonyms = nullptr;
    for (int i = 0; i < schemaRoot()->childCount(); ++i)
        if (schemaRoot()->child(i)->text(0) == QLatin1String("PUBLIC"))
            publicSynonyms = schemaRoot()->child(i)->child(0);
    ASSERT_NE(publicSynonyms, nullptr);
    ASSERT_EQ(publicSynonyms->text(0), ObjectTypeCaption(otSynonym));
    select(publicSynonyms);
    pick({QStringLiteral("BCR_PS")});
    form->StartRename();
    // The base count again: StartRename has opened no editor for the public synonym.
    EXPECT_EQ(editors(), before);
    execQuietly(QStringLiteral("DROP PUBLIC SYNONYM BCR_PS"));
    execQuietly(QStringLiteral("DROP SYNONYM BCR_S"));
}

TEST_F(BrowserCmdsFlows, OwnTableRenamedByRenameAndGrantGetsTheContext)
{
    REQUIRE_SERVER();
    open();
    OptDetails = false;
    makeTables({QStringLiteral("BCG_A")});
    execQuietly(QStringLiteral("DROP TABLE BCG_B PURGE"));
    select(typeNode(otTable));
    pick({QStringLiteral("BCG_A")});
    // The menu's opening handler runs first, as it would for a user who picks the grant item.
    form->ListViewPopupPopup();
    form->GrantObjectClick();
    // Exactly one call, with owner, name and type code of the selected table.
    EXPECT_EQ(grantCalls, QStringList({owner() + QStringLiteral(".BCG_A 0")}));
    // The answer No leaves the name.
    messages.setAnswer(zelvar::platform::IDNO);
    // The same row serves both attempts, because the refused rename leaves the list as it is.
    int row = -1;
    for (int i = 0; i < form->ItemCount(); ++i)
        if (form->Item(i).Fields[0] == QLatin1String("BCG_A")) row = i;
    EXPECT_FALSE(form->RenameItem(row, QStringLiteral("BCG_B")));
    EXPECT_EQ(tableCount(QStringLiteral("BCG_A")), 1);
    messages.setAnswer(zelvar::platform::IDYES);
    // The only difference from the refused attempt is the answer Yes.
    EXPECT_TRUE(form->RenameItem(row, QStringLiteral("BCG_B")));
    EXPECT_EQ(tableCount(QStringLiteral("BCG_B")), 1);
    // The list shows the new name without the node being selected again.
    EXPECT_TRUE(names().contains(QStringLiteral("BCG_B")));
    execQuietly(QStringLiteral("DROP TABLE BCG_B PURGE"));
}

TEST_F(BrowserCmdsFlows, DropClausesOfKeysTypesClustersAndRefreshGroups)
{
    REQUIRE_SERVER();
    open();
    OptDetails = false;
    makeTables({QStringLiteral("BCK_A")});
    sql(QStringLiteral("ALTER TABLE BCK_A ADD CONSTRAINT BCK_UK UNIQUE (NAME)"));
    // The primary key and the unique key from the constraint list.
    select(typeNode(otConstraints));
    // The primary key has a name generated by the server, so it is found by its table in field 3
    // and its kind in field 2.
    QString pk;
    for (int i = 0; i < form->ItemCount(); ++i)
        if (form->Item(i).Fields[3] == QLatin1String("BCK_A") &&
            form->Item(i).Fields[2] == QLatin1String("PRIMARY KEY"))
            pk = form->Item(i).Fields[0];
    ASSERT_FALSE(pk.isEmpty());
    // Two kinds of constraint are dropped by one command, so the statement has to be chosen for
    // each item.
    pick({pk, QStringLiteral("BCK_UK")});
    dropBoxes = {QStringLiteral("cbCascade1")};
    form->DeleteObjectClick();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM USER_CONSTRAINTS WHERE TABLE_NAME = 'BCK_A' AND "
                                   "CONSTRAINT_TYPE IN ('P', 'U')")),
              0);
    // A type that another type uses goes with FORCE.
    execQuietly(QStringLiteral("DROP TYPE BCK_T2"));
    // BCK_T2 uses BCK_T1 and is dropped first; FORCE covers the case that something still depends
    // on BCK_T1.
    execQuietly(QStringLiteral("DROP TYPE BCK_T1 FORCE"));
    sql(QStringLiteral("CREATE OR REPLACE TYPE BCK_T1 AS OBJECT (A NUMBER)"));
    sql(QStringLiteral("CREATE OR REPLACE TYPE BCK_T2 AS OBJECT (B BCK_T1)"));
    select(typeNode(otType));
    pick({QStringLiteral("BCK_T1")});
    // dropBoxes still holds cbCascade1 from the constraint drop; for a type this box stands for
    // FORCE. Without it Oracle refuses to drop a type that another one uses.
    form->DeleteObjectClick();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM USER_OBJECTS WHERE OBJECT_NAME = 'BCK_T1'")), 0);
    execQuietly(QStringLiteral("DROP TYPE BCK_T2 FORCE"));
    // A cluster with its tables.
    execQuietly(QStringLiteral("DROP CLUSTER BCK_CL INCLUDING TABLES CASCADE CONSTRAINTS"));
    sql(QStringLiteral("CREATE CLUSTER BCK_CL (ID NUMBER)"));
    // A cluster that contains a table cannot be dropped by a plain DROP CLUSTER, so this table
    // makes the additional clauses necessary.
    sql(QStringLiteral("CREATE TABLE BCK_CT (ID NUMBER) CLUSTER BCK_CL (ID)"));
    select(typeNode(otCluster));
    pick({QStringLiteral("BCK_CL")});
    // Both boxes are needed: the cluster goes together with its tables and their constraints.
    dropBoxes = {QStringLiteral("cbCascade1"), QStringLiteral("cbCascade2")};
    form->DeleteObjectClick();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM USER_CLUSTERS WHERE CLUSTER_NAME = 'BCK_CL'")), 0);
    // The table must have gone with its cluster.
    EXPECT_EQ(tableCount(QStringLiteral("BCK_CT")), 0);
    // A refresh group that is not there gives the server's error, and nothing is dropped.
    EXPECT_FALSE(DestroyRefreshGroup(owner(), QStringLiteral("BCK_NO_GROUP")));
    // The server's ORA- error must reach the event log; the false result alone would not tell the
    // cause.
    EXPECT_TRUE(EventLogLines.join('\n').contains(QStringLiteral("ORA-")))
        << EventLogLines.join('\n').toStdString();
    execQuietly(QStringLiteral("DROP TABLE BCK_A PURGE"));
}
