/*
 * Shows the rows of one table or view in a grid, with a filter grid above it that holds one row
 * per column. The constructor builds the widgets and loads the saved history and layout. The first
 * showing queues FormShow, which reads the dictionary, fills the filter grid and runs the first
 * query. Refreshes turn the filter rows and the condition text into SELECT, FROM, WHERE and ORDER
 * BY parts and run them through OpenData. The handlers share the edit button's tag, FEditDown and
 * the filter state, and end by updating the buttons from them. Closing asks about pending changes
 * first, and FormDestroy then writes the side files.
 */
#include "browser/TableView.h"

#include "browser/FetchDialog.h"
#include "browser/ObjectList.h"
#include "browser/TableDefinition.h"
#include "components/DBSearch.h"
#include "components/DBVGrid.h"
#include "components/DBVGridInput.h"
#include "components/DataSourceEx.h"
#include "components/Formater.h"
#include "core/Constraints.h"
#include "core/DataModule.h"
#include "core/DictionaryReaders.h"
#include "core/EventLog.h"
#include "core/LiteralHelpers.h"
#include "core/ObjectLookups.h"
#include "core/ObjectTypes.h"
#include "core/ProgramLists.h"
#include "core/RecordLists.h"
#include "core/Settings.h"
#include "core/SettingsOutput.h"
#include "core/SettingsValues.h"
#include "grid/Wextable.h"
#include "grid/WextableEdit.h"
#include "oci/OCIDataSet.h"
#include "oci/OCIDatabase.h"
#include "oci/OCIErrors.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"
#include "shell/CommonFrameDBGrid.h"
#include "shell/Main.h"
#include "shell/WindowOpeners.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QChildEvent>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace zelvar::browser;
using namespace zelvar::platform;

namespace {

// The values are grid column indexes, so they must stay in step with the title and width arrays in
// buildForm. Loops such as colName to colSize also rely on the descriptive columns standing
// together before colShow.
enum FilterCol {
    colNo = 0,
    colName = 1,
    colComment = 2,
    colNullable = 3,
    colType = 4,
    colSize = 5,
    colShow = 6,
    colOp = 7,
    colLower = 8,
    colUpper = 9,
    colSortPos = 10,
    colSortDir = 11
};

// The parent must already have a layout, because the button is appended to it without a check.
// Buttons therefore appear in the order of the calls. An empty caption lets the hint serve as the
// button text as well.
QToolButton* tableViewToolButton(QWidget* parent, const char* name, const QString& hint,
                                 const QString& caption = {})
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(hint);
    b->setText(caption.isEmpty() ? hint : caption);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setAutoRaise(true);
    parent->layout()->addWidget(b);
    return b;
}

// Makes the folder of a side file before it is written.
void makeFolderOf(const QString& file)
{
    QDir().mkpath(QFileInfo(file).absolutePath());
}

// The hint names the state the next click leads to, not the present one. While editing is on it
// reads 不可, and while it is off it reads 可.
QString editHint(bool editable)
{
    return QStringLiteral("レコード編集 %1").arg(editable ? QStringLiteral("不可") : QStringLiteral("可"));
}

} // namespace

// The order matters: the type is looked up first because the icon needs it, and FormCreate works
// on widgets that buildForm has made. Nothing is queried from the object itself here; that waits
// for FormShow.
TfrmTableView::TfrmTableView(QWidget* owner, const QString& ownerName, const QString& objectName,
                             bool fetchAll)
    : TfrmBaseClassMDIForm(owner), FOwnerName(ownerName), FObjectName(objectName), FFetchAll(fetchAll)
{
    QString typeName;
    try {
        GetObjectTypeName(ownerName, objectName, typeName);
    } catch (const EDatabaseError&) {
    }
    // A failed lookup leaves the name empty and gives 0, the code that FormShow treats as a table.
    FObjectType = typeName.isEmpty() ? 0 : ObjectTypeCodeOf(typeName);
    // The object's image, as the browser's list draws it.
    setWindowIcon(zelvar::browser::objectIcon(FObjectType));
    buildForm();
    FormCreate();
}

// FormDestroy guards itself with FDestroyed, so a call made before the destructor does not save
// and release twice.
TfrmTableView::~TfrmTableView()
{
    FormDestroy();
}

