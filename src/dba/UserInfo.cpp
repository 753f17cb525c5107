// The security administration window: its lists, the drops, the account changes and
// revokes it runs itself, and the calls of the action modules for the rest.
#include "dba/UserInfo.h"

#include "components/ListViewEx.h"
#include "core/DataModule.h"
#include "core/DictionaryReaders.h"
#include "core/EventLog.h"
#include "core/PrivilegeActions.h"
#include "core/PrivilegeReaders.h"
#include "core/Settings.h"
#include "core/SettingsOutput.h"
#include "core/StatementExec.h"
#include "oci/OCIErrors.h"
#include "platform/Format.h"
#include "platform/MessageBox.h"
#include "shell/ActionHost.h"
#include "shell/BookmarkBar.h"
#include "shell/Main.h"
#include "shell/WindowOpeners.h"

#include <QStyle>
#include <QAbstractItemView>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

// Runs the security administration window: it reads users, roles, system privileges with their
// grantees, and profiles into five lists on four tabs. Toolbar buttons, menu items with their
// shortcuts, and double clicks end in the same command methods, which read the selection of a list
// and then call an action module or run the statements. The Load methods fill the lists, and
// UpdateToolbar and PreparePopup derive what is offered from the selection and ReadOnlyLogon. The
// controls must exist before FormCreate, which fills and configures them. This pointer holds the
// open window, so the registered creator can show it again.
TfrmUserInfo* frmUserInfo = nullptr;

