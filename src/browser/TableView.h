#pragma once
// TfrmTableView ("テーブル/ビューの表示"): the rows of one table or view in the result grid
// frame, with the filter grid above it (the columns shown, a condition per column and a
// sort order), the condition combo with its history, the selection filter, the sort
// buttons, a row limit, and editing with commit and rollback. registerTableViewWindow()
// makes the window reachable through the main window's openers.
#include "browser/TableViewSql.h"
#include "shell/BaseClassMDIForm.h"
#include "shell/InpBind.h"

#include <QString>
#include <QStringList>
#include <vector>

class QComboBox;
class QLabel;
class QAction;
class QMenu;
class QKeyEvent;
class QRect;
class QPainter;
class QLineEdit;
class QSplitter;
class QStackedWidget;
class TTableDefinitionPage;
class QStatusBar;
class QToolButton;
class QWidget;
class TDBGridFrame;
class TOCIDatabase;
class TWextable;

namespace zelvar::browser {
void registerTableViewWindow();
} // namespace zelvar::browser

class TfrmTableView : public TfrmBaseClassMDIForm {
public:
    TfrmTableView(QWidget* owner, const QString& ownerName, const QString& objectName, bool fetchAll);
    ~TfrmTableView() override;

    // --- controls (object names as given) -------------------------------------------------
    QWidget* pnlButtons;
    QToolButton* btnRefresh;
    QToolButton* btnFilterExec;
    QToolButton* btnSelFilter;
    QToolButton* btnAscending;
    QToolButton* btnDescending;
    QToolButton* btnFilter;
    QToolButton* btnEdit;
    QToolButton* btnCommit;
    QToolButton* btnRollback;
    QToolButton* btnVertical;
    QToolButton* btnSQLPickup;
    QToolButton* btnPrint;
    QToolButton* btnPreview;
    QToolButton* btnExportData;
    QToolButton* btnPropertie;
    QToolButton* btnGrant;
    QToolButton* btnCommentsEditor;
    QToolButton* btnView;
    QToolButton* btnClose;
    QToolButton* btnRecFind;
    QToolButton* btnRecFindNex;
    QToolButton* btnData;
    QToolButton* btnHeader;
    QToolButton* btnHelp;
    // The data grid's pop-up menu.
    QMenu* GridPopup = nullptr;
    QAction* Print1 = nullptr;
    QAction* Preview1 = nullptr;
    QAction* ExportData1 = nullptr;
    QAction* Cut1 = nullptr;
    QAction* Copy1 = nullptr;
    QAction* Paste1 = nullptr;
    QAction* DoNull1 = nullptr;
    QAction* RecFind1 = nullptr;
    QAction* RecFindNext1 = nullptr;
    QAction* Option1 = nullptr;
    QAction* Help1 = nullptr;
    // The filter grid's pop-up menu.
    QMenu* SelectItemPopup = nullptr;
    QAction* mnuCut1 = nullptr;
    QAction* mnuCopy1 = nullptr;
    QAction* mnuPaste1 = nullptr;
    QAction* mnuColumnCopy1 = nullptr;
    QAction* mnuClearFilterValue1 = nullptr;
    QAction* mnuSelectAll1 = nullptr;
    QAction* mnuNotSelectAll1 = nullptr;
    QAction* mnuOption1 = nullptr;
    QAction* mnuHelp1 = nullptr;
    QSplitter* WinSplit;
    QWidget* pnlFilter;
    TWextable* FilterGrid;
    QWidget* pnlCondition;
    QComboBox* cmbFilter;
    QWidget* pnlBase;
    QLabel* lblComment;
    QStatusBar* StatusBar;
    // The two faces: the data sheet and the definition page (TableDefinition.cpp).
    QStackedWidget* pcView = nullptr;
    QWidget* tabData = nullptr;
    TTableDefinitionPage* tabDefInfo = nullptr;
    QAction* pmData = nullptr;
    QAction* pmPropertie = nullptr;

