// The object browser's commands that go through the main window's openers: the new
// object of another schema's node, opening by double click and Enter, the data of an
// index's table, and the script display of a dictionary view.
#include "layout/BrowserLayoutFixture.h"

#include "browser/ObjectList.h"
#include "core/ObjectTypes.h"
#include "core/Settings.h"
#include "core/SettingsDesktop.h"
#include "oci/OCIDataLink.h"
#include "oci/OCIDataSet.h"
#include "shell/MainConnection.h"
#include "shell/MainServices.h"

#include <QClipboard>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QTreeView>
#include <QTreeWidget>

using namespace zelvar::test;

namespace {

// Closes the browser and clears its hooks after each test, as the layout tests do.
class BrowserCmdsMain : public zelvar::test::BrowserLayoutFixture {
protected:
    // The options are globals that other tests change, so each one these tests depend on is set
    // again here.
    void SetUp() override
    {
        BrowserLayoutFixture::SetUp();
        REQUIRE_SERVER();
        // openBrowser makes the window through objectBrowserCreator(), so the browser has to be
        // installed before a test calls it.
        zelvar::browser::installObjectBrowser();
        // The hook answers that no dictionary loader is running, so these tests do not depend on
        // one.
        zelvar::browser::browserHooks().dictionaryLoaderRunning = [] { return false; };
        OptLogOffType = 0;
        OptTreeShow = true;
        // Detail lists are on; the index test below relies on this to get list kind 1.
        OptDetails = true;
        OptDictionaryView = true;
        OptFirstmost = true;
        OptFaindSchema = OptFaindUser = false;
        OptUseObjectIcon = true;
    }
    // Logs on, shows the main form and creates the browser through the shell's creator, as the
    // program does. Returns null when the logon fails, so each caller checks the pointer before
    // using it.
    TfrmObjectList* openBrowser(const DemoLogon& who)
    {
        if (!logon(who, QStringLiteral("<LOCAL>"))) return nullptr;
        form().show();
        zelvar::shell::objectBrowserCreator()();
        // Pending events are handled before the pointer is read, so the tests start with a window
        // that has finished opening. The window is found through the global frmObjectList, not
        // through a result of the creator.
        QApplication::processEvents();
        return frmObjectList.data();
    }
    // Walks down from the first child of the first top-level item, one caption for each level. For
    // example, the path of schema heading, user and type caption ends three levels below that
    // child. The captions must match exactly.
    QTreeWidgetItem* node(TfrmObjectList* b, const QStringList& path)
    {
        QTreeWidgetItem* n = b->DBTree->topLevelItem(0)->child(0);
        for (const QString& caption : path) {
            QTreeWidgetItem* next = nullptr;
            // Once a caption is not found, n is null and the remaining captions skip this loop, so
            // a wrong path returns null and show reports it.
            for (int i = 0; n && i < n->childCount(); ++i)
                if (n->child(i)->text(0) == caption) next = n->child(i);
            n = next;
        }
        return n;
    }
    // Makes the node current and fills the list from it. A failed ASSERT here leaves only this
    // helper, not the test that called it.
    void show(TfrmObjectList* b, QTreeWidgetItem* n)
    {
        ASSERT_NE(n, nullptr);
        b->DBTree->setCurrentItem(n);
        // Setting the current item from code is not a mouse click, so the click handler is called
        // by hand.
        b->DBTreeClick();
        b->RefreshList();
    }
    // Selects the first item whose first field, the name, equals the given one. FAIL ends only
    // this helper, so the test goes on with the selection it had.
    void pick(TfrmObjectList* b, const QString& name)
    {
        for (int i = 0; i < b->ItemCount(); ++i)
            if (b->Item(i).Fields[0] == name) {
                b->SelectItem(i);
                return;
            }
        FAIL() << name.toStdString();
    }
};

} // namespace

