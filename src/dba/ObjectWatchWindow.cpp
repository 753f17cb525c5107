// The object watch window: its controls, the theme tree, the pop-up menus of the pages
// and the commands on the listed objects. The analyses are in ObjectWatchPages.cpp.
#include "dba/ObjectWatchWindow.h"

#include "components/ListViewEx.h"
#include "core/DataModule.h"
#include "core/EventLog.h"
#include "core/ObjectActions.h"
#include "core/ObjectTypes.h"
#include "core/Settings.h"
#include "core/SettingsOutput.h"
#include "core/StorageAdmin.h"
#include "platform/MessageBox.h"
#include "shell/Main.h"
#include "shell/WindowOpeners.h"

#include <QStyle>
#include <QAbstractItemView>
#include <QComboBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

// Drives an MDI window that shows eleven Oracle object analyses, one stacked page per theme. A
// page number from 1 to 11 ties everything together: it picks the title and note, the column set,
// the sort rule, the pop-up items and the analysis. Choosing a tree node or a filter, or pressing
// F5, leads to RunAnalysis, which sets FActivePage once the analysis has returned; the pop-up and
// the row commands then read FActivePage to know what the columns of a selected row mean. Commands
// that change the database first ask RefuseReadOnly. Slots mostly run through guarded, which turns
// an exception into an event log entry.
TfrmObjectWatch* frmObjectWatch = nullptr;

namespace zelvar::dba {

// The order matters as well as the content: buildTree assigns the tree group by array position,
// entries 0 to 3 to the first group, 4 to 9 to the second and 10 to the third. The number is the
// page, not the position, so moving an entry across a boundary moves it to another group without
// changing what it runs.
const WatchTheme kWatchThemes[11] = {
    {"ハイウォータマークを検索", 7},
    {"エクステントの監視", 8},
    {"キャッシュ・アドバイザの表示", 9},
    {"キャッシュされているPL/SQLを表示", 10},
    {"無駄な領域を占有する表を検索", 1},
    {"統計情報の収集有無を検索", 2},
    {"インデックスが設定されていない表を検索", 3},
    {"インデックスを構成している列を検索", 4},
    {"不要なインデックスを検索", 11},
    {"無効状態のオブジェクトを検索", 5},
    {"使用状況の確認", 6},
};

} // namespace zelvar::dba

