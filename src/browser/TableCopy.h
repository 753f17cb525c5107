#pragma once
// TfrmTableCopy ("テーブルのコピー"): the target owner, name and copy option of a table
// copy. The caller reads InpNew_Owner, InpNew_TabName and rgCopyOptin after OK.
#include <QDialog>

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TfrmTableCopy : public QDialog {
public:
    explicit TfrmTableCopy(QWidget* owner = nullptr);

    QLabel* lblOld_Owner;
    QLabel* lblOld_TabName;
    QLineEdit* InpNew_TabName;
    QComboBox* InpNew_Owner;
    QButtonGroup* rgCopyOptin; // id 0 structure only, 1 structure and data
    QPushButton* btnOk;
    QPushButton* btnCancel;
    QPushButton* btnHelp;

    void SetSourceOwner(const QString& owner) { FSourceOwner = owner; }
    void SetSourceTable(const QString& table) { FSourceTable = table; }
    // The chosen option: 0 structure only, 1 structure and data.
    int CopyOption() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QString FSourceOwner;
    QString FSourceTable;
};
