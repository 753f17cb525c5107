#pragma once
// The classic import wizard: mode, dump file with its header and the users and tables
// to import (typed into two grids or chosen from those found in the dump), options,
// then the run with its console output in the log page (foreground) or through the
// host (background).
#include "actionmodule/DumpInfo.h"

#include <QDialog>
#include <QPointer>

class QAction;
class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class TWextable;

namespace zelvar::dumpkit {

struct ImportOptions;
struct ClassicOptionFields;

// The settings path (TELO.CFG) of the import wizard, taken from id 4 when it is created.
QString& importSettingsPath();

// The file's size in bytes from its directory entry; -1 when there is no such file.
qint64 GetFileSize64(const QString& path);
// Whether the widget shows its vertical (kind 1) or horizontal scroll bar.
bool IsScrollBarVisible(QWidget* window, int kind);

class TfrmMainImp : public QDialog {
public:
    explicit TfrmMainImp(QWidget* parent = nullptr);
    ~TfrmMainImp() override;

    // The open import wizard (set while it is shown by OnMenuClick), or nullptr.
    static QPointer<TfrmMainImp>& instance();

    void OutputStartEvent();
    // The background run's announcement: the start line, then, when the background box
    // is checked, the note and the end of the wizard.
    void AnnounceBackgroundRun();

    int FMode = 2;
    QString ParFile, LogFile;
    int uCol = -1, uRow = -1, tCol = -1, tRow = -1;
    TDumpInfo DumpInfo;

    QStackedWidget* PageControl = nullptr;
    QLabel *lblTitle = nullptr, *lblExplanation = nullptr;
    QPushButton *btnBack = nullptr, *btnNext = nullptr, *btnCancel = nullptr, *btnHelp = nullptr,
                *btnDumpView = nullptr;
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
    QRadioButton *rbLogonUser = nullptr, *rbUserSpecify = nullptr;
    QLineEdit *InpUser = nullptr, *InpPass = nullptr;
    QLineEdit *InpBuffer = nullptr, *InpRecordLength = nullptr;
    QCheckBox *cbxGrants = nullptr, *cbxIndexes = nullptr, *cbxRows = nullptr, *cbxConstraints = nullptr;
    QButtonGroup* rgIncType = nullptr;
    QLineEdit* InpIndexFile = nullptr;
    QPushButton* btnIndexFile = nullptr;
    QCheckBox *cbxIgnore = nullptr, *cbxCommit = nullptr, *cbxDestroy = nullptr;
    QPushButton* btnInit = nullptr;
    QCheckBox *cbxBackground = nullptr, *cbxParDelete = nullptr, *cbxLogDelete = nullptr;
    QLineEdit* InpProgram = nullptr;
    QPushButton* btnProgram = nullptr;
    QPlainTextEdit* LogText = nullptr;

    int currentPage() const;
    ImportOptions formOptions() const;
    ClassicOptionFields classicFields() const;
    void AppendLog(const QString& chunk);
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
    void showEvent(QShowEvent* event) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildModePage();
    QWidget* buildObjectPage();
    QWidget* buildOptionPage();
    QWidget* buildLogPage();
    TWextable* makeGrid(QWidget* parent, const char* name, const QStringList& titles);
    void applyOptions(const ImportOptions& options);
    void showPage(int tag);
    void pageChanged();
    void modeClicked(int tag);
    void nextClicked();
    void backClicked();
    bool checkObjectPage();
    void dumpFileClicked();
    void indexFileClicked();
    void programClicked();
    void dumpViewClicked();
    void userChoiceClicked();
    void gridMenuAboutToShow(TWextable* grid);
    bool validate();
    void runImport();
    void runForeground(const QString& commandLine, const QString& runFile);

    bool running_ = false;
    bool closeAfterRun_ = false;
    bool announced_ = false;
    bool enterMoving_ = false;
};

// OnMenuClick's command 1: the wizard, shown modally and freed.
void showImportWizard();

} // namespace zelvar::dumpkit
