#pragma once
// TfrmSQLEditor: the MDI child window in which the user writes and runs SQL. Each
// window has its own file name, editor text, result and run state; all of them share
// the one database session of the data module.
//
// SQLEditor.cpp builds the window (layout, creation, showing, closing, the split
// editor and the editor events); SQLEditorRun.cpp runs a script statement by
// statement; SQLEditorMessages.cpp holds the message list, timings, error location
// and the completion dialog.
#include "components/EditorEx.h"
#include "core/Lookups.h"
#include "core/ScriptSplitter.h"
#include "platform/TextEncoding.h"
#include "shell/BaseClassMDIForm.h"
#include "shell/InpBind.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QMenu;
class QAction;
#include <QSplitter>
class QStatusBar;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QVBoxLayout;
class TDataSourceEx;

class TOCIQuery;
class TOCISysDbmsOutput;
class EDatabaseError;
class TVDBGrid;
class TDBGridFrame;
class TQBArea;
namespace zelvar::sqleditor {
class TCompletion;
// What running one statement gave, for its report.
struct StatementOutcome {
    uint8_t kind = 0;
    qint64 parseTime = 0;
    qint64 execTime = 0;
    int rows = 0;
    QStringList output; // the DBMS_OUTPUT lines it left
};
} // namespace zelvar::sqleditor
class TDirMonitor;
class TSidePane;
class TTreeList;
class QHeaderView;
#include "platform/ExplainPlanFile.h"

class TfrmSQLEditor : public TfrmBaseClassMDIForm {
public:
    // Builds the window and runs FormCreate; the window frees itself when closed.
    explicit TfrmSQLEditor(QWidget* owner = nullptr);
    ~TfrmSQLEditor() override;

    // --- controls (object names as given) --------------------------------------------
    QWidget* pnlButtons = nullptr;
    QWidget* pnlEditorButton1 = nullptr;
    QWidget* pnlEditorButton2 = nullptr;
    QToolButton* btnGO = nullptr;
    QToolButton* btnEnd = nullptr;
    QToolButton* btnResult = nullptr;
    QToolButton* btnSplit = nullptr;
    QToolButton* btnDBMS_OUTPUT = nullptr;
    QToolButton* btnShowEditorButton = nullptr;
    QToolButton* btnShowEditor = nullptr;
    QToolButton* btnShowDesignView = nullptr;
    QToolButton* btnUseSQLPlusCmd = nullptr;
    QToolButton* btnDebug = nullptr;
    QToolButton* btnExtension = nullptr;
    QWidget* pnlBase = nullptr;
    QWidget* pnlSQLEditor = nullptr;
    QWidget* pnlEditor = nullptr;
    QSplitter* HSplitter3 = nullptr;
    QWidget* pnlGrid = nullptr;
    QWidget* pnlSQLBuilder = nullptr;
    TEditorEx* SQLText = nullptr;
    QTabWidget* PageResult = nullptr;
    QWidget* tabResultDataSheet = nullptr;
    QWidget* tabExplanPlan = nullptr;
    QWidget* tabMessage = nullptr;
    QWidget* pnlTeloButton = nullptr;
    QToolButton* btnVertical = nullptr;
    QToolButton* btnEdit = nullptr;
    QToolButton* btnTransaction = nullptr;
    QToolButton* btnCommit = nullptr;
    QToolButton* btnRollback = nullptr;
    QToolButton* btnData = nullptr;
    QToolButton* btnHeader = nullptr;
    QWidget* pnlResult = nullptr;
    QTreeWidget* lvOutput = nullptr;
    QStatusBar* StatusBar = nullptr;
    QLabel* Status;     // the icon over the first status panel
    QLabel* StatusText; // status panel 1
    // The design view: the diagram pane and its hidden line diagnostics.
    QWidget* pnlDiagram = nullptr;
    TQBArea* QBArea = nullptr;
    QLabel* lblLinkInfo = nullptr;

    // --- own state ---------------------------------------------------------------------
    QString FileName;
    // The encoding of the file the text was opened from, kept when it is saved; a new
    // text is written in the program's code page.
    zelvar::platform::TextEncoding FileEncoding;
    QString LastFolder;
    int CompareRole = -1;
    bool SwallowKeyPress = false;
    bool ExtensionMode = false;
    bool DebugMode = false;
    int HistoryPosition = -1;

