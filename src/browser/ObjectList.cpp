// The object browser window: creation, the schema tree, the reload cycle, the toolbar
// states, the busy indicator, the recycle-bin balloon, the view options and closing.
#include "browser/ObjectList.h"
#include "browser/BrowserCommands.h"
#include "browser/ObjectDrag.h"
#include "components/AviAnimation.h"

#include "core/DataModule.h"
#include "core/EventLog.h"
#include "core/Lookups.h"
#include "core/ObjectTypes.h"
#include "core/ProgramLists.h"
#include "core/Settings.h"
#include "core/SettingsDesktop.h"
#include "core/SettingsHistory.h"
#include "core/SettingsOutput.h"
#include "core/SettingsWindow.h"
#include "core/StatementExec.h"
#include "oci/OCIErrors.h"
#include "platform/MessageBox.h"
#include "shell/HelpBinding.h"
#include "shell/Main.h"
#include "shell/MainConnection.h"
#include "shell/MainHooks.h"
#include "shell/WindowOpeners.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QLocale>
#include <QMdiArea>
#include <QMenu>
#include <QPainter>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QToolTip>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

// The browser in use. The constructor sets it, and the destructor and an accepted closeEvent clear
// it, so a closed window still waiting to be deleted is not found here. Callers have to test it
// for null.
QPointer<TfrmObjectList> frmObjectList;

namespace zelvar::browser {

// One set of hooks for the whole program, created at the first call and so usable during start-up
// in any order. Where a hook is empty, FormCreate and FormCloseQuery turn to frmMain instead.
BrowserHooks& browserHooks()
{
    static BrowserHooks hooks;
    return hooks;
}

QIcon objectIcon(int image, bool large)
{
    // A small coloured tile with the kind's letter: one colour family per kind of node.
    static QHash<int, QIcon> cache[2];
    // Small and large icons are kept apart, since the same image number is drawn in two sizes.
    // Each icon is painted once and then served from the cache.
    auto& c = cache[large ? 1 : 0];
    auto it = c.find(image);
    if (it != c.end()) return *it;
    const int size = large ? 32 : 16;
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QColor colour;
    QString letter;
    if (image >= 0 && image <= 25) {
        // One letter for each image from 0 to 25, so the string must keep its 26 characters if the
        // range above changes. The ten colours repeat: image 13 gets the letter S and colour 13 %
        // 10 = 3, dark yellow.
        static const char* letters = "TIVJJJPFPBYYGSCNMLRDLKKKKK";
        static const QColor colours[] = {Qt::darkBlue,   Qt::darkCyan,   Qt::darkGreen,   Qt::darkYellow,
                                         Qt::darkYellow, Qt::darkYellow, Qt::darkMagenta, Qt::darkMagenta,
                                         Qt::darkRed,    Qt::darkRed};
        letter = QLatin1Char(letters[image]);
        colour = colours[image % 10];
    } else if (image == 27 || image == 28) {
        letter = QStringLiteral("D");
        colour = Qt::gray;
    } else if (image == 34 || image == 35) {
        letter = QStringLiteral("S");
        colour = image == 35 ? QColor(200, 120, 0) : QColor(120, 120, 120);
    } else if (image == 30) {
        letter = QStringLiteral("C");
        colour = Qt::red;
    } else {
        letter = QString();
        colour = QColor(210, 170, 60);
    }
    p.setBrush(colour);
    p.setPen(colour.darker(130));
    p.drawRoundedRect(QRectF(1, 1, size - 2, size - 2), 3, 3);
    if (!letter.isEmpty()) {
        QFont f = p.font();
        // Three quarters of the tile: 12 pixels for the small icon and 24 for the large one.
        f.setPixelSize(size * 3 / 4);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRect(0, 0, size, size), Qt::AlignCenter, letter);
    }
    // The painter has to let go of the pixmap before the icon takes its copy of it.
    p.end();
    return *c.insert(image, QIcon(pm));
}

// Connects the main window to the browser. The functions look up frmObjectList when they are
// called, so they need installing only once and follow the browser when it is replaced. Without a
// browser they give null, 0, -1 or an empty list, or do nothing.
void installObjectBrowser()
{
    shell::mainWindowHooks().objectBrowser = []() -> QWidget* { return frmObjectList.data(); };
    shell::mainWindowHooks().refreshObjectList = [] {
        if (frmObjectList) frmObjectList->RefreshList();
    };
    shell::mainWindowHooks().objectListCount = [] { return frmObjectList ? frmObjectList->ItemCount() : 0; };
    shell::mainWindowHooks().objectListCurrent = [] {
        return frmObjectList ? frmObjectList->SelectedItems().value(0, -1) : -1;
    };
    shell::mainWindowHooks().objectListRow = [](int row) {
        // The row comes from outside and may be out of date after a reload, so it is checked
        // against the current count before the records are read.
        if (!frmObjectList || row < 0 || row >= frmObjectList->ItemCount()) return QStringList();
        return QStringList{frmObjectList->Item(row).Fields[0], frmObjectList->Item(row).Fields[1]};
    };
    shell::mainWindowHooks().selectObjectListRow = [](int row) {
        if (frmObjectList) frmObjectList->SelectItem(row);
    };
    shell::objectBrowserCreator() = [] {
        if (frmObjectList) {
            frmObjectList->show();
            return;
        }
        // The result need not be kept here, because the constructor enters the new window in
        // frmObjectList itself.
        new TfrmObjectList(frmMain);
    };
}

} // namespace zelvar::browser

using namespace zelvar::browser;

namespace {

QToolButton* objectListToolButton(QWidget* parent, const char* name, const QString& hint,
                                  QStyle::StandardPixmap pixmap)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(hint);
    b->setIcon(parent->style()->standardIcon(pixmap));
    b->setAutoRaise(true);
    return b;
}

// Builds the text of the connection node, for instance "ORCL - SYS AS SYSDBA" followed by the
// server version in brackets. An empty connect mode or Normal, in any letter case, adds no AS
// part.
QString connectionCaption()
{
    QString caption = CurrentServer + QStringLiteral(" - ") + CurrentUser;
    if (!CurrentConnectMode.isEmpty() &&
        CurrentConnectMode.compare(QLatin1String("Normal"), Qt::CaseInsensitive) != 0)
        caption += QStringLiteral(" AS ") + CurrentConnectMode;
    return caption + QStringLiteral(" (") + ServerVersion + QLatin1Char(')');
}

} // namespace

TfrmObjectList::TfrmObjectList(QWidget* owner) : TfrmBaseClassMDIForm(owner)
{
    setObjectName(QStringLiteral("frmObjectList"));
    // The widgets must exist before FormCreate, which sets their states. The global is set in
    // between, so code reached from FormCreate already finds this browser.
    buildForm();
    frmObjectList = this;
    FormCreate();
}

TfrmObjectList::~TfrmObjectList()
{
    FormDestroy();
    // A newer browser may have taken the place by now, since a closed one can be deleted late. Its
    // entry must not be cleared.
    if (frmObjectList == this) frmObjectList = nullptr;
}

