// The grant, revoke, statistics and drop dialogs: the drop options and the statistics
// choice as tables of cases through the window openers, and the grant dialog granting and
// revoking on the embedded server, read back from ALL_TAB_PRIVS.
#include "LayoutCheck.h"
#include "MessageRecorder.h"
#include "TestSupport.h"
#include "oci/PackFixture.h"

#include "objecteditors/GrantObject.h"
#include "objecteditors/ObjectDialogs.h"

#include "components/NumberEdit.h"
#include "core/DataModule.h"
#include "core/EventLog.h"
#include "core/ObjectActions.h"
#include "core/Settings.h"
#include "oci/OCIDataSet.h"
#include "shell/WindowOpeners.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTreeWidget>

namespace zelvar::test {
namespace {

// Acts on the modal dialog of type T once its own event loop runs.
template <typename T> void whenModal(std::function<void(T*)> action)
{
    // A zero timer fires when an event loop next runs, which here is the one inside the modal
    // call. The helper must therefore be called before the code that opens the dialog, and the
    // action has to close the dialog or that call does not return.
    QTimer::singleShot(0, [action] {
        // The cast gives null both when no modal widget is active and when the active one is of
        // another type, so one check covers both.
        auto* dialog = dynamic_cast<T*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        action(dialog);
    });
}

// Opens a dialog through the window class registry, as the program's callers do. It returns -1
// when the class is not registered or has no modal opener, which cannot be confused with the 1
// (OK) and 2 (Cancel) that the tests expect.
int runModal(const QString& className, shell::WindowArgs args)
{
    const shell::WindowClass* cls = shell::findWindowClass(className);
    if (!cls || !cls->showModal) return -1;
    return cls->showModal(args);
}

// Needs no server. The dialogs take their opening state from three global settings, so the fixture
// saves them before a test changes them and puts them back afterwards. It also keeps the two
// window classes registered just for the length of a test.
class ObjectDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        objecteditors::registerAnalyzeAndDropDialogs();
        // The values follow the order of the struct's members: ten, recycle, ignore. Swapping
        // either side alone would compile, since all three are bool, and restore the wrong
        // settings.
        saved = {Server10OrLater, OptUseRecyclebin, OptIgnoreDropErrors};
    }
    void TearDown() override
    {
        Server10OrLater = saved.ten;
        OptUseRecyclebin = saved.recycle;
        OptIgnoreDropErrors = saved.ignore;
        shell::unregisterWindowClass(QStringLiteral("TfrmSetAnalyze"));
        shell::unregisterWindowClass(QStringLiteral("TfrmDropObjectDlg"));
    }
    struct {
        bool ten, recycle, ignore;
    } saved{};
    MessageRecorder messages;
};

