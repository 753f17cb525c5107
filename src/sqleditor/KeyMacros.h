#pragma once
// Key macros of the SQL editor: recording and playing the keys of the window's first
// editor pane, saving and loading them as .MAC files of the macro folder ([Default]
// MacroFolder), and TfrmMacro, the dialog choosing the file name.
#include <QDialog>

class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class TfrmSQLEditor;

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

namespace zelvar::sqleditor {

// The macro folder with a trailing "/".
QString macroFolderPath();
void BeginRec1Click(TfrmSQLEditor* form);
void Execute1Click(TfrmSQLEditor* form);
void SaveToFile1Click(TfrmSQLEditor* form);
void LoadFromFile1Click(TfrmSQLEditor* form);
// Adds the submenu "マクロ" to the menu and binds Shift+F1 and Shift+F2 in the window.
void buildMacroMenu(TfrmSQLEditor* form, QMenu* popup);
// The submenu's captions and states as the pop-up opens.
void updateMacroMenu(TfrmSQLEditor* form);

} // namespace zelvar::sqleditor
