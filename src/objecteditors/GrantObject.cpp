/*
 * Builds two modal dialogs: one lists and sets the privileges that users, roles and PUBLIC hold on
 * one object, the other confirms a revoke. A privilege is known by a tag from 1 to 10, which ties
 * together the name list, the two box lists and the offer per object type. Selecting a grantee
 * loads its grants into the boxes, a click on a box enables the grant button, and the grant then
 * replaces what the grantee held. The revoke menu works from the selected rows of the grant list
 * instead. Both paths end by clearing the selection and reading the grants again.
 */
#include "objecteditors/GrantObject.h"

#include "core/EventLog.h"
#include "core/Lookups.h"
#include "core/ObjectActions.h"
#include "core/PrivilegeActions.h"
#include "core/PrivilegeReaders.h"
#include "core/ProgramLists.h"
#include "core/RecordLists.h"
#include "core/Settings.h"
#include "oci/OCIErrors.h"
#include "platform/MessageBox.h"
#include "shell/Main.h"
#include "shell/WindowOpeners.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSet>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Object type whose only privileges are READ and WRITE; a revoke on it offers no options.
constexpr int DirectoryCode = 36;
// These numbers pick the tile and are also stored in the rows under ImageIndexRole. SelectedIsRole
// recognises a role by RoleImage, so user and role rows must keep different values.
constexpr int UserImage = 35;
constexpr int RoleImage = 41;
constexpr int GrantImage = 5;

// A small tile for the grantee and grant rows: a person for users and PUBLIC, a group for
// roles, a key for a grant.
QIcon rowIcon(int image)
{
    QPixmap pm(16, 16);
    // A new QPixmap holds undefined pixels, so it is cleared before anything is painted on it.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor colour = image == RoleImage   ? QColor(0x3a, 0x8a, 0x3a)
                          : image == UserImage ? QColor(0x30, 0x60, 0xb0)
                                               : QColor(0xb0, 0x80, 0x20);
    p.setBrush(colour);
    p.setPen(colour.darker(130));
    if (image == GrantImage) {
        p.drawEllipse(QRectF(1.5, 4.5, 7, 7));
        p.drawRect(QRectF(8, 7, 7, 2));
        p.drawRect(QRectF(12, 9, 2, 3));
    } else {
        p.drawEllipse(QRectF(5, 1.5, 6, 6));
        p.drawRoundedRect(QRectF(2.5, 8.5, 11, 6.5), 2, 2);
        // The second head at the upper right is what makes the person a group.
        if (image == RoleImage) p.drawEllipse(QRectF(10, 2, 5, 5));
    }
    return QIcon(pm);
}

} // namespace

