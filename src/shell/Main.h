#pragma once
// TfrmMain: the one MDI parent window of Telo32 and its life cycle: creation
// (settings sections, data folders, desktop look, event log, idle lock, modules,
// placement), showing, the first activation, the close query and close, and
// destruction (placement, event log, modules, settings saved).
#include "core/ShellHooks.h"

#include <QIcon>
#include <QMainWindow>
#include <QMdiArea>
#include <QPixmap>
#include <memory>

class QLabel;
class QListView;
class QStackedWidget;
class QTreeWidgetItem;
class TListViewEx;
class TWinSplit;
class QMdiSubWindow;
class QMenu;
class QTabBar;
class QToolBar;
class QToolButton;
class QStatusBar;
class TStatusPanel;
class QTreeWidget;
class QsciScintilla;
class TEditorExProp;
class TFormater;
class TRegManager;
class TPrinterSetup;
class TSQLParser;
class TfrmMain;
class TTreeList;
struct TExplainRow;

namespace zelvar::components {
class EditorSettingsBinding;
}

// True when the screen shows more than 256 colours; windows choose their image sets by it.
extern bool FullColorScreen;

// The fixed title of the main window: the product name, " - " and the edition name.
QString MainWindowTitle();

namespace zelvar::shell {

// The MDI client area: paints the background colour and the wallpaper.
class MdiClient : public QMdiArea {
public:
    explicit MdiClient(TfrmMain* form);

protected:
    void paintEvent(QPaintEvent* event) override;
    // The window's bars are laid out by now: the logo is placed again.
    void resizeEvent(QResizeEvent* event) override;

private:
    TfrmMain* form_;
};

} // namespace zelvar::shell

class TfrmMain : public QMainWindow, public zelvar::core::MainFormHooks {
    Q_OBJECT
public:
    // Builds the form and runs FormCreate.
    explicit TfrmMain(QWidget* parent = nullptr);
    // Runs FormDestroy.
    ~TfrmMain() override;

    // Form controls.
    zelvar::shell::MdiClient* ClientArea;
    QMenuBar* MainMenu;
    QMenu* miFile;
    QAction* fExit;
    QMenu* miTool;
    QMenu* miPlugIn;
    QStatusBar* StatusBar;
    QLabel* imgLogo;
    QLabel* lblDefaultEditor;
    QLabel* lblDefaultDataSheet;
    // Shared components.
    TEditorExProp* EditorProp;
    TFormater* Formater;
    TSQLParser* SQLParser;
    TRegManager* RegManagerComponent;
    // The page set-up of printing and its preview, stored under "PrinterSetup".
    TPrinterSetup* plSetPrinter;

    // Event handlers.
    void FormCreate();
    void FormShow();
    void FormActivate();
    void FormDeactivate();
    void FormCloseQuery(bool& canClose);
    void FormClose();
    void FormDestroy();
    void FormPaint(QPainter& painter, const QRect& clientRect);
    void FormResize();
    void fExitClick();

    // The load and save halves of the life cycle.
    void InitMainWindow();
    void DoneMainWindow();
    void ApplyDesktopLook();
    void PlaceLogo();
    void SetChildCount(int count) { FChildCount = count; }
    int ChildCount() const { return FChildCount; }
    // Brings the window forward for a copy of the program started later.
    void BringToFront();

    // Background runs: while an export runs the window refuses to close.
    bool FExportRunning = false;
    bool FImportRunning = false;
    bool FDictionaryReady = false;
    bool IsFirstActivate() const { return FFirstActivate; }
    bool IsWallpaperLoaded() const { return FWallpaperLoaded; }
    const QPixmap& Wallpaper() const { return FWallpaper; }
    int FixedToolItemCount() const { return FToolItemCount; }
    bool ToolsMenuRebuild = false;

