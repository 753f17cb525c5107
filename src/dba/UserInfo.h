#pragma once
// TfrmUserInfo: the security administration window. Four pages list the users, the
// roles, the system privileges with their grantees, and the profiles. The window drops
// users, roles and profiles, locks, unlocks and expires accounts and revokes system
// privileges itself; creating, copying and editing users, roles and profiles and
// granting privileges go to the action module with id 3, the import and export of a
// user's data to the one with id 2. One window at a time; it frees itself on close.
#include "shell/BaseClassMDIForm.h"

#include <QStringList>

class QAction;
class QMenu;
class QSplitter;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TListViewEx;

class TfrmUserInfo : public TfrmBaseClassMDIForm {
public:
    explicit TfrmUserInfo(QWidget* owner = nullptr);
    ~TfrmUserInfo() override;

    enum Page { pgUser = 0, pgRole = 1, pgSysPriv = 2, pgProfile = 3 };

    QToolButton* btnEnd = nullptr;
    QToolButton* btnRefresh = nullptr;
    QToolButton* btnNew = nullptr;
    QToolButton* btnCopyObject = nullptr;
    QToolButton* btnEditObject = nullptr;
    QToolButton* btnDelete = nullptr;
    QToolButton* btnSelectAll = nullptr;
    QToolButton* btnGrant = nullptr;
    QToolButton* btnHelp = nullptr;
    QTabWidget* pcUserInfo = nullptr;
    QSplitter* HSplit = nullptr;
    TListViewEx* lvUserInfo = nullptr;
    TListViewEx* lvRoleInfo = nullptr;
    TListViewEx* lvSysPriv = nullptr;
    TListViewEx* lvUserRole = nullptr;
    TListViewEx* lvProfile = nullptr;
    QMenu* UserListPopup = nullptr;
    QMenu* RoleListPopup = nullptr;
    QMenu* SysPrivPopup = nullptr;
    QMenu* UserRolePopup = nullptr;
    QMenu* ProfileListPopup = nullptr;
    // the items of the user menu that change accounts, and the module items
    QAction* miLock = nullptr;
    QAction* miUnlock = nullptr;
    QAction* miExpire = nullptr;
    QAction* miImport = nullptr;
    QAction* miExport = nullptr;
    QAction* miImportDp = nullptr;
    QAction* miExportDp = nullptr;
    QAction* miRevoke = nullptr;

    // The main list of a page, and of the page shown.
    TListViewEx* PageList(int page) const;
    TListViewEx* CurrentList() const;
    // The pop-up menu of a list; the item of a menu by its text.
    QMenu* MenuOf(QTreeWidget* list) const;
    QAction* MenuItem(QMenu* menu, const QString& text) const;

    // Reading the lists (at creation and on refresh).
    void LoadUsers();
    void LoadRoles();
    void LoadPrivileges();
    void LoadGrantees();
    void LoadProfiles();
    void RefreshPage();
    // The commands (public for the tests that drive the window as a user would).
    void DropSelected(int page);
    void ChangeAccounts(const QString& clause);
    void RevokeSelected();
    void RunObjectCreator(int page, const QString& mode);
    void GrantSelected();
    void RunDumpCommand(int command);
    void UpdateToolbar();
    void PreparePopup(QMenu* menu);

private:
    void buildControls();
    QMenu* buildMenu(const QString& name, QTreeWidget* list, const QList<int>& items);
    void FormCreate();
    void FormDestroy();
    void ApplyReadOnly();
    QString SelectedName(QTreeWidget* list) const;
    QStringList SelectedNames(QTreeWidget* list) const;
    QTreeWidget* FocusedList() const;
};

// The one open security administration window, or nullptr.
extern TfrmUserInfo* frmUserInfo;

namespace zelvar::dba {

// Registers TfrmUserInfo with the window openers (the DBA menu's security command).
void registerUserInfoWindow();

} // namespace zelvar::dba
