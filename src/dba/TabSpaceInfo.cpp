// The tablespace administration window: its pages, lists, gauges, pop-up menus and
// commands.
#include "dba/TabSpaceInfo.h"

#include "components/ListViewEx.h"
#include "core/DictionaryReaders.h"
#include "core/EventLog.h"
#include "core/PrivilegeActions.h"
#include "core/ProgramLists.h"
#include "core/RecordLists.h"
#include "core/Settings.h"
#include "core/SettingsOutput.h"
#include "core/StatementExec.h"
#include "core/StorageAdmin.h"
#include "oci/OCIDataSet.h"
#include "oci/OCIErrors.h"
#include "platform/Format.h"
#include "shell/Main.h"
#include "shell/WindowOpeners.h"

#include <QStyle>
#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

// Shows tablespaces, rollback segments, data files with their I/O figures, and directories on four
// tabs, and runs administration commands on the selected rows. The constructor builds controls and
// menus before FormCreate loads the first page; the other pages are read when they are first
// opened, with FLoaded keeping track. The usage records stay in lists outside the window, so a
// page can be refilled without a query. Buttons and menus depend on the selection, the read-only
// logon and the dialogs registered with the shell. This pointer refers to the open window and lets
// the registration reuse it.
TfrmTabSpaceInfo* frmTabSpaceInfo = nullptr;

using zelvar::dba::UsageGaugeDelegate;