    // zelvar::core::MainFormHooks
    void ShowStartupStatus(const QString& text) override;
    void SetDefaultEditorProperties() override;
    void ApplyFormatterOptions() override;
    void ApplyDateTimeFormats() override;
    int EditorTabWidth() const override;
    TRegManager* RegManager() override { return RegManagerComponent; }
    void NotifyActionsConnectionChange() override;
    void NotifyPlugInsConnectionChange() override;

    // --- Main menu (MainMenu.cpp) ------------------------------------------------------
    QMenu* miHelp = nullptr;
    QAction* fDiskTop = nullptr;
    QAction* fRun = nullptr;
    QAction* fControl = nullptr;
    QAction* fOption = nullptr;
    QAction* fPrintSetup = nullptr;
    QAction* dDatabaseInfo = nullptr;
    QAction* dNlsPara = nullptr;
    QAction* dUserInfo = nullptr;
    QAction* dTabSpaceInfo = nullptr;
    QAction* dSessionInfo = nullptr;
    QAction* dOracleTools = nullptr;
    QAction* tShowSQLEditor = nullptr;
    QAction* tColumnFind = nullptr;
    QAction* tObjectSearch = nullptr;
    QAction* tGrep = nullptr;
    QAction* tAnalyze = nullptr;
    QAction* tSQLReference = nullptr;
    QAction* tExtentsView = nullptr;
    QAction* tShowRecyclebin = nullptr;
    QAction* tSetupTools = nullptr;
    QAction* pSetupPlugIn = nullptr;
    QAction* hContents = nullptr;
    QAction* hIndex = nullptr;
    QAction* hOnlineDocument = nullptr;
    QAction* hHomePage = nullptr;
    QAction* hSupport = nullptr;
    QAction* hUpdateCheck = nullptr;
    QAction* hOracleHome = nullptr;
    QAction* hDeveloperSite = nullptr;
    QAction* hAbout = nullptr;
    QToolButton* btnSns1 = nullptr;
    QToolButton* btnSns2 = nullptr;
    QToolButton* btnMail = nullptr;
    // The action list: the commands other windows bind to, by name.
    QList<QAction*> ActionList;
    QAction* ToolSetup = nullptr;
    QAction* GrepProc = nullptr;
    QAction* ObjectSearchProc = nullptr;
    QAction* ScriptExcProc = nullptr;
    QAction* AnalyzeProc = nullptr;
    QAction* ColumnFindProc = nullptr;
    QAction* RecyclebinProc = nullptr;
    QAction* SQLEditorProc = nullptr;
    QAction* SQLReferenceProc = nullptr;
    QAction* ExtentsViewProc = nullptr;
    QAction* DatabaseInfoProc = nullptr;
    QAction* NlsParaProc = nullptr;
    QAction* UserInfoProc = nullptr;
    QAction* TabSpaceInfoProc = nullptr;
    QAction* SessionInfoProc = nullptr;
    QAction* WindowCascade = nullptr;
    QAction* WindowTileHorizontal = nullptr;
    QAction* WindowTileVertical = nullptr;
    QAction* WindowMinimizeAll1 = nullptr;
    QAction* WindowArrange = nullptr;
    void miToolClick();
    void miHelpClick();
    // The enabled states of the commands that need a connection or a window class.
    void UpdateMenuStates();
    void SQLEditorProcExecute();
    void ToolSetupExecute();
    void fDiskTopClick();
    void fRunClick();
    void fControlClick();
    void fPrintSetupClick();
    void tSetupToolsClick();
    void pSetupPlugInClick();
    void hContentsClick();
    void hIndexClick();
    void hAboutClick();
    void ToolItemClick(int toolIndex);

