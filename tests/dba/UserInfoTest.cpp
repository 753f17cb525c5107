// The security administration window on the embedded server: the lists, drops with
// their skips and summaries, account changes, revokes, the module commands and the
// read-only logon. The drop dialog is a stand-in that answers as a user would.
#include "DbaFixture.h"

#include "components/ListViewEx.h"
#include "dba/UserInfo.h"
#include "shell/WindowOpeners.h"

#include <QMenu>
#include <QPointer>
#include <QTabWidget>
#include <QToolButton>

using namespace zelvar;

namespace {

class WatchSecUserInfoTest : public test::DbaFixture {
protected:
    void SetUp() override
    {
        // The base fixture may skip or fail the test. The dialog is then not registered, but
        // TearDown still runs and has to cope with a window that was never made.
        test::DbaFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // the drop dialog: OK with the boxes the test chose
        shell::WindowClass dialog;
        // editedLines is the way the dialog hands back the names of its ticked boxes, and the
        // return value is the button pressed. Each call is also recorded, so a test can prove that
        // the dialog was shown once or not at all.
        dialog.showModal = [this](const shell::WindowArgs& args) {
            dropCalls << args;
            if (args.editedLines) *args.editedLines = dropChecks;
            return dropAnswer;
        };
        shell::registerWindowClass(QStringLiteral("TfrmDropObjectDlg"), std::move(dialog));
    }
    void TearDown() override
    {
        // The window goes before the base fixture's TearDown. Deleting is harmless when no window
        // was opened, as the pointer is then null.
        delete window.data();
        // The registered dialog refers to this fixture object and must not outlive it.
        shell::unregisterWindowClass(QStringLiteral("TfrmDropObjectDlg"));
        // Both switches are global. A ticked cbDropError box or a test of the older server would
        // otherwise carry over into the next test.
        OptIgnoreDropErrors = false;
        Server10OrLater = true;
        test::DbaFixture::TearDown();
    }
    // The result is ignored, so the statement may fail: a user left from an earlier run may
    // already exist, or one to be dropped may be gone.
    void quietly(const QString& text) { test::serverRefuses(dm->DB, text); }
    // Logs on again as a DBA of its own, so that SYS, SYSTEM and the logon user are three.
    void logOnAs(const QString& user)
    {
        // Creating and granting need the old logon and therefore come before the connection is
        // given up. The new connection then takes its user and password from the two globals,
        // which have to be set before ConnectDatabase.
        quietly(QStringLiteral("CREATE USER %1 IDENTIFIED BY pw").arg(user));
        sql(QStringLiteral("GRANT DBA, CREATE SESSION TO %1").arg(user));
        dm.reset();
        CurrentUser = user;
        CurrentPassword = QStringLiteral("pw");
        dm = std::make_unique<TdmMain>();
        ASSERT_TRUE(ConnectDatabase());
        messages.shown.clear();
    }
    void open()
    {
        window = new TfrmUserInfo();
        // Messages shown while the window opens are dropped, so the tests see only what their own
        // commands say.
        messages.shown.clear();
    }
    static void select(QTreeWidget* list, const QStringList& names)
    {
        // Clearing first makes the selection exactly the named rows. A name that is not in the
        // list is passed over in silence, so a misspelt one leaves fewer rows selected.
        list->clearSelection();
        for (int k = 0; k < list->topLevelItemCount(); ++k)
            if (names.contains(list->topLevelItem(k)->text(0))) list->topLevelItem(k)->setSelected(true);
    }
    static QStringList captions(QTreeWidget* list)
    {
        QStringList out;
        for (int k = 0; k < list->topLevelItemCount(); ++k)
            out << list->topLevelItem(k)->text(0);
        return out;
    }
    QString scalar(const QString& text)
    {
        auto q = test::queryOn(dm->DB, text);
        q->Open();
        // A query without rows gives an empty text, while a count of nothing gives "0".
        // Comparisons of counts therefore use "0".
        return q->Eof() ? QString() : q->Fields(0)->AsString();
    }
    QString lastMessage() const { return messages.shown.isEmpty() ? QString() : messages.shown.last().text; }