namespace zelvar::dba {

// Draws a gauge in cells that carry a GaugeRole value and leaves the others to the standard
// delegate. The bar is painted from that number, not from the cell's text, so both have to be set
// when a row is added.
void UsageGaugeDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const
{
    const QVariant v = index.data(GaugeRole);
    if (!v.isValid()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionProgressBar bar;
    bar.rect = option.rect.adjusted(1, 1, -1, -1);
    bar.minimum = 0;
    bar.maximum = 100;
    // A percentage outside 0 to 100 is pulled to the nearer end, so neither the bar nor its
    // caption can leave the range.
    bar.progress = std::clamp(v.toInt(), 0, 100);
    bar.text = QString::number(bar.progress) + QLatin1Char('%');
    bar.textVisible = true;
    bar.textAlignment = Qt::AlignCenter;
    bar.state = QStyle::State_Enabled | QStyle::State_Horizontal;
    QRect fill = bar.rect;
    // Integer arithmetic rounds down: a cell 180 pixels wide leaves 178 after the margins, and 33
    // percent fills 58 of them.
    fill.setWidth(bar.rect.width() * bar.progress / 100);
    paintUsageGauge(painter, bar.rect, fill, bar.text, Qt::AlignCenter);
}

// Paints the background first, the used part over it and the text last, so the text stays readable
// across both colours. The used part is clipped to the gauge, and save and restore keep the pen
// change from reaching the caller's later drawing.
void paintUsageGauge(QPainter* painter, const QRect& rect, const QRect& used, const QString& text,
                     int textFlags)
{
    // drawn by hand so that every style shows these colours
    painter->save();
    painter->fillRect(rect, QColor(0, 128, 128));
    painter->fillRect(used.intersected(rect), QColor(255, 0, 255));
    painter->setPen(Qt::white);
    painter->drawText(rect.adjusted(2, 0, -2, 0), textFlags, text);
    painter->restore();
}

} // namespace zelvar::dba

using namespace zelvar::core;

namespace {

// The property name under which a menu action records whether it changes the database.
// PreparePopup reads it to hide such commands for a read-only logon, so an action that changes
// something must have it set.
const char* kChangeProperty = "zelvarChanges";

// Creates one of the window's lists with shared behaviour. With a gauge, the usage percentage must
// be at column 5, because the delegate is attached there and setGauge writes its value there.
TListViewEx* tabSpaceInfoMakeList(QWidget* parent, const char* name, const QStringList& columns, bool gauge)
{
    auto* list = new TListViewEx(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setColumnCount(int(columns.size()));
    list->setHeaderLabels(columns);
    // The headers do not react to clicks and automatic sorting is off, so the row order is the one
    // the filling code leaves behind.
    list->header()->setSectionsClickable(false);
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    list->setAllColumnsShowFocus(OptRowSelect);
    list->setSortingEnabled(false);
    // Only a list with more than eight columns gets the wide second column. That is the data file
    // list with its eleven columns, where column 1 holds the file name; the I/O list has exactly
    // eight and stays at 100.
    for (int c = 0; c < columns.size(); ++c)
        list->setColumnWidth(c, c == 1 && columns.size() > 8 ? 330 : 100);
    if (gauge) {
        list->setItemDelegateForColumn(5, new UsageGaugeDelegate(list));
        list->setColumnWidth(5, 180);
    }
    return list;
}

QToolButton* makeButton(QWidget* parent, const char* name, const QString& hint, const QString& text = {})
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(hint);
    // A button without its own text shows its hint. The refresh button passes both, so that the F5
    // note appears only in the tooltip.
    b->setText(text.isEmpty() ? hint : text);
    b->setAutoRaise(true);
    return b;
}

// Keeps the rows ordered by their captions (the data file list writes its IDs padded).
void sortByCaption(TListViewEx* list)
{
    list->sortItems(0, Qt::AscendingOrder);
}

QTreeWidgetItem* tabSpaceInfoAddRow(TListViewEx* list, const QStringList& texts)
{
    auto* item = new QTreeWidgetItem(list, texts);
    return item;
}

// Stores the number for the delegate in column 5. The text of that cell is set separately when the
// row is created.
void setGauge(QTreeWidgetItem* item, int percent)
{
    item->setData(5, UsageGaugeDelegate::GaugeRole, percent);
}

} // namespace

// The order matters: the menus are connected to lists made by buildControls, and FormCreate loads
// data into those lists and updates the buttons.
TfrmTabSpaceInfo::TfrmTabSpaceInfo(QWidget* owner) : TfrmBaseClassMDIForm(owner)
{
    // Before the task bar takes the window's icon for its tab.
    setWindowIcon(style()->standardIcon(QStyle::SP_DriveHDIcon));
    setObjectName(QStringLiteral("frmTabSpaceInfo"));
    setWindowTitle(QStringLiteral("表領域管理"));
    buildControls();
    buildMenus();
    frmTabSpaceInfo = this;
    FormCreate();
}

TfrmTabSpaceInfo::~TfrmTabSpaceInfo()
{
    FormDestroy();
    // The pointer is cleared only if it still refers to this window, so destroying one instance
    // cannot drop the reference to another.
    if (frmTabSpaceInfo == this) frmTabSpaceInfo = nullptr;
}

// Builds the button bar and the four pages, then connects the signals. The tab order is a
// contract: page numbers 0 to 3 are used as indexes and switch cases throughout the class.
void TfrmTabSpaceInfo::buildControls()
{
    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    pnlButtons = new QWidget(body);
    pnlButtons->setObjectName(QStringLiteral("pnlButtons"));
    auto* bar = new QHBoxLayout(pnlButtons);
    bar->setContentsMargins(2, 2, 2, 2);
    btnRefresh = makeButton(pnlButtons, "btnRefresh", QStringLiteral("最新の情報に更新 (F5)"),
                            QStringLiteral("最新の情報に更新"));
    btnNew = makeButton(pnlButtons, "btnNew", QStringLiteral("新規作成"));
    btnCopyObject = makeButton(pnlButtons, "btnCopyObject", QStringLiteral("類似作成"));
    btnDelete = makeButton(pnlButtons, "btnDelete", QStringLiteral("削除"));
    btnEditObject = makeButton(pnlButtons, "btnEditObject", QStringLiteral("編集"));
    btnEnd = makeButton(pnlButtons, "btnEnd", QStringLiteral("終了(&E)"));
    btnHelp = makeButton(pnlButtons, "btnHelp", QStringLiteral("ヘルプ"));
    for (QToolButton* b : {btnRefresh, btnNew, btnCopyObject, btnDelete, btnEditObject, btnEnd, btnHelp})
        bar->addWidget(b);
    bar->addSpacing(16);
    lblSize = new QLabel(QStringLiteral("サイズ(&S)："), pnlButtons);
    lblSize->setObjectName(QStringLiteral("lblSize"));
    cmbSize = new QComboBox(pnlButtons);
    cmbSize->setObjectName(QStringLiteral("cmbSize"));
    cmbSize->addItems({QStringLiteral("MB"), QStringLiteral("KB")});
    cmbSize->setToolTip(QStringLiteral("サイズの表示単位を変更する"));
    lblSize->setBuddy(cmbSize);
    bar->addWidget(lblSize);
    bar->addWidget(cmbSize);
    bar->addStretch(1);
    layout->addWidget(pnlButtons);

    pcTabSpace = new QTabWidget(body);
    pcTabSpace->setObjectName(QStringLiteral("pcTabSpace"));
    // These three headings are inserted after three leading columns in each gauge list, which puts
    // size at 3, used at 4 and the percentage at 5. In the tablespace and segment lists the status
    // follows at 6.
    const QStringList usage = {QStringLiteral("サイズ"), QStringLiteral("使用済"),
                               QStringLiteral("使用率 (%)")};
    lvTblSpace = tabSpaceInfoMakeList(pcTabSpace, "lvTblSpace",
                                      QStringList{QStringLiteral("表領域名"), QStringLiteral("領域タイプ"),
                                                  QStringLiteral("エクステント管理")} +
                                          usage + QStringList{QStringLiteral("状態")},
                                      true);
    lvSegment = tabSpaceInfoMakeList(
        pcTabSpace, "lvSegment",
        QStringList{QStringLiteral("セグメント名"), QStringLiteral("所有者"), QStringLiteral("表領域名")} +
            usage + QStringList{QStringLiteral("状態")},
        true);
    auto* filePage = new QWidget(pcTabSpace);
    auto* fileLayout = new QVBoxLayout(filePage);
    fileLayout->setContentsMargins(0, 0, 0, 0);
    // The data file page holds two lists, one above the other. Neither can be collapsed, and their
    // minimum heights keep both reachable when the window is small.
    HSplitter1 = new QSplitter(Qt::Vertical, filePage);
    HSplitter1->setObjectName(QStringLiteral("HSplitter1"));
    HSplitter1->setChildrenCollapsible(false);
    lvDataFile = tabSpaceInfoMakeList(
        HSplitter1, "lvDataFile",
        QStringList{QStringLiteral("ファイルID"), QStringLiteral("ファイル名"), QStringLiteral("表領域名")} +
            usage +
            QStringList{QStringLiteral("使用可能"), QStringLiteral("最大ブロック"),
                        QStringLiteral("自動拡張可否"), QStringLiteral("状態"),
                        QStringLiteral("インクリメント値")},
        true);
    lvFileIO = tabSpaceInfoMakeList(HSplitter1, "lvFileIO",
                                    {QStringLiteral("ファイル名"), QStringLiteral("Phy Rds"),
                                     QStringLiteral("Phy Wrts"), QStringLiteral("Total IO"),
                                     QStringLiteral("Read (%)"), QStringLiteral("Write (%)"),
                                     QStringLiteral("Total IO (%)"), QStringLiteral("Avg IO Time")},
                                    false);
    lvFileIO->setColumnWidth(0, 300);
    lvDataFile->setMinimumHeight(50);
    lvFileIO->setMinimumHeight(50);
    HSplitter1->addWidget(lvDataFile);
    HSplitter1->addWidget(lvFileIO);
    fileLayout->addWidget(HSplitter1);
    lvDirectory = tabSpaceInfoMakeList(
        pcTabSpace, "lvDirectory",
        {QStringLiteral("ディレクトリ名"), QStringLiteral("所有者"), QStringLiteral("パス名")}, false);
    lvDirectory->setColumnWidth(2, 400);
    pcTabSpace->addTab(lvTblSpace, QStringLiteral(" 表領域"));
    pcTabSpace->addTab(lvSegment, QStringLiteral(" ロールバックセグメント "));
    pcTabSpace->addTab(filePage, QStringLiteral(" データファイル "));
    pcTabSpace->addTab(lvDirectory, QStringLiteral(" ディレクトリ "));
    layout->addWidget(pcTabSpace, 1);
    setWidget(body);

    // Any selection change can alter which buttons apply. The event filter sends key presses of
    // all five lists through eventFilter, which handles Enter.
    for (TListViewEx* list : {lvTblSpace, lvSegment, lvDataFile, lvFileIO, lvDirectory}) {
        connect(list, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateCommandButtons(); });
        list->installEventFilter(this);
    }
    connect(btnRefresh, &QToolButton::clicked, this, [this] { btnRefreshClick(); });
    connect(btnNew, &QToolButton::clicked, this, [this] { btnNewClick(); });
    connect(btnCopyObject, &QToolButton::clicked, this, [this] { btnCopyObjectClick(); });
    connect(btnEditObject, &QToolButton::clicked, this, [this] { btnEditObjectClick(); });
    connect(btnDelete, &QToolButton::clicked, this, [this] { btnDeleteClick(); });
    connect(btnHelp, &QToolButton::clicked, this, [this] { btnHelpClick(); });
    connect(btnEnd, &QToolButton::clicked, this, [this] { close(); });
    // Connected after the pages were added, because adding the first tab changes the current index
    // and would otherwise start a load before the menus exist.
    connect(pcTabSpace, &QTabWidget::currentChanged, this, [this] { pcTabSpaceChange(); });
    // The activated signal comes from the user's choice only, so setting the index in FormCreate
    // does not refill a list.
    connect(cmbSize, QOverload<int>::of(&QComboBox::activated), this, [this] { cmbSizeCloseUp(); });
}

// Creates a menu action whose name, shortcut and change mark are used later by PreparePopup and
// the lists. The command runs inside a wrapper that shows an exception as a message, so it does
// not escape into Qt's signal handling. The buttons are updated afterwards in either case.
QAction* TfrmTabSpaceInfo::addItem(QMenu* menu, const QString& name, const QString& text,
                                   std::function<void()> run, const QKeySequence& key, bool changes)
{
    QAction* a = menu->addAction(text);
    a->setObjectName(name);
    if (!key.isEmpty()) a->setShortcut(key);
    a->setProperty(kChangeProperty, changes);
    connect(a, &QAction::triggered, this, [this, run = std::move(run)] {
        try {
            run();
        } catch (const std::exception& e) {
            ShowMsg(QString::fromUtf8(e.what()), 1);
        }
        UpdateCommandButtons();
    });
    return a;
}