    // --- Window openers (WindowOpeners.cpp) ----------------------------------------
    void GrepProcExecute();
    void ObjectSearchProcExecute();
    void ScriptExcProcExecute();
    void AnalyzeProcExecute();
    void ColumnFindProcExecute();
    void RecyclebinProcExecute();
    void SQLReferenceProcExecute();
    void NlsParaProcExecute();
    void ExtentsViewProcExecute();
    void DatabaseInfoProcExecute();
    void UserInfoProcExecute();
    void TabSpaceInfoProcExecute();
    void SessionInfoProcExecute();
    QWidget* OpenTableView(const QString& owner, const QString& name, bool fetchAll);
    QWidget* OpenStoredProgramEditor(const QString& owner, const QString& name, int typeCode);
    QWidget* OpenSequenceEditor(const QString& owner, const QString& name);
    QWidget* OpenDatabaseLinkEditor(const QString& owner, const QString& name);
    QWidget* OpenSynonymEditor(const QString& owner, const QString& name);
    QWidget* OpenLibraryEditor(const QString& owner, const QString& name);
    QWidget* OpenCommentsEditor(const QString& owner, const QString& name);
    QWidget* OpenExecWindow(const QString& owner, const QString& name, int typeCode);
    void CloseExecWindow(const QString& owner, const QString& name, int typeCode);
    QWidget* OpenColumnList(const QString& owner, const QString& name, const QString& typeName);
    QWidget* NewSQLEditor(const QString& sqlText);
    QWidget* OpenSqlToolConsole(const QString& scriptPath);
    QWidget* OpenCompareText(QWidget* first, QWidget* second);
    QWidget* NewObjectEditor(const QString& owner, int typeCode);
    QWidget* CopyObjectEditor(const QString& owner, const QString& name, int typeCode);
    void OpenSelectedObjects(QTreeWidget* listView);
    void ShowSelectedObjectProperties(QTreeWidget* listView);
    void ShowPropertiesByName(const QString& text);
    int ShowOptionsDialog(int page);
    void ShowScriptDialog(const QString& owner, const QString& name, int typeCode,
                          const QStringList& statements);
    void ShowTableProperties(const QString& owner, const QString& table);
    void ShowViewProperties(const QString& owner, const QString& view);
    void ShowExportDataDialog(const QString& owner, const QString& name, void* grid, void* dataSource);
    void ShowDeleteHistoryDialog(QStringList& files);
    void ShowFragmentation(const QString& owner, const QString& name, bool showObjectButtons, int typeCode);
    void ShowSQLGeneration(const QString& owner, const QString& table);
    int CountSqlEditors() const;
    // Closes every MDI child but the object browser, newest first. Every window is
    // asked its close questions first, and none closes when one is cancelled: false
    // then, with all windows as they were.
    bool CloseChildWindows();
    // The question half of CloseChildWindows: asks every MDI child but the object
    // browser, newest first, and closes none; false when one was cancelled.
    bool QueryCloseChildWindows();
    void ShowNotAvailableMessage();

    // --- Services for other windows (MainServices.cpp) --------------------------------
    void SelectEditorToken(QsciScintilla* editor);
    void GotoEditorPosition(QsciScintilla* editor, int row, int column);
    QString GetWordAtCaret(QsciScintilla* editor) const;
    void ApplyEditorSettingsToEditors();
    void ApplyListOptionsToObjectLists();
    void ApplyDesignerSettingsToEditors();
    void ApplyDataSettingsToWindows();
    void CopyListViewCaptions(QTreeWidget* listView);
    void CopyListViewText(QTreeWidget* listView);
    void CopyObjectScripts(QTreeWidget* listView);
    void OutputObjectScripts(QTreeWidget* listView);
    int GetFileIconIndex(const QString& filePath);
    void ShowHelpTopic(QWidget* window, int command, int data);
    bool AskCompileChanges(const QString& objectName, int& button);
    // The file icons of GetFileIconIndex.
    QList<QIcon> imlFile;
    // Script printing and its preview (ScriptPrinting.cpp).
    void PrepareScriptPrint(const QString& title, const QString& text, bool colour);
    void PrintObjectScripts(QTreeWidget* listView);
    void LoadPreviewPlacement();
    void SavePreviewPlacement();