    QPointer<TfrmUserInfo> window;
    QList<shell::WindowArgs> dropCalls;
    QStringList dropChecks;
    int dropAnswer = 1;
};

TEST_F(WatchSecUserInfoTest, ListsShowUsersRolesPrivilegesAndProfilesWithoutPasswords)
{
    quietly(QStringLiteral("CREATE USER WSU_LIST IDENTIFIED BY secret"));
    sql(QStringLiteral("ALTER USER WSU_LIST QUOTA 5M ON USERS"));
    sql(QStringLiteral("GRANT CREATE SESSION TO WSU_LIST"));
    quietly(QStringLiteral("CREATE ROLE WSU_LROLE"));
    quietly(QStringLiteral("CREATE PROFILE WSU_LPROF LIMIT SESSIONS_PER_USER 3 IDLE_TIME 15"));
    open();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("セキュリティ管理 - ") + CurrentUser);
    QTreeWidgetItem* user = findRow(window->lvUserInfo, 0, QStringLiteral("WSU_LIST"));
    ASSERT_TRUE(user);
    EXPECT_EQ(user->text(1), QStringLiteral("USERS"));
    EXPECT_EQ(user->text(5), QStringLiteral("OPEN"));
    EXPECT_EQ(user->text(8), QString()); // no bytes used: "###" shows nothing
    // The quota of 5M is shown in bytes: 5 x 1024 x 1024 = 5242880.
    EXPECT_EQ(user->text(9), QStringLiteral("5242880"));
    // Every column is searched, so a password would be found wherever it was shown.
    for (int c = 0; c < window->lvUserInfo->columnCount(); ++c)
        EXPECT_FALSE(user->text(c).contains(QStringLiteral("secret")));
    // the logon user's row is red
    QTreeWidgetItem* own = findRow(window->lvUserInfo, 0, CurrentUser);
    ASSERT_TRUE(own);
    EXPECT_EQ(own->foreground(0).color(), QColor(Qt::red));
    EXPECT_TRUE(findRow(window->lvRoleInfo, 0, QStringLiteral("WSU_LROLE")));
    EXPECT_TRUE(findRow(window->lvSysPriv, 0, QStringLiteral("CREATE SESSION")));
    QTreeWidgetItem* profile = findRow(window->lvProfile, 0, QStringLiteral("WSU_LPROF"));
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->text(1), QStringLiteral("3"));
    EXPECT_EQ(profile->text(5), QStringLiteral("15"));
    EXPECT_TRUE(findRow(window->lvProfile, 0, QStringLiteral("DEFAULT")));
    // a privilege granted to nobody has no grantees
    select(window->lvSysPriv, {QStringLiteral("BECOME USER")});
    // The list of grantees belongs to the selected privilege and is read again by this call, so
    // each change of selection or grant is followed by it.
    window->LoadGrantees();
    EXPECT_EQ(window->lvUserRole->topLevelItemCount(), 0);
    // roles first, then users
    sql(QStringLiteral("GRANT CREATE SESSION TO WSU_LROLE"));
    select(window->lvSysPriv, {QStringLiteral("CREATE SESSION")});
    window->LoadGrantees();
    const auto grantees = rows(window->lvUserRole);
    ASSERT_FALSE(grantees.isEmpty());
    // WSU_LROLE and WSU_LIST both hold the privilege, so both kinds are present, and the first and
    // last rows are enough to show which kind comes first.
    EXPECT_EQ(grantees.first()[2], QStringLiteral("ROLE"));
    EXPECT_EQ(grantees.last()[2], QStringLiteral("USER"));
    quietly(QStringLiteral("DROP USER WSU_LIST CASCADE"));
    quietly(QStringLiteral("DROP ROLE WSU_LROLE"));
    quietly(QStringLiteral("DROP PROFILE WSU_LPROF CASCADE"));
}

