/*
 * Builds the input form for a database link and registers it so that the shell can open it by
 * class name. The constructor lays out the widgets, connects their signals and shows the form; the
 * first showEvent then fills the edits and picks the focus from FMode. Leaving a name edit leads
 * to ObjectEditExit, which can clear FSaved, and closing goes through closeEvent to CloseQuery,
 * which reads FSaved to decide whether to ask. The connect-user check box switches the user and
 * password widgets through cbConnectUserClick.
 */
#include "DatabaseLinkEditor.h"

#include "EditorCommon.h"

#include "shell/Main.h"
#include "shell/WindowOpeners.h"

#include "core/DataModule.h"
#include "core/Settings.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace zelvar::objecteditors;

namespace zelvar::objecteditors {

void registerDatabaseLinkEditor()
{
    zelvar::shell::WindowClass cls;
    cls.isInstance = zelvar::shell::instanceOf<TfrmCreateDatabaseLink>();
    cls.keysOf = [](QWidget* w) { return zelvar::shell::subClassFormKeys(w); };
    cls.create = [](const zelvar::shell::WindowArgs& a) -> QWidget* {
        return new TfrmCreateDatabaseLink(a.owner, a.objectOwner, a.objectName, a.mode);
    };
    zelvar::shell::registerWindowClass(QStringLiteral("TfrmCreateDatabaseLink"), std::move(cls));
}

} // namespace zelvar::objecteditors

TfrmCreateDatabaseLink::TfrmCreateDatabaseLink(QWidget* owner, const QString& objectOwner,
                                               const QString& objectName, const QString& mode)
    : TfrmSubClassMDIForm(owner, objectOwner, objectName, 19, mode)
{
    setObjectName(QStringLiteral("frmCreateDatabaseLink"));
    EditorToolBar bar = buildEditorToolBar(this);
    btnCompile = bar.btnCompile;
    btnSql = bar.btnSql;
    // The form builds no statement: neither button has anything to do.
    zelvar::shell::markCommandUnbuilt(btnSql);
    btnCompile->setEnabled(false);

    auto* panel = new QWidget(ClientPanel);
    panel->setObjectName(QStringLiteral("pnlInput"));
    auto* grid = new QGridLayout(panel);
    auto* lblServerName = new QLabel(QStringLiteral("サービス名(&S)："), panel);
    lblServerName->setObjectName(QStringLiteral("lblServerName"));
    grid->addWidget(lblServerName, 0, 0);
    cmbServerName = new QComboBox(panel);
    lblServerName->setBuddy(cmbServerName);
    cmbServerName->setObjectName(QStringLiteral("cmbServerName"));
    cmbServerName->setEditable(true);
    cmbServerName->setMinimumWidth(240);
    grid->addWidget(cmbServerName, 0, 1);
    cbPublic = new QCheckBox(QStringLiteral("パブリック(&P)"), panel);
    cbPublic->setObjectName(QStringLiteral("cbPublic"));
    grid->addWidget(cbPublic, 1, 1);
    auto* group = new QGroupBox(QStringLiteral(" 次へ接続： "), panel);
    group->setObjectName(QStringLiteral("grpConnect"));
    auto* g = new QGridLayout(group);
    cbConnectUser = new QCheckBox(QStringLiteral("現在接続しているユーザー(&C)"), group);
    cbConnectUser->setObjectName(QStringLiteral("cbConnectUser"));
    cbConnectUser->setChecked(true);
    lblUserName = new QLabel(QStringLiteral("ユーザ名(&U)："), group);
    lblUserName->setObjectName(QStringLiteral("lblUserName"));
    InpUserName = new QLineEdit(group);
    InpUserName->setObjectName(QStringLiteral("InpUserName"));
    lblPassWord = new QLabel(QStringLiteral("パスワード(&P)："), group);
    lblPassWord->setObjectName(QStringLiteral("lblPassWord"));
    InpPassWord = new QLineEdit(group);
    InpPassWord->setObjectName(QStringLiteral("InpPassWord"));
    // the remote password is typed, never shown nor kept
    InpPassWord->setEchoMode(QLineEdit::Password);
    lblUserName->setBuddy(InpUserName);
    lblPassWord->setBuddy(InpPassWord);
    g->addWidget(cbConnectUser, 0, 0, 1, 2);
    g->addWidget(lblUserName, 1, 0);
    g->addWidget(InpUserName, 1, 1);
    g->addWidget(lblPassWord, 2, 0);
    g->addWidget(InpPassWord, 2, 1);
    grid->addWidget(group, 2, 0, 1, 2);
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(3, 1);
    bar.body->addWidget(panel, 1);

    // clicked is not emitted by setChecked, so the constructor calls cbConnectUserClick itself
    // further down to bring the edits in line with the initially checked box.
    connect(cbConnectUser, &QCheckBox::clicked, this, [this] { cbConnectUserClick(); });
    connect(InpOwnerName, &QLineEdit::editingFinished, this, [this] { ObjectEditExit(); });
    connect(InpObjectName, &QLineEdit::editingFinished, this, [this] { ObjectEditExit(); });
    connect(btnHelp, &QPushButton::clicked, this, [this] {
        if (frmMain) frmMain->ShowHelpTopic(this, 15, 34);
    });
    cbConnectUserClick();
    FormCreate();
    resize(520, 300);
    show();
}