// Builds the window from top to bottom: tool buttons, comment line, the page control with the data
// and definition pages, and the status bar. Signals are connected only after the widgets exist,
// and the body is handed to the sub-window at the very end.
void TfrmTableView::buildForm()
{
    setObjectName(QStringLiteral("frmTableView"));
    setWindowTitle(QStringLiteral("テーブル/ビューの表示"));
    auto* body = new QWidget(this);
    auto* v = new QVBoxLayout(body);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    pnlButtons = new QWidget(body);
    pnlButtons->setObjectName(QStringLiteral("pnlButtons"));
    auto* h = new QHBoxLayout(pnlButtons);
    h->setContentsMargins(2, 2, 2, 2);
    h->setSpacing(1);
    btnClose =
        tableViewToolButton(pnlButtons, "btnClose", QStringLiteral("閉じる"), QStringLiteral("終了(&E)"));
    btnRefresh = tableViewToolButton(pnlButtons, "btnRefresh", QStringLiteral("データの再読み込み"),
                                     QStringLiteral("再読込"));
    btnRefresh->setStatusTip(QStringLiteral("データを再表示します"));
    btnPrint = tableViewToolButton(pnlButtons, "btnPrint", QStringLiteral("印刷"));
    btnPreview = tableViewToolButton(pnlButtons, "btnPreview", QStringLiteral("印刷プレビュー"),
                                     QStringLiteral("プレビュー"));
    btnExportData = tableViewToolButton(pnlButtons, "btnExportData", QStringLiteral("データ出力"));
    btnFilter = tableViewToolButton(pnlButtons, "btnFilter", QStringLiteral("フィルタの編集"),
                                    QStringLiteral("フィルタ"));
    btnFilter->setCheckable(true);
    btnFilterExec = tableViewToolButton(pnlButtons, "btnFilterExec", QStringLiteral("フィルタの実行"),
                                        QStringLiteral("実行"));
    btnFilterExec->setCheckable(true);
    btnSelFilter = tableViewToolButton(pnlButtons, "btnSelFilter", QStringLiteral("選択フィルタ"));
    btnAscending = tableViewToolButton(pnlButtons, "btnAscending", QStringLiteral("昇順で並べ替え"),
                                       QStringLiteral("昇順"));
    btnDescending = tableViewToolButton(pnlButtons, "btnDescending", QStringLiteral("降順で並べ替え"),
                                        QStringLiteral("降順"));
    btnEdit = tableViewToolButton(pnlButtons, "btnEdit", editHint(false), QStringLiteral("編集"));
    btnEdit->setCheckable(true);
    btnCommit = tableViewToolButton(pnlButtons, "btnCommit", QStringLiteral("コミット"));
    btnRollback = tableViewToolButton(pnlButtons, "btnRollback", QStringLiteral("ロールバック"));
    btnVertical = tableViewToolButton(pnlButtons, "btnVertical", QStringLiteral("出力方向変更"),
                                      QStringLiteral("縦横"));
    btnVertical->setCheckable(true);
    btnSQLPickup =
        tableViewToolButton(pnlButtons, "btnSQLPickup", QStringLiteral("SQLのコピー"), QStringLiteral("SQL"));
    btnPropertie = tableViewToolButton(pnlButtons, "btnPropertie", QStringLiteral("プロパティ"));
    btnGrant = tableViewToolButton(pnlButtons, "btnGrant", QStringLiteral("オブジェクト権限の付与"),
                                   QStringLiteral("権限"));
    btnCommentsEditor = tableViewToolButton(pnlButtons, "btnCommentsEditor", QStringLiteral("コメント編集"),
                                            QStringLiteral("コメント"));
    btnView =
        tableViewToolButton(pnlButtons, "btnView", QStringLiteral("定義情報ビュー"), QStringLiteral("定義"));
    btnRecFind = tableViewToolButton(pnlButtons, "btnRecFind", QStringLiteral("検索"));
    btnRecFindNex = tableViewToolButton(pnlButtons, "btnRecFindNex", QStringLiteral("次を検索"));
    btnData = tableViewToolButton(pnlButtons, "btnData", QStringLiteral("グリッドの列幅をデータ幅に調整"),
                                  QStringLiteral("データ幅"));
    btnData->setCheckable(true);
    btnData->setProperty("tag", 1);
    btnHeader = tableViewToolButton(pnlButtons, "btnHeader", QStringLiteral("グリッドの列幅を列名に調整"),
                                    QStringLiteral("列名幅"));
    btnHeader->setCheckable(true);
    btnHeader->setProperty("tag", 2);
    btnHelp = tableViewToolButton(pnlButtons, "btnHelp", QStringLiteral("ヘルプ"));
    h->addStretch(1);
    v->addWidget(pnlButtons);

    lblComment = new QLabel(body);
    lblComment->setObjectName(QStringLiteral("lblComment"));
    v->addWidget(lblComment);

    WinSplit = new QSplitter(Qt::Vertical, body);
    WinSplit->setObjectName(QStringLiteral("WinSplit"));
    // Neither pane can be dragged down to nothing; hiding the filter grid is left to
    // btnFilterClick.
    WinSplit->setChildrenCollapsible(false);
    auto* top = new QWidget(WinSplit);
    auto* tv = new QVBoxLayout(top);
    tv->setContentsMargins(0, 0, 0, 0);
    tv->setSpacing(2);
    pnlFilter = new QWidget(top);
    pnlFilter->setObjectName(QStringLiteral("pnlFilter"));
    auto* fv = new QVBoxLayout(pnlFilter);
    fv->setContentsMargins(0, 0, 0, 0);
    FilterGrid = new TWextable(pnlFilter);
    FilterGrid->setObjectName(QStringLiteral("FilterGrid"));
    fv->addWidget(FilterGrid);
    tv->addWidget(pnlFilter, 1);
    pnlCondition = new QWidget(top);
    pnlCondition->setObjectName(QStringLiteral("pnlCondition"));
    auto* ch = new QHBoxLayout(pnlCondition);
    ch->setContentsMargins(2, 0, 2, 0);
    auto* lblWhere = new QLabel(QStringLiteral("WHERE"), pnlCondition);
    ch->addWidget(lblWhere);
    cmbFilter = new QComboBox(pnlCondition);
    cmbFilter->setObjectName(QStringLiteral("cmbFilter"));
    cmbFilter->setEditable(true);
    // Without NoInsert, pressing Enter would make the combo box add the text itself.
    // AddConditionHistory owns the list and keeps the clear-history entry at its end.
    cmbFilter->setInsertPolicy(QComboBox::NoInsert);
    // The built-in completer is switched off because completeCondition does the completing; both
    // together would compete for the same line edit.
    cmbFilter->setCompleter(nullptr);
    ch->addWidget(cmbFilter, 1);
    tv->addWidget(pnlCondition);
    pnlBase = new QWidget(WinSplit);
    pnlBase->setObjectName(QStringLiteral("pnlBase"));
    auto* bv = new QVBoxLayout(pnlBase);
    bv->setContentsMargins(0, 0, 0, 0);
    WinSplit->addWidget(top);
    WinSplit->addWidget(pnlBase);
    // Extra height goes to the result pane, index 1, so that the filter pane keeps its size when
    // the window grows.
    WinSplit->setStretchFactor(1, 1);
    // Must come before the lines below, which use pcView and tabDefInfo although this function
    // does not make them itself.
    buildDefinitionFace(body);
    tabData = WinSplit;
    pcView->addWidget(WinSplit);
    pcView->addWidget(tabDefInfo);
    v->addWidget(pcView, 1);

    StatusBar = new QStatusBar(body);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setSizeGripEnabled(false);
    v->addWidget(StatusBar);

    // The filter grid: one row per column of the object.
    FilterGrid->SetColCount(12);
    // One heading row and one blank row until FillFilterGrid sets the real count. filterRows skips
    // the blank one because its name cell is empty.
    FilterGrid->SetRowCount(2);
    FilterGrid->SetFixedCols(1);
    FilterGrid->SetFixedRows(1);
    // Both arrays are indexed by FilterCol, so a new column needs an entry at the same position in
    // each, and the count of 12 changed in the calls and loops here.
    const char* titles[] = {"NO",   "カラム名", "コメント", "Null可?", "データ型", "長さ",
                            "表示", "演算子",   "下限値",   "上限値",  "並び順序", "昇順/降順"};
    const int widths[] = {30, 120, 110, 50, 90, 60, 40, 90, 110, 110, 60, 70};
    for (int c = 0; c < 12; ++c) {
        FilterGrid->SetCells(c, 0, QString::fromUtf8(titles[c]));
        FilterGrid->SetColWidths(c, widths[c]);
    }
    TGridOptions options = FilterGrid->Options();
    options.Include(goEditing).Include(goColSizing);
    FilterGrid->SetOptions(options);
    // Columns by index: the collection holds one item per grid column.
    TWextableColumns& cols = FilterGrid->Columns();
    while (cols.Count() < 12)
        cols.Add();
    for (int c = 0; c < 12; ++c)
        cols[c]->SetWidth(widths[c]);
    // Dictionary facts cannot be typed over. The sort position is closed to typing as well,
    // because its numbers depend on one another and are changed by clicks through
    // ToggleSortPosition.
    for (int c : {colNo, colName, colComment, colNullable, colType, colSize, colSortPos})
        cols[c]->SetReadOnly(true);
    cols[colShow]->SetButtonStyle(cbsCheckBox);
    cols[colOp]->SetButtonStyle(cbsPickList);
    cols[colOp]->PickList() = filterOperators();
    cols[colSortDir]->SetButtonStyle(cbsPickList);
    cols[colSortDir]->PickList() = {QStringLiteral("ASC"), QStringLiteral("DESC")};
    for (int c = 0; c < 12; ++c)
        cols[c]->Title().SetCaption(QString::fromUtf8(titles[c]));

    // The result grid frame.
    FGridFrame = new TDBGridFrame(pnlBase);
    FGridFrame->setObjectName(QStringLiteral("GridFrame"));
    bv->addWidget(FGridFrame);

    connect(btnClose, &QToolButton::clicked, this, [this] { close(); });
    connect(btnRefresh, &QToolButton::clicked, this, [this] { btnRefreshClick(); });
    connect(btnFilterExec, &QToolButton::clicked, this, [this] { btnFilterExecClick(); });
    connect(btnSelFilter, &QToolButton::clicked, this, [this] { btnSelFilterClick(); });
    connect(btnAscending, &QToolButton::clicked, this,
            [this] { SortByCurrentColumn(QStringLiteral("ASC")); });
    connect(btnDescending, &QToolButton::clicked, this,
            [this] { SortByCurrentColumn(QStringLiteral("DESC")); });
    connect(btnFilter, &QToolButton::clicked, this, [this] { btnFilterClick(); });
    connect(btnEdit, &QToolButton::clicked, this, [this] { btnEditClick(); });
    connect(btnCommit, &QToolButton::clicked, this, [this] { btnCommitClick(); });
    connect(btnRollback, &QToolButton::clicked, this, [this] { btnRollbackClick(); });
    connect(btnVertical, &QToolButton::clicked, this, [this] { btnVerticalClick(); });
    connect(btnPrint, &QToolButton::clicked, this, [this] {
        FGridFrame->PrintGrid(QStringLiteral("[ %1 の内容 ]").arg(FOwnerName + u'.' + FObjectName));
    });
    connect(btnPreview, &QToolButton::clicked, this, [this] {
        FGridFrame->PreviewGrid(QStringLiteral("[ %1 の内容 ]").arg(FOwnerName + u'.' + FObjectName));
    });
    auto* pickup = new QMenu(btnSQLPickup);
    pickup->setObjectName(QStringLiteral("SQLPickupPopup"));
    QAction* copy = pickup->addAction(QStringLiteral("クリップボードにコピー(&C)"));
    copy->setObjectName(QStringLiteral("CopyClipboard1"));
    QAction* send = pickup->addAction(QStringLiteral("SQLエディタに送る(&E)"));
    send->setObjectName(QStringLiteral("SendToEditor1"));
    btnSQLPickup->setMenu(pickup);
    btnSQLPickup->setPopupMode(QToolButton::MenuButtonPopup);
    connect(pickup, &QMenu::aboutToShow, this, [this] { ShowView(); });
    // Shared by the button itself and by the first entry of its menu, so both copy the same text.
    auto copySql = [this] {
        QApplication::clipboard()->setText(SqlPickupText());
        ShowMsg(QStringLiteral("クリップボードにコピーしました。"), 0);
    };
    connect(btnSQLPickup, &QToolButton::clicked, this, copySql);
    connect(copy, &QAction::triggered, this, copySql);
    zelvar::shell::bindCommandTargets(send, {QStringLiteral("TfrmSQLEditor")});
    connect(send, &QAction::triggered, this, [this] {
        if (frmMain) frmMain->NewSQLEditor(SqlPickupText());
    });
    // Until the windows these commands open are registered, the commands stay disabled.
    zelvar::shell::bindCommandTargets(btnPropertie, zelvar::shell::propertyDialogClasses());
    zelvar::shell::bindCommandTargets(btnGrant, {QStringLiteral("TfrmGrantObject")});
    zelvar::shell::bindCommandTargets(btnCommentsEditor, {QStringLiteral("TfrmCommentsEditor")});
    zelvar::shell::bindCommandTargets(btnExportData, {QStringLiteral("TfrmExportData")});
    connect(btnCommentsEditor, &QToolButton::clicked, this, [this] {
        if (frmMain) frmMain->OpenCommentsEditor(FOwnerName, FObjectName);
    });
    connect(btnPropertie, &QToolButton::clicked, this, [this] { btnPropertieClick(); });
    connect(btnExportData, &QToolButton::clicked, this, [this] { btnExportDataClick(); });
    connect(btnRecFind, &QToolButton::clicked, this, [this] { btnRecFindClick(); });
    connect(btnRecFindNex, &QToolButton::clicked, this, [this] { btnRecFindNexClick(); });
    connect(btnData, &QToolButton::clicked, this, [this] { btnDataClick(); });
    connect(btnHeader, &QToolButton::clicked, this, [this] { btnHeaderClick(); });
    connect(btnHelp, &QToolButton::clicked, this, [this] { btnHelpClick(); });
    buildPopups();
    connect(btnGrant, &QToolButton::clicked, this, [this] { btnGrantClick(); });

    // Ticking or clearing a column only updates the buttons; the changed choice of columns reaches
    // the grid with the next refresh.
    FilterGrid->OnCheckCellClick = [this](QObject*, int, int, bool) { UpdateToolButtons(); };
    FilterGrid->OnPicklistCloseUp = [this](QObject*, int col, int row, int, QVariant& value) {
        FilterGridPicklistCloseUp(col, row, value.toString());
    };
    // Item views receive mouse events on the viewport but key events on the view itself, so
    // eventFilter has to watch both.
    FilterGrid->viewport()->installEventFilter(this);
    FilterGrid->installEventFilter(this);
    // Moving to a cell decides whether it may be edited.
    connect(FilterGrid->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid()) FilterGridSelectCell(current.column(), current.row());
            });
    // The filter sits on the line edit and on the combo box, because the keys may arrive at either
    // one, and eventFilter treats the two alike.
    cmbFilter->lineEdit()->installEventFilter(this);
    cmbFilter->installEventFilter(this);
    connect(cmbFilter, qOverload<int>(&QComboBox::activated), this, [this](int i) { cmbFilterCloseUp(i); });
    // textEdited fires for the user's typing only, not for setText, so the text that
    // completeCondition puts in does not start another completion. The option is read at each
    // keystroke and a change takes effect at once.
    connect(cmbFilter->lineEdit(), &QLineEdit::textEdited, this, [this](const QString& text) {
        if (OptAutoComplete) completeCondition(text);
    });
    // Last: from here on the sub-window passes its widget's events to eventFilter, which
    // takes every part of the window as made.
    setWidget(body);
}

