/*
 * Shows the state of an Oracle instance in a tabbed window and offers commands that change it,
 * such as altering a parameter or flushing the shared pool. The constructor builds the pages, then
 * the menus that connect to their widgets, and last runs FormCreate, which applies the options and
 * shows the memory page. Other pages are read when first opened: ShowPage looks at a loaded flag
 * per page, and RefreshCurrentPage lowers the flag of the current page before calling it. The
 * queries here run through runReader, and their rows go straight into list items and labels. Menu
 * states are worked out from those widgets again before a menu opens, so the texts in the list
 * cells are also data.
 */
#include "dba/DatabaseInfo.h"
#include "dba/DatabaseInfoDialogs.h"
#include "dba/DatabaseInfoFigures.h"

#include "components/ListViewEx.h"
#include "components/WindowHelpers.h"
#include "core/DataModule.h"
#include "core/DictionaryReaders.h"
#include "core/EventLog.h"
#include "core/InstanceReaders.h"
#include "core/PrivilegeActions.h"
#include "core/RecordLists.h"
#include "core/Settings.h"
#include "core/SettingsHistory.h"
#include "core/SettingsOutput.h"
#include "core/SettingsValues.h"
#include "core/StatementExec.h"
#include "oci/OCIDataSet.h"
#include "platform/Format.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"
#include "shell/Main.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QPieSeries>
#include <QtCharts/QPieSlice>

using namespace zelvar::core;
using zelvar::platform::messageBox;

namespace {

// Goes through a 16 by 16 pixmap so that the button and the list rows get a small icon whatever
// larger sizes the style offers.
QIcon listIcon(QStyle::StandardPixmap kind)
{
    return QIcon(QApplication::style()->standardIcon(kind).pixmap(16, 16));
}

// Right-aligned with a common minimum width, so that figures stacked in a grid line up at their
// last digit. The parent owns the label.
QLabel* figureLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setMinimumWidth(120);
    return label;
}

// The texts as integers (a text that is not a number counts as 0).
int compareIntegers(const QString& a, const QString& b)
{
    // The statistics cells are padded with blanks by ReadStatistics, hence the trimming. Comparing
    // as numbers matters once a value outgrows its padding: as text "123456789" would come before
    // "99999999", here it comes after. The result is built by comparison, not subtraction, so
    // large values of opposite sign can't overflow.
    const qlonglong x = a.trimmed().toLongLong(), y = b.trimmed().toLongLong();
    return x < y ? -1 : x > y ? 1 : 0;
}

// Runs parallel to hintMemos: entry k is the heading of memo k, and buildMemoryPage walks both
// with the same index. Add or move entries in both arrays and adjust its loop bound of 3.
const char* const hintTargets[3] = {"ライブラリ・キャッシュ・ヒット率を ９９％ 以上にする",
                                    "ディクショナリ・キャッシュ・ヒット率を ８５％ 以上にする",
                                    "バッファ・キャッシュ・ヒット率を９０％以上にする"};
// Each string becomes one line of the memo, because buildMemoryPage joins them with line feeds.
const QStringList hintMemos[3] = {
    {"ライブラリ・キャッシュは共有プール内に割り当てられ、共有SQL領", "域やPL/SQL領域を含みます。",
     "実行する回数の多いSQL文がライブラリ・キャッシュに残るように十", "分なメモリを確保する必要があります。",
     "キャッシュヒット率が低い場合(99% 未満)、SHARED_POOL_SIZEの",
     "値を大きくしてライブラリ・キャッシュに割り当てられるメモリー・サイ", "ズを増やします。",
     "但し、毎回異なるSQL文を実行するような処理では",
     "SHARED_POOL_SIZEの値を大きくしてもキャッシュヒット率は向上し", "ません。"},
    {"ディクショナリ・キャッシュは共有プール内に割り当てられ、データ・",
     "ディクショナリ情報を保持しています。", "参照する回数の多いデータディクショナリ情報がディクショナリ・キ",
     "ャ", "ッシュに残るように十分なメモリを確保する必要があります。",
     "キャッシュヒット率が低い場合(85% 未満)、SHARED_POOL_SIZEの",
     "値を大きくしてライブラリ・キャッシュに割り当てられるメモリー・サイ", "ズを増やします。"},
    {"バッファキャッシュには、表、索引、クラスタ、ソートデータ、ディクシ", "ョ",
     "ナリデータ、ロールバックセグメントが格納されます。",
     "キャッシュヒット率が低い場合(90% 未満)、DB_BLOCK_BUFFERS（9i",
     "以上は、DB_CACHE_SIZE）の値を大きくしてバッファ・キャッシュに", "割",
     "り当てられるメモリー・サイズを増やします。",
     "このパラメータは、共有プールサイズ(SHARED_POOL_SIZE)をチュ", "ーニングした後にチューニングします。"}};

} // namespace

// The order of the steps matters. The pages come first because buildMenus connects to their lists
// and to the log group tree. The tab change handler is connected after the tabs are added, so
// adding them reads nothing. FormCreate runs last because it sets values in widgets of several
// pages and starts the first query.
TfrmDatabaseInfo::TfrmDatabaseInfo(QWidget* owner) : TfrmBaseClassMDIForm(owner)
{
    // Before the task bar takes the window's icon for its tab.
    setWindowIcon(style()->standardIcon(QStyle::SP_ComputerIcon));
    setObjectName(QStringLiteral("frmDatabaseInfo"));
    setWindowTitle(QStringLiteral("データベース情報"));
    auto* body = new QWidget(this);
    auto* root = new QVBoxLayout(body);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    auto* bar = new QToolBar(body);
    btnEnd = new QToolButton(bar);
    btnEnd->setObjectName(QStringLiteral("btnEnd"));
    btnEnd->setText(QStringLiteral("終了(&E)"));
    btnEnd->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    btnEnd->setIcon(listIcon(QStyle::SP_DialogCloseButton));
    bar->addWidget(btnEnd);
    root->addWidget(bar);
    pcDatabaseInfo = new QTabWidget(body);
    pcDatabaseInfo->setObjectName(QStringLiteral("pcDatabaseInfo"));
    root->addWidget(pcDatabaseInfo, 1);
    auto* memory = new QWidget;
    buildMemoryPage(memory);
    pcDatabaseInfo->addTab(memory, QStringLiteral(" メモリ "));
    // ShowPage and currentList compare the tab index with the page constants, so the order in
    // which tabs are added here must agree with those constants.
    buildListPages();
    auto* redo = new QWidget;
    buildRedoPage(redo);
    pcDatabaseInfo->addTab(redo, QStringLiteral("REDO ログ･ファイル"));
    buildTnsPages();
    buildMenus();
    setWidget(body);
    resize(820, 600);
    connect(btnEnd, &QToolButton::clicked, this, [this] { close(); });
    connect(pcDatabaseInfo, &QTabWidget::currentChanged, this, [this](int page) {
        // FormCreate raises this flag while it sets the tabs itself, so that its own page change
        // doesn't start a query.
        if (FFilling) return;
        try {
            // The group tree is rebuilt on each switch to this page, before ShowPage decides by
            // its flags whether the file list and the log switches must be read too.
            if (page == RedoPage) RebuildLogGroupTree();
            // A failed read is reported here, since an exception must not travel on through Qt's
            // signal delivery.
            ShowPage(page);
        } catch (const std::exception& e) {
            ShowMsg(QString::fromUtf8(e.what()), 2);
        }
    });
    FormCreate();
}