// Builds one pop-up menu per list from shared groups of items. The same object names, such as
// mDelete or mOnline, occur in several menus with different commands, so a name identifies an
// action only within its own menu. Renaming one here means renaming it in PreparePopup as well.
void TfrmTabSpaceInfo::buildMenus()
{
    // The items each page menu ends with. They work on CurrentList, and only the caption and the
    // action of the copy command differ, since the data file menu copies paths instead of
    // first-column texts.
    auto common = [this](QMenu* m, const QString& copyText, std::function<void()> copy) {
        addItem(
            m, QStringLiteral("mRefresh"), QStringLiteral("最新の情報に更新(&R)"),
            [this] { btnRefreshClick(); }, QKeySequence(Qt::Key_F5), false);
        addItem(
            m, QStringLiteral("mSelectAll"), QStringLiteral("すべてを選択"),
            [this] { CurrentList()->selectAll(); }, QKeySequence(Qt::CTRL | Qt::Key_A), false);
        addItem(m, QStringLiteral("mCopyName"), copyText, std::move(copy), QKeySequence(Qt::CTRL | Qt::Key_C),
                false);
        addItem(
            m, QStringLiteral("mCopyList"), QStringLiteral("リストのコピー"),
            [this] { CopyList(CurrentList()); }, QKeySequence(Qt::CTRL | Qt::Key_L), false);
        addItem(
            m, QStringLiteral("mHelp"), QStringLiteral("ヘルプ(&H)"), [this] { btnHelpClick(); },
            QKeySequence(Qt::Key_F1), false);
    };
    auto objectItems = [this](QMenu* m) {
        addItem(m, QStringLiteral("mNew"), QStringLiteral("新規作成(&N)..."), [this] { btnNewClick(); });
        addItem(m, QStringLiteral("mCopy"), QStringLiteral("類似作成(&C)..."),
                [this] { btnCopyObjectClick(); });
        addItem(m, QStringLiteral("mEdit"), QStringLiteral("編集(&E)..."), [this] { btnEditObjectClick(); });
    };
    TableSpacePopup = new QMenu(this);
    TableSpacePopup->setObjectName(QStringLiteral("TableSpacePopup"));
    objectItems(TableSpacePopup);
    addItem(
        TableSpacePopup, QStringLiteral("mDelete"), QStringLiteral("削除(&D)"), [this] { btnDeleteClick(); },
        QKeySequence(Qt::Key_Delete));
    addItem(TableSpacePopup, QStringLiteral("mOnline"), QStringLiteral("オンラインに設定(&O)"),
            [this] { TablespaceOnline(); });
    // A submenu is represented in its parent by its menu action, which does not come from addItem.
    // Its name and change mark are therefore set by hand, so that PreparePopup can show or hide
    // the whole submenu.
    QMenu* offline = TableSpacePopup->addMenu(QStringLiteral("オフラインに設定(&F)"));
    offline->menuAction()->setObjectName(QStringLiteral("mOffline"));
    offline->menuAction()->setProperty(kChangeProperty, true);
    const QStringList offlineTexts = {QStringLiteral("標準 (NORMAL)"), QStringLiteral("一時 (TEMPORARY)"),
                                      QStringLiteral("即時 (IMMEDIATE)"),
                                      QStringLiteral("回復 (FOR RECOVER)")};
    // Tags run from 1 to 4 and the texts from 0, hence the subtraction. TablespaceOffline maps the
    // tag to its keyword the same way, so both lists must keep one order: tag 3 is IMMEDIATE in
    // each.
    for (int tag = 1; tag <= 4; ++tag)
        addItem(offline, QStringLiteral("mOffline%1").arg(tag), offlineTexts[tag - 1],
                [this, tag] { TablespaceOffline(tag); });
    addItem(TableSpacePopup, QStringLiteral("mReadOnly"), QStringLiteral("読込み専用にする(&R)"),
            [this] { TablespaceReadOnly(); });
    addItem(TableSpacePopup, QStringLiteral("mWritable"), QStringLiteral("書き込み可能にする(&W)"),
            [this] { TablespaceWritable(); });
    TableSpacePopup->addSeparator();
    addItem(TableSpacePopup, QStringLiteral("mAddDatafile"), QStringLiteral("データファイルを追加(&A)..."),
            [this] { AddDatafile(); });
    addItem(TableSpacePopup, QStringLiteral("mAddSegment"),
            QStringLiteral("ロールバック・セグメントを追加(&S)..."), [this] { AddRollbackSegment(); });
    addItem(TableSpacePopup, QStringLiteral("mCoalesce"), QStringLiteral("未使用領域の結合(&L)"),
            [this] { TablespaceCoalesce(); });
    QMenu* backup = TableSpacePopup->addMenu(QStringLiteral("バックアップ管理"));
    backup->menuAction()->setObjectName(QStringLiteral("mBackup"));
    backup->menuAction()->setProperty(kChangeProperty, true);
    addItem(backup, QStringLiteral("mBackup1"), QStringLiteral("バックアップ開始"),
            [this] { TablespaceBackup(1); });
    addItem(backup, QStringLiteral("mBackup2"), QStringLiteral("バックアップ終了"),
            [this] { TablespaceBackup(2); });
    TableSpacePopup->addSeparator();
    common(TableSpacePopup, QStringLiteral("表領域名のコピー"), [this] { CopyNames(); });

    SegmentPopup = new QMenu(this);
    SegmentPopup->setObjectName(QStringLiteral("SegmentPopup"));
    objectItems(SegmentPopup);
    addItem(
        SegmentPopup, QStringLiteral("mDelete"), QStringLiteral("削除(&D)"), [this] { btnDeleteClick(); },
        QKeySequence(Qt::Key_Delete));
    addItem(SegmentPopup, QStringLiteral("mOnline"), QStringLiteral("オンラインに設定(&O)"),
            [this] { SegmentOnline(true); });
    addItem(SegmentPopup, QStringLiteral("mOffline"), QStringLiteral("オフラインに設定(&F)"),
            [this] { SegmentOnline(false); });
    addItem(SegmentPopup, QStringLiteral("mShrink"), QStringLiteral("最適サイズに縮小(&Z)"),
            [this] { SegmentShrink(); });
    SegmentPopup->addSeparator();
    common(SegmentPopup, QStringLiteral("セグメント名のコピー"), [this] { CopyNames(); });

    DataFilePopup = new QMenu(this);
    DataFilePopup->setObjectName(QStringLiteral("DataFilePopup"));
    objectItems(DataFilePopup);
    addItem(DataFilePopup, QStringLiteral("mOnline"), QStringLiteral("オンラインに設定(&O)"),
            [this] { DatafileOnline(true); });
    addItem(DataFilePopup, QStringLiteral("mOffline"), QStringLiteral("オフラインに設定(&F)"),
            [this] { DatafileOnline(false); });
    DataFilePopup->addSeparator();
    common(DataFilePopup, QStringLiteral("データファイル名のコピー"), [this] { CopyDatafileNames(); });

    DirectoryPopup = new QMenu(this);
    DirectoryPopup->setObjectName(QStringLiteral("DirectoryPopup"));
    objectItems(DirectoryPopup);
    addItem(DirectoryPopup, QStringLiteral("mGrant"), QStringLiteral("オブジェクト権限の付与(&G)..."),
            [this] { DirectoryGrant(); });
    addItem(
        DirectoryPopup, QStringLiteral("mDelete"), QStringLiteral("削除(&D)"), [this] { btnDeleteClick(); },
        QKeySequence(Qt::Key_Delete));
    DirectoryPopup->addSeparator();
    common(DirectoryPopup, QStringLiteral("ディレクトリ名のコピー"), [this] { CopyNames(); });

    // This menu has items of its own because the I/O list shares a page with the data files, and
    // CurrentList returns the data file list there. The commands name lvFileIO directly and have
    // no shortcuts.
    FileIOPopup = new QMenu(this);
    FileIOPopup->setObjectName(QStringLiteral("FileIOPopup"));
    addItem(
        FileIOPopup, QStringLiteral("mRefresh"), QStringLiteral("最新の情報に更新(&R)"),
        [this] { btnRefreshClick(); }, {}, false);
    addItem(
        FileIOPopup, QStringLiteral("mSelectAll"), QStringLiteral("すべてを選択"),
        [this] { lvFileIO->selectAll(); }, {}, false);
    addItem(
        FileIOPopup, QStringLiteral("mCopyName"), QStringLiteral("データファイル名のコピー"),
        [this] {
            if (frmMain) frmMain->CopyListViewCaptions(lvFileIO);
        },
        {}, false);
    addItem(
        FileIOPopup, QStringLiteral("mCopyList"), QStringLiteral("リストのコピー"),
        [this] { CopyList(lvFileIO); }, {}, false);
    addItem(
        FileIOPopup, QStringLiteral("mHelp"), QStringLiteral("ヘルプ(&H)"), [this] { btnHelpClick(); }, {},
        false);

    const std::pair<TListViewEx*, QMenu*> menus[] = {{lvTblSpace, TableSpacePopup},
                                                     {lvSegment, SegmentPopup},
                                                     {lvDataFile, DataFilePopup},
                                                     {lvDirectory, DirectoryPopup},
                                                     {lvFileIO, FileIOPopup}};
    for (auto [list, menu] : menus) {
        // The menu is prepared at the moment it opens, as its items depend on the selection. The
        // position arrives in viewport coordinates and has to be mapped to the screen.
        connect(list, &QWidget::customContextMenuRequested, this,
                [this, list = list, menu = menu](const QPoint& p) {
                    PreparePopup(menu, list);
                    menu->popup(list->viewport()->mapToGlobal(p));
                });
        // the shortcuts work in the list whether or not the menu was opened
        list->addActions(menu->actions());
        // F5, Delete and the copy keys exist in several menus. Limiting each to its list and that
        // list's children keeps them from becoming ambiguous, since only the list with the focus
        // answers.
        for (QAction* a : menu->actions())
            a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    }
}