TEST_F(ObjectDialogs, DropOptionsByTypeVersionAndSeveralObjects)
{
    const QString none;
    const QString cascade =
        QStringLiteral("表の参照整合性制約を全て削除する ( CASCADE CONSTRAINTS オプション )");
    const QString purge = QStringLiteral("ごみ箱に移動する ( PURGE オプション )");
    // One row holds the inputs (type code, several objects, version 10 or later, recycle bin
    // setting) and the state the dialog must open in. secondChecked is also compared where the
    // second box is hidden, because a hidden box still counts when the dialog returns its choices.
    const struct Case {
        int code;
        bool several, ten, recycle;
        QString first, second; // empty: hidden
        bool secondChecked;
        bool group;
    } cases[] = {
        {0, false, true, true, cascade, purge, true, true},
        {0, false, true, false, cascade, purge, false, true},
        {0, true, false, true, cascade, none, true, true}, // several tables on a version 9 server
        {2, false, true, true, none, none, true, false},   // one view: no option group at all
        {2, true, true, true, none, none, true, true},     // several views: the error box only
        {10, false, true, true, QStringLiteral("他の型を参照する型を削除する ( FORCE オプション )"), none,
         true, true},
        {14, false, false, true, QStringLiteral("従属する表を全て削除する ( INCLUDING TABLES オプション )"),
         QStringLiteral("従属する表の参照整合性制約を全て削除する ( CASCADE CONSTRAINTS オプション )"), true,
         true},
        {21, false, true, true, QStringLiteral("制約に依存する、すべての制約の削除 ( CASCADE オプション )"),
         none, true, true},
        {30, false, true, true, QStringLiteral("従属するオブジェクトを全て削除する ( CASCADE オプション )"),
         none, true, true},
        {31, false, true, true, QStringLiteral("DEFAULTプロファイルを自動的に割当てる( CASCADE オプション )"),
         none, true, true},
        {40, true, true, true, QStringLiteral("従属するオブジェクトを全て削除する ( INCLUDING CONTENTS句 )"),
         QStringLiteral("従属する表の参照整合性制約を全て削除する ( CASCADE CONSTRAINTS句 )"), true, true},
        {99, false, true, true, none, none, true, false},
    };
    // Traced for the second row: code 0 on version 10 with the recycle bin setting off shows both
    // boxes, with the first checked and the PURGE box unchecked. The third row has the same code
    // on version 9, where the PURGE box is hidden but stays checked.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << c.code << " several " << c.several << " v10 " << c.ten);
        Server10OrLater = c.ten;
        OptUseRecyclebin = c.recycle;
        // Tying this setting to "several" lets one column check both the visibility of the error
        // box and its opening state. The settings have to be set before the constructor runs,
        // because the dialog is examined straight after it.
        OptIgnoreDropErrors = c.several;
        TfrmDropObjectDlg d(nullptr, c.code, c.several);
        EXPECT_EQ(d.windowTitle(), QStringLiteral("オブジェクトの削除の確認"));
        // isHidden() tells whether the widget itself was hidden and works on a dialog that was not
        // shown. isVisible() would be false for every child here, whatever the options.
        EXPECT_EQ(d.gbOptions->isHidden(), !c.group);
        EXPECT_EQ(d.cbDropError->isHidden(), !c.several);
        EXPECT_EQ(d.cbDropError->isChecked(), c.several);
        EXPECT_EQ(d.cbCascade1->isHidden(), c.first.isEmpty());
        EXPECT_EQ(d.cbCascade2->isHidden(), c.second.isEmpty());
        if (!c.first.isEmpty()) EXPECT_EQ(d.cbCascade1->text(), c.first);
        if (!c.second.isEmpty()) EXPECT_EQ(d.cbCascade2->text(), c.second);
        EXPECT_TRUE(d.cbCascade1->isChecked());
        EXPECT_EQ(d.cbCascade2->isChecked(), c.secondChecked);
        // With Cancel as the default button, pressing Enter in the freshly opened dialog does not
        // confirm the drop.
        EXPECT_TRUE(d.btnCancel->isDefault());
    }
}

TEST_F(ObjectDialogs, DropDialogHandsTheCheckedBoxesToItsCaller)
{
    Server10OrLater = true;
    OptUseRecyclebin = false;
    OptIgnoreDropErrors = false;
    // The old entry shows that OK replaces the list's content and does not append to it.
    QStringList checked{QStringLiteral("stale")};
    shell::WindowArgs args;
    args.typeCode = 0;
    // For this dialog the flag means that several objects are dropped, so the error box is offered
    // and can be clicked.
    args.flag = true;
    args.editedLines = &checked;
    whenModal<TfrmDropObjectDlg>([](TfrmDropObjectDlg* d) {
        d->cbDropError->click();
        d->btnOK->click();
    });
    EXPECT_EQ(runModal(QStringLiteral("TfrmDropObjectDlg"), args), 1);
    // The names come from the boxes checked on OK. cbCascade1 opens checked, cbDropError was
    // clicked on, and cbCascade2 is absent because the recycle bin setting is off and leaves the
    // PURGE box of a table unchecked.
    EXPECT_EQ(checked, (QStringList{QStringLiteral("cbCascade1"), QStringLiteral("cbDropError")}));
    // the dialog leaves the setting to its caller
    EXPECT_FALSE(OptIgnoreDropErrors);

    // hidden boxes count with their checked state; "No" leaves the list alone
    args.typeCode = 99;
    // Code 99 has no options of its own, so both cascade boxes are hidden. The recycle bin setting
    // is still off, yet cbCascade2 is returned: for this code the setting does not uncheck it.
    args.flag = false;
    whenModal<TfrmDropObjectDlg>([](TfrmDropObjectDlg* d) { d->btnOK->click(); });
    EXPECT_EQ(runModal(QStringLiteral("TfrmDropObjectDlg"), args), 1);
    EXPECT_EQ(checked, (QStringList{QStringLiteral("cbCascade1"), QStringLiteral("cbCascade2")}));
    // Emptied first, so that any entry found after Cancel could only have been written by the
    // cancelled dialog.
    checked.clear();
    whenModal<TfrmDropObjectDlg>([](TfrmDropObjectDlg* d) { d->btnCancel->click(); });
    EXPECT_EQ(runModal(QStringLiteral("TfrmDropObjectDlg"), args), 2);
    EXPECT_TRUE(checked.isEmpty());
}