// Prepares everything that needs no query on the object: the database link, the grid's hooks, the
// saved history and layout, and the initial button states. The query is still closed at this
// point, so the update calls near the end mostly disable buttons.
void TfrmTableView::FormCreate()
{
    FDatabase = dmMain ? dmMain->DB : nullptr;
    // The database object is shared, so a handler that is already set is left in place.
    if (FDatabase && !FDatabase->OnError) {
        // Uses nothing of the window, so that it may outlive it.
        FDatabase->OnError = [](TOCIDatabase*, const EDatabaseError& e) { ShowMsg(e.Message(), 1); };
    }
    if (FDatabase) FGridFrame->qyTableView->SetDatabaseName(FDatabase->DatabaseName());
    TDBGridFrame::ApplyGridSettings(FGridFrame);
    FGridFrame->qyTableView->ReadOnly = ReadOnlyLogon;
    // After a failed update the edit button is released and FEditDown cleared, which turns off
    // commit, rollback, insert and delete at the next UpdateRecordButtons. The button's tag and
    // the grid's read-only state are not touched here.
    FGridFrame->qyTableView->OnUpdateError = [this](TDataSet*, const EDatabaseError&, TUpdateKind,
                                                    TUpdateAction&) {
        btnEdit->setChecked(false);
        FEditDown = false;
    };
    FGridFrame->OnRecordMove = [this] { UpdateRecordButtons(); };
    FGridFrame->DBGrid->installEventFilter(this);
    // The search and sort buttons follow the grid's current column, focus and cell range.
    FGridFrame->DBGrid->OnColEnter = [this](QObject*) { UpdateToolButtons(); };
    // Queued, so that the buttons are worked out after the grid has dealt with the key. Read
    // directly, the current column and the cell range could still be those from before the key.
    FGridFrame->DBGrid->OnKeyDown = [this](QObject*, int&, Qt::KeyboardModifiers) {
        QMetaObject::invokeMethod(this, [this] { UpdateToolButtons(); }, Qt::QueuedConnection);
    };
    setWindowTitle(QualifyForCaption(1, FOwnerName, FObjectName));
    FDictionaryView = false;
    // Must run before the combo box is filled, since it loads FFilterHistory. It also loads
    // FHiddenColumns, which FillFilterGrid needs later.
    loadSideFiles();
    cmbFilter->clear();
    cmbFilter->addItems(FFilterHistory);
    cmbFilter->addItem(clearHistoryItem());
    // Adding entries to an empty combo box selects the first one. Without this reset, the window
    // would open with an old condition in the text, and the first refresh would apply it.
    cmbFilter->setCurrentIndex(-1);
    cmbFilter->setEditText(QString());
    FGridFrame->SetOwnerName(FOwnerName);
    FGridFrame->SetTableName(FObjectName);
    SetFilterActive(false);
    UpdateToolButtons();
    UpdateRecordButtons();
    TfrmBaseClassMDIForm::FormCreate();
}

// Runs its work once. The side files are written first, while the grids still hold the columns and
// the orientation to be saved; the bind values and the query are released after that.
void TfrmTableView::FormDestroy()
{
    if (FDestroyed) return;
    FDestroyed = true;
    saveSideFiles();
    TDBGridFrame::ClearBindInfoList(FBindValues);
    // This is reached from the destructor, where an escaping exception would end the program, so
    // an error from closing the query is dropped.
    try {
        FGridFrame->qyTableView->Close();
    } catch (const EDatabaseError&) {
    }
    TfrmBaseClassMDIForm::FormDestroy();
}