    // --- state -----------------------------------------------------------------------------
    TDBGridFrame* FGridFrame = nullptr;
    TOCIDatabase* FDatabase = nullptr;
    TBeforeBindList FBindValues;
    QStringList FBindNames;
    QStringList FFilterHistory;
    QStringList FHiddenColumns;
    bool FHasLongColumn = false;
    int FFetchLimit = 0;
    QString FExtraCondition;
    QString FSqlText;
    QString FSelectList, FFromClause, FWhereClause, FOrderByClause;
    QString FOwnerName;
    QString FObjectName;
    int FObjectType = 0;
    bool FFetchAll = true;
    bool FDictionaryView = false;
    bool FDefinitionLoaded = false;
    // The filter grid cell last hit by the mouse.
    int FFilterRow = 0;
    int FFilterCol = 0;

    // --- operations ------------------------------------------------------------------------
    void FormShow();
    // Switches the face by the view button's tag: 1 the data sheet, 2 the definition page.
    void ShowView();
    // Reads the definition page: columns, properties tree, storage, query text and plan, grants.
    void LoadDefinition();
    void btnPropertieClick();
    void btnGrantClick();
    void ApplySettings();
    void FillFilterGrid();
    // The filter grid's rows as plain values (row r of the grid is element r - 1).
    std::vector<zelvar::browser::FilterRow> filterRows() const;
    // Writes the sort positions of the rows back to the grid.
    void setSortCells(const std::vector<zelvar::browser::FilterRow>& rows);
    void NormalizeFilterValues();
    bool OpenData(const QString& text);
    void btnRefreshClick();
    void btnFilterExecClick();
    void btnSelFilterClick();
    void SortByCurrentColumn(const QString& direction);
    void SetFilterActive(bool on);
    void AddConditionHistory();
    void cmbFilterEnter();
    void cmbFilterCloseUp(int index);
    void btnEditClick();
    void btnCommitClick();
    void btnRollbackClick();
    void btnFilterClick();
    void btnVerticalClick();
    void FilterGridClick(int col, int row);
    void FilterGridPicklistCloseUp(int col, int row, const QString& value);
    void UpdateToolButtons();
    void UpdateRecordButtons();
    // --- pop-up menus, the filter grid's rules, search, width modes and help (TableViewMenus.cpp)
    void GridPopupPopup();
    void SelectItemPopupPopup();
    void Cut1Click();
    void Copy1Click();
    void Paste1Click();
    void DoNull1Click();
    void Option1Click();
    void mnuColumnCopy1Click();
    void mnuClearFilterValue1Click();
    // Tag 1 marks every column for display, tag 2 none.
    void mnuSelectAllClick(int tag);
    void btnRecFindClick();
    void btnRecFindNexClick();
    void btnExportDataClick();
    void btnDataClick();
    void btnHeaderClick();
    void btnHelpClick();
    // Whether the filter grid cell may be edited; sets the grid's editing option by it.
    bool FilterGridSelectCell(int col, int row);
    // Paints the value cells that do not count under the row's operator in the disabled colour.
    void FilterGridDrawCell(QPainter* painter, int col, int row, const QRect& rect);
    // The filter grid's key rules; true when the key is swallowed.
    bool FilterGridKeyPress(QKeyEvent* key);
    void FilterGridMouseDown(int col, int row);
    // The statement of the pick-up commands (formatted as the main window formats SQL).
    QString SqlPickupText() const;
    void SetStatus(const QString& text, bool error);
    void ResetStatus();
    // False when the user cancelled closing (pending changes, the question's Cancel).
    bool CloseQuery() override;
    // The owner's file of condition histories.
    static QString filterFile(const QString& owner);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildForm();
    void buildDefinitionFace(QWidget* body);
    void buildPopups();
    bool filterEditorInValueColumn() const;
    void FormCreate();
    void FormDestroy();
    void loadSideFiles();
    void saveSideFiles();
    void setupEditing();
    void completeCondition(const QString& typed);
    bool FShown = false;
    bool FDestroyed = false;
    bool FClosing = false;
    bool FAnswered = false;
    bool FEditDown = false;
    bool FCompleting = false;
};