// FormDestroy is called explicitly so that the filter history and the window position are saved
// while the widgets still exist.
TfrmDatabaseInfo::~TfrmDatabaseInfo()
{
    FormDestroy();
}

// Lays out the chart on the left across three rows and the three figure groups on the right. The
// helper lambdas take the member pointers by reference and fill them, so ReadSga, ReadHitRatios
// and ReadSorts can later set the texts without knowing the layout.
void TfrmDatabaseInfo::buildMemoryPage(QWidget* page)
{
    auto* grid = new QGridLayout(page);
    auto* chart = new QChart;
    chart->legend()->hide();
    chart->setTitle(QString());
    chart->setBackgroundRoundness(0);
    Series1 = new QPieSeries;
    // The chart takes ownership of the series, and the view that of the chart. ReadSga therefore
    // empties and refills this one series instead of replacing it.
    chart->addSeries(Series1);
    Chart1 = new QChartView(chart, page);
    Chart1->setObjectName(QStringLiteral("Chart1"));
    Chart1->setRenderHint(QPainter::Antialiasing);
    Chart1->setMinimumSize(300, 260);
    grid->addWidget(Chart1, 0, 0, 3, 1);

    auto* sga = new QGroupBox(QStringLiteral(" ＳＧＡ "), page);
    auto* sgaGrid = new QGridLayout(sga);
    // Adds a caption, a kilobyte label and a megabyte label as one row. The extra argument points
    // to a label pointer that is read at once, so that label must exist before the call.
    auto addRow = [&](int row, const QString& caption, QLabel*& kb, QLabel*& mb, QLabel** extra = nullptr) {
        sgaGrid->addWidget(new QLabel(caption, sga), row, 0);
        kb = figureLabel(sga);
        mb = figureLabel(sga);
        sgaGrid->addWidget(kb, row, 1);
        sgaGrid->addWidget(mb, row, 2);
        if (extra) sgaGrid->addWidget(*extra, row, 3);
    };
    // Created ahead of the rows because the third addRow call puts it into the grid. Its text
    // names the buffer parameter and is set in FormCreate, by server version.
    lblDbBuffer = new QLabel(sga);
    addRow(0, QStringLiteral("固定データ"), lblFixedSize1, lblFixedSize2);
    addRow(1, QStringLiteral("共有プール"), lblVariableSize1, lblVariableSize2);
    addRow(2, QStringLiteral("DBバッファ"), lblDatabaseBuffers1, lblDatabaseBuffers2, &lblDbBuffer);
    addRow(3, QStringLiteral("ログバッファ"), lblRedoBuffers1, lblRedoBuffers2);
    addRow(4, QStringLiteral("ラージプール"), lblLargePool1, lblLargePool2);
    addRow(5, QStringLiteral("JAVAプール"), lblJavaPool1, lblJavaPool2);
    addRow(6, QStringLiteral("STREAMSプール"), lblStreamsPool1, lblStreamsPool2);
    addRow(7, QStringLiteral("ＳＧＡ合計"), lblSGA1, lblSGA2);
    sgaGrid->addWidget(new QLabel(QStringLiteral("空き領域"), sga), 8, 0);
    auto* freeRow = new QHBoxLayout;
    auto addFree = [&](const QString& caption, QLabel*& label) {
        freeRow->addWidget(new QLabel(caption, sga));
        label = figureLabel(sga);
        label->setMinimumWidth(90);
        freeRow->addWidget(label);
    };
    addFree(QStringLiteral("共有"), lblSharedPoolFree1);
    addFree(QStringLiteral("ラージ"), lblLargePoolFree1);
    addFree(QStringLiteral("JAVA"), lblJavaPoolFree1);
    addFree(QStringLiteral("STREAMS"), lblStreamsPoolFree1);
    sgaGrid->addLayout(freeRow, 9, 0, 1, 4);
    auto* asmm = new QHBoxLayout;
    asmm->addWidget(new QLabel(QStringLiteral("自動共有メモリ管理："), sga));
    lblASMM = new QLabel(sga);
    lblASMM->setObjectName(QStringLiteral("lblASMM"));
    asmm->addWidget(lblASMM);
    btnASMM = new QPushButton(sga);
    btnASMM->setObjectName(QStringLiteral("btnASMM"));
    btnASMM->setEnabled(false); // the button carries no command
    asmm->addWidget(btnASMM);
    asmm->addStretch(1);
    btnTableSpace = new QPushButton(QStringLiteral("詳細の表示(&P)..."), sga);
    btnTableSpace->setObjectName(QStringLiteral("btnTableSpace"));
    asmm->addWidget(btnTableSpace);
    btnFlushPool = new QPushButton(QStringLiteral("共有プールクリア(&C)"), sga);
    btnFlushPool->setObjectName(QStringLiteral("btnFlushPool"));
    asmm->addWidget(btnFlushPool);
    sgaGrid->addLayout(asmm, 10, 0, 1, 4);
    grid->addWidget(sga, 0, 1);

    auto* ratios = new QGroupBox(QStringLiteral(" キャッシュ・ヒット率 "), page);
    auto* ratioGrid = new QGridLayout(ratios);
    auto addRatio = [&](int row, const QString& caption, QLabel*& label) {
        ratioGrid->addWidget(new QLabel(caption, ratios), row, 0);
        label = figureLabel(ratios);
        ratioGrid->addWidget(label, row, 1);
    };
    addRatio(0, QStringLiteral("ライブラリ・キャッシュ"), lblLC);
    addRatio(1, QStringLiteral("ディクショナリ・キャッシュ"), lblDC);
    addRatio(2, QStringLiteral("バッファ・キャッシュ"), lblDBC);
    btnRefreshCash = new QPushButton(QStringLiteral("再読込(&R)"), ratios);
    btnHint = new QPushButton(QStringLiteral("ヒントを表示(&H)..."), ratios);
    ratioGrid->addWidget(btnRefreshCash, 0, 2);
    ratioGrid->addWidget(btnHint, 1, 2);
    grid->addWidget(ratios, 1, 1);

    auto* sorts = new QGroupBox(QStringLiteral(" ソート発生状況（累積） "), page);
    auto* sortGrid = new QGridLayout(sorts);
    auto addSort = [&](int row, const QString& caption, QLabel*& label) {
        sortGrid->addWidget(new QLabel(caption, sorts), row, 0);
        label = figureLabel(sorts);
        sortGrid->addWidget(label, row, 1);
    };
    addSort(0, QStringLiteral("ディスク･ソート"), lblDiskSort);
    addSort(1, QStringLiteral("メモリ･ソート"), lblMemorySort);
    addSort(2, QStringLiteral("ディスク･ソート率"), lblSortRatio);
    lblHint = new QLabel(QStringLiteral("※ディスク･ソート率が 5% 以上の場合は､SORT_AREA_SIZEを拡張します。"),
                         sorts);
    lblHint->setWordWrap(true);
    sortGrid->addWidget(lblHint, 3, 0, 1, 2);
    grid->addWidget(sorts, 2, 1);
    grid->setColumnStretch(0, 1);

    // the tuning hints
    HintPopup = new TPopupPanel(this);
    HintPopup->setObjectName(QStringLiteral("HintPopup"));
    HintPopup->resize(460, 450);
    auto* hintBox = new QVBoxLayout(HintPopup);
    hintBox->addWidget(new QLabel(QStringLiteral("チューニングのポイントを説明します。"), HintPopup));
    // The bound is the length of hintTargets and hintMemos; heading and memo with the same index
    // are shown together.
    for (int k = 0; k < 3; ++k) {
        hintBox->addWidget(new QLabel(QString::fromUtf8(hintTargets[k]), HintPopup));
        auto* memo = new QPlainTextEdit(HintPopup);
        memo->setReadOnly(true);
        memo->setPlainText(hintMemos[k].join(QLatin1Char('\n')));
        hintBox->addWidget(memo);
    }
    auto* close = new QPushButton(QStringLiteral("閉じる"), HintPopup);
    hintBox->addWidget(close, 0, Qt::AlignRight);
    HintPopup->hide();
    connect(close, &QPushButton::clicked, HintPopup, [this] { HintPopup->ClosePopup(); });
    connect(btnHint, &QPushButton::clicked, this, [this] {
        // Each opening returns the panel to a height of 450 but keeps its current width.
        HintPopup->resize(HintPopup->width(), 450);
        // The lower left corner of the button in screen coordinates, so the panel opens directly
        // beneath it.
        const QPoint at = btnHint->mapToGlobal(QPoint(0, btnHint->height()));
        HintPopup->Popup(at.x(), at.y());
    });
    // Calls the reader directly and leaves FMemoryLoaded alone, so just the three ratios are read
    // again and the chart and sort figures stay as they are.
    connect(btnRefreshCash, &QPushButton::clicked, this, [this] { ReadHitRatios(); });
    connect(btnFlushPool, &QPushButton::clicked, this, [this] { FlushSharedPool(); });
    connect(btnTableSpace, &QPushButton::clicked, this, [this] { ShowSgaDetails(); });
}

