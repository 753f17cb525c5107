/*
 * Builds a modal dialog over the global PlugInList and passes the user's choices on when it
 * closes. The constructor lays out the widgets and then fills one checkable row per plug-in, so
 * the rows are a snapshot taken at opening. Ticking a box changes only its row. After OK, the
 * function stored by registerSetupPlugInDialog reads the marks as a list of booleans and hands
 * them to ApplyPlugInChecks; any other way of closing drops them. Row order therefore has to stay
 * the order of PlugInList.
 */
#include "SetupPlugIn.h"

#include "Main.h"
#include "PlugInHost.h"
#include "WindowOpeners.h"

#include "core/FileUtils.h"
#include "platform/MessageBox.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TfrmSetupPlugIn::TfrmSetupPlugIn(QWidget* owner) : QDialog(owner)
{
    // Must run first: it creates lvPlugInList, which FillPlugInList uses without a null check.
    buildForm();
    FillPlugInList();
}

void TfrmSetupPlugIn::buildForm()
{
    setObjectName(QStringLiteral("frmSetupPlugIn"));
    setWindowTitle(QStringLiteral("プラグインの設定"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);

    auto* header = new QFrame(this);
    header->setObjectName(QStringLiteral("pnlHeader"));
    // Without this the frame would not paint its own background, and the white Window colour set
    // below would not show.
    header->setAutoFillBackground(true);
    QPalette white = header->palette();
    white.setColor(QPalette::Window, Qt::white);
    header->setPalette(white);
    header->setFrameShape(QFrame::StyledPanel);
    auto* headerLayout = new QVBoxLayout(header);
    lblHeader1 = new QLabel(QStringLiteral("読み込まれたプラグインの一覧が表示されています。"), header);
    lblHeader1->setObjectName(QStringLiteral("lblHeader1"));
    QFont bold = lblHeader1->font();
    bold.setBold(true);
    lblHeader1->setFont(bold);
    lblHeader2 =
        new QLabel(QStringLiteral("チェックされたプラグインのみ、Ｚｅｌｖａｒ に組み込まれます。"), header);
    lblHeader2->setObjectName(QStringLiteral("lblHeader2"));
    headerLayout->addWidget(lblHeader1);
    headerLayout->addWidget(lblHeader2);
    layout->addWidget(header);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(10, 4, 10, 0);
    lblPlugInList = new QLabel(QStringLiteral("プラグインのリスト(&P)："), this);
    lblPlugInList->setObjectName(QStringLiteral("lblPlugInList"));
    lvPlugInList = new QTreeWidget(this);
    lvPlugInList->setObjectName(QStringLiteral("lvPlugInList"));
    // The buddy makes the label's &P shortcut move the focus to the list.
    lblPlugInList->setBuddy(lvPlugInList);
    lvPlugInList->setRootIsDecorated(false);
    lvPlugInList->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvPlugInList->setSelectionMode(QAbstractItemView::SingleSelection);
    lvPlugInList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvPlugInList->setHeaderLabels({QStringLiteral("プラグイン名"), QStringLiteral("バージョン"),
                                   QStringLiteral("ＩＤ"), QStringLiteral("プログラム")});
    lvPlugInList->header()->setSectionsClickable(false);
    lvPlugInList->setColumnWidth(0, 180);
    lvPlugInList->setColumnWidth(1, 65);
    lvPlugInList->setMinimumSize(640, 200);
    // customContextMenuRequested is emitted only under this policy.
    lvPlugInList->setContextMenuPolicy(Qt::CustomContextMenu);
    body->addWidget(lblPlugInList);
    body->addWidget(lvPlugInList);
    layout->addLayout(body);

    PlugInPopup = new QMenu(this);
    PlugInPopup->setObjectName(QStringLiteral("PlugInPopup"));
    ShowMenu1 = PlugInPopup->addAction(QStringLiteral("メニューの表示(&M)"));
    ShowMenu1->setObjectName(QStringLiteral("ShowMenu1"));
    connect(ShowMenu1, &QAction::triggered, this, &TfrmSetupPlugIn::ShowMenu1Click);
    connect(PlugInPopup, &QMenu::aboutToShow, this, &TfrmSetupPlugIn::PlugInPopupPopup);
    // For a scroll area such as the tree, pos is relative to the viewport. Mapping it from the
    // tree itself would shift the menu up by the height of the header.
    connect(lvPlugInList, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PlugInPopup->popup(lvPlugInList->viewport()->mapToGlobal(pos)); });

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(10, 4, 10, 0);
    buttons->addStretch();
    btnOK = new QPushButton(QStringLiteral("&OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("閉じる(&C)"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnHelp = new QPushButton(QStringLiteral("ヘルプ(&H)"), this);
    btnHelp->setObjectName(QStringLiteral("btnHelp"));
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    buttons->addWidget(btnHelp);
    layout->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnHelp, &QPushButton::clicked, this, &TfrmSetupPlugIn::btnHelpClick);
}

void TfrmSetupPlugIn::FillPlugInList()
{
    lvPlugInList->clear();
    // With no plug-in list the dialog still opens, showing no rows.
    if (!PlugInList) return;
    for (const TPlugInInfo& info : *PlugInList) {
        auto* item = new QTreeWidgetItem(lvPlugInList);
        item->setFlags((item->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsEditable);
        item->setCheckState(0, info.Enabled ? Qt::Checked : Qt::Unchecked);
        QIcon icon;
        if (GetSmallFileIcon(info.LibraryPath, icon)) item->setIcon(0, icon);
        // DisplayName and Version may be null, so each falls back to an empty literal before the
        // conversion.
        item->setText(0, QString::fromUtf16(info.DisplayName ? info.DisplayName : u""));
        item->setText(1, QString::fromUtf16(info.Version ? info.Version : u""));
        item->setText(2, QString::number(info.LoadIndex));
        item->setText(3, info.LibraryPath);
        // Keeps the index as a number beside its displayed text; ShowMenu1Click reads it back from
        // this column and role.
        item->setData(2, Qt::UserRole, info.LoadIndex);
    }
    // The widths are measured from the contents, so this has to follow the loop.
    lvPlugInList->resizeColumnToContents(2);
    lvPlugInList->resizeColumnToContents(3);
}

// Carries no index or path, so position alone ties a mark to its plug-in: three rows with the
// second unticked give true, false, true.
QList<bool> TfrmSetupPlugIn::Checks() const
{
    QList<bool> checks;
    for (int i = 0; i < lvPlugInList->topLevelItemCount(); ++i)
        checks << (lvPlugInList->topLevelItem(i)->checkState(0) == Qt::Checked);
    return checks;
}

void TfrmSetupPlugIn::PlugInPopupPopup()
{
    // Runs just before the menu appears. A row can stay current after it is deselected, so both
    // conditions are tested.
    ShowMenu1->setVisible(lvPlugInList->currentItem() && lvPlugInList->currentItem()->isSelected());
}

void TfrmSetupPlugIn::ShowMenu1Click()
{
    QTreeWidgetItem* item = lvPlugInList->currentItem();
    if (!item) return;
    zelvar::platform::messageBox(GetPlugInMenuText(item->data(2, Qt::UserRole).toInt()),
                                 QStringLiteral("プラグイン・メニュー"), zelvar::platform::MB_ICONINFORMATION,
                                 this);
}

void TfrmSetupPlugIn::btnHelpClick()
{
    // Does nothing while there is no main form.
    if (frmMain) frmMain->ShowHelpTopic(this, 15, 138);
}

namespace zelvar::shell {

void registerSetupPlugInDialog()
{
    WindowClass cls;
    // The dialog lives on the stack until this returns, so its rows can still be read after exec()
    // has closed it. The result is 1 once the marks have been passed on, otherwise 0.
    cls.showModal = [](const WindowArgs& args) {
        TfrmSetupPlugIn dialog(args.owner);
        if (dialog.exec() != QDialog::Accepted) return 0;
        ApplyPlugInChecks(dialog.Checks());
        return 1;
    };
    registerWindowClass(QStringLiteral("TfrmSetupPlugIn"), std::move(cls));
}

} // namespace zelvar::shell