// Reads the condition history in any case, but the orientation, hidden columns and window position
// only when window information is saved. An error in a file is logged and the window opens with
// what was read so far.
void TfrmTableView::loadSideFiles()
{
    try {
        zelvar::core::withIniFile(filterFile(FOwnerName), [&](TCustomIniFile& ini) {
            QStringList values;
            ini.ReadSectionValues(FObjectName, values);
            for (const QString& line : values) {
                // Takes everything after the first "=", so that conditions with their own "=" stay
                // whole: "0=DEPTNO = 10" gives "DEPTNO = 10". Blank entries are dropped, and
                // reading stops adding at ConditionHistoryMax.
                const QString text = line.section(u'=', 1);
                if (!text.isEmpty() && FFilterHistory.size() < ConditionHistoryMax) FFilterHistory << text;
            }
        });
        if (!OptSaveWinInfo) return;
        bool vertical = false;
        zelvar::core::withIniFile(ColumnFilePath(FOwnerName), [&](TCustomIniFile& ini) {
            vertical = ini.ReadBool(FObjectName, QStringLiteral("Vertical"), false);
            QStringList values;
            ini.ReadSectionValues(FObjectName, values);
            for (const QString& line : values) {
                // The orientation shares the section with the hidden columns. It is skipped by its
                // key, compared without regard to case, or its value would be taken for a column
                // name.
                if (line.section(u'=', 0, 0).compare(QLatin1String("Vertical"), Qt::CaseInsensitive) == 0)
                    continue;
                FHiddenColumns << line.section(u'=', 1);
            }
        });
        btnVertical->setChecked(vertical);
        FGridFrame->DBGrid->SetVertical(vertical);
        LoadFormPos(WindowFilePath(FOwnerName), FObjectName);
    } catch (const std::exception& e) {
        WriteEventLog(2, QStringLiteral("FILE"), QString::fromLocal8Bit(e.what()));
    }
}

// There is one file per owner, and each object has a section in it named after the object. For the
// owner HR the early path ends in FILTER/HR.FIL.
QString TfrmTableView::filterFile(const QString& owner)
{
    // Before the output settings are read the folder is the program's FILTER folder.
    if (OptFilterFolder.isEmpty())
        return BaseFolder + QStringLiteral("FILTER/") + owner + QStringLiteral(".FIL");
    return FilterFilePath(owner);
}

// The counterpart of loadSideFiles: sections, keys and the condition on OptSaveWinInfo must match
// on both sides. An error is logged and not passed on, since this runs while the window is being
// destroyed.
void TfrmTableView::saveSideFiles()
{
    try {
        makeFolderOf(filterFile(FOwnerName));
        zelvar::core::withIniFile(filterFile(FOwnerName), [&](TCustomIniFile& ini) {
            // The section is erased first because the entries are numbered. If the history shrank
            // from five to three, the old entries 3 and 4 would otherwise come back at the next
            // load.
            ini.EraseSection(FObjectName);
            for (int i = 0; i < FFilterHistory.size(); ++i)
                ini.WriteString(FObjectName, QString::number(i), FFilterHistory.at(i));
            ini.UpdateFile();
        });
        if (!OptSaveWinInfo) return;
        makeFolderOf(ColumnFilePath(FOwnerName));
        zelvar::core::withIniFile(ColumnFilePath(FOwnerName), [&](TCustomIniFile& ini) {
            ini.EraseSection(FObjectName);
            ini.WriteBool(FObjectName, QStringLiteral("Vertical"), FGridFrame->DBGrid->Vertical());
            // Only hidden columns are written, with the grid row as key and the column name as
            // value. Loading goes by the name, so a column is still found after its position in
            // the object has changed.
            for (int r = 1; r < FilterGrid->RowCount(); ++r)
                if (FilterGrid->Cells(colShow, r) == QLatin1String("0") &&
                    !FilterGrid->Cells(colName, r).isEmpty())
                    ini.WriteString(FObjectName, QString::number(r), FilterGrid->Cells(colName, r));
            ini.UpdateFile();
        });
        SaveFormPos(WindowFilePath(FOwnerName), FObjectName);
    } catch (const std::exception& e) {
        WriteEventLog(2, QStringLiteral("FILE"), QString::fromLocal8Bit(e.what()));
    }
}

void TfrmTableView::showEvent(QShowEvent* event)
{
    TfrmBaseClassMDIForm::showEvent(event);
    if (FShown) return;
    // Set before the call is queued, so that hiding and showing the window again does not ask and
    // load a second time.
    FShown = true;
    // After the opener has finished: the showing may ask questions and close the window.
    QMetaObject::invokeMethod(
        this,
        [this] {
            try {
                FormShow();
            } catch (const std::exception& e) {
                WriteEventLog(2, QStringLiteral("SELECT"), QString::fromLocal8Bit(e.what()));
            }
        },
        Qt::QueuedConnection);
}

// Order matters here: the edit state comes before ApplySettings, which reads the button's tag, and
// the fetch limit, column list and dictionary flag must be known before the first refresh builds
// its statement. The early returns leave the window without data.
void TfrmTableView::FormShow()
{
    setWindowTitle(FOwnerName + u'.' + FObjectName + QStringLiteral(" : ") +
                   (FObjectType == 0 ? QStringLiteral("テーブル") : QStringLiteral("ビュー")));
    setupEditing();
    if (FObjectType == 0) {
        QString comment;
        GetTableCommentLiteral(FOwnerName, FObjectName, comment);
        lblComment->setText(QStringLiteral("表コメント：") + comment);
    }
    lblComment->setVisible(FObjectType == 0);
    FExtraCondition.clear();
    ApplySettings();
    // With a fetch count set in the options the question is skipped. Otherwise the answer is read
    // as a number: " 500 " gives 500, while a blank answer or one that is not a number gives 0.
    if (!FFetchAll) {
        if (OptIntFetch && OptIntFetchCount > 0) {
            FFetchLimit = OptIntFetchCount;
        } else {
            const QString limit = zelvar::browser::askFetchLimit(this);
            FFetchLimit = limit.trimmed().toInt();
        }
    }
    if (!GetTableDefinition(FOwnerName, FObjectName)) return;
    // A copy for the checks below. FillFilterGrid reads the shared ColumnDefList itself, so
    // nothing between here and that call may load another object's columns into it.
    const QList<TTableDefInfo> columns = ColumnDefList;
    if (!GetTableConstraints(FOwnerName, FObjectName)) return;
    // The window closes whatever the answer is. Yes switches auto commit on and saves it, so the
    // object can be shown the next time it is opened.
    if (HasLobColumn(columns) && !OptAutoCommit) {
        const int answer = messageBox(
            QStringLiteral("現在の設定では、LOB項目を含むテーブル／ビューを開くことができません！\n"
                           "オプション画面で、設定を変更しますか？"),
            QStringLiteral("確認"), MB_YESNO | MB_ICONQUESTION, this);
        if (answer == IDYES) {
            OptAutoCommit = true;
            SaveDataSheetSettings();
        }
        // Closed from the event loop: the opener may still hold the window.
        QMetaObject::invokeMethod(
            this, [this] { close(); }, Qt::QueuedConnection);
        return;
    }
    if (columns.isEmpty()) {
        WriteEventLog(2, QStringLiteral("SELECT"), QStringLiteral("定義情報の取得に失敗しました！"));
        SetStatus(QStringLiteral("データの取得に失敗しました！"), true);
        return;
    }
    try {
        // The type test comes first, so no lookup is made for a table. A failed lookup counts as
        // no dictionary view; the flag only goes into the building of the select list.
        FDictionaryView = FObjectType != 0 && IsDictionaryView(FObjectName);
    } catch (const EDatabaseError&) {
        FDictionaryView = false;
    }
    FillFilterGrid();
    // The first load takes the same path as the refresh button, so the saved hidden columns
    // already apply to it.
    btnRefreshClick();
}

// Sets the edit state in all the places that must agree: the grid's read-only flag, the button's
// tag, its pressed state, its hint and FEditDown. The tag is what btnEditClick and ApplySettings
// read later, with 1 for editing on.
void TfrmTableView::setupEditing()
{
    TOCIQuery* q = FGridFrame->qyTableView;
    // A row-limited window reads over a sub-select without ROWID: it stays read-only,
    // whatever the data-sheet settings say, as its disabled edit button shows.
    const bool editable = FFetchAll && OptAllowEdit && !ReadOnlyLogon;
    // Without auto commit, changes are held in the data set until they are applied, which is what
    // makes commit, rollback and the question in CloseQuery useful. With auto commit there is no
    // such cache.
    q->SetCachedUpdates(FFetchAll && !OptAutoCommit);
    FGridFrame->DBGrid->SetReadOnly(!editable);
    btnEdit->setProperty("tag", editable ? 1 : 0);
    btnEdit->setChecked(editable);
    FEditDown = editable;
    btnEdit->setToolTip(editHint(editable));
    btnEdit->setEnabled(FFetchAll && !ReadOnlyLogon);
}