// Creates the widgets first, then the menus, and connects the signals last. It reads no data: the
// settings are applied by InitBrowserState and FormCreate, and the tree is filled by FormShow.
void TfrmObjectList::buildForm()
{
    auto* body = new QWidget(this);
    auto* outer = new QVBoxLayout(body);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    pnlButtons = new QWidget(body);
    pnlButtons->setObjectName(QStringLiteral("pnlButtons"));
    auto* bar = new QHBoxLayout(pnlButtons);
    bar->setContentsMargins(2, 2, 2, 2);
    bar->setSpacing(1);
    btnOpen = objectListToolButton(pnlButtons, "btnOpen", QStringLiteral("データを開く"),
                                   QStyle::SP_DialogOpenButton);
    btnNew = objectListToolButton(pnlButtons, "btnNew", QStringLiteral("新規作成"), QStyle::SP_FileIcon);
    btnCopyObject = objectListToolButton(pnlButtons, "btnCopyObject", QStringLiteral("類似作成"),
                                         QStyle::SP_FileLinkIcon);
    btnEditObject = objectListToolButton(pnlButtons, "btnEditObject", QStringLiteral("編集"),
                                         QStyle::SP_FileDialogDetailedView);
    btnDelete =
        objectListToolButton(pnlButtons, "btnDelete", QStringLiteral("削除 (Delete)"), QStyle::SP_TrashIcon);
    btnPropertie = objectListToolButton(pnlButtons, "btnPropertie", QStringLiteral("プロパティ"),
                                        QStyle::SP_FileDialogInfoView);
    btnSQLGeneration = objectListToolButton(pnlButtons, "btnSQLGeneration", QStringLiteral("SQLの作成"),
                                            QStyle::SP_FileDialogContentsView);
    btnCommentsEditor = objectListToolButton(pnlButtons, "btnCommentsEditor", QStringLiteral("コメント編集"),
                                             QStyle::SP_MessageBoxInformation);
    btnRefresh = objectListToolButton(pnlButtons, "btnRefresh", QStringLiteral("最新の情報に更新 (F5)"),
                                      QStyle::SP_BrowserReload);
    btnShowTree = objectListToolButton(pnlButtons, "btnShowTree",
                                       QStringLiteral("オブジェクト・ツリーを非表示"), QStyle::SP_DirIcon);
    btnShowTree->setCheckable(true);
    btnShowTree->setChecked(true);
    btnSelectAll = objectListToolButton(pnlButtons, "btnSelectAll", QStringLiteral("すべてを選択 (Ctrl+A)"),
                                        QStyle::SP_DialogApplyButton);
    btnIcon = objectListToolButton(pnlButtons, "btnIcon", QStringLiteral("大きいアイコン"),
                                   QStyle::SP_FileDialogListView);
    btnList =
        objectListToolButton(pnlButtons, "btnList", QStringLiteral("一覧"), QStyle::SP_FileDialogListView);
    btnSmallIcon = objectListToolButton(pnlButtons, "btnSmallIcon", QStringLiteral("小さいアイコン"),
                                        QStyle::SP_FileDialogListView);
    btnReport = objectListToolButton(pnlButtons, "btnReport", QStringLiteral("詳細"),
                                     QStyle::SP_FileDialogDetailedView);
    btnSaveForm = objectListToolButton(pnlButtons, "btnSaveForm", QStringLiteral("現在のフォーム情報を保存"),
                                       QStyle::SP_DialogSaveButton);
    btnHelp =
        objectListToolButton(pnlButtons, "btnHelp", QStringLiteral("ヘルプ"), QStyle::SP_DialogHelpButton);
    btnSQLEditor = objectListToolButton(pnlButtons, "btnSQLEditor", QStringLiteral("SQLエディタ"),
                                        QStyle::SP_FileDialogNewFolder);
    cmbObjectFilter = new QComboBox(pnlButtons);
    cmbObjectFilter->setObjectName(QStringLiteral("cmbObjectFilter"));
    cmbObjectFilter->setEditable(true);
    cmbObjectFilter->setMinimumWidth(140);
    btnObjectFilter = objectListToolButton(pnlButtons, "btnObjectFilter", QStringLiteral("フィルター"),
                                           QStyle::SP_ArrowDown);
    btnClear = objectListToolButton(pnlButtons, "btnClear", QStringLiteral("フィルターをクリア"),
                                    QStyle::SP_DialogResetButton);
    int tag = 1;
    // The position in this list decides the style number each button passes on: 1 large icons, 2
    // list, 3 small icons, 4 report. SetViewStyle relies on these numbers, so the order must stay.
    // The lambda copies tag, because the variable goes on counting.
    for (QToolButton* b : {btnIcon, btnList, btnSmallIcon, btnReport}) {
        b->setCheckable(true);
        b->setProperty("Tag", tag);
        connect(b, &QToolButton::clicked, this, [this, tag] { SetViewStyle(tag); });
        ++tag;
    }
    for (QWidget* w : std::initializer_list<QWidget*>{
             btnOpen,      btnNew,           btnCopyObject,     btnEditObject,   btnDelete,
             btnPropertie, btnSQLGeneration, btnCommentsEditor, btnRefresh,      btnShowTree,
             btnSelectAll, btnIcon,          btnList,           btnSmallIcon,    btnReport,
             btnSaveForm,  btnHelp,          btnSQLEditor,      cmbObjectFilter, btnObjectFilter,
             btnClear})
        bar->addWidget(w);
    bar->addStretch(1);
    pnlLogo = new QWidget(pnlButtons);
    pnlLogo->setObjectName(QStringLiteral("pnlLogo"));
    auto* logo = new QHBoxLayout(pnlLogo);
    logo->setContentsMargins(0, 0, 0, 0);
    LogoImage = new QLabel(QStringLiteral("Zelvar"), pnlLogo);
    LogoImage->setObjectName(QStringLiteral("LogoImage"));
    LogoAnimate = new TAnimate(pnlLogo);
    LogoAnimate->setObjectName(QStringLiteral("LogoAnimate"));
    LogoAnimate->hide();
    logo->addWidget(LogoImage);
    logo->addWidget(LogoAnimate);
    bar->addWidget(pnlLogo);
    outer->addWidget(pnlButtons);

    HSplit = new QSplitter(Qt::Horizontal, body);
    HSplit->setObjectName(QStringLiteral("HSplit"));
    HSplit->setChildrenCollapsible(false);
    outer->addWidget(HSplit, 1);

    // The tree pane.
    pnlDBTree = new QWidget(HSplit);
    pnlDBTree->setObjectName(QStringLiteral("pnlDBTree"));
    auto* treeBox = new QVBoxLayout(pnlDBTree);
    treeBox->setContentsMargins(0, 0, 0, 0);
    treeBox->setSpacing(0);
    gbxLeftTop = new QWidget(pnlDBTree);
    gbxLeftTop->setObjectName(QStringLiteral("gbxLeftTop"));
    gbxLeftTop->setAutoFillBackground(true);
    auto* leftTop = new QHBoxLayout(gbxLeftTop);
    leftTop->setContentsMargins(4, 2, 2, 2);
    imgDBTree = objectListToolButton(gbxLeftTop, "imgDBTree", QString(), QStyle::SP_ArrowDown);
    lblDBTree = new QLabel(QStringLiteral("オブジェクト・ツリー"), gbxLeftTop);
    lblDBTree->setObjectName(QStringLiteral("lblDBTree"));
    btnCloseDBTree =
        objectListToolButton(gbxLeftTop, "btnCloseDBTree", QStringLiteral("オブジェクト・ツリーを非表示"),
                             QStyle::SP_TitleBarCloseButton);
    leftTop->addWidget(imgDBTree);
    leftTop->addWidget(lblDBTree, 1);
    leftTop->addWidget(btnCloseDBTree);
    treeBox->addWidget(gbxLeftTop);
    DBTree = new QTreeWidget(pnlDBTree);
    DBTree->setObjectName(QStringLiteral("DBTree"));
    DBTree->setHeaderHidden(true);
    // Labels are never cut short: the column takes the widest label, and the tree
    // scrolls sideways when the pane is narrower.
    DBTree->header()->setStretchLastSection(false);
    DBTree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    DBTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBTree->setContextMenuPolicy(Qt::CustomContextMenu);
    treeBox->addWidget(DBTree, 1);
    auto* treeBar = new QWidget(pnlDBTree);
    auto* treeBarBox = new QHBoxLayout(treeBar);
    treeBarBox->setContentsMargins(2, 2, 2, 2);
    btnObjectSearch = objectListToolButton(treeBar, "btnObjectSearch", QStringLiteral("オブジェクト検索"),
                                           QStyle::SP_FileDialogContentsView);
    btnGrep =
        objectListToolButton(treeBar, "btnGrep", QStringLiteral("Grep"), QStyle::SP_FileDialogContentsView);
    btnAnalyze = objectListToolButton(treeBar, "btnAnalyze", QStringLiteral("アナライズ"),
                                      QStyle::SP_FileDialogInfoView);
    btnColumnFind = objectListToolButton(treeBar, "btnColumnFind", QStringLiteral("カラム検索"),
                                         QStyle::SP_FileDialogContentsView);
    btnScriptExcProc = objectListToolButton(treeBar, "btnScriptExcProc", QStringLiteral("スクリプト実行"),
                                            QStyle::SP_MediaPlay);
    btnRecyclebin =
        objectListToolButton(treeBar, "btnRecyclebin", QStringLiteral("ごみ箱"), QStyle::SP_TrashIcon);
    btnExtentsView = objectListToolButton(treeBar, "btnExtentsView", QStringLiteral("エクステント"),
                                          QStyle::SP_DriveHDIcon);
    for (QWidget* w : std::initializer_list<QWidget*>{btnObjectSearch, btnGrep, btnAnalyze, btnColumnFind,
                                                      btnScriptExcProc, btnRecyclebin, btnExtentsView})
        treeBarBox->addWidget(w);
    treeBarBox->addStretch(1);
    treeBox->addWidget(treeBar);

    // The list pane.
    auto* listPane = new QWidget(HSplit);
    auto* listBox = new QVBoxLayout(listPane);
    listBox->setContentsMargins(0, 0, 0, 0);
    listBox->setSpacing(0);
    gbxRightTop = new QWidget(listPane);
    gbxRightTop->setObjectName(QStringLiteral("gbxRightTop"));
    gbxRightTop->setAutoFillBackground(true);
    auto* rightTop = new QHBoxLayout(gbxRightTop);
    rightTop->setContentsMargins(4, 2, 2, 2);
    imgObjectView = objectListToolButton(gbxRightTop, "imgObjectView", QString(), QStyle::SP_ArrowDown);
    lblObjectList = new QLabel(QStringLiteral("オブジェクト・リスト"), gbxRightTop);
    lblObjectList->setObjectName(QStringLiteral("lblObjectList"));
    rightTop->addWidget(imgObjectView);
    rightTop->addWidget(lblObjectList, 1);
    listBox->addWidget(gbxRightTop);

    FModel = new ObjectListModel(this);
    // The model gets a pointer to the records and no copy, so FSchemaObjects has to outlive every
    // use of the model.
    FModel->records = &FSchemaObjects;
    lvObject = new QStackedWidget(listPane);
    lvObject->setObjectName(QStringLiteral("lvObject"));
    lvReport = new TObjectReportView(lvObject);
    lvReport->setObjectName(QStringLiteral("lvReport"));
    lvReport->setRootIsDecorated(false);
    lvReport->setUniformRowHeights(true);
    lvReport->setModel(FModel);
    lvReport->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvReport->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvReport->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvReport->setDragEnabled(true);
    lvReport->setProperty("Tag", 98);
    lvReport->header()->setSectionsClickable(true);
    lvReport->header()->setStretchLastSection(false);
    lvIcons = new TObjectIconView(lvObject);
    lvIcons->setObjectName(QStringLiteral("lvIcons"));
    lvIcons->setModel(FModel);
    // Both views share one selection, which is why SelectedItems can ask lvReport alone whichever
    // view is showing. This must come after setModel, since setting a model gives the view a new
    // selection model.
    lvIcons->setSelectionModel(lvReport->selectionModel());
    lvIcons->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvIcons->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvIcons->setUniformItemSizes(true);
    lvIcons->setDragEnabled(true);
    lvIcons->setProperty("Tag", 98);
    lvIcons->setResizeMode(QListView::Adjust);
    lvObject->addWidget(lvReport);
    lvObject->addWidget(lvIcons);
    listBox->addWidget(lvObject, 1);
    auto* statusBar = new QWidget(listPane);
    auto* statusBox = new QHBoxLayout(statusBar);
    statusBox->setContentsMargins(4, 1, 4, 1);
    lblStatus = new QLabel(statusBar);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblVersion = new QLabel(statusBar);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    lblLogo = new QLabel(QStringLiteral("Zelvar"), statusBar);
    lblLogo->setObjectName(QStringLiteral("lblLogo"));
    statusBox->addWidget(lblStatus, 1);
    statusBox->addWidget(lblVersion);
    statusBox->addWidget(lblLogo);
    listBox->addWidget(statusBar);
    HSplit->setStretchFactor(1, 1);
    setWidget(body);

    // Ends a type-ahead word after one second of rest. The event filter stops the timer on a key
    // press in the list and starts it on the release, so a held key does not count as a pause.
    tmrKey = new QTimer(this);
    tmrKey->setObjectName(QStringLiteral("tmrKey"));
    tmrKey->setInterval(1000);
    tmrKey->setSingleShot(true);
    connect(tmrKey, &QTimer::timeout, this, [this] { FTypeAhead.clear(); });
    // Not a single-shot timer: HintTimerTimer stops it in its first line, so it fires once for
    // each start.
    HintTimer = new QTimer(this);
    HintTimer->setObjectName(QStringLiteral("HintTimer"));
    HintTimer->setInterval(500);
    connect(HintTimer, &QTimer::timeout, this, &TfrmObjectList::HintTimerTimer);

    // Menus of the tree and the view options.
    TreeShowPopup = new QMenu(this);
    TreeShowPopup->setObjectName(QStringLiteral("TreeShowPopup"));
    QAction* bySchema = TreeShowPopup->addAction(QStringLiteral("スキーマごとに表示(&U)"));
    QAction* byType = TreeShowPopup->addAction(QStringLiteral("オブジェクトごとに表示(&O)"));
    bySchema->setCheckable(true);
    byType->setCheckable(true);
    TreeShowPopup->addSeparator();
    QAction* treeSetup = TreeShowPopup->addAction(QStringLiteral("オブジェクト・ツリーの設定(&P)..."));
    // A checkable action flips its own mark when it is clicked. Setting both marks from
    // OptTreeShow each time the menu opens keeps exactly one of them checked.
    connect(TreeShowPopup, &QMenu::aboutToShow, this, [bySchema, byType] {
        bySchema->setChecked(OptTreeShow);
        byType->setChecked(!OptTreeShow);
    });
    connect(bySchema, &QAction::triggered, this, [this] { SwitchTreeShape(true); });
    connect(byType, &QAction::triggered, this, [this] { SwitchTreeShape(false); });
    auto runTreeSetup = [this] {
        // The tree is rebuilt only when the hook is set and reports true.
        if (browserHooks().showTreeSetup && browserHooks().showTreeSetup()) BuildObjectTree();
    };
    connect(treeSetup, &QAction::triggered, this, runTreeSetup);
    connect(imgDBTree, &QToolButton::clicked, this,
            [this] { TreeShowPopup->popup(imgDBTree->mapToGlobal(QPoint(0, imgDBTree->height()))); });

    TreePopup = new QMenu(this);
    TreePopup->setObjectName(QStringLiteral("TreePopup"));
    connect(TreePopup->addAction(QStringLiteral("すべて展開")), &QAction::triggered, this, [this] {
        DBTree->expandAll();
        DBTree->scrollToTop();
    });
    connect(TreePopup->addAction(QStringLiteral("すべて閉じる")), &QAction::triggered, this, [this] {
        DBTree->collapseAll();
        lblStatus->clear();
    });
    QAction* copyNodeName = TreePopup->addAction(QStringLiteral("ノード名をコピー"));
    copyNodeName->setObjectName(QStringLiteral("CopyNodeName1"));
    connect(copyNodeName, &QAction::triggered, this, [this] {
        if (QTreeWidgetItem* n = selectedNode()) QApplication::clipboard()->setText(n->text(0));
    });
    TreePopup->addSeparator();
    connect(TreePopup->addAction(QStringLiteral("オブジェクト・ツリーの設定(&P)...")), &QAction::triggered,
            this, runTreeSetup);
    QAction* disconnectAction = TreePopup->addAction(QStringLiteral("データベースの切断(&D)"));
    disconnectAction->setObjectName(QStringLiteral("Disconnect1"));
    // The key is shown here and bound once, by the main window's item of the same command.
    disconnectAction->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+D")));
    connect(disconnectAction, &QAction::triggered, this, [this] {
        SaveFilterItems();
        // Goes through closeEvent like any other close, so the user can still cancel the
        // disconnection there.
        close();
    });
    connect(DBTree, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { TreePopup->popup(DBTree->viewport()->mapToGlobal(pos)); });

    SeltypePopup = new QMenu(this);
    SeltypePopup->setObjectName(QStringLiteral("SeltypePopup"));
    QAction* gridLines = SeltypePopup->addAction(QStringLiteral("リストに区切り線を表示(&G)"));
    QAction* details = SeltypePopup->addAction(QStringLiteral("詳細情報の表示(&D)"));
    QAction* rowSel = SeltypePopup->addAction(QStringLiteral("選択行を反転表示(&R)"));
    for (QAction* a : {gridLines, details, rowSel})
        a->setCheckable(true);
    connect(SeltypePopup, &QMenu::aboutToShow, this, [this, gridLines, details, rowSel] {
        // These options concern the report view, style 4, so the entries are greyed in the icon
        // and list styles.
        for (QAction* a : {gridLines, details, rowSel})
            a->setEnabled(FViewStyle == 4);
        gridLines->setChecked(OptShowGridLines);
        details->setChecked(OptDetails);
        rowSel->setChecked(OptRowSelect);
    });
    connect(gridLines, &QAction::triggered, this, [this] {
        OptShowGridLines = !OptShowGridLines;
        lvReport->setAlternatingRowColors(OptShowGridLines);
    });
    connect(details, &QAction::triggered, this, [this] {
        OptDetails = !OptDetails;
        // The list is read again here, whereas the other two options just change how lvReport
        // behaves on the rows it already has.
        RefreshList();
        SaveViewOptions();
    });
    connect(rowSel, &QAction::triggered, this, [this] {
        OptRowSelect = !OptRowSelect;
        lvReport->setSelectionBehavior(OptRowSelect ? QAbstractItemView::SelectRows
                                                    : QAbstractItemView::SelectItems);
    });
    connect(imgObjectView, &QToolButton::clicked, this,
            [this] { SeltypePopup->popup(imgObjectView->mapToGlobal(QPoint(0, imgObjectView->height()))); });

    // Events.
    connect(DBTree, &QTreeWidget::itemClicked, this, [this] { DBTreeClick(); });
    connect(DBTree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current, QTreeWidgetItem* previous) {
                if (!FFirstClick && FLoading && current != previous) {
                    // A selection change is refused while a reload runs.
                    const QSignalBlocker block(DBTree);
                    // The blocker keeps this call from raising currentItemChanged again, which
                    // would come straight back here with the two items swapped.
                    DBTree->setCurrentItem(previous);
                    return;
                }
                DBTreeChange();
            });
    connect(lvReport->header(), &QHeaderView::sectionClicked, this, &TfrmObjectList::SortByColumn);
    // Since the selection model is shared, this one connection serves the icon view too. It
    // belongs to the present model's selection and would have to be made again if lvReport got
    // another one.
    connect(lvReport->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        updateStatusSelection();
        UpdateToolButtons();
    });
    connect(btnRefresh, &QToolButton::clicked, this, &TfrmObjectList::btnRefreshClick);
    connect(btnShowTree, &QToolButton::clicked, this, &TfrmObjectList::ToggleTree);
    connect(btnCloseDBTree, &QToolButton::clicked, this, &TfrmObjectList::ToggleTree);
    connect(btnSaveForm, &QToolButton::clicked, this, &TfrmObjectList::btnSaveFormClick);
    connect(btnHelp, &QToolButton::clicked, this, [this] { zelvar::shell::showHelpContext(this, 34); });
    connect(btnSelectAll, &QToolButton::clicked, this, &TfrmObjectList::SelectAllClick);
    connect(btnClear, &QToolButton::clicked, this, &TfrmObjectList::btnClearClick);
    buildCommandMenus();
    bindCommandButtons();
    // Qt raises splitterMoved when the handle is moved but not for setSizes, so the widening done
    // in FormShow does not replace the width the user chose.
    connect(HSplit, &QSplitter::splitterMoved, this, [this] { OptDBTreeWidth = pnlDBTree->width(); });
    for (QWidget* w : std::initializer_list<QWidget*>{lvReport, lvIcons, DBTree})
        w->installEventFilter(this);
    // Mouse events go to the viewport of an item view and key and focus events to the view itself,
    // so the filter is needed on both.
    lvReport->viewport()->installEventFilter(this);
    lvIcons->viewport()->installEventFilter(this);
}