namespace {

// Section name under which FormCreate and FormDestroy load and save the window's position; both
// must use the same one.
const QString kUserInfoSection = QStringLiteral("UserInfo");
// Window class looked up by DropSelected; the delete button and the delete menu items are bound to
// the same name.
const QString kDropDialog = QStringLiteral("TfrmDropObjectDlg");

// The menu items by number (each menu takes those its list offers).
enum Item {
    // The numbering starts at 0, which buildMenu relies on: its "no item yet" value is -1, so
    // Refresh already counts as a previous item.
    iRefresh,
    iNew,
    iCopy,
    iEdit,
    iDelete,
    iLock,
    iUnlock,
    iExpire,
    iImport,
    iExport,
    iImportDp,
    iExportDp,
    iGrant,
    iRevoke,
    iSelectAll,
    iCopyNames,
    iCopyList,
    iHelp
};

// Label and shortcut of one menu item. The label is UTF-8 and is decoded when the action is made;
// an empty key means no shortcut.
struct ItemText {
    const char* text;
    QKeySequence key;
};

// Gives the label and key for an item number. Two items may share a key, such as Return for edit
// and grant or Delete for drop and revoke, as long as no single list offers both. The default
// branch serves iHelp, so a new enum value without its own case would appear as a second help
// item.
ItemText itemText(int item)
{
    switch (item) {
    case iRefresh:
        return {"最新の情報に更新(&R)", QKeySequence(Qt::Key_F5)};
    case iNew:
        return {"新規作成(&N)...", {}};
    case iCopy:
        return {"類似作成(&C)...", {}};
    case iEdit:
        return {"編集(&E)...", QKeySequence(Qt::Key_Return)};
    case iDelete:
        return {"削除(&D)", QKeySequence(Qt::Key_Delete)};
    case iLock:
        return {"ロック(&L)", {}};
    case iUnlock:
        return {"ロック解除(&U)", {}};
    case iExpire:
        return {"パスワードを期限切れにする", {}};
    case iImport:
        return {"インポート(&I)...", {}};
    case iExport:
        return {"エクスポート(&W)...", {}};
    case iImportDp:
        return {"インポート DataPump ...", {}};
    case iExportDp:
        return {"エクスポート DataPump ...", {}};
    case iGrant:
        return {"権限の付与(&G)...", QKeySequence(Qt::Key_Return)};
    case iRevoke:
        return {"システム権限の取り消し", QKeySequence(Qt::Key_Delete)};
    case iSelectAll:
        return {"すべてを選択", QKeySequence(Qt::CTRL | Qt::Key_A)};
    case iCopyNames:
        return {"オブジェクト名のコピー", QKeySequence(Qt::CTRL | Qt::Key_C)};
    case iCopyList:
        return {"リストのコピー", QKeySequence(Qt::CTRL | Qt::Key_L)};
    default:
        return {"ヘルプ(&H)", QKeySequence(Qt::Key_F1)};
    }
}

// Dynamic property that ties an action to its Item number, so that menus can be examined without
// comparing labels.
const char* kItemProperty = "zelvarItem";

// Reads the number back from an action. An action without the property, such as a separator,
// yields 0 and so looks like iRefresh; callers that treat Refresh specially must skip separators
// first.
int itemOf(const QAction* a)
{
    return a ? a->property(kItemProperty).toInt() : -1;
}

// Makes a flat, read-only, multi-select table out of a tree widget. The custom context menu policy
// is needed for the signal that buildMenu connects to. Row selection is only the starting value,
// because FormCreate sets it again from OptRowSelect.
TListViewEx* userInfoMakeList(const QStringList& columns)
{
    auto* list = new TListViewEx();
    list->setColumnCount(int(columns.size()));
    list->setHeaderLabels(columns);
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setAllColumnsShowFocus(true);
    list->setUniformRowHeights(true);
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    list->header()->setStretchLastSection(false);
    list->header()->setDefaultSectionSize(110);
    return list;
}

QToolButton* userInfoToolButton(const QString& text, const QString& hint = QString())
{
    auto* b = new QToolButton();
    b->setText(text);
    b->setToolTip(hint.isEmpty() ? text : hint);
    b->setAutoRaise(true);
    return b;
}

// Fetches a picture from the shell's shared image function. While that function is not set, the
// result is an empty icon, so rows still appear, just without a picture.
QIcon image(int index)
{
    const auto& images = zelvar::shell::bookmarkImages();
    return images ? images(index) : QIcon();
}

// Compares without regard to case, so with CurrentUser SCOTT a separately created "scott" also
// counts as the logon user, both for the red marking and for the protection in DropSelected.
bool isLogonUser(const QString& name)
{
    return name.compare(CurrentUser, Qt::CaseInsensitive) == 0;
}

// A user row: the logon user's picture and red text.
void markUser(QTreeWidgetItem* item, const QString& name)
{
    // The row must already have its texts: the colouring below runs over the item's own column
    // count, which comes from the strings it was built with.
    const bool own = isLogonUser(name);
    item->setIcon(0, image(own ? 35 : 34));
    // An icon cannot tell which index it was made from, so the number is kept with the row as
    // well.
    item->setData(0, zelvar::shell::ImageIndexRole, own ? 35 : 34);
    if (own)
        for (int c = 0; c < item->columnCount(); ++c)
            item->setForeground(c, Qt::red);
}

// "###": 0 and NULL show nothing.
QString bytesText(const TOCIQuery& q, const QString& field)
{
    return FormatFloat(QStringLiteral("###"), zelvar::core::fieldFloat(q, field));
}

// Makes a quoted Oracle identifier by doubling inner quotes and wrapping the result: A"B becomes
// "A""B". Quoting keeps the case as stored in the dictionary, so a name created in lower case is
// still found.
QString quoted(const QString& name)
{
    QString out = name;
    out.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

// Returns true only for an explicit Yes. The second button is the default, so pressing Enter at
// once means No.
bool userInfoAskYesNo(QWidget* owner, const QString& text, unsigned icon = zelvar::platform::MB_ICONQUESTION)
{
    return zelvar::platform::messageBox(text, QStringLiteral("確認"),
                                        zelvar::platform::MB_YESNO | icon | zelvar::platform::MB_DEFBUTTON2,
                                        owner) == zelvar::platform::IDYES;
}

// Runs a command of an event handler: nothing it raises reaches the event loop.
template <typename F> void userInfoGuarded(const F& command)
{
    // The whole command shares one try block, so an exception also skips whatever follows in that
    // command, such as the refresh after a toolbar action.
    try {
        command();
    } catch (const std::exception& e) {
        WriteEventLog(2, QStringLiteral("セキュリティ管理"), QString::fromUtf8(e.what()));
    }
}

} // namespace

// The order matters: buildControls creates the lists and menus that FormCreate then fills,
// restricts and positions.
TfrmUserInfo::TfrmUserInfo(QWidget* owner) : TfrmBaseClassMDIForm(owner)
{
    // Before the task bar takes the window's icon for its tab.
    setWindowIcon(style()->standardIcon(QStyle::SP_DirHomeIcon));
    frmUserInfo = this;
    setObjectName(QStringLiteral("frmUserInfo"));
    buildControls();
    FormCreate();
}

TfrmUserInfo::~TfrmUserInfo()
{
    FormDestroy();
    // Cleared only if it still points to this window, so destroying one instance cannot drop the
    // pointer to another.
    if (frmUserInfo == this) frmUserInfo = nullptr;
}

// Builds the widgets first, then the menus, then the connections. The menus need the lists,
// because buildMenu attaches shortcuts to them, and the menu item members need the finished menus.
void TfrmUserInfo::buildControls()
{
    auto* base = new QWidget();
    auto* outer = new QVBoxLayout(base);
    outer->setContentsMargins(2, 2, 2, 2);
    outer->setSpacing(2);
    auto* bar = new QHBoxLayout();
    btnEnd = userInfoToolButton(QStringLiteral("終了(&E)"));
    btnRefresh = userInfoToolButton(QStringLiteral("更新"), QStringLiteral("最新の情報に更新 (F5)"));
    btnNew = userInfoToolButton(QStringLiteral("新規作成"));
    btnCopyObject = userInfoToolButton(QStringLiteral("類似作成"));
    btnEditObject = userInfoToolButton(QStringLiteral("編集"));
    btnDelete = userInfoToolButton(QStringLiteral("削除"));
    btnSelectAll = userInfoToolButton(QStringLiteral("すべてを選択"));
    btnGrant = userInfoToolButton(QStringLiteral("権限の付与"));
    btnHelp = userInfoToolButton(QStringLiteral("ヘルプ"));
    // btnEnd is left out here because it goes behind the stretch, at the right edge of the bar.
    for (QToolButton* b :
         {btnRefresh, btnNew, btnCopyObject, btnEditObject, btnDelete, btnSelectAll, btnGrant, btnHelp})
        bar->addWidget(b);
    bar->addStretch(1);
    bar->addWidget(btnEnd);
    outer->addLayout(bar);

    pcUserInfo = new QTabWidget();
    // The column order is a contract with LoadUsers, which fills each row by position and
    // right-aligns columns 8 and 9, the two byte figures.
    lvUserInfo = userInfoMakeList(
        {QStringLiteral("ユーザー名"), QStringLiteral("デフォルト表領域"), QStringLiteral("一時表領域"),
         QStringLiteral("プロファイル"), QStringLiteral("作成日"), QStringLiteral("アカウント状態"),
         QStringLiteral("ロック日"), QStringLiteral("満了日"), QStringLiteral("割当バイト"),
         QStringLiteral("最大バイト"), QStringLiteral("外部認証名")});
    for (int c : {4, 6, 7})
        lvUserInfo->header()->resizeSection(c, 140); // a whole date and time
    lvRoleInfo = userInfoMakeList({QStringLiteral("ロール名"), QStringLiteral("認証")});
    lvRoleInfo->header()->resizeSection(0, 220);
    lvSysPriv = userInfoMakeList({QStringLiteral("システム権限")});
    lvSysPriv->header()->setStretchLastSection(true);
    lvUserRole = userInfoMakeList(
        {QStringLiteral("ユーザー／ロール"), QStringLiteral("Adminオプション"), QStringLiteral("タイプ")});
    lvUserRole->header()->resizeSection(0, 180);
    // The nine columns after the name must stay in the order of the first nine entries of the
    // limits array in LoadProfiles.
    lvProfile = userInfoMakeList({QStringLiteral("プロファイル名"), QStringLiteral("同時セッション"),
                                  QStringLiteral("CPU/セッション"), QStringLiteral("CPU/コール"),
                                  QStringLiteral("接続時間(分)"), QStringLiteral("アイドル時間(分)"),
                                  QStringLiteral("読込/セッション"), QStringLiteral("読込/コール"),
                                  QStringLiteral("プライベートSGA"), QStringLiteral("総リソースコスト")});
    HSplit = new QSplitter(Qt::Horizontal);
    HSplit->addWidget(lvSysPriv);
    HSplit->addWidget(lvUserRole);
    HSplit->setStretchFactor(0, 1);
    HSplit->setStretchFactor(1, 1);
    // The tab order must match the pg constants, because the current tab index is used directly as
    // the page number throughout. The third tab holds a splitter with two lists, not a single
    // list.
    pcUserInfo->addTab(lvUserInfo, QStringLiteral("  ユーザー  "));
    pcUserInfo->addTab(lvRoleInfo, QStringLiteral("   ロール   "));
    pcUserInfo->addTab(HSplit, QStringLiteral(" システム権限 "));
    pcUserInfo->addTab(lvProfile, QStringLiteral(" プロファイル "));
    outer->addWidget(pcUserInfo, 1);
    setWidget(base);
    resize(960, 480);

    // Common tail of each menu, appended after the items specific to the list.
    const QList<int> common{iSelectAll, iCopyNames, iCopyList, iHelp};
    UserListPopup = buildMenu(QStringLiteral("UserListPopup"), lvUserInfo,
                              QList<int>{iRefresh, iNew, iCopy, iEdit, iDelete, iLock, iUnlock, iExpire,
                                         iImport, iExport, iImportDp, iExportDp} +
                                  common);
    RoleListPopup = buildMenu(QStringLiteral("RoleListPopup"), lvRoleInfo,
                              QList<int>{iRefresh, iNew, iCopy, iEdit, iDelete} + common);
    ProfileListPopup = buildMenu(QStringLiteral("ProfileListPopup"), lvProfile,
                                 QList<int>{iRefresh, iNew, iCopy, iEdit, iDelete} + common);
    SysPrivPopup =
        buildMenu(QStringLiteral("SysPrivPopup"), lvSysPriv, QList<int>{iRefresh, iGrant} + common);
    UserRolePopup =
        buildMenu(QStringLiteral("UserRolePopup"), lvUserRole, QList<int>{iRefresh, iRevoke} + common);
    // These members are found by label, so the strings must equal those in itemText character by
    // character, including the mnemonic. A label changed in one place only leaves the member null.
    miLock = MenuItem(UserListPopup, QStringLiteral("ロック(&L)"));
    miUnlock = MenuItem(UserListPopup, QStringLiteral("ロック解除(&U)"));
    miExpire = MenuItem(UserListPopup, QStringLiteral("パスワードを期限切れにする"));
    miImport = MenuItem(UserListPopup, QStringLiteral("インポート(&I)..."));
    miExport = MenuItem(UserListPopup, QStringLiteral("エクスポート(&W)..."));
    miImportDp = MenuItem(UserListPopup, QStringLiteral("インポート DataPump ..."));
    miExportDp = MenuItem(UserListPopup, QStringLiteral("エクスポート DataPump ..."));
    miRevoke = MenuItem(UserRolePopup, QStringLiteral("システム権限の取り消し"));

    // the toolbar: the action module with id 3 creates, copies, edits and grants
    zelvar::shell::bindCommandTargets(btnNew, {}, {3});
    zelvar::shell::bindCommandTargets(btnCopyObject, {}, {3});
    zelvar::shell::bindCommandTargets(btnEditObject, {}, {3});
    zelvar::shell::bindCommandTargets(btnGrant, {}, {3});
    // Deleting needs the drop dialog rather than an action module, so this button is bound to the
    // window class name.
    zelvar::shell::bindCommandTargets(btnDelete, {kDropDialog});
    connect(btnEnd, &QToolButton::clicked, this, &QWidget::close);
    connect(btnRefresh, &QToolButton::clicked, this, [this] { userInfoGuarded([this] { RefreshPage(); }); });
    // Rereads the current page after a toolbar command, but only if the user chose always to see
    // the newest state.
    auto afterToolbar = [this] {
        if (OptAlwaysNewest) RefreshPage();
    };
    connect(btnNew, &QToolButton::clicked, this, [this, afterToolbar] {
        userInfoGuarded([&] {
            RunObjectCreator(pcUserInfo->currentIndex(), QStringLiteral("N"));
            afterToolbar();
        });
    });
    connect(btnCopyObject, &QToolButton::clicked, this, [this, afterToolbar] {
        userInfoGuarded([&] {
            RunObjectCreator(pcUserInfo->currentIndex(), QStringLiteral("C"));
            afterToolbar();
        });
    });
    connect(btnEditObject, &QToolButton::clicked, this, [this, afterToolbar] {
        userInfoGuarded([&] {
            RunObjectCreator(pcUserInfo->currentIndex(), QStringLiteral("E"));
            afterToolbar();
        });
    });
    connect(btnDelete, &QToolButton::clicked, this, [this, afterToolbar] {
        userInfoGuarded([&] {
            DropSelected(pcUserInfo->currentIndex());
            afterToolbar();
        });
    });
    connect(btnGrant, &QToolButton::clicked, this, [this] {
        userInfoGuarded([this] {
            GrantSelected();
            // Granting leaves the list of privileges unchanged, so only the grantees are read
            // again. RefreshPage would call LoadPrivileges here, which empties both lists and
            // loses the selected privilege.
            if (OptAlwaysNewest) LoadGrantees();
        });
    });
    connect(btnSelectAll, &QToolButton::clicked, this, [this] {
        CurrentList()->selectAll();
        UpdateToolbar();
    });
    connect(btnHelp, &QToolButton::clicked, this, [this] {
        if (frmMain) frmMain->ShowHelpTopic(this, 15, 88);
    });
    connect(pcUserInfo, &QTabWidget::currentChanged, this, [this] { UpdateToolbar(); });
    for (TListViewEx* list : {lvUserInfo, lvRoleInfo, lvSysPriv, lvUserRole, lvProfile})
        connect(list, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateToolbar(); });
    // A click on the row that is already current does not change the current item, so the click is
    // connected as well as the change below; the change covers movement by keyboard.
    connect(lvSysPriv, &QTreeWidget::itemClicked, this,
            [this] { userInfoGuarded([this] { LoadGrantees(); }); });
    connect(lvSysPriv, &QTreeWidget::currentItemChanged, this,
            [this] { userInfoGuarded([this] { LoadGrantees(); }); });
    connect(lvSysPriv, &QTreeWidget::itemDoubleClicked, this,
            [this] { userInfoGuarded([this] { GrantSelected(); }); });
    // Double click means edit on these three lists, whereas on the privilege list it means grant.
    // The page is fixed per list and copied into the lambda under its own name, since the loop's
    // binding ends with each pass.
    for (auto [list, page] :
         {std::pair{lvUserInfo, int(pgUser)}, {lvRoleInfo, int(pgRole)}, {lvProfile, int(pgProfile)}})
        connect(list, &QTreeWidget::itemDoubleClicked, this, [this, page = page] {
            userInfoGuarded([&] { RunObjectCreator(page, QStringLiteral("E")); });
        });
}