    // Run state.
    QStringList ScriptLines;
    TScriptStatementList Statements;
    QStringList CurrentStatement;
    QStringList VariableNames;
    // The values entered last in the variables dialog; kept from run to run.
    TBeforeBindList BindValues;
    // The result grid frame in the data-sheet tab; its query runs the statements.
    TDBGridFrame* ResultFrame = nullptr;
    int LastStatementKind = 0;
    int ErrorCount = 0;
    bool ShowDoneDialog = true;
    int StatementStart = -1;
    int StatementLength = 0;
    double ErrorPosition = -1;
    int ErrorLine = 0;
    int ErrorColumn = 0;
    int RowsProcessed = 0;
    bool ResultCurrent = false;
    int RunEditorTag = 1;
    bool HighResolutionTimer = true;
    QStringList LastHistoryText;

    // Design view state: no unsaved change of the design, and the full names offered
    // by the design grid's table column.
    bool DesignSaved = true;
    bool AggregateMode = false;
    QStringList TablePickList;
    // The current design file, empty for a new design.
    QString QueryFileName;

    // The side pane's two folder watches (explorer root, favourites folder); a run
    // pauses them and gives them back their state. Owned by the side pane.
    TDirMonitor* FolderMonitor1 = nullptr;
    TDirMonitor* FolderMonitor2 = nullptr;

    // The result's query (on the data module's session) and the DBMS_OUTPUT reader.
    TOCIQuery* ResultQuery() const { return FQuery; }
    TVDBGrid* ResultGrid() const { return FGrid; }

    // --- handlers ------------------------------------------------------------------------
    void FormCreate();
    void FormShow();
    void FormActivate();
    void FormDeactivate();
    void FormCloseQuery(bool& canClose);
    bool CloseQuery() override
    {
        bool canClose = true;
        FormCloseQuery(canClose);
        return canClose;
    }
    void FormDestroy();
    void FormResize();
    // The button panel as high as its rows: the first bar's and the editing bar's while it is
    // shown (each more than one in a narrow window).
    void FitButtonPanel();
    void Split1Click();
    void btnChangeParenMarkClick();
    void SQLTextChange();
    void SQLTextDblClick(TEditorEx* view);
    void SQLTextEnter(TEditorEx* view);
    // True when the key was handled here.
    bool SQLTextKeyDown(TEditorEx* view, int key, Qt::KeyboardModifiers shift);
    // Whether a drag from the source is accepted, and the drop of its selection.
    bool SQLTextDragOver(QObject* source) const;
    void SQLTextDragDrop(TEditorEx* view, QObject* source, const QPoint& point);

    // --- views -----------------------------------------------------------------------------
    TEditorEx* ActiveEditor() const;
    TEditorEx* OtherEditor() const;
    bool IsSplit() const { return FSecondView != nullptr; }
    TEditorEx* SecondView() const { return FSecondView; }
    void SplitEditor();
    void UnsplitEditor();
    QSplitter* EditorSplitter() const { return FEditorSplitter; }
    void EditorSplitterMoved();
    void FocusRunEditor();
    void ShowDesignView(bool visible);
    void CreateResultFrame(QWidget* parent);
    void InitResultPane();
    void UntitledCaption();

    // --- status line and result pane -----------------------------------------------------
    void ShowStatus(int icon, const QString& text);
    void ShowStatusIcon(bool hide);
    void ClearStatus();
    void ShowResultPane(bool visible);
    // Shows the data-sheet, explain and message tabs as given.
    void ShowResultTabs(bool dataSheet, bool explain, bool message);
    void UpdateCommandStates();

    // --- script execution ----------------------------------------------------------------
    void QueryGoExecute(QObject* sender = nullptr);
    QString GetSQLText(TEditorEx* view) const;
    bool ExecuteStatement(const QStringList& statement, QStringList& macros, uint8_t isBlock, uint8_t& kind);
    // Runs the statements from the given one on the session's worker as long as they need
    // nothing of this thread (no variables, no query grid, no question), reporting them
    // here as they end; gives the index of the first statement left to ExecuteStatement.
    // endRun is set when the run is to stop.
    qsizetype RunStatementBatch(qsizetype from, bool& endRun);
    void ReportStatementSuccess();
    // False when the run is to stop.
    bool AskContinueAfterError();
    static bool IsDdlKind(int kind);
    static bool IsPlSqlBlockText(const QStringList& lines);
    bool IsTextChangedSinceHistory(const QStringList& lines) const;

    // --- substitution variables (SubstitutionVariables.cpp) --------------------------------
    void FindSubstitutionVariables(const QStringList& lines);
    // The statement with the remembered substitution values put in; the editor shows it too.
    QString ReplaceSubstitutionVariables(const QStringList& lines);

