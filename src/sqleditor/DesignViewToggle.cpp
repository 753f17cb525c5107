/*
 * Switches an SQL editor window between its text editor alone, its query builder alone, or both
 * stacked, and opens the designer's two dialogs. createDesignViewToggles sets the starting state
 * and ties the buttons to the click methods. Each toggle method changes the panels' hidden state
 * first, then the buttons, and then calls layoutHalves, which reads that hidden state to share out
 * the height. At least one panel stays shown, because the editor can be hidden only while the
 * builder is visible. bindDesignerDialogCommands is a separate step because it needs QBArea to
 * exist.
 */
#include "sqleditor/DesignViewToggle.h"

#include "sqleditor/DesignerPreferences.h"
#include "sqleditor/QBTablesForm.h"
#include "sqleditor/QueryDesigner.h"
#include "sqleditor/SQLEditor.h"

#include <QAction>
#include <QBoxLayout>
#include <QCoreApplication>
#include <QMenu>
#include <QSplitter>
#include <QToolButton>

namespace zelvar::sqleditor {
namespace {

QSplitter* baseSplitter(TfrmSQLEditor* editor)
{
    return editor->pnlBase->findChild<QSplitter*>(QStringLiteral("HSplitter2"));
}

// Splits the base panel: the editor below with half of its height (rounded), the
// designer above with the rest; a hidden panel leaves the whole height to the other.
// Then the design grid takes half of the designer's height and the result pane half
// of the editor's.
void layoutHalves(TfrmSQLEditor* editor)
{
    QSplitter* split = baseSplitter(editor);
    // isHidden reports the panel's own hide flag, so the answer is right even before the window is
    // on screen, when isVisible would be false for both.
    const bool designer = !editor->pnlSQLBuilder->isHidden();
    const bool sqlEditor = !editor->pnlSQLEditor->isHidden();
    const int base = split->height();
    const int half = qRound(base / 2.0);
    const bool both = designer && sqlEditor;
    // With a height of 601 and a handle of 5, the editor gets qRound(300.5) = 301 and the designer
    // 601 - 301 - 5 = 295. pnlDesign is then fixed at 148, and HSplitter3 gets 150 and 151.
    const int editorHeight = both ? half : base;
    // The lower bound of 0 covers a splitter that has no height yet, where taking off the handle
    // would give a negative size.
    const int designerHeight = both ? std::max(0, base - half - split->handleWidth()) : base;
    if (auto* design = editor->pnlSQLBuilder->findChild<QWidget*>(QStringLiteral("pnlDesign")))
        design->setFixedHeight(qRound(designerHeight / 2.0));
    const int grid = qRound(editorHeight / 2.0);
    editor->HSplitter3->setSizes({editorHeight - grid, grid});
    // With one panel hidden the splitter gives its whole height to the other, so there is nothing
    // to divide.
    if (!both) return;
    // The panels' new size limits reach the splitter before it is given the sizes.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    split->refresh();
    split->setSizes({designerHeight, editorHeight});
}

} // namespace

// Call it after the panels and the two toggle buttons exist. insertWidget on a panel already in
// the splitter moves it to the top instead of adding it twice.
void createDesignViewToggles(TfrmSQLEditor* editor)
{
    // The designer stands above the editor.
    if (QSplitter* split = baseSplitter(editor)) split->insertWidget(0, editor->pnlSQLBuilder);
    auto* bar = qobject_cast<QBoxLayout*>(editor->pnlEditorButton1->layout());
    editor->btnAddTables = new QToolButton(editor->pnlEditorButton1);
    editor->btnAddTables->setObjectName(QStringLiteral("btnAddTables"));
    editor->btnAddTables->setText(QStringLiteral("テーブル追加"));
    editor->btnAddTables->setToolTip(QStringLiteral("テーブルの追加"));
    editor->btnAddTables->setAutoRaise(true);
    editor->btnAddTables->setEnabled(false);
    // Placed directly after btnShowDesignView. If that button is not in the layout, indexOf gives
    // -1 and the new button goes to the front.
    if (bar) bar->insertWidget(bar->indexOf(editor->btnShowDesignView) + 1, editor->btnAddTables);
    // A new window starts with the design view hidden.
    editor->pnlSQLBuilder->hide();
    editor->btnShowEditor->setChecked(true);
    // The editor is the only panel shown at this point, so its toggle must not be able to hide it.
    editor->btnShowEditor->setEnabled(false);
    editor->btnShowDesignView->setToolTip(QStringLiteral("SQLビルダを表示"));
    editor->btnShowEditor->setToolTip(QStringLiteral("ＳＱＬエディタを非表示"));
    QObject::connect(editor->btnShowDesignView, &QToolButton::clicked, editor,
                     [editor] { editor->btnShowDesignViewClick(); });
    QObject::connect(editor->btnShowEditor, &QToolButton::clicked, editor,
                     [editor] { editor->btnShowEditorClick(); });
    QObject::connect(editor->btnAddTables, &QToolButton::clicked, editor,
                     [editor] { editor->AddTables1Click(); });
}

// The actions are found by object name, and a missing one is skipped. Each call adds new
// connections, so a second call on the same menu would open each dialog twice per click.
void bindDesignerDialogCommands(TfrmSQLEditor* editor)
{
    if (!editor->QBArea) return;
    QMenu* menu = editor->QBArea->pmQBArea;
    if (auto* add = menu->findChild<QAction*>(QStringLiteral("AddTables1"))) {
        add->setEnabled(true);
        QObject::connect(add, &QAction::triggered, editor, [editor] { editor->AddTables1Click(); });
    }
    if (auto* option = menu->findChild<QAction*>(QStringLiteral("OptionQuery1"))) {
        option->setEnabled(true);
        QObject::connect(option, &QAction::triggered, editor, [editor] { editor->OptionQuery1Click(); });
    }
}

} // namespace zelvar::sqleditor