// Runs the statistics dialog once for each row, from the opening state through OK. An accepted row
// must fill the caller's list; a refused one must warn, stay open and leave the list as it was
// after Cancel.
TEST_F(ObjectDialogs, StatisticsChoiceAndSampleRange)
{
    // "percent" false leaves the unit as the dialog opens it, which the last two rows show to be
    // ROWS. The rows with 0 and 100 percent lie just outside the accepted range, and those with 1
    // and 99 sit on its ends.
    const struct Case {
        bool estimate, percent;
        QString sample;
        bool accepted;
        QStringList choice;
    } cases[] = {
        {false, true, QStringLiteral("0"), true, {QStringLiteral("COMPUTE")}},
        {true, true, QStringLiteral("0"), false, {}},
        {true, true, QStringLiteral("100"), false, {}},
        {true, true, QStringLiteral("1"), true, {"ESTIMATE", "1", "PERCENT"}},
        {true, true, QStringLiteral("99"), true, {"ESTIMATE", "99", "PERCENT"}},
        {true, false, QStringLiteral("100"), true, {"ESTIMATE", "100", "ROWS"}},
        {true, false, QStringLiteral("0"), true, {"ESTIMATE", "0", "ROWS"}}, // rows are not range-checked
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.estimate << c.percent << c.sample.toStdString());
        // The recorder lives for the whole test, so without this the message of a refused row
        // would be counted again in the next one.
        messages.shown.clear();
        QStringList choice{QStringLiteral("stale")};
        shell::WindowArgs args;
        args.editedLines = &choice;
        bool refused = false;
        // Capturing the loop's locals by reference is sound because the modal call below returns
        // after the action has run and before they go out of scope.
        whenModal<TfrmSetAnalyze>([&](TfrmSetAnalyze* d) {
            EXPECT_TRUE(d->rbCompute->isChecked());
            EXPECT_TRUE(d->pnlSample->isHidden());
            if (c.estimate) d->rbEstimate->click();
            EXPECT_EQ(d->pnlSample->isHidden(), !c.estimate);
            if (c.percent) d->rbPercent->click();
            // The sample is entered for COMPUTE too, where its panel is hidden. The first row has
            // 0 percent and is still accepted, so the range is checked for an estimate alone.
            d->InpSample->setText(c.sample);
            d->btnOK->click();
            // A refused OK keeps the dialog open. It then has to be cancelled here, or the modal
            // loop would go on and the test would hang.
            refused = d->isVisible();
            if (refused) d->btnCancel->click();
        });
        const int result = runModal(QStringLiteral("TfrmSetAnalyze"), args);
        EXPECT_EQ(refused, !c.accepted);
        // A refused row ends with 2 because the action cancelled it, not because the warning
        // closed the dialog.
        EXPECT_EQ(result, c.accepted ? 1 : 2);
        if (c.accepted) {
            EXPECT_EQ(choice, c.choice);
            EXPECT_TRUE(messages.shown.isEmpty());
        } else {
            EXPECT_EQ(choice, QStringList{QStringLiteral("stale")});
            ASSERT_EQ(messages.shown.size(), 1);
            EXPECT_EQ(messages.shown[0].text,
                      QStringLiteral("サンプル数は、1 ～ 99 の範囲で指定して下さい！"));
        }
    }
}

