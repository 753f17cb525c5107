#pragma once
// TfrmSQLLoader: the wizard of the database's bulk loader. It either writes loader
// control and data files for the tables chosen in the object browser, or runs the
// loader program on a control file (and a data file) and shows the loader's log.
//
// A load passes the logon in the parameter file LOAD.PAR beside the control file: the
// file is created readable by its owner alone, the program is given nothing but
// PARFILE=<path>, and the file is deleted when the run ends, however it ended.
#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QToolButton;
class TNumberEdit;
class TToolThreadBase;
struct ConsoleRunResult;

class TfrmSQLLoader : public QDialog {
public:
    // The pages by their Tag.
    enum Page { pgModeSelect = 1, pgDataSelect = 2, pgDataLoad = 3, pgLog = 4 };

    explicit TfrmSQLLoader(QWidget* owner = nullptr);
    ~TfrmSQLLoader() override;

    // The selected tables, one "owner.table" per line.
    void SetObjectList(const QStringList& list) { FObjectList = list; }

    QStackedWidget* pcWizard = nullptr;
    QWidget* tabModeSelect = nullptr;
    QWidget* tabDataSelect = nullptr;
    QWidget* tabDataLoad = nullptr;
    QWidget* tabLog = nullptr;
    QLabel* Label3 = nullptr; // page title
    QLabel* Label4 = nullptr; // page comment
    // page 1
    QRadioButton* rbOutputData = nullptr;
    QLabel* lblOutputData = nullptr;
    QRadioButton* rbLosder = nullptr;
    QLabel* lblLoader = nullptr;
    // page 2
    QLineEdit* InpOutFolder = nullptr;
    QToolButton* btnFolderDialog1 = nullptr;
    QCheckBox* cbxCtlFile = nullptr;
    QCheckBox* cbxDataFile = nullptr;
    QRadioButton* rbAddCtl = nullptr;
    QRadioButton* rbFileOut = nullptr;
    QCheckBox* cbxAddOwner = nullptr;
    // page 3
    QLineEdit* InpCtlFile = nullptr;
    QLabel* lblDataFile = nullptr;
    QLineEdit* InpDataFile = nullptr;
    QLineEdit* InpProgram = nullptr;
    QToolButton* btnFolderDialog2 = nullptr;
    QToolButton* btnFolderDialog3 = nullptr;
    QToolButton* btnFolderDialog4 = nullptr;
    QLabel* imgHint = nullptr;
    QLabel* lblHint = nullptr;
    QRadioButton* rbLogonUser = nullptr;
    QRadioButton* rbUserSpecify = nullptr;
    QLineEdit* InpUser = nullptr;
    QLineEdit* InpPass = nullptr;
    TNumberEdit* InpDiscardMax = nullptr;
    TNumberEdit* InpSkip = nullptr;
    TNumberEdit* InpLoad = nullptr;
    TNumberEdit* InpErrors = nullptr;
    TNumberEdit* InpRows = nullptr;
    TNumberEdit* InpBindSize = nullptr;
    QCheckBox* cbxDirect = nullptr;
    QCheckBox* cbxParallel = nullptr;
    QPushButton* btnInit = nullptr;
    // page 4
    QPlainTextEdit* LogText = nullptr;
    QPushButton* btnBack = nullptr;
    QPushButton* btnNext = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnHelp = nullptr;

    // The page shown (its Tag).
    int CurrentPage() const;

    void btnNextClick();
    void btnBackClick();
    // The export page's rule: which choices are open and whether the export can start.
    void OptionClick();
    // Shows or hides the hint that the control file carries its data, and with it the
    // data file's field; an empty name changes nothing.
    void InlineDataTest(const QString& controlFile);
    void InpCtlFileExit();
    // Browse buttons of the load page by their Tag: 1 control file, 2 data file, 3 program.
    void btnFolderDialogClick(int tag);
    void btnFolderDialog1Click();
    void btnInitClick();
    void rbUserClick();

    // Whether the loader program runs.
    bool Running() const { return FThread != nullptr; }
    // The lines of the parameter file for the load page's choices.
    QStringList ParameterLines() const;
    // LOAD.PAR in the control file's folder, and the log the loader writes.
    QString ParameterFileName() const;
    QString LogFileName() const;
    // The program and its only argument "PARFILE=<parameter file>", as the runner splits
    // the command line.
    QString CommandLine() const;
    // Called when a load has ended (on the GUI thread).
    std::function<void()> OnRunEnded;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void buildControls();
    void ShowPage(int page);
    void ExportFiles();
    bool CheckLoadInputs();
    void StartLoad();
    void LoadEnded(bool started, bool cutShort, const ConsoleRunResult& result);
    bool WriteParameterFile();
    void SetRunButtons(bool enabled);

    QStringList FObjectList;
    bool FShown = false;
    TToolThreadBase* FThread = nullptr;
    QString FLogFile;
    QString FParameterFile;
};

// The wizard while it is shown (null otherwise).
extern TfrmSQLLoader* frmSQLLoader;

namespace zelvar::objecteditors {
// Registers TfrmSQLLoader with the window openers: shown modally with the lines of
// the selected tables.
void registerSQLLoaderWizard();
} // namespace zelvar::objecteditors