// Called by FormShow and again, through the registered operation, for windows that are already
// open. It must therefore keep the user's present edit state and cell contents and change only the
// appearance.
void TfrmTableView::ApplySettings()
{
    TDBGridFrame::ApplyGridSettings(FGridFrame);
    // The grid's read-only state follows the window's edit state, not AllowEdit alone.
    FGridFrame->DBGrid->SetReadOnly(btnEdit->property("tag").toInt() != 1);
    TWextableColumns& cols = FilterGrid->Columns();
    using zelvar::core::toQColor;
    const QFont font = zelvar::core::defaultDataSheetFont().font;
    for (int c = colName; c <= colSortPos; ++c)
        cols[c]->SetFont(font);
    // The descriptive columns get the disabled background to show that they cannot be edited; the
    // columns from colShow on get the normal sheet colour.
    for (int c = colName; c <= colSize; ++c) {
        cols[c]->SetColor(toQColor(OptDisabledBackColor));
        QFont f = font;
        cols[c]->SetFont(f);
    }
    for (int c = colShow; c <= colSortPos; ++c)
        cols[c]->SetColor(toQColor(OptSheetBackColor));
    // The two buttons show one setting between them, so exactly one is pressed after this.
    btnData->setChecked(!OptSizeColToHeader);
    btnHeader->setChecked(OptSizeColToHeader);
}

// Puts the column at list index r - 1 into grid row r, below the heading. Each column starts with
// the operator "=" and no lower value, which leaves the first query without conditions from the
// grid.
void TfrmTableView::FillFilterGrid()
{
    const QList<TTableDefInfo>& columns = ColumnDefList;
    FilterGrid->SetRowCount(int(columns.size()) + 1);
    for (int r = 1; r <= columns.size(); ++r) {
        const TTableDefInfo& c = columns.at(r - 1);
        FilterGrid->SetCells(colNo, r, QString::number(r));
        FilterGrid->SetCells(colName, r, c.ColumnName);
        FilterGrid->SetCells(colComment, r, c.Comments);
        FilterGrid->SetCells(colNullable, r,
                             c.Nullable == QLatin1String("N") ? QStringLiteral("×") : QStringLiteral("○"));
        FilterGrid->SetCells(colType, r, c.DataType);
        FilterGrid->SetCells(colSize, r,
                             FormatColumnSize(c.DataType, c.DataLength, c.DataPrecision, c.DataScale));
        // Saved hidden columns count only while window information is being saved; otherwise every
        // column starts as shown.
        const bool hidden = OptSaveWinInfo && FHiddenColumns.contains(c.ColumnName);
        FilterGrid->SetCells(colShow, r, hidden ? QStringLiteral("0") : QStringLiteral("1"));
        FilterGrid->SetCells(colOp, r, QStringLiteral("="));
        FilterGrid->SetCells(colLower, r, QString());
        const QString type = c.DataType.toUpper();
        // Tells BuildSelectList that the object has a column of one of these types. The flag is
        // only ever raised here, and it covers hidden columns too.
        if (type == QLatin1String("LONG") || type == QLatin1String("BLOB") || type == QLatin1String("CLOB"))
            FHasLongColumn = true;
    }
}

// Copies the grid into plain records, the form in which the statement builders take it. Callers
// get a snapshot: after changing cells they must call it again, as btnRefreshClick does after
// normalising.
std::vector<FilterRow> TfrmTableView::filterRows() const
{
    std::vector<FilterRow> rows;
    for (int r = 1; r < FilterGrid->RowCount(); ++r) {
        // Only the placeholder row of an unfilled grid has no name. Since FillFilterGrid names
        // every row, record i belongs to grid row i + 1, and setSortCells and FilterGridClick
        // depend on that.
        if (FilterGrid->Cells(colName, r).isEmpty()) continue;
        FilterRow row;
        row.name = FilterGrid->Cells(colName, r);
        row.dataType = FilterGrid->Cells(colType, r);
        row.shown = FilterGrid->Cells(colShow, r) == QLatin1String("1");
        row.op = FilterGrid->Cells(colOp, r);
        row.lower = FilterGrid->Cells(colLower, r);
        row.upper = FilterGrid->Cells(colUpper, r);
        row.sortPos = FilterGrid->Cells(colSortPos, r);
        row.sortDir = FilterGrid->Cells(colSortDir, r);
        rows.push_back(row);
    }
    return rows;
}

// Writes back the sort columns alone, so the values and operators in the grid stay as they are.
// All rows are written because changing one position can renumber the others.
void TfrmTableView::setSortCells(const std::vector<FilterRow>& rows)
{
    for (int r = 1; r < FilterGrid->RowCount() && r - 1 < int(rows.size()); ++r) {
        FilterGrid->SetCells(colSortPos, r, rows[std::size_t(r - 1)].sortPos);
        FilterGrid->SetCells(colSortDir, r, rows[std::size_t(r - 1)].sortDir);
    }
}

// Rewrites the typed values in the grid itself, so the user sees the form that goes into the
// condition. The operator and data type of the row decide how; empty cells are left alone, as they
// mean that no value is given.
void TfrmTableView::NormalizeFilterValues()
{
    for (int r = 1; r < FilterGrid->RowCount(); ++r)
        for (int c : {colLower, colUpper}) {
            const QString value = FilterGrid->Cells(c, r);
            if (value.isEmpty()) continue;
            FilterGrid->SetCells(
                c, r,
                NormalizeFilterValue(FilterGrid->Cells(colOp, r), FilterGrid->Cells(colType, r), value));
        }
}

// Runs a statement in the result query and returns whether it is open. A database error is logged
// in full, shown in the status bar and reported with the object's name, so callers need not report
// it again.
bool TfrmTableView::OpenData(const QString& text)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Override cursors are stacked, so each set needs one restore. The destructor does it on every
    // way out, including the returns inside the try block.
    struct Restore {
        ~Restore() { QApplication::restoreOverrideCursor(); }
    } restore;
    TOCIQuery* q = FGridFrame->qyTableView;
    try {
        q->Close();
        q->SQL.SetText(text);
        // The values and names are members, so they are handed in again at the next run of a
        // statement with bind variables. A false result ends the attempt with the query closed and
        // no error shown.
        if (!FGridFrame->AskBindVariables(0, FBindValues, FBindNames)) return false;
        q->Open();
        return true;
    } catch (const EDatabaseError& e) {
        QString message = e.Message();
        // The status bar has one line, so line breaks become blanks there; the log keeps the
        // message as it came.
        message.replace(QLatin1Char('\n'), QLatin1Char(' ')).remove(QLatin1Char('\r'));
        WriteEventLog(2, QStringLiteral("SELECT"), e.Message());
        SetStatus(QStringLiteral("データの取得に失敗しました！ (") + message + u')', true);
        ShowMsg(QStringLiteral("OwnerName: %1,  ObjectName: %2,  Type: %3")
                    .arg(FOwnerName, FObjectName)
                    .arg(FObjectType),
                1);
        return false;
    }
}

// Rebuilds the statement from the filter grid and the condition text and opens it. The first read
// of the rows only checks that a column is shown. The four parts are kept in members, and FSqlText
// is what SqlPickupText hands out later.
void TfrmTableView::btnRefreshClick()
{
    const std::vector<FilterRow> shown = filterRows();
    // none_of is also true for an empty list, so the message appears as well when the filter grid
    // has not been filled.
    if (std::none_of(shown.begin(), shown.end(), [](const FilterRow& r) { return r.shown; })) {
        ShowMsg(QStringLiteral("表示する列が、選択されていません！"), 2);
    } else {
        // The grid is enabled again only after the query has opened, so after a failed query no
        // one works in a grid without data.
        FGridFrame->DBGrid->setEnabled(false);
        NormalizeFilterValues();
        // Read again because NormalizeFilterValues may have rewritten cells since the first read.
        const std::vector<FilterRow> rows = filterRows();
        FSelectList = BuildSelectList(rows, FObjectName, FFetchAll, FHasLongColumn, FDictionaryView);
        FFromClause = BuildFromClause(FOwnerName, FObjectName, FFetchLimit);
        // The condition comes from the text box, not from the grid rows. Values typed into the
        // filter grid take effect only once btnFilterExecClick or btnSelFilterClick has put them
        // into that text.
        FWhereClause = BuildWhereClause(cmbFilter->currentText());
        FOrderByClause = BuildOrderByClause(rows);
        FSqlText = JoinStatement(FSelectList, FFromClause, FWhereClause, FOrderByClause);
        if (OpenData(FSqlText)) {
            FGridFrame->DBGrid->setEnabled(true);
            pnlFilter->setVisible(OptShowFilter);
            btnFilter->setChecked(OptShowFilter);
            ResetStatus();
        }
    }
    // Pressed again after every refresh; the tag keeps whether editing is switched on.
    if (btnEdit->isEnabled()) {
        btnEdit->setChecked(true);
        FEditDown = true;
    }
    UpdateToolButtons();
    UpdateRecordButtons();
}