using namespace zelvar::sqleditor;

// From the builder alone or from both panels, a click leads to the editor alone; from the editor
// alone it leads to both. The builder alone is reached only through btnShowEditorClick.
void TfrmSQLEditor::btnShowDesignViewClick()
{
    if (pnlSQLEditor->isHidden()) {
        // The designer fills the window: the editor comes back in its place.
        pnlSQLEditor->show();
        pnlSQLBuilder->hide();
        btnShowDesignView->setChecked(false);
        btnShowEditor->setChecked(true);
        btnShowEditor->setEnabled(false);
    } else if (!pnlSQLBuilder->isHidden()) {
        pnlSQLBuilder->hide();
        btnShowDesignView->setChecked(false);
        btnShowEditor->setEnabled(false);
    } else {
        pnlSQLBuilder->show();
        btnShowDesignView->setChecked(true);
        btnShowEditor->setEnabled(true);
    }
    // The hint names what the next click will do: hide while the builder is shown, show while it
    // is hidden.
    const bool shown = !pnlSQLBuilder->isHidden();
    btnShowDesignView->setToolTip(
        QStringLiteral("SQLビルダを%1").arg(shown ? QStringLiteral("非表示") : QStringLiteral("表示")));
    layoutHalves(this);
    UpdateCommandStates();
}

// Does nothing while the builder is hidden, which keeps the window from losing both panels.
void TfrmSQLEditor::btnShowEditorClick()
{
    if (pnlSQLBuilder->isHidden()) return;
    if (!pnlSQLEditor->isHidden()) {
        pnlSQLEditor->hide();
        btnShowEditor->setChecked(false);
    } else {
        pnlSQLEditor->show();
        btnShowEditor->setChecked(true);
    }
    const bool shown = !pnlSQLEditor->isHidden();
    btnShowEditor->setToolTip(
        QStringLiteral("SQLエディタを%1").arg(shown ? QStringLiteral("非表示") : QStringLiteral("表示")));
    // Runs after the panel has changed, because the heights depend on which panels are hidden now.
    layoutHalves(this);
    UpdateCommandStates();
}

// Both the button and the diagram menu arrive here, so the test for a shown design view covers the
// two of them.
void TfrmSQLEditor::AddTables1Click()
{
    if (!btnShowDesignView->isChecked()) return;
    showTablesDialog(this);
}

void TfrmSQLEditor::OptionQuery1Click()
{
    showDesignerPreferences(this);
}