    // --- Connection (MainConnection.cpp) ---------------------------------------
    QMenu* miTransaction = nullptr;
    QMenu* miDBA = nullptr;
    QAction* fConnect = nullptr;
    QAction* fDisConnect = nullptr;
    QAction* fDisAndConect = nullptr;
    QAction* fImpConnectionInfo = nullptr;
    QAction* fExpConnectionInfo = nullptr;
    QAction* Commit = nullptr;
    QAction* Rollback = nullptr;
    QAction* dInport = nullptr;
    QAction* dExport = nullptr;
    QAction* dImportdp = nullptr;
    QAction* dExportdp = nullptr;
    QAction* tScriptExc = nullptr;
    QLabel* Status = nullptr;
    QLabel* lblConnect = nullptr;
    QLabel* lblStatusText = nullptr;
    // Status panel 2 (its width follows the window) and the panel of the link buttons,
    // placed 50 pixels right of the panels before it.
    TStatusPanel* StatusPanel2 = nullptr;
    QWidget* pnlLink = nullptr;
    // Sizes status panel 2, the task bar's tabs inside it and places the link panel.
    void PlaceStatusPanels();
    void ShowConnectionState();
    // The window title: the fixed title, and " - " user "@" server while connected.
    void ShowMainTitle();
    void ShowDbaMenus(bool visible) override;
    void ShowConnectStatus(const QString& text) override;
    void UpdateDbaMenuItems();
    void ShowStatusText(const QString& text);
    QString StatusText() const;
    void fConnectClick();
    void fDisConnectClick();
    void fDisAndConectClick();
    void miFileClick();
    void miDBAClick();
    void CommitExecute();
    void RollbackExecute();
    void fImpConnectionInfoClick();
    void fExpConnectionInfoClick();
    // Imports a connection-list file; the command asks for the file first.
    void ImportConnectionList(const QString& fileName);

