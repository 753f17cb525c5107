/*
 * Shows a tree of object types and lets the user accept one of them. Each node carries its number
 * in Qt::UserRole, which SelectedImage hands to the caller after the dialog was accepted. A click
 * enables the button through ObjectTreeClick, while btnOKClick checks the node once more before it
 * accepts.
 */
#include "browser/NewObject.h"
#include "browser/ObjectList.h"
#include "core/ObjectTypes.h"
#include "shell/HelpBinding.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Also compared in ObjectTreeClick to tell the root from the type nodes.
const QString rootCaption = QStringLiteral("スキーマ");

// Draws the selected node bold and every other node in the normal style.
class BoldSelectionDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // Sets the weight both ways, so a node that loses the selection is drawn in normal weight
        // again.
        option->font.setBold(option->state & QStyle::State_Selected);
    }
};

} // namespace

TfrmNewObject::TfrmNewObject(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmNewObject"));
    setWindowTitle(QStringLiteral("新規作成"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    auto* box = new QVBoxLayout(this);
    ObjectTree = new QTreeWidget(this);
    ObjectTree->setObjectName(QStringLiteral("ObjectTree"));
    ObjectTree->setHeaderHidden(true);
    ObjectTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ObjectTree->setItemDelegate(new BoldSelectionDelegate(ObjectTree));
    ObjectTree->setMinimumSize(300, 490);
    ObjectTree->header()->setStretchLastSection(false);
    ObjectTree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    ObjectTree->setProperty("HelpContext", 40);
    box->addWidget(ObjectTree, 1);
    auto* buttons = new QHBoxLayout;
    btnOK = new QPushButton(QStringLiteral("作成(&N)"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setEnabled(false);
    btnOK->setDefault(true);
    btnClose = new QPushButton(QStringLiteral("取消(&C)"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnHelp = new QPushButton(QStringLiteral("ヘルプ(&H)"), this);
    btnHelp->setObjectName(QStringLiteral("btnHelp"));
    buttons->addStretch(1);
    for (QPushButton* b : {btnOK, btnClose, btnHelp})
        buttons->addWidget(b);
    box->addLayout(buttons);

    ObjectTree->setUpdatesEnabled(false);
    auto* root = new QTreeWidgetItem(ObjectTree);
    root->setText(0, rootCaption);
    root->setIcon(0, zelvar::browser::objectIcon(31));
    root->setData(0, Qt::UserRole, 31);
    // The codes 0 to 21 serve as both icon number and result. The root stores 31, which is outside
    // that range.
    for (int code = 0; code <= 21; ++code) {
        auto* node = new QTreeWidgetItem(root);
        node->setText(0, ObjectTypeCaption(code));
        node->setIcon(0, zelvar::browser::objectIcon(code));
        node->setData(0, Qt::UserRole, code);
    }
    ObjectTree->expandAll();
    ObjectTree->scrollToTop();
    ObjectTree->setUpdatesEnabled(true);

    connect(ObjectTree, &QTreeWidget::itemClicked, this, [this] { ObjectTreeClick(); });
    connect(ObjectTree, &QTreeWidget::itemDoubleClicked, this, [this] { btnOKClick(); });
    connect(btnOK, &QPushButton::clicked, this, &TfrmNewObject::btnOKClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnHelp, &QPushButton::clicked, this, [this] { zelvar::shell::showHelpContext(this, 40); });
}

// The current item can be unselected, and then the result is -1 as well. With the root selected it
// is 31, but btnOKClick does not accept the root.
int TfrmNewObject::SelectedImage() const
{
    QTreeWidgetItem* n = ObjectTree->currentItem();
    return n && n->isSelected() ? n->data(0, Qt::UserRole).toInt() : -1;
}

void TfrmNewObject::ObjectTreeClick()
{
    // Only a click decides the button: moving with the keys leaves it as it is.
    btnOK->setEnabled(false);
    QTreeWidgetItem* n = ObjectTree->currentItem();
    if (n && n->isSelected() && n->text(0) != rootCaption) btnOK->setEnabled(true);
}

void TfrmNewObject::btnOKClick()
{
    // A double click arrives here whatever the state of the button, so the node is tested again.
    // The root has no parent and is turned down, leaving its double click to open or close the
    // branch.
    QTreeWidgetItem* n = ObjectTree->currentItem();
    if (n && n->isSelected() && n->parent()) accept();
}