// Builds one context menu from item numbers and wires each action to its command. The list is
// captured along with the item, so the same Item can act on different lists, as with Refresh,
// select all and the copy commands.
QMenu* TfrmUserInfo::buildMenu(const QString& name, QTreeWidget* list, const QList<int>& items)
{
    auto* menu = new QMenu(this);
    menu->setObjectName(name);
    // -1 keeps a separator from opening the menu. The users' menu Refresh, New, Copy, Edit,
    // Delete, Lock and so on gets lines before New, Delete and Lock, since these start a group.
    int previous = -1;
    for (int item : items) {
        // separators between the groups
        if ((item == iNew || item == iDelete || item == iLock || item == iImport || item == iSelectAll ||
             item == iHelp || item == iGrant || item == iRevoke) &&
            previous >= 0)
            menu->addSeparator();
        previous = item;
        const ItemText t = itemText(item);
        QAction* a = menu->addAction(QString::fromUtf8(t.text));
        a->setProperty(kItemProperty, item);
        if (!t.key.isEmpty()) {
            a->setShortcut(t.key);
            // The shortcut works only while the list has the focus, and for that the action must
            // be added to the list too. This keeps equal keys apart: Delete drops a user in one
            // list and revokes a privilege in another.
            a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            list->addAction(a);
        }
        connect(a, &QAction::triggered, this, [this, item, list] {
            userInfoGuarded([&] {
                // Read when the action fires, not when the menu is built, so it is the page shown
                // at that moment.
                const int page = pcUserInfo->currentIndex();
                switch (item) {
                case iRefresh:
                    // Refreshing the grantees keeps the privilege list and its selection, on which
                    // the new query depends. The other lists refresh as a whole page.
                    if (list == lvUserRole)
                        LoadGrantees();
                    else if (list == lvSysPriv)
                        LoadPrivileges();
                    else
                        RefreshPage();
                    break;
                case iNew:
                    RunObjectCreator(page, QStringLiteral("N"));
                    break;
                case iCopy:
                    RunObjectCreator(page, QStringLiteral("C"));
                    break;
                case iEdit:
                    RunObjectCreator(page, QStringLiteral("E"));
                    break;
                case iDelete:
                    DropSelected(page);
                    break;
                case iLock:
                    ChangeAccounts(QStringLiteral("ACCOUNT LOCK"));
                    break;
                case iUnlock:
                    ChangeAccounts(QStringLiteral("ACCOUNT UNLOCK"));
                    break;
                case iExpire:
                    ChangeAccounts(QStringLiteral("PASSWORD EXPIRE"));
                    break;
                // The numbers 1 to 4 are passed through RunDumpCommand to action module 2.
                case iImport:
                    RunDumpCommand(1);
                    break;
                case iExport:
                    RunDumpCommand(2);
                    break;
                case iImportDp:
                    RunDumpCommand(3);
                    break;
                case iExportDp:
                    RunDumpCommand(4);
                    break;
                case iGrant:
                    GrantSelected();
                    break;
                case iRevoke:
                    RevokeSelected();
                    break;
                case iSelectAll:
                    list->selectAll();
                    break;
                case iCopyNames:
                    if (frmMain) frmMain->CopyListViewCaptions(list);
                    break;
                case iCopyList:
                    if (frmMain) frmMain->CopyListViewText(list);
                    break;
                case iHelp:
                    if (frmMain) frmMain->ShowHelpTopic(this, 15, 88);
                    break;
                }
            });
        });
        // the module and dialog targets: disabled while they are not there
        if (item == iNew || item == iCopy || item == iEdit || item == iGrant)
            zelvar::shell::bindCommandTargets(a, {}, {3});
        else if (item == iImport || item == iExport || item == iImportDp || item == iExportDp)
            zelvar::shell::bindCommandTargets(a, {}, {2});
        else if (item == iDelete)
            zelvar::shell::bindCommandTargets(a, {kDropDialog});
    }
    connect(list, &QWidget::customContextMenuRequested, this, [this, menu, list](const QPoint& pos) {
        // Item visibility must be settled before the menu opens, because it depends on the
        // selection at this moment.
        PreparePopup(menu);
        UpdateToolbar();
        // For a scroll area the requested position is in viewport coordinates; mapping it from the
        // list itself would shift the menu by the height of the header.
        menu->popup(list->viewport()->mapToGlobal(pos));
    });
    return menu;
}

