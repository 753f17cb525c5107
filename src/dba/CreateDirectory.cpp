// The directory dialog.
#include "dba/CreateDirectory.h"

#include "components/ListViewEx.h"
#include "components/ShellComponents.h"
#include "core/EventLog.h"
#include "core/PrivilegeActions.h"
#include "core/PrivilegeReaders.h"
#include "core/RecordLists.h"
#include "core/Settings.h"
#include "core/StatementExec.h"
#include "dba/SegmentScripts.h"
#include "oci/OCIDataSet.h"
#include "oci/OCIErrors.h"
#include "platform/MessageBox.h"
#include "shell/Main.h"
#include "shell/MainHooks.h"
#include "shell/WindowOpeners.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

using namespace zelvar::dba;
using namespace zelvar::core;

namespace {
// Builds the dialog for a directory object and runs its script. The first show calls FormShow,
// which puts the stored name and path in FLoadedName and FLoadedPath and copies them to the edits;
// the two fields are then compared with that baseline. The enabled state of btnAPPLY doubles as
// the "unsaved changes" flag that OK and reject read. Mode, directory name, owner and server must
// be set before the dialog is shown, since FormShow and the window titles use them. A successful
// Apply turns the dialog into edit mode on the directory just written.
const QString kReadOnly =
    QStringLiteral("読み取り専用でログインされています！\r\nデータを変更することはできません。");
}