TEST_F(WatchSecUserInfoTest, DropSkipsSysSystemAndTheLogonUser)
{
    logOnAs(QStringLiteral("WSU_ADMIN"));
    quietly(QStringLiteral("CREATE USER WSU_GONE IDENTIFIED BY pw"));
    sql(QStringLiteral("GRANT CREATE SESSION, CREATE TABLE TO WSU_GONE"));
    sql(QStringLiteral("ALTER USER WSU_GONE QUOTA UNLIMITED ON USERS"));
    // The table is what makes a plain drop fail: Oracle refuses with ORA-01922 to drop a user who
    // owns objects unless CASCADE is given.
    sql(QStringLiteral("CREATE TABLE WSU_GONE.T (N NUMBER)"));
    open();
    select(window->lvUserInfo, {QStringLiteral("SYS"), QStringLiteral("SYSTEM"), QStringLiteral("WSU_ADMIN"),
                                QStringLiteral("WSU_GONE")});
    // without CASCADE the server refuses a user who owns objects
    dropChecks = {};
    window->DropSelected(TfrmUserInfo::pgUser);
    // Four users are selected but the dialog is asked once, for all of them.
    ASSERT_EQ(dropCalls.size(), 1);
    // Each page passes its own code to the dialog: 30 for users, 99 for roles and 31 for profiles.
    // The flag is set for users and not for profiles.
    EXPECT_EQ(dropCalls[0].typeCode, 30);
    EXPECT_TRUE(dropCalls[0].flag);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM DBA_USERS WHERE USERNAME = 'WSU_GONE'")), "1");
    EXPECT_TRUE(std::any_of(EventLogLines.begin(), EventLogLines.end(),
                            [](const QString& l) { return l.contains(QStringLiteral("ORA-01922")); }));
    // The second number counts the selected rows, skipped ones included. SYS, SYSTEM and the logon
    // user are passed over and WSU_GONE is refused, which makes 0 of 4.
    EXPECT_EQ(lastMessage(), QStringLiteral("ユーザー (0 / 4) 件を削除しました。"));

    dropChecks = {QStringLiteral("cbCascade1")};
    // The rows are not selected again, so this drop relies on the selection having survived the
    // refused one. With CASCADE the one user who may go is dropped, 1 of 4.
    window->DropSelected(TfrmUserInfo::pgUser);
    EXPECT_EQ(lastMessage(), QStringLiteral("ユーザー (1 / 4) 件を削除しました。"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM DBA_USERS WHERE USERNAME IN "
                                    "('SYS','SYSTEM','WSU_ADMIN','WSU_GONE')")),
              "3");
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM DBA_TABLES WHERE OWNER = 'WSU_GONE'")), "0");
    EXPECT_TRUE(newestEventHas(QStringLiteral("ユーザー (WSU_GONE) を削除しました")));
    // No in the dialog drops nothing
    dropAnswer = 2;
    window->DropSelected(TfrmUserInfo::pgUser);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM DBA_USERS WHERE USERNAME = 'WSU_ADMIN'")), "1");
}