// Maps a tab to its main list. The privileges page gives the left-hand list; the grantee list has
// no page number and must be named directly. Any other index, such as -1 for no tab, gives null.
TListViewEx* TfrmUserInfo::PageList(int page) const
{
    switch (page) {
    case pgUser:
        return lvUserInfo;
    case pgRole:
        return lvRoleInfo;
    case pgSysPriv:
        return lvSysPriv;
    case pgProfile:
        return lvProfile;
    default:
        return nullptr;
    }
}

TListViewEx* TfrmUserInfo::CurrentList() const
{
    return PageList(pcUserInfo->currentIndex());
}

// Pairs each list with its menu by pointer. PreparePopup uses it in reverse to find the list a
// menu belongs to, so a new list needs an entry here and in that loop.
QMenu* TfrmUserInfo::MenuOf(QTreeWidget* list) const
{
    if (list == lvUserInfo) return UserListPopup;
    if (list == lvRoleInfo) return RoleListPopup;
    if (list == lvSysPriv) return SysPrivPopup;
    if (list == lvUserRole) return UserRolePopup;
    if (list == lvProfile) return ProfileListPopup;
    return nullptr;
}

// Finds an action by its exact label, mnemonic included; the first match wins. A null menu or an
// unknown label gives null.
QAction* TfrmUserInfo::MenuItem(QMenu* menu, const QString& text) const
{
    if (!menu) return nullptr;
    for (QAction* a : menu->actions())
        if (a->text() == text) return a;
    return nullptr;
}