// Applies the display options, loads the first page and completes the title. The load is called
// directly because the index is already 0, so setting it again sends no change signal.
void TfrmTabSpaceInfo::FormCreate()
{
    pcTabSpace->setCurrentIndex(0);
    for (TListViewEx* list : {lvTblSpace, lvSegment, lvDataFile, lvFileIO, lvDirectory}) {
        list->setAllColumnsShowFocus(OptRowSelect);
        // A tree view has no grid option, so the lines are drawn as item borders through a style
        // sheet. An empty sheet removes them.
        list->setStyleSheet(OptShowGridLines ? QStringLiteral("QTreeView::item { border-right: 1px solid "
                                                              "#d0d0d0; border-bottom: 1px solid #d0d0d0; }")
                                             : QString());
        list->setWhatsThis(QStringLiteral("100"));
    }
    cmbSize->setCurrentIndex(OptSizeUnit == 1 ? 1 : 0);
    // Cleared before the load, because LoadCurrentPage skips any page whose flag is set.
    for (bool& f : FLoaded)
        f = false;
    LoadCurrentPage();
    QString caption = windowTitle();
    caption += QStringLiteral(" - ") + CurrentUser;
    if (ReadOnlyLogon) caption += QStringLiteral(" [読み取り専用]");
    setWindowTitle(caption);
    UpdateCommandButtons();
    if (OptSaveWinInfo) LoadFormPos(WindowFilePath(QStringLiteral("DBA")), QStringLiteral("TabSpaceInfo"));
    TfrmBaseClassMDIForm::FormCreate();
}

// The flag makes a second call harmless, so the records are released and the base class is told
// only once. The three usage lists live outside the window and have to be emptied explicitly.
void TfrmTabSpaceInfo::FormDestroy()
{
    if (FDestroyed) return;
    FDestroyed = true;
    ClearTablespaceUsageList();
    ClearRollbackSegmentList();
    ClearDatafileUsageList();
    TfrmBaseClassMDIForm::FormDestroy();
}

void TfrmTabSpaceInfo::closeEvent(QCloseEvent* event)
{
    // Saved under the same file and section name that FormCreate reads, so the two places must be
    // changed together.
    if (OptSaveWinInfo) SaveFormPos(WindowFilePath(QStringLiteral("DBA")), QStringLiteral("TabSpaceInfo"));
    TfrmBaseClassMDIForm::closeEvent(event);
}

void TfrmTabSpaceInfo::resizeEvent(QResizeEvent* event)
{
    TfrmBaseClassMDIForm::resizeEvent(event);
    fitDataFileList();
}

// Shares the height between the two lists, giving the odd pixel to the upper one: 401 becomes 201
// and 200. It runs on each resize, which replaces a division the user has dragged. The check
// covers a resize that arrives before the splitter exists.
void TfrmTabSpaceInfo::fitDataFileList()
{
    if (!HSplitter1) return;
    const int h = HSplitter1->height();
    HSplitter1->setSizes({(h + 1) / 2, h - (h + 1) / 2});
}

// Returns the main list of the visible page, on which the buttons and most menu commands work. On
// the data file page this is the upper list, never the I/O statistics.
TListViewEx* TfrmTabSpaceInfo::CurrentList() const
{
    switch (pcTabSpace->currentIndex()) {
    case 0:
        return lvTblSpace;
    case 1:
        return lvSegment;
    case 2:
        return lvDataFile;
    default:
        return lvDirectory;
    }
}

// Reads the visible page if it is not loaded yet. For the first three pages a failed read skips
// the filling, so the old rows stay and the flag remains false, which makes the next visit try
// again. Exceptions are logged and not passed on, so the wait cursor is always ended.
void TfrmTabSpaceInfo::LoadCurrentPage()
{
    BeginWaitCursor(int(Qt::WaitCursor));
    try {
        switch (pcTabSpace->currentIndex()) {
        case 0:
            if (!FLoaded[0] && GetTablespaceUsage()) FillTablespaceList();
            break;
        case 1:
            if (!FLoaded[1] && GetRollbackSegmentUsage()) FillRollbackSegmentList();
            break;
        case 2:
            if (!FLoaded[2] && GetDatafileUsage()) {
                FillDatafileList();
                // The statistics are an extra that may not be readable. If their query fails, the
                // lower list and the splitter handle above it disappear while the data files stay
                // visible.
                const bool io = LoadFileIoList();
                lvFileIO->setVisible(io);
                HSplitter1->handle(1)->setVisible(io);
            }
            break;
        case 3:
            if (!FLoaded[3]) LoadDirectoryList();
            break;
        }
    } catch (const std::exception& e) {
        WriteEventLog(2, QStringLiteral("表領域管理"), QString::fromUtf8(e.what()));
    }
    EndWaitCursor();
}

// Rebuilds the rows from the records in memory without a query, which lets a change of the size
// unit reuse it. Painting is off while the rows are replaced and sorted. The flag set at the end
// marks the page as loaded.
void TfrmTabSpaceInfo::FillTablespaceList()
{
    lvTblSpace->setUpdatesEnabled(false);
    lvTblSpace->clear();
    for (const TAllTableSpaceList& t : TablespaceUsageList) {
        // The text order must match the headings: alterSelectedTablespaces reads the name from
        // column 0 and the status from column 6.
        auto* item = tabSpaceInfoAddRow(lvTblSpace, {t.TablespaceName, t.Contents, t.ExtentManagement,
                                                     FormatByteSize(t.Size), FormatByteSize(t.UsedSize),
                                                     QString::number(t.UsedPercent), t.Status});
        item->setIcon(0, style()->standardIcon(QStyle::SP_DriveHDIcon));
        setGauge(item, t.UsedPercent);
    }
    sortByCaption(lvTblSpace);
    lvTblSpace->setUpdatesEnabled(true);
    FLoaded[0] = true;
}

