#include "sqleditor/ConvertDialog.h"

#include "components/EditorEx.h"
#include "components/FindReplace.h"
#include "core/StrUtils.h"
#include "platform/Screen.h"
#include "shell/Cursors.h"
#include "sqleditor/SQLEditor.h"

#include <QAction>
#include <QMenu>

using namespace zelvar::sqleditor;
using namespace zelvar::components;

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
    const QString variable = askVariableName(form);
    if (!variable.isEmpty()) convertSelectionVariable(form->ActiveEditor(), variable, true);
    form->UpdateCommandStates();
}

void SQLConvert2Click(TfrmSQLEditor* form)
{
    const QString variable = askVariableName(form);
    if (!variable.isEmpty()) convertSelectionVariable(form->ActiveEditor(), variable, false);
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

void ConvCharKind1Click(TfrmSQLEditor* form)
{
    ConvCharKindOfSelection(form, form->ActiveEditor());
    form->UpdateCommandStates();
}

void BeginRec1Click(TfrmSQLEditor* form)
{
    if (form->IsSplit()) return;
    form->ShowStatusIcon(true);
    TEditorEx* view = form->SQLText;
    if (view->MacroRecording()) {
        view->StopMacro();
        form->ClearStatus();
        zelvar::platform::setScreenCursor(zelvar::platform::crDefault);
    } else {
        view->StartMacro();
        form->ShowStatus(5, QStringLiteral("マクロ記録中！"));
        zelvar::platform::setScreenCursor(zelvar::shell::crMacroRec);
    }
    form->UpdateCommandStates();
}

void Execute1Click(TfrmSQLEditor* form)
{
    playEditorMacro(form->SQLText);
    form->UpdateCommandStates();
}

void SaveToFile1Click(TfrmSQLEditor* form)
{
    if (saveEditorMacro(form, form->SQLText)) form->UpdateCommandStates();
}

void LoadFromFile1Click(TfrmSQLEditor* form)
{
    if (loadEditorMacro(form, form->SQLText)) form->UpdateCommandStates();
}

void updateMacroMenu(TfrmSQLEditor* form)
{
    zelvar::components::updateMacroMenu(form->findChild<QMenu*>(QStringLiteral("Macro1")),
                                        form->SQLText->MacroRecording(), !form->SQLText->MacroText().isEmpty());
}

void buildConversionCommands(TfrmSQLEditor* form)
{
    QMenu* popup = form->EditorPopup;
    if (!popup) return;
    popup->addSeparator();
    QMenu* conv = popup->addMenu(QStringLiteral("選択範囲の変換"));
    conv->setObjectName(QStringLiteral("StrConv1"));
    conv->menuAction()->setObjectName(QStringLiteral("StrConv1"));
    item(conv, "SQLConvert1", QStringLiteral("SQL文の変換(Oracle → VB)..."),
         [form] { SQLConvert1Click(form); });
    item(conv, "SQLConvert2", QStringLiteral("SQL文の変換(VB → Oracle)..."),
         [form] { SQLConvert2Click(form); });
    conv->addSeparator();
    item(conv, "SQLConvert3", QStringLiteral("SQL文の変換(XML → SQL)"), [form] { SQLConvert3Click(form); });
    item(conv, "SQLConvert4", QStringLiteral("SQL文の変換(SQL → XML)"), [form] { SQLConvert4Click(form); });
    conv->addSeparator();
    item(conv, "ConvToTab2", QStringLiteral("空白をTabに変換"), [form] { ConvToTab2Click(form); });
    item(conv, "ConvToSpace2", QStringLiteral("Tabを空白に変換"), [form] { ConvToSpace2Click(form); });
    item(popup, "ConvCharKind1", QStringLiteral("文字種の変換..."), [form] { ConvCharKind1Click(form); });
    buildMacroMenu(form, popup,
                   {[form] { BeginRec1Click(form); }, [form] { Execute1Click(form); },
                    [form] { SaveToFile1Click(form); }, [form] { LoadFromFile1Click(form); }});
    QObject::connect(popup, &QMenu::aboutToShow, form, [form] { updateMacroMenu(form); });
}

} // namespace zelvar::sqleditor