// --- Creation and first show -----------------------------------------------------------------

void TfrmObjectList::bindCommandButtons()
{
    using zelvar::shell::bindCommandTargets;
    // The buttons bound to the main window's commands open the same windows.
    const struct {
        QToolButton* button;
        const char* windowClass;
        void (TfrmMain::*command)();
    } mainCommands[] = {
        {btnSQLEditor, "TfrmSQLEditor", &TfrmMain::SQLEditorProcExecute},
        {btnObjectSearch, "TfrmObjectSearch", &TfrmMain::ObjectSearchProcExecute},
        {btnGrep, "TfrmGrep", &TfrmMain::GrepProcExecute},
        {btnAnalyze, "TfrmObjectWatch", &TfrmMain::AnalyzeProcExecute},
        {btnColumnFind, "TfrmColumnFind", &TfrmMain::ColumnFindProcExecute},
        {btnScriptExcProc, "TfrmScriptExc", &TfrmMain::ScriptExcProcExecute},
        {btnRecyclebin, "TfrmRecyclebin", &TfrmMain::RecyclebinProcExecute},
        {btnExtentsView, "TfrmExtentsView", &TfrmMain::ExtentsViewProcExecute},
    };
    for (const auto& c : mainCommands) {
        bindCommandTargets(c.button, {QLatin1String(c.windowClass)});
        // The member pointer is copied into the lambda, because the table is a local that is gone
        // when the button is clicked. frmMain is tested at the click for the same reason of
        // lifetime.
        connect(c.button, &QToolButton::clicked, this, [command = c.command] {
            if (frmMain) (frmMain->*command)();
        });
    }
    // The list commands and the windows they open.
    bindCommandTargets(btnOpen, {QStringLiteral("TfrmTableView")});
    // These three start with no window classes. bindEditorTargets gives them the editor classes
    // when UpdateToolButtons runs.
    bindCommandTargets(btnNew, {});
    bindCommandTargets(btnCopyObject, {});
    bindCommandTargets(btnEditObject, {});
    bindCommandTargets(btnDelete, {QStringLiteral("TfrmDropObjectDlg")});
    bindCommandTargets(btnPropertie, zelvar::shell::propertyDialogClasses());
    bindCommandTargets(btnSQLGeneration, {QStringLiteral("TfrmSQLGeneration")});
    bindCommandTargets(btnCommentsEditor, {QStringLiteral("TfrmCommentsEditor")});
    connect(btnOpen, &QToolButton::clicked, this, [this] { OpenSelectedData(true); });
    connect(btnNew, &QToolButton::clicked, this, &TfrmObjectList::NewObjectClick);
    connect(btnCopyObject, &QToolButton::clicked, this, &TfrmObjectList::CopyObjectClick);
    connect(btnEditObject, &QToolButton::clicked, this, &TfrmObjectList::EditObjectClick);
    connect(btnDelete, &QToolButton::clicked, this, &TfrmObjectList::DeleteObjectClick);
    connect(btnPropertie, &QToolButton::clicked, this, &TfrmObjectList::PropertiesClick);
    connect(btnSQLGeneration, &QToolButton::clicked, this, &TfrmObjectList::SQLGenerationClick);
    connect(btnCommentsEditor, &QToolButton::clicked, this, &TfrmObjectList::CommentsEditorClick);
    connect(btnObjectFilter, &QToolButton::clicked, this, &TfrmObjectList::btnObjectFilterClick);
}