namespace {

const QString kSection = QStringLiteral("ObjectWatch");
// Group nodes and the root store 0 under this role, which SelectNode and ChooseTheme take as "no
// analysis".
const int kThemeRole = Qt::UserRole + 7; // the page of a theme node
// Dynamic property on the menu actions holding the QList<int> of pages an item belongs to;
// PreparePopup reads it back. An action without the property yields an empty list and stays
// hidden.
const char* kPageProperty = "zelvarPages";

// Both pointers refer to string literals, so a returned value stays valid without owning anything.
// The text is UTF-8 and has to go through QString::fromUtf8, as RunAnalysis does.
struct PageText {
    const char* title;
    const char* note;
};

// The default branch serves page 11. RunAnalysis rejects numbers outside 1 to 11 before calling,
// so no other page gets that text.
PageText pageText(int page)
{
    switch (page) {
    case 1:
        return {"実際のデータから、必要な使用サイズを推測し表示しています｡",
                "使用済サイズが推定使用サイズより極端に大きい表は､エクスポート/"
                "インポートユーティリティ等を使って再編成"
                "します｡"};
    case 2:
        return {"アナライズ統計情報の分析結果を表示しています｡",
                "コストベースの場合､オプティマイザは各オブジェクトの統計情報を使用します｡分析欄が×のオブジェ"
                "クトは､統"
                "計情報の収集の要否を検討して下さい｡"};
    case 3:
        return {"インデックスが設定されていない表を表示しています｡",
                "インデックスが設定されていない表は､フルテーブルスキャン（全表走査）となりパフォーマンスを悪"
                "くします｡"};
    case 4:
        return {"インデックスを構成している列の一覧を、表示しています｡",
                "インデックスは、表の参照・更新処理のパフォーマンスに大きく影響します。インデックスが表のどの"
                "列に作成"
                "されているか、把握します｡"};
    case 5:
        return {"無効状態 (INVALID) のオブジェクトを、表示しています｡",
                "無効状態のオブジェクトは、次回の起動時に再コンパイルされます｡"};
    case 6:
        return {"リソースの使用状況を、表示しています｡",
                "定期的にOracleの消費リソースを調査し､初期化パラメータの値を調整する必要があります｡"};
    case 7:
        return {"ハイウォータマークを検索し、表示しています。",
                "ハイウォータ・マーク（使用率）が高いと、パフォーマンス低下やディスク容量不足に陥る可能性があ"
                "ります。"};
    case 8:
        return {"エクステントの状態を、表示しています。", "エクステントの値が高い（５以上）と、フラグメンテー"
                                                          "ションが発生しておりますので、連続領域にまとめるこ"
                                                          "とをお奨めします。"};
    case 9:
        return {"オラクルの「バッファ・キャッシュ・アドバイザ」機能を使用し、物理読み込み数の予測値を表示して"
                "います。",
                "変動率列が「１」のデータが現行のデータベース・バッファ・キャッシュの状況を示しています。\n"
                "変更するバッファサイズにもっとも近い「想定バッファ・サイズ」の「変動率」から、物理読み込み数"
                "（倍数）を"
                "想定します。"};
    case 10:
        return {"ライブラリキャッシュにロードされているPL/SQLオブジェクトの情報を表示しています。",
                "頻繁に実行される大きなパッケージは、共有メモリに固定します。これにより、共有メモリのフラグメ"
                "ンテーショ"
                "ンを減らすことができます。"};
    default:
        return {"使われていないインデックスを、表示しています。",
                "不要なインデックスは、更新処理のパフォーマンスを悪化させる原因となります。対象表に作成されて"
                "いるインデ"
                "ックスを調査し、削除できるインデックスがないか検討してみて下さい。\n"
                "事前に[オブジェクト・リスト(インデックス)]"
                "で監視するインデックスを指定し、アプリケーション実行後このビ"
                "ューで確認して下さい。"};
    }
}

// The positions are a contract with the row commands, which read cells by number: on page 2, for
// example, text(3) is the table owner, text(4) the index owner and text(2) the index name.
// Inserting or moving a column here means changing RowObject, the commands and integerColumn too.
// The default branch is page 11.
QStringList pageColumns(int page)
{
    switch (page) {
    case 1:
        return {"テーブル名",       "パーティション名",   "平均長(B)",
                "レコード件数",     "最大格納件数/ﾌﾞﾛｯｸ", "表サイズ(KB)",
                "未使用サイズ(KB)", "使用済サイズ(KB)",   "推定使用サイズ(KB)"};
    case 2:
        return {"テーブル名",         "パーティション名", "インデックス名",   "テーブル所有者",
                "インデックス所有者", "分析（ﾃｰﾌﾞﾙ）",    "分析（ﾊﾟｰﾃｨｼｮﾝ）", "分析（ｲﾝﾃﾞｯｸｽ）"};
    case 3:
        return {"テーブル名", "パーティション名", "表領域（テーブル）", "表領域（パーティション）"};
    case 4:
        return {"テーブル名", "インデックス名", "列名", "定義順序", "索引タイプ", "一意？"};
    case 5:
        return {"オブジェクト名", "タイプ", "状態"};
    case 6:
        return {"リソース名", "現在の利用数", "過去の最大利用数", "最大利用可能数", "備  考"};
    case 7:
        return {"オブジェクト名", "所有者",          "タイプ",        "表領域名",         "使用率 (%)",
                "TOTAL_BLOCKS",   "TOTAL_BYTES(KB)", "UNUSED_BLOCKS", "UNUSED_BYTES(KB)", "LAST_USED_BLOCK"};
    case 8:
        return {"オブジェクト名", "タイプ", "サイズ", "エクステント", "最大値"};
    case 9:
        return {"プール名", "想定バッファ・サイズ", "変動率"};
    case 10:
        return {"オブジェクト名",       "所有者", "タイプ", "メモリー使用量", "ロード回数",
                "ロック・セッション数", "固定"};
    default:
        return {"テーブル名", "インデックス名", "監視中", "使用状況", "監視（開始）", "監視（終了）"};
    }
}

// The columns (from 0) of a list compared as integers.
bool integerColumn(int page, int column)
{
    switch (page) {
    case 6:
        return column >= 1 && column <= 3;
    case 7:
    case 11:
        return column >= 4 && column <= 9;
    case 8:
        return column == 2 || column == 3;
    case 10:
        return column >= 3 && column <= 5;
    default:
        return false;
    }
}

// Takes its argument by value because remove() edits the string in place. Thousands separators are
// dropped first, so "1,024" becomes 1024. Empty text, words, a decimal fraction or a number beyond
// 64 bits fail to parse and count as 0, so such cells sort together with real zeros.
qint64 integerOf(QString text)
{
    bool ok = false;
    const qint64 v = text.remove(QLatin1Char(',')).trimmed().toLongLong(&ok);
    return ok ? v : 0;
}

// Builds the list of one page without a parent; buildControls puts it into the page's layout, and
// Qt's parent chain owns it from then on.
TListViewEx* makeList(int page)
{
    auto* list = new TListViewEx();
    const QStringList columns = pageColumns(page);
    list->setColumnCount(int(columns.size()));
    list->setHeaderLabels(columns);
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setAllColumnsShowFocus(true);
    list->setUniformRowHeights(true);
    // The custom policy makes Qt emit customContextMenuRequested, to which buildControls attaches
    // the shared pop-up, instead of handling the event in the list.
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    list->header()->setStretchLastSection(false);
    list->header()->setDefaultSectionSize(page == 6 ? 140 : 115);
    // every caption whole
    const QFontMetrics metrics(list->header()->font());
    // The width is the larger of the default section size and the caption plus 28 pixels of room.
    // With the default of 115, a caption 80 pixels wide keeps 115 and one of 120 pixels gets 148.
    for (int c = 0; c < int(columns.size()); ++c)
        list->header()->resizeSection(
            c, std::max(list->header()->defaultSectionSize(), metrics.horizontalAdvance(columns[c]) + 28));
    // Numeric columns are compared by value: "1,024" against "999" gives 1, where a text
    // comparison would put "1,024" first. For other columns the callback returns without touching
    // res or handled, which leaves the comparison to the list. The page is captured by value
    // because the callback outlives this function.
    list->OnCustomSort = [page](QObject*, int column, const QString& a, const QString& b, int& res,
                                bool& handled) {
        if (!integerColumn(page, column)) return;
        const qint64 x = integerOf(a), y = integerOf(b);
        res = x < y ? -1 : x > y ? 1 : 0;
        handled = true;
    };
    return list;
}

// Anything but the Yes button counts as a refusal, so closing the box does not start the command.
bool askYesNo(QWidget* owner, const QString& text)
{
    return zelvar::platform::messageBox(text, QStringLiteral("確認"),
                                        zelvar::platform::MB_YESNO | zelvar::platform::MB_ICONQUESTION,
                                        owner) == zelvar::platform::IDYES;
}

// Asked by the loops over selected rows after one object has failed; a refusal ends the loop, a
// consent goes on with the next row.
bool askContinue(QWidget* owner)
{
    return askYesNo(owner, QStringLiteral("処理を続行しますか？"));
}

// Wraps the body of a slot, since an exception must not travel through Qt's event dispatch. It
// catches what derives from std::exception and writes it to the event log; the user gets no
// message box from here, and the rest of the command is abandoned.
template <typename F> void guarded(const F& command)
{
    try {
        command();
    } catch (const std::exception& e) {
        EndWaitCursor();
        WriteEventLog(2, QStringLiteral("オブジェクトの分析・監視"), QString::fromUtf8(e.what()));
    }
}

// Hourglass for the life of the value.
struct Hourglass {
    Hourglass() { BeginWaitCursor(int(Qt::WaitCursor)); }
    ~Hourglass() { EndWaitCursor(); }
};

// The object browser's busy state for the life of the value.
struct BrowserBusy {
    explicit BrowserBusy() { set(true); }
    ~BrowserBusy() { set(false); }
    // The browser window is looked up again on each call rather than remembered, because it may be
    // opened or closed between setting and clearing. With no browser open nothing happens.
    static void set(bool busy)
    {
        if (QMdiSubWindow* browser = zelvar::shell::findChildWindow(QStringLiteral("TfrmObjectList"))) {
            zelvar::shell::WindowArgs args;
            args.flag = busy;
            zelvar::shell::callWindowOperation(QStringLiteral("TfrmObjectList"), QStringLiteral("SetBusy"),
                                               browser, args);
        }
    }
};

// Upper case matches the way Oracle stores unquoted names in its dictionary. Pages whose rows
// carry no owner column use this as the owner.
QString logonUser()
{
    return CurrentUser.toUpper();
}

} // namespace

