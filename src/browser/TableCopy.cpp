/*
 * Lays out the table copy dialog in its constructor and fills in the values when it is shown; it
 * copies nothing itself. The caller sets the source owner and table first, and showEvent then
 * writes them into the labels, proposes a target name and selects the source owner as target. The
 * owner choices come from the shared UserNameList, which the constructor refreshes while the
 * database is connected. OK accepts whatever the fields hold, and the caller reads the widgets
 * afterwards.
 */
#include "browser/TableCopy.h"
#include "core/DataModule.h"
#include "core/Lookups.h"
#include "oci/OCIDatabase.h"
#include "shell/HelpBinding.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// The label's own font is copied, made bold and set back, so family and size stay those of the
// dialog. The parent owns the label.
QLabel* boldLabel(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

} // namespace

TfrmTableCopy::TfrmTableCopy(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmTableCopy"));
    setWindowTitle(QStringLiteral("テーブルのコピー"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto* box = new QVBoxLayout(this);
    box->addWidget(boldLabel(QStringLiteral("テーブル構造とデータをコピーします。"), this));
    box->addWidget(
        new QLabel(QStringLiteral("コピー先とオプションを指定し、OKボタンを押して下さい。"), this));
    box->addWidget(boldLabel(QStringLiteral("※制約等は、コピーされません！"), this));

    auto* source = new QGroupBox(QStringLiteral(" コピー元(&F) "), this);
    auto* sourceForm = new QFormLayout(source);
    lblOld_Owner = new QLabel(source);
    lblOld_Owner->setObjectName(QStringLiteral("lblOld_Owner"));
    lblOld_TabName = new QLabel(source);
    lblOld_TabName->setObjectName(QStringLiteral("lblOld_TabName"));
    sourceForm->addRow(QStringLiteral("所有者："), lblOld_Owner);
    sourceForm->addRow(QStringLiteral("テーブル名："), lblOld_TabName);
    box->addWidget(source);

    auto* target = new QGroupBox(QStringLiteral(" コピー先(&T) "), this);
    auto* targetForm = new QFormLayout(target);
    InpNew_TabName = new QLineEdit(target);
    InpNew_TabName->setObjectName(QStringLiteral("InpNew_TabName"));
    InpNew_TabName->setMinimumWidth(260);
    InpNew_Owner = new QComboBox(target);
    InpNew_Owner->setObjectName(QStringLiteral("InpNew_Owner"));
    InpNew_Owner->setEditable(false);
    targetForm->addRow(QStringLiteral("テーブル名："), InpNew_TabName);
    targetForm->addRow(QStringLiteral("所有者："), InpNew_Owner);
    box->addWidget(target);

    auto* options = new QGroupBox(QStringLiteral("　コピーオプション(&O)　"), this);
    options->setObjectName(QStringLiteral("rgCopyOptin"));
    auto* optionBox = new QVBoxLayout(options);
    rgCopyOptin = new QButtonGroup(this);
    auto* structure = new QRadioButton(QStringLiteral("テーブル構造のみ"), options);
    auto* withData = new QRadioButton(QStringLiteral("テーブル構造とデータ"), options);
    rgCopyOptin->addButton(structure, 0);
    rgCopyOptin->addButton(withData, 1);
    // With one button checked from the start, the group has a valid id even if the user never
    // touches the option.
    withData->setChecked(true);
    optionBox->addWidget(structure);
    optionBox->addWidget(withData);
    box->addWidget(options);

    auto* buttons = new QHBoxLayout;
    btnOk = new QPushButton(QStringLiteral("OK(&O)"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnHelp = new QPushButton(QStringLiteral("ヘルプ(&H)"), this);
    btnHelp->setObjectName(QStringLiteral("btnHelp"));
    buttons->addStretch(1);
    for (QPushButton* b : {btnOk, btnCancel, btnHelp})
        buttons->addWidget(b);
    box->addLayout(buttons);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The object list's help, which covers the table copy.
    connect(btnHelp, &QPushButton::clicked, this, [this] { zelvar::shell::showHelpContext(this, 38); });

    // The user list is read again: a user created since the connect can be the target.
    if (dmMain && dmMain->DB->Connected()) GetUserNames(UserNameList);
}

// Returns the id given to addButton. Since the group is exclusive and starts with a checked
// button, the -1 for "none checked" does not occur.
int TfrmTableCopy::CopyOption() const
{
    return rgCopyOptin->checkedId();
}

// Runs at each show, so the source setters must be called before it. Showing the same dialog again
// rebuilds the owner list and replaces a name the user had typed.
void TfrmTableCopy::showEvent(QShowEvent* event)
{
    lblOld_Owner->setText(FSourceOwner);
    lblOld_TabName->setText(FSourceTable);
    InpNew_Owner->clear();
    InpNew_Owner->addItems(UserNameList);
    // An owner missing from the list gives index -1: the box then shows no selection, and its
    // current text is empty until the user picks one.
    InpNew_Owner->setCurrentIndex(static_cast<int>(UserNameList.indexOf(FSourceOwner)));
    // A source table EMP is proposed as Copy_EMP.
    InpNew_TabName->setText(QStringLiteral("Copy_") + FSourceTable);
    QDialog::showEvent(event);
}
