#pragma once
// TfrmCreateDataFile: the modal dialog that adds a data file to a tablespace (mode N),
// adds one like an existing file (C) or changes a file's size, state and autoextension
// (E). It builds its script from the controls (StorageScripts) and runs it through the
// data module's script runner.
#include "core/ScriptSplitter.h"
#include "dba/StorageScripts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

class TNumberEdit;

class TfrmCreateDataFile : public QDialog {
public:
    explicit TfrmCreateDataFile(QWidget* owner = nullptr);

    void SetMode(const QString& Mode) { FMode = Mode; }
    void SetFileName(const QString& Name) { FFileName = Name; }
    void SetTablespaceName(const QString& Name) { FTablespaceName = Name; }
    void SetUserName(const QString& Name) { FUserName = Name; }
    void SetServerName(const QString& Name) { FServerName = Name; }
    QString Mode() const { return FMode; }

    QLineEdit* InpFileName = nullptr;
    QComboBox* cmbTableSpace = nullptr;
    QGroupBox* gbxSize = nullptr;
    TNumberEdit* InpBYTES = nullptr;
    QComboBox* cmbBytes = nullptr;
    QCheckBox* cbReuse = nullptr;
    QLabel* lblReuse = nullptr;
    QGroupBox* rgOnline = nullptr;
    QRadioButton* rgOnline0 = nullptr;
    QRadioButton* rgOnline1 = nullptr;
    QCheckBox* cbAutoExtend = nullptr;
    QGroupBox* gbxNext = nullptr;
    QLabel* lblNEXT = nullptr;
    TNumberEdit* InpNEXT = nullptr;
    QComboBox* cmbNext = nullptr;
    QGroupBox* gbxMax = nullptr;
    QRadioButton* rbUnlimited = nullptr;
    QRadioButton* rbValue = nullptr;
    TNumberEdit* InpMAXEXTENTS = nullptr;
    QComboBox* cmbMaxExtents = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnAPPLY = nullptr;
    QPushButton* btnClose = nullptr;
    QPushButton* btnHelp = nullptr;
    QPushButton* btnSQL = nullptr;

    // Sets the dialog up for its mode (the show-time set-up).
    void FormShow();
    zelvar::dba::DataFileValues Values() const;
    void UpdateApplyButton();
    void UpdateAutoExtendControls();
    QStringList BuildScript() const;
    // Runs the script; true when every statement succeeded.
    bool ExecuteChanges();
    void btnOKClick();
    void btnAPPLYClick();
    void btnSQLClick();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void setValues(const zelvar::dba::DataFileValues& v);
    QString FMode = QStringLiteral("N");
    QString FFileName, FTablespaceName, FUserName, FServerName;
    int FBlockSize = 0;
    zelvar::dba::DataFileValues FLoaded;
    bool FLoading = false;
    bool FShown = false;
    TScriptStatementList FStatements;
};

namespace zelvar::dba {
// Registers the tablespace and data file dialogs with the window openers.
void registerStorageDialogs();
} // namespace zelvar::dba