namespace zelvar::objecteditors {

// Index i holds the privilege of tag i + 1, so SELECT is index 3 and tag 4. DoGrant goes from box
// index to name, ShowGranteeGrants from name to box index. A name added or moved here needs the
// same change in the box table of the constructor and in the tags of grantPrivilegeTags.
const QStringList& grantPrivilegeNames()
{
    static const QStringList names{QStringLiteral("ALTER"),      QStringLiteral("INDEX"),
                                   QStringLiteral("REFERENCES"), QStringLiteral("SELECT"),
                                   QStringLiteral("INSERT"),     QStringLiteral("UPDATE"),
                                   QStringLiteral("DELETE"),     QStringLiteral("EXECUTE"),
                                   QStringLiteral("READ"),       QStringLiteral("WRITE")};
    return names;
}

// Tags count from 1, so they are one higher than the index into the names and boxes: code 16 gives
// {4}, which is SELECT alone. A code not listed gives an empty list, and EnableBoxesByType then
// leaves all boxes disabled.
QList<int> grantPrivilegeTags(int typeCode)
{
    switch (typeCode) {
    case 0:
        // ALTER to DELETE, without EXECUTE and the two directory privileges.
        return {1, 2, 3, 4, 5, 6, 7};
    case 2:
        return {4, 5, 6, 7};
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
    case 20:
        // These seven codes have EXECUTE as their single privilege.
        return {8};
    case 13:
        return {1, 4};
    case 15:
        return {1, 2, 3, 4, 5, 6, 7, 8};
    case 16:
        return {4};
    case DirectoryCode:
        return {9, 10};
    default:
        return {};
    }
}

// Makes both dialogs available by class name. The callbacks build the dialog on the stack and
// return its result code, so whatever a caller needs beyond that code must be copied out before
// the callback ends.
void registerGrantObjectDialog()
{
    zelvar::shell::WindowClass cls;
    cls.showModal = [](const zelvar::shell::WindowArgs& a) {
        // The constructor reads the users, roles and grants, so the lists are filled before exec
        // shows the dialog.
        TfrmGrantObject dialog(a.owner, a.typeCode, a.objectOwner, a.objectName);
        return dialog.exec();
    };
    zelvar::shell::registerWindowClass(QStringLiteral("TfrmGrantObject"), std::move(cls));
    // The revoke question on its own, for windows that list grants themselves: after "はい"
    // the list holds the names of the chosen boxes ("cbCascade", "cbForce"); a directory
    // (or args.flag false with type 36) offers neither.
    zelvar::shell::WindowClass revoke;
    revoke.showModal = [](const zelvar::shell::WindowArgs& a) {
        TfrmRevokeObject dialog(a.owner);
        const bool options = a.typeCode != DirectoryCode;
        dialog.cbCascade->setVisible(options);
        dialog.cbForce->setVisible(options);
        const int result = dialog.exec();
        // Only the yes button gives 1; after another answer the caller's list keeps its old
        // content. After yes it is cleared first, so an empty list means that no option was
        // chosen, and with just FORCE checked it holds the single entry "cbForce".
        if (result == 1 && a.editedLines) {
            a.editedLines->clear();
            if (options && dialog.cbCascade->isChecked()) a.editedLines->append(QStringLiteral("cbCascade"));
            if (options && dialog.cbForce->isChecked()) a.editedLines->append(QStringLiteral("cbForce"));
        }
        return result;
    };
    zelvar::shell::registerWindowClass(QStringLiteral("TfrmRevokeObject"), std::move(revoke));
}

} // namespace zelvar::objecteditors

using zelvar::objecteditors::grantPrivilegeNames;
using zelvar::objecteditors::grantPrivilegeTags;