TfrmCreateDirectory::TfrmCreateDirectory(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmCreateDirectory"));
    setWindowTitle(QStringLiteral("新規ディレクトリ -"));
    auto* layout = new QVBoxLayout(this);
    pgDirectory = new QTabWidget(this);
    pgDirectory->setObjectName(QStringLiteral("pgDirectory"));
    tabDef = new QWidget(pgDirectory);
    tabDef->setObjectName(QStringLiteral("tabDef"));
    auto* def = new QGridLayout(tabDef);
    pnlObjectName = new QWidget(tabDef);
    pnlObjectName->setObjectName(QStringLiteral("pnlObjectName"));
    auto* nameRow = new QHBoxLayout(pnlObjectName);
    nameRow->setContentsMargins(0, 0, 0, 0);
    auto* lblName = new QLabel(QStringLiteral("ディレクトリ名(&D)："), pnlObjectName);
    InpObjectName = new QLineEdit(pnlObjectName);
    InpObjectName->setObjectName(QStringLiteral("InpObjectName"));
    // The buddy link makes the label's &D shortcut move the focus to the edit.
    lblName->setBuddy(InpObjectName);
    lblName->setMinimumWidth(120);
    nameRow->addWidget(lblName);
    nameRow->addWidget(InpObjectName, 1);
    def->addWidget(pnlObjectName, 0, 0, 1, 3);
    auto* lblPath = new QLabel(QStringLiteral("パス名(&P)："), tabDef);
    lblPath->setMinimumWidth(120);
    InpPathName = new QLineEdit(tabDef);
    InpPathName->setObjectName(QStringLiteral("InpPathName"));
    InpPathName->setMinimumWidth(360);
    lblPath->setBuddy(InpPathName);
    btnOracleHomeDialog = new QPushButton(QStringLiteral("参照... "), tabDef);
    btnOracleHomeDialog->setObjectName(QStringLiteral("btnOracleHomeDialog"));
    btnOracleHomeDialog->setToolTip(QStringLiteral("参照"));
    def->addWidget(lblPath, 1, 0);
    def->addWidget(InpPathName, 1, 1);
    def->addWidget(btnOracleHomeDialog, 1, 2);
    def->setRowStretch(2, 1);
    pgDirectory->addTab(tabDef, QStringLiteral(" 一般 "));

    tabGrant = new QWidget(pgDirectory);
    tabGrant->setObjectName(QStringLiteral("tabGrant"));
    auto* grants = new QVBoxLayout(tabGrant);
    lvGrant = new TListViewEx(tabGrant);
    lvGrant->setObjectName(QStringLiteral("lvGrant"));
    lvGrant->setHeaderLabels({QStringLiteral("権限の付与先"), QStringLiteral("権限名"),
                              QStringLiteral("所有者"), QStringLiteral("オブジェクト名"),
                              QStringLiteral("GRANT OPTION")});
    lvGrant->setRootIsDecorated(false);
    // Several rows can be selected at once, and RevokeSelected handles them in one go.
    lvGrant->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvGrant->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvGrant->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // With this policy the list emits customContextMenuRequested; without it the handler that
    // opens RevokePopup would not run.
    lvGrant->setContextMenuPolicy(Qt::CustomContextMenu);
    lvGrant->setColumnWidth(0, 130);
    lvGrant->setColumnWidth(1, 90);
    lvGrant->setColumnWidth(2, 90);
    lvGrant->setColumnWidth(3, 150);
    if (OptShowGridLines)
        lvGrant->setStyleSheet(QStringLiteral("QTreeView::item { border: 1px solid #d0d0d0; }"));
    grants->addWidget(lvGrant, 1);
    btnGrant = new QPushButton(QStringLiteral("権限の付与(&G)..."), tabGrant);
    btnGrant->setObjectName(QStringLiteral("btnGrant"));
    auto* grantRow = new QHBoxLayout;
    grantRow->addStretch(1);
    grantRow->addWidget(btnGrant);
    grants->addLayout(grantRow);
    pgDirectory->addTab(tabGrant, QStringLiteral(" オブジェクト権限 "));
    layout->addWidget(pgDirectory, 1);
    RevokePopup = new QMenu(this);
    RevokePopup->setObjectName(QStringLiteral("RevokePopup"));
    mRevoke = RevokePopup->addAction(QStringLiteral("権限の取り消し(&R)..."));
    mRevoke->setObjectName(QStringLiteral("mRevoke"));

    auto* buttons = new QHBoxLayout;
    btnSQL = new QPushButton(QStringLiteral("ＳＱＬ表示(&S)..."), this);
    btnSQL->setObjectName(QStringLiteral("btnSQL"));
    btnOK = new QPushButton(QStringLiteral("&OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnAPPLY = new QPushButton(QStringLiteral("適用(&A)"), this);
    btnAPPLY->setObjectName(QStringLiteral("btnAPPLY"));
    btnAPPLY->setEnabled(false);
    Button1 = new QPushButton(QStringLiteral("キャンセル(&C)"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    btnHelp = new QPushButton(QStringLiteral("ヘルプ(&H)"), this);
    btnHelp->setObjectName(QStringLiteral("btnHelp"));
    buttons->addWidget(btnSQL);
    buttons->addStretch(1);
    for (QPushButton* b : {btnOK, btnAPPLY, Button1, btnHelp})
        buttons->addWidget(b);
    layout->addLayout(buttons);
    resize(560, 320);

    // the grant and revoke dialogs live in the object editors
    zelvar::shell::bindCommandTargets(btnGrant, {QStringLiteral("TfrmGrantObject")});
    zelvar::shell::bindCommandTargets(mRevoke, {QStringLiteral("TfrmRevokeObject")});

    // Keeps the name in upper case. The setText call fires textChanged again, and that nested
    // call, now seeing "ABC" instead of "abc", updates the title and the button; the outer call
    // only puts the cursor back, because setText moves it to the end, and returns.
    connect(InpObjectName, &QLineEdit::textChanged, this, [this] {
        const QString upper = InpObjectName->text().toUpper();
        if (upper != InpObjectName->text()) {
            const int at = InpObjectName->cursorPosition();
            InpObjectName->setText(upper);
            InpObjectName->setCursorPosition(at);
            return;
        }
        // FormShow sets the title and the button itself once both edits are filled, so changes
        // made while it loads are ignored here.
        if (FLoading) return;
        setWindowTitle(QStringLiteral("新規ディレクトリ - %1@%2").arg(InpObjectName->text(), FServerName));
        UpdateApplyButton();
    });
    connect(InpPathName, &QLineEdit::textChanged, this, [this] {
        if (!FLoading) UpdateApplyButton();
    });
    connect(btnOracleHomeDialog, &QPushButton::clicked, this, [this] {
        TFolderDialog folder(this);
        folder.Title = QStringLiteral("ディレクトリの選択");
        folder.InitialDir = InpPathName->text();
        // Cancelling the folder dialog leaves the typed path as it was. A chosen folder goes
        // through setText, so the textChanged handler updates the Apply button.
        if (!folder.Execute()) return;
        InpPathName->setText(folder.FolderName());
        InpPathName->setFocus();
        InpPathName->selectAll();
    });
    connect(pgDirectory, &QTabWidget::currentChanged, this, [this](int page) {
        // Page 1 is the privileges page. Its rows are read on each switch to it, not when the
        // dialog opens.
        if (page == 1) LoadGrants();
    });
    connect(lvGrant, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // The menu item must be set for the current selection and logon before the menu appears.
        // The position arrives in viewport coordinates, hence the mapping through viewport().
        PreparePopup();
        RevokePopup->popup(lvGrant->viewport()->mapToGlobal(at));
    });
    connect(mRevoke, &QAction::triggered, this, [this] { RevokeSelected(); });
    connect(btnGrant, &QPushButton::clicked, this, [this] { btnGrantClick(); });
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnAPPLY, &QPushButton::clicked, this, [this] { btnAPPLYClick(); });
    connect(Button1, &QPushButton::clicked, this, [this] { reject(); });
    connect(btnSQL, &QPushButton::clicked, this, [this] { btnSQLClick(); });
    connect(btnHelp, &QPushButton::clicked, this, [this] {
        if (frmMain) frmMain->ShowHelpTopic(this, 15, 108);
    });
}

void TfrmCreateDirectory::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A dialog can be shown again after being hidden; FShown keeps a later show from reloading and
    // overwriting what the user typed.
    if (!FShown) {
        FShown = true;
        FormShow();
    }
}

// Reads the directory by FOwner and FDirectoryName into the baseline fields. When no row matches
// or the query fails, they keep the empty values FormShow gave them; a database error is logged
// and goes no further, so the dialog still opens.
void TfrmCreateDirectory::loadDefinition()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        auto q = newSessionQuery();
        q->SQL.SetText(QStringLiteral("/* Zelvar */ SELECT OWNER,DIRECTORY_NAME,DIRECTORY_PATH\r\n"
                                      "FROM SYS.DBA_DIRECTORIES WHERE OWNER=:1 AND DIRECTORY_NAME=:2"));
        q->ParamByName(QStringLiteral("1"))->SetAsString(FOwner);
        q->ParamByName(QStringLiteral("2"))->SetAsString(FDirectoryName);
        q->Open();
        if (!q->Eof()) {
            FLoadedName = q->FieldByName(QStringLiteral("DIRECTORY_NAME"))->AsString();
            FLoadedPath = q->FieldByName(QStringLiteral("DIRECTORY_PATH"))->AsString();
        }
    } catch (const EDatabaseError& e) {
        WriteEventLog(2, QStringLiteral("ﾃﾞｨﾚｸﾄﾘ情報取得"), e.Message());
    }
    // Qt stacks override cursors, so this undoes only the one set above; FormShow has its own pair
    // around this call.
    QApplication::restoreOverrideCursor();
}

