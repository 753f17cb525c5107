#pragma once
// The pop-up menu of a read-only statement pane: "コピー(&C)" while text is selected,
// "すべてを選択(&S)" (caret at the start), "オプション(&O)..." (Alt+F7: the options
// dialog's editor page, whose settings the pane takes on OK), and a double click that
// widens the clicked word to its SQL token.
#include <QObject>

class QAction;
class QMenu;
class TEditorEx;

namespace zelvar::shell {

class ReadOnlyEditorMenu : public QObject {
public:
    // Builds the menu for the editor, owned by it.
    explicit ReadOnlyEditorMenu(TEditorEx* editor);
    QMenu* EditorPopup = nullptr;
    QAction* Copy1 = nullptr;
    QAction* SelectAll1 = nullptr;
    QAction* Option1 = nullptr;

    // Sets the items' states as the menu does when it opens.
    void Prepare();
    void CopySelection();
    void SelectWholeText();
    void ShowOptions();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TEditorEx* FEditor;
    QObject* FViewport = nullptr;
};

} // namespace zelvar::shell
