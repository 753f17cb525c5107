#include "components/CharKind.h"

#include "components/EditorEx.h"
#include "components/FindReplace.h"
#include "components/TextConversions.h"
#include "core/Settings.h"
#include "platform/IniFile.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace zelvar::components;

namespace {
const char* const kCaptions[7] = {
    "すべて小文字にする(&L)",
    "すべて大文字にする(&U)",
    "単語の先頭を大文字にする(&T)",
    "半角(&W)",
    "全角(&F)",
    "カタカナ(&K)",
    "ひらがな(&H)",
};
} // namespace

TfrmConvCharKind::TfrmConvCharKind(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmConvCharKind"));
    setWindowTitle(QStringLiteral("文字種の変換"));
    auto* root = new QHBoxLayout(this);
    auto* group = new QGroupBox(this);
    auto* kinds = new QVBoxLayout(group);
    for (int i = 0; i < 7; ++i) {
        rbkind[i] = new QRadioButton(QString::fromUtf8(kCaptions[i]), group);
        rbkind[i]->setObjectName(QStringLiteral("rbkind%1").arg(i + 1));
        rbkind[i]->setProperty("Tag", i + 1);
        kinds->addWidget(rbkind[i]);
        connect(rbkind[i], &QRadioButton::clicked, this, [this, i] { FKind = i + 1; });
    }
    rbkind[0]->setChecked(true);
    root->addWidget(group, 1);
    auto* buttons = new QVBoxLayout;
    btnOK = new QPushButton(QStringLiteral("&OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    buttons->addStretch(1);
    root->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    FormCreate();
}

void TfrmConvCharKind::FormCreate()
{
    TIniFile ini(ConfigFileName);
    FKind = ini.ReadInteger(QStringLiteral("ConvCharKind"), QStringLiteral("CharKind"), 0);
    if (FKind >= 1 && FKind <= 7) rbkind[FKind - 1]->setChecked(true);
}

void TfrmConvCharKind::btnOKClick()
{
    TIniFile ini(ConfigFileName);
    ini.WriteInteger(QStringLiteral("ConvCharKind"), QStringLiteral("CharKind"), FKind);
    ini.UpdateFile();
    setProperty("ModalResult", mrOk);
    accept();
}

int TfrmConvCharKind::GetSelectedKind() const
{
    for (int i = 0; i < 7; ++i)
        if (rbkind[i]->isChecked()) return i + 1;
    return -1;
}

namespace zelvar::components {

bool ConvertSelection(TEditorEx* view, const std::function<QString(const QString&)>& convert)
{
    if (view->isReadOnly()) return false;
    const QString selected = view->selectedText();
    if (selected.isEmpty()) return false;
    const QString result = convert(selected);
    if (result == selected) return false;
    view->beginUndoAction();
    view->ReplaceSelectionAndSelect(result);
    view->endUndoAction();
    return true;
}

bool ConvertSelectionKind(TEditorEx* view, int kind)
{
    return ConvertSelection(view, [kind](const QString& text) { return convertCharKind(text, kind); });
}

bool ConvCharKindOfSelection(QWidget* owner, TEditorEx* view)
{
    TfrmConvCharKind dialog(owner);
    if (runModal(dialog) != mrOk) return false;
    return ConvertSelectionKind(view, dialog.GetSelectedKind());
}

} // namespace zelvar::components