// Resets the dialog from the database according to FMode. It runs on the first show and again
// after a successful Apply.
void TfrmCreateDirectory::FormShow()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    FLoading = true;
    FLoadedName.clear();
    FLoadedPath.clear();
    const bool edit = FMode == QLatin1String("E");
    if (FMode != QLatin1String("N")) loadDefinition();
    // A copy keeps the source's path but needs a new name. Copying DATA_DIR with path /u01/data
    // opens with an empty name and /u01/data; typing NEW_DIR then differs from the empty baseline
    // and enables Apply.
    if (FMode == QLatin1String("C")) FLoadedName.clear();
    InpObjectName->setText(FLoadedName);
    InpPathName->setText(FLoadedPath);
    setWindowTitle(edit ? QStringLiteral("ディレクトリの編集 - %1@%2").arg(FDirectoryName, FServerName)
                        : QStringLiteral("新規ディレクトリ"));
    // An existing directory keeps its name here; only the path can be edited. The privileges page
    // needs an existing directory, so it is hidden in the other modes.
    pnlObjectName->setEnabled(!edit);
    pgDirectory->setTabVisible(1, edit);
    if (!edit) InpObjectName->setFocus();
    FLoading = false;
    btnAPPLY->setEnabled(false);
    QApplication::restoreOverrideCursor();
}