// The grant dialog on the embedded server, logged on as a DBA (the role list needs DBA_ROLES).
class GrantDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Comes before anything that needs the connection. GoogleTest calls TearDown even after
        // SetUp has ended early, so what follows here must be undone there in a way that also
        // works when it was not reached.
        REQUIRE_SERVER();
        savedBase = BaseFolder;
        BaseFolder = folder.path() + QStringLiteral("/");
        // ConnectDatabase() takes no arguments, so the logon has to be in these globals first. The
        // data module is created before the call as well, since the statements that follow run on
        // its DB.
        CurrentUser = dbaLogon().user;
        CurrentPassword = dbaLogon().password;
        CurrentServer = QStringLiteral("<LOCAL>");
        CurrentConnectMode = QStringLiteral("Normal");
        ReadOnlyLogon = false;
        dm = std::make_unique<TdmMain>();
        ASSERT_TRUE(ConnectDatabase());
        // Removes what an interrupted run may have left. The errors are ignored because the table
        // or role normally does not exist. A fresh table also means that each test starts without
        // grants on it.
        for (const char* s : {"DROP TABLE GD_T", "DROP ROLE GD_ROLE"})
            try {
                dm->DB->ExecSQL(QString::fromLatin1(s));
            } catch (const std::exception&) {
            }
        sql(QStringLiteral("CREATE TABLE GD_T (ID NUMBER PRIMARY KEY, NAME VARCHAR2(20))"));
        sql(QStringLiteral("CREATE ROLE GD_ROLE"));
        objecteditors::registerGrantObjectDialog();
        // Connecting and registering may leave messages or event lines, and the tests count and
        // search these lists, so they start empty.
        messages.shown.clear();
        EventLogLines.clear();
    }
    void TearDown() override
    {
        shell::unregisterWindowClass(QStringLiteral("TfrmGrantObject"));
        // The read-only test may leave early through an ASSERT while the flag is on, so it is put
        // back here for the tests that follow.
        ReadOnlyLogon = false;
        dm.reset();
        // A null value means SetUp ended before the folder was saved; restoring it then would wipe
        // the real setting.
        if (!savedBase.isNull()) BaseFolder = savedBase;
    }
    void sql(const QString& text) { dm->DB->ExecSQL(text); }
    // The grants on the object as "GRANTEE PRIVILEGE GRANTABLE", sorted.
    QStringList privileges(const QString& owner, const QString& name)
    {
        // Joining the three columns into one makes ORDER BY 1 sort whole lines, so the result can
        // be compared with a fixed list. The names are compared as stored in the dictionary, so
        // the caller passes them in upper case.
        auto q =
            queryOn(dm->DB, QStringLiteral("SELECT GRANTEE || ' ' || PRIVILEGE || ' ' || GRANTABLE FROM "
                                           "ALL_TAB_PRIVS WHERE TABLE_SCHEMA = '%1' AND TABLE_NAME = '%2' "
                                           "ORDER BY 1")
                                .arg(owner, name));
        q->Open();
        QStringList out;
        for (; !q->Eof(); q->Next())
            out << q->Fields(0)->AsString();
        return out;
    }
    // Finds a top-level row by the exact text of its first column, or returns null. The tests use
    // the null to prove that a name is not offered.
    static QTreeWidgetItem* row(QTreeWidget* list, const QString& caption)
    {
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->text(0) == caption) return list->topLevelItem(i);
        return nullptr;
    }
    // Selects exactly the grantees given.
    static void selectGrantees(TfrmGrantObject& d, const QStringList& names)
    {
        // The rows are added one by one with the Select flag, which keeps what is already
        // selected. Without clearing first, grantees of an earlier step would stay in the set.
        d.lvUserList->clearSelection();
        for (const QString& n : names) {
            QTreeWidgetItem* item = row(d.lvUserList, n);
            ASSERT_NE(item, nullptr) << n.toStdString();
            d.lvUserList->setCurrentItem(item, 0, QItemSelectionModel::Select);
        }
    }
    // Lists the privilege boxes first and the option boxes after them, each in the dialog's own
    // order. The expected lists in the tests depend on that order.
    static QStringList enabledBoxes(const TfrmGrantObject& d)
    {
        QStringList out;
        for (QCheckBox* b : d.privilegeBoxes + d.optionBoxes)
            if (b->isEnabled()) out << b->objectName();
        return out;
    }

    TempFolder folder;
    // Answers every confirmation with Yes, so a click on the grant button goes through without a
    // message box waiting for input.
    MessageRecorder messages{platform::IDYES};
    std::unique_ptr<TdmMain> dm;
    QString savedBase;
    // The tables are created without an owner and looked up under this name, so the DBA logon has
    // to be this user.
    const QString me = QStringLiteral("SYSTEM");
};

