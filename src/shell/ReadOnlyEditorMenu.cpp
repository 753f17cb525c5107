/*
 * Attaches a context menu and a double-click rule to one editor. The constructor builds the
 * actions, connects them to the methods and hooks the viewport; after that the menu runs Prepare
 * each time it is about to show, and the viewport's events pass through eventFilter. The object is
 * a child of the editor and keeps plain pointers to it and its viewport.
 */
#include "ReadOnlyEditorMenu.h"

#include "Main.h"
#include "components/EditorEx.h"
#include "components/EditorExProp.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QEvent>
#include <QMenu>

namespace zelvar::shell {

ReadOnlyEditorMenu::ReadOnlyEditorMenu(TEditorEx* editor) : QObject(editor), FEditor(editor)
{
    EditorPopup = new QMenu(editor);
    EditorPopup->setObjectName(QStringLiteral("EditorPopup"));
    Copy1 = EditorPopup->addAction(QStringLiteral("コピー(&C)"));
    Copy1->setObjectName(QStringLiteral("Copy1"));
    SelectAll1 = EditorPopup->addAction(QStringLiteral("すべてを選択(&S)"));
    SelectAll1->setObjectName(QStringLiteral("SelectAll1"));
    EditorPopup->addSeparator();
    Option1 = EditorPopup->addAction(QStringLiteral("オプション(&O)..."));
    Option1->setObjectName(QStringLiteral("Option1"));
    Option1->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F7));
    Option1->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // The shortcut works for the widgets the action is added to and their children, so the editor
    // gets the action too; in the menu alone it would not answer while the pane has the focus.
    editor->addAction(Option1);
    connect(Copy1, &QAction::triggered, this, &ReadOnlyEditorMenu::CopySelection);
    connect(SelectAll1, &QAction::triggered, this, &ReadOnlyEditorMenu::SelectWholeText);
    connect(Option1, &QAction::triggered, this, &ReadOnlyEditorMenu::ShowOptions);
    connect(EditorPopup, &QMenu::aboutToShow, this, &ReadOnlyEditorMenu::Prepare);
    editor->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(editor, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { EditorPopup->popup(FEditor->mapToGlobal(pos)); });
    FViewport = editor->viewport();
    FViewport->installEventFilter(this);
}

void ReadOnlyEditorMenu::Prepare()
{
    Copy1->setEnabled(FEditor->hasSelectedText());
    // Off once everything is selected, and also for an empty text, since 0 < 0 is false.
    SelectAll1->setEnabled(FEditor->selectedText().size() < FEditor->text().size());
}

void ReadOnlyEditorMenu::CopySelection()
{
    // Without this check a call with nothing selected would empty the clipboard.
    if (!FEditor->hasSelectedText()) return;
    QApplication::clipboard()->clear();
    FEditor->copy();
}

void ReadOnlyEditorMenu::SelectWholeText()
{
    // All selected, with the caret (the moving end) at row 0, column 0.
    FEditor->SendScintilla(QsciScintilla::SCI_SETSEL, FEditor->length(), 0L);
}

void ReadOnlyEditorMenu::ShowOptions()
{
    // Kept over the dialog and AssignTo, so that the pane ends with the state it had.
    const bool readOnly = FEditor->isReadOnly();
    if (frmMain && frmMain->ShowOptionsDialog(4) == QDialog::Accepted && frmMain->EditorProp)
        frmMain->EditorProp->AssignTo(FEditor);
    FEditor->setReadOnly(readOnly);
}

bool ReadOnlyEditorMenu::eventFilter(QObject* watched, QEvent* event)
{
    // The viewport is compared by the pointer kept at the start: while the editor is
    // taken down its children still send events here.
    if (event->type() == QEvent::MouseButtonDblClick && watched == FViewport) {
        // The editor selects the word first; the token rule then widens it.
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Tested when the queued call runs, as the main window may be gone by then.
                if (frmMain) frmMain->SelectEditorToken(FEditor);
            },
            Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

} // namespace zelvar::shell
