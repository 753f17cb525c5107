#pragma once
// The classic export wizard: mode, objects, options, then the run with its console
// output in the log page (foreground) or through the host (background).
#include <QDialog>
#include <QPointer>
#include <QStringList>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;

namespace zelvar::dumpkit {

struct ExportOptions;

class TfrmMainExp : public QDialog {
public:
    explicit TfrmMainExp(QWidget* parent = nullptr);
    ~TfrmMainExp() override;

    // The open export wizard (set while it is shown by OnMenuClick), or nullptr.
    static QPointer<TfrmMainExp>& instance();

    // The start line of a run in the event log.
    void OutputStartEvent();
    // The background run's announcement: the start line, then, when the background box
    // is checked, the note and the end of the wizard.
    void AnnounceBackgroundRun();

    int FMode = 2;
    QStringList AllObjectList;
    QString ParFile, LogFile;

    // The controls, named as in the form.
    QStackedWidget* PageControl = nullptr;
    QLabel *lblTitle = nullptr, *lblExplanation = nullptr;
    QPushButton *btnBack = nullptr, *btnNext = nullptr, *btnCancel = nullptr, *btnHelp = nullptr;
    QRadioButton *rbFull = nullptr, *rbOwner = nullptr, *rbTable = nullptr;
    QListWidget *lbxAllObject = nullptr, *lbxSelObject = nullptr;
    QPushButton *btnAllAdd = nullptr, *btnAddItem = nullptr, *btnDeleteItem = nullptr,
                *btnAllDelete = nullptr;
    QCheckBox* cbxAllUser = nullptr;
    QLineEdit* InpDmpFile = nullptr;
    QPushButton* btnDumpFile = nullptr;
    QRadioButton *rbLogonUser = nullptr, *rbUserSpecify = nullptr;
    QLineEdit *InpUser = nullptr, *InpPass = nullptr;
    QLineEdit *InpBuffer = nullptr, *InpRecordLength = nullptr;
    QLabel *lblBuffer = nullptr, *lblBufferUnit = nullptr;
    QCheckBox *cbxGrants = nullptr, *cbxIndexes = nullptr, *cbxRows = nullptr, *cbxConstraints = nullptr,
              *cbxTriggers = nullptr, *cbxCompress = nullptr, *cbxConsistent = nullptr, *cbxDirect = nullptr;
    QButtonGroup* rgStatistics = nullptr;
    QPushButton* btnInit = nullptr;
    QCheckBox *cbxBackground = nullptr, *cbxParDelete = nullptr, *cbxLogDelete = nullptr;
    QLineEdit* InpProgram = nullptr;
    QPushButton* btnProgram = nullptr;
    QPlainTextEdit* LogText = nullptr;

    int currentPage() const;
    // The options as the form holds them.
    ExportOptions formOptions() const;
    // The appending output routine of the foreground run.
    void AppendLog(const QString& chunk);

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildModePage();
    QWidget* buildObjectPage();
    QWidget* buildOptionPage();
    QWidget* buildLogPage();
    void applyOptions(const ExportOptions& options);
    void showPage(int tag);
    void pageChanged();
    void updateButtons();
    void modeClicked(int tag);
    void nextClicked();
    void backClicked();
    void readCandidates();
    void fillAllObjects();
    void moveSelected(QListWidget* from, QListWidget* to);
    void allUserClicked();
    void userChoiceClicked();
    void directClicked();
    void dumpFileClicked();
    void programClicked();
    bool validate();
    void runExport();
    void runForeground(const QString& commandLine, const QString& runFile);

    bool running_ = false;
    bool closeAfterRun_ = false;
    bool announced_ = false;
};

// OnMenuClick's command 2: the wizard, shown modally and freed.
void showExportWizard();

} // namespace zelvar::dumpkit
