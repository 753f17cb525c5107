// The object browser's commands tried as a new user would: the demo tables filtered, the
// list and tree pop-up menus open over the browser, EMP copied onto the schema by drag
// and drop, and the new-object and table-copy dialogs. Each is saved as a screenshot and
// read for clipped texts.
#include "BrowserLayoutFixture.h"
#include "LayoutCheck.h"

#include "browser/NewObject.h"
#include "browser/ObjectList.h"
#include "browser/TableCopy.h"
#include "core/ObjectTypes.h"
#include "core/Settings.h"
#include "core/SettingsHistory.h"
#include "shell/Main.h"
#include "shell/MainConnection.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QMenu>
#include <QPainter>
#include <QTreeView>
#include <QTreeWidget>

using namespace zelvar::test;

namespace {

// The browser itself: its lists keep their designed column widths, so only its picture
// is kept.
void shoot(QWidget* w, const QString& name)
{
    QApplication::processEvents();
    EXPECT_FALSE(saveScreenshot(w, name).isEmpty());
}

void shootFits(QWidget* w, const QString& name)
{
    QApplication::processEvents();
    EXPECT_FALSE(saveScreenshot(w, name).isEmpty());
    const QList<ClippedText> clipped = findClippedTexts(w);
    EXPECT_TRUE(clipped.isEmpty()) << name.toStdString() << "\n" << describe(clipped).toStdString();
}

// The browser with an open menu drawn over it, in one picture.
void shootWithMenu(QWidget* window, QMenu* menu, const QString& name)
{
    QApplication::processEvents();
    QPixmap shot = window->grab();
    QPainter p(&shot);
    p.drawPixmap(window->mapFromGlobal(menu->pos()), menu->grab());
    p.end();
    QString dir = qEnvironmentVariable("ZELVAR_SCREENSHOT_DIR");
    if (dir.isEmpty()) dir = QDir::tempPath();
    QDir().mkpath(dir);
    EXPECT_TRUE(shot.save(dir + QLatin1Char('/') + name + QStringLiteral(".png")));
    const QList<ClippedText> clipped = findClippedTexts(menu);
    EXPECT_TRUE(clipped.isEmpty()) << name.toStdString() << "\n" << describe(clipped).toStdString();
}

using BrowserCommandsLayout = BrowserLayoutFixture;

TEST_F(BrowserCommandsLayout, FilterMenusDragCopyAndDialogs)
{
    REQUIRE_SERVER();
    OptAlwaysNewest = true;
    OptLogOffType = 0;
    // The windows the commands open, as the program registers them.
    for (const char* name : {"TfrmTableView",
                             "TfrmCreateProc",
                             "TfrmCreateSequence",
                             "TfrmCreateSynonym",
                             "TfrmCreateDatabaseLink",
                             "TfrmCreateLibrary",
                             "TfrmDropObjectDlg",
                             "TfrmGrantObject",
                             "TfrmScript",
                             "TfrmExportData",
                             "TfrmSQLGeneration",
                             "TfrmColumnList",
                             "TfrmCommentsEditor",
                             "TfrmPropertieTable",
                             "TfrmPropertieView",
                             "TfrmSQLEditor",
                             "TfrmScriptExc",
                             "TfrmColumnFind",
                             "TfrmObjectSearch",
                             "TfrmGrep",
                             "TfrmReference"})
        registerModal(QLatin1String(name));
    TfrmObjectList* b = openOwnTables();
    ASSERT_NE(b, nullptr);
    const QString app = appLogon().user.toUpper();
    QTreeWidgetItem* tables = b->DBTree->currentItem();
    ASSERT_EQ(tables->text(0), ObjectTypeCaption(otTable));

    // Filtered by "EMP".
    b->cmbObjectFilter->setEditText(QStringLiteral("emp"));
    b->btnObjectFilterClick();
    ASSERT_GT(b->ItemCount(), 0);
    for (int i = 0; i < b->ItemCount(); ++i)
        EXPECT_TRUE(b->Item(i).Fields[0].startsWith(QLatin1String("EMP")));
    b->SelectItem(0);
    b->lvReport->setFocus();
    shoot(&form(), QStringLiteral("browser-filtered"));

    // The list pop-up on EMP.
    b->ListViewPopupPopup();
    b->ListViewPopup->popup(b->lvReport->viewport()->mapToGlobal(QPoint(60, 20)));
    shootWithMenu(&form(), b->ListViewPopup, QStringLiteral("browser-list-popup"));
    b->ListViewPopup->close();

    // The tree pop-up on the table node.
    b->TreePopup->popup(b->DBTree->viewport()->mapToGlobal(QPoint(40, 40)));
    shootWithMenu(&form(), b->TreePopup, QStringLiteral("browser-tree-popup"));
    b->TreePopup->close();

    // EMP dropped on the table node: Copy_EMP with the rows.
    auto drop = [&](const QString& sql) {
        try {
            dmMain->DB->ExecSQL(sql);
        } catch (const EDatabaseError&) {
        }
    };
    drop(QStringLiteral("DROP TABLE \"Copy_EMP\" PURGE"));
    b->SelectItem(0);
    b->DropTablesOnNode(tables);
    b->btnClearClick();
    bool copied = false;
    for (int i = 0; i < b->ItemCount(); ++i)
        if (b->Item(i).Fields[0] == QLatin1String("Copy_EMP")) {
            copied = true;
            b->SelectItem(i);
        }
    EXPECT_TRUE(copied);
    shoot(&form(), QStringLiteral("browser-after-drag-copy"));

    // The two dialogs.
    TfrmNewObject newObject(b);
    newObject.show();
    newObject.ObjectTree->setCurrentItem(newObject.ObjectTree->topLevelItem(0)->child(otView));
    newObject.ObjectTreeClick();
    shootFits(&newObject, QStringLiteral("browser-new-object"));
    newObject.reject();
    TfrmTableCopy tableCopy(b);
    tableCopy.SetSourceOwner(app);
    tableCopy.SetSourceTable(QStringLiteral("EMP"));
    tableCopy.show();
    shootFits(&tableCopy, QStringLiteral("browser-table-copy"));
    tableCopy.reject();
    drop(QStringLiteral("DROP TABLE \"Copy_EMP\" PURGE"));
}

} // namespace