void TfrmObjectList::bindEditorTargets()
{
    // The editor windows: the new-object dialog can pick any type, and the selection can
    // hold items of any editable type.
    static QStringList classes;
    // The list is put together once and kept. If it came out empty, it is tried again at the next
    // call, so editors registered later are still picked up. Types that share an editor add its
    // class once.
    if (classes.isEmpty())
        for (int code = 0; code <= 21; ++code)
            if (const QString c = zelvar::shell::editorClassOf(code); !c.isEmpty() && !classes.contains(c))
                classes << c;
    const QList<QObject*> commands{btnNew,
                                   btnCopyObject,
                                   btnEditObject,
                                   ListAction(zelvar::browser::listItem::NewObject),
                                   ListAction(zelvar::browser::listItem::CopyObject),
                                   ListAction(zelvar::browser::listItem::Edit),
                                   TreeAction(zelvar::browser::treeItem::NewObject)};
    // UpdateToolButtons comes here on every change of focus or selection, so a command is bound
    // again only when it has no binding or a different class list. Menu actions that do not exist
    // are skipped.
    for (QObject* b : commands)
        if (b && (!zelvar::shell::commandBound(b) || zelvar::shell::commandWindowClasses(b) != classes)) {
            zelvar::shell::bindCommandTargets(b, classes);
            // A pop-up item shows by its menu's rules; its window alone enables it (a hidden
            // action reads as disabled, which is no rule).
            if (qobject_cast<QAction*>(b)) zelvar::shell::setCommandEnabled(b, true);
        }
}

void TfrmObjectList::InitBrowserState()
{
    SchemaGroupMembers.clear();
    zelvar::shell::setCommandEnabled(btnScriptExcProc, !ReadOnlyLogon);
    // Analysing, extents and the recycle bin need a DBA logon that is not read-only.
    // HintTimerTimer relies on the rule set here for btnRecyclebin before it shows its balloon.
    const bool dbaTools = IsDbaUser && !ReadOnlyLogon;
    for (QToolButton* b : {btnAnalyze, btnExtentsView, btnRecyclebin})
        zelvar::shell::setCommandEnabled(b, dbaTools);
    // The list gets what the tree leaves, but at least 200: a window 900 wide with a tree of 250
    // asks for 250 and 650, while a window 400 wide asks for 250 and 200. The splitter then scales
    // the sizes to the room there is.
    HSplit->setSizes({OptDBTreeWidth, qMax(200, width() - OptDBTreeWidth)});
    pnlDBTree->resize(OptDBTreeWidth, pnlDBTree->height());
    FModel->showInvalid = OptShowInvalid;
    lvReport->setAlternatingRowColors(OptShowGridLines);
    FLoading = false;
    // Until the first click in the tree no list is loaded, so opening the browser costs no object
    // query. DBTreeClick ends this state.
    FFirstClick = true;
    // A new browser starts with no changes counted. FormCloseQuery settles the transaction only
    // when this number has risen above zero.
    ChangeStatementCount = 0;
    move(0, 0);
    // The designed size, or most of the main window's client area.
    QSize size(900, 600);
    if (frmMain && frmMain->ClientArea && frmMain->ClientArea->width() > 200)
        size = frmMain->ClientArea->size() * 0.95;
    resize(size);
    setWindowIcon(objectIcon(31));
    const QString avi = BaseFolder + QStringLiteral("TELO.AVI");
    // An empty name switches off the busy display as a whole, because SetBusy returns at once
    // without a clip.
    FAnimationFile = QFile::exists(avi) ? avi : QString();
    ResetColumnSortOrders();
}

