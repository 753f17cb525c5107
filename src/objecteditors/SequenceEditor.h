#pragma once
// TfrmCreateSequence: creates a sequence, creates one like an existing sequence, or
// changes one (ALTER of the changed clauses; DROP and CREATE when the last number
// changes), shows the statement, and advances the sequence to show its current value.
#include "shell/SubClassMDIForm.h"

#include "core/ObjectDefinitions.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zelvar::objecteditors {

// The inputs a sequence statement is built from.
struct SequenceInputs {
    QString owner, name;
    QString startWith, incrementBy, minValue, maxValue, cache;
    bool noMinValue = true, noMaxValue = true, cycle = false, order = false;
};
// CREATE SEQUENCE, one clause a line.
QStringList buildSequenceCreate(const SequenceInputs& in);
// ALTER SEQUENCE with only the clauses that differ from the loaded definition.
QStringList buildSequenceAlter(const SequenceInputs& in, const TSequenceInfo& loaded);

void registerSequenceEditor();

} // namespace zelvar::objecteditors

class TfrmCreateSequence : public TfrmSubClassMDIForm {
public:
    TfrmCreateSequence(QWidget* owner, const QString& objectOwner, const QString& objectName,
                       const QString& mode);

    TSequenceInfo FLoaded;
    bool FSaved = false;

    QLabel* lblStartWith;
    QLineEdit* InpStartWith;
    QLineEdit* InpIncrementBy;
    QLineEdit* InpMinValue;
    QCheckBox* cbNoMinValue;
    QLineEdit* InpMaxValue;
    QCheckBox* cbNoMaxValue;
    QLineEdit* InpCache;
    QCheckBox* cbCycle;
    QCheckBox* cbOrder;
    QWidget* pnlInput;
    QLabel* lblCurrValue;
    QLineEdit* InpCurrValue;
    QPushButton* btnInc;
    QPushButton* btnCompile;
    QPushButton* btnSql;
    QPushButton* btnGrant;

    void SetUpForMode();
    void LoadFromDictionary();
    bool IsChanged() const;
    void UpdateCommandStates();
    bool CheckValues();
    zelvar::objecteditors::SequenceInputs Inputs() const;
    bool btnCompileClick();
    void btnSqlClick();
    void btnIncClick();
    bool CloseQuery() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void InputChange();
    void ObjectEditExit();
    void ShowCurrentValueRow(bool on);
    bool LastNumberChanged() const;
    bool FSetUp = false;
    bool FLoading = false;
};