// A DBA stands on the sequence node of the application user's schema and asks for a new object.
// The editor must get the logon user as owner, not the schema of the node.
TEST_F(BrowserCmdsMain, NewObjectOnAnotherSchemaIsTheLogonUsers)
{
    TfrmObjectList* b = openBrowser(dbaLogon());
    ASSERT_NE(b, nullptr);
    // The fake takes the place of the real editor, so the test can read the keys the browser
    // passed to it.
    registerFake(QStringLiteral("TfrmCreateSequence"));
    const QString app = appLogon().user.toUpper();
    show(b, node(b, {QStringLiteral("スキーマ"), app, ObjectTypeCaption(otSequence)}));
    b->NewObjectClick();
    // An exact list is expected: one window and no other was created.
    ASSERT_EQ(created, QStringList({QStringLiteral("TfrmCreateSequence")}));
    auto* w = zelvar::shell::windowAs<FakeWindow>(
        zelvar::shell::findChildWindow(QStringLiteral("TfrmCreateSequence")));
    ASSERT_NE(w, nullptr);
    // The node belongs to app, while the logon is the DBA's; a browser that took the owner from
    // the node would fail here.
    EXPECT_EQ(w->keys.owner, CurrentUser);
    EXPECT_EQ(w->keys.typeCode, otSequence);
    EXPECT_EQ(w->keys.mode, QStringLiteral("N"));
}

// Three ways lead to the table window: a double click, the data command on an index, and Enter.
// Each uses a different table, so a window left from an earlier step cannot satisfy a later check.
TEST_F(BrowserCmdsMain, DoubleClickEnterAndIndexDataOpenTheTable)
{
    TfrmObjectList* b = openBrowser(appLogon());
    ASSERT_NE(b, nullptr);
    registerFake(QStringLiteral("TfrmTableView"));
    const QString app = appLogon().user.toUpper();
    show(b, node(b, {QStringLiteral("スキーマ"), app, ObjectTypeCaption(otTable)}));
    pick(b, QStringLiteral("DEPT"));
    // The signal is emitted by hand with the list's current index, so pick must come first.
    emit b->lvReport->doubleClicked(b->lvReport->currentIndex());
    ASSERT_EQ(created.size(), 1);
    EXPECT_EQ(
        zelvar::shell::windowAs<FakeWindow>(zelvar::shell::findChildWindow(QStringLiteral("TfrmTableView")))
            ->keys.name,
        QStringLiteral("DEPT"));
    // The index detail list opens the index's table.
    show(b, node(b, {QStringLiteral("スキーマ"), app, ObjectTypeCaption(otIndex)}));
    // Kind 1 is the list in which an index's data can be opened; in a plain list the command is
    // not offered. The assertion stops the test early if the detail list is not the one shown.
    ASSERT_EQ(b->ListKind(), 1);
    pick(b, QStringLiteral("IX_EMP_DEPTNO"));
    b->OpenSelectedData(true);
    bool emp = false;
    // The DEPT window may still be open under the same class name, so the children are searched by
    // the table name in their keys. The check of f skips windows that are not fakes, such as the
    // browser itself.
    for (QMdiSubWindow* w : zelvar::shell::mdiChildren())
        if (auto* f = zelvar::shell::windowAs<FakeWindow>(w); f && f->keys.name == QLatin1String("EMP"))
            emp = true;
    EXPECT_TRUE(emp);
    // Enter in the list opens the selected table too.
    show(b, node(b, {QStringLiteral("スキーマ"), app, ObjectTypeCaption(otTable)}));
    pick(b, QStringLiteral("ORDERS"));
    // The key event goes straight to the list, so the result does not depend on which widget has
    // the focus.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(b->lvReport, &enter);
    bool orders = false;
    for (QMdiSubWindow* w : zelvar::shell::mdiChildren())
        if (auto* f = zelvar::shell::windowAs<FakeWindow>(w); f && f->keys.name == QLatin1String("ORDERS"))
            orders = true;
    EXPECT_TRUE(orders);
}