    // --- Task bar (TaskBar.cpp) -------------------------------------------------
    QTabBar* TaskBar = nullptr;
    QToolBar* TaskPanel = nullptr;
    QMenu* TaskBtnPopup = nullptr;
    QAction* tbClose1 = nullptr;
    QAction* tbSendsInStatusBar1 = nullptr;
    QMenu* tbShowPos1 = nullptr;
    QAction* tbShowTop1 = nullptr;
    QAction* tbShowBottom1 = nullptr;
    QAction* tbTaskBarOff1 = nullptr;
    void RegisterTaskBarItem(QWidget* form, const QString& caption);
    void ActivateTaskBarItem(QWidget* form);
    void UnregisterTaskBarItem(QWidget* form);
    void RenameTaskBarItem(QWidget* form, const QString& caption);
    QMdiSubWindow* FindChildByHandle(QWidget* form) const;
    void CreateTaskBar();
    void FreeTaskBar();
    void RebuildTaskBarTabs();
    void AddTaskBarTab(QWidget* form, const QString& caption);
    void AddTaskBarEntry(QWidget* form, const QString& caption);
    void TaskBarChange();
    void TaskBarMouseDown(Qt::MouseButton button, const QPoint& pos);
    void TaskBarMouseMove(const QPoint& pos);
    // Stops passing the task bar's mouse events to this window (while it goes).
    void ReleaseTaskBarMouse();
    void TaskBtnPopupPopup();
    void tbClose1Click();
    void tbSendsInStatusBar1Click();
    void tbShowTop1Click(int tag);
    void tbTaskBarOff1Click();
    void RestoreActiveChild();
    // The object browser's size, or 0 and 0 when none is open.
    QSize GetObjectListSize() const;

private:
    void buildConnectionControls();
    void rebuildTaskBar(bool toggleStatusBar);
    void selectTaskBarTab(int index);
    void showTaskBarWindow(int index);

public:
    // --- Bookmark bar (BookmarkBar.cpp) ---------------------------------------------
    // The bar (a panel docked at [DeskTop] BookmarkPos) holds the list view, in report
    // view (BookmarkList) or list view (BookmarkIcons, the same items), and the splitter.
    QToolBar* BookmarkPanel = nullptr;
    QStackedWidget* BookmarkView = nullptr;
    TListViewEx* BookmarkList = nullptr;
    QListView* BookmarkIcons = nullptr;
    TWinSplit* BookmarkSplit = nullptr;
    QMenu* BookmarkPopup = nullptr;
    QAction* bmEditObject1 = nullptr;
    QAction* bmOpen1 = nullptr;
    QAction* bmProperty1 = nullptr;
    QAction* bmSelectAll1 = nullptr;
    QAction* bmDelBookmark1 = nullptr;
    QAction* bmAllDelete1 = nullptr;
    QMenu* bmShowPos1 = nullptr;
    QAction* bmShowTop1 = nullptr;
    QAction* bmShowBottom1 = nullptr;
    QAction* bmShowLeft1 = nullptr;
    QAction* bmShowRight1 = nullptr;
    QMenu* bmStyle1 = nullptr;
    QAction* bmIcon1 = nullptr;
    QAction* bmList1 = nullptr;
    QAction* bmBookmarkOff1 = nullptr;
    QAction* bmHelp1 = nullptr;
    void CreateBookmarkBar();
    void FreeBookmarkBar();
    void LoadBookmarks() override;
    void SaveBookmarks() override;
    void SetBookmarkItem(QTreeWidgetItem* item, const QString& owner, const QString& comment,
                         const QString& type, const QString& name);
    bool BookmarkExists(const QString& owner, const QString& name, const QString& type) const;
    void DockBookmarkBar(int position);
    void ApplyBookmarkListStyle();
    void ResetBookmarkSize();
    // A drop from a list view at a position of the bar's current view.
    void AddDroppedBookmarks(QObject* source, const QPoint& pos);
    void BookmarkPopupPopup();
    void bmEditObject1Click();
    void bmOpen1Click();
    void bmProperty1Click();
    void bmSelectAll1Click();
    void bmDelBookmark1Click();
    void bmAllDelete1Click();
    void bmShowTop1Click(int tag);
    void bmList1Click(int tag);
    void bmBookmarkOff1Click();
    void bmHelp1Click();
    // The comment of the item under the mouse in the status bar (outside report view).
    void BookmarkMouseMove(const QPoint& pos);
    void BookmarkMouseLeave();
    // Stores the bar's size for [DeskTop]: its own when shown, else 50 by 50.
    void StoreBookmarkBarSize();
    // The right edge that the logo keeps its distance from: the bar's left edge when
    // the bar is docked on the right, else the window's right edge.
    int LogoRightEdge() const;
    // The logon user whose bookmarks the list holds (empty while it holds none): the
    // list is saved to that user's file, whoever the current logon is by then.
    QString BookmarkUser;
    // --- Execution plans (ExplainPlanPage.cpp) ----------------------------------------
    // Explains the statement into the plan table and shows the plan in the tree; false
    // when the logon user owns no plan table or explaining failed.
    bool ShowExplainPlan(const QStringList& lines, QList<TExplainRow>& rows, TTreeList* tree);
    // Fills the tree from plan rows the caller already has; each row keeps its node.
    void FillExplainPlanTree(QList<TExplainRow>& rows, TTreeList* tree);

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildForm();
    void buildMainMenu();
    void rebuildToolItems();
    void placeWindow();
    bool closeMdiChildren();

    bool FFirstActivate = true;
    bool FDestroyed = false;
    bool FShown = false;
    bool FClosed = false; // the close was accepted: nothing opens any more
    int FChildCount = 0;
    int FToolItemCount = 0;
    bool FWallpaperLoaded = false;
    QPixmap FWallpaper;
    std::unique_ptr<zelvar::components::EditorSettingsBinding> FEditorBinding;
};

// The main window while it exists.
extern TfrmMain* frmMain;

// The main window's formatter with the [SQLFormater] options put in, or, where no main
// window exists, one of the program's own with the same options.
TFormater* SharedFormatter();
