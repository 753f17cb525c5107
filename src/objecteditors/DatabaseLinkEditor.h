#pragma once
// TfrmCreateDatabaseLink: the input form of a database link (service name, public or
// private, the user to connect as). It builds and runs no statement and reads nothing of an
// existing link; the password typed for the remote user is kept in its edit only.
#include "shell/SubClassMDIForm.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zelvar::objecteditors {
void registerDatabaseLinkEditor();
}

class TfrmCreateDatabaseLink : public TfrmSubClassMDIForm {
public:
    TfrmCreateDatabaseLink(QWidget* owner, const QString& objectOwner, const QString& objectName,
                           const QString& mode);

    bool FSaved = false;

    QComboBox* cmbServerName;
    QCheckBox* cbPublic;
    QCheckBox* cbConnectUser;
    QLabel* lblUserName;
    QLineEdit* InpUserName;
    QLabel* lblPassWord;
    QLineEdit* InpPassWord;
    QPushButton* btnCompile;
    QPushButton* btnSql;

    void cbConnectUserClick();
    bool CloseQuery() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void ObjectEditExit();
    bool FSetUp = false;
};