// Needs neither a dialog nor a server: it joins the two public tables of names and tags and
// compares the result for each type code.
TEST(GrantPrivilegeTable, PrivilegesOfferedByType)
{
    const QStringList& names = objecteditors::grantPrivilegeNames();
    auto offered = [&](int code) {
        QStringList out;
        // Tags count from 1 while the list counts from 0, so tag 1 is names[0].
        for (int tag : objecteditors::grantPrivilegeTags(code))
            out << names[tag - 1];
        return out.join(u',');
    };
    EXPECT_EQ(offered(0), "ALTER,INDEX,REFERENCES,SELECT,INSERT,UPDATE,DELETE");
    EXPECT_EQ(offered(2), "SELECT,INSERT,UPDATE,DELETE");
    for (int code : {6, 7, 8, 9, 10, 11, 20})
        EXPECT_EQ(offered(code), "EXECUTE") << code;
    EXPECT_EQ(offered(13), "ALTER,SELECT");
    EXPECT_EQ(offered(15), "ALTER,INDEX,REFERENCES,SELECT,INSERT,UPDATE,DELETE,EXECUTE");
    EXPECT_EQ(offered(16), "SELECT");
    EXPECT_EQ(offered(36), "READ,WRITE");
    // A type without object privileges gives an empty list, which joins to an empty string.
    EXPECT_EQ(offered(12), "");
    EXPECT_EQ(offered(40), "");
}

TEST_F(GrantDialog, GranteesAndBoxesByTypeAndRole)
{
    TfrmGrantObject d(nullptr, 0, me, QStringLiteral("GD_T"));
    EXPECT_EQ(d.windowTitle(), QStringLiteral("オブジェクト権限の付与 - SYSTEM.GD_T"));
    EXPECT_EQ(row(d.lvUserList, me), nullptr); // the owner is never a grantee
    ASSERT_NE(row(d.lvUserList, QStringLiteral("PUBLIC")), nullptr);
    ASSERT_NE(row(d.lvUserList, QStringLiteral("ZELVAR")), nullptr);
    ASSERT_NE(row(d.lvUserList, QStringLiteral("GD_ROLE")), nullptr);
    EXPECT_TRUE(enabledBoxes(d).isEmpty());
    EXPECT_FALSE(d.btnGrant->isEnabled());

    selectGrantees(d, {QStringLiteral("ZELVAR")});
    // Code 0 offers seven privileges. For a user each has its grant option as well, so fourteen
    // boxes are enabled, with the options after the privileges.
    EXPECT_EQ(enabledBoxes(d), (QStringList{"cbAlter", "cbIndex", "cbRefe", "cbSelect", "cbInsert",
                                            "cbUpdate", "cbDelete", "cbAlterOp", "cbIndexOp", "cbRefeOp",
                                            "cbSelectOp", "cbInsertOp", "cbUpdateOp", "cbDeleteOp"}));
    // a role: no REFERENCES and no grant option
    selectGrantees(d, {QStringLiteral("GD_ROLE")});
    EXPECT_EQ(enabledBoxes(d),
              (QStringList{"cbAlter", "cbIndex", "cbSelect", "cbInsert", "cbUpdate", "cbDelete"}));
    d.lvUserList->clearSelection();
    EXPECT_TRUE(enabledBoxes(d).isEmpty());

    // the option box checks its privilege; clearing the privilege clears its option
    selectGrantees(d, {QStringLiteral("ZELVAR")});
    // click() is used because it raises the signal a user's click does; the dependence between the
    // two boxes is what is tested here.
    d.cbSelectOp->click();
    EXPECT_TRUE(d.cbSelect->isChecked());
    EXPECT_TRUE(d.btnGrant->isEnabled());
    d.cbSelect->click();
    EXPECT_FALSE(d.cbSelectOp->isChecked());

    // GD_T is not a sequence, but the boxes follow from the type code and nothing is granted here.
    // PUBLIC, unlike a role, keeps the grant options.
    TfrmGrantObject seq(nullptr, 13, me, QStringLiteral("GD_T"));
    selectGrantees(seq, {QStringLiteral("PUBLIC")});
    EXPECT_EQ(enabledBoxes(seq), (QStringList{"cbAlter", "cbSelect", "cbAlterOp", "cbSelectOp"}));
}

