#pragma once
// The data-pump export and import wizards. The tools write their dump and log files on
// the server, into directory objects, so the wizards list the server's directories
// and take file names only. Without the full export (import) role a user may only
// work on the own schema.
#include "actionmodule/DataPumpParameters.h"
#include "actionmodule/WizardFrame.h"

#include <QList>
#include <QPointer>

class QButtonGroup;
class QComboBox;

namespace zelvar::dumpkit {

// A directory object of the server.
struct TDirectoryInfo {
    QString DIRECTORY, PATH;
};

// What the two wizards share: the mode page with the role panel, the directory and
// file part and the run options of page 3, and the run.
class DataPumpWizard : public WizardFrame {
public:
    void OutputStartEvent() override;

    QRadioButton *rbFull = nullptr, *rbOwner = nullptr, *rbTable = nullptr, *rbTablespace = nullptr;
    QLabel* lblFullHint = nullptr;
    QGroupBox* gbxMode = nullptr;
    QWidget* pnlFullErr = nullptr;
    QComboBox *cmbDirectories = nullptr, *cmbLogFileDirectories = nullptr;
    QLineEdit *InpDumpFile = nullptr, *InpLogFile = nullptr, *InpNlsLang = nullptr;
    QCheckBox* cbxLogFile = nullptr;
    QGroupBox* gbxLogFile = nullptr;
    QButtonGroup* gbxContent = nullptr;

    // The texts that tell the two wizards apart.
    struct Texts {
        const char* objectName;
        QString caption, toolWord, tag;
        int helpContext;
        QString role;
        QString modeCaptions[4], modeHints[4];
        QString panelLines[3];
        QString pages[4][2];
        QString contentCaption;
    };

protected:
    DataPumpWizard(const Texts& texts, QWidget* parent);

    // The role test, run on creation: the panel, the full mode and the mode group follow.
    void roleTest();
    // The logon user as the dictionary names it.
    static QString dictionaryUser();
    // Reads the server's directory objects into both combo boxes (with their paths
    // when withPaths) and selects DATA_PUMP_DIR; a failure is shown as an error.
    void readDirectories(bool withPaths);
    // The stored directory: selected when the list holds it, none otherwise; an empty
    // value leaves the selection.
    static void selectStoredDirectory(QComboBox* combo, const QString& stored);
    void logFileClicked();

    QWidget* buildModePage();
    // Directory, dump file and the log-file group.
    void addFileRows(QVBoxLayout* layout, QWidget* page);
    QGroupBox* buildContentGroup(QWidget* page);
    // Background, keep the parameter file, the hidden NLS_LANG, the program.
    void addRunRows(QVBoxLayout* layout, QWidget* page);

    PageText pageText(int page) const override;
    void backClicked() override;
    // Whether the mode has no object page: the full mode and, without the role, the
    // schema mode.
    bool skipsObjectPage() const;
    // The not-set check, then the file names, which must hold no folder part.
    bool validateRun();
    // The confirmed run: the kept parameter file without the logon in DATA, the tool's
    // own owner-only file with it, then the foreground run or the host's.
    void runTool(const QStringList& lines, bool background, bool keepParameterFile, const QString& program,
                 bool (*hostRun)(const QString&, const QString&, bool));
    void modeChanged(int tag);
    virtual void clearSelection() = 0;

    bool FullRole = false;
    QList<TDirectoryInfo> DirectoryList;

private:
    Texts texts_;
};

class TfrmMainExpdp : public DataPumpWizard {
public:
    explicit TfrmMainExpdp(QWidget* parent = nullptr);
    static QPointer<TfrmMainExpdp>& instance();

    bool ExpFull() const { return FullRole; }
    const QList<TDirectoryInfo>& directories() const { return DirectoryList; }
    DataPumpExportOptions formOptions() const;

protected:
    void formShow() override;
    void pageShown(int page) override;
    void updateButtons() override;
    void nextOnPage(int page) override;
    void clearSelection() override;

private:
    QWidget* buildOptionPage();
    void directoryHint(QComboBox* combo);
    void readCandidates();
    void run();
};

class TfrmMainImpdp : public DataPumpWizard {
public:
    explicit TfrmMainImpdp(QWidget* parent = nullptr);
    static QPointer<TfrmMainImpdp>& instance();

    bool ImpFull() const { return FullRole; }
    DataPumpImportOptions formOptions() const;

    QLineEdit* InpSourceObject = nullptr;
    QComboBox* CmbTargetObject = nullptr;
    QLabel *lblArrow = nullptr, *lblTarget = nullptr;
    QCheckBox *cbxTableExistsAction = nullptr, *cbxReuseDatafiles = nullptr;
    QGroupBox* gbxTableExistsActionBox = nullptr;
    QButtonGroup* gbxTableExistsAction = nullptr;

protected:
    void formShow() override;
    void pageShown(int page) override;
    void updateButtons() override;
    void nextOnPage(int page) override;
    void clearSelection() override;

private:
    QWidget* buildObjectPage();
    QWidget* buildOptionPage();
    void addEntry();
    void deleteEntries();
    void tableExistsActionClicked();
    void run();
};

// OnMenuClick's commands 4 and 3: the wizards, shown modally and freed.
void showExportDpWizard();
void showImportDpWizard();

} // namespace zelvar::dumpkit
