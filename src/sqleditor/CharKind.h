#pragma once
// TfrmConvCharKind, the choice of one of seven character-kind conversions, and their
// application to the SQL editor's selection.
#include <QDialog>

class QPushButton;
class QRadioButton;
class TfrmSQLEditor;

class TfrmConvCharKind : public QDialog {
public:
    explicit TfrmConvCharKind(QWidget* owner = nullptr);
    // Turns on the radio button of the kind remembered in [ConvCharKind] CharKind.
    void FormCreate();
    // Writes the chosen kind to [ConvCharKind] CharKind and closes with OK.
    void btnOKClick();
    // 1 lower case ... 7 hiragana; -1 when no radio button is on.
    int GetSelectedKind() const;

    QRadioButton* rbkind[7];
    QPushButton* btnOK;
    QPushButton* btnCancel;

private:
    int FKind = 0;
};

namespace zelvar::sqleditor {

// The text converted to the kind (1 to 7 as GetSelectedKind); other kinds keep it.
QString convertCharKind(const QString& text, int kind);
// Applies the kind to the active view's selection and selects the result.
void ConvertSelectionKind(TfrmSQLEditor* form, int kind);
void ConvCharKind1Click(TfrmSQLEditor* form);

} // namespace zelvar::sqleditor
