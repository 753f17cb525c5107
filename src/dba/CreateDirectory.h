#pragma once
// TfrmCreateDirectory: the modal dialog that creates a directory object (mode N), creates
// one like an existing directory (C) or gives an existing one a new path (E). In mode E
// its second page lists the object privileges on the directory, grants them through the
// grant dialog and revokes the selected ones.
#include "core/ScriptSplitter.h"

#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>

class TListViewEx;

class TfrmCreateDirectory : public QDialog {
public:
    explicit TfrmCreateDirectory(QWidget* owner = nullptr);

    void SetMode(const QString& Mode) { FMode = Mode; }
    void SetDirectoryName(const QString& Name) { FDirectoryName = Name; }
    void SetOwner(const QString& Owner) { FOwner = Owner; }
    void SetServerName(const QString& Name) { FServerName = Name; }
    QString Mode() const { return FMode; }

    QTabWidget* pgDirectory = nullptr;
    QWidget* tabDef = nullptr;
    QWidget* tabGrant = nullptr;
    QWidget* pnlObjectName = nullptr;
    QLineEdit* InpObjectName = nullptr;
    QLineEdit* InpPathName = nullptr;
    QPushButton* btnOracleHomeDialog = nullptr;
    TListViewEx* lvGrant = nullptr;
    QMenu* RevokePopup = nullptr;
    QAction* mRevoke = nullptr;
    QPushButton* btnGrant = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnAPPLY = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* btnHelp = nullptr;
    QPushButton* btnSQL = nullptr;

    void FormShow();
    void UpdateApplyButton();
    QStringList BuildScript() const;
    bool ExecuteChanges();
    void btnOKClick();
    void btnAPPLYClick();
    void btnSQLClick();
    void btnGrantClick();
    // Revokes the privileges of the selected rows, one statement per row, whatever the
    // earlier ones' outcome, then reads the grants again.
    void RevokeSelected();
    void LoadGrants();
    void PreparePopup();

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    void loadDefinition();
    bool validate();
    QString FMode = QStringLiteral("N");
    QString FDirectoryName, FOwner, FServerName;
    QString FLoadedName, FLoadedPath;
    bool FLoading = false;
    bool FShown = false;
    TScriptStatementList FStatements;
};
