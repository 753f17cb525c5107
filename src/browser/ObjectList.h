#pragma once
// TfrmObjectList: the object browser. The MDI child that exists while the program
// holds a session: the tree of the connection, its schemas, object types and the data
// dictionary on the left, the object list of the selected node on the right.
#include "shell/BaseClassMDIForm.h"
#include <QAbstractTableModel>
#include <QIcon>

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>
#include <vector>

class QLabel;
class TAnimate;
class QComboBox;
class QListView;
class QMenu;
class QSplitter;
class QStackedWidget;
class QToolButton;
class QTreeView;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class QMovie;
class TOCIQuery;

// One row of the object list: twelve text fields; field 1 (Fields[0]) is the caption.
struct TSchemaObject {
    std::array<QString, 12> Fields;
};

namespace zelvar::browser {

// One column of a list kind.
struct ListColumn {
    QString caption;
    int width;
    bool right;
};

// The owner-data model of the object list: it holds no items of its own and answers
// from the window's records for the rows the view asks for.
class ObjectListModel : public QAbstractTableModel {
public:
    explicit ObjectListModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}
    std::vector<std::unique_ptr<TSchemaObject>>* records = nullptr;
    std::vector<ListColumn> columns;
    int kind = -1;
    int itemCount = 0;
    int dictionaryImage = 27;
    bool showInvalid = false;

    void setItemCount(int count);
    void setColumns(std::vector<ListColumn> cols, int listKind);
    // The image of a row: the type code of field 3 (dictionary rows: dictionaryImage).
    int imageOf(int row) const;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // Rows can be dragged onto the SQL editor and the query designer.
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        Qt::ItemFlags f = QAbstractTableModel::flags(index);
        return index.isValid() ? f | Qt::ItemIsDragEnabled : f;
    }
    void refreshAll();
};

// The image of an object-type code or tree-node image index, drawn for this program.
QIcon objectIcon(int image, bool large = false);

// Hooks of the main window that the browser calls; empty ones do nothing.
struct BrowserHooks {
    // Starts the dictionary loader; when empty, the loader is taken as ended at once.
    std::function<void()> startDictionaryLoader;
    // Closes every MDI child but the browser (the close of the session); false when one
    // stays open (its own close question was cancelled). When empty, the main window's
    // CloseChildWindows answers.
    std::function<bool()> closeChildWindows;
    // Asks every MDI child but the browser its close questions without closing any;
    // false when one was cancelled. When empty, the main window's
    // QueryCloseChildWindows answers.
    std::function<bool()> queryCloseChildWindows;
    // Whether the dictionary loader still runs; when empty, the main window's
    // dictionary-ready flag answers.
    std::function<bool()> dictionaryLoaderRunning;
    // Shows the tree options dialog; true after OK.
    std::function<bool()> showTreeSetup;
};
BrowserHooks& browserHooks();

// Makes the main window create the object browser after each successful connect and
// answer it as its object browser.
void installObjectBrowser();

// The list SELECT of a type by the server version and [Default] Details.
QString BuildObjectListSql(int Type);
// Whether that SELECT takes the OBJECT_TYPE parameter.
bool NeedsObjectTypeBind(int Type);
// "CHECK", "UNIQUE", ... for a constraint-type letter; other letters unchanged.
QString ConstraintTypeWord(const QString& Letter);
// Whether the constraint list shows a row: not for recycle-bin names, nor for the
// read-only option of a view (type letter "O").
bool ListsConstraint(const QString& Name, const QString& Letter);

} // namespace zelvar::browser

class TfrmObjectList : public TfrmBaseClassMDIForm {
public:
    explicit TfrmObjectList(QWidget* owner = nullptr);
    ~TfrmObjectList() override;

