// The query designer tried as a new user would: in an SQL editor, the design view shown
// from the toolbar, EMP and DEPT added with the tables dialog, joined, a criterion and a
// sort set, the statement generated from the diagram's menu and run; the tables dialog,
// the design view and both pages of the options dialog saved as screenshots and read
// for clipped texts.
#include "sqleditor/SQLEditorFixture.h"

#include "LayoutCheck.h"

#include "core/CompletionLists.h"
#include "core/RecordLists.h"
#include "core/SettingsEditor.h"
#include "oci/OCIDataSet.h"
#include "sqleditor/DesignGrid.h"
#include "sqleditor/DesignerPreferences.h"
#include "sqleditor/JoinLine.h"
#include "sqleditor/QBTablesForm.h"
#include "sqleditor/QueryDesigner.h"

#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>

using namespace zelvar::test;

namespace {

using DesignerWalkLayout = SQLEditorFixture;

// Builds a joined query through the designer's own buttons, dialogs and menu actions and runs it
// on the demo schema. The object cache is filled before the tables dialog opens; the tables added
// there are linked, their fields go into the grid with a sort and a criterion, and the menu action
// turns the design into the text that the GO button executes. Fields are addressed by their
// position in a table's list, looked up by name here, with -1 for a name that is not listed. The
// syntax option and the object cache are global, so the test puts the first back and empties the
// second at its end.
int fieldIndex(TQBTable* t, const QString& name)
{
    for (int i = 0; i < t->FieldList->count(); ++i)
        if (t->FieldList->item(i)->text() == name) return i;
    return -1;
}

// Uses EXPECT, so a clipped text is reported while the walk goes on to its later steps.
void expectNothingClipped(QWidget* w)
{
    const QList<ClippedText> clipped = findClippedTexts(w);
    EXPECT_TRUE(clipped.isEmpty()) << describe(clipped).toStdString();
}

TEST_F(DesignerWalkLayout, DesignAddedWithTheTablesDialogIsGeneratedAndRun)
{
    // Kept for the end of the test, since the option outlives it; it is forced off so that the
    // statement does not depend on the value found.
    const bool savedOra = OptBuilderOraSyntaxUsed;
    OptBuilderOraSyntaxUsed = false;
    // The dictionary loader's object cache of the logon user, read as the loader does.
    ClearTableViewSynonymList();
    QList<TComplementItem> items;
    // The call matters for what it leaves in TableViewSynonymList, which the next assertion
    // checks; the items it returns are not read.
    GetCompletionObjects(owner(), items);
    ASSERT_FALSE(TableViewSynonymList.isEmpty());
    editor->resize(1100, 900);
    QApplication::processEvents();

    editor->btnShowDesignView->click();
    ASSERT_TRUE(editor->btnShowDesignView->isChecked());
    ASSERT_TRUE(editor->btnAddTables->isEnabled());
    bool tablesShown = false;
    zelvar::sqleditor::setDesignerDialogHandler([&](QDialog* d) {
        auto* form = qobject_cast<TQBTablesForm*>(d);
        EXPECT_NE(form, nullptr);
        // A plain return, because the lambda returns an int and a failing ASSERT would expand to a
        // return without a value.
        if (!form) return int(QDialog::Rejected);
        form->show();
        for (int i = 0; i < form->QBTables->count(); ++i) {
            const QString name = form->QBTables->item(i)->text();
            // Sets the state of each item either way, so a selection the dialog opened with does
            // not add further tables.
            form->QBTables->item(i)->setSelected(name == QLatin1String("EMP") ||
                                                 name == QLatin1String("DEPT"));
        }
        // Selecting items from code sends no click, so the click handler is called by hand before
        // the picture is taken.
        form->QBTablesClick();
        QApplication::processEvents();
        saveScreenshot(form, QStringLiteral("designer-tables-dialog"));
        expectNothingClipped(form);
        form->btnAdd->click();
        form->btnClose->click();
        tablesShown = true;
        // Hands back the result that the dialog's own Close button left, not a constant chosen by
        // the test.
        return form->result();
    });
    editor->btnAddTables->click();
    ASSERT_TRUE(tablesShown);
    TQBArea* area = editor->QBArea;
    ASSERT_EQ(area->TableCount(), 2);
    // The order is asserted, not searched for: DEPT has to come first and EMP second.
    TQBTable* dept = area->Tables()[0];
    TQBTable* emp = area->Tables()[1];
    ASSERT_EQ(dept->TableName, QStringLiteral("DEPT"));
    ASSERT_EQ(emp->TableName, QStringLiteral("EMP"));
    ASSERT_NE(area->CreateLink(emp, dept, fieldIndex(dept, QStringLiteral("DEPTNO")),
                               fieldIndex(emp, QStringLiteral("DEPTNO"))),
              nullptr);

    TColumnsGrid* grid = zelvar::sqleditor::designGrid(editor);
    auto addField = [&](TQBTable* t, const char* name) {
        grid->AddField(t, fieldIndex(t, QString::fromLatin1(name)));
        // Read straight after the add, when the new field stands in the last row but one: with a
        // RowCount of 5 it is row 3. A later add would shift the result.
        return grid->RowCount() - 2;
    };
    const int ename = addField(emp, "ENAME");
    addField(dept, "DNAME");
    const int sal = addField(emp, "SAL");
    grid->ToggleSort(ename);
    // Two steps replace typing in the cell: the text is put there first, then the change from
    // empty to that text is passed on.
    grid->SetCells(grid->CriteriaCol(), sal, QStringLiteral(">= 2500"));
    grid->ChangeValue(grid->CriteriaCol(), sal, QString(), QStringLiteral(">= 2500"));

    area->pmQBArea->findChild<QAction*>(QStringLiteral("RunGenerate1"))->trigger();
    // ENAME's is the one sort set here, so finding ORDER BY shows that the grid's sort reached the
    // text.
    EXPECT_TRUE(editor->SQLText->text().contains(QStringLiteral("ORDER BY")));
    editor->btnGO->click();
    ASSERT_TRUE(editor->ResultQuery()->Active());
    EXPECT_GT(editor->ResultQuery()->RecordCount(), 0);
    QApplication::processEvents();
    saveScreenshot(editor, QStringLiteral("designer-walk-generated-and-run"));
    expectNothingClipped(editor->pnlButtons);

    // The options dialog from the diagram's menu, both pages.
    bool optionsShown = false;
    zelvar::sqleditor::setDesignerDialogHandler([&](QDialog* d) {
        auto* dialog = qobject_cast<TfrmPreferences*>(d);
        EXPECT_NE(dialog, nullptr);
        if (!dialog) return int(QDialog::Rejected);
        dialog->show();
        QApplication::processEvents();
        saveScreenshot(dialog, QStringLiteral("designer-options-basic"));
        expectNothingClipped(dialog);
        dialog->PageControl->setCurrentIndex(1);
        // Lets the second page be laid out after the switch, before it is measured and saved.
        QApplication::processEvents();
        saveScreenshot(dialog, QStringLiteral("designer-options-advanced"));
        expectNothingClipped(dialog);
        dialog->btnCancel->click();
        optionsShown = true;
        return dialog->result();
    });
    area->pmQBArea->findChild<QAction*>(QStringLiteral("OptionQuery1"))->trigger();
    EXPECT_TRUE(optionsShown);
    OptBuilderOraSyntaxUsed = savedOra;
    ClearTableViewSynonymList();
}

} // namespace
