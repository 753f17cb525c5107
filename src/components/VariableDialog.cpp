#include "components/VariableDialog.h"

#include "components/EditorEx.h"
#include "components/FindReplace.h"
#include "components/TextConversions.h"
#include "core/Settings.h"
#include "platform/TextFiles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmConvert::TfrmConvert(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmConvert"));
    setWindowTitle(QStringLiteral("SQLの変換"));
    auto* root = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    lblVariable = new QLabel(QStringLiteral("代入変数名："), this);
    lblVariable->setObjectName(QStringLiteral("lblVariable"));
    InpVariable = new QLineEdit(QStringLiteral("wSQL"), this);
    InpVariable->setObjectName(QStringLiteral("InpVariable"));
    InpVariable->setMinimumWidth(160);
    lblVariable->setBuddy(InpVariable);
    row->addWidget(lblVariable);
    row->addWidget(InpVariable, 1);
    root->addLayout(row);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    root->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, [this] {
        setProperty("ModalResult", mrOk);
        accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    FormShow();
}

void TfrmConvert::FormShow()
{
    InpVariable->setText(OptSqlVariable);
}

void TfrmConvert::showEvent(QShowEvent* event)
{
    FormShow();
    QDialog::showEvent(event);
}

namespace zelvar::components {

QString askVariableName(QWidget* owner)
{
    TfrmConvert dialog(owner);
    if (runModal(dialog) != mrOk) return {};
    return dialog.InpVariable->text();
}

bool convertSelectionVariable(TEditorEx* view, const QString& variable, bool toVariable)
{
    if (variable.isEmpty() || view->isReadOnly()) return false;
    const QString selected = view->selectedText();
    const QStringList lines = zelvar::platform::splitTextLines(selected);
    const QStringList out =
        toVariable ? SqlToVariableLines(lines, variable) : VariableToSqlLines(lines, variable);
    if (out.isEmpty()) return false;
    QString text = out.join(view->LineBreak());
    if (selected.endsWith(QLatin1Char('\n')) || selected.endsWith(QLatin1Char('\r')))
        text += view->LineBreak();
    view->replaceSelectedText(text);
    return true;
}

} // namespace zelvar::components