// Applies the options, fills all lists, and only then sets the states: UpdateToolbar counts
// selected rows, and ApplyReadOnly walks the menus that buildControls made. The base class part
// runs last, after the saved position has been restored.
void TfrmUserInfo::FormCreate()
{
    pcUserInfo->setCurrentIndex(pgUser);
    for (TListViewEx* list : {lvUserInfo, lvRoleInfo, lvSysPriv, lvUserRole, lvProfile}) {
        list->setAlternatingRowColors(OptShowGridLines);
        // Overrides the row selection set when the list was made. The commands still read names
        // from column 0, whichever cells are highlighted.
        list->setSelectionBehavior(OptRowSelect ? QAbstractItemView::SelectRows
                                                : QAbstractItemView::SelectItems);
    }
    LoadUsers();
    LoadRoles();
    LoadPrivileges();
    LoadProfiles();
    QString caption = QStringLiteral("セキュリティ管理");
    caption += QStringLiteral(" - ") + CurrentUser;
    if (ReadOnlyLogon) caption += QStringLiteral(" [読み取り専用]");
    setWindowTitle(caption);
    ApplyReadOnly();
    UpdateToolbar();
    if (OptSaveWinInfo) LoadFormPos(WindowFilePath(QStringLiteral("DBA")), kUserInfoSection);
    TfrmBaseClassMDIForm::FormCreate();
}

void TfrmUserInfo::FormDestroy()
{
    TfrmBaseClassMDIForm::FormDestroy();
    // Called from the destructor, where an escaping exception would end the program. A failure to
    // save the position is therefore logged and otherwise ignored.
    try {
        if (OptSaveWinInfo) SaveFormPos(WindowFilePath(QStringLiteral("DBA")), kUserInfoSection);
    } catch (const std::exception& e) {
        WriteEventLog(2, QStringLiteral("セキュリティ管理"), QString::fromUtf8(e.what()));
    }
}

// Hides and disables the listed changing items right after creation, before a context menu is
// opened for the first time, so their shortcuts are off from the start. A writable logon leaves
// the menus as built.
void TfrmUserInfo::ApplyReadOnly()
{
    if (!ReadOnlyLogon) return;
    for (QMenu* menu : {UserListPopup, RoleListPopup, ProfileListPopup, SysPrivPopup, UserRolePopup})
        for (QAction* a : menu->actions()) {
            const int item = itemOf(a);
            if (item == iNew || item == iCopy || item == iEdit || item == iDelete || item == iLock ||
                item == iUnlock || item == iExpire || item == iImport || item == iExport || item == iGrant ||
                item == iRevoke) {
                // Both are needed: PreparePopup sets visibility anew at each opening but never
                // touches the enabled state, so the disabling done here lasts.
                a->setVisible(false);
                a->setEnabled(false);
            }
        }
}

// --- reading -----------------------------------------------------------------------------------------

void TfrmUserInfo::LoadUsers()
{
    BeginWaitCursor(int(Qt::WaitCursor));
    // Emptied before the query, so rows of an earlier read cannot mix with the new ones.
    lvUserInfo->clear();
    // the password column of the dictionary is neither read nor shown
    zelvar::core::runReader(2, QStringLiteral("全ﾕｰｻﾞｰ取得(SELECT)"), [this](TOCIQuery& q) {
        using zelvar::core::fieldText;
        // The outer joins keep users that have no quota on their default tablespace; their two
        // byte columns stay blank. Only that tablespace's quota is joined, so a user appears once,
        // and a quota on another tablespace is not shown. For example, a user with default USERS
        // and a quota only on DATA gets empty byte cells.
        zelvar::core::prepareReader(
            q,
            QStringLiteral(
                "/* Zelvar */ SELECT U.USERNAME,U.DEFAULT_TABLESPACE,\r\n"
                "U.TEMPORARY_TABLESPACE,U.PROFILE,U.CREATED,\r\n"
                "U.ACCOUNT_STATUS,U.LOCK_DATE,U.EXPIRY_DATE,U.EXTERNAL_NAME,Q.BYTES,Q.MAX_BYTES\r\n"
                "FROM SYS.DBA_USERS U, SYS.DBA_TS_QUOTAS Q\r\n"
                "WHERE U.USERNAME=Q.USERNAME(+) AND U.DEFAULT_TABLESPACE=Q.TABLESPACE_NAME(+)\r\n"
                "ORDER BY U.USERNAME"),
            {}, {});
        q.Open();
        for (; !q.Eof(); q.Next()) {
            const QString name = fieldText(q, QStringLiteral("USERNAME"));
            // The strings follow the header order of buildControls, not the order of the SELECT;
            // the external name comes last although the query reads it before the byte figures.
            auto* item = new QTreeWidgetItem(
                lvUserInfo,
                QStringList{name, fieldText(q, QStringLiteral("DEFAULT_TABLESPACE")),
                            fieldText(q, QStringLiteral("TEMPORARY_TABLESPACE")),
                            fieldText(q, QStringLiteral("PROFILE")), fieldText(q, QStringLiteral("CREATED")),
                            fieldText(q, QStringLiteral("ACCOUNT_STATUS")),
                            fieldText(q, QStringLiteral("LOCK_DATE")),
                            fieldText(q, QStringLiteral("EXPIRY_DATE")),
                            bytesText(q, QStringLiteral("BYTES")), bytesText(q, QStringLiteral("MAX_BYTES")),
                            fieldText(q, QStringLiteral("EXTERNAL_NAME"))});
            item->setTextAlignment(8, Qt::AlignRight | Qt::AlignVCenter);
            item->setTextAlignment(9, Qt::AlignRight | Qt::AlignVCenter);
            // Must follow the construction above, since the red text is applied to the columns the
            // item has by then.
            markUser(item, name);
        }
    });
    EndWaitCursor();
}

void TfrmUserInfo::LoadRoles()
{
    BeginWaitCursor(int(Qt::WaitCursor));
    lvRoleInfo->clear();
    zelvar::core::runReader(2, QStringLiteral("全ﾛｰﾙ取得(SELECT)"), [this](TOCIQuery& q) {
        using zelvar::core::fieldText;
        zelvar::core::prepareReader(
            q,
            QStringLiteral(
                "/* Zelvar */ SELECT /*+ CHOOSE */ PASSWORD_REQUIRED, ROLE FROM SYS.DBA_ROLES ORDER BY ROLE"),
            {}, {});
        q.Open();
        for (; !q.Eof(); q.Next()) {
            // Fields are fetched by name, so the name goes into the first column although the
            // query selects it second. The first column has to be the name, because SelectedNames
            // reads column 0.
            auto* item = new QTreeWidgetItem(lvRoleInfo,
                                             QStringList{fieldText(q, QStringLiteral("ROLE")),
                                                         fieldText(q, QStringLiteral("PASSWORD_REQUIRED"))});
            item->setIcon(0, image(41));
        }
    });
    EndWaitCursor();
}