void TfrmObjectList::FormCreate()
{
    // The tree's schema nodes are built before the dictionary loader has ended: the user
    // names are read here for them. Without a loader, the loader counts as ended.
    GetUserNames(UserNameList);
    if (BrowserHooks& hooks = browserHooks(); hooks.startDictionaryLoader)
        hooks.startDictionaryLoader();
    else if (frmMain)
        frmMain->FDictionaryReady = true;
    // Comes before placeFromSettings, since it moves and sizes the window to its defaults and
    // would undo a stored position.
    InitBrowserState();
    LoadTreeSettings();
    if (frmMain)
        frmMain->ShowStartupStatus(QStringLiteral("データベース [%1] に接続中です...")
                                       .arg(CurrentUser + QLatin1Char('@') + CurrentServer));
    QString caption = QStringLiteral("オブジェクト");
    AppendUserCaption(caption);
    setWindowTitle(caption);
    FConnectMessage = QStringLiteral("データベースに接続しました｡ (%1)")
                          .arg(CurrentUser + QLatin1Char('@') + CurrentServer);
    WriteEventLog(6, QStringLiteral("データベース接続"), FConnectMessage);
    if (frmMain) frmMain->ApplyDateTimeFormats();
    if (OptNlsDateFormat > 0) ApplyNlsDateFormat();
    if (IsDbaUser) OwnSessionId = GetOwnSessionId();
    ReadNlsTimestampFormat();
    ReadNlsTimestampTzFormat();
    cmbObjectFilter->addItems(FilterHistory);
    cmbObjectFilter->setCurrentText(QString());
    // No tree node is chosen yet, so there is nothing to filter. UpdateToolButtons enables the box
    // and its button once a node with a list is selected.
    cmbObjectFilter->setEnabled(false);
    zelvar::shell::setCommandEnabled(btnObjectFilter, false);
    placeFromSettings();
    FBalloonPending = true;
    // The balloon is checked half a second later by the timer rather than here, so that the window
    // can appear first.
    if (Server10OrLater && OptCheckRecyclebin) HintTimer->start();
    TfrmBaseClassMDIForm::FormCreate();
}

void TfrmObjectList::placeFromSettings()
{
    if (!OptSaveDatabaseForm) return;
    // A stored value of 0 or less counts as not set, and the present one is kept: a width of 0
    // leaves the window as wide as InitBrowserState made it. Maximising comes last, so the stored
    // size remains the one to restore to.
    move(DatabaseFormLeft > 0 ? DatabaseFormLeft : x(), DatabaseFormTop > 0 ? DatabaseFormTop : y());
    resize(DatabaseFormWidth > 0 ? DatabaseFormWidth : width(),
           DatabaseFormHeight > 0 ? DatabaseFormHeight : height());
    if (DatabaseFormMaximized) showMaximized();
}

// Sets the date format of the session for DBA users. With OptFormatDate as yyyy/mm/dd, option 1
// sends yyyy/mm/dd hh24:mi:ss and option 2 sends yyyy/mm/dd alone. Any other option leaves the
// session as it is.
void TfrmObjectList::ApplyNlsDateFormat()
{
    if (!IsDbaUser) return;
    QString format;
    if (OptNlsDateFormat == 1)
        format = OptFormatDate + QStringLiteral(" hh24:mi:ss");
    else if (OptNlsDateFormat == 2)
        format = OptFormatDate;
    else
        return;
    ExecuteStatements({QStringLiteral("/* Zelvar */ ALTER SESSION SET NLS_DATE_FORMAT = '") +
                       SqlLiteralBody(format) + QLatin1Char('\'')},
                      QStringLiteral("ALTER SESSION"), 2);
}

void TfrmObjectList::showEvent(QShowEvent* event)
{
    TfrmBaseClassMDIForm::showEvent(event);
    static const char* shownProperty = "browserShown";
    // A dynamic property on the window remembers the first show, so a later show, such as after
    // minimising, does not build the tree again and lose the user's place.
    if (property(shownProperty).toBool()) return;
    setProperty(shownProperty, true);
    FormShow();
}

void TfrmObjectList::FormShow()
{
    BuildObjectTree();
    // The tree pane opens wide enough for the labels shown (up to half the window);
    // the stored width is the least it takes.
    DBTree->resizeColumnToContents(0);
    // The width the labels need in full: the column, both frame edges, a vertical scroll bar and 4
    // pixels to spare.
    const int labels = DBTree->columnWidth(0) + 2 * DBTree->frameWidth() +
                       DBTree->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 4;
    const int total = HSplit->width();
    if (labels > pnlDBTree->width() && total > 0) {
        // With labels needing 380 in a splitter 600 wide, the tree gets 300 and the list the other
        // 300. A pane already wider than this result is not made smaller.
        const int tree = std::min(labels, total / 2);
        if (tree > pnlDBTree->width()) HSplit->setSizes({tree, std::max(200, total - tree)});
    }
    lblVersion->setText(QStringLiteral("ver 3.00.010"));
    LogoAnimate->hide();
    if (!FAnimationFile.isEmpty()) {
        LogoImage->hide();
        LogoAnimate->Open(FAnimationFile);
        LogoAnimate->show();
    }
    lvReport->setSelectionBehavior(OptRowSelect ? QAbstractItemView::SelectRows
                                                : QAbstractItemView::SelectItems);
    // Also stores the style back into OptOVIcon, so a value outside 1 to 4 is corrected to 4 here.
    SetViewStyle(OptOVIcon);
    DBTree->setFocus();
    UpdateToolButtons();
}

void TfrmObjectList::AppendUserCaption(QString& Caption)
{
    Caption += QStringLiteral(" - ") + CurrentUser;
    if (ReadOnlyLogon) Caption += QStringLiteral(" [読み取り専用]");
}

// --- The tree ------------------------------------------------------------------------------

QTreeWidgetItem* TfrmObjectList::AddNode(QTreeWidgetItem* parent, const QString& caption, int image,
                                         int selectedImage)
{
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(DBTree);
    item->setText(0, caption);
    // The data roles tell nodes apart later: UserRole holds the image, the next one the image when
    // selected, the third the type code set by AddTypeNode, and the fourth the mark of a
    // dictionary node. A negative selectedImage means the same image in both states.
    item->setData(0, Qt::UserRole, image);
    item->setData(0, Qt::UserRole + 1, selectedImage < 0 ? image : selectedImage);
    item->setIcon(0, objectIcon(image));
    return item;
}

void TfrmObjectList::AddTypeNode(QTreeWidgetItem* parent, int code,
                                 const std::function<void(QTreeWidgetItem*)>& children)
{
    // ObjectTypeFlags has one bit for each type code, so code 3 tests the value 8. A type that is
    // switched off, or reserved for DBA users, adds no node, and its children callback does not
    // run.
    if (!(ObjectTypeFlags & (1 << code))) return;
    if ((code == otMaterializedView || code == otMaterializedViewLog) && !IsDbaUser) return;
    QTreeWidgetItem* node = OptUseObjectIcon ? AddNode(parent, ObjectTypeCaption(code), code)
                                             : AddNode(parent, ObjectTypeCaption(code), 36, 37);
    // The node keeps its type code; the image decides only the icon.
    node->setData(0, Qt::UserRole + 2, code);
    if (children) children(node);
}

// With OptFirstmost the current user leads and the rest keep their order: A, B, C with B logged on
// becomes B, A, C. The user is put in even when UserNameList lacks the name, and the loop prevents
// a second entry.
void TfrmObjectList::BuildSchemaList()
{
    FSchemaNames.clear();
    if (!OptFirstmost) {
        FSchemaNames = UserNameList;
        return;
    }
    FSchemaNames << CurrentUser;
    for (const QString& name : UserNameList)
        if (name != CurrentUser) FSchemaNames << name;
}

// Builds the tree in one of two shapes. With OptTreeShow the schemas come first, divided into a
// group and the others if a group is named, and each holds its types. Otherwise the types come
// first and each holds the schemas. IsListNode, SelectedNodeTypeCode and GetSelectedSchema read
// the same option, so it must not change without a rebuild.
void TfrmObjectList::BuildObjectTree()
{
    ClearObjectList();
    BuildSchemaList();
    DBTree->hide();
    DBTree->setUpdatesEnabled(false);
    {
        const QSignalBlocker block(DBTree);
        // Signals are blocked because clearing changes the current item, which would make
        // DBTreeChange start a reload on nodes that are being deleted.
        DBTree->clear();
    }
    QTreeWidgetItem* root = AddNode(nullptr, QStringLiteral("Zelvar"), 29);
    QTreeWidgetItem* connection = AddNode(root, connectionCaption(), 30);
    connection->setForeground(0, Qt::red);
    QTreeWidgetItem* schemaRoot = AddNode(connection, QStringLiteral("スキーマ"), 31);
    FGrouped = OptTreeShow && !SchemaGroupName.isEmpty();
    QTreeWidgetItem* group = schemaRoot;
    QTreeWidgetItem* others = nullptr;
    if (FGrouped) {
        group = AddNode(schemaRoot, SchemaGroupName, 32);
        others = AddNode(schemaRoot, QStringLiteral("他スキーマ"), 33);
    }
    const QString publicName = QStringLiteral("PUBLIC");
    if (OptTreeShow) {
        for (const QString& name : FSchemaNames) {
            // Without grouping, schemas hang directly below the schema root. The two extra levels
            // exist only when FGrouped is set, and others is null in every other case.
            QTreeWidgetItem* parent = !FGrouped                           ? schemaRoot
                                      : SchemaGroupMembers.contains(name) ? group
                                                                          : others;
            QTreeWidgetItem* schema = AddNode(parent, name, name == CurrentUser ? 35 : 34);
            for (int code = 0; code <= 21; ++code)
                AddTypeNode(schema, code);
        }
        // Without grouping, group still points to the schema root, so this expression needs no
        // third case. PUBLIC gets just the two types that can belong to it, synonyms and database
        // links.
        QTreeWidgetItem* parent = FGrouped && !SchemaGroupMembers.contains(publicName) ? others : group;
        QTreeWidgetItem* pub = AddNode(parent, publicName, 34);
        AddTypeNode(pub, otSynonym);
        AddTypeNode(pub, otDatabaseLink);
    } else {
        for (int code = 0; code <= 21; ++code) {
            // Capturing by reference is sound because AddTypeNode runs the callback before it
            // returns and does not keep it.
            AddTypeNode(schemaRoot, code, [&](QTreeWidgetItem* typeNode) {
                for (const QString& name : FSchemaNames)
                    AddNode(typeNode, name, name == CurrentUser ? 35 : 34);
                if (code == otSynonym || code == otDatabaseLink) AddNode(typeNode, publicName, 34);
            });
        }
    }
    if (OptDictionaryView) {
        QTreeWidgetItem* dict = AddNode(connection, QStringLiteral("ディクショナリ"), 38);
        QStringList captions = {QStringLiteral("USERディクショナリ"), QStringLiteral("ALLディクショナリ")};
        if (IsDbaUser) captions << QStringLiteral("DBAディクショナリ");
        for (const QString& c : captions)
            OptUseObjectIcon ? AddNode(dict, c, 27) : AddNode(dict, c, 36, 37);
        // The mark goes on the entries below the heading and not on the heading, which is why
        // selecting the heading itself loads no list.
        for (int i = 0; i < dict->childCount(); ++i)
            dict->child(i)->setData(0, Qt::UserRole + 3, true);
    }
    // The old nodes were deleted by the clear above, so a kept pointer would refer to nothing.
    FPreviousNode = nullptr;
    SetInitialExpansion();
    DBTree->scrollToTop();
    DBTree->setUpdatesEnabled(true);
    DBTree->show();
}

