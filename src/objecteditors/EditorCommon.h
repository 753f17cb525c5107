#pragma once
// What the small object editors (sequence, library, database link, synonym) share: their
// tool bar, the read-only refusal, the report after a successful statement, the close
// question and the modal dialogs they open by class name.
#include "shell/MainHooks.h"
#include "shell/SubClassMDIForm.h"

#include <QString>
#include <functional>

class QBoxLayout;
class QPushButton;
class QVBoxLayout;

namespace zelvar::objecteditors {

// The editor's tool bar on top of its client panel, and the layout below it for the inputs.
struct EditorToolBar {
    QWidget* bar = nullptr;
    QPushButton* btnCompile = nullptr;
    QPushButton* btnSql = nullptr;
    QVBoxLayout* body = nullptr; // the inputs' place under the bar
};
// Also gives the window its object type's image.
EditorToolBar buildEditorToolBar(TfrmSubClassMDIForm* form);
// The window icon of an editor of the object type: the image the browser draws for it.
void setObjectWindowIcon(QWidget* window, int typeCode);
// A further tool-bar button, placed after the others.
QPushButton* addToolBarButton(EditorToolBar& bar, const QString& objectName, const QString& text,
                              const QString& hint);

// With a read-only logon: the refusal message (kind 2) and true.
bool refuseReadOnlyLogon();
// After a successful statement: the event-log line and the "compiled" box.
using zelvar::shell::reportCompiled;
// The close question of an editor with unsaved input: asks AskCompileChanges with the
// window's caption. Yes runs compile (the window stays open when it fails, so nothing typed
// is lost), No closes, Cancel keeps the window. saved is set when the window may close.
bool askCloseCompile(TfrmSubClassMDIForm* form, const std::function<bool()>& compile, bool& saved);
// Shows a modal dialog of a registered class (grant, ...) for the object; nothing when the
// class is not there.
void runObjectDialog(const QString& className, QWidget* owner, const QString& objectOwner,
                     const QString& objectName, int typeCode);
// A text as an SQL string literal: single quotes around it, inner quotes doubled.
QString sqlLiteral(const QString& text);

// A dialog's last row: start (the default button), close and help at its right end.
struct DialogButtons {
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
    QPushButton* help = nullptr;
};
DialogButtons addDialogButtons(QWidget* dialog, QBoxLayout* root, const QString& okText,
                               const QString& cancelText);

} // namespace zelvar::objecteditors