    // --- messages, timings and errors ----------------------------------------------------
    void AddOutputMessage(int kind, int line, const QString& text, const QString& source, int column);
    QString FormatElapsedTime(qint64 duration) const;
    double GetParseErrorPosition(const QStringList& lines);
    void LocateErrorPosition(const QStringList& lines);
    // The message list's jump to an error and its copy (OutputMessages.cpp).
    void lvOutputDblClick();
    void MegCopy1Click();

    // The session's error event installed by every SQL editor: shows the error text.
    static void ShowSessionError(const QString& message);
    // Shows the error boxes that statements on other threads left for the GUI thread,
    // so that a question asked next stands after them, not under them.
    static void ShowPendingSessionErrors();

    // --- editor commands (EditorCommands.cpp) ----------------------------------------------
    bool RowMarkSet[10] = {};
    QString FindText;
    QString ReplaceText;
    unsigned SearchOptions = 0;
    bool SearchStarted = false;
    int SearchStartRow = 0;
    int SearchStartColumn = 0;
    // The text as it was before the last SQL format, for undo format.
    QString PreFormatText;
    bool HasPreFormatText = false;
    QMenu* EditorPopup = nullptr;
    zelvar::sqleditor::TCompletion* Completion = nullptr;
    void Undo1Click();
    void Redo1Click();
    void Cut1Click();
    void Copy1Click();
    void Paste1Click();
    void SelectAll1Click();
    void SetMarks0Click(int tag);
    void JumpMarks0Click(int tag);
    void Next1Click();
    void Prior1Click();
    void ClearMarks1Click();
    void SetRowMarks1Click();
    void ToggleBookmark(int n);
    bool RowHasBookmark(int row) const;
    void ClearBookmarks();
    int BookmarkCount() const;
    void Comment1Click();
    void UnComment1Click();
    void TabIndent1Click();
    void TabUnIndent1Click();
    void btnUpperCaseClick();
    void btnLowerCaseClick();
    void btnChangeCaseClick();
    void btnInitCapClick();
    void Formater1Click();
    void btnUnFormaterClick();
    void Find1Click(int tag);
    void FindNext1Click();
    void FindPrior1Click();
    void FindClear1Click();
    void JumpHome1Click();
    void JumpEnd1Click();
    void JumpRow1Click();
    void EditProhibit1Click();
    void ChangeViewMark1Click();
    void ChangeParenMark1Click();
    void UseSQLPlusCmd1Click();
    // The command keys of the editor panes; true when the key ran a command.
    bool EditorCommandKey(TEditorEx* view, int key, Qt::KeyboardModifiers mods, bool run = true);
    void UpdateEditorCommandStates();
    void UpdateEditorStatusBar();
    // --- file commands and menus (EditorFiles.cpp, EditorMenus.cpp) -----------------------
    QToolButton* btnNew = nullptr;
    QToolButton* btnOpen = nullptr; // its drop-down is HistoryPopup
    QToolButton* btnSave = nullptr;
    QToolButton* btnPrint = nullptr;
    QToolButton* btnPreview = nullptr;
    QToolButton* btnExportData = nullptr;
    QToolButton* btnSQLPrior = nullptr;
    QToolButton* btnSQLNext = nullptr;
    QToolButton* btnHistory = nullptr;
    QToolButton* btnSQLClear = nullptr;
    QMenu* HistoryPopup = nullptr;
    QMenu* SourceConv1 = nullptr;
    QMenu* FileHistory1 = nullptr;
    QMenu* Favorites1 = nullptr;
    QMenu* CompareText1 = nullptr;
    QMenu* PastePopupPopup = nullptr;
    // The other editors offered by the compare submenu, by item tag.
    QList<QPointer<TfrmSQLEditor>> ComparePartners;
    void createFileCommands();
    void btnEndClick();
    void btnNewClick();
    void btnOpenClick();
    void btnSaveClick();
    void Replacement1Click();
    // True when the text was saved.
    bool SaveEditor();
    // Writes the active view's lines and makes the file the window's; false (after
    // showing why) when the file could not be written.
    bool SaveEditorToFile(const QString& fileName);
    // Loads the file into the active view; *encoding, when given, receives its encoding.
    void LoadEditorFile(const QString& fileName, zelvar::platform::TextEncoding* encoding = nullptr);
    void btnSQLPriorClick();
    void btnSQLNextClick();
    void btnHistoryClick();
    void btnSQLClearClick();
    void btnExtensionClick();
    void EditorPopupPopup();
    void PastePopupPopupPopup();
    void ShowClipCatcher1Click();
    void SavePoint1Click();
    void Option1Click();
    void ShowPropertie1Click();
    void SelCount1Click();
    void BuildSourceConvMenu();
    void FileHistoryItemClick(int index);
    void CompareTextItemClick(int index);
    void DeleteFileHistoryClick();
    // The editor pop-up on a pane's right click (the second pane gets it when split).
    void AttachEditorPopup(TEditorEx* view);
    // The window's menus in the main menu bar while it is active: "SQL(&S)" and
    // "お気に入り(&A)", each prepared when it opens.
    QMenu* miSQL = nullptr;
    QMenu* miFavorites = nullptr;
    void createMainMenus();
    void miSQLClick();
    void miFavoritesClick();