// Builds the statistics and parameter pages. Both lists come from makeList, so their keys and
// context menus work alike, and the connections to the menus follow in buildMenus.
void TfrmDatabaseInfo::buildListPages()
{
    // The list has no parent until a layout or tab takes it. The custom context menu policy makes
    // it emit the signal buildMenus connects to, and the event filter sends its key presses to
    // eventFilter.
    auto makeList = [this](const char* name, const QStringList& headers) {
        auto* list = new TListViewEx;
        list->setObjectName(QLatin1String(name));
        list->setHeaderLabels(headers);
        list->setRootIsDecorated(false);
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        list->setEditTriggers(QAbstractItemView::NoEditTriggers);
        list->setContextMenuPolicy(Qt::CustomContextMenu);
        list->installEventFilter(this);
        return list;
    };
    auto* statistics = new QWidget;
    auto* sv = new QVBoxLayout(statistics);
    cbZeroValue = new QCheckBox(QStringLiteral("ゼロ以外を表示"), statistics);
    cbZeroValue->setObjectName(QStringLiteral("cbZeroValue"));
    cbZeroValue->setChecked(true);
    sv->addWidget(cbZeroValue);
    lvStatistics =
        makeList("lvStatistics", {QStringLiteral("NO"), QStringLiteral("CLASS"), QStringLiteral("統計名"),
                                  QStringLiteral("統計値"), QStringLiteral("増分")});
    lvStatistics->setColumnWidth(2, 280);
    // Columns 0, 1, 3 and 4 hold padded numbers and are compared as integers. For the name in
    // column 2 handled stays untouched, which leaves the comparison to the list itself.
    lvStatistics->OnCustomSort = [](QObject*, int col, const QString& a, const QString& b, int& res,
                                    bool& handled) {
        if (col == 0 || col == 1 || col == 3 || col == 4) {
            res = compareIntegers(a, b);
            handled = true;
        }
    };
    sv->addWidget(lvStatistics, 1);
    pcDatabaseInfo->addTab(statistics, QStringLiteral(" 統計情報 "));

    auto* parameters = new QWidget;
    auto* pv = new QVBoxLayout(parameters);
    auto* filterRow = new QHBoxLayout;
    filterRow->addWidget(new QLabel(QStringLiteral("パラメータ名："), parameters));
    cmbFilter = new QComboBox(parameters);
    cmbFilter->setObjectName(QStringLiteral("cmbFilter"));
    cmbFilter->setEditable(true);
    // RememberFilter keeps the history in its own order and without duplicates, so the box must
    // not insert typed texts by itself.
    cmbFilter->setInsertPolicy(QComboBox::NoInsert);
    cmbFilter->setMinimumWidth(220);
    // eventFilter needs key presses from the box and from its line edit, and mouse presses from
    // the box, so it is installed on both.
    cmbFilter->installEventFilter(this);
    cmbFilter->lineEdit()->installEventFilter(this);
    filterRow->addWidget(cmbFilter);
    btnFilter = new QToolButton(parameters);
    btnFilter->setObjectName(QStringLiteral("btnFilter"));
    btnFilter->setIcon(listIcon(QStyle::SP_FileDialogContentsView));
    btnFilter->setToolTip(QStringLiteral("パラメータ名の絞込み検索"));
    filterRow->addWidget(btnFilter);
    filterRow->addStretch(1);
    pv->addLayout(filterRow);
    lvParameter = makeList("lvParameter", {QStringLiteral("パラメータ名"), QStringLiteral("現在値"),
                                           QStringLiteral("デフォルト"), QStringLiteral("システム変更"),
                                           QStringLiteral("セッション変更"), QStringLiteral("修正状態"),
                                           QStringLiteral("説明")});
    lvParameter->setColumnWidth(0, 220);
    lvParameter->setColumnWidth(1, 160);
    pv->addWidget(lvParameter, 1);
    pcDatabaseInfo->addTab(parameters, QStringLiteral(" 初期化パラメータ "));
    connect(btnFilter, &QToolButton::clicked, this, [this] { FilterParameters(); });
    // Picking the clearing entry empties the history at once. Picking another entry merely puts it
    // into the box; the query waits for Enter or the filter button.
    connect(cmbFilter, &QComboBox::textActivated, this, [this](const QString& text) {
        if (text == FilterClearItem) ClearFilterHistory();
    });
    connect(cbZeroValue, &QCheckBox::toggled, this, [] {}); // acts at the next filling
}