    // Controls (named as the window's controls).
    QWidget* pnlButtons;
    QToolButton *btnOpen, *btnNew, *btnCopyObject, *btnEditObject, *btnDelete, *btnPropertie,
        *btnSQLGeneration, *btnCommentsEditor, *btnRefresh, *btnShowTree, *btnSelectAll, *btnIcon, *btnList,
        *btnSmallIcon, *btnReport, *btnSaveForm, *btnHelp, *btnSQLEditor, *btnObjectFilter, *btnClear;
    QComboBox* cmbObjectFilter;
    QWidget* pnlLogo;
    QLabel* LogoImage;
    TAnimate* LogoAnimate;
    QWidget* pnlDBTree;
    QLabel* lblDBTree;
    QWidget* gbxLeftTop;
    QWidget* gbxRightTop;
    QToolButton* imgDBTree;
    QToolButton* btnCloseDBTree;
    QTreeWidget* DBTree;
    QToolButton *btnObjectSearch, *btnGrep, *btnAnalyze, *btnColumnFind, *btnScriptExcProc, *btnRecyclebin,
        *btnExtentsView;
    QSplitter* HSplit;
    QLabel* lblObjectList;
    QToolButton* imgObjectView;
    QStackedWidget* lvObject;
    QTreeView* lvReport;
    QListView* lvIcons;
    QLabel* lblStatus;
    QLabel* lblVersion;
    QLabel* lblLogo;
    QTimer* tmrKey;
    QTimer* HintTimer;
    QMenu* TreeShowPopup;
    QMenu* SeltypePopup;
    QMenu* TreePopup;
    QMenu* ListViewPopup = nullptr;
    QMenu* FilterPopup = nullptr;
    QMenu* OpenPopup = nullptr;

    // Services for other windows.
    static void AppendUserCaption(QString& Caption);
    void RefreshList();
    void ApplyListOptions();
    void UpdateToolButtons();
    void SetBusy(bool Busy);
    int GetSelectedTypeImage() const;
    void GetSelectedSchema(QString& Schema) const;
    void BuildObjectTree();

    // The list (kept public for the windows that read lvObject).
    int ItemCount() const { return FModel->itemCount; }
    const TSchemaObject& Item(int index) const { return *FSchemaObjects.at(index); }
    QList<int> SelectedItems() const;
    void SelectItem(int index, bool scrollToTop = false);
    int ListKind() const { return FListKind; }
    int ViewStyle() const { return FViewStyle; }
    void SetViewStyle(int Style);
    int FindObjectByPrefix(const QString& Text) const;
    void SortByColumn(int Column);
    bool IsListNode() const;
    int SelectedNodeTypeCode() const;
    bool BalloonShown() const { return FBalloonShown; }
    QString FConnectMessage;

    // Tree events.
    void DBTreeClick();
    void DBTreeChange();
    void ReloadList(bool ClearFilter);
    void SwitchTreeShape(bool BySchema);
    void btnRefreshClick();
    void btnSaveFormClick();
    void ToggleTree();
    // Lists.
    void ClearObjectList();
    void ClearSchemaObjects();
    void SetupListColumns(int Kind);
    void LoadObjectList();
    void LoadConstraintList();
    void LoadDictionaryList(const QString& Caption, const QString& Pattern);
    bool OpenObjectList(int Type, const QString& Owner, const QString& Name);
    void HintTimerTimer();
    void CancelLoad() { FCancelLoad = true; }

    void FormCloseQuery(bool& CanClose);