void TfrmCreateDirectory::UpdateApplyButton()
{
    // Compares with the baseline instead of noting that something was typed, so changing /u01/a to
    // /u01/b and back disables the button again.
    btnAPPLY->setEnabled(InpObjectName->text() != FLoadedName || InpPathName->text() != FLoadedPath);
}

QStringList TfrmCreateDirectory::BuildScript() const
{
    // The last argument is true only in mode E; a copy is scripted like a new directory.
    return BuildDirectoryScript(InpObjectName->text(), InpPathName->text(), FMode == QLatin1String("E"));
}

// Stops at the first empty field, name before path, reports it and moves the focus there.
bool TfrmCreateDirectory::validate()
{
    const std::pair<QLineEdit*, const char*> fields[] = {{InpObjectName, "ディレクトリ名"},
                                                         {InpPathName, "パス名"}};
    for (const auto& [edit, label] : fields)
        if (edit->text().isEmpty()) {
            ShowMsg(QStringLiteral("「%1」 が、設定されていません！").arg(QString::fromUtf8(label)), 2);
            edit->setFocus();
            return false;
        }
    return true;
}

// Returns true only when the script succeeded. Missing fields and a read-only logon are reported
// before anything is sent to the database.
bool TfrmCreateDirectory::ExecuteChanges()
{
    if (!validate()) return false;
    if (ReadOnlyLogon) {
        ShowMsg(kReadOnly, 2);
        return false;
    }
    const bool edit = FMode == QLatin1String("E");
    const QString tag =
        edit ? QStringLiteral("CREATE OR REPLACE DIRECTORY") : QStringLiteral("CREATE DIRECTORY");
    const QString message =
        (edit ? QStringLiteral("%1 (%2) を変更しました") : QStringLiteral("%1 (%2) を作成しました"))
            .arg(QStringLiteral("ディレクトリ"), InpObjectName->text());
    // On failure the mode, baseline and edits stay unchanged, so the user can correct the input
    // and try again.
    if (!ExecuteScript(BuildScript(), tag, 2, FStatements)) return false;
    zelvar::shell::reportCompiled(this, tag, message);
    return true;
}

void TfrmCreateDirectory::btnOKClick()
{
    // With nothing changed, OK closes without running a script. If the script fails, the dialog
    // stays open.
    if (btnAPPLY->isEnabled() && !ExecuteChanges()) return;
    accept();
}

void TfrmCreateDirectory::btnAPPLYClick()
{
    if (!ExecuteChanges()) return;
    // Name and mode must change before FormShow, which looks the directory up by FDirectoryName.
    // After creating LOG_DIR in mode N, the reload finds LOG_DIR, locks its name, shows the
    // privileges page, and the next Apply uses the edit form of the script.
    FDirectoryName = InpObjectName->text();
    FMode = QStringLiteral("E");
    FormShow();
    UpdateApplyButton();
}