void TfrmCreateDatabaseLink::showEvent(QShowEvent* event)
{
    TfrmSubClassMDIForm::showEvent(event);
    // Qt delivers a show event again when the form is hidden and shown later. Without the FSetUp
    // guard the server list would be added a second time and a typed service name overwritten.
    if (FSetUp) return;
    FSetUp = true;
    if (FMode == QLatin1String("N")) {
        InpOwnerName->setText(FOwnerName);
        InpOwnerName->setEnabled(true);
        InpObjectName->setEnabled(true);
        InpObjectName->setFocus();
    } else if (FMode == QLatin1String("C")) {
        InpObjectName->setFocus();
    } else {
        // the object's own edits (the close and help buttons beside them stay usable)
        InpOwnerName->setEnabled(false);
        InpObjectName->setEnabled(false);
        cmbServerName->setFocus();
    }
    // addItems on an empty combo box makes its first entry current, so the text is set afterwards.
    // The box is editable, so CurrentServer appears even when ServerAliasList does not hold it.
    cmbServerName->addItems(ServerAliasList);
    cmbServerName->setCurrentText(CurrentServer);
}

void TfrmCreateDatabaseLink::cbConnectUserClick()
{
    const bool other = !cbConnectUser->isChecked();
    // The casts give the braced list one element type; labels and line edits mixed would not
    // deduce. A checked box makes other false and greys out all four widgets, but text already
    // typed stays in the edits.
    for (QWidget* w : {static_cast<QWidget*>(lblUserName), static_cast<QWidget*>(InpUserName),
                       static_cast<QWidget*>(lblPassWord), static_cast<QWidget*>(InpPassWord)})
        w->setEnabled(other);
}

void TfrmCreateDatabaseLink::ObjectEditExit()
{
    // Runs when either name edit is left or Enter is pressed in it. In mode E showEvent has
    // disabled both edits, so the title and FSaved stay as they are. In the other modes FSaved
    // goes back to false, which makes CloseQuery ask before closing.
    if (FMode == QLatin1String("E")) return;
    FSaved = false;
    setWindowTitle(
        QStringLiteral("新規データベースリンク - %1.%2").arg(InpOwnerName->text(), InpObjectName->text()));
    InpOwnerName->setText(FOwnerName);
    InpOwnerName->setEnabled(true);
    InpObjectName->setEnabled(true);
}

bool TfrmCreateDatabaseLink::CloseQuery()
{
    if (FSaved) return true;
    // the create action does nothing, so Yes and No both close
    return askCloseCompile(
        this, [] { return true; }, FSaved);
}

void TfrmCreateDatabaseLink::closeEvent(QCloseEvent* event)
{
    // Ignoring the event keeps the window open; the base class gets the event only after
    // CloseQuery agrees.
    if (!CloseQuery()) {
        event->ignore();
        return;
    }
    TfrmSubClassMDIForm::closeEvent(event);
}