    // Commands (ObjectListCommands.cpp, ObjectListActions.cpp).
    // Sets the tree pop-up's items by the selected node.
    void TreePopupPopup();
    // Sets the command context and the list pop-up's items by the selection.
    void ListViewPopupPopup();
    // The filter: apply (button, Enter), pick "(Clear)" or an entry, empty, mode.
    void btnObjectFilterClick();
    void cmbObjectFilterSelect(int index);
    void btnClearClick();
    void SetFilterType(int Type);
    void NewObjectClick();
    void CopyObjectClick();
    void EditObjectClick();
    void DeleteObjectClick();
    void OpenSelectedData(bool AllRows);
    void OpenSelectedObjectsClick();
    void GrantObjectClick();
    void CreateSynonymClick();
    void ScriptShowClick();
    void ScriptOutputClick(int Kind); // 0 clipboard, 1 print, 2 file
    void CompileClick();
    void DataOutputClick();
    void SQLLoaderClick();
    void TruncateClick();
    void AnalyzeClick();
    void DeleteStatisticsClick();
    void ChangeTablespaceClick();
    void RebuildIndexClick();
    void IndexMonitoringClick(int Tag);
    void TableCopyClick();
    void RowCountClick();
    void SQLGenerationClick();
    void ColumnListClick();
    // The table definition workbook of the selected tables and views (dictionary views too).
    void TableDefOutputClick();
    void CommentsEditorClick();
    void HighWaterMarkClick();
    void FragmentationClick();
    void TriggerStateClick(bool Enable);
    void ConstraintStateClick(bool Enable);
    void AddBookmarkClick();
    void SelectAllClick();
    void CopyCommentsClick();
    void CopyNamesClick();
    void CopyListClick();
    void PropertiesClick();
    // Renames the item (F2 editing ends here); true when the statement ran.
    bool RenameItem(int Index, const QString& NewName);
    void StartRename();
    // Whether the node accepts dropped tables, and the copy of the selected tables into
    // the node's schema.
    bool AcceptsTableDrop(QTreeWidgetItem* Node) const;
    void DropTablesOnNode(QTreeWidgetItem* Node);
    // The list popup's action of a name (NewObject1, ...).
    QAction* ListAction(const QString& Name) const;
    QAction* TreeAction(const QString& Name) const;
    // A list view of the selected items (name, owner, the other fields, image) for the
    // main window's list services.
    std::unique_ptr<QTreeWidget> SelectionCopy() const;
    // A selected row: its image, owner, name, type text and (constraints) table.
    struct SelectedObject {
        int row;
        int image;
        QString owner;
        QString name;
        QString typeText;
        QString table;
    };
    // Binds the tool buttons to the windows they open (and the main window's commands).
    void bindCommandButtons();
    // Binds the new, copy and edit buttons to the editor of the node's type.
    void bindEditorTargets();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildForm();
    void FormCreate();
    void FormShow();
    void FormDestroy();
    void InitBrowserState();
    void ApplyNlsDateFormat();
    void BuildSchemaList();
    QTreeWidgetItem* AddNode(QTreeWidgetItem* parent, const QString& caption, int image,
                             int selectedImage = -1);
    void AddTypeNode(QTreeWidgetItem* parent, int code,
                     const std::function<void(QTreeWidgetItem*)>& children = {});
    void SetInitialExpansion();
    QTreeWidgetItem* selectedNode() const;
    bool isDictionaryNode(QTreeWidgetItem* node) const;
    void LoadObjects();
    void readRows(TOCIQuery& q, const QStringList& names, bool skipRecycleBin, int intFrom = -1,
                  int intTo = -1);
    QString namePattern() const;
    void SortRecords(int Field, bool Ascending);
    void updateStatusSelection();
    void typeAhead(const QString& text);
    bool listHasFocus() const;
    void placeFromSettings();
    void buildCommandMenus();
    void bindListCommands();
    void setCommandContext();
    void refreshAfterChange();
    bool filterEvent(QObject* watched, QEvent* event);
    bool dropEvent(QEvent* event);
    QList<SelectedObject> selectedObjects() const;

    std::vector<std::unique_ptr<TSchemaObject>> FSchemaObjects;
    zelvar::browser::ObjectListModel* FModel;
    int FListKind = -1;
    int FNodeTypeCode = -1;
    int FItemType = -1;
    QString FListOwner, FListName;
    bool FCancelLoad = false;
    bool FLoading = false;
    bool FFirstClick = true;
    bool FKeyPreview = false;
    QString FSortCaption;
    int FSortColumn = 0;
    int FSortImage = -1;
    QString FTypeAhead;
    bool FBalloonPending = false;
    bool FBalloonShown = false;
    QString FAnimationFile;
    QString FFilterText;
    QStringList FSchemaNames;
    bool FGrouped = false;
    int FViewStyle = 4;
    bool FBusy = false;
    bool FTreeShown = true;
    bool FDestroyed = false;
    QTreeWidgetItem* FPreviousNode = nullptr;
    QMovie* FMovie = nullptr;
    QString FSynonymLink;
    bool FFilterDropped = false;
    bool FFilterKeySkip = false;
};

// The one object browser, nullptr while not connected.
extern QPointer<TfrmObjectList> frmObjectList;
