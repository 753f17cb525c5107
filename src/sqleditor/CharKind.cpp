/*
 * Asks for one of seven character conversions and applies it to the selected text of the SQL
 * editor. The dialog presets its buttons from the stored kind and stores the kind again on OK; the
 * click handler then reads the choice from the radio buttons and runs it over the selection. Kinds
 * run from 1 to 7 while the button and caption arrays start at 0, so the code shifts by one
 * between them.
 */
#include "sqleditor/CharKind.h"

#include "components/EditorEx.h"
#include "core/Settings.h"
#include "core/StrUtils.h"
#include "platform/IniFile.h"
#include "sqleditor/ConvertDialog.h"
#include "components/FindReplace.h"
#include "sqleditor/SQLEditor.h"
#include "sqleditor/TextConversions.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace zelvar::sqleditor;
using namespace zelvar::components;

namespace {
// The order fixes the kind: entry i is kind i + 1 in convertCharKind and in the stored setting, so
// moving an entry changes what a stored number means.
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
        // clicked comes from a click, not from setChecked, so FKind keeps the value FormCreate
        // read until a button is clicked.
        connect(rbkind[i], &QRadioButton::clicked, this, [this, i] { FKind = i + 1; });
    }
    // Stays on when FormCreate finds no kind from 1 to 7, so one button is on from the start.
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
    // Must come last, because it indexes rbkind and the buttons have to exist by then.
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

namespace zelvar::sqleditor {

QString convertCharKind(const QString& text, int kind)
{
    switch (kind) {
    case 1:
        return MapCharacters(text, LCMAP_LOWERCASE);
    case 2:
        return MapCharacters(text, LCMAP_UPPERCASE);
    case 3:
        // As the editor's initial-capitals command: token by token across lines.
        if (!text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r'))) return ToProperCase(text);
        return MapSymbolTokens(text, QStringLiteral(":=(.)"),
                               [](const QString& t) { return ToProperCase(t); });
    case 4:
        return MapCharacters(text, LCMAP_HALFWIDTH);
    case 5:
        return MapCharacters(text, LCMAP_FULLWIDTH);
    case 6:
        return MapCharacters(text, LCMAP_KATAKANA);
    case 7:
        return MapCharacters(text, LCMAP_HIRAGANA);
    default:
        return text;
    }
}

void ConvertSelectionKind(TfrmSQLEditor* form, int kind)
{
    TEditorEx* view = form->ActiveEditor();
    const QString selected = view->selectedText();
    if (selected.isEmpty()) return;
    const QString result = convertCharKind(selected, kind);
    // An unchanged result, as for kind -1, leaves the text and the undo history alone; a changed
    // one becomes a single undo step.
    if (result != selected) {
        view->beginUndoAction();
        view->ReplaceSelectionAndSelect(result);
        view->endUndoAction();
    }
}

void ConvCharKind1Click(TfrmSQLEditor* form)
{
    TfrmConvCharKind dialog(form);
    if (runModal(dialog) == mrOk) ConvertSelectionKind(form, dialog.GetSelectedKind());
    // Runs after a cancelled dialog too.
    form->UpdateCommandStates();
}

} // namespace zelvar::sqleditor