// The controls must exist before FormCreate runs, because that sets combo box indexes, walks the
// lists and fills the tree.
TfrmObjectWatch::TfrmObjectWatch(QWidget* owner) : TfrmBaseClassMDIForm(owner)
{
    // Before the task bar takes the window's icon for its tab.
    setWindowIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    frmObjectWatch = this;
    setObjectName(QStringLiteral("frmObjectWatch"));
    buildControls();
    FormCreate();
}

TfrmObjectWatch::~TfrmObjectWatch()
{
    FormDestroy();
    // Compared first, so that destroying one instance does not clear the pointer of another that
    // has registered itself since.
    if (frmObjectWatch == this) frmObjectWatch = nullptr;
}

void TfrmObjectWatch::buildControls()
{
    setWindowTitle(QStringLiteral("オブジェクトの分析・監視"));
    auto* base = new QWidget();
    auto* outer = new QVBoxLayout(base);
    outer->setContentsMargins(2, 2, 2, 2);
    outer->setSpacing(2);
    auto* bar = new QHBoxLayout();
    btnRefresh = new QToolButton();
    btnRefresh->setText(QStringLiteral("更新"));
    btnRefresh->setToolTip(QStringLiteral("最新の情報に更新 (F5)"));
    btnRefresh->setAutoRaise(true);
    btnEnd = new QToolButton();
    btnEnd->setText(QStringLiteral("終了(&E)"));
    btnEnd->setAutoRaise(true);
    bar->addWidget(btnRefresh);
    bar->addStretch(1);
    bar->addWidget(btnEnd);
    outer->addLayout(bar);

    HSplit = new QSplitter(Qt::Horizontal);
    HintTree = new QTreeWidget();
    HintTree->setHeaderHidden(true);
    // The tree gets the filter as well as the lists, so F5 refreshes whichever of them has the
    // focus.
    HintTree->installEventFilter(this);
    HSplit->addWidget(HintTree);

    auto* right = new QWidget();
    auto* rightBox = new QVBoxLayout(right);
    rightBox->setContentsMargins(4, 2, 2, 2);
    lblTitl = new QLabel();
    QFont bold = lblTitl->font();
    bold.setBold(true);
    lblTitl->setFont(bold);
    lblTitl->setWordWrap(true);
    lblNote = new QLabel();
    lblNote->setWordWrap(true);
    rightBox->addWidget(lblTitl);
    rightBox->addWidget(lblNote);
    pcValue = new QStackedWidget();
    pcValue->addWidget(new QWidget()); // index 0: nothing chosen
    // Pages are added in order behind the empty widget at index 0, so the stack index equals the
    // page number and RunAnalysis can pass the page straight to setCurrentIndex. The same number
    // indexes lvAnalyze.
    for (int page = 1; page <= 11; ++page) {
        TListViewEx* list = makeList(page);
        lvAnalyze[size_t(page)] = list;
        list->installEventFilter(this);
        auto* tab = new QWidget();
        tab->setObjectName(QStringLiteral("tabAnalyze%1").arg(page));
        auto* box = new QVBoxLayout(tab);
        box->setContentsMargins(0, 0, 0, 0);
        QComboBox* combo = nullptr;
        // Four pages get a combo box above the list: the object type on 7, the size unit on 8 and
        // 10, the usage filter on 11. The item order counts, since ResetView and the unit handling
        // address the items by index.
        if (page == 7) {
            combo = cmbObjectType = new QComboBox();
            cmbObjectType->addItems(
                {QStringLiteral("TABLE"), QStringLiteral("INDEX"), QStringLiteral("CLUSTER")});
        } else if (page == 8 || page == 10) {
            combo = new QComboBox();
            combo->addItems({QStringLiteral("MB"), QStringLiteral("KB")});
            (page == 8 ? cmbSize1 : cmbSize2) = combo;
        } else if (page == 11) {
            combo = cmbUsed = new QComboBox();
            cmbUsed->addItems({QStringLiteral("すべて"), QStringLiteral("未使用"), QStringLiteral("使用")});
        }
        if (combo) {
            auto* row = new QHBoxLayout();
            row->addWidget(combo);
            row->addStretch(1);
            box->addLayout(row);
        }
        box->addWidget(list, 1);
        if (page == 9) {
            auto* notes = new QLabel(QStringLiteral("バッファ・キャッシュ・アドバイザは、初期化パラメータ「db"
                                                    "_cache_advice」がONに設定すると有効となりますが、"
                                                    "\nCPU・メモリ共に負荷が掛かりますので注意が必要です。"));
            notes->setWordWrap(true);
            box->addWidget(notes);
        }
        pcValue->addWidget(tab);
        // PreparePopup has to run before the menu opens, because the one menu is shared by the
        // lists and still shows the state of its last use. The position arrives in viewport
        // coordinates, hence the mapping through viewport() and not through the list.
        connect(list, &QWidget::customContextMenuRequested, this, [this, list](const QPoint& pos) {
            PreparePopup();
            ListViewPopup->popup(list->viewport()->mapToGlobal(pos));
        });
        // Table pages open the data with all rows, page 5 opens the program and page 10 the cached
        // objects; on pages 6 to 9 a double click does nothing.
        connect(list, &QTreeWidget::itemDoubleClicked, this, [this, page] {
            guarded([&] {
                if (page <= 4 || page == 11)
                    OpenRowData(true);
                else if (page == 5)
                    OpenRowProgram();
                else if (page == 10)
                    OpenCachedObjects();
            });
        });
    }
    rightBox->addWidget(pcValue, 1);
    HSplit->addWidget(right);
    // The tree has stretch 0 and the right side 1, so widening the window gives the extra room to
    // the analysis.
    HSplit->setStretchFactor(0, 0);
    HSplit->setStretchFactor(1, 1);
    HSplit->setSizes({330, 740});
    outer->addWidget(HSplit, 1);
    setWidget(base);
    resize(1000, 520);

    // the pop-up: one menu, its items shown by page and selection
    ListViewPopup = new QMenu(this);
    // Creates one menu item, records the pages it belongs to and runs its command through guarded.
    // The slot copies the std::function, since this lambda and its arguments are gone by the time
    // the item is chosen. Targets name the window classes the command opens and are bound to the
    // action for the availability check.
    auto add = [this](QMenu* menu, const QString& text, const QList<int>& pages,
                      std::function<void()> command, const QStringList& targets = {}) {
        QAction* a = menu->addAction(text);
        a->setProperty(kPageProperty, QVariant::fromValue(pages));
        connect(a, &QAction::triggered, this, [command] { guarded(command); });
        if (!targets.isEmpty()) zelvar::shell::bindCommandTargets(a, targets);
        return a;
    };
    // Pages whose rows name a table in column 0, which is what RowObject and the table commands
    // rely on.
    const QList<int> objectPages{1, 2, 3, 4, 11};
    QMenu* open = ListViewPopup->addMenu(QStringLiteral("データを開く(&O)"));
    // A submenu's own entry needs the page list too; without it PreparePopup would hide the entry
    // and its children could not be reached.
    open->menuAction()->setProperty(kPageProperty, QVariant::fromValue(objectPages));
    add(open, QStringLiteral("全行を返す(&A)"), objectPages, [this] { OpenRowData(true); },
        {QStringLiteral("TfrmTableView")});
    add(open, QStringLiteral("先頭を返す(&T)"), objectPages, [this] { OpenRowData(false); },
        {QStringLiteral("TfrmTableView")});
    add(ListViewPopup, QStringLiteral("開く(&O)"), {10}, [this] { OpenCachedObjects(); });
    add(ListViewPopup, QStringLiteral("プロパティ(&R)"), {1, 2, 3, 4, 11, 7, 8},
        [this] { ShowRowProperties(); }, {QStringLiteral("TfrmPropertieTable")});
    add(ListViewPopup, QStringLiteral("カラム・リストの表示(&F)..."), objectPages,
        [this] { ShowRowColumns(); }, {QStringLiteral("TfrmColumnList")});
    add(ListViewPopup, QStringLiteral("ハイウォータ・マークの詳細表示(&U)..."), {7},
        [this] { ShowRowUnusedSpace(); }, {QStringLiteral("TfrmUnusedSpace")});
    add(ListViewPopup, QStringLiteral("断片化状況の表示(&N)..."), {8}, [this] { ShowRowFragmentation(); },
        {QStringLiteral("TfrmFragment")});
    add(ListViewPopup, QStringLiteral("再コンパイル(&C)"), {5}, [this] { CompileSelected(); });
    add(ListViewPopup, QStringLiteral("共有プールに固定(&K)"), {10}, [this] { KeepSelected(true); });
    add(ListViewPopup, QStringLiteral("共有プールから解放(&F)"), {10}, [this] { KeepSelected(false); });
    QMenu* task = ListViewPopup->addMenu(QStringLiteral("タスク(&K)"));
    task->menuAction()->setProperty(kPageProperty, QVariant::fromValue(objectPages));
    add(task, QStringLiteral("統計情報の削除(&D)"), {1, 2, 11}, [this] { DeleteStatisticsSelected(); });
    add(task, QStringLiteral("統計情報の収集(&A)..."), {1, 2, 11}, [this] { GatherStatisticsSelected(); },
        {QStringLiteral("TfrmSetAnalyze")});
    add(task, QStringLiteral("インデックスの再構築(&B)"), {2, 11}, [this] { RebuildSelected(); });
    QMenu* monitor = task->addMenu(QStringLiteral("インデックスの監視"));
    monitor->menuAction()->setProperty(kPageProperty, QVariant::fromValue(QList<int>{11}));
    add(monitor, QStringLiteral("開始する(&S)"), {11}, [this] { MonitorSelected(true); })->setData(1);
    add(monitor, QStringLiteral("終了する(&E)"), {11}, [this] { MonitorSelected(false); })->setData(2);
    ListViewPopup->addSeparator();
    // Built by hand and not with add, because it needs a shortcut. It lists all eleven pages,
    // which also makes it the one item on pages 6 and 9.
    QAction* copy = ListViewPopup->addAction(QStringLiteral("リストのコピー"));
    copy->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    copy->setProperty(kPageProperty, QVariant::fromValue(QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    connect(copy, &QAction::triggered, this, [this] {
        if (frmMain && ActiveList()) frmMain->CopyListViewText(ActiveList());
    });

    connect(btnEnd, &QToolButton::clicked, this, &QWidget::close);
    connect(btnRefresh, &QToolButton::clicked, this, [this] { guarded([&] { RefreshPage(); }); });
    // currentItemChanged also passes the previous item, which the slot drops. The node is null
    // when the tree loses its current item; SelectNode treats that like a group node.
    connect(HintTree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* node) { guarded([&] { SelectNode(node); }); });
    // activated fires on a choice by the user and not on setCurrentIndex, so ResetView can put
    // both filters back to their defaults without starting an analysis. Choosing the entry already
    // shown does run it again.
    connect(cmbObjectType, &QComboBox::activated, this, [this] { guarded([&] { RunAnalysis(7); }); });
    connect(cmbUsed, &QComboBox::activated, this, [this] { guarded([&] { RunAnalysis(11); }); });
    // The item index is the option value itself, 0 for MB and 1 for KB. Setting the partner box
    // does not emit activated, so the two slots do not call each other in turn. No analysis is
    // started here, just the two fill methods.
    for (QComboBox* combo : {cmbSize1, cmbSize2})
        connect(combo, &QComboBox::activated, this, [this, combo](int index) {
            // the unit is the program's option: both combo boxes follow it
            OptSizeUnit = index;
            (combo == cmbSize1 ? cmbSize2 : cmbSize1)->setCurrentIndex(index);
            FillExtentList();
            FillCacheList();
        });
}

void TfrmObjectWatch::FormCreate()
{
    // The six analysis queries are pointed at the database of the main connection before any theme
    // can be chosen. Without the data module the step is skipped and the window still opens.
    if (dmMain)
        for (TOCIQuery* q : {dmMain->AnaQuery1, dmMain->AnaQuery2, dmMain->AnaQuery3, dmMain->AnaQuery4,
                             dmMain->AnaQuery5, dmMain->AnaQuery6})
            q->SetDatabaseName(dmMain->DB->DatabaseName());
    if (OptSaveWinInfo) LoadFormPos(WindowFilePath(QStringLiteral("TOOLS")), kSection);
    // Any unit other than 1 is shown as MB, so an unexpected stored value still selects a valid
    // item.
    cmbSize1->setCurrentIndex(OptSizeUnit == 1 ? 1 : 0);
    cmbSize2->setCurrentIndex(OptSizeUnit == 1 ? 1 : 0);
    for (int page = 1; page <= 11; ++page)
        lvAnalyze[size_t(page)]->setAlternatingRowColors(OptShowGridLines);
    TfrmBaseClassMDIForm::FormCreate();
    ResetView();
    buildTree();
}

// Qt sends a show event each time the window reappears. FShown limits FormShow to the first one;
// otherwise hiding and showing the window would throw away the analysis on display.
void TfrmObjectWatch::showEvent(QShowEvent* event)
{
    TfrmBaseClassMDIForm::showEvent(event);
    if (!FShown) {
        FShown = true;
        FormShow();
    }
}

// Resets the view once more on the first show. A theme chosen before that would have its page
// hidden again, so show the window first and call ChooseTheme afterwards.
void TfrmObjectWatch::FormShow()
{
    ResetView();
    HintTree->scrollToTop();
}

void TfrmObjectWatch::resizeEvent(QResizeEvent* event)
{
    TfrmBaseClassMDIForm::resizeEvent(event);
}

// Runs inside the destructor, where an escaping exception would end the program; a failure to save
// the position is therefore caught and logged here.
void TfrmObjectWatch::FormDestroy()
{
    TfrmBaseClassMDIForm::FormDestroy();
    try {
        if (OptSaveWinInfo) SaveFormPos(WindowFilePath(QStringLiteral("TOOLS")), kSection);
    } catch (const std::exception& e) {
        WriteEventLog(2, QStringLiteral("オブジェクトの分析・監視"), QString::fromUtf8(e.what()));
    }
    FExtents.clear();
    FCache.clear();
}

// Signals are blocked while the tree is rebuilt, so that clearing or filling it cannot raise
// currentItemChanged and start an analysis or reset the view.
void TfrmObjectWatch::buildTree()
{
    HintTree->blockSignals(true);
    HintTree->clear();
    auto node = [](QTreeWidgetItem* parent, const QString& text, int page) {
        auto* item = new QTreeWidgetItem(parent, QStringList{text});
        item->setData(0, kThemeRole, page);
        return item;
    };
    auto* root = new QTreeWidgetItem(HintTree, QStringList{QStringLiteral("オブジェクトの監視")});
    root->setData(0, kThemeRole, 0);
    root->setIcon(0, style()->standardIcon(QStyle::SP_ComputerIcon));
    QTreeWidgetItem* groups[3] = {node(root, QStringLiteral("領域の監視"), 0),
                                  node(root, QStringLiteral("オブジェクトの監視"), 0),
                                  node(root, QStringLiteral("リソースの監視"), 0)};
    const bool advice = IsVersion9OrLater(ServerVersion);
    for (int k = 0; k < 11; ++k) {
        const auto& theme = zelvar::dba::kWatchThemes[k];
        if (theme.page == 9 && !advice) continue; // the advisor came with version 9
        // The group follows from the position k and not from a running count of added nodes, so
        // leaving out the advisor on older servers does not shift the later themes into another
        // group. For example, k = 3 (page 10) stays in the first group either way.
        QTreeWidgetItem* group = groups[k < 4 ? 0 : k < 10 ? 1 : 2];
        node(group, QString::fromUtf8(theme.caption), theme.page)
            ->setIcon(0, style()->standardIcon(QStyle::SP_FileDialogContentsView));
    }
    for (QTreeWidgetItem* g : groups)
        g->setIcon(0, style()->standardIcon(QStyle::SP_DirIcon));
    HintTree->expandAll();
    HintTree->blockSignals(false);
    HintTree->scrollToTop();
}

// Returns to the state with no theme chosen: filters on TABLE and on the unused indexes, the stack
// hidden. FActivePage = 0 is what makes RefreshPage do nothing and the row commands that check for
// their page return.
void TfrmObjectWatch::ResetView()
{
    cmbObjectType->setCurrentIndex(0);
    cmbUsed->setCurrentIndex(1);
    lblTitl->setText(QStringLiteral("接続されているデータベースのオブジェクトを分析･監視します｡"));
    lblNote->setText(QStringLiteral("左側のペインからテーマを選択して下さい｡"));
    pcValue->setVisible(false);
    FActivePage = 0;
}

// Selects a theme by its exact caption and reports whether it exists. Making the item current
// triggers SelectNode through the signal, so no analysis is started here directly; if the item is
// current already, no signal comes and nothing is run again.
bool TfrmObjectWatch::ChooseTheme(const QString& caption)
{
    const auto found = HintTree->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
    // Captions are not unique: the root and one group share the same text. Both carry page 0, so
    // the test skips them and goes on to a real theme.
    for (QTreeWidgetItem* item : found)
        if (item->data(0, kThemeRole).toInt() > 0) {
            HintTree->setCurrentItem(item);
            return true;
        }
    return false;
}

void TfrmObjectWatch::SelectNode(QTreeWidgetItem* node)
{
    const int page = node ? node->data(0, kThemeRole).toInt() : 0;
    if (page <= 0) {
        ResetView();
        return;
    }
    RunAnalysis(page);
}

// Single entry for the tree, refresh, the filters and the commands that reload their list. A
// number outside 1 to 11 is ignored before anything on screen changes.
void TfrmObjectWatch::RunAnalysis(int page)
{
    if (page < 1 || page > 11) return;
    Hourglass wait;
    pcValue->setVisible(true);
    const PageText text = pageText(page);
    lblTitl->setText(QString::fromUtf8(text.title));
    lblNote->setText(QString::fromUtf8(text.note));
    switch (page) {
    case 1:
        AnalyzeWasteful();
        break;
    case 2:
        AnalyzeStatistics();
        break;
    case 3:
        AnalyzeNoIndex();
        break;
    case 4:
        AnalyzeIndexColumns();
        break;
    case 5:
        AnalyzeInvalid();
        break;
    case 6:
        AnalyzeResources();
        break;
    case 7:
        AnalyzeHighWater();
        break;
    case 8:
        AnalyzeExtents();
        break;
    case 9:
        AnalyzeCacheAdvice();
        break;
    case 10:
        AnalyzeCachedPrograms();
        break;
    default:
        AnalyzeIndexUsage();
        break;
    }
    // Assigned after the analysis, so if one throws, FActivePage and the visible page both stay as
    // they were and a refresh repeats the earlier page. An analysis therefore must not rely on
    // FActivePage being its own number while it runs.
    FActivePage = page;
    pcValue->setCurrentIndex(page);
}

void TfrmObjectWatch::RefreshPage()
{
    if (FActivePage > 0) RunAnalysis(FActivePage);
}

void TfrmObjectWatch::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F5) {
        guarded([&] { RefreshPage(); });
        return;
    }
    TfrmBaseClassMDIForm::keyPressEvent(event);
}