TEST_F(WatchSecUserInfoTest, RoleDropsStopAtTheFirstFailureUnlessErrorsAreIgnored)
{
    for (const char* r : {"WSU_R1", "WSU_R2", "WSU_R3"})
        quietly(QStringLiteral("CREATE ROLE %1").arg(QLatin1String(r)));
    open();
    // The drop works on a list of its own page, so the window is turned to that page first, as a
    // user would do.
    window->pcUserInfo->setCurrentIndex(TfrmUserInfo::pgRole);
    // the second goes before the window drops it
    sql(QStringLiteral("DROP ROLE WSU_R2"));
    select(window->lvRoleInfo,
           {QStringLiteral("WSU_R1"), QStringLiteral("WSU_R2"), QStringLiteral("WSU_R3")});
    dropChecks = {};
    window->DropSelected(TfrmUserInfo::pgRole);
    EXPECT_EQ(dropCalls.last().typeCode, 99);
    // WSU_R1 is dropped, WSU_R2 fails and the run stops, so WSU_R3 is never tried: 1 of 3.
    EXPECT_EQ(lastMessage(), QStringLiteral("ロール (1 / 3) 件を削除しました。"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM DBA_ROLES WHERE ROLE = 'WSU_R3'")), "1");
    EXPECT_FALSE(OptIgnoreDropErrors);

    // WSU_R1 is created again because the same three rows are used once more. This time the
    // failure of WSU_R2 is passed over and WSU_R1 and WSU_R3 go: 2 of 3.
    sql(QStringLiteral("CREATE ROLE WSU_R1"));
    dropChecks = {QStringLiteral("cbDropError")};
    window->DropSelected(TfrmUserInfo::pgRole);
    // The ticked box sets the global option and leaves it set after the drop, which is why
    // TearDown resets it.
    EXPECT_TRUE(OptIgnoreDropErrors);
    EXPECT_EQ(lastMessage(), QStringLiteral("ロール (2 / 3) 件を削除しました。"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM DBA_ROLES WHERE ROLE LIKE 'WSU_R%'")), "0");
}

TEST_F(WatchSecUserInfoTest, ProfileDropNeedsCascadeWhileAssigned)
{
    quietly(QStringLiteral("CREATE PROFILE WSU_PROF LIMIT SESSIONS_PER_USER 2"));
    quietly(QStringLiteral("CREATE USER WSU_PUSER IDENTIFIED BY pw"));
    // The assignment is what blocks the plain drop: Oracle answers ORA-02382 while a user still
    // has the profile.
    sql(QStringLiteral("ALTER USER WSU_PUSER PROFILE WSU_PROF"));
    open();
    window->pcUserInfo->setCurrentIndex(TfrmUserInfo::pgProfile);
    select(window->lvProfile, {QStringLiteral("WSU_PROF")});
    dropChecks = {};
    window->DropSelected(TfrmUserInfo::pgProfile);
    EXPECT_EQ(dropCalls.last().typeCode, 31);
    EXPECT_FALSE(dropCalls.last().flag);
    EXPECT_TRUE(std::any_of(EventLogLines.begin(), EventLogLines.end(),
                            [](const QString& l) { return l.contains(QStringLiteral("ORA-02382")); }));
    // DBA_PROFILES holds one row for each limit of a profile, so the count is more than 1 and is
    // only compared with "0".
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM DBA_PROFILES WHERE PROFILE = 'WSU_PROF'")) != "0",
              true);
    dropChecks = {QStringLiteral("cbCascade1")};
    window->DropSelected(TfrmUserInfo::pgProfile);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM DBA_PROFILES WHERE PROFILE = 'WSU_PROF'")), "0");
    // Oracle gives the users of a profile dropped with CASCADE the DEFAULT profile, so the user
    // remains and has to be dropped separately.
    EXPECT_EQ(scalar(QStringLiteral("SELECT PROFILE FROM DBA_USERS WHERE USERNAME = 'WSU_PUSER'")),
              QStringLiteral("DEFAULT"));
    EXPECT_TRUE(newestEventHas(QStringLiteral("プロファイルを削除しました｡ (WSU_PROF)")));
    quietly(QStringLiteral("DROP USER WSU_PUSER"));
}

TEST_F(WatchSecUserInfoTest, LockUnlockAndExpireShowInAccountStatus)
{
    quietly(QStringLiteral("CREATE USER WSU_ACC1 IDENTIFIED BY pw"));
    quietly(QStringLiteral("CREATE USER WSU_ACC2 IDENTIFIED BY pw"));
    open();
    select(window->lvUserInfo, {QStringLiteral("WSU_ACC1"), QStringLiteral("WSU_ACC2")});
    // The smallest and the largest status are joined, so two equal halves prove that both accounts
    // have it. One locked and one open account would give LOCKED/OPEN.
    auto status = [&] {
        return scalar(
            QStringLiteral("SELECT MIN(ACCOUNT_STATUS) || '/' || MAX(ACCOUNT_STATUS) FROM DBA_USERS "
                           "WHERE USERNAME IN ('WSU_ACC1','WSU_ACC2')"));
    };
    // The argument is the clause for the account change, and it also decides which question is
    // asked before anything is done.
    window->ChangeAccounts(QStringLiteral("ACCOUNT LOCK"));
    EXPECT_EQ(messages.shown.last().text, QStringLiteral("ユーザーアカウントをロックしますか？"));
    EXPECT_EQ(status(), QStringLiteral("LOCKED/LOCKED"));
    EXPECT_FALSE(
        scalar(QStringLiteral("SELECT LOCK_DATE FROM DBA_USERS WHERE USERNAME = 'WSU_ACC1'")).isEmpty());
    window->ChangeAccounts(QStringLiteral("ACCOUNT UNLOCK"));
    EXPECT_EQ(status(), QStringLiteral("OPEN/OPEN"));
    // No changes nothing
    messages.setAnswer(platform::IDNO);
    window->ChangeAccounts(QStringLiteral("PASSWORD EXPIRE"));
    EXPECT_EQ(status(), QStringLiteral("OPEN/OPEN"));
    messages.setAnswer(platform::IDYES);
    window->ChangeAccounts(QStringLiteral("PASSWORD EXPIRE"));
    EXPECT_EQ(messages.shown.last().text, QStringLiteral("パスワードを期限切れにしますか？"));
    EXPECT_EQ(status(), QStringLiteral("EXPIRED/EXPIRED"));
    // The list is read again first, so the row shows what the server holds and not what was loaded
    // when the window opened.
    window->LoadUsers();
    EXPECT_EQ(findRow(window->lvUserInfo, 0, QStringLiteral("WSU_ACC1"))->text(5), QStringLiteral("EXPIRED"));
    quietly(QStringLiteral("DROP USER WSU_ACC1"));
    quietly(QStringLiteral("DROP USER WSU_ACC2"));
}

TEST_F(WatchSecUserInfoTest, RevokeFromTwoGrantees)
{
    quietly(QStringLiteral("CREATE USER WSU_G1 IDENTIFIED BY pw"));
    quietly(QStringLiteral("CREATE ROLE WSU_GR"));
    sql(QStringLiteral("GRANT CREATE SYNONYM TO WSU_G1"));
    sql(QStringLiteral("GRANT CREATE SYNONYM TO WSU_GR"));
    open();
    window->pcUserInfo->setCurrentIndex(TfrmUserInfo::pgSysPriv);
    select(window->lvSysPriv, {QStringLiteral("CREATE SYNONYM")});
    window->LoadGrantees();
    select(window->lvUserRole, {QStringLiteral("WSU_G1")});
    // Answering No keeps the grant, so the second round below still finds both grantees.
    messages.setAnswer(platform::IDNO);
    window->RevokeSelected();
    EXPECT_EQ(lastMessage(), QStringLiteral("CREATE SYNONYM権限を WSU_G1 から削除しますか？"));
    messages.setAnswer(platform::IDYES);
    // One grantee is named in the question together with the privilege. With two selected the
    // question is a general one without names.
    select(window->lvUserRole, {QStringLiteral("WSU_G1"), QStringLiteral("WSU_GR")});
    window->RevokeSelected();
    EXPECT_EQ(messages.shown.last().text,
              QStringLiteral("選択されたシステム権限を取り消します。実行してもよいですか？"));
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT COUNT(*) FROM DBA_SYS_PRIVS WHERE PRIVILEGE = 'CREATE SYNONYM' AND "
                              "GRANTEE IN ('WSU_G1','WSU_GR')")),
        "0");
    // The log entry names privilege and grantee in the form (privilege/grantee).
    EXPECT_TRUE(newestEventHas(QStringLiteral("REVOKE (CREATE SYNONYM/WSU_GR)")));
    // read again
    EXPECT_FALSE(findRow(window->lvUserRole, 0, QStringLiteral("WSU_G1")));
    // The grantees are looked up without another LoadGrantees, so the revoke itself has to bring
    // the list up to date.
    EXPECT_FALSE(findRow(window->lvUserRole, 0, QStringLiteral("WSU_GR")));
    quietly(QStringLiteral("DROP USER WSU_G1"));
    quietly(QStringLiteral("DROP ROLE WSU_GR"));
}