TEST_F(GrantDialog, GrantReplacesAGranteesPrivilegesAndRevokesRows)
{
    TfrmGrantObject d(nullptr, 0, me, QStringLiteral("GD_T"));
    selectGrantees(d, {QStringLiteral("ZELVAR")});
    // This click also checks SELECT, so two clicks give two grants: SELECT with the grant option
    // and UPDATE without it.
    d.cbSelectOp->click();
    d.cbUpdate->click();
    d.btnGrant->click();
    EXPECT_EQ(privileges(me, "GD_T"), (QStringList{"ZELVAR SELECT YES", "ZELVAR UPDATE NO"}));
    // The number of messages is left open; what counts is that the question comes first and the
    // report of success last.
    ASSERT_GE(messages.shown.size(), 2);
    EXPECT_EQ(messages.shown.first().text, QStringLiteral("オブジェクト権限を付与しますか？"));
    EXPECT_EQ(messages.shown.last().text, QStringLiteral("権限を付与しました｡"));
    EXPECT_EQ(messages.shown.last().caption, QStringLiteral("確認"));
    // After a grant the dialog reloads its list, one row for each privilege of a grantee, and
    // drops the selection. With no grantee selected, the boxes and the button are disabled again.
    EXPECT_EQ(d.lvGrant->topLevelItemCount(), 2);
    EXPECT_FALSE(d.btnGrant->isEnabled());
    EXPECT_TRUE(d.lvUserList->selectedItems().isEmpty());
    EXPECT_TRUE(enabledBoxes(d).isEmpty());
    EXPECT_TRUE(EventLogLines.join(u'\n').contains(
        QStringLiteral("SYSTEM.GD_TにSELECT権限を付与しました。(ZELVAR)/WITH GRANT OPTION")));

    // selecting the grantee shows what it holds; a new grant replaces all of it
    selectGrantees(d, {QStringLiteral("ZELVAR")});
    EXPECT_TRUE(d.cbSelect->isChecked());
    EXPECT_TRUE(d.cbSelectOp->isChecked());
    EXPECT_TRUE(d.cbUpdate->isChecked());
    EXPECT_FALSE(d.cbUpdateOp->isChecked());
    // The boxes start from what ZELVAR holds, so these clicks uncheck UPDATE and the option of
    // SELECT. SELECT itself stays checked, and that leaves exactly one grant, now without the
    // option.
    d.cbUpdate->click();
    d.cbSelectOp->click();
    ActionStatements.clear();
    d.btnGrant->click();
    EXPECT_EQ(privileges(me, "GD_T"), (QStringList{"ZELVAR SELECT NO"}));

    // a role and PUBLIC together, in list order
    selectGrantees(d, {QStringLiteral("GD_ROLE"), QStringLiteral("PUBLIC")});
    d.cbSelect->click();
    d.cbInsert->click();
    d.btnGrant->click();
    // Two grantees with two privileges each make four lines, and ZELVAR's single grant from the
    // step before is untouched.
    EXPECT_EQ(privileges(me, "GD_T"),
              (QStringList{"GD_ROLE INSERT NO", "GD_ROLE SELECT NO", "PUBLIC INSERT NO", "PUBLIC SELECT NO",
                           "ZELVAR SELECT NO"}));

    // revoke the selected rows of the grant list, with both options
    d.lvGrant->clearSelection();
    for (int i = 0; i < d.lvGrant->topLevelItemCount(); ++i)
        if (d.lvGrant->topLevelItem(i)->text(0) == QStringLiteral("PUBLIC"))
            d.lvGrant->topLevelItem(i)->setSelected(true);
    messages.shown.clear();
    // The revoke dialog is itself the confirmation: it opens inside Revoke1Click(), so its answers
    // have to be queued before that call. The single message counted afterwards is the report of
    // success.
    whenModal<TfrmRevokeObject>([](TfrmRevokeObject* r) {
        EXPECT_EQ(r->windowTitle(), QStringLiteral("オブジェクト権限の取り消し"));
        EXPECT_FALSE(r->cbCascade->isHidden());
        EXPECT_FALSE(r->cbCascade->isChecked());
        r->cbCascade->click();
        r->cbForce->click();
        r->btnOK->click();
    });
    ActionStatements.clear();
    d.Revoke1Click();
    // Looks at the end of the joined statements, so the order in which the two privileges are
    // revoked does not matter, but the order of the two options does.
    EXPECT_TRUE(ActionStatements.join(u' ').endsWith(QStringLiteral("FROM PUBLIC CASCADE CONSTRAINTS FORCE")))
        << ActionStatements.join(u' ').toStdString();
    EXPECT_EQ(privileges(me, "GD_T"),
              (QStringList{"GD_ROLE INSERT NO", "GD_ROLE SELECT NO", "ZELVAR SELECT NO"}));
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].text, QStringLiteral("権限を取り消しました｡"));
    EXPECT_EQ(d.lvGrant->topLevelItemCount(), 3);

    // "No" in the confirmation revokes nothing
    d.lvGrant->selectAll();
    whenModal<TfrmRevokeObject>([](TfrmRevokeObject* r) { r->btnCancel->click(); });
    d.Revoke1Click();
    // The three rows left after the first revoke were all selected, so an unchanged count shows
    // that Cancel stopped the whole action.
    EXPECT_EQ(privileges(me, "GD_T").size(), 3);
}