// Handles keys before the tree or a list sees them. Returning true consumes the event, so an F5
// handled here does not reach keyPressEvent and refresh a second time.
bool TfrmObjectWatch::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Null when the tree is the watched object, which keeps the copy and select-all keys to
        // the lists.
        auto* list = dynamic_cast<TListViewEx*>(watched);
        if (event->type() == QEvent::KeyPress && key->key() == Qt::Key_F5) {
            guarded([&] { RefreshPage(); });
            return true;
        }
        // The modifiers must equal Ctrl exactly; Ctrl+Shift+A, for instance, passes on to the
        // list.
        if (list && event->type() == QEvent::KeyPress && key->modifiers() == Qt::ControlModifier) {
            if (key->key() == Qt::Key_A) {
                list->selectAll();
                return true;
            }
            if (key->key() == Qt::Key_L) {
                if (frmMain) frmMain->CopyListViewText(list);
                return true;
            }
        }
        // the captions are copied when the key is let go
        if (list && event->type() == QEvent::KeyRelease && key->modifiers() == Qt::ControlModifier &&
            key->key() == Qt::Key_C) {
            if (frmMain) frmMain->CopyListViewCaptions(list);
            return true;
        }
    }
    return TfrmBaseClassMDIForm::eventFilter(watched, event);
}

