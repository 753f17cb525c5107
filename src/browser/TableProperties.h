#pragma once
// TfrmPropertieTable ("テーブルのプロパティ"): one table's dictionary information on six
// pages (general and columns, constraints, indexes, triggers, storage and statistics,
// object grants), the commands on its constraints, indexes, triggers, statistics and
// grants, and the output of its DDL script and definition workbook. The index, trigger,
// storage and grant pages are read on their first successful visit.
// registerTablePropertiesDialog() installs it as the main window's table property dialog.
#include "browser/TablePropertiesShared.h"
#include "core/DictionaryRecords.h"

#include <QDialog>
#include <QList>
#include <QString>

class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
class QTreeWidget;

namespace zelvar::browser {
void registerTablePropertiesDialog();
} // namespace zelvar::browser

class TfrmPropertieTable : public QDialog {
public:
    explicit TfrmPropertieTable(QWidget* owner);
    ~TfrmPropertieTable() override;

    void SetOwnerName(const QString& owner) { FOwnerName = owner; }
    void SetObjectName(const QString& name) { FObjectName = name; }

    // --- controls --------------------------------------------------------------------------
    QTabWidget* pcPropertie;
    QWidget *tabWhole, *tabConstraint, *tabIndex, *tabTrigger, *tabTableSpace, *tabGrant;
    QLabel *lblObjectName, *lblComments, *lblOwner, *lblCreate, *lblUpdate, *lblCountTitle, *lblCount;
    QTreeWidget *lvTableDef, *lvConstraint, *lvIndex, *lvTrigger, *lvAnalyze, *lvGrant;
    QLabel* lblConstraintDef;
    QLineEdit* ConstraintDef;
    QPlainTextEdit* TriggerBody;
    zelvar::browser::TStoragePage* Storage;
    QPushButton *btnDeleteAnalyzeInfo, *btnGetAnalyzeInfo, *btnGrant;
    QToolButton* btnScript;
    QPushButton *btnDefOutput, *btnCancel, *btnHelp;
    QMenu *ColumnListPopup, *ConstraintPopup, *IndexPopup, *TriggerPopup, *RevokePopup, *DefOutputPopup;
    QAction *ColumnCopy1, *Copy1, *ListCopy1;
    QAction *Delete3, *Enable1, *Disable1, *RebuildIndex1;
    QAction *Delete1, *IndexRebuild1, *DeleteAnalyze1, *GetAnalyze1;
    QAction *Delete2, *Enable2, *Disable2;
    QAction* Revoke1;
    QAction *OutputDisplay1, *OutputClipboard1, *OutputPrint1, *OutputFile1;

    // --- state -----------------------------------------------------------------------------
    QString FOwnerName;
    QString FObjectName;
    QList<TTriggerDefInfo> FTriggers;
    bool FIndexLoaded = false, FTriggerLoaded = false, FStorageLoaded = false, FGrantLoaded = false;
    // How often each lazy page was read (successfully or not).
    int FStorageReads = 0;

    // --- operations ------------------------------------------------------------------------
    void FormShow();
    void pcPropertieChange();
    void FillConstraints();
    void FillColumns();
    bool LoadIndexes();
    bool LoadTriggers();
    bool LoadStorage();
    bool LoadGrants();
    void ShowConstraintDef();
    void ShowTriggerBody();
    void DropSelected(QTreeWidget* list, int typeCode);
    void SetConstraintState(const QString& action);
    void SetTriggerState(const QString& action);
    void RebuildSelectedIndexes(bool constraintIndexes);
    void DeleteIndexStatistics();
    void GatherIndexStatistics();
    void btnDeleteAnalyzeInfoClick();
    void btnGetAnalyzeInfoClick();
    void btnGrantClick();
    void Revoke1Click();
    QStringList TableScript() const;
    void OutputDisplay1Click();
    void OutputClipboard1Click();
    void OutputPrint1Click();
    void OutputFile1Click();
    void btnDefOutputClick();
    void ApplyStates();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildForm();
    void buildMenus();
    bool FShown = false;
};