TEST_F(GrantDialog, DirectoryReadAndWriteWithoutRevokeOptions)
{
    // OR REPLACE copes with a directory left by an earlier run, which the fixture does not remove.
    // Oracle keeps directories under SYS whoever creates them, hence the owner used below.
    sql(QStringLiteral("CREATE OR REPLACE DIRECTORY GD_DIR AS '/tmp/gd'"));
    TfrmGrantObject d(nullptr, 36, QStringLiteral("SYS"), QStringLiteral("GD_DIR"));
    selectGrantees(d, {QStringLiteral("ZELVAR")});
    EXPECT_EQ(enabledBoxes(d), (QStringList{"cbRead", "cbWrite", "cbReadOp", "cbWriteOp"}));
    d.cbRead->click();
    d.cbWrite->click();
    d.btnGrant->click();
    EXPECT_EQ(privileges("SYS", "GD_DIR"), (QStringList{"ZELVAR READ NO", "ZELVAR WRITE NO"}));
    // Sets the state of each row, so READ is deselected as well as WRITE selected. The second
    // column holds the privilege and is trimmed before the comparison.
    for (int i = 0; i < d.lvGrant->topLevelItemCount(); ++i)
        d.lvGrant->topLevelItem(i)->setSelected(d.lvGrant->topLevelItem(i)->text(1).trimmed() == "WRITE");
    whenModal<TfrmRevokeObject>([](TfrmRevokeObject* r) {
        EXPECT_TRUE(r->cbCascade->isHidden());
        EXPECT_TRUE(r->cbForce->isHidden());
        r->cbCascade->setChecked(true); // hidden: not used
        r->btnOK->click();
    });
    ActionStatements.clear();
    d.Revoke1Click();
    // The exact text matters: a directory needs the word DIRECTORY, is named without an owner, and
    // takes none of the revoke options, even with the hidden box checked.
    EXPECT_EQ(ActionStatements, QStringList{QStringLiteral("REVOKE WRITE ON DIRECTORY GD_DIR FROM ZELVAR")});
    EXPECT_EQ(privileges("SYS", "GD_DIR"), QStringList{"ZELVAR READ NO"});
    sql(QStringLiteral("DROP DIRECTORY GD_DIR"));
}

TEST_F(GrantDialog, ReadOnlyLogonAndTheRegisteredDialog)
{
    TfrmGrantObject d(nullptr, 0, me, QStringLiteral("GD_T"));
    selectGrantees(d, {QStringLiteral("ZELVAR")});
    d.cbSelect->click();
    // Switched on after the box is checked, so it is the click on the grant button that has to
    // look at the flag.
    ReadOnlyLogon = true;
    d.btnGrant->click();
    // One message means that the refusal comes in place of the question, before any statement is
    // run.
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.shown[0].text.startsWith(QStringLiteral("読み取り専用でログインされています！")));
    EXPECT_TRUE(privileges(me, "GD_T").isEmpty());
    ReadOnlyLogon = false;

    // the callers open it through the openers with owner, name and type code
    shell::WindowArgs args;
    args.typeCode = 0;
    args.objectOwner = me;
    args.objectName = QStringLiteral("GD_T");
    whenModal<TfrmGrantObject>([this](TfrmGrantObject* g) {
        EXPECT_EQ(g->ObjectType(), 0);
        EXPECT_EQ(g->windowTitle(), QStringLiteral("オブジェクト権限の付与 - SYSTEM.GD_T"));
        g->btnCancel->click();
    });
    EXPECT_EQ(runModal(QStringLiteral("TfrmGrantObject"), args), 2);
}