// Keeps the tag, hint and pressed state of the button together; the hint names what the next click
// does. Switching off also empties the condition, while switching on leaves the text for the
// caller to set.
void TfrmTableView::SetFilterActive(bool on)
{
    btnFilterExec->setProperty("tag", on ? 1 : 0);
    btnFilterExec->setToolTip(on ? QStringLiteral("フィルタの解除") : QStringLiteral("フィルタの実行"));
    btnFilterExec->setChecked(on);
    if (!on) {
        FExtraCondition.clear();
        cmbFilter->setEditText(QString());
    }
}

// Switches the filter on with the condition built from the grid, or off with an empty one, and
// queries again either way.
void TfrmTableView::btnFilterExecClick()
{
    NormalizeFilterValues();
    const QString condition = BuildFilterCondition(filterRows());
    // The tag is asked and not isChecked, because the click has already flipped the pressed state
    // of a checkable button by the time this runs.
    if (btnFilterExec->property("tag").toInt() == 1) {
        SetFilterActive(false);
    } else {
        SetFilterActive(true);
        cmbFilter->setEditText(condition);
    }
    btnRefreshClick();
    AddConditionHistory();
}

// Adds the value of the current cell, or the text selected in its editor, to the condition. The
// full condition is the part from the filter grid followed by FExtraCondition, joined with AND.
// Splitting the present text first keeps what the user added earlier.
void TfrmTableView::btnSelFilterClick()
{
    const QString before = cmbFilter->currentText();
    const QString gridCondition = BuildFilterCondition(filterRows());
    FExtraCondition = SplitExtraCondition(before, gridCondition);
    TVDBGrid* grid = FGridFrame->DBGrid;
    TField* field = grid->GetSelectedField();
    if (!field || !FGridFrame->qyTableView->Active()) return;
    QString value = field->IsNull() ? QString() : field->AsString();
    int kind = 0;
    if (QLineEdit* editor = grid->GetInplaceEditor(); editor && editor->hasFocus() && !field->IsNull()) {
        if (QLineEdit* line = editor) {
            // With "TOK" selected in "TOKYO" this passes length 5, start 0 and selection length 3.
            // Without a selection the start is -1 and the length 0, and the whole value is used. A
            // cell that is not being edited, or is null, keeps kind 0.
            kind = SelectionKind(int(line->text().size()), line->selectionStart(),
                                 int(line->selectedText().size()));
            if (line->hasSelectedText()) value = line->selectedText();
        }
    }
    QString dataType;
    for (const FilterRow& r : filterRows())
        if (r.shown && r.name == field->FieldName()) dataType = r.dataType;
    FExtraCondition =
        BuildSelectionCondition(FExtraCondition, field->FieldName(), dataType, value, field->IsNull(), kind);
    QString text = gridCondition;
    if (!FExtraCondition.isEmpty())
        text = text.isEmpty() ? FExtraCondition : text + QStringLiteral(" AND ") + FExtraCondition;
    // The condition is already in force, so the same query is not run a second time.
    if (text == before) return;
    cmbFilter->setEditText(text);
    SetFilterActive(true);
    cmbFilter->setEditText(text);
    btnRefreshClick();
    AddConditionHistory();
}

// Runs its own statement ordered by the current column alone, whatever sort positions stand in the
// filter grid. The members that hold the last refresh's statement are not changed, so the next
// refresh returns to the grid's order.
void TfrmTableView::SortByCurrentColumn(const QString& direction)
{
    TVDBGrid* grid = FGridFrame->DBGrid;
    TField* field = grid->GetSelectedField();
    if (!field || !FGridFrame->qyTableView->Active()) return;
    const int column = grid->GetSelectedIndex();
    QString sql = QStringLiteral("/* Zelvar */ SELECT ") +
                  BuildSelectList(filterRows(), FObjectName, FFetchAll, FHasLongColumn, FDictionaryView) +
                  QStringLiteral(" FROM ") + QualifyObjectName(FOwnerName, FObjectName);
    // The condition text is applied only while the filter button is pressed.
    if (btnFilterExec->isChecked()) sql += u' ' + BuildWhereClause(cmbFilter->currentText());
    sql += QStringLiteral(" ORDER BY ") + QuoteObjectName(field->FieldName()) + u' ' + direction;
    TOCIQuery* q = FGridFrame->qyTableView;
    // The controls are detached while the query is closed and reopened, so the grid does not
    // redraw the states between. OpenData catches database errors itself, so EnableControls is
    // reached after a failed query too.
    q->DisableControls();
    OpenData(sql);
    q->EnableControls();
    // Puts the selection back on the sorted column, so that pressing the other direction sorts the
    // same column again.
    if (q->Active()) grid->SetSelectedIndex(column);
    UpdateToolButtons();
    UpdateRecordButtons();
}

void TfrmTableView::AddConditionHistory()
{
    // Only conditions whose query opened are remembered, so a mistyped one does not enter the
    // history.
    if (!FGridFrame->qyTableView->Active()) return;
    const QString text = cmbFilter->currentText();
    // The qualified name is needed: inside the class the plain name means this method, which hides
    // the free function that edits the list.
    zelvar::browser::AddConditionHistory(FFilterHistory, text);
    // Refilling would otherwise emit change signals for each step. The text is read before the
    // list is cleared and put back at the end, because clearing removes it.
    const QSignalBlocker block(cmbFilter);
    cmbFilter->clear();
    cmbFilter->addItems(FFilterHistory);
    cmbFilter->addItem(clearHistoryItem());
    cmbFilter->setCurrentIndex(-1);
    cmbFilter->setEditText(text);
}

// Runs the typed condition when Enter is pressed. The filter goes on first, then whatever the text
// holds beyond the grid's condition is kept as FExtraCondition, so a later selection filter can
// add to it.
void TfrmTableView::cmbFilterEnter()
{
    const QString text = cmbFilter->currentText();
    // The clear-history entry is a command in the list and would not be a valid condition.
    if (text == clearHistoryItem()) return;
    SetFilterActive(true);
    cmbFilter->setEditText(text);
    FExtraCondition = SplitExtraCondition(text, BuildFilterCondition(filterRows()));
    btnRefreshClick();
    cmbFilter->lineEdit()->selectAll();
    AddConditionHistory();
}

// Picking an entry only places it in the text and splits off the part that is not from the grid;
// the query waits for Enter or a refresh. Picking the clear entry empties the list at once, and
// saveSideFiles carries that to the file.
void TfrmTableView::cmbFilterCloseUp(int index)
{
    if (index < 0) return;
    if (cmbFilter->itemText(index) == clearHistoryItem()) {
        FFilterHistory.clear();
        const QSignalBlocker block(cmbFilter);
        cmbFilter->clear();
        cmbFilter->addItem(clearHistoryItem());
        cmbFilter->setCurrentIndex(-1);
        cmbFilter->setEditText(QString());
        return;
    }
    FExtraCondition = SplitExtraCondition(cmbFilter->itemText(index), BuildFilterCondition(filterRows()));
}

// Completes the text with the first history entry that begins with it, compared case-sensitively.
// The clear-history entry is never offered.
void TfrmTableView::completeCondition(const QString& typed)
{
    if (FCompleting || typed.isEmpty()) return;
    for (int i = 0; i < cmbFilter->count(); ++i) {
        const QString item = cmbFilter->itemText(i);
        if (item.startsWith(typed) && item != clearHistoryItem()) {
            FCompleting = true;
            QLineEdit* line = cmbFilter->lineEdit();
            line->setText(item);
            // Selects the added part, so that further typing replaces it. For "DEP" and the entry
            // "DEPTNO = 10" the selection starts at 3 and covers 11 - 3 = 8 characters.
            line->setSelection(int(typed.size()), int(item.size() - typed.size()));
            FCompleting = false;
            return;
        }
    }
}

