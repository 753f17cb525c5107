#pragma once
// TfrmCreateSegment: the modal dialog that creates a rollback segment (mode N), creates
// one like an existing segment (C), or changes a segment's storage and state and shrinks
// it (E). It builds its script from the controls (SegmentScripts) and runs it through the
// data module's script runner.
#include "core/ScriptSplitter.h"
#include "dba/SegmentScripts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

class TNumberEdit;

class TfrmCreateSegment : public QDialog {
public:
    explicit TfrmCreateSegment(QWidget* owner = nullptr);

    void SetMode(const QString& Mode) { FMode = Mode; }
    // The segment to copy or edit; in mode N the tablespace to preselect.
    void SetSegmentName(const QString& Name) { FSegmentName = Name; }
    void SetUserName(const QString& Name) { FUserName = Name; }
    void SetServerName(const QString& Name) { FServerName = Name; }
    QString Mode() const { return FMode; }

    QWidget* pnlSegmentName = nullptr;
    QLineEdit* InpSegmentName = nullptr;
    QComboBox* cmbTableSpace = nullptr;
    QCheckBox* cbPublic = nullptr;
    QGroupBox* rgOnline = nullptr;
    QRadioButton* rgOnline0 = nullptr;
    QRadioButton* rgOnline1 = nullptr;
    TNumberEdit* InpINITIAL = nullptr;
    TNumberEdit* InpNEXT = nullptr;
    TNumberEdit* InpPCTINCREASE = nullptr; // the OPTIMAL value
    TNumberEdit* InpMINEXTENTS = nullptr;
    QComboBox* cmbInitial = nullptr;
    QComboBox* cmbNext = nullptr;
    QComboBox* cmbPctincrease = nullptr;
    QRadioButton* rbUnlimited = nullptr;
    QRadioButton* rbValue = nullptr;
    TNumberEdit* InpMAXEXTENTS = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnAPPLY = nullptr;
    QPushButton* btnClose = nullptr;
    QPushButton* btnHelp = nullptr;
    QPushButton* btnSQL = nullptr;
    QPushButton* btnShrink = nullptr;

    // Sets the dialog up for its mode (the show-time set-up).
    void FormShow();
    zelvar::dba::RollbackSegmentValues Values() const;
    void UpdateApplyButton();
    QStringList BuildScript() const;
    // Runs the script; true when every statement succeeded.
    bool ExecuteChanges();
    void btnOKClick();
    void btnAPPLYClick();
    void btnSQLClick();
    void btnShrinkClick();

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    void loadDefinition();
    bool validName();
    QString FMode = QStringLiteral("N");
    QString FSegmentName, FUserName, FServerName;
    zelvar::dba::RollbackSegmentValues FLoaded;
    bool FLoading = false;
    bool FShown = false;
    TScriptStatementList FStatements;
};