// Works like FillTablespaceList on the segment records. The name in column 0 is what the drop and
// alter commands later put into their statements.
void TfrmTabSpaceInfo::FillRollbackSegmentList()
{
    lvSegment->setUpdatesEnabled(false);
    lvSegment->clear();
    for (const TAllSegmentList& s : RollbackSegmentList) {
        auto* item = tabSpaceInfoAddRow(lvSegment, {s.SegmentName, s.Owner, s.TablespaceName,
                                                    FormatByteSize(s.Bytes), FormatByteSize(s.UsedSize),
                                                    QString::number(s.UsedPercent), s.Status});
        item->setIcon(0, style()->standardIcon(QStyle::SP_FileDialogListView));
        setGauge(item, s.UsedPercent);
    }
    sortByCaption(lvSegment);
    lvSegment->setUpdatesEnabled(true);
    FLoaded[1] = true;
}

void TfrmTabSpaceInfo::FillDatafileList()
{
    lvDataFile->setUpdatesEnabled(false);
    lvDataFile->clear();
    for (const TAllDataFileList& f : DatafileUsageList) {
        // The ID is padded with spaces to ten characters because the rows are sorted as text.
        // Unpadded, "10" would come before "7"; padded, the 7 has one more leading space and sorts
        // first.
        auto* item = tabSpaceInfoAddRow(
            lvDataFile,
            {QStringLiteral("%1").arg(f.FileId, 10), f.FileName, f.TablespaceName, FormatByteSize(f.Size),
             FormatByteSize(f.UsedSize), QString::number(f.UsedPercent), FormatByteSize(f.FreeSize),
             QString::number(f.MaxBlocks), f.AutoExtend, f.Status, QString::number(f.IncrementBy)});
        item->setIcon(0, style()->standardIcon(QStyle::SP_FileIcon));
        item->setTextAlignment(0, Qt::AlignRight | Qt::AlignVCenter);
        setGauge(item, f.UsedPercent);
    }
    sortByCaption(lvDataFile);
    lvDataFile->setUpdatesEnabled(true);
    FLoaded[2] = true;
}

// Fills the I/O list and returns whether the query succeeded. A result without rows still counts
// as success; a database error is logged and gives false, on which LoadCurrentPage hides the list.
bool TfrmTabSpaceInfo::LoadFileIoList()
{
    // The inner SELECT returns a single row of totals, so joining it without a condition adds the
    // sums to each file without multiplying rows. The doubled percent signs are part of the column
    // aliases and must be spelled the same where the fields are read.
    static const QString sql = QStringLiteral(
        "/* Zelvar */ SELECT\r\n  NAME \"Name\",\r\n  PHYRDS \"Phy Rds\",\r\n  PHYWRTS \"Phy Wrts\",\r\n"
        "  PHYRDS + PHYWRTS \"Total IO\",\r\n  TRUNC(PHYRDS / read_sum * 100,2) \"Read(%%)\",\r\n"
        "  TRUNC(PHYWRTS / write_sum * 100,2) \"Write(%%)\",\r\n"
        "  TRUNC((PHYRDS + PHYWRTS) / (read_sum + write_sum) * 100,  2) \"Total IO(%%)\",\r\n"
        "  AVGIOTIM \"Avg IO Time\"\r\nFROM\r\n  V$FILESTAT a,\r\n  V$DATAFILE b,\r\n  (SELECT\r\n"
        "     SUM(PHYRDS) read_sum,\r\n     SUM(PHYWRTS) write_sum\r\n   FROM\r\n     V$FILESTAT) c\r\n"
        "WHERE\r\n  a.FILE# = b.FILE#\r\nORDER BY\r\n  PHYRDS + PHYWRTS DESC");
    lvFileIO->setVisible(false);
    lvFileIO->clear();
    bool ok = true;
    try {
        std::unique_ptr<TOCIQuery> q = zelvar::core::newSessionQuery();
        prepareReader(*q, sql, {}, {});
        q->Open();
        for (; !q->Eof(); q->Next()) {
            // Cuts the fraction off for display: a value of 12.75 appears as 12.
            auto whole = [&](const char* name) {
                return QString::number(qint64(fieldFloat(*q, QString::fromLatin1(name))));
            };
            auto* item = tabSpaceInfoAddRow(
                lvFileIO,
                {fieldText(*q, QStringLiteral("Name")),
                 FormatFloat(QStringLiteral("#,##0"), fieldFloat(*q, QStringLiteral("Phy Rds"))),
                 FormatFloat(QStringLiteral("#,##0"), fieldFloat(*q, QStringLiteral("Phy Wrts"))),
                 FormatFloat(QStringLiteral("#,##0"), fieldFloat(*q, QStringLiteral("Total IO"))),
                 whole("Read(%%)"), whole("Write(%%)"), whole("Total IO(%%)"), whole("Avg IO Time")});
            item->setIcon(0, style()->standardIcon(QStyle::SP_FileIcon));
            // Columns 1 to 7 hold numbers and are aligned right; column 0 is the file name.
            for (int c = 1; c < 8; ++c)
                item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
        }
    } catch (const EDatabaseError& e) {
        WriteEventLog(2, QStringLiteral("FileIO取得(SELECT)"), e.Message());
        ok = false;
    }
    lvFileIO->setVisible(true);
    return ok;
}

// Reads and fills in one step, since no directory records are kept in memory. ORDER BY 2 sorts by
// the directory name, the second selected column, so no sorting follows in the list.
void TfrmTabSpaceInfo::LoadDirectoryList()
{
    lvDirectory->setVisible(false);
    lvDirectory->clear();
    try {
        std::unique_ptr<TOCIQuery> q = zelvar::core::newSessionQuery();
        prepareReader(*q,
                      QStringLiteral("/* Zelvar */ SELECT OWNER,DIRECTORY_NAME,DIRECTORY_PATH\r\n"
                                     "FROM SYS.DBA_DIRECTORIES ORDER BY 2"),
                      {}, {});
        q->Open();
        for (; !q->Eof(); q->Next()) {
            // The name comes before the owner here, unlike in the query. DirectoryGrant and the
            // commands that use column 0 rely on this order.
            auto* item = tabSpaceInfoAddRow(lvDirectory, {fieldText(*q, QStringLiteral("DIRECTORY_NAME")),
                                                          fieldText(*q, QStringLiteral("OWNER")),
                                                          fieldText(*q, QStringLiteral("DIRECTORY_PATH"))});
            item->setIcon(0, style()->standardIcon(QStyle::SP_DirIcon));
        }
    } catch (const EDatabaseError& e) {
        WriteEventLog(2, QStringLiteral("ﾃﾞｨﾚｸﾄﾘ一覧取得"), e.Message());
    }
    lvDirectory->setVisible(true);
    // Set even after a failed query, so returning to the page does not repeat the query. The
    // refresh command clears the flag and reads again.
    FLoaded[3] = true;
}

// Pages 0 to 2 show sizes; the directory page has none, so the unit choice is hidden there. The
// buttons are updated after the load because they depend on the new page and its selection.
void TfrmTabSpaceInfo::pcTabSpaceChange()
{
    const bool sizes = pcTabSpace->currentIndex() <= 2;
    lblSize->setVisible(sizes);
    cmbSize->setVisible(sizes);
    LoadCurrentPage();
    UpdateCommandButtons();
}