// Brings the window to its starting state and reads the memory page. The remaining pages keep
// their loaded flags down and are read when first opened.
void TfrmDatabaseInfo::FormCreate()
{
    QString caption = windowTitle();
    caption += QStringLiteral(" - ") + CurrentUser;
    if (ReadOnlyLogon) caption += QStringLiteral(" [読み取り専用]");
    setWindowTitle(caption);
    ClearRedoLogList();
    ClearLogSwitchDayList();
    FMemoryLoaded = FStatisticsLoaded = FParameterLoaded = FRedoLoaded = FVersionLoaded = false;
    // Keeps the tab change handler quiet while the starting tabs are set; the first page is read
    // by the explicit ShowPage call further down, inside its own try block.
    FFilling = true;
    pcDatabaseInfo->setCurrentIndex(MemoryPage);
    pcREDOlog->setCurrentIndex(0);
    FFilling = false;
    lblDbBuffer->setText(IsVersion9OrLater(ServerVersion) ? QStringLiteral("( db_cache_size )")
                                                          : QStringLiteral("( db_block_buffer )"));
    for (TListViewEx* list : {lvStatistics, lvParameter, lvREDOLogFile, lvLogSwitch}) {
        list->setAlternatingRowColors(false);
        list->setSelectionBehavior(OptRowSelect ? QAbstractItemView::SelectRows
                                                : QAbstractItemView::SelectItems);
        if (OptShowGridLines)
            list->setStyleSheet(QStringLiteral("QTreeView::item { border: 1px solid #d0d0d0; }"));
    }
    // A unit other than 0 selects the second entry.
    cmbSize->setCurrentIndex(OptSizeUnit == 0 ? 0 : 1);
    // Values 0 to 4 are taken as the index and anything else falls back to 4: an option of 2 gives
    // entry 2, while 7 or -1 gives entry 4.
    cmbLogSwitchDay->setCurrentIndex(OptLogSwitchDays >= 0 && OptLogSwitchDays < 5 ? OptLogSwitchDays : 4);
    LoadParameterFilterItems();
    cmbFilter->addItems(ParameterFilterHistory);
    // Adding items to an empty box makes the first one current. Without this reset the newest
    // history entry would act as a filter, because ShowPage passes the text of the box to
    // ReadParameters.
    cmbFilter->setCurrentText(QString());
    // Makes the next ReadStatistics tell GetSystemStatistics that it is the first reading.
    FFirstStatistics = true;
    // A failed query is reported but doesn't stop the opening: the position, the read-only state
    // and the base class steps below still follow.
    try {
        ShowPage(MemoryPage);
    } catch (const std::exception& e) {
        ShowMsg(QString::fromUtf8(e.what()), 2);
    }
    if (OptSaveWinInfo) LoadFormPos(WindowFilePath(QStringLiteral("DBA")), QStringLiteral("DatabaseInfo"));
    ApplyReadOnly();
    TfrmBaseClassMDIForm::FormCreate();
}

// Saves the filter history and, if the option is set, the window position under the same file and
// section from which FormCreate loads it.
void TfrmDatabaseInfo::FormDestroy()
{
    // One flag for all windows of this class. A call that arrives while another is still running
    // returns at once, and the flag is lowered at the end so that a window opened later can be
    // torn down too.
    static bool destroying = false;
    if (destroying) return;
    destroying = true;
    TfrmBaseClassMDIForm::FormDestroy();
    SaveParameterFilterItems();
    if (OptSaveWinInfo) SaveFormPos(WindowFilePath(QStringLiteral("DBA")), QStringLiteral("DatabaseInfo"));
    ClearRedoLogList();
    ClearLogSwitchDayList();
    destroying = false;
}

void TfrmDatabaseInfo::closeEvent(QCloseEvent* event)
{
    // The hint panel is closed first so that it doesn't stay on the screen after its window.
    if (HintPopup->Shown()) HintPopup->ClosePopup();
    TfrmBaseClassMDIForm::closeEvent(event);
}

// Hides the widgets that write to the database or to a file, and shows them again when the logon
// isn't read-only. It is run at opening and again whenever one of the list menus is prepared.
void TfrmDatabaseInfo::ApplyReadOnly()
{
    // The element type is spelled out because the widgets have different pointer types, from which
    // a plain braced list could not deduce a common one.
    for (QWidget* w : std::initializer_list<QWidget*>{btnASMM, btnFlushPool, btnTnsSave, cbReadOnly})
        w->setVisible(!ReadOnlyLogon);
}

// Reads a page unless its loaded flag is already up, so going back and forth between tabs costs no
// new queries. The argument is a tab index; pages without a case need no reading. To force a
// reading, lower the flag first, as RefreshCurrentPage does.
void TfrmDatabaseInfo::ShowPage(int page)
{
    BeginWaitCursor(11);
    // The destructor puts the cursor back on each way out, including an exception thrown by a
    // reader.
    struct End {
        ~End() { EndWaitCursor(); }
    } end;
    switch (page) {
    case MemoryPage:
        if (!FMemoryLoaded) {
            ReadSga();
            ReadHitRatios();
            ReadSorts();
        }
        break;
    case StatisticsPage:
        if (!FStatisticsLoaded) ReadStatistics();
        break;
    case ParameterPage:
        // Upper case because the query compares against UPPER(NAME). A text typed into the box but
        // not yet applied also takes effect here.
        if (!FParameterLoaded) ReadParameters(cmbFilter->currentText().toUpper());
        break;
    case RedoPage:
        // The file list and the log switches have separate flags, so either can be read again
        // without the other.
        if (!FRedoLoaded) FillRedoList();
        if (!FLogSwitchLoaded) ReadLogSwitches();
        break;
    case TnsPage:
        // Has no loaded flag and is loaded each time the page is shown.
        LoadTns();
        break;
    case VersionPage:
        if (!FVersionLoaded) ReadVersions();
        break;
    default:
        break;
    }
}

// Lowers the flag of the current page alone and has ShowPage read it again; other pages keep what
// they hold. The TNS page needs no case because ShowPage loads it unconditionally.
void TfrmDatabaseInfo::RefreshCurrentPage()
{
    switch (pcDatabaseInfo->currentIndex()) {
    case MemoryPage:
        FMemoryLoaded = false;
        break;
    case StatisticsPage:
        FStatisticsLoaded = false;
        break;
    case ParameterPage:
        FParameterLoaded = false;
        break;
    case RedoPage:
        FRedoLoaded = FLogSwitchLoaded = false;
        break;
    case VersionPage:
        FVersionLoaded = false;
        break;
    default:
        break;
    }
    ShowPage(pcDatabaseInfo->currentIndex());
}

// --- memory ----------------------------------------------------------------------------------