// Opens the whole tree and then closes what should start closed. It finds the nodes by position,
// so it depends on the order in which BuildObjectTree adds them: the connection first, the schema
// root as its first child, the dictionary as the second, and the named group before the others.
void TfrmObjectList::SetInitialExpansion()
{
    QTreeWidgetItem* root = DBTree->topLevelItem(0);
    if (!root) return;
    DBTree->expandRecursively(DBTree->indexFromItem(root));
    QTreeWidgetItem* connection = root->child(0);
    QTreeWidgetItem* schemaRoot = connection->child(0);
    QTreeWidgetItem* holder = FGrouped ? schemaRoot->child(0) : schemaRoot;
    for (int i = 0; i < holder->childCount(); ++i) {
        QTreeWidgetItem* c = holder->child(i);
        // In the schema shape only the current user's schema stays open. In the type shape every
        // type node is closed, since the condition is false for all of them.
        c->setExpanded(OptTreeShow && c->text(0) == CurrentUser);
    }
    if (FGrouped) schemaRoot->child(1)->setExpanded(false);
    if (OptDictionaryView && connection->childCount() > 1) connection->child(1)->setExpanded(false);
}

QTreeWidgetItem* TfrmObjectList::selectedNode() const
{
    QTreeWidgetItem* n = DBTree->currentItem();
    return n && n->isSelected() ? n : n;
}

bool TfrmObjectList::isDictionaryNode(QTreeWidgetItem* node) const
{
    return node && node->data(0, Qt::UserRole + 3).toBool();
}

namespace {

bool isTypeNode(QTreeWidgetItem* node)
{
    // Tests whether a code is stored and not its value: 0 is a valid type code, and a missing
    // entry would read as 0 too.
    return node && node->data(0, Qt::UserRole + 2).isValid();
}

bool isSchemaNode(QTreeWidgetItem* node)
{
    // GetSelectedSchema passes the parent of a node here without a check, and a top-level node has
    // none.
    if (!node) return false;
    const int image = node->data(0, Qt::UserRole).toInt();
    return !isTypeNode(node) && (image == 34 || image == 35);
}

} // namespace

// Decides whether selecting the node fills the list. Dictionary entries do, and headings do not.
// The schema root does only with OptFaindSchema. In the schema shape type nodes qualify and schema
// nodes need OptFaindUser, and in the type shape it is the other way round.
bool TfrmObjectList::IsListNode() const
{
    QTreeWidgetItem* node = selectedNode();
    if (!node) return false;
    if (isDictionaryNode(node)) return true;
    const int image = node->data(0, Qt::UserRole).toInt();
    if (!isTypeNode(node) && (image == 29 || image == 30 || image == 32 || image == 33 || image == 38))
        return false;
    if (!isTypeNode(node) && image == 31) return OptFaindSchema;
    if (OptTreeShow) return isTypeNode(node) || (isSchemaNode(node) && OptFaindUser);
    return isSchemaNode(node) || (isTypeNode(node) && OptFaindUser);
}

// Works from captions, so it depends on ObjectTypeCaption and ObjectTypeCodeOfCaption agreeing. In
// the type shape a schema node takes the code of the type above it. A schema node in the schema
// shape stands for no single type and gives -1.
int TfrmObjectList::SelectedNodeTypeCode() const
{
    QTreeWidgetItem* node = selectedNode();
    if (!node) return -1;
    if (isDictionaryNode(node)) return ObjectTypeCodeOfCaption(node->text(0));
    if (isTypeNode(node)) return ObjectTypeCodeOfCaption(node->text(0));
    if (!OptTreeShow && isSchemaNode(node) && node->parent())
        return ObjectTypeCodeOfCaption(node->parent()->text(0));
    return -1;
}

int TfrmObjectList::GetSelectedTypeImage() const
{
    QTreeWidgetItem* node = selectedNode();
    if (!node) return -1;
    if (!OptTreeShow && isSchemaNode(node) && node->parent())
        return node->parent()->data(0, Qt::UserRole).toInt();
    // This is the stored image and not always a type code: with OptUseObjectIcon off, a type node
    // holds 36 here.
    return node->data(0, Qt::UserRole).toInt();
}

// Returns the schema the node stands for, or an empty text. In the schema shape that is the parent
// of a type node, so a schema node itself gives nothing. In the type shape it is the schema node
// itself, and a type node gives nothing.
void TfrmObjectList::GetSelectedSchema(QString& Schema) const
{
    Schema.clear();
    QTreeWidgetItem* node = selectedNode();
    if (!node) return;
    if (OptTreeShow) {
        if (isSchemaNode(node->parent())) Schema = node->parent()->text(0);
    } else if (isSchemaNode(node)) {
        Schema = node->text(0);
    }
}

void TfrmObjectList::DBTreeClick()
{
    FNodeTypeCode = SelectedNodeTypeCode();
    // The change of the current item comes before the click signal, and DBTreeChange does not load
    // while FFirstClick is set. The first click therefore loads here, and later selections load
    // through DBTreeChange, so no click loads the list twice.
    if (FFirstClick) {
        FFirstClick = false;
        ReloadList(true);
    }
    UpdateToolButtons();
}

// Holds FLoading for the length of the reload, during which the handler in buildForm refuses
// another selection. ReloadList clears the flag at its end. Before the first click there is no
// reload, so it is cleared right here.
void TfrmObjectList::DBTreeChange()
{
    UpdateToolButtons();
    if (FLoading) return;
    FLoading = true;
    if (!FFirstClick)
        ReloadList(true);
    else
        FLoading = false;
}

// Wraps RefreshList with what a reload by the user needs: sort orders reset, Esc accepted as a
// cancel through FKeyPreview, and the focus put back on the widget that had it. A new node clears
// the filter, while btnRefreshClick passes false to keep it.
void TfrmObjectList::ReloadList(bool ClearFilter)
{
    QWidget* focused = QApplication::focusWidget();
    FKeyPreview = true;
    ResetColumnSortOrders();
    if (ClearFilter) cmbObjectFilter->setCurrentText(QString());
    RefreshList();
    FLoading = false;
    FKeyPreview = false;
    if (focused) focused->setFocus();
    UpdateToolButtons();
}

void TfrmObjectList::RefreshList()
{
    QTreeWidgetItem* node = selectedNode();
    // Without a node the old list stays on screen. A node that has no list, in contrast, empties
    // it and sets up the columns for -1.
    if (!node) return;
    ClearObjectList();
    if (!IsListNode()) {
        SetupListColumns(-1);
        return;
    }
    SetBusy(true);
    lblStatus->setText(QStringLiteral("[Esc]キーを押すと処理を中断します｡"));
    const QString caption = node->text(0);
    const QString constraints = ObjectTypeCaption(otConstraints);
    if (isDictionaryNode(node)) {
        // Takes the part of the caption before the common word: the USER entry gives USER, and the
        // search pattern becomes USER%. The captions in BuildObjectTree must keep this form.
        const QString prefix = caption.left(caption.indexOf(QStringLiteral("ディクショナリ")));
        LoadDictionaryList(caption, prefix + QLatin1Char('%'));
    } else if (caption == constraints ||
               (node->parent() && node->parent()->text(0) == constraints && isTypeNode(node->parent()))) {
        // Reached for the constraint type node itself and, in the type shape, for a schema below
        // it. Constraints are told by caption, so the check works with either icon setting.
        LoadConstraintList();
    } else {
        LoadObjectList();
    }
    // The English locale gives grouped digits, such as 1,234, whatever the system's own settings
    // are.
    lblStatus->setText(QStringLiteral("%1個のオブジェクトがあります。")
                           .arg(QLocale(QLocale::English).toString(ItemCount())));
    SetBusy(false);
}