void TfrmTabSpaceInfo::cmbSizeCloseUp()
{
    // The index serves as the setting itself, 0 for MB and 1 for KB, matching the order of the
    // box's items and the test in FormCreate. It is stored before the list is rebuilt.
    OptSizeUnit = cmbSize->currentIndex();
    // rebuilt from the records read before, without a query
    switch (pcTabSpace->currentIndex()) {
    case 0:
        if (FLoaded[0]) FillTablespaceList();
        break;
    case 1:
        if (FLoaded[1]) FillRollbackSegmentList();
        break;
    case 2:
        if (FLoaded[2]) FillDatafileList();
        break;
    }
}

// Clearing the flag of the visible page is what forces LoadCurrentPage to query again. The other
// pages keep their state and data.
void TfrmTabSpaceInfo::btnRefreshClick()
{
    const int page = pcTabSpace->currentIndex();
    FLoaded[page] = false;
    LoadCurrentPage();
    UpdateCommandButtons();
}

// Enables the buttons from three conditions: the number of selected rows, the logon and whether
// the needed dialog is registered. Copy and edit need exactly one row, while delete accepts
// several.
void TfrmTabSpaceInfo::UpdateCommandButtons()
{
    TListViewEx* list = CurrentList();
    const int selected = int(list->selectedItems().size());
    const int page = pcTabSpace->currentIndex();
    // Indexed by the page number, so the entries must follow the order of the tabs. A new page
    // needs an entry here and in the same table in PreparePopup.
    static const char* dialogs[] = {"TfrmCreateTabSpace", "TfrmCreateSegment", "TfrmCreateDataFile",
                                    "TfrmCreateDirectory"};
    const bool dialog = zelvar::shell::windowClassAvailable(QString::fromLatin1(dialogs[page]));
    btnNew->setEnabled(!ReadOnlyLogon && dialog);
    btnCopyObject->setEnabled(selected == 1 && !ReadOnlyLogon && dialog);
    btnEditObject->setEnabled(selected == 1 && !ReadOnlyLogon && dialog);
    // Data files, page 2, cannot be deleted from this window; btnDeleteClick has no case for them
    // either.
    btnDelete->setEnabled(selected > 0 && !ReadOnlyLogon && page != 2 &&
                          zelvar::shell::windowClassAvailable(QStringLiteral("TfrmDropObjectDlg")));
}

// Decides what a menu shows each time it opens. It first hides everything, then shows items by
// name according to the selection, and at the end hides what is not available. This order must
// stay, because the last pass has to win over the earlier ones.
void TfrmTabSpaceInfo::PreparePopup(QMenu* menu, TListViewEx* list)
{
    const int selected = int(list->selectedItems().size());
    const bool one = selected == 1, any = selected > 0;
    // Selecting everything is offered only while some row is still unselected. It also needs a
    // selected row, so on an untouched list the item is hidden.
    const bool notAll = selected < list->topLevelItemCount();
    const int page = pcTabSpace->currentIndex();
    for (QAction* a : menu->actions())
        a->setVisible(false);
    // Looks through the top level of this menu only. A name that the menu does not contain changes
    // nothing, and the items inside a submenu are reached by showing or hiding the submenu's own
    // action.
    auto show = [menu](const char* name, bool visible) {
        for (QAction* a : menu->actions())
            if (a->objectName() == QLatin1String(name)) a->setVisible(visible);
    };
    show("mRefresh", true);
    show("mHelp", true);
    for (QAction* a : menu->actions())
        if (a->isSeparator()) a->setVisible(any);
    // The I/O list offers nothing but refresh, copy, select and help, so it returns before the
    // object commands are considered.
    if (menu == FileIOPopup) {
        show("mSelectAll", any && notAll);
        show("mCopyName", any);
        show("mCopyList", any);
        return;
    }
    show("mNew", true);
    // Data files of a tablespace whose name starts with "TEMP" can be neither copied nor edited.
    // The test reads column 2, the tablespace name, and is case-sensitive.
    bool editable = one;
    if (menu == DataFilePopup && one)
        editable = !list->selectedItems().first()->text(2).startsWith(QLatin1String("TEMP"));
    show("mCopy", editable);
    show("mEdit", editable);
    show("mSelectAll", any && notAll);
    show("mCopyName", any);
    show("mCopyList", any);
    if (menu == TableSpacePopup) {
        for (const char* n :
             {"mDelete", "mOnline", "mOffline", "mReadOnly", "mWritable", "mCoalesce", "mBackup"})
            show(n, any);
        show("mAddDatafile", one);
        show("mAddSegment", one);
    } else if (menu == SegmentPopup) {
        for (const char* n : {"mDelete", "mOnline", "mOffline", "mShrink"})
            show(n, any);
    } else if (menu == DataFilePopup) {
        show("mOnline", any);
        show("mOffline", any);
    } else if (menu == DirectoryPopup) {
        show("mGrant", one);
        show("mDelete", any);
    }
    // commands whose dialog is not there, and every changing command of a read-only logon
    static const char* dialogs[] = {"TfrmCreateTabSpace", "TfrmCreateSegment", "TfrmCreateDataFile",
                                    "TfrmCreateDirectory"};
    const bool dialog = zelvar::shell::windowClassAvailable(QString::fromLatin1(dialogs[page]));
    // This pass only hides, so it cannot bring back an item that the selection has ruled out.
    // Adding a datafile or segment checks the dialog it opens, not that of the current page.
    for (QAction* a : menu->actions()) {
        const QString n = a->objectName();
        if ((n == QLatin1String("mNew") || n == QLatin1String("mCopy") || n == QLatin1String("mEdit")) &&
            !dialog)
            a->setVisible(false);
        if (n == QLatin1String("mDelete") &&
            !zelvar::shell::windowClassAvailable(QStringLiteral("TfrmDropObjectDlg")))
            a->setVisible(false);
        if (n == QLatin1String("mAddDatafile") &&
            !zelvar::shell::windowClassAvailable(QStringLiteral("TfrmCreateDataFile")))
            a->setVisible(false);
        if (n == QLatin1String("mAddSegment") &&
            !zelvar::shell::windowClassAvailable(QStringLiteral("TfrmCreateSegment")))
            a->setVisible(false);
        if (n == QLatin1String("mGrant") &&
            !zelvar::shell::windowClassAvailable(QStringLiteral("TfrmGrantObject")))
            a->setVisible(false);
        if (ReadOnlyLogon && a->property(kChangeProperty).toBool()) a->setVisible(false);
    }
}

// Makes Enter open the editor for the selected row. The button's state serves as the test, which
// covers the selection, the logon and the dialog at once. The key is consumed even if nothing
// opens; other events go on to the base class.
bool TfrmTabSpaceInfo::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (watched != lvFileIO && btnEditObject->isEnabled()) btnEditObjectClick();
            return true;
        }
    }
    return TfrmBaseClassMDIForm::eventFilter(watched, event);
}

// Collects the first-column texts by walking the rows from top to bottom. The commands thus run in
// the displayed order, which selectedItems does not promise.
QStringList TfrmTabSpaceInfo::selectedCaptions(TListViewEx* list) const
{
    QStringList names;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->isSelected()) names << list->topLevelItem(i)->text(0);
    return names;
}

