// An SQL editor's design view holding EMP and DEPT dropped from the object browser,
// joined on DEPTNO, with the join-properties dialog open: saved as a screenshot (the
// dialog over the editor) and read for clipped texts.
#include "browser/BrowserFixture.h"

#include "LayoutCheck.h"

#include "core/ObjectTypes.h"
#include "core/SettingsEditor.h"
#include "sqleditor/JoinLine.h"
#include "sqleditor/SQLEditor.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QPainter>
#include <QTreeView>

using namespace zelvar::test;

namespace {

using DesignerLayout = BrowserFixture;

// Runs the two join dialogs of the design area against tables of the demo schema. The list's
// selection is handed to the area as a drop, the two tables that result are linked, and each
// dialog then reaches a handler that shows it, takes its picture and rejects it. The handlers
// capture locals by reference, so each is cleared right after the call that needs it. A flag set
// inside the handler proves that the dialog really came up.
TEST_F(DesignerLayout, JoinPropertiesOverTheDiagram)
{
    open();
    QTreeWidgetItem* own = schemaRoot()->child(0);
    ASSERT_EQ(own->text(0), owner());
    QTreeWidgetItem* tables = nullptr;
    for (int i = 0; i < own->childCount(); ++i)
        if (own->child(i)->text(0) == ObjectTypeCaption(otTable)) tables = own->child(i);
    select(tables);
    QTreeView* list = form->lvReport;
    for (const char* name : {"EMP", "DEPT"}) {
        const int row = names().indexOf(QString::fromLatin1(name));
        ASSERT_GE(row, 0) << name;
        // Select without a clear flag adds to the selection, so the second pass keeps EMP and puts
        // DEPT beside it.
        list->selectionModel()->select(list->model()->index(row, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    auto* editor = new TfrmSQLEditor();
    editor->resize(900, 640);
    editor->show();
    editor->ShowDesignView(true);
    QApplication::processEvents();
    TQBArea* area = editor->QBArea;
    ASSERT_TRUE(area->ObjectDragAccepted(list));
    area->ObjectDragDrop(list, QPoint(20, 20));
    ASSERT_EQ(area->TableCount(), 2);
    // The order in which the drop makes its tables is not assumed: the one named DEPT is looked
    // for, and the other is taken as EMP.
    TQBTable* dept =
        area->Tables()[0]->TableName == QLatin1String("DEPT") ? area->Tables()[0] : area->Tables()[1];
    TQBTable* emp = dept == area->Tables()[0] ? area->Tables()[1] : area->Tables()[0];
    int empDept = -1;
    for (int i = 0; i < emp->FieldList->count(); ++i)
        if (emp->FieldList->item(i)->text() == QLatin1String("DEPTNO")) empDept = i;
    // The field positions come in the reverse order of the tables: the third argument counts in
    // DEPT's list, the fourth in EMP's.
    TQBLink* link = area->CreateLink(emp, dept, 1, empDept);
    ASSERT_NE(link, nullptr);
    link->LinkType = 1;
    link->UpdateHint();
    QApplication::processEvents();

    bool shown = false;
    zelvar::sqleditor::setDesignerDialogHandler([&](QDialog* d) {
        d->show();
        // Centres the dialog across the editor: with the editor 900 wide and a dialog 400 wide, x
        // is 450 - 200 = 250.
        d->move(editor->mapToGlobal(QPoint(editor->width() / 2 - d->width() / 2, 160)));
        QApplication::processEvents();
        // The editor with the dialog drawn where it stands over it.
        QPixmap shot = editor->grab();
        QPainter p(&shot);
        // The dialog is a window of its own and not part of the editor's grab, so its global
        // position is turned into editor coordinates and its picture painted there.
        p.drawPixmap(editor->mapFromGlobal(d->pos()), d->grab());
        p.end();
        const QString dir = qEnvironmentVariable("ZELVAR_SCREENSHOT_DIR", QDir::tempPath());
        QDir().mkpath(dir);
        shot.save(dir + QStringLiteral("/designer-join-properties.png"));
        saveScreenshot(d, QStringLiteral("designer-join-dialog"));
        const QList<ClippedText> clipped = findClippedTexts(d);
        EXPECT_TRUE(clipped.isEmpty()) << describe(clipped).toStdString();
        shown = true;
        d->reject();
        return QDialog::Rejected;
    });
    area->ShowLinkProperties(link);
    zelvar::sqleditor::setDesignerDialogHandler({});
    EXPECT_TRUE(shown);
    EXPECT_EQ(link->LinkType, 1) << "cancel changes nothing";

    bool newShown = false;
    zelvar::sqleditor::setDesignerDialogHandler([&](QDialog* d) {
        d->show();
        QApplication::processEvents();
        saveScreenshot(d, QStringLiteral("designer-new-join"));
        const QList<ClippedText> clipped = findClippedTexts(d);
        EXPECT_TRUE(clipped.isEmpty()) << describe(clipped).toStdString();
        newShown = true;
        d->reject();
        return QDialog::Rejected;
    });
    area->ShowNewLinkDialog();
    zelvar::sqleditor::setDesignerDialogHandler({});
    EXPECT_TRUE(newShown);
    editor->SQLText->setModified(false);
    // Made without a parent, so the test has to delete it itself.
    delete editor;
}

} // namespace