void TfrmCreateDirectory::btnSQLClick()
{
    if (!validate()) return;
    if (frmMain) frmMain->ShowScriptDialog(FOwner, FDirectoryName, 38, BuildScript());
}

void TfrmCreateDirectory::LoadGrants()
{
    // Clearing first means a failed read leaves an empty list, not outdated rows.
    lvGrant->clear();
    if (!GetObjectGrants(FOwner, FDirectoryName)) return;
    for (const TObjectGrantInfo& g : ObjectGrantList) {
        // The column order matters beyond display: RevokeSelected reads the grantee from column 0
        // and the privilege from column 1.
        auto* item =
            new QTreeWidgetItem(lvGrant, {g.Grantee, g.Privilege, g.TableSchema, g.TableName, g.Grantable});
        item->setIcon(0, style()->standardIcon(QStyle::SP_FileDialogInfoView));
    }
}

void TfrmCreateDirectory::btnGrantClick()
{
    const zelvar::shell::WindowClass* c = zelvar::shell::findWindowClass(QStringLiteral("TfrmGrantObject"));
    // The grant dialog is found by its registered name; if it is not registered, the click does
    // nothing.
    if (!c || !c->showModal) return;
    zelvar::shell::WindowArgs args;
    args.owner = this;
    args.typeCode = 36;
    args.objectOwner = FOwner;
    args.objectName = FDirectoryName;
    c->showModal(args);
    LoadGrants();
}

void TfrmCreateDirectory::PreparePopup()
{
    // Revoking needs at least one selected row, and under a read-only logon the item is hidden
    // altogether.
    zelvar::shell::setCommandEnabled(mRevoke, !lvGrant->selectedItems().isEmpty());
    mRevoke->setVisible(!ReadOnlyLogon);
}

void TfrmCreateDirectory::RevokeSelected()
{
    QList<QTreeWidgetItem*> rows;
    for (int i = 0; i < lvGrant->topLevelItemCount(); ++i)
        if (lvGrant->topLevelItem(i)->isSelected()) rows << lvGrant->topLevelItem(i);
    // Checked again here because this public method can be called without going through the popup.
    if (rows.isEmpty() || ReadOnlyLogon) return;
    const zelvar::shell::WindowClass* c = zelvar::shell::findWindowClass(QStringLiteral("TfrmRevokeObject"));
    if (!c || !c->showModal) return;
    zelvar::shell::WindowArgs args;
    args.owner = this;
    args.typeCode = 36;
    args.objectOwner = FOwner;
    args.objectName = FDirectoryName;
    args.flag = false; // no cascade or force options
    if (c->showModal(args) != QDialog::Accepted) return;
    // Copies the texts out of the rows before any statement runs, so the loop does not depend on
    // list items. A row with grantee APPUSER and privilege READ becomes the pair (READ, APPUSER).
    const QList<QPair<QString, QString>> revokes = [&] {
        QList<QPair<QString, QString>> out;
        for (QTreeWidgetItem* r : rows)
            out << qMakePair(r->text(1), r->text(0));
        return out;
    }();
    // each row is revoked whatever became of the one before; a failure is logged and shown
    for (const auto& [privilege, grantee] : revokes)
        RevokeObjectPrivilege(36, FOwner, FDirectoryName, privilege, grantee, false, false);
    LoadGrants();
}

void TfrmCreateDirectory::reject()
{
    // Cancel, Esc and closing the window all arrive here. The question is asked only when there
    // are changes and the logon could save them.
    if (btnAPPLY->isEnabled() && !ReadOnlyLogon && frmMain) {
        int button = 0;
        if (frmMain->AskCompileChanges(windowTitle(), button)) {
            // Choosing to save takes the OK path, which closes the dialog itself on success.
            // Returning here keeps it open when the script fails; falling through would discard
            // the edits.
            btnOKClick();
            return;
        }
        if (button == zelvar::platform::IDCANCEL) return; // the dialog stays
    }
    QDialog::reject();
}
