#pragma once
// TfrmGrantObject: the grants on one object (who holds which privilege) and the setting of
// the object privileges of one or more grantees (users, roles, PUBLIC); TfrmRevokeObject:
// its confirmation of a revoke with the CASCADE CONSTRAINTS and FORCE options.
#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

#include "core/DictionaryRecords.h"

class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace zelvar::objecteditors {

// The privileges in box order (tags 1 to 10).
const QStringList& grantPrivilegeNames();
// The tags (1 to 10) of the privileges offered for an object-type code.
QList<int> grantPrivilegeTags(int typeCode);

void registerGrantObjectDialog();

} // namespace zelvar::objecteditors

class TfrmRevokeObject : public QDialog {
public:
    explicit TfrmRevokeObject(QWidget* owner);

    QLabel* lblMessage;
    QCheckBox* cbCascade;
    QCheckBox* cbForce;
    QPushButton* btnOK;
    QPushButton* btnCancel;
};

class TfrmGrantObject : public QDialog {
public:
    TfrmGrantObject(QWidget* owner, int typeCode, const QString& objectOwner, const QString& objectName);
    ~TfrmGrantObject() override;

    int ObjectType() const { return FObjectType; }

    QTreeWidget* lvUserList;
    QTreeWidget* lvGrant;
    QMenu* RevokePopup;
    QAction* Revoke1;
    // Indexed by tag - 1: ALTER, INDEX, REFERENCES, SELECT, INSERT, UPDATE, DELETE, EXECUTE,
    // READ, WRITE.
    QList<QCheckBox*> privilegeBoxes;
    QList<QCheckBox*> optionBoxes;
    QCheckBox *cbAlter, *cbIndex, *cbRefe, *cbSelect, *cbInsert, *cbUpdate, *cbDelete, *cbExecute, *cbRead,
        *cbWrite;
    QCheckBox *cbAlterOp, *cbIndexOp, *cbRefeOp, *cbSelectOp, *cbInsertOp, *cbUpdateOp, *cbDeleteOp,
        *cbExecuteOp, *cbReadOp, *cbWriteOp;
    QPushButton* btnGrant;
    QPushButton* btnCancel;
    QPushButton* btnHelp;

    void FormCreate();
    void lvUserListChange();
    void btnGrantClick();
    void Revoke1Click();
    // True when the dialog may close (the close question answered).
    bool FormCloseQuery();

protected:
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int FObjectType;
    QString FOwnerName;
    QString FObjectName;
    QList<TObjectGrantInfo> FGranteeGrants;

    void FillUserList();
    void RefreshGrantList();
    void DisableAllBoxes();
    void EnableBoxesByType();
    void ShowGranteeGrants(const QString& grantee);
    void BoxClick(QCheckBox* box);
    bool SelectedIsRole() const;
    // Runs the grant; false when it stopped before its end (read-only, not confirmed, an
    // error of the revoke of all privileges).
    bool DoGrant();
};