// Asks the question and reports the answer as the result code: 1 for yes, 2 for no. Esc ends in
// QDialog::reject with 0, so callers compare with 1 instead of testing for 2. The two option boxes
// are left to the caller, who may hide them before exec and reads them after it.
TfrmRevokeObject::TfrmRevokeObject(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmRevokeObject"));
    setWindowTitle(QStringLiteral("オブジェクト権限の取り消し"));
    // CustomizeWindowHint without the close button hint gives a title bar that has no close box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* v = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
    top->addWidget(icon, 0, Qt::AlignTop);
    lblMessage = new QLabel(QStringLiteral("オブジェクト権限を取り消しますか？"), this);
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    top->addWidget(lblMessage, 1);
    v->addLayout(top);
    cbCascade = new QCheckBox(QStringLiteral("CASCADE CONSTRAINT パラメータを付加する"), this);
    cbCascade->setObjectName(QStringLiteral("cbCascade"));
    cbForce = new QCheckBox(QStringLiteral("FORCE パラメータを付加する"), this);
    cbForce->setObjectName(QStringLiteral("cbForce"));
    v->addWidget(cbCascade);
    v->addWidget(cbForce);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnOK = new QPushButton(QStringLiteral("はい(&Y)"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = new QPushButton(QStringLiteral("いいえ(&N)"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    buttons->addStretch(1);
    v->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, [this] { done(1); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(2); });
    QApplication::beep();
}

// Creates the widgets, connects them and then calls FormCreate, which has to come last because it
// fills both trees and walks the box lists. The object's type, owner and name stay fixed for the
// life of the dialog.
TfrmGrantObject::TfrmGrantObject(QWidget* owner, int typeCode, const QString& objectOwner,
                                 const QString& objectName)
    : QDialog(owner), FObjectType(typeCode), FOwnerName(objectOwner), FObjectName(objectName)
{
    setObjectName(QStringLiteral("frmGrantObject"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    lvUserList = new QTreeWidget(this);
    lvUserList->setObjectName(QStringLiteral("lvUserList"));
    lvUserList->setColumnCount(1);
    lvUserList->setHeaderHidden(true);
    lvUserList->setRootIsDecorated(false);
    // Several grantees can be selected together; a grant then gives them all the same privileges.
    lvUserList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvUserList->setMinimumWidth(190);

    lvGrant = new QTreeWidget(this);
    lvGrant->setObjectName(QStringLiteral("lvGrant"));
    lvGrant->setRootIsDecorated(false);
    lvGrant->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvGrant->setHeaderLabels({QStringLiteral("権限の付与先"), QStringLiteral("権限名"),
                              QStringLiteral("所有者"), QStringLiteral("オブジェクト名"),
                              QStringLiteral("GRANT OPTION")});
    lvGrant->headerItem()->setTextAlignment(4, Qt::AlignCenter);
    lvGrant->setColumnWidth(0, 150);
    lvGrant->setColumnWidth(1, 100);
    lvGrant->setColumnWidth(2, 110);
    lvGrant->setColumnWidth(3, 170);
    lvGrant->header()->setSectionsClickable(true);
    lvGrant->setContextMenuPolicy(Qt::CustomContextMenu);
    RevokePopup = new QMenu(lvGrant);
    RevokePopup->setObjectName(QStringLiteral("RevokePopup"));
    Revoke1 = RevokePopup->addAction(QStringLiteral("権限の取り消し(&R)..."));
    Revoke1->setObjectName(QStringLiteral("Revoke1"));

    auto* privileges = new QGroupBox(this);
    privileges->setObjectName(QStringLiteral("gbPrivileges"));
    auto* grid = new QGridLayout(privileges);
    // The row order decides the tags. The loop counts from 1, so cbSelect in the fourth row gets
    // tag 4, grid row 3 and index 3 in both box lists, which has to agree with
    // grantPrivilegeNames.
    const struct {
        const char* name;
        const char* caption;
    } boxes[] = {{"cbAlter", "ALTER (表定義)"},           {"cbIndex", "INDEX (索引作成)"},
                 {"cbRefe", "REFERENCES (制約作成)"},     {"cbSelect", "SELECT (問い合わせ)"},
                 {"cbInsert", "INSERT (行追加)"},         {"cbUpdate", "UPDATE (データ変更)"},
                 {"cbDelete", "DELETE (行削除)"},         {"cbExecute", "EXECUTE (プログラム実行)"},
                 {"cbRead", "READ (ディレクトリ読取り)"}, {"cbWrite", "WRITE (ディレクトリ書込)"}};
    int tag = 1;
    for (const auto& b : boxes) {
        auto* box = new QCheckBox(QString::fromUtf8(b.caption), privileges);
        box->setObjectName(QString::fromLatin1(b.name));
        // The option box below gets the same tag. BoxClick takes the index from it and tells the
        // two boxes apart by their pointers.
        box->setProperty("tag", tag);
        auto* option = new QCheckBox(QStringLiteral("WITH GRANT OPTION"), privileges);
        option->setObjectName(QString::fromLatin1(b.name) + QStringLiteral("Op"));
        option->setToolTip(QStringLiteral("WITH GRANT OPTION を設定します"));
        option->setProperty("tag", tag);
        grid->addWidget(box, tag - 1, 0);
        grid->addWidget(option, tag - 1, 1);
        privilegeBoxes << box;
        optionBoxes << option;
        // The signal has to be clicked: toggled would also fire on setChecked, so merely showing a
        // grantee's grants would enable the grant button and look like a pending change.
        connect(box, &QCheckBox::clicked, this, [this, box] { BoxClick(box); });
        connect(option, &QCheckBox::clicked, this, [this, option] { BoxClick(option); });
        ++tag;
    }
    // The named members point to the same widgets as the lists; their indexes follow the box table
    // above.
    cbAlter = privilegeBoxes[0], cbIndex = privilegeBoxes[1], cbRefe = privilegeBoxes[2];
    cbSelect = privilegeBoxes[3], cbInsert = privilegeBoxes[4], cbUpdate = privilegeBoxes[5];
    cbDelete = privilegeBoxes[6], cbExecute = privilegeBoxes[7], cbRead = privilegeBoxes[8];
    cbWrite = privilegeBoxes[9];
    cbAlterOp = optionBoxes[0], cbIndexOp = optionBoxes[1], cbRefeOp = optionBoxes[2];
    cbSelectOp = optionBoxes[3], cbInsertOp = optionBoxes[4], cbUpdateOp = optionBoxes[5];
    cbDeleteOp = optionBoxes[6], cbExecuteOp = optionBoxes[7], cbReadOp = optionBoxes[8];
    cbWriteOp = optionBoxes[9];

    btnGrant = new QPushButton(QStringLiteral("権限付与(&G)"), this);
    btnGrant->setObjectName(QStringLiteral("btnGrant"));
    // The enabled state doubles as the mark for pending changes: BoxClick sets it, a completed
    // grant clears it and FormCloseQuery reads it.
    btnGrant->setEnabled(false);
    btnCancel = new QPushButton(QStringLiteral("閉じる(&C)"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnHelp = new QPushButton(QStringLiteral("ヘルプ(&H)"), this);
    btnHelp->setObjectName(QStringLiteral("btnHelp"));

    auto* v = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(lvUserList, 1);
    top->addWidget(privileges, 0);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(btnGrant);
    buttons->addWidget(btnCancel);
    buttons->addWidget(btnHelp);
    buttons->addStretch(1);
    top->addLayout(buttons);
    v->addLayout(top, 3);
    v->addWidget(lvGrant, 2);

    connect(lvUserList, &QTreeWidget::itemSelectionChanged, this, [this] { lvUserListChange(); });
    connect(btnGrant, &QPushButton::clicked, this, [this] { btnGrantClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(btnHelp, &QPushButton::clicked, this, [this] {
        if (frmMain) frmMain->ShowHelpTopic(this, 15, 96);
    });
    connect(lvGrant, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // Set each time the menu opens, because the selection may have changed since the last
        // time.
        Revoke1->setEnabled(!lvGrant->selectedItems().isEmpty());
        // For a scroll area the position arrives in viewport coordinates; mapped from the tree
        // itself, the menu would be off by the height of the header.
        RevokePopup->popup(lvGrant->viewport()->mapToGlobal(at));
    });
    connect(Revoke1, &QAction::triggered, this, [this] { Revoke1Click(); });
    connect(lvGrant->header(), &QHeaderView::sectionClicked, this,
            [this](int column) { SortListViewByColumn(lvGrant, column); });
    // Lets eventFilter see the key presses of the grant list before the tree handles them.
    lvGrant->installEventFilter(this);

    FormCreate();
    resize(820, 560);
}

TfrmGrantObject::~TfrmGrantObject() = default;

// Brings the dialog to its starting state. The boxes begin disabled, as no grantee is selected
// yet.
void TfrmGrantObject::FormCreate()
{
    setWindowTitle(QStringLiteral("オブジェクト権限の付与 - ") + FOwnerName + QLatin1Char('.') + FObjectName);
    FGranteeGrants.clear();
    FillUserList();
    lvUserList->setAlternatingRowColors(OptShowGridLines);
    lvGrant->setAlternatingRowColors(OptShowGridLines);
    RefreshGrantList();
    DisableAllBoxes();
}

// Lists the users, then PUBLIC, then the roles. PUBLIC is added by hand and carries the user
// image, so the limits for roles do not apply to it.
void TfrmGrantObject::FillUserList()
{
    lvUserList->clear();
    QStringList users;
    GetUserNames(users);
    users << QStringLiteral("PUBLIC");
    for (const QString& user : users) {
        // The owner holds every privilege on the object and cannot be a grantee.
        if (user == FOwnerName) continue;
        auto* item = new QTreeWidgetItem(lvUserList, {user});
        item->setData(0, zelvar::shell::ImageIndexRole, UserImage);
        item->setIcon(0, rowIcon(UserImage));
    }
    QStringList roles;
    GetRoleNames(roles);
    for (const QString& role : roles) {
        auto* item = new QTreeWidgetItem(lvUserList, {role});
        item->setData(0, zelvar::shell::ImageIndexRole, RoleImage);
        item->setIcon(0, rowIcon(RoleImage));
    }
    if (lvUserList->topLevelItemCount() > 9) lvUserList->setColumnWidth(0, lvUserList->width() - 22);
}

// Reads the object's grants into ObjectGrantList and rebuilds the rows from it. The tree is
// cleared only after a successful read, so a failed one leaves the earlier rows in view.
void TfrmGrantObject::RefreshGrantList()
{
    if (!GetObjectGrants(FOwnerName, FObjectName)) return;
    lvGrant->clear();
    for (const TObjectGrantInfo& g : ObjectGrantList) {
        // Revoke1Click reads the grantee back from column 0 and the privilege from column 1, so
        // the order of these texts matters.
        auto* item =
            new QTreeWidgetItem(lvGrant, {g.Grantee, g.Privilege, g.TableSchema, g.TableName, g.Grantable});
        item->setData(0, zelvar::shell::ImageIndexRole, GrantImage);
        item->setIcon(0, rowIcon(GrantImage));
        item->setTextAlignment(4, Qt::AlignCenter);
    }
}

// Blocks input only; the check marks stay until ShowGranteeGrants resets them.
void TfrmGrantObject::DisableAllBoxes()
{
    for (QCheckBox* b : privilegeBoxes + optionBoxes)
        b->setEnabled(false);
}

// One role among the selected rows is enough, so a mixed selection of users and roles gets the
// narrower offer of a role.
bool TfrmGrantObject::SelectedIsRole() const
{
    for (QTreeWidgetItem* item : lvUserList->selectedItems())
        if (item->data(0, zelvar::shell::ImageIndexRole).toInt() == RoleImage) return true;
    return false;
}

// Combines the offer for the object type with the limits for roles. For type 0 and a user, the
// pairs of tags 1 to 7 are enabled; once a role is selected, six privilege boxes remain and no
// option box.
void TfrmGrantObject::EnableBoxesByType()
{
    const QList<int> offered = grantPrivilegeTags(FObjectType);
    // A role cannot be given REFERENCES, nor any privilege with the grant option.
    const bool role = SelectedIsRole();
    for (int i = 0; i < privilegeBoxes.size(); ++i) {
        const int tag = i + 1;
        const bool on = offered.contains(tag) && !(role && tag == 3);
        privilegeBoxes[i]->setEnabled(on);
        optionBoxes[i]->setEnabled(on && !role);
    }
}

void TfrmGrantObject::lvUserListChange()
{
    const QList<QTreeWidgetItem*> selected = lvUserList->selectedItems();
    // Also reached when clearSelection runs after a grant or a revoke.
    if (selected.isEmpty()) {
        DisableAllBoxes();
        return;
    }
    EnableBoxesByType();
    QTreeWidgetItem* current = lvUserList->currentItem();
    // The boxes can show the grants of one grantee only. The current row is preferred, but a
    // Ctrl+click that deselects a row still leaves it current, and then the first selected row is
    // used.
    if (!current || !current->isSelected()) current = selected.first();
    ShowGranteeGrants(current->text(0));
}

void TfrmGrantObject::ShowGranteeGrants(const QString& grantee)
{
    // The boxes are set here without their click handling (only clicks reach BoxClick).
    if (!GetGranteeObjectGrants(FOwnerName, FObjectName, grantee)) return;
    FGranteeGrants = GranteeGrantList;
    // Cleared first, so that a privilege this grantee lacks does not keep the mark of the grantee
    // shown before.
    for (QCheckBox* b : privilegeBoxes + optionBoxes)
        b->setChecked(false);
    const QStringList& names = grantPrivilegeNames();
    for (const TObjectGrantInfo& g : FGranteeGrants) {
        // A row with UPDATE and "YES" gives index 5 and checks both cbUpdate and cbUpdateOp. A
        // privilege that has no box gives -1 and is skipped.
        const int i = names.indexOf(g.Privilege.trimmed());
        if (i < 0) continue;
        privilegeBoxes[i]->setChecked(true);
        if (g.Grantable == QStringLiteral("YES")) optionBoxes[i]->setChecked(true);
    }
}

// Keeps each pair consistent, since a grant option means nothing without its privilege: clearing
// the privilege clears the option, and checking the option checks the privilege. The other two
// clicks leave the partner alone. Changing the partner with setChecked raises no click, so this
// does not call itself.
void TfrmGrantObject::BoxClick(QCheckBox* box)
{
    const int i = box->property("tag").toInt() - 1;
    if (i >= 0 && i < privilegeBoxes.size()) {
        if (box == privilegeBoxes[i] && !box->isChecked()) optionBoxes[i]->setChecked(false);
        if (box == optionBoxes[i] && box->isChecked()) privilegeBoxes[i]->setChecked(true);
    }
    // Each click counts as a change, even one that puts a box back to its loaded state.
    btnGrant->setEnabled(true);
}

// Makes the checked boxes the new privileges of the selected grantees. With SELECT and INSERT
// checked, a grantee that held SELECT and UPDATE loses both in the revoke and is then granted
// SELECT and INSERT. Selection, read-only logon and confirmation are checked before the first
// statement runs.
bool TfrmGrantObject::DoGrant()
{
    const QList<QTreeWidgetItem*> selected = lvUserList->selectedItems();
    if (selected.isEmpty()) return false;
    if (ReadOnlyLogon) {
        ShowMsg(QStringLiteral("読み取り専用でログインされています！\r\nSQLを実行することはできません。"), 2);
        return false;
    }
    if (ConfirmYesNo(QStringLiteral("オブジェクト権限を付与しますか？")) != zelvar::platform::IDYES)
        return false;
    // The grantees in list order, whatever order they were selected in.
    QStringList grantees;
    for (int i = 0; i < lvUserList->topLevelItemCount(); ++i)
        if (lvUserList->topLevelItem(i)->isSelected()) grantees << lvUserList->topLevelItem(i)->text(0);
    // Who holds grants on the object now: a grantee without any has nothing to revoke, and
    // the server refuses a revoke of privileges that were never granted.
    QSet<QString> holders;
    if (GetObjectGrants(FOwnerName, FObjectName))
        for (const TObjectGrantInfo& g : ObjectGrantList)
            holders.insert(g.Grantee);
    const QStringList& names = grantPrivilegeNames();
    // The boxes were loaded from one grantee but are applied to each selected one.
    for (const QString& name : grantees) {
        // The dictionary's name as it is: quoted when it is not a plain upper-case identifier.
        const QString grantee = zelvar::core::actionName(name);
        // The set holds the names as the dictionary gives them, so the lookup needs the plain
        // name; a quoted form would not be found.
        if (holders.contains(name)) {
            try {
                // This is how an unchecked box takes effect, because the loop below sends
                // statements for checked boxes only. It also removes an old grant option, which
                // granting the privilege again without the option would leave in place.
                RevokeAllObjectPrivileges(FObjectType, FOwnerName, FObjectName, grantee);
            } catch (const EDatabaseError& e) {
                // Ends the run at the first failed revoke. Grantees handled earlier keep their new
                // privileges, and the selection and the marks stay as they were.
                ShowMsg(e.Message(), 1);
                return false;
            }
        }
        for (int i = 0; i < privilegeBoxes.size(); ++i)
            if (privilegeBoxes[i]->isChecked())
                GrantObjectPrivilege(FObjectType, FOwnerName, FObjectName, names[i], grantee,
                                     optionBoxes[i]->isChecked());
    }
    lvUserList->clearSelection();
    RefreshGrantList();
    DisableAllBoxes();
    // Nothing is pending any more, so closing the dialog now asks no question.
    btnGrant->setEnabled(false);
    zelvar::platform::messageBox(QStringLiteral("権限を付与しました｡"), QStringLiteral("確認"),
                                 zelvar::platform::MB_OK | zelvar::platform::MB_ICONQUESTION, this);
    return true;
}

void TfrmGrantObject::btnGrantClick()
{
    DoGrant();
}

// Revokes exactly the selected rows, each privilege from the grantee of its own row, so rows of
// different grantees can be handled in one go.
void TfrmGrantObject::Revoke1Click()
{
    QList<QTreeWidgetItem*> rows;
    for (int i = 0; i < lvGrant->topLevelItemCount(); ++i)
        if (lvGrant->topLevelItem(i)->isSelected()) rows << lvGrant->topLevelItem(i);
    if (rows.isEmpty()) return;
    if (ReadOnlyLogon) {
        ShowMsg(QStringLiteral("読み取り専用でログインされています！\r\nSQLを実行することはできません。"), 2);
        return;
    }
    bool cascade = false;
    bool force = false;
    {
        // The inner block destroys the question dialog before the statements run; only the two
        // flags outlive it.
        TfrmRevokeObject confirm(this);
        // A directory takes neither option.
        if (FObjectType == DirectoryCode) {
            confirm.cbCascade->hide();
            confirm.cbForce->hide();
        }
        if (confirm.exec() != 1) return;
        if (FObjectType != DirectoryCode) {
            cascade = confirm.cbCascade->isChecked();
            force = confirm.cbForce->isChecked();
        }
    }
    // The rows are read before any statement runs: the list is refilled afterwards.
    QList<QPair<QString, QString>> grants;
    // The grantee passes through actionName as in DoGrant, so both kinds of statement name it in
    // the same form.
    for (QTreeWidgetItem* row : rows)
        grants.append({zelvar::core::actionName(row->text(0)), row->text(1).trimmed()});
    // The answers from the one question apply to each of the rows.
    for (const auto& [grantee, privilege] : grants)
        RevokeObjectPrivilege(FObjectType, FOwnerName, FObjectName, privilege, grantee, cascade, force);
    lvUserList->clearSelection();
    RefreshGrantList();
    DisableAllBoxes();
    zelvar::platform::messageBox(QStringLiteral("権限を取り消しました｡"), QStringLiteral("確認"),
                                 zelvar::platform::MB_OK | zelvar::platform::MB_ICONQUESTION, this);
}

// Asks about pending box changes. There is nothing to ask with a read-only logon, which could not
// grant anyway, or with the grant button disabled, and without the main window there is nobody to
// put the question. Cancel keeps the dialog open; yes goes through DoGrant, which still asks for
// its own confirmation.
bool TfrmGrantObject::FormCloseQuery()
{
    if (ReadOnlyLogon || !btnGrant->isEnabled() || !frmMain) return true;
    int button = 0;
    frmMain->AskCompileChanges(windowTitle(), button);
    if (button == zelvar::platform::IDCANCEL) return false;
    if (button == zelvar::platform::IDYES) DoGrant();
    return true;
}

// Closes with 2 instead of the 0 that QDialog::reject would give.
void TfrmGrantObject::reject()
{
    // Esc, the close button and the close box (through QDialog's close handling) all ask
    // the close question.
    if (FormCloseQuery()) done(2);
}

// Handles Ctrl+L and Ctrl+A on the grant list; returning true keeps the tree from acting on the
// key as well. The modifiers are compared for equality, so Ctrl+Shift+A is not caught and passes
// on to the base class.
bool TfrmGrantObject::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lvGrant && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() == Qt::ControlModifier && key->key() == Qt::Key_L) {
            if (frmMain) frmMain->CopyListViewText(lvGrant);
            return true;
        }
        if (key->modifiers() == Qt::ControlModifier && key->key() == Qt::Key_A) {
            lvGrant->selectAll();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