void TfrmUserInfo::LoadPrivileges()
{
    BeginWaitCursor(int(Qt::WaitCursor));
    // Clearing and filling would otherwise fire the current-item and selection signals, and with
    // them LoadGrantees queries in the middle of the rebuild.
    lvSysPriv->blockSignals(true);
    lvSysPriv->clear();
    // With the signals blocked nothing else empties this list, and its rows belong to a privilege
    // that is no longer selected.
    lvUserRole->clear();
    QStringList names;
    GetSystemPrivilegeNames(names);
    for (const QString& name : names)
        (new QTreeWidgetItem(lvSysPriv, QStringList{name}))->setIcon(0, image(43));
    lvSysPriv->blockSignals(false);
    EndWaitCursor();
}

// Fills the right-hand list for the selected privilege. It clears first and queries afterwards, so
// with no privilege selected the list simply ends up empty. With several selected, the topmost one
// counts.
void TfrmUserInfo::LoadGrantees()
{
    lvUserRole->clear();
    const QString privilege = SelectedName(lvSysPriv);
    if (privilege.isEmpty()) return;
    BeginWaitCursor(int(Qt::WaitCursor));
    zelvar::core::runReader(
        2, QStringLiteral("ｼｽﾃﾑ権限に付与されているﾕｰｻﾞｰ/ﾛｰﾙ取得(SELECT)"), [&](TOCIQuery& q) {
            using zelvar::core::fieldText;
            // The type is derived from the outer join: a grantee without a row in DBA_USERS has a
            // null USERNAME and is reported as ROLE, which also applies to PUBLIC. Roles sort
            // ahead of users. The privilege name is passed as a bind value, not put into the text.
            zelvar::core::prepareReader(
                q,
                QStringLiteral("/* Zelvar */ SELECT R.GRANTEE \"GRANTEE\",R.ADMIN_OPTION \"ADMIN\",\r\n"
                               "DECODE(U.USERNAME,NULL,'ROLE','USER') \"TYPE\"\r\n"
                               "FROM SYS.DBA_SYS_PRIVS R,DBA_USERS U\r\n"
                               "WHERE R.GRANTEE = U.USERNAME(+) AND R.PRIVILEGE = :P_NAME\r\n"
                               "ORDER BY DECODE(U.USERNAME,NULL,'ROLE','USER'),GRANTEE"),
                {QStringLiteral("P_NAME")}, {privilege});
            q.Open();
            for (; !q.Eof(); q.Next()) {
                const QString grantee = fieldText(q, QStringLiteral("GRANTEE"));
                const QString type = fieldText(q, QStringLiteral("TYPE"));
                auto* item = new QTreeWidgetItem(
                    lvUserRole, QStringList{grantee, fieldText(q, QStringLiteral("ADMIN")), type});
                // Only users can be the logon user, so only they go through markUser; roles get
                // the same picture as on the roles tab.
                if (type == QStringLiteral("USER"))
                    markUser(item, grantee);
                else
                    item->setIcon(0, image(41));
            }
        });
    EndWaitCursor();
}

void TfrmUserInfo::LoadProfiles()
{
    BeginWaitCursor(int(Qt::WaitCursor));
    lvProfile->clear();
    // Resource names as stored in DBA_PROFILES; each serves both as the value to match and as the
    // column alias. The first nine are shown, so entries may be added at the end, but a change
    // among the first nine must be matched in the header of lvProfile.
    static const char* limits[] = {"SESSIONS_PER_USER",
                                   "CPU_PER_SESSION",
                                   "CPU_PER_CALL",
                                   "CONNECT_TIME",
                                   "IDLE_TIME",
                                   "LOGICAL_READS_PER_SESSION",
                                   "LOGICAL_READS_PER_CALL",
                                   "PRIVATE_SGA",
                                   "COMPOSITE_LIMIT",
                                   "FAILED_LOGIN_ATTEMPTS",
                                   "PASSWORD_LIFE_TIME",
                                   "PASSWORD_REUSE_TIME",
                                   "PASSWORD_REUSE_MAX",
                                   "PASSWORD_LOCK_TIME",
                                   "PASSWORD_GRACE_TIME",
                                   "PASSWORD_VERIFY_FUNCTION"};
    // Turns rows into columns. The view has one row per profile and resource; for IDLE_TIME the
    // generated column is MAX(DECODE(RESOURCE_NAME, 'IDLE_TIME', LIMIT, '')) IDLE_TIME. Rows of
    // other resources give '', which Oracle treats as NULL and MAX ignores, so grouping by profile
    // leaves the one matching limit in each column.
    QString sql = QStringLiteral("/* Zelvar */ SELECT PROFILE");
    for (const char* limit : limits)
        sql +=
            QStringLiteral(",\r\nMAX(DECODE(RESOURCE_NAME, '%1', LIMIT, '')) %1").arg(QLatin1String(limit));
    sql += QStringLiteral("\r\nFROM SYS.DBA_PROFILES GROUP BY PROFILE ORDER BY PROFILE");
    zelvar::core::runReader(2, QStringLiteral("全ﾌﾟﾛﾌｧｲﾙ取得(SELECT)"), [&](TOCIQuery& q) {
        zelvar::core::prepareReader(q, sql, {}, {});
        q.Open();
        for (; !q.Eof(); q.Next()) {
            QStringList row{zelvar::core::fieldText(q, QStringLiteral("PROFILE"))};
            // Nine limits plus the profile name fill the ten columns of the list.
            for (int k = 0; k < 9; ++k)
                row << zelvar::core::fieldText(q, QLatin1String(limits[k]));
            (new QTreeWidgetItem(lvProfile, row))->setIcon(0, image(42));
        }
    });
    EndWaitCursor();
}

// Rereads only the visible page. The toolbar is updated explicitly at the end because the reload
// discards the selection, and LoadPrivileges does so with its signals blocked.
void TfrmUserInfo::RefreshPage()
{
    switch (pcUserInfo->currentIndex()) {
    case pgUser:
        LoadUsers();
        break;
    case pgRole:
        LoadRoles();
        break;
    case pgSysPriv:
        LoadPrivileges();
        break;
    case pgProfile:
        LoadProfiles();
        break;
    }
    UpdateToolbar();
}

// --- selection and menu states -----------------------------------------------------------------------