// The script window is replaced by a callback that keeps its arguments, so the DDL text can be
// checked without showing a dialog.
TEST_F(BrowserCmdsMain, ScriptOfADictionaryViewIsItsViewsDdl)
{
    TfrmObjectList* b = openBrowser(appLogon());
    ASSERT_NE(b, nullptr);
    QStringList script;
    QString scriptOwner, scriptName;
    registered << QStringLiteral("TfrmScript");
    zelvar::shell::WindowClass cls;
    // The callback refers to the locals above and must not be called once the test has returned.
    cls.showModal = [&](const zelvar::shell::WindowArgs& a) {
        script = a.lines;
        scriptOwner = a.objectOwner;
        scriptName = a.objectName;
        return 1;
    };
    zelvar::shell::registerWindowClass(QStringLiteral("TfrmScript"), cls);
    show(b, node(b, {QStringLiteral("ディクショナリ"), QStringLiteral("USERディクショナリ")}));
    pick(b, QStringLiteral("USER_TABLES"));
    b->ScriptShowClick();
    EXPECT_EQ(scriptName, QStringLiteral("USER_TABLES"));
    // Which owner is passed is left open; it only must not be empty.
    EXPECT_FALSE(scriptOwner.isEmpty());
    ASSERT_FALSE(script.isEmpty());
    // The lines are joined first, because the word may stand on any of them.
    EXPECT_TRUE(script.join('\n').contains(QStringLiteral("VIEW"))) << script.join('\n').toStdString();
}

TEST_F(BrowserCmdsMain, DataOutputHandsAnOpenQueryOfTheTable)
{
    TfrmObjectList* b = openBrowser(appLogon());
    ASSERT_NE(b, nullptr);
    QString sql, owner, name;
    // Stays at -1 unless an open query arrives, so the last check also fails when the dialog gets
    // no data source or a closed query.
    int fields = -1;
    registered << QStringLiteral("TfrmExportData");
    zelvar::shell::WindowClass cls;
    cls.showModal = [&](const zelvar::shell::WindowArgs& a) {
        // The argument has no type of its own, so the cast relies on the browser passing a
        // TDataSource here. The query is examined while the dialog call runs, and its text and
        // field count are copied out.
        auto* source = static_cast<TDataSource*>(a.dataSource);
        if (source && source->DataSet()) {
            auto* q = dynamic_cast<TOCIQuery*>(source->DataSet());
            if (q && q->Active()) {
                sql = q->SQL.Text();
                fields = q->FieldCount();
            }
        }
        owner = a.objectOwner;
        name = a.objectName;
        return 1;
    };
    zelvar::shell::registerWindowClass(QStringLiteral("TfrmExportData"), cls);
    const QString app = appLogon().user.toUpper();
    show(b, node(b, {QStringLiteral("スキーマ"), app, ObjectTypeCaption(otTable)}));
    pick(b, QStringLiteral("DEPT"));
    // The menu's opening handler runs before the command, as it does when a user picks the item
    // from the pop-up.
    b->ListViewPopupPopup();
    b->DataOutputClick();
    EXPECT_EQ(name, QStringLiteral("DEPT"));
    EXPECT_EQ(owner, app);
    EXPECT_TRUE(sql.contains(QStringLiteral("FROM"))) << sql.toStdString();
    EXPECT_GT(fields, 1);
}

