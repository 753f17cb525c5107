// The window openers: an open child is found by class and keys or a new one is
// created; modal dialogs; the operations on an object list's selection.
#include "MainFormFixture.h"

#include "platform/MessageBox.h"

#include <QTreeWidget>

using namespace zelvar::test;
using zelvar::shell::findChildWindow;
using zelvar::shell::lastCreatedWindow;

namespace {

// Each test registers fake windows or modal dialogs under the class names that the openers look
// up, calls an opener on the main form, and reads the traces left behind: created for new windows,
// modals for dialogs, messages for warnings, and the keys and calls of a fake window. A class that
// is not registered cannot be opened, so registration has to come before the call.
class OpenersTest : public MainFormFixture {};

// The row is selected once it is in the list, since an item without a view has no selection to
// join. The image number is stored on the first column, where the openers read the kind of object
// from it. The list owns the item.
QTreeWidgetItem* addObject(QTreeWidget& list, const QString& name, const QString& owner, int image)
{
    auto* item = new QTreeWidgetItem(&list, {name, owner});
    item->setData(0, zelvar::shell::ImageIndexRole, image);
    item->setSelected(true);
    return item;
}

} // namespace

TEST_F(OpenersTest, ClassOnlyOpenerShowsTheOpenWindowOrCreatesOne)
{
    form().GrepProcExecute(); // not registered yet: nothing opens
    EXPECT_EQ(childCount(), 0);
    registerFake("TfrmGrep");
    form().GrepProcExecute();
    form().GrepProcExecute();
    EXPECT_EQ(created, QStringList({"TfrmGrep"}));
    EXPECT_EQ(lastCreatedWindow("TfrmGrep"), findChildWindow("TfrmGrep"));
    // Another class is opened beside it; the first comes forward again.
    registerFake("TfrmObjectSearch");
    form().ObjectSearchProcExecute();
    form().GrepProcExecute();
    EXPECT_EQ(childCount(), 2);
    // The search window was opened last, so only the repeated call can have made the first window
    // active again.
    EXPECT_EQ(form().ClientArea->activeSubWindow(), findChildWindow("TfrmGrep"));
}

TEST_F(OpenersTest, KeyedOpenersMatchExactKeysAndMode)
{
    registerFake("TfrmTableView");
    QWidget* first = form().OpenTableView("ZELVAR", "EMP", true);
    // The last argument differs from the first call and the same window still comes back, so it is
    // not one of the keys.
    EXPECT_EQ(form().OpenTableView("ZELVAR", "EMP", false), first);
    EXPECT_NE(form().OpenTableView("zelvar", "EMP", true), first) << "owners are compared with their case";
    EXPECT_EQ(created.size(), 2);

    registerFake("TfrmCreateProc");
    QWidget* fresh = form().NewObjectEditor("ZELVAR", 7);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(zelvar::shell::windowAs<FakeWindow>(fresh)->keys.mode, "N");
    // Copying names an existing object but opens in mode "C", which keeps this window apart from
    // the "E" editor of the same object below.
    QWidget* copy = form().CopyObjectEditor("ZELVAR", "RAISE_SALARY", 7);
    EXPECT_EQ(zelvar::shell::windowAs<FakeWindow>(copy)->keys.mode, "C");
    // A mode "E" editor of the same object is a window of its own, found again after.
    QWidget* edit = form().OpenStoredProgramEditor("ZELVAR", "RAISE_SALARY", 7);
    EXPECT_NE(edit, copy);
    EXPECT_EQ(form().OpenStoredProgramEditor("ZELVAR", "RAISE_SALARY", 7), edit);
    EXPECT_NE(form().OpenStoredProgramEditor("ZELVAR", "RAISE_SALARY", 8), edit) << "type codes differ";

    registerFake("TfrmExec");
    QWidget* exec = form().OpenExecWindow("ZELVAR", "ORDER_PKG", 9);
    EXPECT_EQ(form().OpenExecWindow("ZELVAR", "ORDER_PKG", 9), exec);
    form().CloseExecWindow("ZELVAR", "ORDER_PKG", 8); // other keys: stays
    EXPECT_NE(findChildWindow("TfrmExec"), nullptr);
    form().CloseExecWindow("ZELVAR", "ORDER_PKG", 9);
    // Closing only schedules the deletion of the window. Sending the deferred deletes here removes
    // it now, so that the search below no longer finds it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(findChildWindow("TfrmExec"), nullptr);
}

// Type 3 and type 13 both give null and one warning each, although an editor class is registered:
// there is no falling back to the editor of another type.
TEST_F(OpenersTest, EditorOfATypeWithoutWindowGivesTheNotAvailableWarning)
{
    registerFake("TfrmCreateProc");
    EXPECT_EQ(form().NewObjectEditor("ZELVAR", 3), nullptr);
    EXPECT_EQ(form().NewObjectEditor("ZELVAR", 13), nullptr) << "the sequence editor is not registered";
    ASSERT_EQ(messages.shown.size(), 2);
    EXPECT_EQ(messages.shown[0].text, "この機能は、現在のバージョンではご使用になれません！");
    EXPECT_EQ(childCount(), 0);
}