void TfrmDatabaseInfo::ReadSga()
{
    QString target;
    GetParameterValue(QStringLiteral("sga_target"), target);
    bool ok = false;
    // An empty or non-numeric text leaves ok false and counts as switched off, just as 0 does. A
    // target of 1073741824, for example, counts as switched on.
    const double value = target.trimmed().toDouble(&ok);
    const bool asmm = ok && value > 0;
    lblASMM->setText(asmm ? QStringLiteral("有効") : QStringLiteral("無効"));
    // The label shows the present state and the button the opposite one, so the two texts must
    // change together.
    btnASMM->setText(asmm ? QStringLiteral("無効") : QStringLiteral("有効"));
    TSgaSizes f;
    // Each row of V$SGASTAT is added to f, which sorts it into pools and totals through AddSgaRow.
    // Nothing on the page but the memory management texts changes until the whole result has been
    // read.
    const bool read = runReader(2, QStringLiteral("SGA取得(SELECT)"), [&](TOCIQuery& q) {
        prepareReader(q,
                      QStringLiteral(
                          "/* Zelvar */ SELECT POOL, NAME, BYTES FROM V$SGASTAT\r\nORDER BY POOL DESC, NAME"),
                      {}, {});
        q.Open();
        for (; !q.Eof(); q.Next())
            zelvar::dba::AddSgaRow(f, fieldText(q, QStringLiteral("POOL")),
                                   fieldText(q, QStringLiteral("NAME")),
                                   fieldFloat(q, QStringLiteral("BYTES")));
    });
    if (!read) return; // read again at the next showing
    FMemoryLoaded = true;
    // Without this a refresh would append seven more slices to the old ones.
    Series1->clear();
    // Ties a slice to its colour, its value and the two labels that repeat the value, so one loop
    // keeps chart and figures in step. The colours carry no alpha part; QColor treats such a value
    // as opaque.
    struct Slice {
        const char* label;
        QRgb colour;
        double value;
        QLabel* kb;
        QLabel* mb;
    } slices[] = {{"固定データ", 0x0000FF, f.FixedSga, lblFixedSize1, lblFixedSize2},
                  {"共有プール", 0xFF00FF, f.SharedPool, lblVariableSize1, lblVariableSize2},
                  {"DBバッファ", 0xFFFFFF, f.BufferCache, lblDatabaseBuffers1, lblDatabaseBuffers2},
                  {"ログバッファ", 0xFFFF00, f.LogBuffer, lblRedoBuffers1, lblRedoBuffers2},
                  {"ラージプール", 0xFF0000, f.LargePool, lblLargePool1, lblLargePool2},
                  {"JAVAプール", 0x00FF00, f.JavaPool, lblJavaPool1, lblJavaPool2},
                  {"STREAMSプール", 0x008080, f.StreamsPool, lblStreamsPool1, lblStreamsPool2}};
    for (const Slice& s : slices) {
        QPieSlice* slice = Series1->append(QString::fromUtf8(s.label), s.value);
        slice->setColor(QColor(s.colour));
        // Without an outline the white slice of the buffer cache would be hard to tell from a
        // light background.
        slice->setBorderColor(Qt::darkGray);
        s.kb->setText(zelvar::dba::KiloBytesText(s.value));
        s.mb->setText(zelvar::dba::MegaBytesText(s.value));
    }
    // The free amounts appear in labels only and get no slice of their own.
    lblSharedPoolFree1->setText(zelvar::dba::MegaBytesText(f.SharedPoolFree));
    lblLargePoolFree1->setText(zelvar::dba::MegaBytesText(f.LargePoolFree));
    lblJavaPoolFree1->setText(zelvar::dba::MegaBytesText(f.JavaPoolFree));
    lblStreamsPoolFree1->setText(zelvar::dba::MegaBytesText(f.StreamsPoolFree));
    lblSGA1->setText(zelvar::dba::KiloBytesText(f.Total));
    lblSGA2->setText(zelvar::dba::MegaBytesText(f.Total));
}

// Runs three independent queries, so one that returns nothing doesn't keep the others from being
// shown. Library cache: 50 reloads for 10000 pins give (1 - 0.005) * 100 = 99.5. Buffer cache: 100
// physical reads for 200 block gets and 800 consistent gets give (1 - 100 / 1000) * 100 = 90.
void TfrmDatabaseInfo::ReadHitRatios()
{
    struct Ratio {
        QLabel* label;
        const char* tag;
        const char* sql;
    } ratios[] = {{lblLC, "ヒット率(LCｷｬｯｼｭ)取得(SELECT)",
                   "SELECT\r\n  ROUND((1-SUM(RELOADS)/SUM(PINS)) * 100, 2) \"Library Cash Hit\"\r\nFROM\r\n  "
                   "V$LIBRARYCACHE"},
                  {lblDC, "ヒット率(DCｷｬｯｼｭ)取得(SELECT)",
                   "SELECT\r\n  ROUND((1-SUM(GETMISSES)/SUM(GETS))*100, 2) \"Dictionary Cash "
                   "Hit\"\r\nFROM\r\n  V$ROWCACHE"},
                  {lblDBC, "ヒット率(DBﾊﾞｯﾌｧ)取得(SELECT)",
                   "/* Zelvar */ SELECT\r\n  ROUND((1 - (C.VALUE / (B.VALUE + A.VALUE))),4) * 100 "
                   "\"value\"\r\nFROM\r\n  "
                   "V$SYSSTAT A,\r\n  V$SYSSTAT B,\r\n  V$SYSSTAT C\r\nWHERE\r\n  A.NAME = 'db block gets' "
                   "AND\r\n  B.NAME = "
                   "'consistent gets' AND\r\n  C.NAME = 'physical reads'"}};
    for (const Ratio& r : ratios) {
        QString value;
        runReader(2, QString::fromUtf8(r.tag), [&](TOCIQuery& q) {
            prepareReader(q, QString::fromUtf8(r.sql), {}, {});
            q.Open();
            // With no row or a null, value stays empty, and HitRatioText decides what is shown for
            // an empty text.
            if (!q.Eof() && !q.Fields(0)->IsNull()) value = q.Fields(0)->AsString();
        });
        r.label->setText(zelvar::dba::HitRatioText(value));
    }
}

// Joins two rows of V$SYSSTAT into one, so disk and memory sorts come from the same query.
void TfrmDatabaseInfo::ReadSorts()
{
    runReader(2, QStringLiteral("ｿｰﾄ率取得(SELECT)"), [&](TOCIQuery& q) {
        prepareReader(
            q,
            QStringLiteral("/* Zelvar */ SELECT VSS1.VALUE  SORT_DISK,VSS2.VALUE  SORT_MEMORY,\r\n"
                           "(VSS1.VALUE/VSS2.VALUE)*100 SORT_RATIO FROM V$SYSSTAT VSS1,V$SYSSTAT VSS2\r\n"
                           "WHERE VSS1.NAME='sorts (disk)' AND VSS2.NAME='sorts (memory)'"),
            {}, {});
        q.Open();
        // Without a row the three labels keep their former texts.
        if (q.Eof()) return;
        const double disk = fieldFloat(q, QStringLiteral("SORT_DISK"));
        const double memory = fieldFloat(q, QStringLiteral("SORT_MEMORY"));
        lblDiskSort->setText(FormatFloat(QStringLiteral("#,##0 回"), disk));
        lblMemorySort->setText(FormatFloat(QStringLiteral("#,##0 回"), memory));
        // The share is disk sorts against memory sorts, not against the sum of both: 5 disk and
        // 200 memory sorts give 5 / 200 * 100, shown as 2.5000 %.
        lblSortRatio->setText(memory != 0 ? FormatFloat(QStringLiteral("#,##0.0000 %"), disk / memory * 100)
                                          : QStringLiteral("- %"));
    });
}

void TfrmDatabaseInfo::FlushSharedPool()
{
    QApplication::beep();
    // The second button, No, is the default, so pressing Enter by habit doesn't clear the pool.
    // Anything but Yes leaves the method.
    if (messageBox(QStringLiteral("共有プールのデータをすべてクリアします。実行してもよいですか？"),
                   QStringLiteral("確認"),
                   zelvar::platform::MB_YESNO | zelvar::platform::MB_DEFBUTTON2 |
                       zelvar::platform::MB_ICONQUESTION,
                   this) != zelvar::platform::IDYES)
        return;
    // The event log entry is written only when the statement has been executed successfully.
    if (ExecuteStatements({QStringLiteral("/* Zelvar */ ALTER SYSTEM FLUSH SHARED_POOL")},
                          QStringLiteral("ALTER SYSTEM"), 2))
        WriteEventLog(0, QStringLiteral("ALTER SYSTEM"),
                      QStringLiteral("共有プールをすべてクリアしました。"));
}

void TfrmDatabaseInfo::ShowSgaDetails()
{
    // Lives on the stack and runs modally, so it is gone when this method returns.
    TfrmDetailsSGA dialog(this);
    dialog.exec();
}

// --- statistics ------------------------------------------------------------------------------

