#pragma once
// TfrmTrcOutput: the wizard that formats a session's server trace file with the trace
// formatter (TKPROF) and shows the result. Page 1 names the trace file, page 2 takes the
// sort keys and options, page 3 shows the formatted output.
#include <QDialog>
#include <QStringList>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QToolButton;
class TEditorEx;
namespace zelvar::shell {
class ReadOnlyEditorMenu;
}
class TToolThreadBase;
struct ConsoleRunResult;

// What the argument text is built from.
struct TTraceFormatOptions {
    QString traceFile;
    QString outputFile;
    QStringList sortEntries; // chosen entries, full text ("execpu 実行処理 CPU時間")
    QString print;
    bool aggregate = true;
    bool sys = true;
    bool explain = true;
    QString table;
    QString user; // the EXPLAIN logon
    QString password;
    QString server;
};

class TfrmTrcOutput : public QDialog {
public:
    explicit TfrmTrcOutput(QWidget* owner = nullptr);
    ~TfrmTrcOutput() override;

    void SetSessionId(int sid) { FSessionId = sid; }
    void SetSerialNo(int serial) { FSerialNo = serial; }

    // The 23 sort entries in their default order.
    static const QStringList& DefaultSortList();
    // The argument text: trace file in single quotes, output file, SORT=(...) [PRINT=n],
    // AGGREGATE=, SYS=, and with explain TABLE= and EXPLAIN=user/password@server; with
    // passwordOnInput EXPLAIN=user@server, the password going to the program's input.
    static QString BuildArguments(const TTraceFormatOptions& options, bool passwordOnInput = false);
    // Whether the program is the formatter of the program folder's client home, which reads
    // the EXPLAIN password from its standard input (another formatter takes it in EXPLAIN=).
    static bool IsOwnFormatter(const QString& program);
    // The text split at blanks outside quotes and parentheses, the quotes removed.
    static QStringList SplitArguments(const QString& text);

    QStackedWidget* pages = nullptr;
    QLabel* lblTitle = nullptr;
    QLabel* lblComment = nullptr;
    QLineEdit* InpTrcFile = nullptr;
    TEditorEx* TrcFile = nullptr;
    QLineEdit* InpProgram = nullptr;
    QCheckBox* cbxExplain = nullptr;
    QRadioButton* rbLogonUser = nullptr;
    QRadioButton* rbUserSpecify = nullptr;
    QLineEdit* InpUser = nullptr;
    QLineEdit* InpPass = nullptr;
    QLineEdit* InpTable = nullptr;
    QListWidget* lbxItem = nullptr;
    QListWidget* lbxSelItem = nullptr;
    QPushButton* btnAddItem = nullptr;
    QPushButton* btnDeleteItem = nullptr;
    QPushButton* btnAllDelete = nullptr;
    QLineEdit* InpPrint = nullptr;
    QCheckBox* cbxAggregate = nullptr;
    QCheckBox* cbxSys = nullptr;
    QCheckBox* cbxFileDelete = nullptr;
    TEditorEx* TrcText = nullptr;
    QPushButton* btnBack = nullptr;
    QPushButton* btnNext = nullptr;
    QPushButton* btnClose = nullptr;
    QPushButton* btnHelp = nullptr;
    QToolButton* btnFolderDialog1 = nullptr; // browse for the trace file
    QToolButton* btnFolderDialog4 = nullptr; // browse for the formatting program
    // Copy, select all and options of the two panes.
    zelvar::shell::ReadOnlyEditorMenu* TrcFileMenu = nullptr;
    zelvar::shell::ReadOnlyEditorMenu* TrcTextMenu = nullptr;

    void NextClick();
    void BrowseTraceFile();
    void BrowseProgram();
    void BackClick();
    void AddItems();
    void DeleteItems();
    void DeleteAllItems();
    void ExplainClick();
    bool Running() const { return FThread != nullptr; }
    QString OutputFile() const { return FOutputFile; }
    // Called when the run has ended (on the GUI thread).
    std::function<void()> OnRunEnded;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void ShowPage(int page);
    bool CheckOptions();
    void StartRun();
    void RunEnded(bool started, const ConsoleRunResult& result);
    void UpdateSortButtons();
    void LoadSettings();
    void SaveSettings();
    bool ShowTraceFile(const QString& path);
    // The file chosen in the open dialog, starting at the current one (or the base
    // folder); empty when cancelled or when the chosen name does not exist (told).
    QString BrowseFile(const QString& current, const QString& filter, const QString& suffix);

    int FSessionId = 0;
    int FSerialNo = 0;
    bool FShown = false;
    QString FTraceFile;
    QString FOutputFile;
    TToolThreadBase* FThread = nullptr;
    QString FErrorFile; // the formatter's standard error of the run
};

// Opens the wizard modally for the session and frees it.
void ShowTraceWizard(QWidget* owner, int sid, int serial);