void TfrmObjectList::ApplyListOptions()
{
    FModel->showInvalid = OptShowInvalid;
    RefreshList();
}

void TfrmObjectList::SwitchTreeShape(bool BySchema)
{
    lblStatus->clear();
    OptTreeShow = BySchema;
    BuildObjectTree();
    // The rebuilt tree starts without the user's former node, so the filter text belonging to that
    // node is dropped. UpdateToolButtons at the end sets the filter's state from the new
    // selection.
    cmbObjectFilter->setCurrentText(QString());
    zelvar::shell::setCommandEnabled(btnObjectFilter, false);
    cmbObjectFilter->setEnabled(false);
    SaveDefaultSettings();
    UpdateToolButtons();
}

// --- Toolbar states, busy, balloon, view --------------------------------------------------------

bool TfrmObjectList::listHasFocus() const
{
    QWidget* f = QApplication::focusWidget();
    return f && (f == lvReport || f == lvIcons);
}

// Returns the selected row numbers in ascending order without repeats. selectedRows reports only
// rows selected across all columns, so with single-cell selection it can be empty. The cells are
// then collected instead: cells in rows 4 and 2 give 2, 4.
QList<int> TfrmObjectList::SelectedItems() const
{
    QList<int> rows;
    for (const QModelIndex& i : lvReport->selectionModel()->selectedRows())
        rows << i.row();
    if (rows.isEmpty())
        for (const QModelIndex& i : lvReport->selectionModel()->selectedIndexes())
            if (!rows.contains(i.row())) rows << i.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

void TfrmObjectList::SelectItem(int index, bool scrollToTop)
{
    if (index < 0 || index >= ItemCount()) return;
    const QModelIndex i = FModel->index(index, 0);
    lvReport->selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect |
                                                       QItemSelectionModel::Rows);
    // The selection is shared by both views, but scrolling is not, so the view in use has to be
    // addressed. scrollToTop has an effect in the report view only.
    if (FViewStyle == 4)
        lvReport->scrollTo(i,
                           scrollToTop ? QAbstractItemView::PositionAtTop : QAbstractItemView::EnsureVisible);
    else
        lvIcons->scrollTo(i);
}

// Works out each command's rule from the tree node, the selection, the focus and the logon, and
// has to run after any of these changes. Commands on listed objects start as false and are raised
// only while the list has the focus.
void TfrmObjectList::UpdateToolButtons()
{
    QTreeWidgetItem* node = selectedNode();
    bindEditorTargets();
    // The rules of the commands; a command is enabled when its rule holds and its
    // window is there.
    bool open = false, edit = false, sqlGeneration = false, copy = false, properties = false,
         comments = false;
    // Without a node the rule for creating stays as it was, since nothing here could decide it.
    bool create = zelvar::shell::commandRule(btnNew);
    if (node) {
        const int image = node->data(0, Qt::UserRole).toInt();
        create =
            !ReadOnlyLogon && !isDictionaryNode(node) && !(!isTypeNode(node) && (image == 29 || image == 30));
    }
    const QList<int> selected = SelectedItems();
    if (listHasFocus() && !selected.isEmpty()) {
        // The first selected row stands for the whole selection when its type is tested. Commands
        // meant for a single object also ask for exactly one row.
        const int type = FModel->imageOf(selected.first());
        const bool dict = isDictionaryNode(node);
        const bool one = selected.size() == 1;
        edit = !ReadOnlyLogon && FNodeTypeCode != -1 && !dict && type >= 0 && type <= 25;
        open = FNodeTypeCode != -1 && zelvar::browser::CanOpenData(type, FListKind);
        sqlGeneration = !ReadOnlyLogon && (type == otTable || type == otView);
        copy = one && !ReadOnlyLogon && FNodeTypeCode != -1 && create;
        properties =
            one && FNodeTypeCode != -1 && (type == otTable || type == otView || type == 27 || type == 28);
        comments = one && !ReadOnlyLogon &&
                   (type == otTable || type == otView || type == otSynonym || type == otDictionary ||
                    type == otOtherDictionary);
    }
    using zelvar::shell::setCommandEnabled;
    setCommandEnabled(btnNew, create);
    setCommandEnabled(btnEditObject, edit);
    setCommandEnabled(btnDelete, edit);
    setCommandEnabled(btnOpen, open);
    setCommandEnabled(btnSQLGeneration, sqlGeneration);
    setCommandEnabled(btnCopyObject, copy);
    setCommandEnabled(btnPropertie, properties);
    setCommandEnabled(btnCommentsEditor, comments);
    btnSaveForm->setEnabled(OptSaveDatabaseForm);
    const bool listNode = IsListNode();
    zelvar::shell::setCommandEnabled(btnObjectFilter, listNode);
    cmbObjectFilter->setEnabled(listNode);
    // Header highlight of the pane that has the focus.
    auto highlight = [](QWidget* header, bool on) {
        // The colours show because both header panels were given an automatically filled
        // background in buildForm. The labels get the palette too, so their text stays readable on
        // the dark colour.
        QPalette pal = header->palette();
        pal.setColor(QPalette::Window, on ? QColor(10, 36, 106) : QColor(212, 208, 200));
        pal.setColor(QPalette::WindowText, on ? Qt::white : Qt::black);
        header->setPalette(pal);
        for (QLabel* l : header->findChildren<QLabel*>())
            l->setPalette(pal);
    };
    highlight(gbxLeftTop, QApplication::focusWidget() == DBTree);
    highlight(gbxRightTop, listHasFocus());
}

void TfrmObjectList::SetBusy(bool Busy)
{
    if (FAnimationFile.isEmpty()) return;
    // Qt stacks override cursors, so each call that sets one needs one that restores it. Ignoring
    // a repeated state keeps the pair balanced when reloads are nested or closeEvent ends the busy
    // state.
    if (Busy == FBusy) return;
    FBusy = Busy;
    // The clip plays while busy; a file that is no clip this program can play shows a mark.
    if (Busy) {
        if (LogoAnimate->Opened())
            LogoAnimate->SetActive(true);
        else
            LogoAnimate->setText(QStringLiteral("●"));
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        if (LogoAnimate->Opened())
            LogoAnimate->SetActive(false);
        else
            LogoAnimate->setText(QString());
        QApplication::restoreOverrideCursor();
    }
}

void TfrmObjectList::HintTimerTimer()
{
    // Stopped first, so the check happens once for each start. The recycle bin query comes last in
    // the condition and runs only if the button is allowed and the balloon has not been shown.
    HintTimer->stop();
    if (zelvar::shell::commandRule(btnRecyclebin) && FBalloonPending && HasRecycleBinObjects(CurrentUser)) {
        FBalloonPending = false;
        FBalloonShown = true;
        QToolTip::showText(
            btnRecyclebin->mapToGlobal(QPoint(btnRecyclebin->width() / 2, btnRecyclebin->height() / 2)),
            QStringLiteral("<b>ごみ箱に削除されたオブジェクトがあります！</b><br>"
                           "内容を確認するには、このボタンを押して下さい。"),
            btnRecyclebin);
    }
}

void TfrmObjectList::SetViewStyle(int Style)
{
    if (Style < 1 || Style > 4) Style = 4;
    const QList<int> selected = SelectedItems();
    // The first selected object is remembered by name and selected again at the end, which also
    // scrolls the newly shown view to it. FViewStyle has to be set before that, because SelectItem
    // picks the view to scroll by it.
    const QString name = selected.isEmpty() ? QString() : Item(selected.first()).Fields[0];
    FViewStyle = Style;
    OptOVIcon = Style;
    btnIcon->setChecked(Style == 1);
    btnList->setChecked(Style == 2);
    btnSmallIcon->setChecked(Style == 3);
    btnReport->setChecked(Style == 4);
    if (Style == 4) {
        lvObject->setCurrentWidget(lvReport);
    } else {
        lvIcons->setViewMode(Style == 2 ? QListView::ListMode : QListView::IconMode);
        lvIcons->setFlow(Style == 2 ? QListView::TopToBottom : QListView::LeftToRight);
        lvIcons->setWrapping(true);
        lvIcons->setIconSize(Style == 1 ? QSize(32, 32) : QSize(16, 16));
        // An empty size switches the fixed grid off, and the items are then laid out by their own
        // sizes.
        lvIcons->setGridSize(Style == 1 ? QSize(96, 64) : QSize());
        lvObject->setCurrentWidget(lvIcons);
    }
    if (!name.isEmpty()) {
        for (int i = 0; i < ItemCount(); ++i)
            if (Item(i).Fields[0] == name) {
                SelectItem(i);
                break;
            }
    }
}

