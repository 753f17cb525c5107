// The column list window on the embedded server: the owner tree and its folders, locating
// an object without needless rebuilds, synonyms of tables, views and sequences, the
// columns with their key images, and the columns handed to the column copy dialog.
#include "core/SessionFixture.h"

#include "browser/ColumnCopy.h"
#include "browser/ColumnList.h"
#include "components/ListViewEx.h"
#include "core/Lookups.h"
#include "core/RecordLists.h"
#include "core/SettingsDesktop.h"
#include "core/SettingsOutput.h"
#include "platform/IniFile.h"
#include "shell/WindowOpeners.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QToolButton>
#include <QTreeWidget>

using namespace zelvar::test;

namespace {

// Each test starts with two fresh synonyms, one of a sequence and one of a view. The window is
// created by the first locate() and reused by later ones, so RebuildCount() adds up over a test
// until window_ is reset.
class ColumnListWindowTest : public SessionFixture {
protected:
    void SetUp() override
    {
        SessionFixture::SetUp();
        savedFirstmost_ = OptFirstmost;
        OptFirstmost = true;
        // TearDown() drops none of these, so objects from an earlier test may still be there and
        // would make the CREATE statements fail. Each DROP has its own try block: a missing object
        // must not keep the next one from being dropped.
        for (const char* drop :
             {"DROP SYNONYM CL_SEQ_SYN", "DROP SYNONYM CL_VIEW_SYN", "DROP TABLE CL_LATER"}) {
            try {
                sql(QString::fromLatin1(drop));
            } catch (const EDatabaseError&) {
            }
        }
        sql(QStringLiteral("CREATE SYNONYM CL_SEQ_SYN FOR ORDER_SEQ"));
        sql(QStringLiteral("CREATE SYNONYM CL_VIEW_SYN FOR V_ORDER_TOTALS"));
    }
    void TearDown() override
    {
        OptFirstmost = savedFirstmost_;
        ClearColumnRecList();
        // The window is destroyed while the session it works on is still up.
        window_.reset();
        SessionFixture::TearDown();
    }
    // Hands over owner, name and type first, since LocateObject() takes no arguments and works
    // from these three. Repeated calls act on the same window, which lets a test tell a new
    // selection or a refill from a full rebuild.
    TfrmColumnList* locate(const QString& name, const QString& type, const QString& objectOwner = owner())
    {
        if (!window_) {
            window_ = std::make_unique<TfrmColumnList>();
            window_->show();
        }
        window_->SetOwnerName(objectOwner);
        window_->SetObjectName(name);
        window_->SetObjectType(type);
        window_->LocateObject();
        QApplication::processEvents();
        return window_.get();
    }
    static QStringList children(QTreeWidgetItem* node)
    {
        // A null node gives an empty list, and so does a folder that has not been filled yet.
        QStringList names;
        for (int i = 0; node && i < node->childCount(); ++i)
            names.append(node->child(i)->text(0));
        return names;
    }
    static QStringList columns(TfrmColumnList* w)
    {
        QStringList names;
        for (int i = 0; i < w->ColumnListView->topLevelItemCount(); ++i)
            names.append(w->ColumnListView->topLevelItem(i)->text(0));
        return names;
    }
    std::unique_ptr<TfrmColumnList> window_;
    bool savedFirstmost_ = true;
};

TEST_F(ColumnListWindowTest, ShowsTheObjectsColumnsAndRebuildsOnlyWhenTheFolderChanges)
{
    TfrmColumnList* w = locate(QStringLiteral("EMP"), QStringLiteral("TABLE"));
    // The first locate builds the tree, which counts as one; the later checks compare against
    // this.
    EXPECT_EQ(w->RebuildCount(), 1);
    EXPECT_EQ(w->windowTitle(), owner() + QStringLiteral(".EMP : カラム･リスト"));
    EXPECT_EQ(columns(w), (QStringList{"EMPNO", "ENAME", "JOB", "MGR", "HIREDATE", "SAL", "COMM", "DEPTNO"}));
    QTreeWidgetItem* empno = w->ColumnListView->topLevelItem(0);
    // EMPNO is the primary key of EMP and carries image 1; ENAME, outside the key, carries 255.
    EXPECT_EQ(empno->data(0, zelvar::shell::ImageIndexRole).toInt(), 1);
    EXPECT_EQ(w->ColumnListView->topLevelItem(1)->data(0, zelvar::shell::ImageIndexRole).toInt(), 255);
    EXPECT_EQ(empno->text(1), QStringLiteral("NUMBER(4)"));
    EXPECT_EQ(w->ColumnListView->topLevelItem(1)->text(1), QStringLiteral("VARCHAR2(10)"));
    // The logon user's tables folder is open with EMP selected; the folders hold their types.
    QTreeWidgetItem* tables = w->FolderNode(owner(), QStringLiteral("TABLE"));
    ASSERT_TRUE(tables);
    EXPECT_TRUE(tables->isExpanded());
    EXPECT_EQ(w->ObjectTree->currentItem()->text(0), QStringLiteral("EMP"));
    EXPECT_TRUE(children(tables).contains(QStringLiteral("DEPT")));
    // The tables folder must not list views, although both belong to the same owner.
    EXPECT_FALSE(children(tables).contains(QStringLiteral("V_ORDER_TOTALS")));
    EXPECT_EQ(
        children(w->OwnerNode(owner())),
        (QStringList{QStringLiteral("テーブル"), QStringLiteral("ビュー"), QStringLiteral("シノニム")}));
    EXPECT_TRUE(zelvar::shell::commandRule(w->btnCommentsEditor));
    EXPECT_FALSE(zelvar::shell::commandRule(w->btnColumnCopy)) << "no column row is selected";

    // The same object again: nothing happens. Another table of the owner: reselected.
    locate(QStringLiteral("EMP"), QStringLiteral("TABLE"));
    EXPECT_EQ(w->RebuildCount(), 1);
    locate(QStringLiteral("DEPT"), QStringLiteral("TABLE"));
    EXPECT_EQ(w->RebuildCount(), 1);
    EXPECT_EQ(w->ShownName(), QStringLiteral("DEPT"));
    EXPECT_EQ(columns(w), (QStringList{"DEPTNO", "DNAME", "LOC"}));
    // A table created since the folder was filled is found by a refill, not a rebuild.
    sql(QStringLiteral("CREATE TABLE CL_LATER (X NUMBER)"));
    locate(QStringLiteral("CL_LATER"), QStringLiteral("TABLE"));
    EXPECT_EQ(w->RebuildCount(), 1);
    EXPECT_EQ(columns(w), QStringList{QStringLiteral("X")});
    // A view: its folder differs, the tree is built again.
    locate(QStringLiteral("V_ORDER_TOTALS"), QStringLiteral("VIEW"));
    // The owner is unchanged, so the move from the table to the view folder alone raises the count
    // from 1 to 2.
    EXPECT_EQ(w->RebuildCount(), 2);
    EXPECT_EQ(w->ShownName(), QStringLiteral("V_ORDER_TOTALS"));
    EXPECT_FALSE(columns(w).isEmpty());
}

TEST_F(ColumnListWindowTest, SynonymsOfTablesAndViewsAreListedAndShowTheirTargetsColumns)
{
    // Locating a synonym opens the synonyms folder, which is what fills the list read next.
    TfrmColumnList* w = locate(QStringLiteral("CL_VIEW_SYN"), QStringLiteral("SYNONYM"));
    const QStringList synonyms = children(w->FolderNode(owner(), QStringLiteral("SYNONYM")));
    EXPECT_TRUE(synonyms.contains(QStringLiteral("CL_VIEW_SYN")));
    EXPECT_TRUE(synonyms.contains(QStringLiteral("EMPLOYEES")));
    EXPECT_FALSE(synonyms.contains(QStringLiteral("CL_SEQ_SYN"))) << "a synonym of a sequence has no columns";
    EXPECT_EQ(w->ShownName(), QStringLiteral("CL_VIEW_SYN"));
    locate(QStringLiteral("V_ORDER_TOTALS"), QStringLiteral("VIEW"));
    // The view's own columns serve as the reference, so the check does not depend on how the view
    // is defined. Going to the view and back also makes the window load the synonym's columns
    // anew.
    const QStringList viewColumns = columns(w);
    locate(QStringLiteral("CL_VIEW_SYN"), QStringLiteral("SYNONYM"));
    EXPECT_EQ(columns(w), viewColumns);
    EXPECT_FALSE(zelvar::shell::commandRule(w->btnCommentsEditor))
        << "comments belong to the target, not the synonym";
}

TEST_F(ColumnListWindowTest, OwnersComeWithTheLogonUserFirstOrInListOrderAndPublicLast)
{
    QStringList users;
    ASSERT_TRUE(GetUserNames(users));
    auto roots = [](TfrmColumnList* w) {
        QStringList names;
        for (int i = 0; i < w->ObjectTree->topLevelItemCount(); ++i)
            names.append(w->ObjectTree->topLevelItem(i)->text(0));
        return names;
    };
    // PUBLIC is taken out here and appended to both expected lists, because it comes last whatever
    // OptFirstmost says.
    users.removeAll(QStringLiteral("PUBLIC"));
    OptFirstmost = false;
    TfrmColumnList* w = locate(QStringLiteral("EMP"), QStringLiteral("TABLE"));
    EXPECT_EQ(roots(w), users + QStringList{QStringLiteral("PUBLIC")});
    // A new window is needed: locating the same object again does nothing, so the old tree would
    // keep its order despite the changed option.
    window_.reset();
    OptFirstmost = true;
    w = locate(QStringLiteral("EMP"), QStringLiteral("TABLE"));
    // With owner U and the list A, U, B, the expected roots are U, A, B and then PUBLIC.
    QStringList first = users;
    first.removeAll(owner());
    first.prepend(owner());
    EXPECT_EQ(roots(w), first + QStringList{QStringLiteral("PUBLIC")});
    EXPECT_EQ(w->OwnerNode(owner())->data(0, zelvar::shell::ImageIndexRole).toInt(),
              TfrmColumnList::niLogonOwner);
    // Another owner's folder fills when it is opened.
    QTreeWidgetItem* other = w->FolderNode(QStringLiteral("SYSTEM"), QStringLiteral("TABLE"));
    ASSERT_TRUE(other);
    EXPECT_EQ(other->childCount(), 0);
    // Expanding fills this one folder and leaves the tree alone, so the rebuild count stays at 1.
    other->setExpanded(true);
    EXPECT_EQ(w->RebuildCount(), 1);
    // Oracle gives dropped tables in the recycle bin names that begin with BIN$; they must not
    // appear. An empty folder passes as well.
    for (const QString& name : children(other))
        EXPECT_FALSE(name.startsWith(QStringLiteral("BIN$")));
}

TEST_F(ColumnListWindowTest, ChosenColumnsReachTheCopyDialogAndTheClipboardCommands)
{
    TfrmColumnList* w = locate(QStringLiteral("EMP"), QStringLiteral("TABLE"));
    // The copy command needs the registered dialog class as well as a selected column row, so this
    // comes before the check that the button is enabled.
    zelvar::browser::registerColumnCopyDialog();
    // Rows are selected from the bottom up, row 5 before row 1, so that list order and selection
    // order differ.
    w->ColumnListView->topLevelItem(5)->setSelected(true); // SAL
    w->ColumnListView->topLevelItem(1)->setSelected(true); // ENAME
    EXPECT_TRUE(w->btnColumnCopy->isEnabled());
    QList<TColumnRec> handed;
    QString condition;
    // Runs in place of the modal dialog. The global ColumnRecList is copied at this moment, when
    // it holds what the window handed over; item 1 of the condition box is the primary key
    // proposal.
    auto old = zelvar::browser::setColumnCopyRunner([&](TfrmColumnCopy* d) {
        handed = ColumnRecList;
        d->show();
        QApplication::processEvents();
        condition = d->cmbbxCondition->itemText(1);
        return 0;
    });
    w->btnColumnCopy->click();
    // The runner and the class are put back before the checks: a failing ASSERT_EQ leaves the
    // function at once, and the lambda would then refer to dead locals.
    zelvar::browser::setColumnCopyRunner(old);
    zelvar::shell::unregisterWindowClass(QStringLiteral("TfrmColumnCopy"));
    ASSERT_EQ(handed.size(), 2);
    EXPECT_EQ(handed[0].ColumnName, QStringLiteral("ENAME")); // list order, not the order of selecting
    // The type is handed over as the list shows it, with its length.
    EXPECT_EQ(handed[0].DataType, QStringLiteral("VARCHAR2(10)"));
    EXPECT_EQ(handed[1].ColumnName, QStringLiteral("SAL"));
    EXPECT_EQ(condition, QStringLiteral("EMPNO")) << "the dialog was given the shown owner and table";

    w->CopyTableName1->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("EMP"));
    // Without its class registered the command stays disabled.
    EXPECT_FALSE(w->btnColumnCopy->isEnabled());
}