// --- pop-up ------------------------------------------------------------------------------------------

QAction* TfrmObjectWatch::PopupItem(const QString& text) const
{
    // A std::function rather than auto, because the lambda has to call itself for submenus.
    std::function<QAction*(QMenu*)> find = [&](QMenu* menu) -> QAction* {
        for (QAction* a : menu->actions()) {
            if (a->text() == text) return a;
            if (a->menu())
                if (QAction* inner = find(a->menu())) return inner;
        }
        return nullptr;
    };
    return find(ListViewPopup);
}

// Decides for the current page and selection which items show. Items are recognised by their
// captions, so a caption changed in buildControls must be changed here as well or its special rule
// silently stops applying.
void TfrmObjectWatch::PreparePopup()
{
    const int page = FActivePage;
    const int selected = int(SelectedRows().size());
    std::function<void(QMenu*)> walk = [&](QMenu* menu) {
        for (QAction* a : menu->actions()) {
            if (a->isSeparator()) continue;
            const QList<int> pages = a->property(kPageProperty).value<QList<int>>();
            // Base rule: the item lists the current page and at least one row is selected. The
            // branches below tighten it, except on pages 9 and 10, where it is replaced. With
            // three rows selected on page 2, for example, the statistics tasks stay while open,
            // properties and column list disappear.
            bool visible = pages.contains(page) && selected > 0;
            const QString text = a->text();
            if (page <= 4 || page == 11) {
                if (text == QStringLiteral("データを開く(&O)") || text == QStringLiteral("プロパティ(&R)") ||
                    text == QStringLiteral("カラム・リストの表示(&F)..."))
                    visible = visible && selected == 1;
                if (text == QStringLiteral("タスク(&K)") && (page == 3 || page == 4))
                    visible = false; // nothing inside applies to these pages
            } else if (page == 7 || page == 8) {
                if (text != QStringLiteral("リストのコピー")) visible = visible && selected == 1;
            } else if (page == 9 || page == 10) {
                // shown always, enabled with a selection
                visible = pages.contains(page);
                // On these pages a missing selection greys an item out instead of hiding it. An
                // item bound to windows also needs its targets to be available, so a selection
                // alone does not enable it.
                a->setEnabled(selected > 0 && zelvar::shell::commandTargetsAvailable(a));
            }
            a->setVisible(visible);
            if (a->menu()) walk(a->menu());
        }
    };
    walk(ListViewPopup);
}