TEST_F(WatchSecUserInfoTest, ModuleCommandsWaitForTheirModulesAndDataPumpFollowsTheVersion)
{
    open();
    // A user is selected first, so the disabled commands below are due to the modules and not to
    // an empty selection.
    select(window->lvUserInfo, {CurrentUser});
    // no module with id 3 or 2 is loaded: the commands are disabled and do nothing
    EXPECT_FALSE(window->btnNew->isEnabled());
    EXPECT_FALSE(window->btnCopyObject->isEnabled());
    EXPECT_TRUE(shell::commandRule(window->btnCopyObject));
    // The commands are called directly, past the disabled buttons, to show that they do nothing by
    // themselves when the module is absent.
    window->RunObjectCreator(TfrmUserInfo::pgUser, QStringLiteral("E"));
    window->RunDumpCommand(2);
    EXPECT_FALSE(window->miExport->isEnabled());
    EXPECT_TRUE(window->btnDelete->isEnabled());

    Server10OrLater = true;
    // Visibility is worked out each time the menu is prepared, so a change of the version switch
    // shows only after this call.
    window->PreparePopup(window->UserListPopup);
    EXPECT_TRUE(window->miImportDp->isVisible());
    EXPECT_TRUE(window->miExportDp->isVisible());
    Server10OrLater = false;
    window->PreparePopup(window->UserListPopup);
    EXPECT_FALSE(window->miImportDp->isVisible());
    EXPECT_FALSE(window->miExportDp->isVisible());
    // Only the DataPump entries depend on the version; the plain import stays visible on the older
    // server.
    EXPECT_TRUE(window->miImport->isVisible());
    // without a selection only new and refresh
    window->lvUserInfo->clearSelection();
    window->PreparePopup(window->UserListPopup);
    QStringList shown;
    // Separators are left out because only the commands count. The texts are compared as a list,
    // so their order in the menu is checked as well.
    for (QAction* a : window->UserListPopup->actions())
        if (!a->isSeparator() && a->isVisible()) shown << a->text();
    EXPECT_EQ(shown,
              (QStringList{QStringLiteral("最新の情報に更新(&R)"), QStringLiteral("新規作成(&N)...")}));
}