TEST_F(ColumnListWindowTest, PlacementIsKeptInToolsWinWhenWindowInfoIsSaved)
{
    const bool saved = OptSaveWinInfo;
    OptSaveWinInfo = true;
    QDir().mkpath(BaseFolder + QStringLiteral("WINDOW"));
    {
        // This window is neither shown nor closed. The end of the block destroys it, and its size
        // must be in the ini file by then, which is why the file is opened afterwards.
        TfrmColumnList w;
        w.resize(640, 420);
    }
    TIniFile ini(WindowFilePath(QStringLiteral("TOOLS")));
    // The default of 0 makes a missing entry fail the check.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("ColumnList"), QStringLiteral("Width"), 0), 640);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("ColumnList"), QStringLiteral("Height"), 0), 420);
    {
        // The size must be restored by the constructor, since nothing else is called on the second
        // window.
        TfrmColumnList again;
        EXPECT_EQ(again.size(), QSize(640, 420));
    }
    // The checks above are EXPECT ones, which do not leave the function, so the option is restored
    // even when one fails.
    OptSaveWinInfo = saved;
}

TEST_F(ColumnListWindowTest, TheRegisteredClassTakesTheOpenersValues)
{
    zelvar::browser::registerColumnListWindow();
    const zelvar::shell::WindowClass* cls = zelvar::shell::findWindowClass(QStringLiteral("TfrmColumnList"));
    ASSERT_TRUE(cls && cls->create);
    // Created with empty arguments; owner, name and type arrive only through the operations below.
    std::unique_ptr<QWidget> window(cls->create({}));
    zelvar::shell::WindowArgs args;
    args.objectOwner = owner();
    args.objectName = QStringLiteral("DEPT");
    // The general text argument carries the object type for SetObjectType.
    args.text = QStringLiteral("TABLE");
    // The operations are called by name, as an opener that does not know the class would do.
    // LocateObject has to be last, because it uses the values the other three set.
    for (const char* op : {"SetOwnerName", "SetObjectName", "SetObjectType", "LocateObject"})
        EXPECT_TRUE(zelvar::shell::callWindowOperation(QStringLiteral("TfrmColumnList"),
                                                       QString::fromLatin1(op), window.get(), args));
    auto* list = zelvar::shell::windowAs<TfrmColumnList>(window.get());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->ShownName(), QStringLiteral("DEPT"));
    EXPECT_TRUE(cls->isInstance(window.get()));
    zelvar::shell::unregisterWindowClass(QStringLiteral("TfrmColumnList"));
}

} // namespace
