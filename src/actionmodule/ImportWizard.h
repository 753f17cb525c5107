#pragma once
// The classic import wizard: mode, dump file with its header and the users and tables
// to import (typed into two grids or chosen from those found in the dump), options,
// then the run with its console output in the log page (foreground) or through the
// host (background).
#include "actionmodule/DumpInfo.h"
#include "actionmodule/WizardFrame.h"

#include <QPointer>

class QAction;
class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class TWextable;

namespace zelvar::dumpkit {

struct ImportOptions;


// The file's size in bytes from its directory entry; -1 when there is no such file.
qint64 GetFileSize64(const QString& path);
// Whether the widget shows its vertical (kind 1) or horizontal scroll bar.
bool IsScrollBarVisible(QWidget* window, int kind);

class TfrmMainImp : public WizardFrame {
public:
    explicit TfrmMainImp(QWidget* parent = nullptr);

    // The open import wizard (set while it is shown by OnMenuClick), or nullptr.
    static QPointer<TfrmMainImp>& instance();

    void OutputStartEvent() override;

    int uCol = -1, uRow = -1, tCol = -1, tRow = -1;
    TDumpInfo DumpInfo;

    // The controls, named as in the form (the frame's are in WizardFrame).
    QPushButton* btnDumpView = nullptr;
    QRadioButton *rbFull = nullptr, *rbUser = nullptr, *rbTable = nullptr;
    QLineEdit* InpDmpFile = nullptr;
    QPushButton* btnDumpFile = nullptr;
    QGroupBox* gbxDumpInfo = nullptr;
    QLabel *lblDateTime = nullptr, *lblMode = nullptr, *lblSize = nullptr, *lblDumpUser = nullptr,
           *lblVersion = nullptr;
    QLabel *lblUserGrid = nullptr, *lblTablesGrid = nullptr;
    TWextable *UserGrid = nullptr, *TablesGrid = nullptr;
    QMenu *UserMenu = nullptr, *TablesMenu = nullptr;
    QAction *AddUser1 = nullptr, *DelUser1 = nullptr, *ClearUser1 = nullptr;
    QAction *AddTables1 = nullptr, *DelTables1 = nullptr, *ClearTables1 = nullptr;
    QLineEdit *InpBuffer = nullptr, *InpRecordLength = nullptr;
    QCheckBox *cbxGrants = nullptr, *cbxIndexes = nullptr, *cbxRows = nullptr, *cbxConstraints = nullptr;
    QButtonGroup* rgIncType = nullptr;
    QLineEdit* InpIndexFile = nullptr;
    QPushButton* btnIndexFile = nullptr;
    QCheckBox *cbxIgnore = nullptr, *cbxCommit = nullptr, *cbxDestroy = nullptr;
    QPushButton* btnInit = nullptr;
    QCheckBox* cbxLogDelete = nullptr;

    ImportOptions formOptions() const;
    ClassicOptionFields classicFields() const;
    // The dump's header into the labels (leaving the field, Enter, the browse button).
    void ShowDumpHeader();
    // The users or tables chosen in the dump list window into the grids.
    void TakeDumpChoice(const QStringList& entries);
    // The grid menus' commands on the cell recorded by the last mouse press.
    void GridMenuCommand(TWextable* grid, int tag);
    void ClearGrid(TWextable* grid);
    void SetColumnWidths();
    // The pick list of the target users.
    QStringList& TargetUsers();
    // Whether the target cell's value is refused (not empty, not in the pick list).
    bool IsUnknownTarget(const QString& cell);

protected:
    PageText pageText(int page) const override;
    void pageShown(int page) override;
    void updateButtons() override;
    void nextOnPage(int page) override;
    void backClicked() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildModePage();
    QWidget* buildObjectPage();
    QWidget* buildOptionPage();
    TWextable* makeGrid(QWidget* parent, const char* name, const QStringList& titles);
    void applyOptions(const ImportOptions& options);
    void modeClicked(int tag);
    bool checkObjectPage();
    void dumpFileClicked();
    void indexFileClicked();
    void dumpViewClicked();
    void gridMenuAboutToShow(TWextable* grid);
    bool validate();
    void runImport();

    bool enterMoving_ = false;
};

// OnMenuClick's command 1: the wizard, shown modally and freed.
void showImportWizard();

} // namespace zelvar::dumpkit