// --- commands ----------------------------------------------------------------------------------------

QList<QTreeWidgetItem*> TfrmObjectWatch::SelectedRows() const
{
    QList<QTreeWidgetItem*> rows;
    TListViewEx* list = ActiveList();
    if (!list) return rows;
    for (int k = 0; k < list->topLevelItemCount(); ++k)
        if (list->topLevelItem(k)->isSelected()) rows << list->topLevelItem(k);
    return rows;
}

// Yields the table of a row on pages 1 to 4 and 11. Page 2 has the table owner in column 3; the
// others list objects of the logged-on user. It returns false if either part is empty, and the
// caller skips the row; the output arguments have been overwritten by then.
bool TfrmObjectWatch::RowObject(const QTreeWidgetItem* row, QString& owner, QString& name) const
{
    owner = FActivePage == 2 ? row->text(3) : logonUser();
    name = row->text(0);
    return !owner.isEmpty() && !name.isEmpty();
}

// Returns true when the command has to stop, and has told the user by then. Changing commands call
// it before they look at the page or the selection.
bool TfrmObjectWatch::RefuseReadOnly() const
{
    if (!ReadOnlyLogon) return false;
    ShowMsg(QStringLiteral("読み取り専用でログインされています！\r\nデータを変更することはできません。"), 2);
    return true;
}

