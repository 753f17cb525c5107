#pragma once
// TfrmConvert, the dialog asking the program variable name for the conversions of SQL
// into and out of a string variable, and those conversions applied to an editor pane.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class TEditorEx;

class TfrmConvert : public QDialog {
public:
    explicit TfrmConvert(QWidget* owner = nullptr);
    // Proposes [Default] SQLVariable.
    void FormShow();
    QLabel* lblVariable;
    QLineEdit* InpVariable;
    QPushButton* btnOK;
    QPushButton* btnCancel;

protected:
    void showEvent(QShowEvent* event) override;
};

namespace zelvar::components {

// The variable name asked with TfrmConvert; empty when cancelled.
QString askVariableName(QWidget* owner);
// The selected lines of the pane turned into assignments to the variable (toVariable)
// or taken back out of them; the result replaces the selection, keeping a line break
// that ended it. False when nothing was made.
bool convertSelectionVariable(TEditorEx* view, const QString& variable, bool toVariable);

} // namespace zelvar::components