// Turns editing on or off by the tag, since the click has already changed the pressed state. The
// grid, tag, hint and FEditDown change together, as in setupEditing, and the record buttons
// follow.
void TfrmTableView::btnEditClick()
{
    const bool editable = btnEdit->property("tag").toInt() != 1;
    FGridFrame->DBGrid->SetReadOnly(!editable);
    btnEdit->setProperty("tag", editable ? 1 : 0);
    btnEdit->setToolTip(editHint(editable));
    btnEdit->setChecked(editable);
    FEditDown = editable;
    UpdateRecordButtons();
}

void TfrmTableView::btnCommitClick()
{
    FGridFrame->CommitTransaction();
    UpdateRecordButtons();
}

// Reads the rows again after the rollback, so the grid shows what the database holds and not the
// discarded changes.
void TfrmTableView::btnRollbackClick()
{
    FGridFrame->RollbackTransaction();
    btnRefreshClick();
    UpdateRecordButtons();
}

void TfrmTableView::btnFilterClick()
{
    const bool show = !pnlFilter->isVisible();
    // The choice goes into the shared option because btnRefreshClick sets the panel from it;
    // changing only the panel would be undone by the next refresh.
    OptShowFilter = show;
    pnlFilter->setVisible(show);
    btnFilter->setChecked(show);
    btnFilter->setToolTip(
        QStringLiteral("フィルタ画面を%1").arg(show ? QStringLiteral("非表示") : QStringLiteral("表示")));
}

// Swaps between records as rows and records as columns. Fitting widths to data or titles applies
// to the normal layout only, so both buttons are disabled in the vertical one, which uses the
// default width from the options.
void TfrmTableView::btnVerticalClick()
{
    TVDBGrid* grid = FGridFrame->DBGrid;
    const bool vertical = !grid->Vertical();
    grid->SetVertical(vertical);
    btnVertical->setChecked(vertical);
    btnData->setEnabled(!vertical && FGridFrame->qyTableView->Active());
    btnHeader->setEnabled(btnData->isEnabled());
    if (vertical) {
        grid->SetDefaultColWidth(OptDefaultColWidth);
    } else if (btnHeader->isChecked()) {
        grid->FitColumnsToTitles();
    } else {
        grid->FitColumnsToData();
    }
}

// A click in the sort column changes that row's position through ToggleSortPosition. Grid row r is
// record r - 1, and the heading row is ruled out first so the index cannot become -1.
void TfrmTableView::FilterGridClick(int col, int row)
{
    if (row < 1 || row >= FilterGrid->RowCount()) return;
    if (col == colSortPos) {
        std::vector<FilterRow> rows = filterRows();
        ToggleSortPosition(rows, row - 1);
        setSortCells(rows);
        FilterGrid->viewport()->update();
    }
}

// Takes over a picked operator or sort direction and clears the cells that no longer fit it.
// Picking the same operator again returns early, so the typed values are not lost.
void TfrmTableView::FilterGridPicklistCloseUp(int col, int row, const QString& value)
{
    if (row < 1) return;
    if (col == colOp) {
        if (value.isEmpty() || value == FilterGrid->Cells(colOp, row)) return;
        FilterGrid->SetCells(colOp, row, value);
        // Only the BETWEEN operators use an upper value; the test by containment covers any
        // operator whose text includes the word.
        if (!value.contains(QLatin1String("BETWEEN"))) FilterGrid->SetCells(colUpper, row, QString());
        // An operator without NULL starts its values afresh; under IS NULL and IS NOT NULL the
        // typed values are kept (greyed, left out of the condition).
        if (!value.contains(QLatin1String("NULL"))) {
            FilterGrid->SetCells(colLower, row, QString());
            FilterGrid->SetCells(colUpper, row, QString());
        }
    } else if (col == colSortDir) {
        // A direction has no meaning without a sort position, so it is emptied in that case,
        // whatever was picked.
        if (FilterGrid->Cells(colSortPos, row).isEmpty())
            FilterGrid->SetCells(colSortDir, row, QString());
        else if (!value.isEmpty())
            FilterGrid->SetCells(colSortDir, row, value);
    }
    // The new operator may change which cells can be edited, so the current cell is judged again
    // as if it had just been entered.
    FilterGridSelectCell(FilterGrid->Col(), FilterGrid->Row());
    FilterGrid->viewport()->update();
}

// Starts with the data page's buttons off and turns them on again as conditions allow, so the
// early return leaves them off when the query is closed or the definition page is showing.
void TfrmTableView::UpdateToolButtons()
{
    const bool open = FGridFrame->qyTableView->Active();
    for (QToolButton* b : {btnPrint, btnPreview, btnAscending, btnDescending, btnSelFilter, btnFilterExec,
                           btnFilter, btnRecFind, btnRecFindNex})
        b->setEnabled(false);
    btnView->setEnabled(open);
    zelvar::shell::setCommandEnabled(btnPropertie, open && (FObjectType == 0 || FObjectType == 2));
    zelvar::shell::setCommandEnabled(btnGrant, open && !ReadOnlyLogon);
    if (!open || pcView->currentWidget() != tabData) return;
    btnPrint->setEnabled(!ReadOnlyLogon);
    btnPreview->setEnabled(true);
    btnFilter->setEnabled(true);
    btnFilterExec->setEnabled(true);
    zelvar::shell::setCommandEnabled(btnExportData, !ReadOnlyLogon);
    zelvar::shell::setCommandEnabled(btnCommentsEditor, !ReadOnlyLogon);
    TVDBGrid* grid = FGridFrame->DBGrid;
    // Sorting, the selection filter and searching work on one current cell, so they are not
    // offered while a range of cells is selected.
    const bool noRange = grid->CellSelectionKind() == 0;
    btnAscending->setEnabled(noRange);
    btnDescending->setEnabled(noRange);
    btnSelFilter->setEnabled(noRange);
    // The focus may be in the grid or in a child such as its cell editor; both count as working in
    // the grid.
    const bool gridActive = grid->hasFocus() || grid->isAncestorOf(QApplication::focusWidget());
    btnRecFind->setEnabled(gridActive && noRange);
    TField* field = grid->GetSelectedField();
    // Searching on is offered only in the column of the last search, since the stored search
    // belongs to that field.
    btnRecFindNex->setEnabled(gridActive && noRange && field &&
                              FGridFrame->DbSearch->LocateInfo().FieldName == field->FieldName());
}

// Sets the buttons that depend on the query and the edit state. FEditDown stands for the pressed
// edit button, so any code that changes it should call this afterwards.
void TfrmTableView::UpdateRecordButtons()
{
    TOCIQuery* q = FGridFrame->qyTableView;
    const bool open = q->Active();
    btnVertical->setEnabled(open);
    btnData->setEnabled(open && !FGridFrame->DBGrid->Vertical());
    btnHeader->setEnabled(btnData->isEnabled());
    // Under auto commit nothing is left to commit or roll back, so both buttons stay off even
    // while editing is on.
    btnCommit->setEnabled(open && FEditDown && btnEdit->isEnabled() && !OptAutoCommit);
    btnRollback->setEnabled(btnCommit->isEnabled());
    if (!FFetchAll || ReadOnlyLogon) btnEdit->setEnabled(false);
    FGridFrame->btnInsert->setEnabled(open && FEditDown && btnEdit->isEnabled());
    FGridFrame->btnDelete->setEnabled(open && FEditDown && btnEdit->isEnabled());
    FGridFrame->pnlScrollButton->setEnabled(open);
}

// Returns the statement last built by btnRefreshClick, formatted if there is a formatter and as it
// stands if not. The formatter takes and returns lines; they are joined with CR LF for the
// clipboard and the editor.
QString TfrmTableView::SqlPickupText() const
{
    TFormater* formatter = SharedFormatter();
    if (!formatter) return FSqlText;
    formatter->setSQL(FSqlText.split(QLatin1Char('\n')));
    formatter->FormatSQL();
    return formatter->FormatedSQL().join(QStringLiteral("\r\n"));
}