QString TfrmUserInfo::SelectedName(QTreeWidget* list) const
{
    // Takes the topmost selected row, or an empty string if there is none. Callers that need
    // exactly one row must check the count themselves.
    const QStringList names = SelectedNames(list);
    return names.isEmpty() ? QString() : names.first();
}

// Walks the rows from top to bottom, so the names come in display order and not in the order they
// were clicked. DropSelected and RevokeSelected work through them in this order and may stop
// partway.
QStringList TfrmUserInfo::SelectedNames(QTreeWidget* list) const
{
    QStringList names;
    for (int k = 0; k < list->topLevelItemCount(); ++k)
        if (list->topLevelItem(k)->isSelected()) names << list->topLevelItem(k)->text(0);
    return names;
}

// On the privileges page, returns the grantee list only while it has the keyboard focus itself; in
// all other cases the page's main list is returned.
QTreeWidget* TfrmUserInfo::FocusedList() const
{
    if (pcUserInfo->currentIndex() == pgSysPriv && lvUserRole->hasFocus()) return lvUserRole;
    return CurrentList();
}

void TfrmUserInfo::UpdateToolbar()
{
    using zelvar::shell::setCommandEnabled;
    const int page = pcUserInfo->currentIndex();
    // On the privileges page this counts selected privileges, not grantees, which is what the
    // grant button needs. The list pointer is used unchecked, so a tab must have an entry in
    // PageList.
    const int selected = int(SelectedNames(CurrentList()).size());
    const bool privileges = page == pgSysPriv;
    // Creating needs no selection, unlike copy and edit, which need exactly one row, and delete,
    // which takes one or more. Privileges can only be granted, so the other commands are off on
    // that page.
    setCommandEnabled(btnNew, !ReadOnlyLogon && !privileges);
    setCommandEnabled(btnCopyObject, selected == 1 && !ReadOnlyLogon && !privileges);
    setCommandEnabled(btnEditObject, selected == 1 && !ReadOnlyLogon && !privileges);
    setCommandEnabled(btnGrant, selected == 1 && !ReadOnlyLogon && privileges);
    setCommandEnabled(btnDelete, selected > 0 && !ReadOnlyLogon && !privileges);
}

// Sets the visibility of a menu's items from the selection of the list it belongs to. It
// recomputes each item at every opening, so something hidden last time comes back when the
// selection allows it.
void TfrmUserInfo::PreparePopup(QMenu* menu)
{
    QTreeWidget* list = nullptr;
    for (TListViewEx* l : {lvUserInfo, lvRoleInfo, lvSysPriv, lvUserRole, lvProfile})
        if (MenuOf(l) == menu) list = l;
    if (!list) return;
    const int selected = int(SelectedNames(list).size());
    const bool grantees = list == lvUserRole;
    for (QAction* a : menu->actions()) {
        // Without this test a separator would be read as item 0, the number of Refresh.
        if (a->isSeparator()) continue;
        const int item = itemOf(a);
        bool visible = true;
        // With nothing selected, only Refresh and New remain; even select all and help are hidden
        // then.
        if (selected == 0) {
            visible = item == iRefresh || (item == iNew && !grantees);
        } else if (item == iNew || item == iCopy || item == iEdit) {
            visible = selected == 1;
        } else if (item == iSelectAll) {
            // Hidden once all rows are selected: with 5 rows, it shows for 1 to 4 selected and
            // disappears at 5.
            visible = selected < list->topLevelItemCount();
        } else if (item == iRevoke) {
            // The grantees shown belong to one privilege, so a revoke is offered only while
            // exactly one is selected in the left-hand list.
            visible = SelectedNames(lvSysPriv).size() == 1;
        } else if (item == iGrant) {
            visible = selected == 1;
        } else if (item == iImportDp || item == iExportDp) {
            visible = Server10OrLater;
        }
        // the read-only rule hides the changing items whatever the selection
        if (ReadOnlyLogon && (item == iNew || item == iCopy || item == iEdit || item == iDelete ||
                              item == iLock || item == iUnlock || item == iExpire || item == iImport ||
                              item == iExport || item == iGrant || item == iRevoke))
            visible = false;
        a->setVisible(visible);
    }
}

// --- commands ----------------------------------------------------------------------------------------

void TfrmUserInfo::RunObjectCreator(int page, const QString& mode)
{
    // Repeats the conditions of the toolbar, because double clicks and shortcuts arrive here
    // without passing through it.
    if (ReadOnlyLogon || page == pgSysPriv) return;
    // Object kinds expected by the action module: 1 for users, 2 for roles and 3 for profiles.
    // These are not the page numbers.
    const int kind = page == pgUser ? 1 : page == pgRole ? 2 : 3;
    QString name;
    if (mode != QStringLiteral("N")) {
        // copy and edit need exactly one selected item of the page's list
        const QStringList names = SelectedNames(PageList(page));
        if (names.size() != 1) return;
        name = names.first();
    }
    // In mode N the name stays empty; in modes C and E it is the selected object that is copied or
    // edited.
    ActionExecuteObjectCreator(3, kind, mode, CurrentUser, name, CurrentServer);
}

void TfrmUserInfo::GrantSelected()
{
    if (ReadOnlyLogon) return;
    const QStringList names = SelectedNames(lvSysPriv);
    // Several selected privileges do nothing here; the grant is opened for one privilege at a
    // time.
    if (names.size() != 1) return;
    ActionExecuteGrantPriv(3, 1, names.first());
}

void TfrmUserInfo::RunDumpCommand(int command)
{
    if (ReadOnlyLogon && (command == 1 || command == 2)) return;
    // Data Pump exists only from Oracle 10 on. PreparePopup hides these two commands on older
    // servers, and the test here holds for calls that do not come through the prepared menu.
    if ((command == 3 || command == 4) && !Server10OrLater) return;
    ActionExecute(2, command);
}

