#pragma once
// TfrmInpBind: the dialog that asks the values of a statement's variables before it
// runs (substitution variables written as $NAME$ and the query's :name parameters),
// offering the values entered last in the same editor window.
#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class QPushButton;
class QTableWidget;
class QWidget;

// One remembered value: a substitution variable with its dollar signs, or a
// parameter's name, and the text entered for it.
struct TBeforeBindInfo {
    QString Name;
    QString Value;
};
using TBeforeBindList = QList<TBeforeBindInfo>;

class TfrmInpBind : public QDialog {
public:
    explicit TfrmInpBind(QWidget* owner = nullptr);

    // The value list: column 0 "変数名" (read-only), column 1 "値".
    QTableWidget* BaindList;
    QWidget* pnlButton;
    QPushButton* btnCancel;
    QPushButton* btnHelp;
    QPushButton* btnPaste;
    QPushButton* btnOK;

    // The names to ask, in order (repeats kept); the dialog does not own the lists.
    void SetVariableNames(const QStringList* names) { FVariableNames = names; }
    void SetBindValues(const TBeforeBindList* values) { RememberedValues = values; }
    const TBeforeBindList* RememberedValues = nullptr;

    bool HasEmptyValue() const;
    // The value of the last remembered entry with exactly this name; empty when none.
    QString FindRememberedValue(const QString& name) const;
    void FillVariableRows();
    int RowCount() const;
    QString RowName(int row) const;
    QString RowValue(int row) const;
    void SetRowValue(int row, const QString& value);

    void FormShow();
    // True when the key was handled (F9 runs, Esc cancels).
    bool FormKeyDown(int key);
    void btnOKClick();
    void btnPasteClick();
    void btnHelpClick();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const QStringList* FVariableNames = nullptr;
    bool FShown = false;
};

namespace zelvar::sqleditor {

// Runs the dialog modally and gives its result (QDialog::Accepted or Rejected). Tests
// install a handler that fills the rows and answers; an empty one restores exec().
using BindDialogHandler = std::function<int(TfrmInpBind& dialog)>;
BindDialogHandler setBindDialogHandler(BindDialogHandler handler);
int runBindDialog(TfrmInpBind& dialog);

// Raised when the user cancels the variables dialog: ends the whole run silently.
struct EBindAborted {};

// Whether the name is a substitution variable: it begins and ends with "$".
bool isSubstitutionName(const QString& name);

} // namespace zelvar::sqleditor