void TfrmDatabaseInfo::ReadStatistics()
{
    // The flag is taken and lowered before the call, so just the first reading after FormCreate
    // passes true and later ones can yield differences for the last column.
    const bool first = FFirstStatistics;
    FFirstStatistics = false;
    // On failure the old rows stay and the loaded flag isn't raised, so the next showing of the
    // page tries again.
    if (!GetSystemStatistics(first)) return;
    // Painting is held back until the list is full; without this it could be redrawn while
    // hundreds of rows are added.
    lvStatistics->setUpdatesEnabled(false);
    lvStatistics->clear();
    const QIcon icon = listIcon(QStyle::SP_FileDialogInfoView);
    for (const TSysStatInfo& s : SysStatList) {
        // The box is consulted only while the list is filled, so a change of it shows after the
        // next refresh. The test looks at the value, not at the increase.
        if (cbZeroValue->isChecked() && s.Value == 0) continue;
        auto* item = new QTreeWidgetItem(lvStatistics);
        item->setIcon(0, icon);
        // Numbers are padded to a fixed width; the sort function of the list trims them again
        // before comparing.
        item->setText(0, QString::asprintf("%5d", s.StatisticNo));
        item->setText(1, QString::asprintf("%5d", s.Class));
        item->setText(2, s.Name);
        item->setText(3, QString::asprintf("%8lld", static_cast<long long>(s.Value)));
        item->setText(4, QString::asprintf("%8lld", static_cast<long long>(s.Delta)));
        for (int c : {0, 1, 3, 4})
            item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    }
    lvStatistics->setUpdatesEnabled(true);
    FStatisticsLoaded = true;
}

// --- parameters ------------------------------------------------------------------------------

void TfrmDatabaseInfo::ReadParameters(const QString& filter)
{
    // Emptied before the query runs, which also deletes the items, so callers must not hold on to
    // an item pointer across this method.
    lvParameter->clear();
    const QIcon icon = listIcon(QStyle::SP_FileDialogDetailedView);
    runReader(2, QStringLiteral("初期化ﾊﾟﾗﾒｰﾀ取得(SELECT)"), [&](TOCIQuery& q) {
        QString sql = QStringLiteral("/* Zelvar */ SELECT NUM,NAME,VALUE,ISDEFAULT,ISSYS_MODIFIABLE,\r\n"
                                     "ISSES_MODIFIABLE,ISMODIFIED,DESCRIPTION FROM V$PARAMETER2");
        if (!filter.isEmpty()) {
            // Finds the filter anywhere in the name and expects it in upper case. The text is
            // bound as a value, so quotes in it do no harm to the statement, but LIKE wildcards
            // keep their meaning: DB_CACHE becomes %DB_CACHE%, where the underscore matches any
            // one character.
            sql += QStringLiteral("\r\nWHERE UPPER(NAME) LIKE :FILTER");
            prepareReader(q, sql, {QStringLiteral("FILTER")}, {QLatin1Char('%') + filter + QLatin1Char('%')});
        } else {
            prepareReader(q, sql, {}, {});
        }
        q.Open();
        for (; !q.Eof(); q.Next()) {
            auto* item = new QTreeWidgetItem(lvParameter);
            item->setIcon(0, icon);
            item->setText(0, fieldText(q, QStringLiteral("NAME")));
            item->setText(1, fieldText(q, QStringLiteral("VALUE")));
            item->setText(2, fieldText(q, QStringLiteral("ISDEFAULT")) == QLatin1String("TRUE")
                                 ? QStringLiteral("○")
                                 : QStringLiteral("×"));
            // The words written into columns 3 and 4 are read back by PreparePopup to decide
            // whether a parameter can be changed. Whoever changes a word here must change it there
            // as well.
            const QString sys = fieldText(q, QStringLiteral("ISSYS_MODIFIABLE"));
            // IMMEDIATE takes effect at once and DEFERRED for later sessions; any other value, an
            // empty one included, is shown as not changeable.
            item->setText(3, sys == QLatin1String("IMMEDIATE")  ? QStringLiteral("可能")
                             : sys == QLatin1String("DEFERRED") ? QStringLiteral("遅延")
                                                                : QStringLiteral("不可"));
            item->setText(4, fieldText(q, QStringLiteral("ISSES_MODIFIABLE")) == QLatin1String("TRUE")
                                 ? QStringLiteral("可能")
                                 : QStringLiteral("不可"));
            item->setText(5, fieldText(q, QStringLiteral("ISMODIFIED")));
            item->setText(6, fieldText(q, QStringLiteral("DESCRIPTION")));
        }
    });
    FParameterLoaded = true;
    // The focus is moved only if the window is on the screen, ready for typing the next filter.
    if (isVisible()) cmbFilter->setFocus();
}

// The query comes before the history, so a filter whose query throws isn't remembered. The history
// keeps the text as typed; upper case is for the query alone.
void TfrmDatabaseInfo::FilterParameters()
{
    const QString text = cmbFilter->currentText();
    ReadParameters(text.toUpper());
    RememberFilter(text);
}

// Moves the text to the front of the history and shows the result in the box. Typing "sga" with a
// history of "Shared", "SGA" gives "sga", "Shared": the old entry goes because case is ignored,
// and the new spelling stays.
void TfrmDatabaseInfo::RememberFilter(const QString& text)
{
    // Runs from the end so that a removal doesn't shift entries that are still to be compared.
    for (int k = ParameterFilterHistory.size() - 1; k >= 0; --k)
        if (ParameterFilterHistory[k].compare(text, Qt::CaseInsensitive) == 0)
            ParameterFilterHistory.removeAt(k);
    ParameterFilterHistory.insert(0, text);
    // One text is added per call, so dropping a single entry is enough to hold the list at 32.
    if (ParameterFilterHistory.size() > 32) ParameterFilterHistory.removeLast();
    // Clearing and filling the box would otherwise send out change signals for texts the user
    // never chose. Clearing also loses the edit text, so it is put back before signals are let
    // through again.
    cmbFilter->blockSignals(true);
    cmbFilter->clear();
    cmbFilter->addItems(ParameterFilterHistory);
    cmbFilter->setCurrentText(text);
    cmbFilter->blockSignals(false);
}

// Empties the history in the settings file, in memory and in the box, so that the saved entries
// don't come back at the next start.
void TfrmDatabaseInfo::ClearFilterHistory()
{
    writeConfigIni([](TCustomIniFile& ini) {
        const QString section = QStringLiteral("ParameterFilterItems");
        // Must be read before the key is deleted, since it sets how many items the loop removes.
        const int count = ini.ReadInteger(section, QStringLiteral("Count"), 0);
        ini.DeleteKey(section, QStringLiteral("Count"));
        // Includes the upper bound, so a count of 3 removes Item0 to Item3 and covers numbering
        // from 0 as well as from 1.
        for (int k = 0; k <= count; ++k)
            ini.DeleteKey(section, QStringLiteral("Item") + QString::number(k));
    });
    // The clearing entry itself remains, so the box still offers it.
    ParameterFilterHistory = {FilterClearItem};
    cmbFilter->blockSignals(true);
    cmbFilter->clear();
    cmbFilter->addItems(ParameterFilterHistory);
    cmbFilter->setCurrentText(QString());
    cmbFilter->blockSignals(false);
}