// Opens the dialog that belongs to the visible page, with mode "N", "C" or "E". The page decides
// the class name and which columns become arguments. Modes other than "N" need exactly one
// selected row and otherwise do nothing.
void TfrmTabSpaceInfo::openObjectDialog(const QString& mode)
{
    const int page = pcTabSpace->currentIndex();
    TListViewEx* list = CurrentList();
    QTreeWidgetItem* row = list->selectedItems().size() == 1 ? list->selectedItems().first() : nullptr;
    if (mode != QLatin1String("N") && !row) return;
    zelvar::shell::WindowArgs args;
    args.owner = this;
    args.mode = mode;
    args.text = CurrentServer;
    QString cls;
    switch (page) {
    case 0:
        cls = QStringLiteral("TfrmCreateTabSpace");
        args.objectOwner = CurrentUser;
        if (row) args.objectName = row->text(0);
        break;
    case 1:
        cls = QStringLiteral("TfrmCreateSegment");
        args.objectOwner = CurrentUser;
        if (row) args.objectName = row->text(0);
        break;
    case 2:
        cls = QStringLiteral("TfrmCreateDataFile");
        args.objectOwner = CurrentUser;
        if (row) {
            if (row->text(2).startsWith(QLatin1String("TEMP"))) return;
            // A data file is identified by its path in column 1, not by the ID in column 0. Its
            // tablespace travels as the first of the lines, where the dialog's registration reads
            // it.
            args.objectName = row->text(1);
            args.lines = QStringList{row->text(2)};
        }
        break;
    default:
        cls = QStringLiteral("TfrmCreateDirectory");
        // Directories are passed with the fixed owner SYS, unlike the other pages, which pass the
        // current user.
        args.objectOwner = QStringLiteral("SYS");
        if (row) args.objectName = row->text(0);
        break;
    }
    const zelvar::shell::WindowClass* c = zelvar::shell::findWindowClass(cls);
    // A class that is not registered, or has no modal opener, is passed over silently. The buttons
    // reflect the same registry, so this mainly covers calls from elsewhere.
    if (c && c->showModal) c->showModal(args);
    UpdateCommandButtons();
}

// The logon is tested again here because the menu and its commands call this method without going
// through the button's enabled state.
void TfrmTabSpaceInfo::btnNewClick()
{
    if (!ReadOnlyLogon) openObjectDialog(QStringLiteral("N"));
}

void TfrmTabSpaceInfo::btnCopyObjectClick()
{
    if (!ReadOnlyLogon) openObjectDialog(QStringLiteral("C"));
}

void TfrmTabSpaceInfo::btnEditObjectClick()
{
    if (!ReadOnlyLogon) openObjectDialog(QStringLiteral("E"));
}

// Asks through the drop dialog, then drops the selected objects one at a time in list order. Each
// name gets its own statement and log entry, so objects dropped before a failure stay dropped.
// Only a dialog result of 1 goes ahead.
void TfrmTabSpaceInfo::dropSelected(const QString& head, int typeCode, const QString& tag,
                                    const QString& logText)
{
    TListViewEx* list = CurrentList();
    const QStringList names = selectedCaptions(list);
    if (names.isEmpty() || ReadOnlyLogon) return;
    const zelvar::shell::WindowClass* c = zelvar::shell::findWindowClass(QStringLiteral("TfrmDropObjectDlg"));
    if (!c || !c->showModal) return;
    zelvar::shell::WindowArgs args;
    args.owner = this;
    args.typeCode = typeCode;
    args.flag = names.size() > 1;
    // The dialog writes its answers through this pointer. The list is local, which works because
    // showModal returns only after the dialog has closed.
    QStringList checked; // the names of the dialog's checked boxes
    args.editedLines = &checked;
    if (c->showModal(args) != 1) return;
    // The choice is stored in the shared option, so it lasts beyond this call. In the loop below
    // it decides whether a failed drop ends the run or the next name is tried.
    OptIgnoreDropErrors = checked.contains(QStringLiteral("cbDropError"));
    QString clause;
    // Only a tablespace has options: INCLUDING CONTENTS, and CASCADE CONSTRAINTS with it.
    if (typeCode == 40 && checked.contains(QStringLiteral("cbCascade1"))) {
        // With both boxes checked, the statement for USERS1 ends in "USERS1" INCLUDING CONTENTS
        // CASCADE CONSTRAINTS. The second box counts only together with the first.
        clause = QStringLiteral(" INCLUDING CONTENTS");
        if (checked.contains(QStringLiteral("cbCascade2"))) clause += QStringLiteral(" CASCADE CONSTRAINTS");
    }
    for (const QString& name : names) {
        FStatements = {head + QLatin1Char(' ') + QLatin1Char('"') + name + QLatin1Char('"') + clause};
        if (ExecuteStatements(FStatements, tag, 2))
            WriteEventLog(0, tag, logText + name + QStringLiteral(")"));
        else if (!OptIgnoreDropErrors)
            break;
    }
}

// Maps the page to its DROP statement. The type code 40 is what opens the tablespace clauses in
// dropSelected, so the other pages must not use it.
void TfrmTabSpaceInfo::btnDeleteClick()
{
    switch (pcTabSpace->currentIndex()) {
    case 0:
        dropSelected(QStringLiteral("DROP TABLESPACE"), 40, QStringLiteral("DROP TABLESPACE"),
                     QStringLiteral("表領域を削除しました｡ ("));
        break;
    case 1:
        dropSelected(QStringLiteral("DROP ROLLBACK SEGMENT"), 99, QStringLiteral("DROP ROLLBACK SEGMENT"),
                     QStringLiteral("ロールバック・セグメントを削除しました｡ ("));
        break;
    case 3:
        dropSelected(QStringLiteral("DROP DIRECTORY"), 99, QStringLiteral("DROP DIRECTORY"),
                     QStringLiteral("ディレクトリを削除しました｡ ("));
        break;
    default:
        break;
    }
}

void TfrmTabSpaceInfo::btnHelpClick()
{
    if (frmMain) frmMain->ShowHelpTopic(this, 15, 100);
}

// Applies one ALTER clause to each selected tablespace from top to bottom. The result is false
// once a statement has failed; rows skipped because of their status do not count as failures, so
// it is also true if none was altered.
bool TfrmTabSpaceInfo::alterSelectedTablespaces(const QString& clause, bool stopAtFailure,
                                                const QString& onlyStatus)
{
    bool all = true;
    for (int i = 0; i < lvTblSpace->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = lvTblSpace->topLevelItem(i);
        if (!row->isSelected()) continue;
        // Column 6 holds the status as read from the database, and the comparison is exact. An
        // empty filter accepts each selected row.
        if (!onlyStatus.isEmpty() && row->text(6) != onlyStatus) continue;
        if (!AlterTablespace(row->text(0), clause)) {
            all = false;
            if (stopAtFailure) break;
        }
    }
    return all;
}

// Any answer other than 6 cancels. The page is read again even after a failure, since tablespaces
// ahead of the failing one may already have changed.
void TfrmTabSpaceInfo::TablespaceOnline()
{
    if (lvTblSpace->selectedItems().isEmpty()) return;
    if (ConfirmYesNo(QStringLiteral("この表領域をオンラインに設定してもいいですか？")) != 6) return;
    alterSelectedTablespaces(QStringLiteral("ONLINE"), true);
    btnRefreshClick();
}

// The tag is checked before it is used as an index into the four keywords. Tag 1 gives OFFLINE
// NORMAL and tag 4 OFFLINE FOR RECOVER.
void TfrmTabSpaceInfo::TablespaceOffline(int tag)
{
    static const char* modes[] = {"NORMAL", "TEMPORARY", "IMMEDIATE", "FOR RECOVER"};
    if (lvTblSpace->selectedItems().isEmpty() || tag < 1 || tag > 4) return;
    if (ConfirmYesNo(QStringLiteral("この表領域をオフラインに設定してもいいですか？")) != 6) return;
    alterSelectedTablespaces(QStringLiteral("OFFLINE ") + QString::fromLatin1(modes[tag - 1]), true);
    btnRefreshClick();
}