// Needs exactly one selected row, so a double click with several rows selected opens nothing.
// fetchAll separates "all rows" from "first rows" and is passed on to the table view.
void TfrmObjectWatch::OpenRowData(bool fetchAll)
{
    const auto rows = SelectedRows();
    if (rows.size() != 1 || !frmMain) return;
    if (!RowObject(rows.first(), FOwner, FObjectName)) return;
    FObjectType = 0;
    frmMain->OpenTableView(FOwner, FObjectName, fetchAll);
}

void TfrmObjectWatch::ShowRowColumns()
{
    const auto rows = SelectedRows();
    if (rows.size() != 1 || !frmMain) return;
    if (!RowObject(rows.first(), FOwner, FObjectName)) return;
    frmMain->OpenColumnList(FOwner, FObjectName, QStringLiteral("TABLE"));
}

// Table properties are the one kind shown; for an index or a cluster the user gets the
// not-available message. The columns differ by page: page 7 has the owner in column 1, page 8 has
// the type there and belongs to the logged-on user, and the rest go through RowObject.
void TfrmObjectWatch::ShowRowProperties()
{
    const auto rows = SelectedRows();
    if (rows.size() != 1 || !frmMain) return;
    const QTreeWidgetItem* row = rows.first();
    if (FActivePage == 7) {
        if (cmbObjectType->currentText() == QStringLiteral("TABLE"))
            frmMain->ShowTableProperties(row->text(1), row->text(0));
        else
            frmMain->ShowNotAvailableMessage();
        return;
    }
    if (FActivePage == 8) {
        if (row->text(1) == QStringLiteral("TABLE"))
            frmMain->ShowTableProperties(logonUser(), row->text(0));
        else
            frmMain->ShowNotAvailableMessage();
        return;
    }
    if (!RowObject(row, FOwner, FObjectName)) return;
    frmMain->ShowTableProperties(FOwner, FObjectName);
}

void TfrmObjectWatch::ShowRowUnusedSpace()
{
    const auto rows = SelectedRows();
    if (rows.size() != 1 || FActivePage != 7) return;
    const QTreeWidgetItem* row = rows.first();
    const QString type = row->text(2);
    if (type != QStringLiteral("TABLE") && type != QStringLiteral("INDEX") &&
        type != QStringLiteral("CLUSTER"))
        return;
    TUnusedSpaceInfo info;
    // The figures in info are not used further here. The call acts as a test: if the space cannot
    // be determined, the window is not opened.
    if (!GetUnusedSpace(row->text(1), row->text(0), type, QString(), info)) return;
    const zelvar::shell::WindowClass* view =
        zelvar::shell::findWindowClass(QStringLiteral("TfrmUnusedSpace"));
    if (!view || !view->showModal) return;
    zelvar::shell::WindowArgs args;
    args.owner = this;
    args.objectOwner = row->text(1);
    args.objectName = row->text(0);
    args.typeCode = ObjectTypeCodeOf(type);
    view->showModal(args);
}

void TfrmObjectWatch::ShowRowFragmentation()
{
    const auto rows = SelectedRows();
    if (rows.size() != 1 || FActivePage != 8 || !frmMain) return;
    const QTreeWidgetItem* row = rows.first();
    frmMain->ShowFragmentation(logonUser(), row->text(0), false, ObjectTypeCodeOf(row->text(1)));
}

// Unlike the table commands this accepts several selected rows and opens the topmost. Only the
// four listed program types have an editor here; other invalid objects are ignored without a
// message.
void TfrmObjectWatch::OpenRowProgram()
{
    const auto rows = SelectedRows();
    if (rows.isEmpty() || FActivePage != 5 || !frmMain) return;
    const QTreeWidgetItem* row = rows.first();
    const QString type = row->text(1);
    if (type != QStringLiteral("PROCEDURE") && type != QStringLiteral("FUNCTION") &&
        type != QStringLiteral("PACKAGE") && type != QStringLiteral("PACKAGE BODY"))
        return;
    frmMain->OpenStoredProgramEditor(logonUser(), row->text(0), ObjectTypeCodeOf(type));
}

void TfrmObjectWatch::OpenCachedObjects()
{
    if (FActivePage != 10 || SelectedRows().isEmpty() || !frmMain) return;
    frmMain->OpenSelectedObjects(ActiveList());
}

void TfrmObjectWatch::DeleteStatisticsSelected()
{
    if (RefuseReadOnly()) return;
    const int page = FActivePage;
    if (page != 1 && page != 2 && page != 11) return;
    const auto rows = SelectedRows();
    if (rows.isEmpty()) return;
    {
        Hourglass wait;
        // The first argument is 0 for a table and 1 for an index, as the calls below show. Rows
        // with no index have empty cells, and the empty check passes over them quietly. A failure
        // is reported for that object and the loop carries on.
        auto remove = [](int type, const QString& owner, const QString& name) {
            if (owner.isEmpty() || name.isEmpty()) return;
            if (!DeleteStatistics(type, owner, name))
                ShowMsg(QStringLiteral("統計情報の削除に失敗しました！"), 1);
        };
        for (const QTreeWidgetItem* row : rows) {
            QString owner, name;
            if (!RowObject(row, owner, name)) continue;
            remove(0, owner, name);
            // Page 2 names the index and its owner in columns 2 and 4, page 11 names the index in
            // column 1 under the logged-on user. Page 1 has no index column, so just the table is
            // treated.
            if (page == 2) remove(1, row->text(4), row->text(2));
            if (page == 11) remove(1, logonUser(), row->text(1));
        }
    }
    ShowMsg(QStringLiteral("オブジェクトの統計情報を削除しました。"), 0);
}

