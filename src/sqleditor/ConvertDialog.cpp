#include "sqleditor/ConvertDialog.h"

#include "components/EditorEx.h"
#include "core/Settings.h"
#include "core/StrUtils.h"
#include "platform/TextFiles.h"
#include "sqleditor/CharKind.h"
#include "components/FindReplace.h"
#include "sqleditor/KeyMacros.h"
#include "sqleditor/SQLEditor.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

using namespace zelvar::sqleditor;
using namespace zelvar::components;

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

namespace zelvar::sqleditor {

namespace {

// The per-window state of the conversions, kept as a child of the window.
class TConversionState : public QObject {
public:
    explicit TConversionState(QObject* owner) : QObject(owner)
    {
        setObjectName(QStringLiteral("ConversionState"));
    }
    QList<TBindVarInfo> BindVarList;
};

// Asks the variable name; empty when cancelled.
QString askVariable(TfrmSQLEditor* form)
{
    TfrmConvert dialog(form);
    if (runModal(dialog) != mrOk) return {};
    return dialog.InpVariable->text();
}

// Replaces the selection with the lines, keeping a line break that ended it.
void replaceSelectionLines(TEditorEx* view, const QStringList& lines)
{
    const QString selected = view->selectedText();
    QString text = lines.join(view->LineBreak());
    if (selected.endsWith(QLatin1Char('\n')) || selected.endsWith(QLatin1Char('\r')))
        text += view->LineBreak();
    view->replaceSelectedText(text);
}

QAction* item(QMenu* menu, const char* name, const QString& text, std::function<void()> run)
{
    QAction* a = menu->addAction(text);
    a->setObjectName(QLatin1String(name));
    QObject::connect(a, &QAction::triggered, menu, [run = std::move(run)] { run(); });
    return a;
}

} // namespace

QList<TBindVarInfo>& windowBindVarList(TfrmSQLEditor* form)
{
    auto* state =
        form->findChild<TConversionState*>(QStringLiteral("ConversionState"), Qt::FindDirectChildrenOnly);
    if (!state) state = new TConversionState(form);
    return state->BindVarList;
}

void SQLConvert1Click(TfrmSQLEditor* form)
{
    const QString variable = askVariable(form);
    if (!variable.isEmpty()) {
        TEditorEx* view = form->ActiveEditor();
        const QStringList out =
            SqlToVariableLines(zelvar::platform::splitTextLines(view->selectedText()), variable);
        if (!out.isEmpty()) replaceSelectionLines(view, out);
    }
    form->UpdateCommandStates();
}

void SQLConvert2Click(TfrmSQLEditor* form)
{
    const QString variable = askVariable(form);
    if (!variable.isEmpty()) {
        TEditorEx* view = form->ActiveEditor();
        const QStringList out =
            VariableToSqlLines(zelvar::platform::splitTextLines(view->selectedText()), variable);
        if (!out.isEmpty()) replaceSelectionLines(view, out);
    }
    form->UpdateCommandStates();
}

void SQLConvert3Click(TfrmSQLEditor* form)
{
    QList<TBindVarInfo>& found = windowBindVarList(form);
    found.clear();
    TEditorEx* view = form->ActiveEditor();
    view->replaceSelectedText(ConvertPlaceholders(view->selectedText(), &found));
    form->UpdateCommandStates();
}

void SQLConvert4Click(TfrmSQLEditor* form)
{
    TEditorEx* view = form->ActiveEditor();
    const QString text = RestorePlaceholders(view->selectedText(), windowBindVarList(form));
    view->replaceSelectedText(RestoreSubstitutionValues(text, form->BindValues));
    form->UpdateCommandStates();
}

void ConvToTab2Click(TfrmSQLEditor* form)
{
    TEditorEx* view = form->ActiveEditor();
    view->setText(SpacesToTab(view->text(), view->tabWidth()));
    form->UpdateCommandStates();
}

void ConvToSpace2Click(TfrmSQLEditor* form)
{
    TEditorEx* view = form->ActiveEditor();
    view->setText(TabToSpaces(view->text(), view->tabWidth()));
    form->UpdateCommandStates();
}

void buildConversionCommands(TfrmSQLEditor* form)
{
    QMenu* popup = form->EditorPopup;
    if (!popup) return;
    popup->addSeparator();
    QMenu* conv = popup->addMenu(QStringLiteral("選択範囲の変換"));
    conv->setObjectName(QStringLiteral("StrConv1"));
    conv->menuAction()->setObjectName(QStringLiteral("StrConv1"));
    item(conv, "SQLConvert1", QStringLiteral("SQL文の変換(Oracle → Basic)..."),
         [form] { SQLConvert1Click(form); });
    item(conv, "SQLConvert2", QStringLiteral("SQL文の変換(Basic → Oracle)..."),
         [form] { SQLConvert2Click(form); });
    conv->addSeparator();
    item(conv, "SQLConvert3", QStringLiteral("SQL文の変換(XML → SQL)"), [form] { SQLConvert3Click(form); });
    item(conv, "SQLConvert4", QStringLiteral("SQL文の変換(SQL → XML)"), [form] { SQLConvert4Click(form); });
    conv->addSeparator();
    item(conv, "ConvToTab2", QStringLiteral("空白をTabに変換"), [form] { ConvToTab2Click(form); });
    item(conv, "ConvToSpace2", QStringLiteral("Tabを空白に変換"), [form] { ConvToSpace2Click(form); });
    item(popup, "ConvCharKind1", QStringLiteral("文字種の変換..."), [form] { ConvCharKind1Click(form); });
    buildMacroMenu(form, popup);
}

} // namespace zelvar::sqleditor