void TfrmObjectList::ToggleTree()
{
    FTreeShown = !FTreeShown;
    pnlDBTree->setVisible(FTreeShown);
    // A click on btnShowTree has already flipped its own mark, but btnCloseDBTree comes here as
    // well, so the mark is set from FTreeShown for both. The hint names what the next click will
    // do.
    btnShowTree->setChecked(FTreeShown);
    btnShowTree->setToolTip(QStringLiteral("オブジェクト・ツリーを%1")
                                .arg(FTreeShown ? QStringLiteral("非表示") : QStringLiteral("表示")));
}

void TfrmObjectList::btnRefreshClick()
{
    QWidget* focused = QApplication::focusWidget();
    // Refreshes the pane that has the focus: the tree is rebuilt, or else the list of the current
    // node is read again with its filter kept.
    if (focused == DBTree) {
        BuildObjectTree();
        lblStatus->clear();
    } else if (selectedNode()) {
        ReloadList(false);
    }
    if (focused) focused->setFocus();
    UpdateToolButtons();
}

void TfrmObjectList::btnSaveFormClick()
{
    // These are the values placeFromSettings applies to the next browser, provided
    // OptSaveDatabaseForm is on.
    DatabaseFormTop = y();
    DatabaseFormLeft = x();
    DatabaseFormWidth = width();
    DatabaseFormHeight = height();
    DatabaseFormMaximized = isMaximized();
}

void TfrmObjectList::updateStatusSelection()
{
    if (ItemCount() == 0) {
        lblStatus->clear();
        return;
    }
    const QLocale c(QLocale::English);
    lblStatus->setText(
        QStringLiteral("%1 項目中の %2 項目が選択されました。")
            .arg(c.toString(ItemCount()), c.toString(static_cast<int>(SelectedItems().size()))));
}

void TfrmObjectList::typeAhead(const QString& text)
{
    // Keys typed in quick succession form one prefix: E and then M look for E and then EM. Without
    // a match the selection stays and the text is kept until the timer, a mouse press or a new
    // focus clears it.
    FTypeAhead += text;
    const int found = FindObjectByPrefix(FTypeAhead);
    if (found < 0) return;
    SelectItem(found);
    lvObject->currentWidget()->setFocus();
}

bool TfrmObjectList::eventFilter(QObject* watched, QEvent* event)
{
    // The command handling gets each event first, and what it consumes does not reach the rules
    // below.
    if (filterEvent(watched, event)) return true;
    const bool isList = watched == lvReport || watched == lvIcons;
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        // FKeyPreview is set only while ReloadList runs, so at other times Esc keeps its normal
        // effect. Here it just raises a flag, and the load itself is not ended from this place.
        if (FKeyPreview && key->key() == Qt::Key_Escape) {
            FCancelLoad = true;
            return true;
        }
        if (key->key() == Qt::Key_F5 && btnRefresh->isEnabled()) {
            btnRefreshClick();
            return true;
        }
        if (isList) {
            tmrKey->stop();
            const QString text = key->text();
            // Only printable text without Ctrl or Alt counts as typing, so shortcuts and Enter
            // pass on to the view. Shift is allowed for capitals.
            if (!text.isEmpty() && text.at(0).isPrint() && key->key() != Qt::Key_Return &&
                key->key() != Qt::Key_Enter &&
                !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
                typeAhead(text);
                return true;
            }
        }
        break;
    }
    case QEvent::KeyRelease:
        if (isList) tmrKey->start();
        break;
    case QEvent::FocusIn:
        if (isList) {
            FTypeAhead.clear();
            // An empty list passes the focus on, as there is nothing to work with. Otherwise a
            // first row is selected if none is, because the list commands need a selection to
            // become enabled.
            if (ItemCount() == 0)
                focusNextChild();
            else if (SelectedItems().isEmpty())
                SelectItem(0);
        }
        UpdateToolButtons();
        break;
    case QEvent::FocusOut:
        UpdateToolButtons();
        break;
    case QEvent::MouseButtonPress:
        if (watched == lvReport->viewport() || watched == lvIcons->viewport()) FTypeAhead.clear();
        break;
    case QEvent::MouseButtonRelease:
        if (watched == lvReport->viewport() || watched == lvIcons->viewport()) {
            // A click on a row that is already selected raises no selectionChanged, so the status
            // text and the buttons are brought up to date here too.
            updateStatusSelection();
            UpdateToolButtons();
        }
        break;
    default:
        break;
    }
    return TfrmBaseClassMDIForm::eventFilter(watched, event);
}

void TfrmObjectList::keyPressEvent(QKeyEvent* event)
{
    // The event filter watches three widgets only. Esc pressed while another child has the focus
    // comes up to the window unhandled and cancels the load here.
    if (FKeyPreview && event->key() == Qt::Key_Escape) {
        FCancelLoad = true;
        return;
    }
    TfrmBaseClassMDIForm::keyPressEvent(event);
}

// --- Closing -------------------------------------------------------------------------------------

void TfrmObjectList::FormCloseQuery(bool& CanClose)
{
    CanClose = true;
    const auto& running = browserHooks().dictionaryLoaderRunning;
    // While the dictionary loader runs, the window refuses to close. The hook decides if it is
    // set, otherwise the flag of the main window does.
    if (running ? running() : (frmMain && !frmMain->FDictionaryReady)) {
        CanClose = false;
        return;
    }
    // The other windows are asked first: each about its own pending changes (an SQL
    // editor's cached grid edits) before the session's transaction is settled. They
    // close only after the transaction question, so that a cancel anywhere leaves
    // every window as it was.
    const auto& queryChildren = browserHooks().queryCloseChildWindows;
    if (queryChildren ? !queryChildren() : (frmMain && !frmMain->QueryCloseChildWindows())) {
        CanClose = false;
        return;
    }
    // A transaction is settled here only if changes were counted, so an open transaction without
    // them raises no question at this point. closeEvent deals with it when it ends the session.
    if (dmMain && dmMain->DB->Connected() && dmMain->DB->InTransaction() && ChangeStatementCount > 0) {
        try {
            // 0 commits and 1 rolls back without asking. Any other value asks: Yes commits, No
            // rolls back, and Cancel stops the close while the other windows are still open.
            switch (OptLogOffType) {
            case 0:
                dmMain->DB->Commit();
                break;
            case 1:
                dmMain->DB->Rollback();
                break;
            default: {
                const int answer = zelvar::platform::messageBox(
                    QStringLiteral("トランザクションの実行中です！\r\nデータを保存しますか？"),
                    QStringLiteral("確認"),
                    zelvar::platform::MB_YESNOCANCEL | zelvar::platform::MB_ICONWARNING, this);
                if (answer == zelvar::platform::IDYES)
                    dmMain->DB->Commit();
                else if (answer == zelvar::platform::IDNO)
                    dmMain->DB->Rollback();
                else {
                    CanClose = false;
                    return;
                }
            }
            }
        } catch (const EDatabaseError& e) {
            // The transaction could not be settled: the session stays open.
            ShowMsg(e.Message(), 1);
            CanClose = false;
            return;
        }
    }
    const auto& closeChildren = browserHooks().closeChildWindows;
    // The children have already agreed above, but closing them can still fail, and then the
    // browser stays open as well.
    if (closeChildren ? !closeChildren() : (frmMain && !frmMain->CloseChildWindows())) CanClose = false;
}

void TfrmObjectList::closeEvent(QCloseEvent* event)
{
    bool canClose = true;
    FormCloseQuery(canClose);
    if (!canClose) {
        event->ignore();
        return;
    }
    HintTimer->stop();
    QToolTip::hideText();
    // The wait cursor belongs to the whole application, so it has to be restored before this
    // window goes away in the middle of a load.
    if (FBusy) SetBusy(false);
    if (dmMain) {
        // The list's query is closed before the session it runs on is ended.
        dmMain->ObjQuery->Close();
        // Ends the session; a transaction still open (changes made outside the SQL
        // editors, which the counter does not see) is settled by [Default] LogOffType
        // rather than lost with the session.
        if (!zelvar::shell::closeSession()) {
            event->ignore();
            return;
        }
    } else if (frmMain) {
        frmMain->ShowConnectionState();
    }
    TfrmBaseClassMDIForm::closeEvent(event);
    // A closed browser is deleted later, perhaps only after the next logon has ended: it
    // is no longer the browser, so that the next connect makes a new one.
    if (event->isAccepted() && frmObjectList == this) frmObjectList = nullptr;
}

void TfrmObjectList::FormDestroy()
{
    // Both the destructor and other callers may come here, and the guard keeps the disconnection
    // from being logged twice.
    if (FDestroyed) return;
    FDestroyed = true;
    UserNameList.clear();
    FSchemaObjects.clear();
    FConnectMessage = QStringLiteral("データベースを切断しました｡ (%1@%2)").arg(CurrentUser, CurrentServer);
    WriteEventLog(7, QStringLiteral("データベース切断"), FConnectMessage);
    SchemaGroupMembers.clear();
    TfrmBaseClassMDIForm::FormDestroy();
}
