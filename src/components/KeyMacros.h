#pragma once
// Key macros of the editor windows: playing the keys recorded in an editor pane,
// saving and loading them as .MAC files of the macro folder ([Default] MacroFolder),
// TfrmMacro, the dialog choosing the file name, and the pop-up's submenu "マクロ".
#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class TEditorEx;

class TfrmMacro : public QDialog {
public:
    // Mode 1 loads a macro, mode 2 saves one.
    TfrmMacro(QWidget* owner, int mode);
    void FormShow();
    // False (after saying why) for an empty name or an extension other than "MAC";
    // a name without a period gets ".MAC".
    bool FormCloseQuery();
    void ListMacroFiles();
    void lbxMacroClick();
    void btnOKClick();
    int Mode() const { return FMode; }

    QLabel* lblMacroName;
    QLineEdit* InpMacroName;
    QListWidget* lbxMacro;
    QPushButton* btnOK;
    QPushButton* btnCANCEL;

protected:
    void showEvent(QShowEvent* event) override;

private:
    int FMode;
};

namespace zelvar::components {

// The macro folder with a trailing "/".
QString macroFolderPath();
// Plays the pane's recorded keys in one undo step; nothing while recording or when no
// macro is held.
void playEditorMacro(TEditorEx* view);
// Asks a name with TfrmMacro (save) and writes the pane's macro there; false when
// cancelled or when the file cannot be written (said in a message).
bool saveEditorMacro(QWidget* owner, TEditorEx* view);
// Asks a name with TfrmMacro (load) and reads the macro into the pane; false when
// cancelled or when the file cannot be read, is larger than 4 MB or holds no macro (said
// in a message; the macro held so far stays).
bool loadEditorMacro(QWidget* owner, TEditorEx* view);

struct MacroMenuHandlers {
    std::function<void()> record;
    std::function<void()> play;
    std::function<void()> save;
    std::function<void()> load;
};
// Adds the submenu "マクロ" (Macro1: BeginRec1, Execute1, SaveToFile1, LoadFromFile1)
// to the menu and binds Shift+F1 and Shift+F2 anywhere in the window.
QMenu* buildMacroMenu(QWidget* window, QMenu* popup, MacroMenuHandlers handlers);
// The submenu's captions and states: the record item names the running recording,
// playing and saving need a held macro, and nothing but recording while it runs.
void updateMacroMenu(QMenu* macro, bool recording, bool held);

} // namespace zelvar::components