    // --- side pane (SidePane.cpp) ---------------------------------------------------------
    TSidePane* pnlTeloWindow = nullptr;
    void OpenSqlFile(const QString& fileName);
    void SetSQLText(const QString& text);
    void ApplySettings();
    void BuildFileHistoryMenu(QMenu* menu);
    void FillFavoritesMenu(QMenu* menu);
    void FillCompareMenu(QMenu* menu);
    void OpenFavoriteItem(const QString& caption);
    // Puts a name at the caret with the blanks around it that keep it a word.
    void InsertNameAtCaret(const QString& text);
    // --- execution plan and the SQL*Plus run (SQLEditorExplain.cpp) ----------------------
    QToolButton* btnExplan = nullptr;
    QToolButton* btnSQLPlus = nullptr;
    TTreeList* tlExplan = nullptr;
    QHeaderView* hcExplan = nullptr;
    QMenu* ExplanPlanPopup = nullptr;
    QAction* Open2 = nullptr;
    QAction* SaveExplan2 = nullptr;
    QAction* Property2 = nullptr;
    QAction* Help2 = nullptr;
    // The plan rows of the last explain.
    QList<TExplainRow> ExplainRows;
    void ExplanGoExecute();
    bool ExplainFirstStatement();
    void FreeExplainRows();
    void ExplanPlanPopupPopup();
    void tlExplanDblClick();
    void Open2Click();
    void SaveExplan2Click();
    void tlExplanExit();
    void hcExplanMouseUp();
    void btnSQLPlusClick();
    // --- result pane commands, toggles, splitters and printing (ResultPane.cpp) ----------
    QToolButton* btnHelp = nullptr;
    QMenu* GridPopup = nullptr;
    QMenu* Task2 = nullptr;
    QAction* Print2 = nullptr;
    QAction* Preview2 = nullptr;
    QAction* ExportData2 = nullptr;
    QAction* Cut2 = nullptr;
    QAction* Copy2 = nullptr;
    QAction* Paste2 = nullptr;
    QAction* DoNull2 = nullptr;
    QAction* RecFind2 = nullptr;
    QAction* RecFindNext2 = nullptr;
    QAction* Option2 = nullptr;
    QAction* Help3 = nullptr;
    // Builds the pop-up and binds the pane's buttons; called once at creation.
    void InitResultPaneCommands();
    void ShowDataSheetTab(bool visible);
    void ShowExplainTab(bool visible);
    void ShowMessageTab(bool visible);
    void UpdateGridButtons();
    void BeginGridTransaction();
    void SetHelpContexts();
    void btnResultClick();
    void btnVerticalClick();
    void btnDataClick();
    void btnHeaderClick();
    void btnEditClick();
    void btnTransactionClick();
    void btnCommitClick();
    void btnRollbackClick();
    void GridPopupPopup();
    void Cut2Click();
    void Copy2Click();
    void Paste2Click();
    void RecFind2Click();
    void RecFindNext2Click();
    void Option2Click();
    void DoNull2Click();
    void Help3Click();
    void btnHelpClick();
    void btnDBMS_OUTPUTClick();
    void btnShowEditorButtonClick();
    void btnDebugClick();
    // Print and preview of the editor text or of the result grid, whichever has the
    // focus (fromGrid: the command came from the grid's pop-up).
    void btnPrintClick(bool fromGrid = false);
    void btnPreviewClick(bool fromGrid = false);
    void btnExportDataClick();
    // --- query designer toggles and dialogs (DesignViewToggle.cpp, DesignerPreferences.cpp) --
    QToolButton* btnAddTables = nullptr;
    void btnShowDesignViewClick();
    void btnShowEditorClick();
    void AddTables1Click();
    void OptionQuery1Click();
    // The diagram colour, the grid's stripes and their colour from [SQLBuilder].
    void ApplyDesignerSettings();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The parts of ExecuteStatement on this thread, also used for the statements the worker
    // ran on its own: before the run (status, messages, pane), and the report of a statement
    // that ran or failed.
    void BeginStatement(const QStringList& statement);
    void ReportStatementRan(const QStringList& statement, const zelvar::sqleditor::StatementOutcome& outcome);
    void ReportStatementError(const EDatabaseError& error, const QStringList& statement);
    void buildForm();
    void setStatusIcon(int icon);
    void applyStatus(int icon, const QString& text);
    void addOutputItem(int kind, int line, const QString& text, int column);
    // While a script of several statements runs, the status and the message list are
    // shown at most every 50 ms; flushStatus shows the latest state of both at once
    // (before a dialog, at the end).
    void beginStatusCoalescing();
    void flushStatus();
    void endStatusCoalescing();
    void clearOutput();
    TEditorEx* newEditorView(QWidget* parent, int tag);
    void exportResult(int kind, const QString& file);
    void printCommand(bool preview, bool fromGrid);
    bool gridHasFocus() const;