// Changes the parameter for the whole system with tag 1 and for the session otherwise. The new
// value is entered in a dialog and confirmed in a second question; cancelling either one, or a
// failed statement, leaves the list and the history as they were.
void TfrmDatabaseInfo::ChangeParameter(int tag)
{
    QTreeWidgetItem* item = lvParameter->currentItem();
    const auto selected = lvParameter->selectedItems();
    // A single selected row wins over the current one, since the two can differ when rows are
    // selected with Ctrl.
    if (selected.size() == 1) item = selected.first();
    if (!item) return;
    TfrmChgPara dialog(item->text(0), item->text(1), this);
    if (dialog.exec() != QDialog::Accepted) return;
    if (messageBox(QStringLiteral("選択されたパラメータの値を、変更してよいですか？"), QStringLiteral("確認"),
                   zelvar::platform::MB_YESNO | zelvar::platform::MB_DEFBUTTON2 |
                       zelvar::platform::MB_ICONQUESTION,
                   this) != zelvar::platform::IDYES)
        return;
    if (!AlterParameter(tag == 1 ? QStringLiteral("ALTER SYSTEM") : QStringLiteral("ALTER SESSION"),
                        item->text(0), dialog.NewValue()))
        return;
    // The list is read again to show what the server now reports. From here on item points to a
    // deleted row, so its texts must be used before this step.
    const QString filter = cmbFilter->currentText();
    ReadParameters(filter.toUpper());
    RememberFilter(filter);
}

// --- the lists' pop-up menu ------------------------------------------------------------------

TListViewEx* TfrmDatabaseInfo::currentList() const
{
    // Picks the list that the shared menu works on. The redo page yields its file list; the log
    // switch list has a menu of its own. Pages without such a list give null, which callers must
    // check.
    switch (pcDatabaseInfo->currentIndex()) {
    case StatisticsPage:
        return lvStatistics;
    case ParameterPage:
        return lvParameter;
    case RedoPage:
        return lvREDOLogFile;
    default:
        return nullptr;
    }
}

// Builds three menus: one shared by the statistics, parameter and redo file lists, one for the log
// switches and one for the log group tree. It needs those widgets to exist already.
void TfrmDatabaseInfo::buildMenus()
{
    DBInfoPopup = new QMenu(this);
    DBInfoPopup->setObjectName(QStringLiteral("DBInfoPopup"));
    mnRefresh = DBInfoPopup->addAction(QStringLiteral("最新の情報に更新(&R)"));
    // eventFilter handles F5 and the Ctrl keys of the lists by itself, so a key changed here must
    // be changed there too.
    mnRefresh->setShortcut(QKeySequence(Qt::Key_F5));
    DBInfoPopup->addSeparator();
    mnCopyParameter = DBInfoPopup->addAction(QStringLiteral("パラメータのコピー"));
    mnCopyParameter->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    mnChangeParameterMenu = DBInfoPopup->addMenu(QStringLiteral("パラメータの変更(&P)"));
    // The action that stands for the submenu in its parent; hiding it hides the submenu with both
    // its entries.
    mnChangeParameter = mnChangeParameterMenu->menuAction();
    mnChangeSystem = mnChangeParameterMenu->addAction(QStringLiteral("システム全体(&I)"));
    mnChangeSession = mnChangeParameterMenu->addAction(QStringLiteral("現在のセッション(&S)"));
    mnAddMember = DBInfoPopup->addAction(QStringLiteral("REDOログ・メンバーを追加..."));
    mnDropMember = DBInfoPopup->addAction(QStringLiteral("REDOログ・メンバーを削除..."));
    DBInfoPopup->addSeparator();
    mnSelectAll = DBInfoPopup->addAction(QStringLiteral("すべてを選択"));
    mnSelectAll->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    mnCopyList = DBInfoPopup->addAction(QStringLiteral("リストのコピー"));
    mnCopyList->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    DBInfoPopup->addSeparator();
    mnHelp = DBInfoPopup->addAction(QStringLiteral("ヘルプ(&H)"));
    // The window has no help page.
    mnHelp->setEnabled(false);
    connect(mnRefresh, &QAction::triggered, this, [this] { RefreshCurrentPage(); });
    connect(mnCopyParameter, &QAction::triggered, this, [this] {
        if (frmMain) frmMain->CopyListViewCaptions(lvParameter);
    });
    // The number is the tag of ChangeParameter: 1 alters the system, 2 the session.
    connect(mnChangeSystem, &QAction::triggered, this, [this] { ChangeParameter(1); });
    connect(mnChangeSession, &QAction::triggered, this, [this] { ChangeParameter(2); });
    connect(mnAddMember, &QAction::triggered, this, [this] { AddLogMember(); });
    connect(mnDropMember, &QAction::triggered, this, [this] { DropLogMember(); });
    connect(mnSelectAll, &QAction::triggered, this, [this] {
        // Acts only while the list itself has the focus, so the command doesn't touch the list
        // when the user is working in another control.
        if (TListViewEx* list = currentList(); list && list->hasFocus()) list->selectAll();
    });
    connect(mnCopyList, &QAction::triggered, this, [this] {
        if (TListViewEx* list = currentList(); list && list->hasFocus() && frmMain)
            frmMain->CopyListViewText(list);
    });
    for (TListViewEx* list : {lvStatistics, lvParameter, lvREDOLogFile})
        connect(list, &QWidget::customContextMenuRequested, this, [this, list](const QPoint& at) {
            // The states are set just before opening, because the selection, the tree node or the
            // page may have changed since the last time.
            PreparePopup();
            // A scrolling view reports the position relative to its viewport, so it must be mapped
            // from there and not from the list with its header.
            DBInfoPopup->popup(list->viewport()->mapToGlobal(at));
        });
    // Keeps the change commands in step with the selection even when the menu isn't opened.
    connect(lvParameter, &QTreeWidget::itemSelectionChanged, this, [this] { PreparePopup(); });

    LogSwitchPopup = new QMenu(this);
    mnSwitchDetails = LogSwitchPopup->addAction(QStringLiteral("詳細の表示 ..."));
    mnSwitchRefresh = LogSwitchPopup->addAction(QStringLiteral("最新の情報に更新(&R)"));
    LogSwitchPopup->addSeparator();
    mnSwitchSelectAll = LogSwitchPopup->addAction(QStringLiteral("すべてを選択"));
    mnSwitchCopy = LogSwitchPopup->addAction(QStringLiteral("リストのコピー"));
    LogSwitchPopup->addSeparator();
    mnSwitchHelp = LogSwitchPopup->addAction(QStringLiteral("ヘルプ(&H)"));
    mnSwitchHelp->setEnabled(false);
    connect(mnSwitchDetails, &QAction::triggered, this, [this] { ShowLogSwitchDetails(); });
    connect(mnSwitchSelectAll, &QAction::triggered, this, [this] {
        if (lvLogSwitch->hasFocus()) lvLogSwitch->selectAll();
    });
    connect(mnSwitchCopy, &QAction::triggered, this, [this] {
        if (lvLogSwitch->hasFocus() && frmMain) frmMain->CopyListViewText(lvLogSwitch);
    });
    connect(lvLogSwitch, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        PrepareLogSwitchPopup();
        LogSwitchPopup->popup(lvLogSwitch->viewport()->mapToGlobal(at));
    });

    LogGroupTreePopup = new QMenu(this);
    mnTreeRefresh = LogGroupTreePopup->addAction(QStringLiteral("最新の情報に更新(&R)"));
    mnTreeRefresh->setShortcut(QKeySequence(Qt::Key_F5));
    LogGroupTreePopup->addSeparator();
    mnAddGroup = LogGroupTreePopup->addAction(QStringLiteral("ログ・グループの追加 ..."));
    mnDropGroup = LogGroupTreePopup->addAction(QStringLiteral("ログ・グループの削除"));
    LogGroupTreePopup->addSeparator();
    mnCheckpoint = LogGroupTreePopup->addAction(QStringLiteral("チェックポイントの強制実行 ..."));
    mnSwitchLog = LogGroupTreePopup->addAction(QStringLiteral("ログ・スイッチの強制実行 ..."));
    connect(mnTreeRefresh, &QAction::triggered, this, [this] { RebuildLogGroupTree(); });
    connect(mnAddGroup, &QAction::triggered, this, [this] { AddLogGroup(); });
    connect(mnDropGroup, &QAction::triggered, this, [this] { DropLogGroup(); });
    connect(mnCheckpoint, &QAction::triggered, this, [this] { ForceCheckpoint(); });
    connect(mnSwitchLog, &QAction::triggered, this, [this] { ForceLogSwitch(); });
    connect(LogGroupTree, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // A read-only logon sees the refresh command but none of the four that write to the
        // database.
        const bool writable = !ReadOnlyLogon;
        for (QAction* a : {mnAddGroup, mnDropGroup, mnCheckpoint, mnSwitchLog})
            a->setVisible(writable);
        QTreeWidgetItem* node = LogGroupTree->currentItem();
        // Only a node below the top level stands for a group that can be dropped; on the root or
        // with no current node the command is greyed out.
        mnDropGroup->setEnabled(node && node->parent());
        LogGroupTreePopup->popup(LogGroupTree->viewport()->mapToGlobal(at));
    });
    // Puts the commands into a defined state before a menu is first opened.
    PreparePopup();
}