TEST_F(GrantDialog, AGranteeNameIsQuotedAsAnIdentifier)
{
    // This user is created by this test alone, so the leftover of an interrupted run is dropped
    // here and not in the fixture.
    try {
        dm->DB->ExecSQL(QStringLiteral("DROP USER \"gd Odd\""));
    } catch (const std::exception&) {
    }
    // Lower case and a space make the name valid in SQL with double quotes only. The dialog lists
    // it without them and has to add them to its statements.
    sql(QStringLiteral("CREATE USER \"gd Odd\" IDENTIFIED BY pw"));
    TfrmGrantObject d(nullptr, 0, me, QStringLiteral("GD_T"));
    selectGrantees(d, {QStringLiteral("gd Odd")});
    d.cbSelect->click();
    ActionStatements.clear();
    d.btnGrant->click();
    // The user holds nothing yet, so there is nothing to revoke first and one privilege gives one
    // statement.
    ASSERT_EQ(ActionStatements.size(), 1);
    EXPECT_TRUE(ActionStatements[0].startsWith(QStringLiteral("GRANT SELECT ON ")));
    EXPECT_TRUE(ActionStatements[0].endsWith(QStringLiteral("\"GD_T\" TO \"gd Odd\"")))
        << ActionStatements[0].toStdString();
    EXPECT_EQ(privileges(me, "GD_T"), QStringList{"gd Odd SELECT NO"});
    // the grant is replaced: its REVOKE ALL names the same grantee
    selectGrantees(d, {QStringLiteral("gd Odd")});
    // SELECT is already checked from the grant above, so adding INSERT must end with both.
    d.cbInsert->click();
    d.btnGrant->click();
    EXPECT_EQ(privileges(me, "GD_T"), (QStringList{"gd Odd INSERT NO", "gd Odd SELECT NO"}));
    sql(QStringLiteral("DROP USER \"gd Odd\" CASCADE"));
}

// The four dialogs as shown: every text whole; pictures for a look by eye.
TEST_F(GrantDialog, DialogsShowTheirTextsWhole)
{
    // Shows a window and lets events run for several rounds, so that the layout is settled before
    // texts are measured and the picture is taken. An empty name from saveScreenshot() counts as a
    // failure.
    auto look = [](QWidget* w, const QString& name) {
        w->show();
        for (int i = 0; i < 10; ++i)
            QApplication::processEvents();
        EXPECT_TRUE(findClippedTexts(w).isEmpty())
            << name.toStdString() << describe(findClippedTexts(w)).toStdString();
        EXPECT_FALSE(saveScreenshot(w, name).isEmpty());
    };
    const bool ten = Server10OrLater;
    // Version 10 makes the PURGE box of the table dialog appear, so its longest form is measured.
    // The fixture does not save this setting, so the test puts the old value back itself once both
    // drop dialogs are done.
    Server10OrLater = true;
    TfrmDropObjectDlg drop(nullptr, 0, true);
    look(&drop, QStringLiteral("objdialogs-drop-tables"));
    TfrmDropObjectDlg dropTablespace(nullptr, 40, false);
    look(&dropTablespace, QStringLiteral("objdialogs-drop-tablespace"));
    Server10OrLater = ten;
    TfrmSetAnalyze analyze(nullptr);
    analyze.rbEstimate->click();
    analyze.rbPercent->click();
    analyze.InpSample->setText(QStringLiteral("20"));
    look(&analyze, QStringLiteral("objdialogs-analyze"));
    // Granted before the dialog is built, so that its list has rows and selecting ZELVAR shows
    // checked boxes in the picture.
    sql(QStringLiteral("GRANT SELECT ON GD_T TO ZELVAR WITH GRANT OPTION"));
    sql(QStringLiteral("GRANT INSERT ON GD_T TO GD_ROLE"));
    TfrmGrantObject grant(nullptr, 0, me, QStringLiteral("GD_T"));
    selectGrantees(grant, {QStringLiteral("ZELVAR")});
    look(&grant, QStringLiteral("objdialogs-grant"));
    TfrmRevokeObject revoke(&grant);
    look(&revoke, QStringLiteral("objdialogs-revoke"));
}

} // namespace
} // namespace zelvar::test