    // The result frame's query and data source.
    TOCIQuery* FQuery = nullptr;
    TDataSourceEx* FDataSource = nullptr;
    std::unique_ptr<TOCISysDbmsOutput> DbmsOutput;
    TVDBGrid* FGrid = nullptr;
    QVBoxLayout* FEditorLayout = nullptr;
    QPointer<QSplitter> FEditorSplitter;
    QPointer<TEditorEx> FSecondView;
    // The active view's text while a run goes on, and where the next statement is looked for.
    QString FRunText;
    qsizetype FSearchFrom = 0;
    QPixmap FStatusPixmaps[3];
    // The message tab's image as a run last set it (-1: not set yet): a statement then
    // does not look the property up by name.
    int FMessageImage = -1;
    bool FCoalesceStatus = false;
    bool FStatusPending = false;
    int FPendingIcon = -1;
    QString FPendingText;
    QElapsedTimer FStatusShown;
    struct PendingMessage {
        int kind;
        int line;
        QString text;
        int column;
    };
    QList<PendingMessage> FPendingMessages;
    bool FOutputClearPending = false;
    bool FShown = false;
    bool FDestroyed = false;
    bool FClosing = false;
};

// The completion dialog after a statement that is not a query: the row count, and a
// check box "ダイアログを表示しない" when the script has more than one statement.
class TfrmMessageDialog : public QDialog {
public:
    TfrmMessageDialog(QWidget* owner, int rows, bool offerCheckBox);
    void FormCreate();
    void btnOKClick();
    QCheckBox* cbShowDialog = nullptr;
    QLabel* lblNote = nullptr;
    QLabel* lblRowsAffected = nullptr;

private:
    int FRows;
    bool FOfferCheckBox;
};

namespace zelvar::sqleditor {

// The open SQL editor windows, oldest first.
const QList<TfrmSQLEditor*>& openSqlEditors();

// Shows the completion dialog and gives whether its check box was ticked. Tests and
// batch runs put another in its place; an empty one restores the dialog.
using DoneDialogHandler = std::function<bool(QWidget* owner, int rows, bool offerCheckBox)>;
DoneDialogHandler setDoneDialogHandler(DoneDialogHandler handler);
bool showDoneDialog(QWidget* owner, int rows, bool offerCheckBox);

// Builds the editor's plan page (tree, header, pop-up) and its two toolbar buttons.
void createExplainPage(TfrmSQLEditor* editor);
// The SQL*Plus script of the editor lines: the last line completed with ";" when it
// lacks one, a "/" when a PL/SQL block is left open, then "exit". No lines give no script
// (empty).
QStringList sqlPlusScriptLines(const QStringList& lines);
// The path of the script file: base folder + "TEMP/SQLPLUS.txt".
QString sqlPlusScriptPath();
// Opens the console on a script (the main window's OpenSqlToolConsole); tests put
// another in its place.
std::function<void(const QString& scriptPath)>& sqlToolConsoleOpener();
// The save dialog of a plan file: the chosen path, empty when cancelled; tests answer it.
std::function<QString(QWidget* owner)>& explainSaveAsker();

// Registers the window class with the main window's openers ("TfrmSQLEditor": create,
// "SetSQLText"). The program calls it once at start-up.
void registerSqlEditorWindow();

// The stamp of a new history entry.
QString historyStamp();

} // namespace zelvar::sqleditor