TEST_F(WatchSecUserInfoTest, ReadOnlyLogonOffersNoChange)
{
    // Set before the window opens, so that the window is built under the read-only logon.
    ReadOnlyLogon = true;
    quietly(QStringLiteral("CREATE USER WSU_RO IDENTIFIED BY pw"));
    open();
    select(window->lvUserInfo, {QStringLiteral("WSU_RO")});
    window->UpdateToolbar();
    for (QToolButton* b :
         {window->btnNew, window->btnCopyObject, window->btnEditObject, window->btnGrant, window->btnDelete})
        EXPECT_FALSE(b->isEnabled()) << b->text().toStdString();
    window->PreparePopup(window->UserListPopup);
    // This is a list of what is allowed: refresh, DataPump, select all, copy and help. A new menu
    // entry that stays visible for a read-only logon fails here until it is added.
    for (QAction* a : window->UserListPopup->actions())
        if (a->isVisible() && !a->isSeparator())
            EXPECT_TRUE(a->text() == QStringLiteral("最新の情報に更新(&R)") ||
                        a->text().contains(QStringLiteral("DataPump")) ||
                        a->text() == QStringLiteral("すべてを選択") ||
                        a->text().contains(QStringLiteral("コピー")) ||
                        a->text() == QStringLiteral("ヘルプ(&H)"))
                << a->text().toStdString();
    // Called directly, as a disabled button alone would not stop another caller. The methods
    // themselves have to refuse.
    window->ChangeAccounts(QStringLiteral("ACCOUNT LOCK"));
    window->DropSelected(TfrmUserInfo::pgUser);
    // The drop has to stop before it even asks, so the dialog was never shown.
    EXPECT_TRUE(dropCalls.isEmpty());
    EXPECT_EQ(scalar(QStringLiteral("SELECT ACCOUNT_STATUS FROM DBA_USERS WHERE USERNAME = 'WSU_RO'")),
              QStringLiteral("OPEN"));
    // This class's TearDown resets two other switches but not this one, so the test puts it back
    // itself.
    ReadOnlyLogon = false;
    quietly(QStringLiteral("DROP USER WSU_RO"));
}

} // namespace

namespace {

// A new user's walk: lock a user and unlock him again, each page photographed when a
// folder is given.
TEST_F(WatchSecUserInfoTest, LockAndUnlockAsANewUserWould)
{
    quietly(QStringLiteral("CREATE USER WSU_WALK IDENTIFIED BY pw"));
    quietly(QStringLiteral("CREATE PROFILE WSU_WPROF LIMIT SESSIONS_PER_USER 4 CONNECT_TIME 60"));
    open();
    window->resize(1100, 520);
    window->show();
    select(window->lvUserInfo, {QStringLiteral("WSU_WALK")});
    window->ChangeAccounts(QStringLiteral("ACCOUNT LOCK"));
    window->LoadUsers();
    EXPECT_EQ(findRow(window->lvUserInfo, 0, QStringLiteral("WSU_WALK"))->text(5), QStringLiteral("LOCKED"));
    // Without the variable the pages are still turned one by one, only no pictures are saved.
    const QString shots = qEnvironmentVariable("ZELVAR_SCREENSHOT_DIR");
    select(window->lvSysPriv, {QStringLiteral("CREATE SESSION")});
    window->LoadGrantees();
    for (int page = 0; page < 4; ++page) {
        window->pcUserInfo->setCurrentIndex(page);
        // The page just turned to has to be laid out and painted before it can be photographed.
        QApplication::processEvents();
        if (!shots.isEmpty()) window->grab().save(shots + QStringLiteral("/userinfo-%1.png").arg(page));
    }
    window->pcUserInfo->setCurrentIndex(0);
    // LoadUsers filled the list anew after the lock, so the user is selected again before the
    // unlock.
    select(window->lvUserInfo, {QStringLiteral("WSU_WALK")});
    window->ChangeAccounts(QStringLiteral("ACCOUNT UNLOCK"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT ACCOUNT_STATUS FROM DBA_USERS WHERE USERNAME = 'WSU_WALK'")),
              QStringLiteral("OPEN"));
    quietly(QStringLiteral("DROP USER WSU_WALK"));
    quietly(QStringLiteral("DROP PROFILE WSU_WPROF"));
}

} // namespace