// Hides and disables the depending commands first and then brings back what fits the page, the
// selection and the logon. A command added to the menu must be in the hiding list too, or it would
// keep its state from another page.
void TfrmDatabaseInfo::PreparePopup()
{
    ApplyReadOnly();
    for (QAction* a :
         {mnCopyParameter, mnChangeParameter, mnAddMember, mnDropMember, mnSelectAll, mnCopyList})
        a->setVisible(false);
    for (QAction* a : {mnChangeSystem, mnChangeSession, mnDropMember})
        a->setEnabled(false);
    TListViewEx* list = currentList();
    // On a page without a list only the refresh and help entries remain.
    if (!list) return;
    const auto selected = list->selectedItems();
    if (list == lvParameter) {
        mnCopyParameter->setVisible(true);
        // Changing needs exactly one selected parameter, because ChangeParameter handles one name
        // at a time.
        if (selected.size() == 1 && !ReadOnlyLogon) {
            const QString sys = selected.first()->text(3), ses = selected.first()->text(4);
            // Compares with the words ReadParameters wrote into the columns. Deferred counts as
            // changeable, and if neither scope can be changed the whole submenu stays hidden.
            auto changeable = [](const QString& t) {
                return t == QStringLiteral("可能") || t == QStringLiteral("遅延");
            };
            mnChangeSystem->setEnabled(changeable(sys));
            mnChangeSession->setEnabled(changeable(ses));
            mnChangeParameter->setVisible(mnChangeSystem->isEnabled() || mnChangeSession->isEnabled());
        }
    } else if (list == lvREDOLogFile) {
        QTreeWidgetItem* node = LogGroupTree->currentItem();
        // Member commands need a group node in the tree, which is one with a parent, and a single
        // selected file.
        if (node && node->parent() && selected.size() == 1 && !ReadOnlyLogon) {
            mnAddMember->setVisible(true);
            mnDropMember->setVisible(true);
            // The list holds the members of the chosen group, and its last remaining member can't
            // be dropped. With one row the command is visible but greyed out, with two it is
            // enabled.
            mnDropMember->setEnabled(list->topLevelItemCount() > 1);
        }
    }
    // Hidden once all rows are selected, and for an empty list as well, since 0 is not less than
    // 0.
    mnSelectAll->setVisible(selected.size() < list->topLevelItemCount());
    mnCopyList->setVisible(!selected.isEmpty());
}

void TfrmDatabaseInfo::PrepareLogSwitchPopup()
{
    ApplyReadOnly();
    const int selected = int(lvLogSwitch->selectedItems().size());
    mnSwitchSelectAll->setVisible(selected < lvLogSwitch->topLevelItemCount());
    mnSwitchCopy->setVisible(selected > 0);
    // The details concern one row, so the command needs a current item, whether it is selected or
    // not.
    mnSwitchDetails->setEnabled(lvLogSwitch->currentItem() != nullptr);
}

// Handles the keys of the filter box and the lists. Returning true swallows the event; anything
// not handled goes on to the base class, including the mouse press that opens the filter box.
bool TfrmDatabaseInfo::eventFilter(QObject* watched, QEvent* event)
{
    // dropping the filter box down lists the history afresh; the Enter that ends the
    // drop-down only clears the guard
    if (watched == cmbFilter && event->type() == QEvent::MouseButtonPress) {
        // Clearing the box loses what has been typed, so the text is kept and put back after the
        // refill.
        const QString text = cmbFilter->currentText();
        cmbFilter->blockSignals(true);
        cmbFilter->clear();
        cmbFilter->addItems(ParameterFilterHistory);
        cmbFilter->setCurrentText(text);
        cmbFilter->blockSignals(false);
        // Marks that the list may be open. The next Enter then just picks an entry and is passed
        // on to the box, and a second Enter starts the query.
        FDropDownGuard = true;
    }
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // The statistics list gets this filter before the box is created, hence the test for null.
        if (cmbFilter && (watched == cmbFilter || watched == cmbFilter->lineEdit())) {
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                if (FDropDownGuard) {
                    FDropDownGuard = false;
                    return false;
                }
                try {
                    FilterParameters();
                } catch (const std::exception& e) {
                    ShowMsg(QString::fromUtf8(e.what()), 2);
                }
                // Selects the text so that the next typing replaces the filter.
                cmbFilter->lineEdit()->selectAll();
                return true;
            }
            // Any other key means the user is typing, so the next Enter is meant to start the
            // query.
            FDropDownGuard = false;
        }
        for (TListViewEx* list : {lvStatistics, lvParameter, lvREDOLogFile, lvLogSwitch}) {
            // Passes over lists that didn't get the event, and key presses without Ctrl.
            if (watched != list || !(key->modifiers() & Qt::ControlModifier)) continue;
            if (key->key() == Qt::Key_A) {
                list->selectAll();
                return true;
            }
            if (key->key() == Qt::Key_L) {
                if (frmMain) frmMain->CopyListViewText(list);
                return true;
            }
            // Ctrl+C has a meaning only in the parameter list; in the other lists it falls through
            // to the base class.
            if (key->key() == Qt::Key_C && list == lvParameter) {
                if (frmMain) frmMain->CopyListViewCaptions(list);
                return true;
            }
        }
        // The log switch list is left out, so F5 pressed there goes on to the base class.
        if (key->key() == Qt::Key_F5 &&
            (watched == lvStatistics || watched == lvParameter || watched == lvREDOLogFile)) {
            RefreshCurrentPage();
            return true;
        }
    }
    return TfrmBaseClassMDIForm::eventFilter(watched, event);
}
