#pragma once
// TfrmCreateTabSpace: the modal dialog that creates a tablespace (mode N), creates one
// like an existing one (C), or shows and alters an existing one (E) with the segments it
// stores and its free extents. The script comes from StorageScripts and runs through the
// data module's script runner.
#include "core/ScriptSplitter.h"
#include "dba/StorageScripts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

class TListViewEx;
class QMenu;
class QAction;
class QKeyEvent;
class QPainter;
class TNumberEdit;
class TWextable;
class QWidget;

class TfrmCreateTabSpace : public QDialog {
public:
    explicit TfrmCreateTabSpace(QWidget* owner = nullptr);

    void SetMode(const QString& Mode) { FMode = Mode; }
    void SetTablespaceName(const QString& Name) { FTablespaceName = Name; }
    void SetUserName(const QString& Name) { FUserName = Name; }
    void SetServerName(const QString& Name) { FServerName = Name; }
    QString Mode() const { return FMode; }

    QTabWidget* pgCreateTabSpace = nullptr;
    QWidget* tabWhole = nullptr;
    QWidget* tabObject = nullptr;
    QWidget* tabFree = nullptr;
    QWidget* pnlTabSpaceName = nullptr;
    QLineEdit* InpTabSpaceName = nullptr;
    TWextable* DataFileGrid = nullptr;
    TNumberEdit* InpINITIAL_EXTENT = nullptr;
    TNumberEdit* InpNEXT_EXTENT = nullptr;
    TNumberEdit* InpPCT_INCREASE = nullptr;
    TNumberEdit* InpMIN_EXTLEN = nullptr;
    TNumberEdit* InpMIN_EXTENTS = nullptr;
    TNumberEdit* InpMAX_EXTENTS = nullptr;
    QComboBox* cmbInitial = nullptr;
    QComboBox* cmbNext = nullptr;
    QComboBox* cmbMinExtlen = nullptr;
    QComboBox* cmbType = nullptr;
    QCheckBox* cbOnline = nullptr;
    QCheckBox* cbRedo = nullptr;
    QCheckBox* cbReadOnly = nullptr;
    TListViewEx* lvObject = nullptr;
    TListViewEx* lvFree = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnAPPLY = nullptr;
    QPushButton* btnClose = nullptr;
    QPushButton* btnHelp = nullptr;
    QPushButton* btnCoalesce = nullptr;
    QPushButton* btnSQL = nullptr;
    // The pop-up menu of the stored-object and free-space lists.
    QMenu* ObjectPopup = nullptr;
    QAction* mnuSelectAll = nullptr;
    QAction* mnuCopyList = nullptr;
    QAction* mnuHelp = nullptr;

    void FormShow();
    bool LoadTablespace();
    zelvar::dba::TabSpaceValues Values() const;
    void UpdateApplyButton();
    // The create script (modes N, C) or the alter script (E); Error gets a refusal.
    QStringList BuildScript(QString* Error) const;
    bool ExecuteChanges();
    void InpTabSpaceNameChange();
    void btnOKClick();
    void btnAPPLYClick();
    void btnSQLClick();
    void btnCoalesceClick();
    void LoadObjects();
    void LoadFreeSpace();
    // The data file grid: rows 1 .. LoadedFileCount() hold the files of the edited tablespace.
    int LoadedFileCount() const;
    // Whether the cell may be edited; sets the grid's editing option by it.
    bool DataFileGridSelectCell(int col, int row);
    // The grid's key rules; true when the key is dropped.
    bool DataFileGridKeyPress(QKeyEvent* key);
    void DataFileGridDrawCell(QPainter* painter, int col, int row, const QRect& rect);
    void ObjectPopupPopup();
    // Whether some loaded file's size cell differs from what was loaded.
    bool FileSizesChanged() const;

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void setGridRows(const QList<zelvar::dba::TabSpaceFileRow>& rows, const QStringList& states);
    // A data file cell's text, an open editor's text for its cell.
    QString gridText(int col, int row) const;
    // Closes an open cell editor, its text going into the cell.
    void commitGridEditor();
    QString FMode = QStringLiteral("N");
    QString FTablespaceName, FUserName, FServerName;
    QString FFolder, FExtension;
    zelvar::dba::TabSpaceValues FLoaded;
    // Used megabytes of the loaded files, in grid order.
    QList<double> FUsedMb;
    TListViewEx* popupList() const;
    bool FLoading = false;
    bool FShown = false;
    TScriptStatementList FStatements;
};
