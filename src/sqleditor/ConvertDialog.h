#pragma once
// TfrmConvert, the dialog asking the program variable name, and the SQL editor's
// conversions of the selected text: SQL into and out of a string variable, "?NAME?"
// placeholders into and out of ":NAME" parameters, blanks into tabs and back. Also
// builds the editor pop-up's conversion, character-kind and macro items.
#include "sqleditor/TextConversions.h"

#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class TfrmSQLEditor;

class TfrmConvert : public QDialog {
public:
    explicit TfrmConvert(QWidget* owner = nullptr);
    void FormShow();
    QLabel* lblVariable;
    QLineEdit* InpVariable;
    QPushButton* btnOK;
    QPushButton* btnCancel;

protected:
    void showEvent(QShowEvent* event) override;
};

namespace zelvar::sqleditor {

// The placeholders met by the window's last "?" conversion.
QList<TBindVarInfo>& windowBindVarList(TfrmSQLEditor* form);

void SQLConvert1Click(TfrmSQLEditor* form);
void SQLConvert2Click(TfrmSQLEditor* form);
void SQLConvert3Click(TfrmSQLEditor* form);
void SQLConvert4Click(TfrmSQLEditor* form);
void ConvToTab2Click(TfrmSQLEditor* form);
void ConvToSpace2Click(TfrmSQLEditor* form);

// Adds the submenu "選択範囲の変換", "文字種の変換..." and the submenu "マクロ" to the
// editor pop-up, with the macro keys Shift+F1 and Shift+F2.
void buildConversionCommands(TfrmSQLEditor* form);

} // namespace zelvar::sqleditor