// Drops the selected users, roles or profiles one by one after a single confirmation in the drop
// dialog. The names are collected before the dialog opens, so the loop works on that fixed list
// whatever happens to the selection afterwards.
void TfrmUserInfo::DropSelected(int page)
{
    if (ReadOnlyLogon || page == pgSysPriv) {
        // Only a read-only logon gets the message; on the privileges page the command has no
        // meaning and returns silently.
        if (ReadOnlyLogon)
            ShowMsg(QStringLiteral("読み取り専用でログインされています！\r\nSQLを実行することはできません。"),
                    2);
        return;
    }
    TListViewEx* list = PageList(page);
    const QStringList names = SelectedNames(list);
    if (names.isEmpty()) return;
    const zelvar::shell::WindowClass* dialog = zelvar::shell::findWindowClass(kDropDialog);
    // Without a registered modal dialog there is no confirmation, and so nothing is dropped.
    if (!dialog || !dialog->showModal) return;
    zelvar::shell::WindowArgs args;
    args.owner = this;
    // Type codes for the dialog: 30 for a user, 99 for a role and 31 for a profile. The flag below
    // tells it whether more than one object is concerned.
    args.typeCode = page == pgUser ? 30 : page == pgRole ? 99 : 31;
    args.flag = names.size() > 1;
    QStringList checked;
    // The dialog returns the names of its ticked boxes through this pointer, so the list must live
    // until the call has ended. Any result other than 1 cancels the drop.
    args.editedLines = &checked;
    if (dialog->showModal(args) != 1) return;
    const bool cascade = checked.contains(QStringLiteral("cbCascade1"));
    // This is a shared setting, not a local one: the choice made in the dialog stays in force
    // after this method returns.
    OptIgnoreDropErrors = checked.contains(QStringLiteral("cbDropError"));
    int dropped = 0;
    for (const QString& name : names) {
        QString statement, tag, done;
        if (page == pgUser) {
            // the dictionary owners and the logon user are never dropped from here
            const QString upper = name.toUpper();
            // Skipped names are not counted as dropped but remain in the total: selecting SYSTEM
            // and two ordinary users reports 2 / 3 when both drops succeed.
            if (isLogonUser(name) || upper == QStringLiteral("SYS") || upper == QStringLiteral("SYSTEM"))
                continue;
            statement = QStringLiteral("DROP USER ") + quoted(name) +
                        (cascade ? QStringLiteral(" CASCADE") : QString());
            tag = QStringLiteral("DROP USER");
            done = QStringLiteral("ユーザー (%1) を削除しました").arg(name);
        } else if (page == pgRole) {
            statement = QStringLiteral("DROP ROLE ") + quoted(name);
            tag = QStringLiteral("DROP ROLE");
            done = QStringLiteral("ロール (%1) を削除しました").arg(name);
        } else {
            statement = QStringLiteral("DROP PROFILE ") + quoted(name) +
                        (cascade ? QStringLiteral(" CASCADE") : QString());
            tag = QStringLiteral("DROP PROFILE");
            done = QStringLiteral("プロファイルを削除しました｡ (") + name + QLatin1Char(')');
        }
        // One call per object, so each success is counted and logged on its own, and a failure
        // concerns just that name.
        if (ExecuteStatements({statement}, tag, 2)) {
            ++dropped;
            WriteEventLog(0, tag, done);
        } else if (!OptIgnoreDropErrors) {
            // Without the ignore option the first failure ends the run. Objects already dropped
            // stay dropped, and the closing message still shows how far it got.
            break;
        }
    }
    if (page == pgUser)
        ShowMsg(QStringLiteral("ユーザー (%1 / %2) 件を削除しました。").arg(dropped).arg(names.size()), 0);
    else if (page == pgRole)
        ShowMsg(QStringLiteral("ロール (%1 / %2) 件を削除しました。").arg(dropped).arg(names.size()), 0);
}

// Applies one account clause to the selected users. The clause text doubles as the key for
// choosing the question; any text other than the two ACCOUNT clauses gets the password expiry
// question, so a new clause needs its own branch.
void TfrmUserInfo::ChangeAccounts(const QString& clause)
{
    if (ReadOnlyLogon) return;
    const QStringList names = SelectedNames(lvUserInfo);
    if (names.isEmpty()) return;
    QString question;
    if (clause == QStringLiteral("ACCOUNT LOCK"))
        question = QStringLiteral("ユーザーアカウントをロックしますか？");
    else if (clause == QStringLiteral("ACCOUNT UNLOCK"))
        question = QStringLiteral("ユーザーアカウントのロックを解除しますか？");
    else
        question = QStringLiteral("パスワードを期限切れにしますか？");
    // Asked once for the whole selection; Yes then runs AlterUser for each name.
    if (!userInfoAskYesNo(this, question)) return;
    for (const QString& name : names)
        AlterUser(name, clause);
}

void TfrmUserInfo::RevokeSelected()
{
    if (ReadOnlyLogon) return;
    // With no privilege or more than one selected, this becomes empty and the method ends below,
    // because it would be unclear which privilege to revoke.
    const QString privilege = SelectedNames(lvSysPriv).size() == 1 ? SelectedName(lvSysPriv) : QString();
    const QStringList grantees = SelectedNames(lvUserRole);
    if (privilege.isEmpty() || grantees.isEmpty()) return;
    QApplication::beep();
    const QString question =
        grantees.size() == 1
            ? QStringLiteral("%1権限を %2 から削除しますか？").arg(privilege, grantees.first())
            : QStringLiteral("選択されたシステム権限を取り消します。実行してもよいですか？");
    if (!userInfoAskYesNo(this, question, zelvar::platform::MB_ICONWARNING)) return;
    for (const QString& grantee : grantees) {
        try {
            RevokeSystemPrivilege(privilege, grantee);
        } catch (const EDatabaseError& e) {
            // logged by the revoke; shown here, and the rest is left as it is
            ShowMsg(e.Message(), 1);
            break;
        }
    }
    // Also done after a failure, because earlier revokes have taken effect: if the second of three
    // grantees fails, the first has already lost the privilege and must vanish from the list.
    if (OptAlwaysNewest) LoadGrantees();
}

namespace zelvar::dba {

// Makes the window known to the shell under its class name, with a test for instances and a way to
// create it.
void registerUserInfoWindow()
{
    zelvar::shell::WindowClass cls;
    cls.isInstance = zelvar::shell::instanceOf<TfrmUserInfo>();
    cls.create = [](const zelvar::shell::WindowArgs& args) -> QWidget* {
        // At most one window is opened through here: an existing one is shown and focused, and its
        // lists are not read again.
        if (frmUserInfo) {
            frmUserInfo->show();
            frmUserInfo->setFocus();
            return frmUserInfo;
        }
        // The constructor sets frmUserInfo itself, so the next request finds this window.
        auto* window = new TfrmUserInfo(args.owner);
        window->show();
        return window;
    };
    zelvar::shell::registerWindowClass(QStringLiteral("TfrmUserInfo"), std::move(cls));
}

} // namespace zelvar::dba