void TfrmTabSpaceInfo::TablespaceReadOnly()
{
    if (lvTblSpace->selectedItems().isEmpty()) return;
    if (ConfirmYesNo(QStringLiteral("この表領域を読込み専用に設定してもいいですか？")) != 6) return;
    // Only tablespaces shown as ONLINE are altered. Others in the selection are passed over
    // without a message, so one offline tablespace does not stop the rest.
    alterSelectedTablespaces(QStringLiteral("READ ONLY"), true, QStringLiteral("ONLINE"));
    btnRefreshClick();
}

void TfrmTabSpaceInfo::TablespaceWritable()
{
    if (lvTblSpace->selectedItems().isEmpty()) return;
    if (ConfirmYesNo(QStringLiteral("この表領域を読込み/書込み可能にしてもいいですか？")) != 6) return;
    // The counterpart of TablespaceReadOnly: only rows with status READ ONLY get the statement,
    // and tablespaces that are already writable are left alone.
    alterSelectedTablespaces(QStringLiteral("READ WRITE"), true, QStringLiteral("READ ONLY"));
    btnRefreshClick();
}

void TfrmTabSpaceInfo::TablespaceCoalesce()
{
    if (lvTblSpace->selectedItems().isEmpty()) return;
    if (ConfirmYesNo(QStringLiteral("表領域の空きエクステントを結合します｡")) != 6) return;
    alterSelectedTablespaces(QStringLiteral("COALESCE"), true);
}

void TfrmTabSpaceInfo::TablespaceBackup(int tag)
{
    // every selected tablespace, whatever the others' outcome
    alterSelectedTablespaces(tag == 1 ? QStringLiteral("BEGIN BACKUP") : QStringLiteral("END BACKUP"), false);
}

// Opens the data file dialog for a new file in the selected tablespace. The object name stays
// empty because there it means the file; the tablespace is passed as the first line. The menu
// offers this for a single row, and only the first one is used.
void TfrmTabSpaceInfo::AddDatafile()
{
    const auto rows = lvTblSpace->selectedItems();
    if (rows.isEmpty()) return;
    const zelvar::shell::WindowClass* c =
        zelvar::shell::findWindowClass(QStringLiteral("TfrmCreateDataFile"));
    if (!c || !c->showModal) return;
    zelvar::shell::WindowArgs args;
    args.owner = this;
    args.mode = QStringLiteral("N");
    args.objectOwner = CurrentUser;
    args.lines = QStringList{rows.first()->text(0)};
    args.text = CurrentServer;
    c->showModal(args);
}

void TfrmTabSpaceInfo::AddRollbackSegment()
{
    const auto rows = lvTblSpace->selectedItems();
    if (rows.isEmpty()) return;
    const zelvar::shell::WindowClass* c =
        zelvar::shell::findWindowClass(QStringLiteral("TfrmCreateSegment"));
    if (!c || !c->showModal) return;
    zelvar::shell::WindowArgs args;
    args.owner = this;
    args.mode = QStringLiteral("N");
    args.objectOwner = CurrentUser;
    args.objectName = rows.first()->text(0);
    args.text = CurrentServer;
    c->showModal(args);
}

// The names are collected before the question is asked. After a yes, the segments are altered in
// list order until one fails; the remaining ones are then not tried.
void TfrmTabSpaceInfo::SegmentOnline(bool online)
{
    const QStringList names = selectedCaptions(lvSegment);
    if (names.isEmpty()) return;
    if (ConfirmYesNo(
            online ? QStringLiteral("このロールバックセグメントをオンラインに設定してもいいですか？")
                   : QStringLiteral("このロールバックセグメントをオフラインに設定してもいいですか？")) != 6)
        return;
    for (const QString& name : names)
        if (!AlterRollbackSegment(name, online ? QStringLiteral("ONLINE") : QStringLiteral("OFFLINE"))) break;
}

void TfrmTabSpaceInfo::SegmentShrink()
{
    const QStringList names = selectedCaptions(lvSegment);
    if (names.isEmpty()) return;
    // No is the default answer
    if (ConfirmYesNo(QStringLiteral("選択されたロールバック･セグメントを、最適サイズに縮小しますか？")) != 6)
        return;
    for (const QString& name : names)
        if (!AlterRollbackSegment(name, QStringLiteral("SHRINK"))) break;
}

// Gathers the paths from column 1, as the statement needs the file name and selectedCaptions would
// return the padded IDs. The first failure ends the loop.
void TfrmTabSpaceInfo::DatafileOnline(bool online)
{
    QStringList files;
    for (int i = 0; i < lvDataFile->topLevelItemCount(); ++i)
        if (lvDataFile->topLevelItem(i)->isSelected()) files << lvDataFile->topLevelItem(i)->text(1);
    if (files.isEmpty()) return;
    if (ConfirmYesNo(online ? QStringLiteral("このデータファイルをオンラインに設定してもいいですか？")
                            : QStringLiteral("このデータファイルをオフラインに設定してもいいですか？")) != 6)
        return;
    for (const QString& file : files)
        if (!AlterDatafile(file, online ? QStringLiteral("ONLINE") : QStringLiteral("OFFLINE"))) break;
}

void TfrmTabSpaceInfo::DirectoryGrant()
{
    const auto rows = lvDirectory->selectedItems();
    if (rows.isEmpty()) return;
    const zelvar::shell::WindowClass* c = zelvar::shell::findWindowClass(QStringLiteral("TfrmGrantObject"));
    if (!c || !c->showModal) return;
    zelvar::shell::WindowArgs args;
    // The owner comes from column 1 and the name from column 0, the order in which
    // LoadDirectoryList fills the row.
    args.typeCode = 36;
    args.objectOwner = rows.first()->text(1);
    args.objectName = rows.first()->text(0);
    c->showModal(args);
}

void TfrmTabSpaceInfo::CopyNames()
{
    if (frmMain) frmMain->CopyListViewCaptions(CurrentList());
}

// Puts the selected paths on the clipboard, one per line with CR LF between them. CopyNames does
// not fit here, because the first column of this list is the file ID.
void TfrmTabSpaceInfo::CopyDatafileNames()
{
    QStringList files;
    for (int i = 0; i < lvDataFile->topLevelItemCount(); ++i)
        if (lvDataFile->topLevelItem(i)->isSelected()) files << lvDataFile->topLevelItem(i)->text(1);
    QApplication::clipboard()->setText(files.join(QStringLiteral("\r\n")));
}

void TfrmTabSpaceInfo::CopyList(QTreeWidget* list)
{
    if (frmMain) frmMain->CopyListViewText(list);
}

namespace zelvar::dba {

// Registers the window under its class name and keeps it to one instance: while a window is open,
// create returns that one and ignores the arguments. This depends on the constructor and
// destructor maintaining frmTabSpaceInfo.
void registerTabSpaceInfoWindow()
{
    shell::WindowClass cls;
    cls.isInstance = shell::instanceOf<TfrmTabSpaceInfo>();
    cls.create = [](const shell::WindowArgs& args) -> QWidget* {
        if (frmTabSpaceInfo) return frmTabSpaceInfo;
        return new TfrmTabSpaceInfo(args.owner);
    };
    shell::registerWindowClass(QStringLiteral("TfrmTabSpaceInfo"), std::move(cls));
}

} // namespace zelvar::dba