// The error flag is kept as a property beside the text, so ResetStatus has to clear both.
void TfrmTableView::SetStatus(const QString& text, bool error)
{
    StatusBar->showMessage(text);
    StatusBar->setProperty("error", error);
}

void TfrmTableView::ResetStatus()
{
    StatusBar->clearMessage();
    StatusBar->setProperty("error", false);
    QPalette p = FGridFrame->pnlScrollButton->palette();
    // Without this the panel would not paint its own background and the colour set below would not
    // show.
    FGridFrame->pnlScrollButton->setAutoFillBackground(true);
    // The coloured strip tells the user that a filter is limiting the rows; without a filter it
    // takes the window's normal button colour.
    p.setColor(QPalette::Window,
               btnFilterExec->isChecked() ? QColor(127, 255, 0) : palette().color(QPalette::Button));
    FGridFrame->pnlScrollButton->setPalette(p);
}

// Returns whether the window may close. Nothing is asked when the query is closed or has no
// pending or half-entered change. Yes saves, No discards, and any other answer, such as Cancel,
// keeps the window open.
bool TfrmTableView::CloseQuery()
{
    TOCIQuery* q = FGridFrame->qyTableView;
    if (!q->Active()) return true;
    if (!(q->UpdatesPending() || q->State() == dsEdit || q->State() == dsInsert)) return true;
    const int answer = messageBox(
        QStringLiteral("'%1'%2 の変更を保存しますか？").arg(FObjectName, ObjectTypeCaption(FObjectType)),
        QStringLiteral("確認"), MB_YESNOCANCEL | MB_ICONWARNING, this);
    if (answer != IDYES && answer != IDNO) return false;
    try {
        if (answer == IDYES) {
            // A row still being edited must be posted first, or it would not be among the cached
            // updates applied below.
            if (q->State() == dsEdit || q->State() == dsInsert) q->Post();
            if (q->CachedUpdates() && q->UpdatesPending()) {
                q->ApplyUpdates();
                if (FDatabase && FDatabase->InTransaction()) FDatabase->Commit();
            }
        } else {
            // The same order when discarding: first leave the edited row, then drop the updates
            // already cached.
            if (q->State() == dsEdit || q->State() == dsInsert) q->Cancel();
            if (q->UpdatesPending()) q->CancelUpdates();
        }
    } catch (const EDatabaseError& e) {
        // The changes stay pending and the window open, so that nothing is lost.
        ShowMsg(e.Message(), 1);
        return false;
    }
    // Tells closeEvent that the question has been settled, so it does not ask again.
    FAnswered = true;
    return true;
}

void TfrmTableView::closeEvent(QCloseEvent* event)
{
    if (!FAnswered && !CloseQuery()) {
        event->ignore();
        return;
    }
    TfrmBaseClassMDIForm::closeEvent(event);
}

// Collects the keys and clicks of the condition box, the filter grid with its cell editor, and the
// result grid. Returning true consumes the event. Exceptions are caught here because Qt does not
// support them passing through its event handling.
bool TfrmTableView::eventFilter(QObject* watched, QEvent* event)
{
    try {
        if (watched == cmbFilter->lineEdit() || watched == cmbFilter) {
            if (event->type() == QEvent::KeyPress) {
                auto* key = static_cast<QKeyEvent*>(event);
                if (key->key() == Qt::Key_F1) {
                    if (frmMain) frmMain->ShowHelpTopic(this, 15, 50);
                    return true;
                }
                // While the list is open, Enter picks an entry and must reach the combo box; only
                // with the list closed does it run the condition.
                if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
                    !cmbFilter->view()->isVisible()) {
                    cmbFilterEnter();
                    return true;
                }
            } else if (event->type() == QEvent::InputMethod && watched == cmbFilter->lineEdit() &&
                       OptAutoComplete) {
                // The committed text of an input method completes the condition like typed keys.
                auto* im = static_cast<QInputMethodEvent*>(event);
                // The text is inserted here and the event consumed, so the line edit does not
                // insert it a second time. Only the part up to the cursor is offered for
                // completion. An empty commit string means composing is still going on and passes
                // through.
                if (!im->commitString().isEmpty()) {
                    QLineEdit* line = cmbFilter->lineEdit();
                    line->insert(im->commitString());
                    completeCondition(line->text().left(line->cursorPosition()));
                    return true;
                }
            }
        } else if (watched == FilterGrid->viewport() && (event->type() == QEvent::MouseButtonPress ||
                                                          event->type() == QEvent::MouseButtonDblClick)) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            const QModelIndex index = FilterGrid->indexAt(mouse->position().toPoint());
            if (index.isValid()) {
                FilterGridMouseDown(index.column(), index.row());
                FilterGridSelectCell(index.column(), index.row());
            }
            // The press is consumed, so the grid does not move to the cell itself and MoveCurrent
            // has to do it. The second press of a double click arrives as a different event type
            // and does not change the sort position again.
            if (index.isValid() && index.column() == colSortPos && event->type() == QEvent::MouseButtonPress &&
                mouse->button() == Qt::LeftButton) {
                FilterGrid->MoveCurrent(index.column(), index.row());
                FilterGridClick(index.column(), index.row());
                return true;
            }
        } else if ((watched == FilterGrid ||
                    (FilterGrid->InplaceEditor() && watched == FilterGrid->InplaceEditor())) &&
                   event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_F5) {
                btnRefreshClick();
                return true;
            }
            if (FilterGridKeyPress(key)) return true;
        } else if (watched == FilterGrid->viewport() && event->type() == QEvent::ChildPolished) {
            // The grid's in-place editor, made on first use: its keys follow the grid's
            // rules and its pop-up is the filter grid's menu.
            auto* editor = qobject_cast<QLineEdit*>(static_cast<QChildEvent*>(event)->child());
            // The property marks an editor that is already set up. Without it, a repeated event
            // would connect the menu twice.
            if (editor && !editor->property("filterRules").toBool()) {
                editor->setProperty("filterRules", true);
                editor->installEventFilter(this);
                editor->setContextMenuPolicy(Qt::CustomContextMenu);
                connect(editor, &QWidget::customContextMenuRequested, this, [this, editor](const QPoint& pos) {
                    SelectItemPopup->popup(editor->mapToGlobal(pos));
                });
            }
        } else if (watched == FGridFrame->DBGrid &&
                   (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::FocusIn)) {
            // Only updates the buttons and does not consume the event, which goes on to the base
            // class and the grid.
            UpdateToolButtons();
        } else if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F5) {
            btnRefreshClick();
            return true;
        }
    } catch (const std::exception& e) {
        ShowMsg(QString::fromLocal8Bit(e.what()), 1);
        return true;
    }
    return TfrmBaseClassMDIForm::eventFilter(watched, event);
}

namespace zelvar::browser {

// Registers the window under its class name, so that other parts can open it, recognise an open
// one by owner, name and type, and send it new settings without using the class directly. It has
// to run before the first request for the window.
void registerTableViewWindow()
{
    zelvar::shell::WindowClass cls;
    cls.isInstance = zelvar::shell::instanceOf<TfrmTableView>();
    cls.keysOf = [](QWidget* w) {
        zelvar::shell::WindowKeys keys;
        // A widget of another class yields empty keys.
        if (auto* view = zelvar::shell::windowAs<TfrmTableView>(w)) {
            keys.owner = view->FOwnerName;
            keys.name = view->FObjectName;
            keys.typeCode = view->FObjectType;
        }
        return keys;
    };
    cls.create = [](const zelvar::shell::WindowArgs& args) -> QWidget* {
        // The flag of the arguments becomes fetchAll; without it the window limits its rows and
        // stays read-only. show only queues the loading, so the caller has the window back before
        // any question appears.
        auto* view = new TfrmTableView(args.owner, args.objectOwner, args.objectName, args.flag);
        view->show();
        return view;
    };
    cls.operations[QStringLiteral("ApplySettings")] = [](QWidget* w, const zelvar::shell::WindowArgs&) {
        if (auto* view = zelvar::shell::windowAs<TfrmTableView>(w)) view->ApplySettings();
    };
    zelvar::shell::registerWindowClass(QStringLiteral("TfrmTableView"), std::move(cls));
}

} // namespace zelvar::browser