TEST_F(OpenersTest, CompareWindowRecomparesOnlyForAnotherPair)
{
    registerFake("TfrmCompareText");
    addOperation("TfrmCompareText", "LoadEditorTexts");
    addOperation("TfrmCompareText", "CompareTexts");
    // Plain widgets are enough, because the comparison window is matched by which editors it was
    // given.
    QWidget a, b, c;
    QWidget* window = form().OpenCompareText(&a, &b);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(zelvar::shell::CompareSourceEditor, &a);
    auto* fake = zelvar::shell::windowAs<FakeWindow>(window);
    form().OpenCompareText(&a, &b);
    // Still empty after two calls with the same pair: neither the creation nor the repeated call
    // runs the operations.
    EXPECT_TRUE(fake->calls.isEmpty());
    fake->setWindowTitle("compare 2");
    form().OpenCompareText(&a, &c);
    // The texts are loaded before they are compared; the other way round the old pair would be
    // compared. The window is reused for the new pair.
    EXPECT_EQ(fake->calls, QStringList({"LoadEditorTexts", "CompareTexts"}));
    EXPECT_EQ(zelvar::shell::CompareTargetEditor, &c);
    EXPECT_EQ(created.size(), 1);
}

TEST_F(OpenersTest, ModalDialogsAndFragmentationTypes)
{
    registerModal("TfrmFragment");
    // The 1 is the dialog's result, which ShowOptionsDialog hands back below. The 3 passed there
    // is an argument and not the result.
    registerModal("TfrmSetup", 1);
    form().ShowFragmentation("ZELVAR", "V_ORDER_TOTALS", true, 2); // a view: nothing
    form().ShowFragmentation("ZELVAR", "EMP", true, 0);
    form().ShowFragmentation("ZELVAR", "EMP_PK", false, 1);
    EXPECT_EQ(modals, QStringList({"TfrmFragment ZELVAR.EMP 0", "TfrmFragment ZELVAR.EMP_PK 1"}));
    EXPECT_EQ(form().ShowOptionsDialog(3), 1);

    // The history dialog's edited list replaces the list, also when cancelled.
    zelvar::shell::WindowClass history;
    // The dialog edits the caller's list through editedLines and returns 2, and the change is kept
    // whatever the result.
    history.showModal = [](const zelvar::shell::WindowArgs& a) {
        a.editedLines->removeFirst();
        return 2;
    };
    zelvar::shell::registerWindowClass("TfrmDelHistory", history);
    registered << "TfrmDelHistory";
    QStringList files{"a.sql", "b.sql"};
    form().ShowDeleteHistoryDialog(files);
    EXPECT_EQ(files, QStringList({"b.sql"}));
}

TEST_F(OpenersTest, SelectedObjectsOpenByTheirImage)
{
    registerFake("TfrmTableView");
    registerFake("TfrmCreateProc");
    registerFake("TfrmObjectList");
    addOperation("TfrmObjectList", "SetBusy");
    // Creates the browser straight from the registry, so that its SetBusy calls can be recorded.
    // This leaves an entry in created, which is cleared before the call under test.
    zelvar::shell::findWindowClass("TfrmObjectList")->create({});

    QTreeWidget list;
    addObject(list, "EMP", "ZELVAR", 0);
    addObject(list, "RAISE_SALARY", "ZELVAR", 7);
    addObject(list, "EMP_PK", "ZELVAR", 1);
    // addObject selects each row, so this one is deselected again to show that rows outside the
    // selection are skipped.
    addObject(list, "DEPT", "ZELVAR", 2)->setSelected(false);
    created.clear();
    form().OpenSelectedObjects(&list);
    // Image 0 opens the table view and 7 the program editor. Image 1 opens nothing and gives the
    // one warning below, without stopping the run.
    EXPECT_EQ(created, QStringList({"TfrmTableView", "TfrmCreateProc"}));
    ASSERT_EQ(messages.shown.size(), 1) << "the index has no window";
    auto* fakeBrowser = zelvar::shell::windowAs<FakeWindow>(findChildWindow("TfrmObjectList"));
    // Two calls for three selected rows, so the browser is not told once per row.
    EXPECT_EQ(fakeBrowser->calls, QStringList({"SetBusy", "SetBusy"}));
    auto* table = zelvar::shell::windowAs<FakeWindow>(
        findChildWindow("TfrmTableView", [](const auto& k) { return k.name == "EMP"; }));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->keys.owner, "ZELVAR");

    // Closing the children keeps the object browser.
    form().CloseChildWindows();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(childCount(), 1);
    EXPECT_NE(findChildWindow("TfrmObjectList"), nullptr);
}

TEST_F(OpenersTest, PropertiesByNameResolveTheTypedName)
{
    REQUIRE_SERVER();
    ASSERT_TRUE(logon(appLogon(), "OPENERS"));
    registerModal("TfrmPropertieTable");
    registerModal("TfrmPropertieView");
    // Spaces and quotes around the parts are removed before the lookup. The next name has no owner
    // and resolves to ZELVAR, while the two unknown names open no dialog.
    form().ShowPropertiesByName(" \"ZELVAR\".\"EMP\" ");
    form().ShowPropertiesByName("V_ORDER_TOTALS");
    form().ShowPropertiesByName("NO_SUCH_THING");
    form().ShowPropertiesByName("ZELVAR.NO_SUCH_THING");
    EXPECT_EQ(modals, QStringList({"TfrmPropertieTable ZELVAR.EMP -1",
                                   "TfrmPropertieView ZELVAR.V_ORDER_TOTALS -1"}));

    // Dictionary entries of a list resolve their owner first.
    modals.clear();
    QTreeWidget list;
    // Typed by name, EMP opened the table dialog above. Here image 27 decides, so the same name
    // opens the view dialog.
    addObject(list, "EMP", "ZELVAR", 27);
    form().ShowSelectedObjectProperties(&list);
    EXPECT_EQ(modals, QStringList({"TfrmPropertieView ZELVAR.EMP -1"}));
}