void TfrmObjectWatch::GatherStatisticsSelected()
{
    if (RefuseReadOnly()) return;
    const int page = FActivePage;
    if (page != 1 && page != 2 && page != 11) return;
    const auto rows = SelectedRows();
    if (rows.isEmpty()) return;
    const zelvar::shell::WindowClass* dialog =
        zelvar::shell::findWindowClass(QStringLiteral("TfrmSetAnalyze"));
    if (!dialog || !dialog->showModal) return;
    QStringList choice;
    zelvar::shell::WindowArgs args;
    args.owner = this;
    args.editedLines = &choice;
    // The dialog writes its answer into choice through args.editedLines. A result other than 1
    // means it was not confirmed, and an empty answer is treated the same way.
    if (dialog->showModal(args) != 1 || choice.isEmpty()) return;
    // The lines are the method, the sample size and its unit. COMPUTE, 20, ROWS gives a full
    // computation and leaves the other two unused; any other first word with 20 and ROWS gives an
    // estimate with sample 20 and unit 0. value() returns an empty string for a missing line, so a
    // short answer gives sample 0 and unit 1 instead of reading past the end.
    const bool compute = choice.first() == QStringLiteral("COMPUTE");
    const int sample = choice.value(1).toInt();
    const int unit = choice.value(2) == QStringLiteral("ROWS") ? 0 : 1;
    {
        Hourglass wait;
        auto gather = [&](int type, const QString& owner, const QString& name) {
            if (owner.isEmpty() || name.isEmpty()) return;
            const bool ok = compute ? ComputeStatistics(type, owner, name)
                                    : EstimateStatistics(type, owner, name, sample, unit);
            if (!ok) ShowMsg(QStringLiteral("統計情報の収集に失敗しました！"), 1);
        };
        for (const QTreeWidgetItem* row : rows) {
            QString owner, name;
            if (!RowObject(row, owner, name)) continue;
            gather(0, owner, name);
            if (page == 2) gather(1, row->text(4), row->text(2));
            if (page == 11) gather(1, logonUser(), row->text(1));
        }
    }
    ShowMsg(QStringLiteral("オブジェクトの統計情報を収集しました。"), 0);
}

void TfrmObjectWatch::RebuildSelected()
{
    if (RefuseReadOnly()) return;
    const int page = FActivePage;
    if (page != 2 && page != 11) return;
    for (const QTreeWidgetItem* row : SelectedRows()) {
        const QString owner = page == 2 ? row->text(4) : logonUser();
        const QString index = page == 2 ? row->text(2) : row->text(1);
        if (owner.isEmpty() || index.isEmpty()) continue;
        // The question is asked only after a failed rebuild, thanks to the short-circuit; refusing
        // it leaves the remaining indexes untouched, while those already rebuilt stay so.
        if (!RebuildIndexOnline(owner, index) && !askContinue(this)) break;
    }
    ShowMsg(QStringLiteral("インデックスの再構築が完了しました｡"), 0);
}

void TfrmObjectWatch::MonitorSelected(bool on)
{
    if (RefuseReadOnly()) return;
    if (FActivePage != 11) return;
    bool stopped = false;
    {
        BrowserBusy busy;
        for (const QTreeWidgetItem* row : SelectedRows())
            if (!SetIndexMonitoring(logonUser(), row->text(1), on) && !askContinue(this)) {
                stopped = true;
                break;
            }
    }
    if (stopped)
        ShowMsg(QStringLiteral("処理を中止しました！"), 0);
    else
        ShowMsg(on ? QStringLiteral("インデックスの監視を開始しました。")
                   : QStringLiteral("インデックスの監視を終了しました。"),
                0);
    // The list shows the old monitoring state until page 11 is run again, which happens here only
    // if the option asks for it. It comes after the loop because the loop still reads the row
    // items.
    if (OptAlwaysNewest) RunAnalysis(11);
}

void TfrmObjectWatch::CompileSelected()
{
    if (RefuseReadOnly()) return;
    if (FActivePage != 5) return;
    const auto rows = SelectedRows();
    if (rows.isEmpty()) return;
    // Confirmed once for the whole selection, before the hourglass appears; later questions come
    // up just for objects that fail.
    if (!askYesNo(this, QStringLiteral("オブジェクトを再コンパイルしますか？"))) return;
    bool stopped = false;
    {
        Hourglass wait;
        // Each row brings its own type in column 1, so one run can mix procedures, packages and
        // other types. A failure followed by a refusal sets stopped, which selects the closing
        // message; a failure followed by consent goes on to the next row.
        for (const QTreeWidgetItem* row : rows)
            if (!CompileObject(logonUser(), row->text(0), ObjectTypeCodeOf(row->text(1)), false) &&
                !askContinue(this)) {
                stopped = true;
                break;
            }
    }
    ShowMsg(stopped ? QStringLiteral("処理を中止しました！")
                    : QStringLiteral("オブジェクトが再コンパイルされました。"),
            0);
}

void TfrmObjectWatch::KeepSelected(bool keep)
{
    if (RefuseReadOnly()) return;
    if (FActivePage != 10) return;
    int done = 0;
    for (const QTreeWidgetItem* row : SelectedRows()) {
        const QString kept = row->text(6).toUpper();
        // Skips rows already in the wanted state, going by the pinned column. With the values YES,
        // NO and NO, pinning tries the last two rows and releasing tries the first. Any other text
        // in the cell matches neither case.
        if (kept != (keep ? QStringLiteral("NO") : QStringLiteral("YES"))) continue;
        const QString name = row->text(1) + QLatin1Char('.') + row->text(0);
        if (keep ? KeepInSharedPool(name, QStringLiteral("P"))
                 : UnkeepFromSharedPool(name, QStringLiteral("P")))
            ++done;
    }
    // Nothing changed, so there is neither a success message nor a new analysis.
    if (done == 0) return;
    ShowMsg(keep ? QStringLiteral("共有プールに、オブジェクトを固定しました！")
                 : QStringLiteral("共有プールから、オブジェクトを解放しました！"),
            0);
    // Brings the pinned column up to date, which the skip test above depends on the next time. It
    // invalidates the row items and so has to stay behind the loop.
    RunAnalysis(10);
}

namespace zelvar::dba {

// Makes the window available to the shell by class name, so other code can open it without knowing
// the class. It has to be called before the first request for that name.
void registerObjectWatchWindow()
{
    zelvar::shell::WindowClass cls;
    cls.isInstance = zelvar::shell::instanceOf<TfrmObjectWatch>();
    cls.create = [](const zelvar::shell::WindowArgs& args) -> QWidget* {
        // At most one window is opened this way: a live instance is shown and focused, and its
        // destructor clears the pointer so that the next request builds a new one. For a reused
        // window args.owner has no effect.
        if (frmObjectWatch) {
            frmObjectWatch->show();
            frmObjectWatch->setFocus();
            return frmObjectWatch;
        }
        auto* window = new TfrmObjectWatch(args.owner);
        window->show();
        return window;
    };
    zelvar::shell::registerWindowClass(QStringLiteral("TfrmObjectWatch"), std::move(cls));
}

} // namespace zelvar::dba