// Every command on a multi-selection takes each selected object, the first included.
TEST_F(BrowserCmdsMain, CommandsOnSeveralSelectedObjectsTakeThemAll)
{
    // the scripts come from the server's definitions, as the program wires them at its start
    zelvar::shell::installObjectScripts();
    // Takes the generator away again in a destructor, so that it also happens when an ASSERT
    // leaves the test early. Otherwise later tests would run with the generator still set.
    struct Unwire {
        ~Unwire() { zelvar::shell::objectScriptGenerator() = nullptr; }
    } unwire;
    TfrmObjectList* b = openBrowser(appLogon());
    ASSERT_NE(b, nullptr);
    const QString app = appLogon().user.toUpper();
    show(b, node(b, {QStringLiteral("スキーマ"), app, ObjectTypeCaption(otTable)}));
    // Kept in alphabetical order, because it is compared with the sorted lines of the clipboard.
    const QStringList three{QStringLiteral("DEPT"), QStringLiteral("EMP"), QStringLiteral("ORDERS")};
    // The rows are added one by one with Select, which keeps those already selected; the selection
    // therefore has to be emptied first.
    b->lvReport->clearSelection();
    for (int i = 0; i < b->ItemCount(); ++i)
        if (three.contains(b->Item(i).Fields[0]))
            b->lvReport->selectionModel()->select(b->lvReport->model()->index(i, 0),
                                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // If a demo table were missing, the counts below would be wrong for another reason, so the
    // test stops here.
    ASSERT_EQ(b->SelectedItems().size(), 3);
    // Lines are split at CR LF and a trailing line end yields no entry. They are sorted, so the
    // order of the rows in the list does not matter.
    auto clipboardLines = [] {
        QStringList lines =
            QApplication::clipboard()->text().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        lines.sort();
        return lines;
    };
    b->CopyNamesClick();
    EXPECT_EQ(clipboardLines(), three);
    b->CopyListClick();
    EXPECT_EQ(clipboardLines().size(), 4); // the captions and a row for each
    // The argument picks the target: 0 leaves the scripts on the clipboard, and 2 further down
    // hands them to the TfrmScriptOutput window.
    b->ScriptOutputClick(0);
    const QString scripts = QApplication::clipboard()->text();
    // Three statements and, below, each name once looked for: together they rule out one table
    // being scripted three times.
    EXPECT_EQ(scripts.count(QStringLiteral("CREATE TABLE ")), 3) << scripts.toStdString();
    for (const QString& t : three)
        EXPECT_TRUE(scripts.contains(t)) << t.toStdString();
    QStringList toFile;
    registered << QStringLiteral("TfrmScriptOutput");
    zelvar::shell::WindowClass output;
    output.showModal = [&](const zelvar::shell::WindowArgs& a) {
        toFile = a.lines;
        return 1;
    };
    zelvar::shell::registerWindowClass(QStringLiteral("TfrmScriptOutput"), output);
    b->ScriptOutputClick(2);
    // One line for each selected table is expected.
    EXPECT_EQ(toFile.size(), 3) << toFile.join(' ').toStdString();
    // Registered only now, just before the command that opens tables, so created holds just the
    // three windows it makes.
    registerFake(QStringLiteral("TfrmTableView"));
    b->OpenSelectedObjectsClick();
    EXPECT_EQ(created.size(), 3);
}

// The synonym editor opened on a table with a mixed-case name gets the name quoted (the
// editor takes the stored name from it).
TEST_F(BrowserCmdsMain, SynonymOfAMixedCaseTableNamesItQuoted)
{
    TfrmObjectList* b = openBrowser(appLogon());
    ASSERT_NE(b, nullptr);
    // Removes a table left by a run that stopped before its end. The error raised when there is
    // none is expected and dropped.
    try {
        dmMain->DB->ExecSQL(QStringLiteral("DROP TABLE \"Copy_DEPT\""));
    } catch (const std::exception&) {
    }
    // The quotes keep the mixed case; Oracle would store an unquoted name as COPY_DEPT and the
    // test would show nothing.
    dmMain->DB->ExecSQL(QStringLiteral("CREATE TABLE \"Copy_DEPT\" (DEPTNO NUMBER)"));
    const QString app = appLogon().user.toUpper();
    show(b, node(b, {QStringLiteral("スキーマ"), app, ObjectTypeCaption(otTable)}));
    // The list holds the stored name without quotes, so it is picked that way; the quotes checked
    // below are added on the way to the editor.
    pick(b, QStringLiteral("Copy_DEPT"));
    registerFake(QStringLiteral("TfrmCreateSynonym"));
    b->CreateSynonymClick();
    auto* editor = zelvar::shell::windowAs<FakeWindow>(
        zelvar::shell::findChildWindow(QStringLiteral("TfrmCreateSynonym")));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->keys.owner, app);
    EXPECT_EQ(editor->keys.name, QStringLiteral("\"Copy_DEPT\""));
    dmMain->DB->ExecSQL(QStringLiteral("DROP TABLE \"Copy_DEPT\""));
}
