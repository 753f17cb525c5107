#pragma once
// TfrmColumnCopy: the modal dialog "SQL文の作成" that turns the columns of one table,
// chosen in another window and handed over in the program-wide ColumnRecList, into the
// bare column list or a template SELECT, INSERT, UPDATE or DELETE with bind names and
// an optional sort or filter condition, formatted by the shared SQL formatter, for the
// clipboard or a new SQL editor.
#include "core/DictionaryRecords.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class TPopupButton;

class TfrmColumnCopy : public QDialog {
public:
    // The kinds of rgQueryType.
    enum QueryType { qtColumns = 0, qtSelect, qtInsert, qtUpdate, qtDelete };

    explicit TfrmColumnCopy(QWidget* owner = nullptr);
    ~TfrmColumnCopy() override;

    QGroupBox* rgQueryType;
    QButtonGroup* rgQueryTypeGroup;
    QLabel* lblCondition;
    QComboBox* cmbbxCondition;
    QPushButton* btnOK;
    TPopupButton* btnSendToEditor;
    QPushButton* btnCancel;
    QPushButton* btnHelp;

    void SetOwnerName(const QString& owner) { FOwnerName = owner; }
    void SetObjectName(const QString& name) { FObjectName = name; }
    int QueryTypeIndex() const;
    void SetQueryTypeIndex(int index);

    // The statement of the chosen kind and condition, formatted, lines joined by CR LF.
    QString BuildStatement();
    // The bind name of a column: ":w" + the type's first letter + "_" + the name,
    // lower-cased, in double quotes where a bare name would not do.
    static QString BindName(const QString& columnName, const QString& dataType);

    void rgQueryTypeClick();
    void btnOKClick();
    void btnSendToEditorClick();
    void btnHelpClick();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void FormShow();
    void FormClose();
    QString columnType(const QString& columnName) const;
    QStringList wherePart(const QString& condition) const;

    QString FOwnerName;
    QString FObjectName;
    QList<TTableDefInfo> FColumns; // the table's columns, for the types of condition columns
    QStringList FStatement;
    bool FShown = false;
    bool FClosed = false;
};

// The dialog while it is shown (null otherwise).
extern TfrmColumnCopy* frmColumnCopy;

namespace zelvar::browser {
// Registers TfrmColumnCopy with the window openers (owner, object owner and object name
// from the arguments; the columns from ColumnRecList).
void registerColumnCopyDialog();
// How the dialog is shown modally; tests answer it in place of exec().
using ColumnCopyRunner = std::function<int(TfrmColumnCopy*)>;
ColumnCopyRunner setColumnCopyRunner(ColumnCopyRunner runner);
} // namespace zelvar::browser
